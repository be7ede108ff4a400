// Names of the setting identifiers whose role the code relies on. One
// spelling each: code names a setting by these constants, never by its bare
// number, so that a search for the name finds every reader and writer. The
// trailing comment gives the number in decimal, the way device data, the
// constraint rules and the resource texts print it.
//
// Identifier space (every identifier is an unsigned 16-bit number; 0 ends a
// table and names nothing):
//   0x001-0x019  public DEVMODE fields          0x701-0x746    non-device data
//   0x101-0x1d1  private DEVMODE part           0x1001-0x110a  printer-data options
//   0x501-0x560  DEVMODE bit flags              0x1201-0x1220  printer-data bit flags
//   0x1401-0x144e printer-data Init settings    0x1601-0x2013  further printer data
// Numbers from 0x8001 select paper, tray and paper-type records in device-data
// queries and from 0x9001 name controls of the property sheets; they name no
// setting. The layout of each identifier (type, area, offset, size) lives in
// the tables of settings/ddm_tables.cpp.
#pragma once

#include "plat/win.h"

// ---- Public DEVMODE fields ------------------------------------------------------
inline constexpr WORD DDMID_DEVICE_NAME = 0x001;     // 1, dmDeviceName
inline constexpr WORD DDMID_SPEC_VERSION = 0x002;    // 2, dmSpecVersion
inline constexpr WORD DDMID_DRIVER_VERSION = 0x003;  // 3, dmDriverVersion
inline constexpr WORD DDMID_SIZE = 0x004;            // 4, dmSize
inline constexpr WORD DDMID_DRIVER_EXTRA = 0x005;    // 5, dmDriverExtra
inline constexpr WORD DDMID_FIELDS = 0x006;          // 6, dmFields
inline constexpr WORD DDMID_ORIENTATION = 0x007;     // 7, dmOrientation
inline constexpr WORD DDMID_PAPER_SIZE = 0x008;      // 8, dmPaperSize
inline constexpr WORD DDMID_PAPER_LENGTH = 0x009;    // 9, dmPaperLength
inline constexpr WORD DDMID_PAPER_WIDTH = 0x00a;     // 10, dmPaperWidth
inline constexpr WORD DDMID_SCALE = 0x00b;           // 11, dmScale
inline constexpr WORD DDMID_COPIES = 0x00c;          // 12, dmCopies
inline constexpr WORD DDMID_DEFAULT_SOURCE = 0x00d;  // 13, dmDefaultSource
// dmPrintQuality << 16 | dmYResolution, both sign-extended.
inline constexpr WORD DDMID_RESOLUTION = 0x00e;     // 14
inline constexpr WORD DDMID_COLOR = 0x00f;          // 15, dmColor
inline constexpr WORD DDMID_DUPLEX = 0x010;         // 16, dmDuplex ("duplex")
inline constexpr WORD DDMID_TT_OPTION = 0x011;      // 17, dmTTOption
inline constexpr WORD DDMID_COLLATE = 0x012;        // 18, dmCollate
inline constexpr WORD DDMID_FORM_NAME = 0x013;      // 19, dmFormName
inline constexpr WORD DDMID_PRINT_QUALITY = 0x014;  // 20, dmPrintQuality
inline constexpr WORD DDMID_Y_RESOLUTION = 0x015;   // 21, dmYResolution
inline constexpr WORD DDMID_ICM_METHOD = 0x016;     // 22, dmICMMethod

