// Clockwise quarter turns and area-averaging resolution reduction.
#include "image_geom.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

namespace {

// ---- Rotation --------------------------------------------------------------------

// Grows the buffer to at least `size` bytes and zeroes the first `size`.
bool _imgrot_AllocMem(ImgrotHandle* h, uint32_t size) {
  if (h->capacity < size || !h->buffer) {
    auto* fresh = static_cast<uint8_t*>(std::calloc(size ? size : 1, 1));
    if (!fresh) return false;
    std::free(h->buffer);
    h->buffer = fresh;
    h->capacity = size;
    return true;
  }
  std::memset(h->buffer, 0, size);
  return true;
}

// Source row j, column i goes to output row i at pixel height - 1 - j. The
// image is walked in square tiles so that the rows written by one tile stay
// in the cache.
template <int N>
void rotateRows(const uint8_t* src, uint32_t width, uint32_t height, uint32_t srcRowBytes, uint8_t* out,
                uint32_t outRowBytes) {
  constexpr uint32_t kTile = 64;
  for (uint32_t j0 = 0; j0 < height; j0 += kTile) {
    const uint32_t j1 = std::min(height, j0 + kTile);
    for (uint32_t i0 = 0; i0 < width; i0 += kTile) {
      const uint32_t i1 = std::min(width, i0 + kTile);
      for (uint32_t j = j0; j < j1; ++j) {
        const uint8_t* s = src + static_cast<size_t>(j) * srcRowBytes + static_cast<size_t>(i0) * N;
        uint8_t* d = out + static_cast<size_t>(i0) * outRowBytes + static_cast<size_t>(height - 1 - j) * N;
        for (uint32_t i = i0; i < i1; ++i, s += N, d += outRowBytes) std::memcpy(d, s, N);
      }
    }
  }
}

void _imgrot_ImageRotationWithByte(const uint8_t* src, uint32_t width, uint32_t height, uint32_t srcRowBytes,
                                   uint32_t n, uint8_t* out, uint32_t outRowBytes) {
  switch (n) {
    case 1:
      rotateRows<1>(src, width, height, srcRowBytes, out, outRowBytes);
      break;
    case 2:
      rotateRows<2>(src, width, height, srcRowBytes, out, outRowBytes);
      break;
    case 3:
      rotateRows<3>(src, width, height, srcRowBytes, out, outRowBytes);
      break;
    default:
      rotateRows<4>(src, width, height, srcRowBytes, out, outRowBytes);
      break;
  }
}

// ---- Resolution reduction ----------------------------------------------------------

void _rv_clear_resoconv(ResoConvParam* s) {
  for (int i = 0; i < kResoConvRows; ++i) {
    ResoConv_FreeMem(s->rows[i]);
    ResoConv_FreeMem(s->xRows[i]);
    s->rows[i] = nullptr;
    s->xRows[i] = nullptr;
  }
  ResoConv_FreeMem(s->outRow);
  ResoConv_FreeMem(s->xTable);
  ResoConv_FreeMem(s->yTable);
  s->outRow = nullptr;
  s->xTable = nullptr;
  s->yTable = nullptr;
  s->rowCount = 0;
  s->outIndex = 0;
  s->received = 0;
  s->outBytes = 0;
}

// The reduction table of S source pixels onto D target pixels (D <= S).
ResoConvEntry* _rv_ComputeDDA(uint32_t S, uint32_t D) {
  auto* t = static_cast<ResoConvEntry*>(ResoConv_AllocMem(static_cast<uint64_t>(D) * sizeof(ResoConvEntry)));
  if (!t) return nullptr;
  uint32_t e = 0, n = 0;
  for (uint32_t i = 0; i < D; ++i) {
    t[i].first = static_cast<uint16_t>(n);
    t[i].firstWeight = static_cast<uint16_t>(256 - (e * 256) / D);
    e += S;
    while (e >= D) {
      e -= D;
      ++n;
    }
  }
  for (uint32_t i = 0; i + 1 < D; ++i) {
    if (t[i + 1].firstWeight == 256) {
      t[i].last = static_cast<uint16_t>(t[i + 1].first - 1);
      t[i].lastWeight = 256;
    } else {
      t[i].last = t[i + 1].first;
      t[i].lastWeight = static_cast<uint16_t>(256 - t[i + 1].firstWeight);
    }
  }
  t[D - 1].last = static_cast<uint16_t>(S - 1);
  t[D - 1].lastWeight = 256;
  return t;
}

// Averages one row across: target pixel i from source pixels first..last.
template <int C>
void shrinkX(const uint8_t* src, uint8_t* out, const ResoConvEntry* table, uint32_t dstWidth) {
  for (uint32_t i = 0; i < dstWidth; ++i, out += C) {
    const ResoConvEntry& e = table[i];
    uint32_t sum[C];
    const uint8_t* p = src + static_cast<size_t>(e.first) * C;
    for (int c = 0; c < C; ++c) sum[c] = e.firstWeight * p[c];
    uint32_t total = e.firstWeight;
    for (uint32_t k = e.first + 1u; k < e.last; ++k) {
      p += C;
      for (int c = 0; c < C; ++c) sum[c] += 256u * p[c];
      total += 256;
    }
    if (e.last != e.first) {
      const uint8_t* q = src + static_cast<size_t>(e.last) * C;
      for (int c = 0; c < C; ++c) sum[c] += e.lastWeight * q[c];
      total += e.lastWeight;
    }
    for (int c = 0; c < C; ++c) out[c] = static_cast<uint8_t>((sum[c] + total / 2) / total);
  }
}

void _rv_shrink_X(const uint8_t* src, uint8_t* out, const ResoConvEntry* table, uint32_t dstWidth,
                  int comps) {
  if (comps == 3)
    shrinkX<3>(src, out, table, dstWidth);
  else
    shrinkX<1>(src, out, table, dstWidth);
}

// Averages the buffered rows down into the output row: the first row with the
// entry's first weight, the last with its last weight, the others 256.
void _rv_shrink_Y(uint8_t* const* rows, uint32_t count, const ResoConvEntry& e, uint8_t* out,
                  uint32_t bytes) {
  const uint32_t lastWeight = count > 1 ? e.lastWeight : 0;
  const uint32_t total = e.firstWeight + (count > 2 ? (count - 2) * 256u : 0) + lastWeight;
  const uint8_t* first = rows[0];
  const uint8_t* last = count > 1 ? rows[count - 1] : rows[0];
  for (uint32_t b = 0; b < bytes; ++b) {
    uint32_t sum = e.firstWeight * first[b] + lastWeight * last[b];
    for (uint32_t k = 1; k + 1 < count; ++k) sum += 256u * rows[k][b];
    out[b] = static_cast<uint8_t>((sum + total / 2) / total);
  }
}

}  // namespace

