// The stamp preview of the Stamp page and the stamp editors.
#include "ui_stamppv.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "defaults/cdm_values.h"
#include "docstamp.h"
#include "settings/ddm_access.h"
#include "startup/startup.h"
#include "ui_com.h"
#include "ui_dib.h"
#include "ui_font.h"

// Each paint that gets as far as the stamp's path overwrites this buffer, and drawBitmapStamp
// opens the file it names. An empty string selects the text stamp instead.
WCHAR szFileName[MAX_PATH];

namespace {

constexpr WORD kResolution = 20, kOrientation = 7, kStampName = 297, kStampText = 299, kStampColour = 301,
               kFrameType = 302, kPosition = 303, kFaceName = 305, kFontSize = 306, kWeight = 307,
               kItalic = 308, kAngle = 311, kFontWidth = 319, kTransparent = 1287, kTile = 1288,
               kScale = 1856, kBitmapPath = 1857;
// This high byte makes a COLORREF palette-relative: GDI then picks the nearest colour of the
// logical palette selected into the DC.
constexpr COLORREF kPaletteRelative = 0x02000000;
constexpr int kPaletteEntries = 16;

// The NT 4.0 build measures the text itself and keeps no background
// snapshots (its system has no visual styles to draw under the control).
bool nt4Build() { return startup_GetBuild() == STARTUP_BUILD_NT4; }

bool isPreview(INT id) { return id == STAMP_PV_PAGE || id == STAMP_PV_TEXT || id == STAMP_PV_BITMAP; }

// A number setting widened to 32 bits (16-bit values by their type's sign);
// false for a text or font setting or one that cannot be read.
bool number(LPVOID devmode, LPVOID printerData, WORD id, LONG* out) {
  WORD type = 0;
  DWORD size = 0;
  DWORD_PTR v = 0;
  if (ddm_GetValue(id, devmode, printerData, &type, &size, &v) != DDM_OK) return false;
  switch (type) {
    // The stored type decides the sign: the bits 0xFFFD give -3 as a SHORT but 65533 as a WORD.
    case DDMT_SHORT:
      *out = (SHORT)v;
      return true;
    case DDMT_WORD:
      *out = (WORD)v;
      return true;
    case DDMT_BYTE:
      *out = (BYTE)v;
      return true;
    case DDMT_BOOL:
      *out = v ? 1 : 0;
      return true;
    case DDMT_LONG:
    case DDMT_DWORD:
    case DDMT_INT:
      *out = (LONG)(DWORD)v;
      return true;
    default:
      return false;
  }
}

// A text setting copied into `out` (`chars` characters with terminator);
// false when it is not a text.
bool text(LPVOID devmode, LPVOID printerData, WORD id, LPWSTR out, size_t chars) {
  WORD type = 0;
  DWORD size = 0;
  DWORD_PTR v = 0;
  out[0] = 0;
  if (ddm_GetValue(id, devmode, printerData, &type, &size, &v) != DDM_OK || type != DDMT_STRING) return false;
  // A text setting without data is a valid empty text, not a failure.
  if (!v) return true;
  // Texts may lie at odd offsets: read them bytewise.
  const BYTE* p = reinterpret_cast<const BYTE*>(v);
  size_t n = 0;
  // Both bounds look one ahead: a stray last byte is never read as half a character (size 5 yields
  // two characters), and one place in the output stays free for the terminator.
  for (DWORD i = 0; i + 1 < size && n + 1 < chars; i += 2) {
    char16_t c;
    std::memcpy(&c, p + i, sizeof c);
    if (c == 0) break;
    out[n++] = c;
  }
  out[n] = 0;
  return true;
}

BYTE red(COLORREF c) { return (BYTE)(c & 0xFF); }
BYTE green(COLORREF c) { return (BYTE)(c >> 8 & 0xFF); }
BYTE blue(COLORREF c) { return (BYTE)(c >> 16 & 0xFF); }

// The weights 85, 86 and 85 add up to 256, so white stays 255 and black 0; pure red becomes 84.
BYTE grey(BYTE r, BYTE g, BYTE b) { return (BYTE)(((r + b) * 85 + g * 86) / 256); }

// Converting an out-of-range double to an integer is undefined, so the value is clamped first. The
// comparisons are negated so that a NaN, which fails every comparison, also ends at INT32_MIN.
LONG toLong(double v) {
  if (!(v > -2147483648.0)) return INT32_MIN;
  if (!(v < 2147483647.0)) return INT32_MAX;
  return (LONG)v;
}

// A null or unreadable bitmap measures 0 by 0, which the callers' size tests then reject.
SIZE bitmapSize(HBITMAP bitmap) {
  BITMAP bm{};
  if (!bitmap || !GetObjectW(bitmap, sizeof bm, &bm)) return SIZE{0, 0};
  return SIZE{bm.bmWidth, bm.bmHeight};
}

// The bitmap stamp (steps of the paint): true when the paint may be shown.
bool drawBitmapStamp(HINSTANCE resource, HWND dialog, HDC memory, LPVOID devmode, LPVOID printerData,
                     POINT origin) {
  LONG orientation = 1, tile = 0, scale = 0, position = 0;
  if (!number(devmode, printerData, kOrientation, &orientation) ||
      !number(devmode, printerData, kTile, &tile) || !number(devmode, printerData, kScale, &scale) ||
      !number(devmode, printerData, kPosition, &position))
    return false;
  const bool portrait = (orientation & 1) == 1;
  // The picture is loaded here only to be measured; the paper itself is already in the memory DC
  // when this runs.
  HBITMAP picture =
      LoadBitmapW(resource, MAKEINTRESOURCEW(portrait ? STAMP_PV_PORTRAIT : STAMP_PV_LANDSCAPE));
  const SIZE ps = bitmapSize(picture);
  if (picture) DeleteObject(picture);
  if (ps.cx <= 2 * STAMP_PV_BORDER || ps.cy <= 2 * STAMP_PV_BORDER) return false;
  // Millimetres of paper per preview pixel, and the usable area.
  const double mm = (portrait ? 210.0 : 297.0) / ps.cx;
  const LONG W = ps.cx - 2 * STAMP_PV_BORDER, H = ps.cy - 2 * STAMP_PV_BORDER;

  HGLOBAL dib = OpenDIB(szFileName, dialog);
  if (!dib) return true;  // the empty paper
  BITMAPINFOHEADER bi{};
  DibInfo(dib, &bi);
  // A top-down DIB has a negative height, so its magnitude is used for the size and the source
  // rectangle.
  const double width = (double)bi.biWidth, height = std::fabs((double)bi.biHeight);
  // Pixels divided by pixels per metre give the picture's length, which is scaled and then divided
  // by the paper length of one preview pixel. With a portrait paper picture 105 pixels wide, mm is
  // 2; scale 100, 600 pixels and 3000 per metre give 100 * 600 / 3000 / 2 = 10 preview pixels.
  const LONG w = toLong((double)scale * width / (double)DibPelsPerMeter(&bi, 0) / mm);
  const LONG h = toLong((double)scale * height / (double)DibPelsPerMeter(&bi, 1) / mm);
  // A copy below one pixel is not drawn (tiling it would never end).
  if (w >= 1 && h >= 1) {
    const LONG srcW = bi.biWidth, srcH = (LONG)height;
    // One more row and column than fit whole are drawn so that the far edges are covered too. With
    // W = 100 and w = 30 the copies start at 0, 30, 60 and 90, and the clip region set by the
    // paint cuts off the last.
    if (tile && scale) {
      for (LONG r = 0; r < H / h + 1; ++r)
        for (LONG c = 0; c < W / w + 1; ++c)
          DibBlt(memory, origin.x + c * w, origin.y + r * h, w, h, dib, 0, 0, srcW, srcH, SRCCOPY);
    } else {
      LONG x = 0, y = 0;
      // The second byte holds the column and the lowest the row, each from 1 to 3: 0x0203 is
      // centred across and at the bottom. With W = 100 and w = 40 the columns start at 0, 29 and
      // 58. Other values leave the copy in the top left corner.
      const LONG across = (position >> 8) & 0xFF, down = position & 0xFF;
      if (across >= 1 && across <= 3 && down >= 1 && down <= 3 && (position & ~0xFFFF) == 0) {
        x = across == 1 ? 0 : across == 2 ? (W - w) / 2 - 1 : W - w - 2;
        y = down == 1 ? 0 : down == 2 ? (H - h) / 2 - 1 : H - h - 2;
      }
      DibBlt(memory, origin.x + x, origin.y + y, w, h, dib, 0, 0, srcW, srcH, SRCCOPY);
    }
  }
  GlobalFree(dib);
  return true;
}

// The text stamp (steps of the paint): true when the paint may be shown.
bool drawTextStamp(HWND dialog, HDC memory, LPVOID devmode, LPVOID printerData, COLORREF colour, SIZE paper,
                   POINT origin) {
  LOGFONTW lf{};
  LOGPEN lp{};
  // The result has three outcomes: negative still shows the paper, 0 abandons the paint, and 1
  // means both structures are filled.
  const INT made = uiStamp_GetLogFontAndLogPen(dialog, devmode, printerData, colour, &lf, &lp);
  if (made < 0) return true;  // no usable resolution: the empty paper
  if (made == 0) return false;
  WCHAR stampText[512];
  LONG angle = 0, tile = 0, frameType = 0, position = 0;
  if (!text(devmode, printerData, kStampText, stampText, 512) ||
      !number(devmode, printerData, kAngle, &angle) || !number(devmode, printerData, kTile, &tile) ||
      !number(devmode, printerData, kFrameType, &frameType) ||
      !number(devmode, printerData, kPosition, &position))
    return false;

  bool ok = false;
  HFONT font = CreateFontIndirectW(&lf);
  HPEN pen = frameType ? CreatePenIndirect(&lp) : nullptr;
  HGDIOBJ oldFont = font ? SelectObject(memory, font) : nullptr;
  HGDIOBJ oldPen = pen ? SelectObject(memory, pen) : nullptr;
  // Polygon and Ellipse fill their inside with the current brush. The frame is drawn after the
  // text, so any other brush would cover it.
  HGDIOBJ oldBrush = pen ? SelectObject(memory, GetStockObject(NULL_BRUSH)) : nullptr;
  // The loop runs once; a break from any step leads to the common clean-up below with ok still
  // false.
  do {
    if (!font || !oldFont || (frameType && (!pen || !oldPen))) break;
    SetTextAlign(memory, TA_LEFT | TA_TOP | TA_NOUPDATECP);
    SetTextColor(memory, colour);
    SetBkMode(memory, TRANSPARENT);
    FLOAT tw = 0, th = 0;
    if (nt4Build())
      uiStamp_GetTextBBox(memory, stampText, lf.lfItalic, &tw, &th);
    else
      GetTextBBoxSize(memory, stampText, lf.lfItalic, &tw, &th);
    WmlSize box{tw, th};
    WmlPoint start{0.0f, 0.0f};
    const INT penWidth = (INT)lp.lopnWidth.x;
    // Without a frame the box to be placed is the text itself. With one it is the frame's box, and
    // the text starts half the difference inside: a text 40 wide in a box 60 wide starts at 10.
    if (frameType) {
      if (!uiStamp_GetFrameBBox((INT)frameType, tw, th, penWidth, &box)) break;
      start = {(box.cx - tw) / 2.0f, (box.cy - th) / 2.0f};
    }
    const WmlSize page{(FLOAT)paper.cx, (FLOAT)paper.cy};
    WmlContext placement{};
    // The angle is kept in tenths of a degree, as LOGFONT wants it, and is passed here in whole
    // degrees: 450 becomes 45. Tiling takes the place of the chosen position.
    const INT copies = wml_create_wmc(&page, &box, (SHORT)(angle / 10), (INT)frameType,
                                      tile ? (WORD)WML_ALIGN_TILE : (WORD)position, &placement);
    if (copies < 0) break;
    const int length = lstrlenW(stampText);
    ok = true;
    // Zero copies is a success and leaves the paper empty, whereas a failure at any copy discards
    // the whole paint.
    for (INT i = 0; i < copies && ok; ++i) {
      WmlPoint at{};
      if (wml_transPos(&placement, &start, i, &at) != 0) {
        ok = false;
        break;
      }
      // Placement is reckoned from the paper's corner, so the origin is added to get memory DC
      // coordinates.
      if (length) TextOutW(memory, toLong(at.x) + origin.x, toLong(at.y) + origin.y, stampText, length);
      if (frameType) {
        POINT points[4];
        ok = uiStamp_GetFrameVertex((INT)frameType, &box, penWidth, &placement, i, origin, points) &&
             uiStamp_DrawFrame(memory, (INT)frameType, points);
      }
    }
  } while (false);
  // GDI objects must not be deleted while selected into a DC, so the former ones are put back
  // before the pen and font are deleted.
  if (oldBrush) SelectObject(memory, oldBrush);
  if (oldPen) SelectObject(memory, oldPen);
  if (oldFont) SelectObject(memory, oldFont);
  if (pen) DeleteObject(pen);
  if (font) DeleteObject(font);
  return ok;
}

// One paint of a preview control into `dc`.
void paint(HWND window, HWND dialog, HDC dc, INT id) {
  HINSTANCE resource = resource_get_hInstance_forBitmap();
  UiData* ui = uiGetUiData(dialog);
  LPVOID devmode = nullptr, printerData = nullptr;
  if (!resource || !ui || uiGetDdmPrtDataByHDlg(dialog, &devmode, &printerData) != 1) return;
  RECT client{};
  GetClientRect(window, &client);
  if (client.right <= 0 || client.bottom <= 0) return;
  // The page preview and the previews in the editors lie on different backgrounds, which show
  // around the paper picture.
  const DWORD background = id == STAMP_PV_PAGE ? (DWORD)BMP_BG_PATTERN : (DWORD)BMP_BG_BUTTONFACE;

  // Everything is drawn into a memory DC and copied in one step at the end. This avoids flicker,
  // and a paint that fails halfway never reaches the control.
  HDC memory = CreateCompatibleDC(dc);
  COLORREF colour = 0;
  HPALETTE palette = nullptr;
  HPALETTE oldPalette = nullptr, oldMemoryPalette = nullptr;
  HBITMAP bitmap = nullptr;
  HGDIOBJ oldBitmap = nullptr;
  HRGN clip = nullptr;
  bool show = false;
  do {
    if (!memory || !uiStamp_GetColorPalette(devmode, ui, &colour, &palette)) break;
    // The palette goes into both DCs before anything is drawn, because the palette-relative text
    // and pen colour is resolved against the selected palette.
    oldPalette = SelectPalette(dc, palette, FALSE);
    oldMemoryPalette = SelectPalette(memory, palette, FALSE);
    RealizePalette(memory);
    // The bitmap is made compatible with the window's DC: a new memory DC holds a monochrome
    // bitmap, and one made to match it would have no colours.
    bitmap = CreateCompatibleBitmap(dc, client.right, client.bottom);
    if (!bitmap || !(oldBitmap = SelectObject(memory, bitmap))) break;

    LONG orientation = 1;
    if (!number(devmode, printerData, kOrientation, &orientation)) break;
    SIZE paper{};
    POINT origin{};
    if (!uiStamp_DrawPaper(resource, window, memory, &client, (SHORT)orientation, &paper, &origin,
                           background))
      break;
    // The name is not drawn; reading it only confirms that the stamp's settings can be read.
    WCHAR name[128];
    if (!text(devmode, printerData, kStampName, name, 128)) break;
    // Drawing is limited to the inside of the paper, so tiled, rotated or oversized stamps cannot
    // spill over its border.
    clip = CreateRectRgn(origin.x, origin.y, origin.x + paper.cx, origin.y + paper.cy);
    if (!clip || SelectClipRgn(memory, clip) == 0) break;

    LONG frameType = 0;
    if (!number(devmode, printerData, kFrameType, &frameType) ||
        !text(devmode, printerData, kBitmapPath, szFileName, MAX_PATH))
      break;
    HWND focus = GetFocus();
    // While the path field has the focus, the text stamp is drawn instead of the bitmap. Only the
    // buffer is emptied; the path setting stays as it is.
    if (focus && focus == GetDlgItem(dialog, STAMP_PV_PATH_EDIT)) szFileName[0] = 0;
    show = szFileName[0] ? drawBitmapStamp(resource, dialog, memory, devmode, printerData, origin)
                         : drawTextStamp(dialog, memory, devmode, printerData, colour, paper, origin);
  } while (false);
  if (show) BitBlt(dc, 0, 0, client.right, client.bottom, memory, 0, 0, SRCCOPY);
  // The old bitmap and palettes return to their DCs before the new ones are deleted, and the
  // memory DC goes last, since it is needed for the restoring.
  if (memory) SelectClipRgn(memory, nullptr);
  if (clip) DeleteObject(clip);
  if (oldBitmap) SelectObject(memory, oldBitmap);
  if (bitmap) DeleteObject(bitmap);
  if (oldMemoryPalette) SelectPalette(memory, oldMemoryPalette, FALSE);
  if (oldPalette) SelectPalette(dc, oldPalette, FALSE);
  if (palette) DeleteObject(palette);
  if (memory) DeleteDC(memory);
}

}  // namespace

