// Translation of DEVMODEs written by the two earlier driver generations into
// the current layout, field by field, with each generation's corrections.
#include <string>

#include "defaults/cdm_defaults.h"
#include "devmode/devmode.h"
#include "nondev/nondev.h"
#include "settings/ddm_access.h"
#include "settings/setting_ids.h"
#include "upgrade/upgrade_internal.h"

using upg::StoredView;
using upg::writeDefault;
using upg::writeSetting;

namespace {

// Types of the stored fields.
constexpr WORD B = DDMT_BOOL;  // a whole 32-bit 0/1
// Of the number types only I16 is widened with its sign by local_TranslateRow; the other types are
// zero-extended.
constexpr WORD I16 = DDMT_SHORT;
constexpr WORD U16 = DDMT_WORD;
constexpr WORD I32 = DDMT_LONG;
constexpr WORD U32 = DDMT_DWORD;
// For STR rows the fourth column is the size of the old field in bytes, not characters, and it
// bounds the read. FONT rows carry a size too, but the translation takes DDM_LOGFONT_SIZE instead;
// number rows leave the column 0.
constexpr WORD STR = DDMT_STRING;
constexpr WORD U8 = DDMT_BYTE;
constexpr WORD FONT = DDMT_LOGFONT;

}  // namespace

// ---- translation tables -----------------------------------------------------------

static const TransDMRow TransDM_Ver0x0100[] = {
    {0x001, STR, 0, 64},    {0x002, U16, 64, 0},  {0x003, U16, 66, 0},    {0x004, U16, 68, 0},
    {0x005, U16, 70, 0},    {0x006, U32, 72, 0},  {0x007, I16, 76, 0},    {0x008, I16, 78, 0},
    {0x009, I16, 80, 0},    {0x00a, I16, 82, 0},  {0x00b, I16, 84, 0},    {0x00c, I16, 86, 0},
    {0x00d, I16, 88, 0},    {0x00e, U32, 90, 0},  {0x00f, I16, 92, 0},    {0x010, I16, 94, 0},
    {0x011, I16, 98, 0},    {0x012, I16, 100, 0}, {0x013, STR, 102, 64},  {0x014, I16, 90, 0},
    {0x015, I16, 96, 0},    {0x016, U32, 188, 0}, {0x017, U32, 192, 0},   {0x018, U32, 196, 0},
    {0x019, U32, 200, 0},   {0x101, U16, 220, 0}, {0x102, U16, 222, 0},   {0x103, STR, 224, 64},
    {0x52b, B, 288, 0},     {0x106, U16, 292, 0}, {0x501, B, 296, 0},     {0x107, U16, 300, 0},
    {0x502, B, 304, 0},     {0x108, U16, 308, 0}, {0x109, U16, 310, 0},   {0x10a, U16, 312, 0},
    {0x184, U16, 320, 0},   {0x10b, U16, 322, 0}, {0x10c, U16, 324, 0},   {0x10d, U16, 326, 0},
    {0x503, B, 328, 0},     {0x521, B, 336, 0},   {0x185, U16, 340, 0},   {0x10e, U16, 342, 0},
    {0x10f, U16, 344, 0},   {0x186, U16, 346, 0}, {0x522, B, 348, 0},     {0x110, U16, 352, 0},
    {0x111, U32, 356, 0},   {0x112, I16, 360, 0}, {0x113, I16, 362, 0},   {0x114, I16, 364, 0},
    {0x115, I16, 366, 0},   {0x116, I16, 368, 0}, {0x117, I16, 370, 0},   {0x118, I16, 372, 0},
    {0x119, I16, 374, 0},   {0x11a, I16, 376, 0}, {0x11b, I16, 378, 0},   {0x11c, I16, 380, 0},
    {0x11d, I16, 382, 0},   {0x523, B, 384, 0},   {0x187, U16, 388, 0},   {0x188, U32, 392, 0},
    {0x189, U32, 392, 0},   {0x18a, U32, 392, 0}, {0x18b, U32, 396, 0},   {0x18c, U32, 396, 0},
    {0x18d, U32, 396, 0},   {0x18e, U32, 400, 0}, {0x18f, U32, 400, 0},   {0x190, U32, 400, 0},
    {0x191, U32, 404, 0},   {0x192, U32, 404, 0}, {0x193, U32, 404, 0},   {0x11e, U16, 408, 0},
    {0x11f, U16, 410, 0},   {0x120, U16, 412, 0}, {0x728, STR, 414, 258}, {0x517, B, 672, 0},
    {0x729, STR, 676, 258}, {0x518, B, 936, 0},   {0x519, B, 940, 0},     {0x51a, B, 944, 0},
    {0x51b, B, 948, 0},     {0x51c, B, 952, 0},   {0x51d, B, 956, 0},     {0x51e, B, 960, 0},
    {0x51f, B, 964, 0},     {0x123, U16, 968, 0}, {0x524, B, 972, 0},     {0x525, B, 976, 0},
    {0x526, B, 980, 0},     {0x527, B, 984, 0},   {0x528, B, 988, 0},     {0x52c, B, 992, 0},
    {0x124, U16, 996, 0},   {0x125, U16, 998, 0}, {0x126, U16, 1000, 0},  {0x529, B, 1004, 0},
    {0, 0, 0, 0},
};

