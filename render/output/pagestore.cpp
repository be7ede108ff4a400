#include "pagestore.h"

#include <cstring>

namespace {

constexpr DWORD kHeaderSize = sizeof(CmdBlockHeader);

bool storeOpen(const JobData* sink) { return tempFile_status(&sink->pageFile) == 1; }

// The slot of a stored page within the arrays; false when the number lies
// before the store's first page.
bool slotOf(const JobData* sink, WORD page, WORD* slot) {
  if (page < sink->wFirstStoredPage) return false;
  *slot = (WORD)(page - sink->wFirstStoredPage);
  return true;
}

void resetArrays(JobData* sink) {
  variableArray_dispose(&sink->pageInfo);
  variableArray_dispose(&sink->pageIndex);
}

INT appendAtEnd(TempFile* file, const void* bytes, DWORD count) {
  if (!count) return 0;
  if (tempFile_seekLast(file) < 0) return -1;
  return tempFile_write(file, bytes, count) == (LONG)count ? 0 : -1;
}

INT readAt(TempFile* file, DWORD offset, void* buffer, DWORD count) {
  if (tempFile_seekSet(file, (LONG)offset) != (LONG)offset) return -1;
  return tempFile_read(file, buffer, count) == (LONG)count ? 0 : -1;
}

}  // namespace

// ---- Cursor -------------------------------------------------------------------------

INT cmdBlock_init(CmdBlock* cursor) {
  if (!cursor) return -1;
  cursor->mode = CMDBLOCK_IDLE;
  cursor->firstHeader = CMDBLOCK_NONE;
  cursor->lastHeader = CMDBLOCK_NONE;
  cursor->nextHeader = 0;
  cursor->end = 0;
  cursor->position = 0;
  return 0;
}

INT cmdBlock_writeInit(CmdBlock* cursor, TempFile* file) {
  if (!cursor || !file || cursor->mode != CMDBLOCK_IDLE) return -1;
  const LONG written = tempFile_getWritten(file);
  if (written < 0) return -1;
  cmdBlock_init(cursor);
  cursor->mode = CMDBLOCK_WRITING;
  cursor->end = (DWORD)written;
  return 0;
}

INT cmdBlock_write(CmdBlock* cursor, TempFile* file, WORD kind, WORD paramSize, const void* params) {
  if (!cursor || !file || cursor->mode != CMDBLOCK_WRITING || (paramSize && !params)) return -1;
  const LONG at = tempFile_getWritten(file);
  if (at < 0 || (DWORD)at < cursor->end) return -1;
  const DWORD offset = (DWORD)at;
  if (cursor->lastHeader == CMDBLOCK_NONE) {
    cursor->firstHeader = offset;
  } else {
    // The previous block of the page now points here.
    BYTE distance[4];
    const DWORD d = offset - cursor->lastHeader;
    for (int i = 0; i < 4; ++i) distance[i] = (BYTE)(d >> (8 * i));
    if (tempFile_seekSet(file, (LONG)(cursor->lastHeader + 4)) != (LONG)(cursor->lastHeader + 4)) return -1;
    if (tempFile_write(file, distance, 4) != 4) return -1;
  }
  BYTE header[kHeaderSize] = {(BYTE)kind, (BYTE)(kind >> 8), (BYTE)paramSize, (BYTE)(paramSize >> 8), 0, 0, 0,
                              0};
  if (appendAtEnd(file, header, kHeaderSize) != 0) return -1;
  if (appendAtEnd(file, params, paramSize) != 0) return -1;
  cursor->lastHeader = offset;
  cursor->end = offset + kHeaderSize + paramSize;
  return tempFile_getWritten(file) == (LONG)cursor->end ? 0 : -1;
}

INT cmdBlock_writeFinish(CmdBlock* cursor, DWORD* firstHeader) {
  if (!cursor || cursor->mode != CMDBLOCK_WRITING) return -1;
  if (firstHeader) *firstHeader = cursor->firstHeader;
  cmdBlock_init(cursor);
  return 0;
}

INT cmdBlock_readInit(CmdBlock* cursor, const TempFile* file, const PageIndexEntry* entry) {
  if (!cursor || !file || !entry || cursor->mode != CMDBLOCK_IDLE) return -1;
  const LONG written = tempFile_getWritten(file);
  if (written < 0) return -1;
  // The index is checked against the file before anything is read.
  if (entry->start > entry->end || entry->end > (DWORD)written) return -1;
  if (entry->firstBlock != CMDBLOCK_NONE &&
      (entry->firstBlock < entry->start || entry->end - entry->firstBlock < kHeaderSize)) {
    return -1;
  }
  cmdBlock_init(cursor);
  cursor->mode = CMDBLOCK_READING;
  cursor->position = entry->start;
  cursor->end = entry->end;
  cursor->firstHeader = entry->firstBlock;
  cursor->nextHeader = entry->firstBlock == CMDBLOCK_NONE ? entry->end : entry->firstBlock;
  return 0;
}

