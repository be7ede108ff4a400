// The module loader: fakes for outside libraries, resource containers as
// data-only modules, the driver's shared objects by Windows name, and
// damaged containers.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "machine_fixture.h"
#include "plat/control.h"
#include "plat/win.h"

namespace {

std::vector<uint8_t> readAll(const std::string& p) {
  std::ifstream in(p, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

void writeAll(const std::string& p, const std::vector<uint8_t>& b) {
  std::filesystem::create_directories(std::filesystem::path(p).parent_path());
  std::ofstream(p, std::ios::binary)
      .write(reinterpret_cast<const char*>(b.data()), (std::streamsize)b.size());
}

std::u16string loadString(HINSTANCE h, UINT id) {
  WCHAR buf[300];
  int n = LoadStringW(h, id, buf, 300);
  return std::u16string(buf, n > 0 ? n : 0);
}

int g_entryCalls[2];
BOOL WINAPI fakeEntry(HINSTANCE, DWORD reason, LPVOID) {
  if (reason < 2) ++g_entryCalls[reason];
  return TRUE;
}
BOOL WINAPI refusingEntry(HINSTANCE, DWORD, LPVOID) { return FALSE; }
int WINAPI fakeAnswer() { return 42; }

class ModuleTest : public ombrtest::MachineTest {
 protected:
  void SetUp() override {
    MachineTest::SetUp();
    g_entryCalls[0] = g_entryCalls[1] = 0;
    plat_TakeEntryCalls();
  }
  std::string share(const char* f) { return ombrtest::buildDir() + "/share/" + f; }
};

TEST_F(ModuleTest, FakeModuleAnswersFromItsTableAndIsCounted) {
  PlatFakeExport table[] = {{"ZivAnswer", (void*)&fakeAnswer}, {"DllEntryPoint", (void*)&fakeEntry}};
  ASSERT_TRUE(plat_RegisterFakeModule("Ziv.dll", table, 2));
  size_t before = plat_LoadedModuleCount();

  // Matched by file name in any folder, case-insensitively, ".dll" assumed.
  HMODULE a = LoadLibraryW(u"C:\\Program Files\\x\\ZIV.DLL");
  HMODULE b = LoadLibraryW(u"ziv");
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a, b);
  EXPECT_EQ((uintptr_t)a >> 32, 0u);
  EXPECT_EQ(plat_ModuleRefCount(a), 2u);
  EXPECT_EQ(g_entryCalls[1], 1);
  EXPECT_EQ(GetModuleHandleW(u"ziv.dll"), a);

  auto fn = reinterpret_cast<int(WINAPI*)()>(GetProcAddress(a, "ZivAnswer"));
  ASSERT_NE(fn, nullptr);
  EXPECT_EQ(fn(), 42);
  SetLastError(0);
  EXPECT_EQ(GetProcAddress(a, "ZivOther"), nullptr);
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_PROC_NOT_FOUND);

  EXPECT_TRUE(FreeLibrary(a));
  EXPECT_EQ(g_entryCalls[0], 0);
  EXPECT_TRUE(FreeLibrary(b));
  EXPECT_EQ(g_entryCalls[0], 1);
  EXPECT_EQ(plat_LoadedModuleCount(), before);
  EXPECT_FALSE(FreeLibrary(a));
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_HANDLE);

  auto calls = plat_TakeEntryCalls();
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[0].reason, 1u);
  EXPECT_EQ(calls[1].reason, 0u);
}

TEST_F(ModuleTest, EntryPointRefusingAttachFailsTheLoad) {
  PlatFakeExport table[] = {{"DllInitialize", (void*)&refusingEntry}};
  plat_RegisterFakeModule("pelvant.dll", table, 1);
  size_t before = plat_LoadedModuleCount();
  EXPECT_EQ(LoadLibraryW(u"pelvant.dll"), nullptr);
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_DLL_INIT_FAILED);
  EXPECT_EQ(plat_LoadedModuleCount(), before);
}

