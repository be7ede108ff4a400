// dddc: compiles a model description into its device-data file pair, or
// prints a device-data file back as text.
//
//   dddc MODEL.yaml -o DIR        writes the primary (and companion) into DIR
//   dddc --dump FILE [COMPANION]  prints FILE; records kept in the companion
//                                 are read from COMPANION, or from the file
//                                 the header names beside FILE
//
// The pair is written whole or not at all (see toolio.h); any failure ends
// the tool with 1 and a message naming the file.
#include <filesystem>
#include <iostream>
#include <string>

#include "dddc.h"
#include "toolio.h"

namespace fs = std::filesystem;

namespace {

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

int dump(int argc, char** argv) {
  dddc::Bytes file, companion;
  if (std::string e = toolio::readRegularFile(argv[2], file); !e.empty()) {
    std::cerr << "dddc: " << e << "\n";
    return 1;
  }
  if (argc >= 4) {
    if (std::string e = toolio::readRegularFile(argv[3], companion); !e.empty()) {
      std::cerr << "dddc: " << e << "\n";
      return 1;
    }
  } else if (std::string name = companionName(file); dddc::isPlainFileName(name)) {
    // Without it the records kept there are reported as missing.
    (void)toolio::readRegularFile(fs::path(argv[2]).parent_path() / name, companion);
  }
  return dddc::dump(file, companion, std::cout) ? 0 : 1;
}

int compile(char** argv) {
  dddc::CompiledPair pair = dddc::compileFile(argv[1]);
  fs::path dir = argv[3];
  std::error_code ec;
  fs::create_directories(dir, ec);
  if (ec) {
    std::cerr << "dddc: " << dir.string() << ": " << ec.message() << "\n";
    return 1;
  }
  auto text = [](const dddc::Bytes& b) { return std::string_view(reinterpret_cast<const char*>(b.data()), b.size()); };
  std::vector<toolio::Output> outputs{{dir / pair.primaryName, text(pair.primary)}};
  if (!pair.companionName.empty()) outputs.push_back({dir / pair.companionName, text(pair.companion)});
  if (std::string e = toolio::writeOutputs(outputs); !e.empty()) {
    std::cerr << "dddc: " << e << "\n";
    return 1;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  return toolio::runTool("dddc", [&] {
    if (argc >= 3 && std::string(argv[1]) == "--dump") return dump(argc, argv);
    if (argc != 4 || std::string(argv[2]) != "-o") return usage();
    return compile(argv);
  });
}
