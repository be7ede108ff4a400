// State of the simulated machine shared by the stand-in's modules.
#pragma once
#include <cstdint>
#include <deque>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "plat/control.h"
#include "plat/types.h"

namespace plat {

struct MachineState {
  std::string user = "user";
  bool admin = true;
  bool clockSet = false;
  int64_t clockMs = 0;  // milliseconds since 1970, UTC
  int32_t localOffsetMinutes = 0;
  int64_t clockStartMs = 0;  // tick count origin
  DWORD verMajor = 5, verMinor = 1, verBuild = 2600;
  WORD spMajor = 0;
  int country = 1, dateOrder = 0, measure = 1;
  UINT acp = 1252;
  // Spooler faults: countdowns to the failing call (0 = none).
  uint32_t printerWriteFaultIn = 0;
  int printerWriteFaultKind = 0;
  uint32_t printerWriteFaultShort = 0;
  DWORD printerWriteFaultError = 0;
  uint32_t printerDataFaultIn = 0;
  // File write fault: countdown to the failing WriteFile call and the bytes
  // it still writes.
  uint32_t fileWriteFaultIn = 0;
  uint32_t fileWriteFaultShort = 0;
  std::string computerName = "OMBR-PC";
  DWORD lcid = 0x0409;
  bool folderPathFails = false;
  std::u16string windowsDir;  // empty: C:\Windows
  std::u16string currentDir = u"C:\\";
  std::deque<int> messageBoxAnswers;  // scripted answers, first used first
  std::vector<PlatMessageBox> messageBoxLog;
};

MachineState& state();
std::mutex& stateMutex();

// True when the next allocation must fail (counts the allocation).
bool allocationShouldFail();

// Milliseconds since 1970 (UTC) by the simulated or the real clock.
int64_t nowMs();

}  // namespace plat
