// Poster crop marks and N-up frames: marks of the layout itself drawn on the
// sheet at a physical page's end, written as PCL XL through the job's
// writer and printer object.
//
// Both draw in device pixels of the sheet: the caller sets the page
// coordinate system first (the whole output sheet's imageable area for crop
// marks, the sheet itself for frames: _drawPosterTonbo and _drawNupFrame do
// both steps). The drawing forces the coordinate system to be written (the
// printer object's comparison with the cached transform is switched off for
// the time of the drawing), clips to the page, selects a black pen a quarter
// point wide (the mean of the two axes' widths, 600 dpi when the layout has
// no resolution) with round joins and caps, no brush and ROP 0xF0, draws
// each line as NewPath, SetCursor, LinePath, PaintPath with 16-bit
// coordinates, and at the end writes the identity coordinate system, restores
// the comparison and re-initialises the page's graphics state, so that the
// next page sets everything afresh.
//
// - Crop marks (pstrJob_drawPosterTonbo): a dash of 40 on and 10 off at 600
//   dpi (scaled with the resolution); on the tile's imageable area of W x H
//   pixels (axes exchanged for a landscape document), lines inset by half
//   the pen: at each corner a horizontal and a vertical line 10 mm long
//   running into the sheet, and a 10 mm line across the middle of each edge.
// - Frames (nupFrame_drawNupFrame): a solid line around each of the sheet's
//   logical pages, inset by half the pen: left edge downwards, bottom edge,
//   right edge upwards, top edge.
//
// The functions answer 0 or -1 (the OR of their steps); none lets an
// exception escape.
#pragma once
#include <cstdint>

#include "job/job_state.h"
#include "plat/win.h"

// The pen width of a quarter point per axis, device pixels (resolution 600
// when the layout has none).
LONG frame_quarterPoint(const LayoutInfo* layoutInfo, INT axis);
// Half the pen width per axis, used to inset the lines.
LONG frame_halfPen(const LayoutInfo* layoutInfo, INT axis);

INT pstr_selectTonboPen(JobState* job, LONG wx, LONG wy);
INT pstr_drawTonboLine(JobState* job, LONG x1, LONG y1, LONG x2, LONG y2);
INT pstrJob_drawPosterTonbo(JobState* job);

INT frame_SelectFramePen(JobState* job, LONG wx, LONG wy);
INT frame_drawNupFrame_Init(JobState* job, LONG* halfX, LONG* halfY, int32_t* savedControl);
INT frame_drawNupFrame_Exit(JobState* job, int32_t savedControl);
INT nupFrame_drawNupFrame(JobState* job, WORD pages);

// The physical page end's drawing steps: the coordinate system, then the
// marks or frames.
INT _drawPosterTonbo(JobState* job);
INT _drawNupFrame(JobState* job);