TEST_F(ModuleTest, NamesThatFindNothing) {
  struct Case {
    std::u16string name;
    DWORD error;
  } cases[] = {
      {u"C:\\nowhere\\missing.dll", ERROR_MOD_NOT_FOUND},
      {u"missing.dll", ERROR_MOD_NOT_FOUND},
      {u"C:\\" + std::u16string(300, u'a') + u".dll", ERROR_FILENAME_EXCED_RANGE},
      {u"", ERROR_INVALID_PARAMETER},
  };
  for (auto& c : cases) {
    SetLastError(0);
    EXPECT_EQ(LoadLibraryW(c.name.c_str()), nullptr);
    EXPECT_EQ(GetLastError(), c.error);
  }
  EXPECT_EQ(GetModuleHandleW(u"missing.dll"), nullptr);
}

TEST_F(ModuleTest, BareNameIsFoundInTheSystemDirectory) {
  writeAll(plat_HostPath("C:\\Windows\\system32\\ombrres.vzk"), readAll(share("ombrres.vzk")));
  HMODULE h = LoadLibraryW(u"OmbrRes.vzk");
  ASSERT_NE(h, nullptr);
  WCHAR path[MAX_PATH];
  ASSERT_GT(GetModuleFileNameW(h, path, MAX_PATH), 0u);
  EXPECT_EQ(std::u16string(path), u"C:\\Windows\\system32\\OmbrRes.vzk");
  FreeLibrary(h);
}

TEST_F(ModuleTest, ResourceFileAsDataModule) {
  ASSERT_TRUE(plat_InstallDriverFiles(u"C:\\Drv", ombrtest::buildDir().c_str()));
  HMODULE h = LoadLibraryExW(u"C:\\DRV\\ombrres.vzk", nullptr,
                             LOAD_WITH_ALTERED_SEARCH_PATH | DONT_RESOLVE_DLL_REFERENCES);
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(GetProcAddress(h, "DllInitialize"), nullptr);
  EXPECT_TRUE(plat_TakeEntryCalls().empty());

  // Every number the modules of this build ask for is present.
  for (UINT id : {16u, 265u, 9374u, 9377u, 9378u, 9379u}) EXPECT_FALSE(loadString(h, id).empty()) << id;
  // Slots of a present block that hold nothing, and blocks that are absent.
  for (UINT id : {17u, 9375u, 0u, 12345u, 0xFFFFFu}) EXPECT_TRUE(loadString(h, id).empty()) << id;

  std::u16string full = loadString(h, 9377);
  ASSERT_GE(full.size(), 3u);
  WCHAR small[3] = {u'x', u'x', u'x'};
  EXPECT_EQ(LoadStringW(h, 9377, small, 3), 2);
  EXPECT_EQ(std::u16string(small, 2), full.substr(0, 2));
  EXPECT_EQ(small[2], 0);

  const WCHAR* inPlace = nullptr;
  EXPECT_EQ(LoadStringW(h, 9377, reinterpret_cast<LPWSTR>(&inPlace), 0), (int)full.size());
  ASSERT_NE(inPlace, nullptr);
  EXPECT_EQ(std::u16string(inPlace, full.size()), full);

  WCHAR missing[4] = {u'x'};
  EXPECT_EQ(LoadStringW(h, 17, missing, 4), 0);
  EXPECT_EQ(missing[0], 0);

  // The string block of 9377 (block 9377 / 16 + 1) as a typed resource.
  HRSRC r = FindResourceW(h, MAKEINTRESOURCEW(9377 / 16 + 1), RT_STRING);
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(FindResourceExW(h, RT_STRING, u"#587", 0), r);
  HGLOBAL g = LoadResource(h, r);
  ASSERT_NE(g, nullptr);
  EXPECT_NE(LockResource(g), nullptr);
  EXPECT_GE(SizeofResource(h, r), 32u);
  EXPECT_EQ(FindResourceW(h, MAKEINTRESOURCEW(1), RT_DIALOG), nullptr);
  EXPECT_EQ(FindResourceW(h, u"NAMED", RT_STRING), nullptr);

  // A second data load shares the module; the code loader is never involved.
  HMODULE again = LoadLibraryW(u"C:\\drv\\OMBRRES.VZK");
  EXPECT_EQ(again, h);
  FreeLibrary(again);
  FreeLibrary(h);
  // The resource is gone with its module.
  EXPECT_EQ(LockResource(g), nullptr);
  EXPECT_EQ(loadString(h, 9377), u"");
}

