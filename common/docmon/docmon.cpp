/*
 * Finds the client's API library through the registry, loads it once per process and forwards
 * calls through the function pointers kept in g_client. InitializePelvant checks the installation,
 * loads on first use and counts an instance; the calls after it answer 0 while their pointer is
 * not bound. UnInitializePelvant counts down and unloads at zero, so each counted start needs one
 * matching release. SetTykDataEx passes the version-4 records on as they are or converts them
 * first, depending on what the loaded library exports.
 */
#include "docmon/docmon.h"

#include <cstring>
#include <string>

namespace {

typedef HANDLE(WINAPI* TykInit)(DWORD);
typedef DWORD(WINAPI* TykHandleCall)(HANDLE);
typedef DWORD(WINAPI* TykIdCall)(HANDLE, char*);
typedef DWORD(WINAPI* TykDataCall)(HANDLE, void*);

// Each of these must be exported or LoadTykApi gives the library up, although only some are bound
// to pointers. TykSetTykDataEx is not listed because it is optional: its presence decides the
// record format.
const char* const kRequired[] = {
    "TykSetGroupStyle",      "TykCreateJobId",         "TykSetJobId",    "TykUnInitializePelvant",
    "TykInitializePelvant",  "TykSetDestinationCount", "TykSetPortName", "TykSetFriendlyName",
    "TykSetParamStyle",      "TykCreateClientId",      "TykExecPelvant", "TykExecPelvantPreferences",
    "TykSetJobDestinations", "TykSetTykData"};

struct Client {
  HMODULE library = nullptr;
  TykInit init = nullptr;
  TykHandleCall uninit = nullptr;
  TykHandleCall exec = nullptr;
  TykIdCall clientId = nullptr;
  TykIdCall jobId = nullptr;
  TykDataCall setData = nullptr;
  TykDataCall setDataEx = nullptr;
  BOOL version4 = FALSE;  // g_bZQ40Client
  LONG instances = 0;
};
Client g_client;

constexpr const char16_t* kKey = u"SOFTWARE\\Vemmick\\Halvicor\\Client\\Pelvant";

// Ignores case for ASCII letters and wants a backslash right behind the folder: for
// C:\Windows\System32 the path C:\Windows\System32\a.dll passes, C:\Windows\System32x\a.dll does
// not. The size test keeps the last index in range and asks for at least one character after that
// backslash.
bool startsWithFolder(const std::u16string& path, const std::u16string& folder) {
  if (folder.empty() || path.size() <= folder.size() + 1) return false;
  auto lower = [](char16_t c) { return c >= u'A' && c <= u'Z' ? (char16_t)(c - u'A' + u'a') : c; };
  for (size_t i = 0; i < folder.size(); ++i)
    if (lower(path[i]) != lower(folder[i])) return false;
  return path[folder.size()] == u'\\';
}

// Absolute ("X:\..."), without "." or ".." parts, inside the system folder
// or a program folder of the system drive.
bool mayLoad(const std::u16string& path) {
  if (path.size() < 4 || path[1] != u':' || path[2] != u'\\') return false;
  size_t start = 3;
  // The loop also runs with start equal to the size, so a trailing backslash yields an empty part
  // and is refused like a doubled one.
  while (start <= path.size()) {
    size_t end = path.find(u'\\', start);
    if (end == std::u16string::npos) end = path.size();
    const std::u16string part = path.substr(start, end - start);
    if (part.empty() || part == u"." || part == u"..") return false;
    start = end + 1;
  }
  WCHAR system[MAX_PATH] = {};
  const UINT n = GetSystemDirectoryW(system, MAX_PATH);
  // When the buffer is too small the call answers the size it needs, so n counts as a text length
  // only below MAX_PATH.
  if (n == 0 || n >= MAX_PATH) return false;
  const std::u16string sys(system, n);
  const std::u16string drive = sys.substr(0, 2);
  return startsWithFolder(path, sys) || startsWithFolder(path, drive + u"\\Program Files") ||
         startsWithFolder(path, drive + u"\\Program Files (x86)");
}

// A string value of at most `maxBytes` bytes of text.
bool readString(HKEY key, LPCWSTR name, DWORD maxBytes, std::u16string* out) {
  WCHAR buffer[300] = {};
  // One character is held back because REG_SZ data may come without a terminator. At most 598
  // bytes arrive, so the terminator below goes to index 299 at the latest, the last of the 300.
  DWORD type = 0, size = sizeof buffer - sizeof(WCHAR);
  if (RegQueryValueExW(key, name, nullptr, &type, (LPBYTE)buffer, &size) != ERROR_SUCCESS) return false;
  if (type != REG_SZ) return false;
  buffer[size / sizeof(WCHAR)] = 0;
  *out = std::u16string(buffer);
  return !out->empty() && out->size() <= maxBytes;
}

// The instance count survives because it counts starts, not loads.
void clearEntries() {
  const LONG instances = g_client.instances;
  g_client = Client{};
  g_client.instances = instances;
}

}  // namespace

