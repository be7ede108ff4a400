// ombrprint: prints a document through the application device context, as
// an application does, and writes the spooled RAW job to a file.
//
//   ombrprint [options] [SCRIPT.yaml]
//     --model c35|m28   the sample model of the printer (default c35, colour)
//     --driver 2000|nt4 the driver generation the printer is installed with
//                       (default 2000): the Windows 2000/XP pair (ombrui,
//                       ombrgr) or the NT 4.0 trio (ombrui4, ombrkm4,
//                       ombrsp4), whose job the kernel-mode graphics DLL
//                       writes as a control stream that the spooler hands
//                       to the spooler-side DLL, which writes the PCL XL job
//     --set SETTING=VALUE  a document setting (repeatable) by its identifier
//                       or by the model's name for it, the value a number,
//                       a text or the name of one of its choices (--set
//                       'Pages per sheet=4'); a font setting takes FACE or
//                       FACE,POINTS. A value the driver changes is reported
//                       on standard error with the value it uses
//     --list-settings   lists the model's settings (identifier, the model's
//                       name, current value, choices) instead of printing
//     --fax-to NUMBER   a fax job (print type 5) to this recipient
//                       (repeatable; only on a model that faxes); the
//                       numbers become the printer's stored fax list. With
//                       several, each recipient gets a send sheet of its own
//                       and the driver sends the document once per
//                       recipient, each a spooler job and a file of its own
//                       (settings 376=1 and 379=0 unless given: 379=1 is one
//                       job with one send sheet for all, 376=0 one job
//                       without send sheet, the device dialling each number)
//     --pages N         pages of the built-in test document (default 3)
//     --stamp-bitmap FILE  the bitmap stamp (a BMP file; setting 1857 names
//                       its copy in the machine), drawn on every page when
//                       a stamp is chosen (297, the file's name unless
//                       given), it has no text (299) and a scale (1856,
//                       tenths of a percent, 1000 unless given); with
//                       --properties the file is only copied in, for the
//                       bitmap editor
//     --form-reentry FILE  sends the captured form file again, to register
//                       the form on the device, instead of printing (the file
//                       is copied into the machine's form folder first)
//     -o FILE           the job file (default out/job.prn); a document the
//                       driver sends as several spooler jobs (a fax sent
//                       once per recipient) is written to numbered files,
//                       FILE with -1, -2, ... before its extension
//     --properties document|printer  shows that property sheet instead of
//                       printing (sheets.h): every page visited, a PNG and a
//                       dump of each written to --pictures DIR, the actions
//                       of --ui-script FILE (ui_script.h) run, the settings
//                       that changed printed
//     --devmode FILE    the application's DEVMODE (as --devmode-out writes
//                       it) instead of the model's defaults; --set applies
//                       on top of it
//     --devmode-out FILE  with --properties document: the DEVMODE the sheet
//                       returns on OK, to print with through --devmode
//     --root DIR        keep the machine root in DIR between runs; the
//                       printer is installed at its first use only
//     --build DIR       the build folder holding lib/, bin/ and share/
// Without a script the built-in test document is printed (script.h).
// Settings of the non-device data (the stamp bitmap and its scale, among
// others) are stored as the user's non-device data, which the
// printer-interface DLL merges into the job at the start of the document.
// The document goes through the printer's document events: the
// printer-interface DLL merges the DEVMODE given here as an application's and,
// as the application allows the job to be spooled as EMF (setting 1333 on
// unless --set says otherwise), builds the job-control header itself and
// hands it to the graphics DLL.
// A printer-interface DLL without document events (both ombrui and
// ombrui4 have them) leaves the job-control header to the graphics DLL, draws no stamps,
// watermarks or header texts, and cannot hand fax recipients to the job:
// the summary says so, and --fax-to is refused on such a path.
// Exit status: 0 printed, 1 an input is missing, unreadable or unfit, or
// the job failed (the file or reason on standard error), 2 wrong usage or a
// script error (with its line).
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "cddd/cddd.h"
#include "defaults/cdm_defaults.h"
#include "formreentry.h"
#include "merge/cdm_merge.h"
#include "model_settings.h"
#include "nondev/nondev.h"
#include "plat/control.h"
#include "plat/module.h"
#include "plat/win.h"
#include "plat/winddiui.h"
#include "printerdata/printerdata.h"
#include "script.h"
#include "settings/ddm_access.h"
#include "settings/ddm_layout.h"
#include "sheets.h"
#include "startup/startup.h"
#include "toolio.h"
#include "ui_script.h"
#include "util/qmlib.h"

