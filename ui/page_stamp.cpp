/*
 * Runs the stamp page and its editors for text and bitmap stamps, together with the form file
 * controls on the same page. Three row tables tie controls to setting IDs and handlers; a handler
 * mostly lets uiCallCommonFunc do the ordinary work and adds its own step before or after it. The
 * working settings hold one complete stamp and the qmStamp store the registered ones:
 * uiStampGetInfoFromDevmode reads a record out of the settings, uiStampEntryToDevmode fills the
 * settings from the store, and uiStampOKRegister and uiStampCheck write back to the store. Changed
 * setting IDs collect in the message's list, from which the display is refreshed. uiDlgStamp
 * routes the page's messages and ties the font list kept in UiData to the page being active.
 */
#include "page_stamp.h"

#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "ctl_button.h"
#include "ctl_edit.h"
#include "ctl_lbcb.h"
#include "ctl_simple.h"
#include "formreentry.h"
#include "plat/commdlg.h"
#include "plat/controls.h"
#include "plat/prsht.h"
#include "settings/ddm_access.h"
#include "settings/ddm_layout.h"
#include "startup/startup.h"
#include "ui_build.h"
#include "ui_ctltbl.h"
#include "ui_data.h"
#include "ui_dspcom.h"
#include "ui_engine.h"
#include "ui_font.h"
#include "ui_stamppv.h"
#include "ui_tabdef.h"
#include "ui_text.h"
#include "ui_update.h"

namespace {

// Settings of a stamp.
constexpr WORD kName = 297, kList = 298, kText = 299, kColourCode = 300, kColour = 301, kFrame = 302,
               kPosition = 303, kFont = 304, kTransparent = 1287, kRepeat = 1288, kScale = 1856, kPath = 1857,
               kFreeColour = 1855, kFirstPage = 1286, kFormMode = 339, kFormCreate = 336, kFormName = 338,
               kFormDir = 1829, kCanNew = 36865, kCanEdit = 36866, kCanDelete = 36867;
// Controls.
constexpr INT kListCtl = 1361, kEditStampBtn = 1359, kEditBitmapBtn = 1356, kPreview = 1451,
              kFormDirEditCtl = 1539, kFormDirTitle = 1538, kFormNameCtl = 1542, kNameEdit = 1369,
              kBitmapNameEdit = 1472, kPathEdit = 1474, kDefaultBtn = 1406, kBitmapDefaultBtn = 1487;
// Strings.
constexpr UINT IDS_CAPTION = 265, IDS_LIST_FULL = 427, IDS_OVERWRITE = 428, IDS_DIFFERS = 429,
               IDS_REGISTERS = 430, IDS_CLEARED = 431, IDS_FORM_NAME = 447, IDS_FORM_EXT = 451,
               IDS_FORM_MISSING = 458, IDS_DELETE = 484, IDS_OTHER_KIND = 9260, IDS_BITMAP_KIND = 9261,
               IDS_NO_BITMAP = 9262, IDS_FORM_DIR = 9271;
// Counts characters without the terminating null, so the buffers below are declared with one more.
constexpr size_t kFormDirChars = 260;

// The rows keep a pointer to this value as their last field, so it has to be an object that lives
// as long as the tables.
const WORD kKeepEnabled = UI_SUBID_KEEP_ENABLED;

// ---- settings access --------------------------------------------------------------

bool getRaw(WORD id, LPVOID dm, LPVOID pd, WORD* type, DWORD* size, DWORD_PTR* v) {
  // Numbers come back in *v itself, texts and the LOGFONTW as a pointer held in *v; the readers
  // below cast accordingly. Missing settings (a null dm) count as a failed read.
  return dm && ddm_GetValue(id, dm, pd, type, size, v) == 0;
}
// Leaves *out untouched on failure, so callers that go on regardless rely on the value they put
// there first.
bool getNumber(WORD id, LPVOID dm, LPVOID pd, DWORD* out) {
  WORD type = 0;
  DWORD size = 0;
  DWORD_PTR v = 0;
  if (!getRaw(id, dm, pd, &type, &size, &v)) return false;
  *out = (DWORD)v;
  return true;
}
// Copies at most chars - 1 characters and always ends the text: with chars 16, a text of 20
// characters gives its first 15. A null text pointer gives an empty string and still counts as
// success. chars must be at least 1.
bool getText(WORD id, LPVOID dm, LPVOID pd, WCHAR* out, size_t chars) {
  WORD type = 0;
  DWORD size = 0;
  DWORD_PTR v = 0;
  if (!getRaw(id, dm, pd, &type, &size, &v)) return false;
  const auto* text = reinterpret_cast<LPCWSTR>(v);
  size_t n = 0;
  if (text)
    for (; n + 1 < chars && text[n]; ++n) out[n] = text[n];
  out[n] = 0;
  return true;
}
// Reads the setting first, because ddm_SetValue wants its type and size and only the store of
// settings knows them. A setting that cannot be read is therefore not written either.
bool setNumber(WORD id, LPVOID dm, LPVOID pd, DWORD value) {
  WORD type = 0;
  DWORD size = 0;
  DWORD_PTR old = 0;
  if (!getRaw(id, dm, pd, &type, &size, &old)) return false;
  return ddm_SetValue(id, dm, pd, type, size, &value) == 0;
}
// ddm_SetValue gets the address of the pointer here, not the text itself, whereas setNumber passes
// the address of the number. The callers give the whole capacity of the field in bytes, not the
// length of the text.
bool setText(WORD id, LPVOID dm, LPVOID pd, LPCWSTR text, DWORD bytes) {
  return dm && ddm_SetValue(id, dm, pd, DDMT_STRING, bytes, &text) == 0;
}

// Returns the dialog's printer handle and fills in the CdddHandle only where the caller has none,
// so a handle taken from the message wins over the one in UiData.
HANDLE printerOf(HWND dialog, CdddHandle** cddd) {
  UiData* ui = uiGetUiData(dialog);
  if (!ui) return nullptr;
  if (cddd && !*cddd) *cddd = ui->hCddd;
  return ui->hPrinter;
}

// Holds at most 256 characters of the resource string. A string that is not found gives an empty
// result, which callers test before using it.
std::u16string loadString(UINT id) {
  WCHAR buf[257] = {};
  const INT n = LoadStringW(resource_get_hInstance(), id, buf, 257);
  return n > 0 ? std::u16string(buf, (size_t)n) : std::u16string();
}

// A message box with the caption 265 and the text of `id`, formatted with
// the name when one is given: the box's answer.
INT showMsg(HWND owner, UINT id, UINT flags, LPCWSTR name = nullptr) {
  // Without a name the box takes its text from the string ID. With one, the text is built first
  // and handed over with UIMSG_USE_TEXT; if it cannot be built the result is -1, which the
  // callers' comparison with IDOK treats as a refusal.
  if (!name) return uiMsgWindow(owner, (INT)IDS_CAPTION, nullptr, flags, (INT)id, nullptr);
  LPWSTR text = nullptr;
  if (!uiMakeMsg(nullptr, &text, 256, id, name) || !text) return -1;
  const INT answer = uiMsgWindow(owner, (INT)IDS_CAPTION, nullptr, flags, UIMSG_USE_TEXT, text);
  GlobalFree(text);
  return answer;
}

// The two moments at which controls are shown afresh: an update after a change, and the page
// becoming active.
bool isDisplay(UINT message, LPARAM lParam) {
  return message == UI_MSG_UPDATE || uiIsNotify(message, lParam, (UINT)PSN_SETACTIVE);
}
// The changed list ends with a 0 entry, so ID 0 cannot be looked up. No message or no list means
// nothing changed.
bool isChanged(const MsgInfo* msg, WORD id) {
  if (!msg || !msg->pChangedId) return false;
  for (const WORD* p = msg->pChangedId; *p; ++p)
    if (*p == id) return true;
  return false;
}

// Hiding a button goes together with disabling it in the calls below, because IsWindowEnabled is
// what uiStamplist asks on a double click. A control missing from the dialog is skipped.
void showCtl(HWND dialog, INT id, bool enable, bool show) {
  HWND w = GetDlgItem(dialog, id);
  if (!w) return;
  EnableWindow(w, enable);
  ShowWindow(w, show ? SW_SHOW : SW_HIDE);
}

// The state of the Edit buttons and the preview for the stamp of the settings.
void setButtons(MsgInfo* msg, HWND dialog, const StampInfo& s) {
  // Exactly one of the two Edit buttons ends up visible. A name with a bitmap file shows the
  // bitmap button, a name alone the stamp button, and no name shows the stamp button disabled. A
  // page that is not enabled keeps the visible button disabled too.
  const bool may = uiGetEnable(msg) != 0;
  if (s.szName[0] && s.szBitmapFile[0]) {
    showCtl(dialog, kEditStampBtn, false, false);
    showCtl(dialog, kEditBitmapBtn, may, true);
  } else if (s.szName[0]) {
    showCtl(dialog, kEditBitmapBtn, false, false);
    showCtl(dialog, kEditStampBtn, may, true);
    showCtl(dialog, kPreview, true, true);
  } else {
    showCtl(dialog, kEditBitmapBtn, false, false);
    showCtl(dialog, kEditStampBtn, false, true);
    if (s.szBitmapFile[0]) showCtl(dialog, kPreview, true, true);
  }
}

// The row's type handler stored a new value (and asked for the display to
// follow it).
bool storedChange(const MsgInfo* msg) { return uiGetUpDateFlag(msg) == 1; }

// Asks for the display of the changed settings once the handler returns,
// as a change of `row` (lists and combo boxes refill only for a row's change).
void requestUpdate(MsgInfo* msg, const ControlTbl* row) {
  // The first row to ask stays the origin of the change: a later request in the same message sets
  // the flag again but does not replace pUpdateRow.
  if (!msg) return;
  msg->dwUpdate = 1;
  if (!msg->pUpdateRow) msg->pUpdateRow = row;
}

// Shows what the controls changed before the handler goes on.
void runPendingUpdate(MsgInfo* msg) {
  // The flag is cleared before the display runs, so a request raised meanwhile is not wiped out.
  // The changed list belongs to the message and is a GlobalAlloc block; its pointer is reset after
  // the free, so that nothing walks or frees it again.
  if (!uiGetUpDateFlag(msg)) return;
  msg->dwUpdate = 0;
  uiUpdateDisplay(msg, msg->pChangedId);
  if (msg->pChangedId) GlobalFree(msg->pChangedId);
  msg->pChangedId = nullptr;
}

// Reloads the stamp of the settings' name (kind 1, or 0 without a name).
void reloadByName(MsgInfo* msg, HWND dialog, StampInfo* s) {
  // Only the name is taken from the first read; the rest of the settings is replaced by what the
  // store holds under that name. If the store has no such stamp the settings stay as they were,
  // and the second read returns them unchanged.
  if (!uiStampGetInfoFromDevmode(dialog, msg->hCddd, msg->pDevmode, msg->pPrinterData, s)) return;
  uiStampEntryToDevmode(s, dialog, s->szName[0] ? UI_STAMP_BYNAME : UI_STAMP_CLEAR, msg->hCddd, msg->pDevmode,
                        msg->pPrinterData);
  uiStampGetInfoFromDevmode(dialog, msg->hCddd, msg->pDevmode, msg->pPrinterData, s);
}

// ---- rows ----------------------------------------------------------------------------

#define DSP(name, ...) const DspInfo name[] = {__VA_ARGS__};
// Each array names the setting behind a row. Controls that work on the same setting, such as the
// three form mode radio buttons, share one array.
DSP(kDspList, {kList, 3})
DSP(kDspCanNew, {kCanNew, 3})
DSP(kDspCanEdit, {kCanEdit, 3})
DSP(kDspCanDelete, {kCanDelete, 3})
DSP(kDspFirstPage, {kFirstPage, 3})
DSP(kDspText, {kText, 3})
DSP(kDspFormMode, {kFormMode, 3})
DSP(kDspFormDir, {kFormDir, 3})
DSP(kDspFormCreate, {kFormCreate, 3})
#undef DSP

const DialogBox kDlgBitmapNew{526, uiDlgBitmapNew, 40, UI_ID_NONE, 0};
// The new and the edit dialog of a kind share their first value (526 for bitmaps, 525 for texts)
// and differ in procedure and dialog number. That number has to equal the one the procedure passes
// to uiMsg_Dispatch: 41 here and 41 in uiDlgBitmapEdit.
const DialogBox kDlgBitmapEdit{526, uiDlgBitmapEdit, 41, UI_ID_NONE, 0};
const DialogBox kDlgStampNew{525, uiDlgStampNew, 18, 423, 0};
const DialogBox kDlgStampEdit{525, uiDlgStampEdit, 19, 424, 0};
const DialogBox kDlgHeader{536, uiDlgHeaderPrint, 25, UI_ID_NONE, 0};
// A button reaches its dialog through a chain of pointers: the row's ButtonParam, then this
// BtnMakeDisp, then the DialogBox. All of them are static, since the tables store only addresses.
const BtnMakeDisp kDispBitmapNew{&kDlgBitmapNew, 0, 0, 0};
const BtnMakeDisp kDispBitmapEdit{&kDlgBitmapEdit, 0, 0, 0};
const BtnMakeDisp kDispStampNew{&kDlgStampNew, 0, 0, 0};
const BtnMakeDisp kDispStampEdit{&kDlgStampEdit, 0, 0, 0};
const BtnMakeDisp kDispHeader{&kDlgHeader, 0, 0, 0};
const ButtonParam kBtnBitmapNew{UI_BTN_DIALOG, &kDispBitmapNew, 0, 0};
const ButtonParam kBtnBitmapEdit{UI_BTN_DIALOG, &kDispBitmapEdit, 0, 0};
const ButtonParam kBtnStampNew{UI_BTN_DIALOG, &kDispStampNew, 0, 0};
const ButtonParam kBtnStampEdit{UI_BTN_DIALOG, &kDispStampEdit, 0, 0};
const ButtonParam kBtnHeader{UI_BTN_DIALOG, &kDispHeader, 0, 0};
// For buttons whose whole action is in the row's own handler, such as deleting a stamp or choosing
// a free colour.
const ButtonParam kBtnNone{UI_BTN_NONE, nullptr, 0, 0};

// The form folder edit: folder characters of the code tables, no forbidden
// ones, 127 characters.
const UINT kFormDirRange1[] = {9235, 9220, 9221, 0};
// The range and inhibit lists are ended by 0, so an added entry has to go before it.
const UINT kFormDirRange2[] = {9222, 0};
const UINT kFormDirInhibit[] = {9323, 0};
EditStr kFormDirRule{kFormDirRange1, kFormDirRange2, kFormDirInhibit, nullptr, 422, 0};
// The folder text is checked on leaving the field, on leaving the page and on OK. The rule about
// the last folder's length is not part of this and sits in uiStpDsp_CommonFormUnvisible.
EditInfo kFormDirEdit{UI_EDIT_TEXT, 127, &kFormDirRule, nullptr,
                      UI_EDITCHK_KILLACTIVE | UI_EDITCHK_KILLFOCUS | UI_EDITCHK_OK};
EditInfo* kFormDirEditTbl[] = {&kFormDirEdit};
const ButtonParam kBtnFormDir{UI_BTN_OPENFILE, &BtnOpenFileTblFormDir, 0, 0};

const INT kFormModeIds[] = {1365, 1366, 1367};
// The count must match the number of IDs in the array, here and in the other radio groups.
const RadioTbl kFormModeGroup{3, kFormModeIds};

#define DSP(name, ...) const DspInfo name[] = {__VA_ARGS__};
DSP(kDspName, {kName, 3})
DSP(kDspTextEdit, {kText, 3})
DSP(kDspFace, {305, 3})
DSP(kDspSize, {306, 3})
DSP(kDspBold, {307, 3})
DSP(kDspItalic, {308, 3})
DSP(kDspRepeat, {kRepeat, 3})
DSP(kDspTransparent, {kTransparent, 3})
DSP(kDspColourCode, {kColourCode, 3})
DSP(kDspColour, {kColour, 3})
DSP(kDspFrame, {kFrame, 3})
DSP(kDspAngle, {311, 3})
DSP(kDspPosition, {kPosition, 3})
DSP(kDspPath, {kPath, 3})
DSP(kDspScale, {kScale, 3})
#undef DSP

constexpr DWORD kCheckAll = UI_EDITCHK_KILLACTIVE | UI_EDITCHK_KILLFOCUS | UI_EDITCHK_OK;
EditStr kLengthRule{nullptr, nullptr, nullptr, nullptr, 425, 0};
EditStr kPathRule{nullptr, nullptr, nullptr, nullptr, 9262, 0};
// Serves both editors: the name edits 1369 and 1472 take their limit of 32 characters from here,
// so a change applies to text and bitmap stamps alike.
EditInfo kNameEditInfo{UI_EDIT_TEXT | UI_EDIT_STRCHECK, 32, &kLengthRule, nullptr, kCheckAll};
EditInfo* kNameEditTbl[] = {&kNameEditInfo};
EditInfo kTextEditInfo{UI_EDIT_TEXT | UI_EDIT_STRCHECK, 64, &kLengthRule, nullptr, kCheckAll};
EditInfo* kTextEditTbl[] = {&kTextEditInfo};
EditInfo kPathEditInfo{UI_EDIT_TEXT | UI_EDIT_STRCHECK, 260, &kPathRule, nullptr, kCheckAll};
EditInfo* kPathEditTbl[] = {&kPathEditInfo};
// Shared by the angle and the scale edit, so altering it for one alters the other.
EditNum kConverted{0, 1};
EditInfo kAngleEditInfo{UI_EDIT_NUMERIC | UI_EDIT_SIGNED, 3, nullptr, &kConverted, kCheckAll};
EditInfo* kAngleEditTbl[] = {&kAngleEditInfo};
EditInfo kScaleEditInfo{UI_EDIT_NUMERIC | UI_EDIT_UNSIGNED, 5, nullptr, &kConverted, kCheckAll};
EditInfo* kScaleEditTbl[] = {&kScaleEditInfo};
EditInfo kSizeEditInfo{UI_EDIT_NUMERIC | UI_EDIT_STRCHECK, 3, nullptr, nullptr, kCheckAll};
// The size can be typed as well as picked; what is typed is checked by kSizeEditInfo.
const LbCbParam kSizeCombo = {UI_LBCB_MODE_NORMAL, 0, 0, UI_LBCB_EDIT, &kSizeEditInfo, {nullptr}};
const LbCbParam kColourCombo = {UI_LBCB_MODE_NORMAL, 0, 0, UI_LBCB_COLOR, nullptr, {nullptr}};
const SldTbl kAngleSlider{15, 45, 1};
const SldTbl kScaleSlider{10, 100, 1};
const SpinTbl kConvertedSpin{1, 0};
const INT kFrameIds[] = {1398, 1373, 1392};
const RadioTbl kFrameGroup{3, kFrameIds};
const INT kPositionIds[] = {1437, 1438, 1439, 1440, 1441, 1442, 1443, 1444, 1445};
// All nine position buttons write the one setting kPosition, and each of their rows names this
// group.
const RadioTbl kPositionGroup{9, kPositionIds};
const ButtonParam kBtnOK{UI_BTN_OK, nullptr, 0, 0};

#define ROW UI_CTLROW
#define NODSP UI_NODSP
// Marks a row field, including the control ID itself, that has no control or string. Undefining
// ROW and NODSP after the tables leaves this constant in place.
constexpr INT N = UI_ID_NONE;

}  // namespace

