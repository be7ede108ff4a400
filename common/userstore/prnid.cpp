// The printer identifier: 16 bytes kept in the printer data as "PRNID",
// made once from the MD5 digest of the time and the printer's name.
#include <openssl/evp.h>

#include <cstring>

#include "cddd/cddd.h"
#include "printerdata/printerdata.h"
#include "userstore/userstore.h"
#include "userstore/userstore_internal.h"

namespace {
// Gives a printer a lasting identifier and builds from it the registry path of a user's settings
// for that printer. EnsurePRNID reads the stored value and makes and stores a new one only when
// that read fails; ensuredUserKeyPath then appends it, as hex digits, to the base path that
// userBasePath gets through a cddd handle. A caller that must not write to the printer data pairs
// getPRNID with userKeyPath instead. Success is 1 throughout, but userBasePath fails with -1, so
// test it against 1.
const WCHAR kPrnidValue[] = u"PRNID";
}

INT getPRNID(HANDLE hPrinter, BYTE* prnid16) {
  if (!hPrinter || !prnid16) return 0;
  // Reading into a local buffer keeps the caller's bytes unchanged when the call fails or the
  // stored value is not exactly PRNID_SIZE long.
  BYTE buffer[PRNID_SIZE] = {};
  DWORD type = 0, needed = 0;
  if (GetPrinterDataW(hPrinter, (LPWSTR)kPrnidValue, &type, buffer, sizeof buffer, &needed) !=
          ERROR_SUCCESS ||
      needed != PRNID_SIZE)
    return 0;
  std::memcpy(prnid16, buffer, PRNID_SIZE);
  return 1;
}

INT setPRNID(HANDLE hPrinter, const BYTE* prnid16) {
  if (!hPrinter || !prnid16) return 0;
  DWORD type = 0, needed = 0;
  BYTE probe = 0;
  // The zero-length read only asks whether a value exists. A result of 1 can therefore mean that
  // another value was already there and prnid16 was not written.
  DWORD rc = GetPrinterDataW(hPrinter, (LPWSTR)kPrnidValue, &type, &probe, 0, &needed);
  // An identifier once stored is never replaced.
  if (rc == ERROR_MORE_DATA || (rc == ERROR_SUCCESS && needed > 0)) return 1;
  return SetPrinterDataW(hPrinter, (LPWSTR)kPrnidValue, REG_BINARY, (LPBYTE)prnid16, PRNID_SIZE) ==
         ERROR_SUCCESS;
}

INT CrUsrReg_QmzCreatePRNID(HANDLE hPrinter, BYTE* prnid16) {
  if (!hPrinter || !prnid16) return 0;
  GlobalBlock<PRINTER_INFO_1W> info((PRINTER_INFO_1W*)MyGetPrinter(hPrinter, 1));
  if (!info || !info->pName) return 0;
  uint32_t now = (uint32_t)_time32(nullptr);
  // Low byte first on any host: 0x5F5E1234 is hashed as 34 12 5E 5F.
  BYTE seconds[4] = {(BYTE)now, (BYTE)(now >> 8), (BYTE)(now >> 16), (BYTE)(now >> 24)};
  // The terminator is not part of the digest.
  size_t nameBytes = std::char_traits<char16_t>::length(info->pName) * sizeof(WCHAR);
  unsigned int len = 0;
  BYTE digest[EVP_MAX_MD_SIZE];
  EVP_MD_CTX* ctx = EVP_MD_CTX_new();
  bool ok = ctx && EVP_DigestInit_ex(ctx, EVP_md5(), nullptr) == 1 &&
            EVP_DigestUpdate(ctx, seconds, 4) == 1 && EVP_DigestUpdate(ctx, info->pName, nameBytes) == 1 &&
            EVP_DigestFinal_ex(ctx, digest, &len) == 1 && len == PRNID_SIZE;
  // Reached on success and failure alike; freeing a null context is harmless.
  EVP_MD_CTX_free(ctx);
  if (!ok) return 0;
  std::memcpy(prnid16, digest, PRNID_SIZE);
  return 1;
}

INT local_CreatePRNIDKey(LPCWSTR basePath, const BYTE* prnid16, LPCWSTR subkey, LPWSTR* out) {
  if (!out) return 0;
  *out = nullptr;
  if (!basePath || !prnid16) return 0;
  std::u16string path = userstore::userKeyPath(basePath, prnid16, subkey);
  // The caller owns this block and releases it with GlobalFree.
  LPWSTR block = (LPWSTR)GlobalAlloc(GPTR, (path.size() + 1) * sizeof(WCHAR));
  if (!block) return 0;
  std::memcpy(block, path.c_str(), (path.size() + 1) * sizeof(WCHAR));
  *out = block;
  return 1;
}

INT EnsurePRNID(HANDLE hPrinter, BYTE* prnid16) {
  if (getPRNID(hPrinter, prnid16)) return 1;
  return CrUsrReg_QmzCreatePRNID(hPrinter, prnid16) && setPRNID(hPrinter, prnid16);
}

namespace userstore {

INT userBasePath(HANDLE hPrinter, std::u16string& base) {
  CdddHandle* cddd = cddd_Open(hPrinter);
  if (!cddd) return -1;
  LPWSTR text = nullptr;
  WORD st = ddd_GetRegistry(cddd->pPrimary, 1, &text);
  cddd_Close(cddd);
  // An empty path counts as failure, yet its block must still be freed.
  if (st != DDD_SUCCESS || !text || !*text) {
    if (text) GlobalFree((HGLOBAL)text);
    return -1;
  }
  base = text;
  GlobalFree((HGLOBAL)text);
  return 1;
}

std::u16string userKeyPath(const std::u16string& base, const BYTE* prnid, LPCWSTR subkey) {
  static const char16_t kDigits[] = u"0123456789ABCDEF";
  // The digits follow the base path directly: its own closing backslash
  // makes them a child key, and keys written by other installations of the
  // same layout are found under exactly this name.
  std::u16string path = base;
  // High half first, so 0xA1 becomes "A1" and 16 bytes give 32 digits.
  for (int i = 0; i < PRNID_SIZE; ++i) {
    path += kDigits[prnid[i] >> 4];
    path += kDigits[prnid[i] & 0xF];
  }
  if (subkey && *subkey) {
    path += u'\\';
    path += subkey;
  }
  return path;
}

INT ensuredUserKeyPath(HANDLE hPrinter, LPCWSTR subkey, std::u16string& path) {
  std::u16string base;
  // Resolved first, so a missing base path leaves no new identifier behind.
  if (userBasePath(hPrinter, base) != 1) return 0;
  BYTE prnid[PRNID_SIZE] = {};
  if (!EnsurePRNID(hPrinter, prnid)) return 0;
  path = userKeyPath(base, prnid, subkey);
  return 1;
}

}  // namespace userstore
