// The document form and the output form of a PDEV: from the DEVMODE's form
// name, paper length and width or paper size, the spooler's forms database
// and the paper records of the device data, with the papers' default
// margins, imageable-size limits and the device's step size.
#include "forms/forms.h"

#include <cstring>

#include "dddquery/ddd_query.h"
#include "pdev.h"

namespace {

constexpr WORD kFields = 6, kOrientation = 7, kPaperSize = 8, kPaperLength = 9, kPaperWidth = 10;
constexpr WORD kFormName = 19, kOutputPaper = 262, kFullSheet = 383;
constexpr DWORD DM_ORIENTATION_BIT = 0x1, DM_PAPERSIZE_BIT = 0x2, DM_PAPERLENGTH_BIT = 0x4,
                DM_PAPERWIDTH_BIT = 0x8, DM_FORMNAME_BIT = 0x10000;
constexpr WORD kFirstUserPaper = 262;  // the first user-defined paper
constexpr WORD kOutputFollowsDoc = 267;
constexpr WORD kUserDefinedSize = 256;  // DEVMODE paper size of a user-defined sheet
constexpr DWORD kStepItem = 10;         // printer-info item: step of user-sized sheets

LONG dmmToPs(LONG dmm) { return MicronToPSReal(dmm * 100); }
LONG psToDmm(LONG ps) { return PSRealToMicron((DWORD)ps) / 100; }

void setName(PrinterForm* form, LPCWSTR name) {
  memset(form->name, 0, sizeof form->name);
  if (!name) return;
  for (size_t i = 0; i < 32 && name[i]; ++i) form->name[i] = name[i];
}

bool sameName(LPCWSTR a, LPCWSTR b) {
  if (!a || !b) return false;
  size_t i = 0;
  for (; a[i] && a[i] == b[i]; ++i) {
  }
  return a[i] == b[i];
}

BOOL fullSheet(PDEV* pdev) { return DDMS_GetWord(pdev, kFullSheet) == 1; }

void freePaper(DddPaper** paper) { ddd_Free((void**)paper, DDD_KIND_OWN); }

// User-defined papers are slots the user sizes; they take no part in the
// search for a paper of a given size.
bool isUserDefinedPaper(WORD id) { return (id >= 262 && id <= 266) || (id >= 287 && id <= 301); }

// Walks the paper records in order; `match` decides. 0 with the record, 2
// when none matches, 1 for a read error.
template <class Match>
WORD findPaper(DddFile** files, Match match, DddPaper** paper) {
  if (!files || !files[0] || !paper) return DDD_ERROR;
  *paper = nullptr;
  for (WORD i = 1; i != 0; ++i) {
    void* rec = nullptr;
    WORD st = ddd_GetDataByIndexX(TRUE, files[0], files[1], DDD_CAT_PAPER, i, &rec);
    if (st == DDD_NO_ITEM) return DDD_NO_ITEM;
    if (st != DDD_SUCCESS) return DDD_ERROR;
    auto* p = (DddPaper*)rec;
    if (p->hdr.wKind == DDD_CAT_PAPER && match(p)) {
      *paper = p;
      return DDD_SUCCESS;
    }
    ddd_Free(&rec, DDD_KIND_OWN);
  }
  return DDD_NO_ITEM;
}

// The database size of a form by name or index: the lookup's code.
WORD databaseSize(PDEV* pdev, LPCWSTR name, DWORD index, SHORT size[6]) {
  return form_GetPaperSize(pdev->hPrinter, name, index, size);
}

// The device-data paper of a form: by the built-in form number when the name
// is a built-in form, else by name.
WORD paperOfForm(PDEV* pdev, PrinterForm* form, DddPaper** paper) {
  DWORD builtin = GetSystemBuiltinPaperID(pdev->hPrinter, form->name);
  if (builtin && builtin <= 0xFFFF) return GetDddPaperByFormID(pdev->pDddFiles, (WORD)builtin, paper);
  return GetDddPaperByFormName(pdev->pDddFiles, form, paper);
}

}  // namespace

