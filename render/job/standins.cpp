// Stand-ins for the services of other parts of the rendering core that job
// control calls and that are not built yet. Each keeps the contract of the
// real function and gives a neutral answer: objects are created as opaque
// tokens, output steps write nothing and succeed. The change that builds a
// real function deletes its stand-in here.
//
// For the tests of job control the stand-ins note what they were asked to
// do in a process-wide log (jobStandins_Log), and a test may make the next
// call of one of them fail (jobStandins_FailNext).
#include <cstdio>
#include <string>
#include <vector>

#include "dddquery/ddd_query.h"
#include "job/job_services.h"
#include "job/job_settings.h"
#include "job/job_startend.h"
#include "job/page_layout.h"

std::vector<std::string>& jobStandins_Log();
void jobStandins_FailNext(const char* name);

namespace {

std::vector<std::string>& failing() {
  static std::vector<std::string> names;
  return names;
}

// Notes a call; false when the test asked this call to fail.
bool note(const std::string& what, const char* name) {
  jobStandins_Log().push_back(what);
  auto& f = failing();
  for (auto it = f.begin(); it != f.end(); ++it) {
    if (*it == name) {
      f.erase(it);
      return false;
    }
  }
  return true;
}

INT step(const char* name) { return note(name, name) ? 0 : -1; }

char gToken[8];
void* token(int i) { return &gToken[i]; }

}  // namespace

std::vector<std::string>& jobStandins_Log() {
  static std::vector<std::string> log;
  return log;
}

void jobStandins_FailNext(const char* name) { failing().push_back(name); }

// ---- Few-colour records of pages ------------------------------------------------------
INT fewColor_init(FewColorInfo* record, DWORD enable, DWORD limit, DWORD extra) {
  if (!record || limit > 15) return -1;
  record->enable = enable ? 1 : 0;
  record->count = 0;
  record->limit = (WORD)limit;
  record->whiteMode = extra;
  for (DWORD& c : record->colors) c = 0xFFFFFF;
  return 0;
}
INT fewColor_giveup(FewColorInfo* record) {
  if (!record) return -1;
  record->enable = 0;
  return 0;
}
INT fewColor_margeInfo(FewColorInfo* record, const FewColorInfo* other) {
  if (!record || !other) return -1;
  if (!other->enable) record->enable = 0;
  return 0;
}
INT fewColor_addColorCountBits(FewColorInfo* record, BYTE* colorArg) {
  if (!record || !colorArg) return -1;
  if (record->enable && *colorArg == 2) *colorArg = (BYTE)(record->count * 16 + 2);
  return 0;
}

// ---- Colour, images, compression, fonts -----------------------------------------
INT ColorConv_CreateParam(void** param, LPVOID, HMODULE, HANDLE) {
  if (!param || !note("ColorConv_CreateParam", "ColorConv_CreateParam")) return -1;
  *param = token(1);
  return 0;
}
void ColorConv_DisposeParam(void** param) {
  if (param) *param = nullptr;
}
INT ColorJudge_InitColorJudgeInfo(void** info) {
  if (!info) return -1;
  *info = token(2);
  return 0;
}
void ColorJudge_DisposeColorJudgeInfo(void*) {}
void Compress_FreeCompress32(void*) {}
void common_set_Fontset(INT) {}

// ---- Job start and end output -------------------------------------------------------
INT zqdm_Reset(HANDLE) { return 1; }
// The document-monitor client is not present: no job is registered.
INT zqdm_IsValid(void) { return 0; }
HANDLE Halvicor_Ready(const HalvicorReadyRecord*, char* jobClientId) {
  if (jobClientId) jobClientId[0] = 0;
  return nullptr;
}
INT zqdm_Go(HANDLE handle) { return handle ? 1 : 6; }
// Sheet sides of a booklet section: two pages a side, four a sheet.
INT booklet_getNumOfPaperSurfaces(WORD first, WORD last, BOOL oneSidedCover) {
  if (last < first) return 0;
  if (oneSidedCover && first == 0) return ((last + 6) / 4) * 2 - 1;
  return ((last - first + 4) / 4) * 2;
}

// ---- Page layout --------------------------------------------------------------------
// One page a sheet, the page's imageable area on the output's.
INT comm_Page_Layout(ynlxform* matrix, const PageInfoStruct* info, INT, INT, FLOAT* area) {
  if (!matrix || !info) return -1;
  *matrix = ynlxform{1, 0, 0, 1, info->outLeft - info->docLeft, info->outBottom - info->docBottom};
  if (area) {
    area[0] = info->outLeft;
    area[1] = info->outHeight - info->outBottom;
    area[2] = info->outRight;
    area[3] = info->outHeight - info->outTop;
  }
  return 0;
}
DWORD _get_PaperDirection(JobState*) { return 0; }

