// The sheet context the page and dialog tests share: a model installed with
// the resource file and ombrui in its driver directory, the resource file
// in use, the model's default settings, a `UiData` over the printer and its
// device data, and dialog windows each holding a table over that context.
#pragma once
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dddquery/testsupport/model_fixture.h"
#include "defaults/cdm_defaults.h"
#include "plat/control.h"
#include "settings/ddm_access.h"
#include "settings/testsupport/settings_records.h"
#include "startup/startup.h"
#include "startup/startup_state.h"
#include "startup/testsupport/startup_reset.h"
#include "ui_data.h"

namespace uitest {

inline INT_PTR CALLBACK plainProc(HWND, UINT message, WPARAM, LPARAM) { return message == WM_INITDIALOG; }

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
