// Shared by the header walk and the command writers.
#pragma once
#include <string>

#include "jobheader/jobheader.h"

namespace kovlout {
// Appends bytes (and a NUL after them); KOVL_E_COPY, with nothing written,
// when they do not fit.
INT put(KovlCursor* out, const char* bytes, size_t n);
inline void rewind(KovlCursor* out, DWORD pos) {
  if (out && out->pBuffer && pos <= out->dwPos) {
    out->dwPos = pos;
    out->pBuffer[pos] = 0;
  }
}
std::string toAnsi(LPCWSTR text);
std::u16string fromAnsi(const std::string& text);
bool inQuote(const KovlCursor* out);
bool inPjlLine(const KovlCursor* out);
}  // namespace kovlout

namespace kovlinfo {
DWORD flags(DddFile* primary);
bool isFax(DddFile* primary);
}  // namespace kovlinfo

namespace kovlread {
// A scalar setting's value, or `fallback` when it cannot be read or is a string.
int64_t number(const KovlWriterContext* ctx, WORD id, int64_t fallback = 0);
// A string setting's text (empty when it cannot be read); ok tells whether
// the setting could be read as a string.
std::u16string text(const KovlWriterContext* ctx, WORD id, bool* ok = nullptr);
}  // namespace kovlread

// Declared for the module's own sources and tests only.
INT local_WriteCommand(const DddKovlCommand* record, KovlWriterContext* ctx, KovlCursor* out);
INT local_WriteCommandWithHint(LPCWSTR prefix, WORD settingId, KovlWriterContext* ctx, KovlCursor* out);
INT local_WriteHardCodeCommand(KovlWriterContext* ctx, KovlCursor* out, LPCWSTR delimiter);
INT local_WriteCommandBKTP(KovlWriterContext* ctx, KovlCursor* out);
INT local_WriteCommandNLPP(KovlWriterContext* ctx, KovlCursor* out);
INT local_WriteCommandHOAD(KovlWriterContext* ctx, KovlCursor* out);
INT local_WriteCommandJOAU(KovlWriterContext* ctx, KovlCursor* out);
INT local_WriteCommandFANU(KovlWriterContext* ctx, KovlCursor* out);
// The insert sheet's orientation setting (412 for tray 4, 413 for tray 264);
// -1 for any other tray.
INT local_GetInsertSheetOrient(KovlWriterContext* ctx);
INT local_WriteCommandJOCO(LPCWSTR prefix, KovlWriterContext* ctx, KovlCursor* out);
INT local_WriteCommandJCIDDirect(LPCWSTR prefix, KovlWriterContext* ctx, KovlCursor* out);
INT local_WriteCommandInsertTrayPaper(LPCWSTR prefix, WORD settingId, KovlWriterContext* ctx,
                                      KovlCursor* out);
INT local_WriteCommandManualOrientation(LPCWSTR prefix, WORD settingId, KovlWriterContext* ctx,
                                        KovlCursor* out);
INT local_WriteCommandInsertPaperPos(LPCWSTR prefix, KovlWriterContext* ctx, KovlCursor* out);
INT local_WriteCommandJOAP(LPCWSTR prefix, WORD settingId, KovlWriterContext* ctx, KovlCursor* out);
INT local_WriteCommandJBA(LPCWSTR prefix, WORD settingId, KovlWriterContext* ctx, KovlCursor* out);
INT local_WriteCommandSecurityDocNameAuto(LPCWSTR prefix, KovlWriterContext* ctx, KovlCursor* out);
INT local_WriteCommandLUNA(LPCWSTR prefix, KovlWriterContext* ctx, KovlCursor* out);
INT local_WriteCommandCNAM(LPCWSTR prefix, KovlWriterContext* ctx, KovlCursor* out);
INT local_WriteCommandJCID(LPCWSTR prefix, KovlWriterContext* ctx, KovlCursor* out);
INT local_WriteCommandPRTM(LPCWSTR prefix, KovlWriterContext* ctx, KovlCursor* out);
// The document-handling library named by the device data (DLL type 3), loaded
// once per header from the driver directory; null when it cannot be loaded.
HMODULE local_LoadBremlowLib_NT(KovlWriterContext* ctx);
// An entry point of that library; null when it or the entry is missing.
FARPROC local_LoadBremlowLibAndGetProcAddress(KovlWriterContext* ctx, const char* name);
// The login user name ("DefaultUserName" of the logon key for the system
// account), at most `capacity` characters; FALSE when none can be found.
BOOL local_DspGetUserName(LPWSTR out, DWORD capacity);
// Checks an owner name against the device's character ranges and cuts it at
// 255 ANSI bytes; TRUE with the accepted name in `out` (UTF-16).
BOOL local_DspChCodeIsValidJobOwnerString(LPCWSTR name, LPWSTR out, DWORD capacity);
