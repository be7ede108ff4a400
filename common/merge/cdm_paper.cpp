// The paper correction: a paper that both the device and the spooler know.
#include <cstring>
#include <memory>
#include <string>

#include "core/wtext.h"
#include "defaults/cdm_defaults.h"
#include "devmode/devmode.h"
#include "forms/forms.h"
#include "merge/cdm_merge.h"
#include "merge/merge_internal.h"
#include "settings/setting_ids.h"

using merge::getNumber;
using merge::getSigned;
using merge::setNumber;

namespace {

constexpr WORD kFirstUserPaper = 262;

// The form list is a global block, so the smart pointer must release it with GlobalFree instead of
// delete.
struct FormsDeleter {
  void operator()(FORM_INFO_1W* p) const { GlobalFree(p); }
};
using Forms = std::unique_ptr<FORM_INFO_1W, FormsDeleter>;

void setName(CdmPaperDesc* d, LPCWSTR name) {
  // Clearing the whole array first leaves no remains of an earlier, longer name behind the new
  // one.
  std::memset(d->formName, 0, sizeof d->formName);
  wtext_Copy(d->formName, 32, name);
}

// Exact comparison, including case. A null name equals nothing, not even another null.
bool sameName(LPCWSTR a, LPCWSTR b) {
  if (!a || !b) return false;
  while (*a && *a == *b) ++a, ++b;
  return *a == *b;
}

// Form sizes come in micrometres.
WORD formWidth(const FORM_INFO_1W& f) { return (WORD)(f.Size.cx / 100); }
// Division by 100 gives the 0.1 mm units of the DEVMODE: 297000 becomes 2970. Fractions are cut
// off.
WORD formLength(const FORM_INFO_1W& f) { return (WORD)(f.Size.cy / 100); }

bool deviceKnowsName(CdddHandle* cddd, LPCWSTR name) {
  if (!name || !name[0]) return false;
  CdddPaperKey key = {0, 0, 0, (LPWSTR)name}, answer = {};
  WORD err = 0;
  if (!cdddSamePaper(cddd, DDMID_PAPER_SIZE, CDDD_SAME_PAPER_NAME, &key, &answer, &err)) return false;
  // Only the yes or no is wanted, but a successful search still fills an answer that has to be
  // released.
  cdddSamePaperFree(&answer);
  return true;
}

// A new copy of the name of the device's paper of that size, or empty.
std::u16string devicePaperOfSize(CdddHandle* cddd, WORD width, WORD length) {
  CdddPaperKey key = {0, width, length, nullptr}, answer = {};
  WORD err = 0;
  if (!cdddSamePaper(cddd, DDMID_PAPER_SIZE, CDDD_SAME_PAPER_SIZE, &key, &answer, &err)) return {};
  // The name is copied before the answer is released, since it is not used after that.
  std::u16string name = answer.pName ? answer.pName : u"";
  cdddSamePaperFree(&answer);
  return name;
}

// The device's custom size range: the imageable range of its first
// user-defined paper widened by that paper's two default margins.
bool withinCustomRange(CdddHandle* cddd, WORD width, WORD length) {
  DWORD id = kFirstUserPaper;
  WORD kind = 0, err = 0;
  void* paper = cdddGetPaperSizeInfo(cddd, DDMID_PAPER_SIZE, &id, &kind, &err);
  // A device without this paper accepts no custom size at all.
  if (!paper) return false;
  bool inside = false;
  DddPOINT *lower = ddd_GetImageableSizeLower(paper), *upper = ddd_GetImageableSizeUpper(paper);
  DddPOINT *m1 = nullptr, *m2 = nullptr;
  if (lower && upper && ddd_GetMarginDefault(paper, &m1, &m2) == DDD_SUCCESS) {
    DWORD dx = (DWORD)m1->x + m2->x, dy = (DWORD)m1->y + m2->y;
    // Both margins of an axis are added to both ends of its range, and the ends count as inside.
    // With a lower limit of 900 and margins of 40 and 40, the smallest paper is 980.
    inside = width >= lower->x + dx && width <= upper->x + dx && length >= lower->y + dy &&
             length <= upper->y + dy;
  }
  cdddGetPaperSizeInfoFree(paper);
  return inside;
}

// 1 when the name begins with one of the user-defined paper names of the
// printer data.
bool isUserPaperName(LPVOID printerData, LPCWSTR name) {
  if (!printerData || !name) return false;
  for (WORD i = 0; i < CDM_DEFINE_NUM; ++i) {
    WORD type = 0;
    DWORD size = 0;
    DWORD_PTR v = 0;
    if (ddm_GetValue((WORD)(DDMID_USER_PAPER_NAME + i), nullptr, printerData, &type, &size, &v) != DDM_OK)
      continue;
    auto user = (LPCWSTR)v;
    // An empty entry must be skipped, because it would count as the beginning of every name.
    if (!user || !user[0]) continue;
    size_t n = 0;
    while (user[n] && user[n] == name[n]) ++n;
    // Reaching the end of the user-defined name means that all of it matched, so "Card" also
    // covers "Card 2". A shorter name stops the loop at its terminator and does not match.
    if (!user[n]) return true;
  }
  return false;
}

void answerForm(const FORM_INFO_1W& f, DWORD pos, CdmPaperDesc* answer) {
  // Paper numbers are list positions counted from 1, so the form at index 8 is paper 9.
  answer->paperSize = (WORD)(pos + 1);
  answer->width = formWidth(f);
  answer->length = formLength(f);
  setName(answer, f.pName);
}

// A form found by number or name: accepted when the system has it built in or
// the device knows its name; else the form bearing the name of a device paper
// of its size; else a custom paper when the device can print its size.
bool acceptForm(CdddHandle* cddd, HANDLE hPrinter, const FORM_INFO_1W* forms, DWORD count, DWORD pos,
                CdmPaperDesc* answer) {
  const FORM_INFO_1W& f = forms[pos];
  if (IsSystemBuiltinPaperID(hPrinter, pos + 1) || deviceKnowsName(cddd, f.pName)) {
    answerForm(f, pos, answer);
    return true;
  }
  std::u16string other = devicePaperOfSize(cddd, formWidth(f), formLength(f));
  if (!other.empty()) {
    // The device's name for that size is looked up in the spooler's list, so the answer still
    // carries a number and name both sides know.
    for (DWORD i = 0; i < count; ++i) {
      if (sameName(forms[i].pName, other.c_str())) {
        answerForm(forms[i], i, answer);
        return true;
      }
    }
  }
  if (withinCustomRange(cddd, formWidth(f), formLength(f))) {
    *answer = {};
    // The answer was cleared just before, so a custom paper leaves with an empty form name;
    // cdmCheckAndModifyPaper relies on this.
    answer->paperSize = DMPAPER_USER;
    answer->width = formWidth(f);
    answer->length = formLength(f);
    return true;
  }
  return false;
}

}  // namespace

