// List box and combo box controls (control types 2 and 1): one body,
// uiLbCbMessage, serves both, told apart by an index (0 list box, 1 combo
// box) into the message-pair table UiLbCbCmd.
//
// A row's type parameter is a LbCbParam:
// - Normal mode: one line per select item of the row's current setting that
//   has a name and whose item-level action is known and neither 1 (disabled)
//   nor 6 (hidden); the current value's line is selected. A name is cut at
//   its carriage return (the rest is help text).
// - Many mode: one line per DspInfo entry whose setting the model describes
//   and that is neither disabled (1) nor hidden (6) as a whole: its name, its
//   current value, or "name TAB value". Choosing a line makes that entry the
//   row's current one. A list with nothing to show holds the single line of
//   string 391; a setting shown but not choosable (action 15) shows string
//   5157 as its value.
// - Lines are owner drawn: grey text for a disabled control, highlight
//   colours for the selection. The item data of a line is its picture: a
//   constraint marker (flag 0x4: bitmap 224 for actions 2 and 10-13, 223 for
//   3 and 5), an on/off icon (flag 0x2: 253 on, 252 off) or, with flag 0x100,
//   a colour (COLORREF) drawn as a framed square.
// - A refill keeps a list box's top line while the selection stays in view.
//
// Flags (16 bits): 0x1 a double click advances the line's setting to its
// next choosable item, wrapping; 0x2 on/off lines (selecting or space
// toggles); 0x4 markers; 0x8 editable combo box (EditInfo in pEditInfo);
// 0x10 the page fills the list (display callback); 0x20 the page draws the
// lines (draw callback, which may draw through uiLbCbDrawItem with a text
// function of its own); 0x40 a list box is not refilled for its own change;
// 0x80 many-mode lines are replaced in place, only those the change touches;
// 0x100 colour swatches. The tables of the pages that write these flags as
// one 32-bit number (the tab stop and the flags read as one little-endian
// word, "0x240000") mean the flags 0x24.
//
// The common pictures (bitmaps 224 and 223, icons 252 and 253) are loaded
// from the resource file at page activation and kept per dialog as kept
// data of kinds 1 (bitmaps) and 2 (icons) keyed by resource number; the
// page's leave, reset or apply releases them.
//
// Answers: uiLbCbMessage gives 1 to keep a page (PSN_KILLACTIVE) or refuse an
// OK (2526) when an editable combo's text is refused; -2 for a key a list box
// handled (WM_VKEYTOITEM), -1 for one it leaves to the control; 1 for
// WM_DRAWITEM and WM_MEASUREITEM; otherwise 0 (1 after 2524).
#pragma once
#include "plat/controls.h"
#include "plat/win.h"
#include "ui_data.h"
#include "ui_records.h"

#define UI_LBCB_LISTBOX 0
#define UI_LBCB_COMBOBOX 1

// Modes and columns.
#define UI_LBCB_MODE_NORMAL 1
#define UI_LBCB_MODE_MANY 2
#define UI_LBCB_COL_NAME 0x1
#define UI_LBCB_COL_VALUE 0x2

// Flags.
#define UI_LBCB_DBLCLK 0x1
#define UI_LBCB_ONOFF 0x2
#define UI_LBCB_BITMAP 0x4
#define UI_LBCB_EDIT 0x8
#define UI_LBCB_DSPFUNC 0x10
#define UI_LBCB_DRAWFUNC 0x20
#define UI_LBCB_NOSELFREFILL 0x40
#define UI_LBCB_INPLACE 0x80
#define UI_LBCB_COLOR 0x100

// Resource numbers of the common pictures and texts.
#define IDB_LBCB_ERROR 224
#define IDB_LBCB_WARNING 223
#define IDI_LBCB_OFF 252
#define IDI_LBCB_ON 253
#define IDS_LBCB_NOTHING 391
#define IDS_LBCB_NOT_AVAILABLE 5157
// Kept-data kinds of the common pictures.
#define UI_KEEP_BITMAP 1
#define UI_KEEP_ICON 2
// Height of every line.
#define UI_LBCB_ITEM_HEIGHT 15
// The configuration list whose refused double click is not refilled.
#define UI_LBCB_CONFIG_LIST 3300

struct LbCbParam;
// Display callback (flag 0x10): fills the list; 1/0.
typedef INT (*UiLbCbDspFunc)(MsgInfo* msg, const ControlTbl* row, const LbCbParam* param, INT index);
// Draw callback (flag 0x20).
typedef INT (*UiLbCbDrawFunc)(MsgInfo* msg, DRAWITEMSTRUCT* item, const ControlTbl* row,
                              const LbCbParam* param, INT index);
// Text function of uiLbCbDrawItem: draws the line's text at (x, y), colours
// already set; 1/0.
typedef INT (*UiLbCbTextFunc)(MsgInfo* msg, const ControlTbl* row, DRAWITEMSTRUCT* item, INT index, INT x,
                              INT y);

struct LbCbParam {
  WORD wMode;           // UI_LBCB_MODE_*
  WORD wColumn;         // many mode: UI_LBCB_COL_*
  WORD wTabStop;        // dialog units, with both columns
  WORD wFlags;          // UI_LBCB_*
  EditInfo* pEditInfo;  // flag 0x8, else null
  union {
    UiLbCbDspFunc pfnDsp;    // flag 0x10
    UiLbCbDrawFunc pfnDraw;  // flag 0x20
  };
};

// The shared parameters of plain lists: normal mode, without and with
// markers.
extern const LbCbParam LbCbNormal;
extern const LbCbParam LbCbNormalBitmap;

