// Registering jobs with the document-monitor client: the job's description
// gathered from the colour model's settings and handed to a fake client
// library installed with its registry key, read back from the records the
// client received. The clock is the platform's test clock.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "dddquery/ddd_query.h"
#include "defaults/cdm_defaults.h"
#include "defaults/testsupport/settings_fixture.h"
#include "docmon/docmon.h"
#include "docmon_install.h"
#include "plat/control.h"

namespace {

// Fake client library and fixture for registering jobs through Halvicor_Ready and zqdm_ReadyEx.
// The fake entries copy the block they are handed into the global g and answer with values a test
// sets there, so both sides of the exchange can be checked. SetUp resets g, drops a library left
// loaded, opens a model and fixes the clock; a test then calls fake() for the exports and
// install() for the key before it registers anything. A successful registration holds the client
// until zqdm_Go, and equal init and uninit counts show that it was released.
struct Client {
  int init = 0, uninit = 0;
  std::string clientId = "CLIENT", jobId = "JOB";
  // idAnswer serves both the client ID and the job ID call, dataAnswer both hand-over entries; 0
  // makes the call fail.
  DWORD idAnswer = 1, dataAnswer = 1;
  std::vector<BYTE> data;  // what the record hand-over received
  // Tells which entry filled data. The two layouts differ, so check it before reading data through
  // either.
  bool version4 = false;
} g;

// The handle only has to be nonzero, since 0 means a refused initialisation; the fakes don't look
// at it again.
HANDLE WINAPI tykInit(DWORD) {
  ++g.init;
  return (HANDLE)(uintptr_t)0x55;
}
DWORD WINAPI tykUninit(HANDLE) {
  ++g.uninit;
  return 1;
}
// Writes at most 64 bytes and adds the terminator only when there is room. An ID of 64 characters
// therefore arrives unterminated, and the caller has to bound its own reading.
DWORD WINAPI tykClientId(HANDLE, char* id) {
  std::memcpy(id, g.clientId.data(), std::min<size_t>(g.clientId.size(), 64));
  if (g.clientId.size() < 64) id[g.clientId.size()] = 0;
  return g.idAnswer;
}
DWORD WINAPI tykJobId(HANDLE, char* id) {
  std::memcpy(id, g.jobId.data(), std::min<size_t>(g.jobId.size(), 64));
  if (g.jobId.size() < 64) id[g.jobId.size()] = 0;
  return g.idAnswer;
}
DWORD WINAPI tykOther() { return 1; }
DWORD WINAPI tykSetData(HANDLE, void* block) {
  // The version 3 block starts with its job count, which gives the length to copy: one job makes
  // 532 + 660 = 1192 bytes.
  const DWORD n = *(const DWORD*)block;
  const BYTE* b = (const BYTE*)block;
  g.data.assign(b, b + TYK3_HEADER_SIZE + TYK3_JOB_SIZE * n);
  g.version4 = false;
  return g.dataAnswer;
}
DWORD WINAPI tykSetDataEx(HANDLE, void* block) {
  const BYTE* b = (const BYTE*)block;
  // Copies the head and exactly one job record, 600 + 812 bytes, whatever jobCount says. A test
  // with more jobs would have to extend this.
  g.data.assign(b, b + sizeof(TykDataEx) + sizeof(TykJobInfo));
  g.version4 = true;
  return g.dataAnswer;
}

// A multiple of 86400, so a time of day is simply added: kDay + 10 * 3600 is 10:00.
constexpr int64_t kDay = 1699920000;  // a midnight, UTC

class Registration : public settingstest::SettingsTest {
 protected:
  // The library and g outlive a single test, so both are reset before the model is opened. The
  // clock's second argument is the local offset in minutes, 0 here so that local time equals UTC.
  void SetUp() override {
    SettingsTest::SetUp();
    g = Client{};
    UnloadTykApi();
    printer_ = installModel("c35");
    cddd_ = open(printer_);
    ASSERT_NE(cddd_, nullptr);
    ASSERT_EQ(cdm_SetDefaultDevmode(cddd_, b_.dm.data(), b_.pd.data(), u"C35"), 1);
    plat_SetClock(kDay + 10 * 3600, 0);
  }
  void TearDown() override {
    UnloadTykApi();
    plat_UseRealClock();
    SettingsTest::TearDown();
  }
  // Registers the client's exports under the library's file name. With withEx false the version 4
  // entry is absent, which is all that marks an older client.
  void fake(bool withEx) {
    std::vector<PlatFakeExport> e = {
        {"TykSetGroupStyle", (void*)tykOther},      {"TykCreateJobId", (void*)tykJobId},
        {"TykSetJobId", (void*)tykOther},           {"TykUnInitializePelvant", (void*)tykUninit},
        {"TykInitializePelvant", (void*)tykInit},   {"TykSetDestinationCount", (void*)tykOther},
        {"TykSetPortName", (void*)tykOther},        {"TykSetFriendlyName", (void*)tykOther},
        {"TykSetParamStyle", (void*)tykOther},      {"TykCreateClientId", (void*)tykClientId},
        {"TykExecPelvant", (void*)tykOther},        {"TykExecPelvantPreferences", (void*)tykOther},
        {"TykSetJobDestinations", (void*)tykOther}, {"TykSetTykData", (void*)tykSetData},
    };
    if (withEx) e.push_back({"TykSetTykDataEx", (void*)tykSetDataEx});
    ASSERT_TRUE(plat_RegisterFakeModule("tykapi.dll", e.data(), e.size()));
  }
  // The client's key as its installer writes it, the library in the system
  // folder.
  void install() { docmontest::installClient(docmontest::systemApi()); }
  // A failed assertion here leaves only this helper, not the test; the printed id tells which
  // setting was refused.
  void set(WORD id, DWORD v) { ASSERT_TRUE(settingstest::set(id, b_.dm.data(), b_.pd.data(), v)) << id; }
  // Text goes in as a pointer with type 6, and success is 0, unlike the true of the numeric
  // helper.
  void setText(WORD id, const std::u16string& t) {
    ASSERT_EQ(ctl_SetDDMValue(b_.dm.data(), b_.pd.data(), id, 6, (DWORD_PTR)t.c_str()), 0) << id;
  }
  // The record refers to the fixture's own buffers, so settings changed afterwards are seen by a
  // record already made. Only the user name is fixed here and needs a new record to change.
  HalvicorReadyRecord record(LPCWSTR user = nullptr) {
    return HalvicorReadyRecord{nullptr, printer_, cddd_,     b_.dm.data(), b_.pd.data(),
                               0,       user,     u"Report", nullptr,      nullptr,
                               0,       nullptr,  0};
  }
  // The registered record as received (version 4).
  const TykDataEx& head() const { return *(const TykDataEx*)g.data.data(); }
  // The job record follows the head without a gap. Like head(), this is valid only after a version
  // 4 hand-over has filled g.data.
  const TykJobInfo& job() const { return *(const TykJobInfo*)(g.data.data() + sizeof(TykDataEx)); }
  HANDLE printer_ = nullptr;
  CdddHandle* cddd_ = nullptr;
  settingstest::Buffers b_;
};

TEST_F(Registration, WithoutTheKeyNoLibraryIsLoaded) {
  fake(true);
  auto r = record();
  // The old text shows that a failed registration empties the caller's ID instead of leaving it as
  // it was.
  char id[64] = "stale";
  EXPECT_EQ(Halvicor_Ready(&r, id), nullptr);
  EXPECT_EQ(id[0], 0);
  EXPECT_FALSE(docmon_IsLoaded());
  EXPECT_EQ(g.init, 0);
  HANDLE client = (HANDLE)1;
  EXPECT_EQ(zqdm_ReadyEx(&client, id, 0, 0, 0, 0, "P", "D", "T", "C35", "U", 0, nullptr, nullptr, 0), 3);
  EXPECT_FALSE(docmon_IsLoaded());
  EXPECT_EQ(Halvicor_Ready(nullptr, id), nullptr);
}

// Registers one job with known settings and checks the record field by field, then repeats the
// registration to follow how the user name is chosen.
TEST_F(Registration, AJobIsDescribedFromItsSettings) {
  fake(true);
  install();
  set(334, 0);
  set(336, 0);
  set(320, 1);
  set(266, 3);
  auto r = record(u"Alice");
  char id[64] = {};
  HANDLE client = Halvicor_Ready(&r, id);
  ASSERT_NE(client, nullptr);
  EXPECT_EQ(std::string(id), "CLIENT.JOB");
  ASSERT_TRUE(g.version4);
  EXPECT_EQ(head().size, 600u);
  EXPECT_EQ(head().jobCount, 1u);
  EXPECT_EQ(head().third, 3u);
  EXPECT_EQ(head().fourth, 11u);
  EXPECT_EQ(std::string(head().printerName), "C35");
  EXPECT_NE(std::string(head().portName), "");
  EXPECT_EQ(job().size, 812u);
  EXPECT_EQ(job().jobKind, 0u);
  // The submission time comes from the test clock set in SetUp, so an exact value can be expected.
  EXPECT_EQ(job().submitTime, (DWORD)(kDay + 10 * 3600));
  EXPECT_EQ(std::string(job().jobId), "CLIENT.JOB");
  EXPECT_EQ(std::string(job().documentName), "Report");
  EXPECT_EQ(std::string(job().portName), std::string(head().portName));
  EXPECT_EQ(job().setting320, 1u);
  EXPECT_EQ(std::string(job().destination), "Stacker");  // the device data's name of output tray 3
  EXPECT_EQ(job().recipientName[0], 0);
  EXPECT_EQ(zqdm_Go(client), 1);
  EXPECT_EQ(g.init, g.uninit);
  EXPECT_FALSE(docmon_IsLoaded());

  // The user name by the printer data's user settings.
  setText(5174, u"");
  // 5174 was emptied first because a text there takes precedence over the choices below. Owner and
  // Login are different texts so that the result shows which setting was read.
  setText(5121, u"Owner");
  setText(5150, u"Login");
  // source selects the pair of settings: 5164 and 5127 for 0, 5165 and 5178 for 1. A flag of 1
  // hides the name; otherwise kind 0 takes the caller's name, 1 the text of 5121 and 5 that of
  // 5150. So {0, 0, 1} with Alice gives Owner, and source 2 gives UnknownUser.
  struct Case {
    DWORD source, flag, kind;
    LPCWSTR context;
    const char* want;
  } users[] = {
      {0, 0, 0, u"Alice", "Alice"}, {0, 1, 0, u"Alice", "UnknownUser"}, {0, 0, 1, u"Alice", "Owner"},
      {0, 0, 5, u"Alice", "Login"}, {1, 0, 5, u"Alice", "Login"},       {2, 0, 0, u"Alice", "UnknownUser"},
  };
  for (const Case& c : users) {
    set(5163, c.source);
    set(c.source == 1 ? 5165 : 5164, c.flag);
    set(c.source == 1 ? 5178 : 5127, c.kind);
    r = record(c.context);
    HANDLE h = Halvicor_Ready(&r, id);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(std::string(head().userName), c.want) << c.source << " " << c.flag << " " << c.kind;
    EXPECT_EQ(zqdm_Go(h), 1);
  }
  // With the flag set the name would be UnknownUser, but the text of 5174 wins. The record from
  // the last round is reused and still sees the change.
  setText(5174, u"Fixed");
  set(5163, 0);
  set(5164, 1);
  HANDLE h = Halvicor_Ready(&r, id);
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(std::string(head().userName), "Fixed");
  EXPECT_EQ(zqdm_Go(h), 1);
}

TEST_F(Registration, JobKindsAndDestinations) {
  fake(true);
  install();
  setText(338, u"Queue7");
  setText(435, u"12");  // the box number (the model names no box option)
  set(320, 1);
  set(266, 2);
  // mode goes to setting 334 and direct to 336. Mode 1 alone gives kind 3, but with direct set it
  // becomes kind 8 and the destination changes from the tray to the text of 338.
  struct Case {
    DWORD mode, direct;
    DWORD kind;
    int destination;  // 0 tray, 1 the text of 338, 2 a box
  } cases[] = {{0, 0, 0, 0}, {1, 0, 3, 0}, {2, 0, 4, 0}, {3, 0, 9, 2}, {4, 0, 5, 0}, {1, 1, 8, 1}};
  for (const Case& c : cases) {
    set(334, c.mode);
    set(336, c.direct);
    auto r = record();
    char id[64] = {};
    HANDLE h = Halvicor_Ready(&r, id);
    ASSERT_NE(h, nullptr) << c.mode;
    EXPECT_EQ(job().jobKind, c.kind) << c.mode;
    // Setting 320 stays 1 throughout, yet kind 8 reports 0: the value is dropped for that kind.
    EXPECT_EQ(job().setting320, c.kind == 8 ? 0u : 1u) << c.mode;
    if (c.destination == 0) {
      EXPECT_EQ(std::string(job().destination), "Finisher tray") << c.mode;
    } else if (c.destination == 1) {
      EXPECT_EQ(std::string(job().destination), "Queue7");
    } else {
      EXPECT_EQ(std::string(job().destination), "12");
    }
    EXPECT_EQ(zqdm_Go(h), 1);
  }
}

TEST_F(Registration, ADelayedJobWaitsUntilItsTimeOfDay) {
  fake(true);
  install();
  // 23:30 registered at 23:45 is tomorrow's; at 23:15 it is in 15 minutes;
  // at 23:30 itself a whole day away.
  struct Case {
    // The delay is the target less the present time, plus a day when that is not positive. At
    // 23:45 it is 84600 - 85500 = -900, and adding 86400 gives 85500; at 23:30 the difference 0
    // becomes 86400.
    int64_t now;
    DWORD delay;
  } cases[] = {{23 * 3600 + 45 * 60, 85500}, {23 * 3600 + 15 * 60, 900}, {23 * 3600 + 30 * 60, 86400}};
  for (const Case& c : cases) {
    plat_SetClock(kDay + c.now, 0);
    HANDLE h = nullptr;
    char id[64] = {};
    ASSERT_EQ(zqdm_ReadyEx(&h, id, 0, 0, 0, 5, "P", "D", "Tray", "C35", "U", 0, nullptr, nullptr,
                           23 * 3600 + 30 * 60),
              1);
    EXPECT_EQ(job().delaySeconds, c.delay) << c.now;
    EXPECT_EQ(zqdm_Go(h), 1);
  }
  // Through the settings, in local time.
  plat_SetClock(kDay + 22 * 3600, 60);  // 23:00 local
  set(334, 4);
  set(451, 23);
  set(452, 30);
  // 451 and 452 are the hour and minute, 23:30. Counted from 23:00 local time that is 1800
  // seconds; counted from 22:00 UTC it would be 5400.
  auto r = record();
  char id[64] = {};
  HANDLE h = Halvicor_Ready(&r, id);
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(job().jobKind, 5u);
  EXPECT_EQ(job().delaySeconds, 1800u);
  EXPECT_EQ(zqdm_Go(h), 1);
}

// The statuses seen here are 6 for a missing argument, 7 for a third argument of 2, 5 for text
// that does not fit, 3 when the client fails and 1 for success.
TEST_F(Registration, StatusesOfTheRegistration) {
  fake(true);
  install();
  HANDLE h = nullptr;
  char id[64] = {};
  // A text as long as its field leaves no room for the terminator. The port name, for one, has 260
  // bytes in the version 3 record, from offset 12 to 272.
  const std::string long260(260, 'p'), long80(80, 'd'), long32(32, 'f'), long64(64, 'u');
  EXPECT_EQ(zqdm_ReadyEx(nullptr, id, 0, 0, 0, 0, "P", "D", "T", "C", "U", 0, nullptr, nullptr, 0), 6);
  EXPECT_EQ(zqdm_ReadyEx(&h, id, 0, 0, 0, 0, "P", "D", nullptr, "C", "U", 0, "R", "S", 0), 6);
  EXPECT_EQ(zqdm_ReadyEx(&h, id, 1, 0, 0, 1, "P", "D", "T", "C", "U", 0, "R", nullptr, 0), 6);
  EXPECT_EQ(zqdm_ReadyEx(&h, id, 2, 0, 0, 1, "P", "D", "T", "C", "U", 0, "R", "S", 0), 7);
  EXPECT_EQ(zqdm_ReadyEx(&h, id, 0, 0, 0, 0, long260.c_str(), "D", "T", "C", "U", 0, nullptr, nullptr, 0), 5);
  EXPECT_EQ(zqdm_ReadyEx(&h, id, 0, 0, 0, 0, "P", "D", long80.c_str(), "C", "U", 0, nullptr, nullptr, 0), 5);
  EXPECT_EQ(zqdm_ReadyEx(&h, id, 0, 0, 0, 0, "P", "D", "T", "C", long64.c_str(), 0, nullptr, nullptr, 0), 5);
  EXPECT_EQ(zqdm_ReadyEx(&h, id, 1, 0, 0, 1, "P", "D", "T", "C", "U", 0, long32.c_str(), "S", 0), 5);
  EXPECT_EQ(g.init, 0);  // none of these reached the client

  // A client ID of 40 characters and a job ID of 10 make an ID of 51.
  g.clientId = std::string(40, 'c');
  g.jobId = std::string(10, 'j');
  // The limit is tighter than the 64 bytes of id: 51 characters are refused, 47 accepted. The IDs
  // come from the client, so this failure happens after initialisation and has to release it.
  EXPECT_EQ(zqdm_ReadyEx(&h, id, 0, 0, 0, 0, "P", "D", "T", "C", "U", 0, nullptr, nullptr, 0), 5);
  g.jobId = std::string(6, 'j');  // 47: fits
  EXPECT_EQ(zqdm_ReadyEx(&h, id, 0, 0, 0, 0, "P", "D", "T", "C", "U", 0, nullptr, nullptr, 0), 1);
  EXPECT_EQ(std::string(id), std::string(40, 'c') + "." + std::string(6, 'j'));
  EXPECT_EQ(zqdm_Go(h), 1);
  g.clientId = std::string(64, 'c');  // not terminated within its 64 bytes
  EXPECT_EQ(zqdm_ReadyEx(&h, id, 0, 0, 0, 0, "P", "D", "T", "C", "U", 0, nullptr, nullptr, 0), 5);
  g.clientId = "C";
  g.idAnswer = 0;
  EXPECT_EQ(zqdm_ReadyEx(&h, id, 0, 0, 0, 0, "P", "D", "T", "C", "U", 0, nullptr, nullptr, 0), 3);
  g.idAnswer = 1;
  // Both IDs succeed again, so this failure comes from the record hand-over, the last step.
  g.dataAnswer = 0;
  EXPECT_EQ(zqdm_ReadyEx(&h, id, 0, 0, 0, 0, "P", "D", "T", "C", "U", 0, nullptr, nullptr, 0), 3);
  // Every failure released the client it had taken.
  EXPECT_EQ(g.init, g.uninit);
  EXPECT_FALSE(docmon_IsLoaded());
}

TEST_F(Registration, AnOlderClientGetsTheVersion3Block) {
  fake(false);
  install();
  HANDLE h = nullptr;
  char id[64] = {};
  ASSERT_EQ(zqdm_ReadyEx(&h, id, 1, 1, 0, 6, "IP_1", "Fax report", "T", "C35", "U", 0, "Bob", "555", 0), 1);
  ASSERT_FALSE(g.version4);
  ASSERT_EQ(g.data.size(), 1192u);
  // The job record starts behind the 532-byte header; the offsets below count from here.
  const BYTE* rec = g.data.data() + 532;
  DWORD w[3];
  // Copied out because a byte buffer is not to be read directly as DWORDs.
  std::memcpy(w, rec, sizeof w);
  EXPECT_EQ(w[0], 660u);
  EXPECT_EQ(w[1], 1u);  // job kind 6
  EXPECT_EQ(w[2], (DWORD)(kDay + 10 * 3600));
  EXPECT_EQ(std::string((const char*)rec + 12), "IP_1");
  EXPECT_EQ(std::string((const char*)rec + 272), "CLIENT.JOB");
  EXPECT_EQ(std::string((const char*)rec + 336), "Fax report");
  EXPECT_EQ(std::string((const char*)rec + 596), "Bob");
  EXPECT_EQ(std::string((const char*)rec + 628), "555");
  EXPECT_EQ(zqdm_Go(h), 1);
}

TEST_F(Registration, AFaxJobTakesItsNamesFromTheArgumentFile) {
  fake(true);
  install();
  set(334, 5);
  set(1800, 1);
  WCHAR temp[MAX_PATH] = {};
  ASSERT_GT(GetTempPathW(MAX_PATH, temp), 0u);
  std::u16string folder(temp);
  if (folder.back() != u'\\') folder += u'\\';
  const std::u16string base = folder + u"QMZ0001";
  setText(1799, base);
  auto r = record();
  char id[64] = {};
  // No file: not registered, the client not even asked.
  EXPECT_EQ(Halvicor_Ready(&r, id), nullptr);
  EXPECT_EQ(g.init, 0);

  // Writes the 64-byte argument file: the recipient's name in the first 32 bytes, the fax string
  // in the other 32.
  auto write = [&](const std::u16string& path) {
    char bytes[64] = {};
    std::strcpy(bytes, "Bob");
    std::memset(bytes + 32, 'x', 32);  // not terminated: taken up to 31 characters
    HANDLE f =
        CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(f, INVALID_HANDLE_VALUE);
    DWORD written = 0;
    WriteFile(f, bytes, sizeof bytes, &written, nullptr);
    CloseHandle(f);
  };
  write(base + u".zq");
  HANDLE h = Halvicor_Ready(&r, id);
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(job().jobKind, 6u);
  EXPECT_EQ(std::string(job().recipientName), "Bob");
  EXPECT_EQ(std::string(job().faxString), std::string(31, 'x'));
  // A fax job has no output tray, so the destination is empty and setting 320 is reported as 0.
  EXPECT_EQ(job().destination[0], 0);
  EXPECT_EQ(job().setting320, 0u);
  EXPECT_EQ(GetFileAttributesW((base + u".zq").c_str()), INVALID_FILE_ATTRIBUTES);  // read once
  EXPECT_EQ(zqdm_Go(h), 1);

  // A base outside the temporary folder, or not of the driver's name form,
  // is not read.
  for (const std::u16string& other :
       {std::u16string(u"C:\\Program Files\\Halvicor\\QMZ0001"), folder + u"notes", folder + u"QMZ1.tmp"}) {
    // The file is really there each time, so the refusal can only come from its folder or name.
    write(other + u".zq");
    setText(1799, other);
    r = record();
    EXPECT_EQ(Halvicor_Ready(&r, id), nullptr) << std::string(other.begin(), other.end());
  }
  // Still the one initialisation of the successful job: a refused base is turned away before the
  // client is asked.
  EXPECT_EQ(g.init, 1);
}

}  // namespace
