// The job state of the graphics DLL: the three job records (JobInfo,
// LayoutInfo, PageCtrl) and the job-state object that each build's PDEV
// embeds and job control (job_ctrl.h) works on.
//
// The three records are a wire format: the NT 4.0 kernel build carries them
// byte for byte in its control stream. All integers are little-endian, every
// field sits at the offset noted beside it (checked below), fields not
// written stay zero (the records are zero-filled first) and no field may move
// or change width. Lengths are in 0.1 mm unless noted.
//
// JobState itself is in-memory only: it holds pointers and is never stored.
// Its shape stays stable; members are added, never renamed.
//
// The library (ombr_job) and its modules:
//
// - `JobState`: what each build's PDEV embeds: `JobInfo` (1324 bytes),
//   `LayoutInfo` (172) and `PageCtrl` (144) one behind the other, checked by
//   offset, plus pointers to the PDEV's DEVMODE, printer data, device data,
//   forms and PCL XL writer (set up on the job's sink) and the job's objects
//   (sink, printer object, colour and image objects, fax and escape state).
//   Job control creates the printer object on the PDEV's writer at the
//   document start and deletes it with the job's other objects.
// - `job_records`: the derivations of the records from the DEVMODE and the
//   device data; a value a derivation cannot take (pages per sheet, zoom,
//   poster size, ...) fails it before anything divides by it.
// - `job_ctrl`: the document and page state machine, taking the job state in
//   place of the PDEV. Services of parts not built yet (colour and
//   colour-judging objects, escapes) answer from `render/job/standins.cpp`,
//   which also notes the calls for the tests; each is deleted when its real
//   function lands.
// - Shared and per-build: job_ctrl, job_records, job_settings, the storing
//   modes (`stored_output`), `page_layout_common` (page arithmetic without a
//   number type) and `pesc_ctl` are also compiled into the kernel-mode
//   build, which links its own forms of the output steps in place of
//   `job_objects` (the job's printer, colour and image objects, their
//   release, the graphics-state reset, the paper argument), `stored_replay`
//   (writing a stored page back), `job_output_sink`, `job_startend` and the
//   float geometry (kernel/km_jobctrl.h).
// - `job_output_sink`: the job-control side of the output sink
//   (`jobOutput_*`): the sink and a PCL XL writer on it
//   (`JobState::xlWriter`, through an `XlSink` adapter) are made at
//   `jobOutput_enable` and freed at `jobOutput_disable`.
// - `job_startend`: job start and end output. Header head (built by the
//   common header writer, or a received block checked for counts, sizes and
//   offsets first), stream header line, BeginSession/OpenDataSource, the
//   job-start comment; at the end the "EndJob" mark, CloseDataSource/
//   EndSession, the job-information list and the tail (PJL dialect: universal
//   exit, the whole comment in 513-byte pieces, end-of-job lines). Time marks
//   are PCL XL comments. The accounting hand-over file is taken only in its
//   own name form directly in the accounting or temporary folder, read once,
//   deleted, its values kept only in the job's printer-data block.
// - `pagemat`: page matrices. The job's `LayoutInfo` becomes the 144-byte
//   layout record (`PageInfoStruct`, `job/page_layout.h`, lengths in pixels),
//   the layout (`comm_Page_Layout`) gives the page's matrix on the sheet with
//   y upward, and the device matrix wraps it as T x O x M x S (surface origin
//   to the imageable origin, logical y up, layout, sheet y down). Variants for
//   the whole output sheet, sheet stamps (with the half turns) and N-up
//   frames work on a copy of `LayoutInfo` with the output paper as the
//   logical paper.
// - `page_store`, `stored_output`, `form_file`: the job side of the page
//   store (page_store.h). The writer's page start, end, close and transform
//   go through `jobOutput_redirect_*`, which writes them or, while a mode
//   stores the page, records them as command blocks; the modes (poster,
//   booklet, automatic colour, store-all for driver collation and reverse
//   order, form registration) write the held pages back with
//   `_output_aStoredPage`, replacing the blocks they name.
// - `fax_ctrl`: the fax send sheet and one spooler job per address
//   (fax_ctrl.h).
// - `kovlcmnt`: the job-information feed: a page entry per printed page
//   (paper size text, colour code, colour count, tray code) and the job
//   values at the end, into the comment writer of `common/jobinfo`.
#pragma once
#include <cstddef>

