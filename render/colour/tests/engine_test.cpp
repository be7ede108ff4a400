// Constant tables, matrix helpers, curves and interpolation of the colour
// engine.
#include <gtest/gtest.h>

#include <cmath>

#include "colour/cil_engine.h"
#include "icc_builder.h"

using namespace cil;

TEST(ColourTables, GammaTablesAreRoundedPowers) {
  const std::pair<const Trc256*, double> tables[] = {
      {&gamma10TRC, 1.0}, {&gamma14TRC, 1.4}, {&gamma18TRC, 1.8}, {&gamma22TRC, 2.2}, {&gamma26TRC, 2.6}};
  for (auto [t, g] : tables) {
    EXPECT_EQ((*t)[0], 0);
    EXPECT_EQ((*t)[255], 65535);
    for (int i = 0; i < 256; ++i)
      EXPECT_NEAR((*t)[i], std::pow(i / 255.0, g) * 65535.0, 0.5) << g << " " << i;
  }
  // 128 x 257 = 32896: with gamma 1 the table is the exact spread of 8 bits over 16, since 255 x
  // 257 = 65535.
  EXPECT_EQ(gamma10TRC[128], 32896);
  EXPECT_EQ(gamma22TRC[128], 14386);  // 0.50196^2.2 x 65535 = 14386.2
}

TEST(ColourTables, SrgbEncodingTable) {
  EXPECT_EQ(XYZ2sRGBTrc[0], 0);
  EXPECT_EQ(XYZ2sRGBTrc[4095], 255);
  EXPECT_EQ(XYZ2sRGBTrc[1], 1);      // 12.92 x 255 / 4095 = 0.80
  EXPECT_EQ(XYZ2sRGBTrc[12], 10);    // linear part ends at 0.0031308 x 4095 = 12.8
  EXPECT_EQ(XYZ2sRGBTrc[13], 10);    // 1.055 x (13/4095)^(1/2.4) - 0.055 -> 10.46
  // These neighbours lie on either side of 127.5 and so pin the rounding to nearest; truncation
  // would give 127 for both.
  EXPECT_EQ(XYZ2sRGBTrc[876], 127);  // 127.47
  EXPECT_EQ(XYZ2sRGBTrc[877], 128);  // 127.53
  for (int i = 1; i < 4096; ++i) EXPECT_GE(XYZ2sRGBTrc[i], XYZ2sRGBTrc[i - 1]);
}

TEST(ColourMatrix, ByteOrder) {
  EXPECT_EQ(ReverseEndian16(0x1234), 0x3412);
  EXPECT_EQ(ReverseEndian32(0x12345678u), 0x78563412u);
  const BYTE b[4] = {0x61, 0x63, 0x73, 0x70};
  // The first byte in memory is the most significant, whatever the byte order of the host. The
  // 16-bit read takes just the first two bytes.
  EXPECT_EQ(ReadBE32(b), 0x61637370u);
  EXPECT_EQ(ReadBE16(b), 0x6163);
}

TEST(ColourMatrix, InverseDeterminantAndCofactor) {
  const double m[9] = {2, 0, 1, 1, 3, 2, 1, 1, 1};
  // 2 x (3 x 1 - 2 x 1) + 1 x (1 x 1 - 3 x 1) = 0, so m serves as the singular matrix further
  // down.
  EXPECT_DOUBLE_EQ(det33(m), 0.0);
  const double n[9] = {4, 7, 2, 3, 6, 1, 2, 5, 3};
  EXPECT_DOUBLE_EQ(det33(n), 9.0);
  // The cofactor carries its sign: row 0, column 1 is an odd position, so the minor 7 comes back
  // as -7.
  EXPECT_DOUBLE_EQ(yoinshi33(n, 0, 1), -(3 * 3 - 1 * 2));
  double inv[9], prod[9];
  ASSERT_EQ(inv33(n, inv), 1);
  mulmat33(n, inv, prod);
  for (int k = 0; k < 9; ++k) EXPECT_NEAR(prod[k], k % 4 == 0 ? 1.0 : 0.0, 1e-12);
  EXPECT_EQ(inv33(m, inv), 0);  // singular
  const double coef[3] = {1, 2, 3};
  double scaled[9];
  mulcoemat33(coef, n, scaled);
  // Coefficients go by row: element 5 is 1 in row 1, times 2, and element 6 is 2 in row 2, times
  // 3. Scaling by column would give 3 and 2.
  EXPECT_EQ(scaled[5], 2.0);
  EXPECT_EQ(scaled[6], 6.0);
}

