// imagebench: times the image pixel paths on one A4 page at 600 dpi
// (4960 x 7016 pixels) of a photo-like 24-bit image and a text-like 1-bit
// image, and prints megapixels per second and output sizes, so that changes
// to these paths can be compared. Runs each path once per round; --rounds N
// repeats and reports the best round.
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "image_comp.h"
#include "image_extract.h"
#include "image_geom.h"
#include "image_jpeg.h"
#include "plat/control.h"
#include "plat/engine_build.h"
#include "toolio.h"
#include "xl_ops.h"

namespace {

constexpr uint32_t kWidth = 4960;
constexpr uint32_t kHeight = 7016;

using Bytes = std::vector<uint8_t>;

class CountingSink : public XlSink {
 public:
  uint64_t bytes = 0;
  int32_t spoolWrite(const uint8_t*, uint32_t n) override {
    bytes += n;
    return static_cast<int32_t>(n);
  }
};

// Smooth gradients with a little grain: blue, green, red.
Bytes photo() {
  Bytes p(static_cast<size_t>(kWidth) * kHeight * 3);
  std::mt19937 g(1);
  for (uint32_t y = 0; y < kHeight; ++y) {
    uint8_t* row = &p[static_cast<size_t>(y) * kWidth * 3];
    for (uint32_t x = 0; x < kWidth; ++x) {
      const int grain = static_cast<int>(g() % 7) - 3;
      const double s = std::sin(x / 210.0) * std::cos(y / 330.0);
      row[x * 3] = static_cast<uint8_t>(std::clamp(static_cast<int>(y * 255 / kHeight) + grain, 0, 255));
      row[x * 3 + 1] = static_cast<uint8_t>(std::clamp(static_cast<int>(x * 255 / kWidth) + grain, 0, 255));
      row[x * 3 + 2] = static_cast<uint8_t>(std::clamp(static_cast<int>(128 + 110 * s) + grain, 0, 255));
    }
  }
  return p;
}

// Lines of glyph-sized marks inside margins, 1 bit, black = 1.
Bytes text(uint32_t stride) {
  Bytes p(static_cast<size_t>(stride) * kHeight, 0);
  std::mt19937 g(2);
  const uint32_t lineHeight = 100, glyph = 50, margin = 300;
  for (uint32_t y = margin; y + lineHeight < kHeight - margin; y += lineHeight) {
    for (uint32_t x = margin; x + glyph < kWidth - margin; x += glyph) {
      if (g() % 6 == 0) continue;  // a space
      const uint32_t shape = g();
      for (uint32_t dy = 10; dy < 70; ++dy)
        for (uint32_t dx = 5; dx < 40; ++dx)
          if (((shape >> ((dx / 7 + dy / 12) % 32)) & 1) && (dx % 7 < 3 || dy % 12 < 3)) {
            const uint32_t px = x + dx, py = y + dy;
            p[static_cast<size_t>(py) * stride + px / 8] |= static_cast<uint8_t>(0x80 >> (px % 8));
          }
    }
  }
  return p;
}

struct Result {
  double seconds = 1e30;
  uint64_t bytes = 0;
};

Result timeIt(int rounds, const std::function<uint64_t()>& run) {
  Result r;
  for (int i = 0; i < rounds; ++i) {
    const auto t0 = std::chrono::steady_clock::now();
    r.bytes = run();
    const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    r.seconds = std::min(r.seconds, s);
  }
  return r;
}

void report(const char* name, uint64_t pixels, const Result& r, uint64_t rawBytes) {
  std::printf("%-34s %8.1f Mpx/s  %8.1f ms", name, pixels / r.seconds / 1e6, r.seconds * 1e3);
  if (r.bytes)
    std::printf("  %11llu bytes (%5.1f%% of %llu)", static_cast<unsigned long long>(r.bytes),
                100.0 * r.bytes / rawBytes, static_cast<unsigned long long>(rawBytes));
  std::printf("\n");
}

SURFOBJ surface(Bytes& bits, uint32_t stride, ULONG format) {
  SURFOBJ so{};
  so.sizlBitmap = {static_cast<LONG>(kWidth), static_cast<LONG>(kHeight)};
  so.pvBits = so.pvScan0 = bits.data();
  so.lDelta = static_cast<LONG>(stride);
  so.cjBits = static_cast<ULONG>(bits.size());
  so.iBitmapFormat = format;
  return so;
}

uint64_t extract(SURFOBJ* so, POINTL at, uint32_t w, XLATEOBJ* x, DWORD mirror,
                 ImageResoConv* reso = nullptr) {
  HGLOBAL h = nullptr;
  LPBYTE data = Image_ExtractImage(so, static_cast<LONG>(w), kHeight, &at, x, FALSE, &h, reso, mirror);
  if (!data) {
    std::fprintf(stderr, "imagebench: extraction failed\n");
    std::exit(1);
  }
  const uint64_t n = GlobalSize(h);
  GlobalUnlock(h);
  GlobalFree(h);
  return n;
}

uint64_t rows(const Bytes& data, uint32_t rowBytes, uint16_t compression, uint8_t space, uint8_t depth) {
  CountingSink sink;
  XlWriter w;
  xlwriter_init(&w, &sink);
  ImageBlockInfo b;
  b.colourSpace = space;
  b.depthCode = depth;
  b.compression = compression;
  if (!MakeImageData(&w, rowBytes, kHeight, &b, data.data())) {
    std::fprintf(stderr, "imagebench: MakeImageData failed\n");
    std::exit(1);
  }
  return sink.bytes;
}

}  // namespace

