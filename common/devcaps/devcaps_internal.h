// Functions of the module used only by its own sources and tests.
#pragma once
#include "devcaps/devcaps.h"

// The paper list: one entry per choice of the paper setting, in item order.
// With a null list only the count. The count, or -1 when the paper setting
// has no choice or a read fails.
INT local_GetDDDPaperInfo(HANDLE hPrinter, CdddHandle* cddd, LPVOID printerData, DevCapPaper* list);
// The usable trays (choices of setting 13 that the current settings neither
// disable nor hide). The count, or -1.
INT local_GetDDDBinInfo(HANDLE hPrinter, CdddHandle* cddd, LPVOID devmode, LPVOID printerData,
                        DevCapBin* list);
