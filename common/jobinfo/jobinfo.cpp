// The job-information list, its page-record array and the comment writer.
#include "jobinfo/jobinfo.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>

namespace {

// IJ_lGetComment puts this in front of each line and the list's line end behind it, so the
// formatters deliver only the text in between.
constexpr char kPrefix[] = "@PJL COMMENT QMJOBINFO ";
// sizeof counts the closing zero byte, so one is taken off; the prefix is 23 bytes long, including
// its trailing space.
constexpr size_t kPrefixBytes = sizeof kPrefix - 1;
constexpr DWORD kBlockBytes = 64000;

// In this and the following tables the array position is the stored value: lPdlType 3 prints
// PCLXL. Inserting or reordering words changes what the callers' numbers print, so a new word
// belongs at the end.
const char* const kPdl[] = {"UNKNOWN", "KELVO", "POSTSCRIPT", "PCLXL"};
const char* const kJob[] = {"PRINT", "DIRECTFAX", "INTERNETFAX", "FORMREGISTRATION"};
const char* const kStored[] = {"IMMEDIATE", "SECURITY", "PROOF", "DELAY", "QUICKCOPY", "PERSONALBOX"};
const char* const kDuplex[] = {"SIMPLEX", "DUPLEX", "TUMBLE"};
const char* const kBooklet[] = {"NOBOOKLET", "NONEDIVIDE", "AUTODIVIDE", "MANUALDIVIDE"};
const char* const kOutTray[] = {"MAINTRAY", "SIDETRAY", "OUTBIN", "BOOKLETTRAY", "FOLDERTRAY"};
const char* const kOrder[] = {"1TON", "NTO1"};
const char* const kStaple[] = {"NOSTAPLE",    "TOPLEFT",    "TOPDUAL",    "TOPRIGHT", "RIGHTDUAL",
                               "BOTTOMRIGHT", "BOTTOMDUAL", "BOTTOMLEFT", "LEFTDUAL", "SADDLE"};
// From 2 to 4 the index equals the number of holes, while 0 means no punching and is the one value
// IJ_mPunch writes without a position.
const char* const kHoles[] = {"NOPUNCH", "UNKNOWN", "TWO", "THREE", "FOUR"};
const char* const kPosition[] = {"TOP", "LEFT", "RIGHT", "BOTTOM"};
const char* const kFold[] = {"NOFOLD",          "BIFOLDINSIDE",   "BIFOLDOUTSIDE",
                             "ZFOLDLEFT",       "ZFOLDRIGHT",     "TRIZFOLDINSIDE",
                             "TRIZFOLDOUTSIDE", "TRICFOLDINSIDE", "TRICFOLDOUTSIDE"};
const char* const kSlip[] = {"NOSLIPSHEET", "EMPTY", "COPY"};
const char* const kToner[] = {"OFF", "ON"};
const char* const kMode[] = {"UNKNOWN", "COLOR", "MONOCHROME", "EMPTY"};
const char* const kOrient[] = {"UNKNOWN", "PORTRAIT", "LANDSCAPE", "REVPORTRAIT", "REVLANDSCAPE"};

// N is deduced from the table, so the bound follows its length by itself. The sign is tested
// before the cast, because -1 as size_t would be a huge number. With kDuplex, 2 gives TUMBLE and 3
// gives null.
template <size_t N>
const char* keyword(const char* const (&table)[N], int32_t index) {
  return index >= 0 && (size_t)index < N ? table[index] : nullptr;
}

// snprintf that answers 0 when the text does not fit (nothing half-written).
INT format(char* out, size_t cap, const char* fmt, ...) __attribute__((format(printf, 3, 4)));
INT format(char* out, size_t cap, const char* fmt, ...) {
  if (!out || cap == 0) return 0;
  va_list args;
  va_start(args, fmt);
  int n = std::vsnprintf(out, cap, fmt, args);
  va_end(args);
  // vsnprintf returns the length the full text would need, so n >= cap means it was cut. "BEGIN"
  // needs 6 bytes with its zero: a cap of 5 gives 5 >= 5 and is rejected, a cap of 6 passes.
  if (n < 0 || (size_t)n >= cap) {
    out[0] = 0;
    return 0;
  }
  return n;
}

// Gives the same result as a format call that did not fit, an empty string and length 0, so
// callers need to handle just one kind of "no text".
INT empty(char* out, size_t cap) {
  if (out && cap) out[0] = 0;
  return 0;
}

// Shared body of the formatters that print a single table word. fmt must hold exactly one %s,
// since the word is the only argument passed on.
template <size_t N>
INT keywordLine(const char* const (&table)[N], int32_t index, const char* fmt, char* out, size_t cap) {
  const char* k = keyword(table, index);
  return k ? format(out, cap, fmt, k) : empty(out, cap);
}

// Flags are stored from kind 1 at index 0. There is no range check, so kind must be at least 1 and
// within the flag array; IJ_LINE_ and IJ_ITEM_ values share that one array.
bool isSet(const IJList* list, int kind) { return list->adwSet[kind - 1] != 0; }

// A print job must also state both copy counts; the job types 1 to 3 are checked against the
// shorter list below.
const int kRequiredPrint[] = {IJ_LINE_PDLTYPE,    IJ_LINE_JOBTYPE,  IJ_LINE_JOBCOPIES,
                              IJ_LINE_PAGECOPIES, IJ_LINE_PAGEINFO, IJ_ITEM_PAPERSIZE};
const int kRequiredOther[] = {IJ_LINE_PDLTYPE, IJ_LINE_JOBTYPE, IJ_LINE_PAGEINFO, IJ_ITEM_PAPERSIZE};

// Looks at flags, not values. On a new list lJobType is 0, so the print set applies, and it still
// reports a gap because IJ_LINE_JOBTYPE was not marked.
bool requiredMissing(const IJList* list) {
  const int* req = nullptr;
  size_t n = 0;
  switch (list->lJobType) {
    case 0:
      req = kRequiredPrint, n = std::size(kRequiredPrint);
      break;
    case 1:
    case 2:
    case 3:
      req = kRequiredOther, n = std::size(kRequiredOther);
      break;
    default:
      return false;
  }
  for (size_t i = 0; i < n; ++i)
    if (!isSet(list, req[i])) return true;
  return false;
}

// Indexed directly by line kind, so the order must match the IJ_LINE_ values, which also fix the
// order of the output. Slot 0 is unused because kinds start at 1. The other null is the page line,
// which needs a page record and repeats per page, so IJ_lGetComment calls IJ_mPageInfo for it
// instead.
const IJFormatter kFormatters[] = {
    nullptr,          IJ_mInfoVersion, IJ_mBeginInfo,  IJ_mPdlType,    IJ_mJobType,
    IJ_mStoredType,   IJ_mJobCopies,   IJ_mPageCopies, IJ_mDuplexType, IJ_mNUp,
    IJ_mPoster,       IJ_mBooklet,     IJ_mOutTray,    IJ_mPageOrder,  IJ_mStaple,
    IJ_mPunch,        IJ_mFoldType,    IJ_mSlipSheet,  IJ_mTonerSave,  IJ_mPhysicalPages,
    IJ_mLogicalPages, IJ_mBeginPage,   nullptr,        IJ_mEndPage,    IJ_mEndInfo};
// Stops the build when a line kind is added without a table slot. It checks the length only; a
// wrong order still compiles.
static_assert(std::size(kFormatters) == IJ_LINE_END + 1);

}  // namespace

