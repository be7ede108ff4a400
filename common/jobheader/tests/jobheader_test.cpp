// The job-control header on the compiled sample models (and variants of
// them), with the document-handling library stood in by a fake module.
#include "jobheader/jobheader.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "dddquery/testsupport/model_fixture.h"
#include "jobheader/jobheader_internal.h"
#include "nondev/nondev.h"
#include "plat/control.h"
#include "settings/ddm_access.h"

namespace {

// ---- The stand-in document-handling library -------------------------------------

std::string g_hostText = "@JOAU=Xalice\\HOST";
std::string g_inputPrefix = "@JOAU=";
int g_calls = 0;
// The kind and owner name of the last input call, kept so that a test can check what the writer
// asked for and not just what it wrote. Zero and an empty text mean that no such call was made
// since the last reset.
WORD g_ownerKind = 0;
std::string g_ownerName;

// Takes *size as the room of `out` and echoes the code it was given, which makes the writer's
// translation visible: setting 295 at 4 shows up as "@NLPP=2", so the writer passed code 2.
BOOL WINAPI fakeNup(WORD code, char* out, WORD* size, WORD*) {
  ++g_calls;
  std::string t = "@NLPP=" + std::to_string(code);
  std::strncpy(out, t.c_str(), *size);
  return TRUE;
}
BOOL WINAPI fakeHost(char* out, WORD* size, WORD*) {
  ++g_calls;
  std::strncpy(out, "@HOAD=10.0.0.1", *size);
  return TRUE;
}
// The default answer has one character before the user name and a host part after a backslash,
// while the expected header lines hold the bare name "alice".
BOOL WINAPI fakeOwnerEx(WORD, WORD, WORD, char* out, WORD* size, DWORD, WORD*) {
  ++g_calls;
  std::strncpy(out, g_hostText.c_str(), *size);
  return TRUE;
}
// Records its arguments before it answers. A null owner is noted as "(null)" because a std::string
// must not be built from a null pointer.
BOOL WINAPI fakeOwnerInput(WORD kind, char* owner, WORD, WORD, char* out, WORD* size, WORD*) {
  ++g_calls;
  g_ownerKind = kind;
  g_ownerName = owner ? owner : "(null)";
  std::strncpy(out, g_inputPrefix.c_str(), *size);
  return TRUE;
}
BOOL WINAPI fakeOwnerHost(WORD, char*, WORD, char* out, WORD* size, WORD*) {
  ++g_calls;
  std::strncpy(out, "HOST\\carol", *size);
  return TRUE;
}

// Stands in the library under the file name the device data gives; a model that names another file
// finds no module. The table is static, so its pointers stay valid after this function returns.
// The function returns void because ASSERT_TRUE needs that, and a failure leaves this helper only,
// not the test that called it.
void registerLibrary(const char* name) {
  static const PlatFakeExport exports[] = {
      {"GVGetKOVLStringOfNup", (void*)fakeNup},
      {"GVGetKOVLStringOfHostAddress", (void*)fakeHost},
      {"GVGetKOVLStringOfJobOwnerStringFromUserHostNameEx", (void*)fakeOwnerEx},
      {"GVGetKOVLStringOfJobOwnerFromInputA", (void*)fakeOwnerInput},
      {"GVGetKOVLStringOfJobOwnerStringFromUserHostName", (void*)fakeOwnerHost},
  };
  ASSERT_TRUE(plat_RegisterFakeModule(name, exports, sizeof exports / sizeof exports[0]));
}

// Spells out escape characters and line ends so that a failed comparison can be read. The real
// line feed is kept after its mark, so a long header still prints line by line; the expected text
// must go through the same function.
std::string visible(const std::string& s) {
  std::string o;
  for (char c : s) {
    if (c == '\x1b')
      o += "<ESC>";
    else if (c == '\n')
      o += "<LF>\n";
    else if (c == '\r')
      o += "<CR>";
    else
      o += c;
  }
  return o;
}

// Keeps one DEVMODE block and one printer-data block per test. The setters write into them and
// `params` points a header at them, so a setting changed between two headers shows in the second
// one without opening the model again.
class JobHeaderTest : public dddqtest::ModelTest {
 protected:
  // The base class is set up first and torn down last. The user name, the linked access and the
  // fake's texts are process-wide, so they are set afresh here: a test that switched to the system
  // account or changed the host text would otherwise leak into the next.
  void SetUp() override {
    ModelTest::SetUp();
    ddm_AccessUseLinked(TRUE);
    plat_SetUser("alice");
    g_hostText = "@JOAU=Xalice\\HOST";
    g_inputPrefix = "@JOAU=";
    g_calls = 0;
    g_ownerKind = 0;
    g_ownerName.clear();
    registerLibrary("ombrdoc.dll");
    set(12, DDMT_SHORT, 2, 1);    // copies
    set(16, DDMT_SHORT, 2, 1);    // simplex
    set(20, DDMT_SHORT, 2, 600);  // print quality
  }
  void TearDown() override {
    ddm_AccessUseLinked(FALSE);
    ModelTest::TearDown();
  }

  // Hands over the address of a DWORD even for a two-byte setting, which works because the low
  // bytes come first on this platform. A value of 0xFFFF written as DDMT_SHORT therefore reads
  // back as -1.
  void set(WORD id, WORD type, DWORD size, DWORD value) {
    ASSERT_EQ(ddm_SetValue(id, dm_.data(), pd_.data(), type, size, &value), 0) << id;
  }
  // Sets a number at the setting's own type and width.
  void setAny(WORD id, DWORD value) {
    WORD type = 0;
    DWORD size = 0, current = 0;
    // The read serves to learn the type and width, which the write then reuses. `current` has room
    // for four bytes, so this helper is for numbers; strings go through `setText`.
    ASSERT_EQ(ddm_GetValue(id, dm_.data(), pd_.data(), &type, &size, &current), 0) << id;
    ASSERT_EQ(ddm_SetValue(id, dm_.data(), pd_.data(), type, size, &value), 0) << id;
  }
  // For a string setting the access layer fills in a pointer to the text, not the text itself, so
  // the address of a pointer is passed. The text is copied at once, and a null pointer reads as an
  // empty string.
  std::u16string textOf(WORD id) {
    WORD type = 0;
    DWORD size = 0;
    LPCWSTR text = nullptr;
    EXPECT_EQ(ddm_GetValue(id, dm_.data(), pd_.data(), &type, &size, &text), 0) << id;
    return text ? std::u16string(text) : std::u16string();
  }
  // Passes the address of the text pointer, as string settings expect, with the size in bytes
  // including the terminating NUL: "bob" gives (3 + 1) * 2 = 8.
  void setText(WORD id, const std::u16string& text) {
    const WCHAR* p = text.c_str();
    ASSERT_EQ(ddm_SetValue(id, dm_.data(), pd_.data(), DDMT_STRING, (DWORD)((text.size() + 1) * 2), &p), 0)
        << id;
  }

