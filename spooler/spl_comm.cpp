#include "spl_comm.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "cddd/cddd.h"
#include "colorconv/colorconv.h"
#include "ddd/ddd.h"
#include "job/job_services.h"
#include "job/job_settings.h"
#include "job/job_startend.h"
#include "job/page_store.h"
#include "jobdata.h"
#include "settings/setting_ids.h"
#include "spl_hooks.h"
#include "spl_output.h"
#include "spl_stages.h"
#include "tempfile.h"
#include "xl_control.h"
#include "xl_ops.h"
#include "xl_parse.h"

namespace {

constexpr float kMatrixLimit = 1e6f;
constexpr float kSizeLimit = 100000.0f;  // millimetres
constexpr WORD kSettingImageLink = 291;
constexpr WORD kNoColorPage = 0xFFFF;

// The payload of a command: the group's last token when it is embedded data
// of an accepted length, else null.
const uint8_t* payloadOf(XLOperator* rec, uint64_t min, uint64_t max, uint64_t* size = nullptr) {
  if (!rec || !rec->list) return nullptr;
  XLData* last = rec->list->prev;
  if (!IsEmbedData(last) || last->payloadLength < min || last->payloadLength > max) return nullptr;
  if (size) *size = last->payloadLength;
  return last->payload;
}

template <class T>
bool payloadAs(XLOperator* rec, T* out) {
  const uint8_t* p = payloadOf(rec, sizeof(T), sizeof(T));
  if (!p) return false;
  std::memcpy(out, p, sizeof(T));
  return true;
}

bool finiteWithin(const float* v, int n, float lo, float hi) {
  for (int i = 0; i < n; ++i)
    if (!std::isfinite(v[i]) || v[i] < lo || v[i] > hi) return false;
  return true;
}

ynlxform matrixOf(const float* m) {
  ynlxform x{};
  x.m11 = m[0];
  x.m12 = m[1];
  x.m21 = m[2];
  x.m22 = m[3];
  x.dx = m[4];
  x.dy = m[5];
  return x;
}

JobData* sinkOf(SplJob* ctx) { return ctx->job.jobData; }

// The page the store takes next, and the stored pages.
bool isNextPage(SplJob* ctx, WORD page) {
  JobData* s = sinkOf(ctx);
  return s && (DWORD)page == (DWORD)s->wFirstStoredPage + s->wStoredPages;
}
bool isStoredPage(SplJob* ctx, WORD page) {
  JobData* s = sinkOf(ctx);
  return s && page >= s->wFirstStoredPage && (DWORD)page < (DWORD)s->wFirstStoredPage + s->wStoredPages;
}

void freeKeptHeader(SplJob* ctx) {
  if (ctx->job.jclHeader) GlobalFree(ctx->job.jclHeader);
  ctx->job.jclHeader = nullptr;
}

// Local time, document and port in the ANSI code page, at most 255 bytes.
std::string jobStartText(SplJob* ctx) {
  SYSTEMTIME t{};
  GetLocalTime(&t);
  WCHAR when[64];
  wsprintfW(when, u"[%04d,%02d/%02d,%02d:%02d:%02d][", t.wYear, t.wMonth, t.wDay, t.wHour, t.wMinute,
            t.wSecond);
  std::u16string text = u"\"";
  text += when;
  for (DWORD i = 0; i < SPLJOB_NAME_CHARS && ctx->docName[i]; ++i) text += ctx->docName[i];
  text += u"][";
  for (DWORD i = 0; i < 260 && ctx->portName[i]; ++i) text += ctx->portName[i];
  text += u"]\"";
  char out[256] = {};
  int n = WideCharToMultiByte(CP_ACP, 0, text.c_str(), (int)text.size(), out, 255, nullptr, nullptr);
  if (n <= 0) {
    // Too long for the buffer: convert character by character up to 255 bytes.
    n = 0;
    for (char16_t c : text) {
      char one[8];
      const int k = WideCharToMultiByte(CP_ACP, 0, &c, 1, one, sizeof one, nullptr, nullptr);
      if (k <= 0 || n + k > 255) break;
      std::memcpy(out + n, one, (size_t)k);
      n += k;
    }
  }
  return std::string(out, (size_t)n);
}

std::string versionText(SplJob* ctx, long elapsed) {
  char text[512];
  std::snprintf(text, sizeof text, "\"[%ldms][NO Versions]\"", elapsed);
  LPWSTR path = cdddGetFileName(ctx->hPrinter);
  CdddHandle* cddd = path ? cddd_Open(ctx->hPrinter) : nullptr;
  OSVERSIONINFOW os{};
  os.dwOSVersionInfoSize = sizeof os;
  if (path && cddd && cddd->pPrimary && GetVersionExW(&os)) {
    std::string file;
    const char16_t* base = path;
    for (const char16_t* p = path; *p; ++p)
      if (*p == u'\\' || *p == u'/') base = p + 1;
    for (const char16_t* p = base; *p && file.size() < 64; ++p) file += *p < 0x80 ? (char)*p : '?';
    std::string sp;
    for (int i = 0; i < 128 && os.szCSDVersion[i] && sp.size() < 64; ++i)
      sp += os.szCSDVersion[i] < 0x80 ? (char)os.szCSDVersion[i] : '?';
    const DWORD v1 = cddd->pPrimary->dwFileVersion;
    const DWORD v2 = cddd->pCompanion ? cddd->pCompanion->dwFileVersion : 0;
    const DWORD pdl = (DWORD)jobset::plain(ctx->devmode, ctx->printerData, DDMID_PDL_VERSION);
    std::snprintf(text, sizeof text, "\"[%ldms][%s:%lx:%lx][%lx:%lx:%lx:%lx:%s][%lx]\"", elapsed,
                  file.c_str(), (unsigned long)v1, (unsigned long)v2, (unsigned long)os.dwMajorVersion,
                  (unsigned long)os.dwMinorVersion, (unsigned long)os.dwBuildNumber,
                  (unsigned long)os.dwPlatformId, sp.c_str(), (unsigned long)pdl);
  }
  if (cddd) cddd_Close(cddd);
  if (path) GlobalFree((HGLOBAL)path);
  return text;
}

using Handler = INT (*)(SplJob*, XLOperator*);
constexpr Handler kHandlers[] = {
    Parse_ctrl_enable,                       // 128
    Parse_ctrl_disable,                      // 129
    Parse_ctrl_open,                         // 130
    Parse_ctrl_close,                        // 131
    Parse_ctrl_pageStoring_init,             // 132
    Parse_ctrl_pageStoring_start,            // 133
    Parse_ctrl_pageStoring_stop,             // 134
    Parse_ctrl_pageStoring_dispose,          // 135
    Parse_ctrl_output_aStoredPage,           // 136
    Parse_ctrl_setcoordinate,                // 137
    Parse_ctrl_startpage,                    // 138
    Parse_ctrl_showpage,                     // 139
    Parse_ctrl_endpage,                      // 140
    Parse_ctrl_SetColorMode,                 // 141
    Parse_ctrl_startjob,                     // 142
    Parse_ctrl_OpenPrinter,                  // 143
    Parse_ctrl_OpenPrinter,                  // 144
    Parse_ctrl_TimeOut,                      // 145
    Parse_ctrl_BeginStamp,                   // 146
    Parse_ctrl_EndStamp,                     // 147
    Parse_ctrl_LinkImageStart,               // 148
    Parse_ctrl_LinkImageEnd,                 // 149
    Parse_ctrl_SetDevMode,                   // 150
    Parse_ctrl_SetPrinterData,               // 151
    Parse_ctrl_SetDocName,                   // 152
    Parse_ctrl_SetJobInfo,                   // 153
    Parse_ctrl_SetLayoutInfo,                // 154
    Parse_ctrl_SetPageCtrl,                  // 155
    Parse_ctrl_SetJCLHeaders,                // 156
    Parse_ctrl_changeSpool_forFormRegister,  // 157
    Parse_ctrl_stopSpool_forFormRegister,    // 158
    Parse_ctrl_spool_write,                  // 159
};
static_assert(sizeof kHandlers / sizeof kHandlers[0] == 32);

}  // namespace

