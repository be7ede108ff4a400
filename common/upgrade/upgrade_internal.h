// Helpers shared by the upgrade and legacy translation sources.
#pragma once
#include <cstring>
#include <memory>

#include "core/holders.h"
#include "plat/win.h"
#include "upgrade/upgrade.h"

namespace upg {

// A stored record and the number of its bytes that exist. Every read checks
// that the whole field lies inside; a field that does not is unreadable.
struct StoredView {
  const BYTE* p;
  DWORD n;
  bool has(DWORD offset, DWORD width) const { return p && width <= n && offset <= n - width; }
  bool u8(DWORD offset, BYTE* v) const {
    if (!has(offset, 1)) return false;
    *v = p[offset];
    return true;
  }
  bool u16(DWORD offset, WORD* v) const {
    if (!has(offset, 2)) return false;
    std::memcpy(v, p + offset, 2);
    return true;
  }
  bool u32(DWORD offset, DWORD* v) const {
    if (!has(offset, 4)) return false;
    std::memcpy(v, p + offset, 4);
    return true;
  }
};

// Offsets of the public DEVMODE's own version and size fields.
inline constexpr DWORD kOffSpecVersion = 64;
inline constexpr DWORD kOffDriverVersion = 66;
inline constexpr DWORD kOffSize = 68;
inline constexpr DWORD kOffDriverExtra = 70;

// A setting's value widened to 32 bits (a string as its pointer); false when
// it cannot be read. `devmodeBytes` bounds a DEVMODE shorter than the whole
// record (0: the whole 5396 bytes).
bool readSetting(WORD id, LPCVOID devmode, LPCVOID printerData, DWORD* value, DWORD devmodeBytes = 0);
// Writes a number under the setting's own type (its presented type when it
// has one) and that type's size; the value keeps the low bytes the field
// holds. True when written.
bool writeSetting(WORD id, LPVOID devmode, LPVOID printerData, DWORD value);
// Writes the setting's default; 0 when the device offers none, as the
// defaults leave such a setting.
bool writeDefault(CdddHandle* cddd, WORD id, LPVOID devmode, LPVOID printerData);

// The device data's default model identifier (setting 0x1411): 1 with it,
// 2 when the device data offer none, 0 when it cannot be read.
INT currentModelId(CdddHandle* cddd, WORD* modelId);
// The family of a model identifier.
inline WORD modelFamily(WORD modelId) { return (WORD)(modelId & 0xFFF0); }

using GlobalPtr = GlobalBlock<BYTE>;

// A printer opened by name for the given access, closed with the object.
class OpenedPrinter {
 public:
  OpenedPrinter(LPCWSTR name, ACCESS_MASK access);
  ~OpenedPrinter();
  OpenedPrinter(const OpenedPrinter&) = delete;
  OpenedPrinter& operator=(const OpenedPrinter&) = delete;
  HANDLE get() const { return handle_; }
  explicit operator bool() const { return handle_ != nullptr; }

 private:
  HANDLE handle_ = nullptr;
};

}  // namespace upg

// Declared for the module's own sources and tests only.
// The key of a driver DEVMODE built by this driver (the defaults).
INT local_GetDevmodeKeyValue(LPVOID currentDevmode, DevmodeKey* key);
WORD local_VersionUpCheck_DM(const DevmodeKey* stored, const DevmodeKey* current);
// Keys of a stored and of the current printer-data block; 0 when unreadable.
INT local_GetPrinterDataKeyValue(LPVOID storedBlock, LPVOID currentBlock, CdddHandle* cddd,
                                 PrinterDataKey* stored, PrinterDataKey* current);
WORD local_VersionUpCheck_PD(const PrinterDataKey* stored, const PrinterDataKey* current);
INT local_Upgrade_DM(const DevmodeKey* key, LPCVOID source, DWORD sourceBytes, LPVOID out, LPCWSTR deviceName,
                     CdddHandle* cddd);
INT local_UpgradeKibFamily(const DevmodeKey* key, LPVOID out, CdddHandle* cddd);
INT local_UpgradeResConversionThreshold(const DevmodeKey* key, LPVOID out, CdddHandle* cddd);
INT local_UpgradeColorToBlack(const DevmodeKey* key, LPCVOID source, DWORD sourceBytes, LPVOID out);
INT local_UpgradeGrayH(const DevmodeKey* key, LPCVOID source, DWORD sourceBytes, LPVOID out);
INT local_UpgradeSaddleStaple(const DevmodeKey* key, LPCVOID source, DWORD sourceBytes, LPVOID out);
INT local_UpgradePDtoDM(const DevmodeKey* key, LPVOID out, LPCWSTR deviceName, CdddHandle* cddd);
INT local_Upgrade_PD(const PrinterDataKey* key, LPVOID source, LPVOID out, CdddHandle* cddd);
INT local_UpgradeMaxBookletNumber(const PrinterDataKey* key, LPVOID out, CdddHandle* cddd);
INT local_UpgradeFinisherType(const PrinterDataKey* key, LPVOID source, LPVOID out, CdddHandle* cddd);
INT local_UpgradeMemorySelect(const PrinterDataKey* key, LPVOID source, LPVOID out, CdddHandle* cddd);
INT local_UpgradeTrayModulet(const PrinterDataKey* key, LPVOID source, LPVOID out, CdddHandle* cddd);
INT local_UpgradeUserNameType(const PrinterDataKey* key, LPVOID source, LPVOID out, CdddHandle* cddd);
INT local_UpgradeHCFSelect(const PrinterDataKey* key, LPVOID source, LPVOID out);
INT local_TranslateDevmode(const DevmodeKey* storedKey, LPCVOID storedDevmode, DWORD storedBytes,
                           LPVOID workDevmode);
INT local_UpgradeDM_G1(const DevmodeKey* storedKey, LPCVOID stored, DWORD storedBytes, LPVOID work,
                       CdddHandle* cddd);
INT local_UpgradeDM_G2(const DevmodeKey* storedKey, LPCVOID stored, DWORD storedBytes, LPVOID work);
INT local_UpgradeDmDriverVersion(const DevmodeKey* storedKey, const DevmodeKey* key, LPVOID work);
INT local_UpgradeNonDevDat(LPVOID work, LPCWSTR deviceName);
INT local_TranslatePrinterData(const PrinterDataKey* storedKey, LPVOID storedBlock, LPVOID workBlock);
INT local_UpgradeOptionDuplexFlag(const PrinterDataKey* storedKey, LPVOID work, CdddHandle* cddd);
INT local_UpgradeModelID(const PrinterDataKey* storedKey, const PrinterDataKey* currentKey, LPVOID work);
INT local_UpgradePDLVersion(const PrinterDataKey* storedKey, const PrinterDataKey* currentKey, LPVOID work);
INT local_UpgradeDeviceCollate(const PrinterDataKey* storedKey, LPVOID work, CdddHandle* cddd);
INT local_UpgradeCustomPaper(const PrinterDataKey* storedKey, LPVOID storedBlock, LPVOID work);
