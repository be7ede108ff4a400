// The kernel build's side of the settings library: the paper family of the
// defaults, the system queries that have no kernel form, code pages and the
// switch file.
#include <gtest/gtest.h>

#include <string>

#include "dddquery/ddd_query.h"
#include "dddquery/testsupport/model_fixture.h"
#include "km_codepage.h"
#include "km_platform.h"
#include "km_switch.h"
#include "plat/control.h"
#include "plat/engine_km_build.h"
#include "settings/setting_ids.h"
#include "util/osver.h"
#include "util/qmlib.h"

namespace {

// The monochrome model with the letter rule on, a paper region kept in the
// companion file and the account mode.
const dddqtest::Edits kLetterRule = {
    {"\nsettings:\n",
     "\nsettings:\n"
     "  region:        {id: 0x1106, type: u8}\n"
     "  output_family: {id: 327, type: u16}\n"
     "  always_on:     {id: 5163, type: u8}\n"},
    {"\noptions:\n",
     "\noptions:\n"
     "  - {setting: region, name: Region, default: Default region, companion: true,\n"
     "     items: [{name: Default region, value: 7}]}\n"
     "  - {setting: output_family, name: Output family, default: A, items: [{name: A, value: 0}]}\n"
     "  - {setting: always_on, name: Always on, default: \"Off\", items: [{name: \"Off\", value: 0}]}\n"},
    {"  flags: 0x0 ", "  flags: 0x400000 "},
};

class KmSettings : public dddqtest::ModelTest {};

WORD wordDefault(CdddHandle* h, WORD id) {
  void* value = nullptr;
  WORD type = 0;
  EXPECT_EQ(ddma_GetDefaultPDEV(h->pPrimary, h->pCompanion, id, &value, &type), DDD_SUCCESS) << id;
  WORD v = value ? *(WORD*)value : 0xFFFF;
  ddd_Free(&value, 0);
  return v;
}
BYTE byteDefault(CdddHandle* h, WORD id) {
  void* value = nullptr;
  WORD type = 0;
  EXPECT_EQ(ddma_GetDefaultPDEV(h->pPrimary, h->pCompanion, id, &value, &type), DDD_SUCCESS) << id;
  BYTE v = value ? *(BYTE*)value : 0xFF;
  ddd_Free(&value, 0);
  return v;
}

TEST_F(KmSettings, ThePaperFamilyFollowsTheLetterBitAndTheEscapeOnly) {
  // A country of the letter family changes nothing: there is no locale.
  plat_SetLocale(1, 0, 1);
  CdddHandle* h = openMonoVariant(kLetterRule);
  ASSERT_TRUE(h);
  // The letter bit with no escape received yet: A4.
  EXPECT_EQ(wordDefault(h, DDMID_PAPER_SIZE), 9);
  EXPECT_EQ(wordDefault(h, 327), 8);
  EXPECT_EQ(driver_get_letter_flag(0x400000), DRIVER_LETTER_FLAG_A4);
  ASSERT_EQ(driver_put_letter_flag(DRIVER_LETTER_FLAG_LETTER), 1);
  EXPECT_EQ(wordDefault(h, DDMID_PAPER_SIZE), 1);
  EXPECT_EQ(wordDefault(h, 327), 3);
  EXPECT_EQ(driver_get_letter_flag(0), DRIVER_LETTER_FLAG_A4);  // no letter bit: A4 always
  EXPECT_EQ(driver_put_letter_flag(3), 0);
  // Without the letter bit the model is A4 whatever the escape said.
  CdddHandle* plain = openMono();
  ASSERT_TRUE(plain);
  EXPECT_EQ(wordDefault(plain, DDMID_PAPER_SIZE), 9);
  ASSERT_EQ(driver_put_letter_flag(DRIVER_LETTER_FLAG_A4), 1);
  EXPECT_EQ(wordDefault(h, DDMID_PAPER_SIZE), 9);
}

TEST_F(KmSettings, RegionStaysTheDeviceDatasAndTheAccountModeIsOn) {
  plat_SetLocale(86, 0, 0);  // a country the user-mode builds give region 1
  CdddHandle* h = openMonoVariant(kLetterRule);
  ASSERT_TRUE(h);
  EXPECT_EQ(byteDefault(h, DDMID_PAPER_REGION), 7);
  EXPECT_EQ(byteDefault(h, DDMID_ACCOUNT_MODE), 1);
}

TEST(KmSystem, TheSystemIsNt4WithoutColourManagementOrUser) {
  WORD code = 0;
  EXPECT_EQ(osVer_GetOS(&code), 1);
  EXPECT_EQ(code, 513);
  WORD icm = 0xAAAA;
  EXPECT_EQ(osVer_IsAvaliableICM(&icm), 0);
  EXPECT_EQ(osVer_IsWindowsXPorLater(), 0);
  WCHAR name[8];
  DWORD size = 8;
  EXPECT_EQ(qmLib_GetUserName(name, &size), 1);
  EXPECT_EQ(std::u16string(name), u"Unknown");  // cut to the buffer
  EXPECT_FALSE(drvio_file_delete(u"C:\\x"));
}

TEST(KmCodePages, LeadBytesOfTheDoubleByteCodePages) {
  for (UINT cp : {932u, 936u, 949u, 950u}) EXPECT_EQ(IsDBCSCodePage(cp), 1) << cp;
  EXPECT_EQ(IsDBCSCodePage(1252), 0);
  struct Case {
    UINT cp;
    BYTE b;
    INT lead;
  };
  const Case cases[] = {{932, 0xA5, 0}, {932, 0x81, 1}, {932, 0xE0, 1}, {932, 0x7F, 0},
                        {932, 0x41, 0}, {932, 0xDE, 0}, {932, 0xA0, 1}, {936, 0x81, 1},
                        {949, 0x7F, 0}, {950, 0xFE, 1}, {1252, 0x81, 0}};
  for (const Case& c : cases) EXPECT_EQ(MyIsDBCSLeadByteEx(c.cp, c.b), c.lead) << c.cp << " " << (int)c.b;
}

TEST(KmSwitchFile, TheLogValueIsHexadecimalToTheEndOfTheText) {
  struct Case {
    std::string text;
    INT found;
    DWORD value;
  };
  const Case cases[] = {
      {"LOG=0x1F", 1, 0x1F},
      {"LOG=0x1F\r\n", 0, 0},  // a line end is not a digit
      {"[DEFAULT]\nLOG=0xFFFFFFFF", 1, 0xFFFFFFFF},
      {"LOG=0x123456789", 0, 0},  // nine digits
      {"LOG=0x0", 0, 0},
      {"LOG=0x", 0, 0},
      {"LOG=0xZ1", 0, 0},
      {"log=0x1F", 0, 0},
      {std::string("LOG=0x2A\0garbage", 16), 1, 0x2A},  // the text ends at its NUL
      {"", 0, 0},
  };
  for (const Case& c : cases) {
    DWORD v = 99;
    EXPECT_EQ(km_ParseSwitchText((const BYTE*)c.text.data(), (ULONG)c.text.size(), &v), c.found) << c.text;
    EXPECT_EQ(v, c.value) << c.text;
  }
}

class KmSwitchFileOnDisk : public ombrtest::MachineTest {};

TEST_F(KmSwitchFileOnDisk, TheStatusComesFromTheDriverDirectorysFile) {
  const WCHAR* dir = u"C:\\Windows\\system32\\spool\\drivers\\w32x86\\2";
  for (const WCHAR* d :
       {u"C:\\Windows", u"C:\\Windows\\system32", u"C:\\Windows\\system32\\spool",
        u"C:\\Windows\\system32\\spool\\drivers", u"C:\\Windows\\system32\\spool\\drivers\\w32x86", dir})
    CreateDirectoryW(d, nullptr);
  _Logout_GetPreConfigFileInfo();
  BOOL read = FALSE;
  EXPECT_EQ(km_LogStatus(&read), 0u);  // no file
  EXPECT_TRUE(read);
  HANDLE f = CreateFileW(u"C:\\Windows\\system32\\spool\\drivers\\w32x86\\2\\.cfg", GENERIC_WRITE, 0, nullptr,
                         CREATE_ALWAYS, 0, nullptr);
  ASSERT_NE(f, INVALID_HANDLE_VALUE);
  DWORD w = 0;
  WriteFile(f, "LOG=0x1F", 8, &w, nullptr);  // no NUL: read to the end of the file
  CloseHandle(f);
  size_t blocks = plat_EngLiveMemBlocks(0), modules = plat_EngLiveModules();
  _Logout_GetPreConfigFileInfo();
  EXPECT_EQ(km_LogStatus(nullptr), 0x1Fu);
  EXPECT_EQ(plat_EngLiveMemBlocks(0), blocks);
  EXPECT_EQ(plat_EngLiveModules(), modules);
}

}  // namespace
