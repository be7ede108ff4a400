// The fax send sheet: its texts, its command bytes and the send-sheet page.
// Both graphics DLLs compile this file; the steps it writes through (page
// start and end, page matrix, raw bytes, the sheet's paper and the default
// form file) are each build's own.
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "cddd/cddd.h"
#include "ddd/ddd.h"
#include "dddquery/ddd_query.h"
#include "job/fax_ctrl.h"
#include "job/job_ctrl.h"
#include "job/job_output_sink.h"
#include "job/job_services.h"
#include "job/job_settings.h"
#include "job/pagemat.h"
#include "settings/ddm_access.h"
#include "startup/startup.h"
#include "xl_ops.h"
#include "xl_printer.h"

using namespace jobset;

namespace {

// ---- Settings -----------------------------------------------------------------------------

std::u16string textSetting(LPVOID devmode, LPVOID printerData, WORD id, size_t max) {
  // Both a null and DDM_VALUE_ERROR count as a missing setting and give an empty text, so callers
  // need no error path. The scan below stops at `max` characters even when no terminator has been
  // met.
  const WCHAR* text = (const WCHAR*)ctl_GetDDMValue(devmode, printerData, id, DDMT_STRING);
  if (!text || (DWORD_PTR)text == DDM_VALUE_ERROR) return {};
  size_t n = 0;
  while (n < max && text[n]) ++n;
  return std::u16string(text, n);
}

// Keeps only the low 16 bits of the setting.
WORD wordSetting(LPVOID devmode, LPVOID printerData, WORD id) {
  return (WORD)plain(devmode, printerData, id);
}

// A text field of a fixed number of characters, taken up to its end.
std::u16string field(const WCHAR* text, size_t chars) {
  size_t n = 0;
  while (n < chars && text[n]) ++n;
  return std::u16string(text, n);
}

// Converts in two calls, the first measuring and the second filling. The explicit length means no
// terminator is counted or stored. CP_ACP is the code page IsDBCSLeadByte goes by, so the later
// lead-byte tests read these bytes the way they were written.
std::string toAnsi(const std::u16string& text) {
  if (text.empty()) return {};
  const int n =
      WideCharToMultiByte(CP_ACP, 0, (LPCWSTR)text.c_str(), (int)text.size(), nullptr, 0, nullptr, nullptr);
  if (n <= 0) return {};
  std::string out((size_t)n, '\0');
  WideCharToMultiByte(CP_ACP, 0, (LPCWSTR)text.c_str(), (int)text.size(), out.data(), n, nullptr, nullptr);
  return out;
}

// ---- Layout tables --------------------------------------------------------------------------

struct LayoutRow {
  // Selects the text in `rowText`. 1 is a resource string in every group; the other kinds depend
  // on the group, so 4 is the company among the address rows but the second sender text among the
  // sender rows.
  WORD kind;
  WORD stringId;
  SHORT fontKind;
  // Nonzero makes `x` the right edge of the text instead of its left edge.
  WORD rightAligned;
  WORD yAdjust;
  SHORT size;
  SHORT x;
  SHORT y;
  // Read only for rows of two or more lines. A one-line row is cut at 127 bytes whatever stands
  // here.
  WORD bytesPerLine;
  WORD lines;
  // Distance between two lines of the row, in 0.1 mm.
  WORD lineStep;
};
// The walk in `GetCoverSheetInfo` stops only at this kind, so each table must end with such a row.
constexpr WORD kEnd = 11;

// Both rows are right-aligned. A five-digit send number at size 100 is about 88 units wide, so in
// this table it starts at 1397 - 88 = 1309.
constexpr LayoutRow kSendNumberJ[] = {{1, 1774, 1, 1, 0, 100, 1750, 518, 0, 1, 0},
                                      {0, 0, 1, 1, 0, 100, 1397, 518, 0, 1, 0},
                                      {kEnd, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}};
constexpr LayoutRow kSendNumberE[] = {{1, 1775, 1, 1, 0, 100, 1750, 518, 0, 1, 0},
                                      {0, 0, 1, 1, 0, 100, 1715, 518, 0, 1, 0},
                                      {kEnd, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}};
constexpr LayoutRow kAddressJ[] = {
    {1, 1776, 1, 0, 0, 110, 350, 680, 0, 1, 0}, {2, 0, 1, 0, 0, 145, 680, 669, 40, 1, 0},
    {3, 0, 1, 0, 0, 120, 1708, 676, 0, 1, 0},   {4, 0, 1, 0, 0, 90, 680, 762, 40, 2, 40},
    {5, 0, 1, 1, 0, 90, 1750, 762, 0, 1, 0},    {7, 1778, 1, 0, 0, 90, 350, 870, 0, 1, 0},
    {8, 0, 1, 0, 0, 120, 680, 864, 100, 1, 0},  {kEnd, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}};
// Has no rows of kind 3 or 5, so the honorific settings have no effect on an English sheet.
constexpr LayoutRow kAddressE[] = {
    {1, 1777, 1, 0, 0, 110, 350, 680, 0, 1, 0}, {2, 0, 1, 0, 0, 145, 680, 669, 40, 1, 0},
    {4, 0, 1, 0, 0, 90, 680, 762, 40, 2, 40},   {7, 1779, 1, 0, 0, 90, 350, 870, 0, 1, 0},
    {8, 0, 1, 0, 0, 120, 680, 864, 100, 1, 0},  {kEnd, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}};
constexpr LayoutRow kSenderJ[] = {
    {1, 1780, 1, 0, 0, 110, 350, 1021, 0, 1, 0}, {2, 0, 1, 0, 0, 145, 680, 1010, 40, 1, 0},
    {4, 0, 1, 0, 0, 90, 680, 1101, 40, 5, 40},   {1, 1782, 1, 0, 0, 90, 350, 1335, 0, 1, 0},
    {6, 0, 1, 0, 0, 140, 680, 1323, 30, 1, 0},   {1, 1784, 1, 0, 0, 90, 350, 1418, 0, 1, 0},
    {8, 0, 1, 0, 0, 140, 680, 1406, 30, 1, 0},   {kEnd, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}};
constexpr LayoutRow kSenderE[] = {
    {1, 1781, 1, 0, 0, 110, 350, 1021, 0, 1, 0}, {2, 0, 1, 0, 0, 145, 680, 1010, 40, 1, 0},
    {4, 0, 1, 0, 0, 90, 680, 1101, 40, 5, 40},   {1, 1783, 1, 0, 0, 90, 350, 1335, 0, 1, 0},
    {6, 0, 1, 0, 0, 140, 680, 1323, 30, 1, 0},   {1, 1785, 1, 0, 0, 90, 350, 1418, 0, 1, 0},
    {8, 0, 1, 0, 0, 140, 680, 1406, 30, 1, 0},   {kEnd, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}};
// The last row holds up to 16 lines spaced 49 apart, so its sixteenth line sits at 1744 + 15 * 49
// = 2479, or 247.9 mm down the sheet.
constexpr LayoutRow kCommentJ[] = {{1, 1786, 1, 0, 0, 100, 350, 1650, 0, 1, 0},
                                   {9, 0, 1, 0, 0, 130, 680, 1640, 40, 1, 0},
                                   {1, 1788, 1, 0, 0, 90, 350, 1744, 0, 1, 0},
                                   {10, 0, 1, 0, 0, 110, 680, 1744, 40, 16, 49},
                                   {kEnd, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}};
constexpr LayoutRow kCommentE[] = {{1, 1787, 1, 0, 0, 100, 350, 1650, 0, 1, 0},
                                   {9, 0, 1, 0, 0, 130, 680, 1640, 40, 1, 0},
                                   {1, 1789, 1, 0, 0, 90, 350, 1744, 0, 1, 0},
                                   {10, 0, 1, 0, 0, 110, 680, 1744, 40, 16, 49},
                                   {kEnd, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}};

// The order must match the `tables` array in `GetCoverSheetInfo`, which casts its index to this
// type.
enum Group { kGroupSendNumber, kGroupAddress, kGroupSender, kGroupComment };

// One line of a row's text (at most 127 bytes).
bool isLead(unsigned char c) { return IsDBCSLeadByte(c) != 0; }

// Cuts an ANSI text into lines at CR LF and before a character that would
// pass the bytes per line; at most `maxLines` lines of at most 127 bytes.
std::vector<std::string> MakeStringList(const std::string& text, WORD bytesPerLine, WORD maxLines) {
  std::vector<std::string> lines;
  // 127 leaves room for the terminator in the 128-byte text of an entry.
  const size_t limit = bytesPerLine ? bytesPerLine : 127;
  std::string line;
  size_t i = 0;
  // Stores the line even when it is empty. Blank lines thus keep their index, and
  // `MakeStringTable` places the lines after them correctly.
  auto flush = [&] {
    lines.push_back(line);
    line.clear();
  };
  while (i < text.size() && lines.size() < maxLines) {
    // Only the pair breaks a line. A lone CR or LF is kept as an ordinary character.
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
      flush();
      i += 2;
      continue;
    }
    // A double-byte character is measured and moved whole, so a cut never falls between its two
    // bytes. With a limit of 40 and 39 bytes in the line, such a character opens the next line.
    const size_t width = isLead((unsigned char)text[i]) && i + 1 < text.size() ? 2 : 1;
    // The cut waits for a character that does not fit. A line of exactly 40 bytes followed by CR
    // LF is therefore stored once, with no blank line after it.
    if (line.size() + width > limit || line.size() + width > 127) {
      flush();
      if (lines.size() >= maxLines) break;
    }
    line.append(text, i, width);
    i += width;
  }
  // Stores the last line, which has no CR LF after it. A text ending in CR LF gets no extra blank
  // line.
  if (!line.empty() && lines.size() < maxLines) flush();
  return lines;
}

