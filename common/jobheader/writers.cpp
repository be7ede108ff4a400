// The command writers behind the job-control header: the writers chosen by a
// record's reference setting and the hard-coded group at the marker record.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <set>
#include <string>
#include <vector>

#include "forms/helpers.h"
#include "jobheader/jobheader.h"
#include "jobheader/jobheader_internal.h"
#include "nondev/nondev.h"
#include "settings/ddm_access.h"
#include "settings/setting_ids.h"
#include "util/qmlib.h"

namespace {

// Turns print settings and job data into the text commands of a job header, appending them to a
// KovlCursor buffer. For a setting with a reference number, local_WriteCommandWithHint picks the
// writer, which reads values through kovlread and emits prefix plus text;
// local_WriteHardCodeCommand emits the fixed group in a set order. Some texts come from a
// document-handling library that is loaded on first need and kept in the KovlWriterContext the
// writers share. The writers share one result convention: positive for what was written, zero for
// no command, negative for an error. Some writers also change the settings themselves, so calling
// them twice need not give the same output.
constexpr char kJobAttrOpen[] = "@PJL SET JOBATTR=\"";
constexpr WORD kDocLibraryType = 3;

// Entry points of the document-handling library.
using PFN_Nup = BOOL(WINAPI*)(WORD code, char* out, WORD* size, WORD* status);
using PFN_HostAddress = BOOL(WINAPI*)(char* out, WORD* size, WORD* status);
using PFN_OwnerFromInput = BOOL(WINAPI*)(WORD kind, char* owner, WORD layout, WORD tray, char* out,
                                         WORD* size, WORD* status);
using PFN_OwnerFromHostEx = BOOL(WINAPI*)(WORD kind, WORD layout, WORD tray, char* out, WORD* size, DWORD one,
                                          WORD* status);
using PFN_OwnerFromHost = BOOL(WINAPI*)(WORD one, char* owner, WORD zero, char* out, WORD* size,
                                        WORD* status);

// The cast is unchecked, so F has to match the exported function's real signature and calling
// convention. The result is null when the library or the export is missing, and callers test for
// that before calling.
template <class F>
F entry(KovlWriterContext* ctx, const char* name) {
  return (F)(void*)local_LoadBremlowLibAndGetProcAddress(ctx, name);
}

bool pjl(const KovlWriterContext* ctx) { return (ctx->dwFlags & KOVL_FLAG_PJL) != 0; }

// The two parts are not undone here when the second one fails: the prefix may already be in the
// buffer. Writers reached through local_WriteCommandWithHint rely on its rewind to remove it.
INT writePrefixAndText(LPCWSTR prefix, const char* text, KovlCursor* out) {
  INT a = kovlUtil_WriteStringToBuffer(prefix, out);
  if (a < 0) return a;
  INT b = kovlUtil_WriteValueMB(text, out);
  if (b < 0) return b;
  return a + b;
}

// A library text wrapped as an attribute line of the dialect.
INT writeLibraryText(KovlWriterContext* ctx, const std::string& text, KovlCursor* out) {
  // Remembered so that a failure to write the text also takes back the opening of the PJL line,
  // which would otherwise stay in the header as an unclosed attribute.
  DWORD start = out->dwPos;
  INT total = 0;
  if (pjl(ctx)) {
    INT r = kovlout::put(out, kJobAttrOpen, std::strlen(kJobAttrOpen));
    if (r < 0) return r;
    total += r;
  }
  INT r = kovlUtil_WriteValueMB(text.c_str(), out);
  if (r < 0) {
    kovlout::rewind(out, start);
    return r;
  }
  total += r;
  if (pjl(ctx)) {
    r = kovlout::put(out, "\"", 1);
    if (r < 0) return r;
    total += r;
  }
  return total;
}

// Current input bin and its code in the owner commands.
WORD trayCode(const KovlWriterContext* ctx) {
  // Two settings can name the bin, and the flag decides which one is asked first. Each order has
  // one value that hands the choice to the other setting: 15 for the default source, 258 for the
  // input tray. With the flag set, a default source of 15 and an input tray of 3 give bin 3, hence
  // code 2.
  int64_t bin;
  if (ctx->dwFlags & KOVL_FLAG_TRAY_ORDER) {
    bin = kovlread::number(ctx, DDMID_DEFAULT_SOURCE);
    if (bin == 15) bin = kovlread::number(ctx, DDMID_INPUT_TRAY);
  } else {
    bin = kovlread::number(ctx, DDMID_INPUT_TRAY);
    if (bin == 258) bin = kovlread::number(ctx, DDMID_DEFAULT_SOURCE);
  }
  switch (bin) {
    case 7:
      return 0;
    case 1:
      return 1;
    case 3:
      return 2;
    case 265:
      return 3;
    case 266:
      return 4;
    case 267:
      return 5;
    case 2:
      return 6;
    case 257:
      return 7;
    case 4:
    case 260:
      // Bins 4 and 260 share their codes, and setting 388 splits them further: 3 gives 9, the
      // values 1, 2, 7 and 8 give 10, and anything else gives 8.
      switch (kovlread::number(ctx, 388)) {
        case 3:
          return 9;
        case 1:
        case 2:
        case 7:
        case 8:
          return 10;
        default:
          return 8;
      }
    default:
      // Catches each bin without a code of its own, so the owner command still gets a tray value.
      return 11;
  }
}

// Size in millimetres of the printer's form of that name (the spooler keeps
// thousandths of a millimetre).
bool formSizeMm(HANDLE printer, LPCWSTR name, WORD* width, WORD* length) {
  if (!printer) return false;
  DWORD needed = 0;
  // The first call passes no buffer and is expected to fail with the needed size. Any other
  // outcome, such as an unknown form name, ends the lookup; the size check makes sure a whole
  // FORM_INFO_1W can be copied out below.
  if (GetFormW(printer, (LPWSTR)name, 1, nullptr, 0, &needed) ||
      GetLastError() != ERROR_INSUFFICIENT_BUFFER || needed < sizeof(FORM_INFO_1W))
    return false;
  std::vector<BYTE> buffer(needed);
  if (!GetFormW(printer, (LPWSTR)name, 1, buffer.data(), needed, &needed)) return false;
  FORM_INFO_1W form;
  std::memcpy(&form, buffer.data(), sizeof form);
  // Rounds to the nearest millimetre after dropping the last two digits: 215900 becomes 2159, plus
  // 5 is 2164, and divided by 10 gives 216.
  auto mm = [](LONG thousandths) { return (WORD)((thousandths / 100 + 5) / 10); };
  // Tested before the outputs are assigned, so width and length stay untouched whenever the
  // function returns false.
  if (form.Size.cx <= 0 || form.Size.cy <= 0) return false;
  *width = mm(form.Size.cx);
  *length = mm(form.Size.cy);
  return true;
}

// These three tests follow the Shift-JIS byte layout: single bytes are printable ASCII or
// half-width katakana, whatever code page the system uses.
bool inSingle(unsigned char c) { return (c >= 0x20 && c <= 0x7E) || (c >= 0xA1 && c <= 0xDF); }
// Excluding the single bytes leaves 0x81 to 0xA0 and 0xE0 to 0xFC as lead bytes.
bool isLead(unsigned char c) { return c >= 0x81 && c <= 0xFC && !inSingle(c); }
// Zero is not a trail byte, so a lead byte at the very end of a text fails the pair test and the
// scan does not step over the terminator.
bool isTrail(unsigned char c) { return c >= 0x40 && c <= 0xFC; }

}  // namespace

