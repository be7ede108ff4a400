// Calls of the printer interface into parts that are not built yet (their
// stand-ins are in standins.cpp).
#pragma once
#include "plat/win.h"
#include "ui_records.h"

// The fax page's phonebook button shown or hidden by the print type; a row of
// the Graphics page names it too (where it changes nothing).
INT uiShowWindowPhonebookButton(MsgInfo* msg, UINT message, WPARAM wParam, LPARAM lParam,
                                const ControlTbl* row, LPVOID param);
