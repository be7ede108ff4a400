// Device-data queries: the layer through which the rest of the driver reads a
// model's device data. Every query works on an opened pair (primary and
// companion DddFile, the companion possibly unloaded), answers a DDD_*
// status, clears its outputs on failure and hands out new allocations that
// the caller frees with ddd_Free.
//
// ---- Device-data queries and handle ----
// `common/dddquery/` (`dddquery/ddd_query.h`) is the only way the rest of the
// driver reads device data; `common/cddd/` (`cddd/cddd.h`) bundles a printer's
// opened pair into the `CdddHandle` and answers the common questions.
//
// - Queries take the pair (primary, companion; the companion block may be
//   unloaded) and answer the reader's status codes. Whatever they hand out is
//   a new global block freed with `ddd_Free` (kind -1: the record's own kind;
//   0: a plain string or value). `ddd_Free` refuses a record of another kind
//   than the one named, and clears the caller's pointer in every case.
// - Records carry the file that held them (`wHolder`); the items of an option
//   kept in the companion are found through the companion's tables.
// - Setting identifiers map to records by `DDMIDtoCategory`: 0x1001-0x110A
//   category 3, 1 and 259 the model name, 274-285 in groups of four, the
//   pseudo identifiers 0x8001/2/3/B a paper, tray or paper type by the
//   selector's first 16 bits, everything else category 4. A selector on an
//   option selects the first item (in list order) whose value matches by the
//   item's type; byte blocks and grouped values are not compared. The value
//   match takes the listed item numbers as table positions and falls back to
//   the record ID when the record found there has another ID, so files whose
//   items are not numbered in table order read right.
// - Defaults (`ddma_GetDefaultPDEV`) are the default item's value, copied into
//   a block of at least 4 zero-padded bytes, then overridden: settings 8, 1824
//   (Letter 1 / A4 9) and 327 (3 / 8) follow the letter flag of the model's
//   item-26 rule; 0x1104 and 0x1106 follow the user's country code; 5163 is on.
//   The default form folder of setting 1829 is left as the device data give it.
// - Handle: `cddd_Open` takes the data-file path from the printer's driver
//   record (level 2), opens the pair and leaves the pre-configuration slot
//   null until that module fills it. `cddd_Close` answers 1 only when both
//   files were loaded: a model without companion closes with 0 although
//   everything is released, so callers never treat 0 as a failed close.
//   `cddd_ConvertHandle` wraps copies of file records opened elsewhere;
//   `cddd_HandleFree` releases such a handle and leaves the files open.
// - Facade: BOOL answers with an error word (0, 1 error, 2 no item or no
//   default, 3 out of memory). `cdddIsSamePaperSize` allows 10 (1 mm) in each
//   dimension, crosswise for a turned or square size; `cdddSamePaper` walks the
//   setting's choices by paper ID, size or exact name. `cdddGetPrinterColor`
//   reads item 5: 2 colour, 1 any other non-zero value, -1 for 0 or unreadable.
// - Accessors of parsed records gate optional fields on the format version of
//   the primary opened last in the process.
// - Tests open the compiled samples through installed printers, and variants
//   of them compiled by `dddc` in the test (`dddquery/testsupport/`), and check
//   that every block is freed.
#pragma once
#include "ddd/ddd.h"
#include "plat/win.h"

// Pseudo setting identifiers that name a record category directly; the first
// 16 bits of the selector value are the record ID.
#define DDMID_PSEUDO_PAPER 0x8001
#define DDMID_PSEUDO_INTRAY 0x8002
#define DDMID_PSEUDO_OUTTRAY 0x8003
#define DDMID_PSEUDO_PAPERTYPE 0x800B

// ddd_Free: the record's own kind.
#define DDD_KIND_OWN 0xFFFF

// ---- Freeing ------------------------------------------------------------------

// Frees a record of a kind (DDD_KIND_OWN: its own kind; 0 or any kind without
// a record layout: one plain block). 1 for a null pointer or record and for a
// record of another kind, which then stays allocated. *record is cleared in
// every case.
WORD ddd_Free(void** record, WORD kind);

