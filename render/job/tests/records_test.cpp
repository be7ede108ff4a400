// The job records derived for three presets of the colour model, checked
// byte by byte at their offsets against values worked out by hand, and the
// derivation's edge cases.
#include <gtest/gtest.h>

#include "job/job_records.h"
#include "job_fixture.h"

namespace jobtest {
namespace {

class RecordsTest : public JobTest {
 protected:
  // Derives the three records as the document-information step does, with
  // version 2.1.0 and the model's printer-information item 26.
  void derive(const Preset& extra, JobState& job) {
    apply(basePreset());
    apply(extra);
    prepare(job);
    ASSERT_EQ(jobInfo_jobInfo_init(&job.jobInfo), 0);
    ASSERT_EQ(jobInfo_jobInfo_initAtJobStart(&job.jobInfo, 0x02010000, rec_.dm(), rec_.pd(), 0x40400), 0);
    ASSERT_EQ(_getInputPaper(&job), 0);
    ASSERT_EQ(_getOutputPaper(&job), 0);
    ASSERT_EQ(_getInputTray(&job), 0);
    ASSERT_EQ(jobInfo_layoutInfo_initAtJobStart(&job.layoutInfo, &job.jobInfo, rec_.dm()), 0);
    ASSERT_EQ(_pageCtrl_initAtJobStart(&job.pageCtrl), 0);
  }

