// Printer-info reading shared inside the reader.
#pragma once
#include "ddd/ddd.h"

namespace ddd_printerinfo_internal {

// Text element `index` of a printer-info item; resource references are
// looked up only when allowLookup (the library names themselves are plain).
WORD orderedString(DddFile* file, DWORD item, DWORD index, BOOL allowLookup, LPWSTR* text);

}  // namespace ddd_printerinfo_internal
