// The stored non-device record and the fax command of a recipient.
#include "nondev/nondev.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "dddquery/testsupport/model_fixture.h"
#include "machine_fixture.h"
#include "settings/ddm_access.h"
#include "settings/ddm_layout.h"
#include "userstore/userstore.h"
#include "util/chainlist.h"

namespace {

// The tag with its terminator fills the 16 bytes of szTag. The entries stay zeroed, so a test that
// cares about an entry's contents must write them itself.
std::vector<BYTE> faxList(WORD count) {
  std::vector<BYTE> list(FaxAddressSize(count));
  FaxAddressHeader h{};
  std::memcpy(h.szTag, u"DFAX001", 16);
  h.wCount = count;
  std::memcpy(list.data(), &h, sizeof h);
  return list;
}

// The length must be below the field size so that the terminator fits too: a field of 21 holds 20
// characters. The assertion returns from this helper alone, so the calling test carries on with
// the field unchanged.
void setText(WCHAR* field, size_t chars, const std::u16string& text) {
  ASSERT_LT(text.size(), chars);
  std::memcpy(field, text.c_str(), (text.size() + 1) * sizeof(WCHAR));
}

// A refused command comes back as "(failed)", while *length still shows what GetFANUString
// reported, so callers check both.
std::string fanu(const FaxAddressEntry& e, const FaxPrefixInfo& p, INT* length) {
  char buf[256] = {};
  if (!GetFANUString(&e, &p, sizeof buf, buf, length)) return "(failed)";
  return buf;
}

// Returns 0 when the file cannot be opened, so a missing file fails a size comparison just as an
// empty one does.
DWORD fileSize(LPCWSTR name) {
  HANDLE f = CreateFileW(name, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                         nullptr);
  if (f == INVALID_HANDLE_VALUE) return 0;
  DWORD size = GetFileSize(f, nullptr);
  CloseHandle(f);
  return size;
}

class NonDevTest : public ombrtest::MachineTest {};

TEST_F(NonDevTest, RecordSizesAndLoading) {
  // The two buffers start out different, so the later equality can hold only if the load copied
  // the block.
  std::vector<BYTE> block(NONDEV_BLOCK_SIZE, 0x5A), back(NONDEV_BLOCK_SIZE);
  LPCWSTR file = u"C:\\nondev.dat";
  ASSERT_TRUE(nonDev_SaveNonDevDat(nullptr, file, 2, nullptr, 0, block.data()));
  // 24 bytes of header plus the 3816-byte block.
  EXPECT_EQ(fileSize(file), 3840u);
  EXPECT_TRUE(nonDev_LoadNonDevDat(nullptr, file, 2, nullptr, back.data()));
  EXPECT_EQ(back, block);

  std::vector<BYTE> two = faxList(2);
  ASSERT_TRUE(nonDev_SaveNonDevDat(nullptr, file, 2, two.data(), (DWORD)two.size(), block.data()));
  // The longer record replaces the first one in the same file: 3840 + 1442 + 2 * 742 = 6766.
  EXPECT_EQ(fileSize(file), 6766u);
  // Recipients present but not asked for: the load fails.
  EXPECT_FALSE(nonDev_LoadNonDevDat(nullptr, file, 2, nullptr, back.data()));
  BYTE* list = nullptr;
  ASSERT_TRUE(nonDev_LoadNonDevDat(nullptr, file, 2, &list, back.data()));
  EXPECT_EQ(std::memcmp(list, two.data(), two.size()), 0);
  DeleteFaxAddressInfo(list);
  // A list whose size does not match its count is refused.
  EXPECT_FALSE(nonDev_SaveNonDevDat(nullptr, file, 2, two.data(), (DWORD)two.size() - 1, block.data()));
  // The 9 is a marker: the refused call must reset the count to 0 and not leave it as it was.
  WORD count = 9;
  EXPECT_EQ(CreateFaxAddressInfoFromMem(nullptr, 0, (DWORD)two.size() - 1, two.data(), &count), nullptr);
  EXPECT_EQ(count, 0);
}

// Runs with linked access switched on, for tests that need the defaults of an installed printer
// model. The switch outlives a single test object, so it has to be turned off again in TearDown.
class NonDevDefaultsTest : public dddqtest::ModelTest {
 protected:
  void SetUp() override {
    ModelTest::SetUp();
    ddm_AccessUseLinked(TRUE);
  }
  void TearDown() override {
    ddm_AccessUseLinked(FALSE);
    ModelTest::TearDown();
  }
};

TEST_F(NonDevDefaultsTest, DefaultsAreTheNonDevicePartOfADefaultDevmode) {
  HANDLE printer = install("C35", "ombrc35.ddd", {sample("ombrc35.ddd")});
  std::vector<BYTE> block(NONDEV_BLOCK_SIZE, 0xEE);
  ASSERT_TRUE(nonDev_SetDefaultData(printer, block.data()));
  // This holds as soon as one byte differs from the 0xEE fill. It shows that the block was written
  // to, not which defaults it received.
  EXPECT_NE(std::count(block.begin(), block.end(), (BYTE)0xEE), (long)block.size());
  EXPECT_FALSE(nonDev_SetDefaultData(nullptr, block.data()));
}

// ---- Printer data and the per-user store --------------------------------------------

class NonDevStoreTest : public NonDevDefaultsTest {
 protected:
  // Two handles to the same printer are needed: user_ comes from the install and serves to show
  // what ordinary access may do, while printer_ is opened with full access for writing printer
  // data.
  void SetUp() override {
    NonDevDefaultsTest::SetUp();
    user_ = install("C35", "ombrc35.ddd", {sample("ombrc35.ddd")});
    // Printer data is written through a handle with full access.
    PRINTER_DEFAULTSW all{nullptr, nullptr, PRINTER_ALL_ACCESS};
    ASSERT_TRUE(OpenPrinterW((LPWSTR)u"C35", &printer_, &all));
    // Gives neighbouring bytes different values, so a block stored or read one byte off does not
    // compare equal. The value wraps at 256: index 37 gives 259, stored as 3.
    for (size_t i = 0; i < block_.size(); ++i) block_[i] = (BYTE)(i * 7);
  }
  // The handle is closed before the base class takes down the environment it was opened in.
  void TearDown() override {
    ClosePrinter(printer_);
    NonDevDefaultsTest::TearDown();
  }
  // Writes a raw printer data value without going through the module, which lets tests store
  // records that nonDev_SaveNonDevDat would not produce.
  void putData(const std::u16string& name, DWORD type, const void* data, DWORD size) {
    ASSERT_EQ(SetPrinterDataW(printer_, (LPWSTR)name.c_str(), type, (LPBYTE)data, size),
              (DWORD)ERROR_SUCCESS);
  }
  void putSize(const std::u16string& name, DWORD size) { putData(name, REG_DWORD, &size, sizeof size); }
  // The result of the read is not checked: v starts at 0, so a value that is absent reads as 0.
  DWORD storedSize(const std::u16string& name) {
    DWORD v = 0, type = 0, needed = 0;
    GetPrinterDataW(printer_, (LPWSTR)name.c_str(), &type, (LPBYTE)&v, sizeof v, &needed);
    return v;
  }
  // A record of the stored layout: header, block, optional list.
  std::vector<BYTE> record(const std::vector<BYTE>& list) {
    // Offsets follow NonDevDatHeader: tag at 0, version at 16, block size at 20, block at 24. A
    // list, if given, starts at 3840.
    std::vector<BYTE> r(24 + block_.size() + list.size());
    std::memcpy(r.data(), u"NDEV001", 16);
    DWORD version = NONDEV_VERSION, size = NONDEV_BLOCK_SIZE;
    std::memcpy(r.data() + 16, &version, 4);
    std::memcpy(r.data() + 20, &size, 4);
    std::memcpy(r.data() + 24, block_.data(), block_.size());
    if (!list.empty()) std::memcpy(r.data() + 24 + block_.size(), list.data(), list.size());
    return r;
  }
  // Stores `bytes` as the printer's chunked "N_Dev" with the given size value.
  void putPrinterRecord(const std::vector<BYTE>& bytes, DWORD sizeValue) {
    // The size value is passed separately from the bytes so that a test can make the two disagree.
    putSize(u"N_DevSize", sizeValue);
    // Parts are numbered from 1 with a single digit, which covers nine parts or 6912 bytes; the
    // largest record used here, 6766 bytes, needs all nine. Parts left by an earlier, longer
    // record are not deleted, so the size value alone tells where the current record ends.
    for (size_t i = 0, part = 1; i < bytes.size(); i += 768, ++part) {
      size_t n = std::min<size_t>(768, bytes.size() - i);
      putData(u"N_Dev" + std::u16string(1, u'0' + (char16_t)part), REG_BINARY, bytes.data() + i, (DWORD)n);
    }
  }

