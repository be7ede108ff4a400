// The printer and file layer.
#include "drvio.h"

#include <gtest/gtest.h>

#include "output_fixture.h"

namespace ombrtest {
namespace {

using DrvioTest = OutputTest;

// A handle passed in comes back unchanged, and a successful close leaves the job "spooling",
// because the engine that started the job also ends it. For a null handle the ordinary close
// answers -1 but the forced close answers 0.
TEST_F(DrvioTest, TheEnginesJobIsUsedAsItIs) {
  HANDLE h = startEngineJob();
  EXPECT_EQ(drvio_printer_open(h, nullptr, u"Doc", 0), h);
  EXPECT_EQ(drvio_printer_close(h, TRUE), 0);
  EXPECT_EQ(drvio_printer_close(nullptr, TRUE), -1);
  EXPECT_EQ(plat_GetJobs("Printer").at(0).state, "spooling");
  EXPECT_EQ(drvio_printer_force_close(nullptr, TRUE), 0);
}

TEST_F(DrvioTest, PrinterWriteOfNothingMakesNoCall) {
  HANDLE h = startEngineJob();
  // Starts at 7 so that the 0 expected below proves the call stored a count.
  DWORD written = 7;
  EXPECT_TRUE(drvio_printer_write(h, nullptr, 0, &written));
  EXPECT_EQ(written, 0u);
  EXPECT_TRUE(plat_GetJobs("Printer").at(0).writes.empty());
  EXPECT_FALSE(drvio_printer_write(nullptr, "x", 1, &written));
}

TEST_F(DrvioTest, FilesOpenByModeWithoutSharing) {
  HANDLE f = drvio_file_open(u"C:\\a.bin", 0);
  ASSERT_NE(f, INVALID_HANDLE_VALUE);
  DWORD n = 0;
  EXPECT_TRUE(drvio_file_write(f, "hello", 5, &n));
  EXPECT_EQ(n, 5u);
  EXPECT_EQ(drvio_file_open(u"C:\\a.bin", 0), INVALID_HANDLE_VALUE);  // no sharing
  EXPECT_EQ(drvio_file_close(f), 0);
  // Mode 0 keeps the contents, mode 1 empties the file, mode 2 reads only.
  f = drvio_file_open(u"C:\\a.bin", DRVIO_FILE_READONLY);
  ASSERT_NE(f, INVALID_HANDLE_VALUE);
  EXPECT_EQ(drvio_file_seekLast(f, 0), 5);
  EXPECT_FALSE(drvio_file_write(f, "x", 1, &n));
  // n still held 5 from the first write, so 0 here shows that a refused write resets the count.
  EXPECT_EQ(n, 0u);
  char buf[8] = {};
  EXPECT_EQ(drvio_file_seekSet(f, 1), 1);
  EXPECT_TRUE(drvio_file_read(f, buf, 4, &n));
  EXPECT_EQ(std::string(buf, n), "ello");
  // The offset counts from the end: 5 - 2 = 3. A position before the start is refused with -1.
  EXPECT_EQ(drvio_file_seekLast(f, -2), 3);
  EXPECT_EQ(drvio_file_seekSet(f, -1), -1);
  drvio_file_close(f);
  f = drvio_file_open(u"C:\\a.bin", DRVIO_FILE_CREATE);
  EXPECT_EQ(drvio_file_seekLast(f, 0), 0);
  drvio_file_close(f);
  EXPECT_EQ(drvio_file_open(nullptr, 0), INVALID_HANDLE_VALUE);
  EXPECT_EQ(drvio_file_close(INVALID_HANDLE_VALUE), -1);
}

}  // namespace
}  // namespace ombrtest