DWORD GetOsVersion(void) {
  OSVERSIONINFOW info{};
  // GetVersionExW fails unless the size is set before the call.
  info.dwOSVersionInfoSize = sizeof info;
  if (!GetVersionExW(&info)) return 0;
  if (info.dwPlatformId == 2) return 3;  // NT family
  if (info.dwPlatformId == 1) return 2;  // 9x family
  return 0;
}

BOOL VerifyPelvantIni(void) { return FALSE; }

BOOL VerifyPelvantRegistry(LPWSTR apiPath, DWORD cch) {
  if (!apiPath || cch == 0) return FALSE;
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kKey, 0, KEY_READ, &key) != ERROR_SUCCESS) return FALSE;
  std::u16string program, api;
  // The null name reads the key's default value. The key is closed before the result is looked at,
  // so no failure leaves it open.
  const bool ok = readString(key, nullptr, 260, &program) && readString(key, u"TykApi", 128, &api);
  RegCloseKey(key);
  if (!ok || GetFileAttributesW(program.c_str()) == INVALID_FILE_ATTRIBUTES) return FALSE;
  // A path of cch - 1 characters is the longest that fits, since the terminator is copied too. On
  // FALSE apiPath stays untouched.
  if (!mayLoad(api) || api.size() >= cch) return FALSE;
  std::memcpy(apiPath, api.c_str(), (api.size() + 1) * sizeof(WCHAR));
  return TRUE;
}

BOOL PelvantInstalled(void) {
  const DWORD os = GetOsVersion();
  if (os != 2 && os != 3) return FALSE;
  WCHAR path[MAX_PATH];
  return VerifyPelvantRegistry(path, MAX_PATH) || VerifyPelvantIni();
}

BOOL LoadTykApi(void) {
  if (g_client.library) return TRUE;
  WCHAR path[MAX_PATH];
  if (GetOsVersion() == 0 || !VerifyPelvantRegistry(path, MAX_PATH)) return FALSE;
  HMODULE library = LoadLibraryW(path);
  if (!library) return FALSE;
  // All required names are checked before anything is stored in g_client, so a failed load leaves
  // library null and a later call tries again.
  for (const char* name : kRequired) {
    if (!GetProcAddress(library, name)) {
      FreeLibrary(library);
      clearEntries();
      return FALSE;
    }
  }
  g_client.library = library;
  g_client.init = (TykInit)(void*)GetProcAddress(library, "TykInitializePelvant");
  g_client.uninit = (TykHandleCall)(void*)GetProcAddress(library, "TykUnInitializePelvant");
  g_client.exec = (TykHandleCall)(void*)GetProcAddress(library, "TykExecPelvant");
  g_client.clientId = (TykIdCall)(void*)GetProcAddress(library, "TykCreateClientId");
  g_client.jobId = (TykIdCall)(void*)GetProcAddress(library, "TykCreateJobId");
  g_client.setData = (TykDataCall)(void*)GetProcAddress(library, "TykSetTykData");
  g_client.setDataEx = (TykDataCall)(void*)GetProcAddress(library, "TykSetTykDataEx");
  g_client.version4 = g_client.setDataEx != nullptr;
  return TRUE;
}

void UnloadTykApi(void) {
  if (g_client.library) FreeLibrary(g_client.library);
  clearEntries();
}

HANDLE InitializePelvant(DWORD argument) {
  if (!PelvantInstalled() || !LoadTykApi()) return nullptr;
  // Counted before the client is asked, so a null answer from init still has to be balanced by
  // UnInitializePelvant(nullptr).
  ++g_client.instances;
  return g_client.init(argument);
}

DWORD UnInitializePelvant(HANDLE client) {
  if (!g_client.uninit) return 0;
  // Has to run before the unload below, which frees the code behind this pointer.
  const DWORD result = g_client.uninit(client);
  // The library is loaded once for all instances and freed with the last.
  if (g_client.instances > 0) --g_client.instances;
  if (g_client.instances == 0) UnloadTykApi();
  return result;
}

DWORD ExecPelvant(HANDLE client) { return g_client.exec ? g_client.exec(client) : 0; }
DWORD CreateClientId(HANDLE client, char* id64) {
  return g_client.clientId ? g_client.clientId(client, id64) : 0;
}
DWORD CreateJobId(HANDLE client, char* id64) { return g_client.jobId ? g_client.jobId(client, id64) : 0; }

