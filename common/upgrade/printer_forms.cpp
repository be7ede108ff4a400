// Registration of the model's papers as forms of the spooler.
#include <cstring>

#include "dddquery/ddd_query.h"
#include "forms/forms.h"
#include "upgrade/upgrade_internal.h"
#include "util/qmlib.h"

namespace {

// The spooler keeps form sizes in thousandths of a millimetre.
constexpr LONG kToMicrometres = 100;
// A user-defined paper is registered at A4 until the user sizes it.
constexpr LONG kUserWidth = 210000, kUserLength = 297000;

// Asks with an empty buffer, so an existing form normally shows up as ERROR_INSUFFICIENT_BUFFER.
// Any other error counts as "no such form".
bool local_FormExists(HANDLE hPrinter, LPCWSTR name) {
  DWORD needed = 0;
  if (GetFormW(hPrinter, const_cast<LPWSTR>(name), 1, nullptr, 0, &needed)) return true;
  return GetLastError() == ERROR_INSUFFICIENT_BUFFER;
}

}  // namespace

// Walks the paper records from index 1 until a query fails or yields no record, which ends the
// loop as success. Forms added before a failure stay registered.
BOOL AddPrinterForms(HANDLE hPrinter, CdddHandle* cddd) {
  if (!hPrinter || !cddd) return FALSE;
  upg::GlobalPtr nameBuffer((BYTE*)GlobalAlloc(GPTR, QMLIB_USRDEFPAP_NAME_CCH * sizeof(WCHAR)));
  if (!nameBuffer) return FALSE;
  auto* userName = reinterpret_cast<LPWSTR>(nameBuffer.get());
  for (WORD index = 1;; ++index) {
    // form.pName may point into this record, so the holder has to live until AddFormW has
    // returned.
    DddRecordHolder holder;
    if (ddd_GetDataByIndexX(TRUE, cddd->pPrimary, cddd->pCompanion, DDD_CAT_PAPER, index, &holder.record) !=
            DDD_SUCCESS ||
        !holder.record)
      break;
    auto* paper = static_cast<DddPaper*>(holder.record);
    const WORD id = paper->hdr.wID;
    if (IsSystemBuiltinPaperID(hPrinter, id)) continue;

    FORM_INFO_1W form{};
    form.Flags = FORM_PRINTER;
    if (qmLib_IsUsrDefPaper(id)) {
      std::memset(userName, 0, QMLIB_USRDEFPAP_NAME_CCH * sizeof(WCHAR));
      if (!qmLib_GetUsrDefPap_DefaultName(qmLib_GetUsrDefPapIndex(id), userName)) continue;
      if (local_FormExists(hPrinter, userName)) continue;  // the user has sized it already
      form.pName = userName;
      form.Size = {kUserWidth, kUserLength};
    } else {
      DddPOINT* lower = ddd_GetPaperLower(paper);
      if (!paper->pName || !lower) continue;
      form.pName = paper->pName;
      // The factor of 100 takes tenths of a millimetre to thousandths: a width of 2100 becomes
      // 210000.
      form.Size = {(LONG)lower->x * kToMicrometres, (LONG)lower->y * kToMicrometres};
    }
    DddPOINT* first = nullptr;
    DddPOINT* second = nullptr;
    if (ddd_GetMarginDefault(paper, &first, &second) == DDD_SUCCESS && first && second) {
      // The first point holds the left and bottom margins, the second the right and top. Right and
      // bottom become positions measured from the top left corner: on a 210000 wide form, a right
      // margin of 50 gives 205000.
      form.ImageableArea.left = (LONG)first->x * kToMicrometres;
      form.ImageableArea.top = (LONG)second->y * kToMicrometres;
      form.ImageableArea.right = form.Size.cx - (LONG)second->x * kToMicrometres;
      form.ImageableArea.bottom = form.Size.cy - (LONG)first->y * kToMicrometres;
    } else {
      form.ImageableArea = {0, 0, form.Size.cx, form.Size.cy};
    }
    // A form that already exists is not an error, so the registration can be repeated.
    if (!AddFormW(hPrinter, 1, (LPBYTE)&form) && GetLastError() != ERROR_FILE_EXISTS) return FALSE;
  }
  return TRUE;
}