// Dimensions take precedence: once they are a key, the number and the name only rank forms of that
// size, and the search ends there. Without them the number is tried first, then the name.
INT cdmSearchPaper(CdddHandle* cddd, HANDLE hPrinter, LPVOID printerData, const CdmPaperDesc* source,
                   DWORD fields, CdmPaperDesc* answer) {
  if (!source || !answer) return 0;
  // The custom number counts only with both dimensions; a missing one leaves the paper to the
  // field bits.
  bool custom = source->paperSize == DMPAPER_USER && source->width && source->length;
  bool sizeKey = custom || (fields & (DM_PAPERLENGTH | DM_PAPERWIDTH));
  bool numberKey = !custom && (fields & DM_PAPERSIZE);
  bool nameKey = !custom && (fields & DM_FORMNAME) && source->formName[0];

  FORM_INFO_1W* raw = nullptr;
  DWORD needed = 0, count = 0;
  // A failed enumeration acts as an empty list: no form can match, but a given size may still pass
  // as a custom paper.
  if (MyEnumForms(hPrinter, &raw, &needed, &count) != 1) count = 0;
  Forms forms(raw);

  if (sizeKey) {
    long pick = -1;
    bool userName = isUserPaperName(printerData, source->formName);
    // Three passes over forms of the right size, from the strictest: the given number, then the
    // given name unless it is user-defined, then any of them. Each also requires that the device
    // knows the form's name, so a matching number alone is not enough.
    for (int pass = 0; pass < 3 && pick < 0; ++pass) {
      for (DWORD i = 0; i < count && pick < 0; ++i) {
        const FORM_INFO_1W& f = raw[i];
        if (!cdddIsSamePaperSize(formWidth(f), formLength(f), source->width, source->length)) continue;
        if (pass == 0 && !(numberKey && i + 1 == source->paperSize)) continue;
        if (pass == 1 && !(fields & DM_FORMNAME && source->formName[0] && !userName &&
                           sameName(f.pName, source->formName)))
          continue;
        if (deviceKnowsName(cddd, f.pName)) pick = (long)i;
      }
    }
    if (pick >= 0) {
      answerForm(raw[pick], (DWORD)pick, answer);
      return 1;
    }
    if (withinCustomRange(cddd, source->width, source->length)) {
      *answer = {};
      answer->paperSize = DMPAPER_USER;
      answer->width = source->width;
      answer->length = source->length;
      return 1;
    }
    return 0;
  }
  // The range check protects the index, as numbers start at 1. A form refused here does not end
  // the search; the name may still find one.
  if (numberKey && source->paperSize >= 1 && source->paperSize <= count) {
    if (acceptForm(cddd, hPrinter, raw, count, source->paperSize - 1u, answer)) return 1;
  }
  if (nameKey) {
    for (DWORD i = 0; i < count; ++i) {
      if (!sameName(raw[i].pName, source->formName)) continue;
      if (acceptForm(cddd, hPrinter, raw, count, i, answer)) return 1;
      // Only the first form with this name is considered, even when it was refused.
      break;
    }
  }
  return 0;
}

