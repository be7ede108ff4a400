// Code pages of the kernel build: the engine's ANSI code page stands for
// every code page, and the double-byte lead bytes are known by rule for the
// four double-byte code pages.
#include "km_codepage.h"

#include "plat/engine_km.h"

INT IsDBCSCodePage(UINT codePage) {
  return codePage == 932 || codePage == 936 || codePage == 949 || codePage == 950 ? 1 : 0;
}

INT MyIsDBCSLeadByteEx(UINT codePage, BYTE b) {
  if (!IsDBCSCodePage(codePage)) return 0;
  if (codePage == 932) return b > 0x7E && b != 0x7F && (b <= 0xA0 || b > 0xDE) ? 1 : 0;
  return (b & 0x80) ? 1 : 0;
}
