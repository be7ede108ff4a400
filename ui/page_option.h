// The Option page of the printer sheet (dialog 6): installed options, the
// paper configuration of up to 15 trays, user names of paper types and the
// printer's network address, with a button that asks the printer itself.
//
// - The option list (1046) shows 37 option settings; the combo (3742) the one
//   selected there.
// - The tray list (1739, setting 0x2010) selects the first tray that is
//   neither disabled nor hidden when the page is activated; the three combos
//   show that tray's paper size, orientation and paper type (the custom size
//   275 is offered only when the tray holds it), and the name edit (1752) the
//   user name of a user-named paper type.
// - The device query button (1749) asks the printer through the device-
//   configuration library: the address and the query items are stored, the
//   options through the page engine so that dependent settings follow; the
//   tray-module count 0x1426 only when the duplex/large-capacity option 0x101A
//   came back set, a count below 2 or above the option's item count + 1
//   replaced by its default. A failed query changes nothing.
// - A change of a setting the query depends on clears the stored address.
#pragma once
#include "plat/win.h"
#include "ui_records.h"

#define OPT_SELECTED_TRAY 0x2010
#define OPT_NETWORK_ADDRESS 0x2011
#define OPT_LARGE_OPTION 0x101A
#define OPT_TRAY_MODULES 0x1426
#define OPT_TRAY_LIST 1739
#define OPT_ADDRESS_EDIT 1750
#define OPT_QUERY_BUTTON 1749

extern const ControlTbl UiIdTblOption[13];
extern EditStr EditStrPaperKindName;
extern EditStr EditStrNetworkAddress;

INT uiOptConfigListShowChange(MsgInfo*, UINT, WPARAM, LPARAM, const ControlTbl*, LPVOID);
INT uiOptTraySettingList(MsgInfo*, UINT, WPARAM, LPARAM, const ControlTbl*, LPVOID);
INT uiOptSelChange(MsgInfo*, UINT, WPARAM, LPARAM, const ControlTbl*, LPVOID);
INT uiOptPaperKindNameEditChange(MsgInfo*, UINT, WPARAM, LPARAM, const ControlTbl*, LPVOID);
INT uiOptBtnGetInfoByDVQ(MsgInfo*, UINT, WPARAM, LPARAM, const ControlTbl*, LPVOID);
INT uiOptDispNetworkAddress(MsgInfo*, UINT, WPARAM, LPARAM, const ControlTbl*, LPVOID);
