// The settings summary tree over a variant of the colour model that names
// the settings the tree shows; the tree is read back item by item through
// the tree view's own messages.
#include "ui_favtree.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "dlg_usersel.h"
#include "favorite/favorite.h"
#include "page_data_fixture.h"
#include "picture.h"
#include "plat/controls.h"
#include "plat/script.h"
#include "stamp/stamp.h"
#include "tallisk.h"
#include "ui_engine.h"
#include "ui_tabdef.h"
#include "ui_usersel.h"

namespace {

using Lines = std::vector<std::u16string>;

// Options of the settings and device-data functions the tests look at.
const char* kTreeOptions = R"(
options:
  - setting: 0x9010
    name: "Margins and print position\nfor the whole job"
    type: u16
    default: "-"
    items: [{name: "-", value: 0}]
  - setting: 0x183
    name: Use paper margins
    type: u16
    method: 1
    default: "Off"
    items: [{name: "Off", value: 0}, {name: "On", value: 1}]
  - setting: 0x721
    name: Top margin
    type: i32
    method: 4
    default: "4.6"
    items: [{name: "0", value: 0}, {name: "500", value: 500}, {name: "4.6", value: 46}]
  - setting: 0x722
    name: Bottom margin
    type: i32
    method: 4
    default: "4.6"
    items: [{name: "0", value: 0}, {name: "500", value: 500}, {name: "4.6", value: 46}]
  - setting: 0x723
    name: Left margin
    type: i32
    method: 4
    default: "4.6"
    items: [{name: "0", value: 0}, {name: "500", value: 500}, {name: "4.6", value: 46}]
  - setting: 0x724
    name: Right margin
    type: i32
    method: 4
    default: "4.6"
    items: [{name: "0", value: 0}, {name: "500", value: 500}, {name: "4.6", value: 46}]
  - setting: 0x10B
    name: Binding margin
    type: u16
    method: 1
    default: "Off"
    items: [{name: "Off", value: 0}, {name: "On", value: 1}]
  - setting: 0x10C
    name: Binding width
    type: u16
    method: 4
    default: "0"
    items: [{name: "0", value: 0}, {name: "500", value: 500}, {name: "0", value: 0}]
  - setting: 0x10D
    name: Binding offset
    type: u16
    method: 4
    default: "0"
    items: [{name: "0", value: 0}, {name: "500", value: 500}, {name: "0", value: 0}]
  - setting: 0x901B
    name: Page layout
    type: u16
    default: "-"
    items: [{name: "-", value: 0}]
  - setting: 0x144
    name: Booklet gutter
    type: u16
    method: 4
    default: "0"
    items: [{name: "0", value: 0}, {name: "500", value: 500}, {name: "0", value: 0}]
  - setting: 0x901E
    name: Stamp settings
    type: u16
    default: "-"
    items: [{name: "-", value: 0}]
  - setting: 0x12B
    name: Stamp text
    type: str
    method: 6
    default: Text
    items: [{name: Text, value: ""}]
  - setting: 0x741
    name: Bitmap file
    type: str
    method: 6
    default: File
    items: [{name: File, value: ""}]
  - setting: 0x12F
    name: Stamp position
    type: u16
    method: 4
    default: "257"
    items: [{name: "0", value: 0}, {name: "65535", value: 65535}, {name: "257", value: 257}]
  - setting: 0x508
    name: Repeat the stamp
    type: bool
    method: 1
    default: "Off"
    items: [{name: "Off", value: 0}, {name: "On", value: 1}]
  - setting: 0x137
    name: Stamp angle
    type: s32
    method: 4
    default: "0"
    items: [{name: "0", value: 0}, {name: "3600", value: 3600}, {name: "0", value: 0}]
  - setting: 0x17
    name: Colour matching
    type: u32
    method: 2
    default: Pictures
    items: [{name: Pictures, value: 2}, {name: Graphics, value: 1}]
  - setting: 0x1409
    name: User ID
    type: str
    method: 6
    default: ID
    items: [{name: ID, value: ""}]
  - setting: 0x140A
    name: Password
    type: str
    method: 6
    default: Password
    items: [{name: Password, value: ""}]
  - setting: 0x1B3
    name: Box number
    type: str
    method: 6
    default: Box
    items: [{name: Box, value: ""}]
  - setting: 0x1B4
    name: Box password
    type: str
    method: 6
    default: Box password
    items: [{name: Box password, value: ""}]
  - setting: 0x517
    name: Monitor profile
    type: bool
    method: 1
    default: "Off"
    items: [{name: "Off", value: 0}, {name: "On", value: 1}]
  - setting: 0x518
    name: Image profile
    type: bool
    method: 1
    default: "Off"
    items: [{name: "Off", value: 0}, {name: "On", value: 1}]
  - setting: 0x519
    name: Default image profile
    type: bool
    method: 1
    default: "Off"
    items: [{name: "Off", value: 0}, {name: "On", value: 1}]
  - setting: 0x900B
    name: Covers and inserts
    type: u16
    default: "-"
    items: [{name: "-", value: 0}]
  - setting: 0x72A
    name: Insert positions
    type: u16
    method: 4
    default: "0"
    items: [{name: "0", value: 0}, {name: "999", value: 999}, {name: "0", value: 0}]
  - setting: 0x725
    name: LONGNAME
    type: str
    method: 6
    default: Folder
    items: [{name: Folder, value: ""}]
)";

