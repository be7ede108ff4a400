// The shared display helpers on a child dialog of the monochrome model: the
// unit radios switching every length text between millimetres and inches,
// controls shown by what another control shows, a rebuilt selection, the
// preview fonts and the copy of a chosen font into the font settings.
#include "ui_dspcom.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "page_data_fixture.h"
#include "plat/controls.h"
#include "plat/script.h"
#include "selitem/selitem.h"
#include "ui_engine.h"
#include "ui_update.h"

namespace {

// Runs the shared display helpers against a live child dialog whose controls are described by
// kRows. SetUp adds a paper width setting to the model and registers the dialog, open creates it
// with its own parameter table, and childProc passes its messages to the engine, which serves the
// rows. Tests either click a control and read the texts back, or build a message record with msg
// and call a helper directly, so open has to come first in both. The updates seen by lengthRow
// collect in a global list that SetUp empties.
constexpr INT kDlgNo = 21;
constexpr INT kRangeText = IDC_TAL_USER_LABEL;  // 1522
constexpr INT kUnitText = IDC_TAL_PASS_LABEL;   // 1524
constexpr INT kMmRadio = 1520, kInchRadio = 1521;

// Every display update the dialog sends, as a length edit would hear it.
std::vector<const WORD*> gUpdates;
// Belongs to a row without a control and only listens. The pointer is kept for comparison with
// null and is not followed, so it need not stay valid after the call.
INT lengthRow(MsgInfo*, UINT message, WPARAM, LPARAM lParam, const ControlTbl*, LPVOID) {
  if (message == UI_MSG_UPDATE) gUpdates.push_back((const WORD*)lParam);
  return 0;
}

const DspInfo kWidth[] = {{460, 3}};
const DspInfo kUnitFunc[] = {{0x9019, 3}};
const DspInfo kOrientation[] = {{7, 3}};
// Both radio rows pass this one pair as their parameter, millimetres first and inches second.
const INT kUnitIds[] = {kMmRadio, kInchRadio};
const RadioTbl kUnitRadio = {2, kUnitIds};
EditNum gWidthNum = {1, 0};
// The setting holds tenths of a millimetre, so 100 is shown as 10.0. In inches 10.0 / 25.4 is
// shown as 0.39 and 300.0 / 25.4 as 11.81.
EditInfo gWidthEdit = {UI_EDIT_NUMERIC | UI_EDIT_UNSIGNED | UI_EDIT_DECIMAL | UI_EDIT_MMINCH, 8, nullptr,
                       &gWidthNum, UI_EDITCHK_KILLFOCUS};
EditInfo* gWidthTbl[] = {&gWidthEdit};
// Tests rely on positions here: kRows[0] is the range text and kRows[3] the inch radio. They also
// rely on IDC_TAL_USER showing setting 7, on IDC_TAL_PASS having a row without a setting, and on
// IDC_TAL_ACCOUNT having no row.
const ControlTbl kRows[] = {
    {kRangeText, 1, kWidth, UI_CTL_STATICTEXT, uiMMInchLimitTxtCtr, nullptr, UI_ID_NONE, UI_ID_NONE, nullptr},
    {kUnitText, 1, kWidth, UI_CTL_STATICTEXT, uiMmInchUnitTxtCtr, nullptr, UI_ID_NONE, UI_ID_NONE, nullptr},
    {kMmRadio, 1, kUnitFunc, UI_CTL_DUMMY, uiMmInchUnitRadioCtr, (LPVOID)&kUnitRadio, UI_ID_NONE, UI_ID_NONE,
     nullptr},
    {kInchRadio, 1, kUnitFunc, UI_CTL_DUMMY, uiMmInchUnitRadioCtr, (LPVOID)&kUnitRadio, UI_ID_NONE,
     UI_ID_NONE, nullptr},
    {UI_ID_NONE, 0, nullptr, 0, lengthRow, nullptr, UI_ID_NONE, UI_ID_NONE, nullptr},
    {IDC_TAL_AUTH_USER, 1, kWidth, UI_CTL_EDIT, nullptr, (LPVOID)gWidthTbl, UI_ID_NONE, UI_ID_NONE, nullptr},
    {IDC_TAL_USER, 1, kOrientation, UI_CTL_DUMMY, nullptr, nullptr, UI_ID_NONE, UI_ID_NONE, nullptr},
    {IDC_TAL_PASS, 0, nullptr, UI_CTL_DUMMY, nullptr, nullptr, UI_ID_NONE, UI_ID_NONE, nullptr},
};
constexpr DWORD kRowCount = sizeof kRows / sizeof kRows[0];
ControlInfo gInfo{kRows, kRowCount, 0, nullptr, nullptr, 0};
WndInfo gDialog{kDlgNo, &gInfo, nullptr};
// The list knows dialog number 21 alone, so a helper asked about another number, such as 3, finds
// no rows.
WndInfo* const gList[] = {&gDialog};

// The dialog number and window kind given here must match those in msg, or direct helper calls
// would look up another dialog than the engine does.
INT_PTR CALLBACK childProc(HWND w, UINT m, WPARAM wp, LPARAM lp) {
  return uitest::engineDispatch(w, m, wp, lp, kDlgNo, UI_WND_CHILDDLG);
}

// The buffer starts zeroed, so a text that cannot be read comes back empty.
std::u16string text(HWND dlg, INT id) {
  WCHAR buf[256] = {};
  GetDlgItemTextW(dlg, id, buf, 256);
  return buf;
}

class DspComTest : public uitest::SheetTest {
 protected:
  // Each pair finds a piece of the model text and puts new lines in front of it: one declares
  // setting 460, the other lists it as a range. Its limits of 100 and 3000 are tenths of a
  // millimetre.
  void SetUp() override {
    SheetTest::SetUp();
    // A paper width offered as a free input from 10.0 to 300.0 mm.
    useModel({{"  copies: ", "  width_user: {id: 460, type: i16}\n  copies: "},
              {"  - setting: copies\n",
               "  - setting: width_user\n    name: Paper width\n    method: 6\n    default: min\n"
               "    items:\n      - {name: min, value: 100}\n      - {name: max, value: 3000}\n"
               "  - setting: copies\n"}},
             gList, 1);
    gUpdates.clear();
  }
  void TearDown() override {
    // table_ is set only by open, so a test that never opened the dialog skips this part.
    if (table_) {
      // The edit keeps data while its dialog is active.
      NMHDR reset{dlg_, 0, (UINT)PSN_RESET};
      // The reset goes out while the window still exists, so that the edit can let go of its data.
      SendMessageW(dlg_, WM_NOTIFY, 0, (LPARAM)&reset);
      // The dialog was created with table_ as its parameter, so the window goes before the table.
      DestroyWindow(dlg_);
      uiLParamDeleteLParamTbl(&table_);
    }
    // The font list comes from installed and belongs to this fixture. The pointer is cleared so
    // that the base class does not meet a freed block.
    if (ui_.pLogFont) GlobalFree(ui_.pLogFont);
    ui_.pLogFont = nullptr;
    SheetTest::TearDown();
  }
  // The child dialog with its own table, active after its initialisation.
  HWND open() {
    SettingData s{rec_.dm(), rec_.pd()};
    table_ = uiLParamMakeLParamTbl(nullptr, &ui_, &s, nullptr);
    dlg_ = CreateDialogParamW(resource_get_hInstance(), MAKEINTRESOURCEW(IDD_TALLISK), nullptr, childProc,
                              (LPARAM)table_);
    EXPECT_NE(dlg_, nullptr);
    // A child counts as visible only when its parent is, so the visibility checks need the dialog
    // shown.
    ShowWindow(dlg_, SW_SHOW);
    return dlg_;
  }
  // Stands in for the record the engine would pass to a row, for helpers called directly. It takes
  // dlg_, so it is of use only after open.
  MsgInfo msg() {
    MsgInfo m{};
    uiInitMsgInfo(&m, dlg_, nullptr, kDlgNo, WM_COMMAND, UI_WND_CHILDDLG);
    return m;
  }
  // Replaces the whole font list. GPTR memory is zeroed, which ends each copied face name; a name
  // must therefore stay below the 32 characters of lfFaceName. Quality 2 and width 7 are marks
  // that the font test looks for in the settings.
  void installed(std::vector<std::pair<std::u16string, BYTE>> faces) {
    if (ui_.pLogFont) GlobalFree(ui_.pLogFont);
    ui_.pLogFont = (LOGFONTW*)GlobalAlloc(GPTR, sizeof(LOGFONTW) * faces.size());
    ui_.dwLogFontNum = (DWORD)faces.size();
    for (size_t i = 0; i < faces.size(); ++i) {
      std::copy(faces[i].first.begin(), faces[i].first.end(), ui_.pLogFont[i].lfFaceName);
      ui_.pLogFont[i].lfPitchAndFamily = faces[i].second;
      ui_.pLogFont[i].lfCharSet = 0;
      ui_.pLogFont[i].lfQuality = 2;
      ui_.pLogFont[i].lfWidth = 7;
    }
  }
  HWND dlg_ = nullptr;
  LParamTbl* table_ = nullptr;
};

TEST_F(DspComTest, TheInchRadioRedisplaysEveryLengthInInches) {
  HWND dlg = open();
  EXPECT_EQ(text(dlg, kRangeText), u"Paper width(10.0 to 300.0 mm):");
  EXPECT_EQ(text(dlg, kUnitText), u"mm");
  EXPECT_EQ(text(dlg, IDC_TAL_AUTH_USER), u"10.0");  // the length edit
  EXPECT_EQ(IsDlgButtonChecked(dlg, kMmRadio), (UINT)BST_CHECKED);

  // The click stores the new unit in ui_ and causes one update of the dialog, from which the rows
  // write their texts again.
  ASSERT_TRUE(plat_Click(GetDlgItem(dlg, kInchRadio)));
  EXPECT_EQ(uiData_GetDspUnit(&ui_), UI_UNIT_INCH);
  EXPECT_EQ(text(dlg, kRangeText), u"Paper width(0.39 to 11.81 inch):");
  EXPECT_EQ(text(dlg, kUnitText), u"inch");
  EXPECT_EQ(text(dlg, IDC_TAL_AUTH_USER), u"0.39");
  EXPECT_EQ(IsDlgButtonChecked(dlg, kInchRadio), (UINT)BST_CHECKED);
  EXPECT_EQ(IsDlgButtonChecked(dlg, kMmRadio), (UINT)BST_UNCHECKED);
  // One redisplay of the whole dialog, without a list of changed settings.
  ASSERT_EQ(gUpdates.size(), 1u);
  EXPECT_EQ(gUpdates[0], nullptr);

  ASSERT_TRUE(plat_Click(GetDlgItem(dlg, kMmRadio)));
  EXPECT_EQ(text(dlg, kRangeText), u"Paper width(10.0 to 300.0 mm):");
  EXPECT_EQ(text(dlg, kUnitText), u"mm");
  EXPECT_EQ(gUpdates.size(), 2u);

  // Without its parameter the radio does nothing and refuses.
  MsgInfo m = msg();
  // The fifth argument is the inch radio's row and the last, null, takes the place of the radio
  // table. The result is 1, yet the unit stays millimetres and no update is requested.
  EXPECT_EQ(uiMmInchUnitRadioCtr(&m, WM_COMMAND, MAKEWPARAM(kInchRadio, BN_CLICKED), 0, &kRows[3], nullptr),
            1);
  EXPECT_EQ(uiData_GetDspUnit(&ui_), UI_UNIT_MM);
  EXPECT_EQ(m.dwUpdate, 0u);
  // Limits only for range items.
  LONG maximum = 0, minimum = 0;
  // The maximum comes before the minimum in the arguments. Setting 7 offers choices instead of a
  // range, so it gives 0 below.
  EXPECT_EQ(uiGetSelItemMaxMin(&m, 460, &maximum, &minimum), 1);
  EXPECT_EQ(minimum, 100);
  EXPECT_EQ(maximum, 3000);
  EXPECT_EQ(uiGetSelItemMaxMin(&m, 7, &maximum, &minimum), 0);
}

TEST_F(DspComTest, AControlIsShownByWhatAnotherControlShows) {
  HWND dlg = open();
  MsgInfo m = msg();
  const ControlTbl* row = &kRows[0];
  // The parameter names the control to look at, the setting it must show, whether a value is
  // compared, that value, and a second control. With the third field 0 the value is ignored; with
  // 1 it must match, so portrait passes with 1 and fails with 2. A row without a setting counts as
  // shown whatever is asked.
  struct {
    ShowWindowParam param;
    INT result, shown;
  } cases[] = {
      {{IDC_TAL_USER, 7, 0, 0, UI_ID_NONE}, 1, 1},      // shows orientation
      {{IDC_TAL_USER, 7, 1, 1, UI_ID_NONE}, 1, 1},      // portrait, as asked
      {{IDC_TAL_USER, 7, 1, 2, UI_ID_NONE}, 1, 0},      // not landscape
      {{IDC_TAL_USER, 8, 0, 0, UI_ID_NONE}, 1, 0},      // another setting
      {{IDC_TAL_PASS, 8, 1, 2, UI_ID_NONE}, 1, 1},      // shows no value at all
      {{IDC_TAL_ACCOUNT, 7, 0, 0, UI_ID_NONE}, 0, -1},  // no row
  };
  for (auto& c : cases) {
    // Starts at -1 so that the last case can prove the output is left alone when the call returns
    // 0.
    INT shown = -1;
    EXPECT_EQ(uiShowWindowStatus(&m, dlg, row, &c.param, &shown), c.result) << c.param.iOtherResId;
    EXPECT_EQ(shown, c.shown) << c.param.iOtherResId << " " << c.param.wDdmId;
  }
  // Hidden and disabled together with the second control, and back.
  ShowWindowParam hide{IDC_TAL_USER, 7, 1, 2, kUnitText};
  // Orientation is portrait while the parameter asks for 2, so the row's own control and the
  // second one named in the parameter are both hidden.
  ASSERT_EQ(uiShowWindow(&m, dlg, row, &hide), 1);
  for (INT id : {kRangeText, kUnitText}) {
    EXPECT_FALSE(IsWindowVisible(GetDlgItem(dlg, id))) << id;
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(dlg, id))) << id;
  }
  ShowWindowParam show{IDC_TAL_USER, 7, 0, 0, kUnitText};
  ASSERT_EQ(uiShowWindow(&m, dlg, row, &show), 1);
  for (INT id : {kRangeText, kUnitText}) {
    EXPECT_TRUE(IsWindowVisible(GetDlgItem(dlg, id))) << id;
    EXPECT_TRUE(IsWindowEnabled(GetDlgItem(dlg, id))) << id;
  }
  MsgInfo none = m;
  // Without a dialog number no row can be found, although the same parameter worked just before.
  none.iDlgNo = UI_DLG_NONE;
  INT shown = -1;
  EXPECT_EQ(uiShowWindowStatus(&none, dlg, row, &show, &shown), 0);
}

