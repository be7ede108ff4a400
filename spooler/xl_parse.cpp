#include "xl_parse.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "spl_comm.h"
#include "spl_hooks.h"
#include "spl_stages.h"

namespace {

constexpr XLParseRow row(int32_t kind, int32_t size, int32_t count) { return XLParseRow{kind, size, count}; }

struct Table {
  XLParseRow rows[256];
  constexpr Table() : rows{} {
    for (int b = 0x41; b <= 0xB9; ++b) rows[b] = row(XL_KIND_OPERATOR, 0, 0);
    rows[0xFF] = row(XL_KIND_OPERATOR, 0, 0);
    // Element sizes of the six value types, in tag order.
    constexpr int32_t sizes[6] = {1, 2, 4, 2, 4, 4};
    for (int t = 0; t < 6; ++t) {
      rows[0xC0 + t] = row(XL_KIND_DATA, sizes[t], 1);
      rows[0xC8 + t] = row(XL_KIND_ARRAY, sizes[t], -1);
      rows[0xD0 + t] = row(XL_KIND_DATA, sizes[t], 2);
      rows[0xE0 + t] = row(XL_KIND_DATA, sizes[t], 4);
    }
    // Data tags without a value type of their own.
    for (int b : {0xC6, 0xC7, 0xCE, 0xCF}) rows[b] = row(XL_KIND_DATA, 0, 0);
    for (int b = 0xD6; b <= 0xDF; ++b) rows[b] = row(XL_KIND_DATA, 0, 0);
    for (int b = 0xE6; b <= 0xEF; ++b) rows[b] = row(XL_KIND_DATA, 0, 0);
    rows[0xF8] = row(XL_KIND_ATTRIBUTE, 1, 1);
    rows[0xF9] = row(XL_KIND_ATTRIBUTE, 2, 1);
    rows[0xFA] = row(XL_KIND_EMBEDDED, 4, 1);
    rows[0xFB] = row(XL_KIND_EMBEDDED, 1, 1);
  }
};
constexpr Table kTable;

int kindOf(const XLData* node) { return node ? XLParseTable[node->tag].kind : XL_KIND_INVALID; }

uint64_t readLE(const uint8_t* p, int n) {
  uint64_t v = 0;
  for (int i = n - 1; i >= 0; --i) v = (v << 8) | p[i];
  return v;
}

// Reads exactly n bytes or reports a short read.
bool readAll(SplJob* ctx, uint8_t* dst, uint64_t n) { return n == 0 || GetData(ctx, dst, n) == n; }

XLData* parseError(SplJob* ctx, XLData* node) {
  if (node) XLDataFree(ctx, node);
  splJob_fail(ctx);
  return nullptr;
}

}  // namespace

const XLParseRow XLParseTable[256] = {
#define R(i) kTable.rows[i]
#define R8(i) R(i), R(i + 1), R(i + 2), R(i + 3), R(i + 4), R(i + 5), R(i + 6), R(i + 7)
#define R64(i) R8(i), R8(i + 8), R8(i + 16), R8(i + 24), R8(i + 32), R8(i + 40), R8(i + 48), R8(i + 56)
    R64(0), R64(64), R64(128), R64(192)
#undef R64
#undef R8
#undef R
};

// ---- Reading -----------------------------------------------------------------------

int GetDataArrayLen(SplJob* ctx, uint64_t* count, uint8_t* lengthTag) {
  uint8_t tag = 0;
  if (!readAll(ctx, &tag, 1)) return 0;
  if (lengthTag) *lengthTag = tag;
  // Element counts are unsigned single values.
  if (tag < 0xC0 || tag > 0xC2) return 0;
  uint8_t bytes[4];
  const int size = XLParseTable[tag].elementSize;
  if (!readAll(ctx, bytes, (uint64_t)size)) return 0;
  if (count) *count = readLE(bytes, size);
  return 1;
}

