// A sheet context on the colour model for the preview-picture tests: a
// dialog with picture controls at known places, its settings, the
// constraint state the layout picture reads, and the pixels of the
// resource file's bitmaps.
#pragma once
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "page_data_fixture.h"
#include "plat/control.h"
#include "plat/controls.h"
#include "settings/ddm_access.h"
#include "ui_bmp.h"
#include "ui_bmp_layout.h"

namespace uitest {

// The dialog answers its dialog number, 0.
inline INT_PTR CALLBACK pictureProc(HWND, UINT message, WPARAM, LPARAM lParam) {
  if (message == UI_MSG_GETDLGNO && lParam) *(INT*)lParam = 0;
  return message == WM_INITDIALOG;
}

struct Place {
  INT id;
  RECT r;  // left, top, width, height
  DWORD style = 0;
};

class PictureTest : public SheetTest {
 protected:
  // The colour model (or a variant of it) with the resource file, and the
  // window infos of the dialog rows.
  void useColour(const dddqtest::Edits& edits = {}, WndInfo* const* list = nullptr, DWORD count = 0) {
    std::string primary = sample("ombrc35.ddd");
    if (!edits.empty()) primary = compile("ombrc35", edits) + "/ombrc35.ddd";
    useFiles("C35", "ombrc35.ddd", {primary}, list, count);
  }
  // A dialog of the given size holding only the controls placed.
  HWND pictureDialog(const std::vector<Place>& places, int width = 640, int height = 420) {
    HWND dlg =
        CreateDialogParamW(resource_get_hInstance(), MAKEINTRESOURCEW(IDD_TALLISK), nullptr, pictureProc, 0);
    EXPECT_NE(dlg, nullptr);
    while (HWND child = GetWindow(dlg, GW_CHILD)) DestroyWindow(child);
    // A bare canvas: without a caption its picture is its client area.
    SetWindowLongW(dlg, GWL_STYLE, GetWindowLongW(dlg, GWL_STYLE) & ~WS_CAPTION);
    MoveWindow(dlg, 0, 0, width, height, FALSE);
    for (const Place& p : places)
      EXPECT_NE(CreateWindowExW(0, u"STATIC", u"", WS_CHILD | WS_VISIBLE | p.style, p.r.left, p.r.top,
                                p.r.right, p.r.bottom, dlg, (HMENU)(INT_PTR)p.id, nullptr, nullptr),
                nullptr);
    attachTable(dlg);
    return dlg;
  }
  // Where the window's client area starts in its picture: inside the frame
  // of a top-level window with a caption.
  static POINT clientInPicture(HWND window) {
    const LONG style = GetWindowLongW(window, GWL_STYLE);
    return (style & (WS_CAPTION | WS_CHILD)) == WS_CAPTION
               ? POINT{PLAT_PICTURE_BORDER, PLAT_PICTURE_BORDER + PLAT_PICTURE_CAPTION}
               : POINT{0, 0};
  }
  // Every setting the layout picture reads counts as shown and enabled.
  void allowLayoutSettings(HWND dlg) {
    static const WORD kIds[] = {294,  7,   18,  265, 388, 16,  270, 1313, 295, 264,  321, 296,
                                1285, 297, 320, 341, 8,   322, 446, 437,  441, 5154, 445, 453};
    for (WORD id : kIds) {
      ASSERT_GE(uiTabConstInfoMake(dlg, id, 0), 0) << id;
      ASSERT_EQ(uiTabSetFuncConstAction(dlg, id, 0), 1) << id;
    }
  }
  void TearDown() override {
    for (HWND dlg : dialogs_) {
      LParamTbl* table = uiTabGetUiLParamTblPtr(dlg);
      if (table && table->pRuntime) {
        std::vector<WORD> ids;
        ChainList* list = table->pRuntime->pTabConstInfo;
        for (WORD id = 1; id < 0x2000; ++id)
          if (uiTabGetConstInfoByAppointDdmId(dlg, id)) ids.push_back(id);
        for (WORD id : ids) uiTabFreeConstInfoByAppointDdmId(id, list);
      }
    }
    bmp_EndLCC(dialogs_.empty() ? nullptr : dialogs_.front());
    // The subclassed controls reach the sheet's data while they are
    // destroyed: the windows go before their tables.
    for (HWND dlg : dialogs_) {
      LParamTbl* table = uiTabGetUiLParamTblPtr(dlg);
      DestroyWindow(dlg);
      uiLParamDeleteLParamTbl(&table);
    }
    dialogs_.clear();
    SheetTest::TearDown();
  }
  // Writes a setting of the dialog's working settings.
  void set(HWND dlg, WORD id, DWORD_PTR value) {
    LPVOID dm = nullptr, pd = nullptr;
    ASSERT_EQ(uiGetDdmPrtDataByHDlg(dlg, &dm, &pd), 1);
    WORD type = 0;
    DWORD size = 0;
    DWORD_PTR now = 0;
    ASSERT_EQ(ddm_GetValue(id, dm, pd, &type, &size, &now), 0) << id;
    ASSERT_NE(ctl_SetDDMValue(dm, pd, id, type, value), -1) << id;
  }
  LPVOID devmode(HWND dlg) {
    LPVOID dm = nullptr, pd = nullptr;
    uiGetDdmPrtDataByHDlg(dlg, &dm, &pd);
    return dm;
  }
  LPVOID printerData(HWND dlg) {
    LPVOID dm = nullptr, pd = nullptr;
    uiGetDdmPrtDataByHDlg(dlg, &dm, &pd);
    return pd;
  }
  // A pixel of a bitmap of the resource file, 0xRRGGBB.
  static uint32_t bitmapPixel(int id, int x, int y) {
    HBITMAP b = LoadBitmapW(resource_get_hInstance(), MAKEINTRESOURCEW(id));
    EXPECT_NE(b, nullptr) << id;
    if (!b) return 0xFFFFFFFF;
    const uint32_t p = pixelOf(b, x, y);
    DeleteObject(b);
    return p;
  }
  // A pixel of a bitmap (not selected anywhere), 0xRRGGBB.
  static uint32_t pixelOf(HBITMAP b, int x, int y) {
    BITMAP bm{};
    GetObjectW(b, sizeof bm, &bm);
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = bm.bmWidth;
    info.bmiHeader.biHeight = -bm.bmHeight;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    std::vector<uint32_t> px((size_t)bm.bmWidth * bm.bmHeight);
    HDC screen = GetDC(nullptr);
    GetDIBits(screen, b, 0, (UINT)bm.bmHeight, px.data(), &info, DIB_RGB_COLORS);
    ReleaseDC(nullptr, screen);
    return px[(size_t)y * bm.bmWidth + x] & 0xFFFFFF;
  }
  static SIZE bitmapSize(int id) {
    HBITMAP b = LoadBitmapW(resource_get_hInstance(), MAKEINTRESOURCEW(id));
    BITMAP bm{};
    if (b) GetObjectW(b, sizeof bm, &bm);
    if (b) DeleteObject(b);
    return SIZE{bm.bmWidth, bm.bmHeight};
  }
  // The resource numbers and places of a list's entries.
 public:
  struct Entry {
    int id;
    LONG x, y;
    bool operator==(const Entry&) const = default;
  };

 protected:
  static std::vector<Entry> entries(const DispList* list) {
    std::vector<Entry> out;
    for (const DispList* e = list; e && e->hBmp; ++e)
      out.push_back({plat_PictureResourceNumber(e->hBmp), (LONG)e->x, (LONG)e->y});
    return out;
  }
  static std::string pictureFolder() {
    std::string dir = ombrtest::buildDir() + "/test-pictures";
    std::filesystem::create_directories(dir);
    return dir;
  }
};

inline std::ostream& operator<<(std::ostream& o, const PictureTest::Entry& e) {
  return o << "{" << e.id << " at " << e.x << "," << e.y << "}";
}

}  // namespace uitest
