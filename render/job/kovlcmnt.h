// Job-information feed: fills the job's job-information list (the
// "@PJL COMMENT QMJOBINFO" comment of common/jobinfo) from the job records
// as the job runs: a page entry at each page start written for the printer,
// the job values at the job end. The header tail of a PJL-dialect job then
// takes the finished comment in pieces of at most 513 bytes.
#pragma once
#include "job/job_state.h"

inline constexpr DWORD KOVLCMNT_PIECE_SIZE = 513;
inline constexpr DWORD KOVLCMNT_GROWTH = 10;  // page records a growth step

// Creates the list when the job has none, line-feed line ends; -1 when it
// cannot be created.
INT kovlcmnt_initKOVLComment(JobState* job);
INT kovlcmnt_endKOVLComment(JobState* job);
// A page entry with the paper size, colour and tray of the page being
// started; a form registration job gets its first page only. -1 without a
// list or when the entry cannot be added.
INT kovlcmnt_setPageInfo(JobState* job);
// The job values at the job end; nothing without a list.
INT kovlcmnt_setJobInfo(JobState* job);
INT kovlcmnt_bufferSizeComment(void);
// The next piece of the comment into `buffer` (KOVLCMNT_PIECE_SIZE bytes): its
// size; *more is cleared after the last piece. -1 without a list or arguments.
INT kovlcmnt_getKOVLComment(JobState* job, char* buffer, INT* more);

// Mappings of the feed (exposed for the tests of their tables).
INT kovlcmnt_trayCode(WORD tray);
INT kovlcmnt_colorModeCode(const JobState* job);
// "%d.%dX%d.%d" of the shorter and the longer side (0.1 mm), "*" first for a
// user-defined paper; out holds at least 16 characters.
void kovlcmnt_paperSizeText(const PaperInfo* paper, char* out, size_t cap);
