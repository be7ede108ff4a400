// PCL XL operators and the graphics-state cache; see xl_ops.h.
#include "xl_ops.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

// Attribute ids.
enum : uint32_t {
  A_PaletteDepth = 0x02,
  A_ColorSpace = 0x03,
  A_NullBrush = 0x04,
  A_NullPen = 0x05,
  A_PaletteData = 0x06,
  A_PatternSelectID = 0x08,
  A_GrayLevel = 0x09,
  A_RGBColor = 0x0B,
  A_PatternOrigin = 0x0C,
  A_NewDestinationSize = 0x0D,
  A_MediaDestination = 0x24,
  A_MediaSize = 0x25,
  A_MediaSource = 0x26,
  A_MediaType = 0x27,
  A_Orientation = 0x28,
  A_PageAngle = 0x29,
  A_PageOrigin = 0x2A,
  A_PageScale = 0x2B,
  A_ROP3 = 0x2C,
  A_TxMode = 0x2D,
  A_CustomMediaSize = 0x2F,
  A_CustomMediaSizeUnits = 0x30,
  A_PageCopies = 0x31,
  A_SimplexPageMode = 0x34,
  A_DuplexPageMode = 0x35,
  A_DuplexPageSide = 0x36,
  A_BoundingBox = 0x42,
  A_DashOffset = 0x43,
  A_EndPoint = 0x45,
  A_FillMode = 0x46,
  A_LineCapStyle = 0x47,
  A_LineJoinStyle = 0x48,
  A_MiterLength = 0x49,
  A_LineDashStyle = 0x4A,
  A_PenWidth = 0x4B,
  A_Point = 0x4C,
  A_NumberOfPoints = 0x4D,
  A_SolidLine = 0x4E,
  A_PointType = 0x50,
  A_ClipRegion = 0x53,
  A_ClipMode = 0x54,
  A_ColorDepth = 0x62,
  A_BlockHeight = 0x63,
  A_ColorMapping = 0x64,
  A_CompressMode = 0x65,
  A_DestinationSize = 0x67,
  A_PatternPersistence = 0x68,
  A_PatternDefineID = 0x69,
  A_SourceHeight = 0x6B,
  A_SourceWidth = 0x6C,
  A_StartLine = 0x6D,
  A_PadBytesMultiple = 0x6E,
  A_CommentData = 0x81,
  A_DataOrg = 0x82,
  A_Measure = 0x86,
  A_SourceType = 0x88,
  A_UnitsPerMeasure = 0x89,
  A_StreamName = 0x8B,
  A_StreamDataLength = 0x8C,
  A_ErrorReport = 0x8F,
  A_CharAngle = 0xA1,
  A_CharCode = 0xA2,
  A_CharDataSize = 0xA3,
  A_CharScale = 0xA4,
  A_CharShear = 0xA5,
  A_CharSize = 0xA6,
  A_FontHeaderLength = 0xA7,
  A_FontName = 0xA8,
  A_FontFormat = 0xA9,
  A_SymbolSet = 0xAA,
  A_TextData = 0xAB,
  A_CharSubModeArray = 0xAC,
  A_WritingMode = 0xAD,
  A_XSpacingData = 0xAF,
  A_YSpacingData = 0xB0,
  A_CharBoldValue = 0xB1,
  A_ObjectKind = 0xFE,  // private: the kernel build's colour-space object kind
};

// Attribute helpers: the value, then its identifier.
int ub(XlWriter* w, uint32_t id, int32_t v) { return xl_data_ubyte(w, v) || xl_attribute(w, id) ? -1 : 0; }
int u16(XlWriter* w, uint32_t id, int32_t v) { return xl_data_uint16(w, v) || xl_attribute(w, id) ? -1 : 0; }
int u32(XlWriter* w, uint32_t id, uint32_t v) { return xl_data_uint32(w, v) || xl_attribute(w, id) ? -1 : 0; }
int s16(XlWriter* w, uint32_t id, int32_t v) { return xl_data_sint16(w, v) || xl_attribute(w, id) ? -1 : 0; }
int r32(XlWriter* w, uint32_t id, float v) { return xl_data_real32(w, v) || xl_attribute(w, id) ? -1 : 0; }
int r32xy(XlWriter* w, uint32_t id, float x, float y) {
  return xl_data_real32_xy(w, x, y) || xl_attribute(w, id) ? -1 : 0;
}
int ubarr(XlWriter* w, uint32_t id, uint32_t n, const uint8_t* v) {
  return xl_data_ubyte_array(w, n, v) || xl_attribute(w, id) ? -1 : 0;
}
int op(XlWriter* w, uint8_t tag) { return xl_tag(w, tag); }

bool drops(const XlWriter* w, uint32_t kind) { return xlwriter_drops(w, kind); }

// A negative 16-bit argument (bit 15 set) means "not given".
bool given(uint16_t v) { return (v & 0x8000) == 0; }

void invalidateClip(XlWriter* w) {
  if (w->dryRun) return;  // nothing has reached the printer yet
  if (w->cgs.clipState != XLCGS_CLIP_PAGE) w->cgs.clipState = XLCGS_CLIP_UNKNOWN;
}

void initSource(XLCGS_Source& s) {
  s.kind = XLCGS_KIND_UNKNOWN;
  s.patColorSpace = 255;
  s.patPaletteLength = 0;
  s.rgb[0] = s.rgb[1] = s.rgb[2] = 0;
}

// A point or box fitted into 16 bits and written under its transform.
template <class Body>
int fitted(XlWriter* w, XlPoint* pts, uint32_t n, Body body) {
  convctm ctm;
  xl_check_range(w, n, pts, &ctm);
  // The origin steps are written only together with the operator and the
  // steps that take them back: a refusal must not leave the page shifted.
  return xl_whole(w,
                  [&] { return xl_set_convctm(w, &ctm) || body() || xl_restore_convctm(w, &ctm) ? -1 : 0; });
}

int boxOp(XlWriter* w, uint8_t tag, int32_t l, int32_t t, int32_t r, int32_t b) {
  XlPoint p[2] = {{l, t}, {r, b}};
  return fitted(w, p, 2, [&] {
    return xl_data_s16or8_box(w, p[0].x, p[0].y, p[1].x, p[1].y) || xl_attribute(w, A_BoundingBox) ||
                   op(w, tag)
               ? -1
               : 0;
  });
}

