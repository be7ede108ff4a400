// Colour conversion on a PDEV of the colour model: the parameters the colour
// settings build (white point and gamma, ICC profiles with their warning,
// picture adjustments), the conversion of text, graphics and image colours
// with real values, and the outside image/colour engine as a fake module
// that records its calls.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "../../colour/tests/icc_builder.h"
#include "../../ddi/tests/ddi_fixture.h"
#include "colorconv/colorconv.h"
#include "imagelink.h"
#include "plat/control.h"

namespace {

using icctest::Profile;

// ---- the fake image/colour engine --------------------------------------------------

struct EngineLog {
  std::vector<std::string> calls;
  std::u16string dataFile;
  INT beginAnswer = 0, learnAnswer = 0, endAnswer = 0, convertAnswer = 0;
  std::vector<std::vector<BYTE>> learnt;  // the pixels each CreateParam32 saw
};
EngineLog g_engine;

DWORD WINAPI zivLoad(LPCWSTR dataFile) {
  g_engine.calls.push_back("Load");
  g_engine.dataFile = dataFile ? (const char16_t*)dataFile : u"";
  return 77;
}
INT WINAPI zivFree(DWORD h) {
  g_engine.calls.push_back("Free" + std::to_string(h));
  return 0;
}
INT WINAPI zivBegin(DWORD h, BYTE selector) {
  g_engine.calls.push_back("Begin" + std::to_string(h) + "," + std::to_string(selector));
  return g_engine.beginAnswer;
}
INT WINAPI zivLearn(DWORD, const BYTE* bgr, LONG w, LONG h) {
  g_engine.calls.push_back("Learn" + std::to_string(w) + "x" + std::to_string(h));
  g_engine.learnt.emplace_back(bgr, bgr + (size_t)w * h * 3);
  return g_engine.learnAnswer;
}
INT WINAPI zivEnd(DWORD) {
  g_engine.calls.push_back("End");
  return g_engine.endAnswer;
}
INT WINAPI zivDelete(DWORD h) {
  g_engine.calls.push_back("Delete" + std::to_string(h));
  return 0;
}
// The engine's conversion of the fake: every byte inverted.
INT WINAPI zivConvert(DWORD, const BYTE* bgr, BYTE* out, LONG w, LONG h) {
  g_engine.calls.push_back("Convert" + std::to_string(w) + "x" + std::to_string(h));
  for (size_t i = 0; i < (size_t)w * h * 3; ++i) out[i] = (BYTE)(255 - bgr[i]);
  return g_engine.convertAnswer;
}

void registerEngine(bool complete = true) {
  static const PlatFakeExport all[] = {
      {"ZIV_LoadZIV32", (void*)zivLoad},
      {"ZIV_FreeZIV32", (void*)zivFree},
      {"ZIV_CreateParam_Begin32", (void*)zivBegin},
      {"ZIV_CreateParam32", (void*)zivLearn},
      {"ZIV_CreateParam_End32", (void*)zivEnd},
      {"ZIV_DeleteParam32", (void*)zivDelete},
      {"ZIV_ColorConvert32", (void*)zivConvert},
  };
  plat_RegisterFakeModule("ombrziv.dll", all, complete ? 7 : 6);
}

// ---- fixture ---------------------------------------------------------------------------

class Conv : public dditest::PdevTest {
 protected:
  void SetUp() override {
    PdevTest::SetUp();
    g_engine = EngineLog{};
    plat_ClearMessageBoxes();
    make(edits());
    // Colour output, the settings of colour management reachable (ICM mode
    // 2), no adjustment, no correction, no engine.
    set(293, 2);
    set(270, 2);
    setWord(273, 0, 5);
    set(286, 0);
    set(291, 0);
    setFlag(1314, 0);
    setFlag(1326, 0);
    setFlag(1327, 0);
    setByte(454, 0);
    setByte(455, 0);
  }
  void TearDown() override {
    ColorConv_DisposeParam(&param_);
    ColorJudge_DisposeColorJudgeInfo(&judge_);
    plat_ClearMessageBoxes();
    PdevTest::TearDown();
  }

  virtual dddqtest::Edits edits() const { return {}; }
  void set(WORD id, WORD v) { setWord(id, v, 3); }
  void setShort(WORD id, SHORT v) { setWord(id, (WORD)v, 2); }
  void setFlag(WORD id, DWORD v) {
    ASSERT_EQ(ctl_SetDDMValue(pdev_->devmode, pdev_->pPrinterData, id, 1, v), 0);
  }
  void setByte(WORD id, BYTE v) {
    ASSERT_EQ(ctl_SetDDMValue(pdev_->devmode, pdev_->pPrinterData, id, 8, v), 0);
  }

