// The sheet context the page and dialog tests share: a model installed with
// the resource file and ombrui in its driver directory, the resource file
// in use, the model's default settings, a `UiData` over the printer and its
// device data, and dialog windows each holding a table over that context.
// The steps the page tests share sit here too: a page opened in its frame
// and activated, closed again, its working settings read and written, a
// control's state read and a dialog opened from a button.
#pragma once
#include <gtest/gtest.h>

#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

#include "dddquery/testsupport/model_fixture.h"
#include "defaults/cdm_defaults.h"
#include "plat/control.h"
#include "plat/prsht.h"
#include "plat/script.h"
#include "settings/ddm_access.h"
#include "settings/testsupport/settings_records.h"
#include "startup/startup.h"
#include "startup/startup_state.h"
#include "startup/testsupport/startup_reset.h"
#include "ui_data.h"
#include "ui_engine.h"

namespace uitest {

inline INT_PTR CALLBACK plainProc(HWND, UINT message, WPARAM, LPARAM) { return message == WM_INITDIALOG; }

// Hands the message to the page engine as a window of the kind and dialog
// number would get it.
inline INT_PTR engineDispatch(HWND window, UINT message, WPARAM wParam, LPARAM lParam, INT dlgNo,
                              SHORT kind) {
  UiMsgFnc handler = nullptr;
  WORD slot = 0;
  if (!uiMsg_GetMsgFncTemplete(message, wParam, lParam, kind, &handler, &slot)) return 0;
  return uiMsg_CallMsgFnc(window, message, wParam, lParam, dlgNo, kind, handler);
}
// The page engine's procedure of a root page as dialog 0.
inline INT_PTR CALLBACK rootPageProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  return engineDispatch(window, message, wParam, lParam, 0, UI_WND_ROOT);
}

// Sends the property sheet notification to the page; returns its answer.
inline LRESULT notifyPage(HWND page, UINT code) {
  NMHDR n{page, 0, code};
  return SendMessageW(page, WM_NOTIFY, 0, (LPARAM)&n);
}

// Cancels the page and destroys it before its table goes (its pictures
// release what they hold at their destruction), then its frame.
inline void closePage(HWND& page, HWND& frame) {
  if (page) {
    notifyPage(page, (UINT)PSN_RESET);
    LParamTbl* table = uiTabGetUiLParamTblPtr(page);
    DestroyWindow(page);
    uiLParamDeleteLParamTbl(&table);
  }
  if (frame) DestroyWindow(frame);
  page = frame = nullptr;
}

// A setting in the settings, in the setting's own type.
inline DWORD settingValue(LPVOID devmode, LPVOID printerData, WORD id) {
  WORD type = 0;
  DWORD size = 0;
  DWORD_PTR v = 0;
  EXPECT_EQ(ddm_GetValue(id, devmode, printerData, &type, &size, &v), 0) << id;
  return (DWORD)v;
}
inline void setSetting(LPVOID devmode, LPVOID printerData, WORD id, DWORD v) {
  WORD type = 0;
  DWORD size = 0;
  DWORD_PTR old = 0;
  ASSERT_EQ(ddm_GetValue(id, devmode, printerData, &type, &size, &old), 0) << id;
  ASSERT_EQ(ddm_SetValue(id, devmode, printerData, type, size, &v), 0) << id;
}

// The working settings of the page's table.
inline DWORD workValue(HWND page, WORD id) {
  LParamTbl* t = uiTabGetUiLParamTblPtr(page);
  return settingValue(t->work.pDevmode, t->work.pPrinterData, id);
}
inline std::u16string workTextOf(HWND page, WORD id) {
  LParamTbl* t = uiTabGetUiLParamTblPtr(page);
  WORD type = 0;
  DWORD size = 0;
  LPCWSTR text = nullptr;
  EXPECT_EQ(ddm_GetValue(id, t->work.pDevmode, t->work.pPrinterData, &type, &size, &text), 0) << id;
  return text ? text : u"";
}
inline void setWorkValue(HWND page, WORD id, DWORD v) {
  LParamTbl* t = uiTabGetUiLParamTblPtr(page);
  setSetting(t->work.pDevmode, t->work.pPrinterData, id, v);
}