std::string longName() { return std::string(200, 'N'); }

dddqtest::Edits treeEdits(std::vector<std::pair<std::string, std::string>> more = {}) {
  std::string options = kTreeOptions;
  options.replace(options.find("LONGNAME"), 8, longName());
  // The tree's own margin and insert options stand in place of the model's.
  dddqtest::Edits edits{
      {"  - setting: "
       "(?:0x9010|paper_margins|margin_left|margin_right|margin_top|margin_bottom|insert_pos)\n(?:    "
       "[^\n]*\n)*",
       ""},
      {"\noptions:\n", options + "\n"}};
  for (auto& e : more) edits.push_back(e);
  return edits;
}

// Every item of the tree, depth-first, indented two blanks per level.
Lines treeLines(HWND tree) {
  Lines out;
  std::function<void(HTREEITEM, int)> walk = [&](HTREEITEM item, int depth) {
    for (; item; item = (HTREEITEM)SendMessageW(tree, TVM_GETNEXTITEM, TVGN_NEXT, (LPARAM)item)) {
      WCHAR text[400] = {};
      TVITEMW it{};
      it.mask = TVIF_TEXT;
      it.hItem = item;
      it.pszText = text;
      it.cchTextMax = 400;
      EXPECT_TRUE(SendMessageW(tree, TVM_GETITEMW, 0, (LPARAM)&it));
      out.push_back(std::u16string((size_t)depth * 2, u' ') + text);
      walk((HTREEITEM)SendMessageW(tree, TVM_GETNEXTITEM, TVGN_CHILD, (LPARAM)item), depth + 1);
    }
  };
  walk((HTREEITEM)SendMessageW(tree, TVM_GETNEXTITEM, TVGN_ROOT, 0), 0);
  return out;
}

bool has(const Lines& lines, const std::u16string& line) {
  return std::find(lines.begin(), lines.end(), line) != lines.end();
}

// The lines that follow `heading` and lie deeper than it.
Lines under(const Lines& lines, const std::u16string& heading) {
  auto it = std::find(lines.begin(), lines.end(), heading);
  Lines out;
  if (it == lines.end()) return out;
  const size_t depth = heading.find_first_not_of(u' ');
  for (++it; it != lines.end() && it->find_first_not_of(u' ') > depth; ++it) out.push_back(*it);
  return out;
}

std::string narrow(const Lines& lines) {
  std::string s;
  for (const auto& l : lines) {
    for (char16_t c : l) s.push_back(c < 128 ? (char)c : '?');
    s.push_back('\n');
  }
  return s;
}

