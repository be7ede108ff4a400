// The clip state and PathData blocks on a PDEV made by hand, writing into a
// captured stream read back with the strict PCL XL reader: the form the
// deferred images use (a stored PathData), the block layout, and bad
// blocks and records.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "ddi/graph.h"
#include "ddi_fixture.h"
#include "graph_fixture.h"
#include "xl_ops.h"

namespace {

using namespace graphtest;

class Capture : public XlSink {
 public:
  std::vector<uint8_t> bytes;
  int32_t spoolWrite(const uint8_t* p, uint32_t n) override {
    bytes.insert(bytes.end(), p, p + n);
    return (int32_t)n;
  }
};

class GraphClip : public dditest::PdevTest {
 protected:
  void SetUp() override {
    PdevTest::SetUp();
    PDEV* pdev = make();
    pdev->hHeap = HeapCreate(0, 8192, 0);
    xlwriter_init(&writer_, &sink_);
    pdev->job.writer = &writer_;
    Graph_vInitClipCgs(pdev);
  }
  void TearDown() override {
    objects_.clear();
    if (pdev_) {
      Graph_vInitClipCgs(pdev_);
      HeapDestroy(pdev_->hHeap);
    }
    PdevTest::TearDown();
  }
  PATHOBJ* twoSquares(int dy = 0) {
    PATHOBJ* p = objects_.path();
    for (int i = 0; i < 2; ++i) {
      const int x = 100 + 200 * i;
      plat_EngPathMoveTo(p, fx(x, 100));
      POINTFIX rest[3] = {fx(x + 100, 100), fx(x + 100, 200 + dy), fx(x, 200)};
      plat_EngPathLinesTo(p, rest, 3);
      plat_EngPathCloseFigure(p);
    }
    return p;
  }
  CLIPOBJ* complexClip() { return objects_.clipComplex({{100, 100, 200, 200}, {300, 100, 400, 200}}); }
  pxl::Job take() {
    pxl::Result r = pxl::decodeFragment(sink_.bytes, pxl::Start::Page);
    EXPECT_TRUE(r.ok) << r.describe();
    sink_.bytes.clear();
    return r.job;
  }

