// The UserSettingInfo record: the per-user part of a printer's settings,
// kept under the user's key (protected for that user) and, as the printer's
// own copy, in the printer data (protected for the machine).
#include <cstring>
#include <vector>

#include "cddd/cddd.h"
#include "core/le.h"
#include "printerdata/printerdata.h"
#include "settings/ddm_access.h"
#include "startup/startup.h"
#include "userstore/userstore.h"
#include "userstore/userstore_internal.h"
#include "userstore/userstore_res.h"

const CurUserDataRow CurUser_HeaderDataTable[] = {
    {0x200B, 3, 2, 2}, {0x200C, 3, 4, 2}, {0x1411, 3, 6, 2}, {0, 0, 0, 0}};

const CurUserDataRow CurUser_DocDataTable[] = {{0x1409, 6, 74, 50},  {0x140A, 6, 124, 8},
                                               {0x141A, 3, 132, 2},  {0x141B, 6, 134, 258},
                                               {0x1427, 6, 392, 34}, {0, 0, 0, 0}};

const CurUserDataRow CurUser_PrnDataTable[] = {
    {0x141E, 6, 428, 66}, {0x141C, 6, 494, 26}, {0x1429, 6, 520, 34}, {0x142F, 6, 558, 66},
    {0x142D, 8, 554, 1},  {0x1431, 1, 708, 4},  {0x1433, 1, 712, 4},  {0x1435, 1, 716, 4},
    {0x143A, 3, 556, 2},  {0x1436, 6, 722, 66}, {0x1437, 6, 788, 34}, {0x1438, 6, 822, 66},
    {0x143C, 6, 624, 50}, {0x143E, 6, 674, 34}, {0x143F, 8, 720, 1},  {0x1440, 6, 888, 50},
    {0x1441, 6, 938, 34}, {0, 0, 0, 0}};