// Adds the entries of one row's text.
void MakeStringTable(const LayoutRow& row, const std::string& text, FaxSheetEntry* entries, int capacity,
                     int* count) {
  if (text.empty()) return;
  std::vector<std::string> lines;
  if (row.lines < 2) {
    // A one-line row is not split at CR LF; such bytes stay in the text.
    lines.push_back(text.substr(0, 127));
  } else {
    lines = MakeStringList(text, row.bytesPerLine, row.lines);
  }
  // `n` also counts the blank lines that are skipped below. "A", a blank line and "B" give two
  // entries, with "B" two line steps below "A".
  for (size_t n = 0; n < lines.size(); ++n) {
    const std::string& line = lines[n];
    if (line.empty()) continue;
    if (*count >= capacity) return;
    FaxSheetEntry& e = entries[(*count)++];
    // Zeroing the entry also supplies the terminator, since at most 127 of its 128 text bytes are
    // copied in below.
    e = FaxSheetEntry{};
    const size_t bytes = line.size();
    LONG x = row.x;
    // Estimates the width by taking each byte as half the type size, at 0.35277777 mm per point.
    // Five bytes at size 100 give 10 * 0.35277777 * 2.5 * 10 = 88.19, so x moves left by 88.
    if (row.rightAligned) x -= (LONG)std::trunc(row.size * 0.1 * 0.35277777 * (bytes * 0.5) * 10);
    LONG y = row.y + (LONG)(n * row.lineStep);
    if (row.yAdjust == 2) y -= (LONG)std::trunc(row.size * 0.1 * 0.30338889 * 10);
    LONG size = row.size;
    // Shrinks a long text to fit about 107 mm, again with half the type size per byte; 28.3464567
    // is the number of 0.1 points in a millimetre. 60 bytes give 107 / 60 * 2 * 28.3464567 =
    // 101.1, so size 101. The test looks at the kind alone, so it also covers the last sender row.
    if (row.kind == 8 && bytes >= 52) size = (LONG)std::trunc(107.0 / (double)bytes * 2 * 28.3464567);
    e.x = (SHORT)x;
    e.y = (SHORT)y;
    e.size = (SHORT)size;
    e.fontKind = row.fontKind;
    std::memcpy(e.text, line.data(), bytes);
  }
}

