// dddc: compiles a model description into its device-data file pair, or
// prints a device-data file back as text.
//
//   dddc MODEL.yaml -o DIR        writes the primary (and companion) into DIR
//   dddc --dump FILE [COMPANION]  prints FILE; records kept in the companion
//                                 are read from COMPANION, or from the file
//                                 the header names beside FILE
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>

#include "dddc.h"

namespace fs = std::filesystem;

namespace {

bool readAll(const fs::path& p, dddc::Bytes& out) {
  std::ifstream in(p, std::ios::binary);
  if (!in) return false;
  out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return true;
}

bool writeAll(const fs::path& p, const dddc::Bytes& b) {
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
  return static_cast<bool>(out);
}

int usage() {
  std::cerr << "usage: dddc MODEL.yaml -o DIR\n       dddc --dump FILE [COMPANION]\n";
  return 2;
}

// The companion's name from the primary's header (offset 160, 64 bytes).
std::string companionName(const dddc::Bytes& b) {
  std::string s;
  for (size_t i = 160; i < 224 && i < b.size() && b[i]; ++i) s += static_cast<char>(b[i]);
  return s;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc >= 3 && std::string(argv[1]) == "--dump") {
    dddc::Bytes file, companion;
    if (!readAll(argv[2], file)) {
      std::cerr << "dddc: " << argv[2] << ": cannot be read\n";
      return 1;
    }
    if (argc >= 4) {
      if (!readAll(argv[3], companion)) {
        std::cerr << "dddc: " << argv[3] << ": cannot be read\n";
        return 1;
      }
    } else if (std::string name = companionName(file); !name.empty() && name.find('/') == std::string::npos &&
                                                        name.find('\\') == std::string::npos) {
      readAll(fs::path(argv[2]).parent_path() / name, companion);
    }
    return dddc::dump(file, companion, std::cout) ? 0 : 1;
  }
  if (argc != 4 || std::string(argv[2]) != "-o") return usage();
  try {
    dddc::CompiledPair pair = dddc::compileFile(argv[1]);
    fs::path dir = argv[3];
    fs::create_directories(dir);
    if (!writeAll(dir / pair.primaryName, pair.primary)) {
      std::cerr << "dddc: " << (dir / pair.primaryName).string() << ": cannot be written\n";
      return 1;
    }
    if (!pair.companionName.empty() && !writeAll(dir / pair.companionName, pair.companion)) {
      std::cerr << "dddc: " << (dir / pair.companionName).string() << ": cannot be written\n";
      return 1;
    }
  } catch (const std::exception& e) {
    std::cerr << "dddc: " << e.what() << "\n";
    return 1;
  }
  return 0;
}
