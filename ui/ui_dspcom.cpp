#include "ui_dspcom.h"

#include <string>

#include "defaults/cdm_values.h"
#include "selitem/selitem.h"
#include "settings/ddm_access.h"
#include "ui_com.h"
#include "ui_dvq.h"
#include "ui_font.h"
#include "ui_sheet.h"
#include "util/uicom.h"

namespace {

std::u16string loadString(HINSTANCE resource, INT id, INT chars) {
  if (id == -3) return {};
  std::u16string s(chars, u'\0');
  INT n = LoadStringW(resource, (UINT)id, s.data(), chars);
  s.resize(n > 0 ? n : 0);
  return s;
}

bool put(LPWSTR out, INT chars, const std::u16string& s) {
  if (!out || chars <= 0) return false;
  size_t n = s.size() < (size_t)chars - 1 ? s.size() : (size_t)chars - 1;
  s.copy(out, n);
  out[n] = 0;
  return true;
}

char16_t upper(char16_t c) { return c >= u'a' && c <= u'z' ? (char16_t)(c - 32) : c; }

}  // namespace

INT local_InsertShortCutKey(LPWSTR out, INT chars, LPCWSTR name, LPCWSTR accel, LPCWSTR pattern) {
  if (!out || chars <= 0) return 0;
  out[0] = 0;
  std::u16string n = name ? name : u"";
  std::u16string a = accel ? accel : u"";
  size_t at = std::u16string::npos;
  const char16_t marker = pattern && pattern[0] ? pattern[0] : 0;
  size_t m = marker ? a.find(marker) : std::u16string::npos;
  if (m != std::u16string::npos && m + 1 < a.size()) {
    const char16_t letter = upper(a[m + 1]);
    for (size_t i = 0; i < n.size() && at == std::u16string::npos; ++i)
      if (upper(n[i]) == letter) at = i;
  }
  if (at != std::u16string::npos) n.insert(at, 1, marker);
  if (n.size() + 1 > (size_t)chars) return 0;
  put(out, chars, n);
  return at != std::u16string::npos ? 1 : 0;
}

INT uiDspCom_MakeTitle(HINSTANCE resource, LPWSTR out, INT chars, LPCWSTR name, INT accelId, INT suffixId,
                       LPCWSTR extra) {
  if (!out || chars <= 0) return 0;
  const std::u16string accel = loadString(resource, accelId, 16);
  const std::u16string suffix = loadString(resource, suffixId, 16);
  const std::u16string pattern = loadString(resource, IDS_ACCEL_PATTERN, 16);
  std::u16string marked(UI_TITLE_CHARS + 16, u'\0');
  INT inserted =
      local_InsertShortCutKey(marked.data(), (INT)marked.size(), name, accel.c_str(), pattern.c_str());
  marked.resize(std::char_traits<char16_t>::length(marked.c_str()));
  if (marked.empty() && name) marked = name;
  std::u16string title = marked + (extra ? extra : u"");
  if (!inserted) title += accel;
  title += suffix;
  put(out, chars, title);
  return 1;
}

INT uiDspCom_MakeResTitle(HINSTANCE resource, LPWSTR out, INT chars, INT nameId, INT accelId, INT suffixId,
                          LPCWSTR extra) {
  const std::u16string name = loadString(resource, nameId, 128);
  return uiDspCom_MakeTitle(resource, out, chars, name.c_str(), accelId, suffixId, extra);
}

INT uiDspCom_MakeDDDTitle(HWND dialog, LPWSTR out, INT chars, WORD settingId, INT accelId, INT suffixId,
                          LPCWSTR extra) {
  if (!out || chars <= 0) return 0;
  CdddHandle* cddd = uiGetCFileInfoByHDlg(dialog);
  HINSTANCE resource = uiGetDlgHInst(dialog);
  out[0] = 0;
  LPWSTR name = nullptr;
  void* option = nullptr;
  WORD err = 0;
  INT result = 0;
  // A setting the device data names without a name has no title to make.
  if (cddd && cdddGetSelectItemInfo(cddd, settingId, nullptr, nullptr, &name, &option, &err) && name && *name)
    result = uiDspCom_MakeTitle(resource, out, chars, name, accelId, suffixId, extra);
  if (option) cdddSelectItemInfoFree(option);
  return result;
}

// ---- Showing by another control ---------------------------------------------------

