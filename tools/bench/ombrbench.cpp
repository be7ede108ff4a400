// ombrbench: the print path's speed, size and memory against a PostScript
// interpreter's PCL XL colour device on the same document (benchdoc.h).
//
//   ombrbench [--build DIR] [--source DIR] [--work DIR] [--runs N] [--pages N[,N...]]
//
// For each page count (default 20 and 200) it prints the benchmark document
// with ombrprint (the sample colour model with its default settings, JPEG
// image compression, 600 dpi; the whole process, with a machine root made
// once beforehand) and with `gs -dNOPAUSE -dBATCH -sDEVICE=pxlcolor -r600`,
// each N times (default 5) in turn, and reports the median wall time, the
// peak resident memory (the child's own, from wait4) and the output bytes of
// each, with the ratios (ombrprint / peer) in one table. The same runs with 3
// collated copies use a variant of the colour model that collates in the
// driver (no hard disk, driver copies on), so that the pages are stored and
// written three times; the peer gets -dNumCopies=3. Every job ombrprint
// writes is read back with pxldump and its pages counted.
//
// The benchmark is a report, not a test: it never fails on a figure. Exit
// status: 0 done, 1 a run failed (its log named), 2 wrong usage.
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "benchdoc.h"
#include "toolio.h"

namespace fs = std::filesystem;

namespace {

const char kUsage[] =
    "usage: ombrbench [--build DIR] [--source DIR] [--work DIR] [--runs N] [--pages N[,N...]]\n"
    "Prints the benchmark document with ombrprint and with gs (pxlcolor, 600 dpi)\n"
    "for each page count (default 20,200), plain and with 3 collated copies, N\n"
    "runs each (default 5), and reports median time, peak memory and bytes.\n";

struct Usage : std::runtime_error {
  using std::runtime_error::runtime_error;
};
struct Failed : std::runtime_error {
  using std::runtime_error::runtime_error;
};

struct Options {
  std::string build = OMBR_BUILD_DIR;
  std::string source = OMBR_SOURCE_DIR;
  std::string work;
  int runs = 5;
  std::vector<int> pages{20, 200};
};

Options parse(int argc, char** argv) {
  Options o;
  auto value = [&](int& i) -> std::string {
    if (i + 1 >= argc) throw Usage(std::string(argv[i]) + " needs a value");
    return argv[++i];
  };
  auto count = [](const std::string& s, const char* what, long lo, long hi) {
    char* end = nullptr;
    const long n = std::strtol(s.c_str(), &end, 10);
    if (s.empty() || *end || n < lo || n > hi)
      throw Usage(std::string(what) + " " + s + ": " + std::to_string(lo) + " to " + std::to_string(hi));
    return (int)n;
  };
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--build") {
      o.build = value(i);
    } else if (a == "--source") {
      o.source = value(i);
    } else if (a == "--work") {
      o.work = value(i);
    } else if (a == "--runs") {
      o.runs = count(value(i), "--runs", 1, 100);
    } else if (a == "--pages") {
      o.pages.clear();
      std::stringstream list(value(i));
      for (std::string n; std::getline(list, n, ',');) o.pages.push_back(count(n, "--pages", 1, 1000));
      if (o.pages.empty()) throw Usage("--pages: a list of page counts is expected");
    } else {
      throw Usage(a.size() > 1 && a[0] == '-' ? "unknown option " + a : "unexpected argument " + a);
    }
  }
  if (o.work.empty()) o.work = o.build + "/bench";
  return o;
}

void writeFile(const fs::path& path, std::string_view bytes) {
  if (std::string e = toolio::writeOutputs({{path, bytes}}); !e.empty()) throw Failed(e);
}

