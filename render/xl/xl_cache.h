// XLCGS: what the printer's PCL XL graphics state is known to hold, so that
// state setters can leave out operators that would change nothing. A field
// at its "unknown" value makes the next setter write.
#pragma once

#include <cstdint>

// Brush and pen kinds.
enum : int32_t {
  XLCGS_KIND_NULL = 0,
  XLCGS_KIND_GRAY = 1,
  XLCGS_KIND_RGB = 2,
  XLCGS_KIND_PATTERN = 3,
  XLCGS_KIND_UNKNOWN = 4
};
// Clip states.
enum : int32_t { XLCGS_CLIP_PAGE = 0, XLCGS_CLIP_RECT = 1, XLCGS_CLIP_REPLACED = 2, XLCGS_CLIP_UNKNOWN = 4 };

inline constexpr int XLCGS_PALETTE_MAX = 768;
inline constexpr int XLCGS_PATTERN_MAX = 192;
inline constexpr int XLCGS_DASH_MAX = 20;
inline constexpr int XLCGS_FONTNAME_MAX = 98;

// The colour source of the brush or the pen.
struct XLCGS_Source {
  int32_t kind;
  uint8_t patColorSpace;
  uint8_t patPaletteDepth;
  int16_t patPaletteLength;
  uint8_t patPalette[XLCGS_PALETTE_MAX];
  uint8_t gray;
  uint8_t rgb[3];
  int16_t patDataLength;
  uint8_t patData[XLCGS_PATTERN_MAX];
  // The pattern's shape (colour mapping, colour depth, source width and
  // height, destination width and height) and the origin it was selected
  // with: the same bytes in another shape are another pattern, and the same
  // pattern at another origin is selected again.
  int32_t patShape[6];
  int32_t patOriginX, patOriginY;
};

struct XLCGS {
  uint8_t colorSpace;
  uint8_t paletteDepth;
  int16_t paletteLength;
  uint8_t palette[XLCGS_PALETTE_MAX];
  XLCGS_Source brush;
  XLCGS_Source pen;
  int32_t clipState;
  uint8_t clipMode;
  uint8_t clipRegion;
  int32_t clipRect[4];
  uint8_t fillMode;
  int32_t miterLimit;
  float miterLimitReal;
  uint8_t lineCap;
  uint8_t lineJoin;
  int32_t dashCount;
  uint16_t dash[XLCGS_DASH_MAX];
  int16_t dashOffset;
  int32_t penWidth;
  uint8_t paintTxMode;
  uint8_t sourceTxMode;
  int16_t rop;
  // Character and font state.
  int32_t fontInvalid;
  int16_t charAngle;
  float charScaleX, charScaleY;
  float charShearX, charShearY;
  float charBold;
  uint8_t charSubMode;
  uint8_t writingMode;
  char fontName[XLCGS_FONTNAME_MAX];
  float charSize;
  int16_t symbolSet;
};