INT uiShowWindowStatus(MsgInfo* msg, HWND dialog, const ControlTbl* row, const ShowWindowParam* param,
                       INT* shown) {
  const INT dlgNo = uiGetDlgNo(msg);
  if (!row || !param || !shown || dlgNo < 0 || dlgNo >= UI_DLG_COUNT) return 0;
  const ControlTbl* other = uiSameIdTbl(dialog, dlgNo, param->iOtherResId);
  if (!other) return 0;
  DmData* data = uiGetNowDmData(dialog, other);
  if (!data) {
    *shown = 1;
    return 1;
  }
  bool show = data->wDdmId == param->wDdmId;
  if (show && param->iMode == 1) {
    // The parameter holds a number; a string or an unordered type never
    // equals it.
    const DWORD_PTR wanted = param->dwValue;
    show = data->wType != 6 && cdmCompare(data->wType, &data->value, &wanted) == 0;
  }
  *shown = show ? 1 : 0;
  return 1;
}

INT uiShowWindow(MsgInfo* msg, HWND dialog, const ControlTbl* row, const ShowWindowParam* param) {
  INT shown = 0;
  if (!uiShowWindowStatus(msg, dialog, row, param, &shown)) return 0;
  auto apply = [&](INT id) {
    HWND control = GetDlgItem(dialog, id);
    if (!control) return;
    if (shown) {
      ShowWindow(control, SW_SHOW);
      EnableWindow(control, TRUE);
    } else {
      EnableWindow(control, FALSE);
      ShowWindow(control, SW_HIDE);
    }
  };
  apply(row->iResId);
  if (param->iSecondResId != UI_ID_NONE) apply(param->iSecondResId);
  return 1;
}

// ---- Millimetres and inches ---------------------------------------------------------

namespace {

bool isActivation(UINT message, LPARAM lParam) {
  return message == UI_MSG_UPDATE || (message == WM_NOTIFY && lParam &&
                                      reinterpret_cast<const NMHDR*>(lParam)->code == (UINT)PSN_SETACTIVE);
}

// A limit of the item's value type, converted between stored and shown form.
LONG shownLimit(WORD settingId, WORD type, LONG stored) {
  switch (type) {
    case 2: {
      SHORT in = (SHORT)stored, out = in;
      uiCalcSetData(UICALC_TO_DISPLAY, settingId, type, &in, &out);
      return out;
    }
    case 3: {
      WORD in = (WORD)stored, out = in;
      uiCalcSetData(UICALC_TO_DISPLAY, settingId, type, &in, &out);
      return out;
    }
    case 8: {
      BYTE in = (BYTE)stored, out = in;
      uiCalcSetData(UICALC_TO_DISPLAY, settingId, type, &in, &out);
      return out;
    }
    default: {
      LONG in = stored, out = in;
      uiCalcSetData(UICALC_TO_DISPLAY, settingId, type, &in, &out);
      return out;
    }
  }
}

// The value type of a range item's limits: a free input's are 16-bit.
WORD limitType(const cdmSelectInfo* info) {
  return cdmGetSelMethod(info) == CDM_SELMETHOD_INPUT ? 2 : info->valueType;
}

LONG limitValue(const cdmSelectInfo* info, INT index) {
  const void* slot = cdmGetSelectItemDevData(info, index);
  if (!slot) return 0;
  const DWORD_PTR v = *static_cast<const DWORD_PTR*>(slot);
  switch (limitType(info)) {
    case 2:
      return (SHORT)(WORD)v;
    case 3:
      return (WORD)v;
    case 8:
      return (BYTE)v;
    default:
      return (LONG)(DWORD)v;
  }
}

}  // namespace

INT uiMakeMMInchLimitTxt(HWND dialog, WORD settingId, LONG maximum, LONG minimum, INT unit, LPWSTR* out) {
  if (!out) return 0;
  *out = nullptr;
  if (unit == UI_UNIT_INCH) {
    maximum = uiMMToInchByDdmId(maximum, settingId);
    minimum = uiMMToInchByDdmId(minimum, settingId);
  }
  INT places = 0;
  uiGetMmInchDotPos(settingId, unit, &places);
  return uiCom_MakeMmInchRangeString(uiGetDlgHInst(dialog), minimum, maximum, places, unit, out);
}

INT uiGetSelItemMaxMin(const MsgInfo* msg, WORD settingId, LONG* maximum, LONG* minimum) {
  cdmSelectInfo* info = uiTabGetSelInfoTblPtr(msg, settingId);
  const WORD method = cdmGetSelMethod(info);
  if (!maximum || !minimum || (method != CDM_SELMETHOD_SPIN && method != CDM_SELMETHOD_INPUT) ||
      cdmGetSelectItemNum(info) < 2)
    return 0;
  *minimum = limitValue(info, 0);
  *maximum = limitValue(info, 1);
  return 1;
}

