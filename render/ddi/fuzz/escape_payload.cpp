// Fuzzes the payloads of the private escapes as an application's device
// context can send them: any escape of the table (the application escapes
// with the gate open or shut), any input and output size
// (the buffers exactly as large as claimed), on a live PDEV over the colour
// sample model. Whatever arrives, nothing outside the buffers is read or
// written, and a received job-header block that is taken lies whole inside
// its copy.
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <new>
#include <string>
#include <vector>

#include "ddi/escape.h"
#include "ddi/pdev.h"
#include "fuzz_printer.h"
#include "job/job_startend.h"
#include "job/pesc_ctl.h"
#include "plat/control.h"
#include "plat/win.h"
#include "printerdata/printerdata.h"
#include "settings/ddm_access.h"

namespace {

using ddifuzz::Setup;

// Every escape but SetPaperOffset, which draws on a started page.
const ULONG kEscapes[] = {
    ESC_QUERYESCSUPPORT,  ESC_SETCOPYCOUNT,      ESC_GETTECHNOLOGY,   ESC_GETPAGEINFO,
    ESC_GETDEVMODE,       ESC_GETSETSTAMPMODE,   ESC_SETDEVMODE,      ESC_GETHEADERFOOTER,
    ESC_SETHEADERFOOTER,  ESC_GETSETHEADERMODE,  ESC_GETISFAX,        ESC_GETPAGENUMBER,
    ESC_SETPRINTERDATA,   ESC_SETAPPMARGIN,      ESC_SETSTARTDOCFLAG, ESC_SETSTATUS,
    ESC_SETDOCNAME,       ESC_SETFAXADDRESSINFO, ESC_SETJCLHEADER,    ESC_GETPESCAPESTATUS,
    ESC_SETPESCAPESTATUS, ESC_QUERY_EMFSPOOL,    ESC_DISABLEFORMFILE, ESC_SETLETTERFLAG,
    ESC_APP_GATE,         ESC_APP_DIRECTBLT,     ESC_APP_PAGECOLOR,   ESC_APP_LAYOUT};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static Setup setup;
  if (!setup.ok || size < 4) return 0;
  const ULONG escape = kEscapes[data[0] % (sizeof kEscapes / sizeof kEscapes[0])];
  // Output sizes around the records' sizes, or none.
  const ULONG outSizes[] = {0, 1, 4, 5, 12, 44, 768, YNLDEVMODE_SIZE, 3, 11, 43, 767};
  const ULONG cjOut = outSizes[data[1] % (sizeof outSizes / sizeof outSizes[0])];
  const bool nullIn = data[2] & 1;
  const bool started = data[2] & 2;
  const bool gateOpen = data[2] & 4;
  const BYTE pescFlags = data[3];  // offered version, device flag, colour device
  // A direct image starts the page of a started job, which this bare PDEV
  // has none of: with a started job it is read only with the gate shut.
  if (escape == ESC_APP_DIRECTBLT && started && gateOpen) return 0;
  data += 4;
  size -= 4;

  static BYTE printerData[PD_BLOCK_SIZE];
  void* block = calloc(1, PDEV_BLOCK_SIZE);
  auto* pdev = new (block) PDEV();
  pdev->dwSignature = PDEV_SIGNATURE;
  *pdev_EndSignature(pdev) = PDEV_SIGNATURE;
  pdev->hPrinter = setup.printer;
  pdev->pDddFiles[0] = &setup.files[0];
  pdev->pDddFiles[1] = &setup.files[1];
  pdev->pPrinterData = printerData;
  pdev->job.devmode = pdev->devmode;
  pdev->job.printerData = printerData;
  pdev->job.jobInfo.pagesPerSheet = 1;
  if (started) pdev->job.pageCtrl.state = PAGECTRL_DOC_STARTED;
  pesc_ctl_initPescPdev(&pdev->job.pesc, (pescFlags & 1) ? 0x02010000 : 0x02000000, pescFlags & 2,
                        pescFlags & 4);
  pdev->job.pesc.gateOpen = gateOpen;
  pdev_AddLive(pdev);

  // The input exactly as long as claimed.
  std::vector<BYTE> in(data, data + size);
  std::vector<BYTE> out(cjOut);
  SURFOBJ so{};
  so.dhpdev = (DHPDEV)pdev;
  DDI_DrvEscape(&so, escape, (ULONG)in.size(), nullIn ? nullptr : in.data(), cjOut,
                cjOut ? out.data() : nullptr);

  if (auto* copy = (JclHeaderCopy*)pdev->job.jclHeader) {
    DWORD count = 0, slotSize = 0;
    std::memcpy(&count, copy->bytes, 4);
    std::memcpy(&slotSize, copy->bytes + 4, 4);
    if (copy->size > in.size() || copy->slots != copy->bytes + 16 ||
        (uint64_t)(copy->offsets - copy->bytes) + (uint64_t)count * 4 > copy->size)
      __builtin_trap();
    GlobalFree(copy);
  }
  if (pdev->job.headerFooter) GlobalFree(pdev->job.headerFooter);
  pesc_ctl_freeImage(&pdev->job.pesc);
  pdev_RemoveLive(pdev);
  pdev->~PDEV();
  free(block);
  return 0;
}