// The form folder of the page's form-creation button: the file name (at
// most 8 characters, without its extension) goes to the registration name,
// folder and name to the form folder.
const BtnOpenFileTbl BtnOpenFileTblFormDir = {
    449,       450,        1,
    8,         127,        127,
    448,       0,          kFormName,
    0,         UI_ID_NONE, 0,
    0,         726,        -1,
    451,       nullptr,    kFormDir,
    kFormName, 0,          UI_OFN_CHK_DIRLEN | UI_OFN_CHK_NAMELEN | UI_OFN_CUT_EXT,
    0,         nullptr,    nullptr};

// The settings to redisplay after a whole stamp was loaded: the eleven that uiStampEntryToDevmode
// writes, the free colour 1855, and 305 to 319, among them the font face 305, the size 306 and the
// angle 311. The list has no closing 0, so it is passed together with its count.
const WORD UiStampChangedId[UI_STAMP_CHANGED_COUNT] = {297, 299, 301, 1855, 1287, 302, 303,  1288, 300, 304,
                                                       300, 305, 306, 307,  308,  309, 310,  311,  312, 313,
                                                       314, 315, 316, 317,  318,  319, 1856, 1857};

// uiStamplist addresses the bitmap Edit row as UiIdTblStamp[2], so inserting or moving a row above
// it means changing that index as well. Rows of type 0 have no common control behaviour; they
// either run a handler of their own or just name a setting.
const ControlTbl UiIdTblStamp[UI_STAMP_ROWS] = {
    ROW(kListCtl, kDspList, UI_CTL_LISTBOX, uiStamplist, &LbCbNormal, 1363, N, nullptr),
    ROW(1357, kDspCanNew, UI_CTL_BUTTON, uiBitmapNewEditButton, &kBtnBitmapNew, N, N, nullptr),
    ROW(kEditBitmapBtn, NODSP, UI_CTL_BUTTON, uiBitmapNewEditButton, &kBtnBitmapEdit, N, N, nullptr),
    ROW(1358, kDspCanNew, UI_CTL_BUTTON, uiStampNewEditButton, &kBtnStampNew, N, N, nullptr),
    ROW(kEditStampBtn, kDspCanEdit, UI_CTL_BUTTON, uiStampNewEditButton, &kBtnStampEdit, N, N, nullptr),
    ROW(1360, kDspCanDelete, UI_CTL_BUTTON, uiStampDelete, &kBtnNone, N, N, nullptr),
    ROW(1362, kDspFirstPage, UI_CTL_CHECKBOX, nullptr, nullptr, 1362, 9143, nullptr),
    ROW(N, kDspText, 0, nullptr, nullptr, N, N, nullptr),
    ROW(1364, NODSP, 0, uiStpDsp_CommonFormUnvisible, nullptr, N, N, nullptr),
    ROW(1365, kDspFormMode, UI_CTL_RADIO, nullptr, &kFormModeGroup, N, N, nullptr),
    ROW(1366, kDspFormMode, UI_CTL_RADIO, nullptr, &kFormModeGroup, N, N, nullptr),
    ROW(1367, kDspFormMode, UI_CTL_RADIO, nullptr, &kFormModeGroup, N, N, nullptr),
    ROW(kFormDirEditCtl, kDspFormDir, UI_CTL_EDIT, uiStpDsp_CommonFormUnvisible, kFormDirEditTbl, N, N,
        nullptr),
    ROW(1540, kDspFormCreate, UI_CTL_BUTTON, uiStpDsp_CommonFormUnvisible, &kBtnFormDir, N, N, nullptr),
    ROW(1543, NODSP, UI_CTL_BUTTON, uiDspBtnFormReEnt, &kBtnNone, N, N, nullptr),
    ROW(1375, NODSP, 0, uiStpDsp_CommonFormUnvisible, nullptr, N, N, nullptr),
    ROW(kPreview, NODSP, 0, uiStampPreview, nullptr, N, N, &kKeepEnabled),
    ROW(1091, NODSP, UI_CTL_BUTTON, uiStpDsp_HeaderBtn, &kBtnHeader, N, N, &kKeepEnabled),
};

