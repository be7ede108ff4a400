/*
 * Serves the spooler's and applications' calls on the printer driver's user interface: the
 * property sheets, the DEVMODE services, printer events and the print query. A sheet call travels
 * from an export through CallCompstui into the common property-sheet library, which calls back
 * into the sheet exports and so into CommonPropSheetProc. INIT builds an LParamTbl and parks it in
 * the UserData of the library's info record; later reasons find it there, SET_RESULT writes the
 * settings back and DESTROY releases them. Requests without DM_PROMPT skip the library and build a
 * DEVMODE directly. The TrueType callbacks at the end fill a list that DESTROY frees.
 */
#include "ui_entry.h"

#include <cstdarg>
#include <cstring>
#include <vector>

#include "cddd/cddd.h"
#include "ddd/ddd.h"
#include "defaults/cdm_defaults.h"
#include "devcaps/devcaps.h"
#include "devmode/devmode.h"
#include "docmon/docmon.h"
#include "forms/forms.h"
#include "merge/cdm_merge.h"
#include "nondev/nondev.h"
#include "printerdata/printerdata.h"
#include "regfile/regfile.h"
#include "settings/ddm_access.h"
#include "startup/startup.h"
#include "ttsubst/ttsubst.h"
#include "ui_build.h"
#include "ui_docprop.h"
#include "ui_regcheck.h"
#include "ui_sheetglue.h"
#include "ui_tabdef.h"
#include "ui_update.h"
#include "ui_usersel.h"
#include "upgrade/printer_block.h"
#include "upgrade/upgrade.h"
#include "userstore/userstore.h"
#include "util/qmlib.h"
#include "util/spooler_info.h"

// Set after the first successful call without dialogs, which then skips the check for the rest of
// the process. Opening a sheet neither reads nor sets it and checks on each INIT.
BOOL bCheckedReg = FALSE;

