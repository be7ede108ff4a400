// Applying the presets to a DEVMODE and a printer-data block.
#include "preconfig/preconfig.h"
#include "preconfig/preconfig_internal.h"
#include "settings/ddm_access.h"

namespace {

// Writes a converted value with the setting's own type and size; strings and
// font blocks are never preset.
void setValue(WORD id, LPVOID devmode, LPVOID printerData, INT value) {
  WORD type = 0;
  DWORD size = 0;
  DWORD_PTR current = 0;
  if (ddm_GetValue(id, devmode, printerData, &type, &size, &current) != DDM_OK) return;
  if (type == DDMT_STRING || type == DDMT_LOGFONT || size > sizeof(INT)) return;
  ddm_SetValue(id, devmode, printerData, type, size, &value);
}

bool applies(WORD flags, INT kind) {
  if (kind == PRECONFIG_APPLY_ENFORCED) return flags & PRECONFIG_FLG_ENFORCED;
  return flags & (PRECONFIG_FLG_DEFAULT | PRECONFIG_FLG_ENFORCED);
}

void apply(WORD id, INT fileValue, WORD flags, INT kind, LPVOID devmode, LPVOID printerData) {
  INT value = 0;
  if (!applies(flags, kind)) return;
  if (!preconfig::convertDdmValue(id, fileValue, &value)) return;
  setValue(id, devmode, printerData, value);
}

}  // namespace

INT PreConfig_SetAllDataToDDM(void* handle, LPVOID devmode, LPVOID printerData, INT kind) {
  auto* h = static_cast<PreConfigHandle*>(handle);
  if (!h) return 0;
  for (WORD i = 0; i < h->entryCount; ++i)
    apply(h->entries[i].id, h->entries[i].value, h->entries[i].flags, kind, devmode, printerData);
  // Active macros last, so that they prevail over the file's own keys.
  for (WORD m = 0; m < h->macroCount; ++m) {
    if (h->macros[m].value != 1) continue;
    size_t count = 0;
    const MacroInfo* e = preconfig::macroEntries(h->macros[m].id, &count);
    for (size_t i = 0; i < count; ++i) apply(e[i].id, e[i].value, e[i].flags, kind, devmode, printerData);
  }
  return 1;
}