// The first row has no control: its handler loads the starting stamp at WM_INITDIALOG, so it
// stands ahead of the rows that show those settings. Of the nine position rows only the first
// carries uiDspStampPosButton, which acts for the group.
const ControlTbl UiIdTblEditStamp[UI_EDITSTAMP_ROWS] = {
    ROW(N, NODSP, 0, uiStampDisplayInit, nullptr, N, N, nullptr),
    ROW(kNameEdit, kDspName, UI_CTL_EDIT, nullptr, kNameEditTbl, 1370, 9032, nullptr),
    ROW(1388, kDspTextEdit, UI_CTL_EDIT, uiStampString, kTextEditTbl, 1389, 9033, nullptr),
    ROW(1371, kDspFace, UI_CTL_COMBOBOX, uiStampFontName, &LbCbNormal, 1393, N, nullptr),
    ROW(1390, kDspSize, UI_CTL_COMBOBOX, nullptr, &kSizeCombo, 1394, 9034, nullptr),
    ROW(1435, kDspBold, UI_CTL_CHECKBOX, nullptr, nullptr, N, N, nullptr),
    ROW(1436, kDspItalic, UI_CTL_CHECKBOX, nullptr, nullptr, N, N, nullptr),
    ROW(1405, kDspRepeat, UI_CTL_CHECKBOX, nullptr, nullptr, 1405, 9035, nullptr),
    ROW(1368, kDspTransparent, UI_CTL_CHECKBOX, nullptr, nullptr, 1368, 9036, nullptr),
    ROW(1372, kDspColourCode, UI_CTL_COMBOBOX, uiStampSetColor, &kColourCombo, 1447, 9037, nullptr),
    ROW(1424, kDspColour, UI_CTL_BUTTON, uiStampSetFreeColor, &kBtnNone, N, N, nullptr),
    ROW(1398, kDspFrame, UI_CTL_RADIO, nullptr, &kFrameGroup, N, N, nullptr),
    ROW(1373, kDspFrame, UI_CTL_RADIO, nullptr, &kFrameGroup, N, N, nullptr),
    ROW(1392, kDspFrame, UI_CTL_RADIO, nullptr, &kFrameGroup, N, N, nullptr),
    ROW(1383, kDspAngle, UI_CTL_SLIDER, nullptr, &kAngleSlider, N, N, nullptr),
    ROW(1399, kDspAngle, UI_CTL_SPIN, nullptr, &kConvertedSpin, N, N, nullptr),
    ROW(1397, kDspAngle, UI_CTL_EDIT, nullptr, kAngleEditTbl, N, N, nullptr),
    ROW(1437, kDspPosition, UI_CTL_RADIO, uiDspStampPosButton, &kPositionGroup, N, N, nullptr),
    ROW(1438, kDspPosition, UI_CTL_RADIO, nullptr, &kPositionGroup, N, N, nullptr),
    ROW(1439, kDspPosition, UI_CTL_RADIO, nullptr, &kPositionGroup, N, N, nullptr),
    ROW(1440, kDspPosition, UI_CTL_RADIO, nullptr, &kPositionGroup, N, N, nullptr),
    ROW(1441, kDspPosition, UI_CTL_RADIO, nullptr, &kPositionGroup, N, N, nullptr),
    ROW(1442, kDspPosition, UI_CTL_RADIO, nullptr, &kPositionGroup, N, N, nullptr),
    ROW(1443, kDspPosition, UI_CTL_RADIO, nullptr, &kPositionGroup, N, N, nullptr),
    ROW(1444, kDspPosition, UI_CTL_RADIO, nullptr, &kPositionGroup, N, N, nullptr),
    ROW(1445, kDspPosition, UI_CTL_RADIO, nullptr, &kPositionGroup, N, N, nullptr),
    ROW(1408, NODSP, UI_CTL_BUTTON, uiStampOK, &kBtnOK, N, N, &kKeepEnabled),
    ROW(kDefaultBtn, NODSP, UI_CTL_BUTTON, uiStampDefaultSet, &kBtnNone, N, N, nullptr),
    ROW(1453, NODSP, 0, uiStampPreview, nullptr, N, N, &kKeepEnabled),
};

// Two rows have no control. The first loads the starting stamp, and the last empties a new bitmap
// stamp once more, behind the rows that fill the controls. The name edit, the check boxes and the
// position group use the same parameters as the text editor.
const ControlTbl UiIdTblEditBitmap[UI_EDITBITMAP_ROWS] = {
    ROW(N, NODSP, 0, uiStampDisplayInit, nullptr, N, N, nullptr),
    ROW(1470, NODSP, 0, uiStampPreview, nullptr, N, N, &kKeepEnabled),
    ROW(kBitmapNameEdit, kDspName, UI_CTL_EDIT, nullptr, kNameEditTbl, 1471, 9032, nullptr),
    ROW(kPathEdit, kDspPath, UI_CTL_EDIT, uiBitmapString, kPathEditTbl, N, N, nullptr),
    ROW(1475, NODSP, UI_CTL_BUTTON, uiBitmapOpenFile, &kBtnNone, N, N, nullptr),
    ROW(1405, kDspRepeat, UI_CTL_CHECKBOX, nullptr, nullptr, 1405, 9035, nullptr),
    ROW(1368, kDspTransparent, UI_CTL_CHECKBOX, nullptr, nullptr, 1368, 9036, nullptr),
    ROW(1478, kDspScale, UI_CTL_SLIDER, nullptr, &kScaleSlider, N, N, nullptr),
    ROW(1485, kDspScale, UI_CTL_SPIN, nullptr, &kConvertedSpin, N, N, nullptr),
    ROW(1484, kDspScale, UI_CTL_EDIT, nullptr, kScaleEditTbl, N, N, nullptr),
    ROW(1437, kDspPosition, UI_CTL_RADIO, uiDspStampPosButton, &kPositionGroup, N, N, nullptr),
    ROW(1438, kDspPosition, UI_CTL_RADIO, nullptr, &kPositionGroup, N, N, nullptr),
    ROW(1439, kDspPosition, UI_CTL_RADIO, nullptr, &kPositionGroup, N, N, nullptr),
    ROW(1440, kDspPosition, UI_CTL_RADIO, nullptr, &kPositionGroup, N, N, nullptr),
    ROW(1441, kDspPosition, UI_CTL_RADIO, nullptr, &kPositionGroup, N, N, nullptr),
    ROW(1442, kDspPosition, UI_CTL_RADIO, nullptr, &kPositionGroup, N, N, nullptr),
    ROW(1443, kDspPosition, UI_CTL_RADIO, nullptr, &kPositionGroup, N, N, nullptr),
    ROW(1444, kDspPosition, UI_CTL_RADIO, nullptr, &kPositionGroup, N, N, nullptr),
    ROW(1445, kDspPosition, UI_CTL_RADIO, nullptr, &kPositionGroup, N, N, nullptr),
    ROW(1486, NODSP, UI_CTL_BUTTON, uiStampOK, &kBtnOK, N, N, &kKeepEnabled),
    ROW(kBitmapDefaultBtn, NODSP, UI_CTL_BUTTON, uiStampDefaultSet, &kBtnNone, N, N, nullptr),
    ROW(N, NODSP, 0, uiBitmapDisplayInit, nullptr, N, N, nullptr),
};

#undef ROW
#undef NODSP

// ---- reading and loading a stamp -------------------------------------------------------

INT uiStampGetInfoFromDevmode(HWND, CdddHandle*, LPVOID dm, LPVOID pd, StampInfo* out) {
  // Gives a complete record or 0. After a failed read the record may be partly filled, so callers
  // must not use it as a stamp. With dm null it is not even cleared.
  if (!out || !dm) return 0;
  std::memset(out, 0, sizeof *out);
  DWORD colour = 0, transparent = 0, frame = 0, position = 0, repeat = 0, code = 0, scale = 0;
  WORD type = 0;
  DWORD size = 0;
  DWORD_PTR font = 0;
  // The chain stops at the first setting that cannot be read. The font arrives as a pointer to a
  // LOGFONTW, and a null pointer counts as a failure because the structure is copied from it
  // below.
  if (!getText(kName, dm, pd, out->szName, QMSTAMP_NAME_CCH) ||
      !getText(kText, dm, pd, out->szText, QMSTAMP_TEXT_CCH) || !getNumber(kColour, dm, pd, &colour) ||
      !getNumber(kTransparent, dm, pd, &transparent) || !getNumber(kFrame, dm, pd, &frame) ||
      !getNumber(kPosition, dm, pd, &position) || !getNumber(kRepeat, dm, pd, &repeat) ||
      !getNumber(kColourCode, dm, pd, &code) || !getRaw(kFont, dm, pd, &type, &size, &font) || !font ||
      !getNumber(kScale, dm, pd, &scale) || !getText(kPath, dm, pd, out->szBitmapFile, QMSTAMP_FILE_CCH))
    return 0;
  out->crColor = colour;
  out->dwTransparent = transparent;
  out->wFrame = (WORD)frame;
  out->wPosition = (WORD)position;
  out->dwRepeat = repeat;
  out->wColorCode = (WORD)code;
  // Copied by value, so that the record stays usable after the settings change; uiStampCheck and
  // the OK step both hold on to it while message boxes are open.
  std::memcpy(&out->lfFont, reinterpret_cast<const void*>(font), sizeof(LOGFONTW));
  out->wBitmapScale = (WORD)scale;
  return 1;
}

