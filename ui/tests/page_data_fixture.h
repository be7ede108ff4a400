// A sheet context on the monochrome (or the colour) model for the tests of
// the page data: the model installed with the resource file in its driver
// directory, its default settings, a `UiData` over the printer and its device
// data, and dialog windows (dialog 528 of the resource file) each holding a
// table over that context.
#pragma once
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "sheet_context_fixture.h"
#include "tallisk.h"

namespace uitest {

class SheetTest : public SheetContextTest {
 protected:
  void useModel(const dddqtest::Edits& edits = {}, WndInfo* const* list = nullptr, DWORD count = 0) {
    std::string primary = sample("ombrm28.ddd"), companion = sample("ombrm28x.ddd");
    if (!edits.empty()) {
      std::string dir = compile("ombrm28", edits);
      primary = dir + "/ombrm28.ddd";
      companion = dir + "/ombrm28x.ddd";
    }
    useFiles("M28", "ombrm28.ddd", {primary, companion}, list, count);
  }
  // The same context on the colour model (with its string library).
  void useColourModel(const dddqtest::Edits& edits = {}, WndInfo* const* list = nullptr, DWORD count = 0) {
    std::string primary = sample("ombrc35.ddd");
    if (!edits.empty()) primary = compile("ombrc35", edits) + "/ombrc35.ddd";
    useFiles("C35", "ombrc35.ddd", {primary, sample("ombrstr.dll")}, list, count);
  }
  // A dialog window (the accounting dialog's template) holding a new table
  // over the sheet's context.
  HWND dialog() { return SheetContextTest::dialog(IDD_TALLISK); }
  DWORD value(LPVOID devmode, LPVOID printerData, WORD id) { return settingValue(devmode, printerData, id); }
};

// A page run by its own procedure on the sheet's context: a test opens it
// (closing the one open before) and it is cancelled and closed at the end.
class OwnPageTest : public SheetTest {
 protected:
  void TearDown() override {
    plat_SetModalHandler(nullptr);
    closePage();
    SheetTest::TearDown();
  }
  void closePage() { uitest::closePage(page_, frame_); }
  // The page of the template run by `proc` in its frame, activated, over
  // the fixture's settings after `prepare`.
  HWND openPage(INT templateId, DLGPROC proc, const std::function<void(LPVOID, LPVOID)>& prepare = nullptr) {
    closePage();
    if (prepare) prepare(rec_.dm(), rec_.pd());
    page_ = showPage(sheetPage_, frame_, templateId, proc);
    notifyPage(page_, (UINT)PSN_SETACTIVE);
    return page_;
  }
  // Opens the dialog with the page's button and runs `inDialog` in it.
  void open(INT button, const std::function<void(HWND)>& inDialog) {
    runDialogOf(GetDlgItem(page_, button), inDialog);
  }
  static void set(LPVOID dm, LPVOID pd, WORD id, DWORD v) { setSetting(dm, pd, id, v); }
  DWORD work(WORD id) { return workValue(page_, id); }
  std::u16string workText(WORD id) { return workTextOf(page_, id); }
  static PlatControlState state(HWND dialog, INT id) { return controlState(dialog, id); }
  static std::vector<std::u16string> boxes() { return messageBoxTexts(); }

  HWND frame_ = nullptr;
  HWND page_ = nullptr;
  PROPSHEETPAGEW sheetPage_{};
};

}  // namespace uitest
