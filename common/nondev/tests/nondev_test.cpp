// The stored non-device record and the fax command of a recipient.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "dddquery/testsupport/model_fixture.h"
#include "machine_fixture.h"
#include "settings/ddm_access.h"
#include "settings/ddm_layout.h"
#include "nondev/nondev.h"

namespace {

std::vector<BYTE> faxList(WORD count) {
  std::vector<BYTE> list(FaxAddressSize(count));
  FaxAddressHeader h{};
  std::memcpy(h.szTag, u"DFAX001", 16);
  h.wCount = count;
  std::memcpy(list.data(), &h, sizeof h);
  return list;
}

void setText(WCHAR* field, size_t chars, const std::u16string& text) {
  ASSERT_LT(text.size(), chars);
  std::memcpy(field, text.c_str(), (text.size() + 1) * sizeof(WCHAR));
}

std::string fanu(const FaxAddressEntry& e, const FaxPrefixInfo& p, INT* length) {
  char buf[256] = {};
  if (!GetFANUString(&e, &p, sizeof buf, buf, length)) return "(failed)";
  return buf;
}

DWORD fileSize(LPCWSTR name) {
  HANDLE f = CreateFileW(name, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (f == INVALID_HANDLE_VALUE) return 0;
  DWORD size = GetFileSize(f, nullptr);
  CloseHandle(f);
  return size;
}

class NonDevTest : public ombrtest::MachineTest {};

TEST_F(NonDevTest, RecordSizesAndLoading) {
  std::vector<BYTE> block(NONDEV_BLOCK_SIZE, 0x5A), back(NONDEV_BLOCK_SIZE);
  LPCWSTR file = u"C:\\nondev.dat";
  ASSERT_TRUE(nonDev_SaveNonDevDat(nullptr, file, 2, nullptr, 0, block.data()));
  EXPECT_EQ(fileSize(file), 3840u);
  EXPECT_TRUE(nonDev_LoadNonDevDat(nullptr, file, 2, nullptr, back.data()));
  EXPECT_EQ(back, block);

  std::vector<BYTE> two = faxList(2);
  ASSERT_TRUE(nonDev_SaveNonDevDat(nullptr, file, 2, two.data(), (DWORD)two.size(), block.data()));
  EXPECT_EQ(fileSize(file), 6766u);
  // Recipients present but not asked for: the load fails.
  EXPECT_FALSE(nonDev_LoadNonDevDat(nullptr, file, 2, nullptr, back.data()));
  BYTE* list = nullptr;
  ASSERT_TRUE(nonDev_LoadNonDevDat(nullptr, file, 2, &list, back.data()));
  EXPECT_EQ(std::memcmp(list, two.data(), two.size()), 0);
  DeleteFaxAddressInfo(list);
  // A list whose size does not match its count is refused.
  EXPECT_FALSE(nonDev_SaveNonDevDat(nullptr, file, 2, two.data(), (DWORD)two.size() - 1, block.data()));
  WORD count = 9;
  EXPECT_EQ(CreateFaxAddressInfoFromMem(nullptr, 0, (DWORD)two.size() - 1, two.data(), &count), nullptr);
  EXPECT_EQ(count, 0);
}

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
  EXPECT_NE(std::count(block.begin(), block.end(), (BYTE)0xEE), (long)block.size());
  EXPECT_FALSE(nonDev_SetDefaultData(nullptr, block.data()));
}

TEST(FaxCommand, RelayShortNumbers) {
  WCHAR out[81];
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
  EXPECT_EQ(length, 20);

  e.wAddressKind = 0;
  e.wPrefix = 2;
  e.wRouting = 2;
  e.wRelayStation = 5;
  e.wRelayFlag = 1;
  setText(e.szRelayNumbers, 60, u"7,12");
  e.wTransmission = 1;
  setText(e.szCode5, 21, u"ABC");
  EXPECT_EQ(fanu(e, p, &length), "@FANU=00312345678{10005100070012}{21}{32}{5ABC}\r\n");

  e.wRouting = 1;
  e.wMailbox = 42;
  setText(e.szMailbox, 9, u"box");
  e.wPrefix = 0;
  EXPECT_EQ(fanu(e, p, &length), "@FANU=0312345678{40042box}{20}{32}{5ABC}\r\n");

  // Not enough room: the length needed is reported.
  char small[8];
  EXPECT_FALSE(GetFANUString(&e, &p, sizeof small, small, &length));
  EXPECT_EQ(length, 42);

  e.wTransmission = 3;
  EXPECT_EQ(fanu(e, p, &length), "(failed)");
  e.wTransmission = 0;
  std::memcpy(e.szCode5, u"ABCDEFGHIJKLMNOPQRSTU", 21 * sizeof(WCHAR));  // 21 characters fill the field
  EXPECT_EQ(fanu(e, p, &length), "(failed)");
  EXPECT_EQ(length, 0);
  setText(e.szCode5, 21, u"ABCDEFGHIJKLMNOPQRST");
  EXPECT_NE(fanu(e, p, &length), "(failed)");
}

}  // namespace
