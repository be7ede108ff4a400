// Setting value access for all driver code: one read and one write by
// setting identifier, through the value-access library ombrmon, with the
// effective-value layer and the convenience wrappers on top.
//
// Value buffers: a scalar or Boolean needs 4 bytes; a string or font block
// comes back as a pointer into the caller's DEVMODE, non-device data or
// printer data, so a buffer that may receive one must hold a pointer. A
// DWORD_PTR holds any value.
//
// DEVMODE buffers: ddm_GetValue, ddm_SetValue and everything built on them
// take the whole 5396-byte driver DEVMODE. A caller holding a shorter one
// (the 1580-byte form applications see, or a bare public DEVMODE) uses
// ddm_GetValueSized/ddm_SetValueSized, which refuse every identifier whose
// value lies beyond the buffer.
//
// ---- Settings access ----
// Every setting is named by a 16-bit setting identifier; code never addresses
// a setting by its offset.
//
// - **Layout tables** (`common/settings/ddm_layout.h`, `ddm_tables.cpp`): the
//   group table `aId_FuncTbl` (12 groups, each an identifier range, an area and
//   a row table), the rows (`DdmTableRow`: identifier, stored type, presented
//   type, offset, size), the three bit-flag mask tables and the favourites
//   item-number tables. Areas: 0 the driver DEVMODE, 1 its non-device data
//   (DEVMODE + 1580), 2 the printer-data block. `dmGetDevmodeTableKind` and
//   `dmGetDevmodeDdmID` enumerate the groups for the defaults, upgrade and
//   favourites code.
// - **The accessor** (`dma_access.cpp`, `transedge.cpp`): `dma_GetValue` and
//   `dma_SetValue` read and write one typed value, with the identifiers that
//   behave specially (the resolution pair 0x00e, the escapement/orientation
//   pairs 0x137 and 0x16c, the byte lanes 0x188-0x193, the inverted flag 0x504,
//   and the binding-edge settings 0x145, 0x146 and 0x158 that follow the
//   margin, staple and punch positions). `libombrmon.so` is exactly this code
//   and exports only these two names; every other deliverable carries the same
//   code hidden.
// - **Binding** (`ddm_access.cpp`): `ddm_GetValue`/`ddm_SetValue` call the
//   accessor in ombrmon, which `ddm_AccessInit` loads from the driver directory
//   by the name in the DLL's string 32766 (reference-counted; the printer-
//   interface DLLs and ombrsp4 call it at process attach and `ddm_AccessEnd` at
//   detach; the user-mode graphics DLL calls them per device). Without the
//   library every access answers 16. `ddm_AccessUseLinked(TRUE)` binds the copy
//   linked into the module instead: the kernel-mode build and the unit tests
//   work so.
// - **Texts and fonts on a 64-bit host**: the accessor hands out a 32-bit
//   offset with an area code; `ddm_GetValue` turns it into a pointer into the
//   caller's buffer, so a value buffer that may receive a text must hold a
//   pointer (a `DWORD_PTR` holds any value). `ctl_GetDDMValue` and
//   `CoreDDM_GetValueEx` return `DWORD_PTR` for the same reason;
//   `CoreDDM_GetValueEx` answers `DDM_VALUE_ERROR` (0xFFFFFFFF) on failure.
// - **Buffer kinds**: a 1580-byte DEVMODE (what applications hold) carries the
//   same `dmDriverExtra` as the whole 5396-byte one, so the accessor cannot tell
//   them apart. Everything takes the whole buffer, except
//   `ddm_GetValueSized`/`ddm_SetValueSized`, which take the buffer's length and
//   refuse every identifier whose value lies beyond it; callers that hold an
//   application's DEVMODE use those.
// - **Effective values and wrappers**: `CoreDDM_GetValue`/`CoreDDM_GetValueEx`
//   replace settings that are unavailable in the current colour, ICM or output
//   combination by 0 of their width. `ctl_SetDDMValue` and `CoreDDM_SetValue`
//   write Booleans with 4 bytes and texts with their real length, the sizes
//   the accessor checks; `ctl_SetDDMValue` answers -1 when a write is refused.
// - **Test support**: `settings/testsupport/settings_records.h` builds a
//   zero-filled DEVMODE and printer-data block and sets values by identifier;
//   `accessor_cases.h` is the accessor's contract as a parameterised suite, run
//   on the linked accessor and on `libombrmon.so` loaded with `dlopen`.
#pragma once
#include "plat/win.h"
#include "settings/ddm_layout.h"

