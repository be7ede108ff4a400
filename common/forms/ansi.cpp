// Conversions from the ANSI code page.
#include <cstring>
#include <vector>

#include "forms/helpers.h"

INT MyMultiByteToUnicode(LPWSTR out, INT outBytes, INT* written, LPCSTR text, INT length) {
  INT bytes = 0;
  if (out && text && outBytes >= (INT)sizeof(WCHAR)) {
    int chars = MultiByteToWideChar(CP_ACP, 0, text, length, out, outBytes / (INT)sizeof(WCHAR));
    bytes = chars > 0 ? chars * (INT)sizeof(WCHAR) : 0;
  }
  if (written) *written = bytes;
  return bytes;
}

LPWSTR CopyStr2Unicode(LPWSTR out, LPCSTR text, INT count) {
  if (!out || (count == 0 && !text)) return out;
  INT length = text ? (INT)std::strlen(text) : 0;
  // Never more characters than the text has, so a scratch copy of its length holds them all.
  std::vector<WCHAR> all(length + 1, 0);
  int chars = length ? MultiByteToWideChar(CP_ACP, 0, text, length, all.data(), length) : 0;
  if (chars < 0) chars = 0;
  // No room given (count <= 0): the whole text; the caller sized the buffer.
  if (count > 0 && chars > count - 1) chars = count - 1;
  std::memcpy(out, all.data(), chars * sizeof(WCHAR));
  out[chars] = 0;
  return out;
}
