// Picture controls, display lists and their drawing.
#include "ui_bmp.h"

#include <cstring>

#include "colour/cil.h"
#include "dddquery/ddd_query.h"
#include "settings/ddm_access.h"
#include "startup/startup.h"
#include "ui_bmp_layout.h"
#include "ui_condwalk.h"
#include "ui_ctltbl.h"

namespace {

// The controls `uiBitmap` subclasses.
const INT kPictures[] = {1105, 1110, 1111, 1186, 1187, 1212, 1217, 1282, 1285, 1310,
                         1340, 1527, 1534, 1556, 1697, 1761, 1762, 1766, 3836};
// Repainted after a change of settings.
const INT kRepaintOnUpdate[] = {1110, 1111, 1186, 1187, 1212, 1282, 1285,
                                1310, 1340, 1527, 1534, 1556, 1697, 1766};
const INT kIcons[] = {1199, 1205, 1508, 1531};
// The picture control of the device data's logo.
constexpr INT kModelLogo = 1217;

template <size_t N>
bool among(const INT (&list)[N], INT id) {
  for (INT v : list)
    if (v == id) return true;
  return false;
}

// The NT 4.0 build has neither visual styles nor right-to-left layouts:
// no background snapshots and no mirroring there.
bool nt4Build() { return startup_GetBuild() == STARTUP_BUILD_NT4; }

bool isXpOrLater() {
  if (nt4Build()) return false;
  OSVERSIONINFOW v{};
  v.dwOSVersionInfoSize = sizeof v;
  if (!GetVersionExW(&v)) return false;
  return v.dwMajorVersion > 5 || (v.dwMajorVersion == 5 && v.dwMinorVersion >= 1);
}

// Entries of a list's block, the end entry included.
DWORD capacityOf(const DispList* list) { return (DWORD)(GlobalSize((HGLOBAL)list) / sizeof(DispList)); }

DWORD usedOf(const DispList* list) {
  DWORD n = 0;
  while (list[n].hBmp) ++n;
  return n;
}

// Shows 3836 while a fold, a booklet finishing or staple position 11 is set:
// 0, or 3 when a setting cannot be read.
INT showFoldPicture(HWND dialog, LPVOID devmode, LPVOID printerData) {
  HWND control = GetDlgItem(dialog, 3836);
  if (!control) return 0;
  DWORD_PTR fold = 0, finishing = 0, staple = 0;
  WORD type = 0;
  DWORD size = 0;
  if (ddm_GetValue(448, devmode, printerData, &type, &size, &fold) ||
      ddm_GetValue(465, devmode, printerData, &type, &size, &finishing) ||
      ddm_GetValue(320, devmode, printerData, &type, &size, &staple))
    return BMP_NOSETTING;
  const bool show = (DWORD)fold != 0 || (DWORD)finishing != 0 || (DWORD)staple == 11;
  ShowWindow(control, show ? SW_SHOW : SW_HIDE);
  EnableWindow(control, show);
  bmp_SendWmPaintMsg(dialog, 3836);
  return 0;
}

// The pattern brush of bitmap 374, or null.
HBRUSH patternBrush(HINSTANCE resource) {
  HGLOBAL handle = nullptr;
  DWORD bytes = 0;
  const BITMAPINFOHEADER* dib = LoadBitmapResource(resource, BMP_ID_PATTERN, &handle, &bytes);
  if (!dib) return nullptr;
  HBRUSH brush = CreateDIBPatternBrushPt(dib, DIB_RGB_COLORS);
  UnloadBitmapResource(handle);
  return brush;
}

struct DrawPlan {
  INT stretched;
  INT offScreen;
  INT clear;
  DWORD background;
};

// Builds the control's list; the plan says how to draw it. A status.
INT makeLayer(HINSTANCE resource, HWND dialog, HWND control, HDC dc, INT id, LPVOID devmode,
              LPVOID printerData, DispList** list, HPALETTE* palette, DrawPlan* plan) {
  *plan = DrawPlan{0, 1, 1, BMP_BG_SNAPSHOT};
  switch (id) {
    case 1105:
    case 1761:
    case 1762:
      return local_MakeLayerSingleBmp(resource, dialog, id, list);
    case 1110:
      plan->stretched = 1;
      return bmp_MakeLayerLight(resource, BMP_ID_LIGHT, list);
    case 1111:
      plan->stretched = 1;
      return bmp_MakeLayerCntrast(resource, BMP_ID_CONTRAST, list);
    case 1186:
    case 1212:
    case 1340:
    case 1534:
    case 1556:
      plan->background = BMP_BG_PATTERN;
      return bmp_MakeLayerLayout(resource, dialog, id, devmode, list);
    case 1187:
    case 1310:
      return bmp_MakeLayerHardware(dialog, id, devmode, printerData, dc, list);
    case 1217:
      plan->background = BMP_BG_BUTTONFACE;
      return local_MakeLayerModelLogo(dialog, list);
    case 1282:
      plan->background = BMP_BG_PATTERN;
      return bmp_MakeLayerLCC(dialog, control, devmode, printerData, list, palette);
    case 1285:
      *plan = DrawPlan{0, 0, 0, BMP_BG_SNAPSHOT};
      return bmp_MakeLayerGraphics(resource, control, devmode, printerData, list, palette);
    case 1527:
      plan->background = BMP_BG_PATTERN;
      return bmp_MakeLayerMixsizeLayout(resource, id, devmode, printerData, list);
    case 1697:
      return bmp_MakeLayerLogo(resource, BMP_ID_LOGO, list);
    case 1766:
      plan->background = BMP_BG_PATTERN;
      return bmp_MakeLayerFoldPaperLayout(resource, id, devmode, printerData, list);
    case 3836:
      plan->stretched = 1;
      return bmp_MakeLayerFoldPaperLayout1(resource, dialog, id, devmode, printerData, list);
    default:
      return BMP_BADARG;
  }
}

void paintControl(HWND control, HDC dc, HWND dialog, HINSTANCE resource, INT id) {
  LPVOID devmode = nullptr, printerData = nullptr;
  if (!uiGetDdmPrtDataByHDlg(dialog, &devmode, &printerData) || !devmode) return;
  DispList* list = nullptr;
  HPALETTE palette = nullptr;
  DrawPlan plan{};
  const INT status =
      makeLayer(resource, dialog, control, dc, id, devmode, printerData, &list, &palette, &plan);
  if (status == BMP_OK && list) {
    RECT r{};
    GetClientRect(control, &r);
    if (plan.stretched)
      bmp_DrawStretchedLayerOnSpecifiedDC(resource, control, dc, &r, list, palette, plan.offScreen,
                                          plan.clear, plan.background);
    else
      bmp_DrawLayerOnSpecifiedDC(resource, control, dc, &r, list, palette, plan.offScreen, plan.clear,
                                 plan.background);
  }
  if (palette) DeleteObject(palette);
  bmp_FreeBitmap(list);
}

// Checks a packed bitmap from the device data: the bytes of its colour
// table and of its rows, or false when they do not lie within `bytes`.
bool checkDeviceDib(const BYTE* dib, DWORD bytes, DWORD* tableBytes, DWORD* rowBytes) {
  if (!dib || bytes < sizeof(BITMAPINFOHEADER)) return false;
  BITMAPINFOHEADER h;
  std::memcpy(&h, dib, sizeof h);
  if (h.biSize != sizeof(BITMAPINFOHEADER) || h.biPlanes != 1 || h.biCompression != BI_RGB) return false;
  if (h.biWidth <= 0 || h.biWidth > 65535 || h.biHeight == 0 || h.biHeight > 65535 || h.biHeight < -65535)
    return false;
  uint64_t table;
  switch (h.biBitCount) {
    case 1:
    case 4:
    case 8:
      if (h.biClrUsed > (1u << h.biBitCount)) return false;
      table = h.biClrUsed ? (uint64_t)h.biClrUsed * 4 : (uint64_t)4 << h.biBitCount;
      break;
    case 24:
      if (h.biClrUsed > 256) return false;
      table = (uint64_t)h.biClrUsed * 4;
      break;
    default:
      return false;
  }
  const uint64_t height = (uint64_t)(h.biHeight < 0 ? -(int64_t)h.biHeight : h.biHeight);
  const uint64_t rows = ((uint64_t)h.biWidth * h.biBitCount + 31) / 32 * 4 * height;
  if (sizeof h + table + rows > bytes) return false;
  *tableBytes = (DWORD)table;
  *rowBytes = (DWORD)rows;
  return true;
}

// The colour count of a header as the palette and the adjustment sample take
// it: the used colours, else 2 to the power of the bit count (none above 8).
DWORD colourCount(const BITMAPINFOHEADER* h) {
  if (h->biClrUsed) return h->biClrUsed;
  return h->biBitCount <= 8 ? 1u << h->biBitCount : 0;
}

WORD readValue(WORD id, LPVOID devmode, LPVOID printerData, DWORD_PTR* value) {
  WORD type = 0;
  DWORD size = 0;
  *value = 0;
  return ddm_GetValue(id, devmode, printerData, &type, &size, value);
}

}  // namespace

