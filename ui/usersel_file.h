// Favourites files: a favourite carried to another user or computer with the
// same printer model, as an initialisation file that holds only the settings
// in which the favourite differs from the user's favourite slot 1, each named
// by a stable item number instead of its setting identifier.
//
//   [Header]        "Model Name", "DRVVersion", "DDMVersion", "DDDVersion"
//                   (packed device-data version, when readable),
//                   "FavoriteFileVersion" 100, "Lang", "Sel Name"
//   [Sel Comment]   the comment as a multi-line text
//   [<item>]        one per differing setting: a multi-line text for texts,
//                   else "Data" with the decimal value
//   [Paper Margin]  only with setting 387 at 1: "<paper id>=L..,R..,T..,B.."
//
// A multi-line text is "Size" (bytes of the ANSI form + 1), "String1".. with
// the lines split at CR LF, and "Num" lines; reading joins them with CR LF.
//
// What a file never carries: byte blocks, the device name and the other
// machine-bound settings, the favourite index, the printer-data groups, the
// stamp settings of a favourite without a stamp, and the box password with
// its encoded form (a file is meant to be handed to others). Settings that
// have no item number cannot be carried and are left out.
//
// A file is outside input. The reader takes only what the writer can write:
// a section naming any other setting (a printer-data one, the device name,
// the password) fails the import, texts are bounded by the longest text
// setting, numbers must fit their setting's width, and a margin line is
// taken only for a decimal paper identifier the model knows.
#pragma once
#include "plat/win.h"

struct CdddHandle;

#define USF_FILE_VERSION 100
// Sections read at most this many characters of names or margin lines.
#define USF_SECTION_CHARS 2048

// Item number -> setting identifier; files of settings version 0x5002 first
// look in the table of that version. 1 found, 0 not (*id 0).
INT local_ConvertDmaIDtoFuncID(WORD item, WORD* id, WORD ddmVersion);
// Setting identifier -> item number (first row in range order). 1 / 0.
INT local_ConvertFuncIDtoDmaID(WORD id, WORD* item);

// Writes a multi-line text section (value type 6 only); 1 / 0.
INT local_saveUserSelFileString(LPCWSTR section, WORD type, LPCWSTR text, LPCWSTR path);
// Writes "Data" of the section: "%d" for types 1, 2, 3, 8, 10, "%ld" for 4
// and 5 (the value as the accessor hands it, zero-extended); 1 / 0.
INT local_saveUserSelFileValue(LPCWSTR section, WORD type, DWORD value, LPCWSTR path);

// The lines of a multi-line text section joined with CR LF, as a new block
// (GlobalFree); null for a missing, empty or oversized text or a missing line.
LPWSTR local_CheckUserSelFileString(LPCWSTR section, LPCWSTR path);
// A decimal number (at most 63 characters, an optional sign, 1 to 10 digits)
// of the key; 1 with the value, else 0.
INT local_CheckUserSelFileValue(LPCWSTR section, LPCWSTR key, LPCWSTR path, LONG* value);
// The number after the first `letter` of the text up to `separator` (or the
// end); 1 with it, else 0 and *value 0.
INT local_CheckFilePaperMarginValue(LPCWSTR text, WCHAR letter, WCHAR separator, LONG* value);

// Writes `devmode` (the favourite, a whole driver DEVMODE) with name and
// comment to `path`, its differences from the user's slot 1, and the margins
// stored for `slot` when its setting 387 is 1. The file is made anew. 1, or 0
// at the first failure (the file then holds what was written).
INT local_saveUserSelFile(HANDLE hPrinter, CdddHandle* cddd, LPVOID devmode, LPCWSTR name, LPCWSTR comment,
                          INT slot, LPCWSTR path);

// Reads `path` into a new favourite: slot 1 of the user as the base with the
// device name of `working` (the sheet's DEVMODE, whose model the file must
// name), the file's settings on top, stored with name, comment and flag 1 in
// `slot` (its old margins deleted first, the file's stored). devmodeOut (a
// whole DEVMODE) receives the result, nameOut 33 and commentOut 257
// characters. 1, or 0 for a refused file (what was stored may remain).
INT local_CheckUserSelFile(HANDLE hPrinter, CdddHandle* cddd, LPVOID working, LPCWSTR path, INT slot,
                           LPVOID devmodeOut, LPWSTR nameOut, LPWSTR commentOut);
