// The document-monitor client as its installer leaves it, for the tests:
// the monitor program in the program folder and the client's key naming it
// and its library.
#pragma once
#include <gtest/gtest.h>

#include <string>

#include "plat/control.h"
#include "plat/win.h"

namespace docmontest {

// The client's key naming `api` as its library; the monitor program exists.
inline void installClient(const std::u16string& api) {
  plat_SetAdministrator(TRUE);
  const std::u16string program = u"C:\\Program Files\\Halvicor\\pelvant.exe";
  CreateDirectoryW(u"C:\\Program Files", nullptr);
  CreateDirectoryW(u"C:\\Program Files\\Halvicor", nullptr);
  HANDLE f =
      CreateFileW(program.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(f, INVALID_HANDLE_VALUE);
  CloseHandle(f);
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Vemmick\\Halvicor\\Client\\Pelvant", 0, nullptr,
                            0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
            ERROR_SUCCESS);
  ASSERT_EQ(
      RegSetValueExW(key, nullptr, 0, REG_SZ, (const BYTE*)program.c_str(), (DWORD)(program.size() + 1) * 2),
      ERROR_SUCCESS);
  ASSERT_EQ(RegSetValueExW(key, u"TykApi", 0, REG_SZ, (const BYTE*)api.c_str(), (DWORD)(api.size() + 1) * 2),
            ERROR_SUCCESS);
  RegCloseKey(key);
  plat_SetAdministrator(FALSE);
}

// The library's path in the system folder.
inline std::u16string systemApi() {
  WCHAR dir[MAX_PATH] = {};
  GetSystemDirectoryW(dir, MAX_PATH);
  return std::u16string(dir) + u"\\tykapi.dll";
}

}  // namespace docmontest
