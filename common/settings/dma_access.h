// The DEVMODE value accessor: typed reads and writes of one setting by its
// identifier, in a driver DEVMODE (5396 bytes) or a printer-data block (4492
// bytes). libombrmon.so exports dma_GetValue and dma_SetValue; the kernel-mode
// graphics DLL links the same code in. Callers normally go through
// ddm_GetValue/ddm_SetValue (settings/ddm_access.h).
//
// The accessor cannot tell how large the buffers are: the DEVMODE must be the
// whole 5396-byte buffer whenever a non-device identifier (0x701-0x746) is
// used, and at least the 1580-byte driver part for every other DEVMODE
// identifier. ddm_GetValueSized/ddm_SetValueSized check that for callers who
// hold a shorter buffer.
#pragma once
#include "plat/win.h"
#include "settings/ddm_layout.h"

// Reads one setting. `value` must hold 4 bytes. On success writes the
// presented type, the size and the value: a scalar zero-extended with its
// presented size; a Boolean as a u32 0 or 1 (4 bytes, whatever its presented
// size); a string as the u32 offset of the text in its area with its byte
// length including the terminator as the size; a font block as its offset
// with size 92. `area` (optional) receives the identifier's area code.
// Nothing is written on failure.
DRVEXPORT WORD WINAPI dma_GetValue(WORD id, LPVOID devmode, LPVOID printerData, WORD* type, DWORD* size,
                                   LPVOID value, WORD* area);

// Writes one setting. The type must be the stored or the presented type; a
// scalar's size must be its type's (a bit flag without a presented type takes
// any size); for a string `value` points to a pointer to the text, whose
// byte length with terminator must fit the field and `size`; for a font
// block it points to a pointer to 92 bytes. Nothing is written on failure,
// except that the value itself stays written when a dependent setting
// (0x145, 0x146, 0x158) cannot be updated.
DRVEXPORT WORD WINAPI dma_SetValue(WORD id, LPVOID devmode, LPVOID printerData, WORD type, DWORD size,
                                   LPCVOID value);

typedef WORD(WINAPI* PFN_dma_GetValue)(WORD, LPVOID, LPVOID, WORD*, DWORD*, LPVOID, WORD*);
typedef WORD(WINAPI* PFN_dma_SetValue)(WORD, LPVOID, LPVOID, WORD, DWORD, LPCVOID);

// The identifier's row and the address of its value: DEVMODE + offset (area
// 0), DEVMODE + 1580 + offset (area 1) or printer data + offset (area 2).
// 1 outside every group, 16 without a row, without the area's buffer or when
// the row type has no size. Every output is optional.
WORD dma_GetInfo(WORD id, WORD* rowType, WORD* altType, DWORD* dataSize, DWORD* blockSize, LPVOID devmode,
                 LPVOID printerData, LPBYTE* valueAddress, DWORD* offset, WORD* area);

// Bytes a value of the type moves through the accessor: 2 for types 2 and 3,
// 1 for 8, 4 for 1, 4, 5, 6, 9 and 10 (for 6 and 9 the offset or pointer).
// 1 with the size, 0 for type 7 or an unknown type.
WORD dma_GetDataSize(WORD id, WORD type, DWORD* size);

// Mask of a bit flag, from DevmodeBitFlagTbl, OptionTbl and
// PrinterDataBitFlagTbl in that order; 1 when found, else 0.
WORD dma_GetBitFlagValue(WORD id, DWORD* mask);

// The type and size checks of a write (see dma_SetValue).
WORD dma_CheckTypeAndSize(WORD id, LPCVOID value, WORD type, DWORD size, WORD rowType, WORD altType,
                          DWORD dataSize, DWORD blockSize);