TEST(ColourMatrix, WhiteAdaptationKeepsWhiteAndMapsD65Unchanged) {
  // Any white is taken to full sRGB white, scaled by its luminance.
  for (const double* w : {d50XYZ, d65XYZ}) {
    double a[9];
    ASSERT_TRUE(MakeXYZ2sRGBFloatMatrix(w, a));
    for (int k = 0; k < 3; ++k)
      EXPECT_NEAR(a[k * 3] * w[0] + a[k * 3 + 1] * w[1] + a[k * 3 + 2] * w[2], 1.0, 0.002);
  }
  double a[9];
  // For the D65 white the adaptation has to cancel out and leave the plain matrix; the tolerance
  // covers floating-point error only.
  ASSERT_TRUE(MakeXYZ2sRGBFloatMatrix(d65XYZ, a));
  for (int k = 0; k < 9; ++k) EXPECT_NEAR(a[k], XYZ2sRGBMatrix[k], 1e-12);
  const double black[3] = {0, 0, 0};
  EXPECT_FALSE(MakeXYZ2sRGBFloatMatrix(black, a));
}

TEST(ColourMatrix, ProfileMatrixRefusesZeroSumsAndHugeValues) {
  const double zero[3] = {0, 0, 0}, one[3] = {1, 1, 1};
  LONG m[9];
  EXPECT_FALSE(MakeRGB2sRGBMatrix(zero, zero, zero, d50XYZ, m));
  // The three vectors add up to 1, 1.002 and 1.002, so no sum is zero here and the size of the
  // elements is what counts. A LONG with 16 fraction bits ends just below 32768, which leaves
  // 30000 almost no room to be scaled up.
  const double huge[3] = {30000, 0.001, 0.001}, tiny[3] = {-30000, 0.001, 0.001};
  EXPECT_FALSE(MakeRGB2sRGBMatrix(huge, tiny, one, d50XYZ, m));
}

TEST(ColourCurve, CurveTagForms) {
  WORD c[256];
  // No entries: identity.
  auto t = icctest::curvType({});
  ASSERT_TRUE(TrcTag2Trc(t.data(), (DWORD)t.size(), c));
  for (int i = 0; i < 256; ++i) ASSERT_EQ(c[i], i * 257);

  // One entry 0x0233: gamma 563/256, truncated.
  t = icctest::curvType({0x0233});
  ASSERT_TRUE(TrcTag2Trc(t.data(), (DWORD)t.size(), c));
  EXPECT_EQ(c[0], 0);
  EXPECT_EQ(c[255], 65535);
  for (int i = 1; i < 255; ++i) ASSERT_EQ(c[i], (WORD)(std::pow(i / 255.0, 563.0 / 256.0) * 65535.0)) << i;

  // 256 entries: copied.
  std::vector<uint16_t> e(256);
  // Falling values show that a full table is copied as it stands, without being forced to rise.
  for (int i = 0; i < 256; ++i) e[i] = (uint16_t)(65535 - i * 3);
  t = icctest::curvType(e);
  ASSERT_TRUE(TrcTag2Trc(t.data(), (DWORD)t.size(), c));
  for (int i = 0; i < 256; ++i) ASSERT_EQ(c[i], e[i]);

  // Two entries: straight line, truncated; first and last kept.
  t = icctest::curvType({100, 1000});
  ASSERT_TRUE(TrcTag2Trc(t.data(), (DWORD)t.size(), c));
  EXPECT_EQ(c[0], 100);
  EXPECT_EQ(c[255], 1000);
  EXPECT_EQ(c[1], 103);    // 100 + 900 / 255 = 103.5
  EXPECT_EQ(c[128], 551);  // 100 + 900 x 128 / 255 = 551.76

  // Decreasing entries truncate the exact value, not the step.
  t = icctest::curvType({1000, 100, 50});
  // Index 1 lies 2/255 of the way from 1000 to 100, a fall of 7.06. Truncating that fall to 7
  // first would give 993 instead of 992.
  ASSERT_TRUE(TrcTag2Trc(t.data(), (DWORD)t.size(), c));
  EXPECT_EQ(c[1], 992);  // position 2/255: 1000 - 900 x 2 / 255 = 992.94
  EXPECT_EQ(c[255], 50);

  // A count that runs past the tag is refused.
  t = icctest::curvType({1, 2, 3});
  // The tag is 12 bytes up to the entries plus 3 x 2 bytes of entries, 18 in all: 17 cuts the last
  // entry and 11 cuts the count itself.
  EXPECT_FALSE(TrcTag2Trc(t.data(), (DWORD)t.size() - 1, c));
  EXPECT_FALSE(TrcTag2Trc(t.data(), 11, c));
  icctest::set32(t, 8, 0xFFFFFFFFu);
  // In 32 bits 12 + 2 x 0xFFFFFFFF wraps round to 10, which would seem to fit in 18 bytes, so the
  // length check has to hold for counts this large.
  EXPECT_FALSE(TrcTag2Trc(t.data(), (DWORD)t.size(), c));
}

