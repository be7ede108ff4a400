// The kernel build's job output and senders over the control stream; see
// km_ctl.h.
#include "km_ctl.h"

#include <cstring>

#include "dddquery/ddd_query.h"
#include "job/job_services.h"
#include "job/page_store.h"
#include "km_float.h"
#include "km_geometry.h"
#include "km_platform.h"
#include "km_xl.h"
#include "settings/ddm_access.h"
#include "xl_control.h"

namespace {

constexpr DWORD kPageRecordsAtStart = 64;
constexpr WORD kSettingCopies = 12;
constexpr WORD kSettingResolutionX = 20;
constexpr WORD kSettingResolutionY = 21;
constexpr WORD kSettingFormRegister = 339;
constexpr WORD kSettingErrorReport = 1336;
constexpr WORD kStoreColorPageFlag = 0x8000;

XlWriter* w(PDEV* pdev) { return km_xlwriter(pdev); }
KmJobData& data(PDEV* pdev) { return pdev->pBuild->jobData; }
DWORD& storing(PDEV* pdev) { return pdev->job.pageCtrl.storing; }
INT rc(int r) { return r ? -1 : 0; }
BOOL ok(int r) { return r ? FALSE : TRUE; }

// A setting as a number (0 when it cannot be read).
LONG setting(PDEV* pdev, WORD id) {
  BYTE value[16] = {};
  WORD type = 0;
  DWORD size = sizeof value;
  if (ddm_GetValue(id, pdev->devmode, pdev->pPrinterData, &type, &size, value) != 0) return 0;
  if (size == 1) return value[0];
  if (size == 2) {
    SHORT s;
    memcpy(&s, value, 2);
    return s;
  }
  LONG l = 0;
  memcpy(&l, value, size >= 4 ? 4 : size);
  return l;
}

bool growPages(KmJobData& d, DWORD need) {
  if (need <= d.pageCapacity) return true;
  DWORD capacity = d.pageCapacity ? d.pageCapacity : kPageRecordsAtStart;
  while (capacity < need) capacity *= 2;
  auto* pages = (KmPageRecord*)EngAllocMem(FL_ZERO_MEMORY, capacity * sizeof(KmPageRecord), KM_TAG_MEM);
  if (!pages) return false;
  if (d.pages) {
    memcpy(pages, d.pages, d.pageCapacity * sizeof(KmPageRecord));
    EngFreeMem(d.pages);
  }
  d.pages = pages;
  d.pageCapacity = capacity;
  return true;
}

void setCurrentMatrix(PDEV* pdev, const FLOATOBJ* m) {
  for (int i = 0; i < 6; ++i) pdev->pBuild->gs.ctm[i] = m[i];
}

}  // namespace

// ---- job output ------------------------------------------------------------------------

INT pdl_ctrl_enable(PDEV* pdev) {
  if (!jobData_enable(pdev)) return -1;
  return rc(xl_ic_enable(w(pdev)));
}

INT pdl_ctrl_disable(PDEV* pdev) {
  KmJobData& d = data(pdev);
  jobData_page_disable(&d);
  d = KmJobData{};
  return rc(xl_ic_disable(w(pdev)));
}

INT pdl_ctrl_open(PDEV* pdev, HANDLE printer, LPCWSTR, LPCWSTR documentName, DWORD) {
  // No printer is opened here: the spooler side opens the job at 130.
  INT r = jobData_open(&data(pdev), printer);
  r |= rc(xl_ic_open(w(pdev), (const char16_t*)documentName));
  return r;
}

INT pdl_ctrl_close(PDEV* pdev, BOOL) {
  KmJobData& d = data(pdev);
  d.direction = 0;
  d.printer = nullptr;
  INT r = rc(xl_ic_close(w(pdev)));
  if (!psflush(pdev)) r = -1;
  return r;
}

INT pdl_ctrl_setPaperInfo(PDEV* pdev, const PaperInfo* paper, DWORD value, WORD page) {
  KmJobData& d = data(pdev);
  if (!paper || !growPages(d, (DWORD)page + 1)) return -1;
  static_assert(sizeof(PaperInfo) == sizeof(d.pages[0].paper));
  memcpy(d.pages[page].paper, paper, sizeof(PaperInfo));
  d.pages[page].value = value;
  return 0;
}

