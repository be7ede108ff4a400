// Fuzz target: any bytes as a device-data picture (the printer logo or an
// image-condition picture) appended to a display list and drawn.
// Run: make fuzz FUZZ_TARGET=ui_device_picture_fuzz FUZZ_SECONDS=300
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "plat/win.h"
#include "ui_bmp.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 20)) return 0;
  // The picture lies in a block of exactly its size, as the device data
  // hands it out.
  auto* block = (BYTE*)GlobalAlloc(GPTR, size ? size : 1);
  if (!block) return 0;
  if (size) std::memcpy(block, data, size);
  DispList* list = nullptr;
  if (AddDispList(&list, block, (DWORD)GlobalSize((HGLOBAL)block), 1, 2, nullptr) == BMP_OK) {
    HDC screen = GetDC(nullptr);
    HDC memory = CreateCompatibleDC(screen);
    HBITMAP canvas = CreateCompatibleBitmap(screen, 64, 64);
    HGDIOBJ old = SelectObject(memory, canvas);
    RECT r{0, 0, 64, 64};
    bmp_DrawLayerOnSpecifiedDC(nullptr, nullptr, memory, &r, list, nullptr, 1, 1, BMP_BG_BUTTONFACE);
    SelectObject(memory, old);
    DeleteObject(canvas);
    DeleteDC(memory);
    ReleaseDC(nullptr, screen);
  }
  bmp_FreeBitmap(list);
  GlobalFree(block);
  return 0;
}
