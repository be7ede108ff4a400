// Code pages of the kernel build.
#pragma once
#include "plat/win.h"

// The engine's ANSI code page (built with the kernel text code).
UINT MyGetACP(void);
// 1 for the double-byte code pages 932, 936, 949 and 950.
INT IsDBCSCodePage(UINT codePage);
// 1 when `b` starts a double-byte character in that code page.
INT MyIsDBCSLeadByteEx(UINT codePage, BYTE b);
