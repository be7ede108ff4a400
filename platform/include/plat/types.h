// Windows base types as the driver code sees them. Every width is fixed so
// stored and transmitted records keep their byte layouts on a 64-bit host.
#pragma once

#include <cstddef>
#include <cstdint>

#ifdef __cplusplus
#define PLAT_EXTERN_C extern "C"
#else
#define PLAT_EXTERN_C
#endif

// Functions of the operating-system stand-in. libplatform.so exports them all.
#define WINAPI
#define APIENTRY
#define CALLBACK
#define PLATAPI PLAT_EXTERN_C __attribute__((visibility("default")))

// Marks an entry point that a deliverable exports; its export map decides
// which of them are visible in the shared object.
#define DRVEXPORT PLAT_EXTERN_C __attribute__((visibility("default")))

typedef uint8_t BYTE;
typedef uint16_t WORD;
typedef uint32_t DWORD;
typedef int32_t LONG;
typedef uint32_t ULONG;
typedef int32_t BOOL;
typedef int32_t INT;
typedef uint32_t UINT;
typedef int16_t SHORT;
typedef uint16_t USHORT;
typedef char CHAR;
typedef unsigned char UCHAR;
typedef char16_t WCHAR;
typedef int64_t LONGLONG;
typedef uint64_t ULONGLONG;
typedef uint64_t DWORDLONG;
typedef float FLOAT;
typedef void VOID;
typedef BYTE BOOLEAN;

typedef intptr_t INT_PTR;
typedef uintptr_t UINT_PTR;
typedef intptr_t LONG_PTR;
typedef uintptr_t ULONG_PTR;
typedef uintptr_t DWORD_PTR;
typedef size_t SIZE_T;

typedef void* PVOID;
typedef void* LPVOID;
typedef const void* LPCVOID;
typedef BYTE* PBYTE;
typedef BYTE* LPBYTE;
typedef WORD* PWORD;
typedef WORD* LPWORD;
typedef DWORD* PDWORD;
typedef DWORD* LPDWORD;
typedef LONG* PLONG;
typedef LONG* LPLONG;
typedef BOOL* PBOOL;
typedef BOOL* LPBOOL;
typedef INT* LPINT;
typedef CHAR* LPSTR;
typedef CHAR* PSTR;
typedef const CHAR* LPCSTR;
typedef const CHAR* PCSTR;
typedef WCHAR* LPWSTR;
typedef WCHAR* PWSTR;
typedef const WCHAR* LPCWSTR;
typedef const WCHAR* PCWSTR;

typedef LONG_PTR LRESULT;
typedef UINT_PTR WPARAM;
typedef LONG_PTR LPARAM;
typedef LONG HRESULT;

#define TRUE 1
#define FALSE 0
#define MAX_PATH 260

// Handles are opaque. Their values are small numbers handed out by the
// stand-in, so that a handle always fits the 32-bit slot some stored records
// keep for it.
#define PLAT_DECLARE_HANDLE(name) \
  struct name##__ {               \
    int unused;                   \
  };                              \
  typedef struct name##__* name
typedef void* HANDLE;
typedef HANDLE* PHANDLE;
PLAT_DECLARE_HANDLE(HINSTANCE);
typedef HINSTANCE HMODULE;
typedef HANDLE HGLOBAL;
typedef HANDLE HLOCAL;
PLAT_DECLARE_HANDLE(HRSRC);
PLAT_DECLARE_HANDLE(HKEY);
PLAT_DECLARE_HANDLE(HWND);
PLAT_DECLARE_HANDLE(HDC);
PLAT_DECLARE_HANDLE(HICON);
PLAT_DECLARE_HANDLE(HBITMAP);
PLAT_DECLARE_HANDLE(HPALETTE);
PLAT_DECLARE_HANDLE(HFONT);
PLAT_DECLARE_HANDLE(HBRUSH);
PLAT_DECLARE_HANDLE(HPEN);
typedef HICON HCURSOR;
typedef HANDLE HGDIOBJ;
typedef DWORD COLORREF;
typedef int(WINAPI* FARPROC)();

