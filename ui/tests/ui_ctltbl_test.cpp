// Constraint actions turned into window states on the controls of a dialog,
// the control types' handlers, the current action applied by row, the
// changed-id list of a message, and control titles with their accelerator.
#include "ui_ctltbl.h"

#include <gtest/gtest.h>

#include <vector>

#include "page_data_fixture.h"
#include "plat/script.h"
#include "ui_dspcom.h"

namespace {

// Shared by all three rows of the current-action test, so one constraint action set on setting 7
// has to reach the edit and the radio button alike.
const DspInfo kOrientation[] = {{7, 3}};

class ControlRowTest : public uitest::SheetTest {
 protected:
  PlatControlState state(HWND dlg, int id) {
    PlatControlState s;
    plat_GetControlState(GetDlgItem(dlg, id), &s);
    return s;
  }
};

// Action 14 is where the three handlers part: a plain control stays enabled, a combo box is
// disabled, and an edit stays enabled but becomes read-only. In the listed cases 6 hides and
// disables the control, while 1 and 15 leave it visible but disabled.
TEST_F(ControlRowTest, ActionsBecomeWindowStates) {
  useModel();
  HWND dlg = dialog();
  ShowWindow(dlg, SW_SHOW);
  const int edit = IDC_TAL_USER, other = IDC_TAL_BILL_RADIO;
  enum Variant { kPlain, kCombo, kEdit };
  struct {
    Variant variant;
    WORD action;
    bool visible, enabled, readOnly;
  } cases[] = {
      {kPlain, 0, true, true, false},   {kPlain, 1, true, false, false},  {kPlain, 6, false, false, false},
      {kPlain, 14, true, true, false},  {kPlain, 15, true, false, false}, {kPlain, 3, true, true, false},
      {kCombo, 0, true, true, false},   {kCombo, 14, true, false, false}, {kCombo, 15, true, false, false},
      {kCombo, 6, false, false, false}, {kEdit, 14, true, true, true},    {kEdit, 1, true, false, false},
      {kEdit, 15, true, false, false},  {kEdit, 6, false, false, false},  {kEdit, 0, true, true, false},
  };
  for (auto& c : cases) {
    // Only the edit variant needs a real edit control, for its read-only state. The combo handler
    // runs on the radio button as well, since just the visible and enabled states are compared.
    const int id = c.variant == kEdit ? edit : other;
    HWND w = GetDlgItem(dlg, id);
    // Start from the opposite state.
    ShowWindow(w, c.visible ? SW_HIDE : SW_SHOW);
    EnableWindow(w, !c.enabled);
    if (c.variant == kEdit) SendMessageW(w, EM_SETREADONLY, !c.readOnly, 0);
    INT r = c.variant == kPlain   ? uiUpdateDisplayByConstAction(w, c.action)
            : c.variant == kCombo ? uiUpdateDisplayByConstActionForCombo(w, c.action)
                                  : uiUpdateDisplayByConstActionForEdit(dlg, id, c.action);
    EXPECT_EQ(r, 1);
    PlatControlState s = state(dlg, id);
    EXPECT_EQ(s.visible, c.visible) << c.variant << " " << c.action;
    EXPECT_EQ(s.enabled, c.enabled) << c.variant << " " << c.action;
    if (c.variant == kEdit) {
      EXPECT_EQ(s.readOnly, c.readOnly) << c.action;
    }
  }
  EXPECT_EQ(uiUpdateDisplayByConstAction(nullptr, 0), 0);
  EXPECT_EQ(uiUpdateDisplayByConstActionForCombo(nullptr, 0), 0);
  // The edit handler takes a dialog and an id instead of a window, so its failing case is an id
  // that no control of the dialog has.
  EXPECT_EQ(uiUpdateDisplayByConstActionForEdit(dlg, 4242, 0), 0);
}

// The action reaches a control through two records: the row's display state tells which setting it
// shows, and that setting's constraint state holds the action. Both must exist before
// uiCheckFuncConst can succeed, and it then also changes the window.
TEST_F(ControlRowTest, TheRowsCurrentActionGoesToItsControl) {
  useModel();
  HWND dlg = dialog();
  ShowWindow(dlg, SW_SHOW);
  const ControlTbl edit = {IDC_TAL_USER, 1, kOrientation, UI_CTL_EDIT, nullptr, nullptr, -3, -3, nullptr};
  const ControlTbl button = {
      IDC_TAL_BILL_RADIO, 1, kOrientation, UI_CTL_RADIO, nullptr, nullptr, -3, -3, nullptr};
  // A row without a control id gives 0 even at the end, when setting 7 does have an action.
  const ControlTbl noControl = {UI_ID_NONE, 1, kOrientation, 0, nullptr, nullptr, -3, -3, nullptr};
  ChainList* dsp = uiTabGetUiLParamTblPtr(dlg)->pRuntime->pCtlDspDataState;
  WORD action = 99;
  EXPECT_EQ(uiCheckFuncConst(dlg, &edit, &action), 0);  // no state yet
  for (const ControlTbl* row : {&edit, &button}) ASSERT_EQ(uiTabCtlDspDataStateMakeTbl(dlg, row, dsp), 0);
  ASSERT_EQ(uiTabConstInfoMake(dlg, 7, 2), 0);
  // The action is stored once for the setting. Nothing is expected of the windows until
  // uiCheckFuncConst is called for each row.
  ASSERT_EQ(uiTabSetFuncConstAction(dlg, 7, 14), 1);
  EXPECT_EQ(uiCheckFuncConst(dlg, &edit, &action), 1);
  EXPECT_EQ(action, 14);
  EXPECT_TRUE(state(dlg, IDC_TAL_USER).readOnly);
  EXPECT_TRUE(state(dlg, IDC_TAL_USER).enabled);
  EXPECT_EQ(uiCheckFuncConst(dlg, &button, &action), 1);
  EXPECT_TRUE(state(dlg, IDC_TAL_BILL_RADIO).enabled);  // read-only means nothing to a radio
  ASSERT_EQ(uiTabSetFuncConstAction(dlg, 7, 6), 1);
  EXPECT_EQ(uiCheckFuncConst(dlg, &button, &action), 1);
  EXPECT_FALSE(state(dlg, IDC_TAL_BILL_RADIO).visible);
  EXPECT_EQ(uiCheckFuncConst(dlg, &noControl, &action), 0);
  for (const ControlTbl* row : {&edit, &button})
    uiTabFreeCtlDspDataStateByAppointResId(dlg, row->iResId, dsp);
  // The constraint state belongs to the setting and not to a row, so it is freed once by setting
  // id, after the display states were freed by control id.
  uiTabFreeConstInfoByAppointDdmId(7, uiTabGetUiLParamTblPtr(dlg)->pRuntime->pTabConstInfo);
}

TEST(ControlTypes, EveryListedTypeHasItsHandler) {
  struct {
    DWORD type;
    UiCtlFunc handler;
  } cases[] = {{1, uiComboBox}, {2, uiListBox},       {4, uiEdit},   {5, uiRadio},       {6, uiButton},
               {7, uiCheckBox}, {8, uiScroll},        {9, uiSpin},   {10, uiStaticText}, {11, uiHelpText},
               {12, uiSlider},  {13, uiIcon},         {14, uiCtDmy}, {0, nullptr},       {3, nullptr},
               {15, nullptr},   {0x10001, uiComboBox}};
  // Types 0, 3 and 15 have no handler and give null. 0x10001 finds the same handler as 1, so a bit
  // above the low word does not disturb the search.
  for (auto& c : cases) EXPECT_EQ(uiSearchControlFunc(c.type), c.handler) << c.type;
}

// The list ends with a zero word, which the second call must overwrite with its first id and write
// again at the new end. Id 8 comes in both calls and stays in the list twice.
TEST(ChangedIds, AppendedBehindTheOldOnesWithDuplicates) {
  MsgInfo m{};
  const WORD first[] = {7, 8}, second[] = {8, 12, 295};
  ASSERT_EQ(uiAddChangedId(&m, first, 2), 1);
  ASSERT_EQ(uiAddChangedId(&m, second, 3), 1);
  std::vector<WORD> got;
  for (WORD* p = m.pChangedId; *p; ++p) got.push_back(*p);
  EXPECT_EQ(got, (std::vector<WORD>{7, 8, 8, 12, 295}));
  EXPECT_EQ(uiSearchChangedId(&m, 295), 1);
  EXPECT_EQ(uiSearchChangedId(&m, 9), 0);
  EXPECT_EQ(uiAddChangedId(&m, nullptr, 1), 0);
  EXPECT_EQ(uiAddChangedId(nullptr, first, 1), 0);
  // The list is a global memory block that has grown with the calls, and whoever holds the MsgInfo
  // frees it.
  GlobalFree(m.pChangedId);
}

}  // namespace

