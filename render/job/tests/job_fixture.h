// Test support for the job records and job control: the colour sample model
// installed as a printer with its device data open, a zero-filled DEVMODE
// and printer-data block set by setting identifier, and A4 forms.
#pragma once
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "cddd/cddd.h"
#include "dddquery/ddd_query.h"
#include "dddquery/testsupport/model_fixture.h"
#include "job/job_ctrl.h"
#include "job/job_state.h"
#include "plat/control.h"
#include "settings/ddm_access.h"
#include "settings/testsupport/settings_records.h"
#include "startup/startup.h"
#include "startup/startup_state.h"
#include "startup/testsupport/startup_reset.h"
#include "xl_writer.h"

namespace jobtest {

using Preset = std::vector<std::pair<WORD, DWORD>>;

// What every preset starts from: portrait A4, simplex, one page per sheet,
// colour, 600 dpi, output paper following the input paper, automatic tray.
inline Preset basePreset() {
  return {{7, 1},     {16, 1},    {20, 600}, {21, 600},  {295, 1}, {270, 2},
          {262, 267}, {263, 100}, {13, 7},   {265, 258}, {12, 1}};
}

// A4 in PS real units (1/18432 inch): 2100 x 2970 with 42 all round.
inline PrinterForm a4Form() {
  PrinterForm f{};
  f.width = 152391;
  f.height = 215524;
  f.imageableLeft = 3048;
  f.imageableTop = 3048;
  f.imageableRight = 149343;
  f.imageableBottom = 212476;
  return f;
}

template <class T>
std::vector<BYTE> bytesOf(const T& r) {
  std::vector<BYTE> b(sizeof(T));
  std::memcpy(b.data(), &r, sizeof(T));
  return b;
}
inline DWORD u32(const std::vector<BYTE>& b, size_t o) {
  return b[o] | b[o + 1] << 8 | b[o + 2] << 16 | (DWORD)b[o + 3] << 24;
}
inline WORD u16(const std::vector<BYTE>& b, size_t o) { return (WORD)(b[o] | b[o + 1] << 8); }

// A sink that keeps what the PCL XL writer sends.
class CaptureSink : public XlSink {
 public:
  int32_t spoolWrite(const uint8_t* bytes, uint32_t count) override {
    this->bytes.insert(this->bytes.end(), bytes, bytes + count);
    return (int32_t)count;
  }
  std::vector<uint8_t> bytes;
};

// The document-handling library that the job header of the colour model
// loads (outside this system): fixed answers.
inline BOOL WINAPI fakeDocNup(WORD code, char* out, WORD* size, WORD*) {
  std::snprintf(out, *size, "@NLPP=%u", code);
  return TRUE;
}
inline BOOL WINAPI fakeDocHost(char* out, WORD* size, WORD*) {
  std::snprintf(out, *size, "@HOAD=127.0.0.1");
  return TRUE;
}
inline BOOL WINAPI fakeDocOwnerEx(WORD kind, WORD, WORD, char* out, WORD* size, DWORD, WORD*) {
  std::snprintf(out, *size, "@JOAU=%u", kind);
  return TRUE;
}
inline BOOL WINAPI fakeDocOwnerInput(WORD kind, char*, WORD, WORD, char* out, WORD* size, WORD*) {
  std::snprintf(out, *size, "@JOAU=%u", kind);
  return TRUE;
}
inline BOOL WINAPI fakeDocOwnerHost(WORD, char*, WORD, char* out, WORD* size, WORD*) {
  std::snprintf(out, *size, "HOST\\user");
  return TRUE;
}
inline void registerDocumentLibrary() {
  static const PlatFakeExport exports[] = {
      {"GVGetKOVLStringOfNup", (void*)fakeDocNup},
      {"GVGetKOVLStringOfHostAddress", (void*)fakeDocHost},
      {"GVGetKOVLStringOfJobOwnerStringFromUserHostNameEx", (void*)fakeDocOwnerEx},
      {"GVGetKOVLStringOfJobOwnerFromInputA", (void*)fakeDocOwnerInput},
      {"GVGetKOVLStringOfJobOwnerStringFromUserHostName", (void*)fakeDocOwnerHost},
  };
  plat_RegisterFakeModule("ombrdoc.dll", exports, sizeof exports / sizeof exports[0]);
}

class JobTest : public dddqtest::ModelTest {
 protected:
  void SetUp() override {
    ModelTest::SetUp();
    ddm_AccessUseLinked(TRUE);
    plat_SetVersion(5, 1, 2600, 2);
    ddd_ = openColour();
    registerDocumentLibrary();
  }
  void TearDown() override {
    for (size_t i = 0; i < papers_.size(); ++i) ddd_Free(&papers_[i], kinds_[i]);
    papers_.clear();
    ModelTest::TearDown();
  }

