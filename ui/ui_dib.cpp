#include "ui_dib.h"

#include <cstring>
#include <string>

#include "ui_text.h"

BOOL bColorMode = FALSE;

namespace {

constexpr LONG kMaxSide = 65535;
constexpr DWORD kChunk = 32768;

// The path warned about last: a file is warned about once until another fails.
std::u16string& lastWarned() {
  static std::u16string path;
  return path;
}

// Shows message `id` with the path unless this path was warned about last;
// true when shown.
bool warnOnce(HWND owner, LPCWSTR path, UINT id) {
  std::u16string p = path ? path : u"";
  if (p == lastWarned()) return false;
  lastWarned() = p;
  LPWSTR text = nullptr;
  if (!uiMakeMsg(nullptr, &text, 1024, id, p.c_str())) return false;
  uiMsgWindow(owner, IDS_DIB_CAPTION, nullptr, MB_OK | MB_ICONWARNING, UIMSG_USE_TEXT, text);
  GlobalFree(text);
  return true;
}

BYTE grey(BYTE r, BYTE g, BYTE b) { return (BYTE)(((unsigned)(r + b) * 85 + (unsigned)g * 86) / 256); }

uint64_t rowBytes(LONG width, WORD bits) { return ((uint64_t)width * bits + 31) / 32 * 4; }

bool readExact(HANDLE file, void* buf, DWORD n) {
  DWORD got = 0;
  return ReadFile(file, buf, n, &got, nullptr) && got == n;
}

bool knownBitCount(WORD bits) {
  return bits == 1 || bits == 4 || bits == 8 || bits == 16 || bits == 24 || bits == 32;
}

}  // namespace

