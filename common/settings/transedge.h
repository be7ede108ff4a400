// Binding-edge translation: staple, punch and margin positions chosen
// relative to the binding edge, turned into the device's position codes for
// the page orientation and binding side. The value accessor uses the forward
// direction whenever the staple (0x140), punch (0x155) or margin (0x10b)
// setting is written; the reverse direction shares these tables.
#pragma once
#include "plat/win.h"

// {orientation (setting 0x007: 1 portrait, 2 landscape), binding side
// (setting 0x127), unused, position value}.
struct TransEdgeRecord {
  WORD orientation;
  WORD side;
  WORD reserved;
  WORD value;
};
static_assert(sizeof(TransEdgeRecord) == 8);

// Columns of the two tables: the staple setting 0x140 (320) and the punch
// setting 0x155 (341). 0xFFFF marks a row without a value in that column.
inline constexpr WORD TRANSEDGE_TARGET_STAPLE = 0x140;
inline constexpr WORD TRANSEDGE_TARGET_PUNCH = 0x155;
inline constexpr WORD TRANSEDGE_NONE = 0xFFFF;
inline constexpr int TRANSEDGE_ROWS = 12;

// Device position codes of the binding-edge settings (0x146, 0x158).
extern const WORD wTblTransEdge[TRANSEDGE_ROWS][2];
// Position values of the staple and punch settings.
extern const WORD wTblTransPos[TRANSEDGE_ROWS][2];

// A re-mapping row {orientation, side class, a, b}; tables end with side
// class 99. Side class 1 holds the sides 1, 4 and 16, class 2 the sides 2, 8
// and 32.
struct TransEdgeSearchRow {
  WORD orientation;
  WORD sideClass;
  WORD third;
  WORD fourth;
};
inline constexpr WORD TRANSEDGE_END_CLASS = 99;

// Margin position (setting 0x10b) into the binding-edge margin (0x145):
// 0 -> 0; 1, 3 -> 3; 2, 7 -> 4; 4, 8 -> 2; 5, 6 -> 1. 0, or 1 for any other
// value or a null output.
WORD TransEdge_TranslateMarginToEdge(WORD value, WORD* out);

// Staple or punch position (target 0x140 or 0x155, record.value) into the
// device code written to 0x146 or 0x158. 0, or 1 when nothing matches or an
// argument is missing (nothing written then).
WORD TransEdge_TranslatePosToEdge(WORD target, const TransEdgeRecord* record, WORD* out);

// ---- Reverse direction: binding edge to position ---------------------------
// Used when the orientation or binding side changed and the positions chosen
// relative to the binding edge must follow.

// Binding-edge position 0-4 (record.value) into the margin position of
// setting 0x10b for the record's orientation and side: 0 gives 0; 1-4 give
// 6, 8, 1, 2 when the side lies along the page's length (portrait with a
// class-1 side, landscape with a class-2 side) and 5, 4, 3, 7 otherwise.
// 0, or 1 for a position above 4, an orientation or side without a row, or
// a null argument (nothing written then).
WORD TransEdge_TranslateOtherToMargin(const TransEdgeRecord* record, WORD* out);

// Binding-edge code (record.value, a code of wTblTransEdge) into the value of
// the target setting (0x140 staple or 0x155 punch) for the record's
// orientation and side. 0, or 1 when the code has no row in the target's
// column, the orientation or side has no row, the target is another setting
// or an argument is null (nothing written then).
WORD TransEdge_TranslateOtherToPos(WORD target, const TransEdgeRecord* record, WORD* out);
