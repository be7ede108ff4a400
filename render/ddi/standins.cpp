// Stand-ins for the functions of the rendering core that the DDI code calls
// and that are built elsewhere and not in yet. Each keeps its module's
// contract with a neutral answer; the change that builds the real function
// deletes its stand-in here.
#include "services.h"

// The application escapes: the gate stays shut, so none of them is offered.
INT pesc_ctlfc_PrivateGate(PDEV*, ULONG, PVOID, ULONG, PVOID) { return 0; }
namespace {
INT appEscape(PDEV* pdev, BOOL query) {
  if (!query) return 0;
  if (!pdev) return -1;
  return pdev->job.pesc.gateOpen ? 1 : 0;
}
}  // namespace
INT pesc_ctlfc_DirectBlt(PDEV* pdev, ULONG, PVOID, ULONG, PVOID, BOOL query) {
  return appEscape(pdev, query);
}
INT pesc_ctlfc_SetPageColorMode(PDEV* pdev, ULONG, PVOID, ULONG, PVOID, BOOL query) {
  return appEscape(pdev, query);
}
INT pesc_ctlfc_Layout(PDEV* pdev, ULONG, PVOID, ULONG, PVOID, BOOL query) { return appEscape(pdev, query); }
