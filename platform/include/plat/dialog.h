// Message boxes and dialogs. Nothing is shown: every box is recorded and
// answered from the script that tests set with plat_PushMessageBoxAnswer
// (plat/control.h); an unscripted box answers its default button. Dialogs
// are made from the type-5 templates of a module's resource container and
// run headless: a modal dialog waits by calling the test's handler
// (plat/script.h).
#pragma once
#include "plat/types.h"
#include "plat/window.h"

#define MB_OK 0x00000000
#define MB_OKCANCEL 0x00000001
#define MB_ABORTRETRYIGNORE 0x00000002
#define MB_YESNOCANCEL 0x00000003
#define MB_YESNO 0x00000004
#define MB_RETRYCANCEL 0x00000005
#define MB_CANCELTRYCONTINUE 0x00000006
#define MB_ICONHAND 0x00000010
#define MB_ICONQUESTION 0x00000020
#define MB_ICONEXCLAMATION 0x00000030
#define MB_ICONASTERISK 0x00000040
#define MB_ICONWARNING MB_ICONEXCLAMATION
#define MB_ICONERROR MB_ICONHAND
#define MB_ICONSTOP MB_ICONHAND
#define MB_ICONINFORMATION MB_ICONASTERISK
#define MB_DEFBUTTON1 0x00000000
#define MB_DEFBUTTON2 0x00000100
#define MB_DEFBUTTON3 0x00000200
#define MB_DEFBUTTON4 0x00000300
#define MB_APPLMODAL 0x00000000
#define MB_SYSTEMMODAL 0x00001000
#define MB_TASKMODAL 0x00002000
#define MB_HELP 0x00004000
#define MB_SETFOREGROUND 0x00010000
#define MB_DEFAULT_DESKTOP_ONLY 0x00020000
#define MB_TOPMOST 0x00040000
#define MB_RIGHT 0x00080000
#define MB_RTLREADING 0x00100000
#define MB_SERVICE_NOTIFICATION 0x00200000
#define MB_TYPEMASK 0x0000000F
#define MB_ICONMASK 0x000000F0
#define MB_DEFMASK 0x00000F00

#ifndef IDOK
#define IDOK 1
#define IDCANCEL 2
#define IDABORT 3
#define IDRETRY 4
#define IDIGNORE 5
#define IDYES 6
#define IDNO 7
#define IDCLOSE 8
#define IDHELP 9
#define IDTRYAGAIN 10
#define IDCONTINUE 11
#endif

PLATAPI int WINAPI MessageBoxW(HWND owner, LPCWSTR text, LPCWSTR caption, UINT type);

// Dialog styles.
#define DS_ABSALIGN 0x01L
#define DS_SYSMODAL 0x02L
#define DS_LOCALEDIT 0x20L
#define DS_SETFONT 0x40L
#define DS_MODALFRAME 0x80L
#define DS_NOIDLEMSG 0x100L
#define DS_SETFOREGROUND 0x200L
#define DS_3DLOOK 0x0004L
#define DS_FIXEDSYS 0x0008L
#define DS_NOFAILCREATE 0x0010L
#define DS_CONTROL 0x0400L
#define DS_CENTER 0x0800L
#define DS_CENTERMOUSE 0x1000L
#define DS_CONTEXTHELP 0x2000L
#define DS_SHELLFONT (DS_SETFONT | DS_FIXEDSYS)

// WM_GETDLGCODE answers.
#define DLGC_WANTARROWS 0x0001
#define DLGC_WANTTAB 0x0002
#define DLGC_WANTALLKEYS 0x0004
#define DLGC_HASSETSEL 0x0008
#define DLGC_DEFPUSHBUTTON 0x0010
#define DLGC_UNDEFPUSHBUTTON 0x0020
#define DLGC_RADIOBUTTON 0x0040
#define DLGC_WANTCHARS 0x0080
#define DLGC_STATIC 0x0100
#define DLGC_BUTTON 0x2000

// A modal dialog from template `templateName` (a number) of `instance`: the
// owner (the top-level window of `parent`) is disabled while it runs, the
// dialog gets WM_INITDIALOG with `initParam`, then the test's handler runs
// (plat/script.h); the result is what EndDialog gave, -1 when the template
// cannot be found or read or the window cannot be made. A procedure that
// answers non-zero hands over DWLP_MSGRESULT (WM_INITDIALOG, WM_VKEYTOITEM,
// WM_CHARTOITEM, WM_COMPAREITEM, WM_QUERYDRAGICON and WM_CTLCOLOR* answer
// the procedure's own result).
PLATAPI INT_PTR WINAPI DialogBoxParamW(HINSTANCE instance, LPCWSTR templateName, HWND parent, DLGPROC proc,
                                       LPARAM initParam);
// A modeless dialog, shown when its template has WS_VISIBLE.
PLATAPI HWND WINAPI CreateDialogParamW(HINSTANCE instance, LPCWSTR templateName, HWND parent, DLGPROC proc,
                                       LPARAM initParam);
// Ends a modal dialog with `result` once its current message returns (a
// modeless dialog is only hidden). FALSE for a window that is no dialog.
PLATAPI BOOL WINAPI EndDialog(HWND dialog, INT_PTR result);

PLATAPI HWND WINAPI GetDlgItem(HWND dialog, int id);
PLATAPI int WINAPI GetDlgCtrlID(HWND window);
PLATAPI LRESULT WINAPI SendDlgItemMessageW(HWND dialog, int id, UINT message, WPARAM wParam, LPARAM lParam);
PLATAPI BOOL WINAPI SetDlgItemTextW(HWND dialog, int id, LPCWSTR text);
PLATAPI UINT WINAPI GetDlgItemTextW(HWND dialog, int id, LPWSTR text, int maxCount);
PLATAPI BOOL WINAPI SetDlgItemInt(HWND dialog, int id, UINT value, BOOL isSigned);
PLATAPI UINT WINAPI GetDlgItemInt(HWND dialog, int id, BOOL* translated, BOOL isSigned);
PLATAPI BOOL WINAPI CheckDlgButton(HWND dialog, int id, UINT check);
PLATAPI UINT WINAPI IsDlgButtonChecked(HWND dialog, int id);
// Checks `checkId` and clears the other buttons of first..last.
PLATAPI BOOL WINAPI CheckRadioButton(HWND dialog, int firstId, int lastId, int checkId);
// The next (or previous) visible, enabled WS_TABSTOP control after `control`,
// wrapping; the first one for a null control.
PLATAPI HWND WINAPI GetNextDlgTabItem(HWND dialog, HWND control, BOOL previous);
