// Fuzz target: an application's DEVMODE handed to the document properties
// without a sheet (merged into the printer's settings and copied out), over
// the colour sample model installed in a machine root of the fuzzer's own.
// An input with an odd first byte is the DEVMODE itself; any other is a
// patch (two bytes of offset, then the bytes) over the driver's own DEVMODE,
// so that the merge of well-formed records is reached. The buffer is as long
// as the DEVMODE's own sizes say, as the interface promises; the answer is
// the driver's DEVMODE or a failure.
// Run: make fuzz FUZZ_TARGET=ui_document_properties_fuzz FUZZ_SECONDS=300
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "devmode/devmode.h"
#include "fuzz_printer.h"
#include "plat/control.h"
#include "plat/win.h"
#include "settings/ddm_access.h"
#include "startup/startup.h"
#include "ui_entry.h"

namespace {

struct Setup {
  HANDLE printer = nullptr;
  bool ok = false;
  Setup() {
    uifuzz::Machine machine(true);
    if (!machine.ok) return;
    printer = machine.printer;
    HMODULE dll = LoadLibraryExW(u"C:\\WINDOWS\\system32\\spool\\drivers\\w32x86\\3\\ombrui.dll", nullptr,
                                 DONT_RESOLVE_DLL_REFERENCES);
    if (!dll) return;
    resource_startToUse(dll, nullptr);
    base.resize(YNLDEVMODE_DEVICE_SIZE);
    ok = DrvDocumentProperties(nullptr, printer, (LPWSTR)u"P", (DEVMODEW*)base.data(), nullptr, DM_COPY) ==
         IDOK;
  }
  std::vector<BYTE> base;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static Setup setup;
  if (!setup.ok || size < 1 || size > 8192) return 0;
  std::vector<BYTE> bytes;
  if (data[0] & 1) {
    bytes.assign(data + 1, data + size);
  } else if (size >= 3) {
    bytes = setup.base;
    const size_t at = (size_t)(data[1] | data[2] << 8) % bytes.size();
    for (size_t i = 3; i < size && at + i - 3 < bytes.size(); ++i) bytes[at + i - 3] = data[i];
  }
  DEVMODEW head{};
  if (!bytes.empty()) std::memcpy(&head, bytes.data(), std::min(bytes.size(), sizeof head));
  const size_t length =
      std::max<size_t>((size_t)head.dmSize + head.dmDriverExtra, offsetof(DEVMODEW, dmFields));
  std::vector<BYTE> in(length, 0);
  if (!bytes.empty()) std::memcpy(in.data(), bytes.data(), std::min(bytes.size(), length));
  std::vector<BYTE> out(YNLDEVMODE_DEVICE_SIZE, 0);
  const size_t live = plat_LiveGlobalBlocks();
  LONG r = DrvDocumentProperties(nullptr, setup.printer, (LPWSTR)u"P", (DEVMODEW*)out.data(),
                                 (DEVMODEW*)in.data(), DM_COPY | DM_MODIFY);
  if (r != IDOK && r != -1) std::abort();
  if (r == IDOK && !wNTc_IsDevmodeOurs(out.data())) std::abort();
  if (plat_LiveGlobalBlocks() != live) std::abort();
  return 0;
}
