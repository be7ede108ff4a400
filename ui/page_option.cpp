/*
 * Runs the options page, dialog 6, where the user sets the installed options and the paper size,
 * orientation, type and type name of a selected tray. The table at the end ties the controls to
 * the settings they may show; a control that serves several settings holds a display position in
 * its list, and the handlers move that position when the page is activated or updated. The
 * handlers do their own work around a call to the common control handler in the message record, so
 * what must be in place before drawing comes before that call and corrections come after it. The
 * working settings are the shared state: the query button writes the device's answers into them,
 * rebuilds the tray paper lists and refreshes the page.
 */
#include "page_option.h"

#include <string>
#include <vector>

#include "ctl_button.h"
#include "ctl_edit.h"
#include "ctl_lbcb.h"
#include "defaults/cdm_values.h"
#include "plat/controls.h"
#include "plat/prsht.h"
#include "settings/ddm_access.h"
#include "ui_bmp.h"
#include "ui_ctltbl.h"
#include "ui_data.h"
#include "ui_dspcom.h"
#include "ui_dvq.h"
#include "ui_update.h"

namespace {

constexpr INT kDlgNo = 6, kOptionList = 1046, kPaperTypeCombo = 1741, kNameEdit = 1752, kNameTitle = 1748;
// The first tray paper id and the tray count must match the size table below: 0x1801 to 0x180F,
// one setting per tray.
constexpr WORD kFirstTrayPaper = 0x1801, kTrays = 15, kEmptyEntry = 0x9029, kModel = 0x103, kDeviceName = 0x1;
// Constraint actions as the UI tables report them; an action of 0 puts no constraint on an entry.
constexpr WORD kHidden = 6, kDisabled = 1;

// Hands the message on to the common control handler and returns its result, or 0 when the record
// has none.
INT chain(MsgInfo* msg, UINT message, WPARAM wParam, LPARAM lParam, const ControlTbl* row, LPVOID param) {
  return msg->pfnCommon ? msg->pfnCommon(msg, message, wParam, lParam, row, param) : 0;
}

// Only WM_NOTIFY carries an NMHDR in lParam, so other messages yield 0 without the pointer being
// touched.
UINT notifyCode(UINT message, LPARAM lParam) {
  return message == WM_NOTIFY && lParam ? reinterpret_cast<const NMHDR*>(lParam)->code : 0;
}

// The two moments at which a row must choose again which of its settings it shows. The cast is
// needed because property sheet codes are negative while the notification code is unsigned.
bool isShow(UINT message, LPARAM lParam) {
  return message == UI_MSG_UPDATE || notifyCode(message, lParam) == (UINT)PSN_SETACTIVE;
}

// On failure the output stays untouched, so callers preset it to the value they want to see in
// that case.
bool readNumber(const MsgInfo* msg, WORD id, DWORD* out) {
  WORD type = 0;
  DWORD size = 0;
  DWORD_PTR v = 0;
  if (ddm_GetValue(id, msg->pDevmode, msg->pPrinterData, &type, &size, &v) != 0) return false;
  *out = cdmDmConvertDWORD(type, &v);
  return true;
}

// Type 6 marks text, for which the value itself is the string pointer. A failed read or another
// type gives null, which callers must handle.
LPCWSTR readText(const MsgInfo* msg, WORD id) {
  WORD type = 0;
  DWORD size = 0;
  DWORD_PTR v = 0;
  if (ddm_GetValue(id, msg->pDevmode, msg->pPrinterData, &type, &size, &v) != 0 || type != 6) return nullptr;
  return reinterpret_cast<LPCWSTR>(v);
}

// Moves the row to the given setting. A setting missing from the row's list leaves the position as
// it was.
void showPos(MsgInfo* msg, const ControlTbl* row, WORD settingId) {
  INT pos = 0;
  if (uiSerchDispInfoNum(row, settingId, &pos)) uiTabSetDspPos(msg->hWnd, row, pos);
}

void remakeTrayPapers(HWND dialog) {
  for (WORD i = 0; i < kTrays; ++i) uiSelectinfoReMake(dialog, kDlgNo, (WORD)(kFirstTrayPaper + i));
}

// Stores one answer directly into the working settings.
void storeItem(MsgInfo* msg, const DvqItemInfo& item) {
  if (!item.wDdmId) return;
  // Text is handed over as the address of a string pointer with size -1, a number as the address
  // of its value with its own size and type.
  if (item.wType == 6) {
    LPCWSTR text = reinterpret_cast<LPCWSTR>(item.value);
    cdm_SetValue(item.wDdmId, msg->pDevmode, msg->pPrinterData, -1, 6, &text);
  } else {
    cdm_SetValue(item.wDdmId, msg->pDevmode, msg->pPrinterData, (INT)item.dwSize, item.wType, &item.value);
  }
}

// A tray-module count outside 2 .. items + 1 becomes the setting's default.
DWORD_PTR trayModuleCount(MsgInfo* msg, DWORD_PTR value) {
  cdmSelectInfo* info = uiTabGetSelInfoTblPtr(msg, OPT_TRAY_MODULES);
  // A list of 3 entries accepts 2 to 4. Without a list only the lower bound has effect, and the
  // signed comparison rejects values such as 0xFFFFFFFF.
  const LONG upper = info ? info->count + 1 : 0x7FFFFFFF;
  if ((LONG)value >= 2 && (LONG)value <= upper) return value;
  DWORD_PTR fallback = value;
  WORD type = 0, err = 0;
  if (cdddGetDefaultDataInfo(msg->hCddd, OPT_TRAY_MODULES, &fallback, &type, &err)) {
    // The number is copied out before the default data is released.
    const DWORD_PTR v = fallback;
    cdddGetDefaultDataFree(fallback, type);
    return v;
  }
  return value;
}

}  // namespace

