// A sheet context on the monochrome (or the colour) model for the tests of
// the page data: the model installed with the resource file in its driver
// directory, its default settings, a `UiData` over the printer and its device
// data, and dialog windows (dialog 528 of the resource file) each holding a
// table over that context.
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
#include "tallisk.h"
#include "ui_data.h"

namespace uitest {

inline INT_PTR CALLBACK plainProc(HWND, UINT message, WPARAM, LPARAM) { return message == WM_INITDIALOG; }

class SheetTest : public dddqtest::ModelTest {
 protected:
  void SetUp() override {
    ModelTest::SetUp();
    ddm_AccessUseLinked(TRUE);
  }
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
  void useFiles(const std::string& name, const std::string& dataFile, const std::vector<std::string>& files,
                WndInfo* const* list, DWORD count) {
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
  static void resetStartup() {
    auto& s = startup::state();
    s.count = 0;
    s.instance = nullptr;
    s.dllPath[0] = s.driverDir[0] = s.resourcePath[0] = 0;
    s.resource = nullptr;
  }
  // A dialog window holding a new table over the sheet's context.
  HWND dialog() {
    HWND dlg =
        CreateDialogParamW(resource_get_hInstance(), MAKEINTRESOURCEW(IDD_TALLISK), nullptr, plainProc, 0);
    EXPECT_NE(dlg, nullptr);
    SettingData s{rec_.dm(), rec_.pd()};
    LParamTbl* table = uiLParamMakeLParamTbl(nullptr, &ui_, &s, nullptr);
    EXPECT_NE(table, nullptr);
    SetWindowLongPtrW(dlg, DWLP_USER, (LONG_PTR)table);
    dialogs_.push_back(dlg);
    return dlg;
  }
  MsgInfo msgOf(HWND dlg, INT dlgNo = 0) {
    MsgInfo m{};
    EXPECT_EQ(uiInitMsgInfo(&m, dlg, nullptr, dlgNo, WM_COMMAND, UI_WND_ROOT), 1);
    return m;
  }
  void TearDown() override {
    for (HWND dlg : dialogs_) {
      LParamTbl* table = uiTabGetUiLParamTblPtr(dlg);
      uiLParamDeleteLParamTbl(&table);
      DestroyWindow(dlg);
    }
    uiData_DestroyDrvUiDoc(ui_.pDrvUiDoc);
    uiData_DeleteAllBmpBgInfo(ui_.pBmpBgInfo);
    uiData_ReleasePortName(&ui_);
    uiData_FreeRootTabTitle(&ui_);
    if (dll_) {
      resource_finishToUse();
      resetStartup();
      FreeLibrary(dll_);
    }
    ddm_AccessUseLinked(FALSE);
    ModelTest::TearDown();
  }
  DWORD value(LPVOID devmode, LPVOID printerData, WORD id) {
    WORD type = 0;
    DWORD size = 0;
    DWORD_PTR v = 0;
    EXPECT_EQ(ddm_GetValue(id, devmode, printerData, &type, &size, &v), 0);
    return (DWORD)v;
  }
  ombrtest::SettingsRecords rec_;
  HANDLE printer_ = nullptr;
  CdddHandle* h_ = nullptr;
  HMODULE dll_ = nullptr;
  UiData ui_{};
  std::vector<HWND> dialogs_;
};

}  // namespace uitest
