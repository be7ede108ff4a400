// Owners of the operating system's resources inside a function: a global
// memory block and a registry key go when their holder goes.
#pragma once

#include <memory>
#include <type_traits>

#include "plat/win.h"

struct GlobalFreeDeleter {
  void operator()(void* p) const {
    if (p) GlobalFree((HGLOBAL)p);
  }
};
// A block from GlobalAlloc (or any call that hands over such a block).
template <class T = BYTE>
using GlobalBlock = std::unique_ptr<T, GlobalFreeDeleter>;

struct RegKeyCloser {
  void operator()(HKEY key) const {
    if (key) RegCloseKey(key);
  }
};
using UniqueKey = std::unique_ptr<std::remove_pointer_t<HKEY>, RegKeyCloser>;