std::string readText(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// A program in the search path, or "".
std::string inPath(const std::string& name) {
  const char* path = std::getenv("PATH");
  std::stringstream dirs(path ? path : "");
  for (std::string d; std::getline(dirs, d, ':');) {
    const std::string f = (d.empty() ? "." : d) + "/" + name;
    if (::access(f.c_str(), X_OK) == 0) return f;
  }
  return {};
}

struct Sample {
  double seconds = 0;
  long peakKb = 0;
  uint64_t bytes = 0;
};

// Runs `args` with standard output and error into `log`; the wall time from
// the start to the end of the process and its own peak resident memory.
Sample runOnce(const std::vector<std::string>& args, const fs::path& output, const fs::path& log) {
  std::error_code ec;
  fs::remove(output, ec);
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  const int out = ::open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (out < 0) throw Failed(log.string() + ": cannot be written");
  const auto start = std::chrono::steady_clock::now();
  const pid_t pid = ::fork();
  if (pid < 0) {
    ::close(out);
    throw Failed(std::string("cannot start ") + args[0] + ": " + std::strerror(errno));
  }
  if (pid == 0) {
    const int in = ::open("/dev/null", O_RDONLY);
    if (in >= 0) ::dup2(in, 0);
    ::dup2(out, 1);
    ::dup2(out, 2);
    ::execv(argv[0], argv.data());
    std::fprintf(stderr, "cannot run %s: %s\n", argv[0], std::strerror(errno));
    ::_exit(127);
  }
  ::close(out);
  int status = 0;
  struct rusage ru {};
  while (::wait4(pid, &status, 0, &ru) < 0)
    if (errno != EINTR) throw Failed(std::string("waiting for ") + args[0] + ": " + std::strerror(errno));
  Sample s;
  s.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  s.peakKb = ru.ru_maxrss;
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
    throw Failed(args[0] + " failed (status " + std::to_string(status) + "); see " + log.string());
  s.bytes = fs::file_size(output, ec);
  if (ec) throw Failed(args[0] + " wrote no " + output.string() + "; see " + log.string());
  return s;
}

Sample median(std::vector<Sample> v) {
  auto mid = [&](auto key) {
    std::vector<double> x;
    for (const Sample& s : v) x.push_back(key(s));
    std::sort(x.begin(), x.end());
    const size_t n = x.size();
    return n % 2 ? x[n / 2] : (x[n / 2 - 1] + x[n / 2]) / 2;
  };
  Sample m;
  m.seconds = mid([](const Sample& s) { return s.seconds; });
  m.peakKb = (long)mid([](const Sample& s) { return (double)s.peakKb; });
  m.bytes = (uint64_t)mid([](const Sample& s) { return (double)s.bytes; });
  return m;
}

// The sample colour model changed to collate copies in the driver: driver
// copies on (item 26's bits 0x30000) and no hard disk, whose printer would
// collate the copies itself.
std::string collatingModel(const std::string& model) {
  std::string s = model;
  auto replaceOnce = [&](const std::string& from, const std::string& to, size_t at) {
    const size_t p = s.find(from, at);
    if (p == std::string::npos) throw Failed("the colour model no longer holds \"" + from + "\"");
    s.replace(p, from.size(), to);
  };
  replaceOnce("flags: 0x40400 ", "flags: 0x70400 ", 0);
  const size_t disk = s.find("- setting: opt_hard_disk");
  if (disk == std::string::npos) throw Failed("the colour model has no hard disk option");
  replaceOnce("default: Installed", "default: Not installed", disk);
  return s;
}

struct Case {
  std::string name;
  int pages = 0;
  int copies = 1;
  Sample ours, peer;
  int pagesRead = 0;
  bool jpeg = false;
};

std::string megabytes(double kb) {
  char b[32];
  std::snprintf(b, sizeof b, "%.1f MB", kb / 1024);
  return b;
}

int run(int argc, char** argv) {
  for (int i = 1; i < argc; ++i)
    if (std::string(argv[i]) == "--help" || std::string(argv[i]) == "-h") {
      std::fputs(kUsage, stdout);
      return 0;
    }
  Options o;
  try {
    o = parse(argc, argv);
  } catch (const Usage& e) {
    return toolio::usageError("ombrbench", e.what());
  }
  try {
    std::error_code ec;
    const fs::path build = fs::absolute(o.build, ec);
    const std::string ombrprint = (build / "bin/ombrprint").string(),
                      pxldump = (build / "bin/pxldump").string(), dddc = (build / "bin/dddc").string();
    for (const std::string& p : {ombrprint, pxldump, dddc})
      if (::access(p.c_str(), X_OK) != 0) throw Failed(p + ": not built");
    const std::string gs = inPath("gs");
    if (gs.empty()) throw Failed("gs is not installed (scripts/deps.sh bench installs it)");
    const fs::path work = fs::absolute(o.work, ec);
    fs::create_directories(work / "logs", ec);
    if (ec) throw Failed(work.string() + ": cannot be made");

    // The document in both forms, the photo once.
    const std::vector<uint8_t> rgb = ombrbench::benchPhoto();
    const std::vector<uint8_t> bmp = ombrbench::photoBmp(rgb);
    writeFile(work / "bench.bmp", std::string_view((const char*)bmp.data(), bmp.size()));
    const double margin = 4.2 / 25.4 * 72;  // the colour model's border, 4.2 mm
    for (int n : o.pages) {
      writeFile(work / ("bench-" + std::to_string(n) + ".yaml"), ombrbench::script(n, "bench.bmp", margin));
      writeFile(work / ("bench-" + std::to_string(n) + ".ps"), ombrbench::postScript(n, rgb));
    }

    // The collating variant: the colour model compiled anew beside links to
    // the build's own libraries, tools and data files.
    const fs::path variant = work / "collating-build";
    fs::remove_all(variant, ec);
    fs::create_directories(variant / "share", ec);
    fs::create_symlink(build / "lib", variant / "lib", ec);
    fs::create_symlink(build / "bin", variant / "bin", ec);
    for (const auto& e : fs::directory_iterator(build / "share", ec))
      if (e.path().filename() != "ombrc35.ddd")
        fs::create_symlink(e.path(), variant / "share" / e.path().filename(), ec);
    const std::string model = readText(fs::path(o.source) / "models/ombrc35.yaml");
    if (model.empty()) throw Failed(o.source + "/models/ombrc35.yaml cannot be read");
    writeFile(work / "ombrc35-collating.yaml", collatingModel(model));
    runOnce({dddc, (work / "ombrc35-collating.yaml").string(), "-o", (variant / "share").string()},
            variant / "share/ombrc35.ddd", work / "logs/dddc.log");

    // The machine roots, made once: the printer installed by a first job.
    const fs::path root = work / "root", rootCollating = work / "root-collating";
    fs::remove_all(root, ec);
    fs::remove_all(rootCollating, ec);
    const std::string first = (work / ("bench-" + std::to_string(o.pages[0]) + ".yaml")).string();
    runOnce({ombrprint, "--build", build.string(), "--root", root.string(), "-o",
             (work / "ours.prn").string(), first},
            work / "ours.prn", work / "logs/prepare.log");
    runOnce({ombrprint, "--build", variant.string(), "--root", rootCollating.string(), "-o",
             (work / "ours.prn").string(), first},
            work / "ours.prn", work / "logs/prepare-collating.log");

    std::vector<Case> cases;
    for (int copies : {1, 3})
      for (int n : o.pages) {
        Case c;
        c.pages = n;
        c.copies = copies;
        c.name = std::to_string(n) + " pages" + (copies > 1 ? ", 3 copies collated" : "");
        cases.push_back(c);
      }
    for (Case& c : cases) {
      const std::string stem = "bench-" + std::to_string(c.pages);
      const fs::path ours = work / "ours.prn", peer = work / "peer.pxl";
      std::vector<std::string> a = {ombrprint,
                                    "--build",
                                    (c.copies > 1 ? variant : build).string(),
                                    "--root",
                                    (c.copies > 1 ? rootCollating : root).string(),
                                    "--set",
                                    "330=2",  // image compression JPEG (the default)
                                    "-o",
                                    ours.string()};
      std::vector<std::string> b = {gs, "-dNOPAUSE", "-dBATCH", "-sDEVICE=pxlcolor", "-r600"};
      if (c.copies > 1) {
        a.insert(a.end(), {"--set", "12=" + std::to_string(c.copies), "--set", "18=1"});
        b.push_back("-dNumCopies=" + std::to_string(c.copies));
      }
      a.push_back((work / (stem + ".yaml")).string());
      b.insert(b.end(), {"-sOutputFile=" + peer.string(), (work / (stem + ".ps")).string()});
      std::fprintf(stderr, "ombrbench: %s, %d runs each ...\n", c.name.c_str(), o.runs);
      std::vector<Sample> os, ps;
      for (int r = 0; r < o.runs; ++r) {
        os.push_back(runOnce(a, ours, work / "logs/ours.log"));
        ps.push_back(runOnce(b, peer, work / "logs/peer.log"));
      }
      c.ours = median(os);
      c.peer = median(ps);
      // The last job read back by the strict reader.
      runOnce({pxldump, ours.string()}, work / "logs/pxldump.txt", work / "logs/pxldump.txt");
      const std::string listing = readText(work / "logs/pxldump.txt");
      for (size_t at = 0; (at = listing.find(" BeginPage ", at)) != std::string::npos; ++at) ++c.pagesRead;
      c.jpeg = listing.find("CompressMode=ubyte(2)") != std::string::npos;
      if (c.pagesRead != c.pages * c.copies)
        throw Failed(c.name + ": pxldump read " + std::to_string(c.pagesRead) + " pages");
    }

    const std::time_t now = std::time(nullptr);
    char date[32];
    std::strftime(date, sizeof date, "%Y-%m-%d %H:%M UTC", std::gmtime(&now));
    std::printf(
        "The benchmark document (A4, 600 dpi; text, rectangles, ellipse, dashed line, 1200 x 800 photo)\n");
    std::printf("ombr: ombrprint, colour model, JPEG images; peer: gs -sDEVICE=pxlcolor -r600 (%s)\n",
                gs.c_str());
    std::printf("median of %d runs; %u cores; %s\n\n", o.runs, std::thread::hardware_concurrency(), date);
    std::printf("| %-28s | %9s | %9s | %5s | %11s | %11s | %5s | %9s | %9s | %5s |\n", "case", "ombr time",
                "peer time", "ratio", "ombr bytes", "peer bytes", "ratio", "ombr peak", "peer peak", "ratio");
    std::printf("|%s|%s|%s|%s|%s|%s|%s|%s|%s|%s|\n", std::string(30, '-').c_str(),
                std::string(11, '-').c_str(), std::string(11, '-').c_str(), std::string(7, '-').c_str(),
                std::string(13, '-').c_str(), std::string(13, '-').c_str(), std::string(7, '-').c_str(),
                std::string(11, '-').c_str(), std::string(11, '-').c_str(), std::string(7, '-').c_str());
    for (const Case& c : cases)
      std::printf("| %-28s | %7.3f s | %7.3f s | %5.2f | %11llu | %11llu | %5.3f | %9s | %9s | %5.2f |\n",
                  c.name.c_str(), c.ours.seconds, c.peer.seconds, c.ours.seconds / c.peer.seconds,
                  (unsigned long long)c.ours.bytes, (unsigned long long)c.peer.bytes,
                  (double)c.ours.bytes / (double)c.peer.bytes, megabytes((double)c.ours.peakKb).c_str(),
                  megabytes((double)c.peer.peakKb).c_str(), (double)c.ours.peakKb / (double)c.peer.peakKb);
    std::printf("\nEvery ombr job read back by pxldump:");
    for (const Case& c : cases) std::printf(" %d pages%s", c.pagesRead, c.jpeg ? " (JPEG)" : "");
    std::printf(".\n");
    // Growth of ombr's peak memory from the fewest to the most pages.
    if (o.pages.size() > 1) {
      const auto [lo, hi] = std::minmax_element(o.pages.begin(), o.pages.end());
      for (int copies : {1, 3}) {
        const Case *a = nullptr, *b = nullptr;
        for (const Case& c : cases)
          if (c.copies == copies) {
            if (c.pages == *lo) a = &c;
            if (c.pages == *hi) b = &c;
          }
        if (a && b)
          std::printf("ombr peak memory, %d pages / %d pages%s: %.2f (goal at most 1.2)\n", *hi, *lo,
                      copies > 1 ? ", 3 copies collated" : "",
                      (double)b->ours.peakKb / (double)a->ours.peakKb);
      }
    }
    std::printf("Goals: time ratio at most 1.0, bytes ratio at most 0.1.\n");
    return 0;
  } catch (const Failed& e) {
    std::fprintf(stderr, "ombrbench: %s\n", e.what());
    return 1;
  }
}

}  // namespace

int main(int argc, char** argv) {
  return toolio::runTool("ombrbench", [&] { return run(argc, argv); });
}
