// The job-control header: sizes, the walk over the job-header command
// records, duplicate suppression, condition lists and the generic value
// writer.
#include "jobheader/jobheader.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

#include "dddquery/ddd_query.h"
#include "jobheader/jobheader_internal.h"
#include "settings/ddm_access.h"
#include "settings/setting_ids.h"

namespace {

// These numbers select printer-info items. The byte size passed with a read must match the
// variable that receives the value: 4 for the base size and the flags, 2 for the fax items, 1 for
// the device kind.
constexpr DWORD kHeaderBaseSizeItem = 2;
constexpr DWORD kDocumentLibraryItem = 20;
constexpr DWORD kDeviceKindItem = 23;
constexpr DWORD kFaxLineCountItem = 24;
constexpr DWORD kFaxLineSizeItem = 25;
constexpr DWORD kFlagsItem = 26;

// The booklet line is written only when the first of these settings is 1 and the second is 2.
constexpr WORD kSettingBookletA = 446;
constexpr WORD kSettingBookletB = 465;
// A text from this setting is written without quotes in the PJL dialect.
constexpr WORD kSettingNoQuote = 435;

constexpr char kUniversalExit[] = "\x1b%-12345X";
// The escape character and the eight characters behind it, without the terminator.
constexpr DWORD kUniversalExitBytes = 9;
constexpr WCHAR kJobAttr[] = u"@PJL SET JOBATTR=";

bool isPjl(DWORD flags) { return (flags & KOVL_FLAG_PJL) != 0; }

bool hasText(LPCWSTR s) { return s && s[0]; }

// Which text of a record suppresses repeats, and how it is compared.
enum class KeyKind { Command, Attribute, AttributeName, NoName };

// Chooses the text by which a record counts as a repeat. Outside PJL, or without an argument, it
// is the command. With a value setting it is the argument. A fixed job attribute is compared by
// its name alone, so two records that give the same attribute different values still count as
// repeats.
KeyKind recordKey(const DddKovlCommand* r, DWORD flags, std::u16string* key) {
  if (!isPjl(flags) || !hasText(r->pArgument)) {
    *key = r->pCommand ? r->pCommand : u"";
    return KeyKind::Command;
  }
  if (r->wValueSettingID != 0) {
    *key = r->pArgument;
    return KeyKind::Attribute;
  }
  if (r->pCommand && std::u16string_view(r->pCommand) == kJobAttr) {
    std::u16string arg = r->pArgument;
    // The argument may start with the opening quote of the PJL value: "NAME=abc" with its quotes
    // gives the key NAME= here.
    if (!arg.empty() && arg[0] == u'"') arg.erase(0, 1);
    size_t eq = arg.find(u'=');
    if (eq == std::u16string::npos) return KeyKind::NoName;
    *key = arg.substr(0, eq + 1);
    return KeyKind::AttributeName;
  }
  *key = r->pCommand ? r->pCommand : u"";
  return KeyKind::Command;
}

// Commands and attributes have separate slots, but dwLastPassed is shared and tells only about the
// record stored last.
void storeKey(KovlCutState* cut, KeyKind kind, const std::u16string& key, DWORD passed) {
  WCHAR* dest = kind == KeyKind::Command ? cut->szLastCommand : cut->szLastAttribute;
  // 127 characters and the terminator fill 128. A longer key is dropped, not cut, since a cut key
  // could match a different record.
  if (key.size() >= 128) {
    dest[0] = 0;
    cut->dwLastPassed = 0;
    return;
  }
  std::memcpy(dest, key.c_str(), (key.size() + 1) * sizeof(WCHAR));
  cut->dwLastPassed = passed;
}

// A stored value read at its type's width, sign-extended for the signed types.
int64_t numberOf(WORD type, DWORD_PTR raw) {
  // The same raw 0xFFFF is -1 as DDMT_SHORT and 65535 as DDMT_WORD.
  switch (type) {
    case DDMT_SHORT:
      return (int16_t)(uint16_t)raw;
    case DDMT_LONG:
    case DDMT_INT:
      return (int32_t)(uint32_t)raw;
    case DDMT_WORD:
      return (uint16_t)raw;
    case DDMT_BYTE:
      return (uint8_t)raw;
    default:
      return (uint32_t)raw;
  }
}

int64_t entryNumber(const DddDevValue& v) {
  uint32_t raw = 0;
  // Copies no more bytes than the value has; the rest of raw stays zero.
  std::memcpy(&raw, v.pValue, v.dwSize < 4 ? v.dwSize : 4);
  return numberOf(v.wType, raw);
}

}  // namespace

