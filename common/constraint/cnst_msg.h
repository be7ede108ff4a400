// Constraint messages: the texts that tell the user why a change is refused,
// what a warning will change, which value is out of range or which settings a
// check corrected, and the message boxes that show them.
//
// Every text comes from a numbered string of the resource file, formatted
// with the ordered printf (util/ordered_sprintf.h) so that a translation may
// reorder its arguments; the line format (706) and the size suffixes (703,
// 704) use the plain printf. A built text is a new block of global memory
// that the caller frees with GlobalFree; a builder that fails leaves the text
// null. Texts never exceed the buffer they are built for: a list of lines too
// long for its message is cut after its last whole line (or, for one long
// line, at a character boundary).
//
// ---- Constraint messages (common/constraint/cnst_msg*) ----
// `cnst_msg.h` declares the message texts and boxes of the constraint engine.
//
// - Every text is a numbered string of the resource file (700-725, 4733, 305,
//   306, 427; title 265), formatted with the ordered printf so that a
//   translation may reorder its arguments. The line format 706 ("name : value"
//   on a line of its own) and the size suffixes 703 and 704 go through the
//   plain printf.
// - `cnst_msg.cpp`: value texts (whole or with the decimals of a divisor, the
//   sign kept for values between -1 and 0, the remainder padded to the
//   divisor's decimals), display names (device-data names, user-defined papers
//   with their size, tray ranges, the user ID), single lines, and the lists of
//   lines: conditions (the holding chains of the rules, each setting once per
//   message), solutions (default markers resolved, hidden settings left out),
//   paper and tray lines from the size-conflict bits, and settings lists.
// - `cnst_msg_text.cpp`: the message texts `cnsMkMsg_*`. Texts are assembled as
//   strings and copied into global memory (the caller frees it with
//   `GlobalFree`) only when complete. A message never exceeds its buffer (1024
//   characters, 512 for poster messages): names are kept to 128 characters and
//   the lists of lines share what the fixed part leaves, each cut after its
//   last whole line.
// - `cnst_msg_box.cpp`: the boxes `cnstMsg_*` (title 265, icon and buttons per
//   message, the answer turned into a status) and `constDDD_ActionConfirmMsg`,
//   which picks the message of a rule result's action. Boxes given no resource
//   instance use the driver's resource file.
#pragma once
#include "constraint/constraint.h"

// ---- String resources -----------------------------------------------------------------------
inline constexpr UINT IDS_CNST_TITLE = 265;            // title of every constraint box
inline constexpr UINT IDS_CNST_RANGE_OVER = 700;       // name, minimum, maximum
inline constexpr UINT IDS_CNST_PROHIBIT_VALUE = 701;   // setting, value, conditions
inline constexpr UINT IDS_CNST_USER_PAPER_SIZE = 703;  // width, length (whole mm)
inline constexpr UINT IDS_CNST_TRAY_SIZE = 704;        // min width, max width, min length, max length
inline constexpr UINT IDS_CNST_WARNING_VALUE = 705;    // setting, value, conditions, solutions
inline constexpr UINT IDS_CNST_LINE = 706;             // setting, value
inline constexpr UINT IDS_CNST_CURRENT_VALUE = 707;    // setting, current value
inline constexpr UINT IDS_CNST_MIX_STAPLE = 708;       // setting, value (actions 10, 11)
inline constexpr UINT IDS_CNST_MARGIN = 709;           // setting, value, margin value, solutions
inline constexpr UINT IDS_CNST_NOT_OPEN = 710;         // setting, conditions
inline constexpr UINT IDS_CNST_CHANGED = 711;          // solutions
inline constexpr UINT IDS_CNST_DEVMODE_CHANGED = 712;  // settings list
inline constexpr UINT IDS_CNST_POSTER_19 = 713;        // settings list
inline constexpr UINT IDS_CNST_POSTER_18 = 714;        // settings list
inline constexpr UINT IDS_CNST_POSTER_17 = 715;        // setting, value, settings list
inline constexpr UINT IDS_CNST_POSTER_16 = 716;        // setting, value, settings list
inline constexpr UINT IDS_CNST_PROHIBIT = 724;         // setting, conditions
inline constexpr UINT IDS_CNST_WARNING = 725;          // setting, conditions, solutions
inline constexpr UINT IDS_CNST_MIX_PUNCH = 4733;       // setting, value (actions 12, 13)
inline constexpr UINT IDS_CNST_ALL_PAGES = 305;        // appended to the names of 327 and 328
inline constexpr UINT IDS_CNST_NO_USER_ID = 306;       // setting 5129 when empty
inline constexpr UINT IDS_CNST_STAMP_FULL = 427;       // the stamp store is full

