// The printer's TrueType substitution table: which device font prints in
// place of which TrueType face. A table is a sequence of pairs of terminated
// UTF-16 strings {TrueType face, device font}, ended by an empty string. It
// is stored as the chunked printer-data value "FontSubTable"; without one,
// the device data's font records give the default. Every table handed out is
// a new global block that the caller frees with ttsb_FreeTrueTypeSubstTable.
//
// ---- TrueType substitution, watermark placement, binding edge, direct-fax list ----
// - `common/ttsubst/`: the TrueType substitution table, pairs of terminated
//   UTF-16 names {face, device font} ended by an empty string, in new global
//   blocks (`ttsb_FreeTrueTypeSubstTable`). Stored as the chunked printer-data
//   value "FontSubTable" (kind 0) with its final empty string; a stored value
//   of length 0 counts as none and the device data's default is built instead
//   (category-11 records in order, each substitute with the record's name, in
//   a buffer of 1279 bytes growing by 1280). Stored bytes are not trusted to
//   end: the copy handed out is padded with empty strings. An appended pair is
//   at most 132 bytes; a longer one is refused. `UpgradeTrueTypeSubstTable`
//   stores the default only when no table is stored.
// - `common/watermark/`: `wml_create_wmc` places a box rotated by a whole
//   number of degrees (32-bit float trigonometry) once at an aligned position
//   or as tiles of its bounding box (counts at most 0xFFFF each and 2^27 - 1 in
//   all; a box without extent gives 0 tiles); `wml_transPos` maps a box point
//   for one copy (an aligned placement has copy 0 only).
// - `common/settings/transedge.cpp`: besides the forward translation, the
//   reverse one (`TransEdge_TranslateOtherToPos`, `..._OtherToMargin`), on the
//   same two tables with the inverse row re-mapping; forward after reverse
//   gives the code back in every orientation and binding side.
// - `common/regfile/`: the per-user list of temporary direct-fax files
//   (`DFaxInfo_<n>` REG_BINARY entries of 532 bytes: path, top-level window,
//   its instance). An entry lives while its file exists and its window still
//   reports the recorded instance. The list is writable by the user, so
//   cleaning deletes a file only when it is one of the driver's own: directly
//   in the temporary folder and named "QMF", 1-4 hexadecimal digits, ".tmp";
//   any other path only loses its entry. Entries are read with their own size.
// - `plat/window.h`: `IsWindow`, `GetAncestor`, `GetWindowLongW`
//   (`GWL_HINSTANCE`) over windows that tests make with `plat_CreateWindow` and
//   `plat_DestroyWindow` (children go with their parent; freed handles are
//   reused lowest first, as on a desktop).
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
