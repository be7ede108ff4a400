// Colour judging, few-colour counting and colour conversion: what every
// colour of the rendering core passes through before it is written.
//
// Colour judging (`ColorJudge_*`, colorjudge.cpp). With automatic colour a
// page stays black and white until the first object on it is found to be in
// colour. An object is judged by the strict grey test (three equal
// components) or the vague one (components within 5 of their average, 2 from
// an average of 192 on; worked in integers as sum +- 3 x tolerance against
// 3 x min / 3 x max, which is exact). 24-bit objects are judged pixel by
// pixel; indexed objects by their palette first (an all-grey palette is grey
// without reading a pixel), then pixel by pixel through the palette. The
// first colour switches the open page to colour through job control.
// Indexes beyond the palette's count read as black: the palette is copied
// into a full table first, so no index reads past the caller's palette.
//
// Few-colour record (`fewColor_*`, fewcolor.cpp): while a page is drawn the
// distinct 24-bit colours on it are recorded up to a limit (0..15); the one
// past the limit gives counting up. White is left out in white mode 0.
// Palette colours and 3-byte pixels are recorded with byte 0 most
// significant, grey values g as g x 0x010101. The row counters take a
// palette of 2^bits entries (3-byte entries in palette mode 1, 1-byte grey
// entries in mode 0). Merging a given-up record gives the merged one up too:
// its recorded colours are not all the colours of its page.
//
// Colour conversion (`ColorConv_*`, colorconv.cpp, colorconv_ziv.cpp). At the
// job start the DEVMODE's colour settings give one `ColorConvParam`: a
// white-point and gamma transform (setting 286 = 1) or one or two ICC
// profile transforms (286 = 2; the image profile may share the text and
// graphics one), picture adjustments per object kind or common to all, and
// optionally the outside image/colour engine. Per object it chooses the steps
// (flat grey, grey adjustment, transform, BGR adjustment, black for text and
// graphics; transform, adjustment, balanced grey for images) and runs them on
// BGR pixels with the colour engine (`colour/cil.h`).
//
// - A profile that cannot be used (unreadable, malformed, a path longer than
//   the 258 bytes the engine takes in the ANSI code page) shows the ICC
//   warning once at the job start: string 1 of the resource file with the
//   path put in place of its first "%s" (a built-in text when either is
//   missing; no other format directive of the string is interpreted, and the
//   text is cut to its buffer). OK goes on without that transform, Cancel
//   fails the job start (-3 text/graphics profile, -4 image profile).
// - The image/colour engine is an outside module named by the device data
//   (module type 4, its data file type 1), joined to the driver directory
//   only when it is a plain file name (`MakeDllFullPath`). It is used only
//   when all seven `ZIV_*` entry points exist and `ZIV_LoadZIV32` gives a
//   handle; otherwise images are converted by the driver alone.
// - Engine images: source-copy images of 16, 24 or 32 bits are held back in
//   the deferred image list while they form one series (bands sharing their
//   width or their height); `ColorConv_ConvertZIVImage` lets the engine see
//   every band of the series before it converts any (`ZIV_CreateParam_Begin32`,
//   `ZIV_CreateParam32` per band, `ZIV_CreateParam_End32`, then
//   `ZIV_ColorConvert32` per band and `ZIV_DeleteParam32`). `End32`
//   answering 1 means the engine declines this series.
// - Text and graphics objects of kind grey that also want black go to black
//   in grey: a white grey byte stays white, every other becomes black.
//
// Pixels are 3 bytes blue, green, red without row padding; grey results one
// byte per pixel.
#pragma once
#include "colour/cil.h"
#include "job/job_state.h"
#include "plat/engine.h"
#include "plat/win.h"

struct PDEV;
struct ImageLinkAnchor;

// ---- Colour judging -------------------------------------------------------------------

// Judgements.
#define COLORJUDGE_COLOR 1
#define COLORJUDGE_STRICT_GRAY 2
#define COLORJUDGE_VAGUE_GRAY 3
#define COLORJUDGE_NOT_JUDGED 4

// Colour kinds of the objects judged and converted.
#define COLORCONV_KIND_BGR24 4
#define COLORCONV_KIND_INDEX 11

// One per job (zero-filled global memory): the judgement of the last object.
struct ColorJudgeInfo {
  LONG judgement;  // 0 before the first object
};

