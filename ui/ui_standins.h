// Calls of the printer interface into parts that are not built yet (their
// stand-ins are in standins.cpp).
#pragma once
#include "plat/win.h"

// Who opened the sheet of a window: 2 for the shell's printing preferences.
INT GetDocuPropTypeWin2K(HWND window);

// The accounting dialog of STARTDOC: -1 without a device context; shows the
// dialog when the printer data asks for the codes at print time and answers
// its result (1 OK, -1 Cancel); otherwise 1.
struct TalliskParam {
  LPVOID printerData;
  LPVOID devmode;
  HANDLE hPrinter;
  HDC hdc;
};
INT TalliskSetting(TalliskParam* param);
