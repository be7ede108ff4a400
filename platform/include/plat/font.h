// Logical font description, as font settings store it (92 bytes).
#pragma once
#include "plat/types.h"

// Counts WCHARs, not bytes, including the terminating NUL, so a face name has at most 31.
#define LF_FACESIZE 32

struct LOGFONTW {
  LONG lfHeight;
  LONG lfWidth;
  LONG lfEscapement;
  LONG lfOrientation;
  LONG lfWeight;
  BYTE lfItalic;
  BYTE lfUnderline;
  BYTE lfStrikeOut;
  BYTE lfCharSet;
  BYTE lfOutPrecision;
  BYTE lfClipPrecision;
  BYTE lfQuality;
  BYTE lfPitchAndFamily;
  WCHAR lfFaceName[LF_FACESIZE];
};
// Five LONGs (20), eight BYTEs (8) and the name (64) add up without padding.
static_assert(sizeof(LOGFONTW) == 92);
typedef LOGFONTW* PLOGFONTW;
typedef LOGFONTW* LPLOGFONTW;