inline PlatControlState controlState(HWND dialog, INT id) {
  PlatControlState s;
  EXPECT_TRUE(plat_GetControlState(GetDlgItem(dialog, id), &s)) << id;
  return s;
}

// The texts of the message boxes shown so far.
inline std::vector<std::u16string> messageBoxTexts() {
  std::vector<std::u16string> out;
  for (auto& b : plat_MessageBoxLog()) out.push_back(b.text);
  return out;
}

// Clicks the button and runs `inDialog` in the first modal dialog it opens.
inline void runDialogOf(HWND button, const std::function<void(HWND)>& inDialog) {
  bool ran = false;
  plat_SetModalHandler([&](const PlatModal& m) {
    if (m.kind != PLAT_MODAL_DIALOG || ran) return;
    ran = true;
    inDialog(m.window);
  });
  ASSERT_TRUE(plat_Click(button));
  plat_SetModalHandler(nullptr);
  EXPECT_TRUE(ran);
}

class SheetContextTest : public dddqtest::ModelTest {
 protected:
  void SetUp() override {
    ModelTest::SetUp();
    ddm_AccessUseLinked(TRUE);
  }
  void TearDown() override {
    for (HWND dlg : dialogs_) {
      LParamTbl* table = uiTabGetUiLParamTblPtr(dlg);
      uiLParamDeleteLParamTbl(&table);
      DestroyWindow(dlg);
    }
    uiData_DestroyDrvUiDoc(ui_.pDrvUiDoc);
    ui_.pDrvUiDoc = nullptr;
    uiData_DeleteAllBmpBgInfo(ui_.pBmpBgInfo);
    ui_.pBmpBgInfo = nullptr;
    uiData_ReleasePortName(&ui_);
    uiData_FreeRootTabTitle(&ui_);
    releaseSheet();
    ddm_AccessUseLinked(FALSE);
    ModelTest::TearDown();
  }

