// Layout preview composition: the layout picture (controls 1186, 1212, 1340,
// 1534, 1556), the mixed-size picture (1527) and the folded-sheet pictures
// (1766, 3836), each composed from small bitmaps of the resource file that
// constant tables choose and place by the current settings.
//
// Layout picture:
// - `bmp_GetLayoutOption` reads the settings into a `LayoutOption`; a setting
//   is read only while its function-level constraint action is not 1, 6 or
//   7 (else, or when the action is unknown, its default stays).
//   Transparency means paper type 3 (kept only for paper sources 4 and 260)
//   or paper type for automatic selection 3 (kept only for source 7).
// - Keys: the plain key is 1 for a landscape sheet; the duplex key adds 2
//   (long edge) or 4 (short edge); the layout key adds 0x08, 0x40, 0x80 for
//   rotation 1, 2, 3 and, outside booklets, 0x10 or 0x20 for N-up
//   orientation 1 or 2.
// - Tables in this order, each searched for its key (a missing row adds
//   nothing): collate, duplex, colour mode, interleaf, paper, N-up lines,
//   layout, stamp, balloon, staple, punch. Their getters also set the layer
//   offset (moves the N-up lines and layout bitmap A) and the base offset
//   (moves everything); the last getter that sets them wins.
// - Placing: x = base x + row x + extra x - 13 (y likewise); bitmap A of
//   collate, interleaf and paper with extra 5, lines and layout A with the
//   layer offset + 5, the rest with 0.
//
// Tables: `BmpTblRow` {key (low byte compared), bitmap A, position A,
// bitmap B, position B}, a position being x | y << 8, bitmap B 0 for one
// picture; ended by key 0xFF with bitmap A 0. `MixTblRow` {key, bitmap A, x,
// y, bitmap B, x, y}, ended the same way. The getters hand out copies
// (GlobalFree).
#pragma once
#include "plat/win.h"
#include "ui_bmp.h"

struct BmpTblRow {
  DWORD dwKey;
  DWORD dwBmpA;
  DWORD dwPosA;
  DWORD dwBmpB;
  DWORD dwPosB;
};
static_assert(sizeof(BmpTblRow) == 20);

struct MixTblRow {
  DWORD dwKey;
  DWORD dwBmpA;
  DWORD dwXA;
  DWORD dwYA;
  DWORD dwBmpB;
  DWORD dwXB;
  DWORD dwYB;
};
static_assert(sizeof(MixTblRow) == 28);

#define BMPTBL_END 0xFF

struct LayoutOption {
  SHORT sNupOrient;      // 294
  SHORT sOrientation;    // 7
  SHORT sSheetOrient;    // computed
  DWORD dwCollate;       // 18 == 1
  SHORT sPaperSource;    // 265
  SHORT sPaperType;      // 388
  SHORT sDuplex;         // 16
  SHORT sColorMode;      // 270
  SHORT sInterleaves;    // 1313
  SHORT sPagesPerSheet;  // 295
  SHORT sPageOrder;      // 264
  SHORT sComposition;    // 321
  SHORT sPosterDiv;      // 296
  SHORT sPosterMargin;   // 1285
  LPCWSTR pStampName;    // 297
  SHORT sStaple;         // 320
  SHORT sPunch;          // 341
  SHORT sPaperSize;      // 8
  SHORT sBookletDir;     // 322
  BYTE bBookletSep;      // 446
  LONG lLayerX, lLayerY;
  LONG lBaseX, lBaseY;
  BYTE bRotation;        // 437
  BYTE bInterleafPrint;  // 441
  BYTE bPunchUnit;       // printer data 5154
  BYTE bPunchHoles;      // 445
  SHORT sAutoPaperType;  // 453
};

// The chosen rows and the table copies of one layout picture.
enum BmpLayer {
  BMPL_COLLATE,
  BMPL_DUPLEX,
  BMPL_COLORMODE,
  BMPL_OHPINSERT,
  BMPL_PAPER,
  BMPL_LINE,
  BMPL_LAYOUT,
  BMPL_STAMP,
  BMPL_BALLOON,
  BMPL_STAPLE,
  BMPL_PUNCH,
  BMPL_COUNT
};
struct BmpChosen {
  const BmpTblRow* row[BMPL_COUNT];
  BmpTblRow* table[BMPL_COUNT];
};