  // Value initialisation leaves the document name and fax range null, the job client ID invalid
  // and the booklet sheets at 0; a test that needs one of these sets it on the returned copy. The
  // pointers lead into the fixture's vectors, which must not be resized while the parameters are
  // in use.
  KovlHeaderParams params(HANDLE printer) {
    KovlHeaderParams p{};
    p.pDevmode = dm_.data();
    p.pPrinterData = pd_.data();
    p.dwHardCodeCommands = 1;
    p.hPrinter = printer;
    return p;
  }

  // The header of an opened model; the result code in *rc.
  std::string head(CdddHandle* h, HANDLE printer, INT* rc, KovlHeaderParams* used = nullptr) {
    // Follows the module's order of calls: ask for the size, allocate once, then write. The
    // one-byte fallback keeps the buffer pointer valid when the size call fails, since EXPECT_GT
    // does not stop the function.
    KovlHeaderParams p = params(printer);
    INT size = kovl_bufferSizeHead(h->pPrimary, h->pCompanion);
    EXPECT_GT(size, 0);
    std::vector<char> buf(size > 0 ? size : 1);
    *rc = kovl_getKOVLCommandsHead(h->pPrimary, h->pCompanion, &p, buf.data(), (DWORD)buf.size());
    // The parameters are copied back after the call because the writer also fills in a field, the
    // offset of the booklet placeholder.
    if (used) *used = p;
    return *rc >= 0 ? std::string(buf.data(), *rc) : std::string();
  }

  HANDLE colourPrinter() { return install("C35", "ombrc35.ddd", {sample("ombrc35.ddd")}); }
  // Compiles the colour model with pattern and replacement pairs applied to its source. The file
  // keeps its name but the printer gets another one, so a variant can stand beside the unchanged
  // model.
  HANDLE colourVariant(const dddqtest::Edits& edits) {
    std::string dir = compile("ombrc35", edits);
    return install("C35V", "ombrc35.ddd", {dir + "/ombrc35.ddd"});
  }

