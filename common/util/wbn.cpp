/*
 * Joins the key step and Base64 into single calls. Encoding runs WBNEncrypt into a temporary
 * buffer and then WBNBinToB64; decoding goes the other way and uses WBNEncrypt again, because
 * exclusive-or undoes itself. The size functions tell callers how much room to provide.
 */
#include "util/wbn.h"

#include "password/wbnenc.h"

namespace {

// A zero-filled work buffer that frees itself.
struct WorkBuffer {
  // A size outside 1 to INT32_MAX leaves p null, just like a failed allocation, so callers need
  // one check.
  explicit WorkBuffer(int64_t bytes)
      : p(bytes > 0 && bytes <= INT32_MAX ? (BYTE*)GlobalAlloc(GPTR, (SIZE_T)bytes) : nullptr) {}
  ~WorkBuffer() {
    if (p) GlobalFree(p);
  }
  // A copy would free the same block twice.
  WorkBuffer(const WorkBuffer&) = delete;
  WorkBuffer& operator=(const WorkBuffer&) = delete;
  BYTE* p;
};

}  // namespace

INT WBNEncryptAndBinToB64(const BYTE* data, INT length, LPSTR destination, INT* destinationLength,
                          INT capacity) {
  if (!data || !destination || !destinationLength) return WBN_ERR_NULL_POINTER;
  if (length <= 0 || capacity <= 0) return WBN_ERR_BAD_LENGTH;
  WorkBuffer work((int64_t)length + 1);
  if (!work.p) return WBN_ERR_NO_MEMORY;
  INT encoded = 0;
  INT rc = WBNEncrypt(data, length, work.p, &encoded, length + 1);
  if (rc != WBN_OK) return rc;
  rc = WBNBinToB64(work.p, encoded, destination, destinationLength, capacity);
  if (rc == WBN_OK && *destinationLength < capacity) destination[*destinationLength] = 0;
  return rc;
}

INT WBNB64ToBinAndEncrypt(LPCSTR text, INT length, BYTE* destination, INT* destinationLength, INT capacity) {
  if (!text || !destination || !destinationLength) return WBN_ERR_NULL_POINTER;
  if (length <= 0 || capacity <= 0) return WBN_ERR_BAD_LENGTH;
  // A started group counts as whole: 5 characters reserve 8 / 4 * 3 = 6 bytes.
  int64_t workSize = ((int64_t)length + 3) / 4 * 3;
  WorkBuffer work(workSize);
  if (!work.p) return WBN_ERR_NO_MEMORY;
  INT decoded = 0;
  INT rc = WBNB64ToBin(text, length, work.p, &decoded, (INT)workSize);
  if (rc != WBN_OK) return rc;
  rc = WBNEncrypt(work.p, decoded, destination, destinationLength, capacity);
  // A result that fills the capacity exactly still succeeds, without a terminator.
  if (rc == WBN_OK && *destinationLength < capacity) destination[*destinationLength] = 0;
  return rc;
}

INT WBNEncryptAndBinToB64BuffSize(INT n) {
  if (n < 0) return WBN_ERR_NO_MEMORY;
  return (INT)(((int64_t)n + 2) / 3 * 4 + 1);
}

INT WBNB64ToBinAndEncryptBuffSize(INT n) {
  if (n < 0) return WBN_ERR_NO_MEMORY;
  return n / 4 * 3 + 1;
}
