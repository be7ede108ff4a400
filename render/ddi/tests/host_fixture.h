// Test support: the graphics DLL of a sample model loaded through the driver
// host, with the model's default DEVMODE as an application holds it; and
// DocHostTest, the same with the document-handling library the colour
// model's job header asks for standing in with fixed answers.
#pragma once
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "ddi_fixture.h"
#include "doc_library_fake.h"
#include "drvhost.h"
#include "plat/control.h"

namespace dditest {

class HostTest : public PdevTest {
 protected:
  void TearDown() override {
    if (host_) drvhost_Unload(host_);
    host_ = nullptr;
    PdevTest::TearDown();
  }

  // Installs a sample model ("c35", "m28") with the built DLLs in its driver
  // directory and loads the graphics DLL; its default DEVMODE (the 1580
  // bytes an application holds, with room for application margins) goes to
  // dm_.
  void load(const std::string& model) {
    HANDLE printer = installModel(model);
    const std::string dir8 = plat_DriverDirectory(3);
    std::u16string dir(dir8.begin(), dir8.end());
    ASSERT_TRUE(plat_InstallDriverFiles(dir.c_str(), ombrtest::buildDir().c_str()));
    CdddHandle* h = open(printer);
    std::vector<BYTE> whole(YNLDEVMODE_SIZE);
    ASSERT_EQ(cdm_SetDefaultDevmode(h, whole.data(), pd_.data(), u"P"), 1);
    dm_.assign(whole.begin(), whole.begin() + YNLDEVMODE_DEVICE_SIZE);
    dm_.resize(YNLDEVMODE_DEVICE_SIZE + 16, 0);
    name_ = model == "c35" ? u"C35" : u"M28";
    host_ = drvhost_Load(name_.c_str(), DDI_DRIVER_VERSION_NT5);
    ASSERT_NE(host_, nullptr) << GetLastError();
  }

  // Reads and writes one setting of an application's DEVMODE.
  void set(std::vector<BYTE>& dm, WORD id, WORD v, WORD type = 2) {
    std::vector<BYTE> whole(YNLDEVMODE_SIZE, 0);
    memcpy(whole.data(), dm.data(), YNLDEVMODE_DEVICE_SIZE);
    ASSERT_EQ(ctl_SetDDMValue(whole.data(), pd_.data(), id, type, v), 0) << id;
    memcpy(dm.data(), whole.data(), YNLDEVMODE_DEVICE_SIZE);
  }
  WORD get(std::vector<BYTE>& dm, WORD id) {
    std::vector<BYTE> whole(YNLDEVMODE_SIZE, 0);
    memcpy(whole.data(), dm.data(), YNLDEVMODE_DEVICE_SIZE);
    return (WORD)settingstest::value(id, whole.data(), pd_.data());
  }

  template <class F>
  F entry(const char* name) {
    return (F)(void*)GetProcAddress(drvhost_Module(host_), name);
  }

  DrvHost* host_ = nullptr;
  std::vector<BYTE> dm_;
  std::u16string name_;
};

// A loaded driver whose jobs write the colour model's job header: the
// document-handling library is registered before each test.
class DocHostTest : public HostTest {
 protected:
  void SetUp() override {
    HostTest::SetUp();
    ombrtest::registerDocumentLibraryFake();
  }
};

}  // namespace dditest
