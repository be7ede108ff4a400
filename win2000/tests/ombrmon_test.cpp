// libombrmon.so on its own: loaded with dlopen, reached only through its two
// exported entry points, it must answer the accessor's whole contract.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <set>
#include <string>

#include "machine_fixture.h"
#include "settings/testsupport/accessor_cases.h"

namespace {

void* openOmbrmon() {
  static void* handle = [] {
    const std::string path = ombrtest::buildDir() + "/lib/libombrmon.so";
    return dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  }();
  return handle;
}

ombrtest::AccessorEntry exported() {
  void* h = openOmbrmon();
  if (!h) return {nullptr, nullptr};
  return {reinterpret_cast<PFN_dma_GetValue>(dlsym(h, "dma_GetValue")),
          reinterpret_cast<PFN_dma_SetValue>(dlsym(h, "dma_SetValue"))};
}

}  // namespace

TEST(Ombrmon, ExportsExactlyTheTwoEntryPoints) {
  void* h = openOmbrmon();
  ASSERT_NE(h, nullptr) << dlerror();
  EXPECT_NE(dlsym(h, "dma_GetValue"), nullptr);
  EXPECT_NE(dlsym(h, "dma_SetValue"), nullptr);
  // Every defined dynamic symbol of the library.
  const std::string cmd = "nm -D --defined-only " + ombrtest::buildDir() + "/lib/libombrmon.so";
  FILE* nm = popen(cmd.c_str(), "r");
  ASSERT_NE(nm, nullptr);
  std::set<std::string> functions;
  char line[512];
  while (fgets(line, sizeof line, nm)) {
    char kind = 0;
    char name[400] = {};
    if (sscanf(line, "%*s %c %399s", &kind, name) == 2 && (kind == 'T' || kind == 'D' || kind == 'B' ||
                                                           kind == 'R' || kind == 'W')) {
      functions.insert(name);
    }
  }
  EXPECT_EQ(pclose(nm), 0);
  EXPECT_EQ(functions, (std::set<std::string>{"dma_GetValue", "dma_SetValue"}));
}

using ombrtest::AccessorCases;
INSTANTIATE_TEST_SUITE_P(Exported, AccessorCases, ::testing::Values(exported()));
