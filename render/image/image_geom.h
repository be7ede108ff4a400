// Image geometry: clockwise quarter turns and resolution reduction.
//
// Rotation (imgrot_*) turns an image of 8-, 16-, 24- or 32-bit pixels
// clockwise by 90 degrees into the handle's buffer, which one job reuses and
// grows between images. Output rows are padded with zeros to a multiple of
// the caller's choice.
//
// Resolution reduction (ResoConv_*) shrinks an image of 8- or 24-bit pixels
// by area averaging in 1/256 pixel weights: each target pixel covers a run
// of source pixels, the two end pixels weighted by the part they cover. Rows
// are fed one at a time; at most 16 source rows are buffered, so a ratio
// above 14 in either direction is refused. It never enlarges.
#pragma once

#include <cstdint>

#include "plat/win.h"

// ---- Rotation --------------------------------------------------------------------

struct ImgrotHandle {
  uint32_t capacity;  // bytes of buffer
  uint8_t* buffer;
};

ImgrotHandle* imgrot_CreateHandle(void);
// 0; 1 when the handle claims a capacity without a buffer (still freed).
INT imgrot_DeleteHandle(ImgrotHandle* handle);
// Turns width x height pixels (source rows of srcRowBytes) clockwise: the
// first source row becomes the last column. Output rows hold
// multiple x ceil(height x bytes per pixel / multiple) bytes; *output points
// into the handle's buffer. 0, or 1 for no handle, another depth, rows
// shorter than the width or no memory.
INT imgrot_ImageRotation(ImgrotHandle* handle, uint32_t width, uint32_t height, uint32_t srcRowBytes,
                         uint32_t bitsPerPixel, const uint8_t* data, uint32_t multiple, uint8_t** output);

// ---- Resolution reduction ----------------------------------------------------------

// One axis: target pixel i covers source pixels first..last, the end pixels
// weighted in 1/256 (1..256), the ones between 256.
struct ResoConvEntry {
  uint16_t first;
  uint16_t firstWeight;
  uint16_t last;
  uint16_t lastWeight;
};

inline constexpr int kResoConvRows = 16;
inline constexpr uint32_t kResoConvMaxRatio = 14;

struct ResoConvParam {
  int16_t state;  // 1 once initialised
  uint16_t srcWidth, srcHeight, dstWidth, dstHeight;
  uint16_t resX, resY, targetRes;  // dots per inch
  uint8_t* rows[kResoConvRows];    // buffered source rows
  uint16_t rowCount;
  uint8_t* outRow;
  uint16_t outIndex;              // the reduced row being built
  uint16_t received;              // source rows fed so far
  uint8_t* xRows[kResoConvRows];  // the buffered rows reduced across
  ResoConvEntry* xTable;
  ResoConvEntry* yTable;
  uint32_t outBytes;  // bytes of the finished reduced row
};

// The memory of the state and its tables and rows: zero-filled, freed with
// ResoConv_FreeMem (null ignored). Per build: the C library in ombrgr
// (image_geom_mem.cpp), tagged engine memory in the kernel build.
void* ResoConv_AllocMem(uint64_t size);
void ResoConv_FreeMem(void* p);

ResoConvParam* ResoConv_GetHandle(void);
void ResoConv_FreeHandle(ResoConvParam* state);
// 1, or 0 unless mode is 1 and all three resolutions are nonzero.
INT ResoConv_Init(ResoConvParam* state, INT mode, uint16_t resX, uint16_t resY, uint16_t targetRes);
// The size of the source at the target resolution for a destination of
// dstWidth x dstHeight device pixels, never larger than the source and never
// more than 14 times smaller. 1, or 0 for missing or zero arguments or an
// uninitialised state.
INT ResoConv_GetNewSize(ResoConvParam* state, uint32_t srcWidth, uint32_t srcHeight, uint32_t dstWidth,
                        uint32_t dstHeight, uint32_t* newWidth, uint32_t* newHeight);
// 1, or 0 for a zero size, a target larger than its source, a ratio above
// 14, an uninitialised state or no memory.
INT ResoConv_CreateConvParam(ResoConvParam* state, uint32_t srcWidth, uint32_t srcHeight, uint32_t dstWidth,
                             uint32_t dstHeight);
// Feeds one source row: the bytes of a finished reduced row, 0 when the row
// finished none, -1 for missing arguments, an unprepared state, a depth
// other than 8 or 24 bits or no memory.
INT ResoConv_ConvertData(ResoConvParam* state, const uint8_t* row, uint32_t rowBytes, uint32_t pixels,
                         uint32_t bitsPerPixel);
// Copies the finished reduced row (at most size bytes). 1, or 0 for missing
// arguments.
INT ResoConv_GetLineData(ResoConvParam* state, uint8_t* out, uint32_t size);
