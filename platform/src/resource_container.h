// The project's resource container: reading side. The layout is described in
// docs/ARCHITECTURE.md ("Resource container"); tools/resbuild writes it.
//
// Every byte comes from a file on disk, so nothing here trusts it: a
// container is accepted only when its header and whole directory check out,
// and each lookup re-checks the bounds of what it walks.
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
std::optional<std::span<const uint8_t>> resource_ElfSection(std::span<const uint8_t> file, std::string_view name);

// True when the bytes begin like an ELF object.
bool resource_IsElf(std::span<const uint8_t> head);

}  // namespace plat
