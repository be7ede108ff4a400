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
// Counts the page as stored only when its 134 was written; -1 for a state
// that is not storing within 0x8000..0x803F or a failed write.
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
// Bytes the printer takes as they stand (the fax send sheet's commands):
// command 159, cut into pieces of at most 16384 bytes.
INT pdl_ctrl_spool_write(PDEV* pdev, DWORD count, const void* bytes);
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

// Stops storing the current page, writes it out again with 136 (replace
// flags 1, the base matrix, the page's colour information) and ends page
// storing.
INT pdl_ctrl_flushCurrentPage_forColors(PDEV* pdev);
// For a geometric line with a transform: the transform (its two scale
// terms for a pure scale) times the current page matrix goes out as 137 and
// KM_GS_TEMPMATRIX is set, the page matrix kept in gs.lineXform for the
// caller to restore after the line; the identity changes nothing. The flag
// is cleared first in every case.
INT pdl_geolinexform(PDEV* pdev, const LINEATTRS* line, XFORMOBJ* xform);
// The one-byte PCL XL media source of a tray (its tray record, pseudo
// identifier 0x8002); -1 when the device data, the record or the argument
// is missing.
INT pagecmd_GetInputbinArg(DddFile* primary, DddFile* companion, SHORT tray, BYTE* mediaSource);
// The media-size argument of a paper and its custom size in 0.1 mm: a
// paper whose record allows a range of sizes must have the argument 81 and
// is sent as its size, except 2100 x 2970, sent as media size 2 without a
// size; a fixed paper of argument 81 is sent with its size, any other
// without. -1 for a missing argument or size range.
INT pagecmd_GetPaperArg(const PaperInfo* paper, void* paperRecord, BYTE* mediaSize, WORD* width,
                        WORD* height);

// ---- the kernel job data -------------------------------------------------------------------------
// The record in the PDEV's build part, zero-filled, its page records
// enabled; null on failure.
KmJobData* jobData_enable(PDEV* pdev);
// Keeps the printer and sets the direction 1; a null printer leaves it 0 and fails.
INT jobData_open(KmJobData* data, HANDLE printer);
INT jobData_page_enable(KmJobData* data);
INT jobData_page_disable(KmJobData* data);
// A store from firstPage with records of blockSize (36) bytes.
INT jobData_page_startToUse(KmJobData* data, WORD firstPage, DWORD blockSize, WORD blockCount);
// Needs page = first + count; its record zero-filled.
INT jobData_page_startToStore(KmJobData* data, WORD page);
INT jobData_page_endToStore(KmJobData* data);
// Directions 0 and 2 fail; 1 and 4 write what the spool buffer holds to the
// printer (a short write fails); the count is cleared.
INT _jobData_spool_flush(KmJobData* data);
// The store's first page and page count, as job control asks them.
WORD jobData_page_firstPage(const JobData* sink);
WORD jobData_page_count(const JobData* sink);
