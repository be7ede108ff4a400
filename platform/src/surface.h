// Pixel surfaces of the stand-in's drawing: every window, memory bitmap and
// DIB section is a surface of 32-bit pixels (0x00RRGGBB in memory order
// blue, green, red, unused), rows top-down. A monochrome bitmap is a surface
// whose pixels are only black and white, marked `mono`, so that blits can
// apply the monochrome rules.
//
// Here live the pixel operations the GDI functions share: raster operations
// over whole rows, stretching, fills, the checked reading and writing of
// device-independent bitmaps and the PNG writer. Nothing here knows handles
// or device contexts.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "plat/gdi.h"
#include "plat/types.h"

namespace plat {

struct Surface {
  int width = 0, height = 0;
  bool mono = false;
  std::vector<uint32_t> px;  // width x height
  uint32_t* row(int y) { return px.data() + (size_t)y * width; }
  const uint32_t* row(int y) const { return px.data() + (size_t)y * width; }
};

// Largest surface made: 16M pixels.
constexpr int64_t kMaxSurfacePixels = 16 * 1024 * 1024;

// A surface of width x height filled with `fill`; false (and nothing made)
// for a size outside 1..kMaxSurfacePixels.
bool surface_Make(Surface& s, int width, int height, uint32_t fill = 0, bool mono = false);

// COLORREF (0x00BBGGRR) to a pixel (0x00RRGGBB) and back.
inline uint32_t pixelOf(COLORREF c) { return ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF); }
inline COLORREF colourOf(uint32_t p) { return ((p & 0xFF) << 16) | (p & 0xFF00) | ((p >> 16) & 0xFF); }

// A rectangle clipped to the surface and to a clip rectangle (left, top,
// right, bottom, right and bottom exclusive); false when nothing is left.
bool rect_Clip(RECT& r, const RECT& clip);

// ---- raster operations -----------------------------------------------------------

// The ternary raster operation (the code's third byte, 0..255) applied on
// a run of `n` pixels: dst = op(pattern, source, dst). `src` may be null for
// operations without a source, `pat` null for those without a pattern.
void rop_Run(uint8_t rop3, uint32_t* dst, const uint32_t* src, const uint32_t* pat, int n);
// Whether a raster operation reads the source, the pattern.
inline bool rop_UsesSource(uint8_t rop3) { return ((rop3 >> 2) ^ rop3) & 0x33; }
inline bool rop_UsesPattern(uint8_t rop3) { return ((rop3 >> 4) ^ rop3) & 0x0F; }

// ---- device-independent bitmaps ---------------------------------------------------

// What a BITMAPINFO describes, worked out in 64 bits before any pixel is
// read.
struct DibLayout {
  int width = 0, height = 0;  // height > 0
  bool topDown = false;
  int bits = 0;                   // 1, 4, 8, 16, 24 or 32
  size_t colours = 0;             // entries of the colour table
  size_t tableOffset = 0;         // the colour table's offset: the header's size
  size_t headerBytes = 0;         // header plus colour table (plus masks)
  size_t stride = 0;              // bytes of one row, whole 32-bit words
  size_t imageBytes = 0;          // stride x height
  uint32_t masks[3] = {0, 0, 0};  // BI_BITFIELDS masks of red, green, blue
};
// Checks a header (biSize 40 or more, a width of 1..65535, a height of
// 1..65535 either way, one plane, 1/4/8/16/24/32 bits, BI_RGB or, for 16
// and 32 bits, BI_BITFIELDS; a colour count within the depth). `available`
// bounds header, table and masks when the header is the start of a packed
// bitmap; pass SIZE_MAX when only the header and table are known to be
// there. False for any fault.
bool dib_Check(const BITMAPINFOHEADER* header, size_t available, DibLayout& out);
// Decodes rows of a checked bitmap into a surface. `table` is the colour
// table (DIB_RGB_COLORS) or null for the depths without one; with
// `paletteIndexes` the table holds 16-bit palette indexes into `palette`.
// An index beyond the table shows as black. A two-colour bitmap of black
// and white becomes a mono surface when `keepMono`.
bool dib_Decode(const DibLayout& l, const RGBQUAD* table, const void* bits, Surface& out,
                bool keepMono = false, const std::vector<PALETTEENTRY>* palette = nullptr,
                const uint16_t* paletteIndexes = nullptr);
// The fixed colour table of 8- and 4-bit copies: the sixteen standard colours
// (0 black, 15 white) then, for 8 bits, a 6x6x6 cube and a grey ramp.
const std::vector<RGBQUAD>& dib_StandardTable(int bits);
// Encodes surface rows [first, first + count) as `bits` bits per pixel into
// `out` (rows in the order `topDown` asks, whole 32-bit words), the colour
// table into `table` (for 1, 4 and 8 bits: 2, 16 and 256 entries; a mono
// surface gives black and white). Colours map to the nearest table entry.
void dib_Encode(const Surface& s, int first, int count, int bits, bool topDown, uint8_t* out, RGBQUAD* table);

// ---- PNG ----------------------------------------------------------------------------

// The surface as a PNG file (8-bit RGB, no interlace); false when writing
// fails. Only the control interface writes pictures, to a host path a test
// gives.
bool png_Write(const Surface& s, const std::string& hostPath);
// The PNG bytes of a surface.
std::vector<uint8_t> png_Encode(const Surface& s);

}  // namespace plat
