/*
 * Carries out the Windows file calls on a host file system: paths are normalised to full drive
 * paths, mapped to host names and served by POSIX calls. Share modes, pending deletions and
 * attributes live in tables keyed by host path behind Files::mu, which opening, deleting, copying
 * and moving consult before they touch the disk. Open files, searches and mappings are handle
 * objects, and each open file has its own lock for work on its descriptor. Files::mu is taken
 * before a file's mu_, and mu_ before stateMutex(); new code must keep that order.
 */
#include "plat/file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "handles.h"
#include "plat/control.h"
#include "plat/error.h"
#include "plat/system.h"
#include "state.h"
#include "strutil.h"

namespace fs = std::filesystem;

namespace plat {

namespace {

// Internal access bits of an open file.
constexpr DWORD kRead = 1, kWrite = 2, kDelete = 4;

// Applied to both stored and requested attributes. CreateFileW receives flags such as
// FILE_FLAG_DELETE_ON_CLOSE in the same word, and the mask keeps them out of the attribute table.
constexpr DWORD kSettableAttributes = FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN |
                                      FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE |
                                      FILE_ATTRIBUTE_TEMPORARY;

class FileObject;

// Every open file of the stand-in by host path (for the sharing checks),
// files waiting to be deleted when their last handle closes, and the Windows
// attributes, which the host file system does not keep.
struct Files {
  // Held across a check and the disk operation that follows, so that no other open can slip in
  // between the two.
  std::mutex mu;
  // A path without open handles has no entry, which lets open.count() answer whether a file is in
  // use. The pointers are not owning: CreateFileW adds them and onClose removes them.
  std::unordered_map<std::string, std::vector<FileObject*>> open;
  std::unordered_set<std::string> deletePending;
  // A path without an entry has default attributes, which attributesLocked supplies.
  std::unordered_map<std::string, DWORD> attributes;
};

Files& files() {
  static Files* f = new Files;  // used until exit
  return *f;
}

// One successful CreateFileW call: the descriptor plus the access and sharing it was granted.
// Because the descriptor is normally opened for reading and writing, access_ is what keeps
// ReadFile and WriteFile within the requested rights.
class FileObject : public HandleObject {
 public:
  FileObject(int fd, std::string host, DWORD access, DWORD share, bool deleteOnClose)
      : fd_(fd), host_(std::move(host)), access_(access), share_(share), deleteOnClose_(deleteOnClose) {}
  // Closes the descriptor when onClose never ran, as when CreateFileW gets no handle for the
  // object. After onClose fd_ is -1, so it is not closed twice.
  ~FileObject() override {
    if (fd_ >= 0) ::close(fd_);
  }

  // Leaves the sharing table, closes the descriptor and, if this was the last handle on the path,
  // carries out a pending deletion. The result reports just the close, not the unlink.
  bool onClose() override {
    auto& f = files();
    std::lock_guard lk(f.mu);
    auto& list = f.open[host_];
    list.erase(std::remove(list.begin(), list.end(), this), list.end());
    // Marked even while other handles remain, so new opens are refused from now on and the last
    // close removes the file.
    if (deleteOnClose_) f.deletePending.insert(host_);
    int rc = 0;
    {
      // Waits for a read or write in progress on another thread, which would otherwise lose its
      // descriptor halfway.
      std::lock_guard io(mu_);
      rc = ::close(fd_);
      fd_ = -1;
    }
    if (list.empty()) {
      f.open.erase(host_);
      if (f.deletePending.erase(host_)) {
        ::unlink(host_.c_str());
        f.attributes.erase(host_);
      }
    }
    return rc == 0;
  }

