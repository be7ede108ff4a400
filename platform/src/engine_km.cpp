// Graphics-engine stand-in: the kernel engine's services for a kernel-mode
// printer graphics DLL (tagged memory, semaphores, the device's printer,
// data modules, code pages). Handles come from the engine's own range.
#include <climits>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine_state.h"
#include "plat/engine_km_build.h"
#include "plat/error.h"
#include "plat/file.h"
#include "plat/module.h"
#include "plat/resource.h"
#include "plat/text.h"
#include "spl_route.h"
#include "state.h"

using namespace plat::eng;

namespace {

// Keyed by the block's address. The entry itself is the proof that EngAllocMem handed the block
// out, and the tag lets live blocks be counted by owner.
struct MemBlock {
  ULONG tag;
  size_t size;
};

// The module keeps two separate views of one file: the raw bytes that EngMapModule hands out, and
// a data-file load used for resource lookups. The path is kept so that the second view can be made
// later.
struct KmModule {
  std::vector<uint8_t> bytes;
  std::u16string path;
  HMODULE resources = nullptr;  // loaded as data on the first resource asked
  // Set after the first attempt even if it failed, so a null resources then means "cannot be
  // loaded" and the load is not repeated.
  bool triedResources = false;
};

// Owns the name strings, because callers are given pointers into them. Such a pointer must not be
// relied on once the device's record is replaced or erased.
struct DevicePrinter {
  HANDLE printer = nullptr;
  std::u16string driverPath, dataFile;
};

// The one mutex guards all four maps. It is not recursive, so code that already holds it must not
// call a function here that takes it again.
struct KmState {
  std::mutex mu;
  std::unordered_map<const void*, MemBlock> blocks;
  std::unordered_map<uint32_t, std::unique_ptr<std::recursive_mutex>> semaphores;
  std::unordered_map<uint32_t, std::unique_ptr<KmModule>> modules;
  std::unordered_map<uint32_t, DevicePrinter> printers;  // by engine device
};

KmState& km() {
  // Never deleted, so no destructor runs at exit and late calls from other static destructors
  // still find the maps intact.
  static KmState* s = new KmState;  // used until exit
  return *s;
}

// Takes the registry's lock, so callers fetch the handle before they take km().mu and the two
// locks are not nested.
uint32_t newEngineHandle() {
  auto& r = reg();
  std::lock_guard<std::recursive_mutex> g(r.mu);
  return newHandle(r);
}

// "\SystemRoot\" names the Windows folder.
std::u16string systemPath(const WCHAR* p) {
  // The 12-character prefix is compared with ASCII letters folded to lower case:
  // "\SYSTEMROOT\fonts\a.dat" becomes "C:\Windows\fonts\a.dat". A path without the prefix is
  // returned unchanged.
  std::u16string s(p);
  static const std::u16string kRoot = u"\\systemroot\\";
  if (s.size() >= kRoot.size()) {
    bool same = true;
    for (size_t i = 0; i < kRoot.size() && same; ++i) {
      char16_t c = s[i];
      if (c >= u'A' && c <= u'Z') c = (char16_t)(c - u'A' + u'a');
      same = c == kRoot[i];
    }
    if (same) s = u"C:\\Windows\\" + s.substr(kRoot.size());
  }
  return s;
}

bool readWholeFile(const std::u16string& path, std::vector<uint8_t>* out) {
  HANDLE f = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  if (f == INVALID_HANDLE_VALUE) return false;
  DWORD high = 0;
  DWORD size = GetFileSize(f, &high);
  // A nonzero high part means 4 GB or more, which the single 32-bit read below cannot cover.
  bool ok = high == 0 && size != INVALID_FILE_SIZE;
  if (ok) {
    out->resize(size);
    DWORD got = 0;
    // An empty file succeeds without a read, and a short read counts as failure. The caller must
    // then discard the buffer, which may be partly filled.
    ok = size == 0 || (ReadFile(f, out->data(), size, &got, nullptr) && got == size);
  }
  CloseHandle(f);
  return ok;
}

// The caller must hold km().mu, and may use the pointer only while holding it, since EngFreeModule
// can erase the module as soon as the lock is free.
KmModule* moduleOf(HANDLE h) {
  auto it = km().modules.find((uint32_t)(uintptr_t)h);
  return it == km().modules.end() ? nullptr : it->second.get();
}

DevicePrinter* printerOf(HDEV hdev) {
  auto it = km().printers.find((uint32_t)(uintptr_t)hdev);
  return it == km().printers.end() ? nullptr : &it->second;
}

}  // namespace

