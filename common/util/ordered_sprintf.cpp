#include "util/ordered_sprintf.h"

#include <charconv>
#include <string>
#include <string_view>
#include <vector>

namespace {

// The format splits into at most this many pieces; past that the rest of the
// format is ordinary text.
constexpr size_t kMaxPieces = 19;

struct Piece {
  bool placeholder = false;
  std::u16string text;  // text to copy, or the placeholder as written
  char kind = 0;        // 's', 'd', 'S' or 'D'
  int index = 0;        // argument index of a placeholder
};

struct Slot {
  LPCWSTR str = nullptr;
  INT num = 0;
};

bool isPlaceholderKind(char16_t c) { return c == u's' || c == u'd' || c == u'S' || c == u'D'; }

// Length of the placeholder starting at format[i] (a '%'), or 0 when it starts
// ordinary text.
size_t placeholderLength(LPCWSTR f, size_t i) {
  if (isPlaceholderKind(f[i + 1])) return 2;
  if (f[i + 1] >= u'1' && f[i + 1] <= u'9' && isPlaceholderKind(f[i + 2])) return 3;
  return 0;
}

std::vector<Piece> splitFormat(LPCWSTR f) {
  std::vector<Piece> pieces;
  int placeholders = 0;
  size_t i = 0;
  while (f[i]) {
    if (pieces.size() == kMaxPieces) {
      // The rest is text: it extends the last piece when that is text.
      std::u16string rest(f + i);
      if (!pieces.back().placeholder)
        pieces.back().text += rest;
      else
        pieces.push_back(Piece{false, rest});
      break;
    }
    size_t len = f[i] == u'%' ? placeholderLength(f, i) : 0;
    if (len) {
      Piece p;
      p.placeholder = true;
      p.text.assign(f + i, len);
      p.kind = (char)f[i + len - 1];
      p.index = len == 3 ? f[i + 1] - u'1' : placeholders;
      ++placeholders;
      pieces.push_back(std::move(p));
      i += len;
      continue;
    }
    // Ordinary text up to the next placeholder.
    if (pieces.empty() || pieces.back().placeholder) pieces.push_back(Piece{});
    std::u16string& text = pieces.back().text;
    while (f[i] && !(f[i] == u'%' && placeholderLength(f, i))) {
      if (f[i] == u'%' && f[i + 1] == u'%') {
        text += u'%';
        i += 2;
      } else {
        text += f[i++];
      }
    }
  }
  return pieces;
}

std::u16string numberText(INT v) {
  char buf[16];
  auto r = std::to_chars(buf, buf + sizeof buf, v);
  return std::u16string(buf, r.ptr);
}

std::u16string stringText(LPCWSTR s) { return s ? std::u16string(s) : std::u16string(); }

}  // namespace

INT OrderedVSprintf(LPWSTR destination, INT capacity, LPCWSTR format, va_list args) {
  if (!destination || capacity < 0) return 0;
  destination[0] = 0;
  if (!format) return 0;
  std::vector<Piece> pieces = splitFormat(format);
  int count = 0;
  for (const Piece& p : pieces) count += p.placeholder ? 1 : 0;
  if (count > ORDERED_SPRINTF_MAX_ARGS) return 0;

  // Arguments come in the order of their indices, one per placeholder.
  Slot slots[ORDERED_SPRINTF_MAX_ARGS];
  for (int i = 0; i < count; ++i) {
    for (const Piece& p : pieces) {
      if (!p.placeholder || p.index != i) continue;
      if (p.kind == 's' || p.kind == 'S')
        slots[i].str = va_arg(args, LPCWSTR);
      else
        slots[i].num = va_arg(args, INT);
    }
  }

  size_t length = 0;
  for (const Piece& p : pieces) {
    std::u16string text;
    if (!p.placeholder || p.index >= count)
      text = p.text;
    else if (p.kind == 's')
      text = stringText(slots[p.index].str);
    else if (p.kind == 'd')
      text = numberText(slots[p.index].num);
    // Capital forms write nothing.
    if (capacity != 0 && length + text.size() >= (size_t)capacity) continue;
    text.copy(destination + length, text.size());
    length += text.size();
    destination[length] = 0;
  }
  return (INT)length;
}

INT OrderedSprintf(LPWSTR destination, INT capacity, LPCWSTR format, ...) {
  va_list args;
  va_start(args, format);
  INT n = OrderedVSprintf(destination, capacity, format, args);
  va_end(args);
  return n;
}

BOOL FormatHoldsConversions(LPCWSTR format, const char16_t* conversions) {
  if (!format || !conversions) return FALSE;
  const std::u16string_view expected(conversions);
  size_t k = 0;
  for (size_t i = 0; format[i]; ++i) {
    if (format[i] != u'%') continue;
    const WCHAR c = format[i + 1];
    if (c == u'%') {
      ++i;
      continue;
    }
    if (k >= expected.size() || c != expected[k]) return FALSE;
    ++k;
    ++i;
  }
  return k == expected.size() ? TRUE : FALSE;
}
