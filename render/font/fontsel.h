// Choosing the device font that prints a TrueType font when the user asks
// for substitution.
//
// common_selectSubstFont looks the face up in the TrueType substitution
// table (cached in the PDEV's slot) and scores the device fonts: +2 for the
// device font whose face is the substitute's name, then the character-set
// nearness, then weight and italics; the first device font with the best
// score wins. common_selectDevFont (after it finds nothing) scores by the
// same character set, then the face name through the font alias groups
// (a wanted face joins the first group one of whose names equals it in
// their common length, ignoring case), then pitch and family (skipped when
// the face name raised the best score by 2 or more), then weight and
// italics. Each scoring step but the face-name and substitute steps applies
// only to the fonts that hold the best score when it starts.
//
// Answers: 2 found (index set), 1 not found, 3 out of memory, 4 no
// IFIMETRICS, 5 bad argument or a scoring step failed.
//
// Three alias tables exist; common_set_Fontset chooses the one in force for
// the process (font set 1 until a selection; job control selects 2 at every
// job start). The Japanese names of font sets 0 and 1 are kept as their
// Shift-JIS bytes, each byte widened through code page 1252, the form in
// which they equal device faces read with that code page.
#pragma once
#include "plat/engine.h"
#include "plat/win.h"
#include "qfm.h"

#define FONTSEL_FOUND 2
#define FONTSEL_NOTFOUND 1
#define FONTSEL_NOMEMORY 3
#define FONTSEL_NOIFI 4
#define FONTSEL_BADARG 5

// 1, or 0 for a font set other than 0 to 2 (the selection stays).
INT common_set_Fontset(INT set);

INT common_selectSubstFont(LPWSTR* substTable, FONTOBJ* pfo, LPCWSTR face, HANDLE printer, HDEV hdev,
                           ULONG count, DEVFONTINFO** list, ULONG* index);
INT common_selectDevFont(LPWSTR* substTable, FONTOBJ* pfo, LPCWSTR face, HANDLE printer, HDEV hdev,
                         ULONG count, DEVFONTINFO** list, ULONG* index);

// ---- scoring (each step 1, or 0 for a missing argument or a device font
// without a face name) ----
struct FontScores {
  BYTE* score;  // one per device font
  BYTE best;
};
INT scoreSubstFonts(FontScores* s, ULONG count, DEVFONTINFO** list, LPCWSTR substName);
INT scoreSameCharsetFonts(FontScores* s, ULONG count, DEVFONTINFO** list, BYTE charSet);
INT scoreNearCharsetFonts(FontScores* s, ULONG count, DEVFONTINFO** list, BYTE charSet);
INT scoreFaceName(FontScores* s, ULONG count, DEVFONTINFO** list, LPCWSTR face);
INT scorePitchAndFamily(FontScores* s, ULONG count, DEVFONTINFO** list, LPCWSTR face, BYTE pitchAndFamily);
INT scoreItalicsAndBold(FontScores* s, ULONG count, DEVFONTINFO** list, WORD weight, BOOL italic);
BYTE scoreCharset(BYTE device, BYTE wanted);
BYTE scoreNearCharset(BYTE device, BYTE wanted);
// group: the wanted face's alias group (the group count for none).
BYTE scoreNames(LPCWSTR deviceFace, LPCWSTR wanted, INT group);
BYTE scorePAndF(LPCWSTR wanted, BYTE devicePitchAndFamily, BYTE wantedPitchAndFamily);
BYTE scoreIAndB(WORD deviceWeight, WORD wantedWeight, BYTE deviceItalic, BOOL italicWanted);
// 1 when `face` matches a name of the alias group.
INT aliasFace(LPCWSTR face, INT group);
// The wanted face's alias group in the table in force; the group count when
// none holds it.
INT aliasGroupOf(LPCWSTR face);
// type 1: *count = the groups of the table in force; type 2: *name = the
// name at `index` of `group` (null at the group's end). 1, or 0 when the
// table ends before the group.
INT aliasTableFuncs(INT type, INT* count, INT group, INT index, const WCHAR** name);
// Equal ignoring case in the first n characters, n the shorter length.
BOOL compareLimitStringL(LPCWSTR a, LPCWSTR b);
