// What the DDI entry and PDEV code calls in modules of the rendering core
// that are built elsewhere (colour judging and conversion),
// declared here until their modules are in. Until then standins.cpp answers
// for them.
#pragma once
#include "job/job_ctrl.h"
#include "pdev.h"

struct ImageLinkAnchor;  // the deferred image list (render/image)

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
// Sets the conversion flags of the next image; 0 or -1.
INT ColorConv_CheckConditionImage(void* param, ImageLinkAnchor* list, LPVOID devmode, PDEV* pdev,
                                  const BYTE* bits, LONG width, LONG height, DWORD bitsPerPixel,
                                  INT objectKind, BYTE rop3, DWORD reserved);
// Converts an image (colour kind 4: width x height BGR pixels; 11: the
// palette's entries): 1 colour, 2 grey (one byte a pixel or entry),
// negative on failure.
INT ColorConv_ConvertImage(void* param, const BYTE* data, BYTE* out, DWORD width, DWORD height,
                           const BYTE* palette, BYTE* paletteOut, DWORD paletteCount, BYTE colourKind,
                           BYTE bitsPerPixel, BOOL blackAndWhite, DWORD reserved);
// Converts every image of the deferred list; 0 or negative.
INT ColorConv_ConvertZIVImage(void* param, ImageLinkAnchor* list, INT keepEngine);
// 4 when the next image is deferred to the image/colour engine, 3
// otherwise, -1 without parameters.
INT ColorConv_QueryImageConversionType(void* param);