// Each table of this first generation lists just the fields its version adds, so a 0x2000 record
// is translated with the 0x0100 rows first and then these. Two rows may read the same bytes: 0x129
// and 0x12a both take the 66-byte text at offset 1020 and feed two current settings from it.
static const TransDMRow TransDM_Ver0x2000[] = {
    {0x504, U32, 1008, 0},  {0x127, U16, 1012, 0},   {0x128, U16, 1014, 0}, {0x505, B, 1016, 0},
    {0x129, STR, 1020, 66}, {0x12a, STR, 1020, 66},  {0x506, B, 1088, 0},   {0x12b, STR, 1092, 130},
    {0x12c, U16, 1222, 0},  {0x12d, U32, 1224, 0},   {0x507, B, 1228, 0},   {0x12e, U16, 1232, 0},
    {0x12f, U16, 1234, 0},  {0x130, FONT, 1236, 92}, {0x508, B, 1328, 0},   {0x509, B, 1332, 0},
    {0, 0, 0, 0},
};

// The text 0x149 has an odd size of 49 bytes. The reader takes whole UTF-16 units only, so it
// yields at most 24 characters and the last byte is ignored.
static const TransDMRow TransDM_Ver0x3000[] = {
    {0x140, U16, 1340, 0},  {0x141, U16, 1342, 0}, {0x142, U16, 1344, 0}, {0x50a, B, 1348, 0},
    {0x143, U16, 1352, 0},  {0x50b, B, 1356, 0},   {0x50c, B, 1360, 0},   {0x144, U16, 1364, 0},
    {0x145, U16, 1366, 0},  {0x146, U16, 1368, 0}, {0x147, U16, 1370, 0}, {0x148, U16, 1372, 0},
    {0x149, STR, 1374, 49}, {0x14a, U16, 1424, 0}, {0x50d, B, 1428, 0},   {0x50e, B, 1432, 0},
    {0x50f, B, 1436, 0},    {0, 0, 0, 0},
};

// A version inside the generation's range but without a table of its own, such as 0x3001, stops
// before this table and gets the rows up to 0x3000.
static const TransDMRow TransDM_Ver0x3002[] = {
    {0x52a, U16, 1444, 0},  {0x14b, U16, 1446, 0}, {0x14c, U16, 1448, 0},  {0x14d, U16, 1450, 0},
    {0x14e, U16, 1452, 0},  {0x14f, U16, 1454, 0}, {0x150, U16, 1482, 0},  {0x725, STR, 1484, 256},
    {0x152, STR, 1740, 18}, {0x153, U16, 1758, 0}, {0x154, STR, 1760, 18}, {0x155, U16, 1784, 0},
    {0x156, U16, 1786, 0},  {0x157, U16, 1788, 0}, {0x158, U16, 1790, 0},  {0x159, U16, 1792, 0},
    {0, 0, 0, 0},
};

// 0x15c has its first row here, so older records carry no field for it;
// local_UpgradePatternResolution derives it for records up to 0x3002.
static const TransDMRow TransDM_Ver0x4000[] = {
    {0x15a, U8, 1800, 0},
    {0x727, STR, 1802, 50},
    {0x15c, U16, 1852, 0},
    {0, 0, 0, 0},
};

static const TransDMRow TransDM_Ver0x4001[] = {{0x15d, U16, 1860, 0}, {0, 0, 0, 0}};

static const TransDMRow TransDM_Ver0x4002[] = {{0x516, U8, 1868, 0}, {0x15e, U16, 1870, 0}, {0, 0, 0, 0}};

// Tables are ordered by version, not by offset: these fields lie behind several that the 0x4004
// table adds from offset 1876. The last row ends at 2052 + 2, so a 0x4003 record shorter than 2054
// bytes fails to translate.
static const TransDMRow TransDM_Ver0x4003[] = {
    {0x194, U16, 1992, 0}, {0x195, U16, 1994, 0}, {0x196, U16, 1996, 0}, {0x197, U16, 1998, 0},
    {0x198, U16, 2000, 0}, {0x199, U16, 2002, 0}, {0x19a, U16, 2004, 0}, {0x19b, U16, 2006, 0},
    {0x19c, U16, 2008, 0}, {0x19d, U16, 2010, 0}, {0x19e, U16, 2012, 0}, {0x72a, U16, 2014, 0},
    {0x72b, U16, 2016, 0}, {0x72c, U16, 2018, 0}, {0x72d, U16, 2020, 0}, {0x72e, U16, 2022, 0},
    {0x72f, U16, 2024, 0}, {0x730, U16, 2026, 0}, {0x731, U16, 2028, 0}, {0x732, U16, 2030, 0},
    {0x733, U16, 2032, 0}, {0x734, U16, 2034, 0}, {0x735, U16, 2036, 0}, {0x736, U16, 2038, 0},
    {0x737, U16, 2040, 0}, {0x738, U16, 2042, 0}, {0x739, U16, 2044, 0}, {0x73a, U16, 2046, 0},
    {0x73b, U16, 2048, 0}, {0x73c, U16, 2050, 0}, {0x73d, U16, 2052, 0}, {0, 0, 0, 0},
};

