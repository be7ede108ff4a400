// Device query: asking the printer itself, through its device-configuration
// library, for its installed options, its tray configuration and the papers
// loaded, and opening the printer's built-in web page; with the helpers that
// show tray contents in the owner-drawn tray lists.
//
// The device-configuration library is an outside module that the device data
// names (printer-info item 39: module name, then the two device-open names;
// item 40: the device-selection string). It is loaded from the driver
// directory by path at every call of one of the eight `DEVARO_` wrappers and
// released after it; a wrapper whose library or entry point cannot be had
// fails cleanly (`DEVARO_OpenDevice` 0, the others 1) without calling.
// `DEVARO_StubInit` binds the path the wrappers use on the calling thread, so
// two printers whose device data name different libraries can each be
// queried in one process (every operation binds its own path first).
//
// What the device says is outside input:
// - a string answer must end within its 256 bytes and be shorter than 256
//   characters, else the value counts as unread;
// - "NumberOfInputTray" outside 0..DVQ_MAX_DEVICE_TRAYS fails the tray step;
// - the address the web page is opened at must be a host name or an address
//   literal (letters, digits, '.', '-', ':', '[', ']'); anything else opens
//   nothing.
//
// A configuration query (`DvqCtl_GetInfo`) gives a `DvqInfo`: the network
// address item, the items of the device data's device-query records (target
// kind 3 in the first list, others in the second), and six item slots per
// device tray (paper, both dimensions in 0.1 mm, orientation, paper type and,
// for a user-named type the device named, the type's name); empty slots have
// setting 0. Every string and list is a global block; `DvqCtl_DelInfo` frees
// the whole. Sizes of device dimensions are micrometres (width x 100 of the
// device data's 0.1 mm).
//
// Records here hold native pointers and live in memory only, so they are
// wider than their 32-bit forms on a 64-bit host; none is ever stored.
#pragma once
#include "cddd/cddd.h"
#include "ctl_lbcb.h"
#include "plat/win.h"
#include "ui_records.h"

// The network address item's setting.
#define DVQ_ID_NETWORK_ADDRESS 8209
#define DVQ_VALUE_CHARS 256
// The most device trays a device may report.
#define DVQ_MAX_DEVICE_TRAYS 64
// Item slots per device tray in the tray list.
#define DVQ_TRAY_SLOTS 6
#define DVQ_USERDEF_PAPERS 20

// Paper identifiers the tray search gives besides device-data papers.
#define DVQ_PAPER_UNKNOWN 273
#define DVQ_PAPER_CUSTOM 275
// Paper type when the device's media type names none of the model's.
#define DVQ_PAPERTYPE_NONE 28

// One answer: a setting with its value (for type 6 a new string).
struct DvqItemInfo {
  WORD wDdmId;
  WORD wType;
  DWORD dwSize;
  DWORD_PTR value;
};

struct DvqInfo {
  DvqItemInfo* pAddress;
  WORD wFirstNum;
  DvqItemInfo* pFirst;
  WORD wTrayNum;
  DvqItemInfo* pTray;
  WORD wSecondNum;
  DvqItemInfo* pSecond;
};

// A user-defined paper of the caller (0.1 mm).
struct DvqUserPaper {
  WORD wPaperId;
  WORD wWidth;
  WORD wLength;
};
static_assert(sizeof(DvqUserPaper) == 6);

// ---- Library binding -----------------------------------------------------------

// Binds the library path of the calling thread's next operation (at most 259
// characters): 1, or 0 for null or a longer path.
INT DEVARO_StubInit(LPCSTR path);
// Binds LoadLibraryExA, FreeLibrary and GetProcAddress of "KERNEL32" once per
// process: 1 when bound; on failure all three are cleared and 0 is answered.
INT startupStub(void);

HANDLE DEVARO_OpenDevice(LPCSTR openName1, LPCSTR openName2, DWORD reserved);
INT DEVARO_SetAttribute(HANDLE device, LPCSTR name, LPVOID value);
INT DEVARO_SelectDevice(HANDLE device, HWND owner, LPCSTR portName, LPCSTR modelName, LPCSTR selection);
INT DEVARO_GetValueBoolean(HANDLE device, LPCSTR name, DWORD index, DWORD* result);
INT DEVARO_GetValueInteger(HANDLE device, LPCSTR name, DWORD index, LONG* result);
INT DEVARO_GetValueUInteger(HANDLE device, LPCSTR name, DWORD index, DWORD* result);
// `buffer` holds DVQ_VALUE_CHARS bytes.
INT DEVARO_GetValueString(HANDLE device, LPCSTR name, DWORD index, LPSTR buffer);
INT DEVARO_CloseDevice(HANDLE device);

