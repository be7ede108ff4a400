// Windows of the simulated desktop: existence, ancestry, instance and the
// reuse of destroyed handles.
#include <gtest/gtest.h>

#include "machine_fixture.h"
#include "plat/control.h"
#include "plat/win.h"

namespace {

class Window : public ombrtest::MachineTest {};

HINSTANCE inst(uintptr_t v) { return (HINSTANCE)v; }

TEST_F(Window, AncestryAndInstance) {
  HWND top = plat_CreateWindow(nullptr, inst(0x400000));
  HWND child = plat_CreateWindow(top, inst(0x10000000));
  HWND grandchild = plat_CreateWindow(child, inst(0x10000000));
  ASSERT_TRUE(top && child && grandchild);
  EXPECT_LE((uintptr_t)grandchild, 0xFFFFFFFFu);  // fits a 32-bit slot
  EXPECT_TRUE(IsWindow(grandchild));
  EXPECT_EQ(GetAncestor(grandchild, GA_ROOT), top);
  EXPECT_EQ(GetAncestor(grandchild, GA_ROOTOWNER), top);
  EXPECT_EQ(GetAncestor(grandchild, GA_PARENT), child);
  EXPECT_EQ(GetAncestor(top, GA_ROOT), top);
  EXPECT_EQ(GetAncestor(top, GA_PARENT), nullptr);
  // 7 is none of the GA_ values, so the answer is null rather than some default ancestor.
  EXPECT_EQ(GetAncestor(top, 7), nullptr);
  EXPECT_EQ(GetWindowLongW(top, GWL_HINSTANCE), 0x400000);
  EXPECT_EQ(GetWindowLongW(child, GWL_HINSTANCE), 0x10000000);
  // Zero could also be a stored value, so the last error is cleared first; the code read
  // afterwards can then only come from the failed call.
  SetLastError(0);
  EXPECT_EQ(GetWindowLongW(child, -4), 0);
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_PARAMETER);
  EXPECT_EQ(plat_CreateWindow((HWND)(uintptr_t)0x7777, inst(1)), nullptr);  // no such parent
}

TEST_F(Window, DestroyingTakesTheChildrenAndFreesTheHandle) {
  HWND top = plat_CreateWindow(nullptr, inst(0x400000));
  HWND child = plat_CreateWindow(top, inst(0x400000));
  HWND grandchild = plat_CreateWindow(child, inst(0x400000));
  // A second top-level window outside the destroyed tree: it has to survive, and it keeps its own
  // handle occupied when the lowest free one is handed out below.
  HWND other = plat_CreateWindow(nullptr, inst(0x500000));
  EXPECT_TRUE(plat_DestroyWindow(top));
  EXPECT_FALSE(plat_DestroyWindow(top));
  // Only the top window was destroyed directly, yet the handles of its descendants must be refused
  // as well.
  for (HWND gone : {top, child, grandchild}) {
    EXPECT_FALSE(IsWindow(gone));
    SetLastError(0);
    EXPECT_EQ(GetWindowLongW(gone, GWL_HINSTANCE), 0);
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_WINDOW_HANDLE);
    EXPECT_EQ(GetAncestor(gone, GA_ROOT), nullptr);
  }
  EXPECT_TRUE(IsWindow(other));
  // Another application gets the lowest free handle: the old top window's.
  HWND reused = plat_CreateWindow(nullptr, inst(0x600000));
  EXPECT_EQ(reused, top);
  // The handle value is the old one, so the instance, 0x600000 instead of 0x400000, shows that it
  // names the new window.
  EXPECT_EQ(GetWindowLongW(reused, GWL_HINSTANCE), 0x600000);
  plat_Reset();
  EXPECT_FALSE(IsWindow(other));
  EXPECT_FALSE(IsWindow(nullptr));
}

}  // namespace

TEST_F(Window, TheActiveWindowIsTheOneMadeActiveWhileItLives) {
  EXPECT_EQ(GetActiveWindow(), nullptr);
  HWND w = plat_CreateWindow(nullptr, nullptr);
  plat_SetActiveWindow(w);
  EXPECT_EQ(GetActiveWindow(), w);
  // Destroying the window is enough to clear the active one; nothing sets it back to null.
  plat_DestroyWindow(w);
  EXPECT_EQ(GetActiveWindow(), nullptr);
}