namespace {

using namespace ombrprint;

// Settings this tool gives the document by number: the print type, the fax
// send sheet (on, one for all recipients) and recipient count, EMF spooling,
// the stamp, a bitmap stamp's scale (tenths of a percent) and file.
constexpr WORD kJobType = 334, kFaxSendSheet = 376, kFaxOneSheetForAll = 379, kFaxRecipients = 380,
               kEmfSpool = 1333, kStamp = 297, kStampScale = 1856, kStampBitmap = 1857;

// Where --stamp-bitmap puts its copy in the machine.
const char16_t kStampBitmapPath[] = u"C:\\ombrprint\\stamp.bmp";

// The document-handling library is not part of this system; the harness
// answers its calls with fixed owner texts, as a device's own library would.
BOOL WINAPI docNup(WORD code, char* out, WORD* size, WORD*) {
  std::snprintf(out, *size, "@NLPP=%u", code);
  return TRUE;
}
BOOL WINAPI docHost(char* out, WORD* size, WORD*) {
  std::snprintf(out, *size, "@HOAD=127.0.0.1");
  return TRUE;
}
BOOL WINAPI docOwnerEx(WORD kind, WORD, WORD, char* out, WORD* size, DWORD, WORD*) {
  std::snprintf(out, *size, "@JOAU=%u", kind);
  return TRUE;
}
BOOL WINAPI docOwnerInput(WORD kind, char*, WORD, WORD, char* out, WORD* size, WORD*) {
  std::snprintf(out, *size, "@JOAU=%u", kind);
  return TRUE;
}
BOOL WINAPI docOwnerHost(WORD, char*, WORD, char* out, WORD* size, WORD*) {
  std::snprintf(out, *size, "DEMOHOST\\demo");
  return TRUE;
}

struct Usage : std::runtime_error {
  using std::runtime_error::runtime_error;
};
struct Failed : std::runtime_error {
  using std::runtime_error::runtime_error;
};

const char kUsage[] =
    "usage: ombrprint [--model c35|m28] [--driver 2000|nt4] [--set SETTING=VALUE]...\n"
    "                 [--fax-to NUMBER]...\n"
    "                 [--pages N] [--stamp-bitmap FILE] [--devmode FILE] [-o FILE] [--root DIR]\n"
    "                 [--build DIR] [SCRIPT.yaml]\n"
    "       ombrprint [--model c35|m28] [--set SETTING=VALUE]... --form-reentry FILE [-o FILE] ...\n"
    "       ombrprint [--model c35|m28] [--driver 2000|nt4] [--set SETTING=VALUE]...\n"
    "                 --properties document|printer [--pictures DIR] [--ui-script FILE]\n"
    "                 [--devmode FILE] [--devmode-out FILE]\n"
    "Prints the built-in test document (or the drawing script) through the\n"
    "application device context of a sample printer and writes the spooled job\n"
    "to FILE (default out/job.prn); --driver nt4 prints through the NT 4.0\n"
    "drivers (kernel-mode graphics DLL, control stream, spooler-side DLL)\n"
    "instead of the Windows 2000/XP ones; --form-reentry sends a captured form file\n"
    "again instead. When the driver sends the document as several spooler jobs\n"
    "(a fax sent once per recipient), job N is written to FILE with -N before\n"
    "its extension (out/job-1.prn, out/job-2.prn, ...).\n"
    "--properties opens the document or printer property sheet headless, visits\n"
    "every page (a PNG and a text dump of each into DIR), runs the UI script's\n"
    "actions (lines: page NAME, type ID TEXT, select ID LINE, click ID, ok,\n"
    "cancel, picture NAME, file PATH), closes the sheet with OK and prints the settings that changed;\n"
    "--devmode-out keeps the DEVMODE it returns, which --devmode prints with.\n"
    "       ombrprint [--model c35|m28] [--set SETTING=VALUE]... --list-settings\n"
    "lists the model's settings: identifier, the model's name, current value and\n"
    "choices. --set takes a setting by identifier or name and a value by number,\n"
    "text or choice name (--set 'Pages per sheet=4'); a value the driver changes\n"
    "is reported on standard error.\n"
    "--fax-to (a model that faxes) with several numbers gives each recipient a send\n"
    "sheet and a spooler job of its own (settings 376=1, 379=0 unless given).\n"
    "--stamp-bitmap draws the bitmap on every page: it sets the stamp (297) to the\n"
    "file's name and its scale (1856, tenths of a percent) to 1000 unless given;\n"
    "the stamp text (299) must stay empty.\n";

struct Model {
  const char* key;
  const char* printer;
  const char* description;
  std::vector<const char*> files;
};
const Model kModels[] = {
    {"c35", "ombr C35", "colour multifunction (ombrc35.ddd)", {"ombrc35.ddd"}},
    {"m28", "ombr M28", "monochrome fax (ombrm28.ddd)", {"ombrm28.ddd", "ombrm28x.ddd", "ombrfax.frm"}},
};

// A driver generation: the printer's driver version, its DLLs and how the
// summary names the path.
struct Driver {
  const char* key;
  DWORD version;
  const char* ui;
  const char* path;
};
const Driver kDrivers[] = {
    {"2000", 3, "ombrui.dll",
     "Windows 2000/XP: ombrui (document events) -> ombrgr (graphics DLL) -> spooler"},
    {"nt4", 2, "ombrui4.dll",
     "Windows NT 4.0: ombrkm4 (kernel-mode graphics DLL) -> control stream -> ombrsp4 (spooler side) -> "
     "spooler"},
};

struct Options {
  const Model* model = &kModels[0];
  const Driver* driver = &kDrivers[0];
  // --set: the setting (its identifier or the model's name for it) and
  // the value (a number, a text, or the name of one of its choices).
  std::vector<std::pair<std::string, std::string>> settings;
  bool listSettings = false;
  std::vector<std::string> faxTo;
  int pages = 3;
  std::string output = "out/job.prn";
  std::string root;
  std::string build = OMBR_BUILD_DIR;
  std::string script;
  std::string stampBitmap;
  std::string formReentry;
  std::string properties;  // "document" or "printer": show that sheet instead of printing
  std::string pictures;
  std::string uiScript;
  std::string devmodeIn;
  std::string devmodeOut;
};

Options parse(int argc, char** argv) {
  Options o;
  auto value = [&](int& i) -> std::string {
    if (i + 1 >= argc) throw Usage(std::string(argv[i]) + " needs a value");
    return argv[++i];
  };
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--model") {
      const std::string m = value(i);
      o.model = nullptr;
      for (const Model& k : kModels)
        if (m == k.key) o.model = &k;
      if (!o.model) throw Usage("unknown model " + m + " (c35 or m28)");
    } else if (a == "--driver") {
      const std::string d = value(i);
      o.driver = nullptr;
      for (const Driver& k : kDrivers)
        if (d == k.key) o.driver = &k;
      if (!o.driver) throw Usage("unknown driver " + d + " (2000 or nt4)");
    } else if (a == "--set") {
      const std::string s = value(i);
      const size_t eq = s.find('=');
      if (eq == std::string::npos || eq == 0)
        throw Usage("--set " + s + ": SETTING=VALUE is expected (a setting's identifier or name)");
      o.settings.push_back({s.substr(0, eq), s.substr(eq + 1)});
    } else if (a == "--list-settings") {
      o.listSettings = true;
    } else if (a == "--fax-to") {
      const std::string n = value(i);
      if (n.empty() || n.size() > 128 || n.find_first_not_of("0123456789*#+-(),./ ") != std::string::npos)
        throw Usage("--fax-to " + n + ": a fax number (digits and dialling marks) is expected");
      if (o.faxTo.size() == 99) throw Usage("--fax-to: at most 99 recipients");
      o.faxTo.push_back(n);
    } else if (a == "--pages") {
      const std::string s = value(i);
      char* end = nullptr;
      const long n = std::strtol(s.c_str(), &end, 10);
      if (s.empty() || *end || n < 1 || n > 1000) throw Usage("--pages " + s + ": 1 to 1000 pages");
      o.pages = (int)n;
    } else if (a == "--stamp-bitmap") {
      o.stampBitmap = value(i);
    } else if (a == "--form-reentry") {
      o.formReentry = value(i);
    } else if (a == "--properties") {
      o.properties = value(i);
      if (o.properties != "document" && o.properties != "printer")
        throw Usage("--properties " + o.properties + ": document or printer");
    } else if (a == "--pictures") {
      o.pictures = value(i);
    } else if (a == "--ui-script") {
      o.uiScript = value(i);
    } else if (a == "-o") {
      o.output = value(i);
    } else if (a == "--devmode") {
      o.devmodeIn = value(i);
    } else if (a == "--devmode-out") {
      o.devmodeOut = value(i);
    } else if (a == "--root") {
      o.root = value(i);
    } else if (a == "--build") {
      o.build = value(i);
    } else if (a.size() > 1 && a[0] == '-') {
      throw Usage("unknown option " + a);
    } else if (o.script.empty()) {
      o.script = a;
    } else {
      throw Usage("unexpected argument " + a);
    }
  }
  if (!o.properties.empty() && (!o.script.empty() || !o.faxTo.empty() || !o.formReentry.empty()))
    throw Usage("--properties prints nothing: no script, --fax-to or --form-reentry with it");
  if (o.properties.empty() && (!o.pictures.empty() || !o.uiScript.empty() || !o.devmodeOut.empty()))
    throw Usage("--pictures, --ui-script and --devmode-out go with --properties");
  if (!o.devmodeOut.empty() && o.properties != "document")
    throw Usage("--devmode-out: only the document sheet returns a DEVMODE");
  if (o.listSettings && (!o.properties.empty() || !o.formReentry.empty() || !o.script.empty()))
    throw Usage("--list-settings prints nothing: no script, --properties or --form-reentry with it");
  if (!o.formReentry.empty() && (!o.script.empty() || !o.faxTo.empty() || !o.stampBitmap.empty()))
    throw Usage("--form-reentry prints nothing: no script, --fax-to or --stamp-bitmap with it");
  return o;
}

// ---- the machine -------------------------------------------------------------------------

struct MachineRoot {
  std::string path;
  bool keep = false;
  explicit MachineRoot(const std::string& given) {
    if (!given.empty()) {
      std::error_code ec;
      std::filesystem::create_directories(given, ec);
      path = std::filesystem::absolute(given, ec).string();
      if (ec || !std::filesystem::is_directory(path)) throw Failed(given + ": cannot make the machine root");
      keep = true;
      return;
    }
    std::string pattern = (std::filesystem::temp_directory_path() / "ombr-print-XXXXXX").string();
    if (!mkdtemp(pattern.data())) throw Failed(pattern + ": " + std::strerror(errno));
    path = pattern;
  }
  ~MachineRoot() {
    if (keep) return;
    std::error_code ec;
    std::filesystem::remove_all(path, ec);
  }
};

std::u16string wide(const std::string& s) { return std::u16string(s.begin(), s.end()); }

