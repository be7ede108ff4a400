// Object colours, brushes and raster operations: the engine's mix or ROP4
// and brush become the PCL XL ROP, pen and brush sources (graph.h).
#include <cstring>
#include <memory>
#include <new>

#include "brush.h"
#include "graph.h"
#include "services.h"
#include "xl_ops.h"

namespace {

constexpr INT kSpaceGray = 1, kSpaceRgb = 2;
constexpr INT kTxOpaque = 0, kTxTransparent = 1;
constexpr DWORD kColourKind24 = 4;
constexpr WORD kSettingXResolution = 20, kSettingStampColour = 301, kSettingPatternResolution = 348,
               kSettingDevicePixelPatterns = 386;

const BYTE kWhite[3] = {255, 255, 255};

XlWriter* writerOf(PDEV* pdev) { return Graph_Writer(pdev); }

void setTxModes(XlWriter* w, INT mode) {
  xl_setpainttxmode(w, mode);
  xl_setsourcetxmode(w, mode);
}

int16_t originPart(LONG v) { return (int16_t)(uint16_t)(v & 0xFFFF); }

int setPatternSource(XlWriter* w, INT kind, const XlPattern& p) {
  return kind == GRAPH_KIND_PEN ? xl_setpatternpen(w, p) : xl_setpatternbrush(w, p);
}

// The palette of a converted colour list: `n` entries of red, green, blue
// for an RGB result, one grey byte each for a grey result.
INT paletteOf(INT converted, const BYTE* out, ULONG n, BYTE* palette) {
  if (converted == 1) {
    for (ULONG i = 0; i < n; ++i) {
      palette[3 * i] = out[3 * i + 2];
      palette[3 * i + 1] = out[3 * i + 1];
      palette[3 * i + 2] = out[3 * i];
    }
    return (INT)(3 * n);
  }
  memcpy(palette, out, n);
  return (INT)n;
}

}  // namespace

XlWriter* Graph_Writer(PDEV* pdev) { return pdev->job.writer; }

ULONG GetPatternStretchSize(PDEV* pdev, INT kind) {
  const ULONG res = DDMS_GetWord(pdev, kSettingXResolution);
  if (DDMS_GetWord(pdev, kSettingDevicePixelPatterns) == 1 && kind != 2) return res ? 1200 / res : 1;
  if (kind == 2) return 48;
  const ULONG patternRes = DDMS_GetWord(pdev, kSettingPatternResolution);
  if (!patternRes) return 1;
  ULONG s = 1200 / patternRes;
  if (kind == 0) s /= 2;
  return s ? s : 1;
}

INT _Graph_ColorJudgeAndConv(PDEV* pdev, void* judge, void* conv, const BYTE* colours, LONG width,
                             LONG height, BYTE* out, INT textFlag) {
  if (!pdev || !colours || !out || width <= 0 || height <= 0) return 0;
  if (ColorJudge_JudgeObjectColor((ColorJudgeInfo*)judge, &pdev->job.pageCtrl.fewColor, pdev, colours, width,
                                  height, nullptr, 0, kColourKind24, 24, 0) != 0)
    return 0;
  const INT r = ColorConv_ConvertTextGraph((ColorConvParam*)conv, (ColorJudgeInfo*)judge, pdev, pdev->devmode,
                                           colours, out, width, height, 0, textFlag ? 1 : 0, 0);
  return r == 1 || r == 2 ? r : 0;
}

BOOL XlSetSolidColor(PDEV* pdev, const BYTE* colour, INT kind, INT textFlag) {
  XlWriter* w = writerOf(pdev);
  BYTE out[3];
  const INT r =
      _Graph_ColorJudgeAndConv(pdev, pdev->job.colorJudge, pdev->job.colorConv, colour, 1, 1, out, textFlag);
  int rc = 0;
  if (r == 2) {
    rc |= xl_setcolorspace_simple(w, kSpaceGray);
    if (kind & GRAPH_KIND_PEN) rc |= xl_setpensource_gray(w, out[0]);
    if (kind & GRAPH_KIND_BRUSH) rc |= xl_setbrushsource_gray(w, out[0]);
  } else if (r == 1) {
    rc |= xl_setcolorspace_simple(w, kSpaceRgb);
    if (kind & GRAPH_KIND_PEN) rc |= xl_setpensource_rgb(w, out[2], out[1], out[0]);
    if (kind & GRAPH_KIND_BRUSH) rc |= xl_setbrushsource_rgb(w, out[2], out[1], out[0]);
  } else {
    return 0;
  }
  return rc ? 0 : 1;
}

