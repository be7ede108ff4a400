// What the DDI entry and PDEV code calls in modules of the rendering core
// that are built elsewhere (device fonts, the clip state of the graphics
// code, deferred images), declared here until their modules are in. Until then standins.cpp answers for them.
#pragma once
#include "job/job_ctrl.h"
#include "pdev.h"

// Device fonts.
BOOL EnableDriverDeviceFonts(void);
void DisableDriverDeviceFonts(void);
INT EnablePDEVDeviceFonts(PDEV* pdev);
// The 0-based position of the device font with that ID, -1 when none has it.
INT FontID2FontIndex(PDEV* pdev, DWORD fontId);

// Document calls: the fax settings of the non-device data, source to target
// (document.cpp).
void copyFAXDATA(LPVOID targetDevmode, LPVOID sourceDevmode);

// The clip state of the graphics code, reset at every page start.
void Graph_vInitClipCgs(PDEV* pdev);
// Writes the images held back for the page; keepEngine 1 keeps the image
// engine in use. 0 or -1.
INT Image_OutputZIVImage(PDEV* pdev, INT keepEngine);
