/*
 * Serves the Win32 printer calls from the machine's registry hive and a spool directory: printers,
 * drivers, printer data and added forms are registry keys, and documents are files. A handle keeps
 * the printer's name, its access and the open document, while settings are loaded from the hive
 * again for each query. StartDocPrinterW creates a job's byte file and line record, page and write
 * calls add to them, and ending, aborting or closing the handle finishes the job. The plat_
 * functions at the end install printers, plan faults and rebuild the list of jobs from the
 * records.
 */
#include "plat/spooler.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>
#include <unordered_map>

#include "handles.h"
#include "plat/control.h"
#include "plat/error.h"
#include "registry_store.h"
#include "state.h"
#include "strutil.h"

namespace fs = std::filesystem;
namespace reg = plat::registry;

namespace {

// ---- where the spooler keeps things ---------------------------------------
// Printers, drivers and added forms live in the machine hive, written with
// the spooler's own rights (the administrator rule of the registry functions
// does not apply to the service itself).

const std::u16string kPrint = u"SYSTEM\\CurrentControlSet\\Control\\Print";
// Both a part of the driver keys' path and the one environment name GetPrinterDriverW accepts.
const std::u16string kEnvironment = u"Windows NT x86";
// The subkey behind the calls that take no key name, such as GetPrinterDataW; the Ex calls name
// their own.
const std::u16string kDataKey = u"PrinterDriverData";

// Null becomes an empty string, so optional fields can be passed in unchecked.
std::u16string u16(const char* s) { return s ? plat::fromUtf8(s) : std::u16string(); }
std::u16string u16(LPCWSTR s) { return s ? std::u16string(s, plat::wlen(s)) : std::u16string(); }

reg::Path pathOf(const std::u16string& text) {
  reg::Path p;
  reg::splitPath(text, &p);
  return p;
}

// A printer's key: "\" may appear in printer names ("\\server\name") but not
// in key names, so it is written as ",".
reg::Path printerPath(const std::u16string& name) {
  // "\\srv\hp" becomes the key ",,srv,hp". The real spelling is kept in the key's "Name" value,
  // which loadPrinter reads back.
  std::u16string k = name;
  std::replace(k.begin(), k.end(), u'\\', u',');
  reg::Path p = pathOf(kPrint + u"\\Printers");
  p.push_back(k);
  return p;
}

// The version is part of the path, so a driver of one name can be installed for version 2 and
// version 3 side by side.
reg::Path driverPath(DWORD version, const std::u16string& driver) {
  reg::Path p = pathOf(kPrint + u"\\Environments\\" + kEnvironment + u"\\Drivers\\Version-" +
                       plat::fromUtf8(std::to_string(version)));
  p.push_back(driver);
  return p;
}

reg::Path formsPath() { return pathOf(kPrint + u"\\Forms"); }

std::string hive() { return reg::machineHiveFile(); }

// A missing value and an empty one both give an empty string. The type is not looked at, and an
// odd last byte is dropped by the division.
std::u16string getString(const reg::Path& key, const std::u16string& name) {
  reg::Value v;
  if (reg::getValue(hive(), key, name, &v)) return {};
  std::u16string s(v.data.size() / 2, u'\0');
  if (!s.empty()) std::memcpy(s.data(), v.data.data(), s.size() * 2);
  while (!s.empty() && s.back() == 0) s.pop_back();
  return s;
}

// Splits at the nulls and skips empty strings, so the closing null of the list adds no entry: "a",
// null, "b", null, null gives two strings.
std::vector<std::u16string> getMulti(const reg::Path& key, const std::u16string& name) {
  reg::Value v;
  std::vector<std::u16string> out;
  if (reg::getValue(hive(), key, name, &v)) return out;
  std::u16string cur;
  for (size_t i = 0; i + 1 < v.data.size(); i += 2) {
    char16_t c = (char16_t)(v.data[i] | (v.data[i + 1] << 8));
    if (c) {
      cur += c;
    } else if (!cur.empty()) {
      out.push_back(cur);
      cur.clear();
    }
  }
  return out;
}

// The fallback also stands in for a value that is not exactly four bytes long.
DWORD getDword(const reg::Path& key, const std::u16string& name, DWORD fallback = 0) {
  reg::Value v;
  if (reg::getValue(hive(), key, name, &v) || v.data.size() != 4) return fallback;
  DWORD d;
  std::memcpy(&d, v.data.data(), 4);
  return d;
}

// The terminator is stored with the text: "RAW" takes (3 + 1) * 2 = 8 bytes. getString strips it
// again. Like the other setters, this returns 0 on success.
LONG setString(const reg::Path& key, const std::u16string& name, const std::u16string& s) {
  return reg::setValue(hive(), key, name, REG_SZ, (const BYTE*)s.c_str(), (DWORD)((s.size() + 1) * 2));
}

LONG setMulti(const reg::Path& key, const std::u16string& name, const std::vector<std::u16string>& list) {
  std::u16string all;
  for (auto& s : list) {
    all += s;
    all += u'\0';
  }
  // The extra null ends the list. An empty list is stored as this one character, two bytes.
  all += u'\0';
  return reg::setValue(hive(), key, name, REG_MULTI_SZ, (const BYTE*)all.data(), (DWORD)(all.size() * 2));
}

LONG setDword(const reg::Path& key, const std::u16string& name, DWORD d) {
  return reg::setValue(hive(), key, name, REG_DWORD, (const BYTE*)&d, 4);
}

// A Windows path, as reported to callers; plat_InstallPrinter turns it into a host path before it
// touches files.
std::u16string driverDirectory(DWORD version) {
  return u"C:\\WINDOWS\\system32\\spool\\drivers\\w32x86\\" + plat::fromUtf8(std::to_string(version)) + u"\\";
}

// A snapshot of a printer's registry key, taken by loadPrinter. Changing it does not change the
// printer.
struct Printer {
  std::u16string name, share, port, driver, comment, location, datatype, processor;
  DWORD attributes = 0, priority = 1, driverVersion = 3;
  std::vector<BYTE> devmode;
};

// The file fields are relative to the driver directory, which GetPrinterDriverW puts in front of
// them.
struct Driver {
  std::u16string name, driverFile, dataFile, configFile, helpFile, monitor, datatype;
  std::vector<std::u16string> dependent;
  DWORD version = 3;
};

bool loadPrinter(const std::u16string& name, Printer* p) {
  reg::Path key = printerPath(name);
  // An empty name is refused before the lookup, as it names no printer's key.
  if (name.empty() || !reg::keyExists(hive(), key)) return false;
  p->name = getString(key, u"Name");
  p->share = getString(key, u"Share Name");
  p->port = getString(key, u"Port");
  p->driver = getString(key, u"Printer Driver");
  p->comment = getString(key, u"Description");
  p->location = getString(key, u"Location");
  p->datatype = getString(key, u"Datatype");
  p->processor = getString(key, u"Print Processor");
  p->attributes = getDword(key, u"Attributes");
  p->priority = getDword(key, u"Priority", 1);
  p->driverVersion = getDword(key, u"Driver Version", 3);
  reg::Value v;
  // A printer without this value keeps an empty devmode, which GetPrinterW reports as a null
  // pointer.
  if (!reg::getValue(hive(), key, u"Default DevMode", &v)) p->devmode = v.data;
  return true;
}

// Looks the driver up under the version stored with the printer, so the printer's key has to name
// both the driver and its version correctly.
bool loadDriver(const Printer& p, Driver* d) {
  reg::Path key = driverPath(p.driverVersion, p.driver);
  if (!reg::keyExists(hive(), key)) return false;
  d->name = p.driver;
  d->version = getDword(key, u"Version", p.driverVersion);
  d->driverFile = getString(key, u"Driver");
  d->dataFile = getString(key, u"Data File");
  d->configFile = getString(key, u"Configuration File");
  d->helpFile = getString(key, u"Help File");
  d->monitor = getString(key, u"Monitor");
  d->datatype = getString(key, u"Datatype");
  d->dependent = getMulti(key, u"Dependent Files");
  return true;
}

// ---- handles -----------------------------------------------------------------

void appendRecord(DWORD job, const std::string& line);

// The mutex is not recursive: code run under it must not call a function that takes it again.
// WritePrinter takes the state lock while holding it, so the order is this lock first and the
// state lock second.
std::mutex g_mu;  // guards the state of every printer handle

// An opened printer in the stand-in's handle table.
struct Handle : plat::HandleObject {
  Handle(std::u16string p, DWORD a);
  ~Handle() override;
  bool onClose() override;
  std::u16string printer;
  DWORD access = 0;
  DWORD job = 0;  // open document, 0 when none
  // Page starts so far in the open document, noted with each write; 0 means the write came before
  // the first page.
  uint32_t pages = 0;
  bool inPage = false;
  // The open document's byte file and line record, open from the start of
  // the document to its end: a job of many small writes pays one system
  // call a write, not an open and a close. Record lines wait in `pending`
  // until it grows large, the job ends or its record is read.
  int dataFd = -1, recordFd = -1;
  std::string pending;
  void record(const std::string& line);
  void flushRecord();
  void closeJobFiles();
};

// Holds plain pointers without owning them. The constructor adds and the destructor removes each
// one under g_mu, so an entry may be used as long as that lock is held.
std::vector<Handle*> g_live;  // every printer handle, for the job count

Handle::Handle(std::u16string p, DWORD a) : printer(std::move(p)), access(a) {
  std::lock_guard lk(g_mu);
  g_live.push_back(this);
}

Handle::~Handle() {
  std::lock_guard lk(g_mu);
  // Covers a handle destroyed with files still open. After onClose there is nothing left to do
  // here, as the descriptors are then -1.
  closeJobFiles();
  g_live.erase(std::find(g_live.begin(), g_live.end(), this));
}

// Writes all of `size` bytes; false when the file takes fewer.
bool writeAll(int fd, const void* data, size_t size) {
  const char* p = (const char*)data;
  while (size) {
    const ssize_t n = ::write(fd, p, size);
    // A signal interrupted the call before anything was written; the same bytes are tried again.
    if (n < 0 && errno == EINTR) continue;
    // Zero counts as failure too, otherwise the loop could spin without progress.
    if (n <= 0) return false;
    p += n;
    size -= (size_t)n;
  }
  return true;
}

// Needs g_mu held. Without a record descriptor the line goes straight to the file named by the
// job's id; otherwise it waits until 64 KiB have gathered.
void Handle::record(const std::string& line) {
  if (recordFd < 0) return appendRecord(job, line);
  pending += line;
  pending += '\n';
  if (pending.size() >= 65536) flushRecord();
}

// Called with g_mu held, also by plat_GetJobs, which needs the waiting lines on disk before it
// reads the records.
void Handle::flushRecord() {
  if (recordFd >= 0 && !pending.empty()) writeAll(recordFd, pending.data(), pending.size());
  pending.clear();
}

void Handle::closeJobFiles() {
  // Must come before the closing, as it writes through recordFd.
  flushRecord();
  if (dataFd >= 0) ::close(dataFd);
  if (recordFd >= 0) ::close(recordFd);
  // Marks both as closed, so a second call does not close a descriptor number that has since been
  // given to something else.
  dataFd = recordFd = -1;
}

// A document never ended is not printed.
bool Handle::onClose() {
  std::lock_guard lk(g_mu);
  // Comes before the job is cleared and the files are closed: record() needs the descriptor or,
  // failing that, the job's id.
  if (job) record("state aborted");
  closeJobFiles();
  job = 0;
  return true;
}

// Runs f on the handle's state under the lock; ERROR_INVALID_HANDLE when it
// is not an open printer.
template <class F>
DWORD withHandle(HANDLE h, F f) {
  // The reference is declared before the lock and so is released after it. If it is the last one,
  // ~Handle takes g_mu itself and would deadlock were the lock still held.
  auto obj = plat::handleGetAs<Handle>(h);
  if (!obj) return ERROR_INVALID_HANDLE;
  std::lock_guard lk(g_mu);
  return f(*obj);
}

// Gives false, so that a caller can set the error and return in one statement.
bool fail(DWORD code) {
  SetLastError(code);
  return false;
}

// ---- packing records with their strings behind them -------------------------

class Packer {
 public:
  // A null base means measuring: offsets advance but nothing is written, so both passes run the
  // same arithmetic. The first fixedSize bytes are left for the records themselves.
  Packer(BYTE* base, size_t fixedSize) : base_(base), off_(fixedSize) {}
  LPWSTR str(const std::u16string& s) {
    // Rounds up to an even offset for 16-bit characters: 13 becomes 14 and 14 stays.
    off_ = (off_ + 1) & ~(size_t)1;
    LPWSTR p = base_ ? (LPWSTR)(base_ + off_) : nullptr;
    if (base_) {
      std::memcpy(p, s.c_str(), (s.size() + 1) * 2);
    }
    off_ += (s.size() + 1) * 2;
    return p;
  }
  // For fields where nothing is reported as null; str() would give a pointer to an empty string.
  LPWSTR strOrNull(const std::u16string& s) { return s.empty() ? nullptr : str(s); }
  LPWSTR multi(const std::vector<std::u16string>& list) {
    if (list.empty()) return nullptr;
    std::u16string all;
    // "a" and "b" become four characters, each followed by its null; the terminator from str()
    // makes five and closes the list.
    for (auto& s : list) all += s + u'\0';
    LPWSTR p = str(all);  // str() adds the final terminator
    return p;
  }
  void* blob(const std::vector<BYTE>& b) {
    if (b.empty()) return nullptr;
    // Rounds up to a multiple of eight, counted from the start of the buffer, so that a structure
    // can be read in place: 41 becomes 48.
    off_ = (off_ + 7) & ~(size_t)7;
    void* p = base_ ? base_ + off_ : nullptr;
    if (base_) std::memcpy(p, b.data(), b.size());
    off_ += b.size();
    return p;
  }
  size_t size() const { return off_; }