void ParseREDIVEDAComm(SplJob* ctx, XLOperator* rec) {
  if (!ctx || !rec) return;
  XLData* value = SearchAttributeData(rec->list, XLIC_ATTRIBUTE);
  if (!value || value->tag != 0xC0 || value->payloadLength != 1) return;
  const uint8_t code = value->payload[0];
  if (code < XLIC_ENABLE || code > XLIC_SPOOLWRITE) return;
  kHandlers[code - XLIC_ENABLE](ctx, rec);
}

INT Parse_ctrl_enable(SplJob* ctx, XLOperator*) { return jobOutput_enable(ctx); }

INT Parse_ctrl_disable(SplJob* ctx, XLOperator*) {
  const INT rc = jobOutput_disable(ctx);
  ExitXLCC(ctx);
  freeKeptHeader(ctx);
  kovlcmnt_endKOVLComment(ctx);
  return rc;
}

INT Parse_ctrl_open(SplJob* ctx, XLOperator* rec) {
  uint64_t size = 0;
  const uint8_t* p = payloadOf(rec, 0, UINT64_MAX, &size);
  if (!p) return 0;
  // At most 259 characters, and always room for the NUL.
  const uint64_t chars = std::min<uint64_t>(size / sizeof(WCHAR), XLIC_NAME_CHARS);
  auto* name = static_cast<WCHAR*>(std::calloc((size_t)chars + 1, sizeof(WCHAR)));
  if (!name) return 0;
  std::memcpy(name, p, (size_t)chars * sizeof(WCHAR));
  const INT rc = jobOutput_open(ctx, ctx->hPrinter, nullptr, name, 0);
  std::free(name);
  return rc;
}

