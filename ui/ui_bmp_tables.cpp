// The layout and mixed-size tables: which bitmap goes where for each key.
//
// Geometry of the layout picture (pixels of the control, before the base
// offset): the portrait sheet lies at (52, 40) and is 72 x 100, the
// landscape sheet at (40, 52), 100 x 72. Row positions hold the drawn
// position + 13 - the extra of their layer (5 for collate, interleaf, paper,
// lines and pages; 0 for the rest). The pictures are drawn by picgen
// (tools/picgen): 2000 + (count * 4 + order) * 8 + key index the pages of an
// N-up sheet (count 0..5 for 1..32 pages, order 0 across, 1 down, 2 across
// from the right, 3 down from the right; key index = landscape + 2 x
// rotation); N-up orientation keys show the same pages.
#include <array>
#include <cstring>

#include "ui_bmp_layout.h"

namespace {

// Packs x into the low byte and y into the bits from 8 up, so P(83, 72) is 83 + 72 * 256 = 18515.
// x must stay within 0..255: a larger x would spill into y, and a negative one would set the high
// bits and destroy y altogether. The sheet shifts further down are the closest to that limit.
constexpr DWORD P(int x, int y) { return (DWORD)(x | y << 8); }

struct Pt {
  int x, y;
};
// Index 0 is portrait and index 1 landscape, which is bit 0 of a row key, so `key & 1` selects
// directly from both arrays. Both sheets have nearly the same centre: (88, 90) for portrait and
// (90, 88) for landscape.
constexpr Pt kSheet[2] = {{52, 40}, {40, 52}};
constexpr Pt kSize[2] = {{72, 100}, {100, 72}};
// Closes the layout tables. The getters hand out a copy without its row count, so this key is what
// marks the end for the receiver.
constexpr BmpTblRow kEnd{BMPTBL_END, 0, 0, 0, 0};

// Row position of a drawn position for a layer's extra.
constexpr DWORD at(int x, int y, int extra) { return P(x + 13 - extra, y + 13 - extra); }

template <size_t N>
using Tbl = std::array<BmpTblRow, N>;

// Two rows, one per sheet orientation.
constexpr Tbl<3> plain(BmpTblRow portrait, BmpTblRow landscape) { return {portrait, landscape, kEnd}; }

// Turns the rotation bits of a key into 0..3. The bits are tested in the order 0x08, 0x40, 0x80,
// and the first one set wins; bits 0x01, 0x10 and 0x20 have no influence.
constexpr int rotationOf(DWORD key) { return key & 0x08 ? 1 : key & 0x40 ? 2 : key & 0x80 ? 3 : 0; }
// Portrait and landscape alternate within each rotation, so the index of a key here equals its key
// index in the bitmap formula: 0x41 is at index 5, and 1 + 2 * 2 = 5.
constexpr DWORD kKeys8[8] = {0x00, 0x01, 0x08, 0x09, 0x40, 0x41, 0x80, 0x81};

// Eight consecutive bitmaps belong to one count and order. Eight pages (count 3) in order 2 with
// key 0x41 give 2000 + (3 * 4 + 2) * 8 + 1 + 2 * 2 = 2117. The highest result, for count 5 and
// order 3, is 2191, which stays below the partition lines that start at 2202.
constexpr DWORD pagesBitmap(int count, int order, DWORD key) {
  return 2000 + (DWORD)((count * 4 + order) * 8) + (key & 1) + 2 * (DWORD)rotationOf(key);
}

// ---- Layout tables ---------------------------------------------------------------------

constexpr BmpTblRow pagesRow(int count, int order, DWORD key, DWORD mark) {
  const int l = key & 1;
  // The pages start 6 pixels inside the sheet corner and the mark 6 pixels outside it. In portrait
  // that is (58, 46) with extra 5, stored as P(66, 54), and (46, 34) with extra 0, stored as P(59,
  // 47).
  return BmpTblRow{key, pagesBitmap(count, order, key), at(kSheet[l].x + 6, kSheet[l].y + 6, 5), mark,
                   at(kSheet[l].x - 6, kSheet[l].y - 6, 0)};
}

// Generates the eight rotation rows, then replaces the two unrotated ones with bitmaps 346 and
// 347. Their positions are given as finished row positions, so they must not go through at()
// again.
constexpr Tbl<9> oneUp() {
  Tbl<9> t{};
  for (int i = 0; i < 8; ++i) t[i] = pagesRow(0, 0, kKeys8[i], 306);
  t[0] = BmpTblRow{0x00, 346, P(83, 72), 306, P(57, 57)};
  t[1] = BmpTblRow{0x01, 347, P(84, 78), 306, P(57, 58)};
  t[8] = kEnd;
  return t;
}

// Builds 24 rows, three per key of kKeys8, plus the end row. The added bits 0x10 and 0x20 change
// the row key but not the bitmap, because pagesBitmap reads bit 0 and the rotation bits and
// nothing else.
constexpr Tbl<25> nUp(int count, int order) {
  Tbl<25> t{};
  int n = 0;
  for (DWORD k : kKeys8)
    for (DWORD o : {0x00u, 0x10u, 0x20u}) t[n++] = pagesRow(count, order, k | o, 353);
  // 8 keys times 3 orientation values fill indexes 0..23 exactly. Another key or orientation value
  // needs a larger array and a new index here.
  t[24] = kEnd;
  return t;
}

constexpr Tbl<25> twoUpNormal() {
  Tbl<25> t = nUp(1, 0);
  // Index 3 is key 0x01, since each base key takes three consecutive rows. The generated row would
  // have used bitmap 2000 + 4 * 8 + 1 = 2033; the rows for 0x11 and 0x21 keep that one.
  t[3] = BmpTblRow{0x01, 323, P(69, 78), 353, P(51, 52)};
  return t;
}

// Poster tiles (div 0..2 for 2 x 2 .. 4 x 4; variant bit 1 transparency,
// bit 0 poster margins) over the poster sheet at (35, 24) / (25, 34).
constexpr Pt kPoster[2] = {{35, 24}, {25, 34}};
// The rows cover all eight rotation keys, but bitmap and position depend on the orientation bit
// alone, so a rotated key shows the same tiles. There is no second layer, hence the zeros at the
// end of the row.
constexpr Tbl<9> poster(int div, int variant) {
  Tbl<9> t{};
  for (int i = 0; i < 8; ++i) {
    const int l = kKeys8[i] & 1;
    // Each division owns eight numbers, two per variant. For 4 x 4 with both variant bits set, (2
    // * 4 + 3) * 2 = 22 gives 2322 for portrait and 2323 for landscape.
    DWORD bmp = 2300 + (DWORD)((div * 4 + variant) * 2 + l);
    // The plain 2 x 2 poster has its own pictures outside the 2300 range. The generated numbers
    // 2300 and 2301 are therefore not used by these tables.
    if (div == 0 && variant == 0) bmp = l ? 426 : 425;
    t[i] = BmpTblRow{kKeys8[i], bmp, at(kPoster[l].x, kPoster[l].y, 5), 0, 0};
  }
  t[8] = kEnd;
  return t;
}

// Booklet spreads at (20, 31) (136 x 96) or (40, 16) (96 x 136).
constexpr Pt kSpread[2] = {{20, 31}, {40, 16}};
// Direction 0 uses bitmaps 2500..2507 and direction 1 uses 2508..2515, in key index order. The
// spread itself is the second layer, so one row places both the pages and the paper outline behind
// the same key.
constexpr Tbl<9> booklet(int dir) {
  Tbl<9> t{};
  for (int i = 0; i < 8; ++i) {
    const DWORD k = kKeys8[i];
    const int l = k & 1;
    const DWORD bmp = 2500 + (DWORD)dir * 8 + (k & 1) + 2 * (DWORD)rotationOf(k);
    // The pages are inset from the spread corner, by (32, 28) in portrait and (20, 23) in
    // landscape. These insets go with the page pictures and have to change together with them.
    const Pt pages = l ? Pt{kSpread[1].x + 20, kSpread[1].y + 23} : Pt{kSpread[0].x + 32, kSpread[0].y + 28};
    t[i] = BmpTblRow{k, bmp, at(pages.x, pages.y, 5), l ? 2521u : 549u, at(kSpread[l].x, kSpread[l].y, 0)};
  }
  // This changes the bitmap alone: the generated row already gives the same positions, since 20 +
  // 32 + 13 - 5 = 60 and 31 + 28 + 13 - 5 = 67 for the pages, and 20 + 13 = 33 and 31 + 13 = 44
  // for the spread.
  if (dir == 0) t[0] = BmpTblRow{0x00, 563, P(60, 67), 549, P(33, 44)};
  t[8] = kEnd;
  return t;
}

constexpr auto NoUp = oneUp();
// From here on the first argument is the power of two of the page count (1 for two pages, 5 for
// thirty-two) and the second is the page order. Two-up has just orders 0 and 2; the larger counts
// have all four.
constexpr auto TwoUpNormal = twoUpNormal();
constexpr auto TwoUpConverse = nUp(1, 2);
constexpr auto FourUpRegHorz = nUp(2, 0);
constexpr auto FourUpRegVert = nUp(2, 1);
constexpr auto FourUpConHorz = nUp(2, 2);
constexpr auto FourUpConVert = nUp(2, 3);
constexpr auto EightUpRegHorz = nUp(3, 0);
constexpr auto EightUpRegVert = nUp(3, 1);
constexpr auto EightUpConHorz = nUp(3, 2);
constexpr auto EightUpConVert = nUp(3, 3);
constexpr auto SixteenUpRegHorz = nUp(4, 0);
constexpr auto SixteenUpRegVert = nUp(4, 1);
constexpr auto SixteenUpConHorz = nUp(4, 2);
constexpr auto SixteenUpConVert = nUp(4, 3);
constexpr auto ThirtyTwoUpRegHorz = nUp(5, 0);
constexpr auto ThirtyTwoUpRegVert = nUp(5, 1);
constexpr auto ThirtyTwoUpConHorz = nUp(5, 2);
constexpr auto ThirtyTwoUpConVert = nUp(5, 3);
constexpr auto Poster2x2 = poster(0, 0), Poster2x2Tonbo = poster(0, 1), Poster2x2Ohp = poster(0, 2),
               Poster2x2OhpTonbo = poster(0, 3);
constexpr auto Poster3x3 = poster(1, 0), Poster3x3Tonbo = poster(1, 1), Poster3x3Ohp = poster(1, 2),
               Poster3x3OhpTonbo = poster(1, 3);
constexpr auto Poster4x4 = poster(2, 0), Poster4x4Tonbo = poster(2, 1), Poster4x4Ohp = poster(2, 2),
               Poster4x4OhpTonbo = poster(2, 3);
constexpr auto LeftBook = booklet(0);
constexpr auto RightBook = booklet(1);

// ---- N-up partition lines -------------------------------------------------------------------

constexpr Tbl<3> part(int count) {
  // The lines use the same inset of 6 and the same extra as pagesRow, so they fall on the pages of
  // the N-up picture. Moving one without the other would separate them. Bitmap numbers run in
  // pairs from 2202 for two pages to 2211 for thirty-two.
  BmpTblRow r[2]{};
  for (int l = 0; l < 2; ++l)
    r[l] = BmpTblRow{(DWORD)l, 2200 + (DWORD)(count * 2 + l), at(kSheet[l].x + 6, kSheet[l].y + 6, 5), 0, 0};
  return plain(r[0], r[1]);
}
// The portrait row is replaced by bitmap 403, which serves as both layers at two positions. The
// landscape row keeps the generated bitmap 2203.
constexpr Tbl<3> twoUpPart() {
  Tbl<3> t = part(1);
  t[0] = BmpTblRow{0x00, 403, P(81, 59), 403, P(55, 45)};
  return t;
}
constexpr auto TwoUpPart = twoUpPart();
constexpr auto FourUpPart = part(2);
constexpr auto EightUpPart = part(3);
constexpr auto SixteenUpPart = part(4);
constexpr auto ThirtyTwoUpPart = part(5);

// ---- Sheets: paper, collate, interleaves -----------------------------------------------------

// A sheet layer at its place plus an offset (extra 5), and the second sheet
// (extra 0) left at the plain place when the pages move aside.
constexpr BmpTblRow sheetRow(DWORD key, DWORD bitmap, int inset, int dx, int dy, DWORD second) {
  // The bitmap argument is the portrait picture and the next number must be its landscape twin;
  // the same holds for the second sheet. Without a second sheet, both its bitmap and its position
  // are zero.
  const int l = key & 1;
  const Pt s = kSheet[l];
  return BmpTblRow{key, bitmap + (DWORD)l, at(s.x + inset + dx, s.y + inset + dy, 5),
                   second ? second + (DWORD)l : 0, second ? at(s.x, s.y, 0) : 0};
}
// Offset in pixels from the plain sheet place; negative values go left and up.
struct Shift {
  int dx, dy;
};
// Where the pages go for the staple and punch positions (see the staple and
// punch getters, which move the pages by the same amounts).
constexpr Tbl<3> sheets(DWORD bitmap, int inset, Shift portrait, Shift landscape, bool withBack) {
  // Each orientation is judged by itself, so a table can show the sheet left behind in one row and
  // not in the other. PaperPunch3 in portrait puts 2400 at P(3, 48) and 2404 at the plain place,
  // P(65, 53); PaperStaple4Long has the second sheet in its portrait row alone.
  const bool p = portrait.dx || portrait.dy, q = landscape.dx || landscape.dy;
  return plain(sheetRow(0, bitmap, inset, portrait.dx, portrait.dy, p && withBack ? 2404 : 0),
               sheetRow(1, bitmap, inset, landscape.dx, landscape.dy, q && withBack ? 2404 : 0));
}
// kLeft57 and kUp27 are for portrait, kLeft48 and kUp42 for landscape. kLeft48 is at the limit of
// the packed format: 40 - 48 + 13 - 5 = 0, so a landscape shift further left would make x negative
// and spoil y as well.
constexpr Shift kNone{0, 0}, kLeft57{-57, 0}, kLeft48{-48, 0}, kUp42{0, -42}, kUp27{-3, -27};

// The shifts in this family mirror the move() calls in bmp_GetStapleTBL and bmp_GetPunchTBL. If a
// shift changes here, the matching call and the CollPaper table of the same suffix have to change
// too, or the sheet and the pages drift apart.
constexpr auto Paper = sheets(2400, 0, kNone, kNone, true);
constexpr auto PaperPunch3 = sheets(2400, 0, kLeft57, kLeft48, true);
constexpr auto PaperPunch4 = sheets(2400, 0, kUp27, kUp42, true);
constexpr auto PaperStaple4Simplex = sheets(2400, 0, kNone, kNone, true);
constexpr auto PaperStaple4Long = sheets(2400, 0, kLeft57, kNone, true);
constexpr auto PaperStaple4Short = sheets(2400, 0, kNone, kLeft48, true);
constexpr auto PaperStaple5 = sheets(2400, 0, kLeft57, kLeft48, true);
constexpr auto PaperStaple6Simplex = sheets(2400, 0, kLeft57, kLeft48, true);
constexpr auto PaperStaple6Long = sheets(2400, 0, kLeft57, kUp42, true);
constexpr auto PaperStaple6Short = sheets(2400, 0, kUp27, kLeft48, true);
constexpr auto PaperStaple7 = sheets(2400, 0, kUp27, kUp42, true);
constexpr auto PaperStaple8 = sheets(2400, 0, kUp27, kNone, true);
constexpr auto PaperStaple8Long = sheets(2400, 0, kUp27, kUp42, true);
constexpr auto Ohp = sheets(2402, 0, kNone, kNone, false);

// The collate stacks start 5 pixels further right and down than the sheet, and follow it with the
// same shifts. They pass false for withBack because the paper table already draws the sheet left
// at the plain place.
constexpr auto CollPaper = sheets(2406, 5, kNone, kNone, false);
constexpr auto CollPaperPunch3 = sheets(2406, 5, kLeft57, kLeft48, false);
constexpr auto CollPaperPunch4 = sheets(2406, 5, kUp27, kUp42, false);
constexpr auto CollPaperStaple4Simplex = sheets(2406, 5, kNone, kNone, false);
constexpr auto CollPaperStaple4Long = sheets(2406, 5, kLeft57, kNone, false);
constexpr auto CollPaperStaple4Short = sheets(2406, 5, kNone, kLeft48, false);
constexpr auto CollPaperStaple5 = sheets(2406, 5, kLeft57, kLeft48, false);
constexpr auto CollPaperStaple6Simplex = sheets(2406, 5, kLeft57, kLeft48, false);
constexpr auto CollPaperStaple6Long = sheets(2406, 5, kLeft57, kUp42, false);
constexpr auto CollPaperStaple6Short = sheets(2406, 5, kUp27, kLeft48, false);
constexpr auto CollPaperStaple7 = sheets(2406, 5, kUp27, kUp42, false);
constexpr auto CollPaperStaple8 = sheets(2406, 5, kUp27, kNone, false);
constexpr auto CollPaperStaple8Long = sheets(2406, 5, kUp27, kUp42, false);
constexpr auto CollOhp = sheets(2408, 5, kNone, kNone, false);
constexpr auto CollOhpIns = sheets(2410, 5, kNone, kNone, false);
constexpr auto CollOhpInsPrinted = sheets(2412, 5, kNone, kNone, false);
// The interleaves use an inset of 3, between the sheet at 0 and the collate stack at 5.
constexpr auto OhpIns = sheets(2414, 3, kNone, kNone, false);
constexpr auto OhpInsPrinted = sheets(2416, 3, kNone, kNone, false);

// Poster sheets: the sheet, and stacks 6 pixels (interleaves 3) larger.
constexpr Tbl<3> posterSheets(DWORD bitmap) {
  // The position does not depend on the kind of sheet, so sheets, stacks and interleaves for
  // posters all share one corner per orientation: P(43, 32) and P(33, 42).
  return plain(BmpTblRow{0, bitmap, at(kPoster[0].x, kPoster[0].y, 5), 0, 0},
               BmpTblRow{1, bitmap + 1, at(kPoster[1].x, kPoster[1].y, 5), 0, 0});
}
constexpr auto PaperPoster = posterSheets(2340);
constexpr auto OhpPoster = posterSheets(2342);
// Written out because bitmaps 455 and 458 are not consecutive, as posterSheets would require. The
// positions are the ones posterSheets would calculate.
constexpr auto CollPaper2x2 = plain(BmpTblRow{0, 455, P(43, 32), 0, 0}, BmpTblRow{1, 458, P(33, 42), 0, 0});
// The divisions share one stack picture here. They stay separate tables so that each has its own
// name in bmpAllTables.
constexpr auto CollPaper3x3 = posterSheets(2344);
constexpr auto CollPaper4x4 = posterSheets(2344);
constexpr auto CollPaperPoster = posterSheets(2344);
constexpr auto CollOhp2x2 = posterSheets(2346);
constexpr auto CollOhp3x3 = posterSheets(2346);
constexpr auto CollOhp4x4 = posterSheets(2346);
constexpr auto CollOhpIns2x2 = posterSheets(2348);
constexpr auto CollOhpIns2x2Printed = posterSheets(2350);
constexpr auto CollOhpIns3x3 = posterSheets(2348);
constexpr auto CollOhpIns3x3Printed = posterSheets(2350);
constexpr auto CollOhpIns4x4 = posterSheets(2348);
constexpr auto CollOhpIns4x4Printed = posterSheets(2350);
constexpr auto OhpInsPoster = posterSheets(2352);
constexpr auto OhpInsPosterPrinted = posterSheets(2354);

// Booklet sheets: the open spread, the separated halves, the stack.
constexpr Tbl<3> spreads(DWORD bitmap, int inset) {
  // An inset of 0 puts the picture on the spread corner that booklet() uses for its outline; the
  // stack passes 5, like the plain collate tables.
  return plain(BmpTblRow{0, bitmap, at(kSpread[0].x + inset, kSpread[0].y + inset, 5), 0, 0},
               BmpTblRow{1, bitmap + 1, at(kSpread[1].x + inset, kSpread[1].y + inset, 5), 0, 0});
}
constexpr auto Booklet = spreads(2530, 0);
constexpr auto BookletSeparated = spreads(2532, 0);
constexpr auto CollPaperBooklet = spreads(2534, 5);

// ---- Marks ----------------------------------------------------------------------------------------

// Duplex marks: long edge 2600/2601, short edge 2602/2603, above the
// sheet's right corner; `lift` moves them up for the staple positions
// whose marks sit there.
constexpr Tbl<5> duplex(int lift) {
  Tbl<5> t{};
  // Keys 2 and 3 are the long edge and 4 and 5 the short edge, with bit 0 still the orientation.
  // Keys 0 and 1 get no row, so a one-sided sheet finds no duplex mark in these tables.
  for (DWORD k = 2; k <= 5; ++k) {
    const int l = k & 1;
    const DWORD bmp = (k >= 4 ? 2602u : 2600u) + (DWORD)l;
    // The mark starts 12 pixels left of the sheet's right edge and 18 above its top. In portrait
    // without lift that is 52 + 72 - 12 + 13 = 125 and 40 - 18 + 13 = 35; the largest lift in use,
    // 8, brings y down to 27.
    t[k - 2] = BmpTblRow{k, bmp, at(kSheet[l].x + kSize[l].x - 12, kSheet[l].y - 18 - lift, 0), 0, 0};
  }
  t[4] = kEnd;
  return t;
}
constexpr auto DuplexPunch3 = duplex(0);
constexpr auto DuplexNormal = duplex(2);
constexpr auto DuplexStaple4 = duplex(4);
constexpr auto DuplexStaple5 = duplex(6);
constexpr auto DuplexStaple8 = duplex(8);

// Centres a mark of w x h pixels on a point given in percent of the sheet. Division truncates:
// ColorMode in landscape has y = 52 + 72 * 86 / 100 - 8 + 13, where 61.92 becomes 61, so y is 118.
// Both orientations use the same bitmap, and w and h must be its real size or the mark sits off
// centre.
constexpr Tbl<3> sheetMark(DWORD bitmap, int fx, int fy, int w, int h) {
  BmpTblRow r[2]{};
  for (int l = 0; l < 2; ++l)
    r[l] = BmpTblRow{
        (DWORD)l, bitmap,
        at(kSheet[l].x + kSize[l].x * fx / 100 - w / 2, kSheet[l].y + kSize[l].y * fy / 100 - h / 2, 0), 0,
        0};
  return plain(r[0], r[1]);
}
constexpr Tbl<3> spreadMark(DWORD bitmap, int fx, int fy, int w, int h) {
  // Must agree with the spread sizes stated for kSpread, since the percentages are taken from
  // these values.
  constexpr Pt size[2] = {{136, 96}, {96, 136}};
  BmpTblRow r[2]{};
  for (int l = 0; l < 2; ++l)
    r[l] = BmpTblRow{
        (DWORD)l, bitmap,
        at(kSpread[l].x + size[l].x * fx / 100 - w / 2, kSpread[l].y + size[l].y * fy / 100 - h / 2, 0), 0,
        0};
  return plain(r[0], r[1]);
}
constexpr auto ColorMode = sheetMark(2610, 80, 86, 16, 16);
constexpr auto ColorModeBooklet = spreadMark(2610, 88, 86, 16, 16);
// In the booklet version below, 75 percent across puts the stamp in the middle of the right half
// instead of on the fold.
constexpr auto Stamp = sheetMark(2611, 50, 50, 18, 12);
constexpr auto StampBooklet = spreadMark(2611, 75, 50, 18, 12);
// The balloon is drawn with the base offset (15, 0) its getter sets.
constexpr Tbl<3> balloon() {
  // Subtracts the base offset 15 in advance, so that moveBase(o, 15, 0) in bmp_GetMixBalloonTBL
  // brings the balloon back to 28 pixels left of the sheet corner and 6 above it. In landscape x
  // becomes 40 - 28 + 13 - 15 = 10. Changing one 15 without the other moves the balloon.
  return plain(BmpTblRow{0, 2612, P(kSheet[0].x - 28 + 13 - 15, kSheet[0].y - 6 + 13), 0, 0},
               BmpTblRow{1, 2612, P(kSheet[1].x - 28 + 13 - 15, kSheet[1].y - 6 + 13), 0, 0});
}
constexpr auto MixBalloonLayout = balloon();

// Staples: 2620 a single staple, 2621 two along a side, 2622 two along the
// top; positions as fractions of the sheet.
constexpr auto StapleLayout1 = sheetMark(2620, 6, 5, 6, 6);
constexpr auto StapleLayout2 = sheetMark(2620, 94, 5, 6, 6);
constexpr auto StapleLayout3 = sheetMark(2621, 5, 50, 4, 40);
constexpr auto StapleLayout4 = sheetMark(2622, 50, 4, 40, 4);
constexpr auto StapleLayout5 = sheetMark(2621, 95, 50, 4, 40);
constexpr auto StapleLayout6 = sheetMark(2622, 50, 96, 40, 4);
constexpr auto StapleLayout7 = sheetMark(2621, 50, 50, 4, 40);
constexpr auto StapleLayout8 = sheetMark(2622, 50, 50, 40, 4);
// Staple position 10 has two tables because the mark sits slightly further in for the small paper
// sizes; bmp_GetStapleTBL chooses by paper size.
constexpr auto StapleLayout10Small = sheetMark(2620, 10, 8, 6, 6);
constexpr auto StapleLayout10Large = sheetMark(2620, 8, 6, 6, 6);

// Punch holes: 2630 + (holes - 2) x 2, + 1 for a row along the top.
constexpr Tbl<3> punch(int holes, int side) {
  // The row is 14, 20 or 26 pixels long for 2, 3 or 4 holes. These lengths must match the bitmaps
  // because sheetMark centres with them. Three holes give 2632 for a column and 2633 for a row.
  const int len = 6 * holes + 2;
  const DWORD v = 2630 + (DWORD)(holes - 2) * 2, h = v + 1;
  switch (side) {
    case 1:
      return sheetMark(v, 6, 50, 8, len);
    case 2:
      return sheetMark(h, 50, 6, len, 8);
    case 3:
      return sheetMark(v, 94, 50, 8, len);
    case 4:
      return sheetMark(h, 50, 94, len, 8);
    // Sides 5 and 6 are both columns near the left edge, at 40 and 60 percent of the height. They
    // hold the small and the large variant of punch position 5; 6 is not a punch position of its
    // own.
    case 5:
      return sheetMark(v, 8, 40, 8, len);
    default:
      return sheetMark(v, 6, 60, 8, len);
  }
}
constexpr auto PunchLayout1Hole2 = punch(2, 1), PunchLayout1Hole3 = punch(3, 1),
               PunchLayout1Hole4 = punch(4, 1);
constexpr auto PunchLayout2Hole2 = punch(2, 2), PunchLayout2Hole3 = punch(3, 2),
               PunchLayout2Hole4 = punch(4, 2);
constexpr auto PunchLayout3Hole2 = punch(2, 3), PunchLayout3Hole3 = punch(3, 3),
               PunchLayout3Hole4 = punch(4, 3);
constexpr auto PunchLayout4Hole2 = punch(2, 4), PunchLayout4Hole3 = punch(3, 4),
               PunchLayout4Hole4 = punch(4, 4);
constexpr auto PunchLayout5SmallHole2 = punch(2, 5), PunchLayout5SmallHole3 = punch(3, 5),
               PunchLayout5SmallHole4 = punch(4, 5);
constexpr auto PunchLayout5LargeHole2 = punch(2, 6), PunchLayout5LargeHole3 = punch(3, 6),
               PunchLayout5LargeHole4 = punch(4, 6);

// ---- Mixed sizes ------------------------------------------------------------------------------------

// Base key: 1 landscape large sheet, 2 landscape small sheet; the paper key
// adds 4 for the small size group and 0x20 for Z-folding; the character key
// adds 0x20 and 0x08/0x10/0x18 for the rotation. Drawn at x - 25, y - 10.
template <size_t N>
using Mix = std::array<MixTblRow, N>;
// Mixed-size rows keep x and y in separate fields, not packed by P(), so they need their own end
// row with the same end key.
constexpr MixTblRow kMixEnd{BMPTBL_END, 0, 0, 0, 0, 0, 0};

// Bit 0 of the base key turns the large sheet and bit 1 turns the small one, independently of each
// other.
constexpr Pt bigSize(int b) { return b & 1 ? Pt{100, 72} : Pt{72, 100}; }
constexpr Pt smallSize(int b) { return b & 2 ? Pt{72, 50} : Pt{50, 72}; }
// The large sheet is lowered by 14 in landscape, half of the 28 pixels it is shorter, so both
// orientations share the same vertical centre, y = 80.
constexpr Pt bigAt(int b) { return Pt{55, 30 + (b & 1 ? 14 : 0)}; }
constexpr Pt smallAt(int b, int shift) {
  const Pt big = bigAt(b), bs = bigSize(b), ss = smallSize(b);
  // The small sheet is centred on the right edge of the large one and ends 8 pixels below it. For
  // base key 0 this is x = 55 + 72 - 25 = 102 and y = 30 + 100 - 72 + 8 = 66.
  return Pt{big.x + bs.x - ss.x / 2 + shift, big.y + bs.y - ss.y + 8};
}

// Writes 2 x 2 x 4 = 16 rows and the end row. Z-folding exchanges the large sheet's bitmap, and
// the small size group pulls the small sheet 6 pixels left. Key 0x26 thus shows 2710 at (55, 30)
// and 2706 at (85, 88).
constexpr Mix<17> mixPaper() {
  Mix<17> t{};
  int n = 0;
  for (int z = 0; z < 2; ++z)
    for (int s = 0; s < 2; ++s)
      for (int b = 0; b < 4; ++b) {
        const Pt big = bigAt(b), small = smallAt(b, s ? -6 : 0);
        t[n++] = MixTblRow{(DWORD)(b + 4 * s + 0x20 * z),
                           (DWORD)((z ? 2708 : 2700) + b),
                           (DWORD)big.x,
                           (DWORD)big.y,
                           (DWORD)(2704 + b),
                           (DWORD)small.x,
                           (DWORD)small.y};
      }
  t[16] = kMixEnd;
  return t;
}
constexpr auto MixPaper = mixPaper();

// Centres a character on each of the two sheets for 32 keys. The bitmap depends on the base key
// and the rotation r; the Z-fold bit merely repeats the rows under other keys, so a lookup with
// that bit set still finds one.
constexpr Mix<33> mixChar(int table) {
  Mix<33> t{};
  int n = 0;
  for (int z = 0; z < 2; ++z)
    for (int r = 0; r < 4; ++r)
      for (int b = 0; b < 4; ++b) {
        // The character key has no bit for the small size group, so the small sheet is taken at
        // its unshifted place.
        const Pt big = bigAt(b), bs = bigSize(b), small = smallAt(b, 0), ss = smallSize(b);
        const Pt charBig = b & 1 ? Pt{40, 28} : Pt{28, 40}, charSmall = b & 2 ? Pt{28, 20} : Pt{20, 28};
        // The large character moves left by table % 3, that is 0 to 2 pixels depending on the
        // paper size; the small one stays put. For base key 0 and table 0 the positions are (77,
        // 60) and (117, 88).
        t[n++] = MixTblRow{(DWORD)(b + 0x20 * z + 8 * r),
                           (DWORD)(2720 + b * 4 + r),
                           (DWORD)(big.x + (bs.x - charBig.x) / 2 - table % 3),
                           (DWORD)(big.y + (bs.y - charBig.y) / 2),
                           (DWORD)(2736 + b * 4 + r),
                           (DWORD)(small.x + (ss.x - charSmall.x) / 2),
                           (DWORD)(small.y + (ss.y - charSmall.y) / 2)};
      }
  t[32] = kMixEnd;
  return t;
}
// By paper size: 1, 3, 8, 9, 12, 13, 257 or 282, 258 or 283.
constexpr auto MixCharLetter = mixChar(0), MixCharLedger = mixChar(1), MixCharA3 = mixChar(2),
               MixCharA4 = mixChar(3), MixCharB4 = mixChar(4), MixCharB5 = mixChar(5),
               MixCharLarge = mixChar(6), MixCharSmall = mixChar(7);

// Staple and punch marks on the top edge of the large sheet.
constexpr Mix<5> mixTop(DWORD bitmap, int fx, int w) {
  // One mark 2 pixels below the top edge of the large sheet, centred at fx percent of its width;
  // the second bitmap stays 0. MixTopLargePunch2 with base key 1 gives x = 55 + 48 - 7 = 96 and y
  // = 44 + 2 = 46.
  Mix<5> t{};
  for (int b = 0; b < 4; ++b) {
    const Pt big = bigAt(b), bs = bigSize(b);
    t[b] = MixTblRow{(DWORD)b, bitmap, (DWORD)(big.x + bs.x * fx / 100 - w / 2), (DWORD)(big.y + 2), 0, 0, 0};
  }
  t[4] = kMixEnd;
  return t;
}
constexpr auto MixTopSmallStaple = mixTop(2620, 8, 6), MixTopLargeStaple = mixTop(2620, 6, 6);
constexpr auto MixTopSmallStapleDouble = mixTop(2622, 50, 40), MixTopLargeStapleDouble = mixTop(2622, 48, 40);
// The punch marks reuse the horizontal bitmaps of punch(), 2631, 2633 and 2635, so the widths 14,
// 20 and 26 must follow its length formula.
constexpr auto MixTopSmallPunch2 = mixTop(2631, 50, 14), MixTopLargePunch2 = mixTop(2631, 48, 14);
constexpr auto MixTopSmallPunch3 = mixTop(2633, 50, 20), MixTopLargePunch3 = mixTop(2633, 48, 20);
constexpr auto MixTopSmallPunch4 = mixTop(2635, 50, 26), MixTopLargePunch4 = mixTop(2635, 48, 26);

// Stores a pointer to the table and not a copy, which works because the tables are namespace
// constants that live as long as the program. The size is in bytes and includes the end row.
template <size_t N>
constexpr BmpTblInfo info(const char* name, const Tbl<N>& t) {
  return BmpTblInfo{name, t.data(), (DWORD)(N * sizeof(BmpTblRow))};
}
template <size_t N>
constexpr MixTblInfo mixInfo(const char* name, const Mix<N>& t) {
  return MixTblInfo{name, t.data(), (DWORD)(N * sizeof(MixTblRow))};
}

}  // namespace