#include "plat/win.h"
#include "settings/ddm_layout.h"

// Objects of other parts of the rendering core that the job state points to.
struct JobData;     // the job's output sink (render/output)
struct Printer;     // the PCL XL printer object (render/xl)
struct CdddHandle;  // opened device-data pair (common/cddd)
struct XlWriter;    // the PCL XL writer (render/xl)
class XlSink;       // where the writer's bytes go

struct ImageModule;      // the image module (render/image)
struct ImageLinkAnchor;  // the deferred image list (render/image)
struct ColorConvParam;   // colour-conversion parameters (render/colorconv)
struct ColorJudgeInfo;   // colour-judging information (render/colorconv)

// ---------------------------------------------------------------------------
// PaperInfo: one paper of the job (input or output paper), 32 bytes.
struct PaperInfo {
  SHORT paperId;          // 0: input paper: the application margins' paper; output: setting 262
  SHORT width;            // 2
  SHORT length;           // 4
  SHORT imageableWidth;   // 6
  SHORT imageableLength;  // 8
  SHORT offsetLeft;       // 10: (width - imageable width + 1) / 2
  SHORT offsetTop;        // 12: (length - imageable length + 1) / 2
  SHORT reserved14;       // 14
  SHORT reserved16;       // 16
  SHORT marginLeft;       // 18
  SHORT marginRight;      // 20
  SHORT marginTop;        // 22
  SHORT marginBottom;     // 24
  WORD reserved26;        // 26
  DWORD flag;             // 28: input paper 1; output paper 1 when it can be printed on both sides
};
static_assert(sizeof(PaperInfo) == 32);
static_assert(offsetof(PaperInfo, offsetLeft) == 10 && offsetof(PaperInfo, marginLeft) == 18 &&
              offsetof(PaperInfo, marginBottom) == 24 && offsetof(PaperInfo, flag) == 28);

// ---------------------------------------------------------------------------
// FewColorInfo: the few-colour record of a page, 76 bytes (part of PageCtrl
// and stored with each stored page).
struct FewColorInfo {
  DWORD enable;      // 0: 1 while counting goes on, 0 once given up
  WORD count;        // 4: distinct colours recorded
  WORD limit;        // 6: largest number of colours still counted (0..15)
  DWORD whiteMode;   // 8: 0 white is not counted, 1 white counts
  DWORD colors[16];  // 12: recorded 24-bit colours, 0xFFFFFF in free slots
};
static_assert(sizeof(FewColorInfo) == 76);
static_assert(offsetof(FewColorInfo, whiteMode) == 8 && offsetof(FewColorInfo, colors) == 12);

