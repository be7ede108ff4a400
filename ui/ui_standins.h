// Calls of the printer interface into parts that are not built yet (their
// stand-ins are in standins.cpp).
#pragma once
#include "plat/win.h"
#include "ui_records.h"

// The page engine's handler of a message for a window kind: 1 with the
// handler and its slot, 0 for a message the engine does not handle.
INT uiMsg_GetMsgFncTemplete(UINT message, WPARAM wParam, LPARAM lParam, SHORT kind, UiMsgFnc* handler,
                            WORD* slot);
// Builds the message context, calls the handler and answers its result; 0
// for a null handler.
INT uiMsg_CallMsgFnc(HWND window, UINT message, WPARAM wParam, LPARAM lParam, INT dlgNo, SHORT kind,
                     UiMsgFnc handler);
