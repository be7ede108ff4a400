// Source bitmap extraction.
#include "image_extract.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace {

constexpr ULONG kWhite = 0xFFFFFF;

// Bit order of a byte reversed; built on first use and kept.
const std::array<uint8_t, 256>& BitReverse() {
  static const std::array<uint8_t, 256> table = [] {
    std::array<uint8_t, 256> t{};
    for (int i = 0; i < 256; ++i) {
      uint8_t r = 0;
      for (int b = 0; b < 8; ++b)
        if (i & (1 << b)) r = static_cast<uint8_t>(r | (0x80 >> b));
      t[i] = r;
    }
    return t;
  }();
  return table;
}

void store3(uint8_t* out, ULONG c) {
  out[0] = static_cast<uint8_t>(c);
  out[1] = static_cast<uint8_t>(c >> 8);
  out[2] = static_cast<uint8_t>(c >> 16);
}

// Translates through the engine with a one-colour memory: runs of one
// colour cost one call.
struct Xlator {
  XLATEOBJ* pxlo;
  ULONG lastIn = 0;
  ULONG lastOut;
  explicit Xlator(XLATEOBJ* x) : pxlo(x), lastOut(x ? XLATEOBJ_iXlate(x, 0) : 0) {}
  ULONG operator()(ULONG c) {
    if (!pxlo) return c;  // no translation: the identity
    if (c != lastIn) {
      lastIn = c;
      lastOut = XLATEOBJ_iXlate(pxlo, c);
    }
    return lastOut;
  }
};

// Shifts the whole row left by `bits` (1..7), the last byte taking zeros.
void shiftRowLeft(uint8_t* row, uint32_t bytes, uint32_t bits) {
  if (!bytes) return;
  for (uint32_t i = 0; i + 1 < bytes; ++i)
    row[i] = static_cast<uint8_t>((row[i] << bits) | (row[i + 1] >> (8 - bits)));
  row[bytes - 1] = static_cast<uint8_t>(row[bytes - 1] << bits);
}

// White entries of a palette source (indexes of 4 or 8 bits).
struct WhiteTable {
  bool white[256] = {};
  WhiteTable(XLATEOBJ* pxlo, uint32_t bits) {
    const uint32_t n = bits == 4 ? 16 : bits == 8 ? 256 : 0;
    for (uint32_t i = 0; i < n; ++i) white[i] = (XLATEOBJ_iXlate(pxlo, i) & kWhite) == kWhite && pxlo;
  }
};

void toMask(const uint8_t* src, uint8_t* out, XLATEOBJ* pxlo, uint8_t flags, uint32_t bits, uint32_t pixels,
            const WhiteTable* palette) {
  std::memset(out, 0, (pixels + 7) / 8);
  auto set = [out](uint32_t i) { out[i >> 3] = static_cast<uint8_t>(out[i >> 3] | (0x80 >> (i & 7))); };
  if (flags & IMAGE_XLATE_COLOR) {
    Xlator xl(pxlo);
    if (bits == 16) {
      for (uint32_t i = 0; i < pixels; ++i, src += 2)
        if ((xl(src[0] | (src[1] << 8)) & kWhite) == kWhite) set(i);
    } else if ((bits == 24 || bits == 32) && (flags & (IMAGE_XLATE_SWAP | IMAGE_XLATE_DROP))) {
      const uint32_t step = bits / 8;
      for (uint32_t i = 0; i < pixels; ++i, src += step)
        if (src[0] == 0xFF && src[1] == 0xFF && src[2] == 0xFF) set(i);
    } else if (bits == 24) {
      for (uint32_t i = 0; i < pixels; ++i, src += 3)
        if ((xl(src[0] | (src[1] << 8) | (src[2] << 16)) & kWhite) == kWhite) set(i);
    } else if (bits == 32) {
      for (uint32_t i = 0; i < pixels; ++i, src += 4) {
        const ULONG v = src[0] | (src[1] << 8) | (src[2] << 16) | (static_cast<ULONG>(src[3]) << 24);
        if ((xl(v) & kWhite) == kWhite) set(i);
      }
    }
    return;
  }
  if (bits == 8 && palette) {
    for (uint32_t i = 0; i < pixels; ++i)
      if (palette->white[src[i]]) set(i);
  } else if (bits == 4 && palette) {
    for (uint32_t i = 0; i < pixels; ++i)
      if (palette->white[(i & 1) ? (src[i >> 1] & 0x0F) : (src[i >> 1] >> 4)]) set(i);
  } else if (bits == 24) {
    for (uint32_t i = 0; i < pixels; ++i, src += 3)
      if (src[0] == 0xFF && src[1] == 0xFF && src[2] == 0xFF) set(i);
  }
}

