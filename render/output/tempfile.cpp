#include "tempfile.h"

#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "drvio.h"

namespace {

struct RegRoot {
  std::mutex mu;
  std::u16string root = TFREG_DEFAULT_ROOT;
};
RegRoot& regRoot() {
  static RegRoot r;
  return r;
}

constexpr DWORD kMaxPosition = 0x7FFFFFFF;

void resetRecord(TempFile* file, HINSTANCE instance) {
  file->hInstance = instance;
  file->hFile = INVALID_HANDLE_VALUE;
  file->szPath[0] = 0;
  file->dwWritten = 0;
  file->dwPosition = 0;
  file->dwAccess = 0;
}

bool isOpen(const TempFile* file) { return file->hFile != INVALID_HANDLE_VALUE && file->hFile != nullptr; }

bool usable(const TempFile* file) { return isOpen(file) && file->dwAccess == 1; }

std::u16string loadString(HINSTANCE instance, UINT id) {
  WCHAR buffer[512];
  int n = instance ? LoadStringW(instance, id, buffer, 512) : 0;
  return n > 0 ? std::u16string(buffer, (size_t)n) : std::u16string();
}

std::u16string subkeyOf(LPCWSTR path) {
  std::u16string name(path);
  ConvertEntoSura(name.data());
  return TFReg_BaseKey() + u"\\" + name;
}

WCHAR upper(WCHAR c) { return c >= u'a' && c <= u'z' ? (WCHAR)(c - u'a' + u'A') : c; }

bool sameText(const std::u16string& a, const std::u16string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (upper(a[i]) != upper(b[i])) return false;
  return true;
}

}  // namespace

// ---- TempFile -----------------------------------------------------------------------

INT tempFile_init(TempFile* file, BOOL cleanUp, HINSTANCE instance) {
  if (!file) return -1;
  if (cleanUp) TFReg_TryAllDelete();
  resetRecord(file, instance);
  return 0;
}

INT tempFile_open(TempFile* file) {
  if (!file) return -1;
  if (isOpen(file) || file->szPath[0]) tempFile_closeAndDelete(file);
  resetRecord(file, file->hInstance);
  if (!drvio_tmpFileName_make(file->szPath)) {
    file->szPath[0] = 0;
    return -1;
  }
  // The name was just created empty for this record alone, so it is taken
  // over as it is.
  HANDLE h = drvio_file_open(file->szPath, DRVIO_FILE_CREATE);
  if (h == INVALID_HANDLE_VALUE) {
    DeleteFileW(file->szPath);
    file->szPath[0] = 0;
    return -1;
  }
  file->hFile = h;
  TFReg_Entry(file->szPath);
  file->dwAccess = 1;
  return 0;
}

INT tempFile_closeAndDelete(TempFile* file) {
  if (!file) return -1;
  INT result = 0;
  if (isOpen(file) && drvio_file_close(file->hFile) != 0) result = -1;
  file->hFile = INVALID_HANDLE_VALUE;
  if (file->szPath[0]) {
    if (DeleteFileW(file->szPath))
      TFReg_Delete(file->szPath);
    else
      result = -1;
  }
  resetRecord(file, file->hInstance);
  return result;
}

INT tempFile_stop_access(TempFile* file) {
  if (!file || !isOpen(file)) return -1;
  file->dwAccess = 0;
  return 0;
}

LONG tempFile_write(TempFile* file, const void* bytes, DWORD count) {
  if (!file) return -1;
  if (!usable(file)) return -1;
  if (!count) return 0;
  if (!bytes) return -1;
  if (count > kMaxPosition - file->dwPosition) {
    file->dwAccess = 0;
    return -1;
  }
  const BYTE* p = static_cast<const BYTE*>(bytes);
  DWORD done = 0;
  while (done < count) {
    // Every attempt starts where the last one stopped; when the file cannot
    // be moved there, the rest cannot be written in its place.
    if (drvio_file_seekSet(file->hFile, (LONG)file->dwPosition) != (LONG)file->dwPosition) {
      file->dwAccess = 0;
      return -1;
    }
    DWORD put = 0;
    BOOL ok = drvio_file_write(file->hFile, p + done, count - done, &put);
    done += put;
    file->dwPosition += put;
    if (file->dwPosition > file->dwWritten) file->dwWritten = file->dwPosition;
    if (ok && done == count) break;
    if (_tempFile_writeErrorMessageBox(file) != IDOK) {
      file->dwAccess = 0;
      return -1;
    }
  }
  return (LONG)done;
}

