// Image re-encoding of the spooler side (spl_stages.h): an image the colour
// stage held until its EndImage, and the image bands collected during an
// image link, have their colours converted, are turned by 90 degrees when
// the page is rotated, compressed as the user chose with the graphics DLL's
// encoders (run-length, delta row, JPEG) and written as a new ReadImage
// group in place of the incoming one.
//
// The images come from the stream: every size is checked against the bytes
// that actually arrived, every palette index against the palette, before
// anything is read or allocated. An image that does not pass is written as
// it came.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>

#include "colorconv/colorconv.h"
#include "image_comp.h"
#include "image_geom.h"
#include "image_jpeg.h"
#include "image_module.h"
#include "settings/ddm_access.h"
#include "settings/ddm_layout.h"
#include "spl_stages.h"
#include "xl_parse.h"

namespace {

constexpr WORD kSettingColorMode = 270;
constexpr WORD kSettingCompression = 330;

constexpr uint8_t kOpReadImage = 0xB1;
constexpr uint8_t kOpEndImage = 0xB2;

constexpr uint8_t kAttrColorSpace = 3;
constexpr uint8_t kAttrPaletteData = 6;
constexpr uint8_t kAttrColorDepth = 98;
constexpr uint8_t kAttrColorMapping = 100;
constexpr uint8_t kAttrSourceHeight = 107;
constexpr uint8_t kAttrSourceWidth = 108;
constexpr uint8_t kAttrRotation = 253;

constexpr uint8_t kRopSource = 204;

// Colour kinds of the pixel data.
constexpr uint8_t kKindGray = 3;
constexpr uint8_t kKindColour = 4;
constexpr uint8_t kKindIndexGray = 10;
constexpr uint8_t kKindIndexColour = 11;

// One image or band as read from the held tokens.
struct ImageDesc {
  XLData* list = nullptr;       // the list holding it
  XLData* readImage = nullptr;  // its ReadImage operator
  uint32_t width = 0;           // of the pixel data as it came (before turning)
  uint32_t height = 0;
  uint8_t depth = 0;     // ColorDepth code
  uint8_t rotation = 0;  // private attribute 253
  XLData* data = nullptr;
  uint8_t* pixels = nullptr;
  uint64_t dataLength = 0;
  XLData* colorSpace = nullptr;  // the held ColorSpace value
  uint8_t gray = 0;
  XLData* palette = nullptr;  // the held PaletteData value, if any
  uint32_t entries = 0;       // palette entries (3 bytes for colour, 1 for grey)
  uint8_t kind = kKindColour;
};

// The re-encoded rows of one image.
struct ImgResult {
  uint32_t width = 0;
  uint32_t height = 0;
  uint8_t palette = 0;
  uint8_t colourSpace = 0;  // 1 grey, 2 colour
  uint8_t depth = 0;
  uint8_t compression = IMAGE_COMP_NONE;
  uint8_t jpeg = 0;
  uint32_t startLine = 0;
  uint32_t blockHeight = 0;
  uint64_t rawSize = 0;
  uint64_t compSize = 0;
  uint32_t padBytes = 0;
  uint32_t padRle = 0;
  uint8_t* raw = nullptr;
  uint8_t* comp = nullptr;
};

// The value in front of attribute `id`, searching back from `from` to the
// list's head (the nearest one: an image's own BeginImage).
XLData* attrBack(XLData* head, XLData* from, uint8_t id) {
  for (XLData* n = from;; n = n->prev) {
    if (n->tag == 0xF8 && n->payloadLength == 1 && n->payload[0] == id) return n != head ? n->prev : nullptr;
    if (n == head) return nullptr;
  }
}

bool readU16(const XLData* v, uint32_t* out) {
  if (!v || v->tag != 0xC1 || v->payloadLength != 2) return false;
  *out = (uint32_t)v->payload[0] | (uint32_t)v->payload[1] << 8;
  return true;
}
bool readU8(const XLData* v, uint8_t* out) {
  if (!v || v->tag != 0xC0 || v->payloadLength != 1) return false;
  *out = v->payload[0];
  return true;
}

bool readSetting(SplJob* ctx, WORD id, LONG* value) {
  WORD type = 0;
  DWORD size = 0;
  DWORD_PTR v = 0;
  if (ddm_GetValue(id, ctx->devmode, ctx->printerData, &type, &size, &v) != DDM_OK) return false;
  if (type == DDMT_STRING || type == DDMT_LOGFONT) return false;
  *value = (LONG)v;
  return true;
}

// A token of `header` bytes (tag first) and `length` value bytes.
XLData* makeToken(SplJob* ctx, const uint8_t* header, uint32_t headerLength, const uint8_t* bytes,
                  uint64_t length) {
  XLData* n = XLDataAlloc(ctx, headerLength + length);
  if (!n) return nullptr;
  std::memcpy(n->raw(), header, headerLength);
  if (length) std::memcpy(n->raw() + headerLength, bytes, (size_t)length);
  n->tag = header[0];
  if (header[0] == 0xF8 || header[0] == 0xFA || header[0] == 0xFB ||
      (header[0] >= 0xC0 && header[0] <= 0xC2)) {
    n->payloadLength = header[0] == 0xF8 ? 1 : length;
    n->payload = n->raw() + headerLength + length - n->payloadLength;
  } else {
    n->payloadLength = 0;
    n->payload = n->raw() + headerLength;
  }
  return n;
}

// Rewrites a ubyte array's element count after its payload shrank.
void shrinkArray(XLData* v, uint64_t length) {
  const uint64_t header = v->rawLength - v->payloadLength;
  const uint8_t lengthTag = v->raw()[1];
  const int bytes = lengthTag == 0xC0 ? 1 : lengthTag == 0xC1 ? 2 : 4;
  for (int i = 0; i < bytes; ++i) v->raw()[2 + i] = (uint8_t)(length >> (8 * i));
  v->rawLength = header + length;
  v->payloadLength = length;
}

uint64_t rowBytesOf(uint32_t width, uint32_t bits) { return ((uint64_t)width * bits + 7) / 8; }

// Every index of the rows lies in the palette.
bool indicesFit(const uint8_t* rows, uint32_t width, uint32_t height, uint32_t bits, uint32_t entries) {
  if (entries >= (1u << bits)) return true;
  const uint64_t rowBytes = rowBytesOf(width, bits);
  for (uint32_t y = 0; y < height; ++y) {
    const uint8_t* row = rows + rowBytes * y;
    for (uint32_t x = 0; x < width; ++x) {
      uint32_t index;
      if (bits == 8) {
        index = row[x];
      } else if (bits == 4) {
        index = (row[x / 2] >> (x % 2 ? 0 : 4)) & 0xF;
      } else {
        index = (row[x / 8] >> (7 - x % 8)) & 1;
      }
      if (index >= entries) return false;
    }
  }
  return true;
}

// The image's colour data converted by the colour-space transform of the
// parameters (white point and gamma, else the image profile).
void transform(SplJob* ctx, uint8_t* bgr, uint64_t pixels) {
  auto* cst = static_cast<const CST_Param*>(ColorConv_GetParamAddr(ctx->job.colorConv, 2));
  if (!cst) cst = static_cast<const CST_Param*>(ColorConv_GetParamAddr(ctx->job.colorConv, 3));
  if (!cst || pixels == 0 || pixels > 0xFFFFFFFFu) return;
  std::unique_ptr<uint8_t[]> out(new (std::nothrow) uint8_t[(size_t)pixels * 3]);
  if (!out) return;
  cil_CST_Conv_sBGR(cst, bgr, out.get(), (DWORD)pixels);
  std::memcpy(bgr, out.get(), (size_t)pixels * 3);
}

// The image module whose temporary file the JPEG compressor uses, made at
// the job's first JPEG.
ImageModule* jpegModule(SplJob* ctx) {
  if (!ctx->job.imageModule)
    Image_InitImageModule(&ctx->job.imageModule, &ctx->job.imageList, ctx->devmode, ctx->job.resourceModule);
  return ctx->job.imageModule;
}

void freeResult(ImgResult* r) {
  std::free(r->raw);
  std::free(r->comp);
  delete r;
}

// Bits per pixel: direct colour 24, direct grey 8, indexed 1, 4 or 8 by
// the ColorDepth code.
UINT GetBPP(uint8_t kind, uint8_t depth) {
  if (kind == kKindColour) return 24;
  if (kind == kKindGray) return 8;
  return depth == 0 ? 1 : depth == 1 ? 4 : depth == 2 ? 8 : 0;
}

INT CheckBWPalette(const BYTE* entries, DWORD count) {
  if (!entries || count == 0) return 0;
  for (DWORD i = 0; i < count; ++i) {
    const BYTE* e = entries + i * 3;
    const bool black = e[0] == 0 && e[1] == 0 && e[2] == 0;
    const bool white = e[0] == 255 && e[1] == 255 && e[2] == 255;
    if (!black && !white) return 0;
  }
  return 1;
}

INT SetBeginImage(SplJob*, ImageDesc* d, uint8_t value) {
  XLData* v = attrBack(d->list, d->readImage, kAttrColorMapping);
  if (!v || v->tag != 0xC0 || v->payloadLength != 1) return 0;
  v->payload[0] = value;
  return 1;
}

INT SetColorSpaceGray(SplJob*, ImageDesc* d) {
  d->gray = 1;
  if (!d->colorSpace || d->colorSpace->tag != 0xC0 || d->colorSpace->payloadLength != 1) return 0;
  d->colorSpace->payload[0] = 1;
  return 1;
}

// Reads the image whose ReadImage operator is `readImage` (the list's head
// bounds the search). 1 when every part is there with its expected tag.
INT GetListValue(SplJob*, XLData* list, XLData* readImage, ImageDesc* d) {
  if (!list || !readImage) return 0;
  d->list = list;
  d->readImage = readImage;
  if (!readU16(attrBack(list, readImage, kAttrSourceWidth), &d->width)) return 0;
  if (!readU16(attrBack(list, readImage, kAttrSourceHeight), &d->height)) return 0;
  if (!readU8(attrBack(list, readImage, kAttrColorDepth), &d->depth)) return 0;
  if (!readU8(attrBack(list, readImage, kAttrRotation), &d->rotation)) return 0;
  XLData* data = readImage->next;
  if (data == list || !IsEmbedData(data)) return 0;
  d->data = data;
  d->pixels = data->payload;
  d->dataLength = data->payloadLength;
  return 1;
}

// The whole description: sizes (swapped for a turned page), colour space,
// palette and colour kind, checked against the bytes that arrived. 1 when
// the image can be re-encoded.
INT describe(SplJob* ctx, XLData* list, XLData* readImage, ImageDesc* d) {
  if (!GetListValue(ctx, list, readImage, d)) return 0;
  // A turned page announces the turned sizes; the pixels come unturned.
  if (d->rotation) std::swap(d->width, d->height);
  d->colorSpace = attrBack(list, readImage, kAttrColorSpace);
  uint8_t space = 0;
  if (!readU8(d->colorSpace, &space)) return 0;
  d->gray = space == 1;
  XLData* palette = attrBack(list, readImage, kAttrPaletteData);
  if (palette) {
    if (palette->tag != 0xC8 || palette->payloadLength == 0) return 0;
    const uint64_t entries = d->gray ? palette->payloadLength : palette->payloadLength / 3;
    if ((!d->gray && palette->payloadLength % 3) || entries > 256) return 0;
    d->palette = palette;
    d->entries = (uint32_t)entries;
    d->kind = d->gray ? kKindIndexGray : kKindIndexColour;
  } else {
    d->kind = d->gray ? kKindGray : kKindColour;
  }
  const UINT bits = GetBPP(d->kind, d->depth);
  // Direct pixels of fewer than 8 bits a component are not re-encoded.
  if (!bits || (!d->palette && d->depth != 2) || d->width == 0 || d->height == 0) return 0;
  const uint64_t rowBytes = rowBytesOf(d->width, bits);
  if (rowBytes * d->height > d->dataLength) return 0;
  if (d->palette && !indicesFit(d->pixels, d->width, d->height, bits, d->entries)) return 0;
  return 1;
}

void Image_ColorConvert(SplJob* ctx, ImageDesc* d) {
  const bool colour = d->kind == kKindColour || d->kind == kKindIndexColour;
  if (!colour) return;
  uint8_t* bytes = d->palette ? d->palette->payload : d->pixels;
  const uint64_t count = d->palette ? d->entries : (uint64_t)d->width * d->height;
  // 1. The image engine converts the bands of an accepted link.
  if (ctx->linkActive && !d->palette) {
    ctx->linkActive = 0;
    const DWORD handle = (DWORD)(uintptr_t)ColorConv_GetParamAddr(ctx->job.colorConv, 4);
    auto convert = (PFN_ZIV_ColorConvert32)ColorConv_GetParamAddr(ctx->job.colorConv, 11);
    if (handle && convert) {
      std::unique_ptr<uint8_t[]> out(new (std::nothrow) uint8_t[(size_t)count * 3]);
      if (!out) return;
      if ((WORD)convert(handle, bytes, out.get(), (LONG)d->width, (LONG)d->height) != 0) return;
      ctx->linkActive = 1;
      std::memcpy(bytes, out.get(), (size_t)count * 3);
    }
  }
  // 2. The picture adjustments for images.
  if (auto* adjust = static_cast<const LCC_Param*>(ColorConv_GetParamAddr(ctx->job.colorConv, 1)))
    cil_LCC_Conv_sBGR(adjust, bytes, bytes, (DWORD)count);
  // 3. Grey for monochrome jobs; a black-and-white palette drawn with a
  // raster operation other than a plain copy goes grey as well.
  LONG mode = 0;
  if (!readSetting(ctx, kSettingColorMode, &mode)) return;
  if (d->kind == kKindIndexColour) {
    if (mode == 1 || (ctx->ccRop != kRopSource && CheckBWPalette(bytes, d->entries))) {
      ColorToBlanceGray(bytes, bytes, d->entries, 1);
      shrinkArray(d->palette, d->entries);
      d->kind = kKindIndexGray;
      SetColorSpaceGray(ctx, d);
    }
  } else if (mode == 1) {
    ColorToBlanceGray(bytes, bytes, d->width, d->height);
    d->dataLength = (uint64_t)d->width * d->height;
    d->kind = kKindGray;
    SetColorSpaceGray(ctx, d);
  }
}

// JPEG of the image's pixels when the compressor takes them and the result
// is smaller; fills the result. 1 made, 0 not made (the caller goes on with
// rows), -1 the JPEG bytes could not be read back.
int jpegOf(SplJob* ctx, ImageDesc* d, ImgResult* r, const uint8_t* pixels, UINT bits) {
  const uint64_t rawSize = rowBytesOf(r->width, bits) * r->height;
  if (rawSize > 0xFFFFFFFFu || r->width > 0xFFFF || r->height > 0xFFFF) return 0;
  uint8_t kind = d->kind;
  uint8_t method = IMAGECOMP_NONE;
  uint32_t blockSize = (uint32_t)rawSize;
  ImageCompRequest req;
  req.sourceFlag = 1;
  req.bitsPerPixel = (uint8_t)bits;
  req.width = (uint16_t)r->width;
  req.blockRows = (uint16_t)r->height;
  req.compressionMethod = &method;
  req.requestedMethod = IMAGECOMP_JPEG;
  req.colourKind = &kind;
  req.blockSize = &blockSize;
  req.objectKind = COLORCONV_OBJ_IMAGE;
  // Only a plain copy may be lossy: an image drawn with another raster
  // operation (a mask, a picture painted over one) combines its exact
  // values with the page, so it keeps them, as on the 2000/XP path.
  req.rop3 = ctx->ccRop;
  uint8_t answer = IMAGECOMP_NONE;
  if (ImageComp_GetCompressMethod(&req, pixels, &answer) != 0 || answer != IMAGECOMP_JPEG) return 0;
  req.module = jpegModule(ctx);
  if (!req.module) return 0;
  auto* copy = static_cast<uint8_t*>(std::malloc((size_t)rawSize));
  if (!copy) return 0;
  std::memcpy(copy, pixels, (size_t)rawSize);
  // 8-bit grey indexes go as the grey levels they stand for.
  if (d->kind == kKindIndexGray) {
    uint8_t levels[256] = {};
    std::memcpy(levels, d->palette->payload, d->entries);
    for (uint64_t i = 0; i < rawSize; ++i) copy[i] = levels[copy[i]];
  }
  const int32_t rc = ImageComp_CompressByJPEG(&req, copy);
  if (rc != IMAGECOMP_OK) {
    std::free(copy);
    return (rc & 0x1000) ? -1 : 0;
  }
  r->jpeg = 1;
  r->palette = 0;
  SetBeginImage(ctx, d, 0);
  r->raw = copy;
  r->rawSize = blockSize;
  r->blockHeight = r->height;
  return 1;
}

ImgResult* Image_RotComp(SplJob* ctx, ImageDesc* d, uint8_t rotation) {
  LONG setting = 0;
  if (!readSetting(ctx, kSettingCompression, &setting)) return nullptr;
  const UINT bits = GetBPP(d->kind, d->depth);
  if (!bits) return nullptr;
  auto* r = new (std::nothrow) ImgResult;
  if (!r) return nullptr;
  r->width = d->width;
  r->height = d->height;
  r->blockHeight = d->height;
  r->palette = d->palette ? 1 : 0;
  r->colourSpace = d->gray ? 1 : 2;
  r->depth = d->depth;
  uint8_t* pixels = d->pixels;
  // 2. A turned page: the pixels turned clockwise. An image that cannot be
  // turned would not fit the sizes its BeginImage announced: it stays as it
  // came.
  if (rotation) {
    uint8_t* turned = nullptr;
    if (imgrot_ImageRotation(static_cast<ImgrotHandle*>(ctx->job.imageRotation), d->width, d->height,
                             (uint32_t)rowBytesOf(d->width, bits), bits, pixels, 1, &turned) != 0) {
      freeResult(r);
      return nullptr;
    }
    std::swap(r->width, r->height);
    r->blockHeight = r->height;
    pixels = turned;
  }
  // 3. The compression the user chose.
  if (setting == 2) {
    const int made = jpegOf(ctx, d, r, pixels, bits);
    if (made == 1) return r;
    if (made < 0) {
      freeResult(r);
      return nullptr;
    }
  } else if (setting == 1) {
    r->compression = d->gray ? IMAGE_COMP_RLE : IMAGE_COMP_DELTAROW;
  }
  // 5. Rows: colour in red, green, blue, padded to 4 bytes, compressed.
  if (d->kind == kKindIndexColour) BGRtoRGB(d->palette->payload, d->entries, 1);
  if (d->kind == kKindColour) BGRtoRGB(pixels, r->width, r->height);
  const uint64_t rowBytes = rowBytesOf(r->width, bits);
  r->padBytes = rowBytes % 4 ? (uint32_t)(4 - rowBytes % 4) : 0;
  const uint64_t stride = rowBytes + r->padBytes;
  const uint8_t zeros[4] = {};
  r->padRle = r->padBytes ? RLECompress(nullptr, zeros, r->padBytes) : 0;
  r->rawSize = stride * r->height;
  if (r->rawSize > XL_TOKEN_MAX_BYTES) {
    freeResult(r);
    return nullptr;
  }
  r->raw = static_cast<uint8_t*>(std::malloc((size_t)r->rawSize));
  if (!r->raw) {
    freeResult(r);
    return nullptr;
  }
  // RLE answers 16-bit lengths: longer rows stay uncompressed.
  uint64_t rowBound = 0;
  if (r->compression == IMAGE_COMP_RLE) {
    rowBound = image_rleBound((size_t)stride);
    if (rowBound > 0xFFFF) r->compression = IMAGE_COMP_NONE;
  } else if (r->compression == IMAGE_COMP_DELTAROW) {
    rowBound = image_deltaRowBound((size_t)stride);
  }
  // Delta row starts from a zero seed row, then each row's seed is the
  // padded row before it.
  uint8_t* zeroSeed = nullptr;
  if (r->compression != IMAGE_COMP_NONE) {
    r->comp = static_cast<uint8_t*>(std::malloc((size_t)(rowBound * r->height)));
    if (r->compression == IMAGE_COMP_DELTAROW)
      zeroSeed = static_cast<uint8_t*>(std::calloc(1, (size_t)stride));
    if (!r->comp || (r->compression == IMAGE_COMP_DELTAROW && !zeroSeed)) {
      std::free(r->comp);
      r->comp = nullptr;
      r->compression = IMAGE_COMP_NONE;
    }
  }
  const uint8_t* seed = zeroSeed;
  for (uint32_t y = 0; y < r->height; ++y) {
    uint8_t* row = r->raw + stride * y;
    std::memcpy(row, pixels + rowBytes * y, (size_t)rowBytes);
    std::memset(row + rowBytes, 0, r->padBytes);
    if (r->compression == IMAGE_COMP_RLE) {
      r->compSize += RLECompress(r->comp + r->compSize, row, (uint32_t)stride);
    } else if (r->compression == IMAGE_COMP_DELTAROW) {
      r->compSize += DeltaRowCompress(r->comp + r->compSize, row, seed, (uint32_t)stride);
      seed = row;  // the previous padded row
    }
  }
  std::free(zeroSeed);
  return r;
}

// The tokens of one ReadImage group, in front of `before` (at the list's
// end when `before` is its head). 1 or 0 (the OK flag is cleared when a
// token cannot be had).
INT SetReadImage(SplJob* ctx, XLData* before, uint32_t startLine, uint32_t blockHeight, uint8_t compressMode,
                 uint8_t padMultiple, uint64_t length, const uint8_t* bytes) {
  const uint8_t sl[] = {0xC1, (uint8_t)startLine, (uint8_t)(startLine >> 8)};
  const uint8_t bh[] = {0xC1, (uint8_t)blockHeight, (uint8_t)(blockHeight >> 8)};
  const uint8_t cm[] = {0xC0, compressMode};
  const uint8_t pm[] = {0xC0, padMultiple};
  const uint8_t a109[] = {0xF8, 109}, a99[] = {0xF8, 99}, a101[] = {0xF8, 101}, a110[] = {0xF8, 110};
  const uint8_t op[] = {kOpReadImage};
  uint8_t embed[5];
  uint32_t embedHeader = 0;
  if (length <= 255) {
    embed[0] = 0xFB;
    embed[1] = (uint8_t)length;
    embedHeader = 2;
  } else {
    embed[0] = 0xFA;
    for (int i = 0; i < 4; ++i) embed[1 + i] = (uint8_t)(length >> (8 * i));
    embedHeader = 5;
  }
  struct Piece {
    const uint8_t* header;
    uint32_t headerLength;
    const uint8_t* bytes;
    uint64_t length;
  };
  const Piece pieces[] = {{sl, 3, nullptr, 0}, {a109, 2, nullptr, 0},
                          {bh, 3, nullptr, 0}, {a99, 2, nullptr, 0},
                          {cm, 2, nullptr, 0}, {a101, 2, nullptr, 0},
                          {pm, 2, nullptr, 0}, {a110, 2, nullptr, 0},
                          {op, 1, nullptr, 0}, {embed, embedHeader, bytes, length}};
  for (const Piece& p : pieces) {
    XLData* n = makeToken(ctx, p.header, p.headerLength, p.bytes, p.length);
    if (!n) {
      splJob_fail(ctx);
      return 0;
    }
    XLListAddTail(before, n);
  }
  return 1;
}

// Picks what the image's new ReadImage carries.
INT OutputReadImage(SplJob* ctx, XLData* before, ImgResult* r) {
  if (r->jpeg) return SetReadImage(ctx, before, 0, r->blockHeight, 2, 3, r->rawSize, r->raw);
  if (r->startLine == 0 && r->compression != IMAGE_COMP_NONE && r->compSize >= r->rawSize)
    r->compression = IMAGE_COMP_NONE;
  if (r->compression == IMAGE_COMP_DELTAROW)
    return SetReadImage(ctx, before, r->startLine, r->blockHeight, 3, 4, r->compSize, r->comp);
  if (r->compression == IMAGE_COMP_RLE)
    return SetReadImage(ctx, before, r->startLine, r->blockHeight, 1, 4, r->compSize, r->comp);
  return SetReadImage(ctx, before, r->startLine, r->blockHeight, 0, 4, r->rawSize, r->raw);
}

// Removes the incoming ReadImage, its attributes and values and its data.
void DeleteReadImage(SplJob* ctx, XLData** list, XLData* readImage) {
  XLData* data = readImage->next;
  if (data != *list && IsEmbedData(data)) {
    XLDataFree(ctx, data);
  }
  XLData* n = readImage->prev;
  while (n != readImage && n != *list && (IsAttribute(n) || IsDataType(n))) {
    XLData* prev = n->prev;
    XLDataFree(ctx, n);
    n = prev;
  }
  if (n == *list && n != readImage && (IsAttribute(n) || IsDataType(n))) {
    *list = n->next;
    XLDataFree(ctx, n);
  }
  if (readImage == *list) *list = XLListIsAlone(readImage) ? nullptr : readImage->next;
  XLDataFree(ctx, readImage);
}

// Re-encodes the image of `readImage` and writes its new group in front of
// `before` (the list's head: at its end). 1 done, 0 left as it came.
INT reencode(SplJob* ctx, XLData** list, XLData* readImage, XLData* before, ImageDesc* d) {
  ImgResult* r = Image_RotComp(ctx, d, d->rotation);
  if (!r) return 0;
  const INT ok = OutputReadImage(ctx, before, r);
  freeResult(r);
  if (!ok) return 0;
  DeleteReadImage(ctx, list, readImage);
  return 1;
}

// The image's colours judged (24-bit direct or indexed colour); grey data
// are not judged.
bool judge(SplJob* ctx, ImageDesc* d) {
  if (d->kind == kKindColour)
    return ColorJudge_JudgeObjectColorOnJob(ctx->job.colorJudge, &ctx->job.pageCtrl.fewColor, &ctx->job,
                                            d->pixels, (LONG)d->width, (LONG)d->height, nullptr, 0,
                                            COLORCONV_KIND_BGR24, 24, 0) == 0;
  if (d->kind == kKindIndexColour)
    return ColorJudge_JudgeObjectColorOnJob(ctx->job.colorJudge, &ctx->job.pageCtrl.fewColor, &ctx->job,
                                            d->pixels, (LONG)d->width, (LONG)d->height, d->palette->payload,
                                            d->entries, COLORCONV_KIND_INDEX, GetBPP(d->kind, d->depth),
                                            0) == 0;
  return false;
}

// Re-encodes every band of a collected image link in place: each band's new
// ReadImage goes in front of its EndImage. 1 when every band was done.
INT reencodeBands(SplJob* ctx, XLData** list) {
  if (!*list) return 1;
  XLData* pos = *list;
  for (;;) {
    XLData* readImage = nullptr;
    XLData* endImage = nullptr;
    for (XLData* n = pos;;) {
      if (!readImage && n->tag == kOpReadImage) readImage = n;
      if (readImage && n->tag == kOpEndImage) {
        endImage = n;
        break;
      }
      n = n->next;
      if (n == *list) break;
    }
    if (!readImage) return 1;
    if (!endImage) return 0;
    ImageDesc d;
    if (!describe(ctx, *list, readImage, &d)) return 0;
    judge(ctx, &d);
    Image_ColorConvert(ctx, &d);
    if (!reencode(ctx, list, readImage, endImage, &d)) return 0;
    pos = endImage->next;
    if (pos == *list) return 1;
  }
}

}  // namespace

