// Small typed-value helpers of the settings model: sizes of value types,
// widening, copying and comparing values, and one setting write.
//
// Value types are those of settings/ddm_layout.h (1 Boolean, 2 signed 16-bit,
// 3 unsigned 16-bit, 4 signed 32-bit, 5 unsigned 32-bit, 6 string, 8 byte,
// 9 font block, 10 int).
#pragma once
#include "plat/win.h"

// The number of user-defined paper slots.
#define CDM_DEFINE_NUM 20

// The size a value of the type occupies: 4 for types 1, 4, 5, 10; 2 for 2 and
// 3; 1 for 8; 92 for 9; for 6 the given size, or with -1 the byte length of
// the string `value` with its terminator (0 for a null string). 0 otherwise.
DWORD cdmSetParamSize(const void* value, WORD type, INT size);

// The value at `value` widened to 32 bits: signed for type 2, zero-extended
// for 3 and 8, whole for 1, 4, 5, 10; 0 for another type or a null pointer.
INT cdmDmConvertINT(WORD type, const void* value);
DWORD cdmDmConvertDWORD(WORD type, const void* value);
// The low 16 bits of cdmDmConvertDWORD.
WORD cdmDmConvertWORD(WORD type, const void* value);

// Copies a value of the type from `source` into the slot `destination` (32
// bits for 1, 4, 5, 10; 16 for 2 and 3; a byte for 8; the pointer itself for
// 6, the slot then holding a pointer). 1, or 0 for a null pointer or another
// type.
INT cdmSetData(WORD type, void* destination, const void* source);

// Compares two values of the type: 0 equal, 1 when b is smaller, -1 (all bits
// of the low 16 set) when b is larger, 2 for a null pointer or a type without
// an order (7, 9). Types 1, 4, 10 and 2 compare signed, 3, 5 and 8 unsigned,
// 6 as strings (the pointers point to the string pointers).
SHORT cdmCompare(WORD type, const void* a, const void* b);

// Writes one setting. `value` points to the value (for types 6 and 9 to the
// pointer to the text or block); size -1 means the size of the type. 1
// written, 0 for a null value pointer or a refused write.
INT cdm_SetValue(WORD settingId, LPVOID devmode, LPVOID printerData, INT size, WORD type, const void* value);

// 20, the number of user-defined paper slots.
INT cdmGetMaxDefineNum(void);

// For the paper value of a user-defined slot s: the identifiers of its width
// (0x1701 + s), length (0x1715 + s) and name (0x1729 + s), and its default
// name into `defaultName` (when given). 1 found, 0 not a user-defined paper.
INT cdmSearchDefineId(const void* paperValue, WORD type, WORD* widthId, WORD* lengthId, WORD* nameId,
                      LPWSTR defaultName);
// Reads the slot's width, length and name (a pointer into the printer data);
// 1, or 0 when it is not a user-defined paper or a read fails.
INT cdmSearchDefineInfo(const void* paperValue, WORD type, LPVOID printerData, DWORD* width, DWORD* length,
                        LPCWSTR* name);

// Stamp colours: with index -1 the colour code (1-7) selects, otherwise the
// position 0-6 given in `index`. 1 with the COLORREF; 0 for code 8 and any
// other code or position.
INT cdmStampColorGet(DWORD code, COLORREF* colour, INT index);
