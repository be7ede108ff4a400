/*
 * Answers questions about the spooler's forms by 1-based index or by name, and copies tray
 * settings out of a fixed table. Index lookups load the whole enumeration into a FormList, pick
 * one entry and copy out what the caller needs before the list is freed. GetDatabaseFormsByName
 * asks the spooler for a single form instead, and form_GetPaperSize uses one or the other. Forms
 * and names handed out are global blocks that the caller releases with GlobalFree. Nothing is
 * cached between calls, so an index is checked against a fresh enumeration.
 */
#include "forms/forms.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace {

size_t local_Len(LPCWSTR s) { return s ? std::char_traits<char16_t>::length(s) : 0; }

// GPTR zero-fills the block, so the extra character is already the terminator. A null text gives
// an empty string; a null result means that memory ran out.
LPWSTR local_Copy(LPCWSTR s) {
  size_t n = local_Len(s);
  auto* out = (LPWSTR)GlobalAlloc(GPTR, (n + 1) * sizeof(WCHAR));
  if (out && n) std::memcpy(out, s, n * sizeof(WCHAR));
  return out;
}

// A null name equals nothing, not even another null.
bool local_Same(LPCWSTR a, LPCWSTR b) { return a && b && std::u16string_view(a) == std::u16string_view(b); }

// The forms with their count; FORM_RESULT_FOUND or the failure code.
struct FormList {
  // Owned by the list and freed with it, so a name taken from an entry must be copied before the
  // list goes out of scope.
  FORM_INFO_1W* forms = nullptr;
  DWORD count = 0;
  ~FormList() {
    if (forms) GlobalFree(forms);
  }
  WORD load(HANDLE hPrinter) {
    DWORD needed = 0;
    return MyEnumForms(hPrinter, &forms, &needed, &count);
  }
};

}  // namespace

WORD MyEnumForms(HANDLE hPrinter, FORM_INFO_1W** forms, DWORD* needed, DWORD* count) {
  if (!forms || !needed || !count) return FORM_RESULT_BADARG;
  *forms = nullptr;
  *needed = 0;
  *count = 0;
  DWORD size = 0, n = 0;
  // The call without a buffer is expected to fail with ERROR_INSUFFICIENT_BUFFER and to leave the
  // needed bytes in size. A success would mean no data to fetch, and is answered like a failure.
  if (EnumFormsW(hPrinter, 1, nullptr, 0, &size, &n) || GetLastError() != ERROR_INSUFFICIENT_BUFFER)
    return FORM_RESULT_NODATABASE;
  auto* buf = (FORM_INFO_1W*)GlobalAlloc(GPTR, size);
  if (!buf) return FORM_RESULT_BADARG;
  // The strings that pName points to lie in the same block as the entries, so one GlobalFree
  // releases everything.
  if (!EnumFormsW(hPrinter, 1, (LPBYTE)buf, size, &size, &n)) {
    GlobalFree(buf);
    return FORM_RESULT_NODATABASE;
  }
  *forms = buf;
  *needed = size;
  *count = n;
  return FORM_RESULT_FOUND;
}

WORD GetDatabaseFormNameByID(HANDLE hPrinter, DWORD formIndex, LPWSTR* name) {
  if (!name) return FORM_RESULT_BADARG;
  *name = nullptr;
  if (!formIndex) return FORM_RESULT_BADARG;
  FormList list;
  if (WORD r = list.load(hPrinter); r != FORM_RESULT_FOUND) return r;
  // With 3 forms, index 3 reads forms[2] and index 4 ends here.
  if (formIndex > list.count) return FORM_RESULT_END;
  *name = local_Copy(list.forms[formIndex - 1].pName);
  return *name ? FORM_RESULT_FOUND : FORM_RESULT_BADARG;
}

LPWSTR GetFormNameByID(HANDLE hPrinter, DWORD formIndex) {
  LPWSTR name = nullptr;
  return GetDatabaseFormNameByID(hPrinter, formIndex, &name) == FORM_RESULT_FOUND ? name : nullptr;
}

BOOL IsSystemBuiltinPaperID(HANDLE hPrinter, DWORD formIndex) {
  FormList list;
  if (!formIndex || list.load(hPrinter) != FORM_RESULT_FOUND || formIndex > list.count) return FALSE;
  return (list.forms[formIndex - 1].Flags & FORM_BUILTIN) ? TRUE : FALSE;
}

WORD GetDatabaseFormsByName(HANDLE hPrinter, LPCWSTR name, FORM_INFO_1W** form) {
  if (!form) return FORM_RESULT_BADARG;
  *form = nullptr;
  if (!name) return FORM_RESULT_BADARG;
  DWORD needed = 0;
  // As in MyEnumForms, a short buffer is the expected answer. Any other outcome of this first call
  // becomes FORM_RESULT_END.
  if (GetFormW(hPrinter, (LPWSTR)name, 1, nullptr, 0, &needed) || GetLastError() != ERROR_INSUFFICIENT_BUFFER)
    return FORM_RESULT_END;
  auto* buf = (FORM_INFO_1W*)GlobalAlloc(GPTR, needed);
  if (!buf) return FORM_RESULT_BADARG;
  if (!GetFormW(hPrinter, (LPWSTR)name, 1, (LPBYTE)buf, needed, &needed)) {
    GlobalFree(buf);
    return FORM_RESULT_NODATABASE;
  }
  *form = buf;
  return FORM_RESULT_FOUND;
}

