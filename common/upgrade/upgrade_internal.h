// Helpers shared by the upgrade and legacy translation sources.
#pragma once
#include <cstring>
#include <memory>

#include "core/holders.h"
#include "plat/win.h"
#include "upgrade/upgrade.h"

namespace upg {

// A stored record and the number of its bytes that exist. Every read checks
// that the whole field lies inside; a field that does not is unreadable.
struct StoredView {
  const BYTE* p;
  DWORD n;
  bool has(DWORD offset, DWORD width) const { return p && width <= n && offset <= n - width; }
  bool u8(DWORD offset, BYTE* v) const {
    if (!has(offset, 1)) return false;
    *v = p[offset];
    return true;
  }
  bool u16(DWORD offset, WORD* v) const {
    if (!has(offset, 2)) return false;
    std::memcpy(v, p + offset, 2);
    return true;
  }
  bool u32(DWORD offset, DWORD* v) const {
    if (!has(offset, 4)) return false;
    std::memcpy(v, p + offset, 4);
    return true;
  }
};

// Offsets of the public DEVMODE's own version and size fields.
inline constexpr DWORD kOffSpecVersion = 64;
inline constexpr DWORD kOffDriverVersion = 66;
inline constexpr DWORD kOffSize = 68;
inline constexpr DWORD kOffDriverExtra = 70;

// A setting's value widened to 32 bits (a string as its pointer); false when
// it cannot be read. `devmodeBytes` bounds a DEVMODE shorter than the whole
// record (0: the whole 5396 bytes).
bool readSetting(WORD id, LPCVOID devmode, LPCVOID printerData, DWORD* value, DWORD devmodeBytes = 0);
// Writes a number under the setting's own type (its presented type when it
// has one) and that type's size; the value keeps the low bytes the field
// holds. True when written.
bool writeSetting(WORD id, LPVOID devmode, LPVOID printerData, DWORD value);
// Writes the setting's default; 0 when the device offers none, as the
// defaults leave such a setting.
bool writeDefault(CdddHandle* cddd, WORD id, LPVOID devmode, LPVOID printerData);

// The device data's default model identifier (setting 0x1411): 1 with it,
// 2 when the device data offer none, 0 when it cannot be read.
INT currentModelId(CdddHandle* cddd, WORD* modelId);
// The family of a model identifier.
inline WORD modelFamily(WORD modelId) { return (WORD)(modelId & 0xFFF0); }

using GlobalPtr = GlobalBlock<BYTE>;

// A printer opened by name for the given access, closed with the object.
class OpenedPrinter {
 public:
  OpenedPrinter(LPCWSTR name, ACCESS_MASK access);
  ~OpenedPrinter();
  OpenedPrinter(const OpenedPrinter&) = delete;
  OpenedPrinter& operator=(const OpenedPrinter&) = delete;
  HANDLE get() const { return handle_; }
  explicit operator bool() const { return handle_ != nullptr; }

 private:
  HANDLE handle_ = nullptr;
};

}  // namespace upg
