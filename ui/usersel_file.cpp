/*
 * Writes a favourite to an initialisation file as its differences from the user's slot 1, and
 * rebuilds a favourite from such a file. The writer goes through header, comment, differing
 * settings and margins in that order, turning setting identifiers into item numbers. The reader
 * checks the header, loads slot 1 as the base, lays the sections over it, saves the result and
 * then adds the margins. Settings equal to slot 1 are not written, so an import takes them from
 * the importing user's own slot 1. Both directions share the exclusion list and the conversion
 * tables.
 */
#include "usersel_file.h"

#include <cstring>
#include <string>
#include <vector>

#include "cddd/cddd.h"
#include "ddd/ddd.h"
#include "defaults/cdm_values.h"
#include "favorite/favorite.h"
#include "plat/file.h"
#include "plat/profile.h"
#include "plat/registry.h"
#include "plat/system.h"
#include "settings/ddm_access.h"
#include "ui_text.h"

namespace {

using Text = std::u16string;

constexpr WORD kDeviceName = 1, kOrientation = 7, kPaperSize = 8, kDdmVersion = 257, kDrvVersion = 258,
               kModelName = 259, kMarginsKept = 387, kStampName = 297;
constexpr LPCWSTR kHeader = u"Header", kComment = u"Sel Comment", kMargins = u"Paper Margin";
// Never in a file: machine-bound settings, the favourite index, the box
// password and its encoded form.
constexpr WORD kNeverWritten[] = {1, 6, 260, 261, 374, 436, 439, 442, 1824, 1825, 1826, 1827, 1828, 1858};
// A missing key answers this, an empty one nothing.
constexpr LPCWSTR kMissing = u"\xFFFF";
constexpr DWORD kNameListChars = 65536;

Text number(long long v) {
  std::string s = std::to_string(v);
  return Text(s.begin(), s.end());
}

// The writer asks this directly and the reader through carried(), so an identifier added to the
// list is barred in both directions.
bool never(WORD id) {
  for (WORD n : kNeverWritten)
    if (n == id) return true;
  return false;
}

// An optional sign and 1 to 10 digits, at most 63 characters, no more than
// 4294967295 (2147483648 after "-").
bool parseDecimal(LPCWSTR text, long long* out) {
  if (!text) return false;
  // The scan stops at 64, so a length of 64 stands for any longer text and is refused below.
  size_t len = 0;
  while (text[len] && len < 64) ++len;
  if (len == 0 || len > 63) return false;
  size_t i = 0;
  bool negative = false;
  if (text[0] == u'+' || text[0] == u'-') {
    negative = text[0] == u'-';
    i = 1;
  }
  // Ten digits stay below 10^10, so the sum cannot overflow a long long before the range test.
  if (len - i < 1 || len - i > 10) return false;
  long long v = 0;
  for (; i < len; ++i) {
    if (text[i] < u'0' || text[i] > u'9') return false;
    v = v * 10 + (text[i] - u'0');
  }
  // The range spans signed and unsigned 32-bit texts: -2147483648 and 4294967295 pass, -2147483649
  // and 4294967296 do not.
  if (negative ? v > 2147483648LL : v > 4294967295LL) return false;
  *out = negative ? -v : v;
  return true;
}

// Characters of the longest text setting of the DEVMODE groups, or of a
// comment when that is longer.
DWORD longestTextChars() {
  // Zero means not yet computed; the tables are walked on the first call and the result is kept
  // for later ones.
  static DWORD chars = 0;
  if (chars) return chars;
  DWORD longest = USERSEL_COMMENT_CCH;
  for (WORD g = 0; g < DDM_GROUP_COUNT; ++g) {
    for (WORD r = 0;; ++r) {
      WORD id = dmGetDevmodeDdmID(g, r);
      if (!id) break;
      const DdmTableRow* row = ddm_FindRow(id);
      // Row sizes are in bytes, hence the halving to get characters.
      if (row && row->type == DDMT_STRING && row->size / 2 > longest) longest = row->size / 2;
    }
  }
  chars = longest;
  return chars;
}

// The value pointer is never null, so an empty text writes an empty key; a null one would delete
// the key.
bool writeKey(LPCWSTR section, LPCWSTR key, const Text& value, LPCWSTR path) {
  return WritePrivateProfileStringW(section, key, value.c_str(), path) != FALSE;
}

// For DDMT_STRING the value comes back as the address of the text, for numbers as the number
// itself, so callers look at the type before casting.
bool readValue(WORD id, LPVOID devmode, WORD* type, DWORD_PTR* value) {
  DWORD size = 0;
  *value = 0;
  return ddm_GetValue(id, devmode, nullptr, type, &size, value) == DDM_OK;
}

// Whether the reader may take the setting: only what the writer can write.
bool carried(WORD id) {
  if (never(id)) return false;
  const DdmGroupRow* group = nullptr;
  const DdmTableRow* row = ddm_FindRow(id, &group);
  if (!row || !group || group->area == DDMA_PRINTERDATA) return false;
  return row->type != DDMT_LOGFONT;
}

// Checks the range before narrowing, then passes a pointer to a variable of the setting's own
// width. Signed and unsigned spellings are both accepted: for a WORD, -1 and 65535 each store
// 0xFFFF, while 65536 is refused. Texts and other types that are not numbers give false.
bool storeNumber(LPVOID devmode, WORD id, WORD type, long long v) {
  BYTE b = 0;
  WORD w = 0;
  DWORD d = 0;
  const void* p = &d;
  switch (type) {
    case DDMT_BOOL:
      if (v != 0 && v != 1) return false;
      w = (WORD)v;
      p = &w;
      break;
    case DDMT_SHORT:
    case DDMT_WORD:
      if (v < -32768 || v > 65535) return false;
      w = (WORD)v;
      p = &w;
      break;
    case DDMT_BYTE:
      if (v < -128 || v > 255) return false;
      b = (BYTE)v;
      p = &b;
      break;
    case DDMT_LONG:
    case DDMT_DWORD:
    case DDMT_INT:
      d = (DWORD)v;
      break;
    default:
      return false;
  }
  return CoreDDM_SetValue(devmode, nullptr, id, type, p) == DDM_OK;
}

}  // namespace