ImgrotHandle* imgrot_CreateHandle(void) { return new (std::nothrow) ImgrotHandle{0, nullptr}; }

INT imgrot_DeleteHandle(ImgrotHandle* handle) {
  if (!handle) return 0;
  const INT rc = handle->capacity && !handle->buffer ? 1 : 0;
  std::free(handle->buffer);
  delete handle;
  return rc;
}

INT imgrot_ImageRotation(ImgrotHandle* handle, uint32_t width, uint32_t height, uint32_t srcRowBytes,
                         uint32_t bitsPerPixel, const uint8_t* data, uint32_t multiple, uint8_t** output) {
  if (!handle || !output || (!data && width && height)) return 1;
  if (bitsPerPixel != 8 && bitsPerPixel != 16 && bitsPerPixel != 24 && bitsPerPixel != 32) return 1;
  const uint32_t n = bitsPerPixel / 8;
  if (multiple == 0) multiple = 1;
  if (static_cast<uint64_t>(width) * n > srcRowBytes && height) return 1;
  const uint64_t column = static_cast<uint64_t>(height) * n;
  const uint64_t outRowBytes = (column + multiple - 1) / multiple * multiple;
  const uint64_t size = outRowBytes * width;
  if (size > UINT32_MAX) return 1;
  if (!_imgrot_AllocMem(handle, static_cast<uint32_t>(size))) return 1;
  if (size)
    _imgrot_ImageRotationWithByte(data, width, height, srcRowBytes, n, handle->buffer,
                                  static_cast<uint32_t>(outRowBytes));
  *output = handle->buffer;
  return 0;
}

ResoConvParam* ResoConv_GetHandle(void) {
  return static_cast<ResoConvParam*>(ResoConv_AllocMem(sizeof(ResoConvParam)));
}

void ResoConv_FreeHandle(ResoConvParam* state) {
  if (!state) return;
  _rv_clear_resoconv(state);
  ResoConv_FreeMem(state);
}

INT ResoConv_Init(ResoConvParam* state, INT mode, uint16_t resX, uint16_t resY, uint16_t targetRes) {
  if (!state || mode != 1 || !resX || !resY || !targetRes) return 0;
  state->resX = resX;
  state->resY = resY;
  state->targetRes = targetRes;
  state->state = 1;
  return 1;
}

INT ResoConv_GetNewSize(ResoConvParam* state, uint32_t srcWidth, uint32_t srcHeight, uint32_t dstWidth,
                        uint32_t dstHeight, uint32_t* newWidth, uint32_t* newHeight) {
  if (!state || state->state != 1 || !srcWidth || !srcHeight || !dstWidth || !dstHeight || !newWidth ||
      !newHeight)
    return 0;
  auto axis = [&](uint32_t source, uint32_t dest, uint32_t res) {
    uint64_t m = static_cast<uint64_t>(dest) * state->targetRes / res;
    if (m < 1) m = 1;
    if (source / m > kResoConvMaxRatio) m = source / kResoConvMaxRatio + 1;
    return static_cast<uint32_t>(std::min<uint64_t>(m, source));
  };
  *newWidth = axis(srcWidth, dstWidth, state->resX);
  *newHeight = axis(srcHeight, dstHeight, state->resY);
  return 1;
}

