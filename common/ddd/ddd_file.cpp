// Loading and closing device-data files, bounded reads and seeks, the file
// header, stored strings and the string cache of a pair.
#include <cstdint>
#include <cstring>

#include "core/le.h"
#include "ddd/ddd.h"
#include "ddd/ddd_internal.h"
#include "ddd/ddd_printerinfo_internal.h"

using namespace ddd_internal;

// Loads device-data files into private copies of their bytes and gives bounded access to them
// through a cursor, dwPos, that the reads and seeks move. ddd_OpenFile opens the primary, checks
// its versions, then opens the companion its header names; both handles then share one DddAccel,
// which the primary owns. Reads go through LOCAL_ReferFile, which tests the bytes left before it
// moves the cursor. Stored strings are copied into a borrowed buffer of that cache, then either
// looked up in a string library or complemented and widened. Handles must be zero-filled before
// their first open, since a non-null pView counts as open.
DWORD dwDACCESSSTATICPackedDDDFormatVersion = 0;

namespace ddd_internal {

// GPTR gives fixed, zero-filled memory, so the handle is itself the pointer and freeMem can cast
// it back. Callers rely on the zeros for terminators and for the empty fields of half-built
// structures.
void* allocMem(size_t bytes) { return (void*)GlobalAlloc(GPTR, bytes); }

void freeMem(void* p) {
  if (p) GlobalFree((HGLOBAL)p);
}

WORD skip(DddFile* file, DWORD n) {
  if (!loaded(file)) return DDD_ERROR;
  // Compares with the bytes left instead of adding n to dwPos, which could wrap. This relies on
  // dwPos never passing dwSize, which the seeks and reads here maintain.
  if (n > file->dwSize - file->dwPos) return DDD_ERROR;
  file->dwPos += n;
  return DDD_SUCCESS;
}

WORD readU8(DddFile* file, BYTE* out) {
  const BYTE* p = LOCAL_ReferFile(file, 1);
  if (!p) return DDD_ERROR;
  *out = p[0];
  return DDD_SUCCESS;
}

// On failure neither the output nor the cursor changes; the same holds for the 8-bit and 32-bit
// readers.
WORD readU16(DddFile* file, WORD* out) {
  const BYTE* p = LOCAL_ReferFile(file, 2);
  if (!p) return DDD_ERROR;
  *out = le_Load16(p);
  return DDD_SUCCESS;
}

WORD readU32(DddFile* file, DWORD* out) {
  const BYTE* p = LOCAL_ReferFile(file, 4);
  if (!p) return DDD_ERROR;
  *out = le_Load32(p);
  return DDD_SUCCESS;
}

// The extra byte stays zero from allocMem and ends the text, so a 64-byte header name using all 64
// bytes still converts without running into the next field.
WORD ansiFieldToWide(const BYTE* field, DWORD size, LPWSTR* out, DWORD* bytes) {
  // The field may fill its whole width without a NUL: convert a terminated copy.
  CHAR* copy = (CHAR*)allocMem((size_t)size + 1);
  if (!copy) return DDD_NO_MEMORY;
  std::memcpy(copy, field, size);
  WORD st = ansiToWide(copy, out, bytes);
  freeMem(copy);
  return st;
}

}  // namespace ddd_internal

// ---- Loading ----------------------------------------------------------------

