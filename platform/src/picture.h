// Pictures of windows: a window and its children drawn into one surface.
// The stand-in draws the standard controls itself; owner-drawn controls
// draw through their parent's WM_DRAWITEM and subclassed controls (and
// windows of classes the stand-in does not know) through their own
// WM_ERASEBKGND and WM_PAINT, with device contexts onto the picture.
#pragma once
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
};
// The target of a window whose picture is being made; false otherwise.
bool picture_TargetOf(HWND window, PictureTarget& out);

// A display device context drawing into `t` (gdi_surface.cpp); released
// with ReleaseDC.
HDC picture_OpenDc(const PictureTarget& t, HWND window);

// Tells the shown hook (plat_SetShownHook) that a window shows.
void picture_Shown(HWND window);

// The whole window (its rectangle's size) and its visible children.
bool picture_Draw(HWND window, Surface& out);

}  // namespace plat
