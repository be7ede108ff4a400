// Fuzzes the TrueType reader of the font download with arbitrary font
// files: the table directory (plain or a collection member), the glyphs
// from 'loca' and 'glyf', composite components, horizontal metrics, and a
// whole outline download of the first glyphs into a writer that keeps
// nothing.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>

#include "ddi/pdev.h"
#include "font/xlfont_cache.h"
#include "font/xltext_internal.h"
#include "xl_writer.h"

namespace {

class NullSink : public XlSink {
 public:
  int32_t spoolWrite(const uint8_t*, uint32_t n) override { return static_cast<int32_t>(n); }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 20)) return 0;
  NullSink sink;
  XlWriter w;
  xlwriter_init(&w, &sink);
  auto pdev = std::make_unique<PDEV>();
  pdev->job.writer = &w;
  xlfont_InitCache(pdev.get());
  TableInfo ti;
  if (xltext_TableInfoFromFile(pdev.get(), data, static_cast<DWORD>(size), u"Fuzz Face", &ti) != 0) return 0;
  WORD count = ti.numGlyphs < 64 ? ti.numGlyphs : 64;
  for (WORD g = 0; g < count; ++g) {
    DWORD len;
    const BYTE* glyph;
    BOOL composite;
    (void)xltext_GetGlyph(pdev.get(), g, &len, &glyph, &composite, &ti);
    WORD aw;
    SHORT lsb;
    (void)xltext_GetAWandLSB(pdev.get(), g, &aw, &lsb, &ti);
  }
  XlFontGS gs = {};
  std::snprintf(gs.fontName, sizeof gs.fontName, "Fuzz:OL");
  gs.symbolSet = 590;
  if (xltext_SendFontHeader(pdev.get(), nullptr, nullptr, count, 1, &gs, &ti) == 0) {
    WORD codes[64];
    for (WORD g = 0; g < count; ++g) codes[g] = g;
    (void)xltext_SendChar(pdev.get(), nullptr, nullptr, count, nullptr, 1, &gs, &ti, codes);
  }
  xlfont_DeleteCache(pdev.get());
  return 0;
}
