// Calls of the printer interface into parts that are not built yet (their
// stand-ins are in standins.cpp).
#pragma once
#include "plat/win.h"
#include "ui_records.h"