// Rows of UiLbCbCmd, each {list-box message, combo-box message}; 0 where a
// kind has none.
enum UiLbCbCmdRow {
  UI_LBCB_SELECTSTRING,
  UI_LBCB_ADDSTRING,
  UI_LBCB_SETITEMDATA,
  UI_LBCB_GETITEMDATA,
  UI_LBCB_GETTEXT,
  UI_LBCB_GETCURSEL,
  UI_LBCB_GETTEXTLEN,
  UI_LBCB_RESETCONTENT,
  UI_LBCB_SETCURSEL,
  UI_LBCB_SETTABSTOPS,
  UI_LBCB_N_SELCHANGE,
  UI_LBCB_N_KILLFOCUS,
  UI_LBCB_N_CLOSEUP,
  UI_LBCB_DELETESTRING,
  UI_LBCB_INSERTSTRING,
  UI_LBCB_CMD_ROWS
};
extern const UINT UiLbCbCmd[UI_LBCB_CMD_ROWS][2];
extern const INT UiLbCbErr[2];
extern const INT UiLbCbErrSpace[2];
extern const DWORD UiLbCbStyle[2];

// The body of both handlers (index 0 list box, 1 combo box).
INT uiLbCbMessage(MsgInfo* msg, UINT message, WPARAM wParam, LPARAM lParam, const ControlTbl* row,
                  const LbCbParam* param, INT index);

// Fills and selects: `reset` empties the control first (many-mode lists
// and lists with markers always are, except in place-update mode without
// `forced`). 1, or 0 when the control answered an error or data is missing.
INT uiLbCbDspApply(MsgInfo* msg, const ControlTbl* row, const LbCbParam* param, INT index, INT reset,
                   INT forced);
// Normal mode, with the row's current value and its setting's action; the
// lines are added only with `reset`. 1/0.
INT uiLbCbNormalDisp(MsgInfo* msg, const ControlTbl* row, const LbCbParam* param, INT index, INT reset,
                     DmData* current, WORD funcAction);
// Many mode; `inPlace`: the control was not emptied, lines are replaced.
INT uiLbCbManyDisp(MsgInfo* msg, const ControlTbl* row, const LbCbParam* param, INT index, INT inPlace);

// User input. Each answers 1 when the step succeeded, 0 otherwise.
INT uiLbCbSelEndOK(MsgInfo* msg, const ControlTbl* row, const LbCbParam* param, INT index);
INT uiLbCbToggle(MsgInfo* msg, const ControlTbl* row, const LbCbParam* param, INT index);
// WM_VKEYTOITEM: -2 handled, -1 default handling.
INT uiLbCbVkeyToItem(MsgInfo* msg, WPARAM wParam, LPARAM lParam, const ControlTbl* row,
                     const LbCbParam* param, INT index);
// WM_COMMAND: 0 when the notification's step succeeded, 1 otherwise.
INT uiLbCbCommand(MsgInfo* msg, WPARAM wParam, LPARAM lParam, const ControlTbl* row, const LbCbParam* param,
                  INT index);
// The edit part of an editable combo checked and stored: 0 refused, else 1.
INT uiLbCbKillFocus(MsgInfo* msg, UINT message, const ControlTbl* row, const LbCbParam* param, INT index);

// Owner draw of one line; `text` null draws the line's own text. 1, or 0
// for an action other than draw-entire and select or no real line.
INT uiLbCbDrawItem(MsgInfo* msg, DRAWITEMSTRUCT* item, const ControlTbl* row, const LbCbParam* param,
                   INT index, UiLbCbTextFunc text);

// Sets line `line`'s picture for select item `item` of setting `settingId`
// (see the flags above); 1, or 0 when the control refused it.
INT uiLbCbInsertBitmap(MsgInfo* msg, const ControlTbl* row, const LbCbParam* param, INT index, INT line,
                       WORD settingId, INT item);
// The swatch colour of a value of a setting: the stamp colour (300) by its
// code, 8 meaning the custom colour of setting 1855; other settings' values
// are colours.
COLORREF local_GetIconColor(MsgInfo* msg, WORD settingId, DWORD_PTR value);
// Recomputes the item-level actions of the row's current setting, stopping
// at the first failing check; 1/0.
INT uiLbCbConstUpDate(MsgInfo* msg, const ControlTbl* row);
// Copies `name` up to its carriage return into `out` (`chars` characters,
// cut to fit); 1, or 0 for null arguments.
INT uiLbCbCutStr(LPCWSTR name, LPWSTR out, INT chars);
// The DspInfo position whose setting's name equals `text` up to a tab when
// `tabbed`; -1 when none.
INT uiLbCbDspNameToDevPos(MsgInfo* msg, const ControlTbl* row, LPCWSTR text, INT tabbed);
// The select item whose cut name equals `text`, item `hint` tried first; -1.
INT uiLbCbDspNameToSelItemPos(const cdmSelectInfo* info, LPCWSTR text, INT hint);
// What a DspInfo position shows: its value, select information, selected
// item and function-level action (each optional). 1, or 0 when the
// position has no value.
INT uiLbCbGetPosComData(MsgInfo* msg, const ControlTbl* row, INT pos, DmData** data, cdmSelectInfo** info,
                        INT* item, WORD* funcAction);

// The common pictures of the message's dialog. The id lists end with -1.
// Loading skips pictures already kept; 1, or 0 when one cannot be loaded.
INT uiCreatePicList(MsgInfo* msg, const INT* bitmapIds, const INT* iconIds);
INT uiDestroyPicList(MsgInfo* msg, const INT* bitmapIds, const INT* iconIds);
HBITMAP uiGetCommonBitmap(MsgInfo* msg, INT resId);
HICON uiGetCommonIcon(MsgInfo* msg, INT resId);
extern const INT UiLbCbBitmapIds[3];
extern const INT UiLbCbIconIds[3];
