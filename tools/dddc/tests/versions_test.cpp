// Format versions: the fields each version adds, and descriptions that a
// version (or the format itself) cannot carry, refused with the record named.
#include <gtest/gtest.h>

#include "dddc.h"
#include "test_reader.h"

using dddc::Bytes;

namespace {

// Builds a whole description from a file section and the given sections. The body must start at
// the left margin because its keys stand beside "file"; an empty body leaves the file section
// alone. The format is inserted as written, so a case can also give a version that the compiler
// refuses.
std::string describe(const std::string& format, const std::string& body) {
  return "file: {name: V.DDD, version: \"V:1.0.0\", format: " + format + ", model: V}\n" + body;
}

// The tray lists paper 9, so the paper has to be described too or the compiler refuses the tray.
// The lengths of both names count in the expected record sizes below: "T" takes 4 bytes and "A4"
// takes 5, each with a 2-byte length and a NUL.
const char* kTrayAndPaper = R"(
papers:
  - {id: 9, name: A4, size: [2100, 2970], imageable: [2000, 2900]}
input_trays:
  - {id: 1, name: T, size: [2100, 2970], papers: [9]}
)";

}  // namespace

TEST(Versions, TrayAndPaperFieldsFollowTheFormat) {
  struct Case {
    const char* format;
    // Lengths of the record bodies, without the 6-byte frame of length and ID that bodyOf leaves
    // out.
    size_t trayLength, paperLength;
  };
  // tray: name 4, size 2, source 2, two one-entry lists 16 (+1 duplex from 0x200, +2 empty second from 0x400)
  // paper: name 5, byte 1, three sizes 6, two words 4 (+3 duplex fields from 0x200, +2 flag from 0x500)
  for (const Case& c : {Case{"0x100", 24, 16}, Case{"0x1FF", 24, 16}, Case{"0x200", 25, 19},
                        Case{"0x400", 27, 19}, Case{"0x500", 27, 21}, Case{"0x1000", 27, 21}}) {
    Bytes b = dddc::compileText(describe(c.format, kTrayAndPaper)).primary;
    // For the tray, 4 + 2 + 2 + 16 gives 24 bytes at 0x100, 25 with the duplex byte and 27 with
    // the empty second name. The paper goes from 5 + 1 + 6 + 4 = 16 to 19 and then 21. Format
    // 0x1FF still gives the 0x100 sizes, which shows that a field starts exactly at its version.
    EXPECT_EQ(ddt::bodyOf(b, 5, 1).size(), c.trayLength) << c.format;
    EXPECT_EQ(ddt::bodyOf(b, 10, 9).size(), c.paperLength) << c.format;
    // The format version is stored high byte first, unlike the low-byte-first numbers that u16 and
    // u32 read: 0x1FF is 00 00 01 FF. The cast keeps the shift by 24 out of signed arithmetic.
    uint32_t stored = (uint32_t(b[92]) << 24) | (b[93] << 16) | (b[94] << 8) | b[95];
    EXPECT_EQ(stored, std::stoul(c.format, nullptr, 16));
  }
}

TEST(Versions, PaperWithoutDuplexRangeWritesZero) {
  Bytes b = dddc::compileText(describe("0x200", kTrayAndPaper)).primary;
  Bytes p = ddt::bodyOf(b, 10, 9);
  // At 0x200 the duplex fields are the last 3 of the paper's 19 bytes, one byte and a 16-bit size.
  // From 0x500 the flag follows them, so this slice works only for the lower formats.
  EXPECT_EQ(ddt::hex(Bytes(p.end() - 3, p.end())), "01 00 00");  // duplex available, no duplex size
}

