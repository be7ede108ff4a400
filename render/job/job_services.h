// What job control calls of the other parts of the rendering core: the
// printer object, the colour, colour-judging and image objects, the job
// output and its page-storing modes, the page layout, the fax sheet, the
// application escapes and the font alias sets. Each takes the job state in
// place of the PDEV and answers 0 for success and -1 for failure unless
// noted.
#pragma once
#include "compress32.h"
#include "image_geom.h"
#include "image_module.h"
#include "job/job_state.h"
#include "job/pagemat.h"
#include "plat/win.h"
#include "ynlxform.h"

// Colour conversion, colour judging, images, image rotation, compression.
struct ColorConvParam;
struct ColorJudgeInfo;
INT ColorConv_CreateParam(ColorConvParam** param, LPVOID devmode, HMODULE resourceModule, HANDLE hPrinter);
INT ColorConv_DisposeParam(ColorConvParam** param);
INT ColorJudge_InitColorJudgeInfo(ColorJudgeInfo** info);
INT ColorJudge_DisposeColorJudgeInfo(ColorJudgeInfo** info);
// Compress_FreeCompress32 is compress32.h's.
// Device-font alias set used by the font substitution scoring.
INT common_set_Fontset(INT set);

// Job output: the sink, page start and end, the page transform.
INT jobOutput_enable(JobState* job);
INT jobOutput_disable(JobState* job);
INT jobOutput_open(JobState* job, HANDLE hSpooler, LPCWSTR outputName, LPCWSTR documentName, DWORD flags);
INT jobOutput_close(JobState* job, BOOL ok);
INT jobOutput_redirect_startpage(JobState* job, INT colorArg, INT inputBin, INT mediaSize, FLOAT customWidth,
                                 FLOAT customLength);
INT jobOutput_redirect_showpage(JobState* job);
INT jobOutput_redirect_endpage(JobState* job);
INT jobOutput_redirect_setcoordinate(JobState* job, const ynlxform* matrix);
INT jobOutput_informEndDDI(JobState* job);
// At the lazy job start, after the records were derived: hands them to an
// output that keeps its own copies (nothing to do in user mode).
INT jobOutput_startjob(JobState* job);
// At the document end, before the stored pages and the job end: the page
// control once more to an output that keeps its own copy.
INT jobOutput_endjob(JobState* job);
// After stored pages were written back: the graphics state of the next page
// starts anew.
INT jobOutput_storedPagesWritten(JobState* job);

// Job start and end output, time marks, job-information list.
INT _sendJobHeader(JobState* job, WORD recipient);
INT _sendJobFooter(JobState* job);
INT _timestamp_init(JobState* job);
INT _timestamp_show(JobState* job, INT label);
INT _Halvicor_Go(JobState* job);
INT zqdm_Reset(HANDLE handle);
INT kovlcmnt_initKOVLComment(JobState* job);
INT kovlcmnt_endKOVLComment(JobState* job);

// Page-storing modes.
INT _poster_start(JobState* job);
INT _poster_endPage(JobState* job);
INT _booklet_startBook(JobState* job);
INT _booklet_startPage(JobState* job);
INT _booklet_endPage(JobState* job);
INT _booklet_finishBook(JobState* job);
INT _autoColor_start(JobState* job);
INT _autoColor_endPage(JobState* job);
INT _storeAllPage_start(JobState* job);
INT _storeAllPage_startPage(JobState* job);
INT _storeAllPage_endPage(JobState* job);
INT _storeAllPage_finish(JobState* job);
INT _formRegister_finish(JobState* job);
INT _pageStoring_dispose(JobState* job);

// Few-colour record of a page (colour module): init fails for a limit above
// 15; addColorCountBits turns an argument of 2 into count x 16 + 2 while
// counting is on.
INT fewColor_init(FewColorInfo* record, DWORD enable, DWORD limit, DWORD whiteMode);
INT fewColor_giveup(FewColorInfo* record);
INT fewColor_margeInfo(FewColorInfo* record, const FewColorInfo* other);
INT fewColor_addColorCountBits(FewColorInfo* record, BYTE* colorArg);

// Page layout: paper direction, image rotation, frames (the page matrices:
// job/pagemat.h).
DWORD _get_PaperDirection(JobState* job);
DWORD _get_ImageRotation_Flag(JobState* job);
INT pstrJob_drawPosterTonbo(JobState* job);
INT nupFrame_drawNupFrame(JobState* job, WORD pages);

// Fax.
INT _faxCtrl_setFaxInfo(JobState* job, DWORD size, const BYTE* block);
INT faxctrl_GetAddressInfo(JobState* job, WORD index, BYTE* record);
INT faxctrl_DeleteAddressInfo(JobState* job);
INT _faxctrl_DeleteAddressFile(JobState* job);
INT _faxctrl_setFirstPaper(JobState* job);
INT _faxctrl_SendSheetPage(JobState* job, BYTE* record);
INT _faxctrl_RepeatSendJob(JobState* job);

// Application escapes.
INT pesc_ctl_initPescPdev(PescPdev* state, DWORD appVersion, DWORD deviceFlag, DWORD colorDevice);
INT pesc_ctl_forceDevMode(LPVOID devmode, PescPdev* state);
INT pesc_ctl_restoreDevMode(LPVOID devmode, PescPdev* state);
