// Strict reader of PCL XL jobs (binary little-endian binding) for tests and
// the pxldump tool. Tests read the driver's own protocol class, 2.1, only;
// pxldump reads any class a stream header may announce (1.1, 2.0, 2.1, 3.0)
// and checks every operator, attribute and compression method against the
// class of its stream.
//
// It is deliberately written apart from the driver's own writer: it shares no
// tables or code with it, so a fault in the writer's tables cannot hide in
// the check.
//
// A job is read as text sections (the job-control header and tail, one
// record per line) around binary sections. A binary section starts after a
// stream header line (") HP-PCL XL;2;1;...", ending in a line feed) and ends
// with EndSession. A line of the text sections runs to at most 1 MB (a file
// without line ends is not a job). Inside a stream every tag is checked:
// - data types (scalars, arrays with a ubyte or uint16 length, x,y pairs,
//   boxes), attribute identifiers (F8 / F9) and embedded data (FB / FA);
//   whitespace bytes are skipped as the binding allows;
// - each value must be followed by its attribute identifier, each attribute
//   must be one the operator accepts, in a type the attribute allows, once;
//   required attributes must be present (some as "exactly one of");
// - operators must come in their allowed state: a session around pages and
//   data sources, drawing only inside BeginPage/EndPage, image, raster
//   pattern, font header, character and stream blocks opened and closed in
//   order, embedded data only where the operator reads it and only with the
//   data source open, of the length the attributes announce where they do
//   (uncompressed image and pattern rows: width, depth and colour space,
//   padded to PadBytesMultiple);
// - indexed images and raster patterns: the colour space in force carries a
//   palette of exactly 2, 16 or 256 entries for a ColorDepth of 1, 4 or 8
//   bits (a page starts without one; PushGS and PopGS save and restore it);
// - downloaded fonts: the font header gathered from its ReadFontHeader
//   blocks is read at EndFontHeader (format 0; TrueType with a "GT" table
//   directory whose entries lie in the segment, sorted, with matching
//   checksums, 'head', 'maxp' and 'gdir' present; bitmap with a "BR"
//   resolution segment; the null segment last). A font name is defined once
//   until RemoveFont; BeginChar and RemoveFont name a defined font; each
//   character matches its font (TrueType format 1 of class 0, 1 or 2 with
//   its size field and a glyph index of the font, class 0 only when the font
//   carries 'hmtx' and 'hhea'; bitmap format 0 class 0 with exactly its
//   rows) and has a code below the font's number of characters (TrueType
//   components may take 0xFFFF);
// - the stream must end outside any session.
// The first fault stops the reading with its byte offset and a message.
//
// The reader reads the job front to back once. decode() reads a job held in
// memory into one Job; decodeStream() reads pieces from a Source as it needs
// them and hands every line and operator to a Sink as soon as it is read, so
// that its memory is bounded by the largest single operator (with keepData
// off, by its own buffer and the downloaded fonts), never by the job's
// length.
//
// decodeFragment reads a bare operator stream (no header line) in a given
// starting state, for unit tests of the writer. A font the fragment names
// without downloading it counts as downloaded before the fragment; its
// characters are not checked.
//
// The reader is the static library `ombr_pxl`, linked into every test program
// through `ombr_testsupport`. `tools/pxldump/` (`build/bin/pxldump FILE`)
// lists a job with it, one operator per line, and exits 1 with the offset and
// reason of a malformed stream. Fuzzer: `make fuzz FUZZ_TARGET=pxl_decoder_fuzz`.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace pxl {

// The data type of a value, as the tag byte that introduced it.
struct Value {
  uint8_t tag = 0;        // 0xC0..0xE5
  std::vector<double> v;  // the elements (1 scalar, n array, 2 x,y, 4 box)
  // Element type name ("ubyte", "uint16", "uint32", "sint16", "sint32", "real32").
  std::string elementType() const;
  // Type name as listed ("ubyte", "uint16_array", "sint16_xy", "ubyte_box", ...).
  std::string typeName() const;
  bool isArray() const { return tag >= 0xC8 && tag <= 0xCD; }
  double at(size_t i) const { return i < v.size() ? v[i] : 0; }
  // The elements of an array as bytes (their low 8 bits).
  std::vector<uint8_t> bytes() const;
  // The elements of an array as text (their low 8 bits).
  std::string text() const;
};

struct Attribute {
  uint16_t id = 0;
  std::string name;
  Value value;
  size_t offset = 0;  // offset of the value's tag
};

struct Operator {
  uint8_t tag = 0;
  std::string name;
  size_t offset = 0;  // offset of the operator byte
  std::vector<Attribute> attributes;
  bool hasData = false;
  std::vector<uint8_t> data;  // the embedded data that follows it (see Options::keepData)
  size_t dataOffset = 0;
  uint64_t dataLength = 0;  // its length, kept or not