TEST_F(DspComTest, ASelectionIsBuiltAgain) {
  HWND dlg = open();
  // Fetched before the rebuild and read after it, so the record itself must be brought up to date
  // with the two orientations.
  TabConstInfo* record = uiTabGetConstInfoByAppointDdmId(dlg, 7);
  ASSERT_TRUE(record);
  ASSERT_EQ(uiSelectinfoReMake(dlg, kDlgNo, 7), 1);
  EXPECT_EQ(record->iItemNum, 2);
  ASSERT_TRUE(uiTabGetUiSelInfoTblPtr(dlg, 7));
  // Building again must not count as a further user: one row shows setting 7, so the count stays
  // 1.
  EXPECT_EQ(uiTabGetUiSelInfoTblPtr(dlg, 7)->dwUsers, 1u);
  EXPECT_EQ(cdmGetSelectItemNum(uiTabGetUiSelInfoTblPtr(dlg, 7)->pSelInfo), 2);
  // A dialog number without rows builds nothing.
  EXPECT_EQ(uiSelectinfoReMake(dlg, 3, 7), 0);
}

TEST_F(DspComTest, ThePreviewFontsAreBoldTimesUprightAndItalic) {
  HWND dlg = open();
  ASSERT_EQ(uiDspCom_uiDispFontSize(dlg, kMmRadio, kInchRadio), 1);
  ASSERT_TRUE(ui_.hDispFont[0] && ui_.hDispFont[1]);
  EXPECT_EQ((HFONT)SendDlgItemMessageW(dlg, kMmRadio, WM_GETFONT, 0, 0), ui_.hDispFont[0]);
  EXPECT_EQ((HFONT)SendDlgItemMessageW(dlg, kInchRadio, WM_GETFONT, 0, 0), ui_.hDispFont[1]);
  HDC screen = GetDC(nullptr);
  // Ten points in pixels, rounded towards zero: at 96 dots per inch 960 / 72 gives 13. The minus
  // sign asks for character height instead of cell height.
  const LONG height = -(GetDeviceCaps(screen, LOGPIXELSY) * 10 / 72);
  ReleaseDC(nullptr, screen);
  for (int i = 0; i < 2; ++i) {
    LOGFONTW lf{};
    ASSERT_EQ(GetObjectW(ui_.hDispFont[i], sizeof lf, &lf), (int)sizeof lf);
    EXPECT_EQ(std::u16string(lf.lfFaceName), u"Times New Roman");
    EXPECT_EQ(lf.lfHeight, height);
    EXPECT_EQ(lf.lfWeight, 700);
    EXPECT_EQ(lf.lfItalic, i == 1);
    EXPECT_EQ(lf.lfCharSet, ANSI_CHARSET);
    // The helper leaves the handles in ui_, and the test releases them once they are checked.
    DeleteObject(ui_.hDispFont[i]);
  }
  EXPECT_EQ(uiDspCom_uiDispFontSize(nullptr, kMmRadio, kInchRadio), 0);
}

