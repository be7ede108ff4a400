// Upgrade of a stored driver DEVMODE: the version keys, the decision, and the
// upgrade within the current generation.
#include <algorithm>
#include <cstring>

#include "core/le.h"
#include "core/wtext.h"
#include "defaults/cdm_defaults.h"
#include "devmode/devmode.h"
#include "printerdata/printerdata.h"
#include "settings/ddm_access.h"
#include "settings/setting_ids.h"
#include "upgrade/printer_block.h"
#include "upgrade/upgrade_internal.h"

using upg::readSetting;
using upg::StoredView;
using upg::writeDefault;
using upg::writeSetting;

namespace {

// A stored private part must reach past the model name to carry a key.
constexpr WORD kMinPrivateSize = 69;
// The private part opens with two version words and then this name field, 4 + 64 = 68 bytes, so
// the minimum of 69 asks for at least one byte beyond it.
constexpr DWORD kModelNameBytes = 64;

// Fills the output with the defaults for the device name.
bool local_MakeDefaults(LPVOID out, LPCWSTR deviceName, CdddHandle* cddd) {
  // Cleared first, so that a setting for which the device offers no default is left at zero and
  // not at whatever the buffer held.
  dmZeroClearYNLDEVMODE(out, 0);
  return cdm_SetDefaultDevmode(cddd, out, nullptr, deviceName) != 0;
}

// Any nonzero value counts as set. False means the field could not be read, not that it is off,
// and `on` is then left untouched.
bool flagSet(WORD id, LPCVOID source, DWORD sourceBytes, bool* on) {
  DWORD v = 0;
  if (!readSetting(id, source, nullptr, &v, sourceBytes)) return false;
  *on = v != 0;
  return true;
}

// Copies the public and the private part of `source` into `out`, keeping the
// output's own sizes and versions; the number of bytes copied, or -1 when
// the source does not hold the parts its sizes describe.
LONG local_ConvertDevmode(StoredView source, LPVOID out) {
  auto* o = static_cast<BYTE*>(out);
  WORD srcSize = 0, srcExtra = 0;
  if (!source.u16(upg::kOffSize, &srcSize) || !source.u16(upg::kOffDriverExtra, &srcExtra)) return -1;
  const WORD outSize = le_Load16(o + upg::kOffSize);
  const WORD outExtra = le_Load16(o + upg::kOffDriverExtra);
  // The output must hold defaults already, since its own sizes steer the copy: the public part has
  // to reach past dmDriverExtra (70 + 2 = 72 bytes), the private part has to hold its two version
  // words, and both together must fit the record.
  if (outSize < upg::kOffDriverExtra + 2 || (DWORD)outSize + outExtra > YNLDEVMODE_SIZE || outExtra < 4)
    return -1;

  // With a stored public part of 200 bytes and an output one of 220, 200 bytes are copied and the
  // last 20 keep their defaults.
  const WORD pub = std::min(srcSize, outSize);
  if (!source.has(0, pub)) return -1;
  // The copy below can overwrite offsets 66 to 71, so the output's driver version is saved here
  // and put back together with its two sizes.
  const WORD driverVersion = le_Load16(o + upg::kOffDriverVersion);
  std::memcpy(o, source.p, pub);
  le_Store16(o + upg::kOffDriverVersion, driverVersion);
  le_Store16(o + upg::kOffSize, outSize);
  le_Store16(o + upg::kOffDriverExtra, outExtra);

  const WORD priv = std::min(srcExtra, outExtra);
  // The source's private part starts at its own dmSize, which may differ from the output's. A
  // failure here comes after the public part was overwritten, so the caller must not use the
  // output as it stands.
  if (!source.has(srcSize, priv)) return -1;
  const WORD structVersion = le_Load16(o + outSize);
  const WORD privDriverVersion = le_Load16(o + outSize + 2);
  std::memmove(o + outSize, source.p + srcSize, priv);
  le_Store16(o + outSize, structVersion);
  le_Store16(o + outSize + 2, privDriverVersion);
  return (LONG)pub + priv;
}

}  // namespace

// Reads the key from the raw bytes through the bounded view, because a stored record may be short.
// `key` is written only on success.
INT GetStoredDevmodeKey(LPCVOID devmode, DWORD bytes, DevmodeKey* key) {
  if (!devmode || !key) return 0;
  StoredView v{static_cast<const BYTE*>(devmode), bytes};
  DevmodeKey k{};
  if (!v.u16(upg::kOffSpecVersion, &k.dmSpecVersion) || !v.u16(upg::kOffSize, &k.dmSize) ||
      !v.u16(upg::kOffDriverExtra, &k.dmDriverExtra))
    return 0;
  if (k.dmDriverExtra < kMinPrivateSize) return 0;
  // The private part starts at the record's own dmSize; its key must lie
  // inside the bytes that exist before any of it is read.
  const DWORD at = k.dmSize;
  if (!v.has(at, 4 + kModelNameBytes)) return 0;
  v.u16(at, &k.DmStructVersion);
  v.u16(at + 2, &k.DriverVersion);
  std::memcpy(k.ModelName, v.p + at + 4, kModelNameBytes);
  // A stored name may fill its field without a terminator, and lstrcmpiW in the version check
  // needs one.
  k.ModelName[UPG_MODEL_NAME_CHARS] = 0;
  *key = k;
  return 1;
}

