// The graphics engine as a printer graphics DLL sees it: the engine's object
// types (surfaces, clip regions, paths, brushes, colour translations,
// transforms, line attributes), the records a driver fills for the engine
// (GDIINFO, DEVINFO, DRVENABLEDATA) and the engine services (Eng*, *OBJ_*)
// it calls. Text objects (STROBJ, FONTOBJ, glyphs, IFIMETRICS) are declared
// in plat/engine_text.h, which this header includes.
//
// Engine objects the driver receives are always made by the engine: the
// driver host makes them through plat/engine_build.h. Records the driver
// fills keep the engine's 32-bit layout, so GDIINFO is 304 bytes and DEVINFO
// 300; pointer and handle slots the engine never reads back as pointers are
// 32-bit (handles fit in 32 bits).
//
// Behaviour of the stand-in:
//
// - Records the driver fills keep the engine's 32-bit layout: GDIINFO 304
//   bytes, DEVINFO 300 (its palette handle in a 32-bit slot).
// - Surfaces, palettes and engine devices are handles from 0x00C00004 (steps
//   of 4). A bitmap (1, 4, 8, 16, 24, 32 bits per pixel, top-down or
//   bottom-up) has bits and rows padded to 32 bits; `EngBitBlt`,
//   `EngCopyBits`, `EngStretchBlt` (nearest pixel) and `EngEraseSurface` are
//   performed on bitmaps row by row with any ROP4, clip and translation, and
//   only recorded on device surfaces (`plat_EngRecordedCalls`).
// - An engine device holds a copy of the driver's hooked-function table; a
//   pattern or hatch brush is realized on its first `BRUSHOBJ_pvGetRbrush` by
//   the `DrvRealizeBrush` of the device that owns the brush's target surface.
// - Paths hand out one record per run of lines or Bezier curves of a figure,
//   split at a record limit when one is set (`plat_EngPathSetRecordLimit`);
//   clips enumerate their rectangles in the asked direction, in batches the
//   caller's buffer holds. `plat_EngLiveObjects` counts what is alive.
// - Text objects (`plat/engine_text.h`, made through
//   `plat/engine_text_build.h`, `platform/src/engine_font.cpp`): the
//   machine's font table (its families and the files they draw with are
//   described in plat/engine_text_build.h), read and rasterized with
//   FreeType. A FONTOBJ is realized from a
//   LOGFONTW at a device resolution (em or cell height, width, escapement;
//   missing bold or italic files simulated), with its IFIMETRICS (32-bit
//   layout, texts at offsets), notional-to-device transform, one-bit glyph
//   bitmaps and glyph outlines (one glyph at a time), the font file's bytes
//   and its glyph handles (glyph indexes). A STROBJ lays a string out along
//   the font's baseline from the font's advances (or given ones), with the
//   direction flags, the fixed advance of fixed-pitch runs, its background
//   box, and positions either all at once or only through `STROBJ_bEnum` in
//   batches.
#pragma once
#include "plat/font.h"
#include "plat/gdi.h"
#include "plat/types.h"

typedef ULONG FLONG;
typedef LONG FIX;  // 28.4 fixed point
typedef FLOAT FLOATL;
typedef LONG LDECI4;  // 1/10000 units
typedef ULONG ROP4;
typedef ULONG MIX;

PLAT_DECLARE_HANDLE(HSURF);
PLAT_DECLARE_HANDLE(HDEV);
PLAT_DECLARE_HANDLE(DHSURF);
PLAT_DECLARE_HANDLE(DHPDEV);

typedef struct _POINTFIX {
  FIX x;
  FIX y;
} POINTFIX, *PPOINTFIX;
typedef struct _RECTFX {
  FIX xLeft;
  FIX yTop;
  FIX xRight;
  FIX yBottom;
} RECTFX, *PRECTFX;
typedef struct _POINTFL {
  FLOATL x;
  FLOATL y;
} POINTFL, *PPOINTFL;

