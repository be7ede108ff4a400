// Constraint engine: checks one setting (and optionally a proposed value)
// against the model's rules and reports the result in a caller-owned
// ConstInfo. The property sheets, the all-settings sweep, the whole-DEVMODE
// check and the capability queries all come through here. The engine keeps
// no state between calls.
//
// ---- Constraint engine (common/constraint) ----
// Plain functions over caller-owned records; no state between calls.
//
// - `cnst_info.cpp`: the result record `ConstInfo` (action, size-conflict bits,
//   the holding category-7 and category-8 rule numbers, the related settings),
//   its identifier lists (inline arrays of 8, 8 and 20 words that move into a
//   zero-filled global block growing 5 words at a time), the action priority
//   table, and the two entry points `const_UpdateConstDataX` (built-in rules,
//   then the device-data rules; the sweep first checks the setting as a whole)
//   and `const_CheckConstToChangeDevValue` (status and message kind per check
//   kind).
// - `cnst_ddd.cpp`: the rules of device-data categories 7 and 8. A setting's
//   option record (or the record of the select item with the proposed value)
//   lists rule numbers; each rule is read by its 1-based position, its rule
//   item narrowed to one value at a time, its condition chains walked (OR
//   groups, chain ends, the dim-out filter of the sweep, the mode-skip bits),
//   and a holding rule recorded with its action. The apply side writes rule
//   solutions, resolving the default markers 0x8000 and 0x8001. Grouped
//   values of a rule's item and conditions are expanded from the rule's own
//   file; a string setting's select item is looked up by its text.
// - `cnst_size.cpp`: the paper and tray size tests that rules and conditions
//   add (user-defined papers against tray, paper and size-record ranges) and
//   the settings each size-check kind relates to.
// - `cnst_builtin.cpp`: the rules the driver knows without the device data,
//   run before the device-data rules: colour matching by the system needs the
//   system's colour management (293), poster layout warns while a stamp is set
//   (321), the stamp controls and buttons follow the layout, the stamp name and
//   the stamp store (1286, 36865-36867; 32 stamps fill the store), and a few
//   fixed actions. Every checked setting also gets its built-in related
//   settings in the relation list (a table: colour settings, stamps, poster
//   size). Also here: the solution that clears the stamp when poster layout is
//   chosen (two message lines from strings 302 and 426, and the items for 297
//   and 299; all of it the caller's, freed with `cnstUtil_FreeHardSolution`),
//   the poster size check (the tiles of 296 on the printable area of the
//   output paper against the overlap 263 measured on the paper of setting 8;
//   results 13 and 14 name the other settings involved in a new zero-terminated
//   list) and its message box, and the printable size of a paper (a
//   user-defined paper less its default margins, kept within the paper
//   record's printable range).
// - `cnst_range.cpp`: the range check of an entered number. Settings without
//   a control description use built-in ranges (306, 359, 385 sizes; 309-311
//   and 1856 offsets in tenths); the others take the range from their first two
//   select items. Out of range, the caller's `CnstRangeInfo` gets the range as
//   shown (converted for display and to inches when the control does so), the
//   divisor and the head text; setting 323 over the limit in 5158 asks for the
//   rule message instead.
// - `cnst_devmode.cpp`: the whole-settings check a property sheet runs on
//   settings from elsewhere: a paper the model does not know becomes its
//   default paper (a form of the forms database first becomes the model's paper
//   of the same name), the device-data rules of the printer-data options, the
//   Init settings and the paper, tray, orientation, copies and resolution
//   settings are applied in validation mode (orientation's rules with the other
//   orientation in place, put back afterwards), the binding-edge positions are
//   translated back to the margin, staple and punch positions, and a job mode
//   that sends a user ID loses it when none is set (unless the
//   pre-configuration enforces it). The changed settings are listed in a text
//   for the caller; changes that no message names are not told. The poster
//   check of whole settings gives the poster messages 18 and 19.
#pragma once
#include "cddd/cddd.h"
#include "ddd/ddd.h"
#include "plat/win.h"

