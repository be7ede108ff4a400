/*
 * Draws the marks laid over printed pages: text or bitmap stamps and the header and footer texts.
 * stampCheckAndCall asks the driver which marks are due, fetches the DEVMODE and calls
 * __PrintStamp and __HeaderFooter, which switch a driver mode on, draw, and switch it off again.
 * Text goes through PrintWaterMark, which measures it, adds a frame and places the copies;
 * pictures go through PrintBitmapWaterMark. In both, position 0 means tiling, and the area
 * argument picks the output or the document rectangle. Both work on a saved device context state
 * and restore it before returning.
 */
#include "docstamp.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "settings/ddm_access.h"
#include "ui_dib.h"
#include "ui_text.h"

namespace {

constexpr WORD kResolution = 20, kStampText = 299, kStampColour = 301, kFrameKind = 302, kPosition = 303,
               kStampFont = 304, kHeaderFont = 357, kHeaderColour = 373, kTransparent = 1287, kRepeat = 1288,
               kScale = 1856, kBitmapPath = 1857;

// Depth of stampCheckAndCall on this thread: the page it starts at the
// document end ends with a page-end event of its own, which must not draw
// the page marks once more.
thread_local int g_depth = 0;

// The outputs are cleared first, so a caller never sees leftovers from an earlier read.
bool readSetting(LPVOID devmode, WORD id, WORD* type, DWORD* size, DWORD_PTR* value) {
  *type = 0;
  *size = 0;
  *value = 0;
  return ddm_GetValue(id, devmode, nullptr, type, size, value) == DDM_OK;
}

// A scalar setting widened to 32 bits (signed 16-bit values keep their
// sign); `fallback` when it cannot be read.
LONG number(LPVOID devmode, WORD id, LONG fallback = 0) {
  WORD type;
  DWORD size;
  DWORD_PTR v;
  if (!readSetting(devmode, id, &type, &size, &v)) return fallback;
  // The cast to the stored width decides the sign: 0xFFFF becomes -1 as a SHORT but 65535 as a
  // WORD.
  switch (type) {
    case DDMT_SHORT:
      return (SHORT)v;
    case DDMT_WORD:
      return (WORD)v;
    case DDMT_BYTE:
      return (BYTE)v;
    case DDMT_BOOL:
      return v ? 1 : 0;
    // Texts and fonts arrive as pointers, which have no meaning as a number.
    case DDMT_STRING:
    case DDMT_LOGFONT:
      return fallback;
    default:
      return (LONG)(DWORD)v;
  }
}

// A text setting, read bytewise (texts may lie at odd offsets) up to its
// field's end.
std::u16string text(LPVOID devmode, WORD id) {
  WORD type;
  DWORD size;
  DWORD_PTR v;
  std::u16string s;
  if (!readSetting(devmode, id, &type, &size, &v) || type != DDMT_STRING || !v) return s;
  const BYTE* p = reinterpret_cast<const BYTE*>(v);
  // Testing i + 1 keeps the second byte inside the field: a size of 7 reads units at 0, 2 and 4
  // and leaves the odd last byte alone.
  for (DWORD i = 0; i + 1 < size; i += 2) {
    char16_t c;
    std::memcpy(&c, p + i, sizeof c);
    if (c == 0) break;
    s += c;
  }
  return s;
}

// Copies the font out bytewise, so its place in the DEVMODE need not be aligned, and closes the
// face name in case the stored one fills its field.
bool font(LPVOID devmode, WORD id, LOGFONTW* out) {
  WORD type;
  DWORD size;
  DWORD_PTR v;
  if (!readSetting(devmode, id, &type, &size, &v) || type != DDMT_LOGFONT || !v) return false;
  std::memcpy(out, reinterpret_cast<const void*>(v), sizeof *out);
  out->lfFaceName[LF_FACESIZE - 1] = 0;
  return true;
}

bool escape(HDC dc, int number, const void* in, int inSize, void* out = nullptr, int outSize = 0) {
  // ExtEscape answers 0 for an escape that is not supported and a negative number for an error;
  // both count as failure here.
  return ExtEscape(dc, number, inSize, static_cast<LPCSTR>(in), outSize, static_cast<LPSTR>(out)) > 0;
}

bool pageOffset(HDC dc, LONG x, LONG y) {
  const LONG xy[2] = {x, y};
  return escape(dc, ESC_SETPAPEROFFSET, xy, sizeof xy);
}

// A float coordinate to a device one, cut towards zero and kept in range.
LONG toLong(double v) {
  // The comparisons are negated so that a NaN is caught as well and becomes INT32_MIN; converting
  // it, or a value out of range, would be undefined. A value of -1.9 becomes -1.
  if (!(v > -2147483648.0)) return INT32_MIN;
  if (!(v < 2147483647.0)) return INT32_MAX;
  return (LONG)v;
}

// The device context's state that the drawing needs, on top of a saved
// state: MM_TEXT, left/top text alignment, viewport origin 0, transparent
// background, no clipping. 0 when the state cannot be saved.
int prepare(HDC dc) {
  const int saved = SaveDC(dc);
  if (!saved) return 0;
  SetMapMode(dc, MM_TEXT);
  SetTextAlign(dc, TA_LEFT | TA_TOP | TA_NOUPDATECP);
  // The window origin is left as it is; PrintWaterMark reads it and adds it to its positions.
  SetViewportOrgEx(dc, 0, 0, nullptr);
  SetBkMode(dc, TRANSPARENT);
  SelectClipRgn(dc, nullptr);
  return saved;
}

// A wide text of a fixed field, up to its end.
std::u16string field(const WCHAR* p, size_t n) {
  // The bound n covers a field that is filled to its end without a NUL.
  size_t len = 0;
  while (len < n && p[len]) ++len;
  return std::u16string(p, len);
}

}  // namespace

