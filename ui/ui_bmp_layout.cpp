// Layout, mixed-size and folded-sheet pictures: reading the settings,
// choosing the table rows and placing their bitmaps.
#include "ui_bmp_layout.h"

#include <type_traits>

#include "settings/ddm_access.h"

namespace {

WORD readValue(WORD id, LPVOID devmode, LPVOID printerData, DWORD_PTR* value, WORD* type = nullptr) {
  WORD t = 0;
  DWORD size = 0;
  *value = 0;
  const WORD status = ddm_GetValue(id, devmode, printerData, &t, &size, value);
  if (type) *type = t;
  return status;
}

template <typename T>
const T* searchRows(const T* table, DWORD key, DWORD mask) {
  for (const T* r = table; r && r->dwBmpA; ++r)
    if ((r->dwKey & mask) == (key & mask)) return r;
  return nullptr;
}

void freeList(DispList** list) {
  bmp_FreeBitmap(*list);
  *list = nullptr;
}

bool smallGroup(SHORT size) { return size == 1 || size == 9 || size == 13 || size == 258 || size == 283; }

}  // namespace

// ---- Settings -----------------------------------------------------------------------------

INT bmp_GetOptionValue(LPVOID devmode, HWND dialog, WORD settingId, DWORD_PTR* value) {
  if (!devmode || !dialog || !value) return BMP_BADARG;
  WORD action = 0;
  if (!uiTabGetFuncConstAction(dialog, settingId, &action, nullptr)) return BMP_BADARG;
  if (action == 1 || action == 6 || action == 7) return BMP_BADARG;
  LPVOID dm = nullptr, printerData = nullptr;
  uiGetDdmPrtDataByHDlg(dialog, &dm, &printerData);
  DWORD_PTR v = 0;
  if (readValue(settingId, devmode, printerData, &v)) return BMP_NOSETTING;
  *value = v;
  return BMP_OK;
}

INT bmp_GetLayoutOption(LPVOID devmode, HWND dialog, LayoutOption* o) {
  if (!devmode || !dialog || !o) return BMP_NOMEM;
  *o = LayoutOption{};
  o->sOrientation = 1;
  o->sSheetOrient = 1;
  o->sPaperSource = 7;
  o->sDuplex = 1;
  o->sPagesPerSheet = 1;
  o->sPosterDiv = 514;
  o->sPaperSize = 9;
  o->sAutoPaperType = 48;
  INT failed = 0;
  // Reads one setting into a field; an unavailable setting keeps its
  // default.
  auto rd = [&](WORD id, auto& field) {
    DWORD_PTR v = 0;
    const INT st = bmp_GetOptionValue(devmode, dialog, id, &v);
    if (st == BMP_OK) field = (std::remove_reference_t<decltype(field)>)v;
    if (st == BMP_NOSETTING && !failed) failed = id == 270 ? BMP_DEVDATA : BMP_NOSETTING;
  };
  DWORD_PTR collate = 0, stamp = 0;
  rd(294, o->sNupOrient);
  rd(7, o->sOrientation);
  rd(18, collate);
  rd(265, o->sPaperSource);
  rd(388, o->sPaperType);
  rd(16, o->sDuplex);
  rd(270, o->sColorMode);
  rd(1313, o->sInterleaves);
  rd(295, o->sPagesPerSheet);
  rd(264, o->sPageOrder);
  rd(321, o->sComposition);
  rd(296, o->sPosterDiv);
  rd(1285, o->sPosterMargin);
  rd(297, stamp);
  rd(320, o->sStaple);
  rd(341, o->sPunch);
  rd(8, o->sPaperSize);
  rd(322, o->sBookletDir);
  rd(446, o->bBookletSep);
  rd(437, o->bRotation);
  rd(441, o->bInterleafPrint);
  rd(5154, o->bPunchUnit);
  rd(445, o->bPunchHoles);
  rd(453, o->sAutoPaperType);
  if (failed) return failed;
  o->dwCollate = (DWORD)collate == 1 ? 1 : 0;
  o->pStampName = (LPCWSTR)stamp;
  const SHORT pps = o->sPagesPerSheet;
  const bool square = pps == 1 || pps == 4 || pps == 16;
  o->sSheetOrient = (SHORT)(o->sOrientation == 1 ? (square ? 1 : 2) : (square ? 2 : 1));
  // Transparencies are told apart only where the tray takes them.
  if (o->sPaperType == 3 && o->sPaperSource != 4 && o->sPaperSource != 260) o->sPaperType = 0;
  if (o->sAutoPaperType == 3 && o->sPaperSource != 7) o->sAutoPaperType = 48;
  return BMP_OK;
}