// ---- Output -------------------------------------------------------------------

namespace kovlout {

// Appends all n bytes or none. Returns the number written, or KOVL_E_COPY when there is no buffer
// or no room.
INT put(KovlCursor* out, const char* bytes, size_t n) {
  if (!out || !out->pBuffer) return KOVL_E_COPY;
  // One byte is kept for the terminator: an empty buffer of 10 takes at most 9 bytes. The first
  // test keeps the subtraction from wrapping below zero.
  if (out->dwPos >= out->dwCapacity || n >= out->dwCapacity - out->dwPos) {
    // Lets kovl_getKOVLCommandsHead tell a line that did not fit from one that has no value.
    out->bOverflow = TRUE;
    return KOVL_E_COPY;
  }
  std::memcpy(out->pBuffer + out->dwPos, bytes, n);
  out->dwPos += (DWORD)n;
  // The terminator is not counted in dwPos, so the next write starts on top of it.
  out->pBuffer[out->dwPos] = 0;
  return (INT)n;
}

std::string toAnsi(LPCWSTR text) {
  if (!text || !text[0]) return {};
  // With a length of -1 the count includes the terminator, which is cut off again below.
  int n = WideCharToMultiByte(CP_ACP, 0, text, -1, nullptr, 0, nullptr, nullptr);
  if (n <= 0) return {};
  std::string s(n, '\0');
  WideCharToMultiByte(CP_ACP, 0, text, -1, s.data(), n, nullptr, nullptr);
  s.resize(std::strlen(s.c_str()));
  return s;
}

std::u16string fromAnsi(const std::string& text) {
  if (text.empty()) return {};
  int n = MultiByteToWideChar(CP_ACP, 0, text.c_str(), -1, nullptr, 0);
  if (n <= 0) return {};
  std::u16string s(n, u'\0');
  MultiByteToWideChar(CP_ACP, 0, text.c_str(), -1, s.data(), n);
  s.resize(n - 1);
  return s;
}

// Whether the line being written has an open double quote.
bool inQuote(const KovlCursor* out) {
  bool open = false;
  // Goes back to the start of the line and flips at each quote, so an odd number of quotes means
  // that one is open.
  for (DWORD i = out->dwPos; i > 0; --i) {
    char c = out->pBuffer[i - 1];
    if (c == '\n') break;
    if (c == '"') open = !open;
  }
  return open;
}

// Whether the line being written is a PJL command line ("@PJL", the first
// one behind the universal exit). A PJL value cannot hold a double quote:
// unquoted, one would open a quoted field that swallows the rest.
bool inPjlLine(const KovlCursor* out) {
  DWORD start = out->dwPos;
  while (start > 0 && out->pBuffer[start - 1] != '\n') --start;
  std::string_view line(out->pBuffer + start, out->dwPos - start);
  // The universal exit ends without a newline, so the first command shares its line and starts
  // nine bytes in.
  if (line.substr(0, kUniversalExitBytes) == std::string_view(kUniversalExit, kUniversalExitBytes))
    line.remove_prefix(kUniversalExitBytes);
  return line.substr(0, 4) == "@PJL";
}

}  // namespace kovlout

INT kovlUtil_WriteUniversalExit(KovlCursor* out) {
  return kovlout::put(out, kUniversalExit, kUniversalExitBytes);
}

// Needs room for two characters: the newline and the terminator. The result counts the newline
// alone.
INT kovlUtil_GetCommandDelimiter(DddFile*, DddFile*, WCHAR* out) {
  if (!out) return KOVL_E_COPY;
  out[0] = u'\n';
  out[1] = 0;
  return 1;
}

