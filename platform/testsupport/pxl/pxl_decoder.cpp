// Strict PCL XL reader; see pxl_decoder.h.
#include "pxl_decoder.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <map>
#include <set>

namespace pxl {
namespace {

// ---------------------------------------------------------------- types

// Element types in tag order within each group of six.
const char* const kElem[6] = {"ubyte", "uint16", "uint32", "sint16", "sint32", "real32"};
const size_t kElemSize[6] = {1, 2, 4, 2, 4, 4};

// Group of a data-type tag: 0 scalar, 1 array, 2 x,y, 3 box; -1 no data type.
int groupOf(uint8_t tag) {
  if (tag >= 0xC0 && tag <= 0xC5) return 0;
  if (tag >= 0xC8 && tag <= 0xCD) return 1;
  if (tag >= 0xD0 && tag <= 0xD5) return 2;
  if (tag >= 0xE0 && tag <= 0xE5) return 3;
  return -1;
}
int elemOf(uint8_t tag) { return tag & 0x07; }

// A type bit per data-type tag: group * 6 + element.
uint32_t bitOf(uint8_t tag) { return 1u << (groupOf(tag) * 6 + elemOf(tag)); }

enum : uint32_t {
  UB = 1u << 0,
  U16 = 1u << 1,
  U32 = 1u << 2,
  S16 = 1u << 3,
  S32 = 1u << 4,
  R32 = 1u << 5,
  AUB = 1u << 6,
  AU16 = 1u << 7,
  AS16 = 1u << 9,
  AR32 = 1u << 11,
  XUB = 1u << 12,
  XU16 = 1u << 13,
  XS16 = 1u << 15,
  XR32 = 1u << 17,
  BUB = 1u << 18,
  BU16 = 1u << 19,
  BS16 = 1u << 21,
  BR32 = 1u << 23,
  XYANY = XUB | XU16 | XS16 | XR32,
  BOXANY = BUB | BU16 | BS16 | BR32,
};

// Protocol classes as major * 10 + minor.
enum : uint8_t { C11 = 11, C20 = 20, C21 = 21, C30 = 30 };

struct AttrDef {
  uint16_t id;
  const char* name;
  uint32_t types;
  uint8_t since = C11;  // the first protocol class that has it
};

const AttrDef kAttrs[] = {
    {0x02, "PaletteDepth", UB},
    {0x03, "ColorSpace", UB},
    {0x04, "NullBrush", UB},
    {0x05, "NullPen", UB},
    {0x06, "PaletteData", AUB | AU16},
    {0x08, "PatternSelectID", S16 | U16 | UB},
    {0x09, "GrayLevel", UB | R32},
    {0x0B, "RGBColor", AUB | AR32},
    {0x0C, "PatternOrigin", XYANY},
    {0x0D, "NewDestinationSize", XUB | XU16},
    {0x0E, "PrimaryArray", AUB | AR32, C20},
    {0x0F, "PrimaryDepth", UB, C20},
    {0x1D, "AllObjectTypes", UB, C30},
    {0x1E, "TextObjects", UB, C30},
    {0x1F, "VectorObjects", UB, C30},
    {0x20, "RasterObjects", UB, C30},
    {0x21, "DeviceMatrix", UB},
    {0x22, "DitherMatrixDataType", UB},
    {0x23, "DitherOrigin", XYANY},
    {0x24, "MediaDestination", UB | AUB},
    {0x25, "MediaSize", UB | AUB},
    {0x26, "MediaSource", UB},
    {0x27, "MediaType", AUB},
    {0x28, "Orientation", UB},
    {0x29, "PageAngle", S16 | UB | U16 | R32},
    {0x2A, "PageOrigin", XYANY},
    {0x2B, "PageScale", XUB | XU16 | XR32},
    {0x2C, "ROP3", UB},
    {0x2D, "TxMode", UB},
    {0x2F, "CustomMediaSize", XU16 | XR32},
    {0x30, "CustomMediaSizeUnits", UB},
    {0x31, "PageCopies", UB | U16},
    {0x32, "DitherMatrixSize", XUB | XU16},
    {0x33, "DitherMatrixDepth", UB},
    {0x34, "SimplexPageMode", UB},
    {0x35, "DuplexPageMode", UB},
    {0x36, "DuplexPageSide", UB},
    {0x41, "ArcDirection", UB},
    {0x42, "BoundingBox", BOXANY},
    {0x43, "DashOffset", UB | U16 | S16 | R32},
    {0x44, "EllipseDimension", XUB | XU16 | XR32},
    {0x45, "EndPoint", XYANY},
    {0x46, "FillMode", UB},
    {0x47, "LineCapStyle", UB},
    {0x48, "LineJoinStyle", UB},
    {0x49, "MiterLength", UB | U16 | R32},
    {0x4A, "LineDashStyle", AUB | AU16 | AS16 | AR32},
    {0x4B, "PenWidth", UB | U16 | R32},
    {0x4C, "Point", XYANY},
    {0x4D, "NumberOfPoints", UB | U16},
    {0x4E, "SolidLine", UB},
    {0x4F, "StartPoint", XYANY},
    {0x50, "PointType", UB},
    {0x51, "ControlPoint1", XYANY},
    {0x52, "ControlPoint2", XYANY},
    {0x53, "ClipRegion", UB},
    {0x54, "ClipMode", UB},
    {0x62, "ColorDepth", UB},
    {0x63, "BlockHeight", UB | U16},
    {0x64, "ColorMapping", UB},
    {0x65, "CompressMode", UB},
    {0x66, "DestinationBox", BOXANY},
    {0x67, "DestinationSize", XUB | XU16},
    {0x68, "PatternPersistence", UB},
    {0x69, "PatternDefineID", S16 | U16 | UB},
    {0x6B, "SourceHeight", UB | U16},
    {0x6C, "SourceWidth", UB | U16},
    {0x6D, "StartLine", UB | U16},
    {0x6E, "PadBytesMultiple", UB, C20},
    {0x6F, "BlockByteLength", U32, C20},
    {0x73, "NumberOfScanLines", UB | U16},
    {0x78, "ColorTreatment", UB, C21},
    {0x81, "CommentData", AUB | AU16},
    {0x82, "DataOrg", UB},
    {0x86, "Measure", UB},
    {0x88, "SourceType", UB},
    {0x89, "UnitsPerMeasure", XUB | XU16 | XR32},
    {0x8B, "StreamName", AUB | AU16},
    {0x8C, "StreamDataLength", U32},
    {0x8F, "ErrorReport", UB},
    {0xA1, "CharAngle", S16 | U16 | UB | R32},
    {0xA2, "CharCode", UB | U16},
    {0xA3, "CharDataSize", UB | U16 | U32},
    {0xA4, "CharScale", XUB | XU16 | XR32},
    {0xA5, "CharShear", XUB | XU16 | XS16 | XR32},
    {0xA6, "CharSize", UB | U16 | R32},
    {0xA7, "FontHeaderLength", UB | U16 | U32},
    {0xA8, "FontName", AUB | AU16},
    {0xA9, "FontFormat", UB},
    {0xAA, "SymbolSet", UB | U16},
    {0xAB, "TextData", AUB | AU16},
    {0xAC, "CharSubModeArray", AUB},
    {0xAD, "WritingMode", UB, C20},
    {0xAF, "XSpacingData", AUB | AU16 | AS16 | AR32},
    {0xB0, "YSpacingData", AUB | AU16 | AS16 | AR32},
    {0xB1, "CharBoldValue", R32},
};

const AttrDef* findAttr(uint16_t id) {
  for (const auto& a : kAttrs)
    if (a.id == id) return &a;
  return nullptr;
}

// ------------------------------------------------------------ operators

enum class Where { NoSession, Anywhere, Session, Page, SessionOrPage };
enum class Block { None, Image, RastPattern, FontHeader, Char, Stream, Scan };
// When an operator reads embedded data: never, always, with NumberOfPoints
// (paths), with DitherMatrixDataType (a halftone's own dither matrix).
enum class Data { None, Always, Points, Dither };

const char* blockName(Block b) {
  switch (b) {
    case Block::Image:
      return "BeginImage";
    case Block::RastPattern:
      return "BeginRastPattern";
    case Block::FontHeader:
      return "BeginFontHeader";
    case Block::Char:
      return "BeginChar";
    case Block::Stream:
      return "BeginStream";
    case Block::Scan:
      return "BeginScan";
    default:
      return "";
  }
}

using Ids = std::initializer_list<uint16_t>;
using Groups = std::initializer_list<Ids>;
using Pairs = std::initializer_list<std::pair<uint16_t, uint16_t>>;

struct OpDef {
  uint8_t tag;
  const char* name;
  Where where;
  Ids allowed;
  Groups required;  // each group: exactly one of its members
  Pairs needs;      // first present -> second present
  Data data = Data::None;
  Block inside = Block::None;  // the block it must sit in
  Block opens = Block::None;
  bool closes = false;  // closes the block it sits in
  uint8_t since = C11;  // the first protocol class that has it
};

#define BRUSH_ATTRS(NULLID) \
  { NULLID, 0x09, 0x0B, 0x08, 0x0C, 0x0D, 0x0E, 0x0F }
#define BRUSH_GROUP(NULLID)            \
  {                                    \
    { NULLID, 0x09, 0x0B, 0x08, 0x0E } \
  }
#define BRUSH_NEEDS                            \
  {                                            \
    {0x0C, 0x08}, {0x0D, 0x08}, { 0x0F, 0x0E } \
  }

// Halftoning, trapping and neutral-axis choices for all objects or per kind.
#define OBJECT_ATTRS \
  { 0x1D, 0x1E, 0x1F, 0x20 }

const OpDef kOps[] = {
    {0x41, "BeginSession", Where::NoSession, {0x89, 0x86, 0x8F}, {{0x89}, {0x86}}, {}},
    {0x42, "EndSession", Where::Session, {}, {}, {}},
    {0x43,
     "BeginPage",
     Where::Session,
     {0x28, 0x26, 0x25, 0x2F, 0x30, 0x27, 0x24, 0x34, 0x35, 0x36},
     {{0x28}, {0x25, 0x2F}},
     {{0x2F, 0x30}, {0x30, 0x2F}, {0x36, 0x35}}},
    {0x44, "EndPage", Where::Page, {0x31}, {}, {}},
    {0x47, "Comment", Where::Anywhere, {0x81}, {}, {}},
    {0x48, "OpenDataSource", Where::Session, {0x88, 0x82}, {{0x88}, {0x82}}, {}},
    {0x49, "CloseDataSource", Where::Session, {}, {}, {}},
    {0x4F,
     "BeginFontHeader",
     Where::SessionOrPage,
     {0xA8, 0xA9},
     {{0xA8}, {0xA9}},
     {},
     Data::None,
     Block::None,
     Block::FontHeader},
    {0x50, "ReadFontHeader", Where::SessionOrPage, {0xA7}, {{0xA7}}, {}, Data::Always, Block::FontHeader},
    {0x51,
     "EndFontHeader",
     Where::SessionOrPage,
     {},
     {},
     {},
     Data::None,
     Block::FontHeader,
     Block::None,
     true},
    {0x52, "BeginChar", Where::SessionOrPage, {0xA8}, {{0xA8}}, {}, Data::None, Block::None, Block::Char},
    {0x53, "ReadChar", Where::SessionOrPage, {0xA2, 0xA3}, {{0xA2}, {0xA3}}, {}, Data::Always, Block::Char},
    {0x54, "EndChar", Where::SessionOrPage, {}, {}, {}, Data::None, Block::Char, Block::None, true},
    {0x55, "RemoveFont", Where::SessionOrPage, {0xA8}, {{0xA8}}, {}},
    {0x56,
     "SetCharAttributes",
     Where::Page,
     {0xAD},
     {{0xAD}},
     {},
     Data::None,
     Block::None,
     Block::None,
     false,
     C20},
    {0x57, "SetDefaultGS", Where::Page, {}, {}, {}, Data::None, Block::None, Block::None, false, C20},
    {0x58,
     "SetColorTreatment",
     Where::Page,
     {0x78},
     {},
     {},
     Data::None,
     Block::None,
     Block::None,
     false,
     C21},
    {0x5B,
     "BeginStream",
     Where::SessionOrPage,
     {0x8B},
     {{0x8B}},
     {},
     Data::None,
     Block::None,
     Block::Stream,
     false,
     C20},
    {0x5C,
     "ReadStream",
     Where::SessionOrPage,
     {0x8C},
     {{0x8C}},
     {},
     Data::Always,
     Block::Stream,
     Block::None,
     false,
     C20},
    {0x5D, "EndStream", Where::SessionOrPage, {}, {}, {}, Data::None, Block::Stream, Block::None, true, C20},
    {0x5E, "ExecStream", Where::Page, {0x8B}, {{0x8B}}, {}, Data::None, Block::None, Block::None, false, C20},
    {0x5F,
     "RemoveStream",
     Where::SessionOrPage,
     {0x8B},
     {{0x8B}},
     {},
     Data::None,
     Block::None,
     Block::None,
     false,
     C20},
    {0x60, "PopGS", Where::Page, {}, {}, {}},
    {0x61, "PushGS", Where::Page, {}, {}, {}},
    {0x62, "SetClipReplace", Where::Page, {0x53}, {{0x53}}, {}},
    {0x63, "SetBrushSource", Where::Page, BRUSH_ATTRS(0x04), BRUSH_GROUP(0x04), BRUSH_NEEDS},
    {0x64, "SetCharAngle", Where::Page, {0xA1}, {{0xA1}}, {}},
    {0x65, "SetCharScale", Where::Page, {0xA4}, {{0xA4}}, {}},
    {0x66, "SetCharShear", Where::Page, {0xA5}, {{0xA5}}, {}},
    {0x67, "SetClipIntersect", Where::Page, {0x53}, {{0x53}}, {}},
    {0x68, "SetClipRectangle", Where::Page, {0x53, 0x42}, {{0x53}, {0x42}}, {}},
    {0x69, "SetClipToPage", Where::Page, {}, {}, {}},
    {0x6A, "SetColorSpace", Where::Page, {0x03, 0x02, 0x06}, {{0x03}}, {{0x02, 0x06}, {0x06, 0x02}}},
    {0x6B, "SetCursor", Where::Page, {0x4C}, {{0x4C}}, {}},
    {0x6C, "SetCursorRel", Where::Page, {0x4C}, {{0x4C}}, {}},
    // A dither matrix of the job's own (with its data), a device matrix,
    // or from class 3.0 on a method per kind of object.
    {0x6D,
     "SetHalftoneMethod",
     Where::Page,
     {0x23, 0x21, 0x22, 0x32, 0x33, 0x1D, 0x1E, 0x1F, 0x20},
     {},
     {{0x22, 0x32}, {0x22, 0x33}, {0x32, 0x22}, {0x33, 0x22}},
     Data::Dither},
    {0x6E, "SetFillMode", Where::Page, {0x46}, {{0x46}}, {}},
    {0x6F, "SetFont", Where::Page, {0xA8, 0xA6, 0xAA}, {{0xA8}, {0xA6}, {0xAA}}, {}},
    {0x70, "SetLineDash", Where::Page, {0x4A, 0x43, 0x4E}, {{0x4A, 0x4E}}, {{0x43, 0x4A}}},
    {0x71, "SetLineCap", Where::Page, {0x47}, {{0x47}}, {}},
    {0x72, "SetLineJoin", Where::Page, {0x48}, {{0x48}}, {}},
    {0x73, "SetMiterLimit", Where::Page, {0x49}, {{0x49}}, {}},
    {0x74, "SetPageDefaultCTM", Where::Page, {}, {}, {}},
    {0x75, "SetPageOrigin", Where::Page, {0x2A}, {{0x2A}}, {}},
    {0x76, "SetPageRotation", Where::Page, {0x29}, {{0x29}}, {}},
    {0x77, "SetPageScale", Where::Page, {0x2B, 0x86, 0x89}, {{0x2B, 0x86}}, {{0x86, 0x89}, {0x89, 0x86}}},
    {0x78, "SetPaintTxMode", Where::Page, {0x2D}, {{0x2D}}, {}},
    {0x79, "SetPenSource", Where::Page, BRUSH_ATTRS(0x05), BRUSH_GROUP(0x05), BRUSH_NEEDS},
    {0x7A, "SetPenWidth", Where::Page, {0x4B}, {{0x4B}}, {}},
    {0x7B, "SetROP", Where::Page, {0x2C}, {{0x2C}}, {}},
    {0x7C, "SetSourceTxMode", Where::Page, {0x2D}, {{0x2D}}, {}},
    {0x7D, "SetCharBoldValue", Where::Page, {0xB1}, {{0xB1}}, {}},
    {0x7E,
     "SetNeutralAxis",
     Where::Page,
     OBJECT_ATTRS,
     {},
     {},
     Data::None,
     Block::None,
     Block::None,
     false,
     C30},
    {0x7F, "SetClipMode", Where::Page, {0x54}, {{0x54}}, {}},
    {0x80, "SetPathToClip", Where::Page, {}, {}, {}},
    {0x81, "SetCharSubMode", Where::Page, {0xAC}, {{0xAC}}, {}},
    {0x84, "CloseSubPath", Where::Page, {}, {}, {}},
    {0x85, "NewPath", Where::Page, {}, {}, {}},
    {0x86, "PaintPath", Where::Page, {}, {}, {}},
    {0x91, "ArcPath", Where::Page, {0x42, 0x4F, 0x45, 0x41}, {{0x42}, {0x4F}, {0x45}}, {}},
    {0x92,
     "SetColorTrapping",
     Where::Page,
     OBJECT_ATTRS,
     {},
     {},
     Data::None,
     Block::None,
     Block::None,
     false,
     C30},
    {0x94,
     "SetAdaptiveHalftoning",
     Where::Page,
     OBJECT_ATTRS,
     {},
     {},
     Data::None,
     Block::None,
     Block::None,
     false,
     C30},
    {0x93,
     "BezierPath",
     Where::Page,
     {0x4D, 0x50, 0x51, 0x52, 0x45},
     {{0x4D, 0x45}},
     {{0x4D, 0x50}, {0x50, 0x4D}, {0x45, 0x51}, {0x45, 0x52}, {0x51, 0x45}, {0x52, 0x45}},
     Data::Points},
    {0x95,
     "BezierRelPath",
     Where::Page,
     {0x4D, 0x50, 0x51, 0x52, 0x45},
     {{0x4D, 0x45}},
     {{0x4D, 0x50}, {0x50, 0x4D}, {0x45, 0x51}, {0x45, 0x52}, {0x51, 0x45}, {0x52, 0x45}},
     Data::Points},
    {0x96, "Chord", Where::Page, {0x42, 0x4F, 0x45}, {{0x42}, {0x4F}, {0x45}}, {}},
    {0x97, "ChordPath", Where::Page, {0x42, 0x4F, 0x45}, {{0x42}, {0x4F}, {0x45}}, {}},
    {0x98, "Ellipse", Where::Page, {0x42}, {{0x42}}, {}},
    {0x99, "EllipsePath", Where::Page, {0x42}, {{0x42}}, {}},
    {0x9B,
     "LinePath",
     Where::Page,
     {0x45, 0x4D, 0x50},
     {{0x45, 0x4D}},
     {{0x4D, 0x50}, {0x50, 0x4D}},
     Data::Points},
    {0x9D,
     "LineRelPath",
     Where::Page,
     {0x45, 0x4D, 0x50},
     {{0x45, 0x4D}},
     {{0x4D, 0x50}, {0x50, 0x4D}},
     Data::Points},
    {0x9E, "Pie", Where::Page, {0x42, 0x4F, 0x45}, {{0x42}, {0x4F}, {0x45}}, {}},
    {0x9F, "PiePath", Where::Page, {0x42, 0x4F, 0x45}, {{0x42}, {0x4F}, {0x45}}, {}},
    {0xA0, "Rectangle", Where::Page, {0x42}, {{0x42}}, {}},
    {0xA1, "RectanglePath", Where::Page, {0x42}, {{0x42}}, {}},
    {0xA2, "RoundRectangle", Where::Page, {0x42, 0x44}, {{0x42}, {0x44}}, {}},
    {0xA3, "RoundRectanglePath", Where::Page, {0x42, 0x44}, {{0x42}, {0x44}}, {}},
    {0xA8, "Text", Where::Page, {0xAB, 0xAF, 0xB0}, {{0xAB}}, {}},
    {0xA9, "TextPath", Where::Page, {0xAB, 0xAF, 0xB0}, {{0xAB}}, {}},
    {0xB0,
     "BeginImage",
     Where::Page,
     {0x64, 0x62, 0x6C, 0x6B, 0x67, 0x66},
     {{0x64}, {0x62}, {0x6C}, {0x6B}, {0x67, 0x66}},
     {},
     Data::None,
     Block::None,
     Block::Image},
    {0xB1,
     "ReadImage",
     Where::Page,
     {0x6D, 0x63, 0x65, 0x6E},
     {{0x6D}, {0x63}, {0x65}},
     {},
     Data::Always,
     Block::Image},
    {0xB2, "EndImage", Where::Page, {}, {}, {}, Data::None, Block::Image, Block::None, true},
    {0xB3,
     "BeginRastPattern",
     Where::Page,
     {0x64, 0x62, 0x6C, 0x6B, 0x67, 0x69, 0x68},
     {{0x64}, {0x62}, {0x6C}, {0x6B}, {0x67}, {0x69}, {0x68}},
     {},
     Data::None,
     Block::None,
     Block::RastPattern},
    {0xB4,
     "ReadRastPattern",
     Where::Page,
     {0x6D, 0x63, 0x65, 0x6E},
     {{0x6D}, {0x63}, {0x65}},
     {},
     Data::Always,
     Block::RastPattern},
    {0xB5, "EndRastPattern", Where::Page, {}, {}, {}, Data::None, Block::RastPattern, Block::None, true},
    {0xB6, "BeginScan", Where::Page, {}, {}, {}, Data::None, Block::None, Block::Scan},
    {0xB8, "EndScan", Where::Page, {}, {}, {}, Data::None, Block::Scan, Block::None, true},
    {0xB9, "ScanLineRel", Where::Page, {0x73}, {}, {}, Data::Always, Block::Scan},
    // Data for another language, handed to it unread.
    {0xBF,
     "PassThrough",
     Where::SessionOrPage,
     {},
     {},
     {},
     Data::Always,
     Block::None,
     Block::None,
     false,
     C30},
};

const OpDef* findOp(uint8_t tag) {
  for (const auto& o : kOps)
    if (o.tag == tag) return &o;
  return nullptr;
}

bool isWhitespace(uint8_t b) { return b == 0x00 || (b >= 0x09 && b <= 0x0D) || b == 0x20; }

std::string hex(size_t v, int width = 2) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "0x%0*zX", width, v);
  return buf;
}

