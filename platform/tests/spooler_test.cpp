/*
 * Runs the print spooler calls against a simulated machine: printer and driver records, printer
 * data, forms and raw jobs. SetUp installs one printer with known values, and the tests read them
 * back through handles from open(). Calls that fill a caller's buffer and report through
 * GetLastError go through fetch(), which checks the size-first protocol on the way. The plat_
 * calls work from outside the Windows API: they change the user's rights, move the machine root,
 * make a chosen write fail and hand back the recorded jobs.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "machine_fixture.h"
#include "plat/control.h"
#include "plat/win.h"

namespace {

class Spooler : public ombrtest::MachineTest {
 protected:
  void SetUp() override {
    MachineTest::SetUp();
    DEVMODEW dm{};
    dm.dmSize = sizeof dm;
    dm.dmDriverExtra = 4;
    dm.dmPaperSize = 9;
    // A DEVMODE is followed by dmDriverExtra private bytes. The whole buffer starts as 0xAB and
    // only the front is overwritten, so the last four bytes keep 0xAB and show later whether the
    // private part came through.
    std::vector<BYTE> devmode(sizeof dm + 4, 0xAB);
    std::memcpy(devmode.data(), &dm, sizeof dm);
    // The file is written as Model.DDD but the setup names it model.ddd, so finding the data file
    // later also depends on names matching without regard to case.
    std::string ddd = root_ + "/Model.DDD";
    std::ofstream(ddd) << "device data";
    // A null pointer ends this list and the next one; neither carries a count.
    const char* copies[] = {ddd.c_str(), nullptr};
    const char* deps[] = {"ombrmon.dll", "ombrres.vzk", nullptr};
    PlatPrinterSetup s{};
    s.name = "Office Printer";
    s.driverName = "Office Driver";
    s.port = "IP_10.0.0.5";
    s.attributes = PRINTER_ATTRIBUTE_SHARED;
    s.shareName = "office";
    s.location = "Floor 2";
    s.dataFile = "model.ddd";
    s.helpFile = "ombr.hlp";
    s.dependentFiles = deps;
    s.devmode = devmode.data();
    s.devmodeSize = (DWORD)devmode.size();
    s.copyFiles = copies;
    // The setup record only points at the local strings, arrays and vector above, so they must
    // stay alive until this call is done. If it fails, the fatal assertion in SetUp keeps the test
    // body from running.
    ASSERT_TRUE(plat_InstallPrinter(&s));
  }

  // The caller closes the handle. The default access of 0 asks for no special rights; the tests
  // that expect to change printer data ask for PRINTER_ALL_ACCESS instead.
  HANDLE open(DWORD access = 0) {
    PRINTER_DEFAULTSW d{nullptr, nullptr, access};
    HANDLE h = nullptr;
    EXPECT_TRUE(OpenPrinterW((LPWSTR)u"Office Printer", &h, &d));
    return h;
  }

  // The size-first protocol: ask, check the short-buffer answer, fetch.
  template <class F>
  std::vector<BYTE> fetch(F call) {
    // Takes any call of the form (buffer, size, needed) and makes it three times: with no buffer,
    // one byte short, and with the exact size. If the first call reports 200, the second passes
    // 199, must fail and must still report 200, and the third passes 200 and must succeed.
    DWORD needed = 0;
    EXPECT_FALSE(call(nullptr, 0, &needed));
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_INSUFFICIENT_BUFFER);
    std::vector<BYTE> buf(needed);
    DWORD again = 0;
    EXPECT_FALSE(call(buf.data(), needed - 1, &again));
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_INSUFFICIENT_BUFFER);
    EXPECT_EQ(again, needed);
    EXPECT_TRUE(call(buf.data(), needed, &again));
    // The records inside hold pointers into this same storage. Returning the vector moves it or
    // builds it in place, so the heap block stays put and the pointers remain valid for as long as
    // the caller keeps the vector.
    return buf;
  }
};

TEST_F(Spooler, PrinterInformationLevelsComeSizeFirst) {
  HANDLE h = open();
  auto b2 = fetch([&](BYTE* b, DWORD n, DWORD* need) { return GetPrinterW(h, 2, b, n, need); });
  auto* p2 = (PRINTER_INFO_2W*)b2.data();
  EXPECT_EQ(std::u16string(p2->pPrinterName), u"Office Printer");
  EXPECT_EQ(std::u16string(p2->pPortName), u"IP_10.0.0.5");
  EXPECT_EQ(std::u16string(p2->pDriverName), u"Office Driver");
  EXPECT_EQ(std::u16string(p2->pShareName), u"office");
  // SetUp asked for the shared attribute alone; the local one is added by the spooler.
  EXPECT_EQ(p2->Attributes, (DWORD)(PRINTER_ATTRIBUTE_SHARED | PRINTER_ATTRIBUTE_LOCAL));
  ASSERT_NE(p2->pDevMode, nullptr);
  EXPECT_EQ(p2->pDevMode->dmPaperSize, 9);
  // Offset sizeof(DEVMODEW) + 3 is the last of the four private bytes, so this fails if only the
  // public part was copied.
  EXPECT_EQ(((BYTE*)p2->pDevMode)[sizeof(DEVMODEW) + 3], 0xAB);
  // Everything the record points at lies inside the caller's buffer.
  EXPECT_GE((BYTE*)p2->pDevMode, b2.data());
  // The end of the DEVMODE counts its four private bytes too, since they must also fit in the
  // buffer.
  EXPECT_LE((BYTE*)p2->pDevMode + sizeof(DEVMODEW) + 4, b2.data() + b2.size());

  auto b1 = fetch([&](BYTE* b, DWORD n, DWORD* need) { return GetPrinterW(h, 1, b, n, need); });
  EXPECT_EQ(std::u16string(((PRINTER_INFO_1W*)b1.data())->pName), u"Office Printer");
  auto b5 = fetch([&](BYTE* b, DWORD n, DWORD* need) { return GetPrinterW(h, 5, b, n, need); });
  EXPECT_EQ(std::u16string(((PRINTER_INFO_5W*)b5.data())->pPortName), u"IP_10.0.0.5");

  DWORD needed = 0;
  // An unsupported level has its own error code, so a caller does not mistake it for a request for
  // a larger buffer.
  EXPECT_FALSE(GetPrinterW(h, 4, nullptr, 0, &needed));
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_LEVEL);
  ClosePrinter(h);
  // Level 2 worked on this handle before, so the closed handle is the one thing left to refuse.
  EXPECT_FALSE(GetPrinterW(h, 2, nullptr, 0, &needed));
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_HANDLE);
}

TEST_F(Spooler, DriverInformationNamesFilesInTheDriverDirectory) {
  HANDLE h = open();
  auto b3 =
      fetch([&](BYTE* b, DWORD n, DWORD* need) { return GetPrinterDriverW(h, nullptr, 3, b, n, need); });
  auto* d3 = (DRIVER_INFO_3W*)b3.data();
  // SetUp gave bare file names, so the spooler puts this directory in front of each. It never
  // named ombrgr.dll or ombrui.dll either; those two are the defaults of the install call.
  const std::u16string dir = u"C:\\WINDOWS\\system32\\spool\\drivers\\w32x86\\3\\";
  EXPECT_EQ(d3->cVersion, 3u);
  EXPECT_EQ(std::u16string(d3->pDriverPath), dir + u"ombrgr.dll");
  EXPECT_EQ(std::u16string(d3->pDataFile), dir + u"model.ddd");
  EXPECT_EQ(std::u16string(d3->pConfigFile), dir + u"ombrui.dll");
  EXPECT_EQ(std::u16string(d3->pHelpFile), dir + u"ombr.hlp");
  EXPECT_EQ(std::u16string(d3->pDependentFiles), dir + u"ombrmon.dll");
  // The dependent files form one block of strings set end to end. Stepping over the first string
  // and its terminator reaches the second.
  const WCHAR* second = d3->pDependentFiles + std::char_traits<char16_t>::length(d3->pDependentFiles) + 1;
  EXPECT_EQ(std::u16string(second), dir + u"ombrres.vzk");
  // An empty string after the last name, seen as a second zero, ends the block.
  EXPECT_EQ(second[std::char_traits<char16_t>::length(second) + 1], 0);

  auto b2 =
      fetch([&](BYTE* b, DWORD n, DWORD* need) { return GetPrinterDriverW(h, nullptr, 2, b, n, need); });
  auto* d2 = (DRIVER_INFO_2W*)b2.data();
  // The data file was copied to where its Windows path maps.
  std::ifstream copied(plat_HostPath(d2->pDataFile));
  std::string text;
  std::getline(copied, text);
  EXPECT_EQ(text, "device data");
  ClosePrinter(h);
}

TEST_F(Spooler, InstallingWithTheDeliverablesPutsThemWhereTheDriverRecordSays) {
  PlatPrinterSetup s{};
  s.name = "With Modules";
  s.dataFile = "model.ddd";
  s.installDeliverables = TRUE;
  s.buildDir = nullptr;  // this build
  ASSERT_TRUE(plat_InstallPrinter(&s));
  HANDLE h = nullptr;
  ASSERT_TRUE(OpenPrinterW((LPWSTR)u"With Modules", &h, nullptr));
  auto b =
      fetch([&](BYTE* buf, DWORD n, DWORD* need) { return GetPrinterDriverW(h, nullptr, 2, buf, n, need); });
  auto* d = (DRIVER_INFO_2W*)b.data();
  // The driver record holds Windows paths, which must be mapped to the host before the file system
  // can be asked about them.
  EXPECT_TRUE(std::filesystem::exists(plat_HostPath(d->pDriverPath)));
  EXPECT_TRUE(std::filesystem::exists(plat_HostPath(d->pConfigFile)));
  ClosePrinter(h);
  // The same record with a build directory that does not exist must make the install fail, so
  // missing modules do not go unnoticed.
  s.buildDir = "/nonexistent-build";
  EXPECT_FALSE(plat_InstallPrinter(&s));
}

TEST_F(Spooler, AccessRightsFollowTheUser) {
  HANDLE h = nullptr;
  EXPECT_FALSE(OpenPrinterW((LPWSTR)u"No Such Printer", &h, nullptr));
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_PRINTER_NAME);

  plat_SetAdministrator(FALSE);
  PRINTER_DEFAULTSW all{nullptr, nullptr, PRINTER_ALL_ACCESS};
  // Asking for full access fails at the open itself. The open below asks for nothing special and
  // succeeds, and there it is the later changes that are refused.
  EXPECT_FALSE(OpenPrinterW((LPWSTR)u"Office Printer", &h, &all));
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_ACCESS_DENIED);
  // The lower-case spelling also shows that printer names match without regard to case.
  ASSERT_TRUE(OpenPrinterW((LPWSTR)u"office printer", &h, nullptr));
  DWORD one = 1;
  EXPECT_EQ(SetPrinterDataW(h, (LPWSTR)u"Permission", REG_DWORD, (BYTE*)&one, 4), (DWORD)ERROR_ACCESS_DENIED);
  EXPECT_FALSE(AddFormW(h, 1, nullptr));
  ClosePrinter(h);

  plat_SetAdministrator(TRUE);
  h = open(PRINTER_ALL_ACCESS);
  EXPECT_EQ(SetPrinterDataW(h, (LPWSTR)u"Permission", REG_DWORD, (BYTE*)&one, 4), (DWORD)ERROR_SUCCESS);
  ClosePrinter(h);
}

TEST_F(Spooler, PrinterDataKeysAreSeparateAndPersist) {
  HANDLE h = open(PRINTER_ALL_ACCESS);
  BYTE blob[10] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
  ASSERT_EQ(SetPrinterDataW(h, (LPWSTR)u"Blob", REG_BINARY, blob, 10), (DWORD)ERROR_SUCCESS);
  BYTE one = 1;
  // This value goes under the key DsDriver, so the plain functions, which read another key, must
  // not find it below.
  ASSERT_EQ(SetPrinterDataExW(h, u"DsDriver", u"printDuplexSupported", REG_BINARY, &one, 1),
            (DWORD)ERROR_SUCCESS);

  DWORD type = 0, needed = 0;
  BYTE out[16] = {};
  // The printer data calls return their error directly, and a short buffer gives ERROR_MORE_DATA,
  // so fetch() does not suit them and the size steps are written out here.
  EXPECT_EQ(GetPrinterDataW(h, (LPWSTR)u"Blob", &type, nullptr, 0, &needed), (DWORD)ERROR_MORE_DATA);
  EXPECT_EQ(needed, 10u);
  // Nine bytes for a ten-byte value is the largest buffer that must still be refused.
  EXPECT_EQ(GetPrinterDataW(h, (LPWSTR)u"Blob", &type, out, 9, &needed), (DWORD)ERROR_MORE_DATA);
  EXPECT_EQ(GetPrinterDataW(h, (LPWSTR)u"Blob", &type, out, 16, &needed), (DWORD)ERROR_SUCCESS);
  EXPECT_EQ(type, (DWORD)REG_BINARY);
  EXPECT_EQ(std::memcmp(out, blob, 10), 0);
  // The plain functions are the key "PrinterDriverData".
  EXPECT_EQ(GetPrinterDataExW(h, u"PrinterDriverData", u"Blob", &type, out, 16, &needed),
            (DWORD)ERROR_SUCCESS);
  EXPECT_EQ(GetPrinterDataW(h, (LPWSTR)u"printDuplexSupported", &type, out, 16, &needed),
            (DWORD)ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(GetPrinterDataExW(h, u"DsDriver", u"printDuplexSupported", &type, out, 16, &needed),
            (DWORD)ERROR_SUCCESS);
  EXPECT_EQ(needed, 1u);
  ClosePrinter(h);

  // Read again through a new handle, from a fresh read of the hive.
  std::string other = root_ + "-copy";
  std::filesystem::copy(root_, other, std::filesystem::copy_options::recursive);
  plat_SetMachineRoot(other.c_str());
  h = open();
  EXPECT_EQ(GetPrinterDataW(h, (LPWSTR)u"Blob", &type, out, 16, &needed), (DWORD)ERROR_SUCCESS);
  EXPECT_EQ(std::memcmp(out, blob, 10), 0);
  ClosePrinter(h);
  // The machine goes back to its first root before the copy is deleted, so the root never names a
  // removed directory.
  plat_SetMachineRoot(root_.c_str());
  std::filesystem::remove_all(other);

  h = open(PRINTER_ALL_ACCESS);
  EXPECT_EQ(DeletePrinterDataW(h, (LPWSTR)u"Blob"), (DWORD)ERROR_SUCCESS);
  // Deleting a value that is already gone is reported, not ignored.
  EXPECT_EQ(DeletePrinterDataW(h, (LPWSTR)u"Blob"), (DWORD)ERROR_FILE_NOT_FOUND);
  // The second change from now fails; the others go through.
  plat_FailPrinterDataSetAfter(2);
  // Counting from here, "a" is change 1 and passes, "b" is change 2 and fails, and "c" is change 3
  // and passes again, so the fault is used up by one hit.
  EXPECT_EQ(SetPrinterDataW(h, (LPWSTR)u"a", REG_BINARY, blob, 1), (DWORD)ERROR_SUCCESS);
  EXPECT_EQ(SetPrinterDataW(h, (LPWSTR)u"b", REG_BINARY, blob, 1), (DWORD)ERROR_CANTWRITE);
  EXPECT_EQ(SetPrinterDataW(h, (LPWSTR)u"c", REG_BINARY, blob, 1), (DWORD)ERROR_SUCCESS);
  // The failed change must leave no value behind.
  EXPECT_EQ(GetPrinterDataW(h, (LPWSTR)u"b", &type, out, 16, &needed), (DWORD)ERROR_FILE_NOT_FOUND);
  ClosePrinter(h);
}

TEST_F(Spooler, FormsDatabaseKeepsTheStandardOrderAndAddsAfterIt) {
  HANDLE h = open();
  DWORD count = 0;
  // fetch() passes on three arguments only, so the count is captured by reference. Its last,
  // successful call leaves the number of forms there.
  auto call = [&](BYTE* b, DWORD n, DWORD* need) { return EnumFormsW(h, 1, b, n, need, &count); };
  auto buf = fetch(call);
  auto* forms = (FORM_INFO_1W*)buf.data();
  // The table below reads position 70, so the test has to stop here if the list is shorter.
  ASSERT_GE(count, 70u);
  struct Want {
    DWORD position;
    const char16_t* name;
    LONG cx, cy;
  };
  // Positions start at 1, so A4 at position 9 is forms[8]. Sizes are in thousandths of a
  // millimetre: Letter is 8.5 inches wide, and 8.5 * 25400 = 215900.
  for (Want w :
       {Want{1, u"Letter", 215900, 279400}, Want{5, u"Legal", 215900, 355600}, Want{8, u"A3", 297000, 420000},
        Want{9, u"A4", 210000, 297000}, Want{11, u"A5", 148000, 210000},
        Want{13, u"B5 (JIS)", 182000, 257000}, Want{70, u"A6", 105000, 148000}}) {
    const FORM_INFO_1W& f = forms[w.position - 1];
    EXPECT_EQ(std::u16string(f.pName), w.name);
    EXPECT_EQ(f.Flags, (DWORD)FORM_BUILTIN);
    EXPECT_EQ(f.Size.cx, w.cx);
    EXPECT_EQ(f.Size.cy, w.cy);
  }
  // The next enumeration overwrites count, so the number of built-in forms is kept for comparison.
  DWORD builtins = count;

  FORM_INFO_1W mine{FORM_PRINTER, (LPWSTR)u"User Paper 1", {200000, 300000}, {0, 0, 200000, 300000}};
  ASSERT_TRUE(AddFormW(h, 1, (BYTE*)&mine));
  EXPECT_FALSE(AddFormW(h, 1, (BYTE*)&mine));
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_FILE_EXISTS);
  // This form differs from the built-in A4 in size and in letter case, so the clash can come only
  // from a comparison of names that ignores case.
  FORM_INFO_1W clash{FORM_PRINTER, (LPWSTR)u"a4", {1000, 1000}, {0, 0, 1000, 1000}};
  EXPECT_FALSE(AddFormW(h, 1, (BYTE*)&clash));
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_FILE_EXISTS);
  FORM_INFO_1W empty{FORM_PRINTER, (LPWSTR)u"Zero", {0, 1000}, {0, 0, 0, 1000}};
  EXPECT_FALSE(AddFormW(h, 1, (BYTE*)&empty));
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_FORM_SIZE);

  mine.Size = {210000, 297000};
  // The lookup ignores case as well, and the form keeps its stored name, as the check on the last
  // entry shows. Built-in forms such as A4 cannot be changed.
  EXPECT_TRUE(SetFormW(h, (LPWSTR)u"user paper 1", 1, (BYTE*)&mine));
  EXPECT_FALSE(SetFormW(h, (LPWSTR)u"A4", 1, (BYTE*)&mine));
  buf = fetch(call);
  // Exactly one more entry means that the refused duplicate, clash and zero-width forms left
  // nothing in the list.
  ASSERT_EQ(count, builtins + 1);
  const FORM_INFO_1W& last = ((FORM_INFO_1W*)buf.data())[count - 1];
  EXPECT_EQ(std::u16string(last.pName), u"User Paper 1");
  EXPECT_EQ(last.Flags, (DWORD)FORM_PRINTER);
  EXPECT_EQ(last.Size.cx, 210000);

  auto one = fetch([&](BYTE* b, DWORD n, DWORD* need) { return GetFormW(h, (LPWSTR)u"A4", 1, b, n, need); });
  EXPECT_EQ(((FORM_INFO_1W*)one.data())->ImageableArea.bottom, 297000);
  DWORD needed = 0;
  EXPECT_FALSE(GetFormW(h, (LPWSTR)u"Nothing", 1, nullptr, 0, &needed));
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_FORM_NAME);

  // The handle was opened while the user was an administrator and has added a form already. The
  // refusal that follows shows that rights are checked at each such call, not just at the open.
  plat_SetAdministrator(FALSE);
  FORM_INFO_1W other{FORM_PRINTER, (LPWSTR)u"Other", {1000, 1000}, {0, 0, 1000, 1000}};
  EXPECT_FALSE(AddFormW(h, 1, (BYTE*)&other));
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_ACCESS_DENIED);
  ClosePrinter(h);
}

TEST_F(Spooler, RawJobsRecordEveryWriteAndItsFaults) {
  HANDLE h = open();
  DWORD written = 0;
  EXPECT_FALSE(WritePrinter(h, (void*)"x", 1, &written));
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_SPL_NO_STARTDOC);
  DOC_INFO_1W emf{(LPWSTR)u"doc", nullptr, (LPWSTR)u"NT EMF 1.008"};
  // A refused start returns job number 0 and leaves the handle free to start another job.
  EXPECT_EQ(StartDocPrinterW(h, 1, (BYTE*)&emf), 0u);
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_DATATYPE);

  DOC_INFO_1W di{(LPWSTR)u"Report", nullptr, (LPWSTR)u"RAW"};
  DWORD id = StartDocPrinterW(h, 1, (BYTE*)&di);
  ASSERT_NE(id, 0u);
  // One handle carries one job at a time. The refused second start does not disturb the open one.
  EXPECT_EQ(StartDocPrinterW(h, 1, (BYTE*)&di), 0u);
  ASSERT_TRUE(StartPagePrinter(h));
  // The count begins with the next write: "hello" is the first and goes through whole, "world" is
  // the second and only three of its bytes are taken.
  plat_FailPrinterWriteAfter(2, PLAT_WRITE_SHORT, 3, 0);
  EXPECT_TRUE(WritePrinter(h, (void*)"hello", 5, &written));
  EXPECT_EQ(written, 5u);
  // A short write still returns success, so a caller has to compare written with what it asked
  // for.
  EXPECT_TRUE(WritePrinter(h, (void*)"world", 5, &written));
  EXPECT_EQ(written, 3u);  // short write: only "wor" taken
  plat_FailPrinterWriteAfter(1, PLAT_WRITE_FAIL, 0, ERROR_PRINT_CANCELLED);
  EXPECT_FALSE(WritePrinter(h, (void*)"!!", 2, &written));
  EXPECT_EQ(written, 0u);
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_PRINT_CANCELLED);
  // Sends the two bytes left over from the short write, so the job data ends as "hello" + "wor" +
  // "ld", ten bytes with no trace of the refused "!!".
  EXPECT_TRUE(WritePrinter(h, (void*)"ld", 2, &written));
  EXPECT_TRUE(EndPagePrinter(h));
  EXPECT_TRUE(EndDocPrinter(h));
  EXPECT_FALSE(EndDocPrinter(h));

  DWORD second = StartDocPrinterW(h, 1, (BYTE*)&di);
  // Job numbers rise by one for each job started. The start refused while the first job was open
  // used up no number.
  EXPECT_EQ(second, id + 1);
  EXPECT_TRUE(WritePrinter(h, (void*)"partial", 7, &written));
  EXPECT_TRUE(AbortPrinter(h));
  ClosePrinter(h);

  auto jobs = plat_GetJobs("Office Printer");
  ASSERT_EQ(jobs.size(), 2u);
  const PlatJob& j = jobs[0];
  EXPECT_EQ(j.id, id);
  EXPECT_EQ(j.document, "Report");
  EXPECT_EQ(j.datatype, "RAW");
  EXPECT_EQ(j.state, "printed");
  EXPECT_EQ(j.pages, 1u);
  EXPECT_EQ(std::string(j.data.begin(), j.data.end()),
            "hellowor"
            "ld");
  // The refused write is recorded along with the three that took bytes; the one made before the
  // job started belongs to no job.
  ASSERT_EQ(j.writes.size(), 4u);
  EXPECT_EQ(j.writes[1].requested, 5u);
  EXPECT_EQ(j.writes[1].taken, 3u);
  EXPECT_TRUE(j.writes[1].ok);
  EXPECT_FALSE(j.writes[2].ok);
  EXPECT_EQ(j.writes[2].taken, 0u);
  // Pages count from 1, and this last write came before EndPagePrinter.
  EXPECT_EQ(j.writes[3].page, 1u);
  EXPECT_EQ(jobs[1].state, "aborted");
  EXPECT_TRUE(plat_GetJobs("Other").empty());
  plat_ClearJobs();
  EXPECT_TRUE(plat_GetJobs(nullptr).empty());
}

// A job read while it is still spooling shows every call so far; a job list
// without the bytes names the file that holds them.
TEST_F(Spooler, AJobReadWhileSpoolingShowsEveryWriteSoFar) {
  HANDLE h = open();
  DOC_INFO_1W di{(LPWSTR)u"Long", nullptr, (LPWSTR)u"RAW"};
  ASSERT_NE(StartDocPrinterW(h, 1, (BYTE*)&di), 0u);
  ASSERT_TRUE(StartPagePrinter(h));
  std::string expected;
  DWORD written = 0;
  for (int i = 0; i < 6000; ++i) {  // more record lines than one block holds
    // The pieces read "0;1;2;" and so on, so a lost, repeated or reordered write would change the
    // joined text.
    const std::string piece = std::to_string(i) + ";";
    ASSERT_TRUE(WritePrinter(h, (void*)piece.data(), (DWORD)piece.size(), &written));
    expected += piece;
  }
  auto jobs = plat_GetJobs("Office Printer");
  ASSERT_EQ(jobs.size(), 1u);
  EXPECT_EQ(jobs[0].state, "spooling");
  EXPECT_EQ(jobs[0].writes.size(), 6000u);
  EXPECT_EQ(std::string(jobs[0].data.begin(), jobs[0].data.end()), expected);
  ASSERT_TRUE(WritePrinter(h, (void*)"end", 3, &written));
  // The page is still open here; ending the document finishes the job all the same.
  ASSERT_TRUE(EndDocPrinter(h));
  ClosePrinter(h);
  // Passing false leaves the bytes out of the result, but the write records are still filled in:
  // the 6000 from the loop and the final "end".
  jobs = plat_GetJobs("Office Printer", false);
  ASSERT_EQ(jobs.size(), 1u);
  EXPECT_EQ(jobs[0].state, "printed");
  EXPECT_EQ(jobs[0].writes.size(), 6001u);
  EXPECT_TRUE(jobs[0].data.empty());
  std::ifstream file(jobs[0].dataFile, std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(file), {}), expected + "end");
}

}  // namespace
