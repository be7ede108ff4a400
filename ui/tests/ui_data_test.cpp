// Page data on the monochrome model: settings copies of a window's table
// (cancel and apply), the dialog records by number, the runtime tables of
// the controls (display state, shared select information, constraint state,
// kept data) and the context fields filled from the printer.
#include "ui_data.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "favorite/favorite.h"
#include "page_data_fixture.h"
#include "ui_cnst_ia.h"
#include "ui_const.h"
#include "ui_sheetglue.h"
#include "ui_usersel.h"
#include "userstore/userstore.h"

namespace {

using uitest::plainProc;

// A dialog of four controls: orientation in a combo box, paper and copies in
// a list box with its spin and edit (one DspInfo array for the three), and
// the font size in an editable combo box.
const DspInfo kOrientation[] = {{7, 3}};
// The index in this array is the display position the tests use: position 0 is setting 8 and
// position 1 is setting 12.
const DspInfo kPaperCopies[] = {{8, 3}, {12, 3}};
const DspInfo kFontSize[] = {{359, 3}};
EditNum gNum{1, 1};
EditInfo gEdit{UI_EDIT_NUMERIC | UI_EDIT_MMINCH, 5, nullptr, &gNum, 0xFFFF};
EditInfo* gEditTbl[] = {&gEdit};
// The tests address these rows by index, and the records below take the first 5, 2 or 4 of them,
// so a new row belongs at the end. Row 3, control 1004, lies outside a record of two rows.
const ControlTbl kRows[] = {
    {1001, 1, kOrientation, UI_CTL_COMBOBOX, nullptr, nullptr, UI_ID_NONE, UI_ID_NONE, nullptr},
    {1002, 2, kPaperCopies, UI_CTL_LISTBOX, nullptr, nullptr, UI_ID_NONE, UI_ID_NONE, nullptr},
    {1003, 2, kPaperCopies, UI_CTL_SPIN, nullptr, nullptr, UI_ID_NONE, UI_ID_NONE, nullptr},
    {1004, 2, kPaperCopies, UI_CTL_EDIT, nullptr, gEditTbl, UI_ID_NONE, UI_ID_NONE, nullptr},
    {1005, 1, kFontSize, UI_CTL_COMBOBOX, nullptr, nullptr, UI_ID_NONE, UI_ID_NONE, nullptr},
};
// The three records share the rows and differ in their counts, so that a count alone tells which
// record a lookup has found.
ControlInfo gPageInfo{kRows, 5, 9999, nullptr, nullptr, 0};
ControlInfo gFirst28{kRows, 2, 9060, nullptr, nullptr, 0};
ControlInfo gSecond28{kRows, 4, 9060, nullptr, nullptr, 0};
WndInfo gPage{0, &gPageInfo, nullptr};
WndInfo gFull1{28, &gFirst28, nullptr};
WndInfo gFull2{28, &gSecond28, nullptr};
// Window 28 is listed twice, with a null entry between. Building a context from the four entries
// must pass over the null one and let the first record of 28 stand.
WndInfo* const gList[] = {&gPage, &gFull1, nullptr, &gFull2};

class PageDataTest : public uitest::SheetTest {
 protected:
  // Hides the fixture's own useModel to supply the list above. A test that needs other pages calls
  // SheetTest::useModel directly.
  void useModel(const dddqtest::Edits& edits = {}) { SheetTest::useModel(edits, gList, 4); }
};

// The table holds three copies of the settings: the working one, the one it was made with, and the
// applied one. Cancel with flag 0 goes back to the applied copy if there is one, else to the
// first. Flag 1 goes back to the first in either case.
TEST_F(PageDataTest, CancelRestoresAppliedOrFirstSettings) {
  useModel();
  // This holds pointers into rec_, so the copies value set further down is seen through it when
  // the table is made.
  SettingData given{rec_.dm(), rec_.pd()};
  EXPECT_EQ(uiLParamMakeLParamTbl(nullptr, nullptr, &given, nullptr), nullptr);
  SettingData half{rec_.dm(), nullptr};
  // A devmode without its printer data is refused, as the two blocks are handled as a pair.
  EXPECT_EQ(uiLParamMakeLParamTbl(nullptr, &ui_, &half, nullptr), nullptr);

  rec_.set(12, 3);
  LParamTbl* table = uiLParamMakeLParamTbl(nullptr, &ui_, &given, nullptr);
  ASSERT_TRUE(table);
  // The table works on its own copies.
  EXPECT_NE(table->work.pDevmode, rec_.dm());
  EXPECT_EQ(memcmp(table->work.pDevmode, rec_.dm(), YNLDEVMODE_SIZE), 0);
  EXPECT_EQ(memcmp(table->cancel.pPrinterData, rec_.pd(), PD_BLOCK_SIZE), 0);
  EXPECT_FALSE(uiSetDat_IsExistSettingData(&table->applied));

  auto setCopies = [&](DWORD n) {
    WORD v = (WORD)n;
    ASSERT_EQ(ddm_SetValue(12, table->work.pDevmode, table->work.pPrinterData, 2, 2, &v), 0);
  };
  // Reads through the table variable, not through a fixed copy, so it also serves the second table
  // made below.
  auto copies = [&] { return value(table->work.pDevmode, table->work.pPrinterData, 12); };
  setCopies(5);
  EXPECT_EQ(uiLParamCancelSettingData(table, 0), 1);  // nothing applied: the first copy
  EXPECT_EQ(copies(), 3u);
  setCopies(7);
  // Stores the working settings as the applied copy. From here Cancel with flag 0 brings back 7
  // instead of the 3 the table began with.
  EXPECT_EQ(uiLParamRenewalSettingData(table), 1);  // Apply
  setCopies(9);
  EXPECT_EQ(uiLParamCancelSettingData(table, 0), 1);
  EXPECT_EQ(copies(), 7u);
  setCopies(9);
  EXPECT_EQ(uiLParamCancelSettingData(table, 1), 1);  // flag 1: the settings the table was made with
  EXPECT_EQ(copies(), 3u);
  EXPECT_EQ(uiLParamCancelSettingData(nullptr, 0), 0);

  EXPECT_EQ(uiLParamDeleteLParamTbl(&table), 1);
  EXPECT_EQ(table, nullptr);
  // Deleting clears the caller's pointer, and deleting again through the cleared pointer counts as
  // success. Only a null address of the pointer gives 0.
  EXPECT_EQ(uiLParamDeleteLParamTbl(&table), 1);
  EXPECT_EQ(uiLParamDeleteLParamTbl(nullptr), 0);

  // An applied copy given at the start is what Cancel goes back to.
  rec_.set(12, 4);
  SettingData applied{rec_.dm(), rec_.pd()};
  ombrtest::SettingsRecords first;
  memcpy(first.dm(), rec_.dm(), YNLDEVMODE_SIZE);
  memcpy(first.pd(), rec_.pd(), PD_BLOCK_SIZE);
  // The working settings equal the applied ones except for the copies, 2 against 4, so the 4 found
  // after Cancel can only come from the applied copy.
  first.set(12, 2);
  SettingData work{first.dm(), first.pd()};
  table = uiLParamMakeLParamTbl(nullptr, &ui_, &work, &applied);
  ASSERT_TRUE(table);
  EXPECT_EQ(uiLParamCancelSettingData(table, 0), 1);
  EXPECT_EQ(copies(), 4u);
  uiLParamDeleteLParamTbl(&table);
}

TEST_F(PageDataTest, AWindowWithoutTableFailsQuietly) {
  useModel();
  HWND bare = plat_CreateWindow(nullptr, nullptr);
  HWND dlg =
      CreateDialogParamW(resource_get_hInstance(), MAKEINTRESOURCEW(IDD_TALLISK), nullptr, plainProc, 0);
  // Three ways to have no table: no window at all, a window that is no dialog, and a dialog whose
  // procedure attached nothing.
  for (HWND w : {(HWND) nullptr, bare, dlg}) {
    LPVOID dm = nullptr, pd = nullptr;
    EXPECT_EQ(uiGetUiData(w), nullptr);
    EXPECT_EQ(uiGetDdmPrtDataByHDlg(w, &dm, &pd), 0);
    EXPECT_EQ(uiGetCancelDdmPrtDataByHDlg(w, &dm, &pd), 0);
    EXPECT_EQ(uiGetCFileInfoByHDlg(w), nullptr);
    EXPECT_EQ(uiGetControlInfo(w), nullptr);
    EXPECT_EQ(uiGetControlInfoNum(w, 0), -1);
    EXPECT_EQ(uiSameIdTbl(w, 0, 1001), nullptr);
    EXPECT_EQ(uiTabGetDspPos(w, &kRows[0]), -1);
    EXPECT_EQ(uiTab_GetNowFuncID(w, &kRows[0]), 0);
    EXPECT_EQ(uiGetNowDmData(w, &kRows[0]), nullptr);
    EXPECT_EQ(uiTabSelInfoMakeTbl(w, nullptr, h_, 7, 0, nullptr, nullptr), -1);
    EXPECT_EQ(uiTabFreeSelInfoByAppointDdmId(w, 7), 0);
    EXPECT_EQ(uiTabConstInfoMake(w, 7, 2), -1);
    WORD action = 99;
    EXPECT_EQ(uiTabGetFuncConstAction(w, 7, &action, nullptr), 0);
    EXPECT_EQ(uiTabAddCtlKeepDataX(0, w, 1001, w, &action), -1);
    EXPECT_EQ(uiTabGetCtlKeepDataX(0, w, 1001, w), nullptr);
    EXPECT_EQ(uiGetUserSelWorkAreabyHDlg(w), nullptr);
    MsgInfo m{};
    // The call reports success even without a table, but leaves the permission and the settings
    // empty. A caller has to look at pDevmode and cannot go by the result.
    EXPECT_EQ(uiInitMsgInfo(&m, w, nullptr, 0, 0, UI_WND_ROOT), 1);
    EXPECT_EQ(m.dwPermission, 0u);
    EXPECT_EQ(m.pDevmode, nullptr);
    EXPECT_EQ(uiGetEndCopy(&m), 0);
    EXPECT_EQ(uiSetEndCopy(&m, 1), 0);
  }
  DestroyWindow(dlg);
  DestroyWindow(bare);
  // Null records.
  EXPECT_EQ(uiData_GetDspDlgNo(nullptr), -1);
  EXPECT_EQ(uiData_GetDefaultUnit(nullptr), -1);
  EXPECT_EQ(uiGetDlgNo(nullptr), -1);
  EXPECT_EQ(uiGetControlDspInfoNum(nullptr), -1);
  EXPECT_EQ(uiGetDmDataValue(nullptr, nullptr, nullptr, nullptr, nullptr), 0);
  EXPECT_EQ(uiSetUserSelWorkArea(&ui_, nullptr), 0);
  EXPECT_EQ(uiData_RegistPortName(nullptr), -1);
}

TEST_F(PageDataTest, DialogRecordsByNumberTakeTheFirstWindowInfo) {
  useModel();
  HWND dlg = dialog();
  struct {
    INT dlgNo;
    INT rows;
  } cases[] = {{0, 5}, {28, 2}, {7, -1}, {43, -1}, {44, -1}, {-4, -1}, {-1, -1}};
  // In the table -1 rows means no record. Number 28 must give 2, the count of its first record,
  // and not the 4 of the second.
  for (auto& c : cases) {
    EXPECT_EQ(uiGetControlInfoNum(dlg, c.dlgNo), c.rows) << c.dlgNo;
    DWORD n = 0;
    EXPECT_EQ(uiGetControlTblPtrAndNum(dlg, c.dlgNo, nullptr, &n), c.rows >= 0) << c.dlgNo;
  }
  // Each sheet has its own records: the rebuild flag of one is not the other's.
  ControlInfo* first28 = uiGetControlInfoByDlgNo(dlg, 28);
  ASSERT_TRUE(first28);
  EXPECT_EQ(first28->dwControlNum, 2u);
  // A second context built from the same list. Its records must be copies, because the flag set on
  // the first sheet may reach neither this context nor the static record gFirst28.
  DrvUiDoc* otherSheet = uiData_CreateDrvUiDoc(gList, 4);
  ASSERT_TRUE(otherSheet);
  first28->dwRebuild = 1;
  EXPECT_EQ(otherSheet->ppControlInfo[28]->dwRebuild, 0u);
  EXPECT_EQ(gFirst28.dwRebuild, 0u);
  EXPECT_EQ(otherSheet->ppControlInfo[7], nullptr);
  uiData_DestroyDrvUiDoc(otherSheet);
  EXPECT_EQ(uiGetControlTbl(dlg, 0), kRows);
  // The address for the count is required, whereas the one for the table may be null, as in the
  // loop above.
  EXPECT_EQ(uiGetControlTblPtrAndNum(dlg, 0, nullptr, nullptr), 0);

  EXPECT_EQ(uiSameIdTbl(dlg, 0, 1004), &kRows[3]);
  EXPECT_EQ(uiSameIdTbl(dlg, 28, 1004), nullptr);  // beyond the first record's two rows
  INT pos = -1;
  EXPECT_EQ(uiSerchDispInfoNum(&kRows[3], 12, &pos), 1);
  EXPECT_EQ(pos, 1);
  // When the setting is not in the row, the position is set to 0, which is also a real position.
  // The result has to be tested before the position is used.
  EXPECT_EQ(uiSerchDispInfoNum(&kRows[3], 7, &pos), 0);
  EXPECT_EQ(pos, 0);
  MsgInfo m = msgOf(dlg);
  // The edit that belongs to the spin shares its settings.
  EXPECT_EQ(uiGetSameControlTbl(&m, dlg, &kRows[2], UI_CTL_EDIT), &kRows[3]);
  EXPECT_EQ(uiGetSameControlTbl(&m, dlg, &kRows[0], UI_CTL_EDIT), nullptr);
  EXPECT_EQ(uiGetDspInfoByTblPos(&kRows[1], 1), &kPaperCopies[1]);
  // The row has two settings, so position 2 is the first one outside and gives null.
  EXPECT_EQ(uiGetDspInfoByTblPos(&kRows[1], 2), nullptr);
  EXPECT_EQ(uiGetControlTblByAppointTblPos(kRows, 4), &kRows[4]);
}

// A row's display state holds the position of the setting it shows now and, for each setting, the
// position of the selected item. It must be made before anything can be set or read through the
// row.
TEST_F(PageDataTest, DisplayStateFollowsTheShownSetting) {
  useModel();
  HWND dlg = dialog();
  ChainList* list = uiTabGetUiLParamTblPtr(dlg)->pRuntime->pCtlDspDataState;
  // The result is 0 when the state is made and 2 when the row already has one. The second call
  // adds nothing, as the single successful free at the end shows.
  EXPECT_EQ(uiTabCtlDspDataStateMakeTbl(dlg, &kRows[1], list), 0);
  EXPECT_EQ(uiTabCtlDspDataStateMakeTbl(dlg, &kRows[1], list), 2);
  EXPECT_EQ(uiTabCtlDspDataStateMakeTbl(dlg, &kRows[0], list), 0);

  // Nothing shown yet: two settings give -6, a single one counts as shown.
  EXPECT_EQ(uiTabGetDspPos(dlg, &kRows[1]), UI_DSPPOS_NONE);
  EXPECT_EQ(uiTab_GetNowFuncID(dlg, &kRows[1]), 0);
  EXPECT_EQ(uiGetNowDmData(dlg, &kRows[1]), nullptr);
  EXPECT_EQ(uiTabGetDspSelItemPosByShowPos(dlg, &kRows[1]), -1);
  EXPECT_EQ(uiTabGetDspPos(dlg, &kRows[0]), 0);
  EXPECT_EQ(uiTab_GetNowFuncID(dlg, &kRows[0]), 7);

  struct {
    INT pos;
    INT ok;
    WORD shown;
  } cases[] = {{1, 1, 12}, {2, 0, 12}, {-1, 0, 12}, {0, 1, 8}, {UI_DSPPOS_NONE, 1, 0}};
  // The steps build on each other. Position 1 shows setting 12; 2 and -1 are refused and leave 12
  // shown; 0 changes to 8. UI_DSPPOS_NONE is negative too but accepted, and then no setting is
  // shown, so the id is 0.
  for (auto& c : cases) {
    EXPECT_EQ(uiTabSetDspPos(dlg, &kRows[1], c.pos), c.ok) << c.pos;
    EXPECT_EQ(uiTab_GetNowFuncID(dlg, &kRows[1]), c.shown) << c.pos;
  }
  MsgInfo m = msgOf(dlg);
  // Access by position works whatever the row shows. At this point it shows nothing.
  for (INT i = 0; i < 2; ++i)
    EXPECT_EQ(uiGetDmDdmId(uiGetPosDmData(&m, &kRows[1], i)), kPaperCopies[i].wDdmId);
  EXPECT_EQ(uiGetPosDmData(&m, &kRows[1], 2), nullptr);
  // The item position 4 is kept for position 1 of the row, so it appears once setting 12 is shown.
  // Position 0 was given none and still answers -1.
  EXPECT_EQ(uiTabSetDspSelItemPosByAppointTblPos(dlg, &kRows[1], 1, 4), 1);
  uiTabSetDspPos(dlg, &kRows[1], 1);
  EXPECT_EQ(uiTabGetDspSelItemPosByShowPos(dlg, &kRows[1]), 4);
  EXPECT_EQ(uiTabGetDspSelItemPosByAppointTblPos(dlg, &kRows[1], 0), -1);
  DmData* dm = uiGetNowDmData(dlg, &kRows[1]);
  ASSERT_TRUE(dm);
  WORD id = 0;
  LPVOID v = nullptr;
  EXPECT_EQ(uiGetDmDataValue(dm, &id, nullptr, nullptr, &v), 1);
  EXPECT_EQ(id, 12);
  // The value pointer leads to the record's own data and is no copy, so it is not to be freed and
  // must not outlive the display state.
  EXPECT_EQ(v, uiGetDmDevData(dm));

  EXPECT_EQ(uiTabFreeCtlDspDataStateByAppointResId(dlg, 1002, list), 1);
  EXPECT_EQ(uiTabFreeCtlDspDataStateByAppointResId(dlg, 1002, list), 0);
  EXPECT_EQ(uiTabFreeCtlDspDataStateByAppointResId(dlg, 1001, list), 1);
}

// Two dialogs on the same context share one entry for a setting, and each make call counts as a
// user. The first free lowers the count from 2 to 1 and keeps the entry for the other dialog; the
// second removes it; a third finds nothing and gives 0.
TEST_F(PageDataTest, ASharedSelectInformationIsFreedByItsLastUser) {
  useModel();
  HWND a = dialog(), b = dialog();
  HINSTANCE res = uiGetDlgHInst(a);
  cdmSelectInfo *first = nullptr, *second = nullptr;
  EXPECT_EQ(uiTabSelInfoMakeTbl(a, res, h_, 7, 0, nullptr, &first), 0);
  EXPECT_EQ(uiTabSelInfoMakeTbl(b, res, h_, 7, 0, nullptr, &second), 0);
  ASSERT_TRUE(first);
  EXPECT_EQ(first, second);
  EXPECT_EQ(uiTabGetUiSelInfoTblPtr(a, 7)->dwUsers, 2u);
  EXPECT_EQ(uiTabFreeSelInfoByAppointDdmId(a, 7), 1);
  MsgInfo mb = msgOf(b);
  EXPECT_EQ(uiTabGetSelInfoTblPtr(&mb, 7), first);
  EXPECT_EQ(uiTabFreeSelInfoByAppointDdmId(b, 7), 1);
  EXPECT_EQ(uiTabGetSelInfoTblPtr(&mb, 7), nullptr);
  EXPECT_EQ(uiTabFreeSelInfoByAppointDdmId(b, 7), 0);
  // A setting this model does not describe.
  cdmSelectInfo* none = nullptr;
  // The result -2 means that the device data does not describe the setting, as distinct from -1
  // for a window without a table.
  EXPECT_EQ(uiTabSelInfoMakeTbl(a, res, h_, 0x7FF0, 0, nullptr, &none), -2);
  EXPECT_EQ(none, nullptr);

  // The current item: landscape in the working settings.
  WORD landscape = 2;
  ASSERT_EQ(ddm_SetValue(7, mb.pDevmode, mb.pPrinterData, 2, 2, &landscape), 0);
  LPCWSTR name = nullptr;
  EXPECT_EQ(uiDoc_GetNowSelectItemNameByDdmID(&mb, 7, &name), 1);  // builds the entry
  EXPECT_EQ(dddqtest::wide(name), u"Landscape");
  cdmSelectInfo* info = uiTabGetSelInfoTblPtr(&mb, 7);
  DWORD_PTR portrait = 1;
  // The search gives an item's position, not its value: portrait has value 1 but is the first
  // item, so 0 is a hit and -1 the sign for not found.
  EXPECT_EQ(uiSelectSearchSelPos(info, &portrait, 2), 0);
  DWORD_PTR unknown = 3;
  EXPECT_EQ(uiSelectSearchSelPos(info, &unknown, 2), -1);
  // The name lookup left an entry behind that has to be freed like one made directly.
  EXPECT_EQ(uiTabFreeSelInfoByAppointDdmId(b, 7), 1);
}

// Where the limits come from depends on the control type and the setting shown: size combo boxes
// have ranges of their own, a list takes its item count, and a spin box takes the limits of its
// setting.
TEST_F(PageDataTest, LimitsOfTheShownSetting) {
  // Orientation offered as a list.
  useModel({{"name: Orientation\n", "name: Orientation\n    method: 2\n"}});
  HWND dlg = dialog();
  ChainList* list = uiTabGetUiLParamTblPtr(dlg)->pRuntime->pCtlDspDataState;
  HINSTANCE res = uiGetDlgHInst(dlg);
  for (const ControlTbl& row : kRows) ASSERT_EQ(uiTabCtlDspDataStateMakeTbl(dlg, &row, list), 0);
  // Only 7 and 12 get select information. The limits of 306, 359 and 385 are found without it.
  for (WORD id : {7, 12}) ASSERT_EQ(uiTabSelInfoMakeTbl(dlg, res, h_, id, 0, nullptr, nullptr), 0);
  MsgInfo m = msgOf(dlg);
  // Editable combo boxes of sizes have limits of their own.
  ControlTbl combo = kRows[4];
  const DspInfo sizes[] = {{306, 3}, {359, 3}, {385, 3}};
  struct {
    WORD id;
    LONG lo, hi;
  } comboCases[] = {{306, 7, 600}, {359, 5, 24}, {385, 50, 240}};
  combo.pDspInfo = sizes;
  combo.dwDspInfoNum = 3;
  // An id of its own keeps the display state of this copy apart from that of row 1005, which was
  // made above from the same rows.
  combo.iResId = 1006;
  ASSERT_EQ(uiTabCtlDspDataStateMakeTbl(dlg, &combo, list), 0);
  for (INT i = 0; i < 3; ++i) {
    uiTabSetDspPos(dlg, &combo, i);
    LONG lo = -1, hi = -1;
    EXPECT_EQ(uiGetMinMax(&m, &combo, &lo, &hi), 1);
    EXPECT_EQ(lo, comboCases[i].lo);
    EXPECT_EQ(hi, comboCases[i].hi);
  }
  LONG lo = -1, hi = -1;
  EXPECT_EQ(uiGetMinMax(&m, &kRows[4], &lo, &hi), 1);  // 359 through the table's own row
  EXPECT_EQ(lo, 5);
  EXPECT_EQ(hi, 24);
  // The call returns 1 but writes no limits for such a combo box, so a caller has to preset both
  // values. The -9 shows that they stay untouched.
  lo = hi = -9;
  EXPECT_EQ(uiGetMinMax(&m, &kRows[0], &lo, &hi), 1);  // a combo of orientation: unchanged
  EXPECT_EQ(lo, -9);
  EXPECT_EQ(hi, -9);
  // A list by its item count; a spin box by its two limits; nothing shown: 0.
  ControlTbl orientList = kRows[0];
  // The copy keeps control id 1001 and so uses the display state already made for kRows[0]. With
  // the type changed to a list, the two orientations give the limits 1 and 2.
  orientList.dwCtlType = UI_CTL_LISTBOX;
  EXPECT_EQ(uiGetMinMax(&m, &orientList, &lo, &hi), 1);
  EXPECT_EQ(lo, 1);
  EXPECT_EQ(hi, 2);
  // Row 1002 has two settings and must be told which to show. With copies shown the limits are 1
  // and 99; with nothing shown there is no setting to ask and the result is 0.
  uiTabSetDspPos(dlg, &kRows[1], 1);
  EXPECT_EQ(uiGetMinMax(&m, &kRows[1], &lo, &hi), 1);
  EXPECT_EQ(lo, 1);
  EXPECT_EQ(hi, 99);
  uiTabSetDspPos(dlg, &kRows[1], UI_DSPPOS_NONE);
  EXPECT_EQ(uiGetMinMax(&m, &kRows[1], &lo, &hi), 0);

  for (const ControlTbl& row : kRows) uiTabFreeCtlDspDataStateByAppointResId(dlg, row.iResId, list);
  // This row is not in kRows, so the loop above does not reach its state.
  uiTabFreeCtlDspDataStateByAppointResId(dlg, combo.iResId, list);
  for (WORD id : {7, 12}) uiTabFreeSelInfoByAppointDdmId(dlg, id);
}

// Each setting has one constraint record with an action for the setting as a whole and one for
// each of its items. The two levels are set and read separately: here the setting has action 6
// while its item 1 has 14.
TEST_F(PageDataTest, ConstraintStatePerSettingAndItem) {
  useModel();
  HWND dlg = dialog();
  ChainList* list = uiTabGetUiLParamTblPtr(dlg)->pRuntime->pTabConstInfo;
  EXPECT_EQ(uiTabConstInfoMake(dlg, 7, 2), 0);
  EXPECT_EQ(uiTabConstInfoMake(dlg, 7, 2), 2);
  // A count of -1 makes a record that has a setting action but no item table, so asking for item 0
  // of setting 12 below gives null.
  EXPECT_EQ(uiTabConstInfoMake(dlg, 12, -1), 0);  // no items
  TabConstInfo* rec = uiTabGetConstInfoByAppointDdmId(dlg, 7);
  ASSERT_TRUE(rec);
  struct {
    INT index;
    bool present;
  } items[] = {{0, true}, {1, true}, {2, false}, {-1, false}};
  // Two items were asked for, so indexes 0 and 1 exist, while 2 and -1 must give null and not read
  // outside the table.
  for (auto& c : items) EXPECT_EQ(uiTabGetSelItemConstTbl(rec, c.index) != nullptr, c.present) << c.index;
  EXPECT_EQ(uiTabGetItemConstTbl(dlg, 12, 0), nullptr);

  EXPECT_EQ(uiTabSetFuncConstAction(dlg, 7, 6), 1);
  EXPECT_EQ(uiTabSetConstInfoByAppointDdmId(dlg, 7, 1, 14), 1);
  EXPECT_EQ(uiTabSetConstInfoByAppointDdmId(dlg, 7, 2, 14), 0);
  // The relations are filled in by hand. The checks below expect the address of this very list,
  // not a copy, so it is valid only as long as the record.
  rec->pFunc->relations.wCount = 2;
  rec->pFunc->relations.aInline[0] = 8;
  rec->pFunc->relations.aInline[1] = 12;
  WORD action = 0;
  ConstRelation* relation = nullptr;
  EXPECT_EQ(uiTabGetFuncConstAction(dlg, 7, &action, &relation), 1);
  EXPECT_EQ(action, 6);
  EXPECT_EQ(relation, &rec->pFunc->relations);
  EXPECT_EQ(uiTabGetItemConstAction(dlg, 7, 1, &action, nullptr), 1);
  EXPECT_EQ(action, 14);
  // Through the row that shows the setting.
  ChainList* dsp = uiTabGetUiLParamTblPtr(dlg)->pRuntime->pCtlDspDataState;
  // A row finds the constraint through the setting it shows, so it needs a display state first.
  // Having one setting, it shows orientation without being told.
  ASSERT_EQ(uiTabCtlDspDataStateMakeTbl(dlg, &kRows[0], dsp), 0);
  action = 0;
  EXPECT_EQ(uiGetNowFuncConst(dlg, &kRows[0], &action, nullptr), 1);
  EXPECT_EQ(action, 6);
  const WORD* ids = nullptr;
  WORD n = 0;
  EXPECT_EQ(uiTab_GetCnstRelationID(dlg, &kRows[0], &ids, &n), 1);
  ASSERT_EQ(n, 2);
  EXPECT_EQ(ids[1], 12);
  EXPECT_EQ(uiTab_GetCnstRelationID(dlg, &kRows[1], &ids, &n), 0);  // shows nothing yet

  // The item table can be replaced without touching the record: freeing sets the count to 0, and
  // it is then made again with three items in place of two, so that index 2 now exists.
  EXPECT_EQ(uiFreeItemConst(rec), 1);
  EXPECT_EQ(rec->iItemNum, 0);
  EXPECT_EQ(uiMakeItemConst(rec, 3), 1);
  EXPECT_NE(uiTabGetSelItemConstTbl(rec, 2), nullptr);
  EXPECT_EQ(uiTabFreeConstInfoByAppointDdmId(7, list), 1);
  EXPECT_EQ(uiTabGetConstInfoByAppointDdmId(dlg, 7), nullptr);
  // Freeing a record that is gone still gives 1, unlike display states and select information,
  // where a second free gives 0.
  EXPECT_EQ(uiTabFreeConstInfoByAppointDdmId(7, list), 1);  // none
  EXPECT_EQ(uiTabFreeConstInfoByAppointDdmId(12, list), 1);
  uiTabFreeCtlDspDataStateByAppointResId(dlg, 1001, dsp);
}

// Kept data is found by kind, control id and key window together, within the table of the dialog
// asked. The same control can therefore hold different data for another kind or another key.
TEST_F(PageDataTest, KeptDataByKindControlAndWindow) {
  useModel();
  HWND dlg = dialog();
  HWND other = dialog();
  int a = 1, b = 2;
  struct {
    INT kind;
    INT resId;
    HWND key;
    LPVOID data;
    INT result;
  } adds[] = {
      {0, 1004, dlg, &a, 0},  {0, 1004, dlg, &b, 2},   {1, 1004, dlg, &b, 0},       {0, 1004, other, &b, 0},
      {3, 1004, dlg, &a, -1}, {-1, 1004, dlg, &a, -1}, {2, 1004, dlg, nullptr, -1},
  };
  // The result is 0 when the entry is added, 2 when the key is already taken and -1 for bad input.
  // The second add gives 2 and keeps the old data, as the lookup below still finds a. Kinds 3 and
  // -1 are out of range, and null data is refused even for the valid kind 2.
  for (auto& c : adds)
    EXPECT_EQ(uiTabAddCtlKeepDataX(c.kind, dlg, c.resId, c.key, c.data), c.result) << c.kind;
  EXPECT_EQ(uiTabGetCtlKeepDataX(0, dlg, 1004, dlg), &a);
  EXPECT_EQ(uiTabGetCtlKeepDataX(1, dlg, 1004, dlg), &b);
  EXPECT_EQ(uiTabGetCtlKeepDataX(0, dlg, 1004, other), &b);
  EXPECT_EQ(uiTabGetCtlKeepDataX(2, dlg, 1004, dlg), nullptr);
  EXPECT_EQ(uiTabGetCtlKeepDataX(0, other, 1004, dlg), nullptr);  // another window's table
  EXPECT_EQ(uiTabSearchCtlKeepDataHandlePtr(1, dlg), uiTabGetUiLParamTblPtr(dlg)->pKeep[1]);
  EXPECT_EQ(uiTabSearchCtlKeepData(0, dlg, 1004, dlg)->iResId, 1004);
  // These are the three entries that were added. Each can be removed once, and a second try finds
  // nothing.
  for (auto [kind, key] : {std::pair{0, dlg}, {1, dlg}, {0, other}}) {
    EXPECT_EQ(uiTabDelCtlKeepDataX(kind, dlg, 1004, key), 1);
    EXPECT_EQ(uiTabDelCtlKeepDataX(kind, dlg, 1004, key), 0);
  }
  EXPECT_EQ(a + b, 3);  // the data itself is the caller's
}

TEST_F(PageDataTest, ContextFieldsFromThePrinterAndTheLocale) {
  useModel();
  HWND dlg = dialog();
  // Port name once; help file of the driver.
  EXPECT_EQ(uiData_RegistPortName(&ui_), 0);
  ASSERT_TRUE(ui_.pPortName);
  EXPECT_EQ(std::u16string(ui_.pPortName), u"LPT1:");
  EXPECT_EQ(uiData_RegistPortName(&ui_), 1);
  EXPECT_EQ(uiData_SetHelpFileName(0, &ui_, nullptr), 0);  // the driver has none
  PlatPrinterSetup s{};
  s.name = "H1";
  s.dataFile = "ombrm28.ddd";
  s.helpFile = "ombrhelp.hlp";
  ASSERT_TRUE(plat_InstallPrinter(&s));
  HANDLE withHelp = nullptr;
  ASSERT_TRUE(OpenPrinterW((LPWSTR)u"H1", &withHelp, nullptr));
  // An otherwise empty context is enough, as the help file name is found through the printer
  // handle.
  UiData other{};
  other.hPrinter = withHelp;
  EXPECT_EQ(uiData_SetHelpFileName(0, &other, nullptr), 1);
  EXPECT_NE(std::u16string(uiGetHelpFileName(&other)).find(u"ombrhelp.hlp"), std::u16string::npos);
  ClosePrinter(withHelp);

  // The default unit.
  struct {
    DWORD cap1, cap2;
    int measure;
    INT unit;
  } units[] = {
      {0, 0, 1, UI_UNIT_MM},
      {0, 1, 0, UI_UNIT_INCH},
      {UI_CAP1_LOCALE_UNIT, 1, 0, UI_UNIT_MM},
      {UI_CAP1_LOCALE_UNIT, 0, 1, UI_UNIT_INCH},
  };
  // Without UI_CAP1_LOCALE_UNIT the second capability word decides, 0 for millimetres and 1 for
  // inches; with it the locale's measure does. The two sources disagree in every row, so taking
  // the wrong one gives the wrong unit.
  for (auto& c : units) {
    plat_SetLocale(1, 0, c.measure);
    ui_.dwCaps[0] = c.cap1;
    ui_.dwCaps[1] = c.cap2;
    EXPECT_EQ(uiData_InitDefaultUnit(&ui_), c.unit) << c.cap1 << " " << c.cap2;
    // A value that is neither unit, so that the following call must really overwrite the display
    // unit with the default.
    uiData_SetDspUnit(&ui_, 7);
    uiData_InitDspUnit(&ui_);
    EXPECT_EQ(uiData_GetDspUnit(&ui_), c.unit);
  }

  // Page titles and background bitmaps.
  ASSERT_EQ(uiData_InitRootTabTitle(&ui_, 3 * sizeof(LPWSTR)), 1);
  ui_.ppRootTabTitle[0] = (LPWSTR)GlobalAlloc(GPTR, 8);
  ui_.ppRootTabTitle[1] = (LPWSTR)GlobalAlloc(GPTR, 8);
  EXPECT_EQ(uiData_FreeRootTabTitle(&ui_), 1);
  EXPECT_EQ(ui_.ppRootTabTitle, nullptr);

  HWND c1 = GetDlgItem(dlg, IDC_TAL_USER), c2 = GetDlgItem(dlg, IDC_TAL_PASS);
  ASSERT_TRUE(c1 && c2);
  HDC screen = GetDC(nullptr);
  // Counted after the screen context was taken and before the bitmaps are made, so the later
  // comparison covers the bitmaps alone.
  const size_t before = plat_OpenGdiObjects();
  for (HWND c : {c1, c2})
    EXPECT_EQ(uiData_SetBmpBgInfo(c, CreateCompatibleBitmap(screen, 4, 4), nullptr, 1, 2), 1);
  EXPECT_EQ(uiData_GetBmpBgInfo(c2)->iResId, IDC_TAL_PASS);
  EXPECT_EQ(ui_.pBmpBgInfo->iResId, IDC_TAL_USER);  // appended at the end
  // This entry is the head of the list, so the context's pointer must move on to the next one. The
  // second delete finds no such control and gives 0.
  EXPECT_EQ(uiData_DeleteSelectBmpBgInfo(&ui_, IDC_TAL_USER), 1);
  EXPECT_EQ(uiData_DeleteSelectBmpBgInfo(&ui_, IDC_TAL_USER), 0);
  EXPECT_EQ(uiData_GetBmpBgInfo(c1), nullptr);
  EXPECT_EQ(uiData_DeleteAllBmpBgInfo(ui_.pBmpBgInfo), 1);
  // The call above gets the pointer by value and cannot clear it, so the caller does, before the
  // fixture's end could meet the freed list.
  ui_.pBmpBgInfo = nullptr;
  EXPECT_EQ(plat_OpenGdiObjects(), before);  // both bitmaps deleted
  ReleaseDC(nullptr, screen);
}

}  // namespace

