#include "drvio.h"

#include <vector>

HANDLE drvio_printer_open(HANDLE printer, LPCWSTR, LPCWSTR, DWORD) { return printer; }

INT drvio_printer_close(HANDLE printer, BOOL) { return printer ? 0 : -1; }

HANDLE drvio_printer_force_open(HANDLE printer, LPCWSTR, LPCWSTR documentName, DWORD) {
  if (!printer) return nullptr;
  DWORD needed = 0;
  GetPrinterW(printer, 1, nullptr, 0, &needed);
  if (needed < sizeof(PRINTER_INFO_1W)) return nullptr;
  std::vector<BYTE> info(needed);
  if (!GetPrinterW(printer, 1, info.data(), needed, &needed)) return nullptr;
  const auto* p1 = reinterpret_cast<const PRINTER_INFO_1W*>(info.data());
  if (!p1->pName || !*p1->pName) return nullptr;
  HANDLE job = nullptr;
  if (!OpenPrinterW(p1->pName, &job, nullptr) || !job) return nullptr;
  DOC_INFO_1W doc{const_cast<LPWSTR>(documentName), nullptr, const_cast<LPWSTR>(u"RAW")};
  if (!StartDocPrinterW(job, 1, reinterpret_cast<LPBYTE>(&doc))) {
    ClosePrinter(job);
    return nullptr;
  }
  if (!StartPagePrinter(job)) {
    EndDocPrinter(job);
    ClosePrinter(job);
    return nullptr;
  }
  return job;
}

INT drvio_printer_force_close(HANDLE printer, BOOL ok) {
  if (!printer) return 0;
  if (!ok) {
    const BOOL aborted = AbortPrinter(printer);
    const BOOL closed = ClosePrinter(printer);
    return aborted && closed ? 0 : -1;
  }
  BOOL page = EndPagePrinter(printer);
  BOOL doc = EndDocPrinter(printer);
  BOOL closed = ClosePrinter(printer);
  return page && doc && closed ? 0 : -1;
}

BOOL drvio_printer_write(HANDLE printer, const void* bytes, DWORD count, DWORD* written) {
  if (written) *written = 0;
  if (!count) return TRUE;
  if (!printer || !bytes) return FALSE;
  const BYTE* p = static_cast<const BYTE*>(bytes);
  DWORD done = 0;
  while (done < count) {
    DWORD piece = count - done < DRVIO_PRINTER_PIECE ? count - done : DRVIO_PRINTER_PIECE;
    DWORD took = 0;
    // A piece the spooler takes only in part is a failure as well: the rest
    // of the job would follow the missing bytes.
    if (!WritePrinter(printer, const_cast<BYTE*>(p + done), piece, &took) || took != piece) return FALSE;
    done += piece;
  }
  if (written) *written = done;
  return TRUE;
}

HANDLE drvio_file_open(LPCWSTR path, DWORD mode) {
  if (!path) return INVALID_HANDLE_VALUE;
  DWORD access = (mode & DRVIO_FILE_READONLY) ? GENERIC_READ : (GENERIC_READ | GENERIC_WRITE);
  DWORD disposition = (mode & DRVIO_FILE_CREATE) ? CREATE_ALWAYS : OPEN_ALWAYS;
  return CreateFileW(path, access, 0, nullptr, disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
}

INT drvio_file_close(HANDLE file) {
  if (file == INVALID_HANDLE_VALUE || !file) return -1;
  return CloseHandle(file) ? 0 : -1;
}

BOOL drvio_file_read(HANDLE file, void* buffer, DWORD count, DWORD* read) {
  if (read) *read = 0;
  if (!count) return TRUE;
  DWORD got = 0;
  if (!buffer || !ReadFile(file, buffer, count, &got, nullptr)) return FALSE;
  if (read) *read = got;
  return TRUE;
}

BOOL drvio_file_write(HANDLE file, const void* bytes, DWORD count, DWORD* written) {
  if (written) *written = 0;
  if (!count) return TRUE;
  if (!bytes) return FALSE;
  DWORD put = 0;
  BOOL ok = WriteFile(file, bytes, count, &put, nullptr);
  // A failed write may still have put part of the bytes into the file; the
  // caller continues after them.
  if (written) *written = put;
  return ok;
}

namespace {

LONG seek(HANDLE file, LONG offset, DWORD method) {
  LARGE_INTEGER distance{}, position{};
  distance.QuadPart = offset;
  if (!SetFilePointerEx(file, distance, &position, method)) return -1;
  if (position.QuadPart < 0 || position.QuadPart > 0x7FFFFFFF) return -1;
  return (LONG)position.QuadPart;
}

}  // namespace

LONG drvio_file_seekSet(HANDLE file, LONG offset) { return seek(file, offset, FILE_BEGIN); }

LONG drvio_file_seekLast(HANDLE file, LONG offset) { return seek(file, offset, FILE_END); }

INT drvio_tmpFileName_make(LPWSTR buffer) { return drvio_tmpFileName_makeEx(buffer, nullptr); }

INT drvio_tmpFileName_makeEx(LPWSTR buffer, LPCWSTR prefix) {
  if (!buffer) return 0;
  if (!prefix) prefix = u"QMP";
  WCHAR folder[MAX_PATH];
  for (int i = 0; i < 4; ++i) {
    DWORD n = 0;
    switch (i) {
      case 0:
        n = GetTempPathW(MAX_PATH, folder);
        break;
      case 1:
        n = GetWindowsDirectoryW(folder, MAX_PATH);
        break;
      case 2:
        n = GetSystemDirectoryW(folder, MAX_PATH);
        break;
      default:
        n = GetCurrentDirectoryW(MAX_PATH, folder);
        break;
    }
    if (n == 0 || n >= MAX_PATH) continue;
    if (GetTempFileNameW(folder, prefix, 0, buffer)) return 1;
  }
  // The fixed name is taken only when it can be made anew: a file already
  // there under that name may belong to someone else.
  HANDLE h = CreateFileW(DRVIO_FIXED_TEMP_NAME, GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL,
                         nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    buffer[0] = 0;
    return 0;
  }
  CloseHandle(h);
  lstrcpyW(buffer, DRVIO_FIXED_TEMP_NAME);
  return 1;
}