// ---- Surfaces -------------------------------------------------------------

#define BMF_1BPP 1
#define BMF_4BPP 2
#define BMF_8BPP 3
#define BMF_16BPP 4
#define BMF_24BPP 5
#define BMF_32BPP 6

#define BMF_TOPDOWN 0x0001
#define BMF_NOZEROINIT 0x0002
#define BMF_DONTCACHE 0x0004
#define BMF_USERMEM 0x0008
#define BMF_KMSECTION 0x0010

#define STYPE_BITMAP 0
#define STYPE_DEVICE 1
#define STYPE_DEVBITMAP 3

typedef struct _SURFOBJ {
  DHSURF dhsurf;
  HSURF hsurf;
  DHPDEV dhpdev;  // the PDEV of the device the surface belongs to
  HDEV hdev;
  SIZEL sizlBitmap;
  ULONG cjBits;
  PVOID pvBits;   // the lowest address of the bits
  PVOID pvScan0;  // the first scan line (top row)
  LONG lDelta;    // from one scan line to the next below; negative bottom-up
  ULONG iUniq;
  ULONG iBitmapFormat;
  USHORT iType;
  USHORT fjBitmap;
} SURFOBJ, *PSURFOBJ;

// Drawing calls a driver hooks on a device surface (EngAssociateSurface).
#define HOOK_BITBLT 0x00000001
#define HOOK_STRETCHBLT 0x00000002
#define HOOK_PLGBLT 0x00000004
#define HOOK_TEXTOUT 0x00000008
#define HOOK_PAINT 0x00000010
#define HOOK_STROKEPATH 0x00000020
#define HOOK_FILLPATH 0x00000040
#define HOOK_STROKEANDFILLPATH 0x00000080
#define HOOK_LINETO 0x00000100
#define HOOK_COPYBITS 0x00000400
#define HOOK_STRETCHBLTROP 0x00002000

// ---- Clip regions ---------------------------------------------------------

#define DC_TRIVIAL 0
#define DC_RECT 1
#define DC_COMPLEX 3
#define FC_RECT 1
#define FC_RECT4 2
#define FC_COMPLEX 3
#define TC_RECTANGLES 0
#define TC_PATHOBJ 2
#define OC_BANK_CLIP 1

#define CT_RECTANGLES 0L
#define CD_RIGHTDOWN 0x00000000
#define CD_LEFTDOWN 0x00000001
#define CD_RIGHTUP 0x00000002
#define CD_LEFTUP 0x00000003
#define CD_ANY 0x00000004

typedef struct _CLIPOBJ {
  ULONG iUniq;
  RECTL rclBounds;
  BYTE iDComplexity;
  BYTE iFComplexity;
  BYTE iMode;
  BYTE fjOptions;
} CLIPOBJ, *PCLIPOBJ;

// c rectangles follow in place of the one declared.
typedef struct _ENUMRECTS {
  ULONG c;
  RECTL arcl[1];
} ENUMRECTS;

// ---- Paths ----------------------------------------------------------------

#define PO_BEZIERS 0x00000001
#define PO_ELLIPSE 0x00000002
#define PO_ALL_INTEGERS 0x00000004

#define PD_BEGINSUBPATH 0x00000001
#define PD_ENDSUBPATH 0x00000002
#define PD_RESETSTYLE 0x00000004
#define PD_CLOSEFIGURE 0x00000008
#define PD_BEZIERS 0x00000010

typedef struct _PATHOBJ {
  FLONG fl;
  ULONG cCurves;
} PATHOBJ, *PPATHOBJ;

typedef struct _PATHDATA {
  FLONG flags;
  ULONG count;
  POINTFIX* pptfx;
} PATHDATA, *PPATHDATA;

// ---- Brushes --------------------------------------------------------------

#define HS_HORIZONTAL 0
#define HS_VERTICAL 1
#define HS_FDIAGONAL 2
#define HS_BDIAGONAL 3
#define HS_CROSS 4
#define HS_DIAGCROSS 5
#define HS_DDI_MAX 6