// Damage done to a sound container, and what must still hold.
TEST_F(ModuleTest, DamagedContainersAnswerNotFound) {
  const std::vector<uint8_t> good = readAll(share("ombrres.vzk"));
  ASSERT_GT(good.size(), 64u);
  auto put32 = [](std::vector<uint8_t> b, size_t off, uint32_t v) {
    std::memcpy(&b[off], &v, 4);
    return b;
  };
  uint32_t count;
  std::memcpy(&count, &good[8], 4);
  ASSERT_GE(count, 2u);
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
  };
  std::vector<Case> cases = {
      {"empty", {}},
      {"header only in part", {good.begin(), good.begin() + 10}},
      {"cut inside the directory", {good.begin(), good.begin() + 20}},
      {"cut before its end", {good.begin(), good.end() - 1}},
      {"wrong magic", put32(good, 0, 0x12345678)},
      {"unknown version", put32(good, 4, 0x00100002)},
      {"entry count beyond the file", put32(good, 8, 0x0FFFFFFF)},
      {"size beyond the file", put32(good, 12, (uint32_t)good.size() + 4)},
      {"entry offset beyond the end", put32(good, 16 + 8, 0xFFFFFFF0)},
      {"entry size beyond the end", put32(good, 16 + 12, 0x7FFFFFFF)},
      {"entry offset inside the directory", put32(good, 16 + 8, 16)},
      {"unaligned entry offset", put32(good, 16 + 8, 16 + count * 16 + 2)},
      {"directory out of order", put32(good, 16, 0xFFFF0006)},
  };
  for (auto& c : cases) {
    writeAll(plat_HostPath("C:\\bad\\ombrres.vzk"), c.bytes);
    HMODULE h = LoadLibraryExW(u"C:\\bad\\ombrres.vzk", nullptr, DONT_RESOLVE_DLL_REFERENCES);
    EXPECT_EQ(h, nullptr) << c.what;
    EXPECT_EQ(loadString(h, 9377), u"") << c.what;
    EXPECT_EQ(FindResourceW(h, MAKEINTRESOURCEW(1), RT_STRING), nullptr) << c.what;
    if (h) FreeLibrary(h);
  }
}

TEST_F(ModuleTest, DamagedStringBlockLosesOnlyItsOwnTexts) {
  std::vector<uint8_t> b = readAll(share("ombrres.vzk"));
  size_t blockOff = 0;
  // The directory gives the offset of the block that holds 9377.
  uint32_t count;
  std::memcpy(&count, &b[8], 4);
  for (uint32_t i = 0; i < count; ++i) {
    uint16_t type, name;
    std::memcpy(&type, &b[16 + i * 16], 2);
    std::memcpy(&name, &b[16 + i * 16 + 2], 2);
    if (type == 6 && name == 9377 / 16 + 1) {
      uint32_t off;
      std::memcpy(&off, &b[16 + i * 16 + 8], 4);
      blockOff = off;
    }
  }
  ASSERT_NE(blockOff, 0u);
  // Its first length word claims more than the block holds.
  b[blockOff] = 0xFF;
  b[blockOff + 1] = 0xFF;
  writeAll(plat_HostPath("C:\\bad\\r.vzk"), b);
  HMODULE h = LoadLibraryExW(u"C:\\bad\\r.vzk", nullptr, DONT_RESOLVE_DLL_REFERENCES);
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(loadString(h, 9377), u"");
  EXPECT_EQ(loadString(h, 9379), u"");
  EXPECT_FALSE(loadString(h, 16).empty());
  FreeLibrary(h);
}

TEST_F(ModuleTest, FileThatIsNeitherObjectNorContainerDoesNotLoad) {
  writeAll(plat_HostPath("C:\\x\\junk.dll"), {'M', 'Z', 0, 0, 1, 2, 3});
  EXPECT_EQ(LoadLibraryW(u"C:\\x\\junk.dll"), nullptr);
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_BAD_EXE_FORMAT);
}

}  // namespace
