// DrvEscape: the escapes the graphics DLL answers on the application's
// device context.
//
// The printer-interface DLL cannot reach this DLL's memory, so it hands a
// job's settings over as private escapes (0x5001-0x502B and 0x5100). Their
// payloads come from an application's device context and are outside
// input: every handler checks the sizes before it reads a byte, takes
// strings only up to the end of their record and terminates them there, and
// computes block sizes in 64 bits.
//
// - QUERYESCSUPPORT (8) needs no valid PDEV: SETCOPYCOUNT answers 9999,
//   GETTECHNOLOGY 4209, 4209 and every private escape 1, 4210-4212 job
//   control's query answer, anything else 0.
// - Every other escape needs a valid PDEV (else 0 with
//   ERROR_INVALID_PARAMETER); a private escape with a wrong size answers -1
//   and changes nothing; an escape not listed answers 0.
// - The batch rule: the sender opens its settings with SetStatus 0 and
//   closes them with SetStatus 1. SetStatus 0 sets the ignore state
//   (JobInfo.escapeStatus bit 0x10) when no document has started or the job
//   header is already written, so SetDevMode, SetHeaderFooter,
//   SetPrinterData, SetDocName, SetFaxAddressInfo and SetJCLHeader then
//   answer 1 and change nothing; SetStatus 1 clears it.
// - The header/footer texts are kept in one zero-filled block
//   (`HeaderFooterInfo`, job->headerFooter); a text is replaced only by a
//   non-empty one. The received JCLHeader block is validated whole (count
//   at least 1, every slot length within its slot, every placeholder offset
//   inside its slot's text) and copied into a `JclHeaderCopy`
//   (job/job_startend.h) that keeps its own pointers to the slots and the
//   offset table; bytes 8-15 of the block, the sender's addresses, stay as
//   the opaque numbers they arrived as.
#pragma once
#include <cstddef>

#include "pdev.h"

// Escape numbers.
inline constexpr ULONG ESC_QUERYESCSUPPORT = 8;
inline constexpr ULONG ESC_SETCOPYCOUNT = 17;
inline constexpr ULONG ESC_GETTECHNOLOGY = 20;
inline constexpr ULONG ESC_APP_GATE = 4209;
inline constexpr ULONG ESC_APP_DIRECTBLT = 4210;
inline constexpr ULONG ESC_APP_PAGECOLOR = 4211;
inline constexpr ULONG ESC_APP_LAYOUT = 4212;
inline constexpr ULONG ESC_GETPAGEINFO = 0x5001;
inline constexpr ULONG ESC_GETDEVMODE = 0x5002;
inline constexpr ULONG ESC_GETSETSTAMPMODE = 0x5003;
inline constexpr ULONG ESC_SETPAPEROFFSET = 0x5004;
inline constexpr ULONG ESC_SETDEVMODE = 0x5005;
inline constexpr ULONG ESC_GETHEADERFOOTER = 0x5006;
inline constexpr ULONG ESC_SETHEADERFOOTER = 0x5007;
inline constexpr ULONG ESC_GETSETHEADERMODE = 0x5008;
inline constexpr ULONG ESC_GETISFAX = 0x5009;
inline constexpr ULONG ESC_GETPAGENUMBER = 0x500A;
inline constexpr ULONG ESC_SETPRINTERDATA = 0x500B;
inline constexpr ULONG ESC_SETAPPMARGIN = 0x5010;
inline constexpr ULONG ESC_SETSTARTDOCFLAG = 0x5020;
inline constexpr ULONG ESC_SETSTATUS = 0x5021;
inline constexpr ULONG ESC_SETDOCNAME = 0x5023;
inline constexpr ULONG ESC_SETFAXADDRESSINFO = 0x5024;
inline constexpr ULONG ESC_SETJCLHEADER = 0x5025;
inline constexpr ULONG ESC_GETPESCAPESTATUS = 0x5028;
inline constexpr ULONG ESC_SETPESCAPESTATUS = 0x5029;
inline constexpr ULONG ESC_QUERY_EMFSPOOL = 0x502A;
inline constexpr ULONG ESC_DISABLEFORMFILE = 0x502B;
inline constexpr ULONG ESC_SETLETTERFLAG = 0x5100;

// The answer of GetPageInfo, 44 bytes.
struct StampPageInfo {
  DWORD sheetStampDue;
  DWORD pageStampDue;
  DWORD headerFooterDue;
  FLOAT documentArea[4];  // left, top, right, bottom, device pixels
  FLOAT outputArea[4];
};
static_assert(sizeof(StampPageInfo) == 44);
static_assert(offsetof(StampPageInfo, documentArea) == 12 && offsetof(StampPageInfo, outputArea) == 28);

