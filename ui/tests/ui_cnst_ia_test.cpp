// The imageable-area test of a margin change on the monochrome model's A4
// (2100 x 2970 tenths of a millimetre), and the whole-settings result record.
#include "ui_cnst_ia.h"

#include <gtest/gtest.h>

#include "dddquery/testsupport/model_fixture.h"
#include "defaults/cdm_defaults.h"
#include "settings/ddm_access.h"
#include "settings/testsupport/settings_records.h"
#include "startup/startup.h"

namespace {

class ImageableAreaTest : public dddqtest::ModelTest {
 protected:
  void SetUp() override {
    ModelTest::SetUp();
    ddm_AccessUseLinked(TRUE);
    printer_ = install("M28", "ombrm28.ddd", {sample("ombrm28.ddd"), sample("ombrm28x.ddd")});
    h_ = open(printer_);
    ASSERT_TRUE(h_);
    ASSERT_EQ(cdm_SetDefaultDevmode(h_, rec_.dm(), rec_.pd(), u"M28"), 1);
  }
  void TearDown() override {
    ddm_AccessUseLinked(FALSE);
    ModelTest::TearDown();
  }
  INT check(DWORD orientation, INT side, LONG a, LONG b) {
    rec_.set(7, orientation);
    LONG m[4] = {0, 0, 0, 0};
    m[side] = a;
    m[(side + 2) % 4] = b;
    CnstSettings s{h_, rec_.dm(), rec_.pd()};
    return local_Const_CheckImageableArea(printer_, &s, 9, side, m, nullptr, nullptr, 0, 0);
  }
  ombrtest::SettingsRecords rec_;
  HANDLE printer_ = nullptr;
  CdddHandle* h_ = nullptr;
};

TEST_F(ImageableAreaTest, TheTwoMarginsOfAnAxisMustLeaveRoom) {
  struct {
    DWORD orientation;
    INT side;
    LONG a, b;
    INT expected;
  } cases[] = {
      {1, 0, 1000, 1100, -1},    // portrait: left + right = width
      {1, 0, 1000, 1099, 1},     // 0.1 mm less
      {1, 1, 1500, 1470, -1},    // top + bottom = length
      {1, 1, 1500, 1469, 1},     //
      {2, 0, 1000, 1100, 1},     // landscape: left and right against the length
      {2, 0, 1500, 1470, -1},    //
      {2, 1, 1000, 1100, -1},    // top and bottom against the width
      {1, 0, 40000, 30000, -1},  // no 16-bit wrap to 4464
  };
  for (auto& c : cases)
    EXPECT_EQ(check(c.orientation, c.side, c.a, c.b), c.expected)
        << c.orientation << " " << c.side << " " << c.a;
  CnstSettings s{h_, rec_.dm(), rec_.pd()};
  LONG m[4] = {};
  EXPECT_EQ(local_Const_CheckImageableArea(printer_, &s, 9, 4, m, nullptr, nullptr, 0, 0), 0);
  EXPECT_EQ(local_Const_CheckImageableArea(printer_, &s, 0x7FFF, 0, m, nullptr, nullptr, 0, 0), 0);
}

TEST_F(ImageableAreaTest, NoCheckAndNoUserPaperGiveNoResult) {
  UiAllConstCheck* r = reinterpret_cast<UiAllConstCheck*>(1);
  EXPECT_EQ(uiComAllConstCheckCreate(nullptr, printer_, h_, rec_.dm(), rec_.pd(), TRUE, 0, FALSE, 711,
                                     nullptr, nullptr, &r),
            1);
  EXPECT_EQ(r, nullptr);
  INT status = -1;
  EXPECT_EQ(uiComAllConstCheckStrGet(nullptr, 0, &status), nullptr);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(uiComAllConstCheckStrGet(nullptr, 2, &status), nullptr);
  EXPECT_EQ(status, 1);
  EXPECT_EQ(uiComAllConstCheckDestroy(nullptr), 0);
  auto* made = (UiAllConstCheck*)GlobalAlloc(GPTR, sizeof(UiAllConstCheck));
  made->text[1] = (LPWSTR)GlobalAlloc(GPTR, 8);
  EXPECT_EQ(uiComAllConstCheckStrGet(made, 1, &status), made->text[1]);
  EXPECT_EQ(uiComAllConstCheckDestroy(&made), 1);
  EXPECT_EQ(made, nullptr);
}

}  // namespace
