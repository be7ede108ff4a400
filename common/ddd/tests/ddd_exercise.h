// Drives every reader entry point over a loaded pair and frees whatever it
// got: used by the damaged-file and allocation-failure sweeps and by the
// fuzzer.
#pragma once
#include <initializer_list>

#include "ddd/ddd.h"

namespace dddtest {

inline void freeAny(void* r) {
  if (!r) return;
  auto* h = (DddRecordHeader*)r;
  switch (h->wKind) {
    case 3:
    case 4:
      DFREE_FreeOption(r);
      break;
    case 5:
    case 6:
      DFREE_FreeTray(r);
      break;
    case 7:
    case 8:
      DFREE_FreeConstraints(r);
      break;
    case 9:
      DFREE_FreeImCondition(r);
      break;
    case 10:
      DFREE_FreePaper(r);
      break;
    case 11:
      DFREE_FreeFont(r);
      break;
    case 12:
      DFREE_FreeImage(r);
      break;
    case 13:
    case 14:
      DFREE_FreeOptionItem(r);
      break;
    case 15:
      DFREE_FreeKOVL(r);
      break;
    case 16:
      DFREE_FreeYNL(r);
      break;
    case 18:
      DFREE_FreeIcon(r);
      break;
    case 19:
      DFREE_FreePaperType(r);
      break;
    case 20:
      DFREE_FreeGroupedDevmodeValues(r);
      break;
    case 21:
      DFREE_FreeFavorite(r);
      break;
    case 22:
      DFREE_FreeDvqQuery(r);
      break;
    case 23:
      DFREE_FreeTrayIndex(r);
      break;
    default:
      GlobalFree(r);
      break;  // size records own nothing else
  }
}

// Reads every record of every category by position (both read depths), the
// items of every option, the printer info, and expands grouped values.
// Answers how many records were listed and how many of those parsed (by
// position, with a full read).
struct Tally {
  int listed = 0;
  int parsed = 0;
};

inline constexpr WORD kExercisedCategories[] = {3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13,
                                                14, 15, 16, 17, 18, 19, 20, 21, 22, 23};

// The records 1..maxIndex of one category through every entry point.
inline void exerciseCategory(DddFile* primary, DddFile* companion, WORD cat, WORD maxIndex, Tally& tally) {
  for (WORD index = 1; index <= maxIndex; ++index) {
    WORD holder = 0;
    if (DFILE_GotoData(1, primary, companion, DDD_FILE_PRIMARY, cat, index, &holder) == DDD_NO_ITEM) break;
    // Its ID, read from the table entry.
    WORD id = 0;
    BYTE e[3];
    if (DFILE_GotoDataOffsetByIndex(primary, cat, index) == 0 && DFILE_ReadFile(primary, e, 3) == 0)
      id = (WORD)(e[1] | (e[2] << 8));
    for (BOOL full : {TRUE, FALSE}) {
      void* r = nullptr;
      if (DFILE_GotoData(1, primary, companion, DDD_FILE_PRIMARY, cat, index, &holder) == 0) {
        DddFile* f = holder == DDD_FILE_PRIMARY ? primary : companion;
        WORD st = DFILE_GetData(full, f, primary, companion, cat, &r);
        if (full) {
          ++tally.listed;
          if (st == 0) ++tally.parsed;
        }
        if (r && (cat == 13 || cat == 14)) {
          auto* it = (DddOptionItem*)r;
          DddDevValue v{it->wValueType, it->dwValueSize, it->pValue, 1, it->bAllocated};
          if (DFILE_ExpandGroupedDevmodeValues(f, &v) == 0 && v.pValue != it->pValue) {
            // The expansion released the item's own value.
            it->pValue = nullptr;
            it->bAllocated = FALSE;
            DFREE_FreeDevmodeValue(&v);
          }
        }
        freeAny(r);
      }
      r = nullptr;
      DFILE_GetDataByIDX(full, primary, companion, cat, id, 0, &r);
      freeAny(r);
      if (cat == 3 || cat == 4) {
        for (WORD item = 1; item <= 4; ++item) {
          r = nullptr;
          DFILE_GetDataByIDX(full, primary, companion, cat, id, item, &r);
          freeAny(r);
        }
      }
    }
    LPWSTR name = nullptr;
    if (DFILE_GotoData(1, primary, companion, DDD_FILE_PRIMARY, cat, index, &holder) == 0) {
      DFILE_GetNameFromDDD(holder == DDD_FILE_PRIMARY ? primary : companion, cat, &name);
      if (name) GlobalFree(name);
    }
  }
}

// The printer info, the module names and the file information.
inline void exercisePrinterInfo(DddFile* primary) {
  for (DWORD item = 0; item <= 43; ++item) {
    BYTE buf[4];
    ddd_GetPrinterInfo_orderedItem(primary, item, 2, 1, buf);
    ddd_GetPrinterInfo_orderedItem_Indirect(primary, item, 4, 0);
    DWORD count = 0;
    void* all = nullptr;
    ddd_GetPrinterInfo_allItems(primary, item, 2, &count, &all);
    if (all) GlobalFree(all);
    for (DWORD index = 0; index < 6; ++index) {
      LPWSTR s = ddd_GetPrinterInfo_orderedString_Indirect(primary, item, index);
      if (s) GlobalFree(s);
    }
  }
  for (DWORD type = 0; type <= 16; ++type) {
    LPWSTR s = nullptr;
    ddd_GetDLLName(primary, type, &s);
    if (s) GlobalFree(s);
  }
  DddFileInfo* info = nullptr;
  if (ddd_GetFileInfo(primary, &info) == 0) DFREE_FreeFileInfo(info);
}

inline Tally exerciseAll(DddFile* primary, DddFile* companion, WORD maxIndex = 40) {
  Tally tally;
  for (WORD cat : kExercisedCategories) exerciseCategory(primary, companion, cat, maxIndex, tally);
  exercisePrinterInfo(primary);
  return tally;
}

}  // namespace dddtest
