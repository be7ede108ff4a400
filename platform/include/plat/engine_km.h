// The kernel graphics engine's services as a kernel-mode printer graphics
// DLL (NT 4.0) sees them: tagged engine memory, last error, semaphores, the
// printer of an engine device (driver and data file names, printer data,
// forms, the printer's job), modules loaded as data with their resources,
// code pages and EngMulDiv. A kernel-mode DLL calls nothing else of the
// operating system.
//
// The engine device's printer is the one the host named for it
// (plat_EngSetDevicePrinter, plat/engine_km_build.h). Module names are
// Windows paths; "\SystemRoot\" stands for the Windows folder (C:\Windows).
//
// Behaviour of the stand-in (`platform/src/engine_km.cpp`):
//
// - Tagged engine memory (`EngAllocMem`/`EngFreeMem`): live blocks are
//   counted per tag (`plat_EngLiveMemBlocks`); a block the engine did not hand
//   out is not freed.
// - `EngWritePrinter` is the spooler's `WritePrinter`, with its fault
//   injection. `EngLoadModule` reads the whole file; `EngFindResource` reads
//   the module's resources.
// - FLOATOBJs (`FLOATOBJ_*`, 8 bytes) hold IEEE binary64 values: every
//   service rounds to binary64, `GetLong` truncates and clamps to the 32-bit
//   range (NaN gives 0), `GetFloat` rounds to a float.
// - The driver host names each device's printer, so a driver enabled through
//   it reaches its printer through these services.
#pragma once
#include "plat/engine.h"
#include "plat/spooler.h"

typedef USHORT* PUSHORT;
typedef ULONG* PULONG;

// ---- Memory ------------------------------------------------------------------

#define FL_ZERO_MEMORY 0x00000001
// A block of cj bytes with a pool tag (four characters, first in the least
// significant byte), aligned as malloc aligns; FL_ZERO_MEMORY clears it.
// Null when memory runs out (or an allocation fault is injected).
PLATAPI PVOID EngAllocMem(ULONG fl, ULONG cj, ULONG tag);
// Frees a block of EngAllocMem; null is ignored.
PLATAPI void EngFreeMem(PVOID pv);

// ---- Errors ------------------------------------------------------------------

// The thread's last error; the same slot as SetLastError/GetLastError.
PLATAPI void EngSetLastError(ULONG iError);
PLATAPI ULONG EngGetLastError(void);

// ---- Semaphores (recursive locks) ----------------------------------------------

PLAT_DECLARE_HANDLE(HSEMAPHORE);
PLATAPI HSEMAPHORE EngCreateSemaphore(void);
PLATAPI void EngAcquireSemaphore(HSEMAPHORE hsem);
PLATAPI void EngReleaseSemaphore(HSEMAPHORE hsem);
PLATAPI void EngDeleteSemaphore(HSEMAPHORE hsem);

// ---- The printer of an engine device -------------------------------------------

// The driver file and the device-data file of the device's printer (full
// Windows paths). The strings belong to the engine and live as long as the
// device; null for a device without a printer.
PLATAPI LPWSTR EngGetDriverName(HDEV hdev);
PLATAPI LPWSTR EngGetPrinterDataFileName(HDEV hdev);
// A printer-data value: ERROR_SUCCESS, ERROR_MORE_DATA with *pcbNeeded set
// when nSize is too small, or the spooler's error.
PLATAPI DWORD EngGetPrinterData(HANDLE hPrinter, LPWSTR pValueName, LPDWORD pType, LPBYTE pData, DWORD nSize,
                                LPDWORD pcbNeeded);
// The printer's forms, level 1 (FORM_INFO_1W records, names behind them):
// FALSE with last error 122 (ERROR_INSUFFICIENT_BUFFER) and *pcbNeeded when
// the buffer is short.
PLATAPI BOOL EngEnumForms(HANDLE hPrinter, DWORD Level, LPBYTE pForm, DWORD cbBuf, LPDWORD pcbNeeded,
                          LPDWORD pcReturned);
// Writes into the printer's current job (the spooler's WritePrinter, with
// its fault injection).
PLATAPI BOOL EngWritePrinter(HANDLE hPrinter, LPVOID pBuf, DWORD cbBuf, LPDWORD pcWritten);

// ---- Modules -------------------------------------------------------------------

// Loads a file as a data module (its bytes; a module's resources are found
// by EngFindResource). Null when the file cannot be read.
PLATAPI HANDLE EngLoadModule(LPWSTR pwsz);
// The module's bytes and their count; null for an unknown handle.
PLATAPI PVOID EngMapModule(HANDLE h, PULONG pSize);
PLATAPI void EngFreeModule(HANDLE h);
// The data of resource (iType, iName) of the module and its size; null when
// the module holds no such resource.
PLATAPI PVOID EngFindResource(HANDLE h, int iName, int iType, PULONG pulSize);