// Combo 3742 shows the values of the option picked in list box 1046. Its position has to move
// before the common handler runs, so that the handler works on the newly picked option.
INT uiOptConfigListShowChange(MsgInfo* msg, UINT message, WPARAM wParam, LPARAM lParam, const ControlTbl* row,
                              LPVOID param) {
  if (!msg || !row) return 0;
  if (isShow(message, lParam))
    uiTabChangedDspInfoTblPosByOtherCtlId(msg->hWnd, msg, row, kDlgNo, kOptionList);
  return chain(msg, message, wParam, lParam, row, param);
}

INT uiOptTraySettingList(MsgInfo* msg, UINT message, WPARAM wParam, LPARAM lParam, const ControlTbl* row,
                         LPVOID param) {
  if (!msg || !row) return 0;
  const bool activating = notifyCode(message, lParam) == (UINT)PSN_SETACTIVE;
  // The tray paper lists are rebuilt before the common handler processes the activation.
  if (activating) remakeTrayPapers(msg->hWnd);
  INT result = chain(msg, message, wParam, lParam, row, param);
  if (activating) {
    // LB_SETCURSEL sends no selection notification, so the matching setting has to be written by
    // the code below.
    SendDlgItemMessageW(msg->hWnd, row->iResId, LB_SETCURSEL, 0, 0);
    cdmSelectInfo* info = uiTabGetSelInfoTblPtr(msg, OPT_SELECTED_TRAY);
    // Stores the first tray that is neither disabled nor hidden: with actions 6, 1 and 0 the third
    // entry's value is taken. If no entry qualifies, the setting keeps its value.
    for (INT i = 0; info && i < info->count; ++i) {
      WORD action = 0;
      if (!uiTabGetItemConstAction(msg->hWnd, OPT_SELECTED_TRAY, i, &action, nullptr)) continue;
      if (action == kDisabled || action == kHidden) continue;
      // The value is narrowed to a WORD because it is stored as a 2-byte item of type 3.
      WORD value = (WORD)info->items[i].value;
      cdm_SetValue(OPT_SELECTED_TRAY, msg->pDevmode, msg->pPrinterData, 2, 3, &value);
      uiGetDmIdData(msg, row);
      break;
    }
  }
  return result;
}

