// Data protection of the stand-in: AES-256-GCM under a key derived from a
// random secret of the machine root and the scope's owner (the user's name,
// or the computer's name for machine-wide envelopes).
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/rand.h>

#include <array>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <vector>

#include "plat/win.h"
#include "state.h"

namespace {

// Byte layout of an envelope: the magic at 0, the scope at 4, the nonce at 8, the ciphertext from
// 20 and the 16-byte tag at the end. Five bytes of plain text therefore give 20 + 5 + 16 = 41
// bytes.
constexpr BYTE kMagic[4] = {'O', 'D', 'P', '1'};
constexpr size_t kNonce = 12, kTag = 16, kHeader = 4 + 4 + kNonce;
constexpr DWORD kScopeUser = 0, kScopeMachine = 1;

// The machine's secret, made on first use and kept beside the hives.
bool machineSecret(std::array<BYTE, 32>& secret) {
  static std::mutex lock;
  // Held over both the read and the creation, so two threads on first use cannot each make a
  // secret and derive keys that do not match.
  std::lock_guard<std::mutex> guard(lock);
  std::filesystem::path dir = std::filesystem::path(plat_GetMachineRoot()) / "security";
  std::filesystem::path file = dir / "machine.key";
  {
    std::ifstream in(file, std::ios::binary);
    // A missing file, or one of fewer than 32 bytes, falls through to a new secret. Envelopes
    // sealed under an earlier secret no longer open then.
    if (in.read(reinterpret_cast<char*>(secret.data()), secret.size()) &&
        in.gcount() == (std::streamsize)secret.size())
      return true;
  }
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  if (RAND_bytes(secret.data(), (int)secret.size()) != 1) return false;
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(secret.data()), secret.size());
  std::filesystem::permissions(file, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write,
                               ec);
  return (bool)out;
}

// Derives the key as HMAC-SHA256 of the owner text under the machine's secret; the 32-byte digest
// fills the key exactly. The prefixes keep a user and a computer of the same name on different
// keys.
bool scopeKey(DWORD scope, std::array<BYTE, 32>& key) {
  std::array<BYTE, 32> secret{};
  if (!machineSecret(secret)) return false;
  std::string owner;
  {
    // The state lock covers just the copying of the name, not the hashing.
    std::lock_guard<std::mutex> guard(plat::stateMutex());
    owner = scope == kScopeMachine ? "machine:" + plat::state().computerName : "user:" + plat::state().user;
  }
  // Names compare without regard to case on this system.
  for (char& c : owner) c = (char)std::tolower((unsigned char)c);
  unsigned int len = 0;
  bool ok = HMAC(EVP_sha256(), secret.data(), (int)secret.size(), reinterpret_cast<const BYTE*>(owner.data()),
                 owner.size(), key.data(), &len) != nullptr;
  OPENSSL_cleanse(secret.data(), secret.size());
  return ok && len == key.size();
}

// Frees the context on every return path. Allocation can fail, so callers test ctx before use.
struct CipherCtx {
  EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
  ~CipherCtx() { EVP_CIPHER_CTX_free(ctx); }
};

BOOL fail(DWORD error) {
  SetLastError(error);
  return FALSE;
}

}  // namespace

