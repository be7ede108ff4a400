/*
 * Builds the Output page and its child dialogs from constant control tables whose rows can tie a
 * control id to a setting, a control type, a parameter record and an optional handler. The dialog
 * procedures pass their messages with a dialog number to the shared message functions. The row
 * handlers add what a table cannot express and mostly end in uiCallCommonFunc, with their own row
 * or a substitute. Order matters around that call: constraints and substituted parameters have to
 * be ready before it, while the cover help does its work after it. Setting values are read afresh
 * through uiMsg_ReadValue on every message, so the handlers keep no state between calls.
 */
#include "page_output.h"

#include <cstring>

#include "ctl_button.h"
#include "ctl_edit.h"
#include "ctl_lbcb.h"
#include "ctl_simple.h"
#include "ddd/ddd.h"
#include "dddquery/ddd_query.h"
#include "page_paper.h"
#include "plat/controls.h"
#include "plat/prsht.h"
#include "selitem/selitem.h"
#include "settings/ddm_access.h"
#include "ui_bmp.h"
#include "ui_ctltbl.h"
#include "ui_dspcom.h"
#include "ui_dvq.h"
#include "ui_engine.h"
#include "ui_sheet.h"
#include "ui_tabdef.h"
#include "ui_text.h"
#include "ui_update.h"

