#include "spl_host.h"

#include <algorithm>

#include "plat/control.h"

namespace ombrtest {

namespace {

std::u16string driverDirectory(HANDLE printer) {
  DWORD needed = 0;
  GetPrinterDriverW(printer, nullptr, 2, nullptr, 0, &needed);
  if (!needed) return {};
  std::vector<BYTE> buf(needed);
  if (!GetPrinterDriverW(printer, nullptr, 2, buf.data(), needed, &needed)) return {};
  auto* info = reinterpret_cast<DRIVER_INFO_2W*>(buf.data());
  if (!info->pDriverPath) return {};
  std::u16string path(info->pDriverPath);
  const size_t slash = path.rfind(u'\\');
  return slash == std::u16string::npos ? std::u16string() : path.substr(0, slash + 1);
}

std::u16string registeredDll(HANDLE printer) {
  DWORD type = 0;
  DWORD needed = 0;
  WCHAR name[MAX_PATH] = {};
  if (GetPrinterDataW(printer, const_cast<LPWSTR>(u"SPLUserModePrinterDriver"), &type, (LPBYTE)name,
                      sizeof name - sizeof(WCHAR), &needed) != ERROR_SUCCESS ||
      type != REG_SZ)
    return {};
  return name;
}

template <class F>
void bind(HMODULE module, const char* name, F& fn) {
  fn = reinterpret_cast<F>(reinterpret_cast<void*>(GetProcAddress(module, name)));
}

}  // namespace

SplHost::SplHost(const std::u16string& printerName, const std::u16string& fallbackDll) {
  printerName_.assign(printerName.begin(), printerName.end());
  std::u16string name = printerName;
  PRINTER_DEFAULTSW defaults{nullptr, nullptr, PRINTER_ACCESS_USE};
  if (!OpenPrinterW(name.data(), &printer_, &defaults)) {
    error_ = GetLastError();
    printer_ = nullptr;
    return;
  }
  std::u16string dll = registeredDll(printer_);
  if (dll.empty()) dll = fallbackDll;
  const std::u16string path = driverDirectory(printer_) + dll;
  module_ = LoadLibraryW(path.c_str());
  if (!module_) {
    error_ = GetLastError();
    return;
  }
  bind(module_, "DrvSplStartDoc", hooks_.startDoc);
  bind(module_, "DrvSplWritePrinter", hooks_.writePrinter);
  bind(module_, "DrvSplStartPage", hooks_.startPage);
  bind(module_, "DrvSplEndPage", hooks_.endPage);
  bind(module_, "DrvSplEndDoc", hooks_.endDoc);
  bind(module_, "DrvSplAbort", hooks_.abort);
  bind(module_, "DrvSplClose", hooks_.close);
  if (!hooks_.startDoc || !hooks_.writePrinter || !hooks_.startPage || !hooks_.endPage || !hooks_.endDoc ||
      !hooks_.abort || !hooks_.close) {
    error_ = ERROR_PROC_NOT_FOUND;
    hooks_ = SplHooks{};
  }
}

SplHost::~SplHost() {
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
