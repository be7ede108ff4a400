/*
 * Handlers that tie simple dialog controls (check boxes, radio buttons, scroll bars, up-downs,
 * trackbars, texts, icons) to the setting of their table row. When a page becomes active or an
 * update message arrives, a handler reads the row's current value or select item, puts it into the
 * control and applies the constraint action. User input takes the opposite path: the control's
 * state becomes a device value that goes through store(), which records the result as the control
 * return and, on 1, requests the display update. Any other result leaves the control out of step
 * with the data, so the input functions redraw it, most of them on 2. Ranges are set at page
 * activation only, before the first position, and a range and its position must use the same shift
 * or unit.
 */
#include "ctl_simple.h"

#include <string>

#include "constraint/constraint.h"
#include "ctl_edit.h"
#include "defaults/cdm_values.h"
#include "plat/controls.h"
#include "plat/prsht.h"
#include "selitem/selitem.h"
#include "settings/ddm_access.h"
#include "ui_ctltbl.h"
#include "ui_update.h"
#include "util/ordered_sprintf.h"
#include "util/uicom.h"

namespace {

// Null for a missing dialog, a null row or a row without a control number. The handlers test this
// first, so such a row simply ignores messages.
HWND controlOf(const MsgInfo* msg, const ControlTbl* row) {
  HWND dialog = uiGetDlgHWnd(msg);
  return dialog && row && row->iResId != UI_ID_NONE ? GetDlgItem(dialog, row->iResId) : nullptr;
}

// A null lParam gives 0, which matches none of the PSN_ codes compared here, as those are negative
// numbers cast to UINT.
UINT notifyCode(LPARAM lParam) { return lParam ? reinterpret_cast<const NMHDR*>(lParam)->code : 0; }

// True for the two occasions on which a control must show the stored value afresh: an update
// message and the activation of its page.
bool isShow(UINT message, LPARAM lParam) {
  return message == UI_MSG_UPDATE || (message == WM_NOTIFY && notifyCode(lParam) == (UINT)PSN_SETACTIVE);
}

// The current value of the row's setting, widened by its type.
bool currentValue(HWND dialog, const ControlTbl* row, LONG* value) {
  DmData* dm = uiGetNowDmData(dialog, row);
  if (!dm) return false;
  *value = cdmDmConvertINT(dm->wType, &dm->value);
  return true;
}

// Stores a value (`value` points to it) for the row's current setting; on 1
// the display update is requested.
INT store(MsgInfo* msg, const ControlTbl* row, LPVOID value) {
  // Answers -1 when the row has no current data; the control return is then left as it was.
  // Otherwise the answer is that of uiSetRightData, which callers compare with 1 (stored, update
  // requested) and 2 (show the old value again).
  DmData* dm = uiGetNowDmData(uiGetDlgHWnd(msg), row);
  if (!dm) return -1;
  WORD* changed = nullptr;
  const INT result = uiSetRightData(msg, nullptr, dm, nullptr, value, &changed);
  // A page's own handler acts on a stored change after the control's.
  uiMsgInf_SetCtrRet(msg, result > 0 ? (DWORD)result : 0);
  if (result == 1) uiSetUpDateMsgInfo(msg, 1, changed, row);
  return result;
}

// User input clears the control return, so that only a store of this message
// tells the page's handler "changed".
void clearOnInput(MsgInfo* msg, UINT message) {
  // Must run before the input is handled. Without it a result left by an earlier message would
  // still be there when this one stores nothing.
  if (message == WM_COMMAND || message == WM_HSCROLL || message == WM_VSCROLL) uiMsgInf_SetCtrRet(msg, 0);
}

// The number is widened to pointer size through DWORD, so a negative value keeps its 32-bit
// pattern in the low half: -1 is passed as 0xFFFFFFFF with the upper half zero.
INT storeNumber(MsgInfo* msg, const ControlTbl* row, LONG value) {
  DWORD_PTR v = (DWORD)value;
  return store(msg, row, &v);
}

// The item conversion between the shown and the stored unit.
LONG convert(INT direction, WORD settingId, WORD type, LONG in) {
  // When uiCalcSetData answers 0 the input is returned unchanged, so a setting without a
  // conversion keeps the same number in both units.
  DWORD source = (DWORD)in, result = 0;
  return uiCalcSetData(direction, settingId, type, &source, &result) ? cdmDmConvertINT(type, &result) : in;
}

// The row's limits in the shown unit.
bool shownLimits(MsgInfo* msg, const ControlTbl* row, DWORD unitFlag, LONG* minimum, LONG* maximum) {
  // The limits come in the stored unit and are converted one by one, only when the control's table
  // asks for it. Without current data they stay unconverted and the answer is still 1.
  if (!uiGetMinMax(msg, row, minimum, maximum)) return false;
  DmData* dm = uiGetNowDmData(uiGetDlgHWnd(msg), row);
  if (unitFlag && dm) {
    *minimum = convert(UICALC_TO_DISPLAY, dm->wDdmId, dm->wType, *minimum);
    *maximum = convert(UICALC_TO_DISPLAY, dm->wDdmId, dm->wType, *maximum);
  }
  return true;
}

// The lower limit is tested first, so it wins for a value below it even if the limits are crossed.
LONG clampTo(LONG v, LONG lo, LONG hi) { return v < lo ? lo : v > hi ? hi : v; }

}  // namespace

// The item recorded for the table position has priority. Only when there is none is the value
// itself searched among the select items. The answer is -1 for a negative position without an
// item, for missing data, and for the spin and input methods, whose values are numbers rather than
// items.
INT uiCtlGetSelItemPos(HWND dialog, const ControlTbl* row, INT pos, const DmData* data) {
  const INT item = uiTabGetDspSelItemPosByAppointTblPos(dialog, row, pos);
  if (item >= 0 || pos < 0) return item;
  const cdmSelectInfo* info = uiGetPosSelInfo(dialog, row, pos);
  const WORD method = cdmGetSelMethod(info);
  if (!info || !data || method == CDM_SELMETHOD_SPIN || method == CDM_SELMETHOD_INPUT) return -1;
  return uiSelectSearchSelPos(info, &data->value, data->wType);
}

