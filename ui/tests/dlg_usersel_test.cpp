// The Edit favourites dialog's import check and list helpers over the
// colour model's sheet context, with the dialog's own template.
#include "dlg_usersel.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "favorite/favorite.h"
#include "page_data_fixture.h"
#include "picture.h"
#include "plat/controls.h"
#include "plat/file.h"
#include "plat/script.h"
#include "ui_usersel.h"
#include "usersel_file.h"

namespace {

TEST(FavouriteSlots, TheSmallestFreeSlot) {
  WORD list[28] = {1, 2, 4, 0};
  EXPECT_EQ(local_UadUserSelCreateIndex(list, 28), 3);
  WORD none[28] = {};
  EXPECT_EQ(local_UadUserSelCreateIndex(none, 28), 1);
  WORD full[28];
  for (int i = 0; i < 28; ++i) full[i] = (WORD)(28 - i);
  EXPECT_EQ(local_UadUserSelCreateIndex(full, 28), -1);
}

TEST(FavouriteExport, TheProposedNameDropsPathAndWildcardCharacters) {
  WCHAR out[40];
  local_UedExportFileName(u"a\\b/c:d,e;f*g?h\"i<j>k|l m", out, 40);
  EXPECT_EQ(std::u16string(out), u"abcdefghijkl m");
  local_UedExportFileName(u"abcdef", out, 4);
  EXPECT_EQ(std::u16string(out), u"abc");
}

class FavouriteImport : public uitest::SheetTest {
 protected:
  void SetUp() override {
    SheetTest::SetUp();
    useColourModel();
    plat_ClearMessageBoxes();
    // The per-user store needs a handle with full access.
    PRINTER_DEFAULTSW access{nullptr, nullptr, PRINTER_ALL_ACCESS};
    ASSERT_TRUE(OpenPrinterW((LPWSTR)u"C35", &full_, &access));
    ui_.hPrinter = full_;
    DWORD flag = 0;
    ASSERT_EQ(SaveCurrentUserUserSel(full_, 1, rec_.dm(), u"Standard", u"", &flag), 1);
    ASSERT_TRUE(CreateDirectoryW(u"C:\\cfg", nullptr));
    dlg_ = CreateDialogParamW(resource_get_hInstance(), MAKEINTRESOURCEW(930), nullptr, uitest::plainProc, 0);
    ASSERT_NE(dlg_, nullptr);
    attachTable(dlg_);
    ASSERT_NE(uiTabGetUiLParamTblPtr(dlg_), nullptr);
    for (WORD slot : {1, 2}) {
      UedAllListStruct* item =
          local_NewUedAllListStruct(slot == 1 ? u"Standard" : u"Last used", u"", 0, slot);
      ASSERT_GE(local_setUedAllList(dlg_, item->szName, item, -1), 0);
    }
  }
  void TearDown() override {
    HWND list = GetDlgItem(dlg_, UI_UED_LIST);
    for (LRESULT i = 0, n = SendMessageW(list, LB_GETCOUNT, 0, 0); i < n; ++i)
      local_UedAllListStructFree((UedAllListStruct*)SendMessageW(list, LB_GETITEMDATA, (WPARAM)i, 0));
    plat_ClearMessageBoxes();
    ui_.hPrinter = printer_;
    if (full_) ClosePrinter(full_);
    SheetTest::TearDown();
  }
  INT exportDraft(const std::u16string& model = {}) {
    std::vector<BYTE> fav(rec_.dm(), rec_.dm() + USERSEL_DEVMODE_SIZE);
    WORD duplex = 2;
    EXPECT_EQ(CoreDDM_SetValue(fav.data(), nullptr, 16, 2, &duplex), 0);
    INT r = local_saveUserSelFile(full_, h_, fav.data(), u"Draft A3", u"for drafts", 3, kPath);
    if (!model.empty()) WritePrivateProfileStringW(u"Header", u"Model Name", model.c_str(), kPath);
    return r;
  }
  static constexpr LPCWSTR kPath = u"C:\\cfg\\draft.fav";
  HWND dlg_ = nullptr;
  HANDLE full_ = nullptr;
};

TEST_F(FavouriteImport, AnImportedFileTakesTheFirstFreeSlotAsTheLastLine) {
  ASSERT_EQ(exportDraft(), 1);
  MsgInfo m = msgOf(dlg_, 31);
  ASSERT_EQ(uiDspUed_CheckFile(&m, kPath, 0, 0), 1);
  EXPECT_TRUE(plat_MessageBoxLog().empty());
  EXPECT_EQ(local_GetNoUseUserSelIndex(dlg_), 4);
  WCHAR text[34] = {};
  UedAllListStruct* item = nullptr;
  ASSERT_EQ(local_getUedAllList(dlg_, text, &item, 2), 1);
  EXPECT_EQ(std::u16string(text), u"Draft A3");
  EXPECT_EQ(item->wSlot, 3);
  EXPECT_EQ(item->dwFlag, 1u);
  EXPECT_EQ(std::u16string(item->pComment), u"for drafts");
  std::vector<BYTE> stored(USERSEL_DEVMODE_SIZE);
  DWORD flag = 0;
  ASSERT_EQ(LoadCurrentUserUserSel(full_, rec_.dm(), nullptr, 3, stored.data(), nullptr, nullptr, &flag), 1);
  EXPECT_EQ(flag, 1u);
  EXPECT_EQ(value(stored.data(), nullptr, 16), 2u);
}

TEST_F(FavouriteImport, AFileOfAnotherModelIsRefusedWithItsPath) {
  ASSERT_EQ(exportDraft(u"Another model"), 1);
  MsgInfo m = msgOf(dlg_, 31);
  EXPECT_EQ(uiDspUed_CheckFile(&m, kPath, 0, 0), 0);
  auto log = plat_MessageBoxLog();
  ASSERT_EQ(log.size(), 1u);
  EXPECT_NE(log[0].text.find(u"C:\\cfg\\draft.fav"), std::u16string::npos);
  EXPECT_NE(log[0].text.find(u"cannot be imported"), std::u16string::npos);
  EXPECT_EQ(SendDlgItemMessageW(dlg_, UI_UED_LIST, LB_GETCOUNT, 0, 0), 2);
}

TEST_F(FavouriteImport, TheMonochromeModelRefusesTheColourModelsFile) {
  ASSERT_EQ(exportDraft(), 1);
  install("M28", "ombrm28.ddd", {sample("ombrm28.ddd"), sample("ombrm28x.ddd")});
  PRINTER_DEFAULTSW access{nullptr, nullptr, PRINTER_ALL_ACCESS};
  HANDLE m28 = nullptr;
  ASSERT_TRUE(OpenPrinterW((LPWSTR)u"M28", &m28, &access));
  CdddHandle* cddd = open(m28);
  ASSERT_NE(cddd, nullptr);
  ombrtest::SettingsRecords rec;
  ASSERT_EQ(cdm_SetDefaultDevmode(cddd, rec.dm(), rec.pd(), u"M28"), 1);
  DWORD flag = 0;
  ASSERT_EQ(SaveCurrentUserUserSel(m28, 1, rec.dm(), u"Standard", u"", &flag), 1);
  std::vector<BYTE> out(USERSEL_DEVMODE_SIZE);
  WCHAR name[USERSEL_NAME_CCH] = {}, comment[USERSEL_COMMENT_CCH] = {};
  EXPECT_EQ(local_CheckUserSelFile(m28, cddd, rec.dm(), kPath, 3, out.data(), name, comment), 0);
  EXPECT_EQ(LoadCurrentUserUserSel(m28, rec.dm(), nullptr, 3, nullptr, name, nullptr, nullptr), 0);
  // Its own model's file goes in.
  ASSERT_EQ(local_saveUserSelFile(m28, cddd, rec.dm(), u"Mono", u"", 1, u"C:\\cfg\\mono.fav"), 1);
  EXPECT_EQ(local_CheckUserSelFile(m28, cddd, rec.dm(), u"C:\\cfg\\mono.fav", 3, out.data(), name, comment),
            1);
  EXPECT_EQ(std::u16string(name), u"Mono");
  ClosePrinter(m28);
}

}  // namespace

