// What the printer-data, forms and path code calls in the modules that own
// the device data, the defaults, the presets, the per-user store and the
// conversion of older layouts. The declarations follow those modules'
// interfaces; each moves to its module's own header once that module is in.
#pragma once
#include "ddd/ddd.h"
#include "plat/win.h"

// ---- the device-data handle and its queries --------------------------------
#include "cddd/cddd.h"
#include "dddquery/ddd_query.h"

// ---- defaults, presets, conversion ----------------------------------------
#include "defaults/cdm_defaults.h"
#include "preconfig/preconfig.h"
#include "upgrade/upgrade.h"

// ---- the per-user store ----------------------------------------------------
#include "userstore/userstore.h"
