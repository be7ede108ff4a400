// A sheet context on the colour model for the device-query and tooltip
// tests: the model (or a variant compiled for the test) installed with the
// resource file in its driver directory, the scripted device-configuration
// library registered under the model's library name, default settings, a
// `UiData` over the printer, and dialog windows holding tables over it.
#pragma once
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "dvq_library_fake.h"
#include "plat/control.h"
#include "plat/script.h"
#include "settings/ddm_access.h"
#include "sheet_context_fixture.h"

namespace uitest {

inline const char* kTraySettings = R"(  memory:          {id: 0x1103, type: u8}
  tray1_pos:       {id: 0x1201, type: bool}
  tray2_pos:       {id: 0x1203, type: bool}
  tray3_pos:       {id: 0x1202, type: bool}
  manual_pos:      {id: 0x1205, type: bool}
  lct_pos:         {id: 0x1208, type: bool}
  tray1_paper:     {id: 0x1801, type: u16}
  tray3_paper:     {id: 0x1802, type: u16}
  tray2_paper:     {id: 0x1803, type: u16}
  lct_paper:       {id: 0x1807, type: u16}
  tray1_orient:    {id: 0x1810, type: u16}
  tray3_orient:    {id: 0x1811, type: u16}
  tray2_orient:    {id: 0x1812, type: u16}
  lct_orient:      {id: 0x1816, type: u16}
  tray1_type:      {id: 0x181F, type: u16}
)";

inline std::string areaOption(const char* setting, int x1, int y1, int x2, int y2) {
  char text[256];
  std::snprintf(
      text, sizeof text,
      "  - setting: %s\n    name: %s area\n    items:\n      - {name: Area, value: 1, size: [[%d, %d], "
      "[%d, %d]]}\n",
      setting, setting, x1, y1, x2, y2);
  return text;
}

inline std::string trayOptions(const char* tray, const std::string& firstName) {
  return std::string("  - setting: ") + tray + "_paper\n    name: " + tray + " paper\n    items:\n" +
         "      - {name: \"" + firstName + "\", value: 0}\n      - {name: \"A4 \", value: 9}\n" +
         "      - {name: A3, value: 8}\n  - setting: " + tray + "_orient\n    name: " + tray +
         " feed\n    items:\n      - {name: Portrait, value: 1}\n      - {name: Landscape, value: 2}\n";
}

// Edits of the colour model: tray-position flags 0x1201-0x1208 with picture
// areas, the paper and orientation settings of trays 1-3 and of an added
// large-capacity tray (bin 11) with their choices (tray 3's first choice is a
// 150-character name).
inline dddqtest::Edits trayModelEdits() {
  std::string options =
      "options:\n" + areaOption("tray1_pos", 10, 20, 40, 30) + areaOption("tray2_pos", 10, 40, 40, 50) +
      areaOption("tray3_pos", 10, 60, 40, 70) + areaOption("manual_pos", 50, 20, 90, 30) +
      areaOption("lct_pos", 50, 40, 90, 50) + trayOptions("tray1", "Auto size") +
      trayOptions("tray2", "Auto size") + trayOptions("tray3", std::string(150, 'L')) +
      trayOptions("lct", "Auto size") +
      "  - setting: tray1_type\n    name: Tray 1 type\n    items:\n"
      "      - {name: Plain, value: 1}\n      - {name: \"Thick [heavy] (120 g)\", value: 2}\n"
      "      - {name: User type, value: 13}\n";
  return {{"  memory:          \\{id: 0x1103, type: u8\\}\n", kTraySettings},
          {"\noptions:\n", "\n" + options},
          {"\noutput_trays:",
           "  - {id: 11, name: LCT, size: {min: [1820, 2570], max: [2970, 4200]}, "
           "media_source: 8, papers: [9], feeds: [3], duplex: 0, second: LCT}\n\n"
           "output_trays:"}};
}

inline constexpr DLGPROC dvqPlainProc = plainProc;

class ColourSheetTest : public SheetContextTest {
 protected:
  void SetUp() override {
    SheetContextTest::SetUp();
    dev_ = &ombrtest::registerDeviceConfigFake();
    plat_ClearDesktopLogs();
  }
  // A later call replaces the sheet's model (the earlier printer stays open).
  void useModel(const dddqtest::Edits& edits = {}, const std::string& name = "C35",
                WndInfo* const* list = nullptr, DWORD count = 0) {
    std::string primary = sample("ombrc35.ddd");
    if (!edits.empty()) primary = compile("ombrc35", edits) + "/ombrc35.ddd";
    useFiles(name, "ombrc35.ddd", {primary}, list, count);
  }
  // Sets a value in the settings and in the working settings of every dialog.
  void set(WORD id, WORD type, DWORD value) {
    DWORD size = type == 1 ? 4 : 2;
    ASSERT_EQ(ddm_SetValue(id, rec_.dm(), rec_.pd(), type, size, &value), 0) << id;
    for (HWND dlg : dialogs_) {
      LPVOID dm = nullptr, pd = nullptr;
      if (uiGetDdmPrtDataByHDlg(dlg, &dm, &pd) == 1) {
        ASSERT_EQ(ddm_SetValue(id, dm, pd, type, size, &value), 0) << id;
      }
    }
  }
  // A device with the colour model's options, 512 MB and three trays.
  void scriptDevice() {
    auto& d = *dev_;
    d.strings["_DEVARO_NetworkAddress#0"] = "192.0.2.7";
    d.booleans["DuplexUnit#0"] = 1;
    d.booleans["Finisher#0"] = 0;
    d.booleans["PaperFeedUnit#0"] = 0;
    d.integers["MemorySize#0"] = 512;
    d.integers["NumberOfInputTray#0"] = 3;
    setTray(0, 1, 1, 297000, 210000, "Plain paper");
    setTray(1, 2, 1, -1, 100, "Thick paper");
    setTray(2, 5, 1, 297000, 210000, "Plain paper");
  }
  void setTray(DWORD i, LONG index, LONG direction, LONG feed, LONG xfeed, const std::string& type) {
    auto& d = *dev_;
    auto k = [&](const char* n) { return std::string(n) + "#" + std::to_string(i); };
    d.integers[k("InputTrayIndex")] = index;
    d.integers[k("InputTrayMediaDirection")] = direction;
    d.integers[k("InputTrayMediaDimFeedDirChosen")] = feed;
    d.integers[k("InputTrayMediaDimXFeedDirChosen")] = xfeed;
    d.strings[k("InputTrayMediaType")] = type;
  }
  ombrtest::dvqfake::Device* dev_ = nullptr;
};

}  // namespace uitest
