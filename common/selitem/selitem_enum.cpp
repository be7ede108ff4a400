// Lists that a handler offers from elsewhere: the registered stamps.
#include "selitem/selitem.h"
#include "settings/setting_ids.h"
#include "stamp/stamp.h"

namespace {

constexpr WORD kStampListOk = 1;
constexpr WORD kStampListNoRoom = 12;

}  // namespace

INT cdmCreateEnumItemData(HANDLE hPrinter, WORD settingId, cdmEnumItemData* data, CdddHandle* cddd) {
  if (!data) return 0;
  *data = {};
  if (settingId != DDMID_STAMP_NAME_LIST) return 1;
  // First the room the names need, then the names.
  DWORD count = 0, size = 0;
  if (qmStamp_GetStampList(hPrinter, nullptr, &count, &size, cddd) != kStampListNoRoom ||
      size < sizeof(WCHAR))
    return 0;
  auto* names = (LPWSTR)GlobalAlloc(GPTR, size);
  if (!names) return 0;
  DWORD room = size;
  if (qmStamp_GetStampList(hPrinter, names, &count, &room, cddd) != kStampListOk || room > size) {
    GlobalFree(names);
    return 0;
  }
  // The count must agree with the names actually there, and the last name
  // stays terminated inside the block.
  const DWORD chars = size / sizeof(WCHAR);
  names[chars - 1] = 0;
  DWORD found = 0;
  for (DWORD i = 0; i < chars && names[i];) {
    while (i < chars && names[i]) ++i;
    ++i;
    ++found;
  }
  data->count = found < count ? found : count;
  data->size = size;
  data->names = names;
  return 1;
}

void cdmDestroyEnumItemData(cdmEnumItemData* data) {
  if (!data) return;
  if (data->names) GlobalFree(data->names);
  *data = {};
}
