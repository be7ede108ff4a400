// Test support for the presets, the defaults and the merge: the sample models
// installed as printers, the module started in their driver directory (where
// the pre-configuration and configuration files live), and whole DEVMODE and
// printer-data buffers.
#pragma once
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "cddd/cddd.h"
#include "dddquery/testsupport/model_fixture.h"
#include "devmode/devmode.h"
#include "plat/control.h"
#include "plat/win.h"
#include "printerdata/printerdata.h"
#include "settings/ddm_access.h"
#include "startup/startup.h"

namespace settingstest {

class SettingsTest : public dddqtest::ModelTest {
 protected:
  void SetUp() override {
    ModelTest::SetUp();
    ddm_AccessUseLinked(TRUE);
  }
  void TearDown() override {
    resource_finishToUse();
    ModelTest::TearDown();
  }

  // Installs a sample model ("c35" or "m28") and starts the module in its
  // driver directory; the printer.
  HANDLE installModel(const std::string& model) {
    HANDLE p = model == "c35"
                   ? install("C35", "ombrc35.ddd", {sample("ombrc35.ddd")})
                   : install("M28", "ombrm28.ddd", {sample("ombrm28.ddd"), sample("ombrm28x.ddd")});
    LPWSTR path = cdddGetFileName(p);
    EXPECT_TRUE(path);
    if (!path) return p;
    std::u16string dir(path);
    GlobalFree(path);
    dir.resize(dir.rfind(u'\\') + 1);
    driverDir_ = dir;
    resource_finishToUse();
    std::u16string dll = dir + u"ombrui.dll";
    resource_startToUse(nullptr, dll.c_str());
    return p;
  }

  // Writes a text file (ANSI) in the driver directory.
  void writeDriverFile(const std::u16string& name, const std::string& text) {
    std::u16string path = driverDir_ + name;
    HANDLE f =
        CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(f, INVALID_HANDLE_VALUE);
    DWORD written = 0;
    EXPECT_TRUE(WriteFile(f, text.data(), (DWORD)text.size(), &written, nullptr));
    CloseHandle(f);
  }

  std::u16string driverDir_;
};

// Whole zero-filled buffers.
struct Buffers {
  std::vector<BYTE> dm = std::vector<BYTE>(YNLDEVMODE_SIZE, 0);
  std::vector<BYTE> pd = std::vector<BYTE>(PD_BLOCK_SIZE, 0);
};

// A setting's value widened to 32 bits (0 when unreadable), and its text.
inline DWORD value(WORD id, void* dm, void* pd) {
  WORD type = 0;
  DWORD size = 0;
  DWORD_PTR v = 0;
  if (ddm_GetValue(id, dm, pd, &type, &size, &v) != DDM_OK) return 0xDEADBEEF;
  switch (type) {
    case 2:
      return (DWORD)(int32_t)(int16_t)v;
    case 3:
      return (WORD)v;
    case 8:
      return (BYTE)v;
    case 6:
      return 0xDEADBEEF;
    default:
      return (DWORD)v;
  }
}
inline std::u16string text(WORD id, void* dm, void* pd) {
  WORD type = 0;
  DWORD size = 0;
  DWORD_PTR v = 0;
  if (ddm_GetValue(id, dm, pd, &type, &size, &v) != DDM_OK || type != 6) return u"(unreadable)";
  // Packed layouts put some texts at odd offsets: read them bytewise.
  std::u16string s;
  const BYTE* p = reinterpret_cast<const BYTE*>(v);
  for (DWORD i = 0; i + 1 < size; i += 2) {
    char16_t c;
    std::memcpy(&c, p + i, sizeof c);
    if (c == 0) break;
    s += c;
  }
  return s;
}
inline bool set(WORD id, void* dm, void* pd, DWORD v) {
  WORD type = 0;
  DWORD size = 0;
  DWORD_PTR cur = 0;
  if (ddm_GetValue(id, dm, pd, &type, &size, &cur) != DDM_OK) return false;
  return ddm_SetValue(id, dm, pd, type, size, &v) == DDM_OK;
}

}  // namespace settingstest