// ---- Controls ---------------------------------------------------------------------------

INT uiBitmap(MsgInfo* msg, UINT message, WPARAM, LPARAM lParam, const ControlTbl* row, LPVOID) {
  HWND dialog = uiGetDlgHWnd(msg);
  const INT id = uiGetControlResId(row);
  if (!dialog) return 0;
  HINSTANCE resource = resource_get_hInstance_forBitmap();
  LPVOID devmode = uiGetDevmodeData(msg), printerData = uiGetPrinterData(msg);
  switch (message) {
    case WM_INITDIALOG: {
      if (!among(kPictures, id)) return 0;
      HWND control = GetDlgItem(dialog, id);
      UiData* ui = uiGetUiData(dialog);
      if (!control || !ui) return 0;
      const WNDPROC current = (WNDPROC)GetWindowLongPtrW(control, GWLP_WNDPROC);
      if (current == bmp_ControlPaintProc) return 0;
      // All picture controls are static controls: one stored procedure
      // serves them all.
      if (!ui->pfnBmpPrevProc) ui->pfnBmpPrevProc = current;
      ui->pfnBmpPaintProc = bmp_ControlPaintProc;
      SetWindowLongPtrW(control, GWLP_WNDPROC, (LONG_PTR)bmp_ControlPaintProc);
      return 0;
    }
    case WM_NOTIFY: {
      const NMHDR* hdr = (const NMHDR*)lParam;
      if (!hdr) return 0;
      const UINT code = hdr->code;
      if (code == PSN_KILLACTIVE || code == PSN_APPLY || code == PSN_RESET) {
        if (id == 1282) bmp_EndLCC(dialog);
        return 0;
      }
      if (code != PSN_SETACTIVE) return 0;
      if (id == 1282) {
        UiData* ui = uiGetUiData(dialog);
        if (ui && !ui->pLccSource) bmp_InitLCC(resource, dialog);
      } else if (among(kIcons, id)) {
        bmp_DrawMarginIcon(resource, dialog, devmode, id);
      } else if (id == 1187 || id == 1310) {
        if (BmpBgInfo* info = uiData_GetBmpBgInfo(GetDlgItem(dialog, id))) info->dwValue1 = 1;
        bmp_SendWmPaintMsg(dialog, id);
      } else if (id == 1186) {
        bmp_SendWmPaintMsg(dialog, id);
      } else if (id == 3836) {
        return showFoldPicture(dialog, devmode, printerData);
      }
      return 0;
    }
    case UI_MSG_UPDATE:
      if (among(kRepaintOnUpdate, id)) {
        bmp_SendWmPaintMsg(dialog, id);
      } else if (among(kIcons, id)) {
        bmp_DrawMarginIcon(resource, dialog, devmode, id);
      } else if (id == 3836) {
        return showFoldPicture(dialog, devmode, printerData);
      }
      return 0;
    default:
      return 0;
  }
}

LRESULT CALLBACK bmp_ControlPaintProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  HWND dialog = GetParent(window);
  HINSTANCE resource = resource_get_hInstance_forBitmap();
  const INT id = GetDlgCtrlID(window);
  UiData* ui = dialog ? uiGetUiData(dialog) : nullptr;
  if (!dialog || !resource || !id || !ui) return 0;
  switch (message) {
    case WM_PAINT: {
      PAINTSTRUCT ps{};
      HDC dc = BeginPaint(window, &ps);
      if (dc) paintControl(window, dc, dialog, resource, id);
      EndPaint(window, &ps);
      return 0;
    }
    case WM_ERASEBKGND: {
      DWORD reErase = 0;
      if (id == 1187 || id == 1310) {
        const BmpBgInfo* old = uiData_GetBmpBgInfo(window);
        reErase = old && old->dwValue2 == 0 ? 1 : 0;
      } else if (id != 1105 && id != 1217 && id != 1761 && id != 1762) {
        return 1;
      }
      uiData_DeleteSelectBmpBgInfo(ui, id);
      bmp_SaveInitBmp(window, reErase, 0);
      return 1;
    }
    default:
      return ui->pfnBmpPrevProc ? CallWindowProcW(ui->pfnBmpPrevProc, window, message, wParam, lParam) : 0;
  }
}

INT bmp_SendWmPaintMsg(HWND dialog, INT resId) {
  HWND control = dialog ? GetDlgItem(dialog, resId) : nullptr;
  if (!control) return BMP_FAILED;
  BmpBgInfo* info = isXpOrLater() ? uiData_GetBmpBgInfo(control) : nullptr;
  if (info && info->dwValue1) {
    // The page repaints its (themed) background under the control first.
    info->dwValue2 |= info->dwValue1;
    info->dwValue1 = 0;
    RECT r{};
    GetWindowRect(control, &r);
    MapWindowPoints(nullptr, dialog, (LPPOINT)&r, 2);
    InvalidateRect(dialog, &r, TRUE);
  } else {
    InvalidateRect(control, nullptr, FALSE);
  }
  return 0;
}

