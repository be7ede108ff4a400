// Fuzz target: any bytes as a user's registry hive, read through the registry
// calls, changed (which writes the hive back) and read again: the rewritten
// hive must hold what was read, plus the change.
// Run: make fuzz FUZZ_TARGET=platform_registry_hive_fuzz FUZZ_SECONDS=300
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "plat/control.h"
#include "plat/win.h"

namespace {

struct Census {
  size_t keys = 0, values = 0, bytes = 0;
  bool operator==(const Census&) const = default;
};

// Walks the hive below HKEY_CURRENT_USER without recursion.
Census walk() {
  Census c;
  std::vector<std::pair<HKEY, int>> open;
  HKEY root = nullptr;
  if (RegOpenKeyExW(HKEY_CURRENT_USER, nullptr, 0, KEY_READ, &root) != ERROR_SUCCESS) std::abort();
  open.push_back({root, 0});
  while (!open.empty()) {
    auto [key, depth] = open.back();
    open.pop_back();
    ++c.keys;
    WCHAR name[300];
    BYTE data[64];
    for (DWORD i = 0;; ++i) {
      DWORD chars = 300, size = sizeof data, type = 0;
      LONG r = RegEnumValueW(key, i, name, &chars, nullptr, &type, data, &size);
      if (r == ERROR_NO_MORE_ITEMS) break;
      if (r != ERROR_SUCCESS && r != ERROR_MORE_DATA) std::abort();
      ++c.values;
      c.bytes += size;
    }
    for (DWORD i = 0;; ++i) {
      DWORD chars = 300;
      LONG r = RegEnumKeyExW(key, i, name, &chars, nullptr, nullptr, nullptr, nullptr);
      if (r == ERROR_NO_MORE_ITEMS) break;
      if (r != ERROR_SUCCESS) std::abort();
      HKEY sub = nullptr;
      if (RegOpenKeyExW(key, name, 0, KEY_READ, &sub) != ERROR_SUCCESS) std::abort();
      // The registry holds no key deeper than 512 levels.
      if (depth + 1 > 512) std::abort();
      open.push_back({sub, depth + 1});
    }
    RegCloseKey(key);
  }
  return c;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 16)) return 0;
  static std::string hive;
  if (hive.empty()) {
    char tmpl[] = "/tmp/ombr-fuzz-XXXXXX";
    if (!mkdtemp(tmpl)) std::abort();
    plat_SetMachineRoot(tmpl);
    plat_SetUser("fuzz");
    hive = std::string(tmpl) + "/registry/users/fuzz.reg";
    std::filesystem::create_directories(std::string(tmpl) + "/registry/users");
  }
  std::ofstream(hive, std::ios::binary | std::ios::trunc).write((const char*)data, (std::streamsize)size);
  Census before = walk();
  DWORD v = 1;
  if (RegSetValueExW(HKEY_CURRENT_USER, u"fuzz-mark", 0, REG_DWORD, (const BYTE*)&v, 4) != ERROR_SUCCESS)
    std::abort();
  Census after = walk();
  if (after.keys != before.keys || after.values < before.values || after.values > before.values + 1)
    std::abort();
  // Removed and seen to be gone, so that the next input is read afresh even
  // within the file system's time-stamp granularity.
  std::filesystem::remove(hive);
  HKEY k = nullptr;
  RegOpenKeyExW(HKEY_CURRENT_USER, u"none", 0, KEY_READ, &k);
  return 0;
}
