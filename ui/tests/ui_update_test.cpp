// The display update on a dialog of the monochrome model: runtime tables
// built and released, values read, the shown setting chosen by constraint
// state, a new value stored through the one-change check, every control told
// of the change, and titles and their states by action and permission.
#include "ui_update.h"

#include <gtest/gtest.h>

#include <vector>

#include "page_data_fixture.h"
#include "plat/script.h"

namespace {

// Drives the display update on small control tables and checks what the controls then show, hear
// and allow. Rows with a window show one of their settings; the row without one passes its
// messages to a handler that logs them in gSeen and returns gAnswer, both shared by the tests. The
// fixture builds the runtime tables for the dialog and releases them before the sheet goes away.
// Most tests call refresh() first, because the shown setting is chosen there, and only then store
// values, force states or move positions.
struct Seen {
  UINT message;
  LPARAM lParam;
};
std::vector<Seen> gSeen;
// What the handler returns. Zero lets a walk over the controls go on; a test sets another value to
// play a control that refuses.
INT gAnswer = 0;
INT record(MsgInfo*, UINT message, WPARAM, LPARAM lParam, const ControlTbl*, LPVOID) {
  gSeen.push_back({message, lParam});
  return gAnswer;
}

const DspInfo kOrientation[] = {{7, 3}};
// Two settings share one list control. Their order is the order of choice: the paper, 8, is shown
// while it can be selected, otherwise the copies, 12.
const DspInfo kPaperCopies[] = {{8, 3}, {12, 3}};
// The second field is the length of the row's setting array and must match it. The last row has no
// window and no settings, only the handler, so it is the one that logs messages.
const ControlTbl kRows[] = {
    {IDC_TAL_USER, 1, kOrientation, UI_CTL_COMBOBOX, nullptr, nullptr, IDC_TAL_USER_LABEL, UI_ID_NONE,
     nullptr},
    {1002, 2, kPaperCopies, UI_CTL_LISTBOX, nullptr, nullptr, UI_ID_NONE, UI_ID_NONE, nullptr},
    {UI_ID_NONE, 0, nullptr, 0, record, nullptr, UI_ID_NONE, UI_ID_NONE, nullptr},
};
ControlInfo gInfo{kRows, 3, 9999, nullptr, nullptr, 0};
WndInfo gPage{0, &gInfo, nullptr};
// Dialog 1: the list is left alone by the Default button.
const WORD kNoDefault = UI_SUBID_NO_DEFAULT;
// The same two windows without the handler row. The mark on the list row is what makes the Default
// button pass over both of its settings.
const ControlTbl kKeptRows[] = {
    kRows[0],
    {1002, 2, kPaperCopies, UI_CTL_LISTBOX, nullptr, nullptr, UI_ID_NONE, UI_ID_NONE, &kNoDefault},
};
ControlInfo gKeptInfo{kKeptRows, 2, 9999, nullptr, nullptr, 0};
WndInfo gKeptPage{1, &gKeptInfo, nullptr};
WndInfo* const gList[] = {&gPage, &gKeptPage};

class UpdateTest : public uitest::SheetTest {
 protected:
  void SetUp() override {
    SheetTest::SetUp();
    // Orientation offered as a list.
    useModel({{"name: Orientation\n", "name: Orientation\n    method: 2\n"}}, gList, 2);
    dlg_ = dialog();
    ShowWindow(dlg_, SW_SHOW);
    msg_ = msgOf(dlg_);
    // Needs msg_ filled in first. TearDown must release with the same rows and count that are
    // given here.
    ASSERT_EQ(uiTabMakeAllDataTbl(dlg_, &msg_, uiTabGetUiLParamTblPtr(dlg_), kRows, 3), 1);
    // The log and the answer are globals that outlive a test, so they are reset to let each test
    // count only its own messages.
    gSeen.clear();
    gAnswer = 0;
  }
  void TearDown() override {
    // The dialog is still null if the setup stopped early, and then there are no tables to
    // release.
    if (dlg_) {
      EXPECT_EQ(uiTabFreeAllDataTbl(&msg_, kRows, 3), 1);
    }
    SheetTest::TearDown();
  }
  // Reads the values, picks the shown settings, updates the constraint states and picks again,
  // since a new state can rule out the setting just picked. The chain stops at the first step that
  // returns 0.
  INT refresh() {
    return uiGetAllDmIdData(&msg_, kRows, 3) && uiTabDspTblPosChange(&msg_, kRows, 3) &&
           uiGetAllConstraintsUpdate(&msg_, kRows, 3, UI_CHECK_ACTIVATE, nullptr) &&
           uiTabDspTblPosChange(&msg_, kRows, 3);
  }
  HWND dlg_ = nullptr;
  MsgInfo msg_{};
};

TEST_F(UpdateTest, ControlsShowTheirFirstSelectableSetting) {
  ASSERT_TRUE(refresh());
  EXPECT_EQ(uiTab_GetNowFuncID(dlg_, &kRows[0]), 7);
  EXPECT_EQ(uiTabGetDspSelItemPosByShowPos(dlg_, &kRows[0]), 0);  // portrait, the first item
  EXPECT_EQ(uiTab_GetNowFuncID(dlg_, &kRows[1]), 8);
  EXPECT_EQ(uiGetDmDdmId(uiGetNowDmData(dlg_, &kRows[1])), 8);
  // The paper hidden by the rules: the list shows the copies instead; one
  // setting stays shown whatever its state.
  ASSERT_EQ(uiTabSetFuncConstAction(dlg_, 8, 6), 1);
  ASSERT_EQ(uiTabSetFuncConstAction(dlg_, 7, 6), 1);
  ASSERT_TRUE(uiTabDspTblPosChange(&msg_, kRows, 3));
  EXPECT_EQ(uiTab_GetNowFuncID(dlg_, &kRows[1]), 12);
  EXPECT_EQ(uiTabGetDspPos(dlg_, &kRows[0]), 0);
  // The copies disabled by action 1 as well: nothing to show.
  ASSERT_EQ(uiTabSetFuncConstAction(dlg_, 12, 1), 1);
  ASSERT_TRUE(uiTabDspTblPosChange(&msg_, kRows, 3));
  EXPECT_EQ(uiTabGetDspPos(dlg_, &kRows[1]), UI_DSPPOS_NONE);
  // Disabled with 15 counts as selectable.
  ASSERT_EQ(uiTabSetFuncConstAction(dlg_, 12, 15), 1);
  ASSERT_TRUE(uiTabDspTblPosChange(&msg_, kRows, 3));
  EXPECT_EQ(uiTab_GetNowFuncID(dlg_, &kRows[1]), 12);
}

TEST_F(UpdateTest, StoringAValueGoesThroughTheOneChangeCheck) {
  ASSERT_TRUE(refresh());
  DmData* dm = uiGetNowDmData(dlg_, &kRows[0]);
  ASSERT_TRUE(dm);
  // An invalid pointer on purpose: finding null after the call proves that the output is cleared
  // even when nothing was changed.
  WORD* changed = reinterpret_cast<WORD*>(1);
  DWORD_PTR portrait = 1, landscape = 2, unknown = 5;
  // Portrait is already the current value, which is answered with 3 and no list of changes.
  EXPECT_EQ(uiSetRightData(&msg_, nullptr, dm, nullptr, &portrait, &changed), 3);
  EXPECT_EQ(changed, nullptr);
  EXPECT_EQ(ui_.dwChangeBusy, 0u);  // cleared on every way out
  EXPECT_EQ(uiSetRightData(&msg_, nullptr, dm, nullptr, &unknown, &changed), -1);
  EXPECT_EQ(ui_.dwChangeBusy, 0u);
  ui_.dwChangeBusy = 1;  // another change is being stored
  EXPECT_EQ(uiSetRightData(&msg_, nullptr, dm, nullptr, &landscape, &changed), 2);
  // Set back by hand, or the next call would be turned away with 2 as well.
  ui_.dwChangeBusy = 0;
  // Only a stored change returns 1 together with a list of the changed setting ids. The caller
  // owns that list and frees it with GlobalFree.
  ASSERT_EQ(uiSetRightData(&msg_, nullptr, dm, nullptr, &landscape, &changed), 1);
  ASSERT_TRUE(changed);
  EXPECT_EQ(changed[0], 7);
  EXPECT_EQ(value(msg_.pDevmode, msg_.pPrinterData, 7), 2u);
  EXPECT_EQ(ui_.dwChangeBusy, 0u);

  // The update: every control hears 2524 with the list, the title follows.
  msg_.iDlgNo = 0;
  ASSERT_EQ(uiUpdateDisplay(&msg_, changed), 1);
  ASSERT_EQ(gSeen.size(), 1u);
  EXPECT_EQ(gSeen[0].message, (UINT)UI_MSG_UPDATE);
  // The handler gets the very pointer passed to the update, so the list must stay allocated until
  // the update has returned.
  EXPECT_EQ(gSeen[0].lParam, (LPARAM)changed);
  WCHAR title[64] = {};
  GetDlgItemTextW(dlg_, IDC_TAL_USER_LABEL, title, 64);
  EXPECT_EQ(std::u16string(title), u"Orientation:");
  EXPECT_EQ(uiTabGetDspSelItemPosByShowPos(dlg_, &kRows[0]), 1);  // landscape now
  GlobalFree(changed);
}

TEST_F(UpdateTest, TheFirstRefusalStopsTheCheckBeforeOk) {
  // Three handler rows, so the length of the log tells how far the walk got: one row for a refused
  // check, all three for another message, though both return 5.
  ControlTbl rows[3] = {kRows[2], kRows[2], kRows[2]};
  gAnswer = 5;
  EXPECT_EQ(uiAllControl(&msg_, UI_MSG_CHECK, 0, 0, rows, 3, 0), 5);
  EXPECT_EQ(gSeen.size(), 1u);
  gSeen.clear();
  EXPECT_EQ(uiAllControl(&msg_, WM_PAINT, 0, 0, rows, 3, 0), 5);
  EXPECT_EQ(gSeen.size(), 3u);
  EXPECT_EQ(msg_.pfnCommon, nullptr);
}

TEST_F(UpdateTest, TitlesFollowTheActionAndThePermission) {
  HWND w = GetDlgItem(dlg_, IDC_TAL_USER_LABEL);
  const WORD keep = UI_SUBID_KEEP_ENABLED, byHandler = UI_SUBID_BY_HANDLER;
  // Copies of the first row that differ in one property each, so a different outcome can be put
  // down to that property.
  ControlTbl plain = kRows[0], combo = kRows[0], kept = kRows[0], handled = kRows[0];
  plain.dwCtlType = UI_CTL_EDIT;
  kept.pSubIdTbl = &keep;
  handled.pSubIdTbl = &byHandler;
  // Action 6 hides the title and 15 greys it. Action 14 greys it for the combo box but not for the
  // edit field. Permission 0 greys it even with action 0, unless the row leaves that to its
  // handler; then the title follows the row's own control.
  struct {
    const ControlTbl* row;
    DWORD permission;
    WORD action;
    bool ownEnabled;  // the row's own control (for 0x4)
    bool visible, enabled;
  } cases[] = {
      {&plain, 1, 0, true, true, true},   {&plain, 1, 15, true, true, false},
      {&plain, 1, 6, true, false, false}, {&plain, 1, 14, true, true, true},
      {&combo, 1, 14, true, true, false}, {&plain, 0, 0, true, true, false},
      {&plain, 0, 6, true, false, false}, {&handled, 0, 0, false, true, false},
      {&handled, 0, 0, true, true, true},
  };
  for (auto& c : cases) {
    EnableWindow(GetDlgItem(dlg_, IDC_TAL_USER), c.ownEnabled);
    // The window is first put into the opposite of the expected state, so the call itself has to
    // bring about the result.
    ShowWindow(w, c.visible ? SW_HIDE : SW_SHOW);
    EnableWindow(w, !c.enabled);
    EXPECT_EQ(local_UpdateDisplyByConstAction(w, c.row, c.permission, c.action), 1);
    PlatControlState s;
    plat_GetControlState(w, &s);
    EXPECT_EQ(s.visible, c.visible) << c.permission << " " << c.action;
    EXPECT_EQ(s.enabled, c.enabled) << c.permission << " " << c.action;
  }
  // 0x1 leaves the window as it is.
  EnableWindow(w, TRUE);
  EXPECT_EQ(local_UpdateDisplyByConstAction(w, &kept, 0, 1), 1);
  EXPECT_TRUE(IsWindowEnabled(w));
  EXPECT_EQ(local_UpdateDisplyByConstAction(nullptr, &kept, 0, 1), 0);
}

TEST_F(UpdateTest, TheDefaultButtonResetsTheDialogsSettings) {
  ASSERT_TRUE(refresh());
  auto set = [&](WORD id, WORD v) {
    ASSERT_EQ(ddm_SetValue(id, msg_.pDevmode, msg_.pPrinterData, 2, 2, &v), 0);
  };
  // Copies are set to 5 before each walk. Dialog 0 resets them to 1; dialog 1 marks the list row,
  // so only the orientation is reset and the 5 stays.
  struct {
    INT dlgNo;
    std::vector<WORD> done;
    DWORD copies;  // after the walk
  } cases[] = {{0, {7, 8, 12}, 1}, {1, {7}, 5}};
  for (auto& c : cases) {
    set(7, 2);
    set(12, 5);
    msg_.iDlgNo = c.dlgNo;
    DWORD count = 0, entries = 0;
    EXPECT_EQ(uiGetMaxNumOfDefaultDdmId(&msg_, &entries), 1);
    EXPECT_EQ(entries, c.done.size());
    WORD* list = nullptr;
    ASSERT_EQ(uiSetDefaultCurrentDialog(&msg_, msg_.pDevmode, msg_.pPrinterData, &count, &list), 1);
    ASSERT_TRUE(list);
    EXPECT_EQ(std::vector<WORD>(list, list + count), c.done) << c.dlgNo;
    // The list ends with a 0 that is not included in the count.
    EXPECT_EQ(list[count], 0);
    GlobalFree(list);
    EXPECT_EQ(value(msg_.pDevmode, msg_.pPrinterData, 7), 1u);  // portrait, the default
    EXPECT_EQ(value(msg_.pDevmode, msg_.pPrinterData, 12), c.copies);
  }
  msg_.iDlgNo = 7;  // no such dialog
  DWORD count = 9;
  WORD* list = nullptr;
  EXPECT_EQ(uiSetDefaultCurrentDialog(&msg_, msg_.pDevmode, msg_.pPrinterData, &count, &list), 0);
  EXPECT_EQ(list, nullptr);
}

TEST_F(UpdateTest, ARowFollowsWhatAnotherControlShows) {
  ASSERT_TRUE(refresh());
  // The list control's two settings in reverse order, so matching must go by setting id and not by
  // position: the list at position 1 shows 12, which is position 0 here.
  const DspInfo reversed[] = {{12, 3}, {8, 3}};
  const ControlTbl follower = {1005, 2, reversed, UI_CTL_STATICTEXT, nullptr, nullptr, -3, -3, nullptr};
  ChainList* dsp = uiTabGetUiLParamTblPtr(dlg_)->pRuntime->pCtlDspDataState;
  // This row is not in kRows, so its state is added by hand and has to be removed by hand at the
  // end of the test.
  ASSERT_EQ(uiTabCtlDspDataStateMakeTbl(dlg_, &follower, dsp), 0);
  struct {
    INT otherPos;
    INT result;
    INT followerPos;
  } cases[] = {{1, 1, 0}, {0, 1, 1}, {UI_DSPPOS_NONE, 0, 1}};
  // The order of the cases matters: the last one expects the follower to keep the position 1 that
  // the case before it set.
  for (auto& c : cases) {
    uiTabSetDspPos(dlg_, &kRows[1], c.otherPos);
    EXPECT_EQ(uiTabChangedDspInfoTblPosByOtherCtlId(dlg_, &msg_, &follower, 0, 1002), c.result);
    EXPECT_EQ(uiTabGetDspPos(dlg_, &follower), c.followerPos);
  }
  EXPECT_EQ(uiTabChangedDspInfoTblPosByOtherCtlId(dlg_, &msg_, &follower, 0, 4242), 0);
  uiTabFreeCtlDspDataStateByAppointResId(dlg_, 1005, dsp);
}

TEST_F(UpdateTest, TheWholeSettingsCheckRunsOncePerSheet) {
  ui_.wSheetKind = UI_SHEETKIND_DOCUMENT;
  LParamTbl* table = uiTabGetUiLParamTblPtr(dlg_);
  EXPECT_EQ(local_CheckAllConst(dlg_, table), 1);  // the defaults hold no conflict
  EXPECT_EQ(ui_.dwAllConstCheckDone, 1u);
  EXPECT_EQ(ui_.pAllConstCheck, nullptr);
  // The first run set dwAllConstCheckDone, and that makes this call return 0 without a conflict
  // being involved.
  EXPECT_EQ(local_CheckAllConst(dlg_, table), 0);  // it ran already
  EXPECT_EQ(local_CheckAllConst(dlg_, nullptr), 1);
}

}  // namespace
