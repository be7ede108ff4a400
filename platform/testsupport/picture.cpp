#include "picture.h"

#include <zlib.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "plat/control.h"
#include "plat/script.h"

namespace ombrtest {
namespace {

uint32_t be32(const uint8_t* p) {
  return (uint32_t)p[0] << 24 | (uint32_t)p[1] << 16 | (uint32_t)p[2] << 8 | p[3];
}

int paeth(int a, int b, int c) {
  const int p = a + b - c, pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
  return pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
}

std::string g_dir, g_test;
int g_count = 0;

void shown(HWND window) {
  if (g_dir.empty()) return;
  const std::string base = g_dir + "/" + g_test + "-" + std::to_string(++g_count);
  plat_WriteWindowPicture(window, (base + ".png").c_str());
  std::ofstream(base + ".dump") << plat_DumpWindow(window);
}

}  // namespace

bool readPng(const std::string& hostPath, Picture& out) {
  std::ifstream f(hostPath, std::ios::binary);
  std::vector<uint8_t> b((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  static const uint8_t sig[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  if (b.size() < 8 || std::memcmp(b.data(), sig, 8)) return false;
  size_t at = 8;
  int channels = 0;
  std::vector<uint8_t> packed;
  while (at + 12 <= b.size()) {
    const uint32_t len = be32(&b[at]);
    if (len > b.size() - at - 12) return false;
    const uint8_t* type = &b[at + 4];
    const uint8_t* data = &b[at + 8];
    if (crc32(crc32(0, nullptr, 0), type, len + 4) != be32(data + len)) return false;
    if (!std::memcmp(type, "IHDR", 4)) {
      if (len != 13 || data[8] != 8 || (data[9] != 2 && data[9] != 6) || data[12]) return false;
      out.width = (int)be32(data);
      out.height = (int)be32(data + 4);
      channels = data[9] == 2 ? 3 : 4;
    } else if (!std::memcmp(type, "IDAT", 4)) {
      packed.insert(packed.end(), data, data + len);
    } else if (!std::memcmp(type, "IEND", 4)) {
      break;
    }
    at += 12 + len;
  }
  if (!channels || out.width <= 0 || out.height <= 0 || (int64_t)out.width * out.height > (1 << 26))
    return false;
  const size_t row = (size_t)out.width * channels;
  uLongf size = (uLongf)((row + 1) * out.height);
  std::vector<uint8_t> raw(size);
  if (uncompress(raw.data(), &size, packed.data(), (uLong)packed.size()) != Z_OK || size != raw.size())
    return false;
  std::vector<uint8_t> prev(row, 0), cur(row);
  out.px.assign((size_t)out.width * out.height, 0);
  for (int y = 0; y < out.height; ++y) {
    const uint8_t* r = raw.data() + (row + 1) * y;
    const int filter = r[0];
    for (size_t i = 0; i < row; ++i) {
      const int a = i >= (size_t)channels ? cur[i - channels] : 0, up = prev[i],
                c = i >= (size_t)channels ? prev[i - channels] : 0;
      int v = r[1 + i];
      switch (filter) {
        case 0:
          break;
        case 1:
          v += a;
          break;
        case 2:
          v += up;
          break;
        case 3:
          v += (a + up) / 2;
          break;
        case 4:
          v += paeth(a, up, c);
          break;
        default:
          return false;
      }
      cur[i] = (uint8_t)v;
    }
    for (int x = 0; x < out.width; ++x) {
      const uint8_t* p = &cur[(size_t)x * channels];
      out.px[(size_t)y * out.width + x] = (uint32_t)p[0] << 16 | (uint32_t)p[1] << 8 | p[2];
    }
    prev = cur;
  }
  return true;
}

void recordPictures(const std::string& testName) {
  const char* dir = std::getenv("OMBR_UI_PICTURES");
  if (!dir || !*dir) return;
  g_dir = dir;
  std::filesystem::create_directories(g_dir);
  g_test = testName;
  for (char& c : g_test)
    if (!std::isalnum((unsigned char)c) && c != '-' && c != '_') c = '_';
  g_count = 0;
  plat_SetShownHook(shown);
}

void stopRecordingPictures() {
  if (g_dir.empty()) return;
  plat_SetShownHook(nullptr);
  g_dir.clear();
}

}  // namespace ombrtest
