// Control titles with an accelerator letter: an item's name (given, from a
// resource string or from the device data), an extra text, and a suffix.
//
// String 5188's first character is the accelerator marker (the role of "&"
// in dialog texts). A row's accelerator string holds the marker followed by
// the letter; the marker goes before the first occurrence of that letter in
// the name (either case). When the name lacks the letter, the accelerator
// string itself follows the name and the extra text.
#pragma once
#include "plat/win.h"

#define IDS_ACCEL_PATTERN 5188
#define IDS_TITLE_SUFFIX 466   // after the title of most controls
#define IDS_BUTTON_SUFFIX 477  // after the title of buttons that open a dialog
// Characters of a control title with its terminator.
#define UI_TITLE_CHARS 257

// The name with the marker inserted before the accelerator letter, into
// `out` (`chars` characters): 1 when inserted, 0 when the letter is not in
// the name or the accelerator string holds no marker (out then holds the
// name), or the result does not fit (out empty).
INT local_InsertShortCutKey(LPWSTR out, INT chars, LPCWSTR name, LPCWSTR accel, LPCWSTR pattern);
// name [+ marker] + extra + (accelerator string when not inserted) + suffix,
// cut to `chars` characters. Accelerator and suffix ids may be -3 (none).
// 1, or 0 for a null output.
INT uiDspCom_MakeTitle(HINSTANCE resource, LPWSTR out, INT chars, LPCWSTR name, INT accelId, INT suffixId,
                       LPCWSTR extra);
// The same with the name from string `nameId` (none for -3).
INT uiDspCom_MakeResTitle(HINSTANCE resource, LPWSTR out, INT chars, INT nameId, INT accelId, INT suffixId,
                          LPCWSTR extra);
// The same with the setting's display name from the device data of the
// dialog's sheet; 0 when it has none.
INT uiDspCom_MakeDDDTitle(HWND dialog, LPWSTR out, INT chars, WORD settingId, INT accelId, INT suffixId,
                          LPCWSTR extra);