// --------------------------------------------------------------- reader

struct Fault {
  size_t offset;
  std::string message;
};

// The longest line of a job's text sections.
constexpr size_t kMaxTextLine = size_t(1) << 20;
// How much a streaming reader asks its source for at a time.
constexpr size_t kChunk = size_t(1) << 16;

// A Sink that keeps everything in one Job.
class Collect : public Sink {
 public:
  explicit Collect(Job& job) : job_(job) {}
  void line(const TextLine& l) override { job_.lines.push_back(l); }
  void op(Operator&& o) override { job_.ops.push_back(std::move(o)); }
  void font(FontHeader&& f) override { job_.fonts.push_back(std::move(f)); }

 private:
  Job& job_;
};

class Reader {
 public:
  // A job held in memory.
  Reader(const uint8_t* p, size_t n, Sink& sink, const Options& options)
      : sink_(sink), options_(options), p_(p), end_(n) {}
  // A job read piece by piece from `source`.
  Reader(Source& source, Sink& sink, const Options& options)
      : sink_(sink), options_(options), source_in_(&source), eof_(false) {}

  // Whole job.
  bool job() {
    while (have(1)) {
      if (!textSection()) return false;
      if (!have(1)) {
        if (streams_ > 0 && lastWasHeader_)
          return fail(end_, "the job ends right after its stream header line");
        break;
      }
      if (!binarySection(false)) return false;
    }
    if (!readFailure()) return false;
    if (options_.needStream && !streams_) {
      if (end_ == 0) return fail(0, "empty file: no PCL XL stream");
      return fail(end_, "no PCL XL stream (no \") HP-PCL XL;...\" stream header line)");
    }
    return true;
  }