// ---- Controls ------------------------------------------------------------------------------

INT uiStampPreview(MsgInfo* msg, UINT message, WPARAM, LPARAM lParam, const ControlTbl* row, LPVOID) {
  HWND dialog = uiGetDlgHWnd(msg);
  const INT id = uiGetControlResId(row);
  if (!dialog || !isPreview(id)) return 0;
  switch (message) {
    case WM_INITDIALOG: {
      HWND control = GetDlgItem(dialog, id);
      UiData* ui = uiGetUiData(dialog);
      if (!control || !ui) return 0;
      const WNDPROC current = (WNDPROC)GetWindowLongPtrW(control, GWLP_WNDPROC);
      // A control that already has this procedure is left alone. Storing uiStampDraw as the
      // previous procedure would make it call itself without end.
      if (current == uiStampDraw) return 0;
      // The previews are static controls: one stored procedure serves them.
      if (!ui->pfnStampPrevProc) ui->pfnStampPrevProc = current;
      ui->pfnStampDrawProc = uiStampDraw;
      SetWindowLongPtrW(control, GWLP_WNDPROC, (LONG_PTR)uiStampDraw);
      return 0;
    }
    case WM_NOTIFY: {
      const NMHDR* hdr = (const NMHDR*)lParam;
      if (hdr && hdr->code == (UINT)PSN_SETACTIVE) bmp_SendWmPaintMsg(dialog, id);
      return 0;
    }
    case UI_MSG_UPDATE:
      bmp_SendWmPaintMsg(dialog, id);
      return 0;
    case WM_PAINT:
      if (id == STAMP_PV_BITMAP) bmp_SendWmPaintMsg(dialog, id);
      return 0;
    default:
      return 0;
  }
}