  // Profiles are named by Windows paths of the machine.
  static std::u16string profilePath(const std::string& name) {
    const std::string w = "C:\\Profiles\\" + name;
    return std::u16string(w.begin(), w.end());
  }
  static void writeProfile(const std::string& name, const Profile& p) {
    const std::string h = plat_HostPath(("C:\\Profiles\\" + name).c_str());
    std::filesystem::create_directories(std::filesystem::path(h).parent_path());
    p.write(h);
  }
  // An input-device profile with a table: its transform holds a lookup
  // table of its own (one global block).
  static Profile tableProfile() {
    icctest::Grid lab = [](double r, double g, double b, uint16_t o[3]) {
      o[0] = (uint16_t)std::lround((r + g + b) / 3 * 255) << 8, o[1] = 128 << 8, o[2] = 128 << 8;
    };
    Profile p;
    p.cls = "scnr";
    p.pcs = "Lab ";
    p.add("A2B0", icctest::lut8Type(9, lab)).add("wtpt", icctest::xyzType(0.9642, 1.0, 0.8249));
    return p;
  }
  void setProfiles(DWORD use1, const std::u16string& path1, DWORD use2 = 0, DWORD same = 0,
                   const std::u16string& path2 = u"") {
    set(286, 2);
    setFlag(1303, use1);
    setFlag(1304, use2);
    setFlag(1305, same);
    setText(1832, path1.c_str());
    setText(1833, path2.c_str());
  }

  INT create(HMODULE resources = nullptr) {
    ColorConv_DisposeParam(&param_);
    return ColorConv_CreateParam(&param_, pdev_->devmode, resources, pdev_->hPrinter);
  }
  // Converts one object's pixels.
  INT convert(DWORD kind, std::vector<BYTE>& px, std::vector<BYTE>& out, DWORD useLast = 0) {
    out.assign(px.size(), 0xEE);
    if (!judge_) {
      EXPECT_EQ(ColorJudge_InitColorJudgeInfo(&judge_), 0);
    }
    return ColorConv_ConvertTextGraph(param_, judge_, pdev_, pdev_->devmode, px.data(), out.data(),
                                      (LONG)px.size() / 3, 1, 0, kind, useLast);
  }