INT bmp_SaveInitBmp(HWND control, DWORD reErase, DWORD eraseDone) {
  if (!control || uiData_GetBmpBgInfo(control) || !isXpOrLater()) return 0;
  RECT r{};
  if (!GetClientRect(control, &r) || r.right <= 0 || r.bottom <= 0) return BMP_FAILED;
  HDC dc = GetDC(control);
  if (!dc) return BMP_FAILED;
  HDC memory = CreateCompatibleDC(dc);
  HBITMAP bitmap = memory ? CreateCompatibleBitmap(dc, r.right, r.bottom) : nullptr;
  bool ok = false;
  if (bitmap) {
    HGDIOBJ old = SelectObject(memory, bitmap);
    ok = BitBlt(memory, 0, 0, r.right, r.bottom, dc, 0, 0, SRCCOPY) != 0;
    SelectObject(memory, old);
  }
  if (memory) DeleteDC(memory);
  ReleaseDC(control, dc);
  if (ok && uiData_SetBmpBgInfo(control, bitmap, nullptr, reErase, eraseDone)) return 0;
  if (bitmap) DeleteObject(bitmap);
  return BMP_FAILED;
}

INT bmp_ClearWindow(HINSTANCE resource, HWND control, HDC dc, const RECT* rect, DWORD background) {
  if (!dc || !rect) return 0;
  if (background == BMP_BG_PATTERN) {
    HBRUSH brush = patternBrush(resource);
    if (!brush) return 0;
    const int done = FillRect(dc, rect, brush);
    DeleteObject(brush);
    return done ? 1 : 0;
  }
  if (background == BMP_BG_SNAPSHOT && control) {
    const BmpBgInfo* info = uiData_GetBmpBgInfo(control);
    if (info && info->hBmp1) {
      HDC memory = CreateCompatibleDC(dc);
      if (!memory) return 0;
      HGDIOBJ old = SelectObject(memory, info->hBmp1);
      const BOOL done = BitBlt(dc, rect->left, rect->top, rect->right - rect->left, rect->bottom - rect->top,
                               memory, 0, 0, SRCCOPY);
      SelectObject(memory, old);
      DeleteDC(memory);
      return done ? 1 : 0;
    }
  }
  HBRUSH brush = CreateSolidBrush(GetSysColor(COLOR_BTNFACE));
  if (!brush) return 0;
  const int done = FillRect(dc, rect, brush);
  DeleteObject(brush);
  return done ? 1 : 0;
}

// ---- Drawing --------------------------------------------------------------------------

namespace {

INT drawOnDC(HINSTANCE resource, HWND control, HDC dc, const RECT* rect, DispList* list, HPALETTE palette,
             INT offScreen, INT clear, DWORD background, bool stretched) {
  if (!dc || !rect || !list) return BMP_BADARG;
  HDC target = dc;
  HDC memory = nullptr;
  HBITMAP canvas = nullptr;
  HGDIOBJ oldCanvas = nullptr;
  if (offScreen) {
    memory = CreateCompatibleDC(dc);
    canvas = memory && rect->right > 0 && rect->bottom > 0
                 ? CreateCompatibleBitmap(dc, rect->right, rect->bottom)
                 : nullptr;
    if (!canvas) {
      if (memory) DeleteDC(memory);
      return BMP_FAILED;
    }
    oldCanvas = SelectObject(memory, canvas);
    target = memory;
  }
  INT status = BMP_OK;
  if (clear && !bmp_ClearWindow(resource, control, target, rect, background)) status = BMP_FAILED;
  INT mirror = 0;
  if (status == BMP_OK && !nt4Build() && (GetLayout(dc) & LAYOUT_RTL))
    mirror = rect->left < rect->right ? rect->right - rect->left : rect->left - rect->right;
  for (DispList* e = list; status == BMP_OK && e->hBmp; ++e)
    if (!bmp_DrawParts(resource, target, e, palette, offScreen, mirror)) status = BMP_FAILED;
  if (offScreen) {
    if (status == BMP_OK) {
      const INT w = rect->right - rect->left, h = rect->bottom - rect->top;
      BITMAP first{};
      if (stretched && GetObjectW(list[0].hBmp, sizeof first, &first) && w >= first.bmWidth &&
          h >= first.bmHeight) {
        if (!StretchBlt(dc, rect->left, rect->top, w, h, memory, 0, 0, first.bmWidth, first.bmHeight,
                        SRCCOPY))
          status = BMP_FAILED;
      } else if (!BitBlt(dc, rect->left, rect->top, w, h, memory, rect->left, rect->top, SRCCOPY)) {
        status = BMP_FAILED;
      }
    }
    SelectObject(memory, oldCanvas);
    DeleteObject(canvas);
    DeleteDC(memory);
  }
  return status;
}

INT drawOnControl(HINSTANCE resource, HWND control, DispList* list, HPALETTE palette, INT offScreen,
                  INT clear, DWORD background, bool stretched) {
  if (!control || !list) return BMP_BADARG;
  RECT r{};
  if (!GetClientRect(control, &r)) return BMP_FAILED;
  HDC dc = GetDC(control);
  if (!dc) return BMP_FAILED;
  const INT status =
      drawOnDC(resource, control, dc, &r, list, palette, offScreen, clear, background, stretched);
  ReleaseDC(control, dc);
  return status;
}

}  // namespace

INT bmp_DrawLayer(HINSTANCE resource, HWND control, DispList* list, HPALETTE palette, INT offScreen,
                  INT clear, DWORD background) {
  return drawOnControl(resource, control, list, palette, offScreen, clear, background, false);
}

INT bmp_DrawStretchedLayer(HINSTANCE resource, HWND control, DispList* list, HPALETTE palette, INT offScreen,
                           INT clear, DWORD background) {
  return drawOnControl(resource, control, list, palette, offScreen, clear, background, true);
}

INT bmp_DrawLayerOnSpecifiedDC(HINSTANCE resource, HWND control, HDC dc, const RECT* rect, DispList* list,
                               HPALETTE palette, INT offScreen, INT clear, DWORD background) {
  return drawOnDC(resource, control, dc, rect, list, palette, offScreen, clear, background, false);
}

INT bmp_DrawStretchedLayerOnSpecifiedDC(HINSTANCE resource, HWND control, HDC dc, const RECT* rect,
                                        DispList* list, HPALETTE palette, INT offScreen, INT clear,
                                        DWORD background) {
  return drawOnDC(resource, control, dc, rect, list, palette, offScreen, clear, background, true);
}