INT pdl_ctrl_getPaperInfo(PDEV* pdev, PaperInfo* paper, DWORD* value, WORD page) {
  const KmJobData& d = data(pdev);
  if (!paper || !value || page >= d.pageCapacity || !d.pages) return -1;
  memcpy(paper, d.pages[page].paper, sizeof(PaperInfo));
  *value = d.pages[page].value;
  return 0;
}

INT pdl_ctrl_pageStoring_init(PDEV* pdev, WORD kind, WORD argument) {
  if (!(pdev->job.pageCtrl.state & PAGECTRL_DOC_INFO_SET) || storing(pdev) != 0) return -1;
  KmJobData& d = data(pdev);
  // The kind is the first page the store takes, the argument its growth step.
  if (jobData_page_startToUse(&d, kind, sizeof(KmPageRecord), argument) != 0) return -1;
  storing(pdev) = PAGESTORE_IN_USE;
  d.storeKind = kind;
  return rc(xl_ic_pageStoring_init(w(pdev), kind, argument));
}

INT pdl_ctrl_pageStoring_start(PDEV* pdev, WORD page, INT colorMode, INT flags, INT fewColorEnable,
                               WORD fewColorLimit, INT fewColorExtra) {
  if (storing(pdev) != PAGESTORE_IN_USE) return -1;
  if ((flags & ~0x3E) != 0 || (flags & 0x3E) == 0) return -1;
  if (jobData_page_startToStore(&data(pdev), page) != 0) return -1;
  storing(pdev) = PAGESTORE_IN_USE | PAGESTORE_STORING | (DWORD)flags;
  return rc(
      xl_ic_pageStoring_start(w(pdev), page, colorMode, flags, fewColorEnable, fewColorLimit, fewColorExtra));
}

INT pdl_ctrl_pageStoring_stop(PDEV* pdev, WORD page) {
  const DWORD s = storing(pdev);
  if (s < PAGESTORE_IN_USE || s > (PAGESTORE_IN_USE | 0x3F)) return -1;
  if (!(s & PAGESTORE_STORING)) return 0;
  storing(pdev) = s & ~0x3Fu;
  // The page is in the spooler side's store only once 134 went out: a page
  // whose end could not be written is not counted.
  if (xl_ic_pageStoring_stop(w(pdev), page)) return -1;
  return jobData_page_endToStore(&data(pdev));
}

INT pdl_ctrl_pageStoring_dispose(PDEV* pdev) {
  if (storing(pdev) != PAGESTORE_IN_USE) return -1;
  storing(pdev) = 0;
  KmJobData& d = data(pdev);
  d.firstStored = d.storedCount = 0;
  return rc(xl_ic_pageStoring_dispose(w(pdev)));
}

INT pdl_ctrl_output_aStoredPage_withOtherPageColor(PDEV* pdev, WORD page, INT flags, const FLOAT* matrix,
                                                   WORD colorPage, INT colorArgument, WORD colorArgument2) {
  if (!(pdev->job.pageCtrl.state & PAGECTRL_DOC_INFO_SET)) return -1;
  if (page == colorPage && !(page & kStoreColorPageFlag)) return -1;
  const FLOAT base[6] = {1, 0, 0, 1, 0, 0};
  return rc(xl_ic_output_aStoredPage_withOtherPageColor(w(pdev), page, flags, colorPage, colorArgument,
                                                        colorArgument2, matrix ? matrix : base));
}

INT pdl_ctrl_setcoordinate(PDEV* pdev, const FLOAT* matrix) {
  FLOATOBJ m[6];
  if (conv_ynlxform_foxform(m, matrix) != 0) return -1;
  setCurrentMatrix(pdev, m);
  return rc(xl_ic_setcoordinate(w(pdev), matrix));
}

