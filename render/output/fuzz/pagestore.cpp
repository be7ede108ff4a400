// Fuzzes reading a damaged page store: any index entry and file contents
// must read within the page or fail, never outside the written file. The
// input is the page's index entry (start, end, first block) and then the
// store file's bytes.
#include "pagestore.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "plat/control.h"
#include "plat/win.h"

namespace {

bool machine() {
  static const bool ready = [] {
    char tmpl[] = "/tmp/ombr-fuzz-XXXXXX";
    if (!mkdtemp(tmpl)) std::abort();
    plat_SetMachineRoot(tmpl);
    return true;
  }();
  return ready;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (!machine() || size < sizeof(PageIndexEntry)) return 0;
  JobData* sink = jobData_enable(nullptr);
  if (!sink) return 0;
  if (jobData_page_startToUse(sink, 0, 116, 1) == 0) {
    PageIndexEntry entry{};
    std::memcpy(&entry, data, sizeof entry);
    const DWORD bodySize = (DWORD)(size - sizeof entry);
    if (bodySize) tempFile_write(&sink->pageFile, data + sizeof entry, bodySize);
    variableArray_setItem(&sink->pageIndex, 0, &entry);
    sink->wStoredPages = 1;
    if (jobData_page_startToRead(sink, 0) == 0) {
      uint8_t buffer[512];
      for (int steps = 0; steps < 10000; ++steps) {
        LONG n = jobData_page_readToNextCmdBlock(sink, sizeof buffer, buffer);
        if (n < 0) break;
        if (n > 0) continue;
        CmdBlockHeader h{};
        if (jobData_page_readCmdBlockHeader(sink, &h) != 0) break;
        const WORD want = h.paramSize < sizeof buffer ? h.paramSize : (WORD)sizeof buffer;
        if (jobData_page_readCmdBlockParam(sink, want, buffer) != 0) break;
      }
    }
    jobData_page_endToUse(sink);
  }
  jobData_disable(sink);
  return 0;
}