// Takes the name string and the table from one token, so a listed name cannot differ from the
// table it describes.
#define T(name) info(#name, name)
// Lists the layout tables by name, separately from the getters, which refer to the tables
// directly. A new table therefore needs an entry here as well as a place in its getter. The
// contents are constants, so the list is ready before any run-time initialisation.
const BmpTblInfo bmpAllTables[] = {
    T(NoUp),
    T(TwoUpNormal),
    T(TwoUpConverse),
    T(FourUpRegHorz),
    T(FourUpRegVert),
    T(FourUpConHorz),
    T(FourUpConVert),
    T(EightUpRegHorz),
    T(EightUpRegVert),
    T(EightUpConHorz),
    T(EightUpConVert),
    T(SixteenUpRegHorz),
    T(SixteenUpRegVert),
    T(SixteenUpConHorz),
    T(SixteenUpConVert),
    T(ThirtyTwoUpRegHorz),
    T(ThirtyTwoUpRegVert),
    T(ThirtyTwoUpConHorz),
    T(ThirtyTwoUpConVert),
    T(Poster2x2),
    T(Poster2x2Tonbo),
    T(Poster2x2Ohp),
    T(Poster2x2OhpTonbo),
    T(Poster3x3),
    T(Poster3x3Tonbo),
    T(Poster3x3Ohp),
    T(Poster3x3OhpTonbo),
    T(Poster4x4),
    T(Poster4x4Tonbo),
    T(Poster4x4Ohp),
    T(Poster4x4OhpTonbo),
    T(LeftBook),
    T(RightBook),
    T(TwoUpPart),
    T(FourUpPart),
    T(EightUpPart),
    T(SixteenUpPart),
    T(ThirtyTwoUpPart),
    T(Paper),
    T(PaperPunch3),
    T(PaperPunch4),
    T(PaperStaple4Simplex),
    T(PaperStaple4Long),
    T(PaperStaple4Short),
    T(PaperStaple5),
    T(PaperStaple6Simplex),
    T(PaperStaple6Long),
    T(PaperStaple6Short),
    T(PaperStaple7),
    T(PaperStaple8),
    T(PaperStaple8Long),
    T(Ohp),
    T(CollPaper),
    T(CollPaperPunch3),
    T(CollPaperPunch4),
    T(CollPaperStaple4Simplex),
    T(CollPaperStaple4Long),
    T(CollPaperStaple4Short),
    T(CollPaperStaple5),
    T(CollPaperStaple6Simplex),
    T(CollPaperStaple6Long),
    T(CollPaperStaple6Short),
    T(CollPaperStaple7),
    T(CollPaperStaple8),
    T(CollPaperStaple8Long),
    T(CollOhp),
    T(CollOhpIns),
    T(CollOhpInsPrinted),
    T(OhpIns),
    T(OhpInsPrinted),
    T(PaperPoster),
    T(OhpPoster),
    T(CollPaper2x2),
    T(CollPaper3x3),
    T(CollPaper4x4),
    T(CollPaperPoster),
    T(CollOhp2x2),
    T(CollOhp3x3),
    T(CollOhp4x4),
    T(CollOhpIns2x2),
    T(CollOhpIns2x2Printed),
    T(CollOhpIns3x3),
    T(CollOhpIns3x3Printed),
    T(CollOhpIns4x4),
    T(CollOhpIns4x4Printed),
    T(OhpInsPoster),
    T(OhpInsPosterPrinted),
    T(Booklet),
    T(BookletSeparated),
    T(CollPaperBooklet),
    T(DuplexPunch3),
    T(DuplexNormal),
    T(DuplexStaple4),
    T(DuplexStaple5),
    T(DuplexStaple8),
    T(ColorMode),
    T(ColorModeBooklet),
    T(Stamp),
    T(StampBooklet),
    T(MixBalloonLayout),
    T(StapleLayout1),
    T(StapleLayout2),
    T(StapleLayout3),
    T(StapleLayout4),
    T(StapleLayout5),
    T(StapleLayout6),
    T(StapleLayout7),
    T(StapleLayout8),
    T(StapleLayout10Small),
    T(StapleLayout10Large),
    T(PunchLayout1Hole2),
    T(PunchLayout1Hole3),
    T(PunchLayout1Hole4),
    T(PunchLayout2Hole2),
    T(PunchLayout2Hole3),
    T(PunchLayout2Hole4),
    T(PunchLayout3Hole2),
    T(PunchLayout3Hole3),
    T(PunchLayout3Hole4),
    T(PunchLayout4Hole2),
    T(PunchLayout4Hole3),
    T(PunchLayout4Hole4),
    T(PunchLayout5SmallHole2),
    T(PunchLayout5SmallHole3),
    T(PunchLayout5SmallHole4),
    T(PunchLayout5LargeHole2),
    T(PunchLayout5LargeHole3),
    T(PunchLayout5LargeHole4),
};
#undef T
const DWORD bmpAllTableCount = sizeof bmpAllTables / sizeof bmpAllTables[0];

