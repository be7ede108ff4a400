// The device-data handle and its facade on the compiled sample models.
#include "cddd/cddd.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <initializer_list>

#include "dddquery/testsupport/model_fixture.h"
#include "fault_driver.h"
#include "util/qmlib.h"

using dddqtest::wide;

namespace {

// Adds nothing to ModelTest; it only groups these tests under one name.
class Handle : public dddqtest::ModelTest {};

TEST_F(Handle, OpenAndCloseReleaseEverything) {
  // A pair without companion closes with 0, a full pair with 1; both free
  // all they hold (checked when the test ends).
  HANDLE colour = install("C35", "ombrc35.ddd", {sample("ombrc35.ddd")});
  // This model is installed with its companion file beside the primary, which is what makes its
  // close answer 1 below.
  HANDLE mono = install("M28", "ombrm28.ddd", {sample("ombrm28.ddd"), sample("ombrm28x.ddd")});
  CdddHandle* h = cddd_Open(colour);
  ASSERT_TRUE(h);
  EXPECT_TRUE(h->pPrimary->pView);
  // The companion record itself exists even here; only its view is missing, so the facade still
  // accepts the handle.
  EXPECT_FALSE(h->pCompanion->pView);
  EXPECT_EQ(h->pPreConfig, nullptr);
  EXPECT_EQ(cddd_Close(h), FALSE);
  h = cddd_Open(mono);
  ASSERT_TRUE(h);
  EXPECT_TRUE(h->pCompanion->pView);
  EXPECT_EQ(cddd_Close(h), TRUE);
  EXPECT_EQ(cddd_Close(nullptr), FALSE);
}

TEST_F(Handle, OpenFailsWithoutADeviceDataFile) {
  // A null printer fails at the path, before any file is touched.
  EXPECT_EQ(cddd_Open(nullptr), nullptr);
  EXPECT_EQ(cdddGetFileName(nullptr), nullptr);
  // A data file that is not a device-data file, and one that is missing.
  HANDLE other = install("Other", "ombrc35.txt", {});
  EXPECT_EQ(cddd_Open(other), nullptr);
  HANDLE missing = install("Missing", "absent.ddd", {});
  // The path is taken from the driver record without looking for the file, so it is returned even
  // though opening that file must fail.
  LPWSTR path = cdddGetFileName(missing);
  ASSERT_TRUE(path);
  EXPECT_NE(wide(path).find(u"absent.ddd"), std::u16string::npos);
  GlobalFree(path);
  EXPECT_EQ(cddd_Open(missing), nullptr);
}

TEST_F(Handle, OpenFailsWhenMemoryRunsOut) {
  HANDLE printer = install("C35", "ombrc35.ddd", {sample("ombrc35.ddd")});
  const uint32_t faults = ombrtest::runWithAllocationFaults([&](uint32_t) {
    CdddHandle* h = cddd_Open(printer);
    // A handle can come back despite a failed allocation: when only the pre-configuration or model
    // name is lost, cddd_Open carries on without presets.
    if (h) cddd_Close(h);
  });
  // With no fault injected the run would prove nothing, so at least one is demanded.
  EXPECT_GT(faults, 0u);
}

TEST_F(Handle, EveryFailedAllocationOfAQueryLeaksNothing) {
  CdddHandle* h = openColour();
  ASSERT_TRUE(h);
  // Each step of a composite answer allocates; failing each allocation in
  // turn must leave no block behind and no output set.
  auto samePaper = [&]() {
    // A4 turned, 2970 x 2100, so the search passes through several choices and allocates for each
    // before it matches.
    CdddPaperKey key{0, 2970, 2100, nullptr}, answer{};
    WORD err = 0;
    BOOL ok = cdddSamePaper(h, 8, CDDD_SAME_PAPER_SIZE, &key, &answer, &err);
    if (ok) cdddSamePaperFree(&answer);
    // Failure must be complete: an error code is set and no name is left in the answer.
    EXPECT_TRUE(ok || (answer.pName == nullptr && err != 0));
    return ok;
  };
  auto guiData = [&]() {
    DddGUIData* gui = nullptr;
    WORD err = 0;
    // Index 0 asks for the control data of the setting itself rather than of a choice.
    BOOL ok = cdddGetSelectItemData(h, 8, 0, &gui, &err);
    if (ok) cdddSelectItemDataFree(gui);
    EXPECT_TRUE(ok || gui == nullptr);
    return ok;
  };
  auto defaultName = [&]() {
    WORD err = 0;
    LPWSTR name = cdddGetDefaultPaperName(h, 8, &err);
    if (name) GlobalFree(name);
    return name != nullptr;
  };
  auto choiceName = [&]() {
    LPWSTR name = nullptr;
    void* value = nullptr;
    WORD type = 0;
    // Name and value are two separate results, so a fault can strike after the first was made. The
    // check below demands that neither is then handed out.
    WORD st = ddma_GetNameAndDEVMODE(h->pPrimary, h->pCompanion, 297, 2, &name, &value, &type);
    if (st == DDD_SUCCESS) {
      ddd_Free((void**)&name, 0);
      ddd_Free(&value, 0);
    }
    EXPECT_TRUE(st == DDD_SUCCESS || (name == nullptr && value == nullptr));
    return st == DDD_SUCCESS;
  };
  for (auto& query :
       std::initializer_list<std::function<bool()>>{samePaper, guiData, defaultName, choiceName}) {
    // A first run fills the pair's string buffers, which live until the close.
    ASSERT_TRUE(query());
    // The results under faults are ignored here, since each query checks its own outputs.
    EXPECT_GT(ombrtest::runWithAllocationFaults([&](uint32_t) { query(); }), 0u);
  }
}

TEST_F(Handle, ConvertedHandleLeavesTheFilesOpen) {
  CdddHandle* h = openMono();
  ASSERT_TRUE(h);
  EXPECT_EQ(cddd_ConvertHandle(nullptr, h->pCompanion), nullptr);
  CdddHandle* copy = cddd_ConvertHandle(h->pPrimary, h->pCompanion);
  ASSERT_TRUE(copy);
  // The copy has its own record blocks, so freeing it cannot take the original's blocks away.
  EXPECT_NE(copy->pPrimary, h->pPrimary);
  LPWSTR model = cdddGetModelName(copy, nullptr);
  EXPECT_EQ(wide(model), u"ombr M2800 PCL6");
  GlobalFree(model);
  // Frees the copied records without closing the files they describe; the reads that follow would
  // fail if it did.
  EXPECT_TRUE(cddd_HandleFree(copy));
  // The original still reads, from both files.
  DWORD count = 0;
  void* option = nullptr;
  // Read through the original only after the copy is gone, because the order is what this test is
  // about.
  ASSERT_TRUE(cdddGetSelectItemInfo(h, 0x1005, nullptr, &count, nullptr, &option, nullptr));
  EXPECT_EQ(count, 2u);
  cdddSelectItemInfoFree(option);
}

TEST_F(Handle, SamePaperSize) {
  struct Case {
    LONG w1, l1, w2, l2;
    BOOL same;
  };
  // Sizes are in 0.1 mm, so the tolerance is 10 units. The rows cover both sides of it, with 10
  // apart still the same and 11 apart not, and each way the orientations can combine. The last
  // row, Letter against A4, differs by 59 and 176.
  const Case cases[] = {
      {2100, 2970, 2970, 2105, TRUE},   // turned, 0.5 mm apart
      {2100, 2970, 2100, 2981, FALSE},  // 1.1 mm longer
      {2100, 2970, 2110, 2980, TRUE},   // 1 mm apart in both
      {2970, 2100, 2975, 2095, TRUE},   // both landscape
      {2100, 2100, 2105, 2095, TRUE},   // square: compared crosswise
      {2100, 2970, 2100, 2970, TRUE},  {2159, 2794, 2100, 2970, FALSE},
  };
  for (const Case& k : cases)
    EXPECT_EQ(cdddIsSamePaperSize(k.w1, k.l1, k.w2, k.l2), k.same)
        << k.w1 << "x" << k.l1 << " " << k.w2 << "x" << k.l2;
}

TEST_F(Handle, SamePaperByIdSizeAndName) {
  CdddHandle* h = openColour();
  ASSERT_TRUE(h);
  struct Case {
    WORD mode;
    CdddPaperKey key;
    BOOL found;
    WORD err;
    WORD id;
  };
  // The name rows show that case matters and that a missing name is an error before any search,
  // even with a valid id in the key. Mode 7 is unknown: its key would match by id, size or name,
  // yet nothing is found.
  const Case cases[] = {
      {CDDD_SAME_PAPER_ID, {5, 0, 0, nullptr}, TRUE, 0, 5},
      {CDDD_SAME_PAPER_SIZE, {0, 2970, 2105, nullptr}, TRUE, 0, 9},  // A4 turned
      {CDDD_SAME_PAPER_SIZE, {0, 2100, 2981, nullptr}, FALSE, CDDD_ERR_NO_ITEM, 0},
      {CDDD_SAME_PAPER_NAME, {0, 0, 0, (LPWSTR)u"Letter"}, TRUE, 0, 1},
      {CDDD_SAME_PAPER_NAME, {0, 0, 0, (LPWSTR)u"letter"}, FALSE, CDDD_ERR_NO_ITEM, 0},
      {CDDD_SAME_PAPER_NAME, {0, 0, 0, (LPWSTR)u"Tabloid"}, FALSE, CDDD_ERR_NO_ITEM, 0},
      {CDDD_SAME_PAPER_NAME, {9, 0, 0, nullptr}, FALSE, CDDD_ERR_ERROR, 0},
      {7, {9, 2100, 2970, (LPWSTR)u"A4"}, FALSE, CDDD_ERR_NO_ITEM, 0},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.mode);
    // Filled with junk to show that a failed call clears the answer too. The name is a literal,
    // which the call overwrites and must not free.
    CdddPaperKey answer{1, 1, 1, (LPWSTR)u"x"};
    // 99 is no error code of the facade, so a call that forgot to write the word would show.
    WORD err = 99;
    EXPECT_EQ(cdddSamePaper(h, 8, k.mode, &k.key, &answer, &err), k.found);
    EXPECT_EQ(err, k.err);
    EXPECT_EQ(answer.wPaperID, k.id);
    if (k.found) {
      EXPECT_NE(answer.pName, nullptr);
      EXPECT_TRUE(cdddSamePaperFree(&answer));
    } else {
      EXPECT_EQ(answer.pName, nullptr);
    }
  }
  CdddPaperKey answer{};
  WORD err = 0;
  CdddPaperKey a4{9, 0, 0, nullptr};
  ASSERT_TRUE(cdddSamePaper(h, 8, CDDD_SAME_PAPER_ID, &a4, &answer, &err));
  // The key held only the id; the size and name come from the paper record.
  EXPECT_EQ(answer.wWidth, 2100);
  EXPECT_EQ(answer.wLength, 2970);
  EXPECT_EQ(wide(answer.pName), u"A4");
  cdddSamePaperFree(&answer);
  // The output paper's first choice refers to no paper and is passed over.
  ASSERT_TRUE(cdddSamePaper(h, 262, CDDD_SAME_PAPER_ID, &a4, &answer, &err));
  cdddSamePaperFree(&answer);
  // No such setting exists, so the call fails while reading the item count, before any choice is
  // looked at.
  EXPECT_FALSE(cdddSamePaper(h, 999, CDDD_SAME_PAPER_ID, &a4, &answer, &err));
  EXPECT_EQ(err, CDDD_ERR_NO_ITEM);
}

