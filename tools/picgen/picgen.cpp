// picgen: draws the preview pictures of the property pages (bitmaps and
// icons) into a folder, with a resource source that names them.
//
//   picgen -o <folder>
//   picgen --help
// Exit status: 0 done, 1 failed (the path and reason on standard error),
// 2 wrong usage.
//
// The folder receives <number>.bmp for every bitmap, <number>.ico for every
// icon and pictures.yaml (sections `bitmaps` and `icons`), which the build
// includes into both resource files. Every picture is an 8-bit bitmap with
// the colours it uses; magenta (255, 0, 255) is the transparent colour of
// the pictures drawn over a background. The pictures are simple shapes in
// distinct colours, drawn from their number, so that the same build always
// gives the same bytes.
//
// Numbers and what they show:
// - 373 brightness/contrast/saturation sample: colour indexes 2-97 an image
//   ramp, 98-113 text colours, 114-127 graphics colours (0 black, 1 white);
//   374 the 8 x 8 background pattern; 529 landscape and 530 portrait paper
//   (the paper area 2 pixels inside the picture's edge); 531 a small sheet
//   and 532 an arrow (the paper size to the output paper size); 5787 logo, 5788
//   brightness and 5789 contrast samples.
// - 895-948 and 1013-1015 colour-mode samples (colour, grey, automatic);
//   1018-1039 folded sheets.
// - Layout pieces: 306, 353 page marks, 323, 346, 347 N-up pages, 403 a cut
//   mark, 425, 426 poster tiles, 455, 458 poster stacks, 549, 563 booklet
//   spread and pages; 2000-2191 N-up pages by count, order, sheet and
//   rotation; 2202-2211 partition lines; 2300-2323 poster tiles;
//   2340-2355 poster sheets; 2400-2417 sheets; 2500-2535 booklets;
//   2600-2640 marks (duplex, colour, stamp, balloon, staples, punch holes);
//   2700-2751 mixed-size originals.
// - Icons 358-372 and 996-1000 margin sides, 801-808 booklet margins; 1011
//   portrait and 1012 landscape paper of the tray lists (14 x 14).
// - Icons of the margin sheet: 876, 879-884 and 900 the full-scale margin
//   sides (a portrait or landscape sheet with one side marked); 875, 885-898
//   and 1001-1005 the print positions (the image on the sheet seen from the
//   front or the side, upright or turned).
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "toolio.h"

namespace fs = std::filesystem;

