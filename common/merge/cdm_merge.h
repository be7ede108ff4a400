// Merging a DEVMODE the driver did not make into a valid driver DEVMODE, and
// publishing the private settings into the public fields applications read.
#pragma once
#include "cddd/cddd.h"
#include "defaults/cdm_fields.h"
#include "plat/win.h"

// A paper: its number (256 for a custom size), width and length in 0.1 mm,
// form name or none.
struct CdmPaperDesc {
  WORD paperSize;
  WORD width;
  WORD length;
  WCHAR formName[32];
};

// 1 when the DEVMODE is the driver's own (its versions, sizes and model name
// pass the strict checks).
INT cdm_IsDevmode(CdddHandle* cddd, LPVOID devmode, LPVOID printerData);
// The check of a public field in mode 2 or 16; 1 for an identifier that has
// none.
INT cdmPublicDataCheck(CdddHandle* cddd, LPVOID devmode, LPVOID printerData, WORD settingId, WORD mode);
// Merges `source` into `destination` (both whole driver DEVMODEs), checking
// values strictly (mode 2) or leniently (16); then the administrator's
// enforced presets. 1 merged, 0 failed.
INT cdm_ModifyDevmode(CdddHandle* cddd, LPVOID destination, LPVOID source, LPVOID printerData,
                      HANDLE hPrinter, WORD mode);
// Brings the paper of `source` to one the device and the spooler know, into
// `destination` (or in place when it is null). 1 or 0.
INT cdmCheckAndModifyPaper(CdddHandle* cddd, LPVOID destination, LPVOID source, LPVOID printerData,
                           HANDLE hPrinter, DWORD sourceFields);
// Searches a paper that the device and the spooler both know, keyed by the
// dmFields given; 1 with the answer, 0 when there is none.
INT cdmSearchPaper(CdddHandle* cddd, HANDLE hPrinter, LPVOID printerData, const CdmPaperDesc* source,
                   DWORD fields, CdmPaperDesc* answer);
// Gives dmPaperSize its form name and corrects the paper in place. 1 or 0.
INT cdmConvertPaperSize_NT(CdddHandle* cddd, HANDLE hPrinter, LPVOID devmode, LPVOID printerData);

// Publishing helpers; each 1 or 0.
INT cdmConvertTTOptionAndFontType(LPVOID devmode, LPVOID printerData, WORD direction);
INT cdmAdjustObjectSet(LPVOID devmode, LPVOID printerData);
INT cdmInputBinToDefaultSource(LPVOID devmode, LPVOID printerData);
INT cdmDefaultSourceToInputBin(LPVOID devmode, LPVOID printerData);
INT cdmIcmModeToIcmMethod(LPVOID devmode, LPVOID printerData);
INT cdmColorCapabilityTodmColor(LPVOID devmode, LPVOID printerData);
INT cdmApplicationZoomToDmScale(LPVOID devmode, LPVOID printerData);
INT cdmEnableDmPaperWidthLength(LPVOID devmode, LPVOID printerData);
INT cdmResolutionToFontThreshold(LPVOID devmode, LPVOID printerData);
