// The printer-data block and the printer-data values too large for one
// registry value: such a record is kept as a REG_DWORD "<base>Size" holding
// its length and REG_BINARY parts "<base>1", "<base>2", ... of at most 768
// bytes each (fewer than 100 parts). Also the registration of the
// spooler-side DLL's name. The spooler helpers that fetch printer and driver
// information (`MyGetPrinter`, `MyGetPrinterDriver`) are in
// util/spooler_info.h, below the device-data handle that needs them too.
//
// ---- Printer data and forms (common/printerdata, common/forms) ----
// - `common/printerdata/` keeps the 4492-byte printer-data block in the
//   printer's data through the spooler: a record too large for one value is a
//   REG_DWORD `<base>Size` and REG_BINARY parts `<base>1`... of at most 768
//   bytes, fewer than 100 parts (`qmSavePrinterDataToRegistry`,
//   `qmGetPrinterDataFromRegistry`, `qmDeleatePrinterData`). Every read carries
//   its room: a stored length beyond the caller's buffer, or a part longer or
//   shorter than its place, is refused before anything is copied.
//   Reading and writing the whole block with the per-user settings, the
//   defaults and the presets (`pd_GetPrinterData`, `pd_SetPrinterData`) builds
//   on the stores and the logic, so it lives above them in
//   `upgrade/printer_block.h`.
// - The printer-data tests stand in for the defaults, presets, per-user store
//   and conversion of older layouts with small doubles, to drive the block's
//   read and write through every branch. The forms and path tests read the sample models
//   and variants of them compiled by `dddc` at test time
//   (`printerdata/testsupport/model_variant.h`).
// - `common/forms/` reads the spooler's forms database (form index = 1-based
//   position, so a built-in form's index is its paper number), matches forms
//   with the device data's papers (by paper number for built-in forms, else by
//   name), holds the 13-row input-tray table, and the graphics-side path and
//   string helpers. Module names that the device data gives are accepted only
//   as plain file names before they are joined to the driver directory.
//
// - Handles: registry keys are numbers from 0x30004 on, printer handles from
//   0x40004 on (steps of 4), so both fit in 32 bits.
#pragma once
#include "plat/win.h"
#include "settings/ddm_layout.h"
#include "util/spooler_info.h"

// Largest part of a chunked value, and the part count a record must stay below.
#define PD_CHUNK_SIZE 768
#define PD_CHUNK_LIMIT 100

// Kinds of chunked value.
#define PD_KIND_FONTSUBTABLE 0     // "FontSubTable": TrueType substitution table
#define PD_KIND_SYSTTFONTLIST 1    // "SysTTFontList": system TrueType font list
#define PD_KIND_PRINTERDATA 2      // "PrinterData": the printer-data block
#define PD_KIND_USERSETTINGINFO 3  // "UserSettingInfo": the per-user setting record
#define PD_KIND_PAPERMARGIN 4      // "PaperMarginArray": administrator paper margins

// The printer's current block layout (its driver-version setting).
#define PD_CURRENT_DRIVER_VERSION 0x2103
// Above this structure version the per-user settings live in the per-user store.
#define PD_USERSTORE_STRUCTURE_VERSION 0x4004

// Stores a record of `size` bytes as the chunked value of the kind; 1 written,
// 0 not (null handle or data, size 0, unknown kind, 100 parts or more, or a
// failed write, which stops at once). `reserved` has no effect.
BOOL qmSavePrinterDataToRegistry(HANDLE hPrinter, LPCVOID data, DWORD size, INT kind, DWORD reserved);

// Reads the chunked value of the kind; 1 read, 0 not. *size receives the
// stored length. With callerBuffer 0 the record goes into a new zero-filled
// global buffer returned through *buffer (the caller frees it; null on
// failure) and `capacity` has no effect. With callerBuffer set it goes into
// *buffer, whose room is `capacity` bytes: a stored length above it is
// refused before anything is copied; a failing part leaves what was read.
// A value of 100 parts or more, or a part whose stored length is not the one
// its place implies, is refused.
BOOL qmGetPrinterDataFromRegistry(HANDLE hPrinter, DWORD* size, INT kind, DWORD capacity, LPVOID* buffer,
                                  BOOL callerBuffer);

// Deletes the chunked value of the kind: 1 when deleted or when no length is
// stored, 0 when the stored length is 0, 100 parts or more, or a delete fails.
BOOL qmDeleatePrinterData(HANDLE hPrinter, INT kind);

// Writes printer data "SPLUserModePrinterDriver" (REG_SZ) with the name from
// MakeUMDllName through a handle opened with all access; 1 written.
BOOL SetSPLUMName(HANDLE hPrinter);
// The spooler-side DLL's file name from the device data (module type 2) in a
// new zero-filled global buffer; null when the device data cannot be read,
// has no such name, or the name is not a plain file name.
LPWSTR MakeUMDllName(HANDLE hPrinter);