// ---------------------------------------------------------------------------
// JobInfo: the job settings, 1324 bytes.
struct JobInfo {
  DWORD pdlVersion;               // 0: PCL XL version in use, 0x02000000..0x02010000
  DWORD reserved4;                // 4
  SHORT osMajor;                  // 8: Windows major version (0 when unknown)
  SHORT osMinor;                  // 10
  DWORD colorMode;                // 12: 0 decided page by page, 1 monochrome, 2 colour
  DWORD vagueAutoColor;           // 16: setting 1289
  DWORD fewColorMode;             // 20
  SHORT fewColorLimit;            // 24
  WORD reserved26;                // 26
  DWORD fewColorExtra;            // 28
  SHORT sidesPerSheet;            // 32: 1 or 2
  WORD pagesPerSheet;             // 34: 1, 2, 4, 8, 16, 32
  DWORD skipBlankPages;           // 36: pages with nothing drawn are not printed
  DWORD reserved40;               // 40
  DWORD poster;                   // 44
  SHORT posterColumns;            // 48
  SHORT posterRows;               // 50
  DWORD posterCropMarks;          // 52
  DWORD booklet;                  // 56
  DWORD bookletDivision;          // 60: 0 none, 1 automatic, 2 by the user
  SHORT bookletSheetsPerSection;  // 64
  WORD reserved66;                // 66
  DWORD bookletMirrored;          // 68
  DWORD coverNoDuplex;            // 72: the cover cannot be duplexed from its tray
  DWORD headerDeferred;           // 76: job header written at the job end
  DWORD sheetStamp;               // 80: stamp on the physical sheet
  DWORD pageStamp;                // 84: stamp on each logical page
  DWORD stampOption;              // 88
  DWORD stampTransparency;        // 92
  DWORD outputFollowsInput;       // 96: output paper follows the input paper
  DWORD checkTrayEachPage;        // 100
  DWORD refusePhysicalPage;       // 104: non-zero refuses every physical page start
  DWORD fontCache;                // 108: always 0 in the user-mode build
  DWORD thinLineMode;             // 112
  DWORD subpathMode;              // 116
  DWORD formRegistration;         // 120
  DWORD formUse;                  // 124
  DWORD coverSheet;               // 128: 1 cover from another tray, 2 blank cover inserted
  DWORD headerFooter;             // 132: any header/footer part present
  SHORT headerFooterParts[6];     // 136: selectors, -1 = not printed
  DWORD imageRotation;            // 148: image rotation decision on
  SHORT staplePosition;           // 152
  SHORT punchPosition;            // 154
  DWORD borderless;               // 156: imageable area = paper
  DWORD appMargins;               // 160: application margins in use
  SHORT copies;                   // 164
  WORD reserved166;               // 166
  DWORD storeAllPages;            // 168
  DWORD driverCopies;             // 172: copies made by the driver
  DWORD reverseOrder;             // 176
  SHORT coverTray;                // 180
  SHORT firstPageTray;            // 182: tray value of the first page
  DWORD orientationComment;       // 184
  DWORD imageRotationOff;         // 188
  DWORD escapeStatus;             // 192: 0x10 settings escapes ignored, 0x1 batch end signalled
  DWORD formFileDisabled;         // 196
  DWORD pjlDialect;               // 200
  DWORD collate;                  // 204
  DWORD tonerSave;                // 208
  DWORD storedJobType;            // 212
  DWORD slipSheet;                // 216
  WCHAR documentName[261];        // 220: always terminated
  WCHAR outputName[261];          // 742: always terminated
  DWORD spoolerHandle;            // 1264: spooler printer handle (handles fit in 32 bits)
  DWORD printerOutputArg;         // 1268: 0, passed along to the printer-output open calls
  DWORD trailingBlankSheet;       // 1272
  DWORD insertBlankSheets;        // 1276
  WORD trailingBlankTray;         // 1280
  WORD insertBlankTray;           // 1282
  WORD blankSheetNumbers[20];     // 1284: sheet numbers before which a blank sheet goes
};
static_assert(sizeof(JobInfo) == 1324);
static_assert(offsetof(JobInfo, osMajor) == 8 && offsetof(JobInfo, colorMode) == 12 &&
              offsetof(JobInfo, fewColorLimit) == 24 && offsetof(JobInfo, fewColorExtra) == 28 &&
              offsetof(JobInfo, sidesPerSheet) == 32 && offsetof(JobInfo, pagesPerSheet) == 34 &&
              offsetof(JobInfo, skipBlankPages) == 36 && offsetof(JobInfo, poster) == 44 &&
              offsetof(JobInfo, posterColumns) == 48 && offsetof(JobInfo, posterRows) == 50 &&
              offsetof(JobInfo, posterCropMarks) == 52 && offsetof(JobInfo, booklet) == 56 &&
              offsetof(JobInfo, bookletDivision) == 60 && offsetof(JobInfo, bookletSheetsPerSection) == 64 &&
              offsetof(JobInfo, bookletMirrored) == 68 && offsetof(JobInfo, coverNoDuplex) == 72 &&
              offsetof(JobInfo, headerDeferred) == 76 && offsetof(JobInfo, sheetStamp) == 80 &&
              offsetof(JobInfo, pageStamp) == 84 && offsetof(JobInfo, stampOption) == 88 &&
              offsetof(JobInfo, stampTransparency) == 92 && offsetof(JobInfo, outputFollowsInput) == 96 &&
              offsetof(JobInfo, checkTrayEachPage) == 100 && offsetof(JobInfo, refusePhysicalPage) == 104 &&
              offsetof(JobInfo, fontCache) == 108 && offsetof(JobInfo, thinLineMode) == 112 &&
              offsetof(JobInfo, subpathMode) == 116 && offsetof(JobInfo, formRegistration) == 120 &&
              offsetof(JobInfo, formUse) == 124 && offsetof(JobInfo, coverSheet) == 128 &&
              offsetof(JobInfo, headerFooter) == 132 && offsetof(JobInfo, headerFooterParts) == 136 &&
              offsetof(JobInfo, imageRotation) == 148 && offsetof(JobInfo, staplePosition) == 152 &&
              offsetof(JobInfo, punchPosition) == 154 && offsetof(JobInfo, borderless) == 156 &&
              offsetof(JobInfo, appMargins) == 160 && offsetof(JobInfo, copies) == 164 &&
              offsetof(JobInfo, storeAllPages) == 168 && offsetof(JobInfo, driverCopies) == 172 &&
              offsetof(JobInfo, reverseOrder) == 176 && offsetof(JobInfo, coverTray) == 180 &&
              offsetof(JobInfo, firstPageTray) == 182 && offsetof(JobInfo, orientationComment) == 184 &&
              offsetof(JobInfo, imageRotationOff) == 188 && offsetof(JobInfo, escapeStatus) == 192 &&
              offsetof(JobInfo, formFileDisabled) == 196 && offsetof(JobInfo, pjlDialect) == 200 &&
              offsetof(JobInfo, collate) == 204 && offsetof(JobInfo, tonerSave) == 208 &&
              offsetof(JobInfo, storedJobType) == 212 && offsetof(JobInfo, slipSheet) == 216 &&
              offsetof(JobInfo, documentName) == 220 && offsetof(JobInfo, outputName) == 742 &&
              offsetof(JobInfo, spoolerHandle) == 1264 && offsetof(JobInfo, printerOutputArg) == 1268 &&
              offsetof(JobInfo, trailingBlankSheet) == 1272 && offsetof(JobInfo, insertBlankSheets) == 1276 &&
              offsetof(JobInfo, trailingBlankTray) == 1280 && offsetof(JobInfo, insertBlankTray) == 1282 &&
              offsetof(JobInfo, blankSheetNumbers) == 1284);