void form_FreePaper(PrinterForm* form) {
  if (form) ddd_Free(&form->paperRecord, DDD_KIND_OWN);
}

BOOL getMarginDefaultEx(DddPaper* paper, BOOL full, DddPOINT* first, DddPOINT* second) {
  DddPOINT* a = nullptr;
  DddPOINT* b = nullptr;
  if (!paper || !first || !second || ddd_GetMarginDefault(paper, &a, &b) != DDD_SUCCESS || !a || !b) return 0;
  first->x = full ? 0 : a->x;
  first->y = full ? 0 : a->y;
  second->x = full ? 0 : b->x;
  second->y = full ? 0 : b->y;
  return 1;
}

BOOL SetPrinterFormImageableArea(PrinterForm* form, DddPaper* paper, WORD widthDmm, WORD heightDmm,
                                 BOOL full) {
  DddPOINT first{}, second{};
  if (!form || !getMarginDefaultEx(paper, full, &first, &second)) return 0;
  form->imageableLeft = dmmToPs(first.x);
  form->imageableTop = dmmToPs(first.y);
  form->imageableRight = dmmToPs((LONG)widthDmm - second.x);
  form->imageableBottom = dmmToPs((LONG)heightDmm - second.y);
  return 1;
}

BOOL SetPrinterForm(DddPaper* paper, PrinterForm* form, BOOL full) {
  DddPOINT* size = ddd_GetPaperLower(paper);
  if (!form || !size) return 0;
  if (!SetPrinterFormImageableArea(form, paper, size->x, size->y, full)) return 0;
  setName(form, paper->pName);
  form->width = dmmToPs(size->x);
  form->height = dmmToPs(size->y);
  form->landscape = 0;
  if (form->paperRecord != paper) form_FreePaper(form);
  form->paperRecord = paper;
  return 1;
}

BOOL ReviseBuiltinFormName(PDEV* pdev, PrinterForm* form) {
  if (!pdev || !form || !form->paperRecord) return 0;
  WORD id = form_Paper(form)->hdr.wID;
  if (IsSystemBuiltinPaperID(pdev->hPrinter, id)) {
    if (LPWSTR name = GetFormNameByID(pdev->hPrinter, id)) {
      setName(form, name);
      GlobalFree(name);
    }
  }
  return 1;
}

WORD GetDddPaperByFormName(DddFile** files, PrinterForm* form, DddPaper** paper) {
  if (!form) return DDD_ERROR;
  return findPaper(
      files, [&](DddPaper* p) { return sameName(p->pName, form->name); }, paper);
}

WORD GetDddPaperByFormID(DddFile** files, WORD paperId, DddPaper** paper) {
  return findPaper(
      files, [&](DddPaper* p) { return p->hdr.wID == paperId; }, paper);
}

WORD GetSameDddPaper(DddFile** files, LONG widthPs, LONG heightPs, DddPaper** paper) {
  LONG w = psToDmm(widthPs), h = psToDmm(heightPs);
  return findPaper(
      files,
      [&](DddPaper* p) {
        if (isUserDefinedPaper(p->hdr.wID)) return false;
        LONG dw = (LONG)p->paperLower.x - w, dh = (LONG)p->paperLower.y - h;
        return dw >= -10 && dw <= 10 && dh >= -10 && dh <= 10;
      },
      paper);
}

WORD GetDefaultDddPaper(DddFile** files, DddPaper** paper) {
  if (!files || !files[0] || !paper) return DDD_ERROR;
  *paper = nullptr;
  void* value = nullptr;
  WORD type = 0;
  WORD st = ddma_GetDefaultPDEV(files[0], files[1], kPaperSize, &value, &type);
  if (st != DDD_SUCCESS) return st == DDD_NO_ITEM ? DDD_NO_ITEM : DDD_ERROR;
  WORD id = 0;
  memcpy(&id, value, sizeof id);
  ddd_Free(&value, 0);
  return GetDddPaperByFormID(files, id, paper);
}