namespace {

constexpr DWORD kAppDevmodeBytes = YNLDEVMODE_DEVICE_SIZE;  // what applications hold
constexpr DWORD kDriverKeyItem = 33;
constexpr DWORD kFirstCapItem = 26;
constexpr WORD kDevmodeCheckId = 4;
constexpr DWORD kUserPaperNameChars = 31;

// A whole driver record (5396 bytes, zeroed) holding an application's
// DEVMODE, read within its own sizes only: its public part and its private
// part, each into its place.
std::vector<BYTE> wholeOf(const void* app) {
  // Starting from zeros matters: what the application's record does not supply reads as zero in
  // the later checks and merges, not as stray memory.
  std::vector<BYTE> whole(YNLDEVMODE_SIZE, 0);
  DEVMODEW head;
  // Copies just the bytes before dmFields, which hold dmSize and dmDriverExtra. The sizes must be
  // known before more of the caller's record may be read.
  std::memcpy(&head, app, offsetof(DEVMODEW, dmFields));
  // Clamped both ways: a shorter public part is read to its own end, a longer one is cut to the
  // driver's. A record 20 bytes short leaves the last 20 public bytes zero.
  const DWORD pub = head.dmSize < YNLDEVMODE_PUBLIC_SIZE ? head.dmSize : YNLDEVMODE_PUBLIC_SIZE;
  const DWORD priv =
      head.dmDriverExtra < YNLDEVMODE_PRIVATE_SIZE ? head.dmDriverExtra : YNLDEVMODE_PRIVATE_SIZE;
  std::memcpy(whole.data(), app, pub);
  // The source offset is the application's own dmSize, the target offset the driver's fixed public
  // size. The private data therefore land in their place even when the two public sizes differ.
  std::memcpy(whole.data() + YNLDEVMODE_PUBLIC_SIZE, (const BYTE*)app + head.dmSize, priv);
  return whole;
}

// The copy belongs to the caller, who releases it with GlobalFree. Null means a null text or no
// memory.
LPWSTR copyText(LPCWSTR text) {
  if (!text) return nullptr;
  size_t n = 0;
  while (text[n]) ++n;
  // GPTR zeroes the memory, and that supplies the terminator: "abc" takes 8 bytes, 6 are copied
  // and the last 2 stay zero.
  auto* out = static_cast<LPWSTR>(GlobalAlloc(GPTR, (n + 1) * sizeof(WCHAR)));
  if (out) std::memcpy(out, text, n * sizeof(WCHAR));
  return out;
}

// The registry-data check (work only in the NT 4.0 build); the call
// without dialogs repairs without showing the warnings.
void checkRegistry(HANDLE hPrinter, bool quiet) {
  const DWORD flags = CHECKREG_SPLUM | (quiet ? CHECKREG_QUIET : 0);
  const DWORD result = CheckRegistryData(hPrinter, resource_get_hInstance(), flags, 0);
  // The nonzero answer of the check is passed on as the description of what to validate; zero ends
  // the matter here.
  if (result) ValidateRegistryData(hPrinter, result);
}

// A printer opened by name: with all access, or with no defaults.
HANDLE openByName(LPWSTR name, bool allAccess) {
  // Null stands for a missing name as well as a refused open, so callers need one test. They close
  // the handle with ClosePrinter.
  HANDLE printer = nullptr;
  PRINTER_DEFAULTSW defaults{nullptr, nullptr, PRINTER_ALL_ACCESS};
  if (!name || !OpenPrinterW(name, &printer, allAccess ? &defaults : nullptr)) return nullptr;
  return printer;
}

// Frees a UiData that no table holds yet.
void freeUiData(UiData* uiData) {
  // The structure itself goes last, because the work area, the port name and the two strings are
  // reached through it. Once a table holds the UiData, destroyUiLParam is used instead.
  if (!uiData) return;
  uiUedFreeUserSelWorkArea(uiData);
  uiData_ReleasePortName(uiData);
  if (uiData->pPrinterName) GlobalFree(uiData->pPrinterName);
  if (uiData->pDriverKeyPath) GlobalFree(uiData->pDriverKeyPath);
  GlobalFree(uiData);
}

// The user-defined paper sizes from the spooler's forms (0.1 mm), A4 for a
// slot without form.
bool storeUserPaperSizes(HANDLE hPrinter, LPVOID devmode, LPVOID block) {
  // Widths and lengths are two runs of 20 consecutive ids: slot 0 writes 5889 and 5909, slot 19
  // writes 5908 and 5928. More slots would make the width run overlap the length run.
  for (DWORD i = 0; i < UI_USERPAPER_SLOTS; ++i) {
    WCHAR name[kUserPaperNameChars] = {};
    if (!qmLib_GetUsrDefPap_DefaultName(i, name)) return false;
    WORD width = 2100, length = 2970;
    FORM_INFO_1W* form = nullptr;
    if (GetDatabaseFormsByName(hPrinter, name, &form) == 1 && form) {
      // The spooler gives form sizes in thousandths of a millimetre, so 210000 becomes 2100, the
      // same unit as the A4 values above.
      width = (WORD)(form->Size.cx / 100);
      length = (WORD)(form->Size.cy / 100);
    }
    // Released outside the test above, so a buffer that came with a count other than 1 is freed
    // too.
    if (form) GlobalFree(form);
    // A nonzero answer from ddm_SetValue counts as failure, and one failed slot makes FillUiLParam
    // give up the whole context.
    if (ddm_SetValue((WORD)(UI_DDMID_USERPAPER_WIDTH + i), devmode, block, DDMT_WORD, 2, &width) ||
        ddm_SetValue((WORD)(UI_DDMID_USERPAPER_LENGTH + i), devmode, block, DDMT_WORD, 2, &length))
      return false;
  }
  return true;
}

// The non-device data of a new context: from the direct-fax file the
// DEVMODE names (the name is dropped when the file does not load), else
// from the store, else the defaults.
void loadNonDevice(HANDLE hPrinter, LPVOID devmode, LPVOID block) {
  // The non-device data live inside the working DEVMODE, so the loaders below write straight into
  // it.
  BYTE* part = static_cast<BYTE*>(devmode) + YNLDEVMODE_NONDEV_OFFSET;
  const BYTE flag = (BYTE)ctl_GetDDMValue(devmode, block, UI_DDMID_FAXSTORE, DDMT_BYTE);
  // The NT 4.0 build keeps no user's copy.
  const bool userCopy = flag == 1 && startup_GetBuild() != STARTUP_BUILD_NT4;
  const INT store = userCopy ? NONDEV_PLACE_USER : NONDEV_PLACE_PRINTER;
  RegFile_DeleteTmpFile();
  auto* file = reinterpret_cast<LPCWSTR>(ctl_GetDDMValue(devmode, block, UI_DDMID_FAXFILE, DDMT_STRING));
  bool loaded = false;
  if (file && file[0]) {
    // The name is cut to MAX_PATH - 1 characters; the zeroed array keeps the last one as
    // terminator.
    WCHAR name[MAX_PATH] = {};
    for (int i = 0; i < MAX_PATH - 1 && file[i]; ++i) name[i] = file[i];
    loaded = uiNonDev_LoadNonDevDat(hPrinter, name, 0, nullptr, part);
    if (!loaded) ctl_SetDDMValue(devmode, block, UI_DDMID_FAXFILE, DDMT_STRING, (DWORD_PTR)u"");
  }
  // The store is tried only when no file was loaded, and the defaults are set only when the store
  // fails as well, so the part is filled on each path.
  if (!loaded && !uiNonDev_LoadNonDevDat(hPrinter, nullptr, store, nullptr, part))
    nonDev_SetDefaultData(hPrinter, part);
}

// The document sheet's write-back after OK: the opener decides the stores.
LONG documentResult(PDOCUMENTPROPERTYHEADER header, LParamTbl* table) {
  // Called by DrvDocumentPropertySheets for SET_RESULT, while the context still exists. It answers
  // 1 or -1; after -1 the export leaves the library's Result untouched.
  UiData* uiData = table->pUiData;
  LPVOID devmode = table->work.pDevmode, block = table->work.pPrinterData;
  // The context stays for DESTROY, which frees it.
  if (!header->pdmOut) return -1;
  // Only the leading part that applications hold is copied. This happens before the printer is
  // queried, so the caller's buffer is already filled if a later step answers -1.
  std::memcpy(header->pdmOut, devmode, kAppDevmodeBytes);
  auto* info = static_cast<PRINTER_INFO_2W*>(MyGetPrinter(uiData->hPrinter, 2));
  if (!info) return -1;
  // The window recorded at GET_INFO_HEADER identifies the opener, and the choices of access, store
  // and mode below follow from it.
  const INT opener = GetDocuPropTypeWin2K(table->hWndOwner);
  // The NT 4.0 build cannot tell who opened the sheet: the header's fMode
  // says whether these are the user's default settings, which keep their
  // non-device data in the printer's store; an application's go to a file.
  const bool nt4 = startup_GetBuild() == STARTUP_BUILD_NT4;
  const bool userDefaultsNT4 = nt4 && (header->fMode & DM_USER_DEFAULT);
  // Full access is asked for only for the shell and for NT 4.0 user defaults. For other openers
  // the default access is used, since a user without administration rights could not open the
  // printer otherwise.
  HANDLE printer = openByName(info->pPrinterName, opener == UI_OPENER_SHELL || userDefaultsNT4);
  GlobalFree(info);
  if (!printer) return -1;
  WCHAR file[MAX_PATH] = {};
  // These values stand for the shell opener: printer's store, mode 3, store flag 0. The branches
  // below change them for the other cases.
  INT store = NONDEV_PLACE_PRINTER, mode = 3;
  BYTE faxStore = 0;
  if (userDefaultsNT4) {
    mode = 2;
  } else if (opener == UI_OPENER_APPLICATION) {
    mode = 2;
    faxStore = 1;
    // A DEVMODE that already names a file keeps it, so repeated visits to the sheet write to the
    // same file instead of leaving a new one each time.
    auto* named = reinterpret_cast<LPCWSTR>(ctl_GetDDMValue(devmode, block, UI_DDMID_FAXFILE, DDMT_STRING));
    if (named && named[0]) {
      for (int i = 0; i < MAX_PATH - 1 && named[i]; ++i) file[i] = named[i];
    } else if (!MakeTempFileName(file, UI_TEMPNAME_DOCUMENT) ||
               ctl_SetDDMValue(devmode, block, UI_DDMID_FAXFILE, DDMT_STRING, (DWORD_PTR)file)) {
      // No temporary name: the data go to the user's store instead of a
      // file another sheet could be given too.
      if (file[0]) DeleteFileW(file);
      file[0] = 0;
    }
    // On NT 4.0 the fallback is the printer's store although the flag stays 1. loadNonDevice makes
    // the same exception when it reads, so the data are found again.
    store = file[0] ? UI_STORE_FILE : nt4 ? NONDEV_PLACE_PRINTER : NONDEV_PLACE_USER;
  } else if (opener == UI_OPENER_SHELL_DEFAULTS) {
    store = NONDEV_PLACE_USER;
    mode = 2;
    faxStore = 1;
  }
  // The flag records which store was used; loadNonDevice reads it back when a later context is
  // built from this DEVMODE.
  ctl_SetDDMValue(devmode, block, UI_DDMID_FAXSTORE, DDMT_BYTE, faxStore);
  uiNonDev_SaveNonDevDat(printer, file[0] ? file : nullptr, store, nullptr,
                         static_cast<const BYTE*>(devmode) + YNLDEVMODE_NONDEV_OFFSET);
  if (file[0]) RegFile_SetTmpFile(table->hWndOwner, file, 2);
  // The record only carries the settings from the Get call to the Save call; the mode chosen above
  // tells the latter how to store them.
  BYTE record[USERSETTINGINFO_SIZE] = {};
  GetCurrentUserSettingInfo(printer, block, record);
  SaveCurrentUserSettingInfo(printer, record, mode);
  ClosePrinter(printer);
  // Copied a second time because the file name and the store flag were set after the first copy;
  // without it the caller would hold the old values.
  std::memcpy(header->pdmOut, devmode, kAppDevmodeBytes);
  return 1;
}

}  // namespace

