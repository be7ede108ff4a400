// The graphics code of the user-mode DLL: object colours, brushes and raster
// operations (graph_brush.cpp), the clip state (graph_clip.cpp) and the
// path DDI calls with their line attributes (graph_path.cpp).
//
// Colours and brushes:
// - Object kind 1 is the pen, 2 the brush, 3 both; a negative kind asks for
//   the second pass of a transparent stamp. The engine's mix becomes a ROP4
//   through the R2-to-ROP3 table (`MixToRop4`); a pen keeps only the ROP3s
//   0xA0, 0xAA, 0xF0 and 0xFA, every other pen ROP3 is sent as 0xF0.
// - A brush is solid when its solid colour is not 0xFFFFFFFF; only then is
//   it a colour (so a pattern brush whose realized hatch index happens to be
//   6 is still read as a pattern). Realized brushes (ddi/brush.h) of hatch
//   styles 0-5 go out as 16 x 16 one-bit patterns, one-bit patterns as
//   two-colour mask patterns, deeper ones as indexed or direct raster
//   patterns; a pattern whose pixels (or palette entries) are all equal is
//   sent as a solid colour, and an all-ones mask on a transparent
//   background as a null pen or brush. Palette reads never pass the realized
//   entry count; an indexed pattern's palette holds exactly the 2, 16 or 256
//   entries its depth can index, black past the brush's own. 24-bit rows
//   are read without their padding.
// - Colours are judged and converted by the colour code before they are
//   written; a colour that is refused fails the drawing call.
// - The transparent stamp is drawn twice over an 8 x 8 mesh: ROP 0xA0 with
//   black on white, then 0xFA with the stamp colour on black.
//
// Clip: the PDEV keeps the clip last sent (page, rectangle, path, or
// undetermined after a page start, when the next clip request first writes
// SetClipToPage), so an unchanged clip is not written again. A rectangle
// clip that wholly contains the drawing is dropped; a complex clip is sent
// as a path (even-odd) and compared with a cached copy of the last one sent
// (a PathData block on the PDEV heap).
//
// PathData: a path copied out of the engine's path object into one block:
// n PATHDATA records (flags, point count, pointer to the record's first
// point), then the points of all records in order. The pointers point into
// the block itself; a copy has them rebased.
//
// Paths: an ellipse-marked path is sent as Ellipse (filled, or stroked with
// a cosmetic unstyled pen), one axis-parallel closed rectangle as Rectangle
// (a fill that reaches out of a rectangle clip is cut to it and sent
// without a clip; a rectangle of no size is stroked with round joins),
// anything else as a path of LinePath and BezierPath runs painted with
// PaintPath. A geometric pen is painted under the page matrix times the
// line's transform, and the page matrix is written back afterwards.
//
// Shared and per-build: graph_shared.cpp (the tables, ROP and mix
// conversions, hatch and stamp patterns, line style, figure tests and
// PathData blocks) is compiled into both graphics DLLs; it writes through
// Graph_Writer and calls the build's XlSetMaskPattern. ombrgr's forms of the
// colour, pattern, clip and path code are graph_brush.cpp, graph_clip.cpp
// and graph_path.cpp; the kernel build's are kernel/km_graph.cpp.
#pragma once
#include "pdev.h"
#include "xl_printer.h"

// Object kinds.
enum : INT { GRAPH_KIND_PEN = 1, GRAPH_KIND_BRUSH = 2, GRAPH_KIND_BOTH = 3 };
// Operations of the path calls.
enum : INT { GRAPH_OP_STROKE = 1, GRAPH_OP_FILL = 2, GRAPH_OP_STROKEFILL = 3 };
// Background modes.
enum : INT { GRAPH_BG_OPAQUE = 1, GRAPH_BG_TRANSPARENT = 2 };
// "No ROP4" for Graph_bSetObjectColor.
inline constexpr ULONG GRAPH_NO_ROP4 = 0xFFFFFFFFu;
// The R2 code of "no operation" (the background half of a transparent mix).
inline constexpr ULONG GRAPH_R2_NOP = 11;

// ---- tables -----------------------------------------------------------------

// R2 code (low 4 bits; R2_WHITE 16 gives index 0) to ROP3.
extern const BYTE Rop2ToRop3[16];
// The six 16 x 16 hatch patterns, rows of 4 bytes (2 of pixels, 2 of 0xFF).
extern const BYTE XlHatchPattern[6][64];
// The transparent-stamp mesh, 8 rows of 4 bytes.
extern const BYTE XlStampMesh[32];

// ---- per build -----------------------------------------------------------------

// The PDEV's PCL XL writer: the job's in ombrgr, the output buffer's in the
// kernel build.
XlWriter* Graph_Writer(PDEV* pdev);

// ---- shared (graph_shared.cpp) -----------------------------------------------------