// Builds the same key through the settings layer. No byte count is passed, so the record must have
// its full size, as the defaults have.
INT local_GetDevmodeKeyValue(LPVOID currentDevmode, DevmodeKey* key) {
  if (!currentDevmode || !key) return 0;
  DevmodeKey k{};
  DWORD v = 0;
  if (!readSetting(DDMID_SIZE, currentDevmode, nullptr, &v)) return 0;
  k.dmSize = (WORD)v;
  if (!readSetting(DDMID_SPEC_VERSION, currentDevmode, nullptr, &v)) return 0;
  k.dmSpecVersion = (WORD)v;
  if (!readSetting(DDMID_DRIVER_EXTRA, currentDevmode, nullptr, &v)) return 0;
  k.dmDriverExtra = (WORD)v;
  if (!readSetting(DDMID_STRUCT_VERSION, currentDevmode, nullptr, &v)) return 0;
  k.DmStructVersion = (WORD)v;
  if (!readSetting(DDMID_DM_DRIVER_VERSION, currentDevmode, nullptr, &v)) return 0;
  k.DriverVersion = (WORD)v;
  WORD type = 0;
  DWORD size = 0;
  DWORD_PTR text = 0;
  // The name is fetched together with its type, because only a DDMT_STRING value may be taken as a
  // pointer to text.
  if (ddm_GetValue(DDMID_MODEL_NAME, currentDevmode, nullptr, &type, &size, &text) != DDM_OK ||
      type != DDMT_STRING)
    return 0;
  const auto* name = reinterpret_cast<LPCWSTR>(text);
  wtext_Copy(k.ModelName, UPG_MODEL_NAME_CHARS + 1, name);
  *key = k;
  return 1;
}

// Chooses how a stored record is taken over. Size, spec version and model name, compared without
// regard to case, must agree before the driver versions count at all.
WORD local_VersionUpCheck_DM(const DevmodeKey* stored, const DevmodeKey* current) {
  if (stored->dmSize != current->dmSize || stored->dmSpecVersion != current->dmSpecVersion ||
      lstrcmpiW(stored->ModelName, current->ModelName) != 0)
    return UPG_DECIDE_DEFAULTS;
  if (stored->DriverVersion > current->DriverVersion) return UPG_DECIDE_DEFAULTS;
  // Under equal driver versions the structure versions must match too: 0x5040 against 0x5040 is
  // copied, 0x5011 against 0x5040 gives defaults.
  if (stored->DriverVersion == current->DriverVersion)
    return stored->DmStructVersion == current->DmStructVersion ? UPG_DECIDE_COPY : UPG_DECIDE_DEFAULTS;
  // Only a record of an older driver version gets here; its structure version decides whether it
  // needs translating before the steps can run.
  return stored->DmStructVersion >= UPG_DM_LEGACY_LIMIT ? UPG_DECIDE_UPGRADE : UPG_DECIDE_LEGACY;
}

// ---- steps ----------------------------------------------------------------------

INT local_UpgradeKibFamily(const DevmodeKey*, LPVOID out, CdddHandle* cddd) {
  WORD model = 0;
  // The result is 1 only with an identifier in hand. The family drops the low four bits, so 0x20
  // to 0x2F match below and have the copied output kind replaced by the default.
  INT r = upg::currentModelId(cddd, &model);
  if (r == 0) return 0;
  // A model whose device data name no model identifier belongs to no family.
  if (r == 1 && upg::modelFamily(model) == 0x20) return writeDefault(cddd, DDMID_OUTPUT_KIND, out, nullptr);
  return 1;
}

INT local_UpgradeResConversionThreshold(const DevmodeKey*, LPVOID out, CdddHandle* cddd) {
  DWORD v = 0;
  if (!readSetting(0x15E, out, nullptr, &v)) return 0;
  // A zero in the converted record is treated as no value. If the device offers no default either,
  // the step fails and the whole upgrade with it.
  return v == 0 ? writeDefault(cddd, 0x15E, out, nullptr) : 1;
}