  ColorConvParam* param_ = nullptr;
  ColorJudgeInfo* judge_ = nullptr;
};

// ---- parameters from the settings ------------------------------------------------------

TEST_F(Conv, WhitePointAndGammaOrdersSelectTheTransform) {
  set(286, 1);
  set(287, 1);  // 6500 K
  set(288, 3);  // gamma 2.2
  ASSERT_EQ(create(), 0);
  ASSERT_NE(param_->wpgm, nullptr);
  EXPECT_EQ(param_->conditionFlags, CCP_WPGM);
  CST_Param expected{};
  ASSERT_EQ(cil_Create_CST_Param_WpGm(&expected, 6500, 22), 0);
  EXPECT_EQ(std::memcmp(expected.RTrc, param_->wpgm->RTrc, sizeof expected.RTrc), 0);
  EXPECT_EQ(std::memcmp(expected.Matrix, param_->wpgm->Matrix, sizeof expected.Matrix), 0);
  // Graphics colours go through it, to the value.
  std::vector<BYTE> px = {30, 120, 200, 255, 255, 255}, out, want(6);
  cil_CST_Conv_sBGR(&expected, px.data(), want.data(), 2);
  EXPECT_EQ(convert(COLORCONV_OBJ_GRAPH, px, out), 1);
  EXPECT_EQ(out, want);
  EXPECT_NE(out, px);
  cil_Dispose_CST_Param(&expected);

  // White-point order 3 (0 K) and gamma order 5 build nothing.
  set(287, 3);
  ASSERT_EQ(create(), 0);
  EXPECT_EQ(param_->wpgm, nullptr);
  EXPECT_EQ(param_->conditionFlags, 0);
  set(287, 0);
  set(288, 5);
  ASSERT_EQ(create(), 0);
  EXPECT_EQ(param_->wpgm, nullptr);
  set(288, 0);
  ASSERT_EQ(create(), 0);
  EXPECT_NE(param_->wpgm, nullptr);  // 5000 K, gamma 1.0
}

struct AdjustCase {
  const char* name;
  DWORD perObject, objects, grayGraph;
  SHORT common[3], graph[3], text[3], image[3];
  WORD flags;
};

TEST_F(Conv, PictureAdjustmentsPerKindOrCommon) {
  const AdjustCase cases[] = {
      {"common zero", 0, 0x4, 0, {0, 0, 0}, {9, 9, 9}, {9, 9, 9}, {9, 9, 9}, 0},
      {"common", 0, 0x4, 1, {0, 0, 20}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}, CCP_ADJ_COMMON | CCP_GRAYADJ_COMMON},
      {"common, no kind", 0, 0x0, 0, {0, 0, 20}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}, 0},
      {"per kind", 1, 0x3, 1, {5, 5, 5}, {10, 0, 0}, {0, 0, 0}, {7, 0, 0}, CCP_ADJ_GRAPH | CCP_GRAYADJ_GRAPH},
      {"images", 1, 0x4, 0, {0, 0, 0}, {10, 0, 0}, {0, 0, 0}, {0, -30, 0}, CCP_ADJ_IMAGE},
  };
  for (const AdjustCase& c : cases) {
    setFlag(1314, c.perObject);
    setWord(273, (WORD)c.objects, 5);
    setFlag(1326, c.grayGraph);
    for (int i = 0; i < 3; ++i) {
      setShort((WORD)(274 + 4 * i), c.common[i]);
      setShort((WORD)(275 + 4 * i), c.graph[i]);
      setShort((WORD)(276 + 4 * i), c.text[i]);
      setShort((WORD)(277 + 4 * i), c.image[i]);
    }
    ASSERT_EQ(create(), 0) << c.name;
    EXPECT_EQ(param_->conditionFlags, c.flags) << c.name;
    if (c.flags & CCP_ADJ_COMMON) {
      EXPECT_EQ(param_->adjGraph, &param_->adjGraphStore);
      EXPECT_EQ(param_->adjText, param_->adjGraph);
      EXPECT_EQ(param_->adjImage, param_->adjGraph);
      EXPECT_EQ(param_->grayAdjText, param_->grayAdjGraph);
    }
    if (c.flags == 0) {
      EXPECT_EQ(param_->adjGraph, nullptr) << c.name;
      EXPECT_EQ(param_->adjText, nullptr);
      EXPECT_EQ(param_->adjImage, nullptr);
      EXPECT_EQ(param_->grayAdjGraph, nullptr);
    }
  }
  // Per kind: the text adjustment is left out, the graphics one built from
  // its own values.
  EXPECT_EQ(param_->adjText, nullptr);
  ASSERT_NE(param_->adjImage, nullptr);
  LCC_Param want{};
  ASSERT_EQ(cil_Create_LCC_Param_sBGR(&want, 0, -30, 0), 0);
  EXPECT_EQ(std::memcmp(&want, param_->adjImage, sizeof want), 0);
}

TEST_F(Conv, UnreadableProfileWarnsOkGoesOnCancelFails) {
  const std::u16string missing = profilePath("missing.icc");
  setProfiles(1, missing);
  // Cancel: the job start fails and nothing is left.
  const size_t blocks = plat_LiveGlobalBlocks();
  plat_PushMessageBoxAnswer(IDCANCEL);
  EXPECT_EQ(create(), -3);
  EXPECT_EQ(param_, nullptr);
  EXPECT_EQ(plat_LiveGlobalBlocks(), blocks);
  auto log = plat_MessageBoxLog();
  ASSERT_EQ(log.size(), 1u);
  EXPECT_EQ(log[0].caption, u"WARNING");
  EXPECT_EQ(log[0].flags, (UINT)(MB_ICONINFORMATION | MB_OKCANCEL));
  EXPECT_EQ(log[0].text, u"Cannot use ICC Profile.\nPrint without colour correction.");
  // OK: the job goes on without the transform.
  plat_ClearMessageBoxes();
  plat_PushMessageBoxAnswer(IDOK);
  ASSERT_EQ(create(), 0);
  EXPECT_EQ(param_->profile1, nullptr);
  EXPECT_EQ(param_->conditionFlags & CCP_PROFILE1, 0);
  EXPECT_EQ(plat_MessageBoxLog().size(), 1u);

  // A file that is no profile takes the same way; the resource file's text
  // names it.
  plat_ClearMessageBoxes();
  const std::string host = plat_HostPath("C:\\Profiles\\junk.icc");
  std::filesystem::create_directories(std::filesystem::path(host).parent_path());
  Profile::writeFile(host, icctest::Bytes(300, 'x'));
  setProfiles(1, profilePath("junk.icc"));
  ASSERT_TRUE(plat_InstallDriverFiles(driverDir_.c_str(), nullptr));
  HMODULE res = LoadLibraryExW((driverDir_ + u"ombrres.vzk").c_str(), nullptr, DONT_RESOLVE_DLL_REFERENCES);
  ASSERT_NE(res, nullptr);
  plat_PushMessageBoxAnswer(IDCANCEL);
  EXPECT_EQ(create(res), -3);
  log = plat_MessageBoxLog();
  ASSERT_EQ(log.size(), 1u);
  EXPECT_NE(log[0].text.find(u"C:\\Profiles\\junk.icc"), std::u16string::npos);
  EXPECT_NE(log[0].text.find(u"Print without colour correction"), std::u16string::npos);
  FreeLibrary(res);

  // The image profile's failure is -4.
  plat_ClearMessageBoxes();
  writeProfile("good.icc", tableProfile());
  setProfiles(1, profilePath("good.icc"), 1, 0, missing);
  plat_PushMessageBoxAnswer(IDCANCEL);
  EXPECT_EQ(create(), -4);
  plat_PushMessageBoxAnswer(IDOK);
  ASSERT_EQ(create(), 0);
  EXPECT_NE(param_->profile1, nullptr);
  EXPECT_EQ(param_->profile2, nullptr);
}