namespace kovlread {

// Reads a setting as a number and gives the fallback when it can't be read or holds a string.
// Callers that must tell a missing setting from a real value pass a fallback such as -1 that
// matches none of their cases.
int64_t number(const KovlWriterContext* ctx, WORD id, int64_t fallback) {
  WORD t;
  DWORD s;
  DWORD_PTR v;
  if (kovlUtil_GetValue(id, ctx->pParams, &t, &s, &v) < 0 || t == DDMT_STRING) return fallback;
  switch (t) {
    // The value arrives in a pointer-sized unsigned slot, so signed kinds are narrowed first and
    // then sign-extended: a short stored as 0xFFFF comes back as -1, not 65535.
    case DDMT_SHORT:
      return (int16_t)(uint16_t)v;
    case DDMT_LONG:
    case DDMT_INT:
      return (int32_t)(uint32_t)v;
    default:
      return (int64_t)v;
  }
}

// Returns an empty string both for an empty text and for a failed read; only the ok flag tells
// them apart. A setting of string kind with a null pointer counts as ok and empty. The text must
// end with a zero unit, since the stored size is not used as a bound.
std::u16string text(const KovlWriterContext* ctx, WORD id, bool* ok) {
  WORD t;
  DWORD s;
  DWORD_PTR v;
  bool good = kovlUtil_GetValue(id, ctx->pParams, &t, &s, &v) > 0 && t == DDMT_STRING;
  if (ok) *ok = good;
  if (!good || !v) return {};
  // A text inside a stored record may start at an odd offset: read it one
  // unit at a time rather than through a char16_t pointer.
  std::u16string out;
  for (const BYTE* p = (const BYTE*)v;; p += 2) {
    char16_t c;
    std::memcpy(&c, p, 2);
    if (!c) break;
    out.push_back(c);
  }
  return out;
}

}  // namespace kovlread

// ---- Character checks ------------------------------------------------------------

INT kovlUtil_IsStr(const char* text, BOOL doubleByte) {
  if (!text || !text[0]) return 0;
  bool blank = true;
  for (const unsigned char* p = (const unsigned char*)text; *p;) {
    if (inSingle(*p)) {
      if (*p != 0x20) blank = false;
      ++p;
    } else if (doubleByte && isLead(p[0]) && isTrail(p[1])) {
      // The pair 0x81 0x40 is the full-width space, so a name made up only of such spaces is as
      // blank as one of ordinary spaces.
      if (!(p[0] == 0x81 && p[1] == 0x40)) blank = false;
      p += 2;
    } else {
      return 0;
    }
  }
  return blank ? 0 : 1;
}

// Returns how many bytes to keep so that the text fits the limit without splitting a pair. With a
// limit of 24, 23 single bytes followed by a pair give 23, because the pair would end at 25.
INT kovlUtil_CutStr(const char* text, INT limit) {
  if (!text || limit <= 0) return 0;
  INT n = 0;
  const unsigned char* p = (const unsigned char*)text;
  while (p[n]) {
    // A lead byte directly before the terminator counts as one byte, which keeps the scan from
    // passing the end of the text.
    INT w = (isLead(p[n]) && p[n + 1]) ? 2 : 1;
    if (n + w > limit) break;
    n += w;
  }
  return n;
}

