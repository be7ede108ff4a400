// Fuzzes what a PDEV makes of an application's DEVMODE: the document and
// output forms and the capabilities reported to the engine, over the colour
// sample model installed in a machine root of the fuzzer's own.
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <new>
#include <string>

#include "ddi/pdev.h"
#include "fuzz_printer.h"
#include "plat/control.h"
#include "plat/win.h"
#include "printerdata/printerdata.h"
#include "settings/ddm_access.h"

namespace {

using ddifuzz::Setup;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static Setup setup;
  if (!setup.ok) return 0;
  void* block = calloc(1, PDEV_BLOCK_SIZE);
  auto* pdev = new (block) PDEV();
  static BYTE printerData[PD_BLOCK_SIZE];
  memcpy(pdev->devmode, data, size < YNLDEVMODE_DEVICE_SIZE ? size : YNLDEVMODE_DEVICE_SIZE);
  pdev->hPrinter = setup.printer;
  pdev->pDddFiles[0] = &setup.files[0];
  pdev->pDddFiles[1] = &setup.files[1];
  pdev->pPrinterData = printerData;
  pdev->lLogicalResolution = 600;
  if (SetFormMetrics(pdev)) {
    GDIINFO gi;
    DEVINFO di;
    AppMarginInfo app{};
    if (size > YNLDEVMODE_DEVICE_SIZE)
      memcpy(&app, data + YNLDEVMODE_DEVICE_SIZE, std::min(sizeof app, size - YNLDEVMODE_DEVICE_SIZE));
    FillPsDevCaps(pdev, &app, sizeof gi, (ULONG*)&gi);
    if (FillPsDevInfo(pdev, sizeof di, &di)) EngDeletePalette(pdev->hDefaultPalette);
    form_FreePaper(&pdev->docForm);
    form_FreePaper(&pdev->outForm);
  }
  pdev->~PDEV();
  free(block);
  return 0;
}
