// Merging a foreign DEVMODE into the driver's, the adjustment steps and the
// publishing helpers.
#include "merge/cdm_merge.h"

#include <cstring>

#include "defaults/cdm_defaults.h"
#include "devmode/devmode.h"
#include "merge/merge_internal.h"
#include "preconfig/preconfig.h"
#include "settings/setting_ids.h"
#include "startup/startup.h"

using merge::getNumber;
using merge::getSigned;
using merge::setNumber;

namespace {

constexpr WORD kAutoTray = 258;
// 0x0258 is 600, held in both 16-bit halves: 600 by 600.
constexpr DWORD kResolution600 = 0x02580258;

// The private block follows the 220-byte public DEVMODEW directly and ends before byte 1580.
constexpr WORD kPrivateOffset = 220;
constexpr DWORD kPrivateSize = 1360;

// The field is the bit of later systems; buildFieldBit turns it into the one the running build's
// applications set.
struct MergePair {
  DWORD field;
  WORD id;
};

// Settings that can be copied one by one. Paper and resolution are missing because their members
// depend on each other; local_AdjustDevmode handles them.
const MergePair kMergeTbl[] = {
    {DM_ORIENTATION, 0x007}, {DM_SCALE, 0x00b},      {DM_COPIES, 0x00c},  {DM_DEFAULTSOURCE, 0x00d},
    {DM_DUPLEX, 0x010},      {DM_TTOPTION, 0x011},   {DM_COLLATE, 0x012}, {DM_ICMINTENT, 0x017},
    {DM_MEDIATYPE, 0x018},   {DM_DITHERTYPE, 0x019},
};

const WORD kOwnChecks[] = {0x002, 0x004, 0x005, 0x102, 0x103};
// Identifiers not listed here pass cdmPublicDataCheck unchecked, among them 0x018 and 0x019 from
// the merge table.
const WORD kPublicChecks[] = {0x00c, 0x00d, 0x010, 0x007, 0x011, 0x016, 0x00f, 0x00b, 0x012, 0x017};

// NT 4.0's DEVMODE marks its colour-management, media and dither members
// with other dmFields bits than later systems (which reuse 0x02000000 and
// 0x04000000 for media and dither type): the bit of a member as the build's
// applications set it.
DWORD buildFieldBit(DWORD bit) {
  // Without this mapping an NT 4.0 application that sets 0x04000000 for its colour intent would
  // have its dither type merged instead.
  if (startup_GetBuild() != STARTUP_BUILD_NT4) return bit;
  switch (bit) {
    case DM_ICMMETHOD:
      return 0x02000000;
    case DM_ICMINTENT:
      return 0x04000000;
    case DM_MEDIATYPE:
      return 0x08000000;
    case DM_DITHERTYPE:
      return 0x10000000;
    default:
      return bit;
  }
}

// Changes dmFields in place. Removal comes last, so a bit given in both masks ends up cleared.
bool addFields(LPVOID devmode, LPVOID printerData, DWORD add, DWORD remove = 0) {
  DWORD f = 0;
  if (!getNumber(DDMID_FIELDS, devmode, printerData, &f)) return false;
  return setNumber(DDMID_FIELDS, devmode, printerData, (f | add) & ~remove);
}

}  // namespace

INT cdm_IsDevmode(CdddHandle* cddd, LPVOID devmode, LPVOID printerData) {
  if (!devmode) return 0;
  for (WORD id : kOwnChecks)
    if (!cdmCheckData(cddd, id, devmode, printerData, CDM_MODE_CHECK)) return 0;
  return 1;
}

INT cdmPublicDataCheck(CdddHandle* cddd, LPVOID devmode, LPVOID printerData, WORD settingId, WORD mode) {
  for (WORD id : kPublicChecks)
    if (id == settingId) return cdmCheckData(cddd, settingId, devmode, printerData, mode);
  return 1;
}