namespace {

class AddFavourite : public uitest::SheetTest {
 protected:
  void SetUp() override {
    SheetTest::SetUp();
    useColourModel();
    plat_ClearMessageBoxes();
    PRINTER_DEFAULTSW access{nullptr, nullptr, PRINTER_ALL_ACCESS};
    ASSERT_TRUE(OpenPrinterW((LPWSTR)u"C35", &full_, &access));
    ui_.hPrinter = full_;
    ASSERT_EQ(uiUedAllocUserSelWorkArea(&ui_), 1);
    auto* area = static_cast<UserSelWorkArea*>(ui_.pUserSelWorkArea);
    // Display order: the built-in "Standard" (slot 1), the user's "Old" (slot 3).
    addEntry(area, u"Standard", 0, 1);
    addEntry(area, u"Old", 1, 3);
    WORD list[28] = {1, 3, 0};
    ASSERT_EQ(SaveCurrentUserUserInfo(full_, list), 1);
    dlg_ = CreateDialogParamW(resource_get_hInstance(), MAKEINTRESOURCEW(929), nullptr, uitest::plainProc, 0);
    ASSERT_NE(dlg_, nullptr);
    attachTable(dlg_);
    ASSERT_NE(uiTabGetUiLParamTblPtr(dlg_), nullptr);
  }
  void TearDown() override {
    uiUedFreeUserSelWorkArea(&ui_);
    plat_ClearMessageBoxes();
    ui_.hPrinter = printer_;
    if (full_) ClosePrinter(full_);
    SheetTest::TearDown();
  }
  static void addEntry(UserSelWorkArea* area, LPCWSTR name, DWORD flag, WORD slot) {
    auto* e = static_cast<UserSelInfo*>(GlobalAlloc(GPTR, sizeof(UserSelInfo)));
    std::u16string n(name);
    std::copy(n.begin(), n.end(), e->szName);
    e->pComment = static_cast<LPWSTR>(GlobalAlloc(GPTR, 2));
    e->dwFlag = flag;
    e->wSlot = slot;
    uiComChainListAdd(area->pList, 0, 0, e);  // appends in display order
  }
  INT name(LPCWSTR text) {
    SetDlgItemTextW(dlg_, 1698, text);
    MsgInfo m = msgOf(dlg_, 30);
    return uiUadNameEditComb(&m, UI_MSG_CHECK, 0, 0, &UiIdTblUad[0], nullptr);
  }
  HWND dlg_ = nullptr;
  HANDLE full_ = nullptr;
};

TEST_F(AddFavourite, ABuiltInNameIsRefusedAndAUserNameReplacesItsFavourite) {
  EXPECT_EQ(name(u"Standard"), 1);
  EXPECT_EQ(name(u"Old"), 0);
  SetDlgItemTextW(dlg_, 1700, u"newer");
  MsgInfo m = msgOf(dlg_, 30);
  EXPECT_EQ(uiUadCommentEdit(&m, UI_MSG_CHECK, 0, 0, &UiIdTblUad[1], nullptr), 0);
  uiUadOKButton(&m, WM_COMMAND, 1092, 0, &UiIdTblUad[2], nullptr);
  WORD list[28] = {};
  ASSERT_EQ(LoadCurrentUserUserInfo(full_, list), 1);
  // Slot 3 gave way; the smallest free slot (2) comes first.
  EXPECT_EQ(list[0], 2);
  EXPECT_EQ(list[1], 1);
  EXPECT_EQ(list[2], 0);
  auto* area = static_cast<UserSelWorkArea*>(ui_.pUserSelWorkArea);
  auto* first = static_cast<UserSelInfo*>(uiComChainListGetDataByIndex(area->pList, 0));
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(std::u16string(first->szName), u"Old");
  EXPECT_EQ(first->wSlot, 2);
  EXPECT_EQ(uiGetDlgID(area->pList), 2);
  WCHAR comment[USERSEL_COMMENT_CCH] = {};
  DWORD flag = 0;
  std::vector<BYTE> stored(USERSEL_DEVMODE_SIZE);
  ASSERT_EQ(LoadCurrentUserUserSel(full_, rec_.dm(), nullptr, 2, stored.data(), nullptr, comment, &flag), 1);
  EXPECT_EQ(std::u16string(comment), u"newer");
  EXPECT_EQ(flag, 1u);
}

TEST_F(AddFavourite, TheTwentyEighthFavouriteIsTheLast) {
  WORD list[28];
  for (int i = 0; i < 28; ++i) list[i] = (WORD)(i + 1);
  ASSERT_EQ(SaveCurrentUserUserInfo(full_, list), 1);
  ASSERT_EQ(name(u"Draft A3"), 0);
  MsgInfo m = msgOf(dlg_, 30);
  EXPECT_EQ(uiUadOKButton(&m, WM_COMMAND, 1092, 0, &UiIdTblUad[2], nullptr), 0);
  auto log = plat_MessageBoxLog();
  ASSERT_EQ(log.size(), 1u);
  EXPECT_NE(log[0].text.find(u"28"), std::u16string::npos);
}

}  // namespace

