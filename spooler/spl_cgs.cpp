// The graphics-state cache of the spooler side (see spl_stages.h).
//
// It keeps its values in the PCL XL writer's XLCGS record (render/xl), the
// record the user-mode writer consults, and uses the writer's clip states.
// The comparisons themselves cannot be the writer's: the writer compares a
// setter's typed arguments before it encodes them, while this cache sees
// operator groups that were encoded elsewhere and compares their value bytes
// and tags; the brush and pen are kept as whole token lists, not as the
// writer's decoded sources.
#include <cstring>

#include "spl_stages.h"
#include "xl_parse.h"

namespace {

// PCL XL attribute identifiers and value tags the rules read.
enum : uint32_t {
  kPaletteDepth = 2,
  kColorSpace = 3,
  kNullBrush = 4,
  kNullPen = 5,
  kPaletteData = 6,
  kRop3 = 44,
  kTxMode = 45,
  kBoundingBox = 66,
  kDashOffset = 67,
  kFillMode = 70,
  kLineCapStyle = 71,
  kLineJoinStyle = 72,
  kMiterLength = 73,
  kLineDashStyle = 74,
  kPenWidth = 75,
  kSolidLine = 78,
  kClipRegion = 83,
  kClipMode = 84,
  kPrivateCode = 255,
};
enum : uint8_t {
  kUbyte = 0xC0,
  kUint16 = 0xC1,
  kReal32 = 0xC5,
  kUbyteArray = 0xC8,
  kUint16Array = 0xC9,
  kSint16Box = 0xE3,
};
constexpr uint8_t kSetCoordinate = 137;

SplCgs& cgsOf(SplJob* ctx) { return ctx->cgs; }

// "Attribute" rule: 1 (write) unless the value is unchanged.
INT attributeRule(SplJob* ctx, XLOperator* rec, uint32_t id, uint8_t tag, void* slot, int32_t* length,
                  int32_t capacity) {
  int32_t n = 0;
  const INT r = SetCgsData(ctx, rec->list, id, tag, slot, *length, capacity, &n);
  if (r == 2) *length = n;
  // A value written but not cached leaves the slot unknown: the value the
  // slot held is no longer the one in force.
  if (r == 4 || r == 5) *length = -1;
  return r == 1 ? 0 : 1;
}

void forgetClipBox(SplCgs& c) {
  std::memset(c.clipBox, 0, sizeof c.clipBox);
  c.clipBoxLength = 0;
}

// Frees the nodes from the list's start up to and including the first
// operator; the rest, or null.
XLData* cutFirstOperator(SplJob* ctx, XLData* list) {
  while (list) {
    XLData* node = list;
    const bool op = IsOperator(node) != 0;
    list = XLListIsAlone(node) ? nullptr : XLListRemove(node);
    XLDataFree(ctx, node);
    if (op) break;
  }
  return list;
}

INT setColorSpaceRule(SplJob* ctx, XLOperator* rec) {
  SplCgs& c = cgsOf(ctx);
  XLOperator whole = *rec;
  if (rec->op2 == 0x63 || rec->op2 == 0x79) {
    XLData*& kept = rec->op2 == 0x63 ? c.brush : c.pen;
    if (kept && XLDataListIsEqual(rec->list, kept)) return 0;
    XLDataListFree(ctx, kept);
    // Without memory the cache holds no list: the next group is written.
    kept = XLDataListCopy(ctx, rec->list);
  } else if (rec->op2 == 0xB0) {
    return attributeRule(ctx, &whole, kColorSpace, kUbyte, &c.state.colorSpace, &c.colorSpaceLength, 1);
  }
  bool changed = false;
  if (!SearchAttribute(rec->list, kNullBrush) && !SearchAttribute(rec->list, kNullPen)) {
    int32_t n = 0;
    INT r = SetCgsData(ctx, rec->list, kColorSpace, kUbyte, &c.state.colorSpace, c.colorSpaceLength, 1, &n);
    if (r == 2) c.colorSpaceLength = n;
    changed = r != 1;
    if (SearchAttribute(rec->list, kPaletteDepth) || SearchAttribute(rec->list, kPaletteData)) {
      r = SetCgsData(ctx, rec->list, kPaletteDepth, kUbyte, &c.state.paletteDepth, c.paletteDepthLength, 1,
                     &n);
      if (r == 2) c.paletteDepthLength = n;
      bool paletteChanged = r != 1;
      int32_t length = c.state.paletteLength;
      r = SetCgsData(ctx, rec->list, kPaletteData, kUbyteArray, c.state.palette, length, XLCGS_PALETTE_MAX,
                     &n);
      if (r == 2) c.state.paletteLength = (int16_t)n;
      // A palette written but not cached leaves the cached one stale.
      if (r == 4 || r == 5) c.state.paletteLength = -1;
      if (r != 1) paletteChanged = true;
      changed = changed || paletteChanged;
    }
  }
  if (changed) return 1;
  rec->list = cutFirstOperator(ctx, rec->list);
  return rec->list ? 1 : 0;
}

// The group of an operator inside a collected list: the tokens in front of
// it, the operator and an embedded-data token right behind it. Takes the
// group off the list's start.
XLData* takeGroup(XLData*& list, uint8_t* op) {
  XLData* group = nullptr;
  *op = 0;
  while (list) {
    XLData* node = list;
    list = XLListIsAlone(node) ? nullptr : XLListRemove(node);
    group = XLListAddTail(group, node);
    if (IsOperator(node)) {
      *op = node->tag;
      if (list && IsEmbedData(list)) {
        XLData* data = list;
        list = XLListIsAlone(data) ? nullptr : XLListRemove(data);
        group = XLListAddTail(group, data);
      }
      break;
    }
  }
  return group;
}

INT setCursorRule(SplJob* ctx, XLOperator* rec) {
  if (rec->op2 != 0xB2) return 1;
  XLData* rest = rec->list;
  XLData* out = nullptr;
  while (rest) {
    uint8_t op = 0;
    XLOperator part{takeGroup(rest, &op), op, 0xB0};
    if (op && IsNewXLCGSAttr(ctx, &part))
      out = XLListAddTailList(out, part.list);
    else
      XLDataListFree(ctx, part.list);
  }
  rec->list = out;
  return out ? 1 : 0;
}

INT setLineDashRule(SplJob* ctx, XLOperator* rec) {
  SplCgs& c = cgsOf(ctx);
  if (SearchAttribute(rec->list, kSolidLine)) {
    if (c.dashLength == 0) return 0;
    c.dashLength = 0;
    return 1;
  }
  int32_t n = 0;
  const INT dash = SetCgsData(ctx, rec->list, kLineDashStyle, kUint16Array, c.state.dash, c.dashLength,
                              (int32_t)sizeof c.state.dash, &n);
  if (dash == 2) c.dashLength = n;
  // A dash written but not cached is still a dash in force: the next solid
  // line must reach the printer.
  if (dash == 4 || dash == 5) c.dashLength = -1;
  const INT offset =
      SetCgsData(ctx, rec->list, kDashOffset, kUint16, &c.state.dashOffset, c.dashOffsetLength, 2, &n);
  if (offset == 2) c.dashOffsetLength = n;
  if (offset == 4 || offset == 5) c.dashOffsetLength = -1;
  return dash == 1 && offset == 1 ? 0 : 1;
}

INT setMiterLimitRule(SplJob* ctx, XLOperator* rec) {
  SplCgs& c = cgsOf(ctx);
  int32_t n = 0;
  const INT whole =
      SetCgsData(ctx, rec->list, kMiterLength, kUint16, &c.state.miterLimit, c.miterLength, 2, &n);
  if (whole == 2) c.miterLength = n;
  const INT real =
      SetCgsData(ctx, rec->list, kMiterLength, kReal32, &c.state.miterLimitReal, c.miterRealLength, 4, &n);
  if (real == 2) c.miterRealLength = n;
  // The printer holds one miter limit: whichever form was seen last leaves
  // the other form unknown, so that any value of it (65535 among the whole
  // ones) goes to the printer again.
  if (whole == 1 || whole == 2) c.miterRealLength = -1;
  if (real == 1 || real == 2) c.miterLength = -1;
  return whole == 1 || real == 1 ? 0 : 1;
}

}  // namespace

