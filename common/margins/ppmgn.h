// The paper-margin store: per paper four margin values, from the user's own
// margins, the administrator's set in the printer data, or the built-in
// default. Stored order is independent of the orientation; the property
// pages show them in an order that depends on it:
//   portrait  UI = s1 s2 s4 s3     landscape UI = s3 s4 s1 s2
// Results are 16-bit codes (PPMGN_*).
// The NT 4.0 build (startup_GetBuild) has two tiers only: the user's margins,
// then the built-in default. There the administrator's set reads as empty and
// is never written, the user's margins come first whatever the caller's
// userFirst says, and deleting always empties the user's key.
#pragma once
#include "plat/win.h"

#define PPMGN_OK 1
#define PPMGN_NOT_FOUND (-2)
#define PPMGN_WRITE_REFUSED (-3)
#define PPMGN_NO_PATH_COPY (-4)
#define PPMGN_BAD_ARGUMENT (-5)
#define PPMGN_NO_KEY (-1)
#define PPMGN_NO_MEMORY (-100)

// One paper's margins in stored order (also the per-user value, whose first
// four bytes read as the paper identifier).
#pragma pack(push, 2)
struct PaperMargin {
  WORD wPaperID;
  WORD wReserved;
  LONG lMargin[4];
};
#pragma pack(pop)
static_assert(sizeof(PaperMargin) == 20);

// The administrator set of "PaperMarginArray", in the order papers were added.
struct PpMgnDefaultSetting {
  PaperMargin* pMargins;  // global block, or null when empty
  DWORD dwSize;           // bytes
  DWORD dwCount;          // records
};

// Administrator set.
PpMgnDefaultSetting* PpMgn_DefaultSetting_Init(HANDLE hPrinter);
SHORT PpMgn_DefaultSetting_Save(HANDLE hPrinter, PpMgnDefaultSetting* set);
SHORT PpMgn_DefaultSetting_End(PpMgnDefaultSetting* set);
SHORT PpMgn_DefaultSetting_GetMargin(HANDLE hPrinter, PpMgnDefaultSetting* set, WORD paperId, LONG* out);
SHORT PpMgn_DefaultSetting_SetMargin(HANDLE hPrinter, PpMgnDefaultSetting* set, WORD paperId,
                                     const LONG* margin);
SHORT PpMgn_DefaultSetting_GetUiMargin(HANDLE hPrinter, WORD paperId, LONG* uiMargin,
                                       PpMgnDefaultSetting* set, WORD orientation);
SHORT PpMgn_DefaultSetting_SetUiMargin(HANDLE hPrinter, WORD paperId, const LONG* uiMargin,
                                       PpMgnDefaultSetting* set, WORD orientation);

// User margins. machineKeyBase is printer-info item 33 (the driver's machine
// registry path), whose "Paper Margin" key seeds a user's new key.
SHORT PpMgn_GetMargin(HANDLE hPrinter, LPCWSTR machineKeyBase, WORD paperId, LONG* out);
SHORT PpMgn_SetMargin(HANDLE hPrinter, LPCWSTR machineKeyBase, WORD paperId, const LONG* margin);
SHORT PpMgn_GetUiMargin(HANDLE hPrinter, WORD paperId, LONG* uiMargin, LPCWSTR machineKeyBase,
                        WORD orientation);
SHORT PpMgn_SetUiMargin(HANDLE hPrinter, WORD paperId, const LONG* uiMargin, LPCWSTR machineKeyBase,
                        WORD orientation);
SHORT PpMgn_DeleteRegData(HANDLE hPrinter, INT perUser, LPCWSTR machineKeyBase);

// Lookup and defaults.
SHORT PpMgn_GetDefaultMargin(LONG* out);
SHORT PpMgn_GetDefaultUiMargin(LONG* out, WORD orientation);
SHORT PpMgn_GetUiMargin_Priority(HANDLE hPrinter, WORD paperId, LONG* out, LPCWSTR machineKeyBase,
                                 PpMgnDefaultSetting* set, INT userFirst, WORD orientation);
// direction 1: UI -> stored, 2: stored -> UI.
SHORT PpMgn_TranslateMargin(INT direction, WORD orientation, LONG* stored, LONG* ui);
SHORT PpMgn_WriteCheck(void);
