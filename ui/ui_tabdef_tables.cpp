/*
 * Ties the dialog numbers to static records that describe the property sheet pages and their child
 * dialogs, and holds the dialog procedures of eight of them. The records are chained by address: a
 * window info points to a control record and, for a page, to a page record, which lists the window
 * infos of its children. The page lists and the number table at the end are the entry points into
 * this chain. A procedure passes its messages with a fixed dialog number to `uiMsg_Dispatch`, so
 * the number in a procedure, in its window info and in the table position must agree.
 */
#include <cstring>

#include "dlg_cover.h"
#include "dlg_fontsubst.h"
#include "dlg_fullscale.h"
#include "dlg_header.h"
#include "dlg_margin.h"
#include "dlg_printtype.h"
#include "dlg_small.h"
#include "dlg_userpaper.h"
#include "dlg_usersel.h"
#include "page_detail.h"
#include "page_graphics.h"
#include "page_init.h"
#include "page_option.h"
#include "page_output.h"
#include "page_paper.h"
#include "page_stamp.h"
#include "ui_about.h"
#include "ui_com.h"
#include "ui_engine.h"
#include "ui_tabdef.h"

namespace {

// ---- Control records of the dialogs --------------------------------------------
// Help contexts and dim-out lists; the rows and help pairs come with each
// page's code.

const INT uiDimOutEditStamp[] = {1374, 1400, 1401, 1402, 1403, 1404, 1385, 1367, 1386,
                                 1387, 1365, 1479, 1480, 1481, 1482, 1483, 1490, -3};
// Each dim-out list ends in -3. The control records take a bare pointer to the list, with no
// length beside it, so a new id belongs before the -3.
const INT kDimOutMono[] = {3561, -3};
const INT kDimOut2[] = {1575, -3};
const INT kDimOut3[] = {1314, 1068, 1315, 1317, 1318, 1069, 1071, 1073, 869, -3};
const INT kDimOut4[] = {6000, 6001, 6002, 6003, 6004, 6005, 6006, 6007, 6008, 6009, 6010, -3};
const INT kDimOut6[] = {1050, 3740, 1748, -3};
const INT kDimOut11[] = {1147, 1149, 1151, 1146, 1150, 1148, -3};
// A list with the end mark alone names no control, yet the record still gets a non-null pointer,
// unlike records that hold nullptr here.
const INT kDimOut13[] = {-3};
const INT kDimOut14[] = {1200, -3};
const INT kDimOut15[] = {1335, 1339, -3};
const INT kDimOut16[] = {1519, -3};
const INT kDimOut17[] = {1363, 1364, -3};
const INT kDimOut20[] = {1522, 1523, -3};
const INT kDimOut24[] = {1320, -3};
const INT kDimOut25[] = {1396, 1609, 1612, 1610, 1611, 1613, -3};
const INT kDimOut27[] = {-3};
const INT kDimOut28[] = {1652, 1659, 1665, 1680, 1675, 1685, -3};

// The digits in a record's name are its dialog number. The count after each table must match that
// table: where it is a plain number, as the 6 of `gInfo3`, it has to be changed by hand when rows
// are added or removed.
ControlInfo gInfo0{UiIdTblPaper, UI_PAPER_ROWS, 9999, nullptr, nullptr, 0};
ControlInfo gInfo1{UiIdTblOutput, UI_OUTPUT_ROWS, 9999, nullptr, nullptr, 0};
ControlInfo gInfo2{UiIdTblGraphicsColor, UI_GRAPHICS_COLOR_ROWS, 9999, nullptr, kDimOut2, 0};
ControlInfo gInfo3{UiIdTblFont, 6, 3080, nullptr, kDimOut3, 0};
ControlInfo gInfo4{UiIdTblFax, 12, 9999, nullptr, kDimOut4, 0};
ControlInfo gInfo5{UiIdTblInit, UI_INIT_ROWS, 9999, nullptr, nullptr, 0};
ControlInfo gInfo6{UiIdTblOption, 13, 9999, nullptr, kDimOut6, 0};
ControlInfo gInfo8{UiIdTblVersion, 3, 9999, UiHelpIdsVersion, nullptr, 0};
ControlInfo gInfo10{UiIdTblOhpSheet, 6, 1550, nullptr, nullptr, 0};
ControlInfo gInfo11{UiIdTblColor, UI_COLOR_ROWS, 8888, nullptr, kDimOut11, 0};
ControlInfo gInfo13{UiIdTblDetail, 14, 9999, nullptr, kDimOut13, 0};
ControlInfo gInfo14{UiIdTblMargin, 16, 1630, nullptr, kDimOut14, 0};
// No table and a count of 0 go together; a count above 0 here would describe rows behind a null
// pointer.
ControlInfo gInfo15{nullptr, 0, 1430, nullptr, kDimOut15, 0};
ControlInfo gInfo16{UiIdTblPosterBookle, UI_POSTER_BOOKLET_ROWS, 1730, nullptr, kDimOut16, 0};
ControlInfo gInfo17{UiIdTblStamp, UI_STAMP_ROWS, 9999, nullptr, kDimOut17, 0};
// Records 18 and 19 share one table and one dim-out list, as do 40 and 41 further down with their
// own table and this same list. A change to `uiDimOutEditStamp` therefore reaches four dialogs.
ControlInfo gInfo18{UiIdTblEditStamp, UI_EDITSTAMP_ROWS, 7250, nullptr, uiDimOutEditStamp, 0};
ControlInfo gInfo19{UiIdTblEditStamp, UI_EDITSTAMP_ROWS, 7250, nullptr, uiDimOutEditStamp, 0};
ControlInfo gInfo20{UiIdTblMixStaple, 14, 1990, nullptr, kDimOut20, 0};
ControlInfo gInfo21{UiIdTblCoverSheet, 6, 91030, nullptr, nullptr, 0};
ControlInfo gInfo22{UiIdTblSecurityPrint, UI_SECURITY_ROWS, 90080, nullptr, nullptr, 0};
ControlInfo gInfo23{UiIdTblFntSbst, 5, 4150, nullptr, nullptr, 0};
ControlInfo gInfo24{UiIdTblUsrDfnPpr, UI_USRDFN_ROWS, 4270, nullptr, kDimOut24, 0};
ControlInfo gInfo25{UiIdTblHeaderPrint, UI_HEADER_ROWS, 9260, nullptr, kDimOut25, 0};
ControlInfo gInfo26{UiIdTblClrBlnc, UI_CLRBLNC_ROWS, 8888, nullptr, nullptr, 0};
ControlInfo gInfo27{UiIdTblProfile, UI_PROFILE_ROWS, 8888, nullptr, kDimOut27, 0};
ControlInfo gInfo28{UiIdTblFullScalePrinting, UI_FULLSCALE_ROWS, 9060, nullptr, kDimOut28, 0};
ControlInfo gInfo29{UiIdTblPrintPosition, UI_PRINTPOS_ROWS, 8040, nullptr, nullptr, 0};
ControlInfo gInfo30{UiIdTblUad, UI_UAD_ROWS, 92030, nullptr, nullptr, 0};
ControlInfo gInfo31{UiIdTblUed, UI_UED_ROWS, 93100, nullptr, nullptr, 0};
ControlInfo gInfo32{UiIdTblCoverInsert, 14, 1295, nullptr, nullptr, 0};
ControlInfo gInfo33{UiIdTblFoldPaper, 7, 94070, nullptr, nullptr, 0};
ControlInfo gInfo34{UiIdTblPrintArea, 4, 95050, nullptr, nullptr, 0};
ControlInfo gInfo35{UiIdTblManualTray, 3, 96050, nullptr, nullptr, 0};
ControlInfo gInfo36{UiIdTblPapAPS, 1, 97030, nullptr, nullptr, 0};
ControlInfo gInfo37{UiIdTblSamplePrint, UI_SAMPLE_ROWS, 90150, nullptr, nullptr, 0};
ControlInfo gInfo38{UiIdTblDelayPrint, UI_DELAY_ROWS, 90160, nullptr, nullptr, 0};
ControlInfo gInfo39{UiIdTblQuendlePrint, UI_QUENDLE_ROWS, 90170, nullptr, nullptr, 0};
ControlInfo gInfo40{UiIdTblEditBitmap, UI_EDITBITMAP_ROWS, 17120, nullptr, uiDimOutEditStamp, 0};
ControlInfo gInfo41{UiIdTblEditBitmap, UI_EDITBITMAP_ROWS, 17120, nullptr, uiDimOutEditStamp, 0};
ControlInfo gInfo42{UiIdTblAccountMode, UI_ACCOUNT_ROWS, 21120, nullptr, nullptr, 0};
ControlInfo gInfo43{UiIdTblAccountModeUser, UI_ACCOUNT_USER_ROWS, 21120, nullptr, nullptr, 0};
ControlInfo gInfoMono{UiIdTblGrpMono, UI_GRAPHICS_MONO_ROWS, 9999, nullptr, kDimOutMono, 0};

// ---- Window infos ---------------------------------------------------------------

template <size_t N>
constexpr DWORD countOf(WndInfo* const (&)[N]) {
  // The parameter is a reference to an array, so the length is part of its type and a plain
  // pointer does not compile. `kChild0` gives 10, and the count in the page record follows when a
  // child is added.
  return N;
}

// The definitions run from child window infos to child lists, then page records, then page window
// infos, because each step takes the address of the one before. The null third member marks a
// dialog that has no page record.
WndInfo gWnd3{3, &gInfo3, nullptr};
WndInfo gWnd8{8, &gInfo8, nullptr};
WndInfo gWnd10{10, &gInfo10, nullptr};
WndInfo gWnd11{11, &gInfo11, nullptr};
WndInfo gWnd14{14, &gInfo14, nullptr};
WndInfo gWnd15{15, &gInfo15, nullptr};
WndInfo gWnd16{16, &gInfo16, nullptr};
WndInfo gWnd18{18, &gInfo18, nullptr};
WndInfo gWnd19{19, &gInfo19, nullptr};
WndInfo gWnd20{20, &gInfo20, nullptr};
WndInfo gWnd21{21, &gInfo21, nullptr};
WndInfo gWnd22{22, &gInfo22, nullptr};
WndInfo gWnd23{23, &gInfo23, nullptr};
WndInfo gWnd24{24, &gInfo24, nullptr};
WndInfo gWnd25{25, &gInfo25, nullptr};
WndInfo gWnd26{26, &gInfo26, nullptr};
WndInfo gWnd27{27, &gInfo27, nullptr};
WndInfo gWnd28{28, &gInfo28, nullptr};
WndInfo gWnd29{29, &gInfo29, nullptr};
WndInfo gWnd30{30, &gInfo30, nullptr};
WndInfo gWnd31{31, &gInfo31, nullptr};
WndInfo gWnd32{32, &gInfo32, nullptr};
WndInfo gWnd33{33, &gInfo33, nullptr};
WndInfo gWnd34{34, &gInfo34, nullptr};
WndInfo gWnd35{35, &gInfo35, nullptr};
WndInfo gWnd36{36, &gInfo36, nullptr};
WndInfo gWnd37{37, &gInfo37, nullptr};
WndInfo gWnd38{38, &gInfo38, nullptr};
WndInfo gWnd39{39, &gInfo39, nullptr};
WndInfo gWnd40{40, &gInfo40, nullptr};
WndInfo gWnd41{41, &gInfo41, nullptr};
WndInfo gWnd42{42, &gInfo42, nullptr};
WndInfo gWnd43{43, &gInfo43, nullptr};

// The order here is the order of the children in a flattened sheet list. For the colour document
// sheet that makes 5 pages + 10 + 11 + 3 + 5 + 2 children = 36 entries.
WndInfo* const kChild0[] = {&gWnd15, &gWnd16, &gWnd28, &gWnd29, &gWnd30,
                            &gWnd31, &gWnd22, &gWnd37, &gWnd39, &gWnd38};
// Dialogs 28 and 29 are the same objects as in `kChild0`, not copies, so whichever entry a search
// finds, it ends at the same window info and control record.
WndInfo* const kChild1[] = {&gWnd10, &gWnd20, &gWnd21, &gWnd32, &gWnd33, &gWnd14,
                            &gWnd29, &gWnd28, &gWnd34, &gWnd36, &gWnd35};
WndInfo* const kChild2[] = {&gWnd11, &gWnd26, &gWnd27};
WndInfo* const kChild17[] = {&gWnd18, &gWnd19, &gWnd25, &gWnd40, &gWnd41};
WndInfo* const kChild13[] = {&gWnd3, &gWnd8};
// With the two printer pages these four children make the 6 entries of the printer sheet, since
// `gSheet6` has none.
WndInfo* const kChild5[] = {&gWnd23, &gWnd24, &gWnd42, &gWnd43};

// The third member repeats the dialog number of the window info that points to this record. The
// child list and its count are given as a pair from the same array, or as nullptr and 0.
TabSheet gSheet0{520, uiDlgPaper, 0, -3, 0, kChild0, countOf(kChild0), 0};
TabSheet gSheet1{521, uiDlgOutput, 1, -3, 0, kChild1, countOf(kChild1), 0};
TabSheet gSheet2{505, uiDlgGraphics, 2, -3, 0, kChild2, countOf(kChild2), 0};
TabSheet gSheet4{517, uiDlgFax, 4, -3, 0, nullptr, 0, 0};
TabSheet gSheet5{501, uiDlgInit, 5, -3, 0, kChild5, countOf(kChild5), 0};
TabSheet gSheet6{503, uiDlgOption, 6, -3, 0, nullptr, 0, 0};
TabSheet gSheet13{504, uiDlgDetail, 13, -3, 0, kChild13, countOf(kChild13), 0};
TabSheet gSheet17{524, uiDlgStamp, 17, -3, 0x901E, kChild17, countOf(kChild17), 0};
// Shares the procedure and dialog number 2 with `gSheet2` but has no children, so a sheet using it
// is 3 entries shorter: 36 - 3 = 33.
TabSheet gSheetMono{IDD_GRAPHICS_MONO, uiDlgGraphics, 2, -3, 0, nullptr, 0, 0};

// Page window infos have to follow the page records whose addresses they take.
WndInfo gWnd0{0, &gInfo0, &gSheet0};
WndInfo gWnd1{1, &gInfo1, &gSheet1};
WndInfo gWnd2{2, &gInfo2, &gSheet2};
WndInfo gWnd4{4, &gInfo4, &gSheet4};
WndInfo gWnd5{5, &gInfo5, &gSheet5};
WndInfo gWnd6{6, &gInfo6, &gSheet6};
WndInfo gWnd13{13, &gInfo13, &gSheet13};
WndInfo gWnd17{17, &gInfo17, &gSheet17};

}  // namespace

