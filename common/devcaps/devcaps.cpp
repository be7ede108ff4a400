// The capability queries: a table of handlers over the model's device data,
// the printer data and a driver DEVMODE made for the question.
#include "devcaps/devcaps.h"

#include <array>
#include <cstring>
#include <string_view>
#include <vector>

#include "constraint/constraint.h"
#include "core/wtext.h"
#include "defaults/cdm_values.h"
#include "devcaps/devcaps_internal.h"
#include "devmode/devmode.h"
#include "forms/forms.h"
#include "merge/cdm_merge.h"
#include "printerdata/printerdata.h"
#include "settings/ddm_access.h"
#include "settings/setting_ids.h"
#include "startup/startup.h"
#include "upgrade/printer_block.h"
#include "upgrade/upgrade.h"
#include "util/ordered_sprintf.h"
#include "util/osver.h"
#include "util/qmlib.h"

namespace {

// Item numbers for the model's ordered printer information. The number passed after the item goes
// with the receiving variable: 2 with a WORD for copies and print rate, 1 with a BYTE for colour.
// The profile is read through the string call.
constexpr DWORD kItemCopies = 4;
constexpr DWORD kItemColour = 5;
constexpr DWORD kItemProfile = 13;
constexpr DWORD kItemPrintRate = 16;
constexpr DWORD kFailed = DEVCAP_FAILED;
// The DEVMODE version a question without a DEVMODE is answered with: the
// one of the system each build is made for.
constexpr DWORD kVersionWithoutDevmode = 0x500;
constexpr DWORD kVersionWithoutDevmodeNT4 = 0x401;

// True only when every bit of `need` is present, so a handler asking for kAll is refused if one of
// the three is lacking.
bool has(WORD flags, WORD need) { return (flags & need) == need; }

// A setting widened to 32 bits; false when it cannot be read or is text.
bool readNumber(WORD id, LPVOID devmode, LPVOID printerData, DWORD* out) {
  WORD type = 0;
  DWORD size = 0;
  DWORD_PTR v = 0;
  if (ddm_GetValue(id, devmode, printerData, &type, &size, &v) != DDM_OK) return false;
  // Without this test the conversion would return 0 for a text or font block, and callers would
  // take that for a real number.
  if (type == DDMT_STRING || type == DDMT_LOGFONT) return false;
  *out = cdmDmConvertDWORD(type, &v);
  return true;
}

// An unreadable setting counts as not set; callers that must tell the two apart use readNumber.
bool isSet(WORD id, LPVOID devmode, LPVOID printerData) {
  DWORD v = 0;
  return readNumber(id, devmode, printerData, &v) && v != 0;
}

// Forms database names compare without regard to case.
bool sameName(LPCWSTR a, LPCWSTR b) {
  if (!a || !b) return false;
  // Folds only a to z, for instance 'a' (97) to 'A' (65); accented and other letters must match
  // exactly.
  auto fold = [](WCHAR c) { return c >= u'a' && c <= u'z' ? (WCHAR)(c - 32) : c; };
  size_t i = 0;
  for (; a[i] && b[i]; ++i)
    if (fold(a[i]) != fold(b[i])) return false;
  // The loop stops at the first terminator, so the names are equal only if both end there: "A4"
  // against "A4 Small" compares 0 with a space and fails.
  return a[i] == b[i];
}

// Owns the forms list for the length of one paper query. Copying is deleted because two holders
// would free the same block. If the enumeration fails the list is empty and find() gives 0, so the
// query goes on without form numbers.
struct Forms {
  FORM_INFO_1W* list = nullptr;
  DWORD count = 0;
  explicit Forms(HANDLE hPrinter) {
    DWORD needed = 0;
    if (MyEnumForms(hPrinter, &list, &needed, &count) != FORM_RESULT_FOUND) {
      if (list) GlobalFree(list);
      list = nullptr;
      count = 0;
    }
  }
  ~Forms() {
    if (list) GlobalFree(list);
  }
  Forms(const Forms&) = delete;
  Forms& operator=(const Forms&) = delete;
  // The 1-based position of the form of that name, or 0.
  DWORD find(LPCWSTR name) const {
    // Counts from 1 so that 0 can mean "no such form"; the first of several matching names wins.
    for (DWORD i = 0; i < count; ++i)
      if (sameName(list[i].pName, name)) return i + 1;
    return 0;
  }
};

// A user-defined paper: its slot's name, and the number and size of the form
// of that name.
bool userPaper(const Forms& forms, LPVOID printerData, WORD paperId, DevCapPaper* e) {
  const DWORD slot = qmLib_GetUsrDefPapIndex(paperId);
  WORD type = 0;
  DWORD size = 0;
  DWORD_PTR v = 0;
  // The devmode argument is null because the slot names lie in the printer data.
  if (ddm_GetValue((WORD)(DDMID_USER_PAPER_NAME + slot), nullptr, printerData, &type, &size, &v) != DDM_OK ||
      type != DDMT_STRING || !v)
    return false;
  const auto name = (LPCWSTR)v;
  // Without a form of that name, number, width and length keep the zeros set by the caller, and
  // the extent query later skips such a paper.
  if (DWORD index = forms.find(name)) {
    const FORM_INFO_1W& f = forms.list[index - 1];
    e->number = (WORD)index;
    // Forms hold thousandths of a millimetre and the entry holds tenths: 210000 becomes 2100.
    e->width = f.Size.cx / 100;
    e->length = f.Size.cy / 100;
  }
  WCHAR format[128] = {};
  HINSTANCE res = resource_get_hInstance();
  // The text from the resources serves as a format string, so it must hold exactly the kinds of
  // conversion passed below, a string and two numbers. Otherwise the bare name is used.
  if (res && LoadStringW(res, IDS_DEVCAP_USERPAPER_NAME, format, 128) > 0 &&
      FormatHoldsConversions(format, u"sdd")) {
    WCHAR text[1024];
    // Tenths become whole millimetres, 2100 giving 210. The buffer has 1024 characters because
    // that is the most wsprintfW writes.
    wsprintfW(text, format, name, (INT)(e->width / 10), (INT)(e->length / 10));
    wtext_CopyField(e->name, DEVCAP_PAPERNAME_CHARS, text);
  } else {
    wtext_CopyField(e->name, DEVCAP_PAPERNAME_CHARS, name);
  }
  return true;
}

// A choice of a setting with the first 16 bits of its value.
struct Choice {
  WORD value = 0;
  WCHAR name[DEVCAP_BINNAME_CHARS + 1] = {};
  // Set for a paper source whose value also occurs among the input trays; local_GetDDDBinInfo then
  // checks it as a tray.
  bool marked = false;
};

// The choices of an option setting; false when it has none or a read fails.
bool choices(CdddHandle* cddd, WORD id, std::vector<Choice>* out) {
  WORD method = 0, err = 0;
  DWORD count = 0;
  void* option = nullptr;
  // Serves only to learn whether the setting has an option at all; the count is not used, and the
  // option record is released at once.
  if (!cdddGetSelectItemInfo(cddd, id, &method, &count, nullptr, &option, &err)) return false;
  cdddSelectItemInfoFree(option);
  // Positions start at 1 and the list ends at the first DDD_NO_ITEM. Any other failure gives up,
  // leaving in `out` what was read so far, which the caller must then not use.
  for (WORD index = 1;; ++index) {
    LPWSTR name = nullptr;
    void* value = nullptr;
    WORD type = 0;
    WORD st = ddma_GetNameAndDEVMODE(cddd->pPrimary, cddd->pCompanion, id, index, &name, &value, &type);
    if (st == DDD_NO_ITEM) break;
    if (st != DDD_SUCCESS) return false;
    Choice c;
    if (value) std::memcpy(&c.value, value, sizeof c.value);  // blocks hold at least 4 bytes
    wtext_CopyField(c.name, DEVCAP_BINNAME_CHARS, name);
    void* n = name;
    // Name and value are handed over anew for each position, so both are released before the next
    // one, once their contents are copied.
    ddd_Free(&n, 0);
    ddd_Free(&value, 0);
    out->push_back(c);
  }
  return !out->empty();
}

// The resolutions: x in the high 16 bits of the setting's value, y in the
// low ones, as the resolution pair of the DEVMODE holds them.
INT resolutions(CdddHandle* cddd, LONG* out) {
  WORD method = 0, err = 0;
  DWORD count = 0;
  void* option = nullptr;
  if (!cdddGetSelectItemInfo(cddd, DDMID_RESOLUTION, &method, &count, nullptr, &option, &err)) return -1;
  cdddSelectItemInfoFree(option);
  if (count == 0) return -1;
  // With a null `out` the loop is skipped and only the count is returned, so callers ask once for
  // the size and once more for the data. `out` must hold two LONGs per resolution.
  for (DWORD i = 0; out && i < count; ++i) {
    DddGUIData* gui = nullptr;
    if (!cdddGetSelectItemData(cddd, DDMID_RESOLUTION, (WORD)(i + 1), &gui, &err)) return -1;
    DWORD v = 0;
    void* value = nullptr;
    cdddGetSelectItemForDataTbl(gui, &value, nullptr, nullptr, nullptr);
    // The value is copied before its record is released; afterwards the pointer is only tested for
    // null.
    if (value) std::memcpy(&v, value, sizeof v);
    cdddSelectItemDataFree(gui);
    if (!value) return -1;
    // A value of 0x02580258 gives the pair 600, 600.
    out[2 * i] = HIWORD(v);
    out[2 * i + 1] = LOWORD(v);
  }
  return (INT)count;
}

// Returns 0 both for a failed read and for an empty list, and callers treat the two alike.
DWORD paperCount(CdddHandle* cddd) {
  WORD method = 0, err = 0;
  DWORD count = 0;
  void* option = nullptr;
  if (!cdddGetSelectItemInfo(cddd, DDMID_PAPER_SIZE, &method, &count, nullptr, &option, &err)) return 0;
  cdddSelectItemInfoFree(option);
  return count;
}

// ---- Handlers ----------------------------------------------------------------------------

constexpr WORD kAll = DEVCAP_HAVE_DDD | DEVCAP_HAVE_DEVMODE | DEVCAP_HAVE_PRINTERDATA;

// One handler for five capabilities. It counts the papers, reads them into a list of its own and
// copies out only the field asked for. A second count that differs from the first is a failure,
// since the list was sized by the first.
DWORD papers(HANDLE hPrinter, WORD capability, LPVOID output, WORD flags, LPVOID, LPVOID printerData,
             CdddHandle* cddd) {
  if (!has(flags, kAll)) return kFailed;
  INT count = local_GetDDDPaperInfo(hPrinter, cddd, printerData, nullptr);
  if (count <= 0) return kFailed;
  // The extents come back in the result itself, not in `output`, so the list is needed for them
  // even when `output` is null.
  const bool extent = capability == DC_MINEXTENT || capability == DC_MAXEXTENT;
  if (!output && !extent) return (DWORD)count;
  std::vector<DevCapPaper> list((size_t)count);
  if (local_GetDDDPaperInfo(hPrinter, cddd, printerData, list.data()) != count) return kFailed;
  switch (capability) {
    case DC_PAPERNAMES:
      for (INT i = 0; i < count; ++i)
        std::memcpy((WCHAR*)output + (size_t)i * DEVCAP_PAPERNAME_CHARS, list[i].name,
                    DEVCAP_PAPERNAME_CHARS * sizeof(WCHAR));
      return (DWORD)count;
    case DC_PAPERSIZE:
      for (INT i = 0; i < count; ++i) {
        const LONG pair[2] = {list[i].width, list[i].length};
        std::memcpy((BYTE*)output + (size_t)i * sizeof pair, pair, sizeof pair);
      }
      return (DWORD)count;
    case DC_PAPERS:
      for (INT i = 0; i < count; ++i) std::memcpy((WORD*)output + i, &list[i].number, sizeof(WORD));
      return (DWORD)count;
    default: {
      // A paper whose size is unknown (a user-defined paper without form)
      // has no extent.
      LONG w = -1, l = -1;
      // Width and length are judged separately, so the result may match no single paper: 2100 x
      // 2970 and 1480 x 4000 have the minimum 1480 x 2970. A value of -1 marks that nothing has
      // been found yet.
      for (const DevCapPaper& p : list) {
        if (p.width <= 0 || p.length <= 0) continue;
        if (w < 0 || (capability == DC_MINEXTENT ? p.width < w : p.width > w)) w = p.width;
        if (l < 0 || (capability == DC_MINEXTENT ? p.length < l : p.length > l)) l = p.length;
      }
      if (w < 0) return kFailed;
      // Width goes into the low word and length into the high one: 2100 x 2970 gives 0x0B9A0834.
      return (DWORD)MAKELONG(w, l);
    }
  }
}

DWORD bins(HANDLE hPrinter, WORD capability, LPVOID output, WORD flags, LPVOID devmode, LPVOID printerData,
           CdddHandle* cddd) {
  if (!has(flags, kAll)) return kFailed;
  INT count = local_GetDDDBinInfo(hPrinter, cddd, devmode, printerData, nullptr);
  // Unlike papers, a count of 0 is a valid answer here, as constraints may rule out every bin;
  // only a negative count is a failure.
  if (count < 0) return kFailed;
  if (!output) return (DWORD)count;
  std::vector<DevCapBin> list((size_t)count);
  if (count && local_GetDDDBinInfo(hPrinter, cddd, devmode, printerData, list.data()) != count)
    return kFailed;
  for (INT i = 0; i < count; ++i) {
    if (capability == DC_BINS)
      std::memcpy((WORD*)output + i, &list[i].value, sizeof(WORD));
    else
      std::memcpy((WCHAR*)output + (size_t)i * DEVCAP_BINNAME_CHARS, list[i].name,
                  DEVCAP_BINNAME_CHARS * sizeof(WCHAR));
  }
  return (DWORD)count;
}

DWORD enumResolutions(HANDLE, WORD, LPVOID output, WORD flags, LPVOID, LPVOID, CdddHandle* cddd) {
  if (!has(flags, DEVCAP_HAVE_DDD)) return kFailed;
  INT count = resolutions(cddd, nullptr);
  if (count <= 0 || !output) return count <= 0 ? kFailed : (DWORD)count;
  // The pairs are gathered in a buffer of their own first, so a read that fails halfway leaves
  // `output` untouched.
  std::vector<LONG> pairs(2 * (size_t)count);
  if (resolutions(cddd, pairs.data()) != count) return kFailed;
  std::memcpy(output, pairs.data(), pairs.size() * sizeof(LONG));
  return (DWORD)count;
}

DWORD trueType(HANDLE, WORD, LPVOID, WORD, LPVOID, LPVOID, CdddHandle*) { return 6; }

DWORD local_DC_VERSION(HANDLE, WORD, LPVOID, WORD flags, LPVOID devmode, LPVOID printerData, CdddHandle*) {
  DWORD v = 0;
  // The flag is tested, not the pointer: `devmode` may point to a record whose preparation failed.
  if (!has(flags, DEVCAP_HAVE_DEVMODE))
    return startup_GetBuild() == STARTUP_BUILD_NT4 ? kVersionWithoutDevmodeNT4 : kVersionWithoutDevmode;
  return readNumber(DDMID_SPEC_VERSION, devmode, printerData, &v) ? v : kFailed;
}

DWORD driver(HANDLE, WORD, LPVOID, WORD flags, LPVOID devmode, LPVOID printerData, CdddHandle*) {
  DWORD v = 0;
  if (!has(flags, DEVCAP_HAVE_DEVMODE)) return YNLDEVMODE_DRIVER_VERSION;
  // The cast keeps the low 16 bits, so a version that was widened with its sign does not return
  // set high bits.
  return readNumber(DDMID_DM_DRIVER_VERSION, devmode, printerData, &v) ? (WORD)v : kFailed;
}

DWORD size(HANDLE, WORD, LPVOID, WORD flags, LPVOID devmode, LPVOID printerData, CdddHandle*) {
  DWORD v = 0;
  // Without a prepared record the answer is the size of the driver's own layout; `extra` does the
  // same for the private part.
  if (!has(flags, DEVCAP_HAVE_DEVMODE)) return YNLDEVMODE_PUBLIC_SIZE;
  return readNumber(DDMID_SIZE, devmode, printerData, &v) ? v : kFailed;
}

DWORD extra(HANDLE, WORD, LPVOID, WORD flags, LPVOID devmode, LPVOID printerData, CdddHandle*) {
  DWORD v = 0;
  if (!has(flags, DEVCAP_HAVE_DEVMODE)) return YNLDEVMODE_PRIVATE_SIZE;
  return readNumber(DDMID_DRIVER_EXTRA, devmode, printerData, &v) ? v : kFailed;
}

DWORD fields(HANDLE, WORD, LPVOID, WORD flags, LPVOID devmode, LPVOID printerData, CdddHandle* cddd) {
  DWORD v = 0;
  // Three sources in falling order of detail: the record's own field mask, the mask derived from
  // the model, and a fixed mask when there is no model data either.
  if (has(flags, DEVCAP_HAVE_DEVMODE))
    return readNumber(DDMID_FIELDS, devmode, printerData, &v) ? v : kFailed;
  if (!has(flags, DEVCAP_HAVE_DDD)) return 0x1FF13;
  return cdmGetFields(cddd, &v, CDM_FIELDS_ACCEPT) ? v : kFailed;
}

DWORD copies(HANDLE, WORD, LPVOID, WORD flags, LPVOID, LPVOID, CdddHandle* cddd) {
  // Without model data a fixed limit is returned, where most other model queries fail.
  if (!has(flags, DEVCAP_HAVE_DDD)) return 9999;
  WORD n = 0;
  return ddd_GetPrinterInfo_orderedItem(cddd->pPrimary, kItemCopies, 2, 0, &n) == DDD_SUCCESS ? n : kFailed;
}

DWORD duplex(HANDLE, WORD, LPVOID, WORD flags, LPVOID devmode, LPVOID printerData, CdddHandle*) {
  if (!has(flags, DEVCAP_HAVE_DEVMODE | DEVCAP_HAVE_PRINTERDATA)) return kFailed;
  // An option that cannot be read is reported as not fitted, not as a failure.
  return isSet(DDMID_OPT_DUPLEX, devmode, printerData) ? 1 : 0;
}

DWORD orientation(HANDLE, WORD, LPVOID, WORD, LPVOID, LPVOID, CdddHandle*) { return 90; }

DWORD fileDependencies(HANDLE, WORD, LPVOID output, WORD, LPVOID, LPVOID, CdddHandle*) {
  // No dependent files are reported. The count is 0 and the text is just a terminator, so `output`
  // needs room for one character.
  if (output) *(WCHAR*)output = 0;
  return 0;
}

DWORD colourDevice(HANDLE, WORD, LPVOID, WORD flags, LPVOID, LPVOID, CdddHandle* cddd) {
  if (!has(flags, DEVCAP_HAVE_DDD)) return kFailed;
  BYTE colour = 0;
  if (ddd_GetPrinterInfo_orderedItem(cddd->pPrimary, kItemColour, 1, 0, &colour) != DDD_SUCCESS)
    return kFailed;
  // Only the three known codes are answered; another code is a failure and not taken for a
  // monochrome device.
  if (colour == 1) return 0;
  if (colour == 2 || colour == 18) return 1;
  return kFailed;
}

DWORD mediaReady(HANDLE, WORD, LPVOID output, WORD flags, LPVOID, LPVOID, CdddHandle* cddd) {
  if (!has(flags, DEVCAP_HAVE_DDD)) return kFailed;
  // The answer is the model's list of paper options; no tray or printer state is consulted.
  const DWORD count = paperCount(cddd);
  if (!count) return kFailed;
  for (DWORD i = 0; output && i < count; ++i) {
    LPWSTR name = nullptr;
    if (ddd_GetNameFromDDD(cddd->pPrimary, cddd->pCompanion, DDD_CAT_OPTION_DM, DDMID_PAPER_SIZE,
                           (WORD)(i + 1), &name) != DDD_SUCCESS)
      return kFailed;
    // Cleared for each name, so the rest of the fixed-width field is zero in the output.
    WCHAR entry[DEVCAP_PAPERNAME_CHARS] = {};
    wtext_CopyField(entry, DEVCAP_PAPERNAME_CHARS, name);
    void* n = name;
    ddd_Free(&n, 0);
    std::memcpy((WCHAR*)output + (size_t)i * DEVCAP_PAPERNAME_CHARS, entry, sizeof entry);
  }
  return count;
}

// Answers both DC_PRINTRATE and DC_PRINTRATEPPM with one number, which fits because printRateUnit
// gives pages per minute as the unit.
DWORD printRate(HANDLE, WORD, LPVOID, WORD flags, LPVOID, LPVOID, CdddHandle* cddd) {
  if (!has(flags, DEVCAP_HAVE_DDD)) return kFailed;
  WORD rate = 0;
  return ddd_GetPrinterInfo_orderedItem(cddd->pPrimary, kItemPrintRate, 2, 0, &rate) == DDD_SUCCESS ? rate
                                                                                                    : kFailed;
}

DWORD printRateUnit(HANDLE, WORD, LPVOID, WORD, LPVOID, LPVOID, CdddHandle*) { return PRINTRATEUNIT_PPM; }

DWORD staple(HANDLE, WORD, LPVOID, WORD flags, LPVOID devmode, LPVOID printerData, CdddHandle*) {
  if (!has(flags, DEVCAP_HAVE_DDD | DEVCAP_HAVE_PRINTERDATA)) return kFailed;
  DWORD unit = 0, on = 0;
  // Both settings must be exactly 1, where duplex accepts any value but 0. An unreadable setting
  // gives 0, not a failure.
  return readNumber(DDMID_OPT_STAPLE, devmode, printerData, &unit) && unit == 1 &&
                 readNumber(DDMID_STAPLE_INSTALLED, devmode, printerData, &on) && on == 1
             ? 1
             : 0;
}

DWORD collate(HANDLE, WORD, LPVOID, WORD, LPVOID, LPVOID, CdddHandle*) {
  return osVer_IsWindowsXPorLater() ? 1 : kFailed;
}

}  // namespace

