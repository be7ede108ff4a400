// Calls of the printer interface into parts that are not built yet (their
// stand-ins are in standins.cpp).
#pragma once
#include "plat/win.h"
#include "ui_records.h"

// The fax page's phone-book button (a row of the Graphics page names it too,
// where it changes nothing) is built: dlg_cover.h.
#include "dlg_cover.h"

// The stamp held in the settings reconciled with the registered stamps (the
// Stamp page's check): 1 consistent, 0 failure.
INT uiStampCheck(HWND dialog);
