// The reader on files made by the device-data compiler: the sample models
// opened from a driver directory of the simulated machine, and small
// descriptions compiled for one case each.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "ddd/ddd.h"
#include "ddd_exercise.h"
#include "ddd_test_util.h"
#include "fault_driver.h"
#include "machine_fixture.h"
#include "plat/control.h"
#include "startup/startup.h"

using namespace dddtest;
namespace fs = std::filesystem;

namespace {

// Gives each test a driver directory C:\drv on the simulated machine, filled with sample models or
// freshly compiled descriptions. Each test must also give back every global block it took, which
// TearDown checks.
class DddModels : public ombrtest::MachineTest {
 protected:
  // The host directory is found by mapping a file path inside it and taking the parent. The block
  // count comes last, so what the base fixture allocates is not charged to the test.
  void SetUp() override {
    MachineTest::SetUp();
    dir_ = plat_HostPath(u"C:\\drv\\x");
    dir_ = fs::path(dir_).parent_path().string();
    fs::create_directories(dir_);
    live_ = plat_LiveGlobalBlocks();
  }
  void TearDown() override {
    // Compared before the base fixture is taken down, for the same state as when live_ was
    // counted.
    EXPECT_EQ(plat_LiveGlobalBlocks(), live_);
    MachineTest::TearDown();
  }
  // Copies a compiled sample into the driver directory.
  void install(const char* name) {
    fs::copy_file(fs::path(ombrtest::buildDir()) / "share" / name, fs::path(dir_) / name,
                  fs::copy_options::overwrite_existing);
  }
  // Compiles a description into the driver directory.
  void compile(const std::string& yaml) {
    fs::path src = fs::path(root_) / "model.yaml";
    // The temporary stream closes at the end of this statement, so the description is completely
    // written before the compiler starts.
    std::ofstream(src) << yaml;
    std::string cmd = (fs::path(ombrtest::buildDir()) / "bin" / "dddc").string() + " " + src.string() +
                      " -o " + dir_ + " 2>&1";
    // A failed ASSERT leaves only this helper. The test itself goes on, and its next open then
    // fails or finds an older file.
    ASSERT_EQ(std::system(cmd.c_str()), 0) << yaml;
  }
  // Builds a string library (a resource container) into the driver directory.
  void strings(const char* name, const std::string& yaml) {
    fs::path src = fs::path(root_) / "strings.yaml";
    std::ofstream(src) << yaml;
    std::string cmd = (fs::path(ombrtest::buildDir()) / "bin" / "resbuild").string() + " -o " +
                      (fs::path(dir_) / name).string() + " " + src.string() + " 2>&1";
    ASSERT_EQ(std::system(cmd.c_str()), 0) << yaml;
  }
  std::vector<uint8_t> read(const char* name) {
    std::ifstream in(fs::path(dir_) / name, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
  }
  void write(const char* name, const std::vector<uint8_t>& b) {
    std::ofstream(fs::path(dir_) / name, std::ios::binary)
        .write((const char*)b.data(), (std::streamsize)b.size());
  }
  std::string dir_;
  size_t live_ = 0;
};

// Does a full read by ID. An itemIndex of 0 gives the record itself, and 1 and up give the items
// of an option. The cast is unchecked, so T must fit the category and index: DddOption for an
// option, DddOptionItem for one of its items. The result is null on failure; otherwise the caller
// frees it with the DFREE_ function of its kind.
template <class T>
T* get(DddFile* p, DddFile* c, WORD category, WORD id, WORD itemIndex = 0, WORD* status = nullptr) {
  void* r = nullptr;
  WORD st = DFILE_GetDataByIDX(TRUE, p, c, category, id, itemIndex, &r);
  if (status) *status = st;
  return (T*)r;
}

// FORMAT and EXTRA are placeholders that small() fills in. EXTRA stands right before the closing
// brace of the tray, so a text put there has to begin with a comma.
const char* kSmall = R"(
file: {name: small.ddd, version: "S:1.2.3", format: FORMAT, model: Small}
settings:
  paper: {id: 8, type: i16}
printer_info:
  max_copies: 5
papers:
  - {id: 9, name: A4, size: [2100, 2970], imageable: [2000, 2870], margins: [[50, 50], [50, 50]], media_size: 2}
input_trays:
  - {id: 1, name: Tray 1, size: {min: [1480, 2100], max: [2970, 4200]}, media_source: 4, papers: [9]EXTRA}
options:
  - setting: paper
    name: ""
    default: A4
    items:
      - {name: A4, value: 9, ref: {paper: 9}}
)";

std::string small(const char* format, const char* trayExtra = "") {
  std::string s = kSmall;
  // The lengths 6 and 5 are those of the placeholder words, and only the first match of each is
  // replaced.
  s.replace(s.find("FORMAT"), 6, format);
  s.replace(s.find("EXTRA"), 5, trayExtra);
  return s;
}

}  // namespace