// Poster: the page enlarged by the column count, tiles of the output paper's
// size walked row by row.
INT pstrJob_getLayoutParam(const LayoutInfo* layout, PosterLayoutParam* param) {
  if (!layout || !param) return -1;
  const SHORT n = layout->posterColumns ? (SHORT)layout->posterColumns : 1;
  *param = PosterLayoutParam{};
  param->pageXform = ynlxform{(FLOAT)n, 0, 0, (FLOAT)n, 0, 0};
  param->tileWidth = layout->outputPaper.width * (FLOAT)layout->resolutionX / 254.0f;
  param->tileHeight = layout->outputPaper.length * (FLOAT)layout->resolutionY / 254.0f;
  param->columns = param->rows = n;
  param->notTurned = 1;
  param->lastColumn = param->lastRow = (SHORT)(n - 1);
  param->columnStep = param->rowStep = 1;
  return 0;
}
INT pstrJob_getPageXform(ynlxform* matrix, const PosterLayoutParam* param, INT tile) {
  if (!matrix || !param || tile < 0 || tile >= param->columns * param->rows) return -1;
  *matrix = param->pageXform;
  matrix->dx -= param->tileWidth * (FLOAT)(tile % param->columns);
  matrix->dy -= param->tileHeight * (FLOAT)(tile / param->columns);
  return 0;
}

// Booklet: the section and side arithmetic; each half of a side takes the
// page unscaled, the right half shifted by half the output paper.
INT booklet_checkSession(WORD first, WORD last, WORD sheets, BOOL oneSidedCover) {
  if (sheets == 0) return 2;
  const DWORD limit = 4u * sheets - (oneSidedCover && first == 0 ? 2 : 0);
  return (DWORD)(last + 1 - first) >= limit ? 1 : 2;
}
INT booklet_getBookletPartitionList(WORD pages, BOOL reverse, WORD sheets, BookletSection* list,
                                    INT listCount) {
  if (sheets == 0 || pages == 0) return -1;
  const DWORD f = (pages + 3u) / 4, k = (sheets + f - 1) / sheets;
  if (list && listCount < (INT)k) return -1;
  DWORD next = 0;
  for (DWORD i = 0; i < k && list; ++i) {
    const DWORD n = (f / k) * 4 + (i < f % k ? 4 : 0);
    const DWORD last = next + n - 1 < pages ? next + n - 1 : pages - 1u;
    list[reverse ? k - 1 - i : i] = BookletSection{(WORD)next, (WORD)last};
    next += n;
  }
  return (INT)k;
}
INT booklet_getLogicalPage(WORD first, WORD last, WORD side, DWORD binding, INT position, BOOL mirrored,
                           BOOL cover) {
  if (last < first) return -1;
  const LONG n = booklet_getNumOfPaperSurfaces(first, last, cover);
  const LONG s = side;
  if (s >= n) return -1;
  LONG page;
  if (mirrored) {
    const bool left = ((first == 0 && cover && s != 0) != (s % 2 == 1)) != (binding == 1);
    page = left == (position == 1) ? first + s : first + 2 * n - s - 1;
  } else {
    const LONG t = first == 0 && cover && n == s + 1 ? s + 1 : s;
    page = ((t % 2 == 1) != (binding == 1)) != (position == 1) ? first + n - s - 1 : first + n + s;
  }
  return page > last ? BOOKLET_BLANK_PAGE : (INT)page;
}
INT _set_bookletParams(BookletParams* params, const LayoutInfo* layout, INT position, INT bindingSide2, INT) {
  if (!params || !layout) return -1;
  *params = BookletParams{};
  params->outWidth = layout->outputPaper.width * (FLOAT)layout->resolutionX / 254.0f;
  params->position = position;
  params->bindingSide2 = bindingSide2;
  return 0;
}
INT booklet_getLayoutMatrics(ynlxform* matrix, const BookletParams* params) {
  if (!matrix || !params) return -1;
  *matrix = ynlxform{1, 0, 0, 1, params->position == 1 ? params->outWidth / 2.0f : 0.0f, 0};
  return 0;
}
DWORD _get_ImageRotation_Flag(JobState*) { return 0; }
INT pstrJob_drawPosterTonbo(JobState*) { return 0; }
INT nupFrame_drawNupFrame(JobState*, WORD) { return 0; }

// ---- Fax ----------------------------------------------------------------------------
INT _faxCtrl_setFaxInfo(JobState*, DWORD, const BYTE*) { return 0; }
INT faxctrl_GetAddressInfo(JobState*, WORD, BYTE*) { return 0; }
INT faxctrl_DeleteAddressInfo(JobState* job) {
  if (job) job->faxCtrl.addressInfo = nullptr;
  return 0;
}
INT _faxctrl_DeleteAddressFile(JobState*) { return 0; }
INT _faxctrl_setFirstPaper(JobState* job) {
  if (!job) return -1;
  job->faxCtrl.firstPaper = job->layoutInfo.outputPaper;
  return 0;
}
INT _faxctrl_SendSheetPage(JobState*, BYTE*) { return step("_faxctrl_SendSheetPage"); }
INT _faxctrl_RepeatSendJob(JobState*) { return 0; }

// ---- Application escapes --------------------------------------------------------------
INT pesc_ctl_initPescPdev(PescPdev* state, DWORD appVersion, DWORD deviceFlag, DWORD colorDevice) {
  if (!state) return -1;
  *state = PescPdev{};
  state->appPdlVersion = appVersion;
  state->deviceFlag = deviceFlag;
  state->colorDevice = colorDevice;
  for (WORD& o : state->overrides) o = 0xFFFF;
  state->forcedPageColor = -1;
  return 0;
}
INT pesc_ctl_forceDevMode(LPVOID, PescPdev*) { return 0; }
INT pesc_ctl_restoreDevMode(LPVOID, PescPdev*) { return 0; }
