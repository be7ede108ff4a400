// Stand-ins for the services of other parts that the printer-interface code
// calls and that are not built yet. Each keeps the contract of the real
// function and gives a neutral answer. The change that builds a real
// function deletes its stand-in here.
#include "formreentry.h"
#include "ui_ctltbl.h"
#include "ui_standins.h"

// ---- Control types ----------------------------------------------------------------
// The types' handlers take no message yet: each answers the neutral 0.
INT uiButton(MsgInfo*, UINT, WPARAM, LPARAM, const ControlTbl*, LPVOID) { return 0; }
