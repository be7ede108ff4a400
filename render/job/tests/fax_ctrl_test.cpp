// Fax control: the send sheet's layout from the built-in tables, its command
// bytes, and whole fax jobs on the fax model (one spooler job per address),
// each read back with the strict PCL XL reader after the send-sheet commands
// between page start and end are taken out by a reader of their own format.
#include "job/fax_ctrl.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "fax_sheet.h"
#include "job/job_ctrl.h"
#include "job/job_services.h"
#include "job_fixture.h"
#include "jobdata.h"
#include "machine_fixture.h"
#include "nondev/nondev.h"
#include "plat/control.h"
#include "pxl_decoder.h"
#include "startup/startup.h"
#include "startup/startup_state.h"
#include "xl_ops.h"

namespace jobtest {
namespace {

// ---- The send-sheet commands, read by the test support's reader ------------------------

using SheetCommand = faxsheet::Command;
using FaxJob = faxsheet::Job;
using faxsheet::readCommand;
FaxJob decodeFaxJob(std::vector<uint8_t> bytes) { return faxsheet::decode(std::move(bytes)); }

// ---- Layout -------------------------------------------------------------------------

std::u16string fakeStrings(HMODULE, UINT id) {
  // An id that is not listed gives an empty text. 1776 and 1777 share the same text, so a test
  // cannot tell from "To:" which of the two was asked for.
  static const std::map<UINT, std::u16string> texts = {
      {1775, u"No."},      {1777, u"To:"}, {1779, u"Fax:"}, {1787, u"Subject:"},
      {1789, u"Comment:"}, {1770, u"Sir"}, {1776, u"To:"}};
  auto it = texts.find(id);
  return it == texts.end() ? std::u16string() : it->second;
}

// Clears the field and copies at most chars units. A shorter text is thus followed by zeros, while
// one that fills the field has no terminator. chars counts WCHARs, not bytes, and must not be more
// than the field holds.
void setField(WCHAR* to, size_t chars, const std::u16string& text) {
  std::memset(to, 0, chars * sizeof(WCHAR));
  std::memcpy(to, text.data(), std::min(chars, text.size()) * sizeof(WCHAR));
}

// Lays out one send sheet with the fake strings. The line-kit prefix "9-" is there in every call,
// but it shows up just when a test asks for it through numberPrefix and lineKind. The vector
// starts at the largest size and is cut to the count returned.
std::vector<FaxSheetEntry> layout(const FaxCoverInfo& cover, const FaxAddressRecord& record) {
  FaxLineKitInfo kit;
  kit.prefix2 = u"9-";
  std::vector<FaxSheetEntry> e(FAX_SHEET_MAX_ENTRIES);
  const int n = GetCoverSheetInfo(cover, kit, record, nullptr, fakeStrings, e.data(), (int)e.size());
  e.resize((size_t)n);
  return e;
}

// Gives the first entry whose whole text matches. The pointer goes into the vector and is good as
// long as that vector lives unchanged.
const FaxSheetEntry* find(const std::vector<FaxSheetEntry>& e, const std::string& text) {
  for (const auto& x : e)
    if (text == x.text) return &x;
  return nullptr;
}

TEST(FaxLayout, RowsPlaceTextsAsTheTablesSay) {
  FaxCoverInfo cover;
  cover.language = 1;
  FaxAddressRecord record{};
  setField(record.number, 129, std::u16string(60, u'5'));
  setField(record.name, 41, u"Bob");
  setField(record.second, 671, u"one\r\ntwo\r\nthree");
  const auto e = layout(cover, record);
  // A right-aligned 3-byte label at x 1750, size 100.
  const FaxSheetEntry* no = find(e, "No.");
  ASSERT_NE(no, nullptr);
  // The label starts 52 units left of 1750, which puts its right edge at the table's x.
  EXPECT_EQ(no->x, 1698);
  EXPECT_EQ(no->y, 518);
  // A 60-byte number spans 107 mm.
  const FaxSheetEntry* number = find(e, std::string(60, '5'));
  ASSERT_NE(number, nullptr);
  EXPECT_EQ(number->size, 101);
  EXPECT_EQ(number->x, 680);
  // Three comment lines, one step apart.
  const FaxSheetEntry* lines[] = {find(e, "one"), find(e, "two"), find(e, "three")};
  // The line breaks split the field into separate entries at y = 1744, 1793 and 1842.
  for (int i = 0; i < 3; ++i) {
    ASSERT_NE(lines[i], nullptr);
    EXPECT_EQ(lines[i]->y, 1744 + 49 * i);
    EXPECT_EQ(lines[i]->size, 110);
  }
  EXPECT_NE(find(e, "Bob"), nullptr);
  EXPECT_NE(find(e, "Fax:"), nullptr);
}

TEST(FaxLayout, OneNameShowsOnlyTheLabelAndTheCommonName) {
  FaxCoverInfo cover;
  cover.language = 1;
  cover.oneName = 1;
  cover.commonName = u"All branches";
  cover.honorific = 1;
  FaxAddressRecord record{};
  setField(record.number, 129, u"0123");
  setField(record.name, 41, u"Bob");
  setField(record.company, 83, u"Acme");
  auto e = layout(cover, record);
  std::vector<std::string> address;
  // This band of y holds the address rows. It leaves out rows such as "No." at 518 and the comment
  // from 1744 on, and the texts stay in layout order, so the comparison checks the order too.
  for (const auto& x : e)
    if (x.y >= 660 && x.y <= 880) address.push_back(x.text);
  EXPECT_EQ(address, (std::vector<std::string>{"To:", "All branches"}));

  // Without the flag: name, company, fax label and the number with its
  // line-kit prefix; the English table has no honorific row.
  cover.oneName = 0;
  // The prefix needs both this flag and the record's line kind: kind 2 goes with prefix2, so
  // "0123" becomes "9-0123".
  cover.numberPrefix = 1;
  record.lineKind = 2;
  e = layout(cover, record);
  address.clear();
  for (const auto& x : e)
    if (x.y >= 660 && x.y <= 880) address.push_back(x.text);
  EXPECT_EQ(address, (std::vector<std::string>{"To:", "Bob", "Acme", "Fax:", "9-0123"}));
  // An address sent exactly as entered shows no fax number.
  record.addressKind = 1;
  // The label must go together with the number, or the sheet would show "Fax:" with nothing after
  // it.
  e = layout(cover, record);
  EXPECT_EQ(find(e, "9-0123"), nullptr);
  EXPECT_EQ(find(e, "Fax:"), nullptr);
}

TEST(FaxLayout, FieldsAreTakenUpToTheirEnd) {
  FaxCoverInfo cover;
  cover.language = 0;  // the Japanese tables: honorific row at 1708
  cover.honorific = 1;
  FaxAddressRecord record{};
  // Name and company fill their fields with no terminator.
  for (auto& c : record.name) c = u'N';
  for (auto& c : record.company) c = u'C';
  const auto e = layout(cover, record);
  // Exactly 41 letters: the read must stop at the field's end by its length, as no zero marks it.
  EXPECT_NE(find(e, std::string(41, 'N')), nullptr);
  // The company row cuts at 40 bytes per line and keeps two lines.
  EXPECT_NE(find(e, std::string(40, 'C')), nullptr);
  const FaxSheetEntry* sir = find(e, "Sir");
  ASSERT_NE(sir, nullptr);
  EXPECT_EQ(sir->x, 1708);
  size_t company = 0;
  for (const auto& x : e)
    if (x.text[0] == 'C') ++company;
  // Of the 83 letters the first two lines take 40 each and the last 3 are dropped.
  EXPECT_EQ(company, 2u);
}

TEST(FaxCommands, UserFormOverlayNamesTheFileWithoutFolderAndExtension) {
  std::vector<uint8_t> out(400);
  const DWORD n = cfax_getFaxForm(u"C:\\Forms\\Cover.frm", out.data());
  // The five letters of "Cover" plus 29 bytes that do not depend on the name. The form file
  // written by FaxJobTest has the same build: four letters, four bytes before them and 25 after,
  // 33 in total.
  ASSERT_EQ(n, 5u + 29u);
  out.resize(n);
  SheetCommand c;
  ASSERT_EQ(readCommand(out, 0, &c), n);
  EXPECT_EQ(c.code, 0x4567);
  EXPECT_EQ(c.text, "Cover");
  EXPECT_EQ(c.floats, (std::vector<float>{1, 0, 0, 1, 0, 0}));
  // A path that ends at the folder leaves no name, and then no command is written.
  EXPECT_EQ(cfax_getFaxForm(u"C:\\Forms\\", out.data()), 0u);
}

TEST(FaxCommands, TextCommandsChangeFontAndMatrixOnlyWhenNeeded) {
  // Entries 0 and 1 share size and font, while entry 2 differs in both. This is what decides which
  // commands must be repeated.
  std::vector<FaxSheetEntry> e(3);
  e[0] = {100, 200, 100, 1, "AB"};
  e[1] = {300, 400, 100, 1, "C"};
  e[2] = {500, 600, 120, 2, "DE"};
  // One array for each entry, with one width for each character of its text.
  const float w0[] = {1, 2}, w1[] = {3}, w2[] = {4, 5};
  const float* widths[] = {w0, w1, w2};
  const WORD fonts[] = {0, 3, 6};
  const DWORD size = cfax_SendSheetStringSize(e.data(), 3);
  std::vector<uint8_t> out(size);
  const DWORD n = cfax_getSendSheetString(e.data(), 3, widths, fonts, 600, 300, out.data());
  // The size worked out beforehand must be exact, since the caller allocates the buffer from it.
  ASSERT_EQ(n, size);
  std::vector<SheetCommand> cmds;
  for (size_t o = 0; o < n;) {
    SheetCommand c;
    const size_t len = readCommand(out, o, &c);
    // Besides checking the format this keeps the loop moving: a length of 0 would leave o where it
    // is for good.
    ASSERT_GT(len, 0u) << o;
    cmds.push_back(c);
    o += len;
  }
  std::vector<uint16_t> codes;
  for (const auto& c : cmds) codes.push_back(c.code);
  // Four commands open the sheet. The first text then needs font (0x4441), matrix (0x4462) and
  // text (0x4464), the second needs its text alone, and the third needs the three again.
  EXPECT_EQ(codes, (std::vector<uint16_t>{0x4152, 0x414B, 0x414C, 0x414D, 0x4441, 0x4462, 0x4464, 0x4464,
                                          0x4441, 0x4462, 0x4464}));
  EXPECT_EQ(out[2 + 2], 2);  // draw mode 2
  // The entry's font value picks from the fonts array: 1 gives 3 and 2 gives 6.
  EXPECT_EQ(cmds[4].number, 3);
  EXPECT_EQ(cmds[8].number, 6);
  // Size is in 1/720 inch and goes through each axis's own resolution: 100 gives 83.3 across at
  // 600 dpi and 41.7 down at 300 dpi, with the sign turned for y.
  EXPECT_FLOAT_EQ(cmds[5].floats[0], 100 * 600 / 720.0f);
  EXPECT_FLOAT_EQ(cmds[5].floats[3], -100 * 300 / 720.0f);
  // Positions are in 0.1 mm, so x = 100 at 600 dpi and y = 200 at 300 dpi both come to 236.2.
  EXPECT_FLOAT_EQ(cmds[6].floats[0], 100 * 600 / 254.0f);
  EXPECT_FLOAT_EQ(cmds[6].floats[1], 200 * 300 / 254.0f);
  // Position x and y, then the widths of "A" and "B".
  EXPECT_EQ(cmds[6].floats.size(), 4u);
  EXPECT_EQ(cmds[6].text, "AB");
  EXPECT_EQ(cmds[10].text, "DE");
}

TEST(FaxFiles, OnlyAddressFilesInTheTemporaryFolderAreTheirs) {
  WCHAR temp[MAX_PATH];
  const DWORD n = GetTempPathW(MAX_PATH, temp);
  ASSERT_GT(n, 0u);
  std::u16string dir((const char16_t*)temp, n);
  // The names below are appended directly, so the folder has to end in a backslash.
  if (dir.back() != u'\\') dir += u'\\';
  EXPECT_TRUE(faxctrl_isAddressFile((LPCWSTR)(dir + u"FAX0001.TMP").c_str()));
  EXPECT_TRUE(faxctrl_isAddressFile((LPCWSTR)(dir + u"fax12.tmp").c_str()));
  EXPECT_FALSE(faxctrl_isAddressFile((LPCWSTR)(dir + u"report.doc").c_str()));
  // Being somewhere below the temporary folder is not enough; the file must lie directly in it.
  // The case of the name makes no difference, as the second check shows.
  EXPECT_FALSE(faxctrl_isAddressFile((LPCWSTR)(dir + u"sub\\FAX1.TMP").c_str()));
  EXPECT_FALSE(faxctrl_isAddressFile(u"C:\\Windows\\FAX1.TMP"));
  EXPECT_FALSE(faxctrl_isAddressFile(nullptr));
}

// ---- Whole jobs on the fax model ----------------------------------------------------------

std::vector<BYTE> addressList(const std::vector<std::u16string>& names) {
  // Builds the block that jobCtrl_setFaxInfo takes: one header, then the entries at a fixed
  // distance of FAX_ENTRY_SIZE. Header and entries are filled as locals and copied in, so the byte
  // vector is not written through struct pointers.
  std::vector<BYTE> list(FaxAddressSize((DWORD)names.size()));
  FaxAddressHeader head{};
  // 16 bytes are the seven characters and their terminating zero, two bytes each.
  std::memcpy(head.szTag, u"DFAX001", 16);
  head.wCount = (WORD)names.size();
  setField(head.szFirst, 41, u"Quarterly figures");
  setField(head.szSecond, 671, u"Please call back.");
  std::memcpy(list.data(), &head, sizeof head);
  for (size_t i = 0; i < names.size(); ++i) {
    FaxAddressEntry entry{};
    // The last digit is the index, so the numbers differ in that place and a test can tell the
    // addresses apart. This holds for up to ten names.
    const std::u16string number = u"0312345" + std::u16string(1, (char16_t)(u'0' + i));
    setField(entry.szNumber, 129, number);
    // The name lies at the start of the entry's reserved area, in a field of 41 characters.
    setField((WCHAR*)entry.reserved, 41, names[i]);
    std::memcpy(list.data() + FAX_HEADER_SIZE + i * FAX_ENTRY_SIZE, &entry, sizeof entry);
  }
  return list;
}

class FaxJobTest : public SpoolerJobTest {
 protected:
  void SetUp() override {
    SpoolerJobTest::SetUp();
    ddd_ = openMono();
    apply(basePreset());
    apply({{270, 1}, {376, 1}, {1804, 1}});
    ASSERT_EQ(rec_.setText(1820, u"Head office"), DDM_OK);
    prepare(job_);
    // Drops the writer left by prepare(); the comments in run() go through the one the job has
    // once it is started.
    job_.writer = nullptr;
    job_.faxCtrl.faxDevice = 1;
    useResourceFile();
    // The default send-sheet form: one overlay command of its own.
    std::vector<uint8_t> form = {0x45, 0x67, 0x00, 0x04, 'B', 'a', 's', 'e'};
    // Makes the command complete: eight bytes with the name, then 25 zero bytes, 33 in all.
    form.resize(form.size() + 25, 0);
    writeFile(u"C:\\Drv\\ombrfax.frm", form);
    openSpoolerJob(u"M28", u"Fax");
  }
  static void writeFile(const std::u16string& path, const std::vector<uint8_t>& bytes) {
    HANDLE f = CreateFileW((LPCWSTR)path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    // In a helper a failed ASSERT leaves the helper and not the test, so the test would go on
    // without the file.
    ASSERT_NE(f, INVALID_HANDLE_VALUE);
    DWORD written = 0;
    ASSERT_TRUE(WriteFile(f, bytes.data(), (DWORD)bytes.size(), &written, nullptr));
    CloseHandle(f);
  }
  // With `draw` false the pages are started and ended with nothing drawn
  // (a send-sheet-only job prints none of them).
  void run(const std::vector<std::u16string>& names, int pages, bool draw = true) {
    // The address count in the preset has to agree with the list, and it is set before the job is
    // enabled. The order after that is enable, fax addresses, document start, pages, document end.
    apply({{380, (DWORD)names.size()}});
    ASSERT_EQ(jobCtrl_Enable(&job_, spool_), 0);
    const auto list = addressList(names);
    ASSERT_EQ(jobCtrl_setFaxInfo(&job_, (DWORD)list.size(), list.data()), 0);
    ASSERT_EQ(jobCtrl_StartDoc(&job_, u"Fax", nullptr), 0);
    for (int i = 0; i < pages; ++i) {
      if (!draw) {
        ASSERT_EQ(jobCtrl_StartPage(&job_), 0);
        ASSERT_EQ(jobCtrl_EndPage(&job_), 0);
        continue;
      }
      // For a drawn page this call takes the place of jobCtrl_StartPage. The comment written next
      // is the page's mark, which comments() later finds in the output.
      ASSERT_EQ(jobCtrl_informStartDDI(&job_), 0);
      ASSERT_EQ(xl_comment(job_.writer, ("@page" + std::to_string(i)).c_str()), 0);
      ASSERT_EQ(jobCtrl_EndPage(&job_), 0);
    }
    ASSERT_EQ(jobCtrl_EndDoc(&job_), 0);
  }
  // Collects the contents of the text commands alone, so the name of the overlay form is not among
  // them.
  static std::vector<std::string> strings(const FaxJob& j) {
    std::vector<std::string> out;
    for (const auto& c : j.sheet)
      if (c.code == 0x4464) out.push_back(c.text);
    return out;
  }
  static std::vector<std::string> comments(const pxl::Job& job) {
    std::vector<std::string> out;
    for (const pxl::Operator* op : job.all(0x47)) {
      const pxl::Attribute* a = op->find(0x81);
      // Keeps the marks run() wrote, which begin with "@", and passes over other comments in the
      // stream.
      if (a && a->value.text().rfind("@", 0) == 0) out.push_back(a->value.text());
    }
    return out;
  }
  // The text may stand anywhere in the line, not just at its start.
  static bool hasLine(const pxl::Job& job, const std::string& prefix) {
    for (const auto& l : job.lines)
      if (l.text.find(prefix) != std::string::npos) return true;
    return false;
  }
};

TEST_F(FaxJobTest, ThreeAddressesGiveThreeJobsEachWithItsSlotAndSendSheet) {
  // With item 379 at 0 the addresses get a job each; the next test sets it to 1 and gets a single
  // job for two addresses.
  apply({{379, 0}});
  run({u"Alice", u"Bob", u"Carol"}, 2);
  const auto jobs = plat_GetJobs("M28");
  ASSERT_EQ(jobs.size(), 3u);
  const char* names[] = {"Alice", "Bob", "Carol"};
  for (size_t i = 0; i < 3; ++i) {
    const FaxJob j = decodeFaxJob(std::vector<uint8_t>(jobs[i].data.begin(), jobs[i].data.end()));
    ASSERT_TRUE(j.ok) << i << ": " << j.error;
    // The send sheet first (its own page), then the two stored pages.
    EXPECT_EQ(j.job.all(0x43).size(), 3u) << i;
    EXPECT_EQ(comments(j.job), (std::vector<std::string>{"@page0", "@page1"})) << i;
    const auto s = strings(j);
    EXPECT_NE(std::find(s.begin(), s.end(), names[i]), s.end()) << i;
    // Finding the right name is not enough: a sheet that carried over another address's name would
    // pass the check above, so the other two must be absent.
    for (size_t k = 0; k < 3; ++k) {
      if (k != i) {
        EXPECT_EQ(std::find(s.begin(), s.end(), names[k]), s.end()) << i;
      }
    }
    EXPECT_NE(std::find(s.begin(), s.end(), "Head office"), s.end());
    EXPECT_NE(std::find(s.begin(), s.end(), "Please call back."), s.end());
    // The default form's overlay comes before the texts.
    ASSERT_FALSE(j.sheet.empty());
    EXPECT_EQ(j.sheet[0].code, 0x4567);
    EXPECT_EQ(j.sheet[0].text, "Base");
    // The job header names this address's number only.
    const std::string number = "0312345" + std::to_string(i);
    EXPECT_TRUE(hasLine(j.job, number)) << i;
    for (size_t k = 0; k < 3; ++k) {
      if (k != i) {
        EXPECT_FALSE(hasLine(j.job, "0312345" + std::to_string(k))) << i;
      }
    }
  }
}

TEST_F(FaxJobTest, OneNameSendsOneJobWithTheCommonName) {
  apply({{379, 1}});
  ASSERT_EQ(rec_.setText(1806, u"All branches"), DDM_OK);
  run({u"Alice", u"Bob"}, 1);
  const auto jobs = plat_GetJobs("M28");
  ASSERT_EQ(jobs.size(), 1u);
  const FaxJob j = decodeFaxJob(std::vector<uint8_t>(jobs[0].data.begin(), jobs[0].data.end()));
  ASSERT_TRUE(j.ok) << j.error;
  // The send sheet and one page. Both numbers must be in this one job, while the sheet shows the
  // common name in place of the people's names.
  EXPECT_EQ(j.job.all(0x43).size(), 2u);
  const auto s = strings(j);
  EXPECT_NE(std::find(s.begin(), s.end(), "All branches"), s.end());
  EXPECT_EQ(std::find(s.begin(), s.end(), "Alice"), s.end());
  EXPECT_TRUE(hasLine(j.job, "03123450"));
  EXPECT_TRUE(hasLine(j.job, "03123451"));
}

TEST_F(FaxJobTest, SendSheetOnlyJobHasTheSheetAlone) {
  apply({{381, 1}, {379, 1}});
  // The two pages are started and ended but not drawn, and neither may reach the output: the one
  // page counted below is the send sheet.
  run({u"Alice"}, 2, false);
  const auto jobs = plat_GetJobs("M28");
  ASSERT_EQ(jobs.size(), 1u);
  const FaxJob j = decodeFaxJob(std::vector<uint8_t>(jobs[0].data.begin(), jobs[0].data.end()));
  ASSERT_TRUE(j.ok) << j.error;
  EXPECT_EQ(j.job.all(0x43).size(), 1u);
  EXPECT_TRUE(comments(j.job).empty());
  const auto s = strings(j);
  EXPECT_NE(std::find(s.begin(), s.end(), "Alice"), s.end());
}

TEST_F(FaxJobTest, AMissingDefaultFormAbortsTheJob) {
  // SetUp has written the form, so it is removed here. The steps of run() are spelled out because
  // run() asserts success at the very call that has to fail.
  DeleteFileW(u"C:\\Drv\\ombrfax.frm");
  apply({{379, 1}, {380, 1}});
  ASSERT_EQ(jobCtrl_Enable(&job_, spool_), 0);
  const auto list = addressList({u"Alice"});
  ASSERT_EQ(jobCtrl_setFaxInfo(&job_, (DWORD)list.size(), list.data()), 0);
  ASSERT_EQ(jobCtrl_StartDoc(&job_, u"Fax", nullptr), 0);
  // The document still starts without the form; the failure comes with the first drawn page and
  // marks the job as aborted.
  EXPECT_NE(jobCtrl_informStartDDI(&job_), 0);
  EXPECT_TRUE(job_.pageCtrl.state & PAGECTRL_ABORTED);
}

}  // namespace
}  // namespace jobtest
