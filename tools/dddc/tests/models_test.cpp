// The sample models: the files in build/share are the compiled descriptions,
// every table entry leads to its record, the value types agree with the
// setting layout tables, the dump gives back what the descriptions say, and
// the demo printer's defaults print directly.
#include <gtest/gtest.h>
#include <yaml-cpp/yaml.h>

#include <fstream>
#include <functional>
#include <sstream>

#include "dddc.h"
#include "settings/ddm_layout.h"
#include "test_reader.h"

using dddc::Bytes;

namespace {

std::string sourcePath(const std::string& rel) { return std::string(OMBR_SOURCE_DIR) + "/" + rel; }

Bytes readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  EXPECT_TRUE(in) << path;
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

struct Model {
  const char* description;
  const char* primary;
  const char* companion;
};

const Model kModels[] = {{"models/ombrc35.yaml", "ombrc35.ddd", nullptr},
                         {"models/ombrm28.yaml", "ombrm28.ddd", "ombrm28x.ddd"}};

// The value of an option's default item, as the defaults code finds it:
// default item number, then that item's ID, then the item record's value.
Bytes defaultValue(const Bytes& primary, const Bytes& companion, uint16_t setting) {
  int cat = (setting >= 0x1001 && setting <= 0x110A) ? 3 : 4;
  for (const auto& e : ddt::table(primary, cat)) {
    if (e.id != setting) continue;
    const Bytes& holder = e.file == 2 ? primary : companion;
    Bytes o = ddt::body(holder, e);
    size_t p = 2 + ddt::u16(o, 0);
    uint32_t def = ddt::u16(o, p + 1);
    uint32_t count = ddt::u16(o, p + 9);
    EXPECT_GE(def, 1u);
    EXPECT_LE(def, count);
    uint16_t itemId = static_cast<uint16_t>(ddt::u16(o, p + 11 + 2 * (def - 1)));
    Bytes it = ddt::bodyOf(holder, cat == 3 ? 13 : 14, itemId);
    size_t q = 2 + ddt::u16(it, 0) + 6;
    q += 4 + ddt::u32(it, q);  // constraint list
    q += 4 + ddt::u32(it, q);  // requirement list
    uint32_t size = ddt::u16(it, q + 1);
    return Bytes(it.begin() + q + 3, it.begin() + q + 3 + size);
  }
  ADD_FAILURE() << "no option " << setting;
  return {};
}

std::string out_font_ids(const Bytes& primary) {
  std::ostringstream out;
  dddc::dump(primary, {}, out);
  return out.str();
}

}  // namespace

TEST(Models, BuildShareHoldsTheCompiledDescriptions) {
  for (const Model& m : kModels) {
    dddc::CompiledPair p = dddc::compileFile(sourcePath(m.description));
    EXPECT_EQ(p.primaryName, m.primary);
    EXPECT_EQ(readFile(std::string(OMBR_BUILD_DIR) + "/share/" + m.primary), p.primary) << m.primary;
    if (m.companion) {
      EXPECT_EQ(p.companionName, m.companion);
      EXPECT_EQ(readFile(std::string(OMBR_BUILD_DIR) + "/share/" + m.companion), p.companion) << m.companion;
    } else {
      EXPECT_TRUE(p.companion.empty());
    }
  }
}

TEST(Models, EveryEntryLeadsToItsRecordAndNumberedTablesFollowPosition) {
  for (const Model& m : kModels) {
    dddc::CompiledPair p = dddc::compileFile(sourcePath(m.description));
    for (int cat : dddc::kCategoryOrder) {
      auto t = ddt::table(p.primary, cat);
      for (size_t i = 0; i < t.size(); ++i) {
        const Bytes& holder = t[i].file == 2 ? p.primary : p.companion;
        ASSERT_FALSE(holder.empty()) << m.primary << " category " << cat;
        EXPECT_FALSE(ddt::body(holder, t[i]).empty());
        // rules, items and job commands are read by position and by ID alike
        if (cat == 7 || cat == 8 || cat == 13 || cat == 14 || cat == 15 || cat == 20) {
          EXPECT_EQ(t[i].id, i + 1) << m.primary << " category " << cat;
        }
      }
    }
  }
}