INT uiMMInchLimitTxtCtr(MsgInfo* msg, UINT message, WPARAM wParam, LPARAM lParam, const ControlTbl* row,
                        LPVOID param) {
  HWND dialog = uiGetDlgHWnd(msg);
  if (isActivation(message, lParam) && row && row->pDspInfo && row->dwDspInfoNum) {
    const WORD id = row->pDspInfo[0].wDdmId;
    cdmSelectInfo* info = uiTabGetSelInfoTblPtr(msg, id);
    LONG maximum = 0, minimum = 0;
    LPWSTR range = nullptr;
    if (uiGetSelItemMaxMin(msg, id, &maximum, &minimum) &&
        uiMakeMMInchLimitTxt(dialog, id, shownLimit(id, limitType(info), maximum),
                             shownLimit(id, limitType(info), minimum), uiData_GetDspUnit(uiGetUiData(dialog)),
                             &range)) {
      WCHAR title[UI_TITLE_CHARS] = {};
      if (uiDspCom_MakeDDDTitle(dialog, title, UI_TITLE_CHARS, id, row->iAccelStrId, IDS_TITLE_SUFFIX, range))
        SetDlgItemTextW(dialog, row->iResId, title);
      GlobalFree(range);
    }
  }
  return uiCallCommonFunc(msg, message, wParam, lParam, row, param);
}

INT uiMmInchUpdateUnitTxt(HWND dialog, INT unit, const INT* resIds) {
  WCHAR label[32] = {};
  if (LoadStringW(uiGetDlgHInst(dialog), unit == UI_UNIT_INCH ? IDS_UNIT_INCH : IDS_UNIT_MM, label, 32) <= 0)
    return 0;
  for (const INT* id = resIds; id && *id; ++id) SetDlgItemTextW(dialog, *id, label);
  return 1;
}

INT uiMmInchUnitTxtCtr(MsgInfo* msg, UINT message, WPARAM wParam, LPARAM lParam, const ControlTbl* row,
                       LPVOID param) {
  HWND dialog = uiGetDlgHWnd(msg);
  UiData* uiData = uiGetUiData(dialog);
  if (isActivation(message, lParam) && row && uiData) {
    const INT ids[] = {row->iResId, 0};
    uiMmInchUpdateUnitTxt(dialog, uiData_GetDspUnit(uiData), ids);
  }
  return uiCallCommonFunc(msg, message, wParam, lParam, row, param);
}

INT local_SetUnitRadio(HWND dialog, INT unit, INT firstResId, INT lastResId) {
  return CheckRadioButton(dialog, firstResId, lastResId, unit == UI_UNIT_INCH ? lastResId : firstResId) ? 1
                                                                                                        : 0;
}

INT uiMmInchUnitRadioCtr(MsgInfo* msg, UINT message, WPARAM wParam, LPARAM lParam, const ControlTbl* row,
                         LPVOID param) {
  const INT result = uiCallCommonFunc(msg, message, wParam, lParam, row, param);
  HWND dialog = uiGetDlgHWnd(msg);
  UiData* uiData = uiGetUiData(dialog);
  const auto* radio = static_cast<const RadioTbl*>(param);
  if (!uiData || !radio || radio->dwNum < 2 || !radio->pResId) return 1;
  if (isActivation(message, lParam)) {
    local_SetUnitRadio(dialog, uiData_GetDspUnit(uiData), radio->pResId[0], radio->pResId[1]);
  } else if (message == WM_COMMAND) {
    uiData_SetDspUnit(uiData, (INT)LOWORD(wParam) == radio->pResId[1] ? UI_UNIT_INCH : UI_UNIT_MM);
    // Every length control reads its value again in the new unit.
    uiSetUpDateMsgInfo(msg, 1, nullptr, row);
  }
  return result;
}

// ---- Items ----------------------------------------------------------------------------

INT uiSelectinfoReMake(HWND dialog, INT dlgNo, WORD settingId) {
  HINSTANCE resource = uiGetDlgHInst(dialog);
  CdddHandle* cddd = uiGetCFileInfoByHDlg(dialog);
  if (!uiGetControlTbl(dialog, dlgNo) || !resource || !cddd || !uiData_GetTabSelInfo(dialog)) return 0;
  TabConstInfo* record = uiTabGetConstInfoByAppointDdmId(dialog, settingId);
  uiTabFreeSelInfoByAppointDdmId(dialog, settingId);
  if (record) uiFreeItemConst(record);
  cdmSelectInfo* info = nullptr;
  if (uiTabSelInfoMakeTbl(dialog, resource, cddd, settingId, 0, nullptr, &info) != 0) return 0;
  if (!record || !uiMakeItemConst(record, cdmGetSelectItemNum(info))) {
    uiTabFreeSelInfoByAppointDdmId(dialog, settingId);
    return 0;
  }
  return 1;
}

