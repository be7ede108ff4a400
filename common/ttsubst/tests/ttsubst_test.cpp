// TrueType substitution table on the compiled sample models: the default
// built from the font records, the stored "FontSubTable", edits and upgrade.
#include "ttsubst/ttsubst.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "dddquery/testsupport/model_fixture.h"
#include "fault_driver.h"
#include "plat/control.h"
#include "printerdata/printerdata.h"

using dddqtest::wide;

namespace {

// A table as its strings, the final empty one included.
std::vector<std::u16string> strings(LPCWSTR table) {
  std::vector<std::u16string> out;
  if (!table) return out;
  for (;;) {
    std::u16string face = table;
    out.push_back(face);
    if (face.empty()) return out;
    table += face.size() + 1;
    out.push_back(table);
    table += out.back().size() + 1;
  }
}

// A table from its pairs, with the final empty string.
std::u16string tableOf(std::initializer_list<std::u16string> names) {
  std::u16string t;
  for (const auto& n : names) t.append(n).push_back(0);
  t.push_back(0);
  return t;
}

using Strings = std::vector<std::u16string>;

class TTSubst : public dddqtest::ModelTest {
 protected:
  void TearDown() override {
    for (HANDLE p : admin_) ClosePrinter(p);
    ModelTest::TearDown();
  }
  // Printers opened as the administrator's dialog does, with full access.
  HANDLE colour() { return full(u"C35", install("C35", "ombrc35.ddd", {sample("ombrc35.ddd")})); }
  HANDLE mono() {
    return full(u"M28", install("M28", "ombrm28.ddd", {sample("ombrm28.ddd"), sample("ombrm28x.ddd")}));
  }
  HANDLE full(const char16_t* name, HANDLE /*installed*/) {
    PRINTER_DEFAULTSW defaults{nullptr, nullptr, PRINTER_ALL_ACCESS};
    HANDLE p = nullptr;
    EXPECT_TRUE(OpenPrinterW((LPWSTR)name, &p, &defaults));
    admin_.push_back(p);
    return p;
  }
  std::vector<HANDLE> admin_;
  // The stored bytes of "FontSubTable".
  std::u16string stored(HANDLE printer) {
    DWORD size = 0;
    LPVOID data = nullptr;
    if (!qmGetPrinterDataFromRegistry(printer, &size, PD_KIND_FONTSUBTABLE, 0, &data, FALSE))
      return u"(none)";
    std::u16string out((const char16_t*)data, size / 2);
    GlobalFree(data);
    return out;
  }
};

TEST_F(TTSubst, DefaultPairsEachSubstituteWithItsDeviceFont) {
  CdddHandle* h = openColour();
  ASSERT_TRUE(h);
  LPWSTR table = ttsb_DefaultTrueTypeSubstTable(h);
  ASSERT_TRUE(table);
  EXPECT_EQ(strings(table), (Strings{u"Courier New", u"Courier", u"Arial", u"Helvetica", u""}));
  EXPECT_EQ(GlobalSize(table), 1279u);  // the first buffer was enough
  EXPECT_EQ(wide(ttsb_FindTrueTypeSubstTable(table, u"Arial")), u"Helvetica");
  ttsb_FreeTrueTypeSubstTable(table);
  EXPECT_EQ(ttsb_DefaultTrueTypeSubstTable(nullptr), nullptr);
}

TEST_F(TTSubst, DefaultGrowsInStepsAndKeepsTheOrder) {
  // 40 substitutes of 30 characters for the first font: 40 pairs of
  // (31 + 8) characters = 3120 bytes, plus the second font's pair.
  std::string list;
  Strings expected;
  for (int i = 0; i < 40; ++i) {
    char name[40];
    std::snprintf(name, sizeof name, "Substitute face number %07d", i);
    list += (i ? ", \"" : "\"") + std::string(name) + "\"";
    expected.push_back(std::u16string(name, name + std::strlen(name)));
    expected.push_back(u"Courier");
  }
  expected.insert(expected.end(), {u"Lucida Console", u"Letter Gothic", u""});
  CdddHandle* h = openMonoVariant({{R"(substitutes: \[Courier New\])", "substitutes: [" + list + "]"}});
  ASSERT_TRUE(h);
  LPWSTR table = ttsb_DefaultTrueTypeSubstTable(h);
  ASSERT_TRUE(table);
  EXPECT_EQ(strings(table), expected);
  size_t used = 0;
  for (const auto& s : expected) used += (s.size() + 1) * 2;
  // The smallest 1279 + k x 1280 that holds every pair and the terminator.
  size_t size = GlobalSize(table);
  EXPECT_EQ((size - 1279) % 1280, 0u);
  EXPECT_GE(size, used);
  EXPECT_LT(size - 1280, used);
  ttsb_FreeTrueTypeSubstTable(table);
}

TEST_F(TTSubst, NoFontRecordsGiveJustTheTerminator) {
  CdddHandle* h = openMonoVariant(
      {{R"(\nfonts:\n[\s\S]*?\n\n)", "\n\n"}, {R"(fax_sheet_fonts: \[1, 2\])", "fax_sheet_fonts: []"}});
  ASSERT_TRUE(h);
  LPWSTR table = ttsb_DefaultTrueTypeSubstTable(h);
  ASSERT_TRUE(table);
  EXPECT_EQ(strings(table), (Strings{u""}));
  ttsb_FreeTrueTypeSubstTable(table);
}

TEST_F(TTSubst, DefaultFailsWhenMemoryRunsOut) {
  CdddHandle* h = openMono();
  ASSERT_TRUE(h);
  // A first run fills the string buffers the handle keeps until its close.
  ttsb_FreeTrueTypeSubstTable(ttsb_DefaultTrueTypeSubstTable(h));
  int failures = 0;
  ombrtest::runWithAllocationFaults([&](uint32_t) {
    LPWSTR table = ttsb_DefaultTrueTypeSubstTable(h);
    if (table) {
      EXPECT_EQ(strings(table),
                (Strings{u"Courier New", u"Courier", u"Lucida Console", u"Letter Gothic", u""}));
      ttsb_FreeTrueTypeSubstTable(table);
    } else {
      ++failures;
    }
  });
  EXPECT_GT(failures, 0);  // leaks are checked when the test ends
}

TEST_F(TTSubst, StoredTableWinsOverTheDefault) {
  HANDLE p = colour();
  EXPECT_EQ(ttsb_CurrentTrueTypeSubstTableNODEFAULT(p, 0), nullptr);
  LPWSTR current = ttsb_CurrentTrueTypeSubstTable(p, 0);  // nothing stored: the default
  EXPECT_EQ(strings(current), (Strings{u"Courier New", u"Courier", u"Arial", u"Helvetica", u""}));
  ttsb_FreeTrueTypeSubstTable(current);

  std::u16string mine = tableOf({u"Times New Roman", u"Times", u"Arial", u"Univers"});
  ASSERT_TRUE(ttsb_SetTrueTypeSubstTable(p, 0, mine.c_str()));
  EXPECT_EQ(stored(p), mine);  // with its final empty string, nothing after it
  current = ttsb_CurrentTrueTypeSubstTable(p, 0);
  EXPECT_EQ(strings(current), (Strings{u"Times New Roman", u"Times", u"Arial", u"Univers", u""}));
  ttsb_FreeTrueTypeSubstTable(current);

  // A table without pairs is a table: the administrator removed them all.
  std::u16string none = tableOf({});
  ASSERT_TRUE(ttsb_SetTrueTypeSubstTable(p, 0, none.c_str()));
  EXPECT_EQ(stored(p), none);
  current = ttsb_CurrentTrueTypeSubstTable(p, 0);
  EXPECT_EQ(strings(current), (Strings{u""}));
  ttsb_FreeTrueTypeSubstTable(current);
  EXPECT_FALSE(ttsb_SetTrueTypeSubstTable(p, 0, nullptr));
}

TEST_F(TTSubst, EmptyStoredValueCountsAsNone) {
  HANDLE p = colour();
  DWORD zero = 0;
  ASSERT_EQ(SetPrinterDataW(p, (LPWSTR)u"FontSubTableSize", REG_DWORD, (LPBYTE)&zero, sizeof zero),
            ERROR_SUCCESS);
  EXPECT_EQ(ttsb_CurrentTrueTypeSubstTableNODEFAULT(p, 0), nullptr);
  LPWSTR current = ttsb_CurrentTrueTypeSubstTable(p, 0);
  EXPECT_EQ(strings(current), (Strings{u"Courier New", u"Courier", u"Arial", u"Helvetica", u""}));
  ttsb_FreeTrueTypeSubstTable(current);
}

TEST_F(TTSubst, StoredBytesCutShortStillEnd) {
  // Values that lost their end, with an odd length among them: the table
  // handed out ends all the same, and searching it stays inside it.
  HANDLE p = colour();
  const std::u16string full = tableOf({u"Arial", u"Helvetica"});
  for (size_t bytes : {1u, 2u, 9u, 12u, 13u, 28u, 30u, 32u}) {
    SCOPED_TRACE(bytes);
    ASSERT_TRUE(qmSavePrinterDataToRegistry(p, full.data(), (DWORD)bytes, PD_KIND_FONTSUBTABLE, 0));
    LPWSTR table = ttsb_CurrentTrueTypeSubstTableNODEFAULT(p, 0);
    ASSERT_TRUE(table);
    EXPECT_EQ(ttsb_FindTrueTypeSubstTable(table, u"Times"), nullptr);
    LPCWSTR found = ttsb_FindTrueTypeSubstTable(table, u"Arial");
    if (bytes == 28) {
      EXPECT_EQ(wide(found), u"Helvetic");
    } else if (bytes >= 30) {  // the device name lost only its terminator, or nothing
      EXPECT_EQ(wide(found), u"Helvetica");
    } else if (bytes >= 12) {
      EXPECT_TRUE(found);  // "Arial" and its terminator were kept
    }
    LPWSTR edited = ttsb_ModifyTrueTypeSubstTable(table, u"Times", u"Times");
    ASSERT_TRUE(edited);
    EXPECT_EQ(strings(edited).back(), u"");
    ttsb_FreeTrueTypeSubstTable(edited);
    ttsb_FreeTrueTypeSubstTable(table);
  }
}

TEST_F(TTSubst, Find) {
  std::u16string t = tableOf({u"Arial", u"Helvetica", u"Courier New", u"Courier", u"Arial", u"Univers"});
  EXPECT_EQ(wide(ttsb_FindTrueTypeSubstTable(t.c_str(), u"Arial")), u"Helvetica");  // first pair wins
  EXPECT_EQ(ttsb_FindTrueTypeSubstTable(t.c_str(), u"Arial") - t.c_str(), 6);       // points into the table
  EXPECT_EQ(wide(ttsb_FindTrueTypeSubstTable(t.c_str(), u"Courier New")), u"Courier");
  EXPECT_EQ(ttsb_FindTrueTypeSubstTable(t.c_str(), u"arial"), nullptr);      // case counts
  EXPECT_EQ(ttsb_FindTrueTypeSubstTable(t.c_str(), u"Helvetica"), nullptr);  // a device name only
  EXPECT_EQ(ttsb_FindTrueTypeSubstTable(t.c_str(), u"Courier"), nullptr);
  EXPECT_EQ(ttsb_FindTrueTypeSubstTable(t.c_str(), u"Aria"), nullptr);
  EXPECT_EQ(ttsb_FindTrueTypeSubstTable(t.c_str(), u""), nullptr);
  EXPECT_EQ(ttsb_FindTrueTypeSubstTable(nullptr, u"Arial"), nullptr);
  EXPECT_EQ(ttsb_FindTrueTypeSubstTable(t.c_str(), nullptr), nullptr);
}

TEST_F(TTSubst, Modify) {
  const std::u16string two = tableOf({u"Arial", u"Helvetica", u"Courier New", u"Courier"});
  const std::u16string one = tableOf({u"Arial", u"Helvetica"});
  const std::u16string empty = tableOf({});
  // 33 + 33 characters with terminators: exactly the 132 bytes allowed.
  const std::u16string face32(32, u'F'), device32(32, u'D');
  struct Case {
    const char* what;
    const std::u16string& table;
    std::u16string face;
    const char16_t* device;
    Strings expected;  // empty: refused
  } cases[] = {
      {"replace",
       two,
       u"Courier New",
       u"Letter Gothic",
       {u"Arial", u"Helvetica", u"Courier New", u"Letter Gothic", u""}},
      {"remove", two, u"Arial", nullptr, {u"Courier New", u"Courier", u""}},
      {"remove the only pair", one, u"Arial", nullptr, {u""}},
      {"append to empty", empty, u"Arial", u"Helvetica", {u"Arial", u"Helvetica", u""}},
      {"append", one, u"Tahoma", u"Univers", {u"Arial", u"Helvetica", u"Tahoma", u"Univers", u""}},
      {"absent, nothing to remove", two, u"Tahoma", nullptr, strings(two.c_str())},
      {"device name is no face", one, u"Helvetica", u"X", {u"Arial", u"Helvetica", u"Helvetica", u"X", u""}},
      {"longest pair", empty, face32, device32.c_str(), {face32, device32, u""}},
      {"pair too long", empty, face32 + u"F", device32.c_str(), {}},
      {"empty face", one, u"", u"X", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    LPWSTR out = ttsb_ModifyTrueTypeSubstTable(c.table.c_str(), c.face.c_str(), c.device);
    if (c.expected.empty()) {
      EXPECT_EQ(out, nullptr);
      continue;
    }
    ASSERT_TRUE(out);
    EXPECT_NE((const void*)out, (const void*)c.table.c_str());
    EXPECT_EQ(strings(out), c.expected);
    ttsb_FreeTrueTypeSubstTable(out);
  }
  // Only the first of two pairs of a face is changed.
  std::u16string twice = tableOf({u"Arial", u"A", u"Arial", u"B"});
  LPWSTR out = ttsb_ModifyTrueTypeSubstTable(twice.c_str(), u"Arial", nullptr);
  EXPECT_EQ(strings(out), (Strings{u"Arial", u"B", u""}));
  ttsb_FreeTrueTypeSubstTable(out);
  EXPECT_EQ(ttsb_ModifyTrueTypeSubstTable(nullptr, u"Arial", u"X"), nullptr);
  EXPECT_EQ(ttsb_ModifyTrueTypeSubstTable(one.c_str(), nullptr, u"X"), nullptr);
  ttsb_FreeTrueTypeSubstTable(nullptr);
}

TEST_F(TTSubst, UpgradeStoresTheDefaultOnlyWhenNoneIsStored) {
  HANDLE p = mono();
  CdddHandle* h = open(p);
  ASSERT_TRUE(h);
  ASSERT_TRUE(UpgradeTrueTypeSubstTable(p, 0, h));
  EXPECT_EQ(stored(p), tableOf({u"Courier New", u"Courier", u"Lucida Console", u"Letter Gothic"}));

  // An administrator's table survives the next upgrade.
  std::u16string mine = tableOf({u"Arial", u"Courier"});
  ASSERT_TRUE(ttsb_SetTrueTypeSubstTable(p, 0, mine.c_str()));
  EXPECT_TRUE(UpgradeTrueTypeSubstTable(p, 0, h));
  EXPECT_EQ(stored(p), mine);
  EXPECT_TRUE(UpgradeTrueTypeSubstTable(p, 0, nullptr));  // nothing to build
}

TEST_F(TTSubst, UpgradeFailures) {
  HANDLE p = colour();
  EXPECT_FALSE(UpgradeTrueTypeSubstTable(p, 0, nullptr));  // no table and no device data
  CdddHandle* h = open(p);
  ASSERT_TRUE(h);
  plat_FailPrinterDataSetAfter(1);
  EXPECT_FALSE(UpgradeTrueTypeSubstTable(p, 0, h));
  plat_FailPrinterDataSetAfter(0);
  EXPECT_EQ(stored(p), u"(none)");
}

}  // namespace
