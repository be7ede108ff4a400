// The file header, versions, stored strings, the string buffers and the
// offset tables, on images built byte by byte.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "ddd/ddd.h"
#include "ddd/ddd_internal.h"
#include "ddd_builder.h"
#include "ddd_test_util.h"

using namespace dddtest;

namespace {

// An image whose one extra byte field sits at a known place: a DEVMODE
// option record (category 4, ID 1) whose name is the string under test.
std::vector<uint8_t> optionWithName(const Bytes& nameField) {
  DddBuilder b;
  Bytes body;
  // The name field goes in raw, with whatever length the test gave it. Behind it stands the
  // smallest option body: each empty ID list takes 6 bytes, a length of 2 and a count of 0.
  body.raw(nameField).u8(2).u16(0).u16(0).ids({}).ids({}).ids({}).u16(0).str("");
  b.add(4, 1, body);
  return b.build();
}

// Reads the name straight from the record instead of parsing the whole option, so the status is
// that of the string read alone. On failure *out is whatever w() makes of a null text.
WORD readOptionName(Pair& p, std::u16string* out, DWORD* length) {
  WORD holder = 0;
  WORD st = DFILE_GotoData(0, &p.primary, &p.companion, 2, 4, 1, &holder);
  if (st) return st;
  // Skips the record's frame, a 32-bit field and the 16-bit ID, so that the next read starts at
  // the name's length.
  DFILE_Seek(&p.primary, 1, 6);
  WORD stored = 0;
  DFILE_ReadFile(&p.primary, &stored, 2);
  LPWSTR text = nullptr;
  *length = stored;
  // The length goes in as the stored byte count and comes back as the size of the wide text with
  // its NUL: for "HI" 3 goes in and 6 comes out.
  st = DFILE_ReadNegativeString(&p.primary, &text, length);
  *out = w(text);
  if (text) GlobalFree(text);
  return st;
}

}  // namespace

TEST(DddStrings, PlainTextIsComplementedAnsiWithItsNul) {
  Bytes f;
  // 0xB7 is the complement of 0x48 ('H'), 0xB6 that of 0x49 ('I'), and 0xFF that of the NUL. The
  // length of 3 counts the NUL.
  f.u16(3).u8(0xB7).u8(0xB6).u8(0xFF);
  Pair p(optionWithName(f));
  ASSERT_EQ(p.status, 0);
  std::u16string s;
  DWORD length = 0;
  EXPECT_EQ(readOptionName(p, &s, &length), 0);
  EXPECT_EQ(s, u"HI");
  EXPECT_EQ(length, 6u);
}

TEST(DddStrings, ReferenceWithoutItsLibraryFallsBackToTheComplementedBytes) {
  // 7 bytes ending in 0: selector 1 and ID 5 are set, but the model names no
  // string library, so the whole field is read as plain text up to its NUL.
  Bytes f;
  // The 7 bytes are one letter, its complemented NUL, two 16-bit numbers and the closing 0. Read
  // as plain text, the second byte already ends the string, so the numbers never show up in it.
  f.u16(7).u8((uint8_t) ~'O').u8(0xFF).u16(1).u16(5).u8(0);
  Pair p(optionWithName(f));
  std::u16string s;
  DWORD length = 0;
  EXPECT_EQ(readOptionName(p, &s, &length), 0);
  EXPECT_EQ(s, u"O");
  EXPECT_EQ(length, 4u);
  // The failed load turned further lookups off for the pair.
  EXPECT_EQ(p.primary.pAccel->bExternalLookup, FALSE);
}

TEST(DddStrings, TextWithoutTerminatorInsideItsFieldIsRefused) {
  Bytes f;
  // The length of 2 is used up by the two letters, and neither complements to a NUL. The reader
  // must not go on into the option's next fields to look for one.
  f.u16(2).u8((uint8_t) ~'A').u8((uint8_t) ~'B');
  size_t live = plat_LiveGlobalBlocks();
  {
    // The inner scope ends the pair before the blocks are counted again.
    Pair p(optionWithName(f));
    std::u16string s;
    DWORD length = 0;
    EXPECT_EQ(readOptionName(p, &s, &length), DDD_ERROR);
  }
  EXPECT_EQ(plat_LiveGlobalBlocks(), live);
}

