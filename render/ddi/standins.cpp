// Stand-ins for the functions of the rendering core that are built
// elsewhere and not in yet (device fonts, clipping, deferred images).
// Each keeps its module's contract with a neutral answer; the change that
// builds the real function deletes its stand-in here.
#include "services.h"

// No device-font glyph set is prepared; nothing stops the driver from
// enabling.
BOOL EnableDriverDeviceFonts(void) { return TRUE; }
void DisableDriverDeviceFonts(void) {}
// The PDEV gets no device fonts.
INT EnablePDEVDeviceFonts(PDEV* pdev) {
  (void)pdev;
  return 0;
}
INT FontID2FontIndex(PDEV* pdev, DWORD fontId) {
  (void)pdev;
  (void)fontId;
  return -1;
}

// No clip has been set on the page yet.
void Graph_vInitClipCgs(PDEV* pdev) { (void)pdev; }
// No image is ever held back.
INT Image_OutputZIVImage(PDEV* pdev, INT keepEngine) {
  (void)pdev;
  (void)keepEngine;
  return 0;
}