TEST_F(DspComTest, ADeviceFontWritesEightSettingsAndKeepsItsName) {
  open();
  installed({{u"Arial", 0x22}, {u"Courier New", 0x31}});
  LPVOID dm = table_->work.pDevmode, pd = table_->work.pPrinterData;
  auto setFace = [&](const std::u16string& face) {
    LPCWSTR p = face.c_str();
    // The size is in bytes and includes the terminator: the 10 characters of CS Courier give 22.
    // The value is passed as the address of the text pointer.
    ASSERT_EQ(ddm_SetValue(305, dm, pd, 6, (DWORD)((face.size() + 1) * 2), &p), 0);
  };
  auto face = [&](WORD id) {
    WORD type = 0;
    DWORD size = 0;
    DWORD_PTR v = 0;
    EXPECT_EQ(ddm_GetValue(id, dm, pd, &type, &size, &v), 0);
    // The returned value is a pointer to the text, copied at once so that later writes to the
    // setting cannot change the result.
    return std::u16string((LPCWSTR)v);
  };
  MsgInfo m = msg();
  WORD* ids = nullptr;
  DWORD count = 0;

  setFace(u"CS Courier");
  // The helper allocates the list of written settings and the caller frees it with GlobalFree.
  // Setting 305, the name, is missing from the list because a device font keeps its own.
  ASSERT_EQ(uiDspCom_SetFontNameInfo(&m, &ids, &count, dm, pd, UI_FONTINFO_STAMP), 1);
  EXPECT_EQ(std::vector<WORD>(ids, ids + count), (std::vector<WORD>{312, 313, 314, 315, 316, 317, 318, 319}));
  GlobalFree(ids);
  EXPECT_EQ(face(305), u"CS Courier");
  EXPECT_EQ(value(dm, pd, 317), 2u);     // quality of the TrueType face that draws it
  EXPECT_EQ(value(dm, pd, 318), 0x31u);  // its pitch and family
  EXPECT_EQ(value(dm, pd, 319), 7u);

  // An installed face is written with its name; the header's settings.
  LPCWSTR courier = u"Courier New";
  ASSERT_EQ(ddm_SetValue(358, dm, pd, 6, 24, &courier), 0);
  ASSERT_EQ(uiDspCom_SetFontNameInfo(&m, &ids, &count, dm, pd, UI_FONTINFO_HEADER), 1);
  // The header uses a parallel block: 358 is the name and 365 to 372 answer to 312 to 319, so the
  // pitch and family found in 318 above are in 371 here.
  EXPECT_EQ(std::vector<WORD>(ids, ids + count),
            (std::vector<WORD>{358, 365, 366, 367, 368, 369, 370, 371, 372}));
  GlobalFree(ids);
  EXPECT_EQ(value(dm, pd, 371), 0x31u);

  // Nothing draws the face: the first installed font, with its name.
  installed({{u"Courier New", 0x31}});
  setFace(u"Some Face");
  ASSERT_EQ(uiDspCom_SetFontNameInfo(&m, &ids, &count, dm, pd, UI_FONTINFO_STAMP), 1);
  // The name is replaced as well this time, so the eight settings become nine.
  EXPECT_EQ(count, 9u);
  GlobalFree(ids);
  EXPECT_EQ(face(305), u"Courier New");

  // A kind that is neither stamp nor header is refused, and both outputs are cleared, so the
  // pointer freed above does not remain in ids.
  EXPECT_EQ(uiDspCom_SetFontNameInfo(&m, &ids, &count, dm, pd, 3), 0);
  EXPECT_EQ(ids, nullptr);
  EXPECT_EQ(count, 0u);
}