INT local_SetSearchKey(const LayoutOption* o, DWORD* layoutKey, DWORD* duplexKey) {
  if (!o || !layoutKey || !duplexKey) return 0;
  const DWORD bit = o->sSheetOrient != 1 ? 1 : 0;
  switch (o->sDuplex) {
    case 1:
      *duplexKey = bit;
      break;
    case 2:
      *duplexKey = bit + 2;
      break;
    case 3:
      *duplexKey = bit + 4;
      break;
    default:
      return 0;
  }
  DWORD key = bit;
  if (o->bRotation == 1) key += 0x08;
  if (o->bRotation == 2) key += 0x40;
  if (o->bRotation == 3) key += 0x80;
  if (o->sComposition != 2) {
    switch (o->sNupOrient) {
      case 0:
        break;
      case 1:
        key += 0x10;
        break;
      case 2:
        key += 0x20;
        break;
      default:
        return 0;
    }
  }
  *layoutKey = key;
  return 1;
}

const BmpTblRow* bmp_SearchBmpTbl(const BmpTblRow* table, DWORD key) { return searchRows(table, key, 0xFF); }

INT bmp_GetBmpTbl(LayoutOption* o, DWORD layoutKey, DWORD duplexKey, INT, BmpChosen* c) {
  if (!o || !c) return BMP_BADARG;
  *c = BmpChosen{};
  const DWORD plainKey = layoutKey & 1;
  auto take = [&](BmpLayer layer, BmpTblRow* table, DWORD key) {
    c->table[layer] = table;
    c->row[layer] = bmp_SearchBmpTbl(table, key);
  };
  const SHORT comp = o->sComposition;
  if (o->dwCollate) take(BMPL_COLLATE, bmp_GetCollateTBL(o), plainKey);
  if (comp != 2 && o->sDuplex != 1) take(BMPL_DUPLEX, bmp_GetDuplexTBL(o), duplexKey);
  if (comp != 1 && (o->sColorMode == 0 || o->sColorMode == 2 || o->sColorMode == 3))
    take(BMPL_COLORMODE, bmp_GetColorModeTBL(o), plainKey);
  if (o->sInterleaves) take(BMPL_OHPINSERT, bmp_GetOHPInsertTBL(o), plainKey);
  take(BMPL_PAPER, bmp_GetPaperTBL(o), plainKey);
  take(BMPL_LINE, bmp_GetLineTBL(o), plainKey);
  take(BMPL_LAYOUT, bmp_GetLayoutTBL(o), layoutKey);
  if (comp != 1 && o->pStampName && o->pStampName[0]) take(BMPL_STAMP, bmp_GetStampTBL(o), plainKey);
  if (o->sPunch == 5 || o->sStaple == 9 || o->sStaple == 10)
    take(BMPL_BALLOON, bmp_GetMixBalloonTBL(o), plainKey);
  if (o->sStaple && comp == 0) take(BMPL_STAPLE, bmp_GetStapleTBL(o), plainKey);
  if (o->sPunch && comp == 0) take(BMPL_PUNCH, bmp_GetPunchTBL(o), plainKey);
  return BMP_OK;
}

void bmp_FreeBmpTbl(BmpChosen* c) {
  if (!c) return;
  for (BmpTblRow*& t : c->table) {
    if (t) GlobalFree(t);
    t = nullptr;
  }
  for (const BmpTblRow*& r : c->row) r = nullptr;
}

