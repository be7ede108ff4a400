// Test support: a zero-filled driver DEVMODE (5396 bytes) and printer-data
// block (4492 bytes) with set and get by setting identifier, through the
// in-process value accessor. Header-only; any test program that links
// ombr_common can use it:
//
//   ombrtest::SettingsRecords rec;
//   rec.set(0x10e, 1);                 // colour mode
//   rec.setText(0x129, u"SECRET");     // stamp text
//   CoreDDM_GetValueEx(rec.dm(), rec.pd(), 0x123, DDMT_WORD);
#pragma once
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "plat/win.h"
#include "settings/ddm_layout.h"
#include "settings/dma_access.h"

namespace ombrtest {

class SettingsRecords {
 public:
  SettingsRecords() : devmode_(YNLDEVMODE_SIZE), printerData_(PD_BLOCK_SIZE) {}

  BYTE* dm() { return devmode_.data(); }
  BYTE* pd() { return printerData_.data(); }
  std::vector<BYTE>& devmodeBytes() { return devmode_; }
  std::vector<BYTE>& printerDataBytes() { return printerData_; }

  // Writes a scalar or Boolean under the type the setting is read with (its
  // presented type when it has one) and the size of that type. Returns the
  // accessor's result.
  WORD set(WORD id, DWORD value) {
    WORD rowType = 0, altType = 0;
    if (WORD rc =
            dma_GetInfo(id, &rowType, &altType, nullptr, nullptr, dm(), pd(), nullptr, nullptr, nullptr)) {
      return rc;
    }
    const WORD type = altType ? altType : rowType;
    DWORD size = 0;
    dma_GetDataSize(id, type, &size);
    return dma_SetValue(id, dm(), pd(), type, size, &value);
  }

  // Writes a string setting.
  WORD setText(WORD id, std::u16string_view text) {
    std::u16string copy(text);
    const WCHAR* p = copy.c_str();
    return dma_SetValue(id, dm(), pd(), DDMT_STRING, (DWORD)((copy.size() + 1) * sizeof(WCHAR)), &p);
  }

  // Reads a scalar or Boolean, zero-extended; 0xFFFFFFFF when the read fails.
  DWORD get(WORD id) {
    WORD type = 0, area = 0;
    DWORD size = 0, value = 0;
    if (dma_GetValue(id, dm(), pd(), &type, &size, &value, &area) != DDM_OK) return 0xFFFFFFFF;
    return value;
  }

  // Reads a string setting; empty when the read fails.
  std::u16string getText(WORD id) {
    WORD type = 0, area = 0;
    DWORD size = 0, offset = 0;
    if (dma_GetValue(id, dm(), pd(), &type, &size, &offset, &area) != DDM_OK || type != DDMT_STRING)
      return {};
    const BYTE* base = area == DDMA_PRINTERDATA ? pd()
                       : area == DDMA_NONDEV    ? dm() + YNLDEVMODE_NONDEV_OFFSET
                                                : dm();
    std::u16string out(size / sizeof(WCHAR) - 1, u'\0');
    std::memcpy(out.data(), base + offset, out.size() * sizeof(WCHAR));
    return out;
  }

 private:
  std::vector<BYTE> devmode_;
  std::vector<BYTE> printerData_;
};

}  // namespace ombrtest