// The model's default settings with those given: the whole DEVMODE and the
// printer data.
struct Settings {
  std::vector<BYTE> whole = std::vector<BYTE>(YNLDEVMODE_SIZE);
  std::vector<BYTE> pd = std::vector<BYTE>(PD_BLOCK_SIZE);
  bool nonDevice = false;           // a setting of the non-device data was given
  std::vector<ModelSetting> model;  // the model's settings by name
  // The DEVMODE as an application gets it (the first 1580 bytes, with room
  // for the application margins).
  std::vector<BYTE> application() const {
    std::vector<BYTE> dm(whole.begin(), whole.begin() + YNLDEVMODE_DEVICE_SIZE);
    dm.resize(YNLDEVMODE_DEVICE_SIZE + 16, 0);
    return dm;
  }
};

// An application's DEVMODE kept in a file (--devmode-out) over the
// device part of the defaults: the public part and the driver's, as an
// application hands them back. The file must be one whole DEVMODE of this
// driver.
void applicationDevmode(const std::string& path, std::vector<BYTE>& whole) {
  // Never more than a DEVMODE of this driver can be is read.
  std::vector<BYTE> bytes;
  if (std::string e =
          toolio::readFileUpTo(path, bytes, YNLDEVMODE_DEVICE_SIZE + 16, "a DEVMODE of this driver");
      !e.empty())
    throw Failed("--devmode " + e);
  if (bytes.size() < YNLDEVMODE_DEVICE_SIZE)
    throw Failed("--devmode " + path + ": not a DEVMODE of this driver (" + std::to_string(bytes.size()) +
                 " bytes)");
  DEVMODEW header{};
  std::memcpy(&header, bytes.data(), sizeof header < bytes.size() ? sizeof header : bytes.size());
  if ((DWORD)header.dmSize + header.dmDriverExtra != YNLDEVMODE_DEVICE_SIZE)
    throw Failed("--devmode " + path + ": its sizes do not describe a DEVMODE of this driver");
  std::copy_n(bytes.begin(), YNLDEVMODE_DEVICE_SIZE, whole.begin());
}

// The printer-interface module loaded for its texts and entry points.
struct InterfaceModule {
  HMODULE module = nullptr;
  explicit InterfaceModule(const Options& o) {
    const std::u16string ui = wide(plat_DriverDirectory(o.driver->version)) + wide(o.driver->ui);
    module = LoadLibraryW((LPCWSTR)ui.c_str());
    if (!module) throw Failed("the printer-interface DLL cannot be loaded");
  }
  ~InterfaceModule() { FreeLibrary(module); }
};

// A setting given by its identifier or by the model's name for it.
WORD settingId(const std::string& key, const std::vector<ModelSetting>& model) {
  char* end = nullptr;
  const unsigned long id = std::strtoul(key.c_str(), &end, 0);
  if (!key.empty() && std::isdigit((unsigned char)key[0]) && !*end) {
    if (id == 0 || id > 0xFFFF) throw Usage("--set " + key + ": a setting identifier is 1 to 65535");
    return (WORD)id;
  }
  if (const ModelSetting* m = findSetting(model, key)) return m->id;
  throw Usage("--set " + key +
              ": the model has no setting of that name (ombrprint --list-settings lists them)");
}

// How --set names a setting in messages: "12 (Copies)".
std::string settingLabel(WORD id, const std::vector<ModelSetting>& model) {
  const ModelSetting* m = findSetting(model, id);
  return std::to_string(id) + (m ? " (" + m->name + ")" : std::string());
}

// Sets one setting from the text --set gives: a choice's name, a number, a
// text or a font.
void applySetting(Settings& st, WORD id, const std::string& text) {
  std::vector<BYTE>& whole = st.whole;
  std::vector<BYTE>& pd = st.pd;
  const std::string label = "--set " + settingLabel(id, st.model);
  const DdmGroupRow* group = nullptr;
  const DdmTableRow* row = ddm_FindRow(id, &group);
  if (!row || !group) throw Usage(label + ": no such setting");
  if (group->area != DDMA_DEVMODE && group->area != DDMA_NONDEV)
    throw Usage(label + ": not a setting of the document's DEVMODE");
  if (group->area == DDMA_NONDEV) st.nonDevice = true;
  const WORD type = row->presented ? row->presented : row->type;
  const ModelSetting* m = findSetting(st.model, id);
  const ModelChoice* choice = m ? findChoice(*m, text) : nullptr;
  INT r = -1;
  if (type == DDMT_STRING) {
    const std::u16string v = choice && choice->isText ? choice->text : wide(text);
    r = ctl_SetDDMValue(whole.data(), pd.data(), id, type, (DWORD_PTR)v.c_str());
  } else if (type == DDMT_BOOL || type == DDMT_SHORT || type == DDMT_WORD || type == DDMT_LONG ||
             type == DDMT_DWORD || type == DDMT_BYTE || type == DDMT_INT) {
    long long v = 0;
    if (choice && !choice->isText) {
      v = choice->number;
    } else {
      char* end = nullptr;
      v = std::strtoll(text.c_str(), &end, 0);
      if (text.empty() || *end)
        throw Usage(label + "=" + text + ": a number" + (m && !m->range ? " or the name of a choice" : "") +
                    " is expected");
    }
    r = ctl_SetDDMValue(whole.data(), pd.data(), id, type == DDMT_INT ? DDMT_LONG : type, (DWORD_PTR)v);
  } else if (type == DDMT_LOGFONT) {
    // FACE or FACE,POINTS: the face and the height of the setting's font.
    const size_t comma = text.rfind(',');
    const std::string face = text.substr(0, comma);
    long points = 0;
    if (comma != std::string::npos) {
      char* end = nullptr;
      const std::string n = text.substr(comma + 1);
      points = std::strtol(n.c_str(), &end, 10);
      if (n.empty() || *end || points < 1 || points > 1000)
        throw Usage(label + "=" + text + ": FACE,POINTS with 1 to 1000 points");
    }
    if (face.empty() || face.size() >= LF_FACESIZE)
      throw Usage(label + "=" + text + ": a face name of 1 to 31 characters");
    WORD t = 0;
    DWORD size = 0;
    DWORD_PTR current = 0;
    LOGFONTW lf{};
    if (ddm_GetValue(id, whole.data(), pd.data(), &t, &size, &current) == DDM_OK && current)
      std::memcpy(&lf, (const void*)current, sizeof lf);
    std::memset(lf.lfFaceName, 0, sizeof lf.lfFaceName);
    for (size_t i = 0; i < face.size(); ++i) lf.lfFaceName[i] = (WCHAR)(unsigned char)face[i];
    if (points) lf.lfHeight = points;
    const LOGFONTW* block = &lf;
    r = ddm_SetValue(id, whole.data(), pd.data(), DDMT_LOGFONT, sizeof lf, &block) == DDM_OK ? 0 : -1;
  } else {
    throw Usage(label + ": this kind of setting cannot be given here");
  }
  if (r != 0) throw Usage(label + "=" + text + ": the value is refused");
}

// A setting's value as text, by its choice's name where the model has one.
std::string valueText(const Settings& st, const std::vector<BYTE>& devmode, WORD id) {
  const DdmGroupRow* group = nullptr;
  const DdmTableRow* row = ddm_FindRow(id, &group);
  if (!row || !group) return "?";
  const WORD type = row->presented ? row->presented : row->type;
  WORD t = 0;
  DWORD size = 0;
  DWORD_PTR v = 0;
  std::vector<BYTE> copy(devmode);
  copy.resize(YNLDEVMODE_SIZE, 0);
  if (ddm_GetValue(id, copy.data(), const_cast<BYTE*>(st.pd.data()), &t, &size, &v) != DDM_OK) return "?";
  const ModelSetting* m = findSetting(st.model, id);
  if (type == DDMT_STRING) {
    std::u16string text;
    for (const BYTE* p = (const BYTE*)v; p && size >= 2; p += 2, size -= 2) {
      char16_t c;
      std::memcpy(&c, p, 2);
      if (!c) break;
      text += c;
    }
    return "\"" + utf8(text) + "\"";
  }
  if (type == DDMT_LOGFONT) return "(a font)";
  int64_t n = (int64_t)(uint32_t)v;
  if (type == DDMT_SHORT) n = (int16_t)(uint16_t)v;
  if (type == DDMT_WORD) n = (uint16_t)v;
  if (type == DDMT_BYTE) n = (uint8_t)v;
  if (type == DDMT_LONG || type == DDMT_INT) n = (int32_t)(uint32_t)v;
  const ModelChoice* c = m ? findChoice(*m, n) : nullptr;
  return c && c->name != std::to_string(n) ? c->name + " (" + std::to_string(n) + ")" : std::to_string(n);
}

