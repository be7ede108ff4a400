// What a user meets in the property sheets: every page of the document and
// the printer sheet of both sample models on both driver generations, and
// every dialog and child sheet the pages' buttons open (three levels deep),
// drawn as the desktop shows them (PNG files in build/test-pictures/look)
// and read through their text dumps: no text is cut.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "driver_printer.h"
#include "machine_fixture.h"
#include "plat/control.h"
#include "plat/script.h"
#include "plat/win.h"
#include "plat/winddiui.h"

namespace {

namespace fs = std::filesystem;

struct LookCase {
  const char* name;
  const char* model;  // "c35" or "m28"
  DWORD version;      // 3: ombrui, 2: ombrui4
  bool printerSheet;
};

std::string narrow(const std::u16string& s) {
  std::string out;
  for (char16_t c : s) out += c < 0x80 ? (char)c : '?';
  return out;
}

std::u16string textOf(HWND window) {
  WCHAR buffer[256] = {};
  const int n = GetWindowTextW(window, buffer, 256);
  return std::u16string(buffer, n > 0 ? n : 0);
}

std::string fileName(std::string s) {
  for (char& c : s) c = std::isalnum((unsigned char)c) ? (char)std::tolower((unsigned char)c) : '-';
  return s;
}

class SheetWalk : public ombrtest::DriverPrinterTest {
 protected:
  // Installs the case's model for its driver generation.
  void open(const LookCase& c) {
    case_ = c;
    const DEVMODEW dm = ombrtest::newPrinterDevmode(c.version);
    PRINTER_DEFAULTSW all{nullptr, nullptr, PRINTER_ALL_ACCESS};
    const std::vector<std::string> files =
        std::string(c.model) == "m28" ? ombrtest::faxModelFiles()
                                      : std::vector<std::string>{ombrtest::sharedFile("ombrc35.ddd")};
    ASSERT_NO_FATAL_FAILURE(openPrinter("Look", c.version, files, &dm, c.printerSheet ? &all : nullptr));
    ASSERT_NO_FATAL_FAILURE(loadInterface(c.version));
    ASSERT_NO_FATAL_FAILURE(initializePrinter());
  }

  // Opens the sheet and walks it, its pictures into the folder of the case
  // (or none); the sheet is left with Cancel.
  void walk(bool pictures) {
    if (pictures) {
      folder_ = ombrtest::buildDir() + "/test-pictures/look/" + case_.name;
      fs::remove_all(folder_);
      fs::create_directories(folder_);
    }
    plat_SetModalHandler([this](const PlatModal& m) { modal(m); });
    if (case_.printerSheet) {
      auto f = fn<PrinterPropertiesFn>("PrinterProperties");
      ASSERT_NE(f, nullptr);
      f(nullptr, printer_);
    } else {
      std::vector<BYTE> in(ombrtest::kAppDevmodeSize), out(ombrtest::kAppDevmodeSize);
      ASSERT_GT(documentProperties(dm(out), nullptr, DM_COPY), 0);
      in = out;
      documentProperties(dm(out), dm(in), DM_PROMPT | DM_COPY | DM_MODIFY);
    }
    plat_SetModalHandler(nullptr);
  }

  void record(HWND picture, HWND dumped, const std::string& where) {
    const std::string name = fileName(std::to_string(++shownCount_) + "-" + where);
    if (!folder_.empty()) plat_WriteWindowPicture(picture, (folder_ + "/" + name + ".png").c_str());
    shown_.push_back({where, plat_DumpWindow(dumped)});
    if (int t = plat_DialogTemplate(dumped); t >= 0) templates_.insert(t);
  }

