// The operating-system stand-in as the driver code includes it: every
// Windows-named interface the driver calls. Test and tool set-up goes through
// plat/control.h instead.
#pragma once
#include "plat/types.h"
#include "plat/error.h"
#include "plat/memory.h"
#include "plat/file.h"
#include "plat/profile.h"
#include "plat/text.h"
#include "plat/system.h"
#include "plat/dialog.h"
#include "plat/registry.h"
#include "plat/spooler.h"
#include "plat/module.h"
#include "plat/resource.h"
#include "plat/font.h"
#include "plat/security.h"
#include "plat/gdi.h"
#include "plat/window.h"
#include "plat/controls.h"
#include "plat/prsht.h"
#include "plat/commdlg.h"