std::u16string resourceText(HMODULE module, FaxLoadString load, WORD id) {
  if (!load) return {};
  std::u16string s = load(module, id);
  // Limits captions and honorifics to 49 characters before they are converted.
  if (s.size() > 49) s.resize(49);
  return s;
}

std::u16string rowText(Group group, const LayoutRow& row, const FaxCoverInfo& cover,
                       const FaxLineKitInfo& kit, const FaxAddressRecord& record, HMODULE module,
                       FaxLoadString load) {
  if (row.kind == 1) return resourceText(module, load, row.stringId);
  // With the one-name flag, one sheet stands for several recipients. The common name replaces the
  // recipient's name, and the honorifics, company and fax number are left out.
  const bool one = cover.oneName == 1;
  switch (group) {
    case kGroupSendNumber:
      return row.kind == 0 ? cover.sendNumber : std::u16string();
    case kGroupAddress:
      switch (row.kind) {
        case 2:
          return one ? cover.commonName : field(record.name, 41);
        case 3:
          if (one) return {};
          // Values other than 1 and 2 mean no honorific, and the row then gives no entry.
          return cover.honorific == 1   ? resourceText(module, load, 1770)
                 : cover.honorific == 2 ? resourceText(module, load, 1771)
                                        : std::u16string();
        case 4:
          return one ? std::u16string() : field(record.company, 83);
        case 5:
          if (one) return {};
          return cover.honorific2 == 1   ? resourceText(module, load, 1772)
                 : cover.honorific2 == 2 ? resourceText(module, load, 1773)
                                         : std::u16string();
        case 7:
          // The same test guards the number in kind 8, so the caption and its number are
          // suppressed together.
          if (one || record.addressKind == 1) return {};
          return resourceText(module, load, row.stringId);
        case 8: {
          if (one || record.addressKind == 1) return {};
          std::u16string number = field(record.number, 129);
          if (number.empty()) return {};
          // The prefix depends on the line kind of the address: with a kind 2 prefix of "12", the
          // number "345" is printed as "12345". A line kind other than 1 or 2 leaves the number as
          // it is.
          if (cover.numberPrefix) {
            if (record.lineKind == 2) number = kit.prefix2 + number;
            if (record.lineKind == 1) number = kit.prefix1 + number;
          }
          return number;
        }
        default:
          return {};
      }
    case kGroupSender:
      switch (row.kind) {
        case 2:
          return cover.sender[0];
        case 4:
          return cover.sender[1];
        case 6:
          return cover.sender[2];
        case 8:
          return cover.sender[3];
        default:
          return {};
      }
    case kGroupComment:
      // Both texts come from the list's header, not from the single address, so they are not
      // affected by the one-name flag.
      if (row.kind == 9) return field(record.first, 41);
      if (row.kind == 10) return field(record.second, 671);
      return {};
  }
  return {};
}

// ---- Send-sheet command writers -------------------------------------------------------------

DWORD _cfax_putcmd(BYTE* p, WORD code) {
  // Shifts put the high byte first whatever the byte order of the machine: 0x4152 is written as 41
  // 52. Each writer returns the bytes it wrote so that callers can chain offsets; none knows the
  // buffer's end, so the caller must size it beforehand.
  p[0] = (BYTE)(code >> 8);
  p[1] = (BYTE)code;
  return 2;
}
DWORD _cfax_putbyte(BYTE* p, BYTE b) {
  p[0] = b;
  return 1;
}
DWORD _cfax_putword(BYTE* p, WORD w) {
  p[0] = (BYTE)(w >> 8);
  p[1] = (BYTE)w;
  return 2;
}
DWORD _cfax_putdword(BYTE* p, DWORD d) {
  p[0] = (BYTE)(d >> 24);
  p[1] = (BYTE)(d >> 16);
  p[2] = (BYTE)(d >> 8);
  p[3] = (BYTE)d;
  return 4;
}
DWORD _cfax_putfloat(BYTE* p, float f) {
  DWORD d;
  // Copies the bit pattern rather than converting the value, so 1.0 goes out as 3F 80 00 00.
  std::memcpy(&d, &f, 4);
  return _cfax_putdword(p, d);
}
DWORD _cfax_putstringbytes(BYTE* p, const char* s, DWORD n) {
  std::memcpy(p, s, n);
  return n;
}

