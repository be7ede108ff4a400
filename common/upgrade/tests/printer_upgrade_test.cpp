// The spooler's upgrade call on an installed printer: its stored printer data
// brought to the current layout, its identifier and its forms.
#include <gtest/gtest.h>

#include "nondev/nondev.h"
#include "printerdata/printerdata.h"
#include "upgrade/tests/upgrade_fixture.h"
#include "userstore/userstore.h"
#include "util/qmlib.h"

using upgtest::Raw;
using upgtest::value;

namespace {

// Runs the upgrade call on the installed sample printer through two handles: admin_, opened here
// with full access, prepares and changes stored data, while the inherited printer_ reads back what
// the upgrade left.
class PrinterUpgrade : public upgtest::UpgradeTest {
 protected:
  void SetUp() override {
    UpgradeTest::SetUp();
    PRINTER_DEFAULTSW all{nullptr, nullptr, PRINTER_ALL_ACCESS};
    ASSERT_TRUE(OpenPrinterW((LPWSTR)kName, &admin_, &all));
  }
  void TearDown() override {
    // The handle is still null if SetUp stopped before opening it, and it is closed before the
    // base class tears the printer down.
    if (admin_) ClosePrinter(admin_);
    UpgradeTest::TearDown();
  }
  HANDLE admin_ = nullptr;
  BOOL upgrade(LPCWSTR name) {
    DRIVER_UPGRADE_INFO_1W info{const_cast<LPWSTR>(name), nullptr};
    return DrvUpgradePrinter(1, (LPBYTE)&info);
  }
  // The block as the spooler keeps it.
  std::vector<BYTE> storedBlock() {
    std::vector<BYTE> b(PD_BLOCK_SIZE);
    LPVOID into = b.data();
    DWORD size = 0;
    EXPECT_TRUE(
        qmGetPrinterDataFromRegistry(printer_, &size, PD_KIND_PRINTERDATA, PD_BLOCK_SIZE, &into, TRUE));
    return b;
  }
};

TEST_F(PrinterUpgrade, AnOldBlockIsStoredAgainInTheCurrentLayout) {
  Raw old(PD_BLOCK_SIZE);
  old.put16(0, PD_BLOCK_SIZE);
  // Structure version 0x4006 lies below the printer-data limit 0x5000, so this block takes the
  // legacy translation before the current-generation steps.
  old.put16(2, 0x4006);
  old.put16(4, 0x2000);
  old.put16(1604, 1234);  // first user-defined paper: width
  old.put16(1606, 2345);
  old.putText(1608, u"Mine");
  ASSERT_TRUE(qmSavePrinterDataToRegistry(admin_, old.data(), PD_BLOCK_SIZE, PD_KIND_PRINTERDATA, 0));
  BYTE prnid[PRNID_SIZE];
  // Shows that the printer has no identifier yet, so the same call succeeding after the upgrade
  // proves that the upgrade made one.
  ASSERT_FALSE(getPRNID(printer_, prnid));

  ASSERT_TRUE(upgrade(kName));
  std::vector<BYTE> now = storedBlock();
  EXPECT_EQ(value(0x200B, nullptr, now.data()), 0x2103u);
  EXPECT_EQ(value(0x200C, nullptr, now.data()), 0x5040u);
  EXPECT_EQ(value(0x1701, nullptr, now.data()), 1234u);
  EXPECT_EQ(settingstest::text(0x1729, nullptr, now.data()), u"Mine");
  EXPECT_TRUE(getPRNID(printer_, prnid));

  // The user-defined papers are forms now, at A4 until the user sizes them.
  WCHAR name[QMLIB_USRDEFPAP_NAME_CCH] = {};
  ASSERT_TRUE(qmLib_GetUsrDefPap_DefaultName(0, name));
  BYTE form[512];
  DWORD needed = 0;
  ASSERT_TRUE(GetFormW(printer_, name, 1, form, sizeof form, &needed));
  // Form sizes are in thousandths of a millimetre: 210000 by 297000 is 210 by 297 mm. The stored
  // width 1234 stays in the printer data and does not size the form.
  EXPECT_EQ(((FORM_INFO_1W*)form)->Size.cx, 210000);
  EXPECT_EQ(((FORM_INFO_1W*)form)->Size.cy, 297000);
  EXPECT_EQ(((FORM_INFO_1W*)form)->ImageableArea.left, 4200);

  // The printer has a substitution table now.
  DWORD type = 0;
  // A size query with no buffer: ERROR_MORE_DATA means the value exists.
  EXPECT_EQ(GetPrinterDataW(printer_, (LPWSTR)u"FontSubTableSize", &type, nullptr, 0, &needed),
            (DWORD)ERROR_MORE_DATA);

  // A second upgrade finds everything in place.
  EXPECT_TRUE(upgrade(kName));
}

TEST_F(PrinterUpgrade, BadArgumentsAndMissingRightsFail) {
  DRIVER_UPGRADE_INFO_1W info{const_cast<LPWSTR>(kName), nullptr};
  // The last error is cleared before each call, so the code checked afterwards cannot be left over
  // from an earlier one.
  SetLastError(0);
  EXPECT_FALSE(DrvUpgradePrinter(2, (LPBYTE)&info));
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_PARAMETER);
  SetLastError(0);
  EXPECT_FALSE(DrvUpgradePrinter(1, nullptr));
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_PARAMETER);
  SetLastError(0);
  EXPECT_FALSE(upgrade(u"no such printer"));
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_PARAMETER);
  // Only the failure is checked here, not its error code. The fixture's TearDown gives the
  // administrator right back, so later tests are not affected.
  plat_SetAdministrator(FALSE);
  EXPECT_FALSE(upgrade(kName));
}

TEST_F(PrinterUpgrade, PropertiesCanResetTheNonDeviceData) {
  ASSERT_TRUE(UpgradePrinterProperties(admin_, cddd_, TRUE));
  std::vector<BYTE> loaded(YNLDEVMODE_SIZE);
  ASSERT_TRUE(nonDev_LoadNonDevDat(printer_, nullptr, NONDEV_PLACE_PRINTER, nullptr,
                                   loaded.data() + YNLDEVMODE_NONDEV_OFFSET));
  // Compares only the non-device tail of the record; the bytes before the offset were never loaded
  // and are still zero.
  EXPECT_TRUE(std::equal(loaded.begin() + YNLDEVMODE_NONDEV_OFFSET, loaded.end(),
                         def_.dm.begin() + YNLDEVMODE_NONDEV_OFFSET));
}

}  // namespace
