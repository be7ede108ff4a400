// The printer-interface DLL's document events on a real application device
// context: ombrui and ombrgr installed from the build, an application's
// DEVMODE, and a recording printer-interface module in front of ombrui that
// notes every event and every escape ombrui sends to the graphics DLL. Jobs
// are read back with the strict PCL XL reader.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "cddd/cddd.h"
#include "core/escrec.h"
#include "defaults/cdm_defaults.h"
#include "devmode/devmode.h"
#include "doc_library_fake.h"
#include "machine_fixture.h"
#include "nondev/nondev.h"
#include "plat/control.h"
#include "plat/printdc.h"
#include "plat/win.h"
#include "printerdata/printerdata.h"
#include "pxl_decoder.h"
#include "settings/ddm_access.h"
#include "upgrade/printer_block.h"

namespace {

// The document monitor's client (outside this system): counts its calls and
// numbers the job IDs it gives.
struct Monitor {
  int init = 0, uninit = 0, jobs = 0, started = 0;
} g_monitor;
HANDLE WINAPI tykInit(DWORD) {
  ++g_monitor.init;
  return (HANDLE)(uintptr_t)0x55;
}
DWORD WINAPI tykUninit(HANDLE) {
  ++g_monitor.uninit;
  return 1;
}
DWORD WINAPI tykClientId(HANDLE, char* id) {
  std::strcpy(id, "CLIENT");
  return 1;
}
DWORD WINAPI tykJobId(HANDLE, char* id) {
  std::snprintf(id, 64, "JOB%d", ++g_monitor.jobs);
  return 1;
}
DWORD WINAPI tykExec(HANDLE) {
  ++g_monitor.started;
  return 1;
}
DWORD WINAPI tykOther() { return 1; }

// One entry of the timeline: an event (escape 0) or an escape ombrui sent.
struct Step {
  int event = 0;
  int escape = 0;
  std::vector<BYTE> in;
};

struct Recorder {
  PFN_DrvDocumentEvent real = nullptr;
  std::vector<Step> steps;
  // The escapes sent after the last `event` of the timeline.
  std::vector<Step> after(int event) const {
    size_t at = steps.size();
    for (size_t i = 0; i < steps.size(); ++i)
      if (steps[i].event == event) at = i;
    std::vector<Step> out;
    for (size_t i = at + 1; i < steps.size() && steps[i].escape; ++i) out.push_back(steps[i]);
    return out;
  }
  std::vector<Step> sent(int escape) const {
    std::vector<Step> out;
    for (const Step& s : steps)
      if (s.escape == escape) out.push_back(s);
    return out;
  }
};
Recorder* g_rec = nullptr;

int recordingEvent(HANDLE printer, HDC hdc, int iEsc, ULONG cbIn, PVOID pvIn, ULONG cbOut, PVOID pvOut) {
  Step s;
  if (iEsc == DOCUMENTEVENT_ESCAPE) {
    const auto* e = (const DOCEVENT_ESCAPE*)pvIn;
    s.escape = e->iEscape;
    if (e->pvInData) s.in.assign((const BYTE*)e->pvInData, (const BYTE*)e->pvInData + e->cjInput);
  } else {
    s.event = iEsc;
  }
  g_rec->steps.push_back(s);
  return g_rec->real(printer, hdc, iEsc, cbIn, pvIn, cbOut, pvOut);
}

std::vector<int> codes(const std::vector<Step>& steps) {
  std::vector<int> out;
  for (const Step& s : steps) out.push_back(s.escape);
  return out;
}

WORD word(const std::vector<BYTE>& b, size_t at) { return (WORD)(b[at] | (b[at + 1] << 8)); }
DWORD dword(const std::vector<BYTE>& b, size_t at) {
  return (DWORD)b[at] | ((DWORD)b[at + 1] << 8) | ((DWORD)b[at + 2] << 16) | ((DWORD)b[at + 3] << 24);
}

// The header texts of a sent JCLHeader block, slot by slot.
std::vector<std::string> slotsOf(const std::vector<BYTE>& block) {
  std::vector<std::string> out;
  if (block.size() < 16) return out;
  const DWORD count = dword(block, 0), size = dword(block, 4);
  EXPECT_EQ(block.size(), (size_t)(size + 4) * count + 16);
  for (DWORD i = 0; i < count; ++i) {
    const size_t at = 16 + (size_t)i * size;
    const DWORD len = dword(block, at);
    EXPECT_LE(len + 1, size - 4);
    out.emplace_back((const char*)block.data() + at + 4, len);
  }
  return out;
}

size_t occurrences(const std::string& s, const std::string& what) {
  size_t n = 0;
  for (size_t at = s.find(what); at != std::string::npos; at = s.find(what, at + 1)) ++n;
  return n;
}

class DocEvents : public ombrtest::MachineTest {
 protected:
  void SetUp() override {
    MachineTest::SetUp();
    ddm_AccessUseLinked(TRUE);
    ombrtest::registerDocumentLibraryFake();
    static const PlatFakeExport rec[] = {{"DrvDocumentEvent", (void*)&recordingEvent}};
    plat_RegisterFakeModule("recui.dll", rec, 1);
    g_rec = &rec_;
  }
  void TearDown() override {
    if (ui_) FreeLibrary(ui_);
    if (printer_) ClosePrinter(printer_);
    g_rec = nullptr;
    MachineTest::TearDown();
  }

