// PCL XL stream writer: the byte layer; see xl_writer.h.
#include "xl_writer.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <new>

#include "xl_ops.h"

namespace {

bool inRange(int64_t v, int64_t lo, int64_t hi) { return v >= lo && v <= hi; }
bool isU8(int64_t v) { return inRange(v, 0, 255); }
bool isU16(int64_t v) { return inRange(v, 0, 65535); }
bool isS16(int64_t v) { return inRange(v, -32768, 32767); }

constexpr uint32_t kMaxArray = 65535;

uint32_t floatBits(float f) {
  uint32_t u;
  std::memcpy(&u, &f, sizeof u);
  return u;
}

int arrayHdr(XlWriter* w, uint8_t tag, uint32_t count) {
  if (count > kMaxArray) return -1;
  if (xlputubyte(w, tag)) return -1;
  if (count < 256) return xlputubyte(w, XL_UBYTE) || xlputubyte(w, count) ? -1 : 0;
  return xlputubyte(w, XL_UINT16) || xlputuint16(w, count) ? -1 : 0;
}

// Little-endian 16-bit elements in one write.
int put16s(XlWriter* w, uint32_t count, const void* values) {
  if (w->dryRun) return w->failed ? -1 : 0;
  const auto* p = static_cast<const uint8_t*>(values);
  uint8_t buf[512];
  uint32_t done = 0;
  while (done < count) {
    uint32_t n = std::min<uint32_t>(count - done, sizeof buf / 2);
    for (uint32_t i = 0; i < n; ++i) {
      uint16_t v;
      std::memcpy(&v, p + 2 * (done + i), 2);
      buf[2 * i] = static_cast<uint8_t>(v);
      buf[2 * i + 1] = static_cast<uint8_t>(v >> 8);
    }
    if (xl_spool_write(w, buf, 2 * n)) return -1;
    done += n;
  }
  return 0;
}

int32_t clampS16(int64_t v) { return static_cast<int32_t>(std::clamp<int64_t>(v, -32768, 32767)); }

int32_t toInt32(double v) {
  if (!(v == v)) return 0;
  return static_cast<int32_t>(std::clamp(v, -2147483648.0, 2147483647.0));
}

// (v - origin) / factor, truncated toward zero.
int32_t convert(int32_t v, int32_t origin, float factor) {
  int64_t d = static_cast<int64_t>(v) - origin;
  if (factor == 1.0f) return static_cast<int32_t>(std::clamp<int64_t>(d, INT32_MIN, INT32_MAX));
  return toInt32(std::trunc(static_cast<double>(d) / factor));
}

// SetPageOrigin steps for a 32-bit offset, each clamped to the sint16 range.
int originSteps(XlWriter* w, int64_t x, int64_t y) {
  while (x != 0 || y != 0) {
    int32_t sx = clampS16(x), sy = clampS16(y);
    if (xl_setpageorigin(w, sx, sy)) return -1;
    x -= sx;
    y -= sy;
  }
  return 0;
}

}  // namespace

const XlPolicy& xl_policy(XlCachePolicy policy) {
  // cached setters, attribute 254, BGR, leading direction, mirrored quarter angle
  static const XlPolicy kTable[] = {
      {XL_CACHE_ALL, false, false, false, 90},                               // DropRepeated
      {0, false, false, false, 90},                                          // WriteAlways
      {XL_CACHE_ROP | XL_CACHE_MITER | XL_CACHE_FONT, true, true, true, 0},  // Kernel
  };
  size_t i = static_cast<size_t>(policy);
  return kTable[i < sizeof kTable / sizeof kTable[0] ? i : 0];
}

void xlwriter_init(XlWriter* w, XlSink* sink, XlCachePolicy policy) {
  w->sink = sink;
  w->failed = false;
  w->dryRun = 0;
  xlwriter_setPolicy(w, policy);
  xl_initcgs(w);
}

void xlwriter_setPolicy(XlWriter* w, XlCachePolicy policy) {
  w->policy = policy;
  w->table = &xl_policy(policy);
}

// ------------------------------------------------------------- raw bytes

int xl_spool_write(XlWriter* w, const void* bytes, uint32_t count) {
  if (!w || w->failed || !w->sink) return -1;
  if (count == 0) return 0;
  if (!bytes) return -1;
  if (w->dryRun) return 0;
  if (w->sink->spoolWrite(static_cast<const uint8_t*>(bytes), count) < 0) {
    w->failed = true;
    return -1;
  }
  return 0;
}

