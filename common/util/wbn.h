// The pass-code encoding as the rest of the driver calls it: exclusive-or with
// the key and Base64 in one step, and back.
#pragma once
#include "plat/win.h"

// Result when a work buffer cannot be allocated.
#define WBN_ERR_NO_MEMORY (-10)

// Encodes `length` bytes and writes their Base64 text to `destination`, which
// holds `capacity` bytes; *destinationLength gets the text's length. The text
// is terminated when there is room for it. 0, or the encoder's result code
// (-1, -2, -3), or -10.
INT WBNEncryptAndBinToB64(const BYTE* data, INT length, LPSTR destination, INT* destinationLength,
                          INT capacity);
// Decodes a Base64 text of `length` characters and undoes the exclusive-or.
// The bytes are terminated when there is room. 0, the decoder's result code,
// or -10.
INT WBNB64ToBinAndEncrypt(LPCSTR text, INT length, BYTE* destination, INT* destinationLength, INT capacity);
// Buffer sizes that hold the result of n input bytes or characters including
// a terminator; -10 for a negative n.
INT WBNEncryptAndBinToB64BuffSize(INT n);
INT WBNB64ToBinAndEncryptBuffSize(INT n);
