// Services a kernel-mode driver does not have: files beyond the engine's
// modules, profiles, the registry, drawing on the desktop, data protection,
// the user's name, locale, time and version queries. Each answers as the
// system does when the thing asked for is not there, so the shared code takes
// its documented fallbacks (defaults, no per-user settings, no printer
// identifier, no pre-configuration file).
#include "km_platform.h"

// Defines system calls under their usual names with fixed answers, so shared code links and runs
// without those services. Nearly all ignore their arguments and keep no state; the one shared
// effect is the engine's last error, which just some of them set. The registry calls return their
// error code directly instead. Output parameters are mostly left unwritten, so a caller must test
// the result before reading them. GetPrivateProfileStringW does real work: it copies the caller's
// default.
PLATAPI HANDLE WINAPI CreateFileW(LPCWSTR name, DWORD access, DWORD shareMode, LPSECURITY_ATTRIBUTES sa,
                                  DWORD disposition, DWORD flagsAndAttributes, HANDLE templateFile) {
  (void)name, (void)access, (void)shareMode, (void)sa, (void)disposition, (void)flagsAndAttributes;
  (void)templateFile;
  // The same error is given whatever the disposition, so a request to create a file fails like one
  // to open it. The failure mark is INVALID_HANDLE_VALUE, which a test for null would miss.
  EngSetLastError(ERROR_FILE_NOT_FOUND);
  return INVALID_HANDLE_VALUE;
}
PLATAPI DWORD WINAPI GetFileSize(HANDLE file, LPDWORD sizeHigh) {
  (void)file;
  // Clears the high half so that a caller joining both halves does not read an unset variable.
  if (sizeHigh) *sizeHigh = 0;
  return INVALID_FILE_SIZE;
}
PLATAPI HANDLE WINAPI CreateFileMappingW(HANDLE file, LPSECURITY_ATTRIBUTES sa, DWORD protect,
                                         DWORD maxSizeHigh, DWORD maxSizeLow, LPCWSTR name) {
  (void)file, (void)sa, (void)protect, (void)maxSizeHigh, (void)maxSizeLow, (void)name;
  // A failed mapping is null, unlike the INVALID_HANDLE_VALUE of CreateFileW; callers have to test
  // each in its own way.
  return nullptr;
}
PLATAPI LPVOID WINAPI MapViewOfFile(HANDLE mapping, DWORD access, DWORD offsetHigh, DWORD offsetLow,
                                    SIZE_T bytes) {
  (void)mapping, (void)access, (void)offsetHigh, (void)offsetLow, (void)bytes;
  return nullptr;
}
PLATAPI BOOL WINAPI UnmapViewOfFile(LPCVOID base) {
  (void)base;
  return FALSE;
}
PLATAPI BOOL WINAPI CloseHandle(HANDLE h) {
  (void)h;
  // Nothing is released here, whatever handle is passed.
  return FALSE;
}
PLATAPI DWORD WINAPI GetFileAttributesW(LPCWSTR name) {
  (void)name;
  // This value has all bits set, so a caller must compare against it before testing a single
  // attribute such as the directory bit, which would seem to be present.
  return INVALID_FILE_ATTRIBUTES;
}
PLATAPI BOOL WINAPI CreateDirectoryW(LPCWSTR path, LPSECURITY_ATTRIBUTES sa) {
  (void)path, (void)sa;
  // Access denied, not "already exists", so a caller that accepts an existing directory as success
  // does not carry on as if it had one.
  EngSetLastError(ERROR_ACCESS_DENIED);
  return FALSE;
}
PLATAPI BOOL WINAPI DeleteFileW(LPCWSTR name) {
  (void)name;
  EngSetLastError(ERROR_ACCESS_DENIED);
  return FALSE;
}

PLATAPI DWORD WINAPI GetPrivateProfileSectionNamesW(LPWSTR out, DWORD size, LPCWSTR fileName) {
  (void)fileName;
  // A section-name list is a run of NUL-ended strings closed by an empty one, so an empty list is
  // written as two NULs and a loop over it stops at once. A buffer of fewer than two characters is
  // left untouched.
  if (out && size >= 2) out[0] = out[1] = 0;
  return 0;
}
PLATAPI DWORD WINAPI GetPrivateProfileSectionW(LPCWSTR section, LPWSTR out, DWORD size, LPCWSTR fileName) {
  (void)section, (void)fileName;
  if (out && size >= 2) out[0] = out[1] = 0;
  return 0;
}
PLATAPI DWORD WINAPI GetPrivateProfileStringW(LPCWSTR section, LPCWSTR key, LPCWSTR defaultValue, LPWSTR out,
                                              DWORD size, LPCWSTR fileName) {
  (void)section, (void)key, (void)fileName;
  // Without room for even the closing NUL nothing can be written.
  if (!out || size == 0) return 0;
  DWORD n = 0;
  // The test n + 1 < size keeps one place for the NUL. With size 4 and the default "abcdef", "abc"
  // is copied and 3 is returned; a null default gives an empty string and 0.
  for (; defaultValue && defaultValue[n] && n + 1 < size; ++n) out[n] = defaultValue[n];
  out[n] = 0;
  return n;
}