 private:
  BYTE* base_;
  size_t off_;
};

// Measures the record with a dry run of fill, then fills the caller's buffer
// when it is large enough.
template <class T, class F>
BOOL packInfo(LPBYTE buffer, DWORD size, LPDWORD needed, F fill) {
  // The size pointer is required even when the buffer is large enough, since the result of the dry
  // run goes there.
  if (!needed) return fail(ERROR_INVALID_PARAMETER);
  T dry{};
  Packer measure(nullptr, sizeof(T));
  // fill must add the same strings in the same order on both runs, or the second would outgrow the
  // measured size. With a 12-byte record and the strings "AB" and "", the size is 12 + 6 + 2 = 20.
  fill(dry, measure);
  *needed = (DWORD)measure.size();
  if (!buffer || size < *needed) return fail(ERROR_INSUFFICIENT_BUFFER);
  // Clears the alignment gaps as well, so no old bytes of the buffer remain between the strings.
  std::memset(buffer, 0, *needed);
  T rec{};
  Packer real(buffer, sizeof(T));
  fill(rec, real);
  // The record is built in a local and copied in last, so the caller's buffer need not be aligned
  // for T.
  std::memcpy(buffer, &rec, sizeof(T));
  return TRUE;
}

// ---- forms ------------------------------------------------------------------

struct BuiltinForm;
// Declared ahead because allForms needs the table, which is defined further down.
const BuiltinForm* builtinForms(size_t* count);

// Lengths are in micrometres. FORM_BUILTIN in the flags marks a form that SetFormW and DeleteFormW
// refuse to touch.
struct Form {
  std::u16string name;
  DWORD flags = 0;
  SIZEL size{};
  RECTL area{};
};

Form builtinForm(const BuiltinForm* table, size_t i);

// Lists the built-in forms first and the added ones behind them, which keeps a built-in form's
// place in the list equal to its paper number.
std::vector<Form> allForms() {
  std::vector<Form> out;
  size_t n = 0;
  const BuiltinForm* table = builtinForms(&n);
  for (size_t i = 0; i < n; ++i) out.push_back(builtinForm(table, i));
  std::vector<reg::Value> added;
  if (reg::listValues(hive(), formsPath(), &added) == ERROR_SUCCESS) {
    for (auto& v : added) {
      // An added form is seven 4-byte numbers, 28 bytes, in the order storeForm writes: width,
      // height, left, top, right, bottom, flags. Anything else under the key is passed over.
      if (v.type != REG_BINARY || v.data.size() != 28) continue;
      Form f;
      f.name = v.name;
      LONG w[7];
      std::memcpy(w, v.data.data(), 28);
      f.size = SIZEL{w[0], w[1]};
      f.area = RECTL{w[2], w[3], w[4], w[5]};
      f.flags = (DWORD)w[6];
      out.push_back(f);
    }
  }
  return out;
}

// The result points into the caller's list, which has to outlive it; null when no name matches.
const Form* findForm(const std::vector<Form>& forms, const std::u16string& name) {
  for (auto& f : forms)
    if (reg::sameName(f.name, name)) return &f;
  return nullptr;
}

DWORD checkForm(const FORM_INFO_1W* f) {
  if (f->Size.cx <= 0 || f->Size.cy <= 0) return ERROR_INVALID_FORM_SIZE;
  const RECTL& a = f->ImageableArea;
  // Edges may coincide, so an area whose left equals its right passes.
  if (a.left < 0 || a.top < 0 || a.left > a.right || a.top > a.bottom) return ERROR_INVALID_FORM_SIZE;
  return ERROR_SUCCESS;
}

// Serves both adding and changing, as setting an existing value replaces it. Of the flags just
// FORM_PRINTER is kept, so a caller cannot mark a form as built-in and thereby lock it against
// change.
LONG storeForm(const std::u16string& name, const FORM_INFO_1W* f) {
  LONG w[7] = {f->Size.cx,
               f->Size.cy,
               f->ImageableArea.left,
               f->ImageableArea.top,
               f->ImageableArea.right,
               f->ImageableArea.bottom,
               (LONG)(f->Flags & FORM_PRINTER)};
  // The forms key need not exist before the first form is added.
  if (LONG r = reg::createKey(hive(), formsPath(), nullptr)) return r;
  return reg::setValue(hive(), formsPath(), name, REG_BINARY, (const BYTE*)w, sizeof w);
}

// ---- jobs --------------------------------------------------------------------
// <root>/spool/jobs/<id>.prn holds the bytes taken, <id>.job a line record:
// "printer", "document", "output", "datatype" (UTF-8, %XX-escaped), then
// "page" at every page start, "write <requested> <taken> <ok> <page>" for
// every WritePrinter call and "state <printed|aborted>" at the end.

std::string jobDir() { return std::string(plat_GetMachineRoot()) + "/spool/jobs"; }

// Control characters and "%" become %XX, which keeps each field on one line of the record: "50%"
// followed by a newline is written as "50%25%0A". Spaces and bytes above 0x7F pass unchanged.
std::string esc(const std::u16string& s) {
  std::string out;
  for (unsigned char c : plat::toUtf8(s)) {
    if (c < 0x20 || c == '%') {
      // Room for the percent sign, two digits and the terminator.
      char b[4];
      std::snprintf(b, sizeof b, "%%%02X", c);
      out += b;
    } else {
      out += (char)c;
    }
  }
  return out;
}

std::string unesc(const std::string& s) {
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    // A "%" without two hex digits behind it is kept as it stands. "%41b" gives "Ab": the step of
    // two here and the loop's own step pass the three characters.
    if (s[i] == '%' && i + 2 < s.size() && std::isxdigit((unsigned char)s[i + 1]) &&
        std::isxdigit((unsigned char)s[i + 2])) {
      out += (char)std::stoi(s.substr(i + 1, 2), nullptr, 16);
      i += 2;
    } else {
      out += s[i];
    }
  }
  return out;
}