WORD GetDatabaseFormsByID(HANDLE hPrinter, DWORD formIndex, FORM_INFO_1W** form) {
  if (!form) return FORM_RESULT_BADARG;
  *form = nullptr;
  if (!formIndex) return FORM_RESULT_BADARG;
  FormList list;
  if (WORD r = list.load(hPrinter); r != FORM_RESULT_FOUND)
    return r == FORM_RESULT_BADARG ? r : FORM_RESULT_NODATABASE;
  if (formIndex > list.count) return FORM_RESULT_END;
  // The zero fill also terminates the name, since at most 31 of its 32 characters are copied.
  auto* rec = (BYTE*)GlobalAlloc(GPTR, FORM_DBRECORD_SIZE);
  if (!rec) return FORM_RESULT_BADARG;
  // Works on a copy of the entry so that pName can be turned to the record's own text; the old
  // pointer would dangle once the list is freed.
  FORM_INFO_1W info = list.forms[formIndex - 1];
  auto* name = (LPWSTR)(rec + sizeof(FORM_INFO_1W));
  // The name's room is fixed; a longer name is cut and still terminated.
  size_t n = std::min<size_t>(local_Len(info.pName), FORM_DBRECORD_NAME_CHARS - 1);
  if (n) std::memcpy(name, info.pName, n * sizeof(WCHAR));
  info.pName = name;
  std::memcpy(rec, &info, sizeof info);
  *form = (FORM_INFO_1W*)rec;
  return FORM_RESULT_FOUND;
}

WORD form_GetPaperSize(HANDLE hPrinter, LPCWSTR name, DWORD formIndex, SHORT size[6]) {
  if (!hPrinter || !size || (!name && !formIndex)) return FORM_RESULT_BADARG;
  FORM_INFO_1W* form = nullptr;
  // A name takes precedence; the index counts only when the name is null.
  WORD r =
      name ? GetDatabaseFormsByName(hPrinter, name, &form) : GetDatabaseFormsByID(hPrinter, formIndex, &form);
  if (r != FORM_RESULT_FOUND) return r;
  // The database counts micrometres; the driver tenths of a millimetre.
  size[0] = (SHORT)(form->Size.cx / 100);
  // The division drops the remainder: 279400 gives 2794, and so would 279450.
  size[1] = (SHORT)(form->Size.cy / 100);
  size[2] = (SHORT)(form->ImageableArea.left / 100);
  size[3] = (SHORT)(form->ImageableArea.top / 100);
  size[4] = (SHORT)(form->ImageableArea.right / 100);
  size[5] = (SHORT)(form->ImageableArea.bottom / 100);
  GlobalFree(form);
  return FORM_RESULT_FOUND;
}

DWORD GetSystemBuiltinPaperID(HANDLE hPrinter, LPCWSTR name) {
  FormList list;
  if (!name || list.load(hPrinter) != FORM_RESULT_FOUND) return 0;
  // The first form of that name decides: if it is not built in, the answer is 0 and the search
  // stops.
  for (DWORD i = 0; i < list.count; ++i)
    if (local_Same(list.forms[i].pName, name)) return (list.forms[i].Flags & FORM_BUILTIN) ? i + 1 : 0;
  return 0;
}

// ---- input trays --------------------------------------------------------------

namespace {

// Row i holds 0x1801 + i, 0x1810 + i, 0x181F + i, 0x182E + i, 0x183D + i.
// Bin 0x010A has two rows; the second is reached only by its first setting.
const InputBinConfig InputBinConfigTbl[] = {
    {0x0001, {0x1801, 0x1810, 0x181F, 0x182E, 0x183D}}, {0x0003, {0x1802, 0x1811, 0x1820, 0x182F, 0x183E}},
    {0x0002, {0x1803, 0x1812, 0x1821, 0x1830, 0x183F}}, {0x0101, {0x1804, 0x1813, 0x1822, 0x1831, 0x1840}},
    {0x0105, {0x1805, 0x1814, 0x1823, 0x1832, 0x1841}}, {0x0106, {0x1806, 0x1815, 0x1824, 0x1833, 0x1842}},
    {0x000B, {0x1807, 0x1816, 0x1825, 0x1834, 0x1843}}, {0x0109, {0x1808, 0x1817, 0x1826, 0x1835, 0x1844}},
    {0x010A, {0x1809, 0x1818, 0x1827, 0x1836, 0x1845}}, {0x010A, {0x180A, 0x1819, 0x1828, 0x1837, 0x1846}},
    {0x0108, {0x180B, 0x181A, 0x1829, 0x1838, 0x1847}}, {0x010C, {0x180C, 0x181B, 0x182A, 0x1839, 0x1848}},
    {0x0111, {0x180D, 0x181C, 0x182B, 0x183A, 0x1849}},
};
static_assert(sizeof InputBinConfigTbl / sizeof InputBinConfigTbl[0] == 13);
// Six WORDs without padding.
static_assert(sizeof(InputBinConfig) == 12);

}  // namespace

BOOL ioBinLib_GetInputBinConfig(WORD inputBin, WORD settings[5]) {
  if (!settings) return FALSE;
  // The first match wins, so bin 0x010A gives the row that starts with 0x1809.
  for (const auto& row : InputBinConfigTbl) {
    if (row.inputBin == inputBin) {
      std::memcpy(settings, row.settings, sizeof row.settings);
      return TRUE;
    }
  }
  return FALSE;
}

// The first settings are unique, so this also reaches the second row of bin 0x010A: 0x180A gives
// 0x1837 and 0x1846. A null output is skipped.
BOOL ioBinLib_GetDimIdByConfigTray(WORD firstSetting, WORD* fourth, WORD* fifth) {
  for (const auto& row : InputBinConfigTbl) {
    if (row.settings[0] == firstSetting) {
      if (fourth) *fourth = row.settings[3];
      if (fifth) *fifth = row.settings[4];
      return TRUE;
    }
  }
  return FALSE;
}
