// Bringing stored settings forward: a driver DEVMODE or printer-data block
// written by an earlier driver version is taken as it is, converted to the
// current layout, or replaced by the model's defaults; a conversion never
// hands back a partly converted record.
//
// Records of the two earlier driver generations (DEVMODE structure versions
// below 0x5003, printer-data blocks below 0x5000) are first translated field
// by field into a work record of the current layout (the legacy translation),
// then upgraded like a record of the current generation.
//
// Stored records come from outside (documents, the registry, applications):
// every read of a stored record stays inside its real length, and a record
// that does not hold what its own sizes and versions promise gets the
// defaults.
//
// ---- Upgrade of stored settings (common/upgrade) ----
// `upgrade/upgrade.h`. A stored driver DEVMODE or printer-data block is taken
// as it is, upgraded, or replaced by the model's defaults, decided by its
// version key against the current one (DEVMODE: sizes, dmSpecVersion,
// structure and driver version, model name; printer data: structure and
// driver version, size, model identifier). A conversion never returns a
// partly converted record.
//
// - `UpgradeDefaultDevmode` (whole records) and `upg_UpgradeDevmodeBounded`
//   (a stored record of known length) convert DEVMODEs; `CommonConvertPrinterData`
//   converts printer-data blocks for the printer-data reader.
// - Stored records are outside input. Every read of one is bounded by its real
//   length (`upg::StoredView`): the key is read only when the record's own
//   dmSize leaves room for it, and a field outside the record fails its step,
//   which gives the defaults. An application's DEVMODE is dmSize +
//   dmDriverExtra bytes long; the spooler's DEVMODE is read no further than the
//   printer description that carries it. A copied record gets the current
//   dmSize and dmDriverExtra, so no reader is sent beyond the 1580 bytes.
// - Legacy translation (structure versions below 0x5003 for DEVMODEs, 0x5000
//   for printer data): `TransDM_*` tables map the fields of the two earlier
//   generations, in version order, onto settings of a work record holding the
//   defaults; a number whose old type the setting no longer has is written
//   under the setting's own type. A text must fit its current field whole.
//   Printer-data layouts are prefixes of the current block; only the
//   user-defined papers moved.
// - The printer's non-device data are written from a translated DEVMODE only
//   when the caller may administer the printer; reading printer data for a
//   conversion opens the printer for use only.
// - A model whose device data name no model identifier (0x1411) belongs to no
//   model family: the family steps pass it by.
// - `CommonConvertDevmode` (modes `CDM_CONVERT` and `CDM_DRIVER_DEFAULT`) works
//   on a whole record of its own and hands out 1580 bytes;
//   `wNTc_MakeEnvironment` (common/devmode) builds the printer description
//   around the converted printer DEVMODE and applies the enforced presets
//   (through a whole copy when the caller's buffer holds only 1580 bytes).
// - `DrvUpgradePrinter` (exported by ombrui and ombrui4) ensures the printer
//   identifier, registers the model's papers as printer forms
//   (`AddPrinterForms`: papers that are not built-in forms; a user-defined
//   paper at A4 under its default name unless that form exists) and stores the
//   printer data again in the current layout (`UpgradePrinterProperties`).
#pragma once
#include "cddd/cddd.h"
#include "plat/win.h"

// Results of UpgradeDefaultDevmode and CommonConvertPrinterData.
#define UPG_RESULT_UPGRADED 0
#define UPG_RESULT_COPIED 1
#define UPG_RESULT_DEFAULTS 2
#define UPG_RESULT_FAILED (-1)

// Decision codes of the version check.
#define UPG_DECIDE_DEFAULTS 1
#define UPG_DECIDE_COPY 2
#define UPG_DECIDE_UPGRADE 3
#define UPG_DECIDE_LEGACY 4

// Layout versions.
#define UPG_DM_STRUCT_VERSION 0x5040  // DEVMODE and printer-data structure version
#define UPG_DRIVER_VERSION 0x2103     // driver version of both records
#define UPG_DM_LEGACY_LIMIT 0x5003    // DEVMODEs below it are of an earlier generation
#define UPG_PD_LEGACY_LIMIT 0x5000    // printer-data blocks below it likewise
#define UPG_MODEL_NAME_CHARS 32

// Modes of CommonConvertDevmode.
#ifndef CDM_CONVERT
#define CDM_CONVERT 0x01
#define CDM_CONVERT351 0x02
#define CDM_DRIVER_DEFAULT 0x04
#endif

// The version key of a DEVMODE.
struct DevmodeKey {
  WORD dmSize;
  WORD dmSpecVersion;
  WORD dmDriverExtra;
  WORD DmStructVersion;
  WORD DriverVersion;
  WCHAR ModelName[UPG_MODEL_NAME_CHARS + 1];
};

// The version key of a printer-data block.
struct PrinterDataKey {
  WORD DriverVersion;
  WORD DmStructVersion;
  WORD PrinterDataSize;
  WORD ModelId;
};

// ---- conversions -------------------------------------------------------------

// Converts a stored whole driver DEVMODE (5396 bytes) into `outDevmode`
// (5396 bytes): UPG_RESULT_UPGRADED, _COPIED or _DEFAULTS, or
// UPG_RESULT_FAILED when not even the defaults for `deviceName` (the printer's
// name) could be made.
INT UpgradeDefaultDevmode(LPVOID storedDevmode, LPVOID outDevmode, LPCWSTR deviceName, CdddHandle* cddd);
// The same for a stored DEVMODE of which only `storedBytes` bytes exist (an
// application's DEVMODE is dmSize + dmDriverExtra bytes long).
INT upg_UpgradeDevmodeBounded(LPCVOID storedDevmode, DWORD storedBytes, LPVOID outDevmode, LPCWSTR deviceName,
                              CdddHandle* cddd);