// Message sizes in characters, terminator included.
inline constexpr INT CNST_MSG_DEFAULT_CCH = 1024;
// Poster messages fit a 1024-byte buffer.
inline constexpr INT CNST_MSG_POSTER_CCH = 512;
// The message option of cnsMkMsg_ConfirmUpdatedDEVMODE that asks for the bare
// list of settings.
inline constexpr INT CNST_MSG_BARE_LIST = -3;

// Actions of mixed-size staple and punch rules.
inline constexpr WORD CNST_ACT_MIX_STAPLE_A = 10;
inline constexpr WORD CNST_ACT_MIX_STAPLE_B = 11;
inline constexpr WORD CNST_ACT_MIX_PUNCH_A = 12;
inline constexpr WORD CNST_ACT_MIX_PUNCH_B = 13;

// Status of cnstMsg_ShowChangeDevmodeConfirm when the user cancels.
inline constexpr WORD CNST_MSG_CANCELLED = 8;

// ---- Text builders (non-zero on success) -----------------------------------------------------

// Loads string `resourceId` and formats it with the ordered printf (wide
// strings for %s, INT for %d) into a new buffer of `maxChars` characters
// (0 or less: 1024). Fails, with *text null, when the string is missing or
// the result is not shorter than maxChars - 1.
BOOL CnsMkMsg_MakeMsg(HINSTANCE resources, LPWSTR* text, INT maxChars, UINT resourceId, ...);

// Display name of a setting (value null) or of one of its values (value
// points to the value as a DevmodeValue does: for a string, to the string
// pointer). With sizeSuffix, tray values carry their user-defined size range.
BOOL CnsMkMsg_MakeFunctionItemName(BOOL sizeSuffix, HINSTANCE resources, CnstSettings* settings, LPWSTR* name,
                                   WORD settingId, const void* value);

// Text of a value of a value type, divided by `divisor`: whole numbers, or
// with wholeNumber 0 the decimals of the divisor ("-90.0" for -900 / 10).
// value points to a value of the type (for type 6 to the string pointer).
// Fails for types without a text and for divisor 0.
BOOL cnstUtil_ValueToString(BOOL wholeNumber, LPWSTR* text, WORD divisor, WORD valueType, const void* value);

// Used-settings list of a message: zero-terminated, room for 20 entries.
inline constexpr WORD CNST_USED_LIST_CCH = 20;
// Adds an identifier when it is absent and the list holds fewer than 19.
// 1 added, 0 not.
WORD cnstUtil_AddChangedID(WORD* list, WORD settingId);

// Value out of range (700): the range text, or the setting's name when the
// text is null or empty, with the minimum and maximum as value texts.
BOOL cnsMkMsg_RangeOver(LPWSTR* text, HINSTANCE resources, CnstSettings* settings, WORD divisor,
                        BOOL wholeNumber, WORD settingId, LPCWSTR rangeText, WORD valueType,
                        const LONG* minimum, const LONG* maximum);
// Prohibition (701 / 724) or, with `warning`, warning (705 / 725) of a rule
// result. extraConditions and extraSolutions (may be null) follow the
// conditions and solutions texts; name and valueName (may be null) replace
// the looked-up names.
BOOL cnsMkMsg_MakeConfirm7or8(LPWSTR* text, BOOL warning, HINSTANCE resources, CnstSettings* settings,
                              DevmodeValue* value, LPCWSTR extraConditions, LPCWSTR extraSolutions,
                              LPCWSTR name, LPCWSTR valueName, const ConstInfo* info);
