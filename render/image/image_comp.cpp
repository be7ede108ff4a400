// Raster compression of image rows into ReadImage blocks.
#include "image_comp.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <new>

#include "xl_ops.h"

namespace {

// Longest row that is still compressed: its worst-case run-length or
// delta-row form must fit the 16-bit lengths of both forms.
constexpr uint32_t kMaxCompressedRow = 43000;

// PCL XL CompressMode values.
constexpr int32_t kModeNone = 0;
constexpr int32_t kModeRle = 1;
constexpr int32_t kModeDeltaRow = 3;

std::unique_ptr<uint8_t[]> zeroed(size_t n) {
  return std::unique_ptr<uint8_t[]>(new (std::nothrow) uint8_t[n == 0 ? 1 : n]());
}

// Appends the row and its pad zeros to the raw buffer.
void MakeXLdata(ImageBlockInfo* b, uint32_t rowInBlock, const uint8_t* row, uint32_t rowBytes) {
  uint8_t* dst = b->rawBuffer + static_cast<size_t>(rowInBlock) * b->rowStride;
  std::memcpy(dst, row, rowBytes);
  std::memset(dst + rowBytes, 0, b->padBytes);
}

// Appends the row's delta-row form and makes the row the new seed.
uint32_t MakeXLdata_DeltaRow(ImageBlockInfo* b, size_t pos, const uint8_t* row, uint8_t* seed,
                             uint32_t rowBytes) {
  uint32_t n = DeltaRowCompress(b->compBuffer + pos, row, seed, rowBytes);
  std::memcpy(seed, row, rowBytes);
  return n;
}

// Appends the row's run-length form followed by the compressed pad run.
uint32_t MakeXLdata_RLE(ImageBlockInfo* b, size_t pos, const uint8_t* row, uint32_t rowBytes,
                        const uint8_t* padRun) {
  uint8_t* dst = b->compBuffer + pos;
  uint32_t n = RLECompress(dst, row, rowBytes);
  std::memcpy(dst + n, padRun, b->padRunLength);
  return n;
}

}  // namespace

size_t image_rleBound(size_t count) { return count + count / 2 + 2; }
size_t image_deltaRowBound(size_t count) { return count + count / 4 + 8; }

uint16_t RLECompress(uint8_t* out, const uint8_t* row, uint32_t count) {
  if (!row || count == 0) return 0;
  size_t o = 0;
  uint32_t i = 0;
  while (i < count) {
    const uint32_t left = count - i;
    if (left >= 2 && row[i] == row[i + 1]) {
      // Repeat run of 2..127 equal bytes.
      const uint8_t v = row[i];
      uint32_t n = 2;
      const uint32_t maxN = std::min<uint32_t>(left, 127);
      while (n < maxN && row[i + n] == v) ++n;
      if (out) {
        out[o] = static_cast<uint8_t>(static_cast<int8_t>(1 - static_cast<int32_t>(n)));
        out[o + 1] = v;
      }
      o += 2;
      i += n;
      continue;
    }
    // Literal run: up to the next pair of equal bytes or 127 bytes; the
    // row's last one or two bytes join it, so a final run may hold 128.
    uint32_t n = 1;
    while (n < 127 && i + n < count) {
      const uint32_t rest = count - (i + n);
      if (rest <= 2) {
        n += rest;
        break;
      }
      if (row[i + n] == row[i + n + 1]) break;
      ++n;
    }
    if (n == 127 && count - (i + n) == 1) n = 128;
    if (out) {
      out[o] = static_cast<uint8_t>(n - 1);
      std::memcpy(out + o + 1, row + i, n);
    }
    o += 1 + n;
    i += n;
  }
  return static_cast<uint16_t>(o);
}

uint32_t DeltaRowCompress(uint8_t* out, const uint8_t* row, const uint8_t* seed, uint32_t count) {
  uint32_t o = 2;
  uint32_t i = 0;
  uint32_t lastEnd = 0;
  while (i < count) {
    if (row[i] == seed[i]) {
      ++i;
      continue;
    }
    // CountDiffByte: the run of differing bytes, at most 8.
    uint32_t run = 1;
    while (run < 8 && i + run < count && row[i + run] != seed[i + run]) ++run;
    // MakeDeltaRowData: one command for the run.
    uint32_t offset = i - lastEnd;
    const uint8_t high = static_cast<uint8_t>((run - 1) << 5);
    if (offset <= 30) {
      out[o++] = static_cast<uint8_t>(high | offset);
    } else {
      out[o++] = static_cast<uint8_t>(high | 31);
      offset -= 31;
      while (offset >= 255) {
        out[o++] = 255;
        offset -= 255;
      }
      out[o++] = static_cast<uint8_t>(offset);
    }
    std::memcpy(out + o, row + i, run);
    o += run;
    i += run;
    lastEnd = i;
  }
  const uint32_t len = o - 2;
  out[0] = static_cast<uint8_t>(len & 0xFF);
  out[1] = static_cast<uint8_t>(len >> 8);
  return o;
}

