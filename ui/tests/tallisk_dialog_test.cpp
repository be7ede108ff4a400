// The accounting dialog that STARTDOC shows, on a printer's device context
// over the graphics DLL: when it is shown, what OK hands over (the file in
// the accounting folder named in the DEVMODE the graphics DLL holds), Cancel,
// a direct-fax job, and a hand-over file that cannot be written.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "appdc_fixture.h"
#include "core/escrec.h"
#include "plat/script.h"
#include "settings/setting_ids.h"
#include "startup/startup.h"
#include "tallisk.h"

namespace {

int noEvents(HANDLE, HDC, int, ULONG, PVOID, ULONG, PVOID) { return 0; }

class TalliskDialog : public uitest::AppDcTest {
 protected:
  void SetUp() override {
    AppDcTest::SetUp();
    static const PlatFakeExport ui[] = {{"DrvDocumentEvent", (void*)&noEvents}};
    plat_RegisterFakeModule("talui.dll", ui, 1);
    installPrinter("Accounts", "talui.dll");
    set(5163, 0);  // accounting kind 0
    set(5164, 1);  // asked at print time
    plat_ClearMessageBoxes();
  }
  void TearDown() override {
    plat_SetModalHandler(nullptr);
    if (dc_) DeleteDC(dc_);
    AppDcTest::TearDown();
  }

  // TalliskSetting on a device context of the printer, the handler acting
  // in the dialog.
  INT run(std::function<void(HWND)> act) {
    std::vector<BYTE> app = appDevmode();
    if (!dc_) dc_ = CreateDCW(nullptr, u"Accounts", nullptr, app.data());
    EXPECT_NE(dc_, nullptr);
    shown_ = 0;
    plat_SetModalHandler([&](const PlatModal& m) {
      ++shown_;
      EXPECT_EQ(m.templateId, IDD_TALLISK);
      act(m.window);
    });
    TalliskParam param{pd_.data(), devmode_.data(), printer_, dc_};
    return TalliskSetting(&param);
  }
  static void type(HWND dlg, int id, const std::u16string& text) {
    EXPECT_TRUE(plat_Type(GetDlgItem(dlg, id), text, TRUE)) << id;
  }
  static void click(HWND dlg, int id) { EXPECT_TRUE(plat_Click(GetDlgItem(dlg, id))) << id; }
  static PlatControlState state(HWND dlg, int id) {
    PlatControlState s;
    plat_GetControlState(GetDlgItem(dlg, id), &s);
    return s;
  }

