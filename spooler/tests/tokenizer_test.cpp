// The tokenizer, grouping and token lists on streams given whole: token
// kinds and sizes, the pool and the heap, parse errors and limits (each
// stops the job before memory is taken), the searches and list operations.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "capture_sink.h"
#include "spl_hooks.h"
#include "spl_output.h"
#include "spl_stages.h"
#include "xl_control.h"
#include "xl_parse.h"

namespace {

using Bytes = std::vector<uint8_t>;

struct Group {
  uint8_t op;
  Bytes raw;
};

class Tokenizer : public ::testing::Test {
 protected:
  void SetUp() override { ctx_ = std::make_unique<SplJob>(); }
  void TearDown() override {
    jobOutput_disable(ctx_.get());
    // Every node went back: no slot in use, no heap node alive.
    EXPECT_EQ(ctx_->pool.inUse, 0);
    EXPECT_EQ(ctx_->pool.heapNodes, 0);
  }
  void feed(const Bytes& b) {
    input_ = b;
    splJob_setDirectInput(ctx_.get(), input_.data(), input_.size());
  }
  // Groups the stream; the groups as the operator stage received them, and
  // what reached the printer.
  std::vector<Group> groups(const Bytes& b, int32_t mode = 0) {
    feed(b);
    ctx_->mode = mode;
    ctx_->capture = &out_;
    std::vector<Group> seen;
    ctx_->onGroupArg = &seen;
    ctx_->onGroup = [](void* arg, uint8_t op, const XLData* list) {
      Group g{op, {}};
      const XLData* n = list;
      do {
        g.raw.insert(g.raw.end(), n->raw(), n->raw() + n->rawLength);
        n = n->next;
      } while (n != list);
      static_cast<std::vector<Group>*>(arg)->push_back(g);
    };
    XLParseGroups(ctx_.get());
    return seen;
  }
  std::unique_ptr<SplJob> ctx_;
  Bytes input_;
  CaptureSink out_;
};

TEST_F(Tokenizer, TokensKeepTheirRawBytesAndPayloads) {
  struct Case {
    Bytes raw;
    uint64_t payload;
    int kind;
  } cases[] = {
      {{0x41}, 0, XL_KIND_OPERATOR},
      {{0xFF}, 0, XL_KIND_OPERATOR},
      {{0xC0, 7}, 1, XL_KIND_DATA},
      {{0xC3, 1, 2}, 2, XL_KIND_DATA},
      {{0xD5, 1, 2, 3, 4, 5, 6, 7, 8}, 8, XL_KIND_DATA},
      {{0xE1, 1, 2, 3, 4, 5, 6, 7, 8}, 8, XL_KIND_DATA},
      {{0xC6}, 0, XL_KIND_DATA},
      {{0xC8, 0xC0, 3, 'a', 'b', 'c'}, 3, XL_KIND_ARRAY},
      {{0xC9, 0xC1, 2, 0, 1, 0, 2, 0}, 4, XL_KIND_ARRAY},
      {{0xCD, 0xC2, 1, 0, 0, 0, 0, 0, 0x80, 0x3F}, 4, XL_KIND_ARRAY},
      {{0xF8, 0x2A}, 1, XL_KIND_ATTRIBUTE},
      {{0xF9, 0x2A, 0x01}, 2, XL_KIND_ATTRIBUTE},
      {{0xFB, 2, 9, 8}, 2, XL_KIND_EMBEDDED},
      {{0xFA, 1, 0, 0, 0, 9}, 1, XL_KIND_EMBEDDED},
      {{0xFB, 0}, 0, XL_KIND_EMBEDDED},
  };
  for (const Case& c : cases) {
    feed(c.raw);
    XLData* n = ParseTag(ctx_.get());
    ASSERT_NE(n, nullptr) << int(c.raw[0]);
    EXPECT_EQ(n->rawLength, c.raw.size());
    EXPECT_EQ(Bytes(n->raw(), n->raw() + n->rawLength), c.raw);
    EXPECT_EQ(n->payloadLength, c.payload);
    EXPECT_EQ(n->payload, n->raw() + c.raw.size() - c.payload);
    EXPECT_EQ(XLParseTable[n->tag].kind, c.kind);
    EXPECT_EQ(ParseTag(ctx_.get()), nullptr);  // the end of the stream is no error
    EXPECT_EQ(ctx_->ok.load(), 1);
    XLDataFree(ctx_.get(), n);
  }
}

TEST_F(Tokenizer, ParseErrorsClearTheOkFlag) {
  const Bytes cases[] = {
      {0x00},                          // white space is not allowed in the stream
      {0x20},                          //
      {0x09},                          //
      {0xF0},                          // reserved
      {0xBA},                          //
      {0xFC},                          //
      {0xC8, 0xC8, 1, 0},              // an array as the length of an array
      {0xC8, 0xC3, 1, 0, 'a'},         // signed lengths are refused
      {0xC8, 0xC5, 0, 0, 0x80, 0x3F},  // so are real lengths
      {0xC8, 0xC0, 3, 'a', 'b'},       // short: the stream ends inside the token
      {0xC1, 1},                       //
      {0xFA, 1, 0},                    //
      {0xFB, 3, 1, 2},                 //
      {0xF9, 1},                       //
  };
  for (const Bytes& b : cases) {
    feed(b);
    EXPECT_EQ(ParseTag(ctx_.get()), nullptr) << int(b[0]);
    EXPECT_EQ(ctx_->ok.load(), 0) << int(b[0]);
    // A stopped job reads nothing more.
    EXPECT_EQ(ParseTag(ctx_.get()), nullptr);
  }
}

TEST_F(Tokenizer, OversizedTokensFailBeforeMemoryIsTaken) {
  const Bytes cases[] = {
      {0xFA, 0xFF, 0xFF, 0xFF, 0xFF},        // 4 GB of embedded data
      {0xFA, 0xF6, 0xFF, 0xFF, 0x03},        // just above the limit
      {0xCA, 0xC2, 0xFF, 0xFF, 0xFF, 0xFF},  // 16 GB of uint32 elements
      {0xCD, 0xC2, 0x00, 0x00, 0x00, 0x40},  // 4 GB of reals
  };
  for (const Bytes& b : cases) {
    feed(b);
    EXPECT_EQ(ParseTag(ctx_.get()), nullptr);
    EXPECT_EQ(ctx_->ok.load(), 0);
    EXPECT_EQ(ctx_->pool.heapNodes, 0);
  }
  // The largest token taken is far above the largest image block the kernel
  // writes (350,000 bytes); one of exactly the limit is read.
  Bytes big = {0xFA, 0, 0, 0, 0};
  const uint64_t n = XL_TOKEN_MAX_BYTES - 5;
  for (int i = 0; i < 4; ++i) big[1 + i] = (uint8_t)(n >> (8 * i));
  big.resize(5 + n, 0x5A);
  feed(big);
  XLData* node = ParseTag(ctx_.get());
  ASSERT_NE(node, nullptr);
  EXPECT_EQ(node->rawLength, XL_TOKEN_MAX_BYTES);
  EXPECT_EQ(node->slot, -1);
  XLDataFree(ctx_.get(), node);
}

TEST_F(Tokenizer, SmallTokensTakePoolSlotsAndTheRestTheHeap) {
  // 0xFB, length, payload: 226 payload bytes make 228 raw bytes.
  for (uint64_t payload : {226u, 227u}) {
    Bytes b = {0xFB, (uint8_t)payload};
    b.resize(2 + payload, 1);
    feed(b);
    XLData* n = ParseTag(ctx_.get());
    ASSERT_NE(n, nullptr);
    EXPECT_EQ(n->slot >= 0, payload + 2 <= XL_POOL_RAW_MAX) << payload;
    XLDataFree(ctx_.get(), n);
  }
  std::vector<XLData*> live;
  for (int i = 0; i < 17; ++i) live.push_back(XLDataAlloc(ctx_.get(), 8));
  for (int i = 0; i < 16; ++i) EXPECT_EQ(live[i]->slot, i);
  EXPECT_EQ(live[16]->slot, -1);  // the 17th small token alive goes to the heap
  EXPECT_EQ(ctx_->pool.inUse, 16);
  EXPECT_EQ(ctx_->pool.heapNodes, 1);
  // A freed slot is taken again.
  XLDataFree(ctx_.get(), live[5]);
  live[5] = XLDataAlloc(ctx_.get(), XL_POOL_RAW_MAX);
  EXPECT_EQ(live[5]->slot, 5);
  for (XLData* n : live) XLDataFree(ctx_.get(), n);
}

TEST_F(Tokenizer, GroupsEndAtTheOperatorOrItsEmbeddedData) {
  const Bytes stream = {
      0xC0, 1, 0xF8, 0x2A, 0x41,  // attribute, operator
      0xFB, 2, 7,    8,           // its embedded data: the same group
      0x43,                       // an operator alone
      0x44,                       // another operator: a group of its own
      0xC1, 2, 0,    0xF8, 0x10,
      0x45,                    // operator closed by the next data token
      0xC0, 3, 0xFB, 1,    9,  // embedded data without an operator
      0xC0, 4,                 // a trailing group without operator
  };
  auto g = groups(stream, 4);
  ASSERT_EQ(g.size(), 6u);
  EXPECT_EQ(g[0].op, 0x41);
  EXPECT_EQ(g[0].raw, Bytes(stream.begin(), stream.begin() + 9));
  EXPECT_EQ(g[1].raw, Bytes{0x43});
  EXPECT_EQ(g[2].raw, Bytes{0x44});
  EXPECT_EQ(g[3].op, 0x45);
  EXPECT_EQ(g[3].raw, (Bytes{0xC1, 2, 0, 0xF8, 0x10, 0x45}));
  EXPECT_EQ(g[4].op, 0);
  EXPECT_EQ(g[4].raw, (Bytes{0xC0, 3, 0xFB, 1, 9}));
  EXPECT_EQ(g[5].raw, (Bytes{0xC0, 4}));
  EXPECT_TRUE(out_.bytes.empty());  // mode 4 discards every group
}

TEST_F(Tokenizer, ModeThreeWritesEveryGroupUnchanged) {
  Capture k(XlCachePolicy::Kernel);
  xl_ic_enable(&k.w);
  xl_ic_setdocname(&k.w, u"doc");
  std::vector<uint8_t> jcl(300, 3);
  xl_ic_setjclheaders(&k.w, (uint32_t)jcl.size(), jcl.data());
  Bytes stream = k.take();
  stream.insert(stream.end(), {0xC0, 1, 0xF8, 0x2A, 0x41, 0x42});
  groups(stream, 3);
  EXPECT_EQ(out_.bytes, stream);
  EXPECT_EQ(ctx_->ok.load(), 1);
}

TEST_F(Tokenizer, NormalModeDropsPrivateCommandsAndTheObjectKind) {
  Capture k(XlCachePolicy::Kernel);
  xl_ic_enable(&k.w);
  Bytes stream = k.take();
  const Bytes setColorSpace = {0xC0, 6, 0xF8, 0x03, 0xC0, 1, 0xF8, 0xFE, 0x6A};
  stream.insert(stream.end(), setColorSpace.begin(), setColorSpace.end());
  const Bytes setBrushSource = {0xC0, 0x80, 0xF8, 0x09, 0x63};
  stream.insert(stream.end(), setBrushSource.begin(), setBrushSource.end());
  stream.insert(stream.end(), {0x43});
  groups(stream);
  EXPECT_EQ(out_.bytes, (Bytes{0xC0, 6, 0xF8, 0x03, 0x6A, 0xC0, 0x80, 0xF8, 0x09, 0x63, 0x43}));
  ExitXLCGS(ctx_.get());  // the cache keeps the brush it wrote
}

TEST_F(Tokenizer, GroupsAboveTheTokenLimitStopTheJob) {
  Bytes stream;
  for (uint32_t i = 0; i <= XL_GROUP_MAX_TOKENS; ++i) stream.insert(stream.end(), {0xC0, 1});
  stream.push_back(0x41);
  groups(stream, 3);
  EXPECT_EQ(ctx_->ok.load(), 0);
  EXPECT_TRUE(out_.bytes.empty());
}

TEST_F(Tokenizer, AParseErrorMidStreamDropsTheOpenGroup) {
  const Bytes stream = {0x43, 0xC0, 1, 0xF8, 0x2A, 0x00, 0x44};
  auto g = groups(stream, 3);
  ASSERT_EQ(g.size(), 1u);
  EXPECT_EQ(out_.bytes, Bytes{0x43});
  EXPECT_EQ(ctx_->ok.load(), 0);
}

XLData* node(SplJob* ctx, const Bytes& raw) {
  Bytes keep = raw;
  splJob_setDirectInput(ctx, keep.data(), keep.size());
  return ParseTag(ctx);
}

TEST_F(Tokenizer, SearchesWalkTheCircleOnce) {
  SplJob* c = ctx_.get();
  XLData* list = nullptr;
  for (const Bytes& b : {Bytes{0xC0, 5}, Bytes{0xF9, 0x2A, 0}, Bytes{0xC1, 6, 0}, Bytes{0xF8, 0x2A},
                         Bytes{0x41}, Bytes{0xFB, 1, 1}})
    list = XLDataListAddTail(c, list, node(c, b));
  ASSERT_EQ(XLListCount(list), 6u);
  // The two-byte identifier form is not found; the one-byte form is.
  XLData* a = SearchAttribute(list, 0x2A);
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->tag, 0xF8);
  XLData* v = SearchAttributeData(list, 0x2A);
  ASSERT_NE(v, nullptr);
  EXPECT_EQ(v->tag, 0xC1);
  EXPECT_EQ(SearchAttribute(list, 0x2B), nullptr);
  EXPECT_EQ(SearchTag(list, 0xF9)->payload[0], 0x2A);
  EXPECT_EQ(SearchTag(list, 0xC2), nullptr);
  EXPECT_EQ(SearchOperator(list)->tag, 0x41);
  EXPECT_EQ(SearchEmbedData(list)->tag, 0xFB);
  EXPECT_TRUE(IsDataType(list) && IsAttribute(list->next) && IsOperator(list->prev->prev) &&
              IsEmbedData(list->prev));
  EXPECT_FALSE(IsOperator(nullptr) || IsDataType(nullptr) || IsAttribute(nullptr) || IsEmbedData(nullptr));
  EXPECT_EQ(SearchTag(nullptr, 0x41), nullptr);

