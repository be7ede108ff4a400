// Calls of the printer interface into parts that are not built yet (their
// stand-ins are in standins.cpp).
#pragma once
#include "plat/win.h"
#include "ui_records.h"

// The fax page's phone-book button (a row of the Graphics page names it too,
// where it changes nothing) is built: dlg_cover.h.
#include "dlg_cover.h"

// The Stamp page's check of the settings' stamp is built: page_stamp.h.
#include "page_stamp.h"

// The stamp preview is built: ui_stamppv.h.
#include "ui_stamppv.h"