LRESULT CALLBACK uiStampDraw(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  HWND dialog = GetParent(window);
  UiData* ui = dialog ? uiGetUiData(dialog) : nullptr;
  const WNDPROC previous = ui ? ui->pfnStampPrevProc : nullptr;
  // Before the context exists, or after it has gone, there is no previous procedure to call and
  // the message answers 0.
  auto passOn = [&]() { return previous ? CallWindowProcW(previous, window, message, wParam, lParam) : 0; };
  const INT id = GetDlgCtrlID(window);
  switch (message) {
    case WM_PAINT: {
      PAINTSTRUCT ps{};
      // BeginPaint and EndPaint run even when nothing can be drawn, because they validate the
      // update region; without them Windows would keep sending WM_PAINT.
      HDC dc = BeginPaint(window, &ps);
      if (dc && ui) paint(window, dialog, dc, id);
      EndPaint(window, &ps);
      // The previous procedure sees the message only after EndPaint, when the update region is
      // already empty.
      return passOn();
    }
    case WM_ERASEBKGND:
      // The page preview renews its background snapshot at each erase, dropping the old one first.
      // Answering 1 tells Windows that the background is dealt with; 0 leaves it marked for
      // erasing.
      if (id == STAMP_PV_PAGE && ui && !nt4Build()) {
        uiData_DeleteSelectBmpBgInfo(ui, id);
        return bmp_SaveInitBmp(window, 0, 0) == BMP_OK ? 1 : 0;
      }
      return passOn();
    default:
      return passOn();
  }
}

