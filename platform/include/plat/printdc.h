// The application's device context for a printer: what an application calls
// to print, and what the print subsystem makes of it.
//
// - CreateDCW(driver, device, output, DEVMODE) for an installed printer
//   (device = the printer's name; driver and output are not used): the
//   printer-interface DLL named by the printer's driver record (its
//   configuration file) gets the document events below when it exports
//   `DrvDocumentEvent`; the graphics DLL (the driver file) is loaded through
//   the driver host and a device is enabled for the DEVMODE that
//   CREATEDCPRE handed back (else the application's, else the printer's
//   default one from the driver). CreateICW makes the same context for
//   queries only: no document can be started on it.
// - The print subsystem's order of events and DDI calls:
//     CreateDCW:  CREATEDCPRE, DrvEnablePDEV.., CREATEDCPOST
//     ResetDCW:   RESETDCPRE, new device + DrvResetPDEV, RESETDCPOST
//     StartDocW:  STARTDOC, spooler job + DrvStartDoc, STARTDOCPOST
//     StartPage:  STARTPAGE, DrvStartPage
//     EndPage:    ENDPAGE, DrvSendPage
//     EndDoc:     ENDDOC, DrvEndDoc, end of the spooler job, ENDDOCPOST
//     AbortDoc:   ABORTDOC, DrvEndDoc(ED_ABORTDOC), the spooler job deleted
//     DeleteDC:   DELETEDC, the device disabled, the DLLs released
//   An event answering -1 fails the call (SP_ERROR for StartDocW, else 0 or
//   null) and undoes what that call began. Inputs of the events:
//     CREATEDCPRE, RESETDCPRE: pvIn a DOCEVENT_CREATEDCPRE, pvOut a
//       DEVMODEW* the DLL may set to the DEVMODE to use instead (it stays
//       the DLL's: it gets it back at the POST event);
//     CREATEDCPOST, RESETDCPOST: pvIn points to the DEVMODEW* the PRE
//       event handed back (null when none);
//     STARTDOC: pvIn points to the application's DOCINFOW pointer;
//     STARTDOCPOST: pvIn points to the job identifier (LONG);
//     ESCAPE: pvIn a DOCEVENT_ESCAPE (before the escape goes to the driver);
//     the others: no input.
// - A page's drawing goes to the graphics DLL's hooked DDI functions with the
//   engine's objects (paths, clips, brushes, line attributes, fonts and
//   strings, bitmaps); a call it did not hook goes to the engine's own
//   service (EngBitBlt, ...), which records it on the device surface. Drawing
//   outside a page is refused.
// - ExtEscape goes to the graphics DLL's DrvEscape; without one it answers 0
//   (not supported). Escape is ExtEscape without an output size.
#pragma once
#include "plat/gdiobj.h"
#include "plat/types.h"

typedef struct _DOCINFOW {
  int cbSize;
  LPCWSTR lpszDocName;
  LPCWSTR lpszOutput;
  LPCWSTR lpszDatatype;
  DWORD fwType;
} DOCINFOW, *LPDOCINFOW;

// The input of CREATEDCPRE and RESETDCPRE.
typedef struct _DOCEVENT_CREATEDCPRE {
  LPWSTR pszDriver;
  LPWSTR pszDevice;
  void* pdm;  // the application's DEVMODE, or null
  BOOL bIC;   // an information context
} DOCEVENT_CREATEDCPRE;

// The input of ESCAPE.
typedef struct _DOCEVENT_ESCAPE {
  int iEscape;
  int cjInput;
  const void* pvInData;
} DOCEVENT_ESCAPE;

#define DOCUMENTEVENT_CREATEDCPRE 1
#define DOCUMENTEVENT_CREATEDCPOST 2
#define DOCUMENTEVENT_RESETDCPRE 3
#define DOCUMENTEVENT_RESETDCPOST 4
#define DOCUMENTEVENT_STARTDOC 5
#define DOCUMENTEVENT_STARTPAGE 6
#define DOCUMENTEVENT_ENDPAGE 7
#define DOCUMENTEVENT_ENDDOC 8
#define DOCUMENTEVENT_ABORTDOC 9
#define DOCUMENTEVENT_DELETEDC 10
#define DOCUMENTEVENT_ESCAPE 11
#define DOCUMENTEVENT_ENDDOCPOST 12
#define DOCUMENTEVENT_STARTDOCPOST 13

#define DOCUMENTEVENT_SUCCESS 1
#define DOCUMENTEVENT_UNSUPPORTED 0
#define DOCUMENTEVENT_FAILURE (-1)

// The printer-interface DLL's export.
typedef int (*PFN_DrvDocumentEvent)(HANDLE hPrinter, HDC hdc, int iEsc, ULONG cbIn, PVOID pvIn, ULONG cbOut,
                                    PVOID pvOut);

#define SP_ERROR (-1)

// Application escapes the print subsystem knows by number.
#define QUERYESCSUPPORT 8
#define SETCOPYCOUNT 17
#define PASSTHROUGH 19
#define GETTECHNOLOGY 20

PLATAPI HDC WINAPI CreateDCW(LPCWSTR driver, LPCWSTR device, LPCWSTR output, const void* devmode);
PLATAPI HDC WINAPI CreateICW(LPCWSTR driver, LPCWSTR device, LPCWSTR output, const void* devmode);
// The context's device is enabled anew for the DEVMODE (not inside a page);
// the context itself, null on failure (the old device is kept).
PLATAPI HDC WINAPI ResetDCW(HDC dc, const void* devmode);
// The spooler job's identifier (> 0), SP_ERROR on failure.
PLATAPI int WINAPI StartDocW(HDC dc, const DOCINFOW* info);
PLATAPI int WINAPI StartPage(HDC dc);
PLATAPI int WINAPI EndPage(HDC dc);
PLATAPI int WINAPI EndDoc(HDC dc);
PLATAPI int WINAPI AbortDoc(HDC dc);
PLATAPI int WINAPI ExtEscape(HDC dc, int escape, int inputSize, LPCSTR input, int outputSize, LPSTR output);
PLATAPI int WINAPI Escape(HDC dc, int escape, int inputSize, LPCSTR input, LPVOID output);
