// Declarations used only by the font code's own sources, tests and fuzzers.
#pragma once
#include "xltext_download.h"

// The TableInfo of a font file in memory (xltext_CreateTableInfo after the
// engine handed out the file).
int xltext_TableInfoFromFile(PDEV* pdev, const BYTE* file, DWORD size, const WCHAR* faceName, TableInfo* ti);
