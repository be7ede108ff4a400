// Stand-ins for the services of other parts that the printer-interface code
// calls and that are not built yet. Each keeps the contract of the real
// function and gives a neutral answer. The change that builds a real
// function deletes its stand-in here.
#include "formreentry.h"
#include "ui_ctltbl.h"
#include "ui_standins.h"

// ---- Control types ----------------------------------------------------------------
// The types' handlers take no message yet: each answers the neutral 0.
INT uiEdit(MsgInfo*, UINT, WPARAM, LPARAM, const ControlTbl*, LPVOID) { return 0; }
INT uiRadio(MsgInfo*, UINT, WPARAM, LPARAM, const ControlTbl*, LPVOID) { return 0; }
INT uiButton(MsgInfo*, UINT, WPARAM, LPARAM, const ControlTbl*, LPVOID) { return 0; }
INT uiCheckBox(MsgInfo*, UINT, WPARAM, LPARAM, const ControlTbl*, LPVOID) { return 0; }
INT uiScroll(MsgInfo*, UINT, WPARAM, LPARAM, const ControlTbl*, LPVOID) { return 0; }
INT uiSpin(MsgInfo*, UINT, WPARAM, LPARAM, const ControlTbl*, LPVOID) { return 0; }
INT uiStaticText(MsgInfo*, UINT, WPARAM, LPARAM, const ControlTbl*, LPVOID) { return 0; }
INT uiHelpText(MsgInfo*, UINT, WPARAM, LPARAM, const ControlTbl*, LPVOID) { return 0; }
INT uiSlider(MsgInfo*, UINT, WPARAM, LPARAM, const ControlTbl*, LPVOID) { return 0; }
INT uiIcon(MsgInfo*, UINT, WPARAM, LPARAM, const ControlTbl*, LPVOID) { return 0; }
INT uiCtDmy(MsgInfo*, UINT, WPARAM, LPARAM, const ControlTbl*, LPVOID) { return 0; }

// ---- Device query -----------------------------------------------------------------
// Nothing is opened yet: the web page cannot be shown.
INT uiDvqDsp_DispEWSWindow(MsgInfo*) { return 0; }

// ---- Edit part of editable combo boxes --------------------------------------------------
// Nothing shown or kept; every text is accepted (3: the edit did nothing).
INT uiEditSetActive(HWND, MsgInfo*, const ControlTbl*, EditInfo*) { return 1; }
INT uiEditSetNowDataToControl(MsgInfo*, const ControlTbl*, EditInfo*) { return 1; }
INT uiEditKillChange(MsgInfo*, UINT, const ControlTbl*, EditInfo*, INT) { return 3; }
INT uiEditFreeCtlData(MsgInfo*, const ControlTbl*) { return 1; }
