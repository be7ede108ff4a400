// Job control's side of the page store and the stored-page output.
//
// Pages that a mode must hold back (poster, booklet, automatic colour,
// store-all for driver collation and reverse order, form registration) are
// stored through the sink's page store (render/output/pagestore.h): the
// page's PCL XL bytes as the writer produced them, with the page start, end,
// close and transform recorded as command blocks where the mode decides
// their final form only when the page is written out. The writer's page
// operations go through the jobOutput_redirect_* routing, which either
// writes them (_spoolout_*) or records them.
//
// A stored page is written back by _output_aStoredPage: its bytes are copied
// to the sink's current direction and each command block is either skipped
// or written in its final form (replacement flags: 0x1 page start, 0x2 page
// end, 0x4 page close, 0x8 page transform, multiplied by a placement matrix).
//
// Form registration writes the job's first page into a form file under the
// form folder; form use jobs embed that file as the stream "MACRO" and
// execute it on every page. Form names come from the settings and are
// refused when they could leave the form folder (a colon in the file part,
// a ".." component, a second "\\", an absolute path outside the form folder)
// or name a link.
//
// Every function answers 0 or -1 unless stated; -1 for a missing job state.
#pragma once
#include <cstddef>

#include "job/job_state.h"
#include "ynlxform.h"

// Parameters of a stored page start (command block kind 0), 52 bytes.
struct StoredStartPageParams {
  BYTE colorArg;          // 0: colour-mode argument (high nibble: colour count)
  BYTE inputBin;          // 1: PCL XL media source
  BYTE mediaSize;         // 2: 81 = custom size
  BYTE reserved3;         // 3
  FLOAT customWidth;      // 4: millimetres
  FLOAT customHeight;     // 8
  PaperInfo outputPaper;  // 12
  SHORT tray;             // 44: the page's media source (PageCtrl.tray)
  SHORT reserved46;       // 46
  LONG pageKind;          // 48: 2 normal, 1 charged blank, 0 uncharged blank
};
static_assert(sizeof(StoredStartPageParams) == 52);
static_assert(offsetof(StoredStartPageParams, customWidth) == 4 &&
              offsetof(StoredStartPageParams, outputPaper) == 12 &&
              offsetof(StoredStartPageParams, tray) == 44 && offsetof(StoredStartPageParams, pageKind) == 48);

// What the store keeps of each stored page, 116 bytes.
struct StoredPageInfo {
  PaperInfo paper;        // 0: the page's input paper
  DWORD orientation;      // 32
  FewColorInfo fewColor;  // 36: at the page's end
  DWORD colorState;       // 112: 0 undecided, 1 monochrome, 2 colour
};
static_assert(sizeof(StoredPageInfo) == 116);
static_assert(offsetof(StoredPageInfo, fewColor) == 36 && offsetof(StoredPageInfo, colorState) == 112);

// Replacement flags of a stored-page output.
inline constexpr DWORD REPLACE_STARTPAGE = 0x1;
inline constexpr DWORD REPLACE_SHOWPAGE = 0x2;
inline constexpr DWORD REPLACE_ENDPAGE = 0x4;
inline constexpr DWORD REPLACE_SETCOORDINATE = 0x8;

inline constexpr WORD STORED_NO_OVERRIDE = 0xFFFF;  // keep the stored input bin
inline constexpr LONG STORED_NO_OTHER_PAGE = -1;

// ---- Storing ---------------------------------------------------------------------
// A store from `firstPage` (document information set, no store in use).
INT jobOutput_pageStoring_init(JobState* job, WORD firstPage, WORD step);
// Starts storing `page` with `mode`, a non-empty subset of 0x3E; the page's
// colour state (0-2) and few-colour record (limit 0-15) are set.
INT jobOutput_pageStoring_start(JobState* job, WORD page, DWORD colorState, DWORD mode, DWORD fewEnable,
                                DWORD fewLimit, DWORD fewExtra);
// Ends the page being stored, keeping its colour facts; 0 when none is.
INT jobOutput_pageStoring_stop(JobState* job, WORD page);
// Ends the store; -1 while a page is being stored, 0 when none is in use.
INT jobOutput_pageStoring_dispose(JobState* job);
INT jobOutput_pageStoring_setPaperInfo(JobState* job, const PaperInfo* paper, DWORD orientation, WORD page);
INT jobOutput_pageStoring_getPaperInfo(JobState* job, PaperInfo* paper, DWORD* orientation, WORD page);
INT _pageStoring_setColorInfo(JobState* job, DWORD colorState, const FewColorInfo* fewColor, WORD page);
INT _pageStoring_getColorInfo(JobState* job, DWORD* colorState, FewColorInfo* fewColor, WORD page);

