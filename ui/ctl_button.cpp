#include "ctl_button.h"

#include <cstring>
#include <string>
#include <vector>

#include "constraint/cnst_msg.h"
#include "defaults/cdm_defaults.h"
#include "defaults/cdm_values.h"
#include "plat/prsht.h"
#include "selitem/selitem.h"
#include "settings/ddm_access.h"
#include "startup/startup.h"
#include "ui_build.h"
#include "ui_com.h"
#include "ui_const.h"
#include "ui_ctltbl.h"
#include "ui_engine.h"
#include "ui_text.h"
#include "ui_update.h"

const ButtonParam UiBtnParamOK = {UI_BTN_OK, nullptr, 0, 0};
const ButtonParam UiBtnParamCancel = {UI_BTN_CANCEL, nullptr, 0, 0};
const ButtonParam UiBtnParamDefault = {UI_BTN_DEFAULT, nullptr, 0, 0};
const ButtonParam UiBtnParamHelp = {UI_BTN_HELP, nullptr, 0, 0};

namespace {

constexpr INT kNone = UI_ID_NONE;

bool rowsOf(const MsgInfo* msg, const ControlTbl** rows, DWORD* count) {
  *rows = nullptr;
  *count = 0;
  return msg && uiGetControlTblPtrAndNum(msg->hWnd, msg->iDlgNo, rows, count) && *rows && *count;
}

LPWSTR newString(const std::u16string& s) {
  auto* out = static_cast<LPWSTR>(GlobalAlloc(GPTR, (s.size() + 1) * sizeof(WCHAR)));
  if (out) s.copy(out, s.size());
  return out;
}

// Copies at most chars - 1 characters and terminates.
void copyCut(LPWSTR out, size_t chars, const std::u16string& s) {
  const size_t n = s.size() < chars - 1 ? s.size() : chars - 1;
  s.copy(out, n);
  out[n] = 0;
}

std::u16string loadString(HINSTANCE resource, INT id, INT chars) {
  if (id == kNone) return {};
  std::u16string s((size_t)chars + 1, u'\0');
  const INT n = LoadStringW(resource, (UINT)id, s.data(), chars + 1);
  s.resize(n > 0 ? (size_t)n : 0);
  return s;
}

// A setting's value; texts are copied out of the settings.
struct Value {
  WORD type = 0;
  DWORD_PTR number = 0;
  std::u16string text;
};

bool readValue(WORD id, LPVOID devmode, LPVOID printerData, Value* out) {
  DWORD size = 0;
  out->number = 0;
  if (ddm_GetValue(id, devmode, printerData, &out->type, &size, &out->number) != 0) return false;
  if (out->type == DDMT_STRING) out->text = out->number ? reinterpret_cast<LPCWSTR>(out->number) : u"";
  return true;
}

bool sameValue(const Value& a, const Value& b) {
  if (a.type != b.type) return false;
  if (a.type == DDMT_STRING) return a.text == b.text;
  return cdmCompare(a.type, &a.number, &b.number) == 0;
}

bool contains(const WORD* list, WORD id) {
  for (const WORD* p = list; p && *p; ++p)
    if (*p == id) return true;
  return false;
}

bool copySettings(SettingData* destination, const SettingData* source) {
  return uiSetDat_MemcpySettingData(destination, source) != 0;
}

// A web address of the device data: the shell opens nothing else from there.
bool isWebAddress(LPCWSTR text) {
  auto startsWith = [&](const char16_t* prefix) {
    size_t i = 0;
    for (; prefix[i]; ++i) {
      char16_t c = text[i];
      if (c >= u'A' && c <= u'Z') c = (char16_t)(c + 32);
      if (c != prefix[i]) return false;
    }
    return text[i] != 0;
  };
  return text && (startsWith(u"http://") || startsWith(u"https://"));
}

void focus(HWND dialog, INT id) {
  if (HWND button = GetDlgItem(dialog, id)) SetFocus(button);
}

// The pending display update a refusing control asked for.
void runPendingUpdate(MsgInfo* msg) {
  if (!uiGetUpDateFlag(msg)) return;
  msg->dwUpdate = 0;
  uiUpdateDisplay(msg, msg->pChangedId);
  if (msg->pChangedId) GlobalFree(msg->pChangedId);
  msg->pChangedId = nullptr;
}

}  // namespace

// ---- Type handler ----------------------------------------------------------------------