// ------------------------------------------------------------ colour

int colorSpaceWrite(XlWriter* w, int32_t kind, int32_t space, int32_t depth, int32_t length,
                    const uint8_t* palette, bool withPalette) {
  XLCGS& c = w->cgs;
  uint8_t table[XLCGS_PALETTE_MAX] = {};
  uint32_t full = 0;
  if (withPalette) {
    if (length < 0 || (length && !palette)) return -1;
    static const int32_t rgbSizes[3] = {6, 48, 768}, otherSizes[3] = {2, 16, 256};
    const int32_t* sizes = space == 2 ? rgbSizes : otherSizes;
    for (int i = 0; i < 3 && !full; ++i)
      if (length <= sizes[i]) full = static_cast<uint32_t>(sizes[i]);
    if (!full) return -1;
    if (length) std::memcpy(table, palette, static_cast<size_t>(length));
  }
  const bool newSpace = space != c.colorSpace;
  if (xl_whole(w, [&] {
        if (ub(w, A_ColorSpace, space)) return -1;
        if (withPalette && (ub(w, A_PaletteDepth, depth) || ubarr(w, A_PaletteData, full, table))) return -1;
        if (xlwriter_policy(w).objectKind && ub(w, A_ObjectKind, kind)) return -1;
        return op(w, XL_OP_SetColorSpace);
      }))
    return -1;
  if (newSpace) {
    c.brush.kind = XLCGS_KIND_UNKNOWN;
    c.pen.kind = XLCGS_KIND_UNKNOWN;
  }
  c.colorSpace = static_cast<uint8_t>(space);
  if (withPalette) {
    c.paletteDepth = static_cast<uint8_t>(depth);
    c.paletteLength = static_cast<int16_t>(length);
    if (length) std::memcpy(c.palette, palette, static_cast<size_t>(length));
  } else {
    c.paletteLength = 0;
  }
  return 0;
}

int sourceNull(XlWriter* w, XLCGS_Source& s, uint32_t attr, uint8_t tag) {
  if (drops(w, XL_CACHE_BRUSH) && s.kind == XLCGS_KIND_NULL) return 0;
  if (xl_whole(w, [&] { return ub(w, attr, 0) || op(w, tag) ? -1 : 0; })) return -1;
  s.kind = XLCGS_KIND_NULL;
  return 0;
}

int sourceGray(XlWriter* w, XLCGS_Source& s, int32_t level, uint8_t tag) {
  if (drops(w, XL_CACHE_BRUSH) && s.kind == XLCGS_KIND_GRAY && s.gray == level) return 0;
  if (xl_whole(w, [&] { return ub(w, A_GrayLevel, level) || op(w, tag) ? -1 : 0; })) return -1;
  s.kind = XLCGS_KIND_GRAY;
  s.gray = static_cast<uint8_t>(level);
  return 0;
}

int sourceRgb(XlWriter* w, XLCGS_Source& s, int32_t r, int32_t g, int32_t b, uint8_t tag) {
  if (drops(w, XL_CACHE_BRUSH) && s.kind == XLCGS_KIND_RGB && s.rgb[0] == r && s.rgb[1] == g && s.rgb[2] == b)
    return 0;
  for (int32_t v : {r, g, b})
    if (v < 0 || v > 255) return -1;
  uint8_t rgb[3] = {static_cast<uint8_t>(r), static_cast<uint8_t>(g), static_cast<uint8_t>(b)};
  const uint8_t bgr[3] = {rgb[2], rgb[1], rgb[0]};
  if (xl_whole(w, [&] {
        return ubarr(w, A_RGBColor, 3, xlwriter_policy(w).bgr ? bgr : rgb) || op(w, tag) ? -1 : 0;
      }))
    return -1;
  s.kind = XLCGS_KIND_RGB;
  std::memcpy(s.rgb, rgb, 3);
  return 0;
}

int sourcePattern(XlWriter* w, int32_t id, int32_t ox, int32_t oy, int32_t dw, int32_t dh, uint8_t tag) {
  return xl_whole(w, [&] {
    if (s16(w, A_PatternSelectID, id)) return -1;
    if ((ox != 0 || oy != 0) && (xl_data_sint16_xy(w, ox, oy) || xl_attribute(w, A_PatternOrigin))) return -1;
    if (dw != 0 && dh != 0 && (xl_data_uint16_xy(w, dw, dh) || xl_attribute(w, A_NewDestinationSize)))
      return -1;
    return op(w, tag);
  });
}