WORD DibNumColors(const void* header) {
  if (!header) return 0;
  DWORD size;
  memcpy(&size, header, 4);
  WORD bits;
  if (size == sizeof(DibCoreHeader)) {
    DibCoreHeader c;
    memcpy(&c, header, sizeof c);
    bits = c.bcBitCount;
  } else {
    BITMAPINFOHEADER h;
    memcpy(&h, header, sizeof h);
    if (h.biClrUsed) return (WORD)h.biClrUsed;
    bits = h.biBitCount;
  }
  switch (bits) {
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

WORD PaletteSize(const void* header) {
  if (!header) return 0;
  DWORD size;
  memcpy(&size, header, 4);
  return (WORD)(DibNumColors(header) * (size == sizeof(DibCoreHeader) ? 3 : 4));
}

DWORD Bufread(HANDLE file, void* buffer, DWORD size) {
  auto* p = static_cast<BYTE*>(buffer);
  for (DWORD done = 0; done < size;) {
    DWORD n = size - done < kChunk ? size - done : kChunk;
    if (!readExact(file, p + done, n)) return 0;
    done += n;
  }
  return size;
}

LONG DibPelsPerMeter(const BITMAPINFOHEADER* header, INT axis) {
  if (!header) return DIB_DEFAULT_PELS_PER_METER;
  LONG v = axis == 0 ? header->biXPelsPerMeter : header->biYPelsPerMeter;
  return v > 0 ? v : DIB_DEFAULT_PELS_PER_METER;
}

HGLOBAL ReadDibBitmapInfo(HANDLE file, INT* warn, HWND owner, LPCWSTR path) {
  LARGE_INTEGER fileSize{};
  if (!GetFileSizeEx(file, &fileSize)) return nullptr;
  const uint64_t total = (uint64_t)fileSize.QuadPart;
  LONG high = 0;
  DWORD low = SetFilePointer(file, 0, &high, FILE_CURRENT);
  if (low == INVALID_SET_FILE_POINTER) return nullptr;
  const uint64_t start = (uint64_t)(DWORD)high << 32 | low;

  DibFileHeader fh{};
  if (!readExact(file, &fh, sizeof fh)) return nullptr;
  bool hasFileHeader = fh.bfType == DIB_FILE_MAGIC;
  uint64_t headerAt = start + sizeof fh;
  if (!hasFileHeader) {
    LONG h = (LONG)(start >> 32);
    if (SetFilePointer(file, (LONG)(DWORD)start, &h, FILE_BEGIN) == INVALID_SET_FILE_POINTER) return nullptr;
    headerAt = start;
    if (warnOnce(owner, path, IDS_DIB_NO_FILE_HEADER) && warn) *warn = 0;
  }

  // A core bitmap may be smaller than the 40 bytes of an info header.
  BYTE raw[sizeof(BITMAPINFOHEADER)] = {};
  DWORD got = 0;
  if (!ReadFile(file, raw, sizeof raw, &got, nullptr) || got < 4) return nullptr;
  BITMAPINFOHEADER bi{};
  DWORD headerSize;
  memcpy(&headerSize, raw, 4);
  const bool core = headerSize == sizeof(DibCoreHeader);
  if (core) {
    if (got < sizeof(DibCoreHeader)) return nullptr;
    DibCoreHeader c;
    memcpy(&c, raw, sizeof c);
    bi.biSize = sizeof bi;
    bi.biWidth = c.bcWidth;
    bi.biHeight = c.bcHeight;
    bi.biPlanes = c.bcPlanes;
    bi.biBitCount = c.bcBitCount;
    bi.biClrUsed = DibNumColors(&c);
  } else if (headerSize == sizeof(BITMAPINFOHEADER) && got == sizeof raw) {
    memcpy(&bi, raw, sizeof bi);
  } else {
    return nullptr;
  }

  // Everything is checked before a block is made.
  if (bi.biWidth <= 0 || bi.biWidth > kMaxSide || bi.biHeight == 0 || bi.biHeight < -kMaxSide ||
      bi.biHeight > kMaxSide || !knownBitCount(bi.biBitCount))
    return nullptr;
  const bool rle =
      (bi.biCompression == 1 && bi.biBitCount == 8) || (bi.biCompression == 2 && bi.biBitCount == 4);
  if (bi.biCompression != BI_RGB && !rle) return nullptr;
  if (bi.biBitCount < 32 && (uint64_t)bi.biClrUsed > (1ull << bi.biBitCount)) return nullptr;
  const uint64_t colours = bi.biClrUsed ? bi.biClrUsed : DibNumColors(&bi);
  const uint64_t tableAt = headerAt + headerSize;
  const uint64_t tableBytes = colours * (core ? 3 : 4);
  if (tableAt + tableBytes > total) return nullptr;
  const uint64_t need =
      rowBytes(bi.biWidth, bi.biBitCount) * (uint64_t)(bi.biHeight < 0 ? -(int64_t)bi.biHeight : bi.biHeight);
  if (rle) {
    if (bi.biSizeImage == 0) return nullptr;
  } else if (bi.biSizeImage == 0) {
    if (need > 0xFFFFFFFFull) return nullptr;
    bi.biSizeImage = (DWORD)need;
  } else if (bi.biSizeImage < need) {
    return nullptr;
  }
  const uint64_t bitsAt = hasFileHeader ? start + fh.bfOffBits : tableAt + tableBytes;
  if (bitsAt + bi.biSizeImage > total) return nullptr;
  bi.biClrUsed = (DWORD)colours;

  HGLOBAL block = GlobalAlloc(GHND, sizeof bi + (SIZE_T)colours * sizeof(RGBQUAD));
  if (!block) return nullptr;
  auto* p = static_cast<BYTE*>(GlobalLock(block));
  if (!p) {
    GlobalFree(block);
    return nullptr;
  }
  memcpy(p, &bi, sizeof bi);
  auto* table = reinterpret_cast<RGBQUAD*>(p + sizeof bi);
  bool ok = true;
  LONG h = (LONG)(tableAt >> 32);
  if (SetFilePointer(file, (LONG)(DWORD)tableAt, &h, FILE_BEGIN) == INVALID_SET_FILE_POINTER) ok = false;
  if (ok && core) {
    std::string triples((size_t)tableBytes, '\0');
    ok = Bufread(file, triples.data(), (DWORD)tableBytes) == tableBytes || tableBytes == 0;
    for (uint64_t i = 0; ok && i < colours; ++i) {
      table[i].rgbBlue = (BYTE)triples[3 * i];
      table[i].rgbGreen = (BYTE)triples[3 * i + 1];
      table[i].rgbRed = (BYTE)triples[3 * i + 2];
    }
  } else if (ok && tableBytes) {
    ok = Bufread(file, table, (DWORD)tableBytes) == tableBytes;
  }
  if (ok && bColorMode) {
    for (uint64_t i = 0; i < colours; ++i) {
      RGBQUAD& q = table[i];
      if (q.rgbRed != q.rgbGreen || q.rgbGreen != q.rgbBlue) {
        BYTE g = grey(q.rgbRed, q.rgbGreen, q.rgbBlue);
        q = RGBQUAD{g, g, g, 0};
      }
    }
  }
  h = (LONG)(bitsAt >> 32);
  if (ok && SetFilePointer(file, (LONG)(DWORD)bitsAt, &h, FILE_BEGIN) == INVALID_SET_FILE_POINTER) ok = false;
  GlobalUnlock(block);
  if (!ok) {
    GlobalFree(block);
    return nullptr;
  }
  return block;
}

HGLOBAL ReadDIBBits(HANDLE file, HGLOBAL block) {
  if (!block) return nullptr;
  BITMAPINFOHEADER bi;
  if (!DibInfo(block, &bi)) return nullptr;
  const SIZE_T bitsAt = sizeof bi + PaletteSize(&bi);
  HGLOBAL grown = GlobalReAlloc(block, bitsAt + bi.biSizeImage, GHND);
  if (!grown) {
    GlobalFree(block);
    return nullptr;
  }
  auto* p = static_cast<BYTE*>(GlobalLock(grown));
  bool ok = p && (bi.biSizeImage == 0 || Bufread(file, p + bitsAt, bi.biSizeImage) == bi.biSizeImage);
  if (ok && bColorMode && bi.biBitCount == 24 && bi.biClrUsed == 0 && bi.biCompression == BI_RGB) {
    const uint64_t stride = rowBytes(bi.biWidth, 24);
    const LONG rows = bi.biHeight < 0 ? -bi.biHeight : bi.biHeight;
    for (LONG y = 0; y < rows; ++y) {
      BYTE* px = p + bitsAt + stride * (uint64_t)y;
      for (LONG x = 0; x < bi.biWidth; ++x, px += 3) px[0] = px[1] = px[2] = grey(px[2], px[1], px[0]);
    }
  }
  if (p) GlobalUnlock(grown);
  if (!ok) {
    GlobalFree(grown);
    return nullptr;
  }
  return grown;
}

INT DibInfo(HGLOBAL block, BITMAPINFOHEADER* header) {
  if (!block || !header) return 0;
  auto* p = static_cast<const BYTE*>(GlobalLock(block));
  if (!p) return 0;
  memcpy(header, p, sizeof *header);
  GlobalUnlock(block);
  if (header->biSize == sizeof(BITMAPINFOHEADER) && header->biSizeImage == 0 &&
      header->biCompression == BI_RGB) {
    uint64_t rows =
        header->biHeight < 0 ? (uint64_t)(-(int64_t)header->biHeight) : (uint64_t)header->biHeight;
    uint64_t size = header->biWidth > 0 ? rowBytes(header->biWidth, header->biBitCount) * rows : 0;
    header->biSizeImage = size > 0xFFFFFFFFull ? 0 : (DWORD)size;
  }
  return 1;
}

HGLOBAL OpenDIB(LPCWSTR path, HWND owner) {
  HANDLE file = CreateFileW(path, GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    warnOnce(owner, path, IDS_DIB_NO_FILE_HEADER);
    return nullptr;
  }
  INT warn = 1;
  HGLOBAL block = ReadDibBitmapInfo(file, &warn, owner, path);
  if (block) block = ReadDIBBits(file, block);
  CloseHandle(file);
  if (!block && warn == 1) warnOnce(owner, path, IDS_DIB_UNREADABLE);
  return block;
}

INT DibBlt(HDC dc, INT x, INT y, INT width, INT height, HGLOBAL block, INT srcX, INT srcY, INT srcWidth,
           INT srcHeight, DWORD rop) {
  if (!block) return PatBlt(dc, x, y, width, height, rop) ? 1 : 0;
  auto* p = static_cast<const BYTE*>(GlobalLock(block));
  if (!p) return 0;
  // The block is always a 40-byte header, its colour table and the bits.
  const BYTE* bits = p + sizeof(BITMAPINFOHEADER) + PaletteSize(p);
  const INT rows = StretchDIBits(dc, x, y, width, height, srcX, srcY, srcWidth, srcHeight, bits,
                                 reinterpret_cast<const BITMAPINFO*>(p), DIB_RGB_COLORS, rop);
  GlobalUnlock(block);
  return rows;
}
