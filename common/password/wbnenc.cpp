#include "password/wbnenc.h"

#include <array>
#include <cstring>
#include <mutex>

#include "password/wbnenc_internal.h"
#include "plat/profile.h"
#include "plat/text.h"
#include "startup/startup.h"

namespace {

constexpr char kB64Chars[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Reverse table over every byte value, so any input byte indexes inside it.
// Bytes outside the alphabet give 0.
constexpr std::array<BYTE, 256> makeReverseTable() {
  std::array<BYTE, 256> t{};
  for (int i = 0; i < 64; ++i) t[(BYTE)kB64Chars[i]] = (BYTE)i;
  return t;
}
constexpr std::array<BYTE, 256> kB64Reverse = makeReverseTable();

std::mutex g_keyLock;
bool g_keyKnown = false;
BYTE g_key[WBN_KEY_LENGTH];

// The key configured for this installation, when there is a usable one: four
// characters that are four bytes in the ANSI code page.
bool wbn_ReadConfiguredKey(BYTE key[WBN_KEY_LENGTH]) {
  WCHAR file[MAX_PATH + 8] = {};
  if (!qmlib_GetDriverDirectory(file, MAX_PATH * sizeof(WCHAR)) || !file[0]) return false;
  lstrcatW(file, u".cfg");
  WCHAR value[16] = {};
  DWORD n = GetPrivateProfileStringW(WBN_KEY_SECTION, WBN_KEY_NAME, u"", value, 16, file);
  if (n != WBN_KEY_LENGTH) return false;
  char bytes[8] = {};
  BOOL unmapped = FALSE;
  if (WideCharToMultiByte(CP_ACP, 0, value, WBN_KEY_LENGTH, bytes, sizeof bytes, nullptr, &unmapped) !=
          WBN_KEY_LENGTH ||
      unmapped)
    return false;
  std::memcpy(key, bytes, WBN_KEY_LENGTH);
  return true;
}

}  // namespace

void WBNGetKey(BYTE key[WBN_KEY_LENGTH]) {
  std::lock_guard<std::mutex> lock(g_keyLock);
  if (!g_keyKnown) {
    if (!wbn_ReadConfiguredKey(g_key)) std::memcpy(g_key, WBN_DEFAULT_KEY, WBN_KEY_LENGTH);
    g_keyKnown = true;
  }
  std::memcpy(key, g_key, WBN_KEY_LENGTH);
}

void WBNForgetKey(void) {
  std::lock_guard<std::mutex> lock(g_keyLock);
  g_keyKnown = false;
}

INT local_isspace(INT c) { return (c >= 9 && c <= 13) || c == 32 ? 1 : 0; }

INT WBNEncrypt(const BYTE* input, INT length, BYTE* output, INT* written, INT outputSize) {
  if (!input || !output || !written) return WBN_ERR_NULL_POINTER;
  if (length <= 0 || outputSize <= 0) return WBN_ERR_BAD_LENGTH;
  BYTE key[WBN_KEY_LENGTH];
  WBNGetKey(key);
  *written = 0;
  // Whole groups of four first, then the rest as one group of its real size,
  // so that an output of exactly `length` bytes is enough.
  INT done = 0;
  while (done < length) {
    INT group = length - done >= WBN_KEY_LENGTH ? WBN_KEY_LENGTH : length - done;
    if (done + group > outputSize) return WBN_ERR_OUTPUT_TOO_SMALL;
    for (INT i = 0; i < group; ++i) output[done + i] = input[done + i] ^ key[i];
    done += group;
    *written = done;
  }
  return WBN_OK;
}

INT WBNBinToB64(const BYTE* bytes, INT n, CHAR* output, INT* written, INT outputSize) {
  if (!bytes || !output || !written) return WBN_ERR_NULL_POINTER;
  if (n <= 0 || outputSize <= 0) return WBN_ERR_BAD_LENGTH;
  *written = 0;
  int64_t needed = ((int64_t)n + 2) / 3 * 4;
  if (needed > outputSize) return WBN_ERR_OUTPUT_TOO_SMALL;
  INT out = 0;
  for (INT i = 0; i < n; i += 3) {
    INT rest = n - i;
    DWORD v = (DWORD)bytes[i] << 16;
    if (rest > 1) v |= (DWORD)bytes[i + 1] << 8;
    if (rest > 2) v |= bytes[i + 2];
    output[out++] = kB64Chars[(v >> 18) & 0x3F];
    output[out++] = kB64Chars[(v >> 12) & 0x3F];
    output[out++] = rest > 1 ? kB64Chars[(v >> 6) & 0x3F] : '=';
    output[out++] = rest > 2 ? kB64Chars[v & 0x3F] : '=';
  }
  *written = out;
  return WBN_OK;
}

INT WBNB64ToBin(const CHAR* text, INT length, BYTE* output, INT* written, INT outputSize) {
  if (!text || !output || !written) return WBN_ERR_NULL_POINTER;
  if (length <= 0 || outputSize <= 0) return WBN_ERR_BAD_LENGTH;
  *written = 0;
  int64_t needed = ((int64_t)length + 3) / 4 * 3;
  if (needed > outputSize) return WBN_ERR_OUTPUT_TOO_SMALL;
  INT out = 0;
  DWORD acc = 0;
  int inGroup = 0;  // significant characters of the current group
  for (INT i = 0; i < length; ++i) {
    BYTE c = (BYTE)text[i];
    if (c == 0 || c == '=') break;
    if (local_isspace(c)) continue;
    acc = (acc << 6) | kB64Reverse[c];
    if (++inGroup == 4) {
      output[out++] = (BYTE)(acc >> 16);
      output[out++] = (BYTE)(acc >> 8);
      output[out++] = (BYTE)acc;
      acc = 0;
      inGroup = 0;
    }
  }
  // An incomplete last group ("xx==" or "xxx=", or the text simply ending)
  // still carries its whole bytes: two characters one byte, three two.
  if (inGroup == 2) {
    output[out++] = (BYTE)(acc >> 4);
  } else if (inGroup == 3) {
    output[out++] = (BYTE)(acc >> 10);
    output[out++] = (BYTE)(acc >> 2);
  }
  *written = out;
  return WBN_OK;
}
