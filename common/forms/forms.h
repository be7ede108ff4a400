// The spooler's forms database as the driver sees it, the match between its
// forms and the papers of the device data, and the table of input trays with
// the printer-data settings that hold each tray's configuration.
//
// A form index is the 1-based position of a form in the enumeration; the
// built-in forms come first in the standard order, so a built-in form's
// index is also its paper number.
#pragma once
#include "plat/win.h"

// Results of the form functions.
#define FORM_RESULT_FOUND 1
#define FORM_RESULT_END 2         // index beyond the forms, name not there, end of the papers
#define FORM_RESULT_NODATABASE 3  // the forms database cannot be read
#define FORM_RESULT_BADARG 10     // bad argument or no memory

// The device-data setting whose choices are the model's papers.
#define FORM_PAPER_SETTING 0x008

// EnumFormsW level 1 into a new zero-filled global buffer (freed with
// GlobalFree) with its size and form count: 1, 10 for a missing argument or
// no memory, 3 for any other failure.
WORD MyEnumForms(HANDLE hPrinter, FORM_INFO_1W** forms, DWORD* needed, DWORD* count);
// A new copy (GlobalAlloc) of the name of the form at an index: 1, or 2, 3, 10.
WORD GetDatabaseFormNameByID(HANDLE hPrinter, DWORD formIndex, LPWSTR* name);
LPWSTR GetFormNameByID(HANDLE hPrinter, DWORD formIndex);
// 1 when the form at the index is built in, else 0.
BOOL IsSystemBuiltinPaperID(HANDLE hPrinter, DWORD formIndex);
// 1 when a paper of the device data has that paper number, else 0.
BOOL CheckPaperIDinDDD(HANDLE hPrinter, WORD paperNumber);
// The device-data paper number of a form: 1 found, 2 no paper matches, 10 bad
// argument or no memory; *paperNumber is 0 unless found.
WORD form_GetPaperIDByFormID(HANDLE hPrinter, DWORD formIndex, WORD* paperNumber);

// GetFormW level 1 into a new global buffer: 1 found, 2 no such form, 10 bad
// argument or no memory, 3 any other failure.
WORD GetDatabaseFormsByName(HANDLE hPrinter, LPCWSTR name, FORM_INFO_1W** form);
// The form at an index copied with its name into a new global record
// (FORM_DBRECORD_SIZE bytes, the name right behind the form information): 1,
// 2 beyond the forms, 10 bad argument or no memory, 3 other failures.
#define FORM_DBRECORD_NAME_CHARS 32
#define FORM_DBRECORD_SIZE (sizeof(FORM_INFO_1W) + FORM_DBRECORD_NAME_CHARS * sizeof(WCHAR))
WORD GetDatabaseFormsByID(HANDLE hPrinter, DWORD formIndex, FORM_INFO_1W** form);
// Width, length and imageable left, top, right, bottom of a form, by name
// or (without one) by index, in 0.1 mm: 1, 10 for a missing argument or
// index 0, else the lookup's code.
WORD form_GetPaperSize(HANDLE hPrinter, LPCWSTR name, DWORD formIndex, SHORT size[6]);
// The index of the built-in form of that name (case-sensitive), else 0.
DWORD GetSystemBuiltinPaperID(HANDLE hPrinter, LPCWSTR name);

// ---- input trays -----------------------------------------------------------
struct InputBinConfig {
  WORD inputBin;     // dmDefaultSource value
  WORD settings[5];  // paper, ..., and the two dimensions of the tray's own size
};
// The five settings of the first row of that bin: 1, or 0 when none or no out.
BOOL ioBinLib_GetInputBinConfig(WORD inputBin, WORD settings[5]);
// The fourth and fifth settings of the row whose first setting is given.
BOOL ioBinLib_GetDimIdByConfigTray(WORD firstSetting, WORD* fourth, WORD* fifth);