// ---- the context ------------------------------------------------------------------

LParamTbl* FillUiLParam(HANDLE hPrinter, LPCVOID pdmIn, DWORD fMode) {
  (void)fMode;
  // The steps below run only while ok holds, and the releases at the end cover whatever has not
  // been handed on. The handle hPrinter stays the caller's and is not closed here.
  CdddHandle* cddd = cddd_Open(hPrinter);
  if (!cddd) return nullptr;
  LPVOID devmode = dmCreateYNLDEVMODE(0);
  LPVOID block = GlobalAlloc(GPTR, PD_BLOCK_SIZE);
  UiData* uiData = nullptr;
  LPWSTR name = nullptr, keyPath = nullptr;
  LParamTbl* table = nullptr;
  bool ok = devmode && block;
  if (ok) {
    DWORD size = YNLDEVMODE_SIZE;
    INT converted = 0;
    auto* env =
        static_cast<PRINTER_INFO_2W*>(wNTc_MakeEnvironment(hPrinter, cddd, devmode, &size, &converted));
    // The name is duplicated because the environment block it sits in is freed on the next line.
    ok = env && (name = copyText(env->pPrinterName)) != nullptr;
    if (env) GlobalFree(env);
  }
  ok = ok && pd_GetPrinterData(hPrinter, block, cddd);
  if (ok && pdmIn) {
    std::vector<BYTE> in = wholeOf(pdmIn);
    // A DEVMODE that fails the check is ignored and the printer's own settings stand. One that
    // passes but cannot be merged fails the context.
    if (cdmCheckData(cddd, kDevmodeCheckId, in.data(), block, CDM_MODE_CHECK))
      ok = cdm_ModifyDevmode(cddd, devmode, in.data(), block, hPrinter, CDM_MODE_CHECK) == 1;
  }
  if (ok) {
    // Done before the paper sizes are stored, because those are looked up among the printer's
    // forms by name.
    AddPrinterForms(hPrinter, cddd);
    ok = storeUserPaperSizes(hPrinter, devmode, block);
  }
  DWORD docMonitor = 0;
  if (ok) {
    DWORD_PTR value = 0;
    WORD type = 0;
    DWORD size = 0;
    if (cdmGetDefaultData(cddd, UI_DDMID_DOCMON_DEFAULT, &value, &type, &size) == 1) {
      // A value of another type is not used and the monitor flag stays 0, but it is still given
      // back on the next line.
      if (type == DDMT_BOOL) docMonitor = (DWORD)value;
      cdmDmIdDefaultDataFree(UI_DDMID_DOCMON_DEFAULT, value, type);
    }
    // The string is fetched while the model data are open. Success with a null string counts as
    // failure too, since the context keeps the path.
    ok = ddd_GetPrinterInfo_orderedString(cddd->pPrimary, kDriverKeyItem, 0, &keyPath) == DDD_SUCCESS &&
         keyPath;
  }
  // A model without companion file closes with 0 although all is released.
  cddd_Close(cddd);
  if (ok) {
    uiData = static_cast<UiData*>(GlobalAlloc(GPTR, sizeof(UiData)));
    ok = uiData != nullptr;
  }
  if (ok) {
    uiData->hPrinter = hPrinter;
    uiData->dwDocMonitor = zqdm_IsValid() ? docMonitor : 0;
    uiData->pPrinterName = name;
    uiData->pDriverKeyPath = keyPath;
    // The UiData owns both strings from here on. Clearing the locals keeps the releases at the end
    // from freeing them a second time.
    name = keyPath = nullptr;
    uiData_RegistPortName(uiData);
    ok = uiUedAllocUserSelWorkArea(uiData) == 1;
  }
  if (ok) {
    loadNonDevice(hPrinter, devmode, block);
    // Both buffers are released below on success as well, so the table must not go on using these
    // two pointers.
    SettingData work{devmode, block};
    table = uiLParamMakeLParamTbl(nullptr, uiData, &work, nullptr);
    ok = table != nullptr;
  }
  // Reached with a null pointer when a step before the allocation failed; freeUiData accepts that.
  if (!ok) freeUiData(uiData);
  if (name) GlobalFree(name);
  if (keyPath) GlobalFree(keyPath);
  if (devmode) dmDeleteYNLDEVMODE(devmode);
  if (block) GlobalFree(block);
  return table;
}

