#include "compress32.h"

#include "plat/memory.h"
#include "plat/module.h"

INT Compress_FreeCompress32(void* handle) {
  if (!handle) return 1;
  auto* state = static_cast<Compress32State*>(handle);
  const INT rc = state->release ? state->release(state->data) : 1;
  if (state->module) FreeLibrary(state->module);
  GlobalFree(static_cast<HGLOBAL>(handle));
  return rc;
}