INT uiButton(MsgInfo* msg, UINT message, WPARAM wParam, LPARAM lParam, const ControlTbl* row, LPVOID param) {
  if (message == WM_NOTIFY || message == UI_MSG_UPDATE) {
    uiButtonConstCheck(msg, message, lParam, row);
    return 0;
  }
  // Only a click acts: focus notifications come while a dialog the click
  // opened takes and gives back the focus.
  if (message == WM_COMMAND && HIWORD(wParam) == BN_CLICKED)
    return uiButtonCommand(msg, wParam, row, static_cast<const ButtonParam*>(param));
  return 0;
}

INT uiButtonConstCheck(MsgInfo* msg, UINT message, LPARAM lParam, const ControlTbl* row) {
  const bool activate =
      message == WM_NOTIFY && lParam && reinterpret_cast<const NMHDR*>(lParam)->code == (UINT)PSN_SETACTIVE;
  HWND dialog = uiGetDlgHWnd(msg);
  UiData* uiData = uiGetUiData(dialog);
  if ((!activate && message != UI_MSG_UPDATE) || !row || !uiData || row->iResId == kNone) return 0;
  const WORD id = uiTab_GetNowFuncID(dialog, row);
  if (!id) return 0;
  ConstInfo* info = const_AllocConstData();
  if (!info) return 0;
  const WORD rc = const_UpdateConstDataX(CNST_MODE_INTERACTIVE, uiData->hPrinter, msg->hCddd, msg->pDevmode,
                                         msg->pPrinterData, nullptr, id, 0, nullptr, info, nullptr, 0);
  WORD action = info->wAction;
  const_FreeConstData(info);
  if (rc != CNST_OK) return 0;
  if (!uiGetEnable(msg) && action != 0 && action != 6) action = 1;
  return uiUpdateDisplayByConstAction(GetDlgItem(dialog, row->iResId), action);
}

INT uiButtonCommand(MsgInfo* msg, WPARAM, const ControlTbl* row, const ButtonParam* param) {
  if (!row) return 1;
  if (!msg || !param) return 0;
  uiSetDialogButtonKind(msg, param->dwKind);
  HWND dialog = uiGetDlgHWnd(msg);
  const INT id = row->iResId;
  switch (param->dwKind) {
    case UI_BTN_OK:
      uiButtonOK(msg);
      break;
    case UI_BTN_CANCEL:
      uiButtonCancel(msg);
      break;
    case UI_BTN_DEFAULT:
      focus(dialog, id);
      uiButtonDefault(msg, row);
      focus(dialog, id);
      break;
    case UI_BTN_DIALOG:
    case UI_BTN_SHEET:
      uiButtonMakeScreen(msg, param);
      focus(dialog, id);
      break;
    case UI_BTN_HELP: {
      NMHDR help{dialog, 0, (UINT)PSN_HELP};
      uiHelp(dialog, WM_NOTIFY, 0, (LPARAM)&help, msg->iDlgNo);
      break;
    }
    case UI_BTN_OPENFILE:
    case UI_BTN_SAVEFILE: {
      const auto* table = static_cast<const BtnOpenFileTbl*>(param->pParam);
      const ControlTbl* rows = nullptr;
      DWORD count = 0;
      if (!table || !rowsOf(msg, &rows, &count)) break;
      const INT result = uiButtonOpenFileDialog(msg, param->dwKind, table);
      uiMsgInf_SetCtrRet(msg, (DWORD)result);
      if (result != 1) break;
      WORD ids[2] = {};
      INT n = 0;
      if (table->wDirId) ids[n++] = table->wDirId;
      if (table->wNameId) ids[n++] = table->wNameId;
      uiAddChangedId(msg, ids, n);
      uiSetUpDateMsgInfo(msg, 1, msg->pChangedId, &rows[0]);
      break;
    }
    case UI_BTN_URL: {
      const auto* jump = static_cast<const BtnURLJump*>(param->pParam);
      if (!jump) break;
      WCHAR text[260] = {};
      LPWSTR fromDevice = nullptr;
      LPCWSTR target = nullptr;
      if (jump->iStrId != kNone) {
        if (LoadStringW(uiGetDlgHInst(dialog), (UINT)jump->iStrId, text, 260) > 0) target = text;
      } else if (msg->hCddd && ddd_GetPrinterInfo_orderedString(msg->hCddd->pPrimary, UI_BTN_URL_ITEM, 0,
                                                                &fromDevice) == DDD_SUCCESS) {
        if (isWebAddress(fromDevice)) target = fromDevice;
      }
      if (target && target[0]) ShellExecuteW(dialog, u"open", target, u"", u"", SW_SHOW);
      if (fromDevice) GlobalFree(fromDevice);
      break;
    }
    default:
      break;
  }
  uiSetDialogButtonKind(msg, 0);
  return 0;
}

