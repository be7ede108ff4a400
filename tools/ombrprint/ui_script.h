// The UI script of `ombrprint --properties`: user actions on a property
// sheet and the dialogs it opens, one per line ('#' starts a comment):
//
//   page NAME|INDEX      show a page of the sheet (its tab title, any case)
//   type ID TEXT         type TEXT into edit ID, replacing its text
//   select ID LINE       choose line LINE (from 0) of list or combo box ID
//   click ID             click button, check box or radio button ID
//   ok | cancel          press the innermost dialog's or the sheet's own OK
//                        (its default push button) or Cancel (IDCANCEL); a
//                        dialog without such a button gets what Enter or
//                        Escape sends
//   file PATH            the next file dialog chooses PATH (one in the
//                        machine) instead of being cancelled
//   picture NAME         draw the sheet (its page shown) or dialog as it is
//                        now into NAME.png, with a dump NAME.txt (--pictures)
//
// IDs are control identifiers (decimal or 0x hexadecimal). The reader
// checks the form of each line; whether a page, control or list line exists
// is known only when the sheet runs, and an action that cannot run there
// (also any action left when the sheet has closed) stops the script naming
// its line.
#pragma once
#include <stdexcept>
#include <string>
#include <vector>

struct UiAction {
  enum Kind { Page, Type, Select, Click, Ok, Cancel, Picture, File } kind = Page;
  int line = 0;      // in the script, from 1
  std::string name;  // Page: the title (empty with an index); Picture: the file name
  long number = -1;  // Page: the index; Type/Select/Click: the control
  long value = 0;    // Select: the line
  std::string text;  // Type: the text; File: the path
};

struct UiScriptError : std::runtime_error {
  int line;
  UiScriptError(int l, const std::string& what) : std::runtime_error(what), line(l) {}
};

// Throws UiScriptError naming the line of the first malformed action.
std::vector<UiAction> parseUiScript(const std::string& text);
