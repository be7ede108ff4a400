// The device-data queries on files made by the compiler from the sample
// models and from variants of them.
#include <gtest/gtest.h>

#include <cstring>

#include "dddquery/ddd_query.h"
#include "dddquery/query_internal.h"
#include "dddquery/testsupport/model_fixture.h"
#include "util/qmlib.h"

using dddqtest::wide;

namespace {

// The monochrome model with the settings the samples lack: a choice that
// stands for any value (323), a grouped-record option (274), a float option,
// a region option kept in the companion (0x1106), an output paper family
// (327) and setting 5163; colour item 18 and the letter rule on.
const dddqtest::Edits kExtras = {
    {"\nsettings:\n",
     "\nsettings:\n"
     "  any_value:     {id: 323, type: u16}\n"
     "  zoom_group:    {id: 274, type: u16}\n"
     "  scale:         {id: 5000, type: float}\n"
     "  region:        {id: 0x1106, type: u8}\n"
     "  output_family: {id: 327, type: u16}\n"
     "  always_on:     {id: 5163, type: u8}\n"},
    {"\noptions:\n",
     "\noptions:\n"
     "  - {setting: any_value, name: Any value, default: Any,\n"
     "     items: [{name: Any, value: 0}, {name: Other, value: 5}]}\n"
     "  - {setting: zoom_group, name: Zoom group, default: Small,\n"
     "     items: [{name: Small, value: 50}, {name: Large, value: 200}]}\n"
     "  - {setting: scale, name: Scale, default: Half,\n"
     "     items: [{name: Half, value: 0.5}, {name: One, value: 1.0}]}\n"
     "  - {setting: region, name: Region, default: Default region, companion: true,\n"
     "     items: [{name: Default region, value: 7}]}\n"
     "  - {setting: output_family, name: Output family, default: A, items: [{name: A, value: 0}]}\n"
     "  - {setting: always_on, name: Always on, default: \"Off\", items: [{name: \"Off\", value: 0}]}\n"},
    {"  color: 1\n", "  color: 18\n"},
    {"  flags: 0x0 ", "  flags: 0x400000 "},
};

// Shortens access to the two files of an open pair, which nearly every query takes side by side.
class Queries : public dddqtest::ModelTest {
 protected:
  DddFile* p(CdddHandle* h) { return h->pPrimary; }
  DddFile* c(CdddHandle* h) { return h->pCompanion; }
};

// Reads the same tables by position and by ID. The two differ in this model, so a mix-up of the
// lookup modes would show.
TEST_F(Queries, RecordsByPositionAndId) {
  CdddHandle* h = openMono();
  ASSERT_TRUE(h);
  EXPECT_EQ(ddd_GetNumOfData(p(h), DDD_CAT_PAPER), 4);
  // A null file counts as empty instead of failing.
  EXPECT_EQ(ddd_GetNumOfData(nullptr, DDD_CAT_PAPER), 0);

  void* rec = nullptr;
  ASSERT_EQ(ddd_GetDataByIndexX(FALSE, p(h), c(h), DDD_CAT_PAPER, 2, &rec), DDD_SUCCESS);
  // Position 2 holds the paper with ID 11.
  EXPECT_EQ(((DddPaper*)rec)->hdr.wID, 11);
  EXPECT_EQ(wide(ddd_GetNameFromData(rec)), u"A5");
  EXPECT_EQ(((DddPaper*)rec)->hdr.wHolder, DDD_FILE_PRIMARY);
  EXPECT_EQ(ddd_Free(&rec, DDD_KIND_OWN), DDD_SUCCESS);
  // ddd_Free clears the caller's pointer as well as releasing the record.
  EXPECT_EQ(rec, nullptr);

  // Position 0 is a wrong argument, but position 5 in a table of four is merely absent; the two
  // statuses must stay apart.
  EXPECT_EQ(ddd_GetDataByIndexX(FALSE, p(h), c(h), DDD_CAT_PAPER, 0, &rec), DDD_ERROR);
  EXPECT_EQ(ddd_GetDataByIndexX(FALSE, p(h), c(h), DDD_CAT_PAPER, 5, &rec), DDD_NO_ITEM);
  EXPECT_EQ(rec, nullptr);

  // Here 5 is an ID and finds Legal, although there is no position 5.
  ASSERT_EQ(ddd_GetDataByIDX(FALSE, p(h), c(h), DDD_CAT_PAPER, 5, 0, &rec), DDD_SUCCESS);
  EXPECT_EQ(wide(((DddPaper*)rec)->pName), u"Legal");
  ddd_Free(&rec, DDD_CAT_PAPER);
  EXPECT_EQ(ddd_GetDataByIDX(FALSE, p(h), c(h), DDD_CAT_PAPER, 77, 0, &rec), DDD_NO_ITEM);

  // The third item of the duplex option, and its name alone.
  ASSERT_EQ(ddd_GetDataByIDX(FALSE, p(h), c(h), DDD_CAT_OPTION_DM, 16, 3, &rec), DDD_SUCCESS);
  // An item index turns the option lookup into one for its item, with the item's own kind.
  EXPECT_EQ(((DddOptionItem*)rec)->hdr.wKind, DDD_CAT_ITEM_DM);
  EXPECT_EQ(wide(ddd_GetNameFromData(rec)), u"Short edge");
  ddd_Free(&rec, DDD_KIND_OWN);
  LPWSTR name = nullptr;
  ASSERT_EQ(ddd_GetNameFromDDD(p(h), c(h), DDD_CAT_OPTION_DM, 16, 3, &name), DDD_SUCCESS);
  EXPECT_EQ(wide(name), u"Short edge");
  // A name is a bare string without a record header, so it is freed with kind 0.
  ddd_Free((void**)&name, 0);
  // Item index 0 asks for the name of the record itself.
  ASSERT_EQ(ddd_GetNameFromDDD(p(h), c(h), DDD_CAT_INTRAY, 4, 0, &name), DDD_SUCCESS);
  EXPECT_EQ(wide(name), u"Bypass tray");
  ddd_Free((void**)&name, 0);
}

// Follows one option that lives in the companion through each way of reaching its items, checking
// that the holder is carried along.
TEST_F(Queries, OptionInTheCompanionIsFoundThroughTheCompanionsTables) {
  CdddHandle* h = openMono();
  ASSERT_TRUE(h);
  // Without a mapped companion the checks below would test nothing.
  ASSERT_TRUE(c(h)->pView);
  void* option = nullptr;
  ASSERT_EQ(ddd_GetDataByIDX(FALSE, p(h), c(h), DDD_CAT_OPTION_PD, 0x1005, 0, &option), DDD_SUCCESS);
  EXPECT_EQ(((DddOption*)option)->hdr.wHolder, DDD_FILE_COMPANION);
  EXPECT_EQ(wide(ddd_GetNameFromData(option)), u"Stapler");

  // By position, by the option record and by value, each lands on the
  // companion's item.
  void* item = nullptr;
  WORD kind = 0;
  ASSERT_EQ(ddd_GetDataByIDX(FALSE, p(h), c(h), DDD_CAT_OPTION_PD, 0x1005, 2, &item), DDD_SUCCESS);
  EXPECT_EQ(((DddOptionItem*)item)->hdr.wHolder, DDD_FILE_COMPANION);
  EXPECT_EQ(wide(ddd_GetNameFromData(item)), u"Installed");
  ddd_Free(&item, DDD_KIND_OWN);

  // Index 0 is accepted here because the default is asked for; the same index is refused a few
  // lines below.
  ASSERT_EQ(ddd_GetItemDataByIndexX(TRUE, TRUE, p(h), c(h), option, 0, &kind, &item), DDD_SUCCESS);
  EXPECT_EQ(kind, DDD_CAT_ITEM_PD);
  EXPECT_EQ(wide(ddd_GetNameFromData(item)), u"Not installed");
  ddd_Free(&item, DDD_KIND_OWN);
  // Past the end of the item list is DDD_NO_ITEM, and index 0 without the default flag is
  // DDD_ERROR.
  EXPECT_EQ(ddd_GetItemDataByIndexX(TRUE, FALSE, p(h), c(h), option, 3, &kind, &item), DDD_NO_ITEM);
  EXPECT_EQ(ddd_GetItemDataByIndexX(TRUE, FALSE, p(h), c(h), option, 0, &kind, &item), DDD_ERROR);
  ddd_Free(&option, DDD_KIND_OWN);

  // A DWORD, since the match reads four bytes from the selector for 32-bit value types.
  DWORD installed = 1;
  ASSERT_EQ(ddma_GetDataX(TRUE, p(h), c(h), 0x1005, &installed, &kind, &item), DDD_SUCCESS);
  EXPECT_EQ(kind, DDD_CAT_ITEM_PD);
  EXPECT_EQ(((DddOptionItem*)item)->hdr.wHolder, DDD_FILE_COMPANION);
  EXPECT_EQ(wide(ddd_GetNameFromData(item)), u"Installed");
  ddd_Free(&item, DDD_KIND_OWN);

  // The companion option's default, and its choices for a control.
  void* value = nullptr;
  WORD type = 0;
  ASSERT_EQ(local_GetDefaultPDEV_from_DDD(p(h), c(h), 0x101d, &value, &type), DDD_SUCCESS);
  EXPECT_EQ(type, 1);
  // Reading four bytes is within the block, because the default is copied into at least four
  // zero-padded bytes.
  EXPECT_EQ(*(DWORD*)value, 1u);
  ddd_Free(&value, 0);
  LPWSTR name = nullptr;
  // Name and value come back as two separate blocks, each freed on its own with kind 0.
  ASSERT_EQ(ddma_GetNameAndDEVMODE(p(h), c(h), 0x1007, 2, &name, &value, &type), DDD_SUCCESS);
  EXPECT_EQ(wide(name), u"Installed");
  EXPECT_EQ(*(DWORD*)value, 1u);
  ddd_Free((void**)&name, 0);
  ddd_Free(&value, 0);
}

// Shows that items of a companion option are reached by ID through the companion, even when no
// position in the primary's item table can answer.
TEST_F(Queries, CompanionItemsDoNotNeedThePrimarysItemTable) {
  CdddHandle* h = openMono();
  ASSERT_TRUE(h);
  // Empty the primary's table of printer-data items in the loaded image:
  // what is still found comes through the companion's own tables.
  ASSERT_EQ(DFILE_GotoDataOffsetTable(p(h), DDD_CAT_ITEM_PD, 4), DDD_SUCCESS);
  // The table lookup leaves dwPos at the table's WORD count; zeroing those two bytes makes the
  // table look empty.
  std::memset(p(h)->pImage + p(h)->dwPos, 0, 2);
  EXPECT_EQ(ddd_GetNumOfData(p(h), DDD_CAT_ITEM_PD), 0);
  void* item = nullptr;
  // Position lookups start from the primary's table, so they now find nothing.
  EXPECT_EQ(ddd_GetDataByIndexX(FALSE, p(h), c(h), DDD_CAT_ITEM_PD, 1, &item), DDD_NO_ITEM);
  ASSERT_EQ(ddd_GetDataByIDX(FALSE, p(h), c(h), DDD_CAT_OPTION_PD, 0x101d, 1, &item), DDD_SUCCESS);
  EXPECT_EQ(wide(ddd_GetNameFromData(item)), u"Not installed");
  ddd_Free(&item, DDD_KIND_OWN);
  WORD kind = 0;
  DWORD installed = 1;
  // The search by value first tries the item's number as a position in the primary's table, fails,
  // and then falls back to the ID in the companion's table.
  ASSERT_EQ(ddma_GetDataX(FALSE, p(h), c(h), 0x101d, &installed, &kind, &item), DDD_SUCCESS);
  EXPECT_EQ(wide(ddd_GetNameFromData(item)), u"Installed");
  ddd_Free(&item, DDD_KIND_OWN);
}

TEST_F(Queries, WithoutItsCompanionACompanionRecordIsNotFound) {
  // The primary alone (its companion is missing from the driver directory)
  // does not open as a pair; opened by hand it finds only its own records.
  HANDLE printer = install("Alone", "ombrm28.ddd", {sample("ombrm28.ddd")});
  // Opening the pair fails as a whole when one half is missing.
  EXPECT_EQ(cddd_Open(printer), nullptr);
  // The handle is built by hand to get the state that cddd_Open refuses: a loaded primary beside
  // an unloaded companion.
  CdddHandle* h = cdddAllocFinfo();
  ASSERT_TRUE(h);
  LPWSTR path = cdddGetFileName(printer);
  ASSERT_TRUE(path);
  ASSERT_EQ(DFILE_OpenFileX(0, path, h->pPrimary, nullptr), DDD_SUCCESS);
  // Set by hand before the lookups, since this path does not go through cddd_Open.
  h->pPrimary->wFileNumber = DDD_FILE_PRIMARY;
  void* rec = nullptr;
  // DDD_ERROR and not DDD_NO_ITEM: the record's file is not loaded, which differs from a record
  // that does not exist.
  EXPECT_EQ(ddd_GetDataByIDX(FALSE, p(h), c(h), DDD_CAT_OPTION_PD, 0x1005, 0, &rec), DDD_ERROR);
  EXPECT_EQ(ddd_GetDataByIDX(FALSE, p(h), c(h), DDD_CAT_PAPER, 9, 0, &rec), DDD_SUCCESS);
  ddd_Free(&rec, DDD_KIND_OWN);
  // The files are closed before the handle that holds them is freed.
  ddd_CloseFile(h->pPrimary, h->pCompanion);
  cddd_HandleFree(h);
  GlobalFree(path);
}

// Checks how DDMIDtoCategory turns a setting into a category and an ID, seen through the record
// that ddma_GetDataX returns.
TEST_F(Queries, RecordBehindASettingIdentifier) {
  // The variant is needed because the plain sample has no option 274.
  CdddHandle* h = openMonoVariant(kExtras);
  ASSERT_TRUE(h);
  WORD kind = 0;
  void* rec = nullptr;
  // Settings 274-277 share option record 274.
  ASSERT_EQ(ddma_GetDataX(FALSE, p(h), c(h), 277, nullptr, &kind, &rec), DDD_SUCCESS);
  EXPECT_EQ(kind, DDD_CAT_OPTION_DM);
  // 277 maps to 274 + (277 - 274) / 4 * 4 = 274.
  EXPECT_EQ(((DddOption*)rec)->hdr.wID, 274);
  ddd_Free(&rec, DDD_KIND_OWN);
  ASSERT_EQ(ddma_GetDataX(FALSE, p(h), c(h), 0x1005, nullptr, &kind, &rec), DDD_SUCCESS);
  // 0x1005 lies within 0x1001 to 0x110A and so belongs to the printer-data options.
  EXPECT_EQ(kind, DDD_CAT_OPTION_PD);
  ddd_Free(&rec, DDD_KIND_OWN);
  // Pseudo identifiers name the record by the selector.
  WORD a4 = 9, bypass = 4, labels = 2;
  ASSERT_EQ(ddma_GetDataX(FALSE, p(h), c(h), DDMID_PSEUDO_PAPER, &a4, &kind, &rec), DDD_SUCCESS);
  EXPECT_EQ(kind, DDD_CAT_PAPER);
  EXPECT_EQ(((DddPaper*)rec)->hdr.wID, 9);
  ddd_Free(&rec, DDD_KIND_OWN);
  ASSERT_EQ(ddma_GetDataX(FALSE, p(h), c(h), DDMID_PSEUDO_INTRAY, &bypass, &kind, &rec), DDD_SUCCESS);
  EXPECT_EQ(kind, DDD_CAT_INTRAY);
  EXPECT_EQ(wide(ddd_GetNameFromData(rec)), u"Bypass tray");
  ddd_Free(&rec, DDD_KIND_OWN);
  ASSERT_EQ(ddma_GetDataX(FALSE, p(h), c(h), DDMID_PSEUDO_PAPERTYPE, &labels, &kind, &rec), DDD_SUCCESS);
  EXPECT_EQ(kind, DDD_CAT_PAPERTYPE);
  ddd_Free(&rec, DDD_KIND_OWN);
  // Settings 1 and 259: the model name.
  ASSERT_EQ(ddma_GetDataX(FALSE, p(h), c(h), 259, nullptr, &kind, &rec), DDD_SUCCESS);
  EXPECT_EQ(wide((LPWSTR)rec), u"ombr M2800 PCL6");
  // The result is a string and not a record, hence kind 0.
  ddd_Free(&rec, 0);
  EXPECT_EQ(ddma_GetDataX(FALSE, nullptr, c(h), 8, nullptr, &kind, &rec), DDD_ERROR);
  // A null result pointer is refused before anything is written.
  EXPECT_EQ(ddma_GetDataX(FALSE, p(h), c(h), 8, nullptr, &kind, nullptr), DDD_ERROR);
}

// Runs the value search over the item types, then the names built on it. Each row gives the
// setting, the selector's bytes and the item expected to match.
TEST_F(Queries, ValueMatchByItemType) {
  CdddHandle* h = openMonoVariant(kExtras);
  ASSERT_TRUE(h);
  struct Case {
    WORD setting;
    // One DWORD serves all types: on a little-endian machine its low bytes come first, so one- and
    // two-byte reads see the small value.
    DWORD value;  // the selector's bytes
    WORD status;
    const char16_t* item;
  };
  float one = 1.0f, half = 0.5f, two = 2.0f;
  DWORD oneBits, halfBits, twoBits;
  // The bits are copied unchanged; a plain conversion of 0.5f to DWORD would give 0.
  std::memcpy(&oneBits, &one, 4);
  std::memcpy(&halfBits, &half, 4);
  std::memcpy(&twoBits, &two, 4);
  // In 0x02580258 both halves are 0x258, that is 600. For 0x1104 the value 4 meets its own byte
  // item, while 9 matches no byte and runs on to the grouped item, which accepts anything.
  const Case cases[] = {
      {16, 2, DDD_SUCCESS, u"Long edge"},          // i16
      {16, 7, DDD_NO_ITEM, nullptr},               // no item holds 7
      {14, 0x02580258, DDD_SUCCESS, u"600 dpi"},   // u32
      {18, 1, DDD_SUCCESS, u"On"},                 // i16
      {0x1007, 0, DDD_SUCCESS, u"Not installed"},  // flag, in the companion
      {0x1104, 4, DDD_SUCCESS, u"Inch"},           // byte, in the companion
      {0x1104, 9, DDD_SUCCESS, u"Mixed"},          // a grouped value is not compared
      {323, 4711, DDD_SUCCESS, u"Any"},            // any value is the first choice
      {5000, oneBits, DDD_SUCCESS, u"One"},        // float
      {5000, halfBits, DDD_SUCCESS, u"Half"},
      {5000, twoBits, DDD_NO_ITEM, nullptr},
      {999, 1, DDD_NO_ITEM, nullptr},  // no such option
  };
  for (const Case& k : cases) {
    // Names the setting in a failure message, as the rows share the same checks.
    SCOPED_TRACE(k.setting);
    WORD kind = 0;
    void* rec = nullptr;
    EXPECT_EQ(ddma_GetDataX(FALSE, p(h), c(h), k.setting, &k.value, &kind, &rec), k.status);
    if (k.item) {
      ASSERT_TRUE(rec);
      EXPECT_EQ(wide(ddd_GetNameFromData(rec)), k.item);
      ddd_Free(&rec, DDD_KIND_OWN);
    } else {
      // A failed search must leave no record behind for the caller to free.
      EXPECT_EQ(rec, nullptr);
    }
  }
  WORD value = 12;
  LPWSTR name = nullptr;
  // The number itself becomes the name, without a look at the choices; ddma_GetDataX would return
  // the item "Any" for the same setting.
  ASSERT_EQ(ddma_GetNameFromDDD(p(h), c(h), 323, &value, &name), DDD_SUCCESS);
  EXPECT_EQ(wide(name), u"12");
  ddd_Free((void**)&name, 0);
  value = 5;
  ASSERT_EQ(ddma_GetNameFromDDD(p(h), c(h), 8, &value, &name), DDD_SUCCESS);
  EXPECT_EQ(wide(name), u"Legal");
  ddd_Free((void**)&name, 0);
  // Without a value the name is that of the setting, not of a choice.
  ASSERT_EQ(ddma_GetNameFromDDD(p(h), c(h), 8, nullptr, &name), DDD_SUCCESS);
  EXPECT_EQ(wide(name), u"Paper size");
  ddd_Free((void**)&name, 0);
  value = 77;
  // ddma_GetNameFromDDD folds every lookup failure into DDD_ERROR, including the DDD_NO_ITEM of an
  // unknown value.
  EXPECT_EQ(ddma_GetNameFromDDD(p(h), c(h), 8, &value, &name), DDD_ERROR);
  EXPECT_EQ(name, nullptr);
}

// Goes from a setting to its choice, from the choice to the paper it refers to, and then to the
// control data built from such records.
TEST_F(Queries, ChoicesOfASettingAndTheRecordsTheyReferTo) {
  CdddHandle* h = openMono();
  ASSERT_TRUE(h);
  WORD kind = 0;
  void* item = nullptr;
  void* paper = nullptr;
  ASSERT_EQ(ddma_GetItemDataX(TRUE, p(h), c(h), 8, 3, &kind, &item), DDD_SUCCESS);
  EXPECT_EQ(kind, DDD_CAT_ITEM_DM);
  ASSERT_EQ(ddma_GetRefDataX(FALSE, p(h), c(h), item, &kind, &paper), DDD_SUCCESS);
  EXPECT_EQ(kind, DDD_CAT_PAPER);
  // The third choice of setting 8 refers to the paper with ID 1; choice number and paper ID are
  // unrelated.
  EXPECT_EQ(((DddPaper*)paper)->hdr.wID, 1);
  EXPECT_EQ(ddd_GetPaperLower(paper)->x, 2159);
  EXPECT_EQ(ddd_GetPaperLower(paper)->y, 2794);
  // A paper is no option item.
  void* again = nullptr;
  EXPECT_EQ(ddma_GetRefDataX(FALSE, p(h), c(h), paper, &kind, &again), DDD_ERROR);
  // Freed only now, since the check above still passes the paper in.
  ddd_Free(&paper, DDD_KIND_OWN);
  ddd_Free(&item, DDD_KIND_OWN);

  // Past the last choice is DDD_NO_ITEM, whereas choice 0 is a wrong argument.
  EXPECT_EQ(ddma_GetItemDataX(TRUE, p(h), c(h), 8, 5, &kind, &item), DDD_NO_ITEM);
  EXPECT_EQ(ddma_GetItemDataX(TRUE, p(h), c(h), 8, 0, &kind, &item), DDD_ERROR);
  ASSERT_EQ(ddma_GetItemDataX(FALSE, p(h), c(h), DDMID_PSEUDO_INTRAY, 3, &kind, &item), DDD_SUCCESS);
  EXPECT_EQ(kind, DDD_CAT_INTRAY);
  // For a pseudo identifier the index is a table position: the third tray has ID 4.
  EXPECT_EQ(((DddTray*)item)->hdr.wID, 4);
  ddd_Free(&item, DDD_KIND_OWN);
  // Paper types give no choice by position, although RecordBehindASettingIdentifier reads one by
  // its ID.
  EXPECT_EQ(ddma_GetItemDataX(FALSE, p(h), c(h), DDMID_PSEUDO_PAPERTYPE, 1, &kind, &item), DDD_NO_ITEM);

  // Control data: the option with its icon-less record, a paper by the pseudo
  // identifier, an item with its value.
  DddGUIData* gui = nullptr;
  ASSERT_EQ(ddma_GetGUIData(p(h), c(h), 8, 0, &gui), DDD_SUCCESS);
  EXPECT_EQ(wide(gui->pName), u"Paper size");
  // An option has a name but no value of its own, so value and type stay as the new block had
  // them.
  EXPECT_EQ(gui->pValue, nullptr);
  EXPECT_EQ(gui->wValueType, 0);
  EXPECT_EQ(gui->pIcon, nullptr);
  void* g = gui;
  ddd_Free(&g, DDD_KIND_OWN);
  ASSERT_EQ(ddma_GetGUIData(p(h), c(h), DDMID_PSEUDO_PAPER, 4, &gui), DDD_SUCCESS);
  EXPECT_EQ(wide(gui->pName), u"Legal");
  EXPECT_EQ(gui->wValueType, 3);
  // The fourth paper is Legal, and its value is its ID, 5, as a WORD.
  EXPECT_EQ(*(WORD*)gui->pValue, 5);
  g = gui;
  ddd_Free(&g, DDD_KIND_OWN);
  ASSERT_EQ(ddma_GetGUIData(p(h), c(h), 14, 1, &gui), DDD_SUCCESS);
  EXPECT_EQ(gui->wValueType, 5);
  // The item's stored bytes arrive unchanged: 0x258 (600) in both halves.
  EXPECT_EQ(*(DWORD*)gui->pValue, 0x02580258u);
  g = gui;
  ddd_Free(&g, DDD_KIND_OWN);
}

// Uses the colour model, whose paper-size option has an icon while its option 16 has none.
TEST_F(Queries, IconsOfOptions) {
  CdddHandle* h = openColour();
  ASSERT_TRUE(h);
  DddGUIData* gui = nullptr;
  ASSERT_EQ(ddma_GetGUIData(p(h), c(h), 8, 0, &gui), DDD_SUCCESS);
  ASSERT_TRUE(gui->pIcon);
  EXPECT_EQ(gui->pIcon->hdr.wKind, DDD_KIND_ICONRAW);
  // Makes sure that the bitmap header is there before its first bytes are read.
  ASSERT_GE(gui->pIcon->dwCount, 40u);
  DWORD headerSize = 0;
  // Copied out because a byte buffer promises no alignment for a DWORD read.
  std::memcpy(&headerSize, gui->pIcon->pBytes, 4);
  EXPECT_EQ(headerSize, 40u);  // a packed device-independent bitmap
  void* g = gui;
  ddd_Free(&g, DDD_KIND_GUIDATA);
  void* option = nullptr;
  ASSERT_EQ(ddd_GetDataByIDX(FALSE, p(h), c(h), DDD_CAT_OPTION_DM, 16, 0, &option), DDD_SUCCESS);
  DddIconRawData* icon = nullptr;
  // An option with icon ID 0 gives DDD_NO_ITEM, which buildControlData relies on to go on without
  // an icon.
  EXPECT_EQ(ddma_GetIconData(p(h), c(h), option, &icon), DDD_NO_ITEM);
  ddd_Free(&option, DDD_KIND_OWN);
}

// The letter flag counts only when the model's flags carry the rule bit, so a model without the
// bit is compared with one that has it.
TEST_F(Queries, DefaultPaperFollowsTheModelsLetterRule) {
  plat_SetLocale(1, 0, 1);
  // Set to letter first, so that the A4 result below can come only from the model's missing rule.
  driver_put_letter_flag(DRIVER_LETTER_FLAG_LETTER);
  // The sample has no letter rule: A4 whatever the country.
  CdddHandle* plain = openMono();
  ASSERT_TRUE(plain);
  void* value = nullptr;
  WORD type = 0;
  ASSERT_EQ(ddma_GetDefaultPDEV(plain->pPrimary, plain->pCompanion, 8, &value, &type), DDD_SUCCESS);
  // Masking the model's flags gives 0, and the default becomes paper 9.
  EXPECT_EQ(*(WORD*)value, 9);
  ddd_Free(&value, 0);

  // The variant's flags are 0x400000, exactly the rule bit.
  CdddHandle* h = openMonoVariant(kExtras);
  ASSERT_TRUE(h);
  ASSERT_EQ(ddma_GetDefaultPDEV(p(h), c(h), 8, &value, &type), DDD_SUCCESS);
  EXPECT_EQ(type, 2);
  // With the rule bit and the letter flag set, a paper setting becomes 1 and the output paper
  // setting becomes 3.
  EXPECT_EQ(*(WORD*)value, 1);
  ddd_Free(&value, 0);
  ASSERT_EQ(ddma_GetDefaultPDEV(p(h), c(h), 327, &value, &type), DDD_SUCCESS);
  EXPECT_EQ(*(WORD*)value, 3);
  ddd_Free(&value, 0);
  // The flag is read on each query, so the change shows on the handle that is already open.
  driver_put_letter_flag(DRIVER_LETTER_FLAG_A4);
  ASSERT_EQ(ddma_GetDefaultPDEV(p(h), c(h), 327, &value, &type), DDD_SUCCESS);
  EXPECT_EQ(*(WORD*)value, 8);
  ddd_Free(&value, 0);
  ASSERT_EQ(ddma_GetDefaultPDEV(p(h), c(h), 5163, &value, &type), DDD_SUCCESS);
  // The device data's default item is "Off" with value 0; the override replaces its first byte
  // with 1.
  EXPECT_EQ(*(BYTE*)value, 1);
  ddd_Free(&value, 0);
}

// Walks through the branches of countryDefaults and checks both settings that depend on it.
TEST_F(Queries, CountryDefaults) {
  CdddHandle* h = openMonoVariant(kExtras);
  ASSERT_TRUE(h);
  struct Case {
    int country;
    BYTE group;   // setting 0x1104
    BYTE region;  // setting 0x1106; 7 is the device data's default
  };
  // For 886 the group is 2 and the region 0; for 852 the group is 2 and the region 1. Country 49
  // is in no list and gets group 0. A region of 7 means that the stored value was left alone.
  const Case cases[] = {{1, 4, 7},   {2, 4, 7},  {593, 3, 7}, {55, 3, 7}, {886, 2, 0},
                        {852, 2, 1}, {86, 2, 1}, {81, 1, 7},  {49, 0, 7}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.country);
    // Set before the queries, because the country is read from the locale on each call.
    plat_SetLocale(k.country, 0, 0);
    void* value = nullptr;
    WORD type = 0;
    ASSERT_EQ(ddma_GetDefaultPDEV(p(h), c(h), 0x1104, &value, &type), DDD_SUCCESS);
    EXPECT_EQ(type, 8);
    // Only the first byte is compared, as only that one is overridden.
    EXPECT_EQ(*(BYTE*)value, k.group);
    ddd_Free(&value, 0);
    ASSERT_EQ(ddma_GetDefaultPDEV(p(h), c(h), 0x1106, &value, &type), DDD_SUCCESS);
    EXPECT_EQ(*(BYTE*)value, k.region);
    ddd_Free(&value, 0);
  }
  void* value = nullptr;
  WORD type = 0;
  // An unknown setting is taken for an option and is not found; a pseudo identifier is no option
  // at all and has no default, hence the different status.
  EXPECT_EQ(ddma_GetDefaultPDEV(p(h), c(h), 999, &value, &type), DDD_NO_ITEM);
  EXPECT_EQ(ddma_GetDefaultPDEV(p(h), c(h), DDMID_PSEUDO_PAPER, &value, &type), DDD_ERROR);
  EXPECT_EQ(value, nullptr);
}