// Rows are searched in order up to the one with a null function. Their position matters: the NT
// 4.0 table is the leading part up to DC_MAXEXTENT, so a row added before that one also appears
// there. The two assertions on the row counts must be changed along with the table.
constexpr DevCapRow capFuncTbl[] = {
    {DC_PAPERNAMES, papers},
    {DC_PAPERSIZE, papers},
    {DC_PAPERS, papers},
    {DC_BINS, bins},
    {DC_BINNAMES, bins},
    {DC_ENUMRESOLUTIONS, enumResolutions},
    {DC_TRUETYPE, trueType},
    {DC_VERSION, local_DC_VERSION},
    {DC_DRIVER, driver},
    {DC_SIZE, size},
    {DC_EXTRA, extra},
    {DC_FIELDS, fields},
    {DC_COPIES, copies},
    {DC_DUPLEX, duplex},
    {DC_ORIENTATION, orientation},
    {DC_FILEDEPENDENCIES, fileDependencies},
    {DC_MINEXTENT, papers},
    {DC_MAXEXTENT, papers},
    {DC_COLORDEVICE, colourDevice},
    {DC_MEDIAREADY, mediaReady},
    {DC_PRINTRATE, printRate},
    {DC_PRINTRATEPPM, printRate},
    {DC_PRINTRATEUNIT, printRateUnit},
    {DC_STAPLE, staple},
    {DC_COLLATE, collate},
    {0, nullptr},
};

