// Test support without the test framework, for the tests and the fuzzers
// alike: a printer installed from host files (the first one its device
// data), optionally with the deliverables of a build folder, and the
// machine root of a fuzzer of its own. A fuzzer's build folder is the
// parent of its bin folder.
#pragma once
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "plat/control.h"
#include "plat/win.h"
#include "settings/ddm_access.h"

namespace ombrtest {

// The public DEVMODE the spooler keeps for a new printer of the version:
// the header alone.
inline DEVMODEW newPrinterDevmode(DWORD version) {
  DEVMODEW dm{};
  dm.dmSpecVersion = version == 2 ? 0x400 : 0x401;
  dm.dmSize = sizeof dm;
  return dm;
}

// Installs the printer `name` of the driver version from the host files
// (none: a printer whose device data file `missingData` is missing), with
// the given DEVMODE kept by the spooler and, when asked, the deliverables
// of the build folder in its driver directory; false when the installation
// fails.
inline bool installPrinterFrom(const std::string& build, const std::string& name, DWORD version,
                               const std::vector<std::string>& files, const DEVMODEW* devmode,
                               bool deliverables, const char* missingData = "ombrgone.ddd") {
  std::vector<const char*> copies;
  for (const std::string& f : files) copies.push_back(f.c_str());
  copies.push_back(nullptr);
  const std::string dataFile = files.empty() ? missingData : files[0].substr(files[0].find_last_of('/') + 1);
  PlatPrinterSetup s{};
  s.name = name.c_str();
  s.driverVersion = version;
  s.dataFile = dataFile.c_str();
  s.copyFiles = files.empty() ? nullptr : copies.data();
  s.devmode = devmode;
  s.devmodeSize = devmode ? sizeof *devmode : 0;
  s.installDeliverables = deliverables ? TRUE : FALSE;
  s.buildDir = build.c_str();
  return plat_InstallPrinter(&s) != FALSE;
}

// Gives the running fuzzer a fresh machine root in the temporary folder,
// its settings reached through the linked access; the fuzzer's build folder,
// or "" when either cannot be had.
inline std::string startFuzzMachine() {
  char exe[4096] = {};
  if (readlink("/proc/self/exe", exe, sizeof exe - 1) <= 0) return {};
  char tmpl[] = "/tmp/ombr-fuzz-XXXXXX";
  if (!mkdtemp(tmpl)) return {};
  plat_SetMachineRoot(tmpl);
  ddm_AccessUseLinked(TRUE);
  return std::filesystem::path(exe).parent_path().parent_path().string();
}

}  // namespace ombrtest
