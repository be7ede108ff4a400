/*
 * Drives the Graphics page and its colour, balance and profile tabs from tables that tie a control
 * to its settings, a control kind and, where needed, a function of its own. A message enters
 * through a dialog procedure and goes to the dispatcher with the dialog's number. Many row
 * functions first choose which of the row's settings is current and then call the common function,
 * so that order has to stay. The profile combos and the density grid do their own work instead.
 * The stored settings are the shared state, and the profile combos write their selection back into
 * them on a display update.
 */
#include "page_graphics.h"

#include <cstring>
#include <string>

#include "colour/cil.h"
#include "constraint/cnst_msg.h"
#include "ctl_edit.h"
#include "ctl_lbcb.h"
#include "ctl_simple.h"
#include "defaults/cdm_defaults.h"
#include "dlg_cover.h"
#include "plat/controls.h"
#include "plat/prsht.h"
#include "settings/ddm_access.h"
#include "ui_bmp.h"
#include "ui_com.h"
#include "ui_ctltbl.h"
#include "ui_engine.h"
#include "ui_sheet.h"
#include "ui_tabdef.h"
#include "ui_text.h"
#include "ui_update.h"

namespace {

// Settings.
constexpr WORD kColourMode = 0x10E, kDepth = 0x10F, kIcmMode = 0x125, kIntent = 0x17, kIcmParam = 0x186,
               kNoSetting = 0x9029, kObjectType = 0x110, kPerObject = 0x522, kBalanceOn = 0x523,
               kTonerColour = 0x187, kGuaranteeOption = 0x1008, kMonitorOn = 0x517, kImageOn = 0x518,
               kImageDefault = 0x519, kMonitorPath = 0x728, kImagePath = 0x729, kProfileType = 0x11E,
               kResetWithDepth = 0xE, kFollowDepth = 0x15E;
// Two values of the depth setting: with the first the guarantee note may show, and with the second
// in force before Default, setting 0xE is reset as well.
constexpr DWORD kDepthGuarantee = 513, kDepthResetsE = 1032;
// Controls.
constexpr INT kGuaranteeNote = 1092, kBalanceCheck = 1227, kGrid = 2607, kMonitorCombo = 1081,
              kImageCombo = 1082;
// Strings.
constexpr UINT IDS_CAPTION = 265, IDS_NO_PROFILE = 79, IDS_DEFAULT_PROFILE = 80, IDS_PROFILE_OPEN = 381,
               IDS_PROFILE_UNUSABLE = 388, IDS_GUARANTEE = 463, IDS_SETUP_CAPTION = 76;
// The ANSI form of a profile path the header check is given.
constexpr INT kProfilePathBytes = 128;
// Characters of a stored profile path (with its terminator).
constexpr DWORD kProfilePathChars = 129;

// The tables below store the address of this constant, so it has to live as long as they do.
const WORD kKeepEnabled = UI_SUBID_KEEP_ENABLED;

// The order inside a list is part of its meaning, since row functions pass an index into it to
// uiTabSetDspPos. In the lightness list objects 0, 1 and 2 take 0x113, 0x114 and 0x115, and the
// last entry, 0x112, serves when adjustment per object is off. The low, middle and high lists are
// indexed by the toner colour 0 to 3.
#define DSP(name, ...) const DspInfo name[] = {__VA_ARGS__};
DSP(kDspColourMode, {kColourMode, 3})
DSP(kDspDepth, {kDepth, 3})
DSP(kDspIcmMode, {kIcmMode, 3})
DSP(kDspIcmParam, {kNoSetting, 3}, {kIntent, 3}, {kIcmParam, 3})
DSP(kDspAutoColour, {0x509, 3})
DSP(kDspDummy, {0x900F, 3})
DSP(kDspIcmHelp, {kIcmMode, 3}, {kIntent, 3}, {kIcmParam, 3})
DSP(kDspEngine, {0x123, 3})
DSP(kDspPerObject, {kPerObject, 3})
DSP(kDspObjectType, {kObjectType, 3})
DSP(kDspLightness, {0x113, 3}, {0x114, 3}, {0x115, 3}, {0x112, 3})
DSP(kDspChroma, {0x117, 3}, {0x118, 3}, {0x119, 3}, {0x116, 3})
DSP(kDspContrast, {0x11B, 3}, {0x11C, 3}, {0x11D, 3}, {0x11A, 3})
DSP(kDspBalanceOn, {kBalanceOn, 3})
DSP(kDspToner, {kTonerColour, 3})
DSP(kDspLow, {0x191, 3}, {0x188, 3}, {0x18B, 3}, {0x18E, 3})
DSP(kDspMiddle, {0x192, 3}, {0x189, 3}, {0x18C, 3}, {0x18F, 3})
DSP(kDspHigh, {0x193, 3}, {0x18A, 3}, {0x18D, 3}, {0x190, 3})
DSP(kDspProfileType, {kProfileType, 3})
DSP(kDspWhitePoint, {0x11F, 3})
DSP(kDspGamma, {0x120, 3})
DSP(kDspMonitorOn, {kMonitorOn, 3})
DSP(kDspImageOn, {kImageOn, 3})
DSP(kDspMonitor, {kMonitorOn, 3}, {kMonitorPath, 3})
DSP(kDspImage, {kImageOn, 3}, {kImageDefault, 3}, {kImagePath, 3})
#undef DSP

// Edits: signed numbers of 4 characters (adjustment) or 2 characters with
// the item conversion (balance).
EditNum kPlain{0, 0};
EditNum kConverted{0, 1};
constexpr DWORD kCheckAll = UI_EDITCHK_KILLACTIVE | UI_EDITCHK_KILLFOCUS | UI_EDITCHK_OK;
EditInfo kAdjustEdit{UI_EDIT_NUMERIC | UI_EDIT_SIGNED, 4, nullptr, &kPlain, kCheckAll};
EditInfo* kAdjustEditTbl[] = {&kAdjustEdit};
EditInfo kBalanceEdit{UI_EDIT_NUMERIC | UI_EDIT_SIGNED, 2, nullptr, &kConverted, kCheckAll};
EditInfo* kBalanceEditTbl[] = {&kBalanceEdit};

const ScrollTbl kScroll{1, 20};
const SpinTbl kSpin{0, 0};
const SpinTbl kBalanceSpin{1, 0x30523};
const StaticTextParam kConstText{UI_STATIC_CONSTONLY, 0};
const StaticTextParam kItemName{UI_STATIC_ITEMNAME, 0};
const StaticTextParam kGuaranteeText{UI_STATIC_RESSTR, (LONG)IDS_GUARANTEE};
const IconParam kEngineIcon{1, 0, 0};
// 1224 is the matching list on the Graphics page, whose help the second and third help rows show.
const HelpTextParam kHelpOfList{1224};
const INT kPerObjectIds[] = {1311, 1317};
// The buttons of a group have a row each but share one group record, so a button added to the
// group needs both an id here and a row.
const RadioTbl kPerObjectGroup{2, kPerObjectIds};
const INT kProfileTypeIds[] = {1190, 1191, 1192};
const RadioTbl kProfileTypeGroup{3, kProfileTypeIds};

// The colour setup sheet opened at one of its pages.
const BtnMakeTabSheet kSetupAtColour{DialogGrpSetup, 3, 506, 0, 0, (INT)IDS_SETUP_CAPTION, 0};
const BtnMakeTabSheet kSetupAtBalance{DialogGrpSetup, 3, 512, 0, 0, (INT)IDS_SETUP_CAPTION, 0};
const BtnMakeTabSheet kSetupAtProfile{DialogGrpSetup, 3, 507, 0, 0, (INT)IDS_SETUP_CAPTION, 0};
const ButtonParam kColourBtn{UI_BTN_SHEET, &kSetupAtColour, 0, 0};
const ButtonParam kBalanceBtn{UI_BTN_SHEET, &kSetupAtBalance, 0, 0};
const ButtonParam kProfileBtn{UI_BTN_SHEET, &kSetupAtProfile, 0, 0};
const ButtonParam kMonitorFileBtn{UI_BTN_OPENFILE, &BtnOpenFileTblProDirMoni, 0, 0};
const ButtonParam kImageFileBtn{UI_BTN_OPENFILE, &BtnOpenFileTblProDirImag, 0, 0};

#define ROW UI_CTLROW
#define NODSP UI_NODSP
constexpr INT N = UI_ID_NONE;

}  // namespace