// ---- Array ---------------------------------------------------------------------------

IJArray* IJ_aInit(DWORD capacity, DWORD recordSize, DWORD growth) {
  // A record larger than a block would make dwPerBlock 0, and IJ_aAppend and IJ_aAddr divide by
  // it.
  if (recordSize == 0 || recordSize > kBlockBytes) return nullptr;
  auto* a = (IJArray*)std::calloc(1, sizeof(IJArray));
  if (!a) return nullptr;
  a->dwRecordSize = recordSize;
  // Rounded down, so a record never spans two blocks. Records of 100 bytes give 640 per block;
  // with 150 bytes it is 426 and the last 100 bytes go unused.
  a->dwPerBlock = kBlockBytes / recordSize;
  a->dwGrowth = growth;
  (void)capacity;  // blocks are made as records arrive
  return a;
}

void IJ_aEnd(IJArray* array) {
  if (!array) return;
  for (DWORD i = 0; i < array->dwBlocks; ++i) std::free(array->ppBlocks[i]);
  std::free(array->ppBlocks);
  std::free(array);
}

DWORD IJ_aNum(const IJArray* array) { return array ? array->dwCount : 0; }

// Adds a zero-filled record, makes it the current one and returns its number, counted from 1; 0
// means failure. Only the table of block pointers is reallocated, the blocks themselves stay put,
// so addresses from IJ_aAddr remain valid until IJ_aEnd.
DWORD IJ_aAppend(IJArray* array) {
  if (!array) return 0;
  DWORD block = array->dwCount / array->dwPerBlock;
  if (block >= array->dwBlocks) {
    auto** blocks = (BYTE**)std::realloc(array->ppBlocks, (array->dwBlocks + 1) * sizeof(BYTE*));
    if (!blocks) return 0;
    // Stored before the block is allocated, because realloc may have freed the old table. If
    // calloc then fails, dwBlocks is unchanged, so the spare slot is not read and a later append
    // can try again.
    array->ppBlocks = blocks;
    BYTE* b = (BYTE*)std::calloc(array->dwPerBlock, array->dwRecordSize);
    if (!b) return 0;
    array->ppBlocks[array->dwBlocks++] = b;
  }
  array->dwCurrent = ++array->dwCount;
  return array->dwCurrent;
}

