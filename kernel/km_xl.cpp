// The kernel build's PDEV-first writer names over the shared writer.
#include "km_xl.h"

#include <cstring>
#include <new>

namespace {

// The writer's sink: the PDEV's output buffer.
class KmXlSink final : public XlSink {
 public:
  explicit KmXlSink(PDEV* pdev) : pdev_(pdev) {}
  // The shared writer takes a byte count or a negative value, while pswrite gives a yes or no, so
  // success is reported as the full count and failure as -1. A partial write is not reported as
  // such.
  int32_t spoolWrite(const uint8_t* bytes, uint32_t count) override {
    return pswrite(pdev_, bytes, count) ? static_cast<int32_t>(count) : -1;
  }

 private:
  // Borrowed, not owned. The sink sits in storage reached from this same PDEV, so the pointer must
  // stay valid for as long as the writer is used.
  PDEV* pdev_;
};
// km_xlwriter builds the sink in place in this storage. A member added to KmXlSink that outgrows
// it stops the build here instead of overrunning the neighbouring fields.
static_assert(sizeof(KmXlSink) <= sizeof(PdevBuildPart::sinkStorage));

// Takes the FLOATOBJ by value because FLOATOBJ_GetFloat wants an address; the caller's object is
// left alone.
float f32(FLOATOBJ f) { return FLOATOBJ_GetFloat(&f); }

// Gives the bit pattern of the float, not its value converted to an integer: 1.0 becomes
// 0x3F800000, not 1. The memcpy avoids reading a float through an integer pointer.
uint32_t bits(FLOATOBJ f) {
  float v = f32(f);
  uint32_t b;
  std::memcpy(&b, &v, sizeof b);
  return b;
}

}  // namespace

// A null sink is the mark of a writer not yet made, so that field must be null before the first
// call for a PDEV. Later calls return the same writer with the state it has gathered. The sink is
// placed in the build part's own storage, so there is no separate block to free.
XlWriter* km_xlwriter(PDEV* pdev) {
  PdevBuildPart* part = pdev->pBuild;
  if (!part->writer.sink) {
    XlSink* sink = new (part->sinkStorage) KmXlSink(pdev);
    xlwriter_init(&part->writer, sink, XlCachePolicy::Kernel);
  }
  return &part->writer;
}

// The wrappers share their names with the shared writer's functions. The XlWriter* first argument
// selects the shared overload; passing pdev there instead would make the wrapper call itself.
int xlputubyte(PDEV* pdev, DWORD value) { return xlputubyte(km_xlwriter(pdev), value); }
int xlputuint16(PDEV* pdev, DWORD value) { return xlputuint16(km_xlwriter(pdev), value); }
// Uses the shared xlputreal32 because that one takes a raw 32-bit pattern, as the FLOATOBJ form
// below shows with bits(). The integer therefore goes out unconverted.
int xlputuint32(PDEV* pdev, DWORD value) { return xlputreal32(km_xlwriter(pdev), value); }
int xlputreal32(PDEV* pdev, FLOATOBJ value) { return xlputreal32(km_xlwriter(pdev), bits(value)); }
int xlputbulkdata(PDEV* pdev, DWORD size, const void* bytes) {
  return xlputbulkdata(km_xlwriter(pdev), size, bytes);
}
// Here the shared function is handed the float itself, not its bits() pattern as in xlputreal32
// above.
int xl_data_real32(PDEV* pdev, FLOATOBJ value) { return xl_data_real32(km_xlwriter(pdev), f32(value)); }
int xl_data_real32_xy(PDEV* pdev, FLOATOBJ x, FLOATOBJ y) {
  return xl_data_real32_xy(km_xlwriter(pdev), f32(x), f32(y));
}

int xl_setcolorspace_simple(PDEV* pdev, INT kind, INT space) {
  return xl_setcolorspace_simple(km_xlwriter(pdev), kind, space);
}
int xl_setcolorspace_palette(PDEV* pdev, INT kind, INT space, INT depth, INT size, const BYTE* palette) {
  return xl_setcolorspace_palette(km_xlwriter(pdev), kind, space, depth, size, palette);
}
int xl_setbrushsource_null(PDEV* pdev) { return xl_setbrushsource_null(km_xlwriter(pdev)); }
int xl_setbrushsource_gray(PDEV* pdev, INT level) { return xl_setbrushsource_gray(km_xlwriter(pdev), level); }
int xl_setbrushsource_rgb(PDEV* pdev, INT red, INT green, INT blue) {
  return xl_setbrushsource_rgb(km_xlwriter(pdev), red, green, blue);
}
int xl_setpensource_null(PDEV* pdev) { return xl_setpensource_null(km_xlwriter(pdev)); }
int xl_setpensource_rgb(PDEV* pdev, INT red, INT green, INT blue) {
  return xl_setpensource_rgb(km_xlwriter(pdev), red, green, blue);
}

