// The documents ombrprint prints: the built-in test document and drawing
// scripts, read into one model of pages and drawing items.
//
// A drawing script is YAML: a map whose key `pages` lists the pages, each a
// list of items. Positions and sizes are in points (1/72 inch) from the top
// left corner of the printable area; colours are "#rrggbb". Each item is a
// map naming its kind by one key:
//
//   - text: Hello            # a text run
//     at: [72, 100]          # the start of the baseline
//     font: DejaVu Sans      # face; a device font by its name (Courier)
//     size: 12               # points
//     colour: "#000000"
//     angle: 90              # degrees, counter-clockwise (default 0)
//     bold: true             # also italic, underline, strikeout
//   - rect: [72, 72, 300, 200]          # left, top, right, bottom
//     pen: {colour: "#000000", width: 2, style: dash, cap: flat, join: miter}
//     brush: {colour: "#ff0000", hatch: cross}   # or brush: none
//   - ellipse: [72, 72, 300, 200]       # pen and brush as for rect
//   - line: [[72, 72], [300, 72], [300, 200]]   # a polyline; pen
//   - bezier: [[72, 72], [100, 0], [200, 150], [300, 72]]   # 1 + 3n points
//   - polygon: [[72, 72], [300, 72], [200, 200]]   # pen, brush, fill: winding
//   - image: picture.bmp     # a BMP file (1, 4, 8, 24 or 32 bits), or
//     photo: [1200, 800]     # a generated photo-like RGB image of that size
//     at: [72, 72, 356, 261] # where it goes
//   - clip: [72, 72, 300, 300]          # later items of the page are clipped
//   - clip: {polygon: [[..], ..]}       # to a rectangle or a polygon;
//   - clip: none                        # none removes the clip
//
// Pen styles: solid, dash, dot, dashdot, dashdotdot, null; caps: round,
// square, flat; joins: round, bevel, miter; a width above 1 makes a
// geometric pen. Hatches: horizontal, vertical, fdiagonal, bdiagonal, cross,
// diagcross. An unknown key, a value of the wrong kind or a number out of
// range is an error naming the script's line.
//
// A file named by several image items (or a photo size asked for several
// times) is read once and shared by them, so a long document that repeats
// one picture on every page holds it once; the 256 MB bound on a script's
// images counts each distinct image once.
#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace ombrprint {

struct Point {
  double x = 0, y = 0;
};

struct PenSpec {
  bool null = false;
  uint32_t colour = 0;  // 0xRRGGBB
  double width = 0;     // points; 0 is the thinnest line
  int style = 0;        // PS_SOLID..PS_NULL
  int cap = 0;          // 0 round, 1 square, 2 flat
  int join = 0;         // 0 round, 1 bevel, 2 miter
};

struct BrushSpec {
  bool null = false;
  uint32_t colour = 0;
  int hatch = -1;  // -1 solid, else HS_*
};

// An image in memory: 24-bit rows top-down (blue, green, red), or a BMP's
// own header, colour table and bits.
struct Image {
  int width = 0, height = 0;
  std::vector<uint8_t> info;  // BITMAPINFO (header and colour table)
  std::vector<uint8_t> bits;  // rows as the header says
};

struct Item {
  enum Kind { Text, Rect, Ellipse, Line, Bezier, Polygon, Picture, Clip } kind = Text;
  int line = 0;  // the script line, 1-based (0: built in)
  std::u16string text;
  std::u16string font = u"DejaVu Sans";
  double size = 12;
  double angle = 0;
  bool bold = false, italic = false, underline = false, strikeout = false;
  uint32_t colour = 0;
  std::vector<Point> points;  // at, the rectangle's two corners, or the figure
  PenSpec pen;
  BrushSpec brush;
  bool winding = false;
  std::shared_ptr<const Image> image;  // pictures only; shared between items
  // Clips: none, a rectangle (two points) or a polygon.
  bool clipNone = false;
  bool clipPolygon = false;
  // Images drawn through a mask: the mask (1 bit, white keeps the page) is
  // drawn with SRCAND, then the image with SRCPAINT.
  std::optional<Image> mask;
  bool grey = false;
};

struct Page {
  std::vector<Item> items;
};

struct Document {
  std::vector<Page> pages;
};

// A script error: its line (1-based) and the problem.
struct ScriptError : std::runtime_error {
  ScriptError(int line, const std::string& what) : std::runtime_error(what), line(line) {}
  int line;
};

// Reads a script; `baseDir` is where image file names start. Throws
// ScriptError.
Document parseScript(const std::string& text, const std::string& baseDir);

// Reads a BMP file's bytes into an image; throws std::runtime_error with
// the problem. Headers are checked before any pixel is read.
Image readBmp(const std::vector<uint8_t>& bytes);

// A photo-like RGB image: smooth colour fields with detail, the same for
// the same size.
Image photo(int width, int height);

// The built-in test document of `pages` pages: text, shapes and images in
// turn.
Document builtIn(int pages);

}  // namespace ombrprint