// Serves the size, orientation and type combos alike. The selected tray is translated into three
// setting ids, and the control's own id picks the one to show. If the tray cannot be read or
// translated, the position stays where it was.
INT uiOptSelChange(MsgInfo* msg, UINT message, WPARAM wParam, LPARAM lParam, const ControlTbl* row,
                   LPVOID param) {
  if (!msg || !row) return 0;
  if (isShow(message, lParam)) {
    DWORD tray = 0;
    WORD paperSize = 0, orientation = 0, paperType = 0;
    if (readNumber(msg, OPT_SELECTED_TRAY, &tray) &&
        uiDvqDsp_GetTraySettingFuncId((WORD)tray, &paperSize, &orientation, &paperType)) {
      const WORD mine = row->iResId == 1743 ? paperSize : row->iResId == 1744 ? orientation : paperType;
      showPos(msg, row, mine);
      if (row->iResId == 1743) {
        // The custom size can only be kept, never chosen.
        DWORD current = 0;
        // The constraint on the custom entry depends on this tray's present size, so it is worked
        // out again at each show; a failed read leaves 0 here.
        readNumber(msg, paperSize, &current);
        cdmSelectInfo* info = uiTabGetSelInfoTblPtr(msg, paperSize);
        for (INT i = 0; info && i < info->count; ++i)
          if (info->items[i].value == DVQ_PAPER_CUSTOM)
            uiTabSetConstInfoByAppointDdmId(msg->hWnd, paperSize, i,
                                            current == DVQ_PAPER_CUSTOM ? 0 : kDisabled);
      }
    }
  }
  return chain(msg, message, wParam, lParam, row, param);
}

// Works in two steps around the common handler: first it picks the name setting that belongs to
// the paper type now shown, then it adjusts the state of the edit and its title.
INT uiOptPaperKindNameEditChange(MsgInfo* msg, UINT message, WPARAM wParam, LPARAM lParam,
                                 const ControlTbl* row, LPVOID param) {
  if (!msg || !row) return 0;
  const bool show = isShow(message, lParam);
  bool named = false;
  if (show) {
    WORD nameSetting = 0;
    const ControlTbl* typeRow = uiSameIdTbl(msg->hWnd, kDlgNo, kPaperTypeCombo);
    // Takes the setting the type combo shows at this moment, so the result is right only once that
    // combo has moved to the selected tray.
    const WORD typeSetting = typeRow ? uiTab_GetNowFuncID(msg->hWnd, typeRow) : 0;
    DWORD type = 0;
    named = typeSetting && readNumber(msg, typeSetting, &type) &&
            uiDvqDsp_GetPaperTypeNameFuncId((WORD)type, &nameSetting);
    // Types without a name of their own fall back to 0x9029, the first entry of the row's list.
    showPos(msg, row, named ? nameSetting : kEmptyEntry);
  }
  INT result = chain(msg, message, wParam, lParam, row, param);
  if (show) {
    const ControlTbl* typeRow = uiSameIdTbl(msg->hWnd, kDlgNo, kPaperTypeCombo);
    WORD action = 0;
    HWND edit = GetDlgItem(msg->hWnd, kNameEdit), title = GetDlgItem(msg->hWnd, kNameTitle);
    // When the type combo is hidden, the name edit and its title go with it.
    if (typeRow && uiGetNowFuncConst(msg->hWnd, typeRow, &action, nullptr) && action == kHidden) {
      if (edit) ShowWindow(edit, SW_HIDE);
      if (title) ShowWindow(title, SW_HIDE);
    } else {
      // Typing a name needs both a type that has one and permission; the title depends on the type
      // alone.
      if (edit) EnableWindow(edit, named && msg->dwPermission);
      if (title) EnableWindow(title, named);
      // Done after the common handler, so that no text it put there stays in an edit without a
      // name setting.
      if (!named && edit) SetWindowTextW(edit, u"");
    }
  }
  return result;
}

// Overwrites the stored network address when the setting that changed is one the search function
// recognises, and does so before the common handler runs.
INT uiOptDispNetworkAddress(MsgInfo* msg, UINT message, WPARAM wParam, LPARAM lParam, const ControlTbl* row,
                            LPVOID param) {
  if (!msg || !row) return 0;
  if (message == UI_MSG_UPDATE && uiDvqDsp_SearchChangedId(uiGetChangedID(msg))) {
    LPCWSTR empty = u"";
    cdm_SetValue(OPT_NETWORK_ADDRESS, msg->pDevmode, msg->pPrinterData, -1, 6, &empty);
    uiGetDmIdData(msg, row);
  }
  return chain(msg, message, wParam, lParam, row, param);
}