INT uiCtlGetNowSelItemPos(HWND dialog, const ControlTbl* row) {
  return uiCtlGetSelItemPos(dialog, row, uiTabGetDspPos(dialog, row), uiGetNowDmData(dialog, row));
}

// ---- Check box ---------------------------------------------------------------------------

INT uiCheckBox(MsgInfo* msg, UINT message, WPARAM wParam, LPARAM lParam, const ControlTbl* row, LPVOID) {
  // Answers 1 only for a WM_COMMAND other than a click; the outcome of the click itself is not
  // passed on, since the control return carries it.
  if (!controlOf(msg, row)) return 0;
  clearOnInput(msg, message);
  if (isShow(message, lParam)) {
    uiCheckBoxDspApply(msg, row);
    return 0;
  }
  if (message != WM_COMMAND) return 0;
  if (HIWORD(wParam) != BN_CLICKED) return 1;
  uiCheckBoxCommand(msg, row);
  return 0;
}

INT uiCheckBoxDspApply(MsgInfo* msg, const ControlTbl* row) {
  HWND dialog = uiGetDlgHWnd(msg);
  if (!controlOf(msg, row)) return 0;
  // Item 0 means on; any other item (the tables have two) shows off.
  const INT pos = uiCtlGetNowSelItemPos(dialog, row);
  // A value that matches no item gives position -1 and therefore also shows as unchecked.
  CheckDlgButton(dialog, row->iResId, pos == 0 ? BST_CHECKED : BST_UNCHECKED);
  uiCheckFuncConst(dialog, row, nullptr);
  return 1;
}

// Reads the mark the button shows after the click and turns it into an item: checked stores the
// device data of item 0, unchecked that of item 1. If store() answers 2, the box is set back from
// the data, which undoes the user's click on screen.
INT uiCheckBoxCommand(MsgInfo* msg, const ControlTbl* row) {
  HWND dialog = uiGetDlgHWnd(msg);
  cdmSelectInfo* info = uiGetNowSelInfo(dialog, row);
  const INT item = IsDlgButtonChecked(dialog, row->iResId) == BST_CHECKED ? 0 : 1;
  const void* value = cdmGetSelectItemDevData(info, item);
  if (!value) return 0;
  if (store(msg, row, const_cast<void*>(value)) == 2) uiCheckBoxDspApply(msg, row);
  return 1;
}

// ---- Radio -------------------------------------------------------------------------------

INT uiRadio(MsgInfo* msg, UINT message, WPARAM wParam, LPARAM lParam, const ControlTbl* row, LPVOID param) {
  // Each button of a group has a row of its own, and they share one RadioTbl. On display a button
  // therefore sets just its own mark and relies on its siblings getting the same message.
  const auto* group = static_cast<const RadioTbl*>(param);
  if (!group || !controlOf(msg, row)) return 0;
  clearOnInput(msg, message);
  if (isShow(message, lParam)) {
    uiRadioDspApply(msg, row, group, 0);
    return 0;
  }
  if (message == WM_COMMAND) return uiRadioCommand(msg, wParam, row, group);
  return 0;
}

// A button's place in pResId is also its select item number, so the order of that table must match
// the order of the setting's items: the third button stands for item 2. -1 means that the button
// is not in the group.
INT uiResMyPos(const ControlTbl* row, const RadioTbl* group) {
  for (DWORD i = 0; row && group && group->pResId && i < group->dwNum; ++i)
    if (group->pResId[i] == row->iResId) return (INT)i;
  return -1;
}

// With `all` 0 only the row's own button is set; with `all` 1 the whole group is. For selected
// item 1 in a group of three, `all` gives off, on, off. If no item is selected (-1), no button is
// marked in either mode.
INT uiRadioDspApply(MsgInfo* msg, const ControlTbl* row, const RadioTbl* group, INT all) {
  HWND dialog = uiGetDlgHWnd(msg);
  if (!group || !group->pResId || !controlOf(msg, row)) return 0;
  const INT selected = uiCtlGetNowSelItemPos(dialog, row);
  if (all) {
    for (DWORD i = 0; i < group->dwNum; ++i)
      CheckDlgButton(dialog, group->pResId[i], (INT)i == selected ? BST_CHECKED : BST_UNCHECKED);
  } else {
    const INT mine = uiResMyPos(row, group);
    CheckDlgButton(dialog, row->iResId, mine >= 0 && mine == selected ? BST_CHECKED : BST_UNCHECKED);
  }
  uiCheckFuncConst(dialog, row, nullptr);
  // Items the constraints disable or hide take their buttons with them.
  const WORD id = uiTab_GetNowFuncID(dialog, row);
  // Runs after the setting's own action has been applied, so an item that is disabled (1) or
  // hidden (6) overrides it for its button. Buttons with other item actions keep the state they
  // have.
  for (DWORD i = 0; id && i < group->dwNum; ++i) {
    WORD action = 0;
    if (uiTabGetItemConstAction(dialog, id, (INT)i, &action, nullptr) && (action == 1 || action == 6))
      uiUpdateDisplayByConstAction(GetDlgItem(dialog, group->pResId[i]), action);
  }
  return 1;
}

