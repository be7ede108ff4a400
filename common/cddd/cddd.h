// The device-data handle: a printer's opened device-data pair together with
// its pre-configuration file, opened per use and closed after it, and the
// small facade of questions the settings code and the property sheets ask
// most. Facade functions answer BOOL (or null, or -1 where stated) and write
// an error word; what they hand out is the caller's and is freed with the
// matching free function.
#pragma once
#include <string>

#include "ddd/ddd.h"
#include "dddquery/ddd_query.h"
#include "plat/win.h"

// Error word of the facade.
#define CDDD_ERR_NONE 0
#define CDDD_ERR_ERROR 1    // bad argument, not found, wrong kind, read error
#define CDDD_ERR_NO_ITEM 2  // no such item, or no default
#define CDDD_ERR_NO_MEMORY 3

// The handle (one zero-filled global block).
struct CdddHandle {
  DddFile* pPrimary;    // own block
  DddFile* pCompanion;  // own block; unloaded when the model has no companion
  void* pPreConfig;     // the printer's pre-configuration file, or null
};

// A paper key and the answer of cdddSamePaper (sizes in 0.1 mm).
struct CdddPaperKey {
  WORD wPaperID;
  WORD wWidth;
  WORD wLength;
  LPWSTR pName;
};

// ---- Handle ---------------------------------------------------------------------

// A zero-filled handle with two zero-filled file records; null when memory
// runs out.
CdddHandle* cdddAllocFinfo(void);
// Frees the handle's blocks; the files themselves are left as they are.
BOOL cddd_HandleFree(CdddHandle* handle);
// A new copy of the path of the printer's device-data file (the data file of
// its driver record); null on failure.
LPWSTR cdddGetFileName(HANDLE hPrinter);
// Opens the printer's device-data pair; null when the driver record cannot
// be read, the file is not a device-data file or the pair cannot be opened.
CdddHandle* cddd_Open(HANDLE hPrinter);
// Closes the pair and frees the handle. 1 only when both files of a pair had
// been loaded: a model without companion file closes with 0 although all is
// released, so callers must not take 0 for a failed close.
BOOL cddd_Close(CdddHandle* handle);
// A new handle holding copies of two already opened file records (nothing is
// opened again); freed with cddd_HandleFree, which leaves the files open.
CdddHandle* cddd_ConvertHandle(DddFile* primary, DddFile* companion);
// Error word of a device-data status.
WORD cdddErrSet(WORD status);

// ---- Facade ---------------------------------------------------------------------

// The device-data default of a setting: a string (type 6) as a new string
// (freed with cdddGetDefaultDataFree), any other value as its first 32 bits.
BOOL cdddGetDefaultDataInfo(CdddHandle* handle, WORD settingId, DWORD_PTR* value, WORD* type, WORD* err);
BOOL cdddGetDefaultDataFree(DWORD_PTR value, WORD type);
// The default value buffer as read (freed with cdddGetDefaultPDEVFree).
BOOL cdddGetDefaultPDEV(CdddHandle* handle, WORD settingId, void** value, WORD* err);
BOOL cdddGetDefaultPDEVFree(void* value);

// A setting's option record with its selection method, item count and name
// (pointing into the record); each of those outputs optional.
BOOL cdddGetSelectItemInfo(CdddHandle* handle, WORD settingId, WORD* selectionMethod, DWORD* itemCount,
                           LPWSTR* name, void** option, WORD* err);
BOOL cdddSelectItemInfoFree(void* option);
// Control data of a setting (index 0) or of its index-th choice.
BOOL cdddGetSelectItemData(CdddHandle* handle, WORD settingId, WORD index, DddGUIData** guiData, WORD* err);
BOOL cdddSelectItemDataFree(DddGUIData* guiData);
// The fields of control data; each output optional.
BOOL cdddGetSelectItemForDataTbl(DddGUIData* guiData, void** value, LPWSTR* name, WORD* type,
                                 DddIconRawData** icon);