TEST_F(DddModels, FaxModelOpensWithItsCompanion) {
  install("ombrm28.ddd");
  install("ombrm28x.ddd");
  DddFile p{}, c{};
  ASSERT_EQ(ddd_OpenFile(u"C:\\drv\\ombrm28.ddd", 0, &p, &c), 0);
  EXPECT_EQ(dwDACCESSSTATICPackedDDDFormatVersion, 0x500u);
  EXPECT_EQ(p.wFileNumber, 2);
  EXPECT_EQ(c.wFileNumber, 1);
  EXPECT_EQ(p.dwFileVersion, DFILE_PackVersion(2, 1, 17));
  EXPECT_NE(c.pView, nullptr);
  // Both files use one accelerator block, so the string buffers and the switch for external
  // lookups belong to the pair and not to one file.
  EXPECT_EQ(c.pAccel, p.pAccel);

  DddFileInfo* info = nullptr;
  ASSERT_EQ(ddd_GetFileInfo(&p, &info), 0);
  EXPECT_EQ(w(info->pModelName), u"ombr M2800 PCL6");
  EXPECT_EQ(w(info->pCompanionName), u"ombrm28x.ddd");
  DFREE_FreeFileInfo(info);

  EXPECT_EQ(ddd_GetPrinterInfo_orderedItem_Indirect(&p, 4, 2, 0), 99u);
  EXPECT_EQ(ddd_GetPrinterInfo_orderedItem_Indirect(&p, 30, 2, 1), 2u);
  LPWSTR s = nullptr;
  // The strings handed out here and below belong to the caller, who releases them with GlobalFree.
  ASSERT_EQ(ddd_GetDLLName(&p, 2, &s), 0);
  EXPECT_EQ(w(s), u"ombrsp4.dll");
  GlobalFree(s);
  ASSERT_EQ(ddd_GetRegistry(&p, 0, &s), 0);
  EXPECT_EQ(w(s), u"SOFTWARE\\ombr\\M2800");
  GlobalFree(s);
  ASSERT_EQ(ddd_GetPrinterInfo_orderedString(&p, 38, 0, &s), 0);
  EXPECT_EQ(w(s), u"ombrstr.dll");
  GlobalFree(s);

  // An equipment option lies in the companion; its items are found through
  // the companion's tables.
  auto* unit = get<DddOption>(&p, &c, 3, 0x1007);
  ASSERT_NE(unit, nullptr);
  // The primary was asked, but the record was read from file number 1, the companion.
  EXPECT_EQ(unit->hdr.wHolder, 1);
  EXPECT_EQ(w(unit->pName), u"Duplex unit");
  EXPECT_EQ(unit->wSelectionMethod, 1);
  DFREE_FreeOption(unit);
  // Items count from 1, so 2 is the second one.
  auto* installed = get<DddOptionItem>(&p, &c, 3, 0x1007, 2);
  ASSERT_NE(installed, nullptr);
  EXPECT_EQ(w(installed->pName), u"Installed");
  EXPECT_EQ(installed->wValueType, 1);
  EXPECT_EQ(*(DWORD*)installed->pValue, 1u);
  DFREE_FreeOptionItem(installed);

  // A list value of a companion option is a group in the companion.
  auto* mixed = get<DddOptionItem>(&p, &c, 3, 0x1104, 3);
  ASSERT_NE(mixed, nullptr);
  EXPECT_EQ(mixed->wValueType, DDD_VALUE_GROUPED);
  DddDevValue v{mixed->wValueType, mixed->dwValueSize, mixed->pValue, 1, mixed->bAllocated};
  ASSERT_EQ(DFILE_ExpandGroupedDevmodeValues(&c, &v), 0);
  EXPECT_EQ(v.wType, 8);
  ASSERT_EQ(v.dwCount, 3u);
  EXPECT_EQ(((const BYTE*)v.pValue)[2], 3);
  DFREE_FreeOptionItem(mixed);

  auto* a4 = get<DddPaper>(&p, &c, 10, 9);
  ASSERT_NE(a4, nullptr);
  EXPECT_EQ(w(a4->pName), u"A4");
  // x is checked on the lower size and y on the upper one, so both ends of the range must be
  // filled for a sheet of fixed size.
  EXPECT_EQ(a4->paperLower.x, 2100);
  EXPECT_EQ(a4->paperUpper.y, 2970);
  EXPECT_EQ(a4->imageableLower.x, 2016);
  EXPECT_EQ(a4->margin2.y, 42);
  EXPECT_EQ(a4->wPortraitArg, 2);
  DFREE_FreePaper(a4);
  auto* legal = get<DddPaper>(&p, &c, 10, 5);
  ASSERT_NE(legal, nullptr);
  EXPECT_EQ(legal->wFlag, 1);
  DFREE_FreePaper(legal);

  // A message kept in a string library that is not installed shows its
  // fallback text.
  auto* rule = get<DddConstraint>(&p, &c, 7, 1);
  ASSERT_NE(rule, nullptr);
  EXPECT_EQ(w(rule->pMessage), u"2-sided printing needs the duplex unit.");
  DFREE_FreeConstraints(rule);

  // Every record the tables list parses.
  Tally t = exerciseAll(&p, &c);
  // The lower bound gives the next check its weight: a walk that listed nothing would pass it with
  // 0 == 0.
  EXPECT_GT(t.listed, 80);
  EXPECT_EQ(t.parsed, t.listed);
  EXPECT_EQ(ddd_CloseFile(&p, &c), 0);
  EXPECT_EQ(p.pView, nullptr);
}