// The last field ends at 4918 + 2 = 4920, the least length of a 0x4004 record that translates.
static const TransDMRow TransDM_Ver0x4004[] = {
    {0x510, U8, 1876, 0},    {0x511, U8, 1877, 0},    {0x512, U8, 1878, 0},    {0x513, U8, 1879, 0},
    {0x514, U8, 1880, 0},    {0x515, U8, 1881, 0},    {0x15f, U16, 1882, 0},   {0x160, U16, 1884, 0},
    {0x161, U16, 1886, 0},   {0x162, U16, 1888, 0},   {0x163, U16, 1890, 0},   {0x164, U16, 1892, 0},
    {0x165, FONT, 1896, 92}, {0x175, U32, 1988, 0},   {0x702, U16, 2060, 0},   {0x703, STR, 2062, 258},
    {0x704, U16, 2320, 0},   {0x705, STR, 2322, 82},  {0x706, STR, 2404, 166}, {0x707, STR, 2570, 522},
    {0x708, U16, 3092, 0},   {0x709, U16, 3094, 0},   {0x70a, U16, 3096, 0},   {0x70b, U16, 3098, 0},
    {0x178, U16, 3100, 0},   {0x179, U16, 3102, 0},   {0x726, STR, 3104, 258}, {0x70c, U16, 3362, 0},
    {0x70d, STR, 3364, 10},  {0x17b, U16, 3374, 0},   {0x70e, STR, 3376, 58},  {0x70f, U16, 3434, 0},
    {0x710, U16, 3436, 0},   {0x711, U16, 3438, 0},   {0x712, U16, 3440, 0},   {0x713, U16, 3442, 0},
    {0x714, U16, 3444, 0},   {0x715, STR, 3446, 10},  {0x716, U16, 3456, 0},   {0x717, U16, 3458, 0},
    {0x718, STR, 3460, 120}, {0x719, STR, 3580, 42},  {0x71a, STR, 3622, 42},  {0x71b, STR, 3664, 82},
    {0x71c, STR, 3746, 82},  {0x71d, STR, 3828, 418}, {0x71e, STR, 4246, 62},  {0x71f, STR, 4308, 62},
    {0x176, STR, 4370, 258}, {0x177, STR, 4628, 258}, {0x17c, U16, 4886, 0},   {0x17d, U16, 4888, 0},
    {0x17e, U16, 4890, 0},   {0x17f, U16, 4892, 0},   {0x720, U16, 4894, 0},   {0x721, I32, 4896, 0},
    {0x722, I32, 4900, 0},   {0x723, I32, 4904, 0},   {0x724, I32, 4908, 0},   {0x180, U16, 4912, 0},
    {0x181, U16, 4914, 0},   {0x182, U16, 4916, 0},   {0x183, U16, 4918, 0},   {0, 0, 0, 0},
};

static const TransDMRow TransDM_Ver0x4005[] = {{0x1b3, STR, 4924, 10}, {0x1b4, STR, 4934, 42}, {0, 0, 0, 0}};
// A version that adds no fields still gets a table holding just the end row. A null pointer in its
// place would end the version list early.
static const TransDMRow TransDM_Ver0x4006[] = {{0, 0, 0, 0}};
static const TransDMRow TransDM_Ver0x4007[] = {{0, 0, 0, 0}};