// 0, -1 without an out pointer, -2 out of memory.
INT ColorJudge_InitColorJudgeInfo(ColorJudgeInfo** info);
// Frees and clears; 0, or -1 without an out pointer (a null info is fine).
INT ColorJudge_DisposeColorJudgeInfo(ColorJudgeInfo** info);
// Judges an object and, when it is the page's first colour, switches the
// page to colour; then counts its colours into the page's record while the
// record is enabled (also when the page's colour was decided already).
// Kind 4: width x height 3-byte pixels (24 bits). Kind 11: 1, 4 or 8 bits,
// rows of (width x bits + 7) / 8 bytes, a palette of 3-byte entries.
// 0, or -1 (missing argument, another kind or depth, a failing switch or
// count).
INT ColorJudge_JudgeObjectColor(ColorJudgeInfo* info, FewColorInfo* few, PDEV* pdev, const BYTE* data,
                                LONG width, LONG height, const BYTE* palette, DWORD paletteCount,
                                DWORD colorKind, DWORD bitsPerPixel, DWORD reserved);
// The same on a job scope of its own (the spooler side has no PDEV).
INT ColorJudge_JudgeObjectColorOnJob(ColorJudgeInfo* info, FewColorInfo* few, JobState* job, const BYTE* data,
                                     LONG width, LONG height, const BYTE* palette, DWORD paletteCount,
                                     DWORD colorKind, DWORD bitsPerPixel, DWORD reserved);
// Whether a text or graphics colour is grey: 1 colour, 2 grey; -1 for
// missing arguments or data other than 24-bit kind 4. With useLast 1 a
// stored colour judgement answers 1; a stored strict grey answers 2.
INT ColorJudge_JudgeObjectColorForGrayH(ColorJudgeInfo* info, const BYTE* data, LONG width, LONG height,
                                        DWORD reserved1, DWORD reserved2, DWORD colorKind, DWORD bitsPerPixel,
                                        DWORD reserved3, DWORD useLast);
// 1 grey, 0 colour.
INT _ColoJudge_IsStrictGrayPixel(BYTE b0, BYTE b1, BYTE b2);
INT _ColoJudge_IsVagueGrayPixel(BYTE b0, BYTE b1, BYTE b2);

// ---- Few-colour record ----------------------------------------------------------------

// 0, -1 without a record or with a limit above 15.
INT fewColor_init(FewColorInfo* record, DWORD enable, DWORD limit, DWORD whiteMode);
INT fewColor_giveup(FewColorInfo* record);
// Counts the other record's colours into the record: OR of the results.
INT fewColor_margeInfo(FewColorInfo* record, const FewColorInfo* other);
// *colorArg 2 becomes count x 16 + 2 while counting is on.
INT fewColor_addColorCountBits(FewColorInfo* record, BYTE* colorArg);
// Rows of 1, 4, 8 or 24 bits (24: 3 bytes a pixel in palette mode 1, one
// grey byte in mode 0); OR of the row results; stops once counting is given
// up.
INT fewColor_countColorsInDIB(FewColorInfo* record, const BYTE* data, LONG width, LONG height, DWORD bits,
                              DWORD paletteMode, const BYTE* palette);
INT fewColor_countColorsOnPixel(FewColorInfo* record, DWORD color);
INT fewColor_countColorsInScanLine1Bit(FewColorInfo* record, DWORD pixels, const BYTE* row,
                                       const BYTE* palette, DWORD paletteMode);
INT fewColor_countColorsInScanLine4Bit(FewColorInfo* record, DWORD pixels, const BYTE* row,
                                       const BYTE* palette, DWORD paletteMode);
INT fewColor_countColorsInScanLine8Bit(FewColorInfo* record, DWORD pixels, const BYTE* row,
                                       const BYTE* palette, DWORD paletteMode);
// byteOrder 1: byte0 x 65536 + byte1 x 256 + byte2; 0: the reverse.
INT fewColor_countColorsInBmpPixelOrder(FewColorInfo* record, const BYTE* row, DWORD pixels, DWORD byteOrder,
                                        DWORD paletteMode);

// ---- Colour conversion ----------------------------------------------------------------

