// The application escapes 4209-4212: what applications that know this
// driver ask of it through DrvEscape (escape.h routes them here).
//
// - 4209, the gate (`pesc_ctlfc_PrivateGate`): {u32 size 8, u16
//   sub-function, u16 function}. 1 opens and 2 closes the gate; 3 writes the
//   function's row of the table below into an 18-byte answer {u32 size, u16
//   escape, u32 flags, u32 second, u32 third}; 0x6585 writes the driver's
//   identification "QMPE" (Q in the most significant byte) whether the gate
//   is open or not.
// - 4210, a direct JPEG image (`pesc_ctlfc_DirectBlt`), passed into the page
//   without being decoded; 4211, the page colour mode
//   (`pesc_ctlfc_SetPageColorMode`, u16 4609-4613); 4212, layout overrides
//   (`pesc_ctlfc_Layout`, {u32 size 8, u16 code, u16 value}, answer one u16:
//   get/force duplex, get/force pages per sheet). These work only while the
//   gate is open and the function is offered; their query (QUERYESCSUPPORT)
//   answers the gate state (1 open, 0 shut, -1 without a PDEV).
// - Answers: 1 done (DirectBlt: the image identifier), 0 function not
//   enabled, -1 bad argument, -2 unknown sub-function, -3 unknown function
//   or code, -4 bad size or missing data, -5 bad value, -6 not allowed now.
// - The function table (`PDL_pesc_getFuncInfo`) depends on the PCL XL
//   version offered to applications (2.0.0 or 2.1.0): the direct image and
//   the page colour mode need 2.1.0 for their full flags, the page colour
//   mode a colour device, the layout's duplex flags the device flag of
//   setting 4103; setting 1333 hides the direct image.
//
// The direct image block comes from the application and is read only inside
// the size it arrived with (and its own size field, which may not claim
// more): every record an offset names must lie whole inside the block, the
// part's JPEG bytes too, and the part must fit in the image's declared total
// (at most PESC_IMAGE_MAX bytes) before a byte of it is taken. The JPEG data
// are not decoded; only the marker segments up to the frame header of the
// first part are walked for its component count, inside the part's bytes.
// The parts are gathered (job/pesc_ctl.h) and the whole image is written when
// its last part has come: ROP 0xCC, grey for one component and sRGB
// otherwise, turned by the part's rotation, clipped to its rectangle or the
// printable area, one JPEG ReadImage of the total size. An image that had a
// part larger than PESC_PART_WRITTEN_MAX bytes is accepted part by part but
// not written. Each accepted part makes an undecided page colour and gives
// up the page's few-colour counting.
//
// Shared and per-build: pesc.cpp is the one implementation; what differs
// between the builds is behind four functions, ombrgr's in
// pesc_usermode.cpp and the kernel build's in kernel/km_pesc.cpp: the images
// held back before a direct image (ombrgr's deferred images; the kernel's
// open image link, closed for a first part), the clip (each build's clip
// state), the printable size (float or FLOATOBJ arithmetic) and what a
// written part does to the page colour (ombrgr only).
#pragma once
#include "job/pesc_ctl.h"
#include "pdev.h"

inline constexpr WORD PESC_FUNC_GATE = 0x1101;
inline constexpr WORD PESC_FUNC_DIRECTBLT = 0x1102;
inline constexpr WORD PESC_FUNC_PAGECOLOR = 0x1103;
inline constexpr WORD PESC_FUNC_LAYOUT = 0x1104;
inline constexpr DWORD PESC_IDENTIFICATION = 0x514D5045;  // "QMPE"
inline constexpr DWORD PESC_SRCCOPY = 0xCC0020;

// A row of the function table.
struct PescFuncInfo {
  WORD function;
  WORD escape;
  DWORD version;  // lowest PCL XL version, packed as in JobInfo
  DWORD flags;
  DWORD second;
  DWORD third;
};

// Size of the gate's answer to sub-function 3 (u32, u16, u32, u32, u32).
inline constexpr DWORD PESC_FUNCINFO_ANSWER_SIZE = 18;