int xlputubyte(XlWriter* w, uint32_t value) {
  uint8_t b = static_cast<uint8_t>(value);
  return xl_spool_write(w, &b, 1);
}

int xlputuint16(XlWriter* w, uint32_t value) {
  uint8_t b[2] = {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8)};
  return xl_spool_write(w, b, 2);
}

int xlputreal32(XlWriter* w, uint32_t value) {
  uint8_t b[4] = {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8),
                  static_cast<uint8_t>(value >> 16), static_cast<uint8_t>(value >> 24)};
  return xl_spool_write(w, b, 4);
}

int xlputbulkdata(XlWriter* w, uint32_t count, const void* bytes) { return xl_spool_write(w, bytes, count); }

// ------------------------------------------------------------ data types

int xl_data_ubyte(XlWriter* w, int32_t value) {
  if (!isU8(value)) return -1;
  uint8_t b[2] = {XL_UBYTE, static_cast<uint8_t>(value)};
  return xl_spool_write(w, b, 2);
}

int xl_data_uint16(XlWriter* w, int32_t value) {
  if (!isU16(value)) return -1;
  uint8_t b[3] = {XL_UINT16, static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8)};
  return xl_spool_write(w, b, 3);
}

int xl_data_uint32(XlWriter* w, uint32_t value) {
  return xlputubyte(w, XL_UINT32) || xlputreal32(w, value) ? -1 : 0;
}

int xl_data_sint16(XlWriter* w, int32_t value) {
  if (!isS16(value)) return -1;
  uint8_t b[3] = {XL_SINT16, static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8)};
  return xl_spool_write(w, b, 3);
}

int xl_data_real32(XlWriter* w, float value) {
  return xlputubyte(w, XL_REAL32) || xlputreal32(w, floatBits(value)) ? -1 : 0;
}

int xl_data_ubyte_array_hdr(XlWriter* w, uint32_t count) { return arrayHdr(w, XL_UBYTE_ARRAY, count); }
int xl_data_uint16_array_hdr(XlWriter* w, uint32_t count) { return arrayHdr(w, XL_UINT16_ARRAY, count); }
int xl_data_sint16_array_hdr(XlWriter* w, uint32_t count) { return arrayHdr(w, XL_SINT16_ARRAY, count); }

int xl_data_ubyte_array(XlWriter* w, uint32_t count, const uint8_t* values) {
  if (count > kMaxArray || (count && !values)) return -1;
  return xl_data_ubyte_array_hdr(w, count) || xl_spool_write(w, values, count) ? -1 : 0;
}

int xl_data_uint16_array(XlWriter* w, uint32_t count, const uint16_t* values) {
  if (count > kMaxArray || (count && !values)) return -1;
  return xl_data_uint16_array_hdr(w, count) || put16s(w, count, values) ? -1 : 0;
}

int xl_data_sint16_array(XlWriter* w, uint32_t count, const int16_t* values) {
  if (count > kMaxArray || (count && !values)) return -1;
  return xl_data_sint16_array_hdr(w, count) || put16s(w, count, values) ? -1 : 0;
}

int xl_data_stream_array(XlWriter* w, uint32_t count, const uint8_t* values) {
  if (count > kMaxArray || (count && !values)) return -1;
  uint8_t h[4] = {XL_UBYTE_ARRAY, XL_UINT16, static_cast<uint8_t>(count), static_cast<uint8_t>(count >> 8)};
  return xl_spool_write(w, h, 4) || xl_spool_write(w, values, count) ? -1 : 0;
}

int xl_data_ubyte_xy(XlWriter* w, int32_t x, int32_t y) {
  if (!isU8(x) || !isU8(y)) return -1;
  uint8_t b[3] = {XL_UBYTE_XY, static_cast<uint8_t>(x), static_cast<uint8_t>(y)};
  return xl_spool_write(w, b, 3);
}

int xl_data_uint16_xy(XlWriter* w, int32_t x, int32_t y) {
  if (!isU16(x) || !isU16(y)) return -1;
  uint8_t b[5] = {XL_UINT16_XY, static_cast<uint8_t>(x), static_cast<uint8_t>(x >> 8),
                  static_cast<uint8_t>(y), static_cast<uint8_t>(y >> 8)};
  return xl_spool_write(w, b, 5);
}

