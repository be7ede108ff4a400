// What the printer-data, forms and path code calls in the modules that own
// the device data, the defaults, the presets, the per-user store and the
// conversion of older layouts. The declarations follow those modules'
// interfaces; each moves to its module's own header once that module is in.
#pragma once
#include "ddd/ddd.h"
#include "plat/win.h"

// ---- the device-data handle and its queries --------------------------------
// The device-data handle: the opened pair and the pre-configuration file.
struct CdddHandle {
  DddFile* pPrimary;
  DddFile* pCompanion;
  void* pPreConfig;
};
CdddHandle* cddd_Open(HANDLE hPrinter);
BOOL cddd_Close(CdddHandle* handle);
WORD ddd_Free(void** record, WORD kind);
// The index-th (1-based) choice of a setting; 2 past the last one.
WORD ddma_GetItemDataX(BOOL fullRead, DddFile* primary, DddFile* companion, WORD settingId, WORD index, WORD* kind,
                       void** record);
// The record an option item refers to (the paper record of a paper item).
WORD ddma_GetRefDataX(BOOL fullRead, DddFile* primary, DddFile* companion, void* item, WORD* kind, void** record);
// The display name inside a parsed record (not a copy).
LPWSTR ddd_GetNameFromData(void* record);
// Name, value and value type of the index-th choice of a setting.
WORD ddma_GetNameAndDEVMODE(DddFile* primary, DddFile* companion, WORD settingId, WORD index, LPWSTR* name,
                            void** value, WORD* valueType);

// ---- defaults, presets, conversion ----------------------------------------
INT cdm_SetDefaultDevmode(CdddHandle* cddd, LPVOID devmode, LPVOID printerData, LPCWSTR printerName);
INT PreConfig_SetAllDataToDDM(void* preConfig, LPVOID devmode, LPVOID printerData, INT kind);
INT CommonConvertPrinterData(LPVOID storedBlock, LPVOID outBlock, CdddHandle* cddd);

// ---- the per-user store ----------------------------------------------------
#define USERSETTINGINFO_SIZE 972
INT getPRNID(HANDLE hPrinter, BYTE* prnid16);
INT setPRNID(HANDLE hPrinter, const BYTE* prnid16);
INT CrUsrReg_QmzCreatePRNID(HANDLE hPrinter, BYTE* prnid16);
INT GetCurrentUserSettingInfo(HANDLE hPrinter, LPVOID printerData, BYTE* record);
INT SetCurrentUserSettingInfo(LPVOID printerData, const BYTE* record, INT mode);
INT SaveCurrentUserSettingInfo(HANDLE hPrinter, BYTE* record, INT mode);
INT LoadCurrentUserSettingInfo(HANDLE hPrinter, BYTE* record, INT mode);
INT CurrentUserSettingInfoRegCheck(HANDLE hPrinter);
INT SetDefaultCurrentUserSettingInfo(BYTE* record);
