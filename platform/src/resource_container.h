// The project's resource container: reading side. tools/resbuild
// writes it; the layout is below.
//
// Every byte comes from a file on disk, so nothing here trusts it: a
// container is accepted only when its header and whole directory check out,
// and each lookup re-checks the bounds of what it walks.
//
// Layout:
//
// The container is the project's own format, all numbers little-endian:
//
// | offset | size | field |
// | --- | --- | --- |
// | 0 | 4 | magic `OMRC` |
// | 4 | 2 | version, 1 |
// | 6 | 2 | size of a directory entry, 16 |
// | 8 | 4 | number of entries |
// | 12 | 4 | size of the whole container in bytes |
// | 16 | 16 each | directory: type (u16), number (u16), language (u16, 0), reserved (u16, 0), offset of the
// data from the start (u32), size of the data (u32) |
//
// Directory entries are sorted by type and then number, without repeats; each
// entry's data starts on a 4-byte boundary after the directory and lies within
// the stated size. Types:
//
// - 6 string table: entry n holds strings 16(n-1) to 16n-1, sixteen slots in
//   order, each a u16 length and that many UTF-16 units (no terminator); an
//   absent string has length 0. String numbers are 0 to 65535.
// - 5 dialog template (coordinates in dialog units): style (u32), extended style (u32), x, y, cx, cy (i16
//   each), number of controls (u16), font size (u16), caption, font name; then
//   per control: id (i32), style (u32), extended style (u32), x, y, cx, cy (i16
//   each), window class, text. Texts are a u16 length and UTF-16 units.
// - 2 bitmap: a device-independent bitmap (info header, colour table, bits:
//   a `.bmp` file without its 14-byte file header).
// - 3 icon: one icon image (the bytes of the first image of an `.ico` file).
// - any other type (10 raw data, 260 the glyph set of number 6, ...): the bytes
//   as given.
//
// A container is accepted only when the header and the whole directory check
// out; a string lookup re-checks the bounds of the block it walks. A missing,
// cut or malformed container therefore answers "not found" to every request
// and never reads outside its bytes (`platform/fuzz/resource_container.cpp`).
#pragma once
#include <bit>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace plat {

static_assert(std::endian::native == std::endian::little, "resource containers are read in place");

inline constexpr char kResMagic[4] = {'O', 'M', 'R', 'C'};
inline constexpr uint16_t kResVersion = 1;
inline constexpr uint32_t kResHeaderSize = 16;
inline constexpr uint32_t kResEntrySize = 16;
inline constexpr uint16_t kResTypeString = 6;
inline constexpr uint32_t kResStringsPerBlock = 16;
// The section of the driver's shared objects that carries their own container.
inline constexpr const char* kResElfSection = ".rsrc";

struct ResEntry {
  uint16_t type = 0;
  uint16_t name = 0;
  uint16_t language = 0;
  std::span<const uint8_t> data;
};

class ResContainer {
 public:
  // A validated view of `bytes` (which must outlive it and be 4-byte
  // aligned), or nothing when the bytes are not a sound container.
  static std::optional<ResContainer> parse(std::span<const uint8_t> bytes);

  size_t count() const { return count_; }
  ResEntry entry(size_t index) const;
  std::optional<std::span<const uint8_t>> find(uint16_t type, uint16_t name) const;
  // String `id` of the string tables: block id/16 + 1, slot id % 16. Nothing
  // when the block is missing, damaged or holds an empty text there.
  std::optional<std::u16string_view> string(uint32_t id) const;

 private:
  std::span<const uint8_t> bytes_;
  size_t count_ = 0;
};

// Bytes of the named section of a 64-bit little-endian ELF file image;
// nothing when the image is not such a file, is damaged or lacks the section.
std::optional<std::span<const uint8_t>> resource_ElfSection(std::span<const uint8_t> file,
                                                            std::string_view name);

// True when the bytes begin like an ELF object.
bool resource_IsElf(std::span<const uint8_t> head);

}  // namespace plat