// Answers 1 when nothing was tried, 0 once a store was attempted. A button that is not checked is
// ignored, so only the newly chosen one of the group stores.
INT uiRadioCommand(MsgInfo* msg, WPARAM, const ControlTbl* row, const RadioTbl* group) {
  HWND dialog = uiGetDlgHWnd(msg);
  if (!controlOf(msg, row) || IsDlgButtonChecked(dialog, row->iResId) != BST_CHECKED) return 1;
  const void* value = cdmGetSelectItemDevData(uiGetNowSelInfo(dialog, row), uiResMyPos(row, group));
  if (!value) return 1;
  // A click may already have taken the mark off another button, so resetting this one is not
  // enough: the whole group is redrawn.
  if (store(msg, row, const_cast<void*>(value)) == 2) uiRadioDspApply(msg, row, group, 1);
  return 0;
}

// ---- Scroll bar ----------------------------------------------------------------------------

INT uiScroll(MsgInfo* msg, UINT message, WPARAM wParam, LPARAM lParam, const ControlTbl* row, LPVOID param) {
  const auto* scroll = static_cast<const ScrollTbl*>(param);
  if (!scroll || !controlOf(msg, row)) return 0;
  clearOnInput(msg, message);
  // The range is set only here, at activation, and before the position, because a scroll bar
  // limits a position to its current range. Later updates move the thumb alone.
  if (message == WM_NOTIFY && notifyCode(lParam) == (UINT)PSN_SETACTIVE) {
    uiScrollInit(msg, row);
    uiScrollUpdate(msg, row);
    return 0;
  }
  if (message == UI_MSG_UPDATE) {
    uiScrollUpdate(msg, row);
    return 0;
  }
  if (message == WM_HSCROLL || message == WM_VSCROLL) return uiScrollVHscroll(msg, wParam, row, scroll);
  return 0;
}

INT uiScrollInit(MsgInfo* msg, const ControlTbl* row) {
  HWND bar = controlOf(msg, row);
  LONG minimum = 0, maximum = 0;
  if (!bar || !uiGetMinMax(msg, row, &minimum, &maximum)) return 0;
  // A negative minimum is shifted to 0 so that the bar has no negative positions: limits -7 and 7
  // become 0 to 14, while 5 to 20 stay as they are. uiScrollUpdate and the thumb position in
  // uiScrollVHscroll apply the same shift, and all three must agree.
  const LONG shift = minimum < 0 ? minimum : 0;
  SetScrollRange(bar, SB_CTL, (int)(minimum - shift), (int)(maximum - shift), TRUE);
  return 1;
}

INT uiScrollUpdate(MsgInfo* msg, const ControlTbl* row) {
  HWND dialog = uiGetDlgHWnd(msg);
  HWND bar = controlOf(msg, row);
  if (!bar) return 0;
  WORD action = 0;
  uiCheckFuncConst(dialog, row, &action);
  LONG minimum = 0, maximum = 0, value = 0;
  // A disabled or hidden bar keeps its old thumb position; only its state has been changed by the
  // check above.
  if (action == 1 || action == 6 || !uiGetMinMax(msg, row, &minimum, &maximum) ||
      !currentValue(dialog, row, &value))
    return 0;
  // Undoes the offset of the range: with minimum -7 a value of -3 sits at position 4.
  SetScrollPos(bar, SB_CTL, (int)(value - (minimum < 0 ? minimum : 0)), TRUE);
  return 1;
}

namespace {
// The enumerators index the rows of UiScrollCmd, so both must keep the same order. The column is
// the bar's direction: in column 0 SB_LINEUP raises the value, in column 1 SB_LINEDOWN does.
enum ScrollMove { kToMax, kToMin, kUp, kDown, kPageUp, kPageDown, kThumb, kThumbTrack };
// {direction 0 code, direction 1 code} for each move, in the moves' order.
const WORD UiScrollCmd[][2] = {
    {SB_TOP, SB_BOTTOM},
    {SB_BOTTOM, SB_TOP},
    {SB_LINEUP, SB_LINEDOWN},
    {SB_LINEDOWN, SB_LINEUP},
    {SB_PAGEUP, SB_PAGEDOWN},
    {SB_PAGEDOWN, SB_PAGEUP},
    {SB_THUMBPOSITION, SB_THUMBPOSITION},
    {SB_THUMBTRACK, SB_THUMBTRACK},
};
}  // namespace

INT uiScrollVHscroll(MsgInfo* msg, WPARAM wParam, const ControlTbl* row, const ScrollTbl* param) {
  HWND dialog = uiGetDlgHWnd(msg);
  if (!param || !controlOf(msg, row)) return 1;
  const WORD code = LOWORD(wParam);
  const INT column = param->dwDirection ? 1 : 0;
  INT move = -1;
  for (INT i = 0; i < (INT)(sizeof UiScrollCmd / sizeof UiScrollCmd[0]) && move < 0; ++i)
    if (UiScrollCmd[i][column] == code) move = i;
  LONG minimum = 0, maximum = 0, value = 0;
  // A code found in no row of the table, such as SB_ENDSCROLL, ends here with 1 and stores
  // nothing.
  if (move < 0 || !uiGetMinMax(msg, row, &minimum, &maximum) || !currentValue(dialog, row, &value)) return 1;
  // The position arrives as a 16-bit number counted from the shifted range, so the minimum is
  // added back: position 4 with minimum -7 gives -3. It is used only for the two thumb codes.
  const LONG thumb = (LONG)(SHORT)HIWORD(wParam) + (minimum < 0 ? minimum : 0);
  switch (move) {
    case kToMax:
      value = maximum;
      break;
    case kToMin:
      value = minimum;
      break;
    case kUp:
      value += 1;
      break;
    case kDown:
      value -= 1;
      break;
    case kPageUp:
      value += param->wPageStep;
      break;
    case kPageDown:
      value -= param->wPageStep;
      break;
    default:
      value = thumb;
      break;
  }
  // Line and page steps may overshoot, so the limits are applied last: 95 plus a page of 10 with
  // maximum 100 stores 100.
  if (storeNumber(msg, row, clampTo(value, minimum, maximum)) == 2) uiScrollUpdate(msg, row);
  return 0;
}

// ---- Up-down -------------------------------------------------------------------------------

