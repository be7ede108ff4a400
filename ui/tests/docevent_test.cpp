// The fax-argument file of a monitored direct-fax job: written only in the
// driver's name form inside the temporary folder, a stale file or a link of
// that name replaced without touching what the link points to, and removed
// with the job's record.
#include "docevent.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "machine_fixture.h"
#include "margins/ppmgn.h"
#include "plat/control.h"
#include "plat/spooler.h"
#include "settings/ddm_access.h"
#include "settings/testsupport/settings_records.h"
#include "startup/startup.h"

namespace {

namespace fs = std::filesystem;

class FaxArguments : public ombrtest::MachineTest {
 protected:
  void SetUp() override {
    MachineTest::SetUp();
    ddm_AccessUseLinked(TRUE);
    WCHAR temp[MAX_PATH];
    const DWORD n = GetTempPathW(MAX_PATH, temp);
    ASSERT_GT(n, 0u);
    temp_.assign(temp, n);
    if (temp_.back() != u'\\') temp_ += u'\\';
    CreateDirectoryW((LPCWSTR)temp_.c_str(), nullptr);
    data_ = (DocEventData*)GlobalAlloc(GPTR, sizeof(DocEventData));
    ASSERT_NE(data_, nullptr);
  }
  void TearDown() override {
    if (data_) {
      __ReleaseDocEventData(data_);
      GlobalFree(data_);
    }
    MachineTest::TearDown();
  }
  // The record's DEVMODE: job mode and the file's base path.
  void job(DWORD mode, const std::u16string& base) {
    ombrtest::SettingsRecords rec;
    ASSERT_EQ(rec.set(334, mode), 0);
    ASSERT_EQ(rec.setText(1799, base), 0);
    std::memcpy(data_->devmode, rec.dm(), YNLDEVMODE_SIZE);
    std::memcpy(data_->printerData, rec.pd(), PD_BLOCK_SIZE);
  }
  static std::string host(const std::u16string& path) { return plat_HostPath((const WCHAR*)path.c_str()); }

  std::u16string temp_;
  DocEventData* data_ = nullptr;
};

TEST_F(FaxArguments, WrittenOnlyInTheDriversNameFormInsideTheTemporaryFolder) {
  struct Case {
    DWORD mode;
    std::u16string base;
    INT result;
    bool written;
  };
  const Case cases[] = {
      {0, temp_ + u"QMZ12AB", 1, false},              // not a fax job: nothing needed
      {5, temp_ + u"QMZ12AB", 1, true},               // the driver's own name
      {5, temp_ + u"qmz7", 1, true},                  // case does not matter
      {5, u"C:\\Windows\\QMZ12AB", 0, false},         // outside the temporary folder
      {5, temp_ + u"sub\\QMZ12AB", 0, false},         // not directly inside it
      {5, temp_ + u"QMZ..\\..\\QMZ1", 0, false},      // no path parts
      {5, temp_ + u"report", 0, false},               // another name form
      {5, temp_ + u"QMZ", 0, false},                  // the prefix alone
      {5, temp_ + u"QMZ0123456789ABCDEF", 0, false},  // too long
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.base.begin(), c.base.end()));
    job(c.mode, c.base);
    EXPECT_EQ(saveZQFaxArguments(data_), c.result);
    const std::string file = host(c.base + u".zq");
    EXPECT_EQ(fs::exists(file), c.written);
    if (c.written) {
      EXPECT_EQ(fs::file_size(file), 64u);
      // The record deletes the file when the job ends.
      __ReleaseDocEventData(data_);
      EXPECT_FALSE(fs::exists(file));
    }
  }
}

TEST_F(FaxArguments, AStaleFileOrALinkOfThatNameIsReplacedAndTheLinkTargetLeftAlone) {
  const std::u16string base = temp_ + u"QMZ99";
  const std::string file = host(base + u".zq");
  job(5, base);
  std::ofstream(file, std::ios::binary) << std::string(100, 'x');
  ASSERT_EQ(saveZQFaxArguments(data_), 1);
  EXPECT_EQ(fs::file_size(file), 64u);
  __ReleaseDocEventData(data_);

  const std::string target = root_ + "/elsewhere.txt";
  std::ofstream(target, std::ios::binary) << "keep";
  ASSERT_EQ(symlink(target.c_str(), file.c_str()), 0);
  ASSERT_EQ(saveZQFaxArguments(data_), 1);
  EXPECT_FALSE(fs::is_symlink(file));
  EXPECT_EQ(fs::file_size(file), 64u);
  EXPECT_EQ(fs::file_size(target), 4u);
}

}  // namespace

namespace {

// The application margins of a paper: the 2000 build follows setting 463
// between the user's margins and the administrator's set; the NT 4.0 build
// takes the user's margins, else the built-in ones, and never the set.
class AppMargins : public ombrtest::MachineTest {
 protected:
  void SetUp() override {
    MachineTest::SetUp();
    ASSERT_TRUE(ombrtest::installColourPrinter(&printer_));
    const LONG admin[4] = {1, 2, 3, 4};
    PpMgnDefaultSetting* set = PpMgn_DefaultSetting_Init(printer_);
    ASSERT_NE(set, nullptr);
    ASSERT_EQ(PpMgn_DefaultSetting_SetMargin(printer_, set, kA4, admin), PPMGN_OK);
    ASSERT_EQ(PpMgn_DefaultSetting_Save(printer_, set), PPMGN_OK);
    PpMgn_DefaultSetting_End(set);
  }
  void TearDown() override {
    startup_SetBuild(STARTUP_BUILD_2000);
    ClosePrinter(printer_);
    MachineTest::TearDown();
  }
  std::vector<WORD> margins(BOOL userFirst, INT* rc = nullptr) {
    WORD m[4] = {};
    const INT r = __getAppMarginByPaperID(printer_, kA4, userFirst, m);
    if (rc) *rc = r;
    return {m[0], m[1], m[2], m[3]};
  }
  static constexpr WORD kA4 = 9;
  HANDLE printer_ = nullptr;
};

TEST_F(AppMargins, TheNT4BuildUsesTheUsersMarginsWhateverSetting463Says) {
  using W = std::vector<WORD>;
  // Stored order 1..4 comes out third, fourth, first, second.
  EXPECT_EQ(margins(FALSE), (W{3, 4, 1, 2}));
  startup_SetBuild(STARTUP_BUILD_NT4);
  INT rc = 0;
  EXPECT_EQ(margins(FALSE, &rc), (W{46, 46, 46, 46}));
  EXPECT_EQ(rc, 1);
  const LONG user[4] = {10, 20, 30, 40};
  ASSERT_EQ(PpMgn_SetMargin(printer_, u"SOFTWARE\\ombr\\C3500\\", kA4, user), PPMGN_OK);
  for (BOOL userFirst : {FALSE, TRUE}) EXPECT_EQ(margins(userFirst), (W{30, 40, 10, 20})) << userFirst;
  startup_SetBuild(STARTUP_BUILD_2000);
  EXPECT_EQ(margins(FALSE), (W{3, 4, 1, 2}));
  EXPECT_EQ(margins(TRUE), (W{30, 40, 10, 20}));

  // Without device data the NT 4.0 build knows nothing and keeps the presets.
  startup_SetBuild(STARTUP_BUILD_NT4);
  WORD m[4] = {};
  EXPECT_EQ(__getAppMarginByPaperID(nullptr, kA4, TRUE, m), -1);
  EXPECT_EQ((W{m[0], m[1], m[2], m[3]}), (W{46, 46, 46, 46}));
}

}  // namespace
