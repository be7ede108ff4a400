// JPEG compression of a whole image.
//
// CmpAndMakeImageData decides whether an image may go as JPEG (a plain source
// copy from a source surface of at least 1024 bytes, 24-bit colour, 8-bit grey
// or 8-bit grey-palette data), compresses it with libjpeg into the image
// module's temporary file (baseline, fast integer DCT, quality 83, standard
// Huffman tables), and sends it as one JPEG ReadImage when that is smaller
// than the raw data. Everything else leaves the image to the row path
// (MakeImageData) with nothing written: a JPEG that is not smaller, a
// temporary file that cannot be had or positioned, and any error inside
// libjpeg (its fatal-error handler jumps back out of the library; the process
// never ends). Only JPEG bytes that cannot be read back from the temporary
// file fail the drawing call.
//
// 24-bit data are blue, green, red in memory; libjpeg reads them in that
// order (its BGR input space), so no bytes are exchanged.
//
// The temporary file is opened by the first JPEG of a job and overwritten
// from offset 0 by every later one; the image module's owner closes it.
#pragma once

#include <cstdint>

#include "image.h"
#include "image_comp.h"
#include "xl_writer.h"

// Results of ImageComp_CompressByJPEG.
enum : int32_t {
  IMAGECOMP_OK = 0,
  IMAGECOMP_JPEG_LIBRARY_ERROR = 2,  // libjpeg gave up (bad size, no memory)
  IMAGECOMP_NOT_SMALLER = 3,
  IMAGECOMP_TEMPFILE_ERROR = 5,
  IMAGECOMP_MISSING_ARGUMENT = 0x10,
  IMAGECOMP_READBACK_FAILED = 0x1005,  // bit 0x1000: the drawing call fails
};

// What the caller asks of the compressor, built on its stack.
struct ImageCompRequest {
  uint32_t sourceFlag = 0;   // 1 when the image has a source surface
  uint8_t bitsPerPixel = 0;  // 24 for 24-bit colour, else the image's bits
  uint16_t width = 0;
  uint16_t blockRows = 0;
  uint8_t* compressionMethod = nullptr;  // the image header's
  uint8_t requestedMethod = IMAGECOMP_JPEG;
  uint8_t* colourKind = nullptr;  // the image header's
  uint32_t* blockSize = nullptr;  // raw size in, JPEG size out
  ImageModule* module = nullptr;  // its temporary file holds the JPEG
  uint8_t objectKind = 2;
  uint32_t rop3 = 0xCC;
};

// Sends the image as one JPEG block when that can be done and is smaller:
// SetCursor, SetColorSpace, BeginImage and ReadImage (the caller writes
// EndImage). 1 when the image was sent (header compression method 4) or when
// JPEG was not used (nothing written, method stays 1); 0 when the JPEG could
// not be read back or a write failed.
int CmpAndMakeImageData(XlWriter* w, ImageModule* module, ImageHdr* hdr, ImageBlockInfo* block,
                        const uint8_t* data);

// The method the block may be compressed with. 1 when it stays uncompressed
// (method 1), else 0.
int ImageComp_GetCompressMethod(const ImageCompRequest* req, const uint8_t* data, uint8_t* method);

// Compresses width x blockRows pixels of data as JPEG and, when smaller,
// reads the JPEG back over data (*blockSize, *colourKind and
// *compressionMethod updated). One of the IMAGECOMP_* results.
int32_t ImageComp_CompressByJPEG(ImageCompRequest* req, uint8_t* data);

// Installs the temporary-file destination on a compression object: the JPEG
// goes to `file` from offset 0 through a 4096-byte buffer. A failed seek or
// short write is reported to the error manager as a write error (a warning)
// and the compression goes on; the read-back then finds the bytes missing.
struct jpeg_compress_struct;
void jpeg_stdio_dest(jpeg_compress_struct* cinfo, TempFile* file);