namespace {

// Lookup starts enabled; lookupReference switches it off for the whole pair when the cached
// library cannot be had.
DddAccel* newAccel() {
  auto* accel = (DddAccel*)allocMem(sizeof(DddAccel));
  if (accel) accel->bExternalLookup = TRUE;
  return accel;
}

void releaseAccel(DddAccel* accel) {
  if (!accel) return;
  for (auto& b : accel->buffers) freeMem(b.pBuffer);
  if (accel->hStringLibrary) freeStringLibrary(accel->hStringLibrary);
  freeMem(accel);
}

// Steps shared by a mapped file and an image handed over in memory: take the
// pair's string cache (or make one), then the image.
template <class LoadImage>
WORD openWith(DddFile* file, DddFile* primaryOrNull, LoadImage load) {
  // Refusing a handle with a view keeps the memset below from dropping a live image and cache
  // without freeing them.
  if (!file || file->pView) return DDD_ERROR;
  std::memset(file, 0, sizeof(*file));
  DddAccel* accel = nullptr;
  if (primaryOrNull) {
    // A companion borrows the cache of its primary, so the primary has to be open first and must
    // outlive it.
    if (!loaded(primaryOrNull) || !primaryOrNull->pAccel) return DDD_ERROR;
    accel = primaryOrNull->pAccel;
  } else {
    accel = newAccel();
    if (!accel) return DDD_NO_MEMORY;
  }
  const void* view = nullptr;
  BYTE* image = nullptr;
  DWORD size = 0;
  // The loader hands over its results through locals, so the handle stays zeroed when it fails.
  // Only a cache made in this call is released then; a borrowed one still serves the primary.
  WORD st = load(&view, &image, &size);
  if (st != DDD_SUCCESS) {
    if (!primaryOrNull) releaseAccel(accel);
    return st;
  }
  file->pView = view;
  file->pImage = image;
  file->dwSize = size;
  file->dwPos = 0;
  file->pPrimary = primaryOrNull;
  file->pAccel = accel;
  return DDD_SUCCESS;
}

}  // namespace

WORD DFILE_OpenFileX(DWORD /*reserved*/, LPCWSTR path, DddFile* file, DddFile* primaryOrNull) {
  if (!path || !path[0] || !file) return DDD_ERROR;
  return openWith(file, primaryOrNull, [&](const void** view, BYTE** image, DWORD* size) {
    return mapFileToImage(path, view, image, size);
  });
}

// The caller's bytes are copied and may be released afterwards. Their address is kept in pView
// merely as the non-null mark of a loaded file.
WORD DFILE_OpenImageX(const BYTE* bytes, DWORD size, DddFile* file, DddFile* primaryOrNull) {
  if (!bytes || size == 0 || !file) return DDD_ERROR;
  return openWith(file, primaryOrNull, [&](const void** view, BYTE** image, DWORD* outSize) {
    *image = (BYTE*)allocMem(size);
    if (!*image) return (WORD)DDD_NO_MEMORY;
    std::memcpy(*image, bytes, size);
    *view = bytes;
    *outSize = size;
    return (WORD)DDD_SUCCESS;
  });
}

// A null pPrimary marks the owner of the cache, so closing a companion leaves the cache alone. A
// handle that was not loaded answers DDD_ERROR but is zeroed all the same, wFileNumber included.
WORD DFILE_CloseFileX(DddFile* file) {
  if (!file) return DDD_ERROR;
  WORD st = file->pView ? DDD_SUCCESS : DDD_ERROR;
  freeMem(file->pImage);
  if (!file->pPrimary) releaseAccel(file->pAccel);
  std::memset(file, 0, sizeof(*file));
  return st;
}

// ---- Reading and seeking ---------------------------------------------------

WORD DFILE_Seek(DddFile* file, WORD mode, LONG offset) {
  if (!loaded(file)) return DDD_ERROR;
  // Mode 1 moves relative to the cursor: from 10, an offset of -4 gives 6. Any other mode takes
  // the offset as an unsigned position from the start, so values above 0x7FFFFFFF are large
  // offsets, not negative ones.
  int64_t target = mode == 1 ? (int64_t)file->dwPos + offset : (int64_t)(DWORD)offset;
  // The end itself is a valid position; a following read of one byte or more fails there.
  if (target < 0 || target > (int64_t)file->dwSize) return DDD_ERROR;
  file->dwPos = (DWORD)target;
  return DDD_SUCCESS;
}

WORD DFILE_SeekBack(DddFile* file, DWORD n) {
  if (!loaded(file) || n > file->dwPos) return DDD_ERROR;
  file->dwPos -= n;
  return DDD_SUCCESS;
}