PLATAPI LONG WINAPI RegOpenKeyExW(HKEY key, LPCWSTR subKey, DWORD options, REGSAM access, PHKEY result) {
  (void)key, (void)subKey, (void)options, (void)access;
  // The key is set to null so that a caller which closes it on a common exit path does not use an
  // unset handle.
  if (result) *result = nullptr;
  return ERROR_FILE_NOT_FOUND;
}
PLATAPI LONG WINAPI RegCreateKeyExW(HKEY key, LPCWSTR subKey, DWORD reserved, LPWSTR keyClass, DWORD options,
                                    REGSAM access, LPVOID securityAttributes, PHKEY result,
                                    LPDWORD disposition) {
  (void)key, (void)subKey, (void)reserved, (void)keyClass, (void)options, (void)access,
      (void)securityAttributes;
  (void)disposition;
  // The disposition is not written, so it has no meaning after this call.
  if (result) *result = nullptr;
  return ERROR_ACCESS_DENIED;
}
PLATAPI LONG WINAPI RegCloseKey(HKEY key) {
  (void)key;
  return ERROR_INVALID_HANDLE;
}
PLATAPI LONG WINAPI RegDeleteKeyW(HKEY key, LPCWSTR subKey) {
  (void)key, (void)subKey;
  return ERROR_ACCESS_DENIED;
}
PLATAPI LONG WINAPI RegDeleteValueW(HKEY key, LPCWSTR valueName) {
  (void)key, (void)valueName;
  return ERROR_ACCESS_DENIED;
}
PLATAPI LONG WINAPI RegEnumKeyExW(HKEY key, DWORD index, LPWSTR name, LPDWORD nameChars, LPDWORD reserved,
                                  LPWSTR keyClass, LPDWORD classChars, PFILETIME lastWrite) {
  (void)key, (void)index, (void)name, (void)nameChars, (void)reserved, (void)keyClass, (void)classChars;
  (void)lastWrite;
  // Given at index 0 as well, so an enumeration loop ends before handling its first key.
  return ERROR_NO_MORE_ITEMS;
}
PLATAPI LONG WINAPI RegEnumValueW(HKEY key, DWORD index, LPWSTR name, LPDWORD nameChars, LPDWORD reserved,
                                  LPDWORD type, LPBYTE data, LPDWORD size) {
  (void)key, (void)index, (void)name, (void)nameChars, (void)reserved, (void)type, (void)data, (void)size;
  return ERROR_NO_MORE_ITEMS;
}
PLATAPI LONG WINAPI RegQueryInfoKeyW(HKEY key, LPWSTR keyClass, LPDWORD classChars, LPDWORD reserved,
                                     LPDWORD subKeys, LPDWORD maxSubKeyChars, LPDWORD maxClassChars,
                                     LPDWORD values, LPDWORD maxValueNameChars, LPDWORD maxValueSize,
                                     LPDWORD securityDescriptorSize, PFILETIME lastWrite) {
  (void)key, (void)keyClass, (void)classChars, (void)reserved, (void)subKeys, (void)maxSubKeyChars;
  (void)maxClassChars, (void)values, (void)maxValueNameChars, (void)maxValueSize,
      (void)securityDescriptorSize;
  (void)lastWrite;
  // The counts and maximum lengths stay unwritten; a caller must not size buffers from them after
  // this error.
  return ERROR_INVALID_HANDLE;
}
PLATAPI LONG WINAPI RegQueryValueExW(HKEY key, LPCWSTR valueName, LPDWORD reserved, LPDWORD type, LPBYTE data,
                                     LPDWORD size) {
  (void)key, (void)valueName, (void)reserved, (void)type, (void)data, (void)size;
  // The size is not written either, so a caller that first asks for the length with null data must
  // go by the return code.
  return ERROR_FILE_NOT_FOUND;
}
PLATAPI LONG WINAPI RegSetValueExW(HKEY key, LPCWSTR valueName, DWORD reserved, DWORD type, const BYTE* data,
                                   DWORD size) {
  (void)key, (void)valueName, (void)reserved, (void)type, (void)data, (void)size;
  return ERROR_ACCESS_DENIED;
}

