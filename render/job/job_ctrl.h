// Job control: turns the engine's document and page calls into a job.
//
// The DDI layer calls it at DrvStartDoc (jobCtrl_Enable, jobCtrl_StartDoc,
// jobCtrl_SetKovlInfo), before every drawing call (jobCtrl_informStartDDI),
// at DrvSendPage (jobCtrl_EndPage), DrvEndDoc (jobCtrl_EndDoc,
// jobCtrl_Disable) and DrvResetPDEV (jobCtrl_ResetDC). It derives the job
// records (job_records.h), writes the job start lazily at the first page
// start, opens and closes logical pages (the application's pages) and
// physical pages (the sides of the output sheets), hands pages to the
// page-storing modes, inserts blank pages and writes the job end.
//
// Every step answers 0 for success and -1 for failure; a sequence of steps
// ORs their results. A failed page or document step aborts the job
// (PAGECTRL_ABORTED), after which every step but jobCtrl_Disable answers -1.
// An aborted document releases its job objects and closes its output as
// failed.
//
// State bits (PageCtrl.state): 0x1 document started, 0x2 document
// information set (job start written), 0x4 physical page open, 0x8 logical
// page open, 0x40 DEVMODE changed by a reset, 0x8000 aborted.
//
// Job control runs on the engine's thread for the PDEV; it has no locks.
#pragma once
#include "job/job_state.h"
#include "plat/win.h"
#include "ynlxform.h"

// Time-mark labels of the job (written by the job output).
inline constexpr INT JOBMARK_START_PAGE = 1;
inline constexpr INT JOBMARK_END_PHYSICAL = 2;
inline constexpr INT JOBMARK_END_LOGICAL = 3;
inline constexpr INT JOBMARK_END_JOB = 4;
inline constexpr INT JOBMARK_END_JOB_OPEN_PAGE = 6;
inline constexpr INT JOBMARK_END_JOB_LEFT_NUP = 7;
inline constexpr INT JOBMARK_SKIP_BACKFACE = 8;

// jobCtrl_informStartDDI: the drawing call has no page to go to and succeeds.
inline constexpr INT JOBCTRL_DRAW_NOTHING = 1;

// ---- Called by the DDI layer ------------------------------------------------

// Document start: derives JobInfo, clears LayoutInfo and PageCtrl, keeps the
// spooler handle, selects device-font alias set 2, clears the fax address
// information and creates the output sink. -1 when any step fails.
INT jobCtrl_Enable(JobState* job, HANDLE hPrinter);
// Keeps the spooler job identifier for the job header; 0x2000000 without a job.
INT jobCtrl_SetKovlInfo(JobState* job, DWORD jobId);
// Creates the job's objects, starts the time base, marks the document
// started, keeps both names (at most 260 characters), creates the
// job-information list and opens the output. A failing step aborts the job
// and is returned; -1 for an aborted job.
INT jobCtrl_StartDoc(JobState* job, LPCWSTR documentName, LPCWSTR outputName);
// Before every drawing call: starts the page when none is open. -1 when
// aborted or not started; 0 at once while a stamp is drawn;
// JOBCTRL_DRAW_NOTHING when the job prints none of the application's
// drawing (a fax of the send sheet alone): the call then succeeds and
// writes nothing, since its job is exactly the send sheet.
INT jobCtrl_informStartDDI(JobState* job);
// Starts a logical page (and the physical page when none is open), setting
// the job up first when that has not been done.
INT jobCtrl_StartPage(JobState* job);
// Ends the logical page (and the physical page when the sheet side is full).
INT jobCtrl_EndPage(JobState* job);
// Ends the document: open pages, blank back, stored pages, job end, close,
// release. -1 when aborted or not started, and -1 when any step of the end
// or the close failed (the job is released all the same), so that the
// document end can tell the application the job did not go out whole.
INT jobCtrl_EndDoc(JobState* job);
// Aborts the job: closes the output as failed and releases the job's
// objects. -1 when already aborted or not started.
INT jobCtrl_AbortDoc(JobState* job);
// Forgets the spooler handle, clears the state, frees the output sink and
// releases the job's objects; 0, -1 without a job.
INT jobCtrl_Disable(JobState* job);
// The last step of DrvResetPDEV, after the records were copied into the new
// job: marks the new state with 0x40 so the next page reads its papers
// again. -1 when either is missing or aborted or a logical page is open.
INT jobCtrl_ResetDC(JobState* newJob, JobState* oldJob);
// 1 when the job is started and its job start written, else 0.
INT jobCtrl_isJobOpened(JobState* job);

// ---- Stamps ------------------------------------------------------------------

// 1 while a stamp is drawn and the job has a stamp.
INT jobCtrl_isStampDrawMode(JobState* job);
// 1 when the stamp being drawn belongs to the physical sheet.
INT jobCtrl_isPhysicalStampMode(JobState* job);
// The job's stamp transparency while a stamp is drawn, else 0.
INT jobCtrl_isStampTransparency(JobState* job);
// Enters or leaves stamp drawing; only while a page is open (bits 0x1,
// 0x2, 0x4). Entering needs a stamp in the job. The physical flag is kept.
INT jobCtrl_setStampDrawMode(JobState* job, BOOL on, BOOL physical);

// ---- Other entries -----------------------------------------------------------

// The fax-information escape: builds the job's fax address list from a
// "DFAX001" block on a fax device; 0 on other devices; -1 for a missing
// argument or a size of 0.
INT jobCtrl_setFaxInfo(JobState* job, DWORD size, const BYTE* block);
// Sets up the application-escape state when the PDEV is filled.
INT jobCtrl_privateEscape_init(JobState* job);
// Resets the graphics state (the job variant with jobFlag).
INT jobCtrl_initCGS(JobState* job, BOOL jobFlag);
// The document-information step (run once, at the first page start).
INT jobCtrl_SetDocInfo(JobState* job);
// Copies the six values of a page matrix (a, b, c, d, tx, ty) into an
// engine transform record; -1 when either is missing.
INT conv_ynlxform_foxform(const ynlxform* matrix, FLOAT* out);

// ---- Steps (exposed for the job output and the kernel build) ----------------

INT _setJobCtrl_atJobStart(JobState* job);
INT _StartPage_Physical(JobState* job);
INT _StartPage_Logical(JobState* job);
INT _EndPage_Logical(JobState* job);
INT _EndPage_Physical(JobState* job);
INT _skip_backfaceInDuplex(JobState* job, BOOL force);
INT _isNeed_InsertWhitePage(JobState* job, INT type);
INT _output_WhitePage(JobState* job, SHORT tray);
// The steps each build links its own form of (user mode: job_objects.cpp).
// The job's objects at the document start (printer object, colour and image
// objects, time base) and its job-information list; their release.
INT _startDoc_createJobObjects(JobState* job);
INT _startDoc_initJobInfoList(JobState* job);
INT _releaseAllocatedResourceAtJob(JobState* job);
// The colour-mode argument of a page start.
INT _getColorModeArg(JobState* job, BOOL blankPage);
// The PCL XL media source of a tray value (automatic without a tray record).
WORD _getInputBinArg(JobState* job, SHORT tray);
// The media-size argument of the output paper and its custom size in mm;
// -1 when the paper record cannot be used.
INT _getPaperArg(JobState* job, WORD* mediaSize, FLOAT* customWidth, FLOAT* customLength);