TEST_F(DddModels, ColourModelOpensWithoutCompanion) {
  install("ombrc35.ddd");
  DddFile p{}, c{};
  // The file was installed in lower case, so neither the name nor the extension may depend on
  // case.
  ASSERT_EQ(ddd_OpenFile(u"C:\\drv\\OMBRC35.DdD", 0, &p, &c), 0);
  EXPECT_EQ(c.pView, nullptr);
  EXPECT_EQ(c.wFileNumber, 1);
  EXPECT_EQ(dwDACCESSSTATICPackedDDDFormatVersion, 0x1000u);
  Tally t = exerciseAll(&p, &c);
  EXPECT_GT(t.listed, 150);
  EXPECT_EQ(t.parsed, t.listed);
  // The companion was never loaded: its close answers 1.
  EXPECT_EQ(ddd_CloseFile(&p, &c), 1);
}

TEST_F(DddModels, PathsAndCompanionsThatCannotBeOpened) {
  install("ombrc35.ddd");
  install("ombrm28.ddd");
  // Four of the paths do not end in .ddd; missing.ddd has the right ending but no file behind it.
  for (const char16_t* path : {u"C:\\drv\\ombrc35.dat", u"C:\\drv\\ombrc35", u"C:\\drv\\ombrc35.dd",
                               u"C:\\drv\\missing.ddd", u"C:\\drv\\ombrc35.ddd.x"}) {
    DddFile p{}, c{};
    EXPECT_EQ(ddd_OpenFile(path, 0, &p, &c), DDD_ERROR);
    EXPECT_EQ(p.pView, nullptr);
  }
  // The companion is missing: the pair fails as a whole.
  DddFile p{}, c{};
  EXPECT_EQ(ddd_OpenFile(u"C:\\drv\\ombrm28.ddd", 0, &p, &c), DDD_ERROR);
  // The primary could be read, yet it is released again when its companion fails. The caller gets
  // two empty handles and has nothing to close.
  EXPECT_EQ(p.pView, nullptr);
  EXPECT_EQ(c.pView, nullptr);

  // A companion name from the file must be a plain file name.
  install("ombrm28x.ddd");
  auto img = read("ombrm28.ddd");
  // The real companion now lies in the driver directory, so a reader that merely dropped the
  // folder or drive part would find it and open the pair.
  for (const char* bad : {"..\\ombrm28x.ddd", "sub\\ombrm28x.ddd", "C:ombrm28x.ddd", "/ombrm28x.ddd"}) {
    auto patched = img;
    // The companion name starts at 64 (name) + 24 (version text) + 4 + 4 (format) + 64 (model) =
    // 160 and is 64 bytes long. Clearing the whole field first gives the shorter name its NUL.
    std::memset(patched.data() + 160, 0, 64);
    std::memcpy(patched.data() + 160, bad, std::strlen(bad));
    write("bad.ddd", patched);
    DddFile bp{}, bc{};
    EXPECT_EQ(ddd_OpenFile(u"C:\\drv\\bad.ddd", 0, &bp, &bc), DDD_ERROR) << bad;
    EXPECT_EQ(bp.pView, nullptr);
  }
  // A companion whose version text cannot be read fails the pair too.
  auto comp = read("ombrm28x.ddd");
  // The version text follows the 64 bytes of the name. It is cleared first because the end of the
  // old text would otherwise stand behind the 5 new bytes, and "X:1.2" must lack its build number.
  std::memset(comp.data() + 64, 0, 24);
  std::memcpy(comp.data() + 64, "X:1.2", 5);
  write("ombrm28x.ddd", comp);
  // p and c can be used again without a close, because the failed open above left them empty.
  EXPECT_EQ(ddd_OpenFile(u"C:\\drv\\ombrm28.ddd", 0, &p, &c), DDD_ERROR);
  EXPECT_EQ(c.pView, nullptr);
}