int xl_setmiterlimit(PDEV* pdev, WORD limit) { return xl_setmiterlimit(km_xlwriter(pdev), limit); }
int xl_setmiterlimit_r32(PDEV* pdev, FLOATOBJ limit) {
  // A whole 16-bit value goes out as uint16; the rest as real32.
  LONG whole = FLOATOBJ_GetLong(&limit);
  // The range is tested before the value is narrowed to WORD, since 65536 would otherwise become
  // 0. A limit of 10.0 passes and goes out as the integer 10; 10.5 fails FLOATOBJ_EqualLong, and
  // 70000 or -1 fails the range, so those go out as reals.
  if (whole >= 0 && whole <= 0xFFFF && FLOATOBJ_EqualLong(&limit, whole))
    return xl_setmiterlimit(km_xlwriter(pdev), whole);
  return xl_setmiterlimit_r32(km_xlwriter(pdev), f32(limit));
}
int xl_setrop(PDEV* pdev, INT rop) { return xl_setrop(km_xlwriter(pdev), rop); }

int xl_setclipreplace(PDEV* pdev, INT region) { return xl_setclipreplace(km_xlwriter(pdev), region); }
int xl_setcliprectangle(PDEV* pdev, INT region, LONG left, LONG top, LONG right, LONG bottom) {
  return xl_setcliprectangle(km_xlwriter(pdev), region, left, top, right, bottom);
}
int xl_setcliptopage(PDEV* pdev) { return xl_setcliptopage(km_xlwriter(pdev)); }
int xl_setclipmode(PDEV* pdev, INT mode) { return xl_setclipmode(km_xlwriter(pdev), mode); }

int xl_setcoordinate(PDEV* pdev, FLOATOBJ a, FLOATOBJ b, FLOATOBJ c, FLOATOBJ d, FLOATOBJ dx, FLOATOBJ dy) {
  const ynlxform m{f32(a), f32(b), f32(c), f32(d), f32(dx), f32(dy)};
  // The paper direction is read from the PDEV at the time of the call, so the job's page control
  // must be filled in before the coordinate system is set.
  return xl_setcoordinate(km_xlwriter(pdev), &m, static_cast<int32_t>(pdev->job.pageCtrl.paperDirection));
}
int xl_set_convctm(PDEV* pdev, const convctm* record) { return xl_set_convctm(km_xlwriter(pdev), record); }
int xl_restore_convctm(PDEV* pdev, const convctm* record) {
  return xl_restore_convctm(km_xlwriter(pdev), record);
}
int xl_setpagedefaultctm(PDEV* pdev) { return xl_setpagedefaultctm(km_xlwriter(pdev)); }
int xl_setpageorigin(PDEV* pdev, LONG x, LONG y) { return xl_setpageorigin(km_xlwriter(pdev), x, y); }
int xl_setpagerotation(PDEV* pdev, LONG degrees) { return xl_setpagerotation(km_xlwriter(pdev), degrees); }
int xl_setpagescale(PDEV* pdev, FLOATOBJ x, FLOATOBJ y) {
  return xl_setpagescale(km_xlwriter(pdev), f32(x), f32(y));
}
// Points and record are passed as non-const pointers, so the shared check may change the caller's
// data; the set and restore calls take the record as const.
int xl_check_range(PDEV* pdev, DWORD count, XlPoint* points, convctm* record) {
  return xl_check_range(km_xlwriter(pdev), count, points, record);
}
int xl_linepath_multi_nt(PDEV* pdev, DWORD count, const XlPoint* points, LONG curX, LONG curY) {
  return xl_linepath_multi_nt(km_xlwriter(pdev), count, points, curX, curY);
}
int xl_bezierpath_multi_nt(PDEV* pdev, DWORD count, const XlPoint* points, LONG curX, LONG curY) {
  return xl_bezierpath_multi_nt(km_xlwriter(pdev), count, points, curX, curY);
}

int xl_SetFont(PDEV* pdev, DWORD nameLength, const CHAR* name, FLOATOBJ size, INT symbolSet) {
  return xl_SetFont(km_xlwriter(pdev), nameLength, name, f32(size), symbolSet);
}
int xl_SetCharAngle(PDEV* pdev, INT angle) { return xl_SetCharAngle(km_xlwriter(pdev), angle); }
int xl_SetCharScale(PDEV* pdev, FLOATOBJ x, FLOATOBJ y) {
  return xl_SetCharScale(km_xlwriter(pdev), f32(x), f32(y));
}
int xl_SetCharShear(PDEV* pdev, FLOATOBJ x, FLOATOBJ y) {
  return xl_SetCharShear(km_xlwriter(pdev), f32(x), f32(y));
}
int xl_SetCharBoldValue(PDEV* pdev, FLOATOBJ value) {
  return xl_SetCharBoldValue(km_xlwriter(pdev), f32(value));
}
int xl_SetCharAttributes(PDEV* pdev, INT attributes) {
  return xl_SetCharAttributes(km_xlwriter(pdev), attributes);
}
