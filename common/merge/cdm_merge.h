// Merging a DEVMODE the driver did not make into a valid driver DEVMODE, and
// publishing the private settings into the public fields applications read.
#pragma once
#include "cddd/cddd.h"
#include "plat/win.h"

// dmFields bits.
#ifndef DM_ORIENTATION
#define DM_ORIENTATION 0x00000001
#define DM_PAPERSIZE 0x00000002
#define DM_PAPERLENGTH 0x00000004
#define DM_PAPERWIDTH 0x00000008
#define DM_SCALE 0x00000010
#define DM_COPIES 0x00000100
#define DM_DEFAULTSOURCE 0x00000200
#define DM_PRINTQUALITY 0x00000400
#define DM_COLOR 0x00000800
#define DM_DUPLEX 0x00001000
#define DM_YRESOLUTION 0x00002000
#define DM_TTOPTION 0x00004000
#define DM_COLLATE 0x00008000
#define DM_FORMNAME 0x00010000
#define DM_ICMMETHOD 0x00800000
#define DM_ICMINTENT 0x01000000
#define DM_MEDIATYPE 0x02000000
#define DM_DITHERTYPE 0x04000000
#endif
#ifndef DMBIN_AUTO
#define DMBIN_AUTO 7
#define DMBIN_FORMSOURCE 15
#endif
#ifndef DMPAPER_USER
#define DMPAPER_USER 256
#endif

// Support words of cdmGetFields (bits).
#define CDM_FIELDS_DEFAULT 0x0001  // used for defaults
#define CDM_FIELDS_ACCEPT 0x0002   // accepted from outside
#define CDM_FIELDS_ICM 0x0004      // only where colour management is available

// A dmFields bit, its setting, and its support word on Windows 95, later
// Windows 9x, NT 4.0 and Windows 2000 or later.
struct CdmFieldType {
  DWORD field;
  WORD id;
  WORD support[4];
  WORD zero;
};
static_assert(sizeof(CdmFieldType) == 16);
extern const CdmFieldType CdmFieldType_Tbl[];

// A paper: its number (256 for a custom size), width and length in 0.1 mm,
// form name or none.
struct CdmPaperDesc {
  WORD paperSize;
  WORD width;
  WORD length;
  WCHAR formName[32];
};

// The dmFields mask of the fields the running system supports for the use
// (CDM_FIELDS_DEFAULT or CDM_FIELDS_ACCEPT); 1, or 0 on an unknown system or
// a failed query.
INT cdmGetFields(CdddHandle* cddd, DWORD* mask, WORD use);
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