// Moves the array's single cursor, which IJ_aAddr, IJ_aGet and the page setters all work through.
// A number outside 1 to dwCount returns 0 and leaves the cursor where it was.
DWORD IJ_aLocate(IJArray* array, DWORD n) {
  if (!array || n == 0 || n > array->dwCount) return 0;
  array->dwCurrent = n;
  return n;
}

DWORD IJ_aGetIndex(const IJArray* array) { return array ? array->dwCurrent : 0; }

void* IJ_aAddr(const IJArray* array) {
  if (!array || array->dwCurrent == 0 || array->dwCurrent > array->dwCount) return nullptr;
  // The cursor counts from 1, the storage from 0. With 640 records per block, record 641 gives i =
  // 640, which is block 1, offset 0.
  DWORD i = array->dwCurrent - 1;
  return array->ppBlocks[i / array->dwPerBlock] + (size_t)(i % array->dwPerBlock) * array->dwRecordSize;
}

// Copies the whole current record, so out must have room for dwRecordSize bytes.
BOOL IJ_aGet(const IJArray* array, void* out) {
  void* p = IJ_aAddr(array);
  if (!p || !out) return FALSE;
  std::memcpy(out, p, array->dwRecordSize);
  return TRUE;
}

// ---- List ----------------------------------------------------------------------------

IJList* IJ_lInit(DWORD capacity, DWORD growth) {
  auto* l = (IJList*)std::calloc(1, sizeof(IJList));
  if (!l) return nullptr;
  l->pPages = IJ_aInit(capacity, sizeof(IJPageRecord), growth);
  if (!l->pPages) {
    std::free(l);
    return nullptr;
  }
  // These three lines carry no caller data, so no setter marks them; flagging them here puts them
  // in the output of every list.
  l->adwSet[IJ_LINE_VERSION - 1] = 1;
  l->adwSet[IJ_LINE_BEGIN - 1] = 1;
  l->adwSet[IJ_LINE_END - 1] = 1;
  IJ_lSetCRPut(l, FALSE);
  return l;
}