INT uiEWSBtn(MsgInfo* msg, UINT message, WPARAM wParam, LPARAM lParam, const ControlTbl* row, LPVOID param) {
  const INT result = uiCallCommonFunc(msg, message, wParam, lParam, row, param);
  if (message != WM_COMMAND) return result;
  return uiDvqDsp_DispEWSWindow(msg) ? 0 : 1;
}

// ---- Fonts -------------------------------------------------------------------------------

INT uiDspCom_uiDispFontSize(HWND dialog, INT boldResId, INT italicResId) {
  UiData* uiData = uiGetUiData(dialog);
  if (!uiData) return 0;
  HDC screen = GetDC(nullptr);
  if (!screen) return 0;
  const int dpi = GetDeviceCaps(screen, LOGPIXELSY);
  ReleaseDC(nullptr, screen);
  LOGFONTW font{};
  font.lfHeight = -(dpi * 10 / 72);
  font.lfWeight = 700;
  font.lfCharSet = ANSI_CHARSET;
  const char16_t face[] = u"Times New Roman";
  std::char_traits<char16_t>::copy(font.lfFaceName, face, sizeof face / sizeof face[0]);
  HFONT upright = CreateFontIndirectW(&font);
  font.lfItalic = TRUE;
  HFONT italic = upright ? CreateFontIndirectW(&font) : nullptr;
  if (!italic) {
    if (upright) DeleteObject(upright);
    return 0;
  }
  uiData->hDispFont[0] = upright;
  uiData->hDispFont[1] = italic;
  SendDlgItemMessageW(dialog, boldResId, WM_SETFONT, (WPARAM)upright, TRUE);
  SendDlgItemMessageW(dialog, italicResId, WM_SETFONT, (WPARAM)italic, TRUE);
  return 1;
}

INT uiDspCom_SetFontNameInfo(MsgInfo* msg, WORD** ids, DWORD* count, LPVOID devmode, LPVOID printerData,
                             INT kind) {
  if (ids) *ids = nullptr;
  if (count) *count = 0;
  HWND dialog = uiGetDlgHWnd(msg);
  UiData* uiData = uiGetUiData(dialog);
  WORD nameId = 0, first = 0;
  if (kind == UI_FONTINFO_STAMP) {
    nameId = 305;
    first = 312;
  } else if (kind == UI_FONTINFO_HEADER) {
    nameId = 358;
    first = 365;
  }
  if (!nameId || !uiData || !ids || !count || !devmode || !printerData) return 0;
  INT fontKind = UI_LOGFONT_NONE;
  BYTE charSet = 0, pitch = 0;
  const LOGFONTW* found = uiCom_GetLogFont(dialog, uiData, nameId, &fontKind, &charSet, &pitch);
  if (!found) {
    // Nothing draws the chosen face: the sheet's first installed font.
    if (!uiData->pLogFont || !uiData->dwLogFontNum) return 0;
    found = &uiData->pLogFont[0];
    fontKind = UI_LOGFONT_INSTALLED;
  }
  const LOGFONTW font = *found;
  const bool device = fontKind == UI_LOGFONT_DEVICE || fontKind == UI_LOGFONT_DEFAULT;
  if (!device) {
    charSet = font.lfCharSet;
    pitch = font.lfPitchAndFamily;
  }
  auto* list = static_cast<WORD*>(GlobalAlloc(GPTR, 10 * sizeof(WORD)));
  if (!list) return 0;
  DWORD n = 0;
  bool ok = true;
  if (!device) {
    LPCWSTR name = font.lfFaceName;
    ok = ddm_SetValue(nameId, devmode, printerData, 6, 64, &name) == 0;
    list[n++] = nameId;
  }
  const BYTE bytes[7] = {font.lfUnderline,     font.lfStrikeOut, charSet, font.lfOutPrecision,
                         font.lfClipPrecision, font.lfQuality,   pitch};
  for (WORD i = 0; ok && i < 7; ++i) {
    const DWORD value = bytes[i];
    ok = ddm_SetValue((WORD)(first + i), devmode, printerData, 8, ddm_NumberWidth(8), &value) == 0;
    list[n++] = (WORD)(first + i);
  }
  if (ok) {
    const LONG width = font.lfWidth;
    ok = ddm_SetValue((WORD)(first + 7), devmode, printerData, 10, 4, &width) == 0;
    list[n++] = (WORD)(first + 7);
  }
  if (!ok) {
    GlobalFree(list);
    return 0;
  }
  *ids = list;
  *count = n;
  return 1;
}
