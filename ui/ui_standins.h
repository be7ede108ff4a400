// Calls of the printer interface into parts that are not built yet (their
// stand-ins are in standins.cpp).
#pragma once
#include "plat/win.h"
#include "ui_records.h"

// Opens the printer's web page for the sheet of the message: 1 when the
// shell started it, 0 otherwise.
INT uiDvqDsp_DispEWSWindow(MsgInfo* msg);