// ---- OK, Cancel, Default --------------------------------------------------------------

INT uiButtonOK(MsgInfo* msg) {
  const ControlTbl* rows = nullptr;
  DWORD count = 0;
  HWND dialog = uiGetDlgHWnd(msg);
  if (!dialog) return 0;
  rowsOf(msg, &rows, &count);
  if (uiAllControl(msg, UI_MSG_CHECK, 0, 0, rows, count, 0) != 0) {
    runPendingUpdate(msg);
    return 1;
  }
  NMHDR kill{dialog, 0, (UINT)PSN_KILLACTIVE};
  uiAllControl(msg, WM_NOTIFY, 0, (LPARAM)&kill, rows, count, 0);
  PSHNOTIFY apply{{dialog, 0, (UINT)PSN_APPLY}, 1};
  // A child dialog always applies as one, whatever window kind the
  // dispatcher recorded.
  uiApply(msg, dialog, WM_NOTIFY, 0, (LPARAM)&apply, rows, count, UI_WND_CHILDDLG);
  // The dialog's tables are gone: an update a control still asked for has
  // nothing left to show.
  msg->dwUpdate = 0;
  EndDialog(dialog, 1);
  return 1;
}

INT uiButtonCancel(MsgInfo* msg) {
  const ControlTbl* rows = nullptr;
  DWORD count = 0;
  HWND dialog = uiGetDlgHWnd(msg);
  if (!dialog) return 0;
  rowsOf(msg, &rows, &count);
  uiAllControl(msg, UI_MSG_RESTORE, 0, 0, rows, count, 0);
  NMHDR kill{dialog, 0, (UINT)PSN_KILLACTIVE};
  uiAllControl(msg, WM_NOTIFY, 0, (LPARAM)&kill, rows, count, 0);
  NMHDR reset{dialog, 0, (UINT)PSN_RESET};
  uiReset(msg, dialog, WM_NOTIFY, 0, (LPARAM)&reset, rows, count, UI_WND_CHILDDLG);
  msg->dwUpdate = 0;
  EndDialog(dialog, 2);
  return 1;
}

INT local_CutConstDefaultSetting(WORD* list, DWORD* count, const WORD* own, const SettingData* work,
                                 const SettingData* defaults) {
  if (!list || !count || !work || !defaults) return 0;
  DWORD kept = 0, i = 0;
  for (; i < *count; ++i) {
    const WORD id = list[i];
    if (contains(own, id)) {
      WORD type = 0, type2 = 0;
      DWORD size = 0;
      DWORD_PTR now = 0, before = 0;
      if (ddm_GetValue(id, work->pDevmode, work->pPrinterData, &type, &size, &now) != 0 ||
          ddm_GetValue(id, defaults->pDevmode, defaults->pPrinterData, &type2, &size, &before) != 0)
        break;
      if (cdmCompare(type, &now, &before) == 0) continue;
    }
    list[kept++] = id;
  }
  // After a failed read the rest stays as it was.
  for (; i < *count; ++i) list[kept++] = list[i];
  *count = kept;
  if (kept < 0xFFFF) list[kept] = 0;
  return 1;
}

