// The built-in system modules: "compstui.dll", the common property-sheet
// library, and "KERNEL32" with the loader functions that driver code binds
// by name. Tests can make either missing (plat_SetBuiltinModuleMissing).
#include <mutex>
#include <set>

#include "module_table.h"
#include "plat/script.h"
#include "plat/win.h"

namespace plat {

// Declared ahead because builtin_Exports takes its address for the export table before the
// definition is in sight.
LONG WINAPI compstui_CommonPropertySheetUIW(HWND owner, PFNPROPSHEETUI propSheetUI, LPARAM lParam,
                                            LPDWORD result);

namespace {

std::mutex& mu() {
  static std::mutex* m = new std::mutex;
  return *m;
}

// Holds names in the form fileName() produces. Code here touches the set only while holding mu().
std::set<std::string>& missing() {
  static auto* s = new std::set<std::string>;
  return *s;
}

// Reduces a module name or path to a lower-case file name, adding ".dll" when no dot is left:
// "C:\Drv\KERNEL32" becomes "kernel32.dll". The folder is cut first so that a dot in it does not
// count as an extension.
std::string fileName(std::string name) {
  for (char& c : name) c = (char)std::tolower((unsigned char)c);
  if (auto p = name.find_last_of("\\/:"); p != std::string::npos) name = name.substr(p + 1);
  if (name.find('.') == std::string::npos) name += ".dll";
  return name;
}

}  // namespace

// The match is exact, so `file` must already be lower case with its extension. On false, whether
// the module is unknown or marked missing, `exports` is left as it was.
bool builtin_Exports(const std::string& file, std::map<std::string, void*>& exports) {
  {
    std::lock_guard lk(mu());
    if (missing().count(file)) return false;
  }
  if (file == "compstui.dll") {
    exports = {{"CommonPropertySheetUIW", (void*)&compstui_CommonPropertySheetUIW}};
    return true;
  }
  if (file == "kernel32.dll") {
    exports = {
        {"LoadLibraryA", (void*)&LoadLibraryA},         {"LoadLibraryW", (void*)&LoadLibraryW},
        {"LoadLibraryExA", (void*)&LoadLibraryExA},     {"LoadLibraryExW", (void*)&LoadLibraryExW},
        {"FreeLibrary", (void*)&FreeLibrary},           {"GetProcAddress", (void*)&GetProcAddress},
        {"GetModuleHandleA", (void*)&GetModuleHandleA}, {"GetModuleHandleW", (void*)&GetModuleHandleW}};
    return true;
  }
  return false;
}

void builtin_ResetForTests() {
  std::lock_guard lk(mu());
  missing().clear();
}

}  // namespace plat

// A null name is ignored. The mark lasts until it is cleared here or by builtin_ResetForTests().
void plat_SetBuiltinModuleMissing(const char* name, BOOL isMissing) {
  if (!name) return;
  std::lock_guard lk(plat::mu());
  if (isMissing)
    plat::missing().insert(plat::fileName(name));
  else
    plat::missing().erase(plat::fileName(name));
}
