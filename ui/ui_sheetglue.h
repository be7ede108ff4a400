// The printer-interface DLL's glue around the property sheets: the UI
// context of a sheet (its root table with the sheet's UiData) and its end.
#pragma once
#include "plat/win.h"
#include "ui_data.h"

// Releases a sheet's context: closes its device data, frees the printer
// name copy, page handles, driver-key path and port name, the whole-settings
// check result, the background bitmaps, the tray tooltip record, the page
// titles and the UiData, then the root table. Null is ignored.
void destroyUiLParam(LParamTbl* table);