class FavouriteTree : public uitest::SheetTest {
 protected:
  void SetUp() override {
    SheetTest::SetUp();
    // The Edit favourites dialog's rows, for the test through its procedure.
    static WndInfo* list[1];
    list[0] = uiWndInfoByDlgNo[31];
    useColourModel(edits(), list, 1);
    PRINTER_DEFAULTSW access{nullptr, nullptr, PRINTER_ALL_ACCESS};
    ASSERT_TRUE(OpenPrinterW((LPWSTR)u"C35", &full_, &access));
    ui_.hPrinter = full_;
    ASSERT_EQ(uiUedAllocUserSelWorkArea(&ui_), 1);
    dlg_ = CreateDialogParamW(resource_get_hInstance(), MAKEINTRESOURCEW(930), nullptr, uitest::plainProc, 0);
    ASSERT_NE(dlg_, nullptr);
    attachTable(dlg_);
    ASSERT_NE(uiTabGetUiLParamTblPtr(dlg_), nullptr);
    LPVOID dm = nullptr;
    ASSERT_EQ(uiGetDdmPrtDataByHDlg(dlg_, &dm, &pd_), 1);
    tree_ = CreateWindowExW(WS_EX_CLIENTEDGE, WC_TREEVIEWW, u"", WS_CHILD | WS_VISIBLE | TVS_HASLINES, 0, 0,
                            200, 200, dlg_, (HMENU)(INT_PTR)UI_UED_TREE, nullptr, nullptr);
    ASSERT_NE(tree_, nullptr);
    fav_.assign(rec_.dm(), rec_.dm() + USERSEL_DEVMODE_SIZE);
  }
  virtual dddqtest::Edits edits() { return treeEdits(); }
  void TearDown() override {
    uiUedFreeUserSelWorkArea(&ui_);
    ui_.hPrinter = printer_;
    if (full_) ClosePrinter(full_);
    SheetTest::TearDown();
  }
  // The favourite's DEVMODE, and the page's working printer data for the
  // settings kept there.
  void set(WORD id, DWORD value) {
    WORD type = 0;
    DWORD size = 0;
    DWORD_PTR old = 0;
    LPVOID pd = id >= 0x1000 ? pd_ : nullptr;
    ASSERT_EQ(ddm_GetValue(id, fav_.data(), pd, &type, &size, &old), 0) << id;
    ASSERT_EQ(ctl_SetDDMValue(fav_.data(), pd, id, type, value), 0) << id;
  }
  void setText(WORD id, LPCWSTR text) {
    LPVOID pd = id >= 0x1000 ? pd_ : nullptr;
    ASSERT_EQ(ctl_SetDDMValue(fav_.data(), pd, id, 6, (DWORD_PTR)text), 0) << id;
  }
  Lines show(CdddHandle* cddd = nullptr) {
    EXPECT_EQ(uiDispFavoriteTree(&ui_, dlg_, cddd, fav_.data(), 0, UI_UED_TREE), 1);
    return treeLines(tree_);
  }
  HWND dlg_ = nullptr, tree_ = nullptr;
  HANDLE full_ = nullptr;
  LPVOID pd_ = nullptr;
  std::vector<BYTE> fav_;
};

TEST_F(FavouriteTree, TheModelsDefaultsShowTheGroupsWithoutMarks) {
  Lines lines = show();
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines[0], u"Paper");
  EXPECT_TRUE(has(lines, u"  Print type : Normal print")) << narrow(lines);
  EXPECT_TRUE(has(lines, u"  Orientation : Portrait"));
  EXPECT_TRUE(has(lines, u"Output"));
  EXPECT_TRUE(has(lines, u"Graphics"));
  EXPECT_TRUE(has(lines, u"  Colour mode : Colour"));
  EXPECT_TRUE(has(lines, u"Details"));
  // A function's name is cut at its line feed; no stamp is named.
  EXPECT_TRUE(has(lines, u"  Margins and print position")) << narrow(lines);
  // The model's defaults carry no mark.
  for (const auto& l : lines) EXPECT_EQ(l.find(u'*'), std::u16string::npos) << narrow({l});
  EXPECT_TRUE(has(lines, u"Stamp settings"));
  EXPECT_FALSE(has(lines, u"  Stamp"));
  // The paper margins need setting 387 to differ from its default.
  EXPECT_TRUE(has(lines, u"      Use paper margins : Off")) << narrow(lines);
  EXPECT_FALSE(has(lines, u"      Margins per paper"));
}

