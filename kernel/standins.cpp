// Stand-ins for the kernel build's handlers and services of parts built
// later (drawing, fonts, pages, documents, escapes). Each keeps its
// contract with a neutral answer: a DDI entry fails with error 87
// (ERROR_INVALID_PARAMETER), the driver-wide device fonts are a no-op. The
// change that builds the real function deletes its stand-in here.
#include "job/crop_marks.h"
#include "job/job_services.h"
#include "km_codepage.h"
#include "km_ddi.h"
#include "services.h"

namespace {
template <class R>
R refuse(R r) {
  EngSetLastError(ERROR_INVALID_PARAMETER);
  return r;
}
}  // namespace

BOOL EnableDriverDeviceFonts(void) { return TRUE; }

BOOL DDI_DrvTextOut(SURFOBJ*, STROBJ*, FONTOBJ*, CLIPOBJ*, RECTL*, RECTL*, BRUSHOBJ*, BRUSHOBJ*, POINTL*,
                    MIX) {
  return refuse<BOOL>(FALSE);
}
IFIMETRICS* DDI_DrvQueryFont(DHPDEV, ULONG_PTR, ULONG, ULONG_PTR*) { return refuse<IFIMETRICS*>(nullptr); }
PVOID DDI_DrvQueryFontTree(DHPDEV, ULONG_PTR, ULONG, ULONG, ULONG_PTR*) { return refuse<PVOID>(nullptr); }
LONG DDI_DrvQueryFontData(DHPDEV, FONTOBJ*, ULONG, HGLYPH, GLYPHDATA*, PVOID, ULONG) {
  return refuse<LONG>(-1);
}
BOOL DDI_DrvQueryAdvanceWidths(DHPDEV, FONTOBJ*, ULONG, HGLYPH*, PVOID, ULONG) { return refuse<BOOL>(FALSE); }
ULONG DDI_DrvGetGlyphMode(DHPDEV, FONTOBJ*) { return refuse<ULONG>(0); }
// Device fonts of a PDEV: none yet.
INT EnablePDEVDeviceFonts(PDEV* pdev) {
  (void)pdev;
  return 0;
}
INT FontID2FontIndex(PDEV* pdev, DWORD fontId) {
  (void)pdev;
  (void)fontId;
  return -1;
}

// Job control's steps the kernel build has no drawing for yet: the fax
// cover sheet writes nothing; the device-font alias set comes with the
// kernel text code.
INT _faxctrl_SendSheetPage(JobState* job, BYTE* record) {
  (void)record;
  return job ? 0 : -1;
}
INT common_set_Fontset(INT set) {
  (void)set;
  return 0;
}

// The engine's ANSI code page, as the kernel text code will ask it.
UINT MyGetACP(void) {
  USHORT oem = 0, ansi = 0;
  EngGetCurrentCodePage(&oem, &ansi);
  return ansi;
}
