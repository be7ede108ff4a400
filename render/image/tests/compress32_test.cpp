// Releasing a compression state of the outside compression library.
#include "compress32.h"

#include <gtest/gtest.h>

#include "machine_fixture.h"
#include "plat/control.h"
#include "plat/memory.h"
#include "plat/module.h"

namespace {

int g_released = 0;
LPVOID g_releasedData = nullptr;

INT WINAPI countingRelease(LPVOID data) {
  ++g_released;
  g_releasedData = data;
  return 7;
}

using Compress32Test = ombrtest::MachineTest;

TEST_F(Compress32Test, AnEmptyHandleAnswersOne) { EXPECT_EQ(Compress_FreeCompress32(nullptr), 1); }

TEST_F(Compress32Test, ReleaseRunsTheEntryThenFreesTheLibraryAndTheHandle) {
  const PlatFakeExport exports[] = {{"Release", reinterpret_cast<void*>(&countingRelease)}};
  ASSERT_TRUE(plat_RegisterFakeModule("cmp32lib.dll", exports, 1));
  HMODULE module = LoadLibraryW(reinterpret_cast<LPCWSTR>(u"cmp32lib.dll"));
  ASSERT_NE(module, nullptr);
  ASSERT_EQ(LoadLibraryW(reinterpret_cast<LPCWSTR>(u"cmp32lib.dll")), module);
  ASSERT_EQ(plat_ModuleRefCount(module), 2u);

  auto* state = static_cast<Compress32State*>(GlobalAlloc(GPTR, sizeof(Compress32State)));
  ASSERT_NE(state, nullptr);
  int data = 0;
  state->release = &countingRelease;
  state->data = &data;
  state->module = module;
  g_released = 0;
  EXPECT_EQ(Compress_FreeCompress32(state), 7);
  EXPECT_EQ(g_released, 1);
  EXPECT_EQ(g_releasedData, &data);
  // One reference was the state's: the other load still holds the library.
  EXPECT_EQ(plat_ModuleRefCount(module), 1u);
  FreeLibrary(module);
}

TEST_F(Compress32Test, AStateWithoutEntryOrLibraryIsStillFreed) {
  auto* state = static_cast<Compress32State*>(GlobalAlloc(GPTR, sizeof(Compress32State)));
  ASSERT_NE(state, nullptr);
  EXPECT_EQ(Compress_FreeCompress32(state), 1);
}

}  // namespace