INT local_ConvertDmaIDtoFuncID(WORD item, WORD* id, WORD ddmVersion) {
  if (!id) return 0;
  *id = 0;
  // An item missing from the old table is still looked up in the current ranges below.
  if (ddmVersion == DDM_FAVORITES_OLD_VERSION) {
    for (const CnvFnkIDPair* p = CnvFnkID_0x5002IDtoCurrentID; p->item; ++p)
      if (p->item == item) {
        *id = p->id;
        return 1;
      }
  }
  for (const ConvertFuncIDRange* r = SerchConvertFuncID_Tbl; r->pairs; ++r) {
    if (item < r->first || item > r->last) continue;
    for (const CnvFnkIDPair* p = r->pairs; p->item; ++p)
      if (p->item == item) {
        *id = p->id;
        return 1;
      }
    // The first range that spans the item decides; later ranges are not tried.
    return 0;
  }
  return 0;
}

INT local_ConvertFuncIDtoDmaID(WORD id, WORD* item) {
  if (!item) return 0;
  *item = 0;
  // Ranges are bounded by item number, not by identifier, so each pair has to be compared until
  // one matches.
  for (const ConvertFuncIDRange* r = SerchConvertFuncID_Tbl; r->pairs; ++r)
    for (const CnvFnkIDPair* p = r->pairs; p->item; ++p)
      if (p->id == id) {
        *item = p->item;
        return 1;
      }
  return 0;
}

// Splits only at the pair CR LF. The text A, CR LF, B becomes String1=A, String2=B and Num=2; a
// text ending in CR LF gets an empty last line, which lets the reader restore that ending.
INT local_saveUserSelFileString(LPCWSTR section, WORD type, LPCWSTR text, LPCWSTR path) {
  if (!section || !text || !path || type != DDMT_STRING) return 0;
  if (!writeKey(section, u"Size", number((long long)uiCom_GetStringLength(text) + 1), path)) return 0;
  int lines = 0;
  LPCWSTR start = text;
  for (;;) {
    LPCWSTR end = start;
    while (*end && !(end[0] == u'\r' && end[1] == u'\n')) ++end;
    Text key = u"String" + number(++lines);
    if (!writeKey(section, key.c_str(), Text(start, end), path)) return 0;
    // Tested after the write, so an empty text still yields an empty String1 and Num=1, which the
    // reader needs to accept it.
    if (!*end) break;
    start = end + 2;
  }
  return writeKey(section, u"Num", number(lines), path) ? 1 : 0;
}