// A float truncated to a 32-bit integer; out-of-range values are clamped,
// a NaN gives 0.
LONG Graph_FloatToLong(FLOAT f);
// 28.4 fixed-point points to whole pixels: each coordinate shifted right
// by 4 (toward minus infinity).
void ConvertPointfixParam(XlPoint* out, const POINTFIX* in, ULONG count);
// Whether every pixel of a one-bit pattern (rows padded to 32 bits) equals
// the first; *value is that first pixel. A uniform pattern goes out as a
// solid colour.
bool Graph_IsUniformMask(const BYTE* bits, LONG width, LONG height, bool* value);
// Device pixels of a pattern of `pixels` drawn at `stretch` (in 1/1200 inch
// per pattern pixel) at the device's X resolution.
LONG Graph_PatternDestSize(PDEV* pdev, LONG pixels, ULONG stretch);
// The three colour bytes of a 32-bit palette entry or colour index (blue
// first on this device's palette).
void Graph_ColourBytes(ULONG value, BYTE* out);
// Palette entry i of a realized brush; entries it does not hold read as black.
void Graph_BrushPaletteEntry(const struct RBRUSH* rb, ULONG i, BYTE* out);

// ---- colours, brushes, raster operations (graph_brush.cpp) ------------------

ULONG MixToRop4(MIX mix);
MIX Rop4ToMix(ULONG rop4);
// The ROP3 to write for the object kind.
INT XlRop3Convert(PDEV* pdev, INT kind, INT rop3);
// Sets the pen and/or brush for a drawing call (rop4 GRAPH_NO_ROP4: none).
// 1, or 0 when the brush cannot be realized, the colour is refused or the
// ROP cannot be written.
BOOL Graph_bSetObjectColor(PDEV* pdev, INT kind, const POINTL* brushOrigin, BRUSHOBJ* brush, ULONG rop4);
// Judges and converts `width` x `height` 3-byte BGR colours into `out`: 1 RGB
// (3 bytes a pixel, BGR), 2 grey (1 byte a pixel), 0 refused or failed.
INT _Graph_ColorJudgeAndConv(PDEV* pdev, void* judge, void* conv, const BYTE* colours, LONG width,
                             LONG height, BYTE* out, INT textFlag);
// `colour` is 3 bytes, blue first. 1, or 0 when nothing was set.
BOOL XlSetSolidColor(PDEV* pdev, const BYTE* colour, INT kind, INT textFlag);
BOOL XlSetTransparentStampPattern(PDEV* pdev, INT kind, const BYTE* colour, INT pass);
// A one-bit pattern of width x height (rows padded to 32 bits); `colour0`
// and `colour1` are the 3-byte colours of 0 and 1 bits; `origin` may be null.
BOOL XlSetMaskPattern(PDEV* pdev, INT kind, INT background, const BYTE* colour0, const BYTE* colour1,
                      const POINTL* origin, LONG width, LONG height, const BYTE* bits, INT hatchFlag);
BOOL XlSetHatchPattern(PDEV* pdev, INT kind, INT background, const BYTE* colour0, const BYTE* colour1,
                       const POINTL* origin, ULONG style);
// A realized colour bitmap brush (ddi/brush.h).
BOOL XlSetPattern(PDEV* pdev, INT kind, const POINTL* origin, const struct RBRUSH* brush);
// The stretch s of patterns: a pattern of w pixels covers
// X resolution x w x s / 1200 device pixels. Kind 0 hatches, 1 other
// patterns, 2 fixed 48.
ULONG GetPatternStretchSize(PDEV* pdev, INT kind);

// ---- clip (graph_clip.cpp) --------------------------------------------------------

enum : LONG { GRAPH_CLIP_PAGE = 0, GRAPH_CLIP_RECT = 1, GRAPH_CLIP_PATH = 2, GRAPH_CLIP_UNKNOWN = 3 };

// Resets the clip state at a page start (frees the path cache).
void Graph_vInitClipCgs(PDEV* pdev);
// Sets the clip for a drawing inside `box` (device pixels; null: unknown).
BOOL Graph_bDoClipObj(PDEV* pdev, CLIPOBJ* clip, const RECTL* box);
// As Graph_bDoClipObj; a complex clip's path is `path`, or the PathData block
// (`size` bytes, `count` records) when given, else the clip's own.
BOOL Graph_bDoClipObjWithPath(PDEV* pdev, CLIPOBJ* clip, PATHOBJ* path, const RECTL* box, PATHDATA* pathData,
                              DWORD size, DWORD count);