// The value matters when a page is being created, where zero would keep the page out of the sheet.
UINT CALLBACK PrnPropSheetPageProc(HWND, UINT, PROPSHEETPAGEW*) { return 1; }

namespace {

// A context no page holds: with the favourites work area its table does not
// free.
void abandon(LParamTbl* table) {
  // Must come before destroyUiLParam, because the work area is reached through the table's UiData.
  uiUedFreeUserSelWorkArea(table->pUiData);
  destroyUiLParam(table);
}

// INIT: the context, the pages handed to the library and the sheet's tables.
LONG initSheet(INT kind, PPROPSHEETUI_INFO info, LPVOID header, LPFNPSPCALLBACKW pageCallback) {
  // Which header type lies behind the untyped pointer is decided by kind alone, so kind and header
  // have to match.
  HANDLE hPrinter = nullptr;
  LPCVOID pdmIn = nullptr;
  DWORD fMode = 0;
  WORD flags = 0;
  if (kind == UI_SHEET_DOCUMENT) {
    auto* doc = static_cast<PDOCUMENTPROPERTYHEADER>(header);
    hPrinter = doc->hPrinter;
    pdmIn = doc->pdmIn;
    fMode = doc->fMode;
  } else {
    auto* dev = static_cast<PDEVICEPROPERTYHEADER>(header);
    hPrinter = dev->hPrinter;
    flags = dev->Flags;
  }
  // From here until UserData is set, a failing path has to call abandon, since DESTROY cannot find
  // the context yet.
  LParamTbl* table = FillUiLParam(hPrinter, pdmIn, fMode);
  if (!table) return -1;
  UiData* uiData = table->pUiData;
  checkRegistry(hPrinter, false);
  // FillUiLParam closed its own handle to the model data; this one is kept in the context, and the
  // capability queries below need it.
  if (!uiData->hCddd && !(uiData->hCddd = cddd_Open(hPrinter))) {
    abandon(table);
    return -1;
  }
  uiData->pfnComPropSheet = info->pfnComPropSheet;
  uiData->hComPropSheet = info->hComPropSheet;
  if (kind == UI_SHEET_DOCUMENT) {
    uiData->wSheetKind = (fMode & DM_USER_DEFAULT) ? UI_SHEETWORD_USER_DEFAULT : UI_SHEETWORD_DOCUMENT;
    // For the printer sheet this flag reaches pd_SetPrinterData when the result is stored.
    uiData->dwPermission = (fMode & DM_NOPERMISSION) ? 0 : 1;
  } else {
    uiData->wSheetKind = UI_SHEETWORD_PRINTER;
    uiData->dwPermission = (flags & DPS_NOPERMISSION) ? 0 : 1;
  }
  // Reads the four consecutive items 26 to 29 into dwCaps[0] to dwCaps[3].
  for (DWORD i = 0; i < 4; ++i)
    uiData->dwCaps[i] =
        ddd_GetPrinterInfo_orderedItem_Indirect(uiData->hCddd->pPrimary, kFirstCapItem + i, 4, 0);
  uiData_InitDefaultUnit(uiData);
  uiData_InitDspUnit(uiData);
  uiData_InitAllConstCheckDone(uiData);

  // Each allocation below is tried only if the one before it succeeded. Testing pPageHandles, the
  // last of them, therefore covers the whole chain.
  DWORD count = 0, pages = 0;
  WndInfo** list = uiTabDef_AllocWndInfoTbl(kind, uiData, &count);
  PROPSHEETPAGEW* records = nullptr;
  HPROPSHEETPAGE* made = nullptr;
  if (list) uiTabDef_MakeWndInfoTbl(kind, uiData, list);
  if (list) records = ui_PropSheetInit(list, uiData, count, &pages);
  if (records) made = static_cast<HPROPSHEETPAGE*>(GlobalAlloc(GPTR, pages * sizeof(HPROPSHEETPAGE)));
  if (made) uiData->pPageHandles = static_cast<LONG_PTR*>(GlobalAlloc(GPTR, pages * sizeof(LONG_PTR)));
  bool ok = uiData->pPageHandles != nullptr;
  for (DWORD i = 0; ok && i < pages; ++i) {
    PROPSHEETPAGEW& page = records[i];
    page.dwSize = uiPropSheetPageSize();
    // Added to the flags the page already has. Without it the property-sheet code would ignore
    // pfnCallback.
    page.dwFlags |= PSP_USECALLBACK;
    page.hInstance = resource_get_hInstance();
    // The pages share one table, which is how they work on the same settings.
    page.lParam = (LPARAM)table;
    page.pfnCallback = pageCallback;
    // The loop stops at the first page that fails. The later entries stay null from the zeroed
    // allocation, so the cleanup can tell which pages exist.
    ok = (made[i] = CreatePropertySheetPageW(&page)) != nullptr;
  }
  if (!ok) {
    // Nothing was handed over yet.
    for (DWORD i = 0; made && i < pages; ++i)
      if (made[i]) DestroyPropertySheetPage(made[i]);
    if (made) GlobalFree(made);
    ttsb_FreeTrueTypeSubstTable(records);
    if (list) GlobalFree(list);
    abandon(table);
    return -1;
  }
  // One refusal ends the handing over. With five pages and the third refused, the library keeps
  // two, the last three are destroyed here and their entries in pPageHandles stay zero.
  bool added = true;
  for (DWORD i = 0; i < pages; ++i) {
    LONG_PTR handle =
        added ? info->pfnComPropSheet(info->hComPropSheet, CPSFUNC_ADD_HPROPSHEETPAGE, (LPARAM)made[i], 0)
              : 0;
    if (!handle) {
      // A page the library did not take stays with nobody else.
      added = false;
      DestroyPropertySheetPage(made[i]);
      continue;
    }
    uiData->pPageHandles[i] = handle;
  }
  // Only the array is freed; the pages in it now belong to the library or were destroyed above.
  GlobalFree(made);
  ttsb_FreeTrueTypeSubstTable(records);
  uiData_SetHelpFileName(0, uiData, nullptr);
  // The list is still needed for this call and may be freed only after it.
  uiData->pDrvUiDoc = uiData_CreateDrvUiDoc(list, count);
  GlobalFree(list);
  // Kept before a failure is reported: the library holds pages over the
  // context now, and DESTROY frees it.
  info->UserData = (ULONG_PTR)table;
  if (!added || !uiData->pDrvUiDoc) return -1;
  info->Result = 0;
  return 1;
}

}  // namespace

