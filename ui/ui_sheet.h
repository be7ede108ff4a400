// Small helpers the pages share on the sheet context: the model's capability
// words, the print quality that follows colour depth and resolution, icons
// chosen by a setting, four-value records of margins, one setting read from
// the working settings, and the decimal places of length settings in
// millimetres or inches.
#pragma once
#include "plat/win.h"
#include "ui_data.h"

// Capability word 1: the print quality follows colour depth and resolution.
#define UI_CAP1_QUALITY_BY_DEPTH 0x80000

// 1 when capability word 1 (word 2 for the second) has any bit of the mask;
// 0 otherwise or for null.
INT uiCom_CheckCapability(const UiData* uiData, DWORD mask);
INT uiCom_CheckCapability2(const UiData* uiData, DWORD mask);

// On models whose quality follows the colour depth (271) and resolution:
// after a change of 271 the quality becomes 300 when 443 is 0; after a change
// of another setting 271 = 257 or 776 gives 600 and 264 gives 300, anything
// else leaves it. The quality is written to 20 and 21. 1, or 0 on a read or
// write error; 1 at once on other models.
INT uiCom_SetPrtQltyByDpthAndRsltn(MsgInfo* msg, WORD changedId);
// Writes the print quality to settings 20 and 21 (16-bit signed); 1/0.
INT uiCom_SetPrintQualityXY(MsgInfo* msg, SHORT quality);

// Asked for an icon number for the row's current setting; 0 means draw it.
typedef INT (*UiIconCallback)(MsgInfo* msg, WORD settingId, INT resId, INT* iconId);
// On PSN_SETACTIVE or a display update the callback's icon is drawn into
// the row's control. Always 0.
INT uiCom_DrawIconByUiSetting(MsgInfo* msg, UINT message, WPARAM wParam, LPARAM lParam, const ControlTbl* row,
                              UiIconCallback callback);
// Loads the icon from the resource module into the static control (the
// icon it held is destroyed); 1/0.
INT local_DrawIcon(HWND dialog, INT resId, INT iconId);

// Four values by side 0..3; side 4 means all four. 1, or 0 for a null record
// or a side outside 0..4.
#define UI_RECT_ALL 4
INT uiCom_SetRectValue(LONG* record, INT side, const LONG* values);
INT uiCom_GetRectValue(const LONG* record, INT side, LONG* values);

// A 16-bit setting of the message's working settings; 1 when read.
INT uiCom_GetDmWordValue(const MsgInfo* msg, WORD settingId, WORD* value);

// Decimal places of a length setting: margins 268, 269, 324 0 in mm, 1 in
// inches; 460, 461, 1825-1828 and the user-defined paper sizes 5889-5928 1 in
// mm, 2 in inches. 1, or 0 for other settings (places 0).
INT uiGetMmInchDotPos(WORD settingId, INT unit, INT* places);