INT bmp_MakeLayerLayout(HINSTANCE resource, HWND dialog, INT resId, LPVOID devmode, DispList** list);
INT bmp_MakeLayerMixsizeLayout(HINSTANCE resource, INT resId, LPVOID devmode, LPVOID printerData,
                               DispList** list);
INT bmp_MakeLayerFoldPaperLayout(HINSTANCE resource, INT resId, LPVOID devmode, LPVOID printerData,
                                 DispList** list);
INT bmp_MakeLayerFoldPaperLayout1(HINSTANCE resource, HWND dialog, INT resId, LPVOID devmode,
                                  LPVOID printerData, DispList** list);

// The layout picture of settings already read: keys, tables and placing
// (the option's offsets are set on the way); the statuses of
// bmp_MakeLayerLayout.
INT local_ComposeLayout(HINSTANCE resource, LayoutOption* option, DispList** list);
// 0; 2 without DEVMODE or dialog; 4 when 270 cannot be read; 3 another read
// failure.
INT bmp_GetLayoutOption(LPVOID devmode, HWND dialog, LayoutOption* option);
// 0 read; 1 not available (value untouched); 3 read failure.
INT bmp_GetOptionValue(LPVOID devmode, HWND dialog, WORD settingId, DWORD_PTR* value);
// 1 with the keys; 0 for a duplex or N-up orientation without a key.
INT local_SetSearchKey(const LayoutOption* option, DWORD* layoutKey, DWORD* duplexKey);
// Fills the chosen rows and table copies (free with bmp_FreeBmpTbl): 0, or 2.
INT bmp_GetBmpTbl(LayoutOption* option, DWORD layoutKey, DWORD duplexKey, INT reserved, BmpChosen* chosen);
void bmp_FreeBmpTbl(BmpChosen* chosen);
// The row of a table with the key's low byte, or null.
const BmpTblRow* bmp_SearchBmpTbl(const BmpTblRow* table, DWORD key);
// Loads bitmap `id` and appends it at (base + pos + extra - 13): 0, 2, 5.
INT SetBitmap(HINSTANCE resource, DispList** list, const LayoutOption* option, DWORD id, DWORD pos,
              LONG extraX, LONG extraY);

BmpTblRow* bmp_GetCollateTBL(LayoutOption* option);
BmpTblRow* bmp_GetDuplexTBL(LayoutOption* option);
BmpTblRow* bmp_GetColorModeTBL(LayoutOption* option);
BmpTblRow* bmp_GetOHPInsertTBL(LayoutOption* option);
BmpTblRow* bmp_GetPaperTBL(LayoutOption* option);
BmpTblRow* bmp_GetLineTBL(LayoutOption* option);
BmpTblRow* bmp_GetLayoutTBL(LayoutOption* option);
BmpTblRow* bmp_GetStampTBL(LayoutOption* option);
BmpTblRow* bmp_GetStapleTBL(LayoutOption* option);
BmpTblRow* bmp_GetMixBalloonTBL(LayoutOption* option);
BmpTblRow* bmp_GetPunchTBL(LayoutOption* option);

MixTblRow* mix_GetPaperTable(void);
// By paper size; null for a size without a table.
MixTblRow* mix_GetCharTable(SHORT paperSize);
// By size group and 342; null for a size outside both groups.
MixTblRow* mix_GetStapleTable(SHORT paperSize, DWORD staple);
// By size group, unit kind 5154 and hole count 445.
MixTblRow* mix_GetPunchTable(SHORT paperSize, DWORD unitKind, DWORD holes);
// Loads a bitmap and appends it at (x - 25, y - 10): 0, 2, 5.
INT mix_BitmapLoader(HINSTANCE resource, DispList** list, DWORD bitmap, DWORD x, DWORD y);

// The fold keys of 448-450 (0 for a fold kind outside 0 to 5).
DWORD bmp_GetFoldKey(DWORD kind, DWORD option1, DWORD option2);

// Every table the getters can hand out (for checks that each bitmap exists).
struct BmpTblInfo {
  const char* name;
  const BmpTblRow* rows;
  DWORD bytes;
};
extern const BmpTblInfo bmpAllTables[];
extern const DWORD bmpAllTableCount;
struct MixTblInfo {
  const char* name;
  const MixTblRow* rows;
  DWORD bytes;
};
extern const MixTblInfo mixAllTables[];
extern const DWORD mixAllTableCount;
