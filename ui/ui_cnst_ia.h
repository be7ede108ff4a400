// Imageable-area checks of the sheets and the whole-settings check.
//
// A margin change (mode 0) or a new size of a user-defined paper (mode 1) is
// refused when the two margins of one axis take the whole paper along it.
// Sides 0 and 2 belong to the width in portrait (orientation 1) and to the
// length otherwise; sides 1 and 3 to the other axis. Margins and sizes are in
// tenths of a millimetre and are added in 32 bits.
//
// The whole-settings check runs over a complete DEVMODE when a sheet opens or
// a favourite is loaded: the constraint solution of the whole DEVMODE, the
// margins of every user-defined paper (those that no longer fit are reset to
// the built-in defaults) and the poster check, keeping at most two messages.
#pragma once
#include "cddd/cddd.h"
#include "constraint/constraint.h"
#include "margins/ppmgn.h"
#include "plat/win.h"

#define UICNSTIA_MAX_PAPERS 20
#define IDS_FUNC_NAME_SIZE_SEP 736  // between width and length in a paper's line
#define IDS_FUNC_NAME_TAIL 729
#define IDS_RESET_LINE 706

struct MsgInfo;

// The test for a control of a sheet, on the dialog's working settings: mode
// 0 checks the four current margins with `value` on side `sideOrDim`
// (0..3); mode 1 checks a new width (dimension 0) or length (1) of the paper
// against its effective margins. 1 fits, -1 does not, 0 error.
INT uiCnstIA_UICheckImageableArea(const MsgInfo* msg, const LONG* margins, WORD paperId, INT sideOrDim,
                                  LONG value, INT mode);
// The test itself: 1 fits, -1 does not, 0 error. Mode 0: `margins` are the
// four margins with the new value in place, `sideOrDim` the changed side.
// Mode 1: the margins are the paper's effective ones and `size` holds the new
// width (dimension 0) or length (dimension 1).
INT local_Const_CheckImageableArea(HANDLE printer, CnstSettings* settings, WORD paperId, INT sideOrDim,
                                   const LONG* margins, const DddPOINT* size, PpMgnDefaultSetting* adminSet,
                                   BYTE userFirst, INT mode);
// Every user-defined paper (a size range in the device data, at most 20):
// 1 all fit, -1 some do not (their identifiers in `flags`), 0 error.
INT uiCnstIA_CheckUsrDfnPpr_ImageableArea(HANDLE printer, LPVOID devmode, LPVOID printerData,
                                          CdddHandle* cddd, BYTE userFirst, WORD flags[UICNSTIA_MAX_PAPERS]);
// Gives each flagged paper the built-in default margins, in the user's store
// (store mode non-zero) or the administrator's set (0), then sets 463 to the
// store mode. 1, or 0 on failure.
INT uiCnstIA_SetUsrDfnPprMrgn_Default(HANDLE printer, CnstSettings* settings, INT storeMode,
                                      const WORD flags[UICNSTIA_MAX_PAPERS]);
// The message about the reset papers (1 and nothing when none is flagged).
// With `append` the lines are added to *text; with message -3 they become a
// new text; otherwise the message string wraps them. 1, or 0 on failure.
INT uiCnstIA_MkErrMsg_UsrDfnPprIA(HINSTANCE resources, CnstSettings* settings, INT message,
                                  const WORD flags[UICNSTIA_MAX_PAPERS], LPWSTR* text, BOOL append);

// The whole-settings check result: at most two messages.
struct UiAllConstCheck {
  LPWSTR text[2];
};
// Check bits: 0x1 solve the DEVMODE, 0x2 the poster check. 1 done (the
// result is null when no message was made), 0 failure (no result).
INT uiComAllConstCheckCreate(HINSTANCE resources, HANDLE printer, CdddHandle* cddd, LPVOID devmode,
                             LPVOID printerData, BOOL solveMode, DWORD checkBits, BOOL userPaperCheck,
                             INT message, LPVOID unused, HWND window, UiAllConstCheck** result);
// The message at index 0 or 1 (status 0); null with status 1 for an index of
// 2 or more, null with status 0 for a null result.
LPCWSTR uiComAllConstCheckStrGet(const UiAllConstCheck* result, INT index, INT* status);
// Frees the messages and the record and clears the pointer; 0 for a null
// pointer, else 1.
INT uiComAllConstCheckDestroy(UiAllConstCheck** result);
