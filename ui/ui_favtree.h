// The settings summary tree of the favourites dialogs: a favourite (or a
// DEVMODE about to become one) shown as a tree of groups (paper, output,
// graphics, stamps, details) with one line per setting, "name : value",
// marked with a leading "*" when the value differs from the device data's
// default. Items are only inserted, never edited, and nothing is written
// back to the settings.
//
// The tree's shape is static data (`UserDevmodeTbl` and its sub-tables);
// the choices that depend on the shown settings and on the printer are made
// afresh at every display, never by patching the tables, so one printer's or
// favourite's tree cannot leak into the next:
// - the graphics group is the monochrome one on a printer without colour;
// - the print type (334) brings the secure (1), sample (2), box (3) or
//   delayed (4) group, the composition (321) the poster (1) or booklet (2)
//   group;
// - the stamp group shows only with a stamp name (297), and then the bitmap
//   stamp's settings when it names a bitmap file (1857), else the text
//   stamp's;
// - the paper-margin subtree shows only when the application-margin mode
//   (387) differs from its default; it lists every paper of the paper size
//   with the favourite's own margins, or the built-in default margins.
//
// A line that cannot be made (no device-data record, a display name that
// begins with "!", a value that cannot be read) is left out with its
// children; the rest of the tree is still built. Lines are cut to 255
// characters, whatever the names and values the device data and settings
// hold. Passwords (secure print, box) show as one "*" per character.
#pragma once
#include "cddd/cddd.h"
#include "plat/controls.h"
#include "plat/win.h"
#include "ui_data.h"

// One row of the tree's description: a heading string (0 none; -3 ends the
// table), a setting or a device-data function number (from 0x9001; 0 for a
// pure heading) and the child table (null for a leaf, or for the rows whose
// child group is chosen by value).
struct UserDevmodeRow {
  INT iResId;
  WORD wDdmId;
  const UserDevmodeRow* pChild;
};

#define FAVTREE_END_ROW (-3)
// Characters of one tree line, terminator included.
#define FAVTREE_LINE_CCH 256

// The tree and its sub-tables.
extern const UserDevmodeRow UserDevmodeTbl[];
extern const UserDevmodeRow UserDevmodeTblPap[];
extern const UserDevmodeRow UserDevmodeTblMix[];
extern const UserDevmodeRow UserDevmodeTblMix_Top[];
extern const UserDevmodeRow UserDevmodeTblMix_Mix[];
extern const UserDevmodeRow UserDevmodeTblFld[];
extern const UserDevmodeRow UserDevmodeTblOut[];
extern const UserDevmodeRow UserDevmodeTblMnl[];
extern const UserDevmodeRow UserDevmodeTblAps[];
extern const UserDevmodeRow UserDevmodeTblCvi[];
extern const UserDevmodeRow UserDevmodeTblOhp[];
extern const UserDevmodeRow UserDevmodeTblPbo[];
extern const UserDevmodeRow UserDevmodeTblMgnFll[];
extern const UserDevmodeRow UserDevmodeTblMgn[];
extern const UserDevmodeRow UserDevmodeTblPrp[];
extern const UserDevmodeRow UserDevmodeTblFll[];
extern const UserDevmodeRow UserDevmodeTblPra[];
extern const UserDevmodeRow UserDevmodeTblGrpClr[];
extern const UserDevmodeRow UserDevmodeTblGrpMono[];
extern const UserDevmodeRow UserDevmodeTblClr[];
extern const UserDevmodeRow UserDevmodeTblClrAll[];
extern const UserDevmodeRow UserDevmodeTblClrText[];
extern const UserDevmodeRow UserDevmodeTblClrGraph[];
extern const UserDevmodeRow UserDevmodeTblClrImage[];
extern const UserDevmodeRow UserDevmodeTblClb[];
extern const UserDevmodeRow UserDevmodeTblClbBlack[];
extern const UserDevmodeRow UserDevmodeTblClbCyan[];
extern const UserDevmodeRow UserDevmodeTblClbMagenta[];
extern const UserDevmodeRow UserDevmodeTblClbYellow[];
extern const UserDevmodeRow UserDevmodeTblPro[];
extern const UserDevmodeRow UserDevmodeTblStp[];
extern const UserDevmodeRow UserDevmodeTblEsp[];
extern const UserDevmodeRow UserDevmodeTblEspColor[];
extern const UserDevmodeRow UserDevmodeTblBitmap[];
extern const UserDevmodeRow UserDevmodeTblHdr[];
extern const UserDevmodeRow UserDevmodeTblDtl[];
extern const UserDevmodeRow UserDevmodeTblDtlOther[];
extern const UserDevmodeRow UserDevmodeTblFnt[];
// Groups chosen by value.
extern const UserDevmodeRow UserDevmodeTblSec[];
extern const UserDevmodeRow UserDevmodeTblSmp[];
extern const UserDevmodeRow UserDevmodeTblKnl[];
extern const UserDevmodeRow UserDevmodeTblDly[];
extern const UserDevmodeRow UserDevmodeTblPst[];
extern const UserDevmodeRow UserDevmodeTblBkl[];

