#include "jobdata.h"

#include <cstring>
#include <memory>

#include "drvio.h"

namespace {

bool knownDirection(SHORT d) { return d >= JOBDATA_CLOSED && d <= JOBDATA_FILE; }

// The sink's write-error box; IDCANCEL when its texts cannot be had.
int writeErrorBox(const JobData* sink) {
  constexpr int kChars = 512;
  std::unique_ptr<WCHAR[]> caption(new (std::nothrow) WCHAR[kChars]);
  std::unique_ptr<WCHAR[]> text(new (std::nothrow) WCHAR[kChars]);
  if (!caption || !text || !sink->hInstance) return IDCANCEL;
  if (LoadStringW(sink->hInstance, IDS_OUTPUT_CAPTION, caption.get(), kChars) <= 0) return IDCANCEL;
  if (LoadStringW(sink->hInstance, sink->dwWriteErrorMessage, text.get(), kChars) <= 0) return IDCANCEL;
  // Cancel is the default button: a box nobody answers gives the write up
  // rather than retrying for ever.
  return MessageBoxW(GetActiveWindow(), text.get(), caption.get(),
                     MB_OKCANCEL | MB_ICONINFORMATION | MB_SETFOREGROUND | MB_DEFBUTTON2);
}

// Writes into the output file; a failed or short write asks the user, and OK
// goes on with what is still unwritten, so nothing written is lost or doubled.
INT writeFile(JobData* sink, const BYTE* bytes, DWORD count) {
  DWORD done = 0;
  while (done < count) {
    DWORD put = 0;
    BOOL ok = sink->hOutFile != INVALID_HANDLE_VALUE &&
              drvio_file_write(sink->hOutFile, bytes + done, count - done, &put);
    done += put;
    if (ok && done == count) break;
    if (writeErrorBox(sink) != IDOK) return -1;
  }
  return 0;
}

// Writes to the current direction.
INT writeOut(JobData* sink, const BYTE* bytes, DWORD count) {
  switch (sink->sDirection) {
    case JOBDATA_PRINTER: {
      DWORD written = 0;
      return drvio_printer_write(sink->hPrinter, bytes, count, &written) && written == count ? 0 : -1;
    }
    case JOBDATA_PAGESTORE:
      return jobData_page_writeStream(sink, count, bytes) == 0 ? 0 : -1;
    case JOBDATA_FILE:
      return writeFile(sink, bytes, count);
    default:
      return -1;
  }
}

void closeOutFile(JobData* sink, INT* result) {
  if (sink->hOutFile != INVALID_HANDLE_VALUE) {
    if (drvio_file_close(sink->hOutFile) != 0 && result) *result = -1;
    sink->hOutFile = INVALID_HANDLE_VALUE;
  }
}

}  // namespace

JobData* jobData_enable(HINSTANCE instance) {
  auto* sink = static_cast<JobData*>(HeapAlloc(GetProcessHeap(), HEAP_ZERO_MEMORY, sizeof(JobData)));
  if (!sink) return nullptr;
  sink->sDirection = JOBDATA_CLOSED;
  sink->hPrinter = nullptr;
  sink->hOutFile = INVALID_HANDLE_VALUE;
  sink->hInstance = instance;
  tempFile_init(&sink->pageFile, FALSE, instance);
  jobData_page_enable(sink);
  return sink;
}

INT jobData_disable(JobData* sink) {
  if (!sink) return -1;
  jobData_page_disable(sink);
  closeOutFile(sink, nullptr);
  HeapFree(GetProcessHeap(), 0, sink);
  return 0;
}

INT jobData_open(JobData* sink, HANDLE printer, LPCWSTR outputName, LPCWSTR documentName, DWORD flags) {
  if (!sink) return -1;
  tempFile_init(&sink->pageFile, TRUE, sink->hInstance);
  sink->hPrinter = drvio_printer_open(printer, outputName, documentName, flags);
  sink->dwSpoolBytes = 0;
  if (!sink->hPrinter) {
    sink->sDirection = JOBDATA_CLOSED;
    return -1;
  }
  sink->sDirection = JOBDATA_PRINTER;
  return 0;
}

INT jobData_close(JobData* sink, BOOL ok) {
  if (!sink) return -1;
  INT result = _jobData_spool_flush(sink);
  if (drvio_printer_close(sink->hPrinter, ok) != 0) result = -1;
  sink->hPrinter = nullptr;
  sink->sDirection = JOBDATA_CLOSED;
  return result;
}