  Capture sink_;
  XlWriter writer_;
  ombrtest::EngineObjects objects_;
};

TEST_F(GraphClip, PathDataIsOneBlockOfRecordsAndPoints) {
  PATHOBJ* path = twoSquares();
  plat_EngPathSetRecordLimit(path, 2);
  PATHDATA* pd = nullptr;
  DWORD size = 0, count = 0;
  ASSERT_EQ(Graph_GetPathData(path, &pd, &size, &count), 4);
  ASSERT_NE(pd, nullptr);
  // Each square: the start point and three lines in records of two points.
  EXPECT_EQ(count, 4u);
  EXPECT_EQ(size, 4 * sizeof(PATHDATA) + 8 * sizeof(POINTFIX));
  auto* points = (POINTFIX*)(pd + count);
  EXPECT_EQ(pd[0].pptfx, points);
  EXPECT_EQ(pd[0].flags & PD_BEGINSUBPATH, (FLONG)PD_BEGINSUBPATH);
  EXPECT_EQ(pd[1].pptfx, points + pd[0].count);
  EXPECT_EQ(pd[1].flags & (PD_ENDSUBPATH | PD_CLOSEFIGURE), (FLONG)(PD_ENDSUBPATH | PD_CLOSEFIGURE));
  EXPECT_EQ(points[0].x, 100 * 16);
  EXPECT_EQ(points[4].x, 300 * 16);
  // A copy is rebased and compares equal.
  std::vector<BYTE> copy(size);
  _Graph_vPathDataCpy((PATHDATA*)copy.data(), pd, size, count);
  EXPECT_EQ(((PATHDATA*)copy.data())[2].pptfx, (POINTFIX*)((PATHDATA*)copy.data() + count) + 4);
  EXPECT_EQ(_Graph_iPathDataCmp((PATHDATA*)copy.data(), pd, count), 0);
  ((POINTFIX*)((PATHDATA*)copy.data() + count))[7].y += 1;
  EXPECT_NE(_Graph_iPathDataCmp((PATHDATA*)copy.data(), pd, count), 0);
  GlobalFree((HGLOBAL)pd);

  // A missing output makes nothing; an empty path has no data.
  EXPECT_EQ(Graph_GetPathData(path, nullptr, &size, &count), 4);
  PATHOBJ* empty = objects_.path();
  EXPECT_EQ(Graph_GetPathData(empty, &pd, &size, &count), 0);
  EXPECT_EQ(pd, nullptr);
  EXPECT_EQ(size, 0u);
}

TEST_F(GraphClip, AStoredClipPathIsSentOnceUntilAPointMoves) {
  PATHDATA* pd = nullptr;
  DWORD size = 0, count = 0;
  ASSERT_EQ(Graph_GetPathData(twoSquares(), &pd, &size, &count), 4);
  PATHDATA* moved = nullptr;
  DWORD movedSize = 0, movedCount = 0;
  ASSERT_EQ(Graph_GetPathData(twoSquares(5), &moved, &movedSize, &movedCount), 4);
  CLIPOBJ* clip = complexClip();
  const RECTL box{0, 0, 500, 500};

  ASSERT_TRUE(Graph_bDoClipObjWithPath(pdev_, clip, nullptr, &box, pd, size, count));
  pxl::Job j = take();
  // Undetermined after the page start: first to the page.
  ASSERT_GE(j.ops.size(), 4u);
  EXPECT_EQ(j.ops[0].tag, kSetClipToPage);
  EXPECT_EQ(j.ops[1].tag, kNewPath);
  EXPECT_EQ(j.ops.back().tag, kSetClipReplace);
  EXPECT_EQ(j.all(kCloseSubPath).size(), 2u);
  EXPECT_EQ(pdev_->clip.kind, GRAPH_CLIP_PATH);

  ASSERT_TRUE(Graph_bDoClipObjWithPath(pdev_, clip, nullptr, &box, pd, size, count));
  EXPECT_TRUE(sink_.bytes.empty());
  // The clip's own path is the same outline: still nothing.
  ASSERT_TRUE(Graph_bDoClipObj(pdev_, clip, &box));
  EXPECT_TRUE(sink_.bytes.empty());

  ASSERT_TRUE(Graph_bDoClipObjWithPath(pdev_, clip, nullptr, &box, moved, movedSize, movedCount));
  j = take();
  ASSERT_GE(j.ops.size(), 3u);
  EXPECT_EQ(j.ops[0].tag, kSetClipToPage);
  EXPECT_EQ(j.ops.back().tag, kSetClipReplace);

  // A block whose size does not match its records is refused.
  EXPECT_FALSE(Graph_bDoClipObjWithPath(pdev_, clip, nullptr, &box, pd, size - 8, count));
  EXPECT_TRUE(sink_.bytes.empty());

  // A new page: the next clip request starts from the page again.
  Graph_vInitClipCgs(pdev_);
  EXPECT_EQ(pdev_->clip.cache, nullptr);
  ASSERT_TRUE(Graph_bDoClipObj(pdev_, nullptr, &box));
  j = take();
  ASSERT_EQ(j.ops.size(), 1u);
  EXPECT_EQ(j.ops[0].tag, kSetClipToPage);
  GlobalFree((HGLOBAL)pd);
  GlobalFree((HGLOBAL)moved);
}

TEST_F(GraphClip, ABezierRecordOfFourPointsFailsTheCall) {
  POINTFIX pts[5] = {fx(0, 0), fx(10, 0), fx(10, 10), fx(0, 10), fx(5, 5)};
  struct {
    PATHDATA rec;
    POINTFIX pts[5];
  } block;
  block.rec = PATHDATA{PD_BEGINSUBPATH | PD_ENDSUBPATH | PD_BEZIERS, 5, block.pts};
  memcpy(block.pts, pts, sizeof pts);
  SetLastError(0);
  BOOL written = TRUE;
  EXPECT_FALSE(Graph_bCommonPathXL(pdev_, nullptr, nullptr, &block.rec, 1, &written, GRAPH_OP_FILL));
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_PARAMETER);
  EXPECT_FALSE(written);
  sink_.bytes.clear();
  // Four points after the start: one curve and one point too many; three: a curve.
  block.rec.count = 4;
  EXPECT_TRUE(Graph_bCommonPathXL(pdev_, nullptr, nullptr, &block.rec, 1, &written, GRAPH_OP_FILL));
  EXPECT_TRUE(written);
  pxl::Job j = take();
  ASSERT_EQ(j.ops.size(), 3u);
  EXPECT_EQ(j.ops[1].tag, kSetCursor);
  Pt cur{0, 0};
  std::vector<Pt> c = pathPoints(j.ops[2], cur);
  EXPECT_EQ(c, (std::vector<Pt>{{10, 0}, {10, 10}, {0, 10}}));
}

}  // namespace
