// Declared for the favourites' own sources and tests only.
#pragma once
#include "plat/win.h"

// Brings a stored favourite DEVMODE to the current layout in place; 0 when
// the upgrade fails.
INT local_VerUpUserDevmode(HANDLE hPrinter, LPVOID devmode);
