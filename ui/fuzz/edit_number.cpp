// Fuzz target: any text as a typed fixed-point number with any places and
// flags. A text that is read must give a value that its own fixed-point text
// reads back to (snapping and cutting aside, which change the digits).
// Run: make fuzz FUZZ_TARGET=ui_edit_number_fuzz FUZZ_SECONDS=300
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "ctl_edit.h"
#include "ui_text.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2 || size > 4096) return 0;
  const DWORD places = data[0] % 12;
  const DWORD flags = (data[1] & 1 ? UI_EDIT_EMPTYOK : 0) | (data[1] & 2 ? UI_EDIT_SNAP5 : 0);
  std::string text(reinterpret_cast<const char*>(data + 2), size - 2);
  text = text.c_str();  // up to the first NUL, as a control's text
  LONG value = 0;
  if (!uiEditGetFloatData(text.c_str(), &value, places, flags)) {
    if (value != 0) std::abort();
    return 0;
  }
  if (places > 9) std::abort();
  // The edit shows a number without places as an integer.
  if (places == 0) return 0;
  LPWSTR again = nullptr;
  if (!uiCom_FloatNumtoStr(&again, (INT)places, text[0] == '-', 0x40, (DWORD)value)) return 0;
  std::string narrow;
  for (LPCWSTR p = again; *p; ++p) narrow += (char)*p;
  GlobalFree(again);
  LONG back = 0;
  if (!uiEditGetFloatData(narrow.c_str(), &back, places, 0) || back != value) std::abort();
  return 0;
}