// Opens and closes the file for one line. Used for a job's first lines, before its descriptors
// exist, and by record() when there is no descriptor.
void appendRecord(DWORD job, const std::string& line) {
  std::ofstream f(jobDir() + "/" + std::to_string(job) + ".job", std::ios::app);
  f << line << '\n';
}

DWORD nextJobId() {
  DWORD maxId = 0;
  std::error_code ec;
  for (auto& e : fs::directory_iterator(jobDir(), ec)) {
    std::string stem = e.path().stem().string();
    // At most nine digits, which keeps the number within a DWORD.
    if (!stem.empty() && std::all_of(stem.begin(), stem.end(), ::isdigit) && stem.size() < 10)
      maxId = std::max(maxId, (DWORD)std::stoul(stem));
  }
  return maxId + 1;
}

// The n-th call from now: true once, when the countdown reaches it.
bool countdown(uint32_t& n) {
  // Zero means that no fault is planned. From 2, the first call leaves 1 and gives false, the
  // second reaches 0 and gives true, and later calls stop here. The counter belongs to the shared
  // state, so callers hold the state lock.
  if (!n) return false;
  return --n == 0;
}

}  // namespace

namespace {

struct BuiltinForm {
  const char* name;
  LONG width, length;  // micrometres
};

// The first forms of the standard paper numbering: position n is paper
// number n.
const BuiltinForm* builtinForms(size_t* count) {
  // The order matters, so entries must not be moved or dropped: A4 is ninth and paper 9. The two
  // reserved entries hold places 48 and 49, so that "Letter Extra" falls on 50.
  static const BuiltinForm forms[] = {
      {"Letter", 215900, 279400},
      {"Letter Small", 215900, 279400},
      {"Tabloid", 279400, 431800},
      {"Ledger", 431800, 279400},
      {"Legal", 215900, 355600},
      {"Statement", 139700, 215900},
      {"Executive", 184150, 266700},
      {"A3", 297000, 420000},
      {"A4", 210000, 297000},
      {"A4 Small", 210000, 297000},
      {"A5", 148000, 210000},
      {"B4 (JIS)", 257000, 364000},
      {"B5 (JIS)", 182000, 257000},
      {"Folio", 215900, 330200},
      {"Quarto", 215000, 275000},
      {"10x14", 254000, 355600},
      {"11x17", 279400, 431800},
      {"Note", 215900, 279400},
      {"Envelope #9", 98425, 225425},
      {"Envelope #10", 104775, 241300},
      {"Envelope #11", 114300, 263525},
      {"Envelope #12", 120650, 279400},
      {"Envelope #14", 127000, 292100},
      {"C size sheet", 431800, 558800},
      {"D size sheet", 558800, 863600},
      {"E size sheet", 863600, 1117600},
      {"Envelope DL", 110000, 220000},
      {"Envelope C5", 162000, 229000},
      {"Envelope C3", 324000, 458000},
      {"Envelope C4", 229000, 324000},
      {"Envelope C6", 114000, 162000},
      {"Envelope C65", 114000, 229000},
      {"Envelope B4", 250000, 353000},
      {"Envelope B5", 176000, 250000},
      {"Envelope B6", 176000, 125000},
      {"Envelope", 110000, 230000},
      {"Envelope Monarch", 98425, 190500},
      {"6 3/4 Envelope", 92075, 165100},
      {"US Std Fanfold", 377825, 279400},
      {"German Std Fanfold", 215900, 304800},
      {"German Legal Fanfold", 215900, 330200},
      {"B4 (ISO)", 250000, 353000},
      {"Japanese Postcard", 100000, 148000},
      {"9x11", 228600, 279400},
      {"10x11", 254000, 279400},
      {"15x11", 381000, 279400},
      {"Envelope Invite", 220000, 220000},
      {"Reserved48", 1000, 1000},
      {"Reserved49", 1000, 1000},
      {"Letter Extra", 241300, 304800},
      {"Legal Extra", 241300, 381000},
      {"Tabloid Extra", 296926, 457200},
      {"A4 Extra", 235458, 322326},
      {"Letter Transverse", 215900, 279400},
      {"A4 Transverse", 210000, 297000},
      {"Letter Extra Transverse", 241300, 304800},
      {"Super A", 227000, 356000},
      {"Super B", 305000, 487000},
      {"Letter Plus", 215900, 322326},
      {"A4 Plus", 210000, 330000},
      {"A5 Transverse", 148000, 210000},
      {"B5 (JIS) Transverse", 182000, 257000},
      {"A3 Extra", 322000, 445000},
      {"A5 Extra", 174000, 235000},
      {"B5 (ISO) Extra", 201000, 276000},
      {"A2", 420000, 594000},
      {"A3 Transverse", 297000, 420000},
      {"A3 Extra Transverse", 322000, 445000},
      {"Japanese Double Postcard", 200000, 148000},
      {"A6", 105000, 148000},
  };
  *count = sizeof forms / sizeof forms[0];
  return forms;
}

Form builtinForm(const BuiltinForm* table, size_t i) {
  Form f;
  f.name = plat::fromUtf8(table[i].name);
  f.flags = FORM_BUILTIN;
  f.size = SIZEL{table[i].width, table[i].length};
  // The whole sheet counts as imageable; a device's own margins are not known here.
  f.area = RECTL{0, 0, table[i].width, table[i].length};
  return f;
}

}  // namespace

