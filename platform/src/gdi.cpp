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
  Handle h = newDc(DcKind::Display, window ? windowDevice(window) : displayDevice());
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
  // The size comes from `header`; with CBM_INIT the rows are described by
  // `info`, whose header is checked (sizes in 64 bits) before a pixel is
  // read.
  if (!header || header->biWidth <= 0 || header->biHeight == 0 || header->biHeight == INT32_MIN) {
    fail(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  const int width = header->biWidth;
  const int height = header->biHeight < 0 ? -header->biHeight : header->biHeight;
  if ((int64_t)width * height > kMaxPixels) {
    fail(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  plat::Surface px;
  if (init & CBM_INIT) {
    plat::DibLayout l;
    if (!bits || !info || (usage != DIB_RGB_COLORS && usage != DIB_PAL_COLORS) ||
        !plat::dib_Check(&info->bmiHeader, SIZE_MAX, l) || l.width != width || l.height != height) {
      fail(ERROR_INVALID_PARAMETER);
      return nullptr;
    }
    std::lock_guard lk(lock());
    Dc* d = find<Dc>(dc);
    static const std::vector<PALETTEENTRY> none;
    const Palette* pal = d ? find<Palette>(d->s.palette) : nullptr;
    const auto* table = (const RGBQUAD*)((const BYTE*)info + info->bmiHeader.biSize);
    if (!plat::dib_Decode(l, table, bits, px, false, pal ? &pal->entries : &none,
                          usage == DIB_PAL_COLORS ? (const uint16_t*)table : nullptr)) {
      fail(ERROR_INVALID_PARAMETER);
      return nullptr;
    }
  } else if (!plat::surface_Make(px, width, height)) {
    fail(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  std::lock_guard lk(lock());
  Dc* d = find<Dc>(dc);
  if (!d) {
    fail(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  // The bitmap suits the context: a memory context holding a monochrome
  // bitmap (its 1 x 1 stock one, say) makes a monochrome bitmap, each colour
  // becoming the nearer of black and white.
  if (d->kind == DcKind::Memory)
    if (auto* held = find<Bitmap>(d->s.bitmap); held && held->px.mono) {
      for (uint32_t& p : px.px)
        p = ((p >> 16 & 0xFF) + (p >> 8 & 0xFF) + (p & 0xFF)) * 2 > 3 * 255 ? 0xFFFFFF : 0;
      px.mono = true;
    }
  return bitmapFromSurface(std::move(px));
}

LONG WINAPI GetBitmapBits(HBITMAP bitmap, LONG bytes, LPVOID bits) {
  std::lock_guard lk(lock());
  Bitmap* b = find<Bitmap>(bitmap);
  if (!b || bytes <= 0 || !bits) {
    fail(b ? ERROR_INVALID_PARAMETER : ERROR_INVALID_HANDLE);
    return 0;
  }
  const plat::Surface& s = *bitmapSurface(*b);
  size_t n = std::min<size_t>((size_t)bytes, s.px.size() * 4);
  std::memcpy(bits, s.px.data(), n);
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
  // The pictures DrawIconEx draws: 1-bit and 32-bit colours are drawn,
  // other formats show black.
  plat::surface_Make(i.mask, width, height, 0, true);
  plat::surface_Make(i.colour, width, height);
  const size_t maskRow = (size_t)(width + 15) / 16 * 2, colourRow = ((size_t)width * bitsPixel + 15) / 16 * 2;
  for (int y = 0; y < height; ++y) {
    uint32_t* m = i.mask.row(y);
    uint32_t* c = i.colour.row(y);
    for (int x = 0; x < width; ++x) {
      m[x] = (andBits[maskRow * y + (x >> 3)] >> (7 - (x & 7)) & 1) ? 0xFFFFFF : 0;
      if (planes == 1 && bitsPixel == 1)
        c[x] = (xorBits[colourRow * y + (x >> 3)] >> (7 - (x & 7)) & 1) ? 0xFFFFFF : 0;
      else if (planes == 1 && bitsPixel == 32)
        std::memcpy(&c[x], xorBits + colourRow * y + (size_t)x * 4, 4), c[x] &= 0xFFFFFF;
    }
  }
  std::lock_guard lk(lock());
  return handle<HICON>(add(std::move(ip)));
}

BOOL WINAPI DestroyIcon(HICON icon) {
  std::lock_guard lk(lock());
  Icon* i = find<Icon>(icon);
  if (!i) {
    fail(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  // Shared icons (LoadIconW) stay.
  if (i->stock) return TRUE;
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