INT uiSpin(MsgInfo* msg, UINT message, WPARAM wParam, LPARAM lParam, const ControlTbl* row, LPVOID param) {
  const auto* spin = static_cast<const SpinTbl*>(param);
  if (!spin || !controlOf(msg, row)) return 0;
  clearOnInput(msg, message);
  // As with the scroll bar, the range must be in place before the position, since an up-down
  // control limits what UDM_SETPOS gives it.
  if (message == WM_NOTIFY && notifyCode(lParam) == (UINT)PSN_SETACTIVE) {
    uiSpinInit(msg, row, spin);
    uiSpinUpdate(msg, row, spin);
    return 0;
  }
  if (message == UI_MSG_UPDATE) {
    uiSpinUpdate(msg, row, spin);
    return 0;
  }
  if (message == WM_VSCROLL) uiSpinVscroll(msg, wParam, row, spin);
  return 0;
}

INT uiSpinInit(MsgInfo* msg, const ControlTbl* row, const SpinTbl* param) {
  HWND upDown = controlOf(msg, row);
  LONG minimum = 0, maximum = 0;
  if (!upDown || !param || !shownLimits(msg, row, param->dwCalc, &minimum, &maximum)) return 0;
  // UDM_SETRANGE takes the maximum in the low word and the minimum in the high word, the reverse
  // of TBM_SETRANGE. Both are 16 bits wide, so the shown limits have to fit a signed short.
  SendMessageW(upDown, UDM_SETRANGE, 0, MAKELPARAM((WORD)maximum, (WORD)minimum));
  return 1;
}

INT uiSpinUpdate(MsgInfo* msg, const ControlTbl* row, const SpinTbl* param) {
  HWND dialog = uiGetDlgHWnd(msg);
  HWND upDown = controlOf(msg, row);
  LONG value = 0;
  if (!upDown || !param || !uiSpinGetNowDevData(dialog, row, param->dwCalc, &value)) return 0;
  SendMessageW(upDown, UDM_SETPOS, 0, MAKELPARAM((WORD)value, 0));
  uiCheckFuncConst(dialog, row, nullptr);
  return 1;
}

// Gives the current value in the unit the control shows: converted when `unitFlag` is set,
// otherwise as stored. The trackbar uses it too.
INT uiSpinGetNowDevData(HWND dialog, const ControlTbl* row, DWORD unitFlag, LONG* value) {
  DmData* dm = uiGetNowDmData(dialog, row);
  if (!dm || !value) return 0;
  *value = cdmDmConvertINT(dm->wType, &dm->value);
  if (unitFlag) *value = convert(UICALC_TO_DISPLAY, dm->wDdmId, dm->wType, *value);
  return 1;
}

INT uiSpinConvertToDevUnitData(HWND dialog, const ControlTbl* row, LONG value, LONG* out, DWORD unitFlag,
                               INT inchFlag) {
  DmData* dm = uiGetNowDmData(dialog, row);
  if (!dm || !out) return 0;
  // The order matters: inches are first turned into millimetres, and only that number is in the
  // unit from which the second conversion to the stored unit starts.
  if (inchFlag) value = uiInchToMMByDdmId(value, dm->wDdmId);
  if (unitFlag) value = convert(UICALC_TO_STORED, dm->wDdmId, dm->wType, value);
  *out = value;
  return 1;
}

INT uiSpinGetEditData(MsgInfo* msg, const ControlTbl* editRow, LONG* value) {
  auto* table = editRow ? static_cast<EditTbl*>(editRow->lpParam) : nullptr;
  EditInfo* info = table ? table[0] : nullptr;
  if (!info || !value) return 0;
  LPWSTR text = nullptr;
  // uiEditGetInputData reports success as 0, which is turned round here. It may also hand back a
  // text, which this function must free whether the reading succeeded or not.
  const INT read = uiEditGetInputData(msg, editRow, value, &text, info, 1);
  if (text) GlobalFree(text);
  return read == 0 ? 1 : 0;
}