namespace {

constexpr size_t rowCount(const DevCapRow* table) {
  size_t n = 0;
  while (table[n].func) ++n;
  return n;
}
static_assert(rowCount(capFuncTbl) == 25);

// NT 4.0 knows none of the capabilities after DC_MAXEXTENT (colour device,
// media ready, print rate, stapling, collation): its table is the full one's
// rows up to that one, taken from it and ended like it.
constexpr size_t rowsThrough(WORD capability) {
  // Adds 1 to include the row found: DC_MAXEXTENT is at index 17, giving 18 rows. If the
  // capability were absent the count would run to the closing row, which the assertion below would
  // catch.
  size_t n = 0;
  while (capFuncTbl[n].func && capFuncTbl[n].capability != capability) ++n;
  return n + 1;
}
constexpr size_t kNt4Rows = rowsThrough(DC_MAXEXTENT);
static_assert(kNt4Rows == 18);

// Built at compile time with one extra row for the null function that ends the search. The array
// lives as long as the program, so the pointer taken from it stays valid.
constexpr auto kNt4Table = [] {
  std::array<DevCapRow, kNt4Rows + 1> rows{};
  for (size_t i = 0; i < kNt4Rows; ++i) rows[i] = capFuncTbl[i];
  rows[kNt4Rows] = {0, nullptr};
  return rows;
}();

}  // namespace

