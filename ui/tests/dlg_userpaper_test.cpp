// The user-defined papers dialog on the colour model: entries in millimetres
// and inches, the refusals with their messages, Default, the locked sizes of
// a user who cannot write the machine's registry, and OK storing spooler
// forms and printer data that are read back from the printer.
#include "dlg_userpaper.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "page_data_fixture.h"
#include "page_paper.h"
#include "picture.h"
#include "plat/controls.h"
#include "plat/prsht.h"
#include "plat/script.h"
#include "plat/spooler.h"
#include "settings/ddm_layout.h"
#include "ui_engine.h"
#include "ui_tabdef.h"
#include "ui_update.h"
#include "ui_usersel.h"
#include "upgrade/printer_block.h"
#include "upgrade/upgrade.h"
#include "userstore/userstore.h"
#include "util/qmlib.h"

namespace {

TEST(UserPaperEntry, ParsesMillimetresAndInchesAndRefusesBrokenOrWrappingEntries) {
  struct Case {
    const char16_t* text;
    INT unit;
    LONG expected;
  } cases[] = {
      {u"210.5", UI_UNIT_MM, 2105},
      {u"210", UI_UNIT_MM, 2100},
      {u"210.", UI_UNIT_MM, 2100},
      {u".5", UI_UNIT_MM, 5},
      {u"", UI_UNIT_MM, 0},
      {u"210.55", UI_UNIT_MM, -1},
      {u"210,5", UI_UNIT_MM, -1},
      {u"2x0", UI_UNIT_MM, -1},
      {u"210.x", UI_UNIT_MM, -1},
      {u"8.27", UI_UNIT_INCH, 827},
      {u"8.3", UI_UNIT_INCH, 830},
      {u"8.3x", UI_UNIT_INCH, -1},
      {u"8.275", UI_UNIT_INCH, -1},
      {u"297.1", UI_UNIT_MM, -1},  // above the limit 2970
      // 20 digits: "integer x 10" would wrap around in 32 bits; refused.
      {u"42949672960000000210", UI_UNIT_MM, -1},
      {u"00000000000000000210", UI_UNIT_MM, 2100},
      {u"4294967506", UI_UNIT_INCH, -1},
  };
  for (const Case& c : cases) {
    std::string narrow(c.text, c.text + std::char_traits<char16_t>::length(c.text));
    EXPECT_EQ(uiGetDefineValue(c.text, c.unit, 2970), c.expected) << narrow << " unit " << c.unit;
  }
}

TEST(UserPaperEntry, FormatsAndConvertsUnits) {
  WCHAR text[16] = {};
  ASSERT_EQ(uiSetDefineValue(text, 16, 2105, UI_UNIT_MM), 1);
  EXPECT_EQ(std::u16string(text), u"210.5");
  ASSERT_EQ(uiSetDefineValue(text, 16, 827, UI_UNIT_INCH), 1);
  EXPECT_EQ(std::u16string(text), u"8.27");
  ASSERT_EQ(uiSetDefineValue(text, 16, 805, UI_UNIT_INCH), 1);
  EXPECT_EQ(std::u16string(text), u"8.05");
  EXPECT_EQ(uiUsrDfn_MmToInch(2100), 827);
  EXPECT_EQ(uiUsrDfn_MmToInch(2970), 1169);
  EXPECT_EQ(uiUsrDfn_InchToMm(830), 2108);
  EXPECT_EQ(uiUsrDfn_InchToMm(827), 2101);
}

constexpr WORD kWidth0 = 5889, kLength0 = 5909, kName0 = 5929;

class UserPaperDialog : public uitest::SheetTest {
 protected:
  void SetUp() override {
    SheetTest::SetUp();
    plat_SetAdministrator(TRUE);
    list_[0] = uiWndInfoByDlgNo[24];
    list_[1] = uiWndInfoByDlgNo[0];  // the Paper page, which lists the papers
    useColourModel({}, list_, 2);
    // As the printer's installation does: the user papers' forms at A4.
    ASSERT_TRUE(AddPrinterForms(printer_, h_));
    plat_ClearMessageBoxes();
  }
  void TearDown() override {
    plat_SetModalHandler(nullptr);
    plat_SetAdministrator(TRUE);
    uiFreeDefineInfo(&ui_);
    LParamTbl* t = table_;
    if (t) uiLParamDeleteLParamTbl(&t);
    SheetTest::TearDown();
  }
  // Opens the dialog on the sheet's settings; `act` drives it while it waits.
  INT_PTR run(const std::function<void(HWND)>& act) {
    SettingData s{rec_.dm(), rec_.pd()};
    if (table_) uiLParamDeleteLParamTbl(&table_);
    table_ = uiLParamMakeLParamTbl(nullptr, &ui_, &s, nullptr);
    plat_SetModalHandler([&](const PlatModal& m) {
      if (m.kind == PLAT_MODAL_DIALOG && m.depth == 1) act(m.window);
    });
    return DialogBoxParamW(resource_get_hInstance(), MAKEINTRESOURCEW(514), nullptr, uiDlgUserDefine,
                           (LPARAM)table_);
  }
  static std::u16string text(HWND dialog, int id) {
    WCHAR buf[256] = {};
    GetDlgItemTextW(dialog, id, buf, 256);
    return buf;
  }
  static void type(HWND dialog, int id, const std::u16string& s, int next = IDC_USRDFN_LIST) {
    ASSERT_TRUE(plat_Type(GetDlgItem(dialog, id), s, TRUE));
    SetFocus(GetDlgItem(dialog, next));
  }
  static std::vector<std::u16string> messages() { return uitest::messageBoxTexts(); }
  std::u16string resourceString(UINT id) {
    WCHAR buf[512] = {};
    LoadStringW(resource_get_hInstance(), id, buf, 512);
    return buf;
  }
  std::u16string slotName(int i) {
    WCHAR name[QMLIB_USRDEFPAP_NAME_CCH] = {};
    qmLib_GetUsrDefPap_DefaultName((DWORD)i, name);
    return name;
  }
  // The printer's stored printer data.
  std::vector<BYTE> stored() {
    std::vector<BYTE> block(PD_BLOCK_SIZE);
    EXPECT_TRUE(pd_GetPrinterData(printer_, block.data(), h_));
    return block;
  }
  bool form(const std::u16string& name, FORM_INFO_1W* out) {
    std::u16string n = name;
    DWORD needed = 0;
    GetFormW(printer_, n.data(), 1, nullptr, 0, &needed);
    if (!needed) return false;
    buf_.assign(needed, 0);
    if (!GetFormW(printer_, n.data(), 1, buf_.data(), needed, &needed)) return false;
    *out = *reinterpret_cast<FORM_INFO_1W*>(buf_.data());
    return true;
  }

