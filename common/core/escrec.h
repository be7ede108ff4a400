// The private escapes between the printer-interface DLL and the graphics
// DLL: their numbers and the records they carry. The two DLLs live in
// different processes' views of memory, so a job's settings cross over as
// escape payloads on the application's device context; both sides use these
// layouts, little-endian and packed as stated.
//
// - AppMarginInfo (10 bytes): the payload of SetAppMargin and the tail the
//   printer-interface DLL appends to the DEVMODE it hands back at device
//   context creation: a paper number and four margins in 0.1 mm. The
//   default record is paper 256 with four margins of 46.
// - SetStatus (0x5021) carries one u16: 0 opens a batch of settings, 1
//   closes it. SetLetterFlag (0x5100) carries one u16: 1 Letter, 2 A4.
// - JCLHeader block (SetJCLHeader, 0x5025): u32 count, u32 slot size S,
//   two u32 sender addresses (opaque; the receiver keeps its own pointers),
//   count slots of S bytes (u32 header length L, then L bytes of text and a
//   NUL, within S - 4 bytes), then count u32 booklet placeholder offsets
//   counted from the start of each slot's text (0: none). The escape sends
//   (S + 4) x count + 16 bytes.
#pragma once
#include <cstddef>

#include "plat/win.h"

// Escape numbers.
inline constexpr ULONG ESC_QUERYESCSUPPORT = 8;
inline constexpr ULONG ESC_SETCOPYCOUNT = 17;
inline constexpr ULONG ESC_GETTECHNOLOGY = 20;
inline constexpr ULONG ESC_APP_GATE = 4209;
inline constexpr ULONG ESC_APP_DIRECTBLT = 4210;
inline constexpr ULONG ESC_APP_PAGECOLOR = 4211;
inline constexpr ULONG ESC_APP_LAYOUT = 4212;
inline constexpr ULONG ESC_GETPAGEINFO = 0x5001;
inline constexpr ULONG ESC_GETDEVMODE = 0x5002;
inline constexpr ULONG ESC_GETSETSTAMPMODE = 0x5003;
inline constexpr ULONG ESC_SETPAPEROFFSET = 0x5004;
inline constexpr ULONG ESC_SETDEVMODE = 0x5005;
inline constexpr ULONG ESC_GETHEADERFOOTER = 0x5006;
inline constexpr ULONG ESC_SETHEADERFOOTER = 0x5007;
inline constexpr ULONG ESC_GETSETHEADERMODE = 0x5008;
inline constexpr ULONG ESC_GETISFAX = 0x5009;
inline constexpr ULONG ESC_GETPAGENUMBER = 0x500A;
inline constexpr ULONG ESC_SETPRINTERDATA = 0x500B;
inline constexpr ULONG ESC_SETAPPMARGIN = 0x5010;
inline constexpr ULONG ESC_SETSTARTDOCFLAG = 0x5020;
inline constexpr ULONG ESC_SETSTATUS = 0x5021;
inline constexpr ULONG ESC_SETDOCNAME = 0x5023;
inline constexpr ULONG ESC_SETFAXADDRESSINFO = 0x5024;
inline constexpr ULONG ESC_SETJCLHEADER = 0x5025;
inline constexpr ULONG ESC_GETPESCAPESTATUS = 0x5028;
inline constexpr ULONG ESC_SETPESCAPESTATUS = 0x5029;
inline constexpr ULONG ESC_QUERY_EMFSPOOL = 0x502A;
inline constexpr ULONG ESC_DISABLEFORMFILE = 0x502B;
inline constexpr ULONG ESC_SETLETTERFLAG = 0x5100;

// The answer of GetPageInfo, 44 bytes.
struct StampPageInfo {
  DWORD sheetStampDue;
  DWORD pageStampDue;
  DWORD headerFooterDue;
  FLOAT documentArea[4];  // left, top, right, bottom, device pixels
  FLOAT outputArea[4];
};
static_assert(sizeof(StampPageInfo) == 44);
static_assert(offsetof(StampPageInfo, documentArea) == 12 && offsetof(StampPageInfo, outputArea) == 28);

// The header/footer texts, 768 bytes.
struct HeaderFooterInfo {
  DWORD on;                 // 0
  SHORT placement[6];       // 4: user, owner, document, page number, date, time; -1 not printed
  WCHAR userName[64];       // 16
  WCHAR ownerName[32];      // 144
  WCHAR documentName[261];  // 208
  WORD pageNumber;          // 730
  WCHAR date[11];           // 732
  WCHAR time[6];            // 754
  WORD reserved;            // 766
};
static_assert(sizeof(HeaderFooterInfo) == 768);
static_assert(offsetof(HeaderFooterInfo, userName) == 16 && offsetof(HeaderFooterInfo, ownerName) == 144 &&
              offsetof(HeaderFooterInfo, documentName) == 208 &&
              offsetof(HeaderFooterInfo, pageNumber) == 730 && offsetof(HeaderFooterInfo, date) == 732 &&
              offsetof(HeaderFooterInfo, time) == 754);

// The application-escape state, 12 bytes.
struct PEscapeStatus {
  DWORD gateOpen;
  DWORD pageColorEnabled;
  LONG pageColorMode;  // forced page colour: -1 none, 0 automatic, 1 monochrome, 2 colour
};
static_assert(sizeof(PEscapeStatus) == 12);

// The application margins (see above).
#pragma pack(push, 2)
struct AppMarginInfo {
  WORD wPaperID;
  WORD wLeft;
  WORD wRight;
  WORD wTop;
  WORD wBottom;
};
#pragma pack(pop)
static_assert(sizeof(AppMarginInfo) == 10);

// The head of a JCLHeader block.
struct JclHeaderHead {
  DWORD count;
  DWORD slotSize;
  DWORD senderSlots;    // opaque
  DWORD senderOffsets;  // opaque
};
static_assert(sizeof(JclHeaderHead) == 16);