  // Both blocks start filled with zeros, so a setting that no test touches reads as zero or empty
  // unless the access layer says otherwise.
  std::vector<BYTE> dm_ = std::vector<BYTE>(YNLDEVMODE_SIZE);
  std::vector<BYTE> pd_ = std::vector<BYTE>(PD_BLOCK_SIZE);
};

// The header that the values from SetUp give: copies 1, simplex, 600 dpi and the user alice. Other
// tests use its length as the exact byte count, so a change to the sample model or to those
// defaults has to be carried over here.
const char kColourDefault[] =
    "\x1b%-12345X"
    "@PJL SET JOBATTR=\"@LUNA=alice\"\n"
    "@PJL SET JOBATTR=\"@JOCO=1\"\n"
    "@PJL SET DUPLEX=OFF\n"
    "@PJL SET RENDERMODE=COLOR\n"
    "@PJL SET RESOLUTION=600\n"
    "@PJL SET JOBATTR=\"@JOAU=alice\"\n"
    "@PJL ENTER LANGUAGE=PCLXL\n";

TEST_F(JobHeaderTest, ColourModelHeaderAndTail) {
  HANDLE printer = colourPrinter();
  CdddHandle* h = open(printer);
  INT rc = 0;
  std::string text = head(h, printer, &rc);
  // The count excludes the closing NUL, so it must equal strlen of the expected text.
  EXPECT_EQ(rc, (INT)std::strlen(kColourDefault));
  EXPECT_EQ(visible(text), visible(kColourDefault));

  char tail[64];
  // The size calls give an upper bound, not the exact length. The tail is 9 bytes of universal
  // exit plus 9 bytes of "@PJL EOJ" with its line feed, 18 in all, against an announced 23; the
  // exit alone takes 9 of its 14.
  ASSERT_EQ(kovl_bufferSizeTail(h->pPrimary, h->pCompanion), 23);
  EXPECT_EQ(kovl_getKOVLCommandsTail(h->pPrimary, h->pCompanion, tail, sizeof tail), 18);
  EXPECT_EQ(std::string(tail), "\x1b%-12345X@PJL EOJ\n");
  EXPECT_EQ(kovl_getKOVLCommandsEndOfJob(h->pPrimary, h->pCompanion, tail, sizeof tail), 9);
  EXPECT_EQ(std::string(tail), "@PJL EOJ\n");
  EXPECT_EQ(kovl_bufferSizeUniversalExit(), 14);
  EXPECT_EQ(kovl_getKOVLCommandsUniversalExit(tail, sizeof tail), 9);
  EXPECT_EQ(std::string(tail), "\x1b%-12345X");
}

TEST_F(JobHeaderTest, DuplexPicksOneOfTheRepeatedCommands) {
  // Long-edge duplex: the OFF record fails, so ON passes and its repeat (none
  // here) and the second BINDING record are cut; grayscale cuts COLOR's line.
  set(16, DDMT_SHORT, 2, 2);
  set(270, DDMT_WORD, 2, 1);
  HANDLE printer = colourPrinter();
  CdddHandle* h = open(printer);
  INT rc = 0;
  std::string text = head(h, printer, &rc);
  ASSERT_GT(rc, 0);
  // Searching for three lines in one piece also proves their order and that no cut record left an
  // empty line between them.
  EXPECT_NE(text.find("@PJL SET DUPLEX=ON\n@PJL SET BINDING=LONGEDGE\n@PJL SET RENDERMODE=GRAYSCALE\n"),
            std::string::npos)
      << visible(text);
  EXPECT_EQ(text.find("OFF"), std::string::npos);
  EXPECT_EQ(text.find("COLOR\n"), std::string::npos);
}

TEST_F(JobHeaderTest, InjectedLineEndsAndQuotesAreStripped) {
  // The pattern matches the start of the marker record and the replacement repeats it at the end,
  // so the two new records land just before the marker group. The same setting is tried in both
  // forms: inside a quoted attribute, and as a plain string setting whose quotes the writer adds
  // itself.
  HANDLE printer = colourVariant({{"  - \\{command: \"%BUILTIN\"",
                                   "  - {setting: stamp_text, command: \"@PJL SET JOBATTR=\", argument: "
                                   "\"@STMP=\"}\n  - {setting: stamp_text, command: \"@STMP=\"}\n"
                                   "  - {command: \"%BUILTIN\""}});
  CdddHandle* h = open(printer);
  // Both line ends and both quotes have to go, which joins the pieces to "Hi@PJL SET EVIL=1x".
  setText(297, u"Hi\n@PJL SET EVIL=1\r\"x\"");
  g_hostText = "@JOAU=Xal\nice\\HOST";
  INT rc = 0;
  std::string text = head(h, printer, &rc);
  ASSERT_GT(rc, 0);
  // Inside the quoted attribute (and the quoted string setting) neither the
  // line feed nor the quotes survive.
  EXPECT_NE(text.find("@PJL SET JOBATTR=\"@STMP=Hi@PJL SET EVIL=1x\"\n"), std::string::npos) << visible(text);
  EXPECT_NE(text.find("\n@STMP=\"Hi@PJL SET EVIL=1x\"\n"), std::string::npos) << visible(text);
  // The letters themselves stay in the value, so the check is for the text at the start of a line,
  // where a printer would take it as a command.
  EXPECT_EQ(text.find("\n@PJL SET EVIL"), std::string::npos);
  EXPECT_NE(text.find("@PJL SET JOBATTR=\"@JOAU=alice\"\n"), std::string::npos) << visible(text);
}

TEST_F(JobHeaderTest, HeaderThatDoesNotFitFailsWithinItsBuffer) {
  HANDLE printer = colourPrinter();
  CdddHandle* h = open(printer);
  const size_t full = std::strlen(kColourDefault);
  // Sizes at the edges: 0 has no room for even the NUL, 5 ends inside the universal exit, 9 holds
  // the exit without its NUL, 40 ends exactly after the first command line (9 + 31), and `full`
  // lacks just the closing NUL.
  for (size_t room : {size_t(0), size_t(5), size_t(9), size_t(40), full - 1, full}) {
    // Sixteen marked bytes lie behind the announced room, and any write past it changes one of
    // them. They also keep the pointer valid when the room is 0.
    std::vector<char> buf(room + 16, '#');
    KovlHeaderParams p = params(printer);
    INT rc = kovl_getKOVLCommandsHead(h->pPrimary, h->pCompanion, &p, buf.data(), (DWORD)room);
    EXPECT_EQ(rc, KOVL_E_COPY) << room;
    for (size_t i = room; i < buf.size(); ++i) ASSERT_EQ(buf[i], '#') << room << " at " << i;
  }
  std::vector<char> buf(full + 1);
  KovlHeaderParams p = params(printer);
  EXPECT_EQ(kovl_getKOVLCommandsHead(h->pPrimary, h->pCompanion, &p, buf.data(), (DWORD)buf.size()),
            (INT)full);
  // Ten bytes hold the universal exit and its NUL exactly, so the failure comes from the
  // end-of-job line that follows.
  char small[10];
  EXPECT_EQ(kovl_getKOVLCommandsTail(h->pPrimary, h->pCompanion, small, sizeof small), KOVL_E_COPY);
}

TEST_F(JobHeaderTest, ValueLineWithoutRoomFailsTheHeaderInThePjlDialect) {
  // A table that ends in value lines: their writers leave a line out when
  // the value fails, which must not hide a buffer that is too small.
  HANDLE printer = colourVariant({{"  - \\{command: \"%BUILTIN\".*\\n.*\\n", ""}});
  // Takes out the marker record and the line after it, which makes the resolution line the last
  // one. With another line behind it, a value line lost for want of room could still be noticed
  // through the later failure.
  CdddHandle* h = open(printer);
  const std::string full =
      "\x1b%-12345X@PJL SET JOBATTR=\"@LUNA=alice\"\n@PJL SET JOBATTR=\"@JOCO=1\"\n@PJL SET DUPLEX=OFF\n"
      "@PJL SET RENDERMODE=COLOR\n@PJL SET RESOLUTION=600\n";
  // Tries every size instead of a few edges. The text has 137 bytes, so 138 is the first size that
  // succeeds, and any break inside a prefix, value or line end is met on the way.
  for (size_t room = 0; room <= full.size() + 1; ++room) {
    std::vector<char> buf(room + 8, '#');
    KovlHeaderParams p = params(printer);
    INT rc = kovl_getKOVLCommandsHead(h->pPrimary, h->pCompanion, &p, buf.data(), (DWORD)room);
    if (room > full.size()) {
      EXPECT_EQ(rc, (INT)full.size());
      // A negative result is turned into length 0 because EXPECT_EQ goes on after a failure, and a
      // negative length would become a huge one.
      EXPECT_EQ(visible(std::string(buf.data(), rc > 0 ? rc : 0)), visible(full));
    } else {
      EXPECT_EQ(rc, KOVL_E_COPY) << room;
    }
    for (size_t i = room; i < buf.size(); ++i) ASSERT_EQ(buf[i], '#') << room << " at " << i;
  }
}

TEST_F(JobHeaderTest, EmptyTableGivesTheUniversalExitAlone) {
  // With no records at all the walk still succeeds: the universal exit is written ahead of the
  // commands and does not depend on them.
  HANDLE printer = colourVariant({{"job_commands:\\n(  .*\\n)*", "job_commands: []\n"}});
  CdddHandle* h = open(printer);
  INT rc = 0;
  std::string text = head(h, printer, &rc);
  EXPECT_EQ(rc, 9);
  EXPECT_EQ(text, "\x1b%-12345X");
}

TEST_F(JobHeaderTest, MissingLibraryEndsTheHeader) {
  HANDLE printer = colourVariant({{"document_library: ombrdoc.dll", "document_library: ombrnone.dll"}});
  CdddHandle* h = open(printer);
  INT rc = 0;
  // The owner line needs the library even with the sample's default flags, so a missing library
  // fails the whole header with its own code instead of leaving one line out.
  head(h, printer, &rc);
  EXPECT_EQ(rc, KOVL_E_LIBRARY);
}

TEST_F(JobHeaderTest, UnlistedNupGivesAnEmptyLayoutLine) {
  // Adds bits 0x4 and 0x8 to the flag word, which switch on the NLPP and HOAD parts of the marker
  // record.
  HANDLE printer = colourVariant({{"flags: 0x40400", "flags: 0x4040C"}});
  CdddHandle* h = open(printer);
  set(295, DDMT_WORD, 2, 3);
  INT rc = 0;
  std::string text = head(h, printer, &rc);
  ASSERT_GT(rc, 0);
  // A value of 3 has no layout command, yet the line end that belongs to the part is still
  // written, hence the two line feeds in a row. With 4 the same place holds a full line.
  EXPECT_NE(text.find("@PJL SET RESOLUTION=600\n\n@PJL SET JOBATTR=\"@HOAD=10.0.0.1\"\n"
                      "@PJL SET JOBATTR=\"@JOAU=alice\"\n"),
            std::string::npos)
      << visible(text);
  set(295, DDMT_WORD, 2, 4);
  text = head(h, printer, &rc);
  EXPECT_NE(text.find("=600\n@PJL SET JOBATTR=\"@NLPP=2\"\n"), std::string::npos) << visible(text);
}

TEST_F(JobHeaderTest, KovlDialectTailAndLines) {
  HANDLE printer = install("M28", "ombrm28.ddd", {sample("ombrm28.ddd"), sample("ombrm28x.ddd")});
  CdddHandle* h = open(printer);
  char tail[64];
  // This dialect has no "@PJL" in its end-of-job line: 9 bytes of universal exit plus 6 for
  // "@EOJO" and the line feed give 15, within the announced 20.
  EXPECT_EQ(kovl_getKOVLCommandsTail(h->pPrimary, h->pCompanion, tail, sizeof tail), 15);
  EXPECT_EQ(std::string(tail), "\x1b%-12345X@EOJO\n");
  EXPECT_EQ(kovl_bufferSizeTail(h->pPrimary, h->pCompanion), 20);
}

TEST_F(JobHeaderTest, FaxDeviceHeaderInKovlDialect) {
  HANDLE printer = install("M28", "ombrm28.ddd", {sample("ombrm28.ddd"), sample("ombrm28x.ddd")});
  CdddHandle* h = open(printer);
  set(1800, DDMT_WORD, 2, 1);
  set(1801, DDMT_WORD, 2, 9);
  set(1802, DDMT_WORD, 2, 5);
  set(380, DDMT_WORD, 2, 2);
  // Two recipients; the header carries the second one only.
  std::vector<BYTE> list(1442 + 2 * 742);
  // Seven letters and their NUL take 16 bytes in UTF-16. The recipient count follows at byte 16,
  // and setting its low byte is enough for a small number.
  std::memcpy(list.data(), u"DFAX001", 16);
  list[16] = 2;
  const char16_t number[] = u"0312345678";
  // Recipient i starts at 1442 + 742 * i and its number lies 2 bytes into the entry. Index 1 is
  // filled here, while entry 0 stays blank so that a header using the wrong entry would not show
  // this number.
  std::memcpy(list.data() + 1442 + 742 + 2, number, sizeof number);
  list[1442 + 742] = 1;  // sent as entered
  // Both ends of the range count from 0 and are included, so {1, 1} means the second recipient
  // alone.
  FaxRecipientRange range{1, 1, list.data()};
  KovlHeaderParams p = params(printer);
  p.pFaxRange = &range;
  p.dwJobClientIDValid = 1;
  std::strcpy(p.szJobClientID, "job-7");
  INT size = kovl_bufferSizeHead(h->pPrimary, h->pCompanion);
  ASSERT_GT(size, 16 * 600);
  std::vector<char> buf(size);
  INT rc = kovl_getKOVLCommandsHead(h->pPrimary, h->pCompanion, &p, buf.data(), (DWORD)buf.size());
  ASSERT_GT(rc, 0);
  // The settings 9 and 5 come out as "09:05", padded to two digits. The fax command brings its own
  // CR LF, while the other lines end in a line feed.
  EXPECT_EQ(visible(std::string(buf.data(), rc)),
            visible("\x1b%-12345X@JCID=job-7\n@JOCO=1\n@DUPL=OFF\n@FATM=09:05\n@JOAU=alice\n"
                    "@FANU='0312345678'\r\n@PL>PCLXL\n"));
  // A blob that is not a fax address list gives no fax line.
  list[0] = 'X';
  rc = kovl_getKOVLCommandsHead(h->pPrimary, h->pCompanion, &p, buf.data(), (DWORD)buf.size());
  ASSERT_GT(rc, 0);
  EXPECT_EQ(std::string(buf.data(), rc).find("@FANU"), std::string::npos);
  list[0] = 'D';
  // A range past the recipient count ends the header.
  range.wLast = 2;
  // With two recipients the highest valid index is 1. A last index of 2 is refused with an error,
  // not shortened to the list.
  EXPECT_EQ(kovl_getKOVLCommandsHead(h->pPrimary, h->pCompanion, &p, buf.data(), (DWORD)buf.size()),
            KOVL_E_UNDETERMINED);
}

TEST_F(JobHeaderTest, FaxLinesFromAStoredListEndOnlyWhereTheCommandEnds) {
  HANDLE printer = install("M28", "ombrm28.ddd", {sample("ombrm28.ddd"), sample("ombrm28x.ddd")});
  CdddHandle* h = open(printer);
  set(380, DDMT_WORD, 2, 6);
  // Recipients whose number or texts try to add lines or codes of their
  // own, between two that are sent.
  FaxAddressHeader head0{};
  std::memcpy(head0.szTag, u"DFAX001", 16);
  head0.wCount = 6;
  std::vector<FaxAddressEntry> e(6);
  // Copies the text with its NUL into an entry's fixed field and does not check the width, so the
  // test texts must fit. It hides the fixture's member of the same name, which writes settings
  // instead.
  auto setText = [](WCHAR* field, const std::u16string& t) {
    std::memcpy(field, t.c_str(), (t.size() + 1) * sizeof(WCHAR));
  };
  setText(e[0].szNumber, u"03-1234 (5)");
  e[0].wAddressKind = 1;
  e[1].wAddressKind = 1;
  setText(e[1].szNumber, u"0312\n@EVIL=1\r\n345");
  e[2].wAddressKind = 1;
  setText(e[2].szNumber, u"0312'{40007evil}{11234}'");
  setText(e[3].szNumber, u"0399");
  e[3].wRouting = 1;
  e[3].wMailbox = 7;
  setText(e[3].szMailbox, u"bo\x1bx");
  setText(e[4].szNumber, u"0398");
  setText(e[4].szCode5, u"A}{40001x");
  setText(e[5].szNumber, u"0397");
  e[5].wRouting = 1;
  e[5].wMailbox = 7;
  setText(e[5].szMailbox, u"box");
  std::vector<BYTE> list(FaxAddressSize(6));
  std::memcpy(list.data(), &head0, sizeof head0);
  std::memcpy(list.data() + FAX_HEADER_SIZE, e.data(), 6 * sizeof(FaxAddressEntry));
  // The list travels through the job's data file, as the property sheets leave it.
  std::vector<BYTE> block(NONDEV_BLOCK_SIZE);
  // Saving and loading again gives the header a list that has passed the store's size checks,
  // which it relies on because the range carries no size. Unusual characters in the texts do not
  // stop the store, so it is the command writer that has to leave those recipients out.
  ASSERT_TRUE(
      nonDev_SaveNonDevDat(nullptr, u"C:\\job.fax", 0, list.data(), (DWORD)list.size(), block.data()));
  BYTE* stored = nullptr;
  ASSERT_TRUE(nonDev_LoadNonDevDat(nullptr, u"C:\\job.fax", 0, &stored, block.data()));
  FaxRecipientRange range{0, 5, stored};
  KovlHeaderParams p = params(printer);
  p.pFaxRange = &range;
  std::vector<char> buf(kovl_bufferSizeHead(h->pPrimary, h->pCompanion));
  INT rc = kovl_getKOVLCommandsHead(h->pPrimary, h->pCompanion, &p, buf.data(), (DWORD)buf.size());
  ASSERT_GT(rc, 0);
  const std::string text(buf.data(), rc);
  // Recipients 0 and 5 must follow each other directly. This shows that the four between them
  // leave neither a command nor an empty line and that a refused recipient does not end the loop.
  EXPECT_NE(text.find("\n@FANU='03-1234 (5)'\r\n@FANU=0397{40007box}{20}{30}\r\n@PL>PCLXL\n"),
            std::string::npos)
      << visible(text);
  for (const char* evil : {"EVIL", "evil", "{40001", "0398", "0312", "0399"})
    EXPECT_EQ(text.find(evil), std::string::npos) << evil << ": " << visible(text);
  // The loaded list belongs to the caller and is released only now, since the range pointed into
  // it while the header was written.
  DeleteFaxAddressInfo(stored);
}

TEST_F(JobHeaderTest, OnlyFlaggedRecordsSurviveAJobOfSetting336) {
  setAny(336, 1);
  HANDLE printer = colourPrinter();
  CdddHandle* h = open(printer);
  INT rc = 0;
  // Compared with the default header, the duplex, render mode and resolution lines are gone, while
  // user, copies, owner and language remain.
  EXPECT_EQ(visible(head(h, printer, &rc)),
            visible("\x1b%-12345X@PJL SET JOBATTR=\"@LUNA=alice\"\n@PJL SET JOBATTR=\"@JOCO=1\"\n"
                    "@PJL SET JOBATTR=\"@JOAU=alice\"\n@PJL ENTER LANGUAGE=PCLXL\n"));
  // The monochrome model (format 0x500) in the other dialect.
  HANDLE mono = install("M28", "ombrm28.ddd", {sample("ombrm28.ddd"), sample("ombrm28x.ddd")});
  CdddHandle* m = open(mono);
  EXPECT_EQ(visible(head(m, mono, &rc)), visible("\x1b%-12345X@JOCO=1\n@JOAU=alice\n@PL>PCLXL\n"));
  // A file older than 0x500 carries no flags: nothing survives.
  std::string dir = compile("ombrm28", {{"format: 0x500", "format: 0x400"}, {", flag: 1\\}", "}"}});
  HANDLE old = install("M28OLD", "ombrm28.ddd", {dir + "/ombrm28.ddd", dir + "/ombrm28x.ddd"});
  CdddHandle* o = open(old);
  EXPECT_EQ(head(o, old, &rc), "\x1b%-12345X");
  EXPECT_EQ(rc, 9);
}

TEST_F(JobHeaderTest, QuotesSignedValuesAndAttributeCollisions) {
  // The first edit declares two further settings, one string and one signed number; the second
  // adds records that refer to them. The order of the added records matters for the last two,
  // because the cut compares a record with one that passed before it.
  HANDLE printer = colourVariant(
      {{"  login_user: ", "  pin_text: {id: 435, type: str}\n  shift: {id: 306, type: s32}\n  login_user: "},
       {"  - \\{command: \"%BUILTIN\"",
        "  - {setting: stamp_text, command: \"@PJL SET STAMP=\"}\n"
        "  - {setting: pin_text, command: \"@PJL SET PIN=\"}\n"
        "  - {setting: shift, command: \"@PJL SET SHIFT=\"}\n"
        "  - {command: \"@PJL SET JOBATTR=\", argument: \"\\\"@ABCD=1\\\"\", conditions: [{setting: duplex, "
        "value: 2}]}\n"
        "  - {command: \"@PJL SET JOBATTR=\", argument: \"\\\"@ABCD=2\\\"\"}\n"
        "  - {command: \"%BUILTIN\""}});
  CdddHandle* h = open(printer);
  setText(297, u"DRAFT");
  setText(435, u"1234");
  // Stored as 0xFFFFFFFB. Written as an unsigned number it would appear as 4294967291, so "-5" in
  // the header proves that the setting's type is respected.
  setAny(306, (DWORD)-5);
  INT rc = 0;
  std::string text = head(h, printer, &rc);
  // A string is quoted, except the PIN; a type-10 value is signed. The first
  // ABCD attribute fails its condition, so the second one is written.
  EXPECT_NE(text.find("@PJL SET STAMP=\"DRAFT\"\n@PJL SET PIN=1234\n@PJL SET SHIFT=-5\n"
                      "@PJL SET JOBATTR=\"@ABCD=2\"\n@PJL SET JOBATTR=\"@JOAU"),
            std::string::npos)
      << visible(text);
  // An unquoted value cannot open a quote of its own either.
  setText(435, u"1\"2");
  text = head(h, printer, &rc);
  EXPECT_NE(text.find("\n@PJL SET PIN=12\n"), std::string::npos) << visible(text);
  setText(435, u"1234");
  // Once the first passes, the second names the same attribute and is cut.
  set(16, DDMT_SHORT, 2, 2);
  text = head(h, printer, &rc);
  EXPECT_NE(text.find("@PJL SET JOBATTR=\"@ABCD=1\"\n@PJL SET JOBATTR=\"@JOAU"), std::string::npos)
      << visible(text);

  // The same cut in the other dialect: the first "@DUPL=" that passes wins.
  HANDLE mono = install("M28", "ombrm28.ddd", {sample("ombrm28.ddd"), sample("ombrm28x.ddd")});
  CdddHandle* m = open(mono);
  // The duplex setting of 2 is still in the shared blocks, so this model now gives the long-edge
  // command in place of the "OFF" line it writes for simplex.
  text = head(m, mono, &rc);
  EXPECT_NE(text.find("@JOCO=1\n@DUPL=LONG\n@JOAU"), std::string::npos) << visible(text);
}

TEST_F(JobHeaderTest, BookletPlaceholderOffsetIsRecorded) {
  // Adds bit 0x4000000, the booklet count flag, and leaves the PJL bit set, so the wider
  // placeholder is expected.
  HANDLE printer = colourVariant({{"flags: 0x40400", "flags: 0x4040400"}});
  CdddHandle* h = open(printer);
  setAny(321, 2);
  setAny(446, 1);
  setAny(465, 2);
  KovlHeaderParams used{};
  INT rc = 0;
  std::string text = head(h, printer, &rc, &used);
  ASSERT_GT(rc, 0);
  ASSERT_GT(used.dwBookletPlaceholder, 0u);
  // The offset must point at the first blank, not at the line before or after. Whoever fills in
  // the count later relies on it: 38 blanks and then the line feed. The next check confirms that
  // the preceding 24 bytes are the complete resolution line.
  EXPECT_EQ(text.substr(used.dwBookletPlaceholder, 39), std::string(38, ' ') + "\n") << visible(text);
  EXPECT_EQ(text.substr(used.dwBookletPlaceholder - 24, 24), "@PJL SET RESOLUTION=600\n");
}

TEST_F(JobHeaderTest, OwnerModesChooseNameAndKind) {
  HANDLE printer = colourPrinter();
  CdddHandle* h = open(printer);
  // Three different names show which setting the writer read: modes 1 and 4 take bob, mode 6 and
  // the mode made by chooser 2 take carl, and chooser 1 takes dave.
  setText(5121, u"bob");
  setText(5150, u"carl");
  setText(5174, u"dave");
  struct Case {
    DWORD secure, chooser, mode, unknown;  // 5163, 5164/5165, 5127/5178, 5183
    WORD kind;
    const char* owner;  // null: no line
  } cases[] = {
      {0, 0, 1, 0, 3, "bob"},   {0, 0, 4, 0, 4, "bob"},
      {0, 0, 6, 0, 4, "carl"},  {0, 2, 0, 0, 3, "carl"},  // a chooser other than 1 makes mode 5
      {0, 1, 0, 0, 3, "dave"},  {1, 0, 4, 0, 4, "bob"},   // 5163 set: mode 5178, chooser 5165
      {0, 0, 2, 0, 0, nullptr},
  };
  for (const Case& c : cases) {
    // Each case sets the pair of settings that 5163 selects and gives the other mode the value 7
    // as a decoy. For the row {1, 0, 4}, mode 5178 is 4 and 5127 is 7; kind 4 with bob shows that
    // 5178 was used.
    setAny(5163, c.secure);
    setAny(5164, c.secure ? 0 : c.chooser);
    setAny(5165, c.secure ? c.chooser : 0);
    setAny(c.secure ? 5178 : 5127, c.mode);
    setAny(c.secure ? 5127 : 5178, 7);  // the mode that must not be read
    setAny(5183, c.unknown);
    // Cleared before each header so that a kind left over from the previous case cannot satisfy
    // the check.
    g_ownerKind = 0;
    INT rc = 0;
    std::string text = head(h, printer, &rc);
    ASSERT_GT(rc, 0);
    std::string line = std::string("@PJL SET JOBATTR=\"@JOAU=") + (c.owner ? c.owner : "") + "\"\n";
    if (c.owner) {
      EXPECT_NE(text.find(line), std::string::npos) << c.mode << "\n" << visible(text);
      EXPECT_EQ(g_ownerKind, c.kind) << c.mode;
      EXPECT_EQ(g_ownerName, c.owner);
    } else {
      EXPECT_EQ(text.find("@JOAU"), std::string::npos) << visible(text);
    }
  }
  // Chooser 1 with the unknown-user switch: the name is replaced, also in
  // the printer data the header was built from.
  setAny(5163, 0);
  setAny(5164, 1);
  setAny(5183, 1);
  INT rc = 0;
  std::string text = head(h, printer, &rc);
  EXPECT_NE(text.find("@JOAU=UnknownUser\""), std::string::npos) << visible(text);
  // Writing a header can change its input: the replacement name is stored in the setting, so a
  // later header from the same blocks starts from "UnknownUser".
  EXPECT_EQ(textOf(5174), u"UnknownUser");
}

TEST_F(JobHeaderTest, LoginNameOfTheSystemAccountComesFromTheLogonKey) {
  WCHAR name[64];
  ASSERT_TRUE(local_DspGetUserName(name, 64));
  EXPECT_EQ(std::u16string(name), u"alice");
  plat_SetUser("SYSTEM");
  // The system account has no user name of its own to show, so without the logon value the call
  // fails and does not hand out "SYSTEM".
  EXPECT_FALSE(local_DspGetUserName(name, 64));
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyExW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\Winlogon",
                            0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
            ERROR_SUCCESS);
  const char16_t logon[] = u"operator";
  ASSERT_EQ(RegSetValueExW(key, u"DefaultUserName", 0, REG_SZ, (const BYTE*)logon, sizeof logon),
            ERROR_SUCCESS);
  ASSERT_TRUE(local_DspGetUserName(name, 64));
  EXPECT_EQ(std::u16string(name), u"operator");
  // The other spelling checks that the account name is recognised regardless of case.
  plat_SetUser("System");
  HANDLE printer = colourPrinter();
  CdddHandle* h = open(printer);
  INT rc = 0;
  EXPECT_NE(head(h, printer, &rc).find("@LUNA=operator\""), std::string::npos);
  // A logon name the device cannot show, or none at all, is sent as UnknownUser.
  const char16_t bad[] = u"op\x01";
  ASSERT_EQ(RegSetValueExW(key, u"DefaultUserName", 0, REG_SZ, (const BYTE*)bad, sizeof bad), ERROR_SUCCESS);
  EXPECT_NE(head(h, printer, &rc).find("@LUNA=UnknownUser\""), std::string::npos);
  ASSERT_EQ(RegDeleteValueW(key, u"DefaultUserName"), ERROR_SUCCESS);
  EXPECT_NE(head(h, printer, &rc).find("@LUNA=UnknownUser\""), std::string::npos);
  RegCloseKey(key);
}