const DevCapRow* const capFuncTblNT4 = kNt4Table.data();

const DevCapRow* DevCap_GetTable(void) {
  return startup_GetBuild() == STARTUP_BUILD_NT4 ? capFuncTblNT4 : capFuncTbl;
}

// Finds the handler in the table of the current build. `flags` tells handlers which of the three
// sources may be used, as the pointers can be non-null when their preparation failed. A capability
// that is not in the table gives DEVCAP_FAILED, for instance DC_COLORDEVICE in the NT 4.0 build.
DWORD DeviceCapabilitiesCom(HANDLE hPrinter, WORD capability, LPVOID output, WORD flags, LPVOID devmode,
                            LPVOID printerData, CdddHandle* cddd) {
  for (const DevCapRow* row = DevCap_GetTable(); row->func; ++row)
    if (row->capability == capability)
      return row->func(hPrinter, capability, output, flags, devmode, printerData, cddd);
  return kFailed;
}

INT local_GetDDDPaperInfo(HANDLE hPrinter, CdddHandle* cddd, LPVOID printerData, DevCapPaper* list) {
  if (!cddd) return -1;
  const DWORD count = paperCount(cddd);
  // The upper bound is needed because the position is passed on as a 16-bit number.
  if (count == 0 || count > 0xFFFF) return -1;
  // Counting alone needs neither the forms nor the printer data, so it ends before both; the later
  // call with a list can still fail.
  if (!list) return (INT)count;
  Forms forms(hPrinter);
  for (DWORD i = 0; i < count; ++i) {
    DevCapPaper& e = list[i];
    e = {};
    DddRecordHolder item, paper;
    WORD kind = 0;
    // Two steps lead to the paper: position to option item, then item to the record it refers to,
    // which must be of the paper category. One failure drops the whole list, since a gap would
    // shift the entries against the count.
    if (ddma_GetItemDataX(TRUE, cddd->pPrimary, cddd->pCompanion, DDMID_PAPER_SIZE, (WORD)(i + 1), &kind,
                          &item.record) != DDD_SUCCESS ||
        ddma_GetRefDataX(TRUE, cddd->pPrimary, cddd->pCompanion, item.record, &kind, &paper.record) !=
            DDD_SUCCESS ||
        kind != DDD_CAT_PAPER)
      return -1;
    const auto* p = (const DddPaper*)paper.record;
    const WORD id = p->hdr.wID;
    if (qmLib_IsUsrDefPaper(id)) {
      // The slot's name is kept in the printer data, so without it a user-defined paper cannot be
      // described.
      if (!printerData || !userPaper(forms, printerData, id, &e)) return -1;
      continue;
    }
    e.width = p->paperLower.x;
    e.length = p->paperLower.y;
    wtext_CopyField(e.name, DEVCAP_PAPERNAME_CHARS, ddd_GetNameFromData(item.record));
    // A paper built into the system keeps its own identifier. Any other is numbered by its
    // position in the forms list, or 0 when no form has its name.
    if (IsSystemBuiltinPaperID(hPrinter, id))
      e.number = id;
    else
      e.number = (WORD)forms.find(p->pName);
  }
  return (INT)count;
}