// ---- Private DEVMODE part -------------------------------------------------------
inline constexpr WORD DDMID_STRUCT_VERSION = 0x101;     // 257, structure version of the DEVMODE
inline constexpr WORD DDMID_DM_DRIVER_VERSION = 0x102;  // 258, driver version stamped into the DEVMODE
inline constexpr WORD DDMID_MODEL_NAME = 0x103;         // 259
inline constexpr WORD DDMID_FLAG_WORD_1 = 0x104;        // 260, bit flags 0x501-0x520 as one 32-bit value
inline constexpr WORD DDMID_FLAG_WORD_2 = 0x105;        // 261, bit flags 0x521-0x540 as one 32-bit value
// The paper printed on; its value 267 stands for the paper of DDMID_PAPER_SIZE.
inline constexpr WORD DDMID_OUTPUT_PAPER = 0x106;    // 262
inline constexpr WORD DDMID_POSTER_OVERLAP = 0x107;  // 263, subtracted per poster tile
inline constexpr WORD DDMID_INPUT_TRAY = 0x109;      // 265, 258 = automatic selection
inline constexpr WORD DDMID_OUTPUT_TRAY = 0x10a;     // 266
inline constexpr WORD DDMID_MARGIN = 0x10b;          // 267, margin position; drives DDMID_MARGIN_EDGE
inline constexpr WORD DDMID_COLOUR_MODE = 0x10e;     // 270, colour mode ("ColorMode")
inline constexpr WORD DDMID_OUTPUT_KIND = 0x10f;     // 271, its value 8 makes 0x51b available
inline constexpr WORD DDMID_ADJUST_OBJECTS = 0x111;  // 273, the set of objects colour adjustment applies to
inline constexpr WORD DDMID_FONT_TYPE = 0x124;       // 292, TrueType font handling ("font_subst")
// ICM mode; 3 selects the operating system's colour management.
inline constexpr WORD DDMID_ICM_MODE = 0x125;         // 293
inline constexpr WORD DDMID_BINDING_SIDE = 0x127;     // 295
inline constexpr WORD DDMID_POSTER_SIZE = 0x128;      // 296, high byte across, low byte down
inline constexpr WORD DDMID_STAMP_TEXT = 0x129;       // 297, the stamp's name; empty: no stamp
inline constexpr WORD DDMID_STAMP_NAME_LIST = 0x12a;  // 298, the same field as the stamp name list
inline constexpr WORD DDMID_STAMP_TEXT_2 = 0x12b;     // 299, cleared together with the stamp text
inline constexpr WORD DDMID_STAMP_FONT = 0x130;       // 304
inline constexpr WORD DDMID_STAMP_FACE_NAME = 0x131;  // 305
// Stamp font escapement and orientation written together.
inline constexpr WORD DDMID_STAMP_ESC_ORIENT = 0x137;  // 311
inline constexpr WORD DDMID_STAPLE = 0x140;            // 320, stapling ("staple"); drives DDMID_STAPLE_EDGE
inline constexpr WORD DDMID_COMPOSITION = 0x141;       // 321, page composition; 1 is poster
inline constexpr WORD DDMID_NUMBER_ENTRY =
    0x143;  // 323, any number: its device-data items match every value; at most DDMID_BOOKLET_MAX
inline constexpr WORD DDMID_MARGIN_EDGE = 0x145;    // 325
inline constexpr WORD DDMID_STAPLE_EDGE = 0x146;    // 326
inline constexpr WORD DDMID_OFFSET_OUTPUT = 0x14b;  // 331
inline constexpr WORD DDMID_BANNER = 0x14c;         // 332 ("banner")
inline constexpr WORD DDMID_JOB_TYPE = 0x14e;       // 334 ("JobType")
inline constexpr WORD DDMID_ESSENTIAL_ONLY =
    0x150;  // 336, when 1 the PDL version reads as 0x01010802 and the job header is cut short
inline constexpr WORD DDMID_PUNCH = 0x155;              // 341, punching ("punch"); drives DDMID_PUNCH_EDGE
inline constexpr WORD DDMID_PUNCH_EDGE = 0x158;         // 344
inline constexpr WORD DDMID_COLOUR_CAPABILITY = 0x159;  // 345, colour capability used for dmColor
inline constexpr WORD DDMID_FONT_THRESHOLD = 0x15a;     // 346, cleared below 600 x 600 dpi
inline constexpr WORD DDMID_HEADER_FONT = 0x165;        // 357, header/footer font
inline constexpr WORD DDMID_HEADER_FACE_NAME = 0x166;   // 358
// Header/footer font escapement and orientation written together.
inline constexpr WORD DDMID_HEADER_ESC_ORIENT = 0x16c;  // 364
inline constexpr WORD DDMID_FAX_DATA_FILE = 0x176;      // 374, file name of the direct-fax data file
inline constexpr WORD DDMID_FAVOURITES_FILE = 0x177;    // 375, file name of the favourites export file
inline constexpr WORD DDMID_DOC_MARGINS = 0x183;        // 387, paper margins of the document
inline constexpr WORD DDMID_COLOUR_LANE_FIRST = 0x188;  // 392, 0x188-0x193: byte lanes of four 32-bit words
inline constexpr WORD DDMID_COLOUR_LANE_LAST = 0x193;   // 403
inline constexpr WORD DDMID_TRAY_FOLLOWS_SOURCE =
    0x1c9;                                        // 457, keeps dmDefaultSource and the input tray in step
inline constexpr WORD DDMID_FLAG_WORD_3 = 0x1ce;  // 462, bit flags 0x541-0x560 as one 32-bit value

// ---- DEVMODE bit flags -----------------------------------------------------------
inline constexpr WORD DDMID_OVERLAP_ON = 0x501;         // 1281, poster overlap checked
inline constexpr WORD DDMID_INVERTED_FLAG = 0x504;      // 1284, stored inverted
inline constexpr WORD DDMID_STAMP_ON = 0x506;           // 1286
inline constexpr WORD DDMID_ADJUST_PER_OBJECT = 0x522;  // 1314, three separate adjustment sets
inline constexpr WORD DDMID_APPLICATION_ZOOM = 0x52c;   // 1324, when 1 dmScale is published
inline constexpr WORD DDMID_SADDLE_STITCH = 0x530;      // 1328
inline constexpr WORD DDMID_PAPER_WIDTH_LENGTH =
    0x533;  // 1331, when 1 dmPaperLength and dmPaperWidth are published
inline constexpr WORD DDMID_FONT_TYPE_FLAG = 0x537;  // 1335 ("fonttype")

