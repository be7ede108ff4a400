/*
 * Cuts a control stream into private commands and PCL XL operator groups, then renders or
 * reassembles the result for tests. split() makes one pass, collecting values and attribute
 * identifiers until an operator closes the group and takes any embedded data behind it. The other
 * functions work only on the finished items: as text, as command codes, as the bare operator
 * bytes, or as a whole job in which page commands become page operators.
 */
#include "control_stream.h"

#include <cstdio>

#include "pxl_decoder.h"

namespace ctlstream {

namespace {

// The low three bits give the element type alike for single values, arrays, pairs and boxes,
// because their tag ranges start at multiples of eight. 0xD3 gives 3, so two bytes; 0xC5 gives 5,
// so four.
size_t elementSize(uint8_t t) {
  switch (t & 0x07) {
    case 0:
      return 1;
    case 1:
    case 3:
      return 2;
    default:
      return 4;
  }
}

bool whitespace(uint8_t b) { return b == 0x00 || (b >= 0x09 && b <= 0x0D) || b == 0x20; }

}  // namespace

// Items completed before a failure stay in the list, and the error text is written only on
// failure, if a string was given.
bool split(const std::vector<uint8_t>& s, std::vector<Item>* items, std::string* error) {
  items->clear();
  // i is the read position; start is the first byte of the group being collected.
  size_t i = 0, start = 0;
  std::vector<uint16_t> attributes;
  std::vector<double> values;
  auto fail = [&](const char* why) {
    char text[96];
    std::snprintf(text, sizeof text, "offset %zu: %s", i, why);
    if (error) *error = text;
    return false;
  };
  auto need = [&](size_t n) { return i + n <= s.size(); };
  // Does no bounds check of its own, so need() must have covered the bytes first. The bytes 34 12
  // give 0x1234.
  auto le = [&](size_t at, size_t n) {
    uint64_t v = 0;
    for (size_t k = 0; k < n; ++k) v |= (uint64_t)s[at + k] << (8 * k);
    return v;
  };
  while (i < s.size()) {
    const uint8_t t = s[i];
    // Whitespace is skipped only between groups; with a value or attribute pending, such a byte is
    // an unknown tag. Moving start along keeps the skipped bytes out of the next group.
    if (attributes.empty() && values.empty() && whitespace(t)) {
      ++i;
      start = i;
      continue;
    }
    if (t >= 0xC0 && t <= 0xC5) {
      const size_t n = elementSize(t);
      if (!need(1 + n)) return fail("short value");
      // The number is used only as a private command's code, which must be a ubyte, so reading
      // other types as raw little-endian bits is enough.
      values.push_back((double)le(i + 1, n));
      i += 1 + n;
    } else if ((t >= 0xC8 && t <= 0xCD)) {
      if (!need(2)) return fail("short array");
      const uint8_t lt = s[i + 1];
      if (lt != 0xC0 && lt != 0xC1) return fail("array length type");
      const size_t ln = lt == 0xC0 ? 1 : 2;
      if (!need(2 + ln)) return fail("short array");
      const size_t count = le(i + 2, ln);
      // Tag, length type, length and elements: C8 C0 03 with three ubytes takes 2 + 1 + 3 = 6
      // bytes.
      const size_t total = 2 + ln + count * elementSize(t);
      if (!need(total)) return fail("short array");
      // A placeholder: the elements are not needed, but the entry marks the group as begun and
      // counts as a value in the later checks.
      values.push_back(0);
      i += total;
    } else if ((t >= 0xD0 && t <= 0xD5) || (t >= 0xE0 && t <= 0xE5)) {
      // A pair holds two elements and a box four: E1 takes 1 + 2 * 4 = 9 bytes.
      const size_t total = 1 + elementSize(t) * (t >= 0xE0 ? 4 : 2);
      if (!need(total)) return fail("short pair or box");
      values.push_back(0);
      i += total;
    } else if (t == 0xF8 || t == 0xF9) {
      const size_t n = t == 0xF8 ? 1 : 2;
      if (!need(1 + n)) return fail("short attribute");
      attributes.push_back((uint16_t)le(i + 1, n));
      i += 1 + n;
    } else if ((t >= 0x41 && t <= 0xB9) || t == 0xFF) {
      ++i;
      Item item;
      item.offset = start;
      item.op = t;
      item.attributes = attributes;
      std::vector<uint8_t> data;
      bool hasData = false;
      if (i < s.size() && (s[i] == 0xFB || s[i] == 0xFA)) {
        const size_t n = s[i] == 0xFB ? 1 : 4;
        if (!need(1 + n)) return fail("short data length");
        const size_t length = le(i + 1, n);
        if (!need(1 + n + length)) return fail("short data");
        data.assign(s.begin() + (long)(i + 1 + n), s.begin() + (long)(i + 1 + n + length));
        i += 1 + n + length;
        hasData = true;
      }
      if (t == 0xFF) {
        // C0 96 F8 FF FF passes and gives code 150. Since start points at the group's first byte,
        // the test for C0 also demands that the value comes before the attribute.
        if (attributes.size() != 1 || attributes[0] != 0xFF || values.size() != 1 || s[start] != 0xC0)
          return fail("private operator without its code");
        item.command = true;
        item.code = (int)values[0];
        item.payload = std::move(data);
      } else {
        (void)hasData;
        // The bytes run from the first value to the end of the embedded data, length field
        // included, so groups can be joined again unchanged.
        item.bytes.assign(s.begin() + (long)start, s.begin() + (long)i);
      }
      items->push_back(std::move(item));
      attributes.clear();
      values.clear();
      start = i;
    } else {
      return fail("unknown tag");
    }
  }
  if (!attributes.empty() || !values.empty()) return fail("values without an operator at the end");
  return true;
}

std::string listing(const std::vector<Item>& items) {
  std::string out;
  char line[64];
  for (const Item& it : items) {
    if (it.command) {
      // The empty payload has to be handled first, because the next branch reads the first payload
      // byte.
      if (it.payload.empty())
        std::snprintf(line, sizeof line, "cmd %d\n", it.code);
      else if (it.code == 145 || it.code == 144)
        std::snprintf(line, sizeof line, "cmd %d code %d\n", it.code, it.payload[0]);
      else
        std::snprintf(line, sizeof line, "cmd %d (%zu bytes)\n", it.code, it.payload.size());
      out += line;
      continue;
    }
    std::string name = pxl::operatorName(it.op);
    // Operators without a known name are shown by their hexadecimal tag, attributes by their
    // decimal number.
    if (name.empty()) {
      std::snprintf(line, sizeof line, "0x%02X", it.op);
      name = line;
    }
    out += "op  " + name;
    for (uint16_t a : it.attributes) {
      const std::string an = pxl::attributeName(a);
      out += " " + (an.empty() ? std::to_string(a) : an);
    }
    out += "\n";
  }
  return out;
}

std::vector<int> codes(const std::vector<Item>& items) {
  std::vector<int> c;
  for (const Item& it : items)
    if (it.command) c.push_back(it.code);
  return c;
}

std::vector<uint8_t> pclxl(const std::vector<Item>& items) {
  std::vector<uint8_t> out;
  for (const Item& it : items)
    if (!it.command) out.insert(out.end(), it.bytes.begin(), it.bytes.end());
  return out;
}

std::vector<uint8_t> pclxlJob(const std::vector<Item>& items) {
  static const char kHeader[] = ") HP-PCL XL;2;1\n";
  // The array's terminating zero is left out; the stream begins right after the newline.
  std::vector<uint8_t> out(kHeader, kHeader + sizeof kHeader - 1);
  static const uint8_t kBeginPage[] = {0xC0, 0x00, 0xF8, 0x28, 0xC0, 0x02, 0xF8, 0x25, 0x43};
  static const uint8_t kEndPage[] = {0x44};
  for (const Item& it : items) {
    if (!it.command) {
      // Works on a copy, since bytes may be erased and the caller's items must stay as they are.
      std::vector<uint8_t> b = it.bytes;
      // The object kind on SetColorSpace (ubyte, attribute 254) is the
      // spooler side's; it removes it before the printer.
      if (it.op == 0x6A)
        for (size_t i = 0; i + 3 < b.size(); ++i)
          if (b[i] == 0xC0 && b[i + 2] == 0xF8 && b[i + 3] == 0xFE)
            b.erase(b.begin() + (long)i, b.begin() + (long)i + 4);
      out.insert(out.end(), b.begin(), b.end());
    } else if (it.code == 138) {
      out.insert(out.end(), kBeginPage, kBeginPage + sizeof kBeginPage);
    } else if (it.code == 139) {
      // Private commands other than 138 and 139 add nothing to the job.
      out.insert(out.end(), kEndPage, kEndPage + sizeof kEndPage);
    }
  }
  return out;
}

}  // namespace ctlstream