// ---- printers ------------------------------------------------------------------

BOOL WINAPI OpenPrinterW(LPWSTR printerName, PHANDLE printer, LPPRINTER_DEFAULTSW defaults) {
  // The handle is cleared right after this test, so the later failures leave the caller with null.
  if (!printer) return fail(ERROR_INVALID_PARAMETER);
  *printer = nullptr;
  if (!printerName) return fail(ERROR_INVALID_PARAMETER);
  Printer p;
  // The handle is made with the name stored in the hive, not with the caller's spelling of it.
  if (!loadPrinter(u16(printerName), &p)) return fail(ERROR_INVALID_PRINTER_NAME);
  // No defaults, or an access of 0, asks for plain use. That right is added to whatever else was
  // asked for.
  DWORD access = (defaults && defaults->DesiredAccess) ? defaults->DesiredAccess : (DWORD)PRINTER_ACCESS_USE;
  // Administration is checked once, here; the data calls later rely on the access kept in the
  // handle.
  if ((access & PRINTER_ACCESS_ADMINISTER) && !plat_IsAdministrator()) return fail(ERROR_ACCESS_DENIED);
  *printer = plat::handleAdd(std::make_shared<Handle>(p.name, access | PRINTER_ACCESS_USE));
  // A null from handleAdd is reported as lack of memory.
  return *printer ? TRUE : fail(ERROR_NOT_ENOUGH_MEMORY);
}

BOOL WINAPI ClosePrinter(HANDLE printer) {
  // Checks the kind first, so a handle to some other object is not closed by this call.
  if (!plat::handleGetAs<Handle>(printer)) return fail(ERROR_INVALID_HANDLE);
  return plat::handleClose(printer) ? TRUE : FALSE;
}

namespace {

// Copies the name under the lock and reads the hive without it, so slow registry access does not
// hold up other handles. The lock is taken a second time for the count.
DWORD printerOf(HANDLE h, Printer* p, uint32_t* openJobs = nullptr) {
  std::u16string name;
  DWORD r = withHandle(h, [&](Handle& s) {
    name = s.printer;
    return (DWORD)ERROR_SUCCESS;
  });
  if (r) return r;
  if (!loadPrinter(name, p)) return ERROR_INVALID_PRINTER_NAME;  // removed since it was opened
  if (openJobs) {
    std::lock_guard lk(g_mu);
    *openJobs = 0;
    // Counts open documents on all handles to this printer, the asking one included. A handle has
    // one document at most, and finished jobs no longer count.
    for (Handle* s : g_live)
      if (s->job && reg::sameName(s->printer, name)) ++*openJobs;
  }
  return ERROR_SUCCESS;
}

}  // namespace

BOOL WINAPI GetPrinterW(HANDLE printer, DWORD level, LPBYTE buffer, DWORD size, LPDWORD needed) {
  Printer p;
  uint32_t jobs = 0;
  if (DWORD r = printerOf(printer, &p, &jobs)) return fail(r);
  switch (level) {
    case 1:
      return packInfo<PRINTER_INFO_1W>(buffer, size, needed, [&](PRINTER_INFO_1W& i, Packer& k) {
        i.Flags = PRINTER_ENUM_ICON8;
        // Name, driver and location joined by commas; an empty location leaves the last comma in
        // place.
        i.pDescription = k.str(p.name + u"," + p.driver + u"," + p.location);
        i.pName = k.str(p.name);
        i.pComment = k.str(p.comment);
      });
    case 2:
      return packInfo<PRINTER_INFO_2W>(buffer, size, needed, [&](PRINTER_INFO_2W& i, Packer& k) {
        i.pServerName = nullptr;
        i.pPrinterName = k.str(p.name);
        i.pShareName = k.str(p.share);
        i.pPortName = k.str(p.port);
        i.pDriverName = k.str(p.driver);
        i.pComment = k.str(p.comment);
        i.pLocation = k.str(p.location);
        i.pDevMode = (LPDEVMODEW)k.blob(p.devmode);
        // An empty string, not null, so the caller can read it without a test.
        i.pSepFile = k.str(u"");
        i.pPrintProcessor = k.str(p.processor);
        i.pDatatype = k.str(p.datatype);
        i.pParameters = k.str(u"");
        i.pSecurityDescriptor = nullptr;
        i.Attributes = p.attributes;
        i.Priority = p.priority;
        i.DefaultPriority = 0;
        i.Status = 0;
        i.cJobs = jobs;
      });
    case 5:
      return packInfo<PRINTER_INFO_5W>(buffer, size, needed, [&](PRINTER_INFO_5W& i, Packer& k) {
        i.pPrinterName = k.str(p.name);
        i.pPortName = k.str(p.port);
        i.Attributes = p.attributes;
        // Fixed answers; neither timeout is read from the printer's key.
        i.DeviceNotSelectedTimeout = 15000;
        i.TransmissionRetryTimeout = 45000;
      });
    default:
      return fail(ERROR_INVALID_LEVEL);
  }
}

