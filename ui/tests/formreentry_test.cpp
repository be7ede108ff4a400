// Form re-entry: classification of form files, the confinement to the form
// folder, and whole re-entry jobs on the KOVL model (M28) and the PJL model
// (C35) read back from the spooler.
#include "formreentry.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "cddd/cddd.h"
#include "dddquery/testsupport/model_fixture.h"
#include "plat/control.h"
#include "settings/ddm_access.h"
#include "settings/testsupport/settings_records.h"
#include "startup/startup.h"
#include "startup/startup_state.h"
#include "startup/testsupport/startup_reset.h"

namespace {

// The document-handling library the job header loads (outside this system).
BOOL WINAPI fakeNup(WORD code, char* out, WORD* size, WORD*) {
  std::snprintf(out, *size, "@NLPP=%u", code);
  return TRUE;
}
BOOL WINAPI fakeHost(char* out, WORD* size, WORD*) {
  std::snprintf(out, *size, "@HOAD=127.0.0.1");
  return TRUE;
}
BOOL WINAPI fakeOwnerEx(WORD kind, WORD, WORD, char* out, WORD* size, DWORD, WORD*) {
  std::snprintf(out, *size, "@JOAU=%u", kind);
  return TRUE;
}
BOOL WINAPI fakeOwnerInput(WORD kind, char*, WORD, WORD, char* out, WORD* size, WORD*) {
  std::snprintf(out, *size, "@JOAU=%u", kind);
  return TRUE;
}
BOOL WINAPI fakeOwnerHost(WORD, char*, WORD, char* out, WORD* size, WORD*) {
  std::snprintf(out, *size, "HOST\\user");
  return TRUE;
}
void registerDocumentLibrary() {
  static const PlatFakeExport exports[] = {
      {"GVGetKOVLStringOfNup", (void*)fakeNup},
      {"GVGetKOVLStringOfHostAddress", (void*)fakeHost},
      {"GVGetKOVLStringOfJobOwnerStringFromUserHostNameEx", (void*)fakeOwnerEx},
      {"GVGetKOVLStringOfJobOwnerFromInputA", (void*)fakeOwnerInput},
      {"GVGetKOVLStringOfJobOwnerStringFromUserHostName", (void*)fakeOwnerHost},
  };
  plat_RegisterFakeModule("ombrdoc.dll", exports, sizeof exports / sizeof exports[0]);
}

const std::string kExit = "\x1b%-12345X";

DWORD readString(void* context, DWORD offset, void* out, DWORD count) {
  const std::string& s = *static_cast<const std::string*>(context);
  if (offset >= s.size()) return 0;
  const DWORD n = std::min<DWORD>(count, (DWORD)(s.size() - offset));
  std::memcpy(out, s.data() + offset, n);
  return n;
}

struct Info {
  bool ok;
  DWORD body, tail;
  INT kind;
};
Info classify(const std::string& s) {
  Info i{};
  i.ok = formRent_Classify(readString, (void*)&s, (DWORD)s.size(), &i.body, &i.tail, &i.kind) != FALSE;
  return i;
}

TEST(FormRentClassify, FindsBodyTailAndKind) {
  // Lines before the marker line are skipped; the body starts after it.
  const std::string kovl = "junk line\r\n@PL> PCLXL\nBODY" + kExit + "@EOJO\n";
  Info i = classify(kovl);
  ASSERT_TRUE(i.ok);
  EXPECT_EQ(i.kind, FORMRENT_KIND_KOVL);
  EXPECT_EQ(kovl.substr(i.body, 4), "BODY");
  EXPECT_EQ(i.tail, kovl.find(kExit));

  const std::string pjl = kExit + "@PJL\n@PJL ENTER LANGUAGE=PCLXL\nDATA" + kExit + "@PJL EOJ\n";
  i = classify(pjl);
  ASSERT_TRUE(i.ok);
  EXPECT_EQ(i.kind, FORMRENT_KIND_PJL);
  EXPECT_EQ(i.tail, pjl.rfind(kExit));

  const std::string withInfo = "@PJL ENTER LANGUAGE=PCLXL\nDATA" + kExit +
                               "@PJL COMMENT QMJOBINFO BEGIN\n@PJL COMMENT QMJOBINFO END\n@PJL EOJ\n";
  i = classify(withInfo);
  ASSERT_TRUE(i.ok);
  EXPECT_EQ(i.kind, FORMRENT_KIND_PJL_TAIL);

  // A form this driver captured: the PCL XL stream header and binary
  // drawing (NUL bytes, no line structure, no Universal Exit) is the body
  // whole, up to the file's end.
  const std::string captured = std::string(") HP-PCL XL;2;1;RARIV2-2.0.0,WINNT-5.1,KWT2DRV-2.4.3.7\n") +
                               std::string("\xC0\x00\xF8\x03\x6A\x85", 6) + std::string(2000, '\0');
  i = classify(captured);
  ASSERT_TRUE(i.ok);
  EXPECT_EQ(i.kind, FORMRENT_KIND_CAPTURED);
  EXPECT_EQ(i.body, 0u);
  EXPECT_EQ(i.tail, (DWORD)captured.size());
}

TEST(FormRentClassify, RefusesWhatItCannotPlace) {
  const std::string cases[] = {
      // No Universal Exit within the last 1024 bytes.
      "@PL> PCLXL\n" + kExit + std::string(1100, 'x'),
      // No marker line.
      "hello\nworld\n" + kExit,
      // A NUL byte between the end and the exit.
      "@PL> PCLXL\nBODY" + kExit + std::string("ab\0cd", 5),
      // A line of more than 1024 bytes before the marker.
      std::string(1025, 'a') + "b\n@PL>\n" + kExit,
      // The marker line never ends.
      "@PL> PCLXL" + kExit,
      // The only exit lies before the body.
      kExit + "\n@PL> PCLXL\nBODY",
      // A stream header that is not the first line, or never ends.
      "\n) HP-PCL XL;2;1;\n" + std::string(10, '\0'),
      ") HP-PCL XL;2;1;" + std::string(1100, 'x'),
      ") HP-PCL XL;",
      "",
  };
  for (const std::string& s : cases) EXPECT_FALSE(classify(s).ok) << s.size();
  // A line of exactly 1024 bytes may end in CR LF.
  EXPECT_TRUE(classify(std::string(1024, 'a') + "\r\n@PL>\n" + kExit).ok);
}

class FormRentTest : public dddqtest::ModelTest {
 protected:
  void SetUp() override {
    ModelTest::SetUp();
    ddm_AccessUseLinked(TRUE);
    // The resource file names the form folder.
    resetStartup();
    ASSERT_TRUE(plat_InstallDriverFiles(u"C:\\Drv", ombrtest::buildDir().c_str()));
    dll_ = LoadLibraryExW(u"C:\\Drv\\ombrui.dll", nullptr, DONT_RESOLVE_DLL_REFERENCES);
    ASSERT_NE(dll_, nullptr);
    resource_startToUse(dll_, nullptr);
    registerDocumentLibrary();
    LPWSTR dir = qmLib_GetFormDirDefault();
    ASSERT_NE(dir, nullptr);
    folder_ = (const char16_t*)dir;
    GlobalFree(dir);
    // Create the folder and every level above it.
    for (size_t i = 3; i <= folder_.size(); ++i)
      if (i == folder_.size() || folder_[i] == u'\\')
        CreateDirectoryW((LPCWSTR)folder_.substr(0, i).c_str(), nullptr);
  }
  void TearDown() override {
    resource_finishToUse();
    if (dll_) FreeLibrary(dll_);
    resetStartup();
    ModelTest::TearDown();
  }
  static void resetStartup() { ombrtest::resetStartup(true); }
  void write(const std::u16string& path, const std::string& bytes) {
    HANDLE f = CreateFileW((LPCWSTR)path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(f, INVALID_HANDLE_VALUE);
    DWORD n = 0;
    ASSERT_TRUE(WriteFile(f, bytes.data(), (DWORD)bytes.size(), &n, nullptr));
    CloseHandle(f);
  }
  // Runs a re-entry of `file` on a printer; the job's bytes.
  std::string reenter(CdddHandle* ddd, const char* printer, const std::u16string& name,
                      const std::string& file, INT* result) {
    const std::u16string path = folder_ + name;
    write(path, file);
    plat_ClearJobs();
    const std::u16string printerName(printer, printer + std::strlen(printer));
    *result = FormReEntry_NT(ddd, rec_.dm(), rec_.pd(), (LPCWSTR)path.c_str(), (LPCWSTR)printerName.c_str(),
                             u"Form");
    const auto jobs = plat_GetJobs(printer);
    if (jobs.empty()) return {};
    return std::string(jobs.back().data.begin(), jobs.back().data.end());
  }
  HMODULE dll_ = nullptr;
  std::u16string folder_;
  ombrtest::SettingsRecords rec_;
};

TEST_F(FormRentTest, KovlDeviceCutsAPjlFileAtItsLastExit) {
  CdddHandle* ddd = openMono();
  const std::string file = "@PJL ENTER LANGUAGE=PCLXL\nFORMDATA" + kExit + "@PJL EOJ\n";
  INT rc = 0;
  const std::string job = reenter(ddd, "M28", u"form1.kvf", file, &rc);
  ASSERT_EQ(rc, 0);
  const size_t body = job.find("FORMDATA");
  ASSERT_NE(body, std::string::npos);
  // A fresh header in front, the body cut at the exit, the KOVL tail after.
  EXPECT_NE(job.find("@PL"), std::string::npos);
  EXPECT_LT(job.find("@PL"), body);
  EXPECT_EQ(job.substr(body), "FORMDATA" + kExit + "@EOJO\n");
  EXPECT_EQ(job.find("@PJL EOJ"), std::string::npos);
}

TEST_F(FormRentTest, PjlDeviceSendsAKindThreeFileWithItsOwnTail) {
  CdddHandle* ddd = openColour();
  const std::string tail = kExit + "@PJL COMMENT QMJOBINFO BEGIN\n@PJL COMMENT QMJOBINFO END\n@PJL EOJ\n";
  const std::string file = "x\n@PJL ENTER LANGUAGE=PCLXL\nFORMDATA" + tail;
  INT rc = 0;
  const std::string job = reenter(ddd, "C35", u"form2.kvf", file, &rc);
  ASSERT_EQ(rc, 0);
  const size_t body = job.find("FORMDATA");
  ASSERT_NE(body, std::string::npos);
  EXPECT_EQ(job.substr(body), "FORMDATA" + tail);
  EXPECT_EQ(job.find("x\n@PJL ENTER"), std::string::npos);
}

TEST_F(FormRentTest, PjlDeviceGivesAKovlFileAFormRegistrationTail) {
  CdddHandle* ddd = openColour();
  const std::string file = "@PL> PCLXL\nFORMDATA" + kExit + "@EOJO\n";
  INT rc = 0;
  const std::string job = reenter(ddd, "C35", u"form3.kvf", file, &rc);
  ASSERT_EQ(rc, 0);
  const size_t body = job.find("FORMDATA");
  ASSERT_NE(body, std::string::npos);
  const std::string rest = job.substr(body);
  EXPECT_EQ(rest.rfind("FORMDATA" + kExit + "@PJL COMMENT QMJOBINFO", 0), 0u) << rest;
  EXPECT_NE(rest.find("FORMREGISTRATION"), std::string::npos);
  EXPECT_NE(rest.find("1.8.2"), std::string::npos);
  EXPECT_EQ(rest.substr(rest.size() - 9), "@PJL EOJ\n");
  EXPECT_EQ(rest.find("@EOJO"), std::string::npos);
}

TEST_F(FormRentTest, RefusedFilesSendNothing) {
  CdddHandle* ddd = openMono();
  INT rc = 0;
  // No Universal Exit in the last 1024 bytes: the job is aborted.
  const std::string job = reenter(ddd, "M28", u"form4.kvf", "@PL>\n" + kExit + std::string(2000, 'z'), &rc);
  EXPECT_EQ(rc, -1);
  for (const PlatJob& j : plat_GetJobs("M28")) EXPECT_TRUE(j.data.empty() || j.state == "aborted");
  // A missing file, or one outside the form folder.
  EXPECT_EQ(FormReEntry_NT(ddd, rec_.dm(), rec_.pd(), (LPCWSTR)(folder_ + u"none.kvf").c_str(), u"M28", u"F"),
            -2);
  write(u"C:\\outside.kvf", "@PL>\n" + kExit);
  EXPECT_EQ(FormReEntry_NT(ddd, rec_.dm(), rec_.pd(), u"C:\\outside.kvf", u"M28", u"F"), -2);
  EXPECT_EQ(FormReEntry_NT(ddd, rec_.dm(), rec_.pd(), (LPCWSTR)(folder_ + u"..\\..\\outside.kvf").c_str(),
                           u"M28", u"F"),
            -2);
}

TEST_F(FormRentTest, OnlyPathsInsideTheFormFolderAreAccepted) {
  EXPECT_TRUE(formRent_IsInFormFolder((LPCWSTR)(folder_ + u"a.kvf").c_str()));
  EXPECT_TRUE(formRent_IsInFormFolder((LPCWSTR)(folder_ + u"sub\\a.kvf").c_str()));
  const std::u16string refused[] = {folder_ + u"..\\a.kvf",
                                    folder_ + u"sub\\..\\..\\a.kvf",
                                    folder_ + u"a:b",
                                    folder_ + u"\\a.kvf",
                                    folder_,
                                    u"C:\\a.kvf"};
  for (const auto& p : refused) EXPECT_FALSE(formRent_IsInFormFolder((LPCWSTR)p.c_str()));
  EXPECT_FALSE(formRent_IsInFormFolder(nullptr));
}

TEST(FormRentComment, NamesAFormRegistrationJob) {
  char out[FORMRENT_COMMENT_SIZE] = {};
  const INT n = local_FormRent_getKOVLComment(out);
  ASSERT_GT(n, 0);
  const std::string c(out, (size_t)n);
  EXPECT_NE(c.find("VERSION"), std::string::npos);
  EXPECT_NE(c.find("PDLTYPE"), std::string::npos);
  EXPECT_NE(c.find("FORMREGISTRATION"), std::string::npos);
  EXPECT_EQ(c.find('\r'), std::string::npos);
}

}  // namespace
