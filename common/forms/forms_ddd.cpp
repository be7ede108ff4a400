// The match between spooler forms and the papers of the device data.
#include <cstring>
#include <string>

#include "cddd/cddd.h"
#include "dddquery/ddd_query.h"
#include "forms/forms.h"

namespace {

// One paper of the device data: its paper number and, when asked for, the
// name of its paper record (a new string). Answers the device-data status:
// 0, 2 past the last paper, anything else a failure.
WORD local_GetDDDPaper(CdddHandle* cddd, WORD index, WORD* paperNumber, std::u16string* name) {
  LPWSTR itemName = nullptr;
  void* value = nullptr;
  WORD type = 0;
  WORD st = ddma_GetNameAndDEVMODE(cddd->pPrimary, cddd->pCompanion, FORM_PAPER_SETTING, index, &itemName,
                                   &value, &type);
  if (st) return st;
  WORD number = 0;
  if (value) std::memcpy(&number, value, sizeof number);  // the paper number is a 16-bit DEVMODE value
  *paperNumber = number;
  ddd_Free((void**)&itemName, 0);
  ddd_Free(&value, 0);
  if (!name) return 0;
  WORD kind = 0;
  void* item = nullptr;
  void* paper = nullptr;
  st = ddma_GetItemDataX(TRUE, cddd->pPrimary, cddd->pCompanion, FORM_PAPER_SETTING, index, &kind, &item);
  if (!st) st = ddma_GetRefDataX(TRUE, cddd->pPrimary, cddd->pCompanion, item, &kind, &paper);
  if (!st) {
    LPCWSTR n = ddd_GetNameFromData(paper);
    *name = n ? std::u16string(n) : std::u16string();
  }
  if (paper) ddd_Free(&paper, 0xFFFF);
  if (item) ddd_Free(&item, 0xFFFF);
  return st;
}

// Walks the papers until one passes the test: 1 found, 2 at the end, and
// for any other failure of the device data 2 as well, or 10 when memory ran
// out (a failure is never reported as found).
template <class Match>
WORD local_FindPaper(HANDLE hPrinter, bool withName, Match match) {
  CdddHandle* cddd = cddd_Open(hPrinter);
  if (!cddd) return FORM_RESULT_END;
  WORD result = FORM_RESULT_END;
  for (WORD index = 1; index != 0; ++index) {
    WORD number = 0;
    std::u16string name;
    WORD st = local_GetDDDPaper(cddd, index, &number, withName ? &name : nullptr);
    if (st) {
      result = st == 4 ? FORM_RESULT_BADARG : FORM_RESULT_END;
      break;
    }
    if (match(number, name)) {
      result = FORM_RESULT_FOUND;
      break;
    }
  }
  cddd_Close(cddd);
  return result;
}

}  // namespace

BOOL CheckPaperIDinDDD(HANDLE hPrinter, WORD paperNumber) {
  if (!hPrinter) return FALSE;
  return local_FindPaper(hPrinter, false, [&](WORD n, const std::u16string&) { return n == paperNumber; }) ==
         FORM_RESULT_FOUND;
}

WORD form_GetPaperIDByFormID(HANDLE hPrinter, DWORD formIndex, WORD* paperNumber) {
  if (!paperNumber) return FORM_RESULT_BADARG;
  *paperNumber = 0;
  if (!hPrinter || !formIndex) return FORM_RESULT_BADARG;
  if (formIndex <= 0xFFFF && IsSystemBuiltinPaperID(hPrinter, formIndex) &&
      CheckPaperIDinDDD(hPrinter, (WORD)formIndex)) {
    *paperNumber = (WORD)formIndex;
    return FORM_RESULT_FOUND;
  }
  LPWSTR formName = nullptr;
  if (GetDatabaseFormNameByID(hPrinter, formIndex, &formName) != FORM_RESULT_FOUND) return FORM_RESULT_BADARG;
  std::u16string wanted(formName);
  GlobalFree(formName);
  WORD found = 0;
  WORD r = local_FindPaper(hPrinter, true, [&](WORD n, const std::u16string& name) {
    if (name != wanted) return false;
    found = n;
    return true;
  });
  if (r == FORM_RESULT_FOUND) *paperNumber = found;
  return r;
}
