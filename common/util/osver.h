// Tests of the running system's version.
#pragma once
#include "plat/win.h"

// OS codes: high byte the platform family, low byte the generation.
#define OSVER_OTHER 0x000
#define OSVER_WIN9X_OLD 0x100
#define OSVER_WIN95 0x101
#define OSVER_WIN9X_LATER 0x102
#define OSVER_NT_OLD 0x200
#define OSVER_NT4 0x201
#define OSVER_NT5_OR_LATER 0x202

// Version of image colour management the driver uses where the system has it.
#define OSVER_ICM_VERSION 0x200

// 1 with the OS code in *code; -1 for a null pointer or when the version
// cannot be read.
INT osVer_GetOS(WORD* code);
// 1 with *icmVersion = 0x200 where the system offers image colour management
// (Windows 98 and later, NT 5 and later); 0 where it does not; -1 when the
// system cannot be determined or the pointer is null.
INT osVer_IsAvaliableICM(WORD* icmVersion);
// 1 on version 5.1 or later, else 0; answered once per process.
INT osVer_IsWindowsXPorLater(void);