TEST_F(Conv, SharedImageProfileIsBuiltAndDisposedOnce) {
  writeProfile("table.icc", tableProfile());
  const std::u16string path = profilePath("table.icc");
  const size_t blocks = plat_LiveGlobalBlocks();
  // Same profile (1305 = 1): the parameter block and one lookup table.
  setProfiles(1, path, 1, 1);
  ASSERT_EQ(create(), 0);
  EXPECT_EQ(param_->conditionFlags, CCP_PROFILE1 | CCP_PROFILE2);
  ASSERT_NE(param_->profile1, nullptr);
  EXPECT_EQ(param_->profile2, param_->profile1);
  EXPECT_EQ(param_->profile1->Mode, CST_MODE_DLUT);
  EXPECT_EQ(plat_LiveGlobalBlocks(), blocks + 2);
  ASSERT_EQ(ColorConv_DisposeParam(&param_), 0);
  EXPECT_EQ(param_, nullptr);
  EXPECT_EQ(plat_LiveGlobalBlocks(), blocks);
  // The same file named again (1305 = 0) is a second transform.
  setProfiles(1, path, 1, 0, path);
  ASSERT_EQ(create(), 0);
  EXPECT_NE(param_->profile2, param_->profile1);
  EXPECT_EQ(plat_LiveGlobalBlocks(), blocks + 3);
  ASSERT_EQ(ColorConv_DisposeParam(&param_), 0);
  EXPECT_EQ(plat_LiveGlobalBlocks(), blocks);
  // Images alone (1303 = 0) with the shared path still get their transform.
  setProfiles(0, path, 1, 1);
  ASSERT_EQ(create(), 0);
  EXPECT_EQ(param_->profile1, nullptr);
  ASSERT_NE(param_->profile2, nullptr);
  EXPECT_EQ(plat_MessageBoxLog().size(), 0u);
  EXPECT_EQ(ColorConv_DisposeParam(nullptr), -1);
}

// ---- text and graphics -----------------------------------------------------------------

TEST_F(Conv, GreyTextGoesToGreyColouredTextIsAdjusted) {
  setByte(455, 2);
  setFlag(1314, 1);
  setWord(273, 0x2, 5);
  setShort(276, 20);  // text brightness
  ASSERT_EQ(create(), 0);
  ASSERT_NE(param_->adjText, nullptr);
  std::vector<BYTE> grey = {90, 90, 90}, red = {10, 20, 200}, out;
  EXPECT_EQ(convert(COLORCONV_OBJ_TEXT, grey, out), 2);
  EXPECT_EQ(out[0], 90);  // one grey byte, not adjusted (no grey adjustment)
  EXPECT_EQ(param_->textFlags, CCO_FLAT_GRAY);
  std::vector<BYTE> want(3);
  cil_LCC_Conv_sBGR(param_->adjText, red.data(), want.data(), 1);
  EXPECT_EQ(convert(COLORCONV_OBJ_TEXT, red, out), 1);
  EXPECT_EQ(out, want);
  EXPECT_NE(out, red);
  EXPECT_EQ(param_->textFlags, CCO_ADJUST);
  // Graphics are not asked to go grey by 455 = 2: a grey colour stays BGR.
  EXPECT_EQ(convert(COLORCONV_OBJ_GRAPH, grey, out), 1);
  EXPECT_EQ(out, grey);
  // In grey-scale output (270 = 1) no object is made grey here.
  set(270, 1);
  EXPECT_EQ(convert(COLORCONV_OBJ_TEXT, grey, out), 1);
}