INT uiStampEntryToDevmode(const StampInfo* record, HWND dialog, INT kind, CdddHandle* cddd, LPVOID dm,
                          LPVOID pd) {
  // Only the name of the record is used; everything written comes from the store or the built-in
  // stamp. Returns 0 when done, -1 when a setting could not be written or dm is null, and -3 when
  // no stamp was found, in which case the settings are untouched.
  if (!dm) return -1;
  HANDLE printer = printerOf(dialog, &cddd);
  // Clearing takes the default stamp whatever the name: the name may already
  // be gone from the store (a deleted stamp, one that could not be registered).
  LPCWSTR name = kind != UI_STAMP_CLEAR && record && record->szName[0] ? record->szName : nullptr;
  // Looked up in full before the first write, so a missing stamp cannot leave a mixture of two
  // stamps behind.
  StampInfo s{};
  if (qmStamp_GetStampInfo(printer, name, &s, kind == UI_STAMP_BUILTIN, cddd) != QMSTAMP_OK) return -3;
  // A cleared stamp has neither name nor text but keeps the default's font, colour and position.
  // The empty name is what the rest of the code takes for "no stamp".
  if (kind == UI_STAMP_CLEAR) {
    s.szName[0] = 0;
    s.szText[0] = 0;
  }
  // ddm_SetValue takes the font as the address of a pointer, as it does for texts, so the pointer
  // needs a variable of its own.
  const LOGFONTW* font = &s.lfFont;
  // The writes stop at the first failure and earlier ones are not taken back; a result of -1 can
  // therefore mean a partly written stamp. The flags are reduced to 0 or 1 on the way.
  if (!setText(kName, dm, pd, s.szName, QMSTAMP_NAME_CCH * sizeof(WCHAR)) ||
      !setText(kText, dm, pd, s.szText, QMSTAMP_TEXT_CCH * sizeof(WCHAR)) ||
      !setNumber(kColour, dm, pd, s.crColor) || !setNumber(kTransparent, dm, pd, s.dwTransparent ? 1 : 0) ||
      !setNumber(kFrame, dm, pd, s.wFrame) || !setNumber(kPosition, dm, pd, s.wPosition) ||
      !setNumber(kRepeat, dm, pd, s.dwRepeat ? 1 : 0) || !setNumber(kColourCode, dm, pd, s.wColorCode) ||
      ddm_SetValue(kFont, dm, pd, DDMT_LOGFONT, sizeof(LOGFONTW), &font) != 0 ||
      !setNumber(kScale, dm, pd, s.wBitmapScale) ||
      !setText(kPath, dm, pd, s.szBitmapFile, QMSTAMP_FILE_CCH * sizeof(WCHAR)))
    return -1;
  return 0;
}

INT uiAddStampChangedId(MsgInfo* msg) {
  // Needed after each load of a whole stamp: it marks all dependent controls as changed, not just
  // the list or the name.
  return msg ? uiAddChangedId(msg, UiStampChangedId, UI_STAMP_CHANGED_COUNT) : 0;
}

INT uiStampNameTblUpDate(HWND dialog, MsgInfo* msg, const ControlTbl* row) {
  // Rebuilds the choices of the stamp list (setting 298 of dialog 17) from the store, then shows
  // them. Without a message only the choices are made and the display is left alone, but a dialog
  // is required.
  if (!dialog) return 0;
  const INT made = uiSelectinfoReMake(dialog, 17, kList);
  if (msg) {
    // Shown as another row's change, so that the list refills its lines.
    const ControlTbl* origin = msg->pUpdateRow;
    // The origin is put back after the display, so that the update still pending for this message
    // keeps the row that really caused it.
    msg->pUpdateRow = row;
    WORD changed[] = {kName, kList, 0};
    uiUpdateDisplay(msg, changed);
    msg->pUpdateRow = origin;
  }
  return made;
}

INT uiStampCheck(HWND dialog) {
  // Brings the settings and the store into agreement when the page opens. Returns 1 when they
  // agree or were made to agree, and 0 when data is missing or a step failed. It runs outside a
  // row handler, so it gathers the working settings from the dialog's table into a message of its
  // own.
  LParamTbl* table = dialog ? uiTabGetUiLParamTblPtr(dialog) : nullptr;
  if (!table || !table->pUiData || !table->work.pDevmode) return 0;
  MsgInfo context{};
  context.hCddd = table->pUiData->hCddd;
  context.pDevmode = table->work.pDevmode;
  context.pPrinterData = table->work.pPrinterData;
  MsgInfo* msg = &context;
  CdddHandle* cddd = msg->hCddd;
  HANDLE printer = printerOf(dialog, &cddd);
  StampInfo s{};
  if (!uiStampGetInfoFromDevmode(dialog, cddd, msg->pDevmode, msg->pPrinterData, &s)) return 0;
  // No stamp is chosen, so there is nothing to compare.
  if (!s.szName[0]) return 1;
  const WORD same = qmStamp_AdjustmentCheck(printer, &s, cddd);
  if (same == QMSTAMP_OK) return 1;
  // The settings name a stamp the store does not know. If it may be registered, the user is told
  // so and it is added, which also makes the list choices stale. If not, the user is told that and
  // the settings are cleared instead.
  if (same == QMSTAMP_NOT_STORED) {
    const bool may = qmStamp_RegistrationCheck(printer, s.szName, cddd, 0) == QMSTAMP_OK;
    showMsg(dialog, may ? IDS_REGISTERS : IDS_CLEARED, MB_OK | MB_ICONWARNING);
    if (may) {
      if (qmStamp_Registration(printer, &s, cddd) != QMSTAMP_OK) return 0;
      uiSelectinfoReMake(dialog, 17, kList);
      return 1;
    }
    return uiStampEntryToDevmode(&s, dialog, UI_STAMP_CLEAR, cddd, msg->pDevmode, msg->pPrinterData) == 0 ? 1
                                                                                                          : 0;
  }
  // The same name stands for two different stamps and the user decides: OK writes the stamp of the
  // settings over the stored one, anything else reloads the stored one into the settings.
  if (same == QMSTAMP_DIFFERENT) {
    if (showMsg(dialog, IDS_DIFFERS, MB_OKCANCEL | MB_ICONWARNING) == IDOK)
      return qmStamp_Registration(printer, &s, cddd) == QMSTAMP_OK ? 1 : 0;
    return uiStampEntryToDevmode(&s, dialog, UI_STAMP_BYNAME, cddd, msg->pDevmode, msg->pPrinterData) == 0
               ? 1
               : 0;
  }
  return 0;
}

// ---- small rules ---------------------------------------------------------------------------

void uiStampNameFromText(LPCWSTR text, WCHAR out[QMSTAMP_NAME_CCH]) {
  // Works on a bounded copy, because uiCom_CutString shortens its argument in place and the
  // caller's text must stay as it is.
  WCHAR buf[QMSTAMP_TEXT_CCH] = {};
  size_t n = 0;
  if (text)
    for (; n + 1 < QMSTAMP_TEXT_CCH && text[n]; ++n) buf[n] = text[n];
  uiCom_CutString(QMSTAMP_NAME_CCH - 1, buf);
  // This copy has its own limit and terminator, so the result fits the name field whatever the cut
  // left in the buffer.
  size_t i = 0;
  for (; i + 1 < QMSTAMP_NAME_CCH && buf[i]; ++i) out[i] = buf[i];
  out[i] = 0;
}

INT uiStpDsp_IsFormDirOk(LPCWSTR folder) {
  // Judges just the part after the last backslash, which must have 1 to 8 characters and not be
  // all spaces. "C:\FORMS" passes with the 5 characters of FORMS, "C:\LONGFOLDER" fails with 10,
  // and "C:\FORMS\" fails because nothing follows the backslash. A text without a backslash is
  // judged whole.
  if (!folder) return 0;
  const std::u16string text(folder);
  const size_t cut = text.find_last_of(u'\\');
  const std::u16string last = cut == std::u16string::npos ? text : text.substr(cut + 1);
  if (last.empty() || last.size() > 8) return 0;
  return last.find_first_not_of(u' ') == std::u16string::npos ? 0 : 1;
}

INT uiStampIsBlankPath(LPCWSTR path) {
  // Blank means null, empty, or made of ordinary and ideographic (U+3000) spaces alone; one other
  // character ends the loop with 0. A tab counts as such a character.
  if (!path) return 1;
  for (; *path; ++path)
    if (*path != u' ' && *path != u'\x3000') return 0;
  return 1;
}

// Windows marks the vertical variant of a font with a leading @ in its face name.
INT uiStampIsVerticalFont(LPCWSTR face) { return face && face[0] == u'@' ? 1 : 0; }

// ---- the page's handlers -------------------------------------------------------------------

INT uiStamplist(MsgInfo* msg, UINT message, WPARAM wParam, LPARAM lParam, const ControlTbl* row,
                LPVOID param) {
  // Handles the stamp list. Before the message is passed on, the settings are refreshed from the
  // store by name, so a stamp edited meanwhile shows its current values; after a new selection the
  // same is done for the newly stored name.
  HWND dialog = uiGetDlgHWnd(msg);
  if (!msg || !dialog || !msg->pDevmode) return uiCallCommonFunc(msg, message, wParam, lParam, row, param);
  StampInfo s{};
  reloadByName(msg, dialog, &s);
  setButtons(msg, dialog, s);
  // A double click opens the editor of the selected stamp. setButtons has just run and leaves at
  // most one Edit button enabled, so the tests below also tell a text stamp from a bitmap stamp.
  // With neither enabled the click does nothing.
  if (message == WM_COMMAND && HIWORD(wParam) == LBN_DBLCLK) {
    if (IsWindowEnabled(GetDlgItem(dialog, kEditStampBtn))) {
      PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(kEditStampBtn, BN_CLICKED),
                   (LPARAM)GetDlgItem(dialog, kEditStampBtn));
    } else if (IsWindowEnabled(GetDlgItem(dialog, kEditBitmapBtn))) {
      // Calls the button's handler directly with the row of the bitmap Edit button, since the
      // handler takes its dialog from that row's parameter. The index must follow the order of
      // UiIdTblStamp.
      const ControlTbl* edit = &UiIdTblStamp[2];
      uiBitmapNewEditButton(msg, WM_COMMAND, MAKEWPARAM(kEditBitmapBtn, BN_CLICKED), 0, edit, edit->lpParam);
    }
    return 0;
  }
  const INT result = uiCallCommonFunc(msg, message, wParam, lParam, row, param);
  // The selection can change by mouse or by keyboard. The common handler has then stored only the
  // new name, so the rest of the stamp is loaded here and all its settings are marked as changed.
  if ((message == WM_COMMAND || message == WM_VKEYTOITEM) && storedChange(msg)) {
    reloadByName(msg, dialog, &s);
    setButtons(msg, dialog, s);
    uiAddStampChangedId(msg);
  }
  return result;
}

