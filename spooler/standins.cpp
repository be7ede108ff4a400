// Stand-ins for the stages of the spooler side that are not built yet. Each
// keeps its function's contract with a neutral answer: every group passes
// the colour stage unchanged but for the private attribute 254 of
// SetColorSpace (which must never reach the printer), and linked images have
// no bands to write. The change that builds a stage deletes its stand-in
// here.
#include "spl_comm.h"
#include "spl_stages.h"
#include "xl_parse.h"

INT InitXLCC(SplJob* ctx) { return ctx ? 0 : -1; }
INT ExitXLCC(SplJob* ctx) { return ctx ? 0 : -1; }
INT XLColorConv(SplJob* ctx, XLOperator* rec) {
  if (!ctx || !rec) return 0;
  if (rec->op == 0x6A) {
    // The object kind: attribute 254 and the value in front of it.
    if (XLData* id = SearchAttribute(rec->list, 254)) {
      XLData* value = id != rec->list ? id->prev : nullptr;
      if (value && IsDataType(value)) {
        if (value == rec->list) rec->list = XLListIsAlone(value) ? nullptr : value->next;
        XLDataFree(ctx, value);
      }
      if (id == rec->list) rec->list = XLListIsAlone(id) ? nullptr : id->next;
      XLDataFree(ctx, id);
    }
  }
  return 1;
}

INT OutputZIVSpool(SplJob* ctx, XLOperator*) { return ctx ? 0 : -1; }

// No colour-conversion block holds an image engine yet.
void* ColorConv_GetParamAddr(ColorConvParam*, INT) { return nullptr; }
