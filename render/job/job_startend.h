// Job start and end output.
//
// The job start (_sendJobHeader) writes, in order and stopping at the first
// failure: the job-control header head, the PCL XL stream header line,
// BeginSession and OpenDataSource, the form-registration hook, and the
// job-start comment; a form registration job writes only the stream header.
// The job end (_sendJobFooter) writes the "EndJob" time mark, CloseDataSource
// and EndSession, fills the job-information list and writes the header tail
// (in the PJL dialect: the universal exit, the whole job-information comment
// in pieces, the end-of-job lines). Everything goes through the job's PCL XL
// writer (JobState::xlWriter) into its sink.
//
// The job header is built here with the common header writer unless the
// printer-interface DLL sent one (the received block, JclHeaderCopy), whose
// counts, sizes and offsets are checked before anything in it is used; a
// block that does not hold together is ignored and the header is built. The
// accounting hand-over file named by setting 1821 is read only when its name
// has the form the accounting dialog gives it ("QMA*.tmp") and it lies
// directly in the accounting or the temporary folder; it is read once and
// deleted, and its values live only in the job's printer-data block.
#pragma once
#include "ddd/ddd.h"
#include "job/job_state.h"

// ---- Job start and end -----------------------------------------------------------
inline constexpr INT KOVL_HEAD = 0;
inline constexpr INT KOVL_TAIL = 1;

INT _sendJobHeader(JobState* job, WORD recipient);
INT _sendJobFooter(JobState* job);
INT _sendKovl(JobState* job, INT which, WORD recipient);
INT _ctl2k_sendKovl(JobState* job, INT which, WORD recipient);
INT _ctl2k_ynlInit(JobState* job);
INT _output_ynlInit(JobState* job);
INT _spoolout_startjob(JobState* job);
INT _spoolout_endjob(JobState* job);
INT jobOutput_spoolout_startjob(JobState* job);
INT jobOutput_spoolout_endjob(JobState* job);
INT _Halvicor_Go(JobState* job);

// Time marks: flag 0x1 takes the time base, 0x2 adds the milliseconds since
// it, 0x4 the local time, document and port; without a label nothing is
// written.
inline constexpr DWORD TIMESTAMP_SET_BASE = 0x1;
inline constexpr DWORD TIMESTAMP_ELAPSED = 0x2;
inline constexpr DWORD TIMESTAMP_DOCUMENT = 0x4;
INT _ctl2k_timestamp(JobState* job, const char* label, DWORD flags);
INT _timestamp_init(JobState* job);
// Labels 1 "StartPage", 2 "EndPage of Physical", 3 "EndPage of Logical",
// 4 "EndJob", 6 "EndJob without EndPage", 7 "EndJob with left Nup",
// 8 "skip backface of duplex"; -1 for any other code.
INT _timestamp_show(JobState* job, INT label);
INT _output_sendJobStartComment(JobState* job);

// Job-header information: the spooler job identifier and a cleared word.
INT kovlinfo_initInfo(DWORD* info, HANDLE printer, DWORD jobId);
// The user name, or the Winlogon default user for the system account; at
// most 64 characters into owner[65]. -1 (owner empty) when neither gives one.
INT kovlinfo_getJobOwner(DWORD* info, HANDLE printer, LPWSTR owner);

// Writes the booklet sheet count over the BKTP placeholder at `offset` of
// `header` (offset 0: none). 1, or 0 when memory runs out.
INT kovl_overwriteKOVLCommandsBKTP(DddFile* primary, DddFile* companion, WORD count, DWORD offset,
                                   char* header);

// The received job-header block as the job-header escape keeps it: its size,
// then the bytes: u32 slot count, u32 slot size, the slots (u32 length and
// slot-size bytes each), one u32 BKTP offset per slot.
struct JclHeaderCopy {
  DWORD size;
  BYTE bytes[1];
};
// The slot of a recipient inside a received block: its bytes, length and
// BKTP offset; FALSE when the block's counts, sizes or offsets do not lie
// inside it.
BOOL jclHeader_getSlot(const BYTE* block, DWORD size, WORD recipient, DWORD patchLength, const BYTE** bytes,
                       DWORD* length, DWORD* bktpOffset);

// The accounting hand-over (from the job header head): 1 when a file was
// read, 0 when none was asked for or accepted.
INT _ctl2k_readAccountingFile(JobState* job);
// 1 when `path` has the hand-over file's own name form and place.
INT _ctl2k_isAccountingFile(LPCWSTR path);

// ---- Services of other parts that the job start uses ------------------------------
// Sheet sides of the booklet pages first..last (page layout).
INT booklet_getNumOfPaperSurfaces(WORD first, WORD last, BOOL oneSidedCover);
// The document-monitor client: available, register a job (its client
// identifier, at most 64 characters, into jobClientId), start it.
struct HalvicorReadyRecord;
INT zqdm_IsValid(void);
HANDLE Halvicor_Ready(const HalvicorReadyRecord* record, char* jobClientId);
INT zqdm_Go(HANDLE handle);