// Condition flags: what was built at the job start.
#define CCP_ADJ_GRAPH 0x1
#define CCP_GRAYADJ_GRAPH 0x2
#define CCP_ADJ_TEXT 0x4
#define CCP_GRAYADJ_TEXT 0x8
#define CCP_ADJ_IMAGE 0x10
#define CCP_ADJ_COMMON 0x20
#define CCP_GRAYADJ_COMMON 0x40
#define CCP_WPGM 0x80
#define CCP_PROFILE1 0x100
#define CCP_PROFILE2 0x200
#define CCP_ENGINE 0x400

// Conversion flags of a text or graphics object.
#define CCO_FLAT_GRAY 0x1
#define CCO_ADJUST 0x2
#define CCO_GRAY_ADJUST 0x4
#define CCO_WPGM 0x8
#define CCO_PROFILE1 0x10
#define CCO_BLACK 0x20
// Conversion flags of an image.
#define CCI_ADJUST 0x2
#define CCI_WPGM 0x8
#define CCI_PROFILE2 0x10
#define CCI_BALANCED_GRAY 0x20
#define CCI_ENGINE 0x100

// The image/colour engine's entry points.
typedef DWORD(WINAPI* PFN_ZIV_LoadZIV32)(LPCWSTR dataFile);
typedef INT(WINAPI* PFN_ZIV_FreeZIV32)(DWORD handle);
typedef INT(WINAPI* PFN_ZIV_CreateParam_Begin32)(DWORD handle, BYTE selector);
typedef INT(WINAPI* PFN_ZIV_CreateParam32)(DWORD handle, const BYTE* bgr, LONG width, LONG height);
typedef INT(WINAPI* PFN_ZIV_CreateParam_End32)(DWORD handle);
typedef INT(WINAPI* PFN_ZIV_DeleteParam32)(DWORD handle);
typedef INT(WINAPI* PFN_ZIV_ColorConvert32)(DWORD handle, const BYTE* bgr, BYTE* out, LONG width,
                                            LONG height);

// One per job (zero-filled global memory; the job state keeps it).
struct ColorConvParam {
  WORD conditionFlags;  // CCP_*
  WORD graphFlags;      // CCO_* of the current graphics object
  WORD textFlags;       // CCO_* of the current text object
  WORD imageFlags;      // CCI_* of the current image
  CST_Param* wpgm;      // white point and gamma transform, or NULL
  CST_Param* profile1;  // text and graphics profile transform, or NULL
  CST_Param* profile2;  // image profile transform (may be profile1), or NULL
  LCC_Param* adjGraph;  // BGR adjustments (may all point to the graphics storage)
  LCC_Param* adjText;
  LCC_Param* adjImage;
  LCC_Param* grayAdjGraph;  // grey adjustments (may both point to the graphics storage)
  LCC_Param* grayAdjText;
  DWORD engineHandle;  // from ZIV_LoadZIV32, 0 without the engine
  CST_Param cst1;
  CST_Param cst2;
  LCC_Param adjGraphStore;
  LCC_Param adjTextStore;
  LCC_Param adjImageStore;
  LCC_Param grayAdjGraphStore;
  LCC_Param grayAdjTextStore;
  HMODULE engineModule;
  PFN_ZIV_LoadZIV32 ZIV_LoadZIV32;
  PFN_ZIV_FreeZIV32 ZIV_FreeZIV32;
  PFN_ZIV_CreateParam_Begin32 ZIV_CreateParam_Begin32;
  PFN_ZIV_CreateParam32 ZIV_CreateParam32;
  PFN_ZIV_CreateParam_End32 ZIV_CreateParam_End32;
  PFN_ZIV_DeleteParam32 ZIV_DeleteParam32;
  PFN_ZIV_ColorConvert32 ZIV_ColorConvert32;
  DWORD engineSelector;  // setting 291
};

// Object kinds.
#define COLORCONV_OBJ_GRAPH 0
#define COLORCONV_OBJ_TEXT 1
#define COLORCONV_OBJ_IMAGE 2

// Device-data module types of the engine and of its data file.
#define COLORCONV_ENGINE_DLL_TYPE 4
#define COLORCONV_ENGINE_DATA_TYPE 1
// Resource string of the ICC warning (the profile's path for its "%s").
#define IDS_ICC_PROFILE_WARNING 1