#define M(name) mixInfo(#name, name)
// Mixed tables have a different row type and so a list of their own; the same rule applies, that a
// new table has to be entered here by hand.
const MixTblInfo mixAllTables[] = {
    M(MixPaper),
    M(MixCharLetter),
    M(MixCharLedger),
    M(MixCharA3),
    M(MixCharA4),
    M(MixCharB4),
    M(MixCharB5),
    M(MixCharLarge),
    M(MixCharSmall),
    M(MixTopSmallStaple),
    M(MixTopLargeStaple),
    M(MixTopSmallStapleDouble),
    M(MixTopLargeStapleDouble),
    M(MixTopSmallPunch2),
    M(MixTopLargePunch2),
    M(MixTopSmallPunch3),
    M(MixTopLargePunch3),
    M(MixTopSmallPunch4),
    M(MixTopLargePunch4),
};
#undef M
const DWORD mixAllTableCount = sizeof mixAllTables / sizeof mixAllTables[0];

// ---- Getters ---------------------------------------------------------------------------------------

namespace {

// Returns a zero-initialised GlobalAlloc block with the whole table, end row included. The caller
// owns it and has to release it with GlobalFree. Since it is a copy, changes to it do not reach
// the constant table.
template <size_t N>
BmpTblRow* copyOf(const Tbl<N>& t) {
  auto* p = (BmpTblRow*)GlobalAlloc(GPTR, sizeof t);
  // A failed allocation comes back as null, which callers cannot tell apart from a getter that has
  // no table for the options.
  if (p) std::memcpy(p, t.data(), sizeof t);
  return p;
}
template <size_t N>
MixTblRow* copyOf(const Mix<N>& t) {
  auto* p = (MixTblRow*)GlobalAlloc(GPTR, sizeof t);
  if (p) std::memcpy(p, t.data(), sizeof t);
  return p;
}

// Either field is enough: the paper counts as a transparency if the chosen type or the automatic
// type is 3.
bool transparency(const LayoutOption* o) { return o->sPaperType == 3 || o->sAutoPaperType == 3; }
// The small and large lists do not overlap, and together they hold the same ten sizes that
// mix_GetCharTable knows. A size in neither list gets no table where the size matters, so a new
// size has to be added to one list and to that switch.
bool smallSize(SHORT size) { return size == 1 || size == 9 || size == 13 || size == 258 || size == 283; }
bool largeSize(SHORT size) { return size == 3 || size == 8 || size == 12 || size == 257 || size == 282; }

// Sets the layer offset and the base offset together, replacing whatever an earlier getter stored.
// Cases that call neither this nor moveBase leave the old values, so the fields need a defined
// start before the getters run.
void move(LayoutOption* o, LONG dx, LONG dy, LONG gx, LONG gy) {
  o->lLayerX = dx;
  o->lLayerY = dy;
  o->lBaseX = gx;
  o->lBaseY = gy;
}
// Leaves the layer offset alone, for cases where the picture moves as a whole and the pages keep
// their place on it.
void moveBase(LayoutOption* o, LONG gx, LONG gy) {
  o->lBaseX = gx;
  o->lBaseY = gy;
}

// The sheet tables of a plain composition by staple (and punch) position:
// the paper family (collate = false) or the collate family.
BmpTblRow* byStaple(const LayoutOption* o, bool collate) {
  // The punch position counts just when there is no staple; with a staple, the staple decides
  // where the sheet goes. In cases 4 and 6, a duplex value other than 1 or 2 is treated as short
  // edge.
  const SHORT d = o->sDuplex;
  switch (o->sStaple) {
    case 0:
      if (o->sPunch == 3) return collate ? copyOf(CollPaperPunch3) : copyOf(PaperPunch3);
      if (o->sPunch == 4) return collate ? copyOf(CollPaperPunch4) : copyOf(PaperPunch4);
      return collate ? copyOf(CollPaper) : copyOf(Paper);
    case 1:
    case 2:
    case 3:
    case 9:
    case 10:
      return collate ? copyOf(CollPaper) : copyOf(Paper);
    case 4:
      if (d == 1) return collate ? copyOf(CollPaperStaple4Simplex) : copyOf(PaperStaple4Simplex);
      if (d == 2) return collate ? copyOf(CollPaperStaple4Long) : copyOf(PaperStaple4Long);
      return collate ? copyOf(CollPaperStaple4Short) : copyOf(PaperStaple4Short);
    case 6:
      if (d == 1) return collate ? copyOf(CollPaperStaple6Simplex) : copyOf(PaperStaple6Simplex);
      if (d == 2) return collate ? copyOf(CollPaperStaple6Long) : copyOf(PaperStaple6Long);
      return collate ? copyOf(CollPaperStaple6Short) : copyOf(PaperStaple6Short);
    case 5:
      return collate ? copyOf(CollPaperStaple5) : copyOf(PaperStaple5);
    case 7:
    case 11:
      return collate ? copyOf(CollPaperStaple7) : copyOf(PaperStaple7);
    case 8:
      // Unlike cases 4 and 6, simplex and short edge share a table here, and other duplex values
      // take the long edge one. bmp_GetStapleTBL splits its landscape case in the same way.
      if (d == 1 || d == 3) return collate ? copyOf(CollPaperStaple8) : copyOf(PaperStaple8);
      return collate ? copyOf(CollPaperStaple8Long) : copyOf(PaperStaple8Long);
    default:
      return nullptr;
  }
}

}  // namespace

