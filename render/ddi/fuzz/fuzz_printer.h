// The machine of the DDI fuzzers: the colour sample model installed as
// printer "P" in a machine root of the fuzzer's own, with its device-data
// pair open. The model comes from the build's share folder beside the
// fuzzer's bin folder.
#pragma once
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "ddd/ddd.h"
#include "plat/control.h"
#include "plat/win.h"
#include "settings/ddm_access.h"

namespace ddifuzz {

struct Setup {
  HANDLE printer = nullptr;
  DddFile files[2] = {};
  bool ok = false;
  Setup() {
    char exe[4096] = {};
    if (readlink("/proc/self/exe", exe, sizeof exe - 1) <= 0) return;
    const std::string share = std::filesystem::path(exe).parent_path().parent_path().string() + "/share/";
    char tmpl[] = "/tmp/ombr-fuzz-XXXXXX";
    if (!mkdtemp(tmpl)) return;
    plat_SetMachineRoot(tmpl);
    ddm_AccessUseLinked(TRUE);
    const std::string ddd = share + "ombrc35.ddd";
    const char* copies[] = {ddd.c_str(), nullptr};
    PlatPrinterSetup s{};
    s.name = "P";
    s.dataFile = "ombrc35.ddd";
    s.copyFiles = copies;
    if (!plat_InstallPrinter(&s) || !OpenPrinterW((LPWSTR)u"P", &printer, nullptr)) return;
    std::u16string path = u"C:\\WINDOWS\\system32\\spool\\drivers\\w32x86\\3\\ombrc35.ddd";
    ok = ddd_OpenFile(path.c_str(), 0, &files[0], &files[1]) == DDD_SUCCESS;
  }
};

}  // namespace ddifuzz
