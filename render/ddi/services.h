// What the DDI entry and PDEV code calls in modules of the rendering core
// that are built elsewhere, declared here until their modules are in (until
// then standins.cpp answers for them). Colour judging and conversion come
// from colorconv/colorconv.h.
#pragma once
#include "colorconv/colorconv.h"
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
