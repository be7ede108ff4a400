// The colour stage of the spooler side (spl_stages.h).
#include <cstring>
#include <memory>
#include <new>

#include "colorconv/colorconv.h"
#include "image_geom.h"
#include "image_module.h"
#include "spl_stages.h"
#include "xl_parse.h"

namespace {

constexpr uint8_t kAttrColorSpace = 3;
constexpr uint8_t kAttrPaletteData = 6;
constexpr uint8_t kAttrColorDepth = 98;
constexpr uint8_t kAttrGrayLevel = 9;
constexpr uint8_t kAttrRGBColor = 11;
constexpr uint8_t kAttrPageAngle = 41;
constexpr uint8_t kAttrPoint = 76;
constexpr uint8_t kAttrBlockHeight = 99;
constexpr uint8_t kAttrCompressMode = 101;
constexpr uint8_t kAttrSourceWidth = 108;
constexpr uint8_t kAttrRotation = 253;    // private: rotate the image's band
constexpr uint8_t kAttrObjectKind = 254;  // private: the colour space's object kind

// The value token of an attribute of the list, or null.
XLData* value(XLData* list, uint8_t id) { return SearchAttributeData(list, id); }

bool ubyteOf(XLData* list, uint8_t id, uint8_t* out) {
  XLData* v = value(list, id);
  if (!v || v->tag != 0xC0 || v->payloadLength != 1) return false;
  *out = v->payload[0];
  return true;
}

bool uint16Of(XLData* list, uint8_t id, uint32_t* out) {
  XLData* v = value(list, id);
  if (!v || v->tag != 0xC1 || v->payloadLength != 2) return false;
  *out = (uint32_t)v->payload[0] | (uint32_t)v->payload[1] << 8;
  return true;
}

// Appends the record's group to the pending list; the record keeps nothing.
void hold(SplJob* ctx, XLOperator* rec) {
  ctx->ccPending = XLListAddTailList(ctx->ccPending, rec->list);
  rec->list = nullptr;
}

// Hands the pending list on as one group completed by `op`.
INT handOn(SplJob* ctx, XLOperator* rec, uint8_t op) {
  hold(ctx, rec);
  rec->list = ctx->ccPending;
  rec->op = 0x6A;
  rec->op2 = op;
  ctx->ccPending = nullptr;
  return 1;
}

// Collected into the image link while one is open.
INT collect(SplJob* ctx, XLOperator* rec) {
  if (!ctx->imageLink) return 1;
  ctx->linkList = XLListAddTailList(ctx->linkList, rec->list);
  rec->list = nullptr;
  return 2;
}

void setHeldColorSpace(SplJob* ctx, uint8_t space) {
  XLData* v = value(ctx->ccPending, kAttrColorSpace);
  if (v && v->tag == 0xC0 && v->payloadLength == 1) v->payload[0] = space;
}

// Takes a value and its attribute out of a list (not when either is the
// list's first token, which holds the list).
void removeAttribute(SplJob* ctx, XLData* list, uint8_t id) {
  XLData* a = SearchAttribute(list, id);
  if (!a || a == list || a->prev == list) return;
  XLDataFree(ctx, a->prev);
  XLDataFree(ctx, a);
}

INT convertKind(SplJob* ctx, BYTE* bgr, LONG width, LONG height, DWORD kind, uint64_t* count) {
  *count = 0;
  const size_t n = (size_t)width * (size_t)height;
  if (ColorJudge_JudgeObjectColorOnJob(ctx->job.colorJudge, &ctx->job.pageCtrl.fewColor, &ctx->job, bgr,
                                       width, height, nullptr, 0, COLORCONV_KIND_BGR24, 24, 0) != 0)
    return 0;
  std::unique_ptr<BYTE[]> out(new (std::nothrow) BYTE[n * 3 + 1]);
  if (!out) return 0;
  const INT rc = ColorConv_ConvertTextGraph(ctx->job.colorConv, ctx->job.colorJudge, nullptr, ctx->devmode,
                                            bgr, out.get(), width, height, 0, kind, 0);
  if (rc == 1) {
    for (size_t i = 0; i < n; ++i) {
      bgr[i * 3] = out[i * 3 + 2];
      bgr[i * 3 + 1] = out[i * 3 + 1];
      bgr[i * 3 + 2] = out[i * 3];
    }
    *count = n * 3;
    return 1;
  }
  if (rc == 2) {
    std::memcpy(bgr, out.get(), n);
    *count = n;
    return 1;
  }
  return 0;
}

// Brush and pen: the colour converted, grey written as GrayLevel.
INT brushOrPen(SplJob* ctx, XLOperator* rec) {
  if (!ctx->ccPending) return 0;
  XLData* attr = SearchAttribute(rec->list, kAttrRGBColor);
  XLData* v = attr && attr != rec->list ? attr->prev : nullptr;
  if (v && v->tag == 0xC8 && v->payloadLength == 3) {
    // After an image colour space the colour is still a graphics colour.
    const DWORD kind = ctx->ccKind == COLORCONV_OBJ_TEXT ? COLORCONV_OBJ_TEXT : COLORCONV_OBJ_GRAPH;
    uint64_t count = 0;
    ctx->ccBrushGray = 0;
    if (convertKind(ctx, v->payload, 1, 1, kind, &count) && count == 1) {
      const uint8_t gray = v->payload[0];
      v->tag = 0xC0;
      v->raw()[0] = 0xC0;
      v->raw()[1] = gray;
      v->rawLength = 2;
      v->payloadLength = 1;
      v->payload = v->raw() + 1;
      attr->raw()[1] = kAttrGrayLevel;
      attr->payload = attr->raw() + 1;
      setHeldColorSpace(ctx, 1);
      ctx->ccBrushGray = 1;
    }
  }
  return handOn(ctx, rec, rec->op);
}

// The held palette: its value token (a ubyte array) and entry count.
XLData* heldPalette(SplJob* ctx, uint64_t* entries) {
  XLData* v = value(ctx->ccPending, kAttrPaletteData);
  if (!v || v->tag != 0xC8 || v->payloadLength == 0) return nullptr;
  *entries = v->payloadLength / 3;
  return v;
}

// Rewrites an array token's element count after the payload shrank.
void setArrayLength(XLData* v, uint64_t length) {
  const uint64_t header = v->rawLength - v->payloadLength;
  const uint8_t lengthTag = v->raw()[1];
  const int bytes = lengthTag == 0xC0 ? 1 : lengthTag == 0xC1 ? 2 : 4;
  for (int i = 0; i < bytes; ++i) v->raw()[2 + i] = (uint8_t)(length >> (8 * i));
  v->rawLength = header + length;
  v->payloadLength = length;
}

}  // namespace