// Returns a pointer into the image and moves the cursor past the bytes, without copying. The
// pointer may be unaligned and dies with the image when the file is closed. A length of 0 succeeds
// here, whereas DFILE_ReadFile rejects it.
const BYTE* LOCAL_ReferFile(DddFile* file, DWORD length) {
  if (!loaded(file) || file->dwPos > file->dwSize || length > file->dwSize - file->dwPos) return nullptr;
  const BYTE* p = file->pImage + file->dwPos;
  file->dwPos += length;
  return p;
}

WORD DFILE_ReadFile(DddFile* file, void* destination, DWORD length) {
  if (length == 0 || !destination || !loaded(file)) return DDD_ERROR;
  const BYTE* p = LOCAL_ReferFile(file, length);
  if (!p) return DDD_ERROR;
  std::memcpy(destination, p, length);
  return DDD_SUCCESS;
}

// ---- Versions and the file header ---------------------------------------------

DWORD DFILE_PackVersion(DWORD major, DWORD minor, DWORD build) {
  // Version 1.2.300 becomes 0x0102012C. The parts must already be in range, because a build above
  // 65535 would carry into the minor number.
  return (major << 24) + (minor << 16) + build;
}

// Reads three decimal numbers after the first colon, so "V:1.2.300" gives 1, 2 and 300. A single
// character of whatever kind separates them, and text after the build is ignored. The outputs are
// written only when all three parts are in range.
WORD DFILE_strToVersion(const CHAR* text, DWORD textSize, WORD* major, WORD* minor, WORD* build) {
  if (!text || !major || !minor || !build) return DDD_ERROR;
  DWORD i = 0;
  // Reads beyond the field count as NUL, so text that fills all its bytes needs no terminator.
  auto at = [&](DWORD k) -> CHAR { return k < textSize ? text[k] : '\0'; };
  while (i < textSize && text[i] && text[i] != ':') ++i;
  if (at(i) != ':') return DDD_ERROR;
  ++i;
  // Digits saturate rather than wrap, so an absurd number still fails the range test.
  auto number = [&](uint64_t* v) {
    *v = 0;
    while (at(i) >= '0' && at(i) <= '9') {
      // Once the value passes 32 bits it stops growing but the digits are still consumed, so the
      // cursor lands on the separator either way.
      if (*v <= 0xFFFFFFFFu) *v = *v * 10 + (uint64_t)(at(i) - '0');
      ++i;
    }
  };
  uint64_t ma = 0, mi = 0, bu = 0;
  if (!at(i)) return DDD_ERROR;
  number(&ma);
  if (!at(i)) return DDD_ERROR;  // no separator
  ++i;
  if (!at(i)) return DDD_ERROR;
  number(&mi);
  if (!at(i)) return DDD_ERROR;
  ++i;
  if (!at(i)) return DDD_ERROR;
  number(&bu);
  if (ma > 255 || mi > 255 || bu > 65535) return DDD_ERROR;
  *major = (WORD)ma;
  *minor = (WORD)mi;
  *build = (WORD)bu;
  return DDD_SUCCESS;
}