// Carries number 2 like the colour page but is not in `uiWndInfoByDlgNo`, where slot 2 is `gWnd2`.
// Code that needs this page must use the object by name or find it in a sheet's own list.
WndInfo uiWndInfoGraphicsMono{2, &gInfoMono, &gSheetMono};

// The position is the dialog number, so the null entries at 7, 9 and 12 must stay to keep later
// numbers in place, and a reader has to test for null. The four rows of 11 fill slots 0 to 43.
WndInfo* const uiWndInfoByDlgNo[UI_DLG_COUNT] = {
    &gWnd0,  &gWnd1,  &gWnd2,  &gWnd3,  &gWnd4,  &gWnd5,  &gWnd6,  nullptr, &gWnd8,  nullptr, &gWnd10,
    &gWnd11, nullptr, &gWnd13, &gWnd14, &gWnd15, &gWnd16, &gWnd17, &gWnd18, &gWnd19, &gWnd20, &gWnd21,
    &gWnd22, &gWnd23, &gWnd24, &gWnd25, &gWnd26, &gWnd27, &gWnd28, &gWnd29, &gWnd30, &gWnd31, &gWnd32,
    &gWnd33, &gWnd34, &gWnd35, &gWnd36, &gWnd37, &gWnd38, &gWnd39, &gWnd40, &gWnd41, &gWnd42, &gWnd43};