namespace {

// These are the setting ids that the handlers read or compare. Settings used only by table rows
// stand as literals in the DSP list below. Where a DSP line uses one of these constants, the row
// and its handler stay on the same setting if the value changes.
constexpr WORD kOrientation = 0x7, kPaper = 0x8, kDuplex = 0x10, kSource = 0x109, kStaple = 0x140,
               kCoverType = 0x14C, kCoverTray = 0x14D, kPrintType = 0x14E, kPunch = 0x155,
               kMixedOrient = 0x148, kRotation = 0x1B5, kCoverPaperType = 0x184, kLayout = 0x141,
               kPosterDiv = 0x128, kFinishing = 0x1D1;
// Value of kPrintType. While it is set, the manual-tray and paper-type buttons make no offer and
// the cover-sheet button keeps its original row.
constexpr WORD kFax = 5;
// Capability bits tested with uiCom_CheckCapability: the first selects the second row of
// UiIdTblCoverSheetBtn, the second the alternative pair of mixed-staple help strings.
constexpr UINT kCapCoverInsert = 0x8000000, kCapMixHelp2 = 0x20;
// The source row of UiIdTblOutput uses this constant too, because
// local_CheckAndSolvePaperSourceCnst finds the combo's row by this id before it can store a value.
constexpr INT kSourceCombo = 1016;
constexpr UINT IDS_OFFER_MANUAL = 5189, IDS_OFFER_AUTO = 5190, IDS_CAPTION = 265, IDS_POSTER = 438,
               IDS_BOOKLET = 439;
constexpr WORD kManualTray = 4, kAutoSelect = 7;
constexpr DWORD kVisiblePapersItem = 37;

// Table rows hold the address of a sub id, not its value, so these constants need storage that
// lives as long as the tables.
const WORD kKeepEnabled = UI_SUBID_KEEP_ENABLED;
const WORD kByHandler = UI_SUBID_BY_HANDLER;

// Each DSP line makes a one-element array, so its name can stand in a row where a pointer to
// display information is expected. Several rows may share one array, as the edit, spin and text
// rows of a margin do.
#define DSP(name, id) const DspInfo name[] = {{id, 3}};
DSP(kDspSource, kSource)
DSP(kDspManual, 0x9022)
DSP(kDspPaperType, 0x9023)
DSP(kDspCover, 0x900A)
DSP(kDspOhp, 0x9012)
DSP(kDspRotation, kRotation)
DSP(kDspNupNum, 0x127)
DSP(kDspPoster, 0x901B)
DSP(kDspNup, 0x108)
DSP(kDspFrame, 0x539)
DSP(kDspWeb, 0x9021)
DSP(kDspMargins, 0x9010)
DSP(kDspPunchOn, 0x157)
DSP(kDspPaper, kPaper)
DSP(kDspOrientation, kOrientation)
DSP(kDspMixedPaper, 0x147)
DSP(kDspMixedOrient, kMixedOrient)
DSP(kDspStaple2, 0x156)
DSP(kDspHoles, 0x1BD)
DSP(kDspZFold, 0x531)
DSP(kDspCoverType, kCoverType)
DSP(kDspCoverTray, kCoverTray)
DSP(kDspCoverPaperType, kCoverPaperType)
DSP(kDspInsert, 0x521)
DSP(kDspInsertPrint, 0x1B9)
DSP(kDspInsertTray, 0x185)
DSP(kDspMarginSide, 0x10B)
DSP(kDspAutoReduce, 0x503)
DSP(kDspFront, 0x10C)
DSP(kDspBack, 0x10D)
DSP(kDspUnit, 0x9019)
DSP(kDspPosterDiv, kPosterDiv)
DSP(kDspPosterMargin, 0x505)
DSP(kDspLayout, kLayout)
DSP(kDspBookletDir, 0x142)
DSP(kDspSeparation, 0x1BE)
DSP(kDspFinishing, kFinishing)
DSP(kDspMiddleStaple, 0x530)
DSP(kDspSheets, 0x143)
DSP(kDspBookletMargin, 0x50B)
DSP(kDspBookletMarginValue, 0x144)
DSP(kDspBookletReduce, 0x50C)
DSP(kDspBookletUnit, 0x901A)
DSP(kDspNupOrient, 0x126)
DSP(kDspMixedPrint, 0x532)
#undef DSP

EditNum kLength{0, 1};
// One record serves the front, back and booklet margin edits, since all three rows point to
// kLengthTbl. A changed flag or check therefore affects both the margin and the poster/booklet
// dialog.
EditInfo kLengthEdit{UI_EDIT_NUMERIC | UI_EDIT_UNSIGNED | UI_EDIT_MMINCH, 3, nullptr, &kLength,
                     UI_EDITCHK_KILLACTIVE | UI_EDITCHK_KILLFOCUS | UI_EDITCHK_OK};
// Edit rows take an array of pointers to edit records, so even a single record needs this
// one-element table.
EditInfo* kLengthTbl[] = {&kLengthEdit};
EditNum kPlain{0, 0};
// Unlike kLengthEdit this has no UI_EDIT_MMINCH flag, because the number of sheets does not depend
// on the chosen unit.
EditInfo kSheetsEdit{UI_EDIT_NUMERIC | UI_EDIT_UNSIGNED, 2, nullptr, &kPlain,
                     UI_EDITCHK_KILLACTIVE | UI_EDITCHK_KILLFOCUS | UI_EDITCHK_OK};
EditInfo* kSheetsTbl[] = {&kSheetsEdit};

const StaticTextParam kItemValue{UI_STATIC_ITEMNAME, 0};
// Holds no string id of its own. uiMixStapleHelp makes a local copy with the chosen string on each
// activation, so this shared constant is never changed.
const StaticTextParam kResText{UI_STATIC_RESSTR, UI_ID_NONE};
const StaticTextParam kConstText{UI_STATIC_CONSTONLY, 0};
const SpinTbl kSpin{0, 0};
const SpinTbl kFrontSpin{1, 1757};
const SpinTbl kBookletSpin{1, 1513};
// The help texts name the combo they belong to: 1558 is the cover type combo, 2979 the finishing
// combo. If one of those controls is renumbered, this value has to follow.
const HelpTextParam kCoverHelp{1558};
const HelpTextParam kFinishingHelp{2979};

// The count in each RadioTbl must match the length of its id array. The order here is 1780, 1781,
// 1782, although the rows of UiIdTblMixStaple come as 1780, 1782, 1781.
const INT kMixHoleIds[] = {1780, 1781, 1782};
const RadioTbl kMixHoles{3, kMixHoleIds};
const INT kMarginUnitIds[] = {1757, 1758};
const RadioTbl kMarginUnit{2, kMarginUnitIds};
const INT kLayoutIds[] = {1513, 1514, 1515};
const RadioTbl kLayoutGroup{3, kLayoutIds};
const INT kDirIds[] = {1496, 1497};
const RadioTbl kDirGroup{2, kDirIds};
const INT kSepIds[] = {1507, 1517, 1518};
const RadioTbl kSepGroup{3, kSepIds};
const INT kBookletUnitIds[] = {1752, 1753};
const RadioTbl kBookletUnit{2, kBookletUnitIds};

// Used by the row of button 3831, which opens no dialog through its parameter and leaves the click
// to uiEWSBtn.
const ButtonParam kNoButton{UI_BTN_NONE, nullptr, 0, 0};
// A button is a chain of three records: the dialog (template, procedure, dialog number), the
// display record and the button parameter. The dialog number has to agree with the one the
// procedure passes on; uiDlgOhpSheet, for example, dispatches with 10 and kOhpDlg holds 10. The
// 0x90xx id in the display record likewise repeats the id in the button's DSP array.
const DialogBox kManualDlg{3460, uiDlgManualTray, 35, UI_ID_NONE, 0};
const BtnMakeDisp kManualDisp{&kManualDlg, 0, 0x9022, 0};
const ButtonParam kManualBtn{UI_BTN_DIALOG, &kManualDisp, 0, 0};
const DialogBox kPaperTypeDlg{3490, uiDlgPaperTypeForAPS, 36, UI_ID_NONE, 0};
const BtnMakeDisp kPaperTypeDisp{&kPaperTypeDlg, 0, 0x9023, 0};
const ButtonParam kPaperTypeBtn{UI_BTN_DIALOG, &kPaperTypeDisp, 0, 0};
const DialogBox kOhpDlg{509, uiDlgOhpSheet, 10, UI_ID_NONE, 0};
const BtnMakeDisp kOhpDisp{&kOhpDlg, 0, 0x9012, 0};
const ButtonParam kOhpBtn{UI_BTN_DIALOG, &kOhpDisp, 0, 0};
const DialogBox kPosterDlg{529, uiDlgPosterBooklet, 16, UI_ID_NONE, 0};
const BtnMakeDisp kPosterDisp{&kPosterDlg, 0, 0x901B, 0};
const ButtonParam kPosterBtn{UI_BTN_DIALOG, &kPosterDisp, 0, 0};
// The margin settings open as a tabbed sheet and not as a single dialog, which is why uiDlgMargin
// dispatches as UI_WND_CHILDTAB.
const BtnMakeTabSheet kMarginSheet{DialogPprMargin, 4, UI_ID_NONE, 0, 0, UI_ID_NONE, 0x9010};
const ButtonParam kMarginBtn{UI_BTN_SHEET, &kMarginSheet, 0, 0};
const DialogBox kCoverDlg{534, uiDlgCoverSheet, 21, UI_ID_NONE, 0};
const BtnMakeDisp kCoverDisp{&kCoverDlg, 0, 0x900A, 0};
const ButtonParam kCoverBtn{UI_BTN_DIALOG, &kCoverDisp, 0, 0};
// Shares id 0x900A with kCoverDisp, so whichever of the two dialogs is opened belongs to the same
// button row.
const DialogBox kCoverInsertDlg{867, uiDlgCoverInsert, 32, UI_ID_NONE, 0};
const BtnMakeDisp kCoverInsertDisp{&kCoverInsertDlg, 0, 0x900A, 0};
const ButtonParam kCoverInsertBtn{UI_BTN_DIALOG, &kCoverInsertDisp, 0, 0};

#define ROW UI_CTLROW
#define NODSP UI_NODSP
// A row without a control, type or handler; it only brings the DspInfoPicPaperLayout list into a
// table.
#define LAYOUT_ROW \
  ROW(UI_ID_NONE, DspInfoPicPaperLayout, 0, nullptr, nullptr, UI_ID_NONE, UI_ID_NONE, nullptr)
// Pictures are dummy controls without a setting, and uiBitmap is their handler.
#define PICTURE(id, sub) ROW(id, NODSP, UI_CTL_DUMMY, uiBitmap, nullptr, UI_ID_NONE, UI_ID_NONE, sub)

}  // namespace