// ---- Code pages and arithmetic ---------------------------------------------------

PLATAPI void EngGetCurrentCodePage(PUSHORT OemCodePage, PUSHORT AnsiCodePage);
// Both answer the bytes written into the output, -1 on failure; the sizes
// are in bytes.
PLATAPI INT EngMultiByteToWideChar(UINT CodePage, LPWSTR WideCharString, INT BytesInWideCharString,
                                   LPSTR MultiByteString, INT BytesInMultiByteString);
PLATAPI INT EngWideCharToMultiByte(UINT CodePage, LPWSTR WideCharString, INT BytesInWideCharString,
                                   LPSTR MultiByteString, INT BytesInMultiByteString);
// a * b / c rounded to nearest with a 64-bit product; -1 for c = 0 or a
// result outside the 32-bit range.
PLATAPI INT EngMulDiv(INT a, INT b, INT c);

// ---- Floating-point objects --------------------------------------------------------

// The engine's software floating-point number: 8 bytes, made and changed
// only through the FLOATOBJ_ services. In this engine it holds an IEEE
// binary64 value and every service rounds its result to binary64 (to
// nearest, ties to even), so results do not depend on the host. Division
// by zero gives an infinity; FLOATOBJ_GetLong truncates toward zero and
// clamps to the 32-bit range (NaN gives 0).
typedef struct _FLOATOBJ {
  ULONG ul1;
  ULONG ul2;
} FLOATOBJ, *PFLOATOBJ;
static_assert(sizeof(FLOATOBJ) == 8);

PLATAPI void FLOATOBJ_SetFloat(PFLOATOBJ pf, FLOATL f);
PLATAPI void FLOATOBJ_SetLong(PFLOATOBJ pf, LONG l);
PLATAPI LONG FLOATOBJ_GetLong(PFLOATOBJ pf);
// The value rounded to a 32-bit IEEE float.
PLATAPI FLOATL FLOATOBJ_GetFloat(PFLOATOBJ pf);
// A transform's six numbers as FLOATOBJs (the kernel engine's form of
// XFORMOBJ_iGetXform); same answer.
typedef struct _FLOATOBJ_XFORM {
  FLOATOBJ eM11, eM12, eM21, eM22, eDx, eDy;
} FLOATOBJ_XFORM, *PFLOATOBJ_XFORM;
struct _XFORMOBJ;
PLATAPI ULONG XFORMOBJ_iGetFloatObjXform(struct _XFORMOBJ* pxo, PFLOATOBJ_XFORM pfxo);
PLATAPI void FLOATOBJ_Add(PFLOATOBJ pf, PFLOATOBJ pf1);
PLATAPI void FLOATOBJ_AddFloat(PFLOATOBJ pf, FLOATL f);
PLATAPI void FLOATOBJ_AddLong(PFLOATOBJ pf, LONG l);
PLATAPI void FLOATOBJ_Sub(PFLOATOBJ pf, PFLOATOBJ pf1);
PLATAPI void FLOATOBJ_SubFloat(PFLOATOBJ pf, FLOATL f);
PLATAPI void FLOATOBJ_SubLong(PFLOATOBJ pf, LONG l);
PLATAPI void FLOATOBJ_Mul(PFLOATOBJ pf, PFLOATOBJ pf1);
PLATAPI void FLOATOBJ_MulFloat(PFLOATOBJ pf, FLOATL f);
PLATAPI void FLOATOBJ_MulLong(PFLOATOBJ pf, LONG l);
PLATAPI void FLOATOBJ_Div(PFLOATOBJ pf, PFLOATOBJ pf1);
PLATAPI void FLOATOBJ_DivFloat(PFLOATOBJ pf, FLOATL f);
PLATAPI void FLOATOBJ_DivLong(PFLOATOBJ pf, LONG l);
PLATAPI void FLOATOBJ_Neg(PFLOATOBJ pf);
PLATAPI BOOL FLOATOBJ_Equal(PFLOATOBJ pf, PFLOATOBJ pf1);
PLATAPI BOOL FLOATOBJ_EqualLong(PFLOATOBJ pf, LONG l);
PLATAPI BOOL FLOATOBJ_GreaterThan(PFLOATOBJ pf, PFLOATOBJ pf1);
PLATAPI BOOL FLOATOBJ_GreaterThanLong(PFLOATOBJ pf, LONG l);
PLATAPI BOOL FLOATOBJ_LessThan(PFLOATOBJ pf, PFLOATOBJ pf1);
PLATAPI BOOL FLOATOBJ_LessThanLong(PFLOATOBJ pf, LONG l);
