// Fuzzes the form-file name rules with names from the settings: any text is
// refused or completed into a name within MAX_PATH, never read or written
// past its end.
#include <cstdint>
#include <cstring>
#include <vector>

#include "job/page_store.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<WCHAR> name(size / 2 + 1, 0);
  std::memcpy(name.data(), data, (size / 2) * sizeof(WCHAR));
  JobState job;
  WCHAR out[MAX_PATH];
  _formFile_makeName(&job, name.data(), out, FALSE, FALSE);
  _formFile_makeName(&job, name.data(), out, TRUE, FALSE);
  return 0;
}