// ---- Queries -----------------------------------------------------------------

// 1 with a new `DvqInfo` in *info; 0 on any failure (nothing returned,
// everything freed). `userPapers` holds `userPaperNum` rows (may be 0).
INT DvqCtl_GetInfo(HWND owner, CdddHandle* cddd, LPCWSTR portName, LPCWSTR modelName, LPCWSTR printerName,
                   INT userPaperNum, const DvqUserPaper* userPapers, DvqInfo** info);
// The printer's network address into `address` (DVQ_VALUE_CHARS characters),
// trying `tryAddress` first when given: 1, or 0.
INT DvqCtl_GetDeviceIPAddress(HWND owner, CdddHandle* cddd, LPCWSTR portName, LPCWSTR modelName,
                              LPCWSTR printerName, LPCWSTR tryAddress, LPWSTR address);
// Frees a `DvqInfo` with its lists and strings: 0 for null, else 1.
INT DvqCtl_DelInfo(DvqInfo* info);

// ---- Display helpers ---------------------------------------------------------------

// Opens the printer's web page "http://<address>/" with the shell: 1 when
// started.
INT uiDvqDsp_DispEWSWindow(MsgInfo* msg);
// With *index 0 and every output null: *index = 20, 1. With *index 1..20:
// that user paper's identifier, width, length and name (a pointer into the
// printer data) from the printer data: 1, or 0 when a read fails.
INT uiDvqDsp_GetUserDefSizeData(INT* index, LPVOID printerData, WORD* paperId, WORD* width, WORD* length,
                                LPCWSTR* name);
// The paper-size, orientation and paper-type settings of a bin: 1, or 0 for
// a bin without tray settings.
INT uiDvqDsp_GetTraySettingFuncId(WORD bin, WORD* paperSize, WORD* orientation, WORD* paperType);
// The name setting of a user-named paper type (13..17): 1, else 0.
INT uiDvqDsp_GetPaperTypeNameFuncId(WORD paperType, WORD* setting);
// 1 when the zero-ended list names a setting a configuration query may
// change, else 0.
INT uiDvqDsp_SearchChangedId(const WORD* ids);

// Draws one line of an owner-drawn tray list (the text callback of the tray
// lists' draw function): the tray's name from `x`, then at 78 dialog units
// the paper set for the tray (orientation icon, size and orientation) or, for
// the manual feed and automatic selection, the paper type, and at 135 dialog
// units the tray's paper type; each text shortened with an ellipsis to its
// column. `index` 0 for a list box, 1 for a combo box. 1 when drawn, 0 when
// the line's text cannot be had.
INT uiDvqDsp_OwnerDrawTrayLcbx(MsgInfo* msg, const ControlTbl* row, DRAWITEMSTRUCT* draw, INT index, INT x,
                               INT y);

// The draw callback of the tray lists: the line through uiLbCbDrawItem with
// uiDvqDsp_OwnerDrawTrayLcbx as its text function.
INT uiDvqDsp_PaperTrayLcbxCustomDisp(MsgInfo* msg, DRAWITEMSTRUCT* item, const ControlTbl* row,
                                     const LbCbParam* param, INT index);

// ---- Tables ------------------------------------------------------------------------

struct ConfigUserDefSizeRow {
  WORD wPaperId;
  WORD wWidthId;
  WORD wLengthId;
  WORD wNameId;
};
static_assert(sizeof(ConfigUserDefSizeRow) == 8);
extern const ConfigUserDefSizeRow ConfigUserDefSize[DVQ_USERDEF_PAPERS];

struct ConfigNamingRow {
  WORD wPaperType;
  WORD wNameId;
};
static_assert(sizeof(ConfigNamingRow) == 4);
extern const ConfigNamingRow ConfigNaming[5];

// The tray lists' parameters: normal mode with constraint markers, drawn by
// uiDvqDsp_PaperTrayLcbxCustomDisp (paper tray list, paper source, cover,
// transparency-sheet and cover-insert trays).
extern const LbCbParam LbCbPapTrayLst;
extern const LbCbParam LbCbPprSource;
extern const LbCbParam LbCbCovBin;
extern const LbCbParam LbCbOhpBin;
extern const LbCbParam LbCbCovIBin;