struct GlobalBlock {
  HGLOBAL handle = nullptr;
  LPBYTE data = nullptr;
  ~GlobalBlock() {
    if (handle) {
      if (data) GlobalUnlock(handle);
      GlobalFree(handle);
    }
  }
};

}  // namespace

uint32_t Image_ConvertBpp(ULONG format) {
  switch (format) {
    case BMF_1BPP:
      return 1;
    case BMF_4BPP:
      return 4;
    case BMF_8BPP:
      return 8;
    case BMF_16BPP:
      return 16;
    case BMF_24BPP:
      return 24;
    case BMF_32BPP:
      return 32;
    default:
      return 0;
  }
}

uint8_t Image_CheckXlateObj(XLATEOBJ* pxlo, uint32_t bits) {
  if (!pxlo || bits < 16) return 0;
  if (bits != 24 && bits != 32) return IMAGE_XLATE_COLOR;
  const ULONG b = XLATEOBJ_iXlate(pxlo, 0x000000FF);
  const ULONG g = XLATEOBJ_iXlate(pxlo, 0x0000FF00);
  const ULONG r = XLATEOBJ_iXlate(pxlo, 0x00FF0000);
  const ULONG x = XLATEOBJ_iXlate(pxlo, 0xFF000000);
  if (b == 0x000000FF && g == 0x0000FF00 && r == 0x00FF0000) {
    if (x == 0) return bits == 24 ? IMAGE_XLATE_COLOR : IMAGE_XLATE_COLOR | IMAGE_XLATE_DROP;
    if (x == 0xFF000000) return bits == 24 ? 0 : IMAGE_XLATE_COLOR;
    return IMAGE_XLATE_COLOR;
  }
  if (b == 0x00FF0000 && g == 0x0000FF00 && r == 0x000000FF && x == 0)
    return IMAGE_XLATE_COLOR | IMAGE_XLATE_SWAP;
  return IMAGE_XLATE_COLOR;
}

uint8_t Image_SourceXlateFlags(XLATEOBJ* pxlo, uint32_t bits) {
  const uint8_t flags = Image_CheckXlateObj(pxlo, bits);
  if (!pxlo && bits == 16) return IMAGE_XLATE_COLOR;
  if (!pxlo && bits == 32) return IMAGE_XLATE_COLOR | IMAGE_XLATE_DROP;
  return flags;
}

void Image_XlateColor(const uint8_t* src, uint8_t* out, XLATEOBJ* pxlo, uint8_t flags, uint32_t bits,
                      uint32_t pixels) {
  if (!src || !out) return;
  if ((bits == 24 || bits == 32) && (flags & IMAGE_XLATE_SWAP)) {
    const uint32_t step = bits / 8;
    for (uint32_t i = 0; i < pixels; ++i, src += step, out += 3) {
      out[0] = src[2];
      out[1] = src[1];
      out[2] = src[0];
    }
    return;
  }
  if (bits == 32 && (flags & IMAGE_XLATE_DROP)) {
    for (uint32_t i = 0; i < pixels; ++i, src += 4, out += 3) std::memcpy(out, src, 3);
    return;
  }
  Xlator xl(pxlo);
  if (bits == 16) {
    for (uint32_t i = 0; i < pixels; ++i, src += 2, out += 3) store3(out, xl(src[0] | (src[1] << 8)));
  } else if (bits == 24) {
    for (uint32_t i = 0; i < pixels; ++i, src += 3, out += 3)
      store3(out, xl(src[0] | (src[1] << 8) | (src[2] << 16)));
  } else if (bits == 32) {
    for (uint32_t i = 0; i < pixels; ++i, src += 4, out += 3)
      store3(out, xl(src[0] | (src[1] << 8) | (src[2] << 16) | (static_cast<ULONG>(src[3]) << 24)));
  }
}