TEST_F(DddModels, CompiledTraysFollowTheFormatVersion) {
  // The same description is compiled three times into small.ddd, at formats 0x1FF, 0x400 and
  // 0x100. Each pair is closed before the next open, since a handle that is still loaded refuses
  // another image.
  compile(small("0x1FF"));
  DddFile p{}, c{};
  ASSERT_EQ(ddd_OpenFile(u"C:\\drv\\small.ddd", 0, &p, &c), 0);
  auto* tray = get<DddTray>(&p, &c, 5, 1);
  ASSERT_NE(tray, nullptr);
  EXPECT_EQ(tray->bDuplex, 0);
  EXPECT_EQ(tray->pSecond, nullptr);
  EXPECT_EQ(tray->upper.x, 2970);
  EXPECT_EQ(tray->wMediaSource, 4);
  DFREE_FreeTray(tray);
  auto* paper = get<DddPaper>(&p, &c, 10, 9);
  ASSERT_NE(paper, nullptr);
  EXPECT_EQ(paper->duplexUpper.x, 0);
  DFREE_FreePaper(paper);
  // An option whose name is empty parses with no name.
  auto* opt = get<DddOption>(&p, &c, 4, 8);
  ASSERT_NE(opt, nullptr);
  EXPECT_EQ(opt->pName, nullptr);
  EXPECT_EQ(opt->dwNameLength, 0u);
  DFREE_FreeOption(opt);
  ddd_CloseFile(&p, &c);

  compile(small("0x400", ", duplex: 1, second: Upper"));
  ASSERT_EQ(ddd_OpenFile(u"C:\\drv\\small.ddd", 0, &p, &c), 0);
  tray = get<DddTray>(&p, &c, 5, 1);
  ASSERT_NE(tray, nullptr);
  EXPECT_EQ(tray->bDuplex, 1);
  EXPECT_EQ(w(tray->pSecond), u"Upper");
  DFREE_FreeTray(tray);
  ddd_CloseFile(&p, &c);

  compile(small("0x100"));
  ASSERT_EQ(ddd_OpenFile(u"C:\\drv\\small.ddd", 0, &p, &c), 0);
  // The global follows the file opened last, so it no longer holds the 0x400 of the previous pair.
  EXPECT_EQ(dwDACCESSSTATICPackedDDDFormatVersion, 0x100u);
  paper = get<DddPaper>(&p, &c, 10, 9);
  ASSERT_NE(paper, nullptr);
  EXPECT_EQ(paper->bDuplex, 0);
  EXPECT_EQ(paper->imageableUpper.y, 2870);
  DFREE_FreePaper(paper);
  ddd_CloseFile(&p, &c);
}

TEST_F(DddModels, EveryFailedAllocationWhileOpeningAndReadingLeaksNothing) {
  install("ombrm28.ddd");
  install("ombrm28x.ddd");
  // The handles are local, so each run starts with empty ones. A failed open returns without a
  // close, and whatever it left allocated shows up in the count at the end.
  auto run = [] {
    DddFile p{}, c{};
    if (ddd_OpenFile(u"C:\\drv\\ombrm28.ddd", 0, &p, &c) != 0) return;
    exerciseAll(&p, &c);
    ddd_CloseFile(&p, &c);
  };
  uint64_t start = plat_AllocationsSoFar();
  run();
  uint64_t total = plat_AllocationsSoFar() - start;
  ASSERT_GT(total, 500u);
  // Counted after the plain run, so a difference at the end can only come from the runs with
  // faults.
  size_t live = plat_LiveGlobalBlocks();
  // Every fault up to 200, then every seventh: the walk makes thousands.
  ombrtest::FaultDriverOptions sparse;
  sparse.denseUpTo = 200;
  sparse.stride = 7;
  // An answer above 200 shows that the sweep went on past its dense part.
  EXPECT_GT(ombrtest::runWithAllocationFaults([&](uint32_t) { run(); }, sparse), 200u);
  EXPECT_EQ(plat_LiveGlobalBlocks(), live);
}

