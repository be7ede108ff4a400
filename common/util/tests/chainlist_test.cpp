/*
 * Exercises the chained list and pins down its two opposite orders: a sequential walk meets the
 * newest entry first, while index 0 is the oldest. The fixture makes a fresh list for each test
 * and compares the number of live global blocks before and after, so a leaked node fails the test.
 * Entries point into the fixture's own array, and walk and byIndex read them back as int.
 */
#include "util/chainlist.h"

#include <gtest/gtest.h>

#include <vector>

#include "plat/control.h"

namespace {

// The cursor set by the start call is handed from step to step. A null data pointer ends the walk
// and cannot be mistaken for an entry, since the list refuses null data.
std::vector<int> walk(ChainList* list) {
  std::vector<int> seen;
  ChainListNode* cursor = nullptr;
  for (void* d = uiComChainListSeqSearchStart(list, &cursor); d;
       d = uiComChainListSeqSearchNext(cursor, &cursor))
    seen.push_back(*(int*)d);
  return seen;
}

std::vector<int> byIndex(ChainList* list) {
  std::vector<int> seen;
  for (DWORD i = 0; i < list->count; ++i) seen.push_back(*(int*)uiComChainListGetDataByIndex(list, i));
  return seen;
}

class ChainListTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Counted before the list is created, so that the list's own block is covered by the
    // comparison in TearDown.
    live_ = plat_LiveGlobalBlocks();
    list_ = uiComChainListCreate();
    ASSERT_NE(list_, nullptr);
  }
  void TearDown() override {
    EXPECT_EQ(uiComChainListDestroy(&list_), 1);
    EXPECT_EQ(list_, nullptr);
    EXPECT_EQ(plat_LiveGlobalBlocks(), live_);
  }
  size_t live_ = 0;
  ChainList* list_ = nullptr;
  int v_[5] = {10, 11, 12, 13, 14};
};

}  // namespace

TEST_F(ChainListTest, NewestFirstInAWalkOldestAtIndexZero) {
  for (int i = 0; i < 3; ++i) ASSERT_EQ(uiComChainListAdd(list_, 1, i, &v_[i]), 1);
  EXPECT_EQ(uiGetDlgID(list_), 3);
  EXPECT_EQ(walk(list_), (std::vector<int>{12, 11, 10}));
  EXPECT_EQ(byIndex(list_), (std::vector<int>{10, 11, 12}));
  EXPECT_EQ(uiComChainListGetDataByIndex(list_, 3), nullptr);
  // Search: the newest match; second key 0xFFFF matches any.
  EXPECT_EQ(uiComChainListSearch(list_, 1, 0xFFFF), &v_[2]);
  EXPECT_EQ(uiComChainListSearch(list_, 1, 1), &v_[1]);
  EXPECT_EQ(uiComChainListSearch(list_, 2, 0xFFFF), nullptr);
  ChainListNode* previous = nullptr;
  ChainListNode* n = uiComChainListSearchForChainList(list_, 1, 0, &previous);
  ASSERT_NE(n, nullptr);
  EXPECT_EQ(n->data, &v_[0]);
  // The previous node is the one the walk meets just before the match, which is the newer
  // neighbour: in 12, 11, 10 the match 10 follows 11.
  EXPECT_EQ(previous->data, &v_[1]);
}

TEST_F(ChainListTest, DeleteByKeysAndByIndex) {
  for (int i = 0; i < 4; ++i) ASSERT_EQ(uiComChainListAdd(list_, 7, i % 2, &v_[i]), 1);
  EXPECT_EQ(uiComChainListDelete(list_, 7, 0), 1);  // the newest with key 2 = 0: v_[2]
  EXPECT_EQ(byIndex(list_), (std::vector<int>{10, 11, 13}));
  EXPECT_EQ(uiComChainListDelete(list_, 8, 0xFFFF), 0);
  // Three entries are left, so index 3 is one past the newest.
  EXPECT_EQ(uiComChainListDeleteByIndex(list_, 3), 0);
  EXPECT_EQ(uiComChainListDeleteByIndex(list_, 2), 1);  // the head
  EXPECT_EQ(uiComChainListDeleteByIndex(list_, 0), 1);  // the tail
  EXPECT_EQ(byIndex(list_), (std::vector<int>{11}));
  EXPECT_EQ(uiGetDlgID(list_), 1);
}

TEST_F(ChainListTest, AddByIndexTakesTheIndexAndMovesTheOccupantUp) {
  for (int i = 0; i < 3; ++i) ASSERT_EQ(uiComChainListAdd(list_, 1, 0, &v_[i]), 1);
  EXPECT_EQ(uiComChainListAddByIndex(list_, 0, 1, 0, &v_[3]), 1);
  EXPECT_EQ(byIndex(list_), (std::vector<int>{13, 10, 11, 12}));
  EXPECT_EQ(uiComChainListAddByIndex(list_, 3, 1, 0, &v_[4]), 1);
  EXPECT_EQ(byIndex(list_), (std::vector<int>{13, 10, 11, 14, 12}));
  // With five entries index 5 has no occupant, and the call is refused; it does not append.
  EXPECT_EQ(uiComChainListAddByIndex(list_, 5, 1, 0, &v_[4]), 0);
  EXPECT_EQ(walk(list_), (std::vector<int>{12, 14, 11, 10, 13}));
}

TEST_F(ChainListTest, RefusesNullDataAndSurvivesExhaustedMemory) {
  EXPECT_EQ(uiComChainListAdd(list_, 1, 1, nullptr), 0);
  plat_FailAllocationAfter(1);
  // An add that gets no memory must leave the list as it was, so the count below is still 0.
  EXPECT_EQ(uiComChainListAdd(list_, 1, 1, &v_[0]), 0);
  plat_FailAllocationAfter(0);
  EXPECT_EQ(uiGetDlgID(list_), 0);
}

TEST(ChainListNull, NullListsAnswerNothing) {
  // Starts as a non-null value so that the check below proves the start call cleared it.
  ChainListNode* cursor = (ChainListNode*)1;
  int v = 0;
  EXPECT_EQ(uiComChainListAdd(nullptr, 1, 1, &v), 0);
  EXPECT_EQ(uiComChainListSearch(nullptr, 1, 1), nullptr);
  EXPECT_EQ(uiComChainListSeqSearchStart(nullptr, &cursor), nullptr);
  EXPECT_EQ(cursor, nullptr);
  EXPECT_EQ(uiComChainListSeqSearchNext(nullptr, &cursor), nullptr);
  EXPECT_EQ(uiGetDlgID(nullptr), -1);
  EXPECT_EQ(uiComChainListDestroy(nullptr), 0);
  ChainList* none = nullptr;
  // A pointer to a null list counts as destroyed, unlike the null pointer above.
  EXPECT_EQ(uiComChainListDestroy(&none), 1);
}