INT uiButtonDefault(MsgInfo* msg, const ControlTbl* button) {
  HWND dialog = uiGetDlgHWnd(msg);
  UiData* uiData = uiGetUiData(dialog);
  LParamTbl* table = uiTabGetUiLParamTblPtr(dialog);
  if (!uiData || !table || !uiSetDat_IsExistSettingData(&table->work)) return 0;
  uiMsgInf_SetCtrRet(msg, 0);
  uiData_InitDspUnit(uiData);
  SettingData restore{}, defaults{};
  if (!uiSetDat_AllocSettingData(&restore) || !copySettings(&restore, &table->work)) {
    uiSetDat_FreeSettingData(&restore);
    return 0;
  }
  LPVOID devmode = table->work.pDevmode, printerData = table->work.pPrinterData;
  bool ok = true, consistent = true;
  WORD* own = nullptr;
  DWORD ownCount = 0;
  std::vector<WORD> recorded;
  WORD* changed = nullptr;
  cdmSkipArray* skip = nullptr;
  [&] {
    if (!uiSetDefaultCurrentDialog(msg, devmode, printerData, &ownCount, &own) || ownCount == 0) {
      // Nothing of the dialog can be set: everything stays as it was.
      copySettings(&table->work, &restore);
      return;
    }
    skip = cdmNewSkipArray();
    if (!uiSetDat_AllocSettingData(&defaults) || !copySettings(&defaults, &table->work) || !skip) {
      ok = false;
      return;
    }
    // The pass keeps the setting it changed last, to stop a setting that
    // changes back and forth.
    WORD last = 0;
    for (;;) {
      WORD* ids = nullptr;
      const INT r = cdmAllDataConstUpdate(uiGetDlgHInst(dialog), uiData->hPrinter, msg->hCddd, devmode,
                                          printerData, &ids, dialog, skip, &last);
      if (r == 1) break;
      if (r != 2) {
        if (ids) GlobalFree(ids);
        ok = false;
        return;
      }
      for (const WORD* id = ids; id && *id; ++id) {
        Value before, after;
        if (!readValue(*id, devmode, printerData, &before) ||
            cdmSetDefaultData(msg->hCddd, devmode, *id, printerData) < 0 ||
            !readValue(*id, devmode, printerData, &after)) {
          ok = false;
          break;
        }
        if (!sameValue(before, after)) recorded.push_back(*id);
      }
      if (ids) GlobalFree(ids);
      if (!ok) return;
    }
    DWORD remaining = (DWORD)recorded.size();
    std::vector<WORD> rest = recorded;
    rest.push_back(0);
    if (remaining) local_CutConstDefaultSetting(rest.data(), &remaining, own, &table->work, &defaults);
    if (remaining) {
      const WORD answer = const_ShowChengeDevmodeConfirm(dialog, msg->hCddd, devmode, printerData,
                                                         rest.data(), (WORD)remaining);
      if (answer == 8) {
        copySettings(&table->work, &restore);
        uiMsgInf_SetCtrRet(msg, 2);
        return;
      }
      if (answer != 0) {
        ok = false;
        return;
      }
    }
    uiMsgInf_SetCtrRet(msg, 1);
    changed = static_cast<WORD*>(GlobalAlloc(GPTR, (ownCount + remaining + 1) * sizeof(WORD)));
    if (!changed) {
      ok = false;
      return;
    }
    for (DWORD i = 0; i < ownCount; ++i) changed[i] = own[i];
    for (DWORD i = 0; i < remaining; ++i) changed[ownCount + i] = rest[i];
  }();
  if (!ok) {
    copySettings(&table->work, &restore);
    consistent = false;
    if (changed) GlobalFree(changed);
    changed = nullptr;
  }
  uiSetDat_FreeSettingData(&restore);
  uiSetDat_FreeSettingData(&defaults);
  if (skip) GlobalFree(skip);
  if (own) GlobalFree(own);
  if (consistent) {
    if (msg->pChangedId) GlobalFree(msg->pChangedId);
    // Lists and combo boxes refill only for a change that names the row
    // it came from.
    uiSetUpDateMsgInfo(msg, 1, changed, button);
  }
  return ok ? 1 : 0;
}

// ---- Child dialogs and sheets ------------------------------------------------------------

