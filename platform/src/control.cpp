/*
 * Holds the settings of the simulated machine and the switches with which a test changes them:
 * user, clock, system version, locale, code page and a planned allocation failure. The settings
 * live in one MachineState, reached through state() and guarded by stateMutex(); the allocation
 * counters are atomics and the machine root has its own lock. Windows paths are mapped to
 * lower-case host paths below that root. plat_Reset() restores the defaults and then resets the
 * other modules in turn, but keeps the machine root.
 */
#include "plat/control.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <mutex>

#include "fonttable.h"
#include "module_table.h"
#include "state.h"
#include "strutil.h"
#include "wnd.h"

namespace plat {

// Allocated once and never freed, so it can still be used while static objects are being
// destroyed. The reference comes back unlocked; take stateMutex() before using it.
MachineState& state() {
  static MachineState* s = new MachineState;
  return *s;
}

std::mutex& stateMutex() {
  static std::mutex* m = new std::mutex;
  return *m;
}

namespace {
std::atomic<uint64_t> g_allocs{0};
std::atomic<uint64_t> g_failAt{0};  // allocation number that fails, 0 = none
std::string g_root;
std::mutex g_rootMu;
}  // namespace

// Counts each call and fails just one: reaching the planned number disarms the plan, so later
// calls succeed again.
bool allocationShouldFail() {
  uint64_t n = ++g_allocs;
  uint64_t at = g_failAt.load();
  if (at && n == at) {
    g_failAt = 0;
    return true;
  }
  return false;
}

// A set clock stands still between calls and moves only through plat_AdvanceClockMs() or another
// plat_SetClock().
int64_t nowMs() {
  auto& s = state();
  std::lock_guard lk(stateMutex());
  if (s.clockSet) return s.clockMs;
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

}  // namespace plat

using plat::state;
using plat::stateMutex;

// Null or an empty path forgets the root, so the next plat_GetMachineRoot() chooses one afresh.
void plat_SetMachineRoot(const char* hostPath) {
  std::lock_guard lk(plat::g_rootMu);
  plat::g_root = hostPath ? hostPath : "";
  if (!plat::g_root.empty()) std::filesystem::create_directories(plat::g_root);
}

// An unset root comes from OMBR_MACHINE_ROOT or else from a new temporary folder, and is then
// kept. The pointer refers to g_root's own text, so a later plat_SetMachineRoot() can invalidate
// it.
const char* plat_GetMachineRoot(void) {
  std::lock_guard lk(plat::g_rootMu);
  if (plat::g_root.empty()) {
    if (const char* e = std::getenv("OMBR_MACHINE_ROOT"); e && *e) {
      plat::g_root = e;
    } else {
      char tmpl[] = "/tmp/ombr-machine-XXXXXX";
      if (char* d = mkdtemp(tmpl)) plat::g_root = d;
    }
    std::filesystem::create_directories(plat::g_root);
  }
  return plat::g_root.c_str();
}

// Maps a drive path into the machine root: "C:\Win\..\Temp" becomes "<root>/c/temp". Null,
// relative and network paths give an empty string.
std::string plat_HostPath(const char* p) {
  if (!p) return {};
  std::string s(p);
  std::replace(s.begin(), s.end(), '/', '\\');
  // "\\?\C:\..." names the same file as "C:\...".
  if (s.rfind("\\\\?\\", 0) == 0) s = s.substr(4);
  if (s.size() < 2 || s[1] != ':' || !std::isalpha((unsigned char)s[0])) return {};
  std::string out = plat_GetMachineRoot();
  out += '/';
  out += (char)std::tolower((unsigned char)s[0]);
  // Windows names are case-insensitive: the machine root keeps them in lower case.
  std::string rest = s.substr(2);
  std::string comp;
  auto flush = [&]() {
    if (comp.empty() || comp == ".") {
    } else if (comp == "..") {
      // Never climb above the drive folder.
      auto drive = plat_GetMachineRoot() + std::string("/") + (char)std::tolower((unsigned char)s[0]);
      // `out` is longer than the drive folder only when a component can be removed, so
      // "C:\..\..\x" still ends as "<root>/c/x".
      if (out.size() > drive.size()) out.erase(out.rfind('/'));
    } else {
      out += '/';
      for (char c : comp) out += (char)std::tolower((unsigned char)c);
    }
    comp.clear();
  };
  for (char c : rest) {
    if (c == '\\')
      flush();
    else
      comp += c;
  }
  // The last component has no backslash after it, so it is added here.
  flush();
  return out;
}

std::string plat_HostPath(const WCHAR* p) {
  return p ? plat_HostPath(plat::toUtf8(p).c_str()) : std::string();
}

void plat_SetUser(const char* userName) {
  std::lock_guard lk(stateMutex());
  state().user = userName ? userName : "";
}

void plat_SetAdministrator(BOOL isAdmin) {
  std::lock_guard lk(stateMutex());
  state().admin = isAdmin != 0;
}

BOOL plat_IsAdministrator(void) {
  std::lock_guard lk(stateMutex());
  return state().admin ? TRUE : FALSE;
}

void plat_SetClock(int64_t unixSeconds, int32_t localOffsetMinutes) {
  std::lock_guard lk(stateMutex());
  auto& s = state();
  s.clockSet = true;
  s.clockMs = unixSeconds * 1000;
  s.clockStartMs = s.clockMs;
  s.localOffsetMinutes = localOffsetMinutes;
}

// Moves only the set clock; nowMs() ignores the value while the real clock is in use.
void plat_AdvanceClockMs(uint32_t ms) {
  std::lock_guard lk(stateMutex());
  state().clockMs += ms;
}

void plat_UseRealClock(void) {
  std::lock_guard lk(stateMutex());
  state().clockSet = false;
}

void plat_SetVersion(DWORD major, DWORD minor, DWORD build, WORD servicePackMajor) {
  std::lock_guard lk(stateMutex());
  auto& s = state();
  s.verMajor = major;
  s.verMinor = minor;
  s.verBuild = build;
  s.spMajor = servicePackMajor;
}

void plat_SetLocale(int country, int dateOrder, int measure) {
  std::lock_guard lk(stateMutex());
  auto& s = state();
  s.country = country;
  s.dateOrder = dateOrder;
  s.measure = measure;
}

void plat_SetAnsiCodePage(UINT codePage) {
  std::lock_guard lk(stateMutex());
  state().acp = codePage;
}

// Counts from now: with 10 allocations made, n = 3 plans number 13, the third from here. 0 cancels
// the plan.
void plat_FailAllocationAfter(uint32_t n) { plat::g_failAt = n ? plat::g_allocs.load() + n : 0; }

uint64_t plat_AllocationsSoFar(void) { return plat::g_allocs.load(); }

// The state lock is released before the module resets run. The allocation count is not reset.
void plat_Reset(void) {
  {
    std::lock_guard lk(stateMutex());
    state() = plat::MachineState{};
  }
  plat::g_failAt = 0;
  plat::module_ResetForTests();
  plat::wnd_ResetForTests();
  plat::dialog_ResetForTests();
  plat::propsheet_ResetForTests();
  plat::commdlg_ResetForTests();
  plat::builtin_ResetForTests();
  plat::font_ResetForTests();
}
