// The kernel engine services: tagged memory, semaphores, the device's
// printer, data modules and their resources, code pages and EngMulDiv.
#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "machine_fixture.h"
#include "plat/control.h"
#include "plat/engine_build.h"
#include "plat/engine_km_build.h"
#include "plat/win.h"

namespace {

// Each test starts with one installed printer, opened with full access in SetUp. The tests that
// check for leaks read a live count first and compare against it at the end, so blocks or modules
// the fixture already holds do not matter.
class EngineKm : public ombrtest::MachineTest {
 protected:
  void SetUp() override {
    MachineTest::SetUp();
    std::string ddd = root_ + "/model.ddd";
    // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
    // file before the printer setup names it for copying.
    std::ofstream(ddd) << "device data";
    // The list ends with a null pointer. It borrows the characters of ddd, so the string must stay
    // unchanged until the install call returns.
    const char* copies[] = {ddd.c_str(), nullptr};
    PlatPrinterSetup s{};
    s.name = "NT4 Printer";
    s.driverVersion = 2;
    s.dataFile = "model.ddd";
    s.copyFiles = copies;
    ASSERT_TRUE(plat_InstallPrinter(&s));
    PRINTER_DEFAULTSW d{nullptr, nullptr, PRINTER_ALL_ACCESS};
    ASSERT_TRUE(OpenPrinterW((LPWSTR)u"NT4 Printer", &printer_, &d));
  }
  void TearDown() override {
    // TearDown also runs when an assertion in SetUp stopped it early, so the handle may still be
    // null. It is closed before the base class takes the machine down.
    if (printer_) ClosePrinter(printer_);
    MachineTest::TearDown();
  }
  HANDLE printer_ = nullptr;
};

TEST_F(EngineKm, MemoryIsCountedPerTagAndZeroFilledOnRequest) {
  const ULONG a = plat_EngTag("Dpsh"), b = plat_EngTag("Dpsm");
  // The tag packs its characters in little-endian order: 'D' 0x44, 'p' 0x70, 's' 0x73, 'h' 0x68.
  EXPECT_EQ(a, 0x68737044u);  // 'D' in the lowest byte
  // Tag 0 counts the blocks of all tags together, so this figure is used only as a baseline.
  size_t before = plat_EngLiveMemBlocks(0);
  auto* p = (BYTE*)EngAllocMem(FL_ZERO_MEMORY, 64, a);
  void* q = EngAllocMem(0, 8, b);
  ASSERT_TRUE(p && q);
  EXPECT_EQ((uintptr_t)p % alignof(std::max_align_t), 0u);
  for (int i = 0; i < 64; ++i) ASSERT_EQ(p[i], 0);
  EXPECT_EQ(plat_EngLiveMemBlocks(a), 1u);
  EXPECT_EQ(plat_EngLiveMemBlocks(b), 1u);
  EXPECT_EQ(plat_EngLiveMemBlocks(0), before + 2);
  EngFreeMem(p);
  EngFreeMem(nullptr);
  int stranger = 0;
  EngFreeMem(&stranger);  // not the engine's: left alone
  EXPECT_EQ(plat_EngLiveMemBlocks(a), 0u);
  EngFreeMem(q);
  EXPECT_EQ(plat_EngLiveMemBlocks(0), before);

  // With 1 the very next allocation fails. The call with 0 ends the injected failure before
  // teardown.
  plat_FailAllocationAfter(1);
  EXPECT_EQ(EngAllocMem(0, 8, a), nullptr);
  plat_FailAllocationAfter(0);
}

// Each value is set through one interface and read through the other, in both directions, which
// shows that the two share one slot.
TEST_F(EngineKm, LastErrorIsTheThreadsSlot) {
  EngSetLastError(119);
  EXPECT_EQ(GetLastError(), 119u);
  SetLastError(87);
  EXPECT_EQ(EngGetLastError(), 87u);
}

TEST_F(EngineKm, SemaphoresLockRecursivelyAndExcludeOtherThreads) {
  size_t before = plat_EngLiveSemaphores();
  HSEMAPHORE s = EngCreateSemaphore();
  ASSERT_NE(s, nullptr);
  EXPECT_LE((uintptr_t)s, 0xFFFFFFFFu);
  EngAcquireSemaphore(s);
  EngAcquireSemaphore(s);
  // A plain int is enough here: both threads touch it while holding the semaphore, except for the
  // last read, which follows the join.
  int counter = 0;
  std::thread t([&] {
    EngAcquireSemaphore(s);
    counter = 2;
    EngReleaseSemaphore(s);
  });
  counter = 1;
  // The semaphore was acquired twice, so this release only lowers the depth from 2 to 1. The other
  // thread stays blocked and the counter must still read 1. The second release lets it in.
  EngReleaseSemaphore(s);
  EXPECT_EQ(counter, 1);
  EngReleaseSemaphore(s);
  // The thread must be finished before the semaphore is deleted, since it still has to release it.
  t.join();
  EXPECT_EQ(counter, 2);
  EXPECT_EQ(plat_EngLiveSemaphores(), before + 1);
  EngDeleteSemaphore(s);
  EXPECT_EQ(plat_EngLiveSemaphores(), before);
}

TEST_F(EngineKm, TheDevicesPrinterNamesItsFilesAndAnswersDataAndForms) {
  DRVENABLEDATA ded{DDI_DRIVER_VERSION_NT4, 0, nullptr};
  HDEV hdev = plat_EngCreateDevice(&ded);
  ASSERT_NE(hdev, nullptr);
  // A device has no driver name until a printer is attached to it. Attaching null further down
  // takes the data file name away again.
  EXPECT_EQ(EngGetDriverName(hdev), nullptr);
  ASSERT_TRUE(plat_EngSetDevicePrinter(hdev, printer_));
  std::u16string dir = u"C:\\WINDOWS\\system32\\spool\\drivers\\w32x86\\2\\";
  ASSERT_NE(EngGetDriverName(hdev), nullptr);
  EXPECT_EQ(std::u16string(EngGetDriverName(hdev)), dir + u"ombrkm4.dll");
  EXPECT_EQ(std::u16string(EngGetPrinterDataFileName(hdev)), dir + u"model.ddd");

  DWORD v = 0x12345678, type = 0, needed = 0;
  ASSERT_EQ(SetPrinterDataW(printer_, (LPWSTR)u"Value", REG_BINARY, (BYTE*)&v, 4), 0u);
  BYTE small[2];
  // A 2-byte buffer cannot hold the 4-byte value, so the call fails but still reports the size to
  // ask for.
  EXPECT_EQ(EngGetPrinterData(printer_, (LPWSTR)u"Value", &type, small, 2, &needed), (DWORD)ERROR_MORE_DATA);
  EXPECT_EQ(needed, 4u);
  DWORD got = 0;
  EXPECT_EQ(EngGetPrinterData(printer_, (LPWSTR)u"Value", &type, (BYTE*)&got, 4, &needed), 0u);
  EXPECT_EQ(got, v);
  EXPECT_EQ(type, (DWORD)REG_BINARY);

  DWORD count = 0;
  // The first call passes no buffer and only learns the size. The second passes a buffer of
  // exactly that many bytes.
  EXPECT_FALSE(EngEnumForms(printer_, 1, nullptr, 0, &needed, &count));
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_INSUFFICIENT_BUFFER);
  std::vector<BYTE> forms(needed);
  ASSERT_TRUE(EngEnumForms(printer_, 1, forms.data(), needed, &needed, &count));
  ASSERT_GT(count, 0u);
  EXPECT_NE(((FORM_INFO_1W*)forms.data())->pName, nullptr);

