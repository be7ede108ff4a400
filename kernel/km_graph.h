// The kernel build's paths, clip, brushes and line attributes. ombrgr's
// graphics portal is not used here: the three path entries enumerate the
// engine's path themselves and write through the kernel writer (km_xl.h),
// which writes every state call, so the decisions below are what keeps the
// stream free of repeated clip operators.
//
// Paths (DDI_DrvStrokePath, DDI_DrvFillPath, DDI_DrvStrokeAndFillPath):
// - Entry: a missing surface or path, a missing line record when stroking,
//   or a geometric line without a transform: error 87, FALSE. An invalid
//   PDEV or a failed output: FALSE. An open image link is closed first;
//   with drawing suppressed the call answers TRUE; job control is told that
//   drawing starts.
// - An ellipse-marked path goes out as one Ellipse (a stroke only with a
//   cosmetic unstyled pen), a single closed axis-parallel rectangle as one
//   Rectangle, anything else as NewPath, SetCursor, LinePath and BezierPath
//   runs (CloseSubPath for closed figures) and PaintPath. A geometric line is
//   painted under the page matrix times its transform (command 137) and the
//   page matrix is put back afterwards.
// - A fill under copy-pen of a closed figure of no area (two points, or
//   three whose first and last are equal) becomes a band one pixel wide:
//   down by one pixel when wider than tall, else right by one.
// - A rectangle fill that reaches out of a rectangle clip is cut to the clip
//   by the driver and sent without a clip.
// - Stroking and filling draw a second pass for transparent stamps; stroke
//   and fill together draw one pass only.
//
// Clip (bDoClipObj): the clip kind in the kernel graphics state says what is
// in force (page, rectangle, path; unknown after a page start, when the
// next decision writes SetClipToPage first). A trivial clip, or a rectangle
// that holds the whole drawing, returns to the page; an unchanged rectangle
// writes nothing; a complex clip is sent as a path (even-odd, replace),
// compared with the copy of the last one sent, so an unchanged clip path is
// written once. The copy is engine memory: one PATHDATA header a record
// (flags, point count, pointer to its points inside the copy), then all
// points.
//
// Brushes (SetObjectColor): the ROP3 for the role, then a hatch, a solid RGB
// colour (no grey and no colour judging: the spooler side converts), a
// two-colour mask pattern or a colour pattern of a realized brush. Colours
// are the device palette's (blue in the low byte); palettes go out in that
// byte order and the spooler side puts them right. Roles: 1 pen, 2 brush, 3
// both; a negative role is the second pass of a transparent stamp.
// Pattern sizes: a stretch of 1200 / resolution (setting 386 on), 48 (kind
// 2), or 1200 / setting 348 as cached at the first page (halved for
// hatches); a zero divisor gives a stretch of 1. Realized brushes are read
// only within their width, height and format; palettes beyond 256 entries
// are cut.
#pragma once
#include "graph.h"
#include "km_pdev.h"

// Roles.
enum : INT { KM_ROLE_PEN = 1, KM_ROLE_BRUSH = 2, KM_ROLE_BOTH = 3 };
// DrvCommonPath kinds.
enum : INT { KM_PATH_STROKE = 1, KM_PATH_FILL = 2, KM_PATH_STROKEFILL = 3 };

BOOL StrokePath_Sub(PDEV* pdev, PATHOBJ* path, XFORMOBJ* xform, LINEATTRS* line, const RECTFX* bounds);
// NewPath and the records of the path (enumerated from its start) or of the
// array; *drawn tells whether any segment was written. FALSE when NewPath or
// CloseSubPath fails, neither source is given, a point buffer cannot be had,
// or a Bezier record's points are not a multiple of 3 (error 87).
BOOL DrvCommonPath(PDEV* pdev, PATHOBJ* path, const PATHDATA* records, DWORD count, BOOL* drawn, INT kind);
// 1 when the record is a closed figure of no area; out: the band's corners
// in device pixels.
INT IsEmptyRect(FLONG flags, ULONG count, const POINTFIX* points, POINTL* out);
INT IsOneRect(FLONG flags, ULONG count, const POINTFIX* points);
// 1 when the shape may go out as an Ellipse (mode 1) or Rectangle (mode 2).
INT IsDirect(LINEATTRS* line, XFORMOBJ* xform, INT mode);
INT IsSelfClip(PATHOBJ* path, CLIPOBJ* clip, const RECTL* bounds);
void SelfClipFX(RECTFX* out, FIX left, FIX top, FIX right, FIX bottom, CLIPOBJ* clip);

BOOL bDoClipObj(PDEV* pdev, CLIPOBJ* clip, const RECTL* bounds);
// 0 failure, 1 unchanged, 2 cached anew, 3 not cacheable.
INT DoCacheClipPath(PDEV* pdev, PATHOBJ* path);
INT PathDataCmp(const PATHDATA* a, const PATHDATA* b, DWORD count);
void PathDataCpy(PATHDATA* to, const PATHDATA* from, DWORD size, DWORD count);
BOOL EnumPathData(PATHOBJ* path, PATHDATA* block, DWORD size, DWORD count);
BOOL GetPathDataSize(PATHOBJ* path, DWORD* size, DWORD* count);
void YNL_WinRect2DevRectLONG(RECTL* out, LONG left, LONG top, LONG right, LONG bottom, INT kind);

BOOL SetObjectColor(PDEV* pdev, INT role, const POINTL* brushOrigin, BRUSHOBJ* brush, ULONG rop4);
BOOL XlSetLineAttrs(PDEV* pdev, LINEATTRS* line);
BOOL XlSetLineCap(PDEV* pdev, ULONG cap);
BOOL XlSetLineJoin(PDEV* pdev, ULONG join);
BOOL XlSetMiterLimit(PDEV* pdev, FLOATL limit);
BOOL XlSetPenWidth(PDEV* pdev, LONG width);
BOOL XlSetFillMode(PDEV* pdev, FLONG options);

// ---- image links (km_image.cpp) ------------------------------------------------------

// Closes an open image link (command 149) and forgets it; 1.
INT SendMergeImage(PDEV* pdev);