void IJ_lEnd(IJList* list) {
  if (!list) return;
  IJ_aEnd(list->pPages);
  std::free(list);
}

void IJ_lSetPdlType(IJList* list, INT pdlType, const char* version) {
  if (!list) return;
  list->lPdlType = pdlType;
  // A version longer than the field is cut but still terminated, and a null version is stored as
  // an empty string.
  std::snprintf(list->szPdlVersion, sizeof list->szPdlVersion, "%s", version ? version : "");
  IJ_lMark(list, IJ_LINE_PDLTYPE);
}

void IJ_lSetJobType(IJList* list, INT jobType) {
  if (!list) return;
  list->lJobType = jobType;
  IJ_lMark(list, IJ_LINE_JOBTYPE);
}

// The length is kept separately because the writer copies the line end by count, not as a string.
void IJ_lSetCRPut(IJList* list, BOOL crlf) {
  if (!list) return;
  if (crlf) {
    list->szLineEnd[0] = '\r';
    list->szLineEnd[1] = '\n';
    list->dwLineEndLength = 2;
  } else {
    list->szLineEnd[0] = '\n';
    list->szLineEnd[1] = 0;
    list->dwLineEndLength = 1;
  }
}

void IJ_lMark(IJList* list, INT kind) {
  if (!list || kind < 1 || kind > IJ_FLAG_COUNT) return;
  list->adwSet[kind - 1] = 1;
  // Page items are numbered from IJ_ITEM_PAPERSIZE upwards, after the line kinds. Setting one of
  // them also turns on the page line, which would otherwise be skipped.
  if (kind >= IJ_ITEM_PAPERSIZE) list->adwSet[IJ_LINE_PAGEINFO - 1] = 1;
}

namespace {

// T is deduced from both the field and the value, so the two types must agree exactly; that is why
// the setters cast to int32_t or uint32_t. Values are not range-checked here, the formatters do
// that.
template <class T>
void setLine(IJList* list, T IJList::*field, T value, INT line) {
  if (!list) return;
  list->*field = value;
  IJ_lMark(list, line);
}

// Null until a page has been appended, so the page setters return FALSE before the first
// IJ_lAppendPage. Afterwards they write to whichever record the cursor is on.
IJPageRecord* currentPage(IJList* list) { return list ? (IJPageRecord*)IJ_aAddr(list->pPages) : nullptr; }

}  // namespace

void IJ_lSetStoredType(IJList* l, INT v) {
  setLine(l, &IJList::lStoredJobType, (int32_t)v, IJ_LINE_STOREDJOBTYPE);
}
void IJ_lSetJobCopies(IJList* l, INT v) { setLine(l, &IJList::lJobCopies, (int32_t)v, IJ_LINE_JOBCOPIES); }
void IJ_lSetPageCopies(IJList* l, INT v) { setLine(l, &IJList::lPageCopies, (int32_t)v, IJ_LINE_PAGECOPIES); }
void IJ_lSetDuplexType(IJList* l, INT v) { setLine(l, &IJList::lDuplexType, (int32_t)v, IJ_LINE_DUPLEXTYPE); }
void IJ_lSetNUp(IJList* l, INT v) { setLine(l, &IJList::lNUp, (int32_t)v, IJ_LINE_NUP); }
void IJ_lSetPoster(IJList* l, INT v) { setLine(l, &IJList::lPoster, (int32_t)v, IJ_LINE_POSTER); }
void IJ_lSetBooklet(IJList* l, INT type, INT sheets) {
  // Needed here although setLine checks too, because the threshold is written first.
  if (!l) return;
  l->lBookletThreshold = sheets;
  setLine(l, &IJList::lBookletType, (int32_t)type, IJ_LINE_BOOKLETTYPE);
}
void IJ_lSetPageOrder(IJList* l, INT v) { setLine(l, &IJList::lPageOrder, (int32_t)v, IJ_LINE_PAGEORDER); }
void IJ_lSetSlipSheet(IJList* l, INT v) { setLine(l, &IJList::lSlipSheet, (int32_t)v, IJ_LINE_SLIPSHEET); }
void IJ_lSetTonerSave(IJList* l, INT v) { setLine(l, &IJList::lTonerSave, (int32_t)v, IJ_LINE_TONERSAVE); }
void IJ_lSetLogicalPages(IJList* l, DWORD v) {
  setLine(l, &IJList::dwLogicalPages, (uint32_t)v, IJ_LINE_LOGICALPAGES);
}