// What the driver makes of the DEVMODE when it merges it as an
// application's: the settings a check refuses keep the model's defaults.
std::vector<BYTE> mergedByDriver(CdddHandle* h, HANDLE printer, const std::vector<BYTE>& defaults,
                                 const Settings& st) {
  std::vector<BYTE> merged(defaults), given(st.whole), pd(st.pd);
  if (cdm_ModifyDevmode(h, merged.data(), given.data(), pd.data(), printer, CDM_MODE_CHECK) != 1) return {};
  return merged;
}

Settings documentSettings(const Options& o, HANDLE printer) {
  CdddHandle* h = cddd_Open(printer);
  if (!h) throw Failed("the printer's device data cannot be opened");
  struct Close {
    CdddHandle* h;
    ~Close() { cddd_Close(h); }
  } close{h};
  Settings st;
  std::vector<BYTE>& whole = st.whole;
  std::vector<BYTE>& pd = st.pd;
  const std::u16string name = wide(o.model->printer);
  const INT made = cdm_SetDefaultDevmode(h, whole.data(), pd.data(), (LPCWSTR)name.c_str());
  if (made != 1) throw Failed("the model's default settings cannot be made");
  const std::vector<BYTE> defaults = whole;
  const InterfaceModule ui(o);
  st.model = modelSettings(printer, h, ui.module, whole.data(), pd.data());
  if (!o.devmodeIn.empty()) applicationDevmode(o.devmodeIn, whole);
  // The defaults leave the scale (setting 11) at 0, which the graphics DLL
  // takes literally (0 logical pixels per inch); an application's DEVMODE
  // says 100 %.
  if (ctl_GetDDMValue(whole.data(), pd.data(), 11, DDMT_SHORT) == 0)
    ctl_SetDDMValue(whole.data(), pd.data(), 11, DDMT_SHORT, 100);
  // The job may be spooled as EMF: the printer-interface DLL builds its
  // header.
  ctl_SetDDMValue(whole.data(), pd.data(), kEmfSpool, DDMT_BOOL, 1);

  std::vector<std::pair<WORD, std::string>> settings;
  for (const auto& [key, text] : o.settings) settings.push_back({settingId(key, st.model), text});
  auto given = [&](WORD id) {
    return std::any_of(settings.begin(), settings.end(), [&](const auto& s) { return s.first == id; });
  };
  if (!o.faxTo.empty()) {
    // Only a model whose print types offer a fax sends one.
    if (qmLib_WhatDevice(h) != QMLIB_DEVICE_FAX)
      throw Usage(std::string("--fax-to: the model ") + o.model->key + " (" + o.model->description +
                  ") does not send faxes");
    ctl_SetDDMValue(whole.data(), pd.data(), kJobType, DDMT_WORD, 5);
    ctl_SetDDMValue(whole.data(), pd.data(), kFaxRecipients, DDMT_WORD, o.faxTo.size());
    // Each address its own spooler job: a send sheet for each recipient
    // makes the driver send the document once per address.
    if (o.faxTo.size() > 1) {
      if (!given(kFaxSendSheet)) settings.insert(settings.begin(), {kFaxSendSheet, "1"});
      if (!given(kFaxOneSheetForAll)) settings.insert(settings.begin(), {kFaxOneSheetForAll, "0"});
    }
  }
  if (!o.stampBitmap.empty()) {
    const std::u16string path = kStampBitmapPath;
    settings.push_back({kStampBitmap, std::string(path.begin(), path.end())});
    // A bitmap stamp is drawn at its scale (0 draws nothing) when a stamp is
    // chosen and it has no text. The sheet only offers the file.
    if (o.properties.empty() && !given(kStampScale)) settings.insert(settings.begin(), {kStampScale, "1000"});
    if (o.properties.empty() && !given(kStamp))
      settings.insert(settings.begin(), {kStamp, std::filesystem::path(o.stampBitmap).stem().string()});
  }
  for (const auto& [id, text] : settings) applySetting(st, id, text);

  // Whatever the driver does not take as given is said, with what it uses.
  const std::vector<BYTE> merged = mergedByDriver(h, printer, defaults, st);
  if (!merged.empty()) {
    const std::vector<BYTE>& mine = st.whole;
    for (const auto& [key, text] : o.settings) {
      const WORD id = settingId(key, st.model);
      const DdmGroupRow* group = nullptr;
      if (!ddm_FindRow(id, &group) || !group || group->area != DDMA_DEVMODE) continue;
      const std::string before = valueText(st, mine, id), after = valueText(st, merged, id);
      if (before != after)
        std::fprintf(stderr, "ombrprint: --set %s=%s: the driver uses %s instead of %s\n",
                     settingLabel(id, st.model).c_str(), text.c_str(), after.c_str(), before.c_str());
    }
  }
  return st;
}

// The non-device data given by --set become the user's, which the
// printer-interface DLL takes at the start of the document; the NT 4.0
// driver keeps no user's copy and takes the printer's.
void storeNonDevice(const Options& o, const Settings& st) {
  if (!st.nonDevice) return;
  const std::u16string name = wide(o.model->printer);
  // The per-user store may first give the printer its identifier.
  PRINTER_DEFAULTSW all{nullptr, nullptr, PRINTER_ALL_ACCESS};
  HANDLE printer = nullptr;
  if (!OpenPrinterW((LPWSTR)name.c_str(), &printer, &all))
    throw Failed("the printer cannot be opened to change");
  const INT place = o.driver->version == 2 ? NONDEV_PLACE_PRINTER : NONDEV_PLACE_USER;
  const BOOL saved =
      nonDev_SaveNonDevDat(printer, nullptr, place, nullptr, 0, st.whole.data() + YNLDEVMODE_NONDEV_OFFSET);
  ClosePrinter(printer);
  if (!saved) throw Failed("the non-device settings cannot be stored for the user");
}

// The largest drawing script and UI script read: the reading stops there,
// so that a device such as /dev/zero or a huge file costs no more.
constexpr size_t kMaxScriptBytes = size_t(64) << 20;
constexpr size_t kMaxUiScriptBytes = size_t(1) << 20;

// An input file's text, or Failed naming the file and the reason.
std::string readInput(const std::string& path, size_t limit, const std::string& what) {
  std::vector<uint8_t> bytes;
  if (std::string e = toolio::readFileUpTo(path, bytes, limit, what); !e.empty()) throw Failed(e);
  return std::string(bytes.begin(), bytes.end());
}

// Copies a host file into the machine (its folder made when missing).
void copyIn(const std::string& host, const std::u16string& path) {
  std::error_code ec;
  if (!std::filesystem::is_regular_file(host, ec))
    throw Failed(host + (std::filesystem::exists(host, ec) ? ": not a regular file" : ": no such file"));
  const std::string to = plat_HostPath(std::string(path.begin(), path.end()).c_str());
  std::filesystem::create_directories(std::filesystem::path(to).parent_path(), ec);
  if (!std::filesystem::copy_file(host, to, std::filesystem::copy_options::overwrite_existing, ec))
    throw Failed(host + ": cannot be copied into the machine (" + ec.message() + ")");
}