BOOL _Graph_bClip(PDEV* pdev, PATHOBJ* path, CLIPOBJ* clip, INT op);
BOOL _Graph_bIsSelfClip(PATHOBJ* path, CLIPOBJ* clip, const RECTL* box);
// The path as a PathData block from GlobalAlloc (the caller frees it): 4 made
// (also when an output is missing: nothing is made), 0 no data, 3 out of memory.
INT Graph_GetPathData(PATHOBJ* path, PATHDATA** pathData, DWORD* size, DWORD* count);
// Size in bytes and record count of a path's PathData.
BOOL _Graph_iGetPathDataSize(PATHOBJ* path, DWORD* size, DWORD* count);
// Enumerates the path into `block` (`size` bytes, `count` records).
BOOL _Graph_bEnumPathData(PATHOBJ* path, PATHDATA* block, DWORD size, DWORD count);
// Copies a block, rebasing its pointers.
void _Graph_vPathDataCpy(PATHDATA* to, const PATHDATA* from, DWORD size, DWORD count);
// 0 when the two blocks hold the same records and points.
INT _Graph_iPathDataCmp(const PATHDATA* a, const PATHDATA* b, DWORD count);
// 0 failure, 1 same as the cache, 2 new path cached, 3 path not cached.
INT _Graph_bDoCacheClipPathWithPathdata(PDEV* pdev, PATHOBJ* path, PATHDATA* pathData, DWORD size,
                                        DWORD count);
INT _Graph_DoCacheClipPath(PDEV* pdev, PATHOBJ* path);
// Left <= right, top <= bottom; an empty extent widened by one 28.4 unit.
void Graph_vWinRect2DevRectFX(RECTFX* rect);
void Graph_vWinRect2DevRectLONG(RECTL* rect);

// ---- paths and line attributes (graph_path.cpp) ------------------------------------

BOOL DDI_DrvStrokePath(SURFOBJ* pso, PATHOBJ* ppo, CLIPOBJ* pco, XFORMOBJ* pxo, BRUSHOBJ* pbo,
                       POINTL* pptlBrushOrg, LINEATTRS* plineattrs, MIX mix);
BOOL DDI_DrvFillPath(SURFOBJ* pso, PATHOBJ* ppo, CLIPOBJ* pco, BRUSHOBJ* pbo, POINTL* pptlBrushOrg, MIX mix,
                     FLONG flOptions);
BOOL DDI_DrvStrokeAndFillPath(SURFOBJ* pso, PATHOBJ* ppo, CLIPOBJ* pco, XFORMOBJ* pxo, BRUSHOBJ* pboStroke,
                              LINEATTRS* plineattrs, BRUSHOBJ* pboFill, POINTL* pptlBrushOrg, MIX mixFill,
                              FLONG flOptions);
BOOL _Graph_bDDIPortal(SURFOBJ* pso, PATHOBJ* path, CLIPOBJ* clip, XFORMOBJ* xform, BRUSHOBJ* strokeBrush,
                       LINEATTRS* line, BRUSHOBJ* fillBrush, POINTL* brushOrigin, MIX mix, FLONG fillOptions,
                       INT op);
BOOL _Graph_bSetAttributes(PDEV* pdev, BRUSHOBJ* strokeBrush, LINEATTRS* line, BRUSHOBJ* fillBrush,
                           POINTL* brushOrigin, MIX mix, FLONG fillOptions, INT op, INT pass);
BOOL _Graph_bSetLineAttrs(PDEV* pdev, LINEATTRS* line);
// The single line attributes: join and cap in the engine's codes, the
// miter limit (raised to 1 in the record when below), the pen width.
BOOL _Graph_bSetLineJoinXL(PDEV* pdev, ULONG join);
BOOL _Graph_SetLineCapXL(PDEV* pdev, ULONG cap);
BOOL _Graph_SetMiterLimitXL(PDEV* pdev, FLOATL* limit);
BOOL _Graph_SetLineWidthXL(PDEV* pdev, LONG width);
BOOL XlSetLineStyle(PDEV* pdev, ULONG count, const FLOAT_LONG* styles, FLOAT_LONG state, FLONG flags,
                    LONG scale);
// 1 ellipse, 2 rectangle, 3 path.
INT _Graph_bGetDrawObject(PATHOBJ* path, LINEATTRS* line, XFORMOBJ* xform, INT op);
BOOL _Graph_bSetEllipse(PDEV* pdev, PATHOBJ* path, CLIPOBJ* clip, INT op);
BOOL _Graph_bSetRect(PDEV* pdev, PATHOBJ* path, CLIPOBJ* clip, INT op);
BOOL _Graph_bSetCommonPath(PDEV* pdev, PATHOBJ* path, LINEATTRS* line, XFORMOBJ* xform, INT op);
// Writes NewPath and the path's segments, from the path object or from the
// PathData block (`count` records). *written tells whether any segment was.
BOOL Graph_bCommonPathXL(PDEV* pdev, Printer* printer, PATHOBJ* path, const PATHDATA* pathData, DWORD count,
                         BOOL* written, INT op);
BOOL _Graph_bIsOneRect(FLONG flags, ULONG count, const POINTFIX* points);
// The line attributes `line` draw the figure (1 ellipse, 2 rectangle) as
// the printer draws it.
BOOL _Graph_bIsDirect(LINEATTRS* line, XFORMOBJ* xform, INT figure);
// The line's transform m followed by the page matrix p.
void _Graph_CombineXform(const XFORML* m, const ynlxform* p, ynlxform* out);