// The second generation moved its fields, so this table is complete in itself and is not added to
// the first generation's: 0x106, for instance, is read at 296 here and at 292 there. Rows need not
// be in offset or id order, because each is translated on its own. Where two rows write different
// settings from one offset, as 0x188 to 0x18a do at 356, both must stay.
static const TransDMRow TransDM_Ver0x5000[] = {
    {0x001, STR, 0, 64},     {0x002, U16, 64, 0},     {0x003, U16, 66, 0},
    {0x004, U16, 68, 0},     {0x005, U16, 70, 0},     {0x006, U32, 72, 0},
    {0x007, I16, 76, 0},     {0x008, I16, 78, 0},     {0x009, I16, 80, 0},
    {0x00a, I16, 82, 0},     {0x00b, I16, 84, 0},     {0x00c, I16, 86, 0},
    {0x00d, I16, 88, 0},     {0x00e, U32, 90, 0},     {0x00f, I16, 92, 0},
    {0x010, I16, 94, 0},     {0x011, I16, 98, 0},     {0x012, I16, 100, 0},
    {0x013, STR, 102, 64},   {0x014, I16, 90, 0},     {0x015, I16, 96, 0},
    {0x016, U32, 188, 0},    {0x017, U32, 192, 0},    {0x018, U32, 196, 0},
    {0x019, U32, 200, 0},    {0x101, U16, 220, 0},    {0x102, U16, 222, 0},
    {0x103, STR, 224, 64},   {0x104, U32, 288, 0},    {0x105, U32, 292, 0},
    {0x106, U16, 296, 0},    {0x107, U16, 298, 0},    {0x108, U16, 300, 0},
    {0x109, U16, 302, 0},    {0x10a, U16, 304, 0},    {0x10b, U16, 308, 0},
    {0x10c, U16, 310, 0},    {0x10d, U16, 312, 0},    {0x10e, U16, 316, 0},
    {0x10f, U16, 318, 0},    {0x110, U16, 321, 0},    {0x111, U32, 324, 0},
    {0x112, I16, 328, 0},    {0x113, I16, 330, 0},    {0x114, I16, 332, 0},
    {0x115, I16, 334, 0},    {0x116, I16, 336, 0},    {0x117, I16, 338, 0},
    {0x118, I16, 340, 0},    {0x119, I16, 342, 0},    {0x11a, I16, 344, 0},
    {0x11b, I16, 346, 0},    {0x11c, I16, 348, 0},    {0x11d, I16, 350, 0},
    {0x11e, U16, 372, 0},    {0x11f, U16, 373, 0},    {0x120, U16, 374, 0},
    {0x728, STR, 376, 258},  {0x729, STR, 634, 258},  {0x123, U16, 892, 0},
    {0x124, U16, 893, 0},    {0x125, U16, 894, 0},    {0x126, U16, 895, 0},
    {0x127, U16, 896, 0},    {0x128, U16, 898, 0},    {0x129, STR, 900, 66},
    {0x12a, STR, 900, 66},   {0x12b, STR, 966, 130},  {0x12c, U16, 1096, 0},
    {0x12d, U32, 1100, 0},   {0x12e, U16, 1104, 0},   {0x12f, U16, 1106, 0},
    {0x130, FONT, 1108, 92}, {0x140, U16, 1200, 0},   {0x141, U16, 1201, 0},
    {0x142, U16, 1202, 0},   {0x143, U16, 1203, 0},   {0x144, U16, 1204, 0},
    {0x145, U16, 1206, 0},   {0x146, U16, 1208, 0},   {0x147, U16, 1210, 0},
    {0x148, U16, 1212, 0},   {0x149, STR, 1213, 49},  {0x14a, U16, 1262, 0},
    {0x14b, U16, 1263, 0},   {0x14c, U16, 1264, 0},   {0x14d, U16, 1266, 0},
    {0x14e, U16, 1268, 0},   {0x14f, U16, 1269, 0},   {0x150, U16, 1270, 0},
    {0x725, STR, 1272, 256}, {0x152, STR, 1528, 18},  {0x153, U16, 1546, 0},
    {0x154, STR, 1548, 18},  {0x155, U16, 1566, 0},   {0x156, U16, 1567, 0},
    {0x157, U16, 1568, 0},   {0x158, U16, 1570, 0},   {0x159, U16, 1572, 0},
    {0x15a, U8, 1573, 0},    {0x727, STR, 1574, 50},  {0x15c, U16, 1624, 0},
    {0x15d, U16, 1626, 0},   {0x15e, U16, 1628, 0},   {0x15f, U16, 1630, 0},
    {0x160, U16, 1632, 0},   {0x161, U16, 1634, 0},   {0x162, U16, 1636, 0},
    {0x163, U16, 1638, 0},   {0x164, U16, 1640, 0},   {0x165, FONT, 1644, 92},
    {0x175, U32, 1736, 0},   {0x176, STR, 1798, 258}, {0x177, STR, 2056, 258},
    {0x178, U16, 2314, 0},   {0x179, U16, 2315, 0},   {0x726, STR, 2316, 258},
    {0x17b, U16, 2574, 0},   {0x17c, U16, 2576, 0},   {0x17d, U16, 2578, 0},
    {0x17e, U16, 2579, 0},   {0x17f, U16, 2580, 0},   {0x180, U16, 2582, 0},
    {0x181, U16, 2584, 0},   {0x182, U16, 2586, 0},   {0x183, U16, 2587, 0},
    {0x184, U16, 306, 0},    {0x185, U16, 314, 0},    {0x186, U16, 320, 0},
    {0x187, U16, 352, 0},    {0x188, U32, 356, 0},    {0x189, U32, 356, 0},
    {0x18a, U32, 356, 0},    {0x18b, U32, 360, 0},    {0x18c, U32, 360, 0},
    {0x18d, U32, 360, 0},    {0x18e, U32, 364, 0},    {0x18f, U32, 364, 0},
    {0x190, U32, 364, 0},    {0x191, U32, 368, 0},    {0x192, U32, 368, 0},
    {0x193, U32, 368, 0},    {0x194, U16, 1740, 0},   {0x195, U16, 1741, 0},
    {0x196, U16, 1742, 0},   {0x197, U16, 1744, 0},   {0x198, U16, 1746, 0},
    {0x199, U16, 1748, 0},   {0x19a, U16, 1750, 0},   {0x19b, U16, 1754, 0},
    {0x19c, U16, 1752, 0},   {0x19d, U16, 1753, 0},   {0x19e, U16, 1756, 0},
    {0x72a, U16, 1758, 0},   {0x72b, U16, 1760, 0},   {0x72c, U16, 1762, 0},
    {0x72d, U16, 1764, 0},   {0x72e, U16, 1766, 0},   {0x72f, U16, 1768, 0},
    {0x730, U16, 1770, 0},   {0x731, U16, 1772, 0},   {0x732, U16, 1774, 0},
    {0x733, U16, 1776, 0},   {0x734, U16, 1778, 0},   {0x735, U16, 1780, 0},
    {0x736, U16, 1782, 0},   {0x737, U16, 1784, 0},   {0x738, U16, 1786, 0},
    {0x739, U16, 1788, 0},   {0x73a, U16, 1790, 0},   {0x73b, U16, 1792, 0},
    {0x73c, U16, 1794, 0},   {0x73d, U16, 1796, 0},   {0x1b3, STR, 2588, 10},
    {0x1b4, STR, 2598, 42},  {0x1b5, U8, 2640, 0},    {0x1b6, U8, 2641, 0},
    {0x1b7, U8, 2642, 0},    {0x1b8, U8, 2643, 0},    {0x1b9, U8, 2644, 0},
    {0x1ba, U8, 2645, 0},    {0x1bb, U8, 2646, 0},    {0, 0, 0, 0},
};

static const TransDMRow TransDM_Ver0x5001[] = {{0, 0, 0, 0}};

// These single bytes end at offset 2659, so a 0x5002 record must be at least that long, while a
// 0x5000 record needs only 2647 bytes.
static const TransDMRow TransDM_Ver0x5002[] = {
    {0x1bc, U8, 2652, 0}, {0x1bd, U8, 2653, 0}, {0x1be, U8, 2654, 0}, {0x1bf, U8, 2655, 0},
    {0x1c0, U8, 2656, 0}, {0x1c1, U8, 2657, 0}, {0x1c2, U8, 2658, 0}, {0, 0, 0, 0},
};