  bool fragment(Start start) {
    fragment_ = true;
    session_ = true;
    source_ = start != Start::Session;
    page_ = start == Start::Page;
    return binarySection(true) && readFailure();
  }

  Fault fault{0, {}};

 private:
  Sink& sink_;
  Options options_;
  // The bytes [base_, end_) of the job: all of it in memory, or the part
  // of a streaming source's buffer not yet read past.
  const uint8_t* p_ = nullptr;
  size_t base_ = 0, end_ = 0;
  Source* source_in_ = nullptr;
  std::vector<uint8_t> buf_;
  bool eof_ = true;
  size_t pos_ = 0;
  size_t ops_ = 0;              // operators read
  size_t streams_ = 0;          // stream headers read
  bool lastWasHeader_ = false;  // the last line read was a stream header
  uint8_t class_ = C21;         // protocol class of the stream being read
  bool session_ = false, source_ = false, page_ = false;
  Block block_ = Block::None;
  uint32_t blockHeight_ = 0;  // source height of the open image or pattern
  // Bytes of one uncompressed row of the open image or pattern, before
  // padding (0: not known, nothing checked).
  uint64_t rowBytes_ = 0;
  // Colour space of the graphics state (0: not known) with the bytes of its
  // palette (0 none, -1 not known), and their copies saved by PushGS, as
  // runs of one state (a job may push the state millions of times).
  struct ColourState {
    uint32_t space = 0;
    int64_t paletteBytes = -1;
    bool operator==(const ColourState& o) const { return space == o.space && paletteBytes == o.paletteBytes; }
  };
  uint32_t colorSpace_ = 0;
  int64_t paletteBytes_ = -1;
  std::vector<std::pair<ColourState, uint64_t>> savedSpaces_;
  // Downloaded fonts: those defined, the names defined in this stream, the
  // header being gathered, the font of the open character block.
  struct FontState {
    uint8_t technology = 0;
    uint16_t numChars = 0;
    uint16_t numGlyphs = 0;
    bool metrics = false;  // TrueType: 'hmtx' and 'hhea' in the header
  };
  bool fragment_ = false;
  std::map<std::string, FontState> fonts_;
  std::set<std::string> seen_;
  std::string headerName_;
  size_t headerAt_ = 0;
  std::vector<uint8_t> headerData_;
  bool charChecked_ = false;
  std::string charName_;
  FontState charFont_;