// Chooses the stack by composition first: 1 is the poster, 2 the booklet, and the rest a plain
// sheet. Staple and punch matter just for plain paper, because transparencies return before
// byStaple. The option is not const because the booklet case changes its base offset.
BmpTblRow* bmp_GetCollateTBL(LayoutOption* o) {
  if (!o) return nullptr;
  if (o->sComposition == 1) {
    // The division has the same count in both bytes: 514 is 0x0202, 771 is 0x0303 and 1028 is
    // 0x0404.
    const SHORT div = o->sPosterDiv;
    if (transparency(o) && o->sInterleaves) {
      const bool printed = o->bInterleafPrint != 0;
      if (div == 514) return printed ? copyOf(CollOhpIns2x2Printed) : copyOf(CollOhpIns2x2);
      if (div == 771) return printed ? copyOf(CollOhpIns3x3Printed) : copyOf(CollOhpIns3x3);
      if (div == 1028) return printed ? copyOf(CollOhpIns4x4Printed) : copyOf(CollOhpIns4x4);
    } else if (transparency(o)) {
      if (div == 514) return copyOf(CollOhp2x2);
      if (div == 771) return copyOf(CollOhp3x3);
      if (div == 1028) return copyOf(CollOhp4x4);
    } else {
      if (div == 514) return copyOf(CollPaper2x2);
      if (div == 771) return copyOf(CollPaper3x3);
      if (div == 1028) return copyOf(CollPaper4x4);
    }
    // Reached from each of the three branches above when the division is none of the known ones.
    return copyOf(CollPaperPoster);
  }
  if (o->sComposition == 2) {
    // The stack of a collated booklet takes room at the right and bottom.
    moveBase(o, -13, -13);
    return copyOf(CollPaperBooklet);
  }
  if (transparency(o)) {
    if (o->sInterleaves) return o->bInterleafPrint ? copyOf(CollOhpInsPrinted) : copyOf(CollOhpIns);
    return copyOf(CollOhp);
  }
  return byStaple(o, true);
}

