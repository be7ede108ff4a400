// The value-access library: the DEVMODE value accessor of the settings
// library, exported under its two entry points.
#include "plat/win.h"
