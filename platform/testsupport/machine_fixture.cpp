#include "machine_fixture.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <vector>

#include "picture.h"
#include "plat/control.h"
#include "plat/win.h"

namespace ombrtest {

namespace {

// Roots this process made and has not removed yet. A test that ends its
// process early (a death test's child leaves through exit) never reaches
// TearDown; its root goes when the process exits.
struct Root {
  std::string path;
  pid_t owner;
};
std::mutex g_rootsMutex;
std::vector<Root>& liveRoots() {
  static auto* roots = new std::vector<Root>;
  return *roots;
}

void removeLiveRoots() {
  std::lock_guard lock(g_rootsMutex);
  for (const Root& r : liveRoots()) {
    // A forked child inherits the list; only the maker removes a root.
    std::error_code ec;
    if (r.owner == getpid()) std::filesystem::remove_all(r.path, ec);
  }
  liveRoots().clear();
}

}  // namespace

std::string buildDir() {
  if (const char* e = std::getenv("OMBR_BUILD_DIR"); e && *e) return e;
  return OMBR_BUILD_DIR;
}

void MachineTest::SetUp() {
  std::string tmpl = (std::filesystem::temp_directory_path() / "ombr-test-XXXXXX").string();
  ASSERT_NE(mkdtemp(tmpl.data()), nullptr) << tmpl;
  root_ = tmpl;
  {
    std::lock_guard lock(g_rootsMutex);
    static const bool registered = std::atexit(removeLiveRoots) == 0;
    (void)registered;
    liveRoots().push_back({root_, getpid()});
  }
  plat_Reset();
  plat_SetMachineRoot(root_.c_str());
  if (const auto* t = ::testing::UnitTest::GetInstance()->current_test_info())
    recordPictures(std::string(t->test_suite_name()) + "." + t->name());
}

void MachineTest::TearDown() {
  stopRecordingPictures();
  plat_Reset();
  std::error_code ec;
  std::filesystem::remove_all(root_, ec);
  std::lock_guard lock(g_rootsMutex);
  auto& roots = liveRoots();
  for (auto it = roots.begin(); it != roots.end(); ++it)
    if (it->path == root_) {
      roots.erase(it);
      break;
    }
}

bool installColourPrinter(void** printer, const std::string& hostDataFile) {
  const std::string ddd = hostDataFile.empty() ? buildDir() + "/share/ombrc35.ddd" : hostDataFile;
  const char* copies[] = {ddd.c_str(), nullptr};
  PlatPrinterSetup s{};
  s.name = "Printer";
  s.dataFile = "ombrc35.ddd";
  s.copyFiles = copies;
  if (!plat_InstallPrinter(&s)) return false;
  PRINTER_DEFAULTSW d{nullptr, nullptr, PRINTER_ALL_ACCESS};
  return OpenPrinterW((LPWSTR)u"Printer", (HANDLE*)printer, &d) != FALSE;
}

}  // namespace ombrtest
