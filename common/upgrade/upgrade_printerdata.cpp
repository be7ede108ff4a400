// Upgrade of a stored printer-data block: the version keys, the decision, and
// the upgrade within the current generation.
#include <algorithm>
#include <cstring>

#include "defaults/cdm_defaults.h"
#include "devmode/devmode.h"
#include "printerdata/printerdata.h"
#include "settings/ddm_access.h"
#include "settings/setting_ids.h"
#include "upgrade/upgrade_internal.h"

using upg::readSetting;
using upg::writeDefault;
using upg::writeSetting;

namespace {

// A model whose older blocks carry a model identifier that is not its own.
constexpr WORD kModelWithForeignId = 115;

// Fills `block` with the defaults; true when done.
bool local_MakeDefaults(LPVOID block, CdddHandle* cddd) {
  // The defaults routine is given a DEVMODE along with the block; this one is scratch and is
  // dropped on return.
  upg::GlobalPtr devmode((BYTE*)dmCreateYNLDEVMODE(0));
  if (!devmode) return false;
  // Settings without a default stay zero, so nothing of the block's former content survives.
  std::memset(block, 0, PD_BLOCK_SIZE);
  return cdm_SetDefaultDevmode(cddd, devmode.get(), block, u"DummyName") != 0;
}

// Keeps the low 16 bits of the widened value. On failure `v` is left as it was.
bool readWord(WORD id, LPCVOID block, WORD* v) {
  DWORD value = 0;
  if (!readSetting(id, nullptr, block, &value)) return false;
  *v = (WORD)value;
  return true;
}

// False means the flag could not be read; the flag's own state comes back only through `on`.
bool flagSet(WORD id, LPCVOID block, bool* on) {
  DWORD v = 0;
  if (!readSetting(id, nullptr, block, &v)) return false;
  *on = v != 0;
  return true;
}

// The device value of the index-th (1-based) choice of a setting; false
// when the device data have no such choice.
bool local_GetItemValue(CdddHandle* cddd, WORD id, WORD index, DWORD* value) {
  WORD err = 0;
  DddGUIData* gui = nullptr;
  // From here on the item data must be freed, which is why later failures go into `ok` and do not
  // return early.
  if (!cdddGetSelectItemData(cddd, id, index, &gui, &err) || !gui) return false;
  void* p = nullptr;
  WORD type = 0;
  bool ok = cdddGetSelectItemForDataTbl(gui, &p, nullptr, &type, nullptr) && p && type != DDMT_STRING;
  if (ok) {
    // The item's type tells how many bytes may be read: one, two, or four for the remaining types.
    // A DDMT_SHORT is widened without its sign, so -1 comes out as 65535.
    switch (type) {
      case DDMT_BYTE:
        *value = *static_cast<const BYTE*>(p);
        break;
      case DDMT_SHORT:
      case DDMT_WORD: {
        WORD w;
        std::memcpy(&w, p, 2);
        *value = w;
        break;
      }
      default:
        std::memcpy(value, p, 4);
        break;
    }
  }
  cdddSelectItemDataFree(gui);
  return ok;
}

}  // namespace