typedef struct _BRUSHOBJ {
  ULONG iSolidColor;  // the colour index of a solid brush, else 0xFFFFFFFF
  PVOID pvRbrush;     // the driver's realization, made on first ask
  FLONG flColorType;
} BRUSHOBJ, *PBRUSHOBJ;

// ---- Colour translation ---------------------------------------------------

#define XO_TRIVIAL 0x00000001
#define XO_TABLE 0x00000002
#define XO_TO_MONO 0x00000004
#define XO_FROM_CMYK 0x00000008
#define XO_DEVICE_ICM 0x00000010
#define XO_HOST_ICM 0x00000020

#define XO_SRCPALETTE 1
#define XO_DESTPALETTE 2
#define XO_DESTDCPALETTE 3

#define PAL_INDEXED 0x00000001
#define PAL_BITFIELDS 0x00000002
#define PAL_RGB 0x00000004
#define PAL_BGR 0x00000008

typedef struct _XLATEOBJ {
  ULONG iUniq;
  FLONG flXlate;
  USHORT iSrcType;
  USHORT iDstType;
  ULONG cEntries;   // entries of pulXlate (XO_TABLE)
  ULONG* pulXlate;  // source index -> destination colour
} XLATEOBJ, *PXLATEOBJ;

// ---- Transforms -----------------------------------------------------------

#define GX_IDENTITY 0
#define GX_OFFSET 1
#define GX_SCALE 2
#define GX_GENERAL 3

#define XF_LTOL 0L
#define XF_INV_LTOL 1L
#define XF_LTOFX 2L
#define XF_INV_FXTOL 3L

typedef struct _XFORML {
  FLOATL eM11;
  FLOATL eM12;
  FLOATL eM21;
  FLOATL eM22;
  FLOATL eDx;
  FLOATL eDy;
} XFORML, *PXFORML;

typedef struct _XFORMOBJ {
  ULONG ulReserved;
} XFORMOBJ, *PXFORMOBJ;

// ---- Line attributes ------------------------------------------------------

#define LA_GEOMETRIC 0x00000001
#define LA_ALTERNATE 0x00000002
#define LA_STARTGAP 0x00000004
#define LA_STYLED 0x00000008

#define JOIN_ROUND 0L
#define JOIN_BEVEL 1L
#define JOIN_MITER 2L
#define ENDCAP_ROUND 0L
#define ENDCAP_SQUARE 1L
#define ENDCAP_BUTT 2L

typedef struct _LINEATTRS {
  FLONG fl;
  ULONG iJoin;
  ULONG iEndCap;
  FLOAT_LONG elWidth;  // a float for geometric lines, else a LONG
  FLOATL eMiterLimit;
  ULONG cstyle;
  FLOAT_LONG* pstyle;
  FLOAT_LONG elStyleState;
} LINEATTRS, *PLINEATTRS;

#define FM_ALTERNATE 1
#define FM_WINDING 2

// ---- Colour adjustment (stretch blits) -------------------------------------

typedef struct tagCOLORADJUSTMENT {
  WORD caSize;
  WORD caFlags;
  WORD caIlluminantIndex;
  WORD caRedGamma;
  WORD caGreenGamma;
  WORD caBlueGamma;
  WORD caReferenceBlack;
  WORD caReferenceWhite;
  SHORT caContrast;
  SHORT caBrightness;
  SHORT caColorfulness;
  SHORT caRedGreenTint;
} COLORADJUSTMENT, *PCOLORADJUSTMENT;
static_assert(sizeof(COLORADJUSTMENT) == 24);

#define COLORONCOLOR 3
#define HALFTONE 4

// ---- Text objects -----------------------------------------------------------

#include "plat/engine_text.h"

// ---- What the driver reports ----------------------------------------------

typedef struct _CIECHROMA {
  LDECI4 x;
  LDECI4 y;
  LDECI4 Y;
} CIECHROMA;

