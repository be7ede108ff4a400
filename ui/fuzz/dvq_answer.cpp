// Fuzz target: any bytes as a device's answers to the device query: a string
// answer as the library leaves it in its 256-byte buffer (terminated or
// not), and a tray's two dimensions. A string that is accepted must end
// within its 256 characters; the media-type search and the paper search must
// give a known paper type and paper.
// Run: make fuzz FUZZ_TARGET=ui_dvq_answer_fuzz FUZZ_SECONDS=300
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "plat/control.h"
#include "plat/win.h"
#include "ui_dvq.h"
#include "ui_dvq_internal.h"

namespace {

std::string g_answer;

INT WINAPI getString(HANDLE, LPCSTR, DWORD, LPSTR buffer) {
  std::memcpy(buffer, g_answer.data(), std::min<size_t>(g_answer.size(), DVQ_VALUE_CHARS));
  return 0;
}

void setUp() {
  static bool done = [] {
    static const PlatFakeExport exports[] = {{"DEVARO_GetValueString", (void*)getString}};
    plat_RegisterFakeModule("fuzzdvq.dll", exports, 1);
    // The first call binds the loader and the code page once for good.
    if (!DEVARO_StubInit("C:\\fuzzdvq.dll")) std::abort();
    WCHAR text[DVQ_VALUE_CHARS];
    g_answer = "warm";
    local_DvqGetValue(DVQ_KIND_STRING, (HANDLE)(INT_PTR)1, u"x", 0, text);
    return true;
  }();
  (void)done;
  if (!DEVARO_StubInit("C:\\fuzzdvq.dll")) std::abort();
}

std::vector<DvqPaperTypeInfo> types() {
  std::vector<DvqPaperTypeInfo> t(3);
  const char16_t* names[] = {u"Plain", u"User", u"Thick(x)"};
  const WORD ids[] = {1, 13, 14};
  for (int i = 0; i < 3; ++i) {
    t[i].wTypeId = ids[i];
    std::memcpy(t[i].szName, names[i], std::char_traits<char16_t>::length(names[i]) * sizeof(WCHAR));
  }
  return t;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 8 || size > 4096) return 0;
  LONG feed, xfeed;
  std::memcpy(&feed, data, 4);
  std::memcpy(&xfeed, data + 4, 4);
  setUp();
  g_answer.assign(reinterpret_cast<const char*>(data + 8), size - 8);
  const size_t live = plat_LiveGlobalBlocks();
  const size_t modules = plat_LoadedModuleCount();
  WCHAR text[DVQ_VALUE_CHARS + 8];
  std::memset(text, 0x55, sizeof text);
  if (local_DvqGetValue(DVQ_KIND_STRING, (HANDLE)(INT_PTR)1, u"InputTrayMediaType", 0, text)) {
    size_t n = 0;
    while (n < DVQ_VALUE_CHARS && text[n]) ++n;
    if (n >= DVQ_VALUE_CHARS) std::abort();
    static const std::vector<DvqPaperTypeInfo> table = types();
    WCHAR name[DVQ_VALUE_CHARS];
    WORD type = local_SearchPaperTypeId(text, table, name);
    if (type != 1 && type != 13 && type != 14 && type != DVQ_PAPERTYPE_NONE) std::abort();
    size_t m = 0;
    while (m < DVQ_VALUE_CHARS && name[m]) ++m;
    if (m >= DVQ_VALUE_CHARS || (m > 0 && type != 13 && type != 14)) std::abort();
  }
  DvqBinInfo bin{};
  bin.wMinWidth = 1000;
  bin.wMinLength = 1400;
  bin.wMaxWidth = 3000;
  bin.wMaxLength = 4300;
  bin.bHasPaperList = true;
  bin.papers = {9};
  const std::vector<DvqPaperInfo> papers = {{8, 2970, 4200}, {9, 2100, 2970}};
  const DvqUserPaper user[] = {{262, 1000, 1500}};
  WORD smaller = 0, larger = 0;
  WORD paper = local_SearchPaperSizeId(feed, xfeed, bin, papers, 1, user, &smaller, &larger);
  if (paper != 9 && paper != 262 && paper != DVQ_PAPER_CUSTOM && paper != DVQ_PAPER_UNKNOWN) std::abort();
  if ((feed < 0 || xfeed < 0) && (smaller || larger)) std::abort();
  if (smaller > larger) std::abort();
  // Every call releases its blocks and the library.
  if (plat_LiveGlobalBlocks() != live || plat_LoadedModuleCount() != modules) std::abort();
  return 0;
}