TEST(ColourCurve, ResamplingToMoreEntries) {
  const WORD src[3] = {0, 65535, 0};
  WORD dst[4096];
  // Entry i lies at i x 2 / 4095 in the source. Entries 2047 and 2048 fall just before and just
  // after the peak, so neither reaches 65535.
  MakeLutfromMft16Table(src, 3, dst, 4096);
  EXPECT_EQ(dst[0], 0);
  EXPECT_EQ(dst[2047], 65518);  // position 4094 / 4095: 65518.996
  EXPECT_EQ(dst[2048], 65518);
  EXPECT_EQ(dst[4095], 0);
  const BYTE b[2] = {1, 255};
  MakeLutfromMft8Table(b, 2, dst, 256);
  // A byte becomes value x 256, not x 257, so a full 255 stops at 65280.
  EXPECT_EQ(dst[0], 256);
  EXPECT_EQ(dst[255], 65280);
}

TEST(ColourCurve, LabToXYZ) {
  double xyz[3];
  // Only X and Z of the white are passed, as its Y is taken to be 1. L* 100 without colour must
  // give back that white.
  Lab2XYZ(100, 0, 0, d50XYZ[0], d50XYZ[2], xyz);
  EXPECT_NEAR(xyz[0], 0.9642, 1e-12);
  EXPECT_NEAR(xyz[1], 1.0, 1e-12);
  EXPECT_NEAR(xyz[2], 0.8294, 1e-12);
  Lab2XYZ(50, 0, 0, d50XYZ[0], d50XYZ[2], xyz);
  EXPECT_NEAR(xyz[1], 0.18419, 1e-5);
  // Below L* 8 the linear segment is used for all three.
  Lab2XYZ(4, 0, 0, d50XYZ[0], d50XYZ[2], xyz);
  EXPECT_NEAR(xyz[1], 4 / 903.3, 1e-12);
  EXPECT_NEAR(xyz[0], d50XYZ[0] * 4 / 903.3, 1e-9);
  Lab2XYZ(50, 60, -40, d50XYZ[0], d50XYZ[2], xyz);
  // t is (50 + 16) / 116. a* is added over 500 for X and b* subtracted over 200 for Z, so a b* of
  // -40 raises Z.
  const double t = 66.0 / 116.0, u = t + 60 / 500.0, w = t + 40 / 200.0;
  EXPECT_NEAR(xyz[0], 0.9642 * u * u * u, 1e-12);
  EXPECT_NEAR(xyz[2], 0.8294 * w * w * w, 1e-12);
}