INT local_UpgradeColorToBlack(const DevmodeKey* key, LPCVOID source, DWORD sourceBytes, LPVOID out) {
  // From structure 0x5005 on, the copied value stands. After a legacy translation the key carries
  // UPG_DM_LEGACY_LIMIT, so the test sees that version and not the stored one.
  if (key->DmStructVersion >= 0x5005) return 1;
  bool a = false, b = false;
  if (!flagSet(0x51C, source, sourceBytes, &a) || !flagSet(0x51F, source, sourceBytes, &b)) return 0;
  // Two flags become one number: the first alone gives 1, the second alone 2, both 3.
  return writeSetting(0x1C6, out, nullptr, (a ? 1 : 0) + (b ? 2 : 0));
}

INT local_UpgradeGrayH(const DevmodeKey* key, LPCVOID source, DWORD sourceBytes, LPVOID out) {
  if (key->DmStructVersion >= 0x5005) return 1;
  bool a = false, b = false;
  if (!flagSet(0x51A, source, sourceBytes, &a) || !flagSet(0x51D, source, sourceBytes, &b)) return 0;
  // Packed in the same way as 0x1C6, from another pair of flags.
  return writeSetting(0x1C7, out, nullptr, (a ? 1 : 0) + (b ? 2 : 0));
}

INT local_UpgradeSaddleStaple(const DevmodeKey* key, LPCVOID source, DWORD sourceBytes, LPVOID out) {
  if (key->DmStructVersion >= 0x5040) return 1;
  DWORD composition = 0, staple = 0;
  bool saddle = false;
  if (!readSetting(DDMID_COMPOSITION, source, nullptr, &composition, sourceBytes) ||
      !readSetting(DDMID_STAPLE, source, nullptr, &staple, sourceBytes) ||
      !flagSet(DDMID_SADDLE_STITCH, source, sourceBytes, &saddle))
    return 0;
  auto centreStaple = [&] {
    return writeSetting(0x1C0, out, nullptr, 5) && writeSetting(0x1D1, out, nullptr, 2);
  };
  // Outside composition 2 the saddle flag is cleared even if it was stored as set, and only a
  // staple value of 11 brings the centre settings.
  if (composition != 2) {
    if (!writeSetting(DDMID_SADDLE_STITCH, out, nullptr, 0)) return 0;
    return staple == 11 ? centreStaple() : 1;
  }
  // The flag is turned into a staple value: composition 2 with the flag set and staple 0 becomes
  // flag 0, staple 11, 0x1C0 = 5 and 0x1D1 = 2.
  if (saddle)
    return writeSetting(DDMID_SADDLE_STITCH, out, nullptr, 0) &&
           writeSetting(DDMID_STAPLE, out, nullptr, 11) && centreStaple();
  return staple == 11 ? centreStaple() : 1;
}

INT local_UpgradePDtoDM(const DevmodeKey* key, LPVOID out, LPCWSTR deviceName, CdddHandle* cddd) {
  if (key->DmStructVersion >= 0x5005) return 1;
  // Only read here: read access is enough, so converting works for every user.
  upg::OpenedPrinter printer(deviceName, PRINTER_ACCESS_USE);
  // The values come from the printer's own block and not from the source record, so a printer that
  // cannot be opened fails the whole DEVMODE upgrade.
  if (!printer) return 0;
  upg::GlobalPtr block((BYTE*)GlobalAlloc(GPTR, PD_BLOCK_SIZE));
  if (!block || !pd_GetPrinterData(printer.get(), block.get(), cddd)) return 0;
  // Each pair holds the printer-data setting to read and the DEVMODE setting that receives its
  // value.
  static constexpr WORD kPairs[][2] = {
      {0x1613, 0x1C8}, {0x1614, 0x1C9}, {0x1611, 0x534}, {0x1610, 0x535}, {0x1612, 0x536}};
  for (const auto& pair : kPairs) {
    DWORD v = 0;
    if (!readSetting(pair[0], nullptr, block.get(), &v) || !writeSetting(pair[1], out, nullptr, v)) return 0;
  }
  return 1;
}

// When this returns 0 the output may be half converted, so callers write the defaults again before
// handing it on.
INT local_Upgrade_DM(const DevmodeKey* key, LPCVOID source, DWORD sourceBytes, LPVOID out, LPCWSTR deviceName,
                     CdddHandle* cddd) {
  if (!key || !source || !out) return 0;
  if (!local_MakeDefaults(out, deviceName, cddd)) return 0;
  // If the current parts were 220 + 5176 bytes and the stored ones 220 + 5200, 5396 bytes would be
  // copied against 5420 claimed, and the upgrade would be refused.
  const LONG copied = local_ConvertDevmode(StoredView{static_cast<const BYTE*>(source), sourceBytes}, out);
  // A stored DEVMODE larger than the current one cannot be taken over whole.
  bool ok = copied >= 0 && copied >= (LONG)key->dmSize + key->dmDriverExtra;
  if (!ok) return 0;
  // Every step runs, so that each sees the same record whatever the others did.
  ok = local_UpgradeKibFamily(key, out, cddd) != 0;
  // The call stands to the left of `&& ok`; the other way round, an earlier failure would skip it.
  ok = local_UpgradeResConversionThreshold(key, out, cddd) != 0 && ok;
  ok = local_UpgradeColorToBlack(key, source, sourceBytes, out) != 0 && ok;
  ok = local_UpgradeGrayH(key, source, sourceBytes, out) != 0 && ok;
  ok = local_UpgradeSaddleStaple(key, source, sourceBytes, out) != 0 && ok;
  ok = local_UpgradePDtoDM(key, out, deviceName, cddd) != 0 && ok;
  return ok ? 1 : 0;
}

