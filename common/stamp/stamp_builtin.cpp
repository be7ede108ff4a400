// The built-in stamps. Their names, texts and the language-dependent numbers
// of their fonts (size, angle, character set, face) are strings of the
// resource file, so that a translated resource file brings its own stamps.
#include <cstring>
#include <string>
#include <vector>

#include "plat/win.h"
#include "stamp/stamp.h"
#include "stamp/stamp_internal.h"
#include "startup/startup.h"
#include "util/qmlib.h"

namespace {

// Turns constant table rows into complete StampInfo records at run time. A row holds resource
// string numbers and plain numeric fields; SetValueStampInfo loads the strings and fills the font
// through local_SetValueLogFontInfo. Nothing is cached, so the name test, the lookup and the name
// list rebuild the rows on each call and work with the names the resource file gives at that
// moment. The name list ends in fillNameList, which the store's own listing also uses, so both
// follow one buffer rule.
constexpr COLORREF kStampRed = RGB(255, 51, 0);
constexpr WORD kCharSet = 1790;
constexpr BYTE kQuality = 2;
constexpr WORD kNaturalScale = 1000;
constexpr WORD kCentre = 0x0202;    // centre of the sheet
constexpr WORD kTopRight = 0x0301;  // right, top
constexpr WORD kNoFrame = 0, kRectangle = 1, kEllipse = 2;

// Only these five values differ between stamps; width, style flags and precisions stay 0 in every
// row.
constexpr StampFontValue font(WORD height, WORD escapement, WORD orientation, SHORT weight, WORD face) {
  return StampFontValue{height, 0,        escapement, orientation, weight,   0, 0,   0,
                        0,      kCharSet, 0,          0,           kQuality, 0, face};
}

const WCHAR kUndefined[] = u"Undefined";

// Resource string `id` into `buffer` of `chars` characters; "Undefined" when
// the string is missing or empty.
void resourceText(UINT id, LPWSTR buffer, int chars) {
  HINSTANCE res = resource_get_hInstance();
  // LoadStringW cuts a longer text to chars - 1 characters and terminates it; it returns 0 for a
  // missing string.
  if (res && LoadStringW(res, id, buffer, chars) > 0) return;
  lstrcpynW(buffer, kUndefined, chars);
}

// A number held as a decimal text (at most 11 characters) in the resources.
LONG resourceNumber(UINT id) {
  // Eleven characters and the terminator are just enough for the longest LONG, -2147483648.
  WCHAR text[12] = {};
  HINSTANCE res = resource_get_hInstance();
  // A missing number reads as 0, which as lfHeight asks for the font mapper's default height.
  if (!res || LoadStringW(res, id, text, 12) <= 0) return 0;
  return qmLib_atoi(text);
}

}  // namespace

const StampValue QmStampValue[QMSTAMP_BUILTIN_COUNT] = {
    {1794, 1795, kStampRed, 1, 0, 1, kEllipse, kCentre, 0, font(5150, 5160, 5161, 0, 1796), kNaturalScale},
    {1797, 1798, kStampRed, 1, 0, 0, kRectangle, kTopRight, 0, font(5151, 5162, 5163, 700, 1799),
     kNaturalScale},
    {1800, 1801, kStampRed, 1, 0, 0, kRectangle, kTopRight, 0, font(5152, 5164, 5165, 700, 1802),
     kNaturalScale},
    {1803, 1804, kStampRed, 1, 0, 0, kRectangle, kTopRight, 0, font(5153, 5166, 5167, 700, 1805),
     kNaturalScale},
    {1806, 1807, kStampRed, 1, 0, 1, kNoFrame, kCentre, 0, font(5154, 5168, 5169, 0, 1808), kNaturalScale},
    {1809, 1810, kStampRed, 1, 0, 1, kNoFrame, kCentre, 0, font(5155, 5170, 5171, 0, 1811), kNaturalScale},
};

const StampValue DefaultStampValue = {
    1791, 1792, kStampRed, 1, 0, 1, kNoFrame, kCentre, 0, font(5149, 5158, 5159, 700, 1793), kNaturalScale};