// Versions must stay in ascending order, because local_TranslateDevmode stops at the first one
// above the stored version. The entry with the null table ends the list.
const TransDMVersion TransDM_StructVerTbl_G1[] = {
    {TransDM_Ver0x0100, 0x0100},
    {TransDM_Ver0x2000, 0x2000},
    {TransDM_Ver0x3000, 0x3000},
    {TransDM_Ver0x3002, 0x3002},
    {TransDM_Ver0x4000, 0x4000},
    {TransDM_Ver0x4001, 0x4001},
    {TransDM_Ver0x4002, 0x4002},
    {TransDM_Ver0x4003, 0x4003},
    {TransDM_Ver0x4004, 0x4004},
    {TransDM_Ver0x4005, 0x4005},
    {TransDM_Ver0x4006, 0x4006},
    {TransDM_Ver0x4007, 0x4007},
    {nullptr, 0},
};

// Same rules as the first list: ascending versions and a null table at the end. A new version of
// this generation also needs its number raised in TransDM_GenerationTbl, or its records are
// refused.
const TransDMVersion TransDM_StructVerTbl_G2[] = {
    {TransDM_Ver0x5000, 0x5000},
    {TransDM_Ver0x5001, 0x5001},
    {TransDM_Ver0x5002, 0x5002},
    {nullptr, 0},
};

// The two limits are inclusive. A version between them, such as 0x4800, belongs to neither
// generation and is refused. The order of the entries matters as well: Upgrade_LegacyDM uses the
// upper limit of entry 0 to choose the corrections.
const TransDMGeneration TransDM_GenerationTbl[2] = {
    {TransDM_StructVerTbl_G1, 0x0100, 0x4007},
    {TransDM_StructVerTbl_G2, 0x5000, 0x5002},
};