// The number of rows must equal UI_OUTPUT_ROWS, at present 18, because the header declares the
// array with that size and a different count does not compile. The other tables are bound to their
// declared sizes in the same way.
const ControlTbl UiIdTblOutput[] = {
    ROW(kSourceCombo, kDspSource, UI_CTL_COMBOBOX, nullptr, &LbCbPprSource, 1182, 9096, nullptr),
    ROW(1006, kDspManual, UI_CTL_BUTTON, uiOutManualTray, &kManualBtn, 1006, 9097, &kByHandler),
    ROW(1008, kDspPaperType, UI_CTL_BUTTON, uiOutPreferenceOfPapertype, &kPaperTypeBtn, 1008, 9098,
        &kKeepEnabled),
    ROW(1004, kDspCover, UI_CTL_BUTTON, uiOutCoverSheet, UiIdTblCoverSheetBtn, 1004, 9099, &kKeepEnabled),
    ROW(1001, kDspOhp, UI_CTL_BUTTON, nullptr, &kOhpBtn, 1001, 9100, &kKeepEnabled),
    ROW(1190, NODSP, UI_CTL_DUMMY, nullptr, nullptr, UI_ID_NONE, UI_ID_NONE, nullptr),
    PICTURE(1187, &kKeepEnabled),
    PICTURE(1186, &kKeepEnabled),
    PICTURE(1697, &kKeepEnabled),
    LAYOUT_ROW,
    PICTURE(3836, nullptr),
    ROW(1014, kDspRotation, UI_CTL_COMBOBOX, nullptr, &LbCbNormalBitmap, 1180, 9122, nullptr),
    ROW(1351, kDspNupNum, UI_CTL_COMBOBOX, nullptr, &LbCbNormalBitmap, 1350, 9115, nullptr),
    ROW(1352, kDspPoster, UI_CTL_BUTTON, nullptr, &kPosterBtn, 1352, 9120, &kKeepEnabled),
    ROW(1107, kDspNup, UI_CTL_COMBOBOX, uiPap_NupOrient, &LbCbNormalBitmap, 1176, 9116, nullptr),
    ROW(3834, kDspFrame, UI_CTL_CHECKBOX, nullptr, nullptr, 3834, 9242, nullptr),
    ROW(3831, kDspWeb, UI_CTL_BUTTON, uiEWSBtn, &kNoButton, UI_ID_NONE, UI_ID_NONE, &kKeepEnabled),
    ROW(1354, kDspMargins, UI_CTL_BUTTON, nullptr, &kMarginBtn, 1354, 9108, &kKeepEnabled),
};

// The two rows differ only in their parameter. uiOutCoverSheet picks index 1 when the cover-insert
// capability is present and index 0 otherwise, so the order must not change.
const ControlTbl UiIdTblCoverSheetBtn[] = {
    ROW(1004, kDspCover, UI_CTL_BUTTON, nullptr, &kCoverBtn, 1004, 9099, &kKeepEnabled),
    ROW(1004, kDspCover, UI_CTL_BUTTON, nullptr, &kCoverInsertBtn, 1004, 9099, &kKeepEnabled),
};

// Control ids are unique only within one dialog: 1531 and 1533 are checkboxes here, but a picture
// and a unit text in the poster/booklet table. Look an id up together with its dialog number.
const ControlTbl UiIdTblMixStaple[] = {
    ROW(1531, kDspPunchOn, UI_CTL_CHECKBOX, nullptr, nullptr, 1531, 9075, nullptr),
    ROW(1529, kDspPaper, UI_CTL_COMBOBOX, uiMixPaperSize, &LbCbNormal, 1528, 9076, nullptr),
    ROW(1007, kDspOrientation, UI_CTL_COMBOBOX, nullptr, &LbCbNormal, 1175, 9077, nullptr),
    ROW(1530, kDspMixedPaper, UI_CTL_STATICTEXT, nullptr, &kItemValue, 1176, UI_ID_NONE, nullptr),
    ROW(1009, kDspMixedOrient, UI_CTL_COMBOBOX, nullptr, &LbCbNormal, 1177, 9078, nullptr),
    ROW(1524, NODSP, UI_CTL_STATICTEXT, uiMixStapleHelp, &kResText, UI_ID_NONE, UI_ID_NONE, nullptr),
    PICTURE(1527, nullptr),
    LAYOUT_ROW,
    ROW(1779, kDspRotation, UI_CTL_COMBOBOX, nullptr, &LbCbNormal, 1778, 9079, nullptr),
    ROW(1532, kDspStaple2, UI_CTL_COMBOBOX, nullptr, &LbCbNormal, 1178, 9080, nullptr),
    ROW(1780, kDspHoles, UI_CTL_RADIO, nullptr, &kMixHoles, UI_ID_NONE, UI_ID_NONE, nullptr),
    ROW(1782, kDspHoles, UI_CTL_RADIO, nullptr, &kMixHoles, UI_ID_NONE, UI_ID_NONE, nullptr),
    ROW(1781, kDspHoles, UI_CTL_RADIO, nullptr, &kMixHoles, UI_ID_NONE, UI_ID_NONE, nullptr),
    ROW(1533, kDspZFold, UI_CTL_CHECKBOX, nullptr, nullptr, 1533, 9081, nullptr),
};

// Control 1573 has no row here, so uiDspCovHelp has to show it directly along with the help text
// 1572.
const ControlTbl UiIdTblCoverSheet[] = {
    ROW(1558, kDspCoverType, UI_CTL_COMBOBOX, nullptr, &LbCbNormalBitmap, 1557, 9006, nullptr),
    ROW(1560, kDspCoverTray, UI_CTL_COMBOBOX, nullptr, &LbCbCovBin, 1559, 9007, nullptr),
    ROW(1562, kDspCoverPaperType, UI_CTL_COMBOBOX, nullptr, &LbCbNormalBitmap, 1561, 9008, nullptr),
    PICTURE(1556, &kKeepEnabled),
    LAYOUT_ROW,
    ROW(1572, kDspCoverType, UI_CTL_HELPTEXT, uiDspCovHelp, &kCoverHelp, UI_ID_NONE, UI_ID_NONE, nullptr),
};