typedef struct _COLORINFO {
  CIECHROMA Red;
  CIECHROMA Green;
  CIECHROMA Blue;
  CIECHROMA Cyan;
  CIECHROMA Magenta;
  CIECHROMA Yellow;
  CIECHROMA AlignmentWhite;
  LDECI4 RedGamma;
  LDECI4 GreenGamma;
  LDECI4 BlueGamma;
  LDECI4 MagentaInCyanDye;
  LDECI4 YellowInCyanDye;
  LDECI4 CyanInMagentaDye;
  LDECI4 YellowInMagentaDye;
  LDECI4 CyanInYellowDye;
  LDECI4 MagentaInYellowDye;
} COLORINFO;
static_assert(sizeof(COLORINFO) == 120);

#define GDI_DRIVER_VERSION 0x4000
#define DT_RASPRINTER 2
#define HT_FLAG_HAS_BLACK_DYE 0x00000002
#define HT_FORMAT_1BPP 0
#define HT_FORMAT_4BPP 2
#define HT_FORMAT_4BPP_IRGB 3
#define HT_FORMAT_8BPP 4
#define HT_FORMAT_16BPP 5
#define HT_FORMAT_24BPP 6
#define HT_FORMAT_32BPP 7

typedef struct _GDIINFO {
  ULONG ulVersion;
  ULONG ulTechnology;
  ULONG ulHorzSize;
  ULONG ulVertSize;
  ULONG ulHorzRes;
  ULONG ulVertRes;
  ULONG cBitsPixel;
  ULONG cPlanes;
  ULONG ulNumColors;
  ULONG flRaster;
  ULONG ulLogPixelsX;
  ULONG ulLogPixelsY;
  ULONG flTextCaps;
  ULONG ulDACRed;
  ULONG ulDACGreen;
  ULONG ulDACBlue;
  ULONG ulAspectX;
  ULONG ulAspectY;
  ULONG ulAspectXY;
  LONG xStyleStep;
  LONG yStyleStep;
  LONG denStyleStep;
  POINTL ptlPhysOffset;
  SIZEL szlPhysSize;
  ULONG ulNumPalReg;
  COLORINFO ciDevice;
  ULONG ulDevicePelsDPI;
  ULONG ulPrimaryOrder;
  ULONG ulHTPatternSize;
  ULONG ulHTOutputFormat;
  ULONG flHTFlags;
  ULONG ulVRefresh;
  ULONG ulBltAlignment;
  ULONG ulPanningHorzRes;
  ULONG ulPanningVertRes;
  ULONG xPanningAlignment;
  ULONG yPanningAlignment;
  ULONG cxHTPat;
  ULONG cyHTPat;
  ULONG pHTPatA;  // 32-bit slots: a printer driver leaves them 0
  ULONG pHTPatB;
  ULONG pHTPatC;
  ULONG flShadeBlend;
  ULONG ulPhysicalPixelCharacteristics;
  ULONG ulPhysicalPixelGamma;
} GDIINFO, *PGDIINFO;
static_assert(sizeof(GDIINFO) == 304);
static_assert(offsetof(GDIINFO, ptlPhysOffset) == 88 && offsetof(GDIINFO, ciDevice) == 108);
static_assert(offsetof(GDIINFO, ulHTPatternSize) == 236);

#define GCAPS_BEZIERS 0x00000001
#define GCAPS_GEOMETRICWIDE 0x00000002
#define GCAPS_ALTERNATEFILL 0x00000004
#define GCAPS_WINDINGFILL 0x00000008
#define GCAPS_HALFTONE 0x00000010
#define GCAPS_OPAQUERECT 0x00000100
#define GCAPS_DONTJOURNAL 0x00002000