// The order matters: private block, single public fields, dependent adjustments, then the enforced
// presets, so that no earlier step can override an administrator's value. A null source succeeds
// and leaves the destination untouched, without adjustments or presets.
INT cdm_ModifyDevmode(CdddHandle* cddd, LPVOID destination, LPVOID source, LPVOID printerData,
                      HANDLE hPrinter, WORD mode) {
  if (!destination || !printerData) return 0;
  if (!source) return 1;
  bool own = cdm_IsDevmode(cddd, source, printerData);
  // Only the driver's own DEVMODE is known to have this private layout. The copy comes first
  // because the adjustments read settings from the destination.
  if (own) std::memcpy((BYTE*)destination + kPrivateOffset, (BYTE*)source + kPrivateOffset, kPrivateSize);

  DWORD sourceFields = 0, destFields = 0, supported = 0;
  if (!getNumber(DDMID_FIELDS, source, printerData, &sourceFields)) return 0;
  if (!getNumber(DDMID_FIELDS, destination, printerData, &destFields)) return 0;
  if (!cdmGetFields(cddd, &supported, CDM_FIELDS_ACCEPT)) return 0;
  DWORD zoom = 0;
  // An own DEVMODE with application zoom 0 has its scale ignored: without the bit in supported,
  // the table below skips it. A foreign DEVMODE keeps its scale.
  if (own && getNumber(DDMID_APPLICATION_ZOOM, source, printerData, &zoom) && zoom == 0)
    supported &= ~DM_SCALE;

  for (const auto& pair : kMergeTbl) {
    const DWORD bit = buildFieldBit(pair.field);
    // The support mask uses the later bits while the source uses the build's, so each is tested
    // with its own. For the media type on NT 4.0 that is DM_MEDIATYPE in supported but 0x08000000
    // in sourceFields.
    if (!(pair.field & supported) || !(bit & sourceFields)) continue;
    // A value that fails its check is skipped and the destination keeps its own; only a failed
    // copy ends the merge.
    if (!cdmPublicDataCheck(cddd, source, printerData, pair.id, mode)) continue;
    if (!merge::copySetting(pair.id, source, destination, printerData)) return 0;
    destFields |= bit;
  }
  // Written before the adjustments, which read and change dmFields in the destination; a later
  // write would drop the bits they add.
  if (!setNumber(DDMID_FIELDS, destination, printerData, destFields)) return 0;

  INT result =
      local_AdjustDevmode(cddd, destination, source, printerData, hPrinter, supported, sourceFields, mode);
  // The presets are applied even when the adjustment failed, and the adjustment's result is still
  // what the caller gets.
  PreConfig_SetAllDataToDDM(cddd ? cddd->pPreConfig : nullptr, destination, printerData,
                            PRECONFIG_APPLY_ENFORCED);
  return result;
}

INT local_AdjustDevmode(CdddHandle* cddd, LPVOID destination, LPVOID source, LPVOID printerData,
                        HANDLE hPrinter, DWORD supported, DWORD sourceFields, WORD mode) {
  // Comes first because cdmDefaultSourceToInputBin below copies the paper source into the tray
  // setting. In the same way the resolution is settled before the font threshold is derived from
  // it.
  if (!local_CheckAndModifyDefaultSource(destination, printerData)) return 0;
  DWORD shared = supported & sourceFields;
  // The paper search is keyed by everything the source gives: the support
  // table has no rows for the paper's length and width, and a paper given by
  // its dimensions must still be found by them.
  if (shared & (DM_PAPERSIZE | DM_PAPERLENGTH | DM_PAPERWIDTH | DM_FORMNAME)) {
    if (!cdmCheckAndModifyPaper(cddd, destination, source, printerData, hPrinter, sourceFields)) return 0;
  }
  if (shared & (DM_PRINTQUALITY | DM_YRESOLUTION)) {
    if (!local_CheckAndModifyResolution(cddd, destination, source, printerData, mode)) return 0;
  }
  if (!cdmConvertTTOptionAndFontType(destination, printerData, DDMID_TT_OPTION)) return 0;
  if (!cdmColorCapabilityTodmColor(destination, printerData)) return 0;
  if (!cdmApplicationZoomToDmScale(destination, printerData)) return 0;
  if (!cdmDefaultSourceToInputBin(destination, printerData)) return 0;
  if (!cdmResolutionToFontThreshold(destination, printerData)) return 0;
  return cdmIcmModeToIcmMethod(destination, printerData);
}

