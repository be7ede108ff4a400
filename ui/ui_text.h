// Text and number helpers of the property sheets: edit-text checks against
// code tables taken from resource strings, decimal and fixed-point number
// texts, byte-limited cutting of texts in their ANSI form, and messages built
// from numbered resource strings.
//
// Code tables: a resource string holds hexadecimal byte values separated by
// "," (blanks and tabs after a number are skipped). A list of string numbers
// (zero-terminated) is loaded string after string into one table, which ends
// with four zero bytes. A 1-byte range table holds pairs {low, high}, a 1-byte
// inhibit table single bytes, a 2-byte range table quadruples {low lead, low
// trail, high lead, high trail} compared as lead x 256 + trail, a 2-byte
// inhibit table pairs {lead, trail}. A range table without a range accepts
// nothing; an inhibit table without an entry accepts everything.
//
// New strings are zero-filled global blocks (GlobalAlloc(GPTR)); the caller
// frees them with GlobalFree.
#pragma once
#include "plat/win.h"

// Flags of uiIsStr.
#define UIISSTR_SIGNED 0x01     // the text is a number that may carry a sign
#define UIISSTR_DROPSIGN 0x10   // with 0x01: a leading sign is taken away
#define UIISSTR_NOSIGN 0x20     // with 0x01: a leading sign refuses the text
#define UIISSTR_DECIMAL 0x40    // the text may hold one decimal point
#define UIISSTR_NOBLANKS 0x100  // a text of blanks only is refused
#define UIISSTR_EMPTYOK 0x200   // an empty text is accepted (and any count of places)

// Resource strings of the number characters: the first character of each is
// the plus sign, the minus sign and the decimal point.
#define IDS_SIGN_PLUS 9239
#define IDS_SIGN_MINUS 9240
#define IDS_DECIMAL_POINT 9241
// The double-byte blank, as a 2-byte inhibit table.
#define IDS_DBCS_BLANK 9236

// 1 when the text passes the checks: each character lies in a range of its
// width's range table (when given) and is not in its inhibit table (when
// given); number texts are first stripped of their sign and decimal point as
// the flags say. Each list is a zero-terminated array of string numbers, or
// null for no check.
INT uiIsStr(LPCWSTR text, const UINT* range1, const UINT* range2, const UINT* inhibit1, const UINT* inhibit2,
            DWORD flags, INT places);

// Code table of a string list: a new block (GlobalFree) of `*count` bytes
// ending in four zero bytes; null for a null list or no memory.
BYTE* local_GetCodeTable(const UINT* strings, INT* count);
// Parses a code-table text into `out` (or only counts with null); the byte
// count. Stops at the first text that is not a hexadecimal byte.
INT local_StrToLimitData(LPCSTR text, BYTE* out);

// An optional "+" or "-" and 1 to 10 decimal digits, no more than
// "4294967295", or "2147483648" after "-": 1 with the value (negated after
// "-"), else 0 and *value 0.
INT uiComAtoDW(LPCSTR text, DWORD* value);

// Fixed-point text of a value in units of 10^-places, only with format flag
// 0x40: "[-]integer.fraction" (the fraction padded with zeros to the places);
// with 0x100 a zero fraction is left out. The minus sign only with the signed
// flag and a negative value. 1 with the new string, else 0 and null.
INT uiCom_FloatNumtoStr(LPWSTR* out, INT places, BOOL isSigned, DWORD format, DWORD value);
// The value as text: fixed-point with places above 0, else by its value type
// (the settings' value types). 1 with the new string, else 0 and null.
INT uiNumtoStr(LPWSTR* out, INT places, BOOL isSigned, WORD valueType, DWORD value);

// Bytes of the text's ANSI form (double-byte characters count 2).
INT uiCom_GetStringLength(LPCWSTR text);
// Shortens the text in place so that its ANSI form holds at most `maxBytes`
// bytes, never splitting a double-byte character. 1, or 0 for a null text.
INT uiCom_CutString(INT maxBytes, LPWSTR text);
// The text between the first `open` character and the last `close` character
// after it, into `out` of `capacity` characters (terminated), its length in
// `*length`. 0 for a text of fewer than two characters, a missing character or
// a result that does not fit.
INT uiCom_CutOutString(LPWSTR out, INT* length, LPCWSTR text, WCHAR open, WCHAR close, INT capacity);

// Loads string `stringId` of the resource file and formats it with the
// ordered printf and the wide-string or number arguments that follow (at most
// `maxChars` characters, 256 when 0 or less). 1 with the new text when it is
// shorter than maxChars - 1, else 0 and null. The first argument is not read.
INT uiMakeMsg(LPVOID unused, LPWSTR* out, INT maxChars, UINT stringId, ...);
// A message box whose caption and text are given by string number (at most
// 128 and 256 characters), or as text with the number -3. The box's answer, or
// -1 when the caption cannot be loaded or there is no text.
INT uiMsgWindow(HWND owner, INT captionId, LPCWSTR caption, UINT flags, INT textId, LPCWSTR text);
#define UIMSG_USE_TEXT (-3)
