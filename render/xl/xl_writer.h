// PCL XL stream writer: the byte layer (protocol class 2.1, binary
// little-endian binding).
//
// Every byte leaves through one sink (`xl_spool_write`); the writer itself
// never buffers, the sink does (the job sink's spool buffer). The writer
// object carries the sink, the graphics-state cache (XLCGS) and its cache
// policy: the user-mode driver drops redundant state operators, the kernel
// build writes every setter call. The driver's PDEV holds one writer; the
// functions here take the writer first.
//
// Every writer answers 0, or -1 on failure. A failed sink write fails the
// writer for good: later writes answer -1 without touching the sink, so an
// attribute list cut short by a failure is never followed by an operator
// (the job is lost at that point anyway). Values outside the range of their
// data type, arrays of more than 65535 elements and embedded blocks of more
// than 0xFFFFFFFF bytes are refused with -1; nothing is ever wrapped into a
// smaller type. A refusal writes nothing of its operator: each operator
// (with its attributes, its embedded data and, for fitted coordinates, the
// transform steps around it) goes through `xl_whole`, which first walks it
// without writing, so a value refused late in the attribute list leaves no
// earlier attribute behind for the next operator to pick up.
//
// Long coordinates: PCL XL coordinates are 16-bit. `xl_check_range` fits a
// few 32-bit device points by shifting them to their centre and, when they
// span more than 65535, dividing them; `xl_set_convctm` writes SetPageOrigin
// steps (each clamped to the sint16 range), SetPageRotation and SetPageScale
// that put the shift and division into effect on the printer, and
// `xl_restore_convctm` takes them out again in reverse. Path runs are packed
// into the narrowest point type, relative when that is not larger.
//
// The library (`ombr_xl`) writes to the sink interface `XlSink` only and
// calls no engine or operating-system service, so every build links it
// unchanged. The DDI code's PDEV-first forms of these functions are thin
// adapters over them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "xl_cache.h"

// Where the writer's bytes go. spoolWrite answers the byte count (0 for
// none) or -1 when the bytes could not be written.
class XlSink {
 public:
  virtual ~XlSink() = default;
  virtual int32_t spoolWrite(const uint8_t* bytes, uint32_t count) = 0;
};

// The writer's policy: one row of the build table below.
enum class XlCachePolicy {
  DropRepeated,  // the user-mode driver: compare with XLCGS and write only changes
  WriteAlways,   // every setter writes (XLCGS still kept); otherwise as DropRepeated
  Kernel,        // the kernel-mode driver's stream to the spooler-side processor
};

// The state setters whose repeats a policy may drop.
enum : uint32_t {
  XL_CACHE_COLORSPACE = 1u << 0,
  XL_CACHE_BRUSH = 1u << 1,  // brush and pen sources, raster patterns
  XL_CACHE_LINE = 1u << 2,   // fill mode, cap, join, dash, pen width
  XL_CACHE_MITER = 1u << 3,
  XL_CACHE_CLIP = 1u << 4,  // clip rectangle, clip to page, clip mode
  XL_CACHE_TXMODE = 1u << 5,
  XL_CACHE_ROP = 1u << 6,
  XL_CACHE_FONT = 1u << 7,  // font, character angle, scale, shear, bold, attributes, sub mode
  XL_CACHE_ALL = 0xFFu,
};

// What differs between the builds, in one place. The kernel-mode driver
// writes through the PDEV's output buffer (its sink, `pswrite`) and holds its
// reals as FLOATOBJs, which its PDEV-first adapters turn into 32-bit floats
// (`FLOATOBJ_GetFloat`) before the writer sees them; the rest is here:
// - cached: the setters that consult XLCGS. The spooler-side processor of
//   the kernel build keeps the full cache, so the kernel writes every state
//   call but the ROP, the miter limit and the font state.
// - objectKind: SetColorSpace carries the private attribute 254 (ubyte: 0
//   graphics, 1 text, 2 image) that tells the spooler side what the colour
//   belongs to; the spooler side removes it before the printer sees it.
// - bgr: RGB brush and pen colours are written blue, green, red (the spooler
//   side puts them back in order).
// - leadingDirection: xl_setcoordinate first turns the page to the page
//   direction it is given.
// - mirroredQuarterAngle: the angle of a matrix with a = d = 0 whose b and c
//   have one sign (a mirror that no rotation expresses).
// Every build normalises page rotations into -360..360 and rounds palettes
// up to full tables.
struct XlPolicy {
  uint32_t cached;
  bool objectKind;
  bool bgr;
  bool leadingDirection;
  int16_t mirroredQuarterAngle;
};
// The row of a policy.
const XlPolicy& xl_policy(XlCachePolicy policy);

