// PCL XL operators: one function per operator (or per form of one), each
// writing its attributes in a fixed order and then the operator byte. State
// setters consult the writer's XLCGS and, under the DropRepeated policy,
// write nothing when the printer already has the requested state; the cache
// is updated only after a successful write (the character setters record
// their value first). Every function answers 0 or -1 (nothing more is
// written after the first failing write).
//
// A "fitted" point or box goes through xl_check_range and is written between
// xl_set_convctm and xl_restore_convctm, so 32-bit device coordinates of any
// size land where they belong.
//
// `xl_setcoordinate` turns a page matrix (`ynlxform`, ynlxform.h) into the
// origin, scale and rotation operators.
#pragma once

#include <cstdint>

#include "xl_writer.h"
#include "ynlxform.h"

// Operator bytes.
enum : uint8_t {
  XL_OP_BeginSession = 0x41,
  XL_OP_EndSession = 0x42,
  XL_OP_BeginPage = 0x43,
  XL_OP_EndPage = 0x44,
  XL_OP_Comment = 0x47,
  XL_OP_OpenDataSource = 0x48,
  XL_OP_CloseDataSource = 0x49,
  XL_OP_BeginFontHeader = 0x4F,
  XL_OP_ReadFontHeader = 0x50,
  XL_OP_EndFontHeader = 0x51,
  XL_OP_BeginChar = 0x52,
  XL_OP_ReadChar = 0x53,
  XL_OP_EndChar = 0x54,
  XL_OP_RemoveFont = 0x55,
  XL_OP_SetCharAttributes = 0x56,
  XL_OP_BeginStream = 0x5B,
  XL_OP_ReadStream = 0x5C,
  XL_OP_EndStream = 0x5D,
  XL_OP_ExecStream = 0x5E,
  XL_OP_PopGS = 0x60,
  XL_OP_PushGS = 0x61,
  XL_OP_SetClipReplace = 0x62,
  XL_OP_SetBrushSource = 0x63,
  XL_OP_SetCharAngle = 0x64,
  XL_OP_SetCharScale = 0x65,
  XL_OP_SetCharShear = 0x66,
  XL_OP_SetClipRectangle = 0x68,
  XL_OP_SetClipToPage = 0x69,
  XL_OP_SetColorSpace = 0x6A,
  XL_OP_SetCursor = 0x6B,
  XL_OP_SetFillMode = 0x6E,
  XL_OP_SetFont = 0x6F,
  XL_OP_SetLineDash = 0x70,
  XL_OP_SetLineCap = 0x71,
  XL_OP_SetLineJoin = 0x72,
  XL_OP_SetMiterLimit = 0x73,
  XL_OP_SetPageDefaultCTM = 0x74,
  XL_OP_SetPageOrigin = 0x75,
  XL_OP_SetPageRotation = 0x76,
  XL_OP_SetPageScale = 0x77,
  XL_OP_SetPaintTxMode = 0x78,
  XL_OP_SetPenSource = 0x79,
  XL_OP_SetPenWidth = 0x7A,
  XL_OP_SetROP = 0x7B,
  XL_OP_SetSourceTxMode = 0x7C,
  XL_OP_SetCharBoldValue = 0x7D,
  XL_OP_SetClipMode = 0x7F,
  XL_OP_SetCharSubMode = 0x81,
  XL_OP_CloseSubPath = 0x84,
  XL_OP_NewPath = 0x85,
  XL_OP_PaintPath = 0x86,
  XL_OP_BezierPath = 0x93,
  XL_OP_BezierRelPath = 0x95,
  XL_OP_Ellipse = 0x98,
  XL_OP_LinePath = 0x9B,
  XL_OP_LineRelPath = 0x9D,
  XL_OP_Rectangle = 0xA0,
  XL_OP_Text = 0xA8,
  XL_OP_BeginImage = 0xB0,
  XL_OP_ReadImage = 0xB1,
  XL_OP_EndImage = 0xB2,
  XL_OP_BeginRastPattern = 0xB3,
  XL_OP_ReadRastPattern = 0xB4,
  XL_OP_EndRastPattern = 0xB5,
};

// The cache.
void xl_initcgs(XlWriter* w);
void xl_initfontcgs(XlWriter* w);