INT local_GetDDDBinInfo(HANDLE hPrinter, CdddHandle* cddd, LPVOID devmode, LPVOID printerData,
                        DevCapBin* list) {
  if (!cddd || !devmode || !printerData) return -1;
  std::vector<Choice> sources, trays;
  if (!choices(cddd, DDMID_DEFAULT_SOURCE, &sources) || !choices(cddd, DDMID_INPUT_TRAY, &trays)) return -1;
  // The value decides under which setting a source is checked below: one shared with an input tray
  // goes as DDMID_INPUT_TRAY, the rest as DDMID_DEFAULT_SOURCE.
  for (Choice& s : sources)
    for (const Choice& t : trays)
      if (s.value == t.value) s.marked = true;
  ConstInfo* info = const_AllocConstData();
  if (!info) return -1;
  INT count = 0;
  for (Choice& s : sources) {
    // The check gets a copy, so the value reported later is the model's even if the call changes
    // its argument.
    WORD value = s.value;
    const WORD id = s.marked ? DDMID_INPUT_TRAY : DDMID_DEFAULT_SOURCE;
    const WORD type = s.marked ? DDMT_WORD : DDMT_SHORT;
    // Asks for each source whether it can be chosen with the settings in `devmode` and
    // `printerData`. The counting call runs the same checks, so both calls need the same settings
    // to agree on the count.
    if (const_UpdateConstDataX(CNST_MODE_INTERACTIVE, hPrinter, cddd, devmode, printerData, nullptr, id, type,
                               &value, info, nullptr, 0) != CNST_OK) {
      const_FreeConstData(info);
      return -1;
    }
    // Sources that are disabled or hidden are neither listed nor counted, so entries in `list`
    // close up and `count`, not the loop position, is the index.
    if (info->wAction == CNST_ACT_DISABLE || info->wAction == CNST_ACT_HIDE) continue;
    if (list) {
      list[count].value = s.value;
      wtext_CopyField(list[count].name, DEVCAP_BINNAME_CHARS + 1, s.name);
    }
    ++count;
  }
  const_FreeConstData(info);
  return count;
}

