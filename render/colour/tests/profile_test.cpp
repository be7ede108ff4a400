// Transforms built from ICC profile files: good profiles of each form, the
// header check, and broken profiles refused with their result codes.
#include <gtest/gtest.h>
#include <lcms2.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "colour/cil_engine.h"
#include "fault_driver.h"
#include "icc_builder.h"
#include "machine_fixture.h"
#include "plat/control.h"

using namespace cil;
using icctest::Bytes;
using icctest::Profile;

namespace {

// 256-entry sRGB decoding curve.
std::vector<uint16_t> srgbDecode() {
  std::vector<uint16_t> e(256);
  for (int i = 0; i < 256; ++i) {
    double v = i / 255.0;
    double l = v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
    e[i] = (uint16_t)std::lround(l * 65535.0);
  }
  return e;
}

class ColourProfile : public ombrtest::MachineTest {
 protected:
  // Profiles are named by Windows paths of the machine; `host` is where the
  // test writes the bytes.
  static std::string file(const std::string& name) { return "C:\\Profiles\\" + name; }
  static std::string host(const std::string& name) {
    const std::string h = plat_HostPath(file(name).c_str());
    std::filesystem::create_directories(std::filesystem::path(h).parent_path());
    return h;
  }

  // Writes the profile and builds a transform from it.
  LONG load(const Profile& p, CST_Param* param) {
    const std::string path = file("p.icc");
    p.write(host("p.icc"));
    return cil_Create_CST_Param_Prof(param, path.c_str());
  }
  LONG loadBytes(const Bytes& b, CST_Param* param) {
    const std::string path = file("b.icc");
    Profile::writeFile(host("b.icc"), b);
    return cil_Create_CST_Param_Prof(param, path.c_str());
  }
  LONG check(const Profile& p) {
    const std::string path = file("c.icc");
    p.write(host("c.icc"));
    return cil_Check_ICC_Prof(path.c_str());
  }

  // An input-device profile with a lut16 A2B0 that, through the engine's
  // white adaptation at a D65 white (which leaves XYZ unadapted), gives back
  // the linear RGB of each grid point; the input tables decode sRGB, so the
  // whole transform is the identity.
  static Profile identityLut16Profile(bool lab = true) {
    double inv[9];
    EXPECT_EQ(inv33(XYZ2sRGBMatrix, inv), 1);
    icctest::Lut16 l;
    for (auto& t : l.in) t = srgbDecode();
    l.values = [inv, lab](double r, double g, double b, uint16_t out[3]) {
      const double rgb[3] = {r, g, b};
      double xyz[3];
      for (int k = 0; k < 3; ++k)
        xyz[k] = inv[k * 3] * rgb[0] + inv[k * 3 + 1] * rgb[1] + inv[k * 3 + 2] * rgb[2];
      xyz[0] *= d50XYZ[0] / d65XYZ[0];  // undo the scaling to the white
      xyz[2] *= d50XYZ[2] / d65XYZ[2];
      auto enc = [](double v) { return (uint16_t)std::lround(std::clamp(v, 0.0, 65535.0)); };
      if (!lab) {
        for (int k = 0; k < 3; ++k) out[k] = enc(xyz[k] * 32768.0);
        return;
      }
      auto f = [](double t) { return t > 0.008856 ? std::cbrt(t) : 7.787 * t + 16.0 / 116.0; };
      const double fx = f(xyz[0] / d50XYZ[0]), fy = f(xyz[1]), fz = f(xyz[2] / d50XYZ[2]);
      const double L = xyz[1] > 0.008856 ? 116 * fy - 16 : 903.3 * xyz[1];
      out[0] = enc(L * 65280.0 / 100.0);
      out[1] = enc((500 * (fx - fy) + 128) * 256.0);
      out[2] = enc((200 * (fy - fz) + 128) * 256.0);
    };
    Profile p;
    p.cls = "scnr";
    p.pcs = lab ? "Lab " : "XYZ ";
    p.add("wtpt", icctest::xyzType(d65XYZ[0], d65XYZ[1], d65XYZ[2])).add("A2B0", icctest::lut16Type(l));
    return p;
  }

