// The printer-interface DLL's entry points around the property sheets and
// the DEVMODE services, and the glue between them and the common
// property-sheet library.
//
// - A sheet is one context: the root `LParamTbl` over a `UiData` that
//   `FillUiLParam` builds from the printer (its DEVMODE converted, the
//   caller's DEVMODE merged when it is acceptable, the user-defined paper
//   sizes from the spooler's forms, the non-device data from the direct-fax
//   file, the user's or the printer's store, else the defaults).
//   `CommonPropSheetProc` runs the library's protocol for both sheets: INIT
//   makes the context, turns the page list into pages and hands them over;
//   DESTROY frees everything, also after an INIT that failed while adding
//   pages (the context is kept in UserData before that failure is reported).
// - The document sheet's result: on OK with DM_UPDATE or DM_COPY the working
//   DEVMODE (1580 bytes) goes to the caller; the opener decides where the
//   non-device data and the per-user settings go (an application: a
//   temporary direct-fax file, or the user's store when no temporary name
//   can be made; the shell's printing preferences: the printer's store).
//   Temporary names are never fixed ones, so two sheets never share a file.
// - The printer sheet's result: the printer data and the per-user printer
//   settings, unless the stored printer data are of a newer version.
// - Without DM_PROMPT the document properties run without a dialog.
//   DEVMODEs of applications are read within their own sizes only.
#pragma once
#include "plat/prsht.h"
#include "plat/win.h"
#include "plat/winddiui.h"
#include "ui_data.h"

#define UI_SHEET_ICON_ID 64082
#define UI_STORE_FILE 1  // non-device data in the direct-fax file
// Sheet-kind words of the UiData.
#define UI_SHEETWORD_DOCUMENT 0x21
#define UI_SHEETWORD_USER_DEFAULT 0x11
#define UI_SHEETWORD_PRINTER 0x12
// Settings the document sheet's result writes.
#define UI_DDMID_FAXFILE 374
#define UI_DDMID_FAXSTORE 439
#define UI_DDMID_DOCMON_DEFAULT 0x2009
#define UI_DDMID_PD_VERSION 0x200B
#define UI_DDMID_USERPAPER_WIDTH 5889
#define UI_DDMID_USERPAPER_LENGTH 5909
#define UI_USERPAPER_SLOTS 20
// Temporary-name kinds.
#define UI_TEMPNAME_DOCUMENT 2
#define UI_TEMPNAME_OTHER 4

// ---- exports --------------------------------------------------------------------
DRVEXPORT LONG WINAPI DrvDocumentPropertySheets(PPROPSHEETUI_INFO pPSUIInfo, LPARAM lParam);
DRVEXPORT LONG WINAPI DrvDevicePropertySheets(PPROPSHEETUI_INFO pPSUIInfo, LPARAM lParam);
DRVEXPORT LONG WINAPI DrvDocumentProperties(HWND hWnd, HANDLE hPrinter, LPWSTR pDeviceName,
                                            DEVMODEW* pdmOutput, DEVMODEW* pdmInput, DWORD fMode);
DRVEXPORT LONG WINAPI DrvAdvancedDocumentProperties(HWND hWnd, HANDLE hPrinter, LPWSTR pDeviceName,
                                                    DEVMODEW* pdmOutput, DEVMODEW* pdmInput);
DRVEXPORT BOOL WINAPI DrvConvertDevMode(LPWSTR pPrinterName, DEVMODEW* pdmIn, DEVMODEW* pdmOut,
                                        LONG* pcbNeeded, DWORD fMode);
DRVEXPORT BOOL WINAPI PrinterProperties(HWND hWnd, HANDLE hPrinter);
DRVEXPORT BOOL WINAPI DrvPrinterEvent(LPWSTR pPrinterName, INT DriverEvent, DWORD Flags, LPARAM lParam);
DRVEXPORT BOOL WINAPI DevQueryPrintEx(PDEVQUERYPRINT_INFO pDQPInfo);

// ---- the sheets -----------------------------------------------------------------

// The worker of both sheets (kind 1 printer, 2 document): 1, 0 or -1.
LONG CommonPropSheetProc(INT kind, PPROPSHEETUI_INFO info, LPARAM lParam, LPVOID header,
                         LPFNPSPCALLBACKW pageCallback);
// The context of a new sheet, or null.
LParamTbl* FillUiLParam(HANDLE hPrinter, LPCVOID pdmIn, DWORD fMode);
// Every page may be made: 1.
UINT CALLBACK PrnPropSheetPageProc(HWND window, UINT message, PROPSHEETPAGEW* page);
// Runs the common property-sheet library once ("compstui.dll" loaded for the
// call): its result, or -1 when the library or its entry point is missing.
LONG CallCompstui(HWND owner, PFNPROPSHEETUI propSheetUI, LPARAM lParam, LPDWORD result);
// The document properties with (DM_PROMPT) or without a sheet.
LONG PsDocumentProperties(HWND hWnd, HANDLE hPrinter, LPWSTR pDeviceName, DEVMODEW* pdmOutput,
                          DEVMODEW* pdmInput, DWORD fMode);
// The DEVMODE service without dialogs: 1580 for a size query, 1 copied, -1.
LONG SimpleDocumentProperties(PDOCUMENTPROPERTYHEADER header);
// Stores the printer sheet's printer data: 0 for a null table, else 1.
INT ntif_updateDeviceProperty(LParamTbl* table);
// A new temporary file name into `buffer` (MAX_PATH characters): 1, or 0
// with an empty buffer when no temporary file can be made.
INT MakeTempFileName(LPWSTR buffer, INT kind);
// The small formatter of DevQueryPrintEx's messages: "%!" a resource string
// of `hInst`, "%X", "%x", "%u", "%d" a 32-bit number, "%s" a text (null: one
// blank), "%c" one character, "%" before any other character that
// character. Writes at most cchBuffer - 1 characters and the terminator;
// *pcchNeeded (optional) gets the whole length with the terminator. Answers
// the characters written.
INT DQPsprintf(HINSTANCE hInst, LPWSTR buffer, DWORD cchBuffer, LPDWORD pcchNeeded, LPCWSTR format, ...);
// The process-wide flag of the one registry-data check.
extern BOOL bCheckedReg;

// ---- TrueType faces for the font-substitution dialog -------------------------------

struct UiFontNode {
  UiFontNode* pNext;
  LPWSTR pFaceName;  // owned
  DWORD dwPrnFont;   // chosen printer font: 0 none, n the n-th
};
struct UiFontInfo {
  HDC hDC;
  WORD wFaceNum;
  UiFontNode* pFirst;
  LPVOID pSubstTable;  // owned
  WORD wPrnFontNum;
  LPWSTR pPrnFontNames;  // 32 characters each, owned
  LPWSTR pNameBuffer;    // owned
  DWORD dwSuccess;
  WORD wNameBytes;
};
#define UI_PRNFONT_NAME_CHARS 32

// EnumFontFamiliesW callbacks: lParam is the UiFontInfo. The family callback
// enumerates the faces of every TrueType family on the record's device
// context; the face callback appends the full name of a TrueType face once.
int CALLBACK uiEnumFontFamilyProc(const LOGFONTW* font, const TEXTMETRICW* metric, DWORD type, LPARAM lParam);
int CALLBACK uiEnumFontFaceProc(const LOGFONTW* font, const TEXTMETRICW* metric, DWORD type, LPARAM lParam);
// Frees the sheet's font information with its nodes and clears it.
void uiFreeFontInfo(UiData* uiData);
