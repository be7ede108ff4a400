// The loader's table of modules, as the resource functions reach it.
#pragma once
#include <mutex>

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

// Forgets fake modules and the entry-call log (plat_Reset).
void module_ResetForTests();

}  // namespace plat