// The stored record must not overlap the output, which is filled with defaults before the stored
// bytes are read. The output must have room for a whole record.
INT upg_UpgradeDevmodeBounded(LPCVOID storedDevmode, DWORD storedBytes, LPVOID outDevmode, LPCWSTR deviceName,
                              CdddHandle* cddd) {
  if (!outDevmode || !cddd) return UPG_RESULT_FAILED;
  auto defaults = [&] {
    return local_MakeDefaults(outDevmode, deviceName, cddd) ? UPG_RESULT_DEFAULTS : UPG_RESULT_FAILED;
  };
  if (defaults() == UPG_RESULT_FAILED) return UPG_RESULT_FAILED;

  DevmodeKey current{}, stored{};
  // The defaults just written carry the current sizes, versions and model name, so they supply the
  // key to compare with. They also are the answer if either key cannot be read.
  if (!local_GetDevmodeKeyValue(outDevmode, &current)) return UPG_RESULT_DEFAULTS;
  if (!storedDevmode || !GetStoredDevmodeKey(storedDevmode, storedBytes, &stored)) return UPG_RESULT_DEFAULTS;

  switch (local_VersionUpCheck_DM(&stored, &current)) {
    case UPG_DECIDE_COPY: {
      // Bytes the stored record lacks keep their defaults; a record that
      // claims another private size than its layout's gets the true one, so
      // no reader is sent past the buffer.
      const DWORD n = std::min<DWORD>(storedBytes, YNLDEVMODE_SIZE);
      std::memmove(outDevmode, storedDevmode, n);
      auto* o = static_cast<BYTE*>(outDevmode);
      le_Store16(o + upg::kOffSize, current.dmSize);
      le_Store16(o + upg::kOffDriverExtra, current.dmDriverExtra);
      return UPG_RESULT_COPIED;
    }
    case UPG_DECIDE_UPGRADE:
      if (local_Upgrade_DM(&stored, storedDevmode, storedBytes, outDevmode, deviceName, cddd))
        return UPG_RESULT_UPGRADED;
      // The failed upgrade has already changed the output, so the defaults are built anew.
      return defaults();
    case UPG_DECIDE_LEGACY: {
      upg::GlobalPtr work((BYTE*)dmCreateYNLDEVMODE(0));
      if (!work) return defaults();
      DevmodeKey k = current;
      // The translated record counts as one of the current size and model at the oldest structure
      // the steps accept, so the version tests in the steps are made against that limit.
      k.DmStructVersion = UPG_DM_LEGACY_LIMIT;
      if (Upgrade_LegacyDM(&stored, storedDevmode, storedBytes, &current, work.get(), deviceName, cddd) &&
          local_Upgrade_DM(&k, work.get(), YNLDEVMODE_SIZE, outDevmode, deviceName, cddd))
        return UPG_RESULT_UPGRADED;
      return defaults();
    }
    default:
      return UPG_RESULT_DEFAULTS;
  }
}

INT UpgradeDefaultDevmode(LPVOID storedDevmode, LPVOID outDevmode, LPCWSTR deviceName, CdddHandle* cddd) {
  // Two null pointers are equal as well; they go on to the bounded call, which rejects the null
  // output.
  if (storedDevmode == outDevmode && storedDevmode) {
    // Converting in place: work from a copy of the stored record.
    upg::GlobalPtr copy((BYTE*)dmCreateYNLDEVMODE(0));
    if (!copy) return UPG_RESULT_FAILED;
    dmCopyYNLDEVMODE(copy.get(), storedDevmode, 0);
    return upg_UpgradeDevmodeBounded(copy.get(), YNLDEVMODE_SIZE, outDevmode, deviceName, cddd);
  }
  // No length comes with the stored record here, so the caller must supply one with all
  // YNLDEVMODE_SIZE bytes readable.
  return upg_UpgradeDevmodeBounded(storedDevmode, YNLDEVMODE_SIZE, outDevmode, deviceName, cddd);
}
