/*
 * Works on 32-bit pixel surfaces: allocates them, combines runs of pixels, and converts them from
 * and to packed bitmap rows and PNG bytes. Reading a bitmap takes two steps: dib_Check turns an
 * unverified header into a DibLayout, and dib_Decode then relies on that layout without checking
 * it again. dib_Encode goes the other way and maps colours to the fixed tables of
 * dib_StandardTable for 8 bits and less. The tables are built once and shared; otherwise the
 * functions work only on what they are given.
 */
#include "surface.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <fstream>

namespace plat {

// The product is formed in 64 bits, so a huge size cannot wrap round and pass the limit. A refused
// size leaves s as it was.
bool surface_Make(Surface& s, int width, int height, uint32_t fill, bool mono) {
  if (width < 1 || height < 1 || (int64_t)width * height > kMaxSurfacePixels) return false;
  s.width = width;
  s.height = height;
  s.mono = mono;
  s.px.assign((size_t)width * height, fill);
  return true;
}

// Intersects in place. When nothing is left, r has still been changed and may have left beyond
// right, so it must not be used after false.
bool rect_Clip(RECT& r, const RECT& clip) {
  r.left = std::max(r.left, clip.left);
  r.top = std::max(r.top, clip.top);
  r.right = std::min(r.right, clip.right);
  r.bottom = std::min(r.bottom, clip.bottom);
  return r.left < r.right && r.top < r.bottom;
}

// ---- raster operations -----------------------------------------------------------

void rop_Run(uint8_t rop3, uint32_t* d, const uint32_t* s, const uint32_t* p, int n) {
  // A complement also sets the unused top byte; the mask clears it again so that equal colours
  // stay equal as numbers.
  constexpr uint32_t kMask = 0x00FFFFFF;
  switch (rop3) {
    case 0xCC:  // SRCCOPY
      // The runs must not overlap here: a blit within one surface has to bring its source in a
      // separate buffer.
      std::memcpy(d, s, (size_t)n * 4);
      return;
    case 0x88:  // SRCAND
      for (int i = 0; i < n; ++i) d[i] &= s[i];
      return;
    case 0xEE:  // SRCPAINT
      for (int i = 0; i < n; ++i) d[i] |= s[i];
      return;
    case 0x66:  // SRCINVERT
      for (int i = 0; i < n; ++i) d[i] ^= s[i];
      return;
    case 0x33:  // NOTSRCCOPY
      for (int i = 0; i < n; ++i) d[i] = ~s[i] & kMask;
      return;
    case 0xF0:  // PATCOPY
      std::memcpy(d, p, (size_t)n * 4);
      return;
    case 0x55:  // DSTINVERT
      for (int i = 0; i < n; ++i) d[i] = ~d[i] & kMask;
      return;
    case 0x00:  // BLACKNESS
      std::fill(d, d + n, 0u);
      return;
    case 0xFF:  // WHITENESS
      std::fill(d, d + n, kMask);
      return;
    case 0xAA:  // the destination as it is
      return;
    default:
      break;
  }
  // Any other operation bit by bit: the result bit for pattern p, source s
  // and destination d is bit (p << 2 | s << 1 | d) of the code.
  for (int i = 0; i < n; ++i) {
    // A missing operand can read as 0, because an operation that does not use it gives the same
    // result for either bit value.
    const uint32_t P = p ? p[i] : 0, S = s ? s[i] : 0, D = d[i];
    uint32_t r = 0;
    for (int m = 0; m < 8; ++m) {
      if (!(rop3 >> m & 1)) continue;
      // Each set bit of the code adds one combination of the operands. For 0xB8, bits 3, 4, 5 and
      // 7 are set, which together give (P & ~S) | (S & D): the source where it is 0 lets the
      // pattern through, and where it is 1 keeps the destination.
      r |= ((m & 4) ? P : ~P) & ((m & 2) ? S : ~S) & ((m & 1) ? D : ~D);
    }
    d[i] = r & kMask;
  }
}

// ---- device-independent bitmaps ---------------------------------------------------

namespace {
constexpr DWORD kBiBitfields = 3;
constexpr int kMaxSide = 65535;

// Position of the lowest set bit, 5 for 0x03E0. A zero mask gives 0; without the test for it the
// loop would not end.
int shiftOf(uint32_t mask) {
  int s = 0;
  while (mask && !(mask & 1)) {
    mask >>= 1;
    ++s;
  }
  return s;
}
// Length of the run of ones that starts at the lowest set bit, 5 for 0x03E0 and 0 for a zero mask.
int widthOf(uint32_t mask) {
  mask >>= shiftOf(mask);
  int w = 0;
  while (mask & 1) {
    mask >>= 1;
    ++w;
  }
  return w;
}
// A channel of `width` bits scaled to 8 bits.
uint32_t scale8(uint32_t v, int width) {
  if (width <= 0) return 0;
  // Wide channels keep their top 8 bits.
  if (width >= 8) return v >> (width - 8);
  // Rounded to nearest, so that the largest value becomes exactly 255: for 5 bits, 31 gives 7920 /
  // 31 = 255 and 16 gives 4095 / 31 = 132.
  return (v * 255 + ((1u << width) - 1) / 2) / ((1u << width) - 1);
}
}  // namespace

// Validates the fields before computing with them. The layout is written only once the basic
// fields have passed, but a later check can still fail, so its contents count only after true.
bool dib_Check(const BITMAPINFOHEADER* header, size_t available, DibLayout& l) {
  if (!header || available < sizeof(BITMAPINFOHEADER)) return false;
  // Headers inside files and resources need not be aligned.
  BITMAPINFOHEADER copy;
  std::memcpy(&copy, header, sizeof copy);
  const BITMAPINFOHEADER* h = &copy;
  if (h->biSize < sizeof(BITMAPINFOHEADER) || h->biSize > available) return false;
  if (h->biWidth < 1 || h->biWidth > kMaxSide) return false;
  // The lower bound also makes the negation of a top-down height below free of overflow.
  if (h->biHeight == 0 || h->biHeight < -kMaxSide || h->biHeight > kMaxSide) return false;
  if (h->biPlanes != 1) return false;
  const int bits = h->biBitCount;
  if (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32) return false;
  if (h->biCompression != BI_RGB && !(h->biCompression == kBiBitfields && (bits == 16 || bits == 32)))
    return false;
  l = DibLayout{};
  l.width = h->biWidth;
  l.topDown = h->biHeight < 0;
  l.height = l.topDown ? -h->biHeight : h->biHeight;
  l.bits = bits;
  if ((int64_t)l.width * l.height > kMaxSurfacePixels) return false;
  if (bits <= 8) {
    const uint64_t full = 1ull << bits;
    if (h->biClrUsed > full) return false;
    // A count of 0 stands for the full table, so an 8-bit bitmap then needs 256 entries.
    l.colours = h->biClrUsed ? h->biClrUsed : full;
  } else {
    // A table given with a deeper bitmap is only a hint for palette
    // displays; it is skipped over.
    if (h->biClrUsed > 256) return false;
    l.colours = h->biClrUsed;
  }
  uint64_t size = (uint64_t)h->biSize;
  l.tableOffset = h->biSize;
  if (h->biCompression == kBiBitfields) {
    // With the 40-byte header the three masks follow it.
    if (h->biSize == sizeof(BITMAPINFOHEADER)) {
      // The subtraction cannot wrap, since biSize was already found to be within `available`.
      if (available - size < 12) return false;
      std::memcpy(l.masks, (const uint8_t*)header + sizeof(BITMAPINFOHEADER), 12);
      size += 12;
    } else {
      // A longer header holds the masks itself, at bytes 40 to 51, so they add nothing to the
      // size.
      if (h->biSize < 52) return false;
      std::memcpy(l.masks, (const uint8_t*)header + 40, 12);
    }
    for (uint32_t m : l.masks) {
      if (!m) return false;
      // Contiguous masks only.
      const uint32_t shifted = m >> shiftOf(m);
      // Shifted down, a contiguous mask is one less than a power of two: 0x1F & 0x20 is 0, while
      // 0x1B & 0x1C leaves 0x18 and is refused.
      if (shifted & (shifted + 1)) return false;
    }
    if (bits == 16 && ((l.masks[0] | l.masks[1] | l.masks[2]) >> 16)) return false;
  } else if (bits == 16) {
    // Without explicit masks 16-bit pixels are 5-5-5, with the top bit unused.
    l.masks[0] = 0x7C00;
    l.masks[1] = 0x03E0;
    l.masks[2] = 0x001F;
  } else if (bits == 32) {
    l.masks[0] = 0xFF0000;
    l.masks[1] = 0x00FF00;
    l.masks[2] = 0x0000FF;
  }
  size += (uint64_t)l.colours * 4;
  if (available != SIZE_MAX && size > available) return false;
  l.headerBytes = (size_t)size;
  // Rows are padded to whole 32-bit words: 10 pixels of 24 bits are 240 bits, and 271 / 32 * 4
  // gives 32 bytes.
  const uint64_t stride = ((uint64_t)l.width * bits + 31) / 32 * 4;
  l.stride = (size_t)stride;
  l.imageBytes = (size_t)(stride * (uint64_t)l.height);
  return true;
}

// The layout must come from a successful dib_Check. The function gets no lengths, so the caller
// guarantees l.imageBytes readable bytes at `bits` and l.colours entries in whichever table is
// passed.
bool dib_Decode(const DibLayout& l, const RGBQUAD* table, const void* bits, Surface& out, bool keepMono,
                const std::vector<PALETTEENTRY>* palette, const uint16_t* paletteIndexes) {
  if (!bits || (l.bits <= 8 && !table && !paletteIndexes)) return false;
  if (!surface_Make(out, l.width, l.height)) return false;
  // The table as pixels; indexes beyond it are black.
  std::vector<uint32_t> lut;
  if (l.bits <= 8) {
    // Sized by the depth and not by the colour count, so each index a pixel can hold is inside it.
    // A 4-bit bitmap with two colours shows indexes 2 to 15 as black.
    lut.assign((size_t)1 << l.bits, 0);
    for (size_t i = 0; i < l.colours && i < lut.size(); ++i) {
      if (paletteIndexes) {
        const uint16_t k = paletteIndexes[i];
        // A palette index beyond the palette leaves the entry black as well.
        if (palette && k < palette->size()) {
          const PALETTEENTRY& e = (*palette)[k];
          lut[i] = (uint32_t)e.peRed << 16 | (uint32_t)e.peGreen << 8 | e.peBlue;
        }
      } else {
        lut[i] = (uint32_t)table[i].rgbRed << 16 | (uint32_t)table[i].rgbGreen << 8 | table[i].rgbBlue;
      }
    }
  }
  int sh[3] = {0, 0, 0}, wd[3] = {0, 0, 0};
  for (int c = 0; c < 3; ++c) {
    sh[c] = shiftOf(l.masks[c]);
    wd[c] = widthOf(l.masks[c]);
  }
  // The usual 32-bit layout already matches the surface's pixels, so it is copied without
  // splitting and scaling channels.
  const bool plain32 = l.bits == 32 && l.masks[0] == 0xFF0000 && l.masks[1] == 0xFF00 && l.masks[2] == 0xFF;
  const auto* src = (const uint8_t*)bits;
  for (int y = 0; y < l.height; ++y) {
    // Bottom-up bitmaps store the last row first: with a height of 3, surface row 0 is read from
    // stored row 2.
    const uint8_t* r = src + l.stride * (size_t)(l.topDown ? y : l.height - 1 - y);
    uint32_t* o = out.row(y);
    switch (l.bits) {
      case 1:
        // The leftmost pixel is the top bit of its byte: pixel 10 is in byte 1, shifted down by 5.
        for (int x = 0; x < l.width; ++x) o[x] = lut[r[x >> 3] >> (7 - (x & 7)) & 1];
        break;
      case 4:
        for (int x = 0; x < l.width; ++x) o[x] = lut[(r[x >> 1] >> ((x & 1) ? 0 : 4)) & 15];
        break;
      case 8:
        for (int x = 0; x < l.width; ++x) o[x] = lut[r[x]];
        break;
      case 24:
        for (int x = 0; x < l.width; ++x, r += 3) o[x] = (uint32_t)r[2] << 16 | (uint32_t)r[1] << 8 | r[0];
        break;
      case 16:
      case 32:
        if (plain32) {
          for (int x = 0; x < l.width; ++x) {
            uint32_t v;
            std::memcpy(&v, r + (size_t)x * 4, 4);
            o[x] = v & 0xFFFFFF;
          }
          break;
        }
        for (int x = 0; x < l.width; ++x) {
          uint32_t v = 0;
          if (l.bits == 16) {
            v = (uint32_t)r[(size_t)x * 2] | (uint32_t)r[(size_t)x * 2 + 1] << 8;
          } else {
            std::memcpy(&v, r + (size_t)x * 4, 4);
          }
          uint32_t ch[3];
          // With the 5-5-5 masks, 0x4210 has 16 in each channel, which scales to 132 and gives the
          // pixel 0x848484.
          for (int c = 0; c < 3; ++c) ch[c] = scale8((v & l.masks[c]) >> sh[c], wd[c]);
          o[x] = ch[0] << 16 | ch[1] << 8 | ch[2];
        }
        break;
    }
  }
  if (keepMono && l.bits == 1) {
    // Both entries must be pure black or white, in either order or equal. Any other pair of
    // colours stays an ordinary surface, since the monochrome rules would lose them.
    const bool bw = (lut[0] == 0 && lut[1] == 0xFFFFFF) || (lut[0] == 0xFFFFFF && lut[1] == 0) ||
                    (lut[0] == lut[1] && (lut[0] == 0 || lut[0] == 0xFFFFFF));
    out.mono = bw;
  }
  return true;
}

// The tables are built on first use and live until the program ends, so references to them stay
// valid. A depth other than 1 or 4 gets the 256-entry table.
const std::vector<RGBQUAD>& dib_StandardTable(int bits) {
  static const std::vector<RGBQUAD> t16 = [] {
    static const uint8_t rgb[16][3] = {{0, 0, 0},       {128, 0, 0},   {0, 128, 0},   {128, 128, 0},
                                       {0, 0, 128},     {128, 0, 128}, {0, 128, 128}, {192, 192, 192},
                                       {128, 128, 128}, {255, 0, 0},   {0, 255, 0},   {255, 255, 0},
                                       {0, 0, 255},     {255, 0, 255}, {0, 255, 255}, {255, 255, 255}};
    std::vector<RGBQUAD> v;
    for (auto& c : rgb) v.push_back({c[2], c[1], c[0], 0});
    return v;
  }();
  static const std::vector<RGBQUAD> t256 = [] {
    // The cube follows the 16 standard colours at index 16 + 36 * r + 6 * g + b and ends at 231.
    // The ramp fills the last 24 entries with greys from 8 to 238.
    std::vector<RGBQUAD> v = t16;
    for (int r = 0; r < 6; ++r)
      for (int g = 0; g < 6; ++g)
        for (int b = 0; b < 6; ++b) v.push_back({(BYTE)(b * 51), (BYTE)(g * 51), (BYTE)(r * 51), 0});
    for (int i = 0; (int)v.size() < 256; ++i) {
      const BYTE g = (BYTE)(8 + i * 10);
      v.push_back({g, g, g, 0});
    }
    return v;
  }();
  static const std::vector<RGBQUAD> t2 = {{0, 0, 0, 0}, {255, 255, 255, 0}};
  return bits == 1 ? t2 : bits == 4 ? t16 : t256;
}

namespace {
// Nearest table entry (first of equals), remembering the last colour asked.
struct Nearest {
  const std::vector<RGBQUAD>& t;
  // Pixels with a clear top byte never equal this value, so the first lookup does a real search.
  uint32_t lastPixel = 0xFFFFFFFF;
  int lastIndex = 0;
  int operator()(uint32_t p) {
    if (p == lastPixel) return lastIndex;
    const int r = p >> 16 & 255, g = p >> 8 & 255, b = p & 255;
    int best = 0, bestD = 1 << 30;
    for (size_t i = 0; i < t.size(); ++i) {
      const int dr = r - t[i].rgbRed, dg = g - t[i].rgbGreen, db = b - t[i].rgbBlue;
      const int d = dr * dr + dg * dg + db * db;
      // Only a smaller distance replaces the best, so the lower of two equal entries wins: black
      // maps to index 0 and not to the cube's black at 16.
      if (d < bestD) {
        bestD = d;
        best = (int)i;
        if (!d) break;
      }
    }
    lastPixel = p;
    lastIndex = best;
    return best;
  }
};
}  // namespace

// Rows first to first + count - 1 must exist in the surface, and `out` needs count times the
// padded row size. `table` may be null when only the pixels are wanted.
void dib_Encode(const Surface& s, int first, int count, int bits, bool topDown, uint8_t* out,
                RGBQUAD* table) {
  const size_t stride = ((size_t)s.width * bits + 31) / 32 * 4;
  const std::vector<RGBQUAD>* t = bits <= 8 ? &dib_StandardTable(bits) : nullptr;
  if (t && table) std::memcpy(table, t->data(), t->size() * sizeof(RGBQUAD));
  // The deeper formats never call it, but its reference has to be bound to some table.
  Nearest nearest{t ? *t : dib_StandardTable(1)};
  for (int i = 0; i < count; ++i) {
    const int y = first + i;
    // The order applies to the rows asked for and not to the whole surface: bottom-up, row `first`
    // lands last in `out`.
    uint8_t* o = out + stride * (size_t)(topDown ? i : count - 1 - i);
    // Needed because the 1- and 4-bit cases only set bits with OR; it also gives the padding bytes
    // a defined value.
    std::memset(o, 0, stride);
    const uint32_t* r = s.row(y);
    switch (bits) {
      case 1:
        for (int x = 0; x < s.width; ++x)
          if (nearest(r[x])) o[x >> 3] |= (uint8_t)(0x80 >> (x & 7));
        break;
      case 4:
        for (int x = 0; x < s.width; ++x) o[x >> 1] |= (uint8_t)(nearest(r[x]) << ((x & 1) ? 0 : 4));
        break;
      case 8:
        for (int x = 0; x < s.width; ++x) o[x] = (uint8_t)nearest(r[x]);
        break;
      case 16:
        for (int x = 0; x < s.width; ++x) {
          const uint32_t p = r[x];
          // Keeps the top five bits of each channel: 0x848484 becomes 0x4210.
          const uint16_t v = (uint16_t)(((p >> 19) & 31) << 10 | ((p >> 11) & 31) << 5 | ((p >> 3) & 31));
          o[(size_t)x * 2] = (uint8_t)v;
          o[(size_t)x * 2 + 1] = (uint8_t)(v >> 8);
        }
        break;
      case 24:
        for (int x = 0; x < s.width; ++x) {
          o[(size_t)x * 3] = (uint8_t)r[x];
          o[(size_t)x * 3 + 1] = (uint8_t)(r[x] >> 8);
          o[(size_t)x * 3 + 2] = (uint8_t)(r[x] >> 16);
        }
        break;
      default:
        std::memcpy(o, r, (size_t)s.width * 4);
        break;
    }
  }
}

// ---- PNG ----------------------------------------------------------------------------

namespace {
// Most significant byte first, as PNG stores its numbers.
void put32(std::vector<uint8_t>& v, uint32_t x) {
  for (int i = 3; i >= 0; --i) v.push_back((uint8_t)(x >> (i * 8)));
}
void chunk(std::vector<uint8_t>& out, const char* type, const std::vector<uint8_t>& data) {
  put32(out, (uint32_t)data.size());
  // Taken after the length is written, because the checksum covers the type and the data but not
  // the length.
  const size_t start = out.size();
  out.insert(out.end(), type, type + 4);
  out.insert(out.end(), data.begin(), data.end());
  put32(out, (uint32_t)crc32(crc32(0, nullptr, 0), out.data() + start, (uInt)(out.size() - start)));
}
}  // namespace

// Builds the whole file in memory. An empty result means that compression failed; a success holds
// at least the signature.
std::vector<uint8_t> png_Encode(const Surface& s) {
  static const uint8_t sig[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  std::vector<uint8_t> out(sig, sig + 8);
  std::vector<uint8_t> ihdr;
  put32(ihdr, (uint32_t)s.width);
  put32(ihdr, (uint32_t)s.height);
  ihdr.insert(ihdr.end(), {8, 2, 0, 0, 0});  // 8-bit RGB, deflate, no filter choice, no interlace
  chunk(out, "IHDR", ihdr);
  // Each row: filter 0 and the pixels as red, green, blue.
  const size_t rowBytes = (size_t)s.width * 3 + 1;
  std::vector<uint8_t> raw(rowBytes * (size_t)s.height);
  for (int y = 0; y < s.height; ++y) {
    uint8_t* o = raw.data() + rowBytes * (size_t)y;
    *o++ = 0;
    const uint32_t* r = s.row(y);
    for (int x = 0; x < s.width; ++x) {
      *o++ = (uint8_t)(r[x] >> 16);
      *o++ = (uint8_t)(r[x] >> 8);
      *o++ = (uint8_t)r[x];
    }
  }
  // On entry to compress2 this is the room available, enough for the worst case; on return it is
  // the size used, to which the buffer is then cut.
  uLongf packedSize = compressBound((uLong)raw.size());
  std::vector<uint8_t> packed(packedSize);
  if (compress2(packed.data(), &packedSize, raw.data(), (uLong)raw.size(), 6) != Z_OK) return {};
  packed.resize(packedSize);
  chunk(out, "IDAT", packed);
  chunk(out, "IEND", {});
  return out;
}

// An existing file is replaced, but it is opened only after the encoding has succeeded, so an
// encoding failure leaves it untouched.
bool png_Write(const Surface& s, const std::string& hostPath) {
  if (s.width < 1 || s.height < 1) return false;
  std::vector<uint8_t> bytes = png_Encode(s);
  if (bytes.empty()) return false;
  std::ofstream f(hostPath, std::ios::binary | std::ios::trunc);
  if (!f) return false;
  f.write((const char*)bytes.data(), (std::streamsize)bytes.size());
  // Flushing first makes errors that the stream's buffer would hold back show up in the result.
  return (bool)f.flush();
}

}  // namespace plat
