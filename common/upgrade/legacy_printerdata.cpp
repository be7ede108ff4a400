// Translation of printer-data blocks written by the earlier driver
// generations. Their layouts are prefixes of the current block; what moved is
// the list of user-defined papers.
#include <cstring>
#include <string>

#include "defaults/cdm_defaults.h"
#include "printerdata/printerdata.h"
#include "settings/ddm_access.h"
#include "settings/setting_ids.h"
#include "upgrade/upgrade_internal.h"

using upg::readSetting;
using upg::StoredView;
using upg::writeDefault;
using upg::writeSetting;

namespace {

// Rebuilds a printer-data block of an older layout as a current one. Upgrade_LegacyPD fills the
// work block with the model's defaults, lays the stored bytes over them, then runs correction
// steps that check the stored version and report success when it needs nothing from them. Defaults
// must come first, since whatever the stored bytes do not cover keeps them, and the corrections
// last, since they replace copied values. User papers go through local_SetPaper from two places
// split at version 0x4006: the translation handles ten papers, the last correction five.
constexpr DWORD kNameChars = 15;

// Blocks from this version on keep ten papers behind a 1604-byte prefix.
constexpr WORD kTenPapersVersion = 0x4006;
constexpr DWORD kTenPapersPrefix = 1604;
// 2 + 2 + 15 * 2 = 34 bytes, so the tenth record starts at 1604 + 9 * 34 = 1910 and ends at 1944.
constexpr DWORD kTenPapersRecord = 34;  // width, length, name
constexpr DWORD kTenPapers = 10;
// Before it, five papers: five widths, five lengths, five names.
constexpr DWORD kFiveWidths = 896, kFiveLengths = 906, kFiveNames = 916;
constexpr DWORD kFivePapers = 5;

constexpr WORD kModelWithForeignId = 115;

// Writes one paper into three consecutive-numbered settings. The width and length are already set
// if the name then fails, so a false result leaves the slot half written.
bool local_SetPaper(DWORD slot, WORD width, WORD length, StoredView stored, DWORD nameAt, LPVOID work) {
  if (!stored.has(nameAt, kNameChars * sizeof(WCHAR))) return false;
  std::u16string name;
  for (DWORD i = 0; i < kNameChars; ++i) {
    WCHAR c;
    std::memcpy(&c, stored.p + nameAt + i * sizeof(WCHAR), sizeof c);
    // A name filling all 15 characters has no terminator in the stored field; the loop bound ends
    // it, and the string supplies the terminator counted in the size below.
    if (c == 0) break;
    name += c;
  }
  const WCHAR* p = name.c_str();
  return writeSetting((WORD)(DDMID_USER_PAPER_WIDTH + slot), nullptr, work, width) &&
         writeSetting((WORD)(DDMID_USER_PAPER_LENGTH + slot), nullptr, work, length) &&
         ddm_SetValue((WORD)(DDMID_USER_PAPER_NAME + slot), nullptr, work, DDMT_STRING,
                      (DWORD)((name.size() + 1) * sizeof(WCHAR)), &p) == DDM_OK;
}

// Reads are bounded by PD_BLOCK_SIZE, not by the size in the stored key, so the stored block must
// really have that many bytes.
StoredView view(LPCVOID block) { return StoredView{static_cast<const BYTE*>(block), PD_BLOCK_SIZE}; }

}  // namespace

INT local_TranslatePrinterData(const PrinterDataKey* storedKey, LPVOID storedBlock, LPVOID workBlock) {
  if (!storedKey || !storedBlock || !workBlock) return 0;
  StoredView stored = view(storedBlock);
  if (storedKey->DmStructVersion < kTenPapersVersion) {
    // A block claiming more than a block holds is damaged.
    if (storedKey->PrinterDataSize > PD_BLOCK_SIZE) return 0;
    // A shorter stored block leaves the defaults in the rest of the work block; its five papers
    // are placed later by local_UpgradeCustomPaper.
    std::memcpy(workBlock, storedBlock, storedKey->PrinterDataSize);
    return 1;
  }
  std::memcpy(workBlock, storedBlock, kTenPapersPrefix);
  for (DWORD i = 0; i < kTenPapers; ++i) {
    const DWORD at = kTenPapersPrefix + i * kTenPapersRecord;
    WORD width = 0, length = 0;
    if (!stored.u16(at, &width) || !stored.u16(at + 2, &length) ||
        !local_SetPaper(i, width, length, stored, at + 4, workBlock))
      return 0;
  }
  return 1;
}