TEST_F(Handle, PrinterColourFromItemFive) {
  struct Case {
    const char* value;
    INT answer;
  };
  // Only 2 is colour. 18 and 255 show that the value is compared as a whole, not by single bits,
  // and 0 counts as no capability.
  const Case cases[] = {{"1", 1}, {"2", 2}, {"18", 1}, {"0", -1}, {"255", 1}};
  int n = 0;
  for (const Case& k : cases) {
    SCOPED_TRACE(k.value);
    // Each round builds a model differing only in its colour line, under a new name, M1 to M5.
    CdddHandle* h = openMonoVariant({{"  color: 1\n", std::string("  color: ") + k.value + "\n"}},
                                    "M" + std::to_string(++n));
    ASSERT_TRUE(h);
    EXPECT_EQ(cdddGetPrinterColor(h), k.answer);
    // Closed in each round, before the next variant is opened.
    close(h);
  }
  EXPECT_EQ(cdddGetPrinterColor(nullptr), -1);
  CdddHandle* h = openColour();
  ASSERT_TRUE(h);
  EXPECT_EQ(cdddGetPrinterColor(h), 2);
  EXPECT_EQ(cdddGetICMVersion(h), 2);
  EXPECT_EQ(cdddGetICMVersion(nullptr), -1);
}