LONG cmdBlock_readStream(CmdBlock* cursor, TempFile* file, DWORD max, void* buffer) {
  if (!cursor || !file || cursor->mode != CMDBLOCK_READING || !buffer) return -1;
  if (cursor->position > cursor->nextHeader) return -1;
  DWORD n = cursor->nextHeader - cursor->position;
  if (n > max) n = max;
  if (n > 0x7FFFFFFF) n = 0x7FFFFFFF;
  if (!n) return 0;
  if (readAt(file, cursor->position, buffer, n) != 0) return -1;
  cursor->position += n;
  return (LONG)n;
}

INT cmdBlock_readHeader(CmdBlock* cursor, TempFile* file, CmdBlockHeader* header) {
  if (!cursor || !file || !header || cursor->mode != CMDBLOCK_READING) return -1;
  if (cursor->position != cursor->nextHeader) return -1;
  if (cursor->position == cursor->end) {
    cmdBlock_readFinish(cursor);
    return CMDBLOCK_END_OF_PAGE;
  }
  const DWORD at = cursor->position;
  if (cursor->end - at < kHeaderSize) return -1;
  BYTE raw[kHeaderSize];
  if (readAt(file, at, raw, kHeaderSize) != 0) return -1;
  header->kind = (WORD)(raw[0] | raw[1] << 8);
  header->paramSize = (WORD)(raw[2] | raw[3] << 8);
  header->distance = raw[4] | raw[5] << 8 | raw[6] << 16 | (DWORD)raw[7] << 24;
  // The block and the next header must lie within the page.
  const DWORD blockEnd = at + kHeaderSize + header->paramSize;
  if (blockEnd > cursor->end) return -1;
  DWORD next = cursor->end;
  if (header->distance) {
    if (header->distance > cursor->end - at) return -1;
    next = at + header->distance;
    if (next < blockEnd || cursor->end - next < kHeaderSize) return -1;
  }
  cursor->position = at + kHeaderSize;
  cursor->nextHeader = next;
  return 0;
}

INT cmdBlock_readParam(CmdBlock* cursor, TempFile* file, WORD size, void* buffer) {
  if (!cursor || !file || cursor->mode != CMDBLOCK_READING || (size && !buffer)) return -1;
  if (cursor->position > cursor->nextHeader || cursor->nextHeader - cursor->position < size) return -1;
  if (!size) return 0;
  if (readAt(file, cursor->position, buffer, size) != 0) return -1;
  cursor->position += size;
  return 0;
}

INT cmdBlock_readFinish(CmdBlock* cursor) {
  if (!cursor || cursor->mode != CMDBLOCK_READING) return -1;
  return cmdBlock_init(cursor);
}

// ---- The sink's side ------------------------------------------------------------------

INT jobData_page_enable(JobData* sink) {
  if (!sink) return -1;
  sink->wFirstStoredPage = 0;
  sink->wStoredPages = 0;
  variableArray_init(&sink->pageInfo);
  variableArray_init(&sink->pageIndex);
  cmdBlock_init(&sink->cmdBlock);
  tempFile_init(&sink->pageFile, FALSE, sink->hInstance);
  return 0;
}

INT jobData_page_disable(JobData* sink) {
  if (!sink) return -1;
  INT result = 0;
  // A store the job left behind (an aborted job) goes with the sink.
  if (sink->pageFile.hFile != INVALID_HANDLE_VALUE || sink->pageFile.szPath[0])
    result = tempFile_closeAndDelete(&sink->pageFile);
  resetArrays(sink);
  sink->wFirstStoredPage = 0;
  sink->wStoredPages = 0;
  cmdBlock_init(&sink->cmdBlock);
  tempFile_init(&sink->pageFile, FALSE, sink->hInstance);
  return result;
}

INT jobData_page_startToUse(JobData* sink, WORD firstPage, WORD itemSize, WORD step) {
  if (!sink) return -1;
  sink->wStoredPages = 0;
  sink->wFirstStoredPage = firstPage;
  resetArrays(sink);
  if (variableArray_create(&sink->pageInfo, itemSize, step) != 0 ||
      variableArray_create(&sink->pageIndex, (WORD)sizeof(PageIndexEntry), step) != 0) {
    resetArrays(sink);
    return -1;
  }
  cmdBlock_init(&sink->cmdBlock);
  if (tempFile_open(&sink->pageFile) != 0) {
    resetArrays(sink);
    return -1;
  }
  return 0;
}

INT jobData_page_endToUse(JobData* sink) {
  if (!sink) return -1;
  sink->wFirstStoredPage = 0;
  sink->wStoredPages = 0;
  resetArrays(sink);
  cmdBlock_init(&sink->cmdBlock);
  return tempFile_closeAndDelete(&sink->pageFile);
}

INT jobData_page_isEnable(const JobData* sink) { return sink && storeOpen(sink) ? 1 : 0; }

