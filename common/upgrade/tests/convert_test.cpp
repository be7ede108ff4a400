// The DEVMODE conversion offered to the print subsystem and the printer
// description built around the printer's converted DEVMODE.
#include <gtest/gtest.h>

#include <memory>

#include "devmode/devmode.h"
#include "settings/ddm_access.h"
#include "upgrade/tests/upgrade_fixture.h"
#include "upgrade/upgrade.h"

using upgtest::Raw;
using upgtest::storedDevmode;
using upgtest::value;

namespace {

// Tests CommonConvertDevmode on DEVMODEs handed in by a caller, and wNTc_MakeEnvironment on the
// one stored with the printer. The conversion cases tell outcomes apart by result code: 1
// upgraded, 2 copied, 3 defaults, and negative for refused calls. Tests plant a recognisable value
// such as a copy count, or compare with the fixture's defaults, to show which source the output
// came from. The Environment tests first reinstall the printer with a DEVMODE of their own, except
// the one that needs none.
class Convert : public upgtest::UpgradeTest {
 protected:
  // The default DEVMODE cut to its first 1580 bytes, without the non-device part that follows.
  std::vector<BYTE> application() {
    std::vector<BYTE> dm(def_.dm.begin(), def_.dm.begin() + YNLDEVMODE_DEVICE_SIZE);
    return dm;
  }
};

TEST_F(Convert, BufferSizeAndModeAreChecked) {
  std::vector<BYTE> in = application(), out(YNLDEVMODE_DEVICE_SIZE);
  // Too small on purpose: the call must fail with -1 and hand back the size needed, so that a
  // caller can allocate and try again.
  DWORD size = 1000;
  SetLastError(0);
  EXPECT_EQ(CommonConvertDevmode(kName, in.data(), out.data(), &size, CDM_CONVERT), -1);
  EXPECT_EQ(size, (DWORD)YNLDEVMODE_DEVICE_SIZE);
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_INSUFFICIENT_BUFFER);

  SetLastError(0);
  EXPECT_EQ(CommonConvertDevmode(kName, in.data(), out.data(), nullptr, CDM_CONVERT), -2);
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_PARAMETER);

  // With a sufficient size restored, the refusals below come from the mode, the printer name and
  // the missing input, not from the buffer.
  size = YNLDEVMODE_DEVICE_SIZE;
  EXPECT_EQ(CommonConvertDevmode(kName, in.data(), out.data(), &size, CDM_CONVERT351), -2);
  EXPECT_EQ(CommonConvertDevmode(u"no such printer", in.data(), out.data(), &size, CDM_CONVERT), -2);
  EXPECT_EQ(CommonConvertDevmode(kName, nullptr, out.data(), &size, CDM_CONVERT), -2);
}

TEST_F(Convert, TheDriversOwnDevmodeIsCopiedAndAnOlderOneUpgraded) {
  std::vector<BYTE> in = application(), out(YNLDEVMODE_DEVICE_SIZE + 8, 0xEE);
  // Five copies mark this input, so a result built from the defaults would be noticed.
  ASSERT_TRUE(settingstest::set(0x00c, in.data(), nullptr, 5));
  DWORD size = (DWORD)out.size();
  EXPECT_EQ(CommonConvertDevmode(kName, in.data(), out.data(), &size, CDM_CONVERT), 2);
  EXPECT_EQ(size, (DWORD)YNLDEVMODE_DEVICE_SIZE);
  EXPECT_TRUE(std::equal(in.begin(), in.end(), out.begin()));
  EXPECT_EQ(out[YNLDEVMODE_DEVICE_SIZE], 0xEE);  // nothing beyond 1580 bytes

  // In place, and from the current generation's older driver.
  in[222] = 0x02;
  // Stored low byte first, 0x02 and 0x21 make driver version 0x2102, one below the current 0x2103.
  in[223] = 0x21;
  size = YNLDEVMODE_DEVICE_SIZE;
  // Input and output are the same buffer, so the conversion must not lose stored values while it
  // writes; the five copies checked below show that.
  EXPECT_EQ(CommonConvertDevmode(kName, in.data(), in.data(), &size, CDM_CONVERT), 1);
  EXPECT_EQ(value(0x102, in.data(), nullptr), 0x2103u);
  EXPECT_EQ(value(0x00c, in.data(), nullptr), 5u);
  EXPECT_EQ(wNTc_IsDevmodeOurs(in.data()), 1);
}

TEST_F(Convert, AForeignOrLyingDevmodeIsReadOnlyWithinItsSizes) {
  // A 220-byte DEVMODE of another driver, in a buffer of exactly that size.
  std::unique_ptr<BYTE[]> foreign(new BYTE[220]());
  Raw f(220);
  // Offset 64 is dmSpecVersion and 68 is dmSize; dmDriverExtra at 70 stays 0, so there is no
  // private part to hold a version key.
  f.put16(64, 0x401);
  f.put16(68, 220);
  std::memcpy(foreign.get(), f.data(), 220);
  std::vector<BYTE> out(YNLDEVMODE_DEVICE_SIZE);
  DWORD size = YNLDEVMODE_DEVICE_SIZE;
  EXPECT_EQ(CommonConvertDevmode(kName, foreign.get(), out.data(), &size, CDM_CONVERT), 3);
  EXPECT_TRUE(std::equal(out.begin(), out.end(), def_.dm.begin()));

  // Its dmSize points the key beyond its 300 bytes.
  Raw lying = storedDevmode(300, 0x5040, 0x2103, model_);
  // 250 + 50 matches the 300 bytes, so the total alone looks right; a 68-byte key starting at 250
  // would end at 318.
  lying.put16(68, 250);
  lying.put16(70, 50);
  std::unique_ptr<BYTE[]> exact(new BYTE[300]);
  std::memcpy(exact.get(), lying.data(), 300);
  EXPECT_EQ(CommonConvertDevmode(kName, exact.get(), out.data(), &size, CDM_CONVERT), 3);
  EXPECT_TRUE(std::equal(out.begin(), out.end(), def_.dm.begin()));
}