INT cdmCheckAndModifyPaper(CdddHandle* cddd, LPVOID destination, LPVOID source, LPVOID printerData,
                           HANDLE hPrinter, DWORD sourceFields) {
  if (!source) return 0;
  // A null destination means correction in place. The source's paper has been copied into from by
  // the time the target is written, so both may be the same DEVMODE.
  LPVOID target = destination ? destination : source;
  CdmPaperDesc from = {};
  INT size = 0, length = 0, width = 0;
  DWORD widthLength = 0;
  if (!getSigned(DDMID_PAPER_LENGTH, source, printerData, &length) ||
      !getSigned(DDMID_PAPER_WIDTH, source, printerData, &width) ||
      !getSigned(DDMID_PAPER_SIZE, source, printerData, &size))
    return 0;
  WORD type = 0;
  DWORD bytes = 0;
  DWORD_PTR name = 0;
  if (ddm_GetValue(DDMID_FORM_NAME, source, printerData, &type, &bytes, &name) != DDM_OK) return 0;
  getNumber(DDMID_PAPER_WIDTH_LENGTH, source, printerData, &widthLength);
  from.paperSize = (WORD)size;
  from.width = (WORD)width;
  from.length = (WORD)length;
  setName(&from, (LPCWSTR)name);

  CdmPaperDesc found = {};
  if (cdmSearchPaper(cddd, hPrinter, printerData, &from, sourceFields, &found)) {
    if (!setNumber(DDMID_PAPER_LENGTH, target, printerData, found.length) ||
        !setNumber(DDMID_PAPER_WIDTH, target, printerData, found.width) ||
        !setNumber(DDMID_PAPER_SIZE, target, printerData, found.paperSize))
      return 0;
    // A custom paper has no form name to write; the old text stays, but its field bit is cleared
    // below.
    if (found.formName[0]) {
      LPCWSTR p = found.formName;
      if (!cdm_SetValue(DDMID_FORM_NAME, target, printerData, -1, DDMT_STRING, &p)) return 0;
    }
    DWORD fields = 0;
    if (!getNumber(DDMID_FIELDS, target, printerData, &fields)) return 0;
    // The name and number bits are added only when the source had them, while found dimensions are
    // marked on request or for a custom paper. A source with name and number that resolves to a
    // custom size ends with number, length and width marked and the name unmarked.
    fields |= sourceFields & (DM_FORMNAME | DM_PAPERSIZE);
    if (widthLength) fields |= DM_PAPERLENGTH | DM_PAPERWIDTH;
    if (found.paperSize == DMPAPER_USER) {
      fields |= DM_PAPERLENGTH | DM_PAPERWIDTH;
      fields &= ~DM_FORMNAME;
    }
    return setNumber(DDMID_FIELDS, target, printerData, fields) ? 1 : 0;
  }
  if (destination) return 1;  // an unknown paper leaves the destination's own

  // In place: the printer's own default paper.
  DWORD needed = 0;
  // The first call only asks for the size of the buffer; the second fills it.
  GetPrinterW(hPrinter, 2, nullptr, 0, &needed);
  if (!needed) return 0;
  auto* info = (PRINTER_INFO_2W*)GlobalAlloc(GPTR, needed);
  if (!info) return 0;
  INT ok = 0;
  if (GetPrinterW(hPrinter, 2, (LPBYTE)info, needed, &needed) && info->pDevMode) {
    const DEVMODEW* d = info->pDevMode;
    WCHAR formName[CCHFORMNAME] = {};
    std::memcpy(formName, d->dmFormName, sizeof formName);
    // dmFormName is a fixed array that may be filled to its last character, so the copy is
    // terminated by force.
    formName[CCHFORMNAME - 1] = 0;
    LPCWSTR p = formName;
    // The casts keep large sizes positive: 40000 is held in the signed member as -25536 and would
    // otherwise be sign-extended. The chain stops at the first failed write.
    ok = setNumber(DDMID_PAPER_SIZE, target, printerData, (WORD)d->dmPaperSize) &&
         setNumber(DDMID_PAPER_LENGTH, target, printerData, (WORD)d->dmPaperLength) &&
         setNumber(DDMID_PAPER_WIDTH, target, printerData, (WORD)d->dmPaperWidth) &&
         cdm_SetValue(DDMID_FORM_NAME, target, printerData, -1, DDMT_STRING, &p);
  }
  GlobalFree(info);
  return ok;
}

