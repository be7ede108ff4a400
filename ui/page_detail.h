// The Detail page of the document sheet (dialog 13) and its font dialog
// (dialog 3).
//
// - The configuration list (3300) shows 26 settings as "name TAB value"; the
//   value combo (3303) and the help text (3310) follow its selection. The
//   document-monitor setting 0x529 is hidden unless the sheet has the
//   document monitor. Selecting application zoom (0x52C) shows the zoom edit
//   (1010 on dmScale), enabled only while 0x52C is on and the user has
//   permission; the list's choice goes through dmScale's function-level
//   action, and straight to the edit and its spin on a model without a
//   record for dmScale.
// - A job end report (0x141A) needs a mail address (0x141B): leaving the page
//   with an enabled, empty address is refused with message 739, and so is
//   opening the font dialog while the report is ticked. Pressing the version
//   button lets the next check pass once.
// - A zoom that was not typed anew but lies outside its range keeps the page
//   (focus on 1185, without the focus-loss warning the move would raise);
//   the same zoom is refused with 700 when the edit itself loses the focus.
// - After Default the print quality follows the colour depth again.
#pragma once
#include "plat/win.h"
#include "ui_records.h"

#define DTL_JOB_END_REPORT 0x141A
#define DTL_MAIL_ADDRESS 0x141B
#define DTL_APP_ZOOM_ON 0x52C
#define DTL_DOC_MONITOR 0x529
#define DTL_CONFIG_LIST 3300
#define DTL_MAIL_EDIT 3294
#define DTL_ZOOM_EDIT 1010
#define DTL_ZOOM_FOCUS 1185

extern const ControlTbl UiIdTblDetail[14];
extern const ControlTbl UiIdTblFont[6];
extern EditStr EditStrMailAddress;

INT uiDspDtl_ConfigList(MsgInfo*, UINT, WPARAM, LPARAM, const ControlTbl*, LPVOID);
INT uiDspDtl_ConfigSet(MsgInfo*, UINT, WPARAM, LPARAM, const ControlTbl*, LPVOID);
INT uiDspDtl_MailAddressEdit(MsgInfo*, UINT, WPARAM, LPARAM, const ControlTbl*, LPVOID);
INT uiDspDtl_AppZoomEdit(MsgInfo*, UINT, WPARAM, LPARAM, const ControlTbl*, LPVOID);
INT uiDspDtl_FontBtn(MsgInfo*, UINT, WPARAM, LPARAM, const ControlTbl*, LPVOID);
INT uiDspDtl_VersionBtn(MsgInfo*, UINT, WPARAM, LPARAM, const ControlTbl*, LPVOID);
INT uiDspDtl_Default(MsgInfo*, UINT, WPARAM, LPARAM, const ControlTbl*, LPVOID);

// Sets the zoom controls' state from the line selected in the list; 1/0.
INT local_DspChangeByConfigListSelectFunc(MsgInfo* msg, const ControlTbl* row);
// 1 when the mail address edit is empty.
INT local_MailAddressNULLCheck(MsgInfo* msg);
// Shows message 739 over the dialog.
INT local_DspMalAddressNULLErrMsg(MsgInfo* msg);
// 0 when the zoom edit's text is the stored value, else 1.
INT local_IsChangeedAppZoomEdit(MsgInfo* msg, const ControlTbl* row);