INT SetCgsData(SplJob*, XLData* list, uint32_t id, uint8_t tag, void* slot, int32_t cachedLength,
               int32_t capacity, int32_t* newLength) {
  if (newLength) *newLength = -1;
  XLData* value = SearchAttributeData(list, id);
  if (!value) return 3;
  if (value->tag != tag || value->payloadLength > (uint64_t)capacity) return 4;
  const int32_t length = (int32_t)value->payloadLength;
  if (cachedLength == length && std::memcmp(slot, value->payload, (size_t)length) == 0) return 1;
  if (length < capacity) return 5;
  std::memcpy(slot, value->payload, (size_t)length);
  if (newLength) *newLength = length;
  return 2;
}

INT InitXLCGS(SplJob* ctx) {
  if (!ctx) return -1;
  ExitXLCGS(ctx);
  SplCgs& c = cgsOf(ctx);
  // Kept across the reset: the palette depth and the dash offset.
  const uint8_t depth = c.state.paletteDepth;
  const int32_t depthLength = c.paletteDepthLength;
  const int16_t dashOffset = c.state.dashOffset;
  const int32_t dashOffsetLength = c.dashOffsetLength;
  c = SplCgs{};
  c.state.paletteDepth = depth;
  c.paletteDepthLength = depthLength;
  c.state.dashOffset = dashOffset;
  c.dashOffsetLength = dashOffsetLength;
  // What the printer holds at a page start. The colour space is left
  // unknown: a page starts in gray, so the page's first SetColorSpace must
  // reach the printer even when it names RGB.
  c.state.colorSpace = 2;
  c.colorSpaceLength = 0;
  c.fillModeLength = 1;
  c.state.miterLimit = 10;
  c.miterLength = 2;
  c.state.miterLimitReal = 10.0f;
  c.miterRealLength = 4;
  c.lineCapLength = c.lineJoinLength = 1;
  c.state.penWidth = 1;
  c.penWidthLength = 2;
  c.state.clipState = XLCGS_CLIP_PAGE;
  c.clipModeLength = c.clipRegionLength = 1;
  c.paintTxLength = c.sourceTxLength = 1;
  c.state.rop = 252;
  c.ropLength = 1;
  c.pageDefaultCtm = 1;
  return 0;
}

