// The benchmark document, written in two forms from one description: a
// drawing script for ombrprint (tools/ombrprint/script.h) and PostScript for
// a PostScript interpreter, so that both print paths get the same pages.
//
// Every page is A4 (595.276 x 841.89 pt) at 600 dpi and holds, in
// PostScript's coordinates (points, origin at the page's bottom left):
// - three lines of 12 pt text at x = 72, y = 780, 764, 748 reading
//   "Page P, line L: The quick brown fox jumps over the lazy dog 0123456789."
//   (Helvetica; the script names the printer's device font of that name);
// - ten rectangles i = 0..9 of 70 x 60 at x = 72 + (i mod 5) * 90,
//   y = 600 - (i div 5) * 90, filled with the RGB colour
//   ((37 i mod 255) / 255, (91 i mod 255) / 255, (53 i mod 255) / 255) and
//   stroked black 1.5 pt wide;
// - an ellipse centred at (300, 380) with radii 80 x 48, filled blue;
// - a black polyline (72,300) (200,340) (320,290) (500,330), 2 pt wide,
//   dashed 6 on, 3 off;
// - a 1200 x 800 RGB photo-like image (benchPhoto) drawn at (72, 60) with
//   the size 283.5 x 189.
// The script measures from the top left of the printable area, so its
// coordinates are x - margin and (841.89 - y) - margin, the margin being
// the printer's unprintable border (4.2 mm on the sample colour model).
// The image goes into the script as a BMP file beside it (named by
// `imageFile`) and into the PostScript once, as rows the pages share.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace ombrbench {

inline constexpr int kPhotoWidth = 1200;
inline constexpr int kPhotoHeight = 800;

// The photo as RGB rows, top row first, 3 bytes a pixel: red = 255 x / 1200
// + n, green = 255 y / 800 + n, blue = 127 (x + y) / 2000 + 64 + n (integer
// division), clamped to 0..255, n uniform in -12..12 from a fixed seed, one
// n a pixel (x, y counted from the top left).
std::vector<uint8_t> benchPhoto();

// The photo as a 24-bit BMP file (bottom-up rows, blue green red).
std::vector<uint8_t> photoBmp(const std::vector<uint8_t>& rgb);

// The drawing script of `pages` pages; the image item names `imageFile`.
// `marginPt` is the printable area's offset from the sheet's edge.
std::string script(int pages, const std::string& imageFile, double marginPt);

// The PostScript program of `pages` pages with the photo `rgb` inline.
std::string postScript(int pages, const std::vector<uint8_t>& rgb);

}  // namespace ombrbench