// ---- Conditions, on records built in memory ---------------------------------------

struct Cond {
  WORD setting;
  // The type the entry claims for its value. It has to agree with the type of the setting,
  // otherwise the evaluation ends in an error and not in false.
  WORD type;
  BYTE op;
  int32_t value;
  // How the entry is tied to the next one: 1 is AND, 2 is OR, and 3 closes a group. When a group
  // fails, the following group is still tried.
  BYTE connector;
};

class ConditionTest : public JobHeaderTest {
 protected:
  // Evaluates one condition list without a device file. The result is positive when the list
  // holds, 0 when it does not, and negative on an error. Both vectors get their full size before
  // the loop because each entry keeps a pointer to its value, which a later reallocation would
  // leave dangling.
  INT check(const std::vector<Cond>& list) {
    values_.assign(list.size(), 0);
    entries_.assign(list.size(), DddConditionItem{});
    for (size_t i = 0; i < list.size(); ++i) {
      values_[i] = list[i].value;
      DddConditionItem& e = entries_[i];
      e.item.bOperator = list[i].op;
      e.item.wSettingID = list[i].setting;
      e.item.value.wType = list[i].type;
      e.item.value.dwSize = list[i].type == DDMT_SHORT || list[i].type == DDMT_WORD ? 2 : 4;
      e.item.value.pValue = &values_[i];
      e.item.value.dwCount = 1;
      e.bConnective = list[i].connector;
    }
    DddKovlCommand rec{};
    rec.hdr.wKind = DDD_CAT_KOVL;
    rec.conditions.wCount = (WORD)list.size();
    rec.conditions.pEntries = entries_.data();
    rec.pCommand = (LPWSTR)u"@X=";
    KovlHeaderParams p = params(nullptr);
    // A fresh state for each call, so no earlier record can influence the result through duplicate
    // suppression.
    KovlCutState cut{};
    return kovlUtil_CheckConditionsOf(&rec, &p, &cut, 0);
  }
  std::vector<int32_t> values_;
  std::vector<DddConditionItem> entries_;
};