INT pdl_ctrl_startpage(PDEV* pdev, BYTE colorMode, BYTE mediaSource, BYTE mediaSize, FLOAT width,
                       FLOAT height) {
  return rc(xl_ic_startpage(w(pdev), colorMode, mediaSource, mediaSize, width, height));
}
INT pdl_ctrl_showpage(PDEV* pdev) { return rc(xl_ic_showpage(w(pdev))); }
INT pdl_ctrl_endpage(PDEV* pdev) { return rc(xl_ic_endpage(w(pdev))); }
INT pdl_ctrl_setcolormode(PDEV* pdev, WORD pageColorState, INT jobColorMode) {
  return rc(xl_ic_setcolormode(w(pdev), pageColorState, jobColorMode));
}
INT pdl_ctrl_startjob(PDEV* pdev) { return rc(xl_ic_startjob(w(pdev))); }
INT pdl_ctrl_openPrinter(PDEV* pdev) { return rc(xl_ic_openprinter(w(pdev))); }
INT pdl_ctrl_closePrinter(PDEV* pdev, BOOL success) {
  return rc(xl_ic_closeprinter(w(pdev), success ? 1 : 0));
}
INT pdl_ctrl_changeSpool_forFormRegister(PDEV* pdev) {
  return rc(xl_ic_changeSpool_forFormRegister(w(pdev)));
}
INT pdl_ctrl_stopSpool_forFormRegister(PDEV* pdev) { return rc(xl_ic_stopSpool_forFormRegister(w(pdev))); }
INT pdl_ctrl_spool_write(PDEV* pdev, DWORD count, const void* bytes) {
  return rc(xl_ic_spool_write(w(pdev), bytes, count));
}
INT pdl_ctrl_SetSheetPaper(PDEV*, LPVOID) { return 0; }
INT pdl_ctrl_GetAddressInfo(PDEV*, LPVOID) { return 0; }

// ---- senders -------------------------------------------------------------------------------

BOOL pdl_setdevmode(PDEV* pdev) {
  DDMS_SetShort(pdev, kSettingCopies, (SHORT)pdev->lCopyCount);
  return ok(xl_ic_setdevmode(w(pdev), pdev->devmode));
}
BOOL pdl_setprinterdata(PDEV* pdev) {
  return pdev->pPrinterData ? ok(xl_ic_setprinterdata(w(pdev), pdev->pPrinterData)) : FALSE;
}
BOOL pdl_setjobinfo(PDEV* pdev) { return ok(xl_ic_setjobinfo(w(pdev), &pdev->job.jobInfo)); }
BOOL pdl_setlayoutinfo(PDEV* pdev) { return ok(xl_ic_setlayoutinfo(w(pdev), &pdev->job.layoutInfo)); }
BOOL pdl_setpagectrl(PDEV* pdev) { return ok(xl_ic_setpagectrl(w(pdev), &pdev->job.pageCtrl)); }
BOOL pdl_setdocname(PDEV* pdev) {
  return ok(xl_ic_setdocname(w(pdev), (const char16_t*)pdev->job.jobInfo.documentName));
}
BOOL pdl_timeout(PDEV* pdev, BYTE code) { return ok(xl_ic_timeout(w(pdev), code)); }
INT pdl_setJCLHeaders(PDEV* pdev, DWORD size, const void* block) {
  return rc(xl_ic_setjclheaders(w(pdev), size, block));
}
BOOL pdl_beginstamp(PDEV* pdev) { return ok(xl_ic_beginstamp(w(pdev))); }
BOOL pdl_endstamp(PDEV* pdev) { return ok(xl_ic_endstamp(w(pdev))); }

// ---- session and graphics state ---------------------------------------------------------------

BOOL pdl_startjob(PDEV* pdev) {
  if (setting(pdev, kSettingFormRegister) != 1) {
    constexpr int32_t kInch = 0, kBinaryLowByteFirst = 1, kDefaultSource = 0;
    const int32_t report = setting(pdev, kSettingErrorReport) ? 3 : 0;
    if (xl_beginsession(w(pdev), setting(pdev, kSettingResolutionX), setting(pdev, kSettingResolutionY),
                        kInch, report) ||
        xl_opendatasource(w(pdev), kDefaultSource, kBinaryLowByteFirst))
      return FALSE;
  }
  const BOOL first = pdl_timeout(pdev, XLIC_TM_JOBSTART);
  const BOOL second = pdl_timeout(pdev, XLIC_TM_VERSION);
  return first && second;
}

BOOL pdl_endjob(PDEV* pdev) {
  const int a = xl_closedatasource(w(pdev));
  const int b = xl_endsession(w(pdev));
  return a == 0 && b == 0;
}

BOOL pdl_initclip(PDEV* pdev) { return ok(xl_setcliptopage(pdev)); }