namespace {

// The three names cover a string in library 1, one in library 2, and an ID that library 1 does not
// have. Each carries its own fallback text, so the result tells where a name came from. LIBS is
// filled in by references().
const char* kReferences = R"(
file: {name: refs.ddd, version: "R:1.0.0", format: 0x500, model: Refs}
settings:
  paper: {id: 8, type: i16}
printer_info:
  string_libraries: [LIBS]
options:
  - setting: paper
    name: {library: 1, id: 10, text: Fallback one}
    default: 1
    items:
      - {name: {library: 2, id: 20, text: Fallback two}, value: 9}
      - {name: {library: 1, id: 99, text: Kept}, value: 11}
)";

// libs lands between the brackets of a YAML list, so several names are separated by commas.
std::string references(const char* libs) {
  std::string s = kReferences;
  s.replace(s.find("LIBS"), 4, libs);
  return s;
}

// Answers the option's own name for index 0 and an item's name otherwise. The two cases need
// different free functions, because a free function refuses a record of another kind.
std::u16string nameOf(DddFile* p, DddFile* c, WORD itemIndex) {
  void* r = nullptr;
  if (DFILE_GetDataByIDX(FALSE, p, c, 4, 8, itemIndex, &r) != 0) return u"<none>";
  std::u16string n;
  if (itemIndex) {
    n = w(((DddOptionItem*)r)->pName);
    DFREE_FreeOptionItem(r);
  } else {
    n = w(((DddOption*)r)->pName);
    DFREE_FreeOption(r);
  }
  return n;
}

}  // namespace

TEST_F(DddModels, StringsComeFromTheLibrariesTheFileNames) {
  // The driver directory is that of the DLL the reader runs in.
  resource_startToUse(nullptr, u"C:\\drv\\ombrui.dll");
  strings("lib1.dll", "strings:\n  10: From one\n");
  strings("lib2.dll", "strings:\n  20: From two\n");
  compile(references("lib1.dll, lib2.dll"));
  DddFile p{}, c{};
  ASSERT_EQ(ddd_OpenFile(u"C:\\drv\\refs.ddd", 0, &p, &c), 0);
  EXPECT_EQ(nameOf(&p, &c, 0), u"From one");
  EXPECT_NE(p.pAccel->hStringLibrary, nullptr);  // library 1 stays loaded
  EXPECT_EQ(nameOf(&p, &c, 1), u"From two");
  EXPECT_EQ(nameOf(&p, &c, 2), u"Kept");  // no such string: the fallback
  // A missing string leaves the lookups on, whereas a library that cannot be loaded turns them
  // off, as the next part shows.
  EXPECT_EQ(p.pAccel->bExternalLookup, TRUE);
  ddd_CloseFile(&p, &c);

  // Library 1 missing: the fallback texts, and no more lookups for the pair.
  fs::remove(fs::path(dir_) / "lib1.dll");
  ASSERT_EQ(ddd_OpenFile(u"C:\\drv\\refs.ddd", 0, &p, &c), 0);
  EXPECT_EQ(nameOf(&p, &c, 0), u"Fallback one");
  EXPECT_EQ(p.pAccel->bExternalLookup, FALSE);
  // lib2.dll is still in place, so this fallback comes from the switched-off lookups and depends
  // on the first name having been read before.
  EXPECT_EQ(nameOf(&p, &c, 1), u"Fallback two");
  ddd_CloseFile(&p, &c);

  // A library name that leads out of the driver directory is never loaded.
  strings("lib1.dll", "strings:\n  10: From one\n");
  fs::create_directories(fs::path(dir_) / "sub");
  // A real library waits in the subfolder, and the earlier lib2.dll still lies in the driver
  // directory. The fallback below therefore means that the name was refused, not that no file was
  // found.
  strings("sub/lib2.dll", "strings:\n  20: From two\n");
  // The C++ literal leaves two backslashes, and the quoted YAML text turns them into one, so the
  // file names sub\lib2.dll.
  compile(references("lib1.dll, \"sub\\\\lib2.dll\""));
  ASSERT_EQ(ddd_OpenFile(u"C:\\drv\\refs.ddd", 0, &p, &c), 0);
  EXPECT_EQ(nameOf(&p, &c, 0), u"From one");
  EXPECT_EQ(nameOf(&p, &c, 1), u"Fallback two");
  ddd_CloseFile(&p, &c);
  // Ends the use begun by resource_startToUse before TearDown counts the blocks.
  resource_unload();
}
