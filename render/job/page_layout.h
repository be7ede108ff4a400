// Page layout geometry: where a logical page lands on the output sheet.
//
// The layout works in device pixels of the output sheet with y growing
// upward; the page-matrix code of the rendering core turns its result into
// the device matrix (y downward). Matrices are `ynlxform` row-vector
// matrices: a point (x, y) becomes (x a + y c + tx, x b + y d + ty), and the
// product P x Q applies P first.
//
// - comm_Page_Layout: the matrix of one logical page from the layout record
//   (application margins, binding margin, print position adjustment, the
//   half turn, N-up with zoom, and the placement in the page's cell).
// - Poster tiles: the tile walk of an enlarged page and the matrix of each
//   tile.
// - Booklets: sheet sides of a section, section completion, the automatic
//   division into sections, which page sits on which half of a side, and the
//   matrix of a page on its half.
// - The paper direction code of a page and the image rotation decision.
//
// Every function answers 0 for success and -1 for failure unless noted;
// none lets an exception escape.
#pragma once
#include <cstddef>

#include "job/job_state.h"
#include "plat/win.h"
#include "ynlxform.h"

// ---------------------------------------------------------------------------
// PageInfoStruct: the layout parameter record, 144 bytes, filled from a
// LayoutInfo by the page-matrix code. Lengths are device pixels as f32. The
// document and output areas hold left, "bottom" (top + imageable height),
// right, "top" (top edge): in the layout's y-up frame the "bottom" value is
// the area's upper edge.
struct PageInfoStruct {
  FLOAT docWidth;            // 0: document paper width (exchanged for a landscape document)
  FLOAT docHeight;           // 4
  FLOAT docLeft;             // 8: L
  FLOAT docBottom;           // 12: B = top + imageable height
  FLOAT docRight;            // 16: R = left + imageable width
  FLOAT docTop;              // 20: T
  FLOAT outWidth;            // 24: output paper width
  FLOAT outHeight;           // 28
  FLOAT outLeft;             // 32: L'
  FLOAT outBottom;           // 36: B'
  FLOAT outRight;            // 40: R'
  FLOAT outTop;              // 44: T'
  BYTE rotate180;            // 48: half-turn rule (LayoutInfo 68): 0 never, 1 landscape, 2 portrait, 3 always
  BYTE reserved49[3];        // 49
  LONG zoomOn;               // 52
  WORD zoom;                 // 56: percent
  WORD reserved58;           // 58
  LONG docLandscape;         // 60: the document is landscape (LayoutInfo 32)
  LONG outputTurnedBooklet;  // 64: 0 from LayoutInfo; set by the booklet code
  LONG orientation;          // 68: 0 portrait, 1 landscape
  LONG duplexBinding;        // 72: 0 none, 1 short edge, 2 long edge
  LONG nupOrder;             // 76
  SHORT pagesPerSheet;       // 80
  WORD reserved82;           // 82
  LONG nonSquareGrid;        // 84
  WORD gridColumns;          // 88
  WORD gridRows;             // 90
  LONG outputTurned;         // 92: the output sheet is turned
  LONG bindingEdge;          // 96: 0 none, 1..4
  FLOAT bindingMarginFront;  // 100
  FLOAT bindingMarginBack;   // 104
  LONG bindingNarrows;       // 108: the binding margin narrows the area instead of shifting it
  LONG placement;            // 112: placement on the sheet, 0..4
  FLOAT appMarginLeft;       // 116: application margins
  FLOAT appMarginRight;      // 120
  FLOAT appMarginTop;        // 124
  FLOAT appMarginBottom;     // 128
  LONG positionAdjust;       // 132: print position adjustment 0..2
  FLOAT adjustX;             // 136
  FLOAT adjustY;             // 140
};
static_assert(sizeof(PageInfoStruct) == 144);
static_assert(offsetof(PageInfoStruct, docBottom) == 12 && offsetof(PageInfoStruct, outWidth) == 24 &&
              offsetof(PageInfoStruct, outLeft) == 32 && offsetof(PageInfoStruct, outTop) == 44 &&
              offsetof(PageInfoStruct, rotate180) == 48 && offsetof(PageInfoStruct, zoomOn) == 52 &&
              offsetof(PageInfoStruct, zoom) == 56 && offsetof(PageInfoStruct, docLandscape) == 60 &&
              offsetof(PageInfoStruct, outputTurnedBooklet) == 64 &&
              offsetof(PageInfoStruct, orientation) == 68 && offsetof(PageInfoStruct, duplexBinding) == 72 &&
              offsetof(PageInfoStruct, nupOrder) == 76 && offsetof(PageInfoStruct, pagesPerSheet) == 80 &&
              offsetof(PageInfoStruct, nonSquareGrid) == 84 && offsetof(PageInfoStruct, gridColumns) == 88 &&
              offsetof(PageInfoStruct, gridRows) == 90 && offsetof(PageInfoStruct, outputTurned) == 92 &&
              offsetof(PageInfoStruct, bindingEdge) == 96 &&
              offsetof(PageInfoStruct, bindingMarginFront) == 100 &&
              offsetof(PageInfoStruct, bindingMarginBack) == 104 &&
              offsetof(PageInfoStruct, bindingNarrows) == 108 && offsetof(PageInfoStruct, placement) == 112 &&
              offsetof(PageInfoStruct, appMarginLeft) == 116 &&
              offsetof(PageInfoStruct, appMarginBottom) == 128 &&
              offsetof(PageInfoStruct, positionAdjust) == 132 && offsetof(PageInfoStruct, adjustX) == 136 &&
              offsetof(PageInfoStruct, adjustY) == 140);