namespace {

// The scale as a length edit showing one decimal place: its range message
// follows the edit's number format and the display unit.
EditNum gScaleNum{1, 0};
EditInfo gScaleEdit{UI_EDIT_NUMERIC | UI_EDIT_MMINCH, 5, nullptr, &gScaleNum, 0xFFFF};
EditInfo* gScaleTbl[] = {&gScaleEdit};
// Setting 11 has no row in kRows, so this page of one edit is the one place where the scale can be
// shown.
const DspInfo kScale[] = {{11, 3}};
const ControlTbl kScaleRows[] = {
    {1004, 1, kScale, UI_CTL_EDIT, nullptr, gScaleTbl, UI_ID_NONE, UI_ID_NONE, nullptr},
};
ControlInfo gScaleInfo{kScaleRows, 1, 9999, nullptr, nullptr, 0};
WndInfo gScalePage{0, &gScaleInfo, nullptr};
WndInfo* const gScaleList[] = {&gScalePage};

TEST_F(PageDataTest, TheRangeMessageTakesTheNumberFormatOfTheShowingEdit) {
  // The edit gives the scale items of 25, 100 and 400 in place of the single 100, so that 500 lies
  // above its range and 200 within it. The page list is its own, hence the call of the fixture's
  // version.
  SheetTest::useModel({{"- \\{name: \"100\", value: 100\\}",
                        "- {name: \"25\", value: 25}\n      - {name: \"400\", value: 400}\n"
                        "      - {name: \"100\", value: 100}"}},
                      gScaleList, 1);
  HWND dlg = dialog();
  ui_.iDspDlgNo = 0;
  uiData_SetDspUnit(&ui_, UI_UNIT_INCH);
  ChainList* dsp = uiTabGetUiLParamTblPtr(dlg)->pRuntime->pCtlDspDataState;
  ConstInfo* info = const_AllocConstData();
  LPVOID dm = nullptr, pd = nullptr;
  ASSERT_EQ(uiGetDdmPrtDataByHDlg(dlg, &dm, &pd), 1);
  auto change = [&](INT walk, WORD v) {
    WORD* list = nullptr;
    WORD rc = const_CheckCnst_CnfmMsg_SetDev(dlg, printer_, walk, h_, dm, pd, 11, 2, &v, &list, info);
    // The list of changed ids is handed over to the caller, who frees it. It may be null.
    if (list) GlobalFree(list);
    return rc;
  };
  struct {
    INT walk;
    bool shown;  // the edit shows the scale now
    WORD result;
    const char16_t* text;  // in the message, or null for none
  } cases[] = {
      {0, false, 1, nullptr},  // no edit shows it: the built-in ranges, which have no scale
      {1, false, 3, u"15.7"},  // defaults: any edit that can show it; 400 mm is 15.7 in
      {0, true, 3, u"15.7"},
  };
  // The order of the cases matters: the display state made for the last one stays until the end,
  // so the cases without a showing edit come first. The limit of 400 becomes 400 / 25.4 = 15.7
  // with the edit's one decimal place.
  for (auto& c : cases) {
    plat_ClearMessageBoxes();
    if (c.shown) {
      ASSERT_EQ(uiTabCtlDspDataStateMakeTbl(dlg, &kScaleRows[0], dsp), 0);
    }
    EXPECT_EQ(change(c.walk, 500), c.result) << c.walk;
    if (!c.text) {
      EXPECT_TRUE(plat_MessageBoxLog().empty());
      continue;
    }
    ASSERT_EQ(plat_MessageBoxLog().size(), 1u);
    EXPECT_NE(plat_MessageBoxLog()[0].text.find(c.text), std::u16string::npos) << c.walk;
  }
  // 200 lies between 25 and 400, so the change is stored and the result is 4.
  EXPECT_EQ(change(0, 200), 4);  // in range
  uiTabFreeCtlDspDataStateByAppointResId(dlg, 1004, dsp);
  const_FreeConstData(info);
}

}  // namespace

