// Bitmap files read into packed bitmaps: both header forms, files without a
// file header, grey reading, and the refusal of bad files before any block is
// made.
#include "ui_dib.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "machine_fixture.h"
#include "plat/control.h"
#include "startup/startup.h"

namespace {

using Bytes = std::vector<BYTE>;

// Builds small bitmap files as byte vectors, stores them below C:\bmp and checks what OpenDIB
// makes of them. bitmapFile lays out a good file, a test may patch single fields through put16 and
// put32, write returns the path for OpenDIB, and take copies the returned block and frees it. The
// message box log and bColorMode outlive a test, so the fixture resets them. The last test needs
// no file and hands DibInfo a header block directly.
void put16(Bytes& b, size_t at, WORD v) { memcpy(&b[at], &v, 2); }
// Behind a 14-byte file header, DWORD fields fall on offsets such as 18 that are not multiples of
// 4, hence the memcpy. The caller must keep at + 4 within the vector.
void put32(Bytes& b, size_t at, DWORD v) { memcpy(&b[at], &v, 4); }

// A 3 x 2 image of 8 bits with a full colour table (four colours set);
// `core` writes the 12-byte header and RGBTRIPLE colours.
Bytes bitmapFile(bool core, bool fileHeader = true) {
  const BYTE colours[4][3] = {{0, 0, 0}, {255, 0, 0}, {0, 128, 0}, {10, 20, 30}};  // B, G, R
  // Rows are padded to 4 bytes, so 3 pixels take 4 and two rows take 8. With a file header the
  // info form has 14 + 40 + 1024 + 8 = 1086 bytes, the core form 14 + 12 + 768 + 8 = 802.
  const size_t header = core ? 12 : 40, entry = core ? 3 : 4, table = 256 * entry, bits = 2 * 4;
  const size_t fh = fileHeader ? 14 : 0;
  Bytes b(fh + header + table + bits, 0);
  if (fileHeader) {
    b[0] = 'B';
    b[1] = 'M';
    put32(b, 2, (DWORD)b.size());
    put32(b, 10, (DWORD)(fh + header + table));
  }
  size_t h = fh;
  if (core) {
    put32(b, h, 12);
    put16(b, h + 4, 3);
    put16(b, h + 6, 2);
    put16(b, h + 8, 1);
    put16(b, h + 10, 8);
  } else {
    put32(b, h, 40);
    put32(b, h + 4, 3);
    put32(b, h + 8, 2);
    put16(b, h + 12, 1);
    put16(b, h + 14, 8);
  }
  // Three bytes are copied per entry, so the fourth byte of a 4-byte entry stays 0.
  for (size_t i = 0; i < 4; ++i) memcpy(&b[fh + header + i * entry], colours[i], 3);
  const BYTE px[8] = {0, 1, 2, 0, 3, 2, 1, 0};
  memcpy(&b[fh + header + table], px, 8);
  return b;
}

class DibTest : public ombrtest::MachineTest {
 protected:
  void SetUp() override {
    MachineTest::SetUp();
    ASSERT_TRUE(plat_InstallDriverFiles(u"C:\\Drv", ombrtest::buildDir().c_str()));
    dll_ = LoadLibraryExW(u"C:\\Drv\\ombrui.dll", nullptr, DONT_RESOLVE_DLL_REFERENCES);
    ASSERT_NE(dll_, nullptr);
    resource_startToUse(dll_, nullptr);
    plat_ClearMessageBoxes();
    bColorMode = FALSE;
  }
  void TearDown() override {
    bColorMode = FALSE;
    // The resource code was given this module, so it has to finish before the module is unloaded.
    resource_finishToUse();
    FreeLibrary(dll_);
    MachineTest::TearDown();
  }
  std::u16string write(const std::string& name, const Bytes& b) {
    std::string host = plat_HostPath(("C:\\bmp\\" + name).c_str());
    std::filesystem::create_directories(std::filesystem::path(host).parent_path());
    std::ofstream(host, std::ios::binary).write((const char*)b.data(), (std::streamsize)b.size());
    return u"C:\\bmp\\" + std::u16string(name.begin(), name.end());
  }
  // The packed bitmap's bytes, the block freed.
  static Bytes take(HGLOBAL block) {
    Bytes out;
    // A refused file gives an empty vector.
    if (!block) return out;
    auto* p = (const BYTE*)GlobalLock(block);
    out.assign(p, p + GlobalSize(block));
    GlobalUnlock(block);
    GlobalFree(block);
    return out;
  }
  static std::vector<std::u16string> texts() {
    std::vector<std::u16string> t;
    for (auto& m : plat_MessageBoxLog()) t.push_back(m.text);
    return t;
  }
  HMODULE dll_ = nullptr;
};

TEST_F(DibTest, CoreAndInfoHeadersGiveTheSameBitmap) {
  Bytes info = take(OpenDIB(write("info.bmp", bitmapFile(false)).c_str(), nullptr));
  Bytes core = take(OpenDIB(write("core.bmp", bitmapFile(true)).c_str(), nullptr));
  // The 14-byte file header is gone. For the next comparison to hold, the core file's 768-byte
  // table must have grown to 1024 bytes.
  ASSERT_EQ(info.size(), 40u + 1024u + 8u);
  EXPECT_EQ(core, info);
  BITMAPINFOHEADER bi;
  memcpy(&bi, info.data(), 40);
  EXPECT_EQ(bi.biSize, 40u);
  EXPECT_EQ(bi.biSizeImage, 8u);  // computed from the rows
  EXPECT_EQ(bi.biClrUsed, 256u);
  const RGBQUAD* q = (const RGBQUAD*)(info.data() + 40);
  EXPECT_EQ(q[1].rgbBlue, 255);
  EXPECT_EQ(q[2].rgbGreen, 128);
  EXPECT_EQ(q[3].rgbRed, 30);
  EXPECT_EQ(info[40 + 1024 + 4], 3);  // second row, first pixel
  EXPECT_TRUE(plat_MessageBoxLog().empty());
  // The file leaves both resolutions 0, which gives the default; index 1 selects the vertical one.
  EXPECT_EQ(DibPelsPerMeter(&bi, 0), DIB_DEFAULT_PELS_PER_METER);
  bi.biYPelsPerMeter = 11811;
  EXPECT_EQ(DibPelsPerMeter(&bi, 1), 11811);
}

TEST_F(DibTest, AFileWithoutFileHeaderIsReadAfterAWarningShownOnce) {
  std::u16string path = write("bare.bmp", bitmapFile(false, false));
  Bytes withHeader = take(OpenDIB(write("full.bmp", bitmapFile(false)).c_str(), nullptr));
  EXPECT_EQ(take(OpenDIB(path.c_str(), nullptr)), withHeader);
  EXPECT_EQ(take(OpenDIB(path.c_str(), nullptr)), withHeader);
  auto t = texts();
  ASSERT_EQ(t.size(), 1u);
  EXPECT_NE(t[0].find(u"cannot be opened or has no file header"), std::u16string::npos);
  EXPECT_NE(t[0].find(path), std::u16string::npos);
  EXPECT_EQ(plat_MessageBoxLog()[0].caption, u"Bitmap File");
  // A missing file gives the same message.
  EXPECT_EQ(OpenDIB(u"C:\\bmp\\none.bmp", nullptr), nullptr);
  // The second box shows that the earlier warning does not silence one for another path.
  EXPECT_EQ(texts().size(), 2u);
}

TEST_F(DibTest, BadFilesAreRefusedBeforeAnyBlockIsMade) {
  struct Case {
    const char* name;
    // Each function spoils one thing in a good info file, so a refusal can be put down to it.
    // Offsets count from the file header: 14 + 4 is the width, 14 + 20 the image size. The image
    // needs 8 bytes and 8 are left in the file, so a stated size of 7 is too small and 9 runs past
    // the end.
    void (*spoil)(Bytes&);
  } cases[] = {
      {"too_many_colours", [](Bytes& b) { put32(b, 14 + 32, 257); }},
      {"width_0", [](Bytes& b) { put32(b, 14 + 4, 0); }},
      {"width_negative", [](Bytes& b) { put32(b, 14 + 4, (DWORD)-3); }},
      {"width_huge", [](Bytes& b) { put32(b, 14 + 4, 70000); }},
      {"height_0", [](Bytes& b) { put32(b, 14 + 8, 0); }},
      {"height_lowest", [](Bytes& b) { put32(b, 14 + 8, 0x80000000u); }},
      {"bits_7", [](Bytes& b) { put16(b, 14 + 14, 7); }},
      {"bitfields", [](Bytes& b) { put32(b, 14 + 16, 3); }},
      {"image_short", [](Bytes& b) { put32(b, 14 + 20, 7); }},
      {"image_past_end", [](Bytes& b) { put32(b, 14 + 20, 9); }},
      {"offset_past_end", [](Bytes& b) { put32(b, 10, 0xFFFFFFF0u); }},
      {"header_size_20", [](Bytes& b) { put32(b, 14, 20); }},
      {"table_cut", [](Bytes& b) { b.resize(14 + 40 + 1000); }},
      {"header_cut", [](Bytes& b) { b.resize(14 + 30); }},
  };
  for (auto& c : cases) {
    Bytes b = bitmapFile(false);
    c.spoil(b);
    std::u16string path = write(std::string(c.name) + ".bmp", b);
    // Taken after the file is written, so a block still alive after OpenDIB would raise the count.
    size_t live = plat_LiveGlobalBlocks();
    plat_ClearMessageBoxes();
    EXPECT_EQ(OpenDIB(path.c_str(), nullptr), nullptr) << c.name;
    EXPECT_EQ(plat_LiveGlobalBlocks(), live) << c.name;
    auto t = texts();
    ASSERT_EQ(t.size(), 1u) << c.name;
    EXPECT_NE(t[0].find(u"is not a bitmap that can be read"), std::u16string::npos) << c.name;
  }
}

TEST_F(DibTest, GreyModeTurnsTableAndTrueColourPixelsGrey) {
  // Set before OpenDIB, because the colours are turned grey while the file is read.
  bColorMode = TRUE;
  Bytes info = take(OpenDIB(write("grey.bmp", bitmapFile(false)).c_str(), nullptr));
  ASSERT_FALSE(info.empty());
  const RGBQUAD* q = (const RGBQUAD*)(info.data() + 40);
  // Integer division drops the fraction: 255 * 85 / 256 is 84, and green 128 below gives 43.
  EXPECT_EQ(q[1].rgbRed, 255 * 85 / 256);  // blue 255
  EXPECT_EQ(q[1].rgbGreen, q[1].rgbRed);
  EXPECT_EQ(q[2].rgbBlue, 128 * 86 / 256);  // green 128
  EXPECT_EQ(q[0].rgbRed, 0);

  // A 1 x 1 true-colour image (one row of 4 bytes).
  Bytes b(14 + 40 + 4, 0);
  b[0] = 'B', b[1] = 'M';
  // 24-bit pixels have no colour table, so they start at 14 + 40 = 54.
  put32(b, 10, 54);
  put32(b, 14, 40);
  put32(b, 18, 1);
  put32(b, 22, 1);
  put16(b, 26, 1);
  put16(b, 28, 24);
  b[54] = 0, b[55] = 0, b[56] = 200;  // red 200
  Bytes px = take(OpenDIB(write("tc.bmp", b).c_str(), nullptr));
  ASSERT_EQ(px.size(), 44u);
  EXPECT_EQ(px[40], 200 * 85 / 256);
  EXPECT_EQ(px[41], px[40]);
  EXPECT_EQ(px[42], px[40]);
}

TEST(DibInfoTest, ComputesAMissingImageSize) {
  BITMAPINFOHEADER h{};
  EXPECT_EQ(DibInfo(nullptr, &h), 0);
  HGLOBAL block = GlobalAlloc(GHND, 40);
  auto* p = (BITMAPINFOHEADER*)GlobalLock(block);
  p->biSize = 40;
  p->biWidth = 5;
  // A negative height means rows stored from the top; its magnitude counts. Five 4-bit pixels are
  // 20 bits, padded to 4 bytes, so three rows give 12.
  p->biHeight = -3;
  p->biBitCount = 4;
  GlobalUnlock(block);
  ASSERT_EQ(DibInfo(block, &h), 1);
  EXPECT_EQ(h.biSizeImage, 12u);  // 3 rows of 4 bytes
  EXPECT_EQ(DibNumColors(&h), 16);
  EXPECT_EQ(PaletteSize(&h), 64);
  // A 1-bit core header has two colours of 3 bytes each, so 6 bytes instead of 8.
  DibCoreHeader c{12, 1, 1, 1, 1};
  EXPECT_EQ(PaletteSize(&c), 6);
  GlobalFree(block);
}

}  // namespace
