// The stored non-device record, the fax address list and the fax command.
#include "nondev/nondev.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "cddd/cddd.h"
#include "defaults/cdm_defaults.h"
#include "nondev/nondev_internal.h"
#include "settings/ddm_layout.h"
#include "userstore/userstore.h"
#include "util/chainlist.h"
#include "util/codepage.h"

namespace {

// Packs a tagged header, a fixed-size settings block and an optional fax address list into one
// record, and keeps it in a file, in printer data or in the per-user store. Loading reads the
// record whole, checks it, and only then hands anything to the caller. The fax list exists in two
// forms, a flat array for storage and a chain list of entries, with a converter each way. Apart
// from storage, one entry and the prefix settings are turned into the @FANU command, after a check
// that its texts cannot break the command's syntax. Lists handed out are GlobalAlloc copies owned
// by the caller.
constexpr WCHAR kNonDevTag[8] = u"NDEV001";
// Seven characters and the terminator fill the array exactly, and comparisons cover the terminator
// as well.
constexpr WCHAR kFaxTag[8] = u"DFAX001";

// Converts a fixed-size field that may lack a terminator: it stops at the first zero or at
// maxChars. Empty text and a failed conversion both give an empty string.
std::string ansi(LPCWSTR text, size_t maxChars) {
  std::u16string s;
  for (size_t i = 0; i < maxChars && text[i]; ++i) s += text[i];
  if (s.empty()) return {};
  int n = WideCharToMultiByte(CP_ACP, 0, s.c_str(), -1, nullptr, 0, nullptr, nullptr);
  if (n <= 0) return {};
  std::string out(n, '\0');
  WideCharToMultiByte(CP_ACP, 0, s.c_str(), -1, out.data(), n, nullptr, nullptr);
  // The converted length counts the terminator, which is dropped here so that size() is the number
  // of text bytes.
  out.resize(std::strlen(out.c_str()));
  return out;
}

// Length of a UTF-16 field's text, never reading past the field.
size_t fieldLength(const WCHAR* text, size_t chars) {
  size_t n = 0;
  while (n < chars && text[n]) ++n;
  return n;
}

// Largest record any store may hold: the header, a block of up to 64 KB and
// a list of the most recipients a count can name. Anything claiming more is refused
// before memory is taken for it.
constexpr uint64_t kMaxRecord =
    sizeof(NonDevDatHeader) + 0xFFFFull + FAX_HEADER_SIZE + FAX_ENTRY_SIZE * 0xFFFFull;

// The same text as kUserValue, but a different store: here it is the stem of numbered printer-data
// values, there the name of a single per-user value.
constexpr WCHAR kPrinterBase[] = u"N_Dev";
constexpr WCHAR kFaxSendListBase[] = u"FaxSendList";
constexpr WCHAR kUserSizeValue[] = u"N_DevSize";
constexpr WCHAR kUserValue[] = u"N_Dev";
constexpr DWORD kChunk = 768;
// A record must need fewer than 100 parts, so writeChunked stores at most 99 * 768 = 76,032 bytes.
constexpr DWORD kChunkLimit = 100;

bool readFile(LPCWSTR name, std::vector<BYTE>* data) {
  HANDLE f = CreateFileW(name, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                         nullptr);
  if (f == INVALID_HANDLE_VALUE) return false;
  DWORD size = GetFileSize(f, nullptr);
  // The size is compared with the limit before the vector grows to it.
  bool ok = size != INVALID_FILE_SIZE && size <= kMaxRecord;
  if (ok) {
    data->resize(size);
    DWORD got = 0;
    // An empty file succeeds without a read; nonDev_LoadNonDevDat then refuses it as shorter than
    // the header.
    ok = size == 0 || (ReadFile(f, data->data(), size, &got, nullptr) && got == size);
  }
  CloseHandle(f);
  return ok;
}

bool writeFile(LPCWSTR name, const std::vector<BYTE>& record) {
  // CREATE_ALWAYS cuts an existing file to nothing first. Old bytes left behind a shorter record
  // would make its length wrong, and the load checks that length.
  HANDLE f = CreateFileW(name, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (f == INVALID_HANDLE_VALUE) return false;
  DWORD put = 0;
  bool ok = WriteFile(f, record.data(), (DWORD)record.size(), &put, nullptr) && put == record.size();
  CloseHandle(f);
  return ok;
}

// Part numbers are not padded: base "N_Dev" and part 1 give "N_Dev1".
std::u16string partName(const WCHAR* base, DWORD part) {
  std::u16string name = base;
  for (char c : std::to_string(part)) name += (char16_t)c;
  return name;
}

// Rounds up: 768 bytes take one part, 769 take two.
DWORD partCount(DWORD size) { return (size + kChunk - 1) / kChunk; }

// A chunked printer-data value: "<base>Size" and the parts "<base>1", ...
bool writeChunked(HANDLE hPrinter, const WCHAR* base, const std::vector<BYTE>& record) {
  DWORD size = (DWORD)record.size();
  DWORD parts = partCount(size);
  // These refusals come before the first write, so a record that cannot be stored leaves the old
  // values untouched.
  if (!hPrinter || size == 0 || parts >= kChunkLimit) return false;
  std::u16string sizeName = std::u16string(base) + u"Size";
  if (SetPrinterDataW(hPrinter, (LPWSTR)sizeName.c_str(), REG_DWORD, (LPBYTE)&size, sizeof size) !=
      ERROR_SUCCESS)
    return false;
  for (DWORD i = 1, done = 0; i <= parts; ++i) {
    // Full parts come first and the remainder last: 2000 bytes are written as 768, 768 and 464.
    DWORD n = std::min(kChunk, size - done);
    std::u16string name = partName(base, i);
    if (SetPrinterDataW(hPrinter, (LPWSTR)name.c_str(), REG_BINARY, (LPBYTE)record.data() + done, n) !=
        ERROR_SUCCESS)
      return false;
    done += n;
  }
  return true;
}

// Reads a chunked value whole. Every part must hold exactly the bytes its
// place implies, so a size value that lies about the parts is refused.
bool readChunked(HANDLE hPrinter, const WCHAR* base, std::vector<BYTE>* record) {
  if (!hPrinter) return false;
  std::u16string sizeName = std::u16string(base) + u"Size";
  DWORD size = 0, type = 0, needed = 0;
  if (GetPrinterDataW(hPrinter, (LPWSTR)sizeName.c_str(), &type, (LPBYTE)&size, sizeof size, &needed) !=
          ERROR_SUCCESS ||
      needed != sizeof size || size == 0)
    return false;
  DWORD parts = partCount(size);
  if (parts >= kChunkLimit) return false;
  record->assign(size, 0);
  for (DWORD i = 1, done = 0; i <= parts; ++i) {
    DWORD want = std::min(kChunk, size - done);
    std::u16string name = partName(base, i);
    // Only the bytes still expected are offered as room, so a longer part fails in the call and a
    // shorter one fails the comparison of needed with want.
    if (GetPrinterDataW(hPrinter, (LPWSTR)name.c_str(), &type, record->data() + done, want, &needed) !=
            ERROR_SUCCESS ||
        needed != want)
      return false;
    done += want;
  }
  return true;
}

// The size goes first and the record second; if the size cannot be saved, the record is not
// attempted.
bool writeUser(HANDLE hPrinter, const std::vector<BYTE>& record) {
  DWORD size = (DWORD)record.size();
  return hPrinter && SaveCurrentUserData(hPrinter, &size, sizeof size, REG_DWORD, nullptr, kUserSizeValue) &&
         SaveCurrentUserData(hPrinter, record.data(), size, REG_BINARY, nullptr, kUserValue);
}

// The per-user record must be exactly as long as its size value says. The
// store refuses a value larger than the room given, so a read into one byte
// less than the size must fail and a read into the size must succeed.
bool readUser(HANDLE hPrinter, std::vector<BYTE>* record) {
  if (!hPrinter) return false;
  DWORD size = 0;
  // LoadCurrentUserData reports success as 0, while SaveCurrentUserData is taken as successful
  // when non-zero. Keep the two senses apart when changing either call.
  if (LoadCurrentUserData(hPrinter, &size, sizeof size, REG_DWORD, nullptr, kUserSizeValue) != 0 ||
      size == 0 || size > kMaxRecord)
    return false;
  record->assign(size, 0);
  if (LoadCurrentUserData(hPrinter, record->data(), size - 1, REG_BINARY, nullptr, kUserValue) == 0)
    return false;
  return LoadCurrentUserData(hPrinter, record->data(), size, REG_BINARY, nullptr, kUserValue) == 0;
}

// Accepts a list only if the tag matches and the length is exactly what its count implies, with no
// spare bytes. Code that later walks the entries by count relies on this.
bool isFaxList(const BYTE* p, DWORD size) {
  if (!p || size < FAX_HEADER_SIZE) return false;
  FaxAddressHeader h;
  // Copied out instead of cast, because the list can start at any offset inside a record.
  std::memcpy(&h, p, sizeof h);
  return std::memcmp(h.szTag, kFaxTag, sizeof kFaxTag) == 0 && size == FaxAddressSize(h.wCount);
}

BYTE* globalCopy(const BYTE* data, DWORD size) {
  // At least one byte is requested, so null means that memory ran out and not that the data was
  // empty. GMEM_FIXED makes the handle the pointer itself, which GlobalFree can take directly.
  auto* copy = (BYTE*)GlobalAlloc(GMEM_FIXED, size ? size : 1);
  if (copy && size) std::memcpy(copy, data, size);
  return copy;
}

}  // namespace

// The block must hold NONDEV_BLOCK_SIZE readable bytes. The fax list is optional, but one that is
// given must pass isFaxList before anything is written.
BOOL nonDev_SaveNonDevDat(HANDLE hPrinter, LPCWSTR fileName, INT place, const BYTE* faxList,
                          DWORD faxListSize, const BYTE* block) {
  if (!block || (!hPrinter && !fileName)) return FALSE;
  if (faxList && !isFaxList(faxList, faxListSize)) return FALSE;
  NonDevDatHeader h{};
  std::memcpy(h.szTag, kNonDevTag, sizeof kNonDevTag);
  h.dwVersion = NONDEV_VERSION;
  // The block's length is stored with it so that a load can find where the fax list starts.
  h.dwBlockSize = NONDEV_BLOCK_SIZE;
  std::vector<BYTE> record(sizeof h + NONDEV_BLOCK_SIZE + (faxList ? faxListSize : 0));
  std::memcpy(record.data(), &h, sizeof h);
  std::memcpy(record.data() + sizeof h, block, NONDEV_BLOCK_SIZE);
  if (faxList) std::memcpy(record.data() + sizeof h + NONDEV_BLOCK_SIZE, faxList, faxListSize);
  // A file name takes precedence: place and the printer are then not looked at.
  if (fileName) return writeFile(fileName, record);
  if (place == NONDEV_PLACE_PRINTER) return writeChunked(hPrinter, kPrinterBase, record);
  if (place == NONDEV_PLACE_USER) return writeUser(hPrinter, record);
  return FALSE;
}

// The caller has to ask the way the record was saved: a record with a fax list loads only with a
// faxList pointer, and one without only when that pointer is null. A returned list belongs to the
// caller, who frees it with DeleteFaxAddressInfo.
BOOL nonDev_LoadNonDevDat(HANDLE hPrinter, LPCWSTR fileName, INT place, BYTE** faxList, BYTE* block) {
  // Cleared first, so a caller sees null after any failure.
  if (faxList) *faxList = nullptr;
  if (!block || (!hPrinter && !fileName)) return FALSE;
  std::vector<BYTE> record;
  bool read = fileName                        ? readFile(fileName, &record)
              : place == NONDEV_PLACE_PRINTER ? readChunked(hPrinter, kPrinterBase, &record)
              : place == NONDEV_PLACE_USER    ? readUser(hPrinter, &record)
                                              : false;
  if (!read || record.size() < sizeof(NonDevDatHeader)) return FALSE;
  NonDevDatHeader h;
  std::memcpy(&h, record.data(), sizeof h);
  if (std::memcmp(h.szTag, kNonDevTag, sizeof kNonDevTag) != 0) return FALSE;
  // Added in 64 bits: a stored block size near 4 GB would wrap a 32-bit sum and pass. The check
  // also keeps the subtraction for restSize from going below zero.
  if ((uint64_t)record.size() < sizeof h + (uint64_t)h.dwBlockSize) return FALSE;
  // The whole record is judged before the caller's block is touched: a load
  // that fails leaves it as it was.
  const BYTE* rest = record.data() + sizeof h + h.dwBlockSize;
  const DWORD restSize = (DWORD)(record.size() - sizeof h - h.dwBlockSize);
  BYTE* copy = nullptr;
  if (!faxList) {
    if (restSize != 0) return FALSE;
  } else {
    if (!isFaxList(rest, restSize)) return FALSE;
    // The copy is made before the block is written, so running out of memory also leaves the
    // caller's block as it was.
    copy = globalCopy(rest, restSize);
    if (!copy) return FALSE;
  }
  // A longer stored block is cut to the current size; a shorter one fills the front and leaves the
  // rest of the caller's block unchanged.
  std::memcpy(block, record.data() + sizeof h, std::min(h.dwBlockSize, NONDEV_BLOCK_SIZE));
  if (faxList) *faxList = copy;
  return TRUE;
}

// Flattens the chain list into the stored form. A list without entries gives a valid array that is
// only a header, with count 0. On success the caller frees *out with GlobalFree.
BOOL local_ConvFaxDataListToArray(const FaxDataList* list, BYTE** out, DWORD* size) {
  if (out) *out = nullptr;
  if (size) *size = 0;
  if (!list || !out || !size) return FALSE;
  // The call's result is used as the number of entries in the chain.
  INT count = list->pEntries ? uiGetDlgID(list->pEntries) : 0;
  // The stored count is a WORD, so more than 65,535 entries cannot be expressed.
  if (count < 0 || count > 0xFFFF) return FALSE;
  const DWORD total = FaxAddressSize((DWORD)count);
  auto* block = (BYTE*)GlobalAlloc(GPTR, total);
  if (!block) return FALSE;
  FaxAddressHeader h{};
  std::memcpy(h.szTag, kFaxTag, sizeof kFaxTag);
  h.wCount = (WORD)count;
  std::memcpy(h.szFirst, list->szFirst, sizeof h.szFirst);
  std::memcpy(h.szSecond, list->szSecond, sizeof h.szSecond);
  // Ends both texts at a fixed index whatever the caller's fields hold, and the reverse conversion
  // does the same.
  h.szFirst[40] = 0;
  h.szSecond[670] = 0;
  std::memcpy(block, &h, sizeof h);
  // Index 0 of the chain list is its oldest entry, which is stored first.
  for (INT i = 0; i < count; ++i) {
    auto* entry = (const BYTE*)uiComChainListGetDataByIndex(list->pEntries, (DWORD)i);
    if (!entry) {
      GlobalFree(block);
      return FALSE;
    }
    std::memcpy(block + FAX_HEADER_SIZE + (size_t)FAX_ENTRY_SIZE * i, entry, FAX_ENTRY_SIZE);
  }
  *out = block;
  *size = total;
  return TRUE;
}

// Adds to the chain list given, creating one only if there is none; entries already in it stay. On
// a failure part-way, those added so far also remain in the list.
BOOL local_ConvFaxDataArrayToList(const BYTE* faxList, DWORD size, FaxDataList* list) {
  if (!list || !isFaxList(faxList, size)) return FALSE;
  if (!list->pEntries && !(list->pEntries = uiComChainListCreate())) return FALSE;
  FaxAddressHeader h;
  std::memcpy(&h, faxList, sizeof h);
  std::memcpy(list->szFirst, h.szFirst, sizeof list->szFirst);
  std::memcpy(list->szSecond, h.szSecond, sizeof list->szSecond);
  list->szFirst[40] = 0;
  list->szSecond[670] = 0;
  // Oldest first: each add goes to the head, so the newest ends up there.
  for (DWORD i = 0; i < h.wCount; ++i) {
    // Each entry gets its own copy, so the array can be freed afterwards. Once added, the copy
    // belongs to the chain list; it is freed here only when the add fails.
    BYTE* entry = globalCopy(faxList + FAX_HEADER_SIZE + (size_t)FAX_ENTRY_SIZE * i, FAX_ENTRY_SIZE);
    if (!entry) return FALSE;
    if (!uiComChainListAdd(list->pEntries, i, 0, entry)) {
      GlobalFree(entry);
      return FALSE;
    }
  }
  return TRUE;
}

// A null list and a list without entries are stored differently: null writes no fax part, an empty
// list writes its header.
BOOL uiNonDev_SaveNonDevDat(HANDLE hPrinter, LPCWSTR fileName, INT place, const FaxDataList* list,
                            const BYTE* block) {
  if (!list) return nonDev_SaveNonDevDat(hPrinter, fileName, place, nullptr, 0, block);
  BYTE* faxList = nullptr;
  DWORD size = 0;
  if (!local_ConvFaxDataListToArray(list, &faxList, &size)) return FALSE;
  BOOL ok = nonDev_SaveNonDevDat(hPrinter, fileName, place, faxList, size, block);
  GlobalFree(faxList);
  return ok;
}

BOOL uiNonDev_LoadNonDevDat(HANDLE hPrinter, LPCWSTR fileName, INT place, FaxDataList* list, BYTE* block) {
  if (!list) return nonDev_LoadNonDevDat(hPrinter, fileName, place, nullptr, block);
  BYTE* faxList = nullptr;
  if (!nonDev_LoadNonDevDat(hPrinter, fileName, place, &faxList, block)) return FALSE;
  WORD count;
  // The count sits right behind the 16-byte tag. The load has already matched it with the list's
  // length, so the size can be worked out from it again below.
  std::memcpy(&count, faxList + 16, sizeof count);
  // The block has been filled by now, so a failure here, unlike one in the load above, comes with
  // a changed block.
  BOOL ok = local_ConvFaxDataArrayToList(faxList, FaxAddressSize(count), list);
  GlobalFree(faxList);
  return ok;
}

// Gets the defaults by building a complete default DEVMODE and cutting the non-device part out of
// it; the rest, printer data included, is thrown away.
BOOL nonDev_SetDefaultData(HANDLE hPrinter, BYTE* block) {
  if (!hPrinter || !block) return FALSE;
  CdddHandle* cddd = cddd_Open(hPrinter);
  if (!cddd) return FALSE;
  std::vector<BYTE> devmode(YNLDEVMODE_SIZE), printerData(PD_BLOCK_SIZE);
  BOOL ok = cdm_SetDefaultDevmode(cddd, devmode.data(), printerData.data(), u"DummyName") != 0;
  // Closed before the result is looked at, so both outcomes release the handle.
  cddd_Close(cddd);
  if (!ok) return FALSE;
  // The copy uses the record's block size, so the build stops if the DEVMODE's part ever differs
  // in length.
  static_assert(YNLDEVMODE_NONDEV_SIZE == NONDEV_BLOCK_SIZE);
  std::memcpy(block, devmode.data() + YNLDEVMODE_NONDEV_OFFSET, NONDEV_BLOCK_SIZE);
  return TRUE;
}

// With memory given, the list comes from there; with null it is read from the printer's stored
// values and size is ignored. Both pass the same check, and the result is a copy to free with
// DeleteFaxAddressInfo.
BYTE* CreateFaxAddressInfoFromMem(HANDLE hPrinter, DWORD, DWORD size, const BYTE* memory, WORD* count) {
  if (count) *count = 0;
  std::vector<BYTE> stored;
  if (!memory) {
    if (!readChunked(hPrinter, kFaxSendListBase, &stored)) return nullptr;
    // Points into the local vector, so only the copy made below may leave the function.
    memory = stored.data();
    size = (DWORD)stored.size();
  }
  if (!isFaxList(memory, size)) return nullptr;
  BYTE* copy = globalCopy(memory, size);
  if (!copy) return nullptr;
  if (count) std::memcpy(count, copy + 16, sizeof(WORD));
  return copy;
}

// Reads from the printer's values, whatever the name suggests. The bytes are returned as stored;
// isFaxList is not applied here as it is in CreateFaxAddressInfoFromMem.
BOOL LoadFaxAddressDataToRegistry(HANDLE hPrinter, BYTE** out, DWORD* size) {
  if (out) *out = nullptr;
  if (size) *size = 0;
  std::vector<BYTE> stored;
  if (!out || !size || !readChunked(hPrinter, kFaxSendListBase, &stored)) return FALSE;
  BYTE* copy = globalCopy(stored.data(), (DWORD)stored.size());
  if (!copy) return FALSE;
  *out = copy;
  *size = (DWORD)stored.size();
  return TRUE;
}

// which 0 gives the header and ignores index; another value gives the entry at index. The result
// points into the list and lives as long as it does. No size is passed, so the list must already
// have been checked against its count.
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

// Appends one piece at *length and moves *length on: code 0 is written bare, the others in braces,
// so "21" adds the four bytes {21}. On failure neither the command nor *length changes.
BOOL SetFANUCode(INT code, LPCWSTR text, char* command, INT* length) {
  if (!text || !command || !length || *length < 0) return FALSE;
  std::string t = ansi(text, 1024);
  if (code == 5 || code == 6) {
    // Codes 5 and 6 have a limit of their own and are not held to the limit on the whole command
    // that applies to the others.
    if ((INT)t.size() > FANU_SHORT_CODE_MAX) return FALSE;
  } else if (*length + (INT)t.size() > FANU_MAX) {
    return FALSE;
  }
  std::string piece = code == 0 ? t : "{" + t + "}";
  // Equality is refused as well, because the terminator needs the last byte.
  if (*length + (INT)piece.size() >= FANU_BUFFER) return FALSE;
  std::memcpy(command + *length, piece.data(), piece.size());
  *length += (INT)piece.size();
  command[*length] = 0;
  return TRUE;
}

// Pads each number of a comma-separated list to four digits and joins them: "7,12" becomes
// "00070012". out needs room for 81 characters.
BOOL GetRelayShortNumberCode(LPCWSTR list, LPWSTR out) {
  if (!list || !out) return FALSE;
  std::string text = ansi(list, 60), coded;
  size_t start = 0;
  // The <= lets a list that ends in a comma run once more and meet the empty last part, which ends
  // the loop without an error.
  while (start <= text.size()) {
    size_t comma = text.find(',', start);
    std::string part = text.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
    bool last = comma == std::string::npos;
    if (part.empty() && last) break;
    // An empty part in the middle, as in "1,,2", fails here, as does one longer than two
    // characters.
    if (part.size() < 1 || part.size() > 2) return FALSE;
    coded += std::string(4 - part.size(), '0') + part;
    if (last) break;
    start = comma + 1;
  }
  // 80 digits are 20 numbers; 60 characters of input could name up to 30.
  if (coded.size() > 80) return FALSE;
  for (size_t i = 0; i < coded.size(); ++i) out[i] = (unsigned char)coded[i];
  out[coded.size()] = 0;
  return TRUE;
}

namespace {

// A fax number or mailbox text holds what a dialling keypad and a mailbox
// entry take: digits, letters, the space and the dialling marks below.
bool dialable(const WCHAR* field, size_t chars) {
  for (unsigned char c : ansi(field, chars)) {
    // The zero test is needed because strchr also finds the string's own terminator.
    bool ok = (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
              (c != 0 && std::strchr(" *#+-(),./", c));
    if (!ok) return false;
  }
  return true;
}

// The other texts of an entry (relay short numbers, codes 5 and 6) may hold
// anything but the marks of the command itself and control characters.
bool codeText(const WCHAR* field, size_t chars) {
  // Unsigned, so bytes from 0x80 up are not taken for negative values and refused as control
  // characters.
  for (unsigned char c : ansi(field, chars))
    if (c < 0x20 || c == 0x7F || c == '\'' || c == '{' || c == '}') return false;
  return true;
}

}  // namespace

// Looks at the texts GetFANUString would use for this entry and no others, so leftovers in an
// unused field do not block it.
BOOL nonDev_IsFaxEntryClean(const FaxAddressEntry* e) {
  if (!e) return FALSE;
  if (!dialable(e->szNumber, 128)) return FALSE;
  // This kind of address uses the number alone, so the remaining texts do not matter.
  if (e->wAddressKind == 1) return TRUE;
  if (e->wRouting == 2 && !codeText(e->szRelayNumbers, 60)) return FALSE;
  if (e->wRouting == 1 && !dialable(e->szMailbox, 8)) return FALSE;
  return codeText(e->szCode5, 21) && codeText(e->szCode6, 21);
}

// 1 when the command was written. Otherwise 0 with *length: the bytes
// needed (no destination or too little room), 0 (a field cannot be coded)
// or -1 (longer than 128 bytes).
BOOL GetFANUString(const FaxAddressEntry* e, const FaxPrefixInfo* prefixes, INT capacity, char* out,
                   INT* length) {
  if (length) *length = 0;
  if (!e || !prefixes || !length) return FALSE;
  // The codes are joined as they stand: a text that could close a code or
  // open one of its own cannot be coded.
  if (!nonDev_IsFaxEntryClean(e)) return FALSE;
  // Room for the whole command is taken here, and n starts at 6, the length of the opening text.
  char cmd[FANU_BUFFER] = "@FANU=";
  INT n = 6;
  auto code = [&](INT number, const std::u16string& text) -> bool {
    if (SetFANUCode(number, text.c_str(), cmd, &n)) return true;
    // Converted again to tell the two failures apart: a code 5 or 6 over its own limit reports 0,
    // anything else too long reports -1.
    std::string t = ansi(text.c_str(), 1024);
    *length = (number == 5 || number == 6) && (INT)t.size() > FANU_SHORT_CODE_MAX ? 0 : -1;
    return false;
  };
  auto num = [](const std::string& text) { return std::u16string(text.begin(), text.end()); };
  // The width is a minimum: 12 becomes "0012", while a number of five digits is written in full.
  auto digits = [](int width, int value) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%0*d", width, value);
    return std::string(buf);
  };
  std::u16string number(e->szNumber, fieldLength(e->szNumber, 128));
  if (e->wAddressKind == 1) {
    // The apostrophes mark this kind of address, and dialable has already refused a number
    // containing one. No further codes follow.
    if (!code(0, u"'" + number + u"'")) return FALSE;
  } else {
    const WCHAR* prefix = e->wPrefix == 2 ? prefixes->szPrefixA : e->wPrefix == 1 ? prefixes->szPrefixB : u"";
    std::u16string p(prefix, fieldLength(prefix, 5));
    if (!code(0, p + number)) return FALSE;
    if (e->wRouting == 2) {
      WCHAR relay[81] = {};
      // One element longer than the 60 characters of the field and zeroed, so a full field still
      // ends in a terminator.
      WCHAR list[61] = {};
      std::memcpy(list, e->szRelayNumbers, sizeof e->szRelayNumbers);
      if (!GetRelayShortNumberCode(list, relay)) return FALSE;
      // Station 12 with flag 1 and relay numbers "7,12" gives {10012100070012}: code 1, station
      // 0012, flag 1, then the padded numbers.
      if (!code(1, num("1" + digits(4, e->wRelayStation) + (e->wRelayFlag == 1 ? "1" : "0")) + relay))
        return FALSE;
    } else if (e->wRouting == 1) {
      std::u16string box(e->szMailbox, fieldLength(e->szMailbox, 8));
      // Mailbox 12 with the text "34" gives {4001234}.
      if (!code(4, num("4" + digits(4, e->wMailbox)) + box)) return FALSE;
    }
    // The flag comes from the same choice as the prefix text, with a setting of its own when no
    // prefix is used.
    WORD flag = e->wPrefix == 2 ? prefixes->wFlagA : e->wPrefix == 1 ? prefixes->wFlagB : prefixes->wFlagNone;
    if (!code(2, num(flag ? "21" : "20"))) return FALSE;
    // Values 0, 1 and 2 are written as 30, 32 and 34. A higher one fails with *length still 0, the
    // answer for a field that cannot be coded.
    if (e->wTransmission > 2) return FALSE;
    if (!code(3, num("3" + std::to_string(e->wTransmission * 2)))) return FALSE;
    std::u16string c5(e->szCode5, fieldLength(e->szCode5, 21));
    std::u16string c6(e->szCode6, fieldLength(e->szCode6, 21));
    // An empty text leaves its code out instead of writing a bare {5} or {6}.
    if (!c5.empty() && !code(5, u"5" + c5)) return FALSE;
    if (!c6.empty() && !code(6, u"6" + c6)) return FALSE;
  }
  // Counts the line end but not the terminator. "@FANU=123{20}{30}" is 17 bytes, so *length is 19
  // and the buffer needs 20.
  INT total = n + 2;
  *length = total;
  // *length is already set, so a first call with a null out returns FALSE and tells the size to
  // allocate.
  if (!out || capacity < total + 1) return FALSE;
  std::memcpy(out, cmd, n);
  out[n] = '\r';
  out[n + 1] = '\n';
  out[total] = 0;
  return TRUE;
}

// On success the converted buffer passes to the caller, and *length is its byte count without the
// terminator.
BOOL faxLibWideCharToMultiByte(LPCWSTR text, LPSTR* out, INT* length) {
  if (out) *out = nullptr;
  if (length) *length = 0;
  if (!text || !out || !length) return FALSE;
  LPSTR converted = allocAndCopyWC2MB(0, text);
  if (!converted) return FALSE;
  *out = converted;
  *length = (INT)std::strlen(converted);
  return TRUE;
}

// Here *length is one more than the count the conversion reports, so it is not measured like the
// length in the other direction.
BOOL faxLibMultiByteToWideChar(LPCSTR text, LPWSTR* out, INT* length) {
  if (out) *out = nullptr;
  if (length) *length = 0;
  if (!text || !out || !length) return FALSE;
  INT count = 0;
  LPWSTR converted = allocAndCopyMB2WC(0, text, &count);
  if (!converted) return FALSE;
  *out = converted;
  *length = count + 1;
  return TRUE;
}