INT bmp_DrawParts(HINSTANCE, HDC dc, DispList* entry, HPALETTE palette, INT transparent, INT mirrorWidth) {
  if (!dc || !entry || !entry->hBmp) return 0;
  BITMAP bm{};
  if (!GetObjectW(entry->hBmp, sizeof bm, &bm)) return 0;
  if (mirrorWidth) entry->x = (DWORD)(mirrorWidth - (INT)entry->x - bm.bmWidth);
  const INT x = (INT)entry->x, y = (INT)entry->y;
  HPALETTE oldPalette = palette ? SelectPalette(dc, palette, FALSE) : nullptr;
  HDC source = CreateCompatibleDC(dc);
  bool ok = source != nullptr;
  HGDIOBJ oldSource = ok ? SelectObject(source, entry->hBmp) : nullptr;
  if (ok && !transparent) {
    ok = BitBlt(dc, x, y, bm.bmWidth, bm.bmHeight, source, 0, 0, SRCCOPY) != 0;
  } else if (ok) {
    HBITMAP mask = bmp_DrawMask(dc, source, bm.bmWidth, bm.bmHeight);
    HDC maskDC = mask ? CreateCompatibleDC(dc) : nullptr;
    HDC copyDC = maskDC ? CreateCompatibleDC(dc) : nullptr;
    HBITMAP copy = copyDC ? CreateCompatibleBitmap(dc, bm.bmWidth, bm.bmHeight) : nullptr;
    ok = copy != nullptr;
    if (ok) {
      HGDIOBJ oldMask = SelectObject(maskDC, mask);
      HGDIOBJ oldCopy = SelectObject(copyDC, copy);
      // Transparent pixels keep the target, the others are cleared; the
      // picture without its transparent pixels is then ORed in.
      ok = BitBlt(dc, x, y, bm.bmWidth, bm.bmHeight, maskDC, 0, 0, SRCAND) &&
           PatBlt(maskDC, 0, 0, bm.bmWidth, bm.bmHeight, DSTINVERT) &&
           BitBlt(copyDC, 0, 0, bm.bmWidth, bm.bmHeight, source, 0, 0, SRCCOPY) &&
           BitBlt(copyDC, 0, 0, bm.bmWidth, bm.bmHeight, maskDC, 0, 0, SRCAND) &&
           BitBlt(dc, x, y, bm.bmWidth, bm.bmHeight, copyDC, 0, 0, SRCPAINT);
      SelectObject(maskDC, oldMask);
      SelectObject(copyDC, oldCopy);
    }
    if (copy) DeleteObject(copy);
    if (copyDC) DeleteDC(copyDC);
    if (maskDC) DeleteDC(maskDC);
    if (mask) DeleteObject(mask);
  }
  if (source) {
    SelectObject(source, oldSource);
    DeleteDC(source);
  }
  if (palette) SelectPalette(dc, oldPalette, FALSE);
  return ok ? 1 : 0;
}

HBITMAP bmp_DrawMask(HDC dc, HDC source, INT width, INT height) {
  if (!dc || !source || width <= 0 || height <= 0) return nullptr;
  HDC memory = CreateCompatibleDC(dc);
  HBITMAP mask = memory ? CreateCompatibleBitmap(dc, width, height) : nullptr;
  HBRUSH magenta = mask ? CreateSolidBrush(RGB(255, 0, 255)) : nullptr;
  bool ok = magenta != nullptr;
  if (ok) {
    HGDIOBJ old = SelectObject(memory, mask);
    RECT r{0, 0, width, height};
    // Magenta inverted is green; XORed with the picture only magenta
    // pixels give white.
    ok = FillRect(memory, &r, magenta) && PatBlt(memory, 0, 0, width, height, DSTINVERT) &&
         BitBlt(memory, 0, 0, width, height, source, 0, 0, SRCINVERT);
    SelectObject(memory, old);
  }
  if (magenta) DeleteObject(magenta);
  if (memory) DeleteDC(memory);
  // A colour mask: every pixel that is not white must be black for the
  // AND/OR steps (a monochrome mask would be two-valued already).
  if (ok && bmp_IsSpecialBitCount()) ok = bmp_ChangeToMonochrome(dc, mask) != 0;
  if (!ok && mask) {
    DeleteObject(mask);
    mask = nullptr;
  }
  return mask;
}

INT bmp_IsSpecialBitCount(void) {
  HDC screen = GetDC(nullptr);
  if (!screen) return 0;
  const int bits = GetDeviceCaps(screen, BITSPIXEL);
  ReleaseDC(nullptr, screen);
  return bits == 16 || bits == 32 ? 1 : 0;
}

INT bmp_ChangeToMonochrome(HDC dc, HBITMAP bitmap) {
  BITMAP bm{};
  if (!dc || !bitmap || !GetObjectW(bitmap, sizeof bm, &bm) || bm.bmWidth <= 0 || bm.bmHeight <= 0) return 0;
  const DWORD stride = ((DWORD)bm.bmWidth + 3) / 4 * 4;
  const DWORD infoBytes = sizeof(BITMAPINFOHEADER) + 256 * sizeof(RGBQUAD);
  auto* info = (BITMAPINFO*)GlobalAlloc(GPTR, infoBytes);
  BYTE* bits = info ? (BYTE*)GlobalAlloc(GPTR, (SIZE_T)stride * (DWORD)bm.bmHeight) : nullptr;
  INT ok = 0;
  if (bits) {
    info->bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info->bmiHeader.biWidth = bm.bmWidth;
    info->bmiHeader.biHeight = bm.bmHeight;
    info->bmiHeader.biPlanes = 1;
    info->bmiHeader.biBitCount = 8;
    info->bmiHeader.biCompression = BI_RGB;
    if (GetDIBits(dc, bitmap, 0, (UINT)bm.bmHeight, bits, info, DIB_RGB_COLORS) == bm.bmHeight) {
      const DWORD colours = info->bmiHeader.biClrUsed ? info->bmiHeader.biClrUsed : 256;
      INT white = -1, black = -1;
      for (DWORD i = 0; i < colours && i < 256; ++i) {
        const RGBQUAD& q = info->bmiColors[i];
        if (white < 0 && q.rgbRed == 255 && q.rgbGreen == 255 && q.rgbBlue == 255) white = (INT)i;
        if (black < 0 && q.rgbRed == 0 && q.rgbGreen == 0 && q.rgbBlue == 0) black = (INT)i;
      }
      if (white >= 0 && black >= 0) {
        for (DWORD y = 0; y < (DWORD)bm.bmHeight; ++y) {
          BYTE* row = bits + (SIZE_T)y * stride;
          for (DWORD x = 0; x < (DWORD)bm.bmWidth; ++x)
            if (row[x] != (BYTE)white) row[x] = (BYTE)black;
        }
        ok = SetDIBits(dc, bitmap, 0, (UINT)bm.bmHeight, bits, info, DIB_RGB_COLORS) == bm.bmHeight ? 1 : 0;
      }
    }
  }
  if (bits) GlobalFree(bits);
  if (info) GlobalFree(info);
  return ok;
}

