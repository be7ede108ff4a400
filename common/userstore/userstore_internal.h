// Helpers shared by the per-user store's source files.
#pragma once
#include <openssl/crypto.h>

#include <memory>
#include <string>

#include "core/holders.h"
#include "plat/win.h"
#include "userstore/userstore.h"

namespace userstore {

// Clears memory that held pass codes.
inline void wipe(void* p, size_t n) {
  if (p && n) OPENSSL_cleanse(p, n);
}

// The registry path of the printer's per-user settings (printer-info item 36
// of its device data). 1 read, -1 no device data or no item 36.
INT userBasePath(HANDLE hPrinter, std::u16string& base);
// The per-user key path for an identifier: base + hex digits [+ "\" subkey].
std::u16string userKeyPath(const std::u16string& base, const BYTE* prnid, LPCWSTR subkey);
// The per-user key path of the printer, creating the identifier when absent.
// 1, or 0 when the device data or the identifier cannot be had.
INT ensuredUserKeyPath(HANDLE hPrinter, LPCWSTR subkey, std::u16string& path);

}  // namespace userstore

// Declared for the module's own sources and tests only.
// basePath (item 36) + the 32 upper-case hex digits [+ "\" subkey]; `out`
// receives a new global block the caller frees with GlobalFree. 0 when an
// argument is missing or memory runs out.
INT local_CreatePRNIDKey(LPCWSTR basePath, const BYTE* prnid16, LPCWSTR subkey, LPWSTR* out);
