// Bounded copies of UTF-16 text into fixed buffers and record fields.
#pragma once

#include <cstddef>

#include "plat/win.h"

// Copies at most room - 1 characters of text (null reads as empty) and a
// terminator into out; the rest of out is left alone. Answers the characters
// copied; nothing is written for a room of 0.
inline size_t wtext_Copy(WCHAR* out, size_t room, LPCWSTR text) {
  if (!out || !room) return 0;
  size_t n = 0;
  if (text)
    for (; n + 1 < room && text[n]; ++n) out[n] = text[n];
  out[n] = 0;
  return n;
}

// Fills a fixed-width name field of room characters: the text's characters
// up to room, and a terminator only when the text is shorter than the field
// (stored names may use the whole field).
inline size_t wtext_CopyField(WCHAR* out, size_t room, LPCWSTR text) {
  size_t n = 0;
  if (text)
    for (; n < room && text[n]; ++n) out[n] = text[n];
  if (n < room) out[n] = 0;
  return n;
}
