#include "devmode/devmode.h"

#include <cstring>

#include "core/le.h"

namespace {

// Places of the fields that identify the driver's DEVMODE: the public
// DEVMODE's version, size and extra size follow its 32-character device name;
// the private part begins with its structure version and the driver version.
constexpr size_t kSpecVersionOffset = 64;
constexpr size_t kSizeOffset = 68;
constexpr size_t kDriverExtraOffset = 70;
constexpr size_t kPrivateDriverVersionOffset = YNLDEVMODE_PUBLIC_SIZE + 2;

}  // namespace

DWORD dmGetSizeYNLDEVMODE(SHORT kind) {
  return kind == YNLDEVMODE_KIND_DEVICE ? YNLDEVMODE_DEVICE_SIZE : YNLDEVMODE_SIZE;
}

LPVOID dmCreateYNLDEVMODE(SHORT kind) { return (LPVOID)GlobalAlloc(GPTR, dmGetSizeYNLDEVMODE(kind)); }

HGLOBAL dmDeleteYNLDEVMODE(LPVOID devmode) { return GlobalFree((HGLOBAL)devmode); }

void dmCopyYNLDEVMODE(LPVOID destination, LPCVOID source, SHORT kind) {
  if (!destination || !source) return;
  // Both sizes are whole 32-bit words.
  std::memmove(destination, source, dmGetSizeYNLDEVMODE(kind));
}

INT dmZeroClearYNLDEVMODE(LPVOID devmode, SHORT kind) {
  if (devmode) std::memset(devmode, 0, dmGetSizeYNLDEVMODE(kind));
  return 0;
}

LPVOID cdm_GetPrivateDataAddr(LPVOID devmode) {
  return devmode ? (LPVOID)((BYTE*)devmode + YNLDEVMODE_PUBLIC_SIZE) : nullptr;
}

WORD cdm_GetExtraSize(void) { return YNLDEVMODE_DEVICE_SIZE - YNLDEVMODE_PUBLIC_SIZE; }

INT wNTc_IsDevmodeOurs(LPCVOID devmode) {
  if (!devmode) return 0;
  const BYTE* p = (const BYTE*)devmode;
  if (le_Load16(p + kSpecVersionOffset) != YNLDEVMODE_SPEC_VERSION) return 0;
  WORD size = le_Load16(p + kSizeOffset);
  if (size != YNLDEVMODE_PUBLIC_SIZE && size != YNLDEVMODE_DEVICE_SIZE && size != YNLDEVMODE_PUBLIC_SIZE_OLD)
    return 0;
  // Only a DEVMODE that says it carries our private part is read further.
  if (le_Load16(p + kDriverExtraOffset) != YNLDEVMODE_PRIVATE_SIZE) return 0;
  if (le_Load16(p + kPrivateDriverVersionOffset) != YNLDEVMODE_DRIVER_VERSION) return 0;
  return 1;
}

void dmCopyNONDEVDAT(LPVOID destination, LPCVOID source) {
  if (!destination || !source || destination == source) return;
  std::memmove((BYTE*)destination + YNLDEVMODE_NONDEV_OFFSET, (const BYTE*)source + YNLDEVMODE_NONDEV_OFFSET,
               YNLDEVMODE_NONDEV_SIZE);
}
