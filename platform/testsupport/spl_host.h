// Test support: the NT 4.0 spooler's side towards a spooler-side stream
// processor. For an installed printer it loads the DLL that the printer data
// "SPLUserModePrinterDriver" names (or the given name when there is none)
// from the printer's driver directory, binds its seven hooks and runs jobs
// the way the spooler does: a RAW job on the printer handle, DrvSplStartDoc
// with that handle and the job's id, the control stream handed to
// DrvSplWritePrinter in the pieces the test chooses, the page hooks,
// DrvSplEndDoc, DrvSplClose, and the end of the RAW job, whose bytes the
// test reads back (plat_GetJobs). The DLL is found and bound as the
// platform's spooler does for the jobs it routes (plat/spldriver.h).
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "plat/spldriver.h"
#include "plat/win.h"

namespace ombrtest {

using SplHooks = PlatSplHooks;

class SplHost {
 public:
  // Opens the printer and loads its spooler-side DLL; ok() tells whether it
  // worked (the last error of the failing step in error()).
  SplHost(const std::u16string& printerName, const std::u16string& fallbackDll = u"ombrsp4.dll");
  ~SplHost();
  bool ok() const { return module_ && hooks_.close; }
  DWORD error() const { return error_; }
  const SplHooks& hooks() const { return hooks_; }
  HANDLE printer() const { return printer_; }

  // One job step by step. startDoc starts the RAW job and calls
  // DrvSplStartDoc: the driver's job handle, or null (the RAW job is then
  // ended again). close calls DrvSplClose and ends the RAW job.
  HANDLE startDoc(const std::u16string& documentName = u"job");
  BOOL write(HANDLE job, const void* bytes, DWORD count, DWORD* written = nullptr);
  void close(HANDLE job);
  DWORD jobId() const { return jobId_; }

  // A whole job: start page, the stream in pieces (`pieces` gives their
  // sizes; what is left goes as one last piece), end page, end document,
  // close. Every write's result goes to `results`; false when the job could
  // not be started.
  bool print(const std::vector<uint8_t>& stream, const std::vector<size_t>& pieces = {},
             std::vector<BOOL>* results = nullptr);
  // The bytes of the RAW job of the last job run.
  std::vector<uint8_t> lastJob() const;

 private:
  HANDLE printer_ = nullptr;
  HMODULE module_ = nullptr;
  SplHooks hooks_{};
  DWORD error_ = 0;
  DWORD jobId_ = 0;
  std::string printerName_;
};

}  // namespace ombrtest