// 1 when the setting has a choice with this value.
BOOL cdddSearchItemData(CdddHandle* handle, WORD settingId, const void* value);

// The record that the setting's choice with this value refers to (the paper
// record for the paper settings); freed with cdddGetPaperSizeInfoFree.
void* cdddGetPaperSizeInfo(CdddHandle* handle, WORD settingId, const void* value, WORD* kind, WORD* err);
BOOL cdddGetPaperSizeInfoFree(void* record);
// The size range of that paper; each size output optional.
BOOL cdddGetPaperSize(CdddHandle* handle, WORD settingId, const void* value, WORD* minWidth, WORD* minLength,
                      WORD* maxWidth, WORD* maxLength, WORD* err);
// The minimum size of the setting's default paper.
BOOL cdddGetDefaultPaperSize(CdddHandle* handle, WORD settingId, WORD* width, WORD* length, WORD* err);
// A new string: the name of the setting's default paper, or null.
LPWSTR cdddGetDefaultPaperName(CdddHandle* handle, WORD settingId, WORD* err);

// Paper match modes of cdddSamePaper.
#define CDDD_SAME_PAPER_ID 1
#define CDDD_SAME_PAPER_SIZE 2
#define CDDD_SAME_PAPER_NAME 3
// The first of the setting's choices whose paper matches the key; the
// answer's name is a new string (cdddSamePaperFree).
BOOL cdddSamePaper(CdddHandle* handle, WORD settingId, WORD mode, const CdddPaperKey* key,
                   CdddPaperKey* answer, WORD* err);
BOOL cdddSamePaperFree(CdddPaperKey* answer);
// 1 when two sizes agree within 1 mm in both dimensions, in either
// orientation.
BOOL cdddIsSamePaperSize(LONG width1, LONG length1, LONG width2, LONG length2);

// A new string: the model name of the primary file, or null.
LPWSTR cdddGetModelName(CdddHandle* handle, WORD* err);
// The model's maximum copy count; 0 when it cannot be read.
INT cdddGetMaxCopies(CdddHandle* handle);
// 2 colour, 1 another capability, -1 none or unreadable.
INT cdddGetPrinterColor(CdddHandle* handle);
// The model's ICM version, or -1.
INT cdddGetICMVersion(CdddHandle* handle);

// The caller's device-data handle, or, when it has none, one opened from the
// printer for this scope and closed at its end.
class CdddScope {
 public:
  CdddScope(HANDLE hPrinter, CdddHandle* given) : handle_(given) {
    if (!handle_ && hPrinter) handle_ = owned_ = cddd_Open(hPrinter);
  }
  ~CdddScope() {
    if (owned_) cddd_Close(owned_);
  }
  CdddScope(const CdddScope&) = delete;
  CdddScope& operator=(const CdddScope&) = delete;
  CdddHandle* get() const { return handle_; }

 private:
  CdddHandle* handle_ = nullptr;
  CdddHandle* owned_ = nullptr;
};

// The model's kind of device from its device data (QMLIB_DEVICE_* of
// util/qmlib.h): 1 a printer (item 23 is 0), 2 a fax device (item 23 is 1),
// 0 for any other value, an item that cannot be read or a missing handle.
INT qmLib_WhatDevice(CdddHandle* cddd);

// The file name the printer's device data gives for library `dllType`
// (ddd_GetDLLName). Callers join it to the driver folder, so it is taken only
// as a plain file name (DFILE_IsPlainFileName). False when the device data
// cannot be opened or gives no such name.
bool cddd_GetPlainDllName(HANDLE hPrinter, DWORD dllType, std::u16string& name);
// The printer's pre-configuration file, which the handle opens: a new string
// (GlobalFree), the driver directory followed by the companion file's name
// with its extension replaced by "cfg" (the primary file's name for a model
// without companion; ".cfg" appended to a name without a dot). Null when the
// name is not a plain file name or on failure.
LPWSTR PreConfig_GetPreConfigFileName(CdddHandle* cddd);