int patternSource(XlWriter* w, const XlPattern& p, bool brush) {
  XLCGS_Source& s = brush ? w->cgs.brush : w->cgs.pen;
  if (p.paletteLength < 0 || (p.paletteLength && !p.palette) || (p.dataLength && !p.data)) return -1;
  size_t palCmp = std::min<size_t>(static_cast<size_t>(p.paletteLength), XLCGS_PALETTE_MAX);
  size_t dataCmp = std::min<size_t>(p.dataLength, XLCGS_PATTERN_MAX);
  const int32_t shape[6] = {p.colorMapping, p.colorDepth, p.sourceWidth,
                            p.sourceHeight, p.destWidth,  p.destHeight};
  if (drops(w, XL_CACHE_BRUSH) && s.kind == XLCGS_KIND_PATTERN && s.patColorSpace == p.colorSpace &&
      s.patPaletteLength == p.paletteLength &&
      (p.paletteLength == 0 || s.patPaletteDepth == p.paletteDepth) &&
      (palCmp == 0 || std::memcmp(s.patPalette, p.palette, palCmp) == 0) && s.patDataLength > 0 &&
      static_cast<uint32_t>(s.patDataLength) == p.dataLength &&
      std::memcmp(s.patData, p.data, dataCmp) == 0 && std::memcmp(s.patShape, shape, sizeof shape) == 0) {
    if (s.patOriginX == p.originX && s.patOriginY == p.originY) return 0;
    // The pattern is defined: only its origin changes.
    if (brush ? xl_setbrushsource_pattern(w, p.patternId, p.originX, p.originY, 0, 0)
              : xl_setpensource_pattern(w, p.patternId, p.originX, p.originY, 0, 0))
      return -1;
    s.patOriginX = p.originX;
    s.patOriginY = p.originY;
    return 0;
  }
  // The pattern's operators are walked first: a value they refuse must not
  // leave its colour space written or a pattern definition open.
  auto define = [&] {
    return xl_beginrastpattern(w, p.colorMapping, p.colorDepth, p.sourceWidth, p.sourceHeight, p.destWidth,
                               p.destHeight, p.patternId, p.persistence) ||
                   xl_readrastpattern(w, 0, p.sourceHeight, p.compression, p.padMultiple, p.dataLength,
                                      p.data) ||
                   xl_endrastpattern(w) ||
                   (brush ? xl_setbrushsource_pattern(w, p.patternId, p.originX, p.originY, 0, 0)
                          : xl_setpensource_pattern(w, p.patternId, p.originX, p.originY, 0, 0))
               ? -1
               : 0;
  };
  if (xl_check(w, define)) return -1;
  int r = p.paletteLength == 0
              ? xl_setcolorspace_simple(w, p.colorSpace)
              : xl_setcolorspace_palette(w, p.colorSpace, p.paletteDepth, p.paletteLength, p.palette);
  if (r || define()) return -1;
  s.kind = XLCGS_KIND_PATTERN;
  std::memcpy(s.patShape, shape, sizeof shape);
  s.patOriginX = p.originX;
  s.patOriginY = p.originY;
  s.patColorSpace = static_cast<uint8_t>(p.colorSpace);
  s.patPaletteDepth = static_cast<uint8_t>(p.paletteDepth);
  if (p.paletteLength > XLCGS_PALETTE_MAX) {
    s.patPaletteLength = -1;
  } else {
    s.patPaletteLength = static_cast<int16_t>(p.paletteLength);
    if (palCmp) std::memcpy(s.patPalette, p.palette, palCmp);
  }
  if (p.dataLength > XLCGS_PATTERN_MAX) {
    s.patDataLength = 0;
  } else {
    s.patDataLength = static_cast<int16_t>(p.dataLength);
    if (dataCmp) std::memcpy(s.patData, p.data, dataCmp);
  }
  return 0;
}

// One-byte state setters.
int byteSetter(XlWriter* w, uint8_t& cached, int32_t value, uint32_t attr, uint8_t tag, uint32_t kind) {
  if (drops(w, kind) && cached == value) return 0;
  if (xl_whole(w, [&] { return ub(w, attr, value) || op(w, tag) ? -1 : 0; })) return -1;
  cached = static_cast<uint8_t>(value);
  return 0;
}

int nameOp(XlWriter* w, uint8_t tag, uint32_t n, const uint8_t* name) {
  return xl_whole(w, [&] { return ubarr(w, A_FontName, n, name) || op(w, tag) ? -1 : 0; });
}

int markerComment(XlWriter* w, const char* prefix, uint32_t value) {
  char text[16];
  std::snprintf(text, sizeof text, "%s=%02u", prefix, value & 0xFFu);
  return xl_comment(w, text);
}

}  // namespace

// ------------------------------------------------------------------ cache

void xl_initcgs(XlWriter* w) {
  XLCGS& c = w->cgs;
  c = XLCGS{};
  c.colorSpace = 255;
  c.paletteLength = 0;
  initSource(c.brush);
  initSource(c.pen);
  c.clipState = XLCGS_CLIP_UNKNOWN;
  c.clipMode = 255;
  c.clipRegion = 255;
  c.fillMode = 255;
  c.miterLimit = -1;
  c.miterLimitReal = -1.0f;
  c.lineCap = 255;
  c.lineJoin = 255;
  c.dashCount = -1;
  c.penWidth = -1;
  c.paintTxMode = 255;
  c.sourceTxMode = 255;
  c.rop = -1;
  xl_initfontcgs(w);
}

void xl_initfontcgs(XlWriter* w) {
  XLCGS& c = w->cgs;
  c.fontInvalid = 1;
  c.charAngle = 0;
  c.charScaleX = c.charScaleY = 1.0f;
  c.charShearX = c.charShearY = 0.0f;
  c.charBold = 0.0f;
  c.charSubMode = 0;
  c.writingMode = 0;
  std::memset(c.fontName, 0, sizeof c.fontName);
  std::strcpy(c.fontName, "No Font");
  c.charSize = 0.0f;
  c.symbolSet = 0;
}

// ------------------------------------------------- session, source, page

int xl_beginsession(XlWriter* w, int32_t unitsX, int32_t unitsY, int32_t measure, int32_t errorReport) {
  return xl_whole(w, [&] {
    return xl_data_uint16_xy(w, unitsX, unitsY) || xl_attribute(w, A_UnitsPerMeasure) ||
                   ub(w, A_Measure, measure) || ub(w, A_ErrorReport, errorReport) || op(w, XL_OP_BeginSession)
               ? -1
               : 0;
  });
}

int xl_endsession(XlWriter* w) { return op(w, XL_OP_EndSession); }

int xl_opendatasource(XlWriter* w, int32_t sourceType, int32_t dataOrg) {
  return xl_whole(w, [&] {
    return ub(w, A_SourceType, sourceType) || ub(w, A_DataOrg, dataOrg) || op(w, XL_OP_OpenDataSource) ? -1
                                                                                                       : 0;
  });
}

int xl_closedatasource(XlWriter* w) { return op(w, XL_OP_CloseDataSource); }

int xl_beginpage(XlWriter* w, uint16_t orientation, uint16_t mediaSource, uint16_t mediaSize,
                 float customWidth, float customHeight, uint16_t customUnits, const char* mediaType,
                 uint16_t mediaDestination, uint16_t simplexMode, uint16_t duplexMode, uint16_t duplexSide) {
  return xl_whole(w, [&] {
    if (ub(w, A_Orientation, orientation)) return -1;
    if (given(mediaSource) && ub(w, A_MediaSource, mediaSource)) return -1;
    if (given(mediaSize)) {
      if (ub(w, A_MediaSize, mediaSize)) return -1;
    } else if (r32xy(w, A_CustomMediaSize, customWidth, customHeight) ||
               ub(w, A_CustomMediaSizeUnits, customUnits)) {
      return -1;
    }
    size_t typeLen = mediaType ? std::strlen(mediaType) : 0;
    if (typeLen && ubarr(w, A_MediaType, static_cast<uint32_t>(std::min<size_t>(typeLen, 0x10000)),
                         reinterpret_cast<const uint8_t*>(mediaType)))
      return -1;
    if (given(mediaDestination) && ub(w, A_MediaDestination, mediaDestination)) return -1;
    if (given(simplexMode) && ub(w, A_SimplexPageMode, simplexMode)) return -1;
    if (given(duplexMode)) {
      if (ub(w, A_DuplexPageMode, duplexMode)) return -1;
      if (given(duplexSide) && ub(w, A_DuplexPageSide, duplexSide)) return -1;
    }
    return op(w, XL_OP_BeginPage);
  });
}