TEST(DddStrings, AllFourBuffersInUseLeaveNoneForAFurtherString) {
  Bytes f;
  f.str("HI");
  Pair p(optionWithName(f));
  DddAccel* accel = p.primary.pAccel;
  BYTE* held[4];
  for (auto& h : held) ASSERT_NE(h = local_getStringBuffer(accel, 10), nullptr);
  EXPECT_EQ(local_getStringBuffer(accel, 10), nullptr);
  std::u16string s;
  DWORD length = 0;
  // Reading a string takes one of the same four buffers, so with all of them held it reports
  // DDD_NO_MEMORY although no allocation failed. Giving back one buffer is enough for the next
  // read to work.
  EXPECT_EQ(readOptionName(p, &s, &length), DDD_NO_MEMORY);
  local_releaseStringBuffer(accel, held[3]);
  EXPECT_EQ(readOptionName(p, &s, &length), 0);
  EXPECT_EQ(s, u"HI");
  // held[3] went back above, so only the first three are left to release.
  for (int k = 0; k < 3; ++k) local_releaseStringBuffer(accel, held[k]);
}

TEST(DddStrings, BuffersGrowToTheRequestAndAreReused) {
  Bytes f;
  f.str("x");
  Pair p(optionWithName(f));
  DddAccel* accel = p.primary.pAccel;
  BYTE* a = local_getStringBuffer(accel, 0);
  ASSERT_NE(a, nullptr);
  // A request for 0 bytes still gets the smallest capacity of 1024. The 5000 asked for below do
  // not fit that, so the released slot 0 is enlarged instead of a second slot being taken.
  EXPECT_EQ(accel->buffers[0].wCapacity, 1024);
  local_releaseStringBuffer(accel, a);
  BYTE* big = local_getStringBuffer(accel, 5000);
  ASSERT_NE(big, nullptr);
  EXPECT_EQ(accel->buffers[0].wCapacity, 5000);
  local_releaseStringBuffer(accel, big);
}

TEST(DddVersion, VersionTextCases) {
  // The limits follow from the packed form, which has 8 bits each for major and minor and 16 for
  // the build: 255, 255 and 65535 pass, and one more in any of them fails. A '-' separates the
  // numbers as well as a '.' does.
  struct Case {
    const char* text;
    WORD status, major, minor, build;
  } cases[] = {
      {"Version:1.2.3", 0, 1, 2, 3}, {"V:255-255-65535", 0, 255, 255, 65535},
      {"V:1.2", 1, 0, 0, 0},  // ends after the minor number
      {"V:1.", 1, 0, 0, 0},          {"V:", 1, 0, 0, 0},
      {"V:256.0.0", 1, 0, 0, 0},     {"V:1.256.0", 1, 0, 0, 0},
      {"V:1.2.65536", 1, 0, 0, 0},   {"V:1.2.99999999999999999999", 1, 0, 0, 0},
      {"1.2.3", 1, 0, 0, 0},  // no colon
  };
  for (auto& c : cases) {
    char field[24] = {};
    // The copy stops at the field's 24 bytes, and a shorter text is followed by zeroes, as in a
    // file header.
    std::memcpy(field, c.text, std::min(sizeof field, std::strlen(c.text)));
    WORD ma = 0, mi = 0, bu = 0;
    EXPECT_EQ(DFILE_strToVersion(field, sizeof field, &ma, &mi, &bu), c.status) << c.text;
    if (c.status == 0) {
      EXPECT_EQ(ma, c.major) << c.text;
      EXPECT_EQ(mi, c.minor) << c.text;
      EXPECT_EQ(bu, c.build) << c.text;
    }
  }
  // A field filled to its last byte has no NUL: the parse stops at its end.
  char full[24];
  std::memcpy(full, "V:1.2.333333333333333333", 24);
  WORD ma = 0, mi = 0, bu = 0;
  EXPECT_EQ(DFILE_strToVersion(full, 24, &ma, &mi, &bu), DDD_ERROR);
  // 17 characters, the colon and "9.8.76" fill all 24 bytes. What stands before the colon does not
  // matter, and the build number is complete although no NUL follows it.
  std::memcpy(full, "Version-text-long:9.8.76", 24);
  EXPECT_EQ(DFILE_strToVersion(full, 24, &ma, &mi, &bu), 0);
  EXPECT_EQ(bu, 76);
}