XLData* ParseTag(SplJob* ctx) {
  uint8_t tag = 0;
  if (!ctx->ok.load() || GetData(ctx, &tag, 1) != 1) return nullptr;
  const XLParseRow& r = XLParseTable[tag];
  uint64_t payload = 0;
  uint64_t raw = 0;
  uint8_t header[5] = {};  // what follows the tag before the value bytes
  int headerSize = 0;
  switch (r.kind) {
    case XL_KIND_OPERATOR:
      raw = 1;
      break;
    case XL_KIND_DATA:
    case XL_KIND_ATTRIBUTE:
      payload = (uint64_t)r.elementSize * (uint64_t)r.count;
      raw = payload + 1;
      break;
    case XL_KIND_ARRAY: {
      uint64_t count = 0;
      uint8_t lengthTag = 0;
      if (!GetDataArrayLen(ctx, &count, &lengthTag)) return parseError(ctx, nullptr);
      const int size = XLParseTable[lengthTag].elementSize;
      header[0] = lengthTag;
      for (int i = 0; i < size; ++i) header[1 + i] = (uint8_t)(count >> (8 * i));
      headerSize = 1 + size;
      payload = (uint64_t)r.elementSize * count;
      raw = payload + (uint64_t)headerSize + 1;
      break;
    }
    case XL_KIND_EMBEDDED:
      headerSize = r.elementSize;
      if (!readAll(ctx, header, (uint64_t)headerSize)) return parseError(ctx, nullptr);
      payload = readLE(header, headerSize);
      raw = payload + (uint64_t)headerSize + 1;
      break;
    default:
      return parseError(ctx, nullptr);
  }
  if (raw > XL_TOKEN_MAX_BYTES) return parseError(ctx, nullptr);
  // A large token takes memory only as its bytes arrive: a length field
  // alone cannot make the job allocate what the stream never delivers.
  uint64_t capacity = raw <= XL_GROW_START ? raw : XL_GROW_START;
  XLData* node = XLDataAlloc(ctx, capacity);
  if (!node) return parseError(ctx, nullptr);
  node->tag = tag;
  node->payloadLength = payload;
  node->raw()[0] = tag;
  std::memcpy(node->raw() + 1, header, (size_t)headerSize);
  uint64_t filled = 1 + (uint64_t)headerSize;
  while (filled < raw) {
    if (filled == capacity) {
      capacity = std::min<uint64_t>(raw, capacity * 2);
      void* grown = std::realloc(node, sizeof(XLData) + (size_t)capacity);
      if (!grown) return parseError(ctx, node);
      node = static_cast<XLData*>(grown);
      XLListInit(node);
    }
    if (!readAll(ctx, node->raw() + filled, capacity - filled)) return parseError(ctx, node);
    filled = capacity;
  }
  node->rawLength = raw;
  node->payload = node->raw() + (raw - payload);
  return node;
}

void XLParseGroups(SplJob* ctx) {
  XLData* list = nullptr;
  uint8_t op = 0;
  bool afterOperator = false;
  uint64_t groupBytes = 0;
  uint32_t groupTokens = 0;
  while (ctx->ok.load()) {
    XLData* node = ParseTag(ctx);
    if (!node) break;
    const int kind = kindOf(node);
    if (list && afterOperator && kind != XL_KIND_EMBEDDED) {
      if (ctx->onGroup) ctx->onGroup(ctx->onGroupArg, op, list);
      ParseOperator(ctx, op, list);
      list = nullptr;
      op = 0;
      groupBytes = 0;
      groupTokens = 0;
      if (!ctx->ok.load()) {
        XLDataFree(ctx, node);
        return;
      }
    }
    groupBytes += node->rawLength;
    if (++groupTokens > XL_GROUP_MAX_TOKENS || groupBytes > XL_GROUP_MAX_BYTES) {
      XLDataFree(ctx, node);
      XLDataListFree(ctx, list);
      splJob_fail(ctx);
      return;
    }
    list = XLDataListAddTail(ctx, list, node);
    afterOperator = kind == XL_KIND_OPERATOR;
    if (afterOperator) op = node->tag;
    if (kind == XL_KIND_EMBEDDED) {
      if (ctx->onGroup) ctx->onGroup(ctx->onGroupArg, op, list);
      ParseOperator(ctx, op, list);
      list = nullptr;
      op = 0;
      afterOperator = false;
      groupBytes = 0;
      groupTokens = 0;
    }
  }
  // A group cut short by a parse error is dropped; at the end of a sound
  // stream the last group goes to the operator stage.
  if (list && ctx->ok.load()) {
    if (ctx->onGroup) ctx->onGroup(ctx->onGroupArg, op, list);
    ParseOperator(ctx, op, list);
  } else
    XLDataListFree(ctx, list);
}

