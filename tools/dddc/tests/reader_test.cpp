// The compiled sample models read through the driver's own device-data
// reader: every record of every category parses, option items are found by
// their options in either file, sizes resolve and texts come back.
#include <gtest/gtest.h>

#include <string>

#include "ddd/ddd.h"
#include "ddd/tests/ddd_exercise.h"
#include "dddc.h"
#include "dddquery/ddd_query.h"
#include "test_reader.h"

using dddc::Bytes;

namespace {

// Turns wide driver text into a plain string that EXPECT_EQ can compare and print. A null pointer
// gives an empty string, and a character from 0x80 up becomes '?', so only ASCII texts can be
// compared exactly.
std::string narrow(LPCWSTR s) {
  std::string out;
  for (; s && *s; ++s) out += static_cast<char>(*s < 0x80 ? *s : '?');
  return out;
}

// Opens a compiled pair through the driver's reader for the length of one scope. It keeps a
// reference to the CompiledPair, not a copy, so the pair must outlive it; the tests hold both as
// locals, the pair declared first.
class LoadedPair {
 public:
  explicit LoadedPair(const dddc::CompiledPair& p) : bytes_(p) {
    EXPECT_EQ(DFILE_OpenImageX(p.primary.data(), static_cast<DWORD>(p.primary.size()), &primary, nullptr), 0);
    // The file number must match the file byte of the table entries, where 2 means the primary and
    // 1 the companion.
    primary.wFileNumber = DDD_FILE_PRIMARY;
    EXPECT_EQ(ddd_VersionCheck(&primary), 0);
    // A model without a companion leaves that file zero-initialised, and it is still passed to the
    // reader calls and to the closing call.
    if (!p.companion.empty()) {
      EXPECT_EQ(
          DFILE_OpenImageX(p.companion.data(), static_cast<DWORD>(p.companion.size()), &companion, &primary),
          0);
      companion.wFileNumber = 1;
      EXPECT_EQ(ddd_VersionCheck(&companion), 0);
    }
    // This is a global that the destructor does not restore, so the LoadedPair built last decides
    // the format version it holds.
    dwDACCESSSTATICPackedDDDFormatVersion = primary.dwFormatVersion;
  }
  ~LoadedPair() { ddd_CloseFile(&primary, &companion); }

  // Fetches a record by category and ID. With item 0 it is the record itself; with item k, counted
  // from 1, it is the k-th item of the option with that ID. The caller frees the result. A failed
  // read does not stop the test here, so callers check for null before they use the pointer.
  void* byId(WORD cat, WORD id, WORD item = 0) {
    void* r = nullptr;
    EXPECT_EQ(DFILE_GetDataByIDX(TRUE, &primary, &companion, cat, id, item, &r), 0)
        << "category " << cat << " ID " << id << " item " << item;
    return r;
  }

  DddFile primary{};
  DddFile companion{};
  const dddc::CompiledPair& bytes_;
};

void freeRecord(void* r) { dddtest::freeAny(r); }

dddc::CompiledPair model(const char* rel) {
  return dddc::compileFile(std::string(OMBR_SOURCE_DIR) + "/" + rel);
}

}  // namespace

TEST(ReadBack, EveryRecordOfTheSampleModelsParses) {
  for (const char* rel : {"models/ombrc35.yaml", "models/ombrm28.yaml"}) {
    dddc::CompiledPair p = model(rel);
    LoadedPair pair(p);
    for (int cat : dddc::kCategoryOrder) {
      auto entries = ddt::table(p.primary, cat);
      for (size_t i = 0; i < entries.size(); ++i) {
        for (BOOL full : {TRUE, FALSE}) {
          WORD holder = 0;
          // The index counts from 1. This call has to come before each DFILE_GetData, which takes
          // no index and reads the record found here, so it is repeated for the second value of
          // full as well.
          ASSERT_EQ(DFILE_GotoData(1, &pair.primary, &pair.companion, DDD_FILE_PRIMARY,
                                   static_cast<WORD>(cat), static_cast<WORD>(i + 1), &holder),
                    0);
          EXPECT_EQ(holder, entries[i].file);
          void* r = nullptr;
          // The record must be read from the file that holds it, which for a model with a
          // companion may differ from one entry to the next.
          DddFile* f = holder == DDD_FILE_PRIMARY ? &pair.primary : &pair.companion;
          EXPECT_EQ(DFILE_GetData(full, f, &pair.primary, &pair.companion, static_cast<WORD>(cat), &r), 0)
              << rel << " category " << cat << " index " << i + 1;
          ASSERT_NE(r, nullptr);
          // Whatever its category, a record is read here through the common header, so one check
          // of the ID serves them all.
          EXPECT_EQ(reinterpret_cast<DddRecordHeader*>(r)->wID, entries[i].id);
          freeRecord(r);
        }
      }
    }
  }
}