// ---- Status (ConstStatus) ---------------------------------------------------------
inline constexpr WORD CNST_OK = 0;
inline constexpr WORD CNST_ERROR = 1;  // bad argument, failed read or write
inline constexpr WORD CNST_NO_MEMORY = 2;
inline constexpr WORD CNST_NO_CHANGE = 3;  // nothing to change, or refused by the user
inline constexpr WORD CNST_CHANGED = 4;    // settings were changed by a solution
inline constexpr WORD CNST_NO_RULE = 6;    // no rule concerns this setting
inline constexpr WORD CNST_ACCEPT = 9;     // apply the change; value in range
inline constexpr WORD CNST_REFUSE = 10;    // the action is not performed
inline constexpr WORD CNST_MESSAGE = 11;   // show the message of the returned kind first

// ---- Constraint actions ---------------------------------------------------------------
inline constexpr WORD CNST_ACT_NONE = 0;
inline constexpr WORD CNST_ACT_DISABLE = 1;
inline constexpr WORD CNST_ACT_PROHIBIT = 2;
inline constexpr WORD CNST_ACT_WARNING = 3;
inline constexpr WORD CNST_ACT_SILENT = 4;
inline constexpr WORD CNST_ACT_MARGIN_WARNING = 5;
inline constexpr WORD CNST_ACT_HIDE = 6;
inline constexpr WORD CNST_ACT_NO_DIALOG = 7;
inline constexpr WORD CNST_ACT_BUTTON_WARNING = 8;
inline constexpr WORD CNST_ACT_CHANGE_NOTICE = 9;

// ---- Check modes of const_UpdateConstDataX ------------------------------------------
inline constexpr WORD CNST_MODE_INTERACTIVE = 0;
inline constexpr WORD CNST_MODE_SWEEP = 1;
inline constexpr WORD CNST_MODE_DEVMODE = 2;
inline constexpr WORD CNST_MODE_DEFAULTS = 3;

// ---- Check kinds of const_CheckConstToChangeDevValue ----------------------------------
inline constexpr WORD CNST_KIND_NONE = 1;
inline constexpr WORD CNST_KIND_RULE = 4;
inline constexpr WORD CNST_KIND_RANGE = 8;
inline constexpr WORD CNST_KIND_RANGE_RULE = 12;
inline constexpr WORD CNST_KIND_BUILTIN = 16;

// ---- Message kinds ------------------------------------------------------------------------
inline constexpr WORD CNST_MSG_RULE = 1;
inline constexpr WORD CNST_MSG_RANGE = 2;
inline constexpr WORD CNST_MSG_STAMP_FULL = 3;
inline constexpr WORD CNST_MSG_RULE_POSTER = 4;

// Inline capacities of the lists.
inline constexpr WORD CNST_RULES_INLINE = 8;
inline constexpr WORD CNST_RELATION_INLINE = 20;
inline constexpr WORD CNST_INVOLVED_INLINE = 5;
// A grown list's block grows by this many words at a time.
inline constexpr WORD CNST_LIST_STEP = 5;

// A list of identifiers: kept inline until it outgrows the inline array, then
// in a zero-filled global block owned by the record.
template <WORD Inline>
struct ConstWordList {
  WORD wCount;
  WORD aInline[Inline];
  WORD* pEntries;
};

struct ConstInfo {
  WORD wAction;
  WORD wSizeBits;                                 // paper and tray settings in a size conflict
  ConstWordList<CNST_RULES_INLINE> rulesA;        // holding rules of category 7
  ConstWordList<CNST_RULES_INLINE> rulesB;        // holding rules of category 8
  ConstWordList<CNST_RELATION_INLINE> relations;  // settings whose change can alter the result
};

// One setting value. For the string type pValue designates a string pointer;
// otherwise the value itself (16-bit types a WORD, type 8 a BYTE, types 1, 4,
// 5 and 10 a DWORD). A null pValue stands for the current value.
struct DevmodeValue {
  WORD wID;
  WORD wType;
  void* pValue;
};

// The settings under check.
struct CnstSettings {
  CdddHandle* hCddd;
  void* pDevmode;      // the 5396-byte driver DEVMODE
  void* pPrinterData;  // the printer-data block
};