namespace {

// Sets one translated field into the work DEVMODE. The field must lie inside
// the stored record. A text ends at its terminator or at the end of its old
// field; it must fit the current field whole (a cut text, such as a file
// name, would name something else). A number whose stored type the setting
// no longer has is written under the setting's own type, which keeps what
// its field holds.
bool local_TranslateRow(const TransDMRow& row, StoredView stored, LPVOID work) {
  // An id that the current settings table lacks fails the row, and with it the whole translation;
  // it is not skipped. Dropping a setting from the driver therefore means removing its rows here
  // too.
  const DdmTableRow* current = ddm_FindRow(row.id);
  if (!current) return false;
  if (row.type == DDMT_STRING) {
    // The whole old field must be present, even when its text ends early.
    if (!stored.has(row.offset, row.size)) return false;
    std::u16string text;
    // Testing i + 1 keeps both bytes of a unit inside the field: with size 49 the last unit read
    // starts at 46. A field filled to its end without a terminator gives all its characters.
    for (DWORD i = 0; i + 1 < row.size; i += 2) {
      WCHAR c;
      // Copied bytewise because a text may start at an odd offset, as 0x149 does at 1213 in the
      // 0x5000 layout.
      std::memcpy(&c, stored.p + row.offset + i, 2);
      if (c == 0) break;
      text += c;
    }
    // Texts and fonts are handed over as the address of a pointer to the data, whereas numbers
    // below are handed over as the address of the value itself.
    const WCHAR* p = text.c_str();
    // The length counts the terminator: a text of 3 characters gives 8 bytes, an empty one 2.
    const DWORD bytes = (DWORD)((text.size() + 1) * sizeof(WCHAR));
    return ddm_SetValue(row.id, work, nullptr, DDMT_STRING, bytes, &p) == DDM_OK;
  }
  if (row.type == DDMT_LOGFONT) {
    if (!stored.has(row.offset, DDM_LOGFONT_SIZE)) return false;
    BYTE font[DDM_LOGFONT_SIZE];
    std::memcpy(font, stored.p + row.offset, sizeof font);
    const BYTE* p = font;
    return ddm_SetValue(row.id, work, nullptr, DDMT_LOGFONT, DDM_LOGFONT_SIZE, &p) == DDM_OK;
  }
  // A width of 0 means the row's type is not a number, which fails the row.
  const DWORD width = ddm_NumberWidth(row.type);
  if (width == 0 || !stored.has(row.offset, width)) return false;
  DWORD value = 0;
  // Only the low bytes are filled on this little-endian platform, so the value must start at 0 for
  // the upper bytes to be defined.
  std::memcpy(&value, stored.p + row.offset, width);
  // A stored 0xFFFF has to become -1, not 65535, when writeSetting puts it into a setting of
  // another type. The low two bytes stay the same, so the direct path below is unaffected.
  if (row.type == DDMT_SHORT) value = (DWORD)(int32_t)(int16_t)(WORD)value;
  // The stored type is accepted as it is when it equals either the type the setting is kept in or
  // the one it is presented in; the value then goes in with its stored width.
  if (row.type == current->type || row.type == current->presented)
    return ddm_SetValue(row.id, work, nullptr, row.type, width, &value) == DDM_OK;
  return writeSetting(row.id, work, nullptr, value);
}

// Both ends of a generation's range count as inside; a version in neither range gives null, which
// local_TranslateDevmode turns into a failure.
const TransDMGeneration* local_FindGeneration(WORD version) {
  for (const TransDMGeneration& g : TransDM_GenerationTbl)
    if (version >= g.lowest && version <= g.highest) return &g;
  return nullptr;
}

// The view only points at the caller's record and carries its length for the bounds checks, so it
// must not outlive that record.
StoredView view(LPCVOID p, DWORD n) { return StoredView{static_cast<const BYTE*>(p), n}; }

// ---- generation-1 corrections --------------------------------------------------

using Step = INT (*)(WORD version, StoredView stored, LPVOID work, CdddHandle* cddd);

// Every correction follows one contract: 1 when the version is not concerned or the setting was
// written, 0 when the stored field is out of reach or the write failed. Each reads the old record
// and not the translated one, so it sees the original codes even after another step has changed
// the setting.
INT local_UpgradeNupMember(WORD version, StoredView stored, LPVOID work, CdddHandle*) {
  if (version != 0x0100) return 1;
  WORD v = 0;
  if (!stored.u16(308, &v)) return 0;
  // The stored codes fall into bands: 0 gives 1, 1 and 2 give 2, 3 to 6 give 4, and 7 or more
  // gives 1 again.
  const DWORD nup = v == 0 ? 1 : v <= 2 ? 2 : v <= 6 ? 4 : 1;
  return writeSetting(DDMID_BINDING_SIDE, work, nullptr, nup);
}

// Only the stored code 2 is remapped, to 0; any other code keeps what the translation wrote.
INT local_UpgradeColorModeMember(WORD version, StoredView stored, LPVOID work, CdddHandle*) {
  if (version != 0x0100) return 1;
  WORD v = 0;
  if (!stored.u16(342, &v)) return 0;
  return v == 2 ? writeSetting(DDMID_COLOUR_MODE, work, nullptr, 0) : 1;
}

// Applies to exactly 0x2000; records of 0x3000 and later keep their translated values. The word at
// 1014 served two purposes: a nonzero value is itself the poster size and switches the composition
// to 1, while 0 switches it to 0 and gives the poster size the fixed value 0x202. The composition
// is not written when the poster size could not be.
INT local_UpgradePageComposeMember(WORD version, StoredView stored, LPVOID work, CdddHandle*) {
  if (version != 0x2000) return 1;
  WORD v = 0;
  if (!stored.u16(1014, &v)) return 0;
  if (v != 0)
    return writeSetting(DDMID_POSTER_SIZE, work, nullptr, v) &&
           writeSetting(DDMID_COMPOSITION, work, nullptr, 1);
  return writeSetting(DDMID_POSTER_SIZE, work, nullptr, 0x202) &&
         writeSetting(DDMID_COMPOSITION, work, nullptr, 0);
}

// Older drivers kept margins to the tenth of a millimetre; the current one
// steps them by whole millimetres, rounding half up.
INT local_UpgradeMarginValue(WORD version, StoredView stored, LPVOID work, CdddHandle*) {
  // The version limits are inclusive, and the offset is that of the setting's row in the
  // translation tables.
  struct Row {
    WORD id, lowest, highest;
    DWORD offset;
  };
  // 0x144 starts at 0x3000 because that version introduced the field; looking for it in an older
  // record would read past the data or fail.
  static constexpr Row kRows[] = {
      {0x10C, 0, 0x3002, 324}, {0x10D, 0, 0x3002, 326}, {0x144, 0x3000, 0x3002, 1364}};
  for (const Row& r : kRows) {
    if (version < r.lowest || version > r.highest) continue;
    WORD v = 0;
    if (!stored.u16(r.offset, &v)) return 0;
    // In tenths, 14 becomes 10, 15 becomes 20 and 20 stays 20. A failed row ends the step, with
    // the rows before it already written.
    if (!writeSetting(r.id, work, nullptr, ((DWORD)v + 5) / 10 * 10)) return 0;
  }
  return 1;
}

// No translation row reads offset 316, so this step is the only one that carries the old flag
// over. The field is 32 bits wide, and any nonzero value counts as 1.
INT local_UpgradeOffsetCatch(WORD version, StoredView stored, LPVOID work, CdddHandle*) {
  if (version > 0x3002) return 1;
  DWORD v = 0;
  if (!stored.u32(316, &v)) return 0;
  return writeSetting(DDMID_OFFSET_OUTPUT, work, nullptr, v != 0 ? 1 : 0);
}

// Sets 0x123 to 0 whatever the record held at 968, overriding the translated value. It does not
// look at the stored data, so only the write can fail.
INT local_UpgradeZIV(WORD version, StoredView, LPVOID work, CdddHandle*) {
  return version > 0x3002 ? 1 : writeSetting(0x123, work, nullptr, 0);
}

// The codes 3 and 5 are replaced by 0; the others are written again unchanged.
INT local_UpgradePresetAdjust(WORD version, StoredView stored, LPVOID work, CdddHandle*) {
  if (version > 0x3002) return 1;
  WORD v = 0;
  if (!stored.u16(346, &v)) return 0;
  return writeSetting(0x186, work, nullptr, (v == 3 || v == 5) ? 0 : v);
}

// Derives 0x15C, for which these versions have no field, from the word at 344: 1 gives 150 and 8
// gives 200. Any other code makes the whole upgrade report failure, although the remaining
// corrections still run.
INT local_UpgradePatternResolution(WORD version, StoredView stored, LPVOID work, CdddHandle*) {
  if (version > 0x3002) return 1;
  WORD v = 0;
  if (!stored.u16(344, &v)) return 0;
  if (v != 1 && v != 8) return 0;  // no resolution of the current driver matches
  return writeSetting(0x15C, work, nullptr, v == 1 ? 150 : 200);
}

// Stored source 263 becomes 15, for versions 0x4000 to 0x4003 only.
INT local_UpgradeInputBin(WORD version, StoredView stored, LPVOID work, CdddHandle*) {
  if (version < 0x4000 || version > 0x4003) return 1;
  WORD v = 0;
  if (!stored.u16(88, &v)) return 0;
  return v == 263 ? writeSetting(DDMID_DEFAULT_SOURCE, work, nullptr, 15) : 1;
}

// Reads the full 32-bit flag at 304 and reduces any nonzero value to 1, for versions before
// 0x4005.
INT local_UpgradeCollate(WORD version, StoredView stored, LPVOID work, CdddHandle*) {
  if (version >= 0x4005) return 1;
  DWORD v = 0;
  if (!stored.u32(304, &v)) return 0;
  return writeSetting(DDMID_COLLATE, work, nullptr, v != 0 ? 1 : 0);
}

// Here code 3 becomes 0, unlike in 0x0100 records, where code 2 does; the two version ranges do
// not overlap, so only one of these steps acts on a record. 0x509 is cleared as well, whatever was
// stored at 1332.
INT local_UpgradeColorModeAndVagueAuto(WORD version, StoredView stored, LPVOID work, CdddHandle*) {
  if (version < 0x4000 || version > 0x4002) return 1;
  WORD v = 0;
  if (!stored.u16(342, &v)) return 0;
  return writeSetting(DDMID_COLOUR_MODE, work, nullptr, v == 3 ? 0 : v) &&
         writeSetting(0x509, work, nullptr, 0);
}

// For versions before 0x4007 the stored application zoom is not kept; the default from the device
// data takes its place.
INT local_UpgradeApplicationZom(WORD version, StoredView, LPVOID work, CdddHandle* cddd) {
  return version >= 0x4007 ? 1 : writeDefault(cddd, DDMID_APPLICATION_ZOOM, work, nullptr);
}

// Concerns versions before 0x4000 and also 0x4003. The paper source returns to its default in
// every such record, and the input tray does too when the word at 310 is 258. The source is
// written before that word is read, so a failure here can leave the default in place.
INT local_UpgradePriorityInputBin(WORD version, StoredView stored, LPVOID work, CdddHandle* cddd) {
  if (version >= 0x4000 && version != 0x4003) return 1;
  if (!writeDefault(cddd, DDMID_DEFAULT_SOURCE, work, nullptr)) return 0;
  WORD v = 0;
  if (!stored.u16(310, &v)) return 0;
  return v == 258 ? writeDefault(cddd, DDMID_INPUT_TRAY, work, nullptr) : 1;
}

// ---- generation-2 correction ----------------------------------------------------

// Favourites of 0x5000 saved at 300 x 300 with the base set were meant for
// the device's 600-dpi base resolution.
INT local_UpgradeFavoriteBaseSet(WORD version, StoredView stored, LPVOID work) {
  if (version != 0x5000) return 1;
  WORD quality = 0, yres = 0, mode = 0;
  BYTE baseSet = 0;
  // All four fields are read before any is tested, so a 0x5000 record too short for one of them
  // fails even if it would not need the correction.
  if (!stored.u16(90, &quality) || !stored.u16(96, &yres) || !stored.u8(2646, &baseSet) ||
      !stored.u16(318, &mode))
    return 0;
  // Every condition must hold; a record that differs in one of them, say 600 x 300, keeps its
  // resolution.
  if (quality != 300 || yres != 300 || baseSet != 0 || mode != 776) return 1;
  // The resolution setting packs two 16-bit values into one number: 600 * 65536 + 600 = 39322200.
  return writeSetting(DDMID_RESOLUTION, work, nullptr, (600u << 16) | 600u);
}

}  // namespace

