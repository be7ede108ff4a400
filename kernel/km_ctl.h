// The kernel build's job output: where the user-mode job control calls its
// job output (`jobOutput_`), the kernel calls these `pdl_ctrl_` functions of
// the same shape, which record the step as a private command of the control
// stream (xl_control.h) for the spooler side to carry out; and the senders
// of the job records, the PCL XL session and the page matrix.
//
// Every byte goes through the PDEV's output buffer. The job data (KmJobData
// in the PDEV's build part) keeps the output direction and the 36-byte
// records of the stored pages; the page-storing state is the job's
// PageCtrl.storing, as in the user-mode build. Functions answer 0 or -1
// (senders TRUE or FALSE); a state that does not allow a step writes nothing.
#pragma once
#include "km_pdev.h"

INT pdl_ctrl_enable(PDEV* pdev);
INT pdl_ctrl_disable(PDEV* pdev);
INT pdl_ctrl_open(PDEV* pdev, HANDLE printer, LPCWSTR outputName, LPCWSTR documentName, DWORD flag);
// Writes 131, then flushes the output buffer: 131 is in the job's last write.
INT pdl_ctrl_close(PDEV* pdev, BOOL success);
INT pdl_ctrl_setPaperInfo(PDEV* pdev, const PaperInfo* paper, DWORD value, WORD page);
INT pdl_ctrl_getPaperInfo(PDEV* pdev, PaperInfo* paper, DWORD* value, WORD page);
INT pdl_ctrl_pageStoring_init(PDEV* pdev, WORD kind, WORD argument);
// flags: bits within 0x3E, at least one.
INT pdl_ctrl_pageStoring_start(PDEV* pdev, WORD page, INT colorMode, INT flags, INT fewColorEnable,
                               WORD fewColorLimit, INT fewColorExtra);
INT pdl_ctrl_pageStoring_stop(PDEV* pdev, WORD page);
INT pdl_ctrl_pageStoring_dispose(PDEV* pdev);
// matrix null: the base (identity) page matrix.
INT pdl_ctrl_output_aStoredPage_withOtherPageColor(PDEV* pdev, WORD page, INT flags, const FLOAT* matrix,
                                                   WORD colorPage, INT colorArgument, WORD colorArgument2);
// Makes the matrix the current page matrix and writes 137.
INT pdl_ctrl_setcoordinate(PDEV* pdev, const FLOAT* matrix);
INT pdl_ctrl_startpage(PDEV* pdev, BYTE colorMode, BYTE mediaSource, BYTE mediaSize, FLOAT width,
                       FLOAT height);
INT pdl_ctrl_showpage(PDEV* pdev);
INT pdl_ctrl_endpage(PDEV* pdev);
INT pdl_ctrl_setcolormode(PDEV* pdev, WORD pageColorState, INT jobColorMode);
INT pdl_ctrl_startjob(PDEV* pdev);
INT pdl_ctrl_openPrinter(PDEV* pdev);
INT pdl_ctrl_closePrinter(PDEV* pdev, BOOL success);
INT pdl_ctrl_changeSpool_forFormRegister(PDEV* pdev);
INT pdl_ctrl_stopSpool_forFormRegister(PDEV* pdev);
// No fax cover-sheet paper or address list in kernel mode: 0, nothing touched.
INT pdl_ctrl_SetSheetPaper(PDEV* pdev, LPVOID paper);
INT pdl_ctrl_GetAddressInfo(PDEV* pdev, LPVOID buffer);

// Senders of the job's records and events.
BOOL pdl_setdevmode(PDEV* pdev);
BOOL pdl_setprinterdata(PDEV* pdev);
BOOL pdl_setjobinfo(PDEV* pdev);
BOOL pdl_setlayoutinfo(PDEV* pdev);
BOOL pdl_setpagectrl(PDEV* pdev);
BOOL pdl_setdocname(PDEV* pdev);
BOOL pdl_timeout(PDEV* pdev, BYTE code);
INT pdl_setJCLHeaders(PDEV* pdev, DWORD size, const void* block);
BOOL pdl_beginstamp(PDEV* pdev);
BOOL pdl_endstamp(PDEV* pdev);

// BeginSession (units of settings 20 and 21, error report 3 when setting
// 1336 is set) and OpenDataSource unless form registration (setting 339) is
// 1, then time marks 1 and 6.
BOOL pdl_startjob(PDEV* pdev);
BOOL pdl_endjob(PDEV* pdev);
BOOL pdl_initclip(PDEV* pdev);
// Makes the matrix current and writes it as page-matrix operators.
BOOL pdl_setcoordinate(PDEV* pdev, const FLOATOBJ* matrix);
// 148 and 149 only when the link state changes.
INT xl_linkimagestart(PDEV* pdev);
INT xl_linkimageend(PDEV* pdev);
INT conv_ynlxform_foxform(FLOATOBJ* out, const FLOAT* in);
INT conv_foxform_ynlxform(FLOAT* out, const FLOATOBJ* in);

// Job-state bit 1 (the document started).
BOOL jobCtrl_isJobStarted(PDEV* pdev);
// A 16-bit setting into the PDEV's DEVMODE and printer data.
BOOL DDMS_SetShort(PDEV* pdev, WORD id, SHORT value);
INT _copyDC_in_theJob(PDEV* newPdev, PDEV* oldPdev);
