// Stand-ins for the functions of the rendering core that are built
// elsewhere and not in yet (device fonts, the document calls).
// Each keeps its module's contract with a neutral answer; the change that
// builds the real function deletes its stand-in here.
#include "services.h"
#include "settings/ddm_access.h"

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

void copyFAXDATA(LPVOID target, LPVOID source) {
  if (!target || !source) return;
  static const WORD kWords[] = {376, 377, 379, 380, 381};
  for (WORD id : kWords) {
    DWORD_PTR v = CoreDDM_GetValueEx(source, nullptr, id, 3);
    if (v == DDM_VALUE_ERROR) continue;
    WORD w = (WORD)v;
    CoreDDM_SetValue(target, nullptr, id, 3, &w);
  }
  static const WORD kTexts[] = {374, 375};
  for (WORD id : kTexts) {
    DWORD_PTR text = ctl_GetDDMValue(source, nullptr, id, 6);
    if (text) ctl_SetDDMValue(target, nullptr, id, 6, text);
  }
}