int xl_data_sint16_xy(XlWriter* w, int32_t x, int32_t y) {
  if (!isS16(x) || !isS16(y)) return -1;
  uint8_t b[5] = {XL_SINT16_XY, static_cast<uint8_t>(x), static_cast<uint8_t>(x >> 8),
                  static_cast<uint8_t>(y), static_cast<uint8_t>(y >> 8)};
  return xl_spool_write(w, b, 5);
}

int xl_data_real32_xy(XlWriter* w, float x, float y) {
  return xlputubyte(w, XL_REAL32_XY) || xlputreal32(w, floatBits(x)) || xlputreal32(w, floatBits(y)) ? -1 : 0;
}

int xl_data_ubyte_box(XlWriter* w, int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
  if (!isU8(x1) || !isU8(y1) || !isU8(x2) || !isU8(y2)) return -1;
  uint8_t b[5] = {XL_UBYTE_BOX, static_cast<uint8_t>(x1), static_cast<uint8_t>(y1), static_cast<uint8_t>(x2),
                  static_cast<uint8_t>(y2)};
  return xl_spool_write(w, b, 5);
}

int xl_data_sint16_box(XlWriter* w, int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
  if (!isS16(x1) || !isS16(y1) || !isS16(x2) || !isS16(y2)) return -1;
  uint8_t b[9] = {XL_SINT16_BOX};
  int32_t v[4] = {x1, y1, x2, y2};
  for (int i = 0; i < 4; ++i) {
    b[1 + 2 * i] = static_cast<uint8_t>(v[i]);
    b[2 + 2 * i] = static_cast<uint8_t>(v[i] >> 8);
  }
  return xl_spool_write(w, b, 9);
}

int xl_data_s16or8_xy(XlWriter* w, int32_t x, int32_t y) {
  if (isU8(x) && isU8(y)) return xl_data_ubyte_xy(w, x, y);
  return xl_data_sint16_xy(w, x, y);
}

int xl_data_s16or8_box(XlWriter* w, int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
  if (isU8(x1) && isU8(y1) && isU8(x2) && isU8(y2)) return xl_data_ubyte_box(w, x1, y1, x2, y2);
  return xl_data_sint16_box(w, x1, y1, x2, y2);
}

// ------------------------------------------- attributes, data, operators

int xl_attribute(XlWriter* w, uint32_t id) {
  if (id > 0xFFFF) return -1;
  if (id < 256) {
    uint8_t b[2] = {XL_ATTR_UBYTE, static_cast<uint8_t>(id)};
    return xl_spool_write(w, b, 2);
  }
  uint8_t b[3] = {XL_ATTR_UINT16, static_cast<uint8_t>(id), static_cast<uint8_t>(id >> 8)};
  return xl_spool_write(w, b, 3);
}

int xl_embeddeddata_hdr(XlWriter* w, uint64_t length) {
  if (length > 0xFFFFFFFFu) return -1;
  if (length < 256) {
    uint8_t b[2] = {XL_EMBEDDED_BYTE, static_cast<uint8_t>(length)};
    return xl_spool_write(w, b, 2);
  }
  return xlputubyte(w, XL_EMBEDDED_LONG) || xlputreal32(w, static_cast<uint32_t>(length)) ? -1 : 0;
}

int xl_embeddeddata_data(XlWriter* w, uint32_t length, const void* bytes) {
  return xl_spool_write(w, bytes, length);
}

int xl_embeddeddata(XlWriter* w, uint32_t length, const void* bytes) {
  if (length && !bytes) return -1;
  return xl_embeddeddata_hdr(w, length) || xl_embeddeddata_data(w, length, bytes) ? -1 : 0;
}

int xl_tag(XlWriter* w, uint32_t tag) { return xlputubyte(w, tag); }

// -------------------------------------------------- fitting coordinates