  // The hand-over file the DEVMODE names, read as lines.
  std::vector<std::u16string> handOver(std::u16string* path = nullptr) {
    std::u16string p = settingstest::text(DDMID_ACCOUNT_FILE, devmode_.data(), pd_.data());
    if (path) *path = p;
    std::string host = plat_HostPath(std::string(p.begin(), p.end()).c_str());
    std::ifstream in(host, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(bytes.size(), (size_t)TAL_HANDOVER_BYTES) << host;
    std::vector<std::u16string> lines(1);
    for (size_t i = 0; i + 1 < bytes.size(); i += 2) {
      char16_t c;
      std::memcpy(&c, &bytes[i], 2);
      if (c == 0) break;
      if (c == u'\n')
        lines.emplace_back();
      else
        lines.back() += c;
    }
    lines.pop_back();  // after the last line feed
    return lines;
  }
  std::u16string accountingFolder() {
    WCHAR dir[MAX_PATH];
    EXPECT_TRUE(qmLib_GetDefaultDirectory(QMLIB_DIR_ACCOUNTING, dir, MAX_PATH));
    return dir;
  }
  size_t filesInFolder() {
    std::u16string d = accountingFolder();
    std::string host = plat_HostPath(std::string(d.begin(), d.end()).c_str());
    if (!std::filesystem::exists(host)) return 0;
    size_t n = 0;
    for (auto& e : std::filesystem::directory_iterator(host)) n += e.is_regular_file();
    return n;
  }

  HDC dc_ = nullptr;
  int shown_ = 0;
};

TEST_F(TalliskDialog, OkInAccountModeHandsOverModeZeroAndTheGraphicsDllGetsThePath) {
  // An earlier job left authentication codes and the authentication page;
  // the printer data says the codes are remembered.
  set(5168, 0);
  set(5183, 1);
  setText(5184, u"earlier");
  ASSERT_EQ(run([&](HWND dlg) {
              EXPECT_EQ(state(dlg, IDC_TAL_AUTH_RADIO).checked, BST_CHECKED);
              EXPECT_EQ(state(dlg, getAuthenticIdEditorId(pd_.data())).text, u"earlier");
              click(dlg, IDC_TAL_BILL_RADIO);
              type(dlg, IDC_TAL_USER, u"alice");
              type(dlg, IDC_TAL_PASS, u"secret1");
              type(dlg, getAccountIdEditorId(pd_.data()), u"77");
              click(dlg, IDC_TAL_OK);
            }),
            1);
  EXPECT_EQ(shown_, 1);
  std::u16string path;
  std::vector<std::u16string> lines = handOver(&path);
  ASSERT_EQ(lines.size(), 6u);
  EXPECT_EQ(lines[0], u"0");
  EXPECT_EQ(lines[1], u"alice");
  WCHAR plain[65];
  ASSERT_NE(decode_tal_text(lines[2].c_str(), plain, 65), nullptr);
  EXPECT_EQ(std::u16string(plain), u"secret1");  // handed over encoded
  EXPECT_NE(lines[2], u"secret1");
  EXPECT_EQ(lines[3], u"77");
  EXPECT_EQ(lines[4], u"earlier");
  // The file lies in the accounting folder under a "QMA" name, and the
  // graphics DLL's DEVMODE names it.
  const std::u16string folder = accountingFolder();
  ASSERT_GT(path.size(), folder.size());
  EXPECT_EQ(path.substr(0, folder.size()), folder);
  EXPECT_EQ(path.substr(folder.size() + (folder.back() == u'\\' ? 0 : 1), 3), u"QMA");
  std::vector<BYTE> held(YNLDEVMODE_SIZE);
  ASSERT_GT(ExtEscape(dc_, (int)ESC_GETDEVMODE, 0, nullptr, (int)held.size(), (LPSTR)held.data()), 0);
  EXPECT_EQ(settingstest::text(DDMID_ACCOUNT_FILE, held.data(), pd_.data()), path);
  // The codes are kept in the printer data.
  EXPECT_EQ(settingstest::text(5174, devmode_.data(), pd_.data()), u"alice");
  EXPECT_EQ(settingstest::value(5183, devmode_.data(), pd_.data()), 0u);
}

TEST_F(TalliskDialog, WhenNoCodesAreAskedForNoDialogIsShown) {
  set(5163, 1);
  set(5165, 0);
  EXPECT_EQ(run([](HWND) {}), 1);
  EXPECT_EQ(shown_, 0);
  TalliskParam none{pd_.data(), devmode_.data(), printer_, nullptr};
  EXPECT_EQ(TalliskSetting(&none), -1);
  set(5165, 1);
  EXPECT_EQ(run([&](HWND dlg) { click(dlg, IDCANCEL); }), -1);
  EXPECT_EQ(shown_, 1);
  EXPECT_EQ(filesInFolder(), 0u);
}

TEST_F(TalliskDialog, ADirectFaxJobOpensInAccountModeWithoutTheAuthenticationChoice) {
  set(5183, 1);
  set(334, 5);
  EXPECT_EQ(run([&](HWND dlg) {
              EXPECT_EQ(state(dlg, IDC_TAL_BILL_RADIO).checked, BST_CHECKED);
              EXPECT_FALSE(state(dlg, IDC_TAL_AUTH_RADIO).enabled);
              EXPECT_TRUE(state(dlg, IDC_TAL_USER).visible);
              click(dlg, IDCANCEL);
            }),
            -1);
}

TEST_F(TalliskDialog, AHandOverFileThatCannotBeWrittenKeepsTheDialogOpen) {
  int oks = 0;
  EXPECT_EQ(run([&](HWND dlg) {
              type(dlg, IDC_TAL_USER, u"bob");
              plat_FailFileWriteAfter(1, 100);
              click(dlg, IDC_TAL_OK);
              ++oks;
              // Still open, with the warning; the half-written file is gone.
              EXPECT_EQ(plat_ModalStack().size(), 1u);
              EXPECT_EQ(plat_MessageBoxLog().size(), 1u);
              EXPECT_EQ(filesInFolder(), 0u);
              click(dlg, IDC_TAL_OK);
              ++oks;
            }),
            1);
  EXPECT_EQ(oks, 2);
  EXPECT_EQ(filesInFolder(), 1u);
  EXPECT_EQ(handOver()[1], u"bob");
}

}  // namespace