BOOL WINAPI GetPrinterDriverW(HANDLE printer, LPWSTR environment, DWORD level, LPBYTE buffer, DWORD size,
                              LPDWORD needed) {
  Printer p;
  if (DWORD r = printerOf(printer, &p)) return fail(r);
  Driver d;
  if (!loadDriver(p, &d)) return fail(ERROR_UNKNOWN_PRINTER_DRIVER);
  // A null environment stands for the one supported.
  if (environment && !reg::sameName(u16(environment), kEnvironment))
    return fail(ERROR_UNKNOWN_PRINTER_DRIVER);
  std::u16string dir = driverDirectory(d.version);
  // An empty name stays empty. With the directory put in front it would look like a file, and
  // strOrNull could no longer report it as null.
  auto full = [&](const std::u16string& f) { return f.empty() ? f : dir + f; };
  std::vector<std::u16string> deps;
  for (auto& f : d.dependent) deps.push_back(full(f));
  switch (level) {
    case 1:
      return packInfo<DRIVER_INFO_1W>(buffer, size, needed,
                                      [&](DRIVER_INFO_1W& i, Packer& k) { i.pName = k.str(d.name); });
    case 2:
      return packInfo<DRIVER_INFO_2W>(buffer, size, needed, [&](DRIVER_INFO_2W& i, Packer& k) {
        i.cVersion = d.version;
        i.pName = k.str(d.name);
        i.pEnvironment = k.str(kEnvironment);
        i.pDriverPath = k.str(full(d.driverFile));
        i.pDataFile = k.str(full(d.dataFile));
        i.pConfigFile = k.str(full(d.configFile));
      });
    case 3:
      return packInfo<DRIVER_INFO_3W>(buffer, size, needed, [&](DRIVER_INFO_3W& i, Packer& k) {
        i.cVersion = d.version;
        i.pName = k.str(d.name);
        i.pEnvironment = k.str(kEnvironment);
        i.pDriverPath = k.str(full(d.driverFile));
        i.pDataFile = k.str(full(d.dataFile));
        i.pConfigFile = k.str(full(d.configFile));
        i.pHelpFile = k.strOrNull(full(d.helpFile));
        i.pDependentFiles = k.multi(deps);
        // The monitor and the data type are names rather than files, so they get no directory.
        i.pMonitorName = k.strOrNull(d.monitor);
        i.pDefaultDataType = k.strOrNull(d.datatype);
      });
    default:
      return fail(ERROR_INVALID_LEVEL);
  }
}

// ---- printer data ----------------------------------------------------------------

namespace {

// Turns a handle and a key name into the full path of the data key. When change is set, the handle
// must have been opened for administration.
DWORD dataKey(HANDLE h, LPCWSTR keyName, bool change, reg::Path* out) {
  std::u16string name;
  DWORD access = 0;
  DWORD r = withHandle(h, [&](Handle& s) {
    name = s.printer;
    access = s.access;
    return (DWORD)ERROR_SUCCESS;
  });
  if (r) return r;
  if (change && !(access & PRINTER_ACCESS_ADMINISTER)) return ERROR_ACCESS_DENIED;
  reg::Path sub;
  // An empty key name would mean the printer's own key, so refusing it keeps the data calls away
  // from settings such as "Port".
  if (!keyName || !*keyName || !reg::splitPath(u16(keyName), &sub)) return ERROR_INVALID_PARAMETER;
  *out = printerPath(name);
  // Catches a printer removed since the handle was opened; without this, SetPrinterDataExW would
  // create its key again.
  if (!reg::keyExists(hive(), *out)) return ERROR_INVALID_HANDLE;
  out->insert(out->end(), sub.begin(), sub.end());
  return ERROR_SUCCESS;
}

// The printer data calls return the error code itself instead of a BOOL; this sets the last error
// to the same code.
DWORD answer(DWORD code) {
  SetLastError(code);
  return code;
}

}  // namespace

DWORD WINAPI GetPrinterDataExW(HANDLE printer, LPCWSTR keyName, LPCWSTR valueName, LPDWORD type, LPBYTE data,
                               DWORD size, LPDWORD needed) {
  reg::Path key;
  if (DWORD r = dataKey(printer, keyName, false, &key)) return answer(r);
  if (!needed) return answer(ERROR_INVALID_PARAMETER);
  reg::Value v;
  if (reg::getValue(hive(), key, u16(valueName), &v)) return answer(ERROR_FILE_NOT_FOUND);
  // Type and size are given before the buffer is judged, so a first call without a buffer can ask
  // for both. A null buffer gets ERROR_MORE_DATA even when the value is empty.
  if (type) *type = v.type;
  *needed = (DWORD)v.data.size();
  if (!data || size < v.data.size()) return answer(ERROR_MORE_DATA);
  if (!v.data.empty()) std::memcpy(data, v.data.data(), v.data.size());
  return ERROR_SUCCESS;
}

DWORD WINAPI SetPrinterDataExW(HANDLE printer, LPCWSTR keyName, LPCWSTR valueName, DWORD type, LPBYTE data,
                               DWORD size) {
  reg::Path key;
  if (DWORD r = dataKey(printer, keyName, true, &key)) return answer(r);
  // Null data with size 0 is accepted and stores an empty value.
  if (!data && size) return answer(ERROR_INVALID_PARAMETER);
  {
    std::lock_guard lk(plat::stateMutex());
    // Counts just the calls that passed the checks above, and fails before the hive is touched, so
    // the old value stays.
    if (countdown(plat::state().printerDataFaultIn)) return answer(ERROR_CANTWRITE);
  }
  // Creates the data key on first use, as a caller may name one that does not exist yet.
  if (LONG r = reg::createKey(hive(), key, nullptr)) return answer((DWORD)r);
  if (LONG r = reg::setValue(hive(), key, u16(valueName), type, data, size)) return answer((DWORD)r);
  return ERROR_SUCCESS;
}

DWORD WINAPI DeletePrinterDataExW(HANDLE printer, LPCWSTR keyName, LPCWSTR valueName) {
  reg::Path key;
  if (DWORD r = dataKey(printer, keyName, true, &key)) return answer(r);
  if (reg::deleteValue(hive(), key, u16(valueName))) return answer(ERROR_FILE_NOT_FOUND);
  return ERROR_SUCCESS;
}