INT jobData_openPrinter(JobData* sink, HANDLE printer, LPCWSTR outputName, LPCWSTR documentName,
                        DWORD flags) {
  if (!sink) return -1;
  sink->hPrinter = drvio_printer_force_open(printer, outputName, documentName, flags);
  sink->dwSpoolBytes = 0;
  if (!sink->hPrinter) {
    sink->sDirection = JOBDATA_CLOSED;
    return -1;
  }
  sink->sDirection = JOBDATA_PRINTER;
  return 0;
}

INT jobData_closePrinter(JobData* sink, BOOL ok) {
  if (!sink) return -1;
  INT result = _jobData_spool_flush(sink);
  // A job whose last bytes did not go out is not ended as a whole one.
  if (drvio_printer_force_close(sink->hPrinter, ok && result == 0) != 0) result = -1;
  sink->hPrinter = nullptr;
  sink->sDirection = JOBDATA_CLOSED;
  return result;
}

INT jobData_openOutfile(JobData* sink, LPCWSTR path, DWORD* size, DWORD mode) {
  if (!sink || !path) return -1;
  HANDLE file = drvio_file_open(path, mode);
  if (file == INVALID_HANDLE_VALUE) return -1;
  LONG end = drvio_file_seekLast(file, 0);
  if (end < 0) {
    drvio_file_close(file);
    return -1;
  }
  if (size) *size = (DWORD)end;
  INT result = _jobData_spool_setDirection(sink, JOBDATA_FILE);
  sink->hOutFile = file;
  return result;
}

INT jobData_closeOutfile(JobData* sink, DWORD* size) {
  if (!sink) return -1;
  INT result = _jobData_spool_flush(sink);
  LONG end = sink->hOutFile != INVALID_HANDLE_VALUE ? drvio_file_seekLast(sink->hOutFile, 0) : -1;
  if (end < 0)
    result = -1;
  else if (size)
    *size = (DWORD)end;
  sink->sDirection = JOBDATA_PRINTER;
  if (sink->hOutFile == INVALID_HANDLE_VALUE) result = -1;
  closeOutFile(sink, &result);
  return result;
}

INT jobData_startOutputPrinterAndFile(JobData* sink, LPCWSTR path) {
  if (!sink || sink->sDirection != JOBDATA_PRINTER) return -1;
  INT result = _jobData_spool_setDirection(sink, JOBDATA_FILE);
  closeOutFile(sink, nullptr);
  HANDLE file = path ? drvio_file_open(path, JOBDATA_OUTFILE_CREATE) : INVALID_HANDLE_VALUE;
  if (file != INVALID_HANDLE_VALUE && drvio_file_seekLast(file, 0) < 0) {
    drvio_file_close(file);
    file = INVALID_HANDLE_VALUE;
  }
  sink->hOutFile = file;
  return file == INVALID_HANDLE_VALUE ? -1 : result;
}

INT jobData_finishOutputPrinterAndFile(JobData* sink) {
  if (!sink) return -1;
  INT result = _jobData_spool_setDirection(sink, JOBDATA_PRINTER);
  closeOutFile(sink, &result);
  return result;
}

LONG jobData_spool_write(JobData* sink, DWORD count, const void* bytes) {
  if (!sink || sink->sDirection == JOBDATA_CLOSED || !knownDirection(sink->sDirection)) return -1;
  if (!count) return 0;
  if (!bytes || count > 0x7FFFFFFF) return -1;
  if (sink->dwSpoolBytes + count <= JOBDATA_SPOOL_SIZE) {
    std::memcpy(sink->abSpool + sink->dwSpoolBytes, bytes, count);
    sink->dwSpoolBytes += count;
    return (LONG)count;
  }
  INT flushed = _jobData_spool_flush(sink);
  INT written = writeOut(sink, static_cast<const BYTE*>(bytes), count);
  return flushed == 0 && written == 0 ? (LONG)count : -1;
}

INT jobData_isOpened(const JobData* sink) { return sink && sink->hPrinter ? 1 : 0; }

INT _jobData_spool_setDirection(JobData* sink, SHORT direction) {
  if (!sink || !knownDirection(sink->sDirection) || !knownDirection(direction)) return -1;
  INT result = sink->sDirection == JOBDATA_CLOSED ? 0 : _jobData_spool_flush(sink);
  sink->sDirection = direction;
  return result;
}

INT _jobData_spool_flush(JobData* sink) {
  if (!sink || sink->sDirection == JOBDATA_CLOSED || !knownDirection(sink->sDirection)) return -1;
  if (!sink->dwSpoolBytes) return 0;
  DWORD count = sink->dwSpoolBytes;
  sink->dwSpoolBytes = 0;
  return writeOut(sink, sink->abSpool, count);
}