INT local_saveUserSelFileValue(LPCWSTR section, WORD type, DWORD value, LPCWSTR path) {
  if (!section || !path) return 0;
  long long v = 0;
  switch (type) {
    case DDMT_BOOL:
    case DDMT_WORD:
    case DDMT_BYTE:
      v = value;
      break;
    case DDMT_SHORT:
      // The sign is restored from the low 16 bits: 0xFFFF is written as -1.
      v = (SHORT)(WORD)value;
      break;
    case DDMT_LONG:
    case DDMT_DWORD:
    case DDMT_INT:
      // Written as signed, so 4294967295 appears as -1; the reader's conversion back gives the
      // same 32 bits.
      v = (LONG)value;
      break;
    default:
      return 0;
  }
  return writeKey(section, u"Data", number(v), path) ? 1 : 0;
}

LPWSTR local_CheckUserSelFileString(LPCWSTR section, LPCWSTR path) {
  if (!section || !path) return nullptr;
  LONG size = 0, num = 0;
  // Size counts up to two bytes for a character, plus one for the terminator.
  const long long limit = 2LL * longestTextChars() + 1;
  if (!local_CheckUserSelFileValue(section, u"Size", path, &size) || size <= 0 || size > limit)
    return nullptr;
  if (!local_CheckUserSelFileValue(section, u"Num", path, &num) || num <= 0 || num > size) return nullptr;
  // Each line is stored with CR LF, and the spare characters hold the last pair. For A, CR LF, B
  // the Size is 5 and the capacity 8; the two lines fill 6 places.
  const size_t capacity = (size_t)size + 3;
  auto* out = static_cast<LPWSTR>(GlobalAlloc(GPTR, capacity * sizeof(WCHAR)));
  if (!out) return nullptr;
  size_t used = 0;
  for (LONG i = 1; i <= num; ++i) {
    Text key = u"String" + number(i);
    size_t room = capacity - used;
    // One character more than the room tells a line cut short.
    std::vector<WCHAR> line(room + 1);
    DWORD got =
        GetPrivateProfileStringW(section, key.c_str(), kMissing, line.data(), (DWORD)line.size(), path);
    // The 3 covers CR, LF and a terminator. A line cut short returns exactly room characters, so
    // it fails this test as well.
    if ((got == 1 && line[0] == kMissing[0]) || got + 3 > room) {
      GlobalFree(out);
      return nullptr;
    }
    std::memcpy(out + used, line.data(), got * sizeof(WCHAR));
    used += got;
    out[used++] = u'\r';
    out[used++] = u'\n';
  }
  if (used < 2) {
    GlobalFree(out);
    return nullptr;
  }
  // Overwrites the CR of the last pair, so the joined text ends without the extra line break.
  out[used - 2] = 0;
  return out;
}

INT local_CheckUserSelFileValue(LPCWSTR section, LPCWSTR key, LPCWSTR path, LONG* value) {
  if (!value) return 0;
  *value = 0;
  if (!section || !key || !path) return 0;
  // Larger than the 63 characters parseDecimal allows, so an overlong text arrives too long and is
  // refused instead of passing as a shortened number. A missing key reads as empty and is refused
  // too.
  WCHAR text[66] = {};
  GetPrivateProfileStringW(section, key, u"", text, 66, path);
  long long v = 0;
  if (!parseDecimal(text, &v)) return 0;
  *value = (LONG)v;
  return 1;
}

// In "L30,R40,T10,B20" the letter T with a comma as separator gives 10; B runs to the end of the
// text and gives 20.
INT local_CheckFilePaperMarginValue(LPCWSTR text, WCHAR letter, WCHAR separator, LONG* value) {
  if (!value) return 0;
  *value = 0;
  if (!text) return 0;
  LPCWSTR p = text;
  while (*p && *p != letter) ++p;
  if (!*p) return 0;
  LPCWSTR start = ++p;
  while (*p && *p != separator) ++p;
  // Checked before the copy, so an overlong stretch is never duplicated.
  if (p - start > 63) return 0;
  Text digits(start, p);
  long long v = 0;
  if (!parseDecimal(digits.c_str(), &v)) return 0;
  *value = (LONG)v;
  return 1;
}

