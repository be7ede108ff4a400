// Handlers of the settings whose defaults or checks the driver knows itself.
#include "defaults/cdm_handlers.h"

#include <cstring>

#include "core/wtext.h"
#include "defaults/cdm_fields.h"
#include "defaults/cdm_select.h"
#include "settings/ddm_layout.h"
#include "settings/setting_ids.h"
#include "startup/startup.h"
#include "util/osver.h"
#include "util/qmlib.h"

namespace {

// Supplies and checks the settings the driver handles itself. A descriptor at the end ties a fixed
// record or a function to a set of modes, and the function branches on the mode: it puts a default
// into the request, judges the request's testValue, or describes the choices of a selection. A
// mode the function does not serve is answered with 0. Numbers and texts leave through two helpers
// that set type, value and size together; a text is a new GlobalAlloc block that passes to whoever
// takes the request's value.
constexpr WORD kSpecVersion = 0x401;
constexpr WORD kDriverVersion = 0x2103;
constexpr WORD kDevmodeSize = 220;
// The public part of an older system's DEVMODE: Windows 95's in the
// 2000/XP build, NT 4.0's own (with its colour-management members) in the
// NT 4.0 build.
constexpr WORD kDevmodeSizeOld = 212;
constexpr WORD kDevmodeSizeNT4 = 228;
constexpr WORD kDriverExtra = 1360;
constexpr WORD kA4 = 9;
constexpr DWORD kNameBytes = 64;  // room of the 32-character name settings
constexpr DWORD kStampNameBytes = 66;

// The type under which a setting is read and written.
WORD layoutType(WORD id) {
  // The presented type wins over the stored one. An id without a layout row gives 0, which makes
  // number fail and the test values read as 0.
  const DdmTableRow* row = ddm_FindRow(id);
  if (!row) return 0;
  return row->presented ? row->presented : row->type;
}

INT number(CdmParam* p, WORD id, DWORD value) {
  p->type = layoutType(id);
  p->value = value;
  p->size = cdmSetParamSize(nullptr, p->type, -1);
  return p->type ? 1 : 0;
}

// A new zero-filled string block of `bytes` bytes holding at most the text
// that fits with its terminator.
INT text(CdmParam* p, LPCWSTR s, DWORD bytes) {
  auto* out = (LPWSTR)GlobalAlloc(GPTR, bytes);
  if (!out) return 0;
  size_t n = 0;
  // The test runs before n grows, so room for the terminator is kept: with 64 bytes, n = 30 passes
  // (62 < 64) and n = 31 stops (64 < 64 fails), leaving 31 characters. The terminator itself comes
  // from the zero fill.
  if (s)
    while (s[n] && (n + 1) * sizeof(WCHAR) < bytes) ++n;
  if (n) std::memcpy(out, s, n * sizeof(WCHAR));
  p->type = DDMT_STRING;
  p->value = (DWORD_PTR)out;
  // The size is that of the whole block, not of the text in it.
  p->size = bytes;
  return 1;
}

// A missing testValue reads as 0, because the conversion answers 0 for null.
DWORD testNumber(const CdmParam* p, WORD id) { return cdmDmConvertDWORD(layoutType(id), p->testValue); }
INT testSigned(const CdmParam* p, WORD id) { return cdmDmConvertINT(layoutType(id), p->testValue); }

// The mode is compared as a whole value, so a handler must be called with one mode at a time, even
// though descriptors combine modes as bits.
bool checking(WORD mode) { return mode == CDM_MODE_CHECK || mode == CDM_MODE_LENIENT; }

// Windows 95 and NT 4.0 accept any colour-management value.
bool anyIcmValue() {
  WORD os = 0;
  if (osVer_GetOS(&os) != 1) return false;
  return os == OSVER_WIN95 || os == OSVER_NT4;
}

INT fDeviceName(CdddHandle*, WORD mode, WORD, CdmParam* p) {
  if (mode != CDM_MODE_DEFAULT) return 0;
  // At most 31 characters of the printer's name.
  WCHAR name[32] = {};
  wtext_Copy(name, 32, p->printerName);
  return text(p, name, kNameBytes);
}

INT fSpecVersion(CdddHandle*, WORD mode, WORD id, CdmParam* p) {
  if (mode == CDM_MODE_DEFAULT) return number(p, id, kSpecVersion);
  if (mode == CDM_MODE_CHECK) return testNumber(p, id) == kSpecVersion;
  return 0;
}

INT fDriverVersion(CdddHandle*, WORD mode, WORD id, CdmParam* p) {
  if (mode == CDM_MODE_DEFAULT) return number(p, id, kDriverVersion);
  if (mode == CDM_MODE_CHECK) return testNumber(p, id) == kDriverVersion;
  return 0;
}

INT fDevmodeSize(CdddHandle*, WORD mode, WORD id, CdmParam* p) {
  if (mode == CDM_MODE_DEFAULT) return number(p, id, kDevmodeSize);
  if (mode == CDM_MODE_CHECK) {
    DWORD v = testNumber(p, id);
    // One older size joins the two fixed ones: 228 in the NT 4.0 build, 212 in any other.
    const WORD older = startup_GetBuild() == STARTUP_BUILD_NT4 ? kDevmodeSizeNT4 : kDevmodeSizeOld;
    return v == kDevmodeSize || v == YNLDEVMODE_DEVICE_SIZE || v == older;
  }
  return 0;
}

INT fDriverExtra(CdddHandle*, WORD mode, WORD id, CdmParam* p) {
  if (mode == CDM_MODE_DEFAULT) return number(p, id, kDriverExtra);
  if (mode == CDM_MODE_CHECK) return testNumber(p, id) == kDriverExtra;
  return 0;
}

INT fFields(CdddHandle* cddd, WORD mode, WORD id, CdmParam* p) {
  if (mode != CDM_MODE_DEFAULT) return 0;
  DWORD mask = 0;
  // An unknown system makes the whole default fail, so no partial mask is handed out.
  if (!cdmGetFields(cddd, &mask, CDM_FIELDS_DEFAULT)) return 0;
  // A default DEVMODE states its fields as every DEVMODE the driver merges or
  // publishes does: dmColor and dmICMMethod always carry a value (the method
  // is "none" where colour management is missing), dmScale counts only with
  // application zoom on.
  mask |= DM_COLOR | DM_ICMMETHOD;
  DWORD_PTR zoom = 0;
  WORD type = 0;
  DWORD size = 0;
  // A failed query counts as zoom off. The order of the two tests matters, since type and zoom
  // mean something only after the query has succeeded.
  if (cdmGetDefaultData(cddd, DDMID_APPLICATION_ZOOM, &zoom, &type, &size) != 1 ||
      cdmDmConvertDWORD(type, &zoom) != 1)
    mask &= ~(DWORD)DM_SCALE;
  return number(p, id, mask);
}

INT fFormName(CdddHandle* cddd, WORD mode, WORD, CdmParam* p) {
  if (mode != CDM_MODE_DEFAULT) return 0;
  WORD err = 0;
  LPWSTR name = cdddGetDefaultPaperName(cddd, DDMID_PAPER_SIZE, &err);
  if (!name) return 0;
  INT ok = text(p, name, kNameBytes);
  // The helper has copied the text, so the name is released whether or not the copy succeeded.
  GlobalFree(name);
  return ok;
}

INT fPaperSize(CdddHandle* cddd, WORD mode, WORD id, CdmParam* p) {
  if (mode != CDM_MODE_DEFAULT) return 0;
  WORD width = 0, length = 0, err = 0;
  if (!cdddGetDefaultPaperSize(cddd, DDMID_PAPER_SIZE, &width, &length, &err)) return 0;
  // Both paper descriptors lead here and only the id tells them apart; an id other than the length
  // gets the width.
  return number(p, id, id == DDMID_PAPER_LENGTH ? length : width);
}

INT fColor(CdddHandle* cddd, WORD mode, WORD id, CdmParam* p) {
  if (mode == CDM_MODE_DEFAULT) {
    DWORD_PTR colourMode = 0, capability = 0;
    WORD t1 = 0, t2 = 0;
    DWORD s = 0;
    if (cdmGetDefaultData(cddd, DDMID_COLOUR_MODE, &colourMode, &t1, &s) != 1) return 0;
    // Without a known capability the default becomes colour: capability is 0, which is not 1, so
    // even a colour mode of 1 gives 2. Only mode 1 together with capability 1 gives 1.
    if (cdmGetDefaultData(cddd, DDMID_COLOUR_CAPABILITY, &capability, &t2, &s) != 1) capability = 0;
    bool mono = cdmDmConvertDWORD(t1, &colourMode) == 1 && cdmDmConvertDWORD(t2, &capability) == 1;
    return number(p, id, mono ? 1 : 2);
  }
  if (checking(mode)) {
    INT v = testSigned(p, id);
    return v == 1 || v == 2;
  }
  return 0;
}

INT fIcmMethod(CdddHandle*, WORD mode, WORD id, CdmParam* p) {
  if (mode == CDM_MODE_DEFAULT) return number(p, id, 1);
  if (checking(mode)) {
    DWORD v = testNumber(p, id);
    // When the system version cannot be read, anyIcmValue answers false and the range 1 to 4 still
    // applies, unlike the intent check, which then refuses everything.
    return anyIcmValue() || (v >= 1 && v <= 4);
  }
  return 0;
}

// The intent check needs the system: without its version nothing passes.
// The NT 4.0 build knows the intents 1 to 3, the 2000/XP build also 4.
INT fIcmIntent(CdddHandle*, WORD mode, WORD id, CdmParam* p) {
  if (!checking(mode)) return 0;
  WORD os = 0;
  if (osVer_GetOS(&os) != 1) return 0;
  if (os == OSVER_WIN95 || os == OSVER_NT4) return 1;
  const DWORD highest = startup_GetBuild() == STARTUP_BUILD_NT4 ? 3 : 4;
  DWORD v = testNumber(p, id);
  return v >= 1 && v <= highest;
}

INT fModelName(CdddHandle* cddd, WORD mode, WORD, CdmParam* p) {
  WORD err = 0;
  // The name is fetched before the mode is looked at, so the modes share one release at the end.
  LPWSTR model = cdddGetModelName(cddd, &err);
  if (!model) return 0;
  INT ok = 0;
  if (mode == CDM_MODE_DEFAULT) {
    ok = text(p, model, kNameBytes);
  } else if (mode == CDM_MODE_CHECK && p->testValue) {
    // The stored name holds at most 31 characters of the model's name.
    LPCWSTR s = *(LPCWSTR const*)p->testValue;
    size_t i = 0;
    while (s && i < 31 && s[i] && s[i] == model[i]) ++i;
    // Passing takes 31 equal characters or both texts ending together. A stored "AB" against a
    // model "ABC" stops at i = 2, where 0 differs from C, and fails; a 40-character model passes
    // once its first 31 characters match.
    ok = s && (i == 31 || s[i] == model[i]);
  }
  GlobalFree(model);
  return ok;
}

INT fDefineSize(CdddHandle* cddd, WORD mode, WORD id, CdmParam* p) {
  if (mode != CDM_MODE_DEFAULT) return 0;
  // Each user-defined slot starts with the A4 dimensions. The number sits in a local because the
  // query takes its address.
  DWORD a4 = kA4;
  WORD width = 0, length = 0, err = 0;
  if (!cdddGetPaperSize(cddd, DDMID_PAPER_SIZE, &a4, &width, &length, nullptr, nullptr, &err)) return 0;
  // This relies on the width ids lying below the first length id.
  return number(p, id, id < DDMID_USER_PAPER_LENGTH ? width : length);
}

INT fDefineName(CdddHandle*, WORD mode, WORD id, CdmParam* p) {
  if (mode != CDM_MODE_DEFAULT) return 0;
  WCHAR name[QMLIB_USRDEFPAP_NAME_CCH] = {};
  DWORD slot = (DWORD)(id - 0x1729);
  // An id below the first name id wraps to a huge slot (0x1728 gives 0xFFFFFFFF), so this one
  // comparison rejects both ends. It has to come before the library call.
  if (slot >= CDM_DEFINE_NUM || !qmLib_GetUsrDefPap_DefaultName(slot, name)) return 0;
  return text(p, name, kNameBytes);
}

// The stamp list: "none" (an empty name) and then every registered stamp,
// valued by its name.
INT fStampNameList(CdddHandle*, WORD mode, WORD, CdmParam* p) {
  if (mode == CDM_MODE_DEFAULT) return text(p, u"", kStampNameBytes);
  // A missing list counts as no stamps, which still leaves the "none" choice.
  const DWORD stamps = p->enumData ? p->enumData->count : 0;
  if (mode == CDM_MODE_SELINFO)
    return cdmSetParamSelectItemInfoData(CDM_SELMETHOD_LIST, (INT)stamps + 1, -1, p);
  if (mode == CDM_MODE_SELITEM) {
    if (p->index == 0) {
      // The value of "none" is an empty text, not a null pointer. The setter copies it for a list
      // of strings, so a local is enough.
      const WCHAR none = 0;
      return cdmSetParamSelectItemListData(IDS_CDM_STAMP_NONE, nullptr, &none, DDMT_STRING, p);
    }
    LPCWSTR name = cdmGetEnumItemName(p->enumData, (DWORD)(p->index - 1));
    return name ? cdmSetParamSelectItemListData(0, name, name, DDMT_STRING, p) : 0;
  }
  return 0;
}

// The face-name settings offer the installed fonts the caller names.
INT faceNameChoices(WORD mode, CdmParam* p) {
  if (mode == CDM_MODE_SELINFO) return cdmSetParamSelectItemInfoData(CDM_SELMETHOD_LIST, p->nameCount, -1, p);
  // The index is checked against the caller's array here, before it is used to read a name.
  if (mode != CDM_MODE_SELITEM || !p->names || p->index < 0 || p->index >= p->nameCount) return 0;
  LPCWSTR name = p->names[p->index];
  return name ? cdmSetParamSelectItemListData(0, name, name, DDMT_STRING, p) : 0;
}

INT fStampFaceName(CdddHandle*, WORD mode, WORD, CdmParam* p) {
  return mode == CDM_MODE_DEFAULT ? text(p, u"", kNameBytes) : faceNameChoices(mode, p);
}

INT fHeaderFaceName(CdddHandle*, WORD mode, WORD, CdmParam* p) {
  if (mode != CDM_MODE_DEFAULT) return faceNameChoices(mode, p);
  LOGFONTW font;
  SetDefaultHeaderLogFont(&font);
  // Only the face name is taken from the font; text copies it, so the local record may go out of
  // scope.
  return text(p, font.lfFaceName, kNameBytes);
}

INT fHeaderLogFont(CdddHandle*, WORD mode, WORD, CdmParam* p) {
  if (mode != CDM_MODE_DEFAULT) return 0;
  // The record leaves as a pointer in value, so it has to be a heap block and not a local like the
  // one in fHeaderFaceName.
  auto* font = (LOGFONTW*)GlobalAlloc(GPTR, sizeof(LOGFONTW));
  if (!font) return 0;
  SetDefaultHeaderLogFont(font);
  p->type = DDMT_LOGFONT;
  p->value = (DWORD_PTR)font;
  p->size = DDM_LOGFONT_SIZE;
  return 1;
}

INT fCopies(CdddHandle* cddd, WORD mode, WORD id, CdmParam* p) {
  // The count of 3 has to agree with the three numbers, minimum, maximum and step, that the item
  // mode writes.
  if (mode == CDM_MODE_DEFAULT) return number(p, id, 1);
  // A spin box from 1 to the device's maximum in steps of 1.
  if (mode == CDM_MODE_SELINFO) return cdmSetParamSelectItemInfoData(CDM_SELMETHOD_SPIN, 3, -1, p);
  if (mode == CDM_MODE_SELITEM) {
    INT most = cdddGetMaxCopies(cddd);
    // A maximum of 0 or less offers no choices, and the answer is 0.
    return most > 0 && cdmSetParamSelectItemMaxMinData(1, (DWORD)most, 1, layoutType(id), p);
  }
  INT v = testSigned(p, id);
  // The full check asks the device and the lenient one does not: with a maximum of 99, a value of
  // 150 fails here but passes below.
  if (mode == CDM_MODE_CHECK) return v >= 1 && v <= cdddGetMaxCopies(cddd);
  if (mode == CDM_MODE_LENIENT) return v > 0;
  return 0;
}

INT fOrientation(CdddHandle*, WORD mode, WORD id, CdmParam* p) {
  if (!checking(mode)) return 0;
  INT v = testSigned(p, id);
  return v == 1 || v == 2;
}

// Reading the value as signed matters: a 16-bit -1 stays negative and fails, where an unsigned
// reading would let it pass.
INT fAbove0(CdddHandle*, WORD mode, WORD id, CdmParam* p) { return checking(mode) && testSigned(p, id) > 0; }

INT fTTOption(CdddHandle*, WORD mode, WORD id, CdmParam* p) {
  if (!checking(mode)) return 0;
  INT v = testSigned(p, id);
  return v >= 1 && v <= 4;
}

INT fCollate(CdddHandle*, WORD mode, WORD id, CdmParam* p) {
  if (!checking(mode)) return 0;
  INT v = testSigned(p, id);
  return v == 0 || v == 1;
}

INT fDefaultSource(CdddHandle*, WORD mode, WORD id, CdmParam* p) {
  // The full check gets 0 even for a positive value, which matches the descriptor, where only the
  // lenient mode is declared.
  return mode == CDM_MODE_LENIENT && testSigned(p, id) > 0;
}

INT fDuplex(CdddHandle*, WORD mode, WORD id, CdmParam* p) {
  if (mode != CDM_MODE_LENIENT) return 0;
  INT v = testSigned(p, id);
  return v >= 1 && v <= 3;
}

INT fAnyValue(CdddHandle*, WORD mode, WORD, CdmParam*) { return mode == CDM_MODE_LENIENT; }

const CdmDefaultRecord kStructVersion = {1, DDMT_WORD, -1, 0x5040};
const CdmDefaultRecord kPrinterDataSize = {1, DDMT_WORD, -1, PD_BLOCK_SIZE};
const CdmDefaultRecord kDocPropType = {1, DDMT_BYTE, -1, 0};

// Used for functions that judge a value but supply no default themselves.
constexpr WORD kChecks = CDM_MODE_CHECK | CDM_MODE_LENIENT;

}  // namespace