BOOL IJ_lSetPaperSize(IJList* list, const char* size) {
  IJPageRecord* r = currentPage(list);
  if (!r || !size) return FALSE;
  // Clears the last byte, which strncpy leaves alone, so a name that fills the field still ends in
  // zero.
  std::memset(r->szPaperSize, 0, sizeof r->szPaperSize);
  std::strncpy(r->szPaperSize, size, sizeof r->szPaperSize - 1);
  IJ_lMark(list, IJ_ITEM_PAPERSIZE);
  return TRUE;
}

BOOL IJ_lSetColorMode(IJList* list, INT mode) {
  IJPageRecord* r = currentPage(list);
  if (!r) return FALSE;
  r->lColorMode = mode;
  IJ_lMark(list, IJ_ITEM_COLORMODE);
  return TRUE;
}

BOOL IJ_lSetColors(IJList* list, INT colors) {
  IJPageRecord* r = currentPage(list);
  if (!r) return FALSE;
  r->lColors = colors;
  IJ_lMark(list, IJ_ITEM_COLORS);
  return TRUE;
}

BOOL IJ_lSetInTray(IJList* list, DWORD tray) {
  IJPageRecord* r = currentPage(list);
  if (!r) return FALSE;
  r->dwInTray = tray;
  IJ_lMark(list, IJ_ITEM_INTRAY);
  return TRUE;
}

DWORD IJ_lAppendPage(IJList* list) { return list ? IJ_aAppend(list->pPages) : 0; }

DWORD IJ_lGetIndex(const IJList* list) { return list ? IJ_aGetIndex(list->pPages) : 0; }