TEST(Versions, RefusalsNameTheRecord) {
  struct Case {
    const char* format;
    const char* body;
    // Matched as a substring, so a case may give just the telling part. Records with a name are
    // quoted by it, others by their position from 1, as in "job command 1".
    const char* expected;  // part of the message
  };
  // The cases about a missing field or record kind use a format below the one that adds it, such
  // as 0x300 for a tray's second name, which needs 0x400. The later ones, apart from 0x2000, use
  // 0x400, so that the fault under test and not the version causes the refusal. A new case should
  // contain a single fault, since compiling ends at the error that is thrown.
  const Case cases[] = {
      {"0x300",
       "papers: [{id: 9, name: A4, size: [1, 1], imageable: [1, 1]}]\n"
       "input_trays: [{id: 1, name: Upper, size: [1, 1], papers: [9], second: U}]",
       "input tray \"Upper\": no second below format version 0x400"},
      {"0x100", "papers: [{id: 9, name: A4, size: [1, 1], imageable: [1, 1], duplex: 1}]",
       "paper \"A4\": no duplex below format version 0x200"},
      {"0x400", "papers: [{id: 9, name: A4, size: [1, 1], imageable: [1, 1], flag: 1}]",
       "paper \"A4\": no flag below format version 0x500"},
      {"0x100", "paper_types: [{id: 1, name: Plain}]",
       "paper types: no paper-type records below format version 0x200"},
      {"0x200", "favourites: [{name: F}]", "favourites: no favourite records below format version 0x300"},
      {"0x400", "job_commands: [{command: \"@X=\", argument: A, flag: 1}]",
       "job command 1: no flag below format version 0x500"},
      {"0x500", "settings: {s: {id: 300, type: u16}}\ndevice_queries: [{setting: s, flag: 1}]",
       "device query 1: no flag below format version 0x1000"},
      {"0x300", "options: [{setting: 300, type: u16, name: O, second: S}]",
       "option \"O\": no second below format version 0x400"},
      {"0x300", "fonts: [{name: F, extensions: [], qfm: {widths: 1}}]",
       "font \"F\": no extensions below format version 0x400"},
      {"0x2000", "", "only the format versions 0x100 to 0x1000"},
      {"0x400", "options: [{setting: 300, type: u16, name: O, default: 3, items: [{name: a, value: 1}]}]",
       "option \"O\": default item 3 is beyond its 1 items"},
      {"0x400", "options: [{setting: 300, name: O}]",
       "option \"O\": the value type of setting 300 is not known"},
      {"0x400", "options: [{setting: 276, type: u16, name: O}]",
       "option \"O\": setting 276 shares the record"},
      {"0x400", "options: [{setting: 300, type: u16, name: O, items: [{name: a, value: 1, colour: 2}]}]",
       "option \"O\" item 1 \"a\": unknown field \"colour\""},
      {"0x400", "options: [{setting: 300, type: u8, name: O, items: [{name: a, value: 256}]}]",
       "option \"O\" item 1 \"a\", value: 256 is outside 0..255"},
      {"0x400",
       "options: [{setting: 300, type: u16, name: O, items: [{name: a, value: 1, ref: {paper: 9}}]}]",
       "option \"O\" item 1: refers to paper 9, which is not described"},
      {"0x400", "input_trays: [{id: 1, name: T, size: [1, 1], papers: [9]}]",
       "input tray \"T\": paper 9 is not described"},
      {"0x400", "papers: [{id: 9, name: \"\xE3\x81\x82\", size: [1, 1], imageable: [1, 1]}]",
       "has no place in the ANSI code page 1252"},
      {"0x400", "settings: {s: {id: 300, type: u16}}\nconstraints: [{item: {setting: s, value: 1}}]",
       "constraints rule 1: setting 300 has no option to list the rule"},
      {"0x400",
       "settings: {s: {id: 300, type: u16}}\noptions: [{setting: s, name: O, items: [{name: a, value: 1}]}]\n"
       "constraints: [{key: k, item: {setting: s, value: 7}}]",
       "constraints rule 1 (k): no item of option \"O\" matches the rule item"},
      {"0x400",
       "settings: {s: {id: 300, type: u32}}\ndevice_queries: [{setting: s, values: [{type: block, value: [1, "
       "2, 3, 4, 5]}]}]",
       "device query 1, value: a typed value of more than 4 bytes cannot be kept"},
      {"0x400",
       "settings: {s: {id: 300, type: u16}}\nfavourites: [{name: F, settings: [{setting: s, value: [1, "
       "2]}]}]",
       "favourite \"F\", setting 1: a favourite value must fit in 4 bytes or be a string"},
      {"0x400", "job_commands: [{command: \"@X=\"}]",
       "job command 1: a command without a setting needs an argument"},
      {"0x400", "printer_info: {string_libraries: [{library: 1, id: 2}]}",
       "printer info item 38 (string_libraries): library names must be plain text"},
      {"0x400", "printer_info: {colour: 2}", "printer_info: unknown item \"colour\""},
      {"0x400", "trays: []", "description: unknown section \"trays\""},
      {"0x400", "options: [{setting: 300, type: float, name: O, items: [{name: a, value: 1.5x}]}]",
       "option \"O\" item 1 \"a\", value: \"1.5x\" is not a number"},
      {"0x400", "paper_types: [{id: 1, name: A}, {id: 1, name: B}]",
       "paper types: two records have the ID 1"},
      {"0x400", "options: [{setting: 300, type: u16, name: O, items: [{name: a, value: 1, icon: 4}]}]",
       "option items record 1: icon 4 is not described"},
      {"0x400", "options: [{setting: 300, type: u16, name: O, icon: nope}]",
       "option \"O\", icon: \"nope\" is not a number"},
      {"0x400", "printer_info: {logo_image: 3}",
       "printer info item 1 (logo_image): image 3 is not described"},
  };
  for (const Case& c : cases) {
    try {
      dddc::compileText(describe(c.format, c.body));
      // Reached only when compileText throws nothing. The failure is not fatal, so the remaining
      // cases still run, and the body is printed to tell which one was accepted. An exception of
      // another type is not caught here and ends the test as a failure.
      ADD_FAILURE() << "accepted: " << c.body;
    } catch (const dddc::CompileError& e) {
      // The wording of the compiler's messages is part of what is tested, so changing a message
      // means changing its entry in the table.
      EXPECT_NE(std::string(e.what()).find(c.expected), std::string::npos)
          << "message: " << e.what() << "\nexpected: " << c.expected;
    }
  }
}

TEST(Versions, VersionTextMustParse) {
  // In order: only two numbers, no colon after the name, a first number above 255, a third above
  // 65535, and no numbers at all.
  for (const char* v : {"V:1.2", "V1.2.3", "V:256.0.0", "V:1.2.65536", "V:"}) {
    // The file section is written out here because describe() has a fixed version text.
    std::string d = std::string("file: {name: V.DDD, version: \"") + v + "\", format: 0x400, model: V}\n";
    EXPECT_THROW(dddc::compileText(d), dddc::CompileError) << v;
  }
  // The largest accepted numbers, 255, 255 and 65535, with dashes in place of dots and a name
  // longer than one letter.
  EXPECT_NO_THROW(
      dddc::compileText("file: {name: V.DDD, version: \"Ver:255-255-65535\", format: 0x400, model: V}\n"));
}
