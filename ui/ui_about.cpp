// The About dialog.
#include "ui_about.h"

#include <cstring>

#include "ctl_button.h"
#include "ctl_simple.h"
#include "ddd/ddd.h"
#include "startup/startup.h"
#include "ui_bmp.h"
#include "ui_engine.h"

namespace {

// East Asian character sets the texts do not take from the dialog's font.
constexpr BYTE kShiftJis = 128, kHangeul = 129, kGb2312 = 134, kBig5 = 136;
constexpr DWORD kPictureType = 3;  // a picture: no type handler
constexpr WORD kWmPaintSlot = 18;
const DspInfo DspInfoURLJump[] = {{0x900D, 3}};
const BtnURLJump kUrlFromDevice{-3};
const ButtonParam ButtonURLJump{UI_BTN_URL, &kUrlFromDevice, 0, 0};
const StaticTextParam kConstText{UI_STATIC_CONSTONLY, UI_ID_NONE};

LPWSTR dupText(LPCWSTR text) {
  const size_t n = (size_t)lstrlenW(text) + 1;
  LPWSTR out = (LPWSTR)GlobalAlloc(GPTR, n * sizeof(WCHAR));
  if (out) std::memcpy(out, text, n * sizeof(WCHAR));
  return out;
}

// String 0 of a printer-information item (GlobalFree), or null.
LPWSTR deviceString(HWND dialog, DWORD item) {
  CdddHandle* h = uiGetCFileInfoByHDlg(dialog);
  LPWSTR text = nullptr;
  if (!h || !h->pPrimary) return nullptr;
  // An empty text counts as missing: its line is left out.
  if (ddd_GetPrinterInfo_orderedString(h->pPrimary, item, 0, &text) != DDD_SUCCESS || !text || !text[0]) {
    if (text) GlobalFree(text);
    return nullptr;
  }
  return text;
}

// A positive decimal resource number, or -1.
INT resourceNumber(HINSTANCE resource, INT id) {
  WCHAR text[16] = {};
  if (LoadStringW(resource, (UINT)id, text, 16) <= 0) return -1;
  INT n = 0;
  for (const WCHAR* p = text; *p; ++p) {
    if (*p < u'0' || *p > u'9' || n > 100000) return -1;
    n = n * 10 + (*p - u'0');
  }
  return text[0] ? n : -1;
}

INT pointsToPixels(HDC dc, INT points) { return MulDiv(points, GetDeviceCaps(dc, LOGPIXELSY), 72); }

INT setFont(HWND dialog, HDC dc, LOGFONTW* font, INT* step, LONG weight, INT points, INT faceId, INT heightId,
            INT stepId) {
  if (!font || !step) return 0;
  *font = lfDefaultFont;
  font->lfWeight = weight;
  font->lfHeight = -pointsToPixels(dc, points);
  *step = pointsToPixels(dc, points);
  local_replaceCharSet(dialog, font);
  return local_setFontInfoCommon(uiGetDlgHInst(dialog), dc, font, step, faceId, heightId, stepId);
}

}  // namespace

const LOGFONTW lfDefaultFont = {12, 0, 0, 0, FW_NORMAL, 0, 0, 0, 0, 0, 0, 0, 0, u"Arial"};

const ControlTbl UiIdTblVersion[3] = {
    {ABOUT_ID_TITLE, 0, nullptr, UI_CTL_STATICTEXT, uiDspVer_Special, (LPVOID)&kConstText, UI_ID_NONE,
     UI_ID_NONE, nullptr},
    {ABOUT_ID_URL, 1, DspInfoURLJump, UI_CTL_BUTTON, nullptr, (LPVOID)&ButtonURLJump, UI_ID_NONE, 9154,
     nullptr},
    {ABOUT_ID_LOGO, 0, nullptr, kPictureType, uiBitmap, nullptr, UI_ID_NONE, UI_ID_NONE, nullptr},
};
const DWORD UiHelpIdsVersion[] = {ABOUT_ID_URL, 10000, 1092, 99010, 0, 0};

