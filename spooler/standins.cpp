// Stand-ins for the stages of the spooler side that are not built yet. Each
// keeps its function's contract with a neutral answer. The change that
// builds a stage deletes its stand-in here.
#include "spl_comm.h"
#include "spl_stages.h"
#include "xl_parse.h"

// No colour-conversion block holds an image engine yet.
void* ColorConv_GetParamAddr(ColorConvParam*, INT) { return nullptr; }