// Session, data source, page.
int xl_beginsession(XlWriter* w, int32_t unitsX, int32_t unitsY, int32_t measure, int32_t errorReport);
int xl_endsession(XlWriter* w);
int xl_opendatasource(XlWriter* w, int32_t sourceType, int32_t dataOrg);
int xl_closedatasource(XlWriter* w);
// A 16-bit argument with bit 15 set counts as absent (negative); a negative
// media size selects the custom size. mediaType is an 8-bit name (null or
// empty: none).
int xl_beginpage(XlWriter* w, uint16_t orientation, uint16_t mediaSource, uint16_t mediaSize,
                 float customWidth, float customHeight, uint16_t customUnits, const char* mediaType,
                 uint16_t mediaDestination, uint16_t simplexMode, uint16_t duplexMode, uint16_t duplexSide);
int xl_endpage(XlWriter* w, int32_t copies);
int xl_comment(XlWriter* w, const char* text);
int xl_pushgs(XlWriter* w);
int xl_popgs(XlWriter* w);

// Streams.
int xl_beginstream(XlWriter* w, uint32_t nameLength, const uint8_t* name);
int xl_readstream(XlWriter* w, uint32_t dataLength);
int xl_execstream(XlWriter* w, uint32_t nameLength, const uint8_t* name);

// Page coordinate system.
int xl_setpagedefaultctm(XlWriter* w);
int xl_setpageorigin(XlWriter* w, int32_t x, int32_t y);
int xl_setpageorigin_long(XlWriter* w, int32_t x, int32_t y);
int xl_setpagerotation(XlWriter* w, int32_t angle);
int xl_setpagescale(XlWriter* w, float sx, float sy);
int xl_setcursor(XlWriter* w, int32_t x, int32_t y);

// Colour.
// The object kind (0 graphics, 1 text, 2 image) is written only under a
// policy that asks for it; the two-argument forms are kind 0. A palette is
// filled up with zeros to the next full table (2, 16 or 256 entries); an
// indexed image or pattern needs exactly the table its depth can index,
// which its caller gives.
int xl_setcolorspace_simple(XlWriter* w, int32_t space);
int xl_setcolorspace_simple(XlWriter* w, int32_t kind, int32_t space);
int xl_setcolorspace_palette(XlWriter* w, int32_t space, int32_t depth, int32_t length,
                             const uint8_t* palette);
int xl_setcolorspace_palette(XlWriter* w, int32_t kind, int32_t space, int32_t depth, int32_t length,
                             const uint8_t* palette);
int xl_setbrushsource_null(XlWriter* w);
int xl_setbrushsource_gray(XlWriter* w, int32_t level);
int xl_setbrushsource_rgb(XlWriter* w, int32_t r, int32_t g, int32_t b);
int xl_setbrushsource_pattern(XlWriter* w, int32_t id, int32_t originX, int32_t originY, int32_t destWidth,
                              int32_t destHeight);
int xl_setpensource_null(XlWriter* w);
int xl_setpensource_gray(XlWriter* w, int32_t level);
int xl_setpensource_rgb(XlWriter* w, int32_t r, int32_t g, int32_t b);
int xl_setpensource_pattern(XlWriter* w, int32_t id, int32_t originX, int32_t originY, int32_t destWidth,
                            int32_t destHeight);
int xl_beginrastpattern(XlWriter* w, int32_t colorMapping, int32_t colorDepth, int32_t sourceWidth,
                        int32_t sourceHeight, int32_t destWidth, int32_t destHeight, int32_t patternId,
                        int32_t persistence);
int xl_readrastpattern(XlWriter* w, int32_t startLine, int32_t blockHeight, int32_t compression,
                       int32_t padMultiple, uint32_t dataLength, const uint8_t* data);
int xl_endrastpattern(XlWriter* w);

// A raster pattern as brush or pen, defined and selected unless the cache
// shows the same one selected already.
struct XlPattern {
  int32_t colorSpace;
  int32_t paletteDepth;
  int32_t paletteLength;
  const uint8_t* palette;
  int32_t colorMapping;
  int32_t colorDepth;
  int32_t sourceWidth;
  int32_t sourceHeight;
  int32_t destWidth;
  int32_t destHeight;
  int32_t patternId;
  int32_t persistence;
  int32_t compression;
  int32_t padMultiple;
  uint32_t dataLength;
  const uint8_t* data;
  int32_t originX;
  int32_t originY;
};
int xl_setpatternbrush(XlWriter* w, const XlPattern& p);
int xl_setpatternpen(XlWriter* w, const XlPattern& p);

// Line and fill attributes.
int xl_setfillmode(XlWriter* w, int32_t mode);
int xl_setmiterlimit(XlWriter* w, int32_t limit);
int xl_setmiterlimit_r32(XlWriter* w, float limit);
int xl_setlinecap(XlWriter* w, int32_t cap);
int xl_setlinejoin(XlWriter* w, int32_t join);
int xl_setlinedash_solid(XlWriter* w);
int xl_setlinedash_dash(XlWriter* w, int32_t count, const uint16_t* elements, int32_t offset);
int xl_setpenwidth(XlWriter* w, int32_t width);