// Owns a record read by a query and frees it by its own kind when it goes,
// so that every early return of a walk over records frees what it read.
struct DddRecordHolder {
  void* record = nullptr;
  DddRecordHolder() = default;
  DddRecordHolder(const DddRecordHolder&) = delete;
  DddRecordHolder& operator=(const DddRecordHolder&) = delete;
  ~DddRecordHolder() {
    if (record) ddd_Free(&record, DDD_KIND_OWN);
  }
};

// ---- Records by position and ID -------------------------------------------------

// Record count of a category's table; 0 on any failure.
WORD ddd_GetNumOfData(DddFile* file, WORD category);
// The index-th (1-based) record of a category in the primary's table, parsed
// from the file that holds it.
WORD ddd_GetDataByIndexX(BOOL fullRead, DddFile* primary, DddFile* companion, WORD category, WORD index,
                         void** record);
// The record of a category with an ID; with itemIndex > 0 on an option
// (categories 3, 4) its itemIndex-th item, found through the tables of the
// file that holds the option.
WORD ddd_GetDataByIDX(BOOL fullRead, DddFile* primary, DddFile* companion, WORD category, WORD id,
                      WORD itemIndex, void** record);
// An item of an option record: the index-th (1-based), or the default item
// when useDefault is set. kind receives 13 or 14.
WORD ddd_GetItemDataByIndexX(BOOL fullRead, BOOL useDefault, DddFile* primary, DddFile* companion,
                             void* option, WORD index, WORD* kind, void** record);
// Only the display name of a record or item, as a new string (2: no name).
WORD ddd_GetNameFromDDD(DddFile* primary, DddFile* companion, WORD category, WORD id, WORD itemIndex,
                        LPWSTR* name);

// ---- By setting identifier ------------------------------------------------------

// Category and record ID behind a setting; the selector (or none) supplies the
// record ID of the pseudo identifiers.
void DDMIDtoCategory(WORD settingId, const void* selector, WORD* category, WORD* id);
// The record behind a setting: the option, or with a selector (a pointer to a
// value of the setting's type) the option item holding that value; for the
// pseudo identifiers the record they name; for settings 1 and 259 a new copy
// of the model name (kind is then not written).
WORD ddma_GetDataX(BOOL fullRead, DddFile* primary, DddFile* companion, WORD settingId, const void* selector,
                   WORD* kind, void** record);
// The first item of an option (in list order) whose value matches; 2 when
// none does.
WORD ddma_GetItemDataByDEVMODE(BOOL fullRead, DddFile* primary, DddFile* companion, void* option,
                               const void* value, WORD* kind, void** item);
// The index-th (1-based) choice of a setting: an option's item, or the
// index-th paper or tray record for the pseudo identifiers; 2 for other
// identifiers and past the last choice.
WORD ddma_GetItemDataX(BOOL fullRead, DddFile* primary, DddFile* companion, WORD settingId, WORD index,
                       WORD* kind, void** record);
// The record an option item refers to (the paper record of a paper item).
WORD ddma_GetRefDataX(BOOL fullRead, DddFile* primary, DddFile* companion, void* item, WORD* kind,
                      void** record);
// Display name of the record ddma_GetDataX finds, as a new string; setting
// 323 with a value gives the value as a decimal number.
WORD ddma_GetNameFromDDD(DddFile* primary, DddFile* companion, WORD settingId, const void* value,
                         LPWSTR* name);
// The display name inside a parsed record (not a copy); null for kinds
// without one.
LPWSTR ddd_GetNameFromData(void* record);
// Name, value and value type of the index-th choice of a setting.
WORD ddma_GetNameAndDEVMODE(DddFile* primary, DddFile* companion, WORD settingId, WORD index, LPWSTR* name,
                            void** value, WORD* valueType);
