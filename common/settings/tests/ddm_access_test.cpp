// Setting value access: binding of the value-access library, the pointer
// translation of ddm_GetValue, sized DEVMODE buffers, the effective-value
// layer, the control wrappers and the favourites comparison.
#include "settings/ddm_access.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "machine_fixture.h"
#include "plat/control.h"
#include "settings/testsupport/settings_records.h"
#include "startup/startup.h"

namespace {

// Both DLLs are expected in this directory: the fixture loads ombrui.dll by its full path from
// here, and the missing-library test deletes ombrmon.dll from here.
constexpr const char16_t* kDriverDir = u"C:\\Drivers\\3";

// A driver DLL as at process attach: the installed ombrui.dll mapped as data
// gives the module handle whose string 32766 names the library.
class AccessBinding : public ombrtest::MachineTest {
 protected:
  // The steps depend on each other: the files must be installed before the DLL can be mapped, and
  // resource_startToUse gets the same handle that the tests later pass to ddm_AccessInit. A failed
  // assertion skips the remaining steps and the test body, but TearDown still runs.
  void SetUp() override {
    MachineTest::SetUp();
    ASSERT_TRUE(plat_InstallDriverFiles(kDriverDir, ombrtest::buildDir().c_str()));
    const std::u16string dll = std::u16string(kDriverDir) + u"\\ombrui.dll";
    // With this flag Windows maps the DLL without running its DllMain or loading its imports, so
    // mapping it cannot bring in ombrmon.dll and spoil the check that the library is absent at the
    // start.
    module_ = LoadLibraryExW(dll.c_str(), nullptr, DONT_RESOLVE_DLL_REFERENCES);
    ASSERT_NE(module_, nullptr);
    resource_startToUse(module_, dll.c_str());
  }
  // Undoes SetUp in reverse order: the resource use ends while the module is still mapped, and the
  // base fixture goes last. The null check matters when SetUp stopped before the DLL was loaded.
  void TearDown() override {
    resource_finishToUse();
    if (module_) FreeLibrary(module_);
    MachineTest::TearDown();
  }
  // GetModuleHandleW adds no reference, so asking here leaves the count seen by
  // plat_ModuleRefCount as it was. Null means not loaded.
  static HMODULE library() { return GetModuleHandleW(u"ombrmon.dll"); }
  HMODULE module_ = nullptr;
  ombrtest::SettingsRecords rec_;
};

TEST_F(AccessBinding, LoadsTheLibraryOnceAndFreesItWithTheLastUser) {
  EXPECT_EQ(library(), nullptr);
  ASSERT_TRUE(ddm_AccessInit(module_));
  ASSERT_NE(library(), nullptr);
  EXPECT_EQ(plat_ModuleRefCount(library()), 1u);
  ASSERT_TRUE(ddm_AccessInit(module_));
  EXPECT_EQ(plat_ModuleRefCount(library()), 1u);  // counted here, not loaded again

  // Reads and writes go through the loaded library.
  const DWORD colour = 2;
  // The source is a DWORD but the size given is 2, so only two bytes of it count. On a
  // little-endian machine these are the low ones, and the word 2 is written.
  EXPECT_EQ(ddm_SetValue(0x10e, rec_.dm(), rec_.pd(), DDMT_WORD, 2, &colour), DDM_OK);
  WORD type = 0;
  // value starts at zero because a 16-bit setting need not fill the whole DWORD; the comparison
  // with 2 relies on a clear upper half.
  DWORD size = 0, value = 0;
  EXPECT_EQ(ddm_GetValue(0x10e, rec_.dm(), rec_.pd(), &type, &size, &value), DDM_OK);
  EXPECT_EQ(value, 2u);

  // Two users were counted, so this end leaves one and the library must stay loaded and readable.
  // The second end brings the count to zero and unloads it.
  ddm_AccessEnd();
  EXPECT_NE(library(), nullptr);
  EXPECT_EQ(ddm_GetValue(0x10e, rec_.dm(), rec_.pd(), &type, &size, &value), DDM_OK);
  ddm_AccessEnd();
  EXPECT_EQ(library(), nullptr);
  // After the unload both calls must answer DDM_E_FAIL instead of going through addresses inside
  // the freed library.
  EXPECT_EQ(ddm_GetValue(0x10e, rec_.dm(), rec_.pd(), &type, &size, &value), DDM_E_FAIL);
  EXPECT_EQ(ddm_SetValue(0x10e, rec_.dm(), rec_.pd(), DDMT_WORD, 2, &colour), DDM_E_FAIL);
  // If this took the count below zero, the next ddm_AccessInit would not be seen as the first user
  // and would not load the library.
  ddm_AccessEnd();  // one too many changes nothing

  // A new first user loads it again and looks the entry points up anew.
  ASSERT_TRUE(ddm_AccessInit(module_));
  EXPECT_EQ(ddm_GetValue(0x10e, rec_.dm(), rec_.pd(), &type, &size, &value), DDM_OK);
  ddm_AccessEnd();
  EXPECT_EQ(library(), nullptr);
}

// Each layer reports the missing library in its own way: the ddm functions with DDM_E_FAIL,
// CoreDDM_GetValueEx with DDM_VALUE_ERROR, ctl_SetDDMValue with -1. ctl_GetDDMValue answers 0,
// which a caller cannot tell from a stored zero.
TEST_F(AccessBinding, MissingLibraryMakesEveryAccessFail) {
  std::filesystem::remove(plat_HostPath((std::u16string(kDriverDir) + u"\\ombrmon.dll").c_str()));
  EXPECT_FALSE(ddm_AccessInit(module_));
  WORD type = 0;
  DWORD size = 0, value = 0;
  EXPECT_EQ(ddm_GetValue(0x007, rec_.dm(), rec_.pd(), &type, &size, &value), DDM_E_FAIL);
  EXPECT_EQ(ddm_SetValue(0x007, rec_.dm(), rec_.pd(), DDMT_SHORT, 2, &value), DDM_E_FAIL);
  EXPECT_EQ(CoreDDM_GetValueEx(rec_.dm(), rec_.pd(), 0x007, DDMT_SHORT), DDM_VALUE_ERROR);
  EXPECT_EQ(ctl_GetDDMValue(rec_.dm(), rec_.pd(), 0x007, DDMT_SHORT), 0u);
  EXPECT_EQ(ctl_SetDDMValue(rec_.dm(), rec_.pd(), 0x007, DDMT_SHORT, 1), -1);
  // A failed ddm_AccessInit still counts as a user, so it needs its end too; otherwise the count
  // would carry over into later tests in the same process.
  ddm_AccessEnd();
}

// TRUE from ddm_AccessInit does not prove that a library is loaded: a second caller is only
// counted, and no load is tried even though its module handle is valid. Both calls need an end,
// the failed one included.
TEST_F(AccessBinding, NullModuleIsCountedButLoadsNothing) {
  EXPECT_FALSE(ddm_AccessInit(nullptr));
  EXPECT_TRUE(ddm_AccessInit(module_));  // the count was already taken
  EXPECT_EQ(library(), nullptr);
  ddm_AccessEnd();
  ddm_AccessEnd();
}

// The rest reads and writes through the accessor linked in.
class SettingsAccess : public ::testing::Test {
 protected:
  // The switch lies outside the fixture object, so TearDown has to turn it off again; otherwise
  // later tests that expect ddm_AccessInit to load the library would start with the linked
  // accessor selected.
  void SetUp() override { ddm_AccessUseLinked(TRUE); }
  void TearDown() override { ddm_AccessUseLinked(FALSE); }
  // GoogleTest builds a new fixture object for each test, so settings written in one test do not
  // reach the next.
  ombrtest::SettingsRecords rec_;
};

// For these types the value received is an address inside the records, not a copy, so it is good
// only as long as the caller's buffers are.
TEST_F(SettingsAccess, TextsAndFontBlocksArriveAsPointersIntoTheCallersBuffers) {
  ASSERT_EQ(rec_.setText(0x129, u"TOP"), DDM_OK);
  ASSERT_EQ(rec_.setText(0x703, u"Document"), DDM_OK);
  ASSERT_EQ(rec_.setText(0x1401, u"Owner"), DDM_OK);
  struct Case {
    WORD id;
    const BYTE* expected;
    DWORD size;
    WORD type;
  };
  // Sizes are in bytes and include the terminating zero: "TOP" is four 16-bit units, so 8;
  // "Document" is nine, so 18; an empty text still takes 2. Non-device offsets count from
  // YNLDEVMODE_NONDEV_OFFSET within the DEVMODE.
  const Case cases[] = {
      {0x129, rec_.dm() + 382, 8, DDMT_STRING},
      {0x703, rec_.dm() + YNLDEVMODE_NONDEV_OFFSET + 4, 18, DDMT_STRING},
      {0x1401, rec_.pd() + 18, 12, DDMT_STRING},
      {0x130, rec_.dm() + 588, DDM_LOGFONT_SIZE, DDMT_LOGFONT},
      {0x705, rec_.dm() + YNLDEVMODE_NONDEV_OFFSET + 264, 2, DDMT_STRING},  // empty
  };
  for (const Case& c : cases) {
    WORD type = 0;
    DWORD size = 0;
    // Null again in every round, so a call that wrote nothing could not pass with the address from
    // the round before.
    const BYTE* pointer = nullptr;
    ASSERT_EQ(ddm_GetValue(c.id, rec_.dm(), rec_.pd(), &type, &size, &pointer), DDM_OK) << std::hex << c.id;
    EXPECT_EQ(pointer, c.expected) << std::hex << c.id;
    EXPECT_EQ(size, c.size) << std::hex << c.id;
    EXPECT_EQ(type, c.type);
  }
  // A pointer handed out can be written back as it is.
  WORD type;
  DWORD size;
  const WCHAR* text = nullptr;
  ASSERT_EQ(ddm_GetValue(0x703, rec_.dm(), rec_.pd(), &type, &size, &text), DDM_OK);
  // The setter takes the address of the pointer variable, the same form the getter fills in, and
  // the size reported by the read serves as the size of the write.
  EXPECT_EQ(ddm_SetValue(0x718, rec_.dm(), rec_.pd(), DDMT_STRING, size, &text), DDM_OK);
  EXPECT_EQ(rec_.getText(0x718), u"Document");
}

TEST_F(SettingsAccess, SizedBuffersRefuseWhatLiesBeyondThem) {
  // Exactly as large as the caller's buffer, so that a read or write past it
  // is caught by the address sanitizer too.
  auto driverPart = std::make_unique<BYTE[]>(YNLDEVMODE_DEVICE_SIZE);
  std::memset(driverPart.get(), 0, YNLDEVMODE_DEVICE_SIZE);
  BYTE* dm = driverPart.get();
  WORD type = 0;
  DWORD size = 0, value = 0;
  const WCHAR* text = u"x";
  const DWORD one = 1;
  // Non-device identifiers: refused both ways.
  for (WORD id : {0x701, 0x703, 0x728, 0x746}) {
    // The list includes both ends of the non-device group, 0x701 and 0x746. The printer data is
    // present, so the refusal comes from the DEVMODE size alone.
    EXPECT_EQ(ddm_GetValueSized(id, dm, YNLDEVMODE_DEVICE_SIZE, rec_.pd(), &type, &size, &value), DDM_E_FAIL);
  }
  EXPECT_EQ(ddm_SetValueSized(0x703, dm, YNLDEVMODE_DEVICE_SIZE, rec_.pd(), DDMT_STRING, 4, &text),
            DDM_E_FAIL);
  EXPECT_EQ(ddm_SetValueSized(0x746, dm, YNLDEVMODE_DEVICE_SIZE, rec_.pd(), DDMT_BYTE, 1, &one), DDM_E_FAIL);
  // Private and public settings and printer data are fine.
  EXPECT_EQ(ddm_SetValueSized(0x140, dm, YNLDEVMODE_DEVICE_SIZE, rec_.pd(), DDMT_WORD, 2, &one), DDM_OK);
  EXPECT_EQ(ddm_GetValueSized(0x1ce, dm, YNLDEVMODE_DEVICE_SIZE, rec_.pd(), &type, &size, &value), DDM_OK);
  EXPECT_EQ(ddm_GetValueSized(0x1401, dm, YNLDEVMODE_DEVICE_SIZE, rec_.pd(), &type, &size, &text), DDM_OK);
  // Unknown identifiers keep the accessor's own answer.
  EXPECT_EQ(ddm_GetValueSized(0x1000, dm, YNLDEVMODE_DEVICE_SIZE, rec_.pd(), &type, &size, &value),
            DDM_E_NOGROUP);

  // A bare public DEVMODE: only the public fields inside it.
  auto publicPart = std::make_unique<BYTE[]>(YNLDEVMODE_PUBLIC_SIZE);
  std::memset(publicPart.get(), 0, YNLDEVMODE_PUBLIC_SIZE);
  // From here dm has only the public part, and the calls pass null for the printer data, which
  // public settings do not need.
  dm = publicPart.get();
  EXPECT_EQ(ddm_GetValueSized(0x007, dm, YNLDEVMODE_PUBLIC_SIZE, nullptr, &type, &size, &value), DDM_OK);
  EXPECT_EQ(ddm_GetValueSized(0x019, dm, YNLDEVMODE_PUBLIC_SIZE, nullptr, &type, &size, &value), DDM_OK);
  EXPECT_EQ(ddm_GetValueSized(0x10e, dm, YNLDEVMODE_PUBLIC_SIZE, nullptr, &type, &size, &value), DDM_E_FAIL);
  // 0x00e is a pair of 16-bit fields at bytes 90 to 92 and 96 to 98, so it needs 98 bytes. With 97
  // the second field is cut by one byte and the whole read is refused. The buffer is the same in
  // both calls; the size argument decides.
  EXPECT_EQ(ddm_GetValueSized(0x00e, dm, 97, nullptr, &type, &size, &value), DDM_E_FAIL);
  EXPECT_EQ(ddm_GetValueSized(0x00e, dm, 98, nullptr, &type, &size, &value), DDM_OK);
  EXPECT_EQ(ddm_GetValueSized(0x013, dm, 165, nullptr, &type, &size, &value), DDM_E_FAIL);
}

TEST_F(SettingsAccess, UnavailableSettingsReadAsZeroOfTheirWidth) {
  struct Case {
    WORD id;
    WORD colourMode;  // 0x10e
    WORD icmMode;     // 0x125
    WORD outputKind;  // 0x10f
    bool available;
  };
  // The same setting appears with different modes to show what switches it. 0x123 reads as zero in
  // colour mode 1 with ICM mode 2, as stored in colour mode 0 with ICM mode 2, and as zero again
  // with ICM mode 3. 0x51b follows the output kind instead: stored value for 8, zero for 7.
  const Case cases[] = {
      {0x123, 1, 2, 0, false}, {0x123, 0, 2, 0, true},  {0x123, 0, 3, 0, false}, {0x123, 2, 4, 0, true},
      {0x111, 1, 4, 0, true},  {0x111, 0, 1, 0, false}, {0x117, 1, 2, 0, false}, {0x11e, 1, 2, 0, true},
      {0x517, 0, 0, 0, false}, {0x518, 0, 4, 0, true},  {0x525, 1, 0, 0, false}, {0x525, 0, 0, 0, true},
      {0x526, 1, 0, 0, true},  {0x526, 0, 0, 0, false}, {0x51c, 2, 0, 0, false}, {0x51f, 1, 0, 0, true},
      {0x188, 1, 0, 0, false}, {0x190, 0, 0, 0, true},  {0x1c6, 1, 0, 0, true},  {0x1c6, 3, 0, 0, false},
      {0x51b, 0, 0, 8, true},  {0x51b, 0, 0, 7, false}, {0x107, 1, 0, 0, true},
  };
  for (const Case& c : cases) {
    ombrtest::SettingsRecords rec;
    ASSERT_EQ(rec.set(0x10e, c.colourMode), DDM_OK);
    ASSERT_EQ(rec.set(0x125, c.icmMode), DDM_OK);
    ASSERT_EQ(rec.set(0x10f, c.outputKind), DDM_OK);
    // The pattern has bits set in each byte, so a narrower setting still stores something other
    // than zero.
    ASSERT_EQ(rec.set(c.id, 0x5A5A5A5A), DDM_OK) << std::hex << c.id;
    const DWORD stored = rec.get(c.id);
    // A stored zero would make the available and unavailable cases look alike, so the case stops
    // here.
    ASSERT_NE(stored, 0u);
    EXPECT_EQ(CoreDDM_GetValueEx(rec.dm(), rec.pd(), c.id, DDMT_DWORD), c.available ? stored : 0u)
        << std::hex << c.id << " colour " << c.colourMode << " icm " << c.icmMode;
  }
}

// An unavailable setting is not an error: the call succeeds and still reports the real type and
// size. Only the value is replaced, and the record keeps what was stored.
TEST_F(SettingsAccess, UnavailableValueOverwritesOnlyItsWidth) {
  ASSERT_EQ(rec_.set(0x10e, 0), DDM_OK);
  ASSERT_EQ(rec_.set(0x1c6, 0x42), DDM_OK);  // a byte, available only in colour mode 1
  WORD type = 0;
  DWORD size = 0;
  // The fill pattern shows which bytes were written: clearing one byte of 0xAAAAAAAA leaves
  // 0xAAAAAA00, so the three bytes above it were not touched.
  DWORD value = 0xAAAAAAAA;
  EXPECT_EQ(CoreDDM_GetValue(0x1c6, rec_.dm(), rec_.pd(), &type, &size, &value), COREDDM_OK);
  EXPECT_EQ(value, 0xAAAAAA00u);
  EXPECT_EQ(type, DDMT_BYTE);
  EXPECT_EQ(size, 1u);
  // A text reads as a null pointer.
  ASSERT_EQ(rec_.setText(0x728, u"monitor.icm"), DDM_OK);
  // Starts as a valid address, so the null seen afterwards must have been written by the call.
  const void* text = rec_.dm();
  EXPECT_EQ(CoreDDM_GetValue(0x728, rec_.dm(), rec_.pd(), &type, &size, &text), COREDDM_OK);
  EXPECT_EQ(text, nullptr);
  // Changing the ICM mode is enough to bring the text back at its place in the record, since
  // hiding it did not erase it.
  ASSERT_EQ(rec_.set(0x125, 2), DDM_OK);
  EXPECT_EQ(CoreDDM_GetValue(0x728, rec_.dm(), rec_.pd(), &type, &size, &text), COREDDM_OK);
  EXPECT_EQ(text, rec_.dm() + YNLDEVMODE_NONDEV_OFFSET + 2636);
}

TEST_F(SettingsAccess, ValidValueRules) {
  // 0x15a keeps its stored 7 throughout; only 0x014 changes. At 300 the effective value is 0, at
  // 600 it is 7.
  ASSERT_EQ(rec_.set(0x15a, 7), DDM_OK);
  ASSERT_EQ(rec_.set(0x014, 300), DDM_OK);
  EXPECT_EQ(CoreDDM_GetValueEx(rec_.dm(), rec_.pd(), 0x15a, DDMT_BYTE), 0u);
  ASSERT_EQ(rec_.set(0x014, 600), DDM_OK);
  EXPECT_EQ(CoreDDM_GetValueEx(rec_.dm(), rec_.pd(), 0x15a, DDMT_BYTE), 7u);

  ASSERT_EQ(rec_.set(0x200d, 0x01000000), DDM_OK);
  EXPECT_EQ(CoreDDM_GetValueEx(rec_.dm(), rec_.pd(), 0x200d, DDMT_DWORD), 0x01000000u);
  // 0x200d lies in the printer data but 0x150 in the DEVMODE, so the effective value depends on
  // both records.
  ASSERT_EQ(rec_.set(0x150, 1), DDM_OK);
  EXPECT_EQ(CoreDDM_GetValueEx(rec_.dm(), rec_.pd(), 0x200d, DDMT_DWORD), 0x01010802u);
  // Without a DEVMODE the override cannot be read: the value stays as stored.
  EXPECT_EQ(CoreDDM_GetValueEx(nullptr, rec_.pd(), 0x200d, DDMT_DWORD), 0x01000000u);
}

TEST_F(SettingsAccess, EffectiveValueFailures) {
  WORD type;
  DWORD size, value;
  EXPECT_EQ(CoreDDM_GetValue(0x007, rec_.dm(), rec_.pd(), nullptr, &size, &value), COREDDM_ERROR);
  EXPECT_EQ(CoreDDM_GetValue(0x007, rec_.dm(), rec_.pd(), &type, nullptr, &value), COREDDM_ERROR);
  EXPECT_EQ(CoreDDM_GetValue(0x007, rec_.dm(), rec_.pd(), &type, &size, nullptr), COREDDM_ERROR);
  // The Ex form returns the value itself and has no separate status, so failure shows as the
  // reserved result DDM_VALUE_ERROR.
  EXPECT_EQ(CoreDDM_GetValueEx(rec_.dm(), rec_.pd(), 0x121, DDMT_WORD), DDM_VALUE_ERROR);
  // Printer data alone is enough for a printer-data setting.
  ASSERT_EQ(rec_.set(0x1403, 7), DDM_OK);
  EXPECT_EQ(CoreDDM_GetValueEx(nullptr, rec_.pd(), 0x1403, DDMT_WORD), 7u);
}

TEST_F(SettingsAccess, ControlReadsCheckTheExpectedWidth) {
  // Each stored value differs from zero, so a 0 read below means a refusal and not the setting's
  // content.
  ASSERT_EQ(rec_.set(0x107, 0x1234), DDM_OK);
  ASSERT_EQ(rec_.set(0x1c0, 0x56), DDM_OK);
  ASSERT_EQ(rec_.set(0x505, 1), DDM_OK);
  ASSERT_EQ(rec_.setText(0x12b, u"Header"), DDM_OK);
  EXPECT_EQ(ctl_GetDDMValue(rec_.dm(), rec_.pd(), 0x107, DDMT_WORD), 0x1234u);
  // CoreDDM_GetValueEx widens narrower settings when asked for a DWORD; this wrapper wants the
  // setting's own width and answers 0 otherwise.
  EXPECT_EQ(ctl_GetDDMValue(rec_.dm(), rec_.pd(), 0x107, DDMT_DWORD), 0u);  // a 16-bit setting
  EXPECT_EQ(ctl_GetDDMValue(rec_.dm(), rec_.pd(), 0x1c0, DDMT_BYTE), 0x56u);
  EXPECT_EQ(ctl_GetDDMValue(rec_.dm(), rec_.pd(), 0x505, DDMT_BOOL), 1u);
  EXPECT_EQ(ctl_GetDDMValue(rec_.dm(), rec_.pd(), 0x107, DDMT_INT), 0u);  // not a type it reads
  EXPECT_EQ(ctl_GetDDMValue(nullptr, rec_.pd(), 0x107, DDMT_WORD), 0u);
  // A text comes back as an address carried in a DWORD_PTR, here byte 448 of the caller's DEVMODE,
  // so it must not be cut to 32 bits.
  const DWORD_PTR text = ctl_GetDDMValue(rec_.dm(), rec_.pd(), 0x12b, DDMT_STRING);
  EXPECT_EQ(text, reinterpret_cast<DWORD_PTR>(rec_.dm() + 448));
}

TEST_F(SettingsAccess, WrappersWriteBooleansAndTextsWithTheSizeTheAccessorChecks) {
  // A Boolean stored as a whole 32-bit field (0x1430) and a text (0x129).
  EXPECT_EQ(ctl_SetDDMValue(rec_.dm(), rec_.pd(), 0x1430, DDMT_BOOL, 1), 0);
  EXPECT_EQ(rec_.get(0x1430), 1u);
  const WCHAR* stamp = u"CONFIDENTIAL";
  // Here the text pointer itself is the value argument, while CoreDDM_SetValue below takes the
  // address of a pointer.
  EXPECT_EQ(ctl_SetDDMValue(rec_.dm(), rec_.pd(), 0x129, DDMT_STRING, reinterpret_cast<DWORD_PTR>(stamp)), 0);
  EXPECT_EQ(rec_.getText(0x129), u"CONFIDENTIAL");

  // A Boolean is handed over as a 16-bit variable even where the stored field is 32 bits wide;
  // reading four bytes from this address would run past it.
  const WORD on = 1;
  EXPECT_EQ(CoreDDM_SetValue(rec_.dm(), rec_.pd(), 0x1431, DDMT_BOOL, &on), DDM_OK);
  EXPECT_EQ(rec_.get(0x1431), 1u);
  EXPECT_EQ(CoreDDM_SetValue(rec_.dm(), rec_.pd(), 0x506, DDMT_BOOL, &on), DDM_OK);  // a flag
  EXPECT_EQ(rec_.get(0x506), 1u);
  const WCHAR* name = u"Fax 2";
  EXPECT_EQ(CoreDDM_SetValue(rec_.dm(), rec_.pd(), 0x70e, DDMT_STRING, &name), DDM_OK);
  EXPECT_EQ(rec_.getText(0x70e), u"Fax 2");
  const int32_t weight = 700;
  EXPECT_EQ(CoreDDM_SetValue(rec_.dm(), rec_.pd(), 0x133, DDMT_INT, &weight), DDM_OK);
  EXPECT_EQ(rec_.get(0x133), 700u);
  const WORD quality = 600;
  EXPECT_EQ(CoreDDM_SetValue(rec_.dm(), rec_.pd(), 0x014, DDMT_SHORT, &quality), DDM_OK);
  const BYTE fold = 3;
  EXPECT_EQ(CoreDDM_SetValue(rec_.dm(), rec_.pd(), 0x1c0, DDMT_BYTE, &fold), DDM_OK);
  EXPECT_EQ(rec_.get(0x1c0), 3u);
}

TEST_F(SettingsAccess, RefusedControlWritesAreReportedAndChangeNothing) {
  // A known text is stored first, so that a partial or truncated write would show up in the later
  // comparisons.
  ASSERT_EQ(rec_.setText(0x70d, u"ok"), DDM_OK);
  const WCHAR* tooLong = u"ABCDEFGHIJ";  // 0x70d holds 10 bytes: four characters
  EXPECT_EQ(ctl_SetDDMValue(rec_.dm(), rec_.pd(), 0x70d, DDMT_STRING, reinterpret_cast<DWORD_PTR>(tooLong)),
            -1);
  EXPECT_EQ(rec_.getText(0x70d), u"ok");
  EXPECT_EQ(ctl_SetDDMValue(rec_.dm(), rec_.pd(), 0x70d, DDMT_STRING, 0), -1);  // no text
  EXPECT_EQ(ctl_SetDDMValue(rec_.dm(), rec_.pd(), 0x1c0, DDMT_WORD, 1), -1);    // a plain byte
  // The same setting and type are accepted by CoreDDM_SetValue in the test above, so the limit
  // belongs to the control wrapper.
  EXPECT_EQ(ctl_SetDDMValue(rec_.dm(), rec_.pd(), 0x133, DDMT_INT, 1), -1);     // not a type it writes
  EXPECT_EQ(ctl_SetDDMValue(nullptr, rec_.pd(), 0x007, DDMT_SHORT, 1), -1);
  // The same write as the line before but with a DEVMODE, which shows that the null pointer caused
  // that refusal.
  EXPECT_EQ(ctl_SetDDMValue(rec_.dm(), rec_.pd(), 0x007, DDMT_SHORT, 2), 0);
  const WCHAR* tooLongToo = u"ABCDEFGHIJ";
  // CoreDDM_SetValue passes on the reason, DDM_E_LENGTH: ten characters and the terminator need 22
  // bytes, and the field has 10. The control wrapper reports only -1.
  EXPECT_EQ(CoreDDM_SetValue(rec_.dm(), rec_.pd(), 0x70d, DDMT_STRING, &tooLongToo), DDM_E_LENGTH);
  EXPECT_EQ(rec_.getText(0x70d), u"ok");
}

TEST_F(SettingsAccess, FavouriteComparison) {
  ombrtest::SettingsRecords other;
  // 1 means the two sides match; 0 means that they differ or could not be read.
  EXPECT_EQ(ddm_CompFavoriteDevmode(rec_.dm(), other.dm(), rec_.pd()), 1);

  struct Case {
    WORD id;
    DWORD value;
    bool compared;
  };
  // Flag 0x501 + n is bit n of 0x104, so 0x50f is 0x4000 and 0x506 to 0x508 are 0x20, 0x40 and
  // 0x80; together they make 0x40E0.
  const Case cases[] = {
      {0x007, 2, true},
      {0x00c, 3, true},
      {0x017, 2, true},
      {0x014, 600, false},
      {0x101, 9, false},
      {0x104, 0x40E0, false},  // only skipped flags: 0x50f and the stamp flags
                               // 0x506-0x508
      {0x1ce, 1, true},        // flag 0x541
      {0x50f, 1, false},
      {0x16d, 1, false},
      {0x10e, 1, true},
      {0x505, 1, true},
      {0x1cf, 1, false},
      {0x702, 5, true},
      {0x70a, 5, false},
      {0x745, 1, false},
      {0x1403, 1, false},
      {0x140, 2, false},  // a stamp setting, no stamp text
      {0x507, 1, false},
  };
  for (const Case& c : cases) {
    // Both sides start alike and only b gets the one changed setting, so a result of 0 can come
    // from that setting alone.
    ombrtest::SettingsRecords a, b;
    ASSERT_EQ(b.set(c.id, c.value), DDM_OK) << std::hex << c.id;
    if (c.id == 0x1403) {
      // Printer data is shared by both sides and never compared.
      EXPECT_EQ(ddm_CompFavoriteDevmode(a.dm(), b.dm(), b.pd()), 1);
      continue;
    }
    EXPECT_EQ(ddm_CompFavoriteDevmode(a.dm(), b.dm(), a.pd()), c.compared ? 0 : 1) << std::hex << c.id;
  }

  // The device name is not compared.
  ombrtest::SettingsRecords a, b;
  ASSERT_EQ(b.setText(0x001, u"Printer 2"), DDM_OK);
  EXPECT_EQ(ddm_CompFavoriteDevmode(a.dm(), b.dm(), a.pd()), 1);

  // With a stamp text on either side, the stamp settings count.
  ASSERT_EQ(a.setText(0x129, u"DRAFT"), DDM_OK);
  EXPECT_EQ(ddm_CompFavoriteDevmode(a.dm(), b.dm(), a.pd()), 0);
  ASSERT_EQ(b.setText(0x129, u"DRAFT"), DDM_OK);
  EXPECT_EQ(ddm_CompFavoriteDevmode(a.dm(), b.dm(), a.pd()), 1);
  // The stamp font counts once a stamp text is present: a change in one member is enough for a
  // difference while both texts are equal.
  ASSERT_EQ(b.set(0x134, 1), DDM_OK);  // italic, a member of the stamp font
  EXPECT_EQ(ddm_CompFavoriteDevmode(a.dm(), b.dm(), a.pd()), 0);
  ASSERT_EQ(a.set(0x134, 1), DDM_OK);
  EXPECT_EQ(ddm_CompFavoriteDevmode(a.dm(), b.dm(), a.pd()), 1);
  ASSERT_EQ(b.setText(0x129, u"DRAFT2"), DDM_OK);
  EXPECT_EQ(ddm_CompFavoriteDevmode(a.dm(), b.dm(), a.pd()), 0);
  // A read error (stamp escapement and orientation apart) answers 0.
  ASSERT_EQ(b.setText(0x129, u"DRAFT"), DDM_OK);
  // Both sides get the same 90 and the texts agree again, so the 0 below comes from the failed
  // read and not from a difference.
  ASSERT_EQ(b.set(0x136, 90), DDM_OK);
  ASSERT_EQ(a.set(0x136, 90), DDM_OK);
  EXPECT_EQ(ddm_CompFavoriteDevmode(a.dm(), b.dm(), a.pd()), 0);
}

TEST(SettingsStampIds, Ranges) {
  // Both ends of each stamp range are tried here, and the next line tries the neighbours just
  // outside: 0x129 to 0x140, 0x506 to 0x508, and 0x740 to 0x741.
  for (WORD id : {0x129, 0x130, 0x140, 0x506, 0x508, 0x740, 0x741}) EXPECT_EQ(ddm_IsStampDdmId(id), 1) << id;
  for (WORD id : {0x128, 0x141, 0x505, 0x509, 0x73f, 0x742, 0}) EXPECT_EQ(ddm_IsStampDdmId(id), 0) << id;
}

}  // namespace