// The printer's stored fax list: the recipients of --fax-to.
void storeFaxList(const Options& o) {
  const std::u16string name = wide(o.model->printer);
  PRINTER_DEFAULTSW all{nullptr, nullptr, PRINTER_ALL_ACCESS};
  HANDLE printer = nullptr;
  if (!OpenPrinterW((LPWSTR)name.c_str(), &printer, &all))
    throw Failed("the printer cannot be opened to change");
  const WORD count = (WORD)o.faxTo.size();
  std::vector<BYTE> list(FaxAddressSize(count), 0);
  FaxAddressHeader head{};
  std::memcpy(head.szTag, u"DFAX001", sizeof(u"DFAX001"));
  head.wCount = count;
  std::memcpy(list.data(), &head, sizeof head);
  for (WORD i = 0; i < count; ++i) {
    FaxAddressEntry e{};
    e.wAddressKind = 1;
    const std::u16string number = wide(o.faxTo[i]);
    std::memcpy(e.szNumber, number.c_str(), number.size() * sizeof(WCHAR));
    std::memcpy(list.data() + FAX_HEADER_SIZE + (size_t)FAX_ENTRY_SIZE * i, &e, sizeof e);
  }
  // Stored as the printer data keeps it: the size, then parts of 768 bytes.
  const DWORD size = (DWORD)list.size();
  bool ok = SetPrinterDataW(printer, (LPWSTR)u"FaxSendListSize", REG_DWORD, (LPBYTE)&size, sizeof size) ==
            ERROR_SUCCESS;
  for (DWORD part = 1, done = 0; ok && done < size; ++part) {
    const DWORD chunk = std::min<DWORD>(768, size - done);
    const std::u16string value = u"FaxSendList" + wide(std::to_string(part));
    ok = SetPrinterDataW(printer, (LPWSTR)value.c_str(), REG_BINARY, list.data() + done, chunk) ==
         ERROR_SUCCESS;
    done += chunk;
  }
  ClosePrinter(printer);
  if (!ok) throw Failed("the fax recipients cannot be stored with the printer");
}

// The driver version of an installed printer, 0 when it cannot be read.
DWORD driverVersionOf(HANDLE printer) {
  DWORD needed = 0;
  GetPrinterDriverW(printer, nullptr, 2, nullptr, 0, &needed);
  if (needed < sizeof(DRIVER_INFO_2W)) return 0;
  std::vector<BYTE> info(needed);
  if (!GetPrinterDriverW(printer, nullptr, 2, info.data(), needed, &needed)) return 0;
  return ((const DRIVER_INFO_2W*)info.data())->cVersion;
}

// Whether the spooler keeps a DEVMODE for the printer.
bool holdsDevmode(HANDLE printer) {
  DWORD needed = 0;
  GetPrinterW(printer, 2, nullptr, 0, &needed);
  if (needed < sizeof(PRINTER_INFO_2W)) return false;
  std::vector<BYTE> info(needed);
  if (!GetPrinterW(printer, 2, info.data(), needed, &needed)) return false;
  return ((const PRINTER_INFO_2W*)info.data())->pDevMode != nullptr;
}

HANDLE installed(const Options& o, const std::string& build) {
  const std::u16string name = wide(o.model->printer);
  HANDLE printer = nullptr;
  if (OpenPrinterW((LPWSTR)name.c_str(), &printer, nullptr)) {
    // A kept machine root may hold the printer with the other driver
    // generation, or one installed without its DEVMODE by an earlier
    // version of this tool: it is installed again as asked for.
    if (driverVersionOf(printer) == o.driver->version && holdsDevmode(printer)) return printer;
    ClosePrinter(printer);
    printer = nullptr;
  }
  const std::string dir8 = plat_DriverDirectory(o.driver->version);
  if (!plat_InstallDriverFiles((const WCHAR*)wide(dir8).c_str(), build.c_str()))
    std::fprintf(stderr, "ombrprint: note: not every deliverable could be copied from %s\n", build.c_str());
  std::vector<std::string> files;
  for (const char* f : o.model->files) files.push_back(build + "/share/" + f);
  std::vector<const char*> copies;
  for (const auto& f : files) copies.push_back(f.c_str());
  copies.push_back(nullptr);
  PlatPrinterSetup setup{};
  setup.name = o.model->printer;
  setup.driverVersion = o.driver->version;
  setup.dataFile = o.model->files[0];
  setup.copyFiles = copies.data();
  // The printer's own DEVMODE, which the spooler keeps from installation on
  // and the property sheets start from: a printer first used for a job is
  // opened in its sheets later on the same machine.
  DEVMODEW dm{};
  dm.dmSpecVersion = o.driver->version == 2 ? 0x400 : 0x401;
  dm.dmSize = sizeof dm;
  setup.devmode = &dm;
  setup.devmodeSize = sizeof dm;
  if (!plat_InstallPrinter(&setup)) throw Failed("the printer cannot be installed from " + files[0]);
  if (!OpenPrinterW((LPWSTR)name.c_str(), &printer, nullptr)) throw Failed("the printer cannot be opened");
  // On NT 4.0 the printer-interface DLL records the spooler-side DLL's name
  // from the device data in the printer data when the printer is set up;
  // the spooler then routes the kernel-mode DLL's jobs through that DLL.
  if (o.driver->version == 2 && !SetSPLUMName(printer)) {
    ClosePrinter(printer);
    throw Failed("the spooler-side DLL cannot be registered with the printer");
  }
  return printer;
}

// Whether the installed printer-interface DLL has document events.
bool hasDocumentEvents(const Options& o) {
  const std::u16string ui = wide(plat_DriverDirectory(o.driver->version)) + wide(o.driver->ui);
  HMODULE module = LoadLibraryW((LPCWSTR)ui.c_str());
  if (!module) return false;
  const bool has = GetProcAddress(module, "DrvDocumentEvent") != nullptr;
  FreeLibrary(module);
  return has;
}

// The summary's first lines: the printer and the path the job took.
void printPath(const Options& o, bool events) {
  std::printf("Printer:  \"%s\", %s\n", o.model->printer, o.model->description);
  std::printf("Path:     %s\n", o.driver->path);
  if (!events)
    std::printf("Events:   none: %s has no document events (no stamps, watermarks or header texts drawn)\n",
                o.driver->ui);
}

// ---- drawing -------------------------------------------------------------------------------

class Painter {
 public:
  Painter(HDC dc) : dc_(dc) {
    dpiX_ = GetDeviceCaps(dc, LOGPIXELSX);
    dpiY_ = GetDeviceCaps(dc, LOGPIXELSY);
    if (dpiX_ <= 0 || dpiY_ <= 0) throw Failed("the printer reports no resolution");
  }
  int x(double pt) const { return (int)std::lround(pt * dpiX_ / 72.0); }
  int y(double pt) const { return (int)std::lround(pt * dpiY_ / 72.0); }
  POINT at(const Point& p) const { return POINT{x(p.x), y(p.y)}; }

  void page(const Page& p) {
    SelectClipRgn(dc_, nullptr);
    for (const Item& it : p.items) {
      if (!draw(it)) {
        const DWORD e = GetLastError();
        throw Failed((it.line ? "line " + std::to_string(it.line) + ": " : std::string()) +
                     "the drawing failed (error " + std::to_string(e) + ")");
      }
    }
    SelectClipRgn(dc_, nullptr);
  }

 private:
  static COLORREF rgb(uint32_t c) { return RGB((c >> 16) & 0xFF, (c >> 8) & 0xFF, c & 0xFF); }

