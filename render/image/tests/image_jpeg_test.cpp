// JPEG compression of whole images: the stream is read back by the strict
// decoder and the JPEG block decoded with libjpeg and measured against the
// source.
#include "image_jpeg.h"

#include <gtest/gtest.h>
#include <jpeglib.h>

#include <cmath>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "machine_fixture.h"
#include "pxl_decoder.h"
#include "xl_ops.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Collects in memory what the XlWriter spools, so that the stream can be decoded afterwards.
// Returning n reports the whole piece as written.
class Sink : public XlSink {
 public:
  Bytes bytes;
  int32_t spoolWrite(const uint8_t* p, uint32_t n) override {
    bytes.insert(bytes.end(), p, p + n);
    return static_cast<int32_t>(n);
  }
};

// The pointer refers into op and is valid only as long as op is; a missing attribute gives null.
const pxl::Attribute* attr(const pxl::Operator& op, const std::string& name) {
  for (const pxl::Attribute& a : op.attributes)
    if (a.name == name) return &a;
  return nullptr;
}

// A missing attribute reads as -1, which no check here expects, so the comparison fails instead of
// dereferencing null. An index past the attribute's values throws from at().
double num(const pxl::Operator& op, const std::string& name, size_t i = 0) {
  const pxl::Attribute* a = attr(op, name);
  return a ? a->value.at(i) : -1;
}

// Decoded JPEG: components and samples (RGB order for colour).
struct Decoded {
  bool ok = false;
  int width = 0, height = 0, components = 0;
  Bytes samples;
};

// pub has to stay the first member: libjpeg keeps a pointer to it in cinfo->err, and testErrorExit
// casts that pointer back to the whole struct.
struct TestJpegError {
  jpeg_error_mgr pub;
  std::jmp_buf exit;
};

// libjpeg requires that error_exit does not return, and its default handler ends the process. The
// jump goes back to the setjmp in decodeJpeg, so a bad stream becomes a failed check.
[[noreturn]] void testErrorExit(j_common_ptr cinfo) {
  std::longjmp(reinterpret_cast<TestJpegError*>(cinfo->err)->exit, 1);
}

Decoded decodeJpeg(const Bytes& jpeg) {
  Decoded out;
  jpeg_decompress_struct cinfo;
  TestJpegError err;
  // Zeroing leaves the memory manager pointer null, so the destroy call in the error branch has
  // nothing to release if creation itself fails.
  std::memset(&cinfo, 0, sizeof cinfo);
  cinfo.err = jpeg_std_error(&err.pub);
  err.pub.error_exit = testErrorExit;
  // setjmp answers 0 when first called and 1 after an error. It has to be armed before the first
  // libjpeg call that can fail.
  if (setjmp(err.exit)) {
    jpeg_destroy_decompress(&cinfo);
    out.ok = false;
    return out;
  }
  jpeg_create_decompress(&cinfo);
  // libjpeg reads straight from this memory without copying it, so jpeg must outlive the
  // decompression.
  jpeg_mem_src(&cinfo, jpeg.data(), static_cast<unsigned long>(jpeg.size()));
  jpeg_read_header(&cinfo, TRUE);
  jpeg_start_decompress(&cinfo);
  // The output size and component count are final only after jpeg_start_decompress.
  out.width = static_cast<int>(cinfo.output_width);
  out.height = static_cast<int>(cinfo.output_height);
  out.components = cinfo.output_components;
  out.samples.resize(static_cast<size_t>(out.width) * out.height * out.components);
  // output_scanline advances with each line read, so it both ends the loop and gives the offset of
  // the next row.
  while (cinfo.output_scanline < cinfo.output_height) {
    JSAMPROW row =
        out.samples.data() + static_cast<size_t>(cinfo.output_scanline) * out.width * out.components;
    jpeg_read_scanlines(&cinfo, &row, 1);
  }
  jpeg_finish_decompress(&cinfo);
  jpeg_destroy_decompress(&cinfo);
  out.ok = true;
  return out;
}