INT Parse_ctrl_close(SplJob* ctx, XLOperator*) { return jobOutput_close(ctx, TRUE); }

INT Parse_ctrl_pageStoring_init(SplJob* ctx, XLOperator* rec) {
  XlicPageStoringInit v{};
  if (!payloadAs(rec, &v)) return 0;
  return jobOutput_pageStoring_init(ctx, v.kind, v.argument);
}

INT Parse_ctrl_pageStoring_start(SplJob* ctx, XLOperator* rec) {
  XlicPageStoringStart v{};
  if (!payloadAs(rec, &v)) return 0;
  if (!(ctx->job.pageCtrl.storing & PAGESTORE_IN_USE) || !isNextPage(ctx, v.pageId)) return 0;
  return jobOutput_pageStoring_start(ctx, v.pageId, (DWORD)v.colorMode, (DWORD)v.flags,
                                     (DWORD)v.fewColorEnable, v.fewColorLimit, (DWORD)v.fewColorExtra);
}

INT Parse_ctrl_pageStoring_stop(SplJob* ctx, XLOperator* rec) {
  // The cache's brush and pen lists belong to the page, stored or not.
  ExitXLCGS(ctx);
  XlicPageStoringStop v{};
  if (!payloadAs(rec, &v)) return 0;
  if (!(ctx->job.pageCtrl.storing & PAGESTORE_STORING) || !isNextPage(ctx, v.pageId)) return 0;
  return jobOutput_pageStoring_stop(ctx, v.pageId);
}

INT Parse_ctrl_pageStoring_dispose(SplJob* ctx, XLOperator*) { return jobOutput_pageStoring_dispose(ctx); }

INT Parse_ctrl_output_aStoredPage(SplJob* ctx, XLOperator* rec) {
  XlicStoredPage v{};
  if (!payloadAs(rec, &v)) return 0;
  if (!finiteWithin(v.matrix, 6, -kMatrixLimit, kMatrixLimit)) return 0;
  if (!isStoredPage(ctx, v.pageId) || (v.colorPageId != kNoColorPage && !isStoredPage(ctx, v.colorPageId)))
    return 0;
  const ynlxform m = matrixOf(v.matrix);
  const LONG other = v.colorPageId == kNoColorPage ? STORED_NO_OTHER_PAGE : (LONG)v.colorPageId;
  return jobOutput_output_aStoredPage_withOtherPageColor(ctx, v.pageId, (DWORD)v.replace, &m, other,
                                                         (DWORD)v.colorArgument, v.colorArgument2);
}

INT Parse_ctrl_setcoordinate(SplJob* ctx, XLOperator* rec) {
  XlicCoordinate v{};
  if (!payloadAs(rec, &v) || !finiteWithin(v.matrix, 6, -kMatrixLimit, kMatrixLimit)) return 0;
  const ynlxform m = matrixOf(v.matrix);
  return jobOutput_redirect_setcoordinate(ctx, &m);
}

INT Parse_ctrl_startpage(SplJob* ctx, XLOperator* rec) {
  InitXLCGS(ctx);
  XlicStartPage v{};
  if (!payloadAs(rec, &v)) return 0;
  const float sizes[2] = {v.customWidth, v.customHeight};
  if (!finiteWithin(sizes, 2, 0.0f, kSizeLimit)) return 0;
  // Whole tenths of a millimetre.
  auto tenth = [](float mm) { return (float)(((int64_t)(mm * 100.0f) + 5) / 10) * 0.1f; };
  return jobOutput_redirect_startpage(ctx, v.colorMode, v.mediaSource, v.mediaSize, tenth(v.customWidth),
                                      tenth(v.customHeight));
}