// ---- memory ---------------------------------------------------------------------

PLATAPI PVOID EngAllocMem(ULONG fl, ULONG cj, ULONG tag) {
  if (plat::allocationShouldFail()) return nullptr;
  // A zero-byte request still gets one byte, so it yields a distinct non-null address that can
  // serve as a key in the map.
  void* p = malloc(cj ? cj : 1);
  if (!p) return nullptr;
  if (fl & FL_ZERO_MEMORY) memset(p, 0, cj);
  std::lock_guard<std::mutex> g(km().mu);
  km().blocks[p] = MemBlock{tag, cj};
  return p;
}

PLATAPI void EngFreeMem(PVOID pv) {
  if (!pv) return;
  {
    // The record goes before the memory does. Once freed, the address may be handed to another
    // thread, and a later erase would then remove that thread's new record.
    std::lock_guard<std::mutex> g(km().mu);
    // A block the engine did not hand out is not freed: it would corrupt
    // the allocator, and a real engine would stop the system.
    if (!km().blocks.erase(pv)) return;
  }
  free(pv);
}

// A tag of 0 counts every live block; any other value counts only the blocks allocated with that
// tag.
PLATAPI size_t plat_EngLiveMemBlocks(ULONG tag) {
  std::lock_guard<std::mutex> g(km().mu);
  size_t n = 0;
  for (const auto& [p, b] : km().blocks)
    if (!tag || b.tag == tag) ++n;
  return n;
}

// ---- errors ---------------------------------------------------------------------

PLATAPI void EngSetLastError(ULONG iError) { SetLastError(iError); }
PLATAPI ULONG EngGetLastError(void) { return GetLastError(); }

// ---- semaphores -----------------------------------------------------------------

PLATAPI HSEMAPHORE EngCreateSemaphore(void) {
  uint32_t h = newEngineHandle();
  std::lock_guard<std::mutex> g(km().mu);
  // Recursive, so a thread that holds the semaphore can acquire it again, and must release it as
  // many times as it acquired it.
  km().semaphores.emplace(h, std::make_unique<std::recursive_mutex>());
  return (HSEMAPHORE)(uintptr_t)h;
}

namespace {
// Holds km().mu for the lookup only. Waiting on a semaphore with that lock held would block the
// very EngReleaseSemaphore call that could end the wait.
std::recursive_mutex* semaphoreOf(HSEMAPHORE h) {
  std::lock_guard<std::mutex> g(km().mu);
  auto it = km().semaphores.find((uint32_t)(uintptr_t)h);
  return it == km().semaphores.end() ? nullptr : it->second.get();
}
}  // namespace

PLATAPI void EngAcquireSemaphore(HSEMAPHORE hsem) {
  if (auto* m = semaphoreOf(hsem)) m->lock();
}

PLATAPI void EngReleaseSemaphore(HSEMAPHORE hsem) {
  if (auto* m = semaphoreOf(hsem)) m->unlock();
}

// Destroys the mutex, so no thread may still hold it or wait on it.
PLATAPI void EngDeleteSemaphore(HSEMAPHORE hsem) {
  std::lock_guard<std::mutex> g(km().mu);
  km().semaphores.erase((uint32_t)(uintptr_t)hsem);
}

PLATAPI size_t plat_EngLiveSemaphores(void) {
  std::lock_guard<std::mutex> g(km().mu);
  return km().semaphores.size();
}

// ---- the device's printer ---------------------------------------------------------

PLATAPI BOOL plat_EngSetDevicePrinter(HDEV hdev, HANDLE hPrinter) {
  // A null printer removes the device's binding, and the result tells whether there was one.
  if (!hPrinter) {
    std::lock_guard<std::mutex> g(km().mu);
    return km().printers.erase(key(hdev)) ? TRUE : FALSE;
  }
  {
    auto& r = reg();
    std::lock_guard<std::recursive_mutex> g(r.mu);
    if (!r.devices.count(key(hdev))) return FALSE;
  }
  DevicePrinter dp;
  dp.printer = hPrinter;
  DWORD needed = 0;
  // The first call passes no buffer and only learns the size. If either call fails, the names stay
  // empty but the printer is still bound.
  GetPrinterDriverW(hPrinter, nullptr, 2, nullptr, 0, &needed);
  if (needed) {
    std::vector<BYTE> buf(needed);
    if (GetPrinterDriverW(hPrinter, nullptr, 2, buf.data(), needed, &needed)) {
      auto* info = (DRIVER_INFO_2W*)buf.data();
      // The strings lie inside buf, so they are copied before it goes out of scope.
      if (info->pDriverPath) dp.driverPath = info->pDriverPath;
      if (info->pDataFile) dp.dataFile = info->pDataFile;
    }
  }
  std::lock_guard<std::mutex> g(km().mu);
  km().printers[key(hdev)] = std::move(dp);
  return TRUE;
}

