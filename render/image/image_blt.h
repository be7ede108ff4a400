// Decisions of the image dispatcher that need only the engine's objects:
// whether a blit is a two-colour mask, whether the brush takes part, and the
// self clip of a single-rectangle clip.
#pragma once

#include <cstdint>

#include "plat/engine.h"
#include "plat/win.h"

// True for a plain blit (object kind 2) with ROP3 0xB8 or 0xE2, a solid
// brush and a source whose every pixel is black or white: for 1-bit
// sources both translation palette entries, for 4- and 8-bit sources the
// palette entry of every pixel, for deeper sources every translated pixel.
// The rectangle must lie inside the source (else false).
BOOL Image_IsRop184(SURFOBJ* source, XLATEOBJ* pxlo, BRUSHOBJ* brush, LONG width, LONG height,
                    const POINTL* srcPoint, BYTE objectKind, BYTE rop3);

// 0 for the twelve ROP3s made of source and destination only (the brush
// plays no part), 1 for every other.
INT _CheckUseBrushNTKM(BYTE rop3);

// True when the source size equals the rectangle's, the clip is a single
// rectangle and the rectangle is not wholly inside it.
BOOL Image_IsSelfClipImage(LONG srcWidth, LONG srcHeight, const CLIPOBJ* pco, const RECTL* rect);
// Replaces the rectangle by its intersection with the clip bounds.
void Image_SelfClipImage(const CLIPOBJ* pco, RECTL* rect);

// Bits per pixel of an image row: 24 direct RGB, 8 direct grey, 1, 4 or 8 by
// the depth code (0, 1, 2) for palette images.
uint32_t GetBPP(uint8_t colourSpace, uint8_t palette, uint8_t depthCode);
