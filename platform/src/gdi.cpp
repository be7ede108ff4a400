#include <algorithm>
#include <cstring>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <variant>
#include <vector>

#include "plat/control.h"
#include "plat/engine_text_build.h"
#include "plat/error.h"
#include "plat/gdi.h"
#include "plat/text.h"

namespace {

constexpr int kDisplayBits = 32;
constexpr int64_t kMaxPixels = 16 * 1024 * 1024;

struct Palette {
  std::vector<PALETTEENTRY> entries;
};
struct Bitmap {
  int width = 0, height = 0;
  std::vector<BYTE> bits;  // top-down rows of width x 4 bytes (blue, green, red, 0)
};
struct Icon {
  PlatIconBits bits;
};
struct Dc {
  uint32_t palette = 0;  // the selected palette's handle value
};
using Object = std::variant<Palette, Bitmap, Icon, Dc>;

// GDI objects have a table of their own, apart from the kernel handles that
// CloseHandle closes; values step by 4 in a range no other handle uses.
constexpr uint32_t kFirst = 0x00800004;
constexpr uint32_t kLast = 0x00FFFFFC;
// The stock default palette: always there, never deleted.
constexpr uint32_t kDefaultPalette = 0x00800000;

struct Table {
  std::mutex mu;
  std::unordered_map<uint32_t, Object> objects;
  uint32_t next = kFirst;
};

Table& table() {
  static Table* t = new Table;  // used until exit
  return *t;
}

uint32_t add(Table& t, Object o) {
  for (uint32_t tries = 0; tries < (kLast - kFirst) / 4; ++tries) {
    uint32_t v = t.next;
    t.next = v >= kLast ? kFirst : v + 4;
    if (t.objects.emplace(v, std::move(o)).second) return v;
  }
  return 0;
}

uint32_t key(const void* h) {
  auto v = (uintptr_t)h;
  return v > 0xFFFFFFFFu ? 0 : (uint32_t)v;
}

template <class T>
T* find(Table& t, const void* h) {
  auto it = t.objects.find(key(h));
  return it == t.objects.end() ? nullptr : std::get_if<T>(&it->second);
}

const std::vector<PALETTEENTRY>& defaultPalette() {
  // The twenty static colours of a palette display, reduced to the sixteen
  // of the standard VGA set.
  static const std::vector<PALETTEENTRY> p = [] {
    static const BYTE rgb[16][3] = {{0, 0, 0},       {128, 0, 0},   {0, 128, 0},   {128, 128, 0},
                                    {0, 0, 128},     {128, 0, 128}, {0, 128, 128}, {192, 192, 192},
                                    {128, 128, 128}, {255, 0, 0},   {0, 255, 0},   {255, 255, 0},
                                    {0, 0, 255},     {255, 0, 255}, {0, 255, 255}, {255, 255, 255}};
    std::vector<PALETTEENTRY> v;
    for (auto& c : rgb) v.push_back({c[0], c[1], c[2], 0});
    return v;
  }();
  return p;
}

void fail(DWORD error) { SetLastError(error); }

}  // namespace

HDC WINAPI GetDC(HWND) {
  auto& t = table();
  std::lock_guard lk(t.mu);
  uint32_t v = add(t, Dc{kDefaultPalette});
  return (HDC)(uintptr_t)v;
}

int WINAPI ReleaseDC(HWND, HDC dc) {
  auto& t = table();
  std::lock_guard lk(t.mu);
  if (!find<Dc>(t, dc)) return 0;
  t.objects.erase(key(dc));
  return 1;
}

int WINAPI GetDeviceCaps(HDC dc, int index) {
  auto& t = table();
  std::lock_guard lk(t.mu);
  if (!find<Dc>(t, dc)) return 0;
  switch (index) {
    case BITSPIXEL:
      return kDisplayBits;
    case PLANES:
      return 1;
    case NUMCOLORS:
      return -1;  // more than a palette holds
    case SIZEPALETTE:
      return 0;
    default:
      return 0;
  }
}

