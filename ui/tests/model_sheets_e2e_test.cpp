// The property sheets of the shipped sample models as a user meets them:
// each model installed with the built deliverables of a driver generation,
// the interface DLL loaded by name from the driver directory and the sheets
// opened through its exports, every page and the dialogs its buttons open
// read back through their controls and pictures.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "driver_printer.h"
#include "picture.h"
#include "plat/control.h"
#include "plat/script.h"
#include "plat/win.h"
#include "plat/winddiui.h"

namespace {

using ombrtest::sharedFile;

struct Model {
  const char* key;  // "c35" or "m28"
  const char* printer;
  std::vector<std::string> files;
};

const Model kColour{"c35", "C35", {sharedFile("ombrc35.ddd")}};
const Model kMono{"m28", "M28", ombrtest::faxModelFiles()};

// One driver generation: 3 the Windows 2000/XP drivers, 2 the NT 4.0 ones.
class ModelSheets : public ombrtest::DriverPrinterTest, public ::testing::WithParamInterface<DWORD> {
 protected:
  DWORD version() const { return GetParam(); }
  // The model installed and opened with full access (the printer sheet
  // writes printer data), its interface DLL loaded, and the printer set up
  // as the spooler sets up a new one.
  void install(const Model& m) {
    const DEVMODEW dm = ombrtest::newPrinterDevmode(version());
    PRINTER_DEFAULTSW all{nullptr, nullptr, PRINTER_ALL_ACCESS};
    ASSERT_NO_FATAL_FAILURE(openPrinter(m.printer, version(), m.files, &dm, &all));
    ASSERT_NO_FATAL_FAILURE(loadInterface(version()));
    ASSERT_NO_FATAL_FAILURE(initializePrinter());
    pictures_ = ombrtest::buildDir() + "/test-pictures/model-sheets/" + m.key + "-" +
                (version() == 2 ? "nt4" : "2000");
    std::filesystem::create_directories(pictures_);
  }
  // The printer sheet, `onSheet` run on it before it closes with Cancel.
  void printerSheet(const std::function<void(HWND sheet)>& onSheet) {
    bool shown = false;
    plat_SetModalHandler([&](const PlatModal& m) {
      if (m.depth > 1 || m.kind != PLAT_MODAL_SHEET) return;
      shown = true;
      onSheet(m.window);
      plat_Click(GetDlgItem(m.window, IDCANCEL));
    });
    auto f = fn<PrinterPropertiesFn>("PrinterProperties");
    ASSERT_NE(f, nullptr);
    f(nullptr, printer_);
    plat_SetModalHandler(nullptr);
    EXPECT_TRUE(shown);
  }
  // A picture of a window, kept with the other tests' pictures, read back.
  ombrtest::Picture picture(HWND window, const std::string& name) {
    ombrtest::Picture p;
    const std::string path = pictures_ + "/" + name + ".png";
    EXPECT_TRUE(plat_WriteWindowPicture(window, path.c_str())) << name;
    EXPECT_TRUE(ombrtest::readPng(path, p)) << name;
    return p;
  }
  // A pixel of a page's picture at a place of one of its controls.
  static uint32_t pixelOf(const ombrtest::Picture& p, HWND page, int control, int x, int y) {
    RECT pageRect{}, controlRect{};
    GetWindowRect(page, &pageRect);
    GetWindowRect(GetDlgItem(page, control), &controlRect);
    const int px = controlRect.left - pageRect.left + x, py = controlRect.top - pageRect.top + y;
    if (px < 0 || py < 0 || px >= p.width || py >= p.height) return 0xFFFFFFFFu;
    return p.at(px, py);
  }
  // Chooses the line with that text, as a user would.
  static void choose(HWND page, int id, const std::u16string& text) {
    PlatControlState s;
    ASSERT_TRUE(plat_GetControlState(GetDlgItem(page, id), &s)) << id;
    for (size_t line = 0; line < s.lines.size(); ++line) {
      const std::u16string& t = s.lines[line].text;
      if (t == text || t.rfind(text + u"\t", 0) == 0) {
        ASSERT_TRUE(plat_SelectLine(GetDlgItem(page, id), (int)line, PLAT_DROPDOWN_KEEP)) << id;
        return;
      }
    }
    FAIL() << "no line " << std::string(text.begin(), text.end()) << " in " << id;
  }

  std::string pictures_;
};

// The monochrome model draws its printer in the options picture by one rule
// of two chains: with the duplex unit, or without it. A chain that fails at
// its end must leave the next chain to be tried.
TEST_P(ModelSheets, TheOptionsPictureDrawsThePrinterWithOrWithoutItsDuplexUnit) {
  ASSERT_NO_FATAL_FAILURE(install(kMono));
  constexpr int kOptionsPicture = 1310, kOptionList = 1046, kOptionValue = 3742;
  constexpr uint32_t kPrinterFill = 0xECECE2, kFaxUnitFill = 0xAAC4E8;
  printerSheet([&](HWND sheet) {
    ASSERT_TRUE(plat_SheetSelectPage(sheet, 1));
    HWND page = plat_SheetPage(sheet, 1);
    // The model's default: no duplex unit, the fax unit installed.
    ombrtest::Picture p = picture(page, "options-without-duplex-unit");
    EXPECT_EQ(pixelOf(p, page, kOptionsPicture, 24, 32), kPrinterFill);
    EXPECT_EQ(pixelOf(p, page, kOptionsPicture, 24, 6), kFaxUnitFill);
    choose(page, kOptionList, u"Duplex unit");
    choose(page, kOptionValue, u"Installed");
    p = picture(page, "options-with-duplex-unit");
    EXPECT_EQ(pixelOf(p, page, kOptionsPicture, 24, 32), kPrinterFill);
  });
}

INSTANTIATE_TEST_SUITE_P(Generations, ModelSheets, ::testing::Values(3u, 2u),
                         [](const ::testing::TestParamInfo<DWORD>& i) {
                           return std::string(i.param == 2 ? "Nt4" : "Win2000");
                         });

}  // namespace