// Asks the device for its configuration and takes the answers over. The common handler sees each
// message first; the rest runs only on a click of the query button.
INT uiOptBtnGetInfoByDVQ(MsgInfo* msg, UINT message, WPARAM wParam, LPARAM lParam, const ControlTbl* row,
                         LPVOID param) {
  if (!msg || !row) return 0;
  INT result = chain(msg, message, wParam, lParam, row, param);
  if (message != WM_COMMAND || LOWORD(wParam) != OPT_QUERY_BUTTON || HIWORD(wParam) != BN_CLICKED)
    return result;
  HWND dialog = msg->hWnd;
  SetDlgItemTextW(dialog, OPT_ADDRESS_EDIT, u"");
  // A string cannot be built from a null pointer, hence the fallback. The copies also keep both
  // names independent of the settings while the query runs.
  const std::u16string model = readText(msg, kModel) ? readText(msg, kModel) : u"";
  const std::u16string device = readText(msg, kDeviceName) ? readText(msg, kDeviceName) : u"";
  // The user-defined papers the device may report.
  INT count = 0;
  // Called with null outputs, the function delivers just the number of papers.
  uiDvqDsp_GetUserDefSizeData(&count, nullptr, nullptr, nullptr, nullptr, nullptr);
  std::vector<DvqUserPaper> papers;
  for (INT i = 1; i <= count; ++i) {
    // The index is passed by address, so a copy protects the loop counter. Indexes start at 1, and
    // papers that cannot be read are left out, so the list may be shorter than the count.
    INT index = i;
    DvqUserPaper p{};
    LPCWSTR name = nullptr;
    if (uiDvqDsp_GetUserDefSizeData(&index, msg->pPrinterData, &p.wPaperId, &p.wWidth, &p.wLength, &name))
      papers.push_back(p);
  }
  UiData* ui = uiGetUiData(dialog);
  DvqInfo* info = nullptr;
  // A failed query ends here, before any answer has been stored.
  if (!DvqCtl_GetInfo(dialog, msg->hCddd, ui ? ui->pPortName : nullptr, model.c_str(), device.c_str(),
                      (INT)papers.size(), papers.data(), &info) ||
      !info)
    return result;
  if (info->pAddress) storeItem(msg, *info->pAddress);
  // The large-capacity option decides whether a tray-module count is taken,
  // whichever list brings the count.
  DWORD_PTR largeOption = 0;
  // Scanned before any list is applied, since a tray-module count may come ahead of the option in
  // this list. If the option is absent the value stays 0 and counts are dropped; if it is repeated
  // the last one wins.
  for (WORD i = 0; i < info->wFirstNum; ++i)
    if (info->pFirst[i].wDdmId == OPT_LARGE_OPTION) largeOption = info->pFirst[i].value;
  // Returns false for an item that must be skipped. It corrects the caller's copy, so the answer
  // record itself stays unchanged.
  auto takeTrayModules = [&](DvqItemInfo& item) {
    if (item.wDdmId != OPT_TRAY_MODULES) return true;
    if (largeOption == 0) return false;
    item.value = trayModuleCount(msg, item.value);
    return true;
  };
  // This list goes through uiSetRightData, unlike the next two, which are stored directly. The
  // list of changed ids it may return belongs to this code and must be freed.
  for (WORD i = 0; i < info->wFirstNum; ++i) {
    DvqItemInfo item = info->pFirst[i];
    if (!item.wDdmId || !takeTrayModules(item)) continue;
    DmData dm{item.wDdmId, item.wType, item.dwSize, 0};
    uiTabDmDataRenewalData(msg, &dm);
    WORD* changed = nullptr;
    if (uiSetRightData(msg, nullptr, &dm, nullptr, &item.value, &changed) == 1 && changed)
      GlobalFree(changed);
  }
  for (WORD i = 0; i < info->wSecondNum; ++i) {
    DvqItemInfo item = info->pSecond[i];
    if (takeTrayModules(item)) storeItem(msg, item);
  }
  for (WORD i = 0; i < info->wTrayNum; ++i) {
    DvqItemInfo item = info->pTray[i];
    if (takeTrayModules(item)) storeItem(msg, item);
  }
  // The type is checked first because the value is a string pointer only for type 6.
  if (info->pAddress && info->pAddress->wType == 6 && info->pAddress->value)
    SetDlgItemTextW(dialog, OPT_ADDRESS_EDIT, reinterpret_cast<LPCWSTR>(info->pAddress->value));
  // The paper lists are rebuilt once all answers are stored and before the page is redrawn.
  remakeTrayPapers(dialog);
  uiSetUpDateMsgInfo(msg, 0, nullptr, row);
  uiUpdateDisplay(msg, nullptr);
  // The record is read up to the address text above, so it is released last.
  DvqCtl_DelInfo(info);
  return result;
}