// Finds the form name for the number, writes it, and lets the search by name correct the rest. The
// name comes from the driver's own definitions first, then from the device.
INT cdmConvertPaperSize_NT(CdddHandle* cddd, HANDLE hPrinter, LPVOID devmode, LPVOID printerData) {
  INT size = 0;
  if (!devmode || !getSigned(DDMID_PAPER_SIZE, devmode, printerData, &size)) return 0;
  WCHAR name[32] = {};
  WORD paper = (WORD)size;
  WORD widthId = 0, lengthId = 0, nameId = 0;
  if (cdmSearchDefineId(&paper, DDMT_WORD, &widthId, &lengthId, &nameId, name)) {
    LPCWSTR p = name;
    if (!cdm_SetValue(DDMID_FORM_NAME, devmode, printerData, -1, DDMT_STRING, &p)) return 0;
  } else if (IsSystemBuiltinPaperID(hPrinter, paper)) {
    // The system's own papers need no name beforehand: they are searched by number, and the
    // correction writes the form name.
    return cdmCheckAndModifyPaper(cddd, nullptr, devmode, printerData, hPrinter, DM_PAPERSIZE);
  } else {
    WORD err = 0;
    LPWSTR deviceName = nullptr;
    CdddPaperKey key = {paper, 0, 0, nullptr}, answer = {};
    if (!cdddSamePaper(cddd, DDMID_PAPER_SIZE, CDDD_SAME_PAPER_ID, &key, &answer, &err)) return 0;
    deviceName = answer.pName;
    LPCWSTR p = deviceName ? deviceName : u"";
    // The name belongs to the answer, so it is stored before the answer is released.
    bool ok = cdm_SetValue(DDMID_FORM_NAME, devmode, printerData, -1, DDMT_STRING, &p);
    cdddSamePaperFree(&answer);
    if (!ok) return 0;
  }
  // Only the name is passed as a key, so the old number is not matched against the spooler's list.
  // Paper 256 with both dimensions is still searched by size.
  return cdmCheckAndModifyPaper(cddd, nullptr, devmode, printerData, hPrinter, DM_FORMNAME);
}