BOOL IsCustomDddPaper(DddPaper* paper) {
  if (!paper) return 0;
  return !(paper->paperLower.x == paper->paperUpper.x && paper->paperLower.y == paper->paperUpper.y);
}

BOOL IsValidSize(DddPaper* paper, LONG widthPs, LONG heightPs) {
  if (!paper) return 0;
  LONG w = psToDmm(widthPs), h = psToDmm(heightPs);
  return w >= paper->paperLower.x && w <= paper->paperUpper.x && h >= paper->paperLower.y &&
         h <= paper->paperUpper.y;
}

BOOL IsCutSize(DddPaper* paper, LONG widthPs, LONG heightPs) {
  if (!paper) return 0;
  return psToDmm(widthPs) > paper->paperLower.x || psToDmm(heightPs) > paper->paperLower.y;
}

INT IsValidCommand(void* paper) { return paper && ddd_GetPortraitArg(paper) != 0xFFFF ? 1 : 0; }

BOOL AdjustCustomPaper(PDEV* pdev, LONG W, LONG H, PrinterForm* form) {
  if (!pdev || !form) return 0;
  DddPaper* user = nullptr;
  if (GetDddPaperByFormID(pdev->pDddFiles, kFirstUserPaper, &user) != DDD_SUCCESS) return 0;
  DddPOINT first{}, second{};
  DddPOINT* imageable = ddd_GetImageableSizeUpper(user);
  WORD step = 0;
  bool ok =
      getMarginDefaultEx(user, fullSheet(pdev), &first, &second) && imageable &&
      ddd_GetPrinterInfo_orderedItem(pdev->pDddFiles[0], kStepItem, sizeof step, 0, &step) == DDD_SUCCESS;
  LONG IW = imageable ? imageable->x : 0, IH = imageable ? imageable->y : 0;
  freePaper(&user);
  if (!ok) return 0;
  LONG left = first.x, top = first.y, right = second.x, bottom = second.y;
  if (left + IW + right < W) {
    left = (W - IW + 1) / 2;
    right = W - IW - left;
  }
  if (IH + bottom + top < H) {
    top = (H - IH + 1) / 2;
    bottom = H - IH - top;
  }
  if (step > 1) {
    right += W % step;
    bottom += H % step;
  }
  form->width = dmmToPs(W);
  form->height = dmmToPs(H);
  form->imageableLeft = dmmToPs(left);
  form->imageableTop = dmmToPs(top);
  form->imageableRight = dmmToPs(W - right);
  form->imageableBottom = dmmToPs(H - bottom);
  return 1;
}

BOOL GetDefaultPrinterForm(PDEV* pdev, PrinterForm* form) {
  if (!pdev || !form) return 0;
  DddPaper* def = nullptr;
  if (GetDefaultDddPaper(pdev->pDddFiles, &def) != DDD_SUCCESS) return 0;
  DddPOINT* size = ddd_GetPaperLower(def);
  BOOL ok = size && SetPrinterFormImageableArea(form, def, size->x, size->y, fullSheet(pdev));
  if (ok) {
    form->width = dmmToPs(size->x);
    form->height = dmmToPs(size->y);
  }
  freePaper(&def);
  return ok;
}

