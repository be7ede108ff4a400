// The spooler side's job output: the output code of the user-mode graphics
// DLL (the sink with its spool buffer, the page store and stored-page
// output, temporary files, the job-information feed, the PCL XL writer) run
// on the job scope that the job context owns (SplJob::job), driven by the
// private commands instead of by job control.
//
// Every function takes the job context first and answers 0 or -1 unless
// noted; -1 for a null context. Where the spooler side behaves as the
// user-mode twin, the form here hands the call to the twin on the context's
// job scope. The differences:
// - enable: the sink's PCL XL writer writes through PutData (so an aborted
//   job writes nothing) and writes every setter; a printer object on it
//   writes the page matrix every time (the spooler side keeps no transform
//   state of its own besides the graphics-state cache).
// - open: also sets the job-state bits 1, 2, 4 and 8 of PageCtrl (document
//   started, header sent, physical and logical page open), so page storing
//   and the redirect functions take their calls without job control; only
//   when the sink opened. An open sink or a page store in use refuses a
//   second open (it would drop the store's file while in use).
// - close: closes an open sink, clears those bits and drops the fax address
//   information, of which the spooler side never holds any.
// - isOpened: -1 for a null context, 0 without a sink, else 1 or 0.
// - TFReg_SetRegRoot: the root key path of the temporary-file registry, at
//   most 127 characters (a longer path is cut).
// The sink writes to the printer handle the spooler gave DrvSplStartDoc, in
// pieces of at most 1,000,000 bytes; no second printer job is opened.
#pragma once
#include "spl_job.h"
#include "ynlxform.h"

INT jobOutput_enable(SplJob* ctx);
INT jobOutput_disable(SplJob* ctx);
INT jobOutput_open(SplJob* ctx, HANDLE hPrinter, LPCWSTR outputName, LPCWSTR documentName, DWORD flags);
INT jobOutput_close(SplJob* ctx, BOOL success);
INT jobOutput_isOpened(SplJob* ctx);
INT jobOutput_isFixedAutoColorMode(SplJob* ctx);

INT jobOutput_pageStoring_init(SplJob* ctx, WORD kind, WORD argument);
INT jobOutput_pageStoring_start(SplJob* ctx, WORD page, DWORD colorMode, DWORD flags, DWORD fewEnable,
                                DWORD fewLimit, DWORD fewExtra);
INT jobOutput_pageStoring_stop(SplJob* ctx, WORD page);
INT jobOutput_pageStoring_dispose(SplJob* ctx);
INT jobOutput_output_aStoredPage_withOtherPageColor(SplJob* ctx, WORD page, DWORD flags,
                                                    const ynlxform* matrix, LONG otherPage,
                                                    DWORD colorArgument, WORD colorArgument2);
INT jobOutput_redirect_setcoordinate(SplJob* ctx, const ynlxform* matrix);
INT jobOutput_redirect_startpage(SplJob* ctx, INT colorArg, INT inputBin, INT mediaSize, FLOAT customWidth,
                                 FLOAT customHeight);
INT jobOutput_redirect_showpage(SplJob* ctx);
INT jobOutput_redirect_endpage(SplJob* ctx);
INT jobOutput_changeSpool_forFormRegister(SplJob* ctx);
INT jobOutput_stopSpool_forFormRegister(SplJob* ctx);

INT faxctrl_DeleteAddressInfo(SplJob* ctx);
INT kovlcmnt_initKOVLComment(SplJob* ctx);
INT kovlcmnt_endKOVLComment(SplJob* ctx);
INT kovlcmnt_setJobInfo(SplJob* ctx);
INT kovlcmnt_setPageInfo(SplJob* ctx);