TEST(ColourCurve, TableReadersCheckShapeAndSize) {
  icctest::Lut16 l;
  l.grid = 2;
  l.values = [](double r, double g, double b, uint16_t o[3]) {
    o[0] = (uint16_t)(r * 65535), o[1] = (uint16_t)(g * 65535), o[2] = (uint16_t)(b * 65535);
  };
  auto t = icctest::lut16Type(l);
  Mft16 m{};
  ASSERT_TRUE(Lut16Type2Mft(t.data(), (DWORD)t.size(), &m));
  EXPECT_EQ(m.gridPoints, 2);
  EXPECT_EQ(m.inEntries, 2);
  // The tag has 52 bytes before its tables, then 6 input, 2 x 2 x 2 x 3 = 24 grid and 6 output
  // values of 2 bytes: 124 bytes in all.
  EXPECT_FALSE(Lut16Type2Mft(t.data(), (DWORD)t.size() - 1, &m));  // one byte short
  auto bad = t;
  bad[9] = 4;  // four outputs
  EXPECT_FALSE(Lut16Type2Mft(bad.data(), (DWORD)bad.size(), &m));
  bad = t;
  // A single grid point leaves no cell to interpolate in.
  bad[10] = 1;  // one grid point
  EXPECT_FALSE(Lut16Type2Mft(bad.data(), (DWORD)bad.size(), &m));
  bad = t;
  bad[48] = bad[49] = 0;  // no input entries
  EXPECT_FALSE(Lut16Type2Mft(bad.data(), (DWORD)bad.size(), &m));
  bad = t;
  bad[10] = 255;  // a grid far larger than the tag
  EXPECT_FALSE(Lut16Type2Mft(bad.data(), (DWORD)bad.size(), &m));

  // Interpolation: corners exact, inside linear along the diagonal.
  int o[3];
  // The refused calls above were given the same m, so these lookups also need a refusal to leave
  // the earlier contents usable.
  TetraHydraHokanMft16(m, 1, 0, 1, o);
  EXPECT_EQ(o[0], 65535);
  EXPECT_EQ(o[1], 0);
  EXPECT_EQ(o[2], 65535);
  TetraHydraHokanMft16(m, 0.25, 0.5, 0.75, o);
  EXPECT_EQ(o[0], 16384);  // 0.25 x 65535 + 0.5 = 16384.25
  EXPECT_EQ(o[1], 32768);
  EXPECT_EQ(o[2], 49151);

  auto t8 = icctest::lut8Type(3, l.values);
  Mft8 m8{};
  ASSERT_TRUE(Lut8Type2Mft(t8.data(), (DWORD)t8.size(), &m8));
  EXPECT_FALSE(Lut8Type2Mft(t8.data(), (DWORD)t8.size() - 1, &m8));
  TetraHydraHokanMft8(m8, 1, 1, 0, o);
  // The 8-bit grid keeps the high byte of 65535, which is 255, and the result is that byte x 256,
  // on the 16-bit scale.
  EXPECT_EQ(o[0], 255 * 256);
  EXPECT_EQ(o[2], 0);
  EXPECT_FALSE(Lut16Type2Mft(t8.data(), (DWORD)t8.size(), &m));  // not a lut16
}

TEST(ColourCurve, IntegerTetrahedraAgreeOnTies) {
  // A cube whose corner values are a linear function is reproduced exactly
  // in every tetrahedron.
  LONG corners[8][3];
  for (int c = 0; c < 8; ++c)
    for (int k = 0; k < 3; ++k)
      corners[c][k] = ((c & 1) * 4096 + ((c >> 1) & 1) * 8192 + ((c >> 2) & 1) * 16384) * (k + 1);
  const LONG* p[8];
  for (int c = 0; c < 8; ++c) p[c] = corners[c];
  // The order of the three fractions decides the tetrahedron. The list has all six orders, both
  // ends of the range, and points with two equal fractions, which lie on the face between two
  // tetrahedra.
  const int f[][3] = {{0, 0, 0},       {4095, 4095, 4095}, {100, 200, 300}, {300, 200, 100}, {200, 300, 100},
                      {200, 100, 300}, {100, 300, 200},    {300, 100, 200}, {500, 500, 7},   {7, 500, 500}};
  for (auto& fr : f) {
    LONG out[3];
    TetraCube12(p, fr[0], fr[1], fr[2], out);
    const long long exact = (long long)fr[0] * 4096 + (long long)fr[1] * 8192 + (long long)fr[2] * 16384;
    // The shift drops the 12 fraction bits and four more, so 16-bit corners come out at 12 bits.
    // For 4095 three times, 4095 x 28672 >> 16 = 1791. The product is truncated once, so the terms
    // must be summed before the shift.
    for (int k = 0; k < 3; ++k) EXPECT_EQ(out[k], (LONG)((exact * (k + 1)) >> 16)) << fr[0] << "," << fr[1];
  }
}
