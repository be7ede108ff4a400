// dddc: compiles a model description into its device-data file pair, or
// prints a device-data file back as a description.
//
//   dddc MODEL.yaml -o DIR        writes the primary (and companion) into DIR
//   dddc --dump FILE [COMPANION]  prints FILE; records kept in the companion
//                                 are read from COMPANION, or from the file
//                                 the header names beside FILE
//   dddc --help                   prints the usage
//
// The pair is written whole or not at all (see toolio.h). Exit status: 0
// done, 1 failed (a message naming the file on standard error), 2 wrong
// usage.
#include <filesystem>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "dddc.h"
#include "toolio.h"

namespace fs = std::filesystem;

namespace {

const char kUsage[] =
    "usage: dddc MODEL.yaml -o DIR        compile a model description into DIR\n"
    "       dddc --dump FILE [COMPANION]  print a device-data file as a description\n"
    "       dddc --help\n";

int usage(const std::string& message) { return toolio::usageError("dddc", message); }

// The companion's name from the primary's header (offset 160, 64 bytes).
std::string companionName(const dddc::Bytes& b) {
  std::string s;
  for (size_t i = 160; i < 224 && i < b.size() && b[i]; ++i) s += static_cast<char>(b[i]);
  return s;
}

int dump(const std::vector<std::string>& operands) {
  dddc::Bytes file, companion;
  if (std::string e = toolio::readRegularFile(operands[0], file); !e.empty()) {
    std::cerr << "dddc: " << e << "\n";
    return 1;
  }
  if (operands.size() >= 2) {
    if (std::string e = toolio::readRegularFile(operands[1], companion); !e.empty()) {
      std::cerr << "dddc: " << e << "\n";
      return 1;
    }
  } else if (std::string name = companionName(file); dddc::isPlainFileName(name)) {
    // Without it the records kept there are reported as missing.
    (void)toolio::readRegularFile(fs::path(operands[0]).parent_path() / name, companion);
  }
  // What could be read goes to standard output, the damage to standard error.
  std::ostringstream damage;
  if (dddc::dump(file, companion, std::cout, damage)) return 0;
  std::cout.flush();
  std::cerr << "dddc: " << operands[0] << ": " << damage.str();
  return 1;
}

int compile(const std::string& model, const std::string& outDir) {
  dddc::CompiledPair pair = dddc::compileFile(model);
  fs::path dir = outDir;
  std::error_code ec;
  fs::create_directories(dir, ec);
  if (ec) {
    std::cerr << "dddc: " << dir.string() << ": " << ec.message() << "\n";
    return 1;
  }
  auto text = [](const dddc::Bytes& b) {
    return std::string_view(reinterpret_cast<const char*>(b.data()), b.size());
  };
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
    // Options in any order: one mode, its operands, and -o DIR for compiling.
    bool dumpMode = false;
    std::string outDir;
    std::vector<std::string> operands;
    for (int i = 1; i < argc; ++i) {
      std::string a = argv[i];
      if (a == "--help" || a == "-h") {
        std::cout << kUsage;
        return 0;
      } else if (a == "--dump") {
        dumpMode = true;
      } else if (a == "-o") {
        if (i + 1 >= argc) return usage("-o needs the output folder");
        if (!outDir.empty()) return usage("-o given twice");
        outDir = argv[++i];
      } else if (a == "--") {
        for (++i; i < argc; ++i) operands.push_back(argv[i]);
      } else if (a.size() > 1 && a[0] == '-') {
        return usage("unknown option " + a);
      } else {
        operands.push_back(a);
      }
    }
    if (dumpMode) {
      if (!outDir.empty()) return usage("--dump prints the file: no -o with it");
      if (operands.empty()) return usage("--dump needs a device-data FILE");
      if (operands.size() > 2) return usage("--dump takes a FILE and at most its COMPANION");
      return dump(operands);
    }
    if (operands.empty()) return usage("a model description (MODEL.yaml) is expected");
    if (operands.size() > 1) return usage("one model description at a time");
    if (outDir.empty()) return usage("-o DIR is missing: the folder the device-data files are written to");
    return compile(operands[0], outDir);
  });
}
