// Upgrade and legacy translation of stored DEVMODEs on the colour sample
// model: the decision, the current-generation steps, the translation of the
// two older layouts, and stored records whose sizes do not hold.
#include <gtest/gtest.h>

#include <memory>

#include "nondev/nondev.h"
#include "settings/ddm_access.h"
#include "upgrade/tests/upgrade_fixture.h"

using settingstest::set;
using upgtest::Raw;
using upgtest::storedDevmode;
using upgtest::text;
using upgtest::value;

namespace {

class DevmodeUpgrade : public upgtest::UpgradeTest {
 protected:
  // Converts a stored record of exactly its own size (so that reading past
  // it is caught under the sanitizers).
  INT convert(const Raw& stored, std::vector<BYTE>* out) {
    std::unique_ptr<BYTE[]> exact(new BYTE[stored.b.size()]);
    std::memcpy(exact.get(), stored.b.data(), stored.b.size());
    out->assign(YNLDEVMODE_SIZE, 0xEE);
    return upg_UpgradeDevmodeBounded(exact.get(), (DWORD)stored.b.size(), out->data(), kName, cddd_);
  }
  DWORD get(const std::vector<BYTE>& dm, WORD id) { return value(id, const_cast<BYTE*>(dm.data()), nullptr); }

  // A whole current-layout DEVMODE with another version key.
  Raw current(WORD structVersion, WORD driverVersion) {
    Raw r(YNLDEVMODE_SIZE);
    r.b = def_.dm;
    r.put16(220, structVersion);
    r.put16(222, driverVersion);
    return r;
  }
};

TEST_F(DevmodeUpgrade, TheDecisionFollowsTheVersionKey) {
  struct Case {
    const char* what;
    WORD structVersion, driverVersion;
    INT result;
  } cases[] = {
      {"current", 0x5040, 0x2103, UPG_RESULT_COPIED},
      {"current driver, other structure", 0x5041, 0x2103, UPG_RESULT_DEFAULTS},
      {"newer driver", 0x5040, 0x2104, UPG_RESULT_DEFAULTS},
      {"older driver, current generation", 0x5040, 0x2102, UPG_RESULT_UPGRADED},
      {"generation 1 gap", 0x4008, 0x2102, UPG_RESULT_DEFAULTS},
      {"between the generations", 0x4FFF, 0x2102, UPG_RESULT_DEFAULTS},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<BYTE> out;
    Raw stored = current(c.structVersion, c.driverVersion);
    set(0x00c, stored.data(), nullptr, 3);  // three copies
    EXPECT_EQ(convert(stored, &out), c.result);
    if (c.result == UPG_RESULT_DEFAULTS) {
      EXPECT_TRUE(isDefault(out));
    } else {
      EXPECT_EQ(get(out, 0x00c), 3u);
      EXPECT_EQ(get(out, 0x101), 0x5040u);
      EXPECT_EQ(get(out, 0x102), 0x2103u);
    }
  }
}

TEST_F(DevmodeUpgrade, AnotherModelGetsTheDefaultsEvenWhenCurrent) {
  Raw stored = current(0x5040, 0x2103);
  ASSERT_TRUE(set(0x00c, stored.data(), nullptr, 3));
  stored.putText(224, u"another model");
  stored.put16(224 + 2 * 13, 0);
  std::vector<BYTE> out;
  EXPECT_EQ(convert(stored, &out), UPG_RESULT_DEFAULTS);
  EXPECT_TRUE(isDefault(out));

  // The model name compares without regard to case.
  Raw upper = current(0x5040, 0x2103);
  std::u16string name = model_;
  for (auto& c : name) c = (c >= u'a' && c <= u'z') ? c - 32 : c;
  upper.putText(224, name);
  EXPECT_EQ(convert(upper, &out), UPG_RESULT_COPIED);
}

TEST_F(DevmodeUpgrade, CurrentGenerationStepsReadTheStoredRecord) {
  Raw stored = current(0x5003, 0x2102);
  BYTE* s = stored.data();
  ASSERT_TRUE(set(0x141, s, nullptr, 2));  // booklet
  ASSERT_TRUE(set(0x530, s, nullptr, 1));  // saddle stitch of the old layout
  ASSERT_TRUE(set(0x51C, s, nullptr, 1));
  ASSERT_TRUE(set(0x51F, s, nullptr, 0));
  ASSERT_TRUE(set(0x51A, s, nullptr, 1));
  ASSERT_TRUE(set(0x51D, s, nullptr, 1));
  ASSERT_TRUE(set(0x15E, s, nullptr, 0));
  std::vector<BYTE> out;
  ASSERT_EQ(convert(stored, &out), UPG_RESULT_UPGRADED);
  EXPECT_EQ(get(out, 0x530), 0u);
  EXPECT_EQ(get(out, 0x140), 11u);
  EXPECT_EQ(get(out, 0x1C0), 5u);
  EXPECT_EQ(get(out, 0x1D1), 2u);
  EXPECT_EQ(get(out, 0x1C6), 1u);
  EXPECT_EQ(get(out, 0x1C7), 3u);
  EXPECT_EQ(get(out, 0x15E), get(def_.dm, 0x15E));
  EXPECT_EQ(get(out, 0x101), 0x5040u);
  EXPECT_EQ(get(out, 0x102), 0x2103u);
  EXPECT_EQ(get(out, 0x003), get(def_.dm, 0x003));
}

TEST_F(DevmodeUpgrade, ALargerStoredRecordGetsTheDefaults) {
  // A private part larger than the current one cannot be taken over whole.
  Raw stored = current(0x5003, 0x2102);
  stored.put16(70, 1400);
  std::vector<BYTE> out;
  EXPECT_EQ(convert(stored, &out), UPG_RESULT_DEFAULTS);
  EXPECT_TRUE(isDefault(out));
}

// ---- stored records that do not hold what their sizes say -----------------------

TEST_F(DevmodeUpgrade, ShortAndLyingRecordsAreReadOnlyInsideTheirBytes) {
  struct Case {
    const char* what;
    size_t bytes;
    WORD dmSize, extra;
  } cases[] = {
      {"public part only", 220, 220, 1360},
      {"key cut short", 250, 220, 1360},
      {"private part below 69 bytes", 1580, 220, 68},
      {"dmSize beyond the buffer", 1580, 5000, 1360},
      {"dmSize just too far for the key", 1580, 1580 - 67, 1360},
      {"72 bytes", 72, 220, 1360},
      {"nothing", 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Raw stored(std::max<size_t>(c.bytes, 72));
    if (c.bytes >= 220 + 68) stored = storedDevmode(c.bytes, 0x5040, 0x2103, model_);
    stored.put16(64, 0x401);
    stored.put16(68, c.dmSize);
    stored.put16(70, c.extra);
    stored.b.resize(c.bytes);
    std::vector<BYTE> out;
    EXPECT_EQ(convert(stored, &out), UPG_RESULT_DEFAULTS);
    EXPECT_TRUE(isDefault(out));
  }
}

// ---- legacy translation ----------------------------------------------------------

class LegacyDevmode : public DevmodeUpgrade {
 protected:
  void SetUp() override {
    DevmodeUpgrade::SetUp();
    // An ordinary user: the printer-wide non-device data stay as they are.
    plat_SetAdministrator(FALSE);
  }
  // A generation-1 record of the given version in the whole old size.
  Raw g1(WORD version) {
    Raw r = storedDevmode(YNLDEVMODE_SIZE, version, 0x2000, model_);
    r.put16(344, 1);  // pattern resolution 150 dpi
    return r;
  }
};

TEST_F(LegacyDevmode, ALegacyRecordCutShortGetsTheDefaults) {
  // Generation 1 kept fields up to byte 4976; an application's copy of only
  // 1580 bytes cannot be translated.
  Raw stored = g1(0x4005);
  std::vector<BYTE> out;
  ASSERT_EQ(convert(stored, &out), UPG_RESULT_UPGRADED);
  stored.b.resize(YNLDEVMODE_DEVICE_SIZE);
  EXPECT_EQ(convert(stored, &out), UPG_RESULT_DEFAULTS);
  EXPECT_TRUE(isDefault(out));
}

TEST_F(LegacyDevmode, MarginsAreRoundedToWholeMillimetres) {
  Raw stored = g1(0x3002);
  stored.put16(324, 44);
  stored.put16(326, 45);
  stored.put16(1364, 96);
  std::vector<BYTE> out;
  ASSERT_EQ(convert(stored, &out), UPG_RESULT_UPGRADED);
  EXPECT_EQ(get(out, 0x10C), 40u);
  EXPECT_EQ(get(out, 0x10D), 50u);
  EXPECT_EQ(get(out, 0x144), 100u);
  EXPECT_EQ(get(out, 0x15C), 150u);
  EXPECT_EQ(get(out, 0x101), 0x5040u);
  EXPECT_EQ(get(out, 0x102), 0x2103u);
  EXPECT_EQ(get(out, 0x004), 220u);
  EXPECT_EQ(get(out, 0x005), 1360u);
  // An ordinary user's conversion leaves the printer's non-device data alone.
  DWORD type = 0, needed = 0;
  EXPECT_EQ(GetPrinterDataW(printer_, (LPWSTR)u"N_DevSize", &type, nullptr, 0, &needed),
            (DWORD)ERROR_FILE_NOT_FOUND);

  // Before 0x3000 the staple margin was not there to round.
  Raw older = g1(0x2000);
  older.put16(1364, 96);
  ASSERT_EQ(convert(older, &out), UPG_RESULT_UPGRADED);
  EXPECT_EQ(get(out, 0x144), get(def_.dm, 0x144));
}

TEST_F(LegacyDevmode, APatternResolutionWithoutCounterpartGivesTheDefaults) {
  for (WORD v : {0, 2, 3, 300}) {
    SCOPED_TRACE(v);
    Raw stored = g1(0x3000);
    stored.put16(344, v);
    std::vector<BYTE> out;
    EXPECT_EQ(convert(stored, &out), UPG_RESULT_DEFAULTS);
    EXPECT_TRUE(isDefault(out));
  }
  Raw stored = g1(0x3000);
  stored.put16(344, 8);
  std::vector<BYTE> out;
  ASSERT_EQ(convert(stored, &out), UPG_RESULT_UPGRADED);
  EXPECT_EQ(get(out, 0x15C), 200u);
}

TEST_F(LegacyDevmode, TablesApplyUpToTheStoredVersion) {
  // Copies (dmCopies at 86) come from the first table; the stamp text at
  // 1020 from the 0x2000 table; the string 0x1B3 at 4924 only from 0x4005.
  for (WORD version : {0x0100, 0x2000, 0x4004, 0x4005, 0x4007}) {
    SCOPED_TRACE(version);
    Raw stored = g1(version);
    stored.put16(86, 4);
    stored.putText(1020, u"DRAFT");
    stored.putText(4924, u"ABCD");
    stored.put16(308, 3);  // N-up of the first layout: 3-6 give 4
    std::vector<BYTE> out;
    ASSERT_EQ(convert(stored, &out), UPG_RESULT_UPGRADED);
    EXPECT_EQ(get(out, 0x00c), 4u);
    EXPECT_EQ(text(0x129, out.data(), nullptr),
              version >= 0x2000 ? u"DRAFT" : text(0x129, def_.dm.data(), nullptr));
    EXPECT_EQ(text(0x1B3, out.data(), nullptr),
              version >= 0x4005 ? u"ABCD" : text(0x1B3, def_.dm.data(), nullptr));
    if (version == 0x0100) {
      EXPECT_EQ(get(out, 0x127), 4u);
    }
  }
}

TEST_F(LegacyDevmode, AnUnterminatedTextThatDoesNotFitGivesTheDefaults) {
  // 0x1B4 holds 20 characters and its terminator in 42 bytes, then and now.
  Raw stored = g1(0x4005);
  stored.putText(4934, std::u16string(20, u'x'));
  std::vector<BYTE> out;
  ASSERT_EQ(convert(stored, &out), UPG_RESULT_UPGRADED);
  EXPECT_EQ(text(0x1B4, out.data(), nullptr), std::u16string(20, u'x'));
  // 21 characters fill the old field without a terminator: the text cannot
  // be kept whole, and a cut text is not taken.
  stored.putText(4934, std::u16string(21, u'x'));
  EXPECT_EQ(convert(stored, &out), UPG_RESULT_DEFAULTS);
  EXPECT_TRUE(isDefault(out));
}

TEST_F(LegacyDevmode, OldCollateAndColourModeAreMapped) {
  Raw stored = g1(0x4002);
  stored.put32(304, 1);   // collate on, held as a 0/1 word
  stored.put16(342, 3);   // automatic (vague) becomes automatic
  stored.put32(1332, 1);  // the vague flag goes
  std::vector<BYTE> out;
  ASSERT_EQ(convert(stored, &out), UPG_RESULT_UPGRADED);
  EXPECT_EQ(get(out, 0x012), 1u);
  EXPECT_EQ(get(out, 0x10E), 0u);
  EXPECT_EQ(get(out, 0x509), 0u);
}

TEST_F(LegacyDevmode, AFavouriteOf0x5000At300DpiBecomes600) {
  struct Case {
    WORD quality, yres;
    BYTE baseSet;
    WORD mode;
    WORD expectQuality, expectYres;
  } cases[] = {
      {300, 300, 0, 776, 600, 600},
      {600, 300, 0, 776, 600, 300},
      {300, 300, 1, 776, 300, 300},
      {300, 300, 0, 775, 300, 300},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.quality << "x" << c.yres << " " << (int)c.baseSet << " " << c.mode);
    Raw stored = storedDevmode(2660, 0x5000, 0x2100, model_);
    stored.put16(90, c.quality);
    stored.put16(96, c.yres);
    stored.put8(2646, c.baseSet);
    stored.put16(318, c.mode);
    std::vector<BYTE> out;
    ASSERT_EQ(convert(stored, &out), UPG_RESULT_UPGRADED);
    EXPECT_EQ(get(out, 0x014), c.expectQuality);
    EXPECT_EQ(get(out, 0x015), c.expectYres);
    EXPECT_EQ(get(out, 0x10F), c.mode);
  }
}

TEST_F(LegacyDevmode, Generation2ReadsItsOwnOffsets) {
  Raw stored = storedDevmode(2660, 0x5002, 0x2100, model_);
  stored.put16(86, 2);         // copies
  stored.put8(1201, 2);        // 0x141 at 1201 in that layout
  stored.put8(2656, 7);        // 0x1C0 from the 0x5002 table
  stored.putText(1213, u"T");  // 0x149 at an odd offset
  std::vector<BYTE> out;
  ASSERT_EQ(convert(stored, &out), UPG_RESULT_UPGRADED);
  EXPECT_EQ(get(out, 0x00c), 2u);
  // 0x149 lies at an odd offset: read its characters byte-wise.
  WORD type = 0;
  DWORD size = 0;
  DWORD_PTR at = 0;
  ASSERT_EQ(ddm_GetValue(0x149, out.data(), nullptr, &type, &size, &at), DDM_OK);
  ASSERT_EQ(size, 4u);
  const BYTE* t = (const BYTE*)at;
  EXPECT_EQ(t[0] | t[1] << 8, u'T');
  EXPECT_EQ(get(out, 0x1C0), 7u);  // booklet without saddle stitch keeps it
}

TEST(LegacyTables, EveryRowNamesASettingOfTheCurrentLayout) {
  size_t rows = 0;
  for (const TransDMGeneration& g : TransDM_GenerationTbl)
    for (const TransDMVersion* v = g.versions; v->table; ++v)
      for (const TransDMRow* r = v->table; r->id; ++r, ++rows) {
        SCOPED_TRACE(testing::Message() << std::hex << r->id << " of table " << v->version);
        const DdmTableRow* cur = ddm_FindRow(r->id);
        ASSERT_TRUE(cur);
        if (r->type == DDMT_STRING || r->type == DDMT_LOGFONT) {
          EXPECT_EQ(cur->type, r->type);
        }
      }
  EXPECT_EQ(rows, 100u + 16 + 17 + 16 + 3 + 1 + 2 + 31 + 63 + 2 + 182 + 7);
}

}  // namespace

namespace {

TEST_F(DevmodeUpgrade, AnAdministratorsConversionStoresTheOldNonDeviceData) {
  Raw stored = storedDevmode(YNLDEVMODE_SIZE, 0x4004, 0x2000, model_);
  stored.put16(344, 1);
  stored.putText(2062, u"Fax header");  // 0x703 of that layout
  std::vector<BYTE> out;
  ASSERT_EQ(convert(stored, &out), UPG_RESULT_UPGRADED);
  // The converted DEVMODE carries the defaults' non-device part ...
  EXPECT_TRUE(std::equal(out.begin() + YNLDEVMODE_NONDEV_OFFSET, out.end(),
                         def_.dm.begin() + YNLDEVMODE_NONDEV_OFFSET));
  // ... and the printer keeps the translated one.
  std::vector<BYTE> loaded(YNLDEVMODE_SIZE);
  ASSERT_TRUE(nonDev_LoadNonDevDat(printer_, nullptr, NONDEV_PLACE_PRINTER, nullptr,
                                   loaded.data() + YNLDEVMODE_NONDEV_OFFSET));
  EXPECT_EQ(text(0x703, loaded.data(), nullptr), u"Fax header");
}

}  // namespace