TEST_F(DspComTest, TitlesAreCutToTheirBuffer) {
  // A device-data name, range text, accelerator string and suffix that
  // together exceed the buffer.
  const std::u16string name(300, u'n'), extra(40, u'x');
  WCHAR title[UI_TITLE_CHARS];
  // Filled with a visible character so that a missing terminator would show up in the comparison.
  std::fill(std::begin(title), std::end(title), u'?');
  ASSERT_EQ(uiDspCom_MakeTitle(resource_get_hInstance(), title, UI_TITLE_CHARS, name.c_str(), UI_ID_NONE,
                               IDS_TITLE_SUFFIX, extra.c_str()),
            1);
  EXPECT_EQ(std::u16string(title), std::u16string(UI_TITLE_CHARS - 1, u'n'));
  const std::u16string shortName(250, u'n');
  ASSERT_EQ(uiDspCom_MakeTitle(resource_get_hInstance(), title, UI_TITLE_CHARS, shortName.c_str(), UI_ID_NONE,
                               IDS_TITLE_SUFFIX, extra.c_str()),
            1);
  // The 250 characters leave room for six of the forty x, and the suffix after them gets none.
  // Cutting still counts as success.
  EXPECT_EQ(std::u16string(title), shortName + std::u16string(6, u'x'));
}

}  // namespace