// `currentBlock` must already hold the defaults, as the current versions and size are read from
// it. Both keys are written together at the end, or neither is.
INT local_GetPrinterDataKeyValue(LPVOID storedBlock, LPVOID currentBlock, CdddHandle* cddd,
                                 PrinterDataKey* stored, PrinterDataKey* current) {
  if (!storedBlock || !currentBlock || !stored || !current) return 0;
  PrinterDataKey c{}, s{};
  if (!readWord(DDMID_PD_DRIVER_VERSION, currentBlock, &c.DriverVersion) ||
      !readWord(DDMID_PD_STRUCT_VERSION, currentBlock, &c.DmStructVersion) ||
      !readWord(DDMID_PD_SIZE, currentBlock, &c.PrinterDataSize))
    return 0;
  // Only an unreadable identifier stops here; device data that offer none (result 2) still yield a
  // key.
  if (upg::currentModelId(cddd, &c.ModelId) == 0) return 0;
  if (!readWord(DDMID_PD_DRIVER_VERSION, storedBlock, &s.DriverVersion) ||
      !readWord(DDMID_PD_STRUCT_VERSION, storedBlock, &s.DmStructVersion) ||
      !readWord(DDMID_PD_SIZE, storedBlock, &s.PrinterDataSize))
    return 0;
  // Blocks before 0x4003 carry no model identifier, and 0x4005 blocks of one
  // model carry a wrong one: they count as the current model's.
  if (s.DmStructVersion < 0x4003 || (s.DmStructVersion == 0x4005 && c.ModelId == kModelWithForeignId)) {
    // Taking the current identifier makes the model test in the version check pass, so the
    // versions alone decide about such a block.
    s.ModelId = c.ModelId;
  } else if (!readWord(DDMID_MODEL_ID, storedBlock, &s.ModelId)) {
    return 0;
  }
  *stored = s;
  *current = c;
  return 1;
}

// Another model's block is never taken over, whatever its versions. The block size plays no part
// here; local_Upgrade_PD checks it after the copy.
WORD local_VersionUpCheck_PD(const PrinterDataKey* stored, const PrinterDataKey* current) {
  if (stored->ModelId != current->ModelId) return UPG_DECIDE_DEFAULTS;
  if (stored->DriverVersion > current->DriverVersion) return UPG_DECIDE_DEFAULTS;
  // Equal driver versions with different structure versions offer no upgrade path, so they end in
  // the defaults.
  if (stored->DriverVersion == current->DriverVersion)
    return stored->DmStructVersion == current->DmStructVersion ? UPG_DECIDE_COPY : UPG_DECIDE_DEFAULTS;
  return stored->DmStructVersion >= UPG_PD_LEGACY_LIMIT ? UPG_DECIDE_UPGRADE : UPG_DECIDE_LEGACY;
}

// ---- steps ----------------------------------------------------------------------

INT local_UpgradeMaxBookletNumber(const PrinterDataKey* key, LPVOID out, CdddHandle* cddd) {
  // Only blocks of exactly structure 0x5002 are touched, and in them only a zero is replaced; a
  // nonzero maximum is kept.
  if (key->DmStructVersion != 0x5002) return 1;
  DWORD v = 0;
  if (!readSetting(DDMID_BOOKLET_MAX, nullptr, out, &v)) return 0;
  return v == 0 ? writeDefault(cddd, DDMID_BOOKLET_MAX, nullptr, out) : 1;
}

INT local_UpgradeFinisherType(const PrinterDataKey* key, LPVOID source, LPVOID out, CdddHandle* cddd) {
  if (key->DmStructVersion >= 0x5011) return 1;
  bool finisher = false;
  if (!flagSet(DDMID_OPT_STAPLE, source, &finisher)) return 0;
  // Without the staple option there is no finisher to name, and the copied 0x1107 value stays.
  if (!finisher) return 1;
  WORD model = 0;
  // The type is derived from the model alone, so device data without an identifier fail this step,
  // whereas the tray step lets them pass.
  if (upg::currentModelId(cddd, &model) != 1) return 0;
  DWORD type;
  // An identifier of 0x47 is masked to 0x40 and gives type 1. A family not listed fails the step,
  // and the caller falls back to the defaults.
  switch (upg::modelFamily(model)) {
    case 0x20:
      type = 4;
      break;
    case 0x30:
    case 0x40:
    case 0xA0:
    case 0x110:
      type = 1;
      break;
    case 0x190:
      type = 2;
      break;
    default:
      return 0;
  }
  return writeSetting(0x1107, nullptr, out, type);
}