namespace cdm_desc {

// The declared modes can be wider than what the function serves: DeviceName declares CDM_MODE_ALL,
// yet fDeviceName answers 0 for everything but a default. A caller must therefore still look at
// the function's answer.
const CdmLocalFunc DeviceName = {nullptr, fDeviceName, CDM_MODE_ALL, 0, 0};
const CdmLocalFunc SpecVersion = {nullptr, fSpecVersion, CDM_MODE_ALL, 0, 0};
const CdmLocalFunc DmStructVersion = {&kStructVersion, nullptr, CDM_MODE_ALL, 0, 0};
const CdmLocalFunc DriverVersion = {nullptr, fDriverVersion, CDM_MODE_ALL, 0, 0};
const CdmLocalFunc DevmodeSize = {nullptr, fDevmodeSize, CDM_MODE_ALL, 0, 0};
const CdmLocalFunc DriverExtra = {nullptr, fDriverExtra, CDM_MODE_ALL, 0, 0};
const CdmLocalFunc Fields = {nullptr, fFields, CDM_MODE_ALL, 0, 0};
const CdmLocalFunc FormName = {nullptr, fFormName, CDM_MODE_ALL, 0, 0};
const CdmLocalFunc PaperLength = {nullptr, fPaperSize, CDM_MODE_ALL, 0, 0};
const CdmLocalFunc PaperWidth = {nullptr, fPaperSize, CDM_MODE_ALL, 0, 0};
const CdmLocalFunc Color = {nullptr, fColor, CDM_MODE_ALL, 0, 0};
const CdmLocalFunc IcmMethod = {nullptr, fIcmMethod, CDM_MODE_ALL, 0, 0};
const CdmLocalFunc ModelName = {nullptr, fModelName, CDM_MODE_ALL, 0, 0};
const CdmLocalFunc PrinterDataSize = {&kPrinterDataSize, nullptr, CDM_MODE_ALL, 0, 0};
// Width and length share one function, so the id passed with the request has to be the real
// setting id.
const CdmLocalFunc DefineWidth = {nullptr, fDefineSize, CDM_MODE_ALL, 0, 0};
const CdmLocalFunc DefineLength = {nullptr, fDefineSize, CDM_MODE_ALL, 0, 0};
const CdmLocalFunc DefineName = {nullptr, fDefineName, CDM_MODE_ALL, 0, 0};
const CdmLocalFunc StampNameList = {nullptr, fStampNameList, CDM_MODE_ALL, 0, 0};
const CdmLocalFunc StampFaceName = {nullptr, fStampFaceName, CDM_MODE_ALL, 0, 0};
const CdmLocalFunc HeaderFaceName = {nullptr, fHeaderFaceName, CDM_MODE_ALL, 0, 0};
const CdmLocalFunc HeaderLogFont = {nullptr, fHeaderLogFont, CDM_MODE_ALL, 0, 0};
const CdmLocalFunc Copies = {nullptr, fCopies, CDM_MODE_ALL, 0, 0};
const CdmLocalFunc Orientation = {nullptr, fOrientation, kChecks, 0, 0};
const CdmLocalFunc Scale = {nullptr, fAbove0, kChecks, 0, 0};
const CdmLocalFunc TTOption = {nullptr, fTTOption, kChecks, 0, 0};
const CdmLocalFunc Collate = {nullptr, fCollate, kChecks, 0, 0};
const CdmLocalFunc IcmIntent = {nullptr, fIcmIntent, kChecks, 0, 0};
const CdmLocalFunc DefaultSource = {nullptr, fDefaultSource, CDM_MODE_LENIENT, 0, 0};
const CdmLocalFunc Duplex = {nullptr, fDuplex, CDM_MODE_LENIENT, 0, 0};
const CdmLocalFunc MediaType = {nullptr, fAnyValue, 0, 0, 0};
const CdmLocalFunc DitherType = {nullptr, fAnyValue, 0, 0, 0};
const CdmLocalFunc DocPropType = {&kDocPropType, nullptr, 0, 0, 0};

}  // namespace cdm_desc
