/*
 * Tests the margin store, first the pure reordering between stored and shown margins, then the
 * registry and printer-data paths. The store tests share a fixture that installs a colour printer
 * and hands them its open handle and one machine registry path. They mostly write through one
 * function and read back through another, so a wrong order or tier shows up as swapped or foreign
 * numbers. Steps within a test build on each other: a set is saved before it is read again, and
 * margins are deleted before the next tier is expected to answer.
 */
#include "margins/ppmgn.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <memory>
#include <string>

#include "machine_fixture.h"
#include "plat/control.h"
#include "printerdata/printerdata.h"
#include "startup/startup.h"
#include "userstore/userstore.h"

namespace {

using M = std::array<LONG, 4>;

TEST(Margins, OrderFollowsTheOrientation) {
  M ui = {10, 20, 30, 40}, stored{}, shown{};
  ASSERT_EQ(PpMgn_TranslateMargin(1, 1, stored.data(), ui.data()), PPMGN_OK);
  EXPECT_EQ(stored, (M{10, 20, 40, 30}));
  // Stored 10 20 40 30 is shown in landscape as its third, fourth, first and second values: 40 30
  // 10 20.
  ASSERT_EQ(PpMgn_TranslateMargin(2, 2, stored.data(), shown.data()), PPMGN_OK);
  EXPECT_EQ(shown, (M{40, 30, 10, 20}));
  // Going back must restore the same stored values, or opening and closing a landscape page would
  // shuffle them.
  ASSERT_EQ(PpMgn_TranslateMargin(1, 2, stored.data(), shown.data()), PPMGN_OK);
  EXPECT_EQ(stored, (M{10, 20, 40, 30}));
  EXPECT_EQ(PpMgn_TranslateMargin(1, 3, stored.data(), ui.data()), PPMGN_BAD_ARGUMENT);
  EXPECT_EQ(PpMgn_TranslateMargin(3, 1, stored.data(), ui.data()), PPMGN_BAD_ARGUMENT);
  // The orientation is checked even for the built-in margins, although all four have the same
  // value.
  EXPECT_EQ(PpMgn_GetDefaultUiMargin(shown.data(), 0), PPMGN_BAD_ARGUMENT);
}

class MarginStore : public ombrtest::MachineTest {
 protected:
  void SetUp() override {
    MachineTest::SetUp();
    // A fatal failure here keeps the test body from running, so the tests use h_ without checking
    // it.
    ASSERT_TRUE(ombrtest::installColourPrinter(&h_));
  }
  void TearDown() override {
    ClosePrinter(h_);
    MachineTest::TearDown();
  }
  HANDLE h_ = nullptr;
  // The trailing backslash is needed because "Paper Margin" is appended directly to this path.
  const WCHAR* base_ = u"SOFTWARE\\ombr\\C3500\\";
};

TEST_F(MarginStore, UserMarginIsStoredInStoredOrderAndShownPerOrientation) {
  M ui = {10, 20, 30, 40}, out{};
  ASSERT_EQ(PpMgn_SetUiMargin(h_, 9, ui.data(), base_, 1), PPMGN_OK);
  ASSERT_EQ(PpMgn_GetMargin(h_, base_, 9, out.data()), PPMGN_OK);
  EXPECT_EQ(out, (M{10, 20, 40, 30}));
  ASSERT_EQ(PpMgn_GetUiMargin(h_, 9, out.data(), base_, 2), PPMGN_OK);
  EXPECT_EQ(out, (M{40, 30, 10, 20}));
  // The user-only getter reports a paper that was never written; it does not fall back to the
  // built-in margins.
  EXPECT_EQ(PpMgn_GetMargin(h_, base_, 10, out.data()), PPMGN_NOT_FOUND);
}

TEST_F(MarginStore, PriorityGoesUserThenAdministratorThenBuiltIn) {
  PpMgnDefaultSetting* set = PpMgn_DefaultSetting_Init(h_);
  ASSERT_NE(set, nullptr);
  EXPECT_EQ(set->dwCount, 0u);
  EXPECT_EQ(PpMgn_DefaultSetting_Save(h_, set), PPMGN_BAD_ARGUMENT);  // empty set writes nothing
  M admin = {1, 2, 3, 4}, user = {5, 6, 7, 8}, out{};
  ASSERT_EQ(PpMgn_DefaultSetting_SetMargin(h_, set, 9, admin.data()), PPMGN_OK);
  ASSERT_EQ(PpMgn_DefaultSetting_SetMargin(h_, set, 11, admin.data()), PPMGN_OK);
  admin = {11, 12, 13, 14};
  ASSERT_EQ(PpMgn_DefaultSetting_SetMargin(h_, set, 9, admin.data()), PPMGN_OK);  // replaced in place
  EXPECT_EQ(set->dwCount, 2u);
  // Two records of 20 bytes each; a third one would mean that paper 9 had been appended again.
  EXPECT_EQ(set->dwSize, 40u);
  EXPECT_EQ(set->pMargins[0].wPaperID, 9);
  ASSERT_EQ(PpMgn_DefaultSetting_Save(h_, set), PPMGN_OK);
  PpMgn_DefaultSetting_End(set);

  set = PpMgn_DefaultSetting_Init(h_);  // read back from the printer data
  ASSERT_EQ(set->dwCount, 2u);
  ASSERT_EQ(PpMgn_SetMargin(h_, base_, 9, user.data()), PPMGN_OK);
  ASSERT_EQ(PpMgn_GetUiMargin_Priority(h_, 9, out.data(), base_, set, 1, 1), PPMGN_OK);
  EXPECT_EQ(out, (M{5, 6, 8, 7}));
  // With userFirst 0 the administrator's 11 12 13 14 win although the user has margins too;
  // portrait swaps the last two.
  ASSERT_EQ(PpMgn_GetUiMargin_Priority(h_, 9, out.data(), base_, set, 0, 1), PPMGN_OK);
  EXPECT_EQ(out, (M{11, 12, 14, 13}));
  // Paper 12 is in neither tier, so the built-in 46 answers.
  ASSERT_EQ(PpMgn_GetUiMargin_Priority(h_, 12, out.data(), base_, set, 1, 1), PPMGN_OK);
  EXPECT_EQ(out, (M{46, 46, 46, 46}));

  // Reset: the user's margins go, the administrator's apply again.
  ASSERT_EQ(PpMgn_DeleteRegData(h_, 1, base_), PPMGN_OK);
  ASSERT_EQ(PpMgn_GetUiMargin_Priority(h_, 9, out.data(), base_, set, 1, 1), PPMGN_OK);
  EXPECT_EQ(out, (M{11, 12, 14, 13}));
  PpMgn_DefaultSetting_End(set);
  // perUser 0 removes the administrator's set from the printer data, so a new Init gives an empty
  // set, not null.
  ASSERT_EQ(PpMgn_DeleteRegData(h_, 0, base_), PPMGN_OK);
  set = PpMgn_DefaultSetting_Init(h_);
  EXPECT_EQ(set->dwCount, 0u);
  PpMgn_DefaultSetting_End(set);
  EXPECT_EQ(PpMgn_DefaultSetting_End(nullptr), PPMGN_NO_MEMORY);
}

TEST_F(MarginStore, NewUserKeyIsSeededOnceFromTheMachineKey) {
  HKEY machine = nullptr;
  ASSERT_EQ(RegCreateKeyW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\ombr\\C3500\\Paper Margin", &machine),
            ERROR_SUCCESS);
  // The paper number appears twice, in the record and as the decimal value name "9".
  PaperMargin rec{9, 0, {21, 22, 23, 24}};
  ASSERT_EQ(RegSetValueExW(machine, u"9", 0, REG_BINARY, (const BYTE*)&rec, sizeof rec), ERROR_SUCCESS);
  RegCloseKey(machine);
  M out{};
  // This first read creates the user's key and copies the machine's record into it.
  ASSERT_EQ(PpMgn_GetMargin(h_, base_, 9, out.data()), PPMGN_OK);
  EXPECT_EQ(out, (M{21, 22, 23, 24}));
  // The machine record is still there, so the miss below shows that an emptied key does not count
  // as new.
  ASSERT_EQ(PpMgn_DeleteRegData(h_, 1, base_), PPMGN_OK);
  EXPECT_EQ(PpMgn_GetMargin(h_, base_, 9, out.data()), PPMGN_NOT_FOUND);  // never seeded again
}

TEST_F(MarginStore, NT4BuildHasOnlyTheUsersMarginsAndTheBuiltInOnes) {
  // An administrator's set stored by the 2000 build is there but unseen.
  PpMgnDefaultSetting* set = PpMgn_DefaultSetting_Init(h_);
  M admin = {1, 2, 3, 4}, user = {5, 6, 7, 8}, out{};
  ASSERT_EQ(PpMgn_DefaultSetting_SetMargin(h_, set, 9, admin.data()), PPMGN_OK);
  ASSERT_EQ(PpMgn_DefaultSetting_Save(h_, set), PPMGN_OK);
  // The destructor restores the 2000 build even when an ASSERT leaves the test early; the pointer
  // below allows an earlier switch back.
  struct Build {
    Build() { startup_SetBuild(STARTUP_BUILD_NT4); }
    ~Build() { startup_SetBuild(STARTUP_BUILD_2000); }
  };
  auto nt4 = std::make_unique<Build>();
  // The set still holds one record, so the refusal comes from the build and not from an empty set.
  EXPECT_EQ(PpMgn_DefaultSetting_Save(h_, set), PPMGN_WRITE_REFUSED);
  PpMgn_DefaultSetting_End(set);
  set = PpMgn_DefaultSetting_Init(h_);
  ASSERT_NE(set, nullptr);
  EXPECT_EQ(set->dwCount, 0u);
  PpMgn_DefaultSetting_End(set);

  // Without user margins the built-in ones, whatever userFirst says; the
  // user's margins win even when the caller asks for the administrator's.
  ASSERT_EQ(PpMgn_GetUiMargin_Priority(h_, 9, out.data(), base_, nullptr, 0, 1), PPMGN_OK);
  EXPECT_EQ(out, (M{46, 46, 46, 46}));
  ASSERT_EQ(PpMgn_SetMargin(h_, base_, 9, user.data()), PPMGN_OK);
  ASSERT_EQ(PpMgn_GetUiMargin_Priority(h_, 9, out.data(), base_, nullptr, 0, 1), PPMGN_OK);
  EXPECT_EQ(out, (M{5, 6, 8, 7}));

  // Deleting "the administrator's" empties the user's key and leaves the
  // printer data alone.
  ASSERT_EQ(PpMgn_DeleteRegData(h_, 0, base_), PPMGN_OK);
  EXPECT_EQ(PpMgn_GetMargin(h_, base_, 9, out.data()), PPMGN_NOT_FOUND);
  // Back on the 2000 build, the administrator's record must be visible again, which proves the
  // deletion did not touch it.
  nt4.reset();
  set = PpMgn_DefaultSetting_Init(h_);
  EXPECT_EQ(set->dwCount, 1u);
  PpMgn_DefaultSetting_End(set);
}

TEST_F(MarginStore, WriteCheckNeedsAnAdministrator) {
  HKEY software = nullptr;
  ASSERT_EQ(RegCreateKeyW(HKEY_LOCAL_MACHINE, u"SOFTWARE", &software), ERROR_SUCCESS);
  RegCloseKey(software);
  EXPECT_EQ(PpMgn_WriteCheck(), PPMGN_OK);
  // Only the administrator flag changes between the two checks, so it alone accounts for the
  // refusal.
  plat_SetAdministrator(FALSE);
  EXPECT_EQ(PpMgn_WriteCheck(), PPMGN_WRITE_REFUSED);
}

}  // namespace