namespace {

// The same call serves two questions, chosen by its last argument: 0 tests a new margin against
// the opposite one, 1 tests a new paper size against the paper's margins. The result is 1 when
// some area remains, -1 when none does and 0 when it cannot tell.
TEST_F(PageDataTest, MarginsAndSizesOfTheSheetMustLeaveAnImageableArea) {
  useModel();
  HWND dlg = dialog();
  MsgInfo m = msgOf(dlg);
  LPVOID dm = m.pDevmode, pd = m.pPrinterData;
  auto orient = [&](WORD o) { ASSERT_EQ(ddm_SetValue(7, dm, pd, 2, 2, &o), 0); };
  // A4 (9), 2100 x 2970: the right margin 1100 beside a new left margin.
  struct {
    WORD orientation;
    INT side;
    LONG value;
    INT expected;
  } margins[] = {
      {1, 0, 1000, -1},  {1, 0, 999, 1},    // portrait: left + right against the width
      {2, 0, 1000, 1},   {2, 0, 1870, -1},  // landscape: against the length
      {1, 0, 40000, -1},                    // added in 32 bits
  };
  // Index 2 is the side opposite 0. In portrait a new left margin of 1000 gives 1000 + 1100 =
  // 2100, the whole width, so nothing remains; 999 leaves a tenth of a millimetre. In landscape
  // the limit is 2970, reached by 1870.
  const LONG current[4] = {0, 0, 1100, 0};
  for (auto& c : margins) {
    orient(c.orientation);
    EXPECT_EQ(uiCnstIA_UICheckImageableArea(&m, current, 9, c.side, c.value, 0), c.expected)
        << c.orientation << " " << c.value;
  }
  EXPECT_EQ(current[0], 0);  // the caller's margins stay as they are
  orient(1);
  // A new width or length of the paper against its effective margins (9.2 mm
  // together on either axis of A4).
  struct {
    INT dimension;
    LONG value;
    INT expected;
  } sizes[] = {{0, 92, -1}, {0, 93, 1}, {1, 92, -1}, {1, 93, 1}, {1, 0x10000, 0}, {2, 93, 0}};
  // A size of 92 equals the two margins together and leaves nothing, 93 leaves 0.1 mm. A length of
  // 0x10000 does not fit in 16 bits and gives 0 instead of a verdict, as does dimension 2, since
  // there are only width and length.
  for (auto& c : sizes)
    EXPECT_EQ(uiCnstIA_UICheckImageableArea(&m, nullptr, 9, c.dimension, c.value, 1), c.expected)
        << c.dimension << " " << c.value;
  MsgInfo none{};
  // No settings, a side beyond 3 and an unknown mode all give 0, which a caller must not take for
  // -1.
  EXPECT_EQ(uiCnstIA_UICheckImageableArea(&none, current, 9, 0, 10, 0), 0);
  EXPECT_EQ(uiCnstIA_UICheckImageableArea(&m, current, 9, 4, 10, 0), 0);
  EXPECT_EQ(uiCnstIA_UICheckImageableArea(&m, current, 9, 0, 10, 2), 0);
}

}  // namespace