INT local_CheckAndModifyDefaultSource(LPVOID devmode, LPVOID printerData) {
  INT source = 0;
  DWORD tray = 0;
  if (!getSigned(DDMID_DEFAULT_SOURCE, devmode, printerData, &source)) return 0;
  if (source > 0) return 1;
  if (!getNumber(DDMID_INPUT_TRAY, devmode, printerData, &tray)) return 0;
  // DMBIN_FORMSOURCE names no tray, so cdmDefaultSourceToInputBin later leaves the tray setting as
  // it is.
  return setNumber(DDMID_DEFAULT_SOURCE, devmode, printerData,
                   tray == kAutoTray ? DMBIN_AUTO : DMBIN_FORMSOURCE);
}

INT local_CheckAndModifyResolution(CdddHandle* cddd, LPVOID destination, LPVOID source, LPVOID printerData,
                                   WORD mode) {
  bool taken = false;
  if (mode == CDM_MODE_CHECK) {
    DWORD pair = 0;
    if (!getNumber(DDMID_RESOLUTION, source, printerData, &pair)) return 0;
    // The strict check takes the pair only when the device lists it; otherwise the destination
    // keeps its resolution and the step still succeeds.
    if (cdddSearchItemData(cddd, DDMID_RESOLUTION, &pair)) {
      if (!setNumber(DDMID_RESOLUTION, destination, printerData, pair)) return 0;
      taken = true;
    }
  } else {
    INT quality = 0;
    if (!getSigned(DDMID_PRINT_QUALITY, source, printerData, &quality)) return 0;
    // Positive qualities are dots per inch, negative ones the DMRES_* levels, which are ignored
    // here. The one number serves both axes, so 600 gives 600 by 600 and the source's y resolution
    // is not read.
    if (quality > 0) {
      if (!setNumber(DDMID_PRINT_QUALITY, destination, printerData, (DWORD)quality)) return 0;
      if (!setNumber(DDMID_Y_RESOLUTION, destination, printerData, (DWORD)quality)) return 0;
      taken = true;
    }
  }
  if (taken && !addFields(destination, printerData, DM_PRINTQUALITY | DM_YRESOLUTION)) return 0;
  return 1;
}

// The direction names the setting to read from; any value other than the two identifiers fails.
INT cdmConvertTTOptionAndFontType(LPVOID devmode, LPVOID printerData, WORD direction) {
  INT tt = 0;
  DWORD font = 0;
  if (!getNumber(DDMID_FONT_TYPE, devmode, printerData, &font)) return 0;
  if (direction == DDMID_FONT_TYPE)
    return setNumber(DDMID_TT_OPTION, devmode, printerData, font == 1 ? 1 : 3);
  if (direction != DDMID_TT_OPTION) return 0;
  if (!getSigned(DDMID_TT_OPTION, devmode, printerData, &tt)) return 0;
  // A TrueType option other than 1 keeps font type 0 but turns every other type into 2, so option
  // 3 with font type 1 gives 2.
  DWORD value = tt == 1 ? 1 : (font != 0 ? 2 : 0);
  return setNumber(DDMID_FONT_TYPE, devmode, printerData, value);
}

INT cdmAdjustObjectSet(LPVOID devmode, LPVOID printerData) {
  // The first three rows belong to one object bit each; the last row is the common set, used when
  // adjustment is not per object.
  static const WORD kSets[4][3] = {
      {0x113, 0x117, 0x11b}, {0x114, 0x118, 0x11c}, {0x115, 0x119, 0x11d}, {0x112, 0x116, 0x11a}};
  bool nonZero[4] = {};
  for (int s = 0; s < 4; ++s) {
    for (WORD id : kSets[s]) {
      INT v = 0;
      if (!getSigned(id, devmode, printerData, &v)) return 0;
      if (v) nonZero[s] = true;
    }
  }
  DWORD perObject = 0, mask = 0;
  if (!getNumber(DDMID_ADJUST_PER_OBJECT, devmode, printerData, &perObject)) return 0;
  if (perObject == 1) {
    for (int s = 0; s < 3; ++s)
      if (nonZero[s]) mask |= 1u << s;
  } else {
    mask = nonZero[3] ? 7 : 0;
  }
  return setNumber(DDMID_ADJUST_OBJECTS, devmode, printerData, mask);
}