LONG CommonPropSheetProc(INT kind, PPROPSHEETUI_INFO info, LPARAM lParam, LPVOID header,
                         LPFNPSPCALLBACKW pageCallback) {
  if (!info) return -1;
  // Handled before UserData is looked at, because INIT is the call that puts the table there.
  if (info->Reason == PROPSHEETUI_REASON_INIT)
    return header ? initSheet(kind, info, header, pageCallback) : -1;
  // Null before a successful build and again after DESTROY, so a call out of order answers -1.
  auto* table = reinterpret_cast<LParamTbl*>(info->UserData);
  if (!table) return -1;
  UiData* uiData = table->pUiData;
  switch (info->Reason) {
    case PROPSHEETUI_REASON_GET_INFO_HEADER: {
      auto* out = reinterpret_cast<PPROPSHEETUI_INFO_HEADER>(lParam);
      if (!out) return -1;
      out->Flags = PSUIHDRF_NOAPPLYNOW | PSUIHDRF_PROPTITLE;
      out->hInst = resource_get_hInstance();
      out->IconID = UI_SHEET_ICON_ID;
      // The header is used without a test because INIT refuses a null one, and without INIT there
      // is no table to get this far.
      LPWSTR title = kind == UI_SHEET_DOCUMENT ? static_cast<PDOCUMENTPROPERTYHEADER>(header)->pszPrinterName
                                               : static_cast<PDEVICEPROPERTYHEADER>(header)->pszPrinterName;
      // A printer sheet opened from a handle alone is titled by the
      // printer's name.
      out->pTitle = title ? title : (uiData ? uiData->pPrinterName : nullptr);
      // Who opened the sheet is told by the window it was opened over,
      // which outlives the sheet's own frame.
      if (!table->hWndOwner) table->hWndOwner = out->hWndParent;
      return 1;
    }
    case PROPSHEETUI_REASON_DESTROY:
      if (uiData) {
        // The favourites are closed while the working DEVMODE still exists; destroyUiLParam has to
        // stay last.
        uiUedCloseUserSel(uiData, table->work.pDevmode, uiData->dwApplied);
        uiData_DestroyDrvUiDoc(uiData->pDrvUiDoc);
        uiData->pDrvUiDoc = nullptr;
        uiFreeToolTip(uiData);
        uiFreeFontInfo(uiData);
      }
      destroyUiLParam(table);
      // Cleared so that a later call finds no table instead of a freed one.
      info->UserData = 0;
      return 1;
    case PROPSHEETUI_REASON_SET_RESULT:
      // Zero hands the result over to the calling export, since the two sheets store different
      // things.
      return 0;
    default:
      return -1;
  }
}

// ---- exports ----------------------------------------------------------------------

LONG WINAPI DrvDocumentPropertySheets(PPROPSHEETUI_INFO pPSUIInfo, LPARAM lParam) {
  if (!pPSUIInfo) {
    // Without an info record lParam is taken as a document header and served without a dialog.
    return lParam ? SimpleDocumentProperties(reinterpret_cast<PDOCUMENTPROPERTYHEADER>(lParam)) : -1;
  }
  auto* header = reinterpret_cast<PDOCUMENTPROPERTYHEADER>(pPSUIInfo->lParamInit);
  LONG result = CommonPropSheetProc(UI_SHEET_DOCUMENT, pPSUIInfo, lParam, header, PrnPropSheetPageProc);
  // Everything except SET_RESULT is finished at this point. A zero answer also proves that
  // UserData holds a table, so the code below uses it untested.
  if (pPSUIInfo->Reason != PROPSHEETUI_REASON_SET_RESULT || result != 0) return result;
  auto* set = reinterpret_cast<PSETRESULT_INFO>(lParam);
  auto* table = reinterpret_cast<LParamTbl*>(pPSUIInfo->UserData);
  if (!set || !header) return -1;
  // Settings are written back only for OK and only if the caller asked for output. On Cancel the
  // answer is simply passed on.
  if (set->Result == CPSUI_OK && (header->fMode & (DM_UPDATE | DM_COPY)) && documentResult(header, table) < 0)
    return -1;
  // This value comes out of CallCompstui as its result, and PsDocumentProperties returns it.
  pPSUIInfo->Result = set->Result;
  return 1;
}

LONG WINAPI DrvDevicePropertySheets(PPROPSHEETUI_INFO pPSUIInfo, LPARAM lParam) {
  if (!pPSUIInfo || !pPSUIInfo->lParamInit) return -1;
  auto* header = reinterpret_cast<PDEVICEPROPERTYHEADER>(pPSUIInfo->lParamInit);
  LONG result = CommonPropSheetProc(UI_SHEET_PRINTER, pPSUIInfo, lParam, header, PrnPropSheetPageProc);
  // As in the document sheet, only a zero answer to SET_RESULT goes on to the storing below.
  if (pPSUIInfo->Reason != PROPSHEETUI_REASON_SET_RESULT || result != 0) return result;
  auto* set = reinterpret_cast<PSETRESULT_INFO>(lParam);
  if (!set || !ntif_updateDeviceProperty(reinterpret_cast<LParamTbl*>(pPSUIInfo->UserData))) return -1;
  pPSUIInfo->Result = set->Result;
  return 1;
}

