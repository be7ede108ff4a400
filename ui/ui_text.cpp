/*
 * Checks, measures, cuts and formats texts, working on their ANSI bytes wherever character width
 * matters. `uiIsStr` converts its text with `toAnsi`, strips sign and decimal point, loads its
 * code tables from resource strings and then tests character by character. The number and message
 * functions build their text in a local buffer and hand it to `newWide`, which makes the block the
 * caller receives. Nothing is kept between calls: tables are loaded anew on each check.
 */
#include "ui_text.h"

#include <cstdarg>
#include <cstring>
#include <string>

#include "selitem/selitem.h"
#include "startup/startup.h"
#include "util/codepage.h"
#include "util/ordered_sprintf.h"

namespace {

// The ANSI form of a wide text; false when it cannot be converted.
bool toAnsi(LPCWSTR text, std::string* out) {
  // An empty text is a success with an empty result, while null is a failure, so callers can tell
  // the two apart.
  out->clear();
  if (!text) return false;
  if (!*text) return true;
  // Length -1 makes the count include the closing zero: "AB" needs 3 bytes. A character missing in
  // the code page is replaced by a default one and does not make the call fail.
  int n = WideCharToMultiByte(GetValidCodePage(CP_ACP), 0, text, -1, nullptr, 0, nullptr, nullptr);
  if (n <= 0) return false;
  out->resize((size_t)n);
  if (WideCharToMultiByte(GetValidCodePage(CP_ACP), 0, text, -1, out->data(), n, nullptr, nullptr) <= 0)
    return false;
  // Drops the closing zero again, so the size counts text bytes alone.
  out->resize(strlen(out->c_str()));
  return true;
}

// Must use the same code page as `toAnsi`, or lead bytes would be told apart wrongly.
bool isLead(BYTE b) { return IsDBCSLeadByteEx(GetValidCodePage(CP_ACP), b) != FALSE; }

// The first character of a resource string (at most 7 characters), or 0.
char firstCharOf(UINT id) {
  WCHAR w[8] = {};
  if (LoadStringW(resource_get_hInstance(), id, w, 8) <= 0) return 0;
  std::string a;
  if (!toAnsi(w, &a) || a.empty()) return 0;
  return a[0];
}

LPWSTR newWide(const std::u16string& s) {
  // The extra character carries the closing zero of the source along.
  auto* out = (LPWSTR)GlobalAlloc(GPTR, (s.size() + 1) * sizeof(WCHAR));
  if (out) memcpy(out, s.c_str(), (s.size() + 1) * sizeof(WCHAR));
  return out;
}

// The -1 also covers the closing zero, which ends the digit loop of `local_StrToLimitData` at the
// end of the text.
int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Owns the block for the length of a check; copying is barred because two owners would free it
// twice. `given` keeps "no list, no check" apart from a list that yielded no entries.
struct CodeTable {
  BYTE* bytes = nullptr;
  INT count = 0;
  bool given = false;
  CodeTable(const UINT* list) : given(list != nullptr) {
    if (list) bytes = local_GetCodeTable(list, &count);
  }
  ~CodeTable() {
    if (bytes) GlobalFree(bytes);
  }
  CodeTable(const CodeTable&) = delete;
  CodeTable& operator=(const CodeTable&) = delete;
};

// The table's entries of `width` bytes, without the four closing zero bytes.
INT entries(const CodeTable& t, INT width) { return t.count > 4 ? (t.count - 4) / width : 0; }

bool inRange1(const CodeTable& t, BYTE c) {
  // The text "20,7E" becomes 6 bytes with the closing zeros, so (6 - 4) / 2 = 1 range. Without the
  // subtraction the zeros would count as ranges of their own.
  for (INT i = 0; i < entries(t, 2); ++i)
    if (c >= t.bytes[2 * i] && c <= t.bytes[2 * i + 1]) return true;
  return false;
}
bool inhibited1(const CodeTable& t, BYTE c) {
  // With a count of 0 the bound is -4 and the loop does not touch the null pointer.
  for (INT i = 0; i < t.count - 4; ++i)
    if (t.bytes[i] == c) return true;
  return false;
}
bool inRange2(const CodeTable& t, WORD c) {
  for (INT i = 0; i < entries(t, 4); ++i) {
    const BYTE* e = t.bytes + 4 * i;
    // Lead and trail are compared as one number, not byte by byte: the range 81,40,82,7E also
    // takes 0x81FF, though FF is above both trail bytes.
    if (c >= (WORD)(e[0] << 8 | e[1]) && c <= (WORD)(e[2] << 8 | e[3])) return true;
  }
  return false;
}
bool inhibited2(const CodeTable& t, WORD c) {
  for (INT i = 0; i < entries(t, 2); ++i)
    if ((WORD)(t.bytes[2 * i] << 8 | t.bytes[2 * i + 1]) == c) return true;
  return false;
}

// Takes the sign and decimal point of a number text away as the flags say;
// false when the text is thereby unacceptable.
bool local_NumTypeSignCheckImpl(DWORD flags, INT places, std::string* s) {
  // The sign goes first so that the decimal check sees the bare number. `UIISSTR_NOSIGN` wins over
  // `UIISSTR_DROPSIGN`; with neither, the sign stays and must pass the code tables like any other
  // character.
  if (flags & UIISSTR_SIGNED) {
    char plus = firstCharOf(IDS_SIGN_PLUS), minus = firstCharOf(IDS_SIGN_MINUS);
    if (!s->empty() && (((*s)[0] == plus && plus) || ((*s)[0] == minus && minus))) {
      if (flags & UIISSTR_NOSIGN) return false;
      if (flags & UIISSTR_DROPSIGN) s->erase(0, 1);
    }
  }
  if (flags & UIISSTR_DECIMAL) {
    char point = firstCharOf(IDS_DECIMAL_POINT);
    size_t at = point ? s->find(point) : std::string::npos;
    if (at != std::string::npos) {
      if (s->find(point, at + 1) != std::string::npos) return false;
      // With 2 places "12.345" is refused, since 6 - 2 - 1 = 3, while "12.34" goes on as "1234".
      if (!(flags & UIISSTR_EMPTYOK) && (INT)(s->size() - at - 1) > places) return false;
      s->erase(at, 1);
    }
  }
  // A lone decimal point, or a lone sign that was dropped, leaves nothing and is refused even with
  // `UIISSTR_EMPTYOK`.
  return !s->empty();
}

}  // namespace

