// The per-user list of temporary direct-fax files: recording, numbering, and
// cleaning, also of lists that someone else wrote.
#include "regfile/regfile.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "machine_fixture.h"
#include "plat/control.h"

namespace {

const HINSTANCE kApp = (HINSTANCE)(uintptr_t)0x400000;
const HINSTANCE kOtherApp = (HINSTANCE)(uintptr_t)0x1000000;

class RegFile : public ombrtest::MachineTest {
 protected:
  // A temporary file as the document sheet makes it.
  std::u16string sheetTempFile() {
    WCHAR dir[MAX_PATH] = {}, name[MAX_PATH] = {};
    EXPECT_NE(GetTempPathW(MAX_PATH, dir), 0u);
    EXPECT_NE(GetTempFileNameW(dir, u"QMF", 0, name), 0u);
    return name;
  }
  // Any other file, its folder created.
  void makeFile(const std::u16string& path) {
    size_t cut = path.rfind(u'\\');
    for (size_t i = path.find(u'\\', 3); i != std::u16string::npos && i <= cut; i = path.find(u'\\', i + 1))
      CreateDirectoryW(path.substr(0, i).c_str(), nullptr);
    HANDLE f =
        CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(f, INVALID_HANDLE_VALUE) << std::string(path.begin(), path.end());
    CloseHandle(f);
  }
  static bool exists(const std::u16string& path) {
    return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
  }

  // Writes an entry as it would be stored (or as anyone could store it).
  void putEntry(LPCWSTR key, const std::u16string& name, const std::u16string& path, HWND window,
                HINSTANCE inst, DWORD size = sizeof(DFaxTmpFileEntry)) {
    DFaxTmpFileEntry e{};
    std::memcpy(e.szPath, path.data(), std::min<size_t>(path.size(), MAX_PATH) * 2);
    e.hWnd = (DWORD)(uintptr_t)window;
    e.hInstance = (DWORD)(uintptr_t)inst;
    std::vector<BYTE> bytes(size);
    std::memcpy(bytes.data(), &e, std::min<size_t>(size, sizeof e));
    HKEY k = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, key, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &k, nullptr),
              ERROR_SUCCESS);
    ASSERT_EQ(RegSetValueExW(k, name.c_str(), 0, REG_BINARY, bytes.data(), size), ERROR_SUCCESS);
    RegCloseKey(k);
  }
  // The value names of a list, in order.
  std::vector<std::u16string> names(LPCWSTR key) {
    std::vector<std::u16string> out;
    HKEY k = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, key, 0, KEY_READ, &k) != ERROR_SUCCESS) return out;
    for (DWORD i = 0;; ++i) {
      WCHAR name[1024];
      DWORD chars = 1024;
      if (RegEnumValueW(k, i, name, &chars, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS) break;
      out.push_back(name);
    }
    RegCloseKey(k);
    return out;
  }
  DFaxTmpFileEntry entry(LPCWSTR key, const std::u16string& name) {
    DFaxTmpFileEntry e{};
    HKEY k = nullptr;
    EXPECT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, key, 0, KEY_READ, &k), ERROR_SUCCESS);
    DWORD size = sizeof e;
    EXPECT_EQ(RegQueryValueExW(k, name.c_str(), nullptr, nullptr, (LPBYTE)&e, &size), ERROR_SUCCESS);
    EXPECT_EQ(size, sizeof e);
    RegCloseKey(k);
    return e;
  }
};

using Names = std::vector<std::u16string>;

TEST_F(RegFile, RecordsTheTopLevelWindowOnce) {
  HWND top = plat_CreateWindow(nullptr, kApp);
  HWND dialog = plat_CreateWindow(top, kOtherApp);  // a sheet page made by the driver's module
  HWND control = plat_CreateWindow(dialog, kOtherApp);
  std::u16string file = sheetTempFile();
  RegFile_SetTmpFile(control, file.c_str(), 2);
  ASSERT_EQ(names(REGFILE_KEY_CURRENT), (Names{u"DFaxInfo_1"}));
  DFaxTmpFileEntry e = entry(REGFILE_KEY_CURRENT, u"DFaxInfo_1");
  EXPECT_EQ(std::u16string(e.szPath), file);
  EXPECT_EQ(e.hWnd, (DWORD)(uintptr_t)top);
  EXPECT_EQ(e.hInstance, (DWORD)(uintptr_t)kApp);
  EXPECT_EQ(e.dwReserved, 0u);

  // The same file from the same application, spelt otherwise: still one.
  std::u16string lower = file;
  for (auto& c : lower) c = (c >= u'A' && c <= u'Z') ? (char16_t)(c + 32) : c;
  RegFile_SetTmpFile(dialog, lower.c_str(), 2);
  EXPECT_EQ(names(REGFILE_KEY_CURRENT), (Names{u"DFaxInfo_1"}));
  // Another application's window records its own entry.
  HWND second = plat_CreateWindow(nullptr, kOtherApp);
  RegFile_SetTmpFile(second, file.c_str(), 2);
  EXPECT_EQ(names(REGFILE_KEY_CURRENT), (Names{u"DFaxInfo_1", u"DFaxInfo_2"}));
  EXPECT_TRUE(exists(file));
}