// The header/footer texts, 768 bytes.
struct HeaderFooterInfo {
  DWORD on;                 // 0
  SHORT placement[6];       // 4: user, owner, document, page number, date, time; -1 not printed
  WCHAR userName[64];       // 16
  WCHAR ownerName[32];      // 144
  WCHAR documentName[261];  // 208
  WORD pageNumber;          // 730
  WCHAR date[11];           // 732
  WCHAR time[6];            // 754
  WORD reserved;            // 766
};
static_assert(sizeof(HeaderFooterInfo) == 768);
static_assert(offsetof(HeaderFooterInfo, userName) == 16 && offsetof(HeaderFooterInfo, ownerName) == 144 &&
              offsetof(HeaderFooterInfo, documentName) == 208 &&
              offsetof(HeaderFooterInfo, pageNumber) == 730 && offsetof(HeaderFooterInfo, date) == 732 &&
              offsetof(HeaderFooterInfo, time) == 754);

// The application-escape state, 12 bytes.
struct PEscapeStatus {
  DWORD gateOpen;
  DWORD pageColorEnabled;
  DWORD pageColorMode;  // 0 automatic, 1 colour, 2 monochrome
};
static_assert(sizeof(PEscapeStatus) == 12);

ULONG DDI_DrvEscape(SURFOBJ* pso, ULONG iEsc, ULONG cjIn, PVOID pvIn, ULONG cjOut, PVOID pvOut);

// The handlers, on a valid PDEV (escape.cpp).
INT ctlfc_SetCopyCount(PDEV* pdev, ULONG cjIn, PVOID pvIn, ULONG cjOut, PVOID pvOut);
INT ctlfc_GetTechnology(PDEV* pdev, ULONG cjOut, PVOID pvOut);
INT ctlfc_GetPageInfo(PDEV* pdev, ULONG cjIn, PVOID pvIn, ULONG cjOut, PVOID pvOut);
INT ctlfc_GetDevMode(PDEV* pdev, ULONG cjOut, PVOID pvOut);
INT ctlfc_GetSetStampMode(PDEV* pdev, ULONG cjIn, PVOID pvIn, ULONG cjOut, PVOID pvOut);
INT ctlfc_SetPaperOffset(PDEV* pdev, ULONG cjIn, PVOID pvIn);
INT ctlfc_SetDevMode(PDEV* pdev, ULONG cjIn, PVOID pvIn);
INT ctlfc_GetHeaderFooter(PDEV* pdev, ULONG cjOut, PVOID pvOut);
INT ctlfc_SetHeaderFooter(PDEV* pdev, ULONG cjIn, PVOID pvIn);
INT ctlfc_GetSetHeaderMode(PDEV* pdev, ULONG cjIn, PVOID pvIn, ULONG cjOut, PVOID pvOut);
INT ctlfc_GetIsFax(PDEV* pdev, ULONG cjOut, PVOID pvOut);
INT ctlfc_GetPageNumber(PDEV* pdev, ULONG cjOut, PVOID pvOut);
INT ctlfc_SetPrinterData(PDEV* pdev, ULONG cjIn, PVOID pvIn);
INT ctlfc_SetAppMargin(PDEV* pdev, ULONG cjIn, PVOID pvIn);
INT ctlfc_SetStartDocFlag(PDEV* pdev);
INT ctlfc_SetStatus(PDEV* pdev, ULONG cjIn, PVOID pvIn);
INT ctlfc_SetDocName(PDEV* pdev, ULONG cjIn, PVOID pvIn);
INT ctlfc_SetFaxAddressInfo(PDEV* pdev, ULONG cjIn, PVOID pvIn);
INT ctlfc_SetJCLHeader(PDEV* pdev, ULONG cjIn, PVOID pvIn);
INT ctlfc_GetPEscapeStatus(PDEV* pdev, ULONG cjOut, PVOID pvOut);
INT ctlfc_SetPEscapeStatus(PDEV* pdev, ULONG cjIn, PVOID pvIn);
INT ctlfc_Query_EMFSpool(PDEV* pdev, ULONG cjOut, PVOID pvOut);
INT ctlfc_DisableFormFile(PDEV* pdev, ULONG cjIn, PVOID pvIn);
INT ctlfc_SetLetterFlag(PDEV* pdev, ULONG cjIn, PVOID pvIn);