void Image_XlateColorAndXbppTo1bppForRop184(const uint8_t* src, uint8_t* out, XLATEOBJ* pxlo, uint8_t flags,
                                            uint32_t bits, uint32_t pixels) {
  if (!src || !out) return;
  if (!(flags & IMAGE_XLATE_COLOR) && (bits == 4 || bits == 8)) {
    const WhiteTable table(pxlo, bits);
    toMask(src, out, pxlo, flags, bits, pixels, &table);
  } else {
    toMask(src, out, pxlo, flags, bits, pixels, nullptr);
  }
}

void Image_ShiftLeft(const uint8_t* src, uint8_t* out, uint32_t bitCount, uint32_t shift) {
  if (!src || !out) return;
  const uint32_t outBytes = (bitCount + 7) / 8;
  shift &= 7;
  if (!shift) {
    std::memcpy(out, src, outBytes);
    return;
  }
  const uint32_t srcBytes = (shift + bitCount + 7) / 8;
  for (uint32_t i = 0; i < outBytes; ++i) {
    const uint8_t next = i + 1 < srcBytes ? src[i + 1] : 0;
    out[i] = static_cast<uint8_t>((src[i] << shift) | (next >> (8 - shift)));
  }
}

void SetMirrorX(uint8_t* row, uint32_t pixels, uint32_t rowBytes, uint32_t bits) {
  if (!row || !pixels) return;
  switch (bits) {
    case 1: {
      const auto& rev = BitReverse();
      const uint32_t n = std::min(rowBytes, (pixels + 7) / 8);
      for (uint32_t i = 0, j = n - 1; i < j; ++i, --j) {
        const uint8_t a = row[i];
        row[i] = rev[row[j]];
        row[j] = rev[a];
      }
      if (n & 1) row[n / 2] = rev[row[n / 2]];
      if (pixels % 8) shiftRowLeft(row, n, 8 - pixels % 8);
      break;
    }
    case 4: {
      auto swapNibbles = [](uint8_t v) { return static_cast<uint8_t>((v << 4) | (v >> 4)); };
      const uint32_t n = std::min(rowBytes, (pixels + 1) / 2);
      for (uint32_t i = 0, j = n - 1; i < j; ++i, --j) {
        const uint8_t a = row[i];
        row[i] = swapNibbles(row[j]);
        row[j] = swapNibbles(a);
      }
      if (n & 1) row[n / 2] = swapNibbles(row[n / 2]);
      if (pixels & 1) shiftRowLeft(row, n, 4);
      break;
    }
    case 8:
      std::reverse(row, row + std::min(rowBytes, pixels));
      break;
    case 24: {
      const uint32_t n = std::min(rowBytes / 3, pixels);
      for (uint32_t i = 0, j = n - 1; i < j && n; ++i, --j) {
        uint8_t* a = row + i * 3;
        uint8_t* b = row + j * 3;
        std::swap(a[0], b[0]);
        std::swap(a[1], b[1]);
        std::swap(a[2], b[2]);
      }
      break;
    }
    default:
      break;
  }
}

