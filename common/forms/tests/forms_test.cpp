/*
 * Checks the form lookups, the match with device-data papers, the module paths, the tray table and
 * the text helpers against an installed printer. The fixture sets up printer "P" from the sample
 * model and adds two forms of its own before each test. These land behind the built-in forms, so
 * the tests address them relative to the form count. TearDown compares the number of live global
 * blocks with the number after setup, so a test must free what the lookups hand out.
 */
#include "forms/forms.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "cddd/cddd.h"
#include "dddquery/ddd_query.h"
#include "forms/helpers.h"
#include "machine_fixture.h"
#include "plat/control.h"
#include "printerdata/testsupport/model_variant.h"

namespace {

class Forms : public ombrtest::MachineTest {
 protected:
  void SetUp() override {
    MachineTest::SetUp();
    install("P", ombrtest::buildDir() + "/share/ombrc35.ddd");
    ASSERT_TRUE(OpenPrinterW((LPWSTR)u"P", &h_, nullptr));
    // Sizes are in micrometres. The four margins differ from one another, so a mix-up of the
    // imageable fields would show.
    FORM_INFO_1W user{FORM_PRINTER, (LPWSTR)u"Custom Big", {200000, 300000}, {5000, 6000, 195000, 294000}};
    ASSERT_TRUE(AddFormW(h_, 1, (LPBYTE)&user));
    // Named like a paper of the sample model.
    FORM_INFO_1W userPaper{FORM_PRINTER, (LPWSTR)u"User defined 1", {100000, 150000}, {0, 0, 100000, 150000}};
    // Added last, so this form has index count and "Custom Big" has count - 1.
    ASSERT_TRUE(AddFormW(h_, 1, (LPBYTE)&userPaper));
    // Taken at the end of the setup, so that blocks held by the installation and the open printer
    // are not counted as leaks.
    liveBefore_ = plat_LiveGlobalBlocks();
  }
  void TearDown() override {
    // Compared before ClosePrinter, because the first count was taken with the printer open.
    EXPECT_EQ(plat_LiveGlobalBlocks(), liveBefore_);
    ClosePrinter(h_);
    MachineTest::TearDown();
  }
  void install(const char* name, const std::string& ddd) {
    // The list of files ends with a null pointer.
    const char* copies[] = {ddd.c_str(), nullptr};
    PlatPrinterSetup s{};
    s.name = name;
    s.driverFile = "OMBRGR.DLL";
    s.dataFile = "ombrc35.ddd";
    s.copyFiles = copies;
    ASSERT_TRUE(plat_InstallPrinter(&s));
  }
  DWORD formCount() {
    FORM_INFO_1W* forms = nullptr;
    DWORD needed = 0, count = 0;
    EXPECT_EQ(MyEnumForms(h_, &forms, &needed, &count), FORM_RESULT_FOUND);
    GlobalFree(forms);
    return count;
  }
  HANDLE h_ = nullptr;
  size_t liveBefore_ = 0;
};

TEST_F(Forms, DatabaseLookupsByIndexAndName) {
  DWORD count = formCount();
  ASSERT_GT(count, 70u);
  LPWSTR name = nullptr;
  EXPECT_EQ(GetDatabaseFormNameByID(h_, 9, &name), FORM_RESULT_FOUND);
  EXPECT_EQ(std::u16string(name), u"A4");
  GlobalFree(name);
  // The lookup clears name before it rejects the index, so the pointer freed above does not stay
  // in it.
  EXPECT_EQ(GetDatabaseFormNameByID(h_, 0, &name), FORM_RESULT_BADARG);
  EXPECT_EQ(GetDatabaseFormNameByID(h_, count + 1, &name), FORM_RESULT_END);
  EXPECT_EQ(name, nullptr);
  // A handle that was not opened makes the enumeration itself fail, which differs from an index
  // past the end.
  EXPECT_EQ(GetDatabaseFormNameByID((HANDLE)(uintptr_t)0x1234, 1, &name), FORM_RESULT_NODATABASE);
  EXPECT_EQ(GetFormNameByID(h_, 0), nullptr);
  LPWSTR last = GetFormNameByID(h_, count - 1);
  EXPECT_EQ(std::u16string(last), u"Custom Big");
  GlobalFree(last);

  EXPECT_TRUE(IsSystemBuiltinPaperID(h_, 9));
  EXPECT_FALSE(IsSystemBuiltinPaperID(h_, count));  // the added form
  EXPECT_FALSE(IsSystemBuiltinPaperID(h_, count + 1));
  EXPECT_FALSE(IsSystemBuiltinPaperID(h_, 0));

  EXPECT_EQ(GetSystemBuiltinPaperID(h_, u"A4"), 9u);
  EXPECT_EQ(GetSystemBuiltinPaperID(h_, u"Letter"), 1u);
  EXPECT_EQ(GetSystemBuiltinPaperID(h_, u"a4"), 0u);  // names compare with case
  EXPECT_EQ(GetSystemBuiltinPaperID(h_, u"Custom Big"), 0u);
  EXPECT_EQ(GetSystemBuiltinPaperID(h_, u"Nothing"), 0u);

  FORM_INFO_1W* rec = nullptr;
  ASSERT_EQ(GetDatabaseFormsByID(h_, count - 1, &rec), FORM_RESULT_FOUND);
  EXPECT_EQ(GlobalSize(rec), FORM_DBRECORD_SIZE);
  // The name lies in the same block as the structure, so the one GlobalFree below releases both.
  EXPECT_EQ((BYTE*)rec->pName, (BYTE*)rec + sizeof(FORM_INFO_1W));
  EXPECT_EQ(std::u16string(rec->pName), u"Custom Big");
  GlobalFree(rec);
  EXPECT_EQ(GetDatabaseFormsByID(h_, count + 1, &rec), FORM_RESULT_END);
  EXPECT_EQ(GetDatabaseFormsByName(h_, u"Nothing", &rec), FORM_RESULT_END);
}

TEST_F(Forms, PaperSizesInTenthsOfAMillimetre) {
  struct Case {
    const char16_t* name;
    DWORD index;
    WORD result;
    std::vector<SHORT> size;
  };
  // "A4" by name and index 9 must agree. For "Custom Big" the left margin of 5000 becomes 50 and
  // the right edge of 195000 becomes 1950. The last three rows cover an unknown name, neither name
  // nor index, and an index past the end.
  for (const Case& c : {Case{u"A4", 0, 1, {2100, 2970, 0, 0, 2100, 2970}},
                        Case{nullptr, 9, 1, {2100, 2970, 0, 0, 2100, 2970}},
                        Case{nullptr, 1, 1, {2159, 2794, 0, 0, 2159, 2794}},
                        Case{u"Custom Big", 0, 1, {2000, 3000, 50, 60, 1950, 2940}},
                        Case{u"Nothing", 0, 2, {}}, Case{nullptr, 0, 10, {}}, Case{nullptr, 5000, 2, {}}}) {
    SCOPED_TRACE(c.index);
    // No expected size holds -1, so a field left unwritten is noticed.
    SHORT size[6] = {-1, -1, -1, -1, -1, -1};
    EXPECT_EQ(form_GetPaperSize(h_, c.name, c.index, size), c.result);
    if (c.result == 1) {
      EXPECT_EQ(std::vector<SHORT>(size, size + 6), c.size);
    }
  }
  SHORT size[6];
  EXPECT_EQ(form_GetPaperSize(nullptr, u"A4", 0, size), FORM_RESULT_BADARG);
}

TEST_F(Forms, FormsMatchDeviceDataPapersByNumberThenByName) {
  // The sample model lists A3 8, A4 9, A5 11, B4 12, B5 13, Letter 1, Legal 5
  // and "User defined 1" ... "User defined 20" from 262 on.
  DWORD count = formCount();
  struct Case {
    DWORD formIndex;
    WORD result, paper;
  };
  for (const Case& c :
       {Case{9, 1, 9}, Case{1, 1, 1}, Case{12, 1, 12},  // "B4 (JIS)": by its number, the names differ
        Case{count, 1, 262},                            // an added form named like a paper of the model
        Case{count - 1, 2, 0},                          // an added form of another name
        Case{3, 2, 0},                                  // Tabloid: not in the device data
        Case{0, 10, 0}, Case{count + 1, 10, 0}}) {
    SCOPED_TRACE(c.formIndex);
    // Starts at a value that no case expects, to prove that the output is cleared on failure.
    WORD paper = 0xFFFF;
    EXPECT_EQ(form_GetPaperIDByFormID(h_, c.formIndex, &paper), c.result);
    EXPECT_EQ(paper, c.paper);
  }
  EXPECT_TRUE(CheckPaperIDinDDD(h_, 262));
  EXPECT_TRUE(CheckPaperIDinDDD(h_, 5));
  // Form 3 is built in, but the model has no paper with that number.
  EXPECT_FALSE(CheckPaperIDinDDD(h_, 3));

  // A built-in form that the device data lists under another number is
  // found by its name.
  std::string ddd =
      ombrtest::compileModelVariant("ombrc35", "\\{name: A5, value: 11,", "{name: A5, value: 311,", root_);
  ASSERT_FALSE(ddd.empty());
  // Reinstalls "P" while h_ stays open; the calls below must see the new data through the old
  // handle.
  install("P", ddd);
  WORD paper = 0;
  // Form 11 is still built in, but no paper has number 11 now. The search by number fails and the
  // name "A5" leads to 311.
  EXPECT_EQ(form_GetPaperIDByFormID(h_, 11, &paper), FORM_RESULT_FOUND);
  EXPECT_EQ(paper, 311);
  EXPECT_FALSE(CheckPaperIDinDDD(h_, 11));

  // Device data that cannot be opened lists no paper.
  std::filesystem::remove(plat_HostPath((plat_DriverDirectory(3) + "ombrc35.ddd").c_str()));
  EXPECT_FALSE(CheckPaperIDinDDD(h_, 9));
  // The form's name can still be read from the spooler; it is the walk over the papers that ends
  // at once.
  EXPECT_EQ(form_GetPaperIDByFormID(h_, 9, &paper), FORM_RESULT_END);
}

TEST_F(Forms, ModulePathsStayInsideTheDriverDirectory) {
  const std::u16string dir = u"C:\\WINDOWS\\system32\\spool\\drivers\\w32x86\\3\\";
  LPWSTR d = MyGetDriverDirectory(h_);
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(std::u16string(d), dir);
  GlobalFree(d);
  // The sample model names its image/colour engine; no module of type 5.
  LPWSTR p = MakeDllFullPath(h_, 4);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(std::u16string(p), dir + u"ombrziv.dll");
  GlobalFree(p);
  EXPECT_EQ(MakeDllFullPath(h_, 5), nullptr);
  EXPECT_EQ(MakeDllFullPath(nullptr, 4), nullptr);

  // Device data naming a module by a path is refused.
  for (std::string bad : {"..\\\\..\\\\evil.dll", "C:evil.dll", "sub/evil.dll", ".."}) {
    // Covers steps to the parent folder, a drive prefix, a subfolder and a bare parent name.
    SCOPED_TRACE(bad);
    std::string ddd = ombrtest::compileModelVariant("ombrc35", "image_engine_library: ombrziv.dll",
                                                    "image_engine_library: \"" + bad + "\"", root_);
    ASSERT_FALSE(ddd.empty());
    install("Variant", ddd);
    HANDLE v = nullptr;
    ASSERT_TRUE(OpenPrinterW((LPWSTR)u"Variant", &v, nullptr));
    EXPECT_EQ(MakeDllFullPath(v, 4), nullptr);
    ClosePrinter(v);
  }
}

TEST_F(Forms, InputBinTable) {
  WORD s[5] = {};
  ASSERT_TRUE(ioBinLib_GetInputBinConfig(0x010A, s));
  EXPECT_EQ(std::vector<WORD>(s, s + 5), (std::vector<WORD>{0x1809, 0x1818, 0x1827, 0x1836, 0x1845}));
  WORD fourth = 0, fifth = 0;
  // 0x180A belongs to the second row of bin 0x010A, which a lookup by bin does not reach.
  ASSERT_TRUE(ioBinLib_GetDimIdByConfigTray(0x180A, &fourth, &fifth));
  EXPECT_EQ(fourth, 0x1837);
  EXPECT_EQ(fifth, 0x1846);
  EXPECT_FALSE(ioBinLib_GetInputBinConfig(0x0004, s));
  EXPECT_FALSE(ioBinLib_GetInputBinConfig(0x0001, nullptr));
  // 0x1810 is a second setting, and only first settings are searched.
  EXPECT_FALSE(ioBinLib_GetDimIdByConfigTray(0x1810, &fourth, &fifth));
  // Every row follows the pattern 0x1801 + i, 0x1810 + i, ...
  const WORD bins[] = {0x0001, 0x0003, 0x0002, 0x0101, 0x0105, 0x0106,
                       0x000B, 0x0109, 0x010A, 0x0108, 0x010C, 0x0111};
  // Row 9 is left out because it is the second row of bin 0x010A.
  const WORD rows[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 10, 11, 12};
  for (size_t i = 0; i < 12; ++i) {
    ASSERT_TRUE(ioBinLib_GetInputBinConfig(bins[i], s));
    // Columns lie 15 apart: bin 0x010A is in row 8, so its second setting is 0x1801 + 15 + 8 =
    // 0x1818.
    for (WORD k = 0; k < 5; ++k) EXPECT_EQ(s[k], 0x1801 + 15 * k + rows[i]);
  }
}

TEST_F(Forms, StringCopiesAndComparison) {
  WCHAR out[8];
  std::fill(std::begin(out), std::end(out), u'#');
  CopyStringW(out, u"abcdef", 4);
  // A count of 4 leaves room for three characters and the terminator; the fifth character must
  // stay untouched.
  EXPECT_EQ(std::u16string(out, 4), std::u16string(u"abc\0", 4));
  EXPECT_EQ(out[4], u'#');
  CopyStringW(out, u"ab", 8);
  EXPECT_EQ(std::u16string(out, 8), std::u16string(u"ab\0\0\0\0\0\0", 8));
  out[0] = u'#';
  CopyStringW(out, u"ab", 0);
  EXPECT_EQ(out[0], u'#');
  EXPECT_EQ(cdmCompareL(5, 5), 0);
  EXPECT_EQ(cdmCompareL(5, 4), 1);
  EXPECT_EQ(cdmCompareL(-5, 4), -1);
  // Subtracting these two would overflow.
  EXPECT_EQ(cdmCompareL(INT32_MIN, INT32_MAX), -1);
}

TEST_F(Forms, AnsiTextsBecomeUtf16) {
  WCHAR out[8];
  std::fill(std::begin(out), std::end(out), u'#');
  // The count of 5 includes the terminator, so four characters are converted.
  EXPECT_EQ(CopyStr2Unicode(out, "caf\xe9 au lait", 5), out);
  EXPECT_EQ(std::u16string(out), u"caf\u00e9");
  EXPECT_EQ(out[5], u'#');
  CopyStr2Unicode(out, "whole", 0);
  EXPECT_EQ(std::u16string(out), u"whole");
  CopyStr2Unicode(out, "", 3);
  EXPECT_EQ(out[0], 0);

  INT written = -1;
  // Three characters of two bytes each; the result counts bytes and includes no terminator.
  EXPECT_EQ(MyMultiByteToUnicode(out, sizeof out, &written, "abc", 3), 6);
  EXPECT_EQ(written, 6);
  EXPECT_EQ(std::u16string(out, 3), u"abc");
  EXPECT_EQ(MyMultiByteToUnicode(out, sizeof out, nullptr, nullptr, 3), 0);
}

}  // namespace
