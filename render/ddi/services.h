// What the DDI entry and PDEV code calls in modules of the rendering core
// that are built elsewhere (colour judging and conversion, deferred images),
// declared here until their modules are in. Until then standins.cpp answers
// for them.
#pragma once
#include "job/job_ctrl.h"
#include "pdev.h"

// Device fonts (render/font/devfont.h; the PDEV code that both builds share
// calls them, and the kernel build answers them with stand-ins of its own).
BOOL EnableDriverDeviceFonts(void);
void DisableDriverDeviceFonts(void);
INT EnablePDEVDeviceFonts(PDEV* pdev);
// The 0-based position of the device font with that ID, -1 when none has it.
INT FontID2FontIndex(PDEV* pdev, DWORD fontId);

// Document calls: the fax settings of the non-device data, source to target
// (document.cpp).
void copyFAXDATA(LPVOID targetDevmode, LPVOID sourceDevmode);

// Colour judging: 0, or non-zero when the colours are refused. Colour kind 4
// is width x height 3-byte pixels.
INT ColorJudge_JudgeObjectColor(void* info, FewColorInfo* pageInfo, PDEV* pdev, const BYTE* data, LONG width,
                                LONG height, const BYTE* palette, DWORD paletteCount, DWORD colourKind,
                                DWORD bitsPerPixel, DWORD reserved);
// Converts width x height BGR pixels of a text (object kind 1) or graphics
// (0) object into `out`: 1 colour (3 bytes a pixel), 2 grey (1 byte a
// pixel), negative on failure.
INT ColorConv_ConvertTextGraph(void* param, void* judge, PDEV* pdev, LPVOID devmode, const BYTE* source,
                               BYTE* out, LONG width, LONG height, DWORD reserved, DWORD objectKind,
                               DWORD useLast);
// Writes the images held back for the page; keepEngine 1 keeps the image
// engine in use. 0 or -1.
INT Image_OutputZIVImage(PDEV* pdev, INT keepEngine);
