// Property sheets and the common property-sheet library. A sheet is a frame
// window with OK, Cancel, Apply and Help below its pages; each page is a
// dialog made from its template at its first showing. Pages hear of the
// sheet's life through WM_NOTIFY (PSHNOTIFY). The built-in module
// "compstui.dll" runs the printer-interface protocol around a sheet
// (CommonPropertySheetUIW).
//
// Size fields are version marks: the values the records had on the 32-bit
// system (PROPSHEETPAGEW 48 or 40, PROPSHEETHEADERW 52 or 40,
// DOCUMENTPROPERTYHEADER 28, DEVICEPROPERTYHEADER 12). The records hold
// native pointers. Any other size is refused.
#pragma once
#include "plat/types.h"
#include "plat/window.h"

PLAT_DECLARE_HANDLE(HPROPSHEETPAGE);

struct _PROPSHEETPAGEW;
typedef UINT(CALLBACK* LPFNPSPCALLBACKW)(HWND, UINT, struct _PROPSHEETPAGEW*);
typedef int(CALLBACK* PFNPROPSHEETCALLBACK)(HWND, UINT, LPARAM);

#define PSP_DEFAULT 0x00000000
#define PSP_DLGINDIRECT 0x00000001
#define PSP_USEHICON 0x00000002
#define PSP_USEICONID 0x00000004
#define PSP_USETITLE 0x00000008
#define PSP_RTLREADING 0x00000010
#define PSP_HASHELP 0x00000020
#define PSP_USEREFPARENT 0x00000040
#define PSP_USECALLBACK 0x00000080
#define PSP_PREMATURE 0x00000400
#define PSPCB_ADDREF 0
#define PSPCB_RELEASE 1
#define PSPCB_CREATE 2

#define PLAT_PROPSHEETPAGEW_SIZE 48
#define PLAT_PROPSHEETPAGEW_V1_SIZE 40
typedef struct _PROPSHEETPAGEW {
  DWORD dwSize;
  DWORD dwFlags;
  HINSTANCE hInstance;
  union {
    LPCWSTR pszTemplate;
    const void* pResource;
  };
  union {
    HICON hIcon;
    LPCWSTR pszIcon;
  };
  LPCWSTR pszTitle;
  DLGPROC pfnDlgProc;
  LPARAM lParam;
  LPFNPSPCALLBACKW pfnCallback;
  UINT* pcRefParent;
  // Version 48 only.
  LPCWSTR pszHeaderTitle;
  LPCWSTR pszHeaderSubTitle;
} PROPSHEETPAGEW, *LPPROPSHEETPAGEW;
typedef const PROPSHEETPAGEW* LPCPROPSHEETPAGEW;

#define PSH_DEFAULT 0x00000000
#define PSH_PROPTITLE 0x00000001
#define PSH_USEHICON 0x00000002
#define PSH_USEICONID 0x00000004
#define PSH_PROPSHEETPAGE 0x00000008
#define PSH_NOAPPLYNOW 0x00000080
#define PSH_USEPSTARTPAGE 0x00000800
#define PSH_USECALLBACK 0x00000100
#define PSH_HASHELP 0x00000200
#define PSH_MODELESS 0x00000400
#define PSH_NOCONTEXTHELP 0x02000000

#define PLAT_PROPSHEETHEADERW_SIZE 52
#define PLAT_PROPSHEETHEADERW_V1_SIZE 40
typedef struct _PROPSHEETHEADERW {
  DWORD dwSize;
  DWORD dwFlags;
  HWND hwndParent;
  HINSTANCE hInstance;
  union {
    HICON hIcon;
    LPCWSTR pszIcon;
  };
  LPCWSTR pszCaption;
  UINT nPages;
  union {
    UINT nStartPage;
    LPCWSTR pStartPage;
  };
  union {
    LPCPROPSHEETPAGEW ppsp;
    HPROPSHEETPAGE* phpage;
  };
  PFNPROPSHEETCALLBACK pfnCallback;
  // Version 52 only.
  HBITMAP hbmWatermark;
  HPALETTE hplWatermark;
  HBITMAP hbmHeader;
} PROPSHEETHEADERW, *LPPROPSHEETHEADERW;
typedef const PROPSHEETHEADERW* LPCPROPSHEETHEADERW;

// Notifications (WM_NOTIFY, NMHDR code) and the page's answers through
// DWLP_MSGRESULT.
#define PSN_FIRST (0U - 200U)
#define PSN_SETACTIVE (PSN_FIRST - 0)
#define PSN_KILLACTIVE (PSN_FIRST - 1)
#define PSN_APPLY (PSN_FIRST - 2)
#define PSN_RESET (PSN_FIRST - 3)
#define PSN_HELP (PSN_FIRST - 5)
#define PSN_QUERYCANCEL (PSN_FIRST - 9)
#define PSNRET_NOERROR 0
#define PSNRET_INVALID 1
#define PSNRET_INVALID_NOCHANGEPAGE 2
typedef struct _PSHNOTIFY {
  NMHDR hdr;
  LPARAM lParam;  // PSN_APPLY: 1 for OK, 0 for Apply
} PSHNOTIFY, *LPPSHNOTIFY;

