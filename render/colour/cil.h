// The rendering core's own colour engine: colour-space transforms (white
// point and gamma, or an ICC profile) and the per-pixel operations on BGR and
// grey pixels (transform, picture adjustments, flat grey, black).
//
// Pixels are 3 bytes in the order blue, green, red; grey pixels 1 byte.
// All per-pixel arithmetic is integer and reproducible to the value.
// Plain functions over two records, CST_Param and LCC_Param; this header is
// the engine's interface, `cil_engine.h` the building blocks (constant
// tables, matrix helpers, curve and table readers, interpolation) that the
// engine's own files and tests share, inside namespace `cil`. The engine uses
// only the platform.
//
// Details:
//
// - `CST_Param`: a colour-space transform. Three 256-entry input curves take
//   8-bit device RGB to 16-bit linear values, then either a 16.16 matrix (mode 0)
//   or a 17 x 17 x 17 grid of linear sRGB (mode 1, one block from `cil_MAlloc`)
//   gives 12-bit linear sRGB, encoded to bytes through a 4096-entry table. Mode
//   -1 means unusable; the pixel functions then copy.
// - Built from a white point and gamma (`cil_Create_CST_Param_WpGm`) or from an
//   ICC profile (`cil_Create_CST_Param_Prof`): an input-device profile with an
//   `A2B0` table and a white becomes a grid, any other acceptable profile a
//   matrix from its primaries, curves and white, adapted to D65 with the
//   engine's own adaptation primaries.
// - Profile names are Windows paths (ANSI code page) read through the
//   system's file calls (`CreateFileW`, `ReadFile`, `SetFilePointerEx`), so
//   they stay inside the machine root. Every tag's offset and size are checked
//   against the file, and its type, counts and size against each other, before
//   anything is read; a wrong type leaves the tag unread.
// - `LCC_Param`: a picture adjustment (brightness, saturation, contrast), one
//   union for the BGR form (3 x 3 coefficients and offsets) and the grey form
//   (gain and offset), 16.16 fixed point.
// - Per-pixel work is integer only: coefficients pre-shifted by 2 as in 32-bit
//   arithmetic, sums kept in 64 bits so a wide-gamut matrix cannot overflow
//   (identical results wherever 32 bits suffice).
// - Tests: `render/colour/tests/icc_builder.h` writes ICC version 2 profiles
//   (good and broken); an independent colour-management library (lcms2) is
//   linked into that test program only. Fuzzer: `render/colour/fuzz/`
//   (`make fuzz FUZZ_TARGET=render_icc_profile_fuzz`).
#pragma once
#include "plat/win.h"

// A colour-space transform: 8-bit device RGB -> three input curves (16-bit
// linear) -> 3 x 3 matrix or 17 x 17 x 17 table -> linear sRGB.
typedef struct _CST_Param {
  WORD RTrc[256];  // input curves, indexed by the 8-bit component
  WORD GTrc[256];
  WORD BTrc[256];
  LONG Matrix[9];       // 16.16; rows = output R, G, B; columns = input R, G, B
  WORD* Dlut;           // 17^3 grid points of R, G, B (cil_MAlloc), or NULL
  LONG Mode;            // CST_MODE_*
  LONG NearWhite[24];   // 8 corners x R, G, B output (16-bit scale)
  DWORD NearWhiteFlag;  // 1 when the near-white corners are used
} CST_Param, *PCST_Param;

#define CST_MODE_UNUSABLE (-1)
#define CST_MODE_MATRIX 0
#define CST_MODE_DLUT 1

#define CST_DLUT_GRID 17
#define CST_DLUT_ENTRIES (CST_DLUT_GRID * CST_DLUT_GRID * CST_DLUT_GRID)
#define CST_DLUT_BYTES (CST_DLUT_ENTRIES * 3 * sizeof(WORD))
static_assert(CST_DLUT_BYTES == 29478);

// A picture adjustment (brightness, saturation, contrast). The BGR form and
// the grey form share one storage type; each reads only its own member.
typedef union _LCC_Param {
  struct {
    LONG Coef[9];    // 16.16; rows = output R, G, B; columns = input R, G, B
    LONG Offset[3];  // 16.16, for R, G, B (all three equal)
  } BGR;
  struct {
    LONG Gain;    // 16.16
    LONG Offset;  // 16.16
  } Gray;
} LCC_Param, *PLCC_Param;
static_assert(sizeof(LCC_Param) == 48);

// Results of building a transform from a profile and of the header check.
#define CIL_OK 0
#define CIL_ERR_PARAM (-1)
#define CIL_ERR_OPEN (-2)
#define CIL_ERR_READ (-3)
#define CIL_ERR_CLOSE (-4)
#define CIL_ERR_NOT_PROFILE (-5)
#define CIL_ERR_COLOR_SPACE (-6)
#define CIL_ERR_PCS_OR_TAGS (-7)
#define CIL_ERR_MEMORY (-8)

// Transform from a white point (5000, 6500, 9300 K) and gamma x 10 (10, 14,
// 18, 22, 26). 0, or -1 with the mode set unusable.
LONG cil_Create_CST_Param_WpGm(CST_Param* param, WORD whitePoint, WORD gamma);
// Transform from the ICC profile at a Windows path (ANSI code page) of the
// machine. 0, or CIL_ERR_*.
// The transform must not hold a lookup table (dispose it first).
LONG cil_Create_CST_Param_Prof(CST_Param* param, const char* path);
// Frees the lookup table and makes the transform unusable. 0, or -1.
LONG cil_Dispose_CST_Param(CST_Param* param);
// Quick header check of the ICC profile at a Windows path (ANSI code page):
// 0 when it is an RGB display or input profile with an XYZ or Lab connection
// space.
LONG cil_Check_ICC_Prof(const char* path);

// Locked, zero-filled movable global memory, or NULL; cil_MFree(NULL) is fine.
void* cil_MAlloc(DWORD bytes);
void cil_MFree(void* p);

// Adjustments are clamped to -100..100. 0, or -1 without a parameter.
LONG cil_Create_LCC_Param_sBGR(LCC_Param* param, SHORT brightness, SHORT saturation, SHORT contrast);
LONG cil_Create_LCC_Param_sGray(LCC_Param* param, SHORT brightness, SHORT contrast);

// Source and output may be the same buffer. Without a parameter (or with an
// unusable transform) the pixels are copied; without source or output
// nothing happens.
void cil_LCC_Conv_sBGR(const LCC_Param* param, const BYTE* src, BYTE* dst, DWORD pixels);
void cil_LCC_Conv_sGray(const LCC_Param* param, const BYTE* src, BYTE* dst, DWORD pixels);
void cil_CST_Conv_sBGR(const CST_Param* param, const BYTE* src, BYTE* dst, DWORD pixels);

// BGR -> one grey byte per pixel.
void cil_ColorToFlatGray(const BYTE* src, BYTE* gray, DWORD width, DWORD height);
// BGR -> BGR: white stays white, every other colour becomes black.
void cil_ColorToBlack(const BYTE* src, BYTE* dst, DWORD width, DWORD height, DWORD reserved);