TEST_F(Queries, OptionWithoutDefaultHasNoDefault) {
  // The fax-unit option loses its default: the caller falls back to its own.
  CdddHandle* h = openMonoVariant({{"    default: Installed\n", ""}});
  ASSERT_TRUE(h);
  void* value = nullptr;
  WORD type = 0;
  // The default item number is then 0, which ddd_GetItemDataByIndexX reports as DDD_ERROR and not
  // as DDD_NO_ITEM, since the option itself exists.
  EXPECT_EQ(local_GetDefaultPDEV_from_DDD(p(h), c(h), 0x101d, &value, &type), DDD_ERROR);
  EXPECT_EQ(value, nullptr);
}

TEST_F(Queries, StandardEquipment) {
  CdddHandle* h = openColour();
  ASSERT_TRUE(h);
  // A result of 0 means that the setting's bit is set in the mask: 0x1007 - 0x1001 = bit 6.
  EXPECT_EQ(ddma_IsDefaultOption(p(h), c(h), 0x1007), 0);
  // Bit 4 is clear for 0x1005, so the answer is 1.
  EXPECT_EQ(ddma_IsDefaultOption(p(h), c(h), 0x1005), 1);
  // Settings outside 0x1001 to 0x1020 answer 1 without reading the mask.
  EXPECT_EQ(ddma_IsDefaultOption(p(h), c(h), 8), 1);
  // When the mask cannot be read the answer is 1 as well.
  EXPECT_EQ(ddma_IsDefaultOption(nullptr, c(h), 0x1007), 1);
}

