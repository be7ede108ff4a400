// Functions of the module used only by its own sources and tests.
#pragma once
#include "margins/ppmgn.h"

// pathOut (optional) receives a GlobalAlloc copy of the user key's path.
SHORT local_OpenSubkey(HANDLE hPrinter, LPCWSTR machineKeyBase, HKEY* key, LPWSTR* pathOut);
// The value name of a paper ("%u"); out holds at least 11 characters.
SHORT local_MakeValueName(WORD paperId, LPWSTR out);
// machineKeyBase + "Paper Margin" in a new global block.
SHORT local_MakeSubkeyName(LPCWSTR machineKeyBase, LPWSTR* out);
