// Functions of the module used only by its own sources and tests.
#pragma once
#include "password/wbnenc.h"

// 1 for the white-space bytes the decoder skips, else 0.
INT local_isspace(INT c);
