// Test support for the upgrade: the colour sample model installed as printer
// "C35", its default records, and stored records of older layouts written
// byte by byte at their layout's offsets.
#pragma once
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "defaults/cdm_defaults.h"
#include "defaults/testsupport/settings_fixture.h"
#include "plat/control.h"
#include "upgrade/upgrade.h"

namespace upgtest {

using settingstest::Buffers;
using settingstest::text;
using settingstest::value;

// A record of raw bytes with little-endian writers.
struct Raw {
  std::vector<BYTE> b;
  explicit Raw(size_t n) : b(n, 0) {}
  void put8(size_t at, BYTE v) { b.at(at) = v; }
  void put16(size_t at, WORD v) {
    b.at(at) = (BYTE)v;
    b.at(at + 1) = (BYTE)(v >> 8);
  }
  void put32(size_t at, DWORD v) {
    put16(at, (WORD)v);
    put16(at + 2, (WORD)(v >> 16));
  }
  void putText(size_t at, const std::u16string& t) {
    for (size_t i = 0; i < t.size(); ++i) put16(at + 2 * i, t[i]);
  }
  BYTE* data() { return b.data(); }
};

// A stored DEVMODE of `bytes` bytes: public sizes 220 and bytes - 220, the
// key (structure version, driver version, model name) behind the public part.
inline Raw storedDevmode(size_t bytes, WORD structVersion, WORD driverVersion, const std::u16string& model) {
  Raw r(bytes);
  r.put16(64, 0x401);
  r.put16(68, 220);
  r.put16(70, (WORD)(bytes - 220));
  r.put16(220, structVersion);
  r.put16(222, driverVersion);
  r.putText(224, model);
  return r;
}

class UpgradeTest : public settingstest::SettingsTest {
 protected:
  void SetUp() override {
    SettingsTest::SetUp();
    printer_ = installModel("c35");
    cddd_ = open(printer_);
    ASSERT_TRUE(cddd_);
    ASSERT_EQ(cdm_SetDefaultDevmode(cddd_, def_.dm.data(), def_.pd.data(), kName), 1);
    model_ = text(0x103, def_.dm.data(), nullptr);
    ASSERT_FALSE(model_.empty());
  }
  void TearDown() override {
    plat_SetAdministrator(TRUE);
    SettingsTest::TearDown();
  }

  // The output DEVMODE equals the model's defaults.
  bool isDefault(const std::vector<BYTE>& dm) const { return dm == def_.dm; }

  static constexpr LPCWSTR kName = u"C35";
  HANDLE printer_ = nullptr;
  CdddHandle* cddd_ = nullptr;
  Buffers def_;
  std::u16string model_;
};

}  // namespace upgtest

namespace upgtest {

// The colour model with a model identifier (setting 0x1411) of its own,
// installed in place of the sample as printer "C35".
class FamilyTest : public UpgradeTest {
 protected:
  void useModelId(WORD modelId) {
    char id[16];
    std::snprintf(id, sizeof id, "0x%X", modelId);
    std::string dir = compile(
        "ombrc35", {{R"(  memory: +\{id: 0x1103, type: u8\}\n)",
                     "  memory: {id: 0x1103, type: u8}\n  model_id: {id: 0x1411, type: u16}\n"},
                    {R"(\noptions:\n)",
                     std::string("\noptions:\n  - setting: model_id\n    name: Model\n    default: M\n"
                                 "    items:\n      - {name: M, value: ") +
                         id + "}\n"}});
    printer_ = install("C35", "ombrc35.ddd", {dir + "/ombrc35.ddd"});
    cddd_ = open(printer_);
    ASSERT_TRUE(cddd_);
    def_ = Buffers{};
    ASSERT_EQ(cdm_SetDefaultDevmode(cddd_, def_.dm.data(), def_.pd.data(), kName), 1);
    ASSERT_EQ(value(0x1411, nullptr, def_.pd.data()), modelId);
  }
};

}  // namespace upgtest