// Checks a name in its ANSI form and hands back at most 255 bytes of it, converted to wide
// characters again. Unlike kovlUtil_IsStr it accepts pairs without being asked. The capacity
// counts characters including the terminator, and a result that does not fit is refused, not
// shortened.
BOOL local_DspChCodeIsValidJobOwnerString(LPCWSTR name, LPWSTR out, DWORD capacity) {
  if (!name || !out || capacity == 0) return FALSE;
  std::string ansi = kovlout::toAnsi(name);
  constexpr size_t kLimit = 255;
  std::string kept;
  bool blank = true;
  const unsigned char* p = (const unsigned char*)ansi.c_str();
  while (*p) {
    size_t w;
    if (inSingle(*p))
      w = 1;
    else if (isLead(p[0]) && isTrail(p[1]))
      w = 2;
    else
      return FALSE;
    // Stops before a character that would cross the limit, so a pair is kept whole or left out.
    // What lies beyond this point is not checked and cannot make the name invalid.
    if (kept.size() + w > kLimit) break;
    if (!(w == 1 && *p == 0x20) && !(w == 2 && p[0] == 0x81 && p[1] == 0x40)) blank = false;
    kept.append((const char*)p, w);
    p += w;
  }
  if (blank) return FALSE;
  std::u16string back = kovlout::fromAnsi(kept);
  if (back.size() + 1 > capacity) return FALSE;
  std::memcpy(out, back.c_str(), (back.size() + 1) * sizeof(WCHAR));
  return TRUE;
}

// Finds the user to name in the job. When the process runs as the system account, or the call
// gives no name, the logon default from the registry is taken instead. That value may be an empty
// string and still yield TRUE, so callers look at the first character too.
BOOL local_DspGetUserName(LPWSTR out, DWORD capacity) {
  if (!out || capacity == 0) return FALSE;
  out[0] = 0;
  DWORD n = capacity;
  if (GetUserNameW(out, &n) && out[0]) {
    std::u16string_view name(out);
    if (name != u"System" && name != u"SYSTEM") return TRUE;
  }
  out[0] = 0;
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\Winlogon\\", 0,
                    KEY_READ, &key) != ERROR_SUCCESS)
    return FALSE;
  // One character is held back because a registry string need not be stored with its terminator.
  DWORD type = 0, bytes = (capacity - 1) * sizeof(WCHAR);
  LONG rc = RegQueryValueExW(key, u"DefaultUserName", nullptr, &type, (LPBYTE)out, &bytes);
  RegCloseKey(key);
  if (rc != ERROR_SUCCESS || type != REG_SZ) {
    out[0] = 0;
    return FALSE;
  }
  // Terminates the text just after the bytes that were read, or in the slot held back above if the
  // value filled the buffer.
  out[std::min<DWORD>(bytes / sizeof(WCHAR), capacity - 1)] = 0;
  return TRUE;
}

// ---- The document-handling library ----------------------------------------------

HMODULE local_LoadBremlowLib_NT(KovlWriterContext* ctx) {
  if (!ctx) return nullptr;
  if (ctx->hDocumentLibrary || ctx->bDocumentLibraryTried) return ctx->hDocumentLibrary;
  // Set before the attempt, so a failed load is remembered and later commands return null at once
  // without searching again.
  ctx->bDocumentLibraryTried = TRUE;
  // The name comes from the device data and must be a plain file name; the
  // path helper refuses anything else.
  LPWSTR path = MakeDllFullPath(ctx->pParams->hPrinter, kDocLibraryType);
  if (!path) return nullptr;
  ctx->hDocumentLibrary = LoadLibraryW(path);
  GlobalFree(path);
  return ctx->hDocumentLibrary;
}

FARPROC local_LoadBremlowLibAndGetProcAddress(KovlWriterContext* ctx, const char* name) {
  HMODULE lib = local_LoadBremlowLib_NT(ctx);
  return lib && name ? GetProcAddress(lib, name) : nullptr;
}

// ---- Hint writers --------------------------------------------------------------

INT local_WriteCommandJOCO(LPCWSTR prefix, KovlWriterContext* ctx, KovlCursor* out) {
  const DWORD both = KOVL_FLAG_COPIES_A | KOVL_FLAG_COPIES_B;
  // The version is compared as unsigned, because number sign-extends 32-bit values and one with
  // its top bit set would otherwise rank below the minimum.
  if ((ctx->dwFlags & both) == both && kovlread::number(ctx, 4099) == 0 && kovlread::number(ctx, 8211) == 0 &&
      (uint32_t)kovlread::number(ctx, DDMID_PDL_VERSION) >= 0x01010903u &&
      kovlread::number(ctx, DDMID_COLLATE) == 1)
    return writePrefixAndText(prefix, "1", out);
  return kovlUtil_WriteCommandRefID(prefix, 12, ctx->pParams, out);
}