BOOL GetCurForm(PDEV* pdev, PrinterForm* form) {
  if (!pdev || !form) return 0;
  const BOOL full = fullSheet(pdev);
  const DWORD fields = DDMS_GetBool(pdev, kFields);
  SHORT size[6] = {};

  if (fields & DM_FORMNAME_BIT) {
    // The DEVMODE's form name field is 32 characters; a name without its
    // terminator there is taken as far as the field goes.
    WCHAR name[33] = {};
    if (auto field = (LPCWSTR)DDMS_GetPStr(pdev, kFormName))
      for (size_t i = 0; i < 32 && field[i]; ++i) name[i] = field[i];
    WORD st = name[0] ? databaseSize(pdev, name, 0, size) : (WORD)FORM_RESULT_END;
    if (st == FORM_RESULT_FOUND) {
      setName(form, name);
      form->width = dmmToPs(size[0]);
      form->height = dmmToPs(size[1]);
      DddPaper* paper = nullptr;
      WORD found = paperOfForm(pdev, form, &paper);
      if (found == DDD_SUCCESS && !IsCustomDddPaper(paper)) {
        if (!SetPrinterFormImageableArea(form, paper, (WORD)size[0], (WORD)size[1], full)) {
          freePaper(&paper);
          return 0;
        }
        form->paperRecord = paper;
        return 1;
      }
      if (found == DDD_SUCCESS) {
        if (!AdjustCustomPaper(pdev, size[0], size[1], form)) {
          freePaper(&paper);
          return 0;
        }
        form->paperRecord = paper;
        return 1;
      }
      if (found == DDD_NO_ITEM) return AdjustCustomPaper(pdev, size[0], size[1], form);
      return 0;
    }
    if (st != FORM_RESULT_END) return 0;
  }

  if (fields & (DM_PAPERLENGTH_BIT | DM_PAPERWIDTH_BIT)) {
    LONG W = (SHORT)DDMS_GetWord(pdev, kPaperWidth), H = (SHORT)DDMS_GetWord(pdev, kPaperLength);
    DddPaper* paper = nullptr;
    WORD found = GetSameDddPaper(pdev->pDddFiles, dmmToPs(W), dmmToPs(H), &paper);
    if (found == DDD_SUCCESS && !IsCustomDddPaper(paper)) {
      if (!SetPrinterForm(paper, form, full)) {
        freePaper(&paper);
        return 0;
      }
      return ReviseBuiltinFormName(pdev, form);
    }
    if (found == DDD_SUCCESS) {
      if (!AdjustCustomPaper(pdev, W, H, form)) {
        freePaper(&paper);
        return 0;
      }
      form->paperRecord = paper;
      return 1;
    }
    if (found != DDD_NO_ITEM) return 0;
    BOOL ok = AdjustCustomPaper(pdev, W, H, form);
    setName(form, nullptr);
    return ok;
  }

  if (fields & DM_PAPERSIZE_BIT) {
    WORD id = DDMS_GetWord(pdev, kPaperSize);
    DWORD selector = id;
    WORD kind = 0;
    void* rec = nullptr;
    WORD found = ddma_GetDataX(TRUE, pdev->pDddFiles[0], pdev->pDddFiles[1], DDMID_PSEUDO_PAPER, &selector,
                               &kind, &rec);
    if (found != DDD_SUCCESS && found != DDD_NO_ITEM) return 0;
    auto* paper = (DddPaper*)rec;
    if (paper && paper->hdr.wKind != DDD_CAT_PAPER) freePaper(&paper);
    if (paper && !IsCustomDddPaper(paper)) {
      if (!SetPrinterForm(paper, form, full)) {
        freePaper(&paper);
        return 0;
      }
      return ReviseBuiltinFormName(pdev, form);
    }
    WORD st = id ? databaseSize(pdev, nullptr, id, size) : (WORD)FORM_RESULT_END;
    if (st == FORM_RESULT_FOUND) {
      setName(form, nullptr);
      BOOL ok = AdjustCustomPaper(pdev, size[0], size[1], form);
      if (ok)
        form->paperRecord = paper;
      else
        freePaper(&paper);
      return ok;
    }
    freePaper(&paper);
    if (st != FORM_RESULT_END) return 0;
  }

  return GetDefaultPrinterForm(pdev, form);
}