  WndInfo* list_[2] = {};
  LParamTbl* table_ = nullptr;
  std::vector<BYTE> buf_;
};

TEST_F(UserPaperDialog, OkStoresFormsSizesAndNamesThatTheLineShows) {
  std::vector<std::u16string> lines;
  INT_PTR result = run([&](HWND d) {
    PlatControlState list;
    ASSERT_TRUE(plat_GetControlState(GetDlgItem(d, IDC_USRDFN_LIST), &list));
    ASSERT_EQ(list.lines.size(), 20u);
    // The model's names are the slots' default names.
    EXPECT_EQ(list.lines[0].text, slotName(0) + u"\t210 x 297 mm\t" + slotName(0));
    EXPECT_EQ(list.selection, 0);
    EXPECT_EQ(text(d, IDC_USRDFN_WIDTH), u"210.0");
    EXPECT_EQ(text(d, IDC_USRDFN_LENGTH), u"297.0");
    EXPECT_NE(text(d, IDC_USRDFN_WIDTH_TITLE).find(u"90.0"), std::u16string::npos);
    EXPECT_EQ(IsDlgButtonChecked(d, IDC_USRDFN_NAME_CHECK), (UINT)BST_CHECKED);
    type(d, IDC_USRDFN_WIDTH, u"210.5");
    EXPECT_EQ(text(d, IDC_USRDFN_WIDTH), u"210.5");
    ASSERT_TRUE(IsWindowEnabled(GetDlgItem(d, IDC_USRDFN_NAME)));
    type(d, IDC_USRDFN_NAME, u"Memo");
    ASSERT_TRUE(plat_GetControlState(GetDlgItem(d, IDC_USRDFN_LIST), &list));
    EXPECT_EQ(list.lines[0].text, slotName(0) + u"\t210 x 297 mm\tMemo");
    // A name of 15 bytes cannot be typed.
    ASSERT_TRUE(plat_SelectLine(GetDlgItem(d, IDC_USRDFN_LIST), 1, PLAT_DROPDOWN_KEEP));
    type(d, IDC_USRDFN_NAME, u"ABCDEFGHIJKLMNO");
    EXPECT_EQ(text(d, IDC_USRDFN_NAME), u"ABCDEFGHIJKLMN");
    // Unticking the box removes slot 2's name.
    ASSERT_TRUE(plat_SelectLine(GetDlgItem(d, IDC_USRDFN_LIST), 2, PLAT_DROPDOWN_KEEP));
    ASSERT_TRUE(plat_Click(GetDlgItem(d, IDC_USRDFN_NAME_CHECK)));
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(d, IDC_USRDFN_NAME)));
    ASSERT_TRUE(plat_GetControlState(GetDlgItem(d, IDC_USRDFN_LIST), &list));
    EXPECT_EQ(list.lines[2].text, slotName(2) + u"\t210 x 297 mm\t");
    EXPECT_EQ(text(d, IDC_USRDFN_WIDTH), u"210.0");
    const std::string dir = ombrtest::buildDir() + "/test-pictures";
    std::filesystem::create_directories(dir);
    EXPECT_TRUE(plat_WriteWindowPicture(d, (dir + "/user_papers.png").c_str()));
    ASSERT_TRUE(plat_Click(GetDlgItem(d, IDC_USRDFN_OK)));
  });
  EXPECT_EQ(result, IDC_USRDFN_OK);
  EXPECT_TRUE(messages().empty());
  EXPECT_EQ(ui_.pUsrDfnInfo, nullptr);
  FORM_INFO_1W f{};
  ASSERT_TRUE(form(slotName(0), &f));
  EXPECT_EQ(f.Size.cx, 210500);
  EXPECT_EQ(f.Size.cy, 297000);
  EXPECT_EQ(f.ImageableArea.right, 210500);
  ASSERT_TRUE(form(slotName(19), &f));
  EXPECT_EQ(f.Size.cx, 210000);
  std::vector<BYTE> block = stored();
  EXPECT_EQ(value(rec_.dm(), block.data(), kWidth0), 2105u);
  EXPECT_EQ(value(rec_.dm(), block.data(), kLength0), 2970u);
  WORD type = 0;
  DWORD size = 0;
  LPCWSTR name = nullptr;
  ASSERT_EQ(ddm_GetValue(kName0, rec_.dm(), block.data(), &type, &size, &name), 0);
  EXPECT_EQ(std::u16string(name), u"Memo");
  ASSERT_EQ(ddm_GetValue(kName0 + 1, rec_.dm(), block.data(), &type, &size, &name), 0);
  EXPECT_EQ(std::u16string(name), u"ABCDEFGHIJKLMN");
  ASSERT_EQ(ddm_GetValue(kName0 + 2, rec_.dm(), block.data(), &type, &size, &name), 0);
  EXPECT_EQ(std::u16string(name), u"");
  // The sheet's working settings have them too.
  EXPECT_EQ(value(table_->work.pDevmode, table_->work.pPrinterData, kWidth0), 2105u);

  // Opening again on the stored printer data shows the form and the name.
  memcpy(rec_.pd(), block.data(), PD_BLOCK_SIZE);
  plat_ClearMessageBoxes();
  run([&](HWND d) {
    EXPECT_EQ(text(d, IDC_USRDFN_WIDTH), u"210.5");
    EXPECT_EQ(text(d, IDC_USRDFN_NAME), u"Memo");
    EXPECT_EQ(IsDlgButtonChecked(d, IDC_USRDFN_NAME_CHECK), (UINT)BST_CHECKED);
    ASSERT_TRUE(plat_Click(GetDlgItem(d, IDC_USRDFN_CANCEL)));
  });
}