TEST_F(FavouriteTree, ChangedSettingsAreMarkedAndTenthsShowWhole) {
  set(16, 2);        // duplex
  set(0x10B, 1);     // binding margin with its width and offset
  set(0x10C, 150);   // 268
  set(0x10D, 5);     // 269
  set(321, 2);       // booklet
  set(0x144, 1234);  // 324
  setText(297, u"DRAFT");
  Lines lines = show();
  EXPECT_TRUE(has(lines, u"  *2-sided printing : Long edge")) << narrow(lines);
  const Lines margin = under(lines, u"    Binding margin");
  EXPECT_EQ(margin,
            (Lines{u"      *Margin : On", u"      *Binding width : 15", u"      *Binding offset : 0"}))
      << narrow(lines);
  EXPECT_EQ(under(lines, u"    *Page composition : Booklet"), (Lines{u"      *Booklet gutter : 123"}))
      << narrow(lines);
}

TEST_F(FavouriteTree, NumbersKeptInTenthsShowWhole) {
  FavTreeContext ctx{&ui_, dlg_, tree_, h_, fav_.data(), pd_, uiGetDlgHInst(dlg_), 0};
  const struct {
    INT heading;
    WORD id, type;
    DWORD stored;
    std::u16string line;
  } cases[] = {
      {0, 0x10C, DDMT_WORD, 150, u"*Binding width : 15"},
      {0, 0x10D, DDMT_WORD, 9, u"*Binding offset : 0"},
      {0, 0x137, DDMT_INT, 455, u"*Stamp angle : 45"},
      {0, 0x144, DDMT_WORD, 1234, u"*Booklet gutter : 123"},
      {0, 0x72A, DDMT_WORD, 150, u"*Insert positions : 150"},  // shown as stored
      {0, 0x10C, DDMT_WORD, 0, u"Binding width : 0"},
      {5134, 0x10B, DDMT_WORD, 1, u"*Margin : On"},  // the heading names the line
  };
  for (const auto& c : cases) {
    const UserDevmodeRow row{c.heading, c.id, nullptr};
    WCHAR out[FAVTREE_LINE_CCH] = {};
    EXPECT_EQ(local_CreateSubDispString(&ctx, &row, c.id, c.type, c.stored, out), FAVTREE_INSERT) << c.id;
    EXPECT_EQ(std::u16string(out), c.line);
  }
  // A setting the device data does not name makes no line.
  const UserDevmodeRow unnamed{0, 0x14F, nullptr};
  WCHAR out[FAVTREE_LINE_CCH] = {};
  EXPECT_EQ(local_CreateSubDispString(&ctx, &unnamed, 0x14F, DDMT_WORD, 1, out), 0);
  // The colour-matching intent shows only where the system offers image
  // colour management.
  const Lines graphics = under(show(), u"Graphics");
  EXPECT_EQ(has(graphics, u"  Colour matching : Pictures"), local_subDispICMIntent() == 1)
      << narrow(graphics);
}

TEST_F(FavouriteTree, DisplayNamesStopAtTheirFirstLineFeed) {
  const struct {
    LPCWSTR name;
    INT result;
    std::u16string shown;
  } cases[] = {{u"Scale\nof the page", 1, u"Scale"}, {u"!Hidden", 0, u""}, {u"", 1, u""}, {nullptr, 0, u""}};
  for (const auto& c : cases) {
    WCHAR out[8] = {u'x'};
    EXPECT_EQ(local_RemakeDspFncName(c.name, out, 8), c.result);
    EXPECT_EQ(std::u16string(out), c.shown);
  }
  WCHAR small[4];
  EXPECT_EQ(local_RemakeDspFncName(u"Colour", small, 4), 1);
  EXPECT_EQ(std::u16string(small), u"Col");
}