// The caller's record of one range check: what the out-of-range message
// shows. The flags, the unit and the decimals are the caller's; the range
// check fills the rest when the value is out of range.
inline constexpr WORD CNST_RANGE_CALC = 0x1;     // the control converts stored values for display
inline constexpr WORD CNST_RANGE_MM_INCH = 0x2;  // a length stored in mm, shown in inches for unit 1
inline constexpr WORD CNST_RANGE_BUILTIN = 0x4;  // no control description: the built-in ranges apply
inline constexpr DWORD CNST_UNIT_INCH = 1;
struct CnstRangeInfo {
  WCHAR text[128];  // head of the message; empty for ranges of the device data
  LONG lMinimum;    // the range as shown
  LONG lMaximum;
  WORD wValueType;   // the setting's type
  INT iWholeNumber;  // 1 whole numbers; 0 the decimals of the divisor
  WORD wDivisor;     // the shown value is the stored one divided by it
  WORD wFlags;       // CNST_RANGE_*
  DWORD dwUnit;
  INT iDecimals;  // decimal places the control shows
};

// ---- Record and lists ---------------------------------------------------------------------
ConstInfo* const_AllocConstData(void);
WORD const_FreeConstData(ConstInfo* info);
WORD cnstUtil_ClearConstInfo(ConstInfo* info);
WORD cnstUtil_CopyConstInfo(ConstInfo* destination, const ConstInfo* source);
WORD cnstUtil_AddWordArray(WORD value, WORD inlineCapacity, WORD** entries, WORD* count);
WORD cnstUtil_MergeWordArray(WORD inlineCapacity, WORD** entries, WORD* count, const WORD* values, WORD n);
WORD cnstUtil_WriteConstInfo(BOOL categoryB, ConstInfo* info, WORD rule);
void cnstUtil_UpdateAction(WORD* action, WORD newAction);
// Priority of an action; 0 for a code outside the table.
WORD cnstUtil_ActionPriority(WORD action);

// ---- Check entry ----------------------------------------------------------------------------
WORD const_UpdateConstDataX(WORD mode, HANDLE hPrinter, CdddHandle* hCddd, void* devmode, void* printerData,
                            const WORD* filter, WORD settingId, WORD valueType, void* value, ConstInfo* info,
                            WORD** involved, WORD itemRecordFlag);
WORD const_CheckConstToChangeDevValue(HANDLE hPrinter, CnstSettings* settings, DevmodeValue* value,
                                      ConstInfo* info, WORD checkKind, WORD* messageKind,
                                      CnstRangeInfo* range);

// ---- Built-in rules and range checks (cnst_builtin.cpp, cnst_range.cpp) ----------------------
// Results of the poster check.
inline constexpr WORD CNST_POSTER_FITS = 12;
inline constexpr WORD CNST_POSTER_FAULT_OVERLAP = 13;  // the overlap takes more than the tiles give
inline constexpr WORD CNST_POSTER_FAULT_SHEET =
    14;  // the tiles less the overlap still cover a sheet each way

// Rules built into the driver (colour management, poster and stamps, stamp
// buttons). 0 a rule concerns the setting (action written), 6 none does, 1
// bad arguments or a failed read, 2 out of memory. The related settings of
// the checked setting go into the relation list in either case.
WORD const_HardUpdateConstData(HANDLE hPrinter, CnstSettings* settings, DevmodeValue* value,
                               const ConstInfo* previous, ConstInfo* info, WORD** involved,
                               WORD* involvedCount);
// The built-in check of a button press (check kind 16): 9, 3, 11 with
// message kind 3 (the stamp store is full), or 1.
WORD const_HardCheckConstraints(HANDLE hPrinter, CnstSettings* settings, DevmodeValue* value, ConstInfo* info,
                                WORD* messageKind);
// Range check of an entered value: 9 in range, 11 out of range (message kind
// 2 and the range record filled; setting 323 over its limit gives 11 with the
// message kind untouched), 3 no value, 1 error or no range known.
WORD const_RangeCheckConstraints(CnstSettings* settings, DevmodeValue* value, ConstInfo* info,
                                 WORD* messageKind, CnstRangeInfo* range);

struct CnstSolutionItem;
// A solution built by the driver rather than read from the device data: two
// message lines and the items to write. Everything in it is the caller's,
// freed with cnstUtil_FreeHardSolution.
struct CnstSolutionData {
  LPWSTR pLineBefore;  // added to the conditions text of the message
  LPWSTR pLineAfter;   // added to the solutions text
  WORD wCount;
  CnstSolutionItem* pItems;
};
// The solution that removes the stamp when poster layout is chosen: 0 built
// or nothing to do (the pack stays empty), 1 another setting or a failed
// read, 2 out of memory.
WORD const_MakeHardSolution(HANDLE hPrinter, CnstSettings* settings, DevmodeValue* value,
                            CnstSolutionData* data, ConstInfo* info);
