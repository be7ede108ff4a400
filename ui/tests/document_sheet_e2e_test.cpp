// The whole document sheet of the colour model end to end, as an application
// reaches it: ombrui loaded by name from the installed driver, the sheet
// opened through DrvDocumentProperties with DM_PROMPT, every page and every
// child dialog or child sheet its buttons open pictured, one setting changed
// on each page (a constraint's confirmation answered on the way), and after
// OK the returned DEVMODE read back setting by setting and printed through
// the driver, the job decoded with the strict PCL XL reader.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "doc_library_fake.h"
#include "driver_printer.h"
#include "machine_fixture.h"
#include "picture.h"
#include "plat/control.h"
#include "plat/printdc.h"
#include "plat/prsht.h"
#include "plat/script.h"
#include "plat/win.h"
#include "plat/winddiui.h"
#include "pxl_decoder.h"
#include "settings/ddm_access.h"

namespace {

constexpr DWORD kAppSize = ombrtest::kAppDevmodeSize;

class DocumentSheet : public ombrtest::DriverPrinterTest {
 protected:
  void SetUp() override {
    DriverPrinterTest::SetUp();
    ombrtest::registerDocumentLibraryFake();
    ASSERT_NO_FATAL_FAILURE(openColourModel(3));
    dir_ = ombrtest::driverDirectory(3);
    ASSERT_NO_FATAL_FAILURE(initializePrinter());
    pictures_ = root_ + "/pictures";
    std::filesystem::create_directories(pictures_);
  }

