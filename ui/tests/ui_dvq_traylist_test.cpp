// Owner-drawn tray lists: a paper-source combo box on a root page of the
// colour model's tray variant, its lines drawn into a 32-bit picture, with
// ink looked for in each column; and the text helpers of the columns.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dvq_fixture.h"
#include "plat/prsht.h"
#include "ui_dvq.h"
#include "ui_dvq_internal.h"
#include "ui_engine.h"

namespace {

constexpr int kSource = 1016;
constexpr int kWidth = 400, kHeight = 15;
const DspInfo kSourceInfo[] = {{265, 3}};
const ControlTbl kRows[] = {
    {kSource, 1, kSourceInfo, UI_CTL_COMBOBOX, nullptr, (LPVOID)&LbCbPprSource, UI_ID_NONE, UI_ID_NONE,
     nullptr},
};
ControlInfo gInfo{kRows, 1, 0, nullptr, nullptr, 0};
WndInfo gPage{0, &gInfo, nullptr};
WndInfo* const gList[] = {&gPage};

INT_PTR CALLBACK pageProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_INITDIALOG)
    CreateWindowExW(0, u"ComboBox", nullptr,
                    WS_CHILD | WS_VISIBLE | CBS_DROPDOWNLIST | CBS_OWNERDRAWFIXED | CBS_HASSTRINGS, 10, 10,
                    360, 100, window, (HMENU)(INT_PTR)kSource, nullptr, nullptr);
  return uitest::engineDispatch(window, message, wParam, lParam, 0, UI_WND_ROOT);
}

// A white 32-bit picture to draw lines into.
struct Picture {
  HDC dc = nullptr;
  HBITMAP bitmap = nullptr;
  HGDIOBJ old = nullptr;
  DWORD* bits = nullptr;
  Picture() {
    BITMAPINFO bi{};
    bi.bmiHeader.biSize = sizeof bi.bmiHeader;
    bi.bmiHeader.biWidth = kWidth;
    bi.bmiHeader.biHeight = -kHeight;
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 32;
    dc = CreateCompatibleDC(nullptr);
    bitmap = CreateDIBSection(dc, &bi, DIB_RGB_COLORS, (void**)&bits, nullptr, 0);
    old = SelectObject(dc, bitmap);
    clear();
  }
  ~Picture() {
    SelectObject(dc, old);
    DeleteObject(bitmap);
    DeleteDC(dc);
  }
  void clear() {
    for (int i = 0; i < kWidth * kHeight; ++i) bits[i] = 0xFFFFFF;
  }
  // Whether a pixel of columns [from, to) is not white.
  bool ink(int from, int to) const {
    for (int y = 0; y < kHeight; ++y)
      for (int x = std::max(from, 0); x < std::min(to, kWidth); ++x)
        if ((bits[y * kWidth + x] & 0xFFFFFF) != 0xFFFFFF) return true;
    return false;
  }
};

class TrayListTest : public uitest::ColourSheetTest {
 protected:
  HWND page() {
    HINSTANCE res = resource_get_hInstance();
    HWND frame = CreateDialogParamW(res, MAKEINTRESOURCEW(528), nullptr, uitest::plainProc, 0);
    dialogs_.push_back(frame);
    SettingData s{rec_.dm(), rec_.pd()};
    psp_.lParam = (LPARAM)uiLParamMakeLParamTbl(nullptr, &ui_, &s, nullptr);
    HWND p = CreateDialogParamW(res, MAKEINTRESOURCEW(520), frame, pageProc, (LPARAM)&psp_);
    EXPECT_TRUE(p);
    dialogs_.insert(dialogs_.begin(), p);
    PSHNOTIFY n{{frame, 0, (UINT)PSN_SETACTIVE}, 0};
    SendMessageW(p, WM_NOTIFY, 0, (LPARAM)&n);
    page_ = p;
    return p;
  }
  INT line(HWND p, const char16_t* text) {
    return (INT)SendMessageW(GetDlgItem(p, kSource), CB_FINDSTRINGEXACT, (WPARAM)-1, (LPARAM)text);
  }
  // Draws a line with the list's text function; the columns in pixels.
  INT draw(HWND p, INT item, Picture& pic) {
    pic.clear();
    DRAWITEMSTRUCT d{};
    d.CtlType = ODT_COMBOBOX;
    d.CtlID = kSource;
    d.itemID = (UINT)item;
    d.itemAction = ODA_DRAWENTIRE;
    d.hwndItem = GetDlgItem(p, kSource);
    d.hDC = pic.dc;
    d.rcItem = RECT{0, 0, kWidth, kHeight};
    MsgInfo m{};
    uiInitMsgInfo(&m, p, GetParent(p), 0, WM_DRAWITEM, UI_WND_ROOT);
    RECT columns{78, 0, 135, 0};
    MapDialogRect(p, &columns);
    column1_ = columns.left;
    column2_ = columns.right;
    return uiDvqDsp_OwnerDrawTrayLcbx(&m, &kRows[0], &d, UI_LBCB_COMBOBOX, 2, 0);
  }
  // The page's leave releases what its controls keep.
  void TearDown() override {
    if (page_) {
      PSHNOTIFY n{{GetParent(page_), 0, (UINT)PSN_RESET}, 0};
      SendMessageW(page_, WM_NOTIFY, 0, (LPARAM)&n);
    }
    ColourSheetTest::TearDown();
  }
  PROPSHEETPAGEW psp_{};
  HWND page_ = nullptr;
  int column1_ = 0, column2_ = 0;
};

