// Functions of the module used only by its own sources and tests.
#pragma once
#include "defaults/cdm_defaults.h"

// The group of a number, or null.
const CdmFuncTblRow* local_GetCdmDmDataFuncTbl(DWORD group);
// 1 when the row has a descriptor declaring the mode.
INT local_IsLocalFuncSupported(const CdmDmDataFunc* row, WORD mode);