// Bits of JobInfo.escapeStatus.
inline constexpr DWORD JOBINFO_ESC_BATCH_END = 0x1;
inline constexpr DWORD JOBINFO_ESC_IGNORE_SETTINGS = 0x10;

// ---------------------------------------------------------------------------
// LayoutInfo: the page geometry settings, 172 bytes.
struct LayoutInfo {
  PaperInfo inputPaper;       // 0: the document paper
  DWORD documentOrientation;  // 32: 0 portrait, 1 landscape
  PaperInfo outputPaper;      // 36
  DWORD rotate180;            // 68: 0 never, 1 landscape pages, 2 portrait pages, 3 always
  DWORD duplexBinding;        // 72: 0 none, 1 short edge, 2 long edge
  DWORD bindingEdge;          // 76: 0..4
  WORD bindingMarginFront;    // 80
  WORD bindingMarginBack;     // 82
  DWORD zoomOn;               // 84
  WORD zoom;                  // 88: percent, 25..400
  WORD reserved90;            // 90
  DWORD bindingNarrows;       // 92: the binding margin narrows the area instead of shifting it
  SHORT tray;                 // 96: PCL XL media source of the current page (7 automatic)
  WORD reserved98;            // 98
  DWORD nupOrder;             // 100: 0..6
  WORD pagesPerSheet;         // 104
  WORD reserved106;           // 106
  DWORD nonSquareGrid;        // 108: 1 for 2, 8 and 32 pages per sheet
  SHORT gridColumns;          // 112
  SHORT gridRows;             // 114
  DWORD orientation;          // 116: 0 portrait, 1 landscape
  DWORD outputTurned;         // 120: orientation XOR non-square grid
  WORD resolutionX;           // 124
  WORD resolutionY;           // 126
  DWORD bookletAdjust;        // 128
  DWORD bookletAdjustMode;    // 132
  WORD bookletAdjustAmount;   // 136
  WORD reserved138;           // 138
  DWORD bookletBinding;       // 140: 0 none, 1 or 2
  WORD posterColumns;         // 144
  WORD posterRows;            // 146
  DWORD placement;            // 148: 1..4, else 0
  SHORT appMargins[4];        // 152: left, right, top, bottom
  SHORT appMarginPaperId;     // 160
  WORD reserved162;           // 162
  DWORD positionAdjust;       // 164: 1 or 2, else 0
  SHORT adjustX;              // 168
  SHORT adjustY;              // 170
};
static_assert(sizeof(LayoutInfo) == 172);
static_assert(offsetof(LayoutInfo, documentOrientation) == 32 && offsetof(LayoutInfo, outputPaper) == 36 &&
              offsetof(LayoutInfo, rotate180) == 68 && offsetof(LayoutInfo, duplexBinding) == 72 &&
              offsetof(LayoutInfo, bindingEdge) == 76 && offsetof(LayoutInfo, bindingMarginFront) == 80 &&
              offsetof(LayoutInfo, bindingMarginBack) == 82 && offsetof(LayoutInfo, zoomOn) == 84 &&
              offsetof(LayoutInfo, zoom) == 88 && offsetof(LayoutInfo, bindingNarrows) == 92 &&
              offsetof(LayoutInfo, tray) == 96 && offsetof(LayoutInfo, nupOrder) == 100 &&
              offsetof(LayoutInfo, pagesPerSheet) == 104 && offsetof(LayoutInfo, nonSquareGrid) == 108 &&
              offsetof(LayoutInfo, gridColumns) == 112 && offsetof(LayoutInfo, gridRows) == 114 &&
              offsetof(LayoutInfo, orientation) == 116 && offsetof(LayoutInfo, outputTurned) == 120 &&
              offsetof(LayoutInfo, resolutionX) == 124 && offsetof(LayoutInfo, resolutionY) == 126 &&
              offsetof(LayoutInfo, bookletAdjust) == 128 && offsetof(LayoutInfo, bookletAdjustMode) == 132 &&
              offsetof(LayoutInfo, bookletAdjustAmount) == 136 &&
              offsetof(LayoutInfo, bookletBinding) == 140 && offsetof(LayoutInfo, posterColumns) == 144 &&
              offsetof(LayoutInfo, posterRows) == 146 && offsetof(LayoutInfo, placement) == 148 &&
              offsetof(LayoutInfo, appMargins) == 152 && offsetof(LayoutInfo, appMarginPaperId) == 160 &&
              offsetof(LayoutInfo, positionAdjust) == 164 && offsetof(LayoutInfo, adjustX) == 168 &&
              offsetof(LayoutInfo, adjustY) == 170);