INT local_saveUserSelFile(HANDLE hPrinter, CdddHandle* cddd, LPVOID devmode, LPCWSTR name, LPCWSTR comment,
                          INT slot, LPCWSTR path) {
  if (!devmode || !path) return 0;
  // Profile writes merge into an existing file, so sections of an earlier favourite would survive
  // without this. The result is ignored because there may be no file yet.
  DeleteFileW(path);
  std::vector<BYTE> base(USERSEL_DEVMODE_SIZE, 0);
  if (!LoadCurrentUserUserSel(hPrinter, devmode, nullptr, 1, base.data(), nullptr, nullptr, nullptr))
    return 0;

  WORD type = 0;
  DWORD_PTR v = 0;
  if (!readValue(kModelName, devmode, &type, &v) || type != DDMT_STRING || !v) return 0;
  if (!writeKey(kHeader, u"Model Name", Text((LPCWSTR)v), path)) return 0;
  if (!readValue(kDrvVersion, devmode, &type, &v) ||
      !writeKey(kHeader, u"DRVVersion", number((DWORD)v), path))
    return 0;
  if (!readValue(kDdmVersion, devmode, &type, &v) ||
      !writeKey(kHeader, u"DDMVersion", number((DWORD)v), path))
    return 0;
  DddFileInfo* info = nullptr;
  // Unreadable device data only leaves the key out; the save goes on.
  if (cddd && cddd->pPrimary && ddd_GetFileInfo(cddd->pPrimary, &info) == 0 && info) {
    // Major goes into the top byte, minor into the next, build into the low 16 bits: 2, 5 and 300
    // give 33882412.
    LONG packed = (LONG)(((DWORD)info->wMajor << 24) | ((DWORD)(info->wMinor & 0xFF) << 16) | info->wBuild);
    DFREE_FreeFileInfo(info);
    if (!writeKey(kHeader, u"DDDVersion", number(packed), path)) return 0;
  }
  if (!writeKey(kHeader, u"FavoriteFileVersion", number(USF_FILE_VERSION), path)) return 0;
  if (!writeKey(kHeader, u"Lang", number(GetUserDefaultLangID()), path)) return 0;
  // Cut to the longest name the reader accepts.
  Text selName = name ? Text(name).substr(0, USERSEL_NAME_CCH - 1) : Text();
  if (!writeKey(kHeader, u"Sel Name", selName, path)) return 0;
  Text selComment = comment ? Text(comment).substr(0, 255) : Text();
  if (!local_saveUserSelFileString(kComment, DDMT_STRING, selComment.c_str(), path)) return 0;

  // A non-empty stamp name is what marks the favourite as having a stamp; otherwise the loop skips
  // the stamp settings.
  bool stamp = readValue(kStampName, devmode, &type, &v) && type == DDMT_STRING && v && *(LPCWSTR)v;
  for (WORD g = 0; g < DDM_GROUP_COUNT; ++g) {
    WORD area = 0;
    if (!dmGetDevmodeTableKind(g, &area) || area == DDMA_PRINTERDATA) continue;
    for (WORD r = 0;; ++r) {
      WORD id = dmGetDevmodeDdmID(g, r);
      if (!id) break;
      const DdmTableRow* row = ddm_FindRow(id);
      if (!row || row->type == DDMT_LOGFONT || never(id) || (!stamp && ddm_IsStampDdmId(id))) continue;
      WORD typeA = 0, typeB = 0;
      DWORD_PTR a = 0, b = 0;
      if (!readValue(id, devmode, &typeA, &a) || !readValue(id, base.data(), &typeB, &b)) return 0;
      if (typeA == DDMT_LOGFONT) continue;
      // Here 0 means equal to slot 1, so nothing is written, and 2 means the values could not be
      // compared, which ends the save.
      SHORT cmp = cdmCompare(typeA, &a, &b);
      if (cmp == 2) return 0;
      if (cmp == 0) continue;
      WORD item = 0;
      // The format has no number for some settings; they stay behind.
      if (!local_ConvertFuncIDtoDmaID(id, &item)) continue;
      Text section = number(item);
      INT ok = typeA == DDMT_STRING ? local_saveUserSelFileString(section.c_str(), typeA, (LPCWSTR)a, path)
                                    : local_saveUserSelFileValue(section.c_str(), typeA, (DWORD)a, path);
      if (!ok) return 0;
    }
  }

  // Without kept margins the file is already complete, so this is a success.
  if (!readValue(kMarginsKept, devmode, &type, &v) || (DWORD)v != 1) return 1;
  if (!readValue(kOrientation, devmode, &type, &v)) return 0;
  WORD orientation = (WORD)v;
  HKEY key = nullptr;
  if (!OpenCurrentUserUserSelPpMgn(hPrinter, &key, slot)) return 0;
  DWORD count = GetCurrentUserUserSelPpMgnNum(hPrinter, slot), written = 0;
  bool ok = true;
  // The count value sits among the margins: one index more than margins.
  for (DWORD index = 0; index <= count && written < count && ok; ++index) {
    WCHAR paper[USERSEL_MARGIN_NAME_CCH] = {};
    LONG ui[4] = {};
    // A failed index is passed over without raising written; the final comparison with count turns
    // missing margins into a failure.
    if (!GetCurrentUserUserSelPpMgnbyIndex(hPrinter, key, index, orientation, paper, ui)) continue;
    // The array is ordered top, bottom, left, right: 10, 20, 30, 40 becomes "L30,R40,T10,B20". The
    // reader rebuilds the same order.
    Text text = u"L" + number(ui[2]) + u",R" + number(ui[3]) + u",T" + number(ui[0]) + u",B" + number(ui[1]);
    ok = writeKey(kMargins, paper, text, path);
    ++written;
  }
  RegCloseKey(key);
  return ok && written == count ? 1 : 0;
}

