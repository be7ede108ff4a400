// UTF-16 / UTF-8 helpers private to the stand-in.
#pragma once
#include <string>

#include "plat/types.h"

namespace plat {
std::string toUtf8(const WCHAR* s);
std::string toUtf8(const std::u16string& s);
std::u16string fromUtf8(const std::string& s);
size_t wlen(const WCHAR* s);
// Appends one code point as UTF-8.
void appendUtf8(uint32_t c, std::string& out);
}  // namespace plat