// ---------------------------------------------------------------------------
// PageCtrl: the job and page state, 144 bytes.
struct PageCtrl {
  DWORD state;             // 0: PAGECTRL_* bits
  DWORD storing;           // 4: page-storing flags (PAGESTORE_*)
  DWORD pageColor;         // 8: 0 undecided, 1 monochrome, 2 colour (3 from the override)
  FewColorInfo fewColor;   // 12
  WORD sheetsDone;         // 88: sheets completed
  WORD physicalPages;      // 90: physical pages started (the stored-page number)
  WORD logicalPages;       // 92: logical pages ended
  WORD logicalOnPhysical;  // 94: logical pages on the current physical page
  WORD sidesUsed;          // 96: sides used on the current sheet (0 or 1)
  WORD reserved98;         // 98: cleared at each logical page end
  WORD firstStoredPage;    // 100
  WORD storedPageCount;    // 102
  DWORD stampDrawMode;     // 104
  DWORD reserved108;       // 108
  DWORD startTick;         // 112: tick count at the job start
  DWORD stampPhysical;     // 116: the stamp being drawn belongs to the physical sheet
  DWORD imageRotation;     // 120: image rotation flag of the current logical page
  DWORD paperChanged;      // 124: the document form's command is not valid for this paper
  WORD fewColorCount;      // 128
  WORD tray;               // 130: PCL XL media source of the current page
  DWORD pageKind;          // 132: 2 normal, 1 blank charged, 0 blank not charged
  DWORD paperDirection;    // 136: paper direction code of the current page
  SHORT printedPage;       // 140: 1 at the job start
  WORD reserved142;        // 142
};
static_assert(sizeof(PageCtrl) == 144);
static_assert(offsetof(PageCtrl, storing) == 4 && offsetof(PageCtrl, pageColor) == 8 &&
              offsetof(PageCtrl, fewColor) == 12 && offsetof(PageCtrl, sheetsDone) == 88 &&
              offsetof(PageCtrl, physicalPages) == 90 && offsetof(PageCtrl, logicalPages) == 92 &&
              offsetof(PageCtrl, logicalOnPhysical) == 94 && offsetof(PageCtrl, sidesUsed) == 96 &&
              offsetof(PageCtrl, firstStoredPage) == 100 && offsetof(PageCtrl, storedPageCount) == 102 &&
              offsetof(PageCtrl, stampDrawMode) == 104 && offsetof(PageCtrl, startTick) == 112 &&
              offsetof(PageCtrl, stampPhysical) == 116 && offsetof(PageCtrl, imageRotation) == 120 &&
              offsetof(PageCtrl, paperChanged) == 124 && offsetof(PageCtrl, fewColorCount) == 128 &&
              offsetof(PageCtrl, tray) == 130 && offsetof(PageCtrl, pageKind) == 132 &&
              offsetof(PageCtrl, paperDirection) == 136 && offsetof(PageCtrl, printedPage) == 140);