INT Parse_ctrl_showpage(SplJob* ctx, XLOperator*) { return jobOutput_redirect_showpage(ctx); }

INT Parse_ctrl_endpage(SplJob* ctx, XLOperator*) { return jobOutput_redirect_endpage(ctx); }

INT Parse_ctrl_SetColorMode(SplJob* ctx, XLOperator* rec) {
  XlicColorMode v{};
  if (!payloadAs(rec, &v)) return 0;
  ctx->job.jobInfo.colorMode = (DWORD)v.jobColorMode;
  ctx->job.pageCtrl.pageColor = v.pageColorState;
  return 0;
}

INT Parse_ctrl_startjob(SplJob* ctx, XLOperator*) {
  TFReg_TryAllDelete();
  InitXLCC(ctx);
  return kovlcmnt_initKOVLComment(ctx);
}

INT Parse_ctrl_OpenPrinter(SplJob*, XLOperator*) { return 0; }

INT Parse_ctrl_TimeOut(SplJob* ctx, XLOperator* rec) {
  uint8_t code = 0;
  if (!payloadAs(rec, &code)) return 0;
  return spl_timeMark(ctx, code);
}

INT Parse_ctrl_BeginStamp(SplJob* ctx, XLOperator*) {
  ctx->stamp = 1;
  return 0;
}

INT Parse_ctrl_EndStamp(SplJob* ctx, XLOperator*) {
  ctx->stamp = 0;
  return 0;
}

namespace {
// The image engine's parameter handle, 0 without the engine.
DWORD engineHandle(SplJob* ctx) { return (DWORD)(uintptr_t)ColorConv_GetParamAddr(ctx->job.colorConv, 4); }
}  // namespace

INT Parse_ctrl_LinkImageStart(SplJob* ctx, XLOperator*) {
  ctx->imageLink = 0;
  ctx->linkActive = 0;
  XLDataListFree(ctx, ctx->linkList);
  ctx->linkList = nullptr;
  const LONG setting = jobset::plain(ctx->devmode, ctx->printerData, kSettingImageLink);
  if (setting == 0) return 0;
  const DWORD handle = engineHandle(ctx);
  auto begin = (PFN_ZIV_CreateParam_Begin32)ColorConv_GetParamAddr(ctx->job.colorConv, 7);
  if (handle && begin && (WORD)begin(handle, (BYTE)(setting & 0xFF)) == 0) {
    ctx->imageLink = 1;
    ctx->linkActive = 1;
  }
  return 0;
}

INT Parse_ctrl_LinkImageEnd(SplJob* ctx, XLOperator* rec) {
  const DWORD handle = engineHandle(ctx);
  INT rc = 0;
  if (ctx->imageLink) {
    if (ctx->linkActive) {
      ctx->linkActive = 0;
      auto end = (PFN_ZIV_CreateParam_End32)ColorConv_GetParamAddr(ctx->job.colorConv, 9);
      if (handle && end && (WORD)end(handle) == 0) ctx->linkActive = 1;
    }
    if (OutputZIVSpool(ctx, rec) == 0) {
      rc = -1;
    } else {
      // The collected operators take the place of the command's group, as a
      // SetCursor group carrying an EndImage, so that the cache filters them.
      XLDataListFree(ctx, rec->list);
      rec->list = ctx->linkList;
      rec->op = 0x6B;
      rec->op2 = 0xB2;
      ctx->linkList = nullptr;
      ctx->imageLink = 0;
    }
  }
  auto del = (PFN_ZIV_DeleteParam32)ColorConv_GetParamAddr(ctx->job.colorConv, 10);
  if (handle && del) del(handle);
  ctx->linkActive = 0;
  return rc;
}

INT Parse_ctrl_SetDevMode(SplJob* ctx, XLOperator* rec) {
  const uint8_t* p = payloadOf(rec, SPLJOB_DEVMODE_SIZE, UINT64_MAX);
  if (!p) return 0;
  std::lock_guard lk(ctx->devmodeLock);
  std::memcpy(ctx->devmode, p, SPLJOB_DEVMODE_SIZE);
  return 0;
}