  static uint32_t be(const uint8_t* p, size_t size) {
    uint32_t v = 0;
    for (size_t i = 0; i < size; ++i) v = (v << 8) | p[i];
    return v;
  }

  // A font name attribute (FontName) as text.
  static std::string fontName(const Operator& op) {
    const Attribute* a = op.find(0xA8);
    return a ? a->value.text() : std::string();
  }

  // Reads the gathered font header at EndFontHeader.
  bool fontHeader(size_t at) {
    const std::vector<uint8_t>& h = headerData_;
    std::string who = "font header of \"" + headerName_ + "\": ";
    auto bad = [&](const std::string& m) { return fail(at, who + m); };
    if (h.size() < 8) return bad(std::to_string(h.size()) + " bytes, shorter than the 8-byte header");
    FontHeader f;
    f.name = headerName_;
    f.offset = headerAt_;
    f.bytes = h;
    if (h[0] != 0) return bad("format " + std::to_string(h[0]) + " is not 0");
    f.orientation = h[1];
    if (f.orientation > 3) return bad("orientation " + std::to_string(f.orientation) + " is not 0..3");
    f.symbolSet = static_cast<uint16_t>(be(&h[2], 2));
    f.technology = h[4];
    if (f.technology != 1 && f.technology != 254)
      return bad("font scaling technology " + std::to_string(f.technology) + " is neither 1 nor 254");
    if (h[5] != 0) return bad("variety " + std::to_string(h[5]) + " is not 0");
    f.numChars = static_cast<uint16_t>(be(&h[6], 2));
    if (f.numChars == 0) return bad("number of characters 0");
    size_t pos = 8;
    bool ended = false;
    std::set<std::string> ids;
    while (pos < h.size()) {
      if (h.size() - pos < 6) return bad("truncated segment header at byte " + std::to_string(pos));
      std::string id(reinterpret_cast<const char*>(&h[pos]), 2);
      uint32_t size = be(&h[pos + 2], 4);
      if (h.size() - pos - 6 < size)
        return bad("segment at byte " + std::to_string(pos) + " of " + std::to_string(size) +
                   " bytes runs past the header's end");
      if (!ids.insert(id).second) return bad("segment \"" + printableId(id) + "\" given twice");
      f.segments.push_back({id, std::vector<uint8_t>(h.begin() + pos + 6, h.begin() + pos + 6 + size)});
      pos += 6 + size;
      if (id == "\xFF\xFF") {
        if (size != 0) return bad("null segment of " + std::to_string(size) + " bytes");
        ended = true;
        break;
      }
    }
    if (!ended) return bad("no null segment ends the segments");
    if (pos != h.size()) return bad(std::to_string(h.size() - pos) + " bytes after the null segment");
    FontState st;
    st.technology = f.technology;
    st.numChars = f.numChars;
    const FontHeader::Segment* gt = nullptr;
    const FontHeader::Segment* br = nullptr;
    for (const auto& sg : f.segments) {
      if (sg.id == "GT") gt = &sg;
      if (sg.id == "BR") br = &sg;
    }
    if (f.technology == 254) {
      if (gt) return bad("a bitmap font carries a \"GT\" segment");
      if (!br) return bad("a bitmap font without a \"BR\" segment");
      if (br->data.size() != 4)
        return bad("\"BR\" segment of " + std::to_string(br->data.size()) + " bytes, not 4");
      f.xRes = static_cast<uint16_t>(be(&br->data[0], 2));
      f.yRes = static_cast<uint16_t>(be(&br->data[2], 2));
      if (!f.xRes || !f.yRes) return bad("\"BR\" resolution of 0");
    } else {
      if (!gt) return bad("a TrueType font without a \"GT\" segment");
      if (!tableDirectory(gt->data, f, st, bad)) return false;
    }
    sink_.font(std::move(f));
    fonts_[headerName_] = st;
    seen_.insert(headerName_);
    return true;
  }

  static std::string printableId(const std::string& id) {
    std::string o;
    for (unsigned char c : id) {
      if (c < 0x20 || c >= 0x7F)
        o += "\\x" + hex(c).substr(2);
      else
        o += static_cast<char>(c);
    }
    return o;
  }

