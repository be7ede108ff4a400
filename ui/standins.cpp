// Stand-ins for the services of other parts that the printer-interface code
// calls and that are not built yet. Each keeps the contract of the real
// function and gives a neutral answer. The change that builds a real
// function deletes its stand-in here.
#include "docmon/docmon.h"
#include "formreentry.h"
#include "ui_standins.h"

// ---- Document monitor --------------------------------------------------------------------
// No job is registered.
INT zqdm_ReadyEx(HANDLE* client, char* jobIdSlot, DWORD, DWORD, DWORD, DWORD, const char*, const char*,
                 const char*, const char*, const char*, DWORD, const char*, const char*, DWORD) {
  if (client) *client = nullptr;
  if (jobIdSlot) jobIdSlot[0] = 0;
  return 3;
}
HANDLE Halvicor_Ready(const HalvicorReadyRecord*, char* jobClientId) {
  if (jobClientId) jobClientId[0] = 0;
  return nullptr;
}

// ---- Accounting dialog -----------------------------------------------------------------------
// The printer asks for no codes: no dialog.
INT TalliskSetting(TalliskParam* param) { return param && param->hdc ? 1 : -1; }

// ---- Sheet opener ------------------------------------------------------------
// Who opened the sheet: 0, no opener known (not the shell's printing
// preferences, which answer 2).
INT GetDocuPropTypeWin2K(HWND) { return 0; }
