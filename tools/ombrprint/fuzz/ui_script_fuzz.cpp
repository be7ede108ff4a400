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
    for (const UiAction& a : actions) {
      const bool onControl =
          a.kind == UiAction::Type || a.kind == UiAction::Select || a.kind == UiAction::Click;
      if (a.line < 1 || (onControl && (a.number < 0 || a.number > 0xFFFF))) __builtin_trap();
      // Picture names and file paths stay within their bounds.
      if (a.kind == UiAction::Picture && (a.name.empty() || a.name.size() > 64)) __builtin_trap();
      if (a.kind == UiAction::File && (a.text.empty() || a.text.size() > 259)) __builtin_trap();
    }
  } catch (const UiScriptError& e) {
    if (e.line < 1) __builtin_trap();
  }
  return 0;
}