// Margin warning (709). No text without a condition on setting 267 or 320
// whose current value has a name.
BOOL cnsMkMsg_ConfirmMargin(LPWSTR* text, HINSTANCE resources, CnstSettings* settings, DevmodeValue* value,
                            const ConstInfo* info);
// A dialog that may not be opened (710).
BOOL cnsMkMsg_ConfirmNotOpen(LPWSTR* text, HINSTANCE resources, CnstSettings* settings, DevmodeValue* value,
                             const ConstInfo* info);
// Mixed-size staple or punch (708 for actions 10 and 11, 4733 for 12 and 13;
// other actions no text).
BOOL cnsMkMsg_ConfirmMixStaplePunch(LPWSTR* text, HINSTANCE resources, CnstSettings* settings,
                                    DevmodeValue* value, const ConstInfo* info);
// A setting and the name of its current value (707).
BOOL cnsMkMsg_MakeConfirm40(LPWSTR* text, HINSTANCE resources, CnstSettings* settings, WORD settingId);
// What the category-7 rules of action 9 changed (711). No such rule: fails
// with no text.
BOOL cnsMkMsg_MakeConfirm40EX(LPWSTR* text, HINSTANCE resources, CnstSettings* settings,
                              const ConstInfo* info);
// The settings a change altered (712). `count` 0 means `ids` is
// zero-terminated. Nothing to list: succeeds with *text null.
BOOL cnsMkMsg_ShowChangeDevmodeConfirm(LPWSTR* text, HINSTANCE resources, CnstSettings* settings,
                                       const WORD* ids, WORD count);
// The settings a whole-settings check corrected, wrapped in string `option`
// or, for CNST_MSG_BARE_LIST, as the bare list in a 1024-character buffer.
// No identifiers: fails. None of them gives a line: succeeds with an empty
// 1024-character text.
BOOL cnsMkMsg_ConfirmUpdatedDEVMODE(LPWSTR* text, HINSTANCE resources, CnstSettings* settings,
                                    const WORD* ids, WORD count, INT option);
// Poster fault (number & 0x0F: 0 string 716, 1 715 with the setting's and
// the value's names; 2 714, 3 713 with the list alone). ids is the
// zero-terminated list of the settings involved and must give a line. The
// text has at most CNST_MSG_POSTER_CCH characters. `unused` is not read.
BOOL cnsMkMsg_MakePOSTERMessage(LPWSTR* text, WORD number, HINSTANCE resources, CnstSettings* settings,
                                DevmodeValue* value, const void* unused, LPCWSTR name, LPCWSTR valueName,
                                const WORD* ids);

// ---- Message boxes ---------------------------------------------------------------------------
// Each builds its text, shows it under title 265 and frees it. A null
// resource instance takes the driver's resource file. "No text" means the
// text could not be built; no box is shown then.

// Warning, OK: 0 shown, 1 no text.
WORD cnstMsg_ConfirmRangeOver(HWND window, HINSTANCE resources, CnstSettings* settings, WORD divisor,
                              BOOL wholeNumber, WORD settingId, LPCWSTR rangeText, WORD valueType,
                              const LONG* minimum, const LONG* maximum);
// Warning, OK: 0 shown, 1 no text.
WORD cnstMsg_ConfirmKinshi(HWND window, HINSTANCE resources, CnstSettings* settings, DevmodeValue* value,
                           LPCWSTR extraConditions, LPCWSTR name, LPCWSTR valueName, const ConstInfo* info);
// Information, OK and Cancel: 0 OK, 1 Cancel or no text.
WORD cnstMsg_ConfirmWarning(HWND window, HINSTANCE resources, CnstSettings* settings, DevmodeValue* value,
                            LPCWSTR extraConditions, LPCWSTR extraSolutions, LPCWSTR name, LPCWSTR valueName,
                            const ConstInfo* info);
// Information, OK and Cancel: 0 OK, 1 Cancel or no text.
WORD cnstMsg_ConfirmMargin(HWND window, HINSTANCE resources, CnstSettings* settings, DevmodeValue* value,
                           const ConstInfo* info);
