// Setting reads and engine steps shared by the colour-conversion sources.
#pragma once
#include "colorconv/colorconv.h"

namespace colorconv {

// The effective value of a setting widened with its sign; false when it
// cannot be read.
bool readSetting(LPVOID devmode, LPVOID printerData, WORD id, LONG& value);
// The text of a text setting, or NULL when it cannot be read.
LPCWSTR readText(LPVOID devmode, LPVOID printerData, WORD id);

// Loads the engine named by the device data of the printer; a missing
// module, entry point or data file leaves the handle 0.
void loadEngine(ColorConvParam* param, HANDLE hPrinter);
// Ends the engine and frees its module.
void unloadEngine(ColorConvParam* param);

}  // namespace colorconv