BOOL XlSetMaskPattern(PDEV* pdev, INT kind, INT background, const BYTE* colour0, const BYTE* colour1,
                      const POINTL* origin, LONG width, LONG height, const BYTE* bits, INT hatchFlag) {
  if (kind == GRAPH_KIND_BOTH) {
    const BOOL pen = XlSetMaskPattern(pdev, GRAPH_KIND_PEN, background, colour0, colour1, origin, width,
                                      height, bits, hatchFlag);
    const BOOL brush = XlSetMaskPattern(pdev, GRAPH_KIND_BRUSH, background, colour0, colour1, origin, width,
                                        height, bits, hatchFlag);
    return pen && brush;
  }
  if (kind != GRAPH_KIND_PEN && kind != GRAPH_KIND_BRUSH) return 0;
  if (!bits || width <= 0 || height <= 0 || width > 0xFFFF || height > 0xFFFF) return 0;
  XlWriter* w = writerOf(pdev);
  const bool transparent = background == GRAPH_BG_TRANSPARENT;
  if (!transparent && memcmp(colour0, colour1, 3) == 0) {
    setTxModes(w, kTxOpaque);
    return XlSetSolidColor(pdev, colour0, kind, 0);
  }
  bool ones = false;
  if (Graph_IsUniformMask(bits, width, height, &ones)) {
    setTxModes(w, kTxOpaque);
    if (!transparent) return XlSetSolidColor(pdev, ones ? colour1 : colour0, kind, 0);
    if (!ones) return XlSetSolidColor(pdev, colour0, kind, 0);
    // Only background pixels, and the background is not drawn.
    return (kind == GRAPH_KIND_PEN ? xl_setpensource_null(w) : xl_setbrushsource_null(w)) == 0;
  }

  setTxModes(w, transparent ? kTxTransparent : kTxOpaque);
  BYTE colours[6];
  memcpy(colours, colour0, 3);
  memcpy(colours + 3, transparent ? kWhite : colour1, 3);
  BYTE out[6];
  const LONG n = transparent ? 1 : 2;
  const INT r =
      _Graph_ColorJudgeAndConv(pdev, pdev->job.colorJudge, pdev->job.colorConv, colours, n, 1, out, 0);
  if (r == 0) return 0;
  BYTE palette[6];
  INT length;
  INT space;
  if (r == 1) {
    if (transparent) memcpy(out + 3, kWhite, 3);
    length = paletteOf(r, out, 2, palette);
    space = kSpaceRgb;
    // White is what the transparent mode leaves out: a white foreground
    // must stay visible.
    if (transparent && palette[0] == 255 && palette[1] == 255 && palette[2] == 255)
      palette[0] = palette[1] = palette[2] = 254;
  } else {
    if (transparent) out[1] = 255;
    length = paletteOf(r, out, 2, palette);
    space = kSpaceGray;
    if (transparent && palette[0] == 255) palette[0] = 254;
  }

  const ULONG s = GetPatternStretchSize(pdev, hatchFlag == 1 ? 0 : 1);
  XlPattern p{};
  p.colorSpace = space;
  p.paletteDepth = 2;
  p.paletteLength = length;
  p.palette = palette;
  p.colorMapping = 1;
  p.colorDepth = 0;
  p.sourceWidth = width;
  p.sourceHeight = height;
  p.destWidth = Graph_PatternDestSize(pdev, width, s);
  p.destHeight = Graph_PatternDestSize(pdev, height, s);
  p.patternId = 0;
  p.persistence = 0;
  p.compression = 0;
  p.padMultiple = 4;
  p.dataLength = (uint32_t)(((uint64_t)width + 31) / 32 * 4 * (uint64_t)height);
  p.data = bits;
  p.originX = origin ? originPart(origin->x) : 0;
  p.originY = origin ? originPart(origin->y) : 0;
  return setPatternSource(w, kind, p) == 0;
}

