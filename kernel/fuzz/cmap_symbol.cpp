// Fuzzes the kernel text's reads of outside bytes: the 'cmap' checks and the
// symbol-glyph mapping over arbitrary tables (the input itself, and the
// 'cmap' of the input when it is a font file), and the TrueType family list
// file.
#include <cstddef>
#include <cstdint>

#include "km_text.h"

namespace {

uint32_t be32(const uint8_t* p) {
  return (uint32_t)p[0] << 24 | (uint32_t)p[1] << 16 | (uint32_t)p[2] << 8 | p[3];
}

void mapAll(const uint8_t* cmap, size_t size) {
  BOOL has4 = FALSE, symbol = FALSE;
  if (km_CmapCheck(cmap, (DWORD)size, &has4, &symbol) != 0 && (has4 || symbol)) __builtin_trap();
  static const WCHAR text[] = {0x41, 0x42, 0xF041, 0x20, 0xFFFF, 0x00, 0x2022, 0xF0FF};
  WORD glyphs[8];
  (void)km_CmapSymbolGlyphs(cmap, (DWORD)size, 0xF020, 0xF0FF, 0xF020, 8, text, glyphs);
  (void)km_CmapSymbolGlyphs(cmap, (DWORD)size, 0x0000, 0xFFFF, 0xFFFF, 8, text, glyphs);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 20)) return 0;
  mapAll(data, size);
  // A font file: its 'cmap' by the table directory, cut to the file.
  if (size >= 12) {
    const uint32_t tables = (uint32_t)data[4] << 8 | data[5];
    for (uint32_t i = 0; i < tables && 12 + 16 * (size_t)i + 16 <= size; ++i) {
      const uint8_t* rec = data + 12 + 16 * i;
      if (rec[0] != 'c' || rec[1] != 'm' || rec[2] != 'a' || rec[3] != 'p') continue;
      const uint32_t at = be32(rec + 8), length = be32(rec + 12);
      if (at <= size && length <= size - at) mapAll(data + at, length);
      break;
    }
  }
  LPWSTR list = km_TTListFromBytes(data, (ULONG)size);
  if (list) {
    // The list is closed: its walk ends inside it.
    const ULONG chars = (ULONG)(size - 4) / 2;
    ULONG i = 0;
    while (i < chars && !(list[i] == 0 && (i + 1 >= chars || list[i + 1] == 0))) ++i;
    if (i >= chars) __builtin_trap();
    GlobalFree((HGLOBAL)list);
  }
  return 0;
}
