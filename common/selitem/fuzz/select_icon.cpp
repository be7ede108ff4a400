// Fuzz target: icons made from device-data pictures of any content.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "selitem/selitem.h"

// Hands the fuzzer's bytes to the icon builder as one raw picture, an empty input as a null
// pointer, and releases the icon and palette when it reports success.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<BYTE> bytes(data, data + size);
  DddIconRawData raw{};
  raw.dwCount = (DWORD)bytes.size();
  raw.pBytes = bytes.empty() ? nullptr : bytes.data();
  HICON icon = nullptr;
  HPALETTE palette = nullptr;
  if (cdmCreateSelectItemIcon(nullptr, &raw, &icon, &palette)) {
    DestroyIcon(icon);
    if (palette) DeleteObject(palette);
  }
  return 0;
}