// The last combo edits setting 0x184, the same one as combo 1562 of the cover sheet dialog, so a
// paper type chosen in either dialog is seen by both.
const ControlTbl UiIdTblOhpSheet[] = {
    ROW(1211, kDspInsert, UI_CTL_CHECKBOX, nullptr, nullptr, 1211, 9084, nullptr),
    ROW(1213, kDspInsertPrint, UI_CTL_COMBOBOX, nullptr, &LbCbNormal, 1214, 9085, nullptr),
    ROW(1210, kDspInsertTray, UI_CTL_COMBOBOX, nullptr, &LbCbOhpBin, 1209, 9086, nullptr),
    PICTURE(1212, &kKeepEnabled),
    LAYOUT_ROW,
    ROW(2711, kDspCoverPaperType, UI_CTL_COMBOBOX, nullptr, &LbCbNormal, 2710, 9087, nullptr),
};

// Front and back each have four controls on one setting: edit, spin, unit text and limit text. The
// unit radios 1757 and 1758 work on a separate setting, 0x9019.
const ControlTbl UiIdTblMargin[] = {
    ROW(1006, kDspMarginSide, UI_CTL_COMBOBOX, nullptr, &LbCbNormalBitmap, UI_ID_NONE, UI_ID_NONE, nullptr),
    ROW(1201, kDspAutoReduce, UI_CTL_CHECKBOX, nullptr, nullptr, 1201, 9072, nullptr),
    ROW(1204, kDspFront, UI_CTL_EDIT, nullptr, kLengthTbl, UI_ID_NONE, UI_ID_NONE, nullptr),
    ROW(1010, kDspBack, UI_CTL_EDIT, nullptr, kLengthTbl, UI_ID_NONE, UI_ID_NONE, nullptr),
    ROW(1029, kDspFront, UI_CTL_SPIN, nullptr, &kFrontSpin, UI_ID_NONE, UI_ID_NONE, nullptr),
    ROW(1206, kDspBack, UI_CTL_SPIN, nullptr, &kFrontSpin, UI_ID_NONE, UI_ID_NONE, nullptr),
    ROW(1208, kDspFront, UI_CTL_STATICTEXT, uiMmInchUnitTxtCtr, &kConstText, UI_ID_NONE, UI_ID_NONE, nullptr),
    ROW(1209, kDspBack, UI_CTL_STATICTEXT, uiMmInchUnitTxtCtr, &kConstText, UI_ID_NONE, UI_ID_NONE, nullptr),
    PICTURE(1199, nullptr),
    PICTURE(1205, nullptr),
    ROW(1202, kDspFront, UI_CTL_STATICTEXT, uiMMInchLimitTxtCtr, &kConstText, UI_ID_NONE, 9073, nullptr),
    ROW(1203, kDspBack, UI_CTL_STATICTEXT, uiMMInchLimitTxtCtr, &kConstText, UI_ID_NONE, 9074, nullptr),
    LAYOUT_ROW,
    ROW(1756, kDspUnit, UI_CTL_DUMMY, nullptr, nullptr, UI_ID_NONE, UI_ID_NONE, nullptr),
    ROW(1757, kDspUnit, UI_CTL_DUMMY, uiMmInchUnitRadioCtr, &kMarginUnit, UI_ID_NONE, 9207, nullptr),
    ROW(1758, kDspUnit, UI_CTL_DUMMY, uiMmInchUnitRadioCtr, &kMarginUnit, UI_ID_NONE, 9208, nullptr),
};

