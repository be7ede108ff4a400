// Page matrices: the page coordinate system of each logical page.
//
// Drawing calls arrive in device pixels of the logical page's imageable
// area (the surface). A page matrix maps them to device pixels of the output
// sheet (y downward from its top-left corner): the job's LayoutInfo becomes
// the layout record (PageInfoStruct, page_layout.h), the layout gives the
// page's matrix on the sheet in y-upward coordinates (comm_Page_Layout), and
// the device matrix wraps it:
//   T x O x M x S
// T moves the surface origin to the logical page's imageable origin, O turns
// the logical page's y upward, M is the layout, S turns the sheet's y
// downward again.
//
// Lengths of LayoutInfo are in 0.1 mm (dmm) and become device pixels at the
// job's resolutions (LayoutInfo 124 and 126). The functions answer 0, or -1
// for missing or out-of-range arguments; composite steps answer the OR of
// their steps and write their output only when every step succeeded. The
// page-level functions take the PDEV's job state.
#pragma once
#include "job/job_state.h"
#include "job/page_layout.h"
#include "plat/win.h"
#include "ynlxform.h"

// Axis arguments of the conversions.
inline constexpr INT PAGEMAT_AXIS_X = 1;
inline constexpr INT PAGEMAT_AXIS_Y = 2;

// out = value x resolution / 254 in single precision, with the x resolution
// for axis 1 and the y resolution otherwise; out stays unchanged when that
// resolution is 0.
INT FLOATOBJ_set_dmm2device(const LayoutInfo* layoutInfo, FLOAT* out, LONG value, INT axis);
// The conversion as a float (0 on failure) and truncated to an integer
// (saturated at the 32-bit range).
FLOAT f_dmm2dev(const LayoutInfo* layoutInfo, LONG value, INT axis);
LONG l_dmm2dev(const LayoutInfo* layoutInfo, LONG value, INT axis);

// The identity.
INT pagemat_setBaseMatrix(ynlxform* matrix);
// out = matrix x {-1, 0, 0, -1, width, height} with the sheet's size
// converted to pixels: a half turn of a sheet of that size.
INT _rotetePaper180(const LayoutInfo* layoutInfo, ynlxform* out, const ynlxform* matrix, LONG widthDmm,
                    LONG heightDmm);

// The layout record of a LayoutInfo (lengths in pixels).
INT _setPageInfoStruct(PageInfoStruct* info, const LayoutInfo* layoutInfo);
INT pagemat_setPageInfoStruct(PageInfoStruct* info, const LayoutInfo* layoutInfo);
// S: the sheet's y turned downward.
INT _setDeviceMatrix(ynlxform* out, const PageInfoStruct* info);
// T x O x layout x S for a layout record.
INT _culcDeviceMatrix(ynlxform* out, const PageInfoStruct* info, const ynlxform* layout);
// The same with explicit values, for the booklet layout: the logical
// page's height, the shift to its imageable origin and the output sheet's
// height; the third and fourth arguments are not used.
INT layout_culcDeviceMatrix(const ynlxform* source, ynlxform* out, const void* unused1, const void* unused2,
                            const FLOAT* logicalHeight, const FLOAT* shiftX, const FLOAT* shiftY,
                            const FLOAT* outputHeight);

// The device matrix of logical page `index` (0..31) on sheet side `side`
// (0 front, 1 back); -1 and nothing written for another index or side.
INT _setPageMatrix_byLayoutInfo(ynlxform* out, const LayoutInfo* layoutInfo, INT index, INT side);
INT pagemat_setPageMatrix_byLayoutInfo(ynlxform* out, const LayoutInfo* layoutInfo, INT index, INT side);
// The logical page's area on the sheet (left, top, right, bottom in pixels,
// y downward) as the layout reports it, each value truncated.
INT _setLogPageArea_byLayoutInfo(LONG* area, const LayoutInfo* layoutInfo, INT index, INT side);

// The current logical page (index: the logical pages already on the sheet
// side; side: the side in use) of the job.
INT pagemat_setPageMatrix_current(JobState* job, ynlxform* out);
INT pagemat_setLogPageArea_current(JobState* job, LONG* area, INT index);
// Drawing on the whole output sheet, shifted by (x, y) device pixels, with
// the sheet turned or not; for the current logical page and side.
INT pagemat_setPageMatrix_outputPaper(JobState* job, ynlxform* out, LONG x, LONG y, BOOL turned);
// Drawing the N-up frames on the sheet.
INT pagemat_setPageMatrix_NupFrame(JobState* job, ynlxform* out);
// Drawing a stamp on the physical sheet (first page, current side), turned
// by half a turn where the booklet or the half-turn rule asks for it.
INT pagemat_setPageMatrix_phsycalStamppPaper(JobState* job, ynlxform* out, LONG x, LONG y, BOOL turned);
// 1 when the output sheet is landscape, 0 when portrait; 1 without a job.
INT pagemat_getOutputPaperOrient(JobState* job);
