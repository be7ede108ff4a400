// Device fonts: the printer's resident fonts offered to applications.
//
// When a PDEV is enabled every device-font record of the device data gets a
// DEVFONTINFO description (qfm.h), and every registered one (qfm.h says
// which) an NTFM: the engine's metrics of the font (IFIMETRICS with its
// names and simulations, 256 widths, kerning pairs) and a copy of its QFM
// block with a width reader over it. The engine's face index is the
// position in the NTFM list plus 1; a PDEV without device-font records, or
// whose records cannot be turned into NTFMs, has no device fonts.
//
// The engine's queries answer from the NTFMs: DrvQueryFont the IFIMETRICS,
// DrvQueryFontTree the kerning pairs or the glyph set (a Shift-JIS face the
// glyph-set resource 6 of type 260 of the resource file, any other the
// 256-code default glyph set of the ANSI code page, made when the driver is
// enabled; the resource's made on first use; both kept once per process and
// guarded by hGlyphSetSemaphore), DrvQueryAdvanceWidths and
// DrvQueryFontData the widths of the width reader scaled by the font's
// transform, in whole device pixels (28.4 with the low 4 bits cleared).
// The device metrics' leading follows the em in whole points, rounded.
// A face index outside 1..registered count fails with
// ERROR_INVALID_PARAMETER.
//
// NTFM metrics from the QFM: units per em 1000; weights of 0 or above 1000
// report 400; an average width of 0 is the rounded mean of the widths from
// the first to the last character; a width with bit 15 set counts as 0; a
// font without a width table has its maximum width everywhere (half of it
// for the double-byte character sets 128, 129, 134, 136). Every table of
// the QFM is read within the block.
#pragma once
#include "plat/engine.h"
#include "plat/win.h"
#include "qfm.h"

struct PDEV;

#define NTFM_VERSION 0x10000
#define GLYPHSET_RESOURCE_TYPE 260
#define GLYPHSET_RESOURCE_NAME 6

// One registered device font, one PDEV-heap block: this header, then the
// IFIMETRICS (with names and simulations), the kerning pairs and the QFM
// copy at the positions it records.
struct NTFM {
  DWORD version;  // NTFM_VERSION
  DWORD size;     // the whole block
  DWORD ifiOffset;
  DWORD kernCount;
  DWORD kernOffset;  // 0 without pairs
  DWORD qfmSize;
  DWORD qfmOffset;
  DWORD unused;
  DWORD fontId;
  BYTE metrics[QFM_METRICS_SIZE];  // the QFM's metrics block
  DWORD readerOk;                  // 1 when the width reader could be set up
  YnlFontInfo reader;              // over the QFM copy's body
  WORD widths[256];
};

inline IFIMETRICS* ntfm_Ifi(NTFM* n) { return n ? (IFIMETRICS*)((BYTE*)n + n->ifiOffset) : nullptr; }
inline FD_KERNINGPAIR* ntfm_Kern(NTFM* n) {
  return n && n->kernOffset ? (FD_KERNINGPAIR*)((BYTE*)n + n->kernOffset) : nullptr;
}
inline BYTE* ntfm_Qfm(NTFM* n) { return n ? (BYTE*)n + n->qfmOffset : nullptr; }

// From DrvEnableDriver and DrvDisableDriver. Where devfont_GlyphSetAtEnable
// says so, enabling makes the default glyph set (FALSE when it cannot be
// made); else the first query makes it.
BOOL EnableDriverDeviceFonts(void);
// Per build: TRUE in ombrgr, which holds the glyph set from the driver's
// start to its end; FALSE in the kernel build, which the engine never tells
// of the driver's end and which gives the set up with its last PDEV.
BOOL devfont_GlyphSetAtEnable(void);
void DisableDriverDeviceFonts(void);
// Frees the glyph sets shared by the PDEVs (made again when next asked):
// the kernel build, which the engine never tells of a driver's end, calls it
// when its last PDEV is disabled.
void ReleaseDriverGlyphSets(void);
// Builds the PDEV's device-font fields: 1, or 0 when there are none.
INT EnablePDEVDeviceFonts(PDEV* pdev);
BOOL EnumQFM2NTFM_DEVFONTINFO(PDEV* pdev, const WORD* registered, const WORD* all);
// A new NTFM on the PDEV heap (free with HeapFree), or null.
NTFM* pntfmConvertQfmToNtm(PDEV* pdev, const BYTE* qfm, DWORD size);
// The glyph set of a face (1-based), or null.
FD_GLYPHSET* GetYNLGlyphSet(PDEV* pdev, ULONG face);
// The 0-based position of the device font with that ID, -1 when none has
// it, 0 when a record cannot be loaded.
INT FontID2FontIndex(PDEV* pdev, DWORD fontId);
// The installed TrueType families: global memory, each name ended by NUL,
// the list by an empty name; null when none can be listed. Per build:
// ombrgr enumerates the fonts (hdev unused), the kernel build reads the
// list file of its printer interface (kernel/km_text.h).
LPWSTR GetSystemTrueTypeFontFamilyList(HDEV hdev);
// Integer length of (a, b): the smallest h not below max(|a|, |b|) with
// h * h >= a * a + b * b.
LONG iHipot(LONG a, LONG b);

extern CRITICAL_SECTION hGlyphSetSemaphore;

// The engine's font queries.
PIFIMETRICS DDI_DrvQueryFont(DHPDEV dhpdev, ULONG_PTR iFile, ULONG iFace, ULONG_PTR* pid);
PVOID DDI_DrvQueryFontTree(DHPDEV dhpdev, ULONG_PTR iFile, ULONG iFace, ULONG iMode, ULONG_PTR* pid);
LONG DDI_DrvQueryFontData(DHPDEV dhpdev, FONTOBJ* pfo, ULONG iMode, HGLYPH hg, GLYPHDATA* pgd, PVOID pv,
                          ULONG cjSize);
BOOL DDI_DrvQueryAdvanceWidths(DHPDEV dhpdev, FONTOBJ* pfo, ULONG iMode, HGLYPH* phg, PVOID pvWidths,
                               ULONG cGlyphs);