// Gathers the model, a driver DEVMODE and the printer data, then lets the table answer. A step
// that fails only withholds its flags, so questions that need less are still answered, such as
// DC_VERSION with its fixed value.
DWORD DrvDeviceCapabilities(HANDLE hPrinter, LPWSTR, WORD capability, LPVOID output, LPDEVMODEW devmode) {
  WORD flags = 0;
  CdddHandle* cddd = cddd_Open(hPrinter);
  if (cddd) flags |= DEVCAP_HAVE_DDD;
  LPVOID dm = dmCreateYNLDEVMODE(0);
  LPVOID pd = GlobalAlloc(GPTR, PD_BLOCK_SIZE);
  if (cddd && dm && pd) {
    DWORD room = YNLDEVMODE_SIZE;
    INT converted = 0;
    LPVOID env = wNTc_MakeEnvironment(hPrinter, cddd, dm, &room, &converted);
    // The returned environment serves only as a sign of success and is freed at once; the
    // conversion's effect is in `dm`.
    const bool ready = env && pd_GetPrinterData(hPrinter, pd, cddd);
    if (env) GlobalFree(env);
    if (ready) {
      // Without a DEVMODE from the application there is nothing to merge, and the record stands as
      // it is.
      bool merged = !devmode;
      if (devmode) {
        // The application's DEVMODE is read within its own sizes only: its
        // public part and its private part, each into its place of a
        // whole record.
        std::vector<BYTE> source(YNLDEVMODE_SIZE, 0);
        // Both lengths are capped at the driver's own layout, so a larger DEVMODE cannot overrun
        // the record and a shorter one leaves zeros behind it.
        const DWORD pub = devmode->dmSize < YNLDEVMODE_PUBLIC_SIZE ? devmode->dmSize : YNLDEVMODE_PUBLIC_SIZE;
        const DWORD priv = devmode->dmDriverExtra < YNLDEVMODE_PRIVATE_SIZE ? devmode->dmDriverExtra
                                                                            : YNLDEVMODE_PRIVATE_SIZE;
        std::memcpy(source.data(), devmode, pub);
        // Read from the application's own dmSize but written at the driver's fixed offset: with
        // dmSize 188 and 40 extra bytes, bytes 188 to 227 go to the start of the private part.
        std::memcpy(source.data() + YNLDEVMODE_PUBLIC_SIZE, (const BYTE*)devmode + devmode->dmSize, priv);
        merged = cdm_ModifyDevmode(cddd, dm, source.data(), pd, hPrinter, 16) != 0;
      }
      // The two flags are set together, since the merge works on both records and a failure leaves
      // neither fit to answer from.
      if (merged) flags |= DEVCAP_HAVE_DEVMODE | DEVCAP_HAVE_PRINTERDATA;
    }
  }
  // Must come before the releases below, as handlers read all three objects.
  DWORD result = DeviceCapabilitiesCom(hPrinter, capability, output, flags, dm, pd, cddd);
  if (dm) dmDeleteYNLDEVMODE(dm);
  if (pd) GlobalFree(pd);
  if (cddd) cddd_Close(cddd);
  return result;
}