// The records of a direct-image block, and their sizes.
inline constexpr DWORD PESC_PART_HEADER_END = 40;  // u32 block size + 36-byte part header
inline constexpr DWORD PESC_IMAGE_INFO_SIZE = 32;
inline constexpr DWORD PESC_BITMAP_INFO_SIZE = 20;  // up to the compression field
inline constexpr DWORD PESC_CLIP_SIZE = 8;

// One part of a direct image as read from its block.
struct PescPart {
  DWORD imageTotal;
  DWORD partOffset;
  DWORD partSize;
  WORD imageId;
  WORD rotation;
  SHORT x;
  SHORT y;
  WORD destWidth;
  WORD destHeight;
  WORD srcWidth;
  WORD srcHeight;
  const BYTE* jpeg;  // partSize bytes inside the block
  DWORD components;  // of the first part's frame header; 0 for a later part
  WORD hasClip;
  SHORT clip[4];
};

// The escapes (DrvEscape's handlers).
INT pesc_ctlfc_PrivateGate(PDEV* pdev, ULONG cjIn, PVOID pvIn, ULONG cjOut, PVOID pvOut);
INT pesc_ctlfc_DirectBlt(PDEV* pdev, ULONG cjIn, PVOID pvIn, ULONG cjOut, PVOID pvOut, BOOL query);
INT pesc_ctlfc_SetPageColorMode(PDEV* pdev, ULONG cjIn, PVOID pvIn, ULONG cjOut, PVOID pvOut, BOOL query);
INT pesc_ctlfc_Layout(PDEV* pdev, ULONG cjIn, PVOID pvIn, ULONG cjOut, PVOID pvOut, BOOL query);

// ---- per build -----------------------------------------------------------------

// Before the part at `partOffset` of a direct image is written: 1, or 0 when
// what must come first cannot be written.
INT PDL_pesc_outputZIVImage(PDEV* pdev, DWORD partOffset);
// Clips to the rectangle of `clip` (a DC_RECT clip object).
BOOL pesc_DoClip(PDEV* pdev, CLIPOBJ* clip);
// The page's printable size in device pixels, each side one more than the
// imageable area's extent.
SIZEL pesc_PrintableSize(PDEV* pdev);
// After a part was accepted; `colour` is IsColorJpeg of the part (1 for the
// first part of an image of more than one component).
void pesc_AfterDirectPart(PDEV* pdev, INT colour);

// The gate state for a query: 1 open, 0 shut, -1 without a PDEV.
INT pescd_QueryFunction(PDEV* pdev);
// 0 with the function's row copied to `row` (when given), -1 when the
// function is not offered.
INT PDL_pesc_getFuncInfo(PDEV* pdev, WORD function, PescFuncInfo* row);
// The gate is open and the function offered.
BOOL checkFuncIDEnable(PDEV* pdev, WORD function);
// The record of `need` bytes at `offset` in a block of `blockSize` bytes;
// null for a missing block, an offset of 0 or a record that does not lie
// whole inside the block.
const BYTE* pesc_CulcBltPtr(const BYTE* block, DWORD offset, DWORD blockSize, DWORD need);

// Reads and checks a direct-image block of `size` bytes: 1 with `part`
// filled; 0 for a raster operation other than SRCCOPY; -4 for a record or
// the JPEG bytes outside the block; -5 for reserved words that are not 0, a
// source size other than the bitmap header's or a rotation other than 0,
// 90, 180 and 270; -1 for a compression other than JPEG or a first part
// whose JPEG header cannot be walked to its frame header.
INT pesc_readDirectBltPart(const BYTE* block, DWORD size, PescPart* part);

// Walks the JPEG marker segments of `size` bytes to the frame header: 0
// with its component count; -1 for data that end first or a marker without
// 0xFF; 1 when the image ends (end of image, a second start of image) before
// a frame header.
INT jpeg_GetParam(const BYTE* data, DWORD* components, DWORD size);
// The offset of the next 0xFF followed by a non-zero byte at or after
// `from`, or -1.
LONG jpeg_GetNextFFOffset(const BYTE* data, DWORD from, DWORD size);
// 1 for the first part of a valid JPEG image whose frame header has more
// than one component.
INT IsColorJpeg(const PescPart* part);
