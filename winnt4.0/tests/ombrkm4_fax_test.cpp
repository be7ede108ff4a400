// A fax job with a send sheet on the NT 4.0 path: the fax model installed
// for ombrui4 and ombrkm4 with ombrsp4 as its spooler-side DLL, printed on
// an application device context. ombrkm4 runs the same send-sheet page as
// ombrgr, and its raw send-sheet commands cross the control stream to
// ombrsp4, which writes them into the page. The job is read back with the
// strict PCL XL reader apart from the sheet's commands, which a reader of
// their own decodes; the same job printed by ombrgr gives the same sheet.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "fax_machine.h"
#include "fax_sheet.h"
#include "pxl_decoder.h"

namespace {

class Ombrkm4Fax : public ombrtest::FaxMachine {
 protected:
  // The fax model for the driver version with one name for all of two
  // recipients and no comment texts (and the sheet alone when asked); the
  // job of a document of two pages. A sheet-only fax prints none of the
  // document's pages, yet the application's drawing of every kind succeeds.
  faxsheet::Job faxJob(const std::string& name, DWORD version, bool sheetOnly = false) {
    installFax(name, version);
    set(379, 1, DDMT_WORD);
    if (sheetOnly) set(381, 1, DDMT_WORD);
    storeFaxList({{u"0311555001", u"Alice", u"Alpha Ltd"}, {u"0311555002", u"Bob", u"Beta Ltd"}});
    const std::vector<PlatJob> jobs = print(2, true, sheetOnly);
    EXPECT_EQ(jobs.size(), 1u);
    if (jobs.size() != 1) return {};
    EXPECT_EQ(jobs[0].state, "printed");
    return faxsheet::decode(jobs[0].data);
  }
};

// The page transform the first page ends with: the last origin, scale and
// rotation written on it.
std::string firstPageTransform(const pxl::Job& job) {
  std::vector<double> origin, scale, rotation;
  for (const pxl::Operator& op : job.ops) {
    if (op.tag == 0x44) break;
    if (!op.attributes.empty()) {
      const std::vector<double>& v = op.attributes[0].value.v;
      if (op.name == "SetPageOrigin") origin = v;
      if (op.name == "SetPageScale") scale = v;
      if (op.name == "SetPageRotation") rotation = v;
    }
  }
  std::string s;
  for (const auto* part : {&origin, &scale, &rotation}) {
    for (double d : *part) s += std::to_string(d) + " ";
    s += "/ ";
  }
  return s;
}

std::string describe(const faxsheet::Command& c) {
  std::string s = std::to_string(c.code) + " #" + std::to_string(c.number) + " '" + c.text + "'";
  for (float f : c.floats) s += " " + std::to_string(f);
  return s;
}

// The send sheet goes in front of the document's pages as a page of its
// own: the default form's overlay, then the texts. Without an address list
// on the kernel side the sheet shows what needs none (the send number
// label, the common name, the sender), so with one name for all and no
// comment texts both builds write the same sheet, command for command.
TEST_F(Ombrkm4Fax, TheSendSheetCrossesTheControlStreamAndMatchesTheUserModeSheet) {
  const faxsheet::Job k = faxJob("Fax4", 2);
  ASSERT_TRUE(k.ok) << k.error;
  const faxsheet::Job u = faxJob("Fax5", 3);
  ASSERT_TRUE(u.ok) << u.error;

  // The sheet and the two pages with their one and two rectangles.
  const auto p = faxsheet::pageTags(k.job);
  ASSERT_EQ(p.size(), 3u);
  EXPECT_EQ(faxsheet::pageTags(u.job).size(), 3u);
  EXPECT_GT(p[2].size(), p[1].size());

  ASSERT_EQ(k.runs.size(), 2u);
  ASSERT_EQ(k.runs[0].size(), 2u);
  EXPECT_EQ(k.runs[0][1].code, 0x4567);
  EXPECT_EQ(k.runs[0][1].text, "OMBRFAX");
  const std::vector<std::string> texts = faxsheet::strings(k.sheet);
  for (const char* t : {"No.", "All branches", "Head office"})
    EXPECT_NE(std::find(texts.begin(), texts.end(), t), texts.end()) << t;

  // The sheet's page is placed alike: the kernel has no sheet paper of its
  // own, which changes nothing where the sheet is not zoomed.
  EXPECT_EQ(firstPageTransform(k.job), firstPageTransform(u.job));
  EXPECT_EQ(firstPageTransform(k.job).rfind("99.000000 99.000000 / 1.000000 1.000000 / ", 0), 0u)
      << firstPageTransform(k.job);
  ASSERT_EQ(k.sheet.size(), u.sheet.size());
  for (size_t i = 0; i < k.sheet.size(); ++i) EXPECT_EQ(describe(k.sheet[i]), describe(u.sheet[i])) << i;
}

// The operators that draw: none of them belongs to a send sheet.
bool drawsSomething(const pxl::Job& job) {
  for (const pxl::Operator& op : job.ops) {
    for (const char* name : {"Rectangle", "PaintPath", "LinePath", "Text", "TextPath", "BeginImage",
                             "ReadImage", "BeginChar", "SetCursor"}) {
      if (op.name == name) return true;
    }
  }
  return false;
}

// A fax of the send sheet alone: whatever the application draws, the job is
// the sheet's one page, placed on the sheet's A4 paper as ombrgr places it.
TEST_F(Ombrkm4Fax, ASheetOnlyFaxIsTheSheetPlacedAsOnTheOtherPath) {
  const faxsheet::Job k = faxJob("Fax4", 2, true);
  ASSERT_TRUE(k.ok) << k.error;
  const faxsheet::Job u = faxJob("Fax5", 3, true);
  ASSERT_TRUE(u.ok) << u.error;
  EXPECT_EQ(faxsheet::pageTags(k.job).size(), 1u);
  EXPECT_EQ(faxsheet::pageTags(u.job).size(), 1u);
  EXPECT_FALSE(drawsSomething(k.job));
  EXPECT_FALSE(drawsSomething(u.job));
  EXPECT_EQ(firstPageTransform(k.job), firstPageTransform(u.job));
  ASSERT_EQ(k.sheet.size(), u.sheet.size());
  const std::vector<std::string> texts = faxsheet::strings(k.sheet);
  EXPECT_NE(std::find(texts.begin(), texts.end(), "Head office"), texts.end());
  for (size_t i = 0; i < k.sheet.size(); ++i) EXPECT_EQ(describe(k.sheet[i]), describe(u.sheet[i])) << i;
}

}  // namespace