// ---- Palette and paper ---------------------------------------------------------------------

INT uiStamp_GetColorPalette(LPVOID devmode, UiData* uiData, COLORREF* colour, HPALETTE* palette) {
  if (!devmode || !uiData || !colour || !palette) return 0;
  *palette = nullptr;
  LONG own = 0, transparent = 0;
  if (!number(devmode, nullptr, kStampColour, &own) || !number(devmode, nullptr, kTransparent, &transparent))
    return 0;
  COLORREF entries[kPaletteEntries] = {};
  int predefined = 0;
  // The predefined colours fill entries from 0 up, at most to 6, because entry 7 belongs to the
  // stamp's own colour. Entries not supplied stay black.
  for (COLORREF c; cdmStampColorGet(0, &c, predefined); ++predefined) {
    if (predefined >= 7) return 0;  // no room for an eighth
    entries[predefined] = c;
  }
  entries[7] = (COLORREF)own & 0xFFFFFF;
  for (int i = 0; i < 8; ++i) {
    const COLORREF c = entries[i];
    // Entries 8 to 15 are the first eight moved halfway to white: a component of 0 becomes 128,
    // 200 becomes 228 and 255 stays 255.
    entries[8 + i] = RGB(128 + red(c) / 2, 128 + green(c) / 2, 128 + blue(c) / 2);
  }
  const bool gray = uiCom_IsUiGray(devmode, uiData->hCddd) == 1;
  // This flag lies outside the function, so each successful pass up to here also updates the
  // colour mode for whatever else reads it.
  bColorMode = gray ? 1 : 0;

  // LOGPALETTE holds one entry of its own.
  struct {
    WORD version;
    WORD count;
    PALETTEENTRY e[kPaletteEntries];
  } lp{};
  // GDI expects the fixed version number 0x300 in a LOGPALETTE.
  lp.version = 0x300;
  lp.count = kPaletteEntries;
  for (int i = 0; i < kPaletteEntries; ++i) {
    BYTE r = red(entries[i]), g = green(entries[i]), b = blue(entries[i]);
    if (gray) r = g = b = grey(r, g, b);
    // PC_NOCOLLAPSE asks for an unused system palette entry of its own before the colour is
    // matched to an existing one.
    lp.e[i] = PALETTEENTRY{r, g, b, PC_NOCOLLAPSE};
  }
  // Eight bytes are two WORDs and one entry, so the entries start at offset 4 in both structures
  // and the cast below holds.
  static_assert(sizeof(LOGPALETTE) == 8);
  *palette = CreatePalette(reinterpret_cast<const LOGPALETTE*>(&lp));
  if (!*palette) return 0;
  // A transparent stamp is drawn in the lightened form of its own colour, entry 15, which is entry
  // 7 plus 8. The palette returned beside it belongs to the caller, who deletes it once it is no
  // longer selected.
  const PALETTEENTRY& d = lp.e[transparent ? 15 : 7];
  *colour = kPaletteRelative | RGB(d.peRed, d.peGreen, d.peBlue);
  return 1;
}

