// Raster compression of image rows into PCL XL ReadImage blocks.
//
// Rows are padded to a multiple of 4 bytes and cut into blocks of at most
// 350,000 raw bytes. Each block is built raw and, when asked, compressed at
// the same time as run-length (PCL XL mode 1, the PackBits form) or
// delta-row (mode 3, seed row carried over the whole image). A block goes out
// compressed unless it is the first block and compression does not make it
// smaller: then that block and every later block of the image go out raw.
//
// The encoders work on whole rows with plain loops; buffers are sized for the
// worst case once per image, so no block reallocates.
#pragma once

#include <cstddef>
#include <cstdint>

#include "xl_writer.h"

// Largest raw block sent in one ReadImage.
inline constexpr uint32_t kImageMaxBlockBytes = 350000;

// Row compression asked for by the caller of MakeImageData.
enum : uint16_t {
  IMAGE_COMP_NONE = 0,
  IMAGE_COMP_DELTAROW = 1,
  IMAGE_COMP_RLE = 2,
};

// One image's block state: filled by the caller of MakeImageData (placement,
// colour, compression), completed block by block here.
struct ImageBlockInfo {
  int32_t cursorX = 0;
  int32_t cursorY = 0;
  uint8_t palette = 0;      // 1 indexed, 0 direct
  uint8_t colourSpace = 0;  // 1 grey, 2 RGB
  uint8_t depthCode = 0;    // 0 one bit, 1 four bits, 2 eight bits
  uint8_t reserved1 = 0;
  uint16_t compression = IMAGE_COMP_NONE;
  uint16_t reserved2 = 0;
  uint32_t reserved3 = 0;
  uint32_t startLine = 0;       // first row of the current block
  uint32_t blockRows = 0;       // rows in the current block
  uint32_t rowStride = 0;       // row bytes + pad bytes
  uint32_t rawBlockBytes = 0;   // block rows x row stride
  uint32_t compBlockBytes = 0;  // size of the compressed block
  uint16_t padBytes = 0;        // 0..3 zero bytes bringing a row to a multiple of 4
  uint16_t padRunLength = 0;    // the pad bytes run-length compressed (0: none)
  uint8_t* rawBuffer = nullptr;
  uint8_t* compBuffer = nullptr;
};

// Sends rows (each exactly rowBytes long, back to back) as ReadImage blocks of
// the open image. 1 when every block was written, 0 on failure.
int MakeImageData(XlWriter* w, uint32_t rowBytes, uint32_t rows, ImageBlockInfo* block, const uint8_t* data);

// Writes the current block of `block` as one ReadImage. 1 or 0.
int OutputReadImage(XlWriter* w, ImageBlockInfo* block);

// Run-length (PackBits) form of one row into out; with out null only counts.
// Answers the compressed length; a missing or empty row gives 0. Rows longer
// than 43,000 bytes may not fit the 16-bit answer: MakeImageData sends such
// rows uncompressed.
uint16_t RLECompress(uint8_t* out, const uint8_t* row, uint32_t count);

// Delta-row form of one row against the seed row, with its 2-byte length
// prefix (least significant byte first). Answers the bytes written.
uint32_t DeltaRowCompress(uint8_t* out, const uint8_t* row, const uint8_t* seed, uint32_t count);

// Worst-case sizes of one compressed row (for buffer sizing and checks).
size_t image_rleBound(size_t count);
size_t image_deltaRowBound(size_t count);

// Exchanges byte 0 and byte 2 of each 3-byte pixel of width x height pixels.
void BGRtoRGB(uint8_t* data, uint32_t width, uint32_t height);