INT_PTR CALLBACK uiDlgVersion(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  UiMsgFnc handler = nullptr;
  WORD slot = 0;
  if (!uiMsg_GetMsgFncTemplete(message, wParam, lParam, UI_WND_CHILDDLG, &handler, &slot)) return 0;
  uiMsg_ReplaceMsgFnc(uiDlgVersion_PaintDialog, kWmPaintSlot, &handler, slot);
  return uiMsg_CallMsgFnc(window, message, wParam, lParam, 8, UI_WND_CHILDDLG, handler);
}

INT uiDspVer_Special(MsgInfo* msg, UINT message, WPARAM, LPARAM lParam, const ControlTbl* row, LPVOID) {
  const NMHDR* hdr = (const NMHDR*)lParam;
  if (message == WM_NOTIFY && hdr && hdr->code == (UINT)PSN_SETACTIVE)
    local_SetTitle(uiGetDlgHWnd(msg), uiGetControlResId(row), IDS_ABOUT_TITLE);
  return 0;
}

INT uiDlgVersion_PaintDialog(HWND window, UINT, WPARAM, LPARAM, INT, UiDspPrpInfo*) {
  PAINTSTRUCT ps{};
  HDC dc = BeginPaint(window, &ps);
  if (dc) {
    LOGFONTW productFont{}, versionFont{};
    INT productStep = 0, versionStep = 0;
    local_setFontInfoforProduct(window, dc, &productFont, &productStep);
    local_setFontInfoforVersion(window, dc, &versionFont, &versionStep);
    LPWSTR product[ABOUT_PRODUCT_LINES] = {};
    LPWSTR version[ABOUT_VERSION_LINES] = {};
    local_setProductString(window, product);
    local_setVersionString(window, version);
    RECT productRect{}, versionRect{};
    local_setResourcePos(window, ABOUT_ID_PRODUCT, &productRect);
    local_setResourcePos(window, ABOUT_ID_VERSION, &versionRect);
    local_drawText(dc, &productFont, productStep, productRect, product, ABOUT_PRODUCT_LINES);
    local_drawText(dc, &versionFont, versionStep, versionRect, version, ABOUT_VERSION_LINES);
  }
  EndPaint(window, &ps);
  return 1;
}

INT local_SetTitle(HWND dialog, INT resId, INT stringId) {
  WCHAR text[129] = {};
  if (!dialog || LoadStringW(uiGetDlgHInst(dialog), (UINT)stringId, text, 129) <= 0) return 0;
  return SetDlgItemTextW(dialog, resId, text) ? 1 : 0;
}

INT local_setFontInfoforProduct(HWND dialog, HDC dc, LOGFONTW* font, INT* step) {
  return setFont(dialog, dc, font, step, FW_BOLD, 18, IDS_ABOUT_PRODUCT_FACE, IDS_ABOUT_PRODUCT_HEIGHT,
                 IDS_ABOUT_PRODUCT_STEP);
}

INT local_setFontInfoforVersion(HWND dialog, HDC dc, LOGFONTW* font, INT* step) {
  return setFont(dialog, dc, font, step, FW_NORMAL, 9, IDS_ABOUT_VERSION_FACE, IDS_ABOUT_VERSION_HEIGHT,
                 IDS_ABOUT_VERSION_STEP);
}

INT local_setFontInfoCommon(HINSTANCE resource, HDC dc, LOGFONTW* font, INT* step, INT faceId, INT heightId,
                            INT stepId) {
  if (!font || !step) return 0;
  WCHAR face[LF_FACESIZE] = {};
  if (LoadStringW(resource, (UINT)faceId, face, LF_FACESIZE) > 0)
    std::memcpy(font->lfFaceName, face, sizeof face);
  const INT height = resourceNumber(resource, heightId);
  if (height > 0) font->lfHeight = -pointsToPixels(dc, height);
  const INT lineStep = resourceNumber(resource, stepId);
  if (lineStep > 0) *step = pointsToPixels(dc, lineStep);
  const INT charSet = resourceNumber(resource, IDS_ABOUT_CHARSET);
  if (charSet >= 0 && charSet <= 255 && charSet != kShiftJis) font->lfCharSet = (BYTE)charSet;
  return 1;
}