namespace {

constexpr DWORD kModelAt = 8, kModelSize = 64;
constexpr DWORD kDocSizeAt = 72, kDocAt = 74, kPrnSizeAt = 426, kPrnAt = 428;
constexpr WORD kDefaultOwnerString = 5052;
const WCHAR kValueName[] = u"UserSettingInfo";

// Version-1 fields: {offset in version 1, size, offset in version 2}.
struct V1Field {
  WORD from, size, to;
};
constexpr V1Field kV1Fields[] = {{72, 66, 428},  {138, 26, 494},  {164, 50, 74},  {214, 8, 124},
                                 {222, 2, 132},  {224, 258, 134}, {482, 1, 554},  {484, 2, 556},
                                 {486, 66, 558}, {552, 50, 624},  {602, 34, 674}, {636, 4, 708},
                                 {640, 4, 712},  {644, 4, 716},   {648, 1, 720},  {650, 66, 722},
                                 {716, 34, 788}, {750, 66, 822},  {816, 50, 888}, {866, 34, 938}};

void writeWord(BYTE* p, WORD v) {
  p[0] = (BYTE)v;
  p[1] = (BYTE)(v >> 8);
}

// Length in characters of a string field: up to its terminator, or the
// whole field when the text fills it (the password field holds a value of
// the setting's full length without its terminator).
size_t fieldLength(const BYTE* field, DWORD size) {
  for (DWORD i = 0; i + 1 < size; i += 2)
    if (field[i] == 0 && field[i + 1] == 0) return i / 2;
  return size / 2;
}

bool readRow(const CurUserDataRow& row, LPVOID printerData, BYTE* record) {
  WORD type = 0;
  DWORD size = 0;
  DWORD_PTR value = 0;
  if (ddm_GetValue(row.wSettingId, nullptr, printerData, &type, &size, &value) != 0) return false;
  switch (row.wType) {
    case 1:
    case 3:
    case 8: {
      uint32_t v = (uint32_t)value;
      for (DWORD i = 0; i < row.dwSize; ++i) record[row.dwOffset + i] = (BYTE)(v >> (8 * i));
      return true;
    }
    case 6: {
      const WCHAR* text = (const WCHAR*)value;
      size_t chars = text ? std::char_traits<char16_t>::length(text) : 0;
      // A value that fills the field exactly is kept without its terminator;
      // a longer one is refused rather than cut.
      if (chars * sizeof(WCHAR) > row.dwSize) return false;
      std::memset(record + row.dwOffset, 0, row.dwSize);
      if (chars) std::memcpy(record + row.dwOffset, text, chars * sizeof(WCHAR));
      return true;
    }
    default:
      return false;
  }
}

bool writeRow(const CurUserDataRow& row, LPVOID printerData, const BYTE* record) {
  const BYTE* field = record + row.dwOffset;
  switch (row.wType) {
    case 1:
    case 3:
    case 8:
      return ddm_SetValue(row.wSettingId, nullptr, printerData, row.wType, row.dwSize, field) == 0;
    case 6: {
      // Read within the field, and terminated for the setting.
      const size_t chars = fieldLength(field, row.dwSize);
      std::vector<WCHAR> text(chars + 1, 0);
      std::memcpy(text.data(), field, chars * sizeof(WCHAR));
      const WCHAR* p = text.data();
      return ddm_SetValue(row.wSettingId, nullptr, printerData, 6, (DWORD)((chars + 1) * sizeof(WCHAR)),
                          &p) == 0;
    }
    default:
      return false;
  }
}

bool isPlainRecord(const BYTE* data, DWORD size) {
  if (size != USERSETTINGINFO_SIZE && size != USERSETTINGINFO_V1_SIZE) return false;
  WORD version = le_Load16(data);
  if (size == USERSETTINGINFO_V1_SIZE) return version == 1;
  return version == 2 || version == 3;
}

// A stored value as a plain record of USERSETTINGINFO_SIZE bytes (a version-1
// record keeps its 900 bytes at the front): plain records as they are,
// protected ones opened first.
bool unsealRecord(const BYTE* data, DWORD size, std::vector<BYTE>& plain) {
  if (isPlainRecord(data, size)) {
    plain.assign(data, data + size);
  } else {
    DATA_BLOB in{size, const_cast<BYTE*>(data)}, out{0, nullptr};
    if (!CryptUnprotectData(&in, nullptr, nullptr, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN, &out))
      return false;
    plain.assign(out.pbData, out.pbData + out.cbData);
    userstore::wipe(out.pbData, out.cbData);
    LocalFree((HLOCAL)out.pbData);
    if (!isPlainRecord(plain.data(), (DWORD)plain.size())) return false;
  }
  plain.resize(USERSETTINGINFO_SIZE, 0);
  return true;
}

bool sealRecord(const BYTE* record, DWORD flags, std::vector<BYTE>& sealed) {
  DATA_BLOB in{USERSETTINGINFO_SIZE, const_cast<BYTE*>(record)}, out{0, nullptr};
  if (!CryptProtectData(&in, nullptr, nullptr, nullptr, nullptr, flags | CRYPTPROTECT_UI_FORBIDDEN, &out))
    return false;
  sealed.assign(out.pbData, out.pbData + out.cbData);
  LocalFree((HLOCAL)out.pbData);
  return true;
}

// Room for a protected record and then some; a larger stored value is not one
// of ours and is refused.
constexpr DWORD kStoredCapacity = 4096;

// The user's stored record as a plain version-2-sized buffer: 0 read, 1
// absent (no identifier, key or value), 2 the value cannot be read, 3 it was
// read but is no record of ours (or another user's envelope).
int readUserRecord(HANDLE hPrinter, std::vector<BYTE>& plain) {
  std::u16string base;
  if (userstore::userBasePath(hPrinter, base) != 1) return 2;
  BYTE prnid[PRNID_SIZE] = {};
  if (!getPRNID(hPrinter, prnid)) return 1;
  HKEY raw = nullptr;
  if (RegOpenKeyExW(HKEY_CURRENT_USER, userstore::userKeyPath(base, prnid, nullptr).c_str(), 0, KEY_READ,
                    &raw) != ERROR_SUCCESS)
    return 1;
  UniqueKey key(raw);
  std::vector<BYTE> stored(kStoredCapacity);
  DWORD type = 0, size = kStoredCapacity;
  LONG rc = RegQueryValueExW(key.get(), kValueName, nullptr, &type, stored.data(), &size);
  if (rc == ERROR_FILE_NOT_FOUND) return 1;
  if (rc != ERROR_SUCCESS) return 2;
  bool ok = unsealRecord(stored.data(), size, plain);
  userstore::wipe(stored.data(), stored.size());
  return ok ? 0 : 3;
}

bool readPrinterRecord(HANDLE hPrinter, std::vector<BYTE>& plain) {
  DWORD size = 0;
  LPVOID block = nullptr;
  if (!qmGetPrinterDataFromRegistry(hPrinter, &size, PD_KIND_USERSETTINGINFO, 0, &block, FALSE) || !block)
    return false;
  bool ok = unsealRecord((const BYTE*)block, size, plain);
  userstore::wipe(block, size);
  GlobalFree((HGLOBAL)block);
  return ok;
}

bool nt4Build() { return startup_GetBuild() == STARTUP_BUILD_NT4; }

void setFreshRecord(BYTE* record) {
  std::memset(record, 0, USERSETTINGINFO_SIZE);
  writeWord(record, 2);
  writeWord(record + kDocSizeAt, USERSETTINGINFO_DOC_SIZE);
  writeWord(record + kPrnSizeAt, USERSETTINGINFO_PRN_SIZE);
  SetDefaultCurrentUserSettingInfo(record);
}

}  // namespace