int xl_endpage(XlWriter* w, int32_t copies) {
  return xl_whole(w, [&] {
    if (copies != 0 && u16(w, A_PageCopies, copies)) return -1;
    return op(w, XL_OP_EndPage);
  });
}

int xl_comment(XlWriter* w, const char* text) {
  if (!text) return -1;
  size_t n = std::strlen(text);
  if (n > 65535) return -1;
  return xl_whole(w, [&] {
    return ubarr(w, A_CommentData, static_cast<uint32_t>(n), reinterpret_cast<const uint8_t*>(text)) ||
                   op(w, XL_OP_Comment)
               ? -1
               : 0;
  });
}

int xl_pushgs(XlWriter* w) { return op(w, XL_OP_PushGS); }
int xl_popgs(XlWriter* w) { return op(w, XL_OP_PopGS); }

int xl_beginstream(XlWriter* w, uint32_t nameLength, const uint8_t* name) {
  return xl_whole(w, [&] {
    return xl_data_stream_array(w, nameLength, name) || xl_attribute(w, A_StreamName) ||
                   op(w, XL_OP_BeginStream)
               ? -1
               : 0;
  });
}

int xl_readstream(XlWriter* w, uint32_t dataLength) {
  return xl_whole(w,
                  [&] { return u32(w, A_StreamDataLength, dataLength) || op(w, XL_OP_ReadStream) ? -1 : 0; });
}

int xl_execstream(XlWriter* w, uint32_t nameLength, const uint8_t* name) {
  return xl_whole(w, [&] {
    return xl_data_stream_array(w, nameLength, name) || xl_attribute(w, A_StreamName) ||
                   op(w, XL_OP_ExecStream)
               ? -1
               : 0;
  });
}

// ---------------------------------------------- page coordinate system

int xl_setpagedefaultctm(XlWriter* w) {
  if (op(w, XL_OP_SetPageDefaultCTM)) return -1;
  invalidateClip(w);
  return 0;
}

int xl_setpageorigin(XlWriter* w, int32_t x, int32_t y) {
  if (xl_whole(w, [&] {
        return xl_data_sint16_xy(w, x, y) || xl_attribute(w, A_PageOrigin) || op(w, XL_OP_SetPageOrigin) ? -1
                                                                                                         : 0;
      }))
    return -1;
  invalidateClip(w);
  return 0;
}

int xl_setpageorigin_long(XlWriter* w, int32_t x, int32_t y) {
  int64_t rx = x, ry = y;
  do {
    int32_t sx = static_cast<int32_t>(std::clamp<int64_t>(rx, -32768, 32767));
    int32_t sy = static_cast<int32_t>(std::clamp<int64_t>(ry, -32768, 32767));
    if (xl_setpageorigin(w, sx, sy)) return -1;
    rx -= sx;
    ry -= sy;
  } while (rx != 0 || ry != 0);
  return 0;
}

int xl_setpagerotation(XlWriter* w, int32_t angle) {
  int64_t a = angle;
  if (a > 360) a = (a - 1) % 360 + 1;
  if (a < -360) a = -((-a - 1) % 360 + 1);
  if (xl_whole(w, [&] {
        return s16(w, A_PageAngle, static_cast<int32_t>(a)) || op(w, XL_OP_SetPageRotation) ? -1 : 0;
      }))
    return -1;
  invalidateClip(w);
  return 0;
}

int xl_setpagescale(XlWriter* w, float sx, float sy) {
  if (xl_whole(w, [&] { return r32xy(w, A_PageScale, sx, sy) || op(w, XL_OP_SetPageScale) ? -1 : 0; }))
    return -1;
  invalidateClip(w);
  return 0;
}

int xl_setcursor(XlWriter* w, int32_t x, int32_t y) {
  XlPoint p[1] = {{x, y}};
  return fitted(w, p, 1, [&] {
    return xl_data_s16or8_xy(w, p[0].x, p[0].y) || xl_attribute(w, A_Point) || op(w, XL_OP_SetCursor) ? -1
                                                                                                      : 0;
  });
}

// ------------------------------------------------------------------ colour

int xl_setcolorspace_simple(XlWriter* w, int32_t space) { return xl_setcolorspace_simple(w, 0, space); }

int xl_setcolorspace_simple(XlWriter* w, int32_t kind, int32_t space) {
  if (drops(w, XL_CACHE_COLORSPACE) && w->cgs.colorSpace == space && w->cgs.paletteLength == 0) return 0;
  return colorSpaceWrite(w, kind, space, 0, 0, nullptr, false);
}

int xl_setcolorspace_palette(XlWriter* w, int32_t space, int32_t depth, int32_t length,
                             const uint8_t* palette) {
  return xl_setcolorspace_palette(w, 0, space, depth, length, palette);
}

int xl_setcolorspace_palette(XlWriter* w, int32_t kind, int32_t space, int32_t depth, int32_t length,
                             const uint8_t* palette) {
  const XLCGS& c = w->cgs;
  if (drops(w, XL_CACHE_COLORSPACE) && length >= 0 && c.colorSpace == space && c.paletteLength == length &&
      c.paletteDepth == depth &&
      (length == 0 ||
       (palette && std::memcmp(c.palette, palette, std::min<size_t>(length, XLCGS_PALETTE_MAX)) == 0)))
    return 0;
  return colorSpaceWrite(w, kind, space, depth, length, palette, true);
}

