// Printer and file layer of the output sink: the spooler's RAW-job calls and
// the plain file calls, plus the making of temporary file names.
//
// Printer output normally goes into the spooler job that the graphics engine
// opened for the document (drvio_printer_open hands the handle back as it
// is); a second RAW job on the same printer is opened and ended here for
// fax jobs sent once per address (drvio_printer_force_*).
#pragma once
#include "plat/win.h"

// Largest piece handed to WritePrinter in one call.
inline constexpr DWORD DRVIO_PRINTER_PIECE = 1000000;

// drvio_file_open modes.
inline constexpr DWORD DRVIO_FILE_CREATE = 0x1;    // always created (else opened or created)
inline constexpr DWORD DRVIO_FILE_READONLY = 0x2;  // read only (else read and write)

// The job's own spooler job: answers `printer` as it is.
HANDLE drvio_printer_open(HANDLE printer, LPCWSTR outputName, LPCWSTR documentName, DWORD flags);
// Ends nothing (the engine ends its own job): 0 for a handle, -1 for none.
INT drvio_printer_close(HANDLE printer, BOOL ok);
// A second RAW job on the printer of `printer`, named by `documentName`, with
// its first page started; null when any step fails (nothing is left open).
HANDLE drvio_printer_force_open(HANDLE printer, LPCWSTR outputName, LPCWSTR documentName, DWORD flags);
// Ends the page and the document of a second job and closes its handle: 0
// when all three succeed (also for a null handle), -1 otherwise. A job that
// failed (`ok` FALSE) is aborted instead of ended, so that the spooler does
// not print what part of it was written; 0 when the abort and the close
// succeed.
INT drvio_printer_force_close(HANDLE printer, BOOL ok);
// Writes in pieces of at most DRVIO_PRINTER_PIECE bytes. Any piece that fails
// or is taken short fails the call with 0 written; on success *written is
// `count`. A count of 0 succeeds without a spooler call.
BOOL drvio_printer_write(HANDLE printer, const void* bytes, DWORD count, DWORD* written);

// INVALID_HANDLE_VALUE (-1) when the file cannot be opened or the path is missing.
HANDLE drvio_file_open(LPCWSTR path, DWORD mode);
INT drvio_file_close(HANDLE file);
// Read and write report 0 bytes on failure and succeed without a call for 0.
BOOL drvio_file_read(HANDLE file, void* buffer, DWORD count, DWORD* read);
BOOL drvio_file_write(HANDLE file, const void* bytes, DWORD count, DWORD* written);
// (Deleting a file is drvio_file_delete of the settings library.)
// The new position, or -1 (also for a position beyond 2^31 - 1).
LONG drvio_file_seekSet(HANDLE file, LONG offset);
// `offset` counts from the end of the file (0: the end).
LONG drvio_file_seekLast(HANDLE file, LONG offset);

// A new temporary file name (MAX_PATH characters): the file is created empty
// and exclusively by GetTempFileNameW in the temporary, Windows, system or
// current folder, the first that works, with the prefix ("QMP" when null).
// When all four fail, the fixed name "c:\qmynl.tmp" is taken, but only when
// that file can be created anew. 1, or 0 for a missing buffer or no name.
INT drvio_tmpFileName_make(LPWSTR buffer);
INT drvio_tmpFileName_makeEx(LPWSTR buffer, LPCWSTR prefix);
// The last-resort name.
inline constexpr const WCHAR* DRVIO_FIXED_TEMP_NAME = u"c:\\qmynl.tmp";