BOOL pdl_setcoordinate(PDEV* pdev, const FLOATOBJ* m) {
  if (!m) return FALSE;
  setCurrentMatrix(pdev, m);
  return ok(xl_setcoordinate(pdev, m[0], m[1], m[2], m[3], m[4], m[5]));
}

INT xl_linkimagestart(PDEV* pdev) {
  KmJobData& d = data(pdev);
  if (d.imageLinkOpen) return 0;
  if (xl_ic_linkimagestart(w(pdev))) return -1;
  d.imageLinkOpen = TRUE;
  return 0;
}

INT xl_linkimageend(PDEV* pdev) {
  KmJobData& d = data(pdev);
  if (!d.imageLinkOpen) return 0;
  if (xl_ic_linkimageend(w(pdev))) return -1;
  d.imageLinkOpen = FALSE;
  return 0;
}

INT conv_ynlxform_foxform(FLOATOBJ* out, const FLOAT* in) {
  if (!out || !in) return -1;
  for (int i = 0; i < 6; ++i) out[i] = fo_Float(in[i]);
  return 0;
}

INT conv_foxform_ynlxform(FLOAT* out, const FLOATOBJ* in) {
  if (!out || !in) return -1;
  for (int i = 0; i < 6; ++i) {
    FLOATOBJ f = in[i];
    out[i] = FLOATOBJ_GetFloat(&f);
  }
  return 0;
}

// ---- others -----------------------------------------------------------------------------------------

BOOL jobCtrl_isJobStarted(PDEV* pdev) {
  return pdev && (pdev->job.pageCtrl.state & PAGECTRL_DOC_STARTED) ? TRUE : FALSE;
}

BOOL DDMS_SetShort(PDEV* pdev, WORD id, SHORT value) {
  constexpr WORD kTypeShort = 2;
  return ddm_SetValue(id, pdev->devmode, pdev->pPrinterData, kTypeShort, 2, &value) == 0;
}

INT _copyDC_in_theJob(PDEV* newPdev, PDEV* oldPdev) { return newPdev && oldPdev ? 0 : -1; }

// ---- the kernel job data ----------------------------------------------------------------------

KmJobData* jobData_enable(PDEV* pdev) {
  if (!pdev || !pdev->pBuild) return nullptr;
  KmJobData& d = data(pdev);
  jobData_page_disable(&d);
  d = KmJobData{};
  if (jobData_page_enable(&d) != 0) return nullptr;
  return &d;
}

INT jobData_open(KmJobData* d, HANDLE printer) {
  if (!d) return -1;
  d->spoolCount = 0;
  if (!printer) {
    d->direction = 0;
    return -1;
  }
  d->printer = printer;
  d->direction = 1;
  return 0;
}

INT jobData_page_enable(KmJobData* d) {
  if (!d) return -1;
  d->firstStored = d->storedCount = 0;
  return growPages(*d, kPageRecordsAtStart) ? 0 : -1;
}

INT jobData_page_disable(KmJobData* d) {
  if (!d) return -1;
  d->firstStored = d->storedCount = 0;
  if (d->pages) EngFreeMem(d->pages);
  d->pages = nullptr;
  d->pageCapacity = 0;
  return 0;
}

INT jobData_page_startToUse(KmJobData* d, WORD firstPage, DWORD blockSize, WORD blockCount) {
  if (!d || blockSize != sizeof(KmPageRecord)) return -1;
  d->storedCount = 0;
  d->firstStored = firstPage;
  if (!growPages(*d, (DWORD)firstPage + (blockCount ? blockCount : 1))) {
    jobData_page_disable(d);
    return -1;
  }
  memset(d->pages, 0, d->pageCapacity * sizeof(KmPageRecord));
  return 0;
}

INT jobData_page_startToStore(KmJobData* d, WORD page) {
  if (!d || page != (DWORD)d->firstStored + d->storedCount) return -1;
  if (_jobData_spool_flush(d) != 0 && d->direction != 0) return -1;
  if (!growPages(*d, (DWORD)page + 1)) return -1;
  memset(&d->pages[page], 0, sizeof(KmPageRecord));
  return 0;
}

INT jobData_page_endToStore(KmJobData* d) {
  if (!d) return -1;
  const INT r = d->direction != 0 ? _jobData_spool_flush(d) : 0;
  ++d->storedCount;
  return r;
}

