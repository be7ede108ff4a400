/*
 * Runs print jobs through a spooler-side driver's hooks, in the order the spooler would call them.
 * The constructor opens the printer and binds the hooks; startDoc, write and close then carry one
 * job, and print strings them together with the page hooks. Printer handle and job id are shared
 * by these calls, so jobs follow one another and lastJob finds the latest one only.
 */
#include "spl_host.h"

#include <algorithm>

#include "plat/control.h"

namespace ombrtest {

SplHost::SplHost(const std::u16string& printerName, const std::u16string& fallbackDll) {
  printerName_.assign(printerName.begin(), printerName.end());
  std::u16string name = printerName;
  PRINTER_DEFAULTSW defaults{nullptr, nullptr, PRINTER_ACCESS_USE};
  if (!OpenPrinterW(name.data(), &printer_, &defaults)) {
    error_ = GetLastError();
    printer_ = nullptr;
    return;
  }
  module_ = plat_SplLoadDriver(printer_, fallbackDll.c_str(), &hooks_);
  if (!module_) error_ = GetLastError();
}

SplHost::~SplHost() {
  // The module goes first because it was loaded for this printer handle.
  if (module_) FreeLibrary(module_);
  if (printer_) ClosePrinter(printer_);
}

HANDLE SplHost::startDoc(const std::u16string& documentName) {
  if (!ok()) return nullptr;
  std::u16string doc = documentName;
  DOC_INFO_1W info{doc.data(), nullptr, const_cast<LPWSTR>(u"RAW")};
  jobId_ = StartDocPrinterW(printer_, 1, reinterpret_cast<LPBYTE>(&info));
  if (!jobId_) return nullptr;
  HANDLE job = hooks_.startDoc(printer_, jobId_);
  // The RAW job is already open here, so a refusing driver must not leave it open on the handle.
  if (!job) EndDocPrinter(printer_);
  return job;
}

BOOL SplHost::write(HANDLE job, const void* bytes, DWORD count, DWORD* written) {
  DWORD n = 0;
  const BOOL ok = hooks_.writePrinter(job, const_cast<void*>(bytes), count, &n);
  if (written) *written = n;
  return ok;
}

void SplHost::close(HANDLE job) {
  hooks_.close(job);
  EndDocPrinter(printer_);
}

bool SplHost::print(const std::vector<uint8_t>& stream, const std::vector<size_t>& pieces,
                    std::vector<BOOL>* results) {
  HANDLE job = startDoc();
  if (!job) return false;
  hooks_.startPage(job);
  size_t at = 0;
  auto send = [&](size_t n) {
    const BOOL r = write(job, stream.data() + at, (DWORD)n);
    if (results) results->push_back(r);
    at += n;
  };
  // Sizes are clamped to what is left: a 10-byte stream with pieces 4 and 20 is sent as 4 and 6.
  for (size_t n : pieces) send(std::min(n, stream.size() - at));
  if (at < stream.size()) send(stream.size() - at);
  hooks_.endPage(job);
  hooks_.endDoc(job);
  close(job);
  return true;
}

std::vector<uint8_t> SplHost::lastJob() const {
  for (const PlatJob& j : plat_GetJobs(printerName_.c_str()))
    if (j.id == jobId_) return j.data;
  return {};
}

}  // namespace ombrtest