INT kovlUtil_WriteStringToBuffer(LPCWSTR text, KovlCursor* out) {
  // A null text becomes an empty one and writes 0 bytes, which is not an error.
  std::string s = kovlout::toAnsi(text);
  return kovlout::put(out, s.data(), s.size());
}

INT kovlUtil_WriteStringToBufferMB(const char* text, INT length, KovlCursor* out) {
  if (length < 0) return KOVL_E_LENGTH;
  if (!text) return KOVL_E_COPY;
  return kovlout::put(out, text, (size_t)length);
}

// If the text fails, the prefix is already in the buffer; the caller has to rewind or give up the
// output.
INT kovlUtil_WriteCommandDirect(LPCWSTR prefix, LPCWSTR text, KovlCursor* out) {
  INT a = kovlUtil_WriteStringToBuffer(prefix, out);
  if (a < 0) return a;
  INT b = kovlUtil_WriteStringToBuffer(text, out);
  if (b < 0) return b;
  return a + b;
}

// Writes a value that comes from settings, not from the device data's command text. Inside an open
// quote or on a PJL line, a"b is written as ab. The result counts the bytes that remain after the
// filter, so it can be 0 for a text that is not empty.
INT kovlUtil_WriteValueMB(const char* text, KovlCursor* out) {
  if (!text) return 0;
  const bool noQuotes = kovlout::inQuote(out) || kovlout::inPjlLine(out);
  std::string clean;
  for (const char* p = text; *p; ++p) {
    unsigned char c = (unsigned char)*p;
    // A newline would end the command line and an escape could begin a new sequence. The unsigned
    // comparison keeps bytes from 0x80 up, which carry ANSI letters.
    if (c < 0x20 || c == 0x7F) continue;
    if (noQuotes && c == '"') continue;
    clean.push_back((char)c);
  }
  return kovlout::put(out, clean.data(), clean.size());
}

INT kovlUtil_WriteValue(LPCWSTR text, KovlCursor* out) {
  std::string s = kovlout::toAnsi(text);
  return kovlUtil_WriteValueMB(s.c_str(), out);
}

// ---- Values -------------------------------------------------------------------

namespace {

// A setting of any type as the settings layer answers it: 1, or -410 for
// status 1 and -210 for any other failure. The generic writer and the
// condition check judge the type themselves, so that a setting they cannot
// use (a LOGFONT) gets their own codes rather than a failed read.
INT readSetting(WORD settingId, const KovlHeaderParams* params, WORD* type, DWORD* size, DWORD_PTR* value) {
  if (!params || !type || !size || !value) return KOVL_E_ACCESS;
  WORD t = 0;
  DWORD s = 0;
  DWORD_PTR v = 0;
  WORD st = ddm_GetValue(settingId, params->pDevmode, params->pPrinterData, &t, &s, &v);
  if (st == 1) return KOVL_E_ACCESS_STATUS;
  if (st != 0) return KOVL_E_ACCESS;
  *type = t;
  *size = s;
  *value = v;
  return 1;
}

}  // namespace

// Reads a setting and trims it to the width of its type, without sign extension: a DDMT_SHORT of
// -1 arrives as 0xFFFF. Types not listed below are refused. The outputs are written only on
// success.
INT kovlUtil_GetValue(WORD settingId, const KovlHeaderParams* params, WORD* type, DWORD* size,
                      DWORD_PTR* value) {
  if (!params || !type || !size || !value) return KOVL_E_ACCESS;
  WORD t = 0;
  DWORD s = 0;
  DWORD_PTR v = 0;
  INT r = readSetting(settingId, params, &t, &s, &v);
  if (r < 0) return r;
  switch (t) {
    case DDMT_BOOL:
    case DDMT_LONG:
    case DDMT_DWORD:
    case DDMT_INT:
      v = (uint32_t)v;
      break;
    case DDMT_STRING:
      // The value is a pointer to the text and must keep its full width.
      break;
    case DDMT_SHORT:
    case DDMT_WORD:
      v = (uint16_t)v;
      break;
    case DDMT_BYTE:
      v = (uint8_t)v;
      break;
    default:
      return KOVL_E_ACCESS;
  }
  *type = t;
  *size = s;
  *value = v;
  return 1;
}

