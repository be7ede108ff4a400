// Making the engine's objects the way the engine would, for the driver host,
// the print harness and tests: engine devices, brushes, colour translations,
// clip regions, paths and transforms, and what the engine recorded on device
// surfaces. Not an engine service: driver code never includes this header.
#pragma once
#include <string>
#include <vector>

#include "plat/engine.h"

// ---- Engine devices --------------------------------------------------------

// An engine device (HDEV) that calls the driver through its hooked-function
// table, as DrvEnableDriver filled it (the table is copied). Null for a
// missing table.
PLATAPI HDEV plat_EngCreateDevice(const DRVENABLEDATA* ded);
PLATAPI BOOL plat_EngDeleteDevice(HDEV hdev);
// The driver function of that index, or null when the driver did not hook it.
PLATAPI PFN plat_EngDeviceFunction(HDEV hdev, ULONG iFunc);
// Tells the device which PDEV the driver made for it; surfaces associated
// with the device report it in dhpdev.
PLATAPI void plat_EngSetDevicePdev(HDEV hdev, DHPDEV dhpdev);

// ---- Surfaces ---------------------------------------------------------------

// The hooks a surface was associated with (0 for an unknown surface).
PLATAPI FLONG plat_EngSurfaceHooks(HSURF hsurf);
// Engine objects still alive (surfaces, palettes, devices, brushes,
// translations, clips, paths, transforms), for leak checks.
PLATAPI size_t plat_EngLiveObjects(void);

// What the engine did on a device surface instead of drawing.
struct PlatEngCall {
  std::string name;  // "EngBitBlt", "EngCopyBits", "EngStretchBlt", "EngEraseSurface"
  RECTL rclTarget;
  ULONG rop4;  // EngBitBlt; the colour for EngEraseSurface
};
std::vector<PlatEngCall> plat_EngRecordedCalls(HSURF hsurf) __attribute__((visibility("default")));

// ---- Palettes ---------------------------------------------------------------

// The palette's mode and colours (the three masks for PAL_BITFIELDS).
PLATAPI BOOL plat_EngPaletteInfo(HPALETTE hpal, ULONG* iMode, std::vector<ULONG>* colors);

// ---- Brushes ----------------------------------------------------------------

// A solid brush: iSolidColor is the colour index on the target, and
// BRUSHOBJ_ulGetBrushColor answers `rgb`.
PLATAPI BRUSHOBJ* plat_EngCreateSolidBrush(ULONG iSolidColor, ULONG rgb);
// A pattern (iHatch >= HS_DDI_MAX) or hatch brush. It is realized on the
// first BRUSHOBJ_pvGetRbrush by the DrvRealizeBrush of the driver that owns
// the target surface's device; the objects passed are the caller's and must
// outlive the brush.
PLATAPI BRUSHOBJ* plat_EngCreatePatternBrush(SURFOBJ* psoTarget, SURFOBJ* psoPattern, SURFOBJ* psoMask,
                                             XLATEOBJ* pxlo, ULONG iHatch, ULONG rgb);
// Deletes a brush with its realization.
PLATAPI void plat_EngDeleteBrush(BRUSHOBJ* pbo);
// How many times the driver was asked to realize the brush.
PLATAPI ULONG plat_EngRealizeCount(BRUSHOBJ* pbo);

// ---- Colour translations ----------------------------------------------------

// Identity (XO_TRIVIAL).
PLATAPI XLATEOBJ* plat_EngCreateXlateIdentity(void);
// A table (XO_TABLE): source index i gives table[i]; the source palette that
// XLATEOBJ_cGetPalette answers is the table itself unless `srcPalette` gives one.
PLATAPI XLATEOBJ* plat_EngCreateXlateTable(const ULONG* table, ULONG count, const ULONG* srcPalette,
                                           ULONG srcCount);
// Bit fields: a source colour's red, green and blue, found with the source
// masks, are placed into the destination masks (each channel scaled to the
// destination mask's width).
PLATAPI XLATEOBJ* plat_EngCreateXlateMasks(ULONG srcRed, ULONG srcGreen, ULONG srcBlue, ULONG dstRed,
                                           ULONG dstGreen, ULONG dstBlue);
PLATAPI void plat_EngDeleteXlate(XLATEOBJ* pxlo);

// ---- Clip regions -----------------------------------------------------------

// DC_TRIVIAL: nothing is clipped (bounds are the whole plane).
PLATAPI CLIPOBJ* plat_EngCreateClipTrivial(void);
// DC_RECT: one rectangle.
PLATAPI CLIPOBJ* plat_EngCreateClipRect(const RECTL* rcl);
// DC_COMPLEX: a region of `count` rectangles (they must not overlap); with a
// path the region's outline is that path (FC_COMPLEX), else the rectangles
// (FC_RECT4 for four or fewer, FC_COMPLEX otherwise).
PLATAPI CLIPOBJ* plat_EngCreateClipComplex(const RECTL* rects, ULONG count, PATHOBJ* outline);
PLATAPI void plat_EngDeleteClip(CLIPOBJ* pco);

// ---- Paths -------------------------------------------------------------------

// An empty path; figures are added in order. A figure starts with MoveTo and
// continues with lines and Bezier curves (three points each).
PLATAPI PATHOBJ* plat_EngCreatePath(void);
PLATAPI BOOL plat_EngPathMoveTo(PATHOBJ* ppo, POINTFIX pt);
PLATAPI BOOL plat_EngPathLinesTo(PATHOBJ* ppo, const POINTFIX* pts, ULONG count);
PLATAPI BOOL plat_EngPathBeziersTo(PATHOBJ* ppo, const POINTFIX* pts, ULONG count);
PLATAPI BOOL plat_EngPathCloseFigure(PATHOBJ* ppo);
// Marks the path as an ellipse (PO_ELLIPSE).
PLATAPI void plat_EngPathSetEllipse(PATHOBJ* ppo);
// Hands out a figure's points in records of at most `maxPoints` points
// (Bezier records keep whole curves), as the engine does for long figures;
// 0 means no limit.
PLATAPI void plat_EngPathSetRecordLimit(PATHOBJ* ppo, ULONG maxPoints);
// Paths go with EngDeletePath.

// ---- Transforms --------------------------------------------------------------

PLATAPI XFORMOBJ* plat_EngCreateXform(const XFORML* xform);
PLATAPI void plat_EngDeleteXform(XFORMOBJ* pxo);
