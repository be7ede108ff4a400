// The resolution reduction's memory in the user-mode build (image_geom.h).
#include <cstdlib>

#include "image_geom.h"

void* ResoConv_AllocMem(uint64_t size) {
  if (size == 0 || size > SIZE_MAX) return nullptr;
  return std::calloc(static_cast<size_t>(size), 1);
}

void ResoConv_FreeMem(void* p) { std::free(p); }
