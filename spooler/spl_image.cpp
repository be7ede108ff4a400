// Re-encoding of the image bands collected during an image link: each band's
// pixels are turned grey when the job prints in monochrome, their rows padded
// to four bytes and compressed as the user chose (run-length for grey,
// delta row for colour) with the encoders of the graphics DLL's image code,
// and written as a new ReadImage group in place of the incoming one.
//
// The bands come from the stream: every size is checked against the bytes
// that actually arrived before anything is read or allocated.
#include <cstdlib>
#include <cstring>

#include "colorconv/colorconv.h"
#include "image_comp.h"
#include "settings/ddm_access.h"
#include "settings/ddm_layout.h"
#include "spl_stages.h"
#include "xl_parse.h"

namespace {

constexpr WORD kSettingColorMode = 270;
constexpr WORD kSettingCompression = 330;

constexpr uint8_t kOpReadImage = 0xB1;
constexpr uint8_t kOpEndImage = 0xB2;

// One band as read from the held tokens.
struct ImageDesc {
  uint32_t width = 0;
  uint32_t height = 0;
  uint8_t depth = 0;     // ColorDepth code
  uint8_t rotation = 0;  // private attribute 253
  XLData* data = nullptr;
  uint8_t* pixels = nullptr;
  uint64_t dataLength = 0;
  XLData* colorSpace = nullptr;  // the held ColorSpace value, if any
  uint8_t gray = 0;
  uint8_t kind = 4;  // 4 direct colour, 3 direct grey
};

// The re-encoded rows of one band.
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
// list's head (the nearest one: a band's own BeginImage).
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

}  // namespace

// Reads the band whose ReadImage operator is `readImage` (the list's head
// bounds the search). 1 when every part is there with its expected tag.
INT GetListValue(SplJob*, XLData* list, XLData* readImage, ImageDesc* d) {
  if (!list || !readImage) return 0;
  if (!readU16(attrBack(list, readImage, 108), &d->width)) return 0;
  if (!readU16(attrBack(list, readImage, 107), &d->height)) return 0;
  if (!readU8(attrBack(list, readImage, 98), &d->depth)) return 0;
  if (!readU8(attrBack(list, readImage, 253), &d->rotation)) return 0;
  XLData* data = readImage->next;
  if (data == list || !IsEmbedData(data)) return 0;
  d->data = data;
  d->pixels = data->payload;
  d->dataLength = data->payloadLength;
  d->colorSpace = attrBack(list, readImage, 3);
  d->gray = d->colorSpace && d->colorSpace->tag == 0xC0 && d->colorSpace->payloadLength == 1 &&
            d->colorSpace->payload[0] == 1;
  d->kind = d->gray ? 3 : 4;
  return 1;
}

// Colour mode 1 (monochrome): direct colour pixels become grey bytes and the
// held colour space grey.
void Image_ColorConvert(SplJob* ctx, ImageDesc* d) {
  LONG mode = 0;
  if (d->kind != 4 || !readSetting(ctx, kSettingColorMode, &mode) || mode != 1) return;
  if ((uint64_t)d->width * d->height * 3 > d->dataLength) return;
  ColorToBlanceGray(d->pixels, d->pixels, d->width, d->height);
  d->dataLength = (uint64_t)d->width * d->height;
  d->kind = 3;
  d->gray = 1;
  if (d->colorSpace && d->colorSpace->tag == 0xC0 && d->colorSpace->payloadLength == 1)
    d->colorSpace->payload[0] = 1;
}

static void freeResult(ImgResult* r) {
  std::free(r->raw);
  std::free(r->comp);
  delete r;
}

// Pads and compresses the band's rows. Null when the compression setting
// cannot be read or the pixels are fewer than the sizes announce.
ImgResult* Image_RotComp(SplJob* ctx, ImageDesc* d) {
  LONG setting = 0;
  if (!readSetting(ctx, kSettingCompression, &setting)) return nullptr;
  const uint32_t bpp = d->kind == 4 ? 24 : 8;
  const uint64_t rowBytes = ((uint64_t)d->width * bpp + 7) / 8;
  if (d->width == 0 || d->height == 0 || rowBytes * d->height > d->dataLength) return nullptr;
  auto* r = new (std::nothrow) ImgResult;
  if (!r) return nullptr;
  r->width = d->width;
  r->height = d->height;
  r->blockHeight = d->height;
  r->colourSpace = d->gray ? 1 : 2;
  r->depth = d->depth;
  if (setting == 1) r->compression = d->gray ? IMAGE_COMP_RLE : IMAGE_COMP_DELTAROW;
  if (bpp == 24) BGRtoRGB(d->pixels, d->width, d->height);
  r->padBytes = rowBytes % 4 ? (uint32_t)(4 - rowBytes % 4) : 0;
  const uint64_t stride = rowBytes + r->padBytes;
  const uint8_t zeros[4] = {};
  r->padRle = r->padBytes ? RLECompress(nullptr, zeros, r->padBytes) : 0;
  r->rawSize = stride * d->height;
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
    r->comp = static_cast<uint8_t*>(std::malloc((size_t)(rowBound * d->height)));
    if (r->compression == IMAGE_COMP_DELTAROW)
      zeroSeed = static_cast<uint8_t*>(std::calloc(1, (size_t)stride));
    if (!r->comp || (r->compression == IMAGE_COMP_DELTAROW && !zeroSeed)) {
      std::free(r->comp);
      r->comp = nullptr;
      r->compression = IMAGE_COMP_NONE;
    }
  }
  const uint8_t* seed = zeroSeed;
  for (uint32_t y = 0; y < d->height; ++y) {
    uint8_t* row = r->raw + stride * y;
    std::memcpy(row, d->pixels + rowBytes * y, (size_t)rowBytes);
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

// The tokens of one ReadImage group, in front of `before`. 1 or 0 (the OK
// flag is cleared when a token cannot be had).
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

// Picks what the band's new ReadImage carries.
INT OutputReadImage(SplJob* ctx, XLData* before, ImgResult* r) {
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
  if (readImage == *list) *list = XLListIsAlone(readImage) ? nullptr : readImage->next;
  XLDataFree(ctx, readImage);
}

INT OutputZIVSpool(SplJob* ctx, XLOperator*) {
  if (!ctx) return 0;
  XLData*& list = ctx->linkList;
  if (!list) return 1;
  XLData* pos = list;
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
      if (n == list) break;
    }
    if (!readImage) return 1;
    if (!endImage) return 0;
    ImageDesc d;
    if (!GetListValue(ctx, list, readImage, &d)) return 0;
    Image_ColorConvert(ctx, &d);
    ImgResult* r = Image_RotComp(ctx, &d);
    if (!r) return 0;
    const INT ok = OutputReadImage(ctx, endImage, r);
    freeResult(r);
    if (!ok) return 0;
    DeleteReadImage(ctx, &list, readImage);
    pos = endImage->next;
    if (pos == list) return 1;
  }
}