// ---------------------------------------------------------------------------
// The layout of one logical page: `page` from 1, `side` 1 front or 2 back.
// `area`, when given, receives the page's cell on the sheet as left, top,
// right, bottom with y measured downward from the sheet's top (output paper
// height - y). 0, or -1 for a missing matrix or record.
INT comm_Page_Layout(ynlxform* matrix, const PageInfoStruct* info, INT page, INT side, FLOAT* area);

// Matrix helpers.
INT layout_setBaseMatrix(ynlxform* m);                                         // identity
INT layout_concatMatrix(ynlxform* out, const ynlxform* a, const ynlxform* b);  // out = A x B
INT layout_conv_matrix_ynlxform(ynlxform* out, const ynlxform* in);            // copy
FLOAT layout_FLOATOBJ_GetFloat(FLOAT value);
FLOAT layout_FLOATOBJ_GetFloatLong(LONG value);
// 1 when the half-turn rule applies to a document of that orientation: the
// rule's low byte is 3, or 1 for a landscape document, or 2 for a portrait one.
INT isRotate180Original(DWORD rule, INT landscape);

// ---------------------------------------------------------------------------
// Poster: the enlarged page and its tiles.
struct PosterLayoutParam {
  ynlxform pageXform;  // 0: the enlarged page matrix
  FLOAT tileWidth;     // 24: device pixels (output imageable width)
  FLOAT tileHeight;    // 28
  SHORT columns;       // 32: tiles across
  SHORT rows;          // 34: tiles down
  SHORT notTurned;     // 36: 1 upright or upside down (tiles walk row by row), 0 a quarter turn
  WORD reserved38;     // 38
  SHORT firstColumn;   // 40
  SHORT lastColumn;    // 42
  SHORT lastRow;       // 44
  SHORT columnStep;    // 46: always 1
  SHORT firstRow;      // 48
  SHORT rowStep;       // 50: 1 or -1
};
static_assert(sizeof(PosterLayoutParam) == 52);
static_assert(offsetof(PosterLayoutParam, tileWidth) == 24 && offsetof(PosterLayoutParam, columns) == 32 &&
              offsetof(PosterLayoutParam, notTurned) == 36 &&
              offsetof(PosterLayoutParam, firstColumn) == 40 && offsetof(PosterLayoutParam, lastRow) == 44 &&
              offsetof(PosterLayoutParam, firstRow) == 48 && offsetof(PosterLayoutParam, rowStep) == 50);

