#include "ui_docprop.h"

#include <string>

#include "startup/startup.h"

namespace {

// The file name of the top-level window's module without path and
// extension, and the text of the window just below the top.
bool topModule(HWND window, std::u16string* module, std::u16string* belowTop) {
  WCHAR text[261] = {};
  HWND w = window;
  for (HWND parent = GetParent(w); parent; parent = GetParent(w)) {
    text[0] = 0;
    GetWindowTextW(w, text, 261);
    w = parent;
  }
  if (belowTop) *belowTop = text;
  WCHAR path[MAX_PATH + 1] = {};
  auto instance = reinterpret_cast<HMODULE>(GetWindowLongPtrW(w, GWLP_HINSTANCE));
  if (!GetModuleFileNameW(instance, path, MAX_PATH + 1)) return false;
  std::u16string name(path);
  size_t slash = name.find_last_of(u"\\/");
  if (slash != std::u16string::npos) name.erase(0, slash + 1);
  size_t dot = name.rfind(u'.');
  if (dot != std::u16string::npos) name.resize(dot);
  for (auto& c : name)
    if (c >= u'a' && c <= u'z') c = (char16_t)(c - u'a' + u'A');
  *module = name;
  return true;
}

bool isShell(HWND window, std::u16string* belowTop) {
  std::u16string module;
  return window && topModule(window, &module, belowTop) && (module == u"SHELL32" || module == u"EXPLORER");
}

}  // namespace

INT GetDocuPropTypeWin2K(HWND window) {
  if (!window || startup_GetBuild() == STARTUP_BUILD_NT4) return UI_OPENER_APPLICATION;
  std::u16string title;
  if (!isShell(window, &title)) return UI_OPENER_APPLICATION;
  WCHAR defaults[261] = {};
  if (LoadStringW(resource_get_hInstance(), IDS_SHELL_DEFAULTS_TITLE, defaults, 261) > 0 &&
      title.find(defaults) != std::u16string::npos)
    return UI_OPENER_SHELL_DEFAULTS;
  return UI_OPENER_SHELL;
}

INT IsDocuPropWin2K(HWND window) {
  return startup_GetBuild() != STARTUP_BUILD_NT4 && isShell(window, nullptr) ? 1 : 0;
}

INT uiGetUserPermission(void) {
  HANDLE token = nullptr;
  if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) return 0;
  BYTE small[1024];
  LPVOID groups = small;
  LPVOID large = nullptr;
  DWORD needed = 0;
  BOOL read = GetTokenInformation(token, TokenGroups, small, sizeof small, &needed);
  if (!read && GetLastError() == ERROR_INSUFFICIENT_BUFFER && needed > sizeof small &&
      (large = GlobalAlloc(GPTR, needed)) != nullptr) {
    groups = large;
    read = GetTokenInformation(token, TokenGroups, large, needed, &needed);
  }
  CloseHandle(token);
  INT result = 0;
  SID_IDENTIFIER_AUTHORITY nt = SECURITY_NT_AUTHORITY;
  PSID admins = nullptr;
  if (read && AllocateAndInitializeSid(&nt, 2, SECURITY_BUILTIN_DOMAIN_RID, DOMAIN_ALIAS_RID_ADMINS, 0, 0, 0,
                                       0, 0, 0, &admins)) {
    const auto* list = static_cast<const TOKEN_GROUPS*>(groups);
    for (DWORD i = 0; i < list->GroupCount && !result; ++i)
      if (EqualSid(list->Groups[i].Sid, admins)) result = 1;
    FreeSid(admins);
  }
  if (large) GlobalFree(large);
  return result;
}
