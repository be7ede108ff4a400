// The kernel build's output buffer: every byte of the control stream passes
// through 4096 bytes in the PDEV on its way to the engine's printer write.
// Small tokens collect in the buffer; large payloads go to the engine in
// blocks of at most 4096 bytes without being copied whole. The first failed
// or short write marks the PDEV, and nothing more reaches the printer.
#include <algorithm>
#include <cstring>

#include "km_pdev.h"

namespace {

// One engine write; a failure or a short write marks the PDEV.
bool writeOut(PDEV* pdev, const BYTE* bytes, DWORD n) {
  DWORD written = 0;
  if (drvio_printer_write(pdev->hPrinter, bytes, n, &written) && written == n) return true;
  pdev->dwStateFlags |= PDEVF_OUTPUTFAILED;
  return false;
}

}  // namespace

BOOL drvio_printer_write(HANDLE printer, const void* bytes, DWORD n, DWORD* written) {
  if (written) *written = 0;
  if (n == 0) return TRUE;
  if (!printer || !bytes) return FALSE;
  DWORD done = 0;
  BOOL ok = EngWritePrinter(printer, (LPVOID)bytes, n, &done);
  if (ok && written) *written = done;
  return ok;
}

void psinitbuf(PDEV* pdev) {
  KmOutBuf* b = km_OutBuf(pdev);
  b->capacity = KM_OUTBUF_SIZE;
  b->position = 0;
  b->count = 0;
}

BOOL psflush(PDEV* pdev) {
  KmOutBuf* b = km_OutBuf(pdev);
  // A job whose output failed never ends as a success.
  if (pdev->dwStateFlags & PDEVF_OUTPUTFAILED) return FALSE;
  if (b->count == 0) return TRUE;
  bool ok = writeOut(pdev, b->bytes, b->count);
  b->position = 0;
  b->count = 0;
  return ok ? TRUE : FALSE;
}

BOOL pswrite(PDEV* pdev, const void* bytes, DWORD n) {
  if (pdev->dwStateFlags & PDEVF_OUTPUTFAILED) return FALSE;
  if (n == 0) return TRUE;
  if (!bytes) return FALSE;
  KmOutBuf* b = km_OutBuf(pdev);
  const BYTE* p = (const BYTE*)bytes;
  if (n <= b->capacity - b->count) {
    memcpy(b->bytes + b->position, p, n);
    b->position += n;
    b->count += n;
    return TRUE;
  }
  if (!psflush(pdev)) return FALSE;
  while (n > KM_OUTBUF_DIRECT) {
    DWORD chunk = std::min<DWORD>(n, KM_OUTBUF_SIZE);
    if (!writeOut(pdev, p, chunk)) return FALSE;
    p += chunk;
    n -= chunk;
  }
  memcpy(b->bytes, p, n);
  b->position = n;
  b->count = n;
  return TRUE;
}