// Builds a display list with the paper picture as its first entry. On success the caller releases
// it with bmp_FreeBitmap; on failure the list is null and nothing is left to free.
INT uiStamp_MakeBitmapList(HINSTANCE resource, SHORT orientation, const RECT* client, DispList** list) {
  if (!list) return 0;
  *list = nullptr;
  HBITMAP picture =
      LoadBitmapW(resource, MAKEINTRESOURCEW(orientation == 1 ? STAMP_PV_PORTRAIT : STAMP_PV_LANDSCAPE));
  if (!picture) return 0;
  // Centred in the control (at least at its corner).
  const SIZE s = bitmapSize(picture);
  // Without a client rectangle the picture's own size is used, which puts it at 0, 0. A picture
  // 120 wide starts at 40 in a control 200 wide, and at 0 in one of 100.
  const LONG cw = client ? client->right - client->left : s.cx,
             ch = client ? client->bottom - client->top : s.cy;
  const DWORD x = (DWORD)(cw > s.cx ? (cw - s.cx) / 2 : 0), y = (DWORD)(ch > s.cy ? (ch - s.cy) / 2 : 0);
  // A picture that could not be appended is not in the list, so it is deleted separately from it.
  if (bmp_AppendDispList(list, picture, x, y) != BMP_OK) {
    DeleteObject(picture);
    bmp_FreeBitmap(*list);
    *list = nullptr;
    return 0;
  }
  return 1;
}

