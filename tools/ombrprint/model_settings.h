// The installed model's settings as its property sheet offers them: each
// setting the document's DEVMODE or non-device data keeps that the model
// describes, with the model's own name for it and its choices by name, read
// through the same select information the sheets use. ombrprint lists them
// (--list-settings), takes settings and values by these names (--set) and
// names the settings a sheet changed.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "cddd/cddd.h"
#include "plat/win.h"

namespace ombrprint {

struct ModelChoice {
  std::string name;     // as the sheet shows it (UTF-8)
  bool isText = false;  // a text value (string settings)
  int64_t number = 0;   // the value of a number setting
  std::u16string text;  // the value of a text setting
};

struct ModelSetting {
  WORD id = 0;
  std::string name;  // the model's own name (UTF-8)
  WORD type = 0;     // DDMT_* of the setting
  // A range rather than a list: the first two choices are the lowest and
  // highest value (spin boxes and free inputs).
  bool range = false;
  std::vector<ModelChoice> choices;
};

// The settings of the printer's model. `resource` is the printer-interface
// module (its texts name some choices); `devmode` (the whole DEVMODE) and
// `printerData` give the texts of user-defined papers.
std::vector<ModelSetting> modelSettings(HANDLE printer, CdddHandle* cddd, HINSTANCE resource,
                                        const BYTE* devmode, const BYTE* printerData);

// The setting with this name (letter case ignored), or null.
const ModelSetting* findSetting(const std::vector<ModelSetting>& settings, const std::string& name);
const ModelSetting* findSetting(const std::vector<ModelSetting>& settings, WORD id);
// The choice with this name (letter case ignored), or null.
const ModelChoice* findChoice(const ModelSetting& setting, const std::string& name);
// The choice with this number value (a number setting), or null.
const ModelChoice* findChoice(const ModelSetting& setting, int64_t number);

// UTF-16 text as UTF-8.
std::string utf8(const std::u16string& s);

}  // namespace ombrprint
