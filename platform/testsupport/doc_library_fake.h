// The document-handling library the colour model's job header asks for (an
// outside library of the printer's): fixed answers, registered as an
// in-process fake of "ombrdoc.dll" for tests that print on that model.
#pragma once
#include <cstdio>

#include "plat/control.h"
#include "plat/win.h"

namespace ombrtest {

namespace docfake {
inline BOOL WINAPI nup(WORD code, char* out, WORD* size, WORD*) {
  std::snprintf(out, *size, "@NLPP=%u", code);
  return TRUE;
}
inline BOOL WINAPI host(char* out, WORD* size, WORD*) {
  std::snprintf(out, *size, "@HOAD=127.0.0.1");
  return TRUE;
}
inline BOOL WINAPI ownerEx(WORD kind, WORD, WORD, char* out, WORD* size, DWORD, WORD*) {
  std::snprintf(out, *size, "@JOAU=%u", kind);
  return TRUE;
}
inline BOOL WINAPI ownerInput(WORD kind, char*, WORD, WORD, char* out, WORD* size, WORD*) {
  std::snprintf(out, *size, "@JOAU=%u", kind);
  return TRUE;
}
inline BOOL WINAPI ownerHost(WORD, char*, WORD, char* out, WORD* size, WORD*) {
  std::snprintf(out, *size, "HOST\\user");
  return TRUE;
}
}  // namespace docfake

inline void registerDocumentLibraryFake() {
  static const PlatFakeExport exports[] = {
      {"GVGetKOVLStringOfNup", (void*)docfake::nup},
      {"GVGetKOVLStringOfHostAddress", (void*)docfake::host},
      {"GVGetKOVLStringOfJobOwnerStringFromUserHostNameEx", (void*)docfake::ownerEx},
      {"GVGetKOVLStringOfJobOwnerFromInputA", (void*)docfake::ownerInput},
      {"GVGetKOVLStringOfJobOwnerStringFromUserHostName", (void*)docfake::ownerHost},
  };
  plat_RegisterFakeModule("ombrdoc.dll", exports, sizeof exports / sizeof exports[0]);
}

}  // namespace ombrtest
