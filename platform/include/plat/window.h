// Windows of the simulated desktop. Nothing is drawn: a window is a handle
// with a parent and the module instance that made it. Tests make and destroy
// them through plat/control.h (plat_CreateWindow, plat_DestroyWindow).
#pragma once
#include "plat/types.h"

#ifndef ERROR_INVALID_WINDOW_HANDLE
#define ERROR_INVALID_WINDOW_HANDLE 1400L
#endif

// GetWindowLongW indices.
#define GWL_HINSTANCE (-6)

// GetAncestor flags. The stand-in has no owned windows, so the root owner is
// the root.
#define GA_PARENT 1
#define GA_ROOT 2
#define GA_ROOTOWNER 3

// TRUE while the handle names a window that has not been destroyed.
PLATAPI BOOL WINAPI IsWindow(HWND window);
// The parent (GA_PARENT) or the top-level window the window belongs to
// (GA_ROOT, GA_ROOTOWNER; a top-level window is its own root); null for a
// handle that names no window or for another flag.
PLATAPI HWND WINAPI GetAncestor(HWND window, UINT flags);
// GWL_HINSTANCE: the window's module instance as a 32-bit value. 0 with
// ERROR_INVALID_WINDOW_HANDLE for a handle that names no window, 0 with
// ERROR_INVALID_PARAMETER for any other index.
PLATAPI LONG WINAPI GetWindowLongW(HWND window, int index);
// The active window: the one tests made active with plat_SetActiveWindow
// while it still exists; null otherwise (nothing is active on a headless
// desktop).
PLATAPI HWND WINAPI GetActiveWindow(void);