TEST(ReadBack, OptionItemsAreFoundByTheirOptionsInEitherFile) {
  for (const char* rel : {"models/ombrc35.yaml", "models/ombrm28.yaml"}) {
    dddc::CompiledPair p = model(rel);
    LoadedPair pair(p);
    for (WORD cat : {WORD(3), WORD(4)}) {
      for (const auto& e : ddt::table(p.primary, cat)) {
        auto* o = static_cast<DddOption*>(pair.byId(cat, e.id));
        ASSERT_NE(o, nullptr);
        // Items count from 1 for the reader but from 0 in pEntries, so item 1 is compared with
        // pEntries[0].
        for (WORD k = 1; k <= o->items.wCount; ++k) {
          auto* it = static_cast<DddOptionItem*>(pair.byId(cat, e.id, k));
          ASSERT_NE(it, nullptr);
          EXPECT_EQ(it->hdr.wID, o->items.pEntries[k - 1].wID);
          // Options of category 3 keep their items in category 13, those of category 4 in category
          // 14.
          EXPECT_EQ(it->hdr.wKind, cat == 3 ? 13 : 14);
          freeRecord(it);
        }
        freeRecord(o);
      }
    }
  }
}

TEST(ReadBack, FieldsComeBackAsDescribed) {
  dddc::CompiledPair p = model("models/ombrc35.yaml");
  LoadedPair pair(p);
  auto* a4 = static_cast<DddPaper*>(pair.byId(10, 9));
  ASSERT_NE(a4, nullptr);
  EXPECT_EQ(narrow(a4->pName), "A4");
  // Sizes are in tenths of a millimetre: A4, 210 by 297 mm, reads as 2100 by 2970.
  EXPECT_EQ(a4->paperLower.x, 2100);
  EXPECT_EQ(a4->paperUpper.y, 2970);
  EXPECT_EQ(a4->imageableLower.x, 2016);
  EXPECT_EQ(a4->wPortraitArg, 2);
  freeRecord(a4);
  auto* user = static_cast<DddPaper*>(pair.byId(10, 262));
  ASSERT_NE(user, nullptr);
  // This paper has a range of sizes, so its lower and upper bounds differ, and each is checked on
  // one axis.
  EXPECT_EQ(user->paperLower.x, 900);
  EXPECT_EQ(user->paperUpper.y, 4318);
  EXPECT_EQ(user->bDuplex, 2);
  EXPECT_EQ(user->duplexLower.y, 2100);
  freeRecord(user);
  auto* tray = static_cast<DddTray*>(pair.byId(5, 4));
  ASSERT_NE(tray, nullptr);
  EXPECT_EQ(narrow(tray->pName), "Bypass tray");
  EXPECT_EQ(narrow(tray->pSecond), "BP");
  EXPECT_EQ(tray->wMediaSource, 3);
  EXPECT_EQ(tray->papers.wCount, 8);
  freeRecord(tray);
  // Job commands are numbered from 1 by position, so the table's size is also the ID of the last
  // command.
  auto* cmd =
      static_cast<DddKovlCommand*>(pair.byId(15, static_cast<WORD>(ddt::table(p.primary, 15).size())));
  ASSERT_NE(cmd, nullptr);
  EXPECT_EQ(narrow(cmd->pCommand), "@PJL ENTER LANGUAGE=");
  EXPECT_EQ(narrow(cmd->pArgument), "PCLXL");
  freeRecord(cmd);
  // A message held as a library reference falls back to its text when the
  // library cannot be reached.
  auto* rule = static_cast<DddConstraint*>(pair.byId(7, 4));
  ASSERT_NE(rule, nullptr);
  EXPECT_EQ(narrow(rule->pMessage), "Stapling needs the finisher.");
  freeRecord(rule);
}

TEST(ReadBack, EveryOptionOfTheSampleModelsHasADefault) {
  // The defaults pass stops a group at the first setting whose option gives
  // no default, so every option of a sample model must give one.
  for (const char* rel : {"models/ombrc35.yaml", "models/ombrm28.yaml"}) {
    dddc::CompiledPair p = model(rel);
    LoadedPair pair(p);
    for (WORD cat : {WORD(3), WORD(4)}) {
      for (const auto& e : ddt::table(p.primary, cat)) {
        void* value = nullptr;
        WORD type = 0;
        EXPECT_EQ(ddma_GetDefaultPDEV(&pair.primary, &pair.companion, e.id, &value, &type), 0)
            << rel << " setting " << e.id;
        EXPECT_NE(value, nullptr);
        auto* o = static_cast<DddOption*>(pair.byId(cat, e.id));
        ASSERT_NE(o, nullptr);
        // The default item number counts from 1, like the item argument of byId, so it is passed
        // on unchanged.
        auto* it = static_cast<DddOptionItem*>(pair.byId(cat, e.id, o->wDefaultItem));
        ASSERT_NE(it, nullptr);
        EXPECT_EQ(type, it->wValueType) << rel << " setting " << e.id;
        freeRecord(it);
        freeRecord(o);
        // The value is an allocation of its own, apart from the two records, and goes back through
        // ddd_Free.
        ddd_Free(&value, 0);
      }
    }
  }
}
