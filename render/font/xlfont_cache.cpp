// The downloaded-font cache; see xlfont_cache.h.
#include "xlfont_cache.h"

#include <cstring>

#include "ddi/graph.h"
#include "ddi/pdev.h"
#include "xl_ops.h"

namespace {

XlFontEntry* findFont(PDEV* pdev, const char* name, XlFontEntry** prev) {
  XlFontEntry* before = nullptr;
  for (XlFontEntry* e = pdev->pFontCache; e; before = e, e = e->next) {
    if (std::strcmp(e->name, name) == 0) {
      if (prev) *prev = before;
      return e;
    }
  }
  return nullptr;
}

void freeEntry(XlFontEntry* e) {
  if (e->outside) GlobalFree((HGLOBAL)e->outside);
  GlobalFree((HGLOBAL)e);
}

int removeFont(PDEV* pdev, const char* name) {
  XlWriter* w = Graph_Writer(pdev);
  if (!w) return -1;
  return xl_RemoveFont(w, (uint32_t)std::strlen(name), reinterpret_cast<const uint8_t*>(name));
}

}  // namespace

void xlfont_InitCache(PDEV* pdev) {
  if (!pdev) return;
  pdev->wFontCount = 0;
  pdev->pFontCache = nullptr;
}

void xlfont_InitXLCGS(PDEV* pdev) {
  if (pdev && Graph_Writer(pdev)) xl_initfontcgs(Graph_Writer(pdev));
}

int xlfont_CheckAndAddFont(PDEV* pdev, BYTE kind, DWORD large, WORD numChars, const char* name,
                           DWORD* exists) {
  if (!pdev || !name || !exists) return -1;
  XlFontEntry* prev = nullptr;
  if (XlFontEntry* e = findFont(pdev, name, &prev)) {
    if (prev) {
      prev->next = e->next;
      e->next = pdev->pFontCache;
      pdev->pFontCache = e;
    }
    *exists = 1;
    return 0;
  }
  auto* e = (XlFontEntry*)GlobalAlloc(GPTR, sizeof(XlFontEntry));
  if (!e) return -1;
  // Names longer than an entry holds are cut; the text code never makes one.
  std::strncpy(e->name, name, XLFONT_NAME_MAX);
  e->kind = kind;
  if (large) {
    e->outside = (WORD*)GlobalAlloc(GPTR, (SIZE_T)numChars * sizeof(WORD) + sizeof(WORD));
    if (!e->outside) {
      freeEntry(e);
      return -1;
    }
    e->large = 1;
    e->capacity = numChars;
  } else {
    e->capacity = XLFONT_CODES;
  }
  e->next = pdev->pFontCache;
  pdev->pFontCache = e;
  ++pdev->wFontCount;
  *exists = 0;
  return 0;
}

int xlfont_CheckOverflow(PDEV* pdev, const char* name, DWORD glyphCount) {
  if (!pdev || !name) return 0;
  XlFontEntry* e = findFont(pdev, name, nullptr);
  if (!e || e->large) return 0;
  return (uint64_t)e->codeCount + glyphCount >= XLFONT_CODES ? 1 : 0;
}

int xlfont_CheckAndAddGlyphID(PDEV* pdev, WORD glyph, WORD* code, const char* name, DWORD* exists) {
  if (code) *code = 0;
  if (!pdev || !code || !name || !exists || !pdev->pFontCache) return -1;
  XlFontEntry* e = findFont(pdev, name, nullptr);
  if (!e) return -1;
  WORD* table = e->large ? e->outside : e->glyphs;
  for (WORD i = 0; i < e->codeCount; ++i) {
    if (table[i] == glyph) {
      *code = i;
      *exists = 1;
      return 0;
    }
  }
  // A full table takes no more codes; the download code starts a new font
  // before it gets here.
  if (e->codeCount >= e->capacity) return -1;
  table[e->codeCount] = glyph;
  *code = e->codeCount++;
  *exists = 0;
  return 0;
}

int xlfont_ReleaseGlyphID(PDEV* pdev, WORD code, const char* name) {
  if (!pdev || !name || !pdev->pFontCache) return -1;
  XlFontEntry* e = findFont(pdev, name, nullptr);
  if (!e || e->codeCount == 0 || code != e->codeCount - 1) return -1;
  --e->codeCount;
  return 0;
}

int xlfont_DeleteFont(PDEV* pdev, const char* name) {
  if (!pdev || !name || !pdev->pFontCache) return -1;
  XlFontEntry* prev = nullptr;
  XlFontEntry* e = findFont(pdev, name, &prev);
  if (!e) return -1;
  if (prev)
    prev->next = e->next;
  else
    pdev->pFontCache = e->next;
  int rc = removeFont(pdev, e->name);
  --pdev->wFontCount;
  freeEntry(e);
  return rc ? -1 : 0;
}

int xlfont_DeleteLastFont(PDEV* pdev) {
  if (!pdev || !pdev->pFontCache) return -1;
  XlFontEntry* prev = nullptr;
  XlFontEntry* e = pdev->pFontCache;
  while (e->next) {
    prev = e;
    e = e->next;
  }
  if (prev)
    prev->next = nullptr;
  else
    pdev->pFontCache = nullptr;
  if (pdev->wFontCount) --pdev->wFontCount;
  int rc = removeFont(pdev, e->name);
  freeEntry(e);
  if (!pdev->pFontCache) xlfont_InitXLCGS(pdev);
  return rc ? -1 : 0;
}

int xlfont_DeleteCache(PDEV* pdev) {
  if (!pdev) return -1;
  while (pdev->pFontCache) {
    if (xlfont_DeleteLastFont(pdev) != 0) return -1;
  }
  pdev->wFontCount = 0;
  return 0;
}
