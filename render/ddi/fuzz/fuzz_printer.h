// The machine of the DDI fuzzers: the colour sample model installed as
// printer "P" in a machine root of the fuzzer's own, with its device-data
// pair open. The model comes from the build's share folder beside the
// fuzzer's bin folder.
#pragma once
#include <string>

#include "ddd/ddd.h"
#include "plat/win.h"
#include "printer_setup.h"

namespace ddifuzz {

struct Setup {
  HANDLE printer = nullptr;
  DddFile files[2] = {};
  bool ok = false;
  Setup() {
    const std::string build = ombrtest::startFuzzMachine();
    if (build.empty()) return;
    if (!ombrtest::installPrinterFrom(build, "P", 3, {build + "/share/ombrc35.ddd"}, nullptr, false) ||
        !OpenPrinterW((LPWSTR)u"P", &printer, nullptr))
      return;
    std::u16string path = u"C:\\WINDOWS\\system32\\spool\\drivers\\w32x86\\3\\ombrc35.ddd";
    ok = ddd_OpenFile(path.c_str(), 0, &files[0], &files[1]) == DDD_SUCCESS;
  }
};

}  // namespace ddifuzz
