// A small model with one record of every category, in a chosen format
// version, built byte by byte.
#pragma once
#include "ddd_builder.h"

namespace dddtest {

// Builds a device-data image in memory for tests. sampleBuilder stores printer-info items, then
// adds records of categories 3 to 23, while sampleRecords lists the category and ID of each record
// added, so a change to one needs the same change in the other. The byte streams carry no field
// names, which makes the order of the chained calls the record layout. The fmt argument only
// switches optional fields on, at 0x200, 0x400 and 0x500.
struct SampleRecord {
  int category;
  uint16_t id;
};

// Every record the sample holds (option items by their own IDs).
inline std::vector<SampleRecord> sampleRecords() {
  return {{3, 0x1001}, {4, 8},  {5, 1},  {6, 1},  {7, 1},  {8, 1},  {9, 1},  {10, 9}, {10, 10}, {11, 1},
          {12, 1},     {13, 1}, {14, 1}, {14, 2}, {14, 3}, {15, 1}, {16, 1}, {17, 1}, {17, 2},  {17, 3},
          {17, 4},     {17, 5}, {18, 1}, {19, 1}, {20, 1}, {20, 2}, {20, 3}, {21, 1}, {22, 1},  {23, 1}};
}

// The connective byte follows the item directly, so a list of conditions is these blocks laid end
// to end. condition(13, 1, 2) is an item for setting 13 with value 1, then the byte 2.
inline Bytes condition(uint16_t setting, uint16_t v, uint8_t connective) {
  Bytes e = item(0, 1, setting, u16Value(v));
  return e.u8(connective);
}

inline DddBuilder sampleBuilder(uint32_t fmt) {
  DddBuilder b;
  b.setFormat(fmt);
  b.info[4] = Bytes().u16(999);
  b.info[5] = Bytes().u8(2);
  // Items 3, 30 and 37 start with the count of 16-bit values behind it, here 2 before 0x1111 and
  // 0x2222; adding a value means raising the count too.
  b.info[3] = Bytes().u16(2).u16(0x1111).u16(0x2222);
  b.info[26] = Bytes().u32(0x40000);
  b.info[30] = Bytes().u16(2).u16(11).u16(12);
  b.info[33] = Bytes().str("SOFTWARE\\Test\\");
  b.info[36] = Bytes().str("Software\\Test\\User\\");
  b.info[37] = Bytes().u16(3).u16(9).u16(10).u16(262);
  b.info[18] = Bytes().str("colour.icc");
  b.info[19] = Bytes().str("spool4.dll");
  b.info[39] = DddBuilder::texts({"devcfg.dll", "cfg1.ini", "cfg2.ini", "extra3.dll", "extra4.dll"});

  auto size = [](uint16_t a, uint16_t b2, uint16_t c, uint16_t d) {
    return Bytes().u16(a).u16(b2).u16(c).u16(d);
  };
  b.add(17, 1, size(2100, 2970, 2100, 2970));
  b.add(17, 2, size(2000, 2870, 2000, 2870));
  b.add(17, 3, size(50, 60, 70, 80));
  b.add(17, 4, size(1000, 1480, 2970, 4200));
  b.add(17, 5, size(900, 1400, 3000, 4300));

  // The numbers 1, 2, 3 and dupSize match IDs of the category 17 records above, except that Letter
  // passes 0, which none of them has.
  auto paper = [&](const char* name, uint16_t dupSize) {
    Bytes p;
    p.str(name).u8(1).u16(1).u16(2).u16(3).u16(0x0002).u16(0x0077);
    if (fmt >= 0x200) p.u8(1).u16(dupSize);
    if (fmt >= 0x500) p.u16(0x55);
    return p;
  };
  b.add(10, 9, paper("A4", 4));
  b.add(10, 10, paper("Letter", 0));

  Bytes tray;
  tray.str("Tray 1").u16(5).u16(4).ids({9, 10}).ids({1, 2});
  if (fmt >= 0x200) tray.u8(1);
  if (fmt >= 0x400) tray.str("T1");
  b.add(5, 1, tray);
  Bytes out;
  out.str("Face down").u16(5).u16(0).ids({}).ids({});
  if (fmt >= 0x200) out.u8(0);
  if (fmt >= 0x400) out.str("");
  b.add(6, 1, out);

  Bytes opt;
  // The IDs 1, 2 and 3 are those of the category 14 records added below; the finisher's single ID
  // 1 is in category 13.
  opt.str("Paper Size").u8(2).u16(1).u16(0).ids({1, 2, 3}).ids({1}).ids({}).u16(1);
  if (fmt >= 0x400) opt.str("Paper");
  b.add(4, 8, opt);
  Bytes fin;
  fin.str("Finisher").u8(1).u16(1).u16(0).ids({1}).ids({}).ids({1}).u16(0);
  if (fmt >= 0x400) fin.str("");
  b.add(3, 0x1001, fin);

  auto optItem = [](const char* name, uint16_t refCat, uint16_t refId, const Bytes& v, uint16_t icon) {
    Bytes i;
    i.str(name).u16(refCat).u16(refId).u16(1).ids({1}).ids({2, 3}).raw(v).u16(icon);
    return i;
  };
  b.add(13, 1, optItem("Installed", 0, 0, value(10, 4, {0x78, 0x56, 0x34, 0x12}), 0));
  // Category 10 and ID 9 point this item at the A4 paper record, whose ID is also the item's
  // value.
  b.add(14, 1, optItem("A4", 10, 9, u16Value(9), 1));
  // A flag whose stored size says 2 but which carries one byte.
  b.add(14, 2, optItem("Flag", 0, 0, value(1, 2, {0x05}), 7));
  b.add(14, 3, optItem("Grouped", 0, 0, value(128, 2, {1, 0}), 0));

  Bytes cons;
  cons.raw(item(0, 1, 8, u16Value(9))).u16(0x0103).str("Not with A4");
  Bytes conds;
  conds.raw(condition(13, 1, 2)).raw(condition(24, 3, 3));
  // The element count is passed by hand and must match the blocks in conds, here two.
  cons.list(2, conds);
  cons.list(1, item(5, 0, 16, value(10, 4, {1, 0, 0, 0})));
  b.add(7, 1, cons);
  Bytes cons8;
  cons8.raw(item(0, 2, 0x1001, noValue())).u16(2).str("").list(0, Bytes()).list(0, Bytes());
  b.add(8, 1, cons8);

  Bytes imc;
  imc.list(1, condition(8, 9, 4)).u16(10).u16(20).u16(1);
  b.add(9, 1, imc);

  Bytes font;
  font.str("Courier").str("CourierDev");
  // A count of 2 comes first, then both byte lengths, then the texts. Lengths include the
  // terminator: "Courier New" is 11 + 1 = 12 and "Cour" 4 + 1 = 5.
  font.u16(2).u16(12).u16(5).strBytes("Courier New").strBytes("Cour");
  font.u16(1).u16(3).strBytes("CN");
  font.u16(3).u8(1).u8(2).u8(3);
  font.u32(32);
  for (int k = 0; k < 32; ++k) font.u8(k);
  font.u16(0x77);
  if (fmt >= 0x400) {
    // The 2 counts the values that follow: a 42 of type 10 and a string of type 6, which is
    // written without a size.
    font.u16(2).raw(value(10, 4, {42, 0, 0, 0}));
    font.u8(6).str("ext");
  }
  b.add(11, 1, font);

  Bytes image;
  // The final length, 54, must equal the bytes the two loops below append.
  image.u8(1).u16(3).u16(4).u16(2).u8(0xAA).u8(0xBB).u32(14 + 40);
  for (int k = 0; k < 14; ++k) image.u8('B');
  for (int k = 0; k < 40; ++k) image.u8(k);
  b.add(12, 1, image);

  Bytes kovl;
  kovl.u16(0x10).list(1, condition(16, 2, 2)).str("@PJL SET").str("COPIES=%d");
  if (fmt >= 0x500) kovl.u16(1);
  b.add(15, 1, kovl);

  Bytes ynl;
  ynl.list(0, Bytes()).u8(1).u8(2).u16(3).u8(7).u8(8).u8(9);
  b.add(16, 1, ynl);

  b.add(18, 1, Bytes().u16(4).u8(1).u8(2).u8(3).u8(4));

  Bytes pt;
  pt.str("Plain").u8(1);
  if (fmt >= 0x400) pt.str("Plain 2");
  b.add(19, 1, pt);

  // In these three records the type and element size come first, and a count precedes the
  // elements: 3 four-byte values here, then 2 single bytes, then 2 two-byte values.
  b.add(20, 1, Bytes().u16(0).u8(10).u16(4).u32(0).u16(3).u32(1).u32(2).u32(0xFFFFFFFF));
  b.add(20, 2, Bytes().u16(0).u8(1).u16(1).u32(0).u16(2).u8(0).u8(7));
  b.add(20, 3, Bytes().u16(0).u8(3).u16(2).u32(0).u16(2).u16(5).u16(6));

  Bytes fav;
  // The 2 counts setting and value pairs: setting 8 with 9, then setting 0x10 with a type 6
  // string.
  fav.str("Eco").u32(0).u16(2).u16(8).raw(u16Value(9)).u16(0x10).u8(6).str("abc");
  b.add(21, 1, fav);

  Bytes dvq;
  Bytes strs;
  strs.str("Q1").str("Q2");
  dvq.u16(1).u16(2).u8(1).u16(1).u8(3).u16(4).u16(5).list(2, strs).list(1, value(10, 4, {42, 0, 0, 0}));
  b.add(22, 1, dvq);

  Bytes ti;
  ti.list(1, condition(8, 9, 2)).list(1, Bytes().u16(0).u16(1).u16(3));
  b.add(23, 1, ti);
  return b;
}

}  // namespace dddtest