HPALETTE WINAPI CreatePalette(const LOGPALETTE* palette) {
  if (!palette || palette->palVersion != 0x300 || palette->palNumEntries == 0 ||
      palette->palNumEntries > 256) {
    fail(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  Palette p;
  p.entries.assign(palette->palPalEntry, palette->palPalEntry + palette->palNumEntries);
  auto& t = table();
  std::lock_guard lk(t.mu);
  return (HPALETTE)(uintptr_t)add(t, std::move(p));
}

HPALETTE WINAPI SelectPalette(HDC dc, HPALETTE palette, BOOL) {
  auto& t = table();
  std::lock_guard lk(t.mu);
  Dc* d = find<Dc>(t, dc);
  uint32_t k = key(palette);
  if (!d || (k != kDefaultPalette && !find<Palette>(t, palette))) {
    fail(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  uint32_t before = d->palette;
  d->palette = k;
  return (HPALETTE)(uintptr_t)before;
}

UINT WINAPI RealizePalette(HDC dc) {
  auto& t = table();
  std::lock_guard lk(t.mu);
  Dc* d = find<Dc>(t, dc);
  if (!d) return GDI_ERROR;
  if (d->palette == kDefaultPalette) return (UINT)defaultPalette().size();
  Palette* p = find<Palette>(t, (void*)(uintptr_t)d->palette);
  return p ? (UINT)p->entries.size() : GDI_ERROR;
}

UINT WINAPI GetPaletteEntries(HPALETTE palette, UINT start, UINT count, LPPALETTEENTRY entries) {
  auto& t = table();
  std::lock_guard lk(t.mu);
  const std::vector<PALETTEENTRY>* e = nullptr;
  if (key(palette) == kDefaultPalette) {
    e = &defaultPalette();
  } else if (Palette* p = find<Palette>(t, palette)) {
    e = &p->entries;
  }
  if (!e) {
    fail(ERROR_INVALID_HANDLE);
    return 0;
  }
  if (!entries) return (UINT)e->size();
  if (start >= e->size()) return 0;
  UINT n = (UINT)std::min<size_t>(count, e->size() - start);
  std::memcpy(entries, e->data() + start, n * sizeof(PALETTEENTRY));
  return n;
}

HBITMAP WINAPI CreateDIBitmap(HDC dc, const BITMAPINFOHEADER* header, DWORD init, const void* bits,
                              const BITMAPINFO* info, UINT usage) {
  if (!header || header->biWidth <= 0 || header->biHeight == 0 || header->biHeight == INT32_MIN) {
    fail(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  const int width = header->biWidth;
  const bool topDown = header->biHeight < 0;
  const int height = topDown ? -header->biHeight : header->biHeight;
  if ((int64_t)width * height > kMaxPixels) {
    fail(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  Bitmap b;
  b.width = width;
  b.height = height;
  b.bits.assign((size_t)width * height * 4, 0);
  if (init & CBM_INIT) {
    const BITMAPINFOHEADER& h = info ? info->bmiHeader : *header;
    const int bpp = h.biBitCount;
    if (!bits || !info || h.biCompression != BI_RGB || usage != DIB_RGB_COLORS ||
        (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 24 && bpp != 32) || h.biWidth != width ||
        h.biHeight != header->biHeight) {
      fail(ERROR_INVALID_PARAMETER);
      return nullptr;
    }
    const size_t colours =
        bpp <= 8 ? (h.biClrUsed && h.biClrUsed < (1u << bpp) ? h.biClrUsed : 1u << bpp) : 0;
    const auto* table = (const RGBQUAD*)((const BYTE*)info + h.biSize);
    const size_t stride = ((size_t)width * bpp + 31) / 32 * 4;
    const auto* src = (const BYTE*)bits;
    for (int y = 0; y < height; ++y) {
      const BYTE* row = src + stride * (size_t)(topDown ? y : height - 1 - y);
      BYTE* out = b.bits.data() + (size_t)y * width * 4;
      for (int x = 0; x < width; ++x, out += 4) {
        if (bpp <= 8) {
          const int perByte = 8 / bpp;
          const BYTE byte = row[x / perByte];
          const int shift = 8 - bpp * (x % perByte + 1);
          const size_t index = (byte >> shift) & ((1u << bpp) - 1);
          // An index beyond the colour table shows as black.
          if (index < colours) {
            out[0] = table[index].rgbBlue;
            out[1] = table[index].rgbGreen;
            out[2] = table[index].rgbRed;
          }
        } else {
          const BYTE* p = row + (size_t)x * (bpp / 8);
          out[0] = p[0];
          out[1] = p[1];
          out[2] = p[2];
        }
      }
    }
  }
  auto& t = table();
  std::lock_guard lk(t.mu);
  if (!find<Dc>(t, dc)) {
    fail(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  return (HBITMAP)(uintptr_t)add(t, std::move(b));
}

LONG WINAPI GetBitmapBits(HBITMAP bitmap, LONG bytes, LPVOID bits) {
  auto& t = table();
  std::lock_guard lk(t.mu);
  Bitmap* b = find<Bitmap>(t, bitmap);
  if (!b || bytes <= 0 || !bits) {
    fail(b ? ERROR_INVALID_PARAMETER : ERROR_INVALID_HANDLE);
    return 0;
  }
  size_t n = std::min<size_t>((size_t)bytes, b->bits.size());
  std::memcpy(bits, b->bits.data(), n);
  return (LONG)n;
}

HICON WINAPI CreateIcon(HINSTANCE, int width, int height, BYTE planes, BYTE bitsPixel, const BYTE* andBits,
                        const BYTE* xorBits) {
  if (width < 1 || width > 256 || height < 1 || height > 256 || planes < 1 || !bitsPixel || !andBits ||
      !xorBits) {
    fail(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  Icon i;
  i.bits.width = width;
  i.bits.height = height;
  i.bits.planes = planes;
  i.bits.bitsPixel = bitsPixel;
  const size_t maskBytes = (size_t)(width + 15) / 16 * 2 * height;
  const size_t colourBytes = ((size_t)width * bitsPixel + 15) / 16 * 2 * height * planes;
  i.bits.mask.assign(andBits, andBits + maskBytes);
  i.bits.colour.assign(xorBits, xorBits + colourBytes);
  auto& t = table();
  std::lock_guard lk(t.mu);
  return (HICON)(uintptr_t)add(t, std::move(i));
}

BOOL WINAPI DestroyIcon(HICON icon) {
  auto& t = table();
  std::lock_guard lk(t.mu);
  if (!find<Icon>(t, icon)) {
    fail(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  t.objects.erase(key(icon));
  return TRUE;
}

BOOL WINAPI DeleteObject(HGDIOBJ object) {
  auto& t = table();
  std::lock_guard lk(t.mu);
  const uint32_t k = key(object);
  if (find<Palette>(t, object)) {
    for (auto& [v, o] : t.objects)
      if (auto* d = std::get_if<Dc>(&o); d && d->palette == k) return FALSE;
  } else if (!find<Bitmap>(t, object)) {
    fail(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  t.objects.erase(k);
  return TRUE;
}

size_t plat_OpenGdiObjects(void) {
  auto& t = table();
  std::lock_guard lk(t.mu);
  return t.objects.size();
}

BOOL plat_GetIconBits(HICON icon, PlatIconBits* out) {
  auto& t = table();
  std::lock_guard lk(t.mu);
  Icon* i = find<Icon>(t, icon);
  if (!i || !out) return FALSE;
  *out = i->bits;
  return TRUE;
}

int WINAPI EnumFontFamiliesW(HDC dc, LPCWSTR family, FONTENUMPROCW proc, LPARAM lParam) {
  {
    auto& t = table();
    std::lock_guard lk(t.mu);
    if (!find<Dc>(t, dc)) return 0;
  }
  if (!proc) return 0;
  int answer = 1;
  for (const std::u16string& name : plat_EngTrueTypeFamilies()) {
    if (family && lstrcmpiW(family, (LPCWSTR)name.c_str()) != 0) continue;
    LOGFONTW lf{};
    lf.lfHeight = 16;
    lf.lfWeight = 400;
    lf.lfOutPrecision = 3;
    lf.lfClipPrecision = 2;
    lf.lfQuality = 1;
    lf.lfPitchAndFamily = 0x22;
    std::memcpy(lf.lfFaceName, name.data(), std::min<size_t>(name.size(), LF_FACESIZE - 1) * sizeof(WCHAR));
    TEXTMETRICW tm{};
    tm.tmHeight = 16;
    tm.tmAscent = 13;
    tm.tmDescent = 3;
    tm.tmWeight = 400;
    tm.tmPitchAndFamily = 0x26;
    answer = proc(&lf, &tm, TRUETYPE_FONTTYPE_ENUM, lParam);
    if (answer == 0) break;
  }
  return answer;
}

namespace {
const UINT kCharsetPages[][2] = {{0, 1252},   {128, 932},  {129, 949},  {134, 936},  {136, 950},
                                 {161, 1253}, {162, 1254}, {177, 1255}, {178, 1256}, {186, 1257},
                                 {204, 1251}, {222, 874},  {238, 1250}};
}

BOOL WINAPI TranslateCharsetInfo(DWORD* source, LPCHARSETINFO out, DWORD flags) {
  if (!out || (flags != TCI_SRCCHARSET && flags != TCI_SRCCODEPAGE)) return FALSE;
  const UINT value = (UINT)(uintptr_t)source;
  for (const auto& e : kCharsetPages) {
    if (e[flags == TCI_SRCCHARSET ? 0 : 1] != value) continue;
    *out = CHARSETINFO{};
    out->ciCharset = e[0];
    out->ciACP = e[1];
    return TRUE;
  }
  return FALSE;
}
