#include "benchdoc.h"

#include <cstdio>
#include <cstring>

namespace ombrbench {

namespace {

constexpr double kPageHeight = 841.89;  // A4 in points

struct Rgb {
  double r, g, b;
};

Rgb rectColour(int i) { return Rgb{(37 * i % 255) / 255.0, (91 * i % 255) / 255.0, (53 * i % 255) / 255.0}; }

std::string textLine(int page, int line) {
  return "Page " + std::to_string(page) + ", line " + std::to_string(line) +
         ": The quick brown fox jumps over the lazy dog 0123456789.";
}

std::string fmt(const char* f, double a) {
  char buf[64];
  std::snprintf(buf, sizeof buf, f, a);
  return buf;
}

// A number for either form: three decimals at most, no trailing zeros.
std::string num(double v) {
  std::string s = fmt("%.3f", v);
  while (s.back() == '0') s.pop_back();
  if (s.back() == '.') s.pop_back();
  return s == "-0" ? "0" : s;
}

std::string hex6(const Rgb& c) {
  char buf[8];
  std::snprintf(buf, sizeof buf, "#%02x%02x%02x", (int)(c.r * 255 + 0.5), (int)(c.g * 255 + 0.5),
                (int)(c.b * 255 + 0.5));
  return buf;
}

}  // namespace

std::vector<uint8_t> benchPhoto() {
  std::vector<uint8_t> rgb((size_t)kPhotoWidth * kPhotoHeight * 3);
  uint32_t state = 0x2545F491u;  // xorshift32, a fixed seed
  auto clamp = [](int v) { return (uint8_t)(v < 0 ? 0 : v > 255 ? 255 : v); };
  uint8_t* p = rgb.data();
  for (int y = 0; y < kPhotoHeight; ++y)
    for (int x = 0; x < kPhotoWidth; ++x) {
      state ^= state << 13;
      state ^= state >> 17;
      state ^= state << 5;
      const int n = (int)(state % 25) - 12;
      *p++ = clamp(255 * x / kPhotoWidth + n);
      *p++ = clamp(255 * y / kPhotoHeight + n);
      *p++ = clamp(127 * (x + y) / 2000 + 64 + n);
    }
  return rgb;
}

std::vector<uint8_t> photoBmp(const std::vector<uint8_t>& rgb) {
  const uint32_t stride = ((uint32_t)kPhotoWidth * 3 + 3) & ~3u;
  const uint32_t image = stride * (uint32_t)kPhotoHeight, offBits = 14 + 40, fileSize = offBits + image;
  std::vector<uint8_t> b(fileSize, 0);
  auto put32 = [&](size_t at, uint32_t v) { std::memcpy(b.data() + at, &v, 4); };
  auto put16 = [&](size_t at, uint16_t v) { std::memcpy(b.data() + at, &v, 2); };
  b[0] = 'B', b[1] = 'M';
  put32(2, fileSize);
  put32(10, offBits);
  put32(14, 40);
  put32(18, (uint32_t)kPhotoWidth);
  put32(22, (uint32_t)kPhotoHeight);  // bottom-up
  put16(26, 1);
  put16(28, 24);
  put32(34, image);
  put32(38, 23622);  // 600 dpi in pixels per metre
  put32(42, 23622);
  for (int y = 0; y < kPhotoHeight; ++y) {
    const uint8_t* src = rgb.data() + (size_t)y * kPhotoWidth * 3;
    uint8_t* dst = b.data() + offBits + (size_t)(kPhotoHeight - 1 - y) * stride;
    for (int x = 0; x < kPhotoWidth; ++x) {
      dst[3 * x] = src[3 * x + 2];
      dst[3 * x + 1] = src[3 * x + 1];
      dst[3 * x + 2] = src[3 * x];
    }
  }
  return b;
}

std::string script(int pages, const std::string& imageFile, double marginPt) {
  auto sx = [&](double x) { return num(x - marginPt); };
  auto sy = [&](double y) { return num(kPageHeight - y - marginPt); };
  std::string s = "# The benchmark document, " + std::to_string(pages) + " pages (written by ombrbench).\n";
  s += "pages:\n";
  for (int p = 1; p <= pages; ++p) {
    s += "  - # page " + std::to_string(p) + "\n";
    for (int l = 1; l <= 3; ++l)
      s += "    - {text: \"" + textLine(p, l) + "\", at: [" + sx(72) + ", " + sy(780 - 16 * (l - 1)) +
           "], font: Helvetica, size: 12}\n";
    for (int i = 0; i < 10; ++i) {
      const double x = 72 + (i % 5) * 90, y = 600 - (i / 5) * 90;
      s += "    - {rect: [" + sx(x) + ", " + sy(y + 60) + ", " + sx(x + 70) + ", " + sy(y) +
           "], pen: {colour: \"#000000\", width: 1.5, cap: flat, join: miter}, brush: {colour: \"" +
           hex6(rectColour(i)) + "\"}}\n";
    }
    s += "    - {ellipse: [" + sx(300 - 80) + ", " + sy(380 + 48) + ", " + sx(300 + 80) + ", " +
         sy(380 - 48) + "], pen: none, brush: {colour: \"#0000ff\"}}\n";
    s += "    - {line: [[" + sx(72) + ", " + sy(300) + "], [" + sx(200) + ", " + sy(340) + "], [" + sx(320) +
         ", " + sy(290) + "], [" + sx(500) + ", " + sy(330) +
         "]], pen: {colour: \"#000000\", width: 2, style: dash, cap: flat, join: miter}}\n";
    s += "    - {image: \"" + imageFile + "\", at: [" + sx(72) + ", " + sy(60 + 189) + ", " + sx(72 + 283.5) +
         ", " + sy(60) + "]}\n";
  }
  return s;
}

std::string postScript(int pages, const std::vector<uint8_t>& rgb) {
  static const char digits[] = "0123456789abcdef";
  std::string s;
  s.reserve(rgb.size() * 2 + (size_t)kPhotoHeight * 4 + (size_t)pages * 2000 + 4096);
  s += "%!PS-Adobe-3.0\n%%Pages: " + std::to_string(pages) +
       "\n%%BoundingBox: 0 0 595 842\n"
       "%%Title: the benchmark document (written by ombrbench)\n%%EndComments\n"
       "%%BeginProlog\n"
       "<< /PageSize [595.276 841.89] >> setpagedevice\n"
       "% The photo's rows, top first, read back by the image procedure.\n"
       "/BenchRows [\n";
  const size_t row = (size_t)kPhotoWidth * 3;
  for (int y = 0; y < kPhotoHeight; ++y) {
    s += '<';
    for (size_t i = 0; i < row; ++i) {
      const uint8_t v = rgb[(size_t)y * row + i];
      s += digits[v >> 4];
      s += digits[v & 15];
    }
    s += ">\n";
  }
  s += "] def\n/BenchRow 0 def\n"
       "/BenchImage {\n"
       "  gsave 72 60 translate 283.5 189 scale /BenchRow 0 def\n"
       "  " +
       std::to_string(kPhotoWidth) + " " + std::to_string(kPhotoHeight) + " 8 [" +
       std::to_string(kPhotoWidth) + " 0 0 -" + std::to_string(kPhotoHeight) + " 0 " +
       std::to_string(kPhotoHeight) +
       "]\n"
       "  { BenchRows BenchRow get /BenchRow BenchRow 1 add def }\n"
       "  false 3 colorimage grestore\n"
       "} def\n"
       "%%EndProlog\n";
  for (int p = 1; p <= pages; ++p) {
    s += "%%Page: " + std::to_string(p) + " " + std::to_string(p) + "\n";
    s += "/Helvetica findfont 12 scalefont setfont 0 setgray\n";
    for (int l = 1; l <= 3; ++l)
      s += "72 " + std::to_string(780 - 16 * (l - 1)) + " moveto (" + textLine(p, l) + ") show\n";
    for (int i = 0; i < 10; ++i) {
      const Rgb c = rectColour(i);
      const std::string box = num(72 + (i % 5) * 90) + " " + num(600 - (i / 5) * 90) + " 70 60";
      s += num(c.r) + " " + num(c.g) + " " + num(c.b) + " setrgbcolor " + box +
           " rectfill 0 setgray 1.5 setlinewidth " + box + " rectstroke\n";
    }
    s += "gsave 0 0 1 setrgbcolor 300 380 translate 80 48 scale newpath 0 0 1 0 360 arc closepath fill "
         "grestore\n";
    s += "0 setgray 2 setlinewidth [6 3] 0 setdash newpath 72 300 moveto 200 340 lineto 320 290 lineto "
         "500 330 lineto stroke [] 0 setdash\n";
    s += "BenchImage\nshowpage\n";
  }
  s += "%%EOF\n";
  return s;
}

}  // namespace ombrbench