// Clipping, transfer modes, raster operation.
int xl_setclipreplace(XlWriter* w, int32_t region);
int xl_setcliprectangle(XlWriter* w, int32_t region, int32_t left, int32_t top, int32_t right,
                        int32_t bottom);
int xl_setcliptopage(XlWriter* w);
int xl_setclipmode(XlWriter* w, int32_t mode);
int xl_setpainttxmode(XlWriter* w, int32_t mode);
int xl_setsourcetxmode(XlWriter* w, int32_t mode);
int xl_setrop(XlWriter* w, int32_t rop);

// The pen of crop marks and frames: (wx + wy + 1) / 2 wide, round joins
// and caps, solid or dashed (two elements), no brush, ROP 0xF0, a black RGB
// pen. Every build draws its marks with it.
int xl_setframepen(XlWriter* w, int32_t wx, int32_t wy, const uint16_t* dash);

// Paths.
int xl_newpath(XlWriter* w);
int xl_closesubpath(XlWriter* w);
int xl_paintpath(XlWriter* w);
int xl_linepath_single(XlWriter* w, int32_t x, int32_t y);
// A packed run (xl_convert_points_range): LinePath or LineRelPath.
int xl_linepath_multi_noconv(XlWriter* w, uint32_t count, int32_t pointType, bool relative,
                             const uint8_t* points);
int xl_bezierpath_multi_noconv(XlWriter* w, uint32_t count, int32_t pointType, bool relative,
                               const uint8_t* points);
int xl_ellipse(XlWriter* w, int32_t left, int32_t top, int32_t right, int32_t bottom);
int xl_rectangle(XlWriter* w, int32_t left, int32_t top, int32_t right, int32_t bottom);

// Images.
int xl_beginimage(XlWriter* w, int32_t colorMapping, int32_t colorDepth, int32_t sourceWidth,
                  int32_t sourceHeight, int32_t destWidth, int32_t destHeight);
int xl_readimage_hdr(XlWriter* w, int32_t startLine, int32_t blockHeight, int32_t compression,
                     int32_t padMultiple, uint32_t dataLength);
int xl_readimage_data(XlWriter* w, uint32_t length, const void* bytes);
int xl_endimage(XlWriter* w);

// Fonts and text.
int xl_BeginFontHeader(XlWriter* w, uint32_t nameLength, const uint8_t* name);
int xl_ReadFontHeader(XlWriter* w, uint32_t length, const uint8_t* data);
int xl_EndFontHeader(XlWriter* w);
int xl_BeginChar(XlWriter* w, uint32_t nameLength, const uint8_t* name);
int xl_ReadChar(XlWriter* w, int32_t charCode, uint32_t length, const uint8_t* data);
int xl_EndChar(XlWriter* w);
int xl_RemoveFont(XlWriter* w, uint32_t nameLength, const uint8_t* name);
int xl_SetFont(XlWriter* w, uint32_t nameLength, const char* name, float size, int32_t symbolSet);
int xl_SetCharAngle(XlWriter* w, int32_t angle);
int xl_SetCharScale(XlWriter* w, float x, float y);
int xl_SetCharShear(XlWriter* w, float x, float y);
int xl_SetCharBoldValue(XlWriter* w, float value);
int xl_SetCharSubMode(XlWriter* w, uint32_t count, const uint8_t* modes);
int xl_SetCharAttributes(XlWriter* w, int32_t writingMode);
int xl_Text(XlWriter* w, uint32_t count, const uint16_t* chars, const int16_t* xSpacing,
            const int16_t* ySpacing);

// Form registration hooks: write nothing.
int xl_formregister_begin(XlWriter* w);
int xl_formregister_end(XlWriter* w);
int xl_formoverlay(XlWriter* w);

// Marker comments.
int xl_colorcomment(XlWriter* w, int32_t value);
int xl_setcuredrawmode(XlWriter* w, int32_t first, int32_t second);
int xl_setunchargedpage(XlWriter* w);

// The page coordinate system from a page matrix: SetPageDefaultCTM, the
// origin (in sint16 steps), the scale and the rotation. Under a policy with
// a leading direction the page is first turned to `direction` (the page
// control's paper direction: 2 180, 3 90, 4 270, else 0 degrees).
int xl_setcoordinate(XlWriter* w, const ynlxform* m, int32_t direction = 0);
float fHypot(float a, float b);
