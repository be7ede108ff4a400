// Text helpers of the kernel build: ordinal comparisons and a bounded
// formatter, on no service at all.
#include <cstdarg>

#include "km_platform.h"

namespace {

// Comparison folds both characters, when asked, and decides at the first difference, by code value
// and not by language. The formatter makes one pass over the format: each conversion is rendered
// into a small buffer or pointed at in the caller's string, then padded and sent through one
// bounded writer. It shares nothing with the comparisons, and no function here keeps state between
// calls. Folding covers A to Z and the Latin-1 capitals, so 0xC4 becomes 0xE4; 0xD7 is the
// multiplication sign and has no lower case.
WCHAR fold(WCHAR c) {
  if (c >= u'A' && c <= u'Z') return (WCHAR)(c + 32);
  if (c >= 0xC0 && c <= 0xDE && c != 0xD7) return (WCHAR)(c + 32);
  return c;
}

int compare(LPCWSTR a, LPCWSTR b, bool ignoreCase) {
  // A null string sorts before any other, even an empty one, and two nulls are equal.
  if (!a || !b) return a ? 1 : (b ? -1 : 0);
  for (;; ++a, ++b) {
    WCHAR x = ignoreCase ? fold(*a) : *a, y = ignoreCase ? fold(*b) : *b;
    if (x != y) return x < y ? -1 : 1;
    if (!x) return 0;
  }
}

}  // namespace

PLATAPI int WINAPI lstrcmpW(LPCWSTR a, LPCWSTR b) { return compare(a, b, false); }
PLATAPI int WINAPI lstrcmpiW(LPCWSTR a, LPCWSTR b) { return compare(a, b, true); }

// max counts the NUL: with max 4, "abcdef" is cut to "abc". A null source gives an empty string,
// and a max of zero or less writes nothing.
PLATAPI LPWSTR WINAPI lstrcpynW(LPWSTR dst, LPCWSTR src, int max) {
  if (!dst || max <= 0) return dst;
  int i = 0;
  for (; src && i < max - 1 && src[i]; ++i) dst[i] = src[i];
  dst[i] = 0;
  return dst;
}

// %[-][0][width][h|l](s|S|c|d|i|u|x|X) and %%; at most 1024 characters with
// the NUL, as the system's own.
PLATAPI int WINAPIV wsprintfW(LPWSTR out, LPCWSTR format, ...) {
  if (!out || !format) return 0;
  constexpr int kMax = 1024;
  int n = 0;
  auto put = [&](WCHAR c) {
    // Characters past 1023 are dropped while the arguments are still consumed; n never exceeds
    // 1023, so the closing NUL has its place.
    if (n < kMax - 1) out[n++] = c;
  };
  va_list args;
  va_start(args, format);
  for (const WCHAR* f = format; *f; ++f) {
    if (*f != u'%') {
      put(*f);
      continue;
    }
    ++f;
    if (*f == u'%') {
      put(u'%');
      continue;
    }
    bool left = false, zero = false, narrow = false;
    // The flags are read in this order only: in "%0-5d" the minus is taken as an unknown
    // conversion.
    if (*f == u'-') left = true, ++f;
    if (*f == u'0') zero = true, ++f;
    int width = 0;
    while (*f >= u'0' && *f <= u'9') width = width * 10 + (*f++ - u'0');
    if (*f == u'h')
      narrow = true, ++f;
    else if (*f == u'l')
      ++f;
    WCHAR tmp[24];
    int len = 0;
    const WCHAR* text = tmp;
    const char* ntext = nullptr;
    switch (*f) {
      case u's':
      case u'S':
        if (narrow || *f == u'S') {
          ntext = va_arg(args, const char*);
          if (!ntext) ntext = "(null)";
          while (ntext[len]) ++len;
        } else {
          text = va_arg(args, const WCHAR*);
          if (!text) text = u"(null)";
          while (text[len]) ++len;
        }
        zero = false;
        break;
      case u'c':
        tmp[0] = (WCHAR)va_arg(args, int);
        len = 1;
        zero = false;
        break;
      case u'd':
      case u'i':
      case u'u':
      case u'x':
      case u'X': {
        unsigned long long v;
        bool neg = false;
        if (*f == u'd' || *f == u'i') {
          long long s = va_arg(args, int);
          neg = s < 0;
          // The value was widened to 64 bits first, so negating the smallest int does not
          // overflow.
          v = neg ? (unsigned long long)(-s) : (unsigned long long)s;
        } else {
          v = va_arg(args, unsigned int);
        }
        unsigned base = (*f == u'x' || *f == u'X') ? 16 : 10;
        const char* digits = *f == u'X' ? "0123456789ABCDEF" : "0123456789abcdef";
        WCHAR rev[24];
        int r = 0;
        // Digits come out lowest first and are reversed below; the do loop makes zero print as
        // "0".
        do {
          rev[r++] = (WCHAR)digits[v % base];
          v /= base;
        } while (v);
        if (neg) tmp[len++] = u'-';
        // The sign goes before the zeros and counts in the width: "%05d" of -42 has r = 2 and len
        // = 1, so two zeros give "-0042".
        int pad = zero ? width - r - len : 0;
        while (pad-- > 0) tmp[len++] = u'0';
        while (r) tmp[len++] = rev[--r];
        break;
      }
      // A lone % at the end also arrives here with the NUL, so the loop does not step past the
      // format.
      default:
        // An unknown conversion ends the text.
        va_end(args);
        out[n] = 0;
        return n;
    }
    int fill = width > len ? width - len : 0;
    if (!left)
      while (fill-- > 0) put(u' ');
    // The cast through unsigned char widens byte 0xE9 to 0x00E9 instead of extending its sign.
    for (int i = 0; i < len; ++i) put(ntext ? (WCHAR)(unsigned char)ntext[i] : text[i]);
    if (left)
      while (fill-- > 0) put(u' ');
  }
  va_end(args);
  out[n] = 0;
  return n;
}
