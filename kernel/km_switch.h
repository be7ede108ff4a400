// The kernel build's switch file (log status).
#pragma once
#include "plat/win.h"

// Reads "\SystemRoot\system32\spool\drivers\w32x86\2\.cfg" into the log
// status (0 when the file, the key or a valid number is missing) and marks
// the status read.
void _Logout_GetPreConfigFileInfo(void);
// The log value of the switch file at `path`: 1 with *value when a non-zero
// value was read, else 0 with *value 0.
INT _Logout_GetLogValue(LPCWSTR path, DWORD* value);
// The same for a mapped text of `size` bytes (the switch file's contents).
INT km_ParseSwitchText(const BYTE* bytes, ULONG size, DWORD* value);
// The status and whether it was read.
DWORD km_LogStatus(BOOL* read);
