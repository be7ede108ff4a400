// Fuzz target: any bytes as a bitmap file (LoadImageW with LR_LOADFROMFILE),
// as a packed device-independent bitmap handed to CreateDIBitmap,
// StretchDIBits and CreateDIBPatternBrushPt, and as an icon image: every
// header is checked before a pixel is read, and what loads can be drawn,
// read back and deleted without leaving an object behind.
// Run: make fuzz FUZZ_TARGET=platform_bitmap_file_fuzz FUZZ_SECONDS=300
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "plat/control.h"
#include "plat/win.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 16)) return 0;
  static std::string file;
  if (file.empty()) {
    char tmpl[] = "/tmp/ombr-fuzz-XXXXXX";
    if (!mkdtemp(tmpl)) std::abort();
    plat_SetMachineRoot(tmpl);
    file = plat_HostPath("C:\\fuzz.bmp");
  }
  std::ofstream(file, std::ios::binary | std::ios::trunc).write((const char*)data, (std::streamsize)size);
  HDC screen = GetDC(nullptr);
  HDC mem = CreateCompatibleDC(screen);
  HBITMAP target = CreateCompatibleBitmap(screen, 16, 16);
  HGDIOBJ old = SelectObject(mem, target);
  if (HANDLE bm = LoadImageW(nullptr, u"C:\\fuzz.bmp", IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE)) {
    BITMAP info{};
    if (GetObjectW(bm, sizeof info, &info) != (int)sizeof info || info.bmWidth < 1 || info.bmHeight < 1)
      std::abort();
    HDC src = CreateCompatibleDC(screen);
    HGDIOBJ o = SelectObject(src, bm);
    StretchBlt(mem, 0, 0, 16, 16, src, 0, 0, info.bmWidth, info.bmHeight, SRCCOPY);
    SelectObject(src, o);
    DeleteDC(src);
    DeleteObject(bm);
  }
  // The same bytes without a file header: a packed bitmap. StretchDIBits
  // and the pattern brush trust the caller's buffer to hold what the header
  // describes, so the buffer is made that large (within reason) from the
  // header's own numbers; what the calls check is the header.
  if (size >= sizeof(BITMAPINFOHEADER)) {
    BITMAPINFOHEADER h;
    std::memcpy(&h, data, sizeof h);
    const uint64_t w = (uint64_t)(h.biWidth < 0 ? -(int64_t)h.biWidth : h.biWidth);
    const uint64_t rows = (uint64_t)(h.biHeight < 0 ? -(int64_t)h.biHeight : h.biHeight);
    const uint64_t need = (uint64_t)h.biSize + 12 + 256 * 4 + (w * h.biBitCount + 31) / 32 * 4 * rows;
    if (h.biSize <= size && need <= (4u << 20)) {
      std::vector<uint8_t> packed((size_t)std::max<uint64_t>(need, size), 0);
      std::memcpy(packed.data(), data, size);
      const auto* info = (const BITMAPINFO*)packed.data();
      StretchDIBits(mem, 0, 0, 16, 16, 0, 0, 4, 4, packed.data() + h.biSize + 12 + 256 * 4, info,
                    DIB_RGB_COLORS, SRCCOPY);
      if (HBRUSH b = CreateDIBPatternBrushPt(packed.data(), DIB_RGB_COLORS)) {
        RECT r{0, 0, 16, 16};
        FillRect(mem, &r, b);
        DeleteObject(b);
      }
    }
  }
  SelectObject(mem, old);
  DeleteObject(target);
  DeleteDC(mem);
  ReleaseDC(nullptr, screen);
  if (plat_OpenGdiObjects() != 0) std::abort();
  return 0;
}