INT uiButtonMakeScreen(MsgInfo* msg, const ButtonParam* param) {
  HWND dialog = uiGetDlgHWnd(msg);
  LParamTbl* table = uiTabGetUiLParamTblPtr(dialog);
  UiData* uiData = table ? table->pUiData : nullptr;
  if (!param || !uiData || !uiSetDat_IsExistSettingData(&table->work)) return 0;
  const DialogBox* first = nullptr;
  if (param->dwKind == UI_BTN_DIALOG) {
    const auto* disp = static_cast<const BtnMakeDisp*>(param->pParam);
    if (!disp) return 0;
    first = disp->pDialog;
    if (disp->dwCheck == 1) {
      ConstInfo* info = const_AllocConstData();
      if (!info) return 0;
      WORD rc =
          const_UpdateConstDataX(CNST_MODE_INTERACTIVE, uiData->hPrinter, msg->hCddd, msg->pDevmode,
                                 msg->pPrinterData, nullptr, disp->wFuncId, 0, nullptr, info, nullptr, 0);
      if (rc == CNST_OK) {
        WORD* changed = nullptr;
        rc = const_CheckCnst_CnfmMsg_SetDev(dialog, uiData->hPrinter, 0, msg->hCddd, msg->pDevmode,
                                            msg->pPrinterData, disp->wFuncId, 0, nullptr, &changed, info);
        if (changed) GlobalFree(changed);
        const_FreeConstData(info);
        if (rc == 10) return 1;
        if (rc == 1) return 0;
      } else {
        const_FreeConstData(info);
        return 0;
      }
    }
  } else if (param->dwKind == UI_BTN_SHEET) {
    const auto* sheet = static_cast<const BtnMakeTabSheet*>(param->pParam);
    first = sheet ? sheet->pDialog : nullptr;
  }
  if (!first || !first->dwTemplateId) return 0;
  if (first->wTitleDdmId) uiData_SetChildDlgTitleDdmId(uiData, first->wTitleDdmId);
  LParamTbl* child = uiLParamMakeLParamTbl(dialog, uiData, &table->work, nullptr);
  if (!child) {
    uiData_SetChildDlgTitleDdmId(uiData, 0);
    return 0;
  }
  const ControlTbl* rows = nullptr;
  DWORD count = 0;
  rowsOf(msg, &rows, &count);
  NMHDR kill{dialog, 0, (UINT)PSN_KILLACTIVE};
  if (uiAllControl(msg, WM_NOTIFY, 0, (LPARAM)&kill, rows, count, 0) == 1) {
    uiData_SetChildDlgTitleDdmId(uiData, 0);
    uiLParamDeleteLParamTbl(&child);
    return 1;
  }
  INT opened = -1;
  if (param->dwKind == UI_BTN_DIALOG)
    opened = uiButtonMakeDialog(msg, first, child);
  else if (param->dwKind == UI_BTN_SHEET)
    opened = uiButtonMakeTabSheet(msg, static_cast<const BtnMakeTabSheet*>(param->pParam), child);
  // A dialog that never opened leaves no title for the next one.
  uiData_SetChildDlgTitleDdmId(uiData, 0);
  uiSetEndCopy(msg, 0);
  copySettings(&table->work, &child->work);
  if (uiSetDat_IsExistSettingData(&child->applied)) {
    if (!uiSetDat_IsExistSettingData(&table->applied)) uiSetDat_AllocSettingData(&table->applied);
    copySettings(&table->applied, &child->applied);
  }
  uiLParamDeleteLParamTbl(&child);
  // Every control shows the settings the child left, in the unit shown now.
  NMHDR active{dialog, 0, (UINT)PSN_SETACTIVE};
  uiSetActive(msg, dialog, WM_NOTIFY, (WPARAM)(LONG_PTR)PSN_KILLACTIVE, (LPARAM)&active, rows, count);
  return opened == -1 ? -1 : 1;
}

INT uiButtonMakeDialog(MsgInfo* msg, const DialogBox* entry, LParamTbl* child) {
  HWND dialog = uiGetDlgHWnd(msg);
  if (!entry || !entry->dwTemplateId || !entry->pfnDlgProc) return -1;
  return (INT)DialogBoxParamW(uiGetDlgHInst(dialog), MAKEINTRESOURCEW(entry->dwTemplateId), dialog,
                              entry->pfnDlgProc, (LPARAM)child);
}