// Draws the paper and reports the area a stamp may use: its origin in DC coordinates and its size,
// both without the picture's border. The caller clips to this area and places the stamp in it.
INT uiStamp_DrawPaper(HINSTANCE resource, HWND window, HDC dc, const RECT* rect, SHORT orientation,
                      SIZE* paper, POINT* origin, DWORD background) {
  if (!dc || !rect || !paper || !origin) return 0;
  DispList* list = nullptr;
  if (!uiStamp_MakeBitmapList(resource, orientation, rect, &list)) return 0;
  // The size and position must be taken before the list is freed below, because the bitmap goes
  // with it.
  const SIZE s = bitmapSize(list[0].hBmp);
  origin->x = rect->left + (LONG)list[0].x + STAMP_PV_BORDER;
  origin->y = rect->top + (LONG)list[0].y + STAMP_PV_BORDER;
  paper->cx = s.cx - 2 * STAMP_PV_BORDER;
  paper->cy = s.cy - 2 * STAMP_PV_BORDER;
  const INT status = bmp_DrawLayerOnSpecifiedDC(resource, window, dc, rect, list, nullptr, 1, 1, background);
  bmp_FreeBitmap(list);
  return status == BMP_OK && paper->cx > 0 && paper->cy > 0 ? 1 : 0;
}

