// Temporary files of the page store and the image compressor, the registry
// record of live temporary files, and the growable item array.
//
// A TempFile is reset (optionally removing what crashed jobs left behind),
// opened once, written and read at a position of its own, and closed and
// deleted when its use ends. Every write goes straight to the file; a write
// that fails asks the user (write-error box: OK retries the rest, Cancel
// gives up and turns access off).
//
// Each live temporary file has a registry record under HKEY_LOCAL_MACHINE
// "Software\Ostrel Vemmick\QM YNL Printer Driver\TempFile\<path with every
// backslash turned into a slash>", default value the local creation time.
// The next job's clean-up deletes the files recorded there. The record is
// writable by others, so the clean-up deletes only files of the driver's own
// name form ("QMP" and 1-4 hexadecimal digits, ".tmp", directly in the
// temporary, Windows, system or current folder, or the last-resort
// "c:\qmynl.tmp"); any other recorded path only loses its record.
//
// The clean-up keeps the records of files still in use.
#pragma once
#include <cstddef>
#include <string>

#include "plat/win.h"

struct TempFile {
  HINSTANCE hInstance;     // resource module of the messages
  HANDLE hFile;            // INVALID_HANDLE_VALUE when none
  WCHAR szPath[MAX_PATH];  // empty when none
  DWORD dwWritten;         // the largest end position reached
  DWORD dwPosition;
  DWORD dwAccess;  // reads and writes only while 1
};

// Resource strings of the write-error box.
inline constexpr UINT IDS_TEMPFILE_WRITE_ERROR = 5;  // formatted with the drive letter (%c)
inline constexpr UINT IDS_OUTPUT_CAPTION = 6;

// Every function answers -1 for a missing record.
INT tempFile_init(TempFile* file, BOOL cleanUp, HINSTANCE instance);
INT tempFile_open(TempFile* file);
INT tempFile_closeAndDelete(TempFile* file);
INT tempFile_stop_access(TempFile* file);
// Bytes written, 0 for a count of 0, -1 for no open file, no bytes, access
// off, a write that the user gave up, or a file that would grow past 2^31 - 1.
LONG tempFile_write(TempFile* file, const void* bytes, DWORD count);
// Bytes read; -1 when the range from the position passes the written size.
LONG tempFile_read(TempFile* file, void* buffer, DWORD count);
// 0 <= offset <= written size.
LONG tempFile_seekSet(TempFile* file, LONG offset);
LONG tempFile_seekLast(TempFile* file);
INT tempFile_status(const TempFile* file);
LONG tempFile_getWritten(const TempFile* file);
// The button chosen (IDOK, IDCANCEL); IDCANCEL for a missing record.
INT _tempFile_writeErrorMessageBox(const TempFile* file);

// ---- Registry record of live temporary files ----------------------------------
// The record lives under <root>\TempFile; the root is the driver's key
// below unless the spooler side replaced it with the key path its device
// data names (TFReg_SetRegRoot).
inline constexpr const WCHAR* TFREG_DEFAULT_ROOT = u"Software\\Ostrel Vemmick\\QM YNL Printer Driver";
inline constexpr const WCHAR* TFREG_BASE_KEY = u"Software\\Ostrel Vemmick\\QM YNL Printer Driver\\TempFile";
inline constexpr DWORD TFREG_ROOT_CHARS = 127;
// Replaces the root, cut to TFREG_ROOT_CHARS characters; -1 for a null path.
// Process-wide.
INT TFReg_SetRegRoot(LPCWSTR keyPath);
// The current "<root>\TempFile" key path.
std::u16string TFReg_BaseKey(void);
INT TFReg_Entry(LPCWSTR path);
INT TFReg_Delete(LPCWSTR path);
INT TFReg_TryAllDelete(void);
// Every "\" to "/" and back, in place.
void ConvertEntoSura(LPWSTR text);
void ConvertSuratoEn(LPWSTR text);
// 1 when the file exists and can be opened for reading (shared read).
INT IsTempFile(LPCWSTR path);
INT TempFileDelete(LPCWSTR path);
// 1 when `path` names a file that the driver's own temporary-file code makes:
// the clean-up deletes nothing else.
INT TFReg_IsOwnTempFile(LPCWSTR path);

// ---- Growable array of fixed-size zero-filled items ------------------------------
struct VariableArray {
  WORD wCount;  // capacity in items
  WORD wItemSize;
  WORD wStep;    // growth step in items
  BYTE* pItems;  // GlobalAlloc, zero-filled
};

INT variableArray_init(VariableArray* array);
INT variableArray_create(VariableArray* array, WORD itemSize, WORD step);
// Grows by the step; -1 (old block kept) when memory runs out or the count
// would pass 65535.
INT variableArray_expand(VariableArray* array);
INT variableArray_getArrayNum(const VariableArray* array);
INT variableArray_getBlockSize(const VariableArray* array);
// The caller keeps the index below the count; -1 when it is not.
INT variableArray_setItem(VariableArray* array, WORD index, const void* item);
INT variableArray_getItem(const VariableArray* array, WORD index, void* item);
INT variableArray_setFillData(VariableArray* array, WORD index, BYTE value);
INT variableArray_dispose(VariableArray* array);