// Messages to the sheet frame.
#define PSM_SETCURSEL (WM_USER + 101)
#define PSM_CHANGED (WM_USER + 104)
#define PSM_CANCELTOCLOSE (WM_USER + 107)
#define PSM_QUERYSIBLINGS (WM_USER + 108)
#define PSM_UNCHANGED (WM_USER + 109)
#define PSM_APPLY (WM_USER + 110)
#define PSM_SETTITLEW (WM_USER + 120)
#define PSM_PRESSBUTTON (WM_USER + 113)
#define PSM_GETCURRENTPAGEHWND (WM_USER + 118)
#define PSBTN_APPLYNOW 4
#define PSBTN_OK 5
#define PSBTN_CANCEL 6
#define PSBTN_HELP 8
#define ID_PSRESTARTWINDOWS 0x2
static_assert(PSM_CHANGED == 1128);

PLATAPI HPROPSHEETPAGE WINAPI CreatePropertySheetPageW(LPCPROPSHEETPAGEW page);
PLATAPI BOOL WINAPI DestroyPropertySheetPage(HPROPSHEETPAGE page);
// A modal sheet: 1 when OK (or an earlier Apply) stored the pages' values,
// 0 when cancelled without, -1 when it cannot be made. The sheet takes over
// and destroys the page handles it is given.
PLATAPI INT_PTR WINAPI PropertySheetW(LPCPROPSHEETHEADERW header);

// ---- the common property-sheet library ----------------------------------------
#define PROPSHEETUI_REASON_INIT 0
#define PROPSHEETUI_REASON_GET_INFO_HEADER 1
#define PROPSHEETUI_REASON_DESTROY 2
#define PROPSHEETUI_REASON_SET_RESULT 3
#define PROPSHEETUI_INFO_VERSION 0x0100
#define CPSFUNC_ADD_HPROPSHEETPAGE 0
#define CPSFUNC_SET_RESULT 9
#define CPSUI_CANCEL 0
#define CPSUI_OK 1
#define ERR_CPSUI_GETLASTERROR (-1)
#define PSUIHDRF_OBSOLETE 0x0001
#define PSUIHDRF_NOAPPLYNOW 0x0002
#define PSUIHDRF_PROPTITLE 0x0004
#define PSUIHDRF_USEHICON 0x0008
#define PSUIHDRF_DEFTITLE 0x0010
#define PSUIHDRF_EXACT_PTITLE 0x0020

typedef LONG_PTR(CALLBACK* PFNCOMPROPSHEET)(HANDLE hComPropSheet, UINT function, LPARAM lParam1,
                                            LPARAM lParam2);

typedef struct _PROPSHEETUI_INFO {
  WORD cbSize;
  WORD Version;
  WORD Flags;
  WORD Reason;
  HANDLE hComPropSheet;
  PFNCOMPROPSHEET pfnComPropSheet;
  LPARAM lParamInit;
  ULONG_PTR UserData;
  ULONG_PTR Result;
} PROPSHEETUI_INFO, *PPROPSHEETUI_INFO;

typedef struct _PROPSHEETUI_INFO_HEADER {
  WORD cbSize;
  WORD Flags;
  LPWSTR pTitle;
  HWND hWndParent;
  HINSTANCE hInst;
  union {
    HICON hIcon;
    ULONG_PTR IconID;
  };
} PROPSHEETUI_INFO_HEADER, *PPROPSHEETUI_INFO_HEADER;

typedef struct _SETRESULT_INFO {
  WORD cbSize;
  WORD wReserved;
  HANDLE hSetResult;
  LRESULT Result;
} SETRESULT_INFO, *PSETRESULT_INFO;

typedef LONG(CALLBACK* PFNPROPSHEETUI)(PPROPSHEETUI_INFO info, LPARAM lParam);

// The headers the printer-interface entry points receive.
#define PLAT_DOCUMENTPROPERTYHEADER_SIZE 28
#define PLAT_DEVICEPROPERTYHEADER_SIZE 12
#define DPS_NOPERMISSION 0x0001
struct _devicemodeW;
typedef struct _DOCUMENTPROPERTYHEADER {
  WORD cbSize;
  WORD Reserved;
  HANDLE hPrinter;
  LPWSTR pszPrinterName;
  struct _devicemodeW* pdmIn;
  struct _devicemodeW* pdmOut;
  DWORD cbOut;
  DWORD fMode;
} DOCUMENTPROPERTYHEADER, *PDOCUMENTPROPERTYHEADER;
typedef struct _DEVICEPROPERTYHEADER {
  WORD cbSize;
  WORD Flags;
  HANDLE hPrinter;
  LPWSTR pszPrinterName;
} DEVICEPROPERTYHEADER, *PDEVICEPROPERTYHEADER;

// compstui.dll's entry point, reached through LoadLibrary and GetProcAddress
// ("CommonPropertySheetUIW"): INIT, GET_INFO_HEADER, the sheet with the
// pages INIT added through CPSFUNC_ADD_HPROPSHEETPAGE, SET_RESULT with what
// CPSFUNC_SET_RESULT reported (CPSUI_CANCEL when nothing), then DESTROY.
// Returns that result (and stores it through `result`), or
// ERR_CPSUI_GETLASTERROR when INIT or the header fails.
typedef LONG(WINAPI* PFNCOMMONPROPERTYSHEETUIW)(HWND owner, PFNPROPSHEETUI propSheetUI, LPARAM lParam,
                                                LPDWORD result);