// Fills the pack that clears the stamp settings 297 and 299: 0, 1 on a failed
// read, 2 out of memory (all outputs emptied).
WORD const_SetSolution_StampNone(void* devmode, void* printerData, LPWSTR* lineBefore, LPWSTR* lineAfter,
                                 WORD* count, CnstSolutionItem** items);
// Frees what a solution pack holds and empties it.
void cnstUtil_FreeHardSolution(LPWSTR* lineBefore, LPWSTR* lineAfter, WORD* count, CnstSolutionItem** items);
// Poster size check: 0 fits or no check applies, 13 or 14 a size fault with
// a new zero-terminated list of the other settings involved (GlobalFree), 1
// error.
WORD cnst_HardCheckPOSTERCheck(CnstSettings* settings, DevmodeValue* value, WORD** settingsList);
// The poster check of a proposed change with its message (an information
// box with OK): 9 accepted, 3 refused (no message could be built, or the box
// did not end with OK), 1 error.
WORD cnst_HardCheckPOSTER(HWND window, CnstSettings* settings, DevmodeValue* value);
// Printable size of a paper (0.1 mm): 0, or 1 on failure.
WORD cnstUtil_GetRealImageableArea(CnstSettings* settings, WORD paperId, WORD* width, WORD* length);

// ---- Whole-DEVMODE check (cnst_devmode.cpp) ---------------------------------------------------
// Validates settings that came from elsewhere and corrects them in place: the
// paper, the device-data rules, the binding-edge positions and the job mode.
// 3 nothing changed (no text), 4 settings changed and *messageText is a new
// global-memory text listing them (the caller frees it), 1 error. The message
// option is the string that wraps the list (CNST_MSG_BARE_LIST: the bare list).
WORD const_CheckAndSolveDEVMODE(BOOL formConversion, HINSTANCE resources, HANDLE hPrinter, CdddHandle* hCddd,
                                void* devmode, void* printerData, INT messageOption, LPWSTR* messageText);
// The paper must be one the device data knows, else it becomes the model's
// default paper (listed as changed). 0, or 1 on error.
WORD cnstDev_CheckPaperSize(BOOL formConversion, HANDLE hPrinter, CnstSettings* settings, WORD** changed,
                            WORD* changedCount);
// A form of the forms database in setting 8 becomes the paper of the device
// data with the form's name: 0 replaced or nothing to replace, 2 the form has
// no name, 1 a bad argument or failed write, or the device-data status that
// ended the search.
WORD cnstDev_ChangeFormIdToPaperId(HANDLE hPrinter, CnstSettings* settings);
// Applies the device-data rules of the checked settings in validation mode
// and brings the binding-edge positions in line. 0, or 1 on error.
WORD cnstDev_CheckDDD(HANDLE hPrinter, CnstSettings* settings, WORD** changed, WORD* changedCount);
// The poster check of whole settings: 12 fits or no check applies, 11 a
// poster fault with a new 1024-byte global-memory text for the caller, 1
// error.
WORD const_CheckDEVMODE_POSTER(HINSTANCE resources, HANDLE hPrinter, CdddHandle* hCddd, void* devmode,
                               void* printerData, LPWSTR* messageText);

// ---- Device-data rules ---------------------------------------------------------------------
// Results of cnstUtil_CompareDevmodeValue.
inline constexpr WORD CNST_CMP_HOLDS = 9;
inline constexpr WORD CNST_CMP_FAILS = 10;
inline constexpr WORD CNST_CMP_BAD_OPERATOR = 11;
inline constexpr WORD CNST_CMP_NULL = 6;
inline constexpr WORD CNST_CMP_TYPES_DIFFER = 7;
inline constexpr WORD CNST_CMP_BAD_TYPE = 8;

