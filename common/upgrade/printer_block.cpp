// Reading and writing the printer-data block: the stored block with the
// current user's settings laid over it, converted or defaulted, and stored
// back for all users.
#include "upgrade/printer_block.h"

#include <cstring>
#include <vector>

#include "core/holders.h"
#include "defaults/cdm_defaults.h"
#include "devmode/devmode.h"
#include "preconfig/preconfig.h"
#include "printerdata/printerdata.h"
#include "settings/ddm_access.h"
#include "settings/setting_ids.h"
#include "upgrade/upgrade.h"
#include "userstore/userstore.h"

namespace {

// A 16-bit version setting of the block; false when it cannot be read.
bool local_ReadVersion(LPVOID block, WORD id, WORD* version) {
  WORD type = 0;
  DWORD size = 0;
  DWORD_PTR value = 0;
  if (ddm_GetValue(id, nullptr, block, &type, &size, &value) != DDM_OK) return false;
  *version = (WORD)value;
  return true;
}

using GlobalPtr = GlobalBlock<BYTE>;

// The printer opened by name with all access, or the caller's handle when
// that is refused; `denied` tells whether the refusal was for lack of rights.
class AdminHandle {
 public:
  explicit AdminHandle(HANDLE given) : handle_(given) {
    GlobalPtr info((BYTE*)MyGetPrinter(given, 2));
    if (!info) return;
    PRINTER_DEFAULTSW defaults{nullptr, nullptr, PRINTER_ALL_ACCESS};
    HANDLE opened = nullptr;
    if (OpenPrinterW(((PRINTER_INFO_2W*)info.get())->pPrinterName, &opened, &defaults)) {
      handle_ = opened;
      opened_ = true;
    } else {
      denied_ = GetLastError() == ERROR_ACCESS_DENIED;
    }
  }
  ~AdminHandle() {
    if (opened_) ClosePrinter(handle_);
  }
  HANDLE get() const { return handle_; }
  bool denied() const { return denied_; }

 private:
  HANDLE handle_;
  bool opened_ = false;
  bool denied_ = false;
};

// Lays the current user's per-user settings over the block, or (for a block
// of a layout that kept them in the printer data) makes the block's values
// the user's own.
void local_MergeCurrentUser(HANDLE hPrinter, LPVOID block, WORD structureVersion) {
  AdminHandle printer(hPrinter);
  BYTE prnid[16] = {};
  BYTE record[USERSETTINGINFO_SIZE] = {};
  if (structureVersion > PD_USERSTORE_STRUCTURE_VERSION) {
    if (!getPRNID(printer.get(), prnid) && !printer.denied() && CrUsrReg_QmzCreatePRNID(printer.get(), prnid))
      setPRNID(printer.get(), prnid);
    if (LoadCurrentUserSettingInfo(printer.get(), record, 0)) SetCurrentUserSettingInfo(block, record, 0);
  } else if (getPRNID(printer.get(), prnid) && CurrentUserSettingInfoRegCheck(printer.get())) {
    if (LoadCurrentUserSettingInfo(printer.get(), record, 0)) SetCurrentUserSettingInfo(block, record, 0);
  } else if (GetCurrentUserSettingInfo(printer.get(), block, record)) {
    SaveCurrentUserSettingInfo(printer.get(), record, 0);
  }
}

}  // namespace

BOOL pd_GetPrinterData(HANDLE hPrinter, LPVOID block, CdddHandle* cddd) {
  if (!hPrinter || !block || !cddd) return FALSE;
  GlobalPtr work((BYTE*)GlobalAlloc(GPTR, PD_BLOCK_SIZE));
  bool stored = false;
  if (work) {
    DWORD size = 0;
    LPVOID into = work.get();
    WORD structure = 0, driver = 0;
    if (qmGetPrinterDataFromRegistry(hPrinter, &size, PD_KIND_PRINTERDATA, PD_BLOCK_SIZE, &into, TRUE) &&
        local_ReadVersion(work.get(), DDMID_PD_STRUCT_VERSION, &structure)) {
      local_MergeCurrentUser(hPrinter, work.get(), structure);
      if (local_ReadVersion(work.get(), DDMID_PD_DRIVER_VERSION, &driver)) {
        if (driver == PD_CURRENT_DRIVER_VERSION) {
          std::memcpy(block, work.get(), PD_BLOCK_SIZE);
          stored = true;
        } else {
          stored = CommonConvertPrinterData(work.get(), block, cddd) != -1;
        }
      }
    }
  }
  LPVOID devmode = nullptr;
  if (!stored) {
    devmode = dmCreateYNLDEVMODE(0);
    if (!devmode || !cdm_SetDefaultDevmode(cddd, devmode, block, u"DummyName")) {
      if (devmode) dmDeleteYNLDEVMODE(devmode);
      return FALSE;
    }
  }
  PreConfig_SetAllDataToDDM(cddd->pPreConfig, nullptr, block, 1);
  if (devmode) dmDeleteYNLDEVMODE(devmode);
  return TRUE;
}

BOOL pd_SetPrinterData(HANDLE hPrinter, LPCVOID block, BOOL save) {
  if (!hPrinter || !block) return FALSE;
  SetSPLUMName(hPrinter);
  if (!save) return FALSE;
  // The block stored for all users carries the per-user defaults; the
  // current user's own values stay in the per-user store. Working on a copy
  // leaves the caller's block as it was, whatever step fails.
  std::vector<BYTE> copy((const BYTE*)block, (const BYTE*)block + PD_BLOCK_SIZE);
  BYTE user[USERSETTINGINFO_SIZE] = {};
  BYTE defaults[USERSETTINGINFO_SIZE] = {};
  if (!GetCurrentUserSettingInfo(hPrinter, copy.data(), user)) return FALSE;
  if (!SetDefaultCurrentUserSettingInfo(defaults) || !SetCurrentUserSettingInfo(copy.data(), defaults, 0))
    return FALSE;
  return qmSavePrinterDataToRegistry(hPrinter, copy.data(), PD_BLOCK_SIZE, PD_KIND_PRINTERDATA, 0);
}