int xl_setbrushsource_null(XlWriter* w) {
  return sourceNull(w, w->cgs.brush, A_NullBrush, XL_OP_SetBrushSource);
}
int xl_setbrushsource_gray(XlWriter* w, int32_t level) {
  return sourceGray(w, w->cgs.brush, level, XL_OP_SetBrushSource);
}
int xl_setbrushsource_rgb(XlWriter* w, int32_t r, int32_t g, int32_t b) {
  return sourceRgb(w, w->cgs.brush, r, g, b, XL_OP_SetBrushSource);
}
int xl_setbrushsource_pattern(XlWriter* w, int32_t id, int32_t originX, int32_t originY, int32_t destWidth,
                              int32_t destHeight) {
  return sourcePattern(w, id, originX, originY, destWidth, destHeight, XL_OP_SetBrushSource);
}
int xl_setpensource_null(XlWriter* w) { return sourceNull(w, w->cgs.pen, A_NullPen, XL_OP_SetPenSource); }
int xl_setpensource_gray(XlWriter* w, int32_t level) {
  return sourceGray(w, w->cgs.pen, level, XL_OP_SetPenSource);
}
int xl_setpensource_rgb(XlWriter* w, int32_t r, int32_t g, int32_t b) {
  return sourceRgb(w, w->cgs.pen, r, g, b, XL_OP_SetPenSource);
}
int xl_setpensource_pattern(XlWriter* w, int32_t id, int32_t originX, int32_t originY, int32_t destWidth,
                            int32_t destHeight) {
  return sourcePattern(w, id, originX, originY, destWidth, destHeight, XL_OP_SetPenSource);
}

int xl_beginrastpattern(XlWriter* w, int32_t colorMapping, int32_t colorDepth, int32_t sourceWidth,
                        int32_t sourceHeight, int32_t destWidth, int32_t destHeight, int32_t patternId,
                        int32_t persistence) {
  return xl_whole(w, [&] {
    return ub(w, A_ColorMapping, colorMapping) || ub(w, A_ColorDepth, colorDepth) ||
                   u16(w, A_SourceWidth, sourceWidth) || u16(w, A_SourceHeight, sourceHeight) ||
                   xl_data_uint16_xy(w, destWidth, destHeight) || xl_attribute(w, A_DestinationSize) ||
                   s16(w, A_PatternDefineID, patternId) || ub(w, A_PatternPersistence, persistence) ||
                   op(w, XL_OP_BeginRastPattern)
               ? -1
               : 0;
  });
}

namespace {
int readBlockAttrs(XlWriter* w, int32_t startLine, int32_t blockHeight, int32_t compression,
                   int32_t padMultiple) {
  if (u16(w, A_StartLine, startLine) || u16(w, A_BlockHeight, blockHeight) ||
      ub(w, A_CompressMode, compression))
    return -1;
  if (padMultiple != 0 && padMultiple != 4 && ub(w, A_PadBytesMultiple, padMultiple)) return -1;
  return 0;
}
}  // namespace

int xl_readrastpattern(XlWriter* w, int32_t startLine, int32_t blockHeight, int32_t compression,
                       int32_t padMultiple, uint32_t dataLength, const uint8_t* data) {
  if (dataLength && !data) return -1;
  return xl_whole(w, [&] {
    return readBlockAttrs(w, startLine, blockHeight, compression, padMultiple) ||
                   op(w, XL_OP_ReadRastPattern) || xl_embeddeddata(w, dataLength, data)
               ? -1
               : 0;
  });
}

int xl_endrastpattern(XlWriter* w) { return op(w, XL_OP_EndRastPattern); }

int xl_setpatternbrush(XlWriter* w, const XlPattern& p) { return patternSource(w, p, true); }
int xl_setpatternpen(XlWriter* w, const XlPattern& p) { return patternSource(w, p, false); }

// -------------------------------------------------- line and fill state

int xl_setfillmode(XlWriter* w, int32_t mode) {
  return byteSetter(w, w->cgs.fillMode, mode, A_FillMode, XL_OP_SetFillMode, XL_CACHE_LINE);
}
int xl_setlinecap(XlWriter* w, int32_t cap) {
  return byteSetter(w, w->cgs.lineCap, cap, A_LineCapStyle, XL_OP_SetLineCap, XL_CACHE_LINE);
}
int xl_setlinejoin(XlWriter* w, int32_t join) {
  return byteSetter(w, w->cgs.lineJoin, join, A_LineJoinStyle, XL_OP_SetLineJoin, XL_CACHE_LINE);
}
int xl_setclipmode(XlWriter* w, int32_t mode) {
  return byteSetter(w, w->cgs.clipMode, mode, A_ClipMode, XL_OP_SetClipMode, XL_CACHE_CLIP);
}
int xl_setpainttxmode(XlWriter* w, int32_t mode) {
  return byteSetter(w, w->cgs.paintTxMode, mode, A_TxMode, XL_OP_SetPaintTxMode, XL_CACHE_TXMODE);
}
int xl_setsourcetxmode(XlWriter* w, int32_t mode) {
  return byteSetter(w, w->cgs.sourceTxMode, mode, A_TxMode, XL_OP_SetSourceTxMode, XL_CACHE_TXMODE);
}

int xl_setrop(XlWriter* w, int32_t rop) {
  int32_t low = rop & 0xFF;
  if (drops(w, XL_CACHE_ROP) && w->cgs.rop == low) return 0;
  if (xl_whole(w, [&] { return ub(w, A_ROP3, low) || op(w, XL_OP_SetROP) ? -1 : 0; })) return -1;
  w->cgs.rop = static_cast<int16_t>(low);
  return 0;
}

int xl_setpenwidth(XlWriter* w, int32_t width) {
  if (drops(w, XL_CACHE_LINE) && w->cgs.penWidth == width) return 0;
  if (xl_whole(w, [&] { return u16(w, A_PenWidth, width) || op(w, XL_OP_SetPenWidth) ? -1 : 0; })) return -1;
  w->cgs.penWidth = width;
  return 0;
}

int xl_setmiterlimit(XlWriter* w, int32_t limit) {
  if (drops(w, XL_CACHE_MITER) && w->cgs.miterLimit == limit) return 0;
  if (xl_whole(w, [&] { return u16(w, A_MiterLength, limit) || op(w, XL_OP_SetMiterLimit) ? -1 : 0; }))
    return -1;
  w->cgs.miterLimit = limit;
  w->cgs.miterLimitReal = -1.0f;
  return 0;
}

