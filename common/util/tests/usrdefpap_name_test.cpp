// Default names of user-defined papers, from the resource file when there is one.
#include <gtest/gtest.h>

#include <string>

#include "machine_fixture.h"
#include "plat/control.h"
#include "plat/win.h"
#include "startup/startup.h"
#include "util/qmlib.h"

namespace {

class UserPaperName : public ombrtest::MachineTest {
 protected:
  // The resource state was started with dll_, so it is finished before the library is freed; the
  // base class is torn down last.
  void TearDown() override {
    resource_finishToUse();
    if (dll_) FreeLibrary(dll_);
    MachineTest::TearDown();
  }
  static std::u16string name(DWORD slot) {
    // The extra cell is a guard: it must still hold '#' after the call, so a name may fill at most
    // QMLIB_USRDEFPAP_NAME_CCH characters.
    WCHAR out[QMLIB_USRDEFPAP_NAME_CCH + 1];
    std::fill(std::begin(out), std::end(out), u'#');
    EXPECT_EQ(qmLib_GetUsrDefPap_DefaultName(slot, out), 1);
    EXPECT_EQ(out[QMLIB_USRDEFPAP_NAME_CCH], u'#');
    return out;
  }
  HMODULE dll_ = nullptr;
};

}  // namespace

TEST_F(UserPaperName, WithoutResourceFileTheBuiltInText) {
  resource_startToUse(nullptr, u"C:\\Drv\\ombrui.dll");
  // Slots count from 0 and the shown numbers from 1, so slot 19 reads 20.
  EXPECT_EQ(name(0), u"User Defined1");
  EXPECT_EQ(name(19), u"User Defined20");
  EXPECT_EQ(qmLib_GetUsrDefPap_DefaultName(0, nullptr), 0);
}

TEST_F(UserPaperName, TextOfTheResourceFile) {
  ASSERT_TRUE(plat_InstallDriverFiles(u"C:\\Drv", ombrtest::buildDir().c_str()));
  dll_ = LoadLibraryExW(u"C:\\Drv\\ombrui.dll", nullptr, DONT_RESOLVE_DLL_REFERENCES);
  ASSERT_NE(dll_, nullptr);
  resource_startToUse(dll_, nullptr);
  HINSTANCE res = resource_get_hInstance();
  ASSERT_NE(res, nullptr);
  WCHAR base[32] = {};
  ASSERT_GT(LoadStringW(res, QMLIB_IDS_USRDEFPAP_NAME, base, 32), 0);
  // The expected name is built from the text loaded out of the file, so the test holds for
  // whatever wording the file carries. The two slots cover a one-digit and a two-digit number.
  for (DWORD slot : {0u, 19u}) {
    WCHAR expected[QMLIB_USRDEFPAP_NAME_CCH];
    qmLib_MakeUsrDefPapName(base, slot, expected);
    EXPECT_EQ(name(slot), std::u16string(expected));
  }
}