namespace {

// The colour model's favourite icons: green for the list's first item (the
// user's favourites), near white, blue and grey for the model's three.
constexpr uint32_t kMineColour = 0x00A000, kStandardColour = 0xFAFAFA, kDuplexColour = 0x0000C8,
                   kDraftColour = 0x787878;

// The Edit dialog's template with a procedure that draws the list's lines
// as the dialog's rows do.
INT_PTR CALLBACK drawingProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_DRAWITEM && wParam == UI_UED_LIST)
    return local_UedAllListOwnerDraw(dialog, reinterpret_cast<DRAWITEMSTRUCT*>(lParam));
  return uitest::plainProc(dialog, message, wParam, lParam);
}

class EditFavourites : public uitest::SheetTest {
 protected:
  void SetUp() override {
    SheetTest::SetUp();
    useColourModel();
    plat_ClearMessageBoxes();
    PRINTER_DEFAULTSW access{nullptr, nullptr, PRINTER_ALL_ACCESS};
    ASSERT_TRUE(OpenPrinterW((LPWSTR)u"C35", &full_, &access));
    ui_.hPrinter = full_;
    ASSERT_EQ(uiUedAllocUserSelWorkArea(&ui_), 1);
    area_ = static_cast<UserSelWorkArea*>(ui_.pUserSelWorkArea);
    DWORD builtIn = 0, user = 1;
    const struct {
      LPCWSTR name;
      DWORD* flag;
      WORD slot;
    } favourites[] = {{u"Standard", &builtIn, 1}, {u"Mine", &user, 3}, {u"Other", &user, 4}};
    for (const auto& f : favourites) {
      auto* e = static_cast<UserSelInfo*>(GlobalAlloc(GPTR, sizeof(UserSelInfo)));
      std::u16string n(f.name);
      std::copy(n.begin(), n.end(), e->szName);
      e->pComment = static_cast<LPWSTR>(GlobalAlloc(GPTR, 2));
      e->dwFlag = *f.flag;
      e->wSlot = f.slot;
      uiComChainListAdd(area_->pList, 0, 0, e);
      ASSERT_EQ(SaveCurrentUserUserSel(full_, f.slot, rec_.dm(), f.name, u"", f.flag), 1);
    }
    WORD list[28] = {1, 3, 4, 0};
    ASSERT_EQ(SaveCurrentUserUserInfo(full_, list), 1);
    dlg_ = CreateDialogParamW(resource_get_hInstance(), MAKEINTRESOURCEW(930), nullptr, drawingProc, 0);
    ASSERT_NE(dlg_, nullptr);
    attachTable(dlg_);
    ASSERT_NE(uiTabGetUiLParamTblPtr(dlg_), nullptr);
    MsgInfo m = msgOf(dlg_, 31);
    uiUedAllList(&m, WM_INITDIALOG, 0, 0, &UiIdTblUed[0], nullptr);
  }
  void TearDown() override {
    MsgInfo m = msgOf(dlg_, 31);
    uiUedCancelButton(&m, WM_COMMAND, 1091, 0, &UiIdTblUed[9], nullptr);
    uiUedFreeUserSelWorkArea(&ui_);
    plat_ClearMessageBoxes();
    ui_.hPrinter = printer_;
    if (full_) ClosePrinter(full_);
    SheetTest::TearDown();
  }
  void select(INT line) {
    SendDlgItemMessageW(dlg_, UI_UED_LIST, LB_SETCURSEL, (WPARAM)line, 0);
    MsgInfo m = msgOf(dlg_, 31);
    uiUedAllList(&m, WM_COMMAND, MAKEWPARAM(UI_UED_LIST, LBN_SELCHANGE), 0, &UiIdTblUed[0], nullptr);
  }
  INT press(INT row, INT id) {
    MsgInfo m = msgOf(dlg_, 31);
    return UiIdTblUed[row].pfnFunc(&m, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), 0, &UiIdTblUed[row],
                                   UiIdTblUed[row].lpParam);
  }
  std::vector<std::u16string> lines() {
    std::vector<std::u16string> out;
    for (INT i = 0, n = (INT)SendDlgItemMessageW(dlg_, UI_UED_LIST, LB_GETCOUNT, 0, 0); i < n; ++i) {
      WCHAR text[34] = {};
      local_getUedAllList(dlg_, text, nullptr, i);
      out.emplace_back(text);
    }
    return out;
  }
  bool enabled(INT id) { return IsWindowEnabled(GetDlgItem(dlg_, id)) != FALSE; }
  HWND dlg_ = nullptr;
  HANDLE full_ = nullptr;
  UserSelWorkArea* area_ = nullptr;
};