namespace {

struct Rgb {
  uint8_t r, g, b;
  bool operator==(const Rgb&) const = default;
  bool operator<(const Rgb& o) const { return (r << 16 | g << 8 | b) < (o.r << 16 | o.g << 8 | o.b); }
};

constexpr Rgb kMagenta{255, 0, 255}, kWhite{255, 255, 255}, kBlack{0, 0, 0}, kGrey{128, 128, 128},
    kDark{64, 64, 64}, kLight{200, 200, 200};

struct Canvas {
  int w, h;
  std::vector<Rgb> px;
  // Colours in table order: pictures whose colour table is read by index
  // (373) fix their order; the others take the order of first use.
  std::vector<Rgb> order;
  Canvas(int width, int height, Rgb fill) : w(width), h(height), px((size_t)width * height, fill) {}
  void set(int x, int y, Rgb c) {
    if (x >= 0 && y >= 0 && x < w && y < h) px[(size_t)y * w + x] = c;
  }
  void fill(int x, int y, int cw, int ch, Rgb c) {
    for (int j = y; j < y + ch; ++j)
      for (int i = x; i < x + cw; ++i) set(i, j, c);
  }
  void frame(int x, int y, int cw, int ch, Rgb c) {
    fill(x, y, cw, 1, c);
    fill(x, y + ch - 1, cw, 1, c);
    fill(x, y, 1, ch, c);
    fill(x + cw - 1, y, 1, ch, c);
  }
  void sheet(int x, int y, int cw, int ch, Rgb paper, Rgb edge) {
    fill(x, y, cw, ch, paper);
    frame(x, y, cw, ch, edge);
  }
};

// A colour from a number, never magenta and never white or black.
Rgb tint(int n) {
  uint32_t v = (uint32_t)n * 2654435761u;
  Rgb c{uint8_t(40 + (v >> 8) % 170), uint8_t(40 + (v >> 16) % 170), uint8_t(40 + (v >> 24) % 170)};
  return c;
}

std::string bmpBytes(const Canvas& c) {
  std::vector<Rgb> table = c.order;
  std::map<Rgb, int> index;
  for (size_t i = 0; i < table.size(); ++i) index.emplace(table[i], (int)i);
  for (const Rgb& p : c.px)
    if (!index.count(p)) {
      index.emplace(p, (int)table.size());
      table.push_back(p);
    }
  if (table.size() > 256) throw std::runtime_error("more than 256 colours");
  // 4 bits per pixel when the colours allow, else 8.
  const uint32_t bits = table.size() <= 16 && c.order.empty() ? 4 : 8;
  const uint32_t stride = ((uint32_t)c.w * bits + 31) / 32 * 4;
  const uint32_t tableBytes = (uint32_t)table.size() * 4;
  const uint32_t image = stride * (uint32_t)c.h;
  std::string out;
  auto u16 = [&](uint32_t v) { out += char(v & 0xFF), out += char(v >> 8 & 0xFF); };
  auto u32 = [&](uint32_t v) { u16(v & 0xFFFF), u16(v >> 16); };
  out += "BM";
  u32(14 + 40 + tableBytes + image);
  u32(0);
  u32(14 + 40 + tableBytes);
  u32(40);
  u32((uint32_t)c.w);
  u32((uint32_t)c.h);
  u16(1);
  u16((uint16_t)bits);
  u32(0);
  u32(image);
  u32(3780);
  u32(3780);
  u32((uint32_t)table.size());
  u32(0);
  for (const Rgb& t : table) out += char(t.b), out += char(t.g), out += char(t.r), out += char(0);
  for (int y = c.h - 1; y >= 0; --y) {
    std::string row(stride, '\0');
    for (int x = 0; x < c.w; ++x) {
      const int v = index[c.px[(size_t)y * c.w + x]];
      if (bits == 8)
        row[x] = char(v);
      else
        row[x / 2] = char(row[x / 2] | (x % 2 ? v : v << 4));
    }
    out += row;
  }
  return out;
}

// An icon file with one 24-bit image; magenta pixels become transparent
// (mask bit 1, colour black).
std::string icoBytes(const Canvas& c) {
  const uint32_t stride = ((uint32_t)c.w * 3 + 3) / 4 * 4, maskStride = ((uint32_t)c.w + 31) / 32 * 4;
  const uint32_t image = 40 + stride * (uint32_t)c.h + maskStride * (uint32_t)c.h;
  std::string out;
  auto u16 = [&](uint32_t v) { out += char(v & 0xFF), out += char(v >> 8 & 0xFF); };
  auto u32 = [&](uint32_t v) { u16(v & 0xFFFF), u16(v >> 16); };
  u16(0), u16(1), u16(1);
  out += char(c.w), out += char(c.h), out += char(0), out += char(0);
  u16(1), u16(24), u32(image), u32(22);
  u32(40), u32((uint32_t)c.w), u32((uint32_t)c.h * 2), u16(1), u16(24), u32(0), u32(image - 40), u32(0),
      u32(0), u32(0), u32(0);
  for (int y = c.h - 1; y >= 0; --y) {
    for (int x = 0; x < c.w; ++x) {
      Rgb p = c.px[(size_t)y * c.w + x];
      if (p == kMagenta) p = kBlack;
      out += char(p.b), out += char(p.g), out += char(p.r);
    }
    for (uint32_t p = (uint32_t)c.w * 3; p < stride; ++p) out += char(0);
  }
  for (int y = c.h - 1; y >= 0; --y) {
    std::string row(maskStride, '\0');
    for (int x = 0; x < c.w; ++x)
      if (c.px[(size_t)y * c.w + x] == kMagenta) row[x / 8] = char(row[x / 8] | (0x80 >> (x % 8)));
    out += row;
  }
  return out;
}

// ---- Pictures ---------------------------------------------------------------------

// Pages of an N-up sheet: `count` pages in a grid (portrait sheets stack
// them in more rows than columns), each page numbered by a shade that
// follows the page order, and a dark corner for the rotation.
Canvas nupPages(int count, int order, bool landscape, int rotation, int w, int h) {
  static const int cols[] = {1, 1, 2, 2, 4, 4}, rows[] = {1, 2, 2, 4, 4, 8};
  int idx = count == 1 ? 0 : count == 2 ? 1 : count == 4 ? 2 : count == 8 ? 3 : count == 16 ? 4 : 5;
  int nc = cols[idx], nr = rows[idx];
  if (landscape) std::swap(nc, nr);
  Canvas c(w, h, kMagenta);
  const int pw = w / nc, ph = h / nr;
  for (int i = 0; i < count; ++i) {
    // The i-th page in reading order: order 0 across then down, 1 down
    // then across, 2 and 3 the same from the right.
    int col, row;
    if (order == 1 || order == 3) {
      col = i / nr, row = i % nr;
    } else {
      col = i % nc, row = i / nc;
    }
    if (order >= 2) col = nc - 1 - col;
    const int x = col * pw, y = row * ph;
    // Eight shades at most, so that the pictures keep few colours.
    const int steps = count > 8 ? 8 : count;
    const int level = i * steps / count;
    const uint8_t shade = uint8_t(60 + 150 * level / (steps > 1 ? steps - 1 : 1));
    c.sheet(x + 1, y + 1, pw - 2, ph - 2, Rgb{shade, shade, 255}, kDark);
    for (int l = y + 4; l < y + ph - 4; l += 4) c.fill(x + 4, l, pw - 8 > 0 ? pw - 8 : 1, 1, kGrey);
    const int m = std::max(2, std::min(pw, ph) / 4);
    const int cx = (rotation == 1 || rotation == 2) ? x + pw - 1 - m : x + 1;
    const int cy = (rotation == 2 || rotation == 3) ? y + ph - 1 - m : y + 1;
    c.fill(cx, cy, m, m, kDark);
  }
  return c;
}

Canvas lines(int count, bool landscape, int w, int h) {
  static const int cols[] = {1, 1, 2, 2, 4, 4}, rows[] = {1, 2, 2, 4, 4, 8};
  int idx = count == 2 ? 1 : count == 4 ? 2 : count == 8 ? 3 : count == 16 ? 4 : 5;
  int nc = cols[idx], nr = rows[idx];
  if (landscape) std::swap(nc, nr);
  Canvas c(w, h, kMagenta);
  for (int i = 1; i < nc; ++i)
    for (int y = 0; y < h; y += 2) c.set(i * w / nc, y, Rgb{200, 0, 0});
  for (int j = 1; j < nr; ++j)
    for (int x = 0; x < w; x += 2) c.set(x, j * h / nr, Rgb{200, 0, 0});
  return c;
}

Canvas posterTiles(int div, bool ohp, bool tonbo, int w, int h) {
  Canvas c(w, h, kMagenta);
  const Rgb line = ohp ? Rgb{0, 120, 160} : Rgb{90, 90, 90};
  for (int i = 0; i <= div; ++i) {
    c.fill(std::min(w - 1, i * w / div), 0, 1, h, line);
    c.fill(0, std::min(h - 1, i * h / div), w, 1, line);
  }
  if (tonbo)
    for (int i = 1; i < div; ++i)
      for (int j = 1; j < div; ++j) {
        c.fill(i * w / div - 3, j * h / div - 1, 7, 3, Rgb{200, 0, 0});
        c.fill(i * w / div - 1, j * h / div - 3, 3, 7, Rgb{200, 0, 0});
      }
  return c;
}

Canvas sheetPicture(int w, int h, Rgb paper, Rgb edge) {
  Canvas c(w, h, kMagenta);
  c.sheet(0, 0, w, h, paper, edge);
  return c;
}

Canvas mark(int w, int h, Rgb colour) {
  Canvas c(w, h, kMagenta);
  c.fill(1, 1, w - 2, h - 2, colour);
  c.frame(0, 0, w, h, kDark);
  return c;
}

Canvas holes(int n, bool vertical) {
  const int len = 6 * n + 2;
  Canvas c(vertical ? 8 : len, vertical ? len : 8, kMagenta);
  for (int i = 0; i < n; ++i) {
    const int p = 2 + i * 6;
    c.fill(vertical ? 2 : p, vertical ? p : 2, 4, 4, kDark);
  }
  return c;
}

// A colour-mode sample: a ramp of 64 shades across the picture, in colour,
// grey or half of each (automatic), with a band in the picture's own tint.
Canvas colourSample(int n, int kind) {
  Canvas c(96, 64, kWhite);
  const Rgb t = tint(n);
  for (int x = 0; x < 96; ++x) {
    const int step = x * 63 / 95;
    Rgb colour{uint8_t(255 - step * 4), uint8_t(step * 4), uint8_t(128 + step)};
    uint8_t g = uint8_t((colour.r * 77 + colour.g * 151 + colour.b * 28) / 256);
    Rgb grey{g, g, g};
    for (int y = 16; y < 64; ++y) c.set(x, y, kind == 1 || (kind == 2 && y >= 40) ? grey : colour);
  }
  c.fill(0, 0, 96, 16, t);
  c.frame(0, 0, 96, 64, kDark);
  return c;
}

// The adjustment sample: colour index i is used by the pixels of its range.
Canvas lccSample() {
  Canvas c(128, 80, kWhite);
  c.order.push_back(kBlack);
  c.order.push_back(kWhite);
  for (int i = 2; i < 128; ++i) {
    Rgb col;
    if (i <= 97) {  // image: a warm-to-cool ramp
      const int s = (i - 2) * 255 / 95;
      col = Rgb{uint8_t(255 - s), uint8_t(90 + s / 3), uint8_t(s)};
    } else if (i <= 113) {  // text: dark colours
      const int s = (i - 98) * 8;
      col = Rgb{uint8_t(20 + s), uint8_t(20), uint8_t(60 + s)};
    } else {  // graphics: bright colours
      const int s = (i - 114) * 12;
      col = Rgb{uint8_t(40 + s), uint8_t(200 - s), uint8_t(60)};
    }
    c.order.push_back(col);
  }
  for (int x = 0; x < 96; ++x)
    for (int y = 0; y < 80; ++y) c.set(x, y, c.order[2 + x]);
  for (int i = 98; i <= 113; ++i) c.fill(100, 4 + (i - 98) * 2, 24, 2, c.order[i]);
  for (int i = 114; i <= 127; ++i)
    c.fill(100 + (i - 114) % 7 * 3, 44 + (i - 114) / 7 * 16, 3, 16, c.order[i]);
  c.frame(0, 0, 128, 80, kBlack);
  return c;
}

Canvas paper(int w, int h) {
  Canvas c(w, h, kMagenta);
  c.fill(2, 2, w - 4, h - 4, kWhite);
  c.frame(1, 1, w - 2, h - 2, kDark);
  c.fill(w - 1, 3, 1, h - 3, kGrey);
  c.fill(3, h - 1, w - 3, 1, kGrey);
  return c;
}

// The small paper-size picture beside the zoom: a sheet with lines of text.
Canvas smallPaper() {
  Canvas c = paper(20, 28);
  for (int y = 6; y < 22; y += 4) c.fill(5, y, 10, 1, kGrey);
  return c;
}

// The arrow from the paper size to the output paper size.
Canvas arrow() {
  Canvas c(11, 9, kMagenta);
  c.fill(0, 3, 6, 3, kDark);
  for (int i = 0; i < 5; ++i) c.fill(6 + i, i, 1, 9 - 2 * i, kDark);
  return c;
}

Canvas gradient(int w, int h, Rgb from, Rgb to) {
  Canvas c(w, h, kWhite);
  for (int x = 0; x < w; ++x) {
    Rgb v{uint8_t(from.r + (to.r - from.r) * x / (w - 1)), uint8_t(from.g + (to.g - from.g) * x / (w - 1)),
          uint8_t(from.b + (to.b - from.b) * x / (w - 1))};
    c.fill(x, 0, 1, h, v);
  }
  c.frame(0, 0, w, h, kDark);
  return c;
}

// A folded sheet: the sheet with its fold lines, tinted by number.
Canvas folded(int n, int w, int h) {
  Canvas c(w, h, kMagenta);
  c.sheet(0, 0, w, h, kWhite, kDark);
  const Rgb t = tint(n);
  const int folds = 1 + n % 3;
  for (int i = 1; i <= folds; ++i) c.fill(i * w / (folds + 1), 1, 1, h - 2, t);
  c.fill(2, 2, w / 4, 6, t);
  return c;
}

// A margin or booklet icon: a sheet with the bound edge marked.
Canvas marginIcon(int n) {
  Canvas c(32, 32, kMagenta);
  c.sheet(6, 2, 20, 28, kWhite, kDark);
  const Rgb t = tint(n);
  switch (n % 4) {
    case 0:
      c.fill(7, 3, 4, 26, t);
      break;
    case 1:
      c.fill(7, 3, 18, 4, t);
      break;
    case 2:
      c.fill(21, 3, 4, 26, t);
      break;
    default:
      c.fill(7, 25, 18, 4, t);
      break;
  }
  return c;
}

// A full-scale margin side: the sheet upright or lying with side `side`
// (0 left, 1 top, 2 right, 3 bottom) marked.
Canvas marginSideIcon(int n, bool landscape, int side) {
  Canvas c(32, 32, kMagenta);
  const int x = landscape ? 2 : 6, y = landscape ? 6 : 2, w = landscape ? 28 : 20, h = landscape ? 20 : 28;
  c.sheet(x, y, w, h, kWhite, kDark);
  const Rgb t = tint(n);
  if (side == 0) c.fill(x + 1, y + 1, 3, h - 2, t);
  if (side == 1) c.fill(x + 1, y + 1, w - 2, 3, t);
  if (side == 2) c.fill(x + w - 4, y + 1, 3, h - 2, t);
  if (side == 3) c.fill(x + 1, y + h - 4, w - 2, 3, t);
  return c;
}

// A print position: the image block on the sheet at position `pos`
// (0 centre, 1-4 the corners), seen from the front (a full sheet) or the
// side (a narrow sheet), turned when `turned`.
Canvas printPositionIcon(int n, int pos, bool side, bool turned) {
  Canvas c(32, 32, kMagenta);
  const int w = side ? 10 : 20, h = 28, x = (32 - w) / 2, y = 2;
  c.sheet(x, y, w, h, kWhite, kDark);
  const int bw = side ? 4 : 8, bh = turned ? 6 : 10;
  int bx = x + (w - bw) / 2, by = y + (h - bh) / 2;
  if (pos == 1 || pos == 3) bx = x + 2;
  if (pos == 2 || pos == 4) bx = x + w - bw - 2;
  if (pos == 1 || pos == 2) by = y + 2;
  if (pos == 3 || pos == 4) by = y + h - bh - 2;
  c.fill(bx, by, bw, bh, tint(n));
  return c;
}

// A tray list's orientation icon: a small upright or lying sheet.
Canvas orientationIcon(bool landscape) {
  Canvas c(14, 14, kMagenta);
  if (landscape)
    c.sheet(1, 3, 12, 8, kWhite, kDark);
  else
    c.sheet(3, 1, 8, 12, kWhite, kDark);
  return c;
}

struct Catalogue {
  std::map<int, Canvas> bitmaps, icons;
  void bmp(int n, Canvas c) { bitmaps.insert_or_assign(n, std::move(c)); }
};

Catalogue build() {
  Catalogue k;
  k.bmp(373, lccSample());
  {
    Canvas p(8, 8, Rgb{224, 224, 232});
    for (int i = 0; i < 8; ++i) p.set(i, i, Rgb{208, 208, 220});
    k.bmp(374, p);
  }
  k.bmp(529, paper(155, 110));
  k.bmp(530, paper(110, 155));
  k.bmp(531, smallPaper());
  k.bmp(532, arrow());
  k.bmp(5787, gradient(96, 32, Rgb{0, 90, 170}, Rgb{240, 240, 255}));
  k.bmp(5788, gradient(64, 24, Rgb{0, 0, 0}, Rgb{255, 255, 255}));
  k.bmp(5789, gradient(64, 24, Rgb{110, 110, 110}, Rgb{150, 150, 150}));
  // Colour-mode samples: 901-903 grey, 895, 897-900, 914, 916, 938-941,
  // 945-948, 1013-1015 automatic, the others colour.
  for (int n = 895; n <= 948; ++n) {
    int kind = 0;
    if (n >= 901 && n <= 903) kind = 1;
    if (n == 895 || (n >= 897 && n <= 900) || n == 914 || n == 916 || (n >= 938 && n <= 941) || n >= 945)
      kind = 2;
    k.bmp(n, colourSample(n, kind));
  }
  for (int n = 1013; n <= 1015; ++n) k.bmp(n, colourSample(n, 2));
  for (int n = 1018; n <= 1029; ++n) k.bmp(n, folded(n, 60, 80));
  for (int n = 1030; n <= 1039; ++n) k.bmp(n, folded(n, 48, 64));

  // Layout pieces.
  k.bmp(306, mark(12, 12, Rgb{0, 80, 200}));
  k.bmp(353, mark(14, 14, Rgb{0, 80, 200}));
  k.bmp(346, nupPages(1, 0, false, 0, 36, 56));
  k.bmp(347, nupPages(1, 0, true, 0, 56, 36));
  k.bmp(323, nupPages(2, 0, true, 0, 70, 44));
  k.bmp(403, mark(8, 8, Rgb{200, 0, 0}));
  k.bmp(425, posterTiles(2, false, false, 104, 140));
  k.bmp(426, posterTiles(2, false, false, 140, 104));
  k.bmp(455, sheetPicture(110, 146, kLight, kGrey));
  k.bmp(458, sheetPicture(146, 110, kLight, kGrey));
  {
    Canvas s(136, 96, kMagenta);
    s.frame(0, 0, 136, 96, kDark);
    s.fill(68, 0, 1, 96, kDark);
    k.bmp(549, s);
  }
  k.bmp(563, nupPages(2, 0, true, 0, 90, 56));
  static const int counts[] = {1, 2, 4, 8, 16, 32};
  for (int nup = 0; nup < 6; ++nup)
    for (int order = 0; order < 4; ++order)
      for (int key = 0; key < 8; ++key) {
        const bool land = key & 1;
        k.bmp(2000 + (nup * 4 + order) * 8 + key,
              nupPages(counts[nup], order, land, key >> 1, land ? 88 : 60, land ? 60 : 88));
      }
  for (int nup = 1; nup < 6; ++nup)
    for (int land = 0; land < 2; ++land)
      k.bmp(2200 + nup * 2 + land, lines(counts[nup], land, land ? 88 : 60, land ? 60 : 88));
  for (int d = 0; d < 3; ++d)
    for (int v = 0; v < 4; ++v)
      for (int land = 0; land < 2; ++land)
        k.bmp(2300 + (d * 4 + v) * 2 + land,
              posterTiles(d + 2, v & 2, v & 1, land ? 140 : 104, land ? 104 : 140));
  const Rgb ohp{200, 240, 250}, ins{250, 230, 170}, insPrinted{250, 200, 120};
  for (int land = 0; land < 2; ++land) {
    const int pw = land ? 140 : 104, ph = land ? 104 : 140, sw = land ? 100 : 72, sh = land ? 72 : 100;
    k.bmp(2340 + land, sheetPicture(pw, ph, kWhite, kDark));
    k.bmp(2342 + land, sheetPicture(pw, ph, ohp, kDark));
    k.bmp(2344 + land, sheetPicture(pw + 6, ph + 6, kLight, kGrey));
    k.bmp(2346 + land, sheetPicture(pw + 6, ph + 6, ohp, kGrey));
    k.bmp(2348 + land, sheetPicture(pw + 6, ph + 6, ins, kGrey));
    k.bmp(2350 + land, sheetPicture(pw + 6, ph + 6, insPrinted, kGrey));
    k.bmp(2352 + land, sheetPicture(pw + 3, ph + 3, ins, kGrey));
    k.bmp(2354 + land, sheetPicture(pw + 3, ph + 3, insPrinted, kGrey));
    k.bmp(2400 + land, sheetPicture(sw, sh, kWhite, kDark));
    k.bmp(2402 + land, sheetPicture(sw, sh, ohp, kDark));
    k.bmp(2404 + land, sheetPicture(sw, sh, Rgb{236, 236, 236}, kDark));
    k.bmp(2406 + land, sheetPicture(sw, sh, kLight, kGrey));
    k.bmp(2408 + land, sheetPicture(sw, sh, ohp, kGrey));
    k.bmp(2410 + land, sheetPicture(sw, sh, ins, kGrey));
    k.bmp(2412 + land, sheetPicture(sw, sh, insPrinted, kGrey));
    k.bmp(2414 + land, sheetPicture(sw, sh, ins, kDark));
    k.bmp(2416 + land, sheetPicture(sw, sh, insPrinted, kDark));
  }
  for (int dir = 0; dir < 2; ++dir)
    for (int key = 0; key < 8; ++key) {
      const bool land = key & 1;
      k.bmp(2500 + dir * 8 + key, nupPages(2, dir ? 2 : 0, !land, key >> 1, land ? 56 : 90, land ? 90 : 56));
    }
  {
    Canvas s(96, 136, kMagenta);
    s.frame(0, 0, 96, 136, kDark);
    s.fill(0, 68, 96, 1, kDark);
    k.bmp(2521, s);
  }
  k.bmp(2530, sheetPicture(136, 96, kWhite, kDark));
  k.bmp(2531, sheetPicture(96, 136, kWhite, kDark));
  {
    Canvas s = sheetPicture(136, 96, kWhite, kDark), t = sheetPicture(96, 136, kWhite, kDark);
    s.fill(66, 0, 5, 96, kMagenta);
    t.fill(0, 66, 96, 5, kMagenta);
    k.bmp(2532, s);
    k.bmp(2533, t);
  }
  k.bmp(2534, sheetPicture(136, 96, kLight, kGrey));
  k.bmp(2535, sheetPicture(96, 136, kLight, kGrey));
  // Marks: duplex long/short edge for portrait and landscape sheets, colour,
  // stamp, balloon, staples, punch holes.
  for (int i = 0; i < 4; ++i) {
    Canvas d(24, 16, kMagenta);
    d.sheet(0, 0, 14, 12, kWhite, kDark);
    d.sheet(8, 4, 14, 12, Rgb{180, 210, 255}, kDark);
    if (i >= 2)
      d.fill(10, 9, 10, 2, Rgb{0, 0, 160});
    else
      d.fill(14, 6, 2, 8, Rgb{0, 0, 160});
    if (i & 1) d.fill(0, 0, 3, 3, kDark);
    k.bmp(2600 + i, d);
  }
  {
    Canvas c(16, 16, kMagenta);
    c.fill(1, 1, 7, 7, Rgb{230, 0, 0});
    c.fill(8, 1, 7, 7, Rgb{0, 180, 0});
    c.fill(4, 8, 8, 7, Rgb{0, 0, 230});
    k.bmp(2610, c);
  }
  k.bmp(2611, mark(18, 12, Rgb{220, 40, 40}));
  {
    Canvas c(26, 20, kMagenta);
    c.sheet(0, 0, 26, 14, Rgb{255, 255, 200}, kDark);
    c.fill(4, 14, 4, 4, kDark);
    c.fill(5, 5, 16, 2, kGrey);
    k.bmp(2612, c);
  }
  k.bmp(2620, mark(6, 6, Rgb{40, 40, 40}));
  {
    Canvas v(4, 40, kMagenta), h(40, 4, kMagenta);
    v.fill(1, 4, 2, 8, kDark), v.fill(1, 28, 2, 8, kDark);
    h.fill(4, 1, 8, 2, kDark), h.fill(28, 1, 8, 2, kDark);
    k.bmp(2621, v);
    k.bmp(2622, h);
  }
  for (int n = 2; n <= 4; ++n) {
    k.bmp(2630 + (n - 2) * 2, holes(n, true));
    k.bmp(2631 + (n - 2) * 2, holes(n, false));
  }
  // Mixed-size originals: sheets by base key (landscape large sheet,
  // landscape small sheet), the Z-folded large sheet, and letters.
  for (int b = 0; b < 4; ++b) {
    const bool landBig = b & 1, landSmall = b & 2;
    k.bmp(2700 + b, sheetPicture(landBig ? 100 : 72, landBig ? 72 : 100, kWhite, kDark));
    k.bmp(2704 + b, sheetPicture(landSmall ? 72 : 50, landSmall ? 50 : 72, Rgb{240, 248, 255}, kDark));
    Canvas z = sheetPicture(landBig ? 100 : 72, landBig ? 72 : 100, kWhite, kDark);
    z.fill(landBig ? 50 : 0, landBig ? 0 : 50, landBig ? 1 : 72, landBig ? 72 : 1, kGrey);
    k.bmp(2708 + b, z);
    for (int r = 0; r < 4; ++r) {
      k.bmp(2720 + b * 4 + r, nupPages(1, 0, landBig, r, landBig ? 40 : 28, landBig ? 28 : 40));
      k.bmp(2736 + b * 4 + r, nupPages(1, 0, landSmall, r, landSmall ? 28 : 20, landSmall ? 20 : 28));
    }
  }

  for (int n = 358; n <= 372; ++n) k.icons.emplace(n, marginIcon(n));
  for (int n = 996; n <= 1000; ++n) k.icons.emplace(n, marginIcon(n));
  for (int n = 801; n <= 808; ++n) k.icons.emplace(n, marginIcon(n));
  k.icons.emplace(1011, orientationIcon(false));
  k.icons.emplace(1012, orientationIcon(true));
  // Margin sides {portrait, landscape} for left, top, right, bottom.
  const int sides[4][2] = {{876, 900}, {882, 881}, {884, 883}, {880, 879}};
  for (int side = 0; side < 4; ++side)
    for (int land = 0; land < 2; ++land)
      k.icons.emplace(sides[side][land], marginSideIcon(sides[side][land], land, side));
  // Print positions 0-4: front {upright, turned}, side {upright, turned}.
  const int front[5][2] = {{893, 1003}, {875, 1001}, {896, 1004}, {890, 1002}, {887, 1005}};
  const int sideView[5][2] = {{891, 892}, {897, 898}, {894, 895}, {888, 889}, {885, 886}};
  for (int pos = 0; pos < 5; ++pos)
    for (int t = 0; t < 2; ++t) {
      k.icons.emplace(front[pos][t], printPositionIcon(front[pos][t], pos, false, t));
      k.icons.emplace(sideView[pos][t], printPositionIcon(sideView[pos][t], pos, true, t));
    }
  return k;
}

const char kUsage[] =
    "usage: picgen -o FOLDER   draw the preview pictures and FOLDER/pictures.yaml\n"
    "       picgen --help\n";

}  // namespace