// Returns a pointer into the device's record, not a copy, or null when no printer is bound or no
// path was found.
PLATAPI LPWSTR EngGetDriverName(HDEV hdev) {
  std::lock_guard<std::mutex> g(km().mu);
  DevicePrinter* dp = printerOf(hdev);
  return dp && !dp->driverPath.empty() ? dp->driverPath.data() : nullptr;
}

PLATAPI LPWSTR EngGetPrinterDataFileName(HDEV hdev) {
  std::lock_guard<std::mutex> g(km().mu);
  DevicePrinter* dp = printerOf(hdev);
  return dp && !dp->dataFile.empty() ? dp->dataFile.data() : nullptr;
}

PLATAPI DWORD EngGetPrinterData(HANDLE hPrinter, LPWSTR pValueName, LPDWORD pType, LPBYTE pData, DWORD nSize,
                                LPDWORD pcbNeeded) {
  // Local variables let the caller pass null for either output. Both are copied out on failure
  // too, so a caller whose buffer was too small can read the size.
  DWORD type = 0, needed = 0;
  DWORD rc = GetPrinterDataW(hPrinter, pValueName, &type, pData, nSize, &needed);
  if (pType) *pType = type;
  if (pcbNeeded) *pcbNeeded = needed;
  return rc;
}

PLATAPI BOOL EngEnumForms(HANDLE hPrinter, DWORD Level, LPBYTE pForm, DWORD cbBuf, LPDWORD pcbNeeded,
                          LPDWORD pcReturned) {
  return EnumFormsW(hPrinter, Level, pForm, cbBuf, pcbNeeded, pcReturned);
}

// The job of an NT 4.0 printer with a spooler-side DLL takes the driver's
// bytes through that DLL's hooks (spl_route.h).
PLATAPI BOOL EngWritePrinter(HANDLE hPrinter, LPVOID pBuf, DWORD cbBuf, LPDWORD pcWritten) {
  BOOL routed = FALSE;
  // The return value says whether the route took the write, and routed carries its outcome.
  // Otherwise the bytes go straight to the printer.
  if (plat::splroute::write(hPrinter, pBuf, cbBuf, pcWritten, &routed)) return routed;
  return WritePrinter(hPrinter, pBuf, cbBuf, pcWritten);
}

// ---- modules --------------------------------------------------------------------

PLATAPI HANDLE EngLoadModule(LPWSTR pwsz) {
  // The file is read whole before a handle is made, so a failed read leaves nothing to undo.
  if (!pwsz || !*pwsz) return nullptr;
  auto m = std::make_unique<KmModule>();
  m->path = systemPath(pwsz);
  if (!readWholeFile(m->path, &m->bytes)) return nullptr;
  uint32_t h = newEngineHandle();
  std::lock_guard<std::mutex> g(km().mu);
  km().modules.emplace(h, std::move(m));
  return (HANDLE)(uintptr_t)h;
}

// Each call gives the same address, the module's own buffer, which stays valid until
// EngFreeModule.
PLATAPI PVOID EngMapModule(HANDLE h, PULONG pSize) {
  std::lock_guard<std::mutex> g(km().mu);
  KmModule* m = moduleOf(h);
  if (!m) return nullptr;
  if (pSize) *pSize = (ULONG)m->bytes.size();
  // An empty file still maps to a valid address.
  static uint8_t empty[1];
  return m->bytes.empty() ? empty : m->bytes.data();
}

PLATAPI void EngFreeModule(HANDLE h) {
  HMODULE resources = nullptr;
  {
    std::lock_guard<std::mutex> g(km().mu);
    auto it = km().modules.find((uint32_t)(uintptr_t)h);
    if (it == km().modules.end()) return;
    // Taken out before the erase so that the library can be freed after the lock is released.
    resources = it->second->resources;
    km().modules.erase(it);
  }
  if (resources) FreeLibrary(resources);
}

