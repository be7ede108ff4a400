// Functions of the module used only by its own sources and tests.
#pragma once
#include "constraint/constraint.h"
#include "settings/ddm_access.h"

// A setting's current scalar value, zero-extended; false when it cannot be
// read.
inline bool cnst_ReadCurrentNumber(CnstSettings* s, WORD id, DWORD* out) {
  WORD type = 0;
  DWORD size = 0;
  DWORD_PTR value = 0;
  if (ddm_GetValue(id, s->pDevmode, s->pPrinterData, &type, &size, &value)) return false;
  *out = (DWORD)value;
  return true;
}

// Adds the built-in related settings of a setting to the relation list.
WORD local_AddRelationID(WORD settingId, ConstInfo* info);
// The proposed value when the wanted setting is the checked one (`size`
// bytes copied: the caller gives the width of the proposed value's type),
// else the current value (at most `size` bytes of it). 1, or 0 for a missing
// proposed value or a failed read.
WORD local_GetCurrentValue(void* devmode, void* printerData, WORD checkedId, WORD wantedId,
                           const void* proposed, void* out, DWORD size);
WORD local_Check_ConstCondition_Normal(WORD mode, BOOL checkForm, BOOL categoryB, HANDLE hPrinter,
                                       CnstSettings* settings, DevmodeValue* value, ConstInfo* info,
                                       void* itemRecord, DddConstraint* rule, WORD** involved,
                                       WORD* involvedCount, WORD* sizeBits);
// Paper and tray test of a holding rule (size-check kinds 1 to 3, 5 to 9): 1
// conflict, 0 none, 2 error.
WORD local_Check_PaperTraySize(WORD mode, CnstSettings* settings, DevmodeValue* value, DddConstraint* rule,
                               ConstInfo* info, void* itemRecord, WORD** involved, WORD* involvedCount,
                               WORD* sizeBits);
// User-defined paper range test (size-check kind 4): 1 conflict, 0 none, 2 error.
WORD local_Check_UserDefRange(WORD mode, CnstSettings* settings, DevmodeValue* value, DddConstraint* rule);
// Adds the settings that the action word's size-check kind involves.
WORD local_AddRelationID_Tray_Paper(WORD actionWord, WORD** entries, WORD* count);
