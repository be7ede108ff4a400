// The installed model's settings by name; see model_settings.h.
#include "model_settings.h"

#include <algorithm>
#include <cctype>

#include "defaults/cdm_select.h"
#include "selitem/selitem.h"
#include "settings/ddm_layout.h"

namespace ombrprint {

namespace {

bool sameName(const std::string& a, const std::string& b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                    [](unsigned char x, unsigned char y) { return std::tolower(x) == std::tolower(y); });
}

std::u16string wideOf(LPCWSTR s) { return s ? std::u16string(reinterpret_cast<const char16_t*>(s)) : u""; }

// A number value of the setting's type from its 32-bit slot.
int64_t numberOf(WORD type, DWORD_PTR slot) {
  switch (type) {
    case DDMT_SHORT:
      return static_cast<int16_t>(static_cast<uint16_t>(slot));
    case DDMT_WORD:
      return static_cast<uint16_t>(slot);
    case DDMT_BYTE:
      return static_cast<uint8_t>(slot);
    case DDMT_LONG:
    case DDMT_INT:
      return static_cast<int32_t>(static_cast<uint32_t>(slot));
    default:
      return static_cast<uint32_t>(slot);
  }
}

}  // namespace

std::string utf8(const std::u16string& s) {
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    char32_t c = s[i];
    if (c >= 0xD800 && c < 0xDC00 && i + 1 < s.size() && s[i + 1] >= 0xDC00 && s[i + 1] < 0xE000)
      c = 0x10000 + ((c - 0xD800) << 10) + (s[++i] - 0xDC00);
    else if (c >= 0xD800 && c < 0xE000)
      c = 0xFFFD;
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else if (c < 0x800) {
      out += static_cast<char>(0xC0 | (c >> 6));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      out += static_cast<char>(0xE0 | (c >> 12));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | (c >> 18));
      out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return out;
}

std::vector<ModelSetting> modelSettings(HANDLE printer, CdddHandle* cddd, HINSTANCE resource,
                                        const BYTE* devmode, const BYTE* printerData) {
  std::vector<ModelSetting> out;
  for (const DdmGroupRow* g = aId_FuncTbl; g->rows; ++g) {
    if (g->area != DDMA_DEVMODE && g->area != DDMA_NONDEV) continue;
    for (const DdmTableRow* r = g->rows; r->id; ++r) {
      cdmSelectInfo* info =
          cdmCreateSelectItemInfo(printer, cddd, r->id, resource, 0, nullptr, const_cast<BYTE*>(devmode),
                                  const_cast<BYTE*>(printerData));
      if (!info) continue;
      ModelSetting s;
      s.id = r->id;
      s.name = utf8(wideOf(info->name));
      // A setting the driver offers itself (copies) leaves the name to the
      // device data's option.
      if (s.name.empty()) {
        WORD method = 0, err = 0;
        DWORD count = 0;
        LPWSTR name = nullptr;
        void* option = nullptr;
        if (cdddGetSelectItemInfo(cddd, r->id, &method, &count, &name, &option, &err)) {
          s.name = utf8(wideOf(name));
          cdddSelectItemInfoFree(option);
        }
      }
      s.type = r->presented ? r->presented : r->type;
      s.range = info->method == CDM_SELMETHOD_SPIN || info->method == CDM_SELMETHOD_INPUT;
      const INT count = cdmGetSelectItemNum(info);
      for (INT i = 0; i < count && !s.name.empty(); ++i) {
        const cdmSelectItem* item = cdmGetSelectItemData(info, i);
        if (!item) continue;
        ModelChoice c;
        c.name = utf8(wideOf(item->text));
        // A range's limits are 16-bit numbers whatever the setting's type.
        const WORD type = s.range ? DDMT_SHORT : info->valueType;
        if (type == DDMT_STRING) {
          c.isText = true;
          c.text = wideOf(reinterpret_cast<LPCWSTR>(item->value));
        } else {
          c.number = numberOf(type, item->value);
        }
        s.choices.push_back(std::move(c));
        if (s.range && s.choices.size() == 2) break;
      }
      cdmSelectInfoFree(info);
      if (!s.name.empty()) out.push_back(std::move(s));
    }
  }
  std::sort(out.begin(), out.end(), [](const ModelSetting& a, const ModelSetting& b) { return a.id < b.id; });
  return out;
}

const ModelSetting* findSetting(const std::vector<ModelSetting>& settings, const std::string& name) {
  for (const ModelSetting& s : settings)
    if (sameName(s.name, name)) return &s;
  return nullptr;
}

const ModelSetting* findSetting(const std::vector<ModelSetting>& settings, WORD id) {
  for (const ModelSetting& s : settings)
    if (s.id == id) return &s;
  return nullptr;
}

const ModelChoice* findChoice(const ModelSetting& setting, const std::string& name) {
  if (setting.range) return nullptr;
  for (const ModelChoice& c : setting.choices)
    if (sameName(c.name, name)) return &c;
  return nullptr;
}

const ModelChoice* findChoice(const ModelSetting& setting, int64_t number) {
  if (setting.range) return nullptr;
  for (const ModelChoice& c : setting.choices)
    if (!c.isText && c.number == number) return &c;
  return nullptr;
}

}  // namespace ombrprint