DWORD _cfax_InitClip(BYTE* p) { return _cfax_putcmd(p, 0x4152); }
DWORD _cfax_SetDrawMode(BYTE* p, BYTE mode) {
  DWORD n = _cfax_putcmd(p, 0x414B);
  return n + _cfax_putbyte(p + n, mode);
}
DWORD _cfax_SendRopMode(BYTE* p, BYTE a, DWORD rop) {
  DWORD n = _cfax_putcmd(p, 0x414C);
  n += _cfax_putbyte(p + n, a);
  return n + _cfax_putdword(p + n, rop);
}
DWORD _cfax_SetSolidColor(BYTE* p, BYTE a, BYTE kind, BYTE colour) {
  DWORD n = _cfax_putcmd(p, 0x414D);
  n += _cfax_putbyte(p + n, a);
  n += _cfax_putbyte(p + n, kind);
  // Kind 4 puts two zero bytes before the colour byte. The call with 2, 4, 0 gives 41 4D 02 04 00
  // 00 00, seven bytes that `cfax_SendSheetStringSize` counts in its fixed part.
  if (kind == 4) {
    n += _cfax_putbyte(p + n, 0);
    n += _cfax_putbyte(p + n, 0);
  }
  return n + _cfax_putbyte(p + n, colour);
}
DWORD _cfax_SetFontID(BYTE* p, WORD font) {
  DWORD n = _cfax_putcmd(p, 0x4441);
  return n + _cfax_putword(p + n, font);
}
DWORD _cfax_SetMatrix(BYTE* p, const float m[6]) {
  DWORD n = _cfax_putcmd(p, 0x4462);
  for (int i = 0; i < 6; ++i) n += _cfax_putfloat(p + n, m[i]);
  return n;
}
DWORD _cfax_SetFontStringB(BYTE* p, float x, float y, const float* widths, WORD chars, const char* text,
                           WORD bytes) {
  // `chars` and `bytes` differ as soon as the text holds a double-byte character. `widths` must
  // have `chars` values, while the text is copied by `bytes` and without a terminator.
  DWORD n = _cfax_putcmd(p, 0x4464);
  n += _cfax_putfloat(p + n, x);
  n += _cfax_putfloat(p + n, y);
  n += _cfax_putbyte(p + n, 2);
  n += _cfax_putword(p + n, chars);
  for (WORD i = 0; i < chars; ++i) n += _cfax_putfloat(p + n, widths[i]);
  n += _cfax_putword(p + n, bytes);
  return n + _cfax_putstringbytes(p + n, text, bytes);
}
DWORD _cfax_formoverlayF(BYTE* p, const char* name, WORD length) {
  DWORD n = _cfax_putcmd(p, 0x4567);
  n += _cfax_putword(p + n, length);
  n += _cfax_putstringbytes(p + n, name, length);
  static const float kIdentity[6] = {1, 0, 0, 1, 0, 0};
  for (float v : kIdentity) n += _cfax_putfloat(p + n, v);
  return n + _cfax_putbyte(p + n, 0);
}

void _cfax_GetMatrix(SHORT size, WORD resX, WORD resY, float m[6]) {
  // Turns 0.1 points into device dots: size 100 at 600 dpi gives 100 * 600 / 720 = 83.33.
  m[0] = (float)(size * (double)resX / 720.0);
  m[1] = m[2] = 0;
  // Negative because y grows down the sheet while the letters' own height runs upwards.
  m[3] = (float)(-size * (double)resY / 720.0);
  m[4] = m[5] = 0;
}

// Characters of an ANSI text (a double-byte character counts once).
WORD charCount(const char* text, size_t bytes) {
  WORD n = 0;
  // Must pair bytes exactly as `entryWidths` does, because the string command reads as many widths
  // as this count says. A lead byte at the very end counts as one character.
  for (size_t i = 0; i < bytes; ++i, ++n) {
    if (isLead((unsigned char)text[i]) && i + 1 < bytes) ++i;
  }
  return n;
}

// ---- Fonts --------------------------------------------------------------------------------

// A device font of the send sheet: its number and its metric block.
struct SheetFont {
  bool ok = false;
  WORD number = 0;
  std::vector<BYTE> qfm;
};

SheetFont _cfax_bGetFontInfo(JobState* job, SHORT fontKind) {
  SheetFont font;
  if (!job->ddd || !job->ddd->pPrimary) return font;
  // Index 0 means that the device data names no font for this kind, and the caller gets a font
  // with `ok` false.
  WORD index = 0;
  if (ddd_GetPrinterInfo_orderedItem(job->ddd->pPrimary, 30, sizeof index, fontKind == 2 ? 1 : 0, &index) !=
          DDD_SUCCESS ||
      index == 0)
    return font;
  void* record = nullptr;
  if (ddd_GetDataByIndexX(TRUE, job->ddd->pPrimary, job->ddd->pCompanion, DDD_CAT_FONT, index, &record) !=
          DDD_SUCCESS ||
      !record)
    return font;
  const DWORD size = ddd_GetQFMSize(record);
  const BYTE* qfm = ddd_GetQFMData(record);
  if (qfm && size > 0) {
    // Copied because the record is freed before the font is used.
    font.qfm.assign(qfm, qfm + size);
    // The number sent to the device is the index with bit 1 set, for example 5 becomes 7. The
    // lookup above uses the plain index.
    font.number = (WORD)(index | 0x2);
    font.ok = true;
  }
  ddd_Free(&record, DDD_KIND_OWN);
  return font;
}