TEST_F(ConditionTest, OrBindsTighterAndSkipsTheAlternative) {
  set(16, DDMT_SHORT, 2, 2);
  // Q compares a signed setting as unsigned: evaluating it would fail.
  const Cond P{16, DDMT_SHORT, 1, 2, 2}, Q{16, DDMT_WORD, 1, 9, 1}, R{16, DDMT_SHORT, 2, 5, 3};
  // P is true for the setting value 2, so Q is passed over and its type error never arises; R then
  // holds because 2 differs from 5. The next check shows that Q on its own does fail.
  EXPECT_GT(check({P, Q, R}), 0);
  EXPECT_EQ(check({Q}), KOVL_E_TYPE_MISMATCH);
  // P false: Q is the OR alternative and is evaluated.
  EXPECT_EQ(check({{16, DDMT_SHORT, 1, 3, 2}, Q, R}), KOVL_E_TYPE_MISMATCH);
  // First group fails (AND), the second group holds.
  EXPECT_GT(check({{16, DDMT_SHORT, 1, 2, 1}, {16, DDMT_SHORT, 1, 3, 3}, {16, DDMT_SHORT, 1, 2, 3}}), 0);
  // The same first group without the second: 2 equals 2, but 2 does not equal 3, and with no group
  // left the list is false.
  EXPECT_EQ(check({{16, DDMT_SHORT, 1, 2, 1}, {16, DDMT_SHORT, 1, 3, 3}}), 0);
  EXPECT_GT(check({}), 0);
}