TEST_F(Conv, BlackKeepsWhiteOnly) {
  set(270, 1);  // black output is a setting of grey-scale output
  setByte(454, 3);
  ASSERT_EQ(create(), 0);
  std::vector<BYTE> white = {255, 255, 255}, out;
  EXPECT_EQ(convert(COLORCONV_OBJ_TEXT, white, out), 1);
  EXPECT_EQ(out, white);
  std::vector<BYTE> colours = {255, 255, 254, 0, 0, 255, 128, 128, 128};
  EXPECT_EQ(convert(COLORCONV_OBJ_GRAPH, colours, out), 1);
  EXPECT_EQ(out, std::vector<BYTE>(9, 0));
  // Grey text that also wants black: grey bytes, white stays white.
  set(270, 2);
  setByte(455, 2);
  ASSERT_EQ(create(), 0);
  std::vector<BYTE> greys = {255, 255, 255, 60, 60, 60}, out2(6);
  // 454 reads 0 in colour output: no black here.
  EXPECT_EQ(convert(COLORCONV_OBJ_TEXT, greys, out2), 2);
  EXPECT_EQ(out2[0], 255);
  EXPECT_EQ(out2[1], 60);
}

TEST_F(Conv, TextAndGraphicsBadArguments) {
  ASSERT_EQ(create(), 0);
  std::vector<BYTE> px = {1, 2, 3}, out(3);
  EXPECT_EQ(convert(2, px, out), -1);
  EXPECT_EQ(ColorConv_ConvertTextGraph(param_, nullptr, pdev_, pdev_->devmode, px.data(), out.data(), 65536,
                                       1, 0, 0, 0),
            -5);
  EXPECT_EQ(ColorConv_ConvertTextGraph(nullptr, nullptr, pdev_, pdev_->devmode, px.data(), out.data(), 1, 1,
                                       0, 0, 0),
            -1);
  EXPECT_EQ(ColorConv_ConvertTextGraph(param_, nullptr, pdev_, nullptr, px.data(), out.data(), 1, 1, 0, 0, 0),
            -1);
  // No step: the colour is copied.
  EXPECT_EQ(convert(COLORCONV_OBJ_GRAPH, px, out), 1);
  EXPECT_EQ(out, px);
}

// ---- images ----------------------------------------------------------------------------

