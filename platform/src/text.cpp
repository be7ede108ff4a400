/*
 * Implements Windows text calls on top of iconv: code page conversion, string copy and comparison,
 * and wsprintf-style formatting. A conversion resolves its code page against the ANSI page kept in
 * the shared platform state, then either takes the UTF-8 path or looks characters up in tables
 * built on first use and cached until exit. Both directions build the full result in a string and
 * pass it to one routine that measures or copies it. ANSI comparison and mixed-width format
 * arguments go through the same conversions with CP_ACP, so they depend on the current ANSI page.
 * Failed conversions set the last error and return 0.
 */
#include "plat/text.h"

#include <iconv.h>

#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "plat/error.h"
#include "state.h"
#include "strutil.h"

namespace {

// A decoder result of U+FFFF itself is also treated as unmapped, so the marker cannot be confused
// with a real character.
constexpr char16_t kNoChar = 0xFFFF;  // "no mapping" in the byte -> character tables
// Zero is free to act as the marker because U+0000 is not looked up in the table:
// WideCharToMultiByte handles it separately.
constexpr uint16_t kNoBytes = 0;      // "no mapping" in the character -> bytes table

// Copies the value under the lock. The conversion functions resolve their page once at the start,
// so a change of the ANSI page during a call does not mix two pages in one result.
UINT currentAcp() {
  std::lock_guard lk(plat::stateMutex());
  return plat::state().acp;
}

// The OEM page that goes with an ANSI page.
UINT oemFor(UINT acp) {
  switch (acp) {
    case 1250:
      return 852;
    case 1251:
      return 866;
    case 1252:
      return 437;
    case 1253:
      return 737;
    case 1254:
      return 857;
    case 1255:
      return 862;
    case 1256:
      return 720;
    case 1257:
      return 775;
    case 1258:
      return 1258;
    // Pages without an entry, such as the double-byte ones and UTF-8, serve as their own OEM page.
    default:
      return acp;
  }
}

// Turns the symbolic page numbers into real ones; the thread page is the same as the process page
// here. Other values pass through unchecked, and pageTables rejects the ones it does not support.
UINT resolve(UINT cp) {
  if (cp == CP_ACP || cp == CP_THREAD_ACP) return currentAcp();
  if (cp == CP_OEMCP) return oemFor(currentAcp());
  return cp;
}

bool isDbcsPage(UINT cp) { return cp == 932 || cp == 936 || cp == 949 || cp == 950; }

// Page 932 has a gap between its two ranges because 0xA0 to 0xDF are not lead bytes there.
// Single-byte, UTF-8 and unknown pages have no lead bytes, so the answer is false for them.
bool leadByte(UINT cp, BYTE b) {
  switch (cp) {
    case 932:
      return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC);
    case 936:
    case 949:
    case 950:
      return b >= 0x81 && b <= 0xFE;
    default:
      return false;
  }
}

// Conversion tables of one code page, built once from the C library's
// converters and then only read.
struct CodePage {
  UINT cp = 0;
  bool dbcs = false;
  // Lead bytes start at 0x81, so double-byte entries begin at 0x8100 and cannot collide with the
  // single bytes. A lead byte's own slot in 0..255 stays kNoChar. Single-byte pages have just 256
  // entries.
  std::vector<char16_t> toWide;   // single bytes at 0..255; double bytes at lead << 8 | trail
  std::vector<uint16_t> toBytes;  // per UTF-16 unit: a byte, or lead << 8 | trail
};