// The poster parameters of a page laid out by `layoutInfo` (a copy with the
// page's own paper). -1 for missing arguments or a page that is neither
// upright nor turned by a quarter.
INT pstrJob_getLayoutParam(const LayoutInfo* layoutInfo, PosterLayoutParam* param);
// The tile walk from the signs of the enlarged matrix.
INT _pstrJob_getDirection(PosterLayoutParam* param);
// The matrix of tile `tile` (0 .. columns x rows - 1).
INT pstrJob_getPageXform(ynlxform* matrix, const PosterLayoutParam* param, INT tile);

// ---------------------------------------------------------------------------
// Booklets. Pages are numbered from 0; first and last are stored page
// numbers; `oneSidedCover` is JobInfo offset 72.
inline constexpr INT BOOKLET_BLANK_PAGE = -100;

INT booklet_getNumOfPaperSurfaces(WORD first, WORD last, BOOL oneSidedCover);
// 1 when the section first..last is complete, 2 when not.
INT booklet_checkSession(WORD first, WORD last, WORD sheetsPerSection, BOOL oneSidedCover);
// One booklet section: its first and last page.
struct BookletSection {
  WORD first;
  WORD last;
};
// The automatic division of `pages` pages into sections of at most
// `sheetsPerSection` sheets. With a list of room for `listCount` sections
// the sections are written (with `reverse` from the list's end, so that the
// list runs from the last section to the first) and their count answered;
// without a list only the count. -1 when there are no pages or sheets, or
// the list is too short.
INT booklet_getBookletPartitionList(WORD pages, BOOL reverse, WORD sheetsPerSection, BookletSection* list,
                                    INT listCount);
// The page on sheet side `side` at `position` (0 left, 1 right) with binding
// side `binding`; BOOKLET_BLANK_PAGE for a page beyond last, -1 for a side
// beyond the section.
INT booklet_getLogicalPage(WORD first, WORD last, WORD side, DWORD binding, INT position, BOOL mirrored,
                           BOOL oneSidedCover);

// The parameters of one booklet page on one half of the turned sheet, device
// pixels (converted from the LayoutInfo copy that carries the page's paper).
struct BookletParams {
  FLOAT paperWidth;  // the page's paper
  FLOAT paperHeight;
  FLOAT imageableLeft;
  FLOAT imageableTop;
  FLOAT imageableWidth;
  FLOAT imageableHeight;
  FLOAT marginLeft;  // the page's application margins
  FLOAT marginRight;
  FLOAT marginTop;
  FLOAT marginBottom;
  FLOAT outWidth;  // the output paper as it is fed (portrait)
  FLOAT outHeight;
  FLOAT outImageableLeft;
  FLOAT outImageableTop;
  FLOAT outImageableWidth;
  FLOAT outImageableHeight;
  WORD resolutionX;
  WORD resolutionY;
  FLOAT adjustAmount;  // booklet adjustment amount
  INT position;        // 0 left half, 1 right half
  INT bindingSide2;    // the booklet is bound on side 2
  BYTE rotate180;      // half-turn rule of LayoutInfo 68
  INT adjustMode;      // the adjustment narrows instead of shifting
  INT landscape;       // the page is landscape
  INT positionAdjust;
  FLOAT adjustX;
  FLOAT adjustY;
  INT placement;  // 0..4
};
INT _set_bookletParams(BookletParams* params, const LayoutInfo* layoutInfo, INT position, INT bindingSide2,
                       INT pageNumber);
// The device matrix of the booklet page described by `params`.
INT booklet_getLayoutMatrics(ynlxform* matrix, const BookletParams* params);