// Builds a record from the fixed header, reading the image directly so that the cursor stays where
// it was. The caller frees it with DFREE_FreeFileInfo; on failure *record is null and the partly
// filled record is already freed.
WORD ddd_GetFileInfo(DddFile* file, DddFileInfo** record) {
  if (!record) return DDD_ERROR;
  *record = nullptr;
  if (!loaded(file) || file->dwSize < DDD_HEADER_SIZE) return DDD_ERROR;
  auto* info = (DddFileInfo*)DALLOC_AllocData(file, DDD_CAT_FILEINFO);
  if (!info) return DDD_NO_MEMORY;
  const BYTE* h = file->pImage;
  DWORD bytes = 0;
  WORD st = ansiFieldToWide(h + DDD_HDR_NAME, DDD_HDR_NAME_SIZE, &info->pName, &bytes);
  if (st == DDD_SUCCESS)
    st = ansiFieldToWide(h + DDD_HDR_MODEL_NAME, DDD_HDR_NAME_SIZE, &info->pModelName, &bytes);
  if (st == DDD_SUCCESS)
    st = ansiFieldToWide(h + DDD_HDR_COMPANION_NAME, DDD_HDR_NAME_SIZE, &info->pCompanionName, &bytes);
  if (st == DDD_SUCCESS)
    st = DFILE_strToVersion((const CHAR*)h + DDD_HDR_VERSION_TEXT, DDD_HDR_VERSION_TEXT_SIZE, &info->wMajor,
                            &info->wMinor, &info->wBuild);
  if (st != DDD_SUCCESS) {
    DFREE_FreeFileInfo(info);
    return st;
  }
  // Packed big-endian, each byte taken as signed.
  const BYTE* f = h + DDD_HDR_FORMAT_VERSION;
  int64_t v = 0;
  // A byte of 0x80 or more borrows from the one before it: 00 00 05 00 gives 0x500, but 00 00 01
  // 80 gives 256 - 128 = 0x80.
  for (int k = 0; k < 4; ++k) v = v * 256 + (int8_t)f[k];
  info->dwFormatVersion = (DWORD)(uint64_t)v;
  *record = info;
  return DDD_SUCCESS;
}

// Besides checking, this stores both packed versions in the handle, so it has to run before
// anything reads dwFileVersion or dwFormatVersion.
WORD ddd_VersionCheck(DddFile* file) {
  DddFileInfo* info = nullptr;
  WORD st = ddd_GetFileInfo(file, &info);
  if (st != DDD_SUCCESS) return st;
  uint64_t packed = ((uint64_t)info->wMajor << 24) + ((uint64_t)info->wMinor << 16) + info->wBuild;
  file->dwFileVersion = DFILE_PackVersion(info->wMajor, info->wMinor, info->wBuild);
  file->dwFormatVersion = info->dwFormatVersion;
  DFREE_FreeFileInfo(info);
  if (packed > DFILE_PackVersion(255, 255, 65535)) return DDD_BAD_VERSION;
  return DDD_SUCCESS;
}

// ---- Opening a pair ----------------------------------------------------------

namespace {

// Looks at the text after the last dot and wants exactly three letters. The tests run left to
// right and stop at the first mismatch, so a short extension is not read past its NUL.
bool hasDddExtension(LPCWSTR path) {
  const WCHAR* dot = nullptr;
  for (const WCHAR* p = path; *p; ++p)
    if (*p == u'.') dot = p;
  if (!dot) return false;
  const WCHAR* e = dot + 1;
  auto up = [](WCHAR c) { return (c >= u'a' && c <= u'z') ? (WCHAR)(c - 32) : c; };
  return up(e[0]) == u'D' && up(e[1]) == u'D' && e[1] && up(e[2]) == u'D' && e[2] && !e[3];
}

size_t wideLength(LPCWSTR s) {
  size_t n = 0;
  while (s[n]) ++n;
  return n;
}

}  // namespace

