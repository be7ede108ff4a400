// Data protection: a caller's bytes sealed into an envelope that only the same
// user (or, with CRYPTPROTECT_LOCAL_MACHINE, any user of the same machine)
// can open again. The stand-in seals with a secret kept in the machine root,
// keyed by the user's name or the machine's name.
#pragma once
#include "plat/types.h"

typedef struct _CRYPTOAPI_BLOB {
  DWORD cbData;
  BYTE* pbData;
} DATA_BLOB, *PDATA_BLOB;

#define CRYPTPROTECT_UI_FORBIDDEN 0x1
#define CRYPTPROTECT_LOCAL_MACHINE 0x4

// Seals `in`; `out->pbData` is a LocalAlloc block the caller frees with
// LocalFree. Description, entropy, reserved and prompt must be null (entropy
// is not supported). FALSE with the last error on failure.
PLATAPI BOOL WINAPI CryptProtectData(const DATA_BLOB* in, LPCWSTR description, const DATA_BLOB* entropy,
                                     LPVOID reserved, LPVOID prompt, DWORD flags, DATA_BLOB* out);
// Opens an envelope made by CryptProtectData; FALSE (ERROR_INVALID_DATA) when
// it is not an envelope, was damaged, or belongs to another user or machine.
PLATAPI BOOL WINAPI CryptUnprotectData(const DATA_BLOB* in, LPWSTR* description, const DATA_BLOB* entropy,
                                       LPVOID reserved, LPVOID prompt, DWORD flags, DATA_BLOB* out);
