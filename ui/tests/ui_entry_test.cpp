// The sheet glue of the printer-interface DLL on the colour model: the
// context a sheet starts from, the library protocol of both sheets with its
// failures, a page of custom rows inside the real document sheet storing a
// change through the one-change check, and the small helpers (temporary
// names, the message formatter, the TrueType face list).
#include "ui_entry.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dddquery/testsupport/model_fixture.h"
#include "devmode/devmode.h"
#include "driver_printer.h"
#include "plat/control.h"
#include "plat/script.h"
#include "settings/ddm_access.h"
#include "startup/startup.h"
#include "startup/startup_state.h"
#include "startup/testsupport/startup_reset.h"
#include "ui_engine.h"
#include "ui_sheetglue.h"
#include "ui_tabdef.h"
#include "ui_update.h"
#include "ui_usersel.h"
#include "util/qmlib.h"

namespace {

// The tests read and store settings by these numbers. For the composition, value 2 is the booklet
// that the model's message names.
constexpr WORD kComposition = 321, kNup = 295, kJobType = 334;

// Each test gets a fresh printer C35 and the interface DLL as the source of resources, while the
// code under test is called directly.
class EntryTest : public dddqtest::ModelTest {
 protected:
  void SetUp() override {
    ModelTest::SetUp();
    ddm_AccessUseLinked(TRUE);
    installModel(sample("ombrc35.ddd"));
  }
  void installModel(const std::string& model) {
    // Blocks that installing and loading leave allocated are added to the base fixture's count, so
    // they are not taken for leaks of the test itself.
    const size_t before = plat_LiveGlobalBlocks();
    const DEVMODEW dm = ombrtest::newPrinterDevmode(3);
    ASSERT_TRUE(ombrtest::installDriverPrinter("C35", 3, {model}, &dm));
    ASSERT_TRUE(OpenPrinterW(name(), &printer_, nullptr));
    dir_ = ombrtest::driverDirectory(3);
    resetStartup();
    // Loaded this way the DLL is mapped without its DllMain running or its imports being resolved,
    // which is enough to read resources from it.
    dll_ = LoadLibraryExW((dir_ + u"ombrui.dll").c_str(), nullptr, DONT_RESOLVE_DLL_REFERENCES);
    ASSERT_NE(dll_, nullptr);
    resource_startToUse(dll_, nullptr);
    live_ += plat_LiveGlobalBlocks() - before;
    plat_ClearMessageBoxes();
  }
  void TearDown() override {
    // Comes first because a test's handler captures that test's local variables by reference, and
    // they are gone by now.
    plat_SetModalHandler(nullptr);
    uninstall();
    ddm_AccessUseLinked(FALSE);
    ModelTest::TearDown();
  }
  // Can run twice in one test: the booklet test calls it to change the model and TearDown calls it
  // again, so handles are set to null once released. The resources are given up before the library
  // they come from is unloaded.
  void uninstall() {
    if (printer_) ClosePrinter(printer_);
    printer_ = nullptr;
    if (dll_) {
      resource_finishToUse();
      resetStartup();
      FreeLibrary(dll_);
      dll_ = nullptr;
    }
    plat_RemovePrinter("C35");
  }
  static void resetStartup() { ombrtest::resetStartup(); }
  static LPWSTR name() { return (LPWSTR)u"C35"; }
  static DWORD value(const SettingData& s, WORD id) {
    return (DWORD)ctl_GetDDMValue(s.pDevmode, s.pPrinterData, id, DDMT_WORD);
  }
  // The work area is reached through the table, so it has to be freed before the table is
  // destroyed.
  static void release(LParamTbl* table) {
    uiUedFreeUserSelWorkArea(table->pUiData);
    destroyUiLParam(table);
  }