// ---- Display lists --------------------------------------------------------------------

DispList* bmp_NewDispList(void) { return (DispList*)GlobalAlloc(GPTR, 10 * sizeof(DispList)); }

INT bmp_AppendDispList(DispList** list, HBITMAP bitmap, DWORD x, DWORD y) {
  if (!list || !bitmap) return BMP_BADARG;
  if (!*list && !(*list = bmp_NewDispList())) return BMP_NOMEM;
  DWORD used = usedOf(*list);
  // Fewer than two free slots (one of them for the end entry): 5 more.
  if (capacityOf(*list) - used < 2) {
    auto* grown = (DispList*)GlobalAlloc(GPTR, (capacityOf(*list) + 5) * sizeof(DispList));
    if (!grown) return BMP_NOMEM;
    std::memcpy(grown, *list, used * sizeof(DispList));
    GlobalFree(*list);
    *list = grown;
  }
  (*list)[used] = DispList{bitmap, x, y};
  (*list)[used + 1] = DispList{nullptr, 0, 0};
  return BMP_OK;
}

INT AddDispList(DispList** list, const BYTE* dib, DWORD bytes, DWORD x, DWORD y, HDC dc) {
  if (!list || !dib) return BMP_BADARG;
  DWORD table = 0, rows = 0;
  if (!checkDeviceDib(dib, bytes, &table, &rows)) return BMP_FAILED;
  if (!*list && !(*list = bmp_NewDispList())) return BMP_NOMEM;
  HDC screen = nt4Build() && dc ? nullptr : GetDC(nullptr);
  HBITMAP bitmap =
      CreateDIBitmap(screen ? screen : dc, (const BITMAPINFOHEADER*)dib, CBM_INIT,
                     dib + sizeof(BITMAPINFOHEADER) + table, (const BITMAPINFO*)dib, DIB_RGB_COLORS);
  if (screen) ReleaseDC(nullptr, screen);
  if (!bitmap) return BMP_NORESOURCE;
  const INT status = bmp_AppendDispList(list, bitmap, x, y);
  if (status != BMP_OK) DeleteObject(bitmap);
  return status;
}

INT bmp_FreeBitmap(DispList* list) {
  if (!list) return 1;
  for (DispList* e = list; e->hBmp; ++e) DeleteObject(e->hBmp);
  GlobalFree(list);
  return 0;
}

// ---- Single bitmaps, logo ----------------------------------------------------------------

namespace {

INT singleBitmap(HINSTANCE resource, INT bitmapId, DispList** list) {
  if (!list) return BMP_BADARG;
  *list = nullptr;
  HBITMAP bitmap = LoadBitmapW(resource, MAKEINTRESOURCEW(bitmapId));
  if (!bitmap) return BMP_NORESOURCE;
  const INT status = bmp_AppendDispList(list, bitmap, 0, 0);
  if (status != BMP_OK) {
    DeleteObject(bitmap);
    bmp_FreeBitmap(*list);
    *list = nullptr;
  }
  return status;
}

}  // namespace

INT bmp_MakeLayerLogo(HINSTANCE resource, INT bitmapId, DispList** list) {
  return singleBitmap(resource, bitmapId, list);
}
INT bmp_MakeLayerLight(HINSTANCE resource, INT bitmapId, DispList** list) {
  return singleBitmap(resource, bitmapId, list);
}
INT bmp_MakeLayerCntrast(HINSTANCE resource, INT bitmapId, DispList** list) {
  return singleBitmap(resource, bitmapId, list);
}

INT local_MakeLayerSingleBmp(HINSTANCE resource, HWND dialog, INT resId, DispList** list) {
  if (!list) return BMP_BADARG;
  *list = nullptr;
  INT dlgNo = -1;
  SendMessageW(dialog, UI_MSG_GETDLGNO, 0, (LPARAM)&dlgNo);
  const ControlTbl* row = uiSameIdTbl(dialog, dlgNo, resId);
  const WORD* param = row ? (const WORD*)uiGetControllParam(row) : nullptr;
  if (!param) return BMP_FAILED;
  return singleBitmap(resource, *param, list);
}

INT local_MakeLayerModelLogo(HWND dialog, DispList** list) {
  if (!list) return BMP_BADARG;
  *list = nullptr;
  CdddHandle* h = uiGetCFileInfoByHDlg(dialog);
  if (!h) return BMP_DEVDATA;
  WORD first = 0, second = 0;
  BYTE* picture = ddd_GetPrinterLogoBitmap(h->pPrimary, h->pCompanion, &first, &second);
  if (!picture) return BMP_DEVDATA;
  HWND control = nt4Build() ? GetDlgItem(dialog, kModelLogo) : nullptr;
  HDC dc = control ? GetDC(control) : nullptr;
  const INT status = AddDispList(list, picture, (DWORD)GlobalSize((HGLOBAL)picture), 0, 0, dc);
  if (dc) ReleaseDC(control, dc);
  ddd_Free((void**)&picture, 0);
  if (status != BMP_OK) {
    bmp_FreeBitmap(*list);
    *list = nullptr;
  }
  return status;
}

// ---- Colour-mode sample ------------------------------------------------------------------

namespace {

const BmpSearchRow kGray[] = {{1, 903},   {264, 903}, {513, 901}, {257, 901},
                              {769, 902}, {8, 902},   {776, 902}, {0, -3}};
const BmpSearchRow kColorNonAcct[] = {{1, 896}, {3, 915}, {4, 917}, {0, -3}};
const BmpSearchRow kColorAcct1[] = {{0, 906}, {1, 912}, {4, 943}, {2, 936}, {8, 922}, {6, 931}, {0, -3}};
const BmpSearchRow kColorAcct8[] = {{0, 905}, {1, 911}, {4, 942}, {2, 935}, {8, 921}, {6, 932}, {0, -3}};
const BmpSearchRow kColorAcctOther[] = {{1032u << 16 | 0, 907},
                                        {1032u << 16 | 1, 913},
                                        {1032u << 16 | 4, 944},
                                        {1032u << 16 | 2, 937},
                                        {1032u << 16 | 8, 923},
                                        {1032u << 16 | 6, 930},
                                        {0, -3}};
const BmpSearchRow kAutoNonAcct[] = {{1, 895}, {3, 914}, {4, 916}, {0, -3}};
const BmpSearchRow kAuto1[] = {{0, 900}, {1, 909}, {4, 940},  {2, 926},
                               {8, 925}, {6, 947}, {9, 1015}, {0, -3}};
const BmpSearchRow kAuto257[] = {{0, 897}, {4, 938}, {2, 924}, {6, 945}, {9, 1013}, {0, -3}};
const BmpSearchRow kAuto8[] = {{0, 898}, {1, 908}, {4, 939},  {2, 919},
                               {8, 918}, {6, 946}, {9, 1014}, {0, -3}};
const BmpSearchRow kAuto1032[] = {{0, 899}, {1, 910}, {4, 941}, {2, 948}, {8, 920}, {6, 933}, {0, -3}};

}  // namespace