TEST_F(RegFile, TakesTheLowestFreeNumber) {
  HWND w = plat_CreateWindow(nullptr, kApp);
  std::u16string a = sheetTempFile(), b = sheetTempFile(), c = sheetTempFile();
  putEntry(REGFILE_KEY_CURRENT, u"DFaxInfo_1", a, w, kApp);
  putEntry(REGFILE_KEY_CURRENT, u"DFaxInfo_3", b, w, kApp);
  _RegTempFile_Add(c.c_str(), w, kApp);
  EXPECT_EQ(names(REGFILE_KEY_CURRENT), (Names{u"DFaxInfo_1", u"DFaxInfo_3", u"DFaxInfo_2"}));
  EXPECT_EQ(std::u16string(entry(REGFILE_KEY_CURRENT, u"DFaxInfo_2").szPath), c);
  // A path with no room in an entry is not recorded.
  _RegTempFile_Add(std::u16string(300, u'x').c_str(), w, kApp);
  EXPECT_EQ(names(REGFILE_KEY_CURRENT).size(), 3u);
}

TEST_F(RegFile, CleaningKeepsRunningApplicationsAndRemovesTheRest) {
  HWND running = plat_CreateWindow(nullptr, kApp);
  HWND ended = plat_CreateWindow(nullptr, kApp);
  ASSERT_TRUE(plat_DestroyWindow(ended));
  HWND reusedByOther = plat_CreateWindow(nullptr, kApp);
  std::u16string live = sheetTempFile(), dead = sheetTempFile(), reused = sheetTempFile(),
                 earlier = sheetTempFile(), liveGone = sheetTempFile();
  ASSERT_TRUE(DeleteFileW(liveGone.c_str()));

  putEntry(REGFILE_KEY_CURRENT, u"DFaxInfo_1", live, running, kApp);
  putEntry(REGFILE_KEY_CURRENT, u"DFaxInfo_2", dead, ended, kApp);
  putEntry(REGFILE_KEY_CURRENT, u"DFaxInfo_3", liveGone, running, kApp);      // file already gone
  putEntry(REGFILE_KEY_CURRENT, u"DFaxInfo_4", reused, reusedByOther, kApp);  // handle taken over below
  putEntry(REGFILE_KEY_EARLIER, u"DFaxInfo_1", earlier, ended, kApp);
  ASSERT_TRUE(plat_DestroyWindow(reusedByOther));
  ASSERT_EQ(plat_CreateWindow(nullptr, kOtherApp), reusedByOther);

  RegFile_DeleteTmpFile();
  EXPECT_EQ(names(REGFILE_KEY_CURRENT), (Names{u"DFaxInfo_1"}));
  EXPECT_EQ(names(REGFILE_KEY_EARLIER), Names{});
  EXPECT_TRUE(exists(live));
  EXPECT_FALSE(exists(dead));
  EXPECT_FALSE(exists(reused));
  EXPECT_FALSE(exists(earlier));

  // Once the application ends, the next cleaning takes its file too.
  plat_DestroyWindow(running);
  RegFile_DeleteTmpFile();
  EXPECT_EQ(names(REGFILE_KEY_CURRENT), Names{});
  EXPECT_FALSE(exists(live));
}