INT SetDefaultCurrentUserSettingInfo(BYTE* record) {
  if (!record) return 0;
  WCHAR owner[33] = {};
  if (!userstore::resourceString(kDefaultOwnerString, owner, 33)) owner[0] = 0;
  for (const CurUserDataRow* table : {CurUser_DocDataTable, CurUser_PrnDataTable}) {
    for (const CurUserDataRow* row = table; row->wSettingId; ++row) {
      BYTE* field = record + row->dwOffset;
      std::memset(field, 0, row->dwSize);
      if (row->wType == 6 && (row->wSettingId == 0x141E || row->wSettingId == 0x1436)) {
        size_t chars = std::char_traits<char16_t>::length(owner);
        size_t room = row->dwSize / 2 - 1;
        std::memcpy(field, owner, (chars < room ? chars : room) * sizeof(WCHAR));
      }
    }
  }
  return 1;
}

INT GetCurrentUserSettingInfo(HANDLE hPrinter, LPVOID printerData, BYTE* record) {
  if (!hPrinter || !printerData || !record) return 0;
  std::memset(record, 0, USERSETTINGINFO_SIZE);
  writeWord(record, 2);
  writeWord(record + kDocSizeAt, USERSETTINGINFO_DOC_SIZE);
  writeWord(record + kPrnSizeAt, USERSETTINGINFO_PRN_SIZE);
  for (const CurUserDataRow* table : {CurUser_HeaderDataTable, CurUser_DocDataTable, CurUser_PrnDataTable})
    for (const CurUserDataRow* row = table; row->wSettingId; ++row)
      if (!readRow(*row, printerData, record)) return 0;
  CdddHandle* cddd = cddd_Open(hPrinter);
  if (!cddd) return 0;
  WORD err = 0;
  LPWSTR model = cdddGetModelName(cddd, &err);
  cddd_Close(cddd);
  if (!model) return 0;
  // The model name is only shown: a longer one keeps its first 31 characters.
  size_t chars = std::char_traits<char16_t>::length(model);
  size_t room = kModelSize / 2 - 1;
  std::memcpy(record + kModelAt, model, (chars < room ? chars : room) * sizeof(WCHAR));
  GlobalFree((HGLOBAL)model);
  return 1;
}

