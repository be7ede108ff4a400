#include "ui_cnst_ia.h"

#include <cstring>
#include <memory>
#include <string>

#include "constraint/cnst_msg.h"
#include "core/holders.h"
#include "ddd/ddd.h"
#include "dddquery/ddd_query.h"
#include "settings/ddm_access.h"
#include "startup/startup.h"
#include "ui_data.h"
#include "ui_docprop.h"
#include "ui_text.h"
#include "util/ordered_sprintf.h"
#include "util/qmlib.h"

namespace {

constexpr WORD kOrientation = 7, kUserFirst = 463, kUserPaperName = 5929, kUserPaperWidth = 5889,
               kUserPaperLength = 5909;

struct SetEnd {
  void operator()(PpMgnDefaultSetting* s) const { PpMgn_DefaultSetting_End(s); }
};
using AdminSet = std::unique_ptr<PpMgnDefaultSetting, SetEnd>;

bool readWord(CnstSettings* s, WORD id, DWORD* out) {
  WORD type = 0;
  DWORD size = 0;
  DWORD_PTR v = 0;
  if (ddm_GetValue(id, s->pDevmode, s->pPrinterData, &type, &size, &v) != 0) return false;
  *out = (DWORD)v;
  return true;
}

// The driver's machine key path (device-data printer-info string 33).
GlobalBlock<WCHAR> machineKeyBase(CdddHandle* cddd) {
  LPWSTR raw = nullptr;
  if (!cddd || !cddd->pPrimary || ddd_GetRegistry(cddd->pPrimary, 0, &raw) != DDD_SUCCESS) raw = nullptr;
  return GlobalBlock<WCHAR>(raw);
}

// The user-defined papers: paper records whose lower and upper sizes differ.
int userPapers(CdddHandle* cddd, WORD ids[UICNSTIA_MAX_PAPERS]) {
  if (!cddd || !cddd->pPrimary) return -1;
  int n = 0;
  WORD count = ddd_GetNumOfData(cddd->pPrimary, DDD_CAT_PAPER);
  for (WORD i = 1; i <= count && n < UICNSTIA_MAX_PAPERS; ++i) {
    void* record = nullptr;
    if (ddd_GetDataByIndexX(FALSE, cddd->pPrimary, cddd->pCompanion, DDD_CAT_PAPER, i, &record) !=
            DDD_SUCCESS ||
        !record)
      return -1;
    auto* p = static_cast<DddPaper*>(record);
    if (p->paperLower.x != p->paperUpper.x || p->paperLower.y != p->paperUpper.y) ids[n++] = p->hdr.wID;
    ddd_Free(&record, DDD_KIND_OWN);
  }
  return n;
}

// The NT 4.0 build keeps the user's margins and the built-in ones only:
// setting 463, which chooses between the user's and the administrator's,
// is neither read nor written there.
bool twoTiers() { return startup_GetBuild() == STARTUP_BUILD_NT4; }

bool readUserFirst(CnstSettings* settings, DWORD* userFirst) {
  if (twoTiers()) {
    *userFirst = 1;
    return true;
  }
  return readWord(settings, kUserFirst, userFirst);
}

// The user-defined paper slot of a paper identifier, or -1.
int slotOf(WORD paperId) {
  if (!qmLib_IsUsrDefPaper(paperId)) return -1;
  DWORD slot = qmLib_GetUsrDefPapIndex(paperId);
  return slot < UICNSTIA_MAX_PAPERS ? (int)slot : -1;
}

}  // namespace