INT local_WriteCommandJCIDDirect(LPCWSTR prefix, KovlWriterContext* ctx, KovlCursor* out) {
  if (kovlread::number(ctx, 1321) != 0) return 0;
  bool ok = false;
  std::u16string id = kovlread::text(ctx, 329, &ok);
  if (!ok || id.empty()) return 0;
  std::string ansi = kovlout::toAnsi(id.c_str());
  if (ansi.size() > 48) ansi.resize(48);
  // The setting is cleared only after this succeeds; on an error the ID stays in place.
  INT r = writePrefixAndText(prefix, ansi.c_str(), out);
  if (r < 0) return r;
  // The ID is used for one job only.
  const WCHAR* empty = u"";
  // For a string, ddm_SetValue is given the address of the pointer and a size in bytes with the
  // terminator, here a single WCHAR.
  ddm_SetValue(329, ctx->pParams->pDevmode, ctx->pParams->pPrinterData, DDMT_STRING, sizeof(WCHAR), &empty);
  return r;
}

// Sends a listed paper by name and a user-defined one by its measurements. A paper that is
// neither, or whose form or orientation can't be found, gives KOVL_E_UNDETERMINED, so no guessed
// size goes out.
INT local_WriteCommandInsertTrayPaper(LPCWSTR prefix, WORD settingId, KovlWriterContext* ctx,
                                      KovlCursor* out) {
  static const struct {
    WORD id;
    const char* name;
  } kPapers[] = {{8, "A3"},        {9, "A4"},         {11, "A5"},         {70, "A6"},       {12, "B4"},
                 {13, "B5"},       {1, "INCH85_11"},  {14, "INCH85_13"},  {5, "INCH85_14"}, {3, "INCH11_17"},
                 {6, "INCH55_85"}, {259, "INCH8_10"}, {260, "INCH12_18"}, {261, "SRA3"},    {257, "8KAI"},
                 {258, "16KAI"},   {43, "HAGAKI"}};
  // The fallback -1 matches no table entry and is then caught by the range test, which must come
  // before the casts to WORD.
  int64_t paper = kovlread::number(ctx, settingId, -1);
  for (const auto& p : kPapers)
    if (p.id == paper) return writePrefixAndText(prefix, p.name, out);
  if (paper < 0 || paper > 0xFFFF || !qmLib_IsUsrDefPaper((WORD)paper)) return KOVL_E_UNDETERMINED;
  // A user-defined paper is sent by its size, which the printer's form of
  // the paper's default name holds, turned as the insert sheet lies.
  WCHAR name[QMLIB_USRDEFPAP_NAME_CCH + 1] = {};
  if (!qmLib_GetUsrDefPap_DefaultName(qmLib_GetUsrDefPapIndex((WORD)paper) & 0xFFFF, name))
    return KOVL_E_UNDETERMINED;
  WORD width = 0, length = 0;
  if (!formSizeMm(ctx->pParams->hPrinter, name, &width, &length)) return KOVL_E_UNDETERMINED;
  INT orientation = local_GetInsertSheetOrient(ctx);
  if (orientation < 0) return KOVL_E_UNDETERMINED;
  // For a form 100 mm wide and 200 mm long, orientation 2 gives UNFIXED:100:200 and any other
  // non-negative value gives UNFIXED:200:100.
  const bool shortEdgeFirst = orientation == 2;
  char text[32];
  std::snprintf(text, sizeof text, "UNFIXED:%hu:%hu", shortEdgeFirst ? width : length,
                shortEdgeFirst ? length : width);
  return writePrefixAndText(prefix, text, out);
}

INT local_GetInsertSheetOrient(KovlWriterContext* ctx) {
  // The insert sheet's tray decides which orientation setting applies.
  switch (kovlread::number(ctx, 409, -1)) {
    case 4:
      return (INT)kovlread::number(ctx, 412);
    case 264:
      return (INT)kovlread::number(ctx, 413);
    default:
      // Negative so that the caller can tell an undecided tray from a real setting value.
      return -1;
  }
}

INT local_WriteCommandManualOrientation(LPCWSTR prefix, WORD settingId, KovlWriterContext* ctx,
                                        KovlCursor* out) {
  // Setting 438 decides unless the command is for 412 and at least one of three on/off settings is
  // 1 while its matching tray setting is 4: 404 with 407, 405 with 408, or 406 with 409. The value
  // 2 in the deciding setting then gives SEF, anything else LEF.
  WORD decider = 438;
  if (settingId == 412) {
    if ((kovlread::number(ctx, 404) == 1 && kovlread::number(ctx, 407) == 4) ||
        (kovlread::number(ctx, 405) == 1 && kovlread::number(ctx, 408) == 4) ||
        (kovlread::number(ctx, 406) == 1 && kovlread::number(ctx, 409) == 4))
      decider = 412;
  }
  return writePrefixAndText(prefix, kovlread::number(ctx, decider) == 2 ? "SEF" : "LEF", out);
}

INT local_WriteCommandInsertPaperPos(LPCWSTR prefix, KovlWriterContext* ctx, KovlCursor* out) {
  // The set both sorts the page numbers and removes duplicates: settings holding 7, 3, 7 and 1
  // produce 3:7, with 1 dropped by the range test below.
  std::set<WORD> pages;
  for (WORD id = 1834; id <= 1853; ++id) {
    int64_t v = kovlread::number(ctx, id);
    if (v > 1 && v <= 9998) pages.insert((WORD)v);
  }
  if (pages.empty()) return 0;
  std::string text;
  for (WORD p : pages) {
    if (!text.empty()) text += ':';
    text += std::to_string(p);
  }
  return writePrefixAndText(prefix, text.c_str(), out);
}

