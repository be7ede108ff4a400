// Forward binding-edge translation and the tables it shares with the reverse
// direction.
#include "settings/transedge.h"

#include "settings/transedge_internal.h"

const WORD wTblTransEdge[TRANSEDGE_ROWS][2] = {
    {0x000, 0x000},          {0x101, 0x101},          {0x202, 0x202},          {0x303, 0x303},
    {0x404, 0x404},          {0x103, TRANSEDGE_NONE}, {0x104, TRANSEDGE_NONE}, {0x204, TRANSEDGE_NONE},
    {0x203, TRANSEDGE_NONE}, {0x606, 0x606},          {0x707, TRANSEDGE_NONE}, {0x808, TRANSEDGE_NONE},
};

const WORD wTblTransPos[TRANSEDGE_ROWS][2] = {
    {0, 0},
    {3, 2},
    {5, 3},
    {7, 4},
    {1, 1},
    {4, TRANSEDGE_NONE},
    {2, TRANSEDGE_NONE},
    {6, TRANSEDGE_NONE},
    {8, TRANSEDGE_NONE},
    {9, 5},
    {10, TRANSEDGE_NONE},
    {11, TRANSEDGE_NONE},
};

namespace {

// Rows 1-8 of the position table depend on how the binding side lies on the
// page: portrait with a class-1 side and landscape with a class-2 side keep
// one mapping, the two crossed cases another. Each list is
// {orientation, side class, row found, row used}.
#define OMBR_REMAP(found, same, cross)                                                                    \
  {                                                                                                       \
    {1, 1, (found), (same)}, {2, 2, (found), (same)}, {1, 2, (found), (cross)}, {2, 1, (found), (cross)}, \
        {0, TRANSEDGE_END_CLASS, 0, 0},                                                                   \
  }
const TransEdgeSearchRow kPosRemap[8][5] = {
    OMBR_REMAP(1, 1, 3), OMBR_REMAP(2, 4, 1), OMBR_REMAP(3, 2, 4), OMBR_REMAP(4, 3, 2),
    OMBR_REMAP(5, 6, 5), OMBR_REMAP(6, 5, 8), OMBR_REMAP(7, 7, 6), OMBR_REMAP(8, 8, 7),
};
#undef OMBR_REMAP

bool sideInClass(WORD side, WORD sideClass) {
  switch (sideClass) {
    case 1:
      return side == 1 || side == 4 || side == 16;
    case 2:
      return side == 2 || side == 8 || side == 32;
    default:
      return false;
  }
}

}  // namespace

WORD local_TransEdge_SearchTable(WORD column, const TransEdgeSearchRow* rows, const TransEdgeRecord* record,
                                 WORD* out) {
  if (!rows || !record || !out) return 1;
  for (; rows->sideClass != TRANSEDGE_END_CLASS; ++rows) {
    if (rows->orientation == record->orientation && sideInClass(record->side, rows->sideClass)) {
      *out = column == 1 ? rows->fourth : rows->third;
      return 0;
    }
  }
  return 1;
}

WORD TransEdge_TranslateMarginToEdge(WORD value, WORD* out) {
  if (!out) return 1;
  WORD edge;
  switch (value) {
    case 0:
      edge = 0;
      break;
    case 1:
    case 3:
      edge = 3;
      break;
    case 2:
    case 7:
      edge = 4;
      break;
    case 4:
    case 8:
      edge = 2;
      break;
    case 5:
    case 6:
      edge = 1;
      break;
    default:
      return 1;
  }
  *out = edge;
  return 0;
}

namespace {

// The inverse of kPosRemap: a row found by its binding-edge code, and the
// row whose position value it stands for in each case.
#define OMBR_REMAP(found, same, cross)                                                                    \
  {                                                                                                       \
    {1, 1, (found), (same)}, {2, 2, (found), (same)}, {1, 2, (found), (cross)}, {2, 1, (found), (cross)}, \
        {0, TRANSEDGE_END_CLASS, 0, 0},                                                                   \
  }
const TransEdgeSearchRow kEdgeRemap[8][5] = {
    OMBR_REMAP(1, 1, 2), OMBR_REMAP(2, 3, 4), OMBR_REMAP(3, 4, 1), OMBR_REMAP(4, 2, 3),
    OMBR_REMAP(5, 6, 5), OMBR_REMAP(6, 5, 7), OMBR_REMAP(7, 7, 8), OMBR_REMAP(8, 8, 6),
};

// Binding-edge positions 1-4 into margin positions, {orientation, side
// class, margin, unused}.
#define OMBR_MARGIN(same, cross)                                                  \
  {                                                                               \
    {1, 1, (same), 0}, {2, 2, (same), 0}, {1, 2, (cross), 0}, {2, 1, (cross), 0}, \
        {0, TRANSEDGE_END_CLASS, 0, 0},                                           \
  }
const TransEdgeSearchRow kMarginFromEdge[4][5] = {
    OMBR_MARGIN(6, 5),
    OMBR_MARGIN(8, 4),
    OMBR_MARGIN(1, 3),
    OMBR_MARGIN(2, 7),
};
#undef OMBR_MARGIN
#undef OMBR_REMAP

// Finds the row whose `from` entry for the target's column is the record's
// value, lets orientation and side re-map rows 1-8, and answers the `to`
// entry of the row used: the one walk both directions share.
WORD translateByRow(WORD target, const WORD (*from)[2], const WORD (*to)[2],
                    const TransEdgeSearchRow (*remap)[5], const TransEdgeRecord* record, WORD* out) {
  if (!record || !out) return 1;
  int column;
  if (target == TRANSEDGE_TARGET_STAPLE) {
    column = 0;
  } else if (target == TRANSEDGE_TARGET_PUNCH) {
    column = 1;
  } else {
    return 1;
  }
  int found = -1;
  for (int r = 0; r < TRANSEDGE_ROWS; ++r) {
    if (from[r][column] != TRANSEDGE_NONE && from[r][column] == record->value) {
      found = r;
      break;
    }
  }
  if (found < 0) return 1;
  WORD used = (WORD)found;
  if (found >= 1 && found <= 8) {
    if (local_TransEdge_SearchTable(1, remap[found - 1], record, &used) != 0) return 1;
  }
  if (used >= TRANSEDGE_ROWS || to[used][column] == TRANSEDGE_NONE) return 1;
  *out = to[used][column];
  return 0;
}

}  // namespace

WORD TransEdge_TranslatePosToEdge(WORD target, const TransEdgeRecord* record, WORD* out) {
  return translateByRow(target, wTblTransPos, wTblTransEdge, kPosRemap, record, out);
}

WORD TransEdge_TranslateOtherToMargin(const TransEdgeRecord* record, WORD* out) {
  if (!record || !out || record->value > 4) return 1;
  if (record->value == 0) {
    *out = 0;
    return 0;
  }
  WORD margin = 0;
  if (local_TransEdge_SearchTable(0, kMarginFromEdge[record->value - 1], record, &margin) != 0) return 1;
  *out = margin;
  return 0;
}

WORD TransEdge_TranslateOtherToPos(WORD target, const TransEdgeRecord* record, WORD* out) {
  return translateByRow(target, wTblTransEdge, wTblTransPos, kEdgeRemap, record, out);
}