TEST_F(UserPaperDialog, RefusesEntriesWithTheirMessagesAndShowsTheSlotAgain) {
  run([&](HWND d) {
    // One decimal only, commas, 20 digits, below the minimum.
    for (const char16_t* entry : {u"210.55", u"210,5", u"42949672960000000210", u"50"}) {
      plat_ClearMessageBoxes();
      type(d, IDC_USRDFN_WIDTH, entry);
      ASSERT_EQ(messages().size(), 1u) << std::string(entry, entry + 2);
      EXPECT_NE(messages()[0].find(u"Width"), std::u16string::npos) << std::string(entry, entry + 2);
      EXPECT_NE(messages()[0].find(u"90.0"), std::u16string::npos);
      EXPECT_NE(messages()[0].find(u"297.0"), std::u16string::npos);
      EXPECT_EQ(text(d, IDC_USRDFN_WIDTH), u"210.0");
    }
    // A width above the length (in range) is refused with 379, a length
    // below the width with 377.
    type(d, IDC_USRDFN_LENGTH, u"250");
    EXPECT_EQ(text(d, IDC_USRDFN_LENGTH), u"250.0");
    plat_ClearMessageBoxes();
    type(d, IDC_USRDFN_WIDTH, u"260");
    ASSERT_EQ(messages().size(), 1u);
    EXPECT_EQ(messages()[0], resourceString(379));
    EXPECT_EQ(text(d, IDC_USRDFN_WIDTH), u"210.0");
    plat_ClearMessageBoxes();
    type(d, IDC_USRDFN_LENGTH, u"200");
    ASSERT_EQ(messages().size(), 1u);
    EXPECT_EQ(messages()[0], resourceString(377));
    // Inches: 2100 shows as 8.27; 8.3 is 830 hundredths (210.8 mm).
    ASSERT_TRUE(plat_Click(GetDlgItem(d, IDC_USRDFN_INCH)));
    EXPECT_EQ(text(d, IDC_USRDFN_WIDTH), u"8.27");
    EXPECT_NE(text(d, IDC_USRDFN_WIDTH_TITLE).find(u"inch"), std::u16string::npos);
    plat_ClearMessageBoxes();
    type(d, IDC_USRDFN_WIDTH, u"8.3");
    EXPECT_TRUE(messages().empty());
    EXPECT_EQ(ui_.pUsrDfnInfo->pFirst->wWidth, 2108);
    ASSERT_TRUE(plat_Click(GetDlgItem(d, IDC_USRDFN_MM)));
    EXPECT_EQ(text(d, IDC_USRDFN_WIDTH), u"210.8");
    // Default: 210 x 297 and the default names.
    ASSERT_TRUE(plat_Click(GetDlgItem(d, IDC_USRDFN_DEFAULT)));
    EXPECT_EQ(text(d, IDC_USRDFN_WIDTH), u"210.0");
    EXPECT_EQ(text(d, IDC_USRDFN_LENGTH), u"297.0");
    EXPECT_EQ(text(d, IDC_USRDFN_NAME), slotName(0));
    // The spin steps the width by 0.1 mm.
    ASSERT_TRUE(plat_Spin(GetDlgItem(d, IDC_USRDFN_WIDTH_SPIN), 1));
    EXPECT_EQ(text(d, IDC_USRDFN_WIDTH), u"210.1");
    ASSERT_TRUE(plat_Spin(GetDlgItem(d, IDC_USRDFN_WIDTH_SPIN), -1));
    EXPECT_EQ(text(d, IDC_USRDFN_WIDTH), u"210.0");
    ASSERT_TRUE(plat_Click(GetDlgItem(d, IDC_USRDFN_CANCEL)));
  });
  // Cancel stores nothing.
  FORM_INFO_1W f{};
  ASSERT_TRUE(form(slotName(0), &f));
  EXPECT_EQ(f.Size.cx, 210000);
}