INT local_SearchBmpTbl(const BmpSearchRow* table, DWORD key) {
  for (; table && table->iBitmap != -3; ++table)
    if (table->dwKey == key) return table->iBitmap;
  return -1;
}

INT local_SearchGrayTbl(DWORD quality) { return local_SearchBmpTbl(kGray, quality); }

INT local_SearchColorTbl(DWORD quality, DWORD matching, DWORD type) {
  if (matching != 2) return local_SearchBmpTbl(kColorNonAcct, matching);
  if (quality == 1 || quality == 257) return local_SearchBmpTbl(kColorAcct1, type);
  if (quality == 8 || quality == 769) return local_SearchBmpTbl(kColorAcct8, type);
  return local_SearchBmpTbl(kColorAcctOther, quality << 16 | type);
}

INT local_SearchAutoTbl(DWORD quality, DWORD matching, DWORD type) {
  if (matching != 2) return local_SearchBmpTbl(kAutoNonAcct, matching);
  if (quality == 1 || quality == 264) return local_SearchBmpTbl(kAuto1, type);
  if (quality == 257 || quality == 513) return local_SearchBmpTbl(kAuto257, type);
  if (quality == 8 || quality == 769 || quality == 776) return local_SearchBmpTbl(kAuto8, type);
  if (quality == 1032) return local_SearchBmpTbl(kAuto1032, type);
  return -1;
}

INT bmp_GetGraphicsBitmapId(DWORD colourMode, DWORD quality, DWORD matching, DWORD type) {
  switch (colourMode) {
    case 1:
      return local_SearchGrayTbl(quality);
    case 2:
      return local_SearchColorTbl(quality, matching, type);
    case 0:
    case 3:
      return local_SearchAutoTbl(quality, matching, type);
    default:
      return -1;
  }
}

const BITMAPINFOHEADER* LoadBitmapResource(HINSTANCE resource, INT bitmapId, HGLOBAL* handle, DWORD* bytes) {
  if (handle) *handle = nullptr;
  if (bytes) *bytes = 0;
  HRSRC r = resource ? FindResourceW(resource, MAKEINTRESOURCEW(bitmapId), RT_BITMAP) : nullptr;
  HGLOBAL g = r ? LoadResource(resource, r) : nullptr;
  const auto* dib = g ? (const BITMAPINFOHEADER*)LockResource(g) : nullptr;
  const DWORD size = r ? SizeofResource(resource, r) : 0;
  if (!dib || size < sizeof(BITMAPINFOHEADER)) return nullptr;
  if (handle) *handle = g;
  if (bytes) *bytes = size;
  return dib;
}

void UnloadBitmapResource(HGLOBAL handle) {
  if (handle) FreeResource(handle);
}

HPALETTE CreateDIBPalette(const BITMAPINFOHEADER* info) {
  if (!info) return nullptr;
  const DWORD colours = colourCount(info);
  if (!colours || colours > 256) return nullptr;
  auto* pal = (LOGPALETTE*)GlobalAlloc(GPTR, sizeof(LOGPALETTE) + colours * sizeof(PALETTEENTRY));
  if (!pal) return nullptr;
  pal->palVersion = 0x300;
  pal->palNumEntries = (WORD)colours;
  const auto* table = (const RGBQUAD*)((const BYTE*)info + info->biSize);
  for (DWORD i = 0; i < colours; ++i)
    pal->palPalEntry[i] = PALETTEENTRY{table[i].rgbRed, table[i].rgbGreen, table[i].rgbBlue, 0};
  HPALETTE palette = CreatePalette(pal);
  GlobalFree(pal);
  return palette;
}

HBITMAP ConvertDIBToDDB(HWND control, const BITMAPINFOHEADER* info, const void* bits, HPALETTE palette) {
  if (!info || !bits) return nullptr;
  HDC dc = GetDC(control);
  if (!dc) return nullptr;
  HDC memory = CreateCompatibleDC(dc);
  HBITMAP bitmap = nullptr;
  if (memory) {
    HPALETTE old = palette ? SelectPalette(memory, palette, FALSE) : nullptr;
    if (palette) RealizePalette(memory);
    bitmap = CreateDIBitmap(dc, info, CBM_INIT, bits, (const BITMAPINFO*)info, DIB_RGB_COLORS);
    if (palette) SelectPalette(memory, old, FALSE);
    DeleteDC(memory);
  }
  ReleaseDC(control, dc);
  return bitmap;
}

namespace {

// The bits behind the header and colour table of a resource bitmap, or null
// when they do not fit in its bytes.
const void* bitsOf(const BITMAPINFOHEADER* info, DWORD bytes) {
  DWORD table = 0, rows = 0;
  if (!checkDeviceDib((const BYTE*)info, bytes, &table, &rows)) return nullptr;
  return (const BYTE*)info + sizeof(BITMAPINFOHEADER) + table;
}

}  // namespace

INT MakeDDBandPalette(HINSTANCE resource, HWND control, INT bitmapId, HBITMAP* bitmap, HPALETTE* palette) {
  *bitmap = nullptr;
  *palette = nullptr;
  HGLOBAL handle = nullptr;
  DWORD bytes = 0;
  const BITMAPINFOHEADER* dib = LoadBitmapResource(resource, bitmapId, &handle, &bytes);
  if (!dib) return BMP_NORESOURCE;
  HPALETTE pal = CreateDIBPalette(dib);
  if (!pal) {
    UnloadBitmapResource(handle);
    return BMP_NOMEM;
  }
  const void* bits = bitsOf(dib, bytes);
  HBITMAP ddb = bits ? ConvertDIBToDDB(control, dib, bits, pal) : nullptr;
  UnloadBitmapResource(handle);
  if (!ddb) {
    DeleteObject(pal);
    return BMP_FAILED;
  }
  *bitmap = ddb;
  *palette = pal;
  return BMP_OK;
}

INT bmp_MakeLayerGraphics(HINSTANCE resource, HWND control, LPVOID devmode, LPVOID printerData,
                          DispList** list, HPALETTE* palette) {
  if (!list || !palette) return BMP_BADARG;
  *list = nullptr;
  *palette = nullptr;
  DWORD_PTR mode = 0, quality = 0, type = 0, matching = 0;
  if (readValue(270, devmode, printerData, &mode) || readValue(271, devmode, printerData, &quality) ||
      readValue(390, devmode, printerData, &type) || readValue(293, devmode, printerData, &matching))
    return BMP_NOSETTING;
  const INT id = bmp_GetGraphicsBitmapId((DWORD)mode, (DWORD)quality, (DWORD)matching, (DWORD)type);
  if (id < 0) return BMP_FAILED;
  HBITMAP bitmap = nullptr;
  HPALETTE pal = nullptr;
  INT status = MakeDDBandPalette(resource, control, id, &bitmap, &pal);
  if (status != BMP_OK) return status;
  status = bmp_AppendDispList(list, bitmap, 0, 0);
  if (status != BMP_OK) {
    DeleteObject(bitmap);
    DeleteObject(pal);
    return status;
  }
  *palette = pal;
  return BMP_OK;
}

