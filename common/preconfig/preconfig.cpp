// Reading the pre-configuration file, looking presets up, and the log switch.
#include "preconfig/preconfig.h"

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "preconfig/preconfig_internal.h"
#include "settings/ddm_layout.h"
#include "startup/startup.h"

// Value of the log switch, replaced on every Logout_SetLogoutStatus call; 0 when the configuration
// gives no valid hexadecimal number.
DWORD DebugFlag = 0;
// Becomes 1 once Logout_SetLogoutStatus has run, even if it found no driver directory or no value.
INT iReadCfg = 0;

// Columns are the name in the file, the setting id and whether the key is read at all:
// PreConfig_OpenFile skips rows with 0. Option_FinisherC and Option_FinisherD share id 0x1014, but
// only the latter is read, so the two cannot produce competing entries. The empty name ends the
// table.
const PreConfigFuncId PreConfigFuncIdTbl[] = {
    {"Special1", 0x1421, 1},
    {"ColorMode", 0x010E, 0},
    {"JobType", 0x014E, 1},
    {"duplex", 0x0010, 0},
    {"banner", 0x014C, 0},
    {"staple", 0x0140, 0},
    {"punch", 0x0155, 0},
    {"fonttype", 0x0537, 0},
    {"font_subst", 0x0124, 0},
    {"AccountMode", 0x142B, 0},
    {"popup_admin", 0x142C, 0},
    {"popup_user", 0x142D, 0},
    {"Option_3Tray", 0x100A, 0},
    {"Option_3TrayLarge", 0x100B, 0},
    {"Option_HiCapacityTray", 0x110A, 1},
    {"Option_SideTray", 0x100C, 0},
    {"Option_FoldedPaperTray", 0x1019, 1},
    {"Option_BookletTray", 0x101A, 1},
    {"Option_Interposer", 0x100E, 1},
    {"Punch_Hole", 0x1422, 1},
    {"Option_Duplex", 0x1007, 0},
    {"Option_FinisherC", 0x1014, 0},
    {"Option_OCT", 0x1002, 0},
    {"Option_HardDisk", 0x1003, 0},
    {"Option_MemorySelect", 0x1103, 0},
    {"Option_Staple", 0x1005, 0},
    {"Option_FinisherD", 0x1014, 1},
    {"Option_Glossy", 0x101F, 0},
    {"Option_FaxKit", 0x101D, 0},
    {"Paper_Setting", 0x1104, 1},
    {"Paper_Switch_8K16K", 0x1106, 1},
    {"", 0, 0},
};

// One name list serves all settings, so a name means the same number whichever key it follows.
// Names that start with digits must be listed: "512mb" gives 1 here, whereas the decimal fallback
// in valueOf would give 512. The null name ends the search.
const PreConfigValue PreConfigValueTbl[] = {
    {"on", 1},
    {"off", 0},
    {"true", 1},
    {"false", 0},
    {"auto_color", 0},
    {"gray", 1},
    {"color", 2},
    {"hide", 0},
    {"dimout", 1},
    {"show", 2},
    {"normal_print", 0},
    {"secure_print", 1},
    {"sample_print", 2},
    {"box_print", 3},
    {"delay_print", 4},
    {"fax", 5},
    {"hole2", 0},
    {"hole3", 1},
    {"ab_series", 2},
    {"ab8k16k_series", 0},
    {"ab13in_series", 1},
    {"ab13in14in_series", 3},
    {"inch_series", 4},
    {"trad", 0},
    {"simp", 1},
    {"option0", 0},
    {"option1", 1},
    {"option2", 2},
    {"option3", 3},
    {"option4", 4},
    {"option5", 5},
    {"option6", 6},
    {"option7", 7},
    {"option8", 8},
    {"option9", 9},
    {"available", 1},
    {"none", 0},
    {"font_subst", 0},
    {"font_tt", 1},
    {"font_printer", 2},
    {"simplex", 0},
    {"longedge", 1},
    {"shortedge", 2},
    {"0", 0},
    {"1", 1},
    {"2", 2},
    {"3", 3},
    {"4", 4},
    {"512mb", 1},
    {"768mb", 2},
    {"1024mb", 3},
    {nullptr, 0},
};
// 51 names and the terminator; update the number whenever a row is added or removed.
static_assert(sizeof(PreConfigValueTbl) / sizeof(PreConfigValueTbl[0]) == 52);

