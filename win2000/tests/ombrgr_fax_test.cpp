// Fax jobs on a real application device context: the fax model installed
// with ombrui, ombrgr and its send-sheet form, the recipients in the
// printer's fax list, a document of a few pages. Each spooler job is read
// back with the strict PCL XL reader after the send-sheet commands are taken
// out by a reader of their own.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "fax_machine.h"
#include "fax_sheet.h"
#include "pxl_decoder.h"

namespace {

using Recipient = ombrtest::FaxRecipient;

// A long number (60 bytes) is set smaller so that it spans 107 mm.
const std::u16string kLongNumber = u"0311555" + std::u16string(53, u'7');

class FaxJobs : public ombrtest::FaxMachine {
 protected:
  void SetUp() override {
    FaxMachine::SetUp();
    installFax("Fax", 3);
    set(1807, 1, DDMT_WORD);
  }
  // The printer's fax list, with the comment texts of its header.
  void storeFaxList(const std::vector<Recipient>& to) {
    FaxMachine::storeFaxList(to, u"Quarterly figures", u"Line one\r\nLine two\r\nLine three");
  }

  // A send-sheet string placed in device pixels, with the size of the
  // matrix in force (0.1 point).
  struct Placed {
    std::string text;
    double x = 0, y = 0;
    double size = 0;
  };
  std::vector<Placed> placed(const faxsheet::Job& j) const {
    std::vector<Placed> out;
    double size = 0;
    for (const faxsheet::Command& c : j.sheet) {
      if (c.code == 0x4462) size = c.floats[0] * 720.0 / resolution_;
      if (c.code == 0x4464) out.push_back({c.text, c.floats[0], c.floats[1], size});
    }
    return out;
  }
  // Device pixels of a position in 0.1 mm.
  double px(int tenths) const { return tenths * (double)resolution_ / 254.0; }
  static const Placed* find(const std::vector<Placed>& p, const std::string& text) {
    for (const Placed& x : p)
      if (x.text == text) return &x;
    return nullptr;
  }
  static std::string header(const pxl::Job& job) {
    std::string out;
    for (const pxl::TextLine& l : job.lines)
      if (l.beforeOperator == 0) out += l.text + "\n";
    return out;
  }
};

std::string narrow(const std::u16string& s) { return std::string(s.begin(), s.end()); }

// Three recipients, each with a send sheet of its own (setting 379 = 0): three
// spooler jobs, each with the header slot of its recipient, its send sheet
// (the default form, then the texts where the tables place them) and every
// page of the document.
TEST_F(FaxJobs, EachRecipientGetsASpoolerJobWithItsHeaderSlotSendSheetAndThePages) {
  const std::vector<Recipient> to = {{u"0311555001", u"Alice", u"Alpha Ltd"},
                                     {u"0311555002", u"Bob", u"Beta Ltd"},
                                     {kLongNumber, u"Carol", u"Gamma Ltd"}};
  storeFaxList(to);
  set(379, 0, DDMT_WORD);
  const std::vector<PlatJob> jobs = print(2);
  ASSERT_EQ(jobs.size(), 3u);
  ASSERT_GT(resolution_, 0);
  const std::vector<uint8_t> pagesOf1 = faxsheet::pageTags(faxsheet::decode(jobs[0].data).job)[1];
  for (size_t i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(jobs[i].state, "printed");
    const faxsheet::Job j = faxsheet::decode(jobs[i].data);
    ASSERT_TRUE(j.ok) << j.error;
    // The job header names this recipient only.
    const std::string head = header(j.job);
    EXPECT_NE(head.find("@FANU="), std::string::npos) << head;
    for (size_t k = 0; k < 3; ++k)
      EXPECT_EQ(head.find(narrow(to[k].number)) != std::string::npos, k == i) << head;
    // The send sheet, then the document's two pages with their one and two
    // rectangles.
    const auto p = faxsheet::pageTags(j.job);
    ASSERT_EQ(p.size(), 3u);
    EXPECT_EQ(p[1], pagesOf1);
    EXPECT_GT(p[2].size(), p[1].size());
    // Two runs of send-sheet commands: the default form as it stands, then
    // the texts.
    ASSERT_EQ(j.runs.size(), 2u);
    ASSERT_EQ(j.runs[0].size(), 2u);
    EXPECT_EQ(j.runs[0][0].code, 0x4152);
    EXPECT_EQ(j.runs[0][1].code, 0x4567);
    EXPECT_EQ(j.runs[0][1].text, "OMBRFAX");
    const std::vector<Placed> s = placed(j);
    // "No." right-aligned at 1750: three bytes at half an em of 10 point.
    const Placed* no = find(s, "No.");
    ASSERT_NE(no, nullptr);
    EXPECT_NEAR(no->x, px(1698), 0.01);
    EXPECT_NEAR(no->y, px(518), 0.01);
    for (size_t k = 0; k < 3; ++k)
      EXPECT_EQ(find(s, narrow(to[k].name)) != nullptr, k == i) << narrow(to[k].name);
    const Placed* name = find(s, narrow(to[i].name));
    ASSERT_NE(name, nullptr);
    EXPECT_NEAR(name->x, px(680), 0.01);
    EXPECT_NEAR(name->y, px(669), 0.01);
    EXPECT_NEAR(name->size, 145, 0.01);
    const Placed* company = find(s, narrow(to[i].company));
    ASSERT_NE(company, nullptr);
    EXPECT_NEAR(company->y, px(762), 0.01);
    // The number: 12 point, or 101 (0.1 point) for 60 bytes.
    const Placed* number = find(s, narrow(to[i].number));
    ASSERT_NE(number, nullptr);
    EXPECT_NEAR(number->y, px(864), 0.01);
    EXPECT_NEAR(number->size, i == 2 ? 101 : 120, 0.01);
    EXPECT_NE(find(s, "Head office"), nullptr);
    EXPECT_NE(find(s, "Quarterly figures"), nullptr);
    // The comment's lines one below the other, 4.9 mm apart.
    const char* lines[] = {"Line one", "Line two", "Line three"};
    for (int l = 0; l < 3; ++l) {
      const Placed* line = find(s, lines[l]);
      ASSERT_NE(line, nullptr) << lines[l];
      EXPECT_NEAR(line->x, px(680), 0.01);
      EXPECT_NEAR(line->y, px(1744 + 49 * l), 0.01);
    }
  }
}

// Each recipient's spooler job stands on its own result: the spooler
// refuses one write of the second recipient's job (its first, while its
// pages are written, or its last, as the job is closed), which is aborted
// and never printed, while the first and the third are whole jobs; the
// document's end reports the failure.
TEST_F(FaxJobs, AFailedRecipientsJobIsAbortedAndTheOthersStandOnTheirOwn) {
  const std::vector<Recipient> to = {{u"0311555001", u"Alice", u"Alpha Ltd"},
                                     {u"0311555002", u"Bobby Brown", u"Beta Ltd"},
                                     {u"0311555003", u"Carol", u"Gamma Ltd"}};
  storeFaxList(to);
  set(379, 0, DDMT_WORD);
  // The same document once without a fault: the writes of each job. The
  // clock stands still, so that the time marks, and with them the writes,
  // come out the same in every run.
  plat_SetClock(1800000000, 0);
  const std::vector<PlatJob> whole = print(2);
  ASSERT_EQ(whole.size(), 3u);
  const uint32_t first = (uint32_t)whole[0].writes.size(), second = (uint32_t)whole[1].writes.size();
  ASSERT_GT(first, 0u);
  ASSERT_GT(second, 1u);
  for (const uint32_t refused : {first + 1, first + second}) {
    SCOPED_TRACE(refused);
    plat_FailPrinterWriteAfter(refused, PLAT_WRITE_FAIL, 0, ERROR_WRITE_FAULT);
    const std::vector<PlatJob> jobs = print(2, true, false, true);
    plat_FailPrinterWriteAfter(0, 0, 0, 0);
    ASSERT_EQ(jobs.size(), 3u);
    EXPECT_EQ(jobs[1].state, "aborted");
    for (size_t i : {0u, 2u}) {
      SCOPED_TRACE(i);
      EXPECT_EQ(jobs[i].state, "printed");
      const faxsheet::Job j = faxsheet::decode(jobs[i].data);
      ASSERT_TRUE(j.ok) << j.error;
      EXPECT_EQ(faxsheet::pageTags(j.job).size(), 3u);
      EXPECT_NE(header(j.job).find(narrow(to[i].number)), std::string::npos);
    }
  }
  plat_UseRealClock();
}

// One name for all (setting 379 = 1): one spooler job whose header names
// every recipient, with one send sheet that shows the common name and
// neither a recipient's name, company nor number.
TEST_F(FaxJobs, OneNameForAllGivesOneJobWithTheCommonName) {
  const std::vector<Recipient> to = {{u"0311555001", u"Alice", u"Alpha Ltd"},
                                     {u"0311555002", u"Bob", u"Beta Ltd"},
                                     {u"0311555003", u"Carol", u"Gamma Ltd"}};
  storeFaxList(to);
  set(379, 1, DDMT_WORD);
  const std::vector<PlatJob> jobs = print(2);
  ASSERT_EQ(jobs.size(), 1u);
  const faxsheet::Job j = faxsheet::decode(jobs[0].data);
  ASSERT_TRUE(j.ok) << j.error;
  const std::string head = header(j.job);
  for (const Recipient& r : to) EXPECT_NE(head.find(narrow(r.number)), std::string::npos) << head;
  EXPECT_EQ(faxsheet::pageTags(j.job).size(), 3u);
  const std::vector<Placed> s = placed(j);
  const Placed* common = find(s, "All branches");
  ASSERT_NE(common, nullptr);
  EXPECT_NEAR(common->x, px(680), 0.01);
  EXPECT_NEAR(common->y, px(669), 0.01);
  for (const Recipient& r : to) {
    EXPECT_EQ(find(s, narrow(r.name)), nullptr);
    EXPECT_EQ(find(s, narrow(r.company)), nullptr);
    EXPECT_EQ(find(s, narrow(r.number)), nullptr);
  }
  // Nothing on the rows of the honorific and the number.
  for (const Placed& p : s) {
    EXPECT_GT(std::abs(p.y - px(676)), 0.5) << p.text;
    EXPECT_GT(std::abs(p.y - px(864)), 0.5) << p.text;
    EXPECT_GT(std::abs(p.y - px(870)), 0.5) << p.text;
  }
  EXPECT_NE(find(s, "No."), nullptr);
}

}  // namespace
