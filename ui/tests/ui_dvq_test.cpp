// The device query against the scripted device-configuration library on the
// colour model: the items it fills, the steps that fail it, the outside
// answers it refuses, the web page, and the paper, type and tray-index
// searches on their own.
#include "ui_dvq.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <thread>

#include "dvq_fixture.h"
#include "ui_dspcom.h"
#include "ui_dvq_internal.h"

namespace {

using uitest::ColourSheetTest;

// Linear search by id, giving the first match or nullptr when the list is empty or lacks the id.
// The result points into the caller's list, so it must not be used after DvqCtl_DelInfo has
// released that list.
const DvqItemInfo* find(const DvqItemInfo* list, WORD count, WORD id) {
  for (WORD i = 0; i < count; ++i)
    if (list[i].wDdmId == id) return &list[i];
  return nullptr;
}

class DvqTest : public ColourSheetTest {
 protected:
  // Runs the full query with fixed port, model and icon names, so the tests differ only in the
  // scripted device, the model and the user papers. After a successful query the caller owns *info
  // and hands it to DvqCtl_DelInfo.
  INT query(DvqInfo** info, INT userNum = 0, const DvqUserPaper* user = nullptr) {
    return DvqCtl_GetInfo(nullptr, h_, u"IP_192.0.2.7", u"ombr C3500 PCL6", u"C35", userNum, user, info);
  }
};

TEST_F(DvqTest, QueryFillsOptionsMemoryAndTrays) {
  useModel();
  scriptDevice();
  DvqInfo* info = nullptr;
  ASSERT_EQ(query(&info), 1);
  ASSERT_TRUE(info && info->pAddress);
  EXPECT_EQ(info->pAddress->wDdmId, DVQ_ID_NETWORK_ADDRESS);
  EXPECT_EQ(info->pAddress->wType, 6);
  EXPECT_EQ(std::u16string((LPCWSTR)info->pAddress->value), u"192.0.2.7");
  // The size counts bytes including the terminator: 9 characters plus 1, times 2 bytes, is 20.
  EXPECT_EQ(info->pAddress->dwSize, 20u);

  // Options of target 3 in the first list, as the device answered.
  ASSERT_EQ(info->wFirstNum, 3);
  const DvqItemInfo* duplex = find(info->pFirst, info->wFirstNum, 0x1007);
  ASSERT_TRUE(duplex);
  EXPECT_EQ(duplex->wType, 1);
  EXPECT_EQ(duplex->dwSize, 4u);
  EXPECT_EQ(duplex->value, 1u);
  // An option the device answers with 0 still gets its item. Only an unanswered one is dropped, as
  // UnreadRecordsDropOnlyTheirItems checks.
  EXPECT_EQ(find(info->pFirst, info->wFirstNum, 0x100a)->value, 0u);

  // Memory: 512 MB is level 2 of the model's table.
  ASSERT_EQ(info->wSecondNum, 1);
  EXPECT_EQ(info->pSecond[0].wDdmId, 0x1103);
  EXPECT_EQ(info->pSecond[0].wType, 8);
  EXPECT_EQ(info->pSecond[0].value, 2u);

  // Six slots per device tray.
  ASSERT_EQ(info->wTrayNum, 18);
  // Tray n starts at slot 6 * n. Its slots hold, in order, the paper, the smaller and the larger
  // dimension, the feed direction, the media type and the user's type name. Dimensions are in
  // tenths of a millimetre, so A4 reads 2100 and 2970.
  const DvqItemInfo* t = info->pTray;
  // Tray 1 (index 1): A4 fed short edge first, plain paper.
  EXPECT_EQ(t[0].wDdmId, 0x1801);
  EXPECT_EQ(t[0].value, 9u);
  EXPECT_EQ(t[1].wDdmId, 0x182E);
  EXPECT_EQ(t[1].value, 2100u);
  EXPECT_EQ(t[2].wDdmId, 0x183D);
  EXPECT_EQ(t[2].value, 2970u);
  EXPECT_EQ(t[3].wDdmId, 0x1810);
  EXPECT_EQ(t[3].value, 1u);
  EXPECT_EQ(t[4].wDdmId, 0x181F);
  EXPECT_EQ(t[4].value, 1u);
  // Id 0 marks an empty slot. The name slot stays empty here because plain paper is not a
  // user-named type.
  EXPECT_EQ(t[5].wDdmId, 0);
  for (int k = 0; k < 5; ++k) {
    EXPECT_EQ(t[k].wType, 3) << k;
    EXPECT_EQ(t[k].dwSize, 2u) << k;
  }
  // Tray 2 (index 2): a negative dimension is an unknown paper without size.
  EXPECT_EQ(t[6].wDdmId, 0x1803);
  EXPECT_EQ(t[6].value, (DWORD_PTR)DVQ_PAPER_UNKNOWN);
  EXPECT_EQ(t[7].value, 0u);
  EXPECT_EQ(t[8].value, 0u);
  // Slot 10 is 6 + 4, the type of the second tray: an unusable size does not stop the media type
  // from being looked up.
  EXPECT_EQ(t[10].value, 2u);  // thick paper
  // Index 5 is the bypass tray, which has no tray settings: empty slots.
  for (int k = 12; k < 18; ++k) EXPECT_EQ(t[k].wDdmId, 0) << k;
  // The return value tells whether there was anything to release: 1 for a filled structure, 0 for
  // null.
  EXPECT_EQ(DvqCtl_DelInfo(info), 1);
  EXPECT_EQ(DvqCtl_DelInfo(nullptr), 0);

  // The library was driven as the device data says, and closed.
  const auto& log = dev_->log;
  // Stops before the fixed positions below are read. Five leading entries and a separate close
  // make six.
  ASSERT_GE(log.size(), 6u);
  // The order matters here: open first, then the three attributes, and only then the selection.
  EXPECT_EQ(log[0], "open ombrdvq.cfg ombrdvq2.cfg");
  EXPECT_EQ(log[1], "attr _DEVARO_LangId=1033");
  EXPECT_EQ(log[2], "attr _DEVARO_Mode=1");
  EXPECT_EQ(log[3], "attr _DEVARO_IconName=C35");
  // The port and model go through as the caller gave them. The third field is C3500, which is
  // neither the model string nor the icon name C35 that was passed in.
  EXPECT_EQ(log[4], "select IP_192.0.2.7|ombr C3500 PCL6|C3500");
  EXPECT_EQ(log.back(), "close");
  EXPECT_EQ(dev_->opens, dev_->closes);
}

TEST_F(DvqTest, TrayNumberingFollowsTheQueriedOptions) {
  useModel();
  scriptDevice();
  // With the paper feed unit the device's tray 3 is the model's third tray.
  dev_->booleans["PaperFeedUnit#0"] = 1;
  // Third tray record, device index 3, direction 2, with the size in thousandths of a millimetre:
  // 297000 becomes 2970 tenths.
  setTray(2, 3, 2, 297000, 210000, "Recycled paper");
  DvqInfo* info = nullptr;
  ASSERT_EQ(query(&info), 1);
  // Slot 12 is the third tray's first slot, 2 * 6. Its paper id is 0x1802 while device index 2
  // gave 0x1803 in the first test, so the ids do not simply rise with the device index.
  EXPECT_EQ(info->pTray[12].wDdmId, 0x1802);
  EXPECT_EQ(info->pTray[12].value, 9u);
  EXPECT_EQ(info->pTray[15].wDdmId, 0x1811);
  EXPECT_EQ(info->pTray[15].value, 2u);  // direction 2 without bit 31: landscape feed
  EXPECT_EQ(info->pTray[16].value, 4u);
  DvqCtl_DelInfo(info);
}

TEST_F(DvqTest, AUserNamedMediaTypeGivesItsNameItem) {
  // The first string is a regular expression matched against the model text, hence the escaped
  // braces; the second replaces the match. The edit keeps the recycled type and adds type 13,
  // whose name "User" the scripted media names refer to.
  useModel({{"  - \\{id: 4, name: Recycled paper, duplex: 1, second: Recycled\\}\n",
             "  - {id: 4, name: Recycled paper, duplex: 1, second: Recycled}\n"
             "  - {id: 13, name: User, duplex: 1, second: U1}\n"}});
  scriptDevice();
  setTray(0, 1, 1, 297000, 210000, "User(Letterhead)");
  setTray(1, 2, 1, 297000, 210000, "User()");
  DvqInfo* info = nullptr;
  ASSERT_EQ(query(&info), 1);
  const DvqItemInfo* t = info->pTray;
  EXPECT_EQ(t[4].value, 13u);
  EXPECT_EQ(t[5].wDdmId, 0x1901);
  EXPECT_EQ(t[5].wType, 6);
  // "Letterhead" has 10 characters; with the terminator that makes 11 * 2 = 22 bytes.
  EXPECT_EQ(t[5].dwSize, 22u);
  EXPECT_EQ(std::u16string((LPCWSTR)t[5].value), u"Letterhead");
  // Empty parentheses: the type without a name.
  EXPECT_EQ(t[10].value, 13u);
  // Slot 11 is the second tray's name slot, 6 + 5.
  EXPECT_EQ(t[11].wDdmId, 0);
  DvqCtl_DelInfo(info);
}

TEST_F(DvqTest, EveryFailingStepFailsTheQueryAndClosesTheDevice) {
  useModel();
  // One way of breaking an otherwise working device. The lambdas capture nothing, so they convert
  // to the plain function pointer, and each changes only the device it is given.
  struct Case {
    const char* what;
    void (*spoil)(ombrtest::dvqfake::Device&);
  };
  const Case cases[] = {
      {"open refused", [](ombrtest::dvqfake::Device& d) { d.openFails = true; }},
      {"select refused", [](ombrtest::dvqfake::Device& d) { d.selectFails = true; }},
      {"language refused", [](ombrtest::dvqfake::Device& d) { d.refusedAttribute = "_DEVARO_LangId"; }},
      {"mode refused", [](ombrtest::dvqfake::Device& d) { d.refusedAttribute = "_DEVARO_Mode"; }},
      {"no address", [](ombrtest::dvqfake::Device& d) { d.strings.erase("_DEVARO_NetworkAddress#0"); }},
      {"address of 256 characters",
       [](ombrtest::dvqfake::Device& d) { d.strings["_DEVARO_NetworkAddress#0"] = std::string(256, 'a'); }},
      {"no tray count", [](ombrtest::dvqfake::Device& d) { d.integers.erase("NumberOfInputTray#0"); }},
      {"negative tray count", [](ombrtest::dvqfake::Device& d) { d.integers["NumberOfInputTray#0"] = -1; }},
      {"65 trays", [](ombrtest::dvqfake::Device& d) { d.integers["NumberOfInputTray#0"] = 65; }},
      {"tray type missing", [](ombrtest::dvqfake::Device& d) { d.strings.erase("InputTrayMediaType#1"); }},
  };
  for (const Case& c : cases) {
    *dev_ = ombrtest::dvqfake::Device{};
    // The device is reset and scripted afresh for each case, so one case's damage cannot make the
    // next one fail.
    scriptDevice();
    c.spoil(*dev_);
    // Starts as a non-null marker that is not a real object. The check for nullptr below therefore
    // proves that a failing query clears the caller's pointer itself.
    DvqInfo* info = reinterpret_cast<DvqInfo*>(1);
    EXPECT_EQ(query(&info), 0) << c.what;
    EXPECT_EQ(info, nullptr) << c.what;
    EXPECT_EQ(dev_->opens, dev_->closes) << c.what;
  }
  // An answer of 255 characters still fits.
  *dev_ = ombrtest::dvqfake::Device{};
  scriptDevice();
  dev_->strings["_DEVARO_NetworkAddress#0"] = std::string(255, 'a');
  DvqInfo* info = nullptr;
  ASSERT_EQ(query(&info), 1);
  // The longest accepted address: 255 characters and the terminator, 256 * 2 = 512 bytes. One
  // character more is among the failing cases above.
  EXPECT_EQ(info->pAddress->dwSize, 512u);
  DvqCtl_DelInfo(info);
}

TEST_F(DvqTest, UnreadRecordsDropOnlyTheirItems) {
  useModel();
  scriptDevice();
  // Without an answer for the finisher its item 0x1005 is left out and the first list shrinks from
  // three to two; the query still succeeds.
  dev_->booleans.erase("Finisher#0");
  dev_->integers["MemorySize#0"] = 384;  // no level for it
  DvqInfo* info = nullptr;
  ASSERT_EQ(query(&info), 1);
  EXPECT_EQ(info->wFirstNum, 2);
  EXPECT_EQ(find(info->pFirst, info->wFirstNum, 0x1005), nullptr);
  EXPECT_EQ(info->wSecondNum, 0);
  // An empty list is a null pointer with a count of 0, not an allocated empty array, so readers
  // must go by the count.
  EXPECT_EQ(info->pSecond, nullptr);
  DvqCtl_DelInfo(info);
}

TEST_F(DvqTest, SpecialRecordsChooseFromTheirPairs) {
  // The memory record's pairs as a firmware-version, fax-memory and
  // tray-module table, and an odd entry count.
  struct Case {
    const char* flag;
    const char* queries;
    const char* values;
    bool item;
    DWORD value;
  };
  // Entries alternate between a key and the level it yields: 256 gives 1 and 512 gives 2.
  const char* pairs =
      "[{type: u32, value: 256}, {type: u8, value: 1}, {type: u32, value: 512}, {type: u8, value: 2}]";
  // With the odd-length table the last key has no level and no item results, even though the
  // device's 512 equals that key. Flag 0x2 yields no item from the same full table that serves the
  // other flags.
  const Case cases[] = {
      {"0x40", "[FwMajor, FwMinor, FwPatch]", pairs, true, 2},  // 1.2.3 = 66051: no key above it
      {"0x100", "[MemorySize]", pairs, true, 2},                // 512: the first key not below it
      {"0x400", "[DuplexUnit, Finisher]", "[{type: u32, value: 1}, {type: u8, value: 7}]", true, 7},
      {"0x200", "[MemorySize]", pairs, true, 2},
      {"0x80", "[MemorySize]", "[{type: u32, value: 256}, {type: u8, value: 1}, {type: u32, value: 512}]",
       false, 0},
      {"0x2", "[MemorySize]", pairs, false, 0},
  };
  int n = 0;
  for (const Case& c : cases) {
    std::string record = std::string("    flag: ") + c.flag + "\n    queries: " + c.queries +
                         "\n    values: " + c.values + "\n";
    // Replaces the model's memory record with the case's own flag, queries and values. The counter
    // gives each of the six variants its own model name, C35V1 to C35V6.
    useModel({{"    flag: 0x80\n    queries: \\[MemorySize\\]\n    values: [^\n]*\n", record}},
             "C35V" + std::to_string(++n));
    scriptDevice();
    // Only the first case's record asks for these: 1 * 65536 + 2 * 256 + 3 = 66051.
    dev_->integers["FwMajor#0"] = 1;
    dev_->integers["FwMinor#0"] = 2;
    dev_->integers["FwPatch#0"] = 3;
    DvqInfo* info = nullptr;
    ASSERT_EQ(query(&info), 1) << c.flag;
    // The changed record is the only source of the second list, so the count is 1 or 0. It must be
    // asserted before pSecond[0] is read, since an empty list has no array.
    ASSERT_EQ(info->wSecondNum, c.item ? 1 : 0) << c.flag;
    if (c.item) {
      EXPECT_EQ(info->pSecond[0].value, c.value) << c.flag;
    }
    DvqCtl_DelInfo(info);
  }
}

TEST_F(DvqTest, AddressQueryTriesTheGivenAddressFirst) {
  useModel();
  scriptDevice();
  WCHAR address[DVQ_VALUE_CHARS] = {};
  ASSERT_EQ(
      DvqCtl_GetDeviceIPAddress(nullptr, h_, u"IP_1", u"ombr C3500 PCL6", u"C35", u"198.51.100.1", address),
      1);
  // The result is the device's own answer, not the address offered to it as a hint.
  EXPECT_EQ(std::u16string(address), u"192.0.2.7");
  ASSERT_GE(dev_->log.size(), 4u);
  // This query sets mode 2 where the full query sets mode 1, and the hint takes the place the icon
  // name has there.
  EXPECT_EQ(dev_->log[2], "attr _DEVARO_Mode=2");
  EXPECT_EQ(dev_->log[3], "attr _DEVARO_EWSTryAddress=198.51.100.1");
  EXPECT_EQ(dev_->opens, dev_->closes);
}

TEST_F(DvqTest, WebButtonOpensOnlyAHostAddress) {
  useModel();
  scriptDevice();
  ui_.pPortName = (LPWSTR)GlobalAlloc(GPTR, 16);
  // "IP_1" with its terminator is 5 * 2 = 10 bytes, which fits the 16 allocated.
  std::memcpy(ui_.pPortName, u"IP_1", 10);
  HWND dlg = dialog();
  MsgInfo msg = msgOf(dlg);
  LPCWSTR current = u"printer.local";
  // A string value (type 6) is passed as the address of a pointer to it, with its size in bytes:
  // "printer.local" is 13 characters plus the terminator, 14 * 2 = 28.
  ASSERT_EQ(ddm_SetValue(DVQ_ID_NETWORK_ADDRESS, msg.pDevmode, msg.pPrinterData, 6, 28, &current), 0);
  struct Case {
    const char* answer;
    bool opens;
  };
  // An IPv4 address, a bracketed IPv6 address and a host name open the page. A slash, a blank, a
  // quote with an ampersand, or an empty answer does not.
  const Case cases[] = {
      {"192.0.2.7", true},  {"[2001:db8::1]", true}, {"printer-3.example", true},
      {"x/../evil", false}, {"a b", false},          {"host\"&calc", false},
      {"", false},
  };
  for (const Case& c : cases) {
    // The shell log is emptied for every case, so its size below counts this case's calls alone.
    plat_ClearDesktopLogs();
    dev_->strings["_DEVARO_NetworkAddress#0"] = c.answer;
    EXPECT_EQ(uiDvqDsp_DispEWSWindow(&msg), c.opens ? 1 : 0) << c.answer;
    auto shell = plat_ShellLog();
    ASSERT_EQ(shell.size(), c.opens ? 1u : 0u) << c.answer;
    if (!c.opens) continue;
    std::string a(c.answer);
    EXPECT_EQ(shell[0].file, u"http://" + std::u16string(a.begin(), a.end()) + u"/");
    EXPECT_EQ(shell[0].verb, u"open");
    EXPECT_EQ(shell[0].show, SW_SHOWNORMAL);
  }
  // The address already kept in the printer data is offered to the device as the one to try.
  EXPECT_EQ(dev_->log[3], "attr _DEVARO_EWSTryAddress=printer.local");

  // The web button of the pages opens it the same way (0: opened).
  plat_ClearDesktopLogs();
  dev_->strings["_DEVARO_NetworkAddress#0"] = "192.0.2.9";
  // The button's result runs opposite to uiDvqDsp_DispEWSWindow: 0 when the page opened, 1 when it
  // did not.
  EXPECT_EQ(uiEWSBtn(&msg, WM_COMMAND, 0, 0, nullptr, nullptr), 0);
  ASSERT_EQ(plat_ShellLog().size(), 1u);
  EXPECT_EQ(plat_ShellLog()[0].file, u"http://192.0.2.9/");
  dev_->strings["_DEVARO_NetworkAddress#0"] = "not a host";
  EXPECT_EQ(uiEWSBtn(&msg, WM_COMMAND, 0, 0, nullptr, nullptr), 1);
}

TEST_F(DvqTest, EachOperationBindsItsOwnLibrary) {
  // A second model naming another library queries in the same process, and
  // the first model still answers afterwards.
  useModel({{"device_config: \\[ombrdvq.dll", "device_config: [other.dll"}}, "C35B");
  // Keeps the first model's handle, because the next useModel call makes h_ refer to the other
  // model.
  CdddHandle* second = h_;
  useModel({}, "C35");
  ombrtest::registerDeviceConfigFake("other.dll", true);
  ombrtest::registerDeviceConfigFake("ombrdvq.dll");
  scriptDevice();
  WCHAR address[DVQ_VALUE_CHARS] = {};
  // A null address to try is accepted. Querying the two models in turn shows that each call binds
  // the library its own model names, whatever was bound before.
  ASSERT_EQ(DvqCtl_GetDeviceIPAddress(nullptr, second, u"P", u"M", u"N", nullptr, address), 1);
  EXPECT_EQ(dev_->lastModule, "other.dll");
  ASSERT_EQ(DvqCtl_GetDeviceIPAddress(nullptr, h_, u"P", u"M", u"N", nullptr, address), 1);
  EXPECT_EQ(dev_->lastModule, "ombrdvq.dll");
  // Another thread binds its own path without disturbing this one's.
  ASSERT_EQ(DEVARO_StubInit("C:\\any\\ombrdvq.dll"), 1);
  // The thread is joined before the next open, so its binding to a missing library is certain to
  // have happened by then. If the binding were shared between threads, that open would return
  // nullptr.
  std::thread([] {
    EXPECT_EQ(DEVARO_StubInit("C:\\x\\missing.dll"), 1);
    EXPECT_EQ(DEVARO_OpenDevice("a", "b", 0), nullptr);
  }).join();
  HANDLE device = DEVARO_OpenDevice("a", "b", 0);
  ASSERT_NE(device, nullptr);
  EXPECT_EQ(DEVARO_CloseDevice(device), 0);
}

TEST(DvqStub, BindingAndWrappersWithoutLibrary) {
  EXPECT_EQ(DEVARO_StubInit(nullptr), 0);
  // A path of 260 characters is refused; with its terminator it would exceed the Windows MAX_PATH
  // of 260.
  EXPECT_EQ(DEVARO_StubInit(std::string(260, 'a').c_str()), 0);
  EXPECT_EQ(startupStub(), 1);
  ASSERT_EQ(DEVARO_StubInit("C:\\nowhere\\absent.dll"), 1);
  // Marker values: each failing wrapper must leave the caller's variable untouched, which the last
  // three checks confirm.
  DWORD b = 7;
  LONG i = 7;
  char text[DVQ_VALUE_CHARS] = "kept";
  // Binding succeeds for an absent file and the failure shows only here. Opening reports it as
  // nullptr, the other wrappers as 1.
  EXPECT_EQ(DEVARO_OpenDevice("a", "b", 0), nullptr);
  EXPECT_EQ(DEVARO_SetAttribute(nullptr, "x", &b), 1);
  EXPECT_EQ(DEVARO_SelectDevice(nullptr, nullptr, "p", "m", "s"), 1);
  EXPECT_EQ(DEVARO_GetValueBoolean(nullptr, "x", 0, &b), 1);
  EXPECT_EQ(DEVARO_GetValueInteger(nullptr, "x", 0, &i), 1);
  EXPECT_EQ(DEVARO_GetValueUInteger(nullptr, "x", 0, &b), 1);
  EXPECT_EQ(DEVARO_GetValueString(nullptr, "x", 0, text), 1);
  EXPECT_EQ(DEVARO_CloseDevice(nullptr), 1);
  EXPECT_EQ(b, 7u);
  EXPECT_EQ(i, 7);
  EXPECT_STREQ(text, "kept");
}

// ---- The searches on their own ------------------------------------------------------

TEST(DvqSearch, PaperSizeOfADeviceTray) {
  // Id, width and length in tenths of a millimetre. Papers 9 and 99 share one size, so the order
  // of the list decides which of them is matched.
  std::vector<DvqPaperInfo> papers = {{8, 2970, 4200}, {9, 2100, 2970}, {13, 1820, 2570}, {99, 2100, 2970}};
  DvqBinInfo tray{};
  tray.wMinWidth = 1000;
  tray.wMinLength = 1400;
  tray.wMaxWidth = 3000;
  tray.wMaxLength = 4300;
  tray.bHasPaperList = true;
  // Paper 9 is deliberately left out, although its size lies inside the tray's range.
  tray.papers = {8, 99, 13};
  // Against a measured 2100 x 2970, paper 263 is off by 5 tenths and matches, while 262 is off by
  // 100 and does not.
  const DvqUserPaper user[] = {{262, 2000, 2900}, {263, 2100, 2975}};
  struct Case {
    const char* what;
    LONG feed, xfeed;
    INT userNum;
    WORD paper, smaller, larger;
  };
  // The measured size comes back, not the matched paper's: B5 at 182900 gives 1829, 9 tenths from
  // the nominal 1820 and so within the 10 allowed. A width of 50000 gives 500, below the minimum
  // of 1000, hence unknown rather than custom.
  const Case cases[] = {
      {"A3 either way", 297000, 420000, 0, 8, 2970, 4200},
      {"B5 within 1 mm", 182900, 257000, 0, 13, 1829, 2570},
      // A4 matches paper 9 first, which the tray does not take: 99 is not
      // tried; the user paper within 1 mm is.
      {"A4 not acceptable: user paper", 210000, 297000, 2, 263, 2100, 2970},
      {"A4 not acceptable: range", 210000, 297000, 0, DVQ_PAPER_CUSTOM, 2100, 2970},
      {"outside the range", 50000, 297000, 0, DVQ_PAPER_UNKNOWN, 500, 2970},
      {"negative", -1, 297000, 2, DVQ_PAPER_UNKNOWN, 0, 0},
  };
  for (const Case& c : cases) {
    // Non-zero start values show that a negative size really writes 0 to both results.
    WORD m = 1, big = 1;
    EXPECT_EQ(local_SearchPaperSizeId(c.feed, c.xfeed, tray, papers, c.userNum, user, &m, &big), c.paper)
        << c.what;
    EXPECT_EQ(m, c.smaller) << c.what;
    EXPECT_EQ(big, c.larger) << c.what;
  }
  // A tray without an acceptable-paper list takes no device-data paper.
  tray.bHasPaperList = false;
  tray.papers.clear();
  WORD m = 0, big = 0;
  // 2970 x 4200 would be paper 8, but without a list it is only checked against the range, up to
  // 3000 x 4300, and so comes out as custom.
  EXPECT_EQ(local_SearchPaperSizeId(297000, 420000, tray, papers, 0, nullptr, &m, &big), DVQ_PAPER_CUSTOM);
}

TEST(DvqSearch, PaperTypeOfAMediaName) {
  // Types 1 and 14 share the name "Plain" so that the cases can show which of them each form of
  // the media name selects.
  std::vector<DvqPaperTypeInfo> types(3);
  types[0].wTypeId = 1;
  std::memcpy(types[0].szName, u"Plain", 12);
  types[1].wTypeId = 13;
  std::memcpy(types[1].szName, u"User", 10);
  types[2].wTypeId = 14;
  std::memcpy(types[2].szName, u"Plain", 12);
  struct Case {
    const char16_t* media;
    WORD type;
    const char16_t* name;
  };
  // A bare name finds only the ordinary type: "Plain" gives 1, and "User" gives none. A name in
  // parentheses finds only the user-named one: "Plain(x)" skips type 1 and gives 14. The text runs
  // to the last parenthesis, so inner pairs are kept, and a missing closing one means no match.
  const Case cases[] = {
      {u"Plain", 1, u""},
      {u"Plainer", DVQ_PAPERTYPE_NONE, u""},
      {u"User(Letterhead)", 13, u"Letterhead"},
      {u"User()", 13, u""},
      {u"User(open", DVQ_PAPERTYPE_NONE, u""},
      {u"User", DVQ_PAPERTYPE_NONE, u""},
      {u"Plain(x)", 14, u"x"},
      {u"User(a(b)c)", 13, u"a(b)c"},
  };
  for (const Case& c : cases) {
    WCHAR name[DVQ_VALUE_CHARS];
    // Filled with junk so that the name must be written and terminated even when no type is found.
    std::memset(name, 0x55, sizeof name);
    std::string shown(c.media, c.media + std::char_traits<char16_t>::length(c.media));
    EXPECT_EQ(local_SearchPaperTypeId(c.media, types, name), c.type) << shown;
    EXPECT_EQ(std::u16string(name), c.name) << shown;
  }
}

TEST(DvqSearch, ConditionComparisons) {
  auto item = [](WORD type, DWORD size, DWORD_PTR value) { return DvqItemInfo{0x1003, type, size, value}; };
  const DWORD five = 5;
  const SHORT minusTwo = -2;
  const WORD seven = 7;
  const BYTE two = 2;
  const DWORD on = 1;
  // The result is 1 when the comparison holds, 0 when it does not, and -1 when it cannot be made
  // for that kind, type or size.
  struct Case {
    BYTE kind;
    WORD type;
    const void* condition;
    DvqItemInfo item;
    INT result;
  };
  // The condition stands on the left: kind 3 asks whether it exceeds the item's value. For type 3,
  // 7 against 0xFFFF must give 0; read as signed, 0xFFFF would be -1 and the result 1.
  const Case cases[] = {
      {1, 5, &five, item(5, 4, 5), 1},
      {2, 5, &five, item(5, 4, 5), 0},
      {3, 5, &five, item(5, 4, 4), 1},  // the condition's value is greater
      {4, 5, &five, item(5, 4, 5), 1},
      {5, 5, &five, item(5, 4, 5), 0},
      {6, 5, &five, item(5, 4, 6), 1},
      {12, 5, &five, item(5, 4, 5), 1},
      {9, 5, &five, item(5, 4, 5), -1},
      {3, 2, &minusTwo, item(2, 2, (WORD)-3), 1},  // signed
      {3, 3, &seven, item(3, 2, 0xFFFF), 0},       // unsigned
      {1, 8, &two, item(8, 1, 2), 1},
      {1, 8, &two, item(8, 4, 2), -1},  // size does not fit the type
      {1, 1, &on, item(1, 4, 1), 1},
      {3, 1, &on, item(1, 4, 0), -1},  // bits only compare equal or not
      {1, 7, &on, item(7, 4, 0), -1},
  };
  int n = 0;
  for (const Case& c : cases)
    EXPECT_EQ(local_CheckConditionSub(c.kind, c.type, c.condition, c.item), c.result) << n++;
  const char16_t* text = u"abc";
  // For text the item's value holds a pointer, and 8 is the byte size of "abc" with its
  // terminator. Inequality can be tested, but the ordering kind 4 gives -1 even for equal strings.
  EXPECT_EQ(local_CheckConditionSub(2, 6, u"abd", item(6, 8, (DWORD_PTR)text)), 1);
  EXPECT_EQ(local_CheckConditionSub(4, 6, u"abc", item(6, 8, (DWORD_PTR)text)), -1);
}

TEST(DvqDisplay, TablesAndSettingHelpers) {
  INT index = 0;
  // Index 0 with null outputs asks for the number of entries, which is returned through the index.
  ASSERT_EQ(uiDvqDsp_GetUserDefSizeData(&index, nullptr, nullptr, nullptr, nullptr, nullptr), 1);
  EXPECT_EQ(index, 20);
  EXPECT_EQ(ConfigUserDefSize[0].wPaperId, 262);
  EXPECT_EQ(ConfigUserDefSize[4].wPaperId, 266);
  // The paper ids come in two runs: entries 0 to 4 are 262 to 266, and entries 5 to 19 are 287 to
  // 301.
  EXPECT_EQ(ConfigUserDefSize[5].wPaperId, 287);
  EXPECT_EQ(ConfigUserDefSize[19].wPaperId, 301);
  EXPECT_EQ(ConfigUserDefSize[19].wWidthId, 5908);
  EXPECT_EQ(ConfigUserDefSize[19].wLengthId, 5928);
  EXPECT_EQ(ConfigUserDefSize[19].wNameId, 5948);
  WORD s = 0, o = 0, t = 0;
  ASSERT_EQ(uiDvqDsp_GetTraySettingFuncId(0xB, &s, &o, &t), 1);
  // The three ids of one tray lie 0xF apart, as with 0x1801, 0x1810 and 0x181F for the first tray.
  EXPECT_EQ(s, 0x1807);
  EXPECT_EQ(o, 0x1816);
  EXPECT_EQ(t, 0x1825);
  EXPECT_EQ(uiDvqDsp_GetTraySettingFuncId(4, &s, &o, &t), 0);
  WORD name = 0;
  // Types 13 to 17 map to name ids 0x1901 to 0x1905; 12 and 18 test both sides of that range.
  EXPECT_EQ(uiDvqDsp_GetPaperTypeNameFuncId(17, &name), 1);
  EXPECT_EQ(name, 0x1905);
  EXPECT_EQ(uiDvqDsp_GetPaperTypeNameFuncId(12, &name), 0);
  EXPECT_EQ(uiDvqDsp_GetPaperTypeNameFuncId(18, &name), 0);
  // The lists end with 0. This one holds ids that must not count as changes, among them 0x190B,
  // next to 0x190A, which does count.
  const WORD none[] = {8, 0x1800, 0x110B, 0x190B, 0};
  const WORD tray[] = {8, 0x182D, 0};
  const WORD option[] = {0x1001, 0};
  const WORD naming[] = {0x190A, 0};
  EXPECT_EQ(uiDvqDsp_SearchChangedId(none), 0);
  EXPECT_EQ(uiDvqDsp_SearchChangedId(tray), 1);
  EXPECT_EQ(uiDvqDsp_SearchChangedId(option), 1);
  EXPECT_EQ(uiDvqDsp_SearchChangedId(naming), 1);
  EXPECT_EQ(uiDvqDsp_SearchChangedId(nullptr), 0);
}

TEST_F(DvqTest, UserPapersComeFromThePrinterData) {
  useModel();
  WORD w = 1000, l = 1500;
  ASSERT_EQ(ddm_SetValue(5890, rec_.dm(), rec_.pd(), 3, 2, &w), 0);
  ASSERT_EQ(ddm_SetValue(5910, rec_.dm(), rec_.pd(), 3, 2, &l), 0);
  // A non-zero index counts from 1, so 2 reads table entry 1, paper 263, whose width and length
  // were stored above under 5890 and 5910.
  INT index = 2;
  WORD id = 0, width = 0, length = 0;
  LPCWSTR name = nullptr;
  ASSERT_EQ(uiDvqDsp_GetUserDefSizeData(&index, rec_.pd(), &id, &width, &length, &name), 1);
  EXPECT_EQ(id, 263);
  EXPECT_EQ(width, 1000);
  EXPECT_EQ(length, 1500);
  EXPECT_TRUE(name);
  // One past the 20 entries fails instead of wrapping round or returning the last one.
  index = 21;
  EXPECT_EQ(uiDvqDsp_GetUserDefSizeData(&index, rec_.pd(), &id, &width, &length, &name), 0);

  // The query matches a device tray's size against them.
  scriptDevice();
  // 150000 x 100500 becomes 1500 x 1005 tenths. Sorted, that is within 1 mm of the stored 1000 x
  // 1500, so feeding the paper the other way round does not matter.
  setTray(0, 1, 1, 150000, 100500, "Plain paper");
  const DvqUserPaper user[] = {{id, width, length}};
  DvqInfo* info = nullptr;
  ASSERT_EQ(query(&info, 1, user), 1);
  EXPECT_EQ(info->pTray[0].value, 263u);
  DvqCtl_DelInfo(info);
}

}  // namespace