// Results of CoreDDM_GetValue.
inline constexpr WORD COREDDM_OK = 0;
inline constexpr WORD COREDDM_ERROR = 3;
// What CoreDDM_GetValueEx answers for a setting it cannot read.
inline constexpr DWORD_PTR DDM_VALUE_ERROR = 0xFFFFFFFF;

// ---------------------------------------------------------------------------
// Binding of the value-access library (reference-counted, process-wide).

// First call with a module handle: loads the library named by the module's
// string 32766 from the driver directory; later calls only count. FALSE when
// the library could not be loaded (the count still goes up) or the module
// handle is null.
BOOL ddm_AccessInit(HMODULE module);
// One user less; the last one frees the library and forgets its entry points.
void ddm_AccessEnd(void);
// With TRUE, reads and writes go to the accessor linked into this module and
// no library is loaded (the kernel-mode build works this way); FALSE goes
// back to the library.
void ddm_AccessUseLinked(BOOL linked);

// ---------------------------------------------------------------------------
// Reads and writes.

// Reads one setting (see dma_GetValue). A string or font block arrives as a
// pointer into the caller's buffers (never to be freed or kept beyond them).
// 16 when the library or its entry point is missing; nothing is written on
// failure.
WORD ddm_GetValue(WORD id, LPVOID devmode, LPVOID printerData, WORD* type, DWORD* size, LPVOID value);
// Writes one setting (see dma_SetValue); for strings and font blocks `value`
// is the address of the pointer to the text or block.
WORD ddm_SetValue(WORD id, LPVOID devmode, LPVOID printerData, WORD type, DWORD size, LPCVOID value);

// The same for a DEVMODE buffer of `devmodeBytes` bytes: 16, without touching
// anything, for an identifier whose value (or whose derived settings) lies
// beyond it. Non-device identifiers need the whole 5396 bytes, the private
// ones 1580, a public field only its own bytes.
WORD ddm_GetValueSized(WORD id, LPVOID devmode, DWORD devmodeBytes, LPVOID printerData, WORD* type,
                       DWORD* size, LPVOID value);
WORD ddm_SetValueSized(WORD id, LPVOID devmode, DWORD devmodeBytes, LPVOID printerData, WORD type, DWORD size,
                       LPCVOID value);

// The effective value: as ddm_GetValue, but a setting that is unavailable in
// the current combination (colour mode 0x10e, ICM mode 0x125, 0x10f) reads as
// 0 of its width, 0x15a reads 0 unless dmPrintQuality is 600, and 0x200d reads
// 0x01010802 when 0x150 is 1. COREDDM_OK or COREDDM_ERROR.
WORD CoreDDM_GetValue(WORD id, LPVOID devmode, LPVOID printerData, WORD* type, DWORD* size, LPVOID value);
// CoreDDM_GetValue's value zero-extended (a string as its pointer), or
// DDM_VALUE_ERROR. `expectedType` only documents the width the caller reads.
DWORD_PTR CoreDDM_GetValueEx(LPVOID devmode, LPVOID printerData, WORD id, WORD expectedType);
// Writes one setting with the size of its type: `value` points to a 16-bit
// value for types 1-3 (a Boolean is widened to the 32 bits it is stored in),
// a 32-bit one for types 4, 5 and 10, a byte for type 8, and to the pointer to
// the text or block for types 6 and 9. Answers ddm_SetValue's result.
WORD CoreDDM_SetValue(LPVOID devmode, LPVOID printerData, WORD id, WORD type, LPCVOID value);

// The stored value (for type 6 a pointer to the text) when it can be read
// and its size fits `expectedType` (1, 4, 5: 4 bytes; 2, 3: 2; 8: 1; 6: any);
// 0 otherwise, also for a null DEVMODE or another type.
DWORD_PTR ctl_GetDDMValue(LPVOID devmode, LPVOID printerData, WORD id, WORD expectedType);
// Writes `value` as a setting of `type` (1-6 or 8; for 6 the text pointer).
// 0 when written; -1 for a null DEVMODE, another type, or a write the
// accessor refuses (the setting is then unchanged).
INT ctl_SetDDMValue(LPVOID devmode, LPVOID printerData, WORD id, WORD type, DWORD_PTR value);

// 1 when DEVMODE b carries the same settings as a in every identifier a
// favourite is compared by; 0 otherwise and on any read error. Both are whole
// 5396-byte DEVMODEs.
INT ddm_CompFavoriteDevmode(LPVOID a, LPVOID b, LPVOID printerData);
// 1 for the stamp settings 0x129-0x140, 0x506-0x508, 0x740, 0x741; else 0.
INT ddm_IsStampDdmId(WORD id);
