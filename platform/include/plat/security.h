// Data protection: a caller's bytes sealed into an envelope that only the same
// user (or, with CRYPTPROTECT_LOCAL_MACHINE, any user of the same machine)
// can open again. The stand-in seals with a secret kept in the machine root,
// keyed by the user's name or the machine's name.
//
// Access tokens: the process token (a handle closed with CloseHandle) lists
// the groups Everyone, BUILTIN\Users and, while the machine's user is an
// administrator (plat_SetAdministrator), BUILTIN\Administrators; only
// TokenGroups can be read. SIDs are in their binary form (revision 1, count,
// 6-byte authority, 32-bit sub-authorities); AllocateAndInitializeSid's are
// freed with FreeSid.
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

// ---- Access tokens and security identifiers ---------------------------------

typedef PVOID PSID;
typedef struct _SID_IDENTIFIER_AUTHORITY {
  BYTE Value[6];
} SID_IDENTIFIER_AUTHORITY, *PSID_IDENTIFIER_AUTHORITY;
#define SECURITY_WORLD_SID_AUTHORITY \
  { 0, 0, 0, 0, 0, 1 }
#define SECURITY_NT_AUTHORITY \
  { 0, 0, 0, 0, 0, 5 }
#define SECURITY_BUILTIN_DOMAIN_RID 0x00000020L
#define DOMAIN_ALIAS_RID_ADMINS 0x00000220L
#define DOMAIN_ALIAS_RID_USERS 0x00000221L

typedef struct _SID_AND_ATTRIBUTES {
  PSID Sid;
  DWORD Attributes;
} SID_AND_ATTRIBUTES;
typedef struct _TOKEN_GROUPS {
  DWORD GroupCount;
  SID_AND_ATTRIBUTES Groups[1];
} TOKEN_GROUPS, *PTOKEN_GROUPS;
#define SE_GROUP_ENABLED 0x00000004L
typedef enum _TOKEN_INFORMATION_CLASS { TokenUser = 1, TokenGroups = 2 } TOKEN_INFORMATION_CLASS;
#define TOKEN_QUERY 0x0008

// The pseudo handle of the current process.
PLATAPI HANDLE WINAPI GetCurrentProcess(void);
PLATAPI BOOL WINAPI OpenProcessToken(HANDLE process, DWORD access, PHANDLE token);
// TokenGroups only: the record with the SIDs behind it; FALSE with
// ERROR_INSUFFICIENT_BUFFER and the bytes needed when `length` is short.
PLATAPI BOOL WINAPI GetTokenInformation(HANDLE token, TOKEN_INFORMATION_CLASS kind, LPVOID info, DWORD length,
                                        PDWORD needed);
PLATAPI BOOL WINAPI AllocateAndInitializeSid(PSID_IDENTIFIER_AUTHORITY authority, BYTE count, DWORD s0,
                                             DWORD s1, DWORD s2, DWORD s3, DWORD s4, DWORD s5, DWORD s6,
                                             DWORD s7, PSID* sid);
PLATAPI PVOID WINAPI FreeSid(PSID sid);
PLATAPI BOOL WINAPI EqualSid(PSID a, PSID b);
