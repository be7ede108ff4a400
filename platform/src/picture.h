// Pictures of windows: a window and its children drawn into one surface.
// The stand-in draws the standard controls itself; owner-drawn controls
// draw through their parent's WM_DRAWITEM and subclassed controls (and
// windows of classes the stand-in does not know) through their own
// WM_ERASEBKGND and WM_PAINT, with device contexts onto the picture.
#pragma once
#include <vector>

#include "plat/types.h"
#include "surface.h"

namespace plat {

// Where a window's device context draws while its picture is made: the
// picture, the window's client origin in it, its client size and the part
// of the picture it may touch.
struct PictureTarget {
  Surface* surface = nullptr;
  POINT origin{0, 0};
  SIZE size{0, 0};
  RECT clip{0, 0, 0, 0};
  HWND window = nullptr;  // whose text is cut when it leaves `clip`
  bool rows = false;      // a list's line: cut only when it leaves it sideways
};
// The target of a window whose picture is being made; false otherwise.
bool picture_TargetOf(HWND window, PictureTarget& out);

// Text drawn for a window that does not fit the room it is drawn in: the
// window is noted as showing its text cut (plat_DumpWindow's `clipped`).
void picture_NoteClipped(HWND window);
// Whether text of `width` pixels, from `left`, and of the cell rows `top`
// to `bottom` leaves the room `room` (picture coordinates); with `sideways`
// only leaving it to the left or right counts.
bool picture_Leaves(const RECT& room, int left, int width, int top, int bottom, bool sideways = false);
// The windows of `window`'s picture whose text is cut: the picture drawn
// into a scratch surface, its text measured.
std::vector<HWND> picture_Clipped(HWND window);

// A display device context drawing into `t` (gdi_surface.cpp); released
// with ReleaseDC.
HDC picture_OpenDc(const PictureTarget& t, HWND window);

// Tells the shown hook (plat_SetShownHook) that a window shows.
void picture_Shown(HWND window);

// The whole window (its rectangle's size) and its visible children.
bool picture_Draw(HWND window, Surface& out);

}  // namespace plat
