// Printer and driver information fetched from the spooler.
#include "util/spooler_info.h"

LPVOID MyGetPrinter(HANDLE hPrinter, DWORD level) {
  DWORD needed = 0;
  // The call without a buffer is expected to fail and leave the size in needed; a success here
  // also gives null.
  if (GetPrinterW(hPrinter, level, nullptr, 0, &needed) || GetLastError() != ERROR_INSUFFICIENT_BUFFER)
    return nullptr;
  auto* info = (LPBYTE)GlobalAlloc(GPTR, needed);
  if (!info) return nullptr;
  // The information may have grown since the size was asked. The fetch then fails and the buffer
  // is freed here, so the caller gets either complete data or null.
  if (!GetPrinterW(hPrinter, level, info, needed, &needed)) {
    GlobalFree(info);
    return nullptr;
  }
  return info;
}

LPVOID MyGetPrinterDriver(HANDLE hPrinter, DWORD level) {
  DWORD needed = 0;
  if (GetPrinterDriverW(hPrinter, nullptr, level, nullptr, 0, &needed) ||
      GetLastError() != ERROR_INSUFFICIENT_BUFFER)
    return nullptr;
  auto* info = (LPBYTE)GlobalAlloc(GPTR, needed);
  if (!info) return nullptr;
  if (!GetPrinterDriverW(hPrinter, nullptr, level, info, needed, &needed)) {
    GlobalFree(info);
    return nullptr;
  }
  return info;
}