// The check function stores the accepted path and its flags itself. The image table below has the
// same values except for its check function and path setting, so a change to the dialog's texts or
// sizes belongs in both.
const BtnOpenFileTbl BtnOpenFileTblProDirMoni = {467,
                                                 468,
                                                 1,
                                                 kProfilePathBytes,
                                                 kProfilePathBytes,
                                                 kProfilePathBytes,
                                                 380,
                                                 0,
                                                 0,
                                                 0,
                                                 470,
                                                 0,
                                                 0,
                                                 386,
                                                 -1,
                                                 469,
                                                 uiDspPro_CheckFileNameMonitor,
                                                 0,
                                                 0,
                                                 kMonitorPath,
                                                 0,
                                                 0,
                                                 nullptr,
                                                 nullptr};
const BtnOpenFileTbl BtnOpenFileTblProDirImag = {467,
                                                 468,
                                                 1,
                                                 kProfilePathBytes,
                                                 kProfilePathBytes,
                                                 kProfilePathBytes,
                                                 380,
                                                 0,
                                                 0,
                                                 0,
                                                 470,
                                                 0,
                                                 0,
                                                 386,
                                                 -1,
                                                 469,
                                                 uiDspPro_CheckFileNameImage,
                                                 0,
                                                 0,
                                                 kImagePath,
                                                 0,
                                                 0,
                                                 nullptr,
                                                 nullptr};

// Control ids are unique within one dialog only: 1094 is a dummy here and the lightness edit in
// the tables further down. The help row's parameter is itself a table of rows, from which
// uiGrpHelpText picks one. The last row has no control and is there for its function.
const ControlTbl UiIdTblGraphicsColor[UI_GRAPHICS_COLOR_ROWS] = {
    ROW(1079, kDspColourMode, UI_CTL_COMBOBOX, nullptr, &LbCbNormalBitmap, 1075, 9048, nullptr),
    ROW(1080, kDspDepth, UI_CTL_COMBOBOX, nullptr, &LbCbNormalBitmap, 1077, 9049, nullptr),
    ROW(1093, kDspIcmMode, UI_CTL_COMBOBOX, nullptr, &LbCbNormalBitmap, 1082, 9050, nullptr),
    ROW(1224, kDspIcmParam, UI_CTL_LISTBOX, uiGrpParamListCng, &LbCbNormalBitmap, 1084, 9051, nullptr),
    ROW(1353, kDspAutoColour, UI_CTL_CHECKBOX, nullptr, nullptr, 1353, 9052, nullptr),
    ROW(1094, kDspDummy, UI_CTL_DUMMY, nullptr, nullptr, N, N, nullptr),
    ROW(1086, kDspIcmHelp, UI_CTL_HELPTEXT, uiGrpHelpText, UiIdTblGraphicsHelpText, N, N, nullptr),
    ROW(1225, kDspEngine, UI_CTL_LISTBOX, nullptr, &LbCbNormalBitmap, 1170, 9053, nullptr),
    ROW(1536, kDspEngine, UI_CTL_ICON, nullptr, &kEngineIcon, N, N, &kKeepEnabled),
    ROW(1087, NODSP, UI_CTL_BUTTON, nullptr, &kColourBtn, N, N, &kKeepEnabled),
    ROW(1091, NODSP, UI_CTL_BUTTON, nullptr, &kBalanceBtn, N, N, &kKeepEnabled),
    ROW(1088, NODSP, UI_CTL_BUTTON, nullptr, &kProfileBtn, N, N, &kKeepEnabled),
    ROW(1285, NODSP, UI_CTL_DUMMY, uiBitmap, nullptr, N, N, nullptr),
    ROW(kGuaranteeNote, NODSP, UI_CTL_STATICTEXT, uiDspGrpGuaranteeHelp, &kGuaranteeText, N, N, nullptr),
    ROW(1090, NODSP, UI_CTL_BUTTON, uiDspGrp_Default, &UiBtnParamDefault, N, N, nullptr),
    ROW(N, NODSP, 0, uiShowWindowPhonebookButton, nullptr, N, N, nullptr),
};

// Indexed by the position uiGrpHelpText computes, which is also the index into the settings of
// kDspIcmHelp, so both must keep the same order. The rows differ in their parameter alone: none
// for modes 1 and 4, the help of the list for modes 3 and 2.
const ControlTbl UiIdTblGraphicsHelpText[UI_GRAPHICS_HELP_ROWS] = {
    ROW(1086, kDspIcmHelp, UI_CTL_HELPTEXT, nullptr, nullptr, N, N, nullptr),
    ROW(1086, kDspIcmHelp, UI_CTL_HELPTEXT, nullptr, &kHelpOfList, N, N, nullptr),
    ROW(1086, kDspIcmHelp, UI_CTL_HELPTEXT, nullptr, &kHelpOfList, N, N, nullptr),
};

