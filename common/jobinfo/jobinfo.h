// Job-information comment: the "@PJL COMMENT QMJOBINFO " lines that follow a
// job's PCL XL data and tell the device what the job is (PDL, job type,
// copies, layout, finishing, page counts) and what each page is. A list
// object keeps the values and a page-record array; the writer hands the
// lines out in pieces that fit the caller's buffer.
//
// The module uses only the C run-time heap and formatted printing, so the
// printer-interface DLL and the graphics DLLs share it as it is.
#pragma once
#include <cstddef>
#include <cstdint>

#include "plat/win.h"

// Line kinds, in writing order.
enum IJLine : int {
  IJ_LINE_VERSION = 1,
  IJ_LINE_BEGIN,
  IJ_LINE_PDLTYPE,
  IJ_LINE_JOBTYPE,
  IJ_LINE_STOREDJOBTYPE,
  IJ_LINE_JOBCOPIES,
  IJ_LINE_PAGECOPIES,
  IJ_LINE_DUPLEXTYPE,
  IJ_LINE_NUP,
  IJ_LINE_POSTER,
  IJ_LINE_BOOKLETTYPE,
  IJ_LINE_OUTTRAY,
  IJ_LINE_PAGEORDER,
  IJ_LINE_STAPLE,
  IJ_LINE_PUNCH,
  IJ_LINE_FOLD,
  IJ_LINE_SLIPSHEET,
  IJ_LINE_TONERSAVE,
  IJ_LINE_PHYSICALPAGES,
  IJ_LINE_LOGICALPAGES,
  IJ_LINE_PAGEINFOBEGIN,
  IJ_LINE_PAGEINFO,
  IJ_LINE_PAGEINFOEND,
  IJ_LINE_END,
  // Page items of a PAGEINFO line.
  IJ_ITEM_PAPERSIZE,
  IJ_ITEM_COLORMODE,
  IJ_ITEM_COLORS,
  IJ_ITEM_INTRAY,
  IJ_ITEM_ORIENTATION,
  IJ_ITEM_OFFSET,
  IJ_FLAG_COUNT = IJ_ITEM_OFFSET
};

inline constexpr INT IJ_PDL_PCLXL = 3;
inline constexpr INT IJ_JOB_PRINT = 0;
inline constexpr INT IJ_JOB_FORMREGISTRATION = 3;
inline constexpr INT IJ_PAGE_COLOR = 1;
inline constexpr INT IJ_PAGE_EMPTY = 3;
inline constexpr WORD IJ_WARN_MISSING = 0x1;  // a required line or a page's paper size is missing

struct IJPageRecord {
  int32_t lColorMode;
  int32_t lColors;
  uint32_t dwInTray;
  int32_t lOrientation;
  uint32_t dwOffset;
  char szPaperSize[16];
};
static_assert(sizeof(IJPageRecord) == 36);

struct IJArrayBlock;
struct IJArray {
  DWORD dwRecordSize;
  DWORD dwPerBlock;  // 64000 / record size
  DWORD dwCount;
  DWORD dwCurrent;  // 1-based, 0 = none
  DWORD dwGrowth;
  DWORD dwBlocks;
  BYTE** ppBlocks;  // each block zero-filled, dwPerBlock records
};

struct IJList {
  IJArray* pPages;
  int32_t lPdlType;
  char szPdlVersion[65];
  int32_t lJobType;
  int32_t lStoredJobType;
  int32_t lJobCopies;
  int32_t lPageCopies;
  int32_t lDuplexType;
  int32_t lNUp;
  int32_t lPoster;
  int32_t lBookletType;
  int32_t lBookletThreshold;
  int32_t lOutTrayKind;
  int32_t lOutBin;
  int32_t lPageOrder;
  int32_t lStaple;
  int32_t lPunchHoles;
  int32_t lPunchPosition;
  int32_t lFold;
  int32_t lSlipSheet;
  int32_t lTonerSave;
  uint32_t dwLogicalPages;
  uint32_t dwPhysicalPages;
  char szLineEnd[2];
  DWORD dwLineEndLength;
  uint32_t adwSet[IJ_FLAG_COUNT];  // adwSet[kind - 1]
  DWORD dwResumeLine;              // 0 before the first call
  DWORD dwResumePage;
  DWORD dwPageCount;
  WORD wWarnings;
};

// ---- Array -----------------------------------------------------------------------
IJArray* IJ_aInit(DWORD capacity, DWORD recordSize, DWORD growth);
void IJ_aEnd(IJArray* array);
DWORD IJ_aNum(const IJArray* array);
// Appends a zero-filled record and makes it current; its index, 0 when out of memory.
DWORD IJ_aAppend(IJArray* array);
DWORD IJ_aLocate(IJArray* array, DWORD n);
DWORD IJ_aGetIndex(const IJArray* array);
void* IJ_aAddr(const IJArray* array);
BOOL IJ_aGet(const IJArray* array, void* out);