TEST_F(EditFavourites, MoveDeleteAndOKStoreTheNewOrder) {
  using L = std::vector<std::u16string>;
  EXPECT_EQ(lines(), (L{u"Standard", u"Mine", u"Other"}));
  EXPECT_FALSE(enabled(1710));  // Up on the first line
  EXPECT_FALSE(enabled(1708));  // a built-in favourite
  select(2);
  EXPECT_TRUE(enabled(1710));
  EXPECT_FALSE(enabled(1709));
  EXPECT_EQ(press(1, 1710), 1);
  EXPECT_EQ(lines(), (L{u"Standard", u"Other", u"Mine"}));
  // Delete "Mine", then Cancel: the deletion stays.
  select(2);
  plat_PushMessageBoxAnswer(IDOK);
  EXPECT_EQ(press(3, 1708), 1);
  EXPECT_EQ(lines(), (L{u"Standard", u"Other"}));
  WORD list[28] = {};
  ASSERT_EQ(LoadCurrentUserUserInfo(full_, list), 1);
  EXPECT_EQ(list[0], 1);
  EXPECT_EQ(list[1], 4);
  EXPECT_EQ(list[2], 0);
  EXPECT_EQ(SendDlgItemMessageW(dlg_, UI_UED_LIST, LB_GETCURSEL, 0, 0), 0);  // slot 1 selected
  // A duplicate rename is refused with 4717.
  select(1);
  plat_ClearMessageBoxes();
  SetDlgItemTextW(dlg_, UI_UED_NAME_EDIT, u"Standard");
  MsgInfo m = msgOf(dlg_, 31);
  EXPECT_EQ(
      uiUedNameEdit(&m, WM_COMMAND, MAKEWPARAM(UI_UED_NAME_EDIT, EN_KILLFOCUS), 0, &UiIdTblUed[4], nullptr),
      1);
  ASSERT_EQ(plat_MessageBoxLog().size(), 1u);
  EXPECT_NE(plat_MessageBoxLog()[0].text.find(u"already exists"), std::u16string::npos);
  // A valid rename and OK.
  SetDlgItemTextW(dlg_, UI_UED_NAME_EDIT, u"Draft A3");
  EXPECT_EQ(uiUedNameEdit(&m, UI_MSG_CHECK, 0, 0, &UiIdTblUed[4], nullptr), 0);
  uiUedOKButton(&m, WM_COMMAND, 1092, 0, &UiIdTblUed[8], UiIdTblUed[8].lpParam);
  WCHAR name[USERSEL_NAME_CCH] = {};
  ASSERT_EQ(LoadCurrentUserUserSel(full_, rec_.dm(), nullptr, 4, nullptr, name, nullptr, nullptr), 1);
  EXPECT_EQ(std::u16string(name), u"Draft A3");
  ASSERT_EQ(uiGetDlgID(area_->pList), 2);
  EXPECT_EQ(std::u16string(static_cast<UserSelInfo*>(uiComChainListGetDataByIndex(area_->pList, 1))->szName),
            u"Draft A3");
}

