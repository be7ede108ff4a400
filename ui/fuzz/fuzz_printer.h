// The machine of the printer-interface fuzzers: the colour sample model
// installed as printer "P" with its own DEVMODE in a machine root of the
// fuzzer's own, opened with the access asked. The model and, when asked,
// the deliverables come from the build folder, the parent of the fuzzer's
// bin folder.
#pragma once
#include <string>

#include "plat/win.h"
#include "printer_setup.h"

namespace uifuzz {

struct Machine {
  std::string build;
  HANDLE printer = nullptr;
  bool ok = false;
  explicit Machine(bool deliverables, PRINTER_DEFAULTSW* access = nullptr) {
    build = ombrtest::startFuzzMachine();
    if (build.empty()) return;
    const DEVMODEW dm = ombrtest::newPrinterDevmode(3);
    ok = ombrtest::installPrinterFrom(build, "P", 3, {build + "/share/ombrc35.ddd"}, &dm, deliverables) &&
         OpenPrinterW((LPWSTR)u"P", &printer, access);
  }
};

}  // namespace uifuzz
