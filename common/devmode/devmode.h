// The driver DEVMODE buffer: the public DEVMODE, the driver's private part
// behind it and the non-device data (fax addresses, file names, accounting and
// stamp texts) that never travels to applications. Everything allocates,
// sizes, copies and clears it through these functions; its fields are reached
// only by setting identifier.
//
// ---- Driver DEVMODE, shared utilities and the pass-code encoder ----
// - `common/devmode/`: the driver DEVMODE buffer (`dmCreateYNLDEVMODE` and
//   friends). Kind 1 is the 1580-byte form that applications and the spooler
//   see (public and private part); every other kind the whole 5396-byte record
//   with the non-device data. Buffers are zero-filled global memory.
//   `wNTc_IsDevmodeOurs` reads only the identifying fields and looks at the
//   private part only after `dmDriverExtra` says it is there.
// - `common/util/`: the ordered printf (`OrderedSprintf`, numbered placeholders,
//   at most 9; a longer format is refused, a piece that does not fit is left
//   out), user-defined paper slots, the letter/A4 flag, the resolution limit,
//   user name, version tests, code-page conversions, the chain list behind the
//   sheets' runtime tables, unit conversions and small path helpers.
// - `common/password/`: the pass-code encoder (exclusive-or with a 4-byte key,
//   then Base64); `util/wbn.h` combines the two steps. The key is configuration,
//   not code: `PassKey` in section `DEFAULT` of the driver's configuration file
//   (the driver directory followed by `.cfg`, the file that also holds the log
//   switch), four ANSI characters; without it the default key is used. It is
//   read once per process. The encoding only obscures a code for the device,
//   which decodes it with the same key.
#pragma once
#include "plat/win.h"

// Sizes of the three parts and of the two forms of the buffer.
#define YNLDEVMODE_PUBLIC_SIZE 220
#define YNLDEVMODE_PRIVATE_SIZE 1360
#define YNLDEVMODE_NONDEV_SIZE 3816
// The form applications, the spooler and DEVMODE conversion see (kind 1):
// public and private part; dmDriverExtra describes the private part.
#define YNLDEVMODE_DEVICE_SIZE (YNLDEVMODE_PUBLIC_SIZE + YNLDEVMODE_PRIVATE_SIZE)
// The whole record (any other kind), as the sheets edit it and as it goes to
// the graphics DLL and into favourites.
#define YNLDEVMODE_SIZE (YNLDEVMODE_DEVICE_SIZE + YNLDEVMODE_NONDEV_SIZE)
// Offset of the non-device data in the whole record.
#define YNLDEVMODE_NONDEV_OFFSET YNLDEVMODE_DEVICE_SIZE
// Kind argument that selects the 1580-byte form.
#define YNLDEVMODE_KIND_DEVICE 1

static_assert(YNLDEVMODE_DEVICE_SIZE == 1580);
static_assert(YNLDEVMODE_SIZE == 5396);
static_assert(YNLDEVMODE_SIZE % 4 == 0 && YNLDEVMODE_DEVICE_SIZE % 4 == 0);

// Values that mark a DEVMODE as this driver's.
#define YNLDEVMODE_SPEC_VERSION 0x401
#define YNLDEVMODE_DRIVER_VERSION 0x2103
// Older public DEVMODE size that is still accepted.
#define YNLDEVMODE_PUBLIC_SIZE_OLD 212

// A new zero-filled buffer of 1580 bytes for kind 1, 5396 bytes otherwise;
// null when memory is exhausted. Freed with dmDeleteYNLDEVMODE.
LPVOID dmCreateYNLDEVMODE(SHORT kind);
// Frees a buffer made by dmCreateYNLDEVMODE; answers what the free answers
// (null on success).
HGLOBAL dmDeleteYNLDEVMODE(LPVOID devmode);
// 1580 for kind 1, else 5396.
DWORD dmGetSizeYNLDEVMODE(SHORT kind);
// Copies 1580 bytes for kind 1, else 5396.
void dmCopyYNLDEVMODE(LPVOID destination, LPCVOID source, SHORT kind);
// Zero-fills 1580 or 5396 bytes; answers 0.
INT dmZeroClearYNLDEVMODE(LPVOID devmode, SHORT kind);
// The private part (DEVMODE + 220); null for a null DEVMODE.
LPVOID cdm_GetPrivateDataAddr(LPVOID devmode);
// 1360, the value of dmDriverExtra.
WORD cdm_GetExtraSize(void);
// 1 when the DEVMODE is this driver's, else 0 (also for null).
INT wNTc_IsDevmodeOurs(LPCVOID devmode);
// Copies the 3816-byte non-device data from one whole record to another.
void dmCopyNONDEVDAT(LPVOID destination, LPCVOID source);
