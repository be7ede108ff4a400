// The device kind read from the compiled sample models.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "cddd/cddd.h"
#include "ddd/ddd.h"
#include "machine_fixture.h"
#include "plat/control.h"
#include "util/qmlib.h"

namespace {

class DeviceKind : public ombrtest::MachineTest {
 protected:
  // Opens a sample model copied into the machine's driver folder.
  void open(const std::string& file, const std::string& companion = "") {
    std::string dir = plat_HostPath(u"C:\\Drv");
    std::filesystem::create_directories(dir);
    for (const std::string& f : {file, companion})
      if (!f.empty()) std::filesystem::copy_file(ombrtest::buildDir() + "/share/" + f, dir + "/" + f);
    std::u16string path = u"C:\\Drv\\" + std::u16string(file.begin(), file.end());
    ASSERT_EQ(ddd_OpenFile(path.c_str(), 0, &primary_, &companion_), DDD_SUCCESS);
    opened_ = true;
  }
  void TearDown() override {
    if (opened_) ddd_CloseFile(&primary_, &companion_);
    MachineTest::TearDown();
  }
  DddFile primary_{}, companion_{};
  CdddHandle cddd_{&primary_, &companion_, nullptr};
  bool opened_ = false;
};

}  // namespace

TEST_F(DeviceKind, PrinterModel) {
  open("ombrc35.ddd");
  EXPECT_EQ(qmLib_WhatDevice(&cddd_), QMLIB_DEVICE_PRINTER);
}

TEST_F(DeviceKind, FaxModel) {
  open("ombrm28.ddd", "ombrm28x.ddd");
  EXPECT_EQ(qmLib_WhatDevice(&cddd_), QMLIB_DEVICE_FAX);
}

TEST_F(DeviceKind, NoDeviceData) {
  EXPECT_EQ(qmLib_WhatDevice(nullptr), QMLIB_DEVICE_UNKNOWN);
  CdddHandle empty{nullptr, nullptr, nullptr};
  EXPECT_EQ(qmLib_WhatDevice(&empty), QMLIB_DEVICE_UNKNOWN);
  // A file pair that is not loaded has no printer information.
  EXPECT_EQ(qmLib_WhatDevice(&cddd_), QMLIB_DEVICE_UNKNOWN);
}