INT local_WriteCommandJOAP(LPCWSTR prefix, WORD settingId, KovlWriterContext* ctx, KovlCursor* out) {
  bool ok = false;
  std::u16string v = kovlread::text(ctx, settingId, &ok);
  if (!ok) return KOVL_E_WRONG_KIND;
  // For these two settings an empty text means no command at all; the others in this group go on
  // to write the prefix with an empty text.
  if (v.empty() && (settingId == 5148 || settingId == 5152)) return 0;
  std::string ansi = kovlout::toAnsi(v.c_str());
  return writePrefixAndText(prefix, ansi.c_str(), out);
}

INT local_WriteCommandJBA(LPCWSTR prefix, WORD settingId, KovlWriterContext* ctx, KovlCursor* out) {
  bool ok = false;
  std::u16string v = kovlread::text(ctx, settingId, &ok);
  if (!ok) return KOVL_E_WRONG_KIND;
  std::string ansi = kovlout::toAnsi(v.c_str());
  return writePrefixAndText(prefix, ansi.c_str(), out);
}

// Uses the document's own name as the command text when it passes the character check. The check
// covers the whole name before any shortening, so one unsuitable character late in a long name
// still suppresses the command.
INT local_WriteCommandSecurityDocNameAuto(LPCWSTR prefix, KovlWriterContext* ctx, KovlCursor* out) {
  LPCWSTR doc = ctx->pParams->pDocumentName;
  if (!doc) return 0;
  const BOOL dbcs = (ctx->dwFlags & KOVL_FLAG_DOUBLE_BYTE_NAME) != 0;
  std::string name = kovlout::toAnsi(doc);
  if (!kovlUtil_IsStr(name.c_str(), dbcs)) return 0;
  if (dbcs) {
    // A double-byte name is cut to 24 bytes on a character boundary, while a single-byte name over
    // 12 bytes is not sent at all.
    name.resize(kovlUtil_CutStr(name.c_str(), 24));
  } else if (name.size() > 12) {
    return 0;
  }
  return writePrefixAndText(prefix, name.c_str(), out);
}

INT local_WriteCommandLUNA(LPCWSTR prefix, KovlWriterContext*, KovlCursor* out) {
  WCHAR name[513] = {};
  WCHAR valid[513] = {};
  // The literal stays in use when either the lookup or the check fails, so this command carries a
  // name in every case.
  std::string text = "UnknownUser";
  if (local_DspGetUserName(name, 513) && name[0] && local_DspChCodeIsValidJobOwnerString(name, valid, 513))
    text = kovlout::toAnsi(valid);
  return writePrefixAndText(prefix, text.c_str(), out);
}

INT local_WriteCommandCNAM(LPCWSTR prefix, KovlWriterContext* ctx, KovlCursor* out) {
  char buf[48] = {};
  // The library is told of 47 bytes out of 48, which leaves the last one for the terminator set
  // after the call.
  WORD size = 47, status = 0;
  if (auto f = entry<PFN_OwnerFromHost>(ctx, "GVGetKOVLStringOfJobOwnerStringFromUserHostName"))
    f(1, nullptr, 0, buf, &size, &status);
  buf[47] = 0;
  const char* text = buf;
  // Keeps what follows the first backslash, so ABC\def is sent as def. A text without a backslash
  // is sent whole.
  if (const char* bs = std::strchr(buf, '\\')) text = bs + 1;
  return writePrefixAndText(prefix, text, out);
}

INT local_WriteCommandJCID(LPCWSTR prefix, KovlWriterContext* ctx, KovlCursor* out) {
  const KovlHeaderParams* p = ctx->pParams;
  if (p->dwJobClientIDValid != 1) return 0;
  // The length is bounded by the field size, so an ID that fills the field without a terminator is
  // still read correctly.
  std::string id(p->szJobClientID, strnlen(p->szJobClientID, KOVL_JOB_CLIENT_ID_MAX));
  return writePrefixAndText(prefix, id.c_str(), out);
}

// Turns an hour and minute into a full date and time, taking the next moment at which the local
// clock shows that time.
INT local_WriteCommandPRTM(LPCWSTR prefix, KovlWriterContext* ctx, KovlCursor* out) {
  int hour = (int)kovlread::number(ctx, 451), minute = (int)kovlread::number(ctx, 452);
  SYSTEMTIME now{};
  GetLocalTime(&now);
  std::tm when{};
  when.tm_year = now.wYear - 1900;
  when.tm_mon = now.wMonth - 1;
  when.tm_mday = now.wDay;
  when.tm_hour = hour;
  when.tm_min = minute;
  when.tm_isdst = -1;
  // An earlier time means tomorrow; the current minute still counts as today. At 23:50 on 31
  // January a setting of 07:30 compares 730 with 2350, so the day becomes 32.
  if (hour * 100 + minute < now.wHour * 100 + now.wMinute) when.tm_mday += 1;
  // mktime also normalises the fields, turning 32 January into 1 February, so it has to run before
  // they are printed.
  if (std::mktime(&when) == (std::time_t)-1) return 0;
  char text[64];
  std::snprintf(text, sizeof text, "%04d:%02d:%02d:%02d:%02d", when.tm_year + 1900, when.tm_mon + 1,
                when.tm_mday, when.tm_hour, when.tm_min);
  return writePrefixAndText(prefix, text, out);
}

