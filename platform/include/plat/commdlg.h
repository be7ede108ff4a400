// Common dialogs (open file, save file, colour), the shell's verbs and
// Windows help. Nothing is shown: the dialogs answer from the test's script
// queue (plat/script.h; an empty queue cancels) and every request is
// recorded, as are the shell and help calls.
#pragma once
#include "plat/types.h"
#include "plat/window.h"

typedef UINT_PTR(CALLBACK* LPOFNHOOKPROC)(HWND, UINT, WPARAM, LPARAM);

#define OFN_READONLY 0x00000001
#define OFN_OVERWRITEPROMPT 0x00000002
#define OFN_HIDEREADONLY 0x00000004
#define OFN_NOCHANGEDIR 0x00000008
#define OFN_SHOWHELP 0x00000010
#define OFN_ENABLEHOOK 0x00000020
#define OFN_NOVALIDATE 0x00000100
#define OFN_EXTENSIONDIFFERENT 0x00000400
#define OFN_PATHMUSTEXIST 0x00000800
#define OFN_FILEMUSTEXIST 0x00001000
#define OFN_CREATEPROMPT 0x00002000
#define OFN_NOREADONLYRETURN 0x00008000
#define OFN_NOTESTFILECREATE 0x00010000
#define OFN_EXPLORER 0x00080000
#define OFN_LONGNAMES 0x00200000

// lStructSize 88 (with the trailing reserved fields) or 76 marks the
// record's version; any other size is refused (CDERR_STRUCTSIZE).
#define PLAT_OPENFILENAMEW_SIZE 88
#define PLAT_OPENFILENAMEW_V1_SIZE 76
typedef struct tagOFNW {
  DWORD lStructSize;
  HWND hwndOwner;
  HINSTANCE hInstance;
  LPCWSTR lpstrFilter;
  LPWSTR lpstrCustomFilter;
  DWORD nMaxCustFilter;
  DWORD nFilterIndex;
  LPWSTR lpstrFile;
  DWORD nMaxFile;
  LPWSTR lpstrFileTitle;
  DWORD nMaxFileTitle;
  LPCWSTR lpstrInitialDir;
  LPCWSTR lpstrTitle;
  DWORD Flags;
  WORD nFileOffset;
  WORD nFileExtension;
  LPCWSTR lpstrDefExt;
  LPARAM lCustData;
  LPOFNHOOKPROC lpfnHook;
  LPCWSTR lpTemplateName;
  // Version 88 only.
  void* pvReserved;
  DWORD dwReserved;
  DWORD FlagsEx;
} OPENFILENAMEW, *LPOPENFILENAMEW;

#define CC_RGBINIT 0x00000001
#define CC_FULLOPEN 0x00000002
#define CC_PREVENTFULLOPEN 0x00000004
#define CC_ANYCOLOR 0x00000100
typedef struct tagCHOOSECOLORW {
  DWORD lStructSize;
  HWND hwndOwner;
  HWND hInstance;
  COLORREF rgbResult;
  COLORREF* lpCustColors;
  DWORD Flags;
  LPARAM lCustData;
  LPOFNHOOKPROC lpfnHook;
  LPCWSTR lpTemplateName;
} CHOOSECOLORW, *LPCHOOSECOLORW;

// Extended errors (CommDlgExtendedError).
#define CDERR_STRUCTSIZE 0x0001
#define CDERR_INITIALIZATION 0x0002
#define CDERR_GENERALCODES 0x0000
#define FNERR_BUFFERTOOSMALL 0x3003
#define FNERR_INVALIDFILENAME 0x3002

// TRUE with the scripted path in lpstrFile (nFileOffset and nFileExtension
// set) when the queue holds an answer; FALSE when it is empty or holds a
// cancel, or when the answer does not fit nMaxFile (FNERR_BUFFERTOOSMALL).
PLATAPI BOOL WINAPI GetOpenFileNameW(LPOPENFILENAMEW ofn);
PLATAPI BOOL WINAPI GetSaveFileNameW(LPOPENFILENAMEW ofn);
PLATAPI BOOL WINAPI ChooseColorW(LPCHOOSECOLORW cc);
// The error of the last common dialog that failed, 0 after a plain cancel.
PLATAPI DWORD WINAPI CommDlgExtendedError(void);

// The shell: recorded, nothing runs. Answers 42 (greater than 32: started).
PLATAPI HINSTANCE WINAPI ShellExecuteW(HWND window, LPCWSTR verb, LPCWSTR file, LPCWSTR parameters,
                                       LPCWSTR directory, INT show);

// Windows help: recorded, nothing shown. HELP_WM_HELP and HELP_CONTEXTMENU
// take a table of DWORD pairs {control id, context id} ended by 0.
#define HELP_CONTEXT 0x0001
#define HELP_QUIT 0x0002
#define HELP_CONTENTS 0x0003
#define HELP_CONTEXTPOPUP 0x0008
#define HELP_FINDER 0x000B
#define HELP_WM_HELP 0x000C
#define HELP_CONTEXTMENU 0x000A
PLATAPI BOOL WINAPI WinHelpW(HWND window, LPCWSTR helpFile, UINT command, ULONG_PTR data);
