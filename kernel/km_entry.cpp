// The kernel build's entry: DrvEnableDriver and the table of hooked
// functions, each a forwarder to its DDI_ handler. The engine reaches the
// driver only through this table; nothing else is exported.
#include "km_ddi.h"
#include "settings/ddm_access.h"

HSEMAPHORE hDddSemaphoreKm = nullptr;
HSEMAPHORE hFontNameSemaphore = nullptr;

namespace {

DHPDEV DrvEnablePDEV(void* pdm, LPWSTR logAddress, ULONG cPat, HSURF* patterns, ULONG cjCaps, ULONG* devCaps,
                     ULONG cjDevInfo, DEVINFO* devInfo, HDEV hdev, LPWSTR deviceName, HANDLE hDriver) {
  return DDI_DrvEnablePDEV(pdm, logAddress, cPat, patterns, cjCaps, devCaps, cjDevInfo, devInfo, hdev,
                           deviceName, hDriver);
}
BOOL DrvResetPDEV(DHPDEV oldPdev, DHPDEV newPdev) { return DDI_DrvResetPDEV(oldPdev, newPdev); }
void DrvCompletePDEV(DHPDEV dhpdev, HDEV hdev) { DDI_DrvCompletePDEV(dhpdev, hdev); }
void DrvDisablePDEV(DHPDEV dhpdev) { DDI_DrvDisablePDEV(dhpdev); }
HSURF DrvEnableSurface(DHPDEV dhpdev) { return DDI_DrvEnableSurface(dhpdev); }
void DrvDisableSurface(DHPDEV dhpdev) { DDI_DrvDisableSurface(dhpdev); }
BOOL DrvBitBlt(SURFOBJ* psoTrg, SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pco, XLATEOBJ* pxlo,
               RECTL* prclTrg, POINTL* pptlSrc, POINTL* pptlMask, BRUSHOBJ* pbo, POINTL* pptlBrush,
               ROP4 rop4) {
  return DDI_DrvBitBlt(psoTrg, psoSrc, psoMask, pco, pxlo, prclTrg, pptlSrc, pptlMask, pbo, pptlBrush, rop4);
}
BOOL DrvStretchBlt(SURFOBJ* psoDest, SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pco, XLATEOBJ* pxlo,
                   COLORADJUSTMENT* pca, POINTL* pptlHTOrg, RECTL* prclDest, RECTL* prclSrc, POINTL* pptlMask,
                   ULONG iMode) {
  return DDI_DrvStretchBlt(psoDest, psoSrc, psoMask, pco, pxlo, pca, pptlHTOrg, prclDest, prclSrc, pptlMask,
                           iMode);
}
BOOL DrvCopyBits(SURFOBJ* psoDest, SURFOBJ* psoSrc, CLIPOBJ* pco, XLATEOBJ* pxlo, RECTL* prclDest,
                 POINTL* pptlSrc) {
  return DDI_DrvCopyBits(psoDest, psoSrc, pco, pxlo, prclDest, pptlSrc);
}
BOOL DrvTextOut(SURFOBJ* pso, STROBJ* pstro, FONTOBJ* pfo, CLIPOBJ* pco, RECTL* prclExtra, RECTL* prclOpaque,
                BRUSHOBJ* pboFore, BRUSHOBJ* pboOpaque, POINTL* pptlOrg, MIX mix) {
  return DDI_DrvTextOut(pso, pstro, pfo, pco, prclExtra, prclOpaque, pboFore, pboOpaque, pptlOrg, mix);
}
IFIMETRICS* DrvQueryFont(DHPDEV dhpdev, ULONG_PTR iFile, ULONG iFace, ULONG_PTR* pid) {
  return DDI_DrvQueryFont(dhpdev, iFile, iFace, pid);
}
PVOID DrvQueryFontTree(DHPDEV dhpdev, ULONG_PTR iFile, ULONG iFace, ULONG iMode, ULONG_PTR* pid) {
  return DDI_DrvQueryFontTree(dhpdev, iFile, iFace, iMode, pid);
}
LONG DrvQueryFontData(DHPDEV dhpdev, FONTOBJ* pfo, ULONG iMode, HGLYPH hg, GLYPHDATA* pgd, PVOID pv,
                      ULONG cjSize) {
  return DDI_DrvQueryFontData(dhpdev, pfo, iMode, hg, pgd, pv, cjSize);
}
BOOL DrvQueryAdvanceWidths(DHPDEV dhpdev, FONTOBJ* pfo, ULONG iMode, HGLYPH* phg, PVOID pvWidths,
                           ULONG cGlyphs) {
  return DDI_DrvQueryAdvanceWidths(dhpdev, pfo, iMode, phg, pvWidths, cGlyphs);
}
BOOL DrvSendPage(SURFOBJ* pso) { return DDI_DrvSendPage(pso); }
BOOL DrvStrokePath(SURFOBJ* pso, PATHOBJ* ppo, CLIPOBJ* pco, XFORMOBJ* pxo, BRUSHOBJ* pbo,
                   POINTL* pptlBrushOrg, LINEATTRS* plineattrs, MIX mix) {
  return DDI_DrvStrokePath(pso, ppo, pco, pxo, pbo, pptlBrushOrg, plineattrs, mix);
}
BOOL DrvFillPath(SURFOBJ* pso, PATHOBJ* ppo, CLIPOBJ* pco, BRUSHOBJ* pbo, POINTL* pptlBrushOrg, MIX mix,
                 FLONG flOptions) {
  return DDI_DrvFillPath(pso, ppo, pco, pbo, pptlBrushOrg, mix, flOptions);
}
BOOL DrvStrokeAndFillPath(SURFOBJ* pso, PATHOBJ* ppo, CLIPOBJ* pco, XFORMOBJ* pxo, BRUSHOBJ* pboStroke,
                          LINEATTRS* plineattrs, BRUSHOBJ* pboFill, POINTL* pptlBrushOrg, MIX mixFill,
                          FLONG flOptions) {
  return DDI_DrvStrokeAndFillPath(pso, ppo, pco, pxo, pboStroke, plineattrs, pboFill, pptlBrushOrg, mixFill,
                                  flOptions);
}
BOOL DrvRealizeBrush(BRUSHOBJ* pbo, SURFOBJ* target, SURFOBJ* pattern, SURFOBJ* mask, XLATEOBJ* xlo,
                     ULONG hatch) {
  return DDI_DrvRealizeBrush(pbo, target, pattern, mask, xlo, hatch);
}
BOOL DrvStartPage(SURFOBJ* pso) { return DDI_DrvStartPage(pso); }
BOOL DrvStartDoc(SURFOBJ* pso, LPWSTR pwszDocName, DWORD dwJobId) {
  return DDI_DrvStartDoc(pso, pwszDocName, dwJobId);
}
ULONG DrvEscape(SURFOBJ* pso, ULONG iEsc, ULONG cjIn, PVOID pvIn, ULONG cjOut, PVOID pvOut) {
  return DDI_DrvEscape(pso, iEsc, cjIn, pvIn, cjOut, pvOut);
}
BOOL DrvEndDoc(SURFOBJ* pso, FLONG fl) { return DDI_DrvEndDoc(pso, fl); }
ULONG DrvGetGlyphMode(DHPDEV dhpdev, FONTOBJ* pfo) { return DDI_DrvGetGlyphMode(dhpdev, pfo); }

template <class F>
PFN fn(F f) {
  return (PFN)(void*)f;
}

// The hooked functions in the order the engine is given them.
const DRVFN gadrvfn[] = {
    {INDEX_DrvEnablePDEV, fn(&DrvEnablePDEV)},
    {INDEX_DrvResetPDEV, fn(&DrvResetPDEV)},
    {INDEX_DrvCompletePDEV, fn(&DrvCompletePDEV)},
    {INDEX_DrvDisablePDEV, fn(&DrvDisablePDEV)},
    {INDEX_DrvEnableSurface, fn(&DrvEnableSurface)},
    {INDEX_DrvDisableSurface, fn(&DrvDisableSurface)},
    {INDEX_DrvBitBlt, fn(&DrvBitBlt)},
    {INDEX_DrvStretchBlt, fn(&DrvStretchBlt)},
    {INDEX_DrvCopyBits, fn(&DrvCopyBits)},
    {INDEX_DrvTextOut, fn(&DrvTextOut)},
    {INDEX_DrvQueryFont, fn(&DrvQueryFont)},
    {INDEX_DrvQueryFontTree, fn(&DrvQueryFontTree)},
    {INDEX_DrvQueryFontData, fn(&DrvQueryFontData)},
    {INDEX_DrvQueryAdvanceWidths, fn(&DrvQueryAdvanceWidths)},
    {INDEX_DrvSendPage, fn(&DrvSendPage)},
    {INDEX_DrvStrokePath, fn(&DrvStrokePath)},
    {INDEX_DrvFillPath, fn(&DrvFillPath)},
    {INDEX_DrvStrokeAndFillPath, fn(&DrvStrokeAndFillPath)},
    {INDEX_DrvRealizeBrush, fn(&DrvRealizeBrush)},
    {INDEX_DrvStartPage, fn(&DrvStartPage)},
    {INDEX_DrvStartDoc, fn(&DrvStartDoc)},
    {INDEX_DrvEscape, fn(&DrvEscape)},
    {INDEX_DrvEndDoc, fn(&DrvEndDoc)},
    {INDEX_DrvGetGlyphMode, fn(&DrvGetGlyphMode)},
};
constexpr ULONG kFunctionCount = sizeof gadrvfn / sizeof gadrvfn[0];
static_assert(kFunctionCount == 24);

}  // namespace

DRVEXPORT BOOL DrvEnableDriver(ULONG iEngineVersion, ULONG cj, DRVENABLEDATA* pded) {
  // The record's real size in this build decides, so a buffer that could not
  // hold the table pointer is refused.
  if (iEngineVersion < DDI_DRIVER_VERSION_NT4 || cj < sizeof(DRVENABLEDATA) || !pded) {
    EngSetLastError(ERROR_BAD_DRIVER_LEVEL);
    return FALSE;
  }
  pded->iDriverVersion = DDI_DRIVER_VERSION_NT4;
  pded->c = kFunctionCount;
  pded->pdrvfn = (DRVFN*)gadrvfn;
  // Settings are read and written by the accessor linked into this module.
  ddm_AccessUseLinked(TRUE);
  // The engine may enable the driver again without unloading it: the
  // semaphores are made once.
  if (!hDddSemaphoreKm) hDddSemaphoreKm = EngCreateSemaphore();
  if (!hFontNameSemaphore) hFontNameSemaphore = EngCreateSemaphore();
  if (!hDddSemaphoreKm || !hFontNameSemaphore) return FALSE;
  return EnableDriverDeviceFonts();
}
