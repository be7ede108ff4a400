// The imageable-area test of a margin change on the monochrome model's A4
// (2100 x 2970 tenths of a millimetre), and the whole-settings result record.
#include "ui_cnst_ia.h"

#include <gtest/gtest.h>

#include "dddquery/testsupport/model_fixture.h"
#include "defaults/cdm_defaults.h"
#include "plat/control.h"
#include "settings/ddm_access.h"
#include "settings/testsupport/settings_records.h"
#include "settings/transedge.h"
#include "startup/startup.h"
#include "startup/startup_state.h"
#include "startup/testsupport/startup_reset.h"
#include "tallisk.h"
#include "ui_const.h"

namespace {

// Poster settings with names and values, so that messages can list them.
const dddqtest::Edits kPosterModel = {
    {"\nsettings:\n",
     "\nsettings:\n  poster_size: {id: 296, type: u16}\n  overlap: {id: 263, type: u16}\n"
     "  overlap_on: {id: 1281, type: bool}\n"},
    {"\noptions:\n",
     "\noptions:\n"
     "  - {setting: poster_size, name: Poster size, default: 2 x 2,"
     " items: [{name: 2 x 2, value: 0x0202}, {name: 3 x 3, value: 0x0303}]}\n"
     "  - {setting: overlap, name: Overlap width, default: \"0\","
     " items: [{name: \"0\", value: 0}, {name: \"500\", value: 500}]}\n"
     "  - {setting: overlap_on, name: Overlap, default: \"Off\","
     " items: [{name: \"Off\", value: 0}, {name: \"On\", value: 1}]}\n"}};

class SheetModelTest : public dddqtest::ModelTest {
 protected:
  void SetUp() override {
    ModelTest::SetUp();
    ddm_AccessUseLinked(TRUE);
  }
  // Installs the monochrome model (or a variant) with the resource file in
  // its driver directory and fills the settings with its defaults.
  void useModel(const dddqtest::Edits& edits = {}) {
    std::string primary = sample("ombrm28.ddd"), companion = sample("ombrm28x.ddd");
    if (!edits.empty()) {
      std::string dir = compile("ombrm28", edits);
      primary = dir + "/ombrm28.ddd";
      companion = dir + "/ombrm28x.ddd";
    }
    printer_ = install("M28", "ombrm28.ddd", {primary, companion});
    LPWSTR path = cdddGetFileName(printer_);
    ASSERT_TRUE(path);
    std::u16string dir(path);
    GlobalFree(path);
    dir.resize(dir.rfind(u'\\') + 1);
    ASSERT_TRUE(plat_InstallDriverFiles(dir.c_str(), ombrtest::buildDir().c_str()));
    dll_ = LoadLibraryExW((dir + u"ombrui.dll").c_str(), nullptr, DONT_RESOLVE_DLL_REFERENCES);
    ASSERT_NE(dll_, nullptr);
    // Earlier tests of this program may have started the module elsewhere.
    resetStartup();
    resource_startToUse(dll_, nullptr);
    h_ = open(printer_);
    ASSERT_TRUE(h_);
    ASSERT_EQ(cdm_SetDefaultDevmode(h_, rec_.dm(), rec_.pd(), u"M28"), 1);
  }
  static void resetStartup() { ombrtest::resetStartup(); }
  void TearDown() override {
    resource_finishToUse();
    resetStartup();
    if (dll_) FreeLibrary(dll_);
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
  HMODULE dll_ = nullptr;
};

TEST_F(SheetModelTest, TheTwoMarginsOfAnAxisMustLeaveRoom) {
  useModel();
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

TEST_F(SheetModelTest, NoCheckAndNoUserPaperGiveNoResult) {
  useModel();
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

TEST_F(SheetModelTest, ASolvedConflictAndAPosterFaultGiveTwoMessages) {
  useModel(kPosterModel);
  rec_.set(8, 8);  // a form of the system, not a paper of this model: solved to A4
  rec_.set(321, 1);
  rec_.set(1281, 1);
  rec_.set(296, 0x0202);
  rec_.set(263, 201);  // the overlap takes more than the tiles give
  rec_.set(262, 267);
  UiAllConstCheck* r = nullptr;
  ASSERT_EQ(uiComAllConstCheckCreate(resource_get_hInstance(), printer_, h_, rec_.dm(), rec_.pd(), FALSE, 3,
                                     TRUE, 711, nullptr, nullptr, &r),
            1);
  ASSERT_NE(r, nullptr);
  INT status = -1;
  LPCWSTR first = uiComAllConstCheckStrGet(r, 0, &status);
  LPCWSTR second = uiComAllConstCheckStrGet(r, 1, &status);
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  EXPECT_NE(std::u16string(first).find(u"A4"), std::u16string::npos);
  EXPECT_NE(std::u16string(second).find(u"Overlap"), std::u16string::npos);
  EXPECT_EQ(rec_.get(8), 9u);
  uiComAllConstCheckDestroy(&r);

  // Only the poster fault: it is the first message.
  ASSERT_EQ(uiComAllConstCheckCreate(resource_get_hInstance(), printer_, h_, rec_.dm(), rec_.pd(), FALSE, 3,
                                     TRUE, 711, nullptr, nullptr, &r),
            1);
  ASSERT_NE(r, nullptr);
  EXPECT_NE(uiComAllConstCheckStrGet(r, 0, &status), nullptr);
  EXPECT_EQ(uiComAllConstCheckStrGet(r, 1, &status), nullptr);
  uiComAllConstCheckDestroy(&r);

  // The user-defined papers of the model keep their default margins.
  WORD flags[UICNSTIA_MAX_PAPERS];
  EXPECT_EQ(uiCnstIA_CheckUsrDfnPpr_ImageableArea(printer_, rec_.dm(), rec_.pd(), h_, 1, flags), 1);
}

INT_PTR CALLBACK plainProc(HWND, UINT message, WPARAM, LPARAM) { return message == WM_INITDIALOG; }

class OneChangeTest : public SheetModelTest {
 protected:
  void SetUp() override {
    SheetModelTest::SetUp();
    useModel();
    window_ =
        CreateDialogParamW(resource_get_hInstance(), MAKEINTRESOURCEW(IDD_TALLISK), nullptr, plainProc, 0);
    ASSERT_NE(window_, nullptr);
    info_ = const_AllocConstData();
    ASSERT_NE(info_, nullptr);
    plat_ClearMessageBoxes();
  }
  void TearDown() override {
    const_FreeConstData(info_);
    DestroyWindow(window_);
    SheetModelTest::TearDown();
  }
  // One change of a number setting; the changed list is kept in changed_.
  // The value goes in a buffer as wide as any number setting, read at the
  // setting's own width.
  WORD change(WORD id, WORD value) {
    DWORD_PTR wide = value;
    changed_.clear();
    WORD* list = nullptr;
    WORD type = 0;
    DWORD size = 0;
    DWORD_PTR old = 0;
    EXPECT_EQ(ddm_GetValue(id, rec_.dm(), rec_.pd(), &type, &size, &old), 0);
    WORD rc = const_CheckCnst_CnfmMsg_SetDev(window_, printer_, 0, h_, rec_.dm(), rec_.pd(), id, type, &wide,
                                             &list, info_);
    if (list) {
      for (WORD* p = list; *p; ++p) changed_.push_back(*p);
      GlobalFree(list);
    }
    return rc;
  }
  HWND window_ = nullptr;
  ConstInfo* info_ = nullptr;
  std::vector<WORD> changed_;
};

TEST_F(OneChangeTest, TheStoredValueAgainChangesNothing) {
  DWORD orientation = rec_.get(7);
  EXPECT_EQ(change(7, (WORD)orientation), 3);
  EXPECT_TRUE(changed_.empty());
  EXPECT_TRUE(plat_MessageBoxLog().empty());
  // The overlap is checked even when unchanged.
  DWORD overlap = rec_.get(263);
  EXPECT_NE(change(263, (WORD)overlap), 3);
}

TEST_F(OneChangeTest, OrientationBringsTheBindingPositionsAlong) {
  rec_.set(7, 1);
  rec_.set(295, 1);
  rec_.set(325, 1);
  TransEdgeRecord edge{2, 1, 0, 1};
  WORD margin = 0;
  ASSERT_EQ(TransEdge_TranslateOtherToMargin(&edge, &margin), 0);
  ASSERT_EQ(change(7, 2), 4);
  ASSERT_FALSE(changed_.empty());
  EXPECT_EQ(changed_[0], 7);
  EXPECT_EQ(rec_.get(7), 2u);
  EXPECT_EQ(rec_.get(267), margin);
  WORD kind = 0;
  ASSERT_EQ(local_GetConstCheckType(7, &edge, &kind), 0);
  EXPECT_EQ(kind, 0x84);
  ASSERT_EQ(local_GetConstCheckType(7, nullptr, &kind), 0);
  EXPECT_EQ(kind, 1);
  ASSERT_EQ(local_GetConstCheckType(1, &edge, &kind), 0);
  EXPECT_EQ(kind, 4);
  EXPECT_EQ(local_GetConstCheckType(0, &edge, &kind), 1);
}

TEST_F(OneChangeTest, AnOutOfRangeNumberShowsTheRangeAndKeepsTheValue) {
  DWORD before = rec_.get(359);
  EXPECT_EQ(change(359, 30), 3);
  EXPECT_EQ(rec_.get(359), before);
  ASSERT_EQ(plat_MessageBoxLog().size(), 1u);
  EXPECT_EQ(plat_MessageBoxLog()[0].caption, u"Printer Driver");
  EXPECT_NE(plat_MessageBoxLog()[0].text.find(u"24"), std::u16string::npos);
  // In range it is stored.
  EXPECT_EQ(change(359, 12), 4);
  EXPECT_EQ(rec_.get(359), 12u);
  EXPECT_EQ(changed_.front(), 359);
}

}  // namespace