INT SetBitmap(HINSTANCE resource, DispList** list, const LayoutOption* o, DWORD id, DWORD pos, LONG extraX,
              LONG extraY) {
  if (!id) return BMP_OK;
  HBITMAP bitmap = LoadBitmapW(resource, MAKEINTRESOURCEW(id));
  if (!bitmap) return BMP_NORESOURCE;
  const LONG x = o->lBaseX + (LONG)(pos & 0xFF) + extraX - 13;
  const LONG y = o->lBaseY + (LONG)(pos >> 8 & 0xFF) + extraY - 13;
  const INT status = bmp_AppendDispList(list, bitmap, (DWORD)x, (DWORD)y);
  if (status != BMP_OK) DeleteObject(bitmap);
  return status;
}

// ---- Layout picture ----------------------------------------------------------------------

INT bmp_MakeLayerLayout(HINSTANCE resource, HWND dialog, INT, LPVOID devmode, DispList** list) {
  if (!list) return BMP_BADARG;
  *list = nullptr;
  LayoutOption o{};
  INT status = bmp_GetLayoutOption(devmode, dialog, &o);
  if (status == BMP_NOMEM) return BMP_BADARG;
  if (status != BMP_OK) return BMP_NOSETTING;
  return local_ComposeLayout(resource, &o, list);
}

INT local_ComposeLayout(HINSTANCE resource, LayoutOption* option, DispList** list) {
  if (!option || !list) return BMP_BADARG;
  *list = nullptr;
  LayoutOption& o = *option;
  DWORD layoutKey = 0, duplexKey = 0;
  if (!local_SetSearchKey(&o, &layoutKey, &duplexKey)) return BMP_BADARG;
  BmpChosen c{};
  INT status = bmp_GetBmpTbl(&o, layoutKey, duplexKey, 0, &c);
  if (status != BMP_OK) {
    bmp_FreeBmpTbl(&c);
    return status;
  }
  if (!(*list = bmp_NewDispList())) {
    bmp_FreeBmpTbl(&c);
    return BMP_NOMEM;
  }
  struct Step {
    BmpLayer layer;
    bool second;
    LONG ex, ey;
  };
  const LONG lx = o.lLayerX + 5, ly = o.lLayerY + 5;
  const bool plainComp = o.sComposition == 0, poster = o.sComposition == 1;
  const Step steps[] = {
      {BMPL_COLLATE, false, 5, 5}, {BMPL_OHPINSERT, false, 5, 5}, {BMPL_PAPER, false, 5, 5},
      {BMPL_LINE, false, lx, ly},  {BMPL_LAYOUT, false, lx, ly},  {BMPL_OHPINSERT, true, 0, 0},
      {BMPL_PAPER, true, 0, 0},    {BMPL_LINE, true, 0, 0},       {BMPL_LAYOUT, true, 0, 0},
      {BMPL_DUPLEX, false, 0, 0},  {BMPL_COLORMODE, false, 0, 0}, {BMPL_STAMP, false, 0, 0},
      {BMPL_BALLOON, false, 0, 0}, {BMPL_STAPLE, false, 0, 0},    {BMPL_PUNCH, false, 0, 0},
  };
  for (const Step& s : steps) {
    const BmpTblRow* r = c.row[s.layer];
    if (!r) continue;
    // The second pictures of interleaves and paper belong to the plain
    // composition; a poster has no second layout picture.
    if (s.second && (s.layer == BMPL_OHPINSERT || s.layer == BMPL_PAPER) && !plainComp) continue;
    if (s.second && s.layer == BMPL_LAYOUT && poster) continue;
    status = s.second ? SetBitmap(resource, list, &o, r->dwBmpB, r->dwPosB, s.ex, s.ey)
                      : SetBitmap(resource, list, &o, r->dwBmpA, r->dwPosA, s.ex, s.ey);
    if (status != BMP_OK) break;
  }
  bmp_FreeBmpTbl(&c);
  if (status != BMP_OK) freeList(list);
  return status;
}

// ---- Mixed sizes -----------------------------------------------------------------------------