// The edit, spin, scroll bar and texts of one quantity share a settings list and a row function,
// so they move to another object's setting together. A control added with a different list would
// show another object's value.
const ControlTbl UiIdTblGrpMono[UI_GRAPHICS_MONO_ROWS] = {
    ROW(1080, kDspDepth, UI_CTL_COMBOBOX, nullptr, &LbCbNormalBitmap, 1077, 9054, nullptr),
    ROW(1311, kDspPerObject, UI_CTL_RADIO, nullptr, &kPerObjectGroup, N, N, nullptr),
    ROW(1317, kDspPerObject, UI_CTL_RADIO, nullptr, &kPerObjectGroup, N, N, nullptr),
    ROW(1098, kDspObjectType, UI_CTL_LISTBOX, nullptr, &LbCbNormalBitmap, 3560, 9055, nullptr),
    ROW(1094, kDspLightness, UI_CTL_EDIT, uiHVC_ChangeDspInfoPos, kAdjustEditTbl, 1173, 9056, nullptr),
    ROW(1103, kDspContrast, UI_CTL_EDIT, uiHVC_ChangeDspInfoPos, kAdjustEditTbl, 1107, 9057, nullptr),
    ROW(3563, kDspLightness, UI_CTL_SPIN, uiHVC_ChangeDspInfoPos, &kSpin, N, N, nullptr),
    ROW(3562, kDspContrast, UI_CTL_SPIN, uiHVC_ChangeDspInfoPos, &kSpin, N, N, nullptr),
    ROW(1097, kDspLightness, UI_CTL_SCROLL, uiHVC_ChangeDspInfoPos, &kScroll, N, N, nullptr),
    ROW(1104, kDspContrast, UI_CTL_SCROLL, uiHVC_ChangeDspInfoPos, &kScroll, N, N, nullptr),
    ROW(1147, kDspLightness, UI_CTL_STATICTEXT, uiHVC_ChangeDspInfoPos, &kConstText, N, N, nullptr),
    ROW(1146, kDspLightness, UI_CTL_STATICTEXT, uiHVC_ChangeDspInfoPos, &kConstText, N, N, nullptr),
    ROW(1151, kDspContrast, UI_CTL_STATICTEXT, uiHVC_ChangeDspInfoPos, &kConstText, N, N, nullptr),
    ROW(1150, kDspContrast, UI_CTL_STATICTEXT, uiHVC_ChangeDspInfoPos, &kConstText, N, N, nullptr),
    ROW(1282, NODSP, UI_CTL_DUMMY, uiBitmap, nullptr, N, N, &kKeepEnabled),
    ROW(1110, NODSP, UI_CTL_DUMMY, uiBitmap, nullptr, N, N, &kKeepEnabled),
    ROW(1111, NODSP, UI_CTL_DUMMY, uiBitmap, nullptr, N, N, &kKeepEnabled),
};

// Built like the mono table, with the chroma controls added and without the depth combo. All three
// quantities follow the object chosen in list 1098.
const ControlTbl UiIdTblColor[UI_COLOR_ROWS] = {
    ROW(1311, kDspPerObject, UI_CTL_RADIO, nullptr, &kPerObjectGroup, N, N, nullptr),
    ROW(1317, kDspPerObject, UI_CTL_RADIO, nullptr, &kPerObjectGroup, N, N, nullptr),
    ROW(1098, kDspObjectType, UI_CTL_LISTBOX, nullptr, &LbCbNormalBitmap, 3530, 9002, nullptr),
    ROW(1094, kDspLightness, UI_CTL_EDIT, uiHVC_ChangeDspInfoPos, kAdjustEditTbl, 1173, 9003, nullptr),
    ROW(1099, kDspChroma, UI_CTL_EDIT, uiHVC_ChangeDspInfoPos, kAdjustEditTbl, 1106, 9004, nullptr),
    ROW(1103, kDspContrast, UI_CTL_EDIT, uiHVC_ChangeDspInfoPos, kAdjustEditTbl, 1107, 9005, nullptr),
    ROW(3531, kDspLightness, UI_CTL_SPIN, uiHVC_ChangeDspInfoPos, &kSpin, N, N, nullptr),
    ROW(3533, kDspChroma, UI_CTL_SPIN, uiHVC_ChangeDspInfoPos, &kSpin, N, N, nullptr),
    ROW(3532, kDspContrast, UI_CTL_SPIN, uiHVC_ChangeDspInfoPos, &kSpin, N, N, nullptr),
    ROW(1097, kDspLightness, UI_CTL_SCROLL, uiHVC_ChangeDspInfoPos, &kScroll, N, N, nullptr),
    ROW(1101, kDspChroma, UI_CTL_SCROLL, uiHVC_ChangeDspInfoPos, &kScroll, N, N, nullptr),
    ROW(1104, kDspContrast, UI_CTL_SCROLL, uiHVC_ChangeDspInfoPos, &kScroll, N, N, nullptr),
    ROW(1147, kDspLightness, UI_CTL_STATICTEXT, uiHVC_ChangeDspInfoPos, &kConstText, N, N, nullptr),
    ROW(1146, kDspLightness, UI_CTL_STATICTEXT, uiHVC_ChangeDspInfoPos, &kConstText, N, N, nullptr),
    ROW(1149, kDspChroma, UI_CTL_STATICTEXT, uiHVC_ChangeDspInfoPos, &kConstText, N, N, nullptr),
    ROW(1148, kDspChroma, UI_CTL_STATICTEXT, uiHVC_ChangeDspInfoPos, &kConstText, N, N, nullptr),
    ROW(1151, kDspContrast, UI_CTL_STATICTEXT, uiHVC_ChangeDspInfoPos, &kConstText, N, N, nullptr),
    ROW(1150, kDspContrast, UI_CTL_STATICTEXT, uiHVC_ChangeDspInfoPos, &kConstText, N, N, nullptr),
    ROW(1282, NODSP, UI_CTL_DUMMY, uiBitmap, nullptr, N, N, &kKeepEnabled),
};

// An edit and its spin share one list of four settings, one for each toner colour. The grid needs
// its row here because gridProc finds it by control id; without it the control would fall back to
// its own painting.
const ControlTbl UiIdTblClrBlnc[UI_CLRBLNC_ROWS] = {
    ROW(kBalanceCheck, kDspBalanceOn, UI_CTL_CHECKBOX, nullptr, nullptr, 1227, 9000, nullptr),
    ROW(1228, kDspToner, UI_CTL_LISTBOX, nullptr, &LbCbNormalBitmap, 2606, 9001, nullptr),
    ROW(2600, kDspLow, UI_CTL_EDIT, uiDspClb_ChangeDspInfoPos, kBalanceEditTbl, N, N, nullptr),
    ROW(2601, kDspMiddle, UI_CTL_EDIT, uiDspClb_ChangeDspInfoPos, kBalanceEditTbl, N, N, nullptr),
    ROW(2602, kDspHigh, UI_CTL_EDIT, uiDspClb_ChangeDspInfoPos, kBalanceEditTbl, N, N, nullptr),
    ROW(2603, kDspLow, UI_CTL_SPIN, uiDspClb_ChangeDspInfoPos, &kBalanceSpin, N, N, nullptr),
    ROW(2604, kDspMiddle, UI_CTL_SPIN, uiDspClb_ChangeDspInfoPos, &kBalanceSpin, N, N, nullptr),
    ROW(2605, kDspHigh, UI_CTL_SPIN, uiDspClb_ChangeDspInfoPos, &kBalanceSpin, N, N, nullptr),
    ROW(kGrid, NODSP, 3, uiDspClb_Bitmap, nullptr, N, N, &kKeepEnabled),
    ROW(1260, kDspToner, UI_CTL_STATICTEXT, nullptr, &kItemName, N, N, nullptr),
    ROW(1261, kDspToner, UI_CTL_STATICTEXT, nullptr, &kItemName, N, N, nullptr),
    ROW(1262, kDspToner, UI_CTL_STATICTEXT, nullptr, &kItemName, N, N, nullptr),
};

