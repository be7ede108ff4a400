// The stand-in's table of kernel-style handles. Every kind of object that
// CloseHandle must close (files, searches, mappings, and whatever other parts
// of the stand-in add) derives from HandleObject and is entered here; the
// handle value is a small number that fits in 32 bits.
#pragma once
#include <cstddef>
#include <memory>

#include "plat/types.h"

namespace plat {

class HandleObject {
 public:
  virtual ~HandleObject() = default;
  // Runs once, when CloseHandle releases the handle; false makes CloseHandle
  // report failure (the handle is released all the same).
  virtual bool onClose() { return true; }
};

// Enters an object; nullptr when the table is full.
HANDLE handleAdd(std::shared_ptr<HandleObject> obj);
// The object behind a handle, or nullptr for an unknown handle.
std::shared_ptr<HandleObject> handleGet(HANDLE h);
template <class T>
std::shared_ptr<T> handleGetAs(HANDLE h) {
  return std::dynamic_pointer_cast<T>(handleGet(h));
}
// Removes the handle and runs the object's onClose. False (last error
// ERROR_INVALID_HANDLE) for an unknown handle.
bool handleClose(HANDLE h);
size_t handleCount();

}  // namespace plat
