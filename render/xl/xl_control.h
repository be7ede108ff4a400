// The control stream's private commands: the one definition of the
// protocol between the kernel-mode graphics DLL, which writes them into its
// PCL XL stream, and the spooler-side processor, which reads and carries
// them out.
//
// A private command is one operator group:
//   C0 code        ubyte data value, the command code (128..159)
//   F8 FF          attribute identifier 255
//   FF             the private operator
//   FB n           a payload below 256 bytes: one length byte, or
//   FA n n n n     a payload of 256 bytes or more: four length bytes (LE)
//   payload        the payload record below (little-endian, reserved bytes 0)
// Commands without a payload end with the operator. The operator 0xFF and
// the private attribute 254 on SetColorSpace never reach the printer.
//
// The writers (`xl_ic_...`) write one command each through a PCL XL writer
// (xl_writer.h) and answer 0, or -1 when a write fails (a failed first write
// writes nothing more).
#pragma once
#include <cstddef>
#include <cstdint>

#include "xl_writer.h"

// Command codes.
enum : uint8_t {
  XLIC_ENABLE = 128,
  XLIC_DISABLE = 129,
  XLIC_OPEN = 130,
  XLIC_CLOSE = 131,
  XLIC_PAGESTORING_INIT = 132,
  XLIC_PAGESTORING_START = 133,
  XLIC_PAGESTORING_STOP = 134,
  XLIC_PAGESTORING_DISPOSE = 135,
  XLIC_OUTPUT_STOREDPAGE = 136,
  XLIC_SETCOORDINATE = 137,
  XLIC_STARTPAGE = 138,
  XLIC_SHOWPAGE = 139,
  XLIC_ENDPAGE = 140,
  XLIC_SETCOLORMODE = 141,
  XLIC_STARTJOB = 142,
  XLIC_OPENPRINTER = 143,
  XLIC_CLOSEPRINTER = 144,
  XLIC_TIMEOUT = 145,
  XLIC_BEGINSTAMP = 146,
  XLIC_ENDSTAMP = 147,
  XLIC_LINKIMAGESTART = 148,
  XLIC_LINKIMAGEEND = 149,
  XLIC_SETDEVMODE = 150,
  XLIC_SETPRINTERDATA = 151,
  XLIC_SETDOCNAME = 152,
  XLIC_SETJOBINFO = 153,
  XLIC_SETLAYOUTINFO = 154,
  XLIC_SETPAGECTRL = 155,
  XLIC_SETJCLHEADERS = 156,
  XLIC_CHANGESPOOL_FORMREGISTER = 157,
  XLIC_STOPSPOOL_FORMREGISTER = 158,
  // Bytes the printer takes as they stand (a fax device's send-sheet
  // commands inside a page): the spooler side writes the payload unchanged.
  XLIC_SPOOLWRITE = 159,
};
inline constexpr uint8_t XLIC_ATTRIBUTE = 0xFF;  // the attribute the code belongs to
inline constexpr uint8_t XLIC_OPERATOR = 0xFF;

// Time-mark codes of command 145.
enum : uint8_t {
  XLIC_TM_JOBSTART = 1,
  XLIC_TM_STARTPAGE = 2,
  XLIC_TM_ENDPHYSICALPAGE = 3,
  XLIC_TM_ENDLOGICALPAGE = 4,
  XLIC_TM_ENDJOB = 5,
  XLIC_TM_VERSION = 6,
};

// Replace flags of command 136.
enum : int32_t {
  XLIC_REPLACE_STARTPAGE = 1,
  XLIC_REPLACE_SHOWPAGE = 2,
  XLIC_REPLACE_ENDPAGE = 4,
  XLIC_REPLACE_SETCOORDINATE = 8,
};

// Sizes of the record payloads.
inline constexpr uint32_t XLIC_SPOOLWRITE_MAX = 16384;  // bytes of one command 159
inline constexpr uint32_t XLIC_DEVMODE_SIZE = 5396;     // the DEVMODE inside command 150
inline constexpr uint32_t XLIC_DEVMODE_PAYLOAD = 8192;
inline constexpr uint32_t XLIC_PRINTERDATA_SIZE = 4492;
inline constexpr uint32_t XLIC_JOBINFO_SIZE = 1324;
inline constexpr uint32_t XLIC_LAYOUTINFO_SIZE = 172;
inline constexpr uint32_t XLIC_PAGECTRL_SIZE = 144;
inline constexpr uint32_t XLIC_DOCNAME_MAX = 520;  // bytes of command 152 the reader takes
// Names are cut to this many characters before their NUL.
inline constexpr uint32_t XLIC_NAME_CHARS = 259;

