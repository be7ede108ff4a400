// Golden bytes of small compiled files: header, printer info, category table
// and one record of every kind with its lists and entries.
#include <gtest/gtest.h>

#include "dddc.h"
#include "test_reader.h"

using dddc::Bytes;
using ddt::hex;

namespace {

const char* kHeaderOnly = R"(
file: {name: T.DDD, version: "T:1.2.3", format: 0x500, model: Test model, companion: T2.DDD}
)";

// Printer info with every item empty: 103 bytes after item 0.
constexpr uint32_t kEmptyInfo = 103;

}  // namespace

TEST(Layout, HeaderOfFormat0x500File) {
  dddc::CompiledPair p = dddc::compileText(kHeaderOnly);
  const Bytes& b = p.primary;
  ASSERT_GE(b.size(), 228u);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(&b[0])), "T.DDD");
  for (size_t i = 5; i < 64; ++i) ASSERT_EQ(b[i], 0) << i;
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(&b[64])), "T:1.2.3");
  EXPECT_EQ(hex(Bytes(b.begin() + 88, b.begin() + 96)),
            "00 00 00 00 00 00 05 00");  // reserved, then big-endian 0x500
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(&b[96])), "Test model");
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(&b[160])), "T2.DDD");
  EXPECT_EQ(b[223], 0);
  EXPECT_EQ(ddt::u32(b, 224), kEmptyInfo);
  // The companion names no companion and has the same printer info.
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(&p.companion[0])), "T2.DDD");
  EXPECT_EQ(p.companion[160], 0);
  EXPECT_EQ(Bytes(p.companion.begin() + 224, p.companion.begin() + 228 + kEmptyInfo),
            Bytes(b.begin() + 224, b.begin() + 228 + kEmptyInfo));
}

TEST(Layout, CategoryTableInFixedOrderWithEmptyTables) {
  Bytes b = dddc::compileText(kHeaderOnly).primary;
  size_t ct = 228 + kEmptyInfo;
  EXPECT_EQ(ddt::u32(b, ct), 2u + 21 * 7);
  EXPECT_EQ(ddt::u16(b, ct + 4), 21u);
  const int order[] = {3, 4, 5, 6, 17, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 18, 19, 20, 21, 22, 23};
  uint32_t next = static_cast<uint32_t>(ct + 6 + 21 * 7);
  for (int i = 0; i < 21; ++i) {
    size_t e = ct + 6 + 7 * i;
    EXPECT_EQ(b[e], 2);
    EXPECT_EQ(ddt::u16(b, e + 1), static_cast<uint32_t>(order[i]));
    EXPECT_EQ(ddt::u32(b, e + 3), next) << "category " << order[i];
    EXPECT_EQ(hex(Bytes(b.begin() + next, b.begin() + next + 6)), "02 00 00 00 00 00");  // length 2, count 0
    next += 6;
  }
  EXPECT_EQ(b.size(), next);
}

TEST(Layout, PrinterInfoItemsInTheirElementForms) {
  Bytes b = dddc::compileText(R"(
file: {name: T.DDD, version: "T:1.0.0", format: 0x100, model: M}
printer_info:
  logo_image: 7
  header_buffer_size: 0x01020304
  item3: [0x0A0B]
  max_copies: 999
  color: 2
  color_profile: HI
  item14: [1, 2]
  flags: 0x40000
  string_libraries: [HI, A]
  item42: [5]
images: [{id: 7, bitmap: {width: 1, height: 1}}]
)")
                .primary;
  // item 1 u16, item 2 u32, item 3 count + u16, item 4 u16, item 5 u8
  EXPECT_EQ(hex(Bytes(b.begin() + 228, b.begin() + 241)), "07 00 04 03 02 01 01 00 0B 0A E7 03 02");
  // items 6-12: 4+1+4+4+2+4+4 zero bytes, then item 13 the stored "HI", item 14 count 2 and two bytes
  size_t at = 241 + 23;
  EXPECT_EQ(hex(Bytes(b.begin() + at, b.begin() + at + 9)), "03 00 B7 B6 FF 02 00 01 02");
  // item 26 after 15 (4), 16 (2), 17-22 (6 empty texts), 23 (1), 24, 25 (2 + 2)
  at += 9 + 4 + 2 + 12 + 1 + 4;
  EXPECT_EQ(ddt::u32(b, at), 0x40000u);
  // item 38: count 2, "HI", "A"; then 39-41 empty, 42 count 1 and a u32
  at += 16 + 2 + 2 + 2 + 2 + 2 + 2 + 2 + 2;  // 26-29, 30-37
  EXPECT_EQ(hex(Bytes(b.begin() + at, b.begin() + at + 10)), "02 00 03 00 B7 B6 FF 02 00 BE");
  at += 11;
  EXPECT_EQ(hex(Bytes(b.begin() + at, b.begin() + at + 12)), "00 00 00 00 00 00 01 00 05 00 00 00");
  EXPECT_EQ(ddt::categoryTable(b), at + 12);
}

