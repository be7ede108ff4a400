// Functions of the module used only by its own sources and tests.
#pragma once
#include "nondev/nondev.h"

// The stored list of an in-memory list (oldest entry first) as a new global
// block and its size; FALSE when memory runs out or an entry is missing.
BOOL local_ConvFaxDataListToArray(const FaxDataList* list, BYTE** out, DWORD* size);
// Adds the entries of a stored list to the in-memory list, oldest first.
BOOL local_ConvFaxDataArrayToList(const BYTE* faxList, DWORD size, FaxDataList* list);