  const Attribute* find(uint16_t id) const;
  bool has(uint16_t id) const { return find(id) != nullptr; }
  // The first element of an attribute's value (0 when absent).
  double num(uint16_t id, size_t i = 0) const;
};

// A line of a text section (job-control header or tail), without its line end.
struct TextLine {
  size_t offset = 0;
  size_t beforeOperator = 0;  // index of the operator that follows it
  std::string text;
};

// A downloaded font header as read at EndFontHeader (numbers big-endian in
// the header, host order here).
struct FontHeader {
  std::string name;
  size_t offset = 0;  // offset of its BeginFontHeader
  uint8_t orientation = 0;
  uint16_t symbolSet = 0;
  uint8_t technology = 0;  // 1 TrueType, 254 bitmap
  uint16_t numChars = 0;
  std::vector<uint8_t> bytes;  // the whole header
  struct Segment {
    std::string id;  // two characters, or "\xFF\xFF" for the null segment
    std::vector<uint8_t> data;
  };
  std::vector<Segment> segments;
  // TrueType: the "GT" table directory.
  struct Table {
    std::string tag;  // four characters; empty for an all-zero entry
    uint32_t checksum = 0, offset = 0, length = 0;
  };
  uint32_t sfntVersion = 0;
  uint16_t numTables = 0;
  std::vector<Table> tables;  // numTables entries in directory order
  uint16_t numGlyphs = 0;     // from 'maxp'
  bool hasTable(const std::string& tag) const;
  // Bitmap: the "BR" resolutions.
  uint16_t xRes = 0, yRes = 0;
};

struct Job {
  std::vector<TextLine> lines;
  std::vector<Operator> ops;
  std::vector<FontHeader> fonts;  // every font header read, in order

  // Operators with that tag, in order.
  std::vector<const Operator*> all(uint8_t tag) const;
  // The operator tags in order.
  std::vector<uint8_t> tags() const;
};

struct Result {
  bool ok = false;
  Job job;
  size_t errorOffset = 0;
  std::string error;
  // "offset 0x.. (n): message"
  std::string describe() const;
};

// Reads a whole job: text, stream header line, binary stream, text. Only
// the driver's own protocol class (2.1) is accepted.
Result decode(const uint8_t* data, size_t size);
Result decode(const std::vector<uint8_t>& bytes);

struct Options {
  // Any protocol class a stream may announce (1.1, 2.0, 2.1, 3.0), each
  // operator checked against it; otherwise the driver's own, 2.1, only.
  bool anyClass = false;
  // A job without a PCL XL stream is refused (at its end).
  bool needStream = false;
  // Embedded data the reader does not look into itself (image, pattern,
  // stream, scan-line, dither and point data) is skipped and only its
  // length kept.
  bool keepData = true;
};

// Where decodeStream reads from.
class Source {
 public:
  virtual ~Source() = default;
  // Up to `max` bytes into `to`; 0 at the end of the job. A source that
  // fails answers 0 and says why in `failure`.
  virtual size_t read(uint8_t* to, size_t max) = 0;
  std::string failure;
};

// What decodeStream hands on, in the job's order.
class Sink {
 public:
  virtual ~Sink() = default;
  // A text line; the stream header line's text starts with '='.
  virtual void line(const TextLine& line) = 0;
  virtual void op(Operator&& op) = 0;
  // A downloaded font header, read at its EndFontHeader.
  virtual void font(FontHeader&&) {}
};

// Reads a job from `in` piece by piece; the Result's job stays empty, all
// that was read went to `out`. A failing source is reported as a fault at
// the offset where reading stopped.
Result decodeStream(Source& in, Sink& out, const Options& options);

// The state a fragment starts in.
enum class Start {
  Session,            // inside BeginSession, no data source, no page
  SessionWithSource,  // inside BeginSession with the data source open
  Page,               // inside a page, data source open
};
// Reads a bare operator stream in the given state; the fragment need not
// close what was open at its start, but must close what it opens.
Result decodeFragment(const uint8_t* data, size_t size, Start start = Start::Page);
Result decodeFragment(const std::vector<uint8_t>& bytes, Start start = Start::Page);

// The readable listing of a job: text lines as "| text", the stream header
// line as "= text", then one operator per line with its attributes and the
// size of its embedded data.
// Strings are shown in quotes with '"', '\\' and every byte outside
// printable ASCII escaped.
std::string listing(const Job& job);
std::string listOperator(const Operator& op);
std::string listLine(const TextLine& line);

// Names of operators and attributes (empty when unknown to the reader).
std::string operatorName(uint8_t tag);
std::string attributeName(uint16_t id);

}  // namespace pxl
