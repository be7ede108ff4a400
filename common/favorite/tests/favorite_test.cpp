// Favourites of the per-user store on a sample model whose device data
// carries a favourite list (a test-made variant of the colour model).
#include "favorite/favorite.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "cddd/cddd.h"
#include "defaults/cdm_defaults.h"
#include "machine_fixture.h"
#include "margins/ppmgn.h"
#include "plat/control.h"
#include "printerdata/testsupport/model_variant.h"
#include "settings/ddm_access.h"

namespace {

using M = std::array<LONG, 4>;
using Devmode = std::vector<BYTE>;

// The colour model's favourite list (its first choice stands for the
// settings in use, the others name the model's favourite records), and a
// list of the first choice alone to put in its place.
const char* kModelList = "  - setting: 0x9018\n(?:    .*\n)*";
const char* kStandardOnly =
    "  - setting: 0x9018\n"
    "    name: Favourites\n"
    "    type: u16\n"
    "    default: Standard\n"
    "    items:\n"
    "      - {name: Standard, value: 0}\n";

class Favourites : public ombrtest::MachineTest {
 protected:
  void SetUp() override {
    MachineTest::SetUp();
    ddm_AccessUseLinked(TRUE);
  }
  void TearDown() override {
    if (cddd_) cddd_Close(cddd_);
    if (h_) ClosePrinter(h_);
    ddm_AccessUseLinked(FALSE);
    MachineTest::TearDown();
  }
  // Installs the colour model with `list` in place of its favourite list
  // (empty: none; null: the model as it is).
  void install(const char* list) {
    std::string ddd;
    if (list) {
      ddd = ombrtest::compileModelVariant("ombrc35", kModelList, list, root_);
      ASSERT_FALSE(ddd.empty());
    }
    ASSERT_TRUE(ombrtest::installColourPrinter(&h_, ddd));
    cddd_ = cddd_Open(h_);
    ASSERT_NE(cddd_, nullptr);
  }
  Devmode defaults() {
    Devmode dm(USERSEL_DEVMODE_SIZE, 0);
    cdm_SetDefaultDevmode(cddd_, dm.data(), nullptr, u"Printer");
    return dm;
  }
  static DWORD_PTR value(Devmode& dm, WORD id, WORD type) {
    return ctl_GetDDMValue(dm.data(), nullptr, id, type);
  }
  static std::u16string text(Devmode& dm, WORD id) {
    auto* p = (const WCHAR*)value(dm, id, 6);
    return p ? std::u16string(p) : u"<none>";
  }
  static void setModel(Devmode& dm, const std::u16string& model) {
    LPCWSTR p = model.c_str();
    ASSERT_EQ(ddm_SetValue(0x103, dm.data(), nullptr, 6, (DWORD)(model.size() + 1) * 2, &p), 0);
  }
  // A raw value in the user's key below `subkey`.
  void putRaw(const std::u16string& subkey, LPCWSTR name, DWORD type, const void* data, DWORD size) {
    ASSERT_EQ(SaveCurrentUserData(h_, data, size, type, subkey.c_str(), name), 1);
  }
  HANDLE h_ = nullptr;
  CdddHandle* cddd_ = nullptr;
};

TEST_F(Favourites, BaseFavouritesAreMadeFromTheDeviceDataList) {
  install(nullptr);
  WORD list[28];
  std::memset(list, 0xEE, sizeof list);
  BYTE index = 9;
  ASSERT_EQ(CreateCurrentUserBaseSel(h_, cddd_, u"Printer", list, &index), 1);
  EXPECT_EQ(index, 0);
  EXPECT_EQ(list[0], 1);
  EXPECT_EQ(list[1], 2);
  EXPECT_EQ(list[2], 3);
  EXPECT_EQ(list[3], 0);
  WORD stored[28] = {};
  ASSERT_EQ(LoadCurrentUserUserInfo(h_, stored), 1);
  EXPECT_EQ(0, std::memcmp(stored, list, sizeof list));

  // The first is the printer's own settings: a favourite without entries.
  Devmode current = defaults(), dm(USERSEL_DEVMODE_SIZE);
  WCHAR name[USERSEL_NAME_CCH], comment[USERSEL_COMMENT_CCH];
  DWORD flag = 7;
  ASSERT_EQ(LoadCurrentUserUserSel(h_, current.data(), nullptr, 1, dm.data(), name, comment, &flag), 1);
  EXPECT_EQ(std::u16string(name), u"Standard");
  EXPECT_EQ(std::u16string(comment), u"The printer's own settings");
  EXPECT_EQ(flag, 0u);
  EXPECT_EQ(value(dm, 16, 2), 1u);   // duplex
  EXPECT_EQ(value(dm, 295, 3), 1u);  // pages per sheet

  ASSERT_EQ(LoadCurrentUserUserSel(h_, current.data(), nullptr, 2, dm.data(), name, comment, &flag), 1);
  EXPECT_EQ(std::u16string(name), u"2-sided, 2 pages per sheet");
  EXPECT_EQ(std::u16string(comment), u"Saves paper");
  EXPECT_EQ(flag, 0u);
  EXPECT_EQ(value(dm, 16, 2), 2u);   // duplex
  EXPECT_EQ(value(dm, 295, 3), 2u);  // pages per sheet
  EXPECT_EQ(text(dm, 0x103), text(current, 0x103));

  ASSERT_EQ(LoadCurrentUserUserSel(h_, current.data(), nullptr, 3, dm.data(), name, comment, nullptr), 1);
  EXPECT_EQ(std::u16string(name), u"Black and white draft");  // no CR: all name
  EXPECT_EQ(std::u16string(comment), u"");
  EXPECT_EQ(value(dm, 270, 3), 1u);  // colour mode
  EXPECT_EQ(text(dm, 297), u"DRAFT");
  // Slot 4 was never made.
  EXPECT_EQ(LoadCurrentUserUserSel(h_, current.data(), nullptr, 4, dm.data(), nullptr, nullptr, nullptr), 0);
}

TEST_F(Favourites, ListsWithoutFavouritesGiveAnEmptySlotList) {
  for (const char* variant : {kStandardOnly, ""}) {
    install(variant);
    WORD list[28];
    std::memset(list, 0xEE, sizeof list);
    BYTE index = 9;
    ASSERT_EQ(CreateCurrentUserBaseSel(h_, cddd_, u"Printer", list, &index), 1);
    EXPECT_EQ(list[0], 0);
    WORD stored[28];
    std::memset(stored, 0xEE, sizeof stored);
    ASSERT_EQ(LoadCurrentUserUserInfo(h_, stored), 1);
    EXPECT_EQ(stored[0], 0);
    cddd_Close(cddd_);
    cddd_ = nullptr;
    ClosePrinter(h_);
    h_ = nullptr;
  }
}

TEST_F(Favourites, AFavouriteOfAnotherModel) {
  install(nullptr);
  Devmode current = defaults();
  Devmode foreign = current;
  setModel(foreign, u"ombr Other Model");
  DWORD base = 0, user = 1;
  ASSERT_EQ(SaveCurrentUserUserSel(h_, 1, foreign.data(), u"Old base", u"", &base), 1);
  ASSERT_EQ(SaveCurrentUserUserSel(h_, 5, foreign.data(), u"Mine", u"", &user), 1);

  // The user's own favourite of another model cannot be used.
  Devmode dm(USERSEL_DEVMODE_SIZE);
  EXPECT_EQ(LoadCurrentUserUserSel(h_, current.data(), nullptr, 5, dm.data(), nullptr, nullptr, nullptr), 0);
  // A base favourite of another model makes the base favourites anew; the
  // call goes on with what it read, brought to the current model.
  WCHAR name[USERSEL_NAME_CCH];
  ASSERT_EQ(LoadCurrentUserUserSel(h_, current.data(), nullptr, 1, dm.data(), name, nullptr, nullptr), 1);
  EXPECT_EQ(text(dm, 0x103), text(current, 0x103));
  EXPECT_EQ(std::u16string(name), u"Standard");
  ASSERT_EQ(LoadCurrentUserUserSel(h_, current.data(), nullptr, 2, dm.data(), nullptr, nullptr, nullptr), 1);
  EXPECT_EQ(value(dm, 16, 2), 2u);  // the model's own second favourite now
  WORD list[28] = {};
  ASSERT_EQ(LoadCurrentUserUserInfo(h_, list), 1);
  EXPECT_EQ(list[0], 1);
  EXPECT_EQ(list[3], 0);
}

TEST_F(Favourites, StoredValuesMustFitTheReadersBuffers) {
  install(nullptr);
  Devmode dm = defaults();
  const std::u16string longest(USERSEL_NAME_CCH - 1, u'n');
  DWORD flag = 1;
  ASSERT_EQ(SaveCurrentUserUserSel(h_, 28, dm.data(), longest.c_str(), u"c", &flag), 1);
  EXPECT_EQ(SaveCurrentUserUserSel(h_, 28, nullptr, (longest + u"x").c_str(), nullptr, nullptr), 0);
  EXPECT_EQ(SaveCurrentUserUserSel(h_, 28, nullptr, nullptr,
                                   std::u16string(USERSEL_COMMENT_CCH, u'c').c_str(), nullptr),
            0);
  EXPECT_EQ(SaveCurrentUserUserSel(h_, 29, nullptr, u"x", nullptr, nullptr), 0);
  EXPECT_EQ(SaveCurrentUserUserSel(h_, 0, nullptr, u"x", nullptr, nullptr), 0);

  // Guard characters after the buffers show that nothing is written past them.
  std::vector<WCHAR> name(USERSEL_NAME_CCH + 1, u'#');
  Devmode out(USERSEL_DEVMODE_SIZE);
  ASSERT_EQ(LoadCurrentUserUserSel(h_, dm.data(), nullptr, 28, out.data(), name.data(), nullptr, nullptr), 1);
  EXPECT_EQ(std::u16string(name.data()), longest);
  EXPECT_EQ(name[USERSEL_NAME_CCH], u'#');

  // Values written by others: a longer name, a short DEVMODE, a wide flag.
  const std::u16string tooLong(USERSEL_NAME_CCH, u'x');
  putRaw(u"Favorite\\UserSel27", u"Name", REG_SZ, tooLong.c_str(), (DWORD)(tooLong.size() + 1) * 2);
  std::fill(name.begin(), name.end(), u'#');
  EXPECT_EQ(LoadCurrentUserUserSel(h_, dm.data(), nullptr, 27, nullptr, name.data(), nullptr, nullptr), 0);
  EXPECT_EQ(name[USERSEL_NAME_CCH], u'#');
  putRaw(u"Favorite\\UserSel26", u"DEVMODE", REG_BINARY, dm.data(), 1000);
  EXPECT_EQ(LoadCurrentUserUserSel(h_, dm.data(), nullptr, 26, out.data(), nullptr, nullptr, nullptr), 0);
  const BYTE wide[8] = {1};
  putRaw(u"Favorite\\UserSel26", u"Flag", REG_BINARY, wide, sizeof wide);
  DWORD got = 0;
  EXPECT_EQ(LoadCurrentUserUserSel(h_, dm.data(), nullptr, 26, nullptr, nullptr, nullptr, &got), 0);
  putRaw(u"Favorite", u"UserIndex", REG_BINARY, wide, sizeof wide);
  WORD list[28] = {};
  EXPECT_EQ(LoadCurrentUserUserInfo(h_, list), 0);
  EXPECT_EQ(LoadCurrentUserUserInfo(h_, nullptr), 1);
  EXPECT_EQ(SaveCurrentUserUserInfo(h_, nullptr), 1);
}

TEST_F(Favourites, FavouriteMarginsKeepOnlyWhatDiffersFromTheDefault) {
  install(nullptr);
  const WCHAR* machine = u"SOFTWARE\\ombr\\C3500";
  M ui = {10, 20, 30, 40}, out{};
  ASSERT_EQ(PpMgn_SetUiMargin(h_, 9, ui.data(), machine, 1), PPMGN_OK);  // A4, the user's
  // A user margin equal to the built-in default is neither stored nor counted.
  M def{};
  PpMgn_GetDefaultUiMargin(def.data(), 1);
  ASSERT_EQ(PpMgn_SetUiMargin(h_, 8, def.data(), machine, 1), PPMGN_OK);

  ASSERT_EQ(SaveCurrentUserUserSelPpMgn(h_, cddd_, 1, 3, 1), 1);
  EXPECT_EQ(GetCurrentUserUserSelPpMgnNum(h_, 3), 1u);
  HKEY key = nullptr;
  ASSERT_EQ(OpenCurrentUserUserSelPpMgn(h_, &key, 3), 1);
  ASSERT_EQ(GetCurrentUserUserSelPpMgnbyPaperID(h_, key, u"9", 2, out.data()), 1);
  EXPECT_EQ(out, (M{40, 30, 10, 20}));
  WCHAR name[USERSEL_MARGIN_NAME_CCH];
  ASSERT_EQ(GetCurrentUserUserSelPpMgnbyIndex(h_, key, 0, 1, name, out.data()), 1);
  EXPECT_EQ(std::u16string(name), u"9");
  EXPECT_EQ(out, ui);
  EXPECT_EQ(GetCurrentUserUserSelPpMgnbyIndex(h_, key, 1, 1, name, out.data()), 0);  // "Num"
  EXPECT_EQ(GetCurrentUserUserSelPpMgnbyPaperID(h_, key, u"8", 1, out.data()), 0);
  RegCloseKey(key);

  // Stored order on disk.
  LONG stored[4] = {};
  ASSERT_EQ(
      LoadCurrentUserData(h_, stored, sizeof stored, REG_BINARY, u"Favorite\\UserSel03\\PaperMargin", u"9"),
      0);
  EXPECT_EQ((M{stored[0], stored[1], stored[2], stored[3]}), (M{10, 20, 40, 30}));

  // Without the user's priority the administrator's set applies, then the
  // default: nothing differs from the default, so nothing is kept.
  ASSERT_EQ(SaveCurrentUserUserSelPpMgn(h_, cddd_, 0, 3, 1), 1);
  EXPECT_EQ(GetCurrentUserUserSelPpMgnNum(h_, 3), 0u);
  EXPECT_EQ(
      LoadCurrentUserData(h_, stored, sizeof stored, REG_BINARY, u"Favorite\\UserSel03\\PaperMargin", u"9"),
      1);
  EXPECT_EQ(DeleteCurrentUserUserSelPpMgn(h_, 3), 1);
  EXPECT_EQ(GetCurrentUserUserSelPpMgnNum(h_, 3), 0u);
  EXPECT_EQ(SaveCurrentUserUserSelPpMgn(h_, cddd_, 1, 3, 3), 0);  // no such orientation
}

TEST_F(Favourites, AStoredDevmodeIsBroughtToTheCurrentLayout) {
  install(nullptr);
  Devmode current = defaults();
  // A record no driver version wrote: nothing of it can be taken over.
  Devmode unknown(USERSEL_DEVMODE_SIZE, 0);
  DWORD user = 1;
  ASSERT_EQ(SaveCurrentUserUserSel(h_, 4, unknown.data(), u"Old", u"", &user), 1);
  Devmode dm(USERSEL_DEVMODE_SIZE, 0xAB);
  ASSERT_EQ(LoadCurrentUserUserSel(h_, current.data(), nullptr, 4, dm.data(), nullptr, nullptr, nullptr), 1);
  EXPECT_EQ(text(dm, 0x103), text(current, 0x103));
  EXPECT_EQ(value(dm, 16, 2), value(current, 16, 2));
  EXPECT_EQ(value(dm, 295, 3), value(current, 295, 3));
}

}  // namespace