// ---- Tables --------------------------------------------------------------------------------

namespace {

// Shared by list box 1046 and combo 3742, so both cover the same settings in the same order. The
// order is not numeric (0x1422 stands between 0x1018 and 0x1019), so a position cannot be computed
// from an id.
const DspInfo kOptions[] = {
    {0x110A, 3}, {0x1002, 3}, {0x1003, 3}, {0x1004, 3}, {0x1005, 3}, {0x1006, 3}, {0x1007, 3}, {0x1009, 3},
    {0x100A, 3}, {0x100B, 3}, {0x100C, 3}, {0x100D, 3}, {0x100E, 3}, {0x100F, 3}, {0x1010, 3}, {0x1012, 3},
    {0x1013, 3}, {0x1014, 3}, {0x1015, 3}, {0x1016, 3}, {0x1017, 3}, {0x1018, 3}, {0x1422, 3}, {0x1019, 3},
    {0x101A, 3}, {0x1426, 3}, {0x101C, 3}, {0x101D, 3}, {0x1011, 3}, {0x101E, 3}, {0x101F, 3}, {0x1020, 3},
    {0x1101, 3}, {0x1102, 3}, {0x1103, 3}, {0x1104, 3}, {0x1106, 3}};
// Stops the build when an entry is added or dropped without this number being changed.
static_assert(sizeof(kOptions) / sizeof(kOptions[0]) == 37);
const DspInfo kTray[] = {{OPT_SELECTED_TRAY, 3}};
// The size, orientation and type tables run in parallel with 15 entries each: position 0 holds
// 0x1801, 0x1810 and 0x181F, and position 14 holds 0x180F, 0x181E and 0x182D.
const DspInfo kSizes[] = {{0x1801, 3}, {0x1802, 3}, {0x1803, 3}, {0x1804, 3}, {0x1805, 3},
                          {0x1806, 3}, {0x1807, 3}, {0x1808, 3}, {0x1809, 3}, {0x180A, 3},
                          {0x180B, 3}, {0x180C, 3}, {0x180D, 3}, {0x180E, 3}, {0x180F, 3}};
const DspInfo kOrients[] = {{0x1810, 3}, {0x1811, 3}, {0x1812, 3}, {0x1813, 3}, {0x1814, 3},
                            {0x1815, 3}, {0x1816, 3}, {0x1817, 3}, {0x1818, 3}, {0x1819, 3},
                            {0x181A, 3}, {0x181B, 3}, {0x181C, 3}, {0x181D, 3}, {0x181E, 3}};
const DspInfo kTypes[] = {{0x181F, 3}, {0x1820, 3}, {0x1821, 3}, {0x1822, 3}, {0x1823, 3},
                          {0x1824, 3}, {0x1825, 3}, {0x1826, 3}, {0x1827, 3}, {0x1828, 3},
                          {0x1829, 3}, {0x182A, 3}, {0x182B, 3}, {0x182C, 3}, {0x182D, 3}};
// The leading 0x9029 is what the edit moves to for a paper type without a name; removing it would
// leave the previous name setting in place.
const DspInfo kNames[] = {{0x9029, 3}, {0x1901, 3}, {0x1902, 3}, {0x1903, 3}, {0x1904, 3}, {0x1905, 3}};
const DspInfo kQuery[] = {{0x901F, 3}};
const DspInfo kAddress[] = {{OPT_NETWORK_ADDRESS, 3}};
const DspInfo kMemory[] = {{0x2012, 3}};
const DspInfo kTrayCaps[] = {{0x1201, 3}, {0x1202, 3}, {0x1203, 3}, {0x1204, 3}, {0x1206, 3}, {0x1207, 3},
                             {0x1208, 3}, {0x1209, 3}, {0x120A, 3}, {0x120B, 3}, {0x1205, 3}, {0x120F, 3}};

const UINT kNameRange1[] = {9229, 0};
const UINT kAddressRange1[] = {9230, 0};
EditInfo gNameEdit{UI_EDIT_TEXT | UI_EDIT_STRCHECK | UI_EDIT_EMPTYOK, 24, &EditStrPaperKindName, nullptr,
                   UI_EDITCHK_KILLACTIVE | UI_EDITCHK_KILLFOCUS | UI_EDITCHK_OK};
EditInfo* gNameTbl[] = {&gNameEdit};
// Unlike the name edit, this one asks for no string check and names no moment for checking.
EditInfo gAddressEdit{UI_EDIT_TEXT, 22, &EditStrNetworkAddress, nullptr, 0};
EditInfo* gAddressTbl[] = {&gAddressEdit};
const LbCbParam kOptionsList{
    UI_LBCB_MODE_MANY, UI_LBCB_COL_NAME | UI_LBCB_COL_VALUE, 110, UI_LBCB_DBLCLK | UI_LBCB_BITMAP, nullptr,
    {nullptr}};
const ButtonParam kQueryButton{UI_BTN_NONE, nullptr, 0, 0};

// Valid for true arrays only; a pointer would give a wrong count without an error.
#define N(a) (DWORD)(sizeof(a) / sizeof((a)[0]))

}  // namespace

