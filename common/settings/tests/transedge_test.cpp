// Forward binding-edge translation.
#include "settings/transedge.h"

#include <gtest/gtest.h>

#include <set>

#include "settings/transedge_internal.h"

TEST(TransEdge, MarginToEdge) {
  // Indexed by margin value. Apart from 0, two margins share each edge, for example 1 and 3 both
  // give edge 3, so no orientation or side is needed.
  const WORD expected[9] = {0, 3, 4, 3, 2, 1, 1, 4, 2};
  for (WORD v = 0; v < 9; ++v) {
    WORD out = 0xEEEE;
    EXPECT_EQ(TransEdge_TranslateMarginToEdge(v, &out), 0);
    EXPECT_EQ(out, expected[v]) << v;
  }
  // No translation yields 0xEEEE, so finding it intact afterwards shows that the refused call left
  // the output alone.
  WORD out = 0xEEEE;
  EXPECT_EQ(TransEdge_TranslateMarginToEdge(9, &out), 1);
  EXPECT_EQ(out, 0xEEEE);
  EXPECT_EQ(TransEdge_TranslateMarginToEdge(1, nullptr), 1);
}

TEST(TransEdge, PositionToEdgeRefusesWithoutWriting) {
  TransEdgeRecord rec{1, 1, 0, 3};
  WORD out = 0xEEEE;
  EXPECT_EQ(TransEdge_TranslatePosToEdge(0x141, &rec, &out), 1);  // not a target
  EXPECT_EQ(TransEdge_TranslatePosToEdge(TRANSEDGE_TARGET_STAPLE, nullptr, &out), 1);
  EXPECT_EQ(TransEdge_TranslatePosToEdge(TRANSEDGE_TARGET_STAPLE, &rec, nullptr), 1);
  rec.value = TRANSEDGE_NONE;  // "no value" marks never match
  EXPECT_EQ(TransEdge_TranslatePosToEdge(TRANSEDGE_TARGET_PUNCH, &rec, &out), 1);
  rec.value = 6;  // a staple value without a punch meaning
  EXPECT_EQ(TransEdge_TranslatePosToEdge(TRANSEDGE_TARGET_PUNCH, &rec, &out), 1);
  // Staple value 3 is found in row 1, and rows 1-8 need a matching orientation and side, so the
  // remap search fails. A value from row 0 or 9-11 would pass even with orientation 3.
  rec = {3, 1, 0, 3};  // no such orientation
  EXPECT_EQ(TransEdge_TranslatePosToEdge(TRANSEDGE_TARGET_STAPLE, &rec, &out), 1);
  EXPECT_EQ(out, 0xEEEE);
}

TEST(TransEdge, EveryStapleRowReachesADistinctEdgePerCase) {
  // Within one orientation and side the mapping is a permutation of the rows.
  for (WORD orientation : {1, 2}) {
    for (WORD side : {1, 2, 4, 8, 16, 32}) {
      std::set<WORD> edges;
      for (int row = 0; row < TRANSEDGE_ROWS; ++row) {
        TransEdgeRecord rec{orientation, side, 0, wTblTransPos[row][0]};
        WORD out = 0;
        ASSERT_EQ(TransEdge_TranslatePosToEdge(TRANSEDGE_TARGET_STAPLE, &rec, &out), 0);
        edges.insert(out);
      }
      // Two rows sharing an edge would shrink the set, and the reverse translation could not tell
      // them apart.
      EXPECT_EQ(edges.size(), (size_t)TRANSEDGE_ROWS);
    }
  }
}

TEST(TransEdge, SearchTableTakesTheColumnsField) {
  const TransEdgeSearchRow rows[] = {{1, 1, 5, 6}, {2, 2, 7, 8}, {0, TRANSEDGE_END_CLASS, 0, 0}};
  // Side 32 is in class 2, so the second row matches: column 1 answers its fourth field, 8, and
  // column 0 its third, 7.
  TransEdgeRecord rec{2, 32, 0, 0};
  WORD out = 0;
  EXPECT_EQ(local_TransEdge_SearchTable(1, rows, &rec, &out), 0);
  EXPECT_EQ(out, 8);
  EXPECT_EQ(local_TransEdge_SearchTable(0, rows, &rec, &out), 0);
  EXPECT_EQ(out, 7);
  rec.side = 4;  // class 1, but orientation 2 has no class-1 row here
  EXPECT_EQ(local_TransEdge_SearchTable(1, rows, &rec, &out), 1);
}
