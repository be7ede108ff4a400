// Reading bitmap files (.bmp) for the bitmap stamps and their preview.
//
// A file is read into one movable global block holding a packed
// device-independent bitmap: the 40-byte info header, the colour table as
// RGBQUADs, then the bits. Files with a 12-byte core header are converted to
// that form (their RGBTRIPLE colours widened), and a file without the "BM"
// file header is taken as starting with the info header (after a warning).
//
// Bitmap files are outside input: everything is checked before a block is
// made. Refused are: a header size other than 12 or 40; a width of 0 or above
// 65535, a height of 0 or beyond +-65535; a bit count other than 1, 4, 8, 16,
// 24 or 32; a compression other than none (or run lengths for 4 and 8 bits);
// more used colours than the bit count can address; a colour table or image
// beyond the file's end; an image size below what the rows need. Sizes are
// computed in 64 bits.
//
// Messages: a file that cannot be opened or has no file header gives message
// 9264 with the path, a file that cannot be read 9263, both titled 9265 with a
// warning icon; a path is warned about once, until another path fails.
//
// `bColorMode` (set by the stamp palette) TRUE reads the colours grey:
// ((R + B) x 85 + G x 86) / 256 in all three channels, for the colour table
// and for the pixels of 24-bit images.
#pragma once
#include "plat/win.h"

// The 12-byte header of core bitmap files.
#pragma pack(push, 1)
struct DibCoreHeader {
  DWORD bcSize;
  WORD bcWidth;
  WORD bcHeight;
  WORD bcPlanes;
  WORD bcBitCount;
};
static_assert(sizeof(DibCoreHeader) == 12);
// The 14-byte file header ("BM", file size, two reserved words, bit offset).
struct DibFileHeader {
  WORD bfType;
  DWORD bfSize;
  WORD bfReserved1;
  WORD bfReserved2;
  DWORD bfOffBits;
};
static_assert(sizeof(DibFileHeader) == 14);
#pragma pack(pop)

#define DIB_FILE_MAGIC 0x4D42  // "BM"
#define IDS_DIB_UNREADABLE 9263
#define IDS_DIB_NO_FILE_HEADER 9264
#define IDS_DIB_CAPTION 9265
// Resolution taken for a bitmap that gives none (96 dots per inch).
#define DIB_DEFAULT_PELS_PER_METER 3780

// TRUE while the pages show grey settings: colours are read grey. FALSE at
// start.
extern BOOL bColorMode;

// Reads a bitmap file into a new movable block (GlobalFree); null, after a
// message box owned by `owner`, when it cannot be opened or read.
HGLOBAL OpenDIB(LPCWSTR path, HWND owner);
// Reads the headers and colour table at the file position into a new movable
// block of header and colour table; null when they are refused. Leaves the
// file at the bits. `*warn` is cleared when the missing-file-header warning
// was shown.
HGLOBAL ReadDibBitmapInfo(HANDLE file, INT* warn, HWND owner, LPCWSTR path);
// Enlarges the block by the image size and reads the bits into it: the block,
// or null when it cannot be enlarged or read (the block is then freed).
HGLOBAL ReadDIBBits(HANDLE file, HGLOBAL block);
// Copies the block's 40-byte info header; an image size of 0 is computed from
// the rows. 1, or 0 for a null block.
INT DibInfo(HGLOBAL block, BITMAPINFOHEADER* header);
// Entries of the colour table of a 40-byte or 12-byte header: the used
// colours, or by the bit count (2, 16, 256, else 0).
WORD DibNumColors(const void* header);
// Bytes of the colour table (3 per entry for a core header, else 4).
WORD PaletteSize(const void* header);
// Reads `size` bytes in pieces of 32768: the size, or 0 on a short read.
DWORD Bufread(HANDLE file, void* buffer, DWORD size);
// The resolution of an axis (0 horizontal, else vertical); 0 or less gives
// DIB_DEFAULT_PELS_PER_METER.
LONG DibPelsPerMeter(const BITMAPINFOHEADER* header, INT axis);
// Draws the block's source rectangle stretched to the destination with
// StretchDIBits (DIB_RGB_COLORS) and the raster operation; a null block fills
// the destination with PatBlt and the raster operation instead. The rows
// drawn (or PatBlt's answer), 0 when the block cannot be locked or the
// drawing fails.
INT DibBlt(HDC dc, INT x, INT y, INT width, INT height, HGLOBAL block, INT srcX, INT srcY, INT srcWidth,
           INT srcHeight, DWORD rop);