TEST_F(Conv, ImagesThroughTransformAdjustmentAndBalancedGrey) {
  set(286, 1);
  set(287, 2);  // 9300 K
  set(288, 1);  // gamma 1.4
  setFlag(1314, 1);
  setWord(273, 0x4, 5);
  setShort(281, 40);  // image saturation
  ASSERT_EQ(create(), 0);
  ASSERT_EQ(
      ColorConv_CheckConditionImage(param_, nullptr, pdev_->devmode, pdev_, nullptr, 2, 1, 24, 2, 0xCC, 3),
      0);
  EXPECT_EQ(param_->imageFlags, CCI_WPGM | CCI_ADJUST);
  EXPECT_EQ(ColorConv_QueryImageConversionType(param_), 3);
  std::vector<BYTE> px = {20, 100, 220, 0, 0, 0}, out(6), want(6);
  cil_CST_Conv_sBGR(param_->wpgm, px.data(), want.data(), 2);
  cil_LCC_Conv_sBGR(param_->adjImage, want.data(), want.data(), 2);
  EXPECT_EQ(ColorConv_ConvertImage(param_, px.data(), out.data(), 2, 1, nullptr, nullptr, 0, 4, 24, 0, 0), 1);
  EXPECT_EQ(out, want);

  // A palette image: its entries are converted, the black-and-white flag
  // makes them balanced grey.
  std::vector<BYTE> palette = {0, 0, 255, 255, 0, 0}, palOut(6), idx = {0x40};
  EXPECT_EQ(ColorConv_ConvertImage(param_, idx.data(), out.data(), 2, 1, palette.data(), palOut.data(), 2, 11,
                                   1, 0, 0),
            1);
  cil_CST_Conv_sBGR(param_->wpgm, palette.data(), want.data(), 2);
  cil_LCC_Conv_sBGR(param_->adjImage, want.data(), want.data(), 2);
  EXPECT_EQ(palOut, want);
  EXPECT_EQ(ColorConv_ConvertImage(param_, idx.data(), out.data(), 2, 1, palette.data(), palOut.data(), 2, 11,
                                   1, 1, 0),
            2);
  EXPECT_EQ(palOut[0], (77 * want[2] + 151 * want[1] + 28 * want[0]) / 256);
  EXPECT_EQ(palOut[1], (77 * want[5] + 151 * want[4] + 28 * want[3]) / 256);

  // Grey-scale output makes every image balanced grey.
  set(270, 1);
  ASSERT_EQ(
      ColorConv_CheckConditionImage(param_, nullptr, pdev_->devmode, pdev_, nullptr, 1, 1, 24, 2, 0xCC, 3),
      0);
  EXPECT_TRUE(param_->imageFlags & CCI_BALANCED_GRAY);
  // Unsupported kinds and depths, sizes.
  EXPECT_EQ(ColorConv_ConvertImage(param_, px.data(), out.data(), 2, 1, nullptr, nullptr, 0, 4, 8, 0, 0), -1);
  EXPECT_EQ(ColorConv_ConvertImage(param_, px.data(), out.data(), 2, 1, nullptr, nullptr, 0, 11, 8, 0, 0),
            -1);
  EXPECT_EQ(ColorConv_ConvertImage(param_, px.data(), out.data(), 2, 1, nullptr, nullptr, 0, 3, 8, 0, 0), -1);
  EXPECT_EQ(ColorConv_ConvertImage(param_, px.data(), out.data(), 1, 65536, nullptr, nullptr, 0, 4, 24, 0, 0),
            -5);
  EXPECT_EQ(ColorConv_QueryImageConversionType(nullptr), -1);
}

TEST(ColorConvHelpers, BalancedGreyAndFixedPoints) {
  const BYTE px[] = {0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 10, 20, 30};
  BYTE g[5];
  ColorToBlanceGray(px, g, 5, 1);
  EXPECT_EQ(g[0], 76);   // red: 77 x 255 / 256
  EXPECT_EQ(g[1], 150);  // green: 151 x 255 / 256
  EXPECT_EQ(g[2], 27);   // blue: 28 x 255 / 256
  EXPECT_EQ(g[3], 255);
  EXPECT_EQ(g[4], (77 * 30 + 151 * 20 + 28 * 10) / 256);
  const POINTFIX in[] = {{16, 32}, {-17, 15}, {-16, 0x7FFFFFF0}};
  POINTL out[3];
  ConvertPointfixParam(out, in, 3);
  EXPECT_EQ(out[0].x, 1);
  EXPECT_EQ(out[0].y, 2);
  EXPECT_EQ(out[1].x, -2);  // arithmetic shift: towards minus infinity
  EXPECT_EQ(out[1].y, 0);
  EXPECT_EQ(out[2].x, -1);
  EXPECT_EQ(out[2].y, 0x7FFFFFF);
}

// ---- the image/colour engine -----------------------------------------------------------

class Engine : public Conv {
 protected:
  void SetUp() override {
    Conv::SetUp();
    set(291, 5);
    ASSERT_EQ(Imagelink_AllocImagelink(&list_), 0);
  }
  void TearDown() override {
    Imagelink_FreeImagelink(&list_);
    Conv::TearDown();
  }
  // A band of w x h pixels of one value, deferred.
  void addBand(LONG w, LONG h, BYTE value, size_t bytes = 0) {
    ImageLinkElement* e = Imagelink_AllocElement(list_);
    ASSERT_NE(e, nullptr);
    ImageHdr hdr;
    hdr.width = (uint16_t)w;
    hdr.height = (uint16_t)h;
    hdr.colourKind = 4;
    hdr.dataSize = (uint32_t)(bytes ? bytes : (size_t)w * h * 3);
    ASSERT_EQ(Imagelink_SetImageHdrToElement(e, &hdr), 0);
    HGLOBAL mem = GlobalAlloc(GMEM_MOVEABLE, hdr.dataSize);
    auto* p = (BYTE*)GlobalLock(mem);
    std::memset(p, value, hdr.dataSize);
    ASSERT_EQ(Imagelink_SetImageDataAddrToElement(e, p, mem), 0);
  }
  std::vector<BYTE> bandData(int index) {
    ImageLinkElement* e = nullptr;
    Imagelink_GetTipElementAddr(list_, 1, &e);
    for (int i = 0; i < index; ++i) Imagelink_GetNextElementAddr(list_, e, &e);
    ImageHdr hdr;
    Imagelink_GetImageHdrFromElement(e, &hdr);
    BYTE* p = nullptr;
    HGLOBAL h = nullptr;
    Imagelink_GetImageDataAddrFromElement(e, &p, &h);
    std::vector<BYTE> v(p, p + hdr.dataSize);
    Imagelink_SetImageDataAddrToElement(e, p, h);
    return v;
  }
  INT check(LONG w, LONG h, DWORD bits = 24, DWORD rop = 0xCC) {
    return ColorConv_CheckConditionImage(param_, list_, pdev_->devmode, pdev_, nullptr, w, h, bits, 2, rop,
                                         3);
  }

