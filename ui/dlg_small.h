// Three small child windows made entirely of table-driven controls: the
// print-area tab of the margin sheet (dialog 34, template 3430, child tab),
// the manual-tray dialog (35, template 3460) and the paper type for automatic
// paper selection (36, template 3490), both child dialogs opened from the
// Output page. Each procedure only hands the messages the page engine knows
// to it; any other message is not handled (0).
#pragma once
#include "plat/win.h"
#include "ui_records.h"

extern const ControlTbl UiIdTblPrintArea[4];
extern const ControlTbl UiIdTblManualTray[3];
extern const ControlTbl UiIdTblPapAPS[1];
