// Fonts of the stamp editor: the list of installed TrueType families and
// device fonts it offers, and the installed font that draws a stamp whose
// font setting names a TrueType face or a device font.
//
// The installed-font list of a sheet is the `UiData`'s array of LOGFONTW
// records, filled when the stamp editor starts. A device font (device-data
// table 11, matched by its device name) is drawn with the TrueType face its
// record names first in its second name list; a record without one maps by
// the resource string pairs 731 -> 733 and 732 -> 734, any other name to the
// face of string 735, which is also the face used when nothing else is
// installed.
#pragma once
#include "cddd/cddd.h"
#include "plat/win.h"
#include "ui_data.h"

#define IDS_DEVFONT_NAME1 731
#define IDS_DEVFONT_NAME2 732
#define IDS_DEVFONT_FACE1 733
#define IDS_DEVFONT_FACE2 734
#define IDS_DEVFONT_FACE_DEFAULT 735

// Characters of a device font name in the list, with the terminator.
#define UI_DEVFONT_NAME_CHARS 33

struct StampFontNode {
  StampFontNode* pNext;
  LPWSTR pFaceName;
  LOGFONTW lf;  // lfWidth 0
};

struct StampFontInfo {
  WORD wTrueTypeNum;
  StampFontNode* pFirst;  // in enumeration order
  WORD wDeviceNum;
  WCHAR (*pDeviceName)[UI_DEVFONT_NAME_CHARS];
};

// The installed TrueType families of the screen and the device fonts of the
// model (each name cut to 32 characters, a name equal to the one before it
// left out); null on failure. Freed with uiCom_FreeStampFontInfo.
StampFontInfo* uiCom_GetStampFontInfo(CdddHandle* cddd);
// Appends a node for a TrueType family to the StampFontInfo in lParam; 0
// (stop) when memory runs out.
int CALLBACK uiCom_EnumFontInfoProc(const LOGFONTW* font, const TEXTMETRICW* metrics, DWORD type,
                                    LPARAM lParam);
INT uiCom_FreeStampFontInfo(StampFontInfo* info);

// Kinds of uiCom_GetLogFont.
#define UI_LOGFONT_NONE 0
#define UI_LOGFONT_INSTALLED 1  // the setting names an installed font
#define UI_LOGFONT_FALLBACK 2   // neither installed nor a device font: the default face
#define UI_LOGFONT_DEVICE 3     // a device font, drawn with its TrueType face
#define UI_LOGFONT_DEFAULT 4    // the face chosen is not installed: the default face

// The installed-font entry with the face name (status 0); null with status
// 2 for null arguments, 10 without list, 11 when not found.
LOGFONTW* uiGetLogFontList(UiData* uiData, LPCWSTR faceName, INT* status);
// The TrueType face of a device font without one of its own, into `face`
// (`chars` characters); 1, or 0 when the strings cannot be loaded.
INT local_DevFontToTTFontName(HINSTANCE resource, LPCWSTR deviceName, LPWSTR face, INT chars);
// The installed font that draws the face named by the font setting of the
// dialog's working settings, with its kind. For a device font the character
// set is byte 25 of its metrics block (200 counts as 0) and the pitch and
// family (byte 30 & 0xF0 | byte 30 & 0x1) + 1; for the other kinds both come
// from the installed font. Null and kind 0 when no face can be found.
LOGFONTW* uiCom_GetLogFont(HWND dialog, UiData* uiData, WORD fontSetting, INT* kind, BYTE* charSet,
                           BYTE* pitchAndFamily);
