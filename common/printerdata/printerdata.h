// The printer-data block and the printer-data values too large for one
// registry value: such a record is kept as a REG_DWORD "<base>Size" holding
// its length and REG_BINARY parts "<base>1", "<base>2", ... of at most 768
// bytes each (fewer than 100 parts). Also the spooler helpers that fetch
// printer and driver information into new buffers, and the registration of
// the spooler-side DLL's name.
//
// ---- Printer data and forms (common/printerdata, common/forms) ----
// - `common/printerdata/` keeps the 4492-byte printer-data block in the
//   printer's data through the spooler: a record too large for one value is a
//   REG_DWORD `<base>Size` and REG_BINARY parts `<base>1`... of at most 768
//   bytes, fewer than 100 parts (`qmSavePrinterDataToRegistry`,
//   `qmGetPrinterDataFromRegistry`, `qmDeleatePrinterData`). Every read carries
//   its room: a stored length beyond the caller's buffer, or a part longer or
//   shorter than its place, is refused before anything is copied.
//   `pd_GetPrinterData` lays the current user's per-user settings over the
//   stored block, converts an older layout or falls back to the device data's
//   defaults, then applies the administrator presets; `pd_SetPrinterData`
//   stores a copy whose per-user fields are at their defaults and never
//   changes the caller's block.
// - `common/printerdata/services.h` gathers what this code calls in other
//   modules: the device-data handle and queries (their own headers), and the
//   defaults, presets, per-user store and conversion of older layouts, declared
//   here until their modules are in; the printer-data tests stand in for those
//   four with small doubles. The forms and path tests read the sample models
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

// The printer information (GetPrinterW) or driver information of the current
// environment (GetPrinterDriverW) of a level, in a new zero-filled global
// buffer that the caller frees with GlobalFree; null when the size query does
// not report ERROR_INSUFFICIENT_BUFFER, memory runs out or the fetch fails.
LPVOID MyGetPrinter(HANDLE hPrinter, DWORD level);
LPVOID MyGetPrinterDriver(HANDLE hPrinter, DWORD level);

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
// Writes printer data "SPLUserModePrinterDriver" (REG_SZ) with the name from
// MakeUMDllName through a handle opened with all access; 1 written.
BOOL SetSPLUMName(HANDLE hPrinter);
// The spooler-side DLL's file name from the device data (module type 2) in a
// new zero-filled global buffer; null when the device data cannot be read,
// has no such name, or the name is not a plain file name.
LPWSTR MakeUMDllName(HANDLE hPrinter);
// Empty in this build (the NT 4.0 build fills them in).
BOOL CheckRegistryData(void);
BOOL ValidateRegistryData(void);
