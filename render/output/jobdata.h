// The output sink of a job: every byte the PCL XL writer produces goes
// through jobData_spool_write into a 2048-byte spool buffer, and from there,
// by the sink's direction, to the spooler (1), to the page store (2) or into
// a file (3); 0 is closed. Writes larger than what the buffer can still take
// flush it first and go straight out. Every change of direction flushes the
// buffer into the old direction first.
//
// File writes that fail ask the user (the write-error box: caption resource
// string 6, text the string whose number the sink holds, OK retries the
// unwritten rest, Cancel gives up; Cancel is the default, so a box nobody
// answers gives up). Spooler writes that fail or are taken short fail at
// once. Every function answers 0 or -1 unless stated; -1 for a missing sink.
//
// One sink per job, used from one thread; the graphics DLLs and the
// spooler-side DLL share it, so it knows no graphics engine.
//
// The library (`ombr_output`, static) holds the sink, the printer and file
// layer (drvio.h), the temporary files (tempfile.h) and the page store
// (pagestore.h).
#pragma once
#include "tempfile.h"

inline constexpr DWORD JOBDATA_SPOOL_SIZE = 2048;

// Directions.
inline constexpr SHORT JOBDATA_CLOSED = 0;
inline constexpr SHORT JOBDATA_PRINTER = 1;
inline constexpr SHORT JOBDATA_PAGESTORE = 2;
inline constexpr SHORT JOBDATA_FILE = 3;

// Resource string of the form file's write-error message.
inline constexpr DWORD IDS_FORMFILE_WRITE_ERROR = 4;

// drvio_file_open mode of the printer-and-file output: always created, read and write.
inline constexpr DWORD JOBDATA_OUTFILE_CREATE = 0x1;

// The page store's command-block cursor (render/output/pagestore.h).
struct CmdBlock {
  WORD mode;          // 0 idle, 1 reading, 2 writing
  DWORD firstHeader;  // offset of the page's first header, 0xFFFFFFFF none
  DWORD lastHeader;   // offset of the last header written, 0xFFFFFFFF none
  DWORD nextHeader;   // reading: offset of the next header (the page end when none)
  DWORD end;          // writing: end of what was written; reading: end of the page
  DWORD position;     // reading position
};

struct JobData {
  SHORT sDirection;
  HANDLE hPrinter;        // the job's own spooler handle or a second RAW job's
  WORD wFirstStoredPage;  // page store
  WORD wStoredPages;
  VariableArray pageInfo;  // StoredPageInfo items of the page store
  DWORD dwSpoolBytes;
  BYTE abSpool[JOBDATA_SPOOL_SIZE];
  TempFile pageFile;          // the page-store file
  HINSTANCE hInstance;        // resource module of the messages
  HANDLE hOutFile;            // INVALID_HANDLE_VALUE when none
  DWORD dwWriteErrorMessage;  // resource string of the output file's write-error text
  VariableArray pageIndex;    // PageIndexEntry items of the page store
  CmdBlock cmdBlock;          // the page store's cursor
};

// A zero-filled sink: closed, no handle, no output file, the page store reset;
// null when memory runs out.
JobData* jobData_enable(HINSTANCE instance);
// Disposes the page store and frees the sink.
INT jobData_disable(JobData* sink);
// Removes stale temporary files, takes the job's spooler handle and opens the
// sink towards the printer; direction 0 and -1 without a handle.
INT jobData_open(JobData* sink, HANDLE printer, LPCWSTR outputName, LPCWSTR documentName, DWORD flags);
// Flushes and closes the printer output: -1 when the close fails, else the
// flush result.
INT jobData_close(JobData* sink, BOOL ok);
// A second RAW job on the same printer (fax jobs sent once per address).
// Its close flushes and ends it; a job that failed (`ok` FALSE), or whose
// flush fails, is aborted instead (drvio_printer_force_close).
INT jobData_openPrinter(JobData* sink, HANDLE printer, LPCWSTR outputName, LPCWSTR documentName, DWORD flags);
INT jobData_closePrinter(JobData* sink, BOOL ok);
// Opens `path` (drvio_file_open mode), moves to its end (*size, when given, the
// end offset) and directs the sink into it.
INT jobData_openOutfile(JobData* sink, LPCWSTR path, DWORD* size, DWORD mode);
// Flushes, gives the end offset, directs the sink back to the printer and
// closes the file.
INT jobData_closeOutfile(JobData* sink, DWORD* size);
// From the printer (direction 1 required) into a new file only. The direction
// is the file's even when the file cannot be made (-1): every following
// write then fails through the write-error box.
INT jobData_startOutputPrinterAndFile(JobData* sink, LPCWSTR path);
INT jobData_finishOutputPrinterAndFile(JobData* sink);
// The count written (0 for none), or -1 for a closed sink, missing bytes or
// a failed write (the flush before it included).
LONG jobData_spool_write(JobData* sink, DWORD count, const void* bytes);
// 1 while the sink holds a spooler handle.
INT jobData_isOpened(const JobData* sink);
INT _jobData_spool_setDirection(JobData* sink, SHORT direction);
INT _jobData_spool_flush(JobData* sink);

// ---- The page store (pagestore.h) -------------------------------------------------
// Resets the store: no first page, count 0, empty arrays, the file record
// reset without clean-up (disable also closes and deletes a file left open).
INT jobData_page_enable(JobData* sink);
INT jobData_page_disable(JobData* sink);
// Appends bytes to the page being stored: 0 or -1.
INT jobData_page_writeStream(JobData* sink, DWORD count, const void* bytes);