  HPEN makePen(const PenSpec& p) const {
    if (p.null) return (HPEN)GetStockObject(NULL_PEN);
    const int w = std::max(0, x(p.width));
    if (w <= 1 && p.cap == 0 && p.join == 0) return CreatePen(p.style, w, rgb(p.colour));
    LOGBRUSH lb{BS_SOLID, rgb(p.colour), 0};
    const DWORD caps[] = {PS_ENDCAP_ROUND, PS_ENDCAP_SQUARE, PS_ENDCAP_FLAT};
    const DWORD joins[] = {PS_JOIN_ROUND, PS_JOIN_BEVEL, PS_JOIN_MITER};
    return ExtCreatePen(PS_GEOMETRIC | (DWORD)p.style | caps[p.cap] | joins[p.join], (DWORD)std::max(1, w),
                        &lb, 0, nullptr);
  }
  static HBRUSH makeBrush(const BrushSpec& b) {
    if (b.null) return (HBRUSH)GetStockObject(NULL_BRUSH);
    if (b.hatch >= 0) return CreateHatchBrush(b.hatch, rgb(b.colour));
    return CreateSolidBrush(rgb(b.colour));
  }

  // Selects the object for the lifetime of the guard, then deletes it.
  struct Selected {
    HDC dc;
    HGDIOBJ obj, old;
    Selected(HDC d, HGDIOBJ o) : dc(d), obj(o), old(o ? SelectObject(d, o) : nullptr) {}
    ~Selected() {
      if (old) SelectObject(dc, old);
      if (obj) DeleteObject(obj);
    }
    bool ok() const { return obj && old; }
  };

  bool draw(const Item& it) {
    switch (it.kind) {
      case Item::Text:
        return text(it);
      case Item::Picture:
        return image(it);
      case Item::Clip:
        return clip(it);
      default:
        return shape(it);
    }
  }

  bool text(const Item& it) {
    LOGFONTW lf{};
    lf.lfHeight = -std::max(1, y(it.size));
    lf.lfWeight = it.bold ? FW_BOLD : FW_NORMAL;
    lf.lfItalic = it.italic;
    lf.lfUnderline = it.underline;
    lf.lfStrikeOut = it.strikeout;
    lf.lfEscapement = lf.lfOrientation = (LONG)std::lround(it.angle * 10);
    std::memcpy(lf.lfFaceName, it.font.data(), std::min<size_t>(it.font.size(), LF_FACESIZE - 1) * 2);
    Selected font(dc_, CreateFontIndirectW(&lf));
    if (!font.ok()) return false;
    SetTextColor(dc_, rgb(it.colour));
    SetBkMode(dc_, TRANSPARENT);
    SetTextAlign(dc_, TA_BASELINE | TA_LEFT);
    const POINT p = at(it.points[0]);
    return TextOutW(dc_, p.x, p.y, (LPCWSTR)it.text.data(), (int)it.text.size());
  }

  bool shape(const Item& it) {
    Selected pen(dc_, makePen(it.pen));
    Selected brush(dc_, makeBrush(it.brush));
    if (!pen.ok() || !brush.ok()) return false;
    std::vector<POINT> pts;
    for (const Point& p : it.points) pts.push_back(at(p));
    switch (it.kind) {
      case Item::Rect:
        return Rectangle(dc_, pts[0].x, pts[0].y, pts[1].x, pts[1].y);
      case Item::Ellipse:
        return Ellipse(dc_, pts[0].x, pts[0].y, pts[1].x, pts[1].y);
      case Item::Line:
        return Polyline(dc_, pts.data(), (int)pts.size());
      case Item::Bezier:
        return PolyBezier(dc_, pts.data(), (DWORD)pts.size());
      case Item::Polygon:
        SetPolyFillMode(dc_, it.winding ? WINDING : ALTERNATE);
        return Polygon(dc_, pts.data(), (int)pts.size());
      default:
        return false;
    }
  }

  bool clip(const Item& it) {
    if (it.clipNone) return SelectClipRgn(dc_, nullptr) != RGN_ERROR;
    HRGN r = nullptr;
    if (it.clipPolygon) {
      std::vector<POINT> pts;
      for (const Point& p : it.points) pts.push_back(at(p));
      r = CreatePolygonRgn(pts.data(), (int)pts.size(), ALTERNATE);
    } else {
      const POINT a = at(it.points[0]), b = at(it.points[1]);
      r = CreateRectRgn(a.x, a.y, b.x, b.y);
    }
    if (!r) return false;
    const int k = SelectClipRgn(dc_, r);
    DeleteObject(r);
    return k != RGN_ERROR;
  }

  // A grey copy (8 bits, a grey colour table) of a 24-bit top-down image.
  static Image greyOf(const Image& img) {
    int32_t h = 0;
    uint16_t bpp = 0;
    std::memcpy(&h, img.info.data() + 8, 4);
    std::memcpy(&bpp, img.info.data() + 14, 2);
    if (bpp != 24) return img;
    Image g;
    g.width = img.width;
    g.height = img.height;
    g.info.assign(img.info.begin(), img.info.begin() + 40);
    const uint16_t eight = 8;
    const uint32_t used = 256, stride = ((uint32_t)img.width + 3) & ~3u, size = stride * (uint32_t)img.height;
    std::memcpy(g.info.data() + 14, &eight, 2);
    std::memcpy(g.info.data() + 20, &size, 4);
    std::memcpy(g.info.data() + 32, &used, 4);
    for (int i = 0; i < 256; ++i) g.info.insert(g.info.end(), {(uint8_t)i, (uint8_t)i, (uint8_t)i, 0});
    g.bits.assign(size, 0);
    const size_t src = ((size_t)img.width * 3 + 3) & ~size_t(3);
    for (int yy = 0; yy < img.height; ++yy)
      for (int xx = 0; xx < img.width; ++xx) {
        const uint8_t* p = img.bits.data() + src * (size_t)yy + 3 * (size_t)xx;
        g.bits[stride * (size_t)yy + (size_t)xx] = (uint8_t)((p[0] * 29 + p[1] * 150 + p[2] * 77) >> 8);
      }
    return g;
  }

  bool blit(const Image& img, const POINT& a, const POINT& b, DWORD rop) {
    return StretchDIBits(dc_, a.x, a.y, b.x - a.x, b.y - a.y, 0, 0, img.width, img.height, img.bits.data(),
                         (const BITMAPINFO*)img.info.data(), DIB_RGB_COLORS, rop) > 0;
  }

  bool image(const Item& it) {
    const POINT a = at(it.points[0]), b = at(it.points[1]);
    if (!it.image) return false;
    // The picture is drawn from the document's own copy; only a grey
    // rendering needs one of its own.
    const Image grey = it.grey ? greyOf(*it.image) : Image{};
    const Image& img = it.grey ? grey : *it.image;
    if (it.mask) return blit(*it.mask, a, b, SRCAND) && blit(img, a, b, SRCPAINT);
    return blit(img, a, b, SRCCOPY);
  }

  HDC dc_;
  int dpiX_ = 0, dpiY_ = 0;
};

// ---- the job -----------------------------------------------------------------------------

