// The document and printer sheets of a shipped sample model as an
// application and the printer folder open them: the model installed with the
// driver generation's deliverables, the printer-interface DLL loaded by name,
// the sheet opened through DrvDocumentProperties (or PrinterProperties), a
// test's steps run on it, and the sheet closed with OK. Child dialogs the
// steps open run the test's dialog handler.
#pragma once
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "driver_printer.h"
#include "plat/control.h"
#include "plat/prsht.h"
#include "plat/script.h"
#include "settings/ddm_access.h"

namespace uitest {

class ShippedSheetTest : public ombrtest::DriverPrinterTest {
 protected:
  // The colour model ("c35", with its string library) or the fax model
  // ("m28") installed as a printer of that name with the version's drivers.
  void install(const std::string& model, DWORD version = 3) {
    const DEVMODEW dm = ombrtest::newPrinterDevmode(version);
    const std::vector<std::string> files =
        model == "m28" ? ombrtest::faxModelFiles()
                       : std::vector<std::string>{ombrtest::sharedFile("ombrc35.ddd"),
                                                  ombrtest::sharedFile("ombrstr.dll")};
    PRINTER_DEFAULTSW all{nullptr, nullptr, PRINTER_ALL_ACCESS};
    ASSERT_NO_FATAL_FAILURE(openPrinter(model, version, files, &dm, &all));
    ASSERT_NO_FATAL_FAILURE(loadInterface(version));
    ASSERT_NO_FATAL_FAILURE(initializePrinter());
  }
  using Steps = std::function<void(HWND sheet)>;
  using DialogSteps = std::function<void(HWND dialog, int templateId)>;
  // Opens the document sheet over the application's DEVMODE (none: the
  // printer's), runs `steps` and closes it with OK; the returned DEVMODE.
  std::vector<BYTE> documentSheet(const Steps& steps, const DialogSteps& inDialog = nullptr,
                                  std::vector<BYTE> in = {}) {
    handle(steps, inDialog);
    std::vector<BYTE> out(ombrtest::kAppDevmodeSize, 0);
    const LONG answer = documentProperties(dm(out), in.empty() ? nullptr : dm(in), DM_PROMPT | DM_COPY);
    plat_SetModalHandler(nullptr);
    EXPECT_EQ(answer, IDOK);
    return out;
  }
  // The printer sheet, as documentSheet.
  void printerSheet(const Steps& steps, const DialogSteps& inDialog = nullptr) {
    handle(steps, inDialog);
    auto f = fn<PrinterPropertiesFn>("PrinterProperties");
    ASSERT_TRUE(f);
    EXPECT_TRUE(f(nullptr, printer_));
    plat_SetModalHandler(nullptr);
  }
  // The sheet's page of that index, selected.
  static HWND page(HWND sheet, int index) {
    EXPECT_TRUE(plat_SheetSelectPage(sheet, index)) << index;
    return plat_SheetPage(sheet, index);
  }
  static PlatControlState state(HWND dialog, int id) {
    PlatControlState s;
    EXPECT_TRUE(plat_GetControlState(GetDlgItem(dialog, id), &s)) << id;
    return s;
  }
  static DWORD_PTR value(std::vector<BYTE>& devmode, WORD id) { return setting(devmode, id); }
  // Chooses the line with that text in a list or combo box, as a user does.
  static void choose(HWND dialog, int id, const std::u16string& text) {
    const PlatControlState s = state(dialog, id);
    for (size_t line = 0; line < s.lines.size(); ++line)
      if (s.lines[line].text == text) {
        EXPECT_TRUE(plat_SelectLine(GetDlgItem(dialog, id), (int)line, PLAT_DROPDOWN_KEEP)) << id;
        return;
      }
    ADD_FAILURE() << "no such line in " << id << ": " << std::string(text.begin(), text.end());
  }
  // The text of the selected line of a list or combo box ("" without one).
  static std::u16string chosen(HWND dialog, int id) {
    const PlatControlState s = state(dialog, id);
    return s.selection >= 0 && s.selection < (int)s.lines.size() ? s.lines[s.selection].text : u"";
  }

 private:
  void handle(const Steps& steps, const DialogSteps& inDialog) {
    plat_SetModalHandler([steps, inDialog](const PlatModal& m) {
      if (m.depth == 1) {
        steps(m.window);
        plat_Click(GetDlgItem(m.window, IDOK));
      } else if (inDialog && m.window) {
        inDialog(m.window, m.templateId);
      }
    });
  }
};

}  // namespace uitest
