// Fuzz target: any text as a favourites file imported over the colour sample
// model installed in a machine root of the fuzzer's own. An input with an odd
// first byte follows a valid header and comment, so that the setting and
// margin sections are reached; any other input is the whole file. An import
// must leave no block behind, and an accepted one a favourite the store
// reads back.
// Run: make fuzz FUZZ_TARGET=ui_usersel_file_fuzz FUZZ_SECONDS=300
#include "usersel_file.h"

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "cddd/cddd.h"
#include "defaults/cdm_defaults.h"
#include "favorite/favorite.h"
#include "fuzz_printer.h"
#include "plat/control.h"
#include "plat/file.h"
#include "plat/win.h"
#include "settings/ddm_access.h"

namespace {

struct Setup {
  HANDLE printer = nullptr;
  CdddHandle* cddd = nullptr;
  std::vector<BYTE> base;
  std::string path;
  std::u16string wpath, model;
  bool ok = false;
  Setup() {
    // The per-user store needs a handle with full access.
    PRINTER_DEFAULTSW access{nullptr, nullptr, PRINTER_ALL_ACCESS};
    uifuzz::Machine machine(false, &access);
    if (!machine.ok) return;
    printer = machine.printer;
    cddd = cddd_Open(printer);
    if (!cddd) return;
    base.assign(USERSEL_DEVMODE_SIZE, 0);
    cdm_SetDefaultDevmode(cddd, base.data(), nullptr, u"P");
    DWORD flag = 0;
    if (!SaveCurrentUserUserSel(printer, 1, base.data(), u"Standard", u"", &flag)) return;
    DWORD_PTR v = 0;
    WORD type = 0;
    DWORD size = 0;
    if (ddm_GetValue(259, base.data(), nullptr, &type, &size, &v) != 0 || !v) return;
    model = (LPCWSTR)v;
    if (!CreateDirectoryW(u"C:\\cfg", nullptr)) return;
    wpath = u"C:\\cfg\\fav.ini";
    path = plat_HostPath(wpath.c_str());
    ok = true;
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static Setup setup;
  if (!setup.ok || size < 1 || size > 16384) return 0;
  {
    std::ofstream out(setup.path, std::ios::binary | std::ios::trunc);
    if (data[0] & 1) {
      std::string head = "[Header]\r\nModel Name=" + std::string(setup.model.begin(), setup.model.end()) +
                         "\r\nDRVVersion=1\r\nDDMVersion=" + (data[0] & 2 ? "20482" : "1") +
                         "\r\nSel Name=F\r\n[Sel Comment]\r\nSize=2\r\nString1=c\r\nNum=1\r\n";
      out << head;
    }
    out.write(reinterpret_cast<const char*>(data + 1), (std::streamsize)(size - 1));
  }
  std::vector<BYTE> got(USERSEL_DEVMODE_SIZE, 0);
  WCHAR name[USERSEL_NAME_CCH] = {}, comment[USERSEL_COMMENT_CCH] = {};
  const size_t live = plat_LiveGlobalBlocks();
  INT r = local_CheckUserSelFile(setup.printer, setup.cddd, setup.base.data(), setup.wpath.c_str(), 5,
                                 got.data(), name, comment);
  if (plat_LiveGlobalBlocks() != live) std::abort();
  if (r == 1) {
    if (!name[0]) std::abort();
    std::vector<BYTE> back(USERSEL_DEVMODE_SIZE, 0);
    if (!LoadCurrentUserUserSel(setup.printer, setup.base.data(), nullptr, 5, back.data(), nullptr, nullptr,
                                nullptr))
      std::abort();
  }
  return 0;
}
