// Functions of the module used only by its own sources and tests.
#pragma once
#include "settings/transedge.h"

// The first row whose orientation equals the record's and whose side class
// holds the record's side: writes its fourth field for column 1, else its
// third, and returns 0; 1 when no row matches or an argument is null.
WORD local_TransEdge_SearchTable(WORD column, const TransEdgeSearchRow* rows, const TransEdgeRecord* record,
                                 WORD* out);