// Control data of a setting (index 0) or of its index-th choice, with the
// icon of an option or option item.
WORD ddma_GetGUIData(DddFile* primary, DddFile* companion, WORD settingId, WORD index, DddGUIData** guiData);
// A new copy of the icon of an option or option item; 2 when it has none.
WORD ddma_GetIconData(DddFile* primary, DddFile* companion, void* record, DddIconRawData** icon);

// ---- Defaults -------------------------------------------------------------------

// The device-data default with the model's and the user's overrides: the
// paper family of settings 8, 1824 and 327, the country rules of 0x1104 and
// 0x1106, and setting 5163.
WORD ddma_GetDefaultPDEV(DddFile* primary, DddFile* companion, WORD settingId, void** value, WORD* valueType);
// 0 when the setting is a piece of standard equipment of the model (its bit
// in printer-info item 12), else 1.
WORD ddma_IsDefaultOption(DddFile* primary, DddFile* companion, WORD settingId);

// ---- Accessors of parsed records ------------------------------------------------
// No allocation; a record of another kind gives null, 0 or status 1.

DddPOINT* ddd_GetTrayLowerPaper(void* tray);
DddPOINT* ddd_GetTrayUpperPaper(void* tray);
WORD ddd_GetAcceptablePaperID(void* tray, WORD index, DddID** entry);
WORD ddd_GetAcceptableFeedID(void* tray, WORD index, WORD* id);
DddPOINT* ddd_GetPaperLower(void* paper);
DddPOINT* ddd_GetPaperUpper(void* paper);
WORD ddd_GetMarginDefault(void* paper, DddPOINT** first, DddPOINT** second);
DddPOINT* ddd_GetImageableSizeLower(void* paper);
DddPOINT* ddd_GetImageableSizeUpper(void* paper);
WORD ddd_GetSubstFontName(void* font, WORD index, LPWSTR* name);
BYTE* ddd_GetQFMData(void* font);
WORD ddd_GetNumOfDataEx(void* record, WORD* count);
// value: the string pointer for type 6, else the address of the inline value.
WORD ddd_GetDataEx(void* record, WORD index, DWORD* size, WORD* type, void** value);
LPWSTR ddd_GetKOVLCommand(void* command);
LPWSTR ddd_GetKOVLArgument(void* command);
WORD ddd_GetAdditionalFlag(void* record, WORD* flag);
WORD ddd_GetPaperTypeDuplexAvailability(void* paperType, BYTE* duplex);
WORD ddd_GetFavoriteSettingNum(void* favorite, WORD* count);
WORD ddd_GetFavoriteSetting(void* favorite, WORD index, WORD* settingId, DWORD* size, WORD* type,
                            DddValueSlot** valueSlot);
WORD ddd_GetQueryString(void* query, WORD index, LPWSTR* text);
// The condition's two WORDs and the picture (packed DIB) of its image
// record; the picture passes to the caller (ddd_Free kind 0).
WORD ddd_GetImageFromImageCondition(DddFile* primary, DddFile* companion, void* condition, WORD* first,
                                    WORD* second, BYTE** picture);
// The picture of the image named by printer-info item 1; null when absent.
BYTE* ddd_GetPrinterLogoBitmap(DddFile* primary, DddFile* companion, WORD* first, WORD* second);

// Accessors the graphics side reads when it picks trays, papers and fonts.
// Tray media-source argument: 0 for an input tray, else low bit set.
WORD ddd_GetTrayYNLArg(void* tray, WORD* arg);
// Tray duplex byte: 0 for an input or output tray of a format carrying it.
WORD ddd_GetTrayDuplexAvailability(void* tray, BYTE* duplex);
// Paper media-size argument (0xFFFF: none); 0 for other records.
WORD ddd_GetPortraitArg(void* paper);
// Paper duplex byte and duplex size range: 0, else 1.
WORD ddd_GetPaperDuplexAvailability(void* paper, BYTE* duplex, DddPOINT** upper, DddPOINT** lower);
// Size of a font record's metric block; 0 for other records.
DWORD ddd_GetQFMSize(void* font);