TEST_F(Handle, DefaultsComeFromTheDeviceDataAlone) {
  // No pre-configuration file: the defaults are the device data's.
  driver_put_letter_flag(DRIVER_LETTER_FLAG_LETTER);
  CdddHandle* h = openMono();
  ASSERT_TRUE(h);
  EXPECT_EQ(h->pPreConfig, nullptr);
  DWORD_PTR value = 0;
  // 99 is no valid code, so the 0 expected below must have been written by the call.
  WORD type = 0, err = 99;
  ASSERT_TRUE(cdddGetDefaultDataInfo(h, 8, &value, &type, &err));
  EXPECT_EQ(err, 0);
  EXPECT_EQ(type, 2);
  EXPECT_EQ(value, 9u);  // the model has no letter rule
  EXPECT_TRUE(cdddGetDefaultDataFree(value, type));
  ASSERT_TRUE(cdddGetDefaultDataInfo(h, 14, &value, &type, &err));
  // All 32 bits come back: cutting the value to 16 would leave 0x0258.
  EXPECT_EQ(value, 0x02580258u);
  ASSERT_TRUE(cdddGetDefaultDataInfo(h, 0x101d, &value, &type, &err));
  EXPECT_EQ(value, 1u);
  EXPECT_FALSE(cdddGetDefaultDataInfo(h, 999, &value, &type, &err));
  EXPECT_EQ(err, CDDD_ERR_NO_ITEM);
  // The variable still held 1 from the call before, so the 0 shows that a failure clears it.
  EXPECT_EQ(value, 0u);

  void* buffer = nullptr;
  ASSERT_TRUE(cdddGetDefaultPDEV(h, 12, &buffer, &err));
  // The buffer is handed over as read, so the caller must know its type; here it is a WORD.
  EXPECT_EQ(*(WORD*)buffer, 1);
  EXPECT_TRUE(cdddGetDefaultPDEVFree(buffer));
  EXPECT_FALSE(cdddGetDefaultPDEVFree(nullptr));

  WORD width = 0, length = 0;
  // Follows the default value 9 to the paper it refers to, A4.
  ASSERT_TRUE(cdddGetDefaultPaperSize(h, 8, &width, &length, &err));
  EXPECT_EQ(width, 2100);
  EXPECT_EQ(length, 2970);
  LPWSTR name = cdddGetDefaultPaperName(h, 8, &err);
  EXPECT_EQ(wide(name), u"A4");
  GlobalFree(name);
  // The output paper's default refers to no paper.
  EXPECT_EQ(cdddGetDefaultPaperName(h, 262, &err), nullptr);
  // Which code is given is left open; only that one is set.
  EXPECT_NE(err, 0);
  EXPECT_EQ(cdddGetMaxCopies(h), 99);
}