// Writes the stored fields over whatever the work DEVMODE already holds, so the caller sets the
// defaults first and settings unknown to the old version keep them. The first row that fails ends
// the translation with 0, and the rows before it stay written.
INT local_TranslateDevmode(const DevmodeKey* storedKey, LPCVOID storedDevmode, DWORD storedBytes,
                           LPVOID workDevmode) {
  if (!storedKey || !storedDevmode || !workDevmode) return 0;
  const TransDMGeneration* g = local_FindGeneration(storedKey->DmStructVersion);
  if (!g) return 0;
  StoredView stored = view(storedDevmode, storedBytes);
  // The tables are applied cumulatively from the generation's oldest: 0x3002 uses those of 0x0100,
  // 0x2000, 0x3000 and 0x3002. The null test comes first, so the end entry's version is never
  // compared.
  for (const TransDMVersion* v = g->versions; v->table && v->version <= storedKey->DmStructVersion; ++v)
    for (const TransDMRow* row = v->table; row->id != 0; ++row)
      if (!local_TranslateRow(*row, stored, workDevmode)) return 0;
  return 1;
}

// Corrects the result of the translation and must run after it, since several steps replace values
// that the rows have just written. The key is used unchecked here; Upgrade_LegacyDM has already
// refused a null one.
INT local_UpgradeDM_G1(const DevmodeKey* storedKey, LPCVOID stored, DWORD storedBytes, LPVOID work,
                       CdddHandle* cddd) {
  // The order counts where two steps write the same setting. For 0x4003 both local_UpgradeInputBin
  // and local_UpgradePriorityInputBin set the default source, and the later one decides.
  static constexpr Step kSteps[] = {
      local_UpgradeNupMember,        local_UpgradeColorModeMember,       local_UpgradePageComposeMember,
      local_UpgradeMarginValue,      local_UpgradeOffsetCatch,           local_UpgradeZIV,
      local_UpgradePresetAdjust,     local_UpgradePatternResolution,     local_UpgradeInputBin,
      local_UpgradeCollate,          local_UpgradeColorModeAndVagueAuto, local_UpgradeApplicationZom,
      local_UpgradePriorityInputBin,
  };
  bool ok = true;
  // The step stands left of the &&, so it runs even when an earlier one failed. Swapping the
  // operands would skip the remaining corrections after the first failure.
  for (Step step : kSteps)
    ok = step(storedKey->DmStructVersion, view(stored, storedBytes), work, cddd) != 0 && ok;
  return ok ? 1 : 0;
}