// Answers 101 for an empty or null string, 102 for one with text and 103 for a setting of another
// type. A failed read gives its negative code.
INT kovlUtil_CheckNULLStr(WORD settingId, const KovlHeaderParams* params) {
  WORD t;
  DWORD s;
  DWORD_PTR v;
  INT r = kovlUtil_GetValue(settingId, params, &t, &s, &v);
  if (r < 0) return r;
  if (t != DDMT_STRING) return 103;
  LPCWSTR text = (LPCWSTR)v;
  return hasText(text) ? 102 : 101;
}

INT kovlUtil_WriteCommandRefID(LPCWSTR prefix, WORD settingId, const KovlHeaderParams* params,
                               KovlCursor* out) {
  WORD t;
  DWORD s;
  DWORD_PTR v;
  INT r = readSetting(settingId, params, &t, &s, &v);
  if (r < 0) return r;
  if (t < 1 || t > 10 || t == DDMT_LOGFONT) return KOVL_E_NOT_WRITABLE;
  // A number whose stored size does not fit its type is refused before anything is written.
  if (t != DDMT_STRING && t != DDMT_FLOAT && s != ddm_NumberWidth(t)) return KOVL_E_SIZE;
  INT a = kovlUtil_WriteStringToBuffer(prefix, out);
  if (a < 0) return a;
  // The prefix is already in the buffer at this point, so a caller that carries on has to rewind.
  if (t == DDMT_FLOAT) return KOVL_E_VALUE_TYPE;
  char text[32];
  INT b;
  if (t == DDMT_STRING) {
    b = kovlUtil_WriteValue((LPCWSTR)v, out);
  } else {
    // Exactly 1 is ON; any other number is OFF.
    if (t == DDMT_BOOL)
      std::snprintf(text, sizeof text, "%s", numberOf(t, v) == 1 ? "ON" : "OFF");
    else
      std::snprintf(text, sizeof text, "%lld", (long long)numberOf(t, v));
    b = kovlUtil_WriteStringToBufferMB(text, (INT)std::strlen(text), out);
  }
  if (b < 0) return b;
  return a + b;
}

// ---- Filters ------------------------------------------------------------------

INT kovlUtil_IsHardCodeCommand(const DddKovlCommand* record) {
  // A command that starts with % is not written itself. It marks the place in the record order
  // where the head writer puts the booklet, hard-coded and fax lines.
  return record && record->pCommand && record->pCommand[0] == u'%' ? 1 : 0;
}

// Answers 1 when the record is to be skipped. Call it before kovlUtil_CheckConditionsOf, which
// replaces the stored key with that of the current record.
INT kovlUtil_IsCutCommand(const DddKovlCommand* record, const KovlHeaderParams*, KovlCutState* cut,
                          DWORD flags) {
  if (!record || !cut) return 0;
  std::u16string key;
  KeyKind kind = recordKey(record, flags, &key);
  if (kind == KeyKind::NoName) return 0;
  bool same = false;
  if (kind == KeyKind::Command)
    same = key == cut->szLastCommand;
  else if (kind == KeyKind::Attribute)
    same = key == cut->szLastAttribute;
  else
    same = std::u16string_view(cut->szLastAttribute).find(key) != std::u16string_view::npos;
  // A repeat is skipped only if the record before it passed. Neighbouring records with the same
  // key thus act as alternatives: if the first fails its conditions, the second gets its turn.
  if (same && cut->dwLastPassed) return 1;
  // With option bit 0 set, a record without bit 0 in its additional flag is skipped too, and so is
  // one whose flag cannot be read.
  if (!(cut->wOptions & 1)) return 0;
  WORD extra = 0;
  if (ddd_GetAdditionalFlag((void*)record, &extra) == DDD_SUCCESS && (extra & 1)) return 0;
  // Stored as passed, so that repeats of a skipped record are skipped along with it.
  storeKey(cut, kind, key, 1);
  return 1;
}