INT OutputZIVSpool(SplJob* ctx, XLOperator*) {
  if (!ctx) return 0;
  return reencodeBands(ctx, &ctx->linkList);
}

INT OutputImageData(SplJob* ctx, XLOperator* rec) {
  if (!ctx || !rec || !ctx->ccPending) return 0;
  XLData* readImage = SearchTag(ctx->ccPending, kOpReadImage);
  ImageDesc d;
  if (!readImage || !describe(ctx, ctx->ccPending, readImage, &d)) return 0;
  // An image link open: a direct-colour image joins it while the engine
  // takes it; when the engine declines, what was collected goes out now,
  // ahead of this image, without the engine's conversion.
  if (ctx->imageLink && !d.palette) {
    if (ctx->linkActive) {
      ctx->linkActive = 0;
      const DWORD handle = (DWORD)(uintptr_t)ColorConv_GetParamAddr(ctx->job.colorConv, 4);
      auto learn = (PFN_ZIV_CreateParam32)ColorConv_GetParamAddr(ctx->job.colorConv, 8);
      if (handle && learn && (WORD)learn(handle, d.pixels, (LONG)d.width, (LONG)d.height) == 0)
        ctx->linkActive = 1;
    }
    if (ctx->linkActive) {
      ctx->ccPending = XLListAddTailList(ctx->ccPending, rec->list);
      rec->list = nullptr;
      ctx->linkList = XLListAddTailList(ctx->linkList, ctx->ccPending);
      ctx->ccPending = nullptr;
      return 1;
    }
    if (!reencodeBands(ctx, &ctx->linkList)) return 0;
    XLOperator collected{ctx->linkList, 0x6B, 0xB2};
    ctx->linkList = nullptr;
    ctx->imageLink = 0;
    if (IsNewXLCGSAttr(ctx, &collected))
      OutputOperator(ctx, collected.list);
    else
      FreeOperator(ctx, collected.list);
  }
  if (judge(ctx, &d)) {
    transform(ctx, d.palette ? d.palette->payload : d.pixels,
              d.palette ? d.entries : (uint64_t)d.width * d.height);
    Image_ColorConvert(ctx, &d);
  }
  XLData* list = ctx->ccPending;
  reencode(ctx, &list, readImage, list, &d);
  ctx->ccPending = list;
  return 0;
}