// Pages stand in list order, not number order: 17 comes before 13. The colour Graphics page is the
// one listed.
WndInfo* const DefaultTabListDoc[5] = {&gWnd0, &gWnd1, &gWnd2, &gWnd17, &gWnd13};
WndInfo* const DefaultTabListPrn[2] = {&gWnd5, &gWnd6};
// No additional document page in this build.
const AddTabInfo AddTabListDoc = {0, nullptr};

// An entry is picked by its index in the list, and `uiGetDialogBoxByIndex` gets no length, so
// reordering the entries changes which dialog an index opens.
const DialogBox DialogGrpSetup[3] = {{506, uiDlgLCC_Color, 11, UI_ID_NONE, 0},
                                     {512, uiDlgBalance, UI_DLG_NONE, UI_ID_NONE, 0},
                                     {507, uiDlgICCProfile, UI_DLG_NONE, UI_ID_NONE, 0}};
const DialogBox DialogPprMargin[4] = {{2590, uiDlgMargin, 14, UI_ID_NONE, 0},
                                      {2770, uiDlgPrintPosition, 29, UI_ID_NONE, 0},
                                      {2440, uiDlgFullScalePrinting, 28, UI_ID_NONE, 0},
                                      {3430, uiDlgPrintArea, 34, UI_ID_NONE, 0}};
