// pxldump FILE: a readable listing of a PCL XL job: the job-control header
// and tail lines as text ("| "), the stream header line ("= "), and one
// operator per line with its offset, attributes and embedded-data size.
// A malformed stream lists what was read, then the offset and the reason on
// standard error, and exits with 1.
// pxldump --counts FILE...: how often each operator occurs in each job, one
// column per file and one row per operator in name order, a row whose counts
// differ marked with "*" (two jobs of one document side by side).
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "pxl_decoder.h"

namespace {

const char kUsage[] =
    "usage: pxldump FILE                list the PCL XL job in FILE\n"
    "       pxldump --counts FILE...    count each job's operators side by side\n"
    "       pxldump --help\n";

// Reads and decodes a job; false (the reason on standard error) when the
// file cannot be read. A malformed job is decoded as far as it goes.
bool load(const std::string& file, pxl::Result* r) {
  std::ifstream in(file, std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "pxldump: %s: %s\n", file.c_str(), std::strerror(errno));
    return false;
  }
  std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  *r = pxl::decode(bytes);
  return true;
}

int counts(const std::vector<std::string>& files) {
  std::map<std::string, std::vector<size_t>> table;
  bool ok = true;
  for (size_t i = 0; i < files.size(); ++i) {
    pxl::Result r;
    if (!load(files[i], &r)) return 1;
    for (const pxl::Operator& op : r.job.ops) {
      std::vector<size_t>& row = table[op.name];
      row.resize(files.size(), 0);
      ++row[i];
    }
    if (!r.ok) {
      std::fprintf(stderr, "pxldump: %s: %s\n", files[i].c_str(), r.describe().c_str());
      ok = false;
    }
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

// Exit status: 0 listed, 1 a file cannot be read or is malformed (the path
// and reason on standard error), 2 wrong usage.
int main(int argc, char** argv) {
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
    if ((a.size() > 1 && a[0] == '-') || (!count && !files.empty())) {
      std::fprintf(stderr, "pxldump: unexpected argument %s\n%s", a.c_str(), kUsage);
      return 2;
    }
    files.push_back(a);
  }
  if (files.empty()) {
    std::fputs(kUsage, stderr);
    return 2;
  }
  if (count) return counts(files);
  pxl::Result r;
  if (!load(files[0], &r)) return 1;
  std::fputs(pxl::listing(r.job).c_str(), stdout);
  if (!r.ok) {
    std::fprintf(stderr, "pxldump: %s: %s\n", files[0].c_str(), r.describe().c_str());
    return 1;
  }
  return 0;
}