INT mix_BitmapLoader(HINSTANCE resource, DispList** list, DWORD bitmap, DWORD x, DWORD y) {
  if (!bitmap) return BMP_OK;
  HBITMAP h = LoadBitmapW(resource, MAKEINTRESOURCEW(bitmap));
  if (!h) return BMP_NORESOURCE;
  const INT status = bmp_AppendDispList(list, h, (DWORD)((LONG)x - 25), (DWORD)((LONG)y - 10));
  if (status != BMP_OK) DeleteObject(h);
  return status;
}

INT bmp_MakeLayerMixsizeLayout(HINSTANCE resource, INT, LPVOID devmode, LPVOID printerData, DispList** list) {
  if (!list) return BMP_BADARG;
  *list = nullptr;
  DWORD_PTR orient = 0, mixOrient = 0, size = 0, mixSize = 0, staple = 0, punch = 0, rotation = 0, zfold = 0,
            unit = 0, holes = 0;
  WORD t7 = 0, t328 = 0, t8 = 0, t327 = 0;
  if (readValue(7, devmode, printerData, &orient, &t7) || t7 != DDMT_SHORT ||
      readValue(328, devmode, printerData, &mixOrient, &t328) || t328 != DDMT_WORD ||
      readValue(8, devmode, printerData, &size, &t8) || t8 != DDMT_SHORT ||
      readValue(327, devmode, printerData, &mixSize, &t327) || t327 != DDMT_WORD ||
      readValue(342, devmode, printerData, &staple) || readValue(343, devmode, printerData, &punch) ||
      readValue(437, devmode, printerData, &rotation) || readValue(1329, devmode, printerData, &zfold) ||
      readValue(5154, devmode, printerData, &unit) || readValue(445, devmode, printerData, &holes))
    return BMP_NOSETTING;
  const SHORT paperSize = (SHORT)size;
  const DWORD base = ((SHORT)orient != 1 ? 1u : 0u) + ((WORD)mixOrient != 1 ? 2u : 0u);
  const DWORD fold = (DWORD)zfold ? 0x20u : 0u;
  const DWORD paperKey = base + (smallGroup(paperSize) ? 4u : 0u) + fold;
  const DWORD rot = (DWORD)rotation;
  const DWORD charKey = base + fold + (rot >= 1 && rot <= 3 ? rot * 8 : 0);
  MixTblRow* tables[4] = {mix_GetPaperTable(), mix_GetCharTable(paperSize), nullptr, nullptr};
  INT status = BMP_OK;
  if (!tables[0] || !tables[1]) status = BMP_NOMEM;
  if (status == BMP_OK && (DWORD)staple && !(tables[2] = mix_GetStapleTable(paperSize, (DWORD)staple)))
    status = BMP_NOMEM;
  if (status == BMP_OK && (DWORD)punch &&
      !(tables[3] = mix_GetPunchTable(paperSize, (DWORD)unit, (DWORD)holes)))
    status = BMP_NOMEM;
  if (status == BMP_OK) {
    const MixTblRow* paper = searchRows<MixTblRow>(tables[0], paperKey, 0xFFFFFFFF);
    const MixTblRow* letters = searchRows<MixTblRow>(tables[1], charKey, 0xFFFFFFFF);
    const MixTblRow* stapleRow = searchRows<MixTblRow>(tables[2], base, 0xFFFFFFFF);
    const MixTblRow* punchRow = searchRows<MixTblRow>(tables[3], base, 0xFFFFFFFF);
    if (!(*list = bmp_NewDispList())) status = BMP_NOMEM;
    struct Piece {
      const MixTblRow* row;
      bool second;
    };
    const Piece pieces[] = {{paper, false},  {letters, false},   {paper, true},
                            {letters, true}, {stapleRow, false}, {punchRow, false}};
    for (const Piece& p : pieces) {
      if (status != BMP_OK) break;
      if (!p.row) continue;
      status = p.second ? mix_BitmapLoader(resource, list, p.row->dwBmpB, p.row->dwXB, p.row->dwYB)
                        : mix_BitmapLoader(resource, list, p.row->dwBmpA, p.row->dwXA, p.row->dwYA);
    }
  }
  for (MixTblRow* t : tables)
    if (t) GlobalFree(t);
  if (status != BMP_OK) freeList(list);
  return status;
}

