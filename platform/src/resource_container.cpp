#include "resource_container.h"

#include <elf.h>

#include <cstring>

namespace plat {

namespace {

template <class T>
T rd(std::span<const uint8_t> b, size_t off) {
  T v;
  std::memcpy(&v, b.data() + off, sizeof v);
  return v;
}

// Bounds test that cannot overflow: [off, off + len) lies inside `size`.
bool inside(uint64_t off, uint64_t len, uint64_t size) { return off <= size && len <= size - off; }

}  // namespace

std::optional<ResContainer> ResContainer::parse(std::span<const uint8_t> b) {
  if (b.size() < kResHeaderSize || reinterpret_cast<uintptr_t>(b.data()) % 4 != 0) return std::nullopt;
  if (std::memcmp(b.data(), kResMagic, 4) != 0) return std::nullopt;
  if (rd<uint16_t>(b, 4) != kResVersion || rd<uint16_t>(b, 6) != kResEntrySize) return std::nullopt;
  uint32_t count = rd<uint32_t>(b, 8);
  uint32_t total = rd<uint32_t>(b, 12);
  // A container shorter than it says it is was cut off on the way.
  if (total > b.size() || total < kResHeaderSize) return std::nullopt;
  std::span<const uint8_t> c = b.first(total);
  uint64_t dirEnd = kResHeaderSize + uint64_t(count) * kResEntrySize;
  if (dirEnd > total) return std::nullopt;
  uint32_t prevKey = 0;
  for (uint32_t i = 0; i < count; ++i) {
    size_t e = kResHeaderSize + size_t(i) * kResEntrySize;
    uint32_t key = uint32_t(rd<uint16_t>(c, e)) << 16 | rd<uint16_t>(c, e + 2);
    uint32_t off = rd<uint32_t>(c, e + 8);
    uint32_t len = rd<uint32_t>(c, e + 12);
    // Sorted without repeats, so that lookups can bisect; data never
    // overlaps the directory and starts aligned, so texts can be read in place.
    if (i > 0 && key <= prevKey) return std::nullopt;
    if (off % 4 != 0 || off < dirEnd || !inside(off, len, total)) return std::nullopt;
    prevKey = key;
  }
  ResContainer r;
  r.bytes_ = c;
  r.count_ = count;
  return r;
}

ResEntry ResContainer::entry(size_t i) const {
  size_t e = kResHeaderSize + i * kResEntrySize;
  ResEntry r;
  r.type = rd<uint16_t>(bytes_, e);
  r.name = rd<uint16_t>(bytes_, e + 2);
  r.language = rd<uint16_t>(bytes_, e + 4);
  r.data = bytes_.subspan(rd<uint32_t>(bytes_, e + 8), rd<uint32_t>(bytes_, e + 12));
  return r;
}

std::optional<std::span<const uint8_t>> ResContainer::find(uint16_t type, uint16_t name) const {
  uint32_t want = uint32_t(type) << 16 | name;
  size_t lo = 0, hi = count_;
  while (lo < hi) {
    size_t mid = lo + (hi - lo) / 2;
    ResEntry e = entry(mid);
    uint32_t key = uint32_t(e.type) << 16 | e.name;
    if (key == want) return e.data;
    if (key < want)
      lo = mid + 1;
    else
      hi = mid;
  }
  return std::nullopt;
}

std::optional<std::u16string_view> ResContainer::string(uint32_t id) const {
  if (id / kResStringsPerBlock + 1 > 0xFFFF) return std::nullopt;
  auto block = find(kResTypeString, uint16_t(id / kResStringsPerBlock + 1));
  if (!block) return std::nullopt;
  size_t pos = 0;
  for (uint32_t slot = 0;; ++slot) {
    if (!inside(pos, 2, block->size())) return std::nullopt;
    uint16_t len = rd<uint16_t>(*block, pos);
    pos += 2;
    if (!inside(pos, size_t(len) * 2, block->size())) return std::nullopt;
    if (slot == id % kResStringsPerBlock) {
      if (len == 0) return std::nullopt;
      return std::u16string_view(reinterpret_cast<const char16_t*>(block->data() + pos), len);
    }
    pos += size_t(len) * 2;
  }
}

bool resource_IsElf(std::span<const uint8_t> head) {
  return head.size() >= 4 && std::memcmp(head.data(), ELFMAG, SELFMAG) == 0;
}

std::optional<std::span<const uint8_t>> resource_ElfSection(std::span<const uint8_t> f,
                                                            std::string_view name) {
  if (f.size() < sizeof(Elf64_Ehdr) || !resource_IsElf(f)) return std::nullopt;
  auto eh = rd<Elf64_Ehdr>(f, 0);
  if (eh.e_ident[EI_CLASS] != ELFCLASS64 || eh.e_ident[EI_DATA] != ELFDATA2LSB) return std::nullopt;
  if (eh.e_shentsize != sizeof(Elf64_Shdr) || eh.e_shnum == 0 || eh.e_shstrndx >= eh.e_shnum)
    return std::nullopt;
  if (!inside(eh.e_shoff, uint64_t(eh.e_shnum) * sizeof(Elf64_Shdr), f.size())) return std::nullopt;
  auto sh = [&](size_t i) { return rd<Elf64_Shdr>(f, eh.e_shoff + i * sizeof(Elf64_Shdr)); };
  Elf64_Shdr strtab = sh(eh.e_shstrndx);
  if (strtab.sh_type == SHT_NOBITS || !inside(strtab.sh_offset, strtab.sh_size, f.size()))
    return std::nullopt;
  auto names = f.subspan(strtab.sh_offset, strtab.sh_size);
  for (size_t i = 0; i < eh.e_shnum; ++i) {
    Elf64_Shdr s = sh(i);
    if (s.sh_name >= names.size()) continue;
    auto rest = names.subspan(s.sh_name);
    const void* nul = std::memchr(rest.data(), 0, rest.size());
    if (!nul) continue;
    std::string_view secName(reinterpret_cast<const char*>(rest.data()),
                             static_cast<const uint8_t*>(nul) - rest.data());
    if (secName != name) continue;
    if (s.sh_type == SHT_NOBITS || !inside(s.sh_offset, s.sh_size, f.size())) return std::nullopt;
    return f.subspan(s.sh_offset, s.sh_size);
  }
  return std::nullopt;
}

}  // namespace plat
