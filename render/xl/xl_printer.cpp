// The CGS and Printer objects; see xl_printer.h.
#include "xl_printer.h"

#include <cstring>
#include <new>

#include "xl_ops.h"

CGS* CGS_Create() {
  CGS* c = new (std::nothrow) CGS{};
  if (c) c->control = 1;
  return c;
}

void CGS_Delete(CGS* cgs) { delete cgs; }

int32_t CGS_SetControl(CGS* cgs, int32_t control) {
  int32_t old = cgs->control;
  cgs->control = control;
  return old;
}

// Nothing of the CGS lives for a job only.
void CGS_SetInvalidateJob(CGS*) {}

void CGS_SetInvalidatePage(CGS* cgs) { cgs->mainXform = ynlxform{}; }

// All six words compared as stored, so that -0.0 and 0.0 or two NaNs are
// told apart the way the cached words are.
bool CGS_IsSameMainXform(const CGS* cgs, const ynlxform* m) {
  return std::memcmp(&cgs->mainXform, m, sizeof(ynlxform)) == 0;
}

void CGS_SetMainXform(CGS* cgs, const ynlxform* m) { cgs->mainXform = *m; }
void CGS_GetMainXform(const CGS* cgs, ynlxform* out) { *out = cgs->mainXform; }

Printer* Printer_Create(XlWriter* writer) {
  if (!writer) return nullptr;
  Printer* p = new (std::nothrow) Printer{};
  if (!p) return nullptr;
  p->cgs = CGS_Create();
  if (!p->cgs) {
    delete p;
    return nullptr;
  }
  p->writer = writer;
  p->jobControl = 1;
  p->pageControl = 1;
  return p;
}

int Printer_Delete(Printer* printer) {
  if (printer) {
    CGS_Delete(printer->cgs);
    delete printer;
  }
  return 0;
}

void Printer_SetJobPageControl(Printer* printer, int32_t jobFlag, int32_t pageFlag) {
  if (!printer) return;
  printer->jobControl = jobFlag;
  printer->pageControl = pageFlag;
}

int Printer_JOBInitialize(Printer* printer) {
  if (!printer) return -1;
  xl_initcgs(printer->writer);
  CGS_SetInvalidateJob(printer->cgs);
  return 0;
}

int Printer_PageInitialize(Printer* printer) {
  if (!printer) return -1;
  if (printer->pageControl == 1) Printer_JOBInitialize(printer);
  xl_initcgs(printer->writer);
  CGS_SetInvalidatePage(printer->cgs);
  return 0;
}

int32_t Printer_SetCGSControl(Printer* printer, int32_t control) {
  if (!printer) return 0;
  return CGS_SetControl(printer->cgs, control);
}

int Printer_SetCoordinate(Printer* printer, const ynlxform* m) {
  if (!printer || !m) return -1;
  if (printer->cgs->control != 0 && CGS_IsSameMainXform(printer->cgs, m)) return 0;
  if (xl_setcoordinate(printer->writer, m)) return -1;
  CGS_SetMainXform(printer->cgs, m);
  return 0;
}

int Printer_SetCoordinate_Virtual(Printer* printer, const ynlxform* m) {
  if (!printer || !m) return -1;
  CGS_SetMainXform(printer->cgs, m);
  return 0;
}

int Printer_GetCoordinate(Printer* printer, ynlxform* out) {
  if (!printer || !out) return -1;
  CGS_GetMainXform(printer->cgs, out);
  return 0;
}

int Printer_InitClip(Printer* printer) {
  if (!printer) return -1;
  return xl_setcliptopage(printer->writer);
}