// ---- helpers ---------------------------------------------------------------------------

INT GetImageableSize(const StampPageInfo* info, INT area, FLOAT* width, FLOAT* height) {
  if (!info || !width || !height) return 0;
  // Elements 0 and 2 are the horizontal edges, 1 and 3 the vertical ones. Taking magnitudes makes
  // the order of opposite edges irrelevant. A nonzero area selects the document rectangle, 0 the
  // output one.
  const FLOAT* e = area ? info->documentArea : info->outputArea;
  *width = std::fabs(e[2] - e[0]);
  *height = std::fabs(e[3] - e[1]);
  return 1;
}

void stpMakeLOGFONT(const LOGFONTW* points, LONG resolution, LOGFONTW* out) {
  *out = *points;
  // A point is 1/72 inch: 36 points at 600 dpi give -300. The minus sign asks the font mapper for
  // the character height rather than the cell height.
  out->lfHeight = -MulDiv(points->lfHeight, resolution, 72);
  // A negative width means its magnitude; the font mapping takes it positive.
  out->lfWidth = MulDiv(std::abs(points->lfWidth), resolution, 72);
  // MulDiv answers -1 on overflow; 0 lets the font mapper choose the width instead.
  if (out->lfWidth < 0) out->lfWidth = 0;
}

// Measures with the font currently selected in dc, so the caller selects it first. DT_CALCRECT
// only computes the rectangle and draws nothing. An italic text 100 high gets about 26.8 added to
// its width.
INT GetTextBBoxSize(HDC dc, LPCWSTR text, INT italic, FLOAT* width, FLOAT* height) {
  RECT r{0, 0, 0, 0};
  DrawTextW(dc, text, -1, &r, DT_CALCRECT | DT_NOCLIP);
  FLOAT w = (FLOAT)(r.right - r.left), h = (FLOAT)(r.bottom - r.top);
  // Italic glyphs lean out by the tangent of 15 degrees.
  if (italic) w += h * 0.2679492f;
  if (width) *width = w;
  if (height) *height = h;
  return 1;
}

// The pen is 6% of the font height, or 7% when the weight is exactly FW_BOLD: a height of 417
// gives 25 or 29. Small fonts can cut to 0, which GDI draws one pixel wide, while *penWidth still
// reports 0. The caller deletes the pen.
HPEN MakeFramePen(COLORREF colour, LONG fontHeight, LONG weight, INT* penWidth) {
  const double factor = weight == FW_BOLD ? 0.07 : 0.06;
  const INT w = (INT)(std::labs(fontHeight) * factor);
  if (penWidth) *penWidth = w;
  return CreatePen(PS_SOLID, w, colour);
}