// ---- Folded sheets ------------------------------------------------------------------------------

DWORD bmp_GetFoldKey(DWORD kind, DWORD option1, DWORD option2) {
  if (kind > 5) return 0;
  DWORD key = kind + 1;
  if (kind == 1) key += option1 == 0 ? 0x10 : option1 == 1 ? 0x20 : 0;
  if (kind >= 2 && kind <= 4) key += option2 == 0 ? 0x100 : option2 == 1 ? 0x200 : 0;
  return key;
}

namespace {

struct FoldRow {
  DWORD key;
  DWORD bitmap;
  DWORD x, y;
};
const FoldRow kFold[] = {{1, 1018, 31, 39},     {0x12, 1019, 54, 29},  {0x22, 1020, 48, 29},
                         {0x103, 1021, 61, 26}, {0x203, 1022, 61, 26}, {0x104, 1023, 61, 19},
                         {0x204, 1024, 61, 19}, {0x105, 1025, 54, 27}, {0x205, 1026, 54, 27},
                         {6, 1029, 38, 27}};
const FoldRow kFold1[] = {{1, 1018, 0, 0},     {0x12, 1036, 0, 0},  {0x22, 1037, 0, 0},  {0x103, 1032, 0, 0},
                          {0x203, 1033, 0, 0}, {0x104, 1034, 0, 0}, {0x204, 1035, 0, 0}, {0x105, 1030, 0, 0},
                          {0x205, 1031, 0, 0}, {6, 1038, 0, 0},     {7, 1039, 0, 0}};

template <size_t N>
INT foldEntry(HINSTANCE resource, const FoldRow (&table)[N], DWORD key, DispList** list) {
  for (const FoldRow& r : table) {
    if (r.key != key) continue;
    HBITMAP h = LoadBitmapW(resource, MAKEINTRESOURCEW(r.bitmap));
    if (!h) return BMP_NORESOURCE;
    const INT status = bmp_AppendDispList(list, h, r.x, r.y);
    if (status != BMP_OK) {
      DeleteObject(h);
      freeList(list);
    }
    return status;
  }
  return BMP_BADARG;
}

}  // namespace

INT bmp_MakeLayerFoldPaperLayout(HINSTANCE resource, INT, LPVOID devmode, LPVOID printerData,
                                 DispList** list) {
  if (!list) return BMP_BADARG;
  *list = nullptr;
  DWORD_PTR kind = 0, o1 = 0, o2 = 0;
  if (readValue(448, devmode, printerData, &kind) || readValue(449, devmode, printerData, &o1) ||
      readValue(450, devmode, printerData, &o2))
    return BMP_NOSETTING;
  return foldEntry(resource, kFold, bmp_GetFoldKey((DWORD)kind, (DWORD)o1, (DWORD)o2), list);
}

INT bmp_MakeLayerFoldPaperLayout1(HINSTANCE resource, HWND, INT, LPVOID devmode, LPVOID printerData,
                                  DispList** list) {
  if (!list) return BMP_BADARG;
  *list = nullptr;
  DWORD_PTR o1 = 0, o2 = 0, finishing = 0, staple = 0, kind = 0;
  if (readValue(449, devmode, printerData, &o1) || readValue(450, devmode, printerData, &o2) ||
      readValue(465, devmode, printerData, &finishing) || readValue(320, devmode, printerData, &staple) ||
      readValue(448, devmode, printerData, &kind))
    return BMP_NOSETTING;
  DWORD key = bmp_GetFoldKey((DWORD)kind, (DWORD)o1, (DWORD)o2);
  if ((DWORD)finishing == 1) key = 6;
  if ((DWORD)finishing == 2) key = 7;
  if ((DWORD)staple == 11) key = 7;
  if (key == 1) return BMP_FAILED;
  return foldEntry(resource, kFold1, key, list);
}