// Job state bits (PageCtrl.state).
inline constexpr DWORD PAGECTRL_DOC_STARTED = 0x1;
inline constexpr DWORD PAGECTRL_DOC_INFO_SET = 0x2;  // job set up, job header written
inline constexpr DWORD PAGECTRL_PHYSICAL_OPEN = 0x4;
inline constexpr DWORD PAGECTRL_LOGICAL_OPEN = 0x8;
inline constexpr DWORD PAGECTRL_RESET = 0x40;  // the DEVMODE changed by a reset
inline constexpr DWORD PAGECTRL_ABORTED = 0x8000;

// Page-storing flags (PageCtrl.storing).
inline constexpr DWORD PAGESTORE_STORING = 0x0001;    // a page is being stored
inline constexpr DWORD PAGESTORE_KEEP = 0x0002;       // the page stays stored to its end
inline constexpr DWORD PAGESTORE_START_CMD = 0x0004;  // page start stored as a command block
inline constexpr DWORD PAGESTORE_END_CMD = 0x0008;    // page end
inline constexpr DWORD PAGESTORE_CLOSE_CMD = 0x0010;  // page close
inline constexpr DWORD PAGESTORE_XFORM_CMD = 0x0020;  // page transform
inline constexpr DWORD PAGESTORE_IN_USE = 0x8000;     // a page store is in use

// ---------------------------------------------------------------------------
// A printer form: the document form (the sheet the document is laid out on)
// and the output form (the sheet the printer feeds). The PDEV holds both;
// job control reads them. Sizes in PS real units (1/18432 inch), from the
// sheet's top-left corner.
struct PrinterForm {
  WCHAR name[48];  // at most 32 characters are written
  LONG imageableLeft;
  LONG imageableTop;
  LONG imageableRight;
  LONG imageableBottom;
  LONG width;
  LONG height;
  LONG landscape;     // 1 when the document form was turned for landscape
  LONG substituted;   // 1 when the output form stands for the device data's default paper
  void* paperRecord;  // device-data paper record (owned by the form), or null
};

