// The job context of the NT 4.0 spooler-side stream processor (ombrsp4).
//
// The NT 4.0 spooler hands every buffer that the kernel-mode graphics DLL
// writes for a job (the control stream: PCL XL operators and the private
// commands of xl_control.h) to ombrsp4's hooks instead of to the port. Each
// job gets one `SplJob`, made at DrvSplStartDoc and freed at DrvSplClose. A
// parser thread per job reads the stream through a rendezvous with the
// spooler's thread (spl_hooks.h), cuts it into tokens and operator groups
// (xl_parse.h), runs the private commands (spl_comm.h) and writes the job
// through the job output of the user-mode driver (spl_output.h), whose
// records and sink live in the context's `job`.
//
// The context is in memory only; its shape is free. Fields the two threads
// share without a lock (the state bits, the OK flag) are atomics and each
// only ever gains bits (state) or loses its value (OK) during a job.
#pragma once
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>

#include "job/job_state.h"
#include "plat/thread.h"
#include "plat/win.h"
#include "xl_writer.h"

// "GSRD" as a 32-bit little-endian value: what DrvSplWritePrinter tests.
inline constexpr uint32_t SPLJOB_SIGNATURE = 0x44525347;

// Job state bits (SplJob::state).
inline constexpr DWORD SPLJOB_STARTED = 0x1;
inline constexpr DWORD SPLJOB_ENDDOC = 0x2;
inline constexpr DWORD SPLJOB_ABORTED = 0x4;

inline constexpr DWORD SPLJOB_DEVMODE_SIZE = 5396;
inline constexpr DWORD SPLJOB_PRINTERDATA_SIZE = 4492;
inline constexpr DWORD SPLJOB_NAME_CHARS = 260;  // document name field (520 bytes)

// The end-of-stream mark of SplJob::remaining.
inline constexpr int64_t SPLJOB_END_OF_STREAM = -1;

// ---- Token nodes and their pool ----------------------------------------------
// One token of the stream. The raw bytes follow the header in the same block;
// the value bytes are the last payloadLength raw bytes.
struct XLData {
  XLData* next;  // circular doubly linked list; a node alone points to itself
  XLData* prev;
  int32_t slot;  // pool slot 0..15, or -1 for a heap block of its own
  uint8_t tag;   // the token's first byte
  uint64_t rawLength;
  uint64_t payloadLength;
  uint8_t* payload;
  uint8_t* raw() { return reinterpret_cast<uint8_t*>(this + 1); }
  const uint8_t* raw() const { return reinterpret_cast<const uint8_t*>(this + 1); }
};

// Raw bytes a pool slot holds; longer tokens take a heap block.
inline constexpr uint64_t XL_POOL_RAW_MAX = 228;
inline constexpr int XL_POOL_SLOTS = 16;
inline constexpr size_t XL_POOL_SLOT_SIZE = (sizeof(XLData) + XL_POOL_RAW_MAX + 7) / 8 * 8;

struct XLPool {
  alignas(XLData) uint8_t slots[XL_POOL_SLOTS][XL_POOL_SLOT_SIZE];
  uint8_t used[XL_POOL_SLOTS];
  int inUse;
  int64_t heapNodes;  // heap nodes alive (a leak shows here)
};

// One operator group handed to the operator stage.
struct XLOperator {
  XLData* list;
  uint8_t op;   // the operator byte
  uint8_t op2;  // second operator of a combined group (colour stage), 0 none
};

