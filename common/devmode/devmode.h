// The driver DEVMODE buffer: the public DEVMODE, the driver's private part
// behind it and the non-device data (fax addresses, file names, accounting and
// stamp texts) that never travels to applications. Everything allocates,
// sizes, copies and clears it through these functions; its fields are reached
// only by setting identifier.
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