INT jobData_page_setPageInfo(JobData* sink, WORD page, WORD itemSize, const void* item) {
  WORD slot = 0;
  if (!sink || !item || !slotOf(sink, page, &slot) || itemSize != sink->pageInfo.wItemSize) return -1;
  return variableArray_setItem(&sink->pageInfo, slot, item);
}

INT jobData_page_getPageInfo(const JobData* sink, WORD page, WORD itemSize, void* item) {
  WORD slot = 0;
  if (!sink || !item || !slotOf(sink, page, &slot) || itemSize != sink->pageInfo.wItemSize) return -1;
  return variableArray_getItem(&sink->pageInfo, slot, item);
}

INT jobData_page_startToStore(JobData* sink, WORD page) {
  if (!sink || !storeOpen(sink) || sink->cmdBlock.mode != CMDBLOCK_IDLE) return -1;
  if ((DWORD)page != (DWORD)sink->wFirstStoredPage + sink->wStoredPages) return -1;
  // What the sink holds belongs to the direction before the page.
  if (sink->sDirection != JOBDATA_CLOSED && _jobData_spool_flush(sink) != 0) return -1;
  const WORD slot = sink->wStoredPages;
  while (slot >= sink->pageIndex.wCount) {
    if (variableArray_expand(&sink->pageIndex) != 0) return -1;
  }
  while (slot >= sink->pageInfo.wCount) {
    if (variableArray_expand(&sink->pageInfo) != 0) return -1;
  }
  if (variableArray_setFillData(&sink->pageInfo, slot, 0) != 0) return -1;
  const LONG written = tempFile_getWritten(&sink->pageFile);
  if (written < 0) return -1;
  const PageIndexEntry entry = {(DWORD)written, (DWORD)written, CMDBLOCK_NONE};
  if (variableArray_setItem(&sink->pageIndex, slot, &entry) != 0) return -1;
  if (cmdBlock_writeInit(&sink->cmdBlock, &sink->pageFile) != 0) return -1;
  sink->sDirection = JOBDATA_PAGESTORE;
  return 0;
}

INT jobData_page_endToStore(JobData* sink) {
  if (!sink) return -1;
  if (_jobData_spool_flush(sink) != 0) return -1;
  if (sink->sDirection != JOBDATA_PAGESTORE) return -1;
  DWORD first = CMDBLOCK_NONE;
  if (cmdBlock_writeFinish(&sink->cmdBlock, &first) != 0) return -1;
  const LONG written = tempFile_getWritten(&sink->pageFile);
  PageIndexEntry entry{};
  const WORD slot = sink->wStoredPages;
  if (written < 0 || variableArray_getItem(&sink->pageIndex, slot, &entry) != 0) return -1;
  entry.end = (DWORD)written;
  entry.firstBlock = first;
  if (variableArray_setItem(&sink->pageIndex, slot, &entry) != 0) return -1;
  sink->sDirection = JOBDATA_PRINTER;
  sink->wStoredPages++;
  return 0;
}

INT jobData_page_writeStream(JobData* sink, DWORD count, const void* bytes) {
  if (!sink || sink->cmdBlock.mode != CMDBLOCK_WRITING || (count && !bytes)) return -1;
  if (appendAtEnd(&sink->pageFile, bytes, count) != 0) return -1;
  sink->cmdBlock.end = (DWORD)tempFile_getWritten(&sink->pageFile);
  return 0;
}

INT jobData_page_writeCmdBlock(JobData* sink, WORD kind, WORD paramSize, const void* params) {
  if (!sink || !storeOpen(sink) || sink->sDirection != JOBDATA_PAGESTORE) return -1;
  if (_jobData_spool_flush(sink) != 0) return -1;
  return cmdBlock_write(&sink->cmdBlock, &sink->pageFile, kind, paramSize, params);
}

INT jobData_page_startToRead(JobData* sink, WORD page) {
  WORD slot = 0;
  if (!sink || !storeOpen(sink) || !slotOf(sink, page, &slot) || slot >= sink->wStoredPages) return -1;
  PageIndexEntry entry{};
  if (variableArray_getItem(&sink->pageIndex, slot, &entry) != 0) return -1;
  return cmdBlock_readInit(&sink->cmdBlock, &sink->pageFile, &entry);
}

LONG jobData_page_readToNextCmdBlock(JobData* sink, DWORD max, void* buffer) {
  if (!sink) return -1;
  return cmdBlock_readStream(&sink->cmdBlock, &sink->pageFile, max, buffer);
}

INT jobData_page_readCmdBlockHeader(JobData* sink, CmdBlockHeader* header) {
  if (!sink) return -1;
  return cmdBlock_readHeader(&sink->cmdBlock, &sink->pageFile, header);
}

INT jobData_page_readCmdBlockParam(JobData* sink, WORD size, void* buffer) {
  if (!sink) return -1;
  return cmdBlock_readParam(&sink->cmdBlock, &sink->pageFile, size, buffer);
}

WORD jobData_page_firstPage(const JobData* sink) { return sink ? sink->wFirstStoredPage : 0; }

WORD jobData_page_count(const JobData* sink) { return sink ? sink->wStoredPages : 0; }
