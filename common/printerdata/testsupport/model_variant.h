// Test support: test-made variants of the sample models, compiled with the
// device-data compiler.
#pragma once
#include <cstdlib>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>

#include "machine_fixture.h"

namespace ombrtest {

// Compiles a sample model with one line of its description replaced
// (`pattern` -> `replacement`, a regular expression) into `outDir`; the
// host path of the primary file, empty on failure.
inline std::string compileModelVariant(const std::string& model, const std::string& pattern,
                                       const std::string& replacement, const std::string& outDir) {
  std::ifstream in(std::string(OMBR_SOURCE_DIR) + "/models/" + model + ".yaml");
  std::stringstream text;
  text << in.rdbuf();
  std::string yaml = std::regex_replace(text.str(), std::regex(pattern), replacement);
  std::string src = outDir + "/" + model + "-variant.yaml";
  std::ofstream(src) << yaml;
  std::string cmd = buildDir() + "/bin/dddc '" + src + "' -o '" + outDir + "' >/dev/null 2>&1";
  if (std::system(cmd.c_str()) != 0) return {};
  return outDir + "/" + model + ".ddd";
}

}  // namespace ombrtest
