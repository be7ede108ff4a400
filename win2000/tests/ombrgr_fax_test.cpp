// Fax jobs on a real application device context: the fax model installed
// with ombrui, ombrgr and its send-sheet form, the recipients in the
// printer's fax list, a document of a few pages. Each spooler job is read
// back with the strict PCL XL reader after the send-sheet commands are taken
// out by a reader of their own.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "cddd/cddd.h"
#include "defaults/cdm_defaults.h"
#include "devmode/devmode.h"
#include "fax_sheet.h"
#include "machine_fixture.h"
#include "nondev/nondev.h"
#include "plat/control.h"
#include "plat/win.h"
#include "pxl_decoder.h"
#include "settings/ddm_access.h"

namespace {

// The document-handling library the model's job header asks for.
BOOL WINAPI docOwnerEx(WORD kind, WORD, WORD, char* out, WORD* size, DWORD, WORD*) {
  std::snprintf(out, *size, "@JOAU=%u", kind);
  return TRUE;
}
BOOL WINAPI docOwnerInput(WORD kind, char*, WORD, WORD, char* out, WORD* size, WORD*) {
  std::snprintf(out, *size, "@JOAU=%u", kind);
  return TRUE;
}

struct Recipient {
  std::u16string number, name, company;
};

// A long number (60 bytes) is set smaller so that it spans 107 mm.
const std::u16string kLongNumber = u"0311555" + std::u16string(53, u'7');

class FaxJobs : public ombrtest::MachineTest {
 protected:
  void SetUp() override {
    MachineTest::SetUp();
    ddm_AccessUseLinked(TRUE);
    static const PlatFakeExport doc[] = {
        {"GVGetKOVLStringOfJobOwnerStringFromUserHostNameEx", (void*)docOwnerEx},
        {"GVGetKOVLStringOfJobOwnerFromInputA", (void*)docOwnerInput},
    };
    plat_RegisterFakeModule("ombrdoc.dll", doc, sizeof doc / sizeof doc[0]);
    const std::string share = ombrtest::buildDir() + "/share/";
    const std::string data = share + "ombrm28.ddd", companion = share + "ombrm28x.ddd",
                      form = share + "ombrfax.frm";
    const char* copies[] = {data.c_str(), companion.c_str(), form.c_str(), nullptr};
    const std::string build = ombrtest::buildDir();
    PlatPrinterSetup s{};
    s.name = "Fax";
    s.dataFile = "ombrm28.ddd";
    s.copyFiles = copies;
    s.installDeliverables = TRUE;
    s.buildDir = build.c_str();
    ASSERT_TRUE(plat_InstallPrinter(&s));
    PRINTER_DEFAULTSW all{nullptr, nullptr, PRINTER_ALL_ACCESS};
    ASSERT_TRUE(OpenPrinterW((LPWSTR)u"Fax", &printer_, &all));
    CdddHandle* h = cddd_Open(printer_);
    ASSERT_NE(h, nullptr);
    whole_.assign(YNLDEVMODE_SIZE, 0);
    pd_.assign(PD_BLOCK_SIZE, 0);
    ASSERT_EQ(cdm_SetDefaultDevmode(h, whole_.data(), pd_.data(), (LPCWSTR)u"Fax"), 1);
    cddd_Close(h);
    set(11, 100, DDMT_SHORT);
    // The job may be spooled as EMF: ombrui builds the job-control header,
    // one slot per recipient when the job is sent once per recipient.
    set(1333, 1, DDMT_BOOL);
    set(334, 5, DDMT_WORD);
    set(376, 1, DDMT_WORD);
    set(1804, 1, DDMT_WORD);
    set(1807, 1, DDMT_WORD);
    setText(1806, u"All branches");
    setText(1820, u"Head office");
  }
  void TearDown() override {
    if (printer_) ClosePrinter(printer_);
    MachineTest::TearDown();
  }
  void set(WORD id, DWORD_PTR v, WORD type) {
    ASSERT_EQ(ctl_SetDDMValue(whole_.data(), pd_.data(), id, type, v), 0) << id;
  }
  void setText(WORD id, const std::u16string& text) { set(id, (DWORD_PTR)text.c_str(), DDMT_STRING); }

