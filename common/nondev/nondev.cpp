// The stored non-device record, the fax address list and the fax command.
#include "nondev/nondev.h"

#include "cddd/cddd.h"
#include "defaults/cdm_defaults.h"
#include "settings/ddm_layout.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr WCHAR kNonDevTag[8] = u"NDEV001";
constexpr WCHAR kFaxTag[8] = u"DFAX001";
constexpr INT kShortCodeMax = 21;

std::string ansi(LPCWSTR text, size_t maxChars) {
  std::u16string s;
  for (size_t i = 0; i < maxChars && text[i]; ++i) s += text[i];
  if (s.empty()) return {};
  int n = WideCharToMultiByte(CP_ACP, 0, s.c_str(), -1, nullptr, 0, nullptr, nullptr);
  if (n <= 0) return {};
  std::string out(n, '\0');
  WideCharToMultiByte(CP_ACP, 0, s.c_str(), -1, out.data(), n, nullptr, nullptr);
  out.resize(std::strlen(out.c_str()));
  return out;
}

// Length of a UTF-16 field's text, never reading past the field.
size_t fieldLength(const WCHAR* text, size_t chars) {
  size_t n = 0;
  while (n < chars && text[n]) ++n;
  return n;
}

bool readFile(LPCWSTR name, std::vector<BYTE>* data) {
  HANDLE f = CreateFileW(name, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (f == INVALID_HANDLE_VALUE) return false;
  DWORD size = GetFileSize(f, nullptr);
  bool ok = size != INVALID_FILE_SIZE;
  if (ok) {
    data->resize(size);
    DWORD got = 0;
    ok = size == 0 || (ReadFile(f, data->data(), size, &got, nullptr) && got == size);
  }
  CloseHandle(f);
  return ok;
}

bool isFaxList(const BYTE* p, DWORD size) {
  if (!p || size < FAX_HEADER_SIZE) return false;
  FaxAddressHeader h;
  std::memcpy(&h, p, sizeof h);
  return std::memcmp(h.szTag, kFaxTag, sizeof kFaxTag) == 0 && size == FaxAddressSize(h.wCount);
}

}  // namespace