typedef struct _DEVINFO {
  FLONG flGraphicsCaps;
  LOGFONTW lfDefaultFont;
  LOGFONTW lfAnsiVarFont;
  LOGFONTW lfAnsiFixFont;
  ULONG cFonts;
  ULONG iDitherFormat;
  USHORT cxDither;
  USHORT cyDither;
  DWORD hpalDefault;  // the HPALETTE in its 32-bit slot (plat_HandleToDword)
  FLONG flGraphicsCaps2;
} DEVINFO, *PDEVINFO;
static_assert(sizeof(DEVINFO) == 300);
static_assert(offsetof(DEVINFO, cFonts) == 280 && offsetof(DEVINFO, hpalDefault) == 292);

// ---- Driver entry ----------------------------------------------------------

#define DDI_DRIVER_VERSION_NT4 0x00020000
#define DDI_DRIVER_VERSION_SP3 0x00020003
#define DDI_DRIVER_VERSION_NT5 0x00030000

#define DRVQUERY_USERMODE 1

// Any driver function; cast to its own signature (PFN_Drv*) before a call.
typedef void (*PFN)(void);

typedef struct _DRVFN {
  ULONG iFunc;
  PFN pfn;
} DRVFN, *PDRVFN;

typedef struct tagDRVENABLEDATA {
  ULONG iDriverVersion;
  ULONG c;
  DRVFN* pdrvfn;
} DRVENABLEDATA, *PDRVENABLEDATA;

// Function indexes of the hooked-function table.
#define INDEX_DrvEnablePDEV 0L
#define INDEX_DrvCompletePDEV 1L
#define INDEX_DrvDisablePDEV 2L
#define INDEX_DrvEnableSurface 3L
#define INDEX_DrvDisableSurface 4L
#define INDEX_DrvResetPDEV 7L
#define INDEX_DrvRealizeBrush 12L
#define INDEX_DrvStrokePath 14L
#define INDEX_DrvFillPath 15L
#define INDEX_DrvStrokeAndFillPath 16L
#define INDEX_DrvBitBlt 18L
#define INDEX_DrvCopyBits 19L
#define INDEX_DrvStretchBlt 20L
#define INDEX_DrvTextOut 23L
#define INDEX_DrvEscape 24L
#define INDEX_DrvQueryFont 26L
#define INDEX_DrvQueryFontTree 27L
#define INDEX_DrvQueryFontData 28L
#define INDEX_DrvSendPage 32L
#define INDEX_DrvStartPage 33L
#define INDEX_DrvEndDoc 34L
#define INDEX_DrvStartDoc 35L
#define INDEX_DrvGetGlyphMode 37L
#define INDEX_DrvQueryAdvanceWidths 53L
#define INDEX_DrvStretchBltROP 69L
#define INDEX_LAST 89L

// DrvEndDoc flag: the document was aborted.
#define ED_ABORTDOC 1

// Signatures of the driver functions the engine calls.
typedef BOOL (*PFN_DrvEnableDriver)(ULONG iEngineVersion, ULONG cj, DRVENABLEDATA* pded);
typedef void (*PFN_DrvDisableDriver)(void);
typedef BOOL (*PFN_DrvQueryDriverInfo)(DWORD dwMode, PVOID pBuffer, DWORD cbBuf, PDWORD pcbNeeded);
typedef DHPDEV (*PFN_DrvEnablePDEV)(void* pdm, LPWSTR pwszLogAddress, ULONG cPat, HSURF* phsurfPatterns,
                                    ULONG cjCaps, ULONG* pdevcaps, ULONG cjDevInfo, DEVINFO* pdi, HDEV hdev,
                                    LPWSTR pwszDeviceName, HANDLE hDriver);