  EXPECT_TRUE(plat_EngSetDevicePrinter(hdev, nullptr));
  EXPECT_EQ(EngGetPrinterDataFileName(hdev), nullptr);
  plat_EngDeleteDevice(hdev);
  // The handle is dead after the delete, so attaching a printer to it must be refused.
  EXPECT_FALSE(plat_EngSetDevicePrinter(hdev, printer_));
}

TEST_F(EngineKm, PrinterWritesGoIntoTheJobWithTheSpoolersFaults) {
  DOC_INFO_1W di{(LPWSTR)u"Doc", nullptr, (LPWSTR)u"RAW"};
  ASSERT_NE(StartDocPrinterW(printer_, 1, (BYTE*)&di), 0u);
  DWORD written = 0;
  EXPECT_TRUE(EngWritePrinter(printer_, (void*)"abc", 3, &written));
  EXPECT_EQ(written, 3u);
  // The fault hits the next write. The two bytes of "de" must not reach the job, which ends up
  // holding the three bytes written before.
  plat_FailPrinterWriteAfter(1, PLAT_WRITE_FAIL, 0, ERROR_PRINT_CANCELLED);
  EXPECT_FALSE(EngWritePrinter(printer_, (void*)"de", 2, &written));
  EXPECT_TRUE(EndDocPrinter(printer_));
  auto jobs = plat_GetJobs("NT4 Printer");
  ASSERT_EQ(jobs.size(), 1u);
  EXPECT_EQ(std::string(jobs[0].data.begin(), jobs[0].data.end()), "abc");
}

