// Who opened a property sheet, and whether the user may change the printer's
// settings.
//
// A sheet's window belongs to the module of its top-level window: the shell
// ("SHELL32" or "Explorer", compared without path, extension and case) opens
// the printing preferences (2) and, when the title of the window just below
// the top holds resource string 751, the printer's default settings (3);
// any other module is an application (1).
//
// The NT 4.0 build cannot tell the openers apart: every sheet counts as an
// application's there (the document sheet's write-back looks at the
// header's fMode instead).
#pragma once
#include "plat/win.h"

#define UI_OPENER_APPLICATION 1
#define UI_OPENER_SHELL 2
#define UI_OPENER_SHELL_DEFAULTS 3
#define IDS_SHELL_DEFAULTS_TITLE 751

// 1, 2 or 3 as above; 1 for a null window.
INT GetDocuPropTypeWin2K(HWND window);
// 1 when the shell opened the sheet, else 0 (also for null).
INT IsDocuPropWin2K(HWND window);
// 1 when the process token lists BUILTIN\Administrators; 0 when not or when
// the token cannot be read.
INT uiGetUserPermission(void);