  void modal(const PlatModal& m) {
    if (!m.window) return;  // a common dialog: cancelled
    const std::string where = path_ + "/" + narrow(m.title) + " (" + std::to_string(m.templateId) + ")";
    if (m.kind == PLAT_MODAL_SHEET) {
      for (int i = 0; plat_SheetSelectPage(m.window, i); ++i) {
        HWND page = plat_SheetPage(m.window, i);
        const std::string at = where + "/" + narrow(textOf(page));
        record(m.window, page, at);
        if (m.depth < 3) pressButtons(page, at, [&] { plat_SheetSelectPage(m.window, i); });
        if (m.depth == 1 && plat_DialogTemplate(page) == 520) printTypes(page, at);
      }
    } else {
      record(m.window, m.window, where);
      if (m.depth < 3) pressButtons(m.window, where, [] {});
    }
    if (!plat_DialogKey(m.window, VK_ESCAPE) && IsWindow(m.window))
      SendMessageW(m.window, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
  }

  // Every push button of the window shown and usable, but those that close
  // its dialog or ask for help, pressed in turn; `back` shows the window
  // again after each.
  template <class Back>
  void pressButtons(HWND window, const std::string& where, Back back) {
    std::vector<int> ids;
    for (HWND c = GetWindow(window, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
      PlatControlState s;
      if (!plat_GetControlState(c, &s) || s.cls != u"BUTTON" || !s.visible || !s.enabled) continue;
      const DWORD type = s.style & BS_TYPEMASK;
      if (type == BS_DEFPUSHBUTTON) continue;
      if (type != BS_PUSHBUTTON) continue;
      if (s.id == IDOK || s.id == IDCANCEL || s.id == IDHELP || s.id == 1092 || s.id == 1341 ||
          (s.id == 1091 && plat_DialogTemplate(window) != 524))  // the Stamp page's 1091 opens a dialog
        continue;
      ids.push_back(s.id);
    }
    for (int id : ids) {
      HWND b = GetDlgItem(window, id);
      if (!b || !IsWindowVisible(window)) return;
      const std::string saved = path_;
      path_ = where + "/" + narrow(textOf(b));
      plat_Click(b);
      path_ = saved;
      back();
    }
  }

  // Each print type's own dialog, reached through the print-type button.
  void printTypes(HWND page, const std::string& where) {
    HWND types = GetDlgItem(page, 1699);
    PlatControlState s;
    if (!types || !plat_GetControlState(types, &s)) return;
    for (int line = 1; line < (int)s.lines.size(); ++line) {
      const std::string saved = path_;
      path_ = where + "/" + narrow(s.lines[line].text);
      if (plat_SelectLine(types, line, PLAT_DROPDOWN_KEEP)) plat_Click(GetDlgItem(page, 3833));
      path_ = saved;
    }
    plat_SelectLine(types, 0, PLAT_DROPDOWN_KEEP);
  }

  struct Shown {
    std::string where, dump;
  };
  LookCase case_{};
  std::vector<Shown> shown_;
  std::set<int> templates_;
  std::string folder_, path_;
  int shownCount_ = 0;
};

class SheetLook : public SheetWalk, public ::testing::WithParamInterface<LookCase> {
 protected:
  void SetUp() override {
    SheetWalk::SetUp();
    ASSERT_NO_FATAL_FAILURE(open(GetParam()));
  }
};

TEST_P(SheetLook, EveryPageAndDialogShowsItsTextsWhole) {
  ASSERT_NO_FATAL_FAILURE(walk(true));
  // The walk reached the pages and the dialogs behind their buttons (the
  // fax model has no margin sheet).
  std::set<int> reached = GetParam().printerSheet
                              ? std::set<int>{501, 503, 513, 514}
                              : std::set<int>{520, 521, 524, 504, 529, 509, 525, 526, 536, 510, 869, 2590};
  if (std::string(GetParam().model) == "m28") reached.erase(2590);
  for (int t : reached) EXPECT_TRUE(templates_.count(t)) << "template " << t << " was not shown";
  for (const Shown& s : shown_) {
    size_t at = 0;
    while ((at = s.dump.find(" clipped\n", at)) != std::string::npos) {
      const size_t line = s.dump.rfind('\n', at) + 1;
      ADD_FAILURE() << s.where << ":\n" << s.dump.substr(line, at - line);
      ++at;
    }
  }
}

// The text a control of a dialog showed when first drawn ("" when not
// shown).
std::string shownText(const std::vector<std::pair<std::string, std::string>>& dumps, int templateId, int id) {
  for (const auto& [where, dump] : dumps) {
    if (dump.substr(0, dump.find('\n')).find(" template=" + std::to_string(templateId)) == std::string::npos)
      continue;
    const std::string head = "\n  " + std::to_string(id) + " ";
    const size_t at = dump.find(head);
    if (at == std::string::npos) continue;
    const size_t open = dump.find('"', at), close = dump.find('"', open + 1);
    return dump.substr(open + 1, close - open - 1);
  }
  return "";
}

// The titles the pages and dialogs take from the device data: each names
// its setting, with its access key marked and the ending of its kind.
TEST_F(SheetWalk, TitlesNameTheirSettings) {
  ASSERT_NO_FATAL_FAILURE(open({"c35-2000-document", "c35", 3, false}));
  ASSERT_NO_FATAL_FAILURE(walk(false));
  std::vector<std::pair<std::string, std::string>> dumps;
  for (const Shown& s : shown_) dumps.emplace_back(s.where, s.dump);
  const struct {
    int templateId, id;
    const char* text;
  } titles[] = {
      {520, 1327, "&Copies:"},         // no name in the copies' choices: the device data's
      {520, 1177, "Zoo&m(25-400%):"},  // the range behind the name
      {521, 1354, "Mar&gins..."},      // a button opening a dialog
      {504, 3304, "Image com&pression:"},
      {524, 1363, "&Stamp:"},  // the stamp list's setting has no name: the template's title
      {525, 1370, "Sta&mp:"},
      {525, 1393, "&Font:"},  // the face setting has no name either
      {526, 1471, "Sta&mp:"},
  };
  for (const auto& t : titles)
    EXPECT_EQ(shownText(dumps, t.templateId, t.id), t.text) << t.templateId << "/" << t.id;
}

const LookCase kCases[] = {
    {"c35-2000-document", "c35", 3, false}, {"c35-2000-printer", "c35", 3, true},
    {"c35-nt4-document", "c35", 2, false},  {"c35-nt4-printer", "c35", 2, true},
    {"m28-2000-document", "m28", 3, false}, {"m28-2000-printer", "m28", 3, true},
    {"m28-nt4-document", "m28", 2, false},  {"m28-nt4-printer", "m28", 2, true},
};

INSTANTIATE_TEST_SUITE_P(BothModelsBothGenerations, SheetLook, ::testing::ValuesIn(kCases),
                         [](const auto& info) {
                           std::string n = info.param.name;
                           for (char& c : n)
                             if (c == '-') c = '_';
                           return n;
                         });

}  // namespace
