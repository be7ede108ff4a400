// Stand-ins for the services of other parts that the printer-interface code
// calls and that are not built yet. Each keeps the contract of the real
// function and gives a neutral answer. The change that builds a real
// function deletes its stand-in here.
#include "formreentry.h"
#include "ui_standins.h"

// ---- Sheet opener ------------------------------------------------------------
// Who opened the sheet: 0, no opener known (not the shell's printing
// preferences, which answer 2).
INT GetDocuPropTypeWin2K(HWND) { return 0; }
