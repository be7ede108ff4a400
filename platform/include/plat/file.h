// Files, folders and handles of the simulated machine. Windows paths map into
// the machine root (see plat_HostPath); names are case-insensitive.
#pragma once
#include "plat/types.h"

// Access rights.
#define DELETE 0x00010000L
#define GENERIC_READ 0x80000000L
#define GENERIC_WRITE 0x40000000L
#define GENERIC_EXECUTE 0x20000000L
#define GENERIC_ALL 0x10000000L

// Share modes.
#define FILE_SHARE_READ 0x00000001
#define FILE_SHARE_WRITE 0x00000002
#define FILE_SHARE_DELETE 0x00000004

// Creation dispositions.
#define CREATE_NEW 1
#define CREATE_ALWAYS 2
#define OPEN_EXISTING 3
#define OPEN_ALWAYS 4
#define TRUNCATE_EXISTING 5

// Attributes and flags.
#define FILE_ATTRIBUTE_READONLY 0x00000001
#define FILE_ATTRIBUTE_HIDDEN 0x00000002
#define FILE_ATTRIBUTE_SYSTEM 0x00000004
#define FILE_ATTRIBUTE_DIRECTORY 0x00000010
#define FILE_ATTRIBUTE_ARCHIVE 0x00000020
#define FILE_ATTRIBUTE_NORMAL 0x00000080
#define FILE_ATTRIBUTE_TEMPORARY 0x00000100
#define FILE_FLAG_WRITE_THROUGH 0x80000000
#define FILE_FLAG_RANDOM_ACCESS 0x10000000
#define FILE_FLAG_SEQUENTIAL_SCAN 0x08000000
#define FILE_FLAG_DELETE_ON_CLOSE 0x04000000
#define INVALID_FILE_ATTRIBUTES ((DWORD)-1)
#define INVALID_FILE_SIZE ((DWORD)0xFFFFFFFF)
#define INVALID_SET_FILE_POINTER ((DWORD)-1)

// SetFilePointer origins.
#define FILE_BEGIN 0
#define FILE_CURRENT 1
#define FILE_END 2

// File mapping.
#define PAGE_READONLY 0x02
#define PAGE_READWRITE 0x04
#define PAGE_WRITECOPY 0x08
#define FILE_MAP_COPY 0x0001
#define FILE_MAP_WRITE 0x0002
#define FILE_MAP_READ 0x0004
#define FILE_MAP_ALL_ACCESS 0x000F001F

// Shell folders.
#define CSIDL_COMMON_DOCUMENTS 0x002e
#define CSIDL_FLAG_CREATE 0x8000
#define SHGFP_TYPE_CURRENT 0
#define SHGFP_TYPE_DEFAULT 1

#ifndef PLAT_SECURITY_ATTRIBUTES_DEFINED
#define PLAT_SECURITY_ATTRIBUTES_DEFINED
typedef struct _SECURITY_ATTRIBUTES {
  DWORD nLength;
  LPVOID lpSecurityDescriptor;
  BOOL bInheritHandle;
} SECURITY_ATTRIBUTES, *PSECURITY_ATTRIBUTES, *LPSECURITY_ATTRIBUTES;
#endif

// Asynchronous I/O is not offered; the record only exists so that the
// signatures match. Every call here completes before it returns.
typedef struct _OVERLAPPED {
  ULONG_PTR Internal;
  ULONG_PTR InternalHigh;
  DWORD Offset;
  DWORD OffsetHigh;
  HANDLE hEvent;
} OVERLAPPED, *LPOVERLAPPED;

typedef struct _WIN32_FIND_DATAW {
  DWORD dwFileAttributes;
  FILETIME ftCreationTime;
  FILETIME ftLastAccessTime;
  FILETIME ftLastWriteTime;
  DWORD nFileSizeHigh;
  DWORD nFileSizeLow;
  DWORD dwReserved0;
  DWORD dwReserved1;
  WCHAR cFileName[MAX_PATH];
  WCHAR cAlternateFileName[14];
} WIN32_FIND_DATAW, *PWIN32_FIND_DATAW, *LPWIN32_FIND_DATAW;
static_assert(sizeof(WIN32_FIND_DATAW) == 592);

// Closes any handle of the stand-in (files, searches, mappings, and the kinds
// other parts of the stand-in register).
PLATAPI BOOL WINAPI CloseHandle(HANDLE h);