namespace {

const char* kSmall = R"(
file: {name: S.DDD, version: "S:1.0.0", format: 0x1000, model: Small}
settings:
  paper: {id: 8, type: i16}
  duplex: {id: 16, type: i16}
  flag: {id: 0x1007, type: bool}
  text: {id: 297, type: str}
papers:
  - {id: 9, name: A4, size: [2100, 2970], imageable: [2016, 2886], margins: [[42, 42], [42, 42]],
     media_size: 2, arg2: 0x1234, byte: 5, duplex: 2, duplex_size: {min: [1480, 2100], max: [2970, 4200]}, flag: 3}
input_trays:
  - {id: 1, name: T1, size: [2100, 2970], media_source: 4, papers: [9], feeds: [2], duplex: 1, second: X}
images:
  - {key: pic, format: 2, words: [3, 4], bitmap: {width: 1, height: 1, color: [1, 2, 3]}}
icons:
  - {key: ic, bitmap: {width: 1, height: 1, color: [255, 0, 0]}}
options:
  - setting: duplex
    name: D
    method: 3
    default: 2
    icon: ic
    second: S
    items:
      - {name: "1", value: 1}
      - {name: "2", value: 2, ref: {paper: 9}, size: [2100, 2970], icon: ic}
  - setting: flag
    name: F
    default: 1
    items:
      - {name: N, value: 0}
constraints:
  - item: {setting: duplex, value: [2, 3]}
    action: 2
    skip_when_sweeping: true
    size_check: 4
    message: HI
    conditions: [{setting: paper, value: 11, connect: 2}, {setting: flag, op: "!=", value: 1}]
    solutions: [{setting: duplex, value: 1}]
requirements:
  - item: {setting: flag, value: 1}
    attach: [{setting: duplex, item: "1"}]
image_conditions:
  - {conditions: [], x: 10, y: 20, image: pic}
job_commands:
  - {setting: duplex, command: "@D=", flag: 1}
favourites:
  - name: HI
    settings: [{setting: duplex, value: 2}, {setting: text, value: A}]
device_queries:
  - {target: 3, setting: flag, kind: 1, flag: 0x80, index: 2, queries: [HI], values: [{type: u16, value: 7}, {type: str, value: A}]}
tray_indexes:
  - conditions: [{setting: flag, value: 1}]
    map: [{word: 1, tray: 1, index: 3}]
)";

class SmallFile : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { file_ = new Bytes(dddc::compileText(kSmall).primary); }
  static void TearDownTestSuite() { delete file_; }
  static const Bytes& b() { return *file_; }
  static Bytes* file_;
};
Bytes* SmallFile::file_ = nullptr;

}  // namespace

TEST_F(SmallFile, SizeRecordsArePointPairsNumberedFromOne) {
  // paper, imageable, margins, duplex range, tray size (shared with the paper), item size (shared)
  auto t = ddt::table(b(), 17);
  ASSERT_EQ(t.size(), 4u);
  EXPECT_EQ(hex(ddt::body(b(), t[0])), "34 08 9A 0B 34 08 9A 0B");  // 2100 x 2970 twice
  EXPECT_EQ(hex(ddt::body(b(), t[2])), "2A 00 2A 00 2A 00 2A 00");
  EXPECT_EQ(hex(ddt::body(b(), t[3])), "C8 05 34 08 9A 0B 68 10");  // min 1480 x 2100, max 2970 x 4200
  for (size_t i = 0; i < t.size(); ++i) EXPECT_EQ(t[i].id, i + 1);
}

