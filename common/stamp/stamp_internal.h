// Helpers shared by the stamp store's source files.
#pragma once
#include <string>
#include <vector>

#include "plat/win.h"

namespace stamp {

// Writes a name list by the rule of qmStamp_GetStampList: each name with its
// terminator, then one more 0; *size is the capacity in bytes on entry and the
// bytes needed on return. 1, or 12 when out is null or the list does not fit.
WORD fillNameList(const std::vector<std::u16string>& names, LPWSTR out, DWORD* count, DWORD* size);

}  // namespace stamp
