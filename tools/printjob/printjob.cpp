// printjob: installs the default sample printer (the colour model) in a
// fresh machine root, takes the model's default DEVMODE from its device data
// and prints the job-control header and tail of a two-page job as the bytes
// would go to the printer, with control characters shown visibly.
//
//   printjob [BUILD-DIR]   the build folder holding lib/, bin/ and share/
//   printjob --help
// Exit status: 0 done, 1 failed (the reason on standard error), 2 wrong
// usage. The machine root is a fresh temporary folder, removed on every exit.
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "cddd/cddd.h"
#include "dddquery/ddd_query.h"
#include "defaults/cdm_defaults.h"
#include "jobheader/jobheader.h"
#include "plat/control.h"
#include "plat/win.h"
#include "settings/ddm_access.h"
#include "toolio.h"

namespace {

// The document-handling library is not part of this system; the harness
// answers its calls with fixed owner texts, as a device's own library would.
BOOL WINAPI demoNup(WORD code, char* out, WORD* size, WORD*) {
  std::snprintf(out, *size, "@NLPP=%u", code);
  return TRUE;
}
BOOL WINAPI demoHost(char* out, WORD* size, WORD*) {
  std::snprintf(out, *size, "@HOAD=127.0.0.1");
  return TRUE;
}
BOOL WINAPI demoOwnerEx(WORD kind, WORD, WORD, char* out, WORD* size, DWORD, WORD*) {
  WCHAR wide[64] = {};
  DWORD n = 64;
  std::string user;
  if (GetUserNameW(wide, &n))
    for (const WCHAR* p = wide; *p; ++p) user += *p < 0x80 ? (char)*p : '?';
  std::snprintf(out, *size, "@JOAU=%u%s\\DEMOHOST", kind, user.c_str());
  return TRUE;
}
BOOL WINAPI demoOwnerInput(WORD kind, char*, WORD, WORD, char* out, WORD* size, WORD*) {
  std::snprintf(out, *size, "@JOAU=%u", kind);
  return TRUE;
}
BOOL WINAPI demoOwnerHost(WORD, char*, WORD, char* out, WORD* size, WORD*) {
  std::snprintf(out, *size, "DEMOHOST\\demo");
  return TRUE;
}

std::string visible(const char* bytes, size_t n) {
  std::string o;
  for (size_t i = 0; i < n; ++i) {
    unsigned char c = (unsigned char)bytes[i];
    if (c == 0x1B) {
      o += "<ESC>";
    } else if (c == '\n') {
      o += "<LF>\n";
    } else if (c == '\r') {
      o += "<CR>";
    } else if (c < 0x20 || c >= 0x7F) {
      char hex[8];
      std::snprintf(hex, sizeof hex, "<%02X>", c);
      o += hex;
    } else {
      o += (char)c;
    }
  }
  return o;
}

// Fills a DEVMODE with the device-data default of every DEVMODE option of
// the model: the fallback when the settings defaults cannot be made.
int applyDefaults(CdddHandle* h, LPVOID devmode, LPVOID printerData) {
  int applied = 0;
  WORD count = ddd_GetNumOfData(h->pPrimary, DDD_CAT_OPTION_DM);
  for (WORD i = 1; i <= count; ++i) {
    void* option = nullptr;
    if (ddd_GetDataByIndexX(FALSE, h->pPrimary, h->pCompanion, DDD_CAT_OPTION_DM, i, &option) != DDD_SUCCESS)
      continue;
    WORD id = ((DddOption*)option)->hdr.wID;
    ddd_Free(&option, DDD_KIND_OWN);
    void* value = nullptr;
    WORD type = 0;
    if (ddma_GetDefaultPDEV(h->pPrimary, h->pCompanion, id, &value, &type) != DDD_SUCCESS) continue;
    DWORD size = 0;
    switch (type) {
      case DDMT_BOOL:
      case DDMT_LONG:
      case DDMT_DWORD:
      case DDMT_INT:
        size = 4;
        break;
      case DDMT_SHORT:
      case DDMT_WORD:
        size = 2;
        break;
      case DDMT_BYTE:
        size = 1;
        break;
      default:
        break;
    }
    if (size && ddm_SetValue(id, devmode, printerData, type, size, value) == 0) ++applied;
    ddd_Free(&value, 0);
  }
  return applied;
}

// The machine root: a new folder of the temporary folder, removed at the end
// whatever happens.
struct MachineRoot {
  std::string path;
  MachineRoot() {
    std::string pattern = (std::filesystem::temp_directory_path() / "ombr-printjob-XXXXXX").string();
    if (!mkdtemp(pattern.data())) throw std::runtime_error(pattern + ": " + std::strerror(errno));
    path = pattern;
  }
  ~MachineRoot() {
    std::error_code ec;
    std::filesystem::remove_all(path, ec);
  }
};

const char kUsage[] =
    "usage: printjob [BUILD-DIR]\n"
    "Installs the colour sample printer in a fresh machine root and prints the\n"
    "job-control header and tail of a two-page job. BUILD-DIR holds lib/, bin/\n"
    "and share/ (default: the build folder this program was built in).\n";

int run(int argc, char** argv) {
  std::string build = OMBR_BUILD_DIR;
  int operands = 0;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "--help" || a == "-h") {
      std::fputs(kUsage, stdout);
      return 0;
    }
    if ((a.size() > 1 && a[0] == '-') || ++operands > 1) {
      std::fprintf(stderr, "printjob: unexpected argument %s\n%s", a.c_str(), kUsage);
      return 2;
    }
    build = a;
  }
  std::error_code ec;
  build = std::filesystem::absolute(build, ec).string();
  if (ec || !std::filesystem::is_directory(build + "/share", ec)) {
    std::fprintf(stderr, "printjob: %s: not a build folder (no share/ in it)\n", build.c_str());
    return 1;
  }
  MachineRoot machine;
  const std::string& root = machine.path;
  plat_SetMachineRoot(root.c_str());
  plat_SetUser("demo");
  ddm_AccessUseLinked(TRUE);

  static const PlatFakeExport library[] = {
      {"GVGetKOVLStringOfNup", (void*)demoNup},
      {"GVGetKOVLStringOfHostAddress", (void*)demoHost},
      {"GVGetKOVLStringOfJobOwnerStringFromUserHostNameEx", (void*)demoOwnerEx},
      {"GVGetKOVLStringOfJobOwnerFromInputA", (void*)demoOwnerInput},
      {"GVGetKOVLStringOfJobOwnerStringFromUserHostName", (void*)demoOwnerHost},
  };
  plat_RegisterFakeModule("ombrdoc.dll", library, sizeof library / sizeof library[0]);

  std::string dir = plat_DriverDirectory(3);
  std::u16string wdir(dir.begin(), dir.end());
  if (!plat_InstallDriverFiles((const WCHAR*)wdir.c_str(), build.c_str()))
    std::fprintf(stderr, "printjob: note: not every deliverable could be copied from %s\n", build.c_str());
  std::string data = build + "/share/ombrc35.ddd";
  const char* copies[] = {data.c_str(), nullptr};
  PlatPrinterSetup setup{};
  setup.name = "ombr C3500";
  setup.dataFile = "ombrc35.ddd";
  setup.copyFiles = copies;
  if (!plat_InstallPrinter(&setup)) {
    std::fprintf(stderr, "printjob: cannot install the printer from %s\n", data.c_str());
    return 1;
  }
  HANDLE printer = nullptr;
  if (!OpenPrinterW((LPWSTR)u"ombr C3500", &printer, nullptr)) {
    std::fprintf(stderr, "printjob: cannot open the printer\n");
    return 1;
  }
  CdddHandle* h = cddd_Open(printer);
  if (!h) {
    std::fprintf(stderr, "printjob: %s: cannot open the device data\n", data.c_str());
    ClosePrinter(printer);
    return 1;
  }

  // The model's default DEVMODE and printer data, as a new printer gets them.
  std::vector<BYTE> devmode(YNLDEVMODE_SIZE), printerData(PD_BLOCK_SIZE);
  const char* source = "the settings defaults";
  if (!cdm_SetDefaultDevmode(h, devmode.data(), printerData.data(), u"ombr C3500")) {
    source = "the device-data defaults of the DEVMODE options";
    std::fill(devmode.begin(), devmode.end(), 0);
    applyDefaults(h, devmode.data(), printerData.data());
    SHORT one = 1;
    ddm_SetValue(12, devmode.data(), printerData.data(), DDMT_SHORT, 2, &one);  // copies
  }

  KovlHeaderParams params{};
  params.pDevmode = devmode.data();
  params.pPrinterData = printerData.data();
  params.pDocumentName = u"Two pages";
  params.dwHardCodeCommands = 1;
  params.hPrinter = printer;

  int rc = 0;
  INT headSize = kovl_bufferSizeHead(h->pPrimary, h->pCompanion);
  INT tailSize = kovl_bufferSizeTail(h->pPrimary, h->pCompanion);
  if (headSize <= 0 || tailSize <= 0) {
    std::fprintf(stderr, "printjob: no header size (%d, %d)\n", headSize, tailSize);
    rc = 1;
  } else {
    std::vector<char> head(headSize), tail(tailSize);
    INT n = kovl_getKOVLCommandsHead(h->pPrimary, h->pCompanion, &params, head.data(), (DWORD)head.size());
    INT t = kovl_getKOVLCommandsTail(h->pPrimary, h->pCompanion, tail.data(), (DWORD)tail.size());
    if (n < 0 || t < 0) {
      std::fprintf(stderr, "printjob: the job header failed (%d, %d)\n", n, t);
      rc = 1;
    } else {
      std::printf("Printer \"ombr C3500\" installed in %s; DEVMODE from %s.\n", root.c_str(), source);
      std::printf("Job \"Two pages\", 2 pages: %d header bytes, %d tail bytes.\n\n", n, t);
      std::printf("---- job-control header ----\n%s", visible(head.data(), n).c_str());
      std::printf("---- page 1, page 2: PCL XL data (not yet produced) ----\n");
      std::printf("---- job tail ----\n%s", visible(tail.data(), t).c_str());
    }
  }
  cddd_Close(h);
  ClosePrinter(printer);
  return rc;
}

}  // namespace

int main(int argc, char** argv) {
  return toolio::runTool("printjob", [&] { return run(argc, argv); });
}