  // The "GT" segment: a TrueType table directory and the tables it points
  // at, offsets counted from the segment's start.
  template <class Bad>
  bool tableDirectory(const std::vector<uint8_t>& g, FontHeader& f, FontState& st, Bad& bad) {
    if (g.size() < 12)
      return bad("\"GT\" segment of " + std::to_string(g.size()) + " bytes has no table directory");
    f.sfntVersion = be(&g[0], 4);
    uint32_t n = be(&g[4], 2);
    f.numTables = static_cast<uint16_t>(n);
    if (n == 0) return bad("\"GT\" table directory of no tables");
    uint32_t p = 1, e = 0;
    while (p * 2 <= n) {
      p *= 2;
      ++e;
    }
    if (be(&g[6], 2) != 16 * p || be(&g[8], 2) != e || be(&g[10], 2) != 16 * n - 16 * p)
      return bad("\"GT\" searchRange, entrySelector or rangeShift do not follow from numTables " +
                 std::to_string(n));
    uint64_t dirEnd = 12 + 16ull * n;
    if (dirEnd > g.size())
      return bad("\"GT\" directory of " + std::to_string(n) + " entries runs past the segment");
    bool zeros = false;
    std::string last;
    for (uint32_t i = 0; i < n; ++i) {
      const uint8_t* d = &g[12 + 16 * i];
      FontHeader::Table t;
      bool allZero = std::all_of(d, d + 16, [](uint8_t b) { return b == 0; });
      if (allZero) {
        // Unused entries stand at the end of the directory.
        zeros = true;
        f.tables.push_back(t);
        continue;
      }
      if (zeros) return bad("\"GT\" directory entry " + std::to_string(i) + " follows an empty entry");
      t.tag.assign(reinterpret_cast<const char*>(d), 4);
      t.checksum = be(d + 4, 4);
      t.offset = be(d + 8, 4);
      t.length = be(d + 12, 4);
      if (!last.empty() && !(last < t.tag))
        return bad("\"GT\" table \"" + printableId(t.tag) + "\" out of order or repeated");
      last = t.tag;
      f.tables.push_back(t);
      if (t.tag == "gdir") {
        if (t.length != 0) return bad("\"gdir\" table is not empty");
        continue;
      }
      uint64_t padded = (static_cast<uint64_t>(t.length) + 3) / 4 * 4;
      if (t.offset % 4 != 0 || t.offset < dirEnd || t.offset + padded > g.size())
        return bad("\"GT\" table \"" + printableId(t.tag) + "\" at " + std::to_string(t.offset) + ", " +
                   std::to_string(t.length) + " bytes, lies outside the segment's table data");
      uint32_t sum = 0;
      for (uint64_t k = 0; k < padded; k += 4) sum += be(&g[t.offset + k], 4);
      if (sum != t.checksum)
        return bad("\"GT\" table \"" + printableId(t.tag) + "\" checksum " + hex(t.checksum, 8) +
                   " where its data sums to " + hex(sum, 8));
    }
    for (const char* need : {"gdir", "head", "maxp"})
      if (!f.hasTable(need)) return bad(std::string("\"GT\" directory without \"") + need + "\"");
    for (const auto& t : f.tables) {
      const uint8_t* d = t.tag.empty() ? nullptr : &g[t.offset];
      if (t.tag == "head") {
        if (t.length < 54 || be(d + 12, 4) != 0x5F0F3CF5u) return bad("\"head\" table malformed");
        if (be(d + 50, 2) > 1) return bad("\"head\" indexToLocFormat is not 0 or 1");
      }
      if (t.tag == "maxp") {
        if (t.length < 6) return bad("\"maxp\" table malformed");
        f.numGlyphs = static_cast<uint16_t>(be(d + 4, 2));
      }
    }
    st.numGlyphs = f.numGlyphs;
    st.metrics = f.hasTable("hmtx") && f.hasTable("hhea");
    if (f.hasTable("hmtx") != f.hasTable("hhea"))
      return bad("\"GT\" carries only one of \"hmtx\" and \"hhea\"");
    return true;
  }

  // A character of the open BeginChar against its font.
  bool character(const Operator& op) {
    const std::vector<uint8_t>& c = op.data;
    uint32_t code = static_cast<uint32_t>(op.num(0xA2));
    std::string who = "character " + std::to_string(code) + " of \"" + charName_ + "\": ";
    auto bad = [&](const std::string& m) { return fail(op.dataOffset, who + m); };
    bool tt = charFont_.technology == 1;
    if (code >= charFont_.numChars && !(tt && code == 0xFFFF))
      return bad("code beyond the font's " + std::to_string(charFont_.numChars) + " characters");
    if (c.size() < 2) return bad("shorter than its format and class");
    if (!tt) {
      if (c[0] != 0 || c[1] != 0)
        return bad("format " + std::to_string(c[0]) + " class " + std::to_string(c[1]) +
                   " in a bitmap font (format 0 class 0)");
      if (c.size() < 10) return bad("bitmap character shorter than its 10-byte header");
      uint64_t w = be(&c[6], 2), hgt = be(&c[8], 2);
      uint64_t want = 10 + hgt * ((w + 7) / 8);
      if (c.size() != want)
        return bad(std::to_string(c.size()) + " bytes where " + std::to_string(w) + " x " +
                   std::to_string(hgt) + " pixels take " + std::to_string(want));
      return true;
    }
    if (c[0] != 1) return bad("format " + std::to_string(c[0]) + " in a TrueType font (format 1)");
    if (c[1] > 2) return bad("class " + std::to_string(c[1]) + " is not 0, 1 or 2");
    size_t head = c[1] == 0 ? 6 : c[1] == 1 ? 10 : 12;
    if (c.size() < head) return bad("shorter than its " + std::to_string(head) + "-byte header");
    if (be(&c[2], 2) != c.size() - 2)
      return bad("size field " + std::to_string(be(&c[2], 2)) + " where the character holds " +
                 std::to_string(c.size() - 2) + " bytes after it");
    if (c[1] == 0 && !charFont_.metrics)
      return bad(
          "class 0 in a font without \"hmtx\" and \"hhea\" (its metrics must come with the character)");
    uint32_t glyph = be(&c[head - 2], 2);
    if (glyph >= charFont_.numGlyphs)
      return bad("glyph index " + std::to_string(glyph) + " beyond the font's " +
                 std::to_string(charFont_.numGlyphs) + " glyphs");
    size_t glyf = c.size() - head;
    if (glyf != 0 && glyf < 10) return bad("glyph data of " + std::to_string(glyf) + " bytes");
    return true;
  }

  bool fail(size_t at, std::string msg) {
    fault = {at, std::move(msg)};
    return false;
  }

  // Text lines up to and including the stream header line; false on a
  // malformed header line.
  bool textSection() {
    while (have(1)) {
      size_t start = pos_;
      // The line's end, searched in what is read so far and then in more.
      const uint8_t* lf = nullptr;
      for (size_t looked = 0;;) {
        lf = static_cast<const uint8_t*>(std::memchr(ptr(start + looked), '\n', end_ - start - looked));
        looked = end_ - start;
        if (lf || looked > kMaxTextLine || !have(looked + 1)) break;
      }
      size_t end = lf ? start + static_cast<size_t>(lf - ptr(start)) : end_;
      if (end - start > kMaxTextLine)
        return fail(start, "a line of more than " + std::to_string(kMaxTextLine) +
                               " bytes where job-control text or a stream header line is expected (not a "
                               "PCL XL job?)");
      std::string line(reinterpret_cast<const char*>(ptr(start)), end - start);
      pos_ = lf ? end + 1 : end_;
      if (!line.empty() && line.back() == '\r') line.pop_back();
      // A stream header names its binding first: ')' binary little-endian,
      // '(' binary big-endian, '`' ASCII.
      bool header = line.size() >= 11 && (line[0] == ')' || line[0] == '(' || line[0] == '`') &&
                    line.compare(1, 10, " HP-PCL XL") == 0;
      if (!header) {
        lastWasHeader_ = false;
        sink_.line({start, ops_, line});
        continue;
      }
      if (line[0] != ')') return fail(start, "stream header names a binding other than binary little-endian");
      if (!lf) return fail(end_, "stream header line is not ended by a line feed (the job is cut short?)");
      if (!protocolClass(line, start)) return false;
      ++streams_;
      lastWasHeader_ = true;
      sink_.line({start, ops_, "=" + line});
      return true;
    }
    return true;
  }

  // The class a stream header line announces: ";MAJOR;MINOR" after the
  // language name, then the end of the line or ";" and a comment.
  bool protocolClass(const std::string& line, size_t at) {
    size_t i = 11;
    auto number = [&](int& n) {
      if (i >= line.size() || line[i] != ';') return false;
      size_t from = ++i;
      n = 0;
      while (i < line.size() && i - from < 3 && std::isdigit(static_cast<unsigned char>(line[i])))
        n = n * 10 + (line[i++] - '0');
      return i > from;
    };
    int major = 0, minor = 0;
    if (!number(major) || !number(minor) || (i < line.size() && line[i] != ';'))
      return fail(at,
                  "stream header does not announce a protocol class (\";MAJOR;MINOR\" after \"HP-PCL XL\")");
    const int cls = major * 10 + minor;
    const std::string name = std::to_string(major) + "." + std::to_string(minor);
    if (!options_.anyClass) {
      if (cls != C21)
        return fail(at, "stream header does not announce protocol class 2.1 (it announces " + name + ")");
    } else if (minor > 9 || (cls != C11 && cls != C20 && cls != C21 && cls != C30)) {
      return fail(at, "stream header announces protocol class " + name + ", none of 1.1, 2.0, 2.1 and 3.0");
    }
    class_ = static_cast<uint8_t>(cls);
    return true;
  }