INT local_UpgradeOptionDuplexFlag(const PrinterDataKey* storedKey, LPVOID work, CdddHandle* cddd) {
  if (storedKey->DmStructVersion != 0x0100) return 1;
  // 0: the duplex unit is standard equipment of the model.
  if (ddma_IsDefaultOption(cddd->pPrimary, cddd->pCompanion, DDMID_OPT_DUPLEX) != 0) return 1;
  return writeSetting(DDMID_OPT_DUPLEX, nullptr, work, 1);
}

// Versions 0x4001 and 0x4002 take the current model number for every model, 0x4005 only for model
// 115; other blocks keep theirs.
INT local_UpgradeModelID(const PrinterDataKey* storedKey, const PrinterDataKey* currentKey, LPVOID work) {
  const WORD v = storedKey->DmStructVersion;
  if (v != 0x4001 && v != 0x4002 && !(v == 0x4005 && currentKey->ModelId == kModelWithForeignId)) return 1;
  return writeSetting(DDMID_MODEL_ID, nullptr, work, currentKey->ModelId);
}

INT local_UpgradePDLVersion(const PrinterDataKey* storedKey, const PrinterDataKey* currentKey, LPVOID work) {
  if (storedKey->DmStructVersion > 0x3000) return 1;
  struct Row {
    WORD family, setting;
    DWORD version;
  };
  static constexpr Row kRows[] = {{0x10, 0, 0x01010501}, {0x10, 1, 0x01010702}};
  DWORD setting = 0;
  // The old value is read from the work block, so the translation must have run before. With
  // family 0x10, setting 1 gives 0x01010702; a pair without a row changes nothing and still
  // succeeds.
  if (!readSetting(DDMID_OLD_PDL_VERSION, nullptr, work, &setting)) return 0;
  for (const Row& r : kRows)
    if (r.family == upg::modelFamily(currentKey->ModelId) && r.setting == setting)
      return writeSetting(DDMID_PDL_VERSION, nullptr, work, r.version);
  return 1;
}

INT local_UpgradeDeviceCollate(const PrinterDataKey* storedKey, LPVOID work, CdddHandle* cddd) {
  return storedKey->DmStructVersion >= 0x4005 ? 1 : writeDefault(cddd, 0x200E, nullptr, work);
}

INT local_UpgradeCustomPaper(const PrinterDataKey* storedKey, LPVOID storedBlock, LPVOID work) {
  if (storedKey->DmStructVersion >= kTenPapersVersion) return 1;
  StoredView stored = view(storedBlock);
  // Slot 2 reads its width at 900, its length at 910 and its name at 976. Slots 5 to 9 are not
  // written here.
  for (DWORD i = 0; i < kFivePapers; ++i) {
    WORD width = 0, length = 0;
    if (!stored.u16(kFiveWidths + 2 * i, &width) || !stored.u16(kFiveLengths + 2 * i, &length) ||
        !local_SetPaper(i, width, length, stored, kFiveNames + i * kNameChars * sizeof(WCHAR), work))
      return 0;
  }
  return 1;
}

INT Upgrade_LegacyPD(const PrinterDataKey* storedKey, LPVOID storedBlock, const PrinterDataKey* currentKey,
                     LPVOID workBlock, CdddHandle* cddd) {
  if (!storedKey || !storedBlock || !currentKey || !workBlock || !cddd) return 0;
  // Scratch space: the defaults call fills a DEVMODE along with the block, and only the block is
  // used.
  upg::GlobalPtr devmode((BYTE*)GlobalAlloc(GPTR, YNLDEVMODE_SIZE));
  if (!devmode) return 0;
  std::memset(workBlock, 0, PD_BLOCK_SIZE);
  if (!cdm_SetDefaultDevmode(cddd, devmode.get(), workBlock, u"DummyName")) return 0;
  if (!local_TranslatePrinterData(storedKey, storedBlock, workBlock)) return 0;
  if (!writeSetting(DDMID_PD_SIZE, nullptr, workBlock, currentKey->PrinterDataSize)) return 0;
  bool ok = local_UpgradeOptionDuplexFlag(storedKey, workBlock, cddd) != 0;
  // The call stands before "&& ok" so that this step runs even after an earlier one failed;
  // swapping the operands would skip it.
  ok = local_UpgradeModelID(storedKey, currentKey, workBlock) != 0 && ok;
  ok = local_UpgradePDLVersion(storedKey, currentKey, workBlock) != 0 && ok;
  ok = local_UpgradeDeviceCollate(storedKey, workBlock, cddd) != 0 && ok;
  ok = local_UpgradeCustomPaper(storedKey, storedBlock, workBlock) != 0 && ok;
  return ok ? 1 : 0;
}