// ---- List ------------------------------------------------------------------------
IJList* IJ_lInit(DWORD capacity, DWORD growth);
void IJ_lEnd(IJList* list);
void IJ_lSetPdlType(IJList* list, INT pdlType, const char* version);
void IJ_lSetJobType(IJList* list, INT jobType);
void IJ_lSetCRPut(IJList* list, BOOL crlf);
// Marks a line or page item as set.
void IJ_lMark(IJList* list, INT kind);
// Job values: each stores its value and marks its line.
void IJ_lSetStoredType(IJList* list, INT type);
void IJ_lSetJobCopies(IJList* list, INT copies);
void IJ_lSetPageCopies(IJList* list, INT copies);
void IJ_lSetDuplexType(IJList* list, INT type);
void IJ_lSetNUp(IJList* list, INT nup);
void IJ_lSetPoster(IJList* list, INT poster);
void IJ_lSetBooklet(IJList* list, INT type, INT sheetsPerSection);
void IJ_lSetPageOrder(IJList* list, INT order);
void IJ_lSetSlipSheet(IJList* list, INT slipSheet);
void IJ_lSetTonerSave(IJList* list, INT tonerSave);
void IJ_lSetLogicalPages(IJList* list, DWORD pages);
// Page values: each writes into the current page record and marks its item
// (and the PAGEINFO line); FALSE when there is no current record. The paper
// size keeps at most 15 characters.
BOOL IJ_lSetPaperSize(IJList* list, const char* size);
BOOL IJ_lSetColorMode(IJList* list, INT mode);
BOOL IJ_lSetColors(IJList* list, INT colors);
BOOL IJ_lSetInTray(IJList* list, DWORD tray);
// Appends a page record and makes it current: non-zero, 0 when out of memory.
DWORD IJ_lAppendPage(IJList* list);
// Index of the current page record, 0 when none.
DWORD IJ_lGetIndex(const IJList* list);
// Writes as many whole lines as fit in `size` bytes; the bytes written
// (NUL-terminated when room is left). *more is 1 while lines remain. -1 when
// the next line alone is longer than the whole buffer.
INT IJ_lGetComment(IJList* list, char* out, DWORD size, INT* more, WORD* warnings);

// ---- Formatters: the text of one line (without prefix and line end), NUL-
// terminated within `cap`; its length, 0 when the value is not valid.
using IJFormatter = INT (*)(const IJList* list, char* out, size_t cap);
INT IJ_mInfoVersion(const IJList*, char*, size_t);
INT IJ_mBeginInfo(const IJList*, char*, size_t);
INT IJ_mEndInfo(const IJList*, char*, size_t);
INT IJ_mPdlType(const IJList*, char*, size_t);
INT IJ_mJobType(const IJList*, char*, size_t);
INT IJ_mStoredType(const IJList*, char*, size_t);
INT IJ_mJobCopies(const IJList*, char*, size_t);
INT IJ_mPageCopies(const IJList*, char*, size_t);
INT IJ_mDuplexType(const IJList*, char*, size_t);
INT IJ_mNUp(const IJList*, char*, size_t);
INT IJ_mPoster(const IJList*, char*, size_t);
INT IJ_mBooklet(const IJList*, char*, size_t);
INT IJ_mOutTray(const IJList*, char*, size_t);
INT IJ_mPageOrder(const IJList*, char*, size_t);
INT IJ_mStaple(const IJList*, char*, size_t);
INT IJ_mPunch(const IJList*, char*, size_t);
INT IJ_mFoldType(const IJList*, char*, size_t);
INT IJ_mSlipSheet(const IJList*, char*, size_t);
INT IJ_mTonerSave(const IJList*, char*, size_t);
INT IJ_mPhysicalPages(const IJList*, char*, size_t);
INT IJ_mLogicalPages(const IJList*, char*, size_t);
INT IJ_mBeginPage(const IJList*, char*, size_t);
INT IJ_mEndPage(const IJList*, char*, size_t);
// The PAGEINFO line of a page record.
INT IJ_mPageInfo(const IJList*, const IJPageRecord*, char*, size_t);
INT IJ_mPageDelim(char*, size_t);
INT IJ_mPagePaperSize(const IJPageRecord*, char*, size_t);
INT IJ_mPageColorMode(const IJPageRecord*, char*, size_t);
INT IJ_mPageColors(const IJPageRecord*, char*, size_t);
INT IJ_mPageInTray(const IJPageRecord*, char*, size_t);
INT IJ_mPageOrient(const IJPageRecord*, char*, size_t);
INT IJ_mPageOffset(const IJPageRecord*, char*, size_t);