// Converts a stored 4492-byte printer-data block into `outBlock`; results as
// above. UPG_RESULT_FAILED at once for a null argument.
INT CommonConvertPrinterData(LPVOID storedBlock, LPVOID outBlock, CdddHandle* cddd);

// The DEVMODE conversion the printer-interface DLL offers: 1, 2 or 3 when
// `pdmOut` holds a valid 1580-byte driver DEVMODE (mode CDM_CONVERT: upgraded,
// copied, defaults; mode CDM_DRIVER_DEFAULT: always 3), -1 when *pcbNeeded is
// below 1580 (1580 is written back, last error ERROR_INSUFFICIENT_BUFFER), -2
// on any other failure. `pdmIn` is read only within its dmSize +
// dmDriverExtra bytes.
INT CommonConvertDevmode(LPCWSTR pPrinterName, LPCVOID pdmIn, LPVOID pdmOut, DWORD* pcbNeeded, DWORD fMode);
// The same for a pdmIn of which only `inBytes` bytes exist (a DEVMODE inside
// a buffer the caller knows the size of).
INT upg_ConvertDevmodeBounded(LPCWSTR pPrinterName, LPCVOID pdmIn, DWORD inBytes, LPVOID pdmOut,
                              DWORD* pcbNeeded, DWORD fMode);

// Rewrites a printer's stored printer data in the current layout and, with
// resetNonDevice, its non-device data with the defaults; then stores the
// default TrueType substitution table for a printer that has none. TRUE when
// the printer-data and non-device steps worked.
BOOL UpgradePrinterProperties(HANDLE hPrinter, CdddHandle* cddd, BOOL resetNonDevice);

// The printer-interface export the spooler calls after a driver update
// (level 1, DRIVER_UPGRADE_INFO_1W): ensures the printer identifier,
// registers the model's papers as forms and upgrades the stored settings.
// FALSE with ERROR_INVALID_PARAMETER for bad arguments or a printer that
// cannot be opened for administration.
DRVEXPORT BOOL WINAPI DrvUpgradePrinter(DWORD level, LPBYTE upgradeInfo);

// Registers the papers of the printer's device data that are not built-in
// forms as printer forms (a user-defined paper at A4 under its default name,
// unless a form of that name exists). FALSE when a form cannot be added for
// another reason than that it exists, or memory runs out.
BOOL AddPrinterForms(HANDLE hPrinter, CdddHandle* cddd);

// ---- version keys and decisions ---------------------------------------------

// The key of a stored DEVMODE of `bytes` bytes; 0 when it cannot be read
// inside them (a private part below 69 bytes, or sizes that point outside).
INT GetStoredDevmodeKey(LPCVOID devmode, DWORD bytes, DevmodeKey* key);

// ---- current-generation upgrade ----------------------------------------------
// Each step: 1 done or not needed, 0 failed. `source` is the record upgraded
// from (sourceBytes long), `out` the whole output record.

// ---- legacy translation --------------------------------------------------------

// One field of an older DEVMODE layout: the setting it becomes, the type of
// the stored field, its offset in the stored DEVMODE and (strings and font
// blocks) its size. A table ends with identifier 0.
struct TransDMRow {
  WORD id;
  WORD type;
  DWORD offset;
  DWORD size;
};
static_assert(sizeof(TransDMRow) == 12);
// A translation table and the structure version that introduced it.
struct TransDMVersion {
  const TransDMRow* table;
  WORD version;
};
// A generation: its tables of versions and the structure versions it covers.
struct TransDMGeneration {
  const TransDMVersion* versions;
  WORD lowest;
  WORD highest;
};
extern const TransDMGeneration TransDM_GenerationTbl[2];
extern const TransDMVersion TransDM_StructVerTbl_G1[];
extern const TransDMVersion TransDM_StructVerTbl_G2[];

// Fills `workDevmode` (5396 bytes) from the stored DEVMODE of an earlier
// generation and runs its corrections; 1 or 0.
INT Upgrade_LegacyDM(const DevmodeKey* storedKey, LPCVOID storedDevmode, DWORD storedBytes,
                     const DevmodeKey* currentKey, LPVOID workDevmode, LPCWSTR deviceName, CdddHandle* cddd);

// Fills `workBlock` (4492 bytes) from the stored printer-data block of an
// earlier generation and runs its corrections; 1 or 0.
INT Upgrade_LegacyPD(const PrinterDataKey* storedKey, LPVOID storedBlock, const PrinterDataKey* currentKey,
                     LPVOID workBlock, CdddHandle* cddd);

// The printer's level-2 description (a new global block the caller frees
// with GlobalFree) whose pDevMode points at `devmode`, into which the
// printer's own DEVMODE has been converted (the 1580-byte driver form) and
// the administrator's enforced presets applied; null when the printer cannot
// be read, has no DEVMODE or the conversion fails. *size is the size of
// `devmode` on entry (1580 on success); *converted becomes 1 on success.
LPVOID wNTc_MakeEnvironment(HANDLE hPrinter, CdddHandle* cddd, LPVOID devmode, DWORD* size, INT* converted);