// Has the same four entries in the same order as `DialogPprMargin`, so an index means the same
// dialog in both; a change to one alone would end that.
const DialogBox DialogPprMarginPap[4] = {{2590, uiDlgMargin, 14, UI_ID_NONE, 0},
                                         {2770, uiDlgPrintPosition, 29, UI_ID_NONE, 0},
                                         {2440, uiDlgFullScalePrinting, 28, UI_ID_NONE, 0},
                                         {3430, uiDlgPrintArea, 34, UI_ID_NONE, 0}};

// ---- Dialog procedures ------------------------------------------------------------

INT_PTR CALLBACK uiDlgFont(HWND w, UINT m, WPARAM wp, LPARAM lp) {
  // A Windows dialog procedure gets no argument that tells which dialog it serves, so each one
  // adds its own number. Dialogs without a page record, here 3, 30, 32 and 33, pass
  // `UI_WND_CHILDDLG`.
  return uiMsg_Dispatch(w, m, wp, lp, 3, UI_WND_CHILDDLG);
}
INT_PTR CALLBACK uiDlgFax(HWND w, UINT m, WPARAM wp, LPARAM lp) {
  // The procedures of dialogs with a page record, here 4, 5, 6 and 13, pass `UI_WND_ROOT`.
  return uiMsg_Dispatch(w, m, wp, lp, 4, UI_WND_ROOT);
}
INT_PTR CALLBACK uiDlgInit(HWND w, UINT m, WPARAM wp, LPARAM lp) {
  return uiMsg_Dispatch(w, m, wp, lp, 5, UI_WND_ROOT);
}
INT_PTR CALLBACK uiDlgOption(HWND w, UINT m, WPARAM wp, LPARAM lp) {
  return uiMsg_Dispatch(w, m, wp, lp, 6, UI_WND_ROOT);
}
INT_PTR CALLBACK uiDlgDetail(HWND w, UINT m, WPARAM wp, LPARAM lp) {
  return uiMsg_Dispatch(w, m, wp, lp, 13, UI_WND_ROOT);
}
INT_PTR CALLBACK uiDlgUserAdd(HWND w, UINT m, WPARAM wp, LPARAM lp) {
  return uiMsg_Dispatch(w, m, wp, lp, 30, UI_WND_CHILDDLG);
}
INT_PTR CALLBACK uiDlgCoverInsert(HWND w, UINT m, WPARAM wp, LPARAM lp) {
  return uiMsg_Dispatch(w, m, wp, lp, 32, UI_WND_CHILDDLG);
}
INT_PTR CALLBACK uiDlgFoldPaper(HWND w, UINT m, WPARAM wp, LPARAM lp) {
  return uiMsg_Dispatch(w, m, wp, lp, 33, UI_WND_CHILDDLG);
}
