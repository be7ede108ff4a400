// Document events: the printer-interface DLL's part of every device context
// an application makes for the printer (`DrvDocumentEvent`), and the batch of
// private escapes that hands a job's settings to the graphics DLL.
//
// The graphics device interface calls DrvDocumentEvent in the application's
// process. One record (`DocEventData`) per printer handle lives from
// CREATEDCPRE to DELETEDC in a process-wide list; one process-wide lock,
// never destroyed, guards every search, insertion and removal.
//
// - CREATEDCPRE / RESETDCPRE: the printer's default DEVMODE with the
//   application's merged into it (strictly), the resolution held to the
//   paper; handed back as the 1580-byte DEVMODE, or, when setting 387 asks
//   for the application margins, 1590 bytes whose driver-extra size is 10
//   more and whose last 10 bytes are the paper's AppMarginInfo. A paper that
//   maps to no device-data paper hands back nothing. CREATEDCPRE then makes
//   the record. The POST events free what PRE handed back; RESETDCPOST sends
//   the batch again once a document has started.
// - STARTDOC gathers the job: the graphics DLL's DEVMODE, the document name,
//   the printer data, the login user name, the escape state and fax flag,
//   the non-device data (file of setting 374, the user's, the printer's or
//   the defaults), the accounting step and the header/footer texts; a
//   secure-print job (job mode 1 or 2) without user ID shows its message and
//   fails.
// - STARTDOCPOST: the EMF check (with its warning on a shared network
//   printer), the document-monitor registration and the batch.
// - STARTPAGE sends the application margins of the paper (paper 256 and
//   four margins of 46 when the paper maps to none). ENDPAGE and ENDDOC draw
//   the stamps and header/footer texts. Any other event answers 0, a null
//   printer handle -1.
//
// The batch (`__PutEscapeInStartDocPost`) runs only after STARTDOC: the
// DEVMODE read back, the JCLHeader block built, then SetStatus 0, the
// letter flag, document name, DEVMODE, printer data, header/footer block,
// escape state, the form-file switch when set, the fax addresses of a fax
// job, the JCLHeader block when one was built, SetStatus 1. A failing escape
// marks the batch failed but the rest are still sent.
//
// The JCLHeader block (`__GetJCLHeader_StartDocPost`, layout in
// core/escrec.h) is built only when setting 1333 is on. A fax job (a fax
// device whose job mode, setting 334, is 5) names the recipients (setting
// 380) of its fax list: the list of its non-device data file, else the
// printer's stored one. It gets one slot per recipient when the graphics DLL
// sends the job once per recipient (setting 379 = 0, a send sheet with the
// document, setting 376), else one slot naming them all, which is the slot
// the graphics DLL sends; any other job has one slot. A fax job without
// recipients or list gets no block, and so does a header that does not fit
// its slot's S - 4 bytes: the graphics DLL then writes the header itself.
//
// The fax-argument file of a direct-fax job monitored by the document
// monitor is written only when setting 1333 is on and its base path
// (setting 1799, a DEVMODE text the application controls) names a file
// "QMZ..." directly inside the temporary folder; a stale file of that name is
// removed first (a link itself, never its target) and the file is created
// new. The record deletes a file still there at the next STARTDOC, ENDDOC or
// DELETEDC.
#pragma once
#include "core/escrec.h"
#include "devmode/devmode.h"
#include "plat/printdc.h"
#include "plat/win.h"
#include "printerdata/printerdata.h"

// The document monitor's job identifiers of one job: count slots of 64
// bytes, each an ANSI identifier.
struct MonitorJobIdList {
  WORD count;
  char (*ids)[64];
};

// The state of one printer handle's device context.
struct DocEventData {
  HANDLE hPrinter;
  DocEventData* next;
  HMODULE module;  // this DLL, loaded once more for the record's life
  DWORD startDoc;
  DWORD faxFlag;
  DWORD emfSpool;
  DWORD formFileDisable;
  BYTE devmode[YNLDEVMODE_SIZE];  // the driver DEVMODE, then the printer data
  BYTE printerData[PD_BLOCK_SIZE];
  WCHAR docName[261];
  HeaderFooterInfo headerFooter;
  BYTE* jclHeader;  // global block, (S + 4) x count + 16 bytes sent
  DWORD jclHeaderSize;
  MonitorJobIdList* monitorJobs;
  DWORD faxAddressSize;
  BYTE* faxAddress;  // global block
  PEscapeStatus escapeStatus;
  WCHAR faxArgumentFile[MAX_PATH];  // a fax-argument file written, until deleted
};