namespace {

// Common part of the four New and Edit buttons. The common button handler opens the editor and
// returns after it has closed, so what follows is clean-up: the name remembered by uiStampInitData
// is freed, and the list is rebuilt because the editor may have registered a stamp.
INT newEdit(MsgInfo* msg, UINT message, WPARAM wParam, LPARAM lParam, const ControlTbl* row, LPVOID param,
            bool skipCheck) {
  HWND dialog = uiGetDlgHWnd(msg);
  UiData* ui = dialog ? uiGetUiData(dialog) : nullptr;
  if (message != WM_COMMAND || !ui) return uiCallCommonFunc(msg, message, wParam, lParam, row, param);
  // Has to be set before the common handler opens the dialog.
  if (skipCheck) uiData_SetSkipNULLCheck(ui, 1);
  const INT result = uiCallCommonFunc(msg, message, wParam, lParam, row, param);
  if (ui->pStampName) {
    GlobalFree(ui->pStampName);
    ui->pStampName = nullptr;
  }
  uiStampNameTblUpDate(dialog, msg, row);
  return result;
}

}  // namespace

// The text stamp buttons set the skip flag in UiData before opening their editor; the bitmap
// buttons do not, and that is the one difference between the two handlers.
INT uiStampNewEditButton(MsgInfo* msg, UINT message, WPARAM wParam, LPARAM lParam, const ControlTbl* row,
                         LPVOID param) {
  return newEdit(msg, message, wParam, lParam, row, param, true);
}

INT uiBitmapNewEditButton(MsgInfo* msg, UINT message, WPARAM wParam, LPARAM lParam, const ControlTbl* row,
                          LPVOID param) {
  return newEdit(msg, message, wParam, lParam, row, param, false);
}

// Deletes in a fixed order: may it be deleted, does the user agree, remove it from the store, then
// clear the settings. Each step that fails or is declined ends the handler, so the settings are
// not cleared while the stamp is still stored.
INT uiStampDelete(MsgInfo* msg, UINT message, WPARAM wParam, LPARAM lParam, const ControlTbl* row,
                  LPVOID param) {
  HWND dialog = uiGetDlgHWnd(msg);
  if (message != WM_COMMAND || !dialog || !msg->pDevmode)
    return uiCallCommonFunc(msg, message, wParam, lParam, row, param);
  CdddHandle* cddd = msg->hCddd;
  HANDLE printer = printerOf(dialog, &cddd);
  WCHAR name[QMSTAMP_NAME_CCH] = {};
  if (!getText(kName, msg->pDevmode, msg->pPrinterData, name, QMSTAMP_NAME_CCH)) return 0;
  if (qmStamp_EliminationCheck(printer, name, cddd) != QMSTAMP_OK) return 0;
  if (showMsg(dialog, IDS_DELETE, MB_OKCANCEL | MB_ICONWARNING, name) != IDOK) return 0;
  if (qmStamp_Elimination(printer, name, cddd) != QMSTAMP_OK) return 0;
  // The record stays empty on purpose: UI_STAMP_CLEAR ignores the name, and the deleted one could
  // no longer be looked up.
  StampInfo s{};
  if (uiStampEntryToDevmode(&s, dialog, UI_STAMP_CLEAR, cddd, msg->pDevmode, msg->pPrinterData) != 0)
    return 0;
  // The same state setButtons gives for an empty name, with the preview shown in addition.
  showCtl(dialog, kEditBitmapBtn, false, false);
  showCtl(dialog, kEditStampBtn, false, true);
  showCtl(dialog, kPreview, true, true);
  // The list is rebuilt before the changed IDs are added, so that the pending display finds the
  // new choices.
  uiStampNameTblUpDate(dialog, msg, row);
  uiAddStampChangedId(msg);
  requestUpdate(msg, row);
  SetFocus(GetDlgItem(dialog, kListCtl));
  return 0;
}

namespace {

// The folder title and edit stay visible whatever the mode; they are enabled only while the form
// mode is not 0 and the page itself is enabled.
void local_FormUnvisible(MsgInfo* msg, HWND dialog) {
  DWORD mode = 0;
  if (!getNumber(kFormMode, msg->pDevmode, msg->pPrinterData, &mode)) return;
  const bool may = uiGetEnable(msg) != 0;
  showCtl(dialog, kFormDirTitle, mode != 0 && may, true);
  showCtl(dialog, kFormDirEditCtl, mode != 0 && may, true);
}

}  // namespace

// Serves several rows at once: the folder edit, its button, and two rows without a control type,
// which exist just to refresh the state of the folder controls.
INT uiStpDsp_CommonFormUnvisible(MsgInfo* msg, UINT message, WPARAM wParam, LPARAM lParam,
                                 const ControlTbl* row, LPVOID param) {
  HWND dialog = uiGetDlgHWnd(msg);
  if (!dialog || !msg->pDevmode) return uiCallCommonFunc(msg, message, wParam, lParam, row, param);
  HWND edit = GetDlgItem(dialog, kFormDirEditCtl);
  // The folder rule is tested when the page is about to be left, and only on the edit's own row,
  // so that the message appears once. Returning 1 ahead of the common handler refuses the change
  // of page. A disabled edit is not tested, as its text is not in use.
  if (row && row->iResId == kFormDirEditCtl && edit && IsWindowEnabled(edit) &&
      uiIsNotify(message, lParam, (UINT)PSN_KILLACTIVE)) {
    WCHAR text[kFormDirChars + 1] = {};
    GetWindowTextW(edit, text, (INT)kFormDirChars + 1);
    if (!uiStpDsp_IsFormDirOk(text)) {
      showMsg(dialog, IDS_FORM_DIR, MB_OK | MB_ICONWARNING);
      SetFocus(edit);
      return 1;
    }
  }
  // Rows of type 0 have no common behaviour to call. The enabling comes after the common handler,
  // which would otherwise have the last word on the edit's state.
  const INT result = row && row->dwCtlType ? uiCallCommonFunc(msg, message, wParam, lParam, row, param) : 0;
  if (isDisplay(message, lParam)) local_FormUnvisible(msg, dialog);
  return result;
}

// Registers an existing form file again. The common handler runs first; the form name and folder
// are then read from the settings, not from the controls.
INT uiDspBtnFormReEnt(MsgInfo* msg, UINT message, WPARAM wParam, LPARAM lParam, const ControlTbl* row,
                      LPVOID param) {
  const INT result = uiCallCommonFunc(msg, message, wParam, lParam, row, param);
  HWND dialog = uiGetDlgHWnd(msg);
  if (message != WM_COMMAND || !dialog || !msg->pDevmode) return result;
  HCURSOR previous = SetCursor(LoadCursorW(nullptr, IDC_WAIT));
  WCHAR name[16] = {}, folder[kFormDirChars + 1] = {};
  // Without a form name no path can be built. The message quotes the control's text with the
  // allowed lengths, and the focus goes to the field to be filled in.
  if (!getText(kFormName, msg->pDevmode, msg->pPrinterData, name, 16) || !name[0]) {
    LONG maximum = 0, minimum = 0;
    uiGetSelItemMaxMin(msg, kFormName, &maximum, &minimum);
    WCHAR shown[129] = {};
    GetWindowTextW(GetDlgItem(dialog, kFormNameCtl), shown, 129);
    LPWSTR text = nullptr;
    if (uiMakeMsg(nullptr, &text, 256, IDS_FORM_NAME, shown, (INT)minimum, (INT)maximum) && text) {
      uiMsgWindow(dialog, (INT)IDS_CAPTION, nullptr, MB_OK | MB_ICONWARNING, UIMSG_USE_TEXT, text);
      GlobalFree(text);
    }
    SetFocus(GetDlgItem(dialog, kFormNameCtl));
  } else if (getText(kFormDir, msg->pDevmode, msg->pPrinterData, folder, kFormDirChars + 1)) {
    // Joins folder, name and extension with exactly one backslash before the name: "C:\FORMS" and
    // "C:\FORMS\" with the name INV both give "C:\FORMS\INV.", to which the extension string is
    // added. An empty folder gets no backslash.
    std::u16string path(folder);
    if (!path.empty() && path.back() != u'\\') path += u'\\';
    path += name;
    path += u'.';
    path += loadString(IDS_FORM_EXT);
    UiData* ui = uiGetUiData(dialog);
    // Of the results, only -2 is reported to the user, as a missing form; the others pass without
    // a message.
    if (FormReEntry_NT(msg->hCddd, msg->pDevmode, msg->pPrinterData, path.c_str(),
                       ui ? ui->pPrinterName : nullptr, ui ? ui->pPortName : nullptr) == -2) {
      showMsg(dialog, IDS_FORM_MISSING, MB_OK | MB_ICONWARNING);
      SetFocus(GetDlgItem(dialog, kFormNameCtl));
    }
  }
  // Restored on both the error and the normal path, since neither branch above returns early.
  SetCursor(previous);
  local_FormUnvisible(msg, dialog);
  return result;
}

INT uiStpDsp_HeaderBtn(MsgInfo* msg, UINT message, WPARAM wParam, LPARAM lParam, const ControlTbl* row,
                       LPVOID param) {
  HWND dialog = uiGetDlgHWnd(msg);
  // The flag has to stand before the common handler opens the header dialog, just as for the text
  // stamp editors.
  if (message == WM_COMMAND && dialog) uiData_SetSkipNULLCheck(uiGetUiData(dialog), 1);
  return uiCallCommonFunc(msg, message, wParam, lParam, row, param);
}

// ---- the editors' handlers ----------------------------------------------------------------

namespace {

bool isBitmapEditor(INT dlgNo) { return dlgNo == QMSTAMP_DLG_BITMAP_NEW || dlgNo == QMSTAMP_DLG_BITMAP_EDIT; }

// The name the stamp had when the editor opened (the cancel copy).
bool openedName(HWND dialog, WCHAR* out) {
  // The cancel copy still has the name from before the editing, while the working settings already
  // follow what is typed; uiStampOKRegister compares the two.
  LParamTbl* table = uiTabGetUiLParamTblPtr(dialog);
  return table && getText(kName, table->cancel.pDevmode, table->cancel.pPrinterData, out, QMSTAMP_NAME_CCH);
}

// Whether an edit stored a change while it had the focus (as it is typed,
// or when it lost the focus): its setting after the edit's handler ran at
// EN_KILLFOCUS differs from what it held at EN_SETFOCUS. The editors are
// modal, one at a time.
std::u16string gTextAtFocus, gPathAtFocus;

// Call it after the common handler, since the edit's new text has to be in the settings before
// EN_KILLFOCUS is judged. With "DRAFT" at EN_SETFOCUS and "DRAFT 2" at EN_KILLFOCUS it returns
// true; typing and undoing the change returns false. Messages of other kinds and failed reads also
// give false.
bool typedWhileFocused(MsgInfo* msg, UINT message, WPARAM wParam, WORD id, std::u16string& atFocus) {
  if (message != WM_COMMAND || !msg || !msg->pDevmode) return false;
  const WORD code = HIWORD(wParam);
  if (code != EN_SETFOCUS && code != EN_KILLFOCUS) return false;
  WCHAR now[QMSTAMP_FILE_CCH] = {};
  // The larger file buffer serves both settings, but a text is cut at its own field length.
  const size_t chars = id == kText ? QMSTAMP_TEXT_CCH : QMSTAMP_FILE_CCH;
  if (!getText(id, msg->pDevmode, msg->pPrinterData, now, chars)) return false;
  if (code == EN_SETFOCUS) {
    atFocus = now;
    return false;
  }
  return atFocus != now;
}

bool focusWentTo(LPARAM lParam, HWND dialog, INT id) {
  (void)lParam;
  // Lets the edits leave a change alone when the focus moved to the default button, whose handler
  // is about to replace the stamp's values.
  HWND target = GetDlgItem(dialog, id);
  return target && GetFocus() == target;
}

}  // namespace

