// The kernel build's PDEV heap, general allocation and string loading.
#include "km_platform.h"

#include <cstddef>
#include <cstring>

namespace {

// The link in front of every heap block; its size keeps the caller's area
// aligned as engine memory is.
struct alignas(std::max_align_t) HeapLink {
  HeapLink* next;
};

struct HeapHead {
  HeapLink* first;
};

}  // namespace

HANDLE HEAPCREATE(void) {
  auto* head = (HeapHead*)EngAllocMem(0, sizeof(HeapHead), KM_TAG_HEAP);
  if (!head) return nullptr;
  head->first = nullptr;
  return (HANDLE)head;
}

void HEAPDESTROY(HANDLE heap) {
  auto* head = (HeapHead*)heap;
  if (!head) return;
  HeapLink* b = head->first;
  while (b) {
    HeapLink* next = b->next;
    EngFreeMem(b);
    b = next;
  }
  EngFreeMem(head);
}

LPVOID _HEAPALLOC(HANDLE heap, DWORD size, DWORD flags) {
  (void)flags;
  auto* head = (HeapHead*)heap;
  if (!head || size > 0xFFFFFFFFu - sizeof(HeapLink)) return nullptr;
  auto* b = (HeapLink*)EngAllocMem(0, (ULONG)(size + sizeof(HeapLink)), KM_TAG_HEAP);
  if (!b) return nullptr;
  b->next = head->first;
  head->first = b;
  return b + 1;
}

void HEAPFREE(HANDLE heap, LPVOID p) {
  auto* head = (HeapHead*)heap;
  if (!head || !p) return;
  for (HeapLink** at = &head->first; *at; at = &(*at)->next) {
    if (*at + 1 == p) {
      HeapLink* b = *at;
      *at = b->next;
      EngFreeMem(b);
      return;
    }
  }
}

LPVOID NTKernel_MAlloc(DWORD size) {
  void* p = EngAllocMem(FL_ZERO_MEMORY, size, KM_TAG_MEM);
  if (p) memset(p, 0, size);
  return p;
}

INT km_LoadString(HANDLE module, UINT id, LPWSTR buffer, INT length) {
  if (!module) return 0;
  ULONG size = 0;
  const auto* block = (const BYTE*)EngFindResource(module, (int)(id / 16 + 1), 6, &size);
  if (!block) return 0;
  // The walk stays inside the block: a count that runs past its end ends it.
  size_t pos = 0;
  WORD count = 0;
  for (UINT i = 0;; ++i) {
    if (pos + sizeof(WORD) > size) return 0;
    memcpy(&count, block + pos, sizeof count);
    pos += sizeof(WORD);
    if (i == id % 16) break;
    pos += (size_t)count * sizeof(WCHAR);
  }
  if ((size_t)count * sizeof(WCHAR) > size - pos) return 0;
  if (count == 0 || !buffer || length <= 0) {
    if (buffer && length > 0) buffer[0] = 0;
    return 0;
  }
  INT n = count < length - 1 ? count : length - 1;
  memcpy(buffer, block + pos, (size_t)n * sizeof(WCHAR));
  buffer[n] = 0;
  return n;
}