  int fd_;
  std::string host_;  // guarded by Files::mu (MoveFileW renames it)
  // Holds the internal kRead, kWrite and kDelete bits, while share_ holds the FILE_SHARE_ bits as
  // the caller passed them.
  const DWORD access_;
  const DWORD share_;
  const bool deleteOnClose_;
  std::mutex mu_;  // serialises position-dependent calls on the descriptor
};

// A finished listing with a cursor. FindFirstFileW fills it once, so later changes in the folder
// do not affect FindNextFileW.
class FindObject : public HandleObject {
 public:
  std::vector<WIN32_FIND_DATAW> entries;
  size_t next = 0;
  std::mutex mu;
};

// What a view needs to read and write its bytes. fd stays -1 for memory that no file backs.
class MappingObject : public HandleObject {
 public:
  ~MappingObject() override {
    if (fd >= 0) ::close(fd);
  }
  int fd = -1;  // own descriptor: the mapping outlives the file handle
  uint64_t size = 0;
  bool writable = false;
};

// A mapped view is a heap copy of the mapping's bytes, written back when it is unmapped. The
// shared pointer keeps the mapping, and with it the descriptor, alive after its handle is closed.
struct View {
  std::shared_ptr<MappingObject> mapping;
  std::unique_ptr<BYTE[]> data;
  uint64_t offset = 0;
  size_t size = 0;
  bool write = false;
};

std::mutex& viewsMutex() {
  static std::mutex* m = new std::mutex;
  return *m;
}
// Keyed by the address MapViewOfFile returned, so an address inside a view does not find it.
std::unordered_map<const void*, View>& views() {
  static auto* v = new std::unordered_map<const void*, View>;
  return *v;
}

// Translates a host error into a Windows one. pathPart tells whether a missing name should be
// reported as a missing folder rather than a missing file; codes not listed become
// ERROR_ACCESS_DENIED.
DWORD errorFromErrno(int e, bool pathPart = false) {
  switch (e) {
    case ENOENT:
      return pathPart ? ERROR_PATH_NOT_FOUND : ERROR_FILE_NOT_FOUND;
    case ENOTDIR:
      return ERROR_PATH_NOT_FOUND;
    case EEXIST:
      return ERROR_FILE_EXISTS;
    case EACCES:
    case EPERM:
    case EISDIR:
    case EROFS:
      return ERROR_ACCESS_DENIED;
    case ENOSPC:
    case EDQUOT:
      return ERROR_DISK_FULL;
    case EMFILE:
    case ENFILE:
      return ERROR_TOO_MANY_OPEN_FILES;
    case ENAMETOOLONG:
      return ERROR_FILENAME_EXCED_RANGE;
    case ENOTEMPTY:
      return ERROR_DIR_NOT_EMPTY;
    case ENOMEM:
      return ERROR_NOT_ENOUGH_MEMORY;
    default:
      return ERROR_ACCESS_DENIED;
  }
}

bool invalidNameChar(char16_t c) {
  return c < 0x20 || c == u'<' || c == u'>' || c == u':' || c == u'"' || c == u'|' || c == u'?' || c == u'*';
}

// Changes ASCII letters only, which is enough for the drive letters it is used on.
char16_t upper(char16_t c) { return c >= u'a' && c <= u'z' ? c - 0x20 : c; }

// Returns a copy, so callers work on the path without holding the state lock.
std::u16string currentDirectory() {
  std::lock_guard lk(stateMutex());
  return state().currentDir;
}

// The full Windows path ("C:\dir\name") of a path as a caller gives it:
// relative paths start at the current directory, "." and ".." are resolved,
// trailing dots and spaces of names dropped, as Windows does. With
// wildcards, "*" and "?" may appear in the last component. False with the
// last error set when the path is not one the machine can have.
bool fullPath(LPCWSTR path, std::u16string& out, bool wildcards = false) {
  if (!path) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return false;
  }
  std::u16string s(path, wlen(path));
  if (s.empty()) {
    SetLastError(ERROR_PATH_NOT_FOUND);
    return false;
  }
  std::replace(s.begin(), s.end(), u'/', u'\\');
  // The long form skips the MAX_PATH check at the end; apart from that it is resolved like any
  // other path.
  const bool longForm = s.rfind(u"\\\\?\\", 0) == 0;
  if (longForm) s.erase(0, 4);
  const std::u16string cur = currentDirectory();
  std::u16string drive, rest;
  auto isAlpha = [](char16_t c) { return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'); };
  // Each accepted branch leaves an upper-case drive letter and a rest that starts with a
  // backslash, which the splitting below builds on.
  if (s.size() >= 2 && s[1] == u':' && isAlpha(s[0])) {
    drive = std::u16string(1, upper(s[0]));
    rest = s.substr(2);
    if (rest.empty() || rest[0] != u'\\') {
      // "C:name" is relative to the current directory when that is on C:.
      rest = (upper(cur[0]) == drive[0] ? cur.substr(2) : std::u16string(u"\\")) + u"\\" + rest;
    }
  } else if (s.rfind(u"\\\\", 0) == 0) {
    SetLastError(ERROR_BAD_PATHNAME);  // network paths do not exist on this machine
    return false;
  } else if (s[0] == u'\\') {
    drive = std::u16string(1, upper(cur[0]));
    rest = s;
  } else {
    drive = std::u16string(1, upper(cur[0]));
    // substr(2) cuts the drive from the current directory. With "C:\work" current, "..\a.txt."
    // gives the rest "\work\..\a.txt.", which ends up as "C:\a.txt".
    rest = cur.substr(2) + u"\\" + s;
  }
  std::vector<std::u16string> parts;
  size_t start = 0;
  std::vector<std::u16string> raw;
  for (size_t i = 0; i <= rest.size(); ++i)
    if (i == rest.size() || rest[i] == u'\\') {
      raw.push_back(rest.substr(start, i - start));
      start = i + 1;
    }
  for (size_t k = 0; k < raw.size(); ++k) {
    std::u16string c = raw[k];
    // Empty pieces come from the leading, doubled or trailing backslashes and are skipped.
    if (c.empty() || c == u".") continue;
    if (c == u"..") {
      // At the root there is nothing left to remove, so extra ".." components have no effect.
      if (!parts.empty()) parts.pop_back();
      continue;
    }
    while (!c.empty() && (c.back() == u'.' || c.back() == u' ')) c.pop_back();
    if (c.empty()) continue;
    // The last piece of the raw split, so in "dir\*\" the star is not last and is refused even
    // when wildcards are allowed.
    bool last = k + 1 == raw.size();
    for (char16_t ch : c)
      if (invalidNameChar(ch) && !(wildcards && last && (ch == u'*' || ch == u'?'))) {
        SetLastError(ERROR_INVALID_NAME);
        return false;
      }
    parts.push_back(c);
  }
  out = drive + u":\\";
  for (size_t i = 0; i < parts.size(); ++i) {
    if (i) out += u'\\';
    out += parts[i];
  }
  // MAX_PATH counts the terminator, so the longest accepted path is one character shorter.
  if (!longForm && out.size() >= MAX_PATH) {
    SetLastError(ERROR_FILENAME_EXCED_RANGE);
    return false;
  }
  return true;
}

// Turns a caller's path into a host path, with the last error set on failure. It does not check
// that the file exists. The normalised Windows path is returned through win when asked for.
bool hostOf(LPCWSTR path, std::string& host, std::u16string* win = nullptr) {
  std::u16string full;
  if (!fullPath(path, full)) return false;
  host = plat_HostPath(full.c_str());
  if (host.empty()) {
    SetLastError(ERROR_PATH_NOT_FOUND);
    return false;
  }
  if (win) *win = full;
  // Drive C: always exists; other drives exist when their folder does.
  if (full[0] == u'C') ::mkdir((std::string(plat_GetMachineRoot()) + "/c").c_str(), 0777);
  return true;
}

enum class Kind { None, File, Dir };

// stat follows symbolic links, so a link counts as its target and a dangling one as None. Anything
// that is not a directory counts as a file.
Kind kindOf(const std::string& host) {
  struct stat st;
  if (::stat(host.c_str(), &st) != 0) return Kind::None;
  return S_ISDIR(st.st_mode) ? Kind::Dir : Kind::File;
}

bool parentExists(const std::string& host) {
  auto slash = host.rfind('/');
  return slash != std::string::npos && kindOf(host.substr(0, slash)) == Kind::Dir;
}

// Sets the error for a path that does not exist: the file, or a folder on the way.
void setMissing(const std::string& host) {
  SetLastError(parentExists(host) ? ERROR_FILE_NOT_FOUND : ERROR_PATH_NOT_FOUND);
}

// Caller holds Files::mu.
DWORD attributesLocked(const std::string& host, Kind kind) {
  auto& f = files();
  auto it = f.attributes.find(host);
  // Without a record a file shows FILE_ATTRIBUTE_ARCHIVE and a folder shows no attribute beyond
  // the directory bit added below.
  DWORD a = it != f.attributes.end() ? it->second : kind == Kind::Dir ? 0 : FILE_ATTRIBUTE_ARCHIVE;
  if (kind == Kind::Dir) a |= FILE_ATTRIBUTE_DIRECTORY;
  // A symbolic link on the host disk shows as a link (a reparse point).
  constexpr DWORD kReparsePoint = 0x400;
  // lstat looks at the link itself, where the stat in kindOf has already followed it.
  struct stat st;
  if (::lstat(host.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) a |= kReparsePoint;
  // FILE_ATTRIBUTE_NORMAL stands for "no other attribute", so it appears only when nothing else is
  // set.
  return a ? a : FILE_ATTRIBUTE_NORMAL;
}

// Whether an open with this access and share mode may join the handles
// already open on the file. Caller holds Files::mu.
bool sharingAllows(const std::string& host, DWORD access, DWORD share) {
  auto& f = files();
  auto it = f.open.find(host);
  // Opens without data access (attributes only) neither restrict nor are restricted.
  if (it == f.open.end() || access == 0) return true;
  // The test runs both ways: the new access against what each open handle shares, and each
  // handle's access against what the newcomer shares. If a writer is open with FILE_SHARE_READ, a
  // reader passes the first test but is still refused unless it shares FILE_SHARE_WRITE.
  for (FileObject* o : it->second) {
    if (o->access_ == 0) continue;
    if ((access & kRead) && !(o->share_ & FILE_SHARE_READ)) return false;
    if ((access & kWrite) && !(o->share_ & FILE_SHARE_WRITE)) return false;
    if ((access & kDelete) && !(o->share_ & FILE_SHARE_DELETE)) return false;
    if ((o->access_ & kRead) && !(share & FILE_SHARE_READ)) return false;
    if ((o->access_ & kWrite) && !(share & FILE_SHARE_WRITE)) return false;
    if ((o->access_ & kDelete) && !(share & FILE_SHARE_DELETE)) return false;
  }
  return true;
}

// Moves the stand-in's records of a file or folder tree to a new host path.
// Caller holds Files::mu.
void renameRecordsLocked(const std::string& from, const std::string& to) {
  auto& f = files();
  // The added slash keeps neighbours apart: moving "/c/ab" takes "/c/ab/x" along but not "/c/abc".
  auto within = [&](const std::string& p) { return p == from || p.rfind(from + "/", 0) == 0; };
  auto moved = [&](const std::string& p) { return to + p.substr(from.size()); };
  // Entries are collected first and inserted after the loop, because inserting into the map while
  // walking it could invalidate the iterator or visit a moved entry again.
  std::vector<std::pair<std::string, DWORD>> attrs;
  for (auto it = f.attributes.begin(); it != f.attributes.end();)
    if (within(it->first)) {
      attrs.emplace_back(moved(it->first), it->second);
      it = f.attributes.erase(it);
    } else {
      ++it;
    }
  for (auto& [p, a] : attrs) f.attributes[p] = a;
  std::vector<std::pair<std::string, std::vector<FileObject*>>> opened;
  for (auto it = f.open.begin(); it != f.open.end();)
    if (within(it->first)) {
      // Open files must learn the new path, since onClose uses host_ to find its list and the file
      // to delete.
      for (FileObject* o : it->second) o->host_ = moved(it->first);
      opened.emplace_back(moved(it->first), std::move(it->second));
      it = f.open.erase(it);
    } else {
      ++it;
    }
  for (auto& [p, list] : opened) f.open[p] = std::move(list);
}

// Looks up an open file. A closed handle or one of another kind gives null with
// ERROR_INVALID_HANDLE set, so callers just return.
std::shared_ptr<FileObject> fileOf(HANDLE h) {
  auto f = handleGetAs<FileObject>(h);
  if (!f) SetLastError(ERROR_INVALID_HANDLE);
  return f;
}

// Copies a path out with the usual protocol: the length without terminator
// when it fits, else the size needed with it.
DWORD copyPathOut(const std::u16string& s, LPWSTR buf, DWORD size) {
  // "C:\Windows" has 10 characters: a size of 10 copies nothing and returns 11, a size of 11
  // copies it and returns 10. A result smaller than size therefore means success.
  if (!buf || size <= s.size()) return (DWORD)s.size() + 1;
  std::memmove(buf, s.c_str(), (s.size() + 1) * sizeof(WCHAR));
  return (DWORD)s.size();
}

// A well-known folder, made on first ask so that a fresh machine has it.
std::u16string knownFolder(const char16_t* path) {
  std::string host = plat_HostPath(path);
  std::error_code ec;
  // A failure to create the folder is ignored, and the path is returned either way.
  if (!host.empty()) fs::create_directories(host, ec);
  return path;
}

FILETIME fileTimeOf(const struct timespec& ts) {
  // FILETIME counts 100-nanosecond steps from 1601. Seconds and nanoseconds are brought to that
  // unit, and the constant is the distance from there to the Unix epoch, so time 0 gives exactly
  // the constant.
  int64_t v = (int64_t)ts.tv_sec * 10000000 + ts.tv_nsec / 100 + 116444736000000000LL;
  FILETIME ft;
  ft.dwLowDateTime = (DWORD)(uint64_t)v;
  ft.dwHighDateTime = (DWORD)((uint64_t)v >> 32);
  return ft;
}

// Matches from the given positions to the end of both strings, ignoring ASCII case. "?" takes
// exactly one character and "*" any number, so "a*.txt" matches "A1.TXT", while "a?" does not
// match "a".
bool wildcardMatch(const std::u16string& pat, size_t pi, const std::u16string& name, size_t ni) {
  while (pi < pat.size()) {
    char16_t p = pat[pi];
    if (p == u'*') {
      while (pi < pat.size() && pat[pi] == u'*') ++pi;
      if (pi == pat.size()) return true;
      // Tries each possible end of the star's text, the empty text and the whole remainder
      // included.
      for (size_t k = ni; k <= name.size(); ++k)
        if (wildcardMatch(pat, pi, name, k)) return true;
      return false;
    }
    if (ni >= name.size()) return false;
    auto low = [](char16_t c) { return c >= u'A' && c <= u'Z' ? (char16_t)(c + 0x20) : c; };
    if (p != u'?' && low(p) != low(name[ni])) return false;
    ++pi;
    ++ni;
  }
  return ni == name.size();
}

}  // namespace
}  // namespace plat

using namespace plat;

// --- files --------------------------------------------------------------------------

HANDLE WINAPI CreateFileW(LPCWSTR name, DWORD access, DWORD shareMode, LPSECURITY_ATTRIBUTES,
                          DWORD disposition, DWORD flagsAndAttributes, HANDLE) {
  std::string host;
  if (!hostOf(name, host)) return INVALID_HANDLE_VALUE;
  if (disposition < CREATE_NEW || disposition > TRUNCATE_EXISTING) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return INVALID_HANDLE_VALUE;
  }
  DWORD want = 0;
  // The requested rights are reduced to three internal bits, which the sharing test and later
  // calls on the handle use. GENERIC_ALL sets all three.
  if (access & (GENERIC_READ | GENERIC_ALL | 0x0001)) want |= kRead;
  if (access & (GENERIC_WRITE | GENERIC_ALL | 0x0002 | 0x0004)) want |= kWrite;
  if (access & (DELETE | GENERIC_ALL)) want |= kDelete;
  const bool deleteOnClose = (flagsAndAttributes & FILE_FLAG_DELETE_ON_CLOSE) != 0;
  // Deleting on close counts as delete access, so handles that do not share FILE_SHARE_DELETE
  // block it.
  if (deleteOnClose) want |= kDelete;
  if (disposition == TRUNCATE_EXISTING && !(want & kWrite)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return INVALID_HANDLE_VALUE;
  }

