// The downloaded-font cache of a PDEV: which PCL XL fonts are on the printer
// during the current page, and which glyph (TrueType glyph index or engine
// glyph handle) each of their character codes stands for.
//
// Fonts are kept most recently used first. Codes of a font are given out
// from 0 in the order its glyphs are first used; an ordinary font has room
// for 1024 codes, and the text code removes and downloads it again before a
// string would need its 1024th (xlfont_CheckOverflow). A large font (made
// for a string of 1024 or more glyphs) keeps its codes in a table of its own
// of the size it was made with and never overflows.
//
// Emptying the cache (every page end and the document end) writes a
// RemoveFont for each font, from the least to the most recently used.
// Removing the last font also resets the font part of the writer's state
// cache, so the next text sets its font again even under the same name.
#pragma once
#include "plat/win.h"

struct PDEV;

#define XLFONT_NAME_MAX 94     // characters of a font name, without the NUL
#define XLFONT_CODES 1024      // codes of an ordinary font
#define XLFONT_KIND_OUTLINE 1  // TrueType outline download
#define XLFONT_KIND_BITMAP 2   // bitmap download

struct XlFontEntry {
  XlFontEntry* next;  // the next less recently used font
  char name[XLFONT_NAME_MAX + 1];
  BYTE kind;
  WORD codeCount;             // codes given out
  WORD glyphs[XLFONT_CODES];  // glyph of code i (ordinary font)
  DWORD large;                // 1: the codes live in `outside`
  WORD capacity;              // 1024, or the number of characters of a large font
  WORD* outside;              // capacity glyphs of a large font
};

void xlfont_InitCache(PDEV* pdev);
// 0, or -1 when a RemoveFont cannot be written (the fonts not yet removed
// stay in the cache).
int xlfont_DeleteCache(PDEV* pdev);
// Removes the least recently used font; 0 or -1 (empty cache, write failure).
int xlfont_DeleteLastFont(PDEV* pdev);
// 0, or -1 when the cache is empty, has no font of that name, or RemoveFont
// cannot be written (the entry has left the cache all the same).
int xlfont_DeleteFont(PDEV* pdev, const char* name);
// Makes the font of that name the most recently used (*exists 1) or
// registers it (*exists 0); -1 when memory runs out (nothing registered).
int xlfont_CheckAndAddFont(PDEV* pdev, BYTE kind, DWORD large, WORD numChars, const char* name,
                           DWORD* exists);
// 1 when the font is known, not large, and its codes plus `glyphCount`
// reach 1024; else 0.
int xlfont_CheckOverflow(PDEV* pdev, const char* name, DWORD glyphCount);
// The code of a glyph in the font of that name: the one it has (*exists 1)
// or the next free one (*exists 0). -1 (code 0) when the cache is empty or
// has no font of that name, or when a large font has no free code left.
int xlfont_CheckAndAddGlyphID(PDEV* pdev, WORD glyph, WORD* code, const char* name, DWORD* exists);
// Gives back the code just given out to a glyph that could not be sent, so
// that no later string takes it as downloaded: 0, or -1 when `code` is not
// the font's last code given out (nothing changes).
int xlfont_ReleaseGlyphID(PDEV* pdev, WORD code, const char* name);
// Resets the font part of the writer's state cache.
void xlfont_InitXLCGS(PDEV* pdev);