INT local_UpgradeMemorySelect(const PrinterDataKey* key, LPVOID source, LPVOID out, CdddHandle* cddd) {
  if (key->DmStructVersion >= 0x5005) return 1;
  bool unused = false, expanded = false;
  if (!flagSet(0x1008, source, &unused) || !flagSet(0x1015, source, &expanded)) return 0;
  DWORD value = 0;
  // Choices count from 1: the second is taken when 0x1015 is set, otherwise the first. A choice
  // the device data lack gives 0 and is no failure.
  if (!local_GetItemValue(cddd, DDMID_MEMORY_SELECT, expanded ? 2 : 1, &value)) value = 0;
  return writeSetting(DDMID_MEMORY_SELECT, nullptr, out, value);
}

INT local_UpgradeTrayModulet(const PrinterDataKey* key, LPVOID source, LPVOID out, CdddHandle* cddd) {
  if (key->DmStructVersion >= 0x5010) return 1;
  WORD model = 0;
  const INT r = upg::currentModelId(cddd, &model);
  if (r == 0) return 0;
  // Only identifiers 0x30 to 0x3F are converted; any other model, or none at all, leaves the
  // copied value alone.
  if (r != 1 || upg::modelFamily(model) != 0x30) return 1;
  bool three = false, two = false, one = false;
  if (!flagSet(0x100B, source, &three) || !flagSet(0x100A, source, &two) || !flagSet(0x1009, source, &one))
    return 0;
  // The highest flag wins: with 0x100B and 0x1009 both set the result is 3, and with none set it
  // is 0.
  return writeSetting(0x1105, nullptr, out, three ? 3 : two ? 2 : one ? 1 : 0);
}

INT local_UpgradeUserNameType(const PrinterDataKey* key, LPVOID source, LPVOID out, CdddHandle* cddd) {
  if (key->DmStructVersion >= 0x5010) return 1;
  DWORD v = 0;
  if (!readSetting(DDMID_USER_NAME_TYPE, nullptr, source, &v)) return 0;
  // Old types 5 and 6 also stood for the account mode, which is now written on its own for every
  // value: 1 for these two, 0 for the rest.
  if (!writeSetting(DDMID_ACCOUNT_MODE, nullptr, out, (v == 5 || v == 6) ? 1 : 0)) return 0;
  // Type 1 is renumbered to 7. Type 5 goes back to the default type and sets 0x143A to 7, while
  // type 6 and the others keep their number.
  if (v == 1) return writeSetting(DDMID_USER_NAME_TYPE, nullptr, out, 7);
  if (v == 5)
    return writeDefault(cddd, DDMID_USER_NAME_TYPE, nullptr, out) && writeSetting(0x143A, nullptr, out, 7);
  return 1;
}

INT local_UpgradeHCFSelect(const PrinterDataKey* key, LPVOID source, LPVOID out) {
  if (key->DmStructVersion > 0x5040) return 1;
  bool hcf = false;
  if (!flagSet(DDMID_OPT_HI_CAPACITY, source, &hcf)) return 0;
  // The option moves to the tray setting, and the old flag is cleared afterwards whether or not it
  // was set.
  if (hcf && !writeSetting(DDMID_HI_CAPACITY_TRAY, nullptr, out, 1)) return 0;
  return writeSetting(DDMID_OPT_HI_CAPACITY, nullptr, out, 0);
}

