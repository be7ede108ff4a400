// The device-configuration library a model names in printer-info item 39 (an
// outside library of the printer's): a scripted device, registered as an
// in-process fake under the module name the device data gives. Tests set the
// answers by value name and index, make single steps fail, and read the log
// of calls (opens, attributes, selections, closes).
#pragma once
#include <algorithm>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "plat/control.h"
#include "plat/win.h"

namespace ombrtest {

namespace dvqfake {

struct Device {
  std::map<std::string, LONG> integers;  // by "name#index"
  std::map<std::string, DWORD> booleans;
  std::map<std::string, std::string> strings;
  bool openFails = false;
  bool selectFails = false;
  std::string refusedAttribute;  // SetAttribute of this name answers failure
  std::vector<std::string> log;
  int opens = 0, closes = 0;
  // The library path of the fake that answered (its registered name).
  std::string lastModule;
};

inline Device& device() {
  static Device d;
  return d;
}

inline std::string key(LPCSTR name, DWORD index) {
  return std::string(name ? name : "") + "#" + std::to_string(index);
}

inline HANDLE openWith(const char* module, LPCSTR name1, LPCSTR name2) {
  Device& d = device();
  d.lastModule = module;
  d.log.push_back(std::string("open ") + (name1 ? name1 : "") + " " + (name2 ? name2 : ""));
  if (d.openFails) return nullptr;
  ++d.opens;
  return (HANDLE)(INT_PTR)0x5150;
}
inline HANDLE WINAPI open(LPCSTR name1, LPCSTR name2, DWORD) { return openWith("ombrdvq.dll", name1, name2); }
inline HANDLE WINAPI openOther(LPCSTR name1, LPCSTR name2, DWORD) {
  return openWith("other.dll", name1, name2);
}

inline INT WINAPI setAttribute(HANDLE, LPCSTR name, LPVOID value) {
  Device& d = device();
  std::string n = name ? name : "";
  std::string shown;
  if (n == "_DEVARO_LangId" || n == "_DEVARO_Mode")
    shown = std::to_string(*(const DWORD*)value);
  else
    shown = value ? (const char*)value : "";
  d.log.push_back("attr " + n + "=" + shown);
  return n == d.refusedAttribute ? 1 : 0;
}

inline INT WINAPI selectDevice(HANDLE, HWND, LPCSTR port, LPCSTR model, LPCSTR selection) {
  Device& d = device();
  d.log.push_back(std::string("select ") + (port ? port : "") + "|" + (model ? model : "") + "|" +
                  (selection ? selection : ""));
  return d.selectFails ? 1 : 0;
}

inline INT WINAPI getBoolean(HANDLE, LPCSTR name, DWORD index, DWORD* out) {
  auto it = device().booleans.find(key(name, index));
  if (it == device().booleans.end()) return 1;
  *out = it->second;
  return 0;
}

inline INT WINAPI getInteger(HANDLE, LPCSTR name, DWORD index, LONG* out) {
  auto it = device().integers.find(key(name, index));
  if (it == device().integers.end()) return 1;
  *out = it->second;
  return 0;
}

inline INT WINAPI getUInteger(HANDLE, LPCSTR name, DWORD index, DWORD* out) {
  auto it = device().integers.find(key(name, index));
  if (it == device().integers.end()) return 1;
  *out = (DWORD)it->second;
  return 0;
}

// Writes at most the 256 bytes of the buffer: a longer answer arrives
// without its terminator, as a careless library would leave it.
inline INT WINAPI getString(HANDLE, LPCSTR name, DWORD index, LPSTR buffer) {
  auto it = device().strings.find(key(name, index));
  if (it == device().strings.end()) return 1;
  std::memcpy(buffer, it->second.c_str(), std::min<size_t>(it->second.size() + 1, 256));
  return 0;
}

inline INT WINAPI closeDevice(HANDLE) {
  device().log.push_back("close");
  ++device().closes;
  return 0;
}

}  // namespace dvqfake

// Registers the fake under `module` with a fresh device; `other` gives the
// second module's open entry (it records its own name as the module).
inline dvqfake::Device& registerDeviceConfigFake(const char* module = "ombrdvq.dll", bool other = false) {
  static const PlatFakeExport exports[] = {
      {"DEVARO_OpenDevice", (void*)dvqfake::open},
      {"DEVARO_SetAttribute", (void*)dvqfake::setAttribute},
      {"DEVARO_SelectDevice", (void*)dvqfake::selectDevice},
      {"DEVARO_GetValueBoolean", (void*)dvqfake::getBoolean},
      {"DEVARO_GetValueInteger", (void*)dvqfake::getInteger},
      {"DEVARO_GetValueUInteger", (void*)dvqfake::getUInteger},
      {"DEVARO_GetValueString", (void*)dvqfake::getString},
      {"DEVARO_CloseDevice", (void*)dvqfake::closeDevice},
  };
  PlatFakeExport table[sizeof exports / sizeof exports[0]];
  std::memcpy(table, exports, sizeof exports);
  if (other) table[0].function = (void*)dvqfake::openOther;
  plat_RegisterFakeModule(module, table, sizeof table / sizeof table[0]);
  dvqfake::device() = dvqfake::Device{};
  return dvqfake::device();
}

}  // namespace ombrtest