TEST_F(FavouriteTree, TheStampGroupFollowsTheShownStamp) {
  setText(297, u"Logo");
  setText(0x741, u"C:\\logo.bmp");
  Lines bitmap = show();
  const Lines group = under(bitmap, u"  Stamp");
  EXPECT_TRUE(has(group, u"    *Bitmap file : C:\\logo.bmp")) << narrow(bitmap);
  EXPECT_FALSE(has(group, u"    Stamp text : "));
  // The next favourite names a text stamp: its own group, not the bitmap's.
  setText(297, u"DRAFT");
  setText(0x741, u"");
  setText(0x12B, u"DRAFT COPY");
  set(0x12D, 0x00FF0000);
  set(0x508, 1);  // repeated: no position
  set(0x12F, 258);
  setText(0x131, u"Test Face Sans");
  Lines text = show();
  const Lines stamp = under(text, u"  Stamp");
  EXPECT_TRUE(has(stamp, u"    *Stamp text : DRAFT COPY")) << narrow(text);
  EXPECT_FALSE(has(stamp, u"    *Bitmap file : C:\\logo.bmp"));
  EXPECT_FALSE(has(stamp, u"    *Stamp position : 258"));
  StampInfo def{};
  SetValueStampInfo(&def, &DefaultStampValue);
  EXPECT_TRUE(has(stamp, u"    *Font : Test Face Sans")) << narrow(text);
  const auto mark = [&](int shift, DWORD now) { return ((def.crColor >> shift) & 0xFF) != now ? u"*" : u""; };
  EXPECT_EQ(under(text, u"    Colour"), (Lines{std::u16string(u"      ") + mark(0, 0) + u"R : 0",
                                               std::u16string(u"      ") + mark(8, 0) + u"G : 0",
                                               std::u16string(u"      ") + mark(16, 255) + u"B : 255"}))
      << narrow(text);
  set(0x508, 0);
  setText(0x131, def.lfFont.lfFaceName);
  text = show();
  EXPECT_TRUE(has(text, u"    *Stamp position : 258")) << narrow(text);
  EXPECT_TRUE(has(text, u"    Font : " + std::u16string(def.lfFont.lfFaceName))) << narrow(text);
}

TEST_F(FavouriteTree, PasswordsShowAsOneStarPerCharacter) {
  set(334, 1);  // secure print
  setText(0x1409, u"ann");
  setText(0x140A, u"1234");
  Lines lines = show();
  EXPECT_EQ(under(lines, u"  *Print type : Secure print"),
            (Lines{u"    *User ID : ann", u"    *Password : ****"}))
      << narrow(lines);
  setText(0x140A, u"");
  EXPECT_TRUE(has(show(), u"    Password : "));
  // A model that keeps the password encoded shows the decoded length.
  ui_.dwCaps[0] |= 0x40000000;
  LPWSTR encoded = nullptr;
  ASSERT_EQ(uiEncodeOrDecodeData(1, u"secret7", &encoded), 1);
  setText(0x1427, encoded);
  GlobalFree(encoded);
  lines = show();
  EXPECT_TRUE(has(lines, u"    Password : *******")) << narrow(lines);
  // Box print: the box password is masked the same way.
  ui_.dwCaps[0] = 0;
  set(334, 3);
  setText(0x1B3, u"12");
  setText(0x1B4, u"9876");
  lines = show();
  EXPECT_EQ(under(lines, u"  *Print type : Store in box"),
            (Lines{u"    *Box number : 12", u"    *Box password : ****"}))
      << narrow(lines);
  for (const auto& l : lines) EXPECT_EQ(l.find(u"9876"), std::u16string::npos);
}

TEST_F(FavouriteTree, ProfilesAndInsertPositions) {
  struct Case {
    DWORD monitorOn, imageOn, imageDefault;
    std::u16string monitor, image;
  } cases[] = {
      {0, 0, 0, u"Monitor profile : None", u"Image profile : None"},
      {1, 1, 0, u"*Monitor profile : mon.icm", u"Image profile : img.icm"},
      {0, 1, 1, u"Monitor profile : None", u"*Image profile : Default profile"},
  };
  setText(0x728, u"mon.icm");
  setText(0x729, u"img.icm");
  for (const auto& c : cases) {
    set(0x517, c.monitorOn);
    set(0x518, c.imageOn);
    set(0x519, c.imageDefault);
    const Lines profiles = under(show(), u"  Colour profiles");
    EXPECT_EQ(profiles, (Lines{u"    " + c.monitor, u"    " + c.image})) << narrow(profiles);
  }
  set(0x72A, 3);
  set(0x72B, 7);
  EXPECT_TRUE(has(under(show(), u"  Covers and inserts"), u"    *Insert positions : 3,7"));
}

TEST_F(FavouriteTree, ScaleShowsTheDefaultWithoutApplicationScaling) {
  set(11, 50);
  set(0x52C, 0);
  EXPECT_TRUE(has(under(show(), u"  Other settings"), u"    Scale : 100"));
  set(0x52C, 1);
  EXPECT_TRUE(has(under(show(), u"  Other settings"), u"    *Scale : 50"));
}

