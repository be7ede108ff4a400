// Finding records: the category table and the per-category offset tables.
#include "ddd/ddd.h"
#include "ddd/ddd_internal.h"

using namespace ddd_internal;

namespace {

// Categories in the order of their entries in the category table.
constexpr WORD kCategoryOrder[] = {3,  4,  5,  6,  17, 7,  8,  9,  10, 11, 12,
                                   13, 14, 15, 16, 18, 19, 20, 21, 22, 23};

// Gives the place of a category's entry in the category table, which isn't its number: category 17
// sits at position 4 and 7 at position 5. A category outside the list, such as 2, gives -1.
int categoryPosition(WORD category) {
  for (int k = 0; k < (int)(sizeof(kCategoryOrder) / sizeof(kCategoryOrder[0])); ++k)
    if (kCategoryOrder[k] == category) return k;
  return -1;
}

// Takes the offset as 64 bits so that a sum beyond 0xFFFFFFFF is refused here instead of wrapping
// round to a small position.
WORD seekAbsolute(DddFile* file, uint64_t offset) {
  if (offset > 0xFFFFFFFFu) return DDD_ERROR;
  return DFILE_Seek(file, 0, (LONG)(DWORD)offset);
}

constexpr DWORD kEntrySize = 7;  // fileNumber byte, 16-bit ID, 32-bit offset

}  // namespace

// The first four bytes of the printer info hold a distance counted from the end of that field, so
// a distance of 100 leads to the header size plus 104.
WORD DFILE_GotoCategoryOffset(DddFile* file) {
  if (DFILE_GotoPrinterInfo(file, 0) != DDD_SUCCESS) return DDD_ERROR;
  DWORD distance = 0;
  if (readU32(file, &distance) != DDD_SUCCESS) return DDD_ERROR;
  return seekAbsolute(file, (uint64_t)DDD_HEADER_SIZE + 4 + distance);
}

// Leaves the read position `extra` bytes past the start of the category's offset table. The
// lookups below pass 4, which lands on the 16-bit entry count.
WORD DFILE_GotoDataOffsetTable(DddFile* file, WORD category, DWORD extra) {
  int pos = categoryPosition(category);
  if (pos < 0) return DDD_NO_ITEM;
  if (DFILE_GotoCategoryOffset(file) != DDD_SUCCESS) return DDD_ERROR;
  // Six bytes precede the first entry, and 3 more pass the entry's fileNumber and ID. Category 17
  // at position 4 skips 6 + 28 + 3 = 37 bytes.
  if (skip(file, 6 + (DWORD)pos * kEntrySize + 3) != DDD_SUCCESS) return DDD_ERROR;
  DWORD offset = 0;
  if (readU32(file, &offset) != DDD_SUCCESS) return DDD_ERROR;
  return seekAbsolute(file, (uint64_t)offset + extra);
}

// Scans the entries in order, so the first of two equal IDs wins.
WORD DFILE_GotoDataOffsetByID(DddFile* file, WORD category, WORD id) {
  WORD st = DFILE_GotoDataOffsetTable(file, category, 4);
  if (st != DDD_SUCCESS) return st;
  WORD count = 0;
  if (readU16(file, &count) != DDD_SUCCESS) return DDD_ERROR;
  for (WORD k = 0; k < count; ++k) {
    WORD entryID = 0;
    if (skip(file, 1) != DDD_SUCCESS || readU16(file, &entryID) != DDD_SUCCESS) return DDD_ERROR;
    // Back over the fileNumber byte and the ID, so that DFILE_GotoData can read the entry from its
    // start.
    if (entryID == id) return DFILE_SeekBack(file, 3);
    if (skip(file, 4) != DDD_SUCCESS) return DDD_ERROR;
  }
  return DDD_NO_ITEM;
}

