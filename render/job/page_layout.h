// Page layout geometry: where a logical page lands on the output sheet.
//
// The layout works in device pixels of the output sheet with y growing
// upward; the page-matrix code of the rendering core turns its result into
// the device matrix (y downward). Matrices are `ynlxform` row-vector
// matrices: a point (x, y) becomes (x a + y c + tx, x b + y d + ty), and the
// product P x Q applies P first.
//
// - comm_Page_Layout: the matrix of one logical page from the layout record,
//   P = M x [R] x X x O: application margins M (the drawing area's corner
//   to the imageable area's), the half turn R about the imageable area's
//   centre where the rule of record byte 48 asks for it, the N-up matrix X
//   (a quarter turn when the N-up orientation and the document's differ,
//   the zoom, then the cell matrix: the ratio that fits the page into its
//   cell and, for turned output sheets, a further quarter turn) and the
//   placement O in the cell (upper left by default, or the corner or centre
//   asked for, mirrored on back sides). Before that the output area is
//   moved or narrowed by a binding margin and shifted by the print position
//   adjustment.
// - N-up: the grid is columns x rows over the output area, rows counted
//   upward (row 0 is the bottom row of the sheet). The placement code 0-7
//   (GetXupLayout) turns the page index into column and row; code 4 is left
//   to right from the top row down. N-up orders without a code of their own
//   (0-2, and 1-6 for two pages) take the reading order of order 3.
// - Poster tiles: the enlarged page (the output area multiplied by the tile
//   counts), the tile walk from the enlarged matrix's signs and the matrix of
//   each tile: the enlarged page shifted by whole tiles, so that neighbouring
//   tiles abut exactly.
// - Booklets: sheet sides of a section, section completion, the automatic
//   division into sections, which page sits on which half of a side, and the
//   matrix of a page on its half: the page laid out 1-up on one half of the
//   sheet turned to landscape, pushed away from the fold by the booklet
//   adjustment, then turned back to the portrait sheet (and by half a turn
//   when bound on side 2).
// - The paper direction code of a page and the image rotation decision
//   (finishing position first, then the tray's feed direction for the
//   paper, against the layout's direction).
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
INT SetUnitMatrix(ynlxform* m);                             // identity
INT comm_Matrix_Product(ynlxform* p, const ynlxform* q);    // P <- P x Q
INT MatrixRotate0(ynlxform* m, FLOAT tx, FLOAT ty);         // (1, 0, 0, 1, tx, ty)
INT MatrixRotate90(ynlxform* m, FLOAT tx, FLOAT ty);        // (0, 1, -1, 0, tx, ty)
INT MatrixRotate270(ynlxform* m, FLOAT tx, FLOAT ty);       // (0, -1, 1, 0, tx, ty)
INT Set180Matrix(ynlxform* m, const PageInfoStruct* info);  // half turn about the imageable area's centre
INT SetAppMarginMatrix(ynlxform* m, const PageInfoStruct* info);
// 1 when the half-turn rule applies to a document of that orientation: the
// rule's low byte is 3, or 1 for a landscape document, or 2 for a portrait one.
INT isRotate180Original(DWORD rule, INT landscape);

// The pieces of comm_Page_Layout, on the caller's copy of the record.
// Zoom factor: zoom percent / 100 when zoom is on, else 1.
FLOAT GetZoom(const PageInfoStruct* info);
// The output area moved (or narrowed) by the binding margin of `side`
// (1 front, 2 back) and shifted by the print position adjustment.
INT SetMarginOnOutputPaper(PageInfoStruct* info, INT side);
INT SetAdjustPrintPosOnOutputPaper(PageInfoStruct* info);
// The placement (0-4) mirrored for a back side: binding 1 with rotation 0
// and binding 2 with rotation 3 exchange 0/3 and 1/2; binding 1 with
// rotation 3 and binding 2 with rotation 0 exchange 0/1 and 2/3.
INT GetPrintOriginBack(INT binding, INT rotation, INT placement);
// The direction factors of a placement for rotation 0 or 3.
INT GetDirectionToMove(INT placement, INT rotation, INT* fx, INT* fy);