LONG WINAPI DrvDocumentProperties(HWND hWnd, HANDLE hPrinter, LPWSTR pDeviceName, DEVMODEW* pdmOutput,
                                  DEVMODEW* pdmInput, DWORD fMode) {
  // A zero mode or a missing output buffer is a size query; no printer access or dialog follows.
  if (fMode == 0 || !pdmOutput) return (LONG)dmGetSizeYNLDEVMODE(YNLDEVMODE_KIND_DEVICE);
  LONG result = PsDocumentProperties(hWnd, hPrinter, pDeviceName, pdmOutput, pdmInput, fMode);
  // Translates the internal answer to dialog codes: 1 becomes IDOK, 0 becomes IDCANCEL, which is
  // 2, and a negative error passes through unchanged.
  if (result > 0) return IDOK;
  if (result == 0) return IDCANCEL;
  return result;
}

LONG WINAPI DrvAdvancedDocumentProperties(HWND hWnd, HANDLE hPrinter, LPWSTR pDeviceName, DEVMODEW* pdmOutput,
                                          DEVMODEW* pdmInput) {
  if (!pdmOutput) return (LONG)dmGetSizeYNLDEVMODE(YNLDEVMODE_KIND_DEVICE);
  // DM_PROMPT brings up the sheet and DM_COPY makes OK write to the output. Cancel and errors both
  // come back as 0.
  return PsDocumentProperties(hWnd, hPrinter, pDeviceName, pdmOutput, pdmInput,
                              DM_ADVANCED | DM_PROMPT | DM_COPY) > 0
             ? 1
             : 0;
}

BOOL WINAPI DrvConvertDevMode(LPWSTR pPrinterName, DEVMODEW* pdmIn, DEVMODEW* pdmOut, LONG* pcbNeeded,
                              DWORD fMode) {
  if (!pPrinterName || !pcbNeeded) return FALSE;
  INT result = CommonConvertDevmode(pPrinterName, pdmIn, pdmOut, reinterpret_cast<DWORD*>(pcbNeeded), fMode);
  // Only -1 and -2 count as failure; other answers, zero included, give TRUE.
  return result != -1 && result != -2;
}

BOOL WINAPI PrinterProperties(HWND hWnd, HANDLE hPrinter) {
  DEVICEPROPERTYHEADER header{};
  header.cbSize = PLAT_DEVICEPROPERTYHEADER_SIZE;
  header.hPrinter = hPrinter;
  DWORD permission = 1;
  // Tests the caller's rights by really writing a value. If the write is refused, the sheet opens
  // with DPS_NOPERMISSION and its context gets permission 0.
  if (SetPrinterDataW(hPrinter, (LPWSTR)u"Permission", REG_DWORD, (LPBYTE)&permission, sizeof permission) !=
      ERROR_SUCCESS)
    header.Flags = DPS_NOPERMISSION;
  // Stays 0 if the library cannot be run, so that case gives FALSE just like a cancelled sheet.
  DWORD result = 0;
  CallCompstui(hWnd, DrvDevicePropertySheets, (LPARAM)&header, &result);
  return result != 0;
}

BOOL WINAPI DrvPrinterEvent(LPWSTR pPrinterName, INT DriverEvent, DWORD Flags, LPARAM lParam) {
  (void)Flags;
  (void)lParam;
  // The function answers TRUE on each path, also when the printer cannot be opened, so a failure
  // here is not reported to the spooler.
  if (DriverEvent != PRINTER_EVENT_ADD_CONNECTION && DriverEvent != PRINTER_EVENT_INITIALIZE) return TRUE;
  HANDLE printer = openByName(pPrinterName, true);
  if (!printer) return TRUE;
  if (DriverEvent == PRINTER_EVENT_ADD_CONNECTION) {
    SetSPLUMName(printer);
  } else if (CdddHandle* cddd = cddd_Open(printer)) {
    SetSPLUMName(printer);
    BYTE prnid[PRNID_SIZE] = {};
    // An id is created and stored only when none can be read, so an existing one survives later
    // INITIALIZE events.
    if (!getPRNID(printer, prnid) && CrUsrReg_QmzCreatePRNID(printer, prnid)) setPRNID(printer, prnid);
    UpgradePrinterProperties(printer, cddd, TRUE);
    AddPrinterForms(printer, cddd);
    cddd_Close(cddd);
  }
  ClosePrinter(printer);
  return TRUE;
}

BOOL WINAPI DevQueryPrintEx(PDEVQUERYPRINT_INFO pDQPInfo) {
  if (!pDQPInfo) return FALSE;
  // TRUE lets the job print. A job without a DEVMODE passes as well; only a foreign one is turned
  // down.
  if (!pDQPInfo->pDevMode || wNTc_IsDevmodeOurs(pDQPInfo->pDevMode)) return TRUE;
  // The text has 26 characters, so cchNeeded becomes 27 with the terminator. A buffer of 10 gets
  // the first 9 characters and a terminator.
  DQPsprintf(resource_get_hInstance(), pDQPInfo->pszErrorStr, pDQPInfo->cchErrorStr, &pDQPInfo->cchNeeded,
             u"Invalid DEVMODE structure.");
  return FALSE;
}

// ---- internal operations ------------------------------------------------------------

LONG CallCompstui(HWND owner, PFNPROPSHEETUI propSheetUI, LPARAM lParam, LPDWORD result) {
  HMODULE library = LoadLibraryA("compstui.dll");
  if (!library) return -1;
  auto entry = reinterpret_cast<PFNCOMMONPROPERTYSHEETUIW>(
      reinterpret_cast<void*>(GetProcAddress(library, "CommonPropertySheetUIW")));
  // The call returns when the sheet is closed, so the library may be released right after it.
  LONG answer = entry ? entry(owner, propSheetUI, lParam, result) : -1;
  FreeLibrary(library);
  return answer;
}

