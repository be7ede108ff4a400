// The stamp editor's fonts on the monochrome model (its two device fonts and
// the machine's installed families), and the small helpers on the sheet
// context: capabilities, print quality, icons by setting, four-value
// records and decimal places of length settings.
#include "ui_sheet.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "page_data_fixture.h"
#include "ui_font.h"

namespace {

// Setting 305 in this single entry is what the icon callback must be handed, not the control
// number 1523; the icon test checks for it at its end.
const DspInfo kStampFace[] = {{305, 3}};
const ControlTbl kIconRow = {1523,    1,          kStampFace, UI_CTL_ICON, nullptr,
                             nullptr, UI_ID_NONE, UI_ID_NONE, nullptr};

// Narrows each UTF-16 unit to a char, which is right only for ASCII text. It serves just the
// failure messages here.
std::string ascii(const char16_t* s) { return std::string(s, s + std::char_traits<char16_t>::length(s)); }

class SheetHelperTest : public uitest::SheetTest {
 protected:
  // Copies the names in list order, so the caller's vector stays usable after the info record is
  // freed, and a comparison checks order and count together.
  std::vector<std::u16string> deviceNames(const StampFontInfo* info) {
    std::vector<std::u16string> names;
    for (WORD i = 0; i < info->wDeviceNum; ++i) names.emplace_back(info->pDeviceName[i]);
    return names;
  }
  // An installed-font list as the stamp editor fills it.
  void installed(std::vector<std::pair<std::u16string, BYTE>> faces) {
    // A test may call this several times; the earlier list has to go first or its block would
    // leak.
    if (ui_.pLogFont) GlobalFree(ui_.pLogFont);
    // GPTR zeroes the block, and the face copy below relies on that: it writes no terminator of
    // its own. A face must therefore be shorter than the 32 units of lfFaceName.
    ui_.pLogFont = (LOGFONTW*)GlobalAlloc(GPTR, sizeof(LOGFONTW) * faces.size());
    ui_.dwLogFontNum = (DWORD)faces.size();
    for (size_t i = 0; i < faces.size(); ++i) {
      std::copy(faces[i].first.begin(), faces[i].first.end(), ui_.pLogFont[i].lfFaceName);
      ui_.pLogFont[i].lfPitchAndFamily = faces[i].second;
    }
  }
  void TearDown() override {
    if (ui_.pLogFont) GlobalFree(ui_.pLogFont);
    // Cleared before the base class tears down, so nothing after this point can reach the freed
    // list.
    ui_.pLogFont = nullptr;
    SheetTest::TearDown();
  }
};

TEST_F(SheetHelperTest, StampFontsAreTheTrueTypeFamiliesAndTheDeviceFonts) {
  useModel();
  // One raster and one vector family stand among two TrueType ones; only Arial and Courier New may
  // come through, in this order.
  const PlatFontFamily families[] = {{"Arial", PLAT_FONT_TRUETYPE, "DejaVu Sans", 0},
                                     {"System", PLAT_FONT_RASTER, "DejaVu Sans", 0},
                                     {"Courier New", PLAT_FONT_TRUETYPE, "DejaVu Sans Mono", 0},
                                     {"Modern", PLAT_FONT_VECTOR, "DejaVu Sans", 0}};
  ASSERT_TRUE(plat_SetFontFamilies(families, 4));
  StampFontInfo* info = uiCom_GetStampFontInfo(h_);
  ASSERT_TRUE(info);
  std::vector<std::u16string> faces;
  for (StampFontNode* n = info->pFirst; n; n = n->pNext) {
    faces.emplace_back(n->pFaceName);
    // Width 0 leaves the character width to the font mapper, which picks it to suit the height.
    EXPECT_EQ(n->lf.lfWidth, 0);
    EXPECT_EQ(std::u16string(n->lf.lfFaceName), n->pFaceName);
  }
  EXPECT_EQ(faces, (std::vector<std::u16string>{u"Arial", u"Courier New"}));
  EXPECT_EQ(info->wTrueTypeNum, 2);
  EXPECT_EQ(deviceNames(info), (std::vector<std::u16string>{u"CS Courier", u"CS Letter Gothic"}));
  EXPECT_EQ(uiCom_FreeStampFontInfo(info), 1);
  EXPECT_EQ(uiCom_GetStampFontInfo(nullptr), nullptr);
  // The families were set by a free function and not on the fixture, so the test withdraws them
  // itself to keep them from later tests.
  plat_SetFontFamilies(nullptr, 0);
}

TEST_F(SheetHelperTest, DeviceFontNamesAreCutAndListedOnce) {
  // Both device fonts under one name of 40 characters.
  const std::string name = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789abcd";
  useModel({{"device_name: CS (Courier|Letter Gothic)", "device_name: " + name}});
  StampFontInfo* info = uiCom_GetStampFontInfo(h_);
  ASSERT_TRUE(info);
  // The 40 characters are cut to 32, the 26 letters plus 012345. Both device fonts now share that
  // name, so one entry is left of two.
  EXPECT_EQ(deviceNames(info), (std::vector<std::u16string>{u"ABCDEFGHIJKLMNOPQRSTUVWXYZ012345"}));
  uiCom_FreeStampFontInfo(info);
}

TEST_F(SheetHelperTest, TheFontOfAStampByKind) {
  // Courier without a face of its own and with character set 200; Letter
  // Gothic with character set 128 and pitch and family 0x31.
  useModel({{"    names: \\[Courier New\\]\n", ""},
            {"qfm: \\{face: Courier, ", "qfm: {face: Courier, charset: 200, "},
            {"qfm: \\{face: Letter Gothic, ", "qfm: {face: Letter Gothic, charset: 128, "},
            {"pitch_family: 0x30, avg_width: 500", "pitch_family: 0x31, avg_width: 500"}});
  HWND dlg = dialog();
  LPVOID dm = nullptr, pd = nullptr;
  ASSERT_EQ(uiGetDdmPrtDataByHDlg(dlg, &dm, &pd), 1);
  // The string setting is passed as the address of a pointer, with its size in bytes including the
  // terminator: Courier New has 11 characters, so (11 + 1) * 2 = 24.
  auto setFace = [&](const std::u16string& face) {
    LPCWSTR p = face.c_str();
    ASSERT_EQ(ddm_SetValue(305, dm, pd, 6, (DWORD)((face.size() + 1) * 2), &p), 0);
  };
  // The device rows show which model values come through. Courier's character set 200 does not (0
  // is expected), while Letter Gothic's 128 does. Letter Gothic's pitch and family 0x31 is
  // expected back as 0x32: the family nibble stays, the pitch bits change.
  struct {
    const char16_t* setting;
    bool withLucida;
    INT kind;
    const char16_t* face;  // null: no font
    BYTE charSet, pitch;
  } cases[] = {
      {u"Courier New", false, UI_LOGFONT_INSTALLED, u"Courier New", 0, 0x31},
      {u"CS Courier", false, UI_LOGFONT_DEVICE, u"Courier New", 0, 0x31},   // face from string 733
      {u"CS Letter Gothic", false, UI_LOGFONT_DEFAULT, u"Arial", 0, 0x22},  // its face is not installed
      {u"CS Letter Gothic", true, UI_LOGFONT_DEVICE, u"Lucida Console", 128, 0x32},
      {u"Some Face", false, UI_LOGFONT_FALLBACK, u"Arial", 0, 0x22},
  };
  for (auto& c : cases) {
    // Rebuilt for each case, so CS Letter Gothic can run twice with only Lucida Console differing:
    // without it the result is the default Arial, with it the device font.
    std::vector<std::pair<std::u16string, BYTE>> list = {{u"Arial", 0x22}, {u"Courier New", 0x31}};
    if (c.withLucida) list.push_back({u"Lucida Console", 0x31});
    installed(list);
    setFace(c.setting);
    INT kind = -1;
    // Start values that no case expects, so an output left unwritten fails the comparison.
    BYTE charSet = 0xEE, pitch = 0xEE;
    LOGFONTW* font = uiCom_GetLogFont(dlg, &ui_, 305, &kind, &charSet, &pitch);
    ASSERT_TRUE(font) << ascii(c.setting);
    EXPECT_EQ(kind, c.kind) << ascii(c.setting);
    EXPECT_EQ(std::u16string(font->lfFaceName), c.face);
    EXPECT_EQ(charSet, c.charSet) << ascii(c.setting);
    EXPECT_EQ(pitch, c.pitch) << ascii(c.setting);
  }
  // Without the default face nothing can draw an unknown font.
  installed({{u"Courier New", 0x31}});
  setFace(u"Some Face");
  INT kind = -1;
  // The character set and pitch outputs may be null. The kind is still written when no font is
  // returned.
  EXPECT_EQ(uiCom_GetLogFont(dlg, &ui_, 305, &kind, nullptr, nullptr), nullptr);
  EXPECT_EQ(kind, UI_LOGFONT_NONE);

  // The list itself.
  struct {
    // The list now holds Courier New alone, so Arial gives 11, not found. A null record or null
    // face gives 2, and a font comes back only with status 0.
    UiData* ui;
    const char16_t* face;
    INT status;
  } lookups[] = {{&ui_, u"Courier New", 0}, {&ui_, u"Arial", 11}, {nullptr, u"Arial", 2}, {&ui_, nullptr, 2}};
  for (auto& c : lookups) {
    INT status = -1;
    LOGFONTW* f = uiGetLogFontList(c.ui, c.face, &status);
    EXPECT_EQ(status, c.status);
    EXPECT_EQ(f != nullptr, c.status == 0);
  }
  // A record without any list answers 10, distinct from the 11 for a face missing from an existing
  // list.
  UiData empty{};
  INT status = -1;
  EXPECT_EQ(uiGetLogFontList(&empty, u"Arial", &status), nullptr);
  EXPECT_EQ(status, 10);
}

TEST_F(SheetHelperTest, PrintQualityFollowsColourDepth) {
  useModel();
  HWND dlg = dialog();
  MsgInfo m{};
  uiInitMsgInfo(&m, dlg, nullptr, 0, WM_COMMAND, UI_WND_ROOT);
  // Depth 257 gives 300 when setting 271 itself changed but 600 when another setting did. With 271
  // changed and setting 443 at 1, the quality stays as it was.
  struct {
    DWORD caps;
    WORD changed;
    DWORD depth, kept;
    SHORT quality;  // 150: unchanged
  } cases[] = {
      {0, 271, 257, 0, 150},                         // not such a model
      {UI_CAP1_QUALITY_BY_DEPTH, 271, 257, 0, 300},  // the depth itself changed
      {UI_CAP1_QUALITY_BY_DEPTH, 271, 257, 1, 150},  //
      {UI_CAP1_QUALITY_BY_DEPTH, 7, 257, 0, 600},    // another setting
      {UI_CAP1_QUALITY_BY_DEPTH, 7, 776, 0, 600},    //
      {UI_CAP1_QUALITY_BY_DEPTH, 7, 264, 0, 300},    //
      {UI_CAP1_QUALITY_BY_DEPTH, 7, 1, 0, 150},      //
  };
  for (auto& c : cases) {
    ui_.dwCaps[0] = c.caps;
    // Settings 20 and 21 go back to 150 before each case, so a quality set by the previous one
    // cannot pass for this one's result.
    for (auto [id, v] : {std::pair<WORD, DWORD>{271, c.depth}, {443, c.kept}, {20, 150}, {21, 150}}) {
      DWORD value = v;
      ASSERT_EQ(ddm_SetValue(id, m.pDevmode, m.pPrinterData, id == 443 ? 8 : (id == 271 ? 3 : 2),
                             id == 443 ? 1 : 2, &value),
                0)
          << id;
    }
    // The answer is 1 even where the quality is left alone, so only the values read back tell the
    // cases apart.
    EXPECT_EQ(uiCom_SetPrtQltyByDpthAndRsltn(&m, c.changed), 1);
    WORD x = 0, y = 0;
    ASSERT_EQ(uiCom_GetDmWordValue(&m, 20, &x), 1);
    ASSERT_EQ(uiCom_GetDmWordValue(&m, 21, &y), 1);
    EXPECT_EQ((SHORT)x, c.quality) << c.changed << " " << c.depth << " " << c.kept;
    EXPECT_EQ(x, y);
  }
  // The capability word is still that of the last case. One matching bit of the mask is enough:
  // 0x80000 is set, 0x1 is not.
  EXPECT_EQ(uiCom_CheckCapability(&ui_, 0x80000 | 0x1), 1);
  EXPECT_EQ(uiCom_CheckCapability(&ui_, 0x1), 0);
  ui_.dwCaps[1] = 0x4;
  // 0x4 and 0x6 share the bit 0x4, which suffices here too.
  EXPECT_EQ(uiCom_CheckCapability2(&ui_, 0x6), 1);
  EXPECT_EQ(uiCom_CheckCapability2(nullptr, 0x6), 0);
}

// The callback takes no user data, so it reports through globals; the test resets the count before
// every message.
INT gAsked = 0;
WORD gAskedSetting = 0;
INT CALLBACK askIcon(MsgInfo*, WORD settingId, INT, INT* icon) {
  ++gAsked;
  gAskedSetting = settingId;
  *icon = 9999;  // no such icon: nothing is drawn
  return 0;
}

TEST_F(SheetHelperTest, IconsAreAskedForAtActivationAndUpdates) {
  useModel();
  HWND dlg = dialog();
  ChainList* dsp = uiTabGetUiLParamTblPtr(dlg)->pRuntime->pCtlDspDataState;
  // The row gets its display state by hand, and the test's last line removes it again by control
  // number.
  ASSERT_EQ(uiTabCtlDspDataStateMakeTbl(dlg, &kIconRow, dsp), 0);
  MsgInfo m{};
  uiInitMsgInfo(&m, dlg, nullptr, 0, WM_NOTIFY, UI_WND_ROOT);
  NMHDR active{dlg, 0, (UINT)PSN_SETACTIVE}, apply{dlg, 0, (UINT)PSN_APPLY};
  // Only activation and the update message ask for an icon. The last row sends WM_NOTIFY with a
  // null lParam, which must not be read as a notification header.
  struct {
    UINT message;
    LPARAM lParam;
    INT asked;
  } cases[] = {{WM_NOTIFY, (LPARAM)&active, 1},
               {UI_MSG_UPDATE, 0, 1},
               {WM_NOTIFY, (LPARAM)&apply, 0},
               {WM_COMMAND, 0, 0},
               {WM_NOTIFY, 0, 0}};
  for (auto& c : cases) {
    gAsked = 0;
    EXPECT_EQ(uiCom_DrawIconByUiSetting(&m, c.message, 0, c.lParam, &kIconRow, askIcon), 0);
    EXPECT_EQ(gAsked, c.asked) << c.message;
  }
  EXPECT_EQ(gAskedSetting, 305);
  EXPECT_EQ(local_DrawIcon(dlg, 1523, 9999), 0);
  uiTabFreeCtlDspDataStateByAppointResId(dlg, 1523, dsp);
}

TEST(SheetValues, FourValuesAndDecimalPlaces) {
  LONG record[4] = {1, 2, 3, 4};
  const LONG in[4] = {10, 20, 30, 40};
  // The index selects the same place in both arrays: in[2], which is 30, goes to record[2], and
  // the other values keep theirs.
  EXPECT_EQ(uiCom_SetRectValue(record, 2, in), 1);
  EXPECT_EQ(record[2], 30);
  EXPECT_EQ(record[0], 1);
  LONG out[4] = {};
  EXPECT_EQ(uiCom_GetRectValue(record, UI_RECT_ALL, out), 1);
  EXPECT_EQ(out[3], 4);
  EXPECT_EQ(uiCom_SetRectValue(record, UI_RECT_ALL, in), 1);
  EXPECT_EQ(record[0], 10);
  // An index outside the record is refused with 0, as is a null record below.
  EXPECT_EQ(uiCom_SetRectValue(record, 5, in), 0);
  EXPECT_EQ(uiCom_GetRectValue(nullptr, 0, out), 0);

  // Neighbours mark the edges: 1828 and 5928 are length settings, 1829 and 5929 are not.
  struct {
    WORD id;
    INT mm, inch;  // -1: not a length setting
  } cases[] = {{268, 0, 1},  {324, 0, 1},  {460, 1, 2},    {1825, 1, 2},   {1828, 1, 2},
               {5889, 1, 2}, {5928, 1, 2}, {5929, -1, -1}, {1829, -1, -1}, {12, -1, -1}};
  for (auto& c : cases)
    for (auto [unit, expected] : {std::pair{UI_UNIT_MM, c.mm}, {UI_UNIT_INCH, c.inch}}) {
      // A refused setting must overwrite this with 0. Since 0 is also a valid number of places,
      // only the return value tells the two apart.
      INT places = -9;
      EXPECT_EQ(uiGetMmInchDotPos(c.id, unit, &places), expected >= 0) << c.id;
      EXPECT_EQ(places, expected >= 0 ? expected : 0) << c.id;
    }
}

}  // namespace