  // Largest difference over a lattice of colours and all greys.
  static int worstRoundTrip(const CST_Param& p) {
    std::vector<BYTE> px;
    for (int r = 0; r < 256; r += 5)
      for (int g = 0; g < 256; g += 5)
        for (int b = 0; b < 256; b += 5) px.insert(px.end(), {(BYTE)b, (BYTE)g, (BYTE)r});
    for (int v = 0; v < 256; ++v) px.insert(px.end(), {(BYTE)v, (BYTE)v, (BYTE)v});
    std::vector<BYTE> out(px.size());
    cil_CST_Conv_sBGR(&p, px.data(), out.data(), (DWORD)(px.size() / 3));
    int worst = 0;
    for (size_t i = 0; i < px.size(); ++i) worst = std::max(worst, std::abs(out[i] - px[i]));
    return worst;
  }
};

TEST_F(ColourProfile, IdentityLut16ReproducesItsInputs) {
  CST_Param p{};
  ASSERT_EQ(load(identityLut16Profile(), &p), 0);
  EXPECT_EQ(p.Mode, CST_MODE_DLUT);
  ASSERT_NE(p.Dlut, nullptr);
  EXPECT_EQ(p.RTrc[255], 65535);
  EXPECT_LE(worstRoundTrip(p), 1);
  EXPECT_EQ(cil_Dispose_CST_Param(&p), 0);

  // The same in XYZ: the output tables are looked up at 12 bits, which in
  // XYZ (unlike L*a*b*) costs a level near black.
  ASSERT_EQ(load(identityLut16Profile(false), &p), 0);
  EXPECT_LE(worstRoundTrip(p), 2);
  EXPECT_EQ(cil_Dispose_CST_Param(&p), 0);
}

// An independent engine reads the same profile. It adapts the D50 white to
// D65 with other primaries than this engine, so colours are compared in two
// steps: greys (where no adaptation shows) end to end, and colours through
// its RGB -> XYZ followed by this engine's own white adaptation.
TEST_F(ColourProfile, SrgbLikeMatrixProfileAgreesWithAnIndependentEngine) {
  const Profile prof = icctest::srgbLikeMatrixProfile(icctest::curvType(srgbDecode()));
  CST_Param p{};
  ASSERT_EQ(load(prof, &p), 0);
  EXPECT_EQ(p.Mode, CST_MODE_MATRIX);
  EXPECT_EQ(p.NearWhiteFlag, 0u);

  const Bytes bytes = prof.bytes();
  cmsHPROFILE in = cmsOpenProfileFromMem(bytes.data(), (cmsUInt32Number)bytes.size());
  ASSERT_NE(in, nullptr);
  cmsHPROFILE srgb = cmsCreate_sRGBProfile(), xyz = cmsCreateXYZProfile();
  const cmsUInt32Number flags = cmsFLAGS_NOOPTIMIZE | cmsFLAGS_NOCACHE;
  cmsHTRANSFORM toSrgb =
      cmsCreateTransform(in, TYPE_BGR_8, srgb, TYPE_BGR_8, INTENT_RELATIVE_COLORIMETRIC, flags);
  cmsHTRANSFORM toXYZ =
      cmsCreateTransform(in, TYPE_BGR_8, xyz, TYPE_XYZ_DBL, INTENT_RELATIVE_COLORIMETRIC, flags);
  ASSERT_NE(toSrgb, nullptr);
  ASSERT_NE(toXYZ, nullptr);

  // Greys: within one level.
  std::vector<BYTE> greys;
  for (int v = 0; v < 256; ++v) greys.insert(greys.end(), {(BYTE)v, (BYTE)v, (BYTE)v});
  std::vector<BYTE> ours(greys.size()), theirs(greys.size());
  cil_CST_Conv_sBGR(&p, greys.data(), ours.data(), 256);
  cmsDoTransform(toSrgb, greys.data(), theirs.data(), 256);
  for (size_t i = 0; i < greys.size(); ++i) EXPECT_NEAR(ours[i], theirs[i], 1) << i / 3;

  // Colours: the other engine's XYZ, adapted and encoded as this engine does
  // in floating point; within 2 levels, 0.1 on average.
  std::vector<BYTE> px;
  for (int r = 0; r < 256; r += 3)
    for (int g = 0; g < 256; g += 3)
      for (int b = 0; b < 256; b += 3) px.insert(px.end(), {(BYTE)b, (BYTE)g, (BYTE)r});
  const DWORD n = (DWORD)(px.size() / 3);
  std::vector<BYTE> got(px.size());
  std::vector<cmsCIEXYZ> ref(n);
  cil_CST_Conv_sBGR(&p, px.data(), got.data(), n);
  cmsDoTransform(toXYZ, px.data(), ref.data(), n);
  double white[3] = {icctest::s15f16(0.9642) / 65536.0, 1.0, icctest::s15f16(0.8249) / 65536.0}, a[9];
  ASSERT_TRUE(MakeXYZ2sRGBFloatMatrix(white, a));
  int worst = 0;
  double sum = 0;
  for (DWORD i = 0; i < n; ++i) {
    const double v[3] = {ref[i].X, ref[i].Y, ref[i].Z};
    for (int k = 0; k < 3; ++k) {
      double lin = std::clamp(a[k * 3] * v[0] + a[k * 3 + 1] * v[1] + a[k * 3 + 2] * v[2], 0.0, 1.0);
      double e = lin <= 0.0031308 ? 12.92 * lin : 1.055 * std::pow(lin, 1 / 2.4) - 0.055;
      int d = std::abs(got[i * 3 + 2 - k] - (int)std::lround(255 * e));
      worst = std::max(worst, d);
      sum += d;
    }
  }
  EXPECT_LE(worst, 2);
  EXPECT_LT(sum / (3.0 * n), 0.1);

  cmsDeleteTransform(toSrgb);
  cmsDeleteTransform(toXYZ);
  cmsCloseProfile(in);
  cmsCloseProfile(srgb);
  cmsCloseProfile(xyz);
}

TEST_F(ColourProfile, GammaCurveProfileUsesTheCurveOfTheTag) {
  CST_Param p{};
  ASSERT_EQ(load(icctest::srgbLikeMatrixProfile(icctest::curvType({0x0233})), &p), 0);
  for (int i = 1; i < 255; ++i) ASSERT_EQ(p.GTrc[i], (WORD)(std::pow(i / 255.0, 563.0 / 256.0) * 65535.0));
  EXPECT_EQ(p.RTrc[0], 0);
  EXPECT_EQ(p.BTrc[255], 65535);
}

TEST_F(ColourProfile, Lut8LabProfileGivesNeutralGreys) {
  // L* follows the red input, a* = b* = 0: every output is a neutral grey.
  icctest::Grid lab = [](double r, double, double, uint16_t o[3]) {
    o[0] = (uint16_t)std::lround(r * 255) << 8, o[1] = 128 << 8, o[2] = 128 << 8;
  };
  Profile prof;
  prof.cls = "scnr";
  prof.pcs = "Lab ";
  prof.add("A2B0", icctest::lut8Type(9, lab)).add("wtpt", icctest::xyzType(0.9642, 1.0, 0.8294));
  CST_Param p{};
  ASSERT_EQ(load(prof, &p), 0);
  EXPECT_EQ(p.Mode, CST_MODE_DLUT);
  int last = -1;
  for (int v = 0; v < 256; v += 15) {
    BYTE px[3] = {0, 99, (BYTE)v};
    cil_CST_Conv_sBGR(&p, px, px, 1);
    // The 8-bit tables put a* and b* a little below zero.
    EXPECT_NEAR(px[0], px[2], 2) << v;
    EXPECT_NEAR(px[1], px[2], 2) << v;
    EXPECT_GE(px[1], last);
    last = px[1];
  }
  BYTE white[3] = {0, 0, 255}, black[3] = {255, 255, 0};
  cil_CST_Conv_sBGR(&p, white, white, 1);
  cil_CST_Conv_sBGR(&p, black, black, 1);
  EXPECT_GE(white[1], 252);  // 8-bit tables top out at L* 99.6
  EXPECT_LE(black[1], 1);
  cil_Dispose_CST_Param(&p);
}

TEST_F(ColourProfile, TableNeedsTheWhiteElseTheMatrixTags) {
  Profile prof = identityLut16Profile();
  prof.tags.erase(prof.tags.begin());  // no wtpt
  CST_Param p{};
  EXPECT_EQ(load(prof, &p), -7);
  EXPECT_EQ(p.Mode, CST_MODE_UNUSABLE);
  // With the seven matrix tags it falls back to the matrix.
  Profile both = icctest::srgbLikeMatrixProfile(icctest::curvGamma(2.2));
  both.cls = "scnr";
  both.tags.erase(both.tags.begin());  // no wtpt: the table cannot be used either
  both.add("A2B0", identityLut16Profile().tags[1].data);
  EXPECT_EQ(load(both, &p), -7);
  both.add("wtpt", icctest::xyzType(0.9642, 1.0, 0.8249));
  EXPECT_EQ(load(both, &p), 0);
  EXPECT_EQ(p.Mode, CST_MODE_DLUT);
  cil_Dispose_CST_Param(&p);
  // A display profile does not use its table.
  both.cls = "mntr";
  EXPECT_EQ(load(both, &p), 0);
  EXPECT_EQ(p.Mode, CST_MODE_MATRIX);
  EXPECT_EQ(p.Dlut, nullptr);
}

TEST_F(ColourProfile, HeaderResults) {
  struct Case {
    const char* what;
    std::string cls, space, pcs, magic;
    LONG create, check;
  };
  const Case cases[] = {
      {"display XYZ", "mntr", "RGB ", "XYZ ", "acsp", 0, 0},
      {"not a profile", "mntr", "RGB ", "XYZ ", "acsq", -5, -5},
      {"CMYK data", "mntr", "CMYK", "XYZ ", "acsp", -6, -6},
      {"printer class", "prtr", "RGB ", "XYZ ", "acsp", -6, -6},
      {"display Lab", "mntr", "RGB ", "Lab ", "acsp", -6, 0},
      {"input Lab without table", "scnr", "RGB ", "Lab ", "acsp", 0, 0},
      {"other connection space", "scnr", "RGB ", "Luv ", "acsp", -7, -7},
  };
  for (const Case& c : cases) {
    Profile prof = icctest::srgbLikeMatrixProfile(icctest::curvGamma(1.8));
    prof.cls = c.cls, prof.space = c.space, prof.pcs = c.pcs, prof.magic = c.magic;
    CST_Param p{};
    EXPECT_EQ(load(prof, &p), c.create) << c.what;
    EXPECT_EQ(p.Mode, c.create == 0 ? CST_MODE_MATRIX : CST_MODE_UNUSABLE) << c.what;
    EXPECT_EQ(check(prof), c.check) << c.what;
  }
}

TEST_F(ColourProfile, FilesThatCannotBeOpenedOrAreShort) {
  CST_Param p{};
  EXPECT_EQ(cil_Create_CST_Param_Prof(&p, file("missing.icc").c_str()), -2);
  EXPECT_EQ(cil_Check_ICC_Prof(file("missing.icc").c_str()), -2);
  host("x.icc");
  EXPECT_EQ(cil_Create_CST_Param_Prof(&p, "C:\\Profiles"), -2);  // a folder
  EXPECT_EQ(cil_Check_ICC_Prof(nullptr), -1);
  EXPECT_EQ(cil_Create_CST_Param_Prof(nullptr, "x"), -1);

  Bytes b = icctest::srgbLikeMatrixProfile(icctest::curvGamma(2.2)).bytes();
  for (size_t len : {0, 1, 128, 131}) {
    EXPECT_EQ(loadBytes(Bytes(b.begin(), b.begin() + len), &p), -3) << len;
    EXPECT_EQ(cil_Check_ICC_Prof(file("b.icc").c_str()), -3) << len;
  }
  // The tag table or a tag's data cut off by the end of the file.
  EXPECT_EQ(loadBytes(Bytes(b.begin(), b.begin() + 140), &p), -3);
  EXPECT_EQ(loadBytes(Bytes(b.begin(), b.end() - 4), &p), -3);
  EXPECT_EQ(p.Mode, CST_MODE_UNUSABLE);
}

// The name is a path of the machine, in any letter case; a file outside the
// machine is out of reach even by its full host path.
TEST_F(ColourProfile, ProfilesAreOpenedByTheirWindowsNames) {
  const Profile prof = icctest::srgbLikeMatrixProfile(icctest::curvGamma(2.2));
  prof.write(host("good.icc"));
  EXPECT_EQ(cil_Check_ICC_Prof("C:\\PROFILES\\Good.ICC"), 0);
  CST_Param p{};
  ASSERT_EQ(cil_Create_CST_Param_Prof(&p, "c:\\profiles\\good.icc"), 0);
  EXPECT_EQ(p.Mode, CST_MODE_MATRIX);

  char tmpl[] = "/tmp/ombr-outside-XXXXXX";
  const int fd = mkstemp(tmpl);
  ASSERT_GE(fd, 0);
  close(fd);
  prof.write(tmpl);
  EXPECT_EQ(cil_Check_ICC_Prof(tmpl), -2);
  EXPECT_EQ(cil_Create_CST_Param_Prof(&p, tmpl), -2);
  EXPECT_EQ(p.Mode, CST_MODE_UNUSABLE);
  std::remove(tmpl);
}

TEST_F(ColourProfile, BrokenTagsAreRefused) {
  auto base = [] { return icctest::srgbLikeMatrixProfile(icctest::curvGamma(2.2)); };
  CST_Param p{};
  {  // A tag count far beyond the file.
    Bytes b = base().bytes();
    icctest::set32(b, 128, 0xFFFFFFFFu);
    EXPECT_EQ(loadBytes(b, &p), -3);
  }
  {  // An offset outside the file, and one whose size runs past it.
    Profile prof = base();
    prof.addEntry("rXYZ", 0xFFFFFFF0u, 20);
    EXPECT_EQ(load(prof, &p), -3);
    prof = base();
    prof.addEntry("gTRC", 132, 0xFFFFFF00u);
    EXPECT_EQ(load(prof, &p), -3);
  }
  {  // A parametric curve is not taken for a curv: the curve is missing.
    Profile prof = icctest::srgbLikeMatrixProfile(icctest::paraType(2.2));
    EXPECT_EQ(load(prof, &p), -7);
  }
  {  // A curv whose count runs past its tag.
    Bytes trc = icctest::curvType({1, 2, 3, 4});
    icctest::set32(trc, 8, 1000);
    EXPECT_EQ(load(icctest::srgbLikeMatrixProfile(trc), &p), -7);
  }
  {  // An XYZ tag too small for its numbers; a tag too small for a type.
    Profile prof = base();
    prof.tags[1].data.resize(16);
    EXPECT_EQ(load(prof, &p), -7);
    prof = base();
    prof.tags[1].data.resize(4);
    EXPECT_EQ(load(prof, &p), -7);
  }
  {  // Primaries that sum to zero: no matrix.
    Profile prof = base();
    for (int t = 1; t <= 3; ++t) prof.tags[t].data = icctest::xyzType(0, 0, 0);
    EXPECT_EQ(load(prof, &p), -7);
  }
  {  // A table with no input entries, or a white of zero.
    Profile prof = identityLut16Profile();
    Bytes& lut = prof.tags[1].data;
    lut[48] = lut[49] = 0;
    EXPECT_EQ(load(prof, &p), -7);
    prof = identityLut16Profile();
    prof.tags[0].data = icctest::xyzType(0, 0, 0);
    EXPECT_EQ(load(prof, &p), -8);
    EXPECT_EQ(p.Dlut, nullptr);
  }
  EXPECT_EQ(p.Mode, CST_MODE_UNUSABLE);
}

TEST_F(ColourProfile, OutOfMemoryFreesEverything) {
  const size_t before = plat_LiveGlobalBlocks();
  const Profile prof = identityLut16Profile();
  const std::string path = file("m.icc");
  prof.write(host("m.icc"));
  // Fail each allocation in turn: tag table, each tag, the lookup table.
  const uint32_t faults = ombrtest::runWithAllocationFaults([&](uint32_t n) {
    CST_Param p{};
    const LONG rc = cil_Create_CST_Param_Prof(&p, path.c_str());
    if (rc == 0) {
      cil_Dispose_CST_Param(&p);
      return;
    }
    EXPECT_EQ(rc, -8) << n;
    EXPECT_EQ(p.Mode, CST_MODE_UNUSABLE);
  });
  EXPECT_EQ(faults, 4u);
  CST_Param p{};
  ASSERT_EQ(cil_Create_CST_Param_Prof(&p, path.c_str()), 0);
  EXPECT_EQ(plat_LiveGlobalBlocks(), before + 1);  // the lookup table only
  cil_Dispose_CST_Param(&p);
  EXPECT_EQ(plat_LiveGlobalBlocks(), before);
}

}  // namespace
