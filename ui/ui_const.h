// The one-change constraint check: a setting's new value is tested against
// the model's rules before it is stored; the message the result calls for is
// shown, and when the user agrees the value and its solution are stored and
// the changed settings are handed back.
//
// How a setting is tested (const_SpecialCheckType): a check type and check
// flags per setting (type 4, flags 0x2 for settings not listed); the flags
// are used when they lack 0x2 and a new value is given, else the type. Bits
// read here: 0x08 range check, 0x20 built-in solution first, 0x80 the binding
// edge follows after storing.
//
// Results: 4 stored (with the changed list), 3 unchanged or refused after a
// range message, 10 the kind-3 message was shown, 11 a conflict the built-in
// solution refused, 1 nothing done, 2 no memory for the changed list; others
// are refusals of the message functions.
#pragma once
#include "cddd/cddd.h"
#include "constraint/constraint.h"
#include "plat/win.h"

struct ConstSpecialCheck {
  WORD wID;
  WORD wCheckType;
  WORD wFlags;
};
static_assert(sizeof(ConstSpecialCheck) == 6);
extern const ConstSpecialCheck const_SpecialCheckType[];

// The whole step. On 4 *changed is a new zero-terminated list (GlobalFree):
// the changed setting first, then the solution's; on anything else null.
// `walk` is 1 while defaults are set, 0 for a user's change.
WORD const_CheckCnst_CnfmMsg_SetDev(HWND window, HANDLE printer, INT walk, CdddHandle* cddd, LPVOID devmode,
                                    LPVOID printerData, WORD settingId, WORD valueType, LPVOID value,
                                    WORD** changed, ConstInfo* info);
// Whether a new value differs from the stored one: 0 it does (or the
// setting is 263 or 266, which are checked even when unchanged), 3 it does
// not, 1 on a read error.
WORD local_IsValueChange(CnstSettings* settings, DevmodeValue* value);
// The constraint engine's check of the value with the check kind; a range
// check (kind 0x08) takes the number format of the edit that shows the
// setting (`walk` 1: any edit that can show it) and the display unit.
WORD local_CheckConst(HWND window, HANDLE printer, INT walk, CnstSettings* settings, DevmodeValue* value,
                      ConstInfo* info, WORD kind, WORD* confirm, CnstRangeInfo* range);
// The check kind of a setting; 1 for identifier 0 or no out pointer, else 0.
WORD local_GetConstCheckType(WORD settingId, LPVOID value, WORD* kind);
// After orientation (7) or binding side (295) changed: the margin position
// 267 and the staple and punch positions 320 and 341 follow from 325, 326 and
// 344. 0, or 1 for another setting or a failed step.
WORD const_TransEdge(CnstSettings* settings, DevmodeValue* value);