DWORD WINAPI GetPrinterDataW(HANDLE printer, LPWSTR valueName, LPDWORD type, LPBYTE data, DWORD size,
                             LPDWORD needed) {
  return GetPrinterDataExW(printer, kDataKey.c_str(), valueName, type, data, size, needed);
}

DWORD WINAPI SetPrinterDataW(HANDLE printer, LPWSTR valueName, DWORD type, LPBYTE data, DWORD size) {
  return SetPrinterDataExW(printer, kDataKey.c_str(), valueName, type, data, size);
}

DWORD WINAPI DeletePrinterDataW(HANDLE printer, LPWSTR valueName) {
  return DeletePrinterDataExW(printer, kDataKey.c_str(), valueName);
}

// ---- forms ---------------------------------------------------------------------

namespace {

// Forms belong to the machine and not to one printer, so the form calls need just proof of an open
// printer and never look at which one.
DWORD validHandle(HANDLE h) {
  return withHandle(h, [](Handle&) { return (DWORD)ERROR_SUCCESS; });
}

}  // namespace

BOOL WINAPI EnumFormsW(HANDLE printer, DWORD level, LPBYTE buffer, DWORD size, LPDWORD needed,
                       LPDWORD returned) {
  if (DWORD r = validHandle(printer)) return fail(r);
  if (level != 1) return fail(ERROR_INVALID_LEVEL);
  if (!needed || !returned) return fail(ERROR_INVALID_PARAMETER);
  std::vector<Form> forms = allForms();
  *returned = 0;
  // Unlike packInfo this packs an array: all the records lie at the front and the names follow, so
  // the first name starts behind the last record.
  size_t fixed = forms.size() * sizeof(FORM_INFO_1W);
  Packer measure(nullptr, fixed);
  for (auto& f : forms) measure.str(f.name);
  *needed = (DWORD)measure.size();
  if (!buffer || size < *needed) return fail(ERROR_INSUFFICIENT_BUFFER);
  std::memset(buffer, 0, *needed);
  Packer real(buffer, fixed);
  // Names are added in the order in which they were measured, which is what makes them fit.
  for (size_t i = 0; i < forms.size(); ++i) {
    FORM_INFO_1W rec{forms[i].flags, real.str(forms[i].name), forms[i].size, forms[i].area};
    std::memcpy(buffer + i * sizeof(FORM_INFO_1W), &rec, sizeof rec);
  }
  *returned = (DWORD)forms.size();
  return TRUE;
}

BOOL WINAPI GetFormW(HANDLE printer, LPWSTR formName, DWORD level, LPBYTE buffer, DWORD size,
                     LPDWORD needed) {
  if (DWORD r = validHandle(printer)) return fail(r);
  if (level != 1) return fail(ERROR_INVALID_LEVEL);
  if (!formName) return fail(ERROR_INVALID_PARAMETER);
  // Kept in a local because f points into it and is read on both runs of the packing.
  std::vector<Form> forms = allForms();
  const Form* f = findForm(forms, u16(formName));
  if (!f) return fail(ERROR_INVALID_FORM_NAME);
  return packInfo<FORM_INFO_1W>(buffer, size, needed, [&](FORM_INFO_1W& i, Packer& k) {
    i.Flags = f->flags;
    i.pName = k.str(f->name);
    i.Size = f->size;
    i.ImageableArea = f->area;
  });
}

BOOL WINAPI AddFormW(HANDLE printer, DWORD level, LPBYTE form) {
  if (DWORD r = validHandle(printer)) return fail(r);
  if (level != 1) return fail(ERROR_INVALID_LEVEL);
  auto* f = (const FORM_INFO_1W*)form;
  if (!f) return fail(ERROR_INVALID_PARAMETER);
  // Asks for the user's rights, not for the access the handle was opened with.
  if (!plat_IsAdministrator()) return fail(ERROR_ACCESS_DENIED);
  std::u16string name = u16(f->pName);
  // CCHFORMNAME includes the terminator, so the longest name has one character less.
  if (name.empty() || name.size() >= CCHFORMNAME) return fail(ERROR_INVALID_FORM_NAME);
  if (DWORD r = checkForm(f)) return fail(r);
  // Built-in names are searched too, so an added form cannot share a name with one.
  if (findForm(allForms(), name)) return fail(ERROR_FILE_EXISTS);
  if (LONG r = storeForm(name, f)) return fail((DWORD)r);
  return TRUE;
}

BOOL WINAPI SetFormW(HANDLE printer, LPWSTR formName, DWORD level, LPBYTE form) {
  if (DWORD r = validHandle(printer)) return fail(r);
  if (level != 1) return fail(ERROR_INVALID_LEVEL);
  auto* f = (const FORM_INFO_1W*)form;
  if (!f || !formName) return fail(ERROR_INVALID_PARAMETER);
  if (!plat_IsAdministrator()) return fail(ERROR_ACCESS_DENIED);
  std::vector<Form> forms = allForms();
  const Form* old = findForm(forms, u16(formName));
  if (!old) return fail(ERROR_INVALID_FORM_NAME);
  // Built-in forms come from the table and have no registry value to change.
  if (old->flags & FORM_BUILTIN) return fail(ERROR_INVALID_PARAMETER);
  if (DWORD r = checkForm(f)) return fail(r);
  // Stored under the name found, so the spelling stays and the entry is replaced. A name inside
  // the caller's record is ignored.
  if (LONG r = storeForm(old->name, f)) return fail((DWORD)r);
  return TRUE;
}

BOOL WINAPI DeleteFormW(HANDLE printer, LPWSTR formName) {
  if (DWORD r = validHandle(printer)) return fail(r);
  if (!formName) return fail(ERROR_INVALID_PARAMETER);
  if (!plat_IsAdministrator()) return fail(ERROR_ACCESS_DENIED);
  std::vector<Form> forms = allForms();
  const Form* old = findForm(forms, u16(formName));
  if (!old) return fail(ERROR_INVALID_FORM_NAME);
  if (old->flags & FORM_BUILTIN) return fail(ERROR_INVALID_PARAMETER);
  if (LONG r = reg::deleteValue(hive(), formsPath(), old->name)) return fail((DWORD)r);
  return TRUE;
}

// ---- jobs ---------------------------------------------------------------------

