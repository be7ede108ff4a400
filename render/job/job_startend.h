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
//
// The NT 4.0 spooler-side DLL writes the same header, stream header and
// trailer on the job scope its job context owns; where it differs it passes
// its own `KovlBuild` (below) to the same functions: the version is read
// from the received DEVMODE and written as it stands (Windows 4.0 when the
// version query fails); the booklet sheet count follows the booklet flag and
// the one-sided-cover flag from the stored page count; the hand-over file is
// taken only from the accounting folder; a missing job owner leaves the
// owner empty instead of failing the header; the monitor registration names
// the port and printer and one recipient.
#pragma once
#include "ddd/ddd.h"
#include "job/job_state.h"

// ---- Job start and end -----------------------------------------------------------
inline constexpr INT KOVL_HEAD = 0;
inline constexpr INT KOVL_TAIL = 1;

// What one build does differently when it writes the header head, the
// stream header and the tail.
struct KovlBuild {
  BOOL limitVersion;    // clamp the PDL version into 0x02000000..0x02010000
  DWORD fallbackMajor;  // Windows version written when the query fails
  DWORD fallbackMinor;
  const BYTE* versionDevmode;  // DEVMODE the PDL version is read from (null: JobState::devmode)
  BOOL sheetsFromBookletFlag;  // booklet sheets: booklet flag (else the deferred header)
  BOOL handOverInTemp;         // the hand-over file may also lie in the temporary folder
  BOOL ownerRequired;          // no job owner fails the header
  LPCWSTR documentName;        // null: JobInfo's
  LPCWSTR portName;            // for the monitor registration, or null
  LPCWSTR printerName;         // null: JobState::deviceName
};
// The graphics DLL's own form.
extern const KovlBuild KOVL_BUILD_GRAPHICS;

INT kovl_send(JobState* job, INT which, WORD recipient, const KovlBuild& build);
INT kovl_streamHeader(JobState* job, const KovlBuild& build);
// The booklet sheet count of the header from n stored pages: (n + 5) / 4 x 2
// - 1 with a one-sided cover, else (n + 3) / 4 x 2.
WORD kovl_bookletSheets(WORD storedPages, BOOL oneSidedCover);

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
// the receiver's own pointers to its slots and to its offset table, then the
// block's bytes: u32 slot count, u32 slot size S, two u32 sender addresses
// (opaque, never used), count slots of S bytes (u32 length, then the text),
// one u32 BKTP offset per slot (from the start of the slot's text, 0 none).
inline constexpr DWORD JCLHEADER_SLOTS_AT = 16;
struct JclHeaderCopy {
  DWORD size;
  BYTE* slots;    // bytes + 16
  BYTE* offsets;  // slots + count x S
  BYTE bytes[1];
};
// The slot of a recipient inside a received block of `size` bytes: its text,
// length and BKTP offset; FALSE when the block's counts, sizes or offsets do
// not lie inside it (a slot's text must fit in S - 4 bytes, a patch of
// `patchLength` bytes at the placeholder inside the text).
BOOL jclHeader_getSlot(const BYTE* block, DWORD size, WORD recipient, DWORD patchLength, const BYTE** bytes,
                       DWORD* length, DWORD* bktpOffset);
// The total size of a sound block within its first `size` bytes
// ((S + 4) x count + 16, every slot readable by jclHeader_getSlot), or 0.
DWORD jclHeader_checkBlock(const BYTE* block, DWORD size);
// A zero-filled global copy of a sound block (GlobalFree frees it), its
// pointers set to its own slots and offset table; null for a block that is
// not sound or when memory runs out.
JclHeaderCopy* jclHeader_makeCopy(const BYTE* block, DWORD size);

// The accounting hand-over (from the job header head): 1 when a file was
// read, 0 when none was asked for or accepted.
INT _ctl2k_readAccountingFile(JobState* job);
INT kovl_readAccountingFile(JobState* job, const KovlBuild& build);
// 1 when `path` has the hand-over file's own name form and place (the
// accounting folder, or with `tempToo` also the temporary folder).
INT _ctl2k_isAccountingFile(LPCWSTR path);
INT kovl_isAccountingFile(LPCWSTR path, BOOL tempToo);

// ---- Services of other parts that the job start uses ------------------------------
// Sheet sides of the booklet pages first..last (page layout).
INT booklet_getNumOfPaperSurfaces(WORD first, WORD last, BOOL oneSidedCover);
// The document-monitor client: available, register a job (its client
// identifier, at most 64 characters, into jobClientId), start it.
struct HalvicorReadyRecord;
INT zqdm_IsValid(void);
HANDLE Halvicor_Ready(const HalvicorReadyRecord* record, char* jobClientId);
INT zqdm_Go(HANDLE handle);
