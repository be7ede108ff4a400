/*
 * Gathers the TrueType face names in two passes over the same callback. Both passes share one
 * FamilyWalk: the first counts, the second copies into a block of the counted size.
 */
#include "ttfamily.h"

#include <cstring>

#include "plat/win.h"
#include "plat/window.h"

int CALLBACK EnumFontFamilyProc(const LOGFONTW* lf, const TEXTMETRICW*, DWORD type, LPARAM param) {
  auto* walk = (FamilyWalk*)param;
  if (!(type & TRUETYPE_FONTTYPE_ENUM) || !lf) return 1;
  const size_t n = (size_t)lstrlenW(lf->lfFaceName) + 1;
  if (walk->out) {
    if (walk->used + n > walk->chars) return 0;
    memcpy(walk->out + walk->used, lf->lfFaceName, n * sizeof(WCHAR));
  }
  walk->used += n;
  return 1;
}

LPWSTR ttfamily_CollectList(size_t* chars) {
  if (chars) *chars = 0;
  HWND desktop = GetDesktopWindow();
  HDC dc = GetDC(desktop);
  if (!dc) return nullptr;
  FamilyWalk walk;
  EnumFontFamiliesW(dc, nullptr, EnumFontFamilyProc, (LPARAM)&walk);
  // The counted total becomes the copy's limit, and `used` starts again as the write position.
  walk.chars = walk.used;
  walk.used = 0;
  // The extra character stays zero and ends the list.
  walk.out = (LPWSTR)GlobalAlloc(GPTR, (walk.chars + 1) * sizeof(WCHAR));
  if (walk.out && EnumFontFamiliesW(dc, nullptr, EnumFontFamilyProc, (LPARAM)&walk) == 0) {
    GlobalFree((HGLOBAL)walk.out);
    walk.out = nullptr;
  }
  ReleaseDC(desktop, dc);
  if (walk.out && chars) *chars = walk.chars + 1;
  return walk.out;
}
