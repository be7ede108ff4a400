// The printer info: items 0 to 42 stored back to back after the file
// header, walked through a static table of their counts and element sizes.
#include <cstring>

#include "core/le.h"
#include "ddd/ddd.h"
#include "ddd/ddd_internal.h"
#include "ddd/ddd_printerinfo_internal.h"

using namespace ddd_internal;

namespace {

// {item, count (0: stored in the file), element size (0: 16-bit length + bytes)}
const DddPrinterInfoDef _def_PrinterInfo[] = {
    {0, 1, 4},  {1, 1, 2},  {2, 1, 4},  {3, 0, 2},  {4, 1, 2},  {5, 1, 1},  {6, 1, 4},  {7, 1, 1},
    {8, 1, 4},  {9, 1, 4},  {10, 1, 2}, {11, 1, 4}, {12, 1, 4}, {13, 1, 0}, {14, 0, 1}, {15, 1, 4},
    {16, 1, 2}, {17, 1, 0}, {18, 1, 0}, {19, 1, 0}, {20, 1, 0}, {21, 1, 0}, {22, 1, 0}, {23, 1, 1},
    {24, 1, 2}, {25, 1, 2}, {26, 1, 4}, {27, 1, 4}, {28, 1, 4}, {29, 1, 4}, {30, 0, 2}, {31, 0, 0},
    {32, 1, 0}, {33, 1, 0}, {34, 1, 0}, {35, 1, 0}, {36, 1, 0}, {37, 0, 2}, {38, 0, 0}, {39, 0, 0},
    {40, 1, 0}, {41, 1, 0}, {42, 0, 4}, {43, 0, 0},
};
// The closing row of the table. It ends the walk and can't be asked for as an item.
constexpr DWORD kEndItem = 43;

// A fixed count reads nothing, while a stored one moves the read position past its 16 bits. Call
// it once, at the item's start, to arrive at the first element.
WORD itemCount(DddFile* file, const DddPrinterInfoDef* row, WORD* count) {
  if (row->wCount) {
    *count = row->wCount;
    return DDD_SUCCESS;
  }
  return readU16(file, count);
}

// Skips n elements of a text item (each a 16-bit length and that many bytes).
WORD skipTexts(DddFile* file, DWORD n) {
  for (DWORD k = 0; k < n; ++k) {
    WORD len = 0;
    if (readU16(file, &len) != DDD_SUCCESS || skip(file, len) != DDD_SUCCESS) return DDD_ERROR;
  }
  return DDD_SUCCESS;
}

}  // namespace

// The bound keeps header size plus offset within 32 bits.
WORD DFILE_GotoPrinterInfo(DddFile* file, DWORD offset) {
  if (offset > 0xFFFFFFFFu - DDD_HEADER_SIZE) return DDD_ERROR;
  return DFILE_Seek(file, 0, (LONG)(DWORD)(DDD_HEADER_SIZE + offset));
}

// Walks from item 0 on every call, as the position of an item depends on the stored counts and
// texts before it. On success the read position is at the item's start, so the caller must still
// call itemCount before reading elements.
const DddPrinterInfoDef* ddd_GotoPrinterInfoDef(DddFile* file, DWORD item) {
  if (!loaded(file) || item >= kEndItem) return nullptr;
  if (DFILE_GotoPrinterInfo(file, 0) != DDD_SUCCESS) return nullptr;
  for (const DddPrinterInfoDef& row : _def_PrinterInfo) {
    if (row.dwItem == item) return &row;
    if (row.dwItem == kEndItem) break;
    WORD count = 0;
    if (itemCount(file, &row, &count) != DDD_SUCCESS) return nullptr;
    // Item 3 with a stored count of 5 takes 5 * 2 = 10 bytes after its count. Text items have no
    // fixed element size and are passed one by one.
    WORD st = row.wElementSize ? skip(file, (DWORD)count * row.wElementSize) : skipTexts(file, count);
    if (st != DDD_SUCCESS) return nullptr;
  }
  return nullptr;
}

// The index is scaled by the caller's size, so size must be the element size in the table for any
// index above 0.
WORD ddd_GetPrinterInfo_orderedItem(DddFile* file, DWORD item, DWORD size, DWORD index, void* out) {
  if (!out || size == 0) return DDD_ERROR;
  const DddPrinterInfoDef* row = ddd_GotoPrinterInfoDef(file, item);
  if (!row) return DDD_ERROR;
  WORD count = 0;
  if (itemCount(file, row, &count) != DDD_SUCCESS) return DDD_ERROR;
  // An index at or beyond the count reads the first element.
  if (index > 0 && index < count) {
    uint64_t bytes = (uint64_t)index * size;
    if (bytes > 0xFFFFFFFFu || skip(file, (DWORD)bytes) != DDD_SUCCESS) return DDD_ERROR;
  }
  return DFILE_ReadFile(file, out, size);
}