BOOL GetOutForm(PDEV* pdev, PrinterForm* doc, PrinterForm* out) {
  if (!pdev || !doc || !out) return 0;
  const BOOL full = fullSheet(pdev);
  SHORT size[6] = {};

  WORD outPaper = DDMS_GetWord(pdev, kOutputPaper);
  if (outPaper != kOutputFollowsDoc) {
    DddPaper* paper = nullptr;
    WORD found = GetDddPaperByFormID(pdev->pDddFiles, outPaper, &paper);
    if (found == DDD_SUCCESS) {
      bool builtin = IsSystemBuiltinPaperID(pdev->hPrinter, outPaper) != 0;
      WORD st = databaseSize(pdev, builtin ? nullptr : paper->pName, builtin ? outPaper : 0, size);
      if (st == FORM_RESULT_FOUND) {
        out->width = dmmToPs(size[0]);
        out->height = dmmToPs(size[1]);
        if (!SetPrinterFormImageableArea(out, paper, (WORD)size[0], (WORD)size[1], full)) {
          freePaper(&paper);
          return 0;
        }
        setName(out, paper->pName);
        out->paperRecord = paper;
        out->substituted = 0;
        return ReviseBuiltinFormName(pdev, out);
      }
      if (st != FORM_RESULT_END && st != FORM_RESULT_NODATABASE) {
        freePaper(&paper);
        return 0;
      }
      if (!IsCustomDddPaper(paper)) {
        if (!SetPrinterForm(paper, out, full)) {
          freePaper(&paper);
          return 0;
        }
        return ReviseBuiltinFormName(pdev, out);
      }
      freePaper(&paper);
    } else if (found != DDD_NO_ITEM) {
      return 0;
    }
  }

  {
    DddPaper* paper = nullptr;
    WORD found = paperOfForm(pdev, doc, &paper);
    if (found == DDD_SUCCESS && IsValidCommand(paper)) {
      if (!IsCustomDddPaper(paper) || IsValidSize(paper, doc->width, doc->height)) {
        *out = *doc;
        out->paperRecord = paper;
        out->substituted = 0;
        return 1;
      }
      freePaper(&paper);
    } else if (found == DDD_SUCCESS) {
      freePaper(&paper);
      DddPaper* def = nullptr;
      if (GetDefaultDddPaper(pdev->pDddFiles, &def) != DDD_SUCCESS) return 0;
      bool cut = IsCutSize(def, doc->width, doc->height);
      if (!SetPrinterForm(def, out, full)) {
        freePaper(&def);
        return 0;
      }
      // A document that fits on the default paper is printed on it as it
      // is; the form only records the substitution.
      out->substituted = cut ? 0 : 1;
      return ReviseBuiltinFormName(pdev, out);
    } else if (found != DDD_NO_ITEM) {
      return 0;
    }
  }

  if (DDMS_GetWord(pdev, kPaperSize) == kUserDefinedSize) {
    DddPaper* user = nullptr;
    WORD found = GetDddPaperByFormID(pdev->pDddFiles, kFirstUserPaper, &user);
    if (found == DDD_SUCCESS) {
      *out = *doc;
      out->paperRecord = user;
      out->substituted = 0;
      return 1;
    }
    if (found != DDD_NO_ITEM) return 0;
  }
  DddPaper* def = nullptr;
  if (GetDefaultDddPaper(pdev->pDddFiles, &def) != DDD_SUCCESS) return 0;
  if (!SetPrinterForm(def, out, full)) {
    freePaper(&def);
    return 0;
  }
  out->substituted = 1;
  return ReviseBuiltinFormName(pdev, out);
}

void AdjustPrinterFormLandscape(PDEV* pdev, PrinterForm* form) {
  if (!pdev || !form) return;
  if (!(DDMS_GetBool(pdev, kFields) & DM_ORIENTATION_BIT) || DDMS_GetWord(pdev, kOrientation) != 2) return;
  LONG l = form->imageableLeft, t = form->imageableTop, r = form->imageableRight, b = form->imageableBottom;
  LONG w = form->width;
  form->imageableLeft = t;
  form->imageableTop = w - r;
  form->imageableRight = b;
  form->imageableBottom = w - l;
  form->width = form->height;
  form->height = w;
  form->landscape = 1;
}

BOOL SetFormMetrics(PDEV* pdev) {
  if (!pdev) return 0;
  if (!GetCurForm(pdev, &pdev->docForm) || !GetOutForm(pdev, &pdev->docForm, &pdev->outForm)) {
    form_FreePaper(&pdev->docForm);
    form_FreePaper(&pdev->outForm);
    return 0;
  }
  AdjustPrinterFormLandscape(pdev, &pdev->docForm);
  return 1;
}