TEST_F(ConditionTest, OperatorsReadSettingAgainstEntry) {
  set(16, DDMT_SHORT, 2, 2);
  struct Case {
    BYTE op;
    int32_t entry;
    INT want;
  } cases[] = {{3, 3, 1},
               {3, 2, 0},
               {4, 2, 1},
               {4, 1, 0},
               {5, 1, 1},
               {5, 2, 0},
               {6, 2, 1},
               {6, 3, 0},
               {1, 2, 1},
               {2, 2, 0},
               {7, 2, 1},
               {12, 3, 0},
               {0, 2, KOVL_E_OPERATOR},
               {9, 2, KOVL_E_OPERATOR},
               {13, 2, KOVL_E_OPERATOR}};
  for (const Case& c : cases) {
    INT r = check({{16, DDMT_SHORT, c.op, c.entry, 3}});
    // Positive results are folded to 1 because the function promises no particular positive value,
    // while 0 and error codes are compared as they are.
    EXPECT_EQ(r > 0 ? 1 : r, c.want) << "operator " << int(c.op) << " entry " << c.entry;
  }
  // Signed comparison at 16 bits: -1 is less than 1.
  set(16, DDMT_SHORT, 2, 0xFFFF);
  // Read as unsigned, the setting would be 65535 and the comparison with 1 would fail.
  EXPECT_GT(check({{16, DDMT_SHORT, 3, 1, 3}}), 0);
}