// The combo rows name the on flag first because showFirstSetting takes entry 0 to decide how the
// control is shown. The path and default entries after it are not used for that.
const ControlTbl UiIdTblProfile[UI_PROFILE_ROWS] = {
    ROW(1190, kDspProfileType, UI_CTL_RADIO, nullptr, &kProfileTypeGroup, N, N, nullptr),
    ROW(1191, kDspProfileType, UI_CTL_RADIO, nullptr, &kProfileTypeGroup, N, N, nullptr),
    ROW(1192, kDspProfileType, UI_CTL_RADIO, nullptr, &kProfileTypeGroup, N, N, nullptr),
    ROW(1196, kDspWhitePoint, UI_CTL_COMBOBOX, nullptr, &LbCbNormal, 1193, 9136, nullptr),
    ROW(1195, kDspGamma, UI_CTL_COMBOBOX, nullptr, &LbCbNormal, 1194, 9137, nullptr),
    ROW(1000, kDspMonitorOn, UI_CTL_BUTTON, nullptr, &kMonitorFileBtn, N, N, nullptr),
    ROW(1001, kDspImageOn, UI_CTL_BUTTON, nullptr, &kImageFileBtn, N, N, nullptr),
    ROW(kMonitorCombo, kDspMonitor, UI_CTL_COMBOBOX, uiDspPro_MonitorCombo, &LbCbNormal, N, N, nullptr),
    ROW(kImageCombo, kDspImage, UI_CTL_COMBOBOX, uiDspPro_ImageCombo, &LbCbNormal, N, N, nullptr),
    ROW(1076, kDspMonitorOn, UI_CTL_STATICTEXT, uiDspPro_Text, &kConstText, N, N, nullptr),
    ROW(1078, kDspImageOn, UI_CTL_STATICTEXT, uiDspPro_Text, &kConstText, N, N, nullptr),
    ROW(1090, kDspProfileType, UI_CTL_BUTTON, uiDspPro_Default, &UiBtnParamDefault, N, N, nullptr),
    ROW(N, NODSP, 0, nullptr, nullptr, N, N, nullptr),
    ROW(N, NODSP, 0, nullptr, nullptr, N, N, nullptr),
};

#undef ROW
#undef NODSP

// One bit for each of seven steps, with each level one byte above the last: level 0 uses bits 0 to
// 6, level 1 bits 8 to 14 and level 2 bits 16 to 22.
const DWORD dwRangeToDEVMODE[3][7] = {{0x1, 0x2, 0x4, 0x8, 0x10, 0x20, 0x40},
                                      {0x100, 0x200, 0x400, 0x800, 0x1000, 0x2000, 0x4000},
                                      {0x10000, 0x20000, 0x40000, 0x80000, 0x100000, 0x200000, 0x400000}};
// The control that marks the place of each step's cell, in the same step order as the bits above.
// The ids run downwards, so step 0 of level 0 is 1242 and step 6 is 1236.
const INT iRangeToBitmapID[3][7] = {{1242, 1241, 1240, 1239, 1238, 1237, 1236},
                                    {1249, 1248, 1247, 1246, 1245, 1244, 1243},
                                    {1256, 1255, 1254, 1253, 1252, 1251, 1250}};
// Indexed by level + 3 * colour. Colour 2 at level 1 gives index 7, setting 0x18C, which is also
// entry 2 of kDspMiddle; the grid and the edits agree only while both orders match.
const WORD wIDtable[12] = {0x191, 0x192, 0x193, 0x188, 0x189, 0x18A,
                           0x18B, 0x18C, 0x18D, 0x18E, 0x18F, 0x190};
// Same index as wIDtable. The values are COLORREFs with blue in the high byte, so 0xFFFF00 at
// index 4 is cyan and 0x00FFFF at index 10 is yellow.
const DWORD dwColorToDensity[12] = {0x787878, 0x464646, 0x000000, 0xF9F9A4, 0xFFFF00, 0xCDCD30,
                                    0xF9A4F9, 0xFF00FF, 0xCD1ECD, 0xA4F9F9, 0x00FFFF, 0x30CDCD};

// ---- Dialog procedures ------------------------------------------------------------------

namespace {

// Activation of the page or a display update.
bool isDisplay(UINT message, LPARAM lParam) {
  return message == UI_MSG_UPDATE || uiIsNotify(message, lParam, (UINT)PSN_SETACTIVE);
}

// ddm_SetValue reports success as 0, which is turned into true here. The size is given in bytes
// and the text by the address of its pointer. Callers pass an empty text to clear a stored path.
bool writeText(const MsgInfo* msg, WORD id, LPCWSTR text) {
  return msg && msg->pDevmode &&
         ddm_SetValue(id, msg->pDevmode, msg->pPrinterData, DDMT_STRING, kProfilePathChars * sizeof(WCHAR),
                      &text) == 0;
}
// A string setting is read as a pointer held in an integer. The text is copied, so the caller may
// write the same setting afterwards and still use the result. The ok flag tells a failed read from
// a setting that is merely empty.
std::u16string readText(const MsgInfo* msg, WORD id, bool* ok) {
  DWORD_PTR v = 0;
  *ok = uiMsg_ReadValue(msg, id, &v);
  return *ok && v ? std::u16string(reinterpret_cast<LPCWSTR>(v)) : std::u16string();
}

// The file-name part of a path: after its last '\' (or ':'); empty when the
// path ends there.
std::u16string fileNamePart(const std::u16string& path) {
  // A forward slash cuts as well. "C:\icm\a.icm" gives "a.icm", a bare "a.icm" stays whole and
  // "C:\icm\" gives an empty name.
  const size_t cut = path.find_last_of(u"\\:/");
  return cut == std::u16string::npos ? path : path.substr(cut + 1);
}

std::u16string loadString(HWND dialog, UINT id, INT chars) {
  std::u16string s((size_t)chars + 1, u'\0');
  // LoadStringW counts the terminator in the buffer size, hence the extra character, but leaves it
  // out of its result. A missing string returns 0 and ends up empty; a longer one is cut to the
  // given number of characters.
  const INT n = LoadStringW(uiGetDlgHInst(dialog), id, s.data(), chars + 1);
  s.resize(n > 0 ? (size_t)n : 0);
  return s;
}

// Shows the row's first setting and applies that setting's function-level
// action: 1, or 0 when the action cannot be read.
INT showFirstSetting(MsgInfo* msg, const ControlTbl* row) {
  HWND dialog = uiGetDlgHWnd(msg);
  uiTabSetDspPos(dialog, row, 0);
  WORD action = 0;
  // A row without settings counts as a failure too. Callers turn this 0 into their own error
  // result 1.
  if (!row->pDspInfo || !uiTabGetFuncConstAction(dialog, row->pDspInfo[0].wDdmId, &action, nullptr)) return 0;
  // The action has the last word on the control's state, but the page's general enable state is
  // passed along with it.
  local_UpdateDisplyByConstAction(GetDlgItem(dialog, row->iResId), row, uiGetEnable(msg), action);
  return 1;
}

}  // namespace

// This page is dispatched as a root window, while the three procedures after it belong to child
// tabs.
INT_PTR CALLBACK uiDlgGraphics(HWND w, UINT m, WPARAM wp, LPARAM lp) {
  return uiMsg_Dispatch(w, m, wp, lp, 2, UI_WND_ROOT);
}
INT_PTR CALLBACK uiDlgLCC_Color(HWND w, UINT m, WPARAM wp, LPARAM lp) {
  return uiMsg_Dispatch(w, m, wp, lp, 11, UI_WND_CHILDTAB);
}
// gridProc builds its message record with the same 26 and UI_WND_CHILDTAB, so these values must
// change together.
INT_PTR CALLBACK uiDlgBalance(HWND w, UINT m, WPARAM wp, LPARAM lp) {
  return uiMsg_Dispatch(w, m, wp, lp, 26, UI_WND_CHILDTAB);
}
INT_PTR CALLBACK uiDlgICCProfile(HWND w, UINT m, WPARAM wp, LPARAM lp) {
  return uiMsg_Dispatch(w, m, wp, lp, 27, UI_WND_CHILDTAB);
}