INT ExitXLCGS(SplJob* ctx) {
  if (!ctx) return -1;
  SplCgs& c = cgsOf(ctx);
  XLDataListFree(ctx, c.brush);
  XLDataListFree(ctx, c.pen);
  c.brush = c.pen = nullptr;
  return 0;
}

INT IsNewXLCGSAttr(SplJob* ctx, XLOperator* rec) {
  if (!ctx || !rec || !rec->list) return 0;
  SplCgs& c = cgsOf(ctx);
  switch (rec->op) {
    case 0x43:  // BeginPage
      return 1;
    case 0x80:  // SetPathToClip: the clip is a path now
      c.state.clipState = XLCGS_CLIP_REPLACED;
      return 1;
    case 0x44:  // EndPage
      ExitXLCGS(ctx);
      return 1;
    case 0x62:  // SetClipReplace
    case 0x67:  // SetClipIntersect
      c.state.clipState = XLCGS_CLIP_REPLACED;
      attributeRule(ctx, rec, kClipRegion, kUbyte, &c.state.clipRegion, &c.clipRegionLength, 1);
      return 1;
    case 0x68: {  // SetClipRectangle
      const bool wasRect = c.state.clipState == XLCGS_CLIP_RECT;
      c.state.clipState = XLCGS_CLIP_RECT;
      const INT region =
          attributeRule(ctx, rec, kClipRegion, kUbyte, &c.state.clipRegion, &c.clipRegionLength, 1);
      const INT box = attributeRule(ctx, rec, kBoundingBox, kSint16Box, c.clipBox, &c.clipBoxLength, 8);
      return wasRect && region == 0 && box == 0 ? 0 : 1;
    }
    case 0x69:  // SetClipToPage
      if (c.state.clipState == XLCGS_CLIP_PAGE) return 0;
      c.state.clipState = XLCGS_CLIP_PAGE;
      return 1;
    case 0x6A:
      return setColorSpaceRule(ctx, rec);
    case 0x6B:
      return setCursorRule(ctx, rec);
    case 0x6E:
      return attributeRule(ctx, rec, kFillMode, kUbyte, &c.state.fillMode, &c.fillModeLength, 1);
    case 0x70:
      return setLineDashRule(ctx, rec);
    case 0x71:
      return attributeRule(ctx, rec, kLineCapStyle, kUbyte, &c.state.lineCap, &c.lineCapLength, 1);
    case 0x72:
      return attributeRule(ctx, rec, kLineJoinStyle, kUbyte, &c.state.lineJoin, &c.lineJoinLength, 1);
    case 0x73:
      return setMiterLimitRule(ctx, rec);
    case 0x74:  // SetPageDefaultCTM
      if (c.pageDefaultCtm == 1) return 0;
      c.pageDefaultCtm = 1;
      forgetClipBox(c);
      return 1;
    case 0x75:  // SetPageOrigin
    case 0x76:  // SetPageRotation
    case 0x77:  // SetPageScale
      c.pageDefaultCtm = 0;
      forgetClipBox(c);
      return 1;
    case 0x78:
      return attributeRule(ctx, rec, kTxMode, kUbyte, &c.state.paintTxMode, &c.paintTxLength, 1);
    case 0x7A:
      return attributeRule(ctx, rec, kPenWidth, kUint16, &c.state.penWidth, &c.penWidthLength, 2);
    case 0x7B:
      return attributeRule(ctx, rec, kRop3, kUbyte, &c.state.rop, &c.ropLength, 1);
    case 0x7C:
      return attributeRule(ctx, rec, kTxMode, kUbyte, &c.state.sourceTxMode, &c.sourceTxLength, 1);
    case 0x7F:
      return attributeRule(ctx, rec, kClipMode, kUbyte, &c.state.clipMode, &c.clipModeLength, 1);
    case XL_OP_PRIVATE: {
      const XLData* code = SearchAttributeData(rec->list, kPrivateCode);
      if (code && code->tag == kUbyte && code->payloadLength == 1 && code->payload[0] == kSetCoordinate) {
        c.pageDefaultCtm = 0;
        forgetClipBox(c);
      }
      return 0;
    }
    default:
      return 1;
  }
}