// The first and last rows have no control and exist only to get their handlers called; these
// handlers then address controls by id. Controls 1519, 1498 and 1504 have no row at all and depend
// entirely on uiPosterBookletShowChange. The count must stay equal to UI_POSTER_BOOKLET_ROWS, 37.
const ControlTbl UiIdTblPosterBookle[] = {
    ROW(UI_ID_NONE, NODSP, 0, uiPosterBookletShowChange, nullptr, UI_ID_NONE, UI_ID_NONE, nullptr),
    ROW(1476, kDspPosterDiv, UI_CTL_COMBOBOX, nullptr, &LbCbNormal, 1475, 9126, nullptr),
    ROW(1477, kDspPosterMargin, UI_CTL_CHECKBOX, nullptr, nullptr, 1477, 9127, nullptr),
    ROW(1513, kDspLayout, UI_CTL_RADIO, nullptr, &kLayoutGroup, UI_ID_NONE, UI_ID_NONE, nullptr),
    ROW(1514, kDspLayout, UI_CTL_RADIO, nullptr, &kLayoutGroup, UI_ID_NONE, UI_ID_NONE, nullptr),
    ROW(1515, kDspLayout, UI_CTL_RADIO, nullptr, &kLayoutGroup, UI_ID_NONE, UI_ID_NONE, nullptr),
    ROW(1496, kDspBookletDir, UI_CTL_RADIO, nullptr, &kDirGroup, UI_ID_NONE, UI_ID_NONE, nullptr),
    ROW(1497, kDspBookletDir, UI_CTL_RADIO, nullptr, &kDirGroup, UI_ID_NONE, UI_ID_NONE, nullptr),
    ROW(1520, kDspSeparation, UI_CTL_DUMMY, nullptr, nullptr, UI_ID_NONE, UI_ID_NONE, nullptr),
    ROW(1507, kDspSeparation, UI_CTL_RADIO, nullptr, &kSepGroup, UI_ID_NONE, UI_ID_NONE, nullptr),
    ROW(1517, kDspSeparation, UI_CTL_RADIO, nullptr, &kSepGroup, UI_ID_NONE, UI_ID_NONE, nullptr),
    ROW(1518, kDspSeparation, UI_CTL_RADIO, nullptr, &kSepGroup, UI_ID_NONE, UI_ID_NONE, nullptr),
    ROW(2980, kDspFinishing, UI_CTL_DUMMY, nullptr, nullptr, UI_ID_NONE, UI_ID_NONE, nullptr),
    ROW(1521, kDspMiddleStaple, UI_CTL_CHECKBOX, nullptr, nullptr, 1521, 9128, nullptr),
    ROW(1501, kDspSheets, UI_CTL_EDIT, nullptr, kSheetsTbl, 1500, 9129, nullptr),
    ROW(1502, kDspSheets, UI_CTL_SPIN, nullptr, &kSpin, UI_ID_NONE, UI_ID_NONE, nullptr),
    ROW(1503, kDspSheets, UI_CTL_STATICTEXT, nullptr, &kConstText, UI_ID_NONE, UI_ID_NONE, nullptr),
    ROW(1505, kDspBookletMargin, UI_CTL_CHECKBOX, nullptr, nullptr, 1505, 9130, nullptr),
    ROW(1533, kDspBookletMarginValue, UI_CTL_STATICTEXT, uiMmInchUnitTxtCtr, &kConstText, UI_ID_NONE,
        UI_ID_NONE, nullptr),
    ROW(1506, kDspBookletReduce, UI_CTL_CHECKBOX, nullptr, nullptr, 1506, 9131, nullptr),
    ROW(1511, kDspBookletMarginValue, UI_CTL_STATICTEXT, uiMMInchLimitTxtCtr, &kConstText, UI_ID_NONE, 9132,
        nullptr),
    ROW(1509, kDspBookletMarginValue, UI_CTL_EDIT, nullptr, kLengthTbl, UI_ID_NONE, UI_ID_NONE, nullptr),
    ROW(1510, kDspBookletMarginValue, UI_CTL_SPIN, nullptr, &kBookletSpin, UI_ID_NONE, UI_ID_NONE, nullptr),
    PICTURE(1534, &kKeepEnabled),
    LAYOUT_ROW,
    PICTURE(1531, nullptr),
    PICTURE(1508, nullptr),
    ROW(1751, kDspBookletUnit, UI_CTL_DUMMY, nullptr, nullptr, UI_ID_NONE, UI_ID_NONE, nullptr),
    ROW(1752, kDspBookletUnit, UI_CTL_DUMMY, uiMmInchUnitRadioCtr, &kBookletUnit, UI_ID_NONE, 9207, nullptr),
    ROW(1753, kDspBookletUnit, UI_CTL_DUMMY, uiMmInchUnitRadioCtr, &kBookletUnit, UI_ID_NONE, 9208, nullptr),
    ROW(2982, kDspRotation, UI_CTL_COMBOBOX, nullptr, &LbCbNormalBitmap, 2981, 9133, nullptr),
    ROW(2984, kDspNupOrient, UI_CTL_COMBOBOX, nullptr, &LbCbNormalBitmap, 2983, 9134, nullptr),
    ROW(2986, kDspMixedPrint, UI_CTL_COMBOBOX, nullptr, &LbCbNormalBitmap, 2985, 9135, nullptr),
    ROW(2979, kDspFinishing, UI_CTL_COMBOBOX, nullptr, &LbCbNormalBitmap, 2978, 9245, nullptr),
    ROW(1765, kDspFinishing, UI_CTL_DUMMY, nullptr, nullptr, UI_ID_NONE, UI_ID_NONE, nullptr),
    ROW(1777, kDspFinishing, UI_CTL_HELPTEXT, nullptr, &kFinishingHelp, UI_ID_NONE, UI_ID_NONE, nullptr),
    ROW(UI_ID_NONE, NODSP, 0, uiPosterBookletFinishing, nullptr, UI_ID_NONE, UI_ID_NONE, nullptr),
};

#undef ROW
#undef NODSP
#undef LAYOUT_ROW
#undef PICTURE

// ---- Dialog procedures ----------------------------------------------------------------------

INT_PTR CALLBACK uiDlgOutput(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  // The root page does not use uiMsg_Dispatch, because it puts its own functions in place for two
  // slots. The standard handler and its slot are looked up first; the replace calls then receive
  // the handler's address together with that slot, so they must stand between the lookup and the
  // call. A message without a handler returns 0, which leaves it to the default dialog processing.
  UiMsgFnc handler = nullptr;
  WORD slot = 0;
  if (!uiMsg_GetMsgFncTemplete(message, wParam, lParam, UI_WND_ROOT, &handler, &slot)) return 0;
  uiMsg_ReplaceMsgFnc(uiPapInitDialog, 1, &handler, slot);
  uiMsg_ReplaceMsgFnc(uiOutSetActive, 2, &handler, slot);
  return uiMsg_CallMsgFnc(window, message, wParam, lParam, 1, UI_WND_ROOT, handler);
}
// This and the four procedures below differ only in dialog number and window kind. The number
// tells the engine which dialog it serves, so it must stay in step with the DialogBox records
// above.
INT_PTR CALLBACK uiDlgOhpSheet(HWND w, UINT m, WPARAM wp, LPARAM lp) {
  return uiMsg_Dispatch(w, m, wp, lp, 10, UI_WND_CHILDDLG);
}
INT_PTR CALLBACK uiDlgMargin(HWND w, UINT m, WPARAM wp, LPARAM lp) {
  return uiMsg_Dispatch(w, m, wp, lp, 14, UI_WND_CHILDTAB);
}
INT_PTR CALLBACK uiDlgPosterBooklet(HWND w, UINT m, WPARAM wp, LPARAM lp) {
  return uiMsg_Dispatch(w, m, wp, lp, 16, UI_WND_CHILDDLG);
}
INT_PTR CALLBACK uiDlgMixStaple(HWND w, UINT m, WPARAM wp, LPARAM lp) {
  return uiMsg_Dispatch(w, m, wp, lp, 20, UI_WND_CHILDDLG);
}
INT_PTR CALLBACK uiDlgCoverSheet(HWND w, UINT m, WPARAM wp, LPARAM lp) {
  return uiMsg_Dispatch(w, m, wp, lp, 21, UI_WND_CHILDDLG);
}

// ---- Handlers ---------------------------------------------------------------------------------