// Shorter values are zero-extended: the bytes 34 12 of a 2-byte item give 0x1234. A failure also
// gives 0 and can't be told from a stored 0.
DWORD ddd_GetPrinterInfo_orderedItem_Indirect(DddFile* file, DWORD item, DWORD size, DWORD index) {
  if (size == 0 || size > 4) return 0;
  BYTE b[4] = {0, 0, 0, 0};
  if (ddd_GetPrinterInfo_orderedItem(file, item, size, index, b) != DDD_SUCCESS) return 0;
  return le_Load32(b);
}

// Copies all elements of an item into a new buffer that the caller must free. An item with no
// elements succeeds with a null buffer and count 0.
WORD ddd_GetPrinterInfo_allItems(DddFile* file, DWORD item, DWORD elementSize, DWORD* count, void** buffer) {
  if (!count || !buffer || elementSize == 0) return DDD_ERROR;
  *count = 0;
  *buffer = nullptr;
  const DddPrinterInfoDef* row = ddd_GotoPrinterInfoDef(file, item);
  if (!row) return DDD_ERROR;
  WORD n = 0;
  if (itemCount(file, row, &n) != DDD_SUCCESS) return DDD_ERROR;
  if (n == 0) return DDD_SUCCESS;
  uint64_t bytes = (uint64_t)n * elementSize;
  // Tested before allocating, so a count larger than the rest of the image costs no memory.
  if (bytes > file->dwSize - file->dwPos) return DDD_ERROR;
  void* p = allocMem((size_t)bytes);
  if (!p) return DDD_NO_MEMORY;
  if (DFILE_ReadFile(file, p, (DWORD)bytes) != DDD_SUCCESS) {
    freeMem(p);
    return DDD_ERROR;
  }
  *count = n;
  *buffer = p;
  return DDD_SUCCESS;
}

namespace ddd_printerinfo_internal {

// Works for items of element size 0. Unlike ddd_GetPrinterInfo_orderedItem, an index at or beyond
// the count is an error here. The caller owns the returned text.
WORD orderedString(DddFile* file, DWORD item, DWORD index, BOOL allowLookup, LPWSTR* text) {
  if (!text) return DDD_ERROR;
  *text = nullptr;
  const DddPrinterInfoDef* row = ddd_GotoPrinterInfoDef(file, item);
  if (!row || row->wElementSize != 0) return DDD_ERROR;
  WORD count = 0;
  if (itemCount(file, row, &count) != DDD_SUCCESS || index >= count) return DDD_ERROR;
  if (skipTexts(file, index) != DDD_SUCCESS) return DDD_ERROR;
  WORD stored = 0;
  if (readU16(file, &stored) != DDD_SUCCESS) return DDD_ERROR;
  DWORD length = 0;
  if (stored == 0) {
    // An empty text is still handed out as a string of its own.
    *text = (LPWSTR)allocMem(sizeof(WCHAR));
    // No character is written, so the terminator relies on allocMem handing out zeroed memory.
    return *text ? DDD_SUCCESS : DDD_NO_MEMORY;
  }
  return readStoredString(file, stored, allowLookup, text, &length);
}

}  // namespace ddd_printerinfo_internal

WORD ddd_GetPrinterInfo_orderedString(DddFile* file, DWORD item, DWORD index, LPWSTR* text) {
  return ddd_printerinfo_internal::orderedString(file, item, index, TRUE, text);
}

// Folds every failure into a null result; otherwise the caller owns the text.
LPWSTR ddd_GetPrinterInfo_orderedString_Indirect(DddFile* file, DWORD item, DWORD index) {
  LPWSTR text = nullptr;
  if (ddd_GetPrinterInfo_orderedString(file, item, index, &text) != DDD_SUCCESS) return nullptr;
  return text;
}

// Types 0 to 5 read items 17 to 22, types 6 to 9 the texts 0 to 3 of item 39, and type 16 its text
// 4. Type 7 thus reads item 39, index 1, while 10 to 15 are refused.
WORD ddd_GetDLLName(DddFile* file, DWORD type, LPWSTR* name) {
  if (!name) return DDD_ERROR;
  *name = nullptr;
  DWORD item = 0, index = 0;
  if (type <= 5) {
    item = 17 + type;
  } else if (type >= 6 && type <= 9) {
    item = 39;
    index = type - 6;
  } else if (type == 16) {
    item = 39;
    index = 4;
  } else {
    return DDD_ERROR;
  }
  LPWSTR text = nullptr;
  WORD st = ddd_GetPrinterInfo_orderedString(file, item, index, &text);
  if (st != DDD_SUCCESS) return st;
  // Module names are loaded from the driver directory: a name that would
  // lead elsewhere is refused.
  if (!DFILE_IsPlainFileName(text)) {
    freeMem(text);
    return DDD_ERROR;
  }
  *name = text;
  return DDD_SUCCESS;
}

// Selector 0 reads item 33 and 1 reads item 36; larger ones fail with a null path.
WORD ddd_GetRegistry(DddFile* file, DWORD which, LPWSTR* path) {
  if (!path) return DDD_ERROR;
  *path = nullptr;
  if (which > 1) return DDD_ERROR;
  return ddd_GetPrinterInfo_orderedString(file, which == 0 ? 33 : 36, 0, path);
}