// ---- Colour matching mode -----------------------------------------------------------------

INT uiGrpParamListCng(MsgInfo* msg, UINT message, WPARAM wParam, LPARAM lParam, const ControlTbl* row,
                      LPVOID param) {
  // The position is needed before the common function fills the list, and it is worked out again
  // at each display because the matching mode may have changed since. If the mode cannot be read,
  // the position stays as it was.
  if (isDisplay(message, lParam) && row) {
    DWORD_PTR mode = 0;
    if (uiMsg_ReadValue(msg, kIcmMode, &mode)) {
      // Entries: the empty one, the intent, the 0x186 choice.
      const INT pos = mode == 2 ? 2 : mode == 3 ? 1 : 0;
      // Mode 3 gives position 1, the intent 0x17, and mode 2 gives position 2, setting 0x186.
      // Other modes land on the placeholder 0x9029 at position 0.
      uiTabSetDspPos(uiGetDlgHWnd(msg), row, pos);
    }
  }
  return uiCallCommonFunc(msg, message, wParam, lParam, row, param);
}

INT uiGrpHelpText(MsgInfo* msg, UINT message, WPARAM wParam, LPARAM lParam, const ControlTbl* row,
                  LPVOID param) {
  // Unlike the list above, this acts on all messages and not just on display, since the row handed
  // to the common function has to be exchanged each time.
  if (!row) return uiCallCommonFunc(msg, message, wParam, lParam, row, param);
  INT modePos = 0;
  DWORD_PTR mode = 0;
  // The search is a test that the row knows the matching mode at all; the position it finds is not
  // needed. Without it, or without a readable mode, the row is handled unchanged.
  if (!uiSerchDispInfoNum(row, kIcmMode, &modePos) || !uiMsg_ReadValue(msg, kIcmMode, &mode))
    return uiCallCommonFunc(msg, message, wParam, lParam, row, param);
  INT pos = -1;
  if (mode == 1 || mode == 4)
    pos = 0;
  else if (mode == 2)
    pos = 2;
  else if (mode == 3)
    pos = 1;
  // A mode outside 1 to 4 leaves the help control alone, whereas the list falls back to its first
  // position.
  if (pos < 0) return 0;
  if (!uiTabSetDspPos(uiGetDlgHWnd(msg), row, pos))
    return uiCallCommonFunc(msg, message, wParam, lParam, row, param);
  // The substitute row brings its own parameter. Passing on the original one would hand over the
  // table of rows instead of a help parameter.
  const ControlTbl* helpRow = &UiIdTblGraphicsHelpText[pos];
  return uiCallCommonFunc(msg, message, wParam, lParam, helpRow, helpRow->lpParam);
}

// ---- Guarantee note and Default -------------------------------------------------------------

INT uiDspGrpGuaranteeHelp(MsgInfo* msg, UINT message, WPARAM wParam, LPARAM lParam, const ControlTbl* row,
                          LPVOID param) {
  // The common function goes first and its result is kept, so a setting that cannot be read below
  // costs only the show or hide step.
  const INT result = uiCallCommonFunc(msg, message, wParam, lParam, row, param);
  if (!isDisplay(message, lParam) || !row) return result;
  DWORD_PTR option = 0, mode = 0, depth = 0;
  if (!uiMsg_ReadValue(msg, kGuaranteeOption, &option) || !uiMsg_ReadValue(msg, kColourMode, &mode) ||
      !uiMsg_ReadValue(msg, kDepth, &depth))
    return result;
  // All three conditions must hold: option 0, colour mode 3 and depth 513. With depth 1032, for
  // example, the note is hidden.
  const bool show = option == 0 && mode == 3 && depth == kDepthGuarantee;
  ShowWindow(GetDlgItem(uiGetDlgHWnd(msg), row->iResId), show ? SW_SHOW : SW_HIDE);
  return result;
}

INT uiDspGrp_Default(MsgInfo* msg, UINT message, WPARAM wParam, LPARAM lParam, const ControlTbl* row,
                     LPVOID param) {
  if (message != WM_COMMAND) return uiCallCommonFunc(msg, message, wParam, lParam, row, param);
  DWORD_PTR before = 0;
  // The depth has to be read before the common function runs, because that is where the defaults
  // are put in and the old value is lost. If it cannot be read, nothing is reset.
  if (!uiMsg_ReadValue(msg, kDepth, &before)) return 1;
  const INT result = uiCallCommonFunc(msg, message, wParam, lParam, row, param);
  // The settings below are touched only after a control result of 1; with any other result the
  // common function's answer is passed back.
  if (uiMsgInf_GetCtrRet(msg) != 1) return result;
  // The print quality is derived from the depth and resolution, so it is set after those have
  // received their defaults.
  uiCom_SetPrtQltyByDpthAndRsltn(msg, kDepth);
  HWND dialog = uiGetDlgHWnd(msg);
  CdddHandle* cddd = uiGetFileInfo(msg);
  // This tests the depth from before the reset. A change from 1032 also puts setting 0xE back to
  // its default and tells the user so.
  if (before == kDepthResetsE) {
    cdmSetDefaultData(cddd, msg->pDevmode, kResetWithDepth, msg->pPrinterData);
    CnstSettings settings{cddd, msg->pDevmode, msg->pPrinterData};
    LPWSTR text = nullptr;
    if (cnsMkMsg_MakeConfirm40(&text, uiGetDlgHInst(dialog), &settings, kResetWithDepth) && text)
      uiMsgWindow(dialog, (INT)IDS_CAPTION, nullptr, MB_OK | MB_ICONINFORMATION, UIMSG_USE_TEXT, text);
    // The message text is allocated for the caller and freed here, even when the message could not
    // be completed and was not shown.
    if (text) GlobalFree(text);
  }
  DWORD_PTR now = 0, def = 0;
  WORD type = 0;
  DWORD size = 0;
  // Read again because the value from before the reset says nothing about where the depth ended
  // up.
  if (!uiMsg_ReadValue(msg, kDepth, &now)) return 1;
  if (cdmGetDefaultData(cddd, kDepth, &def, &type, &size) == 1) {
    // 0x15E goes back to its default only if the depth really arrived at its own default; a depth
    // that ended elsewhere leaves it untouched.
    if (now == def) cdmSetDefaultData(cddd, msg->pDevmode, kFollowDepth, msg->pPrinterData);
    // The fetched default is released with the type it came with, and only when fetching
    // succeeded.
    cdmDmIdDefaultDataFree(kDepth, def, type);
  }
  return result;
}

// ---- Adjustment per object and colour balance ---------------------------------------------

