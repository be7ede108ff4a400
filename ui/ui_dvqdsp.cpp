// The device query's display side: the web page, the user papers, the tray
// settings of a bin and the tables of user papers and user-named types.
#include <algorithm>
#include <cstring>
#include <string>

#include "defaults/cdm_values.h"
#include "forms/forms.h"
#include "plat/controls.h"
#include "selitem/selitem.h"
#include "settings/ddm_access.h"
#include "startup/startup.h"
#include "ui_data.h"
#include "ui_dvq.h"
#include "ui_dvq_internal.h"
#include "ui_text.h"

const ConfigUserDefSizeRow ConfigUserDefSize[DVQ_USERDEF_PAPERS] = {
    {262, 5889, 5909, 5929}, {263, 5890, 5910, 5930}, {264, 5891, 5911, 5931}, {265, 5892, 5912, 5932},
    {266, 5893, 5913, 5933}, {287, 5894, 5914, 5934}, {288, 5895, 5915, 5935}, {289, 5896, 5916, 5936},
    {290, 5897, 5917, 5937}, {291, 5898, 5918, 5938}, {292, 5899, 5919, 5939}, {293, 5900, 5920, 5940},
    {294, 5901, 5921, 5941}, {295, 5902, 5922, 5942}, {296, 5903, 5923, 5943}, {297, 5904, 5924, 5944},
    {298, 5905, 5925, 5945}, {299, 5906, 5926, 5946}, {300, 5907, 5927, 5947}, {301, 5908, 5928, 5948},
};

const ConfigNamingRow ConfigNaming[5] = {
    {13, 0x1901}, {14, 0x1902}, {15, 0x1903}, {16, 0x1904}, {17, 0x1905},
};

#define TRAY_LIST_PARAM                                                      \
  {                                                                          \
    UI_LBCB_MODE_NORMAL, 0, 0, UI_LBCB_BITMAP | UI_LBCB_DRAWFUNC, nullptr, { \
      .pfnDraw = uiDvqDsp_PaperTrayLcbxCustomDisp                            \
    }                                                                        \
  }
const LbCbParam LbCbPapTrayLst = TRAY_LIST_PARAM;
const LbCbParam LbCbPprSource = TRAY_LIST_PARAM;
const LbCbParam LbCbCovBin = TRAY_LIST_PARAM;
const LbCbParam LbCbOhpBin = TRAY_LIST_PARAM;
const LbCbParam LbCbCovIBin = TRAY_LIST_PARAM;

