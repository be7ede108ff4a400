// Derivation of the job records (job_state.h) from the driver DEVMODE, the
// printer-data block and the device data.
//
// Every function answers 0 for success and -1 for failure. A derivation
// stops at the first setting value it cannot take and leaves the record
// partly filled; job control then aborts the job. A missing record gives -1
// without any change. A setting that a derivation divides or counts by
// (pages per sheet, zoom, poster tiles) is checked against its allowed
// values before it is used.
#pragma once
#include "job/job_state.h"
#include "plat/win.h"

// Zero-fill one record.
INT jobInfo_jobInfo_init(JobInfo* jobInfo);
INT jobInfo_layoutInfo_init(LayoutInfo* layoutInfo);
INT _pageCtrl_init(PageCtrl* pageCtrl);

// Fills JobInfo from the DEVMODE (and printer data) with the PCL XL version
// and printer-information item 26 of the device data. -1 when the record or
// the DEVMODE is missing, the version lies outside 0x02000000..0x02010000 or
// a setting has a value the job cannot take.
INT jobInfo_jobInfo_initAtJobStart(JobInfo* jobInfo, DWORD pdlVersion, LPVOID devmode, LPVOID printerData,
                                   DWORD printerInfo26);
// Fills the settings part of LayoutInfo (offsets 68 to 170 except the
// resolutions and the application margins) from the DEVMODE and JobInfo.
INT jobInfo_layoutInfo_initAtJobStart(LayoutInfo* layoutInfo, const JobInfo* jobInfo, LPVOID devmode);
// Grid helpers of the layout derivation: the grid of a pages-per-sheet value
// (non-square flag, columns, rows) and the turn of the output sheet.
INT SetNupDividedNumber(LayoutInfo* layoutInfo, WORD pagesPerSheet);
INT SetNupNumberGrp(LayoutInfo* layoutInfo, WORD pagesPerSheet);
INT SetNupOutPaperDirection(LayoutInfo* layoutInfo);
// Clears the page counters for a new job; the printed page number becomes 1.
INT _pageCtrl_initAtJobStart(PageCtrl* pageCtrl);

// Sets the colour state of the current page: 0, 1, 2 or 3; -1 otherwise.
INT jobInfo_pageColorMode_init(JobState* job, DWORD value);

// The PCL XL version of the job: effective setting 8205 clamped into
// 0x02000000..0x02010000 (0x02000000 without a job or DEVMODE).
DWORD _getPDLVersion(JobState* job);
// The version for the application-link escapes: the version when it lies in
// that range and setting 1332 is on, else 0x02000000.
DWORD jobInfo_getPDLVersion_forApplink(DWORD version, LPVOID devmode, LPVOID printerData);

// The paper parts of LayoutInfo: the input paper from the document form, the
// output paper from the output form, the tray value of the page.
INT _getInputPaper(JobState* job);
INT _getOutputPaper(JobState* job);
INT _getInputTray(JobState* job);

// 24.8 fixed-point points (1/18432 inch) to 0.1 mm, truncated.
SHORT PSRealToDeciMM(LONG value);
