// Registry: HKEY_LOCAL_MACHINE (one per machine root) and HKEY_CURRENT_USER
// (one per simulated user), kept as files in the machine root.
//
// Behaviour:
//
// - Registry: `HKEY_LOCAL_MACHINE` is one hive per machine root
//   (`<root>/registry/machine.reg`), `HKEY_CURRENT_USER` one hive per simulated
//   user (`<root>/registry/users/<user>.reg`). A hive is a small text file
//   (keys in brackets, one value per line with its type and hex data), read
//   again whenever its file changes and written back after every change, so
//   several processes sharing a machine root see each other's writes. Names
//   compare without regard to case; values enumerate in the order first set,
//   subkeys alphabetically. The registry's limits hold: key names of at most
//   255 characters, at most 512 levels; a hive line beyond them is a damaged
//   line, passed over with its values like any other (so is a key name holding
//   a backslash or NUL), and hives are written without recursion. Fuzzer:
//   `platform_registry_hive_fuzz` (a hive read, changed, written and read
//   again). Every change under `HKEY_LOCAL_MACHINE` (its root
//   included) is refused with `ERROR_ACCESS_DENIED` while the simulated user is
//   not an administrator, as is opening one of its keys for writing.
#pragma once
#include "plat/types.h"

// The predefined keys. Their values fit in 32 bits like every other handle.
#define HKEY_CLASSES_ROOT ((HKEY)(ULONG_PTR)0x80000000u)
#define HKEY_CURRENT_USER ((HKEY)(ULONG_PTR)0x80000001u)
#define HKEY_LOCAL_MACHINE ((HKEY)(ULONG_PTR)0x80000002u)
#define HKEY_USERS ((HKEY)(ULONG_PTR)0x80000003u)

typedef HKEY* PHKEY;
typedef DWORD REGSAM;
typedef DWORD ACCESS_MASK;

#define REG_NONE 0
#define REG_SZ 1
#define REG_EXPAND_SZ 2
#define REG_BINARY 3
#define REG_DWORD 4
#define REG_MULTI_SZ 7

#ifndef DELETE
#define DELETE 0x00010000L
#endif
#ifndef READ_CONTROL
#define READ_CONTROL 0x00020000L
#endif
#ifndef STANDARD_RIGHTS_REQUIRED
#define STANDARD_RIGHTS_READ READ_CONTROL
#define STANDARD_RIGHTS_WRITE READ_CONTROL
#define STANDARD_RIGHTS_REQUIRED 0x000F0000L
#endif
#define KEY_QUERY_VALUE 0x0001
#define KEY_SET_VALUE 0x0002
#define KEY_CREATE_SUB_KEY 0x0004
#define KEY_ENUMERATE_SUB_KEYS 0x0008
#define KEY_NOTIFY 0x0010
#define KEY_CREATE_LINK 0x0020
#define KEY_READ (STANDARD_RIGHTS_READ | KEY_QUERY_VALUE | KEY_ENUMERATE_SUB_KEYS | KEY_NOTIFY)
#define KEY_WRITE (STANDARD_RIGHTS_WRITE | KEY_SET_VALUE | KEY_CREATE_SUB_KEY)
#define KEY_EXECUTE KEY_READ
#define KEY_ALL_ACCESS 0x000F003FL

#define REG_OPTION_NON_VOLATILE 0x00000000L
#define REG_CREATED_NEW_KEY 0x00000001L
#define REG_OPENED_EXISTING_KEY 0x00000002L

#ifndef ERROR_KEY_DELETED
#define ERROR_KEY_DELETED 1018L
#endif

// Every function answers a Windows error code (ERROR_SUCCESS when done) and
// leaves the thread's last error alone, as the registry does.
//
// Rules of the stand-in:
// - Key and value names are compared without regard to case; a key keeps the
//   spelling it was created with.
// - Values enumerate in the order they were first set; subkeys in
//   alphabetical order (case ignored). Both orders are stable.
// - Any change under HKEY_LOCAL_MACHINE is refused with ERROR_ACCESS_DENIED
//   while the simulated user is not an administrator (also at its root, so
//   that a probing write tells the two apart); so is opening one of its keys
//   for writing.
// - A key is opened with the access asked for; writing through a key opened
//   for reading is refused with ERROR_ACCESS_DENIED.
// - Size queries: a null data buffer with a size pointer answers the size;
//   a buffer that is too small answers ERROR_MORE_DATA and the size needed.
// - RegDeleteKeyW removes a key without subkeys only (ERROR_ACCESS_DENIED
//   otherwise).
PLATAPI LONG WINAPI RegOpenKeyExW(HKEY key, LPCWSTR subKey, DWORD options, REGSAM access, PHKEY result);
PLATAPI LONG WINAPI RegOpenKeyW(HKEY key, LPCWSTR subKey, PHKEY result);
PLATAPI LONG WINAPI RegCreateKeyExW(HKEY key, LPCWSTR subKey, DWORD reserved, LPWSTR keyClass, DWORD options,
                                    REGSAM access, LPVOID securityAttributes, PHKEY result,
                                    LPDWORD disposition);
PLATAPI LONG WINAPI RegCreateKeyW(HKEY key, LPCWSTR subKey, PHKEY result);
PLATAPI LONG WINAPI RegCloseKey(HKEY key);
PLATAPI LONG WINAPI RegSetValueExW(HKEY key, LPCWSTR valueName, DWORD reserved, DWORD type, const BYTE* data,
                                   DWORD size);
PLATAPI LONG WINAPI RegQueryValueExW(HKEY key, LPCWSTR valueName, LPDWORD reserved, LPDWORD type, LPBYTE data,
                                     LPDWORD size);
PLATAPI LONG WINAPI RegDeleteValueW(HKEY key, LPCWSTR valueName);
PLATAPI LONG WINAPI RegDeleteKeyW(HKEY key, LPCWSTR subKey);
// nameChars: in, the buffer's room in characters with the terminator; out,
// the name's length without it.
PLATAPI LONG WINAPI RegEnumKeyExW(HKEY key, DWORD index, LPWSTR name, LPDWORD nameChars, LPDWORD reserved,
                                  LPWSTR keyClass, LPDWORD classChars, PFILETIME lastWrite);
PLATAPI LONG WINAPI RegEnumKeyW(HKEY key, DWORD index, LPWSTR name, DWORD nameChars);
PLATAPI LONG WINAPI RegEnumValueW(HKEY key, DWORD index, LPWSTR name, LPDWORD nameChars, LPDWORD reserved,
                                  LPDWORD type, LPBYTE data, LPDWORD size);
PLATAPI LONG WINAPI RegQueryInfoKeyW(HKEY key, LPWSTR keyClass, LPDWORD classChars, LPDWORD reserved,
                                     LPDWORD subKeys, LPDWORD maxSubKeyChars, LPDWORD maxClassChars,
                                     LPDWORD values, LPDWORD maxValueNameChars, LPDWORD maxValueSize,
                                     LPDWORD securityDescriptorSize, PFILETIME lastWrite);
