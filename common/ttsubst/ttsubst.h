// The printer's TrueType substitution table: which device font prints in
// place of which TrueType face. A table is a sequence of pairs of terminated
// UTF-16 strings {TrueType face, device font}, ended by an empty string. It
// is stored as the chunked printer-data value "FontSubTable"; without one,
// the device data's font records give the default. Every table handed out is
// a new global block that the caller frees with ttsb_FreeTrueTypeSubstTable.
#pragma once
#include "cddd/cddd.h"
#include "plat/win.h"

// Longest pair (face and device name with their terminators, in bytes) that
// ttsb_ModifyTrueTypeSubstTable appends.
#define TTSB_MAX_APPENDED_PAIR 132

// The stored table, or when none is stored (or it is empty) the default
// table of the printer's device data; null when neither can be had.
// `reserved` has no effect.
LPWSTR ttsb_CurrentTrueTypeSubstTable(HANDLE hPrinter, DWORD reserved);
// The stored table only, or null.
LPWSTR ttsb_CurrentTrueTypeSubstTableNODEFAULT(HANDLE hPrinter, DWORD reserved);
// The default table: for every device-font record in order, each of its
// substitute TrueType faces paired with its name. Null when a font record or
// its name cannot be read, or memory runs out.
LPWSTR ttsb_DefaultTrueTypeSubstTable(CdddHandle* cddd);
// The device font paired with the face (exact comparison, first pair wins),
// pointing into the table; null when the face has no pair.
LPCWSTR ttsb_FindTrueTypeSubstTable(LPCWSTR table, LPCWSTR faceName);
// Stores the table with its final empty string as "FontSubTable"; 1 stored,
// 0 not.
BOOL ttsb_SetTrueTypeSubstTable(HANDLE hPrinter, DWORD reserved, LPCWSTR table);
// A new table with the face's device font replaced by deviceName, or its pair
// removed when deviceName is null; a face without a pair gets one appended
// (the table is copied unchanged when deviceName is null). Null for a
// missing table or face, an empty face, a pair to append longer than
// TTSB_MAX_APPENDED_PAIR bytes, or no memory. The old table is left alone.
LPWSTR ttsb_ModifyTrueTypeSubstTable(LPCWSTR table, LPCWSTR faceName, LPCWSTR deviceName);
// Frees a table (null is accepted).
void ttsb_FreeTrueTypeSubstTable(LPVOID table);
// After a driver upgrade: 1 when the printer already has a stored table
// (left as it is) or the default table was stored; 0 otherwise.
BOOL UpgradeTrueTypeSubstTable(HANDLE hPrinter, DWORD reserved, CdddHandle* cddd);
