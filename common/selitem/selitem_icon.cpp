// Icons of choices, made from the device data's pictures: a bitmap holding
// the colour image with the icon's mask stacked on it.
#include <cstring>
#include <vector>

#include "selitem/selitem.h"

namespace {

// The mask is kept as one 32-bit word per row, so icons are at most 32 x 32.
constexpr LONG kMaxIconSide = 32;

// A palette on the display while the colour bits are converted.
struct ScreenDc {
  HDC dc = GetDC(nullptr);
  HPALETTE previous = nullptr;
  ~ScreenDc() {
    if (previous) SelectPalette(dc, previous, FALSE);
    if (dc) ReleaseDC(nullptr, dc);
  }
};

}  // namespace

WORD cdmDIBNumColors(const BITMAPINFOHEADER* header) {
  if (!header) return 0;
  if (header->biClrUsed) return header->biClrUsed > 0xFFFF ? 0xFFFF : (WORD)header->biClrUsed;
  switch (header->biBitCount) {
    case 1:
      return 2;
    case 4:
      return 16;
    case 8:
      return 256;
    default:
      return 0;
  }
}

HPALETTE cdmDIBCreatePalette(const BITMAPINFOHEADER* header) {
  const WORD colours = cdmDIBNumColors(header);
  if (!colours || colours > 256) return nullptr;
  const auto* table = (const BYTE*)header + header->biSize;
  std::vector<BYTE> buffer(sizeof(LOGPALETTE) + colours * sizeof(PALETTEENTRY));
  auto* lp = (LOGPALETTE*)buffer.data();
  lp->palVersion = 0x300;
  lp->palNumEntries = colours;
  for (WORD i = 0; i < colours; ++i) {
    RGBQUAD q;
    std::memcpy(&q, table + i * sizeof(RGBQUAD), sizeof q);
    lp->palPalEntry[i] = {q.rgbRed, q.rgbGreen, q.rgbBlue, 0};
  }
  return CreatePalette(lp);
}

INT cdmCreateSelectItemIcon(HINSTANCE resource, const DddIconRawData* image, HICON* icon, HPALETTE* palette) {
  if (icon) *icon = nullptr;
  if (palette) *palette = nullptr;
  if (!image || !image->pBytes || !icon || !palette || image->dwCount < sizeof(BITMAPINFOHEADER)) return 0;
  BITMAPINFOHEADER h;
  std::memcpy(&h, image->pBytes, sizeof h);
  const uint64_t total = image->dwCount;
  const int bpp = h.biBitCount;
  if (h.biSize < sizeof h || h.biSize > total || h.biCompression != BI_RGB || h.biPlanes != 1 ||
      (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 24 && bpp != 32))
    return 0;
  // Bottom-up colour image and mask, each half the bitmap's height; an icon
  // wider or higher than the mask holds is refused.
  const LONG width = h.biWidth;
  const LONG height = h.biHeight / 2;
  if (width < 1 || width > kMaxIconSide || h.biHeight < 2 || height > kMaxIconSide) return 0;
  if (h.biClrUsed > (bpp <= 8 ? (1u << bpp) : 256u)) return 0;
  const uint64_t colours = cdmDIBNumColors(&h);
  const uint64_t bitsOffset = h.biSize + colours * sizeof(RGBQUAD);
  const uint64_t rowBytes = ((uint64_t)bpp * width + 31) / 32 * 4;
  const uint64_t maskOffset = bitsOffset + rowBytes * height;
  const uint64_t maskRowBytes = 4;  // (1 x width + 31) / 32 words of 4 bytes
  if (maskOffset + maskRowBytes * height > total) return 0;

  // Header and colour table of the colour image, aligned and with the
  // halved height.
  std::vector<uint32_t> info((bitsOffset + 3) / 4);
  std::memcpy(info.data(), image->pBytes, bitsOffset);
  auto* bi = (BITMAPINFO*)info.data();
  bi->bmiHeader.biHeight = height;
  bi->bmiHeader.biSizeImage = 0;

  HPALETTE pal = colours ? cdmDIBCreatePalette(&bi->bmiHeader) : nullptr;
  if (colours && !pal) return 0;
  ScreenDc screen;
  if (!screen.dc) {
    if (pal) DeleteObject(pal);
    return 0;
  }
  if (pal) {
    screen.previous = SelectPalette(screen.dc, pal, FALSE);
    RealizePalette(screen.dc);
  }
  const int planes = GetDeviceCaps(screen.dc, PLANES);
  const int devBits = GetDeviceCaps(screen.dc, BITSPIXEL);
  HBITMAP bitmap =
      CreateDIBitmap(screen.dc, &bi->bmiHeader, CBM_INIT, image->pBytes + bitsOffset, bi, DIB_RGB_COLORS);
  HICON made = nullptr;
  if (bitmap && planes > 0 && devBits > 0 && planes < 256 && devBits < 256) {
    // The device bits, rows of whole 16-bit words.
    const size_t devRow = ((size_t)width * devBits + 15) / 16 * 2;
    std::vector<BYTE> colourBits(devRow * height * planes);
    if (GetBitmapBits(bitmap, (LONG)colourBits.size(), colourBits.data()) == (LONG)colourBits.size()) {
      // The mask's rows are bottom-up, one 32-bit word each; the icon takes
      // them top-down in rows of whole 16-bit words.
      DWORD maskRows[kMaxIconSide] = {};
      std::memcpy(maskRows, image->pBytes + maskOffset, (size_t)maskRowBytes * height);
      const size_t andRow = ((size_t)width + 15) / 16 * 2;
      BYTE andBits[kMaxIconSide * 4] = {};
      for (LONG y = 0; y < height; ++y) std::memcpy(andBits + andRow * y, &maskRows[height - 1 - y], andRow);
      made = CreateIcon(resource, width, height, (BYTE)planes, (BYTE)devBits, andBits, colourBits.data());
    }
  }
  if (bitmap) DeleteObject(bitmap);
  if (screen.previous) {
    SelectPalette(screen.dc, screen.previous, FALSE);
    screen.previous = nullptr;
  }
  if (!made) {
    if (pal) DeleteObject(pal);
    return 0;
  }
  *icon = made;
  *palette = pal;
  return 1;
}
