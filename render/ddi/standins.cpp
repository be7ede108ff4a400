// Stand-ins for the functions of the rendering core that the DDI code calls
// and that are built elsewhere and not in yet. Each keeps its module's
// contract with a neutral answer; the change that builds the real function
// deletes its stand-in here.
#include "services.h"