void ParseOperator(SplJob* ctx, uint8_t op, XLData* list) {
  if (ctx->mode == 4) {
    FreeOperator(ctx, list);
    return;
  }
  if (ctx->mode == 3) {
    OutputOperator(ctx, list);
    return;
  }
  XLOperator rec{list, op, 0};
  if (op == XL_OP_BEGINSESSION) {
    OutputKOVL(ctx, 1);
    OutputHeader(ctx);
  }
  if (op == XL_OP_PRIVATE) ParseREDIVEDAComm(ctx, &rec);
  switch (XLColorConv(ctx, &rec)) {
    case 1:
      if (IsNewXLCGSAttr(ctx, &rec))
        OutputOperator(ctx, rec.list);
      else
        FreeOperator(ctx, rec.list);
      if (op == XL_OP_ENDSESSION) OutputKOVL(ctx, 0);
      break;
    case 2:
      FreeOperator(ctx, rec.list);
      break;
    default:
      FreeOperator(ctx, rec.list);
      splJob_fail(ctx);
      break;
  }
}

int OutputOperator(SplJob* ctx, XLData* list) {
  int rc = 0;
  XLData* node = list;
  while (node) {
    if (rc == 0 && PutData(ctx, node->raw(), node->rawLength) < 0) rc = -1;
    node = XLDataFree(ctx, node);
  }
  return rc;
}

void FreeOperator(SplJob* ctx, XLData* list) { XLDataListFree(ctx, list); }

// ---- Searching -------------------------------------------------------------------------

XLData* SearchAttribute(XLData* list, uint32_t id) {
  XLData* n = list;
  if (!n) return nullptr;
  do {
    if (n->tag == 0xF8 && n->payloadLength == 1 && n->payload[0] == id) return n;
    n = n->next;
  } while (n != list);
  return nullptr;
}

XLData* SearchAttributeData(XLData* list, uint32_t id) {
  XLData* a = SearchAttribute(list, id);
  // The value stands in front of its attribute; the first node has none.
  if (!a || a == list) return nullptr;
  return a->prev;
}

XLData* SearchTag(XLData* list, uint8_t tag) {
  XLData* n = list;
  if (!n) return nullptr;
  do {
    if (n->tag == tag) return n;
    n = n->next;
  } while (n != list);
  return nullptr;
}

XLData* SearchEmbedData(XLData* list) {
  XLData* n = list;
  if (!n) return nullptr;
  do {
    if (IsEmbedData(n)) return n;
    n = n->next;
  } while (n != list);
  return nullptr;
}

XLData* SearchOperator(XLData* list) {
  XLData* n = list;
  if (!n) return nullptr;
  do {
    if (IsOperator(n)) return n;
    n = n->next;
  } while (n != list);
  return nullptr;
}

int IsOperator(const XLData* node) { return kindOf(node) == XL_KIND_OPERATOR; }
int IsDataType(const XLData* node) {
  const int k = kindOf(node);
  return k == XL_KIND_DATA || k == XL_KIND_ARRAY;
}
int IsAttribute(const XLData* node) { return kindOf(node) == XL_KIND_ATTRIBUTE; }
int IsEmbedData(const XLData* node) { return kindOf(node) == XL_KIND_EMBEDDED; }

// ---- List primitives ---------------------------------------------------------------------

void XLListInit(XLData* node) {
  if (node) node->next = node->prev = node;
}

XLData* XLListAddTail(XLData* list, XLData* node) {
  if (!node) return list;
  if (!list) {
    XLListInit(node);
    return node;
  }
  XLData* last = list->prev;
  node->prev = last;
  node->next = list;
  last->next = node;
  list->prev = node;
  return list;
}

XLData* XLListAddTailList(XLData* list, XLData* list2) {
  if (!list) return list2;
  if (!list2) return list;
  XLData* last = list->prev;
  XLData* last2 = list2->prev;
  last->next = list2;
  list2->prev = last;
  last2->next = list;
  list->prev = last2;
  return list;
}