  // Copies are equal; a list one node shorter is not.
  XLData* copy = XLDataListCopy(c, list);
  EXPECT_EQ(XLDataListIsEqual(list, copy), 1);
  XLData* last = copy->prev;
  XLDataFree(c, last);
  EXPECT_EQ(XLDataListIsEqual(list, copy), 0);
  EXPECT_EQ(XLDataListIsEqual(copy, list), 0);
  EXPECT_EQ(XLDataListIsEqual(list, nullptr), 0);
  // A changed value byte makes the lists differ.
  XLData* copy2 = XLDataListCopy(c, list);
  copy2->next->next->payload[0] ^= 1;
  EXPECT_EQ(XLDataListIsEqual(list, copy2), 0);
  EXPECT_EQ(copy2->next->next->payload, copy2->next->next->raw() + 1);

  // Splicing, removing, standing alone.
  XLData* both = XLDataListAddTailList(c, copy, copy2);
  EXPECT_EQ(XLListCount(both), 11u);
  XLData* second = both->next;
  EXPECT_EQ(XLListRemove(second), both->next);
  EXPECT_EQ(XLListIsAlone(second), 1);
  EXPECT_EQ(XLListRemove(second), nullptr);
  XLDataFree(c, second);
  EXPECT_EQ(XLListCount(both), 10u);
  FreeOperator(c, both);
  FreeOperator(c, list);
  FreeOperator(c, nullptr);
}

}  // namespace