// Same order of decisions as the collate getter, so the sheet and its stack get matching shifts,
// but this one leaves the option unchanged.
BmpTblRow* bmp_GetPaperTBL(LayoutOption* o) {
  if (!o) return nullptr;
  if (o->sComposition == 1) return transparency(o) ? copyOf(OhpPoster) : copyOf(PaperPoster);
  if (o->sComposition == 2) return o->bBookletSep ? copyOf(BookletSeparated) : copyOf(Booklet);
  if (transparency(o)) return copyOf(Ohp);
  return byStaple(o, false);
}

// The lift of the mark follows the staple position; punch is considered only without a staple.
// Positions 9 and 10 have no case and give null, although byStaple has sheets for them.
BmpTblRow* bmp_GetDuplexTBL(LayoutOption* o) {
  if (!o) return nullptr;
  switch (o->sStaple) {
    case 0:
      if (o->sPunch == 3 || o->sPunch == 4) return copyOf(DuplexPunch3);
      return copyOf(DuplexNormal);
    case 1:
    case 2:
    case 3:
      return copyOf(DuplexNormal);
    case 4:
      return copyOf(DuplexStaple4);
    case 5:
    case 6:
    case 7:
    case 11:
      return copyOf(DuplexStaple5);
    case 8:
      return copyOf(DuplexStaple8);
    default:
      return nullptr;
  }
}

