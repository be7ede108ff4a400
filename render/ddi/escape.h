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
// The escape numbers and payload records are shared with the
// printer-interface DLL, which sends them (core/escrec.h, through pdev.h).
#pragma once
#include "pdev.h"
#include "ynlxform.h"

ULONG DDI_DrvEscape(SURFOBJ* pso, ULONG iEsc, ULONG cjIn, PVOID pvIn, ULONG cjOut, PVOID pvOut);

// The steps of the handlers each build links its own form of (user mode:
// escape_usermode.cpp; the kernel build forwards into its control stream,
// kernel/km_escape.cpp). Each answers 0, or -1 to fail the escape.
// The DEVMODE or printer data (escape ESC_SETDEVMODE, ESC_SETPRINTERDATA)
// was replaced.
INT esc_SettingsReplaced(PDEV* pdev, ULONG escape);
// A received job-header block of at least 16 bytes, not yet checked.
INT esc_KeepJclHeader(PDEV* pdev, const BYTE* block, ULONG size);
// Stamp or header drawing was switched on or off.
INT esc_StampBracket(PDEV* pdev, BOOL on);
// What GetSetStampMode answers, and the value it was given: the user-mode
// build answers whether a stamp is being drawn and keeps nothing; the kernel
// build keeps the value last given and answers it.
DWORD esc_StampModeAnswer(PDEV* pdev);
void esc_KeepStampMode(PDEV* pdev, DWORD value);
// The physical-stamp page matrix of the paper-offset escape, then the clip
// to the page.
INT esc_SetStampMatrix(PDEV* pdev, const ynlxform* matrix);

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