  static std::string className(uint8_t cls) {
    return std::to_string(cls / 10) + "." + std::to_string(cls % 10);
  }

  // Whether the stream's class has something introduced in class `since`.
  bool inClass(uint8_t since, size_t at, const std::string& what) {
    if (since <= class_) return true;
    return fail(at, what + " belongs to protocol class " + className(since) + "; the stream announces " +
                        className(class_));
  }

  // ---- the bytes

  uint8_t byteAt(size_t i) const { return p_[i - base_]; }
  const uint8_t* ptr(size_t i) const { return p_ + (i - base_); }

  // Makes the `count` bytes from pos_ on readable; false when the job ends
  // before. A streaming reader drops what lies before pos_ first.
  bool have(size_t count) {
    while (end_ - pos_ < count && !eof_) {
      if (pos_ > base_) {
        buf_.erase(buf_.begin(), buf_.begin() + static_cast<std::ptrdiff_t>(pos_ - base_));
        base_ = pos_;
      }
      size_t old = buf_.size();
      buf_.resize(old + std::max(kChunk, count - (end_ - pos_)));
      size_t got = 0;
      while (old + got < buf_.size()) {
        size_t n = source_in_->read(buf_.data() + old + got, buf_.size() - old - got);
        if (n == 0) {
          eof_ = true;
          break;
        }
        got += n;
        // Enough for now: no waiting for a pipe to fill the whole piece.
        if (end_ - pos_ + got >= count) break;
      }
      buf_.resize(old + got);
      p_ = buf_.data();
      end_ = base_ + buf_.size();
    }
    return end_ - pos_ >= count;
  }

  // Passes over `count` bytes without keeping them; false when the job
  // ends before.
  bool skip(uint64_t count) {
    while (count > 0) {
      size_t step = static_cast<size_t>(std::min<uint64_t>(count, kChunk));
      if (!have(step)) return false;
      pos_ += step;
      count -= step;
    }
    return true;
  }

  // A source that failed ends the reading with its reason.
  bool readFailure() {
    if (!source_in_ || source_in_->failure.empty()) return true;
    return fail(end_, "reading stopped: " + source_in_->failure);
  }

  bool need(size_t count, size_t at, const char* what) {
    if (!have(count)) return fail(at, std::string("truncated ") + what);
    return true;
  }

  uint32_t le(size_t from, size_t size) const {
    uint32_t v = 0;
    for (size_t i = 0; i < size; ++i) v |= static_cast<uint32_t>(byteAt(from + i)) << (8 * i);
    return v;
  }

  double element(int elem, size_t at) const {
    uint32_t raw = le(at, kElemSize[elem]);
    switch (elem) {
      case 0:
        return raw & 0xFF;
      case 1:
        return raw & 0xFFFF;
      case 2:
        return raw;
      case 3:
        return static_cast<int16_t>(raw);
      case 4:
        return static_cast<int32_t>(raw);
      default: {
        float f;
        std::memcpy(&f, &raw, 4);
        return f;
      }
    }
  }

  // Reads the value whose tag is at pos_.
  bool value(Value& v) {
    size_t at = pos_;
    uint8_t tag = byteAt(pos_++);
    v.tag = tag;
    int group = groupOf(tag), elem = elemOf(tag);
    size_t count = group == 0 ? 1 : group == 2 ? 2 : 4;
    if (group == 1) {
      if (!need(1, at, "array length")) return false;
      uint8_t lt = byteAt(pos_++);
      if (lt == 0xC0) {
        if (!need(1, at, "array length")) return false;
        count = byteAt(pos_++);
      } else if (lt == 0xC1) {
        if (!need(2, at, "array length")) return false;
        count = le(pos_, 2);
        pos_ += 2;
      } else {
        return fail(pos_ - 1, "array length is not a ubyte or uint16 value (tag " + hex(lt) + ")");
      }
    }
    size_t bytes = count * kElemSize[elem];
    if (!need(bytes, at, (std::string(kElem[elem]) + (group == 1 ? " array" : " value")).c_str()))
      return false;
    v.v.resize(count);
    for (size_t i = 0; i < count; ++i) v.v[i] = element(elem, pos_ + i * kElemSize[elem]);
    pos_ += bytes;
    return true;
  }

  bool checkState(const OpDef& d, size_t at) {
    std::string n = d.name;
    switch (d.where) {
      case Where::NoSession:
        if (session_) return fail(at, n + " inside an open session");
        break;
      case Where::Anywhere:
        break;
      case Where::Session:
        if (!session_) return fail(at, n + " outside a session");
        if (page_) return fail(at, n + " inside a page (no EndPage)");
        break;
      case Where::Page:
        if (!page_) return fail(at, n + " outside BeginPage/EndPage");
        break;
      case Where::SessionOrPage:
        if (!session_) return fail(at, n + " outside a session");
        break;
    }
    if (d.where == Where::Anywhere) return true;
    if (d.inside != Block::None) {
      if (block_ != d.inside) return fail(at, n + " without an open " + blockName(d.inside));
    } else if (block_ != Block::None) {
      return fail(at, n + " inside an unclosed " + blockName(block_));
    }
    return true;
  }

  bool checkAttributes(const OpDef& d, const Operator& op) {
    std::string n = d.name;
    for (const auto& a : op.attributes) {
      if (std::find(d.allowed.begin(), d.allowed.end(), a.id) == d.allowed.end())
        return fail(a.offset, n + " does not accept attribute " + a.name);
    }
    for (const auto& g : d.required) {
      int present = 0;
      for (uint16_t id : g) present += op.has(id);
      if (present == 1) continue;
      std::string names;
      for (uint16_t id : g) names += (names.empty() ? "" : " or ") + attributeName(id);
      if (present == 0) return fail(op.offset, n + " misses required attribute " + names);
      return fail(op.offset, n + " carries more than one of " + names);
    }
    for (const auto& [a, b] : d.needs) {
      if (op.has(a) && !op.has(b))
        return fail(op.offset, n + ": attribute " + attributeName(a) + " needs " + attributeName(b));
    }
    return true;
  }

  // Reads the embedded data after op (pos_ at the data tag).
  bool embedded(Operator& op) {
    size_t at = pos_;
    if (!have(1)) return fail(at, op.name + " is not followed by its embedded data");
    uint8_t t = byteAt(pos_);
    size_t len;
    if (t == 0xFB) {
      if (!need(2, at, "embedded data length")) return false;
      len = byteAt(pos_ + 1);
      pos_ += 2;
    } else if (t == 0xFA) {
      if (!need(5, at, "embedded data length")) return false;
      len = le(pos_ + 1, 4);
      pos_ += 5;
    } else {
      return fail(at, op.name + " is not followed by its embedded data (tag " + hex(t) + ")");
    }
    op.hasData = true;
    op.dataOffset = at;
    op.dataLength = len;
    // The reader itself looks into font headers, characters and streams'
    // lengths only; other data is passed over unless the caller keeps it.
    const bool keep = options_.keepData || op.tag == 0x50 || op.tag == 0x53;
    if (!keep) return skip(len) || fail(at, "truncated embedded data");
    if (!need(len, at, "embedded data")) return false;
    op.data.assign(ptr(pos_), ptr(pos_) + len);
    pos_ += len;
    return true;
  }

