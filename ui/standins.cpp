// Stand-ins for the services of other parts that the printer-interface code
// calls and that are not built yet. Each keeps the contract of the real
// function and gives a neutral answer. The change that builds a real
// function deletes its stand-in here.
#include "formreentry.h"
#include "ui_ctltbl.h"
#include "ui_standins.h"
