// Calls of the printer interface into parts that are not built yet (their
// stand-ins are in standins.cpp).
#pragma once
#include "plat/win.h"

// Who opened the sheet of a window: 2 for the shell's printing preferences.
INT GetDocuPropTypeWin2K(HWND window);
