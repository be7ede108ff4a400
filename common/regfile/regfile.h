// The per-user list of temporary direct-fax files. A document sheet opened
// by an application writes the job's direct-fax data into a temporary file
// whose name travels in the DEVMODE; the list records each such file with the
// top-level window and module instance of the application, and every
// cleaning removes the entries (and files) whose application is gone.
#pragma once
#include "plat/win.h"

// The list written now and the one of earlier driver versions (both are
// cleaned), below HKEY_CURRENT_USER.
#define REGFILE_KEY_CURRENT u"Software\\Ostrel Vemmick\\QM Printer Driver Data\\TempFile"
#define REGFILE_KEY_EARLIER u"Software\\Ostrel Vemmick\\QM YNL Printer Driver\\DirectFax\\TempFile"
// Entry values are named this prefix and a decimal number from 1.
#define REGFILE_ENTRY_PREFIX u"DFaxInfo_"
// The name form the document sheet gives its temporary files
// ("QMF" + hexadecimal number + ".tmp") in the temporary folder.
#define REGFILE_FILE_PREFIX u"QMF"

// One entry (REG_BINARY). Handles fit in 32 bits.
struct DFaxTmpFileEntry {
  WCHAR szPath[MAX_PATH];  // the temporary file, terminated
  DWORD hWnd;              // the application's top-level window
  DWORD hInstance;         // that window's module instance (GWL_HINSTANCE)
  DWORD dwReserved;
};
static_assert(sizeof(DFaxTmpFileEntry) == 532);

// Cleans both lists, then records `path` against the top-level window of
// `window` and that window's instance. `reserved` has no effect.
void RegFile_SetTmpFile(HWND window, LPCWSTR path, DWORD reserved);
// Cleans both lists.
void RegFile_DeleteTmpFile(void);
// Cleans the list under HKEY_CURRENT_USER\<keyPath>: an entry stays while its
// file exists and its window still exists with the recorded instance;
// otherwise the entry goes, and with it the file when that is one of the
// driver's own temporary files (any other path named in the list is never
// deleted: the list is the user's to write).
void _RegTempFile_TryAllDelete(LPCWSTR keyPath);
// Adds an entry to the current list, unless one with the same path (case
// ignored), window and instance is there; it takes the lowest free number.
void _RegTempFile_Add(LPCWSTR path, HWND window, HINSTANCE instance);
// 1 when the value name begins with "DFaxInfo_" (case as written), else 0.
BOOL _IsDFaxInfoEntry(LPCWSTR valueName);
// 1 when the file can be opened for reading, else 0.
BOOL _IsThereFile(LPCWSTR path);
