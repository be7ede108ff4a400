// The stream tokenizer and token lists of the spooler side.
//
// The parser thread reads the control stream byte by byte through GetData,
// cuts it into PCL XL tokens (binary, little-endian), gathers the tokens of
// one operator into a list and hands the list to the operator stage, which
// runs the private commands, the colour stage and the graphics-state cache
// and finally writes the list to the job output or frees it.
//
// Tokens. `XLParseTable` classifies every first byte: kind 0 invalid, 1
// operator (0x41..0xB9 and the private 0xFF), 2 data value (element size and
// count), 3 array (a count-1 unsigned data value 0xC0..0xC2 as the element
// count, then the elements), 4 attribute identifier (0xF8 one byte, 0xF9 two),
// 5 embedded data (0xFB one length byte, 0xFA four). PCL XL white space is
// invalid here: the control stream never holds it. A node keeps the token's
// raw bytes as they stood; the value bytes are its last payloadLength bytes.
//
// Limits (checked before memory is taken, each a parse error): a token of
// more than XL_TOKEN_MAX_BYTES raw bytes (far above the largest image block
// the kernel writes and the largest private record), an array length given
// with a signed or non-integer tag, and a group of more than
// XL_GROUP_MAX_TOKENS tokens or XL_GROUP_MAX_BYTES raw bytes. Sizes are 64-bit
// throughout, so no length wraps.
//
// Nodes of at most 228 raw bytes take one of the job's 16 pool slots while
// one is free; longer tokens and overflow take a heap block. A token above
// XL_GROW_START bytes starts with that much and doubles as its bytes arrive,
// so a length field of a short stream takes no memory for bytes that never
// come.
//
// Groups: the data and attribute tokens in front of an operator, the
// operator and at most one embedded-data token right behind it. An operator
// followed by anything but embedded data closes its group; embedded data
// closes its group at once.
//
// A parse error (a byte of kind 0 where a token starts, a short read, a bad
// array length, a limit, a failed allocation) clears the job's OK flag; the
// parser stops and the rendezvous fails every write from then on.
#pragma once
#include <cstdint>

#include "spl_job.h"

enum : int32_t {
  XL_KIND_INVALID = 0,
  XL_KIND_OPERATOR = 1,
  XL_KIND_DATA = 2,
  XL_KIND_ARRAY = 3,
  XL_KIND_ATTRIBUTE = 4,
  XL_KIND_EMBEDDED = 5,
};

struct XLParseRow {
  int32_t kind;
  int32_t elementSize;
  int32_t count;  // -1 for arrays: the count is read from the stream
};
extern const XLParseRow XLParseTable[256];

inline constexpr uint64_t XL_TOKEN_MAX_BYTES = 64ull << 20;
inline constexpr uint64_t XL_GROUP_MAX_BYTES = XL_TOKEN_MAX_BYTES + (1ull << 20);
inline constexpr uint32_t XL_GROUP_MAX_TOKENS = 4096;
// Tokens above this size grow their node as their bytes arrive.
inline constexpr uint64_t XL_GROW_START = 1ull << 20;

inline constexpr uint8_t XL_OP_BEGINSESSION = 0x41;
inline constexpr uint8_t XL_OP_ENDSESSION = 0x42;
inline constexpr uint8_t XL_OP_PRIVATE = 0xFF;

// ---- Reading ------------------------------------------------------------------
// Reads one token; null at the end of the stream (no error) or on a parse
// error (OK flag cleared).
XLData* ParseTag(SplJob* ctx);
// Reads the element count of an array: 1, or 0 (not a parse error by
// itself; ParseTag makes it one).
int GetDataArrayLen(SplJob* ctx, uint64_t* count, uint8_t* lengthTag);
// Reads tokens, groups them and hands each group to ParseOperator until the
// stream ends or the OK flag is cleared.
void XLParseGroups(SplJob* ctx);
// The operator stage for one group (takes the list).
void ParseOperator(SplJob* ctx, uint8_t op, XLData* list);
// Writes the raw bytes of every node through PutData and frees each node as
// it goes; 0, or -1 when a write failed (the rest is freed unwritten).
int OutputOperator(SplJob* ctx, XLData* list);
void FreeOperator(SplJob* ctx, XLData* list);

// ---- Searching (one walk round the circle from the given node) -------------------
XLData* SearchAttribute(XLData* list, uint32_t id);  // 0xF8 form only
XLData* SearchAttributeData(XLData* list, uint32_t id);
XLData* SearchTag(XLData* list, uint8_t tag);
XLData* SearchEmbedData(XLData* list);
XLData* SearchOperator(XLData* list);
int IsOperator(const XLData* node);
int IsDataType(const XLData* node);  // data values and arrays
int IsAttribute(const XLData* node);
int IsEmbedData(const XLData* node);

// ---- List primitives -----------------------------------------------------------------
void XLListInit(XLData* node);
XLData* XLListAddTail(XLData* list, XLData* node);
XLData* XLListAddTailList(XLData* list, XLData* list2);
int XLListIsAlone(const XLData* node);
XLData* XLListRemove(XLData* node);
// Nodes in the list (0 for null).
uint64_t XLListCount(const XLData* list);

// ---- Nodes and lists of a job ------------------------------------------------------------
XLData* XLDataAlloc(SplJob* ctx, uint64_t rawLength);
XLData* XLDataFree(SplJob* ctx, XLData* node);
XLData* XLDataCopy(SplJob* ctx, const XLData* node);
int XLDataIsEqual(const XLData* a, const XLData* b);
XLData* XLDataListAddTail(SplJob* ctx, XLData* list, XLData* node);
XLData* XLDataListAddTailList(SplJob* ctx, XLData* list, XLData* list2);
void XLDataListFree(SplJob* ctx, XLData* list);
XLData* XLDataListCopy(SplJob* ctx, const XLData* list);
int XLDataListIsEqual(const XLData* a, const XLData* b);