BOOL nonDev_SaveNonDevDat(HANDLE hPrinter, LPCWSTR fileName, INT, const BYTE* faxList, DWORD faxListSize,
                          const BYTE* block) {
  if (!block || (!hPrinter && !fileName) || !fileName) return FALSE;
  if (faxList && !isFaxList(faxList, faxListSize)) return FALSE;
  NonDevDatHeader h{};
  std::memcpy(h.szTag, kNonDevTag, sizeof kNonDevTag);
  h.dwVersion = NONDEV_VERSION;
  h.dwBlockSize = NONDEV_BLOCK_SIZE;
  std::vector<BYTE> record(sizeof h + NONDEV_BLOCK_SIZE + (faxList ? faxListSize : 0));
  std::memcpy(record.data(), &h, sizeof h);
  std::memcpy(record.data() + sizeof h, block, NONDEV_BLOCK_SIZE);
  if (faxList) std::memcpy(record.data() + sizeof h + NONDEV_BLOCK_SIZE, faxList, faxListSize);
  HANDLE f = CreateFileW(fileName, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (f == INVALID_HANDLE_VALUE) return FALSE;
  DWORD put = 0;
  BOOL ok = WriteFile(f, record.data(), (DWORD)record.size(), &put, nullptr) && put == record.size();
  CloseHandle(f);
  return ok;
}

BOOL nonDev_LoadNonDevDat(HANDLE, LPCWSTR fileName, INT, BYTE** faxList, BYTE* block) {
  if (faxList) *faxList = nullptr;
  if (!block || !fileName) return FALSE;
  std::vector<BYTE> record;
  if (!readFile(fileName, &record) || record.size() < sizeof(NonDevDatHeader)) return FALSE;
  NonDevDatHeader h;
  std::memcpy(&h, record.data(), sizeof h);
  if (std::memcmp(h.szTag, kNonDevTag, sizeof kNonDevTag) != 0) return FALSE;
  if ((uint64_t)record.size() < sizeof h + (uint64_t)h.dwBlockSize) return FALSE;
  std::memcpy(block, record.data() + sizeof h, h.dwBlockSize < NONDEV_BLOCK_SIZE ? h.dwBlockSize : NONDEV_BLOCK_SIZE);
  const BYTE* rest = record.data() + sizeof h + h.dwBlockSize;
  const DWORD restSize = (DWORD)(record.size() - sizeof h - h.dwBlockSize);
  if (!faxList) return restSize == 0;
  if (!isFaxList(rest, restSize)) return FALSE;
  auto* copy = (BYTE*)GlobalAlloc(GMEM_FIXED, restSize);
  if (!copy) return FALSE;
  std::memcpy(copy, rest, restSize);
  *faxList = copy;
  return TRUE;
}

BOOL nonDev_SetDefaultData(HANDLE hPrinter, BYTE* block) {
  if (!hPrinter || !block) return FALSE;
  CdddHandle* cddd = cddd_Open(hPrinter);
  if (!cddd) return FALSE;
  std::vector<BYTE> devmode(YNLDEVMODE_SIZE), printerData(PD_BLOCK_SIZE);
  BOOL ok = cdm_SetDefaultDevmode(cddd, devmode.data(), printerData.data(), u"DummyName") != 0;
  cddd_Close(cddd);
  if (!ok) return FALSE;
  static_assert(YNLDEVMODE_NONDEV_SIZE == NONDEV_BLOCK_SIZE);
  std::memcpy(block, devmode.data() + YNLDEVMODE_NONDEV_OFFSET, NONDEV_BLOCK_SIZE);
  return TRUE;
}

BYTE* CreateFaxAddressInfoFromMem(HANDLE, DWORD, DWORD size, const BYTE* memory, WORD* count) {
  if (count) *count = 0;
  // Lists kept in printer data are read by nobody in this build; memory only.
  if (!isFaxList(memory, size)) return nullptr;
  auto* copy = (BYTE*)GlobalAlloc(GMEM_FIXED, size);
  if (!copy) return nullptr;
  std::memcpy(copy, memory, size);
  if (count) std::memcpy(count, copy + 16, sizeof(WORD));
  return copy;
}

BOOL GetAddressDataPointer(INT which, const BYTE* list, WORD index, const BYTE** out) {
  if (!list || !out) return FALSE;
  if (which == 0) {
    *out = list;
    return TRUE;
  }
  WORD count;
  std::memcpy(&count, list + 16, sizeof count);
  if (index >= count) return FALSE;
  *out = list + FAX_HEADER_SIZE + (size_t)FAX_ENTRY_SIZE * index;
  return TRUE;
}

BOOL GetFaxAddressHeaderInfo(const BYTE* list, FaxAddressHeader* out) {
  const BYTE* p;
  if (!out || !GetAddressDataPointer(0, list, 0, &p)) return FALSE;
  std::memcpy(out, p, sizeof *out);
  return TRUE;
}

BOOL GetFaxAddressData(const BYTE* list, WORD index, FaxAddressEntry* out) {
  const BYTE* p;
  if (!out || !GetAddressDataPointer(1, list, index, &p)) return FALSE;
  std::memcpy(out, p, sizeof *out);
  return TRUE;
}

void DeleteFaxAddressInfo(BYTE* list) {
  if (list) GlobalFree(list);
}

BOOL SetFANUCode(INT code, LPCWSTR text, char* command, INT* length) {
  if (!text || !command || !length) return FALSE;
  std::string t = ansi(text, 1024);
  if (code == 5 || code == 6) {
    if ((INT)t.size() > kShortCodeMax) return FALSE;
  }
  std::string piece = code == 0 ? t : "{" + t + "}";
  if (*length + (INT)piece.size() > FANU_MAX) return FALSE;
  std::memcpy(command + *length, piece.data(), piece.size());
  *length += (INT)piece.size();
  command[*length] = 0;
  return TRUE;
}

BOOL GetRelayShortNumberCode(LPCWSTR list, LPWSTR out) {
  if (!list || !out) return FALSE;
  std::string text = ansi(list, 60), coded;
  size_t start = 0;
  while (start <= text.size()) {
    size_t comma = text.find(',', start);
    std::string part = text.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
    bool last = comma == std::string::npos;
    if (part.empty() && last) break;
    if (part.size() < 1 || part.size() > 2) return FALSE;
    coded += std::string(4 - part.size(), '0') + part;
    if (last) break;
    start = comma + 1;
  }
  if (coded.size() > 80) return FALSE;
  for (size_t i = 0; i < coded.size(); ++i) out[i] = (unsigned char)coded[i];
  out[coded.size()] = 0;
  return TRUE;
}

// 1 when the command was written. Otherwise 0 with *length: the bytes
// needed (no destination or too little room), 0 (a field cannot be coded)
// or -1 (longer than 128 bytes).
BOOL GetFANUString(const FaxAddressEntry* e, const FaxPrefixInfo* prefixes, INT capacity, char* out, INT* length) {
  if (length) *length = 0;
  if (!e || !prefixes || !length) return FALSE;
  char cmd[FANU_MAX + 1] = "@FANU=";
  INT n = 6;
  auto code = [&](INT number, const std::u16string& text) -> bool {
    if (SetFANUCode(number, text.c_str(), cmd, &n)) return true;
    std::string t = ansi(text.c_str(), 1024);
    *length = (number == 5 || number == 6) && (INT)t.size() > kShortCodeMax ? 0 : -1;
    return false;
  };
  auto num = [](const std::string& text) { return std::u16string(text.begin(), text.end()); };
  auto digits = [](int width, int value) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%0*d", width, value);
    return std::string(buf);
  };
  std::u16string number(e->szNumber, fieldLength(e->szNumber, 128));
  if (e->wAddressKind == 1) {
    if (!code(0, u"'" + number + u"'")) return FALSE;
  } else {
    const WCHAR* prefix = e->wPrefix == 2 ? prefixes->szPrefixA : e->wPrefix == 1 ? prefixes->szPrefixB : u"";
    std::u16string p(prefix, fieldLength(prefix, 5));
    if (!code(0, p + number)) return FALSE;
    if (e->wRouting == 2) {
      WCHAR relay[81] = {};
      WCHAR list[61] = {};
      std::memcpy(list, e->szRelayNumbers, sizeof e->szRelayNumbers);
      if (!GetRelayShortNumberCode(list, relay)) return FALSE;
      if (!code(1, num("1" + digits(4, e->wRelayStation) + (e->wRelayFlag == 1 ? "1" : "0")) + relay)) return FALSE;
    } else if (e->wRouting == 1) {
      std::u16string box(e->szMailbox, fieldLength(e->szMailbox, 8));
      if (!code(4, num("4" + digits(4, e->wMailbox)) + box)) return FALSE;
    }
    WORD flag = e->wPrefix == 2 ? prefixes->wFlagA : e->wPrefix == 1 ? prefixes->wFlagB : prefixes->wFlagNone;
    if (!code(2, num(flag ? "21" : "20"))) return FALSE;
    if (e->wTransmission > 2) return FALSE;
    if (!code(3, num("3" + std::to_string(e->wTransmission * 2)))) return FALSE;
    std::u16string c5(e->szCode5, fieldLength(e->szCode5, 21));
    std::u16string c6(e->szCode6, fieldLength(e->szCode6, 21));
    if (!c5.empty() && !code(5, u"5" + c5)) return FALSE;
    if (!c6.empty() && !code(6, u"6" + c6)) return FALSE;
  }
  INT total = n + 2;
  *length = total;
  if (!out || capacity < total + 1) return FALSE;
  std::memcpy(out, cmd, n);
  out[n] = '\r';
  out[n + 1] = '\n';
  out[total] = 0;
  return TRUE;
}