PLATAPI HANDLE WINAPI CreateFileW(LPCWSTR name, DWORD access, DWORD shareMode, LPSECURITY_ATTRIBUTES sa,
                                  DWORD disposition, DWORD flagsAndAttributes, HANDLE templateFile);
PLATAPI BOOL WINAPI ReadFile(HANDLE file, LPVOID buffer, DWORD toRead, LPDWORD read, LPOVERLAPPED ov);
PLATAPI BOOL WINAPI WriteFile(HANDLE file, LPCVOID buffer, DWORD toWrite, LPDWORD written, LPOVERLAPPED ov);
PLATAPI DWORD WINAPI SetFilePointer(HANDLE file, LONG distance, PLONG distanceHigh, DWORD method);
PLATAPI BOOL WINAPI SetFilePointerEx(HANDLE file, LARGE_INTEGER distance, PLARGE_INTEGER newPos,
                                     DWORD method);
PLATAPI DWORD WINAPI GetFileSize(HANDLE file, LPDWORD sizeHigh);
PLATAPI BOOL WINAPI GetFileSizeEx(HANDLE file, PLARGE_INTEGER size);
PLATAPI BOOL WINAPI FlushFileBuffers(HANDLE file);
PLATAPI BOOL WINAPI SetEndOfFile(HANDLE file);

PLATAPI BOOL WINAPI DeleteFileW(LPCWSTR name);
PLATAPI BOOL WINAPI CopyFileW(LPCWSTR existing, LPCWSTR newName, BOOL failIfExists);
PLATAPI BOOL WINAPI MoveFileW(LPCWSTR existing, LPCWSTR newName);
// MOVEFILE_REPLACE_EXISTING replaces a closed, writable file in one step
// (ERROR_SHARING_VIOLATION while it is open); other flags are ignored.
#define MOVEFILE_REPLACE_EXISTING 0x00000001
PLATAPI BOOL WINAPI MoveFileExW(LPCWSTR existing, LPCWSTR newName, DWORD flags);
PLATAPI BOOL WINAPI CreateDirectoryW(LPCWSTR path, LPSECURITY_ATTRIBUTES sa);
PLATAPI BOOL WINAPI RemoveDirectoryW(LPCWSTR path);
PLATAPI DWORD WINAPI GetFileAttributesW(LPCWSTR name);
PLATAPI BOOL WINAPI SetFileAttributesW(LPCWSTR name, DWORD attributes);
PLATAPI DWORD WINAPI GetCurrentDirectoryW(DWORD size, LPWSTR buffer);
PLATAPI BOOL WINAPI SetCurrentDirectoryW(LPCWSTR path);

// Searches with "*" and "?" in the last path component.
PLATAPI HANDLE WINAPI FindFirstFileW(LPCWSTR pattern, LPWIN32_FIND_DATAW data);
PLATAPI BOOL WINAPI FindNextFileW(HANDLE find, LPWIN32_FIND_DATAW data);
PLATAPI BOOL WINAPI FindClose(HANDLE find);

// Well-known folders of the simulated machine (created on first ask):
// C:\Windows, C:\Windows\system32, C:\Windows\Temp\ and the common documents.
PLATAPI DWORD WINAPI GetTempPathW(DWORD size, LPWSTR buffer);
PLATAPI UINT WINAPI GetTempFileNameW(LPCWSTR path, LPCWSTR prefix, UINT unique, LPWSTR tempFileName);
PLATAPI UINT WINAPI GetWindowsDirectoryW(LPWSTR buffer, UINT size);
PLATAPI UINT WINAPI GetSystemDirectoryW(LPWSTR buffer, UINT size);
PLATAPI HRESULT WINAPI SHGetFolderPathW(HWND owner, int folder, HANDLE token, DWORD flags, LPWSTR path);
// Short names are the long names.
PLATAPI DWORD WINAPI GetShortPathNameW(LPCWSTR longPath, LPWSTR shortPath, DWORD size);

// A mapping is a snapshot of the whole file taken when the view is made; a
// view made with FILE_MAP_WRITE is written back when it is unmapped.
PLATAPI HANDLE WINAPI CreateFileMappingW(HANDLE file, LPSECURITY_ATTRIBUTES sa, DWORD protect,
                                         DWORD maxSizeHigh, DWORD maxSizeLow, LPCWSTR name);
PLATAPI LPVOID WINAPI MapViewOfFile(HANDLE mapping, DWORD access, DWORD offsetHigh, DWORD offsetLow,
                                    SIZE_T bytes);
PLATAPI BOOL WINAPI UnmapViewOfFile(LPCVOID base);
