// The DDI handlers of the kernel build: DrvEnableDriver hands the engine a
// table of 24 exported-style forwarders, each calling the DDI_ handler of
// the same name. Handlers of parts not built yet answer from standins.cpp.
#pragma once
#include "km_pdev.h"

typedef ULONG HGLYPH;

// The engine-wide semaphores DrvEnableDriver creates: the opening of
// device-data files and the cached device-font names.
extern HSEMAPHORE hDddSemaphoreKm;
extern HSEMAPHORE hFontNameSemaphore;

DHPDEV DDI_DrvEnablePDEV(void* pdm, LPWSTR logAddress, ULONG cPat, HSURF* patterns, ULONG cjCaps,
                         ULONG* devCaps, ULONG cjDevInfo, DEVINFO* devInfo, HDEV hdev, LPWSTR deviceName,
                         HANDLE hDriver);
BOOL DDI_DrvResetPDEV(DHPDEV oldPdev, DHPDEV newPdev);
void DDI_DrvCompletePDEV(DHPDEV dhpdev, HDEV hdev);
void DDI_DrvDisablePDEV(DHPDEV dhpdev);
HSURF DDI_DrvEnableSurface(DHPDEV dhpdev);
void DDI_DrvDisableSurface(DHPDEV dhpdev);
BOOL DDI_DrvBitBlt(SURFOBJ* psoTrg, SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pco, XLATEOBJ* pxlo,
                   RECTL* prclTrg, POINTL* pptlSrc, POINTL* pptlMask, BRUSHOBJ* pbo, POINTL* pptlBrush,
                   ROP4 rop4);
BOOL DDI_DrvStretchBlt(SURFOBJ* psoDest, SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pco, XLATEOBJ* pxlo,
                       COLORADJUSTMENT* pca, POINTL* pptlHTOrg, RECTL* prclDest, RECTL* prclSrc,
                       POINTL* pptlMask, ULONG iMode);
BOOL DDI_DrvCopyBits(SURFOBJ* psoDest, SURFOBJ* psoSrc, CLIPOBJ* pco, XLATEOBJ* pxlo, RECTL* prclDest,
                     POINTL* pptlSrc);
BOOL DDI_DrvTextOut(SURFOBJ* pso, STROBJ* pstro, FONTOBJ* pfo, CLIPOBJ* pco, RECTL* prclExtra,
                    RECTL* prclOpaque, BRUSHOBJ* pboFore, BRUSHOBJ* pboOpaque, POINTL* pptlOrg, MIX mix);
IFIMETRICS* DDI_DrvQueryFont(DHPDEV dhpdev, ULONG_PTR iFile, ULONG iFace, ULONG_PTR* pid);
PVOID DDI_DrvQueryFontTree(DHPDEV dhpdev, ULONG_PTR iFile, ULONG iFace, ULONG iMode, ULONG_PTR* pid);
LONG DDI_DrvQueryFontData(DHPDEV dhpdev, FONTOBJ* pfo, ULONG iMode, HGLYPH hg, GLYPHDATA* pgd, PVOID pv,
                          ULONG cjSize);
BOOL DDI_DrvQueryAdvanceWidths(DHPDEV dhpdev, FONTOBJ* pfo, ULONG iMode, HGLYPH* phg, PVOID pvWidths,
                               ULONG cGlyphs);
BOOL DDI_DrvSendPage(SURFOBJ* pso);
BOOL DDI_DrvStrokePath(SURFOBJ* pso, PATHOBJ* ppo, CLIPOBJ* pco, XFORMOBJ* pxo, BRUSHOBJ* pbo,
                       POINTL* pptlBrushOrg, LINEATTRS* plineattrs, MIX mix);
BOOL DDI_DrvFillPath(SURFOBJ* pso, PATHOBJ* ppo, CLIPOBJ* pco, BRUSHOBJ* pbo, POINTL* pptlBrushOrg, MIX mix,
                     FLONG flOptions);
BOOL DDI_DrvStrokeAndFillPath(SURFOBJ* pso, PATHOBJ* ppo, CLIPOBJ* pco, XFORMOBJ* pxo, BRUSHOBJ* pboStroke,
                              LINEATTRS* plineattrs, BRUSHOBJ* pboFill, POINTL* pptlBrushOrg, MIX mixFill,
                              FLONG flOptions);
BOOL DDI_DrvRealizeBrush(BRUSHOBJ* pbo, SURFOBJ* target, SURFOBJ* pattern, SURFOBJ* mask, XLATEOBJ* xlo,
                         ULONG hatch);
BOOL DDI_DrvStartPage(SURFOBJ* pso);
BOOL DDI_DrvStartDoc(SURFOBJ* pso, LPWSTR pwszDocName, DWORD dwJobId);
ULONG DDI_DrvEscape(SURFOBJ* pso, ULONG iEsc, ULONG cjIn, PVOID pvIn, ULONG cjOut, PVOID pvOut);
BOOL DDI_DrvEndDoc(SURFOBJ* pso, FLONG fl);
ULONG DDI_DrvGetGlyphMode(DHPDEV dhpdev, FONTOBJ* pfo);

// The driver's entry: fills the engine's table (version 0x20000, 24
// functions) and creates the driver-wide semaphores. An engine below
// 0x20000 or a record smaller than DRVENABLEDATA: error 119, FALSE.
DRVEXPORT BOOL DrvEnableDriver(ULONG iEngineVersion, ULONG cj, DRVENABLEDATA* pded);

// The device fonts shared by every PDEV (built with the kernel text code).
BOOL EnableDriverDeviceFonts(void);
// The image-link state of a PDEV (built with the kernel image code).
BOOL km_ImageLinkCreate(PDEV* pdev);
void km_ImageLinkFree(PDEV* pdev);
