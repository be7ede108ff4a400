// Device-data compiler: turns a readable model description (YAML) into the
// device-data file pair and prints such files back as text.
//
// How it works and how a description maps to the file:
//
// `tools/dddc` (`build/bin/dddc`) compiles a readable model description
// (`models/*.yaml`, YAML) into the device-data pair; `models/CMakeLists.txt`
// runs it for every model, so `build/share/` holds the compiled files after a
// build. `dddc --dump FILE [COMPANION]` prints a file back as a description
// that compiles to the same bytes (records kept in the companion are read from
// the companion that the header names, beside the file): size records, grouped
// values, item numbers and rule lists are given back in the form they came
// from (sizes inline, value lists, rules with an explicit `attach`), settings
// are named after their option ("Paper size" gives `paper_size`, others
// `setting_<ID>`), and damage goes to standard error. The reader of the driver is separate
// (`common/ddd/`); the compiler is a host tool and shares no code with it.
//
// Descriptions are outside input: anchors and aliases (the samples use merge
// keys) are expanded to at most 64 levels and 32 MB, so a self-naming or
// multiplying alias is refused with its line; file and companion names must be
// plain file names; texts must be strict UTF-8. Fuzzers: `tools_dddc_compile_fuzz`
// (descriptions, seeded with `models/*.yaml`) and `tools_dddc_dump_fuzz`.
//
// All tools (`dddc`, `resbuild`, `ombrprint`) share `tools/toolio/`: outputs go
// to a temporary file beside the target, every write, the flush to disk and
// the close are checked, then the file is renamed over the target; a target
// that is not a regular file (folder, FIFO, device, link) is refused, and a
// pair of outputs (primary and companion) is replaced whole or not at all.
// Any error, exception included, ends a tool with a message and exit code 1.
//
// How a description maps to the file:
//
// - `file`: header fields (file name, version text "Name:major.minor.build",
//   format version 0x100-0x1000, model, companion file name). Fields a format
//   version cannot carry (tray duplex and paper duplex below 0x200, second texts
//   and font extensions below 0x400, paper and job-command flags below 0x500,
//   device-query flags below 0x1000, paper types below 0x200, favourites below
//   0x300) are refused with a message naming the record.
// - `settings`: names for setting identifiers with their value type (bool, i16,
//   u16, i32, u32, str, float, u8, block, s32). Every value is written with the
//   type of its setting; a value given as a list becomes a grouped-values record
//   (category 20) of the same file and a type-128 reference.
// - `printer_info`: items 1-42 by name (see `tools/dddc/format.h`); absent
//   items are 0, empty texts or empty lists. Item 0 is computed.
// - Texts are UTF-8 in the description and code page 1252 in the file, stored
//   complemented. `{library: n, id: m, text: fallback}` writes a string-library
//   reference whose fallback text stands before the reference, so a reader
//   without the library still shows it.
// - Sizes are written as `[w, l]` or `{min: [w, l], max: [w, l]}` (0.1 mm) and
//   become size records (category 17), one per distinct size, numbered from 1.
// - `options`: category 3 for the printer-data settings 0x1001-0x110A, else 4;
//   record ID = setting identifier. Their `items` become categories 13 / 14
//   with record IDs equal to their table position (numbered in option order).
//   Every sample option has a default item, because the defaults pass stops a
//   group at an option without one.
// - `constraints` (category 7) and `requirements` (category 8): record ID =
//   table position. A rule is listed by the items of its rule item's option
//   whose values satisfy the rule item (by the option record when the rule item
//   has no value), or by the records named in `attach`. Condition connectors
//   default to AND (1), the last one to end-of-chain (3).
// - `papers` (10), `input_trays` (5), `output_trays` (6), `paper_types` (19):
//   record ID as given (paper IDs are the paper-size values, tray IDs the tray
//   values of the settings). `images` (12) and `icons` (18) are drawn from a
//   fill and frame colour (24-bit bitmaps). `fonts` (11) carry a font-metric
//   block built from `qfm` (fixed fields, names, 52-byte metrics, width table,
//   kerning, hexadecimal font ID). `job_commands` (15), `product_data` (16),
//   `image_conditions` (9), `favourites` (21), `device_queries` (22),
//   `tray_indexes` (23) are numbered from 1 in description order.
// - Layout: header, printer info, category table (its 7-byte entries are {file
//   number, category, offset}), one data offset table per category, then the
//   records category by category. The primary's tables list every record of the
//   pair (file number 1 for the companion's). The companion's tables list its
//   own records, and carry the whole item tables (13, 14) in the primary's
//   order, so item lookups through either file agree. Only options and their
//   items (`companion: true`) go into the companion; their grouped values are in
//   the companion's own category-20 table.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <stdexcept>
#include <string>
#include <vector>

namespace YAML {
class Node;
}

namespace dddc {

using Bytes = std::vector<uint8_t>;

// A description that cannot be encoded. The message names the record.
struct CompileError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

struct CompiledPair {
  std::string primaryName;  // file name of the primary (from the description)
  Bytes primary;
  std::string companionName;  // empty: the model has no companion file
  Bytes companion;
};

// Compiles a parsed description. Throws CompileError.
CompiledPair compile(const YAML::Node& description);
// Parses YAML text and compiles it. Throws CompileError (YAML errors included).
CompiledPair compileText(const std::string& yamlText);
// Reads a description file; relative paths inside it are taken from its folder.
CompiledPair compileFile(const std::string& path);

// Prints a device-data file as text. `companion` may be empty; when given,
// records that the file's tables place in the companion are printed from it.
// Returns false (after printing what it could) when the file is damaged;
// the damage is reported on `err` ("DAMAGED at offset N: what").
bool dump(const Bytes& file, const Bytes& companion, std::ostream& out, std::ostream& err);
// The same with the report on `out`.
bool dump(const Bytes& file, const Bytes& companion, std::ostream& out);

// Stored-string form of an ANSI text: 16-bit length, then every byte and the
// terminating NUL complemented.
Bytes storedString(const std::string& ansi);
// Stored-string form of a resource reference with a plain-text fallback.
Bytes storedReference(uint16_t selector, uint16_t stringId, const std::string& fallbackAnsi);

// A file name without folder, as the reader wants it: not empty, not "."
// or "..", and without control characters, separators, ":" or the wildcard
// and quoting characters *?"<>|.
bool isPlainFileName(const std::string& name);

// UTF-8 to the ANSI code page 1252 and back. toAnsi throws CompileError
// (message prefixed by `what`) for a character the code page lacks.
std::string toAnsi(const std::string& utf8, const std::string& what);
std::string fromAnsi(const std::string& ansi);

}  // namespace dddc
