// Stand-ins for the functions of the rendering core that are built
// elsewhere and not in yet (colour judging and conversion).
// Each keeps its module's contract with a neutral answer; the change that
// builds the real function deletes its stand-in here.
#include <cstring>

#include "services.h"

// Every colour is accepted.
INT ColorJudge_JudgeObjectColor(void*, FewColorInfo*, PDEV*, const BYTE*, LONG, LONG, const BYTE*, DWORD,
                                DWORD, DWORD, DWORD) {
  return 0;
}
// Colours go out as they are.
INT ColorConv_ConvertTextGraph(void*, void*, PDEV*, LPVOID, const BYTE* source, BYTE* out, LONG width,
                               LONG height, DWORD, DWORD objectKind, DWORD) {
  if (!source || !out || width <= 0 || height <= 0 || (objectKind != 0 && objectKind != 1)) return -1;
  memcpy(out, source, (size_t)width * (size_t)height * 3);
  return 1;
}
INT ColorConv_CheckConditionImage(void*, ImageLinkAnchor*, LPVOID, PDEV*, const BYTE*, LONG, LONG, DWORD, INT,
                                  BYTE, DWORD) {
  return 0;
}
// Images stay as they are, in colour.
INT ColorConv_ConvertImage(void*, const BYTE* data, BYTE* out, DWORD width, DWORD height, const BYTE* palette,
                           BYTE* paletteOut, DWORD paletteCount, BYTE colourKind, BYTE bitsPerPixel, BOOL,
                           DWORD) {
  if (width > 65535 || height > 65535) return -5;
  if (!data || !out) return -1;
  if (colourKind == 4 && bitsPerPixel == 24) {
    memcpy(out, data, (size_t)width * height * 3);
    return 1;
  }
  if (colourKind == 11 && palette && paletteOut &&
      (bitsPerPixel == 1 || bitsPerPixel == 4 || bitsPerPixel == 8)) {
    memcpy(paletteOut, palette, (size_t)paletteCount * 3);
    return 1;
  }
  return -1;
}
// No image is ever deferred.
INT ColorConv_ConvertZIVImage(void*, ImageLinkAnchor*, INT) { return 0; }
INT ColorConv_QueryImageConversionType(void* param) { return param ? 3 : -1; }
