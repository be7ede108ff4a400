// Copies and comparisons without conversion.
#include <cstring>

#include "core/wtext.h"
#include "forms/helpers.h"

void CopyStringW(LPWSTR out, LPCWSTR text, DWORD count) {
  if (!out || !count) return;
  const size_t n = wtext_Copy(out, count, text);
  // The cleared tail includes the terminator.
  std::memset(out + n, 0, (count - n) * sizeof(WCHAR));
}

INT cdmCompareL(LONG a, LONG b) {
  if (a == b) return 0;
  // Compares instead of subtracting, because a difference of two LONGs can overflow.
  return b < a ? 1 : -1;
}