INT uiHVC_ChangeDspInfoPos(MsgInfo* msg, UINT message, WPARAM wParam, LPARAM lParam, const ControlTbl* row,
                           LPVOID param) {
  if (isDisplay(message, lParam) && row && row->dwDspInfoNum > 0) {
    DWORD_PTR perObject = 0, object = 0;
    // A failed read returns 1 without calling the common function, so the control is not redrawn
    // for a setting that may be the wrong one.
    if (!uiMsg_ReadValue(msg, kPerObject, &perObject) || !uiMsg_ReadValue(msg, kObjectType, &object))
      return 1;
    // With adjustment per object on, object 1 selects entry 1, which is 0x114 for lightness. With
    // it off, the last entry, 0x112, is used whatever the object. An object number beyond the list
    // leaves the position alone.
    if (object < row->dwDspInfoNum)
      uiTabSetDspPos(uiGetDlgHWnd(msg), row, perObject ? (INT)object : (INT)row->dwDspInfoNum - 1);
  }
  return uiCallCommonFunc(msg, message, wParam, lParam, row, param);
}

INT uiDspClb_ChangeDspInfoPos(MsgInfo* msg, UINT message, WPARAM wParam, LPARAM lParam, const ControlTbl* row,
                              LPVOID param) {
  if (isDisplay(message, lParam) && row) {
    DWORD_PTR on = 0, colour = 0;
    if (!uiMsg_ReadValue(msg, kBalanceOn, &on) || !uiMsg_ReadValue(msg, kTonerColour, &colour)) return 1;
    // The colour serves as an index into the row's settings below, so a value past the end changes
    // nothing and the row keeps its former position.
    if (colour < row->dwDspInfoNum) {
      HWND dialog = uiGetDlgHWnd(msg);
      uiTabSetDspPos(dialog, row, (INT)colour);
      WORD action = 0;
      // The density setting takes over the action of the toner colour setting, so a restriction on
      // choosing a colour also reaches its numbers. This has to precede the common function, which
      // runs next for the same row.
      if (uiTabGetFuncConstAction(dialog, kTonerColour, &action, nullptr))
        uiTabSetFuncConstAction(dialog, row->pDspInfo[colour].wDdmId, action);
    }
  }
  return uiCallCommonFunc(msg, message, wParam, lParam, row, param);
}

// Turns a stored density into the number of cells to fill. For level 1 the value 0x400 is the
// third bit of its row and gives 3. The lowest matching bit decides, so 0x500 gives 1. A value
// without a bit of this level, or a level outside 0 to 2, gives 0.
INT uiClb_RangeCount(INT level, DWORD value) {
  if (level < 0 || level > 2) return 0;
  for (INT i = 0; i < 7; ++i)
    if (dwRangeToDEVMODE[level][i] & value) return i + 1;
  return 0;
}

namespace {

void fill(HDC dc, const RECT& r, COLORREF colour) {
  HBRUSH brush = CreateSolidBrush(colour);
  FillRect(dc, &r, brush);
  DeleteObject(brush);
}

}  // namespace

namespace {

// The grid paints itself: its window procedure is replaced by one that
// draws the cells whenever the control is painted, so that nothing the
// control draws of its own covers them.
constexpr WPARAM kGridPaint = 0x47524944;

LRESULT CALLBACK gridProc(HWND grid, UINT message, WPARAM wParam, LPARAM lParam) {
  // The control's user data holds the procedure that was replaced, so nothing else may use that
  // slot.
  auto old = reinterpret_cast<WNDPROC>(GetWindowLongPtrW(grid, GWLP_USERDATA));
  if (message == WM_PAINT) {
    HWND dialog = GetParent(grid);
    // The paint message reaches the control directly and not through the dispatcher, so the record
    // the row function expects is built here from the parent dialog.
    MsgInfo msg{};
    const ControlTbl* row = nullptr;
    for (const ControlTbl& r : UiIdTblClrBlnc)
      if (r.iResId == GetDlgCtrlID(grid)) row = &r;
    if (row && uiInitMsgInfo(&msg, dialog, GetParent(dialog), 26, WM_PAINT, UI_WND_CHILDTAB) &&
        uiDspClb_Bitmap(&msg, WM_PAINT, kGridPaint, 0, row, nullptr) == 0)
      return 0;
  }
  // The old procedure is put back before it handles this last message, so the window does not end
  // its life subclassed.
  if (message == WM_NCDESTROY && old) SetWindowLongPtrW(grid, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(old));
  return old ? CallWindowProcW(old, grid, message, wParam, lParam)
             : DefWindowProcW(grid, message, wParam, lParam);
}

void subclassGrid(HWND grid) {
  // Calling this repeatedly is harmless. Without the comparison a second call would store gridProc
  // as its own predecessor, and forwarding a message would then recurse without end.
  if (!grid || GetWindowLongPtrW(grid, GWLP_WNDPROC) == reinterpret_cast<LONG_PTR>(gridProc)) return;
  const LONG_PTR old = SetWindowLongPtrW(grid, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(gridProc));
  SetWindowLongPtrW(grid, GWLP_USERDATA, old);
}

}  // namespace

