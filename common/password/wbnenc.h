// Encoder of the pass codes the driver keeps (secure-print, box and accounting
// passwords). A code is stored, and sent to the device, as its bytes combined
// with a 4-byte key by exclusive-or and then written in Base64. This only
// obscures the code: the device decodes it with the same key, and nothing
// relies on it as protection.
#pragma once
#include "plat/win.h"

// Result codes of the encoder functions.
#define WBN_OK 0
#define WBN_ERR_NULL_POINTER (-1)
#define WBN_ERR_BAD_LENGTH (-2)
#define WBN_ERR_OUTPUT_TOO_SMALL (-3)

// Length of the key, and the key used when the configuration gives none. The
// device must be configured with the same key.
#define WBN_KEY_LENGTH 4
#define WBN_DEFAULT_KEY "hjdq"

// Where the key is configured: the driver's configuration file (the driver
// directory followed by ".cfg", the file that also holds the log switch),
// section "DEFAULT", key "PassKey", exactly four ANSI characters. Anything
// else there (missing file, missing key, another length) keeps the default.
#define WBN_KEY_SECTION u"DEFAULT"
#define WBN_KEY_NAME u"PassKey"

// Exclusive-or of every byte with the key byte of its position (i mod 4).
// Applying it twice gives the input back. Writes exactly `length` bytes;
// -3 (with the bytes of the whole groups of four already done counted in
// *written) when the output cannot hold them.
INT WBNEncrypt(const BYTE* input, INT length, BYTE* output, INT* written, INT outputSize);

// Base64 of n bytes: 4 characters for every started group of 3, '=' padding.
// No terminating NUL. The output must hold 4 x ceil(n / 3) characters.
INT WBNBinToB64(const BYTE* bytes, INT n, CHAR* output, INT* written, INT outputSize);

// Bytes of a Base64 text. White space (bytes 9-13 and 32) is skipped; decoding
// stops at a NUL, at '=' or after `length` characters. A character outside the
// alphabet counts as the value 0. The output must hold 3 x ceil(length / 4)
// bytes.
INT WBNB64ToBin(const CHAR* text, INT length, BYTE* output, INT* written, INT outputSize);

// The key in use: read from the configuration on first use, then kept for the
// life of the process.
void WBNGetKey(BYTE key[WBN_KEY_LENGTH]);
// Forgets the kept key, so the next use reads the configuration again.
void WBNForgetKey(void);