// Width of a character code in 1/1000 em from the metric block's direct
// table; -1 when the block gives none.
int metricWidth(const std::vector<BYTE>& qfm, WORD code) {
  constexpr DWORD kHead = 6;
  // Both readers answer -1 for an offset past the block, so a short block ends as "no width"
  // instead of a read beyond its end.
  auto u8 = [&](DWORD at) -> int { return at < qfm.size() ? qfm[at] : -1; };
  auto u16 = [&](DWORD at) -> int { return at + 2 <= qfm.size() ? qfm[at] | qfm[at + 1] << 8 : -1; };
  // The first and last code are read at offsets from the start of the block, while the table's
  // offset counts from behind the 6-byte head.
  const int first = u8(35), last = u8(36);
  const int table = u16(kHead + 51);
  if (first < 0 || last < 0 || table <= 0 || code < first || code > last) return -1;
  // Widths are 16-bit values, low byte first. With a first code of 32, code 65 is entry 33 and
  // lies 66 bytes into the table.
  return u16(kHead + (DWORD)table + 2 * (DWORD)(code - first));
}

// Advance widths of each entry's characters; false when a character has
// none.
bool entryWidths(const FaxSheetEntry& e, const SheetFont& font, WORD resX, std::vector<float>* out) {
  const size_t bytes = strnlen(e.text, sizeof e.text);
  out->clear();
  for (size_t i = 0; i < bytes; ++i) {
    WORD code = (unsigned char)e.text[i];
    if (isLead((unsigned char)e.text[i]) && i + 1 < bytes) {
      code = (WORD)(code << 8 | (unsigned char)e.text[++i]);
    }
    const int w = metricWidth(font.qfm, code);
    if (w < 0) return false;
    // Thousandths of the type size become dots: width 600 at size 100 and 600 dpi gives 600 * 100
    // * 0.001 * 600 / 72 * 0.1 = 50.
    out->push_back((float)(w * e.size * 0.001 * resX / 72.0 * 0.1));
  }
  return true;
}

// ---- Paper -------------------------------------------------------------------------------

INT writeRaw(JobState* job, const void* bytes, DWORD count) {
  // Nothing to write counts as success and does not reach the spooler.
  return count == 0 ? 0 : jobOutput_spool_write(job, count, bytes);
}

}  // namespace

// ---- Cover information and entries ---------------------------------------------------------

INT faxctrl_GetCoverSheetInfo(LPVOID devmode, LPVOID printerData, WORD addressCount, FaxCoverInfo* cover) {
  if (!devmode || !cover) return -1;
  *cover = FaxCoverInfo{};
  cover->language = wordSetting(devmode, printerData, 1804);
  cover->sendNumber = textSetting(devmode, printerData, 1805, 5);
  // Setting 379 counts only with two or more addresses. A single recipient is always shown by
  // name.
  cover->oneName = addressCount >= 2 ? wordSetting(devmode, printerData, 379) : 0;
  cover->commonName = textSetting(devmode, printerData, 1806, 29);
  cover->honorific = wordSetting(devmode, printerData, 1807);
  cover->honorific2 = wordSetting(devmode, printerData, 1808);
  cover->numberPrefix = wordSetting(devmode, printerData, 1809);
  cover->sender[0] = textSetting(devmode, printerData, 1820, 41);
  cover->sender[1] = textSetting(devmode, printerData, 1821, 209);
  cover->sender[2] = textSetting(devmode, printerData, 1822, 31);
  cover->sender[3] = textSetting(devmode, printerData, 1823, 31);
  return 0;
}

INT faxctrl_GetLineKitInfo(LPVOID devmode, LPVOID printerData, FaxLineKitInfo* info) {
  if (!devmode || !info) return -1;
  *info = FaxLineKitInfo{};
  info->flag = wordSetting(devmode, printerData, 4111);
  // The numbering runs crosswise: setting 5141 is the prefix for line kind 2, and 5143 the one for
  // line kind 1.
  info->prefix2 = textSetting(devmode, printerData, 5141, 6);
  info->value5142 = wordSetting(devmode, printerData, 5142);
  info->prefix1 = textSetting(devmode, printerData, 5143, 6);
  info->value5144 = wordSetting(devmode, printerData, 5144);
  info->value5145 = wordSetting(devmode, printerData, 5145);
  return 0;
}

int GetCoverSheetInfo(const FaxCoverInfo& cover, const FaxLineKitInfo& lineKit,
                      const FaxAddressRecord& record, HMODULE module, FaxLoadString load,
                      FaxSheetEntry* entries, int capacity) {
  if (!entries || capacity <= 0) return 0;
  const bool english = cover.language != 0;
  const LayoutRow* tables[4] = {english ? kSendNumberE : kSendNumberJ, english ? kAddressE : kAddressJ,
                                english ? kSenderE : kSenderJ, english ? kCommentE : kCommentJ};
  int count = 0;
  for (int g = 0; g < 4; ++g) {
    // Row positions are absolute, so a row without text leaves a gap and does not move the others.
    // Once the capacity is reached, later texts are dropped silently.
    for (const LayoutRow* row = tables[g]; row->kind != kEnd; ++row) {
      const std::u16string text = rowText((Group)g, *row, cover, lineKit, record, module, load);
      MakeStringTable(*row, toAnsi(text), entries, capacity, &count);
    }
  }
  return count;
}

// ---- Command sizes and bytes -----------------------------------------------------------------