  ImageLinkAnchor* list_ = nullptr;
};

TEST_F(Engine, LoadedFromTheDeviceDataAndEndedOnce) {
  registerEngine();
  ASSERT_EQ(create(), 0);
  EXPECT_EQ(param_->engineHandle, 77u);
  EXPECT_EQ(param_->engineSelector, 5u);
  EXPECT_TRUE(param_->conditionFlags & CCP_ENGINE);
  EXPECT_EQ(g_engine.dataFile, driverDir_ + u"ombrziv.dat");
  HMODULE module = param_->engineModule;
  ASSERT_NE(module, nullptr);
  ASSERT_EQ(ColorConv_DisposeParam(&param_), 0);
  EXPECT_EQ(g_engine.calls, (std::vector<std::string>{"Load", "Delete77", "Free77"}));
  EXPECT_EQ(plat_ModuleRefCount(module), 0u);
}

TEST_F(Engine, MissingEntryPointOrModuleLeavesImagesToTheDriver) {
  registerEngine(false);
  ASSERT_EQ(create(), 0);
  EXPECT_EQ(param_->engineHandle, 0u);
  EXPECT_EQ(param_->ZIV_LoadZIV32, nullptr);
  EXPECT_TRUE(g_engine.calls.empty());
  EXPECT_EQ(check(100, 20), 0);
  EXPECT_EQ(ColorConv_QueryImageConversionType(param_), 3);
  HMODULE module = param_->engineModule;
  ASSERT_EQ(ColorConv_DisposeParam(&param_), 0);
  EXPECT_EQ(plat_ModuleRefCount(module), 0u);
}

// A model whose device data name the engine "..\ombrziv.dll".
class EngineOutsideTheDriverFolder : public Engine {
 protected:
  dddqtest::Edits edits() const override {
    return {{"  image_engine_library: ombrziv.dll\n", "  image_engine_library: ..\\ombrziv.dll\n"}};
  }
};

TEST_F(EngineOutsideTheDriverFolder, IsNoEngine) {
  registerEngine();
  ASSERT_EQ(create(), 0);
  EXPECT_EQ(param_->engineModule, nullptr);
  EXPECT_EQ(param_->engineHandle, 0u);
  EXPECT_TRUE(g_engine.calls.empty());
}

TEST_F(Engine, SeriesShareTheirWidthOrTheirHeight) {
  struct Step {
    LONG w, h;
    DWORD bits;
    INT answer;
  };
  const Step steps[] = {
      {100, 20, 24, 6},                   // a new series
      {100, 20, 24, 7},                   // same size
      {100, 30, 24, 7},                   // same width: bands stacked, the height no longer followed
      {100, 50, 24, 7}, {90, 50, 24, 6},  // another width: a new series
      {80, 50, 24, 7},                    // same height: side by side
      {70, 50, 24, 7},  {70, 40, 24, 6},  // neither
      {70, 40, 32, 6},                    // another depth
      {70, 40, 8, 8},                     // not for the engine: the record cleared
      {70, 40, 32, 6},
  };
  for (const Step& s : steps)
    EXPECT_EQ(_ColorConv_CheckConditionZIV(list_, s.w, s.h, s.bits, 2, 0xCC, 3), s.answer)
        << s.w << "x" << s.h << "/" << s.bits;
  EXPECT_EQ(_ColorConv_CheckConditionZIV(list_, 70, 40, 32, 2, 0x66, 3), 8);
  EXPECT_EQ(_ColorConv_CheckConditionZIV(list_, 70, 40, 32, 1, 0xCC, 3), 8);
  ZIVCheckData r{};
  ASSERT_EQ(Imagelink_GetZIVCheckData(list_, &r), 0);
  EXPECT_EQ(r.kind, 0u);
  EXPECT_EQ(_ColorConv_CheckConditionZIV(nullptr, 1, 1, 24, 2, 0xCC, 3), -1);
}