// ---- Non-device data -------------------------------------------------------------
inline constexpr WORD DDMID_ND_STRUCT_VERSION = 0x701;  // 1793, structure version of the non-device data

// ---- Printer data ----------------------------------------------------------------
inline constexpr WORD DDMID_OPT_HI_CAPACITY = 0x1001;    // 4097, high-capacity tray installed
inline constexpr WORD DDMID_OPT_STAPLE = 0x1005;         // 4101 ("Option_Staple")
inline constexpr WORD DDMID_OPT_DUPLEX = 0x1007;         // 4103 ("Option_Duplex")
inline constexpr WORD DDMID_OPT_FINISHER = 0x1014;       // 4116 ("Option_FinisherC", "Option_FinisherD")
inline constexpr WORD DDMID_MEMORY_SELECT = 0x1103;      // 4355 ("Option_MemorySelect")
inline constexpr WORD DDMID_PAPER_GROUP = 0x1104;        // 4356 ("Paper_Setting")
inline constexpr WORD DDMID_PAPER_REGION = 0x1106;       // 4358 ("Paper_Switch_8K16K")
inline constexpr WORD DDMID_HI_CAPACITY_TRAY = 0x110a;   // 4362 ("Option_HiCapacityTray")
inline constexpr WORD DDMID_OLD_PDL_VERSION = 0x1405;    // 5125, PDL version of older printer data
inline constexpr WORD DDMID_USER_NAME_TYPE = 0x1407;     // 5127
inline constexpr WORD DDMID_SECURE_USER = 0x1409;        // 5129, secure-print user name
inline constexpr WORD DDMID_STAPLE_INSTALLED = 0x140e;   // 5134
inline constexpr WORD DDMID_MODEL_ID = 0x1411;           // 5137
inline constexpr WORD DDMID_HEADER_PRINT = 0x1412;       // 5138
inline constexpr WORD DDMID_BOOKLET_MAX = 0x1426;        // 5158, maximum booklet number
inline constexpr WORD DDMID_ACCOUNT_MODE = 0x142b;       // 5163, account mode ("AccountMode")
inline constexpr WORD DDMID_USER_PAPER_WIDTH = 0x1701;   // 5889, user-defined paper slot s: + s (0..19)
inline constexpr WORD DDMID_USER_PAPER_LENGTH = 0x1715;  // 5909, + s
inline constexpr WORD DDMID_USER_PAPER_NAME = 0x1729;    // 5929, + s
inline constexpr WORD DDMID_PD_SIZE = 0x200a;            // 8202, printer-data size
inline constexpr WORD DDMID_PD_DRIVER_VERSION = 0x200b;  // 8203, printer-data driver version
inline constexpr WORD DDMID_PD_STRUCT_VERSION = 0x200c;  // 8204, printer-data structure version
inline constexpr WORD DDMID_PDL_VERSION = 0x200d;        // 8205
inline constexpr WORD DDMID_TRAY_SETTINGS = 0x2010;      // 8208, tray setting list of the installed options
inline constexpr WORD DDMID_DEVICE_ADDRESS = 0x2011;     // 8209, network address of the device

// ---- Job start and end output -----------------------------------------------------
inline constexpr WORD DDMID_FORM_REGISTRATION = 0x153;  // 339, 1: form registration job
inline constexpr WORD DDMID_REGISTERED_FORM = 0x154;    // 340, name of the form being registered
inline constexpr WORD DDMID_DOC_MONITOR_JOB =
    0x529;  // 1321, with 8201: register the job with the document monitor
inline constexpr WORD DDMID_ERROR_REPORT = 0x538;      // 1336, on: BeginSession asks for error reports (3)
inline constexpr WORD DDMID_ACCOUNT_FILE = 0x71d;      // 1821, path of the accounting hand-over file
inline constexpr WORD DDMID_ACCOUNT_ASK = 0x142c;      // 5164, 1: the accounting dialog hands over a file
inline constexpr WORD DDMID_ACCOUNT_SET = 0x142d;      // 5165, 1: the accounting values are set
inline constexpr WORD DDMID_ACCOUNT_FIELD_2 = 0x1436;  // 5174, hand-over field 2 (32 characters)
inline constexpr WORD DDMID_ACCOUNT_FIELD_3 = 0x1437;  // 5175, hand-over field 3 (16)
inline constexpr WORD DDMID_ACCOUNT_FIELD_4 = 0x1438;  // 5176, hand-over field 4 (32)
inline constexpr WORD DDMID_ACCOUNT_KIND =
    0x143f;  // 5183, 0 when the hand-over file's first field is "0", else 1
inline constexpr WORD DDMID_ACCOUNT_FIELD_5 = 0x1440;  // 5184, hand-over field 5 (24)
inline constexpr WORD DDMID_ACCOUNT_FIELD_6 = 0x1441;  // 5185, hand-over field 6 (16)
inline constexpr WORD DDMID_DOC_MONITOR =
    0x2009;  // 8201, with 1321: register the job with the document monitor
