// The later stages of the spooler side that the operator stage and the
// private commands call: the job header and stream header (OutputKOVL,
// OutputHeader), the graphics-state cache (InitXLCGS, ExitXLCGS,
// IsNewXLCGSAttr), the colour stage (InitXLCC, ExitXLCC, XLColorConv) and the
// re-encoding of linked image bands (OutputZIVSpool).
//
// Until they are built, standins.cpp answers for them: no header is written,
// the colour stage writes every group (taking out the private attribute 254
// of SetColorSpace, which never reaches the printer), the cache drops only
// the private commands' groups, and a linked image has no bands to write.
#pragma once
#include "spl_job.h"

// The job header (head 1) or its trailer (head 0), through PutData.
INT OutputKOVL(SplJob* ctx, INT head);
// The PCL XL stream header line.
INT OutputHeader(SplJob* ctx);

INT InitXLCGS(SplJob* ctx);
INT ExitXLCGS(SplJob* ctx);
// 1 when the group changes the printer's state and must be written, 0 when
// it repeats it (or is a private command) and is dropped.
INT IsNewXLCGSAttr(SplJob* ctx, XLOperator* rec);

INT InitXLCC(SplJob* ctx);
INT ExitXLCC(SplJob* ctx);
// 1 write the group, 2 the stage kept what it needs (free the rest), 0 error.
INT XLColorConv(SplJob* ctx, XLOperator* rec);

// Writes the collected image bands of a link; 0, or -1.
INT OutputZIVSpool(SplJob* ctx, XLOperator* rec);