// This generation has a single correction, and it acts on 0x5000 alone; 0x5001 and 0x5002 pass
// through with 1.
INT local_UpgradeDM_G2(const DevmodeKey* storedKey, LPCVOID stored, DWORD storedBytes, LPVOID work) {
  return local_UpgradeFavoriteBaseSet(storedKey->DmStructVersion, view(stored, storedBytes), work);
}

// The version written is the one in the key passed in, which Upgrade_LegacyDM sets to
// UPG_DM_LEGACY_LIMIT. Records from 0x5001 on keep the version their translation gave them.
INT local_UpgradeDmDriverVersion(const DevmodeKey* storedKey, const DevmodeKey* key, LPVOID work) {
  if (storedKey->DmStructVersion >= 0x5001) return 1;
  return writeSetting(DDMID_DRIVER_VERSION, work, nullptr, key->DmStructVersion);
}

// The translated non-device data become the printer's, but only for a
// caller allowed to change the printer: converting an application's or a
// user's old DEVMODE must not let them rewrite what every user of the
// printer gets. Without that right the data stay in the converted DEVMODE.
INT local_UpgradeNonDevDat(LPVOID work, LPCWSTR deviceName) {
  // Asking for full access is itself the permission test: the open fails for a caller without the
  // right to change the printer.
  upg::OpenedPrinter printer(deviceName, PRINTER_ALL_ACCESS);
  // Only a denied access counts as success without saving. Other reasons, such as an unknown
  // printer name, report failure.
  if (!printer) return GetLastError() == ERROR_ACCESS_DENIED ? 1 : 0;
  // The block lies inside the work record at a fixed offset, so the work DEVMODE must be a whole
  // record, not just its device part.
  const BYTE* block = static_cast<const BYTE*>(work) + YNLDEVMODE_NONDEV_OFFSET;
  return nonDev_SaveNonDevDat(printer.get(), nullptr, 2, nullptr, 0, block) ? 1 : 0;
}

// Builds the current record in a fixed order: clear, defaults, stored fields, sizes, corrections,
// version, and last the saving of the non-device data, which must see the finished values. A
// missing argument, failed defaults, a failed translation or an unwritten size ends it at once
// with 0. Later failures also give 0, but only after the remaining stages have run, so the work
// record may then be partly converted.
INT Upgrade_LegacyDM(const DevmodeKey* storedKey, LPCVOID storedDevmode, DWORD storedBytes,
                     const DevmodeKey* currentKey, LPVOID workDevmode, LPCWSTR deviceName, CdddHandle* cddd) {
  if (!storedKey || !storedDevmode || !currentKey || !workDevmode || !cddd) return 0;
  // A copy, so that the caller's key keeps its own version while the one below is changed.
  DevmodeKey k = *currentKey;
  k.DmStructVersion = UPG_DM_LEGACY_LIMIT;
  dmZeroClearYNLDEVMODE(workDevmode, 0);
  // Defaults go in before the translation, because an old record has no fields for the settings
  // added after it: a 0x0100 record, for example, says nothing about those from 0x2000 on.
  if (!cdm_SetDefaultDevmode(cddd, workDevmode, nullptr, deviceName)) return 0;
  if (!local_TranslateDevmode(storedKey, storedDevmode, storedBytes, workDevmode)) return 0;
  // The translation has just copied the old record's own dmSize and dmDriverExtra from offsets 68
  // and 70. Left that way, the result would claim the old layout's length, so the current sizes
  // must be written afterwards.
  if (!writeSetting(DDMID_SIZE, workDevmode, nullptr, k.dmSize) ||
      !writeSetting(DDMID_DRIVER_EXTRA, workDevmode, nullptr, k.dmDriverExtra))
    return 0;
  // Comparing with 0x4007 is enough to tell the generations apart here, since
  // local_TranslateDevmode has already refused versions that belong to neither.
  bool ok = storedKey->DmStructVersion <= TransDM_GenerationTbl[0].highest
                ? local_UpgradeDM_G1(storedKey, storedDevmode, storedBytes, workDevmode, cddd) != 0
                : local_UpgradeDM_G2(storedKey, storedDevmode, storedBytes, workDevmode) != 0;
  // As in the correction loop, the call comes before && ok, so the version is written and the
  // non-device data handled even after a failed correction, while the failure is still reported.
  ok = local_UpgradeDmDriverVersion(storedKey, &k, workDevmode) != 0 && ok;
  ok = local_UpgradeNonDevDat(workDevmode, deviceName) != 0 && ok;
  return ok ? 1 : 0;
}