TEST_F(ConditionTest, FontSettingsGetTheCodesOfTheirType) {
  // Setting 304 holds a whole LOGFONT: it reads, but neither compares nor writes.
  EXPECT_EQ(check({{304, DDMT_LOGFONT, 1, 0, 3}}), KOVL_E_VALUE_TYPE);
  EXPECT_EQ(check({{304, DDMT_BOOL, 1, 0, 3}}), KOVL_E_TYPE_MISMATCH);
  KovlHeaderParams p = params(nullptr);
  char buf[64] = {};
  KovlCursor c{buf, sizeof buf, 0, FALSE};
  EXPECT_EQ(kovlUtil_WriteCommandRefID(u"@F=", 304, &p, &c), KOVL_E_NOT_WRITABLE);
  WORD t;
  DWORD size;
  DWORD_PTR v;
  // The general read hands back a number or a text pointer in one DWORD_PTR. A whole font
  // structure fits neither form, so it is refused here too.
  EXPECT_EQ(kovlUtil_GetValue(304, &p, &t, &size, &v), KOVL_E_ACCESS);
}

// ---- Writers on their own -------------------------------------------------------------

class WriterTest : public JobHeaderTest {
 protected:
  // Calls one writer directly, without the record walk around it. The context holds no device
  // files, so just the writers that can do without them may be run this way. The text is taken
  // from the cursor position and not from the result, which shows what was really left in the
  // buffer.
  std::string run(INT (*f)(KovlWriterContext*, KovlCursor*), DWORD flags, INT* rc) {
    KovlHeaderParams p = params(nullptr);
    p.wBookletSheets = sheets_;
    KovlWriterContext ctx{};
    ctx.pParams = &p;
    ctx.dwFlags = flags;
    char buf[256] = {};
    KovlCursor c{buf, sizeof buf, 0, FALSE};
    *rc = f(&ctx, &c);
    return std::string(buf, c.dwPos);
  }
  std::string runPrefix(INT (*f)(LPCWSTR, KovlWriterContext*, KovlCursor*), DWORD flags, INT* rc,
                        LPCWSTR doc = nullptr) {
    KovlHeaderParams p = params(nullptr);
    p.pDocumentName = doc;
    KovlWriterContext ctx{};
    ctx.pParams = &p;
    ctx.dwFlags = flags;
    char buf[256] = {};
    KovlCursor c{buf, sizeof buf, 0, FALSE};
    *rc = f(u"@P=", &ctx, &c);
    return std::string(buf, c.dwPos);
  }
  WORD sheets_ = 0;
};