// Draws the grid both from its own WM_PAINT and straight away on a display update. Returns 0 when
// it has drawn or has nothing to do, and 1 when the control, the device context or a setting is
// not available.
INT uiDspClb_Bitmap(MsgInfo* msg, UINT message, WPARAM wParam, LPARAM lParam, const ControlTbl* row, LPVOID) {
  if (!row) return 0;
  HWND dialog = uiGetDlgHWnd(msg);
  HWND grid = GetDlgItem(dialog, row->iResId);
  // At WM_INITDIALOG this is all that happens, as the test further down returns before any
  // drawing.
  if (message == WM_INITDIALOG) subclassGrid(grid);
  // The page's own painting: the grid paints itself after it.
  if (message == WM_PAINT && wParam != kGridPaint) return 0;
  if (message != WM_PAINT && !isDisplay(message, lParam)) return 0;
  if (!grid) return 1;
  subclassGrid(grid);
  const bool enabled = uiGetEnable(msg) != 0;
  DWORD_PTR on = 0, colour = 0;
  HWND check = GetDlgItem(dialog, kBalanceCheck);
  // With the balance check box missing or disabled the settings are not read, the flag stays 0 and
  // the grid is drawn with white cells.
  if (check && IsWindowEnabled(check)) {
    if (!uiMsg_ReadValue(msg, kBalanceOn, &on) || !uiMsg_ReadValue(msg, kTonerColour, &colour)) return 1;
  }
  // The limit of 4 also guards the tables, which hold 3 levels times 4 colours, 12 entries. A
  // larger colour would index past their end.
  const bool coloured = on != 0 && enabled && colour < 4;

  PAINTSTRUCT ps{};
  // BeginPaint also validates the update region; without it Windows would keep sending WM_PAINT.
  // It is meant for that message alone, so a display update uses GetDC, and the release at the end
  // makes the same distinction.
  HDC dc = message == WM_PAINT ? BeginPaint(grid, &ps) : GetDC(grid);
  if (!dc) return 1;
  RECT client{};
  GetClientRect(grid, &client);
  HDC memory = CreateCompatibleDC(dc);
  // Created from the window's context, because a new memory context holds a monochrome bitmap and
  // a bitmap made compatible with it would have no colours. Drawing off screen and copying once
  // avoids flicker.
  HBITMAP bitmap = CreateCompatibleBitmap(dc, client.right, client.bottom);
  HGDIOBJ old = SelectObject(memory, bitmap);
  // Black over the whole area and white one pixel further in leaves a thin frame; the cells below
  // are drawn the same way.
  fill(memory, client, RGB(0, 0, 0));
  RECT inner{client.left + 1, client.top + 1, client.right - 1, client.bottom - 1};
  fill(memory, inner, RGB(255, 255, 255));
  INT result = 0;
  for (INT level = 0; level < 3 && result == 0; ++level) {
    INT filled = 0;
    if (coloured) {
      DWORD_PTR value = 0;
      // A density that cannot be read ends the loop with result 1. The copy to the screen is then
      // skipped, while the objects are still released below.
      if (!uiMsg_ReadValue(msg, wIDtable[level + 3 * colour], &value)) {
        result = 1;
        break;
      }
      filled = uiClb_RangeCount(level, (DWORD)value);
    }
    // Level 2 of colour 1 gives index 5, 0xCDCD30. The index is formed only when coloured is true,
    // which keeps it in range.
    const COLORREF cellColour =
        coloured ? (COLORREF)dwColorToDensity[level + 3 * colour] : RGB(255, 255, 255);
    for (INT i = 0; i < 7; ++i) {
      // The cell controls supply nothing but their rectangles, so the dialog template decides the
      // layout. A cell missing from the template is passed over.
      HWND cell = GetDlgItem(dialog, iRangeToBitmapID[level][i]);
      if (!cell) continue;
      RECT r{};
      GetWindowRect(cell, &r);
      // The window rectangle is in screen coordinates, and the drawing needs those of the grid.
      // The 2 stands for the two corner points that make up a RECT.
      MapWindowPoints(nullptr, grid, reinterpret_cast<POINT*>(&r), 2);
      fill(memory, r, RGB(0, 0, 0));
      RECT in{r.left + 1, r.top + 1, r.right - 1, r.bottom - 1};
      // Cells are filled from step 0 upwards: a count of 3 colours cells 0, 1 and 2 and leaves the
      // other four white.
      fill(memory, in, i < filled ? cellColour : RGB(255, 255, 255));
    }
  }
  if (result == 0) BitBlt(dc, 0, 0, client.right, client.bottom, memory, 0, 0, SRCCOPY);
  // The bitmap has to be taken out of the memory context before it is deleted, since GDI does not
  // properly delete an object that is still selected.
  SelectObject(memory, old);
  DeleteObject(bitmap);
  DeleteDC(memory);
  if (message == WM_PAINT)
    EndPaint(grid, &ps);
  else
    ReleaseDC(grid, dc);
  return result;
}

// ---- ICC profiles -----------------------------------------------------------------------

INT local_CheckICCProfile(HWND owner, LPCWSTR path) {
  // Returns 1 for a usable profile. Otherwise the user has already seen a message when 0 comes
  // back, so callers show none of their own.
  LPSTR ansi = nullptr;
  INT length = 0;
  // Starting from an error means that a null path, a failed conversion and a path that is too long
  // all reach the general message without the check being run.
  LONG check = CIL_ERR_PARAM;
  // A path whose ANSI form the check cannot be given whole is refused: a
  // cut path would name another file.
  if (path && uiComWideCharToMultiByte(path, &ansi, &length) && ansi && length <= kProfilePathBytes)
    check = cil_Check_ICC_Prof(ansi);
  // The converted text belongs to this function and is freed on both outcomes, also when it was
  // too long to be checked.
  if (ansi) GlobalFree(ansi);
  if (check == 0) return 1;
  if (check == CIL_ERR_OPEN) {
    // The open error is the one case in which the path is added under the text, on a line of its
    // own.
    const std::u16string text = loadString(owner, IDS_PROFILE_OPEN, 256) + u"\n" + (path ? path : u"");
    uiMsgWindow(owner, (INT)IDS_CAPTION, nullptr, MB_OK | MB_ICONWARNING, UIMSG_USE_TEXT, text.c_str());
  } else {
    uiMsgWindow(owner, (INT)IDS_CAPTION, nullptr, MB_OK | MB_ICONWARNING, (INT)IDS_PROFILE_UNUSABLE, nullptr);
  }
  return 0;
}

namespace {

// Marks the stored settings for the display update that follows the file
// dialog.
void changed(MsgInfo* msg, std::initializer_list<WORD> ids) {
  // Both steps are needed together: the ids say what changed, and the flag asks for the update in
  // which the combos pick up the new file.
  uiAddChangedId(msg, ids.begin(), (INT)ids.size());
  uiSetUpDateFlag(msg, 1);
}

}  // namespace

INT uiDspPro_CheckFileNameMonitor(MsgInfo* msg, LPCWSTR path, WORD, WORD) {
  // The check comes before any write, so a refused file leaves the earlier path and flags in
  // place.
  if (!msg || !path || !local_CheckICCProfile(uiGetDlgHWnd(msg), path)) return 0;
  if (!uiMsg_WriteValue(msg, kMonitorOn, 1) || !writeText(msg, kMonitorPath, path)) return 0;
  changed(msg, {kMonitorOn, kMonitorPath});
  return 1;
}

INT uiDspPro_CheckFileNameImage(MsgInfo* msg, LPCWSTR path, WORD, WORD) {
  if (!msg || !path || !local_CheckICCProfile(uiGetDlgHWnd(msg), path)) return 0;
  // The default flag has to be cleared along with setting the on flag, because the combo shows the
  // file's own item only for on = 1 and default = 0.
  if (!uiMsg_WriteValue(msg, kImageOn, 1) || !uiMsg_WriteValue(msg, kImageDefault, 0) ||
      !writeText(msg, kImagePath, path))
    return 0;
  changed(msg, {kImageOn, kImageDefault, kImagePath});
  return 1;
}

namespace {

LRESULT combo(HWND dialog, INT id, UINT message, WPARAM wParam = 0, LPARAM lParam = 0) {
  return SendDlgItemMessageW(dialog, id, message, wParam, lParam);
}
// Puts the file name of the path as item `index` (replacing one there), or
// removes an item there when the path has none.
void setFileItem(HWND dialog, INT id, INT index, const std::u16string& path) {
  // A count above the index means that a file item is already there. It is removed first, so a new
  // path replaces it and does not add a second one. The index is 1 for the monitor and 2 for the
  // image, after the fixed items.
  if (combo(dialog, id, CB_GETCOUNT) > index) combo(dialog, id, CB_DELETESTRING, (WPARAM)index);
  const std::u16string name = fileNamePart(path);
  // A path that ends in a separator has no name to show and so gets no item.
  if (!path.empty() && !name.empty()) combo(dialog, id, CB_INSERTSTRING, (WPARAM)index, (LPARAM)name.c_str());
}

}  // namespace