INT cdmInputBinToDefaultSource(LPVOID devmode, LPVOID printerData) {
  DWORD follows = 0, tray = 0;
  if (!getNumber(DDMID_TRAY_FOLLOWS_SOURCE, devmode, printerData, &follows)) return 0;
  if (!getNumber(DDMID_INPUT_TRAY, devmode, printerData, &tray)) return 0;
  // An automatic tray, or one that does not follow the source, leaves the public paper source as
  // it was.
  if (follows == 0 || tray == kAutoTray) return 1;
  return setNumber(DDMID_DEFAULT_SOURCE, devmode, printerData, tray);
}

INT cdmDefaultSourceToInputBin(LPVOID devmode, LPVOID printerData) {
  DWORD follows = 0;
  INT source = 0;
  if (!getNumber(DDMID_TRAY_FOLLOWS_SOURCE, devmode, printerData, &follows)) return 0;
  if (!getSigned(DDMID_DEFAULT_SOURCE, devmode, printerData, &source)) return 0;
  if (follows == 0 || source == DMBIN_FORMSOURCE) return 1;
  return setNumber(DDMID_INPUT_TRAY, devmode, printerData, (DWORD)source);
}

INT cdmIcmModeToIcmMethod(LPVOID devmode, LPVOID printerData) {
  DWORD icm = 0;
  if (!getNumber(DDMID_ICM_MODE, devmode, printerData, &icm)) return 0;
  // Mode 3 publishes DMICMMETHOD_SYSTEM (2), every other mode DMICMMETHOD_NONE (1).
  if (!setNumber(DDMID_ICM_METHOD, devmode, printerData, icm == 3 ? 2 : 1)) return 0;
  return addFields(devmode, printerData, buildFieldBit(DM_ICMMETHOD)) ? 1 : 0;
}

INT cdmColorCapabilityTodmColor(LPVOID devmode, LPVOID printerData) {
  DWORD mode = 0, capability = 0;
  if (!getNumber(DDMID_COLOUR_MODE, devmode, printerData, &mode)) return 0;
  if (!getNumber(DDMID_COLOUR_CAPABILITY, devmode, printerData, &capability)) return 0;
  // Monochrome (1) is published only when mode and capability are both 1; every other combination
  // reads as colour (2).
  if (!setNumber(DDMID_COLOR, devmode, printerData, mode == 1 && capability == 1 ? 1 : 2)) return 0;
  return addFields(devmode, printerData, DM_COLOR) ? 1 : 0;
}

INT cdmApplicationZoomToDmScale(LPVOID devmode, LPVOID printerData) {
  DWORD zoom = 0;
  if (!getNumber(DDMID_APPLICATION_ZOOM, devmode, printerData, &zoom)) return 0;
  bool on = zoom == 1;
  // Only the bit changes; the scale value stays in place and is merely marked as unused when the
  // zoom is not 1.
  return addFields(devmode, printerData, on ? DM_SCALE : 0, on ? 0 : DM_SCALE) ? 1 : 0;
}

INT cdmEnableDmPaperWidthLength(LPVOID devmode, LPVOID printerData) {
  DWORD flag = 0;
  if (!getNumber(DDMID_PAPER_WIDTH_LENGTH, devmode, printerData, &flag)) return 0;
  DWORD bits = DM_PAPERLENGTH | DM_PAPERWIDTH;
  // The two bits are set or cleared together, so an application does not see a width without a
  // length.
  return addFields(devmode, printerData, flag == 1 ? bits : 0, flag == 1 ? 0 : bits) ? 1 : 0;
}

INT cdmResolutionToFontThreshold(LPVOID devmode, LPVOID printerData) {
  DWORD pair = 0;
  if (!getNumber(DDMID_RESOLUTION, devmode, printerData, &pair)) return 0;
  // The packed pair is compared as one number: 300 by 300 is 0x012C012C, below the limit, so the
  // threshold becomes 0. From 600 by 600 up it is left alone.
  if (pair >= kResolution600) return 1;
  return setNumber(DDMID_FONT_THRESHOLD, devmode, printerData, 0) ? 1 : 0;
}