int xl_setmiterlimit_r32(XlWriter* w, float limit) {
  if (limit >= 0.0f && limit <= 65535.0f && limit == std::floor(limit))
    return xl_setmiterlimit(w, static_cast<int32_t>(limit));
  if (drops(w, XL_CACHE_MITER) && w->cgs.miterLimitReal == limit) return 0;
  if (xl_whole(w, [&] { return r32(w, A_MiterLength, limit) || op(w, XL_OP_SetMiterLimit) ? -1 : 0; }))
    return -1;
  w->cgs.miterLimitReal = limit;
  // The printer now holds no whole limit: every whole one, 65535 included,
  // must be written again.
  w->cgs.miterLimit = -1;
  return 0;
}

int xl_setlinedash_solid(XlWriter* w) {
  if (drops(w, XL_CACHE_LINE) && w->cgs.dashCount == 0) return 0;
  if (xl_whole(w, [&] { return ub(w, A_SolidLine, 0) || op(w, XL_OP_SetLineDash) ? -1 : 0; })) return -1;
  w->cgs.dashCount = 0;
  return 0;
}

int xl_setlinedash_dash(XlWriter* w, int32_t count, const uint16_t* elements, int32_t offset) {
  XLCGS& c = w->cgs;
  if (count <= 0 || !elements) return -1;
  size_t cmp = std::min<size_t>(static_cast<size_t>(count), XLCGS_DASH_MAX);
  if (drops(w, XL_CACHE_LINE) && c.dashCount == count && c.dashOffset == offset &&
      std::memcmp(c.dash, elements, cmp * sizeof(uint16_t)) == 0)
    return 0;
  if (xl_whole(w, [&] {
        if (xl_data_uint16_array(w, static_cast<uint32_t>(count), elements) ||
            xl_attribute(w, A_LineDashStyle))
          return -1;
        if (offset != 0 && u16(w, A_DashOffset, offset)) return -1;
        return op(w, XL_OP_SetLineDash);
      }))
    return -1;
  if (count <= XLCGS_DASH_MAX) {
    c.dashCount = count;
    std::memcpy(c.dash, elements, cmp * sizeof(uint16_t));
    c.dashOffset = static_cast<int16_t>(offset);
  } else {
    c.dashCount = -1;
  }
  return 0;
}

// ------------------------------------------------------------------ clip

int xl_setclipreplace(XlWriter* w, int32_t region) {
  if (xl_whole(w, [&] { return ub(w, A_ClipRegion, region) || op(w, XL_OP_SetClipReplace) ? -1 : 0; }))
    return -1;
  w->cgs.clipState = XLCGS_CLIP_REPLACED;
  w->cgs.clipRegion = static_cast<uint8_t>(region);
  return 0;
}

int xl_setcliprectangle(XlWriter* w, int32_t region, int32_t left, int32_t top, int32_t right,
                        int32_t bottom) {
  XLCGS& c = w->cgs;
  if (drops(w, XL_CACHE_CLIP) && c.clipState == XLCGS_CLIP_RECT && c.clipRegion == region &&
      c.clipRect[0] == left && c.clipRect[1] == top && c.clipRect[2] == right && c.clipRect[3] == bottom)
    return 0;
  XlPoint p[2] = {{left, top}, {right, bottom}};
  int r = fitted(w, p, 2, [&] {
    return ub(w, A_ClipRegion, region) || xl_data_s16or8_box(w, p[0].x, p[0].y, p[1].x, p[1].y) ||
                   xl_attribute(w, A_BoundingBox) || op(w, XL_OP_SetClipRectangle)
               ? -1
               : 0;
  });
  if (r) return -1;
  c.clipState = XLCGS_CLIP_RECT;
  c.clipRegion = static_cast<uint8_t>(region);
  c.clipRect[0] = left;
  c.clipRect[1] = top;
  c.clipRect[2] = right;
  c.clipRect[3] = bottom;
  return 0;
}

int xl_setcliptopage(XlWriter* w) {
  if (drops(w, XL_CACHE_CLIP) && w->cgs.clipState == XLCGS_CLIP_PAGE) return 0;
  if (op(w, XL_OP_SetClipToPage)) return -1;
  w->cgs.clipState = XLCGS_CLIP_PAGE;
  return 0;
}

int xl_setframepen(XlWriter* w, int32_t wx, int32_t wy, const uint16_t* dash) {
  constexpr int32_t kRound = 1, kColorSpaceRGB = 1, kRopPatternCopy = 0xF0;
  int rc = 0;
  rc |= xl_setpenwidth(w, (int32_t)(((int64_t)wx + wy + 1) / 2));
  rc |= xl_setlinejoin(w, kRound);
  rc |= xl_setlinecap(w, kRound);
  rc |= dash ? xl_setlinedash_dash(w, 2, dash, 0) : xl_setlinedash_solid(w);
  rc |= xl_setbrushsource_null(w);
  rc |= xl_setrop(w, kRopPatternCopy);
  rc |= xl_setcolorspace_simple(w, kColorSpaceRGB);
  rc |= xl_setpensource_rgb(w, 0, 0, 0);
  return rc ? -1 : 0;
}

// ------------------------------------------------------------------ paths

int xl_newpath(XlWriter* w) { return op(w, XL_OP_NewPath); }
int xl_closesubpath(XlWriter* w) { return op(w, XL_OP_CloseSubPath); }
int xl_paintpath(XlWriter* w) { return op(w, XL_OP_PaintPath); }

int xl_linepath_single(XlWriter* w, int32_t x, int32_t y) {
  XlPoint p[1] = {{x, y}};
  return fitted(w, p, 1, [&] {
    return xl_data_s16or8_xy(w, p[0].x, p[0].y) || xl_attribute(w, A_EndPoint) || op(w, XL_OP_LinePath) ? -1
                                                                                                        : 0;
  });
}

namespace {
int pointRun(XlWriter* w, uint8_t tag, uint32_t count, int32_t pointType, const uint8_t* points) {
  if (pointType < 0 || pointType > 3 || (count && !points)) return -1;
  uint32_t bytes = count * (pointType < 2 ? 2u : 4u);
  return xl_whole(w, [&] {
    return u16(w, A_NumberOfPoints, static_cast<int32_t>(count > 65535 ? 65536 : count)) ||
                   ub(w, A_PointType, pointType) || op(w, tag) || xl_embeddeddata(w, bytes, points)
               ? -1
               : 0;
  });
}
}  // namespace

