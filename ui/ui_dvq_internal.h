// Steps of the device query shared by its sources and tests.
#pragma once
#include <string>
#include <vector>

#include "ui_dvq.h"

// The library's parameters as 8-bit strings (global blocks).
struct DvqConfigFiles {
  LPSTR pPortName;
  LPSTR pModelName;
  LPSTR pLibraryPath;
  LPSTR pOpenName1;
  LPSTR pOpenName2;
  LPSTR pSelection;
  LPSTR pPrinterName;
};

// Query kinds of a device-query record.
#define DVQ_KIND_BOOLEAN 1
#define DVQ_KIND_INTEGER 4
#define DVQ_KIND_UINTEGER 5
#define DVQ_KIND_STRING 6
#define DVQ_KIND_SPECIAL 0x81

// Modes of an open.
#define DVQ_MODE_CONFIG 1
#define DVQ_MODE_ADDRESS 2

// A paper of the device data (0.1 mm).
struct DvqPaperInfo {
  WORD wPaperId;
  WORD wWidth;
  WORD wLength;
};

struct DvqPaperTypeInfo {
  WORD wTypeId;
  WCHAR szName[DVQ_VALUE_CHARS];
};

// A tray of the device data.
struct DvqBinInfo {
  WORD wBinId;
  WORD wMinWidth, wMinLength;
  WORD wMaxWidth, wMaxLength;
  std::vector<WORD> papers;  // acceptable paper identifiers
  bool bHasPaperList;
  WORD wTrayIndex;  // 0: the device numbering does not name it
};

// What the device says of one of its trays.
struct DvqInputBinStatus {
  DWORD dwTrayIndex;
  DWORD dwMediaDirection;
  LONG lFeedDim;
  LONG lXFeedDim;
  WCHAR szMediaType[DVQ_VALUE_CHARS];
};
static_assert(sizeof(DvqInputBinStatus) == 528);

// A {key, value} pair of a special record's extension entries.
struct DvqSpecialEntry {
  DWORD_PTR key;
  WORD wKeyType;
  DWORD_PTR value;
  WORD wValueType;
};

DvqConfigFiles* local_GetConfigFiles(CdddHandle* cddd, LPCWSTR portName, LPCWSTR modelName,
                                     LPCWSTR printerName);
INT local_DeleteConfigFiles(DvqConfigFiles* files);
// Opens and selects the device; frees `files`. The handle, or null.
HANDLE local_DVQ_GetHandle(HWND owner, DvqConfigFiles* files, INT mode, LPCWSTR tryAddress);
// One value: kinds 1, 4, 5 into a 32-bit `out`, kind 6 into `out` of
// DVQ_VALUE_CHARS characters. 1 when read.
INT local_DvqGetValue(WORD kind, HANDLE device, LPCWSTR name, DWORD index, LPVOID out);

// The special table of a device-query record; false for an odd entry count
// or a failed read.
bool local_MakeSpecialDataTable(void* record, std::vector<DvqSpecialEntry>& table);

// Paper identifier of a device tray with its two dimensions in 0.1 mm (the
// smaller first).
WORD local_SearchPaperSizeId(LONG feedDim, LONG xFeedDim, const DvqBinInfo& bin,
                             const std::vector<DvqPaperInfo>& papers, INT userPaperNum,
                             const DvqUserPaper* userPapers, WORD* smaller, WORD* larger);
// Paper type of a device media type name; a user-named type's name goes to
// `userName` (empty when none).
WORD local_SearchPaperTypeId(LPCWSTR mediaType, const std::vector<DvqPaperTypeInfo>& types,
                             WCHAR userName[DVQ_VALUE_CHARS]);
// The tray index of a bin by the tray-index records and the first list.
WORD local_GetTrayIndex(CdddHandle* cddd, WORD bin, const std::vector<DvqItemInfo>& firstList);
// A condition against a queried item: 1 holds, 0 does not, -1 the
// comparison failed.
INT local_CheckConditionSub(BYTE compareKind, WORD type, const void* conditionValue, const DvqItemInfo& item);

// Frees the strings of a list and the list.
INT local_FreeDvqItemInfo(DvqItemInfo* list, WORD count);

// ---- Tray lists -----------------------------------------------------------------------

// The page's select information of a setting, made when missing; null when
// the setting has none.
struct cdmSelectInfo;
cdmSelectInfo* local_DvqSelectInfo(MsgInfo* msg, WORD settingId);
// The display name of a setting's current value (null when none names it).
LPCWSTR local_DvqNowName(MsgInfo* msg, WORD settingId);
// The text local_DrawText draws in `width` pixels: the text (at most 255
// characters), shortened one character at a time with the ellipsis (string
// 477, "..." without it) until it fits or nothing is left of it.
std::u16string local_FitText(HDC dc, LPCWSTR text, INT width);
INT local_DrawText(HDC dc, LPCWSTR text, INT x, INT y, INT right);
// A paper size's list text: the part in parentheses for the custom size
// 275, else the name cut at its last "(" and its last "["; then the
// orientation's name after a space (none for an empty orientation name).
std::u16string local_MakeDspSizeItem(WORD paperSize, LPCWSTR sizeName, LPCWSTR orientationName);
// A name cut at its last "(" and its last "[".
std::u16string local_CutParenthesis(LPCWSTR name);