// Works out the value an arrow click leads to. 1 gives it in `value`, in the stored unit and
// within the limits; 2 means there is no step to take and the edit should show the stored value
// again; 0 means that data is missing or the conversion failed.
INT uiSpin_GetVscrollData(MsgInfo* msg, WPARAM wParam, const ControlTbl* row, const SpinTbl* param,
                          const ControlTbl* editRow, LONG* value) {
  HWND dialog = uiGetDlgHWnd(msg);
  HWND upDown = controlOf(msg, row);
  DmData* dm = uiGetNowDmData(dialog, row);
  auto* table = editRow ? static_cast<EditTbl*>(editRow->lpParam) : nullptr;
  EditInfo* info = table ? table[0] : nullptr;
  LONG current = 0, minimum = 0, maximum = 0;
  if (!upDown || !param || !dm || !value || !uiSpinGetNowDevData(dialog, row, param->dwCalc, &current) ||
      !uiGetMinMax(msg, row, &minimum, &maximum))
    return 0;
  const LONG shownMin = param->dwCalc ? convert(UICALC_TO_DISPLAY, dm->wDdmId, dm->wType, minimum) : minimum;
  const LONG shownMax = param->dwCalc ? convert(UICALC_TO_DISPLAY, dm->wDdmId, dm->wType, maximum) : maximum;
  const bool delay = dm->wDdmId == UI_DDMID_DELAY_HOUR || dm->wDdmId == UI_DDMID_DELAY_MINUTE;
  const bool inch =
      info && (info->dwFlags & UI_EDIT_MMINCH) && uiData_GetDspUnit(uiGetUiData(dialog)) == UI_UNIT_INCH;
  // The up-down control has already moved when this message comes, so its position is the old
  // value plus or minus the step, in the shown unit.
  const LONG pos = (LONG)(SHORT)HIWORD(wParam);
  LONG typed = 0;
  // Read before SetFocus below, which takes the focus from the edit at once and lets its handler
  // run before it returns.
  const bool readable = uiSpinGetEditData(msg, editRow, &typed) != 0;
  if (!delay) SetFocus(upDown);
  if (delay && LOWORD(wParam) == SB_ENDSCROLL && pos == current) return 2;
  if (current == pos && !readable) return 2;
  LONG inchCurrent = current;
  if (inch) inchCurrent = uiMMToInchByDdmId(current, dm->wDdmId);
  LONG base = inch ? inchCurrent : current;
  // The step starts from what the user typed, if it can be read and is in range. A number out of
  // range starts from the nearer limit, except in inches, where the stored value remains the
  // start, as it does for unreadable text.
  if (readable && typed >= shownMin && typed <= shownMax)
    base = typed;
  else if (readable && !inch)
    base = typed < shownMin ? shownMin : shownMax;
  // Only the difference counts, not the position itself: with a stored 10, a position of 11 and a
  // typed 25 the result is 26.
  LONG next = base + (pos - current);
  // At a limit the arrows cannot move the position further, so the difference is 0 and the step is
  // made up here. With minimum 1 stored and 5 typed, the down arrow gives 4. For the delay
  // settings it takes the value past the limit, which makes the wrap below possible.
  if (pos == current) {
    if (current == shownMin)
      next -= 1;
    else if (current == shownMax && row->iResId != UI_ID_COLOR_BALANCE_SPIN)
      next += 1;
  }
  LONG stored = next;
  if (!uiSpinConvertToDevUnitData(dialog, row, next, &stored, param->dwCalc, inch ? 1 : 0)) return 0;
  // The comparison is made in the stored unit, the unit of `minimum` and `maximum`. The delay
  // settings wrap: with limits 0 and 23, -1 becomes 23 and 24 becomes 0. Other settings stop at
  // the limit.
  if (delay)
    stored = stored < minimum ? maximum : stored > maximum ? minimum : stored;
  else
    stored = clampTo(stored, minimum, maximum);
  *value = stored;
  return 1;
}

// An up-down control works only together with the edit row that belongs to it. Without one, or
// while that edit is read-only, the arrows do nothing and 0 is returned.
INT uiSpinVscroll(MsgInfo* msg, WPARAM wParam, const ControlTbl* row, const SpinTbl* param) {
  HWND dialog = uiGetDlgHWnd(msg);
  const ControlTbl* editRow = uiGetSameControlTbl(msg, dialog, row, UI_CTL_EDIT);
  HWND edit = editRow && editRow->iResId != UI_ID_NONE ? GetDlgItem(dialog, editRow->iResId) : nullptr;
  auto* table = editRow ? static_cast<EditTbl*>(editRow->lpParam) : nullptr;
  EditInfo* info = table ? table[0] : nullptr;
  if (!edit || !info || (GetWindowLongW(edit, GWL_STYLE) & ES_READONLY)) return 0;
  // The edit loses the focus to the arrows: a half-typed value is not stored
  // then, the step below takes it.
  auto* kept = static_cast<EditKeepData*>(uiTabGetCtlKeepDataX(0, dialog, editRow->iResId, dialog));
  // Must be set before uiSpin_GetVscrollData, which moves the focus, and is cleared straight after
  // it, ahead of every return below, so that the edit is not left marked busy.
  if (kept) kept->dwBusy = 1;
  LONG value = 0;
  const INT step = uiSpin_GetVscrollData(msg, wParam, row, param, editRow, &value);
  if (kept) kept->dwBusy = 0;
  if (step == 2) {
    uiEditSetNowDataToControl(msg, editRow, info);
    return 2;
  }
  if (step != 1) return 0;
  const INT result = storeNumber(msg, row, value);
  // The arrows have moved although the value was not stored, so both the up-down position and the
  // edit text are set back to the current data. On 1 the update requested by store() does this.
  if (result != 1) {
    uiSpinUpdate(msg, row, param);
    uiEditSetNowDataToControl(msg, editRow, info);
  }
  return result;
}

// ---- Trackbar ------------------------------------------------------------------------------

INT uiSlider(MsgInfo* msg, UINT message, WPARAM wParam, LPARAM lParam, const ControlTbl* row, LPVOID param) {
  const auto* slider = static_cast<const SldTbl*>(param);
  if (!slider || !controlOf(msg, row)) return 0;
  clearOnInput(msg, message);
  if (message == WM_NOTIFY && notifyCode(lParam) == (UINT)PSN_SETACTIVE) {
    uiSliderInit(msg, row, slider);
    uiSliderUpdate(msg, row, slider);
    return 0;
  }
  if (message == UI_MSG_UPDATE) {
    uiSliderUpdate(msg, row, slider);
    return 0;
  }
  if (message == WM_HSCROLL || message == WM_VSCROLL) return uiSliderSetData(msg, wParam, row, slider);
  return 0;
}

INT uiSliderInit(MsgInfo* msg, const ControlTbl* row, const SldTbl* param) {
  HWND bar = controlOf(msg, row);
  LONG minimum = 0, maximum = 0;
  if (!bar || !param || !shownLimits(msg, row, param->dwCalc, &minimum, &maximum)) return 0;
  // Here the minimum is in the low word and the maximum in the high word, 16 bits each, in the
  // same unit that uiSliderUpdate uses for the position.
  SendMessageW(bar, TBM_SETRANGE, TRUE, MAKELPARAM((WORD)minimum, (WORD)maximum));
  SendMessageW(bar, TBM_SETPAGESIZE, 0, param->wPageSize);
  if (param->wTicFreq) SendMessageW(bar, TBM_SETTICFREQ, param->wTicFreq, 0);
  return 1;
}