DWORD cfax_SendSheetStringSize(const FaxSheetEntry* entries, int count) {
  // The fixed commands at the start: clip 2, draw mode 3, raster operation 7 and colour 7 bytes.
  // The conditions in the loop must stay the same as in `cfax_getSendSheetString`, or the buffer
  // comes out too small.
  DWORD size = 19;
  SHORT font = -1, pointSize = 0;
  for (int i = 0; i < count; ++i) {
    const FaxSheetEntry& e = entries[i];
    if (i == 0 || e.fontKind != font) size += 4;
    if (e.size != pointSize) size += 26;
    font = e.fontKind;
    pointSize = e.size;
    // An upper bound: 15 fixed bytes, then 4 for a width and 1 for the text per byte. "12345"
    // needs exactly 40. A double-byte character reserves 10 but uses only 6.
    size += 15 + 5 * (DWORD)strnlen(e.text, sizeof e.text);
  }
  return size;
}

DWORD cfax_getSendSheetString(const FaxSheetEntry* entries, int count, const float* const* widths,
                              const WORD* fontNumbers, WORD resolutionX, WORD resolutionY, BYTE* out) {
  DWORD n = _cfax_InitClip(out);
  n += _cfax_SetDrawMode(out + n, 2);
  n += _cfax_SendRopMode(out + n, 1, 13);
  n += _cfax_SetSolidColor(out + n, 2, 4, 0);
  // The starting size 0 differs from every size in the tables, so the first entry writes its
  // matrix.
  SHORT font = -1, pointSize = 0;
  for (int i = 0; i < count; ++i) {
    const FaxSheetEntry& e = entries[i];
    if (i == 0 || e.fontKind != font) n += _cfax_SetFontID(out + n, fontNumbers[e.fontKind == 2 ? 2 : 1]);
    if (e.size != pointSize) {
      float m[6];
      _cfax_GetMatrix(e.size, resolutionX, resolutionY, m);
      n += _cfax_SetMatrix(out + n, m);
    }
    font = e.fontKind;
    pointSize = e.size;
    const WORD bytes = (WORD)strnlen(e.text, sizeof e.text);
    // 254 units of 0.1 mm make an inch, so x 350 at 600 dpi becomes 826.77 dots.
    const float x = (float)(e.x * (double)resolutionX / 254.0);
    const float y = (float)(e.y * (double)resolutionY / 254.0);
    n += _cfax_SetFontStringB(out + n, x, y, widths[i], charCount(e.text, bytes), e.text, bytes);
  }
  return n;
}

DWORD cfax_getFaxForm(LPCWSTR formPath, BYTE* out) {
  if (!formPath || !out) return 0;
  std::u16string path = field(formPath, 260);
  // Reduces the path to the bare form name by dropping folders, drive and the last extension:
  // "C:\Forms\Cover.v2.frm" becomes "Cover.v2". A file name that is only an extension ends up
  // empty and answers 0.
  const size_t slash = path.find_last_of(u"\\/:");
  if (slash != std::u16string::npos) path.erase(0, slash + 1);
  const size_t dot = path.rfind(u'.');
  if (dot != std::u16string::npos) path.erase(dot);
  std::string name = toAnsi(path);
  // With the 29 fixed bytes, this limit gives the 285 bytes the caller must provide.
  if (name.size() > 256) name.resize(256);
  if (name.empty()) return 0;
  return _cfax_formoverlayF(out, name.data(), (WORD)name.size());
}

// ---- The send-sheet parts --------------------------------------------------------------------

INT jobOutput_SendsheetUserForm(JobState* job, const BYTE*) {
  if (!job) return -1;
  const std::u16string path = textSetting(job->devmode, job->printerData, 1830, 129);
  // A job set to the user form but without a form path fails its sheet; there is no fallback to
  // the default form.
  if (path.empty()) return -1;
  std::vector<BYTE> buffer(2 + 2 + 256 + 24 + 1 + 8);
  const DWORD n = cfax_getFaxForm((LPCWSTR)path.c_str(), buffer.data());
  if (n == 0) return -1;
  return writeRaw(job, buffer.data(), n);
}

BOOL faxctrl_GetDefaultFormPath(JobState* job, std::u16string* path) {
  if (!job || !path || !job->ddd || !job->ddd->pPrimary) return FALSE;
  LPWSTR item = ddd_GetPrinterInfo_orderedString_Indirect(job->ddd->pPrimary, 31, 0);
  if (!item) return FALSE;
  std::u16string name((const char16_t*)item);
  void* itemBlock = item;
  // The name was copied above, so the item can be freed before the checks and their early returns.
  ddd_Free(&itemBlock, 0);
  // The form file sits directly in the driver directory.
  if (name.empty() || name.find_first_of(u"\\/:") != std::u16string::npos || name == u"." || name == u"..")
    return FALSE;
  WCHAR dir[MAX_PATH] = {};
  if (!qmlib_GetDriverDirectory(dir, sizeof dir)) return FALSE;
  *path = (const char16_t*)dir;
  if (!path->empty() && path->back() != u'\\' && path->back() != u'/') *path += u'\\';
  *path += name;
  return TRUE;
}

namespace {
std::u16string loadResource(HMODULE module, UINT id) {
  WCHAR buffer[64] = {};
  // The buffer holds at most 63 characters and a terminator; `resourceText` then shortens the text
  // further.
  if (!module || LoadStringW((HINSTANCE)module, id, buffer, 64) <= 0) return {};
  return field(buffer, 64);
}
}  // namespace

