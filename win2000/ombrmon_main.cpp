// The value-access library: the DEVMODE value accessor of the settings
// library, exported under its two entry points (see ombrmon.map).
#include "plat/win.h"
#include "settings/dma_access.h"

// The accessor lives in the static settings library; taking the entry points'
// addresses here makes the linker put it into this shared object.
__attribute__((used)) static const PFN_dma_GetValue kGetValue = &dma_GetValue;
__attribute__((used)) static const PFN_dma_SetValue kSetValue = &dma_SetValue;