int main(int argc, char** argv) {
  std::string folder;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "--help" || a == "-h") {
      std::fputs(kUsage, stdout);
      return 0;
    }
    if (a == "-o") {
      if (i + 1 >= argc) return toolio::usageError("picgen", "-o needs the output folder");
      folder = argv[++i];
      continue;
    }
    return toolio::usageError("picgen",
                              (a.size() > 1 && a[0] == '-' ? "unknown option " : "unexpected argument ") + a);
  }
  if (folder.empty()) return toolio::usageError("picgen", "-o FOLDER is missing: where the pictures go");
  std::error_code ec;
  fs::create_directories(folder, ec);
  if (ec) {
    std::fprintf(stderr, "picgen: %s: %s\n", folder.c_str(), ec.message().c_str());
    return 1;
  }
  Catalogue k = build();
  std::vector<std::string> data;
  std::vector<toolio::Output> outputs;
  data.reserve(k.bitmaps.size() + k.icons.size() + 1);
  std::string yaml = "# Drawn by picgen; do not edit.\nbitmaps:\n";
  for (const auto& [n, c] : k.bitmaps) {
    data.push_back(bmpBytes(c));
    outputs.push_back({fs::path(folder) / (std::to_string(n) + ".bmp"), data.back()});
    yaml += "  " + std::to_string(n) + ": " + std::to_string(n) + ".bmp\n";
  }
  yaml += "icons:\n";
  for (const auto& [n, c] : k.icons) {
    data.push_back(icoBytes(c));
    outputs.push_back({fs::path(folder) / (std::to_string(n) + ".ico"), data.back()});
    yaml += "  " + std::to_string(n) + ": " + std::to_string(n) + ".ico\n";
  }
  data.push_back(yaml);
  outputs.push_back({fs::path(folder) / "pictures.yaml", data.back()});
  std::string err = toolio::writeOutputs(outputs);
  if (!err.empty()) {
    std::fprintf(stderr, "picgen: %s\n", err.c_str());
    return 1;
  }
  return 0;
}
