// The registry's storage, shared by the registry functions and the spooler
// (which keeps printers, drivers, printer data and forms in the machine hive
// with the rights of a system service).
#pragma once
#include <string>
#include <vector>

#include "plat/types.h"

namespace plat::registry {

// A hive is one file in the machine root.
std::string machineHiveFile();
std::string userHiveFile();  // of the current simulated user

using Path = std::vector<std::u16string>;

// The registry's own limits: a key name has at most 255 characters and a
// key lies at most 512 levels below its hive's root.
inline constexpr size_t kMaxKeyNameChars = 255;
inline constexpr size_t kMaxKeyDepth = 512;

struct Value {
  std::u16string name;
  DWORD type = 0;
  std::vector<BYTE> data;
};

// Splits "A\B\C" into its components; false for a leading backslash, an
// empty component, a component longer than 255 characters or more than 512
// components. A trailing backslash is ignored. An empty text is the key
// itself.
bool splitPath(const std::u16string& text, Path* out);
bool sameName(const std::u16string& a, const std::u16string& b);

// Each call loads the hive when its file changed, and writes the hive back
// after a change. Results are Windows error codes.
LONG createKey(const std::string& hive, const Path& path, bool* created);
bool keyExists(const std::string& hive, const Path& path);
LONG setValue(const std::string& hive, const Path& path, const std::u16string& name, DWORD type,
              const BYTE* data, DWORD size);
LONG getValue(const std::string& hive, const Path& path, const std::u16string& name, Value* out);
LONG deleteValue(const std::string& hive, const Path& path, const std::u16string& name);
// Without recursive, a key that has subkeys is refused (ERROR_ACCESS_DENIED).
LONG deleteKey(const std::string& hive, const Path& path, bool recursive);
LONG listValues(const std::string& hive, const Path& path, std::vector<Value>* out);
LONG listSubkeys(const std::string& hive, const Path& path, std::vector<std::u16string>* out);

}  // namespace plat::registry