TEST_F(Queries, FreeChecksTheKind) {
  CdddHandle* h = openMono();
  ASSERT_TRUE(h);
  void* rec = nullptr;
  ASSERT_EQ(ddd_GetDataByIDX(FALSE, p(h), c(h), DDD_CAT_PAPER, 9, 0, &rec), DDD_SUCCESS);
  // A second pointer is kept because ddd_Free clears the one it is given, even when it refuses the
  // kind.
  void* keep = rec;
  EXPECT_EQ(ddd_Free(&rec, DDD_CAT_INTRAY), DDD_ERROR);
  EXPECT_EQ(rec, nullptr);  // cleared although the record stays allocated
  // Frees the record for real, now with its own kind.
  EXPECT_EQ(ddd_Free(&keep, DDD_CAT_PAPER), DDD_SUCCESS);
  // The pointer is already null, so there is nothing to free and the call reports an error.
  EXPECT_EQ(ddd_Free(&rec, DDD_KIND_OWN), DDD_ERROR);
  EXPECT_EQ(ddd_Free(nullptr, 0), DDD_ERROR);
}

// Reads fields of parsed records through the accessors. Most are also given a record of the wrong
// kind or an index past the end, to pin down what they answer then.
TEST_F(Queries, AccessorsOfParsedRecords) {
  CdddHandle* h = openMono();
  ASSERT_TRUE(h);
  void* tray = nullptr;
  void* paper = nullptr;
  void* font = nullptr;
  void* out = nullptr;
  ASSERT_EQ(ddd_GetDataByIDX(FALSE, p(h), c(h), DDD_CAT_INTRAY, 4, 0, &tray), DDD_SUCCESS);
  ASSERT_EQ(ddd_GetDataByIDX(FALSE, p(h), c(h), DDD_CAT_OUTTRAY, 1, 0, &out), DDD_SUCCESS);
  ASSERT_EQ(ddd_GetDataByIDX(FALSE, p(h), c(h), DDD_CAT_PAPER, 11, 0, &paper), DDD_SUCCESS);
  ASSERT_EQ(ddd_GetDataByIndexX(FALSE, p(h), c(h), DDD_CAT_FONT, 1, &font), DDD_SUCCESS);

  WORD arg = 0;
  BYTE duplex = 9;
  EXPECT_EQ(ddd_GetTrayYNLArg(tray, &arg), DDD_SUCCESS);
  EXPECT_EQ(arg, 3);
  // Here the status is tested by its low bit, not against one exact code.
  EXPECT_NE(ddd_GetTrayYNLArg(out, &arg) & 1, 0);
  EXPECT_EQ(ddd_GetTrayDuplexAvailability(tray, &duplex), DDD_SUCCESS);
  EXPECT_EQ(duplex, 0);
  EXPECT_EQ(ddd_GetTrayDuplexAvailability(out, &duplex), DDD_SUCCESS);
  EXPECT_NE(ddd_GetTrayDuplexAvailability(paper, &duplex) & 1, 0);
  EXPECT_EQ(ddd_GetTrayLowerPaper(tray)->x, 1480);
  EXPECT_EQ(ddd_GetTrayUpperPaper(tray)->y, 3556);
  DddID* entry = nullptr;
  EXPECT_EQ(ddd_GetAcceptablePaperID(tray, 4, &entry), DDD_SUCCESS);
  // The fourth accepted entry is paper ID 5; a fifth does not exist.
  EXPECT_EQ(entry->wID, 5);
  EXPECT_EQ(ddd_GetAcceptablePaperID(tray, 5, &entry), DDD_NO_ITEM);

  EXPECT_EQ(ddd_GetPortraitArg(paper), 16);
  // A record of the wrong kind gives 0, and the pointer accessors give null.
  EXPECT_EQ(ddd_GetPortraitArg(tray), 0);
  DddPOINT* upper = nullptr;
  DddPOINT* lower = nullptr;
  EXPECT_EQ(ddd_GetPaperDuplexAvailability(paper, &duplex, &upper, &lower), DDD_SUCCESS);
  EXPECT_EQ(duplex, 0);
  EXPECT_EQ(ddd_GetPaperDuplexAvailability(tray, &duplex, &upper, &lower), DDD_ERROR);
  DddPOINT* m1 = nullptr;
  DddPOINT* m2 = nullptr;
  EXPECT_EQ(ddd_GetMarginDefault(paper, &m1, &m2), DDD_SUCCESS);
  EXPECT_EQ(m1->x, 42);
  EXPECT_EQ(ddd_GetImageableSizeLower(paper)->x, 1396);
  EXPECT_EQ(ddd_GetPaperLower(tray), nullptr);

  // The size is known even from a partial read, while the data itself needs a full one.
  EXPECT_GT(ddd_GetQFMSize(font), 52u);
  EXPECT_EQ(ddd_GetQFMSize(paper), 0u);
  EXPECT_EQ(ddd_GetQFMData(font), nullptr);  // not a full read
  LPWSTR name = nullptr;
  EXPECT_EQ(ddd_GetSubstFontName(font, 1, &name), DDD_SUCCESS);
  EXPECT_EQ(wide(name), u"Courier New");
  EXPECT_EQ(ddd_GetSubstFontName(font, 2, &name), DDD_NO_ITEM);
  WORD count = 0;
  DWORD size = 0;
  WORD type = 0;
  void* value = nullptr;
  EXPECT_EQ(ddd_GetNumOfDataEx(font, &count), DDD_SUCCESS);
  EXPECT_EQ(count, 2);
  EXPECT_EQ(ddd_GetDataEx(font, 2, &size, &type, &value), DDD_SUCCESS);
  EXPECT_EQ(type, 3);
  EXPECT_EQ(*(WORD*)value, 629);
  // Cleared so that the pointer from entry 2 is not taken for a result of entry 3.
  value = nullptr;
  // An entry past the two counted above still succeeds but delivers no value, so callers must
  // check the pointer and not just the status.
  EXPECT_EQ(ddd_GetDataEx(font, 3, &size, &type, &value), DDD_SUCCESS);
  EXPECT_EQ(value, nullptr);

  // Format-gated fields: the paper flag exists from 0x500 on.
  WORD flag = 0;
  EXPECT_EQ(ddd_GetAdditionalFlag(paper, &flag), DDD_SUCCESS);
  // The format version is a global shared by the accessors; it is saved here and put back below so
  // that later checks see the real one.
  DWORD saved = dwDACCESSSTATICPackedDDDFormatVersion;
  dwDACCESSSTATICPackedDDDFormatVersion = 0x100;
  EXPECT_EQ(ddd_GetAdditionalFlag(paper, &flag), DDD_ERROR);
  // A marker value: if it is unchanged after the call, the accessor wrote nothing.
  duplex = 0x5A;
  EXPECT_NE(ddd_GetTrayDuplexAvailability(tray, &duplex) & 1, 0);
  EXPECT_EQ(duplex, 0x5A);
  dwDACCESSSTATICPackedDDDFormatVersion = saved;

  // The records are freed together, after the last accessor has used them.
  for (void** r : {&tray, &paper, &font, &out}) ddd_Free(r, DDD_KIND_OWN);
}