EditStr EditStrPaperKindName{kNameRange1, nullptr, nullptr, nullptr, 425, 0};
EditStr EditStrNetworkAddress{kAddressRange1, nullptr, nullptr, nullptr, UI_ID_NONE, 0};

// A setting that a handler selects must be in its row's array, or the display position does not
// move. The list box and combo for the options must keep using the same array, and the declared
// size of 13 has to follow the number of rows.
const ControlTbl UiIdTblOption[13] = {
    {kOptionList, N(kOptions), kOptions, UI_CTL_LISTBOX, nullptr, (LPVOID)&kOptionsList, UI_ID_NONE,
     UI_ID_NONE, nullptr},
    {3742, N(kOptions), kOptions, UI_CTL_COMBOBOX, uiOptConfigListShowChange, (LPVOID)&LbCbNormal, 3741, 9088,
     nullptr},
    {1310, 0, nullptr, 0, uiBitmap, nullptr, UI_ID_NONE, UI_ID_NONE, nullptr},
    {OPT_TRAY_LIST, N(kTray), kTray, UI_CTL_LISTBOX, uiOptTraySettingList, (LPVOID)&LbCbPapTrayLst, 1740,
     9089, nullptr},
    {1743, N(kSizes), kSizes, UI_CTL_COMBOBOX, uiOptSelChange, (LPVOID)&LbCbNormal, 1745, 9090, nullptr},
    {1744, N(kOrients), kOrients, UI_CTL_COMBOBOX, uiOptSelChange, (LPVOID)&LbCbNormal, 1746, 9091, nullptr},
    {kPaperTypeCombo, N(kTypes), kTypes, UI_CTL_COMBOBOX, uiOptSelChange, (LPVOID)&LbCbNormal, 1747, 9092,
     nullptr},
    {kNameEdit, N(kNames), kNames, UI_CTL_EDIT, uiOptPaperKindNameEditChange, (LPVOID)gNameTbl, UI_ID_NONE,
     UI_ID_NONE, nullptr},
    {OPT_QUERY_BUTTON, N(kQuery), kQuery, UI_CTL_BUTTON, uiOptBtnGetInfoByDVQ, (LPVOID)&kQueryButton,
     UI_ID_NONE, UI_ID_NONE, nullptr},
    {1738, N(kQuery), kQuery, UI_CTL_DUMMY, nullptr, nullptr, UI_ID_NONE, UI_ID_NONE, nullptr},
    {OPT_ADDRESS_EDIT, N(kAddress), kAddress, UI_CTL_EDIT, uiOptDispNetworkAddress, (LPVOID)gAddressTbl, 1751,
     UI_ID_NONE, nullptr},
    {UI_ID_NONE, N(kMemory), kMemory, 0, nullptr, nullptr, UI_ID_NONE, UI_ID_NONE, nullptr},
    {1189, N(kTrayCaps), kTrayCaps, 0, nullptr, nullptr, UI_ID_NONE, UI_ID_NONE, nullptr},
};