DWORD WINAPI StartDocPrinterW(HANDLE printer, DWORD level, LPBYTE docInfo) {
  // The comma expression sets the error and then returns 0, which is never a job id.
  if (level != 1) return fail(ERROR_INVALID_LEVEL), 0;
  auto* di = (const DOC_INFO_1W*)docInfo;
  if (!di) return fail(ERROR_INVALID_PARAMETER), 0;
  std::u16string type = u16(di->pDatatype);
  // Bytes are stored as they come, so RAW is the one data type taken; an empty one means RAW.
  if (!type.empty() && !reg::sameName(type, u"RAW")) return fail(ERROR_INVALID_DATATYPE), 0;
  DWORD id = 0;
  DWORD r = withHandle(printer, [&](Handle& s) {
    // One document per handle: the open one has to be ended or aborted first.
    if (s.job) return (DWORD)ERROR_INVALID_PRINTER_STATE;
    std::error_code ec;
    fs::create_directories(jobDir(), ec);
    id = nextJobId();
    // Creates the byte file, empty, while the lock is held; this is what reserves the id and lets
    // the open below go without O_CREAT.
    std::ofstream(jobDir() + "/" + std::to_string(id) + ".prn", std::ios::binary | std::ios::trunc);
    // These four lines go straight to the file and must be there before recordFd starts to append
    // behind them.
    appendRecord(id, "printer " + esc(s.printer));
    appendRecord(id, "document " + esc(u16(di->pDocName)));
    appendRecord(id, "output " + esc(u16(di->pOutputFile)));
    appendRecord(id, "datatype " + esc(type.empty() ? u"RAW" : type));
    const std::string stem = jobDir() + "/" + std::to_string(id);
    s.closeJobFiles();
    // Failure is not reported here: dataFd stays -1, and each later write that has bytes to store
    // fails with ERROR_WRITE_FAULT. O_CLOEXEC keeps child processes from inheriting the file.
    s.dataFd = ::open((stem + ".prn").c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
    s.recordFd = ::open((stem + ".job").c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
    // Set last among the steps that matter to others: a nonzero job is what marks the document as
    // open.
    s.job = id;
    s.pages = 0;
    s.inPage = false;
    return (DWORD)ERROR_SUCCESS;
  });
  if (r) return fail(r), 0;
  return id;
}

BOOL WINAPI StartPagePrinter(HANDLE printer) {
  DWORD r = withHandle(printer, [&](Handle& s) {
    if (!s.job) return (DWORD)ERROR_SPL_NO_STARTDOC;
    // Counted at the start of the page, so writes on the first page are noted with page 1.
    ++s.pages;
    s.inPage = true;
    s.record("page");
    return (DWORD)ERROR_SUCCESS;
  });
  return r ? fail(r) : TRUE;
}

BOOL WINAPI WritePrinter(HANDLE printer, LPVOID data, DWORD size, LPDWORD written) {
  if (!written || (!data && size)) return fail(ERROR_INVALID_PARAMETER);
  *written = 0;
  // Zero means no fault, so both PLAT_WRITE_FAIL and PLAT_WRITE_SHORT have to be nonzero.
  int kind = 0;
  uint32_t shortBytes = 0;
  DWORD error = 0;
  DWORD r = withHandle(printer, [&](Handle& s) {
    if (!s.job) return (DWORD)ERROR_SPL_NO_STARTDOC;
    {
      // Taken inside g_mu and released before the file is written. The fault's details are copied
      // out because a new plan may replace them at once.
      std::lock_guard lk(plat::stateMutex());
      auto& st = plat::state();
      // Writes outside a document have already returned and do not use up the countdown.
      if (countdown(st.printerWriteFaultIn)) {
        kind = st.printerWriteFaultKind;
        shortBytes = st.printerWriteFaultShort;
        error = st.printerWriteFaultError ? st.printerWriteFaultError : (DWORD)ERROR_WRITE_FAULT;
      }
    }
    uint32_t take = size;
    if (kind == PLAT_WRITE_FAIL) take = 0;
    // A short write succeeds but takes fewer bytes: of 100 with a limit of 40, 40 are stored and
    // reported in *written. A limit above the size changes nothing.
    if (kind == PLAT_WRITE_SHORT) take = std::min(size, shortBytes);
    if (take) {
      // A real failure of the file is reported in the same way as a planned one.
      if (!(s.dataFd >= 0 ? writeAll(s.dataFd, data, take) : false)) {
        kind = PLAT_WRITE_FAIL;
        error = ERROR_WRITE_FAULT;
        take = 0;
      }
    }
    bool ok = kind != PLAT_WRITE_FAIL;
    // Failed and empty writes are recorded too. 40 bytes taken of 100 on page 2 give "write 100 40
    // 1 2", which plat_GetJobs reads back.
    s.record("write " + std::to_string(size) + " " + std::to_string(take) + " " + (ok ? "1" : "0") + " " +
             std::to_string(s.pages));
    *written = take;
    return ok ? (DWORD)ERROR_SUCCESS : error;
  });
  return r ? fail(r) : TRUE;
}

BOOL WINAPI EndPagePrinter(HANDLE printer) {
  DWORD r = withHandle(printer, [&](Handle& s) {
    if (!s.job) return (DWORD)ERROR_SPL_NO_STARTDOC;
    // No line is recorded here; pages are counted by their starts.
    s.inPage = false;
    return (DWORD)ERROR_SUCCESS;
  });
  return r ? fail(r) : TRUE;
}

namespace {

// Common end of printed and aborted documents. The state line is recorded while the file is still
// open, and clearing the job lets the same handle start another document.
BOOL endJob(HANDLE printer, const char* state) {
  DWORD r = withHandle(printer, [&](Handle& s) {
    if (!s.job) return (DWORD)ERROR_SPL_NO_STARTDOC;
    s.record(std::string("state ") + state);
    s.closeJobFiles();
    s.job = 0;
    s.inPage = false;
    return (DWORD)ERROR_SUCCESS;
  });
  return r ? fail(r) : TRUE;
}

}  // namespace

BOOL WINAPI EndDocPrinter(HANDLE printer) { return endJob(printer, "printed"); }

// The job is marked aborted; its bytes stay for inspection.
BOOL WINAPI AbortPrinter(HANDLE printer) { return endJob(printer, "aborted"); }

// ---- control ----------------------------------------------------------------------

std::string plat_DriverDirectory(DWORD driverVersion) {
  // Version 0 means the default, 3, as in plat_InstallPrinter.
  return plat::toUtf8(driverDirectory(driverVersion ? driverVersion : 3));
}

// Works in the order files, driver key, printer key, so a printer is registered only after its
// driver is. A failure returns at once and leaves the earlier steps in place.
BOOL plat_InstallPrinter(const PlatPrinterSetup* s) {
  if (!s || !s->name || !*s->name) return FALSE;
  DWORD version = s->driverVersion ? s->driverVersion : 3;
  std::u16string name = u16(s->name);
  // Without a driver name the driver is called after the printer.
  std::u16string driver = s->driverName ? u16(s->driverName) : name;
  // Null takes the default, while an empty string is kept as a deliberate empty value.
  auto orDefault = [](const char* v, const char* d) { return plat::fromUtf8(v ? v : d); };

  // The driver's files: copied into its directory under lower-case names,
  // as every Windows path of the machine root is.
  std::string dir = plat_HostPath(driverDirectory(version).c_str());
  std::error_code ec;
  fs::create_directories(dir, ec);
  for (auto f = s->copyFiles; f && *f; ++f) {
    std::string leaf = fs::path(*f).filename().string();
    // Lower case is needed because host file names may be case-sensitive while the Windows names
    // for them are not.
    std::transform(leaf.begin(), leaf.end(), leaf.begin(), ::tolower);
    fs::copy_file(*f, dir + "/" + leaf, fs::copy_options::overwrite_existing, ec);
    if (ec) return FALSE;
  }

  if (s->installDeliverables && !plat_InstallDriverFiles(driverDirectory(version).c_str(), s->buildDir))
    return FALSE;

  reg::Path dkey = driverPath(version, driver);
  // Clears values left by an earlier installation. The result is ignored, as on a first
  // installation there is nothing to delete.
  reg::deleteKey(hive(), dkey, true);
  if (reg::createKey(hive(), dkey, nullptr)) return FALSE;
  std::vector<std::u16string> deps;
  for (auto f = s->dependentFiles; f && *f; ++f) deps.push_back(u16(*f));
  // The setters return 0 on success, hence the negations; the chain stops at the first failure.
  // Version 2 has its own default driver and configuration files.
  bool ok =
      !setDword(dkey, u"Version", version) &&
      !setString(dkey, u"Driver", orDefault(s->driverFile, version == 2 ? "ombrkm4.dll" : "ombrgr.dll")) &&
      !setString(dkey, u"Configuration File",
                 orDefault(s->configFile, version == 2 ? "ombrui4.dll" : "ombrui.dll")) &&
      !setString(dkey, u"Data File", orDefault(s->dataFile, "")) &&
      !setString(dkey, u"Help File", orDefault(s->helpFile, "")) &&
      !setMulti(dkey, u"Dependent Files", deps) && !setString(dkey, u"Monitor", u"") &&
      !setString(dkey, u"Datatype", u"RAW");
  if (!ok) return FALSE;

  reg::Path pkey = printerPath(name);
  // Installing again resets the printer: its printer data and default devmode go with the old key.
  reg::deleteKey(hive(), pkey, true);
  if (reg::createKey(hive(), pkey, nullptr)) return FALSE;
  // "Name" holds the true name, which the key cannot when there is a backslash in it. Unless the
  // attributes say network, the printer is marked as local.
  ok = !setString(pkey, u"Name", name) && !setString(pkey, u"Share Name", orDefault(s->shareName, "")) &&
       !setString(pkey, u"Port", orDefault(s->port, "LPT1:")) &&
       !setString(pkey, u"Printer Driver", driver) && !setDword(pkey, u"Driver Version", version) &&
       !setString(pkey, u"Description", orDefault(s->comment, "")) &&
       !setString(pkey, u"Location", orDefault(s->location, "")) && !setString(pkey, u"Datatype", u"RAW") &&
       !setString(pkey, u"Print Processor", u"WinPrint") && !setDword(pkey, u"Priority", 1) &&
       !setDword(pkey, u"Attributes",
                 (s->attributes & PRINTER_ATTRIBUTE_NETWORK) ? s->attributes
                                                             : s->attributes | PRINTER_ATTRIBUTE_LOCAL);
  // Stored just when both pointer and size are given; otherwise the printer has no default
  // devmode.
  if (ok && s->devmode && s->devmodeSize)
    ok =
        !reg::setValue(hive(), pkey, u"Default DevMode", REG_BINARY, (const BYTE*)s->devmode, s->devmodeSize);
  // The key for printer data is there from the start, still without values.
  if (ok)
    ok = !reg::createKey(
        hive(),
        [&] {
          reg::Path k = pkey;
          k.push_back(kDataKey);
          return k;
        }(),
        nullptr);
  return ok ? TRUE : FALSE;
}

BOOL plat_RemovePrinter(const char* name) {
  if (!name) return FALSE;
  // Only the printer's key goes; the driver's key and files stay, as do the jobs already spooled.
  return reg::deleteKey(hive(), printerPath(u16(name)), true) == ERROR_SUCCESS;
}

// Plans one fault: n = 1 hits the next write inside a document, and n = 0 cancels the plan. An
// error of 0 is reported as ERROR_WRITE_FAULT. A new call replaces the earlier plan.
void plat_FailPrinterWriteAfter(uint32_t n, int kind, uint32_t shortBytes, DWORD error) {
  std::lock_guard lk(plat::stateMutex());
  auto& s = plat::state();
  s.printerWriteFaultIn = n;
  s.printerWriteFaultKind = kind;
  s.printerWriteFaultShort = shortBytes;
  s.printerWriteFaultError = error;
}

void plat_FailPrinterDataSetAfter(uint32_t n) {
  std::lock_guard lk(plat::stateMutex());
  // Works like the write countdown, for SetPrinterDataExW: 1 fails the next valid call and 0 turns
  // the fault off.
  plat::state().printerDataFaultIn = n;
}

std::vector<PlatJob> plat_GetJobs(const char* printerName, bool withData) {
  {
    // Jobs still spooling show every call made so far.
    std::lock_guard lk(g_mu);
    for (Handle* h : g_live) h->flushRecord();
  }
  std::vector<PlatJob> jobs;
  std::error_code ec;
  for (auto& e : fs::directory_iterator(jobDir(), ec)) {
    // The line record is what makes a job; a byte file alone is not listed.
    if (e.path().extension() != ".job") continue;
    std::string stem = e.path().stem().string();
    // The same limit as in nextJobId: nine digits at most, so stoul stays in range.
    if (stem.empty() || stem.size() > 9 || !std::all_of(stem.begin(), stem.end(), ::isdigit)) continue;
    PlatJob j{};
    j.id = (DWORD)std::stoul(stem);
    // Holds until a state line is read, so a document still open, or one that never got its last
    // line, shows as spooling.
    j.state = "spooling";
    std::ifstream in(e.path());
    std::string line;
    while (std::getline(in, line)) {
      size_t sp = line.find(' ');
      // A line without a space, such as "page", is all tag with an empty rest.
      std::string tag = line.substr(0, sp), rest = sp == std::string::npos ? "" : line.substr(sp + 1);
      if (tag == "printer")
        j.printer = unesc(rest);
      else if (tag == "document")
        j.document = unesc(rest);
      else if (tag == "output")
        j.outputFile = unesc(rest);
      else if (tag == "datatype")
        j.datatype = unesc(rest);
      else if (tag == "state")
        j.state = rest;
      else if (tag == "page")
        ++j.pages;
      else if (tag == "write") {
        PlatJobWrite w{};
        int ok = 0;
        // All four numbers must be read, otherwise the line is skipped. "100 40 1 2" gives 100
        // requested, 40 taken, success, page 2.
        if (std::sscanf(rest.c_str(), "%u %u %d %u", &w.requested, &w.taken, &ok, &w.page) == 4) {
          w.ok = ok != 0;
          j.writes.push_back(w);
        }
      }
    }
    // Comes after the whole record is read, since the printer's name is stored inside it.
    if (printerName && !reg::sameName(plat::fromUtf8(j.printer), plat::fromUtf8(printerName))) continue;
    j.dataFile = jobDir() + "/" + stem + ".prn";
    if (withData) {
      // Opened at its end, so the position is the size. A file that cannot be opened counts as 0
      // and leaves the data empty.
      std::ifstream data(j.dataFile, std::ios::binary | std::ios::ate);
      const std::streamoff size = data ? (std::streamoff)data.tellg() : 0;
      if (size > 0) {
        j.data.resize((size_t)size);
        data.seekg(0);
        // If fewer bytes arrive than were measured, the buffer is cut to what was read, so no zero
        // filler passes for job data.
        if (!data.read((char*)j.data.data(), size))
          j.data.resize((size_t)std::max<std::streamsize>(0, data.gcount()));
      }
    }
    jobs.push_back(std::move(j));
  }
  // Directory order is arbitrary; sorting by id lists the jobs in the order in which they were
  // started.
  std::sort(jobs.begin(), jobs.end(), [](auto& a, auto& b) { return a.id < b.id; });
  return jobs;
}

void plat_ClearJobs(void) {
  std::error_code ec;
  // Takes the directory as well; StartDocPrinterW creates it again. Ids then start from 1, as
  // nextJobId finds no files.
  fs::remove_all(jobDir(), ec);
}