// Handles the settings that local_WriteCommandWithHint does not claim itself when the primary data
// is a fax. An unexpected setting is an error here, not a plain reference.
INT kovlFax_WriteCommandWithHint(LPCWSTR prefix, WORD settingId, KovlWriterContext* ctx, KovlCursor* out) {
  if (!prefix || !ctx || !ctx->pParams || !out) return KOVL_E_ATTRIBUTE;
  if (settingId == 1800) {
    if (kovlread::number(ctx, 1800) != 1) return 0;
    char text[32];
    // Both parts are padded to two digits, so 9 and 5 become 09:05.
    std::snprintf(text, sizeof text, "%02d:%02d", (int)kovlread::number(ctx, 1801),
                  (int)kovlread::number(ctx, 1802));
    return writePrefixAndText(prefix, text, out);
  }
  if (settingId == 5147) return kovlUtil_WriteCommandRefID(prefix, settingId, ctx->pParams, out);
  return KOVL_E_WRONG_KIND;
}

// Chooses the writer by setting number. The cases listed here apply to print and fax jobs alike;
// only the remaining numbers depend on which of the two it is.
INT local_WriteCommandWithHint(LPCWSTR prefix, WORD settingId, KovlWriterContext* ctx, KovlCursor* out) {
  DWORD start = out->dwPos;
  INT r;
  switch (settingId) {
    case 12:
      r = local_WriteCommandJOCO(prefix, ctx, out);
      break;
    case 329:
      r = local_WriteCommandJCIDDirect(prefix, ctx, out);
      break;
    case 410:
    case 411:
      r = local_WriteCommandInsertTrayPaper(prefix, settingId, ctx, out);
      break;
    case 412:
    case 438:
      r = local_WriteCommandManualOrientation(prefix, settingId, ctx, out);
      break;
    case 1831:
      // Setting 335 picks the source of the text: 0 takes the stored one, 1 derives it from the
      // document name. An unreadable 335 yields -1 and ends as a wrong kind.
      switch (kovlread::number(ctx, 335, -1)) {
        case 0: {
          INT empty = kovlUtil_CheckNULLStr(1831, ctx->pParams);
          if (empty < 0)
            r = KOVL_E_UNDETERMINED;
          else if (empty == 101)
            r = 0;
          else
            r = kovlUtil_WriteCommandRefID(prefix, 1831, ctx->pParams, out);
          break;
        }
        case 1:
          r = local_WriteCommandSecurityDocNameAuto(prefix, ctx, out);
          break;
        default:
          r = KOVL_E_WRONG_KIND;
      }
      break;
    case 1834:
      r = local_WriteCommandInsertPaperPos(prefix, ctx, out);
      break;
    case 5148:
    case 5152:
    case 5160:
    case 5161:
    case 5175:
    case 5181:
    case 5182:
    case 5185:
      r = local_WriteCommandJOAP(prefix, settingId, ctx, out);
      break;
    case 5163:
      r = local_WriteCommandSecurityDocNameAuto(prefix, ctx, out);
      break;
    case 5166:
    case 5167:
    case 5176:
    case 5179:
    case 5180:
    case 5184:
      r = local_WriteCommandJBA(prefix, settingId, ctx, out);
      break;
    case 8193:
      r = local_WriteCommandLUNA(prefix, ctx, out);
      break;
    case 8195:
      r = local_WriteCommandCNAM(prefix, ctx, out);
      break;
    case 8201:
      r = local_WriteCommandJCID(prefix, ctx, out);
      break;
    case 32784:
      r = local_WriteCommandPRTM(prefix, ctx, out);
      break;
    default:
      if (kovlinfo::isFax(ctx->pPrimary))
        r = kovlFax_WriteCommandWithHint(prefix, settingId, ctx, out);
      else
        r = kovlUtil_WriteCommandRefID(prefix, settingId, ctx->pParams, out);
  }
  // A writer that wrote no command leaves no prefix behind.
  if (r <= 0) kovlout::rewind(out, start);
  return r;
}

// ---- Hard-coded group -------------------------------------------------------------

INT local_WriteCommandBKTP(KovlWriterContext* ctx, KovlCursor* out) {
  // A zero count means it is not known yet. The blanks reserved then are wide enough for the
  // largest WORD: with 65535 the PJL form takes 30 of 38 bytes and the plain form 11 of 20.
  WORD n = ctx->pParams->wBookletSheets;
  std::string text;
  if (n > 0) {
    text = pjl(ctx) ? "@PJL SET JOBATTR=\"@BKTP=" + std::to_string(n) + "\"" : "@BKTP=" + std::to_string(n);
  } else {
    // Room that the graphics side overwrites with the count once it is known.
    text.assign(pjl(ctx) ? 38 : 20, ' ');
  }
  return kovlout::put(out, text.data(), text.size());
}

