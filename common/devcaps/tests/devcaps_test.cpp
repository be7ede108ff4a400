// The capability queries on the compiled sample models and variants of them,
// the colour profile and the directory-service flags.
#include "devcaps/devcaps.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "defaults/cdm_defaults.h"
#include "defaults/testsupport/settings_fixture.h"
#include "devcaps/devcaps_internal.h"
#include "merge/cdm_merge.h"
#include "startup/startup.h"

using settingstest::Buffers;
using settingstest::set;

namespace {

// All three bits, 1 | 2 | 4 = 7: the state in which a handler may use the device data, the DEVMODE
// and the printer data.
constexpr WORD kAll = DEVCAP_HAVE_DDD | DEVCAP_HAVE_DEVMODE | DEVCAP_HAVE_PRINTERDATA;

// Fixture of the capability tests. A test calls `setUp` first (lower case, so the test framework
// does not run it by itself), which fills the handles and `b_`; after that, `set` changes `b_.pd`
// in place and the next `ask` sees the change.
class DevCaps : public settingstest::SettingsTest {
 protected:
  // Closes `admin_` only; `printer_` was entered in `printers_` by `setUp` and is not closed here.
  void TearDown() override {
    // The build is one setting for the whole process, so a test that ended in the NT 4.0 build
    // would otherwise pass it on to the next.
    startup_SetBuild(STARTUP_BUILD_2000);
    // The resource code was given `dll_` in `setUp`, so it has to let go before the library is
    // freed.
    resource_finishToUse();
    if (dll_) FreeLibrary(dll_);
    if (admin_) ClosePrinter(admin_);
    SettingsTest::TearDown();
  }

  // A printer of the model (files in `dir`, or the compiled sample) whose
  // spooler DEVMODE is a bare public one, with the driver's module and
  // resource file beside it; its defaults in b_.
  CdddHandle* setUp(const std::string& model, const std::string& dir = "") {
    // Model "c35" has one data file; any other name installs two, the primary one and its
    // companion ombrm28x.ddd.
    std::vector<std::string> files;
    const std::string primary = model == "c35" ? "ombrc35.ddd" : "ombrm28.ddd";
    files.push_back(dir.empty() ? sample(primary) : dir + "/" + primary);
    if (model != "c35") files.push_back(dir.empty() ? sample("ombrm28x.ddd") : dir + "/ombrm28x.ddd");
    std::vector<const char*> copies;
    // These pointers borrow the text of `files`, which must stay alive and unchanged until the
    // printer is installed. The null added below ends the list, as no count is passed.
    for (const auto& f : files) copies.push_back(f.c_str());
    copies.push_back(nullptr);
    DEVMODEW dm{};
    // Four bytes are the letter and its terminating null, two bytes each.
    std::memcpy(dm.dmDeviceName, u"P", 4);
    dm.dmSpecVersion = 0x401;
    // `dmDriverExtra` stays 0, so the spooler's record has no private part.
    dm.dmSize = sizeof dm;
    PlatPrinterSetup s{};
    s.name = "P";
    s.dataFile = primary.c_str();
    s.copyFiles = copies.data();
    s.devmode = &dm;
    s.devmodeSize = sizeof dm;
    // `live_` grows further down by the global blocks that installing the printer and opening it
    // twice leave allocated.
    size_t before = plat_LiveGlobalBlocks();
    EXPECT_TRUE(plat_InstallPrinter(&s));
    EXPECT_TRUE(OpenPrinterW((LPWSTR)u"P", &printer_, nullptr));
    printers_.push_back(printer_);
    // Adding a form and publishing the directory flags need this access. `printer_` is opened
    // without it, which the directory-service test relies on to see a write refused.
    PRINTER_DEFAULTSW all{nullptr, nullptr, PRINTER_ALL_ACCESS};
    EXPECT_TRUE(OpenPrinterW((LPWSTR)u"P", &admin_, &all));
    live_ += plat_LiveGlobalBlocks() - before;
    const std::string dir8 = plat_DriverDirectory(3);
    // Widens byte by byte, which is right only for an ASCII path. The file name is later appended
    // without a separator, so the directory has to end with one.
    std::u16string dir16(dir8.begin(), dir8.end());
    EXPECT_TRUE(plat_InstallDriverFiles(dir16.c_str(), ombrtest::buildDir().c_str()));
    std::u16string dll = dir16 + u"ombrui.dll";
    // The flag maps the library without running its entry point; only its resources are wanted
    // here.
    dll_ = LoadLibraryExW(dll.c_str(), nullptr, DONT_RESOLVE_DLL_REFERENCES);
    // Ends any earlier use of resources before they are bound to this DLL.
    resource_finishToUse();
    resource_startToUse(dll_, dll.c_str());
    CdddHandle* h = open(printer_);
    // Fills `b_` with the model's defaults, the settings that each later `ask` works on.
    EXPECT_EQ(cdm_SetDefaultDevmode(h, b_.dm.data(), b_.pd.data(), u"P"), 1);
    return h;
  }