// The job's parameters from the DEVMODE (settings unreadable leave their
// part out). 0; -1 missing argument; -2 out of memory; -3 / -4 the text and
// graphics / image profile cannot be used and the warning was cancelled.
// On any nonzero result *param is NULL.
INT ColorConv_CreateParam(ColorConvParam** param, LPVOID devmode, HMODULE resourceModule, HANDLE hPrinter);
// Disposes every transform once, ends the engine, frees and clears. 0, or
// -1 without an out pointer (a null param is fine).
INT ColorConv_DisposeParam(ColorConvParam** param);
// Converts a text (kind 1) or graphics (kind 0) object's width x height BGR
// pixels into `out` (which holds as many). 1 colour result (BGR), 2 grey
// result (one byte a pixel), -1 missing argument or another kind or an
// unreadable colour mode, -5 a side above 65535 or out of memory.
INT ColorConv_ConvertTextGraph(ColorConvParam* param, ColorJudgeInfo* judge, PDEV* pdev, LPVOID devmode,
                               const BYTE* src, BYTE* out, LONG width, LONG height, DWORD reserved,
                               DWORD objectKind, DWORD useLast);
// Sets the conversion flags of the next image and, with the engine, whether
// it joins the deferred list (flushing the list when a series ends). 0 or -1.
INT ColorConv_CheckConditionImage(ColorConvParam* param, ImageLinkAnchor* list, LPVOID devmode, PDEV* pdev,
                                  const BYTE* bits, LONG width, LONG height, DWORD bitsPerPixel,
                                  DWORD objectKind, DWORD rop3, DWORD reserved);
// Converts one image: kind 4 (24 bits) its width x height pixels into `out`;
// kind 11 (1, 4, 8 bits) its palette's paletteCount entries into
// `paletteOut` (blackWhite asks for grey). 1 colour, 2 grey (one byte a
// pixel or entry), -1 missing argument / kind / depth / memory, -5 a side
// above 65535.
INT ColorConv_ConvertImage(ColorConvParam* param, const BYTE* data, BYTE* out, LONG width, LONG height,
                           const BYTE* palette, BYTE* paletteOut, DWORD paletteCount, DWORD colorKind,
                           DWORD bitsPerPixel, DWORD blackWhite, DWORD reserved);
// Whether an image continues the series recorded in the list's anchor:
// 6 a new series (recorded), 7 the same series, 8 not an image for the
// engine (the record cleared; only 16-, 24- and 32-bit source copies of
// kind 2 with ROP3 0xCC are), -1 without a list.
INT _ColorConv_CheckConditionZIV(ImageLinkAnchor* list, LONG width, LONG height, DWORD bits, DWORD objectKind,
                                 DWORD rop3, DWORD recordKind);
// Converts every image of the deferred list in place (with the engine when
// the deferral bit is set and keepEngine is 1). An element's data are its
// header's width x height BGR pixels, packed. 0; -1 an element without
// data or with too little; -2 out of memory; -6 the engine failed.
INT ColorConv_ConvertZIVImage(ColorConvParam* param, ImageLinkAnchor* list, INT keepEngine);
// The parts of the parameters by slot, for the spooler side, which holds
// them in its job context: 1 the image adjustment (LCC_Param*), 2 the
// white-point and gamma transform, 3 the image profile transform
// (CST_Param*), 4 the engine's parameter handle (the DWORD as a pointer
// value), 5 to 11 the engine's entries ZIV_LoadZIV32, ZIV_FreeZIV32,
// ZIV_CreateParam_Begin32, ZIV_CreateParam32, ZIV_CreateParam_End32,
// ZIV_DeleteParam32, ZIV_ColorConvert32 (cast back to their PFN_ types).
// Null for a missing part, another slot or no parameters.
void* ColorConv_GetParamAddr(ColorConvParam* param, INT slot);
// 4 when the next image is deferred to the engine, 3 otherwise, -1 without
// parameters.
INT ColorConv_QueryImageConversionType(const ColorConvParam* param);
// 28.4 fixed-point points to integer points (arithmetic shift right by 4).
void ConvertPointfixParam(POINTL* out, const POINTFIX* in, DWORD count);
// BGR -> one grey byte a pixel: (77 R + 151 G + 28 B) / 256. May work in
// place.
void ColorToBlanceGray(const BYTE* src, BYTE* gray, DWORD width, DWORD height);