int xl_linepath_multi_noconv(XlWriter* w, uint32_t count, int32_t pointType, bool relative,
                             const uint8_t* points) {
  return pointRun(w, relative ? XL_OP_LineRelPath : XL_OP_LinePath, count, pointType, points);
}

int xl_bezierpath_multi_noconv(XlWriter* w, uint32_t count, int32_t pointType, bool relative,
                               const uint8_t* points) {
  return pointRun(w, relative ? XL_OP_BezierRelPath : XL_OP_BezierPath, count, pointType, points);
}

int xl_ellipse(XlWriter* w, int32_t left, int32_t top, int32_t right, int32_t bottom) {
  return boxOp(w, XL_OP_Ellipse, left, top, right, bottom);
}

int xl_rectangle(XlWriter* w, int32_t left, int32_t top, int32_t right, int32_t bottom) {
  return boxOp(w, XL_OP_Rectangle, left, top, right, bottom);
}

// ------------------------------------------------------------------ images

int xl_beginimage(XlWriter* w, int32_t colorMapping, int32_t colorDepth, int32_t sourceWidth,
                  int32_t sourceHeight, int32_t destWidth, int32_t destHeight) {
  return xl_whole(w, [&] {
    return ub(w, A_ColorMapping, colorMapping) || ub(w, A_ColorDepth, colorDepth) ||
                   u16(w, A_SourceWidth, sourceWidth) || u16(w, A_SourceHeight, sourceHeight) ||
                   xl_data_uint16_xy(w, destWidth, destHeight) || xl_attribute(w, A_DestinationSize) ||
                   op(w, XL_OP_BeginImage)
               ? -1
               : 0;
  });
}

int xl_readimage_hdr(XlWriter* w, int32_t startLine, int32_t blockHeight, int32_t compression,
                     int32_t padMultiple, uint32_t dataLength) {
  return xl_whole(w, [&] {
    return readBlockAttrs(w, startLine, blockHeight, compression, padMultiple) || op(w, XL_OP_ReadImage) ||
                   xl_embeddeddata_hdr(w, dataLength)
               ? -1
               : 0;
  });
}

int xl_readimage_data(XlWriter* w, uint32_t length, const void* bytes) {
  return xl_embeddeddata_data(w, length, bytes);
}

int xl_endimage(XlWriter* w) { return op(w, XL_OP_EndImage); }

// ------------------------------------------------------------ fonts, text

int xl_BeginFontHeader(XlWriter* w, uint32_t nameLength, const uint8_t* name) {
  return xl_whole(w, [&] {
    return ubarr(w, A_FontName, nameLength, name) || ub(w, A_FontFormat, 0) || op(w, XL_OP_BeginFontHeader)
               ? -1
               : 0;
  });
}

int xl_ReadFontHeader(XlWriter* w, uint32_t length, const uint8_t* data) {
  if (length > 65535 || (length && !data)) return -1;
  return xl_whole(w, [&] {
    return u16(w, A_FontHeaderLength, static_cast<int32_t>(length)) || op(w, XL_OP_ReadFontHeader) ||
                   xl_embeddeddata(w, length, data)
               ? -1
               : 0;
  });
}

int xl_EndFontHeader(XlWriter* w) { return op(w, XL_OP_EndFontHeader); }

int xl_BeginChar(XlWriter* w, uint32_t nameLength, const uint8_t* name) {
  return nameOp(w, XL_OP_BeginChar, nameLength, name);
}

int xl_ReadChar(XlWriter* w, int32_t charCode, uint32_t length, const uint8_t* data) {
  if (length && !data) return -1;
  return xl_whole(w, [&] {
    return u16(w, A_CharCode, charCode) || u32(w, A_CharDataSize, length) || op(w, XL_OP_ReadChar) ||
                   xl_embeddeddata(w, length, data)
               ? -1
               : 0;
  });
}

int xl_EndChar(XlWriter* w) { return op(w, XL_OP_EndChar); }

int xl_RemoveFont(XlWriter* w, uint32_t nameLength, const uint8_t* name) {
  return nameOp(w, XL_OP_RemoveFont, nameLength, name);
}

int xl_SetFont(XlWriter* w, uint32_t nameLength, const char* name, float size, int32_t symbolSet) {
  XLCGS& c = w->cgs;
  if (!name && nameLength) return -1;
  // Names that do not fit the cache are never taken as cached.
  bool fits = nameLength < XLCGS_FONTNAME_MAX;
  if (drops(w, XL_CACHE_FONT) && !c.fontInvalid && fits && std::strlen(c.fontName) == nameLength &&
      std::memcmp(c.fontName, name, nameLength) == 0 && c.charSize == size && c.symbolSet == symbolSet)
    return 0;
  std::memset(c.fontName, 0, sizeof c.fontName);
  if (fits && nameLength) std::memcpy(c.fontName, name, nameLength);
  c.charSize = size;
  c.symbolSet = static_cast<int16_t>(symbolSet);
  return xl_whole(w, [&] {
    return ubarr(w, A_FontName, nameLength, reinterpret_cast<const uint8_t*>(name)) ||
                   r32(w, A_CharSize, size) || u16(w, A_SymbolSet, symbolSet) || op(w, XL_OP_SetFont)
               ? -1
               : 0;
  });
}

int xl_SetCharAngle(XlWriter* w, int32_t angle) {
  XLCGS& c = w->cgs;
  if (drops(w, XL_CACHE_FONT) && !c.fontInvalid && c.charAngle == angle) return 0;
  c.charAngle = static_cast<int16_t>(angle);
  return xl_whole(w, [&] { return u16(w, A_CharAngle, angle) || op(w, XL_OP_SetCharAngle) ? -1 : 0; });
}

