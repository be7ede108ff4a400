// Little-endian access to stored records: device-data files, DEVMODE and
// printer-data blocks, registry values. Works at any alignment and on any
// host byte order.
#pragma once

#include "plat/win.h"

inline WORD le_Load16(const void* p) {
  const BYTE* b = static_cast<const BYTE*>(p);
  return (WORD)(b[0] | (b[1] << 8));
}

inline DWORD le_Load32(const void* p) {
  const BYTE* b = static_cast<const BYTE*>(p);
  return (DWORD)b[0] | ((DWORD)b[1] << 8) | ((DWORD)b[2] << 16) | ((DWORD)b[3] << 24);
}

inline void le_Store16(void* p, WORD v) {
  BYTE* b = static_cast<BYTE*>(p);
  b[0] = (BYTE)v;
  b[1] = (BYTE)(v >> 8);
}

inline void le_Store32(void* p, DWORD v) {
  BYTE* b = static_cast<BYTE*>(p);
  b[0] = (BYTE)v;
  b[1] = (BYTE)(v >> 8);
  b[2] = (BYTE)(v >> 16);
  b[3] = (BYTE)(v >> 24);
}