#pragma pack(push, 1)
struct XlicPageStoringInit {  // 132
  uint16_t kind;
  uint16_t argument;
};
struct XlicPageStoringStart {  // 133
  int32_t colorMode;
  int32_t flags;  // bits within 0x3E, at least one
  int32_t fewColorEnable;
  int32_t fewColorExtra;
  uint16_t pageId;
  uint16_t fewColorLimit;
};
struct XlicPageStoringStop {  // 134
  uint16_t pageId;
};
struct XlicStoredPage {  // 136
  float matrix[6];
  int32_t replace;
  uint16_t pageId;
  uint16_t colorPageId;
  int32_t colorArgument;
  uint16_t colorArgument2;
  uint8_t reserved38[2];
};
struct XlicCoordinate {  // 137
  float matrix[6];
};
struct XlicStartPage {  // 138
  float customWidth;    // millimetres; 0 unless the paper is a custom size
  float customHeight;
  uint8_t colorMode;
  uint8_t mediaSource;
  uint8_t mediaSize;
  uint8_t reserved11;
};
struct XlicColorMode {  // 141
  int32_t jobColorMode;
  uint16_t pageColorState;
  uint8_t reserved6[2];
};
#pragma pack(pop)
static_assert(sizeof(XlicPageStoringInit) == 4 && offsetof(XlicPageStoringInit, argument) == 2);
static_assert(sizeof(XlicPageStoringStart) == 20 && offsetof(XlicPageStoringStart, flags) == 4 &&
              offsetof(XlicPageStoringStart, fewColorEnable) == 8 &&
              offsetof(XlicPageStoringStart, fewColorExtra) == 12 &&
              offsetof(XlicPageStoringStart, pageId) == 16 &&
              offsetof(XlicPageStoringStart, fewColorLimit) == 18);
static_assert(sizeof(XlicPageStoringStop) == 2);
static_assert(sizeof(XlicStoredPage) == 40 && offsetof(XlicStoredPage, replace) == 24 &&
              offsetof(XlicStoredPage, pageId) == 28 && offsetof(XlicStoredPage, colorPageId) == 30 &&
              offsetof(XlicStoredPage, colorArgument) == 32 &&
              offsetof(XlicStoredPage, colorArgument2) == 36 && offsetof(XlicStoredPage, reserved38) == 38);
static_assert(sizeof(XlicCoordinate) == 24);
static_assert(sizeof(XlicStartPage) == 12 && offsetof(XlicStartPage, customHeight) == 4 &&
              offsetof(XlicStartPage, colorMode) == 8 && offsetof(XlicStartPage, mediaSource) == 9 &&
              offsetof(XlicStartPage, mediaSize) == 10 && offsetof(XlicStartPage, reserved11) == 11);
static_assert(sizeof(XlicColorMode) == 8 && offsetof(XlicColorMode, pageColorState) == 4);

// One command: code, attribute 255, operator 255 and the payload (none when
// size is 0) as embedded data.
int xl_ic_command(XlWriter* w, uint8_t code, const void* payload, uint32_t size);

int xl_ic_enable(XlWriter* w);
int xl_ic_disable(XlWriter* w);
// A name: n UTF-16 characters (cut to XLIC_NAME_CHARS) and a NUL; null or
// empty sends the NUL alone.
int xl_ic_open(XlWriter* w, const char16_t* name);
int xl_ic_close(XlWriter* w);
int xl_ic_pageStoring_init(XlWriter* w, uint16_t kind, uint16_t argument);
int xl_ic_pageStoring_start(XlWriter* w, uint16_t pageId, int32_t colorMode, int32_t flags,
                            int32_t fewColorEnable, uint16_t fewColorLimit, int32_t fewColorExtra);
int xl_ic_pageStoring_stop(XlWriter* w, uint16_t pageId);
int xl_ic_pageStoring_dispose(XlWriter* w);
int xl_ic_output_aStoredPage_withOtherPageColor(XlWriter* w, uint16_t pageId, int32_t replace,
                                                uint16_t colorPageId, int32_t colorArgument,
                                                uint16_t colorArgument2, const float* matrix);
int xl_ic_setcoordinate(XlWriter* w, const float* matrix);
int xl_ic_startpage(XlWriter* w, uint8_t colorMode, uint8_t mediaSource, uint8_t mediaSize, float customWidth,
                    float customHeight);
int xl_ic_showpage(XlWriter* w);
int xl_ic_endpage(XlWriter* w);
int xl_ic_setcolormode(XlWriter* w, uint16_t pageColorState, int32_t jobColorMode);
int xl_ic_startjob(XlWriter* w);
int xl_ic_openprinter(XlWriter* w);
int xl_ic_closeprinter(XlWriter* w, uint8_t success);
int xl_ic_timeout(XlWriter* w, uint8_t code);
int xl_ic_beginstamp(XlWriter* w);
int xl_ic_endstamp(XlWriter* w);
int xl_ic_linkimagestart(XlWriter* w);
int xl_ic_linkimageend(XlWriter* w);
// The 5396-byte DEVMODE in a zeroed 8192-byte payload.
int xl_ic_setdevmode(XlWriter* w, const void* devmode);
int xl_ic_setprinterdata(XlWriter* w, const void* printerData);
int xl_ic_setdocname(XlWriter* w, const char16_t* name);
int xl_ic_setjobinfo(XlWriter* w, const void* jobInfo);
int xl_ic_setlayoutinfo(XlWriter* w, const void* layoutInfo);
int xl_ic_setpagectrl(XlWriter* w, const void* pageCtrl);
int xl_ic_setjclheaders(XlWriter* w, uint32_t size, const void* block);
int xl_ic_changeSpool_forFormRegister(XlWriter* w);
int xl_ic_stopSpool_forFormRegister(XlWriter* w);
// Raw bytes: one command 159 per XLIC_SPOOLWRITE_MAX bytes; 0 bytes write
// nothing.
int xl_ic_spool_write(XlWriter* w, const void* bytes, uint32_t count);
