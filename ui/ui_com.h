// Small tests and conversions the sheets share: the printer's colour
// capability and whether the pages show monochrome settings, folder and
// administrator tests, the range text of a length edit, removal of characters
// a file name cannot hold, and code-page conversions of the user interface.
#pragma once
#include "cddd/cddd.h"
#include "plat/win.h"

// Resource strings of the range text: the units and the text holding the
// minimum, the maximum and the unit (in that order).
#define IDS_UNIT_MM 460
#define IDS_UNIT_INCH 461
#define IDS_RANGE_TEXT 730

// 1 colour, 2 monochrome, -1 when the capability cannot be read.
INT uiCom_CheckPrinterSupportColor(CdddHandle* cddd);
// 1 when the pages show monochrome settings (a monochrome printer, or the
// colour mode 270 set to 1), 2 otherwise, -1 on failure.
INT uiCom_IsUiGray(LPVOID devmode, CdddHandle* cddd);
// 1 when the folder can be entered (the current folder is kept), else 0.
INT uiComExistDir(LPCWSTR path);
// 1 when a value can be written at the root of the machine's registry (it is
// deleted again at once), else 0.
INT uiCom_IsAdmin(void);
// "minimum to maximum unit" from string 730: both numbers signed, fixed-point
// with `places` above 0; the unit 461 for unit 1 (inches), else 460. 1 with
// the new string (GlobalFree), else 0 and null.
INT uiCom_MakeMmInchRangeString(HINSTANCE resources, LONG minimum, LONG maximum, INT places, INT unit,
                                LPWSTR* out);
// Removes every occurrence of each of `characters` from the text (single-byte
// characters of its ANSI form only; double-byte characters stay). 1, or 0 for
// a null argument or a text that cannot be converted.
INT uiComNotFileChar(LPWSTR text, LPCWSTR characters);
// Between wide and ANSI texts of the valid code page: a new string
// (GlobalFree) and its length without terminator (wide to ANSI) or its
// character count with terminator (ANSI to wide). 1, or 0 and null.
INT uiComWideCharToMultiByte(LPCWSTR text, LPSTR* out, INT* length);
INT uiComMultiByteToWideChar(LPCSTR text, LPWSTR* out, INT* count);
// The same for texts exchanged with the device-configuration library.
INT uiComWideCharToMultiByte_forDeviceUI(LPCWSTR text, LPSTR* out, INT* length);
INT uiComMultiByteToWideChar_forDeviceUI(LPCSTR text, LPWSTR* out, INT* count);
