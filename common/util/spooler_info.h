// Printer and driver information fetched from the spooler into new buffers,
// for the device-data handle, the printer-data code and everything above.
#pragma once
#include "plat/win.h"

// The printer information (GetPrinterW) or driver information of the current
// environment (GetPrinterDriverW) of a level, in a new zero-filled global
// buffer that the caller frees with GlobalFree; null when the size query does
// not report ERROR_INSUFFICIENT_BUFFER, memory runs out or the fetch fails.
LPVOID MyGetPrinter(HANDLE hPrinter, DWORD level);
LPVOID MyGetPrinterDriver(HANDLE hPrinter, DWORD level);