BOOL XlSetPattern(PDEV* pdev, INT kind, const POINTL* origin, const RBRUSH* rb) {
  if (kind == GRAPH_KIND_BOTH)
    return XlSetPattern(pdev, GRAPH_KIND_PEN, origin, rb) && XlSetPattern(pdev, GRAPH_KIND_BRUSH, origin, rb);
  if ((kind != GRAPH_KIND_PEN && kind != GRAPH_KIND_BRUSH) || !rb) return 0;
  XlWriter* w = writerOf(pdev);
  setTxModes(w, kTxOpaque);
  const LONG width = (LONG)rb->cx, height = (LONG)rb->cy;
  if (rb->cx == 0 || rb->cy == 0 || rb->cx > 0xFFFF || rb->cy > 0xFFFF) return 0;
  const BYTE* bits = (const BYTE*)(rb + 1);
  const size_t pixels = (size_t)width * (size_t)height;

  XlPattern p{};
  p.paletteDepth = 2;
  p.padMultiple = 4;
  std::unique_ptr<BYTE[]> data, converted;
  BYTE palette[768];
  INT r;
  if (rb->iFormat == BMF_24BPP) {
    // Rows in the brush are padded to 32 bits; the pattern goes without.
    const size_t stride = ((size_t)width * 3 + 3) / 4 * 4;
    bool uniform = true;
    for (LONG y = 0; y < height && uniform; ++y) {
      const BYTE* row = bits + stride * (size_t)y;
      for (LONG x = 0; x < width; ++x)
        if (memcmp(row + 3 * x, bits, 3) != 0) {
          uniform = false;
          break;
        }
    }
    if (uniform) return XlSetSolidColor(pdev, bits, kind, 0);
    data.reset(new (std::nothrow) BYTE[pixels * 3]);
    converted.reset(new (std::nothrow) BYTE[pixels * 3]);
    if (!data || !converted) return 0;
    for (LONG y = 0; y < height; ++y)
      memcpy(data.get() + (size_t)y * width * 3, bits + stride * y, width * 3);
    r = _Graph_ColorJudgeAndConv(pdev, pdev->job.colorJudge, pdev->job.colorConv, data.get(), width, height,
                                 converted.get(), 0);
    if (r == 0) return 0;
    if (r == 1) {
      BYTE* c = converted.get();
      for (size_t i = 0; i < pixels; ++i, c += 3) {
        const BYTE t = c[0];
        c[0] = c[2];
        c[2] = t;
      }
    }
    p.colorSpace = r == 1 ? kSpaceRgb : kSpaceGray;
    p.paletteLength = 0;
    p.palette = nullptr;
    p.colorMapping = 0;
    p.colorDepth = 2;
    p.padMultiple = 1;
    p.dataLength = (uint32_t)(r == 1 ? pixels * 3 : pixels);
    p.data = converted.get();
  } else {
    ULONG entries, depth;
    size_t rowBytes;
    switch (rb->iFormat) {
      case BMF_1BPP:
        entries = 2, depth = 0, rowBytes = ((size_t)width + 31) / 32 * 4;
        break;
      case BMF_4BPP:
        entries = 16, depth = 1, rowBytes = ((size_t)width + 7) / 8 * 4;
        break;
      case BMF_8BPP:
        entries = 256, depth = 2, rowBytes = ((size_t)width + 3) / 4 * 4;
        break;
      default:
        return 0;
    }
    const ULONG count = rb->cPalette < 256 ? rb->cPalette : 256;
    if (count == 0) return 0;
    const BYTE* table = (const BYTE*)rb + rb->offPalette;
    bool same = true;
    for (ULONG i = 1; i < count && same; ++i) same = memcmp(table + 4 * i, table, 4) == 0;
    BYTE first[3];
    Graph_BrushPaletteEntry(rb, 0, first);
    if (same) return XlSetSolidColor(pdev, first, kind, 0);
    // Exactly the entries the pixels can index are sent (a printer takes
    // the pattern only with a palette of that size); a shorter brush
    // palette is filled up with black, which no pixel names.
    const ULONG n = entries;
    BYTE in[768] = {}, out[768];
    for (ULONG i = 0; i < n && i < count; ++i) Graph_BrushPaletteEntry(rb, i, in + 3 * i);
    r = _Graph_ColorJudgeAndConv(pdev, pdev->job.colorJudge, pdev->job.colorConv, in, (LONG)n, 1, out, 0);
    if (r == 0) return 0;
    p.colorSpace = r == 1 ? kSpaceRgb : kSpaceGray;
    p.paletteLength = paletteOf(r, out, n, palette);
    p.palette = palette;
    p.colorMapping = 1;
    p.colorDepth = (int32_t)depth;
    p.dataLength = (uint32_t)(rowBytes * (size_t)height);
    p.data = bits;
  }
  const ULONG s = GetPatternStretchSize(pdev, 1);
  p.sourceWidth = width;
  p.sourceHeight = height;
  p.destWidth = Graph_PatternDestSize(pdev, width, s);
  p.destHeight = Graph_PatternDestSize(pdev, height, s);
  p.patternId = 0;
  p.persistence = 0;
  p.compression = 0;
  p.originX = origin ? originPart(origin->x) : 0;
  p.originY = origin ? originPart(origin->y) : 0;
  return setPatternSource(w, kind, p) == 0;
}