// Writes as many whole lines as fit and returns their byte count, or -1 on failure. When lines
// remain, more is 1 and the next call carries on from dwResumeLine and dwResumePage, so the caller
// repeats the call until more is 0.
INT IJ_lGetComment(IJList* list, char* out, DWORD size, INT* more, WORD* warnings) {
  if (more) *more = 0;
  if (!list || !out) return -1;
  // calloc leaves dwResumeLine at 0, which marks a list not yet written from. The totals must be
  // ready before the first line goes out, since the physical page count is printed ahead of the
  // pages.
  if (list->dwResumeLine == 0) {
    list->wWarnings = requiredMissing(list) ? IJ_WARN_MISSING : 0;
    list->dwPageCount = IJ_aNum(list->pPages);
    DWORD physical = 0;
    for (DWORD i = 1; i <= list->dwPageCount; ++i) {
      IJ_aLocate(list->pPages, i);
      auto* r = (const IJPageRecord*)IJ_aAddr(list->pPages);
      // Empty pages still get their own page line but do not count as physical: three pages with
      // one empty give 2.
      if (r && r->lColorMode != IJ_PAGE_EMPTY) ++physical;
    }
    list->dwPhysicalPages = physical;
    // Without pages the begin and end markers stay unmarked, so no empty page section is written.
    if (list->dwPageCount > 0) {
      IJ_lMark(list, IJ_LINE_PHYSICALPAGES);
      IJ_lMark(list, IJ_LINE_PAGEINFOBEGIN);
      IJ_lMark(list, IJ_LINE_PAGEINFOEND);
    }
    list->dwResumeLine = 1;
    list->dwResumePage = 1;
  }
  DWORD written = 0;
  char text[512];
  while (list->dwResumeLine <= IJ_LINE_END) {
    const int kind = (int)list->dwResumeLine;
    // The page line stays current while dwResumePage walks through the records; once it passes
    // dwPageCount the line is left like an unset one.
    if (!isSet(list, kind) || (kind == IJ_LINE_PAGEINFO && list->dwResumePage > list->dwPageCount)) {
      ++list->dwResumeLine;
      continue;
    }
    INT n;
    bool noPaper = false;
    if (kind == IJ_LINE_PAGEINFO) {
      IJ_aLocate(list->pPages, list->dwResumePage);
      auto* r = (const IJPageRecord*)IJ_aAddr(list->pPages);
      IJPageRecord empty{};
      n = IJ_mPageInfo(list, r ? r : &empty, text, sizeof text);
      char paper[32];
      // The paper flag is shared by the whole list, so one page with a size sets it for all.
      // Formatting the size of this record as well finds the single page that has none.
      noPaper =
          !isSet(list, IJ_ITEM_PAPERSIZE) || IJ_mPagePaperSize(r ? r : &empty, paper, sizeof paper) == 0;
    } else {
      n = kFormatters[kind](list, text, sizeof text);
    }
    const DWORD line = (DWORD)(kPrefixBytes + n + list->dwLineEndLength);
    if (written + line > size) {
      // A line longer than the whole buffer can never be handed out.
      if (written == 0) return -1;
      if (more) *more = 1;
      // The zero byte is added only if there is room and is not counted, so a caller must rely on
      // the returned length when the buffer is filled exactly.
      if (written < size) out[written] = 0;
      if (warnings) *warnings = list->wWarnings;
      return (INT)written;
    }
    std::memcpy(out + written, kPrefix, kPrefixBytes);
    std::memcpy(out + written + kPrefixBytes, text, n);
    std::memcpy(out + written + kPrefixBytes + n, list->szLineEnd, list->dwLineEndLength);
    written += line;
    // The cursors move only after the line has been copied, so a line that did not fit is
    // formatted again on the next call. The paper warning is added here for the same reason, which
    // makes the warnings complete only with the last part.
    if (kind == IJ_LINE_PAGEINFO) {
      if (noPaper) list->wWarnings |= IJ_WARN_MISSING;
      ++list->dwResumePage;
    } else {
      ++list->dwResumeLine;
    }
  }
  // Back to the first line, so a further call writes the whole text again.
  list->dwResumeLine = 1;
  list->dwResumePage = 1;
  if (written < size) out[written] = 0;
  if (warnings) *warnings = list->wWarnings;
  return (INT)written;
}

// ---- Formatters -----------------------------------------------------------------------

INT IJ_mInfoVersion(const IJList*, char* out, size_t cap) { return format(out, cap, "VERSION=%s", "1.0.0"); }
INT IJ_mBeginInfo(const IJList*, char* out, size_t cap) { return format(out, cap, "BEGIN"); }
INT IJ_mEndInfo(const IJList*, char* out, size_t cap) { return format(out, cap, "END"); }