  HANDLE printer_ = nullptr;
  HMODULE dll_ = nullptr;
  std::u16string dir_;
};

TEST_F(EntryTest, TheContextTakesUserPaperSizesFromTheSpoolersForms) {
  // The administrator made a form for the first user-defined paper only; the
  // sheet's user cannot add forms.
  WCHAR first[32] = {};
  ASSERT_TRUE(qmLib_GetUsrDefPap_DefaultName(0, first));
  HANDLE admin = nullptr;
  // Adding a form needs administrative access to the printer, which printer_, opened without
  // defaults, does not ask for.
  PRINTER_DEFAULTSW all{nullptr, nullptr, PRINTER_ALL_ACCESS};
  ASSERT_TRUE(OpenPrinterW(name(), &admin, &all));
  // Form sizes are in thousandths of a millimetre and the settings in tenths: 100000 by 150000 is
  // 100 by 150 mm and is read back as 1000 by 1500.
  FORM_INFO_1W form{FORM_USER, first, {100000, 150000}, {0, 0, 100000, 150000}};
  ASSERT_TRUE(AddFormW(admin, 1, (LPBYTE)&form));
  ClosePrinter(admin);

  LParamTbl* table = FillUiLParam(printer_, nullptr, 0);
  ASSERT_TRUE(table);
  EXPECT_EQ(value(table->work, UI_DDMID_USERPAPER_WIDTH), 1000u);
  EXPECT_EQ(value(table->work, UI_DDMID_USERPAPER_LENGTH), 1500u);
  // Papers without a form of their own get 2100 by 2970, that is 210 by 297 mm, the size of A4.
  for (WORD slot : {1, 19}) {
    EXPECT_EQ(value(table->work, UI_DDMID_USERPAPER_WIDTH + slot), 2100u) << slot;
    EXPECT_EQ(value(table->work, UI_DDMID_USERPAPER_LENGTH + slot), 2970u) << slot;
  }
  UiData* ui = table->pUiData;
  EXPECT_EQ(std::u16string(ui->pPrinterName), u"C35");
  EXPECT_TRUE(ui->pDriverKeyPath && ui->pDriverKeyPath[0]);
  EXPECT_EQ(ui->hCddd, nullptr);  // opened by the sheet's start
  EXPECT_TRUE(ui->pUserSelWorkArea);
  // The cancel copy starts equal to the working settings.
  EXPECT_EQ(memcmp(table->work.pDevmode, table->cancel.pDevmode, YNLDEVMODE_SIZE), 0);
  release(table);
}

// The library's side of the protocol, played by the test: it takes a number
// of pages and refuses the rest.
struct Library {
  // More than the five pages of the largest sheet here, so by default no page is refused.
  int accept = 100;
  std::vector<HPROPSHEETPAGE> pages;
};
// The callback gets no pointer to the test's data, so this must point to a live Library before the
// sheet procedure is called.
Library* gLibrary = nullptr;
// Returns 0 to refuse a page, otherwise the number of pages taken so far. That number serves as
// the page's handle: the first page gets 1, the fifth 5, which makes the stored handles
// predictable.
LONG_PTR CALLBACK comPropSheet(HANDLE, UINT function, LPARAM page, LPARAM) {
  if (function != CPSFUNC_ADD_HPROPSHEETPAGE || (int)gLibrary->pages.size() >= gLibrary->accept) return 0;
  gLibrary->pages.push_back((HPROPSHEETPAGE)page);
  return (LONG_PTR)gLibrary->pages.size();
}

// Each case walks one sheet through start, header request, an unknown reason and the end. The same
// info structure is used throughout, because its UserData carries the context from call to call.
TEST_F(EntryTest, TheSheetsStartWithTheirKindPermissionAndPages) {
  struct {
    INT kind;
    DWORD mode;  // document: fMode; printer: Flags
    WORD sheetWord;
    DWORD permission;
    size_t pages;
  } cases[] = {
      {UI_SHEET_DOCUMENT, DM_PROMPT | DM_COPY, UI_SHEETWORD_DOCUMENT, 1, 5},
      {UI_SHEET_DOCUMENT, DM_PROMPT | DM_NOPERMISSION, UI_SHEETWORD_DOCUMENT, 0, 5},
      {UI_SHEET_DOCUMENT, DM_PROMPT | DM_USER_DEFAULT, UI_SHEETWORD_USER_DEFAULT, 1, 5},
      {UI_SHEET_PRINTER, 0, UI_SHEETWORD_PRINTER, 1, 2},
      {UI_SHEET_PRINTER, DPS_NOPERMISSION, UI_SHEETWORD_PRINTER, 0, 2},
  };
  for (const auto& c : cases) {
    Library library;
    gLibrary = &library;
    DOCUMENTPROPERTYHEADER doc{
        PLAT_DOCUMENTPROPERTYHEADER_SIZE, 0, printer_, name(), nullptr, nullptr, 0, c.mode};
    // The printer header's flags are only a WORD wide, hence the cast of the shared mode column.
    DEVICEPROPERTYHEADER dev{PLAT_DEVICEPROPERTYHEADER_SIZE, (WORD)c.mode, printer_, nullptr};
    LPVOID header = c.kind == UI_SHEET_DOCUMENT ? (LPVOID)&doc : (LPVOID)&dev;
    PROPSHEETUI_INFO info{sizeof info,
                          PROPSHEETUI_INFO_VERSION,
                          0,
                          PROPSHEETUI_REASON_INIT,
                          (HANDLE)0x44,
                          comPropSheet,
                          (LPARAM)header,
                          0,
                          99};
    ASSERT_EQ(CommonPropSheetProc(c.kind, &info, 0, header, PrnPropSheetPageProc), 1);
    // Result was preset to 99, so the 0 shows that the start wrote it.
    EXPECT_EQ(info.Result, 0u);
    auto* table = reinterpret_cast<LParamTbl*>(info.UserData);
    ASSERT_TRUE(table);
    UiData* ui = table->pUiData;
    EXPECT_EQ(ui->wSheetKind, c.sheetWord);
    EXPECT_EQ(ui->dwPermission, c.permission);
    EXPECT_EQ(ui->dwCaps[0], (DWORD)ddd_GetPrinterInfo_orderedItem_Indirect(ui->hCddd->pPrimary, 26, 4, 0));
    ASSERT_EQ(library.pages.size(), c.pages);
    // The handles are kept in the order of adding, first and last being checked against the
    // numbers the library returned.
    EXPECT_EQ(ui->pPageHandles[0], 1);
    EXPECT_EQ(ui->pPageHandles[c.pages - 1], (LONG_PTR)c.pages);
    EXPECT_TRUE(ui->pDrvUiDoc);
    EXPECT_EQ(ui->pfnComPropSheet, comPropSheet);

    info.Reason = PROPSHEETUI_REASON_GET_INFO_HEADER;
    PROPSHEETUI_INFO_HEADER head{};
    head.cbSize = sizeof head;
    ASSERT_EQ(CommonPropSheetProc(c.kind, &info, (LPARAM)&head, header, PrnPropSheetPageProc), 1);
    EXPECT_EQ(head.Flags, PSUIHDRF_NOAPPLYNOW | PSUIHDRF_PROPTITLE);
    EXPECT_EQ(head.IconID, (ULONG_PTR)UI_SHEET_ICON_ID);
    EXPECT_EQ(std::u16string(head.pTitle), u"C35");
    // 7 is none of the library's reasons. It is answered with -1 but leaves the context alone, so
    // the regular end below still succeeds.
    info.Reason = 7;
    EXPECT_EQ(CommonPropSheetProc(c.kind, &info, 0, header, PrnPropSheetPageProc), -1);
    info.Reason = PROPSHEETUI_REASON_DESTROY;
    EXPECT_EQ(CommonPropSheetProc(c.kind, &info, 0, header, PrnPropSheetPageProc), 1);
    EXPECT_EQ(info.UserData, 0u);
    // These pages never became part of a real sheet that would destroy them, so the test has to.
    for (HPROPSHEETPAGE page : library.pages) DestroyPropertySheetPage(page);
  }
  // The context ended with the sheet: the fixture finds no block left.
}

TEST_F(EntryTest, AFailureWhileAddingPagesLeavesTheContextToDestroy) {
  Library library;
  // The document sheet has five pages, so the third one is refused and the start breaks off
  // halfway.
  library.accept = 2;
  gLibrary = &library;
  DOCUMENTPROPERTYHEADER doc{
      PLAT_DOCUMENTPROPERTYHEADER_SIZE, 0, printer_, name(), nullptr, nullptr, 0, DM_PROMPT};
  PROPSHEETUI_INFO info{sizeof info,
                        PROPSHEETUI_INFO_VERSION,
                        0,
                        PROPSHEETUI_REASON_INIT,
                        (HANDLE)0x44,
                        comPropSheet,
                        (LPARAM)&doc,
                        0,
                        0};
  EXPECT_EQ(CommonPropSheetProc(UI_SHEET_DOCUMENT, &info, 0, &doc, PrnPropSheetPageProc), -1);
  // The start failed, yet the context stays in UserData. The call with the destroy reason below is
  // what frees it.
  ASSERT_NE(info.UserData, 0u);
  EXPECT_EQ(library.pages.size(), 2u);
  info.Reason = PROPSHEETUI_REASON_DESTROY;
  EXPECT_EQ(CommonPropSheetProc(UI_SHEET_DOCUMENT, &info, 0, &doc, PrnPropSheetPageProc), 1);
  for (HPROPSHEETPAGE page : library.pages) DestroyPropertySheetPage(page);
  // Without context every later reason fails.
  EXPECT_EQ(CommonPropSheetProc(UI_SHEET_DOCUMENT, &info, 0, &doc, PrnPropSheetPageProc), -1);
  // A printer without device data gives no context at all.
  DOCUMENTPROPERTYHEADER nobody = doc;
  nobody.hPrinter = nullptr;
  info = {
      sizeof info, PROPSHEETUI_INFO_VERSION, 0, PROPSHEETUI_REASON_INIT, (HANDLE)0x44, comPropSheet, 0, 0, 0};
  EXPECT_EQ(CommonPropSheetProc(UI_SHEET_DOCUMENT, &info, 0, &nobody, PrnPropSheetPageProc), -1);
  // Here the start fails before there is a context, so unlike after the refused page nothing is
  // left to destroy.
  EXPECT_EQ(info.UserData, 0u);
}

// PrinterProperties tells the printer sheet whether the user may change
// the printer's data by trying to write it.
TEST_F(EntryTest, ThePrinterSheetsPermissionFollowsAWriteOfThePrinterData) {
  HANDLE admin = nullptr;
  PRINTER_DEFAULTSW all{nullptr, nullptr, PRINTER_ALL_ACCESS};
  ASSERT_TRUE(OpenPrinterW(name(), &admin, &all));
  std::vector<DWORD> permissions;
  std::vector<WORD> kinds;
  // Runs while PrinterProperties has its sheet open. The values are copied out because the context
  // ends with the sheet, and Cancel then closes it, which is why both calls return FALSE.
  plat_SetModalHandler([&](const PlatModal& m) {
    if (m.kind != PLAT_MODAL_SHEET) return;
    UiData* ui = uiGetUiData(plat_SheetPage(m.window, 0));
    ASSERT_TRUE(ui);
    permissions.push_back(ui->dwPermission);
    kinds.push_back(ui->wSheetKind);
    plat_Click(GetDlgItem(m.window, IDCANCEL));
  });
  EXPECT_FALSE(PrinterProperties(nullptr, printer_));  // a handle for use only; cancelled
  EXPECT_FALSE(PrinterProperties(nullptr, admin));
  // In the order of the calls: the write through printer_ is refused and gives 0, the one through
  // the administrator's handle succeeds and gives 1.
  EXPECT_EQ(permissions, (std::vector<DWORD>{0, 1}));
  EXPECT_EQ(kinds, (std::vector<WORD>{UI_SHEETWORD_PRINTER, UI_SHEETWORD_PRINTER}));
  DWORD type = 0, stored = 0, needed = 0;
  // The trial write is a real one: the value it leaves in the printer's data can be read back.
  EXPECT_EQ(GetPrinterDataW(admin, (LPWSTR)u"Permission", &type, (LPBYTE)&stored, sizeof stored, &needed),
            (DWORD)ERROR_SUCCESS);
  EXPECT_EQ(stored, 1u);
  ClosePrinter(admin);
}

// OK with DM_UPDATE but nowhere to put the DEVMODE: the write-back fails and
// the context still ends once, with the sheet.
TEST_F(EntryTest, AnOkWithoutOutputFailsTheWriteBackOnly) {
  plat_SetModalHandler([&](const PlatModal& m) {
    if (m.kind == PLAT_MODAL_SHEET) plat_Click(GetDlgItem(m.window, IDOK));
  });
  DOCUMENTPROPERTYHEADER header{
      PLAT_DOCUMENTPROPERTYHEADER_SIZE, 0, printer_, name(), nullptr, nullptr, 0, DM_PROMPT | DM_UPDATE};
  // Preset to a value the sheet is not expected to return, so the 0 below must have been written
  // by the call.
  DWORD result = 7;
  EXPECT_GE(CallCompstui(nullptr, DrvDocumentPropertySheets, (LPARAM)&header, &result), 0);
  EXPECT_EQ(result, 0u);  // no result was handed back
  EXPECT_TRUE(plat_ModalReports().empty());
}

// ---- a page of custom rows inside the document sheet -------------------------------

struct Seen {
  INT resId;
  std::vector<WORD> changed;
};
std::vector<Seen> gUpdates;
// The result of each attempt to store, in the order of the clicks.
std::vector<INT> gStored;

// Every row notes the display updates it hears.
INT noteUpdate(MsgInfo*, UINT message, LPARAM lParam, const ControlTbl* row) {
  if (message != UI_MSG_UPDATE) return 0;
  Seen s{row->iResId, {}};
  // The list ends at the first 0. It is copied because the test compares it only after the sheet
  // has closed.
  for (auto* id = (const WORD*)lParam; id && *id; ++id) s.changed.push_back(*id);
  gUpdates.push_back(s);
  return 0;
}
// A click stores the value the row's button stands for.
INT store(MsgInfo* msg, UINT message, WPARAM wParam, const ControlTbl* row, DWORD_PTR v) {
  // Other messages end here, so the row's setting is touched by a click and by nothing else.
  if (message != WM_COMMAND || HIWORD(wParam) != BN_CLICKED) return 0;
  WORD* changed = nullptr;
  // Stores into the setting the row currently stands for. On a result of 1 the changed list names
  // what was altered, including settings changed along with it by a rule of the model.
  INT r = uiSetRightData(msg, nullptr, uiGetNowDmData(uiGetDlgHWnd(msg), row), nullptr, &v, &changed);
  gStored.push_back(r);
  // Only a stored change asks for an update. A refused one leaves the display as it is, so the
  // test sees updates from one click and not from two.
  if (r == 1) uiSetUpDateMsgInfo(msg, 1, changed, row);
  return 0;
}
// Each message concerns at most one of the two helpers and both return 0, so the sum is simply 0.
INT booklet(MsgInfo* msg, UINT message, WPARAM wParam, LPARAM lParam, const ControlTbl* row, LPVOID) {
  return noteUpdate(msg, message, lParam, row) + store(msg, message, wParam, row, 2);
}
INT delayed(MsgInfo* msg, UINT message, WPARAM wParam, LPARAM lParam, const ControlTbl* row, LPVOID) {
  return noteUpdate(msg, message, lParam, row) + store(msg, message, wParam, row, 3);
}
INT watch(MsgInfo* msg, UINT message, WPARAM, LPARAM lParam, const ControlTbl* row, LPVOID) {
  return noteUpdate(msg, message, lParam, row);
}

constexpr INT kBookletButton = 4242, kDelayedButton = 4243, kNupLabel = 4244;
const DspInfo kCompositionInfo[] = {{kComposition, 3}};
const DspInfo kNupInfo[] = {{kNup, 3}};
const DspInfo kJobTypeInfo[] = {{kJobType, 3}};
// The count written into the sheet's ControlInfo must match these four rows. The label's row and
// the last one only listen, which shows that an update reaches rows other than the one clicked.
const ControlTbl kRows[] = {
    {kBookletButton, 1, kCompositionInfo, UI_CTL_DUMMY, booklet, nullptr, UI_ID_NONE, UI_ID_NONE, nullptr},
    {kNupLabel, 1, kNupInfo, UI_CTL_DUMMY, watch, nullptr, UI_ID_NONE, UI_ID_NONE, nullptr},
    {kDelayedButton, 1, kJobTypeInfo, UI_CTL_DUMMY, delayed, nullptr, UI_ID_NONE, UI_ID_NONE, nullptr},
    {UI_ID_NONE, 0, nullptr, UI_CTL_DUMMY, watch, nullptr, UI_ID_NONE, UI_ID_NONE, nullptr},
};
// Counted from 0, and used both for the page in the sheet and for its entry in ppControlInfo.
constexpr int kOutputPage = 1;

TEST_F(EntryTest, APageOfCustomRowsStoresBookletThroughTheSheet) {
  // The model's rule that pages per sheet go back to 1 for poster and
  // booklet printing, checked when the composition changes: the engine
  // reads a rule when the setting being changed is its item.
  uninstall();
  // Turns the rule round. Composition with values 1 and 2 becomes its item and more than one page
  // per sheet its condition, so storing composition 2 while nup is 2 sets it off.
  std::string dir = compile(
      "ombrc35",
      {{"item: \\{setting: nup, op: \">\", value: 1\\}", "item: {setting: composition, value: [1, 2]}"},
       {"      - \\{setting: composition, value: 1, connect: 2\\}\n      - \\{setting: "
        "composition, value: 2, connect: 3\\}",
        "      - {setting: nup, op: \">\", value: 1}"}});
  installModel(dir + "/ombrc35.ddd");
  // The administrator locks the print type to normal printing.
  HANDLE cfg =
      CreateFileW((dir_ + u"ombrc35.cfg").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  ASSERT_NE(cfg, INVALID_HANDLE_VALUE);
  const char text[] = "[default]\r\nJobType.enforced=normal_print\r\n";
  DWORD written = 0;
  // The length leaves out the terminating null, which does not belong in the text file.
  ASSERT_TRUE(WriteFile(cfg, text, sizeof text - 1, &written, nullptr));
  CloseHandle(cfg);
  // The application asks for 2 pages per sheet.
  std::vector<BYTE> in(YNLDEVMODE_DEVICE_SIZE), out(YNLDEVMODE_DEVICE_SIZE);
  // Without DM_PROMPT no sheet opens; the call just fills the buffer with the printer's settings,
  // in which the pages per sheet are then raised to 2.
  ASSERT_EQ(DrvDocumentProperties(nullptr, printer_, name(), (DEVMODEW*)in.data(), nullptr, DM_COPY), IDOK);
  const WORD two = 2;
  ASSERT_EQ(ddm_SetValueSized(kNup, in.data(), YNLDEVMODE_DEVICE_SIZE, nullptr, DDMT_WORD, 2, &two), 0);

  gUpdates.clear();
  gStored.clear();
  // Queued in advance because the model's message appears in the middle of the click on the
  // booklet button, when the handler has no chance to answer it.
  plat_PushMessageBoxAnswer(IDOK);
  plat_SetModalHandler([&](const PlatModal& m) {
    if (m.kind != PLAT_MODAL_SHEET) return;
    // The Output page's rows are the test's, in this sheet's own copy.
    UiData* ui = uiGetUiData(plat_SheetPage(m.window, 0));
    ASSERT_TRUE(ui && ui->pDrvUiDoc);
    ControlInfo* info = ui->pDrvUiDoc->ppControlInfo[kOutputPage];
    ASSERT_TRUE(info);
    // Rows and count are exchanged together and before the page is selected, so that the page
    // comes up with the test's rows.
    info->pControlTbl = kRows;
    info->dwControlNum = 4;
    ASSERT_TRUE(plat_SheetSelectPage(m.window, kOutputPage));
    HWND page = plat_SheetPage(m.window, kOutputPage);
    // The rows' buttons are created by hand with the IDs from kRows, by which a click finds its
    // row. They sit at y 10 and 40 and are 24 high, so they do not overlap.
    for (INT id : {kBookletButton, kDelayedButton})
      CreateWindowExW(0, u"BUTTON", u"Go", WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON, 10, 10 + 30 * (id - 4242),
                      80, 24, page, (HMENU)(INT_PTR)id, nullptr, nullptr);
    // Stores booklet, which the model's rule answers with its message; after IDOK the pages per
    // sheet go from 2 back to 1.
    ASSERT_TRUE(plat_Click(GetDlgItem(page, kBookletButton)));
    ASSERT_TRUE(plat_Click(GetDlgItem(page, kDelayedButton)));
    LParamTbl* table = uiTabGetUiLParamTblPtr(page);
    // Checked before OK, because the table goes away with the sheet.
    EXPECT_EQ(value(table->work, kComposition), 2u);
    EXPECT_EQ(value(table->work, kNup), 1u);
    EXPECT_EQ(value(table->work, kJobType), 0u);
    plat_Click(GetDlgItem(m.window, IDOK));
  });
  ASSERT_EQ(DrvDocumentProperties(nullptr, printer_, name(), (DEVMODEW*)out.data(), (DEVMODEW*)in.data(),
                                  DM_PROMPT | DM_COPY | DM_MODIFY),
            IDOK);
  // Booklet stored after the model's message was answered; the locked print
  // type refused.
  EXPECT_EQ(gStored, (std::vector<INT>{1, 2}));
  auto boxes = plat_MessageBoxLog();
  // Only the booklet click brought up a message; the locked print type was refused without one.
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_NE(boxes[0].text.find(u"\"Page composition\" to \"Booklet\""), std::u16string::npos);
  EXPECT_NE(boxes[0].text.find(u"will change:\n    Pages per sheet : 1"), std::u16string::npos);
  EXPECT_TRUE(boxes[0].scripted);
  // Every row heard the one update with both settings in the changed list.
  ASSERT_EQ(gUpdates.size(), 4u);
  // The four updates are one for each row, all from the booklet click. The click set only the
  // composition; the pages per sheet are in the list because the rule changed them.
  for (const Seen& s : gUpdates) {
    EXPECT_NE(std::find(s.changed.begin(), s.changed.end(), kComposition), s.changed.end()) << s.resId;
    EXPECT_NE(std::find(s.changed.begin(), s.changed.end(), kNup), s.changed.end()) << s.resId;
  }
  // OK hands the change back in the application's DEVMODE.
  auto setting = [&](WORD id) {
    // Reads from the DEVMODE handed back to the application, not from the sheet's own settings. A
    // return of 0 means the value was found.
    WORD type = 0;
    DWORD size = 0;
    DWORD_PTR v = 0;
    EXPECT_EQ(ddm_GetValueSized(id, out.data(), YNLDEVMODE_DEVICE_SIZE, nullptr, &type, &size, &v), 0);
    return v;
  };
  EXPECT_EQ(setting(kComposition), 2u);
  EXPECT_EQ(setting(kNup), 1u);
  EXPECT_EQ(setting(kJobType), 0u);
  EXPECT_TRUE(plat_ModalReports().empty());
}

// ---- helpers ---------------------------------------------------------------------------

TEST_F(EntryTest, TemporaryNamesAreNewFilesOfTheirOwn) {
  WCHAR a[MAX_PATH], b[MAX_PATH];
  ASSERT_EQ(MakeTempFileName(a, UI_TEMPNAME_DOCUMENT), 1);
  ASSERT_EQ(MakeTempFileName(b, UI_TEMPNAME_DOCUMENT), 1);
  EXPECT_NE(std::u16string(a), std::u16string(b));
  for (LPCWSTR n : {a, b}) {
    EXPECT_EQ(std::u16string(n).find(u"C:\\Windows\\Temp\\QMF"), 0u);
    // The file already exists when the name is returned, so the next call cannot be given the same
    // name.
    EXPECT_NE(GetFileAttributesW(n), INVALID_FILE_ATTRIBUTES);
  }
  // Without a buffer for the name the call reports 0.
  EXPECT_EQ(MakeTempFileName(nullptr, UI_TEMPNAME_OTHER), 0);
}

TEST(DQPsprintf, FormatsCutsAndCounts) {
  WCHAR out[64];
  DWORD needed = 0;
  EXPECT_EQ(DQPsprintf(nullptr, out, 64, &needed, u"%d %u %x %X [%s][%s] %c %% %q", -5, 7u, 0xabu, 0xabu,
                       u"tx", (LPCWSTR) nullptr, (int)u'Z'),
            24);
  // A null string comes out as one blank, and the unknown %q loses its percent sign but keeps the
  // letter. The result is 24 characters; the needed size of 25 also counts the terminating null.
  EXPECT_EQ(std::u16string(out), u"-5 7 ab AB [tx][ ] Z % q");
  EXPECT_EQ(needed, 25u);
  // Room for 5 holds 4 characters and the null. The needed size still describes the uncut text, 26
  // characters and the null.
  EXPECT_EQ(DQPsprintf(nullptr, out, 5, &needed, u"Invalid DEVMODE structure."), 4);
  EXPECT_EQ(std::u16string(out), u"Inva");
  EXPECT_EQ(needed, 27u);
  // The needed size may be left out, and a percent sign at the very end is dropped, leaving 4
  // characters.
  EXPECT_EQ(DQPsprintf(nullptr, out, 64, nullptr, u"end %"), 4);
  EXPECT_EQ(std::u16string(out), u"end ");
}

TEST_F(EntryTest, TheTrueTypeFacesAreCollectedOnce) {
  UiData ui{};
  // The zero-filled block gives the empty list and the zero counters that the enumeration starts
  // from. It is not a local variable because uiFreeFontInfo takes it over at the end.
  auto* info = static_cast<UiFontInfo*>(GlobalAlloc(GPTR, sizeof(UiFontInfo)));
  ASSERT_TRUE(info);
  ui.pFontInfo = info;
  info->hDC = GetDC(nullptr);
  info->dwSuccess = 1;
  EnumFontFamiliesW(info->hDC, nullptr, uiEnumFontFamilyProc, (LPARAM)info);
  EnumFontFamiliesW(info->hDC, nullptr, uiEnumFontFamilyProc, (LPARAM)info);  // nothing twice
  ReleaseDC(nullptr, info->hDC);
  std::vector<std::u16string> names;
  DWORD bytes = 0;
  for (UiFontNode* n = info->pFirst; n; n = n->pNext) {
    names.emplace_back(n->pFaceName);
    // Each name counts with its terminating null at two bytes a character, so Arial adds (5 + 1) *
    // 2 = 12.
    bytes += (DWORD)(names.back().size() + 1) * 2;
  }
  EXPECT_EQ(info->wFaceNum, names.size());
  EXPECT_EQ(info->wNameBytes, bytes);
  EXPECT_EQ(info->dwSuccess, 1u);
  auto has = [&](const std::u16string& n) { return std::find(names.begin(), names.end(), n) != names.end(); };
  EXPECT_TRUE(has(u"Arial"));
  EXPECT_FALSE(has(u"System"));  // raster
  EXPECT_FALSE(has(u"Modern"));  // vector
  // Gives the release a second block to deal with besides the list of names.
  info->pSubstTable = GlobalAlloc(GPTR, 16);
  uiFreeFontInfo(&ui);
  EXPECT_EQ(ui.pFontInfo, nullptr);
  // Once pFontInfo is null, another call has to do nothing.
  uiFreeFontInfo(&ui);
}

}  // namespace