namespace {

// True when a handler should refresh its control: after a setting update or when the page becomes
// active. lParam is tested before it is read as a notification header.
bool isActivation(UINT message, LPARAM lParam) {
  return message == UI_MSG_UPDATE || (message == WM_NOTIFY && lParam &&
                                      reinterpret_cast<const NMHDR*>(lParam)->code == (UINT)PSN_SETACTIVE);
}

// Returns all bits set when an item has no data. Callers cut the value to a WORD, so such an item
// compares as 0xFFFF and cannot match source 4 or 7.
DWORD_PTR itemValue(const cdmSelectInfo* info, INT index) {
  const auto* p = static_cast<const DWORD_PTR*>(cdmGetSelectItemDevData(info, index));
  return p ? *p : (DWORD_PTR)-1;
}

}  // namespace

// Opens the dialog by imitating a click on the row's own button when a staple or punch change
// calls for it. The common handling runs in every case.
INT uiOutMixStaple(MsgInfo* msg, UINT message, WPARAM wParam, LPARAM lParam, const ControlTbl* row,
                   LPVOID param) {
  if (message == UI_MSG_UPDATE && row) {
    DWORD_PTR value = 0;
    bool open = false;
    // The staple setting takes precedence: punch is examined only if staple is not among the
    // changed ids. Requiring a change keeps the dialog from opening again on updates caused by
    // other settings.
    if (uiSearchChangedId(msg, kStaple))
      open = uiMsg_ReadValue(msg, kStaple, &value) && (value == 9 || value == 10);
    else if (uiSearchChangedId(msg, kPunch))
      open = uiMsg_ReadValue(msg, kPunch, &value) && value == 5;
    if (open) {
      // The click is posted, not sent, so the modal dialog opens only after the running update has
      // returned to the message loop.
      HWND dialog = uiGetDlgHWnd(msg);
      PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(row->iResId, BN_CLICKED),
                   (LPARAM)GetDlgItem(dialog, row->iResId));
    }
  }
  return uiCallCommonFunc(msg, message, wParam, lParam, row, param);
}

// Replaces the row before the common handling. The original row's parameter is the two-row table
// itself, so the row and its lpParam have to be passed on together.
INT uiOutCoverSheet(MsgInfo* msg, UINT message, WPARAM wParam, LPARAM lParam, const ControlTbl* row,
                    LPVOID param) {
  DWORD_PTR type = 0;
  if (!uiMsg_ReadValue(msg, kPrintType, &type)) return 0;
  if (type == kFax) return uiCallCommonFunc(msg, message, wParam, lParam, row, param);
  const ControlTbl* own =
      &UiIdTblCoverSheetBtn[uiCom_CheckCapability(uiGetUiData(uiGetDlgHWnd(msg)), kCapCoverInsert) ? 1 : 0];
  return uiCallCommonFunc(msg, message, wParam, lParam, own, own->lpParam);
}

// Finds the wanted item, checks that it can be chosen, asks the user, stores the value and then
// brings the combo in line. Every early return before the store leaves the setting as it was, and
// callers may ignore the result.
INT local_CheckAndSolvePaperSourceCnst(MsgInfo* msg, const ControlTbl*, WORD settingId, INT comboId,
                                       WORD wanted, UINT stringId) {
  HWND dialog = uiGetDlgHWnd(msg);
  if (!uiGetEnable(msg)) return 0;
  cdmSelectInfo* info = uiTabGetSelInfoTblPtr(msg, settingId);
  const INT count = cdmGetSelectItemNum(info);
  INT pos = -1;
  for (INT i = 0; i < count; ++i)
    if ((WORD)itemValue(info, i) == wanted) {
      pos = i;
      break;
    }
  if (pos < 0) return 0;
  WORD action = 0;
  // An item with any constraint action is not offered, so the user is never asked about a source
  // that is disabled or hidden at the moment.
  if (uiTabGetItemConstAction(dialog, settingId, pos, &action, nullptr) && action != 0) return 0;
  DWORD_PTR current = 0;
  // No question is needed when the source already has the wanted value.
  if (!uiMsg_ReadValue(msg, settingId, &current) || (WORD)current == wanted) return 0;
  LPCWSTR item = cdmGetSelectItemName(info, pos);
  LPCWSTR function = info->name ? info->name : u"";
  LPWSTR text = nullptr;
  if (!uiMakeMsg(nullptr, &text, 1024, stringId, function, item ? item : u"", item ? item : u"") || !text)
    return 0;
  const INT answer =
      uiMsgWindow(dialog, IDS_CAPTION, nullptr, MB_YESNO | MB_ICONINFORMATION, UIMSG_USE_TEXT, text);
  // The text is freed before the answer is examined, so both answers release it.
  GlobalFree(text);
  if (answer != IDYES) return 0;
  const ControlTbl* combo = uiSameIdTbl(dialog, uiGetDlgNo(msg), comboId);
  DmData* data = combo ? uiGetNowDmData(dialog, combo) : nullptr;
  if (!data) return 0;
  DWORD_PTR value = wanted;
  WORD* changed = nullptr;
  // The list of changed ids is handed over to this function and must be freed even when the store
  // fails.
  const INT stored = uiSetRightData(msg, nullptr, data, nullptr, &value, &changed);
  if (changed) GlobalFree(changed);
  if (stored != 1) return 0;
  // The combo lists the items that are not hidden.
  INT shown = 0;
  // Converts the position in the full item list to the combo's index by counting the items up to
  // pos whose action is not 6, the hidden one. With pos 3 and item 1 hidden, items 0, 2 and 3
  // count, shown is 3 and index 2 is selected. Using pos directly would select the wrong line.
  for (INT i = 0; i <= pos; ++i) {
    WORD a = 0;
    if (!(uiTabGetItemConstAction(dialog, settingId, i, &a, nullptr) && a == 6)) ++shown;
  }
  // CB_SETCURSEL sends no CBN_SELCHANGE to the dialog, so the combo's row is processed explicitly
  // afterwards.
  SendDlgItemMessageW(dialog, comboId, CB_SETCURSEL, shown - 1, 0);
  uiGetDmIdData(msg, combo);
  return 1;
}