TEST_F(WriterTest, BookletPlaceholderOrCount) {
  INT rc;
  // The blanks leave room for the largest count a WORD can hold: with 65535 the PJL form takes 30
  // bytes of the 38 and the short form 11 of the 20.
  EXPECT_EQ(run(local_WriteCommandBKTP, KOVL_FLAG_PJL, &rc), std::string(38, ' '));
  EXPECT_EQ(run(local_WriteCommandBKTP, 0, &rc), std::string(20, ' '));
  sheets_ = 7;
  EXPECT_EQ(run(local_WriteCommandBKTP, KOVL_FLAG_PJL, &rc), "@PJL SET JOBATTR=\"@BKTP=7\"");
  EXPECT_EQ(run(local_WriteCommandBKTP, 0, &rc), "@BKTP=7");
}

TEST_F(WriterTest, InsertPositionsSortedOnce) {
  // An unsorted list with a repeat and two values outside the accepted range. 1 and 10000 are
  // dropped, the second 5 is dropped as a repeat, and 3 and 5 are joined by a colon.
  const WORD values[] = {5, 3, 5, 1, 10000};
  for (WORD i = 0; i < 5; ++i) set(1834 + i, DDMT_WORD, 2, values[i]);
  INT rc;
  EXPECT_EQ(runPrefix(local_WriteCommandInsertPaperPos, 0, &rc), "@P=3:5");
}

TEST_F(WriterTest, DocumentNameLimits) {
  INT rc;
  EXPECT_EQ(runPrefix(local_WriteCommandSecurityDocNameAuto, 0, &rc, u"ABCDEFGHIJKL"), "@P=ABCDEFGHIJKL");
  // One character over the limit leaves the whole line out; the name is not shortened. The result
  // 0 marks this as a regular outcome, so the header goes on. With the double-byte flag the limit
  // is higher and 13 characters pass.
  EXPECT_EQ(runPrefix(local_WriteCommandSecurityDocNameAuto, 0, &rc, u"ABCDEFGHIJKLM"), "");
  EXPECT_EQ(rc, 0);
  EXPECT_EQ(
      runPrefix(local_WriteCommandSecurityDocNameAuto, KOVL_FLAG_DOUBLE_BYTE_NAME, &rc, u"ABCDEFGHIJKLM"),
      "@P=ABCDEFGHIJKLM");
  EXPECT_EQ(runPrefix(local_WriteCommandSecurityDocNameAuto, 0, &rc, u"   "), "");
  EXPECT_EQ(runPrefix(local_WriteCommandSecurityDocNameAuto, 0, &rc, u"a\nb"), "");
}

TEST_F(WriterTest, DelayedPrintTimeMovesToTomorrowOncePassed) {
  // 2026-12-31 23:50 local time (clock in UTC, local offset +60 minutes).
  plat_SetClock(1798761000 - 3600, 60);
  struct Case {
    DWORD hour, minute;
    const char* text;
  } cases[] = {{23, 50, "@P=2026:12:31:23:50"},  // the current minute is today
               {23, 59, "@P=2026:12:31:23:59"},
               {23, 49, "@P=2027:01:01:23:49"},  // a minute earlier is tomorrow, across the year
               {8, 0, "@P=2027:01:01:08:00"}};
  for (const Case& c : cases) {
    setAny(451, c.hour);
    setAny(452, c.minute);
    INT rc;
    EXPECT_EQ(runPrefix(local_WriteCommandPRTM, 0, &rc), c.text) << c.hour << ":" << c.minute;
  }
  // The fixed clock is process-wide and would otherwise stay in force for the tests that follow.
  plat_UseRealClock();
}

TEST_F(WriterTest, InsertTrayPaperOfAUserDefinedPaper) {
  HANDLE printer = colourPrinter();
  FORM_INFO_1W form{};
  form.pName = (LPWSTR)u"User Defined1";
  // Form sizes are in thousandths of a millimetre, so 182000 by 257000 becomes "182:257".
  form.Size = {182000, 257000};
  form.ImageableArea = {0, 0, 182000, 257000};
  ASSERT_TRUE(AddFormW(printer, 1, (LPBYTE)&form));
  // The two orientation settings mostly hold opposite values, so reading the one that belongs to
  // the other tray would swap the sides. Tray 4 with 412 at 2 keeps "182:257", and with 412 at 1
  // it gives "257:182"; tray 264 does the same with 413.
  struct Case {
    DWORD paper, tray, orient412, orient413;
    const char* text;  // null: -610
  } cases[] = {
      {8, 0, 0, 0, "@P=A3"},
      {262, 4, 2, 1, "@P=UNFIXED:182:257"},
      {262, 4, 1, 2, "@P=UNFIXED:257:182"},
      {262, 264, 1, 2, "@P=UNFIXED:182:257"},
      {262, 264, 2, 1, "@P=UNFIXED:257:182"},
      {262, 1, 2, 2, nullptr},  // the insert sheet's tray has no orientation
      {263, 4, 2, 2, nullptr},  // no form of that paper's name
      {999, 4, 2, 2, nullptr},  // not in the table and not user-defined
  };
  for (const Case& c : cases) {
    setAny(410, c.paper);
    setAny(409, c.tray);
    setAny(412, c.orient412);
    setAny(413, c.orient413);
    KovlHeaderParams p = params(printer);
    KovlWriterContext ctx{};
    ctx.pParams = &p;
    char buf[64] = {};
    KovlCursor cur{buf, sizeof buf, 0, FALSE};
    INT rc = local_WriteCommandInsertTrayPaper(u"@P=", 410, &ctx, &cur);
    if (c.text) {
      EXPECT_EQ(std::string(buf, cur.dwPos), c.text) << c.paper;
      EXPECT_EQ(rc, (INT)std::strlen(c.text));
    } else {
      EXPECT_EQ(rc, KOVL_E_UNDETERMINED) << c.paper << " " << c.tray;
    }
  }
}

TEST(JobHeaderText, DoubleByteNamesCutOnWholeCharacters) {
  // 23 single bytes then a double-byte character: the cut at 24 keeps 23.
  std::string name(23, 'a');
  // One character of two bytes, which brings the name to 25 bytes. A plain cut at 24 would leave
  // its first byte alone at the end.
  name += "\x82\xa0";
  EXPECT_EQ(kovlUtil_IsStr(name.c_str(), TRUE), 1);
  EXPECT_EQ(kovlUtil_IsStr(name.c_str(), FALSE), 0);
  EXPECT_EQ(kovlUtil_CutStr(name.c_str(), 24), 23);
  EXPECT_EQ(kovlUtil_CutStr(name.c_str(), 25), 25);
  // A double-byte blank followed by an ordinary space still counts as blank, so a name made of
  // such characters is refused like an empty one.
  EXPECT_EQ(kovlUtil_IsStr("\x81\x40 ", TRUE), 0);
  EXPECT_EQ(kovlUtil_IsStr("", TRUE), 0);
}

}  // namespace