  // Installs the printer `name` from the files (the data file among them)
  // and makes it the sheet's context; a later call replaces the context
  // (the earlier printer stays open).
  void useFiles(const std::string& name, const std::string& dataFile, const std::vector<std::string>& files,
                WndInfo* const* list = nullptr, DWORD count = 0) {
    releaseSheet();
    printer_ = install(name, dataFile, files);
    LPWSTR path = cdddGetFileName(printer_);
    ASSERT_TRUE(path);
    std::u16string dir(path);
    GlobalFree(path);
    dir.resize(dir.rfind(u'\\') + 1);
    ASSERT_TRUE(plat_InstallDriverFiles(dir.c_str(), ombrtest::buildDir().c_str()));
    dll_ = LoadLibraryExW((dir + u"ombrui.dll").c_str(), nullptr, DONT_RESOLVE_DLL_REFERENCES);
    ASSERT_NE(dll_, nullptr);
    resetStartup();
    resource_startToUse(dll_, nullptr);
    h_ = open(printer_);
    ASSERT_TRUE(h_);
    const std::u16string wideName(name.begin(), name.end());
    ASSERT_EQ(cdm_SetDefaultDevmode(h_, rec_.dm(), rec_.pd(), wideName.c_str()), 1);
    ui_.hPrinter = printer_;
    ui_.hCddd = h_;
    ui_.dwPermission = 1;
    ui_.pDrvUiDoc = uiData_CreateDrvUiDoc(list, count);
    ASSERT_TRUE(ui_.pDrvUiDoc);
  }
  // Drops the page list and the resource file of the context.
  void releaseSheet() {
    uiData_DestroyDrvUiDoc(ui_.pDrvUiDoc);
    ui_.pDrvUiDoc = nullptr;
    if (dll_) {
      resource_finishToUse();
      resetStartup();
      FreeLibrary(dll_);
      dll_ = nullptr;
    }
  }
  static void resetStartup() { ombrtest::resetStartup(); }
  // Gives the dialog a new table over the sheet's context; it is deleted
  // with the dialog at the end of the test.
  void attachTable(HWND dlg) {
    SettingData s{rec_.dm(), rec_.pd()};
    LParamTbl* table = uiLParamMakeLParamTbl(nullptr, &ui_, &s, nullptr);
    EXPECT_NE(table, nullptr);
    SetWindowLongPtrW(dlg, DWLP_USER, (LONG_PTR)table);
    dialogs_.push_back(dlg);
  }
  // A dialog window of the template holding a new table over the context.
  HWND dialog(INT templateId = 528) {
    HWND dlg =
        CreateDialogParamW(resource_get_hInstance(), MAKEINTRESOURCEW(templateId), nullptr, plainProc, 0);
    EXPECT_NE(dlg, nullptr);
    attachTable(dlg);
    return dlg;
  }
  // A new table over the fixture's settings as the page's sheet parameter.
  void givePageTable(PROPSHEETPAGEW& sheetPage) {
    SettingData s{rec_.dm(), rec_.pd()};
    sheetPage.lParam = (LPARAM)uiLParamMakeLParamTbl(nullptr, &ui_, &s, nullptr);
  }
  // The page of the template run by `proc` in a new frame window (run by
  // `frameProc`), both shown; the page's table is new over the fixture's
  // settings.
  HWND showPage(PROPSHEETPAGEW& sheetPage, HWND& frame, INT templateId, DLGPROC proc,
                DLGPROC frameProc = plainProc, HWND owner = nullptr) {
    givePageTable(sheetPage);
    frame = CreateDialogParamW(resource_get_hInstance(), MAKEINTRESOURCEW(528), owner, frameProc, 0);
    HWND page = CreateDialogParamW(resource_get_hInstance(), MAKEINTRESOURCEW(templateId), frame, proc,
                                   (LPARAM)&sheetPage);
    EXPECT_TRUE(page);
    ShowWindow(frame, SW_SHOW);
    ShowWindow(page, SW_SHOW);
    return page;
  }
  // A shown page in its frame as `showPage` makes them, both left to the
  // fixture: they go at the end of the test, the page first.
  HWND keepPage(PROPSHEETPAGEW& sheetPage, HWND& frame, INT templateId, DLGPROC proc,
                DLGPROC frameProc = plainProc, HWND owner = nullptr) {
    HWND page = showPage(sheetPage, frame, templateId, proc, frameProc, owner);
    dialogs_.insert(dialogs_.begin(), page);
    dialogs_.push_back(frame);
    return page;
  }
  HWND keepPage(PROPSHEETPAGEW& sheetPage, INT templateId, DLGPROC proc, DLGPROC frameProc = plainProc,
                HWND owner = nullptr) {
    HWND frame = nullptr;
    return keepPage(sheetPage, frame, templateId, proc, frameProc, owner);
  }
  // A root page without a frame (the accounting template run by `proc`)
  // with a plain button of each id, shown and activated; the page's table is
  // new over the fixture's settings.
  HWND showRootPage(PROPSHEETPAGEW& sheetPage, DLGPROC proc, std::initializer_list<INT> buttons) {
    givePageTable(sheetPage);
    HWND page = CreateDialogParamW(resource_get_hInstance(), MAKEINTRESOURCEW(528), nullptr, proc,
                                   (LPARAM)&sheetPage);
    EXPECT_TRUE(page);
    for (INT id : buttons)
      CreateWindowExW(0, u"BUTTON", u"Button", WS_CHILD | WS_VISIBLE, 0, 0, 40, 12, page, (HMENU)(INT_PTR)id,
                      nullptr, nullptr);
    ShowWindow(page, SW_SHOW);
    notifyPage(page, (UINT)PSN_SETACTIVE);
    return page;
  }
  MsgInfo msgOf(HWND dlg, INT dlgNo = 0) {
    MsgInfo m{};
    EXPECT_EQ(uiInitMsgInfo(&m, dlg, nullptr, dlgNo, WM_COMMAND, UI_WND_ROOT), 1);
    return m;
  }

  ombrtest::SettingsRecords rec_;
  HANDLE printer_ = nullptr;
  CdddHandle* h_ = nullptr;
  HMODULE dll_ = nullptr;
  UiData ui_{};
  std::vector<HWND> dialogs_;
};

}  // namespace uitest