INT SetGrayPalette(SplJob* ctx, XLData* palette) {
  if (!ctx || !palette || palette->payloadLength < 2 || palette->payloadLength > 256) return 0;
  // Every entry, each grey level three times: the palette keeps the size its
  // pattern's depth needs.
  const uint32_t entries = (uint32_t)palette->payloadLength, length = 3 * entries;
  const uint32_t header = length < 256 ? 3 : 4;
  XLData* rgb = XLDataAlloc(ctx, header + length);
  if (!rgb) {
    splJob_fail(ctx);
    return 0;
  }
  uint8_t* b = rgb->raw();
  b[0] = 0xC8;
  if (length < 256) {
    b[1] = 0xC0;
    b[2] = (uint8_t)length;
  } else {
    b[1] = 0xC1;
    b[2] = (uint8_t)length;
    b[3] = (uint8_t)(length >> 8);
  }
  for (uint32_t i = 0; i < entries; ++i) std::memset(b + header + 3 * i, palette->payload[i], 3);
  rgb->tag = 0xC8;
  rgb->payloadLength = length;
  rgb->payload = b + header;
  XLListAddTail(palette, rgb);  // in front of the old value
  if (palette == ctx->ccPending) ctx->ccPending = rgb;
  XLDataFree(ctx, palette);
  return 1;
}

INT ColorJudAndConvert(SplJob* ctx, const BYTE* data, LONG width, LONG height) {
  uint64_t entries = 0;
  XLData* palette = heldPalette(ctx, &entries);
  XLData* space = value(ctx->ccPending, kAttrColorSpace);
  if (!palette || !space || space->tag != 0xC0 || space->payloadLength != 1) return 0;
  if (space->payload[0] == 1) {
    if (ctx->ccBrushGray) return 1;
    space->payload[0] = 2;
    return SetGrayPalette(ctx, palette);
  }
  if (entries > 256 || palette->payloadLength % 3) return 0;
  INT judged;
  if (entries < (uint64_t)width * (uint64_t)height) {
    judged = ColorJudge_JudgeObjectColorOnJob(ctx->job.colorJudge, &ctx->job.pageCtrl.fewColor, &ctx->job,
                                              palette->payload, (LONG)entries, 1, nullptr, 0,
                                              COLORCONV_KIND_BGR24, 24, 0);
  } else {
    uint8_t depth = 0xFF;
    ubyteOf(ctx->ccPending, kAttrColorDepth, &depth);
    const DWORD bits = depth == 0 ? 1 : depth == 1 ? 4 : depth == 2 ? 8 : 0;
    if (!bits) return 0;
    judged = ColorJudge_JudgeObjectColorOnJob(ctx->job.colorJudge, &ctx->job.pageCtrl.fewColor, &ctx->job,
                                              data, width, height, palette->payload, (DWORD)entries,
                                              COLORCONV_KIND_INDEX, bits, 0);
  }
  if (judged != 0) return 0;
  BYTE out[256 * 3];
  const INT rc =
      ColorConv_ConvertTextGraph(ctx->job.colorConv, ctx->job.colorJudge, nullptr, ctx->devmode,
                                 palette->payload, out, (LONG)entries, 1, 0, COLORCONV_OBJ_GRAPH, 0);
  if (rc != 1 && rc != 2) return 0;
  // A two-colour pattern drawn transparently: only its white background
  // may stay transparent, so a white foreground turns just off white.
  const SplCgs& c = ctx->cgs;
  const bool transparent =
      (c.paintTxLength && c.state.paintTxMode == 1) || (c.sourceTxLength && c.state.sourceTxMode == 1);
  if (entries == 2 && ctx->ccKind == COLORCONV_OBJ_GRAPH && transparent) {
    const int step = rc == 1 ? 3 : 1;
    bool white = true;
    for (int i = 0; i < step; ++i) white = white && out[i] == 0xFF;
    if (white) std::memset(out, 254, step);
    std::memset(out + step, 0xFF, step);
  }
  if (rc == 1) {
    for (uint64_t i = 0; i < entries; ++i) {
      palette->payload[i * 3] = out[i * 3 + 2];
      palette->payload[i * 3 + 1] = out[i * 3 + 1];
      palette->payload[i * 3 + 2] = out[i * 3];
    }
  } else {
    std::memcpy(palette->payload, out, entries);
    setArrayLength(palette, entries);
    space->payload[0] = 1;
  }
  return 1;
}