  HANDLE user_ = nullptr, printer_ = nullptr;
  // The size is passed in parentheses because braces would make it an element of the vector and
  // not its length. block_ is what tests save, back_ is what they load into.
  std::vector<BYTE> block_ = std::vector<BYTE>(NONDEV_BLOCK_SIZE);
  std::vector<BYTE> back_ = std::vector<BYTE>(NONDEV_BLOCK_SIZE);
};

TEST_F(NonDevStoreTest, PrinterDataRoundTripInParts) {
  ASSERT_TRUE(nonDev_SaveNonDevDat(printer_, nullptr, NONDEV_PLACE_PRINTER, nullptr, 0, block_.data()));
  EXPECT_EQ(storedSize(u"N_DevSize"), 3840u);
  // Any user reads it; only an administrator's handle writes it.
  ASSERT_TRUE(nonDev_LoadNonDevDat(user_, nullptr, NONDEV_PLACE_PRINTER, nullptr, back_.data()));
  EXPECT_EQ(back_, block_);
  EXPECT_FALSE(nonDev_SaveNonDevDat(user_, nullptr, NONDEV_PLACE_PRINTER, nullptr, 0, block_.data()));

  std::vector<BYTE> two = faxList(2);
  // Marks a byte inside the second entry's number, at offset 6029 of the whole record and so in
  // its eighth part. The comparison after loading then covers more than zeros near the end of the
  // list.
  two[FAX_HEADER_SIZE + FAX_ENTRY_SIZE + 5] = 0x77;
  ASSERT_TRUE(nonDev_SaveNonDevDat(printer_, nullptr, NONDEV_PLACE_PRINTER, two.data(), (DWORD)two.size(),
                                   block_.data()));
  EXPECT_EQ(storedSize(u"N_DevSize"), 6766u);
  BYTE* list = nullptr;
  ASSERT_TRUE(nonDev_LoadNonDevDat(printer_, nullptr, NONDEV_PLACE_PRINTER, &list, back_.data()));
  EXPECT_EQ(std::memcmp(list, two.data(), two.size()), 0);
  DeleteFaxAddressInfo(list);
  // No printer and no file, or a place that is neither store: nothing happens.
  EXPECT_FALSE(nonDev_SaveNonDevDat(nullptr, nullptr, NONDEV_PLACE_PRINTER, nullptr, 0, block_.data()));
  EXPECT_FALSE(nonDev_SaveNonDevDat(printer_, nullptr, 7, nullptr, 0, block_.data()));
  EXPECT_FALSE(nonDev_LoadNonDevDat(printer_, nullptr, 7, nullptr, back_.data()));
  // 100 parts are refused: a list of 100 recipients does not fit printer data.
  std::vector<BYTE> many = faxList(100);
  // The record would be 3840 + 1442 + 100 * 742 = 79482 bytes, or 104 parts of 768, while 99 parts
  // hold 76032.
  EXPECT_FALSE(nonDev_SaveNonDevDat(printer_, nullptr, NONDEV_PLACE_PRINTER, many.data(), (DWORD)many.size(),
                                    block_.data()));
}

TEST_F(NonDevStoreTest, BadPrinterDataRecordsAreRefused) {
  const std::vector<BYTE> good = record({});
  std::vector<BYTE> wrongTag = good;
  wrongTag[0] = 'X';
  std::vector<BYTE> hugeBlock = good;
  // Chosen so that 32-bit arithmetic wraps: 0xFFFFFFF0 + 24 gives 8, which would look like a
  // record that fits. The loader has to refuse it all the same.
  const DWORD huge = 0xFFFFFFF0u;
  std::memcpy(hugeBlock.data() + 20, &huge, 4);
  std::vector<BYTE> lyingCount = record(faxList(2));
  // This is the low byte of wCount, 16 bytes into the list. Three recipients need 3668 bytes, but
  // the list has 2926.
  lyingCount[24 + NONDEV_BLOCK_SIZE + 16] = 3;  // says three, holds two
  // Ends just before dwBlockSize. Its case stores a matching size value of 20, so the short header
  // is the defect being tested.
  std::vector<BYTE> headerOnly(good.begin(), good.begin() + 20);
  // Each case names its defect, the bytes to store, the size value to store beside them, and
  // whether the load asks for a recipient list. The value 76033 is 99 * 768 + 1, the first size
  // that needs 100 parts.
  struct Case {
    const char* what;
    std::vector<BYTE> bytes;
    DWORD sizeValue;
    bool askList;
  } cases[] = {
      {"size value larger than the parts", good, 3841, false},
      {"size value smaller than the parts", good, 3839, false},
      {"size value zero", good, 0, false},
      {"size value of 100 parts", good, 76033, false},
      {"shorter than a header", headerOnly, 20, false},
      {"wrong tag", wrongTag, 3840, false},
      {"block size past the record", hugeBlock, 3840, false},
      {"recipients not asked for", record(faxList(2)), 6766, false},
      {"no recipients where asked for", good, 3840, true},
      {"count that does not match the list", lyingCount, 6766, true},
  };
  for (const Case& c : cases) {
    putPrinterRecord(c.bytes, c.sizeValue);
    BYTE* list = nullptr;
    // Refilled for each case, so a write by one failed load cannot be hidden by, or blamed on,
    // another case.
    std::fill(back_.begin(), back_.end(), 0xA5);
    EXPECT_FALSE(nonDev_LoadNonDevDat(printer_, nullptr, NONDEV_PLACE_PRINTER, c.askList ? &list : nullptr,
                                      back_.data()))
        << c.what;
    EXPECT_EQ(list, nullptr) << c.what;
    // A failed load leaves the caller's block as it was.
    EXPECT_EQ(back_, std::vector<BYTE>(NONDEV_BLOCK_SIZE, 0xA5)) << c.what;
  }
  // A size value of two bytes and a missing part are refused too.
  putPrinterRecord(good, 3840);
  // The number is right for the record but is stored as two bytes of binary data, so it is the
  // form of the value that gets refused.
  WORD shortSize = 3840;
  putData(u"N_DevSize", REG_BINARY, &shortSize, sizeof shortSize);
  EXPECT_FALSE(nonDev_LoadNonDevDat(printer_, nullptr, NONDEV_PLACE_PRINTER, nullptr, back_.data()));
  // Puts back a valid size value and all parts, so that the part deleted next, bytes 1536 to 2303
  // of the record, is the one thing wrong.
  putPrinterRecord(good, 3840);
  ASSERT_EQ(DeletePrinterDataW(printer_, (LPWSTR)u"N_Dev3"), (DWORD)ERROR_SUCCESS);
  EXPECT_FALSE(nonDev_LoadNonDevDat(printer_, nullptr, NONDEV_PLACE_PRINTER, nullptr, back_.data()));
}

// The per-user place keeps the record as one "N_Dev" value and not in parts. A size value that
// disagrees with it in either direction must fail the load.
TEST_F(NonDevStoreTest, PerUserRoundTripAndLyingSizes) {
  std::vector<BYTE> one = faxList(1);
  ASSERT_TRUE(nonDev_SaveNonDevDat(printer_, nullptr, NONDEV_PLACE_USER, one.data(), (DWORD)one.size(),
                                   block_.data()));
  DWORD size = 0;
  // LoadCurrentUserData reports success as 0, whereas SaveCurrentUserData returns a true value;
  // mixing up the two conventions would invert a check.
  ASSERT_EQ(LoadCurrentUserData(printer_, &size, sizeof size, REG_DWORD, nullptr, u"N_DevSize"), 0);
  EXPECT_EQ(size, 3840u + 1442 + 742);
  BYTE* list = nullptr;
  ASSERT_TRUE(nonDev_LoadNonDevDat(printer_, nullptr, NONDEV_PLACE_USER, &list, back_.data()));
  EXPECT_EQ(back_, block_);
  EXPECT_EQ(std::memcmp(list, one.data(), one.size()), 0);
  DeleteFaxAddressInfo(list);

  const std::vector<BYTE> good = record({});
  // One below and one above the real 3840, then both ends of the DWORD range.
  for (DWORD sizeValue : {3839u, 3841u, 0u, 0xFFFFFFFFu}) {
    ASSERT_TRUE(SaveCurrentUserData(printer_, &sizeValue, 4, REG_DWORD, nullptr, u"N_DevSize"));
    ASSERT_TRUE(
        SaveCurrentUserData(printer_, good.data(), (DWORD)good.size(), REG_BINARY, nullptr, u"N_Dev"));
    EXPECT_FALSE(nonDev_LoadNonDevDat(printer_, nullptr, NONDEV_PLACE_USER, nullptr, back_.data()))
        << sizeValue;
  }
  // The same bytes load once the size value is exact, which shows that the refusals above came
  // from the size value and not from the record.
  DWORD exact = (DWORD)good.size();
  ASSERT_TRUE(SaveCurrentUserData(printer_, &exact, 4, REG_DWORD, nullptr, u"N_DevSize"));
  EXPECT_TRUE(nonDev_LoadNonDevDat(printer_, nullptr, NONDEV_PLACE_USER, nullptr, back_.data()));
}

TEST_F(NonDevStoreTest, FaxSendListFromPrinterData) {
  WORD count = 9;
  // Passing no memory makes the call look in the printer data, which has no "FaxSendList" yet.
  EXPECT_EQ(CreateFaxAddressInfoFromMem(printer_, 0, 0, nullptr, &count), nullptr);
  BYTE* raw = nullptr;
  DWORD rawSize = 0;
  EXPECT_FALSE(LoadFaxAddressDataToRegistry(printer_, &raw, &rawSize));

  std::vector<BYTE> two = faxList(2);
  // 2926 bytes make four parts: three of 768 and a last one of 622.
  putSize(u"FaxSendListSize", (DWORD)two.size());
  for (size_t i = 0, part = 1; i < two.size(); i += 768, ++part)
    putData(u"FaxSendList" + std::u16string(1, u'0' + (char16_t)part), REG_BINARY, two.data() + i,
            (DWORD)std::min<size_t>(768, two.size() - i));
  ASSERT_TRUE(LoadFaxAddressDataToRegistry(printer_, &raw, &rawSize));
  EXPECT_EQ(rawSize, two.size());
  EXPECT_EQ(std::memcmp(raw, two.data(), two.size()), 0);
  // The raw buffer is a plain global block owned by the caller. The list made below is released
  // through DeleteFaxAddressInfo instead.
  GlobalFree(raw);
  BYTE* list = CreateFaxAddressInfoFromMem(printer_, 0, 0, nullptr, &count);
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(count, 2);
  DeleteFaxAddressInfo(list);
  // The stored count claims a recipient more than the list holds.
  two[16] = 3;
  // The count lies within the first 768 bytes, so rewriting part 1 is enough. The size value stays
  // at 2926, which fits two recipients but not three.
  putData(u"FaxSendList1", REG_BINARY, two.data(), 768);
  EXPECT_EQ(CreateFaxAddressInfoFromMem(printer_, 0, 0, nullptr, &count), nullptr);
}

// ---- The property sheet's list ---------------------------------------------------

FaxAddressEntry* newEntry(const std::u16string& number) {
  // GPTR zeroes the block, so fields other than the number read as 0 or empty. The copy below has
  // no length check: the number must stay under 129 characters. Whoever owns the list frees the
  // entry.
  auto* e = (FaxAddressEntry*)GlobalAlloc(GPTR, sizeof(FaxAddressEntry));
  std::memcpy(e->szNumber, number.c_str(), (number.size() + 1) * sizeof(WCHAR));
  return e;
}

// Frees the entries first, since destroying the chain list beforehand would lose the pointers to
// them. The walk moves on by its cursor, not by the data pointer that was just freed.
void freeList(FaxDataList* list) {
  ChainListNode* cursor = nullptr;
  for (LPVOID d = uiComChainListSeqSearchStart(list->pEntries, &cursor); d;
       d = uiComChainListSeqSearchNext(cursor, &cursor))
    GlobalFree(d);
  uiComChainListDestroy(&list->pEntries);
}

TEST_F(NonDevStoreTest, InMemoryListKeepsItsOrderThroughAFile) {
  FaxDataList list{};
  std::memcpy(list.szFirst, u"Sales", 12);
  list.pEntries = uiComChainListCreate();
  // Each entry goes in at the head, so the chain reads 333, 222, 111. Saving reverses that to 111,
  // 222, 333, and loading adds the entries in stored order, which brings back 333, 222, 111.
  for (const char16_t* n : {u"111", u"222", u"333"}) uiComChainListAdd(list.pEntries, 0, 0, newEntry(n));
  LPCWSTR file = u"C:\\fax.dat";
  ASSERT_TRUE(uiNonDev_SaveNonDevDat(printer_, file, 0, &list, block_.data()));
  EXPECT_EQ(fileSize(file), 3840u + 1442 + 3 * 742);
  // The stored list is oldest first.
  BYTE* stored = nullptr;
  ASSERT_TRUE(nonDev_LoadNonDevDat(nullptr, file, 0, &stored, back_.data()));
  FaxAddressEntry e;
  ASSERT_TRUE(GetFaxAddressData(stored, 0, &e));
  EXPECT_EQ(std::u16string(e.szNumber), u"111");
  ASSERT_TRUE(GetFaxAddressData(stored, 2, &e));
  EXPECT_EQ(std::u16string(e.szNumber), u"333");
  DeleteFaxAddressInfo(stored);

  FaxDataList loaded{};
  // The target starts zeroed, without a chain list, and the load has to supply one.
  ASSERT_TRUE(uiNonDev_LoadNonDevDat(printer_, file, 0, &loaded, back_.data()));
  EXPECT_EQ(back_, block_);
  EXPECT_EQ(std::u16string(loaded.szFirst), u"Sales");
  // uiGetDlgID serves here as the number of entries in the chain.
  ASSERT_EQ(uiGetDlgID(loaded.pEntries), 3);
  for (DWORD i = 0; i < 3; ++i) {
    auto* a = (FaxAddressEntry*)uiComChainListGetDataByIndex(list.pEntries, i);
    auto* b = (FaxAddressEntry*)uiComChainListGetDataByIndex(loaded.pEntries, i);
    EXPECT_EQ(std::u16string(a->szNumber), std::u16string(b->szNumber)) << i;
  }
  // Loading made its own copies of the entries, so both lists must be freed.
  freeList(&loaded);
  freeList(&list);
  // Without a list the record must carry none.
  EXPECT_FALSE(uiNonDev_LoadNonDevDat(printer_, file, 0, nullptr, back_.data()));
}

TEST(FaxLibText, ConversionsIntoNewBuffers) {
  LPSTR narrow = nullptr;
  INT n = 0;
  ASSERT_TRUE(faxLibWideCharToMultiByte(u"0312", &narrow, &n));
  // The two directions count differently: "0312" is 4 bytes without the terminator here, but 5
  // characters with it below.
  EXPECT_EQ(n, 4);
  EXPECT_STREQ(narrow, "0312");
  LPWSTR wide = nullptr;
  ASSERT_TRUE(faxLibMultiByteToWideChar(narrow, &wide, &n));
  EXPECT_EQ(n, 5);
  EXPECT_EQ(std::u16string(wide), u"0312");
  GlobalFree(narrow);
  GlobalFree(wide);
  // narrow still holds the address of the block freed above, so the check that follows proves that
  // a failed call clears the output pointer.
  EXPECT_FALSE(faxLibWideCharToMultiByte(nullptr, &narrow, &n));
  EXPECT_EQ(narrow, nullptr);
}

TEST(FaxCommand, RelayShortNumbers) {
  WCHAR out[81];
  // Each number is padded to four digits and the commas disappear. A trailing comma adds nothing,
  // but an empty number between two commas is refused.
  ASSERT_TRUE(GetRelayShortNumberCode(u"7,12", out));
  EXPECT_EQ(std::u16string(out), u"00070012");
  ASSERT_TRUE(GetRelayShortNumberCode(u"7,12,", out));
  EXPECT_EQ(std::u16string(out), u"00070012");
  EXPECT_FALSE(GetRelayShortNumberCode(u"7,123", out));
  EXPECT_FALSE(GetRelayShortNumberCode(u"7,,1", out));
}

TEST(FaxCommand, Commands) {
  FaxPrefixInfo p{};
  setText(p.szPrefixA, 6, u"0");
  p.wFlagA = 1;
  FaxAddressEntry e{};
  setText(e.szNumber, 129, u"0312345678");
  INT length = 0;
  e.wAddressKind = 1;
  EXPECT_EQ(fanu(e, p, &length), "@FANU='0312345678'\r\n");
  // 6 for "@FANU=", 12 for the quoted number and 2 for the line end.
  EXPECT_EQ(length, 20);

  e.wAddressKind = 0;
  e.wPrefix = 2;
  e.wRouting = 2;
  e.wRelayStation = 5;
  e.wRelayFlag = 1;
  setText(e.szRelayNumbers, 60, u"7,12");
  e.wTransmission = 1;
  setText(e.szCode5, 21, u"ABC");
  // The leading 0 is prefix A. The relay code reads as code 1, station 0005, flag 1, then the
  // short numbers 0007 and 0012. Code 2 carries 1 here, where prefix A has flag 1, and 0 below,
  // where no prefix is used.
  EXPECT_EQ(fanu(e, p, &length), "@FANU=00312345678{10005100070012}{21}{32}{5ABC}\r\n");

  e.wRouting = 1;
  e.wMailbox = 42;
  setText(e.szMailbox, 9, u"box");
  e.wPrefix = 0;
  // The relay fields are still filled in, but wRouting now selects the mailbox: code 4, then 42
  // padded to 0042, then the text.
  EXPECT_EQ(fanu(e, p, &length), "@FANU=0312345678{40042box}{20}{32}{5ABC}\r\n");

  // Not enough room: the length needed is reported.
  char small[8];
  EXPECT_FALSE(GetFANUString(&e, &p, sizeof small, small, &length));
  // 16 for the start and number, 10 + 4 + 4 + 6 for the codes and 2 for the line end. The
  // terminator is not counted.
  EXPECT_EQ(length, 42);

  e.wTransmission = 3;
  EXPECT_EQ(fanu(e, p, &length), "(failed)");
  e.wTransmission = 0;
  // Copied directly because setText insists on room for a terminator. With its digit the code
  // would take 22 bytes against a limit of 21; the 20 letters set further down bring it to exactly
  // 21.
  std::memcpy(e.szCode5, u"ABCDEFGHIJKLMNOPQRSTU", 21 * sizeof(WCHAR));  // 21 characters fill the field
  EXPECT_EQ(fanu(e, p, &length), "(failed)");
  EXPECT_EQ(length, 0);
  setText(e.szCode5, 21, u"ABCDEFGHIJKLMNOPQRST");
  EXPECT_NE(fanu(e, p, &length), "(failed)");
}

TEST(FaxCommand, TextsThatWouldAddCodesCannotBeCoded) {
  FaxPrefixInfo p{};
  // The fields are those of one recipient, and want is the exact command or null for a refusal.
  // The last two rows show that code texts may contain a double quote, @ and =, which a fax number
  // may not, while the apostrophe is refused in both.
  struct Case {
    WORD kind, routing;
    const char16_t* number;
    const char16_t* mailbox;
    const char16_t* relay;
    const char16_t* code5;
    const char16_t* want;  // null: cannot be coded
  } cases[] = {
      {1, 0, u"0312'{40007evil}{11234}'", u"", u"", u"", nullptr},
      {1, 0, u"03\"12", u"", u"", u"", nullptr},
      {1, 0, u"03\n12", u"", u"", u"", nullptr},
      {1, 0, u"03@12=", u"", u"", u"", nullptr},
      {1, 0, u"03\u00e912", u"", u"", u"", nullptr},
      {1, 0, u"+49 (30) 1234-5*6#7,P.1/2", u"", u"", u"", u"@FANU='+49 (30) 1234-5*6#7,P.1/2'\r\n"},
      // Fields the command does not use are not looked at.
      {1, 1, u"0312", u"{x}", u"'", u"}", u"@FANU='0312'\r\n"},
      {0, 1, u"0312", u"b}{5", u"", u"", nullptr},
      {0, 1, u"0312", u"box 12", u"", u"", u"@FANU=0312{40000box 12}{20}{30}\r\n"},
      {0, 2, u"0312", u"", u"7,}{", u"", nullptr},
      {0, 0, u"0312", u"", u"", u"A}{40007x", nullptr},
      {0, 0, u"0312", u"", u"", u"A'B", nullptr},
      {0, 0, u"0312", u"", u"", u"A-B @=\"x", u"@FANU=0312{20}{30}{5A-B @=\"x}\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.number, c.number + std::char_traits<char16_t>::length(c.number)));
    FaxAddressEntry e{};
    e.wAddressKind = c.kind;
    e.wRouting = c.routing;
    setText(e.szNumber, 129, c.number);
    setText(e.szMailbox, 9, c.mailbox);
    setText(e.szRelayNumbers, 60, c.relay);
    setText(e.szCode5, 21, c.code5);
    // A value the call would not report by itself, so the 0 expected for a refused text must have
    // been written by it.
    INT length = 99;
    std::string got = fanu(e, p, &length);
    if (c.want) {
      EXPECT_TRUE(nonDev_IsFaxEntryClean(&e));
      EXPECT_EQ(got, std::string(c.want, c.want + std::char_traits<char16_t>::length(c.want)));
    } else {
      EXPECT_FALSE(nonDev_IsFaxEntryClean(&e));
      EXPECT_EQ(got, "(failed)");
      EXPECT_EQ(length, 0);
    }
  }
}

TEST(FaxCommand, LimitsCountTheCodeTextWithoutItsBraces) {
  // Codes 0-4 may bring the command to 128 bytes before their braces; codes
  // 5 and 6 only have their own limit, so the command may grow beyond 128.
  FaxPrefixInfo p{};
  FaxAddressEntry e{};
  setText(e.szNumber, 129, std::u16string(116, u'1'));
  setText(e.szCode5, 21, std::u16string(20, u'A'));
  setText(e.szCode6, 21, std::u16string(20, u'B'));
  INT length = 0;
  // The start and number take 122 bytes. Code 2 is checked at 122 + 2 = 124 and grows the command
  // to 126; code 3 is checked at 126 + 2 = 128, just allowed, and grows it to 130. Codes 5 and 6
  // add 23 each and the line end 2, for 178.
  const std::string want = "@FANU=" + std::string(116, '1') + "{20}{30}{5" + std::string(20, 'A') + "}{6" +
                           std::string(20, 'B') + "}\r\n";
  EXPECT_EQ(fanu(e, p, &length), want);
  EXPECT_EQ(length, (INT)want.size());
  // One digit more and code 3 would take the command past 128: -1.
  setText(e.szNumber, 129, std::u16string(117, u'1'));
  EXPECT_EQ(fanu(e, p, &length), "(failed)");
  // With 117 digits the check for code 3 reaches 127 + 2 = 129. A broken limit reports -1, unlike
  // the 0 of a text that cannot be coded or the needed length when the buffer is too small.
  EXPECT_EQ(length, -1);
  // The number alone may fill the 128 bytes.
  e.wAddressKind = 1;
  setText(e.szNumber, 129, std::u16string(120, u'1'));
  // 6 + 120 + 2 quotes make exactly 128, and the line end is not counted against the limit. Codes
  // 5 and 6 are still set, but an address of kind 1 sends no codes.
  EXPECT_EQ(fanu(e, p, &length), "@FANU='" + std::string(120, '1') + "'\r\n");
  setText(e.szNumber, 129, std::u16string(121, u'1'));
  EXPECT_EQ(fanu(e, p, &length), "(failed)");
  EXPECT_EQ(length, -1);
}

}  // namespace