// Rule action word: low byte the action, then the mode-skip bits and the
// size-check kind in bits 10 to 13.
inline constexpr WORD CNST_RULE_SKIP_DEVMODE = 0x100;
inline constexpr WORD CNST_RULE_SKIP_SWEEP = 0x200;
inline WORD cnst_RuleSizeKind(WORD actionWord) { return (WORD)((actionWord >> 10) & 0xF); }

// A solution item built in memory (for the string type pValue designates a
// string pointer).
struct CnstSolutionItem {
  WORD wID;
  WORD wType;
  WORD wSize;
  void* pValue;
};

WORD const_DDDUpdateConstData(WORD mode, HANDLE hPrinter, CnstSettings* settings, DevmodeValue* value,
                              const WORD* filter, const ConstInfo* previous, ConstInfo* info, WORD** involved,
                              WORD* involvedCount, WORD itemRecordFlag);
WORD cnstUtil_CheckConstAcceptX(WORD mode, BOOL checkForm, BOOL categoryB, HANDLE hPrinter,
                                CnstSettings* settings, DevmodeValue* value, ConstInfo* info,
                                void* itemRecord, WORD** changed, WORD* changedCount, WORD** involved,
                                WORD* involvedCount);
WORD cnstUtil_CheckConstAccept(WORD mode, BOOL categoryB, HANDLE hPrinter, CnstSettings* settings,
                               DevmodeValue* value, void* itemRecord, DddConstraint* rule, WORD** involved,
                               WORD* involvedCount, WORD* sizeBits);
WORD cnstUtil_CheckConstAcceptCondition(CnstSettings* settings, DevmodeValue* value, DddItem* condition,
                                        void* itemRecord, WORD* sizeBits);
WORD cnstUtil_CompareDevmodeValue(WORD op, WORD typeA, const void* a, WORD typeB, const void* b);
WORD cnstUtil_CompareSignedValue(WORD op, LONG a, LONG b);
WORD cnstUtil_CompareUnSignedValue(WORD op, DWORD a, DWORD b);
WORD cnstUtil_isDimoutConditions(HANDLE hPrinter, CnstSettings* settings, const WORD* ids, WORD count);
WORD cnstUtil_CheckConstRelationID(BOOL categoryB, ConstInfo* info, DddConstraint* rule);
WORD cnstUtil_ApplySolution(CnstSettings* settings, DddConstraint* rule, WORD** changed, WORD* changedCount);
WORD cnstUtil_ConvertSolutionDEVMODEValue(CnstSettings* settings, DevmodeValue* value);
WORD cnstDDD_ApplySolution(BOOL categoryA, CnstSettings* settings, WORD** changed, WORD* changedCount, WORD n,
                           const WORD* rules);
WORD cnstDDD_ApplySolutionData(CnstSettings* settings, WORD** changed, WORD* changedCount, WORD n,
                               const CnstSolutionItem* items);
WORD cnstUtil_SetDevmodeValue(CnstSettings* settings, DevmodeValue* value);
WORD cnstUtil_IsDevmodeUpdated(CnstSettings* settings, DevmodeValue* value);

// ---- Paper and tray size tests (cnst_size.cpp) ----------------------------------------------
// Paper-size condition (operator 9) against a size record: 9 the paper
// conflicts, 10 it does not, 1 error.
WORD cnstUtil_SizeCheck(CnstSettings* settings, DevmodeValue* value, WORD sizeID, WORD* sizeBits);
// Tray size test of a holding tray condition (operators 7, 8, 10 to 12): 9
// conflict, 10 none, 1 error.
WORD cnstUtil_TraySizeCheck(CnstSettings* settings, DevmodeValue* value, DddItem* condition, WORD* sizeBits);
// Size of a user-defined paper (1, or 0 for another paper or a failed read).
WORD cnstUtil_getUserPaperSize(CnstSettings* settings, WORD paperId, WORD* width, WORD* length);
// Size of any paper: user-defined ones from their settings, others the lower
// size of their paper record. 1 found, 0 not.
WORD cnstUtil_GetPaperSize(CnstSettings* settings, WORD paperId, DddPOINT* size);
// User-defined size range of a tray (category 5 or 6): 0, 7 when the tray
// takes no user-defined paper, 1 on error. Each output optional.
WORD cnstUtil_getTrayAcceptableSize(CdddHandle* h, WORD category, WORD trayId, WORD* minW, WORD* minL,
                                    WORD* maxW, WORD* maxL);