void local_SetValueLogFontInfo(LOGFONTW* out, const StampFontValue* f) {
  if (!out || !f) return;
  std::memset(out, 0, sizeof *out);
  out->lfHeight = resourceNumber(f->wHeightId);
  out->lfWidth = f->sWidth;
  out->lfEscapement = resourceNumber(f->wEscapementId);
  out->lfOrientation = resourceNumber(f->wOrientationId);
  out->lfWeight = f->sWeight;
  out->lfItalic = f->bItalic;
  out->lfUnderline = f->bUnderline;
  out->lfStrikeOut = f->bStrikeOut;
  // The cast keeps the low 8 bits, so the resource text must hold a number from 0 to 255.
  out->lfCharSet = (BYTE)resourceNumber(f->wCharSetId);
  out->lfOutPrecision = f->bOutPrecision;
  out->lfClipPrecision = f->bClipPrecision;
  out->lfQuality = f->bQuality;
  out->lfPitchAndFamily = f->bPitchAndFamily;
  resourceText(f->wFaceNameId, out->lfFaceName, LF_FACESIZE);
}

void SetValueStampInfo(StampInfo* out, const StampValue* row) {
  if (!out || !row) return;
  // The record is stored byte for byte, so clearing it first keeps stray memory out of the
  // registry. It also leaves wReserved at 0 and szBitmapFile empty, which marks a text stamp.
  std::memset(out, 0, sizeof *out);
  resourceText(row->wNameId, out->szName, QMSTAMP_NAME_CCH);
  resourceText(row->wTextId, out->szText, QMSTAMP_TEXT_CCH);
  out->crColor = row->crColor;
  out->wColorCode = row->wColorCode;
  out->dwTransparent = row->dwTransparent;
  out->wFrame = row->wFrame;
  out->wPosition = row->wPosition;
  out->dwRepeat = row->dwRepeat;
  local_SetValueLogFontInfo(&out->lfFont, &row->font);
  out->wBitmapScale = row->wBitmapScale;
}

INT _qmStamp_IsDefaultStamp(LPCWSTR name) {
  if (!name) return 0;
  StampInfo info;
  for (const StampValue& row : QmStampValue) {
    SetValueStampInfo(&info, &row);
    // When no names can be loaded every row reads "Undefined", and that is then the only name that
    // matches.
    if (lstrcmpW(info.szName, name) == 0) return 1;
  }
  return 0;
}

WORD local_GetDefaultStampInfo(LPCWSTR name, StampInfo* out) {
  // Null arguments give the same code as an unknown name; in both cases out is left as it was.
  if (!name || !out) return QMSTAMP_NO_KEY;
  StampInfo info;
  for (const StampValue& row : QmStampValue) {
    SetValueStampInfo(&info, &row);
    if (lstrcmpW(info.szName, name) == 0) {
      *out = info;
      return QMSTAMP_OK;
    }
  }
  return QMSTAMP_NO_KEY;
}

WORD local_GetDefaultStampNameList(LPWSTR out, DWORD* count, DWORD* size) {
  if (!count || !size) return QMSTAMP_ERROR;
  std::vector<std::u16string> names;
  StampInfo info;
  for (const StampValue& row : QmStampValue) {
    SetValueStampInfo(&info, &row);
    names.emplace_back(info.szName);
  }
  return stamp::fillNameList(names, out, count, size);
}

namespace stamp {

// count and size must not be null, as both callers check beforehand. For the names "A" and "BC"
// the need is 2 + 4 + 6 = 12 bytes. With a capacity of 8, "A" is written (4 bytes), "BC" would end
// at 10 and is left out, and the caller gets 12 as both code and size.
WORD fillNameList(const std::vector<std::u16string>& names, LPWSTR out, DWORD* count, DWORD* size) {
  DWORD capacity = *size;
  size_t need = sizeof(WCHAR);  // the list's final terminator
  for (const auto& n : names) need += (n.size() + 1) * sizeof(WCHAR);
  size_t written = 0;
  bool writing = out != nullptr;
  for (const auto& n : names) {
    size_t bytes = (n.size() + 1) * sizeof(WCHAR);
    // Names go in only while they fit, so that a short buffer is never
    // overrun; the caller learns the size needed.
    if (!writing || written + bytes > capacity) {
      // Once one name fails to fit, later shorter ones are skipped too, so the buffer holds an
      // unbroken run from the start of the list.
      writing = false;
      continue;
    }
    std::memcpy((BYTE*)out + written, n.c_str(), bytes);
    written += bytes;
  }
  *count = (DWORD)names.size();
  *size = (DWORD)need;
  // need includes the final 0, so a buffer that holds all names but not that 0 is also too small;
  // it then has no list terminator.
  if (!out || need > capacity) return QMSTAMP_BUFFER_TOO_SMALL;
  out[written / sizeof(WCHAR)] = 0;
  return QMSTAMP_OK;
}

}  // namespace stamp