LONG PsDocumentProperties(HWND hWnd, HANDLE hPrinter, LPWSTR pDeviceName, DEVMODEW* pdmOutput,
                          DEVMODEW* pdmInput, DWORD fMode) {
  // The header may live on the stack because it is used only during the calls below. The library
  // hands its address to the sheet procedure as lParamInit.
  DOCUMENTPROPERTYHEADER header{};
  header.cbSize = PLAT_DOCUMENTPROPERTYHEADER_SIZE;
  header.hPrinter = hPrinter;
  header.pszPrinterName = pDeviceName;
  header.pdmIn = pdmInput;
  header.pdmOut = pdmOutput;
  header.fMode = fMode;
  if (!(fMode & DM_PROMPT)) return SimpleDocumentProperties(&header);
  // Starts at 0, which the callers read as cancelled, in case the library returns without setting
  // it.
  DWORD result = 0;
  LONG answer = CallCompstui(hWnd, DrvDocumentPropertySheets, (LPARAM)&header, &result);
  return answer < 0 ? answer : (LONG)result;
}

LONG SimpleDocumentProperties(PDOCUMENTPROPERTYHEADER header) {
  if (!header) return -1;
  header->cbOut = kAppDevmodeBytes;
  if (header->fMode == 0 || !header->pdmOut) return (LONG)kAppDevmodeBytes;
  // Some output mode must be set; any other request is an error, not a size query.
  if (!(header->fMode & (DM_UPDATE | DM_COPY))) return -1;
  CdddHandle* cddd = cddd_Open(header->hPrinter);
  if (!cddd) return -1;
  LONG result = -1;
  LPVOID devmode = dmCreateYNLDEVMODE(0);
  LPVOID block = GlobalAlloc(GPTR, PD_BLOCK_SIZE);
  if (devmode && block) {
    DWORD size = YNLDEVMODE_SIZE;
    INT converted = 0;
    LPVOID env = wNTc_MakeEnvironment(header->hPrinter, cddd, devmode, &size, &converted);
    if (env) {
      // Only the success matters here: the settings were written to devmode, and the returned
      // block is not used.
      GlobalFree(env);
      pd_GetPrinterData(header->hPrinter, block, cddd);
      // When the user's defaults are asked for, the caller's DEVMODE is left out and the printer's
      // settings are returned as they are.
      bool merge = header->pdmIn && !(header->fMode & DM_USER_DEFAULT);
      std::vector<BYTE> in;
      if (merge) {
        in = wholeOf(header->pdmIn);
        // Input that fails the check is dropped and the call still succeeds with the printer's
        // settings. Only a failed merge of accepted input gives -1.
        merge = cdmCheckData(cddd, kDevmodeCheckId, in.data(), block, CDM_MODE_CHECK) != 0;
      }
      if (!merge ||
          cdm_ModifyDevmode(cddd, devmode, in.data(), block, header->hPrinter, CDM_MODE_CHECK) == 1) {
        std::memcpy(header->pdmOut, devmode, kAppDevmodeBytes);
        result = 1;
      }
    }
  }
  if (devmode) dmDeleteYNLDEVMODE(devmode);
  if (block) GlobalFree(block);
  cddd_Close(cddd);
  // Runs after the model data are closed and only after a success, so a failed call leaves the
  // check to the next one.
  if (result == 1 && !bCheckedReg) {
    checkRegistry(header->hPrinter, true);
    bCheckedReg = TRUE;
  }
  return result;
}

INT ntif_updateDeviceProperty(LParamTbl* table) {
  if (!table || !table->pUiData) return 0;
  UiData* uiData = table->pUiData;
  LPVOID devmode = table->work.pDevmode, block = table->work.pPrinterData;
  auto* info = static_cast<PRINTER_INFO_2W*>(MyGetPrinter(uiData->hPrinter, 2));
  if (!info) {
    // Without the printer's name it cannot be opened for writing; only the capabilities are
    // stored, through the sheet's own handle.
    DevCap_SetDeviceCapability(uiData->hPrinter, block);
    return 1;
  }
  HANDLE opened = openByName(info->pPrinterName, true);
  GlobalFree(info);
  // If full access is refused, the sheet's own handle serves instead. Only the handle opened here
  // is closed at the end.
  HANDLE printer = opened ? opened : uiData->hPrinter;
  bool newerStored = false;
  LPVOID stored = nullptr;
  DWORD storedSize = 0;
  if (qmGetPrinterDataFromRegistry(printer, &storedSize, 2, 0, &stored, FALSE) && stored) {
    // The stored block is read within its own length.
    std::vector<BYTE> whole(PD_BLOCK_SIZE, 0);
    std::memcpy(whole.data(), stored, storedSize < PD_BLOCK_SIZE ? storedSize : PD_BLOCK_SIZE);
    const DWORD_PTR before = ctl_GetDDMValue(devmode, whole.data(), UI_DDMID_PD_VERSION, DDMT_WORD);
    const DWORD_PTR now = ctl_GetDDMValue(devmode, block, UI_DDMID_PD_VERSION, DDMT_WORD);
    // Only a strictly higher stored version blocks the write: stored 3 against 2 is kept, equal
    // versions are overwritten. A block under 6 bytes does not count as newer.
    newerStored = storedSize >= 6 && before > now;
  }
  if (stored) GlobalFree(stored);
  if (!newerStored) {
    BYTE record[USERSETTINGINFO_SIZE] = {};
    GetCurrentUserSettingInfo(printer, block, record);
    SaveCurrentUserSettingInfo(printer, record, 0);
    pd_SetPrinterData(printer, block, uiData->dwPermission);
    DevCap_SetDeviceCapability(printer, block);
  }
  if (opened) ClosePrinter(opened);
  return 1;
}

INT MakeTempFileName(LPWSTR buffer, INT kind) {
  (void)kind;
  if (!buffer) return 0;
  buffer[0] = 0;
  WCHAR directory[MAX_PATH] = {};
  // The directories are tried in this order and the first one found is used; a failure in all four
  // leaves the buffer empty.
  if (!GetTempPathW(MAX_PATH, directory) && !GetWindowsDirectoryW(directory, MAX_PATH) &&
      !GetSystemDirectoryW(directory, MAX_PATH) && !GetCurrentDirectoryW(MAX_PATH, directory))
    return 0;
  // With 0 as the number, Windows picks an unused name and creates the file. The name is thereby
  // reserved, and a caller that does not use it has to delete the file.
  if (!GetTempFileNameW(directory, u"QMF", 0, buffer)) {
    buffer[0] = 0;
    return 0;
  }
  return 1;
}

