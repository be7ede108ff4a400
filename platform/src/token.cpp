// Access tokens and security identifiers of the stand-in. The process has
// one token; its groups are Everyone, BUILTIN\Users and, while the machine's
// user is an administrator (plat_SetAdministrator), BUILTIN\Administrators.
// The groups are read when the token is asked, so a change of the flag shows
// in the next answer.
#include <cstddef>
#include <cstring>
#include <vector>

#include "handles.h"
#include "plat/control.h"
#include "plat/win.h"

namespace {

class TokenObject : public plat::HandleObject {};

// A SID in its binary form: revision 1, the count, the authority and the
// sub-authorities.
std::vector<BYTE> sidBytes(const BYTE authority[6], std::initializer_list<DWORD> subs) {
  std::vector<BYTE> out(8 + 4 * subs.size());
  out[0] = 1;
  out[1] = (BYTE)subs.size();
  memcpy(&out[2], authority, 6);
  size_t at = 8;
  for (DWORD s : subs) {
    memcpy(&out[at], &s, 4);
    at += 4;
  }
  return out;
}

DWORD sidLength(PSID sid) { return 8 + 4 * static_cast<const BYTE*>(sid)[1]; }

}  // namespace

HANDLE WINAPI GetCurrentProcess(void) { return reinterpret_cast<HANDLE>(-1); }

BOOL WINAPI OpenProcessToken(HANDLE process, DWORD, PHANDLE token) {
  if (!token || process != GetCurrentProcess()) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  HANDLE h = plat::handleAdd(std::make_shared<TokenObject>());
  if (!h) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return FALSE;
  }
  *token = h;
  return TRUE;
}

BOOL WINAPI GetTokenInformation(HANDLE token, TOKEN_INFORMATION_CLASS kind, LPVOID info, DWORD length,
                                PDWORD needed) {
  if (!plat::handleGetAs<TokenObject>(token)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  if (kind != TokenGroups || !needed) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  const BYTE nt[6] = {0, 0, 0, 0, 0, 5}, world[6] = {0, 0, 0, 0, 0, 1};
  std::vector<std::vector<BYTE>> sids = {sidBytes(world, {0}),
                                         sidBytes(nt, {SECURITY_BUILTIN_DOMAIN_RID, DOMAIN_ALIAS_RID_USERS})};
  if (plat_IsAdministrator())
    sids.push_back(sidBytes(nt, {SECURITY_BUILTIN_DOMAIN_RID, DOMAIN_ALIAS_RID_ADMINS}));
  // The record, its group array, then the SIDs it points to.
  const size_t head = offsetof(TOKEN_GROUPS, Groups) + sizeof(SID_AND_ATTRIBUTES) * sids.size();
  size_t total = head;
  for (const auto& s : sids) total += s.size();
  *needed = (DWORD)total;
  if (!info || length < total) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return FALSE;
  }
  auto* groups = static_cast<TOKEN_GROUPS*>(info);
  groups->GroupCount = (DWORD)sids.size();
  BYTE* at = static_cast<BYTE*>(info) + head;
  for (size_t i = 0; i < sids.size(); ++i) {
    memcpy(at, sids[i].data(), sids[i].size());
    groups->Groups[i].Sid = at;
    groups->Groups[i].Attributes = SE_GROUP_ENABLED;
    at += sids[i].size();
  }
  return TRUE;
}

BOOL WINAPI AllocateAndInitializeSid(PSID_IDENTIFIER_AUTHORITY authority, BYTE count, DWORD s0, DWORD s1,
                                     DWORD s2, DWORD s3, DWORD s4, DWORD s5, DWORD s6, DWORD s7, PSID* sid) {
  if (!authority || !sid || count > 8) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  const DWORD subs[8] = {s0, s1, s2, s3, s4, s5, s6, s7};
  auto* out = static_cast<BYTE*>(LocalAlloc(LPTR, 8 + 4 * count));
  if (!out) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return FALSE;
  }
  out[0] = 1;
  out[1] = count;
  memcpy(&out[2], authority->Value, 6);
  memcpy(&out[8], subs, 4 * count);
  *sid = out;
  return TRUE;
}

PVOID WINAPI FreeSid(PSID sid) {
  if (sid) LocalFree(sid);
  return nullptr;
}

BOOL WINAPI EqualSid(PSID a, PSID b) {
  if (!a || !b) return FALSE;
  const DWORD n = sidLength(a);
  return n == sidLength(b) && memcmp(a, b, n) == 0;
}