INT local_Const_CheckImageableArea(HANDLE printer, CnstSettings* settings, WORD paperId, INT sideOrDim,
                                   const LONG* margins, const DddPOINT* size, PpMgnDefaultSetting* adminSet,
                                   BYTE userFirst, INT mode) {
  if (!settings) return 0;
  DWORD orientation = 0;
  if (!readWord(settings, kOrientation, &orientation)) return 0;
  const bool portrait = orientation == 1;
  LONG m[4];
  DddPOINT paper{};
  bool widthAxis;
  if (mode == 0) {
    if (!margins || sideOrDim < 0 || sideOrDim > 3) return 0;
    if (!cnstUtil_GetPaperSize(settings, paperId, &paper)) return 0;
    memcpy(m, margins, sizeof m);
    widthAxis = (sideOrDim % 2 == 0) == portrait;
  } else {
    if (!size || sideOrDim < 0 || sideOrDim > 1) return 0;
    LONG ui[4];
    GlobalBlock<WCHAR> base = machineKeyBase(settings->hCddd);
    if (PpMgn_GetUiMargin_Priority(printer, paperId, ui, base.get(), adminSet, userFirst,
                                   (WORD)orientation) != PPMGN_OK)
      return 0;
    m[0] = ui[3];
    m[1] = ui[0];
    m[2] = ui[2];
    m[3] = ui[1];
    paper = *size;
    widthAxis = (sideOrDim == 0) == portrait;
  }
  // The sides of the axis: 0 and 2 carry the width in portrait, the length
  // otherwise.
  const bool evenSides = widthAxis == portrait;
  const int64_t sum = evenSides ? (int64_t)m[0] + m[2] : (int64_t)m[1] + m[3];
  const int64_t along = widthAxis ? paper.x : paper.y;
  return sum >= along ? -1 : 1;
}

INT uiCnstIA_UICheckImageableArea(const MsgInfo* msg, const LONG* margins, WORD paperId, INT sideOrDim,
                                  LONG value, INT mode) {
  UiData* uiData = msg ? uiGetUiData(msg->hWnd) : nullptr;
  if (!uiData || !msg->pDevmode || !msg->pPrinterData) return 0;
  CnstSettings settings{uiData->hCddd, msg->pDevmode, msg->pPrinterData};
  LONG m[4] = {};
  DddPOINT size{};
  if (mode == 0) {
    if (!margins || sideOrDim < 0 || sideOrDim > 3) return 0;
    memcpy(m, margins, sizeof m);
    m[sideOrDim] = value;
  } else if (mode == 1) {
    // The other dimension stays as the paper has it now.
    if (sideOrDim < 0 || sideOrDim > 1 || value < 0 || value > 0xFFFF) return 0;
    if (!cnstUtil_GetPaperSize(&settings, paperId, &size)) return 0;
    (sideOrDim == 0 ? size.x : size.y) = (WORD)value;
  } else {
    return 0;
  }
  DWORD userFirst = 0;
  if (!readUserFirst(&settings, &userFirst)) return 0;
  AdminSet set(PpMgn_DefaultSetting_Init(uiData->hPrinter));
  return local_Const_CheckImageableArea(uiData->hPrinter, &settings, paperId, sideOrDim,
                                        mode == 0 ? m : nullptr, mode == 1 ? &size : nullptr, set.get(),
                                        (BYTE)userFirst, mode);
}

INT uiCnstIA_CheckUsrDfnPpr_ImageableArea(HANDLE printer, LPVOID devmode, LPVOID printerData,
                                          CdddHandle* cddd, BYTE userFirst, WORD flags[UICNSTIA_MAX_PAPERS]) {
  if (!flags) return 0;
  memset(flags, 0, sizeof(WORD) * UICNSTIA_MAX_PAPERS);
  WORD ids[UICNSTIA_MAX_PAPERS];
  int n = userPapers(cddd, ids);
  if (n < 0) return 0;
  CnstSettings settings{cddd, devmode, printerData};
  AdminSet set(PpMgn_DefaultSetting_Init(printer));
  INT result = 1;
  for (int i = 0; i < n; ++i) {
    DddPOINT size{};
    if (!cnstUtil_GetPaperSize(&settings, ids[i], &size)) size = DddPOINT{};
    for (INT dim = 0; dim < 2; ++dim) {
      INT r = local_Const_CheckImageableArea(printer, &settings, ids[i], dim, nullptr, &size, set.get(),
                                             userFirst, 1);
      if (r == 0) return 0;
      if (r == -1) {
        flags[i] = ids[i];
        result = -1;
      }
    }
  }
  return result;
}

