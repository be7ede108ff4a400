#include "toolio.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <memory>

namespace fs = std::filesystem;

namespace toolio {

namespace {

std::string failure(const fs::path& p, const std::string& reason) { return p.string() + ": " + reason; }
std::string failure(const fs::path& p, const char* what, int err) {
  return p.string() + ": " + what + ": " + std::strerror(err);
}

// A temporary file beside its target, removed again unless it was renamed.
struct TempFile {
  fs::path path;
  bool kept = false;
  ~TempFile() {
    if (!path.empty() && !kept) ::unlink(path.c_str());
  }
};

// The mode a new file gets from the process's mask, or the mode of the file
// being replaced.
mode_t modeFor(const struct stat* existing) {
  if (existing) return existing->st_mode & 07777;
  mode_t mask = ::umask(0);
  ::umask(mask);
  return 0666 & ~mask;
}

// `from`, when not empty, names the file whose contents replace o.bytes.
std::string writeTemp(const Output& o, const fs::path& from, const struct stat* existing, TempFile& temp) {
  fs::path dir = o.path.parent_path();
  std::string pattern =
      ((dir.empty() ? fs::path(".") : dir) / ("." + o.path.filename().string() + ".XXXXXX")).string();
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back(0);
  int fd = ::mkstemp(name.data());
  if (fd < 0) return failure(o.path, "cannot make a temporary file", errno);
  temp.path = name.data();
  std::string error;
  auto put = [&](const char* p, size_t left) {
    while (error.empty() && left > 0) {
      ssize_t n = ::write(fd, p, left);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {
        error = failure(o.path, "cannot be written", n < 0 ? errno : ENOSPC);
        break;
      }
      p += n;
      left -= static_cast<size_t>(n);
    }
  };
  if (from.empty()) {
    put(o.bytes.data(), o.bytes.size());
  } else {
    const int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0) {
      error = failure(from, "cannot be read", errno);
    } else {
      std::vector<char> piece(1 << 20);
      while (error.empty()) {
        const ssize_t n = ::read(in, piece.data(), piece.size());
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) error = failure(from, "cannot be read", errno);
        if (n <= 0) break;
        put(piece.data(), static_cast<size_t>(n));
      }
      ::close(in);
    }
  }
  if (error.empty() && ::fchmod(fd, modeFor(existing)) != 0)
    error = failure(o.path, "cannot set its mode", errno);
  if (error.empty() && ::fsync(fd) != 0) error = failure(o.path, "cannot be written", errno);
  if (::close(fd) != 0 && error.empty()) error = failure(o.path, "cannot be written", errno);
  return error;
}

// writeOutputs, with froms[i] (when not empty) naming the file that gives
// output i its bytes.
std::string writeAllOrNone(const std::vector<Output>& outputs, const std::vector<fs::path>& froms) {
  // Every target is checked before anything is written.
  std::vector<std::unique_ptr<struct stat>> existing;
  for (const Output& o : outputs) {
    if (o.path.filename().empty()) return failure(o.path, "names no file");
    struct stat st;
    if (::lstat(o.path.c_str(), &st) == 0) {
      if (!S_ISREG(st.st_mode)) return failure(o.path, "is not a regular file; not replaced");
      existing.push_back(std::make_unique<struct stat>(st));
    } else if (errno == ENOENT) {
      existing.push_back(nullptr);
    } else {
      return failure(o.path, "cannot be checked", errno);
    }
  }
  std::vector<TempFile> temps(outputs.size());
  for (size_t i = 0; i < outputs.size(); ++i)
    if (std::string e = writeTemp(outputs[i], froms[i], existing[i].get(), temps[i]); !e.empty()) return e;
  // The targets are replaced one by one; should one fail, those already
  // replaced get their former contents back (or go, when they are new).
  std::vector<TempFile> saved(outputs.size());
  for (size_t i = 0; i < outputs.size(); ++i) {
    if (existing[i]) {
      // A second name for the current file keeps it through the rename.
      std::string pattern = outputs[i].path.string() + ".old.XXXXXX";
      std::vector<char> name(pattern.begin(), pattern.end());
      name.push_back(0);
      int fd = ::mkstemp(name.data());
      if (fd >= 0) {
        ::close(fd);
        ::unlink(name.data());
        if (::link(outputs[i].path.c_str(), name.data()) == 0) saved[i].path = name.data();
      }
    }
  }
  for (size_t i = 0; i < outputs.size(); ++i) {
    if (::rename(temps[i].path.c_str(), outputs[i].path.c_str()) == 0) {
      temps[i].kept = true;
      continue;
    }
    std::string error = failure(outputs[i].path, "cannot be replaced", errno);
    for (size_t k = 0; k < i; ++k) {
      if (!saved[k].path.empty() && ::rename(saved[k].path.c_str(), outputs[k].path.c_str()) == 0)
        saved[k].kept = true;
      else if (!existing[k])
        ::unlink(outputs[k].path.c_str());
    }
    return error;
  }
  return {};
}

}  // namespace