namespace {

LPCWSTR readText(const MsgInfo* msg, WORD id) {
  WORD type = 0;
  DWORD size = 0;
  DWORD_PTR value = 0;
  if (ddm_GetValue(id, msg->pDevmode, msg->pPrinterData, &type, &size, &value) != 0 || type != 6)
    return nullptr;
  return (LPCWSTR)value;
}

constexpr WORD kModelName = 259, kPrinterName = 1;
constexpr UINT kEllipsisString = 477;
constexpr INT kEllipsisChars = 7, kMaxDrawChars = 255, kColumn1Units = 78, kColumn2Units = 135;
constexpr INT kIconGap = 14, kNoRight = 9999;
constexpr WORD kPortraitIcon = 1011, kLandscapeIcon = 1012;
constexpr WORD kManualType = 388, kAutoSelectType = 453, kAutoSelectNone = 48;
constexpr INT kAutoTypeHiddenControl = 1210, kPaperSourceControl = 1016;

bool readNumber(const MsgInfo* msg, WORD id, DWORD* out) {
  WORD type = 0;
  DWORD size = 0;
  DWORD_PTR v = 0;
  if (ddm_GetValue(id, msg->pDevmode, msg->pPrinterData, &type, &size, &v) != 0) return false;
  *out = cdmDmConvertDWORD(type, &v);
  return true;
}

bool endsWithSpace(const std::u16string& s) { return !s.empty() && s.back() == u' '; }

// local_GetUsrKindName, local_MakeDspItem: the name a user gave a user-named
// type, else the type's display name cut at "(" and "[".
std::u16string paperTypeText(MsgInfo* msg, WORD settingId) {
  DWORD type = 0;
  if (!readNumber(msg, settingId, &type)) return u"";
  WORD nameId = 0;
  if (uiDvqDsp_GetPaperTypeNameFuncId((WORD)type, &nameId)) {
    LPCWSTR user = readText(msg, nameId);
    if (user && *user) return user;
  }
  LPCWSTR name = local_DvqNowName(msg, settingId);
  return name ? local_CutParenthesis(name) : u"";
}

// local_DspTrayItem
void dspTrayItem(HDC dc, LPCWSTR text, INT x, INT y, INT column1) { local_DrawText(dc, text, x, y, column1); }

// local_DspPaperInfo
void dspPaperInfo(MsgInfo* msg, HDC dc, WORD bin, INT y, INT column1, INT column2, INT right) {
  WORD sizeId = 0, orientId = 0, typeId = 0;
  if (!uiDvqDsp_GetTraySettingFuncId(bin, &sizeId, &orientId, &typeId)) return;
  DWORD paper = 0;
  if (!readNumber(msg, sizeId, &paper)) return;
  LPCWSTR orientName = nullptr;
  if (paper != DVQ_PAPER_UNKNOWN) {
    DWORD orientation = 0;
    if (readNumber(msg, orientId, &orientation)) {
      HICON icon = LoadIconW(uiGetDlgHInst(msg->hWnd),
                             MAKEINTRESOURCEW(orientation == 1 ? kPortraitIcon : kLandscapeIcon));
      if (icon) DrawIconEx(dc, column1, y, icon, 0, 0, 0, nullptr, DI_NORMAL);
    }
    orientName = local_DvqNowName(msg, orientId);
  }
  LPCWSTR sizeName = local_DvqNowName(msg, sizeId);
  if (sizeName) {
    std::u16string text = local_MakeDspSizeItem((WORD)paper, sizeName, orientName);
    local_DrawText(dc, text.c_str(), column1 + kIconGap, y, column2);
  }
  std::u16string type = paperTypeText(msg, typeId);
  local_DrawText(dc, type.c_str(), column2, y, right);
}

// local_IsDspPaperTypeForAUTO
bool isDspPaperTypeForAuto(MsgInfo* msg, INT resId) {
  if (resId == kAutoTypeHiddenControl) return false;
  DWORD value = 0;
  if (resId == kPaperSourceControl && readNumber(msg, kAutoSelectType, &value) && value == kAutoSelectNone)
    return false;
  return true;
}

// local_DspPaperType
void dspPaperType(MsgInfo* msg, HDC dc, INT resId, WORD bin, INT y, INT column2, INT right) {
  WORD setting = 0;
  if (bin == 4 || bin == 260)
    setting = kManualType;
  else if (bin == 7 && isDspPaperTypeForAuto(msg, resId))
    setting = kAutoSelectType;
  if (!setting) return;
  std::u16string type = paperTypeText(msg, setting);
  local_DrawText(dc, type.c_str(), column2, y, right);
}

// Only a host name or an address literal may go into the page's address.
bool isHostText(LPCWSTR text) {
  if (!text || !*text) return false;
  for (; *text; ++text) {
    WCHAR c = *text;
    bool ok = (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u'.' ||
              c == u'-' || c == u':' || c == u'[' || c == u']';
    if (!ok) return false;
  }
  return true;
}

}  // namespace

INT uiDvqDsp_DispEWSWindow(MsgInfo* msg) {
  if (!msg) return 0;
  UiData* uiData = uiGetUiData(msg->hWnd);
  if (!uiData) return 0;
  LPCWSTR current = readText(msg, DVQ_ID_NETWORK_ADDRESS);
  LPCWSTR model = readText(msg, kModelName);
  LPCWSTR printer = readText(msg, kPrinterName);
  if (!current || !model || !printer) return 0;
  if (!uiData->pPortName) uiData_RegistPortName(uiData);
  WCHAR address[DVQ_VALUE_CHARS] = {};
  if (!DvqCtl_GetDeviceIPAddress(msg->hWnd, msg->hCddd, uiData->pPortName, model, printer, current, address))
    return 0;
  if (!isHostText(address)) return 0;
  std::u16string url = u"http://" + std::u16string(address) + u"/";
  HINSTANCE started = ShellExecuteW(msg->hWnd, u"open", url.c_str(), nullptr, nullptr, SW_SHOWNORMAL);
  return (INT_PTR)started > 32 ? 1 : 0;
}

INT uiDvqDsp_GetUserDefSizeData(INT* index, LPVOID printerData, WORD* paperId, WORD* width, WORD* length,
                                LPCWSTR* name) {
  if (!index) return 0;
  if (*index == 0) {
    if (paperId || width || length || name) return 0;
    *index = DVQ_USERDEF_PAPERS;
    return 1;
  }
  if (*index < 1 || *index > DVQ_USERDEF_PAPERS || !printerData) return 0;
  const ConfigUserDefSizeRow& row = ConfigUserDefSize[*index - 1];
  WORD type = 0;
  DWORD size = 0;
  DWORD_PTR w = 0, l = 0, n = 0;
  if (ddm_GetValue(row.wWidthId, nullptr, printerData, &type, &size, &w) != 0 ||
      ddm_GetValue(row.wLengthId, nullptr, printerData, &type, &size, &l) != 0 ||
      ddm_GetValue(row.wNameId, nullptr, printerData, &type, &size, &n) != 0)
    return 0;
  if (paperId) *paperId = row.wPaperId;
  if (width) *width = (WORD)w;
  if (length) *length = (WORD)l;
  if (name) *name = (LPCWSTR)n;
  return 1;
}

INT uiDvqDsp_GetTraySettingFuncId(WORD bin, WORD* paperSize, WORD* orientation, WORD* paperType) {
  WORD settings[5] = {};
  if (!ioBinLib_GetInputBinConfig(bin, settings)) return 0;
  if (paperSize) *paperSize = settings[0];
  if (orientation) *orientation = settings[1];
  if (paperType) *paperType = settings[2];
  return 1;
}

INT uiDvqDsp_GetPaperTypeNameFuncId(WORD paperType, WORD* setting) {
  for (const ConfigNamingRow& row : ConfigNaming)
    if (row.wPaperType == paperType) {
      if (setting) *setting = row.wNameId;
      return 1;
    }
  return 0;
}

INT uiDvqDsp_SearchChangedId(const WORD* ids) {
  static const WORD ranges[][2] = {
      {0x1001, 0x110A}, {0x1801, 0x180F}, {0x1810, 0x181E}, {0x181F, 0x182D}, {0x1901, 0x190A},
  };
  for (; ids && *ids; ++ids)
    for (const auto& r : ranges)
      if (*ids >= r[0] && *ids <= r[1]) return 1;
  return 0;
}

// ---- Tray lists -----------------------------------------------------------------------

cdmSelectInfo* local_DvqSelectInfo(MsgInfo* msg, WORD settingId) {
  if (!msg) return nullptr;
  if (cdmSelectInfo* info = uiTabGetSelInfoTblPtr(msg, settingId)) return info;
  cdmSelectInfo* info = nullptr;
  INT r = uiTabSelInfoMakeTbl(msg->hWnd, uiGetDlgHInst(msg->hWnd), msg->hCddd, settingId, 0, nullptr, &info);
  return r == 0 ? info : nullptr;
}

LPCWSTR local_DvqNowName(MsgInfo* msg, WORD settingId) {
  LPCWSTR name = nullptr;
  if (!local_DvqSelectInfo(msg, settingId) || !uiDoc_GetNowSelectItemNameByDdmID(msg, settingId, &name))
    return nullptr;
  return name;
}

std::u16string local_FitText(HDC dc, LPCWSTR text, INT width) {
  std::u16string base(text ? text : u"");
  if (base.size() > (size_t)kMaxDrawChars) base.resize(kMaxDrawChars);
  WCHAR ellipsis[kEllipsisChars + 1] = {};
  std::u16string dots = u"...";
  if (LoadStringW(resource_get_hInstance(), kEllipsisString, ellipsis, kEllipsisChars + 1) > 0)
    dots = ellipsis;
  bool shortened = false;
  for (;;) {
    std::u16string shown = shortened ? base + dots : base;
    SIZE extent{};
    if (!GetTextExtentPoint32W(dc, shown.c_str(), (int)shown.size(), &extent) || extent.cx <= width ||
        base.empty())
      return shown;
    base.pop_back();
    shortened = true;
  }
}

INT local_DrawText(HDC dc, LPCWSTR text, INT x, INT y, INT right) {
  if (!dc || !text) return 0;
  std::u16string shown = local_FitText(dc, text, right - x);
  RECT rect{x, y, right, y + kNoRight};
  DrawTextW(dc, shown.c_str(), (int)shown.size(), &rect, DT_NOPREFIX);
  return 1;
}

std::u16string local_CutParenthesis(LPCWSTR name) {
  std::u16string s(name ? name : u"");
  size_t open = s.rfind(u'(');
  if (open != std::u16string::npos) s.resize(open);
  size_t bracket = s.rfind(u'[');
  if (bracket != std::u16string::npos) s.resize(bracket);
  return s;
}

std::u16string local_MakeDspSizeItem(WORD paperSize, LPCWSTR sizeName, LPCWSTR orientationName) {
  std::u16string text;
  if (paperSize == DVQ_PAPER_CUSTOM) {
    WCHAR inner[DVQ_VALUE_CHARS] = {};
    INT length = 0;
    if (sizeName && uiCom_CutOutString(inner, &length, sizeName, u'(', u')', DVQ_VALUE_CHARS)) text = inner;
  } else {
    text = local_CutParenthesis(sizeName);
  }
  if (orientationName && *orientationName) {
    if (!endsWithSpace(text)) text += u' ';
    text += orientationName;
  }
  return text;
}

INT uiDvqDsp_OwnerDrawTrayLcbx(MsgInfo* msg, const ControlTbl* row, DRAWITEMSTRUCT* draw, INT index, INT x,
                               INT y) {
  if (!msg || !row || !draw || index < 0 || index > 1) return 0;
  LRESULT length = SendMessageW(draw->hwndItem, index ? CB_GETLBTEXTLEN : LB_GETTEXTLEN, draw->itemID, 0);
  if (length < 0) return 0;
  std::u16string text((size_t)length + 1, u'\0');
  LRESULT got =
      SendMessageW(draw->hwndItem, index ? CB_GETLBTEXT : LB_GETTEXT, draw->itemID, (LPARAM)text.data());
  if (got < 0) return 0;
  text.resize((size_t)std::min<LRESULT>(got, length));
  RECT columns{kColumn1Units, 0, kColumn2Units, 0};
  MapDialogRect(msg->hWnd, &columns);
  INT right = kNoRight;
  if (HWND control = GetDlgItem(msg->hWnd, row->iResId)) {
    RECT client{};
    GetClientRect(control, &client);
    right = client.right;
  }
  dspTrayItem(draw->hDC, text.c_str(), x, y, columns.left);
  const void* value = cdmGetSelectItemDevDataByItemName(uiGetNowSelInfo(msg->hWnd, row), text.c_str());
  if (!value) return 1;
  WORD bin = cdmDmConvertWORD(3, value);
  if (uiDvqDsp_GetTraySettingFuncId(bin, nullptr, nullptr, nullptr))
    dspPaperInfo(msg, draw->hDC, bin, y, columns.left, columns.right, right);
  else
    dspPaperType(msg, draw->hDC, row->iResId, bin, y, columns.right, right);
  return 1;
}

INT uiDvqDsp_PaperTrayLcbxCustomDisp(MsgInfo* msg, DRAWITEMSTRUCT* item, const ControlTbl* row,
                                     const LbCbParam* param, INT index) {
  return uiLbCbDrawItem(msg, item, row, param, index, uiDvqDsp_OwnerDrawTrayLcbx);
}