INT uiSliderUpdate(MsgInfo* msg, const ControlTbl* row, const SldTbl* param) {
  HWND dialog = uiGetDlgHWnd(msg);
  HWND bar = controlOf(msg, row);
  if (!bar || !param) return 0;
  WORD action = 0;
  uiCheckFuncConst(dialog, row, &action);
  LONG value = 0;
  // The constraint state is applied first; a disabled or hidden trackbar then keeps its old
  // position, as does one without current data.
  if (action == 1 || action == 6 || !uiSpinGetNowDevData(dialog, row, param->dwCalc, &value)) return 0;
  SendMessageW(bar, TBM_SETPOS, TRUE, value);
  return 1;
}

INT uiSliderSetData(MsgInfo* msg, WPARAM wParam, const ControlTbl* row, const SldTbl* param) {
  HWND dialog = uiGetDlgHWnd(msg);
  HWND bar = controlOf(msg, row);
  DmData* dm = uiGetNowDmData(dialog, row);
  const WORD code = LOWORD(wParam);
  if (!bar || !param || !dm) return 1;
  // Page codes store at the end of tracking that follows them.
  if (code != TB_LINEUP && code != TB_LINEDOWN && code != TB_THUMBPOSITION && code != TB_THUMBTRACK &&
      code != TB_ENDTRACK)
    return 1;
  // The position is asked from the control, because only the two thumb codes carry it in the
  // message. It needs no clamping here, as the trackbar keeps it within the range set by
  // uiSliderInit.
  LONG value = (LONG)SendMessageW(bar, TBM_GETPOS, 0, 0);
  if (param->dwCalc) value = convert(UICALC_TO_STORED, dm->wDdmId, dm->wType, value);
  if (storeNumber(msg, row, value) == 2) uiSliderUpdate(msg, row, param);
  return 0;
}

// ---- Static and help texts -------------------------------------------------------------------

INT uiStaticText(MsgInfo* msg, UINT message, WPARAM, LPARAM lParam, const ControlTbl* row, LPVOID param) {
  const auto* text = static_cast<const StaticTextParam*>(param);
  if (!text || !controlOf(msg, row) || !isShow(message, lParam)) return 0;
  if (text->wKind == UI_STATIC_ITEMNAME)
    uiStaticTextList(msg, row);
  else if (text->wKind == UI_STATIC_RESSTR)
    uiStaticTextResID(msg, row, text);
  // Applied for every kind of text, and after the text is set, so that a static text with a fixed
  // caption still follows the setting's constraint.
  uiStaticTextConst(msg, row);
  return 0;
}

INT uiStaticTextList(MsgInfo* msg, const ControlTbl* row) {
  HWND dialog = uiGetDlgHWnd(msg);
  HWND control = controlOf(msg, row);
  cdmSelectInfo* info = uiGetNowSelInfo(dialog, row);
  if (!control || !info) return 0;
  LPCWSTR name = cdmGetSelectItemName(info, uiCtlGetNowSelItemPos(dialog, row));
  // An item without a name empties the control, so that the name of the item shown before does not
  // remain.
  SetWindowTextW(control, name ? name : u"");
  return 1;
}

INT uiStaticTextResID(MsgInfo* msg, const ControlTbl* row, const StaticTextParam* param) {
  HWND control = controlOf(msg, row);
  // Zero and negative numbers mean no string. The number's low 16 bits are the resource number,
  // and a string that cannot be loaded leaves the control's text untouched.
  if (!control || !param || param->lValue <= 0) return 0;
  WCHAR text[257] = {};
  if (LoadStringW(uiGetDlgHInst(uiGetDlgHWnd(msg)), (UINT)(param->lValue & 0xFFFF), text, 257) <= 0) return 0;
  SetWindowTextW(control, text);
  return 1;
}

INT uiStaticTextConst(MsgInfo* msg, const ControlTbl* row) {
  return uiCheckFuncConst(uiGetDlgHWnd(msg), row, nullptr);
}

// Builds a parameter with another string number from a resource-string one. For other kinds it
// answers 0 and leaves `out` unwritten.
INT uiStaticTextReMakeResIdTbl(const StaticTextParam* param, INT stringId, StaticTextParam* out) {
  if (!param || !out || param->wKind != UI_STATIC_RESSTR) return 0;
  *out = StaticTextParam{UI_STATIC_RESSTR, stringId};
  return 1;
}

INT uiHelpText(MsgInfo* msg, UINT message, WPARAM, LPARAM lParam, const ControlTbl* row, LPVOID param) {
  if (!controlOf(msg, row) || !isShow(message, lParam)) return 0;
  uiHelpTextSet(msg, row, static_cast<const HelpTextParam*>(param));
  return 0;
}

INT uiHelpTextSet(MsgInfo* msg, const ControlTbl* row, const HelpTextParam* param) {
  HWND dialog = uiGetDlgHWnd(msg);
  HWND control = controlOf(msg, row);
  if (!control) return 0;
  // A help that follows another control shows the item that control shows.
  if (param && param->iResId != UI_ID_NONE)
    uiTabChangedDspInfoTblPosByOtherCtlId(dialog, msg, row, uiGetDlgNo(msg), param->iResId);
  cdmSelectInfo* info = uiGetNowSelInfo(dialog, row);
  if (!info) return 0;
  // A setting with typed input has no item matching its value, so its help text is taken from item
  // 0.
  const INT pos = cdmGetSelMethod(info) == CDM_SELMETHOD_INPUT ? 0 : uiCtlGetNowSelItemPos(dialog, row);
  const std::u16string name = cdmGetSelectItemName(info, pos) ? cdmGetSelectItemName(info, pos) : u"";
  // The help is what follows the last carriage return of the item's name: "Plain\rFor office
  // paper" shows "For office paper". A name without one has no help, and the control is emptied.
  const size_t cr = name.rfind(u'\r');
  std::u16string help = cr == std::u16string::npos ? u"" : name.substr(cr + 1);
  WCHAR text[257] = {};
  // The text of the sheet count comes from the device data: it is used as a
  // format only when it asks for exactly the two numbers given.
  if (uiTab_GetNowFuncID(dialog, row) == UI_DDMID_HELP_SHEETS &&
      FormatHoldsConversions(help.c_str(), u"dd")) {
    // The two numbers are the sheet count and four times that count: 5 sheets fill in 5 and 20.
    const INT sheets =
        (INT)CoreDDM_GetValueEx(msg->pDevmode, msg->pPrinterData, UI_DDMID_SHEET_COUNT, DDMT_WORD);
    OrderedSprintf(text, 257, help.c_str(), sheets, sheets * 4);
  } else {
    // copy() adds no terminator. Cutting to 256 characters leaves the last element of the zeroed
    // buffer as the end of the text.
    help.resize(help.size() < 256 ? help.size() : 256);
    help.copy(text, help.size());
  }
  SetWindowTextW(control, text);
  uiCheckFuncConst(dialog, row, nullptr);
  return 1;
}