// Opens the pair or leaves both handles closed. A header with an empty companion name is accepted:
// the companion then stays unloaded and carries only its file number.
WORD ddd_OpenFile(LPCWSTR path, DWORD reserved, DddFile* primary, DddFile* companion) {
  if (!path || !primary || !companion || !hasDddExtension(path)) return DDD_ERROR;
  if (primary->pView || companion->pView) return DDD_ERROR;
  // Every failure to load the primary, lack of memory included, is reported as DDD_ERROR; later
  // steps pass their own codes on.
  if (DFILE_OpenFileX(reserved, path, primary, nullptr) != DDD_SUCCESS) return DDD_ERROR;
  primary->wFileNumber = DDD_FILE_PRIMARY;
  WORD st = ddd_VersionCheck(primary);
  if (st != DDD_SUCCESS) {
    DFILE_CloseFileX(primary);
    return st;
  }
  LPWSTR name = nullptr;
  DWORD bytes = 0;
  if (primary->dwSize < DDD_HEADER_SIZE)
    st = DDD_ERROR;
  else
    st = ansiFieldToWide(primary->pImage + DDD_HDR_COMPANION_NAME, DDD_HDR_NAME_SIZE, &name, &bytes);
  if (st != DDD_SUCCESS) {
    DFILE_CloseFileX(primary);
    return st;
  }
  std::memset(companion, 0, sizeof(*companion));
  companion->wFileNumber = DDD_FILE_COMPANION;
  if (name[0]) {
    // The companion lies beside the primary; its name comes from the file and
    // must not lead anywhere else.
    st = DDD_ERROR;
    size_t dirLen = 0;
    // Finds the length of the directory with its last backslash: 5 for "C:\d\m.ddd". A path
    // without a backslash gives 0, and a named companion then fails the pair.
    for (size_t k = 0; path[k]; ++k)
      if (path[k] == u'\\') dirLen = k + 1;
    size_t nameLen = wideLength(name);
    // The strict comparison leaves room in full for the NUL, which the second memcpy brings along
    // with the name.
    if (DFILE_IsPlainFileName(name) && dirLen > 0 && dirLen + nameLen < MAX_PATH) {
      WCHAR full[MAX_PATH];
      std::memcpy(full, path, dirLen * sizeof(WCHAR));
      std::memcpy(full + dirLen, name, (nameLen + 1) * sizeof(WCHAR));
      st = DFILE_OpenFileX(reserved, full, companion, primary);
      if (st == DDD_SUCCESS) {
        // Opening zeroed the handle, so the number set earlier has to be set again.
        companion->wFileNumber = DDD_FILE_COMPANION;
        st = ddd_VersionCheck(companion);
      }
    }
    if (st != DDD_SUCCESS) {
      freeMem(name);
      // The companion goes first because its pPrimary and pAccel point at things the primary's
      // close destroys. Closing it is harmless if it never opened.
      DFILE_CloseFileX(companion);
      companion->wFileNumber = DDD_FILE_COMPANION;
      DFILE_CloseFileX(primary);
      return st;
    }
  }
  freeMem(name);
  // Set only once the whole pair is open, so a failed open keeps the previous value.
  dwDACCESSSTATICPackedDDDFormatVersion = primary->dwFormatVersion;
  return DDD_SUCCESS;
}

// Closes both even if one fails. The codes are combined, so a companion that was never loaded
// yields DDD_ERROR although the primary was closed properly.
WORD ddd_CloseFile(DddFile* primary, DddFile* companion) {
  WORD a = companion ? DFILE_CloseFileX(companion) : DDD_ERROR;
  WORD b = primary ? DFILE_CloseFileX(primary) : DDD_ERROR;
  return (WORD)(a | b);
}

BOOL DFILE_IsPlainFileName(LPCWSTR name) {
  if (!name || !name[0]) return FALSE;
  size_t n = 0;
  for (; name[n]; ++n) {
    WCHAR c = name[n];
    if (c < 0x20 || c == u'\\' || c == u'/' || c == u':' || c == u'*' || c == u'?' || c == u'"' ||
        c == u'<' || c == u'>' || c == u'|')
      return FALSE;
    // Caps the length at MAX_PATH - 1 characters, so that a terminated copy fits a MAX_PATH
    // buffer. It also bounds the scan.
    if (n + 1 >= MAX_PATH) return FALSE;
  }
  if (name[0] == u'.' && (n == 1 || (n == 2 && name[1] == u'.'))) return FALSE;
  return TRUE;
}

// ---- String cache --------------------------------------------------------------

BYTE* local_getStringBuffer(DddAccel* accel, DWORD size) {
  if (!accel) return nullptr;
  if (size < 1024) size = 1024;
  if (size > 0xFFFF) return nullptr;  // capacities are 16-bit; stored strings are shorter
  for (auto& b : accel->buffers) {
    if (b.bInUse) continue;
    if (!b.pBuffer || b.wCapacity < size) {
      BYTE* p = (BYTE*)allocMem(size);
      if (!p) return nullptr;
      // The old buffer is freed only after the new one exists, so a failed allocation leaves the
      // slot usable.
      freeMem(b.pBuffer);
      b.pBuffer = p;
      b.wCapacity = (WORD)size;
    }
    b.bInUse = TRUE;
    return b.pBuffer;
  }
  return nullptr;
}

