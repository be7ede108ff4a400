// Defaults of every setting, and the per-setting handlers that give defaults
// and check values.
//
// For each identifier the default comes from a static default or a handler of
// the driver when its row has one, else from the model's device data; an
// administrator's preset from the pre-configuration file replaces either.
//
// ---- Defaults, presets and merging ----
// `common/preconfig/` (`preconfig/preconfig.h`), `common/defaults/`
// (`defaults/cdm_defaults.h`, `defaults/cdm_values.h`) and `common/merge/`
// (`merge/cdm_merge.h`).
//
// - Pre-configuration file: `<driver directory><companion name>` with the
//   extension made `cfg` (a model without companion uses its own file's name;
//   a name without a dot gets `.cfg`). The name comes from the device data, so
//   it must be a plain file name; before module start-up (no driver directory)
//   there are no presets. The section is the model name with blanks, `-` and
//   `/` made `_`, else `default`. Only the key table's read rows, the macros
//   and the value table are understood; anything else in the file is ignored,
//   a value that is neither a name nor leading digits counts as 0 and then
//   needs a conversion pair to be applied. Nothing in the file names a path.
//   `cddd_Open` opens it into the handle's pre-configuration slot and
//   `cddd_HandleFree` frees it.
// - Log switch: `DEFAULT`/`Log` of `<driver directory>.cfg`, read when a
//   pre-configuration file opens; `0x` and one to eight hexadecimal digits,
//   anything else 0 (`DebugFlag`, `iReadCfg`).
// - Defaults pass (`cdm_SetDefaultDevmode`): twelve handler tables, generated
//   from the layout tables in the same groups and order, give each identifier a
//   descriptor (static default or handler, modes) or none (the device data
//   answers). Groups run printer data first; a failed write or a failed default
//   ends only its group. A device-data option without a usable default item
//   counts as "no value" and leaves that setting zero, so later settings of the
//   group are still filled; only a lack of memory fails a row. A preset of the
//   pre-configuration file replaces any number default.
// - The default `dmFields` always holds `DM_COLOR` and `DM_ICMMETHOD` and holds
//   `DM_SCALE` only with application zoom on, the same statement every merge
//   and publish makes, so a default DEVMODE merges into itself unchanged.
// - Merge (`cdm_ModifyDevmode`): both records are whole 5396-byte DEVMODEs; the
//   private part is copied only from the driver's own DEVMODE, public fields
//   only where `dmFields`, the system's support and the field's check agree;
//   then the adjustment steps and the enforced presets. The paper search works
//   on the spooler's forms (level 1) and the device's papers by name or size
//   (1 mm tolerance, either orientation); the custom range is paper 262's
//   imageable range widened by its default margins.
// - Tests: the sample models installed as printers, the module started in
//   their driver directory so that test-written pre-configuration files are
//   found (`defaults/testsupport/settings_fixture.h`).
#pragma once
#include "cddd/cddd.h"
#include "defaults/cdm_values.h"
#include "plat/win.h"

// Handler modes (bits).
#define CDM_MODE_DEFAULT 0x0001  // give the default
#define CDM_MODE_CHECK 0x0002    // strict check: is the value one the device offers
#define CDM_MODE_SELINFO 0x0004  // describe the choice
#define CDM_MODE_SELITEM 0x0008  // give one choice
#define CDM_MODE_LENIENT 0x0010  // lenient check: acceptable in an application's DEVMODE
#define CDM_MODE_ALL 0x001F

// Status of cdmGetDefaultDataInfo.
#define CDM_DEFAULT_FOUND 0
#define CDM_DEFAULT_FAILED 1
#define CDM_DEFAULT_NONE 2  // the device offers no value for the setting

// A static default: valid flag 1, the value type, the length (-1: the size of
// the type), the value (a number, or the text for type 6).
struct CdmDefaultRecord {
  WORD valid;
  WORD type;
  INT length;
  DWORD_PTR value;
};

struct cdmSelectInfo;
struct cdmEnumItemData;

// The request record of a handler. Mode 1 answers type, value and size (a
// string or font block in a new block, freed with cdmGetDefaultDataFree);
// modes 2 and 16 get the value under test with the DEVMODE and printer data.
// Modes 4 and 8 fill the select information being built (selitem/selitem.h):
// mode 4 its method, count and name, mode 8 the choice at `index`, through
// the cdmSetParamSelectItem* setters.
struct CdmParam {
  DWORD_PTR value;
  WORD type;
  DWORD size;
  const void* testValue;
  LPVOID devmode;
  LPVOID printerData;
  LPCWSTR printerName;
  cdmSelectInfo* selectInfo;
  INT index;
  HINSTANCE resource;  // module of the resource strings
  INT nameCount;       // names offered by the face-name settings
  const LPCWSTR* names;
  const cdmEnumItemData* enumData;  // lists gathered elsewhere (stamp names)
};

