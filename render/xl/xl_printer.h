// The current graphics state object (CGS), which remembers the page
// coordinate system last written, and the printer object, through which job
// control resets the writer's cache at job and page starts and sets the page
// coordinate system. Job control creates the printer at the start of a
// document and deletes it at the end.
#pragma once

#include <cstdint>

#include "xl_writer.h"
#include "ynlxform.h"

struct CGS {
  int32_t control;  // 0: the coordinate system is written every time
  ynlxform mainXform;
};

struct Printer {
  XlWriter* writer;  // the job's writer and, through it, its sink
  int32_t jobControl;
  int32_t pageControl;
  CGS* cgs;
};

CGS* CGS_Create();
void CGS_Delete(CGS* cgs);
int32_t CGS_SetControl(CGS* cgs, int32_t control);
void CGS_SetInvalidateJob(CGS* cgs);
void CGS_SetInvalidatePage(CGS* cgs);
bool CGS_IsSameMainXform(const CGS* cgs, const ynlxform* m);
void CGS_SetMainXform(CGS* cgs, const ynlxform* m);
void CGS_GetMainXform(const CGS* cgs, ynlxform* out);

// Null when memory runs out or no writer is given.
Printer* Printer_Create(XlWriter* writer);
int Printer_Delete(Printer* printer);
void Printer_SetJobPageControl(Printer* printer, int32_t jobFlag, int32_t pageFlag);
int Printer_JOBInitialize(Printer* printer);
int Printer_PageInitialize(Printer* printer);
int32_t Printer_SetCGSControl(Printer* printer, int32_t control);
int Printer_SetCoordinate(Printer* printer, const ynlxform* m);
int Printer_SetCoordinate_Virtual(Printer* printer, const ynlxform* m);
int Printer_GetCoordinate(Printer* printer, ynlxform* out);
int Printer_InitClip(Printer* printer);