// Compares one setting with the value of a condition entry: 1 when it holds, 0 when not, a
// negative code when they cannot be compared. The setting stands on the left: a setting of 2 with
// operator 3 and an entry value of 5 asks 2 < 5 and holds.
INT local_CheckConditionSub(const DddConditionItem* entry, const KovlHeaderParams* params) {
  const DddDevValue& ev = entry->item.value;
  // An entry without a value does not hold, but it is no error either.
  if (!ev.pValue || ev.dwCount == 0) return 0;
  WORD t;
  DWORD s;
  DWORD_PTR v;
  INT r = readSetting(entry->item.wSettingID, params, &t, &s, &v);
  if (r < 0) return r;
  // Nothing is converted: even WORD against DWORD is a mismatch.
  if (t != ev.wType) return KOVL_E_TYPE_MISMATCH;
  BYTE op = entry->item.bOperator;
  if (t < 1 || t > 10 || t == DDMT_FLOAT || t == DDMT_LOGFONT) return KOVL_E_VALUE_TYPE;
  if (t == DDMT_BOOL || t == DDMT_STRING) {
    if (op != 1 && op != 2) return KOVL_E_OPERATOR_TYPE;
    bool equal;
    if (t == DDMT_STRING) {
      LPCWSTR a = (LPCWSTR)v;
      // A null text counts as empty.
      equal = std::u16string_view(a ? a : u"") == std::u16string_view((LPCWSTR)ev.pValue);
    } else {
      if (s != 4) return KOVL_E_SIZE;
      equal = numberOf(t, v) == entryNumber(ev);
    }
    // Operator 1 asks for equal, 2 for different. With equal values, operator 2 compares false
    // with true and gives 0.
    return (op == 1) == equal ? 1 : 0;
  }
  if (s != ddm_NumberWidth(t)) return KOVL_E_SIZE;
  // 64 bits hold both signed and unsigned 32-bit numbers, so the order below is right for either
  // kind.
  int64_t a = numberOf(t, v), b = entryNumber(ev);
  switch (op) {
    // These operators all test for equality. Operator 9 is not among them and ends in
    // KOVL_E_OPERATOR.
    case 1:
    case 7:
    case 8:
    case 10:
    case 11:
    case 12:
      return a == b;
    case 2:
      return a != b;
    case 3:
      return a < b;
    case 4:
      return a <= b;
    case 5:
      return a > b;
    case 6:
      return a >= b;
    default:
      return KOVL_E_OPERATOR;
  }
}

INT local_CheckCondition(const DddConditionItem* entry, const KovlHeaderParams* params) {
  return local_CheckConditionSub(entry, params);
}

// Evaluates a record's conditions and notes the outcome for kovlUtil_IsCutCommand. Connective 2
// joins an entry to the next as an alternative, 3 and 4 close a group, and other values demand the
// next entry as well. One group that holds is enough. The result is a count of true entries of
// which only the sign matters: positive passes, 0 fails, negative is an error. A record without
// conditions passes.
INT kovlUtil_CheckConditionsOf(const DddKovlCommand* record, const KovlHeaderParams* params,
                               KovlCutState* cut, DWORD flags) {
  if (!record) return 0;
  const DWORD n = record->conditions.wCount;
  const DddConditionItem* e = record->conditions.pEntries;
  INT counter = 0;
  if (n > 0 && e) {
    auto ends = [&](DWORD i) { return e[i].bConnective == 3 || e[i].bConnective == 4; };
    bool lastTrue = false;
    DWORD i = 0;
    while (i < n) {
      INT r = local_CheckCondition(&e[i], params);
      if (r < 0) return r;
      lastTrue = r > 0;
      if (lastTrue) {
        ++counter;
        if (ends(i)) break;
        if (e[i].bConnective == 2) {
          // One alternative holds, so the others are skipped, including the entry that ends the
          // run. For A(2) B(1) C(3) with A true, B is not read and C is tested next. For A(2) B(3)
          // the group is complete and the walk stops.
          DWORD j = i + 1;
          while (j < n && e[j].bConnective == 2) ++j;
          if (j >= n) break;
          if (ends(j)) break;
          i = j + 1;
          continue;
        }
        ++i;
      } else {
        if (e[i].bConnective == 2) {
          // The next entry is an alternative and may still hold.
          ++i;
          continue;
        }
        // The group has failed. Its earlier hits are discarded and the walk resumes behind the
        // entry that closes it.
        counter = 0;
        DWORD j = i;
        while (j < n && !ends(j)) ++j;
        i = j < n ? j + 1 : i + 1;
      }
    }
    if (lastTrue && counter == 0) counter = 1;
  } else {
    counter = 1;
  }
  // Stored for failed records too, with passed set to 0, so that the next record with the same key
  // is tried. A read error has returned earlier and leaves the old state in place.
  if (cut) {
    std::u16string key;
    KeyKind kind = recordKey(record, flags, &key);
    if (kind == KeyKind::NoName) {
      cut->dwLastPassed = 0;
      return KOVL_E_ATTRIBUTE;
    }
    storeKey(cut, kind == KeyKind::AttributeName ? KeyKind::Attribute : kind, key, counter > 0 ? 1 : 0);
  }
  return counter;
}

