// pxldump FILE: a readable listing of a PCL XL job: the job-control header
// and tail lines as text ("| "), the stream header line ("= "), and one
// operator per line with its offset, attributes and embedded-data size.
// A malformed stream lists what was read, then the offset and the reason on
// standard error, and exits with 1.
#include <cstdio>
#include <fstream>
#include <iterator>
#include <vector>

#include "pxl_decoder.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: pxldump FILE\n");
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "pxldump: cannot open %s\n", argv[1]);
    return 2;
  }
  std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  pxl::Result r = pxl::decode(bytes);
  std::fputs(pxl::listing(r.job).c_str(), stdout);
  if (!r.ok) {
    std::fprintf(stderr, "pxldump: %s: %s\n", argv[1], r.describe().c_str());
    return 1;
  }
  return 0;
}