typedef INT (*CdmHandlerFunc)(CdddHandle* cddd, WORD mode, WORD settingId, CdmParam* param);

// A handler descriptor: a static default or null, a function or null, the
// modes it supports.
struct CdmLocalFunc {
  const CdmDefaultRecord* pDefault;
  CdmHandlerFunc pFunc;
  WORD modes;
  WORD zero;
  DWORD zero2;
};

// One identifier of a handler table; a null descriptor lets the device data
// give the default and the check.
struct CdmDmDataFunc {
  DWORD id;
  const CdmLocalFunc* pFunc;
};

// One group: its number (0-11), its rows, their count and its area
// (settings/ddm_layout.h DDMA_*).
struct CdmFuncTblRow {
  DWORD group;
  const CdmDmDataFunc* rows;
  WORD count;
  WORD area;
};

#define CDM_GROUP_COUNT 12

extern const CdmDmDataFunc CdmDmDataFuncPrinterDataOption[];
extern const CdmDmDataFunc CdmDmDataFuncPrinterDataBitFlag[];
extern const CdmDmDataFunc CdmDmDataFuncPrinterDataInit[];
extern const CdmDmDataFunc CdmDmDataFuncPrinterDataOther[];
extern const CdmDmDataFunc CdmDmDataFuncDevmodePublic[];
extern const CdmDmDataFunc CdmDmDataFuncDevmodePrivate_1[];
extern const CdmDmDataFunc CdmDmDataFuncDevmodePrivate_2[];
extern const CdmDmDataFunc CdmDmDataFuncDevmodePrivate_3[];
extern const CdmDmDataFunc CdmDmDataFuncDevmodePrivate_4[];
extern const CdmDmDataFunc CdmDmDataFuncDevmodePrivate_5[];
extern const CdmDmDataFunc CdmDmDataFuncDevmodeBitFlag[];
extern const CdmDmDataFunc CdmDmDataFuncDevmodeNonDevDat[];
// Stored in the order 5-11, 0-4 and ended by group number 12.
extern const CdmFuncTblRow cdmFuncTbl[CDM_GROUP_COUNT + 1];

// The handler rows of group number `group` (0-11), or null; other modules
// walk the groups in number order through it.
const CdmFuncTblRow* cdmGetGroupFuncTbl(DWORD group);
// The row of an identifier (found through the groups' ranges), or null.
const CdmDmDataFunc* cdmSerchDmDataFuncTbl(WORD settingId);
// 1 when the row has a handler descriptor declaring the mode (CDM_MODE_*).
INT cdmIsFuncSupported(const CdmDmDataFunc* row, WORD mode);

// Fills the given DEVMODE (all 5396 bytes) and/or printer-data block with
// defaults; 1 when the last row handled was written or had no value, else 0.
INT cdm_SetDefaultDevmode(CdddHandle* cddd, LPVOID devmode, LPVOID printerData, LPCWSTR printerName);
// The default of a row: non-zero when found; *status CDM_DEFAULT_*.
INT cdmGetDefaultDataInfo(CdddHandle* cddd, LPVOID printerData, LPCWSTR printerName, const CdmDmDataFunc* row,
                          DWORD_PTR* value, WORD* type, DWORD* size, WORD* status);
// The default of an identifier: 1 found, 2 no value offered, -1 failure. Free
// the value with cdmDmIdDefaultDataFree.
INT cdmGetDefaultData(CdddHandle* cddd, WORD settingId, DWORD_PTR* value, WORD* type, DWORD* size);
// Writes the default of one identifier: 1 when there is none to write, else
// the write's result.
INT cdmSetDefaultData(CdddHandle* cddd, LPVOID devmode, WORD settingId, LPVOID printerData);
// Release a default's string or block.
INT cdmGetDefaultDataFree(DWORD_PTR value, WORD type);
INT cdmDmIdDefaultDataFree(WORD settingId, DWORD_PTR value, WORD type);

// 1 when the setting's current value is acceptable in mode 2 (strict) or 16
// (lenient); 0 when not, when it cannot be read or has no row.
INT cdmCheckData(CdddHandle* cddd, WORD settingId, LPVOID devmode, LPVOID printerData, WORD mode);

// The device's colour capability: 2 colour, 1 another, -1 none or unreadable.
INT cdmGetPrinterColor(CdddHandle* cddd);

// The default header/footer font.
void SetDefaultHeaderLogFont(LOGFONTW* font);