int OutputReadImage(XlWriter* w, ImageBlockInfo* b) {
  if (!w || !b || !b->rawBuffer) return 0;
  if (b->compression != IMAGE_COMP_NONE && b->startLine == 0 && b->compBlockBytes >= b->rawBlockBytes)
    b->compression = IMAGE_COMP_NONE;
  int32_t mode = kModeNone;
  const uint8_t* bytes = b->rawBuffer;
  uint32_t size = b->rawBlockBytes;
  if (b->compression != IMAGE_COMP_NONE && b->compBuffer) {
    mode = b->compression == IMAGE_COMP_DELTAROW ? kModeDeltaRow : kModeRle;
    bytes = b->compBuffer;
    size = b->compBlockBytes;
  }
  if (xl_readimage_hdr(w, static_cast<int32_t>(b->startLine), static_cast<int32_t>(b->blockRows), mode, 0,
                       size) ||
      xl_readimage_data(w, size, bytes))
    return 0;
  return 1;
}

int MakeImageData(XlWriter* w, uint32_t rowBytes, uint32_t rows, ImageBlockInfo* b, const uint8_t* data) {
  if (!w || !b || (!data && rows && rowBytes)) return 0;
  try {
    if (rows == 0) return 1;
    // 1. Row padding.
    b->padBytes = static_cast<uint16_t>((4 - rowBytes % 4) % 4);
    const uint64_t stride64 = static_cast<uint64_t>(rowBytes) + b->padBytes;
    if (stride64 > UINT32_MAX) return 0;
    b->rowStride = static_cast<uint32_t>(stride64);
    if (b->compression > IMAGE_COMP_RLE || rowBytes == 0 || rowBytes > kMaxCompressedRow)
      b->compression = IMAGE_COMP_NONE;

    // 2. The pad zeros compressed once.
    uint8_t padRun[4] = {};
    b->padRunLength = 0;
    if (b->compression == IMAGE_COMP_RLE && b->padBytes) {
      const uint8_t zeros[3] = {};
      b->padRunLength = RLECompress(padRun, zeros, b->padBytes);
    }

    // 3. Block size. A row longer than a block still goes out, one row a block.
    uint32_t rowsPerBlock = rows;
    if (static_cast<uint64_t>(rows) * b->rowStride > kImageMaxBlockBytes)
      rowsPerBlock = std::max<uint32_t>(1, kImageMaxBlockBytes / b->rowStride);
    const size_t rawSize = static_cast<size_t>(rowsPerBlock) * b->rowStride;

    // 4. Buffers.
    std::unique_ptr<uint8_t[]> raw = zeroed(rawSize);
    if (!raw) return 0;
    std::unique_ptr<uint8_t[]> comp;
    std::unique_ptr<uint8_t[]> seed;
    if (b->compression != IMAGE_COMP_NONE) {
      size_t compSize;
      if (b->compression == IMAGE_COMP_DELTAROW)
        compSize = std::max(rawSize * 12 / 10 + static_cast<size_t>(rowsPerBlock) * 3,
                            static_cast<size_t>(rowsPerBlock) * image_deltaRowBound(rowBytes));
      else
        compSize = std::max(rawSize * 15 / 10,
                            static_cast<size_t>(rowsPerBlock) * (image_rleBound(rowBytes) + b->padRunLength));
      comp = zeroed(compSize);
      seed = zeroed(rowBytes);
      if (!comp || !seed) {
        b->compression = IMAGE_COMP_NONE;
        comp.reset();
        seed.reset();
      }
    }
    b->rawBuffer = raw.get();
    b->compBuffer = comp.get();
    struct Detach {
      ImageBlockInfo* b;
      ~Detach() {
        b->rawBuffer = nullptr;
        b->compBuffer = nullptr;
      }
    } detach{b};

    // 5. Blocks.
    uint32_t sent = 0;
    while (sent < rows) {
      const uint16_t mode = b->compression;  // fixed for the whole block
      b->blockRows = std::min(rowsPerBlock, rows - sent);
      b->rawBlockBytes = b->blockRows * b->rowStride;
      b->compBlockBytes = mode == IMAGE_COMP_RLE ? b->blockRows * b->padRunLength : 0;
      const uint8_t* row = data + static_cast<size_t>(sent) * rowBytes;
      size_t pos = 0;  // write position in the compressed buffer
      for (uint32_t r = 0; r < b->blockRows; ++r, row += rowBytes) {
        MakeXLdata(b, r, row, rowBytes);
        if (mode == IMAGE_COMP_DELTAROW) {
          const uint32_t n = MakeXLdata_DeltaRow(b, pos, row, seed.get(), rowBytes);
          b->compBlockBytes += n;
          pos += n;
        } else if (mode == IMAGE_COMP_RLE) {
          // The pad runs are already in the block's starting total.
          const uint32_t n = MakeXLdata_RLE(b, pos, row, rowBytes, padRun);
          b->compBlockBytes += n;
          pos += n + b->padRunLength;
        }
      }
      b->startLine = sent;
      if (!OutputReadImage(w, b)) return 0;
      sent += b->blockRows;
    }
    return 1;
  } catch (...) {
    return 0;
  }
}

void BGRtoRGB(uint8_t* data, uint32_t width, uint32_t height) {
  if (!data) return;
  const size_t n = static_cast<size_t>(width) * height;
  for (size_t i = 0; i < n; ++i, data += 3) std::swap(data[0], data[2]);
}