// ---- Brightness/contrast/saturation sample ---------------------------------------------------

INT bmp_InitLCC(HINSTANCE resource, HWND dialog) {
  UiData* ui = uiGetUiData(dialog);
  if (!ui) return BMP_BADARG;
  if (ui->pLccSource) return BMP_OK;
  auto* src = (BmpLccSource*)GlobalAlloc(GPTR, sizeof(BmpLccSource));
  if (!src) return BMP_NOMEM;
  src->pDib = LoadBitmapResource(resource, BMP_ID_LCC, &src->hResource, &src->dwDibBytes);
  if (!src->pDib || !bitsOf(src->pDib, src->dwDibBytes)) {
    UnloadBitmapResource(src->hResource);
    GlobalFree(src);
    return BMP_NORESOURCE;
  }
  const DWORD copyBytes = sizeof(BITMAPINFOHEADER) + colourCount(src->pDib) * sizeof(RGBQUAD);
  src->pInfo = (BITMAPINFOHEADER*)GlobalAlloc(GPTR, copyBytes);
  if (!src->pInfo) {
    UnloadBitmapResource(src->hResource);
    GlobalFree(src);
    return BMP_NOMEM;
  }
  std::memcpy(src->pInfo, src->pDib, copyBytes);
  ui->pLccSource = src;
  return BMP_OK;
}

INT bmp_EndLCC(HWND dialog) { return bmp_FreeLccSource(uiGetUiData(dialog)); }

INT bmp_FreeLccSource(UiData* ui) {
  if (!ui || !ui->pLccSource) return 0;
  BmpLccSource* src = ui->pLccSource;
  ui->pLccSource = nullptr;
  UnloadBitmapResource(src->hResource);
  if (src->pInfo) GlobalFree(src->pInfo);
  GlobalFree(src);
  return 1;
}

INT GetLCCValue(LPVOID devmode, LPVOID printerData, INT kind, SHORT values[3], DWORD* colourMode,
                DWORD* quality) {
  // First setting of each kind: text, graphics, image, all.
  static const WORD kFirst[] = {275, 276, 277, 274};
  if (kind < 0 || kind > 3) return BMP_FAILED;
  DWORD_PTR v[3] = {}, mode = 0, q = 0;
  for (int i = 0; i < 3; ++i)
    if (readValue((WORD)(kFirst[kind] + 4 * i), devmode, printerData, &v[i])) return BMP_NOSETTING;
  if (readValue(270, devmode, printerData, &mode) || readValue(271, devmode, printerData, &q))
    return BMP_NOSETTING;
  for (int i = 0; i < 3; ++i) values[i] = (SHORT)v[i];
  *colourMode = (DWORD)mode;
  *quality = (DWORD)q;
  return BMP_OK;
}

INT LCC_Conv(LPVOID devmode, LPVOID printerData, INT kind, const RGBQUAD* source, RGBQUAD* target, INT first,
             INT last) {
  SHORT adj[3] = {};
  DWORD mode = 0, quality = 0;
  const INT status = GetLCCValue(devmode, printerData, kind, adj, &mode, &quality);
  if (status != BMP_OK) return status;
  if (mode == 1) adj[1] = 0;  // no saturation for grey
  const INT count = last - first + 1;
  BYTE bgr[3 * 128];
  if (count <= 0 || count > 128) return BMP_FAILED;
  for (INT i = 0; i < count; ++i) {
    bgr[3 * i] = source[first + i].rgbBlue;
    bgr[3 * i + 1] = source[first + i].rgbGreen;
    bgr[3 * i + 2] = source[first + i].rgbRed;
  }
  if (adj[0] || adj[1] || adj[2]) {
    LCC_Param param{};
    if (cil_Create_LCC_Param_sBGR(&param, adj[0], adj[1], adj[2]) == 0)
      cil_LCC_Conv_sBGR(&param, bgr, bgr, (DWORD)count);
  }
  if (mode == 1) {
    BYTE grey[128];
    cil_ColorToFlatGray(bgr, grey, (DWORD)count, 1);
    for (INT i = 0; i < count; ++i) bgr[3 * i] = bgr[3 * i + 1] = bgr[3 * i + 2] = grey[i];
  }
  for (INT i = 0; i < count; ++i) {
    target[first + i].rgbBlue = bgr[3 * i];
    target[first + i].rgbGreen = bgr[3 * i + 1];
    target[first + i].rgbRed = bgr[3 * i + 2];
  }
  return BMP_OK;
}

INT ChangeInfoHeaderLCC(LPVOID devmode, LPVOID printerData, const BITMAPINFOHEADER* source,
                        BITMAPINFOHEADER* target) {
  struct Range {
    INT kind, first, last;
  };
  static const Range kAllData[] = {{3, 2, 127}};
  static const Range kObjectData[] = {{2, 2, 97}, {0, 98, 113}, {1, 114, 127}};
  if (colourCount(source) < 128) return BMP_FAILED;
  DWORD_PTR perObject = 0;
  if (readValue(1314, devmode, printerData, &perObject)) return BMP_NOSETTING;
  const Range* ranges = (DWORD)perObject == 1 ? kObjectData : kAllData;
  const INT n = (DWORD)perObject == 1 ? 3 : 1;
  const auto* from = (const RGBQUAD*)((const BYTE*)source + source->biSize);
  auto* to = (RGBQUAD*)((BYTE*)target + target->biSize);
  for (INT i = 0; i < n; ++i) {
    const INT status =
        LCC_Conv(devmode, printerData, ranges[i].kind, from, to, ranges[i].first, ranges[i].last);
    if (status != BMP_OK) return status;
  }
  return BMP_OK;
}

INT bmp_MakeLayerLCC(HWND dialog, HWND control, LPVOID devmode, LPVOID printerData, DispList** list,
                     HPALETTE* palette) {
  if (!list || !palette) return BMP_BADARG;
  *list = nullptr;
  *palette = nullptr;
  UiData* ui = uiGetUiData(dialog);
  const BmpLccSource* src = ui ? ui->pLccSource : nullptr;
  if (!src) return BMP_BADARG;
  INT status = ChangeInfoHeaderLCC(devmode, printerData, src->pDib, src->pInfo);
  if (status != BMP_OK) return status;
  HPALETTE pal = CreateDIBPalette(src->pInfo);
  if (!pal) return BMP_NOMEM;
  HBITMAP bitmap = ConvertDIBToDDB(control, src->pInfo, bitsOf(src->pDib, src->dwDibBytes), pal);
  if (!bitmap) {
    DeleteObject(pal);
    return BMP_FAILED;
  }
  RECT r{};
  GetClientRect(control, &r);
  BITMAP bm{};
  GetObjectW(bitmap, sizeof bm, &bm);
  status = bmp_AppendDispList(list, bitmap, (DWORD)((r.right - bm.bmWidth) / 2),
                              (DWORD)((r.bottom - bm.bmHeight) / 2));
  if (status != BMP_OK) {
    DeleteObject(bitmap);
    DeleteObject(pal);
    return status;
  }
  *palette = pal;
  return BMP_OK;
}