INT uiStampString(MsgInfo* msg, UINT message, WPARAM wParam, LPARAM lParam, const ControlTbl* row,
                  LPVOID param) {
  // Other settings' updates are ignored, so redisplaying them cannot disturb the text being typed.
  if (message == UI_MSG_UPDATE && !isChanged(msg, kText)) return 0;
  const INT result = uiCallCommonFunc(msg, message, wParam, lParam, row, param);
  const bool changed = typedWhileFocused(msg, message, wParam, kText, gTextAtFocus);
  HWND dialog = uiGetDlgHWnd(msg);
  UiData* ui = dialog ? uiGetUiData(dialog) : nullptr;
  // pStampName is set only for a new stamp. An existing stamp therefore keeps its name when its
  // text is edited.
  if (!changed || !ui || !ui->pStampName || focusWentTo(lParam, dialog, kDefaultBtn)) return result;
  WCHAR name[QMSTAMP_NAME_CCH] = {}, text[QMSTAMP_TEXT_CCH] = {};
  // The name follows the text only while it is still the one the editor opened with. Once it has
  // been changed, by typing or by this very step, it no longer equals pStampName and later text
  // changes leave it alone.
  if (!getText(kName, msg->pDevmode, msg->pPrinterData, name, QMSTAMP_NAME_CCH) ||
      lstrcmpW(name, ui->pStampName) != 0 ||
      !getText(kText, msg->pDevmode, msg->pPrinterData, text, QMSTAMP_TEXT_CCH))
    return result;
  WCHAR newName[QMSTAMP_NAME_CCH] = {};
  uiStampNameFromText(text, newName);
  // The name edit belongs to another row, so its setting is added to the changed list and a
  // display is requested to show the new name.
  if (setText(kName, msg->pDevmode, msg->pPrinterData, newName, QMSTAMP_NAME_CCH * sizeof(WCHAR))) {
    const WORD changed[] = {kName};
    uiAddChangedId(msg, changed, 1);
    requestUpdate(msg, row);
  }
  return result;
}

// A choice in the colour list stores only a code; this handler turns the code into the actual
// colour in setting 301.
INT uiStampSetColor(MsgInfo* msg, UINT message, WPARAM wParam, LPARAM lParam, const ControlTbl* row,
                    LPVOID param) {
  const INT result = uiCallCommonFunc(msg, message, wParam, lParam, row, param);
  if (message != WM_COMMAND || !storedChange(msg)) return result;
  DWORD choice = 0, colour = 0;
  if (!getNumber(kColourCode, msg->pDevmode, msg->pPrinterData, &choice)) return result;
  // Code 8 stands for the freely chosen colour, which is kept in a setting of its own and so
  // survives picking other entries in between. The remaining codes are looked up; an unknown one
  // leaves the colour as it was.
  if (choice == 8) {
    if (!getNumber(kFreeColour, msg->pDevmode, msg->pPrinterData, &colour)) return result;
  } else {
    if (!cdmStampColorGet(choice, &colour, -1)) return result;
  }
  if (setNumber(kColour, msg->pDevmode, msg->pPrinterData, colour)) {
    const WORD changed[] = {kColour};
    // No update is requested here, because storedChange already found the flag set; adding the ID
    // is enough.
    uiAddChangedId(msg, changed, 1);
  }
  return result;
}

INT uiStampDefaultSet(MsgInfo* msg, UINT message, WPARAM wParam, LPARAM lParam, const ControlTbl* row,
                      LPVOID param) {
  HWND dialog = uiGetDlgHWnd(msg);
  if (message != WM_COMMAND || !dialog || !msg->pDevmode)
    return uiCallCommonFunc(msg, message, wParam, lParam, row, param);
  // Moves the focus first, so that an edit which still had it finishes its EN_KILLFOCUS work
  // before the values are replaced, and focusWentTo recognises the button.
  if (row) SetFocus(GetDlgItem(dialog, row->iResId));
  // Resets the look of the stamp but not its identity: the name, and for a bitmap the path, are
  // saved here and written back after the built-in values were loaded.
  const bool bitmap = isBitmapEditor(msg->iDlgNo);
  StampInfo keep{};
  getText(kName, msg->pDevmode, msg->pPrinterData, keep.szName, QMSTAMP_NAME_CCH);
  if (bitmap) getText(kPath, msg->pDevmode, msg->pPrinterData, keep.szBitmapFile, QMSTAMP_FILE_CCH);
  // For a new text stamp the name stays empty, which asks for the general default stamp. The other
  // editors pass the current name along with the request for built-in values.
  StampInfo byName{};
  if (msg->iDlgNo != QMSTAMP_DLG_TEXT_NEW) std::memcpy(byName.szName, keep.szName, sizeof keep.szName);
  uiStampEntryToDevmode(&byName, dialog, UI_STAMP_BUILTIN, msg->hCddd, msg->pDevmode, msg->pPrinterData);
  setText(kName, msg->pDevmode, msg->pPrinterData, keep.szName, QMSTAMP_NAME_CCH * sizeof(WCHAR));
  // A bitmap stamp has no text, so the text that came with the built-in stamp is removed again.
  if (bitmap) {
    setText(kText, msg->pDevmode, msg->pPrinterData, u"", QMSTAMP_TEXT_CCH * sizeof(WCHAR));
    setText(kPath, msg->pDevmode, msg->pPrinterData, keep.szBitmapFile, QMSTAMP_FILE_CCH * sizeof(WCHAR));
  }
  uiAddStampChangedId(msg);
  requestUpdate(msg, row);
  return 0;
}

// The OK step of both editors: 0 lets the dialog close, 1 keeps it open with the focus on the
// field to correct. The stamp is taken from the working settings, so the edits must have stored
// their text before this runs.
INT uiStampOKRegister(MsgInfo* msg, HWND dialog, INT dlgNo) {
  if (!msg || !msg->pDevmode) return 0;
  CdddHandle* cddd = msg->hCddd;
  HANDLE printer = printerOf(dialog, &cddd);
  StampInfo s{};
  if (!uiStampGetInfoFromDevmode(dialog, cddd, msg->pDevmode, msg->pPrinterData, &s)) return 0;
  const bool bitmap = isBitmapEditor(dlgNo);
  const INT nameEdit = bitmap ? kBitmapNameEdit : kNameEdit;
  auto stay = [&](INT focus) {
    SetFocus(GetDlgItem(dialog, focus));
    return 1;
  };
  // Tested before the name, so a bitmap stamp without a file is turned down even if its name is
  // free.
  if (bitmap && uiStampIsBlankPath(s.szBitmapFile)) {
    showMsg(dialog, IDS_NO_BITMAP, MB_OK | MB_ICONWARNING, s.szName);
    return stay(kPathEdit);
  }
  const WORD check = qmStamp_RegistrationCheck(printer, s.szName, cddd, dlgNo);
  switch (check) {
    case QMSTAMP_OK:
      qmStamp_Registration(printer, &s, cddd);
      return 0;
    case QMSTAMP_LIST_FULL:
      showMsg(dialog, IDS_LIST_FULL, MB_OK | MB_ICONWARNING);
      return stay(nameEdit);
    case QMSTAMP_NAME_TAKEN:
    case QMSTAMP_TEXT_STAMP:
    case QMSTAMP_BITMAP_STAMP:
    case QMSTAMP_BUILTIN_NAME: {
      WCHAR opened[QMSTAMP_NAME_CCH] = {};
      // An edited stamp naturally finds its own name in the store. If the name is still the one
      // the editor opened with, the stamp is saved without asking. A stamp opened as A and renamed
      // to an existing B does not match and falls through to the question or refusal below.
      if ((dlgNo == QMSTAMP_DLG_TEXT_EDIT || dlgNo == QMSTAMP_DLG_BITMAP_EDIT) &&
          openedName(dialog, opened) && lstrcmpW(opened, s.szName) == 0) {
        qmStamp_Registration(printer, &s, cddd);
        return 0;
      }
      // Another stamp of the same kind may be overwritten if the user agrees; otherwise the editor
      // stays open for a new name.
      if (check == QMSTAMP_NAME_TAKEN) {
        if (showMsg(dialog, IDS_OVERWRITE, MB_OKCANCEL | MB_ICONWARNING, s.szName) == IDOK) {
          qmStamp_Registration(printer, &s, cddd);
          return 0;
        }
        return stay(nameEdit);
      }
      // The name belongs to a stamp of the other kind or to a built-in one. That cannot be
      // overwritten, so there is only a message and no choice.
      showMsg(dialog, check == QMSTAMP_BITMAP_STAMP ? IDS_BITMAP_KIND : IDS_OTHER_KIND,
              MB_OK | MB_ICONWARNING, s.szName);
      return stay(nameEdit);
    }
    default:
      return 0;
  }
}

INT uiStampOK(MsgInfo* msg, UINT message, WPARAM wParam, LPARAM lParam, const ControlTbl* row, LPVOID param) {
  HWND dialog = uiGetDlgHWnd(msg);
  // The rows are also checked before the colour dialog opens: only the OK
  // button's check registers the stamp.
  if (message != UI_MSG_CHECK || !dialog || !msg->pDevmode || uiGetDialogButtonKind(msg) != UI_BTN_OK)
    return uiCallCommonFunc(msg, message, wParam, lParam, row, param);
  return uiStampOKRegister(msg, dialog, msg->iDlgNo);
}

