// Feeds arbitrary bytes to the UI-script reader of --properties: each input
// gives actions or an error naming its line.
#include <cstddef>
#include <cstdint>
#include <string>

#include "ui_script.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 16)) return 0;
  try {
    const std::vector<UiAction> actions = parseUiScript(std::string((const char*)data, size));
    for (const UiAction& a : actions)
      if (a.line < 1 || (a.kind != UiAction::Page && a.kind != UiAction::Ok && a.kind != UiAction::Cancel &&
                         (a.number < 0 || a.number > 0xFFFF)))
        __builtin_trap();
  } catch (const UiScriptError& e) {
    if (e.line < 1) __builtin_trap();
  }
  return 0;
}
