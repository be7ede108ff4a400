// Test support: the value accessor's contract as one parameterised GoogleTest
// suite, run against any pair of entry points. The settings tests run it on
// the accessor linked in; the ombrmon test on the two entry points it finds
// in libombrmon.so, so that both must give the same answers.
//
// Include this header in exactly one source of a test program and instantiate:
//   using ombrtest::AccessorCases;
//   INSTANTIATE_TEST_SUITE_P(Linked, AccessorCases,
//                            ::testing::Values(ombrtest::AccessorEntry{dma_GetValue, dma_SetValue}));
#pragma once
#include <gtest/gtest.h>

#include <cstring>
#include <ostream>
#include <string>
#include <vector>

#include "plat/win.h"
#include "settings/ddm_layout.h"
#include "settings/dma_access.h"

namespace ombrtest {

struct AccessorEntry {
  PFN_dma_GetValue get;
  PFN_dma_SetValue set;
};
inline void PrintTo(const AccessorEntry& e, std::ostream* os) {
  *os << (e.get && e.set ? "entry points" : "missing entry points");
}

class AccessorCases : public ::testing::TestWithParam<AccessorEntry> {
 protected:
  void SetUp() override {
    ASSERT_NE(GetParam().get, nullptr);
    ASSERT_NE(GetParam().set, nullptr);
  }

  std::vector<BYTE> dm_ = std::vector<BYTE>(YNLDEVMODE_SIZE);
  std::vector<BYTE> pd_ = std::vector<BYTE>(PD_BLOCK_SIZE);

