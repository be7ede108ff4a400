// The host's and tests' side of the kernel engine services (plat/engine_km.h):
// which printer an engine device belongs to, and what is left of engine
// memory. Not an engine service: driver code never includes this header.
#pragma once
#include "plat/engine_km.h"

// Names the printer of an engine device: EngGetDriverName and
// EngGetPrinterDataFileName answer from its driver record (level 2). The
// printer handle stays the caller's; a null one forgets the device's
// printer. FALSE for an unknown device.
PLATAPI BOOL plat_EngSetDevicePrinter(HDEV hdev, HANDLE hPrinter);
// Engine memory blocks still alive with that pool tag (0: of any tag).
PLATAPI size_t plat_EngLiveMemBlocks(ULONG tag);
// Semaphores and data modules still alive.
PLATAPI size_t plat_EngLiveSemaphores(void);
PLATAPI size_t plat_EngLiveModules(void);
// A pool tag from its four characters as written ("Dpsh").
constexpr ULONG plat_EngTag(const char (&t)[5]) {
  return (ULONG)(unsigned char)t[0] | (ULONG)(unsigned char)t[1] << 8 | (ULONG)(unsigned char)t[2] << 16 |
         (ULONG)(unsigned char)t[3] << 24;
}