TEST_F(Handle, StringDefaultIsANewString) {
  CdddHandle* h = openColour();
  ASSERT_TRUE(h);
  DWORD_PTR value = 0;
  WORD type = 0, err = 0;
  ASSERT_TRUE(cdddGetDefaultDataInfo(h, 297, &value, &type, &err));
  // Type 6 marks a string, so the value is a pointer here and has to be freed with this same type.
  EXPECT_EQ(type, 6);
  EXPECT_NE(value, 0u);
  EXPECT_TRUE(cdddGetDefaultDataFree(value, type));
  // A null string has nothing to free and answers FALSE, even with the string type.
  EXPECT_FALSE(cdddGetDefaultDataFree(0, 6));
}

TEST_F(Handle, SelectItemsAndPapers) {
  CdddHandle* h = openColour();
  ASSERT_TRUE(h);
  WORD method = 0, err = 0;
  DWORD count = 0;
  LPWSTR name = nullptr;
  void* option = nullptr;
  ASSERT_TRUE(cdddGetSelectItemInfo(h, 8, &method, &count, &name, &option, &err));
  EXPECT_EQ(method, 3);
  EXPECT_EQ(count, 27u);
  EXPECT_EQ(wide(name), u"Paper size");
  EXPECT_TRUE(cdddSelectItemInfoFree(option));
  // The pseudo id names papers directly and has no option record.
  EXPECT_FALSE(cdddGetSelectItemInfo(h, DDMID_PSEUDO_PAPER, &method, &count, &name, &option, &err));
  // The variable still held the address of the record just freed, so null shows that the call
  // resets it.
  EXPECT_EQ(option, nullptr);

  DddGUIData* gui = nullptr;
  ASSERT_TRUE(cdddGetSelectItemData(h, 8, 2, &gui, &err));
  void* value = nullptr;
  WORD type = 0;
  DddIconRawData* icon = nullptr;
  ASSERT_TRUE(cdddGetSelectItemForDataTbl(gui, &value, &name, &type, &icon));
  // Checked before the control data is freed, because name and value point into it.
  EXPECT_EQ(wide(name), u"A4");
  EXPECT_EQ(type, 2);
  EXPECT_EQ(*(WORD*)value, 9);
  EXPECT_TRUE(cdddSelectItemDataFree(gui));
  EXPECT_FALSE(cdddGetSelectItemForDataTbl(nullptr, &value, nullptr, nullptr, nullptr));
  // The setting has 27 choices, so 28 is the first index past the end.
  EXPECT_FALSE(cdddGetSelectItemData(h, 8, 28, &gui, &err));
  EXPECT_EQ(err, CDDD_ERR_NO_ITEM);

  // 11 is the value of an existing choice of setting 8, and 77 of none.
  WORD a5 = 11, none = 77;
  EXPECT_TRUE(cdddSearchItemData(h, 8, &a5));
  EXPECT_FALSE(cdddSearchItemData(h, 8, &none));
  // Id 1 is the model name, which is found without a value and is released in another way than a
  // choice.
  EXPECT_TRUE(cdddSearchItemData(h, 1, nullptr));

  WORD minW = 0, minL = 0, maxW = 0, maxL = 0;
  ASSERT_TRUE(cdddGetPaperSize(h, 8, &a5, &minW, &minL, &maxW, &maxL, &err));
  EXPECT_EQ(minW, 1480);
  EXPECT_EQ(maxL, 2100);
  // The same paper reached directly, without a choice in between. It must give the same width, and
  // the sizes not wanted may be null.
  ASSERT_TRUE(cdddGetPaperSize(h, DDMID_PSEUDO_PAPER, &a5, &minW, nullptr, nullptr, nullptr, &err));
  EXPECT_EQ(minW, 1480);
  WORD kind = 0;
  void* paper = cdddGetPaperSizeInfo(h, 8, &a5, &kind, &err);
  ASSERT_TRUE(paper);
  EXPECT_EQ(kind, DDD_CAT_PAPER);
  EXPECT_TRUE(cdddGetPaperSizeInfoFree(paper));
  // A value without a choice is a missing item, unlike the tray below, which is found but is of
  // the wrong kind.
  EXPECT_EQ(cdddGetPaperSizeInfo(h, 8, &none, &kind, &err), nullptr);
  EXPECT_EQ(err, CDDD_ERR_NO_ITEM);
  // A tray is found, but has no paper size.
  WORD bypass = 4;
  EXPECT_FALSE(cdddGetPaperSize(h, DDMID_PSEUDO_INTRAY, &bypass, &minW, &minL, &maxW, &maxL, &err));
  EXPECT_EQ(err, CDDD_ERR_ERROR);
}

}  // namespace