// ---- Text stamp ----------------------------------------------------------------------------

INT uiStamp_GetLogFontAndLogPen(HWND dialog, LPVOID devmode, LPVOID printerData, COLORREF colour,
                                LOGFONTW* font, LOGPEN* pen) {
  if (!font || !pen) return 0;
  LONG resolution = 0, size = 0, width = 0, angle = 0, weight = 0, italic = 0;
  if (!number(devmode, printerData, kResolution, &resolution)) return 0;
  // The setting is taken as a signed 16-bit number whatever its stored type, so 65533 turns into
  // -3 and fails the test for a positive resolution.
  resolution = (SHORT)resolution;
  // No preview scale without a positive resolution (0 and the
  // device-independent negative qualities).
  if (resolution < 1) return -1;
  if (!number(devmode, printerData, kFontSize, &size) || !number(devmode, printerData, kFontWidth, &width) ||
      !number(devmode, printerData, kAngle, &angle) || !number(devmode, printerData, kWeight, &weight) ||
      !number(devmode, printerData, kItalic, &italic))
    return 0;
  LOGFONTW lf{};
  UiData* ui = dialog ? uiGetUiData(dialog) : nullptr;
  INT kind = 0;
  BYTE charSet = 0, pitch = 0;
  // A font found by the dialog supplies the whole LOGFONT with its character set and pitch.
  // Otherwise only the face name from the settings is used and the other fields start at 0.
  const LOGFONTW* installed = ui ? uiCom_GetLogFont(dialog, ui, kFaceName, &kind, &charSet, &pitch) : nullptr;
  if (installed) {
    lf = *installed;
    lf.lfCharSet = charSet;
    lf.lfPitchAndFamily = pitch;
  } else if (!text(devmode, printerData, kFaceName, lf.lfFaceName, LF_FACESIZE)) {
    return 0;
  }
  // The factor cancels the resolution again, so the preview size hardly depends on it. Size 72 at
  // 600 gives 600 device units, the factor is about 0.0222, and the result is about 13.3 preview
  // pixels; at 300 it is the same.
  const double f = 106.0 / ((double)resolution * 7.952756);
  const double pixels = (double)MulDiv((int)size, (int)resolution, 72) * f;
  const LONG height = toLong(pixels);
  // A negative height asks GDI for the character height without internal leading. The floor of 4
  // keeps small text visible: size 12 comes to about 2.2 pixels and is drawn at 4.
  lf.lfHeight = -(height > 4 ? height : 4);
  // A width of 0 stays 0, which lets GDI choose the width that suits the height.
  lf.lfWidth = toLong((double)MulDiv((int)width, (int)resolution, 72) * f);
  lf.lfEscapement = lf.lfOrientation = angle;
  lf.lfWeight = weight;
  lf.lfItalic = italic ? 1 : 0;
  *font = lf;
  // The pen is 6 percent of the unrounded text height and at least 1: 13.3 pixels give 0.8 and so
  // 1, while 60 pixels give 3.
  LONG penWidth = toLong(pixels * 0.06);
  if (penWidth < 2) penWidth = 1;
  *pen = LOGPEN{PS_SOLID, POINT{penWidth, 0}, colour};
  return 1;
}

