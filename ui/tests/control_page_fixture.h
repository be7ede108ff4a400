// A root page of the property sheets on the monochrome model for the tests of
// the control types: the page (dialog 528 of the resource file) runs the page
// engine with the test's rows as dialog 0; the test adds the controls its
// rows name, shows the page (PSN_SETACTIVE) and drives the controls as a user
// would.
#pragma once
#include <gtest/gtest.h>

#include <string>

#include "page_data_fixture.h"
#include "plat/controls.h"
#include "plat/prsht.h"
#include "plat/script.h"
#include "settings/ddm_access.h"
#include "ui_engine.h"

namespace uitest {

class ControlPageTest : public SheetTest {
 protected:
  // The model with the edits, the rows as dialog 0 of the sheet.
  void usePage(const dddqtest::Edits& edits, const ControlTbl* rows, DWORD count) {
    info_ = ControlInfo{rows, count, 0, nullptr, nullptr, 0};
    wnd_ = WndInfo{0, &info_, nullptr};
    list_[0] = &wnd_;
    useModel(edits, list_, 1);
    plat_ClearMessageBoxes();
  }
  // The page; its working settings are the fixture's settings.
  HWND page() { return keepPage(sheetPage_, frame_, IDD_TALLISK, rootPageProc); }
  static HWND add(HWND page, const char16_t* cls, int id, DWORD style = 0, const char16_t* text = u"") {
    HWND w = CreateWindowExW(0, cls, text, WS_CHILD | WS_VISIBLE | WS_TABSTOP | style, 0, 0, 60, 12, page,
                             (HMENU)(INT_PTR)id, nullptr, nullptr);
    EXPECT_TRUE(w) << id;
    return w;
  }
  static LRESULT notify(HWND page, UINT code, LPARAM lParam = 0) {
    PSHNOTIFY n{{GetParent(page), 0, code}, lParam};
    return SendMessageW(page, WM_NOTIFY, 0, (LPARAM)&n);
  }
  LParamTbl* table(HWND page) { return uiTabGetUiLParamTblPtr(page); }
  DWORD work(HWND page, WORD id) { return workValue(page, id); }
  std::u16string workText(HWND page, WORD id) { return workTextOf(page, id); }
  void setWork(HWND page, WORD id, DWORD v) { setWorkValue(page, id, v); }
  void setWorkText(HWND page, WORD id, LPCWSTR text) {
    ASSERT_EQ(ddm_SetValue(id, table(page)->work.pDevmode, table(page)->work.pPrinterData, DDMT_STRING,
                           (DWORD)(std::char_traits<char16_t>::length(text) + 1) * 2, &text),
              0);
  }
  static std::u16string text(HWND control) {
    WCHAR buf[300] = {};
    GetWindowTextW(control, buf, 300);
    return buf;
  }
  // Types into an edit, then moves the focus on (the edit loses it).
  static void typeAndLeave(HWND edit, const std::u16string& s, HWND next) {
    ASSERT_TRUE(plat_Type(edit, s, TRUE));
    SetFocus(next);
  }

  ControlInfo info_{};
  WndInfo wnd_{};
  WndInfo* list_[1] = {};
  PROPSHEETPAGEW sheetPage_{};
  HWND frame_ = nullptr;
};

}  // namespace uitest