TEST_F(EngineKm, ModulesLoadBySystemRootAndMapTheirBytes) {
  size_t before = plat_EngLiveModules();
  // The result is ignored because the directory may already exist.
  CreateDirectoryW(u"C:\\Windows\\system32", nullptr);
  HANDLE f =
      CreateFileW(u"C:\\Windows\\system32\\sw.cfg", GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  ASSERT_NE(f, INVALID_HANDLE_VALUE);
  DWORD w = 0;
  WriteFile(f, "LOG=0x1F", 8, &w, nullptr);
  CloseHandle(f);
  EXPECT_EQ(EngLoadModule((LPWSTR)u"\\SystemRoot\\system32\\missing.cfg"), nullptr);
  HANDLE m = EngLoadModule((LPWSTR)u"\\SystemRoot\\system32\\sw.cfg");
  ASSERT_NE(m, nullptr);
  ULONG size = 0;
  auto* view = (const char*)EngMapModule(m, &size);
  ASSERT_NE(view, nullptr);
  // The file holds exactly 8 bytes and no terminator, so the string has to be built from the
  // reported size.
  EXPECT_EQ(std::string(view, size), "LOG=0x1F");
  EXPECT_EQ(EngFindResource(m, 1, 6, &size), nullptr);  // no resources in a text file
  EXPECT_EQ(plat_EngLiveModules(), before + 1);
  EngFreeModule(m);
  EXPECT_EQ(EngMapModule(m, &size), nullptr);
  EXPECT_EQ(plat_EngLiveModules(), before);
}

TEST_F(EngineKm, ResourcesOfADataModuleAreFound) {
  // The built deliverable carries its own string table.
  std::u16string dir = u"C:\\WINDOWS\\system32\\spool\\drivers\\w32x86\\2";
  ASSERT_TRUE(plat_InstallDriverFiles(dir.c_str(), ombrtest::buildDir().c_str()));
  std::u16string path = dir + u"\\ombrkm4.dll";
  HANDLE m = EngLoadModule(path.data());
  ASSERT_NE(m, nullptr);
  ULONG size = 0;
  // String 32767 sits in block 2048.
  const BYTE* block = (const BYTE*)EngFindResource(m, 32767 / 16 + 1, 6, &size);
  ASSERT_NE(block, nullptr);
  // A string block holds 16 entries, each starting with a 2-byte length, so even a block of empty
  // strings takes 32 bytes.
  EXPECT_GE(size, 32u);
  // Block 5 would hold strings 64 to 79, which the module does not have.
  EXPECT_EQ(EngFindResource(m, 5, 6, &size), nullptr);
  size_t modules = plat_LoadedModuleCount();
  EngFreeModule(m);
  EXPECT_EQ(plat_LoadedModuleCount(), modules - 1);
}

TEST_F(EngineKm, CodePagesConvertInBytes) {
  USHORT oem = 0, ansi = 0;
  EngGetCurrentCodePage(&oem, &ansi);
  EXPECT_EQ(ansi, GetACP());
  WCHAR wide[8] = {};
  char text[] = "Abc";
  // Buffer sizes and results for wide text are in bytes: 3 characters give 6. The zeroed arrays
  // supply the terminators, since neither call is given one to convert.
  EXPECT_EQ(EngMultiByteToWideChar(1252, wide, sizeof wide, text, 3), 6);
  EXPECT_EQ(std::u16string(wide), u"Abc");
  char back[8] = {};
  EXPECT_EQ(EngWideCharToMultiByte(1252, wide, 6, back, sizeof back), 3);
  EXPECT_STREQ(back, "Abc");
  EXPECT_EQ(EngMultiByteToWideChar(1252, nullptr, 8, text, 3), -1);
}

TEST_F(EngineKm, MulDivRoundsAndRefusesWhatDoesNotFit) {
  EXPECT_EQ(EngMulDiv(10, 3, 4), 8);  // 7.5
  EXPECT_EQ(EngMulDiv(-10, 3, 4), -8);
  EXPECT_EQ(EngMulDiv(7, 1, 3), 2);
  // The product 2 * INT_MAX overflows 32 bits but the quotient fits, so the intermediate result
  // must be wider. With 4 in its place the quotient is 4294967294, which does not fit and gives
  // -1, as does a zero divisor.
  EXPECT_EQ(EngMulDiv(INT_MAX, 2, 2), INT_MAX);
  EXPECT_EQ(EngMulDiv(INT_MAX, 4, 2), -1);
  EXPECT_EQ(EngMulDiv(5, 5, 0), -1);
}

}  // namespace
