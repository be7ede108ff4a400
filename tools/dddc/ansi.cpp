// Code page 1252 conversions for the texts stored in device-data files.
#include <array>
#include <cstdio>

#include "dddc.h"

namespace dddc {
namespace {

// Code points of the bytes 0x80-0x9F; 0 where the code page has no character.
constexpr std::array<char32_t, 32> kHigh = {0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                            0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
                                            0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                            0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

void appendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

}  // namespace

std::string toAnsi(const std::string& utf8, const std::string& what) {
  std::string out;
  for (size_t i = 0; i < utf8.size();) {
    auto b = static_cast<unsigned char>(utf8[i]);
    char32_t c;
    size_t n;
    if (b < 0x80) {
      c = b, n = 1;
    } else if ((b & 0xE0) == 0xC0) {
      c = b & 0x1F, n = 2;
    } else if ((b & 0xF0) == 0xE0) {
      c = b & 0x0F, n = 3;
    } else if ((b & 0xF8) == 0xF0) {
      c = b & 0x07, n = 4;
    } else {
      throw CompileError(what + ": text is not UTF-8");
    }
    if (i + n > utf8.size()) throw CompileError(what + ": text is not UTF-8");
    for (size_t k = 1; k < n; ++k) {
      auto t = static_cast<unsigned char>(utf8[i + k]);
      if ((t & 0xC0) != 0x80) throw CompileError(what + ": text is not UTF-8");
      c = (c << 6) | (t & 0x3F);
    }
    i += n;
    // Only the shortest form of a scalar value is UTF-8: an overlong form
    // (a second spelling of "/" or of NUL) or a surrogate is not.
    static constexpr char32_t kLeast[] = {0, 0, 0x80, 0x800, 0x10000};
    if (c < kLeast[n] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))
      throw CompileError(what + ": text is not UTF-8");
    if (c == 0) throw CompileError(what + ": text holds a NUL character");
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) {
      out += static_cast<char>(c);
      continue;
    }
    bool found = false;
    for (size_t k = 0; k < kHigh.size(); ++k) {
      if (kHigh[k] != 0 && kHigh[k] == c) {
        out += static_cast<char>(0x80 + k);
        found = true;
        break;
      }
    }
    if (!found) {
      char code[16];
      std::snprintf(code, sizeof code, "U+%04X", static_cast<unsigned>(c));
      throw CompileError(what + ": character " + code + " has no place in the ANSI code page 1252");
    }
  }
  return out;
}

std::string fromAnsi(const std::string& ansi) {
  std::string out;
  for (char ch : ansi) {
    auto b = static_cast<unsigned char>(ch);
    if (b >= 0x80 && b < 0xA0) {
      char32_t c = kHigh[b - 0x80];
      appendUtf8(out, c ? c : 0xFFFD);
    } else {
      appendUtf8(out, b);
    }
  }
  return out;
}

}  // namespace dddc
