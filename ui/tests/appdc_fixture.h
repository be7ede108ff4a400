// Test support: a sample model installed as a printer whose graphics DLL is
// the built one, so that an application's device context on it reaches the
// real DDI code, with its whole DEVMODE and printer data to set settings in,
// and the document-handling library the colour model's job header asks for
// standing in with fixed answers.
#pragma once
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "defaults/cdm_defaults.h"
#include "defaults/testsupport/settings_fixture.h"
#include "doc_library_fake.h"
#include "plat/control.h"
#include "plat/module.h"
#include "plat/printdc.h"
#include "settings/ddm_access.h"
#include "startup/startup.h"
#include "startup/startup_state.h"
#include "startup/testsupport/startup_reset.h"

namespace uitest {

class AppDcTest : public settingstest::SettingsTest {
 protected:
  void TearDown() override {
    resource_finishToUse();
    resetStartup();
    if (ui_) FreeLibrary(ui_);
    SettingsTest::TearDown();
  }
  // Forgets the module the start-up recorded, so that the next start-up
  // records its own.
  static void resetStartup() { ombrtest::resetStartup(); }

  // Installs the colour model as printer `name` whose printer-interface DLL
  // is the in-process module `uiModule`; the model's default DEVMODE (whole)
  // and printer data go to devmode_ and pd_.
  void installPrinter(const char* name, const char* uiModule) {
    ombrtest::registerDocumentLibraryFake();
    printer_ = installModel("c35");
    const std::string dir8 = plat_DriverDirectory(3);
    const std::u16string dir(dir8.begin(), dir8.end());
    ASSERT_TRUE(plat_InstallDriverFiles(dir.c_str(), ombrtest::buildDir().c_str()));
    // Texts and dialogs come from the resource file the built
    // printer-interface DLL names.
    resource_finishToUse();
    resetStartup();
    ui_ = LoadLibraryExW((LPCWSTR)(dir + u"ombrui.dll").c_str(), nullptr, DONT_RESOLVE_DLL_REFERENCES);
    ASSERT_NE(ui_, nullptr);
    resource_startToUse(ui_, nullptr);
    CdddHandle* h = open(printer_);
    devmode_.assign(YNLDEVMODE_SIZE, 0);
    ASSERT_EQ(cdm_SetDefaultDevmode(h, devmode_.data(), pd_.data(), u"C35"), 1);
    const std::string data = sample("ombrc35.ddd");
    const char* copies[] = {data.c_str(), nullptr};
    PlatPrinterSetup s{};
    s.name = name;
    s.dataFile = "ombrc35.ddd";
    s.configFile = uiModule;
    s.copyFiles = copies;
    ASSERT_TRUE(plat_InstallPrinter(&s));
    set(11, 100);  // scale 100 %
  }

  // The application's DEVMODE: the device part of devmode_.
  std::vector<BYTE> appDevmode() {
    std::vector<BYTE> app(devmode_.begin(), devmode_.begin() + YNLDEVMODE_DEVICE_SIZE);
    app.resize(YNLDEVMODE_DEVICE_SIZE + 16, 0);
    return app;
  }

  void set(WORD id, DWORD v) { ASSERT_TRUE(settingstest::set(id, devmode_.data(), pd_.data(), v)) << id; }
  void setText(WORD id, const char16_t* text) {
    const WCHAR* p = text;
    ASSERT_EQ(ddm_SetValue(id, devmode_.data(), pd_.data(), DDMT_STRING,
                           (DWORD)((std::char_traits<char16_t>::length(text) + 1) * sizeof(WCHAR)), &p),
              DDM_OK)
        << id;
  }

  HMODULE ui_ = nullptr;
  HANDLE printer_ = nullptr;  // the installed model (not the printer named `name`)
  std::vector<BYTE> devmode_;
  std::vector<BYTE> pd_ = std::vector<BYTE>(PD_BLOCK_SIZE, 0);
};

}  // namespace uitest
