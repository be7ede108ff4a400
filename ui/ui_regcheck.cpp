/*
 * Asks the spooler for one printer data value and turns the answer into a bit mask that a second
 * call can act on. The check only reads and, unless told to be quiet, warns; its result is meant
 * to be handed to the repair, which writes only when the mask holds CHECKREG_SPLUM.
 */
#include "ui_regcheck.h"

#include <vector>

#include "printerdata/printerdata.h"
#include "startup/startup.h"
#include "ui_docprop.h"

namespace {

constexpr UINT kTitle = 265;
constexpr UINT kUserWarning = 397, kUserAdvice = 398;
constexpr UINT kAdminWarning = 399, kAdminAdvice = 400;

bool registered(HANDLE hPrinter) {
  LPWSTR name = (LPWSTR)u"SPLUserModePrinterDriver";
  DWORD type = 0, needed = 0;
  const DWORD r = GetPrinterDataW(hPrinter, name, &type, nullptr, 0, &needed);
  if ((r != ERROR_MORE_DATA && r != ERROR_SUCCESS) || needed == 0) return false;
  // The spare zeroed WCHAR keeps the test of the first two bytes inside the buffer even when the
  // spooler reports a single byte.
  std::vector<BYTE> value(needed + sizeof(WCHAR));
  if (GetPrinterDataW(hPrinter, name, &type, value.data(), needed, &needed) != ERROR_SUCCESS) return false;
  // A value holding only its terminator names no DLL either.
  return needed >= sizeof(WCHAR) && (value[0] | value[1]) != 0;
}

void warn(HINSTANCE resource, UINT text) {
  WCHAR title[128] = {}, body[512] = {};
  // A text that cannot be loaded drops its box, while a missing title only leaves the caption
  // empty.
  if (!resource || LoadStringW(resource, text, body, 512) <= 0) return;
  LoadStringW(resource, kTitle, title, 128);
  MessageBoxW(GetActiveWindow(), body, title, MB_OK | MB_ICONWARNING);
}

}  // namespace

DWORD CheckRegistryData(HANDLE hPrinter, HINSTANCE resource, DWORD flags, DWORD) {
  if (startup_GetBuild() != STARTUP_BUILD_NT4 || !hPrinter || !(flags & CHECKREG_SPLUM)) return 0;
  if (registered(hPrinter)) return 0;
  if (!(flags & CHECKREG_QUIET)) {
    const bool admin = uiGetUserPermission() != 0;
    warn(resource, admin ? kAdminWarning : kUserWarning);
    warn(resource, admin ? kAdminAdvice : kUserAdvice);
  }
  return CHECKREG_SPLUM;
}

BOOL ValidateRegistryData(HANDLE hPrinter, DWORD result) {
  if (!hPrinter) return FALSE;
  if (!(result & CHECKREG_SPLUM)) return TRUE;
  return SetSPLUMName(hPrinter);
}