  auto& f = files();
  // Held to the end of the function, so the checks, the open and the entry in the table are one
  // step for other threads.
  std::lock_guard lk(f.mu);
  const Kind kind = kindOf(host);
  if (kind == Kind::Dir) {
    SetLastError(ERROR_ACCESS_DENIED);
    return INVALID_HANDLE_VALUE;
  }
  const bool exists = kind == Kind::File;
  if (!exists && !parentExists(host)) {
    SetLastError(ERROR_PATH_NOT_FOUND);
    return INVALID_HANDLE_VALUE;
  }
  if (exists && disposition == CREATE_NEW) {
    SetLastError(ERROR_FILE_EXISTS);
    return INVALID_HANDLE_VALUE;
  }
  if (!exists && (disposition == OPEN_EXISTING || disposition == TRUNCATE_EXISTING)) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return INVALID_HANDLE_VALUE;
  }
  // Truncating changes the content even if the caller did not ask for write access, so below it
  // counts as a write for the read-only and sharing checks.
  const bool truncates = exists && (disposition == CREATE_ALWAYS || disposition == TRUNCATE_EXISTING);
  if (exists) {
    // A file waiting for its last handle to close is still on disk but can no longer be opened.
    if (f.deletePending.count(host)) {
      SetLastError(ERROR_ACCESS_DENIED);
      return INVALID_HANDLE_VALUE;
    }
    if ((attributesLocked(host, kind) & FILE_ATTRIBUTE_READONLY) &&
        ((want & (kWrite | kDelete)) || truncates)) {
      SetLastError(ERROR_ACCESS_DENIED);
      return INVALID_HANDLE_VALUE;
    }
    if (!sharingAllows(host, want | (truncates ? kWrite : 0), shareMode)) {
      SetLastError(ERROR_SHARING_VIOLATION);
      return INVALID_HANDLE_VALUE;
    }
  }
  // Opened for both reading and writing, whatever was asked; the limits of the request are
  // enforced through access_.
  int oflags = O_RDWR | O_CLOEXEC;
  if (disposition == CREATE_NEW) oflags |= O_CREAT | O_EXCL;
  if (disposition == CREATE_ALWAYS || disposition == OPEN_ALWAYS) oflags |= O_CREAT;
  if (truncates) oflags |= O_TRUNC;
  int fd = ::open(host.c_str(), oflags, 0666);
  // A file the host lets us only read is opened read-only, provided the caller wants neither
  // writing nor truncation.
  if (fd < 0 && errno == EACCES && !(want & kWrite) && !truncates)
    fd = ::open(host.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    // The parent folder was checked above, so for a new file ENOENT now means that the folder has
    // gone.
    SetLastError(errorFromErrno(errno, !exists));
    return INVALID_HANDLE_VALUE;
  }
  auto obj = std::make_shared<FileObject>(fd, host, want, shareMode, deleteOnClose);
  HANDLE h = handleAdd(obj);
  if (!h) {
    SetLastError(ERROR_TOO_MANY_OPEN_FILES);
    return INVALID_HANDLE_VALUE;
  }
  // The handle already exists here, but its onClose needs Files::mu, so the object cannot be
  // removed from the table before it is added.
  f.open[host].push_back(obj.get());
  if (!exists || disposition == CREATE_ALWAYS) {
    // A file made (or remade) takes the attributes asked for; Windows marks
    // every new file for archiving.
    f.attributes[host] = (flagsAndAttributes & kSettableAttributes) | FILE_ATTRIBUTE_ARCHIVE;
  }
  // Success also sets the last error: ERROR_ALREADY_EXISTS is how a caller learns that
  // CREATE_ALWAYS or OPEN_ALWAYS met an existing file.
  SetLastError(exists && (disposition == CREATE_ALWAYS || disposition == OPEN_ALWAYS) ? ERROR_ALREADY_EXISTS
                                                                                      : NO_ERROR);
  return h;
}

