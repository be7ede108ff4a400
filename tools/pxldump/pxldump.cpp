// pxldump FILE: a readable listing of a PCL XL job: the job-control header
// and tail lines as text ("| "), the stream header line ("= "), and one
// operator per line with its offset, attributes and embedded-data size.
// A malformed stream lists what was read, then the offset and the reason on
// standard error, and exits with 1.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "pxl_decoder.h"

namespace {

const char kUsage[] =
    "usage: pxldump FILE   list the PCL XL job in FILE\n"
    "       pxldump --help\n";

}  // namespace

// Exit status: 0 listed, 1 the file cannot be read or is malformed (the path
// and reason on standard error), 2 wrong usage.
int main(int argc, char** argv) {
  std::string file;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "--help" || a == "-h") {
      std::fputs(kUsage, stdout);
      return 0;
    }
    if ((a.size() > 1 && a[0] == '-') || !file.empty()) {
      std::fprintf(stderr, "pxldump: unexpected argument %s\n%s", a.c_str(), kUsage);
      return 2;
    }
    file = a;
  }
  if (file.empty()) {
    std::fputs(kUsage, stderr);
    return 2;
  }
  std::ifstream in(file, std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "pxldump: %s: %s\n", file.c_str(), std::strerror(errno));
    return 1;
  }
  std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  pxl::Result r = pxl::decode(bytes);
  std::fputs(pxl::listing(r.job).c_str(), stdout);
  if (!r.ok) {
    std::fprintf(stderr, "pxldump: %s: %s\n", file.c_str(), r.describe().c_str());
    return 1;
  }
  return 0;
}