struct XlWriter {
  XlSink* sink = nullptr;
  XlCachePolicy policy = XlCachePolicy::DropRepeated;
  const XlPolicy* table = nullptr;  // the policy's row (null: DropRepeated's)
  bool failed = false;              // a sink write failed; nothing more is written
  uint32_t dryRun = 0;              // inside xl_whole's first walk: writes only checked
  XLCGS cgs{};
};

// Walks `body` with the sink untouched: 0 when all it would write passes
// (every refusal still answers -1), else -1. A body writes; what it keeps in
// a cache it keeps only after a real write (dryRun 0), so the walk changes
// nothing else.
template <class Body>
int xl_check(XlWriter* w, Body&& body) {
  if (!w) return -1;
  ++w->dryRun;
  const int checked = body();
  --w->dryRun;
  return checked ? -1 : 0;
}

// Writes all that `body` writes, or nothing: a clean walk (xl_check) comes
// first. Inside an outer walk the body is walked once.
template <class Body>
int xl_whole(XlWriter* w, Body&& body) {
  if (xl_check(w, body)) return -1;
  if (w->dryRun) return 0;
  return body() ? -1 : 0;
}

// Sets the writer up on a sink with a policy and a fresh cache (xl_initcgs).
void xlwriter_init(XlWriter* w, XlSink* sink, XlCachePolicy policy = XlCachePolicy::DropRepeated);
void xlwriter_setPolicy(XlWriter* w, XlCachePolicy policy);
// The writer's policy row.
inline const XlPolicy& xlwriter_policy(const XlWriter* w) {
  return w->table ? *w->table : xl_policy(XlCachePolicy::DropRepeated);
}
// True when the cache may suppress a write of that setter kind.
inline bool xlwriter_drops(const XlWriter* w, uint32_t setter = XL_CACHE_ALL) {
  return (xlwriter_policy(w).cached & setter) != 0;
}

// A 32-bit device point.
struct XlPoint {
  int32_t x;
  int32_t y;
};
static_assert(sizeof(XlPoint) == 8);

// The temporary transform under which fitted coordinates are written.
struct convctm {
  int32_t dx;
  int32_t dy;
  int16_t angle;
  float sx;
  float sy;
};

// Data-type tags.
enum : uint8_t {
  XL_UBYTE = 0xC0,
  XL_UINT16 = 0xC1,
  XL_UINT32 = 0xC2,
  XL_SINT16 = 0xC3,
  XL_REAL32 = 0xC5,
  XL_UBYTE_ARRAY = 0xC8,
  XL_UINT16_ARRAY = 0xC9,
  XL_SINT16_ARRAY = 0xCB,
  XL_UBYTE_XY = 0xD0,
  XL_UINT16_XY = 0xD1,
  XL_SINT16_XY = 0xD3,
  XL_REAL32_XY = 0xD5,
  XL_UBYTE_BOX = 0xE0,
  XL_SINT16_BOX = 0xE3,
  XL_ATTR_UBYTE = 0xF8,
  XL_ATTR_UINT16 = 0xF9,
  XL_EMBEDDED_LONG = 0xFA,
  XL_EMBEDDED_BYTE = 0xFB,
};

// Point type codes of packed path points.
enum : int32_t { XL_POINT_UBYTE = 0, XL_POINT_SBYTE = 1, XL_POINT_UINT16 = 2, XL_POINT_SINT16 = 3 };