INT jobOutput_SendsheetString(JobState* job, const BYTE* recordBytes) {
  if (!job || !recordBytes) return -1;
  FaxAddressRecord record;
  // The caller must supply a full record of FAX_ADDRESS_RECORD_SIZE bytes. The copy gives the
  // packed fields proper types without demands on the alignment of the source.
  std::memcpy(&record, recordBytes, sizeof record);
  FaxCoverInfo cover;
  FaxLineKitInfo kit;
  PaperInfo paper{};
  if (faxctrl_GetCoverSheetInfo(job->devmode, job->printerData, job->faxCtrl.addressCount, &cover) != 0 ||
      faxctrl_GetSheetPaperInfo(job, &paper) != 0 ||
      faxctrl_GetLineKitInfo(job->devmode, job->printerData, &kit))
    return -1;
  // The Japanese tables can fill this exactly: 2 send-number, 8 address, 11 sender and 19 comment
  // entries make 40. Another row or line there needs a larger FAX_SHEET_MAX_ENTRIES, or the last
  // comment lines are lost.
  FaxSheetEntry entries[FAX_SHEET_MAX_ENTRIES];
  const int count = GetCoverSheetInfo(cover, kit, record, job->resourceModule, loadResource, entries,
                                      FAX_SHEET_MAX_ENTRIES);
  // A resolution of zero falls back to 600 dpi. The same values must feed both the widths and the
  // positions.
  const WORD resX = job->layoutInfo.resolutionX ? job->layoutInfo.resolutionX : 600;
  const WORD resY = job->layoutInfo.resolutionY ? job->layoutInfo.resolutionY : 600;
  SheetFont fonts[3];
  WORD numbers[3] = {0, 0, 0};
  std::vector<std::vector<float>> widths((size_t)count);
  std::vector<const float*> widthPointers((size_t)count);
  for (int i = 0; i < count; ++i) {
    const int kind = entries[i].fontKind == 2 ? 2 : 1;
    // A font is loaded when the first entry needs it and then reused, so a kind no entry uses
    // cannot fail the sheet.
    if (!fonts[kind].ok) {
      fonts[kind] = _cfax_bGetFontInfo(job, (SHORT)kind);
      if (!fonts[kind].ok) return -1;
      numbers[kind] = fonts[kind].number;
    }
    // One character without a width fails all the texts. Nothing has been written by then, because
    // the bytes go out in a single piece at the end.
    if (!entryWidths(entries[i], fonts[kind], resX, &widths[(size_t)i])) return -1;
    // Taken only after the widths are complete, since a growing vector may move its data. The
    // outer vector was given its full length beforehand.
    widthPointers[(size_t)i] = widths[(size_t)i].data();
  }
  std::vector<BYTE> buffer(cfax_SendSheetStringSize(entries, count));
  // The buffer size is an upper bound, so only the `n` bytes really produced are written.
  const DWORD n =
      cfax_getSendSheetString(entries, count, widthPointers.data(), numbers, resX, resY, buffer.data());
  if (n > buffer.size()) return -1;
  return writeRaw(job, buffer.data(), n);
}

// ---- The sheet's paper -------------------------------------------------------------------------

INT faxctrl_GetSheetPaperInfo(JobState* job, PaperInfo* paper) {
  if (!job || !paper || !job->ddd || !job->ddd->pPrimary) return -1;
  void* record = nullptr;
  WORD kind = 0;
  // 9 is DMPAPER_A4, the Windows paper number.
  const WORD a4 = 9;
  if (ddma_GetDataX(FALSE, job->ddd->pPrimary, job->ddd->pCompanion, DDMID_PSEUDO_PAPER, &a4, &kind,
                    &record) != 0 ||
      !record)
    return -1;
  // Stays -1 until the size, imageable area and both margin points have been found. The record is
  // freed on either outcome.
  INT rc = -1;
  const DddPOINT* size = ddd_GetPaperLower(record);
  const DddPOINT* imageable = ddd_GetImageableSizeLower(record);
  DddPOINT* first = nullptr;
  DddPOINT* second = nullptr;
  if (size && imageable && ddd_GetMarginDefault(record, &first, &second) == DDD_SUCCESS && first && second) {
    *paper = PaperInfo{};
    paper->paperId = 9;
    paper->width = (SHORT)size->x;
    paper->length = (SHORT)size->y;
    paper->imageableWidth = (SHORT)imageable->x;
    paper->imageableLength = (SHORT)imageable->y;
    // Centres the imageable area and rounds a half up: a width of 2100 with 2015 imageable gives
    // (85 + 1) / 2 = 43.
    paper->offsetLeft = (SHORT)((paper->width - paper->imageableWidth + 1) / 2);
    paper->offsetTop = (SHORT)((paper->length - paper->imageableLength + 1) / 2);
    // The first margin point holds left and bottom, the second right and top.
    paper->marginLeft = (SHORT)first->x;
    paper->marginBottom = (SHORT)first->y;
    paper->marginRight = (SHORT)second->x;
    paper->marginTop = (SHORT)second->y;
    rc = 0;
  }
  ddd_Free(&record, kind);
  return rc;
}

// ---- The job's fax settings ------------------------------------------------------------------

INT _faxctrl_initJobStart(JobState* job) {
  FaxCtrlInfo& fax = job->faxCtrl;
  LPVOID dm = job->devmode;
  LPVOID pd = job->printerData;
  fax.sendSheetOnly = effective(dm, pd, 381) == 1 ? 1 : 0;
  fax.sendSheetOn = plain(dm, pd, 376) == 1 ? 1 : 0;
  // 0 when the send sheet is off, so `_faxctrl_SendSheetPage` then writes neither form.
  fax.sendSheetForm = fax.sendSheetOn ? (plain(dm, pd, 377) != 0 ? 2 : 1) : 0;
  fax.addressCount = (WORD)plain(dm, pd, 380);
  fax.repeatPerAddress =
      plain(dm, pd, 379) == 0 && fax.addressCount >= 2 && fax.sendSheetOn && !fax.sendSheetOnly ? 1 : 0;
  fax.delayedSending = plain(dm, pd, 1800) == 1 ? 1 : 0;
  return 0;
}

