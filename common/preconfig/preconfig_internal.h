// Shared by the reading and the applying halves of the pre-configuration
// module.
#pragma once
#include "preconfig/preconfig.h"

namespace preconfig {

// The macro entries of a macro number, and their count.
const MacroInfo* macroEntries(WORD macroId, size_t* count);
// Converts a file value into the setting's value; FALSE when the setting has
// no conversion or the value no pair.
BOOL convertDdmValue(WORD settingId, INT fileValue, INT* ddmValue);

}  // namespace preconfig