// What one display works on: the dialog and its tree, the device data, the
// shown DEVMODE with the page's working printer data, the resource module
// and the favourite's slot (0 when a DEVMODE was given).
struct FavTreeContext {
  UiData* pUiData;
  HWND hDlg;
  HWND hTree;
  CdddHandle* hCddd;
  LPVOID pDevmode;
  LPVOID pPrinterData;
  HINSTANCE hResource;
  INT iFavorite;
};

// Shows the tree of `devmode` (copied into the work area's DEVMODE buffer)
// or, when it is null, of favourite `favorite` loaded from the per-user
// store over the dialog's working settings, in the tree control `treeId` of
// the dialog. The tree is emptied first. 1 when filled; 0 without `UiData`
// (null: the dialog's), work area or tree, or when the favourite cannot be
// loaded. A null `cddd` takes the sheet's device data.
INT uiDispFavoriteTree(UiData* uiData, HWND dialog, CdddHandle* cddd, LPVOID devmode, INT favorite,
                       INT treeId);
// Inserts one table's rows under `parent`, recursing into the child tables.
// Always 1.
INT local_subDispUserSel(FavTreeContext* ctx, const UserDevmodeRow* table, HTREEITEM parent);

// Results of the line makers.
#define FAVTREE_INSERT 1    // insert the line written
#define FAVTREE_INSERTED 2  // the maker inserted its own items
#define FAVTREE_SKIP 3      // nothing to insert

// Line makers: each writes one line into `out` (FAVTREE_LINE_CCH characters)
// and answers a result above, or 0 when the line cannot be made.
INT local_MakeDspTextFromRes(FavTreeContext* ctx, const UserDevmodeRow* row, HTREEITEM parent, LPWSTR out);
INT local_MakeFncName(FavTreeContext* ctx, const UserDevmodeRow* row, HTREEITEM parent, LPWSTR out);
INT local_MakeFncAndItemName(FavTreeContext* ctx, const UserDevmodeRow* row, HTREEITEM parent, LPWSTR out);
// The normal line of a setting with the given value.
INT local_CreateSubDispString(FavTreeContext* ctx, const UserDevmodeRow* row, WORD settingId, WORD type,
                              DWORD_PTR value, LPWSTR out);
INT local_subDispSecurityPassword(FavTreeContext* ctx, const UserDevmodeRow* row, HTREEITEM parent,
                                  LPWSTR out);
INT local_subDispStampColor(FavTreeContext* ctx, const UserDevmodeRow* row, HTREEITEM parent, LPWSTR out);
INT local_subDispLogFontFaceName(FavTreeContext* ctx, const UserDevmodeRow* row, HTREEITEM parent,
                                 LPWSTR out);
INT local_subDispICCProfileMonitor(FavTreeContext* ctx, const UserDevmodeRow* row, HTREEITEM parent,
                                   LPWSTR out);
INT local_subDispICCProfileImage(FavTreeContext* ctx, const UserDevmodeRow* row, HTREEITEM parent,
                                 LPWSTR out);
INT local_subDispInsertPaperPos(FavTreeContext* ctx, const UserDevmodeRow* row, HTREEITEM parent, LPWSTR out);
INT local_subDispPaperMargin(FavTreeContext* ctx, const UserDevmodeRow* row, HTREEITEM parent, LPWSTR out);
// One margin line: the margin setting's name and `value` in tenths of a
// millimetre.
INT local_subDispPaperMarginValue(FavTreeContext* ctx, WORD settingId, LONG value, LPWSTR out);

// Helpers.
// A device-data display name for a tree line: 0 for a name beginning with
// "!" (or none), else 1 with the name up to its first line feed in `out`
// (`cch` characters with the terminator).
INT local_RemakeDspFncName(LPCWSTR name, LPWSTR out, INT cch);
// 1 when the stamp position (303) is shown: the stamp is not repeated (1288
// is 0).
INT local_subDispStampPosition(FavTreeContext* ctx);
// 1 when the stamp group is shown: the stamp name (297) is not empty.
INT local_subDispEspDlg(FavTreeContext* ctx);
// The stamp group's children: the bitmap stamp's table when the bitmap file
// name (1857) is not empty, else the text stamp's.
const UserDevmodeRow* local_subDispStpDlg(FavTreeContext* ctx);
// 1 when the system offers image colour management (the intent 23 shows).
INT local_subDispICMIntent(void);
// The scale (11) to show: the device data's default while the application
// scale (1324) is 0. 1 when `*value` was replaced.
INT local_subDispApplicationScale(FavTreeContext* ctx, DWORD_PTR* value);