// Reads until the buffer is full or the file ends. Reaching the end is success with a smaller
// count, so *read must be checked; it is zeroed first so that early failures report nothing read.
BOOL WINAPI ReadFile(HANDLE file, LPVOID buffer, DWORD toRead, LPDWORD read, LPOVERLAPPED ov) {
  if (read) *read = 0;
  auto f = fileOf(file);
  if (!f) return FALSE;
  if (!(f->access_ & kRead)) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  if (!buffer && toRead) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  std::lock_guard io(f->mu_);
  // An OVERLAPPED gives the start offset, but the call is still synchronous and leaves the file
  // position after the bytes read.
  if (ov && ::lseek(f->fd_, (off_t)(((uint64_t)ov->OffsetHigh << 32) | ov->Offset), SEEK_SET) < 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  DWORD done = 0;
  // A host read may return fewer bytes than asked or be interrupted by a signal; the loop hides
  // both from the caller.
  while (done < toRead) {
    ssize_t n = ::read(f->fd_, (char*)buffer + done, toRead - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      if (read) *read = done;
      SetLastError(ERROR_READ_FAULT);
      return FALSE;
    }
    if (n == 0) break;
    done += (DWORD)n;
  }
  if (read) *read = done;
  if (ov) ov->InternalHigh = done;
  return TRUE;
}

// Writes the whole buffer or fails, with *written telling how much reached the host. An armed
// fault from plat_FailFileWriteAfter is applied here.
BOOL WINAPI WriteFile(HANDLE file, LPCVOID buffer, DWORD toWrite, LPDWORD written, LPOVERLAPPED ov) {
  if (written) *written = 0;
  auto f = fileOf(file);
  if (!f) return FALSE;
  if (!(f->access_ & kWrite)) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  if (!buffer && toWrite) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  std::lock_guard io(f->mu_);
  if (ov && ::lseek(f->fd_, (off_t)(((uint64_t)ov->OffsetHigh << 32) | ov->Offset), SEEK_SET) < 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  DWORD done = 0;
  DWORD limit = toWrite;
  bool full = false;
  {
    std::lock_guard lk(plat::stateMutex());
    auto& st = plat::state();
    // Only calls that passed the checks above count down. After plat_FailFileWriteAfter(2, 10) the
    // first write is normal, and a second one of 100 bytes writes 10 and fails with
    // ERROR_DISK_FULL. At 0 the counter is off.
    if (st.fileWriteFaultIn && --st.fileWriteFaultIn == 0) {
      full = true;
      limit = std::min<DWORD>(toWrite, st.fileWriteFaultShort);
    }
  }
  while (done < limit) {
    ssize_t n = ::write(f->fd_, (const char*)buffer + done, limit - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      if (written) *written = done;
      SetLastError(n < 0 && (errno == ENOSPC || errno == EDQUOT) ? ERROR_DISK_FULL : ERROR_WRITE_FAULT);
      return FALSE;
    }
    done += (DWORD)n;
  }
  if (written) *written = done;
  if (ov) ov->InternalHigh = done;
  if (full) {
    SetLastError(ERROR_DISK_FULL);
    return FALSE;
  }
  return TRUE;
}

// Works out an absolute target first and seeks once, so a refused move leaves the position alone.
// From position 100, a distance of -101 gives -1 and ERROR_NEGATIVE_SEEK. Moving past the end is
// allowed.
BOOL WINAPI SetFilePointerEx(HANDLE file, LARGE_INTEGER distance, PLARGE_INTEGER newPos, DWORD method) {
  auto f = fileOf(file);
  if (!f) return FALSE;
  if (method > FILE_END) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  std::lock_guard io(f->mu_);
  int64_t base = 0;
  if (method == FILE_CURRENT) base = ::lseek(f->fd_, 0, SEEK_CUR);
  if (method == FILE_END) {
    struct stat st;
    // FILE_END takes the current size from the host, so growth through other handles is seen.
    base = ::fstat(f->fd_, &st) == 0 ? st.st_size : -1;
  }
  if (base < 0) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  // Wrapping arithmetic: a result below zero is refused, not wrapped.
  int64_t target = (int64_t)((uint64_t)base + (uint64_t)distance.QuadPart);
  if ((distance.QuadPart < 0 && target > base) || target < 0) {
    SetLastError(ERROR_NEGATIVE_SEEK);
    return FALSE;
  }
  if (::lseek(f->fd_, (off_t)target, SEEK_SET) < 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (newPos) newPos->QuadPart = target;
  return TRUE;
}

DWORD WINAPI SetFilePointer(HANDLE file, LONG distance, PLONG distanceHigh, DWORD method) {
  LARGE_INTEGER d, pos;
  // With a high part, the low half must not be sign-extended: distance -1 with *distanceHigh 0
  // means 4294967295. Without one, the 32-bit value is signed and -1 means one byte back.
  d.QuadPart = distanceHigh ? (int64_t)(((uint64_t)(uint32_t)*distanceHigh << 32) | (uint32_t)distance)
                            : (int64_t)distance;
  if (!SetFilePointerEx(file, d, &pos, method)) return INVALID_SET_FILE_POINTER;
  if (distanceHigh) {
    *distanceHigh = pos.u.HighPart;
  } else if (pos.u.HighPart) {
    // The position does not fit the 32 bits the caller can take.
    SetLastError(ERROR_INVALID_PARAMETER);
    return INVALID_SET_FILE_POINTER;
  }
  // A valid low part can equal INVALID_SET_FILE_POINTER, and a caller tells the two apart by the
  // last error, so success has to clear it.
  SetLastError(NO_ERROR);
  return pos.u.LowPart;
}

BOOL WINAPI GetFileSizeEx(HANDLE file, PLARGE_INTEGER size) {
  auto f = fileOf(file);
  if (!f) return FALSE;
  struct stat st;
  std::lock_guard io(f->mu_);
  if (!size || ::fstat(f->fd_, &st) != 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  size->QuadPart = st.st_size;
  return TRUE;
}

DWORD WINAPI GetFileSize(HANDLE file, LPDWORD sizeHigh) {
  LARGE_INTEGER size;
  if (!GetFileSizeEx(file, &size)) return INVALID_FILE_SIZE;
  if (sizeHigh) *sizeHigh = (DWORD)size.u.HighPart;
  // Cleared for the same reason as in SetFilePointer: a size's low part may equal
  // INVALID_FILE_SIZE.
  SetLastError(NO_ERROR);
  return size.u.LowPart;
}

BOOL WINAPI FlushFileBuffers(HANDLE file) {
  auto f = fileOf(file);
  if (!f) return FALSE;
  if (!(f->access_ & kWrite)) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  // Written data is already with the host; nothing is held back here.
  return TRUE;
}

BOOL WINAPI SetEndOfFile(HANDLE file) {
  auto f = fileOf(file);
  if (!f) return FALSE;
  if (!(f->access_ & kWrite)) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  std::lock_guard io(f->mu_);
  off_t pos = ::lseek(f->fd_, 0, SEEK_CUR);
  // The current position becomes the file's end. This cuts the file or extends it with zero bytes,
  // and the position itself does not move.
  if (pos < 0 || ::ftruncate(f->fd_, pos) != 0) {
    SetLastError(errorFromErrno(errno));
    return FALSE;
  }
  return TRUE;
}

// --- names in the file system ---------------------------------------------------------

BOOL WINAPI DeleteFileW(LPCWSTR name) {
  // Deletes at once, or marks the file if handles are open that all share deletion. In the marked
  // case the result is TRUE although the name stays on disk until the last close.
  std::string host;
  if (!hostOf(name, host)) return FALSE;
  auto& f = files();
  std::lock_guard lk(f.mu);
  Kind kind = kindOf(host);
  if (kind == Kind::None) {
    setMissing(host);
    return FALSE;
  }
  if (kind == Kind::Dir || (attributesLocked(host, kind) & FILE_ATTRIBUTE_READONLY) ||
      f.deletePending.count(host)) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  // The caller's side shares everything, so what can refuse here is an open handle without
  // FILE_SHARE_DELETE.
  if (!sharingAllows(host, kDelete, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE)) {
    SetLastError(ERROR_SHARING_VIOLATION);
    return FALSE;
  }
  if (f.open.count(host)) {
    // Open handles all allow deletion: the file goes when the last one closes.
    f.deletePending.insert(host);
    return TRUE;
  }
  if (::unlink(host.c_str()) != 0) {
    SetLastError(errorFromErrno(errno));
    return FALSE;
  }
  // Without this, a new file made later under the same name by other means would inherit the old
  // attributes.
  f.attributes.erase(host);
  return TRUE;
}

// Copies the content through the host and then the attribute record. Files::mu is held for the
// whole copy, so opens and deletions wait until it is finished.
BOOL WINAPI CopyFileW(LPCWSTR existing, LPCWSTR newName, BOOL failIfExists) {
  std::string from, to;
  if (!hostOf(existing, from) || !hostOf(newName, to)) return FALSE;
  auto& f = files();
  std::lock_guard lk(f.mu);
  Kind src = kindOf(from), dst = kindOf(to);
  if (src != Kind::File) {
    if (src == Kind::Dir)
      SetLastError(ERROR_ACCESS_DENIED);
    else
      setMissing(from);
    return FALSE;
  }
  // Copying a file onto itself is refused before the target is opened for overwriting.
  if (from == to) {
    SetLastError(ERROR_SHARING_VIOLATION);
    return FALSE;
  }
  if (dst != Kind::None && failIfExists) {
    SetLastError(ERROR_FILE_EXISTS);
    return FALSE;
  }
  if (dst == Kind::Dir || (dst == Kind::File && (attributesLocked(to, dst) & FILE_ATTRIBUTE_READONLY))) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  // The source must allow reading and have no open writer. The target is tested with no sharing at
  // all, so a handle with data access on it blocks the copy.
  if (!sharingAllows(from, kRead, FILE_SHARE_READ) || (dst == Kind::File && !sharingAllows(to, kWrite, 0))) {
    SetLastError(ERROR_SHARING_VIOLATION);
    return FALSE;
  }
  if (dst == Kind::None && !parentExists(to)) {
    SetLastError(ERROR_PATH_NOT_FOUND);
    return FALSE;
  }
  std::error_code ec;
  fs::copy_file(from, to, fs::copy_options::overwrite_existing, ec);
  if (ec) {
    SetLastError(errorFromErrno(ec.value()));
    return FALSE;
  }
  f.attributes[to] = attributesLocked(from, src) | FILE_ATTRIBUTE_ARCHIVE;
  // A source without attributes reports FILE_ATTRIBUTE_NORMAL, which must stand alone; once the
  // archive bit has been added, that bit by itself is the right value.
  if (f.attributes[to] & FILE_ATTRIBUTE_NORMAL) f.attributes[to] = FILE_ATTRIBUTE_ARCHIVE;
  return TRUE;
}

BOOL WINAPI MoveFileW(LPCWSTR existing, LPCWSTR newName) { return MoveFileExW(existing, newName, 0); }

BOOL WINAPI MoveFileExW(LPCWSTR existing, LPCWSTR newName, DWORD flags) {
  // Renames on the host and then moves the records kept by path. A target equal to the source
  // exists already, so it takes the same checks as any existing target.
  std::string from, to;
  if (!hostOf(existing, from) || !hostOf(newName, to)) return FALSE;
  auto& f = files();
  std::lock_guard lk(f.mu);
  Kind src = kindOf(from);
  if (src == Kind::None) {
    setMissing(from);
    return FALSE;
  }
  const Kind dst = kindOf(to);
  if (dst != Kind::None) {
    // Replacement needs the flag and is limited to files; a folder never replaces anything.
    if (!(flags & MOVEFILE_REPLACE_EXISTING) || src == Kind::Dir) {
      SetLastError(ERROR_ALREADY_EXISTS);
      return FALSE;
    }
    // Only a closed, writable file is replaced; the old one goes in the
    // same step, so a reader sees the old or the new file, never neither.
    if (dst == Kind::Dir || (attributesLocked(to, dst) & FILE_ATTRIBUTE_READONLY) ||
        f.deletePending.count(to)) {
      SetLastError(ERROR_ACCESS_DENIED);
      return FALSE;
    }
    if (f.open.count(to)) {
      SetLastError(ERROR_SHARING_VIOLATION);
      return FALSE;
    }
    f.attributes.erase(to);
  }
  if (!parentExists(to)) {
    SetLastError(ERROR_PATH_NOT_FOUND);
    return FALSE;
  }
  if (src == Kind::Dir && to.rfind(from + "/", 0) == 0) {
    SetLastError(ERROR_ACCESS_DENIED);  // a folder cannot move into itself
    return FALSE;
  }
  // A rename counts as delete access on the source, so open handles must share FILE_SHARE_DELETE.
  // For a folder the files inside are not tested.
  if (src == Kind::File &&
      !sharingAllows(from, kDelete, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE)) {
    SetLastError(ERROR_SHARING_VIOLATION);
    return FALSE;
  }
  if (::rename(from.c_str(), to.c_str()) != 0) {
    SetLastError(errorFromErrno(errno));
    return FALSE;
  }
  // Done under the same lock as the rename, so no other call sees the new name with records still
  // under the old one.
  renameRecordsLocked(from, to);
  return TRUE;
}

BOOL WINAPI CreateDirectoryW(LPCWSTR path, LPSECURITY_ATTRIBUTES) {
  std::string host;
  if (!hostOf(path, host)) return FALSE;
  if (kindOf(host) != Kind::None) {
    SetLastError(ERROR_ALREADY_EXISTS);
    return FALSE;
  }
  if (!parentExists(host)) {
    SetLastError(ERROR_PATH_NOT_FOUND);
    return FALSE;
  }
  if (::mkdir(host.c_str(), 0777) != 0) {
    // The name may have been created since the check above; that case reports
    // ERROR_ALREADY_EXISTS, as the check does.
    SetLastError(errno == EEXIST ? ERROR_ALREADY_EXISTS : errorFromErrno(errno, true));
    return FALSE;
  }
  return TRUE;
}

BOOL WINAPI RemoveDirectoryW(LPCWSTR path) {
  std::string host;
  if (!hostOf(path, host)) return FALSE;
  auto& f = files();
  std::lock_guard lk(f.mu);
  Kind kind = kindOf(host);
  if (kind != Kind::Dir) {
    if (kind == Kind::File)
      SetLastError(ERROR_DIRECTORY);
    else
      setMissing(host);
    return FALSE;
  }
  // rmdir itself refuses a folder with content, and ENOTEMPTY becomes ERROR_DIR_NOT_EMPTY.
  if (::rmdir(host.c_str()) != 0) {
    SetLastError(errorFromErrno(errno));
    return FALSE;
  }
  f.attributes.erase(host);
  return TRUE;
}

// Reports the recorded attributes with the directory and link bits added from the disk, so those
// two are never out of date.
DWORD WINAPI GetFileAttributesW(LPCWSTR name) {
  std::string host;
  if (!hostOf(name, host)) return INVALID_FILE_ATTRIBUTES;
  auto& f = files();
  std::lock_guard lk(f.mu);
  Kind kind = kindOf(host);
  if (kind == Kind::None) {
    setMissing(host);
    return INVALID_FILE_ATTRIBUTES;
  }
  return attributesLocked(host, kind);
}

BOOL WINAPI SetFileAttributesW(LPCWSTR name, DWORD attributes) {
  std::string host;
  if (!hostOf(name, host)) return FALSE;
  auto& f = files();
  std::lock_guard lk(f.mu);
  Kind kind = kindOf(host);
  if (kind == Kind::None) {
    setMissing(host);
    return FALSE;
  }
  // Bits outside the mask are dropped without an error. FILE_ATTRIBUTE_NORMAL is therefore stored
  // as 0, and attributesLocked turns that back into FILE_ATTRIBUTE_NORMAL for a file.
  f.attributes[host] = attributes & kSettableAttributes;
  return TRUE;
}

DWORD WINAPI GetCurrentDirectoryW(DWORD size, LPWSTR buffer) {
  return copyPathOut(currentDirectory(), buffer, size);
}

BOOL WINAPI SetCurrentDirectoryW(LPCWSTR path) {
  std::u16string full;
  std::string host;
  if (!hostOf(path, host, &full)) return FALSE;
  Kind kind = kindOf(host);
  if (kind != Kind::Dir) {
    if (kind == Kind::File)
      SetLastError(ERROR_DIRECTORY);
    else
      setMissing(host);
    return FALSE;
  }
  std::lock_guard lk(stateMutex());
  // full comes from fullPath, so currentDir keeps the form of a drive, a colon and a backslash
  // that fullPath relies on when it cuts off the first two characters.
  state().currentDir = full;
  return TRUE;
}

// --- searches -------------------------------------------------------------------------

HANDLE WINAPI FindFirstFileW(LPCWSTR pattern, LPWIN32_FIND_DATAW data) {
  std::u16string full;
  // Wildcards are accepted in the last component only. fullPath drops a trailing backslash, so
  // "C:\dir\" looks for "dir" itself in the root.
  if (!data || !fullPath(pattern, full, true)) {
    if (!data) SetLastError(ERROR_INVALID_PARAMETER);
    return INVALID_HANDLE_VALUE;
  }
  size_t slash = full.rfind(u'\\');
  std::u16string dir = full.substr(0, slash + 1), name = full.substr(slash + 1);
  // Only a bare drive root leaves no name to search for.
  if (name.empty()) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return INVALID_HANDLE_VALUE;
  }
  // "*.*" means every name, with or without a dot.
  if (name.size() >= 2 && name.compare(name.size() - 2, 2, u".*") == 0 &&
      name.find_first_not_of(u"*.") == std::u16string::npos)
    name = u"*";
  std::string hostDir = plat_HostPath(dir.c_str());
  if (hostDir.empty() || kindOf(hostDir) != Kind::Dir) {
    SetLastError(ERROR_PATH_NOT_FOUND);
    return INVALID_HANDLE_VALUE;
  }
  std::vector<std::string> names;
  // The drive root is three characters long, as in "C:\", so a longer folder path lies below it.
  if (dir.size() > 3) names = {".", ".."};  // every folder but a drive's root lists these
  std::error_code ec;
  for (auto& e : fs::directory_iterator(hostDir, ec)) names.push_back(e.path().filename().string());
  // Sorted because the host returns names in no fixed order; "." and ".." stay in front.
  std::sort(names.begin() + (dir.size() > 3 ? 2 : 0), names.end());
  auto obj = std::make_shared<FindObject>();
  auto& f = files();
  {
    std::lock_guard lk(f.mu);
    for (auto& n : names) {
      std::u16string wide = fromUtf8(n);
      // cFileName holds MAX_PATH characters with the terminator, so a longer name is left out
      // rather than cut.
      if (wide.size() >= MAX_PATH || !wildcardMatch(name, 0, wide, 0)) continue;
      std::string host = n == "."    ? hostDir
                         : n == ".." ? hostDir.substr(0, hostDir.rfind('/'))
                                     : hostDir + "/" + n;
      struct stat st;
      // An entry that cannot be examined, such as a dangling link or a file deleted meanwhile, is
      // left out.
      if (::stat(host.c_str(), &st) != 0) continue;
      WIN32_FIND_DATAW d{};
      Kind kind = S_ISDIR(st.st_mode) ? Kind::Dir : Kind::File;
      d.dwFileAttributes = n == "." || n == ".." ? FILE_ATTRIBUTE_DIRECTORY : attributesLocked(host, kind);
      d.ftCreationTime = fileTimeOf(st.st_ctim);
      d.ftLastAccessTime = fileTimeOf(st.st_atim);
      d.ftLastWriteTime = fileTimeOf(st.st_mtim);
      if (kind == Kind::File) {
        d.nFileSizeHigh = (DWORD)((uint64_t)st.st_size >> 32);
        d.nFileSizeLow = (DWORD)st.st_size;
      }
      std::memcpy(d.cFileName, wide.c_str(), (wide.size() + 1) * sizeof(WCHAR));
      obj->entries.push_back(d);
    }
  }
  if (obj->entries.empty()) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return INVALID_HANDLE_VALUE;
  }
  *data = obj->entries[0];
  // Entry 0 has just been returned, so FindNextFileW goes on with entry 1.
  obj->next = 1;
  HANDLE h = handleAdd(obj);
  if (!h) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return INVALID_HANDLE_VALUE;
  }
  return h;
}

// Copies the next stored entry and advances under the object's lock, so threads that share a
// search handle do not get the same entry twice.
BOOL WINAPI FindNextFileW(HANDLE find, LPWIN32_FIND_DATAW data) {
  auto obj = handleGetAs<FindObject>(find);
  if (!obj || !data) {
    SetLastError(obj ? ERROR_INVALID_PARAMETER : ERROR_INVALID_HANDLE);
    return FALSE;
  }
  std::lock_guard lk(obj->mu);
  if (obj->next >= obj->entries.size()) {
    SetLastError(ERROR_NO_MORE_FILES);
    return FALSE;
  }
  *data = obj->entries[obj->next++];
  return TRUE;
}

BOOL WINAPI FindClose(HANDLE find) {
  // The type check keeps a file or mapping handle from being closed through this call.
  if (!handleGetAs<FindObject>(find)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  return CloseHandle(find);
}

// --- well-known folders -------------------------------------------------------------

DWORD WINAPI GetTempPathW(DWORD size, LPWSTR buffer) {
  // Called for its side effect of creating the folder; the text returned below differs by its
  // trailing backslash.
  knownFolder(u"C:\\Windows\\Temp");
  return copyPathOut(u"C:\\Windows\\Temp\\", buffer, size);
}

UINT WINAPI GetWindowsDirectoryW(LPWSTR buffer, UINT size) {
  std::u16string set;
  {
    std::lock_guard lk(stateMutex());
    set = state().windowsDir;
  }
  // A directory set through plat_SetWindowsDirectory is returned as it stands and, unlike the
  // default, is not created.
  if (!set.empty()) return copyPathOut(set, buffer, size);
  return copyPathOut(knownFolder(u"C:\\Windows"), buffer, size);
}

UINT WINAPI GetSystemDirectoryW(LPWSTR buffer, UINT size) {
  return copyPathOut(knownFolder(u"C:\\Windows\\system32"), buffer, size);
}

// Builds a name from the folder, up to three prefix characters, a hexadecimal number and ".TMP".
// Prefix "abcd" with number 0x1A gives "abc1A.TMP". A number given by the caller is just
// formatted; otherwise a free one is found and its empty file is left in place.
UINT WINAPI GetTempFileNameW(LPCWSTR path, LPCWSTR prefix, UINT unique, LPWSTR tempFileName) {
  std::u16string dir;
  if (!tempFileName || !fullPath(path, dir)) {
    if (!tempFileName) SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  std::string hostDir = plat_HostPath(dir.c_str());
  if (hostDir.empty() || kindOf(hostDir) != Kind::Dir) {
    SetLastError(ERROR_DIRECTORY);
    return 0;
  }
  if (dir.back() != u'\\') dir += u'\\';
  std::u16string pre = prefix ? std::u16string(prefix, std::min<size_t>(wlen(prefix), 3)) : std::u16string();
  auto nameFor = [&](UINT n) {
    static const char16_t kHex[] = u"0123456789ABCDEF";
    std::u16string hex;
    // The do loop writes at least one digit, and no leading zeros are added.
    do {
      hex.insert(hex.begin(), kHex[n & 0xF]);
      n >>= 4;
    } while (n);
    return dir + pre + hex + u".TMP";
  };
  // Tested with the longest number, so each name formed below fits a buffer of MAX_PATH
  // characters.
  if (nameFor(0xFFFF).size() >= MAX_PATH) {
    SetLastError(ERROR_BUFFER_OVERFLOW);
    return 0;
  }
  // Only the low 16 bits count, so 0x10000 is treated like 0 and a number is chosen. This branch
  // neither checks for nor creates the file.
  if (unique & 0xFFFF) {
    unique &= 0xFFFF;
    std::u16string n = nameFor(unique);
    std::memcpy(tempFileName, n.c_str(), (n.size() + 1) * sizeof(WCHAR));
    return unique;
  }
  // Numbers go on from the last one handed out; each candidate is created
  // exclusively, so two callers never get the same name.
  static std::atomic<UINT> counter{(GetTickCount() & 0xFFFF) | 1};
  for (UINT tries = 0; tries < 0xFFFF; ++tries) {
    UINT n = counter.fetch_add(1) & 0xFFFF;
    // 0 is the failure result, so it cannot be used as a number; the counter passes it when the
    // low 16 bits wrap.
    if (n == 0) continue;
    std::u16string name = nameFor(n);
    HANDLE h =
        CreateFileW(name.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h != INVALID_HANDLE_VALUE) {
      CloseHandle(h);
      std::memcpy(tempFileName, name.c_str(), (name.size() + 1) * sizeof(WCHAR));
      SetLastError(NO_ERROR);
      return n;
    }
    DWORD e = GetLastError();
    // A taken name moves on to the next number. ERROR_ACCESS_DENIED is included because
    // CreateFileW reports it for a folder of that name. Other errors would repeat for each number,
    // so they end the search.
    if (e != ERROR_FILE_EXISTS && e != ERROR_ALREADY_EXISTS && e != ERROR_ACCESS_DENIED) return 0;
  }
  SetLastError(ERROR_FILE_EXISTS);
  return 0;
}

HRESULT WINAPI SHGetFolderPathW(HWND, int folder, HANDLE, DWORD, LPWSTR path) {
  // Supports the common documents folder alone, with or without CSIDL_FLAG_CREATE; the folder is
  // created in either case. Results are HRESULTs, and path needs room for MAX_PATH characters,
  // since no size is passed.
  if (!path) return E_INVALIDARG;
  {
    std::lock_guard lk(stateMutex());
    // Lets plat_SetFolderPathFails force the failure path of a caller.
    if (state().folderPathFails) return E_FAIL;
  }
  if ((folder & ~CSIDL_FLAG_CREATE) != CSIDL_COMMON_DOCUMENTS) return E_INVALIDARG;
  std::u16string p = knownFolder(u"C:\\Documents and Settings\\All Users\\Documents");
  std::memcpy(path, p.c_str(), (p.size() + 1) * sizeof(WCHAR));
  return S_OK;
}

DWORD WINAPI GetShortPathNameW(LPCWSTR longPath, LPWSTR shortPath, DWORD size) {
  std::string host;
  if (!longPath || !hostOf(longPath, host)) {
    if (!longPath) SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  if (kindOf(host) == Kind::None) {
    setMissing(host);
    return 0;
  }
  // No separate short names are kept, so an existing path is returned exactly as the caller wrote
  // it.
  return copyPathOut(std::u16string(longPath, wlen(longPath)), shortPath, size);
}

// --- file mapping ----------------------------------------------------------------------

HANDLE WINAPI CreateFileMappingW(HANDLE file, LPSECURITY_ATTRIBUTES, DWORD protect, DWORD maxSizeHigh,
                                 DWORD maxSizeLow, LPCWSTR) {
  // The protection is in the low byte; flags above it are ignored.
  const DWORD page = protect & 0xFF;
  if (page != PAGE_READONLY && page != PAGE_READWRITE && page != PAGE_WRITECOPY) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  const uint64_t maxSize = ((uint64_t)maxSizeHigh << 32) | maxSizeLow;
  auto m = std::make_shared<MappingObject>();
  // PAGE_WRITECOPY counts as not writable, because its changes must not reach the file.
  m->writable = page == PAGE_READWRITE;
  if (file == INVALID_HANDLE_VALUE) {
    // Memory not backed by a file.
    if (maxSize == 0) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return nullptr;
    }
    m->size = maxSize;
  } else {
    auto f = fileOf(file);
    if (!f) return nullptr;
    // Mapping always reads the file, so read access is needed even for a writable mapping, which
    // needs write access too.
    if (!(f->access_ & kRead) || (m->writable && !(f->access_ & kWrite))) {
      SetLastError(ERROR_ACCESS_DENIED);
      return nullptr;
    }
    std::lock_guard io(f->mu_);
    struct stat st;
    if (::fstat(f->fd_, &st) != 0) {
      SetLastError(ERROR_INVALID_HANDLE);
      return nullptr;
    }
    uint64_t size = (uint64_t)st.st_size;
    if (size == 0 && maxSize == 0) {
      SetLastError(ERROR_FILE_INVALID);
      return nullptr;
    }
    // A writable mapping larger than its file extends the file: 100 bytes with a maximum of 4096
    // become 4096. A read-only one cannot do that and is refused.
    if (maxSize > size) {
      if (!m->writable) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
      }
      if (::ftruncate(f->fd_, (off_t)maxSize) != 0) {
        SetLastError(ERROR_DISK_FULL);
        return nullptr;
      }
      size = maxSize;
    }
    // A maximum of 0 means the whole file; a smaller maximum limits the mapping without cutting
    // the file.
    m->size = maxSize ? maxSize : size;
    m->fd = ::fcntl(f->fd_, F_DUPFD_CLOEXEC, 0);
    if (m->fd < 0) {
      SetLastError(ERROR_TOO_MANY_OPEN_FILES);
      return nullptr;
    }
  }
  HANDLE h = handleAdd(m);
  if (!h)
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
  else
    SetLastError(NO_ERROR);
  return h;
}

// Copies the requested range into new memory and returns its address. Writes through the pointer
// change that copy and reach the file when UnmapViewOfFile runs.
LPVOID WINAPI MapViewOfFile(HANDLE mapping, DWORD access, DWORD offsetHigh, DWORD offsetLow, SIZE_T bytes) {
  auto m = handleGetAs<MappingObject>(mapping);
  if (!m) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  // A FILE_MAP_COPY view may be changed by its owner, but with write false the changes are dropped
  // on unmapping.
  const bool write = (access & FILE_MAP_WRITE) && access != FILE_MAP_COPY;
  if (write && !m->writable) {
    SetLastError(ERROR_ACCESS_DENIED);
    return nullptr;
  }
  const uint64_t offset = ((uint64_t)offsetHigh << 32) | offsetLow;
  // Testing the offset first keeps m->size - offset from wrapping, and comparing bytes with the
  // remainder avoids an overflowing sum. For a mapping of 100 bytes and offset 40, 60 bytes pass
  // and 61 are refused.
  if (offset > m->size || (bytes == 0 && offset == m->size) || bytes > m->size - offset) {
    SetLastError(ERROR_ACCESS_DENIED);
    return nullptr;
  }
  View v;
  v.mapping = m;
  v.offset = offset;
  v.size = bytes ? bytes : (size_t)(m->size - offset);
  v.write = write;
  // The trailing parentheses zero the memory, which gives unbacked mappings their initial content
  // and covers a short read below.
  v.data.reset(new (std::nothrow) BYTE[v.size]());
  if (!v.data) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  if (m->fd >= 0) {
    size_t done = 0;
    while (done < v.size) {
      // pread takes its own offset, so the position shared with the original file handle does not
      // move.
      ssize_t n = ::pread(m->fd, v.data.get() + done, v.size - done, (off_t)(offset + done));
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;  // the file shrank: the rest reads as zero
      done += (size_t)n;
    }
  }
  // Taken before the move. The buffer itself does not move with the View, so the address remains
  // valid as pointer and key.
  void* base = v.data.get();
  std::lock_guard lk(viewsMutex());
  views().emplace(base, std::move(v));
  return base;
}

BOOL WINAPI UnmapViewOfFile(LPCVOID base) {
  // The view is moved out under the lock and written after it, so a slow disk does not hold up
  // other mappings. Its memory is freed when v goes out of scope, even if writing fails.
  View v;
  {
    std::lock_guard lk(viewsMutex());
    auto it = views().find(base);
    if (it == views().end()) {
      SetLastError(ERROR_INVALID_ADDRESS);
      return FALSE;
    }
    v = std::move(it->second);
    views().erase(it);
  }
  // The whole range is written back, changed or not, through the mapping's own descriptor, so this
  // works after the file handle is closed.
  if (v.write && v.mapping->fd >= 0) {
    size_t done = 0;
    while (done < v.size) {
      ssize_t n = ::pwrite(v.mapping->fd, v.data.get() + done, v.size - done, (off_t)(v.offset + done));
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {
        SetLastError(ERROR_WRITE_FAULT);
        return FALSE;
      }
      done += (size_t)n;
    }
  }
  return TRUE;
}

// --- control ----------------------------------------------------------------------------

void plat_SetWindowsDirectory(const char16_t* path) {
  std::lock_guard lk(stateMutex());
  // Null clears the setting, and GetWindowsDirectoryW returns its default again.
  state().windowsDir = path ? path : u"";
}

void plat_SetFolderPathFails(BOOL fails) {
  std::lock_guard lk(stateMutex());
  state().folderPathFails = fails != 0;
}

// Arms a single failure for the n-th write from now, counted over all files, with 1 meaning the
// next one and 0 turning it off. That write stores at most shortBytes before it reports a full
// disk.
void plat_FailFileWriteAfter(uint32_t n, uint32_t shortBytes) {
  std::lock_guard lk(plat::stateMutex());
  plat::state().fileWriteFaultIn = n;
  plat::state().fileWriteFaultShort = shortBytes;
}