INT _jobData_spool_flush(KmJobData* d) {
  if (!d || d->direction == 0 || d->direction == 2) return -1;
  if (d->spoolCount == 0) return 0;
  INT r = 0;
  if (d->direction == 1 || d->direction == 4) {
    DWORD written = 0;
    if (!drvio_printer_write(d->printer, d->spool, d->spoolCount, &written) || written != d->spoolCount)
      r = -1;
  }
  d->spoolCount = 0;
  return r;
}

WORD jobData_page_firstPage(const JobData* sink) {
  return sink ? reinterpret_cast<const KmJobData*>(sink)->firstStored : 0;
}
WORD jobData_page_count(const JobData* sink) {
  return sink ? reinterpret_cast<const KmJobData*>(sink)->storedCount : 0;
}

// ---- colour pages, line transforms, page-start arguments ---------------------------------------

INT pdl_ctrl_flushCurrentPage_forColors(PDEV* pdev) {
  return pdev ? jobOutput_flushCurrentPage_forColors(&pdev->job) : -1;
}

INT pdl_geolinexform(PDEV* pdev, const LINEATTRS* line, XFORMOBJ* xform) {
  if (!pdev || !pdev->pBuild) return -1;
  KmGraphicsState& gs = pdev->pBuild->gs;
  gs.flags &= ~KM_GS_TEMPMATRIX;
  if (!line || !(line->fl & LA_GEOMETRIC) || !xform) return 0;
  XFORML t{};
  const ULONG kind = XFORMOBJ_iGetXform(xform, &t);
  if (kind == GX_IDENTITY || kind == 0xFFFFFFFF) return 0;
  if (kind == GX_SCALE) t = XFORML{t.eM11, 0, 0, t.eM22, 0, 0};
  const FLOAT transform[6] = {t.eM11, t.eM12, t.eM21, t.eM22, t.eDx, t.eDy};
  FLOATOBJ product[6];
  km::CombineXform(product, transform, gs.ctm);
  FLOAT out[6];
  conv_foxform_ynlxform(out, product);
  FLOATOBJ page[6];
  for (int i = 0; i < 6; ++i) page[i] = gs.ctm[i];
  if (pdl_ctrl_setcoordinate(pdev, out) != 0) return -1;
  for (int i = 0; i < 6; ++i) gs.lineXform[i] = page[i];
  gs.flags |= KM_GS_TEMPMATRIX;
  return 0;
}

INT pagecmd_GetInputbinArg(DddFile* primary, DddFile* companion, SHORT tray, BYTE* mediaSource) {
  if (!primary || !mediaSource) return -1;
  WORD kind = 0;
  void* record = nullptr;
  const WORD value = (WORD)tray;
  if (ddma_GetDataX(FALSE, primary, companion, DDMID_PSEUDO_INTRAY, &value, &kind, &record) != 0 || !record)
    return -1;
  WORD arg = 0;
  const WORD status = ddd_GetTrayYNLArg(record, &arg);
  ddd_Free(&record, kind);
  if (status != 0) return -1;
  *mediaSource = (BYTE)arg;
  return 0;
}

INT pagecmd_GetPaperArg(const PaperInfo* paper, void* paperRecord, BYTE* mediaSize, WORD* width,
                        WORD* height) {
  constexpr WORD kNoSizeName = 81;
  if (!paper || !paperRecord || !mediaSize || !width || !height) return -1;
  const WORD arg = ddd_GetPortraitArg(paperRecord);
  const DddPOINT* lower = ddd_GetPaperLower(paperRecord);
  const DddPOINT* upper = ddd_GetPaperUpper(paperRecord);
  if (!lower || !upper || arg == 0xFFFF) return -1;
  const bool fixedSize = lower->x == upper->x && lower->y == upper->y;
  bool custom = false;
  BYTE media = (BYTE)arg;
  if (fixedSize) {
    custom = arg == kNoSizeName;
  } else {
    if (arg != kNoSizeName) return -1;
    if (paper->width == 2100 && paper->length == 2970) {
      media = 2;
    } else {
      custom = true;
    }
  }
  *mediaSize = media;
  *width = custom ? (WORD)paper->width : 0;
  *height = custom ? (WORD)paper->length : 0;
  return 0;
}