// ---- Icon ------------------------------------------------------------------------------------

namespace {
// What an icon control keeps (kind 2): its own window procedure.
struct IconKeep {
  WNDPROC pfnOld;
};

IconKeep* iconKept(HWND dialog, INT resId) {
  return static_cast<IconKeep*>(uiTabGetCtlKeepDataX(2, dialog, resId, dialog));
}
}  // namespace

INT uiIcon(MsgInfo* msg, UINT message, WPARAM wParam, LPARAM lParam, const ControlTbl* row, LPVOID param) {
  const auto* icon = static_cast<const IconParam*>(param);
  HWND dialog = uiGetDlgHWnd(msg);
  HWND control = controlOf(msg, row);
  // Answered before the checks below, so a caller gets the row's parameter even when the control
  // does not exist. 1 reports a null destination.
  if (message == UI_MSG_CONTROL) {
    if (!lParam) return 1;
    *reinterpret_cast<LPVOID*>(lParam) = param;
    return 0;
  }
  if (!icon || !control) return 0;
  switch (message) {
    case WM_NOTIFY: {
      const UINT code = notifyCode(lParam);
      if (code == (UINT)PSN_SETACTIVE) {
        uiIconInit(msg, row, icon);
        uiIconDoRealize(dialog, row);
        uiIconUpdate(msg, row, icon);
      } else if (code == (UINT)PSN_APPLY || code == (UINT)PSN_RESET) {
        uiIconEnd(msg, row);
      }
      return 0;
    }
    case UI_MSG_UPDATE:
      uiIconDoRealize(dialog, row);
      uiIconUpdate(msg, row, icon);
      return 0;
    case WM_PALETTECHANGED:
      // wParam names the window that caused the change. Reacting to the control's own realization
      // would set off the next palette message, and so on without end.
      if ((HWND)wParam == control) return 0;
      [[fallthrough]];
    case WM_QUERYNEWPALETTE: {
      // The count of changed palette entries is the answer; only when it is not 0 does the icon
      // need to be painted again.
      const INT changed = uiIconDoRealize(dialog, row);
      if (changed) InvalidateRect(control, nullptr, TRUE);
      return changed;
    }
    default:
      return 0;
  }
}

INT uiIconInit(MsgInfo* msg, const ControlTbl* row, const IconParam* param) {
  HWND dialog = uiGetDlgHWnd(msg);
  HWND control = controlOf(msg, row);
  if (!control || !param) return 0;
  // Activation can come more than once. A second pass would save uiIconSelectDispProc as the old
  // procedure, which would then call itself for each message it passes on.
  if (iconKept(dialog, row->iResId)) return 1;
  RECT window{}, client{};
  GetWindowRect(control, &window);
  GetClientRect(control, &client);
  // The client area takes the system icon size; the frame stays as it is.
  const int cx = GetSystemMetrics(SM_CXICON) + (window.right - window.left) - (client.right - client.left);
  const int cy = GetSystemMetrics(SM_CYICON) + (window.bottom - window.top) - (client.bottom - client.top);
  SetWindowPos(control, nullptr, 0, 0, cx, cy, SWP_NOMOVE | SWP_NOZORDER);
  auto* kept = static_cast<IconKeep*>(GlobalAlloc(GPTR, sizeof(IconKeep)));
  if (!kept) return 0;
  kept->pfnOld = (WNDPROC)GetWindowLongPtrW(control, GWLP_WNDPROC);
  // The record is registered before the procedure is replaced, because the new procedure looks it
  // up to reach the old one. If registering fails, the block is freed and the control keeps its
  // own procedure.
  if (uiTabAddCtlKeepDataX(2, dialog, row->iResId, dialog, kept) != 0) {
    GlobalFree(kept);
    return 0;
  }
  if (param->wDrawMode == 1) SetWindowLongPtrW(control, GWLP_WNDPROC, (LONG_PTR)uiIconSelectDispProc);
  return 1;
}

INT uiIconEnd(MsgInfo* msg, const ControlTbl* row) {
  HWND dialog = uiGetDlgHWnd(msg);
  HWND control = controlOf(msg, row);
  IconKeep* kept = control ? iconKept(dialog, row->iResId) : nullptr;
  if (!kept) return 0;
  // The old procedure goes back first, while the record still exists; only then may the record be
  // removed and freed. In draw modes other than 1 this puts back the procedure the control already
  // has.
  SetWindowLongPtrW(control, GWLP_WNDPROC, (LONG_PTR)kept->pfnOld);
  uiTabDelCtlKeepDataX(2, dialog, row->iResId, dialog);
  GlobalFree(kept);
  return 1;
}

INT uiIconUpdate(MsgInfo* msg, const ControlTbl* row, const IconParam* param) {
  HWND control = controlOf(msg, row);
  if (!control || !param) return 0;
  // The constraint check is optional for icons: bit 0 of wApply asks for it and bit 0 of wNoApply
  // overrides that. The repaint happens in either case.
  if ((param->wApply & 1) && !(param->wNoApply & 1)) uiCheckFuncConst(uiGetDlgHWnd(msg), row, nullptr);
  InvalidateRect(control, nullptr, TRUE);
  return 1;
}