// ---- Page operations as written for the printer ------------------------------------
INT _spoolout_startpage(JobState* job, INT colorArg, INT inputBin, INT mediaSize, FLOAT customWidth,
                        FLOAT customLength);
INT _spoolout_showpage(JobState* job);
INT _spoolout_endpage(JobState* job);
INT _spoolout_setcoordinate(JobState* job, const ynlxform* matrix);
INT _spoolout_renew_setcoordinate(JobState* job, const ynlxform* matrix);

// ---- Stored-page output --------------------------------------------------------------
INT _output_aStoredPage(JobState* job, WORD page, DWORD flags, INT colorArg, const ynlxform* placement,
                        WORD binOverride);
// The page written with the colour argument of its stored colour, merged
// with `otherPage` (or STORED_NO_OTHER_PAGE); a fixed `jobColorMode` (1, 2)
// gives the argument 3 (no marker).
INT jobOutput_output_aStoredPage_withOtherPageColor(JobState* job, WORD page, DWORD flags,
                                                    const ynlxform* placement, LONG otherPage,
                                                    DWORD jobColorMode, WORD binOverride);
struct CmdBlockHeader;
INT _replace_cmdblock_startpage(JobState* job, const CmdBlockHeader* header, DWORD flags, INT colorArg,
                                WORD binOverride);
INT _replace_cmdblock_showpage(JobState* job, const CmdBlockHeader* header, DWORD flags);
INT _replace_cmdblock_endpage(JobState* job, const CmdBlockHeader* header, DWORD flags);
INT _replace_cmdblock_setcoordinate(JobState* job, const CmdBlockHeader* header, DWORD flags,
                                    const ynlxform* placement);
INT _get_margedColorModeArg(JobState* job, LONG page, LONG otherPage, DWORD jobColorMode, INT* colorArg);
// The matrix product: `first` applied, then `second`.
void _concat_ynlXform(ynlxform* out, const ynlxform* first, const ynlxform* second);

// ---- Modes -------------------------------------------------------------------------
INT _storeAllPage_start(JobState* job);
INT jobOutput_flushCurrentPage_forColors(JobState* job);
INT _outputStoredPage_forPosterWithPage(JobState* job, WORD page);
INT _outputStoredPage_forBooklet(JobState* job);
INT _outputStoredPage_forBookletWithPage(JobState* job, WORD first, WORD last);
INT _outputStoredPage_allPage(JobState* job);

// ---- Automatic colour: the rendering core's questions --------------------------------
// 0 only while a page is open and its colour is undecided, else 1.
INT jobOutput_isFixedAutoColorMode(JobState* job);
// 1 while the open page is undecided and vague automatic colour is off.
INT jobOutput_isFixedVagueAutoColor(JobState* job);
// Decides the open, undecided page as colour; -1 when none is open or it is decided.
INT jobOutput_setColorModeToColor(JobState* job);

// ---- Form files ------------------------------------------------------------------------
INT jobOutput_changeSpool_forFormRegister(JobState* job);
INT jobOutput_stopSpool_forFormRegister(JobState* job);
// Creates the folders of `path` level by level: 0, or the answer of the
// warning at the first failure (0xFFFF go on without the file, 0xFFFE fail).
INT _CreateFormDirectory(HINSTANCE instance, LPCWSTR path);
INT _CreateDirectoryForForm(HINSTANCE instance, LPCWSTR path);
INT _FormWarningMsg(HINSTANCE instance, LPCWSTR text, LPCWSTR caption);
// The full form-file name of a setting-1829 name (folder, short path, ".kvf")
// into `out` (MAX_PATH); 0, or -1 when the name is refused. With `create` the
// folder is created: 0xFFFF / 0xFFFE are the warning's answers.
INT _formFile_makeName(JobState* job, LPCWSTR name, LPWSTR out, BOOL forUse, BOOL create);
// Form use at a page start: the stream "MACRO" embedded on the first page
// (before the page start) when `embed` is set; after the page start the
// overlay is executed when `overlay` is set and the file has data.
INT _formUse_embed(JobState* job);
INT _formUse_overlay(JobState* job);

inline constexpr WORD STORED_INFO_SIZE = sizeof(StoredPageInfo);
inline constexpr UINT IDS_FORM_NAME_REFUSED = 2;
