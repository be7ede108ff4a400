// pxldump FILE: a readable listing of a PCL XL job: the job-control header
// and tail lines as text ("| "), the stream header line ("= "), and one
// operator per line with its offset, attributes and embedded-data size.
// Any protocol class a stream header may announce (1.1, 2.0, 2.1, 3.0) is
// read, each operator checked against it. The job is read front to back and
// each line printed as soon as it is read: a job of any length takes no more
// memory than its largest operator.
// Whatever is not a whole PCL XL job (a folder, an unreadable or empty file,
// a file without a PCL XL stream, a job cut short, a malformed stream) lists
// what was read, then names the file, the offset and the reason on standard
// error, and exits with 1.
// pxldump --counts FILE...: how often each operator occurs in each job, one
// column per file and one row per operator in name order, a row whose counts
// differ marked with "*" (two jobs of one document side by side).
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "pxl_decoder.h"
#include "toolio.h"

namespace {

const char kUsage[] =
    "usage: pxldump FILE                list the PCL XL job in FILE\n"
    "       pxldump --counts FILE...    count each job's operators side by side\n"
    "       pxldump --help\n"
    "Reads jobs of protocol class 1.1, 2.0, 2.1 and 3.0 (binary little-endian).\n"
    "Exit status: 0 a whole, well-formed job; 1 anything else (the file, offset\n"
    "and reason on standard error); 2 wrong usage.\n";

// A file read in pieces as the reader asks for them.
class FileSource : public pxl::Source {
 public:
  explicit FileSource(int fd) : fd_(fd) {}
  size_t read(uint8_t* to, size_t max) override {
    for (;;) {
      ssize_t n = ::read(fd_, to, max);
      if (n >= 0) return static_cast<size_t>(n);
      if (errno == EINTR) continue;
      failure = errno == EISDIR ? "it is a folder, not a file" : std::strerror(errno);
      return 0;
    }
  }

 private:
  int fd_;
};

// A message with the bytes of the job it quotes made visible.
std::string visible(const std::string& s) {
  std::string o;
  for (unsigned char c : s) {
    if (c < 0x20 || c >= 0x7F) {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02X", c);
      o += hex;
    } else {
      o += static_cast<char>(c);
    }
  }
  return o;
}

// Reads `file` into `sink`; false (the reason on standard error) when it
// cannot be read or is not a whole, well-formed job.
bool read(const std::string& file, pxl::Sink& sink) {
  int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    std::fprintf(stderr, "pxldump: %s: cannot be read: %s\n", file.c_str(), std::strerror(errno));
    return false;
  }
  struct stat st;
  if (::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
    ::close(fd);
    std::fprintf(stderr, "pxldump: %s: is a folder, not a file\n", file.c_str());
    return false;
  }
  FileSource source(fd);
  pxl::Options options;
  options.anyClass = true;
  options.needStream = true;
  options.keepData = false;
  const pxl::Result r = pxl::decodeStream(source, sink, options);
  ::close(fd);
  if (r.ok) return true;
  std::fflush(stdout);
  std::fprintf(stderr, "pxldump: %s: %s\n", file.c_str(), visible(r.describe()).c_str());
  return false;
}

// Prints every line as it is read.
class Print : public pxl::Sink {
 public:
  void line(const pxl::TextLine& l) override { put(pxl::listLine(l)); }
  void op(pxl::Operator&& o) override { put(pxl::listOperator(o)); }

 private:
  static void put(const std::string& s) {
    std::fwrite(s.data(), 1, s.size(), stdout);
    std::fputc('\n', stdout);
  }
};

// Counts each operator of one job into its column.
class Count : public pxl::Sink {
 public:
  Count(std::map<std::string, std::vector<size_t>>& table, size_t column, size_t columns)
      : table_(table), column_(column), columns_(columns) {}
  void line(const pxl::TextLine&) override {}
  void op(pxl::Operator&& o) override {
    std::vector<size_t>& row = table_[o.name];
    row.resize(columns_, 0);
    ++row[column_];
  }

 private:
  std::map<std::string, std::vector<size_t>>& table_;
  size_t column_, columns_;
};

int counts(const std::vector<std::string>& files) {
  std::map<std::string, std::vector<size_t>> table;
  bool ok = true;
  for (size_t i = 0; i < files.size(); ++i) {
    Count sink(table, i, files.size());
    ok &= read(files[i], sink);
  }
  std::printf("  %-22s", "operator");
  for (size_t i = 0; i < files.size(); ++i) std::printf(" %10s", ("job " + std::to_string(i + 1)).c_str());
  std::printf("\n");
  std::vector<size_t> totals(files.size(), 0);
  for (auto& [name, row] : table) {
    row.resize(files.size(), 0);
    bool differs = false;
    for (size_t i = 0; i < row.size(); ++i) {
      differs |= row[i] != row[0];
      totals[i] += row[i];
    }
    std::printf("%c %-22s", differs ? '*' : ' ', name.c_str());
    for (size_t n : row) std::printf(" %10zu", n);
    std::printf("\n");
  }
  std::printf("  %-22s", "all");
  for (size_t n : totals) std::printf(" %10zu", n);
  std::printf("\n");
  for (size_t i = 0; i < files.size(); ++i) std::printf("  job %zu: %s\n", i + 1, files[i].c_str());
  return ok ? 0 : 1;
}

}  // namespace

// Exit status: 0 listed, 1 a file cannot be read or is not a whole,
// well-formed job (the path and reason on standard error), 2 wrong usage.
int main(int argc, char** argv) {
  return toolio::runTool("pxldump", [&] {
    std::vector<std::string> files;
    bool count = false;
    for (int i = 1; i < argc; ++i) {
      std::string a = argv[i];
      if (a == "--help" || a == "-h") {
        std::fputs(kUsage, stdout);
        return 0;
      }
      if (a == "--counts" && !count && files.empty()) {
        count = true;
        continue;
      }
      if (a.size() > 1 && a[0] == '-') return toolio::usageError("pxldump", "unknown option " + a);
      if (!count && !files.empty())
        return toolio::usageError("pxldump", "one FILE only (--counts takes several)");
      files.push_back(a);
    }
    if (files.empty())
      return toolio::usageError("pxldump", count ? "--counts needs a FILE" : "a FILE is expected");
    if (count) return counts(files);
    Print sink;
    return read(files[0], sink) ? 0 : 1;
  });
}
