// Output and error handling shared by the command-line tools.
//
// Outputs are never written in place: each goes to a new temporary file in
// its target's folder, every write, the flush to disk and the close are
// checked, and only then is the temporary file renamed over the target. A
// target that exists and is not a regular file (a folder, a device node, a
// FIFO, a symbolic link) is refused before anything is written. Several
// outputs given together (a primary file and its companion) are replaced
// together or not at all; on any failure no temporary file is left behind.
#pragma once

#include <cstdint>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <iostream>
#include <string>
#include <string_view>
#include <vector>

namespace toolio {

struct Output {
  std::filesystem::path path;
  std::string_view bytes;
};

// Writes every output, or none of them. Answers "" when done, else a
// message naming the path and the reason.
std::string writeOutputs(const std::vector<Output>& outputs);

// Writes `path` with the contents of the file `from`, copied in pieces so
// that a large output is never held whole, under the same rules.
std::string copyToOutput(const std::filesystem::path& path, const std::filesystem::path& from);
// Several such copies, paths[i] from froms[i], all written or none.
std::string copyToOutputs(const std::vector<std::filesystem::path>& paths,
                          const std::vector<std::filesystem::path>& froms);

// Reads a regular file whole. Answers "" when done, else a message naming
// the path and the reason (a folder or other non-regular file is refused).
std::string readRegularFile(const std::filesystem::path& path, std::vector<uint8_t>& out);

// Reads a file of at most `limit` bytes whole: a regular file, or a device
// or pipe as far as it goes, never more than one byte beyond the limit, so
// that /dev/zero or a huge file costs no more than the largest file the
// caller takes. Answers "" when done, else a message naming the path and
// the reason (a folder, an unreadable file, one larger than `what` can be).
std::string readFileUpTo(const std::filesystem::path& path, std::vector<uint8_t>& out, size_t limit,
                         const std::string& what);

// A usage error: "<tool>: <message>" and a hint to --help on standard
// error. Answers the usage-error exit status, 2.
int usageError(const char* tool, const std::string& message);

// A file that grows beyond the process's file-size limit then fails its
// write with an error the tool reports, rather than ending the process.
void reportFileSizeLimitAsError();

// Runs a tool's body: any exception that escapes it is reported as
// "<tool>: <message>" on standard error and the tool ends with 1. A body
// that prints to standard output ends with 1 when that output could not be
// written whole.
template <class Body>
int runTool(const char* tool, Body&& body) {
  reportFileSizeLimitAsError();
  int rc;
  try {
    rc = body();
  } catch (const std::exception& e) {
    std::cerr << tool << ": " << e.what() << "\n";
    return 1;
  } catch (...) {
    std::cerr << tool << ": unexpected error\n";
    return 1;
  }
  std::cout.flush();
  if (!std::cout || std::fflush(stdout) != 0 || std::ferror(stdout)) {
    std::cerr << tool << ": standard output cannot be written\n";
    return 1;
  }
  return rc;
}

}  // namespace toolio
