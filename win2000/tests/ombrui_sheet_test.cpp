// The printer-interface DLL's property sheets and DEVMODE services as the
// spooler and applications reach them: ombrui loaded by name from the
// installed driver directory of the colour sample model, its exports called
// through their entry points, the sheets shown headless and driven by a
// script of user actions.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "devmode/devmode.h"
#include "driver_printer.h"
#include "machine_fixture.h"
#include "nondev/nondev.h"
#include "picture.h"
#include "plat/control.h"
#include "plat/prsht.h"
#include "plat/script.h"
#include "plat/win.h"
#include "plat/winddiui.h"
#include "printerdata/printerdata.h"
#include "settings/ddm_access.h"
#include "userstore/userstore.h"

namespace {

typedef LONG(WINAPI* AdvancedPropertiesFn)(HWND, HANDLE, LPWSTR, DEVMODEW*, DEVMODEW*);
typedef BOOL(WINAPI* ConvertDevModeFn)(LPWSTR, DEVMODEW*, DEVMODEW*, LONG*, DWORD);
typedef BOOL(WINAPI* DevQueryPrintExFn)(PDEVQUERYPRINT_INFO);
typedef LONG(WINAPI* PropSheetFn)(PPROPSHEETUI_INFO, LPARAM);

constexpr DWORD kAppSize = ombrtest::kAppDevmodeSize;
constexpr WORD kFaxFile = 374, kFaxStore = 439, kNup = 295, kPdVersion = 0x200B;

class OmbruiSheet : public ombrtest::DriverPrinterTest {
 protected:
  void SetUp() override {
    DriverPrinterTest::SetUp();
    ASSERT_NO_FATAL_FAILURE(openColourModel(3));
    dir_ = ombrtest::driverDirectory(3);
  }
  void TearDown() override {
    plat_SetModalHandler(nullptr);
    for (HWND w : windows_) DestroyWindow(w);
    DriverPrinterTest::TearDown();
  }
  // A top-level window of a module loaded from a file of that name (the
  // shell or an application) and a window below it with a title.
  HWND ownerOf(const std::u16string& path, const std::u16string& title) {
    for (size_t at = path.find(u'\\', 3); at != std::u16string::npos; at = path.find(u'\\', at + 1))
      CreateDirectoryW(path.substr(0, at).c_str(), nullptr);
    EXPECT_TRUE(CopyFileW((dir_ + u"ombrres.vzk").c_str(), path.c_str(), FALSE));
    HMODULE m = LoadLibraryExW(path.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
    EXPECT_NE(m, nullptr);
    HWND top = plat_CreateWindow(nullptr, m);
    HWND below = plat_CreateWindow(top, nullptr);
    SetWindowTextW(below, title.c_str());
    windows_.push_back(top);
    return below;
  }
  static std::vector<BYTE> devmodeBuffer() { return std::vector<BYTE>(kAppSize, 0); }
  // A setting of an application's DEVMODE.
  static DWORD_PTR setting(std::vector<BYTE>& b, WORD id, WORD type) {
    WORD t = 0;
    DWORD size = 0;
    DWORD_PTR v = 0;
    EXPECT_EQ(ddm_GetValueSized(id, b.data(), kAppSize, nullptr, &t, &size, &v), 0) << id;
    (void)type;
    return v;
  }

  std::u16string dir_;
  std::vector<HWND> windows_;
};

TEST_F(OmbruiSheet, DocumentPropertiesWithoutASheet) {
  int modals = 0;
  plat_SetModalHandler([&](const PlatModal&) { ++modals; });
  EXPECT_EQ(documentProperties(nullptr, nullptr, nullptr, DM_COPY), (LONG)kAppSize);
  std::vector<BYTE> out(kAppSize, 0xAB);
  EXPECT_EQ(documentProperties(nullptr, dm(out), nullptr, 0), (LONG)kAppSize);
  EXPECT_EQ(out, std::vector<BYTE>(kAppSize, 0xAB));  // touched nothing

  // DM_COPY without DM_PROMPT: the printer's settings, no dialog.
  ASSERT_EQ(documentProperties(nullptr, dm(out), nullptr, DM_COPY), IDOK);
  EXPECT_EQ(dm(out)->dmSize, 220);
  EXPECT_EQ(dm(out)->dmDriverExtra, 1360);
  EXPECT_EQ(dm(out)->dmOrientation, 1);
  EXPECT_EQ(std::u16string(dm(out)->dmDeviceName), u"C35");
  // An application's change is merged; with DM_USER_DEFAULT it is not.
  std::vector<BYTE> in = out, merged = devmodeBuffer(), plain = devmodeBuffer();
  dm(in)->dmOrientation = 2;
  ASSERT_EQ(documentProperties(nullptr, dm(merged), dm(in), DM_COPY | DM_MODIFY), IDOK);
  EXPECT_EQ(dm(merged)->dmOrientation, 2);
  ASSERT_EQ(documentProperties(nullptr, dm(plain), dm(in), DM_COPY | DM_USER_DEFAULT), IDOK);
  EXPECT_EQ(dm(plain)->dmOrientation, 1);
  // Neither DM_UPDATE nor DM_COPY.
  EXPECT_EQ(documentProperties(nullptr, dm(plain), nullptr, DM_MODIFY), -1);
  // The advanced form answers the size for no output.
  auto advanced = fn<AdvancedPropertiesFn>("DrvAdvancedDocumentProperties");
  EXPECT_EQ(advanced(nullptr, printer_, name(), nullptr, nullptr), (LONG)kAppSize);
  EXPECT_EQ(modals, 0);

  // The DEVMODE made is the driver's own: the print-time check takes it.
  auto query = fn<DevQueryPrintExFn>("DevQueryPrintEx");
  DEVQUERYPRINT_INFO q{sizeof(DEVQUERYPRINT_INFO), 1, printer_, dm(out), nullptr, 0, 0};
  EXPECT_TRUE(query(&q));
  q.pDevMode = nullptr;
  EXPECT_TRUE(query(&q));
  EXPECT_FALSE(query(nullptr));
  DEVMODEW foreign{};
  foreign.dmSize = sizeof foreign;
  foreign.dmSpecVersion = 0x401;
  WCHAR text[10];
  q = {sizeof(DEVQUERYPRINT_INFO), 1, printer_, &foreign, text, 10, 0};
  EXPECT_FALSE(query(&q));
  EXPECT_EQ(std::u16string(text), u"Invalid D");  // cut to the buffer
  EXPECT_EQ(q.cchNeeded, 27u);
}

TEST_F(OmbruiSheet, ConvertingADevmode) {
  auto convert = fn<ConvertDevModeFn>("DrvConvertDevMode");
  std::vector<BYTE> in = devmodeBuffer(), out = devmodeBuffer();
  ASSERT_EQ(documentProperties(nullptr, dm(in), nullptr, DM_COPY), IDOK);
  LONG size = 1000;
  SetLastError(0);
  EXPECT_FALSE(convert(name(), dm(in), dm(out), &size, CDM_CONVERT));
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_INSUFFICIENT_BUFFER);
  EXPECT_EQ(size, (LONG)kAppSize);
  EXPECT_TRUE(convert(name(), dm(in), dm(out), &size, CDM_CONVERT));
  EXPECT_EQ(std::memcmp(in.data(), out.data(), kAppSize), 0);
  EXPECT_FALSE(convert(name(), dm(in), dm(out), &size, CDM_CONVERT351));
  EXPECT_TRUE(convert(name(), nullptr, dm(out), &size, CDM_DRIVER_DEFAULT));
  EXPECT_FALSE(convert(nullptr, dm(in), dm(out), &size, CDM_CONVERT));
  EXPECT_FALSE(convert(name(), dm(in), dm(out), nullptr, CDM_CONVERT));
}

TEST_F(OmbruiSheet, PrinterEvents) {
  auto event = fn<PrinterEventFn>("DrvPrinterEvent");
  BYTE id[PRNID_SIZE] = {};
  ASSERT_EQ(getPRNID(printer_, id), 0);
  EXPECT_TRUE(event(name(), PRINTER_EVENT_INITIALIZE, 0, 0));
  EXPECT_EQ(getPRNID(printer_, id), 1);
  WCHAR dll[64] = {};
  DWORD type = 0, needed = 0;
  EXPECT_EQ(
      GetPrinterDataW(printer_, (LPWSTR)u"SPLUserModePrinterDriver", &type, (LPBYTE)dll, sizeof dll, &needed),
      (DWORD)ERROR_SUCCESS);
  EXPECT_TRUE(event((LPWSTR)u"Nobody", PRINTER_EVENT_INITIALIZE, 0, 0));
  EXPECT_TRUE(event(name(), PRINTER_EVENT_DELETE, 0, 0));

  // A printer whose device data cannot be opened: nothing but TRUE.
  const std::string junk = root_ + "/junk.ddd";
  std::ofstream(junk) << "not device data";
  const char* copies[] = {junk.c_str(), nullptr};
  PlatPrinterSetup s{};
  s.name = "Junk";
  s.dataFile = "junk.ddd";
  s.copyFiles = copies;
  ASSERT_TRUE(plat_InstallPrinter(&s));
  EXPECT_TRUE(event((LPWSTR)u"Junk", PRINTER_EVENT_INITIALIZE, 0, 0));
  HANDLE junkPrinter = nullptr;
  ASSERT_TRUE(OpenPrinterW((LPWSTR)u"Junk", &junkPrinter, nullptr));
  EXPECT_EQ(getPRNID(junkPrinter, id), 0);
  EXPECT_NE(GetPrinterDataW(junkPrinter, (LPWSTR)u"SPLUserModePrinterDriver", &type, (LPBYTE)dll, sizeof dll,
                            &needed),
            (DWORD)ERROR_SUCCESS);
  ClosePrinter(junkPrinter);
}

// The document sheet of the colour model through DrvDocumentProperties with
// DM_PROMPT: every page shown with its title, a picture and a dump of each,
// then OK.
TEST_F(OmbruiSheet, TheDocumentSheetShowsItsFivePagesAndReturnsOk) {
  initializePrinter();
  HWND owner = ownerOf(u"C:\\App\\writer.exe", u"Print");
  std::vector<std::string> dumps;
  std::vector<int> templates;
  std::u16string title;
  const std::string pictures = root_ + "/pictures";
  std::filesystem::create_directories(pictures);
  plat_SetModalHandler([&](const PlatModal& m) {
    if (m.kind != PLAT_MODAL_SHEET) return;
    title = m.title;
    for (int i = 0; i < 5; ++i) {
      ASSERT_TRUE(plat_SheetSelectPage(m.window, i)) << i;
      HWND page = plat_SheetPage(m.window, i);
      ASSERT_TRUE(page);
      EXPECT_EQ(plat_SheetCurrentPage(m.window), i);
      templates.push_back(plat_DialogTemplate(page));
      const std::string base = pictures + "/page" + std::to_string(i);
      EXPECT_TRUE(plat_WriteWindowPicture(m.window, (base + ".png").c_str()));
      dumps.push_back(plat_DumpWindow(page));
      std::ofstream(base + ".dump") << dumps.back();
    }
    EXPECT_FALSE(plat_SheetSelectPage(m.window, 5));
    plat_Click(GetDlgItem(m.window, IDOK));
  });
  std::vector<BYTE> out = devmodeBuffer();
  ASSERT_EQ(documentProperties(owner, dm(out), nullptr, DM_PROMPT | DM_COPY), IDOK);
  EXPECT_TRUE(plat_ModalReports().empty());
  ASSERT_EQ(dumps.size(), 5u);
  EXPECT_EQ(title, u"Properties for C35");
  for (int i = 0; i < 5; ++i) {
    ombrtest::Picture p;
    ASSERT_TRUE(ombrtest::readPng(pictures + "/page" + std::to_string(i) + ".png", p)) << i;
    EXPECT_GT(p.width, 200);
    EXPECT_GT(p.height, 200);
    EXPECT_GT(templates[i], 0);
  }
  // Each page carries its title.
  const char* titles[] = {"Paper", "Output", "Graphics", "Stamp", "Details"};
  for (int i = 0; i < 5; ++i)
    EXPECT_EQ(dumps[i].rfind(
                  std::string("0 #32770 \"") + titles[i] + "\" template=" + std::to_string(templates[i]), 0),
              0u)
        << dumps[i];
  // An application: setting 439 is 1 and the direct-fax data went to a new
  // temporary file.
  EXPECT_EQ(dm(out)->dmDriverExtra, 1360);
  EXPECT_EQ(setting(out, kFaxStore, 8), 1u);
  auto* file = reinterpret_cast<LPCWSTR>(setting(out, kFaxFile, 6));
  ASSERT_TRUE(file && file[0]);
  std::u16string path(file);
  EXPECT_EQ(path.find(u"C:\\Windows\\Temp\\QMF"), 0u) << std::string(path.begin(), path.end());
  EXPECT_NE(GetFileAttributesW(path.c_str()), INVALID_FILE_ATTRIBUTES);
  // The per-user settings went to the user's store (mode 2).
  DWORD size = 0;
  BYTE record[2048];
  EXPECT_EQ(
      ReadCurrentUserValue(printer_, nullptr, u"UserSettingInfo", record, sizeof record, &size, nullptr), 1);
}

// Opened from the shell's printing preferences: the printer's stores.
TEST_F(OmbruiSheet, TheShellsPreferencesStoreForThePrinter) {
  initializePrinter();
  HWND owner = ownerOf(u"C:\\Windows\\system32\\SHELL32.dll", u"C35 Printing Preferences");
  plat_SetModalHandler([&](const PlatModal& m) {
    if (m.kind == PLAT_MODAL_SHEET) plat_Click(GetDlgItem(m.window, IDOK));
  });
  std::vector<BYTE> in = devmodeBuffer(), out = devmodeBuffer();
  ASSERT_EQ(documentProperties(nullptr, dm(in), nullptr, DM_COPY), IDOK);
  const BYTE one = 1;
  ASSERT_EQ(ddm_SetValueSized(kFaxStore, in.data(), kAppSize, nullptr, 8, 1, &one), 0);
  ASSERT_EQ(documentProperties(owner, dm(out), dm(in), DM_PROMPT | DM_COPY | DM_MODIFY), IDOK);
  EXPECT_EQ(setting(out, kFaxStore, 8), 0u);
  auto* file = reinterpret_cast<LPCWSTR>(setting(out, kFaxFile, 6));
  EXPECT_TRUE(!file || !file[0]);
  DWORD size = 0;
  LPVOID stored = nullptr;
  ASSERT_TRUE(qmGetPrinterDataFromRegistry(printer_, &size, PD_KIND_USERSETTINGINFO, 0, &stored, FALSE));
  GlobalFree(stored);
  BYTE record[2048];
  EXPECT_EQ(
      ReadCurrentUserValue(printer_, nullptr, u"UserSettingInfo", record, sizeof record, &size, nullptr), 0);
}

TEST_F(OmbruiSheet, CancelReturnsCancelAndTouchesNothing) {
  int button = IDCANCEL;
  plat_SetModalHandler([&](const PlatModal& m) {
    if (m.kind == PLAT_MODAL_SHEET) plat_Click(GetDlgItem(m.window, button));
  });
  std::vector<BYTE> out(kAppSize, 0xAB);
  EXPECT_EQ(documentProperties(nullptr, dm(out), nullptr, DM_PROMPT | DM_COPY), IDCANCEL);
  EXPECT_EQ(out, std::vector<BYTE>(kAppSize, 0xAB));
  // The advanced form answers 1 for OK and 0 for Cancel.
  auto advanced = fn<AdvancedPropertiesFn>("DrvAdvancedDocumentProperties");
  EXPECT_EQ(advanced(nullptr, printer_, name(), dm(out), nullptr), 0);
  EXPECT_EQ(out, std::vector<BYTE>(kAppSize, 0xAB));
  button = IDOK;
  EXPECT_EQ(advanced(nullptr, printer_, name(), dm(out), nullptr), 1);
  EXPECT_EQ(dm(out)->dmDriverExtra, 1360);
  // The sheet entry without the library's record is the service without a
  // sheet; the printer sheet needs its record.
  auto sheet = fn<PropSheetFn>("DrvDocumentPropertySheets");
  std::vector<BYTE> copy = devmodeBuffer();
  DOCUMENTPROPERTYHEADER header{
      PLAT_DOCUMENTPROPERTYHEADER_SIZE, 0, printer_, name(), nullptr, dm(copy), 0, DM_COPY};
  EXPECT_EQ(sheet(nullptr, (LPARAM)&header), 1);
  EXPECT_EQ(header.cbOut, kAppSize);
  std::vector<BYTE> silent = devmodeBuffer();
  ASSERT_EQ(documentProperties(nullptr, dm(silent), nullptr, DM_COPY), IDOK);
  EXPECT_EQ(copy, silent);
  EXPECT_EQ(sheet(nullptr, 0), -1);
  EXPECT_EQ(fn<PropSheetFn>("DrvDevicePropertySheets")(nullptr, (LPARAM)&header), -1);
  // Without the common property-sheet library no sheet is shown.
  plat_SetBuiltinModuleMissing("compstui.dll", TRUE);
  EXPECT_LT(documentProperties(nullptr, dm(out), nullptr, DM_PROMPT | DM_COPY), 0);
  EXPECT_FALSE(fn<PrinterPropertiesFn>("PrinterProperties")(nullptr, printer_));
  plat_SetBuiltinModuleMissing("compstui.dll", FALSE);
}

// The printer sheet: two pages; OK stores the printer data unless the stored
// block is of a newer version.
TEST_F(OmbruiSheet, ThePrinterSheetShowsTwoPagesAndKeepsNewerPrinterData) {
  HANDLE admin = nullptr;
  PRINTER_DEFAULTSW all{nullptr, nullptr, PRINTER_ALL_ACCESS};
  ASSERT_TRUE(OpenPrinterW(name(), &admin, &all));
  int pages = 0;
  std::vector<std::u16string> titles;
  plat_SetModalHandler([&](const PlatModal& m) {
    if (m.kind != PLAT_MODAL_SHEET) return;
    while (plat_SheetSelectPage(m.window, pages)) ++pages;
    titles.push_back(m.title);
    plat_Click(GetDlgItem(m.window, IDOK));
  });
  ASSERT_TRUE(fn<PrinterPropertiesFn>("PrinterProperties")(nullptr, admin));
  EXPECT_EQ(pages, 2);
  ASSERT_EQ(titles.size(), 1u);
  EXPECT_NE(titles[0].find(u"C35"), std::u16string::npos);
  DWORD size = 0;
  LPVOID stored = nullptr;
  ASSERT_TRUE(qmGetPrinterDataFromRegistry(admin, &size, PD_KIND_PRINTERDATA, 0, &stored, FALSE));
  // A newer driver stored its block: the sheet leaves it.
  std::vector<BYTE> newer((BYTE*)stored, (BYTE*)stored + size);
  GlobalFree(stored);
  WORD version = 0;
  std::memcpy(&version, newer.data() + 4, 2);
  version = (WORD)(version + 1);
  std::memcpy(newer.data() + 4, &version, 2);
  ASSERT_TRUE(qmSavePrinterDataToRegistry(admin, newer.data(), (DWORD)newer.size(), PD_KIND_PRINTERDATA, 0));
  ASSERT_TRUE(fn<PrinterPropertiesFn>("PrinterProperties")(nullptr, admin));
  ASSERT_TRUE(qmGetPrinterDataFromRegistry(admin, &size, PD_KIND_PRINTERDATA, 0, &stored, FALSE));
  EXPECT_EQ(std::vector<BYTE>((BYTE*)stored, (BYTE*)stored + size), newer);
  GlobalFree(stored);
  ClosePrinter(admin);
}

}  // namespace
