// Helpers shared by the stamp store's source files.
#pragma once
#include <string>
#include <vector>

#include "plat/win.h"
#include "stamp/stamp.h"

namespace stamp {

// Writes a name list by the rule of qmStamp_GetStampList: each name with its
// terminator, then one more 0; *size is the capacity in bytes on entry and the
// bytes needed on return. 1, or 12 when out is null or the list does not fit.
WORD fillNameList(const std::vector<std::u16string>& names, LPWSTR out, DWORD* count, DWORD* size);

}  // namespace stamp

// Declared for the module's own sources and tests only.
void local_SetValueLogFontInfo(LOGFONTW* out, const StampFontValue* font);
// 1 with the built-in record of that name, 8 when the name is not built in.
WORD local_GetDefaultStampInfo(LPCWSTR name, StampInfo* out);
// The six built-in names, by the rule of qmStamp_GetStampList.
WORD local_GetDefaultStampNameList(LPWSTR out, DWORD* count, DWORD* size);
// Machine key path of kind 0 ("<item 33>Stamps") or 1 ("<item 33>Stamps\Others")
// in a new global block (GlobalFree). 1, or 99.
WORD local_MakeRegName(INT kind, CdddHandle* cddd, LPWSTR* out);
