// Fuzzes the resource-container reader and the ELF section finder with
// arbitrary bytes: a file on disk may hold anything.
#include "../src/resource_container.h"

#include <cstdint>
#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The loader keeps containers in fresh, aligned storage; so does this.
  std::vector<uint8_t> bytes(data, data + size);
  std::span<const uint8_t> all(bytes);
  volatile size_t sink = 0;
  auto walk = [&](std::span<const uint8_t> b) {
    auto c = plat::ResContainer::parse(b);
    if (!c) return;
    for (size_t i = 0; i < c->count(); ++i) {
      plat::ResEntry e = c->entry(i);
      if (!e.data.empty()) sink = sink + e.data[e.data.size() - 1];
      if (auto f = c->find(e.type, e.name)) sink = sink + f->size();
      if (e.type == plat::kResTypeString) {
        for (uint32_t k = 0; k < plat::kResStringsPerBlock; ++k) {
          if (auto s = c->string((e.name - 1u) * plat::kResStringsPerBlock + k); s && !s->empty())
            sink = sink + (*s)[s->size() - 1];
        }
      }
    }
    sink = sink + c->string(9377).has_value() + c->string(0xFFFFFFFFu).has_value();
  };
  walk(all);
  if (auto sec = plat::resource_ElfSection(all, plat::kResElfSection)) {
    std::vector<uint8_t> copy(sec->begin(), sec->end());
    walk(copy);
  }
  return 0;
}
