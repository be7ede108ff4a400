// Functions of the module used only by its own sources and tests.
#pragma once
#include "selitem/selitem.h"

// The same without the choices (method, count and name only).
cdmSelectInfo* local_CreateSelectInfoExceptItemInfo(HANDLE hPrinter, CdddHandle* cddd, WORD settingId,
                                                    HINSTANCE resource, INT nameCount, const LPCWSTR* names,
                                                    LPVOID devmode, LPVOID printerData);