INT local_WriteCommandNLPP(KovlWriterContext* ctx, KovlCursor* out) {
  // The value 0xFFFF marks that composition has not settled the code. A composition of 1 with a
  // poster size outside the list leaves it in place, so the binding side decides in that case too.
  WORD code = 0xFFFF;
  int64_t composition = kovlread::number(ctx, DDMID_COMPOSITION);
  if (composition == 2) {
    code = 1;
  } else if (composition == 1) {
    switch (kovlread::number(ctx, DDMID_POSTER_SIZE)) {
      case 514:
        code = 8;
        break;
      case 771:
        code = 10;
        break;
      case 1028:
        code = 11;
        break;
      default:
        break;
    }
  }
  if (code == 0xFFFF) {
    switch (kovlread::number(ctx, DDMID_BINDING_SIDE)) {
      case 1:
        code = 0;
        break;
      case 2:
        code = 1;
        break;
      case 4:
        code = 2;
        break;
      case 8:
        code = 4;
        break;
      case 16:
        code = 6;
        break;
      case 32:
        code = 12;
        break;
      default:
        // No code fits this binding side, so the command is left out before the library is asked
        // for.
        return 0;
    }
  }
  char buf[19] = {};
  WORD size = 18, status = 0;
  auto f = entry<PFN_Nup>(ctx, "GVGetKOVLStringOfNup");
  if (!f || !f(code, buf, &size, &status)) return KOVL_E_LIBRARY;
  buf[18] = 0;
  return writeLibraryText(ctx, buf, out);
}

INT local_WriteCommandHOAD(KovlWriterContext* ctx, KovlCursor* out) {
  char buf[29] = {};
  WORD size = 28, status = 0;
  auto f = entry<PFN_HostAddress>(ctx, "GVGetKOVLStringOfHostAddress");
  // Unlike the n-up command, a missing library or a failed call is no error here: the host address
  // is simply omitted and the rest of the group follows.
  if (!f || !f(buf, &size, &status)) return 0;
  buf[28] = 0;
  return writeLibraryText(ctx, buf, out);
}

// Builds the owner command in three stages: the settings give a mode m, the mode and flags give
// the kind, layout and tray codes, and the library turns these into text. Modes 0 and 3 take the
// owner from user and host name; 1, 4, 5 and 6 take it from a setting.
INT local_WriteCommandJOAU(KovlWriterContext* ctx, KovlCursor* out) {
  int64_t a = kovlread::number(ctx, DDMID_ACCOUNT_MODE);
  int64_t b = a != 0 ? kovlread::number(ctx, 5165) : kovlread::number(ctx, 5164);
  // A non-zero b overrides the other settings and forces mode 5, so the later case b == 1 always
  // runs through the branch that reads the owner from a setting.
  int64_t m =
      b != 0 ? 5 : (a != 0 ? kovlread::number(ctx, 5178) : kovlread::number(ctx, DDMID_USER_NAME_TYPE));
  WORD kind, layout = 0, tray = 0;
  // With either flag set the kind is 1 and layout and tray stay zero. Otherwise the command
  // carries both, and the mode chooses between kinds 3 and 4.
  if (ctx->dwFlags & (KOVL_FLAG_NLPP | KOVL_FLAG_HOAD)) {
    kind = 1;
  } else {
    layout = (WORD)kovlread::number(ctx, DDMID_BINDING_SIDE);
    // Composition is considered only for a binding side of 1; it then replaces the layout with 100
    // or 2.
    if (layout == 1) {
      int64_t composition = kovlread::number(ctx, DDMID_COMPOSITION);
      if (composition == 1)
        layout = 100;
      else if (composition == 2)
        layout = 2;
    }
    tray = trayCode(ctx);
    if (m == 0 || m == 1 || m == 5)
      kind = 3;
    else if (m == 3 || m == 4 || m == 6)
      kind = 4;
    else
      return 0;
  }
  char buf[48] = {};
  WORD size = 47, status = 0;
  std::string text;
  if (m == 0 || m == 3) {
    auto f = entry<PFN_OwnerFromHostEx>(ctx, "GVGetKOVLStringOfJobOwnerStringFromUserHostNameEx");
    if (!f || !f(kind, layout, tray, buf, &size, 1, &status)) return KOVL_E_LIBRARY;
    buf[47] = 0;
    text = buf;
    size_t bs = text.find('\\');
    if (bs != std::string::npos) text.resize(bs);
    // Drops the seventh byte and closes the gap: ABCDEF0GHI becomes ABCDEFGHI. This comes after
    // the cut at the backslash, so the length tested is that of the part that is sent.
    if (text.size() > 6) text.erase(6, 1);
  } else if (m == 1 || m == 4 || m == 5 || m == 6) {
    WORD ownerId = b == 1 ? 5174 : (m == 5 || m == 6) ? 5150 : 5121;
    std::u16string owner = kovlread::text(ctx, ownerId);
    if (b == 1 && kovlread::number(ctx, 5183) == 1) {
      owner = u"UnknownUser";
      const WCHAR* p = owner.c_str();
      // The replacement name is also stored in the settings, so later readers of this owner
      // setting see the same name as the command.
      ddm_SetValue(ownerId, ctx->pParams->pDevmode, ctx->pParams->pPrinterData, DDMT_STRING,
                   (DWORD)((owner.size() + 1) * sizeof(WCHAR)), &p);
    }
    std::string ansi = kovlout::toAnsi(owner.c_str());
    auto f = entry<PFN_OwnerFromInput>(ctx, "GVGetKOVLStringOfJobOwnerFromInputA");
    if (!f || !f(kind, ansi.data(), layout, tray, buf, &size, &status)) return KOVL_E_LIBRARY;
    buf[47] = 0;
    text = buf;
    if (!ansi.empty() || owner.empty()) {
      // Keeps the first six bytes of the library's text and appends the complete converted owner
      // name, so the name sent does not depend on how much of it fitted the 47-byte buffer.
      text = text.substr(0, std::min<size_t>(6, text.size())) + ansi;
    } else if (text.size() > 6) {
      // Reached only if a non-empty owner converted to nothing; the library's own text is then
      // used without its seventh byte.
      text.erase(6, 1);
    }
  } else {
    return 0;
  }
  return writeLibraryText(ctx, text, out);
}