  std::u16string dir_;
  std::string pictures_;
};

// What a page's button opened: a dialog, or a child sheet with its tabs.
struct Opened {
  int kind = 0;
  int templ = -1;
  std::u16string title;
  std::vector<int> tabs;  // the templates of a sheet's tabs
};

// A page's button (or a line of a list before a button) and the template
// of the dialog or child sheet it opens.
struct Child {
  int page, button, templ;
  const char* what;
};

// Controls of the pages, by their ids in the templates.
constexpr int kPaperDuplex = 1012, kPrintType = 1699, kPrintTypeButton = 3833, kOutputTray = 1016,
              kGraphicsColour = 1079, kStampList = 1361, kConfigList = 3300, kConfigCombo = 3303;
constexpr int kChildCancel = 1091;
constexpr WORD kDuplex = 16, kInputTray = 265, kColourMode = 270, kStampName = 297, kCompression = 330,
               kJobType = 334;

TEST_F(DocumentSheet, EveryPageAndChildIsShownAndOkReturnsEveryChange) {
  std::vector<Opened> opened;
  std::vector<std::string> failures;
  int pictures = 0;
  auto picture = [&](HWND window, const std::string& name) {
    const std::string path = pictures_ + "/" + name + ".png";
    if (!plat_WriteWindowPicture(window, path.c_str())) {
      failures.push_back("no picture of " + name);
      return;
    }
    ombrtest::Picture p;
    if (!ombrtest::readPng(path, p) || p.width < 100 || p.height < 50)
      failures.push_back("a picture too small or unreadable: " + name);
    else
      ++pictures;
  };
  // The children are pictured and left with Cancel: the changes are the
  // pages' own.
  auto child = [&](const PlatModal& m) {
    Opened o{m.kind, m.templateId, m.title, {}};
    if (!m.window) {
      opened.push_back(o);
      return;
    }
    if (m.kind == PLAT_MODAL_SHEET) {
      for (int tab = 0; plat_SheetSelectPage(m.window, tab); ++tab) {
        o.tabs.push_back(plat_DialogTemplate(plat_SheetPage(m.window, tab)));
        picture(m.window, "sheet" + std::to_string(m.templateId) + "_tab" + std::to_string(tab));
      }
      opened.push_back(o);
      plat_Click(GetDlgItem(m.window, IDCANCEL));
      return;
    }
    picture(m.window, "dialog" + std::to_string(m.templateId));
    opened.push_back(o);
    HWND cancel = GetDlgItem(m.window, kChildCancel);
    if (!cancel || !IsWindowVisible(cancel)) cancel = GetDlgItem(m.window, 1092);  // About has OK only
    plat_Click(cancel);
  };

  // Buttons of each page and what they open on this model. The model leaves
  // out what other models offer: the stamp editors of registered stamps
  // (none registered).
  const std::vector<Child> children = {
      {0, 1003, 532, "mixed-size stapling"},
      {0, 1007, 934, "fold paper"},
      {0, 1355, 929, "add a favourite"},
      {0, 1356, 930, "edit the favourites"},
      {1, 1006, 3460, "manual tray"},
      {1, 1008, 3490, "paper type for automatic selection"},
      {1, 1004, 534, "cover sheet"},
      {1, 1001, 509, "transparency interleaving"},
      {1, 1352, 529, "poster and booklet"},
      {1, 1354, 2590, "margin sheet"},
      {2, 1087, 506, "colour sheet at colour adjustment"},
      {2, 1091, 512, "colour sheet at colour balance"},
      {2, 1088, 507, "colour sheet at ICC profiles"},
      {3, 1358, 525, "new stamp"},
      {3, 1357, 526, "new bitmap stamp"},
      {3, 1091, 536, "header print"},
      {4, 3311, 869, "fonts"},
      {4, 3312, 510, "about"},
  };
  // The print type's button opens the dialog of the type chosen: secure,
  // sample, box and delayed print.
  const std::vector<std::pair<std::u16string, int>> printTypes = {
      {u"Secure print", 533}, {u"Sample print", 3340}, {u"Store in box", 3400}, {u"Delayed print", 3377}};

  std::vector<int> pageTemplates;
  size_t boxesBefore = 0, boxesAfter = 0;
  plat_SetModalHandler([&](const PlatModal& m) {
    if (m.depth > 1) return child(m);
    ASSERT_EQ(m.kind, PLAT_MODAL_SHEET);
    HWND sheet = m.window;
    auto page = [&](int i) {
      EXPECT_TRUE(plat_SheetSelectPage(sheet, i)) << i;
      HWND p = plat_SheetPage(sheet, i);
      pageTemplates.push_back(plat_DialogTemplate(p));
      picture(sheet, "page" + std::to_string(i));
      return p;
    };
    // Chooses the line with that text, as a user would.
    auto choose = [](HWND p, int id, const std::u16string& text) {
      PlatControlState s;
      EXPECT_TRUE(plat_GetControlState(GetDlgItem(p, id), &s)) << id;
      for (size_t line = 0; line < s.lines.size(); ++line)
        if (s.lines[line].text == text) {
          EXPECT_TRUE(plat_SelectLine(GetDlgItem(p, id), (int)line, PLAT_DROPDOWN_KEEP)) << id;
          return;
        }
      ADD_FAILURE() << "no such line in " << id << ": " << std::string(text.begin(), text.end());
    };
    auto open = [&](HWND p, int i) {
      for (const Child& c : children)
        if (c.page == i) {
          EXPECT_TRUE(plat_Click(GetDlgItem(p, c.button))) << c.what;
        }
    };

    // Paper: the children; the print type's dialogs, the first type asking
    // to confirm the settings it conflicts with (answered OK); then 2-sided
    // printing on the long edge.
    HWND paper = page(0);
    open(paper, 0);
    boxesBefore = plat_MessageBoxLog().size();
    plat_PushMessageBoxAnswer(IDOK);
    for (const auto& type : printTypes) {
      choose(paper, kPrintType, type.first);
      EXPECT_TRUE(plat_Click(GetDlgItem(paper, kPrintTypeButton)));
    }
    choose(paper, kPrintType, u"Normal print");
    EXPECT_EQ(plat_PendingMessageBoxAnswers(), 0u);
    boxesAfter = plat_MessageBoxLog().size();
    choose(paper, kPaperDuplex, u"Long edge");
    picture(sheet, "page0_changed");

    // Output: the children, then the second tray.
    HWND output = page(1);
    open(output, 1);
    choose(output, kOutputTray, u"Tray 2");

    // Graphics: the colour sheet from each of its buttons, then black and
    // white.
    HWND graphics = page(2);
    open(graphics, 2);
    choose(graphics, kGraphicsColour, u"Black and white");

    // Stamp: the editors and the header dialog, then the stamp
    // "Confidential".
    HWND stamp = page(3);
    open(stamp, 3);
    choose(stamp, kStampList, u"Confidential");

    // Details: the font dialog and About, then run-length compression for
    // the configuration list's current line.
    HWND details = page(4);
    PlatControlState config;
    EXPECT_TRUE(plat_GetControlState(GetDlgItem(details, kConfigList), &config));
    EXPECT_FALSE(config.lines.empty());
    for (const PlatListLine& l : config.lines)  // settings the model lacks have no line
      EXPECT_NE(l.text.find_first_not_of(u'\t'), std::u16string::npos) << config.lines.size();
    open(details, 4);
    choose(details, kConfigCombo, u"Run-length");
    plat_Click(GetDlgItem(sheet, IDOK));
  });

  std::vector<BYTE> out(kAppSize, 0);
  ASSERT_EQ(documentProperties(reinterpret_cast<DEVMODEW*>(out.data()), nullptr, DM_PROMPT | DM_COPY), IDOK);
  for (const std::string& f : failures) ADD_FAILURE() << f;
  for (const PlatModalReport& r : plat_ModalReports()) ADD_FAILURE() << r.what << " " << r.modal.templateId;
  EXPECT_EQ(pageTemplates, (std::vector<int>{520, 521, 505, 524, 504}));

  // Every child opened once, in the order of the buttons, the colour sheet
  // with its three tabs whichever button opened it, the margin sheet with
  // its four.
  std::vector<int> expected;
  for (const Child& c : children)
    if (c.page == 0) expected.push_back(c.templ);
  for (const auto& type : printTypes) expected.push_back(type.second);
  for (const Child& c : children)
    if (c.page > 0) expected.push_back(c.templ);
  std::vector<int> got;
  for (const Opened& o : opened) {
    got.push_back(o.templ);
    if (o.kind == PLAT_MODAL_SHEET) {
      // The margin sheet: paper margins, print position, full-scale printing
      // and print area; else the colour sheet.
      const std::vector<int> tabs =
          o.templ == 2590 ? std::vector<int>{2590, 2770, 2440, 3430} : std::vector<int>{506, 512, 507};
      EXPECT_EQ(o.tabs, tabs) << o.templ;
    }
  }
  EXPECT_EQ(got, expected);
  EXPECT_GT(pictures, 20);

  // The print type's confirmation was answered by the script; the type
  // then fell back to normal printing (no hard disk), as the notices that
  // followed said.
  const auto boxes = plat_MessageBoxLog();
  ASSERT_GT(boxesAfter, boxesBefore + 1);
  const PlatMessageBox& conflict = boxes[boxesBefore];
  EXPECT_TRUE(conflict.scripted);
  EXPECT_EQ(conflict.flags & 0xF, (UINT)MB_OKCANCEL);
  EXPECT_EQ(conflict.answer, IDOK);
  EXPECT_NE(conflict.text.find(u"\"Print type\" to \"Secure print\""), std::u16string::npos);
  for (size_t i = boxesBefore + 1; i < boxesAfter; ++i)
    EXPECT_NE(boxes[i].text.find(u"Print type : Normal print"), std::u16string::npos) << i;

  // The returned DEVMODE carries every change.
  auto value = [&](WORD id) {
    WORD type = 0;
    DWORD size = 0;
    DWORD_PTR v = 0;
    EXPECT_EQ(ddm_GetValueSized(id, out.data(), kAppSize, nullptr, &type, &size, &v), 0) << id;
    return v;
  };
  const auto* dm = reinterpret_cast<const DEVMODEW*>(out.data());
  EXPECT_EQ(value(kDuplex), 2u);
  EXPECT_EQ(dm->dmDuplex, 2);
  EXPECT_EQ(value(kInputTray), 2u);
  EXPECT_EQ(value(kColourMode), 1u);
  const auto* stampName = reinterpret_cast<LPCWSTR>(value(kStampName));
  ASSERT_NE(stampName, nullptr);
  EXPECT_EQ(std::u16string(stampName), u"Confidential");
  EXPECT_EQ(value(kCompression), 1u);
  EXPECT_EQ(value(kJobType), 0u);

  // One job printed with it.
  plat_ClearJobs();
  HDC dc = CreateDCW(nullptr, u"C35", nullptr, out.data());
  ASSERT_NE(dc, nullptr) << GetLastError();
  DOCINFOW info{sizeof(DOCINFOW), u"Sheet test", nullptr, nullptr, 0};
  ASSERT_GT(StartDocW(dc, &info), 0);
  ASSERT_GT(StartPage(dc), 0);
  EXPECT_TRUE(Rectangle(dc, 100, 100, 600, 400));
  ASSERT_GT(EndPage(dc), 0);
  ASSERT_GT(EndDoc(dc), 0);
  DeleteDC(dc);
  const std::vector<PlatJob> jobs = plat_GetJobs("C35");
  ASSERT_EQ(jobs.size(), 1u);
  const pxl::Result job = pxl::decode(jobs[0].data);
  ASSERT_TRUE(job.ok) << job.describe();
  // 2-sided on the long edge and black and white in the job header, the
  // second tray on the page, and the stamp's text drawn on it.
  std::vector<std::string> header;
  for (const pxl::TextLine& l : job.job.lines) header.push_back(l.text);
  auto has = [&](const std::string& line) {
    for (const std::string& h : header)
      if (h.find(line) != std::string::npos) return true;
    return false;
  };
  EXPECT_TRUE(has("@PJL SET DUPLEX=ON"));
  EXPECT_TRUE(has("@PJL SET BINDING=LONGEDGE"));
  EXPECT_TRUE(has("@PJL SET RENDERMODE=GRAYSCALE"));
  const auto pages = job.job.all(0x43);  // BeginPage
  ASSERT_EQ(pages.size(), 1u);
  const pxl::Attribute* source = nullptr;
  for (const pxl::Attribute& a : pages[0]->attributes)
    if (a.name == "MediaSource") source = &a;
  ASSERT_NE(source, nullptr);
  EXPECT_EQ(source->value.at(0), 5);  // the model's media source of tray 2
  int stampTexts = 0;
  for (const pxl::Operator& op : job.job.ops)
    for (const pxl::Attribute& a : op.attributes)
      if (op.name == "Text" && a.name == "TextData" && a.value.text() == "CONFIDENTIAL") ++stampTexts;
  EXPECT_GT(stampTexts, 0);
}

}  // namespace