// Kind 1 is a rectangle 20% larger than the text plus one pen width: text of 100 x 50 with a pen
// of 4 gives 124 x 64. Kind 2 is a square for a circle around the text's diagonal: 300 x 400 with
// a pen of 10 gives 500 + 20 = 520 a side.
INT GetFrameBBoxSize(INT kind, FLOAT textWidth, FLOAT textHeight, INT penWidth, WmlSize* frame) {
  if (!frame) return 0;
  switch (kind) {
    case 1:
      frame->cx = textWidth * 1.2f + (FLOAT)penWidth;
      frame->cy = textHeight * 1.2f + (FLOAT)penWidth;
      return 1;
    case 2: {
      const FLOAT side = std::sqrt(textWidth * textWidth + textHeight * textHeight) + 2.0f * (FLOAT)penWidth;
      frame->cx = frame->cy = side;
      return 1;
    }
    default:
      return 0;
  }
}

INT GetFramePoint(INT kind, const WmlSize* frame, INT penWidth, const WmlContext* context, INT index,
                  POINT offset, POINT points[4]) {
  if (!frame || !context || !points) return 0;
  // GDI centres a stroke on its line, so pulling the line in by half the pen width keeps the outer
  // edge of the stroke on the frame box.
  const FLOAT e = (FLOAT)penWidth / 2.0f;
  auto map = [&](FLOAT x, FLOAT y, WmlPoint* out) {
    const WmlPoint in{x, y};
    return wml_transPos(context, &in, index, out) == 0;
  };
  if (kind == 1) {
    const WmlPoint corners[4] = {
        {e, e}, {frame->cx - e, e}, {frame->cx - e, frame->cy - e}, {e, frame->cy - e}};
    // Each corner is mapped on its own, so the rectangle follows any turn the context applies to
    // the text.
    for (int i = 0; i < 4; ++i) {
      WmlPoint p;
      if (!map(corners[i].x, corners[i].y, &p)) return 0;
      points[i] = {toLong(p.x - offset.x), toLong(p.y - offset.y)};
    }
    return 1;
  }
  if (kind == 2) {
    WmlPoint c;
    if (!map(frame->cx / 2.0f, frame->cy / 2.0f, &c)) return 0;
    // A circle looks the same at any angle, so only its centre is mapped. For a side of 520 and a
    // pen of 10 the radius is 255, which leaves the text's diagonal of 500 clear inside the
    // stroke.
    const FLOAT rx = (frame->cx - (FLOAT)penWidth) / 2.0f, ry = (frame->cy - (FLOAT)penWidth) / 2.0f;
    points[0] = {toLong(c.x - rx - offset.x), toLong(c.y - ry - offset.y)};
    points[1] = {toLong(c.x + rx - offset.x), toLong(c.y + ry - offset.y)};
    // Ellipse needs only the two corners of its bounding box; the other two points are filled so
    // that the array is fully set.
    points[2] = points[3] = points[1];
    return 1;
  }
  return 0;
}

BOOL DrawFrame(HDC dc, INT kind, const POINT points[4]) {
  if (!points) return FALSE;
  // Polygon closes the outline itself and fills it with the selected brush. PrintWaterMark selects
  // the null brush, otherwise the frame would cover the text drawn before it.
  if (kind == 1) return Polygon(dc, points, 4);
  if (kind == 2) return Ellipse(dc, points[0].x, points[0].y, points[1].x, points[1].y);
  return FALSE;
}

// ---- one stamp ---------------------------------------------------------------------------

