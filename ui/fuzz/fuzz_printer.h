// The machine of the printer-interface fuzzers: the colour sample model
// installed as printer "P" with its own DEVMODE in a machine root of the
// fuzzer's own, opened with the access asked. The model and, when asked,
// the deliverables come from the build folder, the parent of the fuzzer's
// bin folder.
#pragma once
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "plat/control.h"
#include "plat/win.h"
#include "settings/ddm_access.h"

namespace uifuzz {

struct Machine {
  std::string build;
  HANDLE printer = nullptr;
  bool ok = false;
  explicit Machine(bool deliverables, PRINTER_DEFAULTSW* access = nullptr) {
    char exe[4096] = {};
    if (readlink("/proc/self/exe", exe, sizeof exe - 1) <= 0) return;
    build = std::filesystem::path(exe).parent_path().parent_path().string();
    char tmpl[] = "/tmp/ombr-fuzz-XXXXXX";
    if (!mkdtemp(tmpl)) return;
    plat_SetMachineRoot(tmpl);
    ddm_AccessUseLinked(TRUE);
    const std::string ddd = build + "/share/ombrc35.ddd";
    const char* copies[] = {ddd.c_str(), nullptr};
    DEVMODEW dm{};
    dm.dmSpecVersion = 0x401;
    dm.dmSize = sizeof dm;
    PlatPrinterSetup s{};
    s.name = "P";
    s.dataFile = "ombrc35.ddd";
    s.copyFiles = copies;
    s.devmode = &dm;
    s.devmodeSize = sizeof dm;
    s.installDeliverables = deliverables ? TRUE : FALSE;
    s.buildDir = build.c_str();
    ok = plat_InstallPrinter(&s) && OpenPrinterW((LPWSTR)u"P", &printer, access);
  }
};

}  // namespace uifuzz