// The index counts from 1: index 3 skips two entries, 14 bytes.
WORD DFILE_GotoDataOffsetByIndex(DddFile* file, WORD category, WORD index) {
  if (index == 0) return DDD_ERROR;
  WORD st = DFILE_GotoDataOffsetTable(file, category, 4);
  if (st != DDD_SUCCESS) return st;
  WORD count = 0;
  if (readU16(file, &count) != DDD_SUCCESS) return DDD_ERROR;
  if (count < index) return DDD_NO_ITEM;
  return skip(file, (DWORD)(index - 1) * kEntrySize);
}

// Mode 1 takes key as a 1-based index, other modes as an ID. The table may lie in one file and the
// record in the other. On success the holder's read position is at the record's start.
WORD DFILE_GotoData(WORD mode, DddFile* primary, DddFile* companion, WORD tableFileNumber, WORD category,
                    WORD key, WORD* holder) {
  if (!holder) return DDD_ERROR;
  DddFile* table = tableFileNumber == DDD_FILE_PRIMARY ? primary : companion;
  if (!loaded(table)) return DDD_ERROR;
  WORD st = mode == 1 ? DFILE_GotoDataOffsetByIndex(table, category, key)
                      : DFILE_GotoDataOffsetByID(table, category, key);
  if (st != DDD_SUCCESS) return st;
  BYTE fileNumber = 0;
  WORD id = 0;
  DWORD offset = 0;
  if (readU8(table, &fileNumber) != DDD_SUCCESS || readU16(table, &id) != DDD_SUCCESS ||
      readU32(table, &offset) != DDD_SUCCESS)
    return DDD_ERROR;
  DddFile* holderFile = fileNumber == DDD_FILE_PRIMARY ? primary : companion;
  if (!loaded(holderFile)) return DDD_ERROR;
  if (seekAbsolute(holderFile, offset) != DDD_SUCCESS) return DDD_ERROR;
  *holder = fileNumber;
  return DDD_SUCCESS;
}

// An itemIndex of 0 finds the record itself. From 1 up it reads the option's item list and finds
// that item's own record.
WORD DFILE_GotoDataByID(DddFile* primary, DddFile* companion, WORD tableFileNumber, WORD category, WORD id,
                        WORD itemIndex, WORD* holder) {
  if (!holder) return DDD_ERROR;
  if (itemIndex == 0) return DFILE_GotoData(0, primary, companion, tableFileNumber, category, id, holder);
  if (category != DDD_CAT_OPTION_PD && category != DDD_CAT_OPTION_DM) return DDD_ERROR;
  WORD optionHolder = 0;
  WORD st = DFILE_GotoData(0, primary, companion, tableFileNumber, category, id, &optionHolder);
  if (st != DDD_SUCCESS) return st;
  DddFile* file = optionHolder == DDD_FILE_PRIMARY ? primary : companion;
  // Frame and ID, the name, then selection method, default item, size ID and
  // the item list's byte length come before the item count.
  WORD nameLength = 0, count = 0, itemID = 0;
  // The 9 bytes are 1 + 2 + 2 + 4. They must follow the field order that LOCAL_GetOptionData
  // reads.
  if (skip(file, 6) != DDD_SUCCESS || readU16(file, &nameLength) != DDD_SUCCESS ||
      skip(file, (DWORD)nameLength + 9) != DDD_SUCCESS || readU16(file, &count) != DDD_SUCCESS)
    return DDD_ERROR;
  if (itemIndex > count) return DDD_NO_ITEM;
  if (skip(file, 2 * (DWORD)(itemIndex - 1)) != DDD_SUCCESS || readU16(file, &itemID) != DDD_SUCCESS)
    return DDD_ERROR;
  // The items of an option are found in the tables of the file that holds it.
  WORD itemTable = optionHolder == DDD_FILE_PRIMARY ? DDD_FILE_PRIMARY : DDD_FILE_COMPANION;
  // Option items are filed ten categories above their option: 3 leads to 13 and 4 to 14.
  return DFILE_GotoData(0, primary, companion, itemTable, (WORD)(category + 10), itemID, holder);
}