INT local_StrToLimitData(LPCSTR text, BYTE* out) {
  INT n = 0;
  if (!text) return 0;
  const char* p = text;
  while (*p) {
    while (*p == ' ' || *p == '\t') ++p;
    int v = 0, digits = 0;
    if (p[0] == '0' && (p[1] == 'x' || p[1] == 'X')) p += 2;
    // Three digits are enough to notice a value above a byte: "1FF" gives 0x1FF and stops the
    // parse, "041" still gives 0x41.
    while (hexValue(*p) >= 0 && digits < 3) {
      v = v * 16 + hexValue(*p++);
      ++digits;
    }
    if (digits == 0 || v > 0xFF) break;
    if (out) out[n] = (BYTE)v;
    ++n;
    while (*p == ' ' || *p == '\t') ++p;
    if (*p != ',') break;
    ++p;
  }
  return n;
}

BYTE* local_GetCodeTable(const UINT* strings, INT* count) {
  if (count) *count = 0;
  if (!strings) return nullptr;
  std::string all;
  for (const UINT* id = strings; *id; ++id) {
    WCHAR w[257] = {};
    if (LoadStringW(resource_get_hInstance(), *id, w, 257) <= 0) continue;
    std::string a;
    if (!toAnsi(w, &a)) continue;
    // The comma keeps the last number of one string from running into the first of the next.
    all += a;
    all += ',';
  }
  all += "0,0,0,0";
  // The first pass only counts, so that the block can be sized; the second, over the same text,
  // fills it.
  INT n = local_StrToLimitData(all.c_str(), nullptr);
  auto* bytes = (BYTE*)GlobalAlloc(GPTR, (SIZE_T)n + 4);
  if (!bytes) return nullptr;
  local_StrToLimitData(all.c_str(), bytes);
  if (count) *count = n;
  return bytes;
}

