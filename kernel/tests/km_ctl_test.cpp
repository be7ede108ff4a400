// The kernel build's job output over the control stream: the commands each
// step writes, the page-storing states that allow them, and the last
// engine write of a job carrying 131.
#include "km_ctl.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "km_float.h"
#include "km_pdev_fixture.h"
#include "machine_fixture.h"
#include "plat/control.h"
#include "xl_control.h"

namespace {

using Bytes = std::vector<uint8_t>;

class KmCtl : public kmtest::KmPdevTest {
 protected:
  void SetUp() override {
    KmPdevTest::SetUp();
    makePdev(true);
  }
  Bytes take() { return takeBuffer(); }
  // The command codes of a stream of private commands only.
  static std::vector<int> codes(const Bytes& b) {
    std::vector<int> c;
    size_t i = 0;
    while (i + 5 <= b.size() && b[i] == 0xC0 && b[i + 2] == 0xF8 && b[i + 3] == 0xFF && b[i + 4] == 0xFF) {
      c.push_back(b[i + 1]);
      i += 5;
      if (i < b.size() && b[i] == 0xFB) {
        i += 2 + b[i + 1];
      } else if (i + 5 <= b.size() && b[i] == 0xFA) {
        i += 5 + (b[i + 1] | b[i + 2] << 8 | b[i + 3] << 16 | (size_t)b[i + 4] << 24);
      }
    }
    if (i != b.size()) c.push_back(-1);  // something else follows
    return c;
  }
};

TEST_F(KmCtl, PageStoringFollowsItsStates) {
  // Not before the job is set up.
  EXPECT_EQ(pdl_ctrl_pageStoring_init(pdev_, 1, 2), -1);
  pdev_->job.pageCtrl.state |= PAGECTRL_DOC_INFO_SET;
  EXPECT_EQ(pdl_ctrl_pageStoring_start(pdev_, 0, 0, 0x04, 0, 0, 0), -1);  // not set up
  EXPECT_EQ(pdl_ctrl_pageStoring_init(pdev_, 3, 2), 0);                   // from page 3
  EXPECT_EQ(pdev_->job.pageCtrl.storing, 0x8000u);
  EXPECT_EQ(pdl_ctrl_pageStoring_init(pdev_, 3, 2), -1);  // once
  EXPECT_EQ(codes(take()), std::vector<int>{132});
  // Flags outside 0x3E, or none of them, write nothing.
  EXPECT_EQ(pdl_ctrl_pageStoring_start(pdev_, 0, 0, 0x40, 0, 0, 0), -1);
  EXPECT_EQ(pdl_ctrl_pageStoring_start(pdev_, 0, 0, 0, 0, 0, 0), -1);
  // Only the next page of the store.
  EXPECT_EQ(pdl_ctrl_pageStoring_start(pdev_, 4, 1, 0x06, 1, 15, 0), -1);
  EXPECT_TRUE(take().empty());
  EXPECT_EQ(pdl_ctrl_pageStoring_start(pdev_, 3, 1, 0x06, 1, 15, 0), 0);
  EXPECT_EQ(pdev_->job.pageCtrl.storing, 0x8007u);
  EXPECT_EQ(pdl_ctrl_pageStoring_dispose(pdev_), -1);  // a page is being stored
  EXPECT_EQ(pdl_ctrl_pageStoring_stop(pdev_, 3), 0);
  EXPECT_EQ(pdev_->job.pageCtrl.storing, 0x8000u);
  EXPECT_EQ(part_->jobData.storedCount, 1);
  PaperInfo paper{};
  paper.width = 2100;
  EXPECT_EQ(pdl_ctrl_setPaperInfo(pdev_, &paper, 1, 300), 0);  // the records grow as needed
  PaperInfo back{};
  DWORD value = 0;
  EXPECT_EQ(pdl_ctrl_getPaperInfo(pdev_, &back, &value, 300), 0);
  EXPECT_EQ(back.width, 2100);
  EXPECT_EQ(value, 1u);
  // The same page as its own colour page only with bit 0x8000.
  EXPECT_EQ(pdl_ctrl_output_aStoredPage_withOtherPageColor(pdev_, 3, 1, nullptr, 3, 0, 0), -1);
  EXPECT_EQ(pdl_ctrl_output_aStoredPage_withOtherPageColor(pdev_, 0x8003, 1, nullptr, 0x8003, 0, 0), 0);
  EXPECT_EQ(pdl_ctrl_pageStoring_dispose(pdev_), 0);
  EXPECT_EQ(pdev_->job.pageCtrl.storing, 0u);
  Bytes b = take();
  EXPECT_EQ(codes(b), (std::vector<int>{133, 134, 136, 135}));
  // 136 with the base matrix.
  EXPECT_EQ(b[7 + 20 + 7 + 2 + 5 + 2 + 2], 0x80);
}

TEST_F(KmCtl, LinkedImagesGetOnePairAndTheMatrixBecomesCurrent) {
  EXPECT_EQ(xl_linkimagestart(pdev_), 0);
  EXPECT_EQ(xl_linkimagestart(pdev_), 0);
  EXPECT_EQ(xl_linkimageend(pdev_), 0);
  EXPECT_EQ(xl_linkimageend(pdev_), 0);
  const FLOAT m[6] = {0, 1, -1, 0, 100, 0};
  EXPECT_EQ(pdl_ctrl_setcoordinate(pdev_, m), 0);
  EXPECT_EQ(codes(take()), (std::vector<int>{148, 149, 137}));
  FLOAT back[6];
  EXPECT_EQ(conv_foxform_ynlxform(back, part_->gs.ctm), 0);
  for (int i = 0; i < 6; ++i) EXPECT_EQ(back[i], m[i]) << i;
  EXPECT_EQ(conv_ynlxform_foxform(nullptr, m), -1);
  EXPECT_EQ(conv_foxform_ynlxform(back, nullptr), -1);
}

TEST_F(KmCtl, AJobEndsWith131InItsLastEngineWrite) {
  pdev_->job.jobInfo.documentName[0] = u'D';
  EXPECT_EQ(pdl_ctrl_enable(pdev_), 0);
  EXPECT_EQ(pdl_ctrl_open(pdev_, printer_, nullptr, (LPCWSTR)u"Doc", 0), 0);
  EXPECT_TRUE(pdl_setjobinfo(pdev_));
  EXPECT_TRUE(pdl_setlayoutinfo(pdev_));
  EXPECT_TRUE(pdl_setpagectrl(pdev_));
  EXPECT_TRUE(pdl_setdocname(pdev_));
  EXPECT_EQ(pdl_ctrl_startpage(pdev_, 1, 4, 2, 0, 0), 0);
  EXPECT_EQ(pdl_ctrl_showpage(pdev_), 0);
  EXPECT_EQ(pdl_ctrl_endpage(pdev_), 0);
  EXPECT_TRUE(pdl_timeout(pdev_, XLIC_TM_ENDJOB));
  EXPECT_EQ(pdl_ctrl_close(pdev_, TRUE), 0);
  EXPECT_EQ(part_->out.count, 0u);  // flushed
  auto jobs = plat_GetJobs("P");
  ASSERT_EQ(jobs.size(), 1u);
  const Bytes data = jobs[0].data;
  EXPECT_EQ(codes(data), (std::vector<int>{128, 130, 153, 154, 155, 152, 138, 139, 140, 145, 131}));
  const Bytes tail(data.end() - 5, data.end());
  EXPECT_EQ(tail, (Bytes{0xC0, 131, 0xF8, 0xFF, 0xFF}));
  EXPECT_EQ(pdl_ctrl_disable(pdev_), 0);
  EXPECT_EQ(part_->jobData.pages, nullptr);
}

}  // namespace