// Peak signal-to-noise ratio in decibels. The limit of 35 used below means a mean squared error of
// about 20.6, or roughly 4.5 levels per sample. Buffers of different size or without data give 0
// and so fail that limit.
double psnr(const Bytes& a, const Bytes& b) {
  if (a.size() != b.size() || a.empty()) return 0;
  double sum = 0;
  for (size_t i = 0; i < a.size(); ++i) {
    const double d = static_cast<double>(a[i]) - b[i];
    sum += d * d;
  }
  // Equal buffers would divide by zero; 99 stands for a perfect match.
  if (sum == 0) return 99;
  return 10 * std::log10(255.0 * 255.0 * a.size() / sum);
}

// A smooth photo-like picture: blue, green, red in memory.
Bytes photoBgr(int w, int h) {
  Bytes p(static_cast<size_t>(w) * h * 3);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      // Blue rises down the picture, green rises across it and red waves between 28 and 228, so
      // exchanged channels ruin the ratio. Both sides must be at least 2, since the ramps divide
      // by h - 1 and w - 1.
      uint8_t* px = &p[(static_cast<size_t>(y) * w + x) * 3];
      px[0] = static_cast<uint8_t>(y * 255 / (h - 1));
      px[1] = static_cast<uint8_t>(x * 255 / (w - 1));
      px[2] = static_cast<uint8_t>(128 + 100 * std::sin(x / 17.0) * std::cos(y / 23.0));
    }
  return p;
}

class ImageJpegTest : public ombrtest::MachineTest {
 protected:
  void SetUp() override {
    MachineTest::SetUp();
    // Each test starts with a fresh module, so no scratch buffer or temporary file state carries
    // over from another test.
    module_ = ImageModule{};
    ASSERT_EQ(tempFile_init(&module_.tempFile, FALSE, nullptr), 0);
    module_.compressionPreference = IMAGECOMP_JPEG;
  }
  void TearDown() override {
    tempFile_closeAndDelete(&module_.tempFile);
    MachineTest::TearDown();
  }

  static ImageHdr header(uint8_t kind, int w, int h, uint8_t bits = 8) {
    ImageHdr hdr;
    hdr.width = static_cast<uint16_t>(w);
    hdr.height = static_cast<uint16_t>(h);
    hdr.sourceFlag = 2;
    hdr.colourKind = kind;
    hdr.bits = bits;
    // For RGB24 the bits field counts one component, so the size is taken from 24 bits per pixel
    // instead.
    const int pixelBits = kind == IMAGE_KIND_RGB24 ? 24 : bits;
    // Rows are rounded up to whole bytes before the multiplication: 300 pixels of 24 bits make 900
    // bytes, and 200 rows make 180000.
    hdr.dataSize = static_cast<uint32_t>((pixelBits * w + 7) / 8 * h);
    // The destination is twice the source, so jpegOf notices if the two sizes are exchanged.
    hdr.destWidth = w * 2;
    hdr.destHeight = h * 2;
    return hdr;
  }

  static ImageBlockInfo block(uint8_t space) {
    ImageBlockInfo b;
    // The cursor values and the depth code are arbitrary marks that jpegOf looks for in the
    // decoded operators.
    b.cursorX = 120;
    b.cursorY = 340;
    b.colourSpace = space;
    b.depthCode = 2;
    return b;
  }

  // Runs CmpAndMakeImageData and reads back what it wrote.
  int send(ImageHdr* hdr, ImageBlockInfo* b, const Bytes& data, pxl::Result* stream) {
    Sink sink;
    XlWriter w;
    xlwriter_init(&w, &sink);
    const int rc = CmpAndMakeImageData(&w, &module_, hdr, b, data.data());
    // A result of 1 also covers images left to the row path, so the method tells the two apart.
    // After a JPEG block the image is still open and the caller has to end it; otherwise nothing
    // was begun.
    if (rc == 1 && hdr->compressionMethod == IMAGECOMP_JPEG) {
      EXPECT_EQ(xl_endimage(&w), 0);
    }
    *stream = pxl::decodeFragment(sink.bytes, pxl::Start::Page);
    EXPECT_TRUE(stream->ok) << stream->describe();
    return rc;
  }