LPBYTE Image_ExtractImage(SURFOBJ* pso, LONG width, LONG height, const POINTL* srcPoint, XLATEOBJ* pxlo,
                          BOOL maskMode, HGLOBAL* outHandle, ImageResoConv* reso, DWORD mirror) {
  if (outHandle) *outHandle = nullptr;
  if (!pso || !pso->pvScan0 || !srcPoint || !outHandle || width <= 0 || height <= 0) return nullptr;
  const uint32_t bits = Image_ConvertBpp(pso->iBitmapFormat);
  if (!bits) return nullptr;
  // The rectangle must lie inside the surface, and the stride must hold a
  // whole surface row, so no row is read outside the bits.
  const int64_t x = srcPoint->x, y = srcPoint->y;
  if (x < 0 || y < 0 || x + width > pso->sizlBitmap.cx || y + height > pso->sizlBitmap.cy) return nullptr;
  const int64_t stride = pso->lDelta;
  const int64_t surfaceRow = (static_cast<int64_t>(pso->sizlBitmap.cx) * bits + 7) / 8;
  if ((stride < 0 ? -stride : stride) < surfaceRow) return nullptr;

  uint8_t flags = Image_SourceXlateFlags(pxlo, bits);
  const uint32_t shift = static_cast<uint32_t>((bits * x) % 8);
  if (shift) flags |= IMAGE_XLATE_SHIFT;

  const uint32_t outBits = bits <= 8 ? bits : 24;
  const uint64_t rowBytes =
      maskMode ? (static_cast<uint64_t>(width) + 7) / 8 : (static_cast<uint64_t>(width) * outBits + 7) / 8;
  const uint64_t size = rowBytes * static_cast<uint64_t>(height);
  if (size > 0x7FFFFFFF) return nullptr;

  GlobalBlock block;
  block.handle = GlobalAlloc(GHND, static_cast<SIZE_T>(size));
  if (!block.handle || !(block.data = static_cast<LPBYTE>(GlobalLock(block.handle)))) return nullptr;

  const uint32_t w = static_cast<uint32_t>(width);
  const uint32_t srcRowBits = w * bits;
  std::unique_ptr<uint8_t[]> shiftBuf, xlateBuf, reduced;
  if (flags & IMAGE_XLATE_SHIFT) {
    shiftBuf.reset(new (std::nothrow) uint8_t[(srcRowBits + 7) / 8]);
    if (!shiftBuf) return nullptr;
  }
  const bool translate = !maskMode && (flags & IMAGE_XLATE_COLOR);
  const bool toBits = maskMode && bits > 1;
  if (translate || toBits) {
    xlateBuf.reset(new (std::nothrow) uint8_t[translate ? static_cast<size_t>(w) * 3 : (w + 7) / 8]);
    if (!xlateBuf) return nullptr;
  }
  std::unique_ptr<WhiteTable> whites;
  if (toBits && !(flags & IMAGE_XLATE_COLOR) && (bits == 4 || bits == 8)) {
    whites.reset(new (std::nothrow) WhiteTable(pxlo, bits));
    if (!whites) return nullptr;
  }
  const bool reduce = reso && reso->on && reso->handle && !maskMode && outBits == 24;

  const uint8_t* src = static_cast<const uint8_t*>(pso->pvScan0) + y * stride + (bits * x) / 8;
  int64_t step = stride;
  if (mirror & IMAGE_MIRROR_Y) {
    src += (height - 1) * stride;
    step = -stride;
  }
  uint8_t* out = block.data;
  uint8_t* const end = block.data + size;
  const uint32_t rowLen = static_cast<uint32_t>(rowBytes);
  for (LONG r = 0; r < height; ++r, src += step) {
    const uint8_t* row = src;
    if (flags & IMAGE_XLATE_SHIFT) {
      Image_ShiftLeft(row, shiftBuf.get(), srcRowBits, shift);
      row = shiftBuf.get();
    }
    if (translate) {
      Image_XlateColor(row, xlateBuf.get(), pxlo, flags, bits, w);
      row = xlateBuf.get();
    } else if (toBits) {
      toMask(row, xlateBuf.get(), pxlo, flags, bits, w, whites.get());
      row = xlateBuf.get();
    }
    if (reduce) {
      const INT n = ResoConv_ConvertData(reso->handle, row, rowLen, rowLen / 3, 24);
      if (n < 0) return nullptr;
      if (n == 0) continue;
      if (!reduced) {
        reduced.reset(new (std::nothrow) uint8_t[rowLen]);
        if (!reduced) return nullptr;
      }
      const uint32_t len = std::min<uint32_t>(static_cast<uint32_t>(n), rowLen);
      if (out + len > end || !ResoConv_GetLineData(reso->handle, reduced.get(), len)) return nullptr;
      if (mirror & IMAGE_MIRROR_X) SetMirrorX(reduced.get(), len / 3, len, 24);
      std::memcpy(out, reduced.get(), len);
      out += len;
      continue;
    }
    std::memcpy(out, row, rowLen);
    if (mirror & IMAGE_MIRROR_X) SetMirrorX(out, w, rowLen, maskMode ? 1 : outBits);
    out += rowLen;
  }
  LPBYTE data = block.data;
  *outHandle = block.handle;
  block.handle = nullptr;  // handed over, still locked
  return data;
}