// The ids select the cases in preconfig::macroEntries, so a new macro needs both a row here and a
// case there.
const PreConfigMacroId PreConfigMacroIdTbl[] = {
    {"USE_SPECIAL1", 0}, {"MONOCOLOR_PRINT", 1}, {"SECURE_PRINT", 2}, {"FAX_MODE", 3}, {nullptr, 0},
};

namespace {

constexpr WORD kEnforcedShown = PRECONFIG_FLG_ENFORCED | PRECONFIG_FLG_SHOW;
constexpr WORD kEnforcedDimmed = PRECONFIG_FLG_ENFORCED | PRECONFIG_FLG_DIMOUT;

// Macro entries hold file values, not setting values: they pass through convertDdmValue like
// values read from the file. An entry that has no conversion there would yield flags but no
// default.
const MacroInfo kUseSpecial1[] = {{0x1421, 1, kEnforcedShown}};
const MacroInfo kMonocolorPrint[] = {{0x010E, 1, kEnforcedDimmed}, {0x050F, 0, PRECONFIG_FLG_ENFORCED}};
const MacroInfo kSecurePrint[] = {{0x014E, 1, PRECONFIG_FLG_ENFORCED}, {0x1003, 1, PRECONFIG_FLG_ENFORCED}};
const MacroInfo kFaxMode[] = {{0x101D, 1, PRECONFIG_FLG_ENFORCED}, {0x014E, 5, PRECONFIG_FLG_ENFORCED}};

// File value -> setting value; the first pair of the setting wins.
struct DataToDdm {
  WORD id;
  INT file;
  INT ddm;
};

// Settings whose file values 0..max pass unchanged.
struct PassRange {
  WORD id;
  INT max;
};

// Searched before kRanges. For duplex (0x0010) the file's 0, 1, 2 become 1, 2, 3; for staple 9 and
// 10 change places, while 0 to 8 find no pair and fall through to the range table.
const DataToDdm kPairs[] = {
    {0x1421, 1, 1},  {0x1421, 0, 0},                                     // Special1
    {0x010E, 0, 0},  {0x010E, 2, 2},  {0x010E, 1, 1},                    // ColorMode
    {0x0010, 0, 1},  {0x0010, 1, 2},  {0x0010, 2, 3},                    // duplex
    {0x0140, 9, 10}, {0x0140, 10, 9}, {0x0140, 11, 11},                  // staple (0-8 below)
    {0x0537, 1, 1},  {0x0537, 0, 0},                                     // fonttype
    {0x0124, 0, 2},  {0x0124, 1, 1},  {0x0124, 2, 0},                    // font_subst
    {0x1104, 0, 2},  {0x1104, 1, 0},  {0x1104, 2, 1},   {0x1104, 3, 3},  // Paper_Setting
    {0x1104, 4, 4},  {0x050F, 1, 1},  {0x050F, 0, 0},                    // macros only
};

const PassRange kRanges[] = {
    {0x014E, 5}, {0x014C, 2}, {0x0140, 8}, {0x0155, 5}, {0x142B, 1}, {0x142C, 1}, {0x142D, 1}, {0x100A, 1},
    {0x100B, 1}, {0x110A, 5}, {0x100C, 1}, {0x1019, 1}, {0x101A, 1}, {0x100E, 1}, {0x1422, 1}, {0x1007, 1},
    {0x1014, 1}, {0x1002, 1}, {0x1003, 1}, {0x1103, 4}, {0x1005, 1}, {0x101F, 1}, {0x101D, 1}, {0x1106, 1},
};

// Longest key that is ever found, and the value lengths.
constexpr size_t kMaxKey = 43;
// Values of up to 31 characters are kept whole; from 32 on they are cut to 30.
constexpr size_t kLongValue = 32;
constexpr size_t kCutValue = 30;

// Folds only A to Z, so comparisons do not depend on the locale and other letters must match
// exactly.
char16_t lower(char16_t c) { return (c >= u'A' && c <= u'Z') ? (char16_t)(c + 32) : c; }

bool equalNoCase(std::u16string_view a, std::u16string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (lower(a[i]) != lower(b[i])) return false;
  return true;
}

std::u16string widen(const char* s) {
  std::u16string out;
  // Going through unsigned char keeps a byte above 0x7F from being sign-extended into a different
  // character.
  for (; *s; ++s) out += (char16_t)(unsigned char)*s;
  return out;
}

// The lines of a double-NUL-terminated list.
std::vector<std::u16string_view> splitList(const std::vector<WCHAR>& buf, DWORD n) {
  std::vector<std::u16string_view> out;
  size_t i = 0;
  // An empty string ends the list, and the bound n ends it even if the closing NUL is absent. The
  // views point into buf, which must therefore outlive them unchanged.
  while (i < n && buf[i]) {
    size_t j = i;
    while (j < n && buf[j]) ++j;
    out.emplace_back(buf.data() + i, j - i);
    i = j + 1;
  }
  return out;
}

// The file's size in bytes; 0 when it is missing, empty or unreadable.
DWORD fileSize(LPCWSTR fileName) {
  HANDLE h = CreateFileW(fileName, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return 0;
  DWORD high = 0;
  DWORD size = GetFileSize(h, &high);
  CloseHandle(h);
  // A size that needs the high half (4 GB or more) is treated like an unreadable file.
  if (size == INVALID_FILE_SIZE || high) return 0;
  // Keep the work buffers within reason; a preset file is a few lines.
  return size > 0x100000 ? 0x100000 : size;
}

// The model's section: its name with blanks, "-" and "/" made "_", found
// without regard to case; else "default". Empty when neither exists.
std::u16string targetSectionName(LPCWSTR modelName, LPCWSTR fileName, DWORD size) {
  // Only the model name is rewritten, not the names in the file: model "AB 12-C/D" looks for
  // section "AB_12_C_D".
  std::u16string wanted = modelName;
  for (auto& c : wanted)
    if (c == u' ' || c == u'-' || c == u'/') c = u'_';
  // The byte size of the file serves as a count of characters, with room for the two closing NULs.
  std::vector<WCHAR> buf(size + 2, 0);
  DWORD n = GetPrivateProfileSectionNamesW(buf.data(), size + 1, fileName);
  std::u16string fallback;
  for (auto name : splitList(buf, n)) {
    // A match on the model returns at once, while "default" is only remembered, so the model's
    // section wins even when it comes later in the file.
    if (equalNoCase(name, wanted)) return std::u16string(name);
    if (fallback.empty() && equalNoCase(name, u"default")) fallback = name;
  }
  return fallback;
}

// The value text of the first line that begins with `key` (without regard to
// case) and is longer than it.
bool findKey(const std::vector<std::u16string_view>& lines, const std::u16string& key,
             std::u16string* value) {
  if (key.size() > kMaxKey) return false;
  for (auto line : lines) {
    // A key with nothing after its '=' counts as absent. For "JobType.enforced=" that lets the
    // caller go on to "JobType.default=".
    if (line.size() <= key.size()) continue;
    // A prefix comparison is enough because callers pass the key with its '=', so a longer key
    // name cannot match by accident.
    if (!equalNoCase(line.substr(0, key.size()), key)) continue;
    std::u16string v(line.substr(key.size()));
    if (v.size() >= kLongValue) v.resize(kCutValue);
    *value = v;
    return true;
  }
  return false;
}

// A value name or a decimal number; 0 for anything else.
INT valueOf(const std::u16string& text, const PreConfigValue* table) {
  for (const PreConfigValue* v = table; v->name; ++v)
    if (equalNoCase(text, widen(v->name))) return v->value;
  // Reads leading digits and stops at the first other character: "12x" gives 12, "-5" and "abc"
  // give 0.
  int64_t n = 0;
  for (char16_t c : text) {
    if (c < u'0' || c > u'9') break;
    n = n * 10 + (c - u'0');
    // Clamping after every digit keeps the 64-bit sum from overflowing however long the text is;
    // "3000000000" ends as 2147483647.
    if (n > INT32_MAX) n = INT32_MAX;
  }
  return (INT)n;
}

// Bundles the section's lines with the value names. The lines are views, so the buffer they were
// split from must live as long as the Reader.
struct Reader {
  std::vector<std::u16string_view> lines;
  const PreConfigValue* values;

  bool get(const std::u16string& key, INT* value) const {
    std::u16string text;
    // On a missing key *value is left alone, so the caller's initial value stands.
    if (!findKey(lines, key, &text)) return false;
    *value = valueOf(text, values);
    return true;
  }
};

PreConfigHandle* asHandle(void* h) { return static_cast<PreConfigHandle*>(h); }

// The first preset of the setting: an active macro's (macros in handle order,
// each macro's entries in table order), else the file's own.
bool lookUp(WORD settingId, const PreConfigHandle* h, INT* fileValue, WORD* flags) {
  // Macros come before the file's own entries, so SECURE_PRINT=on beats JobType.enforced=fax. The
  // handle lists macros in reverse table order: with both SECURE_PRINT and FAX_MODE on, FAX_MODE
  // is met first and JobType becomes 5.
  for (WORD m = 0; m < h->macroCount; ++m) {
    // Only the value 1 ("on", "true", "1" and the like) activates a macro; others stay in the
    // handle without effect.
    if (h->macros[m].value != 1) continue;
    size_t count = 0;
    const MacroInfo* e = preconfig::macroEntries(h->macros[m].id, &count);
    for (size_t i = 0; i < count; ++i) {
      if (e[i].id == settingId) {
        *fileValue = e[i].value;
        *flags = e[i].flags;
        return true;
      }
    }
  }
  for (WORD i = 0; i < h->entryCount; ++i) {
    if (h->entries[i].id == settingId) {
      *fileValue = h->entries[i].value;
      *flags = h->entries[i].flags;
      return true;
    }
  }
  return false;
}

// Returns null both for an empty list and for a failed allocation, so callers must check the
// vector to tell them apart. The raw byte copy requires T to be a plain data type.
// PreConfig_CloseFile frees the block.
template <typename T>
T* copyOut(const std::vector<T>& items) {
  if (items.empty()) return nullptr;
  auto* p = (T*)GlobalAlloc(GPTR, items.size() * sizeof(T));
  if (p) std::memcpy(p, items.data(), items.size() * sizeof(T));
  return p;
}

}  // namespace

namespace preconfig {

const MacroInfo* macroEntries(WORD macroId, size_t* count) {
  switch (macroId) {
    case 0:
      *count = std::size(kUseSpecial1);
      return kUseSpecial1;
    case 1:
      *count = std::size(kMonocolorPrint);
      return kMonocolorPrint;
    case 2:
      *count = std::size(kSecurePrint);
      return kSecurePrint;
    case 3:
      *count = std::size(kFaxMode);
      return kFaxMode;
    // An unknown id gives a count of 0, so the loop in lookUp never touches the null pointer.
    default:
      *count = 0;
      return nullptr;
  }
}

// Tries exact pairs, then ranges. For staple (0x0140), 9 becomes 10 by a pair, 5 stays 5 by the
// range, and 12 matches neither: the result is FALSE and *ddmValue is not written.
BOOL convertDdmValue(WORD settingId, INT fileValue, INT* ddmValue) {
  for (const auto& p : kPairs) {
    if (p.id == settingId && p.file == fileValue) {
      *ddmValue = p.ddm;
      return TRUE;
    }
  }
  for (const auto& r : kRanges) {
    if (r.id == settingId && fileValue >= 0 && fileValue <= r.max) {
      *ddmValue = fileValue;
      return TRUE;
    }
  }
  return FALSE;
}

}  // namespace preconfig

void* PreConfig_OpenFileEx(LPCWSTR modelName, LPCWSTR fileName) {
  if (!modelName || !fileName) return nullptr;
  if (GetFileAttributesW(fileName) == INVALID_FILE_ATTRIBUTES) return nullptr;
  void* h =
      PreConfig_OpenFile(modelName, fileName, PreConfigFuncIdTbl, PreConfigValueTbl, PreConfigMacroIdTbl);
  // The log switch is refreshed whenever the file exists, even if no handle could be made from it.
  Logout_SetLogoutStatus();
  return h;
}

// Picks the section, collects the known keys and macros, and copies them into a handle that the
// caller must release with PreConfig_CloseFile. Null means missing arguments, no readable file, no
// matching section, an empty section or lack of memory. A section with lines but no known key
// still gives a handle, with zero counts.
void* PreConfig_OpenFile(LPCWSTR modelName, LPCWSTR fileName, const PreConfigFuncId* keyTable,
                         const PreConfigValue* valueTable, const PreConfigMacroId* macroTable) {
  if (!modelName || !fileName || !keyTable || !valueTable || !macroTable) return nullptr;
  DWORD size = fileSize(fileName);
  if (!size) return nullptr;
  std::u16string section = targetSectionName(modelName, fileName, size);
  if (section.empty()) return nullptr;
  std::vector<WCHAR> buf(size + 2, 0);
  DWORD n = GetPrivateProfileSectionW(section.c_str(), buf.data(), size + 1, fileName);
  Reader r{splitList(buf, n), valueTable};
  if (r.lines.empty()) return nullptr;

  // Findings go to the front of their lists, so the arrays hold them in the
  // reverse of the table order.
  std::vector<PreConfigEntry> entries;
  for (const PreConfigFuncId* k = keyTable; k->name[0]; ++k) {
    if (!k->read) continue;
    std::u16string base = widen(k->name) + u".";
    WORD flags = 0;
    INT value = 0, display = 0;
    // "default" is looked up only when "enforced" is absent, so an entry never carries both flags
    // from the file.
    if (r.get(base + u"enforced=", &value))
      flags |= PRECONFIG_FLG_ENFORCED;
    else if (r.get(base + u"default=", &value))
      flags |= PRECONFIG_FLG_DEFAULT;
    // Independent of the value: JobType.enforced=secure_print with JobType.display=dimout gives
    // value 1 with the enforced and dimout flags. A display number outside 0 to 2 adds no flag.
    if (r.get(base + u"display=", &display)) {
      if (display == 0) flags |= PRECONFIG_FLG_HIDE;
      if (display == 1) flags |= PRECONFIG_FLG_DIMOUT;
      if (display == 2) flags |= PRECONFIG_FLG_SHOW;
    }
    // A key with only a display line is kept too, with value 0. PreConfig_GetPropertyFlg reports
    // it, while PreConfig_GetDefaultData refuses it because neither value flag is set.
    if (flags) entries.insert(entries.begin(), PreConfigEntry{k->id, value, flags});
  }
  std::vector<PreConfigMacro> macros;
  for (const PreConfigMacroId* m = macroTable; m->name; ++m) {
    INT value = 0;
    if (r.get(widen(m->name) + u"=", &value)) macros.insert(macros.begin(), PreConfigMacro{m->id, value});
  }

  // GPTR zeroes the handle, so PreConfig_CloseFile can release it even when only one of the arrays
  // was allocated.
  auto* h = (PreConfigHandle*)GlobalAlloc(GPTR, sizeof(PreConfigHandle));
  if (!h) return nullptr;
  h->entries = copyOut(entries);
  h->macros = copyOut(macros);
  // A null array is a failure only if its list had items; empty lists leave a null pointer beside
  // a zero count.
  if ((!entries.empty() && !h->entries) || (!macros.empty() && !h->macros)) {
    PreConfig_CloseFile(h);
    return nullptr;
  }
  h->entryCount = (WORD)entries.size();
  h->macroCount = (WORD)macros.size();
  return h;
}

INT PreConfig_CloseFileEx(void* handle) { return PreConfig_CloseFile(handle); }

INT PreConfig_CloseFile(void* handle) {
  PreConfigHandle* h = asHandle(handle);
  if (!h) return 1;
  // The arrays go first because their addresses are stored in the handle.
  if (h->entries) GlobalFree(h->entries);
  if (h->macros) GlobalFree(h->macros);
  GlobalFree(h);
  return 1;
}

// Finds the preset, converts it to the setting's own numbering and stores it in the width of
// valueType. Every path that returns 0 leaves defaultValue untouched, so the caller's own default
// survives. The buffer must have room for that width.
INT PreConfig_GetDefaultData(WORD settingId, void* handle, LPVOID defaultValue, WORD valueType) {
  const PreConfigHandle* h = asHandle(handle);
  if (!h || !defaultValue) return 0;
  INT fileValue = 0, value = 0;
  WORD flags = 0;
  if (!lookUp(settingId, h, &fileValue, &flags)) return 0;
  if (!(flags & (PRECONFIG_FLG_DEFAULT | PRECONFIG_FLG_ENFORCED))) return 0;
  if (!preconfig::convertDdmValue(settingId, fileValue, &value)) return 0;
  if (valueType == 6 || valueType == 9) return 0;  // presets are numbers
  const DWORD width = ddm_NumberWidth(valueType);
  if (!width) return 0;
  std::memcpy(defaultValue, &value, width);  // the low bytes first, as stored
  return 1;
}

INT PreConfig_GetPropertyFlg(WORD settingId, void* handle, WORD* flags) {
  // Cleared before anything else, so a caller that ignores the result sees no flags for a null
  // handle or an unknown setting.
  if (flags) *flags = 0;
  const PreConfigHandle* h = asHandle(handle);
  if (!h || !flags) return 0;
  INT fileValue = 0;
  return lookUp(settingId, h, &fileValue, flags) ? 1 : 0;
}

// Accepts "0x" with a lowercase x and up to eight digits of either case: "0x1F" goes 1, then 1 *
// 16 + 15 = 31. Any other character, a missing prefix or a ninth digit makes the whole text 0
// rather than a partial number.
DWORD Logout_ParseLogValue(LPCWSTR text) {
  if (!text || text[0] != u'0' || text[1] != u'x') return 0;
  DWORD value = 0;
  size_t digits = 0;
  for (LPCWSTR p = text + 2; *p; ++p, ++digits) {
    WCHAR c = *p;
    DWORD d;
    if (c >= u'0' && c <= u'9')
      d = c - u'0';
    else if (c >= u'a' && c <= u'f')
      d = c - u'a' + 10;
    else if (c >= u'A' && c <= u'F')
      d = c - u'A' + 10;
    else
      return 0;
    // Eight digits fill the 32 bits; another shift would push the first digit out.
    if (digits == 8) return 0;
    value = value << 4 | d;
  }
  return value;
}

INT Logout_SetLogoutStatus(void) {
  WCHAR dir[MAX_PATH + 1] = {};
  WCHAR text[256] = {};
  // Without a driver directory the text stays empty, which parses to 0. The fallback "0" also
  // gives 0, since it lacks the prefix.
  if (qmlib_GetDriverDirectory(dir, sizeof dir) && dir[0]) {
    std::u16string path = std::u16string(dir) + u".cfg";
    GetPrivateProfileStringW(u"DEFAULT", u"Log", u"0", text, 256, path.c_str());
  }
  DebugFlag = Logout_ParseLogValue(text);
  iReadCfg = 1;
  return 1;
}