INT PrintWaterMark(HDC dc, const StampPageInfo* info, LONG resolution, WORD position, const LOGFONTW* points,
                   LPCWSTR text, COLORREF colour, INT frameKind, INT area) {
  if (!dc || !info || !points || !text || resolution <= 0 || frameKind < 0 || frameKind > 2) return -1;
  FLOAT areaW, areaH;
  if (!GetImageableSize(info, area, &areaW, &areaH)) return -1;
  const int saved = prepare(dc);
  if (!saved) return -1;

  INT result = -1;
  HFONT hfont = nullptr;
  HPEN pen = nullptr;
  HGDIOBJ oldFont = nullptr, oldPen = nullptr, oldBrush = nullptr;
  // The loop runs once; a break leads to the shared cleanup with result still -1.
  do {
    LOGFONTW lf;
    stpMakeLOGFONT(points, resolution, &lf);
    hfont = CreateFontIndirectW(&lf);
    if (!hfont || !(oldFont = SelectObject(dc, hfont))) break;
    FLOAT tw, th;
    GetTextBBoxSize(dc, text, lf.lfItalic, &tw, &th);

    WmlSize box{tw, th};
    WmlPoint start{0.0f, 0.0f};
    INT penWidth = 0;
    if (frameKind) {
      pen = MakeFramePen(colour, lf.lfHeight, lf.lfWeight, &penWidth);
      if (!pen || !(oldPen = SelectObject(dc, pen))) break;
      oldBrush = SelectObject(dc, GetStockObject(NULL_BRUSH));
      if (!GetFrameBBoxSize(frameKind, tw, th, penWidth, &box)) break;
      // Centres the text in the frame box: text 100 wide in a box of 124 starts at 12. Without a
      // frame the box is the text itself and start stays at 0.
      start = {(box.cx - tw) / 2.0f, (box.cy - th) / 2.0f};
    }
    const WmlSize page{areaW, areaH};
    WmlContext context;
    // lfEscapement is in tenths of a degree, so 450 is passed as 45. A negative answer is a
    // failure; 0 copies draws nothing and still ends as success.
    const INT copies =
        wml_create_wmc(&page, &box, (SHORT)(lf.lfEscapement / 10), frameKind, position, &context);
    if (copies < 0) break;
    POINT windowOrg{0, 0};
    GetWindowOrgEx(dc, &windowOrg);
    // GDI subtracts the window origin from logical coordinates, so adding it here keeps the marks
    // at their place on the page.
    context.originX += (FLOAT)windowOrg.x;
    context.originY += (FLOAT)windowOrg.y;
    SetROP2(dc, R2_COPYPEN);
    SetTextColor(dc, colour);

    WmlPoint first{0.0f, 0.0f};
    if (copies > 0 && wml_transPos(&context, &start, 0, &first) != 0) break;
    const int length = lstrlenW(text);
    bool ok = true;
    for (INT i = 0; i < copies && ok; ++i) {
      WmlPoint at;
      if (wml_transPos(&context, &start, i, &at) != 0) {
        ok = false;
        break;
      }
      // Tiles: the graphics DLL moves the page to the tile, and the text is
      // drawn where the first copy lies. An aligned copy on the output form
      // is moved there whole and drawn at the origin.
      POINT offset{0, 0};
      bool send = false;
      if (position == 0) {
        // If the first copy lies at (100, 50) and this one at (700, 300), the page moves by (600,
        // 250) and the text is again drawn at (100, 50).
        offset = {toLong(at.x - first.x), toLong(at.y - first.y)};
        send = true;
      } else if (area == 0) {
        offset = {toLong(first.x), toLong(first.y)};
        send = true;
      }
      if (send && !pageOffset(dc, offset.x, offset.y)) {
        ok = false;
        break;
      }
      // On the output form the page offset already carries this distance, so it comes off the
      // drawing position; leaving it in would move the mark twice. An aligned copy in the document
      // area has no offset and is drawn at its full position.
      const POINT shift = area == 0 ? offset : POINT{0, 0};
      if (length > 0 && !TextOutW(dc, toLong(at.x - shift.x), toLong(at.y - shift.y), text, length))
        ok = false;
      if (ok && frameKind) {
        POINT corners[4];
        // The frame uses the same copy index and shift as the text, which keeps the two together.
        ok = GetFramePoint(frameKind, &box, penWidth, &context, i, shift, corners) &&
             DrawFrame(dc, frameKind, corners);
      }
    }
    result = ok ? 1 : -1;
  } while (false);

  // A GDI object must not be deleted while it is selected, so the old objects go back and the
  // state is restored before the pen and font are deleted.
  if (oldBrush) SelectObject(dc, oldBrush);
  if (oldPen) SelectObject(dc, oldPen);
  if (oldFont) SelectObject(dc, oldFont);
  RestoreDC(dc, saved);
  if (pen) DeleteObject(pen);
  if (hfont) DeleteObject(hfont);
  return result;
}

