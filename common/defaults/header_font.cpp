// The default font of the header and footer print, described in the resource
// file so that it follows the installation's language.
#include <cstring>

#include "defaults/cdm_defaults.h"
#include "startup/startup.h"
#include "util/qmlib.h"

namespace {

constexpr UINT kHeight = 5156;
constexpr UINT kEscapement = 5172;
constexpr UINT kOrientation = 5173;
constexpr UINT kCharSet = 1790;
constexpr UINT kFaceName = 1812;
constexpr LONG kWeight = 400;
constexpr BYTE kQuality = 2;

// A number held as a decimal text (at most 11 characters) in the resources.
LONG resourceNumber(HINSTANCE res, UINT id) {
  WCHAR text[12] = {};
  if (!res || LoadStringW(res, id, text, 12) <= 0) return 0;
  return qmLib_atoi(text);
}

}  // namespace

void SetDefaultHeaderLogFont(LOGFONTW* font) {
  if (!font) return;
  std::memset(font, 0, sizeof *font);
  HINSTANCE res = resource_get_hInstance();
  font->lfHeight = resourceNumber(res, kHeight);
  font->lfEscapement = resourceNumber(res, kEscapement);
  font->lfOrientation = resourceNumber(res, kOrientation);
  font->lfWeight = kWeight;
  font->lfCharSet = (BYTE)resourceNumber(res, kCharSet);
  font->lfQuality = kQuality;
  if (!res || LoadStringW(res, kFaceName, font->lfFaceName, LF_FACESIZE) <= 0) {
    static const WCHAR kUndefined[] = u"Undefined";
    std::memcpy(font->lfFaceName, kUndefined, sizeof kUndefined);
  }
}