INT SetCurrentUserSettingInfo(LPVOID printerData, const BYTE* record, INT mode) {
  if (!printerData || !record) return 0;
  bool doc = mode != 1, prn = mode != 2 && mode != 3;
  for (const CurUserDataRow* table :
       {doc ? CurUser_DocDataTable : nullptr, prn ? CurUser_PrnDataTable : nullptr}) {
    if (!table) continue;
    for (const CurUserDataRow* row = table; row->wSettingId; ++row)
      if (!writeRow(*row, printerData, record)) return 0;
  }
  return 1;
}

INT VersionUpCurrentUserSettingInfo(const BYTE* stored, BYTE* out) {
  if (!stored || !out) return 0;
  switch (le_Load16(stored)) {
    case 2:
    case 3:
      std::memmove(out, stored, USERSETTINGINFO_SIZE);
      return 1;
    case 1:
      for (const V1Field& f : kV1Fields) std::memcpy(out + f.to, stored + f.from, f.size);
      return 1;
    default:
      return 0;
  }
}

INT SaveCurrentUserSettingInfo(HANDLE hPrinter, BYTE* record, INT mode) {
  if (!hPrinter || !record) return 0;
  std::vector<BYTE> sealed;
  // The NT 4.0 build keeps the record in the user's key only: there is no
  // printer's copy, so every mode that is not a part merge saves it whole.
  if (mode == 3 && !nt4Build()) {
    if (!sealRecord(record, CRYPTPROTECT_LOCAL_MACHINE, sealed)) return 0;
    return qmSavePrinterDataToRegistry(hPrinter, sealed.data(), (DWORD)sealed.size(), PD_KIND_USERSETTINGINFO,
                                       0);
  }
  if (mode == 1 || mode == 2) {
    std::vector<BYTE> stored;
    int rc = readUserRecord(hPrinter, stored);
    if (rc == 2) return 0;
    if (rc == 0) {
      std::vector<BYTE> current(USERSETTINGINFO_SIZE);
      setFreshRecord(current.data());
      if (!VersionUpCurrentUserSettingInfo(stored.data(), current.data())) return 0;
      // Each part is copied with the length its size word in the record
      // being saved gives (never beyond the part's room).
      DWORD at = mode == 1 ? kDocAt : kPrnAt;
      DWORD room = mode == 1 ? USERSETTINGINFO_DOC_SIZE : USERSETTINGINFO_PRN_SIZE;
      DWORD len = le_Load16(record + (mode == 1 ? kDocSizeAt : kPrnSizeAt));
      std::memcpy(record + at, current.data() + at, len < room ? len : room);
      userstore::wipe(current.data(), current.size());
    }
    userstore::wipe(stored.data(), stored.size());
  }
  if (!sealRecord(record, 0, sealed)) return 0;
  return SaveCurrentUserData(hPrinter, sealed.data(), (DWORD)sealed.size(), REG_BINARY, nullptr, kValueName);
}

INT LoadCurrentUserSettingInfo(HANDLE hPrinter, BYTE* record, INT mode) {
  if (!hPrinter || !record) return 0;
  setFreshRecord(record);
  std::vector<BYTE> stored;
  bool have = false;
  INT result = 1;
  // The NT 4.0 build reads the user's key only, never the printer's copy.
  const bool nt4 = nt4Build();
  if (mode == 3 && !nt4) {
    have = readPrinterRecord(hPrinter, stored);
  } else {
    int rc = readUserRecord(hPrinter, stored);
    if (rc == 0) {
      have = true;
    } else if (rc == 1 || rc == 2) {
      if (rc == 2) result = 0;
      if (!nt4) have = readPrinterRecord(hPrinter, stored);
    }  // an unusable record of the user's gives the defaults
  }
  if (have && !VersionUpCurrentUserSettingInfo(stored.data(), record)) setFreshRecord(record);
  userstore::wipe(stored.data(), stored.size());
  return result;
}

INT CurrentUserSettingInfoRegCheck(HANDLE hPrinter) {
  if (!hPrinter) return 0;
  std::vector<BYTE> stored;
  int rc = readUserRecord(hPrinter, stored);
  userstore::wipe(stored.data(), stored.size());
  return rc == 0 || rc == 3;
}