TEST(DddVersion, HeaderGivesNamesVersionsAndFormat) {
  DddBuilder b;
  b.versionText = "Ver:3.14.159";
  b.companion = "COMP.DDD";
  b.setFormat(0x500);
  Pair p(b.build());
  ASSERT_EQ(p.status, 0);
  // For 3.14.159 this is 0x030E009F.
  EXPECT_EQ(p.primary.dwFileVersion, (3u << 24) + (14u << 16) + 159u);
  EXPECT_EQ(p.primary.dwFormatVersion, 0x500u);
  DddFileInfo* info = nullptr;
  ASSERT_EQ(ddd_GetFileInfo(&p.primary, &info), 0);
  EXPECT_EQ(w(info->pName), u"TEST.DDD");
  EXPECT_EQ(w(info->pModelName), u"Test Model");
  EXPECT_EQ(w(info->pCompanionName), u"COMP.DDD");
  EXPECT_EQ(info->wMajor, 3);
  EXPECT_EQ(info->wMinor, 14);
  EXPECT_EQ(info->wBuild, 159);
  EXPECT_EQ(info->dwFormatVersion, 0x500u);
  // The refusal must leave the block alone, since the next line still frees it.
  EXPECT_EQ(DFREE_FreeOption(info), FALSE);  // wrong kind: refused
  EXPECT_EQ(DFREE_FreeFileInfo(info), TRUE);
}

TEST(DddVersion, FormatBytesAreSignedBigEndian) {
  DddBuilder b;
  b.format[0] = 0;
  b.format[1] = 0;
  b.format[2] = 0x10;
  b.format[3] = 0x80;  // -128
  Pair p(b.build());
  // The third byte gives 0x10 * 256 = 4096 and the last one -128, so the result is 3968 (0xF80).
  // Taken as unsigned, the last byte would give 0x1080.
  EXPECT_EQ(p.primary.dwFormatVersion, 0x1000u - 128u);
}

TEST(DddVersion, BadVersionTextFailsTheCheck) {
  DddBuilder b;
  b.versionText = "V:1.2";
  Pair p(b.build());
  EXPECT_EQ(p.status, DDD_ERROR);
}

TEST(DddFileHandle, ImageIsACopyAndCloseReportsWhetherOneWasLoaded) {
  DddBuilder b;
  auto img = b.build();
  size_t live = plat_LiveGlobalBlocks();
  DddFile f{};
  ASSERT_EQ(DFILE_OpenImageX(img.data(), (DWORD)img.size(), &f, nullptr), 0);
  EXPECT_NE(f.pImage, img.data());
  EXPECT_EQ(f.dwSize, img.size());
  EXPECT_NE(f.pAccel, nullptr);
  EXPECT_EQ(f.pAccel->bExternalLookup, TRUE);
  // Loading again over a loaded handle would lose the first image.
  EXPECT_EQ(DFILE_OpenImageX(img.data(), (DWORD)img.size(), &f, nullptr), DDD_ERROR);
  EXPECT_EQ(DFILE_CloseFileX(&f), 0);
  // The first close emptied the handle, so a second one frees nothing and only reports the error.
  EXPECT_EQ(DFILE_CloseFileX(&f), DDD_ERROR);
  EXPECT_EQ(plat_LiveGlobalBlocks(), live);
}

TEST(DddFileHandle, SeeksAndReadsStayInsideTheImage) {
  DddBuilder b;
  auto img = b.build();
  Pair p(img);
  DddFile* f = &p.primary;
  DWORD size = f->dwSize;
  // Mode 0 counts from the start of the image and mode 1 from the current position. The position
  // just behind the last byte is valid; one further is refused and leaves the position where it
  // was.
  EXPECT_EQ(DFILE_Seek(f, 0, (LONG)size), 0);
  EXPECT_EQ(DFILE_Seek(f, 0, (LONG)size + 1), DDD_ERROR);
  EXPECT_EQ(f->dwPos, size);
  EXPECT_EQ(DFILE_Seek(f, 1, -(LONG)size), 0);
  EXPECT_EQ(DFILE_Seek(f, 1, -1), DDD_ERROR);
  EXPECT_EQ(DFILE_SeekBack(f, 1), DDD_ERROR);
  BYTE buf[8];
  EXPECT_EQ(DFILE_ReadFile(f, buf, 0), DDD_ERROR);
  EXPECT_EQ(DFILE_ReadFile(f, nullptr, 4), DDD_ERROR);
  EXPECT_EQ(DFILE_Seek(f, 0, (LONG)size - 4), 0);
  // Only 4 bytes are left, and a read gives all it was asked for or nothing.
  EXPECT_EQ(DFILE_ReadFile(f, buf, 8), DDD_ERROR);
  EXPECT_EQ(f->dwPos, size - 4);  // a failed read does not move
  EXPECT_EQ(DFILE_ReadFile(f, buf, 4), 0);
  // The last read ended at the end of the image: one byte more cannot be referred to, but an empty
  // range there still has an address.
  EXPECT_EQ(LOCAL_ReferFile(f, 1), nullptr);
  EXPECT_NE(LOCAL_ReferFile(f, 0), nullptr);
}

