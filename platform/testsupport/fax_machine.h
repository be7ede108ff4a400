// The machine of the tests that print fax jobs on an application device
// context: the fax model installed with the deliverables of a driver
// generation (3: ombrui and ombrgr; 2: ombrui4 and ombrkm4, with ombrsp4
// registered as its spooler-side DLL), its default settings with a send
// sheet in English from "Head office" to "All branches", the printer's fax
// list, and a document of a few pages printed with those settings.
#pragma once
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "cddd/cddd.h"
#include "defaults/cdm_defaults.h"
#include "devmode/devmode.h"
#include "doc_library_fake.h"
#include "driver_printer.h"
#include "fax_list.h"
#include "machine_fixture.h"
#include "nondev/nondev.h"
#include "plat/control.h"
#include "plat/win.h"
#include "printerdata/printerdata.h"
#include "settings/ddm_access.h"

namespace ombrtest {

class FaxMachine : public MachineTest {
 protected:
  void SetUp() override {
    MachineTest::SetUp();
    ddm_AccessUseLinked(TRUE);
    registerDocumentLibraryFake();
  }
  void TearDown() override {
    if (printer_) ClosePrinter(printer_);
    printer_ = nullptr;
    MachineTest::TearDown();
  }

  // Installs the fax model as the printer `name` for the driver version and
  // makes it the one the other calls use.
  void installFax(const std::string& name, DWORD version) {
    if (printer_) ClosePrinter(printer_);
    printer_ = nullptr;
    name_ = name;
    version_ = version;
    ASSERT_TRUE(installDriverPrinter(name_, version, faxModelFiles()));
    const std::u16string wide = name16();
    PRINTER_DEFAULTSW all{nullptr, nullptr, PRINTER_ALL_ACCESS};
    ASSERT_TRUE(OpenPrinterW((LPWSTR)wide.c_str(), &printer_, &all));
    // On NT 4.0 the spooler routes the kernel-mode DLL's jobs through the
    // spooler-side DLL the device data name.
    if (version == 2) {
      ASSERT_TRUE(SetSPLUMName(printer_));
    }
    CdddHandle* h = cddd_Open(printer_);
    ASSERT_NE(h, nullptr);
    whole_.assign(YNLDEVMODE_SIZE, 0);
    pd_.assign(PD_BLOCK_SIZE, 0);
    ASSERT_EQ(cdm_SetDefaultDevmode(h, whole_.data(), pd_.data(), (LPCWSTR)wide.c_str()), 1);
    cddd_Close(h);
    set(11, 100, DDMT_SHORT);
    // The job may be spooled as EMF: the printer-interface DLL builds the
    // job-control header, one slot per recipient when the job is sent once
    // per recipient.
    set(1333, 1, DDMT_BOOL);
    set(334, 5, DDMT_WORD);
    set(376, 1, DDMT_WORD);
    set(1804, 1, DDMT_WORD);
    setText(1806, u"All branches");
    setText(1820, u"Head office");
  }

  void set(WORD id, DWORD_PTR v, WORD type) {
    ASSERT_EQ(ctl_SetDDMValue(whole_.data(), pd_.data(), id, type, v), 0) << id;
  }
  void setText(WORD id, const std::u16string& text) { set(id, (DWORD_PTR)text.c_str(), DDMT_STRING); }

  // The printer's fax list with the comment texts of its header, and the
  // recipient count in the settings.
  void storeFaxList(const std::vector<FaxRecipient>& to, const std::u16string& first = {},
                    const std::u16string& second = {}) {
    ASSERT_TRUE(ombrtest::storeFaxList(printer_, to, first, second));
    set(380, (WORD)to.size(), DDMT_WORD);
  }

  // Prints `pages` pages, page k with k + 1 rectangles (none without
  // `draw`), and with `everyKind` also a line, a text and a bitmap; the
  // spooler's jobs. Every drawing call and page must succeed, and the
  // document's end too unless `endDocFails`, when it must fail.
  std::vector<PlatJob> print(int pages, bool draw = true, bool everyKind = false, bool endDocFails = false) {
    // The sheet's settings are non-device data: the user's store holds them
    // for ombrui, the printer's for ombrui4.
    const INT place = version_ == 2 ? NONDEV_PLACE_PRINTER : NONDEV_PLACE_USER;
    EXPECT_TRUE(
        nonDev_SaveNonDevDat(printer_, nullptr, place, nullptr, 0, whole_.data() + YNLDEVMODE_NONDEV_OFFSET));
    std::vector<BYTE> dm(whole_.begin(), whole_.begin() + YNLDEVMODE_DEVICE_SIZE);
    dm.resize(YNLDEVMODE_DEVICE_SIZE + 16, 0);
    plat_ClearJobs();
    const std::u16string wide = name16();
    HDC dc = CreateDCW(nullptr, (LPCWSTR)wide.c_str(), nullptr, dm.data());
    EXPECT_NE(dc, nullptr) << GetLastError();
    if (!dc) return {};
    resolution_ = GetDeviceCaps(dc, LOGPIXELSX);
    DOCINFOW info{sizeof(DOCINFOW), (LPCWSTR)u"Fax document", nullptr, nullptr, 0};
    EXPECT_GT(StartDocW(dc, &info), 0) << GetLastError();
    for (int k = 0; k < pages; ++k) {
      EXPECT_GT(StartPage(dc), 0);
      for (int r = 0; draw && r <= k; ++r)
        EXPECT_TRUE(Rectangle(dc, 100 + 400 * r, 100, 300 + 400 * r, 300)) << k;
      if (everyKind) drawEveryKind(dc);
      EXPECT_GT(EndPage(dc), 0);
    }
    if (endDocFails) {
      EXPECT_LE(EndDoc(dc), 0);
    } else {
      EXPECT_GT(EndDoc(dc), 0);
    }
    DeleteDC(dc);
    return plat_GetJobs(name_.c_str());
  }

  // A polyline, a text in an outline font and a 4 x 4 bitmap.
  static void drawEveryKind(HDC dc) {
    const POINT line[3] = {{100, 500}, {600, 500}, {600, 900}};
    EXPECT_TRUE(Polyline(dc, line, 3));
    LOGFONTW lf{};
    lf.lfHeight = -100;
    const std::u16string face = u"DejaVu Sans";
    std::copy(face.begin(), face.end(), lf.lfFaceName);
    HFONT font = CreateFontIndirectW(&lf);
    HGDIOBJ old = SelectObject(dc, font);
    const std::u16string text = u"Drawn by the application";
    EXPECT_TRUE(TextOutW(dc, 100, 1000, (LPCWSTR)text.c_str(), (int)text.size()));
    SelectObject(dc, old);
    DeleteObject(font);
    BITMAPINFO bi{};
    bi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    bi.bmiHeader.biWidth = 4;
    bi.bmiHeader.biHeight = 4;
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 24;
    std::vector<BYTE> bits(4 * 12);
    for (size_t i = 0; i < bits.size(); ++i) bits[i] = (BYTE)(i * 37);
    EXPECT_EQ(StretchDIBits(dc, 100, 1200, 400, 400, 0, 0, 4, 4, bits.data(), &bi, DIB_RGB_COLORS, SRCCOPY),
              4);
  }

  std::u16string name16() const { return std::u16string(name_.begin(), name_.end()); }

  HANDLE printer_ = nullptr;
  std::string name_;
  DWORD version_ = 3;
  std::vector<BYTE> whole_, pd_;
  int resolution_ = 0;
};

}  // namespace ombrtest