INT local_replaceCharSet(HWND dialog, LOGFONTW* font) {
  if (!dialog || !font) return 0;
  HFONT dialogFont = (HFONT)SendMessageW(dialog, WM_GETFONT, 0, 0);
  LOGFONTW lf{};
  if (!dialogFont || !GetObjectW(dialogFont, sizeof lf, &lf)) return 1;
  switch (lf.lfCharSet) {
    case kShiftJis:
    case kHangeul:
    case kGb2312:
    case kBig5:
      break;
    default:
      font->lfCharSet = lf.lfCharSet;
  }
  return 1;
}

INT local_setProductString(HWND dialog, LPWSTR lines[ABOUT_PRODUCT_LINES]) {
  lines[0] = deviceString(dialog, ABOUT_ITEM_PRODUCT);
  lines[1] = nullptr;
  if (lines[0]) local_devideString(lines[0], &lines[1]);
  return 1;
}

DWORD local_setVersionNum(DWORD packed) {
  if ((packed >> 24) == 2 && ((packed >> 16) & 0xFF) == 4) return packed & 0xFFFF;
  return packed;
}

INT local_setVersionString(HWND dialog, LPWSTR lines[ABOUT_VERSION_LINES]) {
  for (INT i = 0; i < ABOUT_VERSION_LINES; ++i) lines[i] = nullptr;
  HINSTANCE resource = uiGetDlgHInst(dialog);
  INT n = 0;
  // Item 34 and the driver's version.
  if (LPWSTR item = deviceString(dialog, ABOUT_ITEM_VERSION)) {
    CdddHandle* h = uiGetCFileInfoByHDlg(dialog);
    const DWORD build = h && h->pPrimary ? local_setVersionNum(h->pPrimary->dwFileVersion) : 0;
    WCHAR format[256] = {}, number[256] = {}, line[1024] = {};
    if (LoadStringW(resource, IDS_ABOUT_VERSION, format, 256) > 0) {
      wsprintfW(number, format, 2, 4, 3, 7, build);
      wsprintfW(line, u"%s %s", item, number);
      lines[n++] = dupText(line);
    }
    GlobalFree(item);
  }
  WCHAR note[256] = {};
  // The NT 4.0 build's resource file has its own second line.
  const UINT noteId =
      startup_GetBuild() == STARTUP_BUILD_NT4 ? IDS_ABOUT_BUILD_NOTE_NT4 : IDS_ABOUT_BUILD_NOTE;
  if (LoadStringW(resource, noteId, note, 256) > 0) lines[n] = dupText(note);
  ++n;
  lines[n++] = dupText(u"");
  lines[n] = deviceString(dialog, ABOUT_ITEM_VERSION2);
  if (lines[n]) local_devideString(lines[n], &lines[n + 1]);
  return 1;
}

INT local_devideString(LPWSTR text, LPWSTR* second) {
  if (!second) return 0;
  *second = nullptr;
  if (!text) return 0;
  WCHAR* lf = text;
  while (*lf && *lf != u'\n') ++lf;
  if (!*lf) return 0;
  *second = dupText(lf + 1);
  if (lf > text && lf[-1] == u'\r') --lf;
  *lf = 0;
  return *second ? 1 : 0;
}

INT local_setResourcePos(HWND dialog, INT resId, RECT* rect) {
  HWND control = dialog ? GetDlgItem(dialog, resId) : nullptr;
  if (!control || !rect || !GetWindowRect(control, rect)) return 0;
  MapWindowPoints(nullptr, dialog, (LPPOINT)rect, 2);
  return 1;
}

INT local_drawText(HDC dc, const LOGFONTW* font, INT step, RECT rect, LPWSTR* lines, INT count) {
  HFONT hfont = font ? CreateFontIndirectW(font) : nullptr;
  HGDIOBJ old = hfont ? SelectObject(dc, hfont) : nullptr;
  SetMapMode(dc, MM_TEXT);
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
  for (INT i = 0; i < count; ++i) {
    if (lines[i]) {
      if (old) DrawTextW(dc, lines[i], -1, &rect, 0);
      GlobalFree(lines[i]);
      lines[i] = nullptr;
    }
    rect.top += step;
  }
  if (old) SelectObject(dc, old);
  if (hfont) DeleteObject(hfont);
  return 1;
}