  struct Read {
    WORD rc = 0xFFFF;
    WORD type = 0;
    DWORD size = 0;
    DWORD value = 0;
    WORD area = 0xFFFF;
  };
  Read get(WORD id) {
    Read r;
    r.rc = GetParam().get(id, dm_.data(), pd_.data(), &r.type, &r.size, &r.value, &r.area);
    return r;
  }
  WORD set(WORD id, WORD type, DWORD size, DWORD value) {
    return GetParam().set(id, dm_.data(), pd_.data(), type, size, &value);
  }
  WORD setText(WORD id, const std::u16string& text, DWORD size) {
    const WCHAR* p = text.c_str();
    return GetParam().set(id, dm_.data(), pd_.data(), DDMT_STRING, size, &p);
  }
  DWORD dw(DWORD off) {
    DWORD v;
    std::memcpy(&v, dm_.data() + off, 4);
    return v;
  }
  int16_t i16(DWORD off) {
    int16_t v;
    std::memcpy(&v, dm_.data() + off, 2);
    return v;
  }
  void putDw(DWORD off, DWORD v) { std::memcpy(dm_.data() + off, &v, 4); }
};

TEST_P(AccessorCases, GroupsAndUndefinedIdentifiers) {
  // Outside every group, inside a group without a row, and the missing flags
  // of the printer-data option word.
  for (WORD id : {0x000, 0x020, 0x1000, 0x8001}) {
    EXPECT_EQ(get(id).rc, DDM_E_NOGROUP) << std::hex << id;
    EXPECT_EQ(set(id, DDMT_WORD, 2, 1), DDM_E_NOGROUP) << std::hex << id;
  }
  for (WORD id : {0x121, 0x122, 0x151, 0x17a, 0x1a0, 0x1021, 0x1039, 0x103b, 0x1402, 0x1617, 0x2008}) {
    EXPECT_EQ(get(id).rc, DDM_E_FAIL) << std::hex << id;
    EXPECT_EQ(set(id, DDMT_BOOL, 4, 1), DDM_E_FAIL) << std::hex << id;
  }
}

TEST_P(AccessorCases, MissingArgumentsFail) {
  WORD type, area;
  DWORD size, value;
  const auto g = GetParam().get;
  EXPECT_EQ(g(0x007, dm_.data(), pd_.data(), nullptr, &size, &value, &area), DDM_E_FAIL);
  EXPECT_EQ(g(0x007, dm_.data(), pd_.data(), &type, nullptr, &value, &area), DDM_E_FAIL);
  EXPECT_EQ(g(0x007, dm_.data(), pd_.data(), &type, &size, nullptr, &area), DDM_E_FAIL);
  EXPECT_EQ(g(0x007, nullptr, pd_.data(), &type, &size, &value, &area), DDM_E_FAIL);
  EXPECT_EQ(g(0x703, nullptr, pd_.data(), &type, &size, &value, &area), DDM_E_FAIL);
  EXPECT_EQ(g(0x1401, dm_.data(), nullptr, &type, &size, &value, &area), DDM_E_FAIL);
  // The printer data is not needed for a DEVMODE setting, nor the DEVMODE for printer data.
  EXPECT_EQ(g(0x007, dm_.data(), nullptr, &type, &size, &value, &area), DDM_OK);
  EXPECT_EQ(g(0x1403, nullptr, pd_.data(), &type, &size, &value, &area), DDM_OK);
  EXPECT_EQ(GetParam().set(0x007, dm_.data(), pd_.data(), DDMT_SHORT, 2, nullptr), DDM_E_FAIL);
}

TEST_P(AccessorCases, ScalarsKeepTheirWidthAndType) {
  // A signed 16-bit public field.
  EXPECT_EQ(set(0x007, DDMT_SHORT, 2, 2), DDM_OK);
  Read r = get(0x007);
  EXPECT_EQ(r.rc, DDM_OK);
  EXPECT_EQ(r.type, DDMT_SHORT);
  EXPECT_EQ(r.size, 2u);
  EXPECT_EQ(r.value, 2u);
  EXPECT_EQ(r.area, DDMA_DEVMODE);
  EXPECT_EQ(i16(76), 2);
  // Wrong type and wrong size are refused and change nothing.
  EXPECT_EQ(set(0x007, DDMT_DWORD, 4, 1), DDM_E_TYPE);
  EXPECT_EQ(set(0x007, DDMT_SHORT, 4, 1), DDM_E_SIZE);
  EXPECT_EQ(i16(76), 2);

  // A stored byte presented as u16: written from the low byte, read zero-extended.
  dm_[317] = 0x77;
  EXPECT_EQ(set(0x10e, DDMT_WORD, 2, 0x1234), DDM_OK);
  EXPECT_EQ(dm_[316], 0x34);
  EXPECT_EQ(dm_[317], 0x77);
  r = get(0x10e);
  EXPECT_EQ(r.type, DDMT_WORD);
  EXPECT_EQ(r.size, 2u);
  EXPECT_EQ(r.value, 0x34u);
  // ...and the stored type is accepted too, with its own size.
  EXPECT_EQ(set(0x10e, DDMT_BYTE, 1, 1), DDM_OK);
  EXPECT_EQ(set(0x10e, DDMT_BYTE, 2, 1), DDM_E_SIZE);

  // A plain byte writes and reads exactly one byte.
  EXPECT_EQ(set(0x1c0, DDMT_BYTE, 1, 0x1FF), DDM_OK);
  EXPECT_EQ(dm_[1525], 0xFF);
  EXPECT_EQ(dm_[1526], 0);
  WORD type, area;
  DWORD size, value = 0xAAAAAAAA;
  EXPECT_EQ(GetParam().get(0x1c0, dm_.data(), pd_.data(), &type, &size, &value, &area), DDM_OK);
  EXPECT_EQ(value, 0xAAAAAAFFu);
  EXPECT_EQ(size, 1u);

  // Printer data and non-device data land in their own areas.
  EXPECT_EQ(set(0x1403, DDMT_WORD, 2, 0xBEEF), DDM_OK);
  EXPECT_EQ(pd_[884] | pd_[885] << 8, 0xBEEF);
  EXPECT_EQ(get(0x1403).area, DDMA_PRINTERDATA);
  EXPECT_EQ(set(0x721, DDMT_LONG, 4, (DWORD)-46), DDM_OK);
  EXPECT_EQ((int32_t)dw(YNLDEVMODE_NONDEV_OFFSET + 2052), -46);
  EXPECT_EQ(get(0x721).area, DDMA_NONDEV);
}

TEST_P(AccessorCases, ResolutionPairSplitsIntoTwoFields) {
  EXPECT_EQ(set(0x00e, DDMT_DWORD, 4, 600u << 16 | 300u), DDM_OK);
  EXPECT_EQ(i16(90), 600);
  EXPECT_EQ(i16(96), 300);
  EXPECT_EQ(i16(92), 0);  // dmColor between the two stays
  Read r = get(0x00e);
  EXPECT_EQ(r.rc, DDM_OK);
  EXPECT_EQ(r.type, DDMT_DWORD);
  EXPECT_EQ(r.value, 600u << 16 | 300u);
  EXPECT_EQ(get(0x014).value, 600u);
  EXPECT_EQ(get(0x015).value, 300u);
  // A negative print quality (a draft level) comes back sign-extended.
  EXPECT_EQ(set(0x014, DDMT_SHORT, 2, (DWORD)(WORD)-4), DDM_OK);
  EXPECT_EQ(get(0x00e).value, 0xFFFC0000u + 300u);
}

TEST_P(AccessorCases, ByteLanesAreMaskedNotShifted) {
  putDw(356, 0x11223344);
  EXPECT_EQ(set(0x189, DDMT_DWORD, 4, 0xAAAA05AA), DDM_OK);  // 393: bits 8-15
  EXPECT_EQ(dw(356), 0x11220544u);
  EXPECT_EQ(get(0x189).value, 0x0500u);
  EXPECT_EQ(get(0x188).value, 0x44u);
  EXPECT_EQ(get(0x18a).value, 0x220000u);
  EXPECT_EQ(set(0x193, DDMT_DWORD, 4, 0x00FF0000), DDM_OK);  // 403: bits 16-23 of the word at 368
  EXPECT_EQ(dw(368), 0x00FF0000u);
  // 0x190 is a lane of the word at 364 although it lies in the next group.
  putDw(364, 0x00ABCDEF);
  EXPECT_EQ(get(0x18e).value, 0xEFu);
  EXPECT_EQ(get(0x18f).value, 0xCD00u);
  EXPECT_EQ(get(0x190).value, 0xAB0000u);
}

TEST_P(AccessorCases, BitFlagsReadAsWholeBooleans) {
  // 0x505 is bit 4 of the word at 288.
  EXPECT_EQ(set(0x505, DDMT_BOOL, 1, 1), DDM_OK);  // any size
  EXPECT_EQ(dw(288), 0x10u);
  Read r = get(0x505);
  EXPECT_EQ(r.type, DDMT_BOOL);
  EXPECT_EQ(r.size, 4u);
  EXPECT_EQ(r.value, 1u);
  // Only the low byte counts: 0x100 clears.
  EXPECT_EQ(set(0x505, DDMT_BOOL, 4, 0x100), DDM_OK);
  EXPECT_EQ(dw(288), 0u);
  EXPECT_EQ(get(0x505).value, 0u);
  // Words of the other flag groups.
  EXPECT_EQ(set(0x540, DDMT_BOOL, 4, 1), DDM_OK);
  EXPECT_EQ(dw(292), 0x80000000u);
  EXPECT_EQ(set(0x541, DDMT_BOOL, 4, 1), DDM_OK);
  EXPECT_EQ(dw(1548), 1u);
  EXPECT_EQ(set(0x1022, DDMT_BOOL, 4, 1), DDM_OK);  // bit 1 of printer data + 4444
  EXPECT_EQ(set(0x103c, DDMT_BOOL, 4, 1), DDM_OK);  // bit 27
  DWORD word;
  std::memcpy(&word, pd_.data() + 4444, 4);
  EXPECT_EQ(word, (1u << 1) | (1u << 27));
  EXPECT_EQ(set(0x1220, DDMT_BOOL, 4, 1), DDM_OK);
  std::memcpy(&word, pd_.data() + 2988, 4);
  EXPECT_EQ(word, 0x80000000u);
  // A flag presented as a byte reads as type 8, size 1, and takes that type
  // with its size.
  EXPECT_EQ(set(0x510, DDMT_BYTE, 1, 1), DDM_OK);
  r = get(0x510);
  EXPECT_EQ(r.type, DDMT_BYTE);
  EXPECT_EQ(r.size, 1u);
  EXPECT_EQ(r.value, 1u);
  EXPECT_EQ(set(0x510, DDMT_BYTE, 4, 1), DDM_E_SIZE);
  EXPECT_EQ(set(0x510, DDMT_WORD, 2, 1), DDM_E_TYPE);
  EXPECT_EQ(set(0x534, DDMT_WORD, 2, 1), DDM_OK);
  EXPECT_EQ(get(0x534).type, DDMT_WORD);
}

TEST_P(AccessorCases, InvertedFlagFollowsBitZeroOfTheFirstByte) {
  // 0x504 (1284) is bit 3 of the word at 288, stored inverted.
  Read r = get(0x504);
  EXPECT_EQ(r.value, 1u);  // bit clear reads 1
  EXPECT_EQ(r.type, DDMT_DWORD);
  EXPECT_EQ(r.size, 4u);
  putDw(288, 0x8);
  EXPECT_EQ(get(0x504).value, 0u);
  struct Case {
    DWORD written;
    bool bitSet;
  };
  // 2 and 0x100 are where "low byte non-zero" and "bit 0 of the first byte"
  // disagree; the bit-0 reading holds.
  for (Case c : {Case{1, false}, Case{2, true}, Case{0x100, true}, Case{3, false}, Case{0, true}}) {
    putDw(288, c.bitSet ? 0 : 0x8);
    EXPECT_EQ(set(0x504, DDMT_DWORD, 4, c.written), DDM_OK);
    EXPECT_EQ((dw(288) & 0x8) != 0, c.bitSet) << c.written;
    EXPECT_EQ(get(0x504).value, c.bitSet ? 0u : 1u) << c.written;
  }
}

TEST_P(AccessorCases, EscapementAndOrientationMirror) {
  EXPECT_EQ(set(0x137, DDMT_INT, 4, 450), DDM_OK);  // 311
  EXPECT_EQ(dw(596), 450u);
  EXPECT_EQ(dw(600), 450u);
  EXPECT_EQ(get(0x137).value, 450u);
  // The orientation field changes on its own: the pair no longer reads.
  EXPECT_EQ(set(0x136, DDMT_INT, 4, 900), DDM_OK);
  EXPECT_EQ(get(0x137).rc, DDM_E_FAIL);
  EXPECT_EQ(get(0x135).value, 450u);

  // The header font's pair (364) is written to both and read from 824 alone.
  EXPECT_EQ(set(0x16c, DDMT_INT, 4, 2700), DDM_OK);
  EXPECT_EQ(dw(824), 2700u);
  EXPECT_EQ(dw(828), 2700u);
  putDw(828, 1);
  Read r = get(0x16c);
  EXPECT_EQ(r.rc, DDM_OK);
  EXPECT_EQ(r.value, 2700u);
}

TEST_P(AccessorCases, MarginPositionDrivesItsEdge) {
  dm_[686] = 2;                                        // 0x145 (325)
  EXPECT_EQ(set(0x10b, DDMT_WORD, 2, 9), DDM_E_FAIL);  // 267 with no translation
  EXPECT_EQ(dm_[686], 2);
  EXPECT_EQ(dm_[308], 9);  // the value itself was stored before the translation failed
  struct Case {
    DWORD margin;
    DWORD edge;
  };
  for (Case c : {Case{0, 0}, Case{1, 3}, Case{3, 3}, Case{2, 4}, Case{7, 4}, Case{4, 2}, Case{8, 2},
                 Case{5, 1}, Case{6, 1}}) {
    EXPECT_EQ(set(0x10b, DDMT_WORD, 2, c.margin), DDM_OK);
    EXPECT_EQ(get(0x145).value, c.edge) << c.margin;
  }
}

TEST_P(AccessorCases, StapleAndPunchPositionsDriveTheirEdges) {
  struct Case {
    WORD position;  // 0x140 or 0x155
    WORD edge;      // 0x146 or 0x158
    DWORD orientation, side, value, expected;
  };
  const Case cases[] = {
      {0x140, 0x146, 2, 2, 3, 0x101},   // landscape, class-2 side: row 1 stays
      {0x140, 0x146, 1, 2, 3, 0x303},   // portrait, class-2 side: row 1 becomes row 3
      {0x140, 0x146, 1, 1, 4, 0x104},   // row 5 -> 6
      {0x140, 0x146, 2, 4, 4, 0x103},   // crossed: row 5 stays
      {0x140, 0x146, 1, 16, 9, 0x606},  // row 9 is not re-mapped
      {0x140, 0x146, 1, 3, 3, 0},       // side 3 is in no class: 0 is written
      {0x140, 0x146, 1, 1, 12, 0},      // no such position: 0 is written
      {0x155, 0x158, 1, 8, 2, 0x303},   // punch: row 1 crossed
      {0x155, 0x158, 2, 32, 5, 0x606},  // punch row 9
  };
  for (const Case& c : cases) {
    ASSERT_EQ(set(0x007, DDMT_SHORT, 2, c.orientation), DDM_OK);
    ASSERT_EQ(set(0x127, DDMT_WORD, 2, c.side), DDM_OK);
    ASSERT_EQ(set(c.edge, DDMT_WORD, 2, 0xEEEE), DDM_OK);
    EXPECT_EQ(set(c.position, DDMT_WORD, 2, c.value), DDM_OK);
    EXPECT_EQ(get(c.edge).value, c.expected)
        << std::hex << c.position << " o" << c.orientation << " s" << c.side << " v" << c.value;
  }
}

TEST_P(AccessorCases, StringsFitTheirFieldAndTheGivenSize) {
  // 0x129 (stamp text) holds 66 bytes: 32 characters and the terminator.
  EXPECT_EQ(setText(0x129, u"ABC", 8), DDM_OK);
  Read r = get(0x129);
  EXPECT_EQ(r.rc, DDM_OK);
  EXPECT_EQ(r.type, DDMT_STRING);
  EXPECT_EQ(r.size, 8u);
  EXPECT_EQ(r.value, 382u);
  EXPECT_EQ(r.area, DDMA_DEVMODE);
  // One byte short of the text with its terminator: refused, field unchanged.
  EXPECT_EQ(setText(0x129, u"WXYZ", 9), DDM_E_LENGTH);
  EXPECT_EQ(get(0x129).size, 8u);
  EXPECT_EQ(dm_[382], 'A');
  // Larger than the field, or a text one character too long for it.
  EXPECT_EQ(setText(0x129, u"WXYZ", 68), DDM_E_LENGTH);
  EXPECT_EQ(setText(0x129, std::u16string(33, u'x'), 66), DDM_E_LENGTH);
  EXPECT_EQ(setText(0x129, std::u16string(32, u'x'), 66), DDM_OK);
  EXPECT_EQ(get(0x129).size, 66u);
  // 0x12a is the same field.
  EXPECT_EQ(get(0x12a).size, 66u);
  EXPECT_EQ(setText(0x12a, u"", 2), DDM_OK);
  EXPECT_EQ(get(0x129).size, 2u);  // an empty text has size 2
  // A null text, and a string given as another type.
  EXPECT_EQ(GetParam().set(0x129, dm_.data(), pd_.data(), DDMT_STRING, 2, nullptr), DDM_E_FAIL);
  const WCHAR* none = nullptr;
  EXPECT_EQ(GetParam().set(0x129, dm_.data(), pd_.data(), DDMT_STRING, 2, &none), DDM_E_FAIL);
  EXPECT_EQ(set(0x129, DDMT_DWORD, 4, 0), DDM_E_TYPE);
  // An odd field at an odd offset: 0x149 holds 49 bytes at 693.
  EXPECT_EQ(setText(0x149, std::u16string(23, u'q'), 48), DDM_OK);
  EXPECT_EQ(setText(0x149, std::u16string(24, u'q'), 49), DDM_E_LENGTH);
  EXPECT_EQ(get(0x149).size, 48u);
  // Non-device and printer-data strings report their area and offset in it.
  EXPECT_EQ(setText(0x703, u"doc", 8), DDM_OK);
  r = get(0x703);
  EXPECT_EQ(r.area, DDMA_NONDEV);
  EXPECT_EQ(r.value, 4u);
  EXPECT_EQ(dm_[YNLDEVMODE_NONDEV_OFFSET + 4], 'd');
  EXPECT_EQ(setText(0x1401, u"P", 4), DDM_OK);
  r = get(0x1401);
  EXPECT_EQ(r.area, DDMA_PRINTERDATA);
  EXPECT_EQ(r.value, 18u);
  EXPECT_EQ(pd_[18], 'P');
}

TEST_P(AccessorCases, UnterminatedTextDoesNotRead) {
  // A stored text that fills its whole field without a terminator (from a
  // damaged DEVMODE) is not handed out.
  for (DWORD i = 0; i < 66; ++i) dm_[382 + i] = 'a';
  EXPECT_EQ(get(0x129).rc, DDM_E_FAIL);
}

TEST_P(AccessorCases, FontBlocksMoveWhole) {
  BYTE font[DDM_LOGFONT_SIZE];
  for (DWORD i = 0; i < DDM_LOGFONT_SIZE; ++i) font[i] = (BYTE)(i + 1);
  const BYTE* p = font;
  EXPECT_EQ(GetParam().set(0x130, dm_.data(), pd_.data(), DDMT_LOGFONT, DDM_LOGFONT_SIZE + 1, &p),
            DDM_E_LENGTH);
  EXPECT_EQ(GetParam().set(0x130, dm_.data(), pd_.data(), DDMT_LOGFONT, DDM_LOGFONT_SIZE, &p), DDM_OK);
  EXPECT_EQ(std::memcmp(dm_.data() + 588, font, DDM_LOGFONT_SIZE), 0);
  Read r = get(0x130);
  EXPECT_EQ(r.type, DDMT_LOGFONT);
  EXPECT_EQ(r.size, DDM_LOGFONT_SIZE);
  EXPECT_EQ(r.value, 588u);
  // Its members read from inside the block.
  EXPECT_EQ(get(0x134).value, font[20]);  // italic
  EXPECT_EQ(get(0x165).value, 816u);
}

}  // namespace ombrtest