  // Checks the operators of a JPEG image and answers its decoded data.
  Decoded jpegOf(const pxl::Result& stream, const ImageHdr& hdr, int space) {
    // The operators are checked by position, so an extra or missing one shifts the rest and fails.
    // A stream that is too short throws from at().
    const pxl::Job& job = stream.job;
    EXPECT_EQ(pxl::operatorName(job.ops.at(0).tag), "SetCursor");
    EXPECT_EQ(num(job.ops.at(0), "Point", 0), 120);
    EXPECT_EQ(num(job.ops.at(0), "Point", 1), 340);
    EXPECT_EQ(pxl::operatorName(job.ops.at(1).tag), "SetColorSpace");
    EXPECT_EQ(num(job.ops.at(1), "ColorSpace"), space);
    const pxl::Operator& begin = job.ops.at(2);
    EXPECT_EQ(pxl::operatorName(begin.tag), "BeginImage");
    EXPECT_EQ(num(begin, "ColorMapping"), 0);
    EXPECT_EQ(num(begin, "ColorDepth"), 2);
    EXPECT_EQ(num(begin, "SourceWidth"), hdr.width);
    EXPECT_EQ(num(begin, "SourceHeight"), hdr.height);
    EXPECT_EQ(num(begin, "DestinationSize", 0), hdr.destWidth);
    EXPECT_EQ(num(begin, "DestinationSize", 1), hdr.destHeight);
    const pxl::Operator& read = job.ops.at(3);
    EXPECT_EQ(pxl::operatorName(read.tag), "ReadImage");
    EXPECT_EQ(num(read, "StartLine"), 0);
    EXPECT_EQ(num(read, "BlockHeight"), hdr.height);
    EXPECT_EQ(num(read, "CompressMode"), 2);
    EXPECT_EQ(num(read, "PadBytesMultiple"), 3);
    EXPECT_EQ(pxl::operatorName(job.ops.at(4).tag), "EndImage");
    EXPECT_EQ(job.ops.size(), 5u);
    return decodeJpeg(read.data);
  }

  ImageModule module_;
};

TEST_F(ImageJpegTest, ColourImageGoesAsOneJpegBlockOfTheTrueColours) {
  const int w = 300, h = 200;
  const Bytes bgr = photoBgr(w, h);
  Bytes rgb(bgr.size());
  // libjpeg returns red first, so the expected samples are the source with its outer bytes
  // exchanged.
  for (size_t i = 0; i < bgr.size(); i += 3) {
    rgb[i] = bgr[i + 2];
    rgb[i + 1] = bgr[i + 1];
    rgb[i + 2] = bgr[i];
  }
  // Twice: the second image overwrites the first in the temporary file.
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    // The header and block are built anew for each round because sending changes the method, the
    // colour kind and the compressed size.
    ImageHdr hdr = header(IMAGE_KIND_RGB24, w, h);
    ImageBlockInfo b = block(2);
    pxl::Result stream;
    ASSERT_EQ(send(&hdr, &b, bgr, &stream), 1);
    EXPECT_EQ(hdr.compressionMethod, IMAGECOMP_JPEG);
    EXPECT_EQ(hdr.colourKind, IMAGE_KIND_JPEG);
    ASSERT_TRUE(stream.ok);
    const Decoded d = jpegOf(stream, hdr, 2);
    ASSERT_TRUE(d.ok);
    EXPECT_EQ(d.width, w);
    EXPECT_EQ(d.height, h);
    EXPECT_EQ(d.components, 3);
    EXPECT_GE(psnr(d.samples, rgb), 35.0);
    EXPECT_LT(b.compBlockBytes, static_cast<uint32_t>(bgr.size()));
  }
  EXPECT_EQ(tempFile_status(&module_.tempFile), 1) << "the file stays open for the next image";
}