  // Installs a sample model as `name` with the recording module in front of
  // ombrui; the application's DEVMODE (1580 bytes with room for the
  // application margins) is the model's default at 100 %.
  void install(const std::string& model, const char* name = "P", DWORD attributes = 0) {
    name_ = std::u16string(name, name + std::strlen(name));
    const std::string share = ombrtest::buildDir() + "/share/";
    const std::string data = share + "ombr" + model + ".ddd", companion = share + "ombr" + model + "x.ddd";
    std::vector<const char*> copies{data.c_str()};
    if (model == "m28") copies.push_back(companion.c_str());
    copies.push_back(nullptr);
    const std::string dataName = "ombr" + model + ".ddd";
    const std::string build = ombrtest::buildDir();
    PlatPrinterSetup s{};
    s.name = name;
    s.dataFile = dataName.c_str();
    s.configFile = "recui.dll";
    s.copyFiles = copies.data();
    s.installDeliverables = TRUE;
    s.buildDir = build.c_str();
    s.attributes = attributes;
    ASSERT_TRUE(plat_InstallPrinter(&s));
    PRINTER_DEFAULTSW all{nullptr, nullptr, PRINTER_ALL_ACCESS};
    ASSERT_TRUE(OpenPrinterW((LPWSTR)name_.c_str(), &printer_, &all));
    const std::string dir = plat_DriverDirectory(3);
    std::u16string path(dir.begin(), dir.end());
    path += u"ombrui.dll";
    ui_ = LoadLibraryW(path.c_str());
    ASSERT_NE(ui_, nullptr) << GetLastError();
    rec_.real = (PFN_DrvDocumentEvent)(void*)GetProcAddress(ui_, "DrvDocumentEvent");
    ASSERT_NE(rec_.real, nullptr);
    CdddHandle* h = cddd_Open(printer_);
    ASSERT_NE(h, nullptr);
    whole_.assign(YNLDEVMODE_SIZE, 0);
    pd_.assign(PD_BLOCK_SIZE, 0);
    ASSERT_EQ(cdm_SetDefaultDevmode(h, whole_.data(), pd_.data(), (LPCWSTR)name_.c_str()), 1);
    cddd_Close(h);
    set(11, 100, DDMT_SHORT);
  }
  void set(WORD id, DWORD_PTR v, WORD type) {
    ASSERT_EQ(ctl_SetDDMValue(whole_.data(), pd_.data(), id, type, v), 0) << id;
  }
  std::vector<BYTE> appDevmode() const {
    std::vector<BYTE> dm(whole_.begin(), whole_.begin() + YNLDEVMODE_DEVICE_SIZE);
    dm.resize(YNLDEVMODE_DEVICE_SIZE + 16, 0);
    return dm;
  }
  HDC create() {
    const std::vector<BYTE> dm = appDevmode();
    return CreateDCW(nullptr, (LPCWSTR)name_.c_str(), nullptr, dm.data());
  }
  int start(HDC dc) {
    DOCINFOW info{sizeof(DOCINFOW), (LPCWSTR)u"Doc events", nullptr, nullptr, 0};
    return StartDocW(dc, &info);
  }
  // One page with a rectangle, then the end of the document; the spooled job.
  std::vector<uint8_t> finish(HDC dc) {
    EXPECT_GT(StartPage(dc), 0);
    EXPECT_TRUE(Rectangle(dc, 100, 100, 400, 300));
    EXPECT_GT(EndPage(dc), 0);
    EXPECT_GT(EndDoc(dc), 0);
    DeleteDC(dc);
    const std::string printer(name_.begin(), name_.end());
    const std::vector<PlatJob> jobs = plat_GetJobs(printer.c_str());
    if (jobs.empty()) return {};
    return jobs.back().data;
  }
  // The document monitor's client installed: its key and its library.
  void installMonitor() {
    g_monitor = Monitor{};
    static const PlatFakeExport tyk[] = {
        {"TykSetGroupStyle", (void*)tykOther},      {"TykCreateJobId", (void*)tykJobId},
        {"TykSetJobId", (void*)tykOther},           {"TykUnInitializePelvant", (void*)tykUninit},
        {"TykInitializePelvant", (void*)tykInit},   {"TykSetDestinationCount", (void*)tykOther},
        {"TykSetPortName", (void*)tykOther},        {"TykSetFriendlyName", (void*)tykOther},
        {"TykSetParamStyle", (void*)tykOther},      {"TykCreateClientId", (void*)tykClientId},
        {"TykExecPelvant", (void*)tykExec},         {"TykExecPelvantPreferences", (void*)tykOther},
        {"TykSetJobDestinations", (void*)tykOther}, {"TykSetTykData", (void*)tykOther},
        {"TykSetTykDataEx", (void*)tykOther},
    };
    ASSERT_TRUE(plat_RegisterFakeModule("tykapi.dll", tyk, sizeof tyk / sizeof tyk[0]));
    plat_SetAdministrator(TRUE);
    const std::u16string program = u"C:\\Program Files\\Halvicor\\pelvant.exe";
    CreateDirectoryW((LPCWSTR)u"C:\\Program Files", nullptr);
    CreateDirectoryW((LPCWSTR)u"C:\\Program Files\\Halvicor", nullptr);
    HANDLE f = CreateFileW((LPCWSTR)program.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(f, INVALID_HANDLE_VALUE);
    CloseHandle(f);
    WCHAR dir[MAX_PATH] = {};
    GetSystemDirectoryW(dir, MAX_PATH);
    const std::u16string api = std::u16string(dir) + u"\\tykapi.dll";
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, (LPCWSTR)u"SOFTWARE\\Vemmick\\Halvicor\\Client\\Pelvant", 0,
                              nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    RegSetValueExW(key, nullptr, 0, REG_SZ, (const BYTE*)program.c_str(), (DWORD)(program.size() + 1) * 2);
    RegSetValueExW(key, (LPCWSTR)u"TykApi", 0, REG_SZ, (const BYTE*)api.c_str(), (DWORD)(api.size() + 1) * 2);
    RegCloseKey(key);
    plat_SetAdministrator(FALSE);
  }
  // The fax list of the printer: `n` recipients.
  void storeFaxList(WORD n) {
    std::vector<BYTE> list(FaxAddressSize(n), 0);
    FaxAddressHeader h{};
    std::memcpy(h.szTag, u"DFAX001", 14);
    h.wCount = n;
    std::memcpy(list.data(), &h, sizeof h);
    for (WORD i = 0; i < n; ++i) {
      FaxAddressEntry e{};
      e.wAddressKind = 1;
      const std::u16string number = u"0311555010" + std::u16string(1, (char16_t)(u'1' + i));
      std::memcpy(e.szNumber, number.c_str(), number.size() * 2);
      std::memcpy(list.data() + FAX_HEADER_SIZE + (size_t)FAX_ENTRY_SIZE * i, &e, sizeof e);
    }
    const DWORD size = (DWORD)list.size();
    ASSERT_EQ(SetPrinterDataW(printer_, (LPWSTR)u"FaxSendListSize", REG_DWORD, (LPBYTE)&size, 4),
              (DWORD)ERROR_SUCCESS);
    for (DWORD part = 1, done = 0; done < size; ++part) {
      const DWORD chunk = std::min<DWORD>(768, size - done);
      const std::u16string value = u"FaxSendList" + std::u16string(1, (char16_t)(u'0' + part));
      ASSERT_EQ(SetPrinterDataW(printer_, (LPWSTR)value.c_str(), REG_BINARY, list.data() + done, chunk),
                (DWORD)ERROR_SUCCESS);
      done += chunk;
    }
  }

  Recorder rec_;
  HMODULE ui_ = nullptr;
  HANDLE printer_ = nullptr;
  std::u16string name_;
  std::vector<BYTE> whole_, pd_;
};

constexpr int kMonitorHeader = 1333;

// The batch at STARTDOCPOST in its order; the job begins with the header the
// printer-interface DLL built and sent.
TEST_F(DocEvents, TheStartBatchGoesInOrderAndTheJobCarriesItsHeader) {
  install("c35");
  set(kMonitorHeader, 1, DDMT_BOOL);
  HDC dc = create();
  ASSERT_NE(dc, nullptr) << GetLastError();
  ASSERT_GT(start(dc), 0) << GetLastError();
  const std::vector<Step> batch = rec_.after(DOCUMENTEVENT_STARTDOCPOST);
  EXPECT_EQ(codes(batch), (std::vector<int>{0x502A, 0x5002, 0x5009, 0x5021, 0x5100, 0x5023, 0x5005, 0x500B,
                                            0x5007, 0x5029, 0x5025, 0x5021}));
  ASSERT_EQ(batch.size(), 12u);
  EXPECT_EQ(batch[3].in, (std::vector<BYTE>{0, 0}));
  EXPECT_EQ(batch[11].in, (std::vector<BYTE>{1, 0}));
  EXPECT_EQ(batch[4].in.size(), 2u);
  EXPECT_EQ(batch[5].in.size(), 522u);
  EXPECT_EQ(batch[6].in.size(), (size_t)YNLDEVMODE_SIZE);
  EXPECT_EQ(batch[7].in.size(), (size_t)PD_BLOCK_SIZE);
  EXPECT_EQ(batch[8].in.size(), 768u);
  EXPECT_EQ(batch[9].in.size(), 12u);
  const std::vector<std::string> slots = slotsOf(batch[10].in);
  ASSERT_EQ(slots.size(), 1u);
  const std::string header = slots[0];
  ASSERT_GT(header.size(), 20u);
  // STARTDOC read the graphics DLL's state and handed the merged DEVMODE
  // back before the spooler job began.
  EXPECT_EQ(codes(rec_.after(DOCUMENTEVENT_STARTDOC)),
            (std::vector<int>{0x5020, 0x5002, 0x5028, 0x5009, 0x5005, 0x5002}));
  const std::vector<uint8_t> job = finish(dc);
  ASSERT_GT(job.size(), header.size());
  EXPECT_EQ(std::string(job.begin(), job.begin() + (long)header.size()), header);
  const pxl::Result r = pxl::decode(job);
  ASSERT_TRUE(r.ok) << r.describe();
  EXPECT_NE(header.find("@PJL"), std::string::npos) << header;
}

TEST_F(DocEvents, AResetAfterTheStartSendsTheWholeBatchAgainAndBeforeItNothing) {
  install("c35");
  set(kMonitorHeader, 1, DDMT_BOOL);
  HDC dc = create();
  ASSERT_NE(dc, nullptr);
  const std::vector<BYTE> dm = appDevmode();
  ASSERT_EQ(ResetDCW(dc, dm.data()), dc);
  EXPECT_TRUE(rec_.after(DOCUMENTEVENT_RESETDCPOST).empty());
  ASSERT_GT(start(dc), 0);
  rec_.steps.clear();
  ASSERT_EQ(ResetDCW(dc, dm.data()), dc);
  const std::vector<Step> again = rec_.after(DOCUMENTEVENT_RESETDCPOST);
  EXPECT_EQ(codes(again), (std::vector<int>{0x5002, 0x5009, 0x5021, 0x5100, 0x5023, 0x5005, 0x500B, 0x5007,
                                            0x5029, 0x5025, 0x5021}));
  ASSERT_EQ(again.size(), 11u);
  EXPECT_EQ(again.front().in, std::vector<BYTE>{});
  EXPECT_EQ(word(again[2].in, 0), 0);
  EXPECT_EQ(word(again.back().in, 0), 1);
  const std::vector<uint8_t> job = finish(dc);
  EXPECT_TRUE(pxl::decode(job).ok);
}

TEST_F(DocEvents, UnknownEventsAnswerZeroAndANullPrinterFailsEveryEvent) {
  install("c35");
  for (int e : {0, 9, 11, 12, 14, 99})
    EXPECT_EQ(rec_.real(printer_, nullptr, e, 0, nullptr, 0, nullptr), 0) << e;
  for (int e = 1; e <= 13; ++e) EXPECT_EQ(rec_.real(nullptr, nullptr, e, 0, nullptr, 0, nullptr), -1) << e;
  // Events of a device context need it.
  for (int e : {DOCUMENTEVENT_STARTDOC, DOCUMENTEVENT_STARTDOCPOST, DOCUMENTEVENT_STARTPAGE,
                DOCUMENTEVENT_ENDPAGE, DOCUMENTEVENT_ENDDOC})
    EXPECT_EQ(rec_.real(printer_, nullptr, e, 0, nullptr, 0, nullptr), -1) << e;
  EXPECT_EQ(rec_.real(printer_, nullptr, DOCUMENTEVENT_DELETEDC, 0, nullptr, 0, nullptr), 1);
}

// Setting 387: the DEVMODE handed back at creation, without and with the
// application margins of its paper.
TEST_F(DocEvents, TheDevmodeHandedBackHasRoomForTheApplicationMarginsOnlyWhenAsked) {
  install("c35");
  for (DWORD mode : {0u, 1u}) {
    set(387, mode, DDMT_BYTE);
    std::vector<BYTE> dm = appDevmode();
    DOCEVENT_CREATEDCPRE pre{nullptr, (LPWSTR)name_.c_str(), dm.data(), FALSE};
    void* given = nullptr;
    ASSERT_EQ(rec_.real(printer_, nullptr, DOCUMENTEVENT_CREATEDCPRE, sizeof pre, &pre, sizeof given, &given),
              1);
    ASSERT_NE(given, nullptr);
    const auto* source = (const DEVMODEW*)dm.data();
    const auto* handed = (const DEVMODEW*)given;
    if (mode == 0) {
      EXPECT_EQ(GlobalSize((HGLOBAL)given), 1580u);
      EXPECT_EQ(handed->dmDriverExtra, source->dmDriverExtra);
    } else {
      EXPECT_EQ(GlobalSize((HGLOBAL)given), 1590u);
      EXPECT_EQ(handed->dmDriverExtra, source->dmDriverExtra + 10);
      AppMarginInfo m;
      std::memcpy(&m, (const BYTE*)given + 1580, sizeof m);
      EXPECT_EQ(m.wPaperID, source->dmPaperSize);
      EXPECT_GT(m.wLeft + m.wRight + m.wTop + m.wBottom, 0);
    }
    EXPECT_EQ(rec_.real(printer_, nullptr, DOCUMENTEVENT_CREATEDCPOST, sizeof given, &given, 0, nullptr), 1);
    EXPECT_EQ(rec_.real(printer_, nullptr, DOCUMENTEVENT_DELETEDC, 0, nullptr, 0, nullptr), 1);
  }
}

// STARTPAGE: the margins of the page's paper, or paper 256 with four
// margins of 46 for a paper that maps to none.
TEST_F(DocEvents, AnUnmappedPaperSendsPaper256WithMargins46) {
  install("c35");
  HDC dc = create();
  ASSERT_NE(dc, nullptr);
  ASSERT_GT(start(dc), 0);
  std::vector<BYTE> dm(YNLDEVMODE_SIZE);
  ASSERT_EQ(ExtEscape(dc, 0x5002, 0, nullptr, (int)dm.size(), (LPSTR)dm.data()), 1);
  const WORD mapped = ((DEVMODEW*)dm.data())->dmPaperSize;
  ASSERT_EQ(rec_.real(printer_, dc, DOCUMENTEVENT_STARTPAGE, 0, nullptr, 0, nullptr), 1);
  std::vector<Step> sent = rec_.sent(0x5010);
  ASSERT_EQ(sent.size(), 1u);
  ASSERT_EQ(sent[0].in.size(), 10u);
  EXPECT_EQ(word(sent[0].in, 0), mapped);
  ((DEVMODEW*)dm.data())->dmPaperSize = 0x7F00;
  ASSERT_EQ(ExtEscape(dc, 0x5005, (int)dm.size(), (LPCSTR)dm.data(), 0, nullptr), 1);
  ASSERT_EQ(rec_.real(printer_, dc, DOCUMENTEVENT_STARTPAGE, 0, nullptr, 0, nullptr), 1);
  sent = rec_.sent(0x5010);
  ASSERT_EQ(sent.size(), 2u);
  const std::vector<BYTE> none{0, 1, 46, 0, 46, 0, 46, 0, 46, 0};
  EXPECT_EQ(sent[1].in, none);
  AbortDoc(dc);
  DeleteDC(dc);
}

TEST_F(DocEvents, ASecureJobWithoutUserIdFailsAtTheStartAfterItsMessage) {
  install("c35");
  set(334, 1, DDMT_WORD);
  plat_ClearMessageBoxes();
  HDC dc = create();
  ASSERT_NE(dc, nullptr);
  EXPECT_EQ(start(dc), SP_ERROR);
  const std::vector<PlatMessageBox> shown = plat_MessageBoxLog();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_NE(shown[0].text.find(u"user ID"), std::u16string::npos);
  EXPECT_TRUE(shown[0].flags & MB_SYSTEMMODAL);
  // The batch never ran: no STARTDOCPOST.
  EXPECT_TRUE(rec_.sent(0x5021).empty());
  DeleteDC(dc);
  EXPECT_TRUE(plat_GetJobs("P").empty() || plat_GetJobs("P").back().state == "aborted");
}

TEST_F(DocEvents, WithoutSetting1333NoHeaderBlockIsSent) {
  install("c35");
  set(kMonitorHeader, 0, DDMT_BOOL);
  HDC dc = create();
  ASSERT_NE(dc, nullptr);
  ASSERT_GT(start(dc), 0);
  const std::vector<Step> batch = rec_.after(DOCUMENTEVENT_STARTDOCPOST);
  EXPECT_EQ(codes(batch), (std::vector<int>{0x502A, 0x5002, 0x5021, 0x5100, 0x5023, 0x5005, 0x500B, 0x5007,
                                            0x5029, 0x5021}));
  // The graphics DLL writes the header itself.
  const std::vector<uint8_t> job = finish(dc);
  EXPECT_TRUE(pxl::decode(job).ok);
  EXPECT_NE(std::string(job.begin(), job.end()).find("@PJL"), std::string::npos);
}

// A direct-fax job to three recipients: one header per recipient when the
// graphics DLL sends the job once per recipient (setting 379 = 0 with a send
// sheet), else one header naming them all, which it sends alone; the fax list
// goes with the batch. The same printer's non-fax job sends no fax list.
TEST_F(DocEvents, AFaxJobCarriesItsRecipientsOneHeaderForAllOrOneEach) {
  install("m28");
  storeFaxList(3);
  set(kMonitorHeader, 1, DDMT_BOOL);
  struct Case {
    DWORD oneJob, sendSheet;
    size_t slots, lines;
  };
  for (const Case c : {Case{0, 1, 3, 1}, Case{1, 0, 1, 3}, Case{0, 0, 1, 3}}) {
    SCOPED_TRACE(testing::Message() << c.oneJob << " " << c.sendSheet);
    set(334, 5, DDMT_WORD);
    set(380, 3, DDMT_WORD);
    set(379, c.oneJob, DDMT_WORD);
    set(376, c.sendSheet, DDMT_WORD);
    rec_.steps.clear();
    HDC dc = create();
    ASSERT_NE(dc, nullptr) << GetLastError();
    ASSERT_GT(start(dc), 0);
    const std::vector<Step> batch = rec_.after(DOCUMENTEVENT_STARTDOCPOST);
    const std::vector<int> order = codes(batch);
    ASSERT_EQ(order.size(), 13u);
    EXPECT_EQ(order[10], 0x5024);
    EXPECT_EQ(batch[10].in.size(), (size_t)FaxAddressSize(3));
    ASSERT_EQ(order[11], 0x5025);
    const std::vector<std::string> slots = slotsOf(batch[11].in);
    ASSERT_EQ(slots.size(), c.slots);
    for (size_t i = 0; i < slots.size(); ++i) {
      EXPECT_EQ(occurrences(slots[i], "@FANU="), c.lines) << slots[i];
      if (c.slots == 3) {
        EXPECT_NE(slots[i].find("0311555010" + std::to_string(i + 1)), std::string::npos) << slots[i];
      }
    }
    if (c.slots == 1) {
      const std::vector<uint8_t> job = finish(dc);
      const pxl::Result r = pxl::decode(job);
      ASSERT_TRUE(r.ok) << r.describe();
      EXPECT_EQ(occurrences(std::string(job.begin(), job.end()), "@FANU="), 3u);
    } else {
      AbortDoc(dc);
      DeleteDC(dc);
    }
  }
  // Printing on the fax model without a fax job: no fax list.
  set(334, 0, DDMT_WORD);
  rec_.steps.clear();
  HDC dc = create();
  ASSERT_NE(dc, nullptr);
  ASSERT_GT(start(dc), 0);
  EXPECT_TRUE(rec_.sent(0x5024).empty());
  EXPECT_TRUE(pxl::decode(finish(dc)).ok);
}

// The header/footer block of the batch: the parts that are on, the others
// empty.
TEST_F(DocEvents, TheHeaderFooterBlockCarriesThePartsThatAreOn) {
  install("c35");
  for (WORD id : {1296, 1298, 1300, 1301}) set(id, 1, DDMT_BYTE);
  HDC dc = create();
  ASSERT_NE(dc, nullptr);
  ASSERT_GT(start(dc), 0);
  const std::vector<Step> sent = rec_.sent(0x5007);
  ASSERT_EQ(sent.size(), 1u);
  ASSERT_EQ(sent[0].in.size(), sizeof(HeaderFooterInfo));
  HeaderFooterInfo h;
  std::memcpy(&h, sent[0].in.data(), sizeof h);
  EXPECT_EQ(h.on, 1u);
  WCHAR user[257] = {};
  DWORD n = 257;
  ASSERT_TRUE(GetUserNameW(user, &n));
  EXPECT_EQ(std::u16string(h.userName), std::u16string(user));
  EXPECT_EQ(std::u16string(h.ownerName), u"");
  EXPECT_EQ(std::u16string(h.documentName), u"Doc events");
  const std::u16string date(h.date), time(h.time);
  EXPECT_EQ(date.size(), 10u) << std::string(date.begin(), date.end());
  ASSERT_EQ(time.size(), 5u);
  EXPECT_EQ(time[2], u':');
  AbortDoc(dc);
  DeleteDC(dc);
}

// A job spooled as EMF to a shared network printer: the warning's Cancel
// stops the job, its OK sends the form-file switch with the batch. The
// record is the test's own printer handle's, its escapes go to a real device
// context whose document the print subsystem has not started yet.
TEST_F(DocEvents, AnEmfJobOnASharedNetworkPrinterAsksFirstAndThenDisablesTheFormFile) {
  install("c35", "P", PRINTER_ATTRIBUTE_SHARED | PRINTER_ATTRIBUTE_NETWORK);
  set(336, 1, DDMT_WORD);
  HDC dc = create();
  ASSERT_NE(dc, nullptr);
  std::vector<BYTE> dm = appDevmode();
  DOCEVENT_CREATEDCPRE pre{nullptr, (LPWSTR)name_.c_str(), dm.data(), FALSE};
  void* given = nullptr;
  ASSERT_EQ(rec_.real(printer_, nullptr, DOCUMENTEVENT_CREATEDCPRE, sizeof pre, &pre, sizeof given, &given),
            1);
  rec_.real(printer_, nullptr, DOCUMENTEVENT_CREATEDCPOST, sizeof given, &given, 0, nullptr);
  DOCINFOW info{sizeof(DOCINFOW), (LPCWSTR)u"EMF", nullptr, nullptr, 0};
  const DOCINFOW* in = &info;
  for (int answer : {IDCANCEL, IDOK}) {
    SCOPED_TRACE(answer);
    plat_ClearMessageBoxes();
    plat_PushMessageBoxAnswer(answer);
    rec_.steps.clear();
    ASSERT_EQ(rec_.real(printer_, dc, DOCUMENTEVENT_STARTDOC, sizeof in, &in, 0, nullptr), 1);
    const int r = rec_.real(printer_, dc, DOCUMENTEVENT_STARTDOCPOST, 0, nullptr, 0, nullptr);
    ASSERT_EQ(plat_MessageBoxLog().size(), 1u);
    EXPECT_EQ(plat_MessageBoxLog()[0].caption, name_);
    const std::vector<Step> off = rec_.sent(0x502B);
    if (answer == IDCANCEL) {
      EXPECT_EQ(r, -1);
      EXPECT_TRUE(rec_.sent(0x5021).empty());
      EXPECT_TRUE(off.empty());
    } else {
      EXPECT_EQ(r, 1);
      ASSERT_EQ(off.size(), 1u);
      EXPECT_EQ(off[0].in, (std::vector<BYTE>{1, 0, 0, 0}));
    }
  }
  EXPECT_EQ(rec_.real(printer_, nullptr, DOCUMENTEVENT_DELETEDC, 0, nullptr, 0, nullptr), 1);
  DeleteDC(dc);
}

// With the document monitor installed and asked for, each job is
// registered before the batch and its header names the monitor's job ID; a
// fax job sent once per recipient is registered once per recipient, each
// with its own fax-argument file, which the registration consumes.
TEST_F(DocEvents, AMonitoredJobIsRegisteredAndItsHeaderNamesTheJobId) {
  install("m28");
  installMonitor();
  set(kMonitorHeader, 1, DDMT_BOOL);
  set(1321, 1, DDMT_BOOL);
  // The printer's own switch is printer data.
  CdddHandle* h = cddd_Open(printer_);
  ASSERT_NE(h, nullptr);
  std::vector<BYTE> pd(PD_BLOCK_SIZE);
  ASSERT_TRUE(pd_GetPrinterData(printer_, pd.data(), h));
  cddd_Close(h);
  ASSERT_EQ(ctl_SetDDMValue(whole_.data(), pd.data(), 8201, DDMT_BOOL, 1), 0);
  ASSERT_TRUE(pd_SetPrinterData(printer_, pd.data(), TRUE));
  HDC dc = create();
  ASSERT_NE(dc, nullptr);
  ASSERT_GT(start(dc), 0);
  EXPECT_EQ(g_monitor.started, 1) << g_monitor.init << " " << g_monitor.jobs;
  std::vector<Step> block = rec_.sent(0x5025);
  ASSERT_EQ(block.size(), 1u);
  std::vector<std::string> slots = slotsOf(block[0].in);
  ASSERT_EQ(slots.size(), 1u);
  EXPECT_NE(slots[0].find("CLIENT.JOB1"), std::string::npos) << slots[0];
  const std::vector<uint8_t> job = finish(dc);
  EXPECT_TRUE(pxl::decode(job).ok);
  EXPECT_EQ(g_monitor.init, g_monitor.uninit);

  WCHAR temp[MAX_PATH];
  const DWORD n = GetTempPathW(MAX_PATH, temp);
  std::u16string base(temp, n);
  if (base.back() != u'\\') base += u'\\';
  CreateDirectoryW((LPCWSTR)base.c_str(), nullptr);
  base += u"QMZ7";
  storeFaxList(3);
  set(334, 5, DDMT_WORD);
  set(380, 3, DDMT_WORD);
  set(379, 0, DDMT_WORD);
  set(376, 1, DDMT_WORD);
  for (bool named : {true, false}) {
    SCOPED_TRACE(named);
    // The base path is non-device data, which the user's store holds.
    ASSERT_EQ(ctl_SetDDMValue(whole_.data(), pd_.data(), 1799, DDMT_STRING,
                              (DWORD_PTR)(named ? base.c_str() : u"")),
              0);
    ASSERT_TRUE(nonDev_SaveNonDevDat(printer_, nullptr, NONDEV_PLACE_USER, nullptr, 0,
                                     whole_.data() + YNLDEVMODE_NONDEV_OFFSET));
    g_monitor = Monitor{};
    rec_.steps.clear();
    dc = create();
    ASSERT_NE(dc, nullptr);
    ASSERT_GT(start(dc), 0);
    // Without the file's name the first registration fails and the job
    // goes unmonitored.
    EXPECT_EQ(g_monitor.started, named ? 3 : 0);
    block = rec_.sent(0x5025);
    ASSERT_EQ(block.size(), 1u);
    slots = slotsOf(block[0].in);
    ASSERT_EQ(slots.size(), 3u);
    for (size_t i = 0; i < 3; ++i) {
      const bool id = slots[i].find("CLIENT.JOB" + std::to_string(i + 1)) != std::string::npos;
      EXPECT_EQ(id, named) << slots[i];
    }
    EXPECT_FALSE(std::filesystem::exists(plat_HostPath((const WCHAR*)(base + u".zq").c_str())));
    AbortDoc(dc);
    DeleteDC(dc);
    EXPECT_EQ(g_monitor.init, g_monitor.uninit);
  }
}

}  // namespace