INT uiCnstIA_SetUsrDfnPprMrgn_Default(HANDLE printer, CnstSettings* settings, INT storeMode,
                                      const WORD flags[UICNSTIA_MAX_PAPERS]) {
  if (!settings || !flags) return 0;
  DWORD orientation = 0;
  if (!readWord(settings, kOrientation, &orientation)) return 0;
  LONG defaults[4];
  if (PpMgn_GetDefaultUiMargin(defaults, (WORD)orientation) != PPMGN_OK) return 0;
  GlobalBlock<WCHAR> base = machineKeyBase(settings->hCddd);
  if (!base) return 0;
  AdminSet set;
  if (twoTiers()) storeMode = 1;
  if (storeMode == 0) {
    set.reset(PpMgn_DefaultSetting_Init(printer));
    if (!set) return 0;
  }
  for (int i = 0; i < UICNSTIA_MAX_PAPERS; ++i) {
    if (!flags[i]) continue;
    SHORT rc = storeMode ? PpMgn_SetUiMargin(printer, flags[i], defaults, base.get(), (WORD)orientation)
                         : PpMgn_DefaultSetting_SetUiMargin(printer, flags[i], defaults, set.get(),
                                                            (WORD)orientation);
    if (rc != PPMGN_OK) return 0;
  }
  if (storeMode == 0 && PpMgn_DefaultSetting_Save(printer, set.get()) != PPMGN_OK) return 0;
  if (twoTiers()) return 1;
  BYTE mode = storeMode ? 1 : 0;
  return CoreDDM_SetValue(settings->pDevmode, settings->pPrinterData, kUserFirst, 8, &mode) == 0 ? 1 : 0;
}

INT uiCnstIA_MkErrMsg_UsrDfnPprIA(HINSTANCE resources, CnstSettings* settings, INT message,
                                  const WORD flags[UICNSTIA_MAX_PAPERS], LPWSTR* text, BOOL append) {
  if (!settings || !flags || !text) return 0;
  bool any = false;
  for (int i = 0; i < UICNSTIA_MAX_PAPERS; ++i) any = any || flags[i];
  if (!any) return 1;
  WCHAR mm[32] = {}, sep[32] = {}, tail[128] = {}, line[256] = {};
  if (LoadStringW(resources, 460, mm, 32) <= 0 ||
      LoadStringW(resources, IDS_FUNC_NAME_SIZE_SEP, sep, 32) <= 0 ||
      LoadStringW(resources, IDS_FUNC_NAME_TAIL, tail, 128) <= 0 ||
      LoadStringW(resources, IDS_RESET_LINE, line, 256) <= 0)
    return 0;
  // Item name: the fourth default margin with one decimal place and the unit.
  LONG defaults[4];
  if (PpMgn_GetDefaultUiMargin(defaults, 1) != PPMGN_OK) return 0;
  LPWSTR number = nullptr;
  if (!uiNumtoStr(&number, 1, TRUE, 4, (DWORD)defaults[3])) return 0;
  std::u16string item = std::u16string(number) + u" " + mm;
  GlobalFree(number);
  std::u16string lines;
  for (int i = 0; i < UICNSTIA_MAX_PAPERS; ++i) {
    if (!flags[i]) continue;
    int slot = slotOf(flags[i]);
    if (slot < 0) return 0;
    WORD type = 0;
    DWORD size = 0;
    DWORD_PTR name = 0, width = 0, length = 0;
    if (ddm_GetValue((WORD)(kUserPaperName + slot), settings->pDevmode, settings->pPrinterData, &type, &size,
                     &name) != 0 ||
        ddm_GetValue((WORD)(kUserPaperWidth + slot), settings->pDevmode, settings->pPrinterData, &type, &size,
                     &width) != 0 ||
        ddm_GetValue((WORD)(kUserPaperLength + slot), settings->pDevmode, settings->pPrinterData, &type,
                     &size, &length) != 0)
      return 0;
    WCHAR func[512] = {}, one[1024] = {};
    OrderedSprintf(func, 512, u"%s (%d%s%d%s) %s", name ? (LPCWSTR)name : u"", (INT)(DWORD)width / 10, sep,
                   (INT)(DWORD)length / 10, mm, tail);
    OrderedSprintf(one, 1024, line, func, item.c_str());
    lines += one;
  }
  if (append && *text) {
    std::u16string all = std::u16string(*text) + lines;
    auto* grown = (LPWSTR)GlobalAlloc(GPTR, (all.size() + 1) * sizeof(WCHAR));
    if (!grown) return 0;
    memcpy(grown, all.c_str(), (all.size() + 1) * sizeof(WCHAR));
    GlobalFree(*text);
    *text = grown;
    return 1;
  }
  if (message == CNST_MSG_BARE_LIST) {
    // Sized to the lines, so that no paper's line is cut.
    *text = (LPWSTR)GlobalAlloc(GPTR, (lines.size() + 1) * sizeof(WCHAR));
    if (!*text) return 0;
    memcpy(*text, lines.c_str(), (lines.size() + 1) * sizeof(WCHAR));
    return 1;
  }
  return CnsMkMsg_MakeMsg(resources, text, (INT)lines.size() + 1024, (UINT)message, lines.c_str()) ? 1 : 0;
}

