// Fuzz target: any bytes as a bitmap file, read in colour and in grey.
// Run: make fuzz FUZZ_TARGET=ui_dib_reader_fuzz FUZZ_SECONDS=300
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>

#include "plat/control.h"
#include "plat/win.h"
#include "ui_dib.h"

namespace {

std::string& filePath() {
  static std::string path = [] {
    char root[] = "/tmp/ombr_dibfuzz_XXXXXX";
    if (!mkdtemp(root)) std::abort();
    plat_SetMachineRoot(root);
    return plat_HostPath("C:\\f.bmp");
  }();
  return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 20)) return 0;
  std::ofstream(filePath(), std::ios::binary | std::ios::trunc)
      .write((const char*)data, (std::streamsize)size);
  size_t live = plat_LiveGlobalBlocks();
  bColorMode = size != 0 && data[0] % 2 == 1;
  HGLOBAL block = OpenDIB(u"C:\\f.bmp", nullptr);
  if (block) {
    BITMAPINFOHEADER bi;
    if (!DibInfo(block, &bi)) std::abort();
    // The block holds the header, the colour table and the image it claims.
    if (GlobalSize(block) != sizeof bi + PaletteSize(&bi) + (SIZE_T)bi.biSizeImage) std::abort();
    GlobalFree(block);
  }
  plat_ClearMessageBoxes();
  if (plat_LiveGlobalBlocks() != live) std::abort();
  return 0;
}
