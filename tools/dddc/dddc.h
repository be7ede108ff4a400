// Device-data compiler: turns a readable model description (YAML) into the
// device-data file pair and prints such files back as text.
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
  std::string primaryName;    // file name of the primary (from the description)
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