TEST_F(EditFavourites, ABuiltInFavouriteCannotBeDeleted) {
  select(0);
  EXPECT_EQ(press(3, 1708), 0);
  EXPECT_TRUE(plat_MessageBoxLog().empty());
  EXPECT_EQ(lines().size(), 3u);
}

}  // namespace

namespace {

// True when a pixel of the colour lies in the rows [top, bottom) of the
// picture, left of x = 20 (where a favourite's icon is drawn).
bool iconIn(const ombrtest::Picture& picture, uint32_t colour, int top, int bottom) {
  for (int y = std::max(top, 0); y < std::min(bottom, picture.height); ++y)
    for (int x = 0; x < std::min(20, picture.width); ++x)
      if (picture.at(x, y) == colour) return true;
  return false;
}

std::string pictureFolder() {
  std::string dir = ombrtest::buildDir() + "/test-pictures/favourites";
  std::filesystem::create_directories(dir);
  return dir;
}

TEST_F(EditFavourites, PictureOfTheEditDialog) {
  select(1);
  const std::string path = pictureFolder() + "/edit-930.png";
  ASSERT_TRUE(plat_WriteWindowPicture(dlg_, path.c_str()));
  ombrtest::Picture picture;
  ASSERT_TRUE(ombrtest::readPng(path, picture));
  EXPECT_GT(picture.width, 300);
}

TEST_F(EditFavourites, EachLineShowsItsFavouritesIcon) {
  // The Paper page names the user's icon item when it starts.
  area_->iUserIcon = 1;
  select(1);
  HWND list = GetDlgItem(dlg_, UI_UED_LIST);
  ShowWindow(dlg_, SW_SHOW);
  ASSERT_TRUE(plat_Paint(list));
  const std::string path = pictureFolder() + "/edit-list-930.png";
  ASSERT_TRUE(plat_WriteWindowPicture(list, path.c_str()));
  ombrtest::Picture picture;
  ASSERT_TRUE(ombrtest::readPng(path, picture));
  RECT outer{}, inner{};
  GetWindowRect(list, &outer);
  GetClientRect(list, &inner);
  const int border = ((outer.bottom - outer.top) - (inner.bottom - inner.top)) / 2;
  const int height = (int)SendMessageW(list, LB_GETITEMHEIGHT, 0, 0);
  ASSERT_GT(height, 0);
  // Built-in "Standard" of slot 1 shows the icon of the item it came from;
  // the user's "Mine" and "Other" show the user's icon.
  const uint32_t expected[] = {kStandardColour, kMineColour, kMineColour};
  const uint32_t all[] = {kMineColour, kStandardColour, kDuplexColour, kDraftColour};
  for (int line = 0; line < 3; ++line) {
    const int top = border + line * height, bottom = top + height;
    for (uint32_t colour : all)
      EXPECT_EQ(iconIn(picture, colour, top, bottom), colour == expected[line]) << line << " " << colour;
  }
}

TEST_F(AddFavourite, PictureOfTheAddDialog) {
  MsgInfo m = msgOf(dlg_, 30);
  std::u16string n = u"Draft A3";
  std::copy(n.begin(), n.end(), static_cast<UserSelWorkArea*>(ui_.pUserSelWorkArea)->szName);
  uiUadNameEditComb(&m, WM_INITDIALOG, 0, 0, &UiIdTblUad[0], nullptr);
  const std::string path = pictureFolder() + "/add-929.png";
  ASSERT_TRUE(plat_WriteWindowPicture(dlg_, path.c_str()));
  ombrtest::Picture picture;
  ASSERT_TRUE(ombrtest::readPng(path, picture));
  EXPECT_GT(picture.width, 200);
}

}  // namespace