TEST_F(Convert, DriverDefaultsCarryAFormName) {
  std::vector<BYTE> out(YNLDEVMODE_DEVICE_SIZE);
  DWORD size = YNLDEVMODE_DEVICE_SIZE;
  // A null input is accepted in this mode, whereas CDM_CONVERT refuses it with -2.
  EXPECT_EQ(CommonConvertDevmode(kName, nullptr, out.data(), &size, CDM_DRIVER_DEFAULT), 3);
  EXPECT_EQ(value(0x008, out.data(), nullptr), 9u);  // A4
  EXPECT_EQ(settingstest::text(0x013, out.data(), nullptr), u"A4");
  EXPECT_EQ(wNTc_IsDevmodeOurs(out.data()), 1);
}

// ---- the printer's environment ------------------------------------------------------

class Environment : public upgtest::UpgradeTest {
 protected:
  // Reinstalls the printer with a stored DEVMODE of its own.
  void setPrinterDevmode(const std::vector<BYTE>& dm) {
    std::string data = sample("ombrc35.ddd");
    const char* copies[] = {data.c_str(), nullptr};
    PlatPrinterSetup s{};
    s.name = "C35";
    s.driverFile = "OMBRGR.DLL";
    s.dataFile = "ombrc35.ddd";
    s.copyFiles = copies;
    s.devmode = dm.data();
    s.devmodeSize = (DWORD)dm.size();
    // A failed ASSERT here only leaves this helper; the calling test goes on.
    ASSERT_TRUE(plat_InstallPrinter(&s));
  }
};

TEST_F(Environment, ThePrintersDevmodeIsConvertedIntoTheCallersBuffer) {
  std::vector<BYTE> stored(def_.dm.begin(), def_.dm.begin() + YNLDEVMODE_DEVICE_SIZE);
  ASSERT_TRUE(settingstest::set(0x00c, stored.data(), nullptr, 7));
  setPrinterDevmode(stored);
  // The larger room shows that the returned size is what was written, 1580 bytes, and not the room
  // offered.
  for (DWORD room : {(DWORD)YNLDEVMODE_DEVICE_SIZE, (DWORD)YNLDEVMODE_SIZE}) {
    SCOPED_TRACE(room);
    std::vector<BYTE> dm(room);
    DWORD size = room;
    INT converted = 0;
    auto* info = (PRINTER_INFO_2W*)wNTc_MakeEnvironment(printer_, cddd_, dm.data(), &size, &converted);
    ASSERT_TRUE(info);
    EXPECT_EQ(converted, 1);
    EXPECT_EQ(size, (DWORD)YNLDEVMODE_DEVICE_SIZE);
    // The description must point at the caller's buffer, not at a DEVMODE of its own.
    EXPECT_EQ((BYTE*)info->pDevMode, dm.data());
    EXPECT_EQ(std::u16string(info->pPrinterName), u"C35");
    EXPECT_EQ(value(0x00c, dm.data(), nullptr), 7u);
    // The description is a global memory block that the caller has to free; the DEVMODE is not
    // part of it.
    GlobalFree(info);
  }
}

TEST_F(Environment, ALyingStoredDevmodeIsReadWithinTheDescription) {
  // The spooler keeps 300 bytes whose sizes claim far more than the whole
  // description holds.
  Raw lying = storedDevmode(300, 0x5040, 0x2103, model_);
  // dmDriverExtra now claims 60000 private bytes although only 300 bytes are stored in all.
  lying.put16(70, 60000);
  setPrinterDevmode(lying.b);
  std::vector<BYTE> dm(YNLDEVMODE_DEVICE_SIZE);
  DWORD size = YNLDEVMODE_DEVICE_SIZE;
  INT converted = 0;
  auto* info = (PRINTER_INFO_2W*)wNTc_MakeEnvironment(printer_, cddd_, dm.data(), &size, &converted);
  ASSERT_TRUE(info);
  EXPECT_EQ(converted, 1);
  // Taken as the driver's own, with the sizes of the driver's own.
  EXPECT_EQ(wNTc_IsDevmodeOurs(dm.data()), 1);
  // The claimed 60000 is replaced by the real private size: 220 + 1360 = 1580.
  EXPECT_EQ(value(0x005, dm.data(), nullptr), 1360u);
  GlobalFree(info);
}

TEST_F(Environment, NoDevmodeNoDescription) {
  std::vector<BYTE> dm(YNLDEVMODE_DEVICE_SIZE);
  DWORD size = YNLDEVMODE_DEVICE_SIZE;
  // Starts at a value the call would not return, so the 0 below proves that it was written even on
  // failure.
  INT converted = 5;
  EXPECT_EQ(wNTc_MakeEnvironment(printer_, cddd_, dm.data(), &size, &converted), nullptr);
  EXPECT_EQ(converted, 0);
  EXPECT_EQ(wNTc_MakeEnvironment(printer_, cddd_, dm.data(), nullptr, &converted), nullptr);
  EXPECT_EQ(wNTc_MakeEnvironment(printer_, nullptr, dm.data(), &size, &converted), nullptr);
}

}  // namespace
