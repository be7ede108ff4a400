// The records are a wire format: a record written field by field reads back
// byte for byte at the offsets the control stream carries.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "job/job_records.h"

namespace {

// Checks the job records through their raw bytes: each record is copied into a byte vector, and
// fields are picked out by offset with little-endian readers, so neither padding nor member names
// can hide a shift in layout.
template <class T>
std::vector<BYTE> bytesOf(const T& r) {
  std::vector<BYTE> b(sizeof(T));
  std::memcpy(b.data(), &r, sizeof(T));
  return b;
}

DWORD u32At(const std::vector<BYTE>& b, size_t o) {
  // The top byte is widened to DWORD first, since shifting a promoted int of 0x80 or more by 24
  // would reach the sign bit.
  return b[o] | b[o + 1] << 8 | b[o + 2] << 16 | (DWORD)b[o + 3] << 24;
}
WORD u16At(const std::vector<BYTE>& b, size_t o) { return (WORD)(b[o] | b[o + 1] << 8); }

TEST(JobRecords, InitZeroFillsAndRefusesMissingRecord) {
  JobInfo ji;
  // A non-zero fill makes any byte the init skips show up, padding included.
  std::memset(&ji, 0xA5, sizeof ji);
  LayoutInfo li;
  std::memset(&li, 0xA5, sizeof li);
  PageCtrl pc;
  std::memset(&pc, 0xA5, sizeof pc);
  EXPECT_EQ(jobInfo_jobInfo_init(&ji), 0);
  EXPECT_EQ(jobInfo_layoutInfo_init(&li), 0);
  EXPECT_EQ(_pageCtrl_init(&pc), 0);
  for (BYTE b : bytesOf(ji)) ASSERT_EQ(b, 0);
  for (BYTE b : bytesOf(li)) ASSERT_EQ(b, 0);
  for (BYTE b : bytesOf(pc)) ASSERT_EQ(b, 0);
  EXPECT_EQ(jobInfo_jobInfo_init(nullptr), -1);
  EXPECT_EQ(jobInfo_layoutInfo_init(nullptr), -1);
  EXPECT_EQ(_pageCtrl_init(nullptr), -1);
}

TEST(JobRecords, FieldsLandAtTheirWireOffsets) {
  JobInfo ji{};
  ji.spoolerHandle = 0x01000004;
  ji.documentName[0] = u'D';
  ji.blankSheetNumbers[19] = 0x1234;
  auto b = bytesOf(ji);
  EXPECT_EQ(u32At(b, 1264), 0x01000004u);
  EXPECT_EQ(u16At(b, 220), u'D');
  EXPECT_EQ(u16At(b, 1322), 0x1234);

  JobState js;
  js.layoutInfo.outputPaper.flag = 1;
  js.layoutInfo.appMarginPaperId = 9;
  auto l = bytesOf(js.layoutInfo);
  // outputPaper starts at 36 and its flag lies 28 bytes in, so byte 64 is read.
  EXPECT_EQ(u32At(l, 36 + 28), 1u);
  EXPECT_EQ(u16At(l, 160), 9);
  // The three records lie one behind the other.
  EXPECT_EQ((const BYTE*)&js.layoutInfo - (const BYTE*)&js.jobInfo, 1324);
  EXPECT_EQ((const BYTE*)&js.pageCtrl - (const BYTE*)&js.layoutInfo, 172);
  // js is declared without an initializer, so this zero must come from JobState's own
  // construction.
  EXPECT_EQ(js.pageCtrl.state, 0u);
}

}  // namespace
