// The pre-configuration file: an administrator's presets for every user of a
// printer model, kept in an INI file beside the driver. A setting may get a
// default value, an enforced value and a display property; named switches
// (macros) preset whole groups of settings at once. The file is read once
// when a printer's device data is opened and kept in the device-data handle.
//
// Opening the file also reads the driver's log switch.
#pragma once
#include "ddd/ddd.h"
#include "plat/win.h"

// Property flags of a preset.
#define PRECONFIG_FLG_DEFAULT 0x0001   // a default value is given
#define PRECONFIG_FLG_ENFORCED 0x0002  // an enforced value is given
#define PRECONFIG_FLG_HIDE 0x0004
#define PRECONFIG_FLG_DIMOUT 0x0008
#define PRECONFIG_FLG_SHOW 0x0010

// Kinds of PreConfig_SetAllDataToDDM.
#define PRECONFIG_APPLY_DEFAULT 0   // default and enforced values
#define PRECONFIG_APPLY_ENFORCED 1  // enforced values only

// A key name of the file and the setting it presets; only rows with the read
// flag are looked up.
struct PreConfigFuncId {
  char name[32];
  WORD id;
  WORD read;
};

// A value name of the file and its number.
struct PreConfigValue {
  const char* name;
  INT value;
};

// A macro name and its number.
struct PreConfigMacroId {
  const char* name;
  WORD id;
};

// One setting a macro presets.
struct MacroInfo {
  WORD id;
  INT value;
  WORD flags;
};

// What the file says about one setting: the file value (not yet converted to
// the setting's value) and the property flags.
struct PreConfigEntry {
  WORD id;
  INT value;
  WORD flags;
};

// A macro key found in the file; the macro is on when its value is 1.
struct PreConfigMacro {
  WORD id;
  INT value;
};

// The handle kept in the device-data handle. Both arrays hold the file's
// findings in the reverse of their table order.
struct PreConfigHandle {
  WORD entryCount;
  WORD macroCount;
  PreConfigEntry* entries;
  PreConfigMacro* macros;
};

// The tables the driver reads its own file with; each ends with an empty row.
extern const PreConfigFuncId PreConfigFuncIdTbl[];
extern const PreConfigValue PreConfigValueTbl[];
extern const PreConfigMacroId PreConfigMacroIdTbl[];

// The two process-wide values of the log switch: the value, and 1 once the
// switch has been read.
extern DWORD DebugFlag;
extern INT iReadCfg;

// Reads the file for the model and then the log switch; null when the file
// does not exist or presets nothing.
void* PreConfig_OpenFileEx(LPCWSTR modelName, LPCWSTR fileName);
// Reads the file with the given tables; null for a null argument, a missing
// or empty file or section, or no memory.
void* PreConfig_OpenFile(LPCWSTR modelName, LPCWSTR fileName, const PreConfigFuncId* keyTable,
                         const PreConfigValue* valueTable, const PreConfigMacroId* macroTable);
// Free a handle; null is accepted. Always 1.
INT PreConfig_CloseFileEx(void* handle);
INT PreConfig_CloseFile(void* handle);

// Applies the presets to a DEVMODE and/or a printer-data block (either may be
// null): kind 0 default and enforced values, kind 1 enforced values only.
// Settings that cannot be written are passed over. 1, or 0 for a null handle.
INT PreConfig_SetAllDataToDDM(void* handle, LPVOID devmode, LPVOID printerData, INT kind);
// 1 when the file gives the setting a default or enforced value and it was
// converted and stored into `defaultValue` as a value of `valueType`
// (cdmSetData); else 0.
INT PreConfig_GetDefaultData(WORD settingId, void* handle, LPVOID defaultValue, WORD valueType);
// 1 with the property flags of the setting; 0 (flags 0) when the file says
// nothing about it.
INT PreConfig_GetPropertyFlg(WORD settingId, void* handle, WORD* flags);

// Reads the log switch into DebugFlag and iReadCfg. Always 1.
INT Logout_SetLogoutStatus(void);
// The value of a log switch text: "0x" followed by one to eight hexadecimal
// digits up to its end; 0 for anything else.
DWORD Logout_ParseLogValue(LPCWSTR text);