// ---- Sizes --------------------------------------------------------------------

namespace kovlinfo {

// Flags that cannot be read count as 0, which selects the dialect without PJL.
DWORD flags(DddFile* primary) {
  DWORD f = 0;
  if (ddd_GetPrinterInfo_orderedItem(primary, kFlagsItem, 4, 0, &f) != DDD_SUCCESS) return 0;
  return f;
}

bool isFax(DddFile* primary) {
  BYTE kind = 0;
  return ddd_GetPrinterInfo_orderedItem(primary, kDeviceKindItem, 1, 0, &kind) == DDD_SUCCESS && kind == 1;
}

}  // namespace kovlinfo

// If either item cannot be read, the error code goes back through kovl_bufferSizeHead, so the
// result must be checked before it is used as a size.
INT kovlFax_bufferSizeHead(DddFile* primary, DddFile*) {
  WORD lines = 0, size = 0;
  if (ddd_GetPrinterInfo_orderedItem(primary, kFaxLineCountItem, 2, 0, &lines) != DDD_SUCCESS ||
      ddd_GetPrinterInfo_orderedItem(primary, kFaxLineSizeItem, 2, 0, &size) != DDD_SUCCESS)
    return KOVL_E_UNDETERMINED;
  return (INT)lines * (INT)size;
}

// Adds up room for the head from fixed allowances, larger ones for PJL. A base of 1000 with PJL,
// none of the three optional flags and no fax gives 1000 + 9 + 20 + 84 + 66 + 178 + 5 = 1362. A
// line added to the head writer needs its room here too.
INT kovl_bufferSizeHead(DddFile* primary, DddFile* companion) {
  LONG base = 0;
  if (ddd_GetPrinterInfo_orderedItem(primary, kHeaderBaseSizeItem, 4, 0, &base) != DDD_SUCCESS || base <= 0)
    return KOVL_E_NO_BASE_SIZE;
  DWORD f = kovlinfo::flags(primary);
  bool p = isPjl(f);
  INT size = base + (INT)kUniversalExitBytes + (p ? 20 : 0) + 84;
  if (f & KOVL_FLAG_BOOKLET_COUNT) size += p ? 41 : 23;
  if (f & KOVL_FLAG_NLPP) size += p ? 37 : 18;
  if (f & KOVL_FLAG_HOAD) size += p ? 47 : 28;
  size += (p ? 66 : 47) + 178;
  if (kovlinfo::isFax(primary)) {
    INT fax = kovlFax_bufferSizeHead(primary, companion);
    if (fax < 0) return fax;
    size += fax;
  }
  return size + 5;
}

// With PJL this is 23: nine bytes of universal exit, nine for the end-of-job line and five spare,
// from which the terminator is taken. Without PJL it is 20.
INT kovl_bufferSizeTail(DddFile* primary, DddFile*) {
  return 1 + (INT)kUniversalExitBytes + (isPjl(kovlinfo::flags(primary)) ? 8 : 5) + 5;
}

INT kovl_bufferSizeUniversalExit(void) { return 1 + 8 + 5; }