namespace {

// Indexed data holds every row the judge reads (a palette shorter than the
// pattern is judged by its entries alone).
bool indexedFits(SplJob* ctx, const XLData* data, uint32_t width, uint32_t height) {
  uint8_t depth = 0xFF;
  ubyteOf(ctx->ccPending, kAttrColorDepth, &depth);
  const uint64_t bits = depth == 0 ? 1 : depth == 1 ? 4 : depth == 2 ? 8 : 0;
  return bits && data->payloadLength >= (width * bits + 7) / 8 * height;
}

// Uncompressed 24-bit pattern data converted; grey shrinks the data.
INT readRastPattern(SplJob* ctx, XLOperator* rec) {
  if (!ctx->ccPending) return 0;
  uint8_t compress = 0xFF;
  uint32_t width = 0, height = 0;
  XLData* data = SearchEmbedData(rec->list);
  if (ubyteOf(rec->list, kAttrCompressMode, &compress) && compress == 0 &&
      uint16Of(ctx->ccPending, kAttrSourceWidth, &width) && uint16Of(rec->list, kAttrBlockHeight, &height) &&
      data && data->payloadLength == (uint64_t)width * height * 3 && width && height &&
      (ctx->ccKind == COLORCONV_OBJ_GRAPH || ctx->ccKind == COLORCONV_OBJ_TEXT)) {
    uint64_t count = 0;
    if (convertKind(ctx, data->payload, (LONG)width, (LONG)height, ctx->ccKind, &count) &&
        count == (uint64_t)width * height) {
      const uint64_t header = data->rawLength - data->payloadLength;
      if (data->tag == 0xFB) {
        data->raw()[1] = (uint8_t)count;
      } else {
        for (int i = 0; i < 4; ++i) data->raw()[1 + i] = (uint8_t)(count >> (8 * i));
      }
      data->rawLength = header + count;
      data->payloadLength = count;
      setHeldColorSpace(ctx, 1);
    }
  } else if (compress == 0 && data && width && height && indexedFits(ctx, data, width, height) &&
             (ctx->ccKind == COLORCONV_OBJ_GRAPH || ctx->ccKind == COLORCONV_OBJ_TEXT)) {
    ColorJudAndConvert(ctx, data->payload, (LONG)width, (LONG)height);
  }
  hold(ctx, rec);
  return 2;
}

// The rotation flag in front of the ReadImage operator.
INT readImage(SplJob* ctx, XLOperator* rec) {
  if (!ctx->ccPending) return 0;
  XLData* op = SearchOperator(rec->list);
  XLData* val = XLDataAlloc(ctx, 2);
  XLData* attr = XLDataAlloc(ctx, 2);
  if (!op || !val || !attr) {
    if (val) XLDataFree(ctx, val);
    if (attr) XLDataFree(ctx, attr);
    return 0;
  }
  val->tag = 0xC0;
  val->raw()[0] = 0xC0;
  val->raw()[1] = ctx->ccRotate;
  val->payloadLength = 1;
  val->payload = val->raw() + 1;
  attr->tag = 0xF8;
  attr->raw()[0] = 0xF8;
  attr->raw()[1] = kAttrRotation;
  attr->payloadLength = 1;
  attr->payload = attr->raw() + 1;
  XLListAddTail(op, val);
  XLListAddTail(op, attr);
  if (op == rec->list) rec->list = val;
  ctx->ccRotate = 0;
  hold(ctx, rec);
  return 2;
}

INT endImage(SplJob* ctx, XLOperator* rec) {
  uint8_t compress = 0;
  if (!ctx->ccPending || !ubyteOf(ctx->ccPending, kAttrCompressMode, &compress)) return 2;
  // JPEG data pass as they came.
  if (compress != 2 && OutputImageData(ctx, rec) == 1) return 2;
  // The rotation flag is for the re-encoding only; a printer rejects the
  // private attribute, so no band leaves with it.
  for (XLData* a; (a = SearchAttribute(ctx->ccPending, kAttrRotation)) && a != ctx->ccPending &&
                  a->prev != ctx->ccPending;) {
    XLDataFree(ctx, a->prev);
    XLDataFree(ctx, a);
  }
  return handOn(ctx, rec, 0xB2);
}

}  // namespace