INT local_CheckUserSelFile(HANDLE hPrinter, CdddHandle* cddd, LPVOID working, LPCWSTR path, INT slot,
                           LPVOID devmodeOut, LPWSTR nameOut, LPWSTR commentOut) {
  if (!working || !path || !devmodeOut || !nameOut || !commentOut || slot < 1 || slot > USERSEL_MAX_SLOTS)
    return 0;
  std::memset(devmodeOut, 0, USERSEL_DEVMODE_SIZE);
  // Happens before the file is checked, so the slot loses its old margins even when the file is
  // then refused.
  DeleteCurrentUserUserSelPpMgn(hPrinter, slot);

  WORD type = 0;
  DWORD_PTR v = 0;
  if (!readValue(kModelName, working, &type, &v) || type != DDMT_STRING || !v) return 0;
  Text model((LPCWSTR)v);
  WCHAR text[USF_SECTION_CHARS] = {};
  GetPrivateProfileStringW(kHeader, u"Model Name", u"", text, 64, path);
  // The 64-character read is longer than the 31 allowed, so a longer name in the file cannot be
  // cut down to a match.
  if (model.size() > 31 || model != Text(text)) return 0;
  LONG drv = 0, ddm = 0;
  // Negative versions become large when cast to DWORD, so the one comparison refuses both ends of
  // the range.
  if (!local_CheckUserSelFileValue(kHeader, u"DRVVersion", path, &drv) ||
      !local_CheckUserSelFileValue(kHeader, u"DDMVersion", path, &ddm) || (DWORD)drv > 0xFFFF ||
      (DWORD)ddm > 0xFFFF)
    return 0;
  DWORD got = GetPrivateProfileStringW(kHeader, u"Sel Name", u"", text, 64, path);
  // Refuses an empty name and one that would not fit nameOut with its terminator.
  if (got == 0 || got >= USERSEL_NAME_CCH) return 0;
  std::memcpy(nameOut, text, (got + 1) * sizeof(WCHAR));
  LPWSTR comment = local_CheckUserSelFileString(kComment, path);
  if (!comment) return 0;
  size_t commentChars = Text(comment).size();
  if (commentChars >= USERSEL_COMMENT_CCH) {
    GlobalFree(comment);
    return 0;
  }
  std::memcpy(commentOut, comment, (commentChars + 1) * sizeof(WCHAR));
  GlobalFree(comment);

  // Supplies each setting the file does not mention, so it has to come before the sections are
  // applied.
  if (!LoadCurrentUserUserSel(hPrinter, working, nullptr, 1, devmodeOut, nullptr, nullptr, nullptr)) return 0;
  if (!readValue(kDeviceName, working, &type, &v) || type != DDMT_STRING || !v) return 0;
  LPCWSTR device = (LPCWSTR)v;
  if (ddm_SetValue(kDeviceName, devmodeOut, nullptr, DDMT_STRING, (DWORD)(Text(device).size() + 1) * 2,
                   &device) != DDM_OK)
    return 0;

  // Room for every section a file of this format can hold; a list cut short
  // would end in a cut name and is refused.
  std::vector<WCHAR> names(kNameListChars, 0);
  if (GetPrivateProfileSectionNamesW(names.data(), kNameListChars, path) >= kNameListChars - 2) return 0;
  for (LPCWSTR section = names.data(); *section; section += Text(section).size() + 1) {
    if (!lstrcmpiW(section, kHeader) || !lstrcmpiW(section, kComment)) continue;
    // Sections after the margins are not read; the writer puts the margins last, and a new kind of
    // section must stay ahead of them.
    if (!lstrcmpiW(section, kMargins)) break;
    long long item = 0;
    WORD id = 0;
    if (!parseDecimal(section, &item) || item < 1 || item > 0xFFFF ||
        !local_ConvertDmaIDtoFuncID((WORD)item, &id, (WORD)ddm) || !carried(id))
      return 0;
    // Only the type is used here: the working DEVMODE decides whether the section is read as text
    // or number.
    if (!readValue(id, working, &type, &v)) return 0;
    if (type == DDMT_STRING) {
      LPWSTR value = local_CheckUserSelFileString(section, path);
      if (!value) return 0;
      LPCWSTR p = value;
      WORD res = ddm_SetValue(id, devmodeOut, nullptr, DDMT_STRING, (DWORD)(Text(value).size() + 1) * 2, &p);
      // Freed before the result is tested, so both outcomes release the block.
      GlobalFree(value);
      if (res != DDM_OK) return 0;
    } else {
      LONG data = 0;
      if (!local_CheckUserSelFileValue(section, u"Data", path, &data)) return 0;
      // A SHORT of -1 is stored as 0xFFFF, but for a WORD or BYTE -1 turns into 4294967295 and
      // storeNumber refuses it.
      long long wide = data;
      // Unsigned texts above 2^31 read back as negative LONGs; the bits stay.
      if (!storeNumber(devmodeOut, id, type,
                       type == DDMT_WORD || type == DDMT_BYTE ? (long long)(DWORD)data : wide))
        return 0;
    }
  }
  // The result carries the file's versions, not those of slot 1 or the working DEVMODE.
  if (!readValue(kDrvVersion, working, &type, &v) || !storeNumber(devmodeOut, kDrvVersion, type, drv))
    return 0;
  if (!readValue(kDdmVersion, working, &type, &v) || !storeNumber(devmodeOut, kDdmVersion, type, ddm))
    return 0;

  DWORD flag = 1;
  if (!SaveCurrentUserUserSel(hPrinter, slot, devmodeOut, nameOut, commentOut, &flag)) return 0;

  // Taken from the result, since the file's own settings may have changed the orientation under
  // which the margins are stored.
  if (!readValue(kOrientation, devmodeOut, &type, &v)) return 0;
  WORD orientation = (WORD)v;
  std::vector<WCHAR> lines(USF_SECTION_CHARS, 0);
  if (!GetPrivateProfileSectionW(kMargins, lines.data(), USF_SECTION_CHARS, path)) return 1;
  DWORD count = 0;
  for (LPCWSTR line = lines.data(); *line; line += Text(line).size() + 1) {
    Text entry(line);
    size_t eq = entry.find(u'=');
    // A line without an equals sign fails the import, whereas an unusable or unknown paper
    // identifier below only skips its line.
    if (eq == Text::npos) return 0;
    Text paper = entry.substr(0, eq), value = entry.substr(eq + 1);
    long long id = 0;
    // Stricter than parseDecimal, which would also take a sign.
    bool digits = !paper.empty() && paper.size() <= 5;
    for (char16_t c : paper) digits = digits && c >= u'0' && c <= u'9';
    if (!digits || !parseDecimal(paper.c_str(), &id) || id > 0xFFFF) continue;
    WORD paperId = (WORD)id;
    if (!cddd || !cdddSearchItemData(cddd, kPaperSize, &paperId)) continue;
    LONG left = 0, right = 0, top = 0, bottom = 0;
    // A missing or malformed side is not an error; the helper leaves it at 0.
    local_CheckFilePaperMarginValue(value.c_str(), u'L', u',', &left);
    local_CheckFilePaperMarginValue(value.c_str(), u'R', u',', &right);
    local_CheckFilePaperMarginValue(value.c_str(), u'T', u',', &top);
    local_CheckFilePaperMarginValue(value.c_str(), u'B', u',', &bottom);
    LONG ui[4] = {top, bottom, left, right};
    // Rebuilt from the number, so "009" is stored under the name "9".
    Text name = number(paperId);
    if (!SaveCurrentUserUserSelPpMgnbyPaperID(hPrinter, slot, orientation, name.c_str(), ui)) return 0;
    ++count;
  }
  // Counts only the margins actually stored, without the skipped lines; with none stored, no count
  // is written.
  if (count > 0 && !SaveCurrentUserUserSelPpMgnNum(hPrinter, slot, count)) return 0;
  return 1;
}