void local_releaseStringBuffer(DddAccel* accel, const BYTE* buffer) {
  if (!accel || !buffer) return;
  for (auto& b : accel->buffers)
    if (b.pBuffer == buffer) b.bInUse = FALSE;
}

// ---- Stored strings ----------------------------------------------------------------

namespace {

// RAII for a borrowed string buffer.
struct BorrowedBuffer {
  DddAccel* accel;
  BYTE* p;
  BorrowedBuffer(DddAccel* a, DWORD size) : accel(a), p(local_getStringBuffer(a, size)) {}
  ~BorrowedBuffer() { local_releaseStringBuffer(accel, p); }
  BorrowedBuffer(const BorrowedBuffer&) = delete;
  BorrowedBuffer& operator=(const BorrowedBuffer&) = delete;
};

// Loads string id of a library into a new allocation. DDD_ERROR when the
// string is missing (the caller falls back to plain text).
WORD stringFromLibrary(DddAccel* accel, HMODULE module, WORD id, LPWSTR* text, DWORD* length) {
  // A second buffer is needed because readStoredString still holds the first with the raw bytes,
  // which it needs if the lookup fails. Its 1024 bytes are the 512 characters passed below,
  // terminator included.
  BorrowedBuffer second(accel, 1024);
  if (!second.p) return DDD_NO_MEMORY;
  auto* wbuf = (LPWSTR)second.p;
  int n = loadLibraryString(module, id, wbuf, 512);
  if (n <= 0) return DDD_ERROR;
  if (n > 511) n = 511;
  wbuf[n] = 0;
  auto* copy = (LPWSTR)allocMem(((size_t)n + 1) * sizeof(WCHAR));
  if (!copy) return DDD_NO_MEMORY;
  std::memcpy(copy, wbuf, ((size_t)n + 1) * sizeof(WCHAR));
  *text = copy;
  *length = (DWORD)(n + 1) * sizeof(WCHAR);
  return DDD_SUCCESS;
}

// Name `index` of printer-info item 38 of a file, read as plain text through a
// copy of its handle, and checked to be a plain file name.
WORD libraryName(const DddFile* file, DWORD index, LPWSTR* name) {
  // The copy has its own cursor, so reading the name does not disturb the caller's position. It
  // shares the image and the cache with the original and must not be closed.
  DddFile copy = *file;
  WORD st = ddd_printerinfo_internal::orderedString(&copy, 38, index, FALSE, name);
  if (st != DDD_SUCCESS) return st;
  if (!DFILE_IsPlainFileName(*name)) {
    freeMem(*name);
    *name = nullptr;
    return DDD_ERROR;
  }
  return DDD_SUCCESS;
}

// Tries a resource reference. DDD_SUCCESS with the text, DDD_NO_MEMORY, or
// DDD_ERROR to fall back to plain text.
WORD lookupReference(DddFile* file, WORD selector, WORD id, LPWSTR* text, DWORD* length) {
  DddAccel* accel = file->pAccel;
  // Selector 1 means the first library name of the primary; its module is loaded once and kept in
  // the cache until the primary closes. A higher selector n means name n - 1 of the file holding
  // the string, loaded and released on each call.
  if (selector == 1) {
    if (!accel->hStringLibrary) {
      const DddFile* primary = file->pPrimary ? file->pPrimary : file;
      LPWSTR name = nullptr;
      HMODULE module = nullptr;
      WORD st = libraryName(primary, 0, &name);
      if (st == DDD_NO_MEMORY) return st;
      if (st == DDD_SUCCESS) module = loadStringLibrary(name);
      freeMem(name);
      if (!module) {
        // Stops further attempts for the pair, higher selectors included, so later strings go
        // straight to their plain text. Lack of memory returned above and does not have this
        // effect.
        accel->bExternalLookup = FALSE;
        return DDD_ERROR;
      }
      accel->hStringLibrary = module;
    }
    return stringFromLibrary(accel, accel->hStringLibrary, id, text, length);
  }
  LPWSTR name = nullptr;
  WORD st = libraryName(file, (DWORD)selector - 1, &name);
  if (st != DDD_SUCCESS) return st;
  HMODULE module = loadStringLibrary(name);
  freeMem(name);
  if (!module) return DDD_ERROR;
  st = stringFromLibrary(accel, module, id, text, length);
  freeStringLibrary(module);
  return st;
}

}  // namespace