// The working copy is kept from one image to the next: a smaller image after
// a larger one is sent from its own pixels alone, and the buffer is not
// made anew for it.
TEST_F(ImageJpegTest, ASmallerImageAfterALargerOneComesOutWhole) {
  struct Size {
    int w, h;
  };
  const uint8_t* kept = nullptr;
  // The largest picture comes first: 230400 bytes, then 7680 and 18000. The pointer comparison
  // below depends on this order, as a later larger image could force a new buffer.
  for (const Size s : {Size{320, 240}, Size{64, 40}, Size{200, 30}}) {
    SCOPED_TRACE(s.w);
    Bytes bgr = photoBgr(s.w, s.h);
    // A different picture for each size: the previous one's bytes would show.
    for (size_t i = 0; i < bgr.size(); i += 3) std::swap(bgr[i], bgr[i + 2]);
    Bytes rgb(bgr.size());
    for (size_t i = 0; i < bgr.size(); i += 3) {
      rgb[i] = bgr[i + 2];
      rgb[i + 1] = bgr[i + 1];
      rgb[i + 2] = bgr[i];
    }
    ImageHdr hdr = header(IMAGE_KIND_RGB24, s.w, s.h);
    ImageBlockInfo b = block(2);
    pxl::Result stream;
    ASSERT_EQ(send(&hdr, &b, bgr, &stream), 1);
    ASSERT_EQ(hdr.compressionMethod, IMAGECOMP_JPEG);
    const Decoded d = jpegOf(stream, hdr, 2);
    ASSERT_TRUE(d.ok);
    EXPECT_EQ(d.width, s.w);
    EXPECT_EQ(d.height, s.h);
    EXPECT_GE(psnr(d.samples, rgb), 35.0);
    if (kept) {
      EXPECT_EQ(module_.jpegScratch.data(), kept);
    }
    kept = module_.jpegScratch.data();
  }
}

TEST_F(ImageJpegTest, GreyPaletteIndexesGoAsTheirGreyLevels) {
  const int w = 128, h = 96;
  Bytes palette(256 * 3);
  for (int i = 0; i < 256; ++i)
    palette[i * 3] = palette[i * 3 + 1] = palette[i * 3 + 2] = static_cast<uint8_t>(255 - i);
  Bytes indexes(static_cast<size_t>(w) * h);
  Bytes greys(indexes.size());
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      // The diagonal ramp uses the whole range: x + y ends at w + h - 2 = 222, which maps to 255.
      const uint8_t v = static_cast<uint8_t>((x + y) * 255 / (w + h - 2));
      indexes[static_cast<size_t>(y) * w + x] = v;
      greys[static_cast<size_t>(y) * w + x] = static_cast<uint8_t>(255 - v);
    }
  ImageHdr hdr = header(IMAGE_KIND_GREYINDEX, w, h);
  hdr.palette = palette.data();
  hdr.paletteCount = 256;
  hdr.paletteDepth = 8;
  ImageBlockInfo b = block(1);
  b.palette = 1;
  pxl::Result stream;
  ASSERT_EQ(send(&hdr, &b, indexes, &stream), 1);
  EXPECT_EQ(hdr.compressionMethod, IMAGECOMP_JPEG);
  // The samples are now grey levels and not indexes, so the block must no longer announce a
  // palette.
  EXPECT_EQ(b.palette, 0);
  const Decoded d = jpegOf(stream, hdr, 1);
  ASSERT_TRUE(d.ok);
  EXPECT_EQ(d.components, 1);
  EXPECT_GE(psnr(d.samples, greys), 35.0);
}