namespace {
// Makes the offer only for a button command outside fax mode. The answer is ignored on purpose of
// flow: the common handling follows either way, so the button still does its work after a refusal.
INT offerThenOpen(MsgInfo* msg, UINT message, WPARAM wParam, LPARAM lParam, const ControlTbl* row,
                  LPVOID param, WORD wanted, UINT stringId) {
  if (message == WM_COMMAND) {
    DWORD_PTR type = 0;
    if (uiMsg_ReadValue(msg, kPrintType, &type) && type != kFax)
      local_CheckAndSolvePaperSourceCnst(msg, row, kSource, kSourceCombo, wanted, stringId);
  }
  return uiCallCommonFunc(msg, message, wParam, lParam, row, param);
}
}  // namespace

INT uiOutManualTray(MsgInfo* msg, UINT message, WPARAM wParam, LPARAM lParam, const ControlTbl* row,
                    LPVOID param) {
  return offerThenOpen(msg, message, wParam, lParam, row, param, kManualTray, IDS_OFFER_MANUAL);
}

INT uiOutPreferenceOfPapertype(MsgInfo* msg, UINT message, WPARAM wParam, LPARAM lParam,
                               const ControlTbl* row, LPVOID param) {
  return offerThenOpen(msg, message, wParam, lParam, row, param, kAutoSelect, IDS_OFFER_AUTO);
}

INT uiPap_NupOrient(MsgInfo* msg, UINT message, WPARAM wParam, LPARAM lParam, const ControlTbl* row,
                    LPVOID param) {
  // The list constraints are updated before the common handling of the same update message.
  if (message == UI_MSG_UPDATE) uiLbCbConstUpDate(msg, row);
  return uiCallCommonFunc(msg, message, wParam, lParam, row, param);
}

// The caller owns the returned block and frees it with GlobalFree. Both outputs are cleared first,
// so they are null and 0 on every failure after the pointer check.
INT local_GetVisiblePaperEnum(MsgInfo* msg, DWORD** papers, DWORD* count) {
  if (!papers || !count) return 0;
  *papers = nullptr;
  *count = 0;
  CdddHandle* cddd = uiGetFileInfo(msg);
  if (!cddd || !cddd->pPrimary) return 0;
  DWORD n = 0;
  void* raw = nullptr;
  if (ddd_GetPrinterInfo_allItems(cddd->pPrimary, kVisiblePapersItem, 2, &n, &raw) != DDD_SUCCESS) return 0;
  // At least one slot is allocated, so an empty list still gives a valid block and success with
  // count 0. uiMixPaperSize then treats every paper as not allowed, whereas a failed query
  // restricts nothing.
  auto* out = static_cast<DWORD*>(GlobalAlloc(GPTR, (n ? n : 1) * sizeof(DWORD)));
  if (!out) {
    if (raw) GlobalFree(raw);
    return 0;
  }
  const auto* bytes = static_cast<const BYTE*>(raw);
  // Entries are 16-bit values with the low byte first, widened to 32 bits: bytes 0x02 0x01 become
  // 0x0102, that is 258. Reading single bytes makes no demand on the alignment of the raw block.
  for (DWORD i = 0; i < n; ++i) out[i] = (DWORD)(bytes[2 * i] | (bytes[2 * i + 1] << 8));
  if (raw) GlobalFree(raw);
  *papers = out;
  *count = n;
  return 1;
}

// Marks the papers missing from the printer's list before the common handling runs, so that
// handling already meets the constraints.
INT uiMixPaperSize(MsgInfo* msg, UINT message, WPARAM wParam, LPARAM lParam, const ControlTbl* row,
                   LPVOID param) {
  // The drop-down notification ends here and does not reach the common handling.
  if (message == WM_COMMAND && HIWORD(wParam) == CBN_DROPDOWN) return 0;
  if (isActivation(message, lParam)) {
    HWND dialog = uiGetDlgHWnd(msg);
    DWORD* papers = nullptr;
    DWORD n = 0;
    if (local_GetVisiblePaperEnum(msg, &papers, &n)) {
      cdmSelectInfo* info = uiTabGetSelInfoTblPtr(msg, kPaper);
      const INT count = cdmGetSelectItemNum(info);
      for (INT i = 0; i < count; ++i) {
        const DWORD value = (WORD)itemValue(info, i);
        bool allowed = false;
        for (DWORD k = 0; k < n && !allowed; ++k) allowed = papers[k] == value;
        // Sets constraint action 1 on the item at position i of the full list; the item stays in
        // the list and is not removed.
        if (!allowed) uiTabSetConstInfoByAppointDdmId(dialog, kPaper, i, 1);
      }
      GlobalFree(papers);
    }
  }
  return uiCallCommonFunc(msg, message, wParam, lParam, row, param);
}

INT uiMixStapleHelpString(WORD paper, WORD orientation, WORD mixedOrientation, WORD rotation,
                          BOOL secondSet) {
  if (orientation < 1 || orientation > 2 || mixedOrientation < 1 || mixedOrientation > 2) return 0;
  // Numbers the four orientation pairs 0 to 3: (1,1) is 0, (1,2) is 1, (2,1) is 2 and (2,2) is 3.
  // The range check above guarantees this. Each paper group has a single reference pair, 1 or 2,
  // that selects string b.
  const INT g = 2 * (orientation - 1) + (mixedOrientation - 1);
  INT reference = 0;
  switch (paper) {
    case 1:
    case 9:
    case 13:
    case 258:
    case 283:
      reference = 1;
      break;
    case 3:
    case 8:
    case 12:
    case 257:
    case 282:
      reference = 2;
      break;
    default:
      return 0;
  }
  const INT a = secondSet ? 748 : 441, b = secondSet ? 749 : 442;
  bool useB = g == reference;
  // Rotations 0 and 3 keep the choice, all others swap it. Paper 9 with orientations 1 and 2 gives
  // g 1, which equals its reference, so rotation 0 yields 442 and rotation 1 yields 441. Paper 8
  // with the same orientations has reference 2 and yields 441 at rotation 0.
  if (rotation != 0 && rotation != 3) useB = !useB;
  return useB ? b : a;
}