// The 64-byte fax-argument record.
struct FaxArgumentFile {
  char recipientName[32];
  char secondText[32];
};
static_assert(sizeof(FaxArgumentFile) == 64);

// The export.
DRVEXPORT int WINAPI DrvDocumentEvent(HANDLE hPrinter, HDC hdc, int iEsc, ULONG cbIn, PVOID pvIn, ULONG cbOut,
                                      PVOID pvOut);

// The record list.
DocEventData* __CreateDocEventData(HANDLE hPrinter);
DocEventData* __GetDocEventData(HANDLE hPrinter);
void __DeleteDocEventData(HANDLE hPrinter);
void __InitialDocEventData(DocEventData* data, HANDLE hPrinter);
void __ReleaseDocEventData(DocEventData* data);
void __ResetDocEventData(DocEventData* data);

// CREATEDCPRE and RESETDCPRE: 1, or -1.
INT __commonCreateAndResetDCPre(HANDLE hPrinter, DOCEVENT_CREATEDCPRE* in, PVOID* out, BOOL create);
// The printer's DEVMODE (whole 5396 bytes; the model's defaults for a printer
// that holds none) with the application's merged into it; 1 or -1.
INT __modifyDevmode(HANDLE hPrinter, LPVOID devmode, LPVOID printerData, const void* appDevmode,
                    LPCWSTR deviceName);
// The DEVMODE handed back (a global block, or null when none is); 1, or -1
// when memory runs out.
INT __addAppMarginInfo(HANDLE hPrinter, LPVOID devmode, LPVOID printerData, LPVOID* handed);
void __delAppMarginInfo(LPVOID handed);
// The four margins of a device-data paper in AppMarginInfo order; 1, or -1
// with four margins of 46 when no source answers.
INT __getAppMarginByPaperID(HANDLE hPrinter, WORD paperId, BOOL userFirst, WORD margins[4]);

INT __DocEventStartDoc(HANDLE hPrinter, HDC hdc, const DOCINFOW* info);
// The login user name (257 characters of room): 1, or 0 when it cannot be
// determined.
INT __GetUserName(LPWSTR name, DWORD chars);
INT __HeaderFooterStartDocProc(DocEventData* data, LPCWSTR userName);
INT ConfidentialUserSetting(DocEventData* data, HDC hdc);
INT __DocEventStartDocPost(HANDLE hPrinter, HDC hdc);
INT __GetEMFSpoolStatus(HANDLE hPrinter, HDC hdc);
INT __Halvicor_StartDocPost(HANDLE hPrinter, HDC hdc);
// 1 when written or not needed, 0 when it cannot be written.
INT saveZQFaxArguments(DocEventData* data);
INT __DocEventStartPage(HANDLE hPrinter, HDC hdc);

// The batch and the JCLHeader block.
INT __PutEscapeInStartDocPost(HANDLE hPrinter, HDC hdc);
INT __GetJCLHeader_StartDocPost(HANDLE hPrinter, HDC hdc);

// 1 when the record's job is a fax job: a fax device (the graphics DLL's
// answer) whose job mode is 5.
BOOL docEvent_IsFaxJob(DocEventData* data);
// The recipients of a fax job (setting 380) into *recipients; TRUE when it
// gets one header and one monitor registration per recipient, because the
// graphics DLL sends it once per recipient.
BOOL docEvent_FaxPerRecipient(DocEventData* data, WORD* recipients);
// The escape on the application's device context: the graphics DLL's answer.
INT docEvent_Escape(HDC hdc, ULONG escape, const void* in, DWORD inSize, void* out = nullptr,
                    DWORD outSize = 0);
// A setting of the record's DEVMODE and printer data, zero-extended from the
// width it is stored in (a text: its pointer when `type` is DDMT_STRING); 0
// when it cannot be read.
DWORD_PTR docEvent_Value(DocEventData* data, WORD id, WORD type);
