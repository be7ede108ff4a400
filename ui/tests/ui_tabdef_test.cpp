// The sheets' window-info lists and pages on the monochrome and the colour
// model, and the templates of every dialog number in the resource file.
#include "ui_tabdef.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "page_data_fixture.h"
#include "startup/startup.h"

namespace {

// The Stamp page's title setting with a name in the device data.
const dddqtest::Edits kStampTitle = {
    {"\nsettings:\n", "\nsettings:\n  stamp_page: {id: 0x901E, type: u16}\n"},
    {"\noptions:\n",
     "\noptions:\n  - {setting: stamp_page, name: Stamps and Watermarks, default: \"x\","
     " items: [{name: \"x\", value: 0}]}\n"}};

class PageListTest : public uitest::SheetTest {
 protected:
  void useColour() {
    h_ = openColour();
    ASSERT_TRUE(h_);
    ui_.hCddd = h_;
  }
  // The dialog numbers of a sheet's window-info list.
  std::vector<INT> numbers(INT kind) {
    DWORD n = 0;
    WndInfo** list = uiTabDef_AllocWndInfoTbl(kind, &ui_, &n);
    EXPECT_TRUE(list);
    EXPECT_EQ(uiTabDef_MakeWndInfoTbl(kind, &ui_, list), 1);
    std::vector<INT> out;
    for (DWORD i = 0; i < n; ++i) out.push_back(list[i] ? list[i]->iDlgNo : -99);
    GlobalFree(list);
    return out;
  }
  std::vector<DWORD> pageTemplates(INT kind, std::vector<std::u16string>* titles = nullptr) {
    DWORD n = 0;
    WndInfo** list = uiTabDef_AllocWndInfoTbl(kind, &ui_, &n);
    uiTabDef_MakeWndInfoTbl(kind, &ui_, list);
    DWORD pages = 0;
    PROPSHEETPAGEW* psp = ui_PropSheetInit(list, &ui_, n, &pages);
    std::vector<DWORD> out;
    for (DWORD i = 0; psp && i < pages; ++i) {
      // The NT 4.0 build's system knows only the first page version.
      EXPECT_EQ(psp[i].dwSize, startup_GetBuild() == STARTUP_BUILD_NT4 ? 40u : 48u);
      EXPECT_TRUE(psp[i].dwFlags & PSP_HASHELP);
      EXPECT_NE(psp[i].pfnDlgProc, nullptr);
      out.push_back((DWORD)(UINT_PTR)psp[i].pszTemplate);
      if (titles) titles->push_back((psp[i].dwFlags & PSP_USETITLE) ? std::u16string(psp[i].pszTitle) : u"");
    }
    if (psp) GlobalFree(psp);
    GlobalFree(list);
    return out;
  }
};

TEST_F(PageListTest, TheDocumentSheetOfAColourModel) {
  useColour();
  const std::vector<INT> expected = {0,  15, 16, 28, 29, 30, 31, 22, 37, 39, 38, 1,  10, 20, 21, 32, 33, 14,
                                     29, 28, 34, 36, 35, 2,  11, 26, 27, 17, 18, 19, 25, 40, 41, 13, 3,  8};
  EXPECT_EQ(numbers(UI_SHEET_DOCUMENT), expected);
  EXPECT_EQ(pageTemplates(UI_SHEET_DOCUMENT), (std::vector<DWORD>{520, 521, 505, 524, 504}));
  EXPECT_EQ(numbers(UI_SHEET_PRINTER), (std::vector<INT>{5, 23, 24, 42, 43, 6}));
  EXPECT_EQ(pageTemplates(UI_SHEET_PRINTER), (std::vector<DWORD>{501, 503}));
  // The document-monitor flag adds nothing while no additional page is named.
  ui_.dwDocMonitor = 1;
  EXPECT_EQ(numbers(UI_SHEET_DOCUMENT).size(), 36u);
  DWORD n = 0;
  EXPECT_EQ(local_GetAddTabInfo(UI_DLG_AFTER_LAST, &ui_, &n, UI_SHEET_DOCUMENT), nullptr);
  EXPECT_EQ(uiTabDef_AllocWndInfoTbl(3, &ui_, &n), nullptr);
}

TEST_F(PageListTest, TheNT4BuildMakesTheSamePagesInTheirFirstVersion) {
  useColour();
  startup_SetBuild(STARTUP_BUILD_NT4);
  EXPECT_EQ(pageTemplates(UI_SHEET_DOCUMENT), (std::vector<DWORD>{520, 521, 505, 524, 504}));
  EXPECT_EQ(pageTemplates(UI_SHEET_PRINTER), (std::vector<DWORD>{501, 503}));
  startup_SetBuild(STARTUP_BUILD_2000);
}

TEST_F(PageListTest, AMonochromeModelShowsItsOwnGraphicsPage) {
  useModel({}, nullptr, 0);
  const std::vector<INT> list = numbers(UI_SHEET_DOCUMENT);
  EXPECT_EQ(list.size(), 33u);
  for (INT colourOnly : {11, 26, 27}) EXPECT_EQ(std::count(list.begin(), list.end(), colourOnly), 0);
  std::vector<std::u16string> titles;
  EXPECT_EQ(pageTemplates(UI_SHEET_DOCUMENT, &titles), (std::vector<DWORD>{520, 521, 537, 524, 504}));
  // Without a name of setting 0x901E the Stamp page keeps its template's caption.
  EXPECT_EQ(titles[3], u"");
  EXPECT_EQ(local_uiSwapTab(DefaultTabListDoc[2], &ui_), &uiWndInfoGraphicsMono);
  EXPECT_EQ(local_uiSwapTab(DefaultTabListDoc[0], &ui_), DefaultTabListDoc[0]);

  // Records by number take the first of the twice-listed dialogs; 7, 9 and 12
  // name nothing.
  DWORD n = 0;
  WndInfo** infos = uiTabDef_AllocWndInfoTbl(UI_SHEET_DOCUMENT, &ui_, &n);
  uiTabDef_MakeWndInfoTbl(UI_SHEET_DOCUMENT, &ui_, infos);
  uiData_DestroyDrvUiDoc(ui_.pDrvUiDoc);
  ui_.pDrvUiDoc = uiData_CreateDrvUiDoc(infos, n);
  HWND dlg = dialog();
  EXPECT_EQ(uiGetControlInfoByDlgNo(dlg, 2)->pDimOut[0], 3561);  // the monochrome page's list
  EXPECT_EQ(uiGetControlInfoByDlgNo(dlg, 28)->dwHelpId, 9060u);
  for (INT none : {7, 9, 12, 11, 5}) EXPECT_EQ(uiGetControlInfoNum(dlg, none), -1) << none;
  for (INT none : {7, 9, 12}) EXPECT_EQ(uiWndInfoByDlgNo[none], nullptr);
  GlobalFree(infos);
}

TEST_F(PageListTest, TheStampPageIsTitledByItsSettingsName) {
  useModel(kStampTitle, nullptr, 0);
  std::vector<std::u16string> titles;
  pageTemplates(UI_SHEET_DOCUMENT, &titles);
  ASSERT_EQ(titles.size(), 5u);
  EXPECT_EQ(titles[3], u"Stamps and Watermarks");
  EXPECT_EQ(titles[0], u"");
  ASSERT_TRUE(ui_.ppRootTabTitle);
  EXPECT_EQ(std::u16string(ui_.ppRootTabTitle[0]), u"Stamps and Watermarks");
  EXPECT_EQ(ui_.ppRootTabTitle[1], nullptr);
}

// A title made from a device-data name gets its access key from the row's
// string: a missing string would leave the control without one.
TEST_F(PageListTest, EveryAccessKeyOfTheControlRowsIsInBothResourceFiles) {
  useModel({}, nullptr, 0);
  LPWSTR path = cdddGetFileName(printer_);
  ASSERT_TRUE(path);
  std::u16string dir(path);
  GlobalFree(path);
  dir.resize(dir.rfind(u'\\') + 1);
  std::vector<const WndInfo*> infos(uiWndInfoByDlgNo, uiWndInfoByDlgNo + UI_DLG_COUNT);
  infos.push_back(&uiWndInfoGraphicsMono);
  for (const char16_t* file : {u"ombrres.vzk", u"ombrres4.vzk"}) {
    HMODULE res = LoadLibraryExW((dir + file).c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
    ASSERT_NE(res, nullptr);
    size_t rows = 0;
    for (const WndInfo* info : infos) {
      if (!info || !info->pControlInfo) continue;
      const ControlInfo* ci = info->pControlInfo;
      for (DWORD i = 0; i < ci->dwControlNum; ++i) {
        const INT id = ci->pControlTbl[i].iAccelStrId;
        if (id == UI_ID_NONE) continue;
        ++rows;
        WCHAR text[16] = {};
        EXPECT_EQ(LoadStringW(res, (UINT)id, text, 16), 2)
            << "dialog " << info->iDlgNo << " control " << ci->pControlTbl[i].iResId << " string " << id
            << " title " << ci->pControlTbl[i].iTitleResId;
        EXPECT_EQ(text[0], u'&') << id;
      }
    }
    EXPECT_GT(rows, 100u);
    FreeLibrary(res);
  }
}

TEST_F(PageListTest, EveryTemplateOpensWithItsProcedure) {
  useModel({}, nullptr, 0);
  HINSTANCE res = resource_get_hInstance();
  // Template, dialog number and whether it is a child dialog with OK, Cancel
  // and Help.
  struct {
    DWORD templ;
    INT dlgNo;
    bool child;
  } cases[] = {{520, 0, false},   {521, 1, false},  {505, 2, false},   {537, 2, false},  {869, 3, true},
               {517, 4, false},   {501, 5, false},  {503, 6, false},   {510, 8, true},   {509, 10, true},
               {506, 11, false},  {504, 13, false}, {2590, 14, false}, {529, 16, true},  {524, 17, false},
               {525, 18, true},   {532, 20, true},  {534, 21, true},   {533, 22, true},  {513, 23, true},
               {514, 24, true},   {536, 25, true},  {512, 26, false},  {507, 27, false}, {2440, 28, false},
               {2770, 29, false}, {929, 30, true},  {930, 31, true},   {867, 32, true},  {934, 33, true},
               {3430, 34, false}, {3460, 35, true}, {3490, 36, true},  {3340, 37, true}, {3377, 38, true},
               {3400, 39, true},  {526, 40, true},  {527, 42, true},   {530, 43, true}};
  for (auto& c : cases) {
    ASSERT_NE(FindResourceW(res, MAKEINTRESOURCEW(c.templ), RT_DIALOG), nullptr) << c.templ;
    const WndInfo* info = c.templ == 537 ? &uiWndInfoGraphicsMono : uiWndInfoByDlgNo[c.dlgNo];
    ASSERT_TRUE(info) << c.dlgNo;
    EXPECT_EQ(info->iDlgNo, c.dlgNo);
    // Pages carry their template; the engine does not run yet, so the
    // procedure answers 0 to everything.
    if (info->pTabSheet) {
      EXPECT_EQ(info->pTabSheet->dwTemplateId, c.templ);
    }
    HWND dlg = CreateDialogParamW(res, MAKEINTRESOURCEW(c.templ), nullptr,
                                  info->pTabSheet ? info->pTabSheet->pfnDlgProc : uitest::plainProc, 0);
    ASSERT_NE(dlg, nullptr) << c.templ;
    for (INT id : {1092, 1091, 1341}) {
      // The Graphics page's colour balance button and guarantee note carry
      // the numbers of Cancel and OK.
      if (c.templ == 505 && id != 1341) continue;
      // The TrueType substitution dialog has buttons of its own (1307-1309).
      if (c.templ == 513) continue;
      // The Stamp page's header button carries the number of Cancel; the
      // stamp editors have OK buttons of their own (1408, 1486).
      if ((c.templ == 524 && id == 1091) || ((c.templ == 525 || c.templ == 526) && id == 1092)) continue;
      // The user papers dialog has OK and Cancel of its own (1306, 1305).
      if (c.templ == 514 && id != 1341) {
        EXPECT_NE(GetDlgItem(dlg, id == 1092 ? 1306 : 1305), nullptr);
        continue;
      }
      EXPECT_EQ(GetDlgItem(dlg, id) != nullptr, c.child) << c.templ << " " << id;
    }
    DestroyWindow(dlg);
  }
  // The child sheets' entries.
  EXPECT_EQ(uiGetDlgID(uiGetDialogBoxByIndex(DialogGrpSetup, 1)), 512);
  EXPECT_EQ(uiGetDialogBoxByIndex(DialogGrpSetup, 2)->iDlgNo, UI_DLG_NONE);
  EXPECT_EQ(uiGetDlgProc(uiGetDialogBoxByIndex(DialogPprMargin, 3)), uiDlgPrintArea);
  EXPECT_EQ(uiGetDlgID(uiGetDialogBoxByIndex(DialogPprMarginPap, 2)), 2440);
  EXPECT_EQ(uiGetDialogBoxByIndex(nullptr, 0), nullptr);
  EXPECT_EQ(uiGetDlgID(static_cast<const DialogBox*>(nullptr)), -1);
  EXPECT_EQ(uiGetDlgProc(nullptr), nullptr);
  EXPECT_EQ(uiDlgPaper(nullptr, WM_TIMER, 0, 0), 0);
}

}  // namespace