  bool checkData(const OpDef& d, const Operator& op) {
    uint64_t len = op.dataLength;
    auto expect = [&](uint16_t id) -> bool {
      double want = op.num(id);
      if (static_cast<double>(len) != want)
        return fail(op.dataOffset, op.name + ": embedded data of " + std::to_string(len) + " bytes where " +
                                       attributeName(id) + " announces " +
                                       std::to_string(static_cast<uint64_t>(want)));
      return true;
    };
    switch (d.tag) {
      case 0x50:
        return expect(0xA7);
      case 0x53:
        return expect(0xA3);
      case 0x5C:
        return expect(0x8C);
      default:
        break;
    }
    if (d.data == Data::Points) {
      uint32_t count = static_cast<uint32_t>(op.num(0x4D));
      uint32_t type = static_cast<uint32_t>(op.num(0x50));
      if (type > 3) return fail(op.offset, op.name + ": PointType " + std::to_string(type) + " is not 0..3");
      if ((d.tag == 0x93 || d.tag == 0x95) && count % 3 != 0)
        return fail(op.offset,
                    op.name + ": NumberOfPoints " + std::to_string(count) + " is not a multiple of 3");
      uint64_t want = static_cast<uint64_t>(count) * (type < 2 ? 2 : 4);
      if (len != want)
        return fail(op.dataOffset, op.name + ": " + std::to_string(len) + " bytes of points where " +
                                       std::to_string(count) + " points of type " + std::to_string(type) +
                                       " take " + std::to_string(want));
    }
    return true;
  }

  // Applies an accepted operator to the state.
  bool apply(const OpDef& d, const Operator& op) {
    switch (d.tag) {
      case 0x41:
        session_ = true;
        break;
      case 0x42:
        session_ = false;
        source_ = false;
        break;
      // Each page starts from the default graphics state.
      case 0x43:
        page_ = true;
        colorSpace_ = 0;
        paletteBytes_ = 0;  // a page starts without a palette
        savedSpaces_.clear();
        break;
      case 0x44:
        page_ = false;
        colorSpace_ = 0;
        paletteBytes_ = -1;
        savedSpaces_.clear();
        break;
      case 0x48:
        if (source_) return fail(op.offset, "OpenDataSource while a data source is open");
        source_ = true;
        break;
      case 0x49:
        if (!source_) return fail(op.offset, "CloseDataSource without an open data source");
        source_ = false;
        break;
      case 0x4F: {
        std::string name = fontName(op);
        if (name.empty()) return fail(op.offset, "BeginFontHeader with an empty font name");
        if (op.num(0xA9) != 0) return fail(op.offset, "BeginFontHeader: FontFormat is not 0");
        if (fonts_.count(name))
          return fail(op.offset, "BeginFontHeader: font \"" + name + "\" is already defined");
        headerName_ = name;
        headerAt_ = op.offset;
        headerData_.clear();
        break;
      }
      case 0x50:
        headerData_.insert(headerData_.end(), op.data.begin(), op.data.end());
        break;
      case 0x51:
        if (!fontHeader(op.offset)) return false;
        break;
      case 0x52:
      case 0x55: {
        std::string name = fontName(op);
        auto it = fonts_.find(name);
        // In a fragment, a font it never defined was downloaded before it.
        bool before = fragment_ && !seen_.count(name);
        if (it == fonts_.end() && !before)
          return fail(op.offset, op.name + ": font \"" + name + "\" is not defined");
        if (d.tag == 0x55) {
          if (it != fonts_.end()) fonts_.erase(it);
          break;
        }
        charChecked_ = it != fonts_.end();
        charName_ = name;
        if (charChecked_) charFont_ = it->second;
        break;
      }
      case 0x53:
        if (charChecked_ && !character(op)) return false;
        break;
      case 0x6A: {
        colorSpace_ = static_cast<uint32_t>(op.num(0x03));
        const Attribute* palette = op.find(0x06);
        paletteBytes_ = palette ? static_cast<int64_t>(palette->value.v.size()) : 0;
        break;
      }
      case 0x61: {
        const ColourState now{colorSpace_, paletteBytes_};
        if (!savedSpaces_.empty() && savedSpaces_.back().first == now)
          ++savedSpaces_.back().second;
        else
          savedSpaces_.push_back({now, 1});
        break;
      }
      case 0x60:
        if (savedSpaces_.empty()) return fail(op.offset, "PopGS without a PushGS");
        colorSpace_ = savedSpaces_.back().first.space;
        paletteBytes_ = savedSpaces_.back().first.paletteBytes;
        if (--savedSpaces_.back().second == 0) savedSpaces_.pop_back();
        break;
      case 0xB0:
      case 0xB3: {
        blockHeight_ = static_cast<uint32_t>(op.num(0x6B));
        // Components per pixel: one index, or those of the colour space
        // (1 grey, 2 RGB); depth 0, 1, 2 is 1, 4, 8 bits.
        uint32_t mapping = static_cast<uint32_t>(op.num(0x64));
        uint32_t depth = static_cast<uint32_t>(op.num(0x62));
        uint32_t comps = mapping == 1 ? 1 : colorSpace_ == 1 ? 1 : colorSpace_ == 2 ? 3 : 0;
        uint32_t bits = depth == 0 ? 1 : depth == 1 ? 4 : depth == 2 ? 8 : 0;
        uint64_t width = static_cast<uint64_t>(op.num(0x6C));
        rowBytes_ = (comps && bits) ? (width * comps * bits + 7) / 8 : 0;
        // Indexed pixels need a palette of exactly one entry per index the
        // depth can name (8-bit components: 1 byte an entry in grey, 3 in
        // RGB); a printer refuses the image otherwise.
        if (mapping == 1 && bits && paletteBytes_ >= 0) {
          if (paletteBytes_ == 0)
            return fail(op.offset, op.name + ": indexed pixels without a palette in the colour space");
          const int64_t entryBytes = colorSpace_ == 1 ? 1 : colorSpace_ == 2 || colorSpace_ == 6 ? 3 : 0;
          const int64_t want = entryBytes << bits;
          if (entryBytes && paletteBytes_ != want)
            return fail(op.offset,
                        op.name + ": ColorDepth of " + std::to_string(bits) + " bits needs a palette of " +
                            std::to_string(int64_t{1} << bits) + " entries (" + std::to_string(want) +
                            " bytes); the colour space carries " + std::to_string(paletteBytes_) + " bytes");
        }
        break;
      }
      case 0xB1:
      case 0xB4: {
        // JPEG blocks came with class 2.0, delta-row blocks with 2.1.
        const double mode = op.num(0x65);
        if (mode == 2 && !inClass(C20, op.offset, op.name + " with JPEG compression")) return false;
        if (mode == 3 && !inClass(C21, op.offset, op.name + " with delta-row compression")) return false;
        double last = op.num(0x6D) + op.num(0x63);
        if (last > blockHeight_)
          return fail(op.offset, op.name + ": lines " + std::to_string(int64_t(op.num(0x6D))) + ".." +
                                     std::to_string(int64_t(last) - 1) + " beyond the source height " +
                                     std::to_string(blockHeight_));
        // Uncompressed rows are padded to PadBytesMultiple (4 when absent).
        if (rowBytes_ && op.num(0x65) == 0) {
          uint64_t pad = op.has(0x6E) ? static_cast<uint64_t>(op.num(0x6E)) : 4;
          if (pad == 0) return fail(op.offset, op.name + ": PadBytesMultiple 0");
          uint64_t row = (rowBytes_ + pad - 1) / pad * pad;
          uint64_t want = row * static_cast<uint64_t>(op.num(0x63));
          if (op.dataLength != want)
            return fail(op.dataOffset, op.name + ": " + std::to_string(op.dataLength) +
                                           " bytes of uncompressed rows where " +
                                           std::to_string(int64_t(op.num(0x63))) + " rows of " +
                                           std::to_string(row) + " bytes take " + std::to_string(want));
        }
        break;
      }
      default:
        break;
    }
    if (d.opens != Block::None) block_ = d.opens;
    if (d.closes) block_ = Block::None;
    return true;
  }