INT Parse_ctrl_SetPrinterData(SplJob* ctx, XLOperator* rec) {
  const uint8_t* p = payloadOf(rec, SPLJOB_PRINTERDATA_SIZE, SPLJOB_PRINTERDATA_SIZE);
  if (!p) return 0;
  std::memcpy(ctx->printerData, p, SPLJOB_PRINTERDATA_SIZE);
  return 0;
}

INT Parse_ctrl_SetDocName(SplJob* ctx, XLOperator* rec) {
  uint64_t size = 0;
  const uint8_t* p = payloadOf(rec, 0, XLIC_DOCNAME_MAX, &size);
  if (!p) return 0;
  std::memcpy(ctx->docName, p, (size_t)size);
  return 0;
}

INT Parse_ctrl_SetJobInfo(SplJob* ctx, XLOperator* rec) {
  payloadAs(rec, &ctx->job.jobInfo);
  return 0;
}

INT Parse_ctrl_SetLayoutInfo(SplJob* ctx, XLOperator* rec) {
  payloadAs(rec, &ctx->job.layoutInfo);
  return 0;
}

INT Parse_ctrl_SetPageCtrl(SplJob* ctx, XLOperator* rec) {
  PageCtrl received{};
  if (!payloadAs(rec, &received)) return 0;
  PageCtrl& pc = ctx->job.pageCtrl;
  // What this side keeps for itself stays.
  received.fewColor = pc.fewColor;
  received.state = (received.state & ~(DWORD)0xF) | (pc.state & 0xF);
  received.storing = pc.storing;
  received.firstStoredPage = pc.firstStoredPage;
  received.storedPageCount = pc.storedPageCount;
  pc = received;
  return 0;
}

INT Parse_ctrl_SetJCLHeaders(SplJob* ctx, XLOperator* rec) {
  uint64_t size = 0;
  const uint8_t* p = payloadOf(rec, 16, 0xFFFFFFFFu, &size);
  // Kept only when the block is exactly as long as its counts say and every
  // slot fits its slot.
  if (!p || jclHeader_checkBlock(p, (DWORD)size) != size) return 0;
  JclHeaderCopy* copy = jclHeader_makeCopy(p, (DWORD)size);
  if (!copy) return -1;
  freeKeptHeader(ctx);
  ctx->job.jclHeader = copy;
  return 0;
}

INT Parse_ctrl_changeSpool_forFormRegister(SplJob* ctx, XLOperator*) {
  const INT rc = jobOutput_changeSpool_forFormRegister(ctx);
  // Without its form file the job has nowhere to go: what follows is the
  // form's page, which must not reach the printer as a page of its own.
  // The job stops here, and the kernel's next write learns it.
  if (rc != 0) splJob_fail(ctx);
  return rc;
}

INT Parse_ctrl_stopSpool_forFormRegister(SplJob* ctx, XLOperator*) {
  return jobOutput_stopSpool_forFormRegister(ctx);
}

INT Parse_ctrl_spool_write(SplJob* ctx, XLOperator* rec) {
  uint64_t size = 0;
  const uint8_t* p = payloadOf(rec, 1, XLIC_SPOOLWRITE_MAX, &size);
  if (!p || !ctx->job.xlWriter) return 0;
  return xl_spool_write(ctx->job.xlWriter, p, (uint32_t)size) == 0 ? 0 : -1;
}

INT spl_timeMark(SplJob* ctx, BYTE code) {
  if (!ctx || !ctx->job.xlWriter) return -1;
  std::string text;
  if (code == XLIC_TM_JOBSTART) {
    if (jobset::plain(ctx->devmode, ctx->printerData, DDMID_FORM_REGISTRATION) == 1) OutputHeader(ctx);
    text = jobStartText(ctx);
    ctx->tickBase = GetTickCount();
  } else {
    const long elapsed = (long)(LONG)(GetTickCount() - ctx->tickBase);
    static const char* const kLabels[] = {
        nullptr, nullptr, "StartPage", "EndPage of Physical", "EndPage of Logical", "EndJob"};
    if (code == XLIC_TM_VERSION) {
      text = versionText(ctx, elapsed);
    } else {
      char buf[96];
      std::snprintf(buf, sizeof buf, "\"[%ldms]%s\"", elapsed,
                    code >= XLIC_TM_STARTPAGE && code <= XLIC_TM_ENDJOB ? kLabels[code] : "");
      text = buf;
    }
  }
  return xl_comment(ctx->job.xlWriter, text.c_str()) == 0 ? 0 : -1;
}
