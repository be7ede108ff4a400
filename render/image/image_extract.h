// Source bitmap extraction: the pixels of a rectangle of an engine surface
// copied into a compact top-down buffer in the device's pixel order.
//
// Output rows have no fill bytes: 1-, 4- and 8-bit sources keep their depth
// (palette indexes), deeper sources become 3-byte pixels in device order
// (blue, green, red: the device palette keeps blue in the low byte). In mask
// mode every row becomes 1-bit pixels, 1 for white and 0 for anything else.
// Rows that start inside a byte are shifted first; rows may be mirrored left
// to right and taken bottom row first; deep rows may pass through a
// resolution reduction.
//
// Translation objects that only exchange red and blue or only drop the
// fourth byte are recognised by four probes and applied without an engine
// call per pixel.
#pragma once

#include <cstdint>

#include "image_geom.h"
#include "plat/engine.h"
#include "plat/win.h"

// Translation flags.
enum : uint8_t {
  IMAGE_XLATE_SHIFT = 0x1,  // the first pixel starts inside a byte
  IMAGE_XLATE_COLOR = 0x2,  // pixels are translated
  IMAGE_XLATE_SWAP = 0x4,   // the translation only exchanges bytes 0 and 2
  IMAGE_XLATE_DROP = 0x8,   // identity on 32-bit pixels: the fourth byte is dropped
};

// Mirror flags of Image_ExtractImage.
enum : DWORD {
  IMAGE_MIRROR_X = 1,  // each row left to right
  IMAGE_MIRROR_Y = 2,  // rows from the last one upwards
};

// Resolution reduction of one source copy.
struct ImageResoConv {
  int32_t on;  // 1 when the rows are reduced
  ResoConvParam* handle;
  int32_t width;  // reduced size
  int32_t height;
};

// Copies width x height pixels at srcPoint out of the surface: a pointer to
// the locked data of a new movable global block of height rows (the block's
// handle in *outHandle; the caller unlocks and frees it). NULL, with
// *outHandle cleared, when memory runs out, a reduced row cannot be made, or
// the surface, its format or the rectangle is not usable (the rectangle must
// lie inside the surface and the surface stride must hold its rows).
LPBYTE Image_ExtractImage(SURFOBJ* pso, LONG width, LONG height, const POINTL* srcPoint, XLATEOBJ* pxlo,
                          BOOL maskMode, HGLOBAL* outHandle, ImageResoConv* reso, DWORD mirror);

// What the translation does to pixels of that depth: 0, 0x2, 0x6 or 0xA.
uint8_t Image_CheckXlateObj(XLATEOBJ* pxlo, uint32_t bitsPerPixel);
// How a source of that depth is read, the same in every mode (image, mask
// and the test for a mask): Image_CheckXlateObj's flags, except that 16-
// and 32-bit pixels without a translation are taken as their own colours
// (the translation missing is the identity: 16 bits each value as it is,
// 32 bits the fourth byte dropped). Sources of up to 8 bits keep 0.
uint8_t Image_SourceXlateFlags(XLATEOBJ* pxlo, uint32_t bitsPerPixel);

// One row of 16-, 24- or 32-bit pixels into 3-byte pixels.
void Image_XlateColor(const uint8_t* src, uint8_t* out, XLATEOBJ* pxlo, uint8_t flags, uint32_t bitsPerPixel,
                      uint32_t pixels);

// One row of any depth into 1-bit pixels ((pixels + 7) / 8 bytes, leftmost
// pixel in the top bit): 1 for white 0xFFFFFF.
void Image_XlateColorAndXbppTo1bppForRop184(const uint8_t* src, uint8_t* out, XLATEOBJ* pxlo, uint8_t flags,
                                            uint32_t bitsPerPixel, uint32_t pixels);

// Shifts a row of bitCount bits left by 0..7 bits into out ((bitCount + 7) /
// 8 bytes). The source is read only as far as shift + bitCount bits reach.
void Image_ShiftLeft(const uint8_t* src, uint8_t* out, uint32_t bitCount, uint32_t shift);

// Mirrors one row of 1-, 4-, 8- or 24-bit pixels in place; other depths are
// left as they are.
void SetMirrorX(uint8_t* row, uint32_t pixels, uint32_t rowBytes, uint32_t bitsPerPixel);

// Bits per pixel of an engine bitmap format (BMF_*); 0 for any other.
uint32_t Image_ConvertBpp(ULONG format);