int XLListIsAlone(const XLData* node) { return node && node->next == node ? 1 : 0; }

XLData* XLListRemove(XLData* node) {
  if (!node) return nullptr;
  if (node->next == node) return nullptr;
  XLData* next = node->next;
  node->prev->next = next;
  next->prev = node->prev;
  XLListInit(node);
  return next;
}

uint64_t XLListCount(const XLData* list) {
  if (!list) return 0;
  uint64_t n = 0;
  const XLData* p = list;
  do {
    ++n;
    p = p->next;
  } while (p != list);
  return n;
}

// ---- Nodes of a job ------------------------------------------------------------------------

XLData* XLDataAlloc(SplJob* ctx, uint64_t rawLength) {
  if (rawLength > XL_TOKEN_MAX_BYTES) return nullptr;
  XLPool& pool = ctx->pool;
  if (rawLength <= XL_POOL_RAW_MAX && pool.inUse < XL_POOL_SLOTS) {
    for (int i = 0; i < XL_POOL_SLOTS; ++i) {
      if (pool.used[i]) continue;
      pool.used[i] = 1;
      ++pool.inUse;
      auto* node = reinterpret_cast<XLData*>(pool.slots[i]);
      node->slot = i;
      node->rawLength = rawLength;
      XLListInit(node);
      return node;
    }
  }
  auto* node = static_cast<XLData*>(std::calloc(1, sizeof(XLData) + (size_t)rawLength));
  if (!node) return nullptr;
  ++pool.heapNodes;
  node->slot = -1;
  node->rawLength = rawLength;
  XLListInit(node);
  return node;
}

XLData* XLDataFree(SplJob* ctx, XLData* node) {
  if (!node) return nullptr;
  XLData* next = XLListRemove(node);
  XLPool& pool = ctx->pool;
  if (node->slot >= 0 && node->slot < XL_POOL_SLOTS) {
    pool.used[node->slot] = 0;
    --pool.inUse;
  } else {
    --pool.heapNodes;
    std::free(node);
  }
  return next;
}

XLData* XLDataCopy(SplJob* ctx, const XLData* node) {
  if (!node) return nullptr;
  XLData* copy = XLDataAlloc(ctx, node->rawLength);
  if (!copy) return nullptr;
  copy->tag = node->tag;
  copy->payloadLength = node->payloadLength;
  std::memcpy(copy->raw(), node->raw(), (size_t)node->rawLength);
  copy->payload = copy->raw() + (node->rawLength - node->payloadLength);
  return copy;
}

int XLDataIsEqual(const XLData* a, const XLData* b) {
  if (!a || !b) return 0;
  return a->rawLength == b->rawLength && a->tag == b->tag && a->payloadLength == b->payloadLength &&
                 std::memcmp(a->raw(), b->raw(), (size_t)a->rawLength) == 0
             ? 1
             : 0;
}

XLData* XLDataListAddTail(SplJob*, XLData* list, XLData* node) { return XLListAddTail(list, node); }

XLData* XLDataListAddTailList(SplJob*, XLData* list, XLData* list2) { return XLListAddTailList(list, list2); }

void XLDataListFree(SplJob* ctx, XLData* list) {
  while (list) list = XLDataFree(ctx, list);
}

XLData* XLDataListCopy(SplJob* ctx, const XLData* list) {
  if (!list) return nullptr;
  XLData* out = nullptr;
  const XLData* p = list;
  do {
    XLData* c = XLDataCopy(ctx, p);
    if (!c) {
      XLDataListFree(ctx, out);
      return nullptr;
    }
    out = XLListAddTail(out, c);
    p = p->next;
  } while (p != list);
  return out;
}

int XLDataListIsEqual(const XLData* a, const XLData* b) {
  if (!a || !b) return 0;
  if (XLListCount(a) != XLListCount(b)) return 0;
  const XLData* p = a;
  const XLData* q = b;
  do {
    if (!XLDataIsEqual(p, q)) return 0;
    p = p->next;
    q = q->next;
  } while (p != a);
  return 1;
}