LONG tempFile_read(TempFile* file, void* buffer, DWORD count) {
  if (!file || !usable(file) || (!buffer && count)) return -1;
  if (file->dwPosition > file->dwWritten || count > file->dwWritten - file->dwPosition) return -1;
  if (!count) return 0;
  if (drvio_file_seekSet(file->hFile, (LONG)file->dwPosition) != (LONG)file->dwPosition) return -1;
  DWORD got = 0;
  if (!drvio_file_read(file->hFile, buffer, count, &got)) return -1;
  file->dwPosition += got;
  return (LONG)got;
}

LONG tempFile_seekSet(TempFile* file, LONG offset) {
  if (!file || !usable(file) || offset < 0 || (DWORD)offset > file->dwWritten) return -1;
  LONG at = drvio_file_seekSet(file->hFile, offset);
  if (at != offset) return -1;
  file->dwPosition = (DWORD)at;
  return at;
}

LONG tempFile_seekLast(TempFile* file) {
  if (!file || !usable(file)) return -1;
  LONG at = drvio_file_seekLast(file->hFile, 0);
  if (at < 0) return -1;
  file->dwPosition = (DWORD)at;
  return at;
}

INT tempFile_status(const TempFile* file) { return file && usable(file) ? 1 : -1; }

LONG tempFile_getWritten(const TempFile* file) { return file && usable(file) ? (LONG)file->dwWritten : -1; }

INT _tempFile_writeErrorMessageBox(const TempFile* file) {
  if (!file) return IDCANCEL;
  WCHAR drive = u' ';
  if (file->szPath[0] && file->szPath[1] == u':') drive = upper(file->szPath[0]);
  std::u16string caption = loadString(file->hInstance, IDS_OUTPUT_CAPTION);
  if (caption.empty()) caption = u"WARNING";
  std::u16string format = loadString(file->hInstance, IDS_TEMPFILE_WRITE_ERROR);
  if (format.empty())
    format =
        u"Cannot write to file.\nPlease check Drive %c has enough space.\n\nClick [OK] to continue.\nClick "
        u"[Cancel] to abort.";
  WCHAR text[1024];
  wsprintfW(text, format.c_str(), drive);
  // Cancel is the default button: a box nobody answers gives the write up
  // rather than retrying for ever.
  return MessageBoxW(GetActiveWindow(), text, caption.c_str(),
                     MB_OKCANCEL | MB_ICONINFORMATION | MB_SETFOREGROUND | MB_DEFBUTTON2);
}

// ---- Registry record ------------------------------------------------------------------

INT TFReg_SetRegRoot(LPCWSTR keyPath) {
  if (!keyPath) return -1;
  std::u16string root(keyPath);
  if (root.size() > TFREG_ROOT_CHARS) root.resize(TFREG_ROOT_CHARS);
  std::lock_guard lk(regRoot().mu);
  regRoot().root = root;
  return 0;
}

std::u16string TFReg_BaseKey(void) {
  std::lock_guard lk(regRoot().mu);
  return regRoot().root + u"\\TempFile";
}

void ConvertEntoSura(LPWSTR text) {
  for (; text && *text; ++text)
    if (*text == u'\\') *text = u'/';
}

void ConvertSuratoEn(LPWSTR text) {
  for (; text && *text; ++text)
    if (*text == u'/') *text = u'\\';
}

INT TFReg_Entry(LPCWSTR path) {
  if (!path || !*path) return -1;
  HKEY key = nullptr;
  if (RegCreateKeyW(HKEY_LOCAL_MACHINE, subkeyOf(path).c_str(), &key) != ERROR_SUCCESS) return -1;
  SYSTEMTIME t{};
  GetLocalTime(&t);
  WCHAR stamp[64];
  int n = wsprintfW(stamp, u"[%04d,%02d/%02d,%02d:%02d:%02d]", t.wYear, t.wMonth, t.wDay, t.wHour, t.wMinute,
                    t.wSecond);
  LONG rc = RegSetValueExW(key, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(stamp),
                           (DWORD)((n + 1) * sizeof(WCHAR)));
  RegCloseKey(key);
  return rc == ERROR_SUCCESS ? 0 : -1;
}

INT TFReg_Delete(LPCWSTR path) {
  if (!path || !*path) return -1;
  return RegDeleteKeyW(HKEY_LOCAL_MACHINE, subkeyOf(path).c_str()) == ERROR_SUCCESS ? 0 : -1;
}

INT IsTempFile(LPCWSTR path) {
  HANDLE h = CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                         nullptr);
  if (h == INVALID_HANDLE_VALUE) return 0;
  CloseHandle(h);
  return 1;
}

INT TempFileDelete(LPCWSTR path) { return path && DeleteFileW(path) ? 0 : -1; }

