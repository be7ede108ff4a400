// The document-monitor link with a fake client library: nothing is loaded
// without the client's key or with a library path outside the machine's
// system and program folders; an installed client is found, counted and
// released; an older client receives the version-3 block.
#include "docmon/docmon.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "docmon_install.h"
#include "machine_fixture.h"
#include "plat/control.h"

namespace {

// Exercises the link itself: whether the client's library may be loaded, how long it stays loaded
// and which block layout it receives. The fake entries count their calls and keep the handed-over
// bytes in the global g, which SetUp clears along with any loaded library. A test registers the
// exports with fake() and writes the key with install(), then takes a client with
// InitializePelvant. That client is given back by zqdm_Reset, or by zqdm_Go, which also runs the
// monitor; the library is unloaded with the last one.
struct Calls {
  int init = 0, uninit = 0, exec = 0;
  // The handle tykInit returns; 0 plays a client that refuses to initialise.
  DWORD initAnswer = 0x77;
  std::vector<BYTE> data;  // what the record hand-over received
  bool version4 = false;
} g;

HANDLE WINAPI tykInit(DWORD) {
  ++g.init;
  return (HANDLE)(uintptr_t)g.initAnswer;
}
DWORD WINAPI tykUninit(HANDLE) {
  ++g.uninit;
  return 1;
}
DWORD WINAPI tykExec(HANDLE) {
  ++g.exec;
  return 1;
}
// Serves as both the client ID and the job ID entry.
DWORD WINAPI tykId(HANDLE, char* id) {
  std::strcpy(id, "ID");
  return 1;
}
DWORD WINAPI tykOther() { return 1; }
DWORD WINAPI tykSetData(HANDLE, void* block) {
  // The leading job count sizes the copy, so the test can check the full length of the converted
  // block.
  const DWORD n = *(const DWORD*)block;
  const BYTE* b = (const BYTE*)block;
  g.data.assign(b, b + TYK3_HEADER_SIZE + TYK3_JOB_SIZE * n);
  g.version4 = false;
  return 1;
}
DWORD WINAPI tykSetDataEx(HANDLE, void* block) {
  const BYTE* b = (const BYTE*)block;
  g.data.assign(b, b + sizeof(TykDataEx) + sizeof(TykJobInfo));
  g.version4 = true;
  return 1;
}

class DocMon : public ombrtest::MachineTest {
 protected:
  void SetUp() override {
    MachineTest::SetUp();
    g = Calls{};
    UnloadTykApi();
  }
  void TearDown() override {
    UnloadTykApi();
    MachineTest::TearDown();
  }
  // withEx adds the version 4 entry, which is optional; complete set to false leaves out a
  // required one.
  void fake(bool withEx, bool complete = true) {
    std::vector<PlatFakeExport> e = {
        {"TykSetGroupStyle", (void*)tykOther},      {"TykCreateJobId", (void*)tykId},
        {"TykSetJobId", (void*)tykOther},           {"TykUnInitializePelvant", (void*)tykUninit},
        {"TykInitializePelvant", (void*)tykInit},   {"TykSetDestinationCount", (void*)tykOther},
        {"TykSetPortName", (void*)tykOther},        {"TykSetFriendlyName", (void*)tykOther},
        {"TykSetParamStyle", (void*)tykOther},      {"TykCreateClientId", (void*)tykId},
        {"TykExecPelvant", (void*)tykExec},         {"TykExecPelvantPreferences", (void*)tykOther},
        {"TykSetJobDestinations", (void*)tykOther}, {"TykSetTykData", (void*)tykSetData},
    };
    // Removes by position, so TykSetGroupStyle has to stay first in the list.
    if (!complete) e.erase(e.begin());  // no TykSetGroupStyle
    if (withEx) e.push_back({"TykSetTykDataEx", (void*)tykSetDataEx});
    ASSERT_TRUE(plat_RegisterFakeModule("tykapi.dll", e.data(), e.size()));
  }
  // The client's key as its installer writes it; the monitor program exists.
  void install(const std::u16string& api) { docmontest::installClient(api); }
  static std::u16string systemApi() { return docmontest::systemApi(); }
};

TEST_F(DocMon, WithoutTheKeyNothingIsLoaded) {
  fake(true);
  EXPECT_FALSE(PelvantInstalled());
  EXPECT_EQ(zqdm_IsValid(), 0);
  EXPECT_EQ(InitializePelvant(0), nullptr);
  EXPECT_FALSE(docmon_IsLoaded());
  EXPECT_EQ(g.init, 0);
  // A null handle is a bad argument, 6, whether or not a client is loaded; a nonzero one gets as
  // far as finding no client, 3.
  EXPECT_EQ(zqdm_Go(nullptr), 6);
  EXPECT_EQ(zqdm_Reset(nullptr), 6);
  EXPECT_EQ(zqdm_Reset((HANDLE)1), 3);  // no client to release
}

TEST_F(DocMon, OnlyALibraryInsideTheMachinesFoldersIsLoaded) {
  fake(true);
  // The last two show that comparing the start of the path is not enough: one leaves the folder
  // through "..", the other only shares its first letters with Program Files.
  const std::u16string refused[] = {
      u"tykapi.dll",                                   // relative
      u"D:\\Tools\\tykapi.dll",                        // another drive
      u"C:\\Users\\someone\\tykapi.dll",               // a user's folder
      u"C:\\Program Files\\..\\Users\\x\\tykapi.dll",  // climbing out
      u"C:\\Program Filesx\\tykapi.dll",
  };
  for (const std::u16string& path : refused) {
    // Writes the key anew, replacing the path of the round before; the fake library stays
    // registered, so only the path decides.
    install(path);
    EXPECT_FALSE(PelvantInstalled()) << std::string(path.begin(), path.end());
    EXPECT_EQ(zqdm_IsValid(), 0);
    EXPECT_FALSE(docmon_IsLoaded());
  }
  for (const std::u16string& path :
       {systemApi(), std::u16string(u"C:\\Program Files\\Halvicor\\tykapi.dll")}) {
    install(path);
    EXPECT_TRUE(PelvantInstalled()) << std::string(path.begin(), path.end());
  }
}

TEST_F(DocMon, AnInstalledClientIsCountedAndReleased) {
  fake(true);
  install(systemApi());
  // The validity check takes a client and gives it back, hence one call of each kind and nothing
  // left loaded.
  EXPECT_EQ(zqdm_IsValid(), 1);
  EXPECT_EQ(g.init, 1);
  EXPECT_EQ(g.uninit, 1);
  EXPECT_FALSE(docmon_IsLoaded());  // released again

  // Two holders of one library: releasing the first must not unload it under the second.
  HANDLE a = InitializePelvant(0);
  HANDLE b = InitializePelvant(0);
  ASSERT_NE(a, nullptr);
  EXPECT_TRUE(docmon_IsLoaded());
  EXPECT_EQ(zqdm_Reset(a), 1);
  EXPECT_TRUE(docmon_IsLoaded());  // b still holds it
  EXPECT_EQ(zqdm_Go(b), 1);
  EXPECT_EQ(g.exec, 1);
  EXPECT_FALSE(docmon_IsLoaded());

  // A refused initialisation is released with the handle 0.
  g.initAnswer = 0;
  // The library was loaded before the client refused, so the failure path has to unload it too.
  EXPECT_EQ(zqdm_IsValid(), 0);
  EXPECT_FALSE(docmon_IsLoaded());

  // A library lacking a required entry is not used.
  fake(true, false);
  // Restored so that the missing entry is the only possible reason for the failure.
  g.initAnswer = 0x77;
  EXPECT_EQ(zqdm_IsValid(), 0);
  EXPECT_FALSE(docmon_IsLoaded());
}

TEST_F(DocMon, AnOlderClientReceivesTheVersion3Block) {
  // Head and job lie in one zeroed buffer because the hand-over takes a single pointer and expects
  // the job right behind the head.
  std::vector<BYTE> block(sizeof(TykDataEx) + sizeof(TykJobInfo), 0);
  auto* head = (TykDataEx*)block.data();
  auto* job = (TykJobInfo*)(head + 1);
  head->size = 600;
  head->jobCount = 1;
  head->third = 3;
  head->fourth = 11;
  std::strcpy(head->portName, "IP_10.0.0.1");
  std::strcpy(head->printerName, "C35");
  job->size = 812;
  job->jobKind = 6;
  job->submitTime = 1234;
  // Fills the field to its last byte, so a conversion relying on a terminator would run on into
  // the next field.
  std::memset(job->documentName, 'd', sizeof job->documentName);  // a full field, no terminator
  std::strcpy(job->recipientName, "Recipient");

  // The same version 4 block goes to both kinds of client: converted for the older, passed on in
  // its own layout to the newer.
  for (bool withEx : {false, true}) {
    fake(withEx);
    install(systemApi());
    HANDLE client = InitializePelvant(0);
    ASSERT_NE(client, nullptr);
    EXPECT_EQ(SetTykDataEx(client, head), 1u);
    EXPECT_EQ(g.version4, withEx);
    if (!withEx) {
      ASSERT_EQ(g.data.size(), 1192u);
      DWORD w[3];
      std::memcpy(w, g.data.data(), sizeof w);
      EXPECT_EQ(w[0], 1u);
      // The head's third value, 3 in version 4, becomes 2 in the older layout, while the 11 after
      // it is carried over.
      EXPECT_EQ(w[1], 2u);
      EXPECT_EQ(w[2], 11u);
      EXPECT_EQ(std::string((const char*)g.data.data() + 12), "IP_10.0.0.1");
      EXPECT_EQ(std::string((const char*)g.data.data() + 272), "C35");
      const BYTE* r = g.data.data() + 532;
      std::memcpy(w, r, sizeof w);
      EXPECT_EQ(w[0], 660u);
      EXPECT_EQ(w[1], 1u);  // job kind 6
      EXPECT_EQ(w[2], 1234u);
      // Compared by explicit length, since the 260 characters have no terminator; the recipient
      // follows directly at 336 + 260 = 596.
      EXPECT_EQ(std::string((const char*)r + 336, 260), std::string(260, 'd'));
      EXPECT_EQ(std::string((const char*)r + 596), "Recipient");
    } else {
      EXPECT_EQ(g.data.size(), 1412u);
    }
    // Gives back the only client, so the library is unloaded before the next round registers other
    // exports.
    EXPECT_EQ(zqdm_Reset(client), 1);
  }
}

TEST_F(DocMon, StringHelpersKeepToTheirRoom) {
  char buffer[8] = "abc";
  // Three and four characters plus the terminator fill the 8 bytes exactly, so one more character
  // is refused below.
  EXPECT_TRUE(zqdm_AppendStr(buffer, sizeof buffer, "defg"));
  EXPECT_EQ(std::string(buffer), "abcdefg");
  EXPECT_FALSE(zqdm_AppendStr(buffer, sizeof buffer, "h"));
  // The room counts the terminator: three characters need 4 bytes.
  EXPECT_FALSE(zqdm_CopyStr(buffer, 3, "abc"));
  EXPECT_TRUE(zqdm_CopyStr(buffer, 4, "abc"));
  EXPECT_EQ(zqdm_GetStrLen(buffer), 3u);
  EXPECT_EQ(zqdm_GetStrLen(nullptr), 0u);
}

}  // namespace