TEST(DddTables, RecordsAreFoundByIdAndByPosition) {
  DddBuilder b;
  Bytes size;
  // The four numbers are lower x and y, then upper x and y, so ID 7 has 100 as lo.x and 400 as
  // hi.y.
  size.u16(100).u16(200).u16(300).u16(400);
  b.add(17, 7, size);
  b.add(17, 9, Bytes().u16(1).u16(2).u16(3).u16(4));
  Pair p(b.build());
  WORD holder = 0;
  // The first argument selects the search: 0 by ID, 1 by position counted from 1. The 2 names the
  // file whose tables are searched, and holder receives the number of the file that has the
  // record.
  ASSERT_EQ(DFILE_GotoData(0, &p.primary, &p.companion, 2, 17, 9, &holder), 0);
  EXPECT_EQ(holder, 2);
  void* rec = nullptr;
  // DFILE_GetData parses at the position DFILE_GotoData left behind, so no other seek or read may
  // come between the two.
  ASSERT_EQ(DFILE_GetData(FALSE, &p.primary, &p.primary, &p.companion, 17, &rec), 0);
  EXPECT_EQ(((DddSize*)rec)->hdr.wID, 9);
  EXPECT_EQ(((DddSize*)rec)->upper.y, 4);
  GlobalFree(rec);
  ASSERT_EQ(DFILE_GotoData(1, &p.primary, &p.companion, 2, 17, 1, &holder), 0);
  DddPOINT lo{}, hi{};
  EXPECT_EQ(LOCAL_setSizeData(&p.primary, &p.companion, 7, &lo, &hi), 0);
  EXPECT_EQ(lo.x, 100);
  EXPECT_EQ(hi.y, 400);
  // An unknown ID, a position past the last entry and a category without a table give DDD_NO_ITEM,
  // while position 0 is an error. Loops over positions, such as exerciseCategory, stop at
  // DDD_NO_ITEM.
  EXPECT_EQ(DFILE_GotoData(0, &p.primary, &p.companion, 2, 17, 8, &holder), DDD_NO_ITEM);
  EXPECT_EQ(DFILE_GotoData(1, &p.primary, &p.companion, 2, 17, 3, &holder), DDD_NO_ITEM);
  EXPECT_EQ(DFILE_GotoData(1, &p.primary, &p.companion, 2, 17, 0, &holder), DDD_ERROR);
  EXPECT_EQ(DFILE_GotoData(0, &p.primary, &p.companion, 2, 2, 1, &holder), DDD_NO_ITEM);
  // The companion's table is asked for but no companion is loaded.
  EXPECT_EQ(DFILE_GotoData(0, &p.primary, &p.companion, 1, 17, 9, &holder), DDD_ERROR);
  EXPECT_EQ(DFILE_GetData(FALSE, &p.primary, &p.primary, &p.companion, 2, &rec), DDD_ERROR);
  EXPECT_EQ(DFILE_GetData(FALSE, &p.primary, &p.primary, &p.companion, 24, &rec), DDD_ERROR);
}

TEST(DddTables, EntryNamingAnUnloadedCompanionIsNotFound) {
  DddBuilder b;
  b.addForeign(17, 3, 1, 300);
  Pair p(b.build());
  WORD holder = 0;
  // The entry itself exists, so the answer is DDD_ERROR and not DDD_NO_ITEM.
  EXPECT_EQ(DFILE_GotoData(0, &p.primary, &p.companion, 2, 17, 3, &holder), DDD_ERROR);
}

TEST(DddTables, OffsetsOutsideTheFileAreRefused) {
  DddBuilder b;
  // As a signed 32-bit offset this value is -16, so it must not pass as a small step backwards.
  b.addForeign(17, 3, 2, 0xFFFFFFF0u);
  b.addForeign(17, 4, 2, 0);
  Pair p(b.build());
  WORD holder = 0;
  EXPECT_EQ(DFILE_GotoData(0, &p.primary, &p.companion, 2, 17, 3, &holder), DDD_ERROR);
  // Offset 0 lies inside the file: found, and the parse reads the header as a
  // size record without going astray.
  ASSERT_EQ(DFILE_GotoData(0, &p.primary, &p.companion, 2, 17, 4, &holder), 0);
  EXPECT_EQ(p.primary.dwPos, 0u);
}
