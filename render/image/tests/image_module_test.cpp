// The per-job image module and its deferred list.
#include "image_module.h"

#include <gtest/gtest.h>

#include <vector>

#include "devmode/devmode.h"
#include "machine_fixture.h"
#include "settings/ddm_access.h"

namespace {

class ImageModuleTest : public ombrtest::MachineTest {
 protected:
  void SetUp() override {
    MachineTest::SetUp();
    ddm_AccessUseLinked(TRUE);
  }
  void TearDown() override {
    ddm_AccessUseLinked(FALSE);
    MachineTest::TearDown();
  }
  std::vector<BYTE> dm_ = std::vector<BYTE>(YNLDEVMODE_SIZE);
};

TEST_F(ImageModuleTest, CompressionPreferenceFromTheSetting) {
  const struct {
    BYTE setting;
    uint8_t preference;
  } cases[] = {{0, IMAGECOMP_NONE}, {2, IMAGECOMP_JPEG}, {1, 7}, {3, 7}, {255, 7}};
  for (const auto& c : cases) {
    ASSERT_EQ(ddm_SetValue(IMAGE_SETTING_COMPRESSION, dm_.data(), nullptr, DDMT_BYTE, 1, &c.setting), 0);
    ImageModule* module = nullptr;
    ImageLinkAnchor* list = nullptr;
    ASSERT_EQ(Image_InitImageModule(&module, &list, dm_.data(), nullptr), 0);
    ASSERT_NE(module, nullptr);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(module->compressionPreference, c.preference) << int(c.setting);
    EXPECT_EQ(list->count, 0u);
    EXPECT_EQ(tempFile_status(&module->tempFile), -1) << "the file is opened by the first JPEG";
    EXPECT_EQ(Image_DisposeImageModule(&module, &list), 0);
    EXPECT_EQ(module, nullptr);
    EXPECT_EQ(list, nullptr);
  }
}

TEST_F(ImageModuleTest, DisposeDeletesTheTemporaryFileAndFreesTheWaitingImages) {
  ImageModule* module = nullptr;
  ImageLinkAnchor* list = nullptr;
  ASSERT_EQ(Image_InitImageModule(&module, &list, dm_.data(), nullptr), 0);
  ASSERT_EQ(tempFile_open(&module->tempFile), 0);
  const std::u16string path = module->tempFile.szPath;
  EXPECT_NE(GetFileAttributesW(path.c_str()), INVALID_FILE_ATTRIBUTES);
  for (int i = 0; i < 3; ++i) {
    ImageLinkElement* e = Imagelink_AllocElement(list);
    ASSERT_NE(e, nullptr);
    HGLOBAL h = GlobalAlloc(GHND, 1000);
    ASSERT_EQ(Imagelink_SetImageDataAddrToElement(e, static_cast<LPBYTE>(GlobalLock(h)), h), 0);
  }
  EXPECT_EQ(Image_DisposeImageModule(&module, &list), 0);
  EXPECT_EQ(GetFileAttributesW(path.c_str()), INVALID_FILE_ATTRIBUTES);
  EXPECT_EQ(list, nullptr);
}

TEST_F(ImageModuleTest, MissingArguments) {
  ImageModule* module = reinterpret_cast<ImageModule*>(1);
  ImageLinkAnchor* list = nullptr;
  EXPECT_EQ(Image_InitImageModule(&module, nullptr, dm_.data(), nullptr), -1);
  EXPECT_EQ(module, nullptr);
  EXPECT_EQ(Image_InitImageModule(nullptr, &list, dm_.data(), nullptr), -1);
  EXPECT_EQ(Image_DisposeImageModule(nullptr, &list), -1);
  EXPECT_EQ(Image_DisposeImageModule(&module, nullptr), -1);
  EXPECT_EQ(Image_DisposeImageModule(&module, &list), 0) << "nothing to dispose of";
}

}  // namespace