INT uiButtonMakeTabSheet(MsgInfo* msg, const BtnMakeTabSheet* sheet, LParamTbl* child) {
  HWND dialog = uiGetDlgHWnd(msg);
  HINSTANCE resource = uiGetDlgHInst(dialog);
  if (!sheet || !sheet->pDialog || !sheet->wPageNum || !child) return -1;
  WCHAR caption[129] = {};
  if (sheet->wTitleDdmId) {
    LPWSTR name = nullptr;
    void* option = nullptr;
    WORD err = 0;
    if (cdddGetSelectItemInfo(msg->hCddd, sheet->wTitleDdmId, nullptr, nullptr, &name, &option, &err) && name)
      copyCut(caption, 129, name);
    if (option) cdddSelectItemInfoFree(option);
  } else if (sheet->iTitleStrId != kNone) {
    LoadStringW(resource, (UINT)sheet->iTitleStrId, caption, 129);
  }
  if (!caption[0]) return -1;
  // The pages follow one another at the length of their record's version.
  const size_t stride = uiPropSheetPageStride();
  std::vector<BYTE> pages(stride * sheet->wPageNum);
  UINT start = 0;
  for (WORD i = 0; i < sheet->wPageNum; ++i) {
    const DialogBox& entry = sheet->pDialog[i];
    if (!entry.dwTemplateId || !entry.pfnDlgProc) return -1;
    PROPSHEETPAGEW page{};
    page.dwSize = uiPropSheetPageSize();
    page.dwFlags = PSP_HASHELP;
    page.hInstance = resource;
    page.pszTemplate = MAKEINTRESOURCEW(entry.dwTemplateId);
    page.pfnDlgProc = entry.pfnDlgProc;
    page.lParam = (LPARAM)child;
    std::memcpy(pages.data() + stride * i, &page, stride);
    if (sheet->iStartId != kNone && (INT)entry.dwTemplateId == sheet->iStartId && !start) start = i;
  }
  PROPSHEETHEADERW header{};
  header.dwSize = uiPropSheetHeaderSize();
  header.dwFlags = PSH_PROPSHEETPAGE | PSH_NOAPPLYNOW;
  header.hwndParent = dialog;
  header.hInstance = resource;
  header.pszCaption = caption;
  header.nPages = sheet->wPageNum;
  header.nStartPage = start;
  header.ppsp = reinterpret_cast<LPCPROPSHEETPAGEW>(pages.data());
  const INT_PTR result = PropertySheetW(&header);
  return result == 1 ? 1 : result == 0 ? 2 : -1;
}

// ---- Files ---------------------------------------------------------------------------------

LPWSTR uiButtonParseDirString(LPCWSTR text) {
  if (!text) return nullptr;
  const std::u16string s(text);
  const size_t open = s.find(u'%');
  if (open == std::u16string::npos) return newString(s);
  const size_t close = s.find(u'%', open + 1);
  if (close == std::u16string::npos || close == open + 1) return nullptr;
  const std::u16string name = s.substr(open + 1, close - open - 1);
  // NT 4.0 keeps its colour profiles below the Windows directory and its
  // drivers in the version 2 folder.
  const bool nt4 = uiBuildIsNT4();
  const char16_t* tail = nullptr;
  bool windowsDir = false;
  if (name == u"SYSTEM")
    tail = u"";
  else if (name == u"ICM" && nt4)
    tail = u"", windowsDir = true;
  else if (name == u"ICM")
    tail = u"\\Spool\\Drivers\\Color";
  else if (name == u"DRIVER")
    tail = nt4 ? u"\\Spool\\Drivers\\w32x86\\2" : u"\\Spool\\Drivers\\w32x86\\3";
  else
    return nullptr;
  WCHAR system[MAX_PATH] = {};
  const UINT n = windowsDir ? GetWindowsDirectoryW(system, MAX_PATH) : GetSystemDirectoryW(system, MAX_PATH);
  if (n == 0 || n >= MAX_PATH) return nullptr;
  return newString(s.substr(0, open) + system + tail);
}

