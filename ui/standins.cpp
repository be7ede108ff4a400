// Stand-ins for the services of other parts that the printer-interface code
// calls and that are not built yet. Each keeps the contract of the real
// function and gives a neutral answer. The change that builds a real
// function deletes its stand-in here.
#include "formreentry.h"
#include "ui_standins.h"

// ---- Document monitor --------------------------------------------------------------------
// The document monitor's client is not present: no job is registered.
INT zqdm_IsValid(void) { return 0; }
INT zqdm_ReadyEx(HANDLE* client, char* jobIdSlot, DWORD, DWORD, DWORD, DWORD, const char*, const char*,
                 const char*, const char*, const char*, DWORD, const char*, const char*, DWORD) {
  if (client) *client = nullptr;
  if (jobIdSlot) jobIdSlot[0] = 0;
  return 3;
}
INT zqdm_Go(HANDLE client) { return client ? 1 : 6; }

// ---- Sheet opener and page data ------------------------------------------------------------
// Who opened the sheet: 0, no opener known (not the shell's printing
// preferences, which answer 2).
INT GetDocuPropTypeWin2K(HWND) { return 0; }
// No page data yet: no window has a sheet context.
UiData* uiGetUiData(HWND) { return nullptr; }
