// Favourites files written from and read into the per-user store of the
// colour sample model.
#include "usersel_file.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "cddd/cddd.h"
#include "defaults/cdm_defaults.h"
#include "favorite/favorite.h"
#include "machine_fixture.h"
#include "plat/control.h"
#include "plat/file.h"
#include "plat/profile.h"
#include "settings/ddm_access.h"

namespace {

using Devmode = std::vector<BYTE>;

// The meaning of an item number depends on the version passed along: with version 0 item 1281 is
// setting 8201, with 0x5002 it stays 1281. An expected id of 0 marks an item that must be refused.
TEST(FavouriteItemNumbers, ConvertBothWays) {
  struct Case {
    WORD item, version, id;
  } cases[] = {
      {5, 0, 5},          {289, 0, 1832},     {290, 0, 1833},
      {337, 0, 1829},     {378, 0, 1830},     {415, 0, 1834},
      {434, 0, 1853},     {4097, 0, 448},     {4105, 0, 458},
      {449, 0, 1281},     {500, 0, 1335},     {967, 0, 1354},
      {513, 0, 1793},     {552, 0, 1858},     {554, 0, 1862},
      {769, 0, 4097},     {1026, 0, 1333},    {1281, 0, 8201},
      {1555, 0, 5948},    {448, 0x5002, 448}, {1281, 0x5002, 1281},
      {449, 0x5002, 449}, {448, 0, 0},        {26, 0, 0},
      {4113, 0, 0},       {962, 0, 0},        {0, 0, 0},
  };
  for (const Case& c : cases) {
    // Starts at 77, so a refused item has to overwrite it with 0.
    WORD id = 77;
    EXPECT_EQ(local_ConvertDmaIDtoFuncID(c.item, &id, c.version), c.id ? 1 : 0) << c.item;
    EXPECT_EQ(id, c.id) << c.item;
  }
  WORD item = 0;
  EXPECT_EQ(local_ConvertFuncIDtoDmaID(1832, &item), 1);
  EXPECT_EQ(item, 289);
  EXPECT_EQ(local_ConvertFuncIDtoDmaID(1858, &item), 1);
  EXPECT_EQ(item, 552);
  // Settings without an item number in the file format. The export test below sets 1349 to see
  // that such a setting does not stop the writing.
  for (WORD none : {1349, 1353, 1355, 1376, 1854})
    EXPECT_EQ(local_ConvertFuncIDtoDmaID(none, &item), 0) << none;
}

// The letter picks the number and the separator ends it, or the end of the text does, as for B40.
// A missing letter, a non-number and a value beyond a LONG, such as 99999999999, are refused.
TEST(FavouriteMarginText, NumberAfterItsLetter) {
  LONG v = 9;
  EXPECT_EQ(local_CheckFilePaperMarginValue(u"L10,R-20,T30,B40", u'R', u',', &v), 1);
  EXPECT_EQ(v, -20);
  EXPECT_EQ(local_CheckFilePaperMarginValue(u"L10,R-20,T30,B40", u'B', u',', &v), 1);
  EXPECT_EQ(v, 40);
  EXPECT_EQ(local_CheckFilePaperMarginValue(u"L10,Rx,T30", u'R', u',', &v), 0);
  EXPECT_EQ(v, 0);
  EXPECT_EQ(local_CheckFilePaperMarginValue(u"L10", u'T', u',', &v), 0);
  EXPECT_EQ(local_CheckFilePaperMarginValue(u"L99999999999", u'L', u',', &v), 0);
}

// Sets up a colour printer whose default settings are stored as favourite 1, the one an export is
// compared with. By default the helpers export with slot 3 and import into slot 5, so what is
// found in slot 5 comes from the import.
class FavouriteFile : public ombrtest::MachineTest {
 protected:
  void SetUp() override {
    MachineTest::SetUp();
    ddm_AccessUseLinked(TRUE);
    ASSERT_TRUE(ombrtest::installColourPrinter(&h_));
    cddd_ = cddd_Open(h_);
    ASSERT_NE(cddd_, nullptr);
    base_ = Devmode(USERSEL_DEVMODE_SIZE, 0);
    cdm_SetDefaultDevmode(cddd_, base_.data(), nullptr, u"Printer");
    DWORD flag = 0;
    ASSERT_EQ(SaveCurrentUserUserSel(h_, 1, base_.data(), u"Standard", u"", &flag), 1);
    // The profile functions create a missing file but not a missing directory.
    ASSERT_TRUE(CreateDirectoryW(u"C:\\cfg", nullptr));
    wpath_ = u"C:\\cfg\\fav.ini";
    path_ = plat_HostPath(wpath_.c_str());
  }
  void TearDown() override {
    // The device data was opened from the printer handle and is closed before it. Either may be
    // null if the setup stopped early.
    if (cddd_) cddd_Close(cddd_);
    if (h_) ClosePrinter(h_);
    ddm_AccessUseLinked(FALSE);
    MachineTest::TearDown();
  }
  // The value starts at 0 because narrower settings need not fill all of it. For a text setting it
  // holds a pointer, which text() reads as a string.
  static DWORD_PTR get(Devmode& dm, WORD id) {
    WORD type = 0;
    DWORD size = 0;
    DWORD_PTR v = 0;
    EXPECT_EQ(ddm_GetValue(id, dm.data(), nullptr, &type, &size, &v), 0) << id;
    return v;
  }
  static std::u16string text(Devmode& dm, WORD id) { return (LPCWSTR)get(dm, id); }
  // Looks up the type first, because the value must be passed in the width the setting has: a byte
  // for type 8, a WORD up to type 3, otherwise a DWORD. Texts, type 6, have to go through
  // setText().
  static void set(Devmode& dm, WORD id, DWORD v) {
    WORD type = 0;
    DWORD size = 0;
    DWORD_PTR old = 0;
    ASSERT_EQ(ddm_GetValue(id, dm.data(), nullptr, &type, &size, &old), 0) << id;
    ASSERT_NE(type, 6) << id;
    WORD w = (WORD)v;
    BYTE b = (BYTE)v;
    const void* p = type == 8 ? (const void*)&b : type <= 3 ? (const void*)&w : (const void*)&v;
    ASSERT_EQ(CoreDDM_SetValue(dm.data(), nullptr, id, type, p), 0) << id;
  }
  static void setText(Devmode& dm, WORD id, const std::u16string& t) {
    LPCWSTR p = t.c_str();
    // The size is in bytes and includes the terminator, so "4711" is passed as 10. The value
    // passed is the address of the string pointer, not the string.
    ASSERT_EQ(ddm_SetValue(id, dm.data(), nullptr, 6, (DWORD)(t.size() + 1) * 2, &p), 0) << id;
  }
  std::string file() {
    std::ifstream in(path_, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  std::vector<std::u16string> sections() {
    std::vector<WCHAR> buf(8192);
    GetPrivateProfileSectionNamesW(buf.data(), (DWORD)buf.size(), wpath_.c_str());
    std::vector<std::u16string> out;
    // The names follow one another, each with its own terminator, and an empty name ends the list.
    // "Header" therefore moves the pointer on by 7.
    for (LPCWSTR p = buf.data(); *p; p += out.back().size() + 1) out.emplace_back(p);
    return out;
  }
  void put(LPCWSTR section, LPCWSTR key, LPCWSTR value) {
    ASSERT_TRUE(WritePrivateProfileStringW(section, key, value, wpath_.c_str()));
  }
  // Keeps the name and comment in members, also after a refused import, so that the tests can look
  // at them next to the result.
  INT import(Devmode& out, int slot = 5) {
    WCHAR name[USERSEL_NAME_CCH] = {}, comment[USERSEL_COMMENT_CCH] = {};
    INT r = local_CheckUserSelFile(h_, cddd_, base_.data(), wpath_.c_str(), slot, out.data(), name, comment);
    name_ = name;
    comment_ = comment;
    return r;
  }
  INT exportFav(Devmode& fav, LPCWSTR comment = u"", int slot = 3) {
    return local_saveUserSelFile(h_, cddd_, fav.data(), u"Draft A3", comment, slot, wpath_.c_str());
  }
  HANDLE h_ = nullptr;
  CdddHandle* cddd_ = nullptr;
  Devmode base_;
  std::string path_;
  std::u16string wpath_, name_, comment_;
};

TEST_F(FavouriteFile, EqualToSlotOneWritesHeaderAndCommentOnly) {
  Devmode fav = base_;
  setText(fav, 297, u"");
  ASSERT_EQ(exportFav(fav, u"one\r\ntwo\r\nthree"), 1);
  // No setting differs from favourite 1, so no numbered section is written.
  EXPECT_EQ(sections(), (std::vector<std::u16string>{u"Header", u"Sel Comment"}));
  EXPECT_EQ(GetPrivateProfileIntW(u"Header", u"FavoriteFileVersion", 0, wpath_.c_str()), 100u);
  EXPECT_EQ(GetPrivateProfileIntW(u"Sel Comment", u"Num", 0, wpath_.c_str()), 3u);
  // 3+2+3+2+5 characters with the line breaks, plus the terminator, make 16.
  EXPECT_EQ(GetPrivateProfileIntW(u"Sel Comment", u"Size", 0, wpath_.c_str()), 16u);
  LPWSTR joined = local_CheckUserSelFileString(u"Sel Comment", wpath_.c_str());
  ASSERT_NE(joined, nullptr);
  EXPECT_EQ(std::u16string(joined), u"one\r\ntwo\r\nthree");
  GlobalFree(joined);
}

TEST_F(FavouriteFile, ExportLeavesOutPasswordsMachineSettingsAndUncarriedOnes) {
  Devmode fav = base_;
  setText(fav, 436, u"4711");
  setText(fav, 1858, u"x4711");
  set(fav, 1349, 1);  // no item number: left out, the rest still written
  set(fav, 16, 2);    // duplex, after it in table order? written either way
  set(fav, 295, 4);
  setText(fav, 1, u"Another printer");
  // Stamp fields differ but the favourite names no stamp.
  setText(fav, 297, u"");
  set(fav, 0x12c, 3);
  ASSERT_EQ(exportFav(fav), 1);
  std::string body = file();
  EXPECT_EQ(body.find("4711"), std::string::npos);
  EXPECT_EQ(body.find("Another printer"), std::string::npos);
  auto s = sections();
  // Sections are named by item number, not by setting id: setting 1858 would appear as 552. 300 is
  // 0x12c, the stamp field set above.
  for (const char16_t* absent : {u"436", u"552", u"1", u"300"})
    EXPECT_EQ(std::find(s.begin(), s.end(), absent), s.end()) << (char)absent[0];
  EXPECT_NE(std::find(s.begin(), s.end(), u"16"), s.end());
  EXPECT_NE(std::find(s.begin(), s.end(), u"295"), s.end());
}

TEST_F(FavouriteFile, RoundTripKeepsSettingsNameCommentAndMargins) {
  Devmode fav = base_;
  set(fav, 16, 2);
  set(fav, 295, 4);
  setText(fav, 297, u"CONFIDENTIAL");
  set(fav, 387, 1);
  DWORD flag = 1;
  // The favourite has to be in slot 3 before margins are added to it, since the export takes them
  // from the store and not from the settings passed in.
  ASSERT_EQ(SaveCurrentUserUserSel(h_, 3, fav.data(), u"Draft A3", u"", &flag), 1);
  // The stored order is top, bottom, left, right, while the file writes left, right, top, bottom;
  // hence L130,R140,T110,B120 for these four.
  LONG ui[4] = {110, 120, 130, 140};
  ASSERT_EQ(SaveCurrentUserUserSelPpMgnbyPaperID(h_, 3, (WORD)get(fav, 7), u"9", ui), 1);
  // The number of margin entries is kept apart from the entries and has to be set as well.
  ASSERT_EQ(SaveCurrentUserUserSelPpMgnNum(h_, 3, 1), 1);
  ASSERT_EQ(exportFav(fav, u"a\r\nb\r\nc"), 1);
  WCHAR line[64] = {};
  GetPrivateProfileStringW(u"Paper Margin", u"9", u"", line, 64, wpath_.c_str());
  EXPECT_EQ(std::u16string(line), u"L130,R140,T110,B120");

  // Zero-filled, so whatever is compared below was put there by the import.
  Devmode got(USERSEL_DEVMODE_SIZE, 0);
  ASSERT_EQ(import(got), 1);
  EXPECT_EQ(name_, u"Draft A3");
  EXPECT_EQ(comment_, u"a\r\nb\r\nc");
  EXPECT_EQ(get(got, 16), 2u);
  EXPECT_EQ(get(got, 295), 4u);
  EXPECT_EQ(text(got, 297), u"CONFIDENTIAL");
  // The device name is not carried by the file; it comes from the settings of the importing
  // printer.
  EXPECT_EQ(text(got, 1), text(base_, 1));
  EXPECT_EQ(ddm_CompFavoriteDevmode(fav.data(), got.data(), nullptr), 1);
  // The store holds it as the user's favourite, with its margin.
  Devmode stored(USERSEL_DEVMODE_SIZE, 0);
  WCHAR name[USERSEL_NAME_CCH] = {};
  DWORD kind = 0;
  ASSERT_EQ(LoadCurrentUserUserSel(h_, base_.data(), nullptr, 5, stored.data(), name, nullptr, &kind), 1);
  EXPECT_EQ(kind, 1u);
  EXPECT_EQ(GetCurrentUserUserSelPpMgnNum(h_, 5), 1u);
  HKEY key = nullptr;
  ASSERT_EQ(OpenCurrentUserUserSelPpMgn(h_, &key, 5), 1);
  LONG back[4] = {};
  ASSERT_EQ(GetCurrentUserUserSelPpMgnbyPaperID(h_, key, u"9", (WORD)get(fav, 7), back), 1);
  RegCloseKey(key);
  EXPECT_EQ(std::vector<LONG>(back, back + 4), std::vector<LONG>(ui, ui + 4));
}

TEST_F(FavouriteFile, ImportRefusesWhatTheWriterNeverWrites) {
  // Each row changes one entry of a good file. 70000 does not fit the WORD of setting 16, and Num
  // 4 promises one comment line more than the three written. The last two rows succeed: a bad
  // margin line is dropped without spoiling the import.
  struct Case {
    const char* what;
    LPCWSTR section, key, value;
    int result;
  } cases[] = {
      {"plain", nullptr, nullptr, nullptr, 1},
      {"another model", u"Header", u"Model Name", u"Some other model", 0},
      {"printer-data setting", u"769", u"Data", u"1", 0},
      {"password", u"436", u"Size", u"5", 0},
      {"device name", u"1", u"Size", u"5", 0},
      {"favourite index", u"442", u"Data", u"3", 0},
      {"unknown item", u"26", u"Data", u"3", 0},
      {"not a number", u"16x", u"Data", u"2", 0},
      {"value beyond its width", u"16", u"Data", u"70000", 0},
      {"value not a number", u"16", u"Data", u"two", 0},
      {"empty name", u"Header", u"Sel Name", u"", 0},
      {"long name", u"Header", u"Sel Name", u"123456789012345678901234567890123", 0},
      {"bad version", u"Header", u"DDMVersion", u"12a", 0},
      {"old-version item in a current file", u"448", u"Data", u"1", 0},
      {"huge comment size", u"Sel Comment", u"Size", u"2000000000", 0},
      {"comment lines missing", u"Sel Comment", u"Num", u"4", 0},
      {"stray margin line kept out", u"Paper Margin", u"0x9", u"L1,R2,T3,B4", 1},
      {"unknown paper kept out", u"Paper Margin", u"65000", u"L1,R2,T3,B4", 1},
  };
  Devmode fav = base_;
  set(fav, 16, 2);
  for (const Case& c : cases) {
    // Writes the file afresh for each case. A bad entry left from an earlier row would make the
    // last two rows fail.
    ASSERT_EQ(exportFav(fav, u"x\r\ny\r\nz"), 1);
    if (c.section) put(c.section, c.key, c.value);
    // Text entries carry both Num and Size, as the comment section does. With both present the
    // refusal is due to the setting itself and not to an incomplete entry.
    if (c.section && !std::strcmp(c.what, "password")) put(u"436", u"Num", u"1");
    if (c.section && !std::strcmp(c.what, "device name")) put(u"1", u"Num", u"1");
    Devmode got(USERSEL_DEVMODE_SIZE, 0);
    EXPECT_EQ(import(got), c.result) << c.what;
    if (c.result) {
      // Also holds for the plain case, as the exported favourite has no margins of its own.
      EXPECT_EQ(GetCurrentUserUserSelPpMgnNum(h_, 5), 0u) << c.what;
    }
  }
}

TEST_F(FavouriteFile, OldVersionFilesMapTheirOwnNumbers) {
  Devmode fav = base_;
  ASSERT_EQ(exportFav(fav), 1);
  // 20482 is 0x5002. Under that version item 448 is setting 448, whereas the same entry is refused
  // in a file that keeps the current version.
  put(u"Header", u"DDMVersion", u"20482");
  put(u"448", u"Data", u"1");
  Devmode got(USERSEL_DEVMODE_SIZE, 0);
  EXPECT_EQ(import(got), 1);
  // The imported settings keep the version of the file they came from.
  EXPECT_EQ(get(got, 257), 20482u);
}

}  // namespace