INT uiButtonMakeParamOpenFile(MsgInfo* msg, const BtnOpenFileTbl* table, OpenFileBlock* block) {
  HWND dialog = uiGetDlgHWnd(msg);
  HINSTANCE resource = uiGetDlgHInst(dialog);
  if (!table || !block || !msg || !msg->pDevmode || !msg->pPrinterData) return 0;
  const bool favourites = table->wDefDirId == UI_BTN_FAVORITE_DIR;
  // 1. The settings' folder and file name, the favourites folder.
  Value dir, name;
  bool fromSetting = false;
  if (table->wDirId) {
    if (!readValue(table->wDirId, msg->pDevmode, msg->pPrinterData, &dir)) return 0;
    fromSetting = true;
  }
  if (table->wInitNameId && !readValue(table->wInitNameId, msg->pDevmode, msg->pPrinterData, &name)) return 0;
  WCHAR favourite[UI_OFN_PATH_CHARS] = {};
  if (favourites && !qmLib_GetDefaultDirectory(QMLIB_DIR_FAVORITES, favourite, UI_OFN_PATH_CHARS)) return 0;
  // 2. The folder taken from the setting, when it exists.
  std::u16string initial = favourites ? std::u16string(favourite) : dir.text;
  if (table->wDirId == UI_BTN_FORM_DIR_ID) {
    const size_t slash = initial.rfind(u'\\');
    if (slash != std::u16string::npos) initial.resize(slash);
  }
  copyCut(block->szFile, UI_OFN_PATH_CHARS, name.text);
  if (fromSetting && !uiComExistDir(initial.c_str())) {
    fromSetting = false;
    initial.clear();
  }
  LPCWSTR initialDir = nullptr;
  if (fromSetting) {
    copyCut(block->szInitDir, UI_OFN_PATH_CHARS, initial);
    initialDir = block->szInitDir;
  } else {
    // 3. The table's folder: a resource string or the item's default.
    std::u16string text = initial;
    if (table->iInitDirStrId != kNone) {
      text = loadString(resource, table->iInitDirStrId, UI_OFN_PATH_CHARS - 1);
    } else if (table->wDefDirId && !favourites) {
      DWORD_PTR value = 0;
      WORD type = 0, err = 0;
      if (cdddGetDefaultDataInfo(msg->hCddd, table->wDefDirId, &value, &type, &err)) {
        if (type == DDMT_STRING && value) text = reinterpret_cast<LPCWSTR>(value);
        cdddGetDefaultDataFree(value, type);
      } else if (err != CDDD_ERR_NO_ITEM) {
        return 0;
      }
    }
    if (favourites) text = favourite;
    block->pExpandedDir = uiButtonParseDirString(text.c_str());
    if (block->pExpandedDir && block->pExpandedDir[0]) initialDir = block->pExpandedDir;
  }
  // 4. Title, default extension and filter.
  copyCut(block->szTitle, UI_OFN_TEXT_CHARS, loadString(resource, table->iTitleId, UI_OFN_TEXT_CHARS - 1));
  copyCut(block->szDefExt, UI_OFN_TEXT_CHARS, loadString(resource, table->iDefExtId, UI_OFN_TEXT_CHARS - 1));
  if (table->iFilterNameId != kNone) {
    std::u16string filter = loadString(resource, table->iFilterNameId, UI_OFN_FILTER_CHARS);
    filter += u'\0';
    filter += loadString(resource, table->iFilterId, UI_OFN_FILTER_CHARS);
    filter += u'\0';
    // Two terminators end the filter, whatever was cut.
    if (filter.size() > UI_OFN_FILTER_CHARS - 2) filter.resize(UI_OFN_FILTER_CHARS - 2);
    filter.copy(block->szFilter, filter.size());
  }
  // 5. The dialog's record.
  OPENFILENAMEW& ofn = block->ofn;
  ofn.lStructSize = uiOpenFileNameSize();
  ofn.hwndOwner = dialog;
  ofn.hInstance = resource;
  ofn.nFilterIndex = table->dwFilterIndex;
  ofn.lpstrFile = block->szFile;
  ofn.nMaxFile = UI_OFN_PATH_CHARS;
  ofn.Flags = table->iFlags == -1 ? UI_OFN_DEFAULT_FLAGS : (DWORD)table->iFlags;
  if (block->szTitle[0]) ofn.lpstrTitle = block->szTitle;
  if (block->szFilter[0]) ofn.lpstrFilter = block->szFilter;
  if (block->szDefExt[0]) ofn.lpstrDefExt = block->szDefExt;
  ofn.lpstrInitialDir = initialDir;
  return 1;
}

INT uiButtonOpenFileDialog(MsgInfo* msg, DWORD kind, const BtnOpenFileTbl* table) {
  if (!msg || !table || (kind != UI_BTN_OPENFILE && kind != UI_BTN_SAVEFILE)) return -1;
  auto* block = static_cast<OpenFileBlock*>(GlobalAlloc(GPTR, sizeof(OpenFileBlock)));
  if (!block) return -1;
  INT result = -1;
  for (;;) {
    *block = OpenFileBlock{};
    if (!uiButtonMakeParamOpenFile(msg, table, block)) {
      if (block->pExpandedDir) GlobalFree(block->pExpandedDir);
      break;
    }
    const BOOL chosen =
        kind == UI_BTN_SAVEFILE ? GetSaveFileNameW(&block->ofn) : GetOpenFileNameW(&block->ofn);
    if (block->pExpandedDir) GlobalFree(block->pExpandedDir);
    block->pExpandedDir = nullptr;
    if (!chosen) {
      result = CommDlgExtendedError() ? -1 : 2;
      break;
    }
    const INT stored = uiButtonSetDataOpenFile(msg, table, block);
    if (stored == 0) {
      result = 1;
      break;
    }
    // Only a refusal the user can answer shows the dialog again; a failure
    // would fail the same way every time.
    if (stored != 1) break;
  }
  GlobalFree(block);
  return result;
}

