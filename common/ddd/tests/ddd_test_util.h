// Loading built images for the reader's tests.
#pragma once
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ddd/ddd.h"
#include "plat/control.h"

namespace dddtest {

inline std::u16string w(LPCWSTR s) { return s ? std::u16string(s) : std::u16string(); }

// A pair loaded from images in memory, the way ddd_OpenFile loads files.
struct Pair {
  DddFile primary{};
  DddFile companion{};
  WORD status = 0;
  explicit Pair(const std::vector<uint8_t>& p, const std::vector<uint8_t>& c = {}) {
    status = DFILE_OpenImageX(p.data(), (DWORD)p.size(), &primary, nullptr);
    if (status) return;
    primary.wFileNumber = DDD_FILE_PRIMARY;
    status = ddd_VersionCheck(&primary);
    companion.wFileNumber = DDD_FILE_COMPANION;
    if (status || c.empty()) return;
    status = DFILE_OpenImageX(c.data(), (DWORD)c.size(), &companion, &primary);
    if (status) return;
    companion.wFileNumber = DDD_FILE_COMPANION;
    status = ddd_VersionCheck(&companion);
  }
  ~Pair() { ddd_CloseFile(&primary, &companion); }
  Pair(const Pair&) = delete;
  Pair& operator=(const Pair&) = delete;
};

}  // namespace dddtest