TEST_F(SmallFile, PaperRecordWithDuplexFieldsAndFlag) {
  EXPECT_EQ(hex(ddt::bodyOf(b(), 10, 9)),
            "03 00 BE CB FF "        // name "A4"
            "05 01 00 02 00 03 00 "  // byte, size, imageable, margins
            "02 00 34 12 "           // media size, second argument
            "02 04 00 03 00");       // duplex, duplex size, flag
}

TEST_F(SmallFile, TrayRecordWithIdListsDuplexAndSecondText) {
  EXPECT_EQ(hex(ddt::bodyOf(b(), 5, 1)),
            "03 00 AB CE FF 01 00 04 00 "  // "T1", size 1, media source 4
            "04 00 00 00 01 00 09 00 "     // papers: length 4, count 1, ID 9
            "04 00 00 00 01 00 02 00 "     // feeds
            "01 02 00 A7 FF");             // duplex, second "X"
}

TEST_F(SmallFile, OptionRecordListsItemsRulesIconAndSecondText) {
  EXPECT_EQ(hex(ddt::bodyOf(b(), 4, 16)),
            "02 00 BB FF 03 02 00 00 00 "     // "D", method 3, default 2, no size
            "06 00 00 00 02 00 01 00 02 00 "  // items 1, 2
            "02 00 00 00 00 00 "              // constraints: none on the option
            "02 00 00 00 00 00 "              // requirements: none
            "01 00 02 00 AC FF");             // icon 1, second "S"
}

TEST_F(SmallFile, OptionItemsAreNumberedByPositionAndCarryValues) {
  auto t = ddt::table(b(), 14);
  ASSERT_EQ(t.size(), 2u);
  EXPECT_EQ(t[0].id, 1);
  EXPECT_EQ(t[1].id, 2);
  // item "1": requirement 1 attached explicitly; value i16 1
  EXPECT_EQ(hex(ddt::body(b(), t[0])),
            "02 00 CE FF 00 00 00 00 00 00 "              // name, no reference, no size
            "02 00 00 00 00 00 04 00 00 00 01 00 01 00 "  // constraints none, requirements [1]
            "02 02 00 01 00 00 00");                      // value {type 2, size 2, 1}, icon 0
  // item "2": referenced paper 9, size 1, constraint 1 (its value is among 2, 3)
  EXPECT_EQ(hex(ddt::body(b(), t[1])),
            "02 00 CD FF 0A 00 09 00 01 00 "
            "04 00 00 00 01 00 01 00 02 00 00 00 00 00 "
            "02 02 00 02 00 01 00");
  // the bool option is a printer-data option: category 3, its item in 13
  EXPECT_EQ(ddt::table(b(), 3).size(), 1u);
  EXPECT_EQ(hex(ddt::bodyOf(b(), 13, 1)),
            "02 00 B1 FF 00 00 00 00 00 00 02 00 00 00 00 00 02 00 00 00 00 00 01 01 00 00 00 00");
}

TEST_F(SmallFile, ConstraintWithItemConditionsSolutionsAndGroupedValues) {
  EXPECT_EQ(hex(ddt::bodyOf(b(), 7, 1)),
            "00 00 01 10 00 80 02 00 01 00 "     // item: number 0, op 1, setting 16, group reference 1
            "02 12 "                             // action 2 | 0x200 | size check 4 << 10
            "03 00 B7 B6 FF "                    // message "HI"
            "17 00 00 00 02 00 "                 // conditions: length 23, count 2
            "01 00 01 08 00 02 02 00 0B 00 02 "  // paper == 11, OR
            "02 00 02 07 10 01 01 00 01 03 "     // flag != 1, end of chain
            "0C 00 00 00 01 00 01 00 01 10 00 02 02 00 01 00");  // solutions: duplex = 1
  // the group: WORD, type i16, element size 2, skipped length, count 2, 2 and 3
  EXPECT_EQ(hex(ddt::bodyOf(b(), 20, 1)), "00 00 02 02 00 06 00 00 00 02 00 02 00 03 00");
}

TEST_F(SmallFile, RequirementAndImageCondition) {
  EXPECT_EQ(hex(ddt::bodyOf(b(), 8, 1)),
            "00 00 01 07 10 01 01 00 01 "  // flag == 1 (one byte whatever the type's width)
            "01 00 00 00 02 00 00 00 00 00 02 00 00 00 00 00");  // action 1, no message, no lists
  EXPECT_EQ(hex(ddt::bodyOf(b(), 9, 1)),
            "02 00 00 00 00 00 0A 00 14 00 01 00");  // no conditions; x, y, image 1
}