int xl_check_range(XlWriter*, uint32_t count, XlPoint* points, convctm* ctm) {
  *ctm = convctm{0, 0, 0, 1.0f, 1.0f};
  if (!count || !points) return 0;
  int64_t minX = points[0].x, maxX = minX, minY = points[0].y, maxY = minY;
  bool fits = true;
  for (uint32_t i = 0; i < count; ++i) {
    const XlPoint& p = points[i];
    fits = fits && isS16(p.x) && isS16(p.y);
    minX = std::min<int64_t>(minX, p.x);
    maxX = std::max<int64_t>(maxX, p.x);
    minY = std::min<int64_t>(minY, p.y);
    maxY = std::max<int64_t>(maxY, p.y);
  }
  if (fits) return 0;
  int64_t width = maxX - minX, height = maxY - minY;
  int64_t cx = minX + width / 2, cy = minY + height / 2;
  // Centred, a span of n pixels reaches n - n / 2 on its far side: 65535
  // pixels would end at 32768, one beyond sint16. From that span on the
  // points are divided, by a divisor that brings every far side within it.
  int64_t div = 1;
  if (width >= 65535 || height >= 65535) div = std::max(width / 65535 + 1, height / 65535 + 1);
  for (uint32_t i = 0; i < count; ++i) {
    points[i].x = static_cast<int32_t>((points[i].x - cx) / div);
    points[i].y = static_cast<int32_t>((points[i].y - cy) / div);
  }
  ctm->dx = static_cast<int32_t>(cx);
  ctm->dy = static_cast<int32_t>(cy);
  ctm->sx = ctm->sy = static_cast<float>(div);
  return 0;
}

int xl_set_convctm(XlWriter* w, const convctm* ctm) {
  if (!ctm) return -1;
  if (originSteps(w, ctm->dx, ctm->dy)) return -1;
  if (ctm->angle != 0 && xl_setpagerotation(w, ctm->angle)) return -1;
  if ((ctm->sx != 1.0f || ctm->sy != 1.0f) && xl_setpagescale(w, ctm->sx, ctm->sy)) return -1;
  return 0;
}

int xl_restore_convctm(XlWriter* w, const convctm* ctm) {
  if (!ctm) return -1;
  if ((ctm->sx != 1.0f || ctm->sy != 1.0f) && xl_setpagescale(w, 1.0f / ctm->sx, 1.0f / ctm->sy)) return -1;
  if (ctm->angle != 0 && xl_setpagerotation(w, -ctm->angle)) return -1;
  return originSteps(w, -static_cast<int64_t>(ctm->dx), -static_cast<int64_t>(ctm->dy));
}

void xl_convert_point(const convctm* ctm, int32_t x, int32_t y, int32_t* outX, int32_t* outY) {
  *outX = convert(x, ctm->dx, ctm->sx);
  *outY = convert(y, ctm->dy, ctm->sy);
}

void xl_convert_point_rel(const convctm* ctm, int32_t x, int32_t y, int32_t prevX, int32_t prevY,
                          int32_t* outX, int32_t* outY) {
  *outX = convert(x, prevX, ctm->sx);
  *outY = convert(y, prevY, ctm->sy);
}

uint32_t xl_make_typemask(int32_t value) {
  uint32_t m = 0;
  if (isU8(value)) m |= 0x1;
  if (inRange(value, -128, 127)) m |= 0x2;
  if (isU16(value)) m |= 0x4;
  if (isS16(value)) m |= 0x8;
  return m;
}

int32_t xl_get_type(uint32_t mask, int32_t* code) {
  if (mask & 0x3) {
    *code = (mask & 0x2) ? XL_POINT_SBYTE : XL_POINT_UBYTE;
    return 2;
  }
  if (mask & 0xC) {
    *code = (mask & 0x8) ? XL_POINT_SINT16 : XL_POINT_UINT16;
    return 4;
  }
  *code = 0;
  return 0;
}

