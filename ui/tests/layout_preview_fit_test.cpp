// The layout preview shown whole: every composition its tables make (every
// layout, sheet orientation, N-up order and orientation, rotation, poster
// division, booklet, duplex, colour, stamp, staple, punch and interleaf
// choice) lies within each control that shows it on the pages and dialogs
// of the resource file, whose templates size the controls; and the Paper
// and Output pages of the colour model show their sheet whole, following
// the orientation.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <string>
#include <vector>

#include "machine_fixture.h"
#include "page_data_fixture.h"
#include "page_output.h"
#include "page_paper.h"
#include "picture.h"
#include "plat/control.h"
#include "plat/script.h"
#include "ui_bmp.h"
#include "ui_bmp_layout.h"
#include "ui_tabdef.h"
#include "ui_usersel.h"

namespace {

// The templates and controls that show the layout picture.
struct Holder {
  INT templateId, control;
  const char* what;
};
const Holder kHolders[] = {
    {520, 1186, "Paper page"},         {521, 1186, "Output page"}, {509, 1212, "transparency interleaving"},
    {529, 1534, "poster and booklet"}, {534, 1556, "cover sheet"},
};

LayoutOption base() {
  LayoutOption o{};
  o.sOrientation = 1;
  o.sPaperSource = 7;
  o.sDuplex = 1;
  o.sPagesPerSheet = 1;
  o.sPosterDiv = 514;
  o.sPaperSize = 9;
  o.sAutoPaperType = 48;
  o.pStampName = u"";
  return o;
}

// The sheet orientation the settings give (as the option reader computes
// it): portrait for 1, 4 and 16 pages per sheet of a portrait page.
void orient(LayoutOption& o) {
  const bool square = o.sPagesPerSheet == 1 || o.sPagesPerSheet == 4 || o.sPagesPerSheet == 16;
  o.sSheetOrient = (o.sOrientation == 1) == square ? 1 : 2;
}

std::vector<LayoutOption> compositions() {
  std::vector<LayoutOption> all;
  // The layouts: pages per sheet with their orders, N-up orientations and
  // rotations; posters; booklets.
  for (SHORT orientation : {1, 2})
    for (SHORT pages : {1, 2, 4, 8, 16, 32})
      for (SHORT order = 0; order <= 6; ++order)
        for (SHORT nupOrient : {0, 1, 2})
          for (BYTE rotation = 0; rotation <= 3; ++rotation)
            for (SHORT duplex : {1, 2, 3}) {
              LayoutOption o = base();
              o.sOrientation = orientation, o.sPagesPerSheet = pages, o.sPageOrder = order;
              o.sNupOrient = nupOrient, o.bRotation = rotation, o.sDuplex = duplex;
              o.dwCollate = order & 1;
              orient(o);
              all.push_back(o);
            }
  for (SHORT orientation : {1, 2})
    for (SHORT div : {514, 771, 1028, 0})
      for (SHORT margins : {0, 1})
        for (SHORT paperType : {0, 3})
          for (SHORT interleaves : {0, 1})
            for (DWORD collate : {0u, 1u}) {
              LayoutOption o = base();
              o.sOrientation = orientation, o.sComposition = 1, o.sPosterDiv = div, o.sPosterMargin = margins;
              o.sPaperSource = paperType ? 4 : 7, o.sPaperType = paperType, o.sInterleaves = interleaves;
              o.bInterleafPrint = interleaves, o.dwCollate = collate;
              orient(o);
              all.push_back(o);
            }
  for (SHORT orientation : {1, 2})
    for (SHORT direction : {0, 1})
      for (BYTE separation : {0, 1})
        for (DWORD collate : {0u, 1u})
          for (BYTE rotation = 0; rotation <= 3; ++rotation) {
            LayoutOption o = base();
            o.sOrientation = orientation, o.sComposition = 2, o.sBookletDir = direction;
            o.bBookletSep = separation, o.dwCollate = collate, o.bRotation = rotation;
            o.pStampName = u"Draft";
            orient(o);
            all.push_back(o);
          }
  // The marks, which also move the picture: staple and punch positions by
  // duplex, sheet, paper size and punch unit, with collation, colour,
  // stamp and transparencies (a staple and a punch position that each move
  // the sheet their own way are not offered together).
  auto moves = [](SHORT staple, SHORT punch) { return staple >= 4 && staple != 9 && punch >= 3; };
  for (SHORT orientation : {1, 2})
    for (SHORT pages : {1, 2})
      for (SHORT duplex : {1, 2, 3})
        for (SHORT staple = 0; staple <= 11; ++staple)
          for (SHORT punch = 0; punch <= 5; ++punch)
            for (SHORT size : moves(staple, punch) ? std::vector<SHORT>{} : std::vector<SHORT>{9, 8})
              for (BYTE unit : {0, 1})
                for (DWORD collate : {0u, 1u})
                  for (SHORT paperType : {0, 3}) {
                    LayoutOption o = base();
                    o.sOrientation = orientation, o.sPagesPerSheet = pages, o.sDuplex = duplex;
                    o.sStaple = staple, o.sPunch = punch, o.sPaperSize = size, o.bPunchUnit = unit;
                    o.bPunchHoles = (BYTE)(1 + (staple & 1)), o.dwCollate = collate;
                    o.sColorMode = (SHORT)(punch % 4), o.pStampName = punch & 1 ? u"Draft" : u"";
                    o.sPaperSource = paperType ? 4 : 7, o.sPaperType = paperType;
                    o.sInterleaves = (SHORT)(staple & 1), o.bInterleafPrint = (BYTE)(punch & 1);
                    orient(o);
                    all.push_back(o);
                  }
  return all;
}

class LayoutPreviewFit : public uitest::OwnPageTest {
 protected:
  void TearDown() override {
    // The pages keep their paper-tray tips in the sheet's data.
    closePage();
    uiFreeToolTip(&ui_);
    OwnPageTest::TearDown();
  }
};

TEST_F(LayoutPreviewFit, EveryCompositionLiesWithinEveryControlThatShowsIt) {
  useColourModel();
  HINSTANCE resource = resource_get_hInstance();
  RECT extent{INT_MAX, INT_MAX, INT_MIN, INT_MIN};
  int drawn = 0;
  for (LayoutOption o : compositions()) {
    DispList* list = nullptr;
    if (local_ComposeLayout(resource, &o, &list) != BMP_OK || !list) continue;
    ++drawn;
    for (const DispList* e = list; e->hBmp; ++e) {
      BITMAP b{};
      ASSERT_EQ(GetObjectW(e->hBmp, sizeof b, &b), (int)sizeof b);
      extent.left = std::min<LONG>(extent.left, (LONG)e->x);
      extent.top = std::min<LONG>(extent.top, (LONG)e->y);
      extent.right = std::max<LONG>(extent.right, (LONG)e->x + b.bmWidth);
      extent.bottom = std::max<LONG>(extent.bottom, (LONG)e->y + b.bmHeight);
    }
    bmp_FreeBitmap(list);
  }
  ASSERT_GT(drawn, 1000);
  EXPECT_GE(extent.left, 0);
  EXPECT_GE(extent.top, 0);
  for (const Holder& h : kHolders) {
    HWND d = CreateDialogParamW(resource, MAKEINTRESOURCEW(h.templateId), nullptr, uitest::plainProc, 0);
    ASSERT_NE(d, nullptr) << h.what;
    RECT client{};
    GetClientRect(GetDlgItem(d, h.control), &client);
    EXPECT_LE(extent.right, client.right) << h.what << ": " << extent.right << " x " << extent.bottom;
    EXPECT_LE(extent.bottom, client.bottom) << h.what << ": " << extent.right << " x " << extent.bottom;
    DestroyWindow(d);
  }
}

WndInfo* const kPages[] = {uiWndInfoByDlgNo[0], uiWndInfoByDlgNo[1]};

// The white of the sheet within the picture control of a page's picture.
RECT sheetIn(HWND page, INT control) {
  const std::string path = ombrtest::buildDir() + "/test-pictures/layout-preview.png";
  EXPECT_TRUE(plat_WriteWindowPicture(page, path.c_str()));
  ombrtest::Picture png;
  EXPECT_TRUE(ombrtest::readPng(path, png));
  RECT p{}, c{};
  GetWindowRect(page, &p);
  GetWindowRect(GetDlgItem(page, control), &c);
  OffsetRect(&c, -p.left, -p.top);
  RECT white{INT_MAX, INT_MAX, INT_MIN, INT_MIN};
  for (LONG y = c.top; y < c.bottom && y < png.height; ++y)
    for (LONG x = c.left; x < c.right && x < png.width; ++x)
      if ((png.at(x, y) & 0xFFFFFF) == 0xFFFFFF) {
        white.left = std::min(white.left, x - c.left), white.top = std::min(white.top, y - c.top);
        white.right = std::max(white.right, x - c.left + 1),
        white.bottom = std::max(white.bottom, y - c.top + 1);
      }
  white.right = std::min(white.right, c.right - c.left),
  white.bottom = std::min(white.bottom, c.bottom - c.top);
  return white;
}

// The Paper and Output pages of the colour model draw the sheet whole in
// their preview, upright and then lying once Landscape is chosen.
TEST_F(LayoutPreviewFit, ThePagesShowTheSheetWholeAndTurnedWithTheOrientation) {
  useColourModel({}, kPages, 2);
  const struct {
    INT templateId;
    DLGPROC proc;
  } pages[] = {{520, uiDlgPaper}, {521, uiDlgOutput}};
  for (const auto& pg : pages) {
    SCOPED_TRACE(pg.templateId);
    for (bool landscape : {false, true}) {
      HWND page = openPage(pg.templateId, pg.proc);
      if (landscape) {
        // Chosen on the Paper page, as a user chooses it.
        HWND paper = pg.templateId == 520 ? page : openPage(520, uiDlgPaper);
        HWND orientation = GetDlgItem(paper, 1009);
        PlatControlState s = state(paper, 1009);
        int line = -1;
        for (size_t i = 0; i < s.lines.size(); ++i)
          if (s.lines[i].text == u"Landscape") line = (int)i;
        ASSERT_GE(line, 0);
        ASSERT_TRUE(plat_SelectLine(orientation, line, PLAT_DROPDOWN_KEEP));
        ASSERT_EQ(work(7), 2u);
        if (pg.templateId != 520) {
          const DWORD dm7 = work(7);
          page = openPage(pg.templateId, pg.proc, [dm7](LPVOID dm, LPVOID pd) { set(dm, pd, 7, dm7); });
        }
      }
      RECT control{};
      GetClientRect(GetDlgItem(page, 1186), &control);
      const RECT sheet = sheetIn(page, 1186);
      ASSERT_LT(sheet.left, sheet.right) << "no sheet shown";
      // Whole: the sheet keeps clear of the control's edges.
      EXPECT_GT(sheet.left, 0);
      EXPECT_GT(sheet.top, 0);
      EXPECT_LT(sheet.right, control.right);
      EXPECT_LT(sheet.bottom, control.bottom);
      EXPECT_EQ(sheet.right - sheet.left > sheet.bottom - sheet.top, landscape)
          << sheet.right - sheet.left << " x " << sheet.bottom - sheet.top;
    }
  }
}

}  // namespace