  void apply(const Preset& preset) {
    for (const auto& [id, value] : preset) ASSERT_EQ(rec_.set(id, value), DDM_OK) << "setting " << id;
  }

  // A device-data paper record of the colour model, kept until the test ends.
  void* paperRecord(WORD paperId) {
    WORD kind = 0;
    void* record = nullptr;
    EXPECT_EQ(
        ddma_GetDataX(FALSE, ddd_->pPrimary, ddd_->pCompanion, DDMID_PSEUDO_PAPER, &paperId, &kind, &record),
        0);
    if (record) {
      papers_.push_back(record);
      kinds_.push_back(kind);
    }
    return record;
  }

  // The job state of a PDEV on the colour model with A4 forms.
  void prepare(JobState& job) {
    docForm_ = a4Form();
    outForm_ = a4Form();
    outForm_.paperRecord = paperRecord(9);
    job.devmode = rec_.dm();
    job.printerData = rec_.pd();
    job.ddd = ddd_;
    job.docForm = &docForm_;
    job.outForm = &outForm_;
    xlwriter_init(&writer_, &sink_);
    job.writer = &writer_;
  }

  ombrtest::SettingsRecords rec_;
  CdddHandle* ddd_ = nullptr;
  PrinterForm docForm_{}, outForm_{};
  CaptureSink sink_;
  XlWriter writer_;
  std::vector<void*> papers_;
  std::vector<WORD> kinds_;
};

// A job state on the model that writes to a RAW spooler job, as the engine
// opens one for a document; with useResourceFile the driver files in
// C:\Drv and ombrui's resource file in use, for job control's texts and
// folder names.
class SpoolerJobTest : public JobTest {
 protected:
  void TearDown() override {
    jobCtrl_Disable(&job_);
    if (spool_) ClosePrinter(spool_);
    if (resourceInUse_) {
      resource_finishToUse();
      if (dll_) FreeLibrary(dll_);
      resetStartup();
    }
    JobTest::TearDown();
  }
  // Opens the printer and starts the document's spooler job on it.
  void openSpoolerJob(const char16_t* printer, const char16_t* document) {
    ASSERT_TRUE(OpenPrinterW((LPWSTR)printer, &spool_, nullptr));
    DOC_INFO_1W doc{(LPWSTR)document, nullptr, (LPWSTR)u"RAW"};
    ASSERT_NE(StartDocPrinterW(spool_, 1, (LPBYTE)&doc), 0u);
    job_.hPrinter = spool_;
  }
  void useResourceFile() {
    resourceInUse_ = true;
    resetStartup();
    ASSERT_TRUE(plat_InstallDriverFiles(u"C:\\Drv", ombrtest::buildDir().c_str()));
    dll_ = LoadLibraryExW(u"C:\\Drv\\ombrui.dll", nullptr, DONT_RESOLVE_DLL_REFERENCES);
    ASSERT_NE(dll_, nullptr);
    resource_startToUse(dll_, nullptr);
    job_.resourceModule = resource_get_hInstance();
    ASSERT_NE(job_.resourceModule, nullptr);
  }
  static void resetStartup() { ombrtest::resetStartup(true); }

  JobState job_;
  HANDLE spool_ = nullptr;
  HMODULE dll_ = nullptr;
  bool resourceInUse_ = false;
};

}  // namespace jobtest
