/*
 * Converts through two helpers that first ask the system for the needed length, then convert into
 * a string of that size. The public functions settle the code page through GetValidCodePage, then
 * cut the full result to the caller's buffer or copy it into a new global block.
 */
#include "util/codepage.h"

#include <string>

#include "plat/text.h"

namespace {

std::u16string toWide(UINT cp, LPCSTR s) {
  int n = MultiByteToWideChar(cp, 0, s, -1, nullptr, 0);
  if (n <= 0) return {};
  std::u16string w((size_t)n, u'\0');
  n = MultiByteToWideChar(cp, 0, s, -1, w.data(), n);
  // The length counts the terminator, since the source length was given as -1: "abc" yields 4 and
  // is cut to 3.
  w.resize(n > 0 ? (size_t)n - 1 : 0);
  return w;
}

std::string toMultiByte(UINT cp, LPCWSTR s) {
  int n = WideCharToMultiByte(cp, 0, s, -1, nullptr, 0, nullptr, nullptr);
  if (n <= 0) return {};
  std::string m((size_t)n, '\0');
  n = WideCharToMultiByte(cp, 0, s, -1, m.data(), n, nullptr, nullptr);
  m.resize(n > 0 ? (size_t)n - 1 : 0);
  return m;
}

}  // namespace

UINT GetValidCodePage(UINT codePage) {
  if (codePage == CP_ACP || !IsValidCodePage(codePage)) return GetACP();
  return codePage;
}

INT CopyStr2WideChar(UINT codePage, LPWSTR destination, LPCSTR source, INT capacity) {
  if (!source) return 0;
  std::u16string w = toWide(GetValidCodePage(codePage), source);
  if (capacity > 0 && destination) {
    size_t n = w.size() < (size_t)capacity - 1 ? w.size() : (size_t)capacity - 1;
    w.copy(destination, n);
    destination[n] = 0;
  }
  // Answers the full length even when the copy was cut: five characters with capacity 4 store
  // three and return 5.
  return (INT)w.size();
}

INT copyWideCharStr2MultiByteStr(UINT codePage, LPCWSTR source, LPSTR destination, INT capacity) {
  if (capacity < 0 || !source) return 0;
  UINT cp = GetValidCodePage(codePage);
  std::string m = toMultiByte(cp, source);
  if (capacity == 0) return (INT)m.size() + 1;
  if (!destination) return 0;
  size_t room = (size_t)capacity - 1;
  size_t n = 0;
  while (n < m.size()) {
    // With room for 3 bytes, two double-byte characters stop after the first, giving 2 bytes.
    size_t step = IsDBCSLeadByteEx(cp, (BYTE)m[n]) && n + 1 < m.size() ? 2 : 1;
    if (n + step > room) break;
    n += step;
  }
  m.copy(destination, n);
  destination[n] = 0;
  return (INT)n;
}

LPSTR allocAndCopyWC2MB(UINT codePage, LPCWSTR text) {
  if (!text) return nullptr;
  std::string m = toMultiByte(GetValidCodePage(codePage), text);
  // An empty result from a non-empty text means the conversion failed; an empty text still gets a
  // block holding just the terminator.
  if (m.empty() && text[0]) return nullptr;
  auto* out = (LPSTR)GlobalAlloc(GPTR, m.size() + 1);
  if (out) m.copy(out, m.size());
  return out;
}

LPWSTR allocAndCopyMB2WC(UINT codePage, LPCSTR text, INT* count) {
  if (count) *count = 0;
  if (!text) return nullptr;
  std::u16string w = toWide(GetValidCodePage(codePage), text);
  if (w.empty() && text[0]) return nullptr;
  auto* out = (LPWSTR)GlobalAlloc(GPTR, (w.size() + 1) * sizeof(WCHAR));
  if (!out) return nullptr;
  w.copy(out, w.size());
  if (count) *count = (INT)w.size();
  return out;
}