  // Every byte of a record not named in `fields` ({offset, width, value}) is 0.
  template <class T>
  void expectRecord(const T& record, std::initializer_list<std::tuple<size_t, int, DWORD>> fields) {
    auto b = bytesOf(record);
    std::vector<bool> seen(b.size(), false);
    for (const auto& [offset, width, value] : fields) {
      const DWORD got = width == 4 ? u32(b, offset) : width == 2 ? u16(b, offset) : b[offset];
      EXPECT_EQ(got, value) << "offset " << offset;
      for (int i = 0; i < width; ++i) seen[offset + i] = true;
    }
    for (size_t i = 0; i < b.size(); ++i) {
      if (!seen[i]) {
        EXPECT_EQ(b[i], 0) << "byte " << i << " should be 0";
      }
    }
  }
};

// JobInfo fields every preset shares: version 2.1.0, Windows 5.1, image
// rotation decision on, the PJL dialect of item 26 (0x40000), no part of the
// header/footer printed.
constexpr std::tuple<size_t, int, DWORD> kCommon[] = {{0, 4, 0x02010000}, {8, 2, 5},        {10, 2, 1},
                                                      {148, 4, 1},        {200, 4, 1},      {136, 2, 0xFFFF},
                                                      {138, 2, 0xFFFF},   {140, 2, 0xFFFF}, {142, 2, 0xFFFF},
                                                      {144, 2, 0xFFFF},   {146, 2, 0xFFFF}};

TEST_F(RecordsTest, PlainJob) {
  JobState job;
  derive({}, job);
  // Colour 2, simplex (1 side), 1 page per sheet, output paper follows the
  // input (262 = 267), tray checked at each page, 1 copy.
  auto ji = bytesOf(job.jobInfo);
  for (const auto& [o, w, v] : kCommon) EXPECT_EQ(w == 4 ? u32(ji, o) : u16(ji, o), v) << o;
  EXPECT_EQ(u32(ji, 12), 2u);
  EXPECT_EQ(u16(ji, 32), 1);
  EXPECT_EQ(u16(ji, 34), 1);
  EXPECT_EQ(u32(ji, 96), 1u);
  EXPECT_EQ(u32(ji, 100), 1u);
  EXPECT_EQ(u16(ji, 164), 1);
  // Tray: setting 265 = 258 falls back to setting 13 (7), remembered at 182.
  EXPECT_EQ(u16(ji, 182), 7);
  for (size_t o : {16,  20,  24,  28,  36,  44,  48,  52,  56,  60,  64,  76,  80,  84,   120,
                   124, 128, 132, 156, 160, 168, 172, 176, 184, 204, 208, 212, 216, 1272, 1276}) {
    EXPECT_EQ(u16(ji, o), 0) << o;
  }

  // LayoutInfo: A4 2100 x 2970, imageable 2016 x 2886 centred (42), margins
  // 42; portrait; zoom 100; 1 x 1 grid; tray 7; poster tiles 1 x 1.
  expectRecord(
      job.layoutInfo,
      {{0, 2, 0},     {2, 2, 2100},  {4, 2, 2970},  {6, 2, 2016},  {8, 2, 2886}, {10, 2, 42}, {12, 2, 42},
       {18, 2, 42},   {20, 2, 42},   {22, 2, 42},   {24, 2, 42},   {28, 4, 1},   {32, 4, 0},  {36, 2, 267},
       {38, 2, 2100}, {40, 2, 2970}, {42, 2, 2016}, {44, 2, 2886}, {46, 2, 42},  {48, 2, 42}, {54, 2, 42},
       {56, 2, 42},   {58, 2, 42},   {60, 2, 42},   {64, 4, 1},    {88, 2, 100}, {96, 2, 7},  {104, 2, 1},
       {112, 2, 1},   {114, 2, 1},   {144, 2, 1},   {146, 2, 1}});
  // PageCtrl: printed page number 1, nothing else.
  expectRecord(job.pageCtrl, {{140, 2, 1}});
}

TEST_F(RecordsTest, FourUpDuplexJob) {
  JobState job;
  // 4 pages per sheet, long-edge duplex, N-up order 1, binding edge 1 with
  // margins 100 / 50, zoom 150 asked (forced off), narrowing on, landscape.
  derive({{295, 4},
          {16, 2},
          {264, 1},
          {267, 1},
          {268, 100},
          {269, 50},
          {1281, 1},
          {263, 150},
          {1283, 1},
          {7, 2}},
         job);
  docForm_.landscape = 1;
  ASSERT_EQ(_getInputPaper(&job), 0);
  auto ji = bytesOf(job.jobInfo);
  EXPECT_EQ(u16(ji, 32), 2);    // two sides
  EXPECT_EQ(u16(ji, 34), 4);    // four pages per sheet
  EXPECT_EQ(u32(ji, 96), 0u);   // no paper following with N-up
  EXPECT_EQ(u32(ji, 100), 0u);  // no tray check with N-up

  expectRecord(
      job.layoutInfo,
      {{0, 2, 0},     {2, 2, 2970},  {4, 2, 2100},  {6, 2, 2886},  {8, 2, 2016}, {10, 2, 42}, {12, 2, 42},
       {18, 2, 42},   {20, 2, 42},   {22, 2, 42},   {24, 2, 42},   {28, 4, 1},   {32, 4, 1},  {36, 2, 267},
       {38, 2, 2100}, {40, 2, 2970}, {42, 2, 2016}, {44, 2, 2886}, {46, 2, 42},  {48, 2, 42}, {54, 2, 42},
       {56, 2, 42},   {58, 2, 42},   {60, 2, 42},   {64, 4, 1},    {72, 4, 2},   {76, 4, 1},  {80, 2, 100},
       {82, 2, 50},   {88, 2, 100},  {92, 4, 1},    {96, 2, 7},    {100, 4, 1},  {104, 2, 4}, {112, 2, 2},
       {114, 2, 2},   {116, 4, 1},   {120, 4, 1},   {144, 2, 1},   {146, 2, 1}});
}

TEST_F(RecordsTest, PosterThreeByThreeJob) {
  JobState job;
  // Poster 771 (3 x 3) with crop marks, short-edge duplex, binding edge 2,
  // N-up order 2 and placement 2: all forced off for a poster.
  derive({{321, 1}, {296, 771}, {1285, 1}, {16, 3}, {267, 2}, {268, 100}, {264, 2}, {382, 2}}, job);
  auto ji = bytesOf(job.jobInfo);
  EXPECT_EQ(u32(ji, 44), 1u);
  EXPECT_EQ(u16(ji, 48), 3);
  EXPECT_EQ(u16(ji, 50), 3);
  EXPECT_EQ(u32(ji, 52), 1u);
  EXPECT_EQ(u16(ji, 32), 2);
  EXPECT_EQ(u32(ji, 56), 0u);

  expectRecord(
      job.layoutInfo,
      {{0, 2, 0},     {2, 2, 2100},  {4, 2, 2970},  {6, 2, 2016}, {8, 2, 2886}, {10, 2, 42},  {12, 2, 42},
       {18, 2, 42},   {20, 2, 42},   {22, 2, 42},   {24, 2, 42},  {28, 4, 1},   {36, 2, 267}, {38, 2, 2100},
       {40, 2, 2970}, {42, 2, 2016}, {44, 2, 2886}, {46, 2, 42},  {48, 2, 42},  {54, 2, 42},  {56, 2, 42},
       {58, 2, 42},   {60, 2, 42},   {64, 4, 1},    {88, 2, 100}, {96, 2, 7},   {104, 2, 1},  {112, 2, 1},
       {114, 2, 1},   {144, 2, 3},   {146, 2, 3}});
}

// ---- Edge cases -------------------------------------------------------------------

TEST_F(RecordsTest, AutomaticColourDependsOnVagueSetting) {
  JobInfo ji{};
  apply(basePreset());
  apply({{270, 3}, {1289, 0}});
  ASSERT_EQ(jobInfo_jobInfo_initAtJobStart(&ji, 0x02000000, rec_.dm(), rec_.pd(), 0), 0);
  EXPECT_EQ(ji.colorMode, 2u);
  EXPECT_EQ(ji.vagueAutoColor, 0u);
  apply({{1289, 1}});
  ASSERT_EQ(jobInfo_jobInfo_initAtJobStart(&ji, 0x02000000, rec_.dm(), rec_.pd(), 0), 0);
  EXPECT_EQ(ji.colorMode, 0u);
  EXPECT_EQ(ji.vagueAutoColor, 1u);
  apply({{270, 4}});
  EXPECT_EQ(jobInfo_jobInfo_initAtJobStart(&ji, 0x02000000, rec_.dm(), rec_.pd(), 0), -1);
}

TEST_F(RecordsTest, ValuesTheJobCannotTakeFail) {
  struct Case {
    WORD id;
    DWORD value;
  } cases[] = {{295, 3}, {295, 0}, {295, 64}, {16, 0}, {16, 4}, {321, 3}, {446, 3}, {5126, 0x200}};
  for (const Case& c : cases) {
    ombrtest::SettingsRecords fresh;
    rec_ = fresh;
    apply(basePreset());
    apply({{c.id, c.value}});
    JobInfo ji{};
    EXPECT_EQ(jobInfo_jobInfo_initAtJobStart(&ji, 0x02000000, rec_.dm(), rec_.pd(), 0), -1)
        << "setting " << c.id << " = " << c.value;
  }
  // A poster size that is not 2, 3 or 4 tiles fails; only for posters.
  rec_ = ombrtest::SettingsRecords();
  apply(basePreset());
  apply({{321, 1}, {296, 600}});
  JobInfo ji{};
  EXPECT_EQ(jobInfo_jobInfo_initAtJobStart(&ji, 0x02000000, rec_.dm(), rec_.pd(), 0), -1);
  apply({{321, 0}});
  EXPECT_EQ(jobInfo_jobInfo_initAtJobStart(&ji, 0x02000000, rec_.dm(), rec_.pd(), 0), 0);
  // Versions outside 2.0.0 .. 2.1.0 and missing records.
  EXPECT_EQ(jobInfo_jobInfo_initAtJobStart(&ji, 0x01FFFFFF, rec_.dm(), rec_.pd(), 0), -1);
  EXPECT_EQ(jobInfo_jobInfo_initAtJobStart(&ji, 0x02010001, rec_.dm(), rec_.pd(), 0), -1);
  EXPECT_EQ(jobInfo_jobInfo_initAtJobStart(nullptr, 0x02000000, rec_.dm(), rec_.pd(), 0), -1);
  EXPECT_EQ(jobInfo_jobInfo_initAtJobStart(&ji, 0x02000000, nullptr, rec_.pd(), 0), -1);
}

TEST_F(RecordsTest, ZoomOutsideItsRangeFailsUnlessNupForcesIt) {
  apply(basePreset());
  for (DWORD zoom : {24u, 401u}) {
    apply({{1281, 1}, {263, zoom}, {295, 1}});
    JobInfo ji{};
    ASSERT_EQ(jobInfo_jobInfo_initAtJobStart(&ji, 0x02000000, rec_.dm(), rec_.pd(), 0), 0);
    LayoutInfo li{};
    EXPECT_EQ(jobInfo_layoutInfo_initAtJobStart(&li, &ji, rec_.dm()), -1) << zoom;
    apply({{295, 4}});
    ASSERT_EQ(jobInfo_jobInfo_initAtJobStart(&ji, 0x02000000, rec_.dm(), rec_.pd(), 0), 0);
    ASSERT_EQ(jobInfo_layoutInfo_initAtJobStart(&li, &ji, rec_.dm()), 0) << zoom;
    EXPECT_EQ(li.zoom, 100);
    EXPECT_EQ(li.zoomOn, 0u);
  }
  apply({{295, 1}, {263, 25}});
  JobInfo ji{};
  ASSERT_EQ(jobInfo_jobInfo_initAtJobStart(&ji, 0x02000000, rec_.dm(), rec_.pd(), 0), 0);
  LayoutInfo li{};
  ASSERT_EQ(jobInfo_layoutInfo_initAtJobStart(&li, &ji, rec_.dm()), 0);
  EXPECT_EQ(li.zoom, 25);
  EXPECT_EQ(li.zoomOn, 1u);
}

TEST_F(RecordsTest, PdlVersionIsClampedIntoTheWriterRange) {
  JobState job;
  prepare(job);
  struct Case {
    DWORD setting, written;
  } cases[] = {{0x02020000, 0x02010000}, {0x01000000, 0x02000000}, {0x02000001, 0x02000001}, {0, 0x02000000}};
  for (const Case& c : cases) {
    apply({{0x200d, c.setting}});
    EXPECT_EQ(_getPDLVersion(&job), c.written) << std::hex << c.setting;
  }
  EXPECT_EQ(_getPDLVersion(nullptr), 0x02000000u);
  apply({{1332, 1}});
  EXPECT_EQ(jobInfo_getPDLVersion_forApplink(0x02010000, rec_.dm(), rec_.pd()), 0x02010000u);
  EXPECT_EQ(jobInfo_getPDLVersion_forApplink(0x02020000, rec_.dm(), rec_.pd()), 0x02000000u);
  apply({{1332, 0}});
  EXPECT_EQ(jobInfo_getPDLVersion_forApplink(0x02010000, rec_.dm(), rec_.pd()), 0x02000000u);
}

TEST_F(RecordsTest, ApplicationMarginsFillingThePaperAreIgnored) {
  JobState job;
  derive({{387, 1}}, job);
  ASSERT_EQ(job.jobInfo.appMargins, 1u);
  // Margins that leave room replace the form's.
  job.layoutInfo.appMarginPaperId = 9;
  const SHORT fits[4] = {100, 200, 300, 400};
  std::memcpy(job.layoutInfo.appMargins, fits, sizeof fits);
  ASSERT_EQ(_getInputPaper(&job), 0);
  EXPECT_EQ(job.layoutInfo.inputPaper.paperId, 9);
  EXPECT_EQ(job.layoutInfo.inputPaper.marginLeft, 100);
  EXPECT_EQ(job.layoutInfo.inputPaper.marginRight, 200);
  EXPECT_EQ(job.layoutInfo.inputPaper.marginTop, 300);
  EXPECT_EQ(job.layoutInfo.inputPaper.marginBottom, 400);
  // left + right equal to the width: the form's margins stay.
  const SHORT wide[4] = {1000, 1100, 0, 0};
  std::memcpy(job.layoutInfo.appMargins, wide, sizeof wide);
  ASSERT_EQ(_getInputPaper(&job), 0);
  EXPECT_EQ(job.layoutInfo.inputPaper.marginLeft, 42);
  EXPECT_EQ(job.layoutInfo.inputPaper.marginRight, 42);
  EXPECT_EQ(job.layoutInfo.inputPaper.marginTop, 42);
  EXPECT_EQ(job.layoutInfo.inputPaper.marginBottom, 42);
}

TEST_F(RecordsTest, StampsNeedANameAndAText) {
  apply(basePreset());
  apply({{1288, 1}, {1286, 1}, {1287, 1}});
  JobInfo ji{};
  ASSERT_EQ(rec_.setText(297, u"CONFIDENTIAL"), DDM_OK);
  ASSERT_EQ(jobInfo_jobInfo_initAtJobStart(&ji, 0x02000000, rec_.dm(), rec_.pd(), 0), 0);
  EXPECT_EQ(ji.sheetStamp, 0u);  // no text yet
  EXPECT_EQ(ji.stampOption, 0u);
  ASSERT_EQ(rec_.setText(299, u"Secret"), DDM_OK);
  ASSERT_EQ(jobInfo_jobInfo_initAtJobStart(&ji, 0x02000000, rec_.dm(), rec_.pd(), 0), 0);
  EXPECT_EQ(ji.sheetStamp, 1u);
  EXPECT_EQ(ji.pageStamp, 0u);
  EXPECT_EQ(ji.stampOption, 1u);
  EXPECT_EQ(ji.stampTransparency, 1u);
  apply({{1288, 0}});
  ASSERT_EQ(jobInfo_jobInfo_initAtJobStart(&ji, 0x02000000, rec_.dm(), rec_.pd(), 0), 0);
  EXPECT_EQ(ji.sheetStamp, 0u);
  EXPECT_EQ(ji.pageStamp, 1u);
}

TEST_F(RecordsTest, PageCtrlStartClearsOnlyTheCounters) {
  PageCtrl pc;
  std::memset(&pc, 0xA5, sizeof pc);
  ASSERT_EQ(_pageCtrl_initAtJobStart(&pc), 0);
  auto b = bytesOf(pc);
  for (size_t o = 88; o < 98; ++o) EXPECT_EQ(b[o], 0) << o;
  for (size_t o : {100, 102}) EXPECT_EQ(u16(b, o), 0) << o;
  for (size_t o : {104, 116, 120}) EXPECT_EQ(u32(b, o), 0u) << o;
  EXPECT_EQ(u16(b, 140), 1);
  EXPECT_EQ(u32(b, 0), 0xA5A5A5A5u);
  EXPECT_EQ(u16(b, 98), 0xA5A5);
  EXPECT_EQ(u32(b, 112), 0xA5A5A5A5u);
  EXPECT_EQ(_pageCtrl_initAtJobStart(nullptr), -1);
}

TEST_F(RecordsTest, BookletJob) {
  JobState job;
  // Booklet divided by the user every 5 sheets, adjustment mode 1 of 3.0 mm,
  // binding side 1; the 2-up setting still gives the 1 x 2 grid.
  derive({{321, 2},
          {446, 2},
          {323, 5},
          {1291, 1},
          {1292, 1},
          {324, 30},
          {322, 1},
          {295, 2},
          {16, 2},
          {267, 1},
          {264, 3}},
         job);
  auto ji = bytesOf(job.jobInfo);
  EXPECT_EQ(u32(ji, 56), 1u);
  EXPECT_EQ(u32(ji, 60), 2u);
  EXPECT_EQ(u16(ji, 64), 5);
  EXPECT_EQ(u32(ji, 96), 0u);
  EXPECT_EQ(u32(ji, 100), 0u);
  auto li = bytesOf(job.layoutInfo);
  EXPECT_EQ(u32(li, 72), 0u);
  EXPECT_EQ(u32(li, 76), 0u);
  EXPECT_EQ(u16(li, 80), 0);
  EXPECT_EQ(u32(li, 100), 0u);
  EXPECT_EQ(u16(li, 104), 1);
  EXPECT_EQ(u32(li, 108), 1u);
  EXPECT_EQ(u16(li, 112), 1);
  EXPECT_EQ(u16(li, 114), 2);
  EXPECT_EQ(u32(li, 120), 1u);
  EXPECT_EQ(u32(li, 128), 1u);
  EXPECT_EQ(u32(li, 132), 1u);
  EXPECT_EQ(u16(li, 136), 30);
  EXPECT_EQ(u32(li, 140), 2u);
  // A binding side other than 0 or 1 fails the layout.
  apply({{322, 2}});
  EXPECT_EQ(jobInfo_layoutInfo_initAtJobStart(&job.layoutInfo, &job.jobInfo, rec_.dm()), -1);
}

TEST_F(RecordsTest, BookletHeaderIsDeferredOnlyWithAutomaticDivision) {
  apply(basePreset());
  apply({{321, 2}, {446, 1}, {465, 2}, {5158, 4}});
  JobInfo ji{};
  ASSERT_EQ(jobInfo_jobInfo_initAtJobStart(&ji, 0x02000000, rec_.dm(), rec_.pd(), 0x4000000), 0);
  EXPECT_EQ(ji.headerDeferred, 1u);
  EXPECT_EQ(ji.bookletSheetsPerSection, 4);
  ASSERT_EQ(jobInfo_jobInfo_initAtJobStart(&ji, 0x02000000, rec_.dm(), rec_.pd(), 0), 0);
  EXPECT_EQ(ji.headerDeferred, 0u);  // item 26 lacks the bit
  apply({{465, 1}});
  ASSERT_EQ(jobInfo_jobInfo_initAtJobStart(&ji, 0x02000000, rec_.dm(), rec_.pd(), 0x4000000), 0);
  EXPECT_EQ(ji.headerDeferred, 0u);
}

}  // namespace
}  // namespace jobtest