BYTE* ConvertTyk4To3(const TykDataEx* data, DWORD* size) {
  // The limit keeps the total within 32 bits: 532 + 660 x 65535 = 43253632.
  if (!data || !size || data->jobCount == 0 || data->jobCount > 0xFFFF) return nullptr;
  const DWORD n = data->jobCount;
  const DWORD total = TYK3_HEADER_SIZE + TYK3_JOB_SIZE * n;
  // The zero fill supplies the fields that are not written below, such as the pointer at 528. User
  // name, destination, delay and setting320 have no place in this form and are dropped.
  auto* block = (BYTE*)GlobalAlloc(GPTR, total);
  if (!block) return nullptr;
  const DWORD version = data->third == 3 ? 2 : 0;
  std::memcpy(block, &n, 4);
  std::memcpy(block + 4, &version, 4);
  std::memcpy(block + 8, &data->fourth, 4);
  std::memcpy(block + 12, data->portName, 260);
  std::memcpy(block + 272, data->printerName, 256);
  // block + 528: the pointer to the first job record, 0 (the records follow).
  const auto* jobs = (const TykJobInfo*)(data + 1);
  for (DWORD i = 0; i < n; ++i) {
    BYTE* r = block + TYK3_HEADER_SIZE + TYK3_JOB_SIZE * i;
    const TykJobInfo& j = jobs[i];
    // Kind 6 becomes 1 and every other kind 0, so kinds 3 and 5, for example, look alike in the
    // older form.
    const DWORD recordSize = TYK3_JOB_SIZE, kind = j.jobKind == 6 ? 1 : 0;
    std::memcpy(r, &recordSize, 4);
    std::memcpy(r + 4, &kind, 4);
    std::memcpy(r + 8, &j.submitTime, 4);
    std::memcpy(r + 12, j.portName, 260);
    std::memcpy(r + 272, j.jobId, 64);
    std::memcpy(r + 336, j.documentName, 260);
    std::memcpy(r + 596, j.recipientName, 32);
    std::memcpy(r + 628, j.faxString, 32);
  }
  *size = total;
  return block;
}

DWORD SetTykDataEx(HANDLE client, TykDataEx* data) {
  if (!data) return 0;
  if (g_client.version4 && g_client.setDataEx) return g_client.setDataEx(client, data);
  if (!g_client.setData) return 0;
  DWORD size = 0;
  BYTE* block = ConvertTyk4To3(data, &size);
  if (!block) return 0;
  // The block lives only for this call and is freed right after it.
  const DWORD result = g_client.setData(client, block);
  GlobalFree(block);
  return result;
}

INT zqdm_IsValid(void) {
  HANDLE client = InitializePelvant(0);
  if (!client) {
    // A refused initialisation still counted an instance when the library
    // loaded; release it with the handle 0 so the count stays balanced.
    if (g_client.uninit) UnInitializePelvant(nullptr);
    return 0;
  }
  return (INT)UnInitializePelvant(client);
}

INT zqdm_Go(HANDLE client) {
  if (!client) return 6;
  const DWORD done = ExecPelvant(client);
  // Released whether or not the start succeeded, so the caller must not use or reset the handle
  // afterwards.
  UnInitializePelvant(client);
  return done ? 1 : 3;
}

INT zqdm_Reset(HANDLE client) {
  if (!client) return 6;
  return UnInitializePelvant(client) ? 1 : 3;
}

DWORD zqdm_GetStrLen(const char* s) { return s ? (DWORD)std::strlen(s) : 0; }

BOOL zqdm_CopyStr(char* to, DWORD cap, const char* from) {
  if (!to || cap == 0) return FALSE;
  // Emptied first, so a text that does not fit leaves an empty string instead of the old one.
  to[0] = 0;
  return zqdm_AppendStr(to, cap, from);
}

BOOL zqdm_AppendStr(char* to, DWORD cap, const char* from) {
  if (!to || cap == 0) return FALSE;
  // A target without a terminator within cap is refused instead of being read past its end.
  const size_t have = strnlen(to, cap);
  if (have >= cap) return FALSE;
  const size_t add = from ? std::strlen(from) : 0;
  // With cap 8 and "abc" in place, 4 more bytes fit: 3 + 4 + 1 = 8. A longer text leaves the
  // target unchanged.
  if (have + add + 1 > cap) return FALSE;
  std::memcpy(to + have, from ? from : "", add);
  to[have + add] = 0;
  return TRUE;
}

BOOL docmon_IsLoaded(void) { return g_client.library != nullptr; }