INT local_Upgrade_PD(const PrinterDataKey* key, LPVOID source, LPVOID out, CdddHandle* cddd) {
  if (!key || !source || !out) return 0;
  if (!local_MakeDefaults(out, cddd)) return 0;
  // The copy below can overwrite these three words with the stored ones, so they are read from the
  // defaults first and written back after it.
  WORD size = 0, driver = 0, structure = 0;
  if (!readWord(DDMID_PD_SIZE, out, &size) || !readWord(DDMID_PD_DRIVER_VERSION, out, &driver) ||
      !readWord(DDMID_PD_STRUCT_VERSION, out, &structure))
    return 0;
  // The size is the one the key claims, capped at the block. A claim above PD_BLOCK_SIZE is
  // refused further down; a smaller one leaves the defaults in the bytes beyond it.
  const DWORD copied = std::min<DWORD>(key->PrinterDataSize, PD_BLOCK_SIZE);
  std::memcpy(out, source, copied);
  if (!writeSetting(DDMID_PD_DRIVER_VERSION, nullptr, out, driver) ||
      !writeSetting(DDMID_PD_STRUCT_VERSION, nullptr, out, structure) ||
      !writeSetting(DDMID_PD_SIZE, nullptr, out, size))
    return 0;
  // A stored block larger than the current one cannot be taken over whole.
  if (copied < key->PrinterDataSize) return 0;
  bool ok = local_UpgradeMaxBookletNumber(key, out, cddd) != 0;
  // Each step is called before `ok` is looked at, so one failure does not keep the later steps
  // from running.
  ok = local_UpgradeFinisherType(key, source, out, cddd) != 0 && ok;
  ok = local_UpgradeMemorySelect(key, source, out, cddd) != 0 && ok;
  ok = local_UpgradeTrayModulet(key, source, out, cddd) != 0 && ok;
  ok = local_UpgradeUserNameType(key, source, out, cddd) != 0 && ok;
  ok = local_UpgradeHCFSelect(key, source, out) != 0 && ok;
  return ok ? 1 : 0;
}

// Both blocks must be PD_BLOCK_SIZE bytes long. They may be the same block, because the stored one
// is copied before any output is written.
INT CommonConvertPrinterData(LPVOID storedBlock, LPVOID outBlock, CdddHandle* cddd) {
  if (!storedBlock || !outBlock || !cddd) return UPG_RESULT_FAILED;
  // The output is written before the stored block is read: keep a copy.
  upg::GlobalPtr stored((BYTE*)GlobalAlloc(GPTR, PD_BLOCK_SIZE));
  if (!stored) return UPG_RESULT_FAILED;
  std::memcpy(stored.get(), storedBlock, PD_BLOCK_SIZE);
  auto defaults = [&] {
    return local_MakeDefaults(outBlock, cddd) ? UPG_RESULT_DEFAULTS : UPG_RESULT_FAILED;
  };
  if (defaults() == UPG_RESULT_FAILED) return UPG_RESULT_FAILED;

  PrinterDataKey storedKey{}, current{};
  // The output holds fresh defaults at this point and so serves as the current block.
  if (!local_GetPrinterDataKeyValue(stored.get(), outBlock, cddd, &storedKey, &current))
    return UPG_RESULT_DEFAULTS;
  switch (local_VersionUpCheck_PD(&storedKey, &current)) {
    case UPG_DECIDE_COPY:
      std::memcpy(outBlock, stored.get(), PD_BLOCK_SIZE);
      return UPG_RESULT_COPIED;
    case UPG_DECIDE_UPGRADE:
      // A failed upgrade leaves a partly converted block, so the defaults are written once more
      // and their result is returned.
      return local_Upgrade_PD(&storedKey, stored.get(), outBlock, cddd) ? UPG_RESULT_UPGRADED : defaults();
    case UPG_DECIDE_LEGACY: {
      upg::GlobalPtr work((BYTE*)GlobalAlloc(GPTR, PD_BLOCK_SIZE));
      if (!work) return defaults();
      PrinterDataKey k = current;
      // The translated block is presented as the oldest structure the steps accept, with the
      // current size and model, so the steps for later structures still run on it.
      k.DmStructVersion = UPG_PD_LEGACY_LIMIT;
      if (Upgrade_LegacyPD(&storedKey, stored.get(), &current, work.get(), cddd) &&
          local_Upgrade_PD(&k, work.get(), outBlock, cddd))
        return UPG_RESULT_UPGRADED;
      return defaults();
    }
    default:
      // The output already holds the defaults written above.
      return UPG_RESULT_DEFAULTS;
  }
}