TEST_F(FavouriteTree, LinesAreCutToTheBuffer) {
  setText(297, u"DRAFT");
  std::u16string folder(127, u'f');
  setText(0x725, folder.c_str());
  const Lines lines = show();
  const std::u16string prefix = u"  *" + std::u16string(200, u'N') + u" : ";
  auto it = std::find_if(lines.begin(), lines.end(), [&](const auto& l) { return l.rfind(prefix, 0) == 0; });
  ASSERT_NE(it, lines.end()) << narrow(lines);
  EXPECT_EQ(it->size(), 2u + FAVTREE_LINE_CCH - 1);
}

TEST_F(FavouriteTree, PaperMarginsOfTheFavouriteOrTheDefault) {
  set(0x183, 1);
  set(7, 1);
  // Slot 5 keeps its own margins for A4 (UI order), the other papers none.
  DWORD user = 1;
  ASSERT_EQ(SaveCurrentUserUserSel(full_, 5, fav_.data(), u"Margins", u"", &user), 1);
  const LONG a4[4] = {10, 20, 30, 40};
  ASSERT_EQ(SaveCurrentUserUserSelPpMgnbyPaperID(full_, 5, 1, u"9", a4), 1);
  ASSERT_EQ(uiDispFavoriteTree(&ui_, dlg_, nullptr, nullptr, 5, UI_UED_TREE), 1);
  const Lines lines = treeLines(tree_);
  const Lines papers = under(lines, u"      Margins per paper");
  ASSERT_FALSE(papers.empty()) << narrow(lines);
  EXPECT_EQ(papers[0], u"        A3");
  EXPECT_EQ(under(papers, u"        A3"),
            (Lines{u"          Top margin : 4.6", u"          Bottom margin : 4.6",
                   u"          Left margin : 4.6", u"          Right margin : 4.6"}));
  EXPECT_EQ(under(papers, u"        A4"),
            (Lines{u"          *Top margin : 4.0", u"          *Bottom margin : 3.0",
                   u"          *Left margin : 1.0", u"          *Right margin : 2.0"}))
      << narrow(papers);
  EXPECT_TRUE(has(papers, u"        User defined 20"));
}

TEST_F(FavouriteTree, AMissingFavouriteLeavesTheTreeEmpty) {
  show();
  ASSERT_GT(SendMessageW(tree_, TVM_GETCOUNT, 0, 0), 0);
  EXPECT_EQ(uiDispFavoriteTree(&ui_, dlg_, nullptr, nullptr, 17, UI_UED_TREE), 0);
  EXPECT_EQ(SendMessageW(tree_, TVM_GETCOUNT, 0, 0), 0);
}

}  // namespace

namespace {

// A name beginning with "!" hides its row with the row's children.
class FavouriteTreeHidden : public FavouriteTree {
 protected:
  dddqtest::Edits edits() override {
    return treeEdits({{"name: Stamp settings", "name: \"!Stamp settings\""},
                      {"name: Orientation", "name: \"!Orientation\""}});
  }
};

TEST_F(FavouriteTreeHidden, TheRowAndItsChildrenAreLeftOut) {
  setText(297, u"DRAFT");
  setText(0x12B, u"DRAFT COPY");
  const Lines lines = show();
  EXPECT_TRUE(has(lines, u"  Print type : Normal print")) << narrow(lines);
  for (const auto& l : lines) {
    EXPECT_EQ(l.find(u"Orientation"), std::u16string::npos) << narrow(lines);
    EXPECT_EQ(l.find(u"DRAFT COPY"), std::u16string::npos) << narrow(lines);
  }
}

// The graphics group follows the printer of each display.
TEST_F(FavouriteTree, AColourPrinterAfterAMonochromeOneShowsTheColourGroup) {
  std::string dir = compile("ombrc35", treeEdits({{"  color: 2\n", "  color: 1\n"}}));
  CdddHandle* mono = open(install("C35MONO", "ombrc35.ddd", {dir + "/ombrc35.ddd", sample("ombrstr.dll")}));
  ASSERT_NE(mono, nullptr);
  const Lines grey = show(mono);
  EXPECT_FALSE(has(under(grey, u"Graphics"), u"  Colour mode : Colour")) << narrow(grey);
  const Lines colour = show();
  EXPECT_TRUE(has(under(colour, u"Graphics"), u"  Colour mode : Colour")) << narrow(colour);
  EXPECT_TRUE(has(colour, u"  Colour profiles"));
}

}  // namespace