// Images that stay with the row path: nothing is written and the header
// keeps method 1 and its colour kind.
TEST_F(ImageJpegTest, ImagesThatAreNotSentAsJpeg) {
  // The 1000-byte case lies under the 1024-byte limit, while the noise row has exactly 1024 bytes
  // and passes it, only to be turned down for not shrinking. The width of 65535 exceeds libjpeg's
  // limit of 65500.
  struct Case {
    const char* name;
    uint8_t kind;
    int w, h;
    uint8_t sourceFlag;
    bool noise;
  } cases[] = {
      {"1000 bytes", IMAGE_KIND_GREY8, 40, 25, 2, false},
      {"indexed colour", IMAGE_KIND_COLORINDEX, 64, 64, 2, false},
      {"not from a source surface", IMAGE_KIND_RGB24, 64, 64, 1, false},
      {"a noise row does not shrink", IMAGE_KIND_GREY8, 1024, 1, 2, true},
      {"too wide for the library", IMAGE_KIND_GREY8, 65535, 1, 2, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ImageHdr hdr = header(c.kind, c.w, c.h);
    hdr.sourceFlag = c.sourceFlag;
    Bytes data(hdr.dataSize);
    if (c.noise) {
      std::mt19937 g(7);
      for (auto& v : data) v = static_cast<uint8_t>(g());
    } else {
      // The value changes once in 97 bytes, so this data would compress well and poor shrinking is
      // not what keeps these images from JPEG.
      for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>(i / 97);
    }
    ImageBlockInfo b = block(1);
    pxl::Result stream;
    // Leaving an image to the row path counts as success; the caller learns of it from the
    // unchanged method.
    EXPECT_EQ(send(&hdr, &b, data, &stream), 1);
    EXPECT_TRUE(stream.job.ops.empty());
    EXPECT_EQ(hdr.compressionMethod, IMAGECOMP_NONE);
    EXPECT_EQ(hdr.colourKind, c.kind);
  }
}

TEST_F(ImageJpegTest, TemporaryFileWithAccessTurnedOffLeavesTheImageToTheRowPath) {
  ASSERT_EQ(tempFile_open(&module_.tempFile), 0);
  ASSERT_EQ(tempFile_stop_access(&module_.tempFile), 0);
  Bytes data = photoBgr(100, 100);
  // The request holds pointers to method, kind and size, and results come back through them. A
  // refused compression must leave them as they were, since the row path still needs them.
  uint8_t method = IMAGECOMP_NONE, kind = IMAGE_KIND_RGB24;
  uint32_t size = static_cast<uint32_t>(data.size());
  ImageCompRequest req;
  req.sourceFlag = 1;
  req.bitsPerPixel = 24;
  req.width = 100;
  req.blockRows = 100;
  req.compressionMethod = &method;
  req.colourKind = &kind;
  req.blockSize = &size;
  req.module = &module_;
  EXPECT_EQ(ImageComp_CompressByJPEG(&req, data.data()), IMAGECOMP_TEMPFILE_ERROR);
  EXPECT_EQ(method, IMAGECOMP_NONE);
  EXPECT_EQ(size, data.size());

  // The same failure met through CmpAndMakeImageData is no error of the image: it answers 1 and
  // writes no operator.
  ImageHdr hdr = header(IMAGE_KIND_RGB24, 100, 100);
  ImageBlockInfo b = block(2);
  pxl::Result stream;
  EXPECT_EQ(send(&hdr, &b, photoBgr(100, 100), &stream), 1);
  EXPECT_TRUE(stream.job.ops.empty());
}

TEST_F(ImageJpegTest, MissingArgumentsAndAShortHeaderSizeAreRefused) {
  Bytes data(4096, 1);
  uint8_t method = 1, kind = IMAGE_KIND_GREY8;
  // 64 rows of 64 bytes are exactly 4096, so the request is complete except for the module.
  uint32_t size = 4096;
  ImageCompRequest req;
  req.sourceFlag = 1;
  req.bitsPerPixel = 8;
  req.width = 64;
  req.blockRows = 64;
  req.compressionMethod = &method;
  req.colourKind = &kind;
  req.blockSize = &size;
  EXPECT_EQ(ImageComp_CompressByJPEG(&req, data.data()), IMAGECOMP_MISSING_ARGUMENT);  // no module
  req.module = &module_;
  EXPECT_EQ(ImageComp_CompressByJPEG(&req, nullptr), IMAGECOMP_MISSING_ARGUMENT);
  // 65 rows of 64 bytes need 4160, more than the 4096 in size.
  req.blockRows = 65;  // more rows than the data hold
  EXPECT_EQ(ImageComp_CompressByJPEG(&req, data.data()), IMAGECOMP_MISSING_ARGUMENT);

  // A header whose data size is short of its rows is not read past its end.
  ImageHdr hdr = header(IMAGE_KIND_GREY8, 64, 64);
  // The 64 rows need 4096 bytes, so the last one would reach past the 4000 declared.
  hdr.dataSize = 4000;
  ImageBlockInfo b = block(1);
  pxl::Result stream;
  EXPECT_EQ(send(&hdr, &b, data, &stream), 1);
  EXPECT_TRUE(stream.job.ops.empty());
}

// Request 4 holds for kinds 4, 3 and 10 from 1024 bytes on, with object kind 2 and rop 0xCC (a
// plain source copy). Another rop, object kind 3 or kind 11 turns it into 8 at these depths.
// One-bit data goes to 7 unless 6 was requested. A source flag of 0 or a request with no fitting
// method ends at 1, no compression.
TEST(ImageCompMethod, ChoosesByKindBitsObjectRopAndSize) {
  struct Case {
    uint8_t requested, kind, bits;
    uint32_t sourceFlag, size;
    uint8_t objectKind;
    uint32_t rop;
    uint8_t method;
  } cases[] = {
      {4, 4, 24, 1, 5000, 2, 0xCC, 4}, {4, 3, 8, 1, 5000, 2, 0xCC, 4},  {4, 10, 8, 1, 5000, 2, 0xCC, 4},
      {4, 11, 8, 1, 5000, 2, 0xCC, 8}, {4, 4, 24, 1, 5000, 2, 0x66, 8}, {4, 4, 24, 1, 5000, 3, 0xCC, 8},
      {4, 4, 24, 1, 1023, 2, 0xCC, 1}, {4, 4, 24, 1, 1024, 2, 0xCC, 4}, {4, 4, 24, 0, 5000, 2, 0xCC, 1},
      {4, 10, 1, 1, 5000, 2, 0xCC, 7}, {4, 11, 4, 1, 5000, 2, 0xCC, 1}, {8, 11, 8, 1, 5000, 2, 0xCC, 8},
      {8, 11, 1, 1, 5000, 2, 0xCC, 7}, {7, 10, 1, 1, 5000, 2, 0xCC, 7}, {6, 11, 1, 1, 5000, 2, 0xCC, 6},
      {6, 4, 24, 1, 5000, 2, 0xCC, 1}, {1, 4, 24, 1, 5000, 2, 0xCC, 1}, {5, 4, 24, 1, 5000, 2, 0xCC, 1},
  };
  // One byte stands behind sizes of up to 5000, so the choice has to come from the request and not
  // from the pixels.
  const uint8_t data[1] = {};
  for (const Case& c : cases) {
    // The casts to int make the trace print numbers, since uint8_t would be printed as a
    // character.
    SCOPED_TRACE(testing::Message() << "requested " << int(c.requested) << " kind " << int(c.kind) << " bits "
                                    << int(c.bits) << " size " << c.size);
    uint8_t kind = c.kind;
    uint32_t size = c.size;
    ImageCompRequest req;
    req.sourceFlag = c.sourceFlag;
    req.bitsPerPixel = c.bits;
    req.requestedMethod = c.requested;
    req.colourKind = &kind;
    req.blockSize = &size;
    req.objectKind = c.objectKind;
    req.rop3 = c.rop;
    // No case expects 0, so a method that was never written is noticed.
    uint8_t method = 0;
    // The return value is 1 exactly when method 1 is chosen and 0 for a real compression method.
    EXPECT_EQ(ImageComp_GetCompressMethod(&req, data, &method), c.method == 1 ? 1 : 0);
    EXPECT_EQ(method, c.method);
  }
}

}  // namespace