PLATAPI PVOID EngFindResource(HANDLE h, int iName, int iType, PULONG pulSize) {
  HMODULE mod = nullptr;
  std::u16string path;
  {
    std::lock_guard<std::mutex> g(km().mu);
    KmModule* m = moduleOf(h);
    if (!m) return nullptr;
    if (m->triedResources) {
      mod = m->resources;
    } else {
      // A filled path is the signal below that a load is still needed. It cannot be empty, since
      // EngLoadModule refuses empty names.
      path = m->path;
    }
  }
  if (!path.empty()) {
    // Loaded outside the engine's lock: the loader takes its own.
    HMODULE loaded = LoadLibraryExW(path.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
    std::lock_guard<std::mutex> g(km().mu);
    // Looked up again because the module may have been freed while the lock was open.
    KmModule* m = moduleOf(h);
    if (!m) {
      if (loaded) FreeLibrary(loaded);
      return nullptr;
    }
    // Another thread finished its load first. This one's reference is dropped, so the module keeps
    // a single one for EngFreeModule to release.
    if (m->triedResources) {
      if (loaded) FreeLibrary(loaded);
    } else {
      m->triedResources = true;
      m->resources = loaded;
    }
    mod = m->resources;
  }
  if (!mod) return nullptr;
  HRSRC res = FindResourceW(mod, MAKEINTRESOURCEW(iName), MAKEINTRESOURCEW(iType));
  if (!res) return nullptr;
  HGLOBAL data = LoadResource(mod, res);
  void* p = data ? LockResource(data) : nullptr;
  if (p && pulSize) *pulSize = SizeofResource(mod, res);
  return p;
}

PLATAPI size_t plat_EngLiveModules(void) {
  std::lock_guard<std::mutex> g(km().mu);
  return km().modules.size();
}

// ---- code pages and arithmetic -------------------------------------------------------

PLATAPI void EngGetCurrentCodePage(PUSHORT OemCodePage, PUSHORT AnsiCodePage) {
  if (OemCodePage) *OemCodePage = (USHORT)GetOEMCP();
  if (AnsiCodePage) *AnsiCodePage = (USHORT)GetACP();
}

PLATAPI INT EngMultiByteToWideChar(UINT CodePage, LPWSTR WideCharString, INT BytesInWideCharString,
                                   LPSTR MultiByteString, INT BytesInMultiByteString) {
  if (!WideCharString || !MultiByteString || BytesInWideCharString < 0 || BytesInMultiByteString < 0)
    return -1;
  if (BytesInMultiByteString == 0) return 0;
  // Sizes are in bytes on both sides, while the API counts wide characters: a 10-byte buffer has
  // room for 5, and converting "abc" into it returns 6.
  int n = MultiByteToWideChar(CodePage, 0, MultiByteString, BytesInMultiByteString, WideCharString,
                              BytesInWideCharString / (INT)sizeof(WCHAR));
  return n > 0 ? n * (INT)sizeof(WCHAR) : -1;
}

PLATAPI INT EngWideCharToMultiByte(UINT CodePage, LPWSTR WideCharString, INT BytesInWideCharString,
                                   LPSTR MultiByteString, INT BytesInMultiByteString) {
  if (!WideCharString || !MultiByteString || BytesInWideCharString < 0 || BytesInMultiByteString < 0)
    return -1;
  // An odd trailing byte is dropped, so 7 bytes make 3 characters. Zero characters return early
  // because the API treats a zero length as an error.
  int chars = BytesInWideCharString / (INT)sizeof(WCHAR);
  if (chars == 0) return 0;
  int n = WideCharToMultiByte(CodePage, 0, WideCharString, chars, MultiByteString, BytesInMultiByteString,
                              nullptr, nullptr);
  return n > 0 ? n : -1;
}

PLATAPI INT EngMulDiv(INT a, INT b, INT c) {
  if (c == 0) return -1;
  // The product of two 32-bit values always fits in 64 bits, so only the quotient needs a range
  // check.
  int64_t p = (int64_t)a * b;
  // Round half away from zero.
  int64_t q = p / c, rem = p % c;
  // Rounds when twice the remainder reaches the divisor: 7*1/2 gives 3 remainder 1 and becomes 4,
  // while 10*1/3 stays 3. The sign comes from p and c because q may be 0: -1*1/2 becomes -1.
  if (rem != 0 && 2 * (rem < 0 ? -rem : rem) >= (c < 0 ? -(int64_t)c : (int64_t)c))
    q += ((p < 0) != (c < 0)) ? -1 : 1;
  if (q > INT_MAX || q < INT_MIN) return -1;
  return (INT)q;
}