INT uiButtonErrMsgWindow(MsgInfo* msg, const BtnOpenFileTbl* table, HWND window, INT msgId) {
  if (msgId == kNone) return 1;
  LPWSTR text = nullptr;
  if (msgId == IDS_BTN_FORM_TOO_LONG && table) {
    if (uiGetDlgNo(msg) == UI_DLG_STAMP)
      uiMakeMsg((LPVOID)1, &text, table->iMaxDir, IDS_BTN_FORM_TOO_LONG, table->iMaxName, table->iMaxDir,
                table->iMaxDir / 2);
    else
      uiMakeMsg((LPVOID)1, &text, table->iMaxDir, IDS_BTN_FORM_TOO_LONG, table->iMaxDir, table->iMaxDir / 2,
                table->iMaxName);
  }
  const INT answer =
      text ? uiMsgWindow(window, IDS_BTN_CAPTION, nullptr, MB_OK | MB_ICONWARNING, UIMSG_USE_TEXT, text)
           : uiMsgWindow(window, IDS_BTN_CAPTION, nullptr, MB_OK | MB_ICONWARNING, msgId, nullptr);
  if (text) GlobalFree(text);
  return answer > 0 ? 1 : 0;
}

INT uiButtonSetDataOpenFile(MsgInfo* msg, const BtnOpenFileTbl* table, OpenFileBlock* block) {
  if (!msg || !table || !block || !msg->pDevmode || !msg->pPrinterData) return -1;
  HWND window = uiGetDlgHWnd(msg);
  LPWSTR path = block->szFile;
  path[UI_OFN_PATH_CHARS - 1] = 0;
  size_t length = std::char_traits<char16_t>::length(path);
  const WORD nameOffset = block->ofn.nFileOffset, extOffset = block->ofn.nFileExtension;
  if (nameOffset > length) return -1;
  // 1. Without its extension.
  if ((table->bCheck & UI_OFN_CUT_EXT) && extOffset > nameOffset && extOffset <= length &&
      path[extOffset - 1] == u'.') {
    path[extOffset - 1] = 0;
    length = extOffset - 1u;
  }
  const std::u16string full(path, length);
  const std::u16string name = full.substr(nameOffset);
  const std::u16string folder = full.substr(0, nameOffset);
  auto refuse = [&](INT msgId) {
    uiButtonErrMsgWindow(msg, table, window, msgId);
    return 1;
  };
  // 2. Lengths.
  if ((table->bCheck & UI_OFN_CHK_NAMELEN) &&
      name.size() > (size_t)(table->iMaxName < 0 ? 0 : table->iMaxName))
    return refuse(table->iTooLongMsgId);
  if ((table->bCheck & UI_OFN_CHK_DIRLEN) && uiCom_GetStringLength(folder.c_str()) > table->iMaxDir)
    return refuse(table->iTooLongMsgId);
  if ((table->bCheck & UI_OFN_CHK_PATHLEN) && uiCom_GetStringLength(full.c_str()) > table->iMaxPath)
    return refuse(table->iTooLongMsgId);
  // 3. Characters.
  auto passes = [](const std::u16string& text, const EditStr* rule) {
    return !rule || uiIsStr(text.c_str(), rule->pRange1, rule->pRange2, rule->pInhibit1, rule->pInhibit2,
                            0x102, 0) == 1;
  };
  if ((table->bCheck & UI_OFN_CHK_NAMECHARS) && !passes(name, table->pNameRule))
    return refuse(table->pNameRule->iMsgId);
  if ((table->bCheck & UI_OFN_CHK_DIRCHARS) && !passes(folder, table->pDirRule))
    return refuse(table->pDirRule->iMsgId);
  // 4. The table's own check.
  if (table->pfnCheck && !table->pfnCheck(msg, full.c_str(), nameOffset, extOffset)) {
    if (table->iRefuseMsgId != 0) uiButtonErrMsgWindow(msg, table, window, table->iRefuseMsgId);
    return 1;
  }
  // 5. Stored.
  auto store = [&](WORD id, INT maximum, const std::u16string& text) {
    if (!id || maximum <= 0) return true;
    LPCWSTR value = text.c_str();
    return ddm_SetValue(id, msg->pDevmode, msg->pPrinterData, DDMT_STRING, (DWORD)(maximum + 1) * 2,
                        &value) == 0;
  };
  if (!store(table->wNameId, table->iMaxName, name) || !store(table->wDirId, table->iMaxDir, full) ||
      !store(table->wPathId, table->iMaxPath, full))
    return -1;
  return 0;
}
