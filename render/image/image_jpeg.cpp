// JPEG compression of a whole image through the image module's temporary file.
#include "image_jpeg.h"

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>

#include "xl_ops.h"

// jpeglib.h needs size_t and FILE declared first.
#include <jerror.h>
#include <jpeglib.h>

namespace {

constexpr size_t kJpegBufferBytes = 4096;
constexpr int kJpegQuality = 83;
constexpr uint32_t kMinCompressBytes = 1024;
constexpr int32_t kModeJpeg = 2;
constexpr int32_t kJpegPadMultiple = 3;

struct TempFileJpegDestination {
  jpeg_destination_mgr pub;  // next byte, free count, the three callbacks
  uint32_t byteCount;        // bytes handed to the file so far
  TempFile* file;
  LONG fileOffset;  // where the next write goes
  JOCTET* buffer;
};

struct JpegErrorManager {
  jpeg_error_mgr pub;
  std::jmp_buf exit;
};

// A write that fails is a warning: the byte count still grows, so the
// read-back finds the JPEG incomplete.
void writeAt(j_compress_ptr cinfo, TempFileJpegDestination* d, size_t count) {
  bool ok = tempFile_seekSet(d->file, d->fileOffset) == d->fileOffset;
  if (ok && count)
    ok = tempFile_write(d->file, d->buffer, static_cast<DWORD>(count)) == static_cast<LONG>(count);
  if (!ok) WARNMS(cinfo, JERR_FILE_WRITE);
  d->fileOffset += static_cast<LONG>(count);
  d->byteCount += static_cast<uint32_t>(count);
}

void init_destination(j_compress_ptr cinfo) {
  auto* d = reinterpret_cast<TempFileJpegDestination*>(cinfo->dest);
  d->buffer = static_cast<JOCTET*>(
      (*cinfo->mem->alloc_small)(reinterpret_cast<j_common_ptr>(cinfo), JPOOL_IMAGE, kJpegBufferBytes));
  d->byteCount = 0;
  d->pub.next_output_byte = d->buffer;
  d->pub.free_in_buffer = kJpegBufferBytes;
}

boolean empty_output_buffer(j_compress_ptr cinfo) {
  auto* d = reinterpret_cast<TempFileJpegDestination*>(cinfo->dest);
  writeAt(cinfo, d, kJpegBufferBytes);
  d->pub.next_output_byte = d->buffer;
  d->pub.free_in_buffer = kJpegBufferBytes;
  return TRUE;
}

void term_destination(j_compress_ptr cinfo) {
  auto* d = reinterpret_cast<TempFileJpegDestination*>(cinfo->dest);
  const size_t pending = kJpegBufferBytes - d->pub.free_in_buffer;
  if (pending) writeAt(cinfo, d, pending);
}

// The library does not expect its fatal-error handler to return: leave the
// compression through the jump set by the caller.
[[noreturn]] void error_exit(j_common_ptr cinfo) {
  (*cinfo->err->output_message)(cinfo);
  std::longjmp(reinterpret_cast<JpegErrorManager*>(cinfo->err)->exit, 1);
}

void output_message(j_common_ptr cinfo) {
  char text[JMSG_LENGTH_MAX];
  (*cinfo->err->format_message)(cinfo, text);
  std::fprintf(stderr, "%s\n", text);
}

// The compression itself. Nothing here may need a destructor: the library's
// fatal errors leave through longjmp. Answers the JPEG size in *jpegBytes.
int32_t compressToFile(const ImageCompRequest* req, const uint8_t* data, TempFile* file,
                       uint32_t* jpegBytes) {
  jpeg_compress_struct cinfo;
  JpegErrorManager err;
  std::memset(&cinfo, 0, sizeof cinfo);
  cinfo.err = jpeg_std_error(&err.pub);
  err.pub.error_exit = error_exit;
  err.pub.output_message = output_message;
  if (setjmp(err.exit)) {
    jpeg_destroy_compress(&cinfo);
    return IMAGECOMP_JPEG_LIBRARY_ERROR;
  }
  jpeg_create_compress(&cinfo);
  jpeg_stdio_dest(&cinfo, file);
  const bool colour = *req->colourKind == IMAGE_KIND_RGB24;
  const int components = colour ? 3 : 1;
  cinfo.image_width = req->width;
  cinfo.image_height = req->blockRows;
  cinfo.input_components = components;
  cinfo.in_color_space = colour ? JCS_EXT_BGR : JCS_GRAYSCALE;
  jpeg_set_defaults(&cinfo);
  cinfo.dct_method = JDCT_IFAST;
  cinfo.optimize_coding = FALSE;
  jpeg_set_quality(&cinfo, kJpegQuality, TRUE);
  jpeg_start_compress(&cinfo, TRUE);
  const size_t stride = static_cast<size_t>(req->width) * components;
  while (cinfo.next_scanline < cinfo.image_height) {
    JSAMPROW row = const_cast<JSAMPROW>(data + cinfo.next_scanline * stride);
    jpeg_write_scanlines(&cinfo, &row, 1);
  }
  jpeg_finish_compress(&cinfo);
  *jpegBytes = reinterpret_cast<TempFileJpegDestination*>(cinfo.dest)->byteCount;
  jpeg_destroy_compress(&cinfo);
  return IMAGECOMP_OK;
}

bool jpegAdaptive(uint8_t kind, uint8_t bits) {
  return (kind == IMAGE_KIND_RGB24 && bits == 24) || (kind == IMAGE_KIND_GREY8 && bits == 8) ||
         (kind == IMAGE_KIND_GREYINDEX && bits == 8);
}

bool allaAdaptive(uint8_t kind, uint8_t bits) {
  return jpegAdaptive(kind, bits) || (kind == IMAGE_KIND_COLORINDEX && bits == 8);
}

bool deltaRowMmrAdaptive(uint8_t kind, uint8_t bits) {
  return (kind == IMAGE_KIND_COLORINDEX || kind == IMAGE_KIND_GREYINDEX) && bits == 1;
}

}  // namespace