INT PrintBitmapWaterMark(HDC dc, const StampPageInfo* info, LONG resolution, WORD position, LPCWSTR path,
                         INT transparent, LONG scale, INT area) {
  if (!dc || !info || !path || resolution <= 0) return -1;
  FLOAT areaW, areaH;
  if (!GetImageableSize(info, area, &areaW, &areaH)) return -1;
  const int saved = prepare(dc);
  if (!saved) return -1;
  HGLOBAL dib = OpenDIB(path, nullptr);
  BITMAPINFOHEADER h{};
  if (!dib || !DibInfo(dib, &h)) {
    if (dib) GlobalFree(dib);
    RestoreDC(dc, saved);
    return -1;
  }
  const LONG srcW = h.biWidth;
  // A negative height marks a top-down DIB; only its magnitude is a size.
  const LONG srcH = h.biHeight < 0 ? -h.biHeight : h.biHeight;
  // Natural size x scale / 1000 at the resolution: metres x 1000 is
  // millimetres, and a millimetre is 0.0393700787 inch.
  const double k = (double)resolution * (double)scale * 0.03937007874015748;
  const double w = k * ((double)srcW / (double)DibPelsPerMeter(&h, 0));
  const double hh = k * ((double)srcH / (double)DibPelsPerMeter(&h, 1));
  INT result = 1;
  // Written as a negated test so that a NaN fails too, before the casts to LONG below. A size that
  // cuts to 0 draws nothing and counts as success.
  if (!(w < 2147483647.0 && hh < 2147483647.0)) {
    result = -1;
  } else if ((LONG)w > 0 && (LONG)hh > 0) {
    const LONG dw = (LONG)w, dh = (LONG)hh;
    // SRCAND leaves the page unchanged under white picture pixels, while SRCCOPY covers it.
    const DWORD rop = transparent ? SRCAND : SRCCOPY;
    if (position != 0) {
      // Bits 8 to 11 align horizontally and bits 0 to 3 vertically: 2 centres, 3 goes to the far
      // edge, other values to the near one. For 0x0302, an area 5000 wide and a picture 1200 wide,
      // x is 3800 and y is centred.
      const WORD hAlign = (position >> 8) & 0xF, vAlign = position & 0xF;
      const LONG x = hAlign == 2 ? toLong((areaW - dw) / 2.0) : hAlign == 3 ? toLong(areaW - dw) : 0;
      const LONG y = vAlign == 2 ? toLong((areaH - dh) / 2.0) : vAlign == 3 ? toLong(areaH - dh) : 0;
      if (!DibBlt(dc, x, y, dw, dh, dib, 0, 0, srcW, srcH, rop)) result = -1;
    } else {
      // Rounding up covers the far edges with a partial tile: 5000 / 1200 gives 5 columns. Each
      // tile is drawn at the origin after the page has been moved to it.
      const int64_t columns = (int64_t)std::ceil((double)areaW / dw);
      const int64_t rows = (int64_t)std::ceil((double)areaH / dh);
      for (int64_t r = 0; r < rows && result == 1; ++r)
        for (int64_t c = 0; c < columns && result == 1; ++c) {
          if (!pageOffset(dc, toLong((double)dw * c), toLong((double)dh * r)) ||
              !DibBlt(dc, 0, 0, dw, dh, dib, 0, 0, srcW, srcH, rop))
            result = -1;
        }
    }
  }
  GlobalFree(dib);
  RestoreDC(dc, saved);
  return result;
}

// ---- stamp and header/footer ---------------------------------------------------------------

INT __PrintStamp(HDC dc, LPVOID devmode, const StampPageInfo* info) {
  if (!dc || !devmode || !info) return -1;
  const std::u16string stampText = text(devmode, kStampText);
  const std::u16string path = text(devmode, kBitmapPath);
  // With neither text nor picture set, this returns before the stamp mode is touched. When both
  // are set, the text wins.
  if (stampText.empty() && path.empty()) return 1;
  DWORD on = 1, previous = 0;
  if (!escape(dc, ESC_GETSETSTAMPMODE, &on, sizeof on, &previous, sizeof previous)) return -1;

  const LONG resolution = number(devmode, kResolution);
  const bool repeat = number(devmode, kRepeat) != 0;
  const WORD position = repeat ? 0 : (WORD)number(devmode, kPosition);
  // A repeated stamp tiles the output area with position 0; a single one is aligned within the
  // document area.
  const INT area = repeat ? 0 : 1;
  INT result;
  if (!stampText.empty()) {
    LOGFONTW lf;
    result =
        font(devmode, kStampFont, &lf)
            ? PrintWaterMark(dc, info, resolution, position, &lf, stampText.c_str(),
                             (COLORREF)number(devmode, kStampColour), (INT)number(devmode, kFrameKind), area)
            : -1;
  } else {
    result = PrintBitmapWaterMark(dc, info, resolution, position, path.c_str(), number(devmode, kTransparent),
                                  number(devmode, kScale), area);
  }
  DWORD off = 0;
  // Reached after a failed drawing as well, so the stamp mode does not stay on.
  escape(dc, ESC_GETSETSTAMPMODE, &off, sizeof off, &previous, sizeof previous);
  return result;
}