namespace {

// Empties a new bitmap stamp: the name of string 1791, no path and no text,
// centred.
void uiBitmapInitData(MsgInfo* msg, HWND dialog) {
  // Runs twice when the bitmap editor opens, from the first and from the last row, and gives the
  // same result each time. Editing an existing bitmap stamp leaves at once and keeps its values.
  if (msg->iDlgNo != QMSTAMP_DLG_BITMAP_NEW) return;
  // Cut so that the name with its terminating null fits the field. Control and setting are both
  // written, which keeps the edit's text and the stored name equal from the start.
  const std::u16string name = loadString(1791).substr(0, QMSTAMP_NAME_CCH - 1);
  SetDlgItemTextW(dialog, kBitmapNameEdit, name.c_str());
  setText(kName, msg->pDevmode, msg->pPrinterData, name.c_str(), QMSTAMP_NAME_CCH * sizeof(WCHAR));
  SetDlgItemTextW(dialog, kPathEdit, u"");
  setText(kPath, msg->pDevmode, msg->pPrinterData, u"", QMSTAMP_FILE_CCH * sizeof(WCHAR));
  setText(kText, msg->pDevmode, msg->pPrinterData, u"", QMSTAMP_TEXT_CCH * sizeof(WCHAR));
  setNumber(kPosition, msg->pDevmode, msg->pPrinterData, 0x0202);
}

void uiStampInitData(MsgInfo* msg, HWND dialog) {
  UiData* ui = uiGetUiData(dialog);
  const INT dlgNo = msg->iDlgNo;
  // A new stamp starts from the built-in values whatever stamp was selected on the page; an edited
  // one keeps what uiStamplist loaded.
  if (dlgNo == QMSTAMP_DLG_TEXT_NEW || dlgNo == QMSTAMP_DLG_BITMAP_NEW) {
    const std::u16string title = loadString(dlgNo == QMSTAMP_DLG_TEXT_NEW ? 423 : 9376);
    if (!title.empty()) SetWindowTextW(dialog, title.c_str());
    uiStampEntryToDevmode(nullptr, dialog, UI_STAMP_BUILTIN, msg->hCddd, msg->pDevmode, msg->pPrinterData);
    if (dlgNo == QMSTAMP_DLG_BITMAP_NEW)
      setText(kText, msg->pDevmode, msg->pPrinterData, u"", QMSTAMP_TEXT_CCH * sizeof(WCHAR));
    WCHAR name[QMSTAMP_NAME_CCH] = {};
    // Remembers the starting name so that uiStampString can tell an untouched name from a typed
    // one. The block belongs to UiData: an earlier one is freed here, and newEdit frees this one
    // after the dialog has closed.
    if (ui && getText(kName, msg->pDevmode, msg->pPrinterData, name, QMSTAMP_NAME_CCH)) {
      if (ui->pStampName) GlobalFree(ui->pStampName);
      ui->pStampName = (LPWSTR)GlobalAlloc(GPTR, sizeof name);
      if (ui->pStampName) std::memcpy(ui->pStampName, name, sizeof name);
    }
  }
  // A face that is not offered is replaced by the resolved (or first) font.
  WORD* ids = nullptr;
  DWORD count = 0;
  // Called for its effect on the settings; the returned ID list is not needed while the dialog is
  // being built, but it has to be freed by the caller.
  if (uiDspCom_SetFontNameInfo(msg, &ids, &count, msg->pDevmode, msg->pPrinterData, UI_FONTINFO_STAMP) && ids)
    GlobalFree(ids);
}

void deleteDisplayFonts(HWND dialog) {
  UiData* ui = uiGetUiData(dialog);
  if (!ui) return;
  // Each handle is cleared after deletion, so the function can run at KILLACTIVE and again at
  // APPLY or RESET without deleting a font twice.
  for (HFONT& font : ui->hDispFont) {
    if (font) DeleteObject(font);
    font = nullptr;
  }
}

}  // namespace

// Follows the life of an editor: loads the stamp when it opens, sets up the fonts of the bold and
// italic boxes 1435 and 1436 when it becomes active, and deletes the display fonts when it is
// left, applied or cancelled. The bitmap editor has no such boxes and skips the font step.
INT uiStampDisplayInit(MsgInfo* msg, UINT message, WPARAM, LPARAM lParam, const ControlTbl*, LPVOID) {
  HWND dialog = uiGetDlgHWnd(msg);
  if (!dialog || !msg->pDevmode) return 0;
  if (message == WM_INITDIALOG) {
    uiStampInitData(msg, dialog);
    uiBitmapInitData(msg, dialog);
  } else if (uiIsNotify(message, lParam, (UINT)PSN_SETACTIVE)) {
    if (!isBitmapEditor(msg->iDlgNo)) uiDspCom_uiDispFontSize(dialog, 1435, 1436);
  } else if (uiIsNotify(message, lParam, (UINT)PSN_KILLACTIVE) ||
             uiIsNotify(message, lParam, (UINT)PSN_APPLY) || uiIsNotify(message, lParam, (UINT)PSN_RESET)) {
    deleteDisplayFonts(dialog);
  }
  return 0;
}

INT uiBitmapDisplayInit(MsgInfo* msg, UINT message, WPARAM, LPARAM, const ControlTbl*, LPVOID) {
  HWND dialog = uiGetDlgHWnd(msg);
  // Only the opening of the dialog matters here; later messages must not empty the fields, as they
  // would wipe out what the user entered.
  if (message == WM_INITDIALOG && dialog && msg->pDevmode) uiBitmapInitData(msg, dialog);
  return 0;
}

INT uiStampFontName(MsgInfo* msg, UINT message, WPARAM wParam, LPARAM lParam, const ControlTbl* row,
                    LPVOID param) {
  // Unless the face itself changed there is nothing to refill, and the font list can be long.
  if (message == UI_MSG_UPDATE && !isChanged(msg, 305)) return 0;
  const INT result = uiCallCommonFunc(msg, message, wParam, lParam, row, param);
  if (message != WM_COMMAND || !storedChange(msg) || !msg->pDevmode) return result;
  WORD* ids = nullptr;
  DWORD count = 0;
  // A new face may bring other font settings with it. Their IDs come back in a list, are added to
  // the changed ones so that their controls follow, and the list is freed here.
  if (uiDspCom_SetFontNameInfo(msg, &ids, &count, msg->pDevmode, msg->pPrinterData, UI_FONTINFO_STAMP) &&
      ids) {
    uiAddChangedId(msg, ids, (INT)count);
    GlobalFree(ids);
  }
  return result;
}

INT uiStampSetFreeColor(MsgInfo* msg, UINT message, WPARAM wParam, LPARAM lParam, const ControlTbl* row,
                        LPVOID param) {
  HWND dialog = uiGetDlgHWnd(msg);
  if (message != WM_COMMAND || !dialog || !msg->pDevmode)
    return uiCallCommonFunc(msg, message, wParam, lParam, row, param);
  // The colour dialog opens on values every row of the editor accepts, and
  // on the display they give.
  const ControlTbl* rows = nullptr;
  DWORD count = 0;
  // A refusal does not return at once: the check may itself have changed settings, and these are
  // shown first. The pending update also empties the changed list, so that the colour's ID starts
  // a new one.
  const bool refused = uiGetControlTblPtrAndNum(dialog, msg->iDlgNo, &rows, &count) &&
                       uiAllControl(msg, UI_MSG_CHECK, 0, 0, rows, count, 0) != 0;
  runPendingUpdate(msg);
  if (refused) return 0;
  // Stays 0, which is black, if the setting cannot be read.
  DWORD free = 0;
  getNumber(kFreeColour, msg->pDevmode, msg->pPrinterData, &free);
  // ChooseColorW requires an array of 16 custom colours. This one is local and starts white each
  // time, so custom colours are not kept between two calls.
  COLORREF custom[16];
  for (COLORREF& c : custom) c = RGB(255, 255, 255);
  CHOOSECOLORW cc{};
  cc.lStructSize = sizeof cc;
  cc.hwndOwner = dialog;
  cc.rgbResult = free;
  cc.lpCustColors = custom;
  cc.Flags = CC_FULLOPEN | CC_RGBINIT;
  if (!ChooseColorW(&cc)) return 0;
  // The free colour is stored for the colour list's entry 8, and the same value becomes the
  // stamp's effective colour at once. A cancelled dialog has already returned and changes neither.
  if (setNumber(kFreeColour, msg->pDevmode, msg->pPrinterData, cc.rgbResult) &&
      setNumber(kColour, msg->pDevmode, msg->pPrinterData, cc.rgbResult)) {
    const WORD changed[] = {kColour};
    uiAddChangedId(msg, changed, 1);
    requestUpdate(msg, row);
  }
  return 0;
}

INT uiDspStampPosButton(MsgInfo* msg, UINT message, WPARAM wParam, LPARAM lParam, const ControlTbl* row,
                        LPVOID param) {
  const INT result = uiCallCommonFunc(msg, message, wParam, lParam, row, param);
  HWND dialog = uiGetDlgHWnd(msg);
  WORD action = 0;
  // The action is applied when the controls are displayed, and only if the page is enabled and a
  // constraint action for the position row was found.
  if (!dialog || !row || !isDisplay(message, lParam) || !uiGetEnable(msg) ||
      !uiCheckFuncConst(dialog, row, &action))
    return result;
  for (INT id : {1385, 1367, 1386, 1387, 1365}) {
    HWND control = GetDlgItem(dialog, id);
    if (control) uiUpdateDisplayByConstAction(control, action);
  }
  return result;
}

INT uiBitmapOpenFile(MsgInfo* msg, UINT message, WPARAM wParam, LPARAM lParam, const ControlTbl* row,
                     LPVOID param) {
  const INT result = uiCallCommonFunc(msg, message, wParam, lParam, row, param);
  HWND dialog = uiGetDlgHWnd(msg);
  if (message != WM_COMMAND || LOWORD(wParam) != 1475 || !dialog) return result;
  // The filter is a pair of texts, each ended by a null, with one more null to close the list:
  // description, null, *.bmp, null, null. The nulls are appended as single characters because a
  // string literal would end at the first one.
  std::u16string filter = loadString(421);
  if (filter.empty()) filter = u"Bitmap File (*.Bmp)";
  filter += u'\0';
  filter += u"*.bmp";
  filter += u'\0';
  filter += u'\0';
  // Starts empty, so the dialog proposes no file name; it also receives the full path that was
  // chosen.
  WCHAR file[QMSTAMP_FILE_CCH] = {};
  OPENFILENAMEW ofn{};
  ofn.lStructSize = uiOpenFileNameSize();
  ofn.hwndOwner = dialog;
  ofn.lpstrFilter = filter.c_str();
  ofn.nFilterIndex = 1;
  ofn.lpstrFile = file;
  ofn.nMaxFile = QMSTAMP_FILE_CCH;
  ofn.lpstrInitialDir = u"C:";
  ofn.lpstrDefExt = u".bmp";
  ofn.Flags = OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST | OFN_NOREADONLYRETURN | UI_OFN_NONETWORKBUTTON;
  // A cancelled or failed dialog leaves the path unchanged.
  if (!GetOpenFileNameW(&ofn)) return result;
  if (!msg->pDevmode ||
      !setText(kPath, msg->pDevmode, msg->pPrinterData, file, QMSTAMP_FILE_CCH * sizeof(WCHAR))) {
    MessageBoxW(dialog, u"Error", u"Message", MB_OK);
    return result;
  }
  SetDlgItemTextW(dialog, kPathEdit, file);
  // The path edit takes the chosen path as its accepted text, and the
  // preview shows the file.
  const WORD changed[] = {kPath};
  uiAddChangedId(msg, changed, 1);
  requestUpdate(msg, row);
  return result;
}