// Raw bytes.
int xl_spool_write(XlWriter* w, const void* bytes, uint32_t count);
int xlputubyte(XlWriter* w, uint32_t value);
int xlputuint16(XlWriter* w, uint32_t value);
int xlputreal32(XlWriter* w, uint32_t value);  // any 4-byte value: uint32, real32 bits, lengths
int xlputbulkdata(XlWriter* w, uint32_t count, const void* bytes);

// Data types.
int xl_data_ubyte(XlWriter* w, int32_t value);
int xl_data_uint16(XlWriter* w, int32_t value);
int xl_data_uint32(XlWriter* w, uint32_t value);
int xl_data_sint16(XlWriter* w, int32_t value);
int xl_data_real32(XlWriter* w, float value);
int xl_data_ubyte_array_hdr(XlWriter* w, uint32_t count);
int xl_data_uint16_array_hdr(XlWriter* w, uint32_t count);
int xl_data_sint16_array_hdr(XlWriter* w, uint32_t count);
int xl_data_ubyte_array(XlWriter* w, uint32_t count, const uint8_t* values);
int xl_data_uint16_array(XlWriter* w, uint32_t count, const uint16_t* values);
int xl_data_sint16_array(XlWriter* w, uint32_t count, const int16_t* values);
// A stream name: C8 C1 and a 2-byte length, whatever the length.
int xl_data_stream_array(XlWriter* w, uint32_t count, const uint8_t* values);
int xl_data_ubyte_xy(XlWriter* w, int32_t x, int32_t y);
int xl_data_uint16_xy(XlWriter* w, int32_t x, int32_t y);
int xl_data_sint16_xy(XlWriter* w, int32_t x, int32_t y);
int xl_data_real32_xy(XlWriter* w, float x, float y);
int xl_data_ubyte_box(XlWriter* w, int32_t x1, int32_t y1, int32_t x2, int32_t y2);
int xl_data_sint16_box(XlWriter* w, int32_t x1, int32_t y1, int32_t x2, int32_t y2);
// ubyte form when every value lies in 0..255, else sint16 (refused outside
// the sint16 range).
int xl_data_s16or8_xy(XlWriter* w, int32_t x, int32_t y);
int xl_data_s16or8_box(XlWriter* w, int32_t x1, int32_t y1, int32_t x2, int32_t y2);

// Attribute identifier, embedded data, operator byte.
int xl_attribute(XlWriter* w, uint32_t id);
int xl_embeddeddata_hdr(XlWriter* w, uint64_t length);
int xl_embeddeddata_data(XlWriter* w, uint32_t length, const void* bytes);
int xl_embeddeddata(XlWriter* w, uint32_t length, const void* bytes);
int xl_tag(XlWriter* w, uint32_t tag);

// Fitting 32-bit coordinates.
int xl_check_range(XlWriter* w, uint32_t count, XlPoint* points, convctm* ctm);
int xl_set_convctm(XlWriter* w, const convctm* ctm);
int xl_restore_convctm(XlWriter* w, const convctm* ctm);
void xl_convert_point(const convctm* ctm, int32_t x, int32_t y, int32_t* outX, int32_t* outY);
void xl_convert_point_rel(const convctm* ctm, int32_t x, int32_t y, int32_t prevX, int32_t prevY,
                          int32_t* outX, int32_t* outY);
// Packs one run of points[0..count) into `out` (cleared first). Answers the
// run length: -1 on failure, 0 when not even the first point fits. `prev`
// (or null: absolute only) advances over the points written; for curves
// only at the end point of each cubic segment.
int32_t xl_convert_points_range(XlWriter* w, uint32_t count, const XlPoint* points, const convctm* ctm,
                                int32_t* pointType, std::vector<uint8_t>& out, XlPoint* prev, bool* relative,
                                bool curve);
uint32_t xl_make_typemask(int32_t value);
// Bytes per point for a type mask (0 when none fits); *code the point type.
int32_t xl_get_type(uint32_t mask, int32_t* code);

// Paths of any length from the current point (curX, curY).
int xl_linepath_multi_nt(XlWriter* w, uint32_t count, const XlPoint* points, int32_t curX, int32_t curY);
int xl_bezierpath_multi_nt(XlWriter* w, uint32_t count, const XlPoint* points, int32_t curX, int32_t curY);