namespace {
// Scale and shear: after one is written on a valid font state the printer
// needs the angle again.
int charPair(XlWriter* w, float& cx, float& cy, float x, float y, uint32_t attr, uint8_t tag) {
  XLCGS& c = w->cgs;
  if (drops(w, XL_CACHE_FONT) && !c.fontInvalid && cx == x && cy == y) return 0;
  cx = x;
  cy = y;
  if (xl_whole(w, [&] { return r32xy(w, attr, x, y) || op(w, tag) ? -1 : 0; })) return -1;
  if (!c.fontInvalid &&
      xl_whole(w, [&] { return u16(w, A_CharAngle, c.charAngle) || op(w, XL_OP_SetCharAngle) ? -1 : 0; }))
    return -1;
  return 0;
}
}  // namespace

int xl_SetCharScale(XlWriter* w, float x, float y) {
  return charPair(w, w->cgs.charScaleX, w->cgs.charScaleY, x, y, A_CharScale, XL_OP_SetCharScale);
}

int xl_SetCharShear(XlWriter* w, float x, float y) {
  return charPair(w, w->cgs.charShearX, w->cgs.charShearY, x, y, A_CharShear, XL_OP_SetCharShear);
}

int xl_SetCharBoldValue(XlWriter* w, float value) {
  XLCGS& c = w->cgs;
  if (drops(w, XL_CACHE_FONT) && !c.fontInvalid && c.charBold == value) return 0;
  c.charBold = value;
  return xl_whole(w,
                  [&] { return r32(w, A_CharBoldValue, value) || op(w, XL_OP_SetCharBoldValue) ? -1 : 0; });
}

int xl_SetCharSubMode(XlWriter* w, uint32_t count, const uint8_t* modes) {
  XLCGS& c = w->cgs;
  if (!count || !modes) return -1;
  if (drops(w, XL_CACHE_FONT) && !c.fontInvalid && c.charSubMode == modes[0]) return 0;
  c.charSubMode = modes[0];
  return xl_whole(
      w, [&] { return ubarr(w, A_CharSubModeArray, count, modes) || op(w, XL_OP_SetCharSubMode) ? -1 : 0; });
}

int xl_SetCharAttributes(XlWriter* w, int32_t writingMode) {
  XLCGS& c = w->cgs;
  if (drops(w, XL_CACHE_FONT) && !c.fontInvalid && c.writingMode == writingMode) return 0;
  c.writingMode = static_cast<uint8_t>(writingMode);
  return xl_whole(
      w, [&] { return ub(w, A_WritingMode, writingMode) || op(w, XL_OP_SetCharAttributes) ? -1 : 0; });
}

int xl_Text(XlWriter* w, uint32_t count, const uint16_t* chars, const int16_t* xSpacing,
            const int16_t* ySpacing) {
  if (!chars && count) return -1;
  if (xl_whole(w, [&] {
        if (xl_data_uint16_array(w, count, chars) || xl_attribute(w, A_TextData)) return -1;
        if (xSpacing && (xl_data_sint16_array(w, count, xSpacing) || xl_attribute(w, A_XSpacingData)))
          return -1;
        if (ySpacing && (xl_data_sint16_array(w, count, ySpacing) || xl_attribute(w, A_YSpacingData)))
          return -1;
        return op(w, XL_OP_Text);
      }))
    return -1;
  w->cgs.fontInvalid = 0;
  return 0;
}

int xl_formregister_begin(XlWriter*) { return 0; }
int xl_formregister_end(XlWriter*) { return 0; }
int xl_formoverlay(XlWriter*) { return 0; }

// --------------------------------------------------------- marker comments

int xl_colorcomment(XlWriter* w, int32_t value) {
  uint32_t v = static_cast<uint32_t>(value) & 0xFF;
  if (v >= 100) return -1;
  return markerComment(w, "QMPC", v);
}

int xl_setcuredrawmode(XlWriter* w, int32_t first, int32_t second) {
  uint32_t v = static_cast<uint8_t>(first | (second << 2));
  if (v >= 100) return -1;
  return markerComment(w, "QMSR", v);
}

int xl_setunchargedpage(XlWriter* w) { return xl_comment(w, "QMCC=00"); }

// ----------------------------------------------------- coordinate system

float fHypot(float a, float b) {
  float p = std::fabs(a), q = std::fabs(b);
  if (p < q) std::swap(p, q);
  if (q == 0.0f) return p;
  for (int i = 0; i < 3; ++i) {
    float r = (q / p) * (q / p);
    float s = r / (4.0f + r);
    p = p * (1.0f + 2.0f * s);
    q = q * s;
  }
  return p;
}

int xl_setcoordinate(XlWriter* w, const ynlxform* m, int32_t direction) {
  if (!m) return -1;
  const XlPolicy& policy = xlwriter_policy(w);
  float sx, sy;
  int32_t angle = 0;
  const char* note = nullptr;
  if (m->m12 == 0.0f && m->m21 == 0.0f) {
    sx = std::fabs(m->m11);
    sy = std::fabs(m->m22);
    if (m->m11 > 0 && m->m22 > 0)
      angle = 0;
    else if (m->m11 < 0 && m->m22 < 0)
      angle = 180;
    else
      note = "MIRROR!!!";
  } else if (m->m11 == 0.0f && m->m22 == 0.0f) {
    sx = std::fabs(m->m12);
    sy = std::fabs(m->m21);
    if (m->m12 < 0 && m->m21 > 0) {
      angle = 90;
    } else if (m->m12 > 0 && m->m21 < 0) {
      angle = 270;
    } else {
      angle = policy.mirroredQuarterAngle;
      note = "MIRROR!!!";
    }
  } else {
    sx = fHypot(m->m11, m->m12);
    sy = fHypot(m->m21, m->m22);
    note = "CTM!!!";
  }
  auto trunc32 = [](float v) -> int32_t {
    if (!(v == v)) return 0;
    return static_cast<int32_t>(std::clamp(static_cast<double>(v), -2147483648.0, 2147483647.0));
  };
  if (note && xl_comment(w, note)) return -1;
  if (policy.leadingDirection) {
    const int32_t turn = direction == 2 ? 180 : direction == 3 ? 90 : direction == 4 ? 270 : 0;
    if (xl_setpagerotation(w, turn)) return -1;
  }
  return xl_setpagedefaultctm(w) || xl_setpageorigin_long(w, trunc32(m->dx), trunc32(m->dy)) ||
                 xl_setpagescale(w, sx, sy) || xl_setpagerotation(w, angle)
             ? -1
             : 0;
}