INT TFReg_IsOwnTempFile(LPCWSTR path) {
  if (!path) return 0;
  std::u16string p(path);
  if (sameText(p, DRVIO_FIXED_TEMP_NAME)) return 1;
  size_t slash = p.rfind(u'\\');
  if (slash == std::u16string::npos) return 0;
  std::u16string folder = p.substr(0, slash + 1), name = p.substr(slash + 1);
  // "QMP", 1-4 hexadecimal digits, ".tmp".
  if (name.size() < 8 || name.size() > 11 || !sameText(name.substr(0, 3), u"QMP") ||
      !sameText(name.substr(name.size() - 4), u".TMP"))
    return 0;
  for (size_t i = 3; i < name.size() - 4; ++i) {
    WCHAR c = upper(name[i]);
    if (!((c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'F'))) return 0;
  }
  for (int i = 0; i < 4; ++i) {
    WCHAR buffer[MAX_PATH];
    DWORD n = 0;
    switch (i) {
      case 0:
        n = GetTempPathW(MAX_PATH, buffer);
        break;
      case 1:
        n = GetWindowsDirectoryW(buffer, MAX_PATH);
        break;
      case 2:
        n = GetSystemDirectoryW(buffer, MAX_PATH);
        break;
      default:
        n = GetCurrentDirectoryW(MAX_PATH, buffer);
        break;
    }
    if (n == 0 || n >= MAX_PATH) continue;
    std::u16string f(buffer, n);
    if (f.back() != u'\\') f += u'\\';
    if (sameText(f, folder)) return 1;
  }
  return 0;
}

INT TFReg_TryAllDelete(void) {
  HKEY base = nullptr;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, TFReg_BaseKey().c_str(), 0, KEY_ALL_ACCESS, &base) != ERROR_SUCCESS)
    return -1;
  INT result = 0;
  DWORD index = 0;
  for (;;) {
    WCHAR name[512];
    LONG rc = RegEnumKeyW(base, index, name, 512);
    if (rc == ERROR_NO_MORE_ITEMS) break;
    if (rc != ERROR_SUCCESS) {
      result = -1;
      break;
    }
    std::u16string path(name);
    ConvertSuratoEn(path.data());
    // A file that is not one of the driver's own is never touched: the
    // record alone goes.
    if (TFReg_IsOwnTempFile(path.c_str()) && GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES &&
        TempFileDelete(path.c_str()) != 0) {
      ++index;  // still in use: the file and its record stay
      continue;
    }
    if (RegDeleteKeyW(base, name) != ERROR_SUCCESS) {
      result = -1;
      break;
    }
    index = 0;
  }
  RegCloseKey(base);
  return result;
}

// ---- VariableArray -------------------------------------------------------------------

INT variableArray_init(VariableArray* array) {
  if (!array) return -1;
  *array = VariableArray{};
  return 0;
}

INT variableArray_create(VariableArray* array, WORD itemSize, WORD step) {
  if (!array) return -1;
  *array = VariableArray{};
  if (!itemSize || !step) return -1;
  auto* items = static_cast<BYTE*>(GlobalAlloc(GPTR, (SIZE_T)itemSize * step));
  if (!items) return -1;
  array->wCount = step;
  array->wItemSize = itemSize;
  array->wStep = step;
  array->pItems = items;
  return 0;
}

INT variableArray_expand(VariableArray* array) {
  if (!array || !array->pItems) return -1;
  DWORD count = (DWORD)array->wCount + array->wStep;
  if (count > 0xFFFF) return -1;
  auto* items = static_cast<BYTE*>(GlobalAlloc(GPTR, (SIZE_T)count * array->wItemSize));
  if (!items) return -1;
  std::memcpy(items, array->pItems, (size_t)array->wCount * array->wItemSize);
  GlobalFree(array->pItems);
  array->pItems = items;
  array->wCount = (WORD)count;
  return 0;
}

INT variableArray_getArrayNum(const VariableArray* array) { return array ? array->wCount : -1; }

INT variableArray_getBlockSize(const VariableArray* array) { return array ? array->wItemSize : -1; }

INT variableArray_setItem(VariableArray* array, WORD index, const void* item) {
  if (!array || !array->pItems || !item || index >= array->wCount) return -1;
  std::memcpy(array->pItems + (size_t)index * array->wItemSize, item, array->wItemSize);
  return 0;
}

INT variableArray_getItem(const VariableArray* array, WORD index, void* item) {
  if (!array || !array->pItems || !item || index >= array->wCount) return -1;
  std::memcpy(item, array->pItems + (size_t)index * array->wItemSize, array->wItemSize);
  return 0;
}

INT variableArray_setFillData(VariableArray* array, WORD index, BYTE value) {
  if (!array || !array->pItems || index >= array->wCount) return -1;
  std::memset(array->pItems + (size_t)index * array->wItemSize, value, array->wItemSize);
  return 0;
}

INT variableArray_dispose(VariableArray* array) {
  if (!array) return -1;
  if (array->pItems) GlobalFree(array->pItems);
  *array = VariableArray{};
  return 0;
}
