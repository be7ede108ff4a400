// `ombrprint --properties`: the document or printer property sheet of the
// installed printer, opened headless through the printer-interface DLL's
// entry points as the spooler and applications open it. Every page is
// visited and drawn (a PNG of the sheet and a text dump of the page each),
// then the UI script's actions run as a user's would; each dialog they open
// is drawn and dumped too. The sheet closes with OK when the script ends;
// a dialog the script leaves open is closed with Cancel and fails the run.
#pragma once
#include <string>
#include <vector>

#include "plat/win.h"
#include "ui_script.h"

struct SheetRun {
  bool printerSheet = false;
  std::u16string uiModule;  // the printer-interface DLL's path
  std::u16string printer;
  std::vector<BYTE> devmode;  // document sheet: the application's DEVMODE in, the result out
  std::string pictures;       // folder for the pictures and dumps; empty: none
  std::vector<UiAction> actions;
};

struct SheetResult {
  LONG answer = -1;                // IDOK, IDCANCEL, or -1 when the sheet failed to open
  std::vector<std::string> pages;  // the titles of the pages visited
  std::vector<std::string> files;  // pictures and dumps written
  int scriptLine = 0;              // the action that could not run (0: none)
  std::string scriptError;
  bool leftOpen = false;              // a dialog was left open by the script
  std::vector<std::string> messages;  // the message boxes shown, each "TEXT -> ANSWER"
  // The common dialogs opened: "KIND, SIZE-byte record, ANSWER" (open file,
  // save file, colour; the path chosen, or cancelled).
  std::vector<std::string> commonDialogs;
};

SheetResult runSheet(SheetRun& run);

// The document settings that differ between two application DEVMODEs, one
// line each: "ID: OLD -> NEW".
std::vector<std::string> changedSettings(const std::vector<BYTE>& before, const std::vector<BYTE>& after);