std::string visibleLine(const std::string& s) {
  std::string o;
  for (unsigned char c : s) {
    if (c == 0x1B) {
      o += "<ESC>";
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

// Copies the spooled job from the spooler's file to the output; its size.
uintmax_t writeJob(const Options& o, const PlatJob& job) {
  std::error_code ec;
  const std::filesystem::path out(o.output);
  if (out.has_parent_path()) std::filesystem::create_directories(out.parent_path(), ec);
  const std::string written = toolio::copyToOutput(out, job.dataFile);
  if (!written.empty()) throw Failed(written);
  const uintmax_t size = std::filesystem::file_size(out, ec);
  return ec ? 0 : size;
}

// The file of spooler job `n` of several: FILE with "-n" before its
// extension (out/job.prn: out/job-1.prn, out/job-2.prn, ...).
std::filesystem::path numberedOutput(const std::filesystem::path& out, size_t n) {
  std::filesystem::path p = out;
  p.replace_filename(out.stem().string() + "-" + std::to_string(n) + out.extension().string());
  return p;
}

// Copies several spooled jobs to their numbered files, all or none; the
// files.
std::vector<std::filesystem::path> writeJobs(const Options& o, const std::vector<PlatJob>& jobs) {
  std::vector<std::filesystem::path> files, spooled;
  for (size_t i = 0; i < jobs.size(); ++i) {
    if (jobs[i].state == "aborted")
      throw Failed("spooler job " + std::to_string(i + 1) + " of " + std::to_string(jobs.size()) +
                   " was aborted");
    files.push_back(numberedOutput(o.output, i + 1));
    spooled.push_back(jobs[i].dataFile);
  }
  std::error_code ec;
  const std::filesystem::path out(o.output);
  if (out.has_parent_path()) std::filesystem::create_directories(out.parent_path(), ec);
  const std::string written = toolio::copyToOutputs(files, spooled);
  if (!written.empty()) throw Failed(written);
  return files;
}

// Prints a job file's job-control header: its lines up to the PCL XL stream
// header, within the job's first 64 KB.
void printHeader(const std::filesystem::path& file) {
  std::printf("Job-control header:\n");
  std::string text(65536, '\0');
  {
    std::ifstream head(file, std::ios::binary);
    head.read(text.data(), (std::streamsize)text.size());
    text.resize(head ? text.size() : (size_t)std::max<std::streamsize>(0, head.gcount()));
  }
  size_t at = 0;
  for (int lines = 0; at < text.size() && lines < 40; ++lines) {
    size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(at, end - at);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.find(") HP-PCL XL") != std::string::npos) break;
    std::printf("  %s\n", visibleLine(line).c_str());
    at = end + 1;
  }
}

// Sends the form file again through the printer-interface code's form
// re-entry, which reads form files only inside the form folder: the file is
// copied there first. The spooled job.
PlatJob formReentry(const Options& o, Settings& st) {
  // The printer-interface code finds its texts and folders through the
  // start-up of the printer-interface DLL installed with the printer.
  const std::u16string ui = wide(plat_DriverDirectory(o.driver->version)) + wide(o.driver->ui);
  HMODULE module = LoadLibraryExW((LPCWSTR)ui.c_str(), nullptr, DONT_RESOLVE_DLL_REFERENCES);
  if (!module) throw Failed("the printer-interface DLL cannot be loaded");
  resource_startToUse(module, (LPCWSTR)ui.c_str());
  struct Release {
    HMODULE m;
    ~Release() {
      resource_finishToUse();
      FreeLibrary(m);
    }
  } release{module};
  LPWSTR folder = qmLib_GetFormDirDefault();
  if (!folder) throw Failed("the form folder is not known");
  std::u16string path = (const char16_t*)folder;
  GlobalFree(folder);
  // The host file's name, with nothing in it that a Windows path would read
  // as a folder or a drive.
  std::string name = std::filesystem::path(o.formReentry).filename().string();
  for (char& c : name)
    if (c == '\\' || c == ':' || c == '/' || (unsigned char)c < 0x20) c = '_';
  if (name.empty() || name == "." || name == "..") throw Usage(o.formReentry + ": not a file name");
  path += wide(name);
  copyIn(o.formReentry, path);

  const std::u16string printerName = wide(o.model->printer);
  HANDLE printer = nullptr;
  if (!OpenPrinterW((LPWSTR)printerName.c_str(), &printer, nullptr))
    throw Failed("the printer cannot be opened");
  CdddHandle* h = cddd_Open(printer);
  ClosePrinter(printer);
  if (!h) throw Failed("the printer's device data cannot be opened");
  plat_ClearJobs();
  const std::u16string document = wide(name);
  const INT r = FormReEntry_NT(h, st.whole.data(), st.pd.data(), (LPCWSTR)path.c_str(),
                               (LPCWSTR)printerName.c_str(), (LPCWSTR)document.c_str());
  cddd_Close(h);
  if (r == -2) throw Failed(o.formReentry + ": the form file cannot be opened");
  if (r != 0)
    throw Failed(o.formReentry +
                 ": the form could not be sent (a form file starts with a \"@PL>\" or \"@PJL ENTER "
                 "LANGUAGE=\" line and ends with a Universal Exit within its last 1024 bytes, or is a "
                 "form this driver captured, starting with its PCL XL stream header)");
  const std::vector<PlatJob> jobs = plat_GetJobs(o.model->printer, false);
  if (jobs.empty() || jobs.back().state == "aborted") throw Failed("the spooler holds no finished job");
  return jobs.back();
}

// --list-settings: every setting of the model with its current value and
// its choices, by the model's names.
void listSettings(const Options& o, const Settings& st) {
  std::printf("Printer:  \"%s\", %s\n", o.model->printer, o.model->description);
  std::printf("Settings: %zu (--set ID=VALUE or --set 'NAME=CHOICE')\n", st.model.size());
  const std::vector<BYTE> dm = st.application();
  for (const ModelSetting& m : st.model) {
    std::string choices;
    if (m.range && m.choices.size() == 2) {
      choices = "from " + std::to_string(m.choices[0].number) + " to " + std::to_string(m.choices[1].number);
    } else {
      for (const ModelChoice& c : m.choices) choices += (choices.empty() ? "" : ", ") + c.name;
      choices = choices.empty() ? "no choices" : "choices: " + choices;
    }
    std::printf("  %5u  %s = %s\n         %s\n", m.id, m.name.c_str(), valueText(st, dm, m.id).c_str(),
                choices.c_str());
  }
}

// --properties: the sheet shown, its pictures written and what changed
// printed; 2 for an action of the script that cannot run, 1 when the sheet
// cannot open or the script leaves a dialog open.
int showSheet(const Options& o, const Settings& st, std::vector<UiAction> actions) {
  SheetRun run;
  run.printerSheet = o.properties == "printer";
  run.uiModule = wide(plat_DriverDirectory(o.driver->version)) + wide(o.driver->ui);
  run.printer = wide(o.model->printer);
  run.devmode = st.application();
  run.pictures = o.pictures;
  run.actions = std::move(actions);
  const std::vector<BYTE> before = run.devmode;
  const SheetResult r = runSheet(run);
  std::printf("Printer:  \"%s\", %s\n", o.model->printer, o.model->description);
  std::printf("Sheet:    %s properties through %s\n", run.printerSheet ? "printer" : "document",
              o.driver->ui);
  if (r.answer < 0) throw Failed("the sheet cannot be opened");
  std::string pages;
  for (const std::string& p : r.pages) pages += (pages.empty() ? "" : ", ") + p;
  std::printf("Pages:    %s\n", pages.empty() ? "(none)" : pages.c_str());
  if (!o.pictures.empty()) {
    std::printf("Pictures: %zu files in %s\n", r.files.size(), o.pictures.c_str());
    for (const std::string& f : r.files)
      if (f.size() > 4 && f.compare(f.size() - 4, 4, ".png") == 0) std::printf("          %s\n", f.c_str());
  }
  if (!r.scriptError.empty()) {
    std::fprintf(stderr, "ombrprint: %s:%d: %s\n", o.uiScript.c_str(), r.scriptLine, r.scriptError.c_str());
    return 2;
  }
  for (const std::string& m : r.messages) std::printf("Message:  %s\n", m.c_str());
  for (const std::string& c : r.commonDialogs) std::printf("Dialog:   %s\n", c.c_str());
  std::printf("Closed:   %s\n", r.answer == IDOK ? "OK" : "Cancel");
  if (!run.printerSheet && r.answer == IDOK) {
    const std::vector<std::string> changed = changedSettings(before, run.devmode);
    std::printf("Changed:  %s\n", changed.empty() ? "nothing" : "");
    // Each as "ID (the model's name): before -> after", by choice names.
    for (const std::string& c : changed) {
      const WORD id = (WORD)std::strtoul(c.c_str(), nullptr, 10);
      std::printf("          %s: %s -> %s\n", settingLabel(id, st.model).c_str(),
                  valueText(st, before, id).c_str(), valueText(st, run.devmode, id).c_str());
    }
    if (!o.devmodeOut.empty()) {
      std::ofstream out(o.devmodeOut, std::ios::binary);
      out.write((const char*)run.devmode.data(), (std::streamsize)run.devmode.size());
      if (!out) throw Failed(o.devmodeOut + ": cannot be written");
      std::printf("DEVMODE:  %zu bytes in %s\n", run.devmode.size(), o.devmodeOut.c_str());
    }
  }
  if (r.leftOpen) throw Failed("the script left a dialog open; it was closed with Cancel");
  return 0;
}

int run(int argc, char** argv) {
  Options o;
  Document doc;
  std::vector<UiAction> actions;
  for (int i = 1; i < argc; ++i)
    if (std::string(argv[i]) == "--help" || std::string(argv[i]) == "-h") {
      std::fputs(kUsage, stdout);
      return 0;
    }
  try {
    o = parse(argc, argv);
    if (!o.script.empty()) {
      const std::string text = readInput(o.script, kMaxScriptBytes, "a drawing script");
      const std::string base = std::filesystem::path(o.script).parent_path().string();
      try {
        doc = parseScript(text, base.empty() ? "." : base);
      } catch (const ScriptError& e) {
        std::fprintf(stderr, "ombrprint: %s:%d: %s\n", o.script.c_str(), e.line, e.what());
        return 2;
      }
    } else {
      doc = builtIn(o.pages);
    }
    if (!o.uiScript.empty()) {
      const std::string text = readInput(o.uiScript, kMaxUiScriptBytes, "a UI script");
      try {
        actions = parseUiScript(text);
      } catch (const UiScriptError& e) {
        std::fprintf(stderr, "ombrprint: %s:%d: %s\n", o.uiScript.c_str(), e.line, e.what());
        return 2;
      }
    }
  } catch (const Usage& e) {
    return toolio::usageError("ombrprint", e.what());
  } catch (const Failed& e) {
    std::fprintf(stderr, "ombrprint: %s\n", e.what());
    return 1;
  }

  try {
    std::error_code ec;
    const std::string build = std::filesystem::absolute(o.build, ec).string();
    if (ec || !std::filesystem::is_directory(build + "/share", ec))
      throw Failed(o.build + ": not a build folder (no share/ in it)");
    const auto started = std::chrono::steady_clock::now();
    MachineRoot machine(o.root);
    plat_SetMachineRoot(machine.path.c_str());
    plat_SetUser("demo");
    ddm_AccessUseLinked(TRUE);
    static const PlatFakeExport library[] = {
        {"GVGetKOVLStringOfNup", (void*)docNup},
        {"GVGetKOVLStringOfHostAddress", (void*)docHost},
        {"GVGetKOVLStringOfJobOwnerStringFromUserHostNameEx", (void*)docOwnerEx},
        {"GVGetKOVLStringOfJobOwnerFromInputA", (void*)docOwnerInput},
        {"GVGetKOVLStringOfJobOwnerStringFromUserHostName", (void*)docOwnerHost},
    };
    plat_RegisterFakeModule("ombrdoc.dll", library, sizeof library / sizeof library[0]);

    HANDLE printer = installed(o, build);
    Settings st;
    try {
      st = documentSettings(o, printer);
    } catch (...) {
      ClosePrinter(printer);
      throw;
    }
    ClosePrinter(printer);
    if (o.listSettings) {
      listSettings(o, st);
      return 0;
    }
    if (!o.properties.empty()) {
      // The bitmap editor may choose the file (the UI script's file action).
      if (!o.stampBitmap.empty()) copyIn(o.stampBitmap, kStampBitmapPath);
      return showSheet(o, st, std::move(actions));
    }
    if (!o.formReentry.empty()) {
      const uintmax_t size = writeJob(o, formReentry(o, st));
      std::printf("Printer:  \"%s\", %s\n", o.model->printer, o.model->description);
      std::printf("Form:     %s sent again\n", o.formReentry.c_str());
      std::printf("Job:      %ju bytes in %s\n", size, o.output.c_str());
      return 0;
    }
    const bool events = hasDocumentEvents(o);
    if (!events && !o.faxTo.empty())
      throw Usage(std::string("--fax-to: the recipients reach the job through the printer-interface DLL's "
                              "document events, which ") +
                  o.driver->ui + " does not have");
    if (!o.stampBitmap.empty()) copyIn(o.stampBitmap, kStampBitmapPath);
    storeNonDevice(o, st);
    const std::vector<BYTE> dm = st.application();
    if (!o.faxTo.empty()) storeFaxList(o);
    const std::u16string name = wide(o.model->printer);
    const std::string docName = o.script.empty() ? "ombrprint test document" : o.script;
    const std::u16string wdoc = wide(docName);
    plat_ClearJobs();

    HDC dc = CreateDCW(nullptr, (LPCWSTR)name.c_str(), nullptr, dm.data());
    if (!dc)
      throw Failed("the printer's device context cannot be made (error " + std::to_string(GetLastError()) +
                   ")");
    struct DcGuard {
      HDC dc;
      ~DcGuard() { DeleteDC(dc); }
    } guard{dc};
    DOCINFOW info{sizeof(DOCINFOW), (LPCWSTR)wdoc.c_str(), nullptr, nullptr, 0};
    if (StartDocW(dc, &info) <= 0)
      throw Failed("the document cannot start (error " + std::to_string(GetLastError()) + ")");
    Painter painter(dc);
    for (size_t i = 0; i < doc.pages.size(); ++i) {
      if (StartPage(dc) <= 0) {
        AbortDoc(dc);
        throw Failed("page " + std::to_string(i + 1) + " cannot start");
      }
      try {
        painter.page(doc.pages[i]);
      } catch (...) {
        AbortDoc(dc);
        throw;
      }
      if (EndPage(dc) <= 0) {
        AbortDoc(dc);
        throw Failed("page " + std::to_string(i + 1) + " cannot end");
      }
    }
    if (EndDoc(dc) <= 0)
      throw Failed("the document cannot end (error " + std::to_string(GetLastError()) + ")");

    // The spooled bytes are copied from the spooler's files: a long job is
    // never held in memory. A fax sent once per recipient makes one spooler
    // job per recipient, each written to a file of its own.
    const std::vector<PlatJob> jobs = plat_GetJobs(o.model->printer, false);
    if (jobs.empty()) throw Failed("the spooler holds no finished job");
    if (jobs.size() == 1) {
      if (jobs[0].state == "aborted") throw Failed("the spooler holds no finished job");
      const uintmax_t size = writeJob(o, jobs[0]);
      const double seconds =
          std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
      printPath(o, events);
      std::printf("Document: %s, %zu page%s\n", docName.c_str(), doc.pages.size(),
                  doc.pages.size() == 1 ? "" : "s");
      std::printf("Job:      %ju bytes in %s (%.2f s)\n", size, o.output.c_str(), seconds);
      printHeader(o.output);
      return 0;
    }
    const std::vector<std::filesystem::path> files = writeJobs(o, jobs);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    printPath(o, events);
    std::printf("Document: %s, %zu page%s\n", docName.c_str(), doc.pages.size(),
                doc.pages.size() == 1 ? "" : "s");
    std::printf("Jobs:     %zu spooler jobs (%.2f s)\n", jobs.size(), seconds);
    for (size_t i = 0; i < files.size(); ++i) {
      const uintmax_t size = std::filesystem::file_size(files[i], ec);
      std::printf("Job %zu:    %ju bytes in %s\n", i + 1, ec ? (uintmax_t)0 : size,
                  files[i].string().c_str());
      printHeader(files[i]);
    }
    return 0;
  } catch (const Usage& e) {
    return toolio::usageError("ombrprint", e.what());
  } catch (const Failed& e) {
    std::fprintf(stderr, "ombrprint: %s\n", e.what());
    return 1;
  }
}

}  // namespace

int main(int argc, char** argv) {
  return toolio::runTool("ombrprint", [&] { return run(argc, argv); });
}
