// Fuzzes the dialog-template reader and dialog creation with arbitrary
// bytes: templates come from resource files on disk, which may hold
// anything. A template that reads back is made into a dialog (unknown
// classes fail its creation), dumped and destroyed.
#include <cstdint>
#include <vector>

#include "../src/wnd.h"
#include "plat/script.h"
#include "plat/win.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<uint8_t> bytes(data, data + size);
  plat::DialogTemplate t;
  if (!plat::dialog_ParseTemplate(bytes.data(), bytes.size(), t) || t.controls.size() > 64) return 0;
  HWND h = plat::dialog_Create(nullptr, 1, t, nullptr, nullptr, 0, false, false);
  if (h) {
    volatile size_t sink = plat_DumpWindow(h).size();
    (void)sink;
    DestroyWindow(h);
  }
  return 0;
}