TEST_F(SmallFile, ImageAndIconCarryBitmaps) {
  Bytes img = ddt::bodyOf(b(), 12, 1);
  ASSERT_GE(img.size(), 11u + 58u);
  EXPECT_EQ(hex(Bytes(img.begin(), img.begin() + 11)),
            "02 03 00 04 00 00 00 3A 00 00 00");  // 14 + 40 + 4 bytes
  EXPECT_EQ(img[11], 'B');
  EXPECT_EQ(hex(Bytes(img.end() - 4, img.end())), "03 02 01 00");  // one pixel blue, green, red, padded
  Bytes icon = ddt::bodyOf(b(), 18, 1);
  EXPECT_EQ(hex(Bytes(icon.begin(), icon.begin() + 6)), "2C 00 28 00 00 00");  // 44 bytes: header and one row
}

TEST_F(SmallFile, JobCommandFavouriteDeviceQueryAndTrayIndex) {
  EXPECT_EQ(hex(ddt::bodyOf(b(), 15, 1)), "10 00 02 00 00 00 00 00 04 00 BF BB C2 FF 00 00 01 00");
  EXPECT_EQ(hex(ddt::bodyOf(b(), 21, 1)),
            "03 00 B7 B6 FF 10 00 00 00 02 00 "
            "10 00 02 02 00 02 00 "   // duplex = 2
            "29 01 06 02 00 BE FF");  // setting 297 = "A"
  EXPECT_EQ(hex(ddt::bodyOf(b(), 22, 1)),
            "03 00 07 10 01 04 00 01 80 00 02 00 "  // target, setting, bool, size 4, kind 1, flag, index
            "07 00 00 00 01 00 03 00 B7 B6 FF "     // query strings (kind 520)
            "0C 00 00 00 02 00 03 02 00 07 00 06 02 00 BE FF");  // typed values (kind 527)
  EXPECT_EQ(hex(ddt::bodyOf(b(), 23, 1)),
            "0C 00 00 00 01 00 01 00 01 07 10 01 01 00 01 03 "
            "08 00 00 00 01 00 01 00 01 00 03 00");  // map entry {1, tray 1, index 3}
}

TEST(Layout, EveryRecordLiesWhereItsEntrySays) {
  dddc::CompiledPair p = dddc::compileText(kSmall);
  for (int cat : dddc::kCategoryOrder)
    for (const auto& e : ddt::table(p.primary, cat)) {
      EXPECT_EQ(e.file, 2);
      ddt::body(p.primary, e);
    }
}

TEST(Layout, FontRecordWithNameListsMetricsAndExtensions) {
  Bytes b = dddc::compileText(R"(
file: {name: F.DDD, version: "F:1.0.0", format: 0x400, model: F}
fonts:
  - name: C
    device_name: D
    substitutes: [A, HI]
    names: []
    flag: 5
    extensions: [{type: str, value: "X"}, {type: u16, value: 590}]
    qfm: {face: CF, font_id: "1A", first_char: 65, last_char: 66, widths: [600, 610], weight: 700}
)")
                .primary;
  Bytes f = ddt::bodyOf(b, 11, 1);
  // names, list A: count 2, lengths 2 and 3, then the two stored texts; list B empty; nothing skipped
  EXPECT_EQ(hex(Bytes(f.begin(), f.begin() + 23)),
            "02 00 BC FF 02 00 BB FF 02 00 02 00 03 00 BE FF B7 B6 FF 00 00 00 00");
  uint32_t q = ddt::u32(f, 23);
  Bytes qfm(f.begin() + 27, f.begin() + 27 + q);
  EXPECT_EQ(ddt::u32(qfm, 2), q);  // the block's head holds its size
  EXPECT_EQ(ddt::u16(qfm, 23), 700u);
  EXPECT_EQ(qfm[35], 65);
  EXPECT_EQ(qfm[36], 66);
  uint32_t names = 6 + ddt::u32(qfm, 45), widths = 6 + ddt::u32(qfm, 63), id = 6 + ddt::u32(qfm, 79);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(&qfm[names])), "CF");
  EXPECT_EQ(ddt::u16(qfm, widths), 600u);
  EXPECT_EQ(ddt::u16(qfm, widths + 2), 610u);
  EXPECT_EQ(6 + ddt::u16(qfm, 57), widths);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(&qfm[id])), "1A");
  // flag, then two extension values
  EXPECT_EQ(hex(Bytes(f.begin() + 27 + q, f.end())), "05 00 02 00 06 02 00 A7 FF 03 02 00 4E 02");
}