// Item 0 stands for no profile and item 1 for the stored file. The function runs at creation, on
// display and on a change of its own selection; at the end the selection decides the on flag.
INT uiDspPro_MonitorCombo(MsgInfo* msg, UINT message, WPARAM wParam, LPARAM lParam, const ControlTbl* row,
                          LPVOID) {
  if (!msg || !row) return 0;
  HWND dialog = uiGetDlgHWnd(msg);
  const bool init = message == WM_INITDIALOG;
  const bool display = isDisplay(message, lParam);
  const bool own =
      message == WM_COMMAND && LOWORD(wParam) == (WORD)row->iResId && HIWORD(wParam) == CBN_SELCHANGE;
  if (!init && !display && !own) return 0;
  if (init) {
    combo(dialog, row->iResId, CB_RESETCONTENT);
    // This item must be added before the file, which setFileItem inserts at index 1.
    const std::u16string none = loadString(dialog, IDS_NO_PROFILE, 256);
    combo(dialog, row->iResId, CB_ADDSTRING, 0, (LPARAM)none.c_str());
    combo(dialog, row->iResId, CB_SETCURSEL, 0);
  }
  DWORD_PTR on = 0;
  bool ok = false;
  const std::u16string path = readText(msg, kMonitorPath, &ok);
  if (!ok || !uiMsg_ReadValue(msg, kMonitorOn, &on)) return 1;
  setFileItem(dialog, row->iResId, 1, path);
  if (init) {
    // A stored file may have been moved or damaged since, so it is checked once when the page is
    // created. If it fails, path and flag are cleared and the item removed. An empty path takes
    // the same branch without a message, as the check is then not called.
    if (path.empty() || !local_CheckICCProfile(dialog, path.c_str())) {
      if (!writeText(msg, kMonitorPath, u"") || !uiMsg_WriteValue(msg, kMonitorOn, 0)) return 1;
      if (combo(dialog, row->iResId, CB_GETCOUNT) > 1) combo(dialog, row->iResId, CB_DELETESTRING, 1);
      combo(dialog, row->iResId, CB_SETCURSEL, 0);
    } else if (on) {
      combo(dialog, row->iResId, CB_SETCURSEL, 1);
    }
  }
  // The file item has just been replaced, and the file dialog may have stored a new path, so a
  // stored flag of 1 selects it again. Without this, the write below would take the flag from an
  // outdated selection.
  if (display && on == 1 && combo(dialog, row->iResId, CB_GETCOUNT) > 1)
    combo(dialog, row->iResId, CB_SETCURSEL, 1);
  LRESULT sel = combo(dialog, row->iResId, CB_GETCURSEL);
  // CB_GETCURSEL gives -1 when nothing is selected, which counts as no profile.
  if (sel < 0) sel = 0;
  if (!uiMsg_WriteValue(msg, kMonitorOn, sel != 0 ? 1 : 0)) return 1;
  combo(dialog, row->iResId, CB_SETCURSEL, (WPARAM)sel);
  if (display && !showFirstSetting(msg, row)) return 1;
  return 0;
}

// Like the monitor combo but with two fixed items: 0 is the default profile, 1 is no profile and 2
// is the stored file. Two flags are needed to tell the three apart.
INT uiDspPro_ImageCombo(MsgInfo* msg, UINT message, WPARAM wParam, LPARAM lParam, const ControlTbl* row,
                        LPVOID) {
  if (!msg || !row) return 0;
  HWND dialog = uiGetDlgHWnd(msg);
  const bool init = message == WM_INITDIALOG;
  const bool display = isDisplay(message, lParam);
  const bool own =
      message == WM_COMMAND && LOWORD(wParam) == (WORD)row->iResId && HIWORD(wParam) == CBN_SELCHANGE;
  if (!init && !display && !own) return 0;
  DWORD_PTR on = 0, byDefault = 0;
  if (!uiMsg_ReadValue(msg, kImageOn, &on) || !uiMsg_ReadValue(msg, kImageDefault, &byDefault)) return 1;
  if (init) {
    combo(dialog, row->iResId, CB_RESETCONTENT);
    const std::u16string def = loadString(dialog, IDS_DEFAULT_PROFILE, 256);
    const std::u16string none = loadString(dialog, IDS_NO_PROFILE, 256);
    combo(dialog, row->iResId, CB_ADDSTRING, 0, (LPARAM)def.c_str());
    combo(dialog, row->iResId, CB_ADDSTRING, 0, (LPARAM)none.c_str());
    // This is a first choice between the fixed items; a stored file that passes the check moves
    // the selection to item 2 further down.
    combo(dialog, row->iResId, CB_SETCURSEL, on || byDefault ? 0 : 1);
  }
  bool ok = false;
  const std::u16string path = readText(msg, kImagePath, &ok);
  if (!ok) return 1;
  setFileItem(dialog, row->iResId, 2, path);
  // Worked out after the item was inserted, as the count has to include it. A path without a file
  // name therefore never selects item 2.
  const bool ownFile = on == 1 && byDefault == 0 && combo(dialog, row->iResId, CB_GETCOUNT) > 2;
  // An empty path is normal here and leaves the selection between default and none, whereas the
  // monitor combo clears its settings in that case.
  if (init && !path.empty()) {
    if (!local_CheckICCProfile(dialog, path.c_str())) {
      if (!writeText(msg, kImagePath, u"")) return 1;
      if (combo(dialog, row->iResId, CB_GETCOUNT) > 2) combo(dialog, row->iResId, CB_DELETESTRING, 2);
      // A stored file that fails the check gives way to the default profile, not to no profile.
      combo(dialog, row->iResId, CB_SETCURSEL, 0);
    } else if (ownFile) {
      combo(dialog, row->iResId, CB_SETCURSEL, 2);
    }
  }
  if (display && ownFile) combo(dialog, row->iResId, CB_SETCURSEL, 2);
  LRESULT sel = combo(dialog, row->iResId, CB_GETCURSEL);
  if (sel < 0) sel = 0;
  // Item 0 writes on = 1 and default = 1, item 1 writes 0 and 0, and item 2 writes 1 and 0. The
  // last pair is the one ownFile tests for, so the file is selected again at the next display.
  const DWORD useImage = sel == 1 ? 0 : 1, useDefault = sel == 0 ? 1 : 0;
  if (!uiMsg_WriteValue(msg, kImageOn, useImage) || !uiMsg_WriteValue(msg, kImageDefault, useDefault))
    return 1;
  if (display && !showFirstSetting(msg, row)) return 1;
  return 0;
}

// The file-name labels do not go through the common function; they just follow the action of their
// on flag, which is the only setting in their rows.
INT uiDspPro_Text(MsgInfo* msg, UINT message, WPARAM, LPARAM lParam, const ControlTbl* row, LPVOID) {
  if (!isDisplay(message, lParam) || !row) return 0;
  return showFirstSetting(msg, row) ? 0 : 1;
}

INT uiDspPro_Default(MsgInfo* msg, UINT message, WPARAM wParam, LPARAM lParam, const ControlTbl* row,
                     LPVOID param) {
  const INT result = uiCallCommonFunc(msg, message, wParam, lParam, row, param);
  if (message != WM_COMMAND) return result;
  HWND dialog = uiGetDlgHWnd(msg);
  // On a display update the combos write their selection into the flags, so an old selection left
  // here would undo the reset. CB_SETCURSEL sends no CBN_SELCHANGE, so the flags themselves are
  // not written at this point.
  combo(dialog, kMonitorCombo, CB_SETCURSEL, 0);
  combo(dialog, kImageCombo, CB_SETCURSEL, 0);
  return result;
}