TEST_F(UserPaperDialog, WithoutTheMachineRegistryTheSizesAreLockedAndOkStoresNone) {
  plat_SetAdministrator(FALSE);
  const DWORD before = value(rec_.dm(), stored().data(), kWidth0);
  run([&](HWND d) {
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(d, IDC_USRDFN_WIDTH)));
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(d, IDC_USRDFN_LENGTH_SPIN)));
    EXPECT_TRUE(IsWindowEnabled(GetDlgItem(d, IDC_USRDFN_LIST)));
    EXPECT_TRUE(IsWindowEnabled(GetDlgItem(d, IDC_USRDFN_INCH)));
    EXPECT_TRUE(IsWindowEnabled(GetDlgItem(d, IDC_USRDFN_CANCEL)));
    ASSERT_TRUE(plat_Click(GetDlgItem(d, IDC_USRDFN_INCH)));
    EXPECT_EQ(text(d, IDC_USRDFN_WIDTH), u"8.27");
    // Default keeps the sizes for such a user.
    ui_.pUsrDfnInfo->pFirst->wWidth = 2000;
    ASSERT_TRUE(plat_Click(GetDlgItem(d, IDC_USRDFN_DEFAULT)));
    EXPECT_EQ(ui_.pUsrDfnInfo->pFirst->wWidth, 2000);
    EXPECT_EQ(text(d, IDC_USRDFN_NAME), slotName(0));
    ASSERT_TRUE(plat_Click(GetDlgItem(d, IDC_USRDFN_OK)));
  });
  FORM_INFO_1W f{};
  ASSERT_TRUE(form(slotName(0), &f));
  EXPECT_EQ(f.Size.cx, 210000);
  EXPECT_EQ(value(rec_.dm(), stored().data(), kWidth0), before);
}