void jpeg_stdio_dest(jpeg_compress_struct* cinfo, TempFile* file) {
  if (!cinfo->dest)
    cinfo->dest = static_cast<jpeg_destination_mgr*>((*cinfo->mem->alloc_small)(
        reinterpret_cast<j_common_ptr>(cinfo), JPOOL_PERMANENT, sizeof(TempFileJpegDestination)));
  auto* d = reinterpret_cast<TempFileJpegDestination*>(cinfo->dest);
  d->pub.init_destination = init_destination;
  d->pub.empty_output_buffer = empty_output_buffer;
  d->pub.term_destination = term_destination;
  d->byteCount = 0;
  d->file = file;
  d->fileOffset = 0;
  d->buffer = nullptr;
}

int ImageComp_GetCompressMethod(const ImageCompRequest* req, const uint8_t* data, uint8_t* method) {
  if (!method) return 1;
  *method = IMAGECOMP_NONE;
  if (!req || !data || !req->colourKind || !req->blockSize) return 1;
  const uint8_t want = req->requestedMethod;
  if (req->sourceFlag != 1 || (want != 4 && want != 6 && want != 7 && want != 8) ||
      *req->blockSize < kMinCompressBytes)
    return 1;
  const uint8_t kind = *req->colourKind;
  const uint8_t bits = req->bitsPerPixel;
  if (want == IMAGECOMP_ALLA && allaAdaptive(kind, bits)) {
    *method = IMAGECOMP_ALLA;
  } else if (want == IMAGECOMP_JPEG && jpegAdaptive(kind, bits) && req->objectKind == 2 &&
             req->rop3 == 0xCC) {
    *method = IMAGECOMP_JPEG;
  } else if (want == IMAGECOMP_JPEG && allaAdaptive(kind, bits)) {
    *method = IMAGECOMP_ALLA;
  } else if (want != IMAGECOMP_DELTAROW_MMR && deltaRowMmrAdaptive(kind, bits)) {
    *method = IMAGECOMP_DELTAROW_MMR2;
  } else if (want == IMAGECOMP_DELTAROW_MMR && deltaRowMmrAdaptive(kind, bits)) {
    *method = IMAGECOMP_DELTAROW_MMR;
  }
  return *method == IMAGECOMP_NONE ? 1 : 0;
}

int32_t ImageComp_CompressByJPEG(ImageCompRequest* req, uint8_t* data) {
  if (!req || !req->module || !req->compressionMethod || !req->blockSize || !data || !req->colourKind)
    return IMAGECOMP_MISSING_ARGUMENT;
  TempFile* file = &req->module->tempFile;
  const bool open = file->hFile != INVALID_HANDLE_VALUE && file->hFile != nullptr;
  if (!open && tempFile_open(file) != 0) return IMAGECOMP_TEMPFILE_ERROR;
  const uint64_t need =
      static_cast<uint64_t>(req->width) * req->blockRows * (*req->colourKind == IMAGE_KIND_RGB24 ? 3 : 1);
  if (need > *req->blockSize) return IMAGECOMP_MISSING_ARGUMENT;
  uint32_t jpegBytes = 0;
  const int32_t rc = compressToFile(req, data, file, &jpegBytes);
  if (rc != IMAGECOMP_OK) return rc;
  if (jpegBytes >= *req->blockSize) return IMAGECOMP_NOT_SMALLER;
  if (tempFile_seekSet(file, 0) != 0) return IMAGECOMP_TEMPFILE_ERROR;
  if (tempFile_read(file, data, jpegBytes) != static_cast<LONG>(jpegBytes)) return IMAGECOMP_READBACK_FAILED;
  *req->blockSize = jpegBytes;
  *req->colourKind = IMAGE_KIND_JPEG;
  *req->compressionMethod = IMAGECOMP_JPEG;
  return IMAGECOMP_OK;
}