// ---- Printer with options ------------------------------------------------------------------

INT CheckOptionFuncID(INT resId, WORD settingId, DWORD printerFlags) {
  if (resId == 1310) return (settingId >= 0x1001 && settingId <= 0x110A) || settingId == 5123 ? 1 : 0;
  if (settingId == 4114 && (printerFlags & 0x100000)) return 0;
  return 1;
}

INT CheckCondition(LPVOID devmode, LPVOID printerData, BYTE compareKind, WORD settingId, WORD valueType,
                   const void* value, DWORD valueSize) {
  DWORD_PTR current = 0;
  if (readValue(settingId, devmode, printerData, &current)) return -1;
  if (!value) return 0;
  bool equal;
  switch (valueType) {
    case 1:
    case 4:
    case 5: {
      if (valueSize < 4) return 0;
      DWORD v;
      std::memcpy(&v, value, 4);
      equal = (DWORD)current == v;
      break;
    }
    case 2:
    case 3: {
      if (valueSize < 2) return 0;
      WORD v;
      std::memcpy(&v, value, 2);
      equal = (WORD)current == v;
      break;
    }
    case 6: {
      const auto* a = (LPCWSTR)current;
      const auto* b = (LPCWSTR)value;
      if (!a) return 0;
      size_t i = 0;
      while (a[i] && a[i] == b[i]) ++i;
      equal = a[i] == b[i];
      break;
    }
    case 8:
      if (valueSize < 1) return 0;
      equal = (BYTE)current == *(const BYTE*)value;
      break;
    default:
      return 0;
  }
  return (compareKind == 2 ? !equal : equal) ? 1 : 0;
}

namespace {

// Whether a record's condition holds: 1, 0, or -1 when a setting cannot be
// read.
INT conditionHolds(const DddImCondition* rec, INT resId, DWORD flags, LPVOID devmode, LPVOID printerData) {
  const DddConditionItem* e = rec->conditions.pEntries;
  return uiCondWalk_Holds(e, rec->conditions.wCount, [&](WORD i) -> INT {
    const DddItem& it = e[i].item;
    if (!CheckOptionFuncID(resId, it.wSettingID, flags)) return 0;
    return CheckCondition(devmode, printerData, it.bOperator, it.wSettingID, it.value.wType, it.value.pValue,
                          it.value.dwSize);
  });
}

}  // namespace

INT bmp_MakeLayerHardware(HWND dialog, INT resId, LPVOID devmode, LPVOID printerData, HDC dc,
                          DispList** list) {
  if (!list) return BMP_BADARG;
  *list = nullptr;
  CdddHandle* h = uiGetCFileInfoByHDlg(dialog);
  UiData* ui = uiGetUiData(dialog);
  if (!h || !ui) return BMP_DEVDATA;
  const WORD count = ddd_GetNumOfData(h->pPrimary, 9);
  INT status = BMP_OK;
  for (WORD idx = 1; idx <= count && status == BMP_OK; ++idx) {
    DddRecordHolder rec;
    if (ddd_GetDataByIndexX(TRUE, h->pPrimary, h->pCompanion, 9, idx, &rec.record) != DDD_SUCCESS) {
      status = BMP_DEVDATA;
      break;
    }
    const INT holds =
        conditionHolds((const DddImCondition*)rec.record, resId, ui->dwCaps[0], devmode, printerData);
    if (holds < 0) {
      status = BMP_NOSETTING;
      break;
    }
    if (!holds) continue;
    WORD x = 0, y = 0;
    BYTE* picture = nullptr;
    if (ddd_GetImageFromImageCondition(h->pPrimary, h->pCompanion, rec.record, &x, &y, &picture) !=
        DDD_SUCCESS) {
      status = BMP_DEVDATA;
      break;
    }
    status = AddDispList(list, picture, (DWORD)GlobalSize((HGLOBAL)picture), x, y, dc);
    ddd_Free((void**)&picture, 0);
  }
  if (status != BMP_OK) {
    bmp_FreeBitmap(*list);
    *list = nullptr;
  }
  return status;
}

// ---- Margin and booklet icons ---------------------------------------------------------------

INT GetIconID(INT resId, DWORD side, DWORD kind) {
  struct Row {
    INT a1199, b1199, a1205, b1205;
  };
  static const Row kRows[] = {{358, 1000, 363, 368},
                              {359, 999, 364, 369},
                              {360, 997, 365, 370},
                              {361, 996, 366, 372},
                              {362, 998, 367, 371}};
  static const int kRowOfSide[] = {0, 1, 2, 1, 3, 4, 4, 2, 3};
  if (side > 8) return 0;
  const Row& r = kRows[kRowOfSide[side]];
  if (resId == 1199) return kind == 2 || kind == 3 ? r.b1199 : r.a1199;
  if (resId == 1205) return kind == 1 || kind == 3 ? r.b1205 : r.a1205;
  return 0;
}

INT GetBookletIconID(INT resId, DWORD margin, DWORD direction) {
  if (margin) return direction == 0 ? (resId == 1531 ? 808 : 804) : (resId == 1531 ? 802 : 803);
  return direction == 0 ? (resId == 1531 ? 807 : 806) : (resId == 1531 ? 801 : 805);
}

INT bmp_DrawMarginIcon(HINSTANCE resource, HWND dialog, LPVOID devmode, INT resId) {
  INT icon = 0;
  LPVOID printerData = nullptr;
  LPVOID dm = devmode;
  uiGetDdmPrtDataByHDlg(dialog, &dm, &printerData);
  if (!devmode) devmode = dm;
  if (resId == 1199 || resId == 1205) {
    DWORD_PTR kind = 0, side = 0;
    if (readValue(437, devmode, printerData, &kind) || readValue(267, devmode, printerData, &side))
      return BMP_NOSETTING;
    icon = GetIconID(resId, (DWORD)side, (DWORD)kind);
  } else if (resId == 1508 || resId == 1531) {
    DWORD_PTR margin = 0, direction = 0;
    if (readValue(1291, devmode, printerData, &margin) || readValue(322, devmode, printerData, &direction))
      return BMP_NOSETTING;
    icon = GetBookletIconID(resId, (DWORD)margin, (DWORD)direction);
  }
  if (!icon) return BMP_BADARG;
  HICON h = LoadIconW(resource, MAKEINTRESOURCEW(icon));
  if (!h) return BMP_NORESOURCE;
  SendDlgItemMessageW(dialog, resId, STM_SETICON, (WPARAM)h, 0);
  DestroyIcon(h);
  return BMP_OK;
}
