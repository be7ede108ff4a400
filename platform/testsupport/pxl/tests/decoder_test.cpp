// The strict PCL XL reader: well-formed jobs read into records, each
// malformation refused at its byte offset, and pxldump's listing.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "pxl_decoder.h"

namespace {

using Bytes = std::vector<uint8_t>;

Bytes cat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

Bytes text(const std::string& s) { return Bytes(s.begin(), s.end()); }

// Hand-written pieces of a job (values from the published binding).
const Bytes kHeader = text("\x1b%-12345X@PJL ENTER LANGUAGE=PCLXL\r\n) HP-PCL XL;2;1;Test\n");
const Bytes kBeginSession = {0xD1, 0x58, 0x02, 0x58, 0x02, 0xF8, 0x89,  // UnitsPerMeasure 600,600
                             0xC0, 0x00, 0xF8, 0x86,                    // Measure inch
                             0xC0, 0x00, 0xF8, 0x8F,                    // ErrorReport
                             0x41};
const Bytes kOpenSource = {0xC0, 0x00, 0xF8, 0x88, 0xC0, 0x00, 0xF8, 0x82, 0x48};
const Bytes kBeginPage = {0xC0, 0x01, 0xF8, 0x28, 0xC0, 0x02, 0xF8, 0x25, 0x43};
const Bytes kEndPage = {0xC1, 0x01, 0x00, 0xF8, 0x31, 0x44};
const Bytes kCloseSource = {0x49};
const Bytes kEndSession = {0x42};
const Bytes kTail = text("\x1b%-12345X@PJL EOJ\r\n");

Bytes job(const Bytes& pageBody) {
  return cat({kHeader, kBeginSession, kOpenSource, kBeginPage, pageBody, kEndPage, kCloseSource, kEndSession,
              kTail});
}

TEST(PxlDecoder, ReadsAWholeJob) {
  // A comment, a line to (255, 0) and a two-point relative run.
  Bytes body = {0xC8, 0xC0, 0x02, 'h',  'i',  0xF8, 0x81, 0x47,        // Comment "hi"
                0xD0, 0xFF, 0x00, 0xF8, 0x45, 0x9B,                    // LinePath EndPoint
                0xC1, 0x02, 0x00, 0xF8, 0x4D, 0xC0, 0x01, 0xF8, 0x50,  // 2 points, sbyte
                0x9D, 0xFB, 0x04, 0x01, 0xFF, 0x7F, 0x80};
  pxl::Result r = pxl::decode(job(body));
  ASSERT_TRUE(r.ok) << r.describe();
  const auto& ops = r.job.ops;
  ASSERT_EQ(ops.size(), 9u);
  EXPECT_EQ(r.job.tags(), (Bytes{0x41, 0x48, 0x43, 0x47, 0x9B, 0x9D, 0x44, 0x49, 0x42}));
  EXPECT_EQ(ops[0].name, "BeginSession");
  EXPECT_EQ(ops[0].offset, kHeader.size() + 15);
  EXPECT_EQ(ops[0].find(0x89)->value.typeName(), "uint16_xy");
  EXPECT_EQ(ops[0].num(0x89, 1), 600);
  EXPECT_EQ(ops[3].find(0x81)->value.text(), "hi");
  EXPECT_EQ(ops[4].find(0x45)->value.typeName(), "ubyte_xy");
  EXPECT_EQ(ops[5].data, (Bytes{0x01, 0xFF, 0x7F, 0x80}));
  ASSERT_EQ(r.job.lines.size(), 3u);
  EXPECT_EQ(r.job.lines[0].text, "\x1b%-12345X@PJL ENTER LANGUAGE=PCLXL");
  EXPECT_EQ(r.job.lines[2].text, "\x1b%-12345X@PJL EOJ");
  EXPECT_EQ(r.job.lines[2].beforeOperator, 9u);
}

TEST(PxlDecoder, ReadsValuesOfEveryType) {
  Bytes body = {
      0xC5, 0x00, 0x00, 0x80, 0x3E, 0xF8, 0xB1, 0x7D,                          // real32 0.25
      0xC3, 0xA6, 0xFF, 0xF8, 0x29, 0x76,                                      // sint16 -90
      0xD5, 0x00, 0x00, 0x80, 0x40, 0x00, 0x00, 0x80, 0x40, 0xF8, 0x2B, 0x77,  // real32 x,y 4,4
      0xE3, 0xFF, 0xFF, 0x00, 0x00, 0x10, 0x00, 0x20, 0x00, 0xF8, 0x42, 0xA0,  // sint16 box
      0xC9, 0xC0, 0x02, 0x01, 0x00, 0x00, 0x01, 0xF8, 0x4A, 0x70,              // uint16 array
  };
  pxl::Result r = pxl::decodeFragment(body);
  ASSERT_TRUE(r.ok) << r.describe();
  ASSERT_EQ(r.job.ops.size(), 5u);
  EXPECT_FLOAT_EQ(r.job.ops[0].num(0xB1), 0.25f);
  EXPECT_EQ(r.job.ops[1].num(0x29), -90);
  EXPECT_EQ(r.job.ops[2].num(0x2B, 1), 4.0);
  EXPECT_EQ(r.job.ops[3].find(0x42)->value.v, (std::vector<double>{-1, 0, 16, 32}));
  EXPECT_EQ(r.job.ops[4].find(0x4A)->value.v, (std::vector<double>{1, 256}));
}

TEST(PxlDecoder, ReadsLongFormsOfLengthsAndIdentifiers) {
  // A 300-byte comment (uint16 array length) and 256 bytes of embedded data.
  Bytes body = {0xC8, 0xC1, 0x2C, 0x01};
  body.insert(body.end(), 300, 'x');
  body.insert(body.end(), {0xF8, 0x81, 0x47});
  body.insert(body.end(), {0xC2, 0x00, 0x01, 0x00, 0x00, 0xF9, 0x8C, 0x00});  // F9 form
  Bytes streamName = {0xC8, 0xC0, 0x01, 'S', 0xF8, 0x8B};
  Bytes all = cat({streamName, {0x5B}, body, {0x5C, 0xFA, 0x00, 0x01, 0x00, 0x00}});
  all.insert(all.end(), 256, 0);
  all.push_back(0x5D);
  pxl::Result r = pxl::decodeFragment(all, pxl::Start::SessionWithSource);
  ASSERT_TRUE(r.ok) << r.describe();
  ASSERT_EQ(r.job.ops.size(), 4u);
  EXPECT_EQ(r.job.ops[1].find(0x81)->value.v.size(), 300u);
  EXPECT_EQ(r.job.ops[2].data.size(), 256u);
}

struct Bad {
  const char* what;
  Bytes bytes;
  pxl::Start start;
  size_t offset;
  const char* message;  // part of the message
};

TEST(PxlDecoder, RefusesMalformedStreamsAtTheirOffset) {
  using S = pxl::Start;
  const Bad cases[] = {
      {"unknown tag", {0x85, 0xC7}, S::Page, 1, "unknown tag 0xC7"},
      {"unknown operator", {0x85, 0x8F}, S::Page, 1, "unknown tag 0x8F"},
      {"truncated uint16", {0x85, 0xC1, 0x01}, S::Page, 1, "truncated uint16"},
      {"truncated array", {0xC8, 0xC0, 0x05, 'a'}, S::Page, 0, "truncated ubyte array"},
      {"truncated embedded",
       {0xC1, 0x02, 0x00, 0xF8, 0x4D, 0xC0, 0x00, 0xF8, 0x50, 0x9B, 0xFB, 0x04, 1},
       S::Page,
       10,
       "truncated embedded data"},
      {"bad array length tag", {0xC8, 0xC3, 0x01, 0x00}, S::Page, 1, "array length"},
      {"value without identifier", {0xC0, 0x01, 0x6E}, S::Page, 0, "not followed by an attribute"},
      {"identifier without value", {0xF8, 0x46, 0x6E}, S::Page, 0, "without a value"},
      {"unknown attribute", {0xC0, 0x01, 0xF8, 0xEE, 0x6E}, S::Page, 2, "unknown attribute"},
      {"attribute not accepted",
       {0xC0, 0x01, 0xF8, 0x47, 0x6E},
       S::Page,
       0,
       "SetFillMode does not accept attribute LineCapStyle"},
      {"wrong attribute type", {0xC1, 0x01, 0x00, 0xF8, 0x46, 0x6E}, S::Page, 0, "FillMode given as uint16"},
      {"attribute twice", {0xC0, 0x01, 0xF8, 0x46, 0xC0, 0x01, 0xF8, 0x46, 0x6E}, S::Page, 6, "given twice"},
      {"missing required", {0x6E}, S::Page, 0, "misses required attribute FillMode"},
      {"two of exactly one",
       {0xC0, 0x00, 0xF8, 0x4E, 0xC9, 0xC0, 0x00, 0xF8, 0x4A, 0x70},
       S::Page,
       9,
       "more than one of"},
      {"drawing outside a page", {0x85}, S::SessionWithSource, 0, "NewPath outside BeginPage/EndPage"},
      {"page outside a session",
       {0xC0, 0x01, 0xF8, 0x28, 0xC0, 0x02, 0xF8, 0x25, 0x43},
       S::Page,
       8,
       "BeginPage inside a page"},
      {"embedded data alone", {0xFB, 0x01, 0x00}, S::Page, 0, "embedded data without an operator"},
      {"data without data source",
       {0xC8, 0xC0, 0x01, 'F',  0xF8, 0xA8, 0xC0, 0x00, 0xF8, 0xA9, 0x4F,
        0xC1, 0x02, 0x00, 0xF8, 0xA7, 0x50, 0xFB, 0x02, 1,    2},
       S::Session,
       16,
       "ReadFontHeader reads embedded data without an open data source"},
      {"header data of the wrong length",
       {0xC8, 0xC0, 0x01, 'F',  0xF8, 0xA8, 0xC0, 0x00, 0xF8, 0xA9, 0x4F,
        0xC1, 0x03, 0x00, 0xF8, 0xA7, 0x50, 0xFB, 0x02, 1,    2,    0x51},
       S::SessionWithSource,
       17,
       "2 bytes where FontHeaderLength announces 3"},
      {"points of the wrong length",
       {0xC1, 0x02, 0x00, 0xF8, 0x4D, 0xC0, 0x00, 0xF8, 0x50, 0x9B, 0xFB, 0x02, 1, 2},
       S::Page,
       10,
       "2 bytes of points where 2 points"},
      {"read without begin",
       {0xC1, 0, 0, 0xF8, 0x6D, 0xC1, 1, 0, 0xF8, 0x63, 0xC0, 0, 0xF8, 0x65, 0xB1, 0xFB, 0x00},
       S::Page,
       14,
       "without an open BeginImage"},
      {"unclosed image",
       {0xC0, 0, 0xF8, 0x64, 0xC0, 0,    0xF8, 0x62, 0xC1, 1, 0,    0xF8, 0x6C,
        0xC1, 1, 0,    0xF8, 0x6B, 0xD1, 1,    0,    1,    0, 0xF8, 0x67, 0xB0},
       S::Page,
       26,
       "unclosed BeginImage"},
      {"uncompressed rows of the wrong length",
       {0xC0, 1,    0xF8, 0x03, 0x6A,                                                  // grey
        0xC0, 0,    0xF8, 0x64, 0xC0, 2,    0xF8, 0x62, 0xC1, 5,    0,    0xF8, 0x6C,  // 5 x 2, 8 bits
        0xC1, 2,    0,    0xF8, 0x6B, 0xD1, 5,    0,    2,    0,    0xF8, 0x67, 0xB0, 0xC1,
        0,    0,    0xF8, 0x6D, 0xC1, 2,    0,    0xF8, 0x63, 0xC0, 0,    0xF8, 0x65, 0xB1,
        0xFB, 0x0A, 1,    2,    3,    4,    5,    6,    7,    8,    9,    10,   0xB2},
       S::Page,
       46,
       "10 bytes of uncompressed rows where 2 rows of 8 bytes take 16"},
      {"pop without push", {0x60}, S::Page, 0, "PopGS without a PushGS"},
      {"dangling attribute list", {0xC0, 0x01, 0xF8, 0x46}, S::Page, 0, "without an operator"},
      {"bezier points not a multiple of 3",
       {0xC1, 0x02, 0x00, 0xF8, 0x4D, 0xC0, 0x00, 0xF8, 0x50, 0x93, 0xFB, 0x04, 1, 2, 3, 4},
       S::Page,
       9,
       "multiple of 3"},
  };
  for (const auto& c : cases) {
    pxl::Result r = pxl::decodeFragment(c.bytes, c.start);
    EXPECT_FALSE(r.ok) << c.what;
    EXPECT_EQ(r.errorOffset, c.offset) << c.what << ": " << r.describe();
    EXPECT_NE(r.error.find(c.message), std::string::npos) << c.what << ": " << r.describe();
  }
}

TEST(PxlDecoder, RefusesMalformedJobs) {
  const Bytes body;
  struct JobCase {
    const char* what;
    Bytes bytes;
    size_t offset;
    const char* message;
  } cases[] = {
      {"unclosed stream", cat({kHeader, kBeginSession, kOpenSource}), kHeader.size() + 25, "no EndSession"},
      {"page outside a session", cat({kHeader, kBeginPage}), kHeader.size() + 8,
       "BeginPage outside a session"},
      {"session end inside a page", cat({kHeader, kBeginSession, kOpenSource, kBeginPage, kEndSession}),
       kHeader.size() + 34, "EndSession inside a page"},
      {"big-endian binding", text("( HP-PCL XL;2;1;x\n"), 0, "binding"},
      {"other protocol class", text(") HP-PCL XL;3;0;x\n"), 0, "protocol class 2.1"},
      {"operator of a later class", job({0x7E}), kHeader.size() + 34,
       "SetNeutralAxis belongs to protocol class 3.0; the stream announces 2.1"},
      {"header line not ended", text(") HP-PCL XL;2;1;x"), 17, "line feed"},
      {"operator after the session", cat({kHeader, kBeginSession, kEndSession, {0x42}}), kHeader.size() + 17,
       "EndSession outside a session"},
  };
  for (const auto& c : cases) {
    pxl::Result r = pxl::decode(c.bytes);
    EXPECT_FALSE(r.ok) << c.what;
    EXPECT_EQ(r.errorOffset, c.offset) << c.what << ": " << r.describe();
    EXPECT_NE(r.error.find(c.message), std::string::npos) << c.what << ": " << r.describe();
  }
}

// Runs pxldump on `path`; its standard output.
std::string runDumpOn(const std::string& path, int& status, std::string& err) {
  char errPath[] = "/tmp/pxldump_test_err_XXXXXX";
  close(mkstemp(errPath));
  std::string cmd = std::string(OMBR_BUILD_DIR) + "/bin/pxldump '" + path + "' 2>" + errPath;
  FILE* p = popen(cmd.c_str(), "r");
  std::string out;
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  status = WEXITSTATUS(pclose(p));
  std::ifstream e(errPath);
  err.assign(std::istreambuf_iterator<char>(e), std::istreambuf_iterator<char>());
  unlink(errPath);
  return out;
}

// A temporary file holding `bytes`, removed with the object.
struct TempJob {
  explicit TempJob(const Bytes& bytes) {
    char name[] = "/tmp/pxldump_test_XXXXXX";
    int fd = mkstemp(name);
    EXPECT_GE(fd, 0);
    EXPECT_EQ(write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    close(fd);
    path = name;
  }
  ~TempJob() { unlink(path.c_str()); }
  std::string path;
};

std::string runDump(const Bytes& bytes, int& status, std::string& err) {
  TempJob file(bytes);
  return runDumpOn(file.path, status, err);
}

// The job of job() with a stream header announcing protocol class `cls`
// ("1;1", "2;0", ...).
Bytes jobOfClass(const std::string& cls, const Bytes& pageBody) {
  Bytes j = job(pageBody);
  const std::string own = ";2;1;";
  auto at = std::search(j.begin(), j.end(), own.begin(), own.end());
  std::copy(cls.begin(), cls.end(), at + 1);
  return j;
}

TEST(Pxldump, ListsAHandMadeJob) {
  Bytes body = {0xD0, 0x0A, 0x14, 0xF8, 0x4C, 0x6B};  // SetCursor (10, 20)
  int status = -1;
  std::string err;
  std::string out = runDump(job(body), status, err);
  EXPECT_EQ(status, 0) << err;
  size_t h = kHeader.size();
  char expect[1024];
  std::snprintf(
      expect, sizeof expect,
      "| <ESC>%%-12345X@PJL ENTER LANGUAGE=PCLXL\n"
      "= ) HP-PCL XL;2;1;Test\n"
      "0x%08zX BeginSession UnitsPerMeasure=uint16_xy(600, 600) Measure=ubyte(0) ErrorReport=ubyte(0)\n"
      "0x%08zX OpenDataSource SourceType=ubyte(0) DataOrg=ubyte(0)\n"
      "0x%08zX BeginPage Orientation=ubyte(1) MediaSize=ubyte(2)\n"
      "0x%08zX SetCursor Point=ubyte_xy(10, 20)\n"
      "0x%08zX EndPage PageCopies=uint16(1)\n"
      "0x%08zX CloseDataSource\n"
      "0x%08zX EndSession\n"
      "| <ESC>%%-12345X@PJL EOJ\n",
      h + 15, h + 24, h + 33, h + 39, h + 45, h + 46, h + 47);
  EXPECT_EQ(out, expect);
}

TEST(Pxldump, FailsWithOffsetAndReason) {
  int status = -1;
  std::string err;
  runDump(cat({kHeader, kBeginSession, {0x85}}), status, err);
  EXPECT_EQ(status, 1);
  char expect[128];
  std::snprintf(expect, sizeof expect, "offset 0x%08zX (%zu): NewPath outside BeginPage/EndPage",
                kHeader.size() + 16, kHeader.size() + 16);
  EXPECT_NE(err.find(expect), std::string::npos) << err;
}

TEST(Pxldump, ReadsEveryProtocolClassAndChecksOperatorsAgainstIt) {
  // SetColorTreatment came with class 2.1, SetNeutralAxis with 3.0, a
  // user-defined stream with 2.0 and PadBytesMultiple with 2.0.
  const Bytes treatment = {0x58};
  const Bytes neutral = {0x7E};
  const Bytes objects = {0xC0, 0x00, 0xF8, 0x1D, 0x94};  // SetAdaptiveHalftoning AllObjectTypes
  const Bytes stream = {0xC8, 0xC0, 0x01, 'S', 0xF8, 0x8B, 0x5B, 0x5D};
  const Bytes padded = {0xC1, 0,    0, 0xF8, 0x6D, 0xC1, 1, 0,    0xF8,
                        0x63, 0xC0, 0, 0xF8, 0x65, 0xC0, 4, 0xF8, 0x6E};
  const Bytes halftone = {0xC0, 0x00, 0xF8, 0x21, 0x6D};  // SetHalftoneMethod DeviceMatrix, class 1.1
  struct Case {
    const char* cls;
    Bytes body;
    int status;
    const char* message;  // part of standard error, "" when none
  } cases[] = {
      {"1;1", halftone, 0, ""},
      {"1;1", treatment, 1, "SetColorTreatment belongs to protocol class 2.1; the stream announces 1.1"},
      {"1;1", stream, 1, "BeginStream belongs to protocol class 2.0; the stream announces 1.1"},
      {"1;1", padded, 1,
       "attribute PadBytesMultiple belongs to protocol class 2.0; the stream announces 1.1"},
      {"2;0", stream, 0, ""},
      {"2;0", treatment, 1, "SetColorTreatment belongs to protocol class 2.1; the stream announces 2.0"},
      {"2;1", treatment, 0, ""},
      {"2;1", neutral, 1, "SetNeutralAxis belongs to protocol class 3.0; the stream announces 2.1"},
      {"3;0", neutral, 0, ""},
      {"2;1", objects, 1, "attribute AllObjectTypes belongs to protocol class 3.0; the stream announces 2.1"},
      {"3;0", objects, 0, ""},
      {"3;0", treatment, 0, ""},
      {"4;0", {}, 1, "announces protocol class 4.0, none of 1.1, 2.0, 2.1 and 3.0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.cls) + " " + c.message);
    int status = -1;
    std::string err;
    const std::string out = runDump(jobOfClass(c.cls, c.body), status, err);
    EXPECT_EQ(status, c.status) << err;
    if (c.status == 0) {
      EXPECT_EQ(err, "");
      EXPECT_NE(out.find("= ) HP-PCL XL;" + std::string(c.cls) + ";Test\n"), std::string::npos) << out;
      EXPECT_NE(out.find(" EndSession\n"), std::string::npos) << out;
    } else {
      EXPECT_NE(err.find(c.message), std::string::npos) << err;
    }
  }
}

TEST(Pxldump, ListsAHandMadeClass11JobWithItsStringsEscaped) {
  // A comment holding a quote, a backslash and a line feed.
  Bytes body = {0xC8, 0xC0, 0x06, 'a', '"', 'b', '\\', 'c', '\n', 0xF8, 0x81, 0x47};
  int status = -1;
  std::string err;
  std::string out = runDump(jobOfClass("1;1", body), status, err);
  EXPECT_EQ(status, 0) << err;
  char expect[256];
  std::snprintf(
      expect, sizeof expect,
      "= ) HP-PCL XL;1;1;Test\n"
      "0x%08zX BeginSession UnitsPerMeasure=uint16_xy(600, 600) Measure=ubyte(0) ErrorReport=ubyte(0)\n",
      kHeader.size() + 15);
  EXPECT_NE(out.find(expect), std::string::npos) << out;
  std::snprintf(expect, sizeof expect, "0x%08zX Comment CommentData=ubyte_array(\"a\\\"b\\\\c\\x0A\")\n",
                kHeader.size() + 45);
  EXPECT_NE(out.find(expect), std::string::npos) << out;
}

TEST(Pxldump, RefusesWhatIsNotAWholeJobNamingFileAndReason) {
  const std::string dir = testing::TempDir();
  const std::string yaml = std::string(OMBR_SOURCE_DIR) + "/models/ombrm28.yaml";
  const Bytes whole = job({});
  TempJob empty(Bytes{});
  TempJob noStream(text("@PJL JOB\r\n@PJL EOJ\r\n"));
  struct Case {
    std::string path;
    const char* reason;
  } cases[] = {
      {dir, "is a folder"},       {dir + "/no-such-job.prn", "cannot be read"},
      {empty.path, "empty file"}, {noStream.path, "no PCL XL stream"},
      {yaml, "no PCL XL stream"}, {"/dev/zero", "a line of more than 1048576 bytes"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    int status = -1;
    std::string err;
    runDumpOn(c.path, status, err);
    EXPECT_EQ(status, 1);
    EXPECT_EQ(err.find("pxldump: " + c.path + ": "), 0u) << err;
    EXPECT_NE(err.find(c.reason), std::string::npos) << err;
  }
  // Cut anywhere before the stream header has ended, or inside the stream.
  const size_t header = kHeader.size();
  for (size_t cut :
       {size_t(0), size_t(1), size_t(20), header - 10, header - 1, header, header + 3, whole.size() - 30}) {
    SCOPED_TRACE(cut);
    int status = -1;
    std::string err;
    runDump(Bytes(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(cut)), status, err);
    EXPECT_EQ(status, 1);
    EXPECT_NE(err.find("offset 0x"), std::string::npos) << err;
  }
}

// A job of one operator repeated over 20 MB is listed in memory of the size
// of one operator: the listing streams.
TEST(Pxldump, ListsALongJobInBoundedMemory) {
  Bytes big = job(Bytes(size_t(20) << 20, 0x85));  // NewPath
  TempJob file(big);
  big = Bytes();
  const pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    freopen("/dev/null", "w", stdout);
    const std::string tool = std::string(OMBR_BUILD_DIR) + "/bin/pxldump";
    execl(tool.c_str(), tool.c_str(), file.path.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  int status = 0;
  struct rusage ru {};
  ASSERT_EQ(wait4(pid, &status, 0, &ru), pid);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the sanitizer's own memory hides the tool's";
#else
  EXPECT_LT(ru.ru_maxrss, 64 * 1024) << "peak resident memory in KB";
#endif
}

}  // namespace