BmpTblRow* bmp_GetColorModeTBL(LayoutOption* o) {
  if (!o) return nullptr;
  return o->sComposition == 2 ? copyOf(ColorModeBooklet) : copyOf(ColorMode);
}

BmpTblRow* bmp_GetStampTBL(LayoutOption* o) {
  if (!o) return nullptr;
  return o->sComposition == 2 ? copyOf(StampBooklet) : copyOf(Stamp);
}

BmpTblRow* bmp_GetOHPInsertTBL(LayoutOption* o) {
  // Answers for transparencies alone, but does not check sInterleaves; whether interleaves are
  // switched on is left to the caller.
  if (!o || !transparency(o)) return nullptr;
  const bool printed = o->bInterleafPrint != 0;
  if (o->sComposition == 1) return printed ? copyOf(OhpInsPosterPrinted) : copyOf(OhpInsPoster);
  return printed ? copyOf(OhpInsPrinted) : copyOf(OhpIns);
}

// Looks at the page count and nothing else. One page per sheet has no partition and gives null, as
// does an unknown count.
BmpTblRow* bmp_GetLineTBL(LayoutOption* o) {
  if (!o) return nullptr;
  switch (o->sPagesPerSheet) {
    case 2:
      return copyOf(TwoUpPart);
    case 4:
      return copyOf(FourUpPart);
    case 8:
      return copyOf(EightUpPart);
    case 16:
      return copyOf(SixteenUpPart);
    case 32:
      return copyOf(ThirtyTwoUpPart);
    default:
      return nullptr;
  }
}