int CmpAndMakeImageData(XlWriter* w, ImageModule* module, ImageHdr* hdr, ImageBlockInfo* block,
                        const uint8_t* data) {
  if (!w || !module || !hdr || !block || !data) return 1;
  try {
    // 1. The whole image as one block of unpadded rows.
    const uint8_t kind = hdr->colourKind;
    const uint8_t bits = kind == IMAGE_KIND_RGB24 ? 24 : hdr->bits;
    const uint64_t rowBytes = (static_cast<uint64_t>(bits) * hdr->width + 7) / 8;
    const uint64_t total = rowBytes * hdr->height;
    // The header's size must cover every row, or the copy would read past
    // the caller's data.
    if (total == 0 || total > hdr->dataSize) return 1;
    block->padBytes = 0;
    block->rowStride = static_cast<uint32_t>(rowBytes);
    block->startLine = 0;
    block->blockRows = hdr->height;
    block->rawBlockBytes = static_cast<uint32_t>(total);
    uint32_t blockSize = block->rawBlockBytes;

    // 2. May it go as JPEG?
    ImageCompRequest req;
    req.sourceFlag = hdr->sourceFlag == 2 ? 1 : 0;
    req.bitsPerPixel = bits;
    req.width = hdr->width;
    req.blockRows = hdr->height;
    req.compressionMethod = &hdr->compressionMethod;
    req.requestedMethod = IMAGECOMP_JPEG;
    req.colourKind = &hdr->colourKind;
    req.blockSize = &blockSize;
    req.module = module;
    uint8_t method = IMAGECOMP_NONE;
    if (ImageComp_GetCompressMethod(&req, data, &method) != 0 || method != IMAGECOMP_JPEG) return 1;

    // The copy goes into the module's working buffer when the image fits
    // what it keeps; a larger one gets a buffer of its own for this call.
    std::unique_ptr<uint8_t[]> own;
    uint8_t* copy = nullptr;
    if (hdr->dataSize <= kImageScratchKeep) {
      try {
        if (module->jpegScratch.size() < hdr->dataSize) module->jpegScratch.resize(hdr->dataSize);
      } catch (const std::bad_alloc&) {
        return 1;
      }
      copy = module->jpegScratch.data();
    } else {
      own.reset(new (std::nothrow) uint8_t[hdr->dataSize]);
      if (!own) return 1;
      copy = own.get();
    }
    std::memcpy(copy, data, total);

    // 3. Grey-palette indexes become their grey levels.
    const bool greyIndex = kind == IMAGE_KIND_GREYINDEX && bits == 8;
    if (greyIndex) {
      uint8_t grey[256] = {};
      const uint32_t entries = hdr->palette ? std::min<uint32_t>(hdr->paletteCount, 256) : 0;
      // A grey palette made by the colour conversion has one byte an entry
      // (palette bytes = count); one kept in colour form has three.
      const uint32_t stride = hdr->paletteBytes == hdr->paletteCount ? 1 : 3;
      for (uint32_t i = 0; i < entries; ++i) grey[i] = hdr->palette[i * stride];
      uint8_t* p = copy;
      for (uint64_t i = 0; i < total; ++i) p[i] = grey[p[i]];
    }

    // 4. Compress.
    const int32_t rc = ImageComp_CompressByJPEG(&req, copy);
    if (rc & 0x1000) return 0;
    if (rc != IMAGECOMP_OK) {
      hdr->colourKind = kind;
      hdr->compressionMethod = IMAGECOMP_NONE;
      return 1;
    }
    if (greyIndex) block->palette = 0;

    // 5. One JPEG block (direct pixels).
    block->compBlockBytes = blockSize;
    if (xl_setcursor(w, block->cursorX, block->cursorY) || xl_setcolorspace_simple(w, block->colourSpace) ||
        xl_beginimage(w, 0, block->depthCode, hdr->width, hdr->height, hdr->destWidth, hdr->destHeight) ||
        xl_readimage_hdr(w, 0, hdr->height, kModeJpeg, kJpegPadMultiple, blockSize) ||
        xl_readimage_data(w, blockSize, copy))
      return 0;
    return 1;
  } catch (...) {
    return 0;
  }
}
