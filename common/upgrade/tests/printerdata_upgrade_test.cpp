// Upgrade and legacy translation of stored printer-data blocks on the colour
// sample model (which names no model identifier, so its blocks carry 0).
#include <gtest/gtest.h>

#include "settings/ddm_access.h"
#include "upgrade/tests/upgrade_fixture.h"

using upgtest::Raw;
using upgtest::text;
using upgtest::value;

namespace {

// Feeds hand-written blocks to CommonConvertPrinterData and checks both the result code and single
// settings of the output. Apart from its key a block is zero, so a nonzero setting in the output
// comes from the test's own bytes, the model's defaults or a conversion step.
class PrinterDataUpgrade : public upgtest::UpgradeTest {
 protected:
  // A stored 4492-byte block with the given key.
  Raw block(WORD structVersion, WORD driverVersion, WORD size = PD_BLOCK_SIZE) {
    // The buffer is always a full block; `size` is only what the block claims about itself, so a
    // test can make the claim smaller or larger than the real length.
    Raw r(PD_BLOCK_SIZE);
    r.put16(0, size);
    r.put16(2, structVersion);
    r.put16(4, driverVersion);
    return r;
  }
  INT convert(Raw& stored, std::vector<BYTE>* out) {
    // The filler 0xEE makes output bytes that the conversion leaves unwritten differ from both
    // zeroed input and a correct result.
    out->assign(PD_BLOCK_SIZE, 0xEE);
    return CommonConvertPrinterData(stored.data(), out->data(), cddd_);
  }
  DWORD get(std::vector<BYTE>& pd, WORD id) { return value(id, nullptr, pd.data()); }
  std::u16string name(std::vector<BYTE>& pd, WORD id) { return text(id, nullptr, pd.data()); }
  void expectCurrentKey(std::vector<BYTE>& pd) {
    EXPECT_EQ(get(pd, 0x200A), (DWORD)PD_BLOCK_SIZE);
    EXPECT_EQ(get(pd, 0x200B), 0x2103u);
    EXPECT_EQ(get(pd, 0x200C), 0x5040u);
  }
};

TEST_F(PrinterDataUpgrade, AFullOldBlockWithFivePapersConverts) {
  Raw stored = block(0x4005, 0x2000);
  for (WORD i = 0; i < 5; ++i) {
    // This layout keeps its five papers in separate arrays: widths from 896, lengths from 906 (896
    // + 5 * 2), then names of 30 bytes from 916. Paper 2 thus has its width at 900, its length at
    // 910 and its name at 976.
    stored.put16(896 + 2 * i, (WORD)(1000 + i));
    stored.put16(906 + 2 * i, (WORD)(2000 + i));
    stored.putText(916 + 30 * i, u"Paper " + std::u16string(1, u'A' + i));
  }
  // Replaces the fifth name, at 916 + 4 * 30 = 1036. Its 15 characters take all 30 bytes, so a
  // reader must stop at the field's size rather than look for a terminator.
  stored.putText(1036, u"FifteenLetters!");  // fills its field: no terminator
  std::vector<BYTE> out;
  ASSERT_EQ(convert(stored, &out), UPG_RESULT_UPGRADED);
  expectCurrentKey(out);
  // Stops at four because the fifth name was overwritten above and is checked on its own.
  for (WORD i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(get(out, 0x1701 + i), 1000u + i);
    EXPECT_EQ(get(out, 0x1715 + i), 2000u + i);
    EXPECT_EQ(name(out, 0x1729 + i), u"Paper " + std::u16string(1, u'A' + i));
  }
  EXPECT_EQ(name(out, 0x1729 + 4), u"FifteenLetters!");
  EXPECT_EQ(get(out, 0x1103), 1u);  // memory: the first choice of the model
  EXPECT_EQ(get(out, 0x200E), get(def_.pd, 0x200E));
}

TEST_F(PrinterDataUpgrade, TenPapersFollowThe1604BytePrefix) {
  Raw stored = block(0x4006, 0x2000);
  stored.put16(200, 0x1234);  // inside the prefix
  for (WORD i = 0; i < 10; ++i) {
    // Here each paper is one 34-byte record: width, length and a 30-byte name. Paper 9 starts at
    // 1604 + 9 * 34 = 1910, and the last record ends at 1944.
    stored.put16(1604 + 34 * i, (WORD)(1100 + i));
    stored.put16(1606 + 34 * i, (WORD)(2100 + i));
    stored.putText(1608 + 34 * i, u"U" + std::u16string(1, u'0' + i));
  }
  stored.put16(3040, 0x7777);  // beyond the prefix: not taken
  std::vector<BYTE> out;
  ASSERT_EQ(convert(stored, &out), UPG_RESULT_UPGRADED);
  expectCurrentKey(out);
  // Bytes are stored low first, so 0x34 at 200 and 0x12 at 201 give 0x1234, the value put there
  // before the conversion.
  EXPECT_EQ(out[200] | out[201] << 8, 0x1234);
  for (WORD i = 0; i < 10; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(get(out, 0x1701 + i), 1100u + i);
    EXPECT_EQ(get(out, 0x1715 + i), 2100u + i);
    EXPECT_EQ(name(out, 0x1729 + i), u"U" + std::u16string(1, u'0' + i));
  }
  EXPECT_EQ(get(out, 0x1426), get(def_.pd, 0x1426));
}

TEST_F(PrinterDataUpgrade, TheFirstLayoutTakesItsOwnSizeAndTheDuplexUnit) {
  // The model's duplex unit is standard equipment.
  Raw stored = block(0x0100, 0x1000, 1200);
  // The same mark is set on both sides of the claimed size of 1200 bytes: the one at 1000 must be
  // carried over, the one at 1300 must not.
  stored.put16(1000, 0xABCD);
  stored.put16(1300, 0xABCD);
  std::vector<BYTE> out;
  ASSERT_EQ(convert(stored, &out), UPG_RESULT_UPGRADED);
  expectCurrentKey(out);
  EXPECT_EQ(get(out, 0x1007), 1u);
  EXPECT_EQ(out[1000] | out[1001] << 8, 0xABCD);
  EXPECT_NE(out[1300] | out[1301] << 8, 0xABCD);
}

// Each case breaks one rule of the version key. The oversized claim is tried on both sides of the
// legacy limit 0x5000, since older and current blocks are converted along different paths.
TEST_F(PrinterDataUpgrade, BlocksThatCannotBeTakenGetTheDefaults) {
  struct Case {
    const char* what;
    WORD structVersion, driverVersion, size, modelId;
  } cases[] = {
      {"newer driver", 0x5040, 0x2104, PD_BLOCK_SIZE, 0},
      {"current driver, other structure", 0x5041, 0x2103, PD_BLOCK_SIZE, 0},
      {"another model", 0x5040, 0x2102, PD_BLOCK_SIZE, 0x31},
      {"old block claiming more than a block", 0x4005, 0x2000, PD_BLOCK_SIZE + 2, 0},
      {"current block claiming more than a block", 0x5010, 0x2102, PD_BLOCK_SIZE + 2, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Raw stored = block(c.structVersion, c.driverVersion, c.size);
    stored.put16(1188, c.modelId);
    std::vector<BYTE> out;
    EXPECT_EQ(convert(stored, &out), UPG_RESULT_DEFAULTS);
    // Compares the whole block, so nothing of the rejected record may remain in the output.
    EXPECT_EQ(out, def_.pd);
  }
}

TEST_F(PrinterDataUpgrade, OldBlocksWithoutAModelIdentifierCountAsTheCurrentModel) {
  Raw stored = block(0x4002, 0x2000);
  // The same value in a 0x5040 block is taken as another model and leads to the defaults; here it
  // must neither reject the block nor reach the output.
  stored.put16(1188, 0x31);  // not a model identifier yet in this layout
  std::vector<BYTE> out;
  ASSERT_EQ(convert(stored, &out), UPG_RESULT_UPGRADED);
  EXPECT_EQ(get(out, 0x1411), 0u);  // set to the current model's
}

TEST_F(PrinterDataUpgrade, CurrentGenerationSteps) {
  Raw stored(PD_BLOCK_SIZE);
  // Starting from the defaults keeps the size and model identifier valid, so only the two versions
  // make this block an older one.
  stored.b = def_.pd;
  stored.put16(2, 0x5002);
  stored.put16(4, 0x2102);
  // These settings are given values the steps must change: 0x1426 returns to its default, 0x1001
  // goes from 1 to 0 while 0x110A reads 1, and 0x1407 goes from 1 to 7.
  ASSERT_TRUE(settingstest::set(0x1426, nullptr, stored.data(), 0));
  ASSERT_TRUE(settingstest::set(0x1001, nullptr, stored.data(), 1));
  ASSERT_TRUE(settingstest::set(0x1407, nullptr, stored.data(), 1));
  ASSERT_TRUE(settingstest::set(0x1012, nullptr, stored.data(), 1));  // an ordinary option stays
  std::vector<BYTE> out;
  ASSERT_EQ(convert(stored, &out), UPG_RESULT_UPGRADED);
  expectCurrentKey(out);
  EXPECT_EQ(get(out, 0x1426), get(def_.pd, 0x1426));
  EXPECT_EQ(get(out, 0x1001), 0u);
  EXPECT_EQ(get(out, 0x110A), 1u);
  EXPECT_EQ(get(out, 0x1407), 7u);
  EXPECT_EQ(get(out, 0x142B), 0u);
  EXPECT_EQ(get(out, 0x1012), 1u);

  // The current block is copied as it stands.
  stored.b = def_.pd;
  // One option is set apart from the defaults, so a plain copy can be told from a block refilled
  // with defaults.
  ASSERT_TRUE(settingstest::set(0x1012, nullptr, stored.data(), 1));
  EXPECT_EQ(convert(stored, &out), UPG_RESULT_COPIED);
  EXPECT_EQ(out, stored.b);
}

TEST_F(PrinterDataUpgrade, NullArgumentsFail) {
  std::vector<BYTE> a(PD_BLOCK_SIZE), b(PD_BLOCK_SIZE);
  EXPECT_EQ(CommonConvertPrinterData(nullptr, b.data(), cddd_), UPG_RESULT_FAILED);
  EXPECT_EQ(CommonConvertPrinterData(a.data(), nullptr, cddd_), UPG_RESULT_FAILED);
  EXPECT_EQ(CommonConvertPrinterData(a.data(), b.data(), nullptr), UPG_RESULT_FAILED);
}

}  // namespace

namespace {

// Covers the steps that depend on the model family. useModelId must run before block(), because it
// reinstalls the printer and replaces both cddd_ and the def_ records that block() copies.
class FamilySteps : public upgtest::FamilyTest {
 protected:
  Raw block(WORD structVersion, WORD driverVersion, WORD modelId) {
    Raw r(PD_BLOCK_SIZE);
    r.b = def_.pd;
    r.put16(2, structVersion);
    r.put16(4, driverVersion);
    r.put16(1188, modelId);
    return r;
  }
  INT convert(Raw& stored, std::vector<BYTE>* out) {
    out->assign(PD_BLOCK_SIZE, 0xEE);
    return CommonConvertPrinterData(stored.data(), out->data(), cddd_);
  }
  DWORD get(std::vector<BYTE>& pd, WORD id) { return value(id, nullptr, pd.data()); }
};

TEST_F(FamilySteps, TheFinisherTypeFollowsTheModelFamily) {
  struct Case {
    WORD model;
    INT result;
    DWORD type;
  } cases[] = {{0x21, UPG_RESULT_UPGRADED, 4},
               {0x35, UPG_RESULT_UPGRADED, 1},
               {0x191, UPG_RESULT_UPGRADED, 2},
               {0x55, UPG_RESULT_DEFAULTS, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.model);
    useModelId(c.model);
    // The stored identifier equals the installed model's in every case, so the defaults expected
    // for 0x55 do not come from a model mismatch.
    Raw stored = block(0x5010, 0x2102, c.model);
    ASSERT_TRUE(settingstest::set(0x1005, nullptr, stored.data(), 1));
    std::vector<BYTE> out;
    ASSERT_EQ(convert(stored, &out), c.result);
    if (c.result == UPG_RESULT_UPGRADED) {
      EXPECT_EQ(get(out, 0x1107), c.type);
    } else {
      EXPECT_EQ(out, def_.pd);
    }
  }
}

TEST_F(FamilySteps, TheTrayModuleOfFamily0x30) {
  useModelId(0x31);
  // 0x5000 is the lowest version that skips the legacy translation, as the limit covers only
  // versions below it.
  Raw stored = block(0x5000, 0x2102, 0x31);
  ASSERT_TRUE(settingstest::set(0x100A, nullptr, stored.data(), 1));
  ASSERT_TRUE(settingstest::set(0x1009, nullptr, stored.data(), 1));
  std::vector<BYTE> out;
  ASSERT_EQ(convert(stored, &out), UPG_RESULT_UPGRADED);
  EXPECT_EQ(get(out, 0x1105), 2u);
}

TEST_F(FamilySteps, OldBlocksOfFamily0x10GetTheirPdlVersion) {
  useModelId(0x12);
  for (WORD pdl : {0, 1}) {
    SCOPED_TRACE(pdl);
    // Built from zeros instead of with block(), so the identifier field at 1188 stays 0 although
    // the installed model is 0x12.
    Raw stored(PD_BLOCK_SIZE);
    stored.put16(0, PD_BLOCK_SIZE);
    stored.put16(2, 0x3000);
    stored.put16(4, 0x2000);
    ASSERT_TRUE(settingstest::set(0x1405, nullptr, stored.data(), pdl));
    std::vector<BYTE> out;
    ASSERT_EQ(convert(stored, &out), UPG_RESULT_UPGRADED);
    EXPECT_EQ(get(out, 0x200D), pdl == 0 ? 0x01010501u : 0x01010702u);
    EXPECT_EQ(get(out, 0x1411), 0u);  // not a field of that layout: taken over as stored
  }
}

TEST_F(FamilySteps, ADevmodeOfFamily0x20GetsItsColourModeDefault) {
  useModelId(0x22);
  std::vector<BYTE> stored = def_.dm;
  // Changes only the low byte of the little-endian driver version, 0x2103 to 0x2102. The structure
  // version stays current, so no legacy translation takes part.
  stored[222] = 0x02;  // driver 0x2102
  ASSERT_TRUE(settingstest::set(0x10F, stored.data(), nullptr, 776));
  // If the default were 776 as well, the final comparison would hold even without the step under
  // test.
  ASSERT_NE(value(0x10F, def_.dm.data(), nullptr), 776u);
  std::vector<BYTE> out(YNLDEVMODE_SIZE);
  ASSERT_EQ(UpgradeDefaultDevmode(stored.data(), out.data(), kName, cddd_), UPG_RESULT_UPGRADED);
  EXPECT_EQ(value(0x10F, out.data(), nullptr), value(0x10F, def_.dm.data(), nullptr));
}

}  // namespace