PLATAPI HBITMAP WINAPI CreateDIBitmap(HDC dc, const BITMAPINFOHEADER* header, DWORD init, const void* bits,
                                      const BITMAPINFO* info, UINT usage) {
  (void)dc, (void)header, (void)init, (void)bits, (void)info, (void)usage;
  return nullptr;
}
PLATAPI HICON WINAPI CreateIcon(HINSTANCE instance, int width, int height, BYTE planes, BYTE bitsPixel,
                                const BYTE* andBits, const BYTE* xorBits) {
  (void)instance, (void)width, (void)height, (void)planes, (void)bitsPixel, (void)andBits, (void)xorBits;
  return nullptr;
}
PLATAPI HPALETTE WINAPI CreatePalette(const LOGPALETTE* palette) {
  (void)palette;
  return nullptr;
}
PLATAPI BOOL WINAPI DeleteObject(HGDIOBJ object) {
  (void)object;
  // The creating calls above hand out no objects, so there is nothing of theirs to delete.
  return FALSE;
}
PLATAPI BOOL WINAPI DestroyIcon(HICON icon) {
  (void)icon;
  return FALSE;
}
PLATAPI LONG WINAPI GetBitmapBits(HBITMAP bitmap, LONG bytes, LPVOID bits) {
  (void)bitmap, (void)bytes, (void)bits;
  // Zero bytes copied; the caller's buffer keeps its old content.
  return 0;
}
PLATAPI HDC WINAPI GetDC(HWND window) {
  (void)window;
  return nullptr;
}
PLATAPI int WINAPI ReleaseDC(HWND window, HDC dc) {
  (void)window, (void)dc;
  return 0;
}
PLATAPI int WINAPI GetDeviceCaps(HDC dc, int index) {
  (void)dc, (void)index;
  // Zero for every index, including resolutions, so a caller that divides by the result must check
  // it first.
  return 0;
}
PLATAPI UINT WINAPI RealizePalette(HDC dc) {
  (void)dc;
  return 0;
}
PLATAPI HPALETTE WINAPI SelectPalette(HDC dc, HPALETTE palette, BOOL background) {
  (void)dc, (void)palette, (void)background;
  return nullptr;
}

PLATAPI BOOL WINAPI CryptProtectData(const DATA_BLOB* in, LPCWSTR description, const DATA_BLOB* entropy,
                                     LPVOID reserved, LPVOID prompt, DWORD flags, DATA_BLOB* out) {
  (void)in, (void)description, (void)entropy, (void)reserved, (void)prompt, (void)flags, (void)out;
  // The output blob is not touched, so after FALSE its pointer must be neither read nor freed.
  EngSetLastError(ERROR_NOT_SUPPORTED);
  return FALSE;
}
PLATAPI BOOL WINAPI CryptUnprotectData(const DATA_BLOB* in, LPWSTR* description, const DATA_BLOB* entropy,
                                       LPVOID reserved, LPVOID prompt, DWORD flags, DATA_BLOB* out) {
  (void)in, (void)description, (void)entropy, (void)reserved, (void)prompt, (void)flags, (void)out;
  EngSetLastError(ERROR_NOT_SUPPORTED);
  return FALSE;
}

PLATAPI BOOL WINAPI GetUserNameW(LPWSTR buffer, LPDWORD size) {
  (void)buffer, (void)size;
  // The needed length is not stored in size, and the error is not the one for a short buffer, so a
  // caller that grows its buffer on that error does not retry.
  EngSetLastError(ERROR_NOT_SUPPORTED);
  return FALSE;
}
PLATAPI int WINAPI GetLocaleInfoW(LCID locale, LCTYPE type, LPWSTR out, int outChars) {
  (void)locale, (void)type, (void)out, (void)outChars;
  // Also the answer to a length query with outChars 0, so no buffer should be allocated from it.
  EngSetLastError(ERROR_NOT_SUPPORTED);
  return 0;
}
PLATAPI int32_t _time32(int32_t* out) {
  // Both ways of getting the time agree on 0. Differences between two calls are therefore 0, and a
  // value seeded from the time is the same on each run.
  if (out) *out = 0;
  return 0;
}
PLATAPI BOOL WINAPI GetVersionExW(LPOSVERSIONINFOW info) {
  (void)info;
  EngSetLastError(ERROR_NOT_SUPPORTED);
  return FALSE;
}
PLATAPI BOOL WINAPI VerifyVersionInfoW(LPOSVERSIONINFOEXW info, DWORD typeMask, DWORDLONG conditionMask) {
  (void)info, (void)typeMask, (void)conditionMask;
  // A check for "at least this version" reads as not met, whatever version is asked for.
  EngSetLastError(ERROR_NOT_SUPPORTED);
  return FALSE;
}
PLATAPI ULONGLONG WINAPI VerSetConditionMask(ULONGLONG conditionMask, DWORD typeMask, BYTE condition) {
  (void)typeMask, (void)condition;
  // Hands the mask back unchanged so that chained calls still compile and run; VerifyVersionInfoW
  // above ignores the mask anyway.
  return conditionMask;
}