TEST(Models, SettingTypesAgreeWithTheLayoutTables) {
  static const std::map<std::string, int> names = {{"bool", 1}, {"i16", 2}, {"u16", 3}, {"i32", 4},
                                                   {"u32", 5},  {"str", 6}, {"u8", 8},  {"s32", 10}};
  for (const Model& m : kModels) {
    YAML::Node d = YAML::LoadFile(sourcePath(m.description));
    for (auto it = d["settings"].begin(); it != d["settings"].end(); ++it) {
      if (!it->second.IsMap() || !it->second["type"]) continue;  // writer selectors name no setting
      auto id = static_cast<WORD>(std::stoul(it->second["id"].Scalar(), nullptr, 0));
      const DdmTableRow* row = ddm_FindRow(id);
      ASSERT_NE(row, nullptr) << m.description << ": " << it->first.Scalar();
      int type = names.at(it->second["type"].Scalar());
      EXPECT_TRUE(row->type == type || row->presented == type)
          << m.description << ": " << it->first.Scalar() << " is type " << row->type << "/" << row->presented;
    }
  }
}

TEST(Models, DumpGivesBackTheDescription) {
  for (const Model& m : kModels) {
    dddc::CompiledPair p = dddc::compileFile(sourcePath(m.description));
    std::ostringstream out;
    ASSERT_TRUE(dddc::dump(p.primary, p.companion, out)) << out.str();
    std::string text = out.str();
    YAML::Node d = YAML::LoadFile(sourcePath(m.description));
    auto has = [&](const std::string& s) {
      EXPECT_NE(text.find(s), std::string::npos) << m.primary << ": " << s;
    };
    has("model: \"" + d["file"]["model"].Scalar() + "\"");
    has("version: \"" + d["file"]["version"].Scalar() + "\"");
    for (const auto& o : d["options"]) {
      has("name: \"" + o["name"].Scalar() + "\"");
      for (const auto& it : o["items"])
        if (it["value"].IsScalar() && !it["value"].Scalar().empty() &&
            it["value"].Scalar().find("0x") == std::string::npos) {
          std::string v = it["value"].Scalar();
          // Numbers, negative ones too, are dumped bare; texts are quoted.
          size_t digit = v[0] == '-' ? 1 : 0;
          bool number = digit < v.size() && std::isdigit(static_cast<unsigned char>(v[digit]));
          has("value: " + (number ? v : "\"" + v + "\""));
        }
    }
    for (const auto& pp : d["papers"]) has("name: \"" + pp["name"].Scalar() + "\"");
    for (const auto& c : d["job_commands"]) has("command: \"" + c["command"].Scalar() + "\"");
    for (const auto& c : d["constraints"])
      if (c["message"].IsScalar()) has("message: \"" + c["message"].Scalar() + "\"");
    has("size: [2100, 2970]");
    // Settings are named after their options.
    has("paper_size: {id: 8, type: i16}");
    has("- setting: paper_size\n    name: \"Paper size\"");
    if (m.companion) has("companion: 1");
  }
}

// The dump is a description: compiled again it gives the same files.
TEST(Models, DumpCompilesBackToTheSameBytes) {
  for (const Model& m : kModels) {
    SCOPED_TRACE(m.description);
    dddc::CompiledPair p = dddc::compileFile(sourcePath(m.description));
    std::ostringstream out, err;
    ASSERT_TRUE(dddc::dump(p.primary, p.companion, out, err)) << err.str();
    EXPECT_EQ(err.str(), "");
    dddc::CompiledPair again;
    ASSERT_NO_THROW(again = dddc::compileText(out.str())) << out.str();
    EXPECT_EQ(again.primaryName, p.primaryName);
    EXPECT_TRUE(again.primary == p.primary) << out.str();
    EXPECT_EQ(again.companionName, p.companionName);
    EXPECT_TRUE(again.companion == p.companion);
    // And the dump of the copy is the same text.
    std::ostringstream second;
    ASSERT_TRUE(dddc::dump(again.primary, again.companion, second));
    EXPECT_EQ(second.str(), out.str());
  }
}

TEST(Models, DemoPrinterDefaultsPrintDirectly) {
  dddc::CompiledPair p = dddc::compileFile(sourcePath("models/ombrc35.yaml"));
  EXPECT_EQ(ddt::hex(defaultValue(p.primary, p.companion, 270)), "02 00");  // colour, not automatic
  EXPECT_EQ(ddt::hex(defaultValue(p.primary, p.companion, 18)), "00 00");   // no collation
  EXPECT_EQ(ddt::hex(defaultValue(p.primary, p.companion, 1312)), "00");    // pages in order
  EXPECT_EQ(ddt::hex(defaultValue(p.primary, p.companion, 321)), "00 00");  // no booklet or poster
  EXPECT_EQ(ddt::hex(defaultValue(p.primary, p.companion, 295)), "01 00");  // one page per sheet
  EXPECT_EQ(ddt::hex(defaultValue(p.primary, p.companion, 8)), "09 00");    // A4
  // the default device font is one of the model's fonts (its font ID), so the graphics side can enable a
  // device
  EXPECT_EQ(ddt::hex(defaultValue(p.primary, p.companion, 384)), "01 10");
  EXPECT_NE(out_font_ids(p.primary).find("font_id: \"1001\""), std::string::npos);
  // item 26: the PJL dialect, no driver-side copies, no deferred booklet header; item 23: not a fax
  Bytes info(p.primary.begin() + 224, p.primary.begin() + ddt::categoryTable(p.primary));
  std::ostringstream out;
  dddc::dump(p.primary, {}, out);
  EXPECT_NE(out.str().find("flags: 0x40400"), std::string::npos);
  EXPECT_NE(out.str().find("device_kind: 0"), std::string::npos);
  // the language switch ends the header commands, after the '%' marker
  auto cmds = ddt::table(p.primary, 15);
  ASSERT_GE(cmds.size(), 2u);
  EXPECT_NE(out.str().find("command: \"@PJL ENTER LANGUAGE=\", argument: \"PCLXL\""), std::string::npos);
}