TEST_F(Engine, ImagesOfASeriesAreDeferredAndConvertedByTheEngine) {
  registerEngine();
  set(286, 1);
  set(287, 1);
  set(288, 3);
  ASSERT_EQ(create(), 0);
  ASSERT_EQ(check(4, 2), 0);
  EXPECT_EQ(ColorConv_QueryImageConversionType(param_), 4);
  addBand(4, 2, 100);
  ASSERT_EQ(check(4, 3), 0);
  EXPECT_EQ(ColorConv_QueryImageConversionType(param_), 4);
  addBand(4, 3, 50);
  g_engine.calls.clear();
  ASSERT_EQ(ColorConv_ConvertZIVImage(param_, list_, 1), 0);
  EXPECT_EQ(g_engine.calls, (std::vector<std::string>{"Begin77,5", "Learn4x2", "Learn4x3", "End",
                                                      "Convert4x2", "Convert4x3", "Delete77"}));
  // The engine learnt the transformed pixels and converted them (inverted).
  std::vector<BYTE> t(3);
  const BYTE grey100[3] = {100, 100, 100};
  cil_CST_Conv_sBGR(param_->wpgm, grey100, t.data(), 1);
  ASSERT_EQ(g_engine.learnt.size(), 2u);
  EXPECT_EQ(g_engine.learnt[0][0], t[0]);
  EXPECT_EQ(bandData(0)[0], 255 - t[0]);
  EXPECT_EQ(bandData(0).size(), 24u);
  // An image of another kind ends the series: the list is flushed (by the
  // image output) and the engine is not used.
  ASSERT_EQ(check(4, 3, 8), 0);
  EXPECT_EQ(ColorConv_QueryImageConversionType(param_), 3);
}

TEST_F(Engine, EngineDeclinesOrFailsOrIsNotKept) {
  registerEngine();
  ASSERT_EQ(create(), 0);
  ASSERT_EQ(check(2, 1), 0);
  addBand(2, 1, 10);
  // The engine declines (End answers 1): no conversion by it, the bit cleared.
  g_engine.endAnswer = 1;
  g_engine.calls.clear();
  ASSERT_EQ(ColorConv_ConvertZIVImage(param_, list_, 1), 0);
  EXPECT_EQ(g_engine.calls, (std::vector<std::string>{"Begin77,5", "Learn2x1", "End", "Delete77"}));
  EXPECT_EQ(bandData(0), std::vector<BYTE>(6, 10));
  EXPECT_EQ(ColorConv_QueryImageConversionType(param_), 3);
  // keep-engine 0: the engine takes no part (and nothing else is to do).
  g_engine.endAnswer = 0;
  ASSERT_EQ(check(2, 1), 0);
  ASSERT_EQ(ColorConv_QueryImageConversionType(param_), 4);
  g_engine.calls.clear();
  ASSERT_EQ(ColorConv_ConvertZIVImage(param_, list_, 0), 0);
  EXPECT_TRUE(g_engine.calls.empty());
  // Engine failures are -6; a failing begin has no delete.
  ASSERT_EQ(check(2, 1), 0);
  g_engine.beginAnswer = 3;
  g_engine.calls.clear();
  EXPECT_EQ(ColorConv_ConvertZIVImage(param_, list_, 1), -6);
  EXPECT_EQ(g_engine.calls, (std::vector<std::string>{"Begin77,5"}));
  g_engine.beginAnswer = 0;
  g_engine.convertAnswer = 2;
  g_engine.calls.clear();
  EXPECT_EQ(ColorConv_ConvertZIVImage(param_, list_, 1), -6);
  EXPECT_EQ(g_engine.calls.back(), "Delete77");
  // Data shorter than the header's size are refused before any is read.
  g_engine.convertAnswer = 0;
  Imagelink_FreeAllElements(list_, 0);
  addBand(2, 1, 10, 5);
  EXPECT_EQ(ColorConv_ConvertZIVImage(param_, list_, 1), -1);
  // An empty list is done at once.
  Imagelink_FreeAllElements(list_, 0);
  g_engine.calls.clear();
  EXPECT_EQ(ColorConv_ConvertZIVImage(param_, list_, 1), 0);
  EXPECT_TRUE(g_engine.calls.empty());
}

}  // namespace
