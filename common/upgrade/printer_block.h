// The printer-data block as the driver reads and writes it: the block
// stored in the printer's data (common/printerdata) with the current user's
// per-user settings laid over it, converted from an older layout, or the
// device data's defaults, then the administrator presets. It builds on the
// per-user store, the defaults and the conversion of older layouts, so it
// sits in the logic layer beside the conversion it calls.
#pragma once
#include "plat/win.h"
#include "printerdata/printerdata.h"

// Reads the printer's block into `block` (PD_BLOCK_SIZE bytes): the stored
// block with the current user's per-user settings laid over it, converted
// from an older layout when needed, or the device data's defaults when there
// is none or it cannot be read or converted; then the administrator presets.
// 1 when `block` holds a valid block, 0 when even the defaults fail.
struct CdddHandle;
BOOL pd_GetPrinterData(HANDLE hPrinter, LPVOID block, CdddHandle* cddd);
// Registers the spooler-side DLL's name and, with `save` set, stores the
// block for all users with the per-user settings at their defaults (the
// caller's block is not changed). 1 stored, 0 not (always 0 without save).
BOOL pd_SetPrinterData(HANDLE hPrinter, LPCVOID block, BOOL save);