// Both outputs are optional and are cleared first. 1 says only that select information was found;
// the handles may still be null, so callers test them as well.
INT uiIconGetIconInfo(HWND dialog, const ControlTbl* row, HICON* icon, HPALETTE* palette) {
  if (icon) *icon = nullptr;
  if (palette) *palette = nullptr;
  cdmSelectInfo* info = uiGetNowSelInfo(dialog, row);
  if (!info) return 0;
  const INT pos = uiCtlGetNowSelItemPos(dialog, row);
  if (icon) *icon = cdmGetIconHandle(info, pos);
  if (palette) *palette = cdmGetPaletteHandle(info, pos);
  return 1;
}

INT uiIconDoRealize(HWND dialog, const ControlTbl* row) {
  HWND control = dialog && row ? GetDlgItem(dialog, row->iResId) : nullptr;
  HPALETTE palette = nullptr;
  if (!control || !uiIconGetIconInfo(dialog, row, nullptr, &palette) || !palette) return 0;
  HDC dc = GetDC(control);
  if (!dc) return 0;
  // The palette is selected only for as long as it takes to realize it; the old one goes back
  // before the device context is released.
  HPALETTE old = SelectPalette(dc, palette, FALSE);
  const INT changed = (INT)RealizePalette(dc);
  if (old) SelectPalette(dc, old, FALSE);
  ReleaseDC(control, dc);
  return changed;
}

INT uiIconSelectDispPaint(HWND control) {
  // A window procedure receives no row, so it is found again by asking the dialog for its number
  // and looking up the control's id. If the dialog does not answer, dlgNo stays UI_DLG_NONE and
  // only the background is painted.
  HWND dialog = GetParent(control);
  INT dlgNo = UI_DLG_NONE;
  SendMessageW(dialog, UI_MSG_GETDLGNO, 0, (LPARAM)&dlgNo);
  const ControlTbl* row = dlgNo == UI_DLG_NONE ? nullptr : uiSameIdTbl(dialog, dlgNo, GetDlgCtrlID(control));
  PAINTSTRUCT ps{};
  // BeginPaint is called even without a row or an icon, as it validates the window; otherwise
  // Windows would keep sending WM_PAINT.
  HDC dc = BeginPaint(control, &ps);
  if (!dc) return 0;
  RECT client{};
  GetClientRect(control, &client);
  FillRect(dc, &client, GetSysColorBrush(COLOR_BTNFACE));
  HICON icon = nullptr;
  HPALETTE palette = nullptr;
  if (row && uiIconGetIconInfo(dialog, row, &icon, &palette) && icon) {
    HPALETTE old = palette ? SelectPalette(dc, palette, FALSE) : nullptr;
    if (palette) RealizePalette(dc);
    DrawIcon(dc, 0, 0, icon);
    if (old) SelectPalette(dc, old, FALSE);
  }
  EndPaint(control, &ps);
  return 1;
}

// Paints by itself and passes the rest to the procedure kept by uiIconInit. WM_SHOWWINDOW goes to
// the default handling instead, past the control's own procedure, and so does everything when no
// record is found.
LRESULT CALLBACK uiIconSelectDispProc(HWND control, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_PAINT) {
    uiIconSelectDispPaint(control);
    return 0;
  }
  if (message == WM_SHOWWINDOW) return DefWindowProcW(control, message, wParam, lParam);
  HWND dialog = GetParent(control);
  IconKeep* kept = iconKept(dialog, GetDlgCtrlID(control));
  return kept && kept->pfnOld ? CallWindowProcW(kept->pfnOld, control, message, wParam, lParam)
                              : DefWindowProcW(control, message, wParam, lParam);
}

// ---- Dummy -----------------------------------------------------------------------------------

INT uiCtDmy(MsgInfo* msg, UINT message, WPARAM, LPARAM lParam, const ControlTbl* row, LPVOID) {
  // Handles a control that shows no value but whose visibility and enabled state follow a setting.
  // The action is computed afresh from the current device data into a temporary ConstInfo, and the
  // control is left alone when that fails or the row has no setting.
  HWND dialog = uiGetDlgHWnd(msg);
  HWND control = controlOf(msg, row);
  UiData* uiData = uiGetUiData(dialog);
  if (!control || !uiData || !isShow(message, lParam)) return 0;
  const WORD id = uiTab_GetNowFuncID(dialog, row);
  DmData* dm = uiGetNowDmData(dialog, row);
  ConstInfo* fresh = id ? const_AllocConstData() : nullptr;
  if (!fresh) return 0;
  const WORD rc =
      const_UpdateConstDataX(CNST_MODE_INTERACTIVE, uiData->hPrinter, msg->hCddd, msg->pDevmode,
                             msg->pPrinterData, nullptr, id, dm ? dm->wType : 0, nullptr, fresh, nullptr, 0);
  // Copied out because the structure is freed on the next line, before the result code is tested,
  // so that both outcomes release it.
  WORD action = fresh->wAction;
  const_FreeConstData(fresh);
  if (rc != CNST_OK) return 0;
  // While the message's enable state is off, other actions turn into disabled (1); 0 stays as it
  // is and a hidden control (6) stays hidden.
  if (!uiGetEnable(msg) && action != 0 && action != 6) action = 1;
  // The fold-direction frame belongs to folding: shown whenever it is set.
  if (row->iResId == UI_ID_FOLD_FRAME &&
      CoreDDM_GetValueEx(msg->pDevmode, msg->pPrinterData, UI_DDMID_FOLD, DDMT_BYTE) == 5)
    action = 0;
  uiUpdateDisplayByConstAction(control, action);
  return 0;
}