namespace {

TEST_F(ControlRowTest, TitlesMarkTheirAcceleratorLetter) {
  useModel();
  WCHAR out[UI_TITLE_CHARS];
  struct {
    const char16_t* name;
    const char16_t* accel;
    const char16_t* pattern;
    INT inserted;
    const char16_t* marked;
  } marks[] = {
      {u"Zoom", u"&z", u"&", 1, u"&Zoom"},
      {u"Copies", u"(&P)", u"&", 1, u"Co&pies"},
      {u"Scale", u"(&Z)", u"&", 0, u"Scale"},
      {u"Zoom", u"z", u"&", 0, u"Zoom"},  // no marker in the accelerator string
      {u"Zoom", u"&z", u"", 0, u"Zoom"},  // no pattern
  };
  // The letter behind the pattern in the accelerator string is looked up in the name without
  // regard to case. "(&P)" gives P, found as the third letter of "Copies", so the result is
  // "Co&pies". "Scale" has no Z, so the name is copied unchanged and the result is 0.
  for (auto& c : marks) {
    EXPECT_EQ(local_InsertShortCutKey(out, UI_TITLE_CHARS, c.name, c.accel, c.pattern), c.inserted);
    EXPECT_EQ(std::u16string(out), c.marked);
  }
  EXPECT_EQ(local_InsertShortCutKey(out, 4, u"Zoom", u"&z", u"&"), 0);  // "&Zoom" does not fit
  // A buffer that is too small yields an empty string here, whereas uiDspCom_MakeTitle below cuts
  // the title and still returns 1.
  EXPECT_EQ(out[0], 0);

  // Whole titles with resource strings: the marker 5188, suffixes 466 and 477.
  HINSTANCE res = resource_get_hInstance();
  EXPECT_EQ(
      uiDspCom_MakeTitle(res, out, UI_TITLE_CHARS, u"Orientation", UI_ID_NONE, IDS_TITLE_SUFFIX, nullptr), 1);
  EXPECT_EQ(std::u16string(out), u"Orientation:");
  // The extra text goes between the name and the suffix: "Scale", then " (25-400)", then the "..."
  // of the button suffix.
  EXPECT_EQ(
      uiDspCom_MakeTitle(res, out, UI_TITLE_CHARS, u"Scale", UI_ID_NONE, IDS_BUTTON_SUFFIX, u" (25-400)"), 1);
  EXPECT_EQ(std::u16string(out), u"Scale (25-400)...");
  // Six characters of room hold five letters and the terminator, so "Orientation:" is cut to
  // "Orien".
  EXPECT_EQ(uiDspCom_MakeTitle(res, out, 6, u"Orientation", UI_ID_NONE, IDS_TITLE_SUFFIX, nullptr), 1);
  EXPECT_EQ(std::u16string(out), u"Orien");
  // The device data's name of the dialog's setting.
  HWND dlg = dialog();
  EXPECT_EQ(uiDspCom_MakeDDDTitle(dlg, out, UI_TITLE_CHARS, 7, UI_ID_NONE, IDS_TITLE_SUFFIX, nullptr), 1);
  EXPECT_EQ(std::u16string(out), u"Orientation:");
  // The model describes no setting 0x7FF0, so there is no name to build a title from.
  EXPECT_EQ(uiDspCom_MakeDDDTitle(dlg, out, UI_TITLE_CHARS, 0x7FF0, UI_ID_NONE, IDS_TITLE_SUFFIX, nullptr),
            0);
  // Here the name itself is a string resource, given by its id 265, and no suffix is asked for.
  EXPECT_EQ(uiDspCom_MakeResTitle(res, out, UI_TITLE_CHARS, 265, UI_ID_NONE, UI_ID_NONE, nullptr), 1);
  EXPECT_EQ(std::u16string(out), u"Printer Driver");
}

}  // namespace