int main(int argc, char** argv) {
  int rounds = 1;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--help" || a == "-h") {
      std::printf(
          "usage: imagebench [--rounds N]\n"
          "Times the image pixel paths on a %u x %u page and prints megapixels per second\n"
          "(the best of N rounds, 1 to 1000, default 1).\n",
          kWidth, kHeight);
      return 0;
    }
    if (a == "--rounds") {
      if (i + 1 >= argc) return toolio::usageError("imagebench", "--rounds needs a number of rounds");
      const std::string n = argv[++i];
      char* end = nullptr;
      const long v = std::strtol(n.c_str(), &end, 10);
      if (n.empty() || *end || v < 1 || v > 1000)
        return toolio::usageError("imagebench", "--rounds " + n + ": a number of rounds from 1 to 1000");
      rounds = static_cast<int>(v);
      continue;
    }
    return toolio::usageError("imagebench",
                              (a.size() > 1 && a[0] == '-' ? "unknown option " : "unexpected argument ") + a);
  }
  // The JPEG path keeps its data in a temporary file of a machine root of
  // its own, removed at the end.
  std::string root = (std::filesystem::temp_directory_path() / "ombr-imagebench-XXXXXX").string();
  if (!mkdtemp(root.data())) {
    std::perror("imagebench: mkdtemp");
    return 1;
  }
  plat_SetMachineRoot(root.c_str());

  const uint64_t pixels = static_cast<uint64_t>(kWidth) * kHeight;
  std::printf("page %u x %u (%.1f Mpx), best of %d round(s)\n", kWidth, kHeight, pixels / 1e6, rounds);

  {
    Bytes bgr = photo();
    const uint32_t rowBytes = kWidth * 3;
    const uint64_t raw = bgr.size();
    std::printf("photo-like, 24 bits per pixel\n");
    SURFOBJ so = surface(bgr, rowBytes, BMF_24BPP);
    report("  extract (no translation)", pixels,
           timeIt(rounds,
                  [&] {
                    return extract(&so, {0, 0}, kWidth, nullptr, 0);
                  }),
           raw);
    XLATEOBJ* swap = plat_EngCreateXlateMasks(0xFF0000, 0xFF00, 0xFF, 0xFF, 0xFF00, 0xFF0000);
    report("  extract (red/blue exchange)", pixels,
           timeIt(rounds,
                  [&] {
                    return extract(&so, {0, 0}, kWidth, swap, 0);
                  }),
           raw);
    XLATEOBJ* masks = plat_EngCreateXlateMasks(0xFF0000, 0xFF00, 0xFF, 0xFF0000, 0xFF00, 0xFF);
    report("  extract (engine call a colour)", pixels,
           timeIt(rounds,
                  [&] {
                    return extract(&so, {0, 0}, kWidth, masks, 0);
                  }),
           raw);
    report("  extract (mirrored both ways)", pixels,
           timeIt(rounds,
                  [&] {
                    return extract(&so, {0, 0}, kWidth, nullptr, IMAGE_MIRROR_X | IMAGE_MIRROR_Y);
                  }),
           raw);
    report(
        "  extract + reduce 600 to 300 dpi", pixels,
        timeIt(
            rounds,
            [&] {
              ResoConvParam* rc = ResoConv_GetHandle();
              ResoConv_Init(rc, 1, 600, 600, 300);
              ResoConv_CreateConvParam(rc, kWidth, kHeight, kWidth / 2, kHeight / 2);
              ImageResoConv reso{1, rc, static_cast<int32_t>(kWidth / 2), static_cast<int32_t>(kHeight / 2)};
              const uint64_t n = extract(&so, {0, 0}, kWidth, nullptr, 0, &reso);
              ResoConv_FreeHandle(rc);
              return n;
            }),
        raw);
    plat_EngDeleteXlate(swap);
    plat_EngDeleteXlate(masks);

    ImgrotHandle* rot = imgrot_CreateHandle();
    report("  rotate a quarter turn", pixels,
           timeIt(rounds,
                  [&] {
                    uint8_t* out = nullptr;
                    if (imgrot_ImageRotation(rot, kWidth, kHeight, rowBytes, 24, bgr.data(), 1, &out) != 0)
                      std::exit(1);
                    return uint64_t{0};
                  }),
           raw);
    imgrot_DeleteHandle(rot);

    report("  run-length blocks", pixels,
           timeIt(rounds, [&] { return rows(bgr, rowBytes, IMAGE_COMP_RLE, 2, 2); }), raw);
    report("  delta-row blocks", pixels,
           timeIt(rounds, [&] { return rows(bgr, rowBytes, IMAGE_COMP_DELTAROW, 2, 2); }), raw);

    ImageModule module{};
    tempFile_init(&module.tempFile, FALSE, nullptr);
    report("  JPEG block", pixels,
           timeIt(rounds,
                  [&] {
                    CountingSink sink;
                    XlWriter w;
                    xlwriter_init(&w, &sink);
                    ImageHdr hdr;
                    hdr.width = kWidth;
                    hdr.height = kHeight;
                    hdr.sourceFlag = 2;
                    hdr.colourKind = IMAGE_KIND_RGB24;
                    hdr.dataSize = static_cast<uint32_t>(raw);
                    hdr.destWidth = kWidth;
                    hdr.destHeight = kHeight;
                    ImageBlockInfo b;
                    b.colourSpace = 2;
                    b.depthCode = 2;
                    if (CmpAndMakeImageData(&w, &module, &hdr, &b, bgr.data()) != 1 ||
                        hdr.compressionMethod != IMAGECOMP_JPEG) {
                      std::fprintf(stderr, "imagebench: JPEG not sent\n");
                      std::exit(1);
                    }
                    return sink.bytes;
                  }),
           raw);
    tempFile_closeAndDelete(&module.tempFile);
  }

  {
    const uint32_t stride = (kWidth + 31) / 32 * 4;
    const uint32_t rowBytes = kWidth / 8;
    Bytes bits = text(stride);
    std::printf("text-like, 1 bit per pixel\n");
    SURFOBJ so = surface(bits, stride, BMF_1BPP);
    const uint64_t raw = static_cast<uint64_t>(rowBytes) * kHeight;
    report("  extract", pixels,
           timeIt(rounds,
                  [&] {
                    return extract(&so, {0, 0}, kWidth, nullptr, 0);
                  }),
           raw);
    report("  extract from x = 3, mirrored", pixels - 3ull * kHeight,
           timeIt(rounds,
                  [&] {
                    return extract(&so, {3, 0}, kWidth - 3, nullptr, IMAGE_MIRROR_X);
                  }),
           raw);
    Bytes packed(raw);
    for (uint32_t y = 0; y < kHeight; ++y)
      std::memcpy(&packed[static_cast<size_t>(y) * rowBytes], &bits[static_cast<size_t>(y) * stride],
                  rowBytes);
    report("  run-length blocks", pixels,
           timeIt(rounds, [&] { return rows(packed, rowBytes, IMAGE_COMP_RLE, 1, 0); }), raw);
    report("  delta-row blocks", pixels,
           timeIt(rounds, [&] { return rows(packed, rowBytes, IMAGE_COMP_DELTAROW, 1, 0); }), raw);
  }

  plat_Reset();
  std::error_code ec;
  std::filesystem::remove_all(root, ec);
  return 0;
}