// The version is printed as stored; if none was given the line ends in VERSION[].
INT IJ_mPdlType(const IJList* l, char* out, size_t cap) {
  const char* k = keyword(kPdl, l->lPdlType);
  return k ? format(out, cap, "PDLTYPE=PDL[%s]:VERSION[%s]", k, l->szPdlVersion) : empty(out, cap);
}
INT IJ_mJobType(const IJList* l, char* out, size_t cap) {
  return keywordLine(kJob, l->lJobType, "JOBTYPE=%s", out, cap);
}
INT IJ_mStoredType(const IJList* l, char* out, size_t cap) {
  return keywordLine(kStored, l->lStoredJobType, "STOREDJOBTYPE=%s", out, cap);
}
// A count of zero or less yields no text.
INT IJ_mJobCopies(const IJList* l, char* out, size_t cap) {
  return l->lJobCopies > 0 ? format(out, cap, "JOBCOPIES=%d", l->lJobCopies) : empty(out, cap);
}
INT IJ_mPageCopies(const IJList* l, char* out, size_t cap) {
  return l->lPageCopies > 0 ? format(out, cap, "PAGECOPIES=%d", l->lPageCopies) : empty(out, cap);
}
INT IJ_mDuplexType(const IJList* l, char* out, size_t cap) {
  return keywordLine(kDuplex, l->lDuplexType, "DUPLEXTYPE=%s", out, cap);
}
INT IJ_mNUp(const IJList* l, char* out, size_t cap) {
  return l->lNUp >= 1 ? format(out, cap, "NUP=%d", l->lNUp) : empty(out, cap);
}
INT IJ_mPoster(const IJList* l, char* out, size_t cap) {
  return l->lPoster >= 1 ? format(out, cap, "POSTER=%d", l->lPoster) : empty(out, cap);
}
INT IJ_mBooklet(const IJList* l, char* out, size_t cap) {
  const char* k = keyword(kBooklet, l->lBookletType);
  if (!k) return empty(out, cap);
  // The two dividing types need a sheet threshold above zero and give no text without one. Type 2
  // with 5 sheets prints BOOKLETTYPE=TYPE[AUTODIVIDE]:THRESHOLD[5]; types 0 and 1 ignore the
  // threshold.
  if (l->lBookletType == 2 || l->lBookletType == 3) {
    if (l->lBookletThreshold <= 0) return empty(out, cap);
    return format(out, cap, "BOOKLETTYPE=TYPE[%s]:THRESHOLD[%d]", k, l->lBookletThreshold);
  }
  return format(out, cap, "BOOKLETTYPE=TYPE[%s]", k);
}
INT IJ_mOutTray(const IJList* l, char* out, size_t cap) {
  const char* k = keyword(kOutTray, l->lOutTrayKind);
  if (!k) return empty(out, cap);
  // The output bin is the only tray with a number, joined directly to the word: bin 3 prints
  // OUTTRAY=OUTBIN3.
  if (l->lOutTrayKind == 2)
    return l->lOutBin > 0 ? format(out, cap, "OUTTRAY=%s%d", k, l->lOutBin) : empty(out, cap);
  return format(out, cap, "OUTTRAY=%s", k);
}
INT IJ_mPageOrder(const IJList* l, char* out, size_t cap) {
  return keywordLine(kOrder, l->lPageOrder, "PAGEORDER=%s", out, cap);
}
INT IJ_mStaple(const IJList* l, char* out, size_t cap) {
  return keywordLine(kStaple, l->lStaple, "STAPLE=%s", out, cap);
}
INT IJ_mPunch(const IJList* l, char* out, size_t cap) {
  const char* holes = keyword(kHoles, l->lPunchHoles);
  if (!holes) return empty(out, cap);
  if (l->lPunchHoles == 0) return format(out, cap, "PUNCH=HOLES[%s]", holes);
  // Any hole value other than 0 needs a valid position. Holes 2 at position 1 print
  // PUNCH=HOLES[TWO]:POSITION[LEFT]; a position outside the table drops the whole text.
  const char* pos = keyword(kPosition, l->lPunchPosition);
  return pos ? format(out, cap, "PUNCH=HOLES[%s]:POSITION[%s]", holes, pos) : empty(out, cap);
}
INT IJ_mFoldType(const IJList* l, char* out, size_t cap) {
  return keywordLine(kFold, l->lFold, "FOLD=%s", out, cap);
}
INT IJ_mSlipSheet(const IJList* l, char* out, size_t cap) {
  return keywordLine(kSlip, l->lSlipSheet, "SLIPSHEET=%s", out, cap);
}
INT IJ_mTonerSave(const IJList* l, char* out, size_t cap) {
  return keywordLine(kToner, l->lTonerSave, "TONERSAVE=%s", out, cap);
}
// Prints the total that IJ_lGetComment worked out from the page records, not a value set by a
// caller.
INT IJ_mPhysicalPages(const IJList* l, char* out, size_t cap) {
  return format(out, cap, "PHYSICALPAGES=%lu", (unsigned long)l->dwPhysicalPages);
}
INT IJ_mLogicalPages(const IJList* l, char* out, size_t cap) {
  return format(out, cap, "LOGICALPAGES=%lu", (unsigned long)l->dwLogicalPages);
}
INT IJ_mBeginPage(const IJList*, char* out, size_t cap) { return format(out, cap, "PAGEINFOBEGIN"); }
INT IJ_mEndPage(const IJList*, char* out, size_t cap) { return format(out, cap, "PAGEINFOEND"); }

