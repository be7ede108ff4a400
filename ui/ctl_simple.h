// The simple control types: check box (7), radio button (5), scroll bar (8),
// up-down control with its companion edit (9), trackbar (12), static text
// (10), help text (11), icon (13) and the dummy (14) that only follows a
// constraint state.
//
// Each binds its control to the setting of the row's current `DspInfo` entry.
// At PSN_SETACTIVE and at the display update (2524) a control shows the
// current value and applies the setting's function-level action; on its own
// notification it turns the user's choice into a device value and stores it
// through the page engine (uiSetRightData): 1 stored (a display update with
// the changed settings follows), 2 refused (the stored value is shown
// again), anything else leaves the control as the user set it. A handler
// answers 0 (neutral) when its dialog, control, parameter or current item is
// missing.
//
// - Check box: checked for select item 0, unchecked for any other; a click
//   stores item 0 or item 1.
// - Radio: button i of the group (`RadioTbl`) stands for select item i; a row
//   sets its own button (every button of the group after a refusal), then the
//   item-level actions 1 and 6 disable or hide their buttons.
// - Scroll bar: range = the item's limits, shifted to start at 0 when the
//   minimum is negative; the scroll codes move the value (`ScrollTbl`
//   direction 0: up/left increases it), clamped to the range.
// - Up-down: its companion edit is the edit row with the same `DspInfo`
//   array. The new value is the typed value (when readable and inside the
//   range; the crossed limit when outside) moved by the arrow's step; at a
//   limit the step still applies and is clamped, except for the delay-print
//   hour and minute (451, 452), which wrap around.
// - Trackbar: line, thumb and end-of-tracking codes store the position;
//   page codes store at the end of tracking that follows.
// - Static text: the selected item's name (kind 1), a resource string (kind
//   2) or nothing (kind 3). Help text: the part of the selected item's name
//   behind its last carriage return; for setting 465 that part is a format of
//   two numbers, used only when it holds exactly two "%d" (it comes from the
//   device data), with setting 5158 and four times it.
// - Icon: a subclassed static that paints the selected item's icon on the
//   button face colour.
#pragma once
#include "plat/win.h"
#include "ui_data.h"
#include "ui_records.h"

// ---- Parameter records -------------------------------------------------------------

// `RadioTbl` (one group of radio buttons) is in ui_records.h.

// Direction 0: up or left increases the value; other: down or right does.
struct ScrollTbl {
  DWORD dwDirection;
  WORD wPageStep;
};
static_assert(sizeof(ScrollTbl) == 8);

// Unit flag 1: shown and stored values differ by the item conversion. The
// tables give a second word no handler reads.
struct SpinTbl {
  DWORD dwCalc;
  DWORD dwReserved;
};
static_assert(sizeof(SpinTbl) == 8);

struct SldTbl {
  WORD wPageSize;
  WORD wTicFreq;  // 0: no ticks
  DWORD dwCalc;
};
static_assert(sizeof(SldTbl) == 8);

// Kinds of static texts.
#define UI_STATIC_ITEMNAME 1
#define UI_STATIC_RESSTR 2
#define UI_STATIC_CONSTONLY 3
struct StaticTextParam {
  WORD wKind;
  LONG lValue;  // kind 2: string id in the low 16 bits, -3: the page writes the text
};
static_assert(sizeof(StaticTextParam) == 8);

// The control whose current item the help follows, or -3.
struct HelpTextParam {
  INT iResId;
};
static_assert(sizeof(HelpTextParam) == 4);

// Draw mode 1: the control is subclassed and paints the icon itself. The
// function-level action is applied before repainting when bit 0 of the first
// flags is set and bit 0 of the second is not.
struct IconParam {
  WORD wDrawMode;
  WORD wApply;
  WORD wNoApply;
};
static_assert(sizeof(IconParam) == 6);

// Settings with rules of their own.
#define UI_DDMID_DELAY_HOUR 451
#define UI_DDMID_DELAY_MINUTE 452
#define UI_DDMID_HELP_SHEETS 465
#define UI_DDMID_SHEET_COUNT 5158
#define UI_DDMID_FOLD 448
#define UI_ID_FOLD_FRAME 1770
#define UI_ID_COLOR_BALANCE_SPIN 2603

// ---- Handlers ------------------------------------------------------------------------

INT uiCheckBox(MsgInfo*, UINT, WPARAM, LPARAM, const ControlTbl*, LPVOID);
INT uiRadio(MsgInfo*, UINT, WPARAM, LPARAM, const ControlTbl*, LPVOID);
INT uiScroll(MsgInfo*, UINT, WPARAM, LPARAM, const ControlTbl*, LPVOID);
INT uiSpin(MsgInfo*, UINT, WPARAM, LPARAM, const ControlTbl*, LPVOID);
INT uiStaticText(MsgInfo*, UINT, WPARAM, LPARAM, const ControlTbl*, LPVOID);
INT uiHelpText(MsgInfo*, UINT, WPARAM, LPARAM, const ControlTbl*, LPVOID);
INT uiSlider(MsgInfo*, UINT, WPARAM, LPARAM, const ControlTbl*, LPVOID);
INT uiIcon(MsgInfo*, UINT, WPARAM, LPARAM, const ControlTbl*, LPVOID);
INT uiCtDmy(MsgInfo*, UINT, WPARAM, LPARAM, const ControlTbl*, LPVOID);