// Measures with the font currently selected into the DC, so the stamp's font has to be selected
// first. DT_CALCRECT only computes the rectangle and draws nothing.
INT uiStamp_GetTextBBox(HDC dc, LPCWSTR text, INT italic, FLOAT* width, FLOAT* height) {
  if (!dc || !text) return 0;
  RECT r{0, 0, 0, 0};
  // An empty text measures as a line of the font: its frame is still drawn.
  DrawTextW(dc, text, -1, &r, DT_CALCRECT | DT_NOCLIP);
  FLOAT w = (FLOAT)(r.right - r.left);
  const FLOAT h = (FLOAT)(r.bottom - r.top);
  // An italic text leans out to the right by its height times tan 15 degrees.
  if (italic) w += h * 0.2679492f;
  if (width) *width = w;
  if (height) *height = h;
  return 1;
}

INT uiStamp_GetFrameBBox(INT frameType, FLOAT textWidth, FLOAT textHeight, INT penWidth, WmlSize* frame) {
  return GetFrameBBoxSize(frameType, textWidth, textHeight, penWidth, frame);
}

// Passes the paper's origin on with both signs turned, so (10, 12) goes in as (-10, -12).
INT uiStamp_GetFrameVertex(INT frameType, const WmlSize* frame, INT penWidth, const WmlContext* placement,
                           INT index, POINT origin, POINT points[4]) {
  return GetFramePoint(frameType, frame, penWidth, placement, index, POINT{-origin.x, -origin.y}, points);
}

// Type 1 joins all four points into a closed outline. Type 2 uses only the first two, as opposite
// corners of the ellipse's bounding rectangle. Any other type answers 0, which makes the text
// stamp give up its paint.
INT uiStamp_DrawFrame(HDC dc, INT frameType, const POINT points[4]) {
  if (!dc || !points) return 0;
  if (frameType == 1) return Polygon(dc, points, 4) ? 1 : 0;
  if (frameType == 2) return Ellipse(dc, points[0].x, points[0].y, points[1].x, points[1].y) ? 1 : 0;
  return 0;
}
