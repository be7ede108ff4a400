// Shared helpers of the settings library, the constraint engine, the job-header
// writer and the property sheets: user-defined paper slots, the letter/A4
// decision, version tests and number parsing.
#pragma once
#include "plat/win.h"

// User-defined papers: 20 slots. Slots 0-4 have the paper identifiers
// 262-266, slots 5-19 the identifiers 287-301; their size settings are
// 5889-5928.
#define QMLIB_USRDEFPAP_SLOTS 20
#define QMLIB_USRDEFPAP_NONE 0xFFFF
// Room every caller reserves for a default user-paper name, terminator
// included.
#define QMLIB_USRDEFPAP_NAME_CCH 15
// Resource string with the base of a user-defined paper's default name, and
// the base used when the resource file has none.
#define QMLIB_IDS_USRDEFPAP_NAME 16
#define QMLIB_USRDEFPAP_DEFAULT_BASE u"User Defined"

// Paper-family flag: letter-size countries, and everything else.
#define DRIVER_LETTER_FLAG_LETTER 1
#define DRIVER_LETTER_FLAG_A4 2

// 1 for the identifiers of user-defined papers (262-266, 287-301), else 0.
INT qmLib_IsUsrDefPaper(WORD paperId);
// 1 for the size settings of user-defined papers (5889-5928), else 0.
INT qmLib_IsUsrDefPapSizeDdmId(WORD settingId);
// Slot 0-19 of a user-defined paper; 0xFFFF for any other identifier.
DWORD qmLib_GetUsrDefPapIndex(WORD paperId);
// Paper identifier of a slot; 0xFFFF for a slot of 20 or more.
DWORD qmLib_GetUsrDefPapID(DWORD slot);
// Builds a user-defined paper's default name from a base text: trailing
// decimal digits are cut from the base and slot + 1 is appended. The result
// keeps to QMLIB_USRDEFPAP_NAME_CCH characters with its terminator; a base too
// long for that is shortened, the number is always kept. 1, or 0 for a null
// destination.
INT qmLib_MakeUsrDefPapName(LPCWSTR base, DWORD slot, LPWSTR destination);
// The default name of a user-defined paper slot: the base from the resource
// file (or "User Defined"), as qmLib_MakeUsrDefPapName builds it into the
// caller's QMLIB_USRDEFPAP_NAME_CCH characters. 1, or 0 for a null destination.
INT qmLib_GetUsrDefPap_DefaultName(DWORD slot, LPWSTR destination);

// Stores 1 (letter) or 2 (A4) as the process's paper-family flag and answers
// 1; any other value is not stored and answers 0.
INT driver_put_letter_flag(WORD flag);

// 1 when version >= required.
INT qmLib_IsSupportFuncWithVersion(DWORD version, DWORD required);
// Decimal value of a wide string: leading blanks, an optional sign, digits up
// to the first other character; 0 for none or null. Values beyond the 32-bit
// range are held at its limits.
INT qmLib_atoi(LPCWSTR text);

// The process's paper family: 2 (A4) when useLocale is 0 (callers pass the
// model's "follow the locale" bit); otherwise the flag stored by
// driver_put_letter_flag or, on first use, taken from the user's country:
// countries 1, 2, 50-54, 56-59, 500-592 and 594-599 use letter-size paper (1),
// every other country, or a failing query, gives 2.
WORD driver_get_letter_flag(DWORD useLocale);

// The current user's name into buffer (*size characters, terminator
// included). A service context (no name, or "System"/"SYSTEM") takes the
// machine's default logon user, and "UnknownUser" when that is missing too.
// The name is cut to the buffer. 1, or 0 for a null argument or no room.
INT qmLib_GetUserName(LPWSTR buffer, LPDWORD size);

// Deletes a file: the result of the deletion.
BOOL drvio_file_delete(LPCWSTR fileName);

// Kinds of device that qmLib_WhatDevice tells apart.
#define QMLIB_DEVICE_UNKNOWN 0
#define QMLIB_DEVICE_PRINTER 1
#define QMLIB_DEVICE_FAX 2

// qmLib_WhatDevice, which reads them from the device data, is declared with
// the device-data handle (cddd/cddd.h).

// Lowers the resolution of a driver DEVMODE so that the longer side of its
// paper stays within 32000 device pixels: to 600, 300 or 200 dpi, the highest
// that fits, written to both dmPrintQuality and dmYResolution. 1 when the
// resolution fits (changed or not), 0 when nothing was changed because a
// value cannot be read or written or not even 200 dpi fits.
INT qmLib_OptimizeResolution(LPVOID devmode);