BOOL DrvQueryColorProfile(HANDLE hPrinter, LPDEVMODEW devmode, ULONG queryMode, LPVOID buffer, ULONG* size,
                          ULONG* flags) {
  if (!hPrinter || !devmode || !buffer || !size || !flags || queryMode != QCP_DEVICEPROFILE) return FALSE;
  CdddHandle* cddd = cddd_Open(hPrinter);
  if (!cddd) return FALSE;
  LPWSTR name = nullptr;
  const bool read =
      ddd_GetPrinterInfo_orderedString(cddd->pPrimary, kItemProfile, 0, &name) == DDD_SUCCESS && name;
  // The handle can be closed already because the name is a block of its own, released with
  // GlobalFree on every path below.
  cddd_Close(cddd);
  if (!read) {
    if (name) GlobalFree(name);
    return FALSE;
  }
  size_t chars = 0;
  while (name[chars]) ++chars;
  // Size in bytes with the terminator: a name of 5 characters needs 12.
  const ULONG needed = (ULONG)((chars + 1) * sizeof(WCHAR));
  BOOL ok = FALSE;
  // `size` works both ways: the caller gives the room and, if it is too small, gets back the bytes
  // needed along with ERROR_INSUFFICIENT_BUFFER and FALSE, so it can call again.
  if (*size < needed) {
    *size = needed;
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
  } else {
    // The buffer receives the profile's file name and not its contents, which the flag set next
    // tells the caller.
    std::memcpy(buffer, name, needed);
    *flags = QCP_PROFILEDISK;
    ok = TRUE;
  }
  GlobalFree(name);
  return ok;
}