// The N-up style of a layout record and the page's cell.
struct XupStyle {
  SHORT pagesPerSheet;
  LONG order;
  LONG orientation;
  WORD columns;
  WORD rows;
  LONG outputTurned;
  INT layout;  // placement code 0-7
};
INT SetXupStyle(XupStyle* style, const PageInfoStruct* info);
// The placement code of the style's pages per sheet, turn and order.
INT GetXupLayout(XupStyle* style);
// Column and row of page index `index` (0-based, taken modulo the grid).
INT GetXupCell(const XupStyle* style, INT index, INT* column, INT* row);
// The cell of page index `index` on the output area: x0, y0, x1, y1 (y up).
INT GetXupLogPageArea(const XupStyle* style, const PageInfoStruct* info, INT index, FLOAT* cell);
// 90 when the pages are turned on the output sheet, else 0.
INT GetXupAngle(const PageInfoStruct* info);
// The ratio that fits the document's imageable area into the cell (1 with
// zoom on).
FLOAT GetXupRatio(const PageInfoStruct* info, const FLOAT* cell);
// X: the quarter turn of the document against the N-up orientation, the
// zoom and the cell matrix of page index `index`.
INT SetXupMatrix(ynlxform* m, const PageInfoStruct* info, INT index, FLOAT zoom, FLOAT* ratio);
// C: (0, r, -r, 0, x0, y0) for turned pages, else (r, 0, 0, r, x0, y1).
INT SetXupMatrixC(ynlxform* m, const PageInfoStruct* info, const FLOAT* cell, FLOAT ratio);
// O: the placement of the page in its cell. The free space is measured
// along the sheet's own axes, in which the record keeps the output paper's
// width and height, the grid's columns and rows and (for a turned sheet) the
// direction factors: the output's width and height are not exchanged for a
// turned sheet, which would weigh each axis's space against the other
// axis's cell.
INT SetOriginMatrix(ynlxform* m, const PageInfoStruct* info, INT side, FLOAT zoom, FLOAT ratio,
                    const ynlxform* placed);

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
// The layout record of a booklet page on its half of the turned sheet.
INT booklet_setPageInfo(PageInfoStruct* info, const BookletParams* params);
// out = m x (-1, 0, 0, -1, output height, output width): half a turn of the
// turned sheet; out = m x (0, 1, -1, 0, output width, 0): the turned sheet
// back onto the fed (portrait) one.
INT _rotatePaper180(ynlxform* out, const ynlxform* m, const BookletParams* params);
INT _rotateLandToPort(ynlxform* out, const ynlxform* m, const BookletParams* params);

// ---------------------------------------------------------------------------
// Paper direction code (PageCtrl 136): booklets 3/2 (binding side 1,
// portrait/landscape) or 4/1 (binding side 2); N-up 1, or 3 for a turned
// sheet; otherwise 1 for portrait and 3 for landscape documents. Booklet and
// N-up codes are computed at the job start only: later `code` keeps its
// value.
INT _get_PaperDirection(const JobInfo* jobInfo, const LayoutInfo* layoutInfo, DWORD* code, BOOL atJobStart);
// The job's code: at the job start (no physical page open) computed, later
// the kept one for booklets and N-up.
DWORD _get_PaperDirection(JobState* job);

// ---------------------------------------------------------------------------
// Image rotation decision (PageCtrl 120): 1 when images of the page must be
// turned for the paper feed. Directions: 1 portrait-like, 2 landscape-like,
// 0 unknown.
struct ImageRotationInput {
  DWORD landscape;     // document orientation
  SHORT paperId;       // output paper (the input paper for the output paper 267)
  SHORT tray;          // current tray value
  BYTE feedSetting;    // effective setting 438, low byte
  WORD pagesPerSheet;  // 2 for booklets
  SHORT staple;        // JobInfo 152
  SHORT punch;         // JobInfo 154
};
// The finishing position's direction: staple, then punch.
INT _Judge_WithFinishing(SHORT staple, SHORT punch, SHORT paperId);
// The feed value (1-3) the tray record lists for the paper; 0 when the
// paper is not listed or the device data cannot be read.
INT _ddd_getFeedableOrientation(CdddHandle* ddd, SHORT tray, SHORT paperId);
// The feed direction of the paper from the tray.
INT _Judge_PaperFeedOrient(CdddHandle* ddd, SHORT tray, SHORT paperId, BYTE feedSetting);
// The layout's direction for the pages per sheet and the orientation.
INT _Judge_WithLayout(WORD pagesPerSheet, DWORD landscape);
// 1 when the finishing or feed direction differs from the layout's.
DWORD JudgeImageRotation(CdddHandle* ddd, const ImageRotationInput* input);
// The decision for the job's current page; 0 when the job turns it off.
DWORD _get_ImageRotation_Flag(JobState* job);