  // Goes straight to the table's handlers, past the exported entry. The buffers are passed
  // whatever `flags` says, so a call with fewer bits checks that a handler goes by the bits and
  // not by the pointers.
  DWORD ask(CdddHandle* h, WORD cap, void* out, WORD flags = kAll) {
    return DeviceCapabilitiesCom(printer_, cap, out, flags, b_.dm.data(), b_.pd.data(), h);
  }

  HANDLE printer_ = nullptr, admin_ = nullptr;
  HMODULE dll_ = nullptr;
  Buffers b_;
};

// Names lie in fields of fixed width: entry 1 of width 64 starts at character 64. A name that
// fills its field has no null; `find` then returns npos and the whole field is taken.
std::u16string entry(const std::vector<WCHAR>& names, size_t i, size_t width) {
  std::u16string s(names.data() + i * width, width);
  return s.substr(0, s.find(u'\0'));
}

TEST_F(DevCaps, PapersOfTheSampleWithTheirFormsNumbersAndSizes) {
  CdddHandle* h = setUp("c35");
  // A null output asks for the count alone, from which the buffers below are sized.
  const DWORD n = ask(h, DC_PAPERS, nullptr);
  ASSERT_EQ(n, 27u);
  std::vector<WORD> numbers(n);
  ASSERT_EQ(ask(h, DC_PAPERS, numbers.data()), n);
  // The order is that of the setting's items, not of the numbers: Letter (1) and Legal (5) come
  // last.
  const WORD builtIn[] = {8, 9, 11, 12, 13, 1, 5};
  for (size_t i = 0; i < 7; ++i) EXPECT_EQ(numbers[i], builtIn[i]) << i;
  // Two values per paper, width then length, so paper i is at 2i and 2i + 1; A4, index 1, is read
  // from 2 and 3.
  std::vector<LONG> sizes(2 * n);
  ASSERT_EQ(ask(h, DC_PAPERSIZE, sizes.data()), n);
  EXPECT_EQ(sizes[2], 2100);  // A4
  EXPECT_EQ(sizes[3], 2970);
  std::vector<WCHAR> names(64 * n);
  ASSERT_EQ(ask(h, DC_PAPERNAMES, names.data()), n);
  EXPECT_EQ(entry(names, 1, 64), u"A4");
  // A user-defined paper without a form of its name: number and size 0.
  EXPECT_EQ(numbers[8], 0);
  EXPECT_EQ(sizes[16], 0);
  // The width is in the low word and the length in the high one. Were the papers of size 0
  // counted, the minimum would be 0.
  EXPECT_EQ(ask(h, DC_MINEXTENT, nullptr), (DWORD)MAKELONG(1480, 2100));  // A5
  EXPECT_EQ(ask(h, DC_MAXEXTENT, nullptr), (DWORD)MAKELONG(2970, 4200));  // A3
  // Without the device data or without the settings there is no list.
  EXPECT_EQ(ask(h, DC_PAPERS, nullptr, DEVCAP_HAVE_DDD), DEVCAP_FAILED);
  // The bit for the device data is set but the handle is null: the handler has to refuse this as
  // well.
  EXPECT_EQ(DeviceCapabilitiesCom(printer_, DC_PAPERS, nullptr, kAll, b_.dm.data(), b_.pd.data(), nullptr),
            DEVCAP_FAILED);
}

TEST_F(DevCaps, UserPaperNamedAfterAFormTakesItsNumberAndSize) {
  CdddHandle* h = setUp("c35");
  // Forms are measured in thousandths of a millimetre and the paper list in tenths, so 200000
  // becomes 2000.
  FORM_INFO_1W form{FORM_USER, (LPWSTR)u"Poster 200", {200000, 300000}, {0, 0, 200000, 300000}};
  ASSERT_TRUE(AddFormW(admin_, 1, (LPBYTE)&form));
  DWORD needed = 0, count = 0;
  // The first call only yields the bytes needed; the second fills the buffer and leaves the number
  // of forms in `count`.
  EnumFormsW(printer_, 1, nullptr, 0, &needed, &count);
  std::vector<BYTE> buf(needed);
  ASSERT_TRUE(EnumFormsW(printer_, 1, buf.data(), needed, &needed, &count));
  LPCWSTR name = u"poster 200";  // names of forms compare without regard to case
  // Names the first user-defined slot, index 7 after the seven built-in papers. The text is passed
  // as the address of a pointer to it.
  ASSERT_EQ(ddm_SetValue(0x1729, nullptr, b_.pd.data(), 6, 22, &name), DDM_OK);

  // The function takes no length, so the list must have room for every choice, 27 here.
  std::vector<DevCapPaper> list(27);
  ASSERT_EQ(local_GetDDDPaperInfo(printer_, h, b_.pd.data(), list.data()), 27);
  EXPECT_EQ(list[7].number, count);  // the form added last
  EXPECT_EQ(list[7].width, 2000);
  EXPECT_EQ(list[7].length, 3000);
  // The text keeps the slot's spelling, not the form's, and gives the size in whole millimetres:
  // 2000 / 10 = 200.
  EXPECT_EQ(std::u16string(list[7].name), u"poster 200 (200 x 300 mm)");
  // The next one has no form.
  EXPECT_EQ(list[8].number, 0);
  EXPECT_EQ(list[8].width, 0);
  EXPECT_EQ(list[8].length, 0);
}

TEST_F(DevCaps, ExtentsTakeWidthAndLengthApart) {
  // Two papers of a known size, A4 and the same turned, and the
  // user-defined ones, which have no size without their forms.
  std::string dir = compile(
      "ombrc35",
      {
          {R"(      - \{name: (A5|B4|B5|Letter|Legal), value: \d+, ref: \{paper: \d+\}\}\n)", ""},
          {R"(\{id: 8,  name: A3,     size: \[2970, 4200\])", "{id: 8,  name: A3,     size: [2970, 2100]"},
      });
  CdddHandle* h = setUp("c35", dir);
  // Five of the 27 choices were removed.
  ASSERT_EQ(ask(h, DC_PAPERS, nullptr), 22u);
  // A3 is now 2970 x 2100 and A4 is 2100 x 2970, so the smallest width comes from one and the
  // smallest length from the other. The result, 2100 x 2100, is the size of neither paper.
  EXPECT_EQ(ask(h, DC_MINEXTENT, nullptr), (DWORD)MAKELONG(2100, 2100));
  EXPECT_EQ(ask(h, DC_MAXEXTENT, nullptr), (DWORD)MAKELONG(2970, 2970));
}

TEST_F(DevCaps, BinsLeaveOutHiddenAndDisabledTrays) {
  CdddHandle* h = setUp("c35");
  ASSERT_EQ(ask(h, DC_BINS, nullptr), 5u);
  std::vector<WORD> bins(5);
  ASSERT_EQ(ask(h, DC_BINS, bins.data()), 5u);
  // Trays too come in item order, and the names below follow the same order: index 4 is value 3,
  // "Tray 3".
  EXPECT_EQ(bins, (std::vector<WORD>{7, 4, 1, 2, 3}));
  std::vector<WCHAR> names(24 * 5);
  ASSERT_EQ(ask(h, DC_BINNAMES, names.data()), 5u);
  EXPECT_EQ(entry(names, 0, 24), u"Automatic");
  EXPECT_EQ(entry(names, 4, 24), u"Tray 3");
}

TEST_F(DevCaps, BinsOfAVariantThatHidesATrayAndDisablesAnother) {
  // Tray 3 (a source that is also a tray choice, so checked as the tray) is
  // hidden without its unit; manual feed disabled without a finisher.
  std::string dir = compile("ombrc35", {{R"(\nconstraints:\n)", R"(
constraints:
  - key: third_tray_unit
    item: {setting: input_tray, value: 3}
    action: 6
    message: "No third tray."
    conditions: [{setting: opt_3tray, value: 0}]
  - key: auto_needs_finisher
    item: {setting: default_source, value: 7}
    action: 1
    message: "No automatic selection."
    conditions: [{setting: opt_finisher, value: 0}]
)"}});
  CdddHandle* h = setUp("c35", dir);
  // With both settings at 0 the conditions of the two added constraints hold.
  ASSERT_TRUE(set(0x100a, nullptr, b_.pd.data(), 0));
  ASSERT_TRUE(set(0x1005, nullptr, b_.pd.data(), 0));
  std::vector<WORD> bins(5);
  // Of 7, 4, 1, 2, 3 the disabled 7 and the hidden 3 drop out. The count returned, not the
  // buffer's size, tells how many entries are valid.
  ASSERT_EQ(ask(h, DC_BINS, bins.data()), 3u);
  bins.resize(3);
  EXPECT_EQ(bins, (std::vector<WORD>{4, 1, 2}));
  // Nothing is rebuilt in between: the constraints are evaluated against the printer data at each
  // question, so value 3 is back at once.
  ASSERT_TRUE(set(0x100a, nullptr, b_.pd.data(), 1));
  EXPECT_EQ(ask(h, DC_BINS, nullptr), 4u);
}

TEST_F(DevCaps, ResolutionsReadXFromTheHighHalf) {
  // The replacement keeps the matched line and adds a choice whose halves differ: 0x04B0 = 1200
  // and 0x0258 = 600. With equal halves a swap of x and y would not show.
  std::string dir = compile("ombrc35", {{R"((      - \{name: 1200 dpi, value: 0x04B004B0\}\n))",
                                         "$1      - {name: 1200 x 600 dpi, value: 0x04B00258}\n"}});
  CdddHandle* h = setUp("c35", dir);
  std::vector<LONG> res(6);
  ASSERT_EQ(ask(h, DC_ENUMRESOLUTIONS, res.data(), DEVCAP_HAVE_DDD), 3u);
  EXPECT_EQ(res, (std::vector<LONG>{600, 600, 1200, 1200, 1200, 600}));
  EXPECT_EQ(ask(h, DC_ENUMRESOLUTIONS, nullptr, 0), DEVCAP_FAILED);
}

TEST_F(DevCaps, FixedAndSettingAnswers) {
  CdddHandle* h = setUp("c35");
  ASSERT_TRUE(set(0x1007, nullptr, b_.pd.data(), 1));
  // The same question can have several answers, depending on what is at hand: copies are 9999
  // without device data and 999 with it, the version 0x500 without a DEVMODE and 0x401 with one. A
  // handler that lacks what it needs fails, as duplex does with device data alone.
  struct {
    WORD cap;
    WORD flags;
    DWORD want;
  } cases[] = {
      {DC_ORIENTATION, 0, 90},
      {DC_ORIENTATION, kAll, 90},
      {DC_TRUETYPE, 0, 6},
      {DC_TRUETYPE, kAll, 6},
      {DC_COPIES, 0, 9999},
      {DC_COPIES, DEVCAP_HAVE_DDD, 999},
      {DC_VERSION, 0, 0x500},
      {DC_VERSION, kAll, 0x401},
      {DC_DRIVER, 0, 0x2103},
      {DC_DRIVER, kAll, 0x2103},
      {DC_SIZE, 0, 220},
      {DC_SIZE, kAll, 220},
      {DC_EXTRA, 0, 1360},
      {DC_EXTRA, kAll, 1360},
      {DC_FIELDS, 0, 0x1FF13},
      {DC_DUPLEX, kAll, 1},
      {DC_DUPLEX, DEVCAP_HAVE_DDD, DEVCAP_FAILED},
      {DC_COLORDEVICE, DEVCAP_HAVE_DDD, 1},
      {DC_COLORDEVICE, 0, DEVCAP_FAILED},
      {DC_PRINTRATE, DEVCAP_HAVE_DDD, 35},
      {DC_PRINTRATEPPM, DEVCAP_HAVE_DDD, 35},
      {DC_PRINTRATEUNIT, 0, 1},
      {DC_COLLATE, 0, 1},
      {DC_STAPLE, kAll, 0},
      {DC_MEDIAREADY, DEVCAP_HAVE_DDD, 27},
      {99, kAll, DEVCAP_FAILED},
  };
  for (const auto& c : cases) EXPECT_EQ(ask(h, c.cap, nullptr, c.flags), c.want) << c.cap << " " << c.flags;
  // With everything at hand the answer is read from the settings in place of the fixed 0x1FF13
  // above.
  EXPECT_EQ(ask(h, DC_FIELDS, nullptr), settingstest::value(0x006, b_.dm.data(), b_.pd.data()));
  // Filled with letters so that the terminator written for the empty list can be seen.
  WCHAR deps[2] = {u'x', u'x'};
  EXPECT_EQ(ask(h, DC_FILEDEPENDENCIES, deps), 0u);
  EXPECT_EQ(deps[0], 0);
  // Stapling answered 0 in the table above; with these two settings at 1 it answers 1.
  ASSERT_TRUE(set(0x1005, nullptr, b_.pd.data(), 1));
  ASSERT_TRUE(set(0x140e, nullptr, b_.pd.data(), 1));
  EXPECT_EQ(ask(h, DC_STAPLE, nullptr), 1u);
  std::vector<WCHAR> media(64 * 27);
  ASSERT_EQ(ask(h, DC_MEDIAREADY, media.data(), DEVCAP_HAVE_DDD), 27u);
  EXPECT_EQ(entry(media, 6, 64), u"Legal");
}

TEST_F(DevCaps, NT40BuildAnswersTheFirstEighteenCapabilitiesOnly) {
  CdddHandle* h = setUp("c35");
  ASSERT_TRUE(set(0x1005, nullptr, b_.pd.data(), 1));
  ASSERT_TRUE(set(0x140e, nullptr, b_.pd.data(), 1));
  const WORD flagSets[] = {0, DEVCAP_HAVE_DDD, kAll};
  size_t rows = 0;
  // A row with a null function ends the table, and `rows` is the index of the current row, so 18
  // is the first one that NT 4.0 lacks.
  for (const DevCapRow* row = capFuncTbl; row->func; ++row, ++rows) {
    for (WORD flags : flagSets) {
      // The build has to be set before each question, because the table is picked when the
      // question is asked.
      startup_SetBuild(STARTUP_BUILD_2000);
      const DWORD full = ask(h, row->capability, nullptr, flags);
      startup_SetBuild(STARTUP_BUILD_NT4);
      const DWORD nt4 = ask(h, row->capability, nullptr, flags);
      if (rows >= 18)
        EXPECT_EQ(nt4, DEVCAP_FAILED) << row->capability << " " << flags;
      else if (row->capability == DC_VERSION && !(flags & DEVCAP_HAVE_DEVMODE))
        EXPECT_EQ(nt4, 0x401u);
      else
        EXPECT_EQ(nt4, full) << row->capability << " " << flags;
    }
  }
  // Fails when a row is added or removed, a reminder that the NT 4.0 table depends on the position
  // of the rows.
  EXPECT_EQ(rows, 25u);
  // Answers the 2000/XP table gives that NT 4.0 does not know.
  startup_SetBuild(STARTUP_BUILD_2000);
  EXPECT_EQ(ask(h, DC_STAPLE, nullptr), 1u);
  EXPECT_EQ(ask(h, DC_COLORDEVICE, nullptr), 1u);
  EXPECT_EQ(DevCap_GetTable(), capFuncTbl);
  startup_SetBuild(STARTUP_BUILD_NT4);
  EXPECT_EQ(DevCap_GetTable(), capFuncTblNT4);
  EXPECT_EQ(ask(h, DC_STAPLE, nullptr), DEVCAP_FAILED);
  EXPECT_EQ(ask(h, DC_COLORDEVICE, nullptr), DEVCAP_FAILED);
  EXPECT_EQ(ask(h, DC_VERSION, nullptr), 0x401u);  // the DEVMODE's own
  // The exported entry obeys the build as well; papers are among the shared rows.
  EXPECT_EQ(DrvDeviceCapabilities(printer_, (LPWSTR)u"P", DC_PAPERS, nullptr, nullptr), 27u);
}

TEST_F(DevCaps, ColourProfileNameAndTheSizeItNeeds) {
  setUp("c35");
  DEVMODEW dm{};
  WCHAR buf[64] = {};
  ULONG size = 0, flags = 0;
  // Cleared so that an old error code cannot pass for the one expected.
  SetLastError(0);
  EXPECT_FALSE(DrvQueryColorProfile(printer_, &dm, QCP_DEVICEPROFILE, buf, &size, &flags));
  // In bytes and with the null: (11 + 1) * 2 = 24.
  EXPECT_EQ(size, sizeof(u"ombrc35.icm"));
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_INSUFFICIENT_BUFFER);
  // `size` goes in as the buffer's size and still holds the 24 of the failed call, which is just
  // enough.
  EXPECT_TRUE(DrvQueryColorProfile(printer_, &dm, QCP_DEVICEPROFILE, buf, &size, &flags));
  EXPECT_EQ(std::u16string(buf), u"ombrc35.icm");
  EXPECT_EQ(flags, (ULONG)QCP_PROFILEDISK);
  EXPECT_FALSE(DrvQueryColorProfile(printer_, &dm, QCP_DEVICEPROFILE, nullptr, &size, &flags));
  EXPECT_FALSE(DrvQueryColorProfile(printer_, &dm, 1, buf, &size, &flags));
  EXPECT_FALSE(DrvQueryColorProfile(printer_, nullptr, QCP_DEVICEPROFILE, buf, &size, &flags));
}

TEST_F(DevCaps, DirectoryServiceFlagsUnderTheirOwnKey) {
  setUp("c35");
  ASSERT_TRUE(set(0x1007, nullptr, b_.pd.data(), 1));
  // Here 0x1005 is 0 and 0x1014 is 1, and stapling is still published as supported, so 0x1005 is
  // not the only setting that can provide it.
  ASSERT_TRUE(set(0x1005, nullptr, b_.pd.data(), 0));
  ASSERT_TRUE(set(0x1014, nullptr, b_.pd.data(), 1));
  ASSERT_TRUE(set(0x140e, nullptr, b_.pd.data(), 1));
  ASSERT_TRUE(DevCap_SetDeviceCapability(admin_, b_.pd.data()));
  auto read = [&](LPCWSTR key, LPCWSTR name, BYTE* v) {
    DWORD type = 0, needed = 0;
    return GetPrinterDataExW(printer_, key, name, &type, v, 1, &needed) == ERROR_SUCCESS &&
           type == REG_BINARY;
  };
  // A value that is neither 0 nor 1, so a read that left it alone would be noticed.
  BYTE v = 9;
  ASSERT_TRUE(read(u"DsDriver", u"printDuplexSupported", &v));
  EXPECT_EQ(v, 1);
  ASSERT_TRUE(read(u"DsDriver", u"printStaplingSupported", &v));
  EXPECT_EQ(v, 1);
  EXPECT_FALSE(read(u"PrinterDriverData", u"printDuplexSupported", &v));
  ASSERT_TRUE(set(0x140e, nullptr, b_.pd.data(), 0));
  // Changing the setting does not alter the published flag; it has to be published again.
  ASSERT_TRUE(DevCap_SetDeviceCapability(admin_, b_.pd.data()));
  ASSERT_TRUE(read(u"DsDriver", u"printStaplingSupported", &v));
  EXPECT_EQ(v, 0);
  // Writing needs the right to administer the printer.
  EXPECT_FALSE(DevCap_SetDeviceCapability(printer_, b_.pd.data()));
  // The NT 4.0 build publishes nothing.
  ASSERT_TRUE(set(0x140e, nullptr, b_.pd.data(), 1));
  startup_SetBuild(STARTUP_BUILD_NT4);
  EXPECT_TRUE(DevCap_SetDeviceCapability(admin_, b_.pd.data()));
  startup_SetBuild(STARTUP_BUILD_2000);
  ASSERT_TRUE(read(u"DsDriver", u"printStaplingSupported", &v));
  // The setting is 1 again, so a write by the NT 4.0 build would have turned the stored 0 into 1.
  EXPECT_EQ(v, 0);
}

TEST_F(DevCaps, DriverEntryMergesTheApplicationsDevmode) {
  setUp("c35");
  EXPECT_EQ(DrvDeviceCapabilities(printer_, (LPWSTR)u"P", DC_PAPERS, nullptr, nullptr), 27u);
  // 999 is the answer from the device data and 9999 the one without, so this shows that the entry
  // opened the data itself; it is given only the printer handle.
  EXPECT_EQ(DrvDeviceCapabilities(printer_, (LPWSTR)u"P", DC_COPIES, nullptr, nullptr), 999u);
  // A foreign DEVMODE shorter than the driver's is read within its size.
  std::vector<BYTE> small(sizeof(DEVMODEW) - 8 + 4, 0);
  // The buffer is exactly `dmSize` + `dmDriverExtra` = 212 + 4 = 216 bytes, less than a full
  // public part of 220, so a copy of fixed size would read past its end.
  auto* dm = (DEVMODEW*)small.data();
  dm->dmSpecVersion = 0x401;
  dm->dmSize = (WORD)(sizeof(DEVMODEW) - 8);
  dm->dmDriverExtra = 4;
  // Marks the copies as the only public field the application has set.
  dm->dmFields = DM_COPIES;
  dm->dmCopies = 3;
  EXPECT_EQ(DrvDeviceCapabilities(printer_, (LPWSTR)u"P", DC_VERSION, nullptr, dm), 0x401u);
  EXPECT_EQ(DrvDeviceCapabilities(printer_, (LPWSTR)u"P", DC_ORIENTATION, nullptr, dm), 90u);
}

}  // namespace