typedef BOOL (*PFN_DrvResetPDEV)(DHPDEV dhpdevOld, DHPDEV dhpdevNew);
typedef void (*PFN_DrvCompletePDEV)(DHPDEV dhpdev, HDEV hdev);
typedef void (*PFN_DrvDisablePDEV)(DHPDEV dhpdev);
typedef HSURF (*PFN_DrvEnableSurface)(DHPDEV dhpdev);
typedef void (*PFN_DrvDisableSurface)(DHPDEV dhpdev);
typedef BOOL (*PFN_DrvStartDoc)(SURFOBJ* pso, LPWSTR pwszDocName, DWORD dwJobId);
typedef BOOL (*PFN_DrvStartPage)(SURFOBJ* pso);
typedef BOOL (*PFN_DrvSendPage)(SURFOBJ* pso);
typedef BOOL (*PFN_DrvEndDoc)(SURFOBJ* pso, FLONG fl);
typedef BOOL (*PFN_DrvRealizeBrush)(BRUSHOBJ* pbo, SURFOBJ* psoTarget, SURFOBJ* psoPattern, SURFOBJ* psoMask,
                                    XLATEOBJ* pxlo, ULONG iHatch);
typedef BOOL (*PFN_DrvStrokePath)(SURFOBJ* pso, PATHOBJ* ppo, CLIPOBJ* pco, XFORMOBJ* pxo, BRUSHOBJ* pbo,
                                  POINTL* pptlBrushOrg, LINEATTRS* plineattrs, MIX mix);
typedef BOOL (*PFN_DrvFillPath)(SURFOBJ* pso, PATHOBJ* ppo, CLIPOBJ* pco, BRUSHOBJ* pbo, POINTL* pptlBrushOrg,
                                MIX mix, FLONG flOptions);
typedef BOOL (*PFN_DrvStrokeAndFillPath)(SURFOBJ* pso, PATHOBJ* ppo, CLIPOBJ* pco, XFORMOBJ* pxo,
                                         BRUSHOBJ* pboStroke, LINEATTRS* plineattrs, BRUSHOBJ* pboFill,
                                         POINTL* pptlBrushOrg, MIX mixFill, FLONG flOptions);

// ---- Engine services -------------------------------------------------------

// Surfaces. A device surface has no bits: drawing on it is recorded
// (plat_EngRecordedCalls) unless the driver draws. A bitmap of formats
// BMF_1BPP..BMF_32BPP has bits; rows are padded to 32 bits and stored
// bottom-up unless BMF_TOPDOWN (a negative lWidth would also ask for that).
PLATAPI HSURF EngCreateDeviceSurface(DHSURF dhsurf, SIZEL sizl, ULONG iFormatCompat);
PLATAPI HBITMAP EngCreateBitmap(SIZEL sizl, LONG lWidth, ULONG iFormat, FLONG fl, PVOID pvBits);
PLATAPI BOOL EngAssociateSurface(HSURF hsurf, HDEV hdev, FLONG flHooks);
PLATAPI BOOL EngDeleteSurface(HSURF hsurf);
PLATAPI SURFOBJ* EngLockSurface(HSURF hsurf);
PLATAPI void EngUnlockSurface(SURFOBJ* pso);
PLATAPI BOOL EngEraseSurface(SURFOBJ* pso, RECTL* prcl, ULONG iColor);

// Palettes. PAL_INDEXED takes cColors entries; PAL_BITFIELDS the three
// masks; PAL_RGB and PAL_BGR nothing more.
PLATAPI HPALETTE EngCreatePalette(ULONG iMode, ULONG cColors, ULONG* pulColors, FLONG flRed, FLONG flGreen,
                                  FLONG flBlue);
PLATAPI BOOL EngDeletePalette(HPALETTE hpal);

// Blits, performed between bitmaps and recorded when the target is a device
// surface. ROP4 codes: low byte the foreground ROP3, next byte the
// background one (0xCCCC copies the source, 0xF0F0 the brush).
PLATAPI BOOL EngBitBlt(SURFOBJ* psoTrg, SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pco, XLATEOBJ* pxlo,
                       RECTL* prclTrg, POINTL* pptlSrc, POINTL* pptlMask, BRUSHOBJ* pbo, POINTL* pptlBrush,
                       ROP4 rop4);
