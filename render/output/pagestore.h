// The page store of the output sink: pages held back in one temporary file
// per store and read back later, in another order, several times or with
// other page starts.
//
// A stored page is a byte range [start, end) of the store's file. Inside it
// the PCL XL bytes of the page alternate with command blocks: an 8-byte
// header (kind, parameter size, distance to the page's next header, 0 for
// the last) and its parameters. A block stands for a page operation whose
// final form is decided only when the page is written out (page start, page
// end, page close, page transform). The page index gives each stored page
// its range and first header; the per-page information array holds what the
// job side keeps of each page (its items are opaque here).
//
// Stored pages are numbered: the n-th page of a store has the number
// first + n. One page is stored or read at a time through the sink's
// command-block cursor.
//
// Reading trusts nothing it reads back: a page's range and first header are
// checked against the file's written size before the page is read, and each
// header's size and distance against the page's end, so a damaged store
// fails the read (-1) instead of reading outside the page.
//
// Every function answers 0 or -1 unless stated; -1 for a missing sink.
//
// The store's file goes with the store's end, or with the sink when a job was
// aborted.
#pragma once
#include <cstddef>

#include "jobdata.h"

// Command-block kinds.
inline constexpr WORD CMDBLOCK_STARTPAGE = 0;
inline constexpr WORD CMDBLOCK_SHOWPAGE = 1;
inline constexpr WORD CMDBLOCK_ENDPAGE = 2;
inline constexpr WORD CMDBLOCK_SETCOORDINATE = 3;

// Answer of jobData_page_readCmdBlockHeader at the end of the page.
inline constexpr INT CMDBLOCK_END_OF_PAGE = 3;

// Cursor modes.
inline constexpr WORD CMDBLOCK_IDLE = 0;
inline constexpr WORD CMDBLOCK_READING = 1;
inline constexpr WORD CMDBLOCK_WRITING = 2;

inline constexpr DWORD CMDBLOCK_NONE = 0xFFFFFFFF;

// The header of a command block, little-endian in the file.
struct CmdBlockHeader {
  WORD kind;
  WORD paramSize;  // 52 page start, 0 page end and close, 24 page transform
  DWORD distance;  // to the page's next header; 0 for its last
};
static_assert(sizeof(CmdBlockHeader) == 8 && offsetof(CmdBlockHeader, distance) == 4);

// One entry of the page index.
struct PageIndexEntry {
  DWORD start;
  DWORD end;
  DWORD firstBlock;  // CMDBLOCK_NONE when the page has no command block
};
static_assert(sizeof(PageIndexEntry) == 12);

// Default growth steps: a store of one page, and a store of a whole job.
inline constexpr WORD PAGESTORE_STEP_ONE = 1;
inline constexpr WORD PAGESTORE_STEP_JOB = 80;

// ---- The sink's side --------------------------------------------------------------
// jobData_page_enable, _disable and _writeStream are declared with the sink.

// A fresh store: count 0, the per-page array (items of `itemSize` bytes) and
// the page index with `step` items each, a new temporary file; pages numbered
// from `firstPage`.
INT jobData_page_startToUse(JobData* sink, WORD firstPage, WORD itemSize, WORD step);
// Ends the store: arrays freed, the file closed and deleted (-1 when it
// could not be).
INT jobData_page_endToUse(JobData* sink);
// 1 while the store's file is open, else 0.
INT jobData_page_isEnable(const JobData* sink);
// The per-page information of a page of [first, first + array size), when
// `itemSize` is the store's item size.
INT jobData_page_setPageInfo(JobData* sink, WORD page, WORD itemSize, const void* item);
INT jobData_page_getPageInfo(const JobData* sink, WORD page, WORD itemSize, void* item);

// Storing: `page` must be the store's next number; the sink's direction is
// the page store until the page ends, and back to the printer afterwards.
INT jobData_page_startToStore(JobData* sink, WORD page);
INT jobData_page_endToStore(JobData* sink);
// A command block of the page being stored.
INT jobData_page_writeCmdBlock(JobData* sink, WORD kind, WORD paramSize, const void* params);

// Reading a stored page of [first, first + count).
INT jobData_page_startToRead(JobData* sink, WORD page);
// Raw page bytes up to the next command block: the count read (at most
// `max`), 0 when a command block (or the page end) is next, -1 on failure.
LONG jobData_page_readToNextCmdBlock(JobData* sink, DWORD max, void* buffer);
// 0 when a header was read, CMDBLOCK_END_OF_PAGE at the end of the page
// (reading ends), -1 for a header that does not fit the page.
INT jobData_page_readCmdBlockHeader(JobData* sink, CmdBlockHeader* header);
// The parameters of the block just read; `size` must not pass its end.
INT jobData_page_readCmdBlockParam(JobData* sink, WORD size, void* buffer);

// The number of the first stored page and the count stored.
WORD jobData_page_firstPage(const JobData* sink);
WORD jobData_page_count(const JobData* sink);

// ---- The cursor ------------------------------------------------------------------
INT cmdBlock_init(CmdBlock* cursor);
// Write mode from the file's end.
INT cmdBlock_writeInit(CmdBlock* cursor, TempFile* file);
INT cmdBlock_write(CmdBlock* cursor, TempFile* file, WORD kind, WORD paramSize, const void* params);
// Leaves write mode and gives the offset of the page's first header
// (CMDBLOCK_NONE when none was written); -1 when not writing.
INT cmdBlock_writeFinish(CmdBlock* cursor, DWORD* firstHeader);
INT cmdBlock_readInit(CmdBlock* cursor, const TempFile* file, const PageIndexEntry* entry);
LONG cmdBlock_readStream(CmdBlock* cursor, TempFile* file, DWORD max, void* buffer);
INT cmdBlock_readHeader(CmdBlock* cursor, TempFile* file, CmdBlockHeader* header);
INT cmdBlock_readParam(CmdBlock* cursor, TempFile* file, WORD size, void* buffer);
INT cmdBlock_readFinish(CmdBlock* cursor);