INT uiMixStapleHelp(MsgInfo* msg, UINT message, WPARAM wParam, LPARAM lParam, const ControlTbl* row,
                    LPVOID param) {
  if (!isActivation(message, lParam) || !row)
    return uiCallCommonFunc(msg, message, wParam, lParam, row, param);
  HWND dialog = uiGetDlgHWnd(msg);
  DWORD_PTR paper = 0, orientation = 0, mixed = 0, rotation = 0;
  INT string = 0;
  if (uiMsg_ReadValue(msg, kPaper, &paper) && uiMsg_ReadValue(msg, kOrientation, &orientation) &&
      uiMsg_ReadValue(msg, kMixedOrient, &mixed) && uiMsg_ReadValue(msg, kRotation, &rotation))
    string = uiMixStapleHelpString((WORD)paper, (WORD)orientation, (WORD)mixed, (WORD)rotation,
                                   uiCom_CheckCapability(uiGetUiData(dialog), kCapMixHelp2) ? TRUE : FALSE);
  StaticTextParam own{};
  if (!string || !param ||
      !uiStaticTextReMakeResIdTbl(static_cast<const StaticTextParam*>(param), string, &own)) {
    // Without a matching string, or when a value cannot be read, the old text is cleared;
    // otherwise help for the previous paper would stay on display.
    SetDlgItemTextW(dialog, row->iResId, u"");
    return 0;
  }
  // The local copy is passed in place of param and is valid only during this call.
  return uiCallCommonFunc(msg, message, wParam, lParam, row, &own);
}

INT uiDspCovHelp(MsgInfo* msg, UINT message, WPARAM wParam, LPARAM lParam, const ControlTbl* row,
                 LPVOID param) {
  // The common handling goes first and its result is returned on every path, so a failed lookup
  // below changes only whether the two controls are shown here.
  const INT result = uiCallCommonFunc(msg, message, wParam, lParam, row, param);
  if (!isActivation(message, lParam)) return result;
  HWND dialog = uiGetDlgHWnd(msg);
  CdddHandle* cddd = uiGetFileInfo(msg);
  DWORD_PTR type = 0, tray = 0, paperType = 0, duplex = 0;
  if (!cddd || !cddd->pPrimary || !uiMsg_ReadValue(msg, kCoverType, &type) ||
      !uiMsg_ReadValue(msg, kCoverTray, &tray) || !uiMsg_ReadValue(msg, kCoverPaperType, &paperType) ||
      !uiMsg_ReadValue(msg, kDuplex, &duplex))
    return result;
  void* record = nullptr;
  if (ddd_GetDataByIDX(TRUE, cddd->pPrimary, cddd->pCompanion, DDD_CAT_PAPERTYPE, (WORD)paperType, 0,
                       &record) != DDD_SUCCESS)
    return result;
  BYTE available = 0;
  const bool read = ddd_GetPaperTypeDuplexAvailability(record, &available) == DDD_SUCCESS;
  // The record is released before the result of the query is tested, so neither outcome leaks it.
  ddd_Free(&record, DDD_KIND_OWN);
  if (!read) return result;
  ShowWindow(GetDlgItem(dialog, 1572), SW_SHOW);
  ShowWindow(GetDlgItem(dialog, 1573), SW_SHOW);
  return result;
}

INT uiPosterBookletShowChange(MsgInfo* msg, UINT message, WPARAM, LPARAM lParam, const ControlTbl*, LPVOID) {
  const bool update = message == UI_MSG_UPDATE && uiSearchChangedId(msg, kLayout);
  const bool active =
      message == WM_NOTIFY && lParam && reinterpret_cast<const NMHDR*>(lParam)->code == (UINT)PSN_SETACTIVE;
  if (!update && !active) return 0;
  DWORD_PTR layout = 0;
  if (!uiMsg_ReadValue(msg, kLayout, &layout)) return 0;
  // Bit 1 stands for poster and bit 2 for booklet; any other layout gives 0 and hides everything
  // in the list. Layout 1 shows only 1519, whose mask is 3, while layout 2 shows all six controls.
  const DWORD mask = layout == 1 ? 1 : layout == 2 ? 2 : 0;
  static const struct {
    INT id;
    DWORD mask;
  } kControls[] = {{1519, 3}, {1498, 2}, {1504, 2}, {1531, 2}, {1508, 2}, {1503, 2}};
  HWND dialog = uiGetDlgHWnd(msg);
  for (const auto& c : kControls) {
    HWND control = GetDlgItem(dialog, c.id);
    if (!control) continue;
    const bool on = (c.mask & mask) != 0;
    EnableWindow(control, on);
    ShowWindow(control, on ? SW_SHOW : SW_HIDE);
  }
  // Control 1519 is shared by both layouts, so its caption is exchanged here. With mask 0 it is
  // hidden and its text does not matter.
  if (mask) {
    WCHAR text[64] = {};
    if (LoadStringW(uiGetDlgHInst(dialog), mask == 1 ? IDS_POSTER : IDS_BOOKLET, text, 64))
      SetDlgItemTextW(dialog, 1519, text);
  }
  return 0;
}

INT uiPosterBookletFinishing(MsgInfo* msg, UINT message, WPARAM, LPARAM, const ControlTbl*, LPVOID) {
  if (message != UI_MSG_UPDATE) return 0;
  const WORD* changed = uiGetChangedID(msg);
  // Only the first changed id is compared, so the handler responds when finishing, layout or
  // poster division heads the list, not when one of them merely appears further down.
  if (!changed || (changed[0] != kFinishing && changed[0] != kLayout && changed[0] != kPosterDiv)) return 0;
  DWORD_PTR finishing = 0, layout = 0;
  if (!uiMsg_ReadValue(msg, kFinishing, &finishing) || !uiMsg_ReadValue(msg, kLayout, &layout)) return 0;
  HWND radio = GetDlgItem(uiGetDlgHWnd(msg), 1517);
  if (!radio) return 0;
  ShowWindow(radio, layout == 2 ? SW_SHOW : SW_HIDE);
  // The radio is visible for the booklet layout only, and even then finishing value 1 disables it.
  // Layout 2 with finishing 1 therefore shows it greyed.
  EnableWindow(radio, layout == 2 && finishing != 1);
  return 0;
}