namespace ddd_internal {

// Consumes the whole field whichever way the text is obtained, so the cursor ends up behind it. An
// empty field succeeds with null text and length 0. The text returned is a new allocation owned by
// the caller.
WORD readStoredString(DddFile* file, DWORD stored, BOOL allowLookup, LPWSTR* text, DWORD* length) {
  *text = nullptr;
  *length = 0;
  if (!loaded(file) || !file->pAccel) return DDD_ERROR;
  if (stored == 0) return DDD_SUCCESS;
  const BYTE* src = LOCAL_ReferFile(file, stored);
  if (!src) return DDD_ERROR;
  BorrowedBuffer buf(file->pAccel, stored);
  if (!buf.p) return DDD_NO_MEMORY;
  // Works on a copy because complementing happens in place, and the image must stay as loaded for
  // later reads.
  std::memcpy(buf.p, src, stored);
  const BYTE* b = buf.p;
  // A reference sits uncomplemented in the last five bytes: selector, string id, then a zero. A
  // tail of 02 00 07 00 00 is selector 2, id 7. Ordinary text ends with a stored FF, the
  // complement of its NUL, and so is not taken for one.
  if (allowLookup && file->pAccel->bExternalLookup && stored > 5 && b[stored - 1] == 0) {
    WORD selector = (WORD)(b[stored - 5] | (b[stored - 4] << 8));
    WORD id = (WORD)(b[stored - 3] | (b[stored - 2] << 8));
    if (selector && id) {
      WORD st = lookupReference(file, selector, id, text, length);
      // Only DDD_ERROR falls through to the plain text; success and lack of memory are final.
      if (st != DDD_ERROR) return st;
    }
  }
  // Plain text: every byte complemented, ending at the first NUL, which must
  // lie inside the field. Eight bytes at a time: fields run to 64 KB.
  DWORD k = 0;
  // Complementing does not depend on byte order, and memcpy avoids alignment demands. A field of
  // 20 bytes takes two rounds here and four single bytes below.
  for (; k + 8 <= stored; k += 8) {
    uint64_t w;
    std::memcpy(&w, buf.p + k, 8);
    w = ~w;
    std::memcpy(buf.p + k, &w, 8);
  }
  for (; k < stored; ++k) buf.p[k] = (BYTE)~buf.p[k];
  // Without a NUL in the field, ansiToWide would read on into stale buffer contents. Bytes after
  // the first NUL are ignored: BE FF 00 decodes to "A".
  if (!std::memchr(buf.p, 0, stored)) return DDD_ERROR;
  return ansiToWide((const CHAR*)buf.p, text, length);
}

// Reads a 16-bit byte count and then the field it measures, so a string stored this way is at most
// 65535 bytes.
WORD readStringField(DddFile* file, LPWSTR* text, DWORD* length) {
  *text = nullptr;
  *length = 0;
  WORD stored = 0;
  if (readU16(file, &stored) != DDD_SUCCESS) return DDD_ERROR;
  return readStoredString(file, stored, TRUE, text, length);
}

}  // namespace ddd_internal

WORD DFILE_ReadNegativeString(DddFile* file, LPWSTR* text, DWORD* length) {
  if (!text || !length) return DDD_ERROR;
  // Takes the stored size before readStoredString clears *length and reuses it for the result.
  DWORD stored = *length;
  return readStoredString(file, stored, TRUE, text, length);
}
