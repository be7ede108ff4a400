// Test support: printers set up with the built deliverables, as the tests of
// the deliverables need them. A printer of driver version 3 gets ombrui and
// ombrgr in its driver directory, one of version 2 (NT 4.0) ombrui4, ombrkm4
// and ombrsp4; its device-data files are copied beside them, and the
// spooler keeps the DEVMODE given for it (none, or the bare public one of a
// new printer of that version).
#pragma once
#include <string>
#include <vector>

#include "machine_fixture.h"
#include "plat/control.h"
#include "plat/win.h"

namespace ombrtest {

// The public DEVMODE the spooler keeps for a new printer of the version:
// the header alone.
inline DEVMODEW newPrinterDevmode(DWORD version) {
  DEVMODEW dm{};
  dm.dmSpecVersion = version == 2 ? 0x400 : 0x401;
  dm.dmSize = sizeof dm;
  return dm;
}

// The host path of a device-data file of the build's share folder.
inline std::string sharedFile(const std::string& name) { return buildDir() + "/share/" + name; }

// The fax model's files: its device data, their companion and its
// send-sheet form.
inline std::vector<std::string> faxModelFiles() {
  return {sharedFile("ombrm28.ddd"), sharedFile("ombrm28x.ddd"), sharedFile("ombrfax.frm")};
}

// Installs the printer `name` of the driver version from the host files (the
// first one the printer's device data; none: a printer whose device data
// file `missingData` is missing) with the deliverables; false when the
// installation fails.
inline bool installDriverPrinter(const std::string& name, DWORD version,
                                 const std::vector<std::string>& files, const DEVMODEW* devmode = nullptr,
                                 const char* missingData = "ombrgone.ddd") {
  std::vector<const char*> copies;
  for (const std::string& f : files) copies.push_back(f.c_str());
  copies.push_back(nullptr);
  const std::string dataFile = files.empty() ? missingData : files[0].substr(files[0].find_last_of('/') + 1);
  const std::string build = buildDir();
  PlatPrinterSetup s{};
  s.name = name.c_str();
  s.driverVersion = version;
  s.dataFile = dataFile.c_str();
  s.copyFiles = files.empty() ? nullptr : copies.data();
  s.devmode = devmode;
  s.devmodeSize = devmode ? sizeof *devmode : 0;
  s.installDeliverables = TRUE;
  s.buildDir = build.c_str();
  return plat_InstallPrinter(&s) != FALSE;
}

// The driver directory of the version, as a Windows path ending in '\'.
inline std::u16string driverDirectory(DWORD version) {
  const std::string dir = plat_DriverDirectory(version);
  return std::u16string(dir.begin(), dir.end());
}

// The printer-interface DLL of the version (ombrui.dll, or ombrui4.dll for
// NT 4.0) loaded from its driver directory; null when it cannot be loaded.
inline HMODULE loadInterfaceDll(DWORD version) {
  return LoadLibraryW((driverDirectory(version) + (version == 2 ? u"ombrui4.dll" : u"ombrui.dll")).c_str());
}

}  // namespace ombrtest