// Warning, OK: 0 shown, 1 no text.
WORD cnstMsg_ConfirmNotOpen(HWND window, HINSTANCE resources, CnstSettings* settings, DevmodeValue* value,
                            const ConstInfo* info);
// Warning, OK: 0 shown, 1 no text.
WORD cnstMsg_ConfirmMixStaplePunch(HWND window, HINSTANCE resources, CnstSettings* settings,
                                   DevmodeValue* value, const ConstInfo* info);
// Information, OK and Cancel: 0 OK or nothing to show, 8 Cancel, 1 failure.
WORD cnstMsg_ShowChangeDevmodeConfirm(HWND window, HINSTANCE resources, CnstSettings* settings,
                                      const WORD* ids, WORD count);
// Information; OK alone when bit 0x10 of the number is set, else OK and
// Cancel: 0 OK, 1 Cancel or no text.
WORD cnstMsg_POSTERMessage(HWND window, WORD number, HINSTANCE resources, CnstSettings* settings,
                           DevmodeValue* value, LPCWSTR name, LPCWSTR valueName, const WORD* ids);
// Information, OK: 0 shown, 1 no text.
WORD cnstMsg_ConfirmChangeConfirm(HWND window, HINSTANCE resources, CnstSettings* settings,
                                  const ConstInfo* info);
// The notice of message kind 3 (string 427, warning, OK): the stamp store is
// full and the register button does not act. Always 10.
WORD cnstMsg_StampStoreFull(HWND window, HINSTANCE resources);

// ---- Rule messages by action -----------------------------------------------------------------
// They show their boxes with the driver's resource file. lineBefore and
// lineAfter (may be null) come from the caller's solution data pack.

// Chooses the message of the record's action: 9 apply, 3 refused, 10 the
// action is not performed, 1 for actions without a message (1, 6 and
// unknown ones) or a null argument.
WORD constDDD_ActionConfirmMsg(HWND window, CnstSettings* settings, DevmodeValue* value, LPCWSTR lineBefore,
                               LPCWSTR lineAfter, WORD itemCount, const CnstSolutionItem* items,
                               const ConstInfo* info);
WORD cnstDDD_MsgConstraintsERROR(HWND window, CnstSettings* settings, DevmodeValue* value, LPCWSTR lineBefore,
                                 const ConstInfo* info);  // always 3
WORD cnstDDD_MsgConstraintsWARNING(HWND window, CnstSettings* settings, DevmodeValue* value,
                                   LPCWSTR lineBefore, LPCWSTR lineAfter,
                                   const ConstInfo* info);  // 9 OK, 3 otherwise
WORD cnstDDD_MsgConstraintsMARGIN(HWND window, CnstSettings* settings, DevmodeValue* value,
                                  const ConstInfo* info);  // 9 OK, 3 otherwise
WORD cnstDDD_MsgConstraintsNOTOPEN(HWND window, CnstSettings* settings, DevmodeValue* value,
                                   const ConstInfo* info);  // always 10
WORD cnstDDD_MsgConstraintsBTN_WARNING(HWND window, CnstSettings* settings, DevmodeValue* value,
                                       LPCWSTR lineBefore, LPCWSTR lineAfter,
                                       const ConstInfo* info);  // 9 OK, 10 otherwise
WORD cnstDDD_MsgConstraintsMIX_PUNCH(HWND window, CnstSettings* settings, DevmodeValue* value,
                                     const ConstInfo* info);  // always 3
// After the solutions of an action-9 change were applied: tells the user
// what changed. Always 4.
WORD cnstDDD_MsgConstraintsCHANGE_CONFIRM(HWND window, CnstSettings* settings, const ConstInfo* info);
// The settings-changed box for a list of settings: 0 OK or nothing to show,
// 8 Cancel, 1 for a null argument, a count of 0 or a failure.
WORD const_ShowChengeDevmodeConfirm(HWND window, CdddHandle* hCddd, void* devmode, void* printerData,
                                    const WORD* ids, WORD count);