BOOL DevCap_SetDeviceCapability(HANDLE hPrinter, LPVOID printerData) {
  if (!hPrinter || !printerData) return FALSE;
  // NT 4.0 has no directory service to publish the capabilities to.
  if (startup_GetBuild() == STARTUP_BUILD_NT4) return TRUE;
  // The null devmode works because the installed options are read from the printer data.
  BYTE duplexSupported = isSet(DDMID_OPT_DUPLEX, nullptr, printerData) ? 1 : 0;
  DWORD on = 0;
  // Wider than the `staple` handler: a finisher counts as well as a stapling unit, and any value
  // but 0 will do for either. The installed setting must still be exactly 1.
  BYTE stapleSupported =
      (isSet(DDMID_OPT_STAPLE, nullptr, printerData) || isSet(DDMID_OPT_FINISHER, nullptr, printerData)) &&
              readNumber(DDMID_STAPLE_INSTALLED, nullptr, printerData, &on) && on == 1
          ? 1
          : 0;
  // Both values are written before either result is looked at, so FALSE can mean that one of them
  // was stored.
  const DWORD a =
      SetPrinterDataExW(hPrinter, u"DsDriver", u"printDuplexSupported", REG_BINARY, &duplexSupported, 1);
  const DWORD b =
      SetPrinterDataExW(hPrinter, u"DsDriver", u"printStaplingSupported", REG_BINARY, &stapleSupported, 1);
  return a == ERROR_SUCCESS && b == ERROR_SUCCESS;
}