BOOL WINAPI CryptProtectData(const DATA_BLOB* in, LPCWSTR, const DATA_BLOB* entropy, LPVOID, LPVOID,
                             DWORD flags, DATA_BLOB* out) {
  // Extra entropy is not mixed into the key, so a non-empty blob is refused rather than silently
  // ignored.
  if (!in || !out || (in->cbData && !in->pbData) || (entropy && entropy->cbData))
    return fail(ERROR_INVALID_PARAMETER);
  out->cbData = 0;
  out->pbData = nullptr;
  DWORD scope = (flags & CRYPTPROTECT_LOCAL_MACHINE) ? kScopeMachine : kScopeUser;
  std::array<BYTE, 32> key{};
  if (!scopeKey(scope, key)) return fail(ERROR_INVALID_DATA);
  // GCM does not pad: the ciphertext is as long as the plain text.
  std::vector<BYTE> env(kHeader + in->cbData + kTag);
  std::memcpy(env.data(), kMagic, 4);
  std::memcpy(env.data() + 4, &scope, 4);
  BYTE* nonce = env.data() + 8;
  bool ok = RAND_bytes(nonce, (int)kNonce) == 1;
  CipherCtx c;
  int len = 0;
  // The update with a null output feeds the header in as authenticated data, and must come before
  // the text. The header stays readable, but a changed scope or nonce makes the tag fail on
  // opening.
  ok = ok && c.ctx && EVP_EncryptInit_ex(c.ctx, EVP_aes_256_gcm(), nullptr, key.data(), nonce) == 1 &&
       EVP_EncryptUpdate(c.ctx, nullptr, &len, env.data(), (int)kHeader) == 1 &&
       (in->cbData == 0 ||
        EVP_EncryptUpdate(c.ctx, env.data() + kHeader, &len, in->pbData, (int)in->cbData) == 1) &&
       EVP_EncryptFinal_ex(c.ctx, env.data() + kHeader + in->cbData, &len) == 1 &&
       EVP_CIPHER_CTX_ctrl(c.ctx, EVP_CTRL_GCM_GET_TAG, (int)kTag, env.data() + kHeader + in->cbData) == 1;
  // Wiped before the result is tested, so success and failure both clear the key.
  OPENSSL_cleanse(key.data(), key.size());
  if (!ok) return fail(ERROR_INVALID_DATA);
  // The caller owns this block and releases it with LocalFree.
  BYTE* block = (BYTE*)LocalAlloc(LMEM_FIXED, env.size());
  if (!block) return fail(ERROR_NOT_ENOUGH_MEMORY);
  std::memcpy(block, env.data(), env.size());
  out->pbData = block;
  out->cbData = (DWORD)env.size();
  return TRUE;
}

BOOL WINAPI CryptUnprotectData(const DATA_BLOB* in, LPWSTR* description, const DATA_BLOB* entropy, LPVOID,
                               LPVOID, DWORD, DATA_BLOB* out) {
  if (description) *description = nullptr;
  if (!in || !out || (in->cbData && !in->pbData) || (entropy && entropy->cbData))
    return fail(ERROR_INVALID_PARAMETER);
  out->cbData = 0;
  out->pbData = nullptr;
  // The size test comes first: it keeps the memcmp inside the input and plainLen below from
  // wrapping. The shortest envelope, of empty text, has 36 bytes.
  if (in->cbData < kHeader + kTag || std::memcmp(in->pbData, kMagic, 4) != 0) return fail(ERROR_INVALID_DATA);
  DWORD scope = 0;
  std::memcpy(&scope, in->pbData + 4, 4);
  // The scope is taken from the envelope, so the caller need not repeat the flag used for sealing.
  if (scope != kScopeUser && scope != kScopeMachine) return fail(ERROR_INVALID_DATA);
  std::array<BYTE, 32> key{};
  if (!scopeKey(scope, key)) return fail(ERROR_INVALID_DATA);
  size_t plainLen = in->cbData - kHeader - kTag;
  // The spare byte gives data() a usable pointer when the text is empty.
  std::vector<BYTE> plain(plainLen + 1);
  std::array<BYTE, kTag> tag{};
  std::memcpy(tag.data(), in->pbData + kHeader + plainLen, kTag);
  CipherCtx c;
  int len = 0;
  // The tag must be set before the final call, which is the step that checks it. Until that
  // succeeds, the bytes in plain are unverified.
  bool ok = c.ctx && EVP_DecryptInit_ex(c.ctx, EVP_aes_256_gcm(), nullptr, key.data(), in->pbData + 8) == 1 &&
            EVP_DecryptUpdate(c.ctx, nullptr, &len, in->pbData, (int)kHeader) == 1 &&
            (plainLen == 0 ||
             EVP_DecryptUpdate(c.ctx, plain.data(), &len, in->pbData + kHeader, (int)plainLen) == 1) &&
            EVP_CIPHER_CTX_ctrl(c.ctx, EVP_CTRL_GCM_SET_TAG, (int)kTag, tag.data()) == 1 &&
            EVP_DecryptFinal_ex(c.ctx, plain.data() + plainLen, &len) == 1;
  OPENSSL_cleanse(key.data(), key.size());
  if (!ok) {
    // After a failed tag check plain may hold decrypted bytes; they are wiped and not handed out.
    OPENSSL_cleanse(plain.data(), plain.size());
    return fail(ERROR_INVALID_DATA);
  }
  // One byte at least, so empty text still yields a block to free, with cbData 0.
  BYTE* block = (BYTE*)LocalAlloc(LMEM_FIXED, plainLen ? plainLen : 1);
  if (!block) return fail(ERROR_NOT_ENOUGH_MEMORY);
  std::memcpy(block, plain.data(), plainLen);
  OPENSSL_cleanse(plain.data(), plain.size());
  out->pbData = block;
  out->cbData = (DWORD)plainLen;
  return TRUE;
}