INT IJ_mPageDelim(char* out, size_t cap) { return format(out, cap, ":"); }
INT IJ_mPagePaperSize(const IJPageRecord* r, char* out, size_t cap) {
  char paper[16];
  std::memcpy(paper, r->szPaperSize, 15);
  // Terminates the copy itself, so the text is bounded to 15 characters whatever the record holds.
  paper[15] = 0;
  return paper[0] ? format(out, cap, "SIZE[%s]", paper) : empty(out, cap);
}
INT IJ_mPageColorMode(const IJPageRecord* r, char* out, size_t cap) {
  const char* k = keyword(kMode, r->lColorMode);
  return k ? format(out, cap, "MODE[%s]", k) : empty(out, cap);
}
INT IJ_mPageColors(const IJPageRecord* r, char* out, size_t cap) {
  // Colors are printed only for a page in color mode, even when the list-wide flag is set by
  // another page.
  return r->lColorMode == IJ_PAGE_COLOR && r->lColors >= 0 ? format(out, cap, "COLORS[%d]", r->lColors)
                                                           : empty(out, cap);
}
INT IJ_mPageInTray(const IJPageRecord* r, char* out, size_t cap) {
  return format(out, cap, "INTRAY[%u]", (unsigned)r->dwInTray);
}
INT IJ_mPageOrient(const IJPageRecord* r, char* out, size_t cap) {
  const char* k = keyword(kOrient, r->lOrientation);
  return k ? format(out, cap, "ORIENTATION[%s]", k) : empty(out, cap);
}
INT IJ_mPageOffset(const IJPageRecord* r, char* out, size_t cap) {
  return format(out, cap, "POS[%lu]", (unsigned long)r->dwOffset);
}

// Joins the page items in table order into one text such as PAGEINFO=SIZE[A4]:MODE[COLOR]. The
// flags belong to the list, so an item set on one page is looked up on each page; where it was not
// set, the zero-filled record speaks, for example INTRAY[0].
INT IJ_mPageInfo(const IJList* l, const IJPageRecord* r, char* out, size_t cap) {
  using PageFormatter = INT (*)(const IJPageRecord*, char*, size_t);
  static const struct {
    int item;
    PageFormatter f;
  } items[] = {{IJ_ITEM_PAPERSIZE, IJ_mPagePaperSize}, {IJ_ITEM_COLORMODE, IJ_mPageColorMode},
               {IJ_ITEM_COLORS, IJ_mPageColors},       {IJ_ITEM_INTRAY, IJ_mPageInTray},
               {IJ_ITEM_ORIENTATION, IJ_mPageOrient},  {IJ_ITEM_OFFSET, IJ_mPageOffset}};
  INT n = format(out, cap, "PAGEINFO=");
  if (n == 0) return 0;
  bool first = true;
  for (const auto& it : items) {
    if (!isSet(l, it.item)) continue;
    char piece[64];
    INT m = it.f(r, piece, sizeof piece);
    // A piece without text is passed over before first is cleared, so no colon is left at the
    // start or doubled in the middle.
    if (m == 0) continue;
    INT added = format(out + n, cap - n, "%s%s", first ? "" : ":", piece);
    // If one piece does not fit, the whole text is dropped instead of returning a page line with
    // items missing.
    if (added == 0) return empty(out, cap);
    n += added;
    first = false;
  }
  return n;
}