INT kovl_bufferSizeEndOfJob(DddFile* primary, DddFile*) {
  return 1 + (isPjl(kovlinfo::flags(primary)) ? 8 : 5) + 5;
}

// ---- Writers ------------------------------------------------------------------

namespace {

// Terminates the buffer at once, so that a writer that fails on its first line leaves an empty
// string. A null buffer is accepted here and refused by the first write.
KovlCursor cursor(char* out, DWORD outBytes) {
  KovlCursor c{out, outBytes, 0, FALSE};
  if (out && outBytes) out[0] = 0;
  return c;
}

INT endOfJob(DddFile* primary, KovlCursor* c) {
  const char* text = isPjl(kovlinfo::flags(primary)) ? "@PJL EOJ\n" : "@EOJO\n";
  return kovlout::put(c, text, std::strlen(text));
}

}  // namespace

INT kovl_getKOVLCommandsUniversalExit(char* out, DWORD outBytes) {
  KovlCursor c = cursor(out, outBytes);
  return kovlUtil_WriteUniversalExit(&c);
}

INT kovl_getKOVLCommandsEndOfJob(DddFile* primary, DddFile*, char* out, DWORD outBytes) {
  KovlCursor c = cursor(out, outBytes);
  return endOfJob(primary, &c);
}

INT kovl_getKOVLCommandsTail(DddFile* primary, DddFile*, char* out, DWORD outBytes) {
  KovlCursor c = cursor(out, outBytes);
  INT r = kovlUtil_WriteUniversalExit(&c);
  if (r < 0) return r;
  r = endOfJob(primary, &c);
  if (r < 0) return r;
  // The position covers both parts, whereas r holds only the length of the second.
  return (INT)c.dwPos;
}

// Writes one command line without its delimiter. The result is the number of bytes, 0 when the
// line is left out for lack of a value, or a negative code.
INT local_WriteCommand(const DddKovlCommand* record, KovlWriterContext* ctx, KovlCursor* out) {
  if (!hasText(record->pCommand)) return KOVL_E_NO_COMMAND;
  const bool arg = hasText(record->pArgument);
  // Without a value setting, the argument is the whole value and must be present.
  if (record->wValueSettingID == 0) {
    if (!arg) return KOVL_E_NO_ARGUMENT;
    return kovlUtil_WriteCommandDirect(record->pCommand, record->pArgument, out);
  }
  if (!isPjl(ctx->dwFlags))
    return local_WriteCommandWithHint(record->pCommand, record->wValueSettingID, ctx, out);
  std::u16string prefix = record->pCommand;
  bool quote = false;
  // The opening quote goes before the argument and the closing one after the value. An argument
  // NAME= with the value abc ends up as "NAME=abc", quotes included.
  if (arg) {
    prefix += u'"';
    prefix += record->pArgument;
    quote = true;
  } else {
    WORD t;
    DWORD s;
    DWORD_PTR v;
    // Without an argument, only texts are quoted; numbers and ON or OFF stay bare.
    if (record->wValueSettingID != kSettingNoQuote &&
        kovlUtil_GetValue(record->wValueSettingID, ctx->pParams, &t, &s, &v) > 0 && t == DDMT_STRING) {
      prefix += u'"';
      quote = true;
    }
  }
  // Remembered before the prefix goes out, so that a missing value takes the whole line back and
  // no command is left without its value.
  DWORD start = out->dwPos;
  INT r = local_WriteCommandWithHint(prefix.c_str(), record->wValueSettingID, ctx, out);
  if (r <= 0) {
    kovlout::rewind(out, start);
    return 0;
  }
  if (quote) {
    INT q = kovlout::put(out, "\"", 1);
    if (q < 0) return q;
    r += q;
  }
  return r;
}

