// The loader's table of modules, as the resource functions reach it.
#pragma once
#include <map>
#include <mutex>
#include <string>

#include "plat/types.h"
#include "resource_container.h"

namespace plat {

// The loader lock: held while the table is read or changed and while entry
// points run (they may load further modules, so it is recursive).
std::recursive_mutex& module_Lock();

// The resource container of a loaded module, or null when the handle names
// no loaded module or the module carries none. Call with module_Lock() held;
// the container lives as long as the module stays loaded.
const ResContainer* module_Resources(HMODULE module);

// The exports of a built-in system module by its lower-case file name
// ("compstui.dll", "kernel32.dll"); false for another name or one that a
// test made missing.
bool builtin_Exports(const std::string& file, std::map<std::string, void*>& exports);
void builtin_ResetForTests();

// Forgets fake modules and the entry-call log (plat_Reset).
void module_ResetForTests();

}  // namespace plat
