// Shared by the header walk and the command writers.
#pragma once
#include <string>

#include "jobheader/jobheader.h"

namespace kovlout {
// Appends bytes (and a NUL after them); KOVL_E_COPY, with nothing written,
// when they do not fit.
INT put(KovlCursor* out, const char* bytes, size_t n);
inline void rewind(KovlCursor* out, DWORD pos) {
  if (out && out->pBuffer && pos <= out->dwPos) {
    out->dwPos = pos;
    out->pBuffer[pos] = 0;
  }
}
std::string toAnsi(LPCWSTR text);
std::u16string fromAnsi(const std::string& text);
bool inQuote(const KovlCursor* out);
bool inPjlLine(const KovlCursor* out);
}  // namespace kovlout

namespace kovlinfo {
DWORD flags(DddFile* primary);
bool isFax(DddFile* primary);
}  // namespace kovlinfo

namespace kovlread {
// A scalar setting's value, or `fallback` when it cannot be read or is a string.
int64_t number(const KovlWriterContext* ctx, WORD id, int64_t fallback = 0);
// A string setting's text (empty when it cannot be read); ok tells whether
// the setting could be read as a string.
std::u16string text(const KovlWriterContext* ctx, WORD id, bool* ok = nullptr);
}  // namespace kovlread