TEST(Models, FaxModelKeepsEquipmentInTheCompanion) {
  dddc::CompiledPair p = dddc::compileFile(sourcePath("models/ombrm28.yaml"));
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(&p.primary[160])), "ombrm28x.ddd");
  int inCompanion = 0;
  for (const auto& e : ddt::table(p.primary, 3)) inCompanion += e.file == 1;
  EXPECT_EQ(inCompanion, 4);
  EXPECT_EQ(ddt::hex(defaultValue(p.primary, p.companion, 0x101d)), "01");  // the fax unit is installed
  // its grouped value lives in the companion
  EXPECT_EQ(ddt::table(p.companion, 20).size(), 1u);
  std::ostringstream out;
  dddc::dump(p.primary, p.companion, out);
  EXPECT_NE(out.str().find("device_kind: 1"), std::string::npos);
  EXPECT_NE(out.str().find("flags: 0x0"), std::string::npos);
  EXPECT_NE(out.str().find("value: [1, 2, 3]}"), std::string::npos);  // the companion's grouped value
  // the companion alone: its own options only
  std::ostringstream alone;
  EXPECT_TRUE(dddc::dump(p.companion, {}, alone)) << alone.str();
  EXPECT_NE(alone.str().find("name: \"Fax unit\""), std::string::npos);
  EXPECT_NE(alone.str().find("# A companion file alone"), std::string::npos);
  EXPECT_EQ(alone.str().find("name: \"Paper size\""), std::string::npos);
  EXPECT_NO_THROW(YAML::Load(alone.str()));
  // the primary without its companion: the companion's options only named
  std::ostringstream without;
  EXPECT_TRUE(dddc::dump(p.primary, {}, without)) << without.str();
  EXPECT_NE(without.str().find("in the companion (not given)"), std::string::npos);
  EXPECT_NE(without.str().find("the description is incomplete"), std::string::npos);
  EXPECT_NO_THROW(YAML::Load(without.str()));
}

TEST(Models, DumpReportsADamagedFile) {
  dddc::CompiledPair p = dddc::compileFile(sourcePath("models/ombrc35.yaml"));
  for (size_t cut : {size_t(100), size_t(300), p.primary.size() / 2, p.primary.size() - 3}) {
    Bytes b(p.primary.begin(), p.primary.begin() + cut);
    std::ostringstream out;
    EXPECT_FALSE(dddc::dump(b, {}, out)) << cut;
    EXPECT_NE(out.str().find("DAMAGED"), std::string::npos);
  }
}

TEST(Models, StringReferencesHaveTheirTextInTheStringLibrary) {
  YAML::Node lib = YAML::LoadFile(sourcePath("models/ombrstr.yaml"))["strings"];
  int found = 0;
  std::function<void(const YAML::Node&)> walk = [&](const YAML::Node& n) {
    if (n.IsMap() && n["library"] && n["id"]) {
      EXPECT_EQ(n["library"].Scalar(), "1");  // both models name ombrstr.dll first in item 38
      YAML::Node text = lib[n["id"].Scalar()];
      ASSERT_TRUE(text) << "string " << n["id"].Scalar() << " is not in the library";
      EXPECT_EQ(text.Scalar(), n["text"].Scalar());
      ++found;
      return;
    }
    if (n.IsMap())
      for (auto it = n.begin(); it != n.end(); ++it) walk(it->second);
    if (n.IsSequence())
      for (const auto& e : n) walk(e);
  };
  for (const Model& m : kModels) {
    YAML::Node d = YAML::LoadFile(sourcePath(m.description));
    EXPECT_EQ(d["printer_info"]["string_libraries"][0].Scalar(), "ombrstr.dll");
    walk(d);
  }
  EXPECT_EQ(found, 3);
}