// Writes one line for each recipient from wFirst to wLast, both included and counted from zero.
// With a count of 3 in setting 380, the highest wLast accepted is 2.
INT local_WriteCommandFANU(KovlWriterContext* ctx, KovlCursor* out) {
  const FaxRecipientRange* range = ctx->pParams->pFaxRange;
  if (!range) return 0;
  int64_t count = kovlread::number(ctx, 380);
  if (range->wFirst > range->wLast || range->wLast >= count) return KOVL_E_UNDETERMINED;
  if (!range->pFaxAddresses) return 0;
  // Anything but a fax address list is no list at all.
  WCHAR tag[8];
  WORD listed = 0;
  // The list is raw bytes: a tag of eight characters, then the number of entries. Copying avoids
  // relying on its alignment.
  std::memcpy(tag, range->pFaxAddresses, sizeof tag);
  std::memcpy(&listed, range->pFaxAddresses + sizeof tag, sizeof listed);
  // The comparison includes the tag's terminating zero, and the stored count has to agree with
  // setting 380, since the range was checked only against that setting.
  if (std::memcmp(tag, u"DFAX001", sizeof tag) != 0 || listed != count) return 0;
  FaxPrefixInfo prefixes{};
  std::u16string a = kovlread::text(ctx, 5141), b = kovlread::text(ctx, 5143);
  // At most five characters of each prefix are copied into the zeroed structure; longer settings
  // are cut.
  std::memcpy(prefixes.szPrefixA, a.c_str(), std::min<size_t>(a.size(), 5) * sizeof(WCHAR));
  std::memcpy(prefixes.szPrefixB, b.c_str(), std::min<size_t>(b.size(), 5) * sizeof(WCHAR));
  prefixes.wFlagA = (WORD)kovlread::number(ctx, 5142);
  prefixes.wFlagB = (WORD)kovlread::number(ctx, 5144);
  prefixes.wFlagNone = (WORD)kovlread::number(ctx, 5145);
  INT total = 0;
  for (DWORD i = range->wFirst; i <= range->wLast; ++i) {
    FaxAddressEntry entry;
    char line[513];
    INT length = 0;
    if (!GetFaxAddressData(range->pFaxAddresses, (WORD)i, &entry)) return KOVL_E_UNDETERMINED;
    // A recipient whose number or texts would add codes of their own gets no
    // line; the others are still sent.
    if (!nonDev_IsFaxEntryClean(&entry)) continue;
    if (!GetFANUString(&entry, &prefixes, sizeof line, line, &length)) return KOVL_E_UNDETERMINED;
    // The command's own CR LF ends the line. Numbers and mailbox texts come
    // from the job's fax list, which an application writes: a control
    // character in them is dropped so that it cannot start a line of its own.
    if (length < 2) return KOVL_E_UNDETERMINED;
    std::string clean;
    // The length reported by GetFANUString includes the closing CR LF, so the last two bytes are
    // left out of the filter and added again afterwards.
    for (INT k = 0; k < length - 2; ++k) {
      unsigned char c = (unsigned char)line[k];
      if (c >= 0x20 && c != 0x7F) clean.push_back((char)c);
    }
    clean += "\r\n";
    INT r = kovlout::put(out, clean.data(), clean.size());
    if (r < 0) return r;
    total += r;
  }
  return total;
}

INT kovlFax_WriteHardCodeCommand(KovlWriterContext* ctx, KovlCursor* out, LPCWSTR) {
  // Each fax-number line carries its own CR LF; no delimiter follows it.
  return local_WriteCommandFANU(ctx, out);
}

// Writes the fixed group in the order NLPP, HOAD, JOAU. The owner command tests the same two
// flags, so its form depends on whether either of the others is requested. An error ends the group
// at once, and what was written before it stays in the buffer for the caller to deal with.
INT local_WriteHardCodeCommand(KovlWriterContext* ctx, KovlCursor* out, LPCWSTR delimiter) {
  DWORD start = out->dwPos;
  INT r;
  if (ctx->dwFlags & KOVL_FLAG_NLPP) {
    r = local_WriteCommandNLPP(ctx, out);
    if (r < 0) return r;
    r = kovlUtil_WriteStringToBuffer(delimiter, out);
    if (r < 0) return r;
  }
  if (ctx->dwFlags & KOVL_FLAG_HOAD) {
    r = local_WriteCommandHOAD(ctx, out);
    if (r < 0) return r;
    // The delimiter follows only a command that was really written, so an omitted host address
    // leaves no empty line.
    if (r > 0 && (r = kovlUtil_WriteStringToBuffer(delimiter, out)) < 0) return r;
  }
  r = local_WriteCommandJOAU(ctx, out);
  if (r < 0) return r;
  if (r > 0 && (r = kovlUtil_WriteStringToBuffer(delimiter, out)) < 0) return r;
  // Measured from the cursor, so the result covers the delimiters as well as the commands.
  return (INT)(out->dwPos - start);
}