#define INVALID_HANDLE_VALUE ((HANDLE)(LONG_PTR)-1)

#define MAKEWORD(a, b) ((WORD)(((BYTE)((DWORD_PTR)(a)&0xff)) | ((WORD)((BYTE)((DWORD_PTR)(b)&0xff))) << 8))
#define MAKELONG(a, b) \
  ((LONG)(((WORD)((DWORD_PTR)(a)&0xffff)) | ((DWORD)((WORD)((DWORD_PTR)(b)&0xffff))) << 16))
#define LOWORD(l) ((WORD)((DWORD_PTR)(l)&0xffff))
#define HIWORD(l) ((WORD)(((DWORD_PTR)(l) >> 16) & 0xffff))
#define LOBYTE(w) ((BYTE)((DWORD_PTR)(w)&0xff))
#define HIBYTE(w) ((BYTE)(((DWORD_PTR)(w) >> 8) & 0xff))
#define MAKEINTRESOURCEW(i) ((LPWSTR)((ULONG_PTR)((WORD)(i))))
#define IS_INTRESOURCE(r) ((((ULONG_PTR)(r)) >> 16) == 0)
#define RGB(r, g, b) ((COLORREF)(((BYTE)(r) | ((WORD)((BYTE)(g)) << 8)) | (((DWORD)(BYTE)(b)) << 16)))

typedef struct _POINTL {
  LONG x;
  LONG y;
} POINTL, *PPOINTL;
typedef struct _SIZEL {
  LONG cx;
  LONG cy;
} SIZEL, *PSIZEL;
typedef struct _RECTL {
  LONG left;
  LONG top;
  LONG right;
  LONG bottom;
} RECTL, *PRECTL;
typedef POINTL POINT;
typedef POINTL* PPOINT;
typedef POINTL* LPPOINT;
typedef SIZEL SIZE;
typedef SIZEL* PSIZE;
typedef SIZEL* LPSIZE;
typedef RECTL RECT;
typedef RECTL* PRECT;
typedef RECTL* LPRECT;
typedef const RECTL* LPCRECT;

typedef struct _POINTS {
  SHORT x;
  SHORT y;
} POINTS;

// A float as the engine hands it across: the same 32 bits read as either.
typedef union _FLOAT_LONG {
  FLOAT e;
  LONG l;
} FLOAT_LONG, *PFLOAT_LONG;

typedef struct _FILETIME {
  DWORD dwLowDateTime;
  DWORD dwHighDateTime;
} FILETIME, *PFILETIME, *LPFILETIME;

typedef struct _SYSTEMTIME {
  WORD wYear;
  WORD wMonth;
  WORD wDayOfWeek;
  WORD wDay;
  WORD wHour;
  WORD wMinute;
  WORD wSecond;
  WORD wMilliseconds;
} SYSTEMTIME, *PSYSTEMTIME, *LPSYSTEMTIME;

typedef union _LARGE_INTEGER {
  struct {
    DWORD LowPart;
    LONG HighPart;
  } u;
  LONGLONG QuadPart;
} LARGE_INTEGER, *PLARGE_INTEGER;

static_assert(sizeof(WCHAR) == 2);
static_assert(sizeof(LONG) == 4 && sizeof(DWORD) == 4 && sizeof(BOOL) == 4);
static_assert(sizeof(RECTL) == 16 && sizeof(POINTL) == 8 && sizeof(SIZEL) == 8);
static_assert(sizeof(FLOAT_LONG) == 4);
static_assert(sizeof(SYSTEMTIME) == 16 && sizeof(FILETIME) == 8);

// Handle values travel in 32-bit slots of stored records.
inline DWORD plat_HandleToDword(const void* h) { return (DWORD)(uintptr_t)h; }
template <class H>
inline H plat_DwordToHandle(DWORD v) {
  return (H)(uintptr_t)v;
}
