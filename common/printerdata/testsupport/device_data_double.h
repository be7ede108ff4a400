// Test support: a stand-in for the device-data handle that opens the
// printer's real device-data pair (the data file of its driver record), and
// a model compiler for test-made variants of the sample models. Include in
// exactly one source of a test program: it defines cddd_Open, cddd_Close and
// ddd_Free for that program.
#pragma once
#include <cstdlib>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>

#include "ddd/ddd.h"
#include "machine_fixture.h"
#include "printerdata/printerdata.h"
#include "printerdata/services.h"

namespace ombrtest {

inline int& openDeviceDataHandles() {
  static int n = 0;
  return n;
}

// Compiles a sample model with one line of its description replaced
// (`pattern` -> `replacement`, a regular expression) into `outDir`; the
// host path of the primary file, empty on failure.
inline std::string compileModelVariant(const std::string& model, const std::string& pattern,
                                       const std::string& replacement, const std::string& outDir) {
  std::ifstream in(std::string(OMBR_SOURCE_DIR) + "/models/" + model + ".yaml");
  std::stringstream text;
  text << in.rdbuf();
  std::string yaml = std::regex_replace(text.str(), std::regex(pattern), replacement);
  std::string src = outDir + "/" + model + "-variant.yaml";
  std::ofstream(src) << yaml;
  std::string cmd = buildDir() + "/bin/dddc '" + src + "' -o '" + outDir + "' >/dev/null 2>&1";
  if (std::system(cmd.c_str()) != 0) return {};
  return outDir + "/" + model + ".ddd";
}

}  // namespace ombrtest

CdddHandle* cddd_Open(HANDLE hPrinter) {
  auto* info = (DRIVER_INFO_2W*)MyGetPrinterDriver(hPrinter, 2);
  if (!info) return nullptr;
  auto* h = new CdddHandle{new DddFile{}, new DddFile{}, nullptr};
  WORD st = ddd_OpenFile(info->pDataFile, 0, h->pPrimary, h->pCompanion);
  GlobalFree(info);
  if (st) {
    delete h->pPrimary;
    delete h->pCompanion;
    delete h;
    return nullptr;
  }
  ++ombrtest::openDeviceDataHandles();
  return h;
}

BOOL cddd_Close(CdddHandle* h) {
  if (!h) return FALSE;
  ddd_CloseFile(h->pPrimary, h->pCompanion);
  delete h->pPrimary;
  delete h->pCompanion;
  delete h;
  --ombrtest::openDeviceDataHandles();
  return TRUE;
}

WORD ddd_Free(void** record, WORD) {
  if (!record || !*record) return 1;
  GlobalFree(*record);
  *record = nullptr;
  return 0;
}
