// Job control in the kernel-mode build: the document and page state machine
// is the shared source (render/job/job_ctrl.cpp, stored_output.cpp,
// job_records.cpp); what its steps produce differs. Where the user-mode
// build writes the job header, opens printers, creates its printer, colour
// and image objects, writes time-mark comments or replays stored pages, the
// kernel build records the step in the control stream (km_ctl.h) for the
// spooler side to carry out. This module holds those kernel forms, linked in
// place of the user-mode ones:
//
// - job output (`jobOutput_*`): each call becomes its `pdl_ctrl_` command;
//   a physical page start is 141, 154, 155, then 138; the lazy job start
//   sends 142, 151, 153, 154, 155; the document end sends 155 once more
//   before the stored pages and the job end.
// - job start and end: no job header, no stream header; BeginSession and
//   OpenDataSource (unless form registration, setting 339 = 1) and time
//   marks 1 and 6; at the end time mark 5, CloseDataSource and EndSession.
// - time marks: events 0 -> 1, 1 -> 2, 2 -> 3, 3 -> 4, 4, 6 and 7 -> 5,
//   5 -> 6, 8 -> nothing; any other event -1.
// - the graphics-state reset with the job flag sends the DEVMODE (150) and
//   the document name (152), then clears the kernel graphics state.
// - no printer, colour or image objects, no job-information list, no fax
//   address list, no document monitor: those steps succeed at once.
// - fax jobs sent once per address: each pass writes 143 (twice after the
//   first pass), the session start, the cover sheet when one is wanted, the
//   stored pages and the job end, then 144 with the pass's success.
// - the fax send sheet is the user-mode build's page (fax_sheet.cpp) drawn
//   with an all-zero address record (there is no address list); its raw
//   send-sheet commands go as command 159, and its default form file is read
//   as an engine module.
// - page geometry through the FLOATOBJ forms (km_geometry.h). The records'
//   unit conversion PSRealToDeciMM stays the shared integer form: (value x
//   254 + 9216) / 18432 truncated is exact in 64-bit integers, and the
//   FLOATOBJ expression gives the same value for every 32-bit input.
//
// Functions answer 0 or -1 (-1 for a missing job or PDEV).
#pragma once
#include "job/job_ctrl.h"
#include "km_pdev.h"

// The PDEV that embeds a job state.
PDEV* km_PdevOfJob(JobState* job);

INT _send_Kovl_header(JobState* job);
INT _send_IDString_AtJobStart(JobState* job);
INT _send_JobStartCommand(JobState* job);
INT _send_FormRegisterCommand(JobState* job);
// With the flag: 150 and 152, then init_cgs; without: init_cgs only.
INT _initCGS(JobState* job, BOOL flag);
INT _checkAndMakeColorTable(JobState* job);
// The media-size argument and the custom size in millimetres (FLOATOBJ
// division of 0.1 mm by 10) of the output paper.
INT _get_paperArg_forStartpage_current(JobState* job, WORD* mediaSize, FLOAT* width, FLOAT* height);

// DrvResetPDEV moved a job from oldPdev to newPdev: the kernel job data and
// the writer go with it.
void km_jobMoved(PDEV* oldPdev, PDEV* newPdev);