// Writes the universal exit and then walks the command records in order: repeats are skipped,
// conditions checked, and each line that is written gets a delimiter. Returns the bytes written
// without the terminator. On a negative result the buffer may hold part of a header and must not
// be used.
INT kovl_getKOVLCommandsHead(DddFile* primary, DddFile* companion, KovlHeaderParams* params, char* out,
                             DWORD outBytes) {
  if (!primary || !params) return KOVL_E_ACCESS;
  KovlCursor c = cursor(out, outBytes);
  // Cleared first, so that an offset from an earlier call does not survive when no booklet line is
  // written.
  params->dwBookletPlaceholder = 0;
  KovlWriterContext ctx{};
  ctx.pParams = params;
  ctx.pPrimary = primary;
  ctx.pCompanion = companion;
  ctx.dwFlags = kovlinfo::flags(primary);
  // The function has many early returns; the destructor releases a library held by the context on
  // all of them.
  struct LibraryRelease {
    KovlWriterContext* ctx;
    ~LibraryRelease() {
      if (ctx->hDocumentLibrary) FreeLibrary(ctx->hDocumentLibrary);
      ctx->hDocumentLibrary = nullptr;
    }
  } release{&ctx};

  KovlCutState cut{};
  if (kovlread::number(&ctx, DDMID_ESSENTIAL_ONLY) == 1) cut.wOptions |= 1;
  WCHAR delimiter[2];
  INT r = kovlUtil_GetCommandDelimiter(primary, companion, delimiter);
  if (r < 0) return r;
  r = kovlUtil_WriteUniversalExit(&c);
  if (r < 0) return r;
  const bool fax = kovlinfo::isFax(primary);

  for (WORD index = 1;; ++index) {
    DddRecordHolder holder;
    WORD st = ddd_GetDataByIndexX(TRUE, primary, companion, DDD_CAT_KOVL, index, &holder.record);
    // Running out of records is the normal end of the loop; any other failure drops the header.
    if (st == DDD_NO_ITEM) break;
    if (st != DDD_SUCCESS || !holder.record) return KOVL_E_RECORD;
    auto* rec = (DddKovlCommand*)holder.record;
    if (rec->hdr.wKind != DDD_CAT_KOVL) return KOVL_E_RECORD;
    // The order matters: a skipped record must not reach the condition check, which would
    // overwrite the key and the outcome that the next repeat is compared with.
    if (kovlUtil_IsCutCommand(rec, params, &cut, ctx.dwFlags) == 1) continue;
    r = kovlUtil_CheckConditionsOf(rec, params, &cut, ctx.dwFlags);
    if (r < 0) return r;
    if (r == 0) continue;
    if (kovlUtil_IsHardCodeCommand(rec)) {
      if (kovlread::number(&ctx, DDMID_COMPOSITION) == 2 && (ctx.dwFlags & KOVL_FLAG_BOOKLET_COUNT) &&
          kovlread::number(&ctx, kSettingBookletA) == 1 && kovlread::number(&ctx, kSettingBookletB) == 2) {
        DWORD at = c.dwPos;
        INT b = local_WriteCommandBKTP(&ctx, &c);
        if (b > 0) {
          // The offset is kept only while the number of sheets is 0. It cannot be 0 itself, since
          // the universal exit comes first, so 0 is free to mean that there is no placeholder.
          params->dwBookletPlaceholder = params->wBookletSheets == 0 ? at : 0;
          r = kovlUtil_WriteStringToBuffer(delimiter, &c);
          if (r < 0) return r;
        } else {
          // Removes whatever the failed booklet line left behind; the header goes on without it.
          kovlout::rewind(&c, at);
        }
      }
      if (params->dwHardCodeCommands) {
        r = local_WriteHardCodeCommand(&ctx, &c, delimiter);
        if (r < 0) return r;
      }
      if (fax && params->pFaxRange) {
        r = kovlFax_WriteHardCodeCommand(&ctx, &c, delimiter);
        if (r < 0) return r;
      }
    } else {
      r = local_WriteCommand(rec, &ctx, &c);
      if (r < 0) return r;
      // A line that was left out gets no delimiter, otherwise an empty line would appear in the
      // header.
      if (r > 0) {
        r = kovlUtil_WriteStringToBuffer(delimiter, &c);
        if (r < 0) return r;
      }
    }
    // A line left out for want of room (a PJL-dialect value, the booklet
    // placeholder) means the header does not fit, not that it has no value.
    if (c.bOverflow) return KOVL_E_COPY;
  }
  return (INT)c.dwPos;
}