// Decodes `len` bytes as exactly one character; kNoChar when they are not one.
char16_t iconvOne(iconv_t cd, const char* bytes, size_t len) {
  char in[2];
  std::memcpy(in, bytes, len);
  uint32_t outChar[2] = {0, 0};
  char* ip = in;
  size_t il = len;
  char* op = (char*)outChar;
  size_t ol = sizeof outChar;
  // Calling iconv with null buffers resets the descriptor, so a sequence that failed in an earlier
  // call cannot affect this one.
  iconv(cd, nullptr, nullptr, nullptr, nullptr);
  // One character means all input consumed and exactly 4 of the 8 output bytes written. The room
  // for a second character lets two bytes that decode separately show up as two results and be
  // rejected.
  if (iconv(cd, &ip, &il, &op, &ol) == (size_t)-1 || il != 0 || ol != sizeof outChar - 4) return kNoChar;
  // Characters above U+FFFF need two UTF-16 units and do not fit a table entry, so they count as
  // unmapped.
  return outChar[0] <= 0xFFFF && outChar[0] != 0xFFFF ? (char16_t)outChar[0] : kNoChar;
}

// Fills the decoding table by trying byte values and the encoding table by trying UTF-16 units,
// one iconv call each. Returns null when iconv lacks a converter for either direction.
std::unique_ptr<CodePage> buildCodePage(UINT cp) {
  std::string name = "CP" + std::to_string(cp);
  iconv_t dec = iconv_open("UTF-32LE", name.c_str());
  iconv_t enc = iconv_open(name.c_str(), "UTF-32LE");
  // One descriptor may have opened while the other failed, so each is closed only if it is valid.
  if (dec == (iconv_t)-1 || enc == (iconv_t)-1) {
    if (dec != (iconv_t)-1) iconv_close(dec);
    if (enc != (iconv_t)-1) iconv_close(enc);
    return nullptr;
  }
  auto page = std::make_unique<CodePage>();
  page->cp = cp;
  page->dbcs = isDbcsPage(cp);
  page->toWide.assign(page->dbcs ? 65536 : 256, kNoChar);
  page->toBytes.assign(65536, kNoBytes);
  for (int b = 0; b < 256; ++b) {
    if (leadByte(cp, (BYTE)b)) {
      // Trail bytes start at 0x40, the same bound MultiByteToWideChar checks before it looks up a
      // pair.
      for (int t = 0x40; t < 0x100; ++t) {
        char two[2] = {(char)b, (char)t};
        page->toWide[(b << 8) | t] = iconvOne(dec, two, 2);
      }
    } else {
      char one = (char)b;
      page->toWide[b] = iconvOne(dec, &one, 1);
    }
  }
  // Bytes 0x81, 0x8D, 0x8F, 0x90 and 0x9D have no character in 1252; Windows
  // passes them through as the control characters of the same value.
  if (cp == 1252)
    for (int b : {0x81, 0x8D, 0x8F, 0x90, 0x9D}) page->toWide[b] = (char16_t)b;
  for (uint32_t c = 1; c < 0x10000; ++c) {
    // Surrogates are not characters on their own; their entries stay kNoBytes and end up as the
    // default character.
    if (c >= 0xD800 && c < 0xE000) continue;
    uint32_t in = c;
    char out[8];
    char* ip = (char*)&in;
    size_t il = 4;
    char* op = out;
    size_t ol = sizeof out;
    iconv(enc, nullptr, nullptr, nullptr, nullptr);
    if (iconv(enc, &ip, &il, &op, &ol) == (size_t)-1) continue;
    // The bytes produced are the buffer size minus what is left. On page 932, U+3042 gives 0x82
    // 0xA0, stored as 0x82A0. Other lengths leave the entry unmapped.
    size_t n = sizeof out - ol;
    if (n == 1)
      page->toBytes[c] = (BYTE)out[0];
    else if (n == 2 && page->dbcs)
      page->toBytes[c] = (uint16_t)(((BYTE)out[0] << 8) | (BYTE)out[1]);
  }
  // The reverse of the pass-through above, so these five bytes survive a round trip.
  if (cp == 1252)
    for (int b : {0x81, 0x8D, 0x8F, 0x90, 0x9D}) page->toBytes[b] = (uint16_t)b;
  iconv_close(dec);
  iconv_close(enc);
  return page;
}