BOOL Graph_bSetObjectColor(PDEV* pdev, INT kind, const POINTL* brushOrigin, BRUSHOBJ* brush, ULONG rop4) {
  if (!pdev || !writerOf(pdev)) return 0;
  INT pass = 0;
  if (kind < 0) {
    pass = 1;
    kind = -kind;
  }
  XlWriter* w = writerOf(pdev);
  const bool hasRop = rop4 != GRAPH_NO_ROP4;
  if (!brush) {
    if (hasRop && xl_setrop(w, XlRop3Convert(pdev, kind, (INT)(rop4 & 0xFF)))) return 0;
    setTxModes(w, kTxOpaque);
    return 1;
  }
  // A brush without a solid colour is a realized one.
  const RBRUSH* rb = nullptr;
  if (brush->iSolidColor == 0xFFFFFFFF) {
    rb = (const RBRUSH*)BRUSHOBJ_pvGetRbrush(brush);
    if (!rb) return 0;
  }
  INT background = GRAPH_BG_OPAQUE;
  if (hasRop) {
    const MIX mix = Rop4ToMix(rop4);
    if (xl_setrop(w, XlRop3Convert(pdev, kind, (INT)(rop4 & 0xFF)))) return 0;
    if (((mix >> 8) & 0xFF) == GRAPH_R2_NOP) background = GRAPH_BG_TRANSPARENT;
  }

  if (!rb) {
    BYTE colour[3];
    Graph_ColourBytes(brush->iSolidColor, colour);
    JobState* job = &pdev->job;
    if (jobCtrl_isStampDrawMode(job) && jobCtrl_isStampTransparency(job)) {
      const DWORD stamp = DDMS_GetBool(pdev, kSettingStampColour);
      colour[0] = (BYTE)(stamp >> 16);
      colour[1] = (BYTE)(stamp >> 8);
      colour[2] = (BYTE)stamp;
      if (ColorJudge_JudgeObjectColor(job->colorJudge, &job->pageCtrl.fewColor, pdev, colour, 1, 1, nullptr,
                                      0, kColourKind24, 24, 0) != 0)
        return 0;
      setTxModes(w, kTxTransparent);
      return XlSetTransparentStampPattern(pdev, kind, colour, pass);
    }
    setTxModes(w, kTxOpaque);
    return XlSetSolidColor(pdev, colour, kind, 0);
  }
  BYTE first[3], second[3];
  Graph_BrushPaletteEntry(rb, 0, first);
  Graph_BrushPaletteEntry(rb, 1, second);
  if (rb->iHatch < HS_DDI_MAX)
    return XlSetHatchPattern(pdev, kind, background, second, first, brushOrigin, rb->iHatch);
  if (rb->iFormat == BMF_1BPP)
    return XlSetMaskPattern(pdev, kind, background, first, second, brushOrigin, (LONG)rb->cx, (LONG)rb->cy,
                            (const BYTE*)(rb + 1), 0);
  if (hasRop && xl_setrop(w, XlRop3Convert(pdev, kind, (INT)(rop4 & 0xFF)))) return 0;
  return XlSetPattern(pdev, kind, brushOrigin, rb);
}
