// ombrprint --properties: the property sheets shown from the command line,
// their pictures written, a UI script's changes reported, and the script's
// faults named by line.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <string>

#include "ombrprint_fixture.h"
#include "picture.h"
#include "plat/control.h"
#include "ui_script.h"

namespace ombrprinttest {
namespace {

TEST_F(Ombrprint, TheDocumentSheetShowsItsPagesAndReportsTheScriptsChanges) {
  const std::string s = script("ui.txt",
                               "# three copies, landscape, two pages per sheet\n"
                               "page paper\n"
                               "type 1011 3\n"
                               "select 1009 1\n"
                               "page Output\n"
                               "select 1351 1   # pages per sheet: 2\n");
  Outcome o = run("--properties document --pictures sheets --ui-script '" + s + "'");
  ASSERT_EQ(o.status, 0) << o.err;
  EXPECT_NE(o.out.find("Pages:    Paper, Output, Graphics, Stamp, Details"), std::string::npos) << o.out;
  EXPECT_NE(o.out.find("Closed:   OK"), std::string::npos);
  EXPECT_NE(o.out.find("          12 (Copies): 1 -> 3\n"), std::string::npos) << o.out;  // copies
  EXPECT_NE(o.out.find("          7 (Orientation): Portrait (1) -> Landscape (2)\n"), std::string::npos)
      << o.out;  // orientation
  EXPECT_NE(o.out.find("          295 (Pages per sheet): 1 -> 2\n"), std::string::npos)
      << o.out;  // pages per sheet
  const char* pages[] = {"01-paper", "02-output", "03-graphics", "04-stamp", "05-details"};
  for (const char* p : pages) {
    ombrtest::Picture picture;
    ASSERT_TRUE(ombrtest::readPng(dir_ + "/sheets/" + p + ".png", picture)) << p;
    EXPECT_GT(picture.width, 200);
    EXPECT_GT(picture.height, 200);
    EXPECT_FALSE(slurp(dir_ + "/sheets/" + p + ".txt").empty());
  }
  // The dump shows the choices as the pages held them when first drawn.
  EXPECT_EQ(slurp(dir_ + "/sheets/02-output.txt").rfind("0 #32770 \"Output\" template=521", 0), 0u);
}

// The Texts of a decoded job, page by page.
std::vector<std::vector<std::string>> pageTexts(const pxl::Job& job) {
  std::vector<std::vector<std::string>> pages;
  for (const auto& op : job.ops) {
    if (op.name == "BeginPage") pages.emplace_back();
    if (op.name != "Text" || pages.empty()) continue;
    for (const auto& a : op.attributes)
      if (a.name == "TextData") pages.back().push_back(a.value.text());
  }
  return pages;
}

TEST_F(Ombrprint, AStampMadeOnTheStampPageIsPrintedWithTheSheetsDevmode) {
  // A new text stamp named after its text, then a look at the bitmap
  // editor, left with Cancel; the sheet closes with OK.
  const std::string s = script("ui.txt",
                               "page Stamp\n"
                               "click 1358        # New...\n"
                               "type 1388 SECRET\n"
                               "click 1408        # the editor's OK\n"
                               "picture 04-stamp-chosen\n"
                               "click 1357        # New Bitmap...\n"
                               "click 1091        # its Cancel\n");
  // The pictures are kept with the other tests' pictures.
  const std::string pictures = ombrtest::buildDir() + "/test-pictures/stamp-sheet";
  fs::remove_all(pictures);
  Outcome o = run("--root machine --properties document --pictures '" + pictures + "' --ui-script '" + s +
                  "' --devmode-out stamp.dm");
  ASSERT_EQ(o.status, 0) << o.out << o.err;
  EXPECT_NE(o.out.find("Closed:   OK"), std::string::npos) << o.out;
  // The stamp is chosen with the text typed. (The sample model offers no
  // typed name or text while typing: the name stays the new stamp's.)
  EXPECT_NE(o.out.find("          297 (Stamp): \"\" -> \"Stamp\"\n"), std::string::npos) << o.out;
  EXPECT_NE(o.out.find("          299: \"\" -> \"SECRET\"\n"), std::string::npos) << o.out;
  // The page and both editors were drawn; the text editor offers the
  // installed fonts but no vertical one.
  for (const char* p :
       {"04-stamp", "04-stamp-chosen", "dialog-525-new-stamp", "dialog-526-new-bitmap-stamp"}) {
    ombrtest::Picture picture;
    EXPECT_TRUE(ombrtest::readPng(pictures + "/" + p + ".png", picture)) << p;
  }
  // Back on the page the new stamp is in the list, chosen and editable,
  // and its preview shows it.
  const std::string page = slurp(pictures + "/04-stamp-chosen.txt");
  EXPECT_NE(
      page.find("  1361 LISTBOX \"\" sel=7 lines=[None|Confidential|Draft|Urgent|Copy|Sample|Do Not Copy|"
                "Stamp]\n"),
      std::string::npos)
      << page;
  EXPECT_NE(page.find("  1359 BUTTON \"&Edit...\"\n"), std::string::npos) << page;
  const std::string editor = slurp(pictures + "/dialog-525-new-stamp.txt");
  EXPECT_NE(editor.find("\"Arial\""), std::string::npos) << editor;
  EXPECT_EQ(editor.find("@Arial"), std::string::npos) << editor;

  // The DEVMODE the sheet returned prints the stamp on every page.
  o = run("--root machine --devmode stamp.dm --pages 2 -o job.prn");
  ASSERT_EQ(o.status, 0) << o.err;
  const pxl::Result r = decode(dir_ + "/job.prn");
  ASSERT_TRUE(r.ok);
  const auto pages = pageTexts(r.job);
  ASSERT_EQ(pages.size(), 2u);
  for (const auto& texts : pages)
    EXPECT_GE(std::count(texts.begin(), texts.end(), "SECRET"), 1) << texts.size();

  // A file that is no DEVMODE of the driver is refused.
  std::ofstream(dir_ + "/short.dm") << "not a devmode";
  o = run("--root machine --devmode short.dm -o bad.prn");
  EXPECT_EQ(o.status, 1);
  EXPECT_NE(o.err.find("not a DEVMODE of this driver"), std::string::npos) << o.err;
}

TEST_F(Ombrprint, ABuiltInStampChosenFromTheListBringsAllItsFields) {
  const std::string s = script("ui.txt", "page Stamp\nselect 1361 2   # Draft\n");
  Outcome o = run("--properties document --ui-script '" + s + "'");
  ASSERT_EQ(o.status, 0) << o.out << o.err;
  for (const char* line : {"297 (Stamp): \"\" -> \"Draft\"\n", "299: \"\" -> \"DRAFT\"\n", "302: 0 -> 1\n",
                           "303: 0 -> 769\n"})  // framed, right top
    EXPECT_NE(o.out.find(std::string("          ") + line), std::string::npos) << line << o.out;
}

TEST_F(Ombrprint, ABitmapStampIsChosenWithTheBrowseButtonAndRegistered) {
  const std::string bmp = std::string(OMBR_SOURCE_DIR) + "/tools/ombrprint/tests/data/stamp.bmp";
  const std::string s = script("ui.txt",
                               "page Stamp\n"
                               "click 1357        # New Bitmap...\n"
                               "file C:\\ombrprint\\stamp.bmp\n"
                               "click 1475        # Browse...\n"
                               "click 1486        # the editor's OK\n"
                               "picture 04-stamp-bitmap-chosen\n");
  const std::string pictures = ombrtest::buildDir() + "/test-pictures/stamp-sheet-bitmap";
  fs::remove_all(pictures);
  Outcome o = run("--stamp-bitmap '" + bmp + "' --properties document --pictures '" + pictures +
                  "' --ui-script '" + s + "'");
  ASSERT_EQ(o.status, 0) << o.out << o.err;
  // The file was chosen and accepted: no message about a missing path.
  EXPECT_NE(o.out.find("Dialog:   open file, 88-byte record, C:\\ombrprint\\stamp.bmp\n"), std::string::npos)
      << o.out;
  EXPECT_EQ(o.out.find("Message:"), std::string::npos) << o.out;
  // The new bitmap stamp is the list's choice; its own Edit button shows.
  const std::string page = slurp(pictures + "/04-stamp-bitmap-chosen.txt");
  EXPECT_NE(page.find("|Stamp]\n"), std::string::npos) << page;
  EXPECT_NE(page.find("  1359 BUTTON \"&Edit...\" hidden disabled\n"), std::string::npos) << page;
  EXPECT_NE(page.find("  1356 BUTTON \"&Edit...\"\n"), std::string::npos) << page;
  ombrtest::Picture picture;
  EXPECT_TRUE(ombrtest::readPng(pictures + "/dialog-526-new-bitmap-stamp.png", picture));
}

TEST_F(Ombrprint, TheBitmapStampsFileDialogHasTheStructureSizeOfTheDriver) {
  const std::string s = script("ui.txt",
                               "page Stamp\n"
                               "click 1357        # New Bitmap...\n"
                               "click 1475        # Browse...: cancelled\n"
                               "click 1091\n");
  const struct {
    const char* driver;
    const char* record;
  } cases[] = {{"2000", "88"}, {"nt4", "76"}};
  for (const auto& c : cases) {
    Outcome o = run(std::string("--driver ") + c.driver + " --properties document --ui-script '" + s + "'");
    ASSERT_EQ(o.status, 0) << o.out << o.err;
    EXPECT_NE(o.out.find(std::string("Dialog:   open file, ") + c.record + "-byte record, cancelled\n"),
              std::string::npos)
        << c.driver << "\n"
        << o.out;
  }
}

TEST_F(Ombrprint, ThePrinterSheetOpensWithItsPages) {
  Outcome o = run("--properties printer");
  ASSERT_EQ(o.status, 0) << o.err;
  EXPECT_NE(o.out.find("Sheet:    printer properties through ombrui.dll"), std::string::npos) << o.out;
  EXPECT_NE(o.out.find("Closed:   OK"), std::string::npos) << o.out;
}

// A printer first used for a job is opened in its sheets later on the same
// machine, with either driver generation and either model.
TEST_F(Ombrprint, BothSheetsOpenAfterAJobOnAKeptMachine) {
  for (const char* driver : {"2000", "nt4"})
    for (const char* model : {"c35", "m28"}) {
      SCOPED_TRACE(std::string(driver) + " " + model);
      const std::string root = std::string("machine-") + driver + "-" + model;
      const std::string common = std::string("--root ") + root + " --driver " + driver + " --model " + model;
      Outcome o = run(common + " --pages 1 -o job.prn");
      ASSERT_EQ(o.status, 0) << o.err;
      for (const char* sheet : {"document", "printer"}) {
        o = run(common + " --properties " + sheet);
        EXPECT_EQ(o.status, 0) << sheet << ": " << o.err;
        EXPECT_NE(o.out.find("Closed:   OK"), std::string::npos) << sheet << ": " << o.out;
      }
    }
}

TEST_F(Ombrprint, UiScriptFaultsNameTheirLine) {
  struct Case {
    const char* text;
    int status;
    const char* says;
  };
  const Case cases[] = {
      {"page Paper\njump 3\n", 2, ":2: unknown action 'jump'"},
      {"page Nowhere\n", 2, ":1: no page 'Nowhere'"},
      {"\n\nclick 4711\n", 2, ":3: no control 4711 here"},
      {"select 1009 x\n", 2, ":1: select needs a line number"},
      // The mixed-size stapling dialog is opened and left open: closed with
      // Cancel, and the run fails rather than hanging.
      {"click 1003\n", 1, "left a dialog open"},
      {"picture\n", 2, ":1: picture needs a name"},
      // Orientation offers two lines.
      {"page Paper\nselect 1009 2\n", 2, ":2: control 1009 has 2 lines (0 to 1)"},
      // Nothing is left to act on once the sheet has closed.
      {"ok\nclick 1003\n", 2, ":2: the sheet has closed"},
      {"page Paper\nclick 1\n\nselect 1009 1\n", 2, ":4: the sheet has closed"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const std::string s = script("ui.txt", c.text);
    Outcome o = run("--properties document --ui-script '" + s + "'");
    EXPECT_EQ(o.status, c.status) << o.out << o.err;
    EXPECT_NE(o.err.find(c.says), std::string::npos) << o.err;
  }
}

// ok and cancel press the open dialog's own buttons as Enter and Escape
// do: the driver's dialogs have their own OK and Cancel (1092, 1091), the
// stamp editors another OK still.
TEST_F(Ombrprint, OkAndCancelCloseTheDialogsWithTheirOwnButtons) {
  const std::string s = script("ui.txt",
                               "page Details\n"
                               "click 3312   # About...\n"
                               "ok\n"
                               "page Paper\n"
                               "click 1003   # Mixed-size stapling...\n"
                               "cancel\n"
                               "page Stamp\n"
                               "click 1358   # New...\n"
                               "type 1388 KEPT\n"
                               "ok\n"
                               "click 1358\n"
                               "type 1388 DROPPED\n"
                               "cancel\n");
  Outcome o = run("--properties document --ui-script '" + s + "'");
  EXPECT_EQ(o.status, 0) << o.out << o.err;
  EXPECT_EQ(o.err.find("left a dialog open"), std::string::npos) << o.err;
  EXPECT_NE(o.out.find("Closed:   OK"), std::string::npos) << o.out;
  EXPECT_NE(o.out.find("          299: \"\" -> \"KEPT\"\n"), std::string::npos) << o.out;
  EXPECT_EQ(o.out.find("DROPPED"), std::string::npos) << o.out;
  // Cancel on the sheet itself closes it so.
  o = run("--properties document --ui-script '" + script("cancel.txt", "page Output\ncancel\n") + "'");
  EXPECT_EQ(o.status, 0) << o.out << o.err;
  EXPECT_NE(o.out.find("Closed:   Cancel"), std::string::npos) << o.out;
}

// The About box paints the product and version texts itself into the
// room of its two placeholders (1215, 1213: 10, 48 to 250, 158 in dialog
// units); its picture shows them.
TEST_F(Ombrprint, TheAboutBoxShowsTheProductAndItsVersion) {
  const std::string s = script("ui.txt", "page Details\nclick 3312\nok\n");
  Outcome o = run("--properties document --pictures sheets --ui-script '" + s + "'");
  ASSERT_EQ(o.status, 0) << o.out << o.err;
  ombrtest::Picture about;
  ASSERT_TRUE(ombrtest::readPng(dir_ + "/sheets/dialog-510-about.png", about));
  // The dialog's units: its width (260 units) in pixels, less its frame.
  const int width = about.width - 2 * PLAT_PICTURE_BORDER;
  const int x0 = PLAT_PICTURE_BORDER + 10 * width / 260, x1 = PLAT_PICTURE_BORDER + 250 * width / 260;
  const int height = about.height - 2 * PLAT_PICTURE_BORDER - PLAT_PICTURE_CAPTION;
  const int top = PLAT_PICTURE_BORDER + PLAT_PICTURE_CAPTION;
  const int y0 = top + 48 * height / 190, y1 = top + 158 * height / 190;
  int ink = 0;
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x) {
      const uint32_t p = about.at(x, y);
      ink += (p >> 16 & 0xFF) < 0x50 && (p >> 8 & 0xFF) < 0x50 && (p & 0xFF) < 0x50 ? 1 : 0;
    }
  EXPECT_GT(ink, 400) << "the texts are not painted";
}

TEST(UiScript, ActionsAndTheirForms) {
  const std::vector<UiAction> a =
      parseUiScript("page 2\ntype 0x3F2 hello world \nselect 7 3\nclick 9\nok # done\n");
  ASSERT_EQ(a.size(), 5u);
  EXPECT_EQ(a[0].kind, UiAction::Page);
  EXPECT_EQ(a[0].number, 2);
  EXPECT_EQ(a[1].number, 0x3F2);
  EXPECT_EQ(a[1].text, "hello world");
  EXPECT_EQ(a[2].value, 3);
  EXPECT_EQ(a[3].kind, UiAction::Click);
  EXPECT_EQ(a[4].kind, UiAction::Ok);
  EXPECT_EQ(a[4].line, 5);
  for (const char* bad : {"click", "click -1", "click 70000", "ok now", "select 5", "type"})
    EXPECT_THROW(parseUiScript(bad), UiScriptError) << bad;
}

}  // namespace
}  // namespace ombrprinttest