INT __HeaderFooter(HDC dc, LPVOID devmode, const StampPageInfo* info) {
  if (!dc || !devmode || !info) return -1;
  HeaderFooterInfo block;
  std::memset(&block, 0, sizeof block);
  // The texts, date, time, page number and placements come from the driver's block; the DEVMODE
  // supplies only font, colour and resolution.
  if (!escape(dc, ESC_GETHEADERFOOTER, nullptr, 0, &block, sizeof block)) return -1;
  if (block.on == 0) return 1;
  LOGFONTW lf;
  if (!font(devmode, kHeaderFont, &lf)) return -1;
  const LONG resolution = number(devmode, kResolution);
  const COLORREF colour = (COLORREF)number(devmode, kHeaderColour);

  // The index of a part must match its entry in block.placement. Entry 3 is the page number,
  // filled in below.
  std::u16string parts[6] = {field(block.userName, 64),      field(block.ownerName, 32),
                             field(block.documentName, 261), std::u16string(),
                             field(block.date, 11),          field(block.time, 6)};
  LPWSTR page = nullptr;
  // The message is a global block that is freed here after copying. If it cannot be made, the part
  // stays empty.
  if (uiMakeMsg(nullptr, &page, 64, IDS_HF_PAGE_NUMBER, (INT)block.pageNumber) && page) {
    parts[3] = page;
    GlobalFree(page);
  }

  DWORD on = 1;
  if (!escape(dc, ESC_GETSETHEADERMODE, &on, sizeof on)) return -1;
  SHORT selector[6];
  // A working copy, because the loop below strikes out entries as it uses them.
  std::memcpy(selector, block.placement, sizeof selector);
  INT result = 1;
  for (int i = 0; i < 6 && result == 1; ++i) {
    if (selector[i] == HF_PART_ABSENT) continue;
    std::u16string line = parts[i];
    // Parts with the same placement are joined in index order and drawn as one line. If entries 0
    // and 2 match, the line is the user name, " : " and the document name, and entry 2 is then
    // marked absent so that it is not drawn again.
    for (int j = i + 1; j < 6; ++j)
      if (selector[j] == selector[i]) {
        line += u" : ";
        line += parts[j];
        selector[j] = HF_PART_ABSENT;
      }
    if (PrintWaterMark(dc, info, resolution, (WORD)selector[i], &lf, line.c_str(), colour, 0, 0) != 1)
      result = -1;
  }
  DWORD off = 0;
  escape(dc, ESC_GETSETHEADERMODE, &off, sizeof off);
  return result;
}

// Answers 1 when nothing is due and also when the driver does not answer the page or DEVMODE
// query, so a device without these escapes prints unmarked.
INT stampCheckAndCall(HDC dc, INT docEnd) {
  if (g_depth > 0) return 1;
  // The destructor lowers the depth on every return path, so one early exit cannot suppress the
  // marks of later pages.
  struct Depth {
    Depth() { ++g_depth; }
    ~Depth() { --g_depth; }
  } depth;

  StampPageInfo info;
  std::memset(&info, 0, sizeof info);
  DWORD flag = docEnd ? 1 : 0;
  if (!escape(dc, ESC_GETPAGEINFO, &flag, sizeof flag, &info, sizeof info)) return 1;
  if (!info.sheetStampDue && !info.pageStampDue && !info.headerFooterDue) return 1;
  std::vector<BYTE> devmode(YNLDEVMODE_SIZE, 0);
  if (!escape(dc, ESC_GETDEVMODE, nullptr, 0, devmode.data(), (int)devmode.size())) return 1;

  INT result = 1;
  bool started = false;
  // At the document end the sheet stamp and the header texts need a page to draw on. It is opened
  // once, by whichever comes first, and shared by both; at an ordinary page end nothing is opened.
  auto startPage = [&]() {
    if (started || !docEnd) return true;
    if (StartPage(dc) <= 0) return false;
    started = true;
    return true;
  };
  if (info.pageStampDue) result = __PrintStamp(dc, devmode.data(), &info);
  if (info.sheetStampDue) result = startPage() ? __PrintStamp(dc, devmode.data(), &info) : -1;
  if (info.headerFooterDue) result = startPage() ? __HeaderFooter(dc, devmode.data(), &info) : -1;
  // Ends only a page that was opened here. The page-end event this raises comes back to this
  // function and stops at the depth test.
  if (started && EndPage(dc) <= 0) result = -1;
  return result;
}