// ---- Helpers (1 done, 0 not, unless said otherwise) ------------------------------------

// The selected item of DspInfo position `pos` of the row, whose value is
// `data`; -1 when none. The display state keeps it for on/off and list
// settings; for the single-choice settings (the device data's usual kind) it
// is the item that holds the current value. Ranges and free input have none.
INT uiCtlGetSelItemPos(HWND dialog, const ControlTbl* row, INT pos, const DmData* data);
// The same for the row's current position.
INT uiCtlGetNowSelItemPos(HWND dialog, const ControlTbl* row);

INT uiCheckBoxDspApply(MsgInfo* msg, const ControlTbl* row);
INT uiCheckBoxCommand(MsgInfo* msg, const ControlTbl* row);

// `all` 0 sets the row's own button, 1 every button of the group.
INT uiRadioDspApply(MsgInfo* msg, const ControlTbl* row, const RadioTbl* group, INT all);
// 0 when the click was handled (the row's button is checked), 1 otherwise.
INT uiRadioCommand(MsgInfo* msg, WPARAM wParam, const ControlTbl* row, const RadioTbl* group);
// The position of the row's control in the group, -1 when not in it.
INT uiResMyPos(const ControlTbl* row, const RadioTbl* group);

INT uiScrollInit(MsgInfo* msg, const ControlTbl* row);
INT uiScrollUpdate(MsgInfo* msg, const ControlTbl* row);
// 0 when the scroll code was handled, 1 otherwise.
INT uiScrollVHscroll(MsgInfo* msg, WPARAM wParam, const ControlTbl* row, const ScrollTbl* param);

INT uiSpinInit(MsgInfo* msg, const ControlTbl* row, const SpinTbl* param);
INT uiSpinUpdate(MsgInfo* msg, const ControlTbl* row, const SpinTbl* param);
// Steps the value and stores it: the store's result, 2 when nothing changes,
// 0 when the companion edit is read-only or missing.
INT uiSpinVscroll(MsgInfo* msg, WPARAM wParam, const ControlTbl* row, const SpinTbl* param);
// The new stored value of a step: 1 with it, 2 when nothing changes, 0 on
// failure.
INT uiSpin_GetVscrollData(MsgInfo* msg, WPARAM wParam, const ControlTbl* row, const SpinTbl* param,
                          const ControlTbl* editRow, LONG* value);
// The companion edit's text as a number in the shown unit: 1 readable, 0 not.
INT uiSpinGetEditData(MsgInfo* msg, const ControlTbl* editRow, LONG* value);
// The current value, in the shown unit with the unit flag.
INT uiSpinGetNowDevData(HWND dialog, const ControlTbl* row, DWORD unitFlag, LONG* value);
// A shown value back to the stored unit: inches to millimetres with the
// inch flag, then the item conversion with the unit flag.
INT uiSpinConvertToDevUnitData(HWND dialog, const ControlTbl* row, LONG value, LONG* out, DWORD unitFlag,
                               INT inchFlag);

INT uiSliderInit(MsgInfo* msg, const ControlTbl* row, const SldTbl* param);
INT uiSliderUpdate(MsgInfo* msg, const ControlTbl* row, const SldTbl* param);
// 0 when the code was handled, 1 otherwise.
INT uiSliderSetData(MsgInfo* msg, WPARAM wParam, const ControlTbl* row, const SldTbl* param);

INT uiStaticTextList(MsgInfo* msg, const ControlTbl* row);
INT uiStaticTextResID(MsgInfo* msg, const ControlTbl* row, const StaticTextParam* param);
INT uiStaticTextConst(MsgInfo* msg, const ControlTbl* row);
// A kind-2 parameter with another string id into *out: 1, or 0 for other
// kinds.
INT uiStaticTextReMakeResIdTbl(const StaticTextParam* param, INT stringId, StaticTextParam* out);

INT uiHelpTextSet(MsgInfo* msg, const ControlTbl* row, const HelpTextParam* param);

INT uiIconInit(MsgInfo* msg, const ControlTbl* row, const IconParam* param);
// Restores the control's window procedure and drops the kept data.
INT uiIconEnd(MsgInfo* msg, const ControlTbl* row);
INT uiIconUpdate(MsgInfo* msg, const ControlTbl* row, const IconParam* param);
// Realizes the selected item's palette in the control's context: the number
// of colours that changed.
INT uiIconDoRealize(HWND dialog, const ControlTbl* row);
// The subclass procedure of icon controls, and its painting.
LRESULT CALLBACK uiIconSelectDispProc(HWND control, UINT message, WPARAM wParam, LPARAM lParam);
INT uiIconSelectDispPaint(HWND control);
// The selected item's icon and palette (either may be null).
INT uiIconGetIconInfo(HWND dialog, const ControlTbl* row, HICON* icon, HPALETTE* palette);