namespace {

TEST_F(EditFavourites, ExportThenImportThroughTheFileButtons) {
  ASSERT_TRUE(CreateDirectoryW(u"C:\\cfg", nullptr));
  std::vector<BYTE> other(rec_.dm(), rec_.dm() + USERSEL_DEVMODE_SIZE);
  LPCWSTR secret = u"7319";
  ASSERT_EQ(ddm_SetValue(436, other.data(), nullptr, 6, 10, &secret), 0);
  WORD duplex = 2;
  ASSERT_EQ(CoreDDM_SetValue(other.data(), nullptr, 16, 2, &duplex), 0);
  DWORD user = 1;
  ASSERT_EQ(SaveCurrentUserUserSel(full_, 4, other.data(), u"Other", u"two\r\nlines", &user), 1);
  select(2);
  const std::u16string path = u"C:\\cfg\\Other.fav";
  plat_PushFileAnswer(path);
  EXPECT_EQ(press(7, 1716), 1);
  EXPECT_EQ(plat_CommonDialogLog().back().title, u"Export Favourite");
  std::ifstream in(plat_HostPath(path.c_str()), std::ios::binary);
  std::string body((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_NE(body.find("[16]"), std::string::npos);
  EXPECT_EQ(body.find("7319"), std::string::npos);
  EXPECT_EQ(body.find("[436]"), std::string::npos);

  plat_ClearMessageBoxes();
  plat_PushFileAnswer(path);
  EXPECT_EQ(press(6, 1715), 1);
  using L = std::vector<std::u16string>;
  EXPECT_EQ(lines(), (L{u"Standard", u"Mine", u"Other", u"Other"}));
  // The same name as another line: 4717, and the new line is selected.
  ASSERT_EQ(plat_MessageBoxLog().size(), 1u);
  EXPECT_NE(plat_MessageBoxLog()[0].text.find(u"already exists"), std::u16string::npos);
  EXPECT_EQ(SendDlgItemMessageW(dlg_, UI_UED_LIST, LB_GETCURSEL, 0, 0), 3);
  UedAllListStruct* item = nullptr;
  ASSERT_EQ(local_getUedAllList(dlg_, nullptr, &item, 3), 1);
  EXPECT_EQ(item->wSlot, 2);
  EXPECT_EQ(std::u16string(item->pComment), u"");  // the comment the dialog shows
  std::vector<BYTE> stored(USERSEL_DEVMODE_SIZE);
  ASSERT_EQ(LoadCurrentUserUserSel(full_, rec_.dm(), nullptr, 2, stored.data(), nullptr, nullptr, nullptr),
            1);
  EXPECT_EQ(value(stored.data(), nullptr, 16), 2u);
}

}  // namespace

namespace {

// The favourites folder of a model that names one (a default for item
// 36886), in both builds.
class FavouriteFolder : public uitest::SheetTest {
 protected:
  void use(bool withFolder) {
    dddqtest::Edits edits;
    if (withFolder)
      edits.push_back({"\noptions:\n",
                       "\noptions:\n"
                       "  - setting: 0x9016\n    name: Favourites folder\n    type: str\n"
                       "    default: Shared\n    items:\n"
                       "      - {name: Shared, value: \"favourites\"}\n"});
    useColourModel(edits);
  }
  static bool isFolder(const std::u16string& path) {
    const DWORD a = GetFileAttributesW(path.c_str());
    return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY);
  }
  static std::u16string folder() {
    WCHAR path[MAX_PATH + 1] = {};
    EXPECT_TRUE(qmLib_GetDefaultDirectory(QMLIB_DIR_FAVORITES, path, MAX_PATH + 1));
    return path;
  }
};

TEST_F(FavouriteFolder, AModelWithoutTheFolderItemMakesNoFolder) {
  use(false);
  EXPECT_EQ(local_CreateFavoriteDir(h_), 0);
  EXPECT_FALSE(isFolder(folder()));
  EXPECT_EQ(local_CreateFavoriteDir(nullptr), 0);
}

TEST_F(FavouriteFolder, TheFolderIsMadeWithTheFoldersAboveIt) {
  use(true);
  const std::u16string path = folder();
  ASSERT_FALSE(isFolder(path));
  EXPECT_EQ(local_CreateFavoriteDir(h_), 1);
  EXPECT_TRUE(isFolder(path));
  // Made already: still there.
  EXPECT_EQ(local_CreateFavoriteDir(h_), 1);
}

TEST_F(FavouriteFolder, TheNt4BuildMakesItsExtraLevel) {
  use(true);
  // The NT 4.0 DLL with its own resource file.
  LPWSTR data = cdddGetFileName(printer_);
  ASSERT_TRUE(data);
  std::u16string dir(data);
  GlobalFree(data);
  dir.resize(dir.rfind(u'\\') + 1);
  HMODULE nt4 = LoadLibraryExW((dir + u"ombrui4.dll").c_str(), nullptr, DONT_RESOLVE_DLL_REFERENCES);
  ASSERT_NE(nt4, nullptr);
  resource_finishToUse();
  resetStartup();
  startup_SetBuild(STARTUP_BUILD_NT4);
  resource_startToUse(nt4, nullptr);
  const std::u16string path = folder();
  WCHAR level[64] = {};
  ASSERT_GT(LoadStringW(resource_get_hInstance(), 9375, level, 64), 0);
  EXPECT_NE(path.find(u"\\" + std::u16string(level) + u"\\"), std::u16string::npos);
  EXPECT_EQ(local_CreateFavoriteDir(h_), 1);
  EXPECT_TRUE(isFolder(path));
  resource_finishToUse();
  resetStartup();
  startup_SetBuild(STARTUP_BUILD_2000);
  FreeLibrary(nt4);
  resource_startToUse(dll_, nullptr);
}

}  // namespace