  // The printer's fax list, with the comment texts of its header.
  void storeFaxList(const std::vector<Recipient>& to) {
    const WORD n = (WORD)to.size();
    std::vector<BYTE> list(FaxAddressSize(n), 0);
    FaxAddressHeader h{};
    std::memcpy(h.szTag, u"DFAX001", 14);
    h.wCount = n;
    const std::u16string first = u"Quarterly figures", second = u"Line one\r\nLine two\r\nLine three";
    std::memcpy(h.szFirst, first.data(), first.size() * 2);
    std::memcpy(h.szSecond, second.data(), second.size() * 2);
    std::memcpy(list.data(), &h, sizeof h);
    for (WORD i = 0; i < n; ++i) {
      FaxAddressEntry e{};
      e.wAddressKind = 0;
      std::memcpy(e.szNumber, to[i].number.data(), to[i].number.size() * 2);
      // The recipient's name and company follow the line kind.
      std::memcpy(e.reserved, to[i].name.data(), to[i].name.size() * 2);
      std::memcpy(e.reserved + 82, to[i].company.data(), to[i].company.size() * 2);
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
    set(380, n, DDMT_WORD);
  }

  // Prints `pages` pages, page k with k + 1 rectangles; the spooler's jobs.
  std::vector<PlatJob> print(int pages) {
    // The sheet's settings are non-device data, which the user's store holds.
    EXPECT_TRUE(nonDev_SaveNonDevDat(printer_, nullptr, NONDEV_PLACE_USER, nullptr, 0,
                                     whole_.data() + YNLDEVMODE_NONDEV_OFFSET));
    std::vector<BYTE> dm(whole_.begin(), whole_.begin() + YNLDEVMODE_DEVICE_SIZE);
    dm.resize(YNLDEVMODE_DEVICE_SIZE + 16, 0);
    plat_ClearJobs();
    HDC dc = CreateDCW(nullptr, (LPCWSTR)u"Fax", nullptr, dm.data());
    EXPECT_NE(dc, nullptr) << GetLastError();
    if (!dc) return {};
    resolution_ = GetDeviceCaps(dc, LOGPIXELSX);
    DOCINFOW info{sizeof(DOCINFOW), (LPCWSTR)u"Fax document", nullptr, nullptr, 0};
    EXPECT_GT(StartDocW(dc, &info), 0) << GetLastError();
    for (int k = 0; k < pages; ++k) {
      EXPECT_GT(StartPage(dc), 0);
      for (int r = 0; r <= k; ++r) EXPECT_TRUE(Rectangle(dc, 100 + 400 * r, 100, 300 + 400 * r, 300)) << k;
      EXPECT_GT(EndPage(dc), 0);
    }
    EXPECT_GT(EndDoc(dc), 0);
    DeleteDC(dc);
    return plat_GetJobs("Fax");
  }

  // A send-sheet string placed in device pixels, with the size of the
  // matrix in force (0.1 point).
  struct Placed {
    std::string text;
    double x = 0, y = 0;
    double size = 0;
  };
  std::vector<Placed> placed(const faxsheet::Job& j) const {
    std::vector<Placed> out;
    double size = 0;
    for (const faxsheet::Command& c : j.sheet) {
      if (c.code == 0x4462) size = c.floats[0] * 720.0 / resolution_;
      if (c.code == 0x4464) out.push_back({c.text, c.floats[0], c.floats[1], size});
    }
    return out;
  }
  // Device pixels of a position in 0.1 mm.
  double px(int tenths) const { return tenths * (double)resolution_ / 254.0; }
  static const Placed* find(const std::vector<Placed>& p, const std::string& text) {
    for (const Placed& x : p)
      if (x.text == text) return &x;
    return nullptr;
  }
  static std::string header(const pxl::Job& job) {
    std::string out;
    for (const pxl::TextLine& l : job.lines)
      if (l.beforeOperator == 0) out += l.text + "\n";
    return out;
  }
  // The operators of each page, BeginPage to EndPage.
  static std::vector<std::vector<uint8_t>> pages(const pxl::Job& job) {
    std::vector<std::vector<uint8_t>> out;
    bool in = false;
    for (const pxl::Operator& op : job.ops) {
      if (op.tag == 0x43) {
        out.emplace_back();
        in = true;
      } else if (op.tag == 0x44) {
        in = false;
      } else if (in) {
        out.back().push_back(op.tag);
      }
    }
    return out;
  }

  HANDLE printer_ = nullptr;
  std::vector<BYTE> whole_, pd_;
  int resolution_ = 0;
};

std::string narrow(const std::u16string& s) { return std::string(s.begin(), s.end()); }

// Three recipients, each with a send sheet of its own (setting 379 = 0): three
// spooler jobs, each with the header slot of its recipient, its send sheet
// (the default form, then the texts where the tables place them) and every
// page of the document.
TEST_F(FaxJobs, EachRecipientGetsASpoolerJobWithItsHeaderSlotSendSheetAndThePages) {
  const std::vector<Recipient> to = {{u"0311555001", u"Alice", u"Alpha Ltd"},
                                     {u"0311555002", u"Bob", u"Beta Ltd"},
                                     {kLongNumber, u"Carol", u"Gamma Ltd"}};
  storeFaxList(to);
  set(379, 0, DDMT_WORD);
  const std::vector<PlatJob> jobs = print(2);
  ASSERT_EQ(jobs.size(), 3u);
  ASSERT_GT(resolution_, 0);
  const std::vector<uint8_t> pagesOf1 = pages(faxsheet::decode(jobs[0].data).job)[1];
  for (size_t i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(jobs[i].state, "printed");
    const faxsheet::Job j = faxsheet::decode(jobs[i].data);
    ASSERT_TRUE(j.ok) << j.error;
    // The job header names this recipient only.
    const std::string head = header(j.job);
    EXPECT_NE(head.find("@FANU="), std::string::npos) << head;
    for (size_t k = 0; k < 3; ++k)
      EXPECT_EQ(head.find(narrow(to[k].number)) != std::string::npos, k == i) << head;
    // The send sheet, then the document's two pages with their one and two
    // rectangles.
    const auto p = pages(j.job);
    ASSERT_EQ(p.size(), 3u);
    EXPECT_EQ(p[1], pagesOf1);
    EXPECT_GT(p[2].size(), p[1].size());
    // Two runs of send-sheet commands: the default form as it stands, then
    // the texts.
    ASSERT_EQ(j.runs.size(), 2u);
    ASSERT_EQ(j.runs[0].size(), 2u);
    EXPECT_EQ(j.runs[0][0].code, 0x4152);
    EXPECT_EQ(j.runs[0][1].code, 0x4567);
    EXPECT_EQ(j.runs[0][1].text, "OMBRFAX");
    const std::vector<Placed> s = placed(j);
    // "No." right-aligned at 1750: three bytes at half an em of 10 point.
    const Placed* no = find(s, "No.");
    ASSERT_NE(no, nullptr);
    EXPECT_NEAR(no->x, px(1698), 0.01);
    EXPECT_NEAR(no->y, px(518), 0.01);
    for (size_t k = 0; k < 3; ++k)
      EXPECT_EQ(find(s, narrow(to[k].name)) != nullptr, k == i) << narrow(to[k].name);
    const Placed* name = find(s, narrow(to[i].name));
    ASSERT_NE(name, nullptr);
    EXPECT_NEAR(name->x, px(680), 0.01);
    EXPECT_NEAR(name->y, px(669), 0.01);
    EXPECT_NEAR(name->size, 145, 0.01);
    const Placed* company = find(s, narrow(to[i].company));
    ASSERT_NE(company, nullptr);
    EXPECT_NEAR(company->y, px(762), 0.01);
    // The number: 12 point, or 101 (0.1 point) for 60 bytes.
    const Placed* number = find(s, narrow(to[i].number));
    ASSERT_NE(number, nullptr);
    EXPECT_NEAR(number->y, px(864), 0.01);
    EXPECT_NEAR(number->size, i == 2 ? 101 : 120, 0.01);
    EXPECT_NE(find(s, "Head office"), nullptr);
    EXPECT_NE(find(s, "Quarterly figures"), nullptr);
    // The comment's lines one below the other, 4.9 mm apart.
    const char* lines[] = {"Line one", "Line two", "Line three"};
    for (int l = 0; l < 3; ++l) {
      const Placed* line = find(s, lines[l]);
      ASSERT_NE(line, nullptr) << lines[l];
      EXPECT_NEAR(line->x, px(680), 0.01);
      EXPECT_NEAR(line->y, px(1744 + 49 * l), 0.01);
    }
  }
}

// One name for all (setting 379 = 1): one spooler job whose header names
// every recipient, with one send sheet that shows the common name and
// neither a recipient's name, company nor number.
TEST_F(FaxJobs, OneNameForAllGivesOneJobWithTheCommonName) {
  const std::vector<Recipient> to = {{u"0311555001", u"Alice", u"Alpha Ltd"},
                                     {u"0311555002", u"Bob", u"Beta Ltd"},
                                     {u"0311555003", u"Carol", u"Gamma Ltd"}};
  storeFaxList(to);
  set(379, 1, DDMT_WORD);
  const std::vector<PlatJob> jobs = print(2);
  ASSERT_EQ(jobs.size(), 1u);
  const faxsheet::Job j = faxsheet::decode(jobs[0].data);
  ASSERT_TRUE(j.ok) << j.error;
  const std::string head = header(j.job);
  for (const Recipient& r : to) EXPECT_NE(head.find(narrow(r.number)), std::string::npos) << head;
  EXPECT_EQ(pages(j.job).size(), 3u);
  const std::vector<Placed> s = placed(j);
  const Placed* common = find(s, "All branches");
  ASSERT_NE(common, nullptr);
  EXPECT_NEAR(common->x, px(680), 0.01);
  EXPECT_NEAR(common->y, px(669), 0.01);
  for (const Recipient& r : to) {
    EXPECT_EQ(find(s, narrow(r.name)), nullptr);
    EXPECT_EQ(find(s, narrow(r.company)), nullptr);
    EXPECT_EQ(find(s, narrow(r.number)), nullptr);
  }
  // Nothing on the rows of the honorific and the number.
  for (const Placed& p : s) {
    EXPECT_GT(std::abs(p.y - px(676)), 0.5) << p.text;
    EXPECT_GT(std::abs(p.y - px(864)), 0.5) << p.text;
    EXPECT_GT(std::abs(p.y - px(870)), 0.5) << p.text;
  }
  EXPECT_NE(find(s, "No."), nullptr);
}

}  // namespace