  // Operators until EndSession (whole job) or the end of the data.
  bool binarySection(bool fragment) {
    std::vector<Attribute> attrs;
    bool pendingValue = false;
    Value v;
    size_t vAt = 0;
    bool sawOperator = false;
    while (have(1)) {
      size_t at = pos_;
      uint8_t t = byteAt(pos_);
      // After EndSession the job's tail follows as text (it starts with an
      // escape); anything else must be another session.
      if (!fragment && !session_ && sawOperator && !pendingValue && attrs.empty() && t == 0x1B) return true;
      if (isWhitespace(t)) {
        ++pos_;
        continue;
      }
      if (groupOf(t) >= 0) {
        if (pendingValue) return fail(vAt, "value not followed by an attribute identifier");
        v = Value{};
        vAt = at;
        if (!value(v)) return false;
        pendingValue = true;
        continue;
      }
      if (t == 0xF8 || t == 0xF9) {
        size_t idLen = t == 0xF8 ? 1 : 2;
        if (!need(1 + idLen, at, "attribute identifier")) return false;
        uint16_t id = static_cast<uint16_t>(le(pos_ + 1, idLen));
        pos_ += 1 + idLen;
        if (!pendingValue) return fail(at, "attribute identifier " + hex(id) + " without a value");
        const AttrDef* ad = findAttr(id);
        if (!ad) return fail(at, "unknown attribute identifier " + hex(id));
        if (!inClass(ad->since, at, std::string("attribute ") + ad->name)) return false;
        if (!(bitOf(v.tag) & ad->types))
          return fail(vAt, std::string("attribute ") + ad->name + " given as " + v.typeName());
        for (const auto& a : attrs)
          if (a.id == id) return fail(at, std::string("attribute ") + ad->name + " given twice");
        attrs.push_back({id, ad->name, std::move(v), vAt});
        pendingValue = false;
        continue;
      }
      if (t == 0xFA || t == 0xFB) return fail(at, "embedded data without an operator that reads it");
      const OpDef* d = findOp(t);
      if (!d) return fail(at, "unknown tag " + hex(t));
      if (!inClass(d->since, at, d->name)) return false;
      if (pendingValue) return fail(vAt, "value not followed by an attribute identifier");
      ++pos_;
      sawOperator = true;
      Operator op;
      op.tag = t;
      op.name = d->name;
      op.offset = at;
      op.attributes = std::move(attrs);
      attrs.clear();
      if (!checkState(*d, at) || !checkAttributes(*d, op)) return false;
      bool reads = d->data == Data::Always || (d->data == Data::Points && op.has(0x4D)) ||
                   (d->data == Data::Dither && op.has(0x22));
      if (reads) {
        if (!source_)
          return fail(at, op.name + " reads embedded data without an open data source (no OpenDataSource)");
        if (!embedded(op) || !checkData(*d, op)) return false;
      }
      if (!apply(*d, op)) return false;
      ++ops_;
      sink_.op(std::move(op));
    }
    if (pendingValue) return fail(vAt, "value at the end of the stream without an attribute identifier");
    if (!attrs.empty())
      return fail(attrs.front().offset, "attribute list at the end of the stream without an operator");
    if (block_ != Block::None)
      return fail(end_, std::string("stream ends inside an unclosed ") + blockName(block_));
    if (!fragment && session_) return fail(end_, "stream ends inside a session (no EndSession)");
    return true;
  }
};

Result run(Reader& r, bool ok) {
  Result res;
  res.ok = ok;
  if (!ok) {
    res.errorOffset = r.fault.offset;
    res.error = r.fault.message;
  }
  return res;
}

std::string number(double d) {
  char buf[64];
  if (d == std::floor(d) && std::fabs(d) < 1e15)
    std::snprintf(buf, sizeof buf, "%lld", static_cast<long long>(d));
  else
    std::snprintf(buf, sizeof buf, "%.9g", d);
  return buf;
}

// Text as shown: the escape character as <ESC>, other bytes outside
// printable ASCII as \xHH, and (in quoted strings) '"' and '\' with a
// backslash, so that every listed string reads back unambiguously.
std::string printable(const std::string& s, bool quoted) {
  std::string o;
  for (unsigned char c : s) {
    if (c == 0x1B && !quoted)
      o += "<ESC>";
    else if (c < 0x20 || c >= 0x7F)
      o += "\\x" + hex(c).substr(2);
    else if (c == '\\' || (quoted && c == '"'))
      o += std::string("\\") + static_cast<char>(c);
    else
      o += static_cast<char>(c);
  }
  return o;
}

}  // namespace

std::string Value::elementType() const { return groupOf(tag) < 0 ? "?" : kElem[elemOf(tag)]; }

std::string Value::typeName() const {
  static const char* const suffix[4] = {"", "_array", "_xy", "_box"};
  int g = groupOf(tag);
  return g < 0 ? "?" : elementType() + suffix[g];
}

std::vector<uint8_t> Value::bytes() const {
  std::vector<uint8_t> b;
  b.reserve(v.size());
  for (double d : v) b.push_back(static_cast<uint8_t>(static_cast<int64_t>(d) & 0xFF));
  return b;
}

std::string Value::text() const {
  auto b = bytes();
  return std::string(b.begin(), b.end());
}

bool FontHeader::hasTable(const std::string& tag) const {
  for (const auto& t : tables)
    if (t.tag == tag) return true;
  return false;
}

const Attribute* Operator::find(uint16_t id) const {
  for (const auto& a : attributes)
    if (a.id == id) return &a;
  return nullptr;
}

double Operator::num(uint16_t id, size_t i) const {
  const Attribute* a = find(id);
  return a ? a->value.at(i) : 0;
}

std::vector<const Operator*> Job::all(uint8_t tag) const {
  std::vector<const Operator*> r;
  for (const auto& o : ops)
    if (o.tag == tag) r.push_back(&o);
  return r;
}

std::vector<uint8_t> Job::tags() const {
  std::vector<uint8_t> r;
  for (const auto& o : ops) r.push_back(o.tag);
  return r;
}

std::string Result::describe() const {
  if (ok) return "ok";
  return "offset " + hex(errorOffset, 8) + " (" + std::to_string(errorOffset) + "): " + error;
}

Result decode(const uint8_t* data, size_t size) {
  Job job;
  Collect sink(job);
  Reader r(data, size, sink, Options{});
  Result res = run(r, r.job());
  res.job = std::move(job);
  return res;
}

Result decode(const std::vector<uint8_t>& bytes) { return decode(bytes.data(), bytes.size()); }

Result decodeFragment(const uint8_t* data, size_t size, Start start) {
  Job job;
  Collect sink(job);
  Reader r(data, size, sink, Options{});
  Result res = run(r, r.fragment(start));
  res.job = std::move(job);
  return res;
}

Result decodeStream(Source& in, Sink& out, const Options& options) {
  Reader r(in, out, options);
  return run(r, r.job());
}

Result decodeFragment(const std::vector<uint8_t>& bytes, Start start) {
  return decodeFragment(bytes.data(), bytes.size(), start);
}

std::string operatorName(uint8_t tag) {
  const OpDef* d = findOp(tag);
  return d ? d->name : "";
}

std::string attributeName(uint16_t id) {
  const AttrDef* a = findAttr(id);
  return a ? a->name : "";
}

std::string listOperator(const Operator& op) {
  std::string s = hex(op.offset, 8) + " " + op.name;
  for (const auto& a : op.attributes) {
    s += " " + a.name + "=" + a.value.typeName() + "(";
    if (a.value.tag == 0xC8 && (a.id == 0x81 || a.id == 0xA8 || a.id == 0x27 || a.id == 0x8B)) {
      s += "\"" + printable(a.value.text(), true) + "\"";
    } else {
      for (size_t i = 0; i < a.value.v.size(); ++i) {
        if (i == 32) {
          s += ", ... " + std::to_string(a.value.v.size()) + " elements";
          break;
        }
        s += (i ? ", " : "") + number(a.value.v[i]);
      }
    }
    s += ")";
  }
  if (op.hasData) s += " [data " + std::to_string(op.dataLength) + " bytes]";
  return s;
}

std::string listLine(const TextLine& l) {
  if (!l.text.empty() && l.text[0] == '=') return "= " + printable(l.text.substr(1), false);
  return "| " + printable(l.text, false);
}

std::string listing(const Job& job) {
  std::string s;
  size_t line = 0;
  for (size_t i = 0; i <= job.ops.size(); ++i) {
    while (line < job.lines.size() && job.lines[line].beforeOperator == i)
      s += listLine(job.lines[line++]) + "\n";
    if (i < job.ops.size()) s += listOperator(job.ops[i]) + "\n";
  }
  return s;
}

}  // namespace pxl
