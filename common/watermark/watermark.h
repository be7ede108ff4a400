// Placement of a rotated stamp or watermark box on a page: once at an aligned
// position, or repeated as tiles over the whole page; and the mapping of a
// point of the box to page coordinates for one copy. Units are the caller's
// (the page and the box share them).
#pragma once
#include "plat/win.h"

struct WmlSize {
  FLOAT cx;
  FLOAT cy;
};
struct WmlPoint {
  FLOAT x;
  FLOAT y;
};

// A placement. The rotation keeps cos a, sin a, -sin a, cos a of the stamp
// angle; the origin is where the box's first point lands (in the first tile
// when tiled). across and down are both 0 for a single placement.
struct WmlContext {
  FLOAT m11;
  FLOAT m12;
  FLOAT m21;
  FLOAT m22;
  FLOAT originX;
  FLOAT originY;
  FLOAT tileW;
  FLOAT tileH;
  WORD across;
  WORD down;
};
static_assert(sizeof(WmlContext) == 36);

// Turns about the box's centre: the bounding size stays the box's size.
#define WML_MODE_CENTRE 2

// Alignment: 0 tiles the page; otherwise the horizontal part (AND 0xF00)
// and the vertical part (AND 0xF) place one copy.
#define WML_ALIGN_TILE 0x000
#define WML_ALIGN_LEFT 0x100
#define WML_ALIGN_HCENTRE 0x200
#define WML_ALIGN_RIGHT 0x300
#define WML_ALIGN_TOP 0x001
#define WML_ALIGN_VCENTRE 0x002
#define WML_ALIGN_BOTTOM 0x003

// Largest number of tiles a placement gives.
#define WML_MAX_TILES 134217727

// Places a box of boxSize rotated by `angle` degrees on a page of pageSize.
// Answers the number of tiles (across x down, at most WML_MAX_TILES) for
// alignment 0, 1 for an aligned copy, -1 for a null argument. A box without
// area gives 0 tiles.
INT wml_create_wmc(const WmlSize* pageSize, const WmlSize* boxSize, SHORT angle, INT mode, WORD alignment,
                   WmlContext* context);

// Maps a point of the box to the page for the copy `tileIndex` (0 for an
// aligned copy). 0, or -1 for a null argument or a copy the placement does
// not have.
INT wml_transPos(const WmlContext* context, const WmlPoint* point, INT tileIndex, WmlPoint* out);
