/*
 * Exercises the chunked printer-data store and the spooler information helpers on a freshly
 * installed printer. Records are written through the save function, then single values are
 * inspected or altered with direct spooler calls before the record is read back or deleted. The
 * stored length decides how many parts a read or delete visits, so changing it or one part is
 * enough to imitate a damaged record. Injected write and allocation failures cover the remaining
 * exits.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "machine_fixture.h"
#include "plat/control.h"
#include "printerdata/printerdata.h"

namespace {

// The tests share h_, opened with all access because saving and deleting need administering rights
// on the printer.
class Chunked : public ombrtest::MachineTest {
 protected:
  void SetUp() override {
    MachineTest::SetUp();
    PlatPrinterSetup s{};
    s.name = "P1";
    s.dataFile = "model.ddd";
    ASSERT_TRUE(plat_InstallPrinter(&s));
    PRINTER_DEFAULTSW d{nullptr, nullptr, PRINTER_ALL_ACCESS};
    ASSERT_TRUE(OpenPrinterW((LPWSTR)u"P1", &h_, &d));
  }
  void TearDown() override {
    ClosePrinter(h_);
    MachineTest::TearDown();
  }
  // The bytes run 7, 38, 69 and so on and repeat after 256, so data shifted by less than that
  // fails the comparison.
  static std::vector<BYTE> pattern(size_t n) {
    std::vector<BYTE> v(n);
    for (size_t i = 0; i < n; ++i) v[i] = (BYTE)(i * 31 + 7);
    return v;
  }
  // Length of a stored value, -1 when it is absent.
  long stored(const std::u16string& name) {
    DWORD type = 0, needed = 0;
    // Asking with no buffer makes the spooler report the needed length; ERROR_MORE_DATA is thus
    // the usual answer for a value that exists.
    DWORD r = GetPrinterDataW(h_, (LPWSTR)name.c_str(), &type, nullptr, 0, &needed);
    return r == ERROR_MORE_DATA || r == ERROR_SUCCESS ? (long)needed : -1;
  }
  DWORD storedSize(const std::u16string& name) {
    DWORD type = 0, needed = 0, v = 0;
    EXPECT_EQ(GetPrinterDataW(h_, (LPWSTR)name.c_str(), &type, (LPBYTE)&v, 4, &needed), (DWORD)ERROR_SUCCESS);
    EXPECT_EQ(type, (DWORD)REG_DWORD);
    return v;
  }
  HANDLE h_ = nullptr;
};

// The sizes sit around the part limit: 768 fills one part, 769 needs a second one of 1 byte, and
// 4492 takes five full parts (3840 bytes) plus 652.
TEST_F(Chunked, RecordsAreSplitIntoPartsOfAtMost768Bytes) {
  struct Case {
    DWORD size;
    std::vector<long> parts;
  };
  for (const Case& c : {Case{768, {768}}, Case{769, {768, 1}}, Case{4492, {768, 768, 768, 768, 768, 652}}}) {
    SCOPED_TRACE(c.size);
    auto data = pattern(c.size);
    ASSERT_TRUE(qmSavePrinterDataToRegistry(h_, data.data(), c.size, PD_KIND_PRINTERDATA, 0));
    EXPECT_EQ(storedSize(u"PrinterDataSize"), c.size);
    // The name is built from a single digit, which suffices for up to nine parts.
    for (size_t i = 0; i < c.parts.size(); ++i)
      EXPECT_EQ(stored(u"PrinterData" + std::u16string(1, (char16_t)(u'1' + i))), c.parts[i]);
    EXPECT_EQ(stored(u"PrinterData7"), -1);

    // Read back into a new buffer and into the caller's.
    DWORD size = 0;
    LPVOID own = nullptr;
    // The capacity of 0 does not matter here, as the function allocates the buffer from the stored
    // length.
    ASSERT_TRUE(qmGetPrinterDataFromRegistry(h_, &size, PD_KIND_PRINTERDATA, 0, &own, FALSE));
    EXPECT_EQ(size, c.size);
    EXPECT_EQ(std::vector<BYTE>((BYTE*)own, (BYTE*)own + size), data);
    GlobalFree(own);
    std::vector<BYTE> mine(PD_BLOCK_SIZE);
    LPVOID p = mine.data();
    ASSERT_TRUE(qmGetPrinterDataFromRegistry(h_, &size, PD_KIND_PRINTERDATA, PD_BLOCK_SIZE, &p, TRUE));
    EXPECT_EQ(p, mine.data());
    EXPECT_TRUE(std::equal(data.begin(), data.end(), mine.begin()));
    // A save does not remove higher-numbered parts of an earlier, longer record, so each case
    // deletes its own before the next.
    ASSERT_TRUE(qmDeleatePrinterData(h_, PD_KIND_PRINTERDATA));
  }
  // Each kind has its own names.
  auto data = pattern(10);
  ASSERT_TRUE(qmSavePrinterDataToRegistry(h_, data.data(), 10, PD_KIND_FONTSUBTABLE, 0));
  EXPECT_EQ(storedSize(u"FontSubTableSize"), 10u);
  ASSERT_TRUE(qmSavePrinterDataToRegistry(h_, data.data(), 10, PD_KIND_PAPERMARGIN, 0));
  EXPECT_EQ(stored(u"PaperMarginArray1"), 10);
}

// 99 parts hold 99 * 768 = 76032 bytes; one byte more needs a hundredth part and is refused. The
// count is checked before the length is written, so a refused save leaves no trace.
TEST_F(Chunked, AHundredPartsAreRefusedBothWays) {
  auto big = pattern(76033);
  EXPECT_FALSE(qmSavePrinterDataToRegistry(h_, big.data(), 76033, PD_KIND_USERSETTINGINFO, 0));
  EXPECT_EQ(stored(u"UserSettingInfoSize"), -1);  // nothing written
  ASSERT_TRUE(qmSavePrinterDataToRegistry(h_, big.data(), 76032, PD_KIND_USERSETTINGINFO, 0));  // 99 parts
  EXPECT_EQ(stored(u"UserSettingInfo99"), 768);

  // A stored length that needs 100 parts is not read, nor deleted.
  DWORD claimed = 76033;
  ASSERT_EQ(SetPrinterDataW(h_, (LPWSTR)u"UserSettingInfoSize", REG_DWORD, (LPBYTE)&claimed, 4),
            (DWORD)ERROR_SUCCESS);
  DWORD size = 0;
  LPVOID own = nullptr;
  EXPECT_FALSE(qmGetPrinterDataFromRegistry(h_, &size, PD_KIND_USERSETTINGINFO, 0, &own, FALSE));
  EXPECT_EQ(own, nullptr);
  // The refusal comes before the first part is deleted, so the record stays in the store.
  EXPECT_FALSE(qmDeleatePrinterData(h_, PD_KIND_USERSETTINGINFO));
}

TEST_F(Chunked, StoredRecordsNeverOverrunTheCallersBuffer) {
  auto data = pattern(4492);
  ASSERT_TRUE(qmSavePrinterDataToRegistry(h_, data.data(), 4492, PD_KIND_PRINTERDATA, 0));
  // The 64 extra bytes act as a guard zone: any write past the 4492 bytes changes their 0xEE.
  std::vector<BYTE> room(4492 + 64, 0xEE);
  LPVOID p = room.data();
  DWORD size = 0;
  // A buffer smaller than the stored length is refused before any copy.
  EXPECT_FALSE(qmGetPrinterDataFromRegistry(h_, &size, PD_KIND_PRINTERDATA, 4491, &p, TRUE));
  EXPECT_EQ(room[0], 0xEE);

  // A part stored longer than its place: refused, nothing beyond the room.
  auto longer = pattern(800);
  ASSERT_EQ(SetPrinterDataW(h_, (LPWSTR)u"PrinterData6", REG_BINARY, longer.data(), 800),
            (DWORD)ERROR_SUCCESS);
  // Part 6 has room for 652 bytes, so the spooler refuses the stored 800. The five parts before it
  // have already been copied, which is why only the guard zone is checked.
  EXPECT_FALSE(qmGetPrinterDataFromRegistry(h_, &size, PD_KIND_PRINTERDATA, 4492, &p, TRUE));
  for (size_t i = 4492; i < room.size(); ++i) ASSERT_EQ(room[i], 0xEE) << i;
  // A part stored shorter, or missing: refused; an own buffer is not handed out.
  ASSERT_EQ(SetPrinterDataW(h_, (LPWSTR)u"PrinterData6", REG_BINARY, longer.data(), 600),
            (DWORD)ERROR_SUCCESS);
  LPVOID own = nullptr;
  // The 600 stored bytes fit, so the spooler read succeeds; the comparison with the expected 652
  // rejects them. The buffer allocated for the read is freed and null is returned.
  EXPECT_FALSE(qmGetPrinterDataFromRegistry(h_, &size, PD_KIND_PRINTERDATA, 0, &own, FALSE));
  EXPECT_EQ(own, nullptr);
  ASSERT_EQ(DeletePrinterDataW(h_, (LPWSTR)u"PrinterData3"), (DWORD)ERROR_SUCCESS);
  EXPECT_FALSE(qmGetPrinterDataFromRegistry(h_, &size, PD_KIND_PRINTERDATA, 0, &own, FALSE));
  EXPECT_EQ(own, nullptr);
  // Deleting still clears what is left, the missing part included.
  EXPECT_TRUE(qmDeleatePrinterData(h_, PD_KIND_PRINTERDATA));
  for (auto n : {u"PrinterDataSize", u"PrinterData1", u"PrinterData6"}) EXPECT_EQ(stored(n), -1);
}

TEST_F(Chunked, DeleteAndFailureAnswers) {
  EXPECT_TRUE(qmDeleatePrinterData(h_, PD_KIND_PRINTERDATA));  // no size value: 1
  // A stored length of 0 differs from a missing one: deleting then fails instead of reporting that
  // nothing was there.
  DWORD zero = 0;
  ASSERT_EQ(SetPrinterDataW(h_, (LPWSTR)u"PrinterDataSize", REG_DWORD, (LPBYTE)&zero, 4),
            (DWORD)ERROR_SUCCESS);
  EXPECT_FALSE(qmDeleatePrinterData(h_, PD_KIND_PRINTERDATA));  // stored size 0: 0
  DWORD size = 0;
  LPVOID own = nullptr;
  EXPECT_FALSE(qmGetPrinterDataFromRegistry(h_, &size, PD_KIND_PRINTERDATA, 0, &own, FALSE));

  auto data = pattern(2000);
  EXPECT_FALSE(qmSavePrinterDataToRegistry(nullptr, data.data(), 2000, PD_KIND_PRINTERDATA, 0));
  EXPECT_FALSE(qmSavePrinterDataToRegistry(h_, data.data(), 0, PD_KIND_PRINTERDATA, 0));
  // Kinds run from 0 to 4 and index the table of base names, so the values just outside must be
  // turned away first.
  EXPECT_FALSE(qmSavePrinterDataToRegistry(h_, data.data(), 2000, 5, 0));
  EXPECT_FALSE(qmSavePrinterDataToRegistry(h_, data.data(), 2000, -1, 0));
  // The third write (the second part) fails: the whole save fails.
  plat_FailPrinterDataSetAfter(3);
  EXPECT_FALSE(qmSavePrinterDataToRegistry(h_, data.data(), 2000, PD_KIND_SYSTTFONTLIST, 0));
  // Nothing is rolled back: the length and the first part remain. A later read of this record
  // fails at the missing second part.
  EXPECT_EQ(stored(u"SysTTFontList1"), 768);
  EXPECT_EQ(stored(u"SysTTFontList3"), -1);

  // A handle without administering rights cannot write.
  HANDLE user = nullptr;
  ASSERT_TRUE(OpenPrinterW((LPWSTR)u"P1", &user, nullptr));
  // Fails on the very first write, that of the length value.
  EXPECT_FALSE(qmSavePrinterDataToRegistry(user, data.data(), 2000, PD_KIND_PRINTERDATA, 0));
  ClosePrinter(user);
}

TEST_F(Chunked, InformationHelpersHandOutNewBuffers) {
  auto* p2 = (PRINTER_INFO_2W*)MyGetPrinter(h_, 2);
  ASSERT_NE(p2, nullptr);
  // The name is read while the block is still held; the caller then frees what the helper
  // returned.
  EXPECT_EQ(std::u16string(p2->pPrinterName), u"P1");
  GlobalFree(p2);
  EXPECT_EQ(MyGetPrinter(h_, 7), nullptr);
  EXPECT_EQ(MyGetPrinter(nullptr, 2), nullptr);
  auto* d3 = (DRIVER_INFO_3W*)MyGetPrinterDriver(h_, 3);
  ASSERT_NE(d3, nullptr);
  EXPECT_EQ(std::u16string(d3->pDataFile), u"C:\\WINDOWS\\system32\\spool\\drivers\\w32x86\\3\\model.ddd");
  GlobalFree(d3);
  // The next allocation fails, and the helper must answer null rather than a partly filled block.
  plat_FailAllocationAfter(1);
  EXPECT_EQ(MyGetPrinter(h_, 2), nullptr);
}

}  // namespace
