// Fuzz target: any bytes as a private-profile file (read through every
// profile call, then rewritten) and as text in each supported code page.
// Run: make fuzz FUZZ_TARGET=platform_profile_text_fuzz FUZZ_SECONDS=300
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "plat/control.h"
#include "plat/win.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 16)) return 0;
  static bool ready = false;
  if (!ready) {
    char tmpl[] = "/tmp/ombr-fuzz-XXXXXX";
    if (!mkdtemp(tmpl)) std::abort();
    plat_SetMachineRoot(tmpl);
    CreateDirectoryW(u"C:\\f", nullptr);
    ready = true;
  }
  const char16_t* file = u"C:\\f\\in.ini";
  std::ofstream(plat_HostPath(file), std::ios::binary | std::ios::trunc)
      .write((const char*)data, (std::streamsize)size);

  WCHAR buf[300];
  DWORD n = GetPrivateProfileStringW(nullptr, nullptr, nullptr, buf, 300, file);
  if (n >= 300) std::abort();
  // Ask for every section's keys and values with names taken from the file.
  std::vector<std::u16string> sections;
  for (DWORD i = 0; i < n;) {
    std::u16string s(buf + i);
    sections.push_back(s);
    i += (DWORD)s.size() + 1;
  }
  for (auto& s : sections) {
    if (GetPrivateProfileSectionW(s.c_str(), buf, 300, file) >= 300) std::abort();
    DWORD k = GetPrivateProfileStringW(s.c_str(), nullptr, nullptr, buf, 300, file);
    if (k >= 300) std::abort();
    if (k) {
      std::u16string key(buf);
      GetPrivateProfileStringW(s.c_str(), key.c_str(), u"d", buf, 7, file);
      GetPrivateProfileIntW(s.c_str(), key.c_str(), 5, file);
      WritePrivateProfileStringW(s.c_str(), key.c_str(), u"v", file);
      WritePrivateProfileStringW(s.c_str(), key.c_str(), nullptr, file);
    }
  }
  // The same bytes as text in every code page, both ways.
  for (UINT cp : {1252u, 932u, 936u, 949u, 950u, (UINT)CP_UTF8}) {
    if (size == 0) break;
    int w = MultiByteToWideChar(cp, 0, (const char*)data, (int)size, nullptr, 0);
    std::u16string wide(w > 0 ? w : 0, u'\0');
    if (w > 0 && MultiByteToWideChar(cp, 0, (const char*)data, (int)size, wide.data(), w) != w) std::abort();
    if (w > 0) {
      int b = WideCharToMultiByte(cp, 0, wide.data(), w, nullptr, 0, nullptr, nullptr);
      std::string back(b > 0 ? b : 0, '\0');
      if (b > 0 && WideCharToMultiByte(cp, 0, wide.data(), w, back.data(), b, nullptr, nullptr) != b)
        std::abort();
    }
  }
  return 0;
}