TEST_F(RegFile, CleaningNeverDeletesAPathOnlyTheListNames) {
  // The list is the user's to write: entries naming other files, or the
  // driver's name form in another folder, lose their entry but not the file.
  const std::u16string hostile[] = {
      u"C:\\Users\\me\\Documents\\thesis.doc",  // outside the temporary folder
      u"C:\\Windows\\Temp\\..\\win.ini",        // climbs out of it
      u"C:\\Windows\\Temp\\..\\QMF12.tmp",      // climbs out, in the driver's form
      u"C:\\Windows\\Temp\\report.tmp",         // another name form inside it
      u"C:\\Windows\\Temp\\QMFXYZ.tmp",         // prefix, but not a number
      u"C:\\Windows\\Temp\\QMF12345.tmp",       // a number too long for the form
      u"C:\\Windows\\Temp\\QMF12.tmp.doc",      // another extension
      u"C:\\Windows\\Temp\\keep\\QMF12.tmp",    // a folder below it
      u"C:\\Windows\\Temp/../QMF34.tmp",        // the other separator
      u"C:\\qmfdp.tmp",                         // the driver's fall-back name, not in the folder
  };
  HWND ended = plat_CreateWindow(nullptr, kApp);
  plat_DestroyWindow(ended);
  DWORD n = 0;
  for (const auto& path : hostile) {
    makeFile(path);
    putEntry(REGFILE_KEY_EARLIER, u"DFaxInfo_" + std::u16string(1, u'a' + n++), path, ended, kApp);
  }
  std::u16string own = sheetTempFile();
  putEntry(REGFILE_KEY_EARLIER, u"DFaxInfo_own", own, ended, kApp);
  RegFile_DeleteTmpFile();
  EXPECT_EQ(names(REGFILE_KEY_EARLIER), Names{});
  for (const auto& path : hostile) EXPECT_TRUE(exists(path)) << std::string(path.begin(), path.end());
  EXPECT_FALSE(exists(own));
}

TEST_F(RegFile, CleaningPassesOverWhatIsNotAnEntry) {
  HWND ended = plat_CreateWindow(nullptr, kApp);
  plat_DestroyWindow(ended);
  std::u16string a = sheetTempFile(), b = sheetTempFile(), c = sheetTempFile(), d = sheetTempFile();
  std::u16string longName = u"DFaxInfo_" + std::u16string(300, u'9');
  putEntry(REGFILE_KEY_CURRENT, u"Settings", a, ended, kApp);         // not an entry by name
  putEntry(REGFILE_KEY_CURRENT, u"dfaxinfo_1", b, ended, kApp);       // the prefix is case-exact
  putEntry(REGFILE_KEY_CURRENT, u"DFaxInfo_2", c, ended, kApp, 600);  // larger than an entry
  putEntry(REGFILE_KEY_CURRENT, longName, d, ended, kApp);            // name too long to read
  // A path without its terminator.
  HKEY k = nullptr;
  ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, REGFILE_KEY_CURRENT, 0, KEY_ALL_ACCESS, &k), ERROR_SUCCESS);
  DFaxTmpFileEntry e{};
  for (auto& ch : e.szPath) ch = u'A';
  ASSERT_EQ(RegSetValueExW(k, u"DFaxInfo_3", 0, REG_BINARY, (const BYTE*)&e, sizeof e), ERROR_SUCCESS);
  RegCloseKey(k);

  RegFile_DeleteTmpFile();
  EXPECT_EQ(names(REGFILE_KEY_CURRENT),
            (Names{u"Settings", u"dfaxinfo_1", u"DFaxInfo_2", longName, u"DFaxInfo_3"}));
  for (const auto& f : {a, b, c, d}) EXPECT_TRUE(exists(f));
}

TEST_F(RegFile, Predicates) {
  EXPECT_TRUE(_IsDFaxInfoEntry(u"DFaxInfo_1"));
  EXPECT_TRUE(_IsDFaxInfoEntry(u"DFaxInfo_"));
  EXPECT_FALSE(_IsDFaxInfoEntry(u"DFAXINFO_1"));
  EXPECT_FALSE(_IsDFaxInfoEntry(u"DFaxInfo"));
  EXPECT_FALSE(_IsDFaxInfoEntry(u""));
  EXPECT_FALSE(_IsDFaxInfoEntry(nullptr));
  std::u16string f = sheetTempFile();
  EXPECT_TRUE(_IsThereFile(f.c_str()));
  DeleteFileW(f.c_str());
  EXPECT_FALSE(_IsThereFile(f.c_str()));
  EXPECT_FALSE(_IsThereFile(u""));
  EXPECT_FALSE(_IsThereFile(nullptr));
  EXPECT_EQ(plat_OpenHandles(), 0u);
}

}  // namespace