namespace {

// The Edit favourites dialog through its own procedure: the tree replaces
// the placeholder and shows the selected favourite.
TEST_F(FavouriteTree, PictureOfTheEditDialogWithItsTree) {
  DestroyWindow(tree_);
  auto* area = static_cast<UserSelWorkArea*>(ui_.pUserSelWorkArea);
  const struct {
    LPCWSTR name;
    DWORD flag;
    WORD slot;
  } favourites[] = {{u"Standard", 0, 1}, {u"Draft A3", 1, 3}};
  set(8, 8);
  set(16, 2);
  setText(297, u"DRAFT");
  setText(0x12B, u"DRAFT");
  for (const auto& f : favourites) {
    auto* e = static_cast<UserSelInfo*>(GlobalAlloc(GPTR, sizeof(UserSelInfo)));
    std::copy_n(f.name, std::char_traits<char16_t>::length(f.name), e->szName);
    e->pComment = static_cast<LPWSTR>(GlobalAlloc(GPTR, 2));
    e->dwFlag = f.flag;
    e->wSlot = f.slot;
    uiComChainListAdd(area->pList, 0, 0, e);
    ASSERT_EQ(
        SaveCurrentUserUserSel(full_, f.slot, f.slot == 1 ? rec_.dm() : fav_.data(), f.name, u"", &f.flag),
        1);
  }
  WORD list[28] = {1, 3, 0};
  ASSERT_EQ(SaveCurrentUserUserInfo(full_, list), 1);
  area->iListPos = 1;
  SettingData s{rec_.dm(), rec_.pd()};
  LParamTbl* table = uiLParamMakeLParamTbl(nullptr, &ui_, &s, nullptr);
  ASSERT_NE(table, nullptr);
  HWND dlg = CreateDialogParamW(resource_get_hInstance(), MAKEINTRESOURCEW(930), nullptr, uiDlgUserEdit,
                                (LPARAM)table);
  ASSERT_NE(dlg, nullptr);
  dialogs_.push_back(dlg);
  HWND tree = GetDlgItem(dlg, UI_UED_TREE);
  ASSERT_NE(tree, nullptr);
  Lines lines = treeLines(tree);
  EXPECT_TRUE(has(lines, u"  *2-sided printing : Long edge")) << narrow(lines) << plat_DumpWindow(dlg);
  // The groups open for the picture.
  for (HTREEITEM i = (HTREEITEM)SendMessageW(tree, TVM_GETNEXTITEM, TVGN_ROOT, 0); i;
       i = (HTREEITEM)SendMessageW(tree, TVM_GETNEXTITEM, TVGN_NEXT, (LPARAM)i))
    SendMessageW(tree, TVM_EXPAND, TVE_EXPAND, (LPARAM)i);
  std::string folder = ombrtest::buildDir() + "/test-pictures/favourites";
  std::filesystem::create_directories(folder);
  const std::string path = folder + "/edit-930-tree.png";
  ASSERT_TRUE(plat_WriteWindowPicture(dlg, path.c_str()));
  ombrtest::Picture picture;
  ASSERT_TRUE(ombrtest::readPng(path, picture));
  EXPECT_GT(picture.width, 300);
  // The built-in favourite's tree has no marks.
  SendDlgItemMessageW(dlg, UI_UED_LIST, LB_SETCURSEL, 0, 0);
  SendMessageW(dlg, WM_COMMAND, MAKEWPARAM(UI_UED_LIST, LBN_SELCHANGE), (LPARAM)GetDlgItem(dlg, UI_UED_LIST));
  lines = treeLines(tree);
  EXPECT_TRUE(has(lines, u"  2-sided printing : Off")) << narrow(lines);
  // Cancel frees the list's items.
  SendMessageW(dlg, WM_COMMAND, MAKEWPARAM(1091, BN_CLICKED), (LPARAM)GetDlgItem(dlg, 1091));
}

}  // namespace
