// Records shared by the image code: the per-job image module and the header
// built for every source image.
//
// Image data handed between the image functions are top-down rows without
// fill bytes: 3 bytes per pixel (blue, green, red) for direct images, packed
// 1-, 4- or 8-bit palette indexes for palette images.
//
// The library (`ombr_image`, static) builds on `ombr_xl`, on `ombr_output`
// for the temporary file and on libjpeg; it takes the engine's objects and
// its callers' PCL XL writer as arguments and knows no PDEV. Its headers:
// image_comp.h (compression into ReadImage blocks), image_jpeg.h (a whole
// image as one JPEG block), image_geom.h (quarter turns and resolution
// reduction), image_extract.h (source bitmap extraction), imagelink.h and
// image_module.h (the deferred image list and the per-job module).
// `tools/imagebench` measures megapixels per second of these paths on a
// page-sized photo-like and text-like image (the tests do not run it).
#pragma once

#include <cstdint>
#include <vector>

#include "tempfile.h"

// Image colour kinds.
enum : uint8_t {
  IMAGE_KIND_GREY8 = 3,       // 8-bit grey
  IMAGE_KIND_RGB24 = 4,       // 24-bit colour (blue, green, red in memory)
  IMAGE_KIND_JPEG = 5,        // JPEG data
  IMAGE_KIND_GREYINDEX = 10,  // indexed, grey palette
  IMAGE_KIND_COLORINDEX = 11  // indexed, colour palette
};

// Compression methods of an image (ImageHdr::compressionMethod and the
// answer of ImageComp_GetCompressMethod). 6 to 8 belong to an outside
// compression library that this system never loads.
enum : uint8_t {
  IMAGECOMP_NONE = 1,
  IMAGECOMP_JPEG = 4,
  IMAGECOMP_DELTAROW_MMR = 6,
  IMAGECOMP_DELTAROW_MMR2 = 7,
  IMAGECOMP_ALLA = 8,
};

// One per job.
struct ImageModule {
  TempFile tempFile;              // holds the JPEG data of the image being compressed
  uint8_t compressionPreference;  // 1 none, 4 JPEG, 7 run-length or delta-row
  // The JPEG path's working copy of an image, kept from one image to the
  // next (up to kImageScratchKeep bytes): a document with a picture on
  // every page then neither allocates nor faults in a fresh buffer per page.
  std::vector<uint8_t> jpegScratch;
};
inline constexpr uint32_t kImageScratchKeep = 32u << 20;

// Built for every source image.
struct ImageHdr {
  float x = 0, y = 0;   // destination top-left corner, device pixels
  float scale[6] = {};  // {source w / dest w, 0, 0, source h / dest h, 0, 0}
  uint16_t width = 0;   // pixel size of the image data
  uint16_t height = 0;
  uint8_t sourceFlag = 1;  // 2 from a source surface, 1 otherwise
  uint8_t colourKind = 0;  // IMAGE_KIND_*
  uint8_t paletteDepth = 0;
  uint16_t paletteCount = 0;
  uint16_t paletteBytes = 0;   // 3 an entry for a colour palette, 1 for grey
  uint8_t* palette = nullptr;  // entries of 3 bytes (blue, green, red)
  uint8_t one = 1;
  uint8_t bits = 8;  // bits per pixel of palette data; 8 for direct images
  uint8_t compressionMethod = IMAGECOMP_NONE;
  uint32_t dataSize = 0;  // bytes of the image data
  int32_t destWidth = 0;  // destination size, device pixels
  int32_t destHeight = 0;
  uint16_t reserved = 0;
};