INT InitXLCC(SplJob* ctx) {
  if (!ctx) return 0;
  ColorConv_DisposeParam(&ctx->job.colorConv);
  ColorJudge_DisposeColorJudgeInfo(&ctx->job.colorJudge);
  const bool held = ctx->ccPending != nullptr;
  XLDataListFree(ctx, ctx->ccPending);
  ctx->ccPending = nullptr;
  ctx->ccRotate = 0;
  ctx->ccBrushGray = 0;
  if (ColorConv_CreateParam(&ctx->job.colorConv, ctx->devmode, ctx->job.resourceModule, ctx->hPrinter) != 0)
    return 0;
  if (ColorJudge_InitColorJudgeInfo(&ctx->job.colorJudge) != 0) return 0;
  return held ? 0 : 1;
}

INT ExitXLCC(SplJob* ctx) {
  if (!ctx) return 0;
  Image_DisposeImageModule(&ctx->job.imageModule, &ctx->job.imageList);
  if (ctx->ccPending) {
    XLDataListFree(ctx, ctx->ccPending);
    ctx->ccPending = nullptr;
    return 0;
  }
  if (ctx->job.imageRotation) imgrot_DeleteHandle(static_cast<ImgrotHandle*>(ctx->job.imageRotation));
  ctx->job.imageRotation = nullptr;
  return 1;
}

INT XLColorConv(SplJob* ctx, XLOperator* rec) {
  if (!ctx || !rec) return 0;
  switch (rec->op) {
    case 0x41:
      return InitXLCC(ctx);
    case 0x42:
      return ExitXLCC(ctx);
    case 0x6A: {
      if (ctx->ccPending) return 0;
      uint8_t kind = 0;
      ubyteOf(rec->list, kAttrObjectKind, &kind);
      ctx->ccKind = kind;
      removeAttribute(ctx, rec->list, kAttrObjectKind);
      hold(ctx, rec);
      return 2;
    }
    case 0x63:
    case 0x79:
      return brushOrPen(ctx, rec);
    case 0xB0:
    case 0xB3:
    case 0xB5:
      if (!ctx->ccPending) return 0;
      hold(ctx, rec);
      return 2;
    case 0xB1:
      return readImage(ctx, rec);
    case 0xB4:
      return readRastPattern(ctx, rec);
    case 0xB2:
      return endImage(ctx, rec);
    case 0x6B: {
      XLData* v = value(rec->list, kAttrPoint);
      if (v && v->tag == 0xD3 && v->payloadLength == 4) {
        ctx->ccCursor[0] = (int16_t)(v->payload[0] | v->payload[1] << 8);
        ctx->ccCursor[1] = (int16_t)(v->payload[2] | v->payload[3] << 8);
      }
      return collect(ctx, rec);
    }
    case 0x76: {
      XLData* v = value(rec->list, kAttrPageAngle);
      ctx->ccRotate =
          v && v->tag == 0xC3 && v->payloadLength == 2 && v->payload[0] == 90 && v->payload[1] == 0;
      if (ctx->ccRotate && !ctx->job.imageRotation) ctx->job.imageRotation = imgrot_CreateHandle();
      return collect(ctx, rec);
    }
    case 0x7B: {
      uint8_t rop = 0;
      if (ubyteOf(rec->list, 44, &rop)) ctx->ccRop = rop;
      return 1;
    }
    case 0x62:
    case 0x68:
    case 0x69:
    case 0x75:
    case 0x77:
    case 0x7F:
    case 0x84:
    case 0x85:
    case 0x93:
    case 0x95:
    case 0x9B:
    case 0x9D:
      // Clip and path groups are collected into an open image link; else
      // they must not overtake a held colour space.
      if (ctx->imageLink) return collect(ctx, rec);
      return ctx->ccPending ? 0 : 1;
    default:
      return ctx->ccPending ? 0 : 1;
  }
}
