// The printer's stored fax list for tests that print fax jobs: a "DFAX001"
// block with the two comment texts of its header and one entry per
// recipient, stored as the printer-interface DLL stores it (its size in
// "FaxSendListSize", the block in "FaxSendList1", "FaxSendList2", ... of at
// most 768 bytes each).
#pragma once
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "nondev/nondev.h"
#include "plat/win.h"

namespace ombrtest {

struct FaxRecipient {
  std::u16string number, name, company;
};

// False when the printer refuses a value.
inline bool storeFaxList(HANDLE printer, const std::vector<FaxRecipient>& to,
                         const std::u16string& first = {}, const std::u16string& second = {}) {
  const WORD n = (WORD)to.size();
  std::vector<BYTE> list(FaxAddressSize(n), 0);
  FaxAddressHeader h{};
  std::memcpy(h.szTag, u"DFAX001", 14);
  h.wCount = n;
  std::memcpy(h.szFirst, first.data(), std::min(first.size(), (size_t)40) * 2);
  std::memcpy(h.szSecond, second.data(), std::min(second.size(), (size_t)670) * 2);
  std::memcpy(list.data(), &h, sizeof h);
  for (WORD i = 0; i < n; ++i) {
    FaxAddressEntry e{};
    e.wAddressKind = 0;
    std::memcpy(e.szNumber, to[i].number.data(), std::min(to[i].number.size(), (size_t)128) * 2);
    // The recipient's name and company follow the line kind.
    std::memcpy(e.reserved, to[i].name.data(), std::min(to[i].name.size(), (size_t)40) * 2);
    std::memcpy(e.reserved + 82, to[i].company.data(), std::min(to[i].company.size(), (size_t)82) * 2);
    std::memcpy(list.data() + FAX_HEADER_SIZE + (size_t)FAX_ENTRY_SIZE * i, &e, sizeof e);
  }
  const DWORD size = (DWORD)list.size();
  if (SetPrinterDataW(printer, (LPWSTR)u"FaxSendListSize", REG_DWORD, (LPBYTE)&size, 4) != ERROR_SUCCESS)
    return false;
  for (DWORD part = 1, done = 0; done < size; ++part) {
    const DWORD chunk = std::min<DWORD>(768, size - done);
    const std::u16string value = u"FaxSendList" + std::u16string(1, (char16_t)(u'0' + part));
    if (SetPrinterDataW(printer, (LPWSTR)value.c_str(), REG_BINARY, list.data() + done, chunk) !=
        ERROR_SUCCESS)
      return false;
    done += chunk;
  }
  return true;
}

}  // namespace ombrtest
