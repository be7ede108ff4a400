// Reader of the NT 4.0 control stream for tests: the byte stream the
// kernel-mode graphics DLL writes through the engine and the spooler-side
// DLL parses. Written apart from both: it knows only the encoding.
//
// The stream is PCL XL binary (little-endian) operator groups: data values
// and attribute identifiers, an operator, at most one embedded-data block
// behind it. A private command is the group C0 code, F8 FF, operator FF,
// then for a payload FB n or FA n n n n (little-endian) and the payload.
//
// split() cuts a stream into items in order, each a private command (code
// and payload) or one PCL XL operator group (its bytes, operator tag and
// attribute identifiers); it fails with the offset of the first byte that
// does not tokenise. listing() is one line per item:
//   "cmd 150 (8192 bytes)"   a private command and its payload size
//   "op  BeginSession 137 134 143"   an operator with its attribute ids
// pclxl() joins the operator groups' bytes, with the private commands left
// out, for the strict PCL XL reader.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace ctlstream {

struct Item {
  size_t offset = 0;
  bool command = false;
  int code = 0;                  // command: 128..159
  std::vector<uint8_t> payload;  // command: its payload, possibly empty
  uint8_t op = 0;                // operator group: the operator tag
  std::vector<uint16_t> attributes;
  std::vector<uint8_t> bytes;  // operator group: all its bytes
};

bool split(const std::vector<uint8_t>& stream, std::vector<Item>* items, std::string* error);
std::string listing(const std::vector<Item>& items);
std::vector<int> codes(const std::vector<Item>& items);
std::vector<uint8_t> pclxl(const std::vector<Item>& items);
// A whole PCL XL job for the strict reader: the stream header line, the
// operator groups, and for each page start (138) and page end (139) the
// plain BeginPage (portrait A4) and EndPage the spooler side stands them for;
// the object kind (attribute 254) is taken off SetColorSpace.
std::vector<uint8_t> pclxlJob(const std::vector<Item>& items);

}  // namespace ctlstream