// Reaches the same gate as the test above, but through a model really built with the older format
// and not by changing the global.
TEST_F(Queries, AdditionalFlagFollowsThePrimarysFormat) {
  // A paper read from a pair whose primary is of format 0x400.
  CdddHandle* h = openMonoVariant({{"format: 0x500", "format: 0x400"}, {", flag: 1\\}", "}"}});
  ASSERT_TRUE(h);
  void* paper = nullptr;
  ASSERT_EQ(ddd_GetDataByIDX(FALSE, p(h), c(h), DDD_CAT_PAPER, 5, 0, &paper), DDD_SUCCESS);
  WORD flag = 0;
  // The format is 0x400, below the 0x500 from which the flag exists.
  EXPECT_EQ(ddd_GetAdditionalFlag(paper, &flag), DDD_ERROR);
  ddd_Free(&paper, DDD_KIND_OWN);
}

// Both pictures come back as plain byte blocks that start with a bitmap header, and the caller
// frees them with kind 0.
TEST_F(Queries, PicturesOfTheModel) {
  CdddHandle* h = openColour();
  ASSERT_TRUE(h);
  // Preset to 7 so that the values checked further down, 48 and 0, must have been written by a
  // call.
  WORD first = 7, second = 7;
  BYTE* logo = ddd_GetPrinterLogoBitmap(p(h), c(h), &first, &second);
  ASSERT_TRUE(logo);
  DWORD headerSize = 0;
  LONG width = 0;
  std::memcpy(&headerSize, logo, 4);
  // In a bitmap header the width follows the four-byte header size, hence offset 4.
  std::memcpy(&width, logo + 4, 4);
  EXPECT_EQ(headerSize, 40u);
  EXPECT_EQ(width, 64);
  // ddd_Free takes the address of a void pointer, so the typed pointer is copied into one first.
  void* l = logo;
  ddd_Free(&l, 0);

  void* condition = nullptr;
  // The condition record is read first because the picture is looked up through it, and it is
  // freed after the picture.
  ASSERT_EQ(ddd_GetDataByIndexX(FALSE, p(h), c(h), DDD_CAT_IMCONDITION, 1, &condition), DDD_SUCCESS);
  BYTE* picture = nullptr;
  ASSERT_EQ(ddd_GetImageFromImageCondition(p(h), c(h), condition, &first, &second, &picture), DDD_SUCCESS);
  EXPECT_EQ(first, 48);
  EXPECT_EQ(second, 0);
  std::memcpy(&width, picture + 4, 4);
  EXPECT_EQ(width, 24);  // the finisher picture
  void* pic = picture;
  ddd_Free(&pic, 0);
  ddd_Free(&condition, DDD_KIND_OWN);
}

}  // namespace