INT DQPsprintf(HINSTANCE hInst, LPWSTR buffer, DWORD cchBuffer, LPDWORD pcchNeeded, LPCWSTR format, ...) {
  va_list args;
  va_start(args, format);
  DWORD written = 0, total = 0;
  auto put = [&](WCHAR c) {
    // Keeps one place free for the terminator. With a null buffer or a size of 0 or 1 nothing is
    // stored, but the total still grows, so the needed length is right.
    if (buffer && written + 1 < cchBuffer) buffer[written++] = c;
    ++total;
  };
  auto putText = [&](LPCWSTR text) {
    for (; text && *text; ++text) put(*text);
  };
  for (const WCHAR* p = format; p && *p; ++p) {
    if (*p != u'%') {
      put(*p);
      continue;
    }
    const WCHAR kind = *++p;
    // A lone percent sign at the end stops the loop before p can step past the terminator.
    if (!kind) break;
    char narrow[24] = {};
    switch (kind) {
      case u'!': {
        // Holds 256 characters and a terminator; a longer resource string is cut. A missing one
        // leaves the array empty and adds nothing.
        WCHAR text[257] = {};
        LoadStringW(hInst, va_arg(args, UINT), text, 257);
        putText(text);
        break;
      }
      case u'X':
      case u'x':
      case u'u':
      case u'd': {
        const LONG value = va_arg(args, LONG);
        const char* spec = kind == u'X' ? "%X" : kind == u'x' ? "%x" : kind == u'u' ? "%u" : "%d";
        if (kind == u'd')
          std::snprintf(narrow, sizeof narrow, spec, (int)value);
        else
          std::snprintf(narrow, sizeof narrow, spec, (unsigned)value);
        // The numbers are made as narrow text and widened one by one, which works because they
        // consist only of digits, letters A to F and a minus sign.
        for (const char* c = narrow; *c; ++c) put((WCHAR)*c);
        break;
      }
      case u's': {
        LPCWSTR text = va_arg(args, LPCWSTR);
        putText(text ? text : u" ");
        break;
      }
      case u'c':
        put((WCHAR)va_arg(args, int));
        break;
      default:
        put(kind);
        break;
    }
  }
  va_end(args);
  if (buffer && cchBuffer) buffer[written] = 0;
  if (pcchNeeded) *pcchNeeded = total + 1;
  return (INT)written;
}

// ---- TrueType faces ------------------------------------------------------------------

int CALLBACK uiEnumFontFamilyProc(const LOGFONTW* font, const TEXTMETRICW*, DWORD type, LPARAM lParam) {
  auto* info = reinterpret_cast<UiFontInfo*>(lParam);
  if (!info || !font) return 0;
  if (type & TRUETYPE_FONTTYPE_ENUM)
    EnumFontFamiliesW(info->hDC, font->lfFaceName, uiEnumFontFaceProc, lParam);
  // The caller has to set dwSuccess before the enumeration. The face callback clears it when
  // memory runs out, and the 0 returned here then stops the families too.
  return info->dwSuccess ? 1 : 0;
}

int CALLBACK uiEnumFontFaceProc(const LOGFONTW* font, const TEXTMETRICW*, DWORD type, LPARAM lParam) {
  auto* info = reinterpret_cast<UiFontInfo*>(lParam);
  if (!info || !font) return 0;
  // Other font types are skipped with 1, since 0 would end the enumeration.
  if (!(type & TRUETYPE_FONTTYPE_ENUM)) return 1;
  // For these callbacks Windows passes the larger ENUMLOGFONTW record, which carries the full name
  // behind the LOGFONTW.
  LPCWSTR name = reinterpret_cast<const ENUMLOGFONTW*>(font)->elfFullName;
  size_t len = 0;
  while (len < LF_FULLFACESIZE && name[len]) ++len;
  // One walk does two jobs: it looks for a duplicate and, if there is none, ends on the null link
  // where the new node belongs. An empty list needs no special case.
  UiFontNode** tail = &info->pFirst;
  for (; *tail; tail = &(*tail)->pNext) {
    LPCWSTR known = (*tail)->pFaceName;
    if (known && std::char_traits<char16_t>::length(known) == len &&
        std::char_traits<char16_t>::compare(known, name, len) == 0)
      return 1;
  }
  auto* node = static_cast<UiFontNode*>(GlobalAlloc(GPTR, sizeof(UiFontNode)));
  LPWSTR copy = node ? static_cast<LPWSTR>(GlobalAlloc(GPTR, (len + 1) * sizeof(WCHAR))) : nullptr;
  // Covers both failures, as the copy is tried only with a node. The list is still intact, because
  // nothing has been linked yet.
  if (!copy) {
    if (node) GlobalFree(node);
    info->dwSuccess = 0;
    return 0;
  }
  std::memcpy(copy, name, len * sizeof(WCHAR));
  node->pFaceName = copy;
  *tail = node;
  ++info->wFaceNum;
  // Sums the bytes the names need with their terminators: "Arial" adds 12.
  info->wNameBytes = (WORD)(info->wNameBytes + (len + 1) * sizeof(WCHAR));
  return 1;
}

void uiFreeFontInfo(UiData* uiData) {
  // Safe to repeat for the same UiData, because the pointer is cleared at the end.
  if (!uiData || !uiData->pFontInfo) return;
  auto* info = static_cast<UiFontInfo*>(uiData->pFontInfo);
  for (UiFontNode* node = info->pFirst; node;) {
    // Read before the node is freed, as the link is gone afterwards.
    UiFontNode* next = node->pNext;
    if (node->pFaceName) GlobalFree(node->pFaceName);
    GlobalFree(node);
    node = next;
  }
  ttsb_FreeTrueTypeSubstTable(info->pSubstTable);
  if (info->pPrnFontNames) GlobalFree(info->pPrnFontNames);
  if (info->pNameBuffer) GlobalFree(info->pNameBuffer);
  GlobalFree(info);
  uiData->pFontInfo = nullptr;
}