namespace {

// Closing the favourites of a sheet stores its settings in slot 2 if they were applied, and frees
// the work area whether they were or not.
TEST_F(PageDataTest, AnAppliedSheetKeepsItsSettingsInFavouriteSlot2) {
  useModel();
  // The per-user store's key, made by an administrator at the printer's
  // installation.
  PRINTER_DEFAULTSW all{nullptr, nullptr, PRINTER_ALL_ACCESS};
  HANDLE admin = nullptr;
  ASSERT_TRUE(OpenPrinterW((LPWSTR)u"M28", &admin, &all));
  BYTE identifier[16] = {};
  ASSERT_EQ(EnsurePRNID(admin, identifier), 1);
  ClosePrinter(admin);
  ASSERT_EQ(uiUedAllocUserSelWorkArea(&ui_), 1);
  auto* area = static_cast<UserSelWorkArea*>(uiGetUserSelWorkAreabyUiData(&ui_));
  ASSERT_TRUE(area);
  // Entries with a comment block of their own, so that closing the area has to release the list,
  // its entries and their texts.
  for (WORD slot : {3, 4}) {
    auto* entry = (UserSelInfo*)GlobalAlloc(GPTR, sizeof(UserSelInfo));
    entry->pComment = (LPWSTR)GlobalAlloc(GPTR, 16);
    entry->wSlot = slot;
    ASSERT_EQ(uiComChainListAdd(area->pList, slot, 0, entry), 1);
  }
  struct {
    DWORD orientation;
    DWORD applied;
    DWORD stored;  // orientation read back from slot 2
  } cases[] = {{2, 1, 2}, {1, 0, 2}, {1, 1, 1}};
  // The rows share the stored slot. Orientation 2 is applied and stored; 1 without Apply leaves
  // the 2 in place; 1 with Apply replaces it.
  for (auto& c : cases) {
    // Each close frees the area, so the second and third cases need a new one. The first uses the
    // area with the two entries.
    if (!ui_.pUserSelWorkArea) {
      ASSERT_EQ(uiUedAllocUserSelWorkArea(&ui_), 1);
    }
    rec_.set(7, c.orientation);
    EXPECT_EQ(uiUedCloseUserSel(&ui_, rec_.dm(), c.applied), 1);
    EXPECT_EQ(ui_.pUserSelWorkArea, nullptr);  // freed in every case
    ombrtest::SettingsRecords back;
    ASSERT_EQ(LoadCurrentUserUserSel(printer_, rec_.dm(), rec_.pd(), 2, back.dm(), nullptr, nullptr, nullptr),
              1);
    EXPECT_EQ(value(back.dm(), nullptr, 7), c.stored) << c.orientation << " " << c.applied;
  }
  // The last close has already freed the area, so nothing is left to free and the result is 0.
  EXPECT_EQ(uiUedFreeUserSelWorkArea(&ui_), 0);
  ui_.pTrayToolTip = GlobalAlloc(GPTR, 3080);
  EXPECT_EQ(uiFreeToolTip(&ui_), 1);
  EXPECT_EQ(ui_.pTrayToolTip, nullptr);
  EXPECT_EQ(uiFreeToolTip(&ui_), 0);
}

}  // namespace