INT uiIsStr(LPCWSTR text, const UINT* range1, const UINT* range2, const UINT* inhibit1, const UINT* inhibit2,
            DWORD flags, INT places) {
  std::string s;
  // A null text fails here and is refused whatever the flags say.
  if (!toAnsi(text, &s)) return 0;
  if (s.empty()) return (flags & UIISSTR_EMPTYOK) ? 1 : 0;
  if ((flags & (UIISSTR_SIGNED | UIISSTR_DECIMAL)) && !local_NumTypeSignCheckImpl(flags, places, &s))
    return 0;
  CodeTable r1(range1), r2(range2), i1(inhibit1), i2(inhibit2);
  static const UINT blankList[] = {IDS_DBCS_BLANK, 0};
  CodeTable blank(blankList);
  size_t blanks = 0, chars = 0;
  for (size_t i = 0; i < s.size(); ++chars) {
    BYTE c = (BYTE)s[i];
    // A lead byte at the very end has no partner and is tested as a single byte.
    if (isLead(c) && i + 1 < s.size()) {
      WORD w = (WORD)(c << 8 | (BYTE)s[i + 1]);
      if (r2.given && !inRange2(r2, w)) return 0;
      if (i2.given && inhibited2(i2, w)) return 0;
      if (inhibited2(blank, w)) ++blanks;
      i += 2;
    } else {
      if (r1.given && !inRange1(r1, c)) return 0;
      if (i1.given && inhibited1(i1, c)) return 0;
      if (c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f') ++blanks;
      ++i;
    }
  }
  // Both counters count characters, not bytes, so a double-byte blank weighs the same as a space.
  // The text is not empty at this point, so `chars` is at least 1.
  if ((flags & UIISSTR_NOBLANKS) && blanks == chars) return 0;
  return 1;
}

INT uiComAtoDW(LPCSTR text, DWORD* value) {
  if (value) *value = 0;
  if (!text || !value) return 0;
  bool negative = false;
  if (*text == '+' || *text == '-') negative = *text++ == '-';
  size_t n = strlen(text);
  // Leading zeros count towards the 10 digits: "00000000001" is refused.
  if (n == 0 || n > 10) return 0;
  for (size_t i = 0; i < n; ++i)
    if (text[i] < '0' || text[i] > '9') return 0;
  // Both texts have 10 digits, so their text order is their number order. Shorter texts cannot
  // exceed 999999999, and the sum below stays within a DWORD.
  if (n == 10 && strcmp(text, negative ? "2147483648" : "4294967295") > 0) return 0;
  DWORD v = 0;
  for (size_t i = 0; i < n; ++i) v = v * 10 + (DWORD)(text[i] - '0');
  *value = negative ? (DWORD)(0u - v) : v;
  return 1;
}

INT uiCom_FloatNumtoStr(LPWSTR* out, INT places, BOOL isSigned, DWORD format, DWORD value) {
  if (!out) return 0;
  *out = nullptr;
  // Nine places is the limit because 10^9 still fits the 32-bit scale and 10^10 does not.
  if (!(format & 0x40) || places < 0 || places > 9) return 0;
  DWORD magnitude = value;
  const char* sign = "";
  if (isSigned && (LONG)value < 0) {
    sign = "-";
    // Unsigned negation also handles 0x80000000, giving 2147483648.
    magnitude = 0u - value;
  }
  DWORD scale = 1;
  for (INT i = 0; i < places; ++i) scale *= 10;
  // The value -1205 with 2 places splits into 12 and 5 and prints "-12.05". The sign is kept apart
  // so that -5 still prints "-0.05", where the whole part is 0.
  DWORD whole = magnitude / scale, fraction = magnitude % scale;
  char buf[48];
  if ((format & 0x100) && fraction == 0)
    snprintf(buf, sizeof buf, "%s%lu", sign, (unsigned long)whole);
  else
    snprintf(buf, sizeof buf, "%s%lu.%0*lu", sign, (unsigned long)whole, places, (unsigned long)fraction);
  std::u16string w(buf, buf + strlen(buf));
  *out = newWide(w);
  return *out ? 1 : 0;
}

INT uiNumtoStr(LPWSTR* out, INT places, BOOL isSigned, WORD valueType, DWORD value) {
  if (!out) return 0;
  *out = nullptr;
  // Format 0x40 without 0x100 keeps a zero fraction: 1200 with 2 places gives "12.00".
  if (places > 0) return uiCom_FloatNumtoStr(out, places, isSigned, 0x40, value);
  WCHAR buf[24] = {};
  // The value types read 1, 2 or 4 bytes from the start of the value.
  BYTE b = (BYTE)value;
  SHORT s = (SHORT)value;
  LONG l = (LONG)value;
  const void* p = &l;
  if (valueType == 8) p = &b;
  if (valueType == 2 || valueType == 3) p = &s;
  if (valueType == 6) return 0;
  if (!cdmDmConvertStr(valueType, p, buf)) return 0;
  *out = newWide(std::u16string(buf));
  return *out ? 1 : 0;
}

INT uiCom_GetStringLength(LPCWSTR text) {
  std::string a;
  return toAnsi(text, &a) ? (INT)a.size() : 0;
}

INT uiCom_CutString(INT maxBytes, LPWSTR text) {
  if (!text) return 0;
  INT bytes = 0;
  for (LPWSTR p = text; *p; ++p) {
    WCHAR one[2] = {*p, 0};
    INT n = uiCom_GetStringLength(one);
    // The character is measured before it is accepted: with a limit of 3, two double-byte
    // characters are cut after the first, as 2 + 2 exceeds 3.
    if (bytes + n > maxBytes) {
      *p = 0;
      break;
    }
    bytes += n;
  }
  return 1;
}

INT uiCom_CutOutString(LPWSTR out, INT* length, LPCWSTR text, WCHAR open, WCHAR close, INT capacity) {
  if (length) *length = 0;
  if (out && capacity > 0) *out = 0;
  if (!out || !length || !text || capacity <= 0) return 0;
  std::u16string s(text);
  if (s.size() < 2) return 0;
  size_t first = s.find(open);
  if (first == std::u16string::npos) return 0;
  size_t last = s.rfind(close);
  // Open and close may be the same character; a single one is then found at the same place twice
  // and refused.
  if (last == std::u16string::npos || last <= first) return 0;
  // "A(b(c))" has its outer brackets at 1 and 6, so 4 characters, "b(c)", are copied. "()"
  // succeeds with length 0.
  size_t n = last - first - 1;
  // Equality is refused too, since the closing zero needs a place.
  if ((INT)n >= capacity) return 0;
  memcpy(out, s.c_str() + first + 1, n * sizeof(WCHAR));
  out[n] = 0;
  *length = (INT)n;
  return 1;
}

INT uiMakeMsg(LPVOID, LPWSTR* out, INT maxChars, UINT stringId, ...) {
  if (!out) return 0;
  *out = nullptr;
  if (maxChars <= 0) maxChars = 256;
  std::u16string format(1024, u'\0');
  int n = LoadStringW(resource_get_hInstance(), stringId, format.data(), (int)format.size());
  if (n <= 0) return 0;
  format.resize((size_t)n);
  std::u16string buf((size_t)maxChars + 1, u'\0');
  va_list args;
  va_start(args, stringId);
  INT len = OrderedVSprintf(buf.data(), maxChars + 1, format.c_str(), args);
  va_end(args);
  // With the default of 256 the longest text returned has 254 characters.
  if (len >= maxChars - 1) return 0;
  buf.resize((size_t)len);
  *out = newWide(buf);
  return *out ? 1 : 0;
}

INT uiMsgWindow(HWND owner, INT captionId, LPCWSTR caption, UINT flags, INT textId, LPCWSTR text) {
  WCHAR cap[129] = {}, body[257] = {};
  if (captionId != UIMSG_USE_TEXT) {
    if (LoadStringW(resource_get_hInstance(), (UINT)captionId, cap, 129) <= 0) return -1;
    caption = cap;
  }
  if (textId != UIMSG_USE_TEXT) {
    if (LoadStringW(resource_get_hInstance(), (UINT)textId, body, 257) <= 0) return -1;
    text = body;
  }
  // A null caption is let through, and `MessageBoxW` then shows its default title.
  if (!text) return -1;
  return MessageBoxW(owner, text, caption, flags);
}