TEST_F(TrayListTest, TrayLinesShowTheirPaperAndTypeInColumns) {
  useModel(uitest::trayModelEdits(), "C35", gList, 1);
  set(0x1801, 3, 9);
  set(0x1810, 3, 2);
  set(0x181F, 3, 2);
  HWND p = page();
  Picture pic;
  ASSERT_GE(line(p, u"Tray 1"), 0);
  ASSERT_EQ(draw(p, line(p, u"Tray 1"), pic), 1);
  ASSERT_GT(column1_, 20);
  ASSERT_GT(column2_, column1_ + 20);
  EXPECT_TRUE(pic.ink(2, column1_));
  EXPECT_TRUE(pic.ink(column1_, column1_ + 14));  // the orientation icon
  EXPECT_TRUE(pic.ink(column1_ + 14, column2_));
  EXPECT_TRUE(pic.ink(column2_, kWidth));
  // An unknown paper has no orientation: no icon.
  set(0x1801, 3, DVQ_PAPER_UNKNOWN);
  ASSERT_EQ(draw(p, line(p, u"Tray 1"), pic), 1);
  EXPECT_FALSE(pic.ink(column1_, column1_ + 14));
  EXPECT_TRUE(pic.ink(column2_, kWidth));
  set(0x1801, 3, 9);

  // Automatic selection is neither a tray with settings nor a fed tray:
  // only its name.
  ASSERT_EQ(draw(p, line(p, u"Automatic"), pic), 1);
  EXPECT_TRUE(pic.ink(2, column1_));
  EXPECT_FALSE(pic.ink(column1_, kWidth));

  // The draw callback draws the same through the list's own line drawing.
  pic.clear();
  DRAWITEMSTRUCT d{};
  d.CtlType = ODT_COMBOBOX;
  d.CtlID = kSource;
  d.itemID = (UINT)line(p, u"Tray 1");
  d.itemAction = ODA_DRAWENTIRE;
  d.hwndItem = GetDlgItem(p, kSource);
  d.hDC = pic.dc;
  d.rcItem = RECT{0, 0, kWidth, kHeight};
  MsgInfo m{};
  uiInitMsgInfo(&m, p, GetParent(p), 0, WM_DRAWITEM, UI_WND_ROOT);
  EXPECT_EQ(uiDvqDsp_PaperTrayLcbxCustomDisp(&m, &d, &kRows[0], &LbCbPprSource, UI_LBCB_COMBOBOX), 1);
  EXPECT_TRUE(pic.ink(column2_, kWidth));

  // A line index the control does not have draws nothing.
  pic.clear();
  EXPECT_EQ(draw(p, 40, pic), 0);
  EXPECT_FALSE(pic.ink(0, kWidth));
}

TEST_F(TrayListTest, AUserNamedTypeShowsTheUsersName) {
  useModel(uitest::trayModelEdits(), "C35", gList, 1);
  set(0x1801, 3, 9);
  set(0x1810, 3, 1);
  set(0x181F, 3, 13);
  HWND p = page();
  Picture pic;
  // Without a user's name the type's own name shows.
  ASSERT_EQ(draw(p, line(p, u"Tray 1"), pic), 1);
  EXPECT_TRUE(pic.ink(column2_, kWidth));
  // A user-named type no choice names shows nothing without the user's
  // name, and the name once the user gave one.
  set(0x181F, 3, 14);
  ASSERT_EQ(draw(p, line(p, u"Tray 1"), pic), 1);
  EXPECT_FALSE(pic.ink(column2_, kWidth));
  LParamTbl* t = uiTabGetUiLParamTblPtr(p);
  LPCWSTR name = u"Blue";
  ASSERT_EQ(ddm_SetValue(0x1902, t->work.pDevmode, t->work.pPrinterData, 6, 10, &name), 0);
  ASSERT_EQ(draw(p, line(p, u"Tray 1"), pic), 1);
  EXPECT_TRUE(pic.ink(column2_, kWidth));
}

TEST_F(TrayListTest, TextsAreCutToTheirColumnWithTheEllipsis) {
  useModel();
  HDC dc = CreateCompatibleDC(nullptr);
  std::u16string shown = local_FitText(dc, u"Paper of a rather long name", 40);
  SIZE size{};
  ASSERT_TRUE(GetTextExtentPoint32W(dc, shown.c_str(), (int)shown.size(), &size));
  EXPECT_LE(size.cx, 40);
  ASSERT_GT(shown.size(), 3u);
  EXPECT_EQ(shown.substr(shown.size() - 3), u"...");
  EXPECT_EQ(local_FitText(dc, u"A4", 400), u"A4");
  EXPECT_EQ(local_FitText(dc, u"Anything", 0), u"...");  // nothing of the text fits
  EXPECT_EQ(local_FitText(dc, std::u16string(300, u'i').c_str(), 100000).size(), 255u);
  DeleteDC(dc);
}

TEST(TrayListText, SizeAndTypeNames) {
  struct Case {
    WORD paper;
    const char16_t* size;
    const char16_t* orientation;
    const char16_t* shown;
  };
  const Case cases[] = {
      {9, u"A4 (210 x 297 mm)", u"Portrait", u"A4 Portrait"},
      {1, u"Letter [US] (8.5 x 11)", u"Landscape", u"Letter Landscape"},
      {8, u"A3", u"Portrait", u"A3 Portrait"},
      {DVQ_PAPER_CUSTOM, u"Custom (100 x 150 mm)", u"Landscape", u"100 x 150 mm Landscape"},
      {DVQ_PAPER_UNKNOWN, u"Unknown [?]", nullptr, u"Unknown "},
  };
  for (const Case& c : cases) EXPECT_EQ(local_MakeDspSizeItem(c.paper, c.size, c.orientation), c.shown);
  EXPECT_EQ(local_CutParenthesis(u"Thick [heavy] (120 g)"), u"Thick ");
  EXPECT_EQ(local_CutParenthesis(u"Plain"), u"Plain");
}

}  // namespace