PLATAPI BOOL EngStretchBlt(SURFOBJ* psoDest, SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pco, XLATEOBJ* pxlo,
                           COLORADJUSTMENT* pca, POINTL* pptlHTOrg, RECTL* prclDest, RECTL* prclSrc,
                           POINTL* pptlMask, ULONG iMode);
PLATAPI BOOL EngCopyBits(SURFOBJ* psoDest, SURFOBJ* psoSrc, CLIPOBJ* pco, XLATEOBJ* pxlo, RECTL* prclDest,
                         POINTL* pptlSrc);

// Drawing a driver leaves to the engine: recorded on device surfaces
// (plat_EngRecordedCalls, the target the drawing's bounds within the clip);
// on bitmaps they are not drawn (FALSE, ERROR_NOT_SUPPORTED).
PLATAPI BOOL EngStrokePath(SURFOBJ* pso, PATHOBJ* ppo, CLIPOBJ* pco, XFORMOBJ* pxo, BRUSHOBJ* pbo,
                           POINTL* pptlBrushOrg, LINEATTRS* plineattrs, MIX mix);
PLATAPI BOOL EngFillPath(SURFOBJ* pso, PATHOBJ* ppo, CLIPOBJ* pco, BRUSHOBJ* pbo, POINTL* pptlBrushOrg,
                         MIX mix, FLONG flOptions);
PLATAPI BOOL EngStrokeAndFillPath(SURFOBJ* pso, PATHOBJ* ppo, CLIPOBJ* pco, XFORMOBJ* pxo,
                                  BRUSHOBJ* pboStroke, LINEATTRS* plineattrs, BRUSHOBJ* pboFill,
                                  POINTL* pptlBrushOrg, MIX mixFill, FLONG flOptions);
PLATAPI BOOL EngTextOut(SURFOBJ* pso, STROBJ* pstro, FONTOBJ* pfo, CLIPOBJ* pco, RECTL* prclExtra,
                        RECTL* prclOpaque, BRUSHOBJ* pboFore, BRUSHOBJ* pboOpaque, POINTL* pptlOrg, MIX mix);

#define FP_ALTERNATEMODE 1L
#define FP_WINDINGMODE 2L

// Paths.
PLATAPI void EngDeletePath(PATHOBJ* ppo);
PLATAPI void PATHOBJ_vEnumStart(PATHOBJ* ppo);
PLATAPI BOOL PATHOBJ_bEnum(PATHOBJ* ppo, PATHDATA* ppd);
PLATAPI void PATHOBJ_vGetBounds(PATHOBJ* ppo, PRECTFX prectfx);

// Brushes.
PLATAPI PVOID BRUSHOBJ_pvAllocRbrush(BRUSHOBJ* pbo, ULONG cj);
PLATAPI PVOID BRUSHOBJ_pvGetRbrush(BRUSHOBJ* pbo);
PLATAPI ULONG BRUSHOBJ_ulGetBrushColor(BRUSHOBJ* pbo);

// Colour translation.
PLATAPI ULONG XLATEOBJ_iXlate(XLATEOBJ* pxlo, ULONG iColor);
PLATAPI ULONG XLATEOBJ_cGetPalette(XLATEOBJ* pxlo, ULONG iPal, ULONG cPal, ULONG* pPal);

// Clip regions.
PLATAPI ULONG CLIPOBJ_cEnumStart(CLIPOBJ* pco, BOOL bAll, ULONG iType, ULONG iDirection, ULONG cLimit);
PLATAPI BOOL CLIPOBJ_bEnum(CLIPOBJ* pco, ULONG cj, ULONG* pul);
PLATAPI PATHOBJ* CLIPOBJ_ppoGetPath(CLIPOBJ* pco);

// Transforms.
PLATAPI ULONG XFORMOBJ_iGetXform(XFORMOBJ* pxo, XFORML* pxform);
PLATAPI BOOL XFORMOBJ_bApplyXform(XFORMOBJ* pxo, ULONG iMode, ULONG cPoints, PVOID pvIn, PVOID pvOut);