std::string writeOutputs(const std::vector<Output>& outputs) {
  return writeAllOrNone(outputs, std::vector<fs::path>(outputs.size()));
}

std::string copyToOutput(const fs::path& path, const fs::path& from) {
  return writeAllOrNone({{path, {}}}, {from});
}

std::string copyToOutputs(const std::vector<fs::path>& paths, const std::vector<fs::path>& froms) {
  if (paths.size() != froms.size()) return "the outputs and their sources differ in number";
  std::vector<Output> outputs;
  for (const fs::path& p : paths) outputs.push_back({p, {}});
  return writeAllOrNone(outputs, froms);
}

std::string readFileUpTo(const fs::path& path, std::vector<uint8_t>& out, size_t limit,
                         const std::string& what) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return failure(path, "cannot be read", errno);
  struct stat st;
  std::string error;
  if (::fstat(fd, &st) != 0) {
    error = failure(path, "cannot be read", errno);
  } else if (S_ISDIR(st.st_mode)) {
    error = failure(path, "is a folder, not a file");
  } else {
    out.clear();
    uint8_t buf[65536];
    while (out.size() <= limit) {
      const size_t want = std::min(sizeof buf, limit + 1 - out.size());
      ssize_t n = ::read(fd, buf, want);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) {
        error = errno == EISDIR ? failure(path, "is a folder, not a file")
                                : failure(path, "cannot be read", errno);
        break;
      }
      if (n == 0) break;
      out.insert(out.end(), buf, buf + n);
    }
    if (error.empty() && out.size() > limit)
      error = failure(path, "larger than " + std::to_string(limit) + " bytes, more than " + what + " can be");
  }
  ::close(fd);
  if (!error.empty()) out.clear();
  return error;
}

int usageError(const char* tool, const std::string& message) {
  std::fprintf(stderr, "%s: %s\nTry '%s --help' for more information.\n", tool, message.c_str(), tool);
  return 2;
}

std::string readRegularFile(const fs::path& path, std::vector<uint8_t>& out) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return failure(path, "cannot be read", errno);
  struct stat st;
  std::string error;
  if (::fstat(fd, &st) != 0) {
    error = failure(path, "cannot be read", errno);
  } else if (!S_ISREG(st.st_mode)) {
    error = failure(path, "is not a regular file");
  } else {
    out.clear();
    uint8_t buf[65536];
    for (;;) {
      ssize_t n = ::read(fd, buf, sizeof buf);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) {
        error = failure(path, "cannot be read", errno);
        break;
      }
      if (n == 0) break;
      out.insert(out.end(), buf, buf + n);
    }
  }
  ::close(fd);
  return error;
}

void reportFileSizeLimitAsError() { std::signal(SIGXFSZ, SIG_IGN); }

}  // namespace toolio
