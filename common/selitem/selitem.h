// Select information: how the property sheets offer a setting as a choice
// (on/off, list, single value, spin box, free input), its display name and,
// for each choice, the value stored in the DEVMODE or printer data, the text
// shown and an icon with its palette. The descriptions come from the model's
// device data or, for the settings the driver handles itself, from the
// handlers of defaults/cdm_defaults.h (modes 4 and 8).
//
// Also the text form of a setting value, and the pass that runs the
// constraint check over every setting after the defaults are restored.
//
// ---- Select information and the all-settings pass (common/selitem) ----
// `selitem/selitem.h`: what the property sheets offer for a setting.
//
// - `cdmCreateSelectItemInfo` asks the setting's handler (modes 4 and 8 of
//   `defaults/cdm_defaults.h`, through the `cdmSetParamSelectItem*` setters
//   and the request record's select-information fields) when its descriptor
//   declares those modes, else the device data's option and items. Handler
//   choices: copies a spin box 1 .. the model's maximum; the stamp list "none"
//   (string 426, an empty name) and the registered stamps
//   (`qmStamp_GetStampList`); the face-name settings the caller's font names.
// - In-memory records (`cdmSelectInfo`, `cdmSelectItem`) hold pointers and
//   handles, so they are wider than 20 and 16 bytes on a 64-bit host; they are
//   never stored. A list of strings owns copies of its values; a free input's
//   choices are numbers (its limits) whatever the setting's type.
// - Paper lists (0x008, 0x106, 0x720, 0x1801-0x180a) name each user-defined
//   paper "name size", the size from string 703, which may take the two
//   millimetre values as texts (`%s`) or numbers (`%d`); a format of another
//   shape is not used.
// - Icons: a device-data picture is the colour image with the mask stacked on
//   it; pictures wider or higher than 32 pixels, or whose bits do not fit the
//   bytes given, get no icon (the choice is kept). The mask rows are handed to
//   `CreateIcon` top-down in whole 16-bit words.
// - `cdmAllDataConstUpdate` walks the handler rows of groups 0-11, checks each
//   listed setting in sweep mode and applies the solutions of the rules that
//   hold; a setting counts as changed only when the DEVMODE or printer data
//   differ afterwards. A setting that changes twice in a row goes into the
//   800-byte skip array and is reported once ("Default Set Err") at the end.
//
// GDI stand-in (`plat/gdi.h`): display contexts, logical palettes, device
// bitmaps (32 bits per pixel, made from 1, 4, 8, 24 or 32-bit DIBs) and icons
// in a table of their own (values from 0x00800004); `plat_OpenGdiObjects` and
// `plat_GetIconBits` (control interface) for tests.
#pragma once
#include "cddd/cddd.h"
#include "defaults/cdm_defaults.h"
#include "defaults/cdm_select.h"
#include "plat/win.h"

// ---- Building and freeing --------------------------------------------------------

// A new record with its choices for the setting, or null when the setting has
// no description, a resource text of a list choice is missing or memory runs
// out. `names` (nameCount of them) are the installed font names offered by
// the face-name settings; other settings ignore them. The DEVMODE (whole
// 5396 bytes) and printer data give the texts of user-defined papers; either
// may be null.
cdmSelectInfo* cdmCreateSelectItemInfo(HANDLE hPrinter, CdddHandle* cddd, WORD settingId, HINSTANCE resource,
                                       INT nameCount, const LPCWSTR* names, LPVOID devmode,
                                       LPVOID printerData);
// Frees the record with everything it owns: 1, or 0 for null.
INT cdmSelectInfoFree(cdmSelectInfo* info);

// ---- Readers (each tolerates null) ------------------------------------------------

