// Reverse binding-edge translation: binding-edge codes and positions back
// into staple, punch and margin positions.
#include <gtest/gtest.h>

#include "settings/transedge.h"

namespace {

constexpr WORD kOrientations[] = {1, 2};
constexpr WORD kSides[] = {1, 2, 4, 8, 16, 32};

}  // namespace

TEST(TransEdgeReverse, StapleCodeFollowsOrientationAndSide) {
  struct Case {
    WORD orientation, side, code, target, staple;
  } cases[] = {
      {1, 1, 0x0103, TRANSEDGE_TARGET_STAPLE, 2},   // row 5 -> row 6 (same)
      {2, 8, 0x0103, TRANSEDGE_TARGET_STAPLE, 2},   // landscape with class 2 is the same case
      {1, 2, 0x0103, TRANSEDGE_TARGET_STAPLE, 4},   // row 5 stays (cross)
      {2, 4, 0x0103, TRANSEDGE_TARGET_STAPLE, 4},   // landscape with side 4 (class 1) is cross
      {1, 1, 0x0202, TRANSEDGE_TARGET_STAPLE, 7},   // row 2 -> row 3
      {1, 2, 0x0202, TRANSEDGE_TARGET_STAPLE, 1},   // row 2 -> row 4
      {1, 16, 0x0000, TRANSEDGE_TARGET_STAPLE, 0},  // rows 0, 9-11 are not remapped
      {2, 2, 0x0808, TRANSEDGE_TARGET_STAPLE, 11}, {1, 2, 0x0606, TRANSEDGE_TARGET_PUNCH, 5},
      {2, 4, 0x0101, TRANSEDGE_TARGET_PUNCH, 3},  // row 1 -> row 2 (cross)
  };
  for (const Case& c : cases) {
    TransEdgeRecord rec{c.orientation, c.side, 0, c.code};
    WORD out = 0xEEEE;
    EXPECT_EQ(TransEdge_TranslateOtherToPos(c.target, &rec, &out), 0) << std::hex << c.code;
    EXPECT_EQ(out, c.staple) << c.orientation << "/" << c.side << " " << std::hex << c.code;
  }
}

TEST(TransEdgeReverse, PositionRefusalsWriteNothing) {
  WORD out = 0xEEEE;
  TransEdgeRecord rec{1, 1, 0, 0x0103};
  EXPECT_EQ(TransEdge_TranslateOtherToPos(TRANSEDGE_TARGET_PUNCH, &rec, &out), 1);  // no punch meaning
  rec.value = 0x0505;                                                               // no such code
  EXPECT_EQ(TransEdge_TranslateOtherToPos(TRANSEDGE_TARGET_STAPLE, &rec, &out), 1);
  rec.value = TRANSEDGE_NONE;  // the "no value" mark is never a code
  EXPECT_EQ(TransEdge_TranslateOtherToPos(TRANSEDGE_TARGET_PUNCH, &rec, &out), 1);
  rec = {3, 1, 0, 0x0101};  // no such orientation
  EXPECT_EQ(TransEdge_TranslateOtherToPos(TRANSEDGE_TARGET_STAPLE, &rec, &out), 1);
  rec = {1, 3, 0, 0x0101};  // a side in no class
  EXPECT_EQ(TransEdge_TranslateOtherToPos(TRANSEDGE_TARGET_STAPLE, &rec, &out), 1);
  rec = {1, 1, 0, 0x0101};
  EXPECT_EQ(TransEdge_TranslateOtherToPos(0x146, &rec, &out), 1);
  EXPECT_EQ(TransEdge_TranslateOtherToPos(TRANSEDGE_TARGET_STAPLE, nullptr, &out), 1);
  EXPECT_EQ(TransEdge_TranslateOtherToPos(TRANSEDGE_TARGET_STAPLE, &rec, nullptr), 1);
  EXPECT_EQ(out, 0xEEEE);
}

TEST(TransEdgeReverse, UndoesTheForwardTranslationInEveryCase) {
  // Position -> edge -> position gives the position back for both targets,
  // every orientation and every side.
  for (int column = 0; column < 2; ++column) {
    WORD target = column == 0 ? TRANSEDGE_TARGET_STAPLE : TRANSEDGE_TARGET_PUNCH;
    for (WORD orientation : kOrientations) {
      for (WORD side : kSides) {
        for (int row = 0; row < TRANSEDGE_ROWS; ++row) {
          WORD position = wTblTransPos[row][column];
          if (position == TRANSEDGE_NONE) continue;
          TransEdgeRecord rec{orientation, side, 0, position};
          WORD edge = 0, back = 0;
          ASSERT_EQ(TransEdge_TranslatePosToEdge(target, &rec, &edge), 0);
          rec.value = edge;
          ASSERT_EQ(TransEdge_TranslateOtherToPos(target, &rec, &back), 0);
          EXPECT_EQ(back, position) << target << " " << orientation << "/" << side;
        }
      }
    }
  }
}

TEST(TransEdgeReverse, MarginPositions) {
  struct Case {
    WORD orientation, side, position, margin;
  } cases[] = {
      {1, 1, 0, 0}, {1, 1, 1, 6}, {1, 4, 2, 8}, {2, 2, 3, 1}, {2, 32, 4, 2},  // same
      {1, 2, 1, 5}, {2, 1, 2, 4}, {2, 4, 3, 3}, {1, 8, 4, 7},                 // cross
      {3, 1, 0, 0},                                                           // 0 is 0 whatever the page
  };
  for (const Case& c : cases) {
    TransEdgeRecord rec{c.orientation, c.side, 0, c.position};
    WORD out = 0xEEEE;
    EXPECT_EQ(TransEdge_TranslateOtherToMargin(&rec, &out), 0);
    EXPECT_EQ(out, c.margin) << c.orientation << "/" << c.side << " " << c.position;
  }
  WORD out = 0xEEEE;
  TransEdgeRecord rec{1, 1, 0, 5};
  EXPECT_EQ(TransEdge_TranslateOtherToMargin(&rec, &out), 1);
  rec = {2, 3, 0, 1};
  EXPECT_EQ(TransEdge_TranslateOtherToMargin(&rec, &out), 1);
  EXPECT_EQ(TransEdge_TranslateOtherToMargin(nullptr, &out), 1);
  EXPECT_EQ(TransEdge_TranslateOtherToMargin(&rec, nullptr), 1);
  EXPECT_EQ(out, 0xEEEE);
}

TEST(TransEdgeReverse, MarginPositionReachesItsEdgeAgain) {
  // The accessor turns a margin position back into the binding edge
  // without looking at the page: the two directions must agree.
  for (WORD orientation : kOrientations)
    for (WORD side : kSides)
      for (WORD position = 0; position <= 4; ++position) {
        TransEdgeRecord rec{orientation, side, 0, position};
        WORD margin = 0, edge = 0xEEEE;
        ASSERT_EQ(TransEdge_TranslateOtherToMargin(&rec, &margin), 0);
        ASSERT_EQ(TransEdge_TranslateMarginToEdge(margin, &edge), 0);
        EXPECT_EQ(edge, position) << orientation << "/" << side;
      }
}
