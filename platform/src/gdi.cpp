// GDI stand-in: the display context, palettes, device bitmaps, icons, the
// enumeration of the machine's font families and the character sets.
#include <algorithm>
#include <cstring>
#include <memory>
#include <mutex>
#include <vector>

#include "fonttable.h"
#include "gdi_state.h"
#include "plat/text.h"

using namespace plat::gdi;

namespace {

constexpr int kDisplayBits = 32;
constexpr int64_t kMaxPixels = 16 * 1024 * 1024;

void fail(DWORD error) { SetLastError(error); }

// The display: a true-colour device that draws nothing.
class Display : public Device {
 public:
  int caps(Dc&, int index) override {
    switch (index) {
      case BITSPIXEL:
        return kDisplayBits;
      case PLANES:
        return 1;
      case NUMCOLORS:
        return -1;  // more than a palette holds
      case TECHNOLOGY:
        return DT_RASDISPLAY;
      case HORZRES:
        return 1024;
      case VERTRES:
        return 768;
      case LOGPIXELSX:
      case LOGPIXELSY:
        return 96;
      default:
        return 0;
    }
  }
  SIZEL size(Dc&) override { return SIZEL{1024, 768}; }
};

}  // namespace

std::unique_ptr<Device> plat::gdi::displayDevice() { return std::make_unique<Display>(); }

HDC WINAPI GetDC(HWND window) {
  std::lock_guard lk(lock());
  Handle h = newDc(DcKind::Display, displayDevice());
  if (auto* d = find<Dc>(h)) d->window = window;
  return handle<HDC>(h);
}

int WINAPI ReleaseDC(HWND, HDC dc) {
  std::lock_guard lk(lock());
  Dc* d = find<Dc>(dc);
  if (!d || d->kind != DcKind::Display) return 0;
  erase(key(dc));
  return 1;
}

int WINAPI GetDeviceCaps(HDC dc, int index) {
  std::lock_guard lk(lock());
  Dc* d = find<Dc>(dc);
  if (!d || !d->device) return 0;
  return d->device->caps(*d, index);
}

HPALETTE WINAPI CreatePalette(const LOGPALETTE* palette) {
  if (!palette || palette->palVersion != 0x300 || palette->palNumEntries == 0 ||
      palette->palNumEntries > 256) {
    fail(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  auto p = std::make_unique<Palette>();
  p->entries.assign(palette->palPalEntry, palette->palPalEntry + palette->palNumEntries);
  std::lock_guard lk(lock());
  return handle<HPALETTE>(add(std::move(p)));
}

HPALETTE WINAPI SelectPalette(HDC dc, HPALETTE palette, BOOL) {
  std::lock_guard lk(lock());
  Dc* d = find<Dc>(dc);
  if (!d || !find<Palette>(palette)) {
    fail(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  Handle before = d->s.palette;
  d->s.palette = key(palette);
  if (d->device) d->device->selected(*d, OBJ_PAL);
  return handle<HPALETTE>(before);
}

UINT WINAPI RealizePalette(HDC dc) {
  std::lock_guard lk(lock());
  Dc* d = find<Dc>(dc);
  Palette* p = d ? find<Palette>(d->s.palette) : nullptr;
  return p ? (UINT)p->entries.size() : GDI_ERROR;
}

UINT WINAPI GetPaletteEntries(HPALETTE palette, UINT start, UINT count, LPPALETTEENTRY entries) {
  std::lock_guard lk(lock());
  Palette* p = find<Palette>(palette);
  if (!p) {
    fail(ERROR_INVALID_HANDLE);
    return 0;
  }
  const std::vector<PALETTEENTRY>& e = p->entries;
  if (!entries) return (UINT)e.size();
  if (start >= e.size()) return 0;
  UINT n = (UINT)std::min<size_t>(count, e.size() - start);
  std::memcpy(entries, e.data() + start, n * sizeof(PALETTEENTRY));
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
  auto bm = std::make_unique<Bitmap>();
  Bitmap& b = *bm;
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
  std::lock_guard lk(lock());
  if (!find<Dc>(dc)) {
    fail(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  return handle<HBITMAP>(add(std::move(bm)));
}

LONG WINAPI GetBitmapBits(HBITMAP bitmap, LONG bytes, LPVOID bits) {
  std::lock_guard lk(lock());
  Bitmap* b = find<Bitmap>(bitmap);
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
  auto ip = std::make_unique<Icon>();
  Icon& i = *ip;
  i.bits.width = width;
  i.bits.height = height;
  i.bits.planes = planes;
  i.bits.bitsPixel = bitsPixel;
  const size_t maskBytes = (size_t)(width + 15) / 16 * 2 * height;
  const size_t colourBytes = ((size_t)width * bitsPixel + 15) / 16 * 2 * height * planes;
  i.bits.mask.assign(andBits, andBits + maskBytes);
  i.bits.colour.assign(xorBits, xorBits + colourBytes);
  std::lock_guard lk(lock());
  return handle<HICON>(add(std::move(ip)));
}

BOOL WINAPI DestroyIcon(HICON icon) {
  std::lock_guard lk(lock());
  if (!find<Icon>(icon)) {
    fail(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  erase(key(icon));
  return TRUE;
}

BOOL plat_GetIconBits(HICON icon, PlatIconBits* out) {
  std::lock_guard lk(lock());
  Icon* i = find<Icon>(icon);
  if (!i || !out) return FALSE;
  *out = i->bits;
  return TRUE;
}

int WINAPI EnumFontFamiliesW(HDC dc, LPCWSTR family, FONTENUMPROCW proc, LPARAM lParam) {
  {
    std::lock_guard lk(lock());
    if (!find<Dc>(dc)) return 0;
  }
  if (!proc) return 0;
  int answer = 1;
  for (const plat::FontFamily& f : plat::font_Families()) {
    if (family && lstrcmpiW(family, (LPCWSTR)f.name.c_str()) != 0) continue;
    const BYTE pitchAndFamily = (BYTE)((f.fixedPitch ? 0x01 | 0x30 : 0x02 | (f.serif ? 0x10 : 0x20)));
    LOGFONTW lf{};
    lf.lfHeight = 16;
    lf.lfWeight = 400;
    lf.lfCharSet = (BYTE)f.charSet;
    lf.lfOutPrecision = 3;
    lf.lfClipPrecision = 2;
    lf.lfQuality = 1;
    lf.lfPitchAndFamily = pitchAndFamily;
    std::memcpy(lf.lfFaceName, f.name.data(),
                std::min<size_t>(f.name.size(), LF_FACESIZE - 1) * sizeof(WCHAR));
    TEXTMETRICW tm{};
    tm.tmHeight = 16;
    tm.tmAscent = 13;
    tm.tmDescent = 3;
    tm.tmWeight = 400;
    tm.tmCharSet = (BYTE)f.charSet;
    // The text metric's pitch bit is set for a variable pitch; 0x04 marks a
    // TrueType font.
    tm.tmPitchAndFamily = (BYTE)((pitchAndFamily & 0xF0) | (f.fixedPitch ? 0 : 0x01) |
                                 (f.kind == PLAT_FONT_TRUETYPE ? 0x04 : 0));
    const DWORD type = f.kind == PLAT_FONT_TRUETYPE ? TRUETYPE_FONTTYPE_ENUM
                       : f.kind == PLAT_FONT_RASTER ? RASTER_FONTTYPE_ENUM
                                                    : 0;
    answer = proc(&lf, &tm, type, lParam);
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