// Fixed list of table-driven pages. It limits what reaches iconv and how many entries the cache
// can hold; UTF-8 is absent because it is handled without tables.
bool supportedPage(UINT cp) {
  if (isDbcsPage(cp)) return true;
  if (cp >= 1250 && cp <= 1258) return true;
  return cp == 437 || cp == 737 || cp == 775 || cp == 850 || cp == 852 || cp == 857 || cp == 862 ||
         cp == 866 || cp == 874 || cp == 720;
}

// Returns null for an unsupported page or one iconv could not open. A failed build is cached as
// null too, so it is not retried. Entries are not removed or changed once stored, so callers may
// read the tables after the lock is released.
const CodePage* pageTables(UINT cp) {
  static std::mutex mu;
  static auto* pages = new std::map<UINT, std::unique_ptr<CodePage>>;  // used until exit
  if (!supportedPage(cp)) return nullptr;
  // Held during the build as well, so two threads asking for the same new page build it once;
  // requests for other pages wait meanwhile.
  std::lock_guard lk(mu);
  auto it = pages->find(cp);
  if (it == pages->end()) it = pages->emplace(cp, buildCodePage(cp)).first;
  return it->second.get();
}

// Strict UTF-8: malformed sequences, overlong forms and surrogates are invalid.
// Each invalid byte becomes U+FFFD.
bool decodeUtf8(const unsigned char* s, size_t n, std::u16string& out) {
  bool valid = true;
  for (size_t i = 0; i < n;) {
    unsigned b = s[i];
    if (b < 0x80) {
      out += (char16_t)b;
      ++i;
      continue;
    }
    // Number of continuation bytes, or -1 for a byte that cannot start a sequence: a stray
    // continuation byte, 0xC0 and 0xC1, which would be overlong, and anything above 0xF4.
    int extra = b >= 0xF0 && b <= 0xF4 ? 3 : b >= 0xE0 && b < 0xF0 ? 2 : b >= 0xC2 && b < 0xE0 ? 1 : -1;
    uint32_t c = extra == 3 ? b & 0x07 : extra == 2 ? b & 0x0F : b & 0x1F;
    bool ok = extra > 0;
    if (ok)
      for (int k = 1; k <= extra; ++k) {
        if (i + k >= n || (s[i + k] & 0xC0) != 0x80) {
          ok = false;
          break;
        }
        c = (c << 6) | (s[i + k] & 0x3F);
      }
    // Lengths alone do not rule out overlong forms: E0 80 80 is well shaped but decodes to 0,
    // below the 0x800 minimum for three bytes.
    if (ok && ((extra == 2 && c < 0x800) || (extra == 3 && (c < 0x10000 || c > 0x10FFFF)) ||
               (c >= 0xD800 && c < 0xE000)))
      ok = false;
    if (!ok) {
      out += (char16_t)0xFFFD;
      valid = false;
      // Skips just the one byte and retries at the next, so E2 82 41 becomes U+FFFD, U+FFFD, 'A'
      // and the valid letter is not swallowed.
      ++i;
      continue;
    }
    i += extra + 1;
    if (c >= 0x10000) {
      // Splits the character into a surrogate pair. U+1F600 leaves 0xF600, whose upper part 0x3D
      // gives D83D and lower part 0x200 gives DE00.
      c -= 0x10000;
      out += (char16_t)(0xD800 + (c >> 10));
      out += (char16_t)(0xDC00 + (c & 0x3FF));
    } else {
      out += (char16_t)c;
    }
  }
  return valid;
}

// Shared last step of both conversions. With `outSize` 0 it writes nothing and returns the
// required size in units of C. A buffer that is too small is filled with what fits, but the call
// still returns 0. No terminator is added beyond one already in the result.
template <class C>
int finish(const std::basic_string<C>& result, C* out, int outSize) {
  if (outSize == 0) return (int)result.size();
  if ((size_t)outSize < result.size()) {
    std::memcpy(out, result.data(), outSize * sizeof(C));
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return 0;
  }
  std::memcpy(out, result.data(), result.size() * sizeof(C));
  return (int)result.size();
}

}  // namespace