// Poster and booklet are settled before the page count, which is ignored for them. Unknown
// divisions and page counts fall back to NoUp, so with a valid option a null result means a failed
// allocation.
BmpTblRow* bmp_GetLayoutTBL(LayoutOption* o) {
  if (!o) return nullptr;
  if (o->sComposition == 1) {
    const bool ohp = transparency(o), tonbo = o->sPosterMargin != 0;
    switch (o->sPosterDiv) {
      case 514:
        return ohp ? (tonbo ? copyOf(Poster2x2OhpTonbo) : copyOf(Poster2x2Ohp))
                   : (tonbo ? copyOf(Poster2x2Tonbo) : copyOf(Poster2x2));
      case 771:
        return ohp ? (tonbo ? copyOf(Poster3x3OhpTonbo) : copyOf(Poster3x3Ohp))
                   : (tonbo ? copyOf(Poster3x3Tonbo) : copyOf(Poster3x3));
      case 1028:
        return ohp ? (tonbo ? copyOf(Poster4x4OhpTonbo) : copyOf(Poster4x4Ohp))
                   : (tonbo ? copyOf(Poster4x4Tonbo) : copyOf(Poster4x4));
      default:
        return copyOf(NoUp);
    }
  }
  if (o->sComposition == 2) return o->sBookletDir ? copyOf(RightBook) : copyOf(LeftBook);
  // The order codes depend on the page count. Two-up knows 2 for converse; from four pages up, 4,
  // 5 and 6 select nUp orders 1, 2 and 3. Other codes take the across order.
  const SHORT order = o->sPageOrder;
  switch (o->sPagesPerSheet) {
    case 2:
      return order == 2 ? copyOf(TwoUpConverse) : copyOf(TwoUpNormal);
    case 4:
      return order == 4   ? copyOf(FourUpRegVert)
             : order == 5 ? copyOf(FourUpConHorz)
             : order == 6 ? copyOf(FourUpConVert)
                          : copyOf(FourUpRegHorz);
    case 8:
      return order == 4   ? copyOf(EightUpRegVert)
             : order == 5 ? copyOf(EightUpConHorz)
             : order == 6 ? copyOf(EightUpConVert)
                          : copyOf(EightUpRegHorz);
    case 16:
      return order == 4   ? copyOf(SixteenUpRegVert)
             : order == 5 ? copyOf(SixteenUpConHorz)
             : order == 6 ? copyOf(SixteenUpConVert)
                          : copyOf(SixteenUpRegHorz);
    case 32:
      return order == 4   ? copyOf(ThirtyTwoUpRegVert)
             : order == 5 ? copyOf(ThirtyTwoUpConHorz)
             : order == 6 ? copyOf(ThirtyTwoUpConVert)
                          : copyOf(ThirtyTwoUpRegHorz);
    default:
      return copyOf(NoUp);
  }
}