int32_t xl_convert_points_range(XlWriter*, uint32_t count, const XlPoint* points, const convctm* ctm,
                                int32_t* pointType, std::vector<uint8_t>& out, XlPoint* prev, bool* relative,
                                bool curve) {
  out.clear();
  if (relative) *relative = false;
  if (!points || !ctm || !pointType) return -1;
  const uint32_t limit = std::min<uint32_t>(count, 65535);
  uint32_t absMask = 0xF, relMask = 0xF;
  XlPoint last = prev ? *prev : XlPoint{0, 0};
  uint32_t taken = 0;
  for (; taken < limit; ++taken) {
    const XlPoint& p = points[taken];
    int32_t ax, ay;
    xl_convert_point(ctm, p.x, p.y, &ax, &ay);
    uint32_t a = absMask & xl_make_typemask(ax) & xl_make_typemask(ay);
    uint32_t r = 0;
    if (prev) {
      int32_t rx, ry;
      xl_convert_point_rel(ctm, p.x, p.y, last.x, last.y, &rx, &ry);
      r = relMask & xl_make_typemask(rx) & xl_make_typemask(ry);
    }
    if (a == 0 && r == 0) break;
    absMask = a;
    relMask = r;
    if (!curve || taken % 3 == 2) last = p;
  }
  if (taken == 0) return 0;

  int32_t absCode = 0, relCode = 0;
  int32_t absBytes = xl_get_type(absMask, &absCode);
  int32_t relBytes = prev ? xl_get_type(relMask, &relCode) : 0;
  bool useRel;
  if (relBytes && !(absBytes && absBytes < relBytes))
    useRel = true;
  else if (absBytes)
    useRel = false;
  else
    return -1;
  int32_t bytes = useRel ? relBytes : absBytes;
  int32_t code = useRel ? relCode : absCode;
  try {
    out.resize(static_cast<size_t>(taken) * bytes);
  } catch (const std::bad_alloc&) {
    return -1;
  }
  XlPoint from = prev ? *prev : XlPoint{0, 0};
  uint8_t* o = out.data();
  for (uint32_t i = 0; i < taken; ++i) {
    const XlPoint& p = points[i];
    int32_t x, y;
    if (useRel)
      xl_convert_point_rel(ctm, p.x, p.y, from.x, from.y, &x, &y);
    else
      xl_convert_point(ctm, p.x, p.y, &x, &y);
    if (bytes == 2) {
      *o++ = static_cast<uint8_t>(x);
      *o++ = static_cast<uint8_t>(y);
    } else {
      *o++ = static_cast<uint8_t>(x);
      *o++ = static_cast<uint8_t>(x >> 8);
      *o++ = static_cast<uint8_t>(y);
      *o++ = static_cast<uint8_t>(y >> 8);
    }
    if (!curve || i % 3 == 2) from = p;
  }
  if (prev) *prev = from;
  *pointType = code;
  if (relative) *relative = useRel;
  return static_cast<int32_t>(taken);
}

namespace {

// One long path: runs packed and written under a transform that persists
// from run to run.
int multiPath(XlWriter* w, uint32_t count, const XlPoint* points, int32_t curX, int32_t curY, bool curve) {
  if (count && !points) return -1;
  convctm ctm{0, 0, 0, 1.0f, 1.0f};
  XlPoint prev{curX, curY};
  std::vector<uint8_t> buf;
  uint32_t at = 0;
  bool refitted = false;
  while (at < count) {
    int32_t type = 0;
    bool rel = false;
    int32_t run = xl_convert_points_range(w, count - at, points + at, &ctm, &type, buf, &prev, &rel, curve);
    if (run < 0) return -1;
    uint32_t use = curve ? static_cast<uint32_t>(run) / 3 * 3 : static_cast<uint32_t>(run);
    if (use == 0) {
      if (!curve) {
        ctm.dx = points[at].x;
        ctm.dy = points[at].y;
        continue;
      }
      // Fit the transform to the next segment once; a second miss fails.
      if (refitted || count - at < 3) return -1;
      XlPoint seg[3] = {points[at], points[at + 1], points[at + 2]};
      xl_check_range(w, 3, seg, &ctm);
      refitted = true;
      continue;
    }
    refitted = false;
    if (xl_whole(w, [&] {
          return xl_set_convctm(w, &ctm) ||
                         (curve ? xl_bezierpath_multi_noconv(w, use, type, rel, buf.data())
                                : xl_linepath_multi_noconv(w, use, type, rel, buf.data())) ||
                         xl_restore_convctm(w, &ctm)
                     ? -1
                     : 0;
        }))
      return -1;
    at += use;
  }
  return 0;
}

}  // namespace

int xl_linepath_multi_nt(XlWriter* w, uint32_t count, const XlPoint* points, int32_t curX, int32_t curY) {
  return multiPath(w, count, points, curX, curY, false);
}

int xl_bezierpath_multi_nt(XlWriter* w, uint32_t count, const XlPoint* points, int32_t curX, int32_t curY) {
  return multiPath(w, count, points, curX, curY, true);
}
