// The kernel build's writer: the shared writer under the kernel policy, its
// bytes taken from the PDEV's output buffer and read with the strict PCL XL
// reader after the spooler side's own step (the object kind of each
// SetColorSpace taken out).
#include "km_xl.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "km_float.h"
#include "pxl_decoder.h"

namespace {

using Bytes = std::vector<uint8_t>;
using Tags = std::vector<uint8_t>;

// Owns a zeroed PDEV block and its build part, freed together at the end of a test. The part is
// hooked to pBuild before psinitbuf and init_cgs run, because the output buffer and the cached
// graphics state that the tests look at both live in it.
struct KmWriter {
  PDEV* pdev;
  PdevBuildPart* part;
  KmWriter() {
    pdev = (PDEV*)calloc(1, PDEV_BLOCK_SIZE);
    part = (PdevBuildPart*)calloc(1, sizeof(PdevBuildPart));
    pdev->pBuild = part;
    psinitbuf(pdev);
    init_cgs(pdev);
  }
  ~KmWriter() {
    free(part);
    free(pdev);
  }
  // The buffered bytes (tests stay below the buffer's size), then empty.
  Bytes take() {
    // The copy has to come before psinitbuf, which empties the buffer. The cached graphics state
    // is left as it is, so a later call in the same test still sees what earlier calls set.
    Bytes b(part->out.bytes, part->out.bytes + part->out.count);
    psinitbuf(pdev);
    return b;
  }
};

// Removes each "ubyte k, attribute 254" right in front of SetColorSpace, as
// the spooler side does, and reports the kinds.
Bytes stripObjectKinds(const Bytes& in, std::vector<int>* kinds) {
  Bytes out;
  for (size_t i = 0; i < in.size(); ++i) {
    // The bound i + 4 keeps the look-ahead inside the input. With C0 01 F8 FE 6A, kind 1 is
    // recorded and i moves on by 3, then by the loop's own step, to land on 6A, which the next
    // pass copies out.
    if (i + 4 < in.size() && in[i] == 0xC0 && in[i + 2] == 0xF8 && in[i + 3] == 0xFE && in[i + 4] == 0x6A) {
      kinds->push_back(in[i + 1]);
      i += 3;
      continue;
    }
    out.push_back(in[i]);
  }
  return out;
}

// Reads the bytes as a fragment that starts inside a page. A decoding error is recorded without
// stopping the test, since a function that returns a value can't use ASSERT. Kinds go to a local
// list when the caller doesn't ask for them.
pxl::Job decodeKernel(const Bytes& b, std::vector<int>* kinds = nullptr) {
  std::vector<int> k;
  pxl::Result r = pxl::decodeFragment(stripObjectKinds(b, kinds ? kinds : &k), pxl::Start::Page);
  EXPECT_TRUE(r.ok) << r.describe();
  return r.job;
}

FLOATOBJ fo(float f) { return fo_Float(f); }

TEST(KmWriter, ColourSpacesCarryTheObjectKindEveryTime) {
  KmWriter k;
  EXPECT_EQ(xl_setcolorspace_simple(k.pdev, 1, 2), 0);
  EXPECT_EQ(xl_setcolorspace_simple(k.pdev, 1, 2), 0);
  const BYTE pal[4] = {1, 2, 3, 4};
  // Arguments are the kind, the space, the depth, then the byte count. Four bytes are not a whole
  // number of three-byte colours, so zeros fill the palette up to two colours, 6 bytes.
  EXPECT_EQ(xl_setcolorspace_palette(k.pdev, 2, 2, 8, 4, pal), 0);
  std::vector<BYTE> big(49, 7);
  // 49 bytes is one more than 16 three-byte colours hold, so the palette is filled up to 256
  // colours: 768 bytes.
  EXPECT_EQ(xl_setcolorspace_palette(k.pdev, 0, 2, 8, 49, big.data()), 0);
  std::vector<int> kinds;
  pxl::Job j = decodeKernel(k.take(), &kinds);
  EXPECT_EQ(j.tags(), (Tags{0x6A, 0x6A, 0x6A, 0x6A}));
  EXPECT_EQ(kinds, (std::vector<int>{1, 1, 2, 0}));
  EXPECT_EQ(j.ops[2].find(0x06)->value.bytes(), (Bytes{1, 2, 3, 4, 0, 0}));
  EXPECT_EQ(j.ops[3].find(0x06)->value.v.size(), 768u);

  // Too large for its space: nothing written.
  std::vector<BYTE> huge(769, 1);
  // Each count is one over the limit: 3 x 256 = 768 for space 2 and 256 for space 1.
  EXPECT_EQ(xl_setcolorspace_palette(k.pdev, 0, 2, 8, 769, huge.data()), -1);
  EXPECT_EQ(xl_setcolorspace_palette(k.pdev, 0, 1, 8, 257, huge.data()), -1);
  EXPECT_TRUE(k.take().empty());
}

TEST(KmWriter, RgbColoursAreWrittenBlueFirstAndNeverDropped) {
  KmWriter k;
  EXPECT_EQ(xl_setbrushsource_rgb(k.pdev, 0x11, 0x22, 0x33), 0);
  EXPECT_EQ(xl_setbrushsource_rgb(k.pdev, 0x11, 0x22, 0x33), 0);
  EXPECT_EQ(xl_setpensource_rgb(k.pdev, 0x11, 0x22, 0x33), 0);
  EXPECT_EQ(xl_setbrushsource_null(k.pdev), 0);
  EXPECT_EQ(xl_setpensource_null(k.pdev), 0);
  EXPECT_EQ(xl_setbrushsource_gray(k.pdev, 9), 0);
  pxl::Job j = decodeKernel(k.take());
  EXPECT_EQ(j.tags(), (Tags{0x63, 0x63, 0x79, 0x63, 0x79, 0x63}));
  for (int i : {0, 1, 2}) EXPECT_EQ(j.ops[i].find(0x0B)->value.bytes(), (Bytes{0x33, 0x22, 0x11})) << i;
}

TEST(KmWriter, OnlyTheRopMiterAndFontConsultTheCache) {
  KmWriter k;
  // A whole real limit goes out as uint16, a fractional one as real32. The integer 10 further down
  // is written again because the cache then holds 10.5.
  EXPECT_EQ(xl_setmiterlimit_r32(k.pdev, fo(10.0f)), 0);
  EXPECT_EQ(xl_setmiterlimit_r32(k.pdev, fo(10.5f)), 0);
  EXPECT_EQ(xl_setmiterlimit_r32(k.pdev, fo(10.5f)), 0);  // skipped
  EXPECT_EQ(xl_setmiterlimit(k.pdev, 10), 0);
  EXPECT_EQ(xl_setrop(k.pdev, 0xCC), 0);
  EXPECT_EQ(xl_setrop(k.pdev, 0xCC), 0);  // skipped
  EXPECT_EQ(xl_setclipmode(k.pdev, 1), 0);
  EXPECT_EQ(xl_setclipmode(k.pdev, 1), 0);
  EXPECT_EQ(xl_setcliptopage(k.pdev), 0);
  EXPECT_EQ(xl_setcliptopage(k.pdev), 0);
  pxl::Job j = decodeKernel(k.take());
  EXPECT_EQ(j.tags(), (Tags{0x73, 0x73, 0x73, 0x7B, 0x7F, 0x7F, 0x69, 0x69}));
  EXPECT_EQ(j.ops[0].find(0x49)->value.typeName(), "uint16");
  EXPECT_EQ(j.ops[0].num(0x49), 10);
  EXPECT_EQ(j.ops[1].find(0x49)->value.typeName(), "real32");
  EXPECT_EQ(j.ops[1].num(0x49), 10.5);
  EXPECT_EQ(j.ops[2].num(0x49), 10);
}

TEST(KmWriter, PageRotationsAreNormalised) {
  KmWriter k;
  // Whole turns are taken out and the sign is kept, so 450 gives 90 and 721 gives 1, yet exactly
  // 360 or -360 stays as it is.
  for (LONG a : {450, -450, 360, -360, 721}) EXPECT_EQ(xl_setpagerotation(k.pdev, a), 0);
  pxl::Job j = decodeKernel(k.take());
  std::vector<double> angles;
  for (const auto& o : j.ops) angles.push_back(o.num(0x29));
  EXPECT_EQ(angles, (std::vector<double>{90, -90, 360, -360, 1}));
}

TEST(KmWriter, AFarPointIsFramedBySetPageOriginSteps) {
  KmWriter k;
  XlPoint pts[2] = {{40000, 100}, {0, 200}};
  convctm rec;
  // The call rewrites the points in place, relative to the centre of their box: (40000 + 0) / 2 =
  // 20000 and (100 + 200) / 2 = 150. 40000 doesn't fit a signed 16-bit coordinate; 20000 and
  // -20000 do.
  EXPECT_EQ(xl_check_range(k.pdev, 2, pts, &rec), 0);
  EXPECT_EQ(rec.dx, 20000);
  EXPECT_EQ(rec.dy, 150);
  EXPECT_EQ(pts[0].x, 20000);
  EXPECT_EQ(pts[1].x, -20000);
  // The order matters: the origin moves to the centre, the shifted points are drawn, then the
  // opposite move puts the origin back for whatever follows.
  EXPECT_EQ(xl_set_convctm(k.pdev, &rec), 0);
  EXPECT_EQ(xl_linepath_multi_nt(k.pdev, 2, pts, pts[1].x, pts[1].y), 0);
  EXPECT_EQ(xl_restore_convctm(k.pdev, &rec), 0);
  pxl::Job j = decodeKernel(k.take());
  // Moved to the centre of the box (0..40000 x 100..200).
  std::vector<const pxl::Operator*> origins = j.all(0x75);
  ASSERT_EQ(origins.size(), 2u);
  EXPECT_EQ(origins[0]->find(0x2A)->value.v, (std::vector<double>{20000, 150}));
  EXPECT_EQ(origins[1]->find(0x2A)->value.v, (std::vector<double>{-20000, -150}));
  EXPECT_EQ(j.ops.front().tag, 0x75);
  EXPECT_EQ(j.ops.back().tag, 0x75);
  // Either of the two line operators will do, absolute or relative.
  EXPECT_FALSE(j.all(0x9B).empty() && j.all(0x9D).empty());
}

TEST(KmWriter, FontStateAfterAResetIsWrittenOnce) {
  KmWriter k;
  EXPECT_EQ(xl_SetCharScale(k.pdev, fo(1), fo(1)), 0);  // forced after the reset
  EXPECT_EQ(xl_SetFont(k.pdev, 7, "Courier", fo(12), 277), 0);
  // Cleared by hand, as no text is sent here. From now on equal values are skipped, so the second
  // SetFont and SetCharScale add nothing to the stream.
  k.part->writer.cgs.fontInvalid = 0;  // a Text operator has gone out
  EXPECT_EQ(xl_SetFont(k.pdev, 7, "Courier", fo(12), 277), 0);
  EXPECT_EQ(xl_SetCharScale(k.pdev, fo(1), fo(1)), 0);
  EXPECT_EQ(xl_SetCharShear(k.pdev, fo(0.5f), fo(0)), 0);  // with the cached angle after it
  EXPECT_EQ(xl_SetCharBoldValue(k.pdev, fo(0)), 0);
  EXPECT_EQ(xl_SetCharAttributes(k.pdev, 0), 0);
  EXPECT_EQ(xl_SetCharAngle(k.pdev, 0), 0);
  pxl::Job j = decodeKernel(k.take());
  EXPECT_EQ(j.tags(), (Tags{0x65, 0x6F, 0x66, 0x64}));
  EXPECT_EQ(j.ops[0].find(0xA4)->value.v, (std::vector<double>{1, 1}));
  EXPECT_EQ(j.ops[1].num(0xA6), 12);
}

TEST(KmWriter, TheCoordinateSystemStartsWithThePageDirection) {
  // {mirrored quarter turn, direction}: the kernel writes angle 0 where the
  // user-mode build writes 90.
  KmWriter k;
  k.pdev->job.pageCtrl.paperDirection = 3;
  EXPECT_EQ(xl_setcoordinate(k.pdev, fo(0), fo(2), fo(3), fo(0), fo(70000), fo(-5)), 0);
  pxl::Job j = decodeKernel(k.take());
  EXPECT_EQ(j.tags(), (Tags{0x47, 0x76, 0x74, 0x75, 0x75, 0x75, 0x77, 0x76}));
  EXPECT_EQ(j.ops[1].num(0x29), 90);
  EXPECT_EQ(j.ops[6].find(0x2B)->value.v, (std::vector<double>{2, 3}));
  EXPECT_EQ(j.ops[7].num(0x29), 0);
  double x = 0;
  // 70000 is too far for one signed 16-bit step, so the move is split over three origin operators.
  // Only their sum is checked, not how it is divided.
  for (int i : {3, 4, 5}) x += j.ops[i].num(0x2A);
  EXPECT_EQ(x, 70000);
}

TEST(KmWriter, AFailedWriteFailsEveryLaterCall) {
  KmWriter k;
  // The flag is set directly to stand for an earlier failed write; primitives and whole operators
  // alike must then return -1.
  k.pdev->dwStateFlags |= PDEVF_OUTPUTFAILED;
  EXPECT_EQ(xlputubyte(k.pdev, 1), -1);
  EXPECT_EQ(xl_setcliptopage(k.pdev), -1);
  EXPECT_EQ(xlputreal32(k.pdev, fo(1.5f)), -1);
}

TEST(KmWriter, PrimitivesAreLittleEndianAndRealsAreFloats) {
  KmWriter k;
  EXPECT_EQ(xlputubyte(k.pdev, 0x1AB), 0);
  EXPECT_EQ(xlputuint16(k.pdev, 0x1234), 0);
  EXPECT_EQ(xlputuint32(k.pdev, 0x01020304), 0);
  EXPECT_EQ(xlputreal32(k.pdev, fo(1.0f)), 0);
  const BYTE block[2] = {9, 8};
  EXPECT_EQ(xlputbulkdata(k.pdev, 2, block), 0);
  // Only the low byte of 0x1AB is kept. 1.0f is 0x3F800000, hence 00 00 80 3F, and the bulk bytes
  // follow with no tag or length.
  EXPECT_EQ(k.take(), (Bytes{0xAB, 0x34, 0x12, 4, 3, 2, 1, 0, 0, 0x80, 0x3F, 9, 8}));
  EXPECT_EQ(xl_data_real32_xy(k.pdev, fo(2), fo(-2)), 0);
  EXPECT_EQ(xl_data_real32(k.pdev, fo(0.5f)), 0);
  // Unlike the primitives, the data calls put a type tag first: D5 for the pair, C5 for the single
  // real.
  EXPECT_EQ(k.take(), (Bytes{0xD5, 0, 0, 0, 0x40, 0, 0, 0, 0xC0, 0xC5, 0, 0, 0, 0x3F}));
}

}  // namespace