// Besides returning the mark, this moves the pages by the same amounts the sheet tables use for
// that staple position: (-57, 0) or (-3, -27) in portrait and (-48, 0) or (0, -42) in landscape.
// The base offset then shifts by 20 towards the side that was vacated.
BmpTblRow* bmp_GetStapleTBL(LayoutOption* o) {
  if (!o) return nullptr;
  const bool portrait = o->sSheetOrient == 1;
  const SHORT d = o->sDuplex;
  switch (o->sStaple) {
    case 1:
      return copyOf(StapleLayout1);
    case 2:
    case 9:
      return copyOf(StapleLayout2);
    case 3:
      return copyOf(StapleLayout3);
    // Pages move for the long edge in portrait and the short edge in landscape, and simplex never
    // moves, exactly as in the PaperStaple4 tables.
    case 4:
      if (d == 2 && portrait)
        move(o, -57, 0, 20, 0);
      else if (d != 1 && d != 2 && !portrait)
        move(o, -48, 0, 20, 0);
      return copyOf(StapleLayout4);
    case 5:
      move(o, portrait ? -57 : -48, 0, 20, 0);
      return copyOf(StapleLayout5);
    case 6:
      if (d == 1)
        move(o, portrait ? -57 : -48, 0, 20, 0);
      else if (d == 2)
        portrait ? move(o, -57, 0, 20, 0) : move(o, 0, -42, 0, 20);
      else
        portrait ? move(o, -3, -27, 0, 20) : move(o, -48, 0, 20, 0);
      return copyOf(StapleLayout6);
    case 7:
    case 11:
      portrait ? move(o, -3, -27, 0, 20) : move(o, 0, -42, 0, 20);
      return copyOf(StapleLayout7);
    case 8:
      if (portrait)
        move(o, -3, -27, 0, 20);
      else if (d == 1 || d == 3)
        moveBase(o, 5, 0);
      else
        move(o, 0, -42, 5, 20);
      return copyOf(StapleLayout8);
    case 10:
      // Set before the paper size is checked, so the base offset changes even when the result is
      // null.
      moveBase(o, 15, 0);
      if (smallSize(o->sPaperSize)) return copyOf(StapleLayout10Small);
      if (largeSize(o->sPaperSize)) return copyOf(StapleLayout10Large);
      return nullptr;
    default:
      return nullptr;
  }
}

BmpTblRow* bmp_GetMixBalloonTBL(LayoutOption* o) {
  if (!o) return nullptr;
  moveBase(o, 15, 0);
  return copyOf(MixBalloonLayout);
}

// Finds the number of holes, then the position. It writes the same offset fields as
// bmp_GetStapleTBL, so when both move the pages, the later call decides.
BmpTblRow* bmp_GetPunchTBL(LayoutOption* o) {
  if (!o) return nullptr;
  int holes;
  // The meaning of bPunchHoles depends on the unit: for unit 0 the value 1 means four holes, for
  // unit 1 the value 2 means three, and other values mean two. An unknown unit returns before the
  // offsets are touched.
  if (o->bPunchUnit == 0)
    holes = o->bPunchHoles == 1 ? 4 : 2;
  else if (o->bPunchUnit == 1)
    holes = o->bPunchHoles == 2 ? 3 : 2;
  else
    return nullptr;
  const bool portrait = o->sSheetOrient == 1;
  // Takes references and copies just the selected table, so a single block is allocated per call.
  auto pick = [holes](const Tbl<3>& two, const Tbl<3>& three, const Tbl<3>& four) {
    return holes == 2 ? copyOf(two) : holes == 3 ? copyOf(three) : copyOf(four);
  };
  switch (o->sPunch) {
    case 1:
      return pick(PunchLayout1Hole2, PunchLayout1Hole3, PunchLayout1Hole4);
    case 2:
      return pick(PunchLayout2Hole2, PunchLayout2Hole3, PunchLayout2Hole4);
    case 3:
      // Simplex with staple 4 is left out because PaperStaple4Simplex keeps the sheet at its plain
      // place.
      if (!(o->sDuplex == 1 && o->sStaple == 4)) move(o, portrait ? -57 : -48, 0, 20, 0);
      return pick(PunchLayout3Hole2, PunchLayout3Hole3, PunchLayout3Hole4);
    case 4:
      if (portrait) {
        // Simplex with staple 6 is left out because its sheet table moves left by 57, not up;
        // moving up here would take the pages off the sheet.
        if (!(o->sDuplex == 1 && o->sStaple == 6)) move(o, -3, -27, 0, 20);
      } else if (o->sStaple == 0 || (o->sStaple == 7 && o->sDuplex == 1)) {
        // With other staples the offsets stay as they are, so a move made earlier for the staple
        // survives.
        move(o, 0, -42, 0, 20);
      }
      return pick(PunchLayout4Hole2, PunchLayout4Hole3, PunchLayout4Hole4);
    case 5:
      moveBase(o, 15, 0);
      if (smallSize(o->sPaperSize))
        return pick(PunchLayout5SmallHole2, PunchLayout5SmallHole3, PunchLayout5SmallHole4);
      if (largeSize(o->sPaperSize))
        return pick(PunchLayout5LargeHole2, PunchLayout5LargeHole3, PunchLayout5LargeHole4);
      return nullptr;
    default:
      return nullptr;
  }
}

MixTblRow* mix_GetPaperTable(void) { return copyOf(MixPaper); }

// The sizes here are the union of smallSize and largeSize. Other sizes give null instead of a
// default, because the characters name the paper.
MixTblRow* mix_GetCharTable(SHORT size) {
  switch (size) {
    case 1:
      return copyOf(MixCharLetter);
    case 3:
      return copyOf(MixCharLedger);
    case 8:
      return copyOf(MixCharA3);
    case 9:
      return copyOf(MixCharA4);
    case 12:
      return copyOf(MixCharB4);
    case 13:
      return copyOf(MixCharB5);
    case 257:
    case 282:
      return copyOf(MixCharLarge);
    case 258:
    case 283:
      return copyOf(MixCharSmall);
    default:
      return nullptr;
  }
}

// The size selects the small or large family and a staple value of 1 the single mark; other staple
// values, 0 included, give the double one. The caller therefore asks only when there is a staple.
MixTblRow* mix_GetStapleTable(SHORT size, DWORD staple) {
  if (smallSize(size)) return staple == 1 ? copyOf(MixTopSmallStaple) : copyOf(MixTopSmallStapleDouble);
  if (largeSize(size)) return staple == 1 ? copyOf(MixTopLargeStaple) : copyOf(MixTopLargeStapleDouble);
  return nullptr;
}

// Reads the hole code as bmp_GetPunchTBL does: unit 0 with code 1 is four holes, unit 1 with code
// 2 is three, and otherwise two. The two mappings must be kept alike, or the layout and mixed-size
// pictures would show different hole counts.
MixTblRow* mix_GetPunchTable(SHORT size, DWORD unitKind, DWORD holes) {
  const bool small = smallSize(size);
  if (!small && !largeSize(size)) return nullptr;
  if (unitKind == 0) {
    if (holes == 1) return small ? copyOf(MixTopSmallPunch4) : copyOf(MixTopLargePunch4);
    return small ? copyOf(MixTopSmallPunch2) : copyOf(MixTopLargePunch2);
  }
  if (unitKind == 1) {
    if (holes == 2) return small ? copyOf(MixTopSmallPunch3) : copyOf(MixTopLargePunch3);
    return small ? copyOf(MixTopSmallPunch2) : copyOf(MixTopLargePunch2);
  }
  return nullptr;
}