LPCWSTR cdmGetSelectFuncName(const cdmSelectInfo* info);
cdmSelectItem* cdmGetSelectItem(const cdmSelectInfo* info);
// The choice at an index, null outside 0 .. count - 1.
cdmSelectItem* cdmGetSelectItemData(const cdmSelectInfo* info, INT index);
// The value of the choice at an index (a pointer to the value slot: for a
// list of strings the slot holds the string pointer), null outside the range.
const void* cdmGetSelectItemDevData(const cdmSelectInfo* info, INT index);
LPCWSTR cdmGetSelectItemName(const cdmSelectInfo* info, INT index);
// The value of the first choice whose text equals `text`, or null.
const void* cdmGetSelectItemDevDataByItemName(const cdmSelectInfo* info, LPCWSTR text);
HICON cdmGetIconHandle(const cdmSelectInfo* info, INT index);
HPALETTE cdmGetPaletteHandle(const cdmSelectInfo* info, INT index);
// 0 for null.
WORD cdmGetSelMethod(const cdmSelectInfo* info);
// 1 set, 0 for null.
INT cdmSetSelMethod(cdmSelectInfo* info, WORD method);
// -1 for null.
INT cdmGetSelectItemNum(const cdmSelectInfo* info);

// ---- Enumeration data -------------------------------------------------------------

// Fills the record for the setting (empty for settings without such a list);
// 1, or 0 on failure (the record is then empty).
INT cdmCreateEnumItemData(HANDLE hPrinter, WORD settingId, cdmEnumItemData* data, CdddHandle* cddd);
void cdmDestroyEnumItemData(cdmEnumItemData* data);

// ---- Text of a value ------------------------------------------------------------

// The value as text into `destination` ("%d" for types 1, 2, 3, 8 and 10,
// "%ld" for 4 and 5, the string itself for 6; `value` points to the value, for
// type 6 to the string pointer); null for other types, a null value or a null
// destination. The destination holds at least 12 characters, and a string's
// length with its terminator.
LPWSTR cdmDmConvertStr(WORD type, const void* value, LPWSTR destination);

// ---- Icons ------------------------------------------------------------------------

// An icon made from a device-independent bitmap of the device data (colour
// image and mask stacked, so the image is half the bitmap's height), with a
// palette of its colour table: 1, else 0 (also for an image wider or higher
// than 32 pixels, or bits that do not fit the bytes given).
INT cdmCreateSelectItemIcon(HINSTANCE resource, const DddIconRawData* image, HICON* icon, HPALETTE* palette);
// A palette of the bitmap's colour table, or null when it has none.
HPALETTE cdmDIBCreatePalette(const BITMAPINFOHEADER* header);
// The colour count: the used-colour count when set, else 2, 16 or 256 for 1,
// 4 or 8 bits per pixel, else 0.
WORD cdmDIBNumColors(const BITMAPINFOHEADER* header);

// ---- Skip array and the all-settings pass -----------------------------------------

#define CDM_SKIP_ENTRIES 100
struct cdmSkipEntry {
  WORD id;  // 0 ends the used part
  WORD zero;
  DWORD flag;
};
struct cdmSkipArray {
  cdmSkipEntry entries[CDM_SKIP_ENTRIES];
};
static_assert(sizeof(cdmSkipEntry) == 8 && sizeof(cdmSkipArray) == 800);

// A new zero-filled array (GlobalFree), or null.
cdmSkipArray* cdmNewSkipArray(void);
// Clears every flag.
void cdmInitSkipFlag(cdmSkipArray* skip);
// Finds or adds the identifier and sets its flag: 1, or 0 when the array is
// full or null.
INT cdmSkipAddID(cdmSkipArray* skip, WORD settingId);
// 1 and sets the flag when the identifier is present, else 0.
INT cdmFindSkipDataByDdmID(cdmSkipArray* skip, WORD settingId);
// 1 when no flag is set; else 0 and the first flagged identifier in *first.
INT cdmIsSkipFlagOffAll(const cdmSkipArray* skip, WORD* first);

// Runs the constraint check over every setting that has choices, applying
// the solutions of the rules that hold. 1 the pass is complete; 2 a setting's
// check changed settings (the changed identifiers, zero-terminated, in a new
// block at *changed, freed with GlobalFree; call again after showing them);
// -1 on error, and when settings keep conflicting (one message box names the
// first of them).
INT cdmAllDataConstUpdate(HINSTANCE resource, HANDLE hPrinter, CdddHandle* cddd, LPVOID devmode,
                          LPVOID printerData, WORD** changed, HWND owner, cdmSkipArray* skip, WORD* lastId);

// Resource strings.
#define IDS_CDM_DEFAULT_SET_ERROR 389  // explanation in the error box of the pass
#define IDS_CDM_USERPAPER_SIZE 703     // size suffix of a user-defined paper (two %s)