INT _faxctrl_setFirstPaper(JobState* job) {
  if (!job) return -1;
  // Must run while the layout still holds the first page's paper. Sheets repeated per address use
  // this saved value, not the paper current when they are written.
  job->faxCtrl.firstPaper = job->layoutInfo.outputPaper;
  return 0;
}

// ---- The send-sheet page ------------------------------------------------------------------------

INT _faxctrl_SendSheetPage(JobState* job, BYTE* record) {
  if (!job || !record) return -1;
  PageCtrl& pc = job->pageCtrl;
  FaxCtrlInfo& fax = job->faxCtrl;
  PaperInfo sheet{};
  // Fails before the page state, the layout or the output has been touched, so this return needs
  // no cleanup.
  if (faxctrl_GetSheetPaperInfo(job, &sheet) != 0) return -1;

  // A layout for the sheet alone: one unrotated page at 100 percent, without binding margins,
  // whatever the job's own pages use.
  LayoutInfo copy = job->layoutInfo;
  copy.inputPaper = sheet;
  copy.pagesPerSheet = 1;
  copy.gridColumns = copy.gridRows = 1;
  copy.nonSquareGrid = 0;
  copy.documentOrientation = copy.orientation = copy.outputTurned = 0;
  copy.duplexBinding = 0;
  copy.bindingMarginFront = copy.bindingMarginBack = 0;
  copy.zoomOn = 0;
  copy.zoom = 100;
  copy.nupOrder = 0;
  // The default form is placed in a 600 dpi coordinate system; the job's own resolution returns
  // before the texts.
  copy.resolutionX = copy.resolutionY = 600;

  const LayoutInfo own = job->layoutInfo;
  // Repeated jobs take the paper saved from the first page, a sheet-only job takes A4, and other
  // jobs take the current output paper.
  const PaperInfo& paper = fax.repeatPerAddress ? fax.firstPaper
                           : fax.sendSheetOnly  ? sheet
                                                : own.outputPaper;
  copy.outputPaper = paper;

  INT rc = 0;
  pc.state |= PAGECTRL_PHYSICAL_OPEN;
  WORD media = 0;
  FLOAT w = 0, l = 0;
  // `_getPaperArg` gets its paper through the job, so the sheet's paper is swapped in for this one
  // call.
  job->layoutInfo.outputPaper = paper;
  rc |= _getPaperArg(job, &media, &w, &l);
  job->layoutInfo.outputPaper = own.outputPaper;
  if (rc == 0) rc |= jobOutput_redirect_startpage(job, 1, 0, media, w, l);
  const JobInfo& ji = job->jobInfo;
  // Either mode at -1 means it is not set, and the command is then left out.
  if (rc == 0 && (LONG)ji.thinLineMode != -1 && (LONG)ji.subpathMode != -1)
    rc |= xl_setcuredrawmode(job->writer, (int32_t)ji.thinLineMode, (int32_t)ji.subpathMode);
  pc.state |= PAGECTRL_LOGICAL_OPEN;
  if (rc == 0) rc |= _timestamp_show(job, JOBMARK_START_PAGE);
  // Written before the page matrix is set, as the overlay command carries its own identity matrix.
  // The default form comes after the matrix instead.
  if (rc == 0 && fax.sendSheetForm == 2) rc |= jobOutput_SendsheetUserForm(job, record);

  if (rc == 0) {
    job->layoutInfo = copy;
    ynlxform matrix{};
    rc |= pagemat_setPageMatrix_current(job, &matrix);
    if (rc == 0) rc |= jobOutput_redirect_setcoordinate(job, &matrix);
    if (rc == 0 && fax.sendSheetForm == 1) rc |= jobOutput_SendsheetDefault(job, record);
    if (rc == 0) {
      // `jobOutput_SendsheetString` computes its positions with the resolution in the layout, so
      // that is restored first and the matrix is set again to match.
      job->layoutInfo.resolutionX = own.resolutionX;
      job->layoutInfo.resolutionY = own.resolutionY;
      rc |= pagemat_setPageMatrix_current(job, &matrix);
      if (rc == 0) rc |= jobOutput_redirect_setcoordinate(job, &matrix);
    }
    if (rc == 0) rc |= jobOutput_SendsheetString(job, record);
  }

  if (rc == 0) rc |= _timestamp_show(job, JOBMARK_END_LOGICAL);
  // The state bits are cleared after a failure too, though the page-end steps are then skipped.
  // Otherwise the job would go on believing that a page is open.
  pc.state &= ~(PAGECTRL_LOGICAL_OPEN | PAGECTRL_RESET);
  if (rc == 0) rc |= jobOutput_redirect_showpage(job);
  if (rc == 0) rc |= jobOutput_redirect_endpage(job);
  if (rc == 0) rc |= _timestamp_show(job, JOBMARK_END_PHYSICAL);
  pc.state &= ~PAGECTRL_PHYSICAL_OPEN;
  // Undoes the sheet's layout on success and failure alike, so the job's following pages keep
  // their own settings.
  job->layoutInfo = own;
  return rc ? -1 : 0;
}