TEST_F(UserPaperDialog, EscapeFreesTheList) {
  INT_PTR result = run([&](HWND d) {
    EXPECT_NE(ui_.pUsrDfnInfo, nullptr);
    SendMessageW(d, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
  });
  EXPECT_EQ(result, IDCANCEL);
  EXPECT_EQ(ui_.pUsrDfnInfo, nullptr);
}

// The name given in the dialog is what the document sheet's paper list
// shows for the slot, with the slot's size in millimetres.
TEST_F(UserPaperDialog, TheDocumentSheetsPaperListShowsTheNewName) {
  run([&](HWND d) {
    type(d, IDC_USRDFN_WIDTH, u"210.5");
    type(d, IDC_USRDFN_NAME, u"Memo");
    ASSERT_TRUE(plat_Click(GetDlgItem(d, IDC_USRDFN_OK)));
  });
  std::vector<BYTE> block = stored();
  memcpy(rec_.pd(), block.data(), PD_BLOCK_SIZE);
  // The Paper page of a document sheet on the stored printer data.
  ui_.wSheetKind = UI_SHEETKIND_DOCUMENT;
  BYTE id[16] = {};
  PRINTER_DEFAULTSW all{nullptr, nullptr, PRINTER_ALL_ACCESS};
  HANDLE admin = nullptr;
  ASSERT_TRUE(OpenPrinterW((LPWSTR)u"C35", &admin, &all));
  EXPECT_EQ(EnsurePRNID(admin, id), 1);
  ClosePrinter(admin);
  ASSERT_EQ(uiUedAllocUserSelWorkArea(&ui_), 1);
  SettingData s{rec_.dm(), rec_.pd()};
  PROPSHEETPAGEW sheetPage{};
  sheetPage.lParam = (LPARAM)uiLParamMakeLParamTbl(nullptr, &ui_, &s, nullptr);
  HWND frame = CreateDialogParamW(resource_get_hInstance(), MAKEINTRESOURCEW(IDD_TALLISK), nullptr,
                                  uitest::plainProc, 0);
  HWND p = CreateDialogParamW(resource_get_hInstance(), MAKEINTRESOURCEW(520), frame, uiDlgPaper,
                              (LPARAM)&sheetPage);
  ASSERT_TRUE(p);
  ShowWindow(frame, SW_SHOW);
  ShowWindow(p, SW_SHOW);
  PSHNOTIFY active{{frame, 0, (UINT)PSN_SETACTIVE}, 0};
  SendMessageW(p, WM_NOTIFY, 0, (LPARAM)&active);
  std::vector<std::u16string> lines;
  HWND combo = GetDlgItem(p, 1006);
  const int n = (int)SendMessageW(combo, CB_GETCOUNT, 0, 0);
  for (int i = 0; i < n; ++i) {
    WCHAR buf[300] = {};
    SendMessageW(combo, CB_GETLBTEXT, i, (LPARAM)buf);
    lines.push_back(buf);
  }
  WCHAR sizeFormat[64] = {}, size[64] = {};
  LoadStringW(resource_get_hInstance(), 703, sizeFormat, 64);
  wsprintfW(size, sizeFormat, 210, 297);
  const std::u16string memo = std::u16string(u"Memo ") + size;
  EXPECT_NE(std::find(lines.begin(), lines.end(), memo), lines.end())
      << std::string(memo.begin(), memo.end()) << " among " << lines.size() << " lines";
  // The second slot keeps its default name.
  const std::u16string second = slotName(1) + u" " + size;
  EXPECT_NE(std::find(lines.begin(), lines.end(), second), lines.end());
  PSHNOTIFY reset{{frame, 0, (UINT)PSN_RESET}, 0};
  SendMessageW(p, WM_NOTIFY, 0, (LPARAM)&reset);
  LParamTbl* t = uiTabGetUiLParamTblPtr(p);
  DestroyWindow(p);
  DestroyWindow(frame);
  uiLParamDeleteLParamTbl(&t);
  uiFreeToolTip(&ui_);
  uiUedFreeUserSelWorkArea(&ui_);
}

}  // namespace