// ---- The graphics-state cache (spl_stages.h) ------------------------------------
// The values are kept as the stream's value bytes, in the writer's XLCGS
// record where it has a field for them; each slot has its cached length
// (0: nothing cached).
struct SplCgs {
  XLCGS state;               // colour space, palette, clip, line and transfer values
  uint8_t clipBox[8];        // BoundingBox of the last SetClipRectangle (sint16 box)
  int32_t clipBoxLength;     // 0 after a change of the page coordinate system
  int32_t colorSpaceLength;  // and the other slots' cached lengths
  int32_t paletteDepthLength;
  int32_t fillModeLength;
  int32_t miterLength;
  int32_t miterRealLength;
  int32_t lineCapLength;
  int32_t lineJoinLength;
  int32_t dashLength;  // bytes
  int32_t dashOffsetLength;
  int32_t penWidthLength;
  int32_t clipModeLength;
  int32_t clipRegionLength;
  int32_t paintTxLength;
  int32_t sourceTxLength;
  int32_t ropLength;
  int32_t pageDefaultCtm;  // 1: the page matrix is the page's default
  XLData* brush;           // the last written combined SetColorSpace/SetBrushSource list
  XLData* pen;             // likewise for SetPenSource
};

// ---- The job context ---------------------------------------------------------
struct SplJob {
  uint32_t signature = 0;
  HANDLE hPrinter = nullptr;
  DWORD jobId = 0;
  std::atomic<DWORD> state{0};
  HANDLE heap = nullptr;  // private heap of the colour and image stages

  // The rendezvous (spl_hooks.h).
  HANDLE dataAvail = nullptr;
  HANDLE dataConsumed = nullptr;
  const uint8_t* buffer = nullptr;
  int64_t remaining = 0;  // bytes of the current buffer not yet taken; -1 the end
  int taken = 0;          // the parser has seen the current buffer
  std::atomic<int> ok{0};
  std::atomic<int> parserEnded{0};
  // Tests and fuzzing: the whole stream is in `buffer`; GetData never waits
  // and the end of the buffer is the end of the stream.
  bool direct = false;

  BYTE printerData[SPLJOB_PRINTERDATA_SIZE] = {};
  HANDLE thread = nullptr;
  DWORD startPageCalls = 0;
  DWORD writeCalls = 0;
  DWORD endPageCalls = 0;

  // As last received (command 150); the spooler's first start page copies
  // it while the parser may take a new one, hence the lock.
  BYTE devmode[SPLJOB_DEVMODE_SIZE] = {};
  std::mutex devmodeLock;
  WCHAR docName[SPLJOB_NAME_CHARS] = {};
  WCHAR portName[260] = {};
  WCHAR printerName[256] = {};
  HANDLE monitorJob = nullptr;  // document-monitor registration of the job header

  // The job scope of the shared job output: the received JobInfo,
  // LayoutInfo and PageCtrl, the sink, the kept job-header block
  // (job.jclHeader) and the DEVMODE snapshot of the first page
  // (job.jobDevmode).
  JobState job;

  // The job output is open (from command 130 to 131, or the pass-through
  // modes' own open): what the spooler's thread may ask while the parser runs.
  std::atomic<int> outputOpen{0};

  // Pass-through mode of this job, copied at the start of its parser thread.
  int32_t mode = 0;

  // State of the private commands and the later stages.
  DWORD tickBase = 0;
  int stamp = 0;
  int imageLink = 0;
  int linkActive = 0;
  XLData* linkList = nullptr;
  SplCgs cgs{};  // graphics-state cache
  // The colour stage: the held SetColorSpace group and what followed it,
  // the held colour space's object kind, whether the last brush or pen
  // colour became grey, the last ROP3, the rotation flag of the next
  // ReadImage and the last SetCursor point.
  XLData* ccPending = nullptr;
  uint8_t ccKind = 0;
  int ccBrushGray = 0;
  uint8_t ccRop = 0;
  uint8_t ccRotate = 0;
  int16_t ccCursor[2] = {0, 0};
  DWORD kovlSessions = 0;  // job headers written (the next session's header slot)
  XLPool pool = {};

  // Tests and fuzzing: while there is no job output, PutData writes here,
  // and every group is shown to onGroup before the operator stage takes it.
  XlSink* capture = nullptr;
  void (*onGroup)(void* arg, uint8_t op, const XLData* list) = nullptr;
  void* onGroupArg = nullptr;
};

// Clears the OK flag: the parser stops and every write call fails from now on.
inline void splJob_fail(SplJob* ctx) { ctx->ok.store(0); }
