// Internal helpers shared by the reader's source files.
#pragma once
#include "ddd/ddd.h"

namespace ddd_internal {

// Bounded little-endian reads at the read position; DDD_ERROR past the image.
WORD readU8(DddFile* file, BYTE* out);
WORD readU16(DddFile* file, WORD* out);
WORD readU32(DddFile* file, DWORD* out);
// Moves the read position forward by n bytes, bounded by the image.
WORD skip(DddFile* file, DWORD n);
inline bool loaded(const DddFile* file) { return file && file->pView && file->pImage; }

// Reads a stored string field: a 16-bit length and that many stored bytes.
// A length of 0 leaves text null and length 0.
WORD readStringField(DddFile* file, LPWSTR* text, DWORD* length);
// Reads a stored string of `stored` bytes at the read position; lookups of
// resource references only when allowLookup.
WORD readStoredString(DddFile* file, DWORD stored, BOOL allowLookup, LPWSTR* text, DWORD* length);

// New UTF-16 copy of a NUL-terminated ANSI text; byte length with NUL.
WORD ansiToWide(const CHAR* text, LPWSTR* out, DWORD* bytes);
// New UTF-16 copy of an ANSI field of fixed size that may lack its NUL.
WORD ansiFieldToWide(const BYTE* field, DWORD size, LPWSTR* out, DWORD* bytes);

// Maps a file and returns a new zero-initialised copy of it.
WORD mapFileToImage(LPCWSTR path, const void** view, BYTE** image, DWORD* size);

// String libraries: name is a plain file name in the driver directory.
HMODULE loadStringLibrary(LPCWSTR name);
void freeStringLibrary(HMODULE module);
// Loads string id (at most maxChars characters) into buffer; 0 when missing.
int loadLibraryString(HMODULE module, WORD id, LPWSTR buffer, int maxChars);

void freeMem(void* p);
void* allocMem(size_t bytes);

}  // namespace ddd_internal

// Declared for the module's own sources and tests only.
const BYTE* LOCAL_ReferFile(DddFile* file, DWORD length);
WORD LOCAL_ReadList(WORD entryKind, DddFile* file, WORD* count, void** array);
WORD LOCAL_ReadDEVValue_refer(DddFile* file, DddDevValue* value);
WORD LOCAL_ReadDEVValue_toAnyType(DddFile* file, DddTypeSizeValue* value);
// String buffers of a pair's string cache.
BYTE* local_getStringBuffer(DddAccel* accel, DWORD size);
void local_releaseStringBuffer(DddAccel* accel, const BYTE* buffer);
WORD LOCAL_setSizeData(DddFile* primary, DddFile* companion, WORD sizeID, DddPOINT* lower, DddPOINT* upper);
WORD LOCAL_GetOptionData(BOOL fullRead, DddFile* file, WORD kind, void** record);
// The tray and paper parsers hand their size IDs back: tray {size};
// paper {paper size, imageable size, margin, duplex size}.
WORD LOCAL_GetTrayData(BOOL fullRead, DddFile* file, WORD kind, void** record, WORD* sizeIDs);
WORD LOCAL_GetConstraintsData(BOOL fullRead, DddFile* file, WORD kind, void** record);
WORD LOCAL_GetImConditionData(BOOL fullRead, DddFile* file, WORD kind, void** record);
WORD LOCAL_GetPaperData(BOOL fullRead, DddFile* file, WORD kind, void** record, WORD* sizeIDs);
WORD LOCAL_GetFontData(BOOL fullRead, DddFile* file, WORD kind, void** record);
WORD LOCAL_GetImageData(BOOL fullRead, DddFile* file, WORD kind, void** record);
WORD LOCAL_GetOptionItemData(BOOL fullRead, DddFile* file, WORD kind, void** record);
WORD LOCAL_GetKOVLData(BOOL fullRead, DddFile* file, WORD kind, void** record);
WORD LOCAL_GetYNLData(BOOL fullRead, DddFile* file, WORD kind, void** record);
WORD LOCAL_GetSizeData(BOOL fullRead, DddFile* file, WORD kind, void** record);
WORD LOCAL_GetIconData(BOOL fullRead, DddFile* file, WORD kind, void** record);
WORD LOCAL_GetPaperTypeData(BOOL fullRead, DddFile* file, WORD kind, void** record);
WORD LOCAL_GetGroupedDevmodeValues(BOOL fullRead, DddFile* file, WORD kind, void** record);
WORD LOCAL_GetGroupedDevmodeValues_readOnly(DddFile* file, DddGroupedDevmodeValues* record);
WORD LOCAL_GetFavoriteData(BOOL fullRead, DddFile* file, WORD kind, void** record);
WORD LOCAL_GetDvqQueryData(BOOL fullRead, DddFile* file, WORD kind, void** record);
WORD LOCAL_GetTrayIndexData(BOOL fullRead, DddFile* file, WORD kind, void** record);