namespace {

TEST_F(PageDataTest, ASheetsContextIsReleasedWhole) {
  useModel();
  // A context as a sheet holds it, every block of it filled.
  auto* uiData = (UiData*)GlobalAlloc(GPTR, sizeof(UiData));
  uiData->hPrinter = printer_;
  // Opened separately from the fixture's h_, as the context's handle is closed with it and h_ is
  // still needed afterwards.
  uiData->hCddd = cddd_Open(printer_);
  ASSERT_TRUE(uiData->hCddd);
  uiData->pPrinterName = (LPWSTR)GlobalAlloc(GPTR, 8);
  uiData->pPageHandles = (LONG_PTR*)GlobalAlloc(GPTR, 5 * sizeof(LONG_PTR));
  uiData->pDriverKeyPath = (LPWSTR)GlobalAlloc(GPTR, 8);
  ASSERT_EQ(uiData_RegistPortName(uiData), 0);
  uiData->pAllConstCheck = (UiAllConstCheck*)GlobalAlloc(GPTR, sizeof(UiAllConstCheck));
  // Only the first of the texts is filled, so the release also meets an empty one.
  uiData->pAllConstCheck->text[0] = (LPWSTR)GlobalAlloc(GPTR, 8);
  uiData->pTrayToolTip = GlobalAlloc(GPTR, 3080);
  ASSERT_EQ(uiData_InitRootTabTitle(uiData, 2 * sizeof(LPWSTR)), 1);
  uiData->ppRootTabTitle[0] = (LPWSTR)GlobalAlloc(GPTR, 8);
  SettingData s{rec_.dm(), rec_.pd()};
  // Passing the settings as the applied ones too makes the table hold its applied copy, so that
  // this is released as well. The table copies the blocks, and rec_ keeps its own.
  LParamTbl* table = uiLParamMakeLParamTbl(nullptr, uiData, &s, &s);
  ASSERT_TRUE(table);
  destroyUiLParam(table);
  destroyUiLParam(nullptr);
  // The fixture's end finds no block left behind.
}

}  // namespace