int WINAPI MultiByteToWideChar(UINT codePage, DWORD flags, LPCSTR text, int bytes, LPWSTR out, int outChars) {
  if (!text || bytes == 0 || bytes < -1 || outChars < 0 || (outChars > 0 && !out)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  // With -1 the terminator is converted as part of the text, so it is counted in the result. With
  // an explicit length the output is terminated only if the input range contains a zero.
  size_t n = bytes == -1 ? std::strlen(text) + 1 : (size_t)bytes;
  const auto* s = (const unsigned char*)text;
  const UINT cp = resolve(codePage);
  const bool strict = (flags & MB_ERR_INVALID_CHARS) != 0;
  std::u16string result;
  result.reserve(n);
  if (cp == CP_UTF8) {
    if (!decodeUtf8(s, n, result) && strict) {
      SetLastError(ERROR_NO_UNICODE_TRANSLATION);
      return 0;
    }
    return finish(result, out, outChars);
  }
  const CodePage* page = pageTables(cp);
  if (!page) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  for (size_t i = 0; i < n;) {
    char16_t c;
    if (page->dbcs && leadByte(cp, s[i])) {
      // A trail byte below 0x40 (the terminator, say) is not part of the
      // character: the lead byte alone is invalid.
      if (i + 1 < n && s[i + 1] >= 0x40) {
        c = page->toWide[(s[i] << 8) | s[i + 1]];
        i += 2;
      } else {
        c = kNoChar;
        i += 1;
      }
    } else {
      c = page->toWide[s[i]];
      i += 1;
    }
    // Unless strict mode is on, an unmapped byte or pair becomes '?', whereas the UTF-8 path uses
    // U+FFFD.
    if (c == kNoChar) {
      if (strict) {
        SetLastError(ERROR_NO_UNICODE_TRANSLATION);
        return 0;
      }
      c = u'?';
    }
    result += c;
  }
  return finish(result, out, outChars);
}

int WINAPI WideCharToMultiByte(UINT codePage, DWORD flags, LPCWSTR text, int chars, LPSTR out, int outBytes,
                               LPCSTR defaultChar, LPBOOL usedDefaultChar) {
  if (!text || chars == 0 || chars < -1 || outBytes < 0 || (outBytes > 0 && !out)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  size_t n = chars == -1 ? plat::wlen(text) + 1 : (size_t)chars;
  const UINT cp = resolve(codePage);
  std::string result;
  result.reserve(n * 2);
  if (cp == CP_UTF8) {
    // UTF-8 can represent every character, so asking for a default character is an error here,
    // even when just the flag pointer is given.
    if (defaultChar || usedDefaultChar) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return 0;
    }
    for (size_t i = 0; i < n; ++i) {
      uint32_t c = text[i];
      if (c >= 0xD800 && c < 0xDC00 && i + 1 < n && text[i + 1] >= 0xDC00 && text[i + 1] < 0xE000) {
        // Joins a pair: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = U+1F600. The extra ++i
        // consumes the low half. Unpaired surrogates fall to the next branch.
        c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
        ++i;
      } else if (c >= 0xD800 && c < 0xE000) {
        if (flags & WC_ERR_INVALID_CHARS) {
          SetLastError(ERROR_NO_UNICODE_TRANSLATION);
          return 0;
        }
        c = 0xFFFD;
      }
      plat::appendUtf8(c, result);
    }
    return finish(result, out, outBytes);
  }
  const CodePage* page = pageTables(cp);
  if (!page) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  std::string fallback = "?";
  // A null or empty default keeps "?". Two bytes are taken only when the first is a lead byte of
  // this page and the second is not the terminator; anything longer is ignored.
  if (defaultChar && *defaultChar) {
    size_t len = page->dbcs && leadByte(cp, (BYTE)defaultChar[0]) && defaultChar[1] ? 2 : 1;
    fallback.assign(defaultChar, len);
  }
  bool used = false;
  for (size_t i = 0; i < n; ++i) {
    char16_t c = text[i];
    // U+0000 maps to byte 0, the same value as kNoBytes, so it has to be told apart before the
    // lookup.
    uint16_t b = c == 0 ? 0 : page->toBytes[c];
    if (c != 0 && b == kNoBytes) {
      // A surrogate pair is one character and gets one default character.
      if (c >= 0xD800 && c < 0xDC00 && i + 1 < n && text[i + 1] >= 0xDC00 && text[i + 1] < 0xE000) ++i;
      result += fallback;
      used = true;
    } else if (b > 0xFF) {
      result += (char)(b >> 8);
      result += (char)(b & 0xFF);
    } else {
      result += (char)b;
    }
  }
  // Stored before finish, so the caller gets it from a measuring call and when the buffer is too
  // small.
  if (usedDefaultChar) *usedDefaultChar = used ? TRUE : FALSE;
  return finish(result, out, outBytes);
}

BOOL WINAPI IsDBCSLeadByteEx(UINT codePage, BYTE b) { return leadByte(resolve(codePage), b) ? TRUE : FALSE; }
BOOL WINAPI IsDBCSLeadByte(BYTE b) { return IsDBCSLeadByteEx(CP_ACP, b); }
// Does not resolve symbolic values, so CP_ACP and CP_OEMCP are not valid here. The first query for
// a supported page builds its tables to find out whether iconv has it.
BOOL WINAPI IsValidCodePage(UINT cp) {
  return cp == CP_UTF8 || (supportedPage(cp) && pageTables(cp)) ? TRUE : FALSE;
}
UINT WINAPI GetACP(void) { return currentAcp(); }
UINT WINAPI GetOEMCP(void) { return oemFor(currentAcp()); }

// --- string helpers -----------------------------------------------------------------

namespace {

// Simple case folding for Latin, Greek, Cyrillic and full-width Latin letters.
char16_t fold(char16_t c) {
  if (c >= u'A' && c <= u'Z') return c + 0x20;
  if (c >= 0xC0 && c <= 0xDE && c != 0xD7) return c + 0x20;
  if (c >= 0x391 && c <= 0x3A9 && c != 0x3A2) return c + 0x20;
  if (c >= 0x410 && c <= 0x42F) return c + 0x20;
  if (c >= 0x400 && c <= 0x40F) return c + 0x50;
  if (c >= 0xFF21 && c <= 0xFF3A) return c + 0x20;
  return c;
}

// Orders by folded code units; case matters only when the whole strings are otherwise equal, and
// then the first difference decides. "aB" sorts before "Ab", but "Ab" sorts before "ac". Null
// sorts before any string and equals null.
int compareWide(const WCHAR* a, const WCHAR* b, bool ignoreCase) {
  if (!a || !b) return a == b ? 0 : a ? 1 : -1;
  int tie = 0;
  for (size_t i = 0;; ++i) {
    char16_t x = a[i], y = b[i];
    char16_t fx = fold(x), fy = fold(y);
    if (fx != fy) return fx < fy ? -1 : 1;
    if (x == 0) break;
    // Same letter in different case: lower case sorts first.
    if (!tie && x != y) tie = x == fx ? -1 : 1;
  }
  return ignoreCase ? 0 : tie;
}

// Measures, then converts. The -1 length makes `n` include the terminator, which the last resize
// drops again. Null gives an empty string.
std::u16string ansiToWide(LPCSTR s) {
  std::u16string w;
  if (!s) return w;
  int n = MultiByteToWideChar(CP_ACP, 0, s, -1, nullptr, 0);
  if (n <= 0) return w;
  w.resize(n);
  MultiByteToWideChar(CP_ACP, 0, s, -1, w.data(), n);
  w.resize(n - 1);
  return w;
}

// The explicit length means no terminator is counted, so `n` is the final size. Zero length is
// handled first because WideCharToMultiByte rejects it.
std::string wideToAnsi(const WCHAR* s, size_t len) {
  std::string a;
  if (!s || !len) return a;
  int n = WideCharToMultiByte(CP_ACP, 0, s, (int)len, nullptr, 0, nullptr, nullptr);
  if (n <= 0) return a;
  a.resize(n);
  WideCharToMultiByte(CP_ACP, 0, s, (int)len, a.data(), n, nullptr, nullptr);
  return a;
}

}  // namespace

int WINAPI lstrlenW(LPCWSTR s) { return (int)plat::wlen(s); }

// memmove allows source and destination to overlap. The destination must have room for the source
// and its terminator, since no size is passed.
LPWSTR WINAPI lstrcpyW(LPWSTR dst, LPCWSTR src) {
  if (!dst || !src) return nullptr;
  std::memmove(dst, src, (plat::wlen(src) + 1) * sizeof(WCHAR));
  return dst;
}

// `max` counts the terminator: with 4, "abcdef" is copied as "abc". The result is terminated
// whenever `max` is positive; otherwise nothing is written.
LPWSTR WINAPI lstrcpynW(LPWSTR dst, LPCWSTR src, int max) {
  if (!dst || !src) return nullptr;
  if (max <= 0) return dst;
  int i = 0;
  for (; i < max - 1 && src[i]; ++i) dst[i] = src[i];
  dst[i] = 0;
  return dst;
}

LPWSTR WINAPI lstrcatW(LPWSTR dst, LPCWSTR src) {
  if (!dst || !src) return nullptr;
  // Both lengths are taken before any unit moves, so appending a string to itself still works even
  // though its terminator is overwritten.
  std::memmove(dst + plat::wlen(dst), src, (plat::wlen(src) + 1) * sizeof(WCHAR));
  return dst;
}

int WINAPI lstrcmpW(LPCWSTR a, LPCWSTR b) { return compareWide(a, b, false); }
int WINAPI lstrcmpiW(LPCWSTR a, LPCWSTR b) { return compareWide(a, b, true); }

int WINAPI lstrlenA(LPCSTR s) { return s ? (int)std::strlen(s) : 0; }

LPSTR WINAPI lstrcpyA(LPSTR dst, LPCSTR src) {
  if (!dst || !src) return nullptr;
  std::memmove(dst, src, std::strlen(src) + 1);
  return dst;
}

LPSTR WINAPI lstrcpynA(LPSTR dst, LPCSTR src, int max) {
  if (!dst || !src) return nullptr;
  if (max <= 0) return dst;
  int i = 0;
  for (; i < max - 1 && src[i]; ++i) dst[i] = src[i];
  dst[i] = 0;
  return dst;
}

LPSTR WINAPI lstrcatA(LPSTR dst, LPCSTR src) {
  if (!dst || !src) return nullptr;
  std::memmove(dst + std::strlen(dst), src, std::strlen(src) + 1);
  return dst;
}

// Compares as UTF-16 so that double-byte characters are ordered as characters. Null is handled
// first because ansiToWide would make it equal to an empty string.
int WINAPI lstrcmpA(LPCSTR a, LPCSTR b) {
  if (!a || !b) return a == b ? 0 : a ? 1 : -1;
  return compareWide(ansiToWide(a).c_str(), ansiToWide(b).c_str(), false);
}

int WINAPI lstrcmpiA(LPCSTR a, LPCSTR b) {
  if (!a || !b) return a == b ? 0 : a ? 1 : -1;
  return compareWide(ansiToWide(a).c_str(), ansiToWide(b).c_str(), true);
}

// --- formatting ---------------------------------------------------------------------

namespace {

constexpr size_t kFormatLimit = 1024;  // characters, terminator included

// Builds wsprintf output for either character width. Text in the other width is converted through
// the current ANSI page, and each character reaches `out` through put, which enforces the size
// limit.
template <class C>
struct Formatter {
  static constexpr bool kWide = sizeof(C) == 2;
  std::basic_string<C> out;

  // Characters past 1023 are dropped silently, leaving room for the terminator. Parsing goes on
  // and still consumes arguments.
  void put(C c) {
    if (out.size() < kFormatLimit - 1) out += c;
  }

  std::basic_string<C> fromWide(const WCHAR* s, size_t len) {
    if constexpr (kWide) {
      return std::u16string(s, len);
    } else {
      return wideToAnsi(s, len);
    }
  }
  std::basic_string<C> fromAnsi(const char* s, size_t len) {
    if constexpr (kWide) {
      // The temporary string supplies a terminator at `len`, since ansiToWide reads up to the
      // first zero and a precision may cut the text earlier.
      return ansiToWide(std::string(s, len).c_str());
    } else {
      return std::string(s, len);
    }
  }

  // Zeros go between prefix and body, spaces outside both. "%05d" with -42 has prefix "-" and body
  // "42", so two zeros give "-0042". Left alignment overrides zero padding.
  void field(const std::basic_string<C>& body, const std::basic_string<C>& prefix, size_t width, bool left,
             bool zero) {
    size_t len = body.size() + prefix.size();
    size_t pad = width > len ? width - len : 0;
    if (!left && !zero)
      for (size_t i = 0; i < pad; ++i) put((C)' ');
    for (C c : prefix) put(c);
    if (!left && zero)
      for (size_t i = 0; i < pad; ++i) put((C)'0');
    for (C c : body) put(c);
    if (left)
      for (size_t i = 0; i < pad; ++i) put((C)' ');
  }

  // Parses flags, width, precision, size and type in that order. The arguments must match the
  // types in the format, as nothing here can check them.
  void run(const C* f, va_list ap) {
    static const char kLower[] = "0123456789abcdef";
    static const char kUpper[] = "0123456789ABCDEF";
    while (*f) {
      if (*f != '%') {
        put(*f++);
        continue;
      }
      ++f;
      bool left = false, zero = false, alt = false, plus = false, space = false;
      for (;; ++f) {
        if (*f == '-')
          left = true;
        else if (*f == '0')
          zero = true;
        else if (*f == '#')
          alt = true;
        else if (*f == '+')
          plus = true;
        else if (*f == ' ')
          space = true;
        else
          break;
      }
      // Capped after each digit so a long number cannot overflow; wider padding would be dropped
      // by put anyway.
      size_t width = 0;
      while (*f >= '0' && *f <= '9') width = std::min<size_t>(width * 10 + (*f++ - '0'), kFormatLimit);
      bool hasPrecision = false;
      size_t precision = 0;
      if (*f == '.') {
        hasPrecision = true;
        ++f;
        while (*f >= '0' && *f <= '9')
          precision = std::min<size_t>(precision * 10 + (*f++ - '0'), kFormatLimit);
      }
      int size = 0;  // -1 short/ANSI, 1 long/wide
      if (*f == 'l')
        size = 1, ++f;
      else if (*f == 'h')
        size = -1, ++f;
      C type = *f;
      // A format that ends inside a specification stops here, before ++f could step past the
      // terminator. Nothing is printed for it.
      if (!type) break;
      ++f;
      switch (type) {
        case '%':
          put((C)'%');
          break;
        case 'c':
        case 'C': {
          // Which character width the argument has: the form's own unless
          // the upper-case type or a size prefix says otherwise.
          bool wideArg = size ? size > 0 : (type == 'c') == kWide;
          int v = va_arg(ap, int);
          std::basic_string<C> body;
          if (wideArg) {
            WCHAR w = (WCHAR)v;
            body = fromWide(&w, 1);
          } else {
            char a = (char)v;
            body = fromAnsi(&a, 1);
          }
          if (body.empty()) body += (C)'?';
          field(body, {}, width, left, false);
          break;
        }
        case 's':
        case 'S': {
          // In the wide form %s takes wide text and %S ANSI text; in the ANSI form it is the
          // reverse. A prefix overrides both: %ls is wide and %hs is ANSI everywhere.
          bool wideArg = size ? size > 0 : (type == 's') == kWide;
          std::basic_string<C> body;
          if (wideArg) {
            const WCHAR* s = va_arg(ap, const WCHAR*);
            if (!s) s = u"(null)";
            size_t len = plat::wlen(s);
            // Precision is counted in units of the argument, before conversion to the output
            // width.
            if (hasPrecision && precision < len) len = precision;
            body = fromWide(s, len);
          } else {
            const char* s = va_arg(ap, const char*);
            if (!s) s = "(null)";
            size_t len = std::strlen(s);
            if (hasPrecision && precision < len) len = precision;
            body = fromAnsi(s, len);
          }
          field(body, {}, width, left, false);
          break;
        }
        case 'd':
        case 'i':
        case 'u':
        case 'x':
        case 'X': {
          // LONG and DWORD are 32-bit: "l" does not widen the argument.
          uint32_t raw = va_arg(ap, uint32_t);
          bool negative = (type == 'd' || type == 'i') && (int32_t)raw < 0;
          // Widened to 64 bits before negating, because the lowest 32-bit value has no positive
          // counterpart in 32 bits.
          uint64_t v = negative ? (uint64_t)(-(int64_t)(int32_t)raw) : raw;
          if (size < 0) v = negative ? (uint64_t)(-(int64_t)(int16_t)raw) : (uint16_t)raw;
          if (size < 0) negative = (type == 'd' || type == 'i') && (int16_t)raw < 0;
          unsigned base = type == 'x' || type == 'X' ? 16 : 10;
          const char* digits = type == 'X' ? kUpper : kLower;
          std::basic_string<C> body;
          // Digits come out lowest first, so each is inserted at the front. The loop runs at least
          // once, so zero prints as "0".
          do {
            body.insert(body.begin(), (C)digits[v % base]);
            v /= base;
          } while (v);
          // Precision is a minimum digit count, without the sign: "%.3d" with 7 gives "007".
          if (hasPrecision && body.size() < precision)
            body.insert(body.begin(), precision - body.size(), (C)'0');
          std::basic_string<C> prefix;
          if (negative)
            prefix += (C)'-';
          else if (plus && base == 10 && type != 'u')
            prefix += (C)'+';
          else if (space && base == 10 && type != 'u')
            prefix += (C)' ';
          if (alt && base == 16 && raw) {
            prefix += (C)'0';
            prefix += (C)type;
          }
          // An explicit precision turns off the zero flag, so the remaining width is filled with
          // spaces.
          field(body, prefix, width, left, zero && !hasPrecision);
          break;
        }
        default:
          put(type);
          break;  // unknown types stand for themselves
      }
    }
  }
};

// No buffer size is passed, so `out` must hold the whole result, at most 1024 characters with the
// terminator. The return value excludes the terminator. Formatting finishes before `out` is
// written.
template <class C>
int formatInto(C* out, const C* format, va_list ap) {
  if (!out || !format) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  Formatter<C> f;
  f.run(format, ap);
  std::memcpy(out, f.out.data(), f.out.size() * sizeof(C));
  out[f.out.size()] = 0;
  return (int)f.out.size();
}

}  // namespace

int WINAPI wvsprintfW(LPWSTR out, LPCWSTR format, va_list args) {
  va_list ap;
  // Works on a copy because reading arguments advances a va_list, and on some platforms that would
  // also move the caller's list.
  va_copy(ap, args);
  int n = formatInto<WCHAR>(out, format, ap);
  va_end(ap);
  return n;
}

int WINAPIV wsprintfW(LPWSTR out, LPCWSTR format, ...) {
  va_list ap;
  va_start(ap, format);
  int n = formatInto<WCHAR>(out, format, ap);
  va_end(ap);
  return n;
}

int WINAPI wvsprintfA(LPSTR out, LPCSTR format, va_list args) {
  va_list ap;
  va_copy(ap, args);
  int n = formatInto<char>(out, format, ap);
  va_end(ap);
  return n;
}

int WINAPIV wsprintfA(LPSTR out, LPCSTR format, ...) {
  va_list ap;
  va_start(ap, format);
  int n = formatInto<char>(out, format, ap);
  va_end(ap);
  return n;
}
