// Form re-entry: a form that a form-registration job captured into a local
// form file is sent to the printer again, to be registered on the device,
// without printing anything.
//
// The file is classified first. Its body starts after the first line that
// begins "@PL>" (kind 1, the KOVL dialect) or "@PJL ENTER LANGUAGE=" (kind 2,
// PJL); lines before it are skipped. Lines end at LF and hold at most 1024
// bytes, after which LF or CR LF must follow. The last 1024 bytes are then
// read backwards for the last Universal Exit (ESC "%-12345X"), the tail
// position; a line "@PJL COMMENT QMJOBINFO END" after it makes the file kind
// 3 (a PJL file with its own job-information tail). A file without a
// Universal Exit there, or with a NUL byte on the way, or whose exit lies
// before its body, is refused. Nothing outside the file is ever read.
//
// A form this driver captured itself (a form-registration job writes the
// PCL XL stream header and the drawing of the job's first page, no language
// line and no Universal Exit) is kind 4: its first line is the stream
// header (") HP-PCL XL;", at most 1024 bytes and ending in LF), its body is
// the whole file, stream header included, and its tail position is its end,
// so the job gets the tail of the device's dialect. The captured kind is
// told first: such a file is binary after its first line and has no line
// structure to scan.
//
// The job is a RAW spooler job named after the file: a freshly built
// job-control header (the DEVMODE with one page per sheet, no poster or
// booklet, and setting 336 on), the body up to the end of the file when the
// file's kind is the device's dialect (3 PJL by bit 0x40000 of printer-info
// item 26, else 1), else up to the tail position followed by a tail for the
// device: the KOVL tail (Universal Exit, "@EOJO") or, for PJL, the Universal
// Exit, a job-information comment naming the job a form registration, and
// "@PJL EOJ".
//
// The path comes from the property sheet's form list, which the settings
// feed: it is accepted only inside the form folder (an absolute path below
// it, no ".." component, no link on the way), the same confinement as the
// form files of the graphics DLL; any other path is treated as a file that
// cannot be opened.
#pragma once
#include <cstddef>
#include <cstdint>

#include "plat/win.h"

struct CdddHandle;

inline constexpr INT FORMRENT_KIND_KOVL = 1;
inline constexpr INT FORMRENT_KIND_PJL = 2;
inline constexpr INT FORMRENT_KIND_PJL_TAIL = 3;
inline constexpr INT FORMRENT_KIND_CAPTURED = 4;
inline constexpr DWORD FORMRENT_SCAN = 1024;
inline constexpr DWORD FORMRENT_COMMENT_SIZE = 1025;
inline constexpr DWORD FORMRENT_JCID_SIZE = 50;

// 0 sent; -2 the form file cannot be opened (or lies outside the form
// folder); -1 any other failure (the spooler job is aborted).
INT FormReEntry_NT(CdddHandle* ddd, LPVOID devmode, LPVOID printerData, LPCWSTR formPath, LPCWSTR printerName,
                   LPCWSTR documentName);

// Reads `count` bytes at `offset` of a form file into `out`; the bytes read.
using FormRentReader = DWORD (*)(void* context, DWORD offset, void* out, DWORD count);

// Classifies a form file of `size` bytes read through `read`: TRUE with the
// body start, tail position and kind.
BOOL formRent_Classify(FormRentReader read, void* context, DWORD size, DWORD* bodyStart, DWORD* tailPosition,
                       INT* kind);
// The same on an open file: TRUE when it could be classified.
BOOL local_FormRent_GetFileInfo_NT(HANDLE file, DWORD* size, DWORD* bodyStart, DWORD* tailPosition,
                                   INT* kind);

// Writes the head (tail FALSE) or the tail with WritePrinter; TRUE when every
// byte was accepted.
BOOL local_FormREnt_WriteKOVLCommands(CdddHandle* ddd, LPVOID devmode, LPVOID printerData, HANDLE printer,
                                      const char* jobClientId, BOOL tail, INT dialect);
// The job-information comment of a re-entry job (out: 1025 bytes); its
// length, -1 on failure.
INT local_FormRent_getKOVLComment(char* out);
// Registers the job with the document monitor; the job handle, null on
// failure. jobClientId: 50 bytes.
HANDLE local_FormRent_GetJCID(char* jobClientId, LPVOID devmode, LPVOID printerData, LPCWSTR printerName,
                              LPCWSTR documentName);
// WritePrinter; the count it accepted.
DWORD local_FormRent_WritePrinter(HANDLE printer, const void* bytes, DWORD count);

// TRUE when a path lies inside the form folder under the confinement rules.
BOOL formRent_IsInFormFolder(LPCWSTR path);

// The document monitor's client (outside this system).
INT zqdm_IsValid(void);
INT zqdm_ReadyEx(HANDLE* client, char* jobIdSlot, DWORD faxFlag, DWORD setting320Flag, DWORD unused1,
                 DWORD jobKind, const char* portName, const char* documentName, const char* destination,
                 const char* printerName, const char* userName, DWORD unused2, const char* recipientName,
                 const char* secondFaxString, DWORD delayTime);
INT zqdm_Go(HANDLE client);