// ---------------------------------------------------------------------------
// Fax control of the job (in memory only).
struct FaxCtrlInfo {
  void* addressInfo;       // the copied "DFAX001" fax address block, or null
  DWORD faxDevice;         // the model is a fax device (set when the PDEV is filled)
  DWORD sendSheetOnly;     // effective setting 381 = 1
  DWORD sendSheetOn;       // setting 376 = 1
  DWORD sendSheetForm;     // 1 default form, 2 user form, 0 without a send sheet
  WORD addressCount;       // setting 380
  DWORD repeatPerAddress;  // one job per address
  PaperInfo firstPaper;    // the output paper of the first page
  DWORD delayedSending;    // setting 1800 = 1
};

// Application-escape state of the PDEV (in memory only). A fresh one has
// nothing asked: no override, no forced page colour.
struct PescPdev {
  DWORD gateOpen = 0;
  DWORD appPdlVersion = 0;  // PCL XL version offered to applications
  DWORD deviceFlag = 0;     // setting 4103
  DWORD colorDevice = 0;    // printer-information item 5 equals 2
  WORD lastImageId = 0;
  WORD currentImageId = 0;  // 0 none
  DWORD imageTotalSize = 0;
  DWORD imageReceived = 0;
  WORD overrides[6] = {0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF};  // 295, 264, 294, 321, 296, 16
  LONG forcedPageColor = -1;                                             // -1 none
  DWORD colorOverride = 0;                                               // colour override enabled
  DWORD applied = 0;                                                     // overrides applied to the DEVMODE
  WORD remembered[7] = {};                                               // 295, 264, 294, 321, 296, 16, 270
  void* image = nullptr;  // the direct image being gathered (job/pesc_ctl.h), or null
};

// ---------------------------------------------------------------------------
// The job-state object: everything job control works on. Each build's PDEV
// embeds one; the PDEV fills the settings and device members before
// jobCtrl_Enable, and job control owns the per-job objects below.
struct JobState {
  // The three records, one behind the other in this order.
  JobInfo jobInfo = {};
  LayoutInfo layoutInfo = {};
  PageCtrl pageCtrl = {};

  // Settings and device, filled by the PDEV (not owned by the job).
  BYTE* devmode = nullptr;               // the PDEV's whole driver DEVMODE (YNLDEVMODE_SIZE bytes)
  BYTE* printerData = nullptr;           // the PDEV's printer-data block (PD_BLOCK_SIZE bytes)
  CdddHandle* ddd = nullptr;             // the PDEV's opened device data
  HANDLE hPrinter = nullptr;             // printer handle of the PDEV
  HMODULE resourceModule = nullptr;      // resource module for texts and messages
  LPCWSTR deviceName = nullptr;          // printer (device) name
  const PrinterForm* docForm = nullptr;  // document form
  const PrinterForm* outForm = nullptr;  // output form
  XlWriter* writer = nullptr;            // the PDEV's PCL XL writer, set up on the job's sink

  // Per-job objects (created and released by job control).
  JobData* jobData = nullptr;              // output sink
  XlWriter* xlWriter = nullptr;            // PCL XL writer on the sink (job output)
  XlSink* xlSink = nullptr;                // the writer's way into the sink
  Printer* printer = nullptr;              // PCL XL printer object
  ColorConvParam* colorConv = nullptr;     // colour-conversion parameters
  ColorJudgeInfo* colorJudge = nullptr;    // colour-judging information
  ImageModule* imageModule = nullptr;      // image module
  ImageLinkAnchor* imageList = nullptr;    // deferred image list
  void* imageRotation = nullptr;           // image-rotation handle
  void* compress[2] = {nullptr, nullptr};  // compression objects
  FaxCtrlInfo faxCtrl = {};                // fax control (faxDevice set by the PDEV)
  PescPdev pesc = {};                      // application-escape state
  void* jobInfoList = nullptr;             // job-information list
  void* headerFooter = nullptr;            // header/footer block
  void* jclHeader = nullptr;               // received job-header block (JCLHeader)
  void* jobOwner = nullptr;                // job owner record
  HANDLE deviceMonitor = nullptr;          // device-management registration
  DWORD kovlJobInfo[2] = {0, 0};           // job identifier for the job header, 0

  // The DEVMODE as it was at the document-information step (job header).
  BYTE jobDevmode[YNLDEVMODE_SIZE] = {};
};