INT uiBitmapString(MsgInfo* msg, UINT message, WPARAM wParam, LPARAM lParam, const ControlTbl* row,
                   LPVOID param) {
  // Updates that do not concern the path are skipped, so they cannot replace a path still being
  // typed.
  if (message == UI_MSG_UPDATE && !isChanged(msg, kPath)) return 0;
  HWND dialog = uiGetDlgHWnd(msg);
  const bool killFocus = message == WM_COMMAND && HIWORD(wParam) == EN_KILLFOCUS;
  if (killFocus && dialog) {
    HWND preview = GetDlgItem(dialog, 1470);
    if (preview) {
      InvalidateRect(preview, nullptr, TRUE);
      UpdateWindow(preview);
    }
  }
  const INT result = uiCallCommonFunc(msg, message, wParam, lParam, row, param);
  const bool changed = typedWhileFocused(msg, message, wParam, kPath, gPathAtFocus);
  if (!changed || !dialog || focusWentTo(lParam, dialog, kBitmapDefaultBtn)) return result;
  WCHAR path[QMSTAMP_FILE_CCH] = {};
  // Puts the stored path back into the edit, so that the field shows what the settings hold after
  // the common handler has processed it.
  if (getText(kPath, msg->pDevmode, msg->pPrinterData, path, QMSTAMP_FILE_CCH))
    SetDlgItemTextW(dialog, kPathEdit, path);
  return result;
}

// ---- font list -----------------------------------------------------------------------------

namespace {

constexpr WORD kFontFaces[] = {305, 358};  // the stamp's and the header's face

// Compares the characters, not the pointers, and distinguishes upper and lower case.
bool sameFace(LPCWSTR a, LPCWSTR b) { return std::u16string_view(a) == std::u16string_view(b); }

}  // namespace

// Builds the font choices for both face settings from the TrueType and device fonts and keeps the
// LOGFONTW array in UiData. Returns 1 when all of it exists; on 0 no new list is stored. It has to
// run before the rows are displayed, as the face list takes its lines from these choices.
INT uiStampMakeLogfontlist(MsgInfo* msg) {
  HWND dialog = uiGetDlgHWnd(msg);
  UiData* ui = dialog ? uiGetUiData(dialog) : nullptr;
  if (!ui) return 0;
  // A page shown again without having been left keeps one list only.
  if (ui->pLogFont) uiStampDeleteLogfontlist(msg);
  CdddHandle* cddd = msg->hCddd ? msg->hCddd : ui->hCddd;
  StampFontInfo* info = uiCom_GetStampFontInfo(cddd);
  if (!info) return 0;
  // Room for at least one entry, so that a printer without TrueType fonts still gets a block: a
  // non-null pLogFont is what uiStampDeleteLogfontlist takes as the sign that there are choices to
  // free.
  auto* fonts =
      (LOGFONTW*)GlobalAlloc(GPTR, sizeof(LOGFONTW) * (info->wTrueTypeNum ? info->wTrueTypeNum : 1));
  if (!fonts) {
    uiCom_FreeStampFontInfo(info);
    return 0;
  }
  // Vertical fonts draw every character turned on its side: never offered.
  std::vector<LPCWSTR> names;
  DWORD count = 0;
  // Stops at the end of the chain or at the allocated number, whichever comes first. Skipped
  // vertical fonts do not raise count, so the entries stay contiguous and count can be smaller
  // than wTrueTypeNum.
  for (StampFontNode* node = info->pFirst; node && count < info->wTrueTypeNum; node = node->pNext) {
    if (uiStampIsVerticalFont(node->lf.lfFaceName)) continue;
    fonts[count] = node->lf;
    fonts[count].lfFaceName[LF_FACESIZE - 1] = 0;
    // Holds a pointer into the array, which is not moved afterwards; the device names below point
    // into info. Both must therefore stay allocated until the choices are made.
    names.push_back(fonts[count++].lfFaceName);
  }
  // Device fonts come after the TrueType fonts, and a name already listed is left out: if Arial
  // exists as both, it appears once, in its TrueType place. Device names have no entry in the
  // LOGFONTW array, so names can be longer than count.
  for (WORD i = 0; i < info->wDeviceNum; ++i) {
    LPCWSTR name = info->pDeviceName[i];
    if (!name[0] || uiStampIsVerticalFont(name)) continue;
    bool listed = false;
    for (LPCWSTR n : names) listed = listed || sameFace(n, name);
    if (!listed) names.push_back(name);
  }
  HINSTANCE resource = uiGetDlgHInst(dialog);
  bool ok = true;
  size_t made = 0;
  for (WORD id : kFontFaces) {
    if (uiTabSelInfoMakeTbl(dialog, resource, cddd, id, (INT)names.size(), names.data(), nullptr) != 0) {
      ok = false;
      break;
    }
    ++made;
  }
  // The choices hold copies of the names.
  uiCom_FreeStampFontInfo(info);
  // Undoes just the choices already made: if the second face setting fails, made is 1 and only
  // those of 305 are freed. The page is then in the same state as without a list.
  if (!ok) {
    for (size_t i = 0; i < made; ++i) uiTabFreeSelInfoByAppointDdmId(dialog, kFontFaces[i]);
    GlobalFree(fonts);
    ui->pLogFont = nullptr;
    ui->dwLogFontNum = 0;
    return 0;
  }
  ui->pLogFont = fonts;
  ui->dwLogFontNum = count;
  return 1;
}

// The counterpart of uiStampMakeLogfontlist; calling it again is harmless, because the second call
// finds no list and returns 1.
INT uiStampDeleteLogfontlist(MsgInfo* msg) {
  HWND dialog = uiGetDlgHWnd(msg);
  UiData* ui = dialog ? uiGetUiData(dialog) : nullptr;
  if (!ui) return 0;
  // Only a list this page made holds a share of the face choices.
  if (!ui->pLogFont) return 1;
  LParamTbl* table = uiTabGetUiLParamTblPtr(dialog);
  // Constraint entries for the faces go together with the choices. They are held in the runtime
  // table, which may be absent.
  for (WORD id : kFontFaces) {
    uiTabFreeSelInfoByAppointDdmId(dialog, id);
    if (table && table->pRuntime) uiTabFreeConstInfoByAppointDdmId(id, table->pRuntime->pTabConstInfo);
  }
  GlobalFree(ui->pLogFont);
  ui->pLogFont = nullptr;
  ui->dwLogFontNum = 0;
  return 1;
}

// ---- dialog procedures -----------------------------------------------------------------------

INT_PTR CALLBACK uiDlgStampNew(HWND w, UINT m, WPARAM wp, LPARAM lp) {
  // The number selects the editor: it arrives as iDlgNo in the handlers and must match the
  // DialogBox entry of the button that opens this dialog.
  return uiMsg_Dispatch(w, m, wp, lp, 18, UI_WND_CHILDDLG);
}
INT_PTR CALLBACK uiDlgStampEdit(HWND w, UINT m, WPARAM wp, LPARAM lp) {
  return uiMsg_Dispatch(w, m, wp, lp, 19, UI_WND_CHILDDLG);
}
INT_PTR CALLBACK uiDlgBitmapNew(HWND w, UINT m, WPARAM wp, LPARAM lp) {
  return uiMsg_Dispatch(w, m, wp, lp, 40, UI_WND_CHILDDLG);
}
INT_PTR CALLBACK uiDlgBitmapEdit(HWND w, UINT m, WPARAM wp, LPARAM lp) {
  return uiMsg_Dispatch(w, m, wp, lp, 41, UI_WND_CHILDDLG);
}

INT uiDlgStamp_InitDialog(HWND window, UINT message, WPARAM wParam, LPARAM lParam, INT dlgNo,
                          UiDspPrpInfo* info) {
  // The check comes second because it needs the dialog's parameter table and working settings, and
  // returns without doing anything if they are absent. Its result does not influence the opening
  // of the page.
  const INT result = uiMsg_InitDialogRoot(window, message, wParam, lParam, dlgNo, info);
  uiStampCheck(window);
  return result;
}

INT uiDlgStamp_SetActive(HWND window, UINT message, WPARAM wParam, LPARAM lParam, INT dlgNo,
                         UiDspPrpInfo* info) {
  // The fonts come first: the root handler displays the rows, and the face choices must exist by
  // then.
  if (info && info->pMsgInfo) uiStampMakeLogfontlist(info->pMsgInfo);
  return uiMsg_SetActive(window, message, wParam, lParam, dlgNo, info);
}

INT uiDlgStamp_KillActive(HWND window, UINT message, WPARAM wParam, LPARAM lParam, INT dlgNo,
                          UiDspPrpInfo* info) {
  const INT result = uiMsg_KillActive(window, message, wParam, lParam, dlgNo, info);
  // A result other than 0 means the page is not being left, so its rows still need the font list.
  if (result == 0 && info && info->pMsgInfo) uiStampDeleteLogfontlist(info->pMsgInfo);
  return result;
}

INT uiDlgStamp_Reset(HWND window, UINT message, WPARAM wParam, LPARAM lParam, INT dlgNo, UiDspPrpInfo* info) {
  const INT result = uiMsg_Reset(window, message, wParam, lParam, dlgNo, info);
  // Cancelling cannot be refused, so the list is freed whatever the result; the base handler has
  // finished with the page by then.
  if (info && info->pMsgInfo) uiStampDeleteLogfontlist(info->pMsgInfo);
  return result;
}

INT uiDlgStamp_Apply(HWND window, UINT message, WPARAM wParam, LPARAM lParam, INT dlgNo, UiDspPrpInfo* info) {
  const INT result = uiMsg_Apply(window, message, wParam, lParam, dlgNo, info);
  // Freed only after a successful apply; a refused one leaves the page in use.
  if (result == 0 && info && info->pMsgInfo) uiStampDeleteLogfontlist(info->pMsgInfo);
  return result;
}

INT_PTR CALLBACK uiDlgStamp(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  UiMsgFnc handler = nullptr;
  WORD slot = 0;
  // Messages without a handler are answered with 0, which leaves them to the dialog manager.
  if (!uiMsg_GetMsgFncTemplete(message, wParam, lParam, UI_WND_ROOT, &handler, &slot)) return 0;
  // Each call puts the page's own function in place of the standard one if the message belongs to
  // that slot. Each replacement calls the standard root handler itself, so nothing of the ordinary
  // processing is lost.
  uiMsg_ReplaceMsgFnc(uiDlgStamp_InitDialog, 1, &handler, slot);
  uiMsg_ReplaceMsgFnc(uiDlgStamp_SetActive, 2, &handler, slot);
  uiMsg_ReplaceMsgFnc(uiDlgStamp_KillActive, 3, &handler, slot);
  uiMsg_ReplaceMsgFnc(uiDlgStamp_Reset, 4, &handler, slot);
  uiMsg_ReplaceMsgFnc(uiDlgStamp_Apply, 5, &handler, slot);
  return uiMsg_CallMsgFnc(window, message, wParam, lParam, 17, UI_WND_ROOT, handler);
}
