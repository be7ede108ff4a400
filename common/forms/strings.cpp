// Copies and comparisons without conversion.
#include <cstring>

#include "forms/helpers.h"

void CopyStringW(LPWSTR out, LPCWSTR text, DWORD count) {
  if (!out || !count) return;
  DWORD n = 0;
  if (text)
    while (n + 1 < count && text[n]) ++n;
  if (n) std::memcpy(out, text, n * sizeof(WCHAR));
  std::memset(out + n, 0, (count - n) * sizeof(WCHAR));
}

INT cdmCompareL(LONG a, LONG b) {
  if (a == b) return 0;
  return b < a ? 1 : -1;
}