INT ResoConv_CreateConvParam(ResoConvParam* state, uint32_t srcWidth, uint32_t srcHeight, uint32_t dstWidth,
                             uint32_t dstHeight) {
  if (!state || state->state != 1 || !srcWidth || !srcHeight || !dstWidth || !dstHeight) return 0;
  if (dstWidth > srcWidth || dstHeight > srcHeight || srcWidth > 0xFFFF || srcHeight > 0xFFFF) return 0;
  if (srcWidth / dstWidth > kResoConvMaxRatio || srcHeight / dstHeight > kResoConvMaxRatio) return 0;
  _rv_clear_resoconv(state);
  state->xTable = _rv_ComputeDDA(srcWidth, dstWidth);
  state->yTable = _rv_ComputeDDA(srcHeight, dstHeight);
  if (!state->xTable || !state->yTable) {
    _rv_clear_resoconv(state);
    return 0;
  }
  state->srcWidth = static_cast<uint16_t>(srcWidth);
  state->srcHeight = static_cast<uint16_t>(srcHeight);
  state->dstWidth = static_cast<uint16_t>(dstWidth);
  state->dstHeight = static_cast<uint16_t>(dstHeight);
  return 1;
}

INT ResoConv_ConvertData(ResoConvParam* state, const uint8_t* row, uint32_t rowBytes, uint32_t pixels,
                         uint32_t bitsPerPixel) {
  (void)pixels;  // the table fixes the source width
  if (!state || !row || state->state != 1 || !state->xTable || !state->yTable) return -1;
  if (bitsPerPixel != 8 && bitsPerPixel != 24) return -1;
  if (state->rowCount >= kResoConvRows) return -1;
  // Rows past the last reduced row finish nothing.
  if (state->outIndex >= state->dstHeight) return 0;
  const int comps = static_cast<int>(bitsPerPixel / 8);
  // Slots hold the widest row (24 bits) so one set serves either depth.
  const size_t srcSlot = static_cast<size_t>(state->srcWidth) * 3;
  const size_t dstSlot = static_cast<size_t>(state->dstWidth) * 3;
  const size_t srcBytes = static_cast<size_t>(state->srcWidth) * comps;
  const size_t dstBytes = static_cast<size_t>(state->dstWidth) * comps;

  // 1. Buffer the row; a short row is completed with zeros.
  uint8_t*& slot = state->rows[state->rowCount];
  if (!slot && !(slot = static_cast<uint8_t*>(ResoConv_AllocMem(srcSlot)))) return -1;
  const size_t take = std::min<size_t>(rowBytes, srcBytes);
  std::memcpy(slot, row, take);
  std::memset(slot + take, 0, srcBytes - take);
  ++state->rowCount;
  ++state->received;

  // 2. Does it finish the current reduced row?
  const ResoConvEntry& ye = state->yTable[state->outIndex];
  if (static_cast<uint32_t>(state->received - 1) != ye.last) return 0;

  // 3. Across.
  for (uint32_t k = 0; k < state->rowCount; ++k) {
    uint8_t*& x = state->xRows[k];
    if (!x && !(x = static_cast<uint8_t*>(ResoConv_AllocMem(dstSlot)))) return -1;
    if (state->srcWidth > state->dstWidth)
      _rv_shrink_X(state->rows[k], x, state->xTable, state->dstWidth, comps);
    else
      std::memcpy(x, state->rows[k], dstBytes);
  }
  if (!state->outRow && !(state->outRow = static_cast<uint8_t*>(ResoConv_AllocMem(dstSlot)))) return -1;

  // 4. Down.
  if (state->srcHeight > state->dstHeight) {
    _rv_shrink_Y(state->xRows, state->rowCount, ye, state->outRow, static_cast<uint32_t>(dstBytes));
    if (ye.lastWeight != 256) {
      // The last row belongs to the next reduced row too: it becomes its first.
      std::swap(state->rows[0], state->rows[state->rowCount - 1]);
      state->rowCount = 1;
    } else {
      state->rowCount = 0;
    }
  } else {
    std::memcpy(state->outRow, state->xRows[0], dstBytes);
    state->rowCount = 0;
  }

  // 5. Done.
  ++state->outIndex;
  state->outBytes = static_cast<uint32_t>(dstBytes);
  return static_cast<INT>(dstBytes);
}

INT ResoConv_GetLineData(ResoConvParam* state, uint8_t* out, uint32_t size) {
  if (!state || !out || !state->outRow) return 0;
  std::memcpy(out, state->outRow, std::min(state->outBytes, size));
  return 1;
}