TEST(Layout, CompanionHoldsItsOptionsAndMirrorsTheItemTables) {
  dddc::CompiledPair p = dddc::compileText(R"(
file: {name: P.DDD, version: "P:1.0.0", format: 0x400, model: P, companion: C.DDD}
settings: {a: {id: 300, type: u16}, b: {id: 0x1003, type: bool}}
options:
  - {setting: a, name: A, default: 1, items: [{name: x, value: 1}, {name: y, value: [2, 3]}]}
  - {setting: b, name: B, default: 1, companion: true, items: [{name: off, value: 0}]}
  - {setting: 301, type: u16, name: C, default: 1, companion: true, items: [{name: z, value: [4, 5]}]}
)");
  ASSERT_FALSE(p.companion.empty());
  EXPECT_EQ(p.companionName, "C.DDD");
  auto opts = ddt::table(p.primary, 4);
  ASSERT_EQ(opts.size(), 2u);
  EXPECT_EQ(opts[0].file, 2);
  EXPECT_EQ(opts[1].file, 1);
  EXPECT_EQ(ddt::body(p.companion, opts[1])[0], 2);  // found at its offset in the companion
  auto pi = ddt::table(p.primary, 14), ci = ddt::table(p.companion, 14);
  ASSERT_EQ(pi.size(), 3u);
  ASSERT_EQ(ci.size(), 3u);
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(pi[i].id, i + 1);
    EXPECT_EQ(ci[i].id, pi[i].id);
    EXPECT_EQ(ci[i].file, pi[i].file);
    EXPECT_EQ(ci[i].offset, pi[i].offset);
  }
  EXPECT_EQ(pi[2].file, 1);
  // each file's grouped values are its own: item y's group in the primary, item z's in the companion
  EXPECT_EQ(ddt::table(p.primary, 20).size(), 1u);
  auto cg = ddt::table(p.companion, 20);
  ASSERT_EQ(cg.size(), 1u);
  EXPECT_EQ(cg[0].file, 1);
  Bytes group = ddt::body(p.companion, cg[0]);
  EXPECT_EQ(hex(Bytes(group.end() - 4, group.end())), "04 00 05 00");
  // the companion's option table lists only what it holds
  EXPECT_EQ(ddt::table(p.companion, 4).size(), 1u);
  EXPECT_EQ(ddt::table(p.companion, 3).size(), 1u);
}

TEST(Layout, ValuesOfEveryTypeInTheirFileForm) {
  // one option per value type; the item's value is the last field before the icon
  struct Case {
    const char* type;
    const char* value;
    const char* bytes;  // type, size, data
  };
  const Case cases[] = {
      {"bool", "1", "01 01 00 01"},
      {"i16", "-2", "02 02 00 FE FF"},
      {"u16", "0xFFFF", "03 02 00 FF FF"},
      {"i32", "-1", "04 04 00 FF FF FF FF"},
      {"u32", "0x02010000", "05 04 00 00 00 01 02"},
      {"str", "HI", "06 03 00 B7 B6 FF"},
      {"str", "\"\"", "06 01 00 FF"},
      {"float", "1.0", "07 04 00 00 00 80 3F"},
      {"u8", "255", "08 01 00 FF"},
      {"block", "[1, 2, 3]", "09 03 00 01 02 03"},
      {"s32", "-70000", "0A 04 00 90 EE FE FF"},
      {"u16", "[7, 8]", "80 02 00 01 00"},  // a list: reference to group 1
  };
  for (const Case& c : cases) {
    std::string d = std::string("file: {name: V.DDD, version: \"V:1.0.0\", format: 0x400, model: V}\n") +
                    "options: [{setting: 300, type: " + c.type +
                    ", name: O, items: [{name: a, value: " + c.value + "}]}]\n";
    Bytes b = dddc::compileText(d).primary;
    Bytes item = ddt::bodyOf(b, 14, 1);
    std::string want = std::string(c.bytes) + " 00 00";
    std::string got = hex(item);
    EXPECT_EQ(got.substr(got.size() - want.size()), want) << c.type << " " << c.value;
  }
}