INT uiComAllConstCheckCreate(HINSTANCE resources, HANDLE printer, CdddHandle* cddd, LPVOID devmode,
                             LPVOID printerData, BOOL solveMode, DWORD checkBits, BOOL userPaperCheck,
                             INT message, LPVOID, HWND window, UiAllConstCheck** result) {
  if (!result) return 0;
  *result = nullptr;
  auto* r = (UiAllConstCheck*)GlobalAlloc(GPTR, sizeof(UiAllConstCheck));
  if (!r) return 0;
  auto fail = [&] {
    uiComAllConstCheckDestroy(&r);
    return 0;
  };
  CnstSettings settings{cddd, devmode, printerData};
  if (checkBits & 0x1) {
    LPWSTR text = nullptr;
    WORD rc =
        const_CheckAndSolveDEVMODE(solveMode, resources, printer, cddd, devmode, printerData, message, &text);
    if (rc == 4)
      r->text[0] = text;
    else if (text)
      GlobalFree(text);
    if (rc == 1) return fail();
  }
  DWORD userFirst = 0;
  if (!readUserFirst(&settings, &userFirst)) return fail();
  INT storeMode = window && GetDocuPropTypeWin2K(window) == 2 ? 0 : 1;
  // The NT 4.0 build checks whenever the caller asks, with or without a sheet.
  if (!window && userFirst != 1 && !twoTiers()) userPaperCheck = FALSE;
  if (userPaperCheck) {
    WORD flags[UICNSTIA_MAX_PAPERS];
    INT rc =
        uiCnstIA_CheckUsrDfnPpr_ImageableArea(printer, devmode, printerData, cddd, (BYTE)userFirst, flags);
    if (rc == 0) return fail();
    if (rc == -1) {
      if (!uiCnstIA_SetUsrDfnPprMrgn_Default(printer, &settings, storeMode, flags)) return fail();
      if (!uiCnstIA_MkErrMsg_UsrDfnPprIA(resources, &settings, message, flags, &r->text[0],
                                         r->text[0] != nullptr))
        return fail();
    }
  }
  if (checkBits & 0x2) {
    LPWSTR text = nullptr;
    WORD rc = const_CheckDEVMODE_POSTER(resources, printer, cddd, devmode, printerData, &text);
    if (rc == 11 && text)
      r->text[r->text[0] ? 1 : 0] = text;
    else if (text)
      GlobalFree(text);
  }
  if (!r->text[0] && !r->text[1]) {
    uiComAllConstCheckDestroy(&r);
    return 1;
  }
  *result = r;
  return 1;
}

LPCWSTR uiComAllConstCheckStrGet(const UiAllConstCheck* result, INT index, INT* status) {
  if (status) *status = 0;
  if (index >= 2 || index < 0) {
    if (status) *status = 1;
    return nullptr;
  }
  return result ? result->text[index] : nullptr;
}

INT uiComAllConstCheckDestroy(UiAllConstCheck** result) {
  if (!result) return 0;
  if (*result) {
    for (LPWSTR t : (*result)->text)
      if (t) GlobalFree(t);
    GlobalFree(*result);
    *result = nullptr;
  }
  return 1;
}
