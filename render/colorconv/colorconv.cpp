// Colour conversion: the job's parameters from the colour settings, and the
// conversion of text, graphics and image colours.
#include <cstring>
#include <string>

#include "colorconv/colorconv_internal.h"
#include "ddi/pdev.h"
#include "job/job_ctrl.h"
#include "settings/ddm_access.h"
#include "settings/ddm_layout.h"

namespace {

// Settings read here.
constexpr WORD kColorMode = 270;      // 1: grey-scale output
constexpr WORD kAdjustObjects = 273;  // 0x1 graphics, 0x2 text, 0x4 images
// Each of the three adjustment ranges holds four consecutive ids in the order common, graphics,
// text, images, so readTriple can add one offset to all three bases.
constexpr WORD kBrightness = 274;     // common, graphics, text, images: 274..277
constexpr WORD kSaturation = 278;     // 278..281
constexpr WORD kContrast = 282;       // 282..285
constexpr WORD kCorrection = 286;     // 1 white point and gamma, 2 ICC profiles
constexpr WORD kWhitePointOrder = 287;
constexpr WORD kGammaOrder = 288;
constexpr WORD kEngineSelector = 291;
constexpr WORD kBlackOutput = 454;  // 1 graphics, 2 text, 3 both
constexpr WORD kGrayOutput = 455;   // 1 graphics, 2 text, 3 both
constexpr WORD kUseProfile1 = 1303;
constexpr WORD kUseProfile2 = 1304;
constexpr WORD kSameProfile = 1305;
constexpr WORD kPerObject = 1314;
constexpr WORD kGrayAdjustGraph = 1326;
constexpr WORD kGrayAdjustText = 1327;
constexpr WORD kProfile1Path = 1832;
constexpr WORD kProfile2Path = 1833;

// Both tables are indexed by the order settings 287 and 288; a 0 entry stands for no transform.
constexpr WORD kWhitePoints[4] = {5000, 6500, 9300, 0};
constexpr WORD kGammas[6] = {10, 14, 18, 22, 26, 0};

// With both sides at this limit an object has 65535 x 65535 = 4294836225 pixels, which still fits
// the DWORD counts handed to the colour engine.
constexpr LONG kMaxSide = 65535;
// The colour engine takes profile paths of at most this many bytes.
constexpr int kProfilePathBytes = 258;

constexpr const char16_t* kIccWarningText = u"Cannot use ICC Profile.\nPrint without colour correction.";
constexpr int kWarningChars = 1024;

// The settings the parameters are built from (on the stack while creating).
struct ColorConvCondition {
  SHORT graph[3];  // brightness, saturation, contrast
  SHORT text[3];
  SHORT image[3];
  SHORT common[3];
  WORD whitePoint;
  WORD gamma;
  // The paths are the pointers readText returned, neither copied nor freed here.
  LPCWSTR profile1;
  LPCWSTR profile2;
  DWORD sameProfile;  // setting 1305
};

bool anyNonZero(const SHORT v[3]) { return v[0] || v[1] || v[2]; }

// Reads the three values of an adjustment set: base ids 274 (common), 275
// (graphics), 276 (text), 277 (images). False when one cannot be read.
bool readTriple(LPVOID devmode, WORD offset, SHORT out[3]) {
  // Reading into locals first keeps `out` unchanged unless all three values were found. Offset 2,
  // for example, reads 276, 280 and 284.
  LONG b, s, c;
  if (!colorconv::readSetting(devmode, nullptr, kBrightness + offset, b) ||
      !colorconv::readSetting(devmode, nullptr, kSaturation + offset, s) ||
      !colorconv::readSetting(devmode, nullptr, kContrast + offset, c))
    return false;
  out[0] = (SHORT)b, out[1] = (SHORT)s, out[2] = (SHORT)c;
  return true;
}

bool textGiven(LPCWSTR text) { return text && text[0]; }

// The condition flags and values of the DEVMODE's colour settings.
WORD _ColorConv_CheckConditionCreateParam(LPVOID devmode, ColorConvCondition& c, DWORD& selector) {
  // One unreadable setting among these seven gives flags 0, so no part is built at all, and
  // `selector` keeps the caller's value.
  LONG mode, perObject, objects, correction, grayGraph, grayText, engine;
  if (!colorconv::readSetting(devmode, nullptr, kColorMode, mode) ||
      !colorconv::readSetting(devmode, nullptr, kPerObject, perObject) ||
      !colorconv::readSetting(devmode, nullptr, kAdjustObjects, objects) ||
      !colorconv::readSetting(devmode, nullptr, kCorrection, correction) ||
      !colorconv::readSetting(devmode, nullptr, kGrayAdjustGraph, grayGraph) ||
      !colorconv::readSetting(devmode, nullptr, kGrayAdjustText, grayText) ||
      !colorconv::readSetting(devmode, nullptr, kEngineSelector, engine))
    return 0;
  WORD flags = 0;
  // Per-object sets and the common set exclude each other, which lets the common one reuse the
  // graphics storage later.
  if (perObject == 1) {
    // A set whose three values are all zero would change nothing, so it gets no flag and no
    // parameters are built for it.
    if ((objects & 0x1) && readTriple(devmode, 1, c.graph) && anyNonZero(c.graph)) {
      flags |= CCP_ADJ_GRAPH;
      // Grey adjustment is left out in grey-scale mode because ColorConv_ConvertTextGraph takes
      // its flat-grey path only when the mode is not 1.
      if (mode != 1 && grayGraph == 1) flags |= CCP_GRAYADJ_GRAPH;
    }
    if ((objects & 0x2) && readTriple(devmode, 2, c.text) && anyNonZero(c.text)) {
      flags |= CCP_ADJ_TEXT;
      if (mode != 1 && grayText == 1) flags |= CCP_GRAYADJ_TEXT;
    }
    if ((objects & 0x4) && readTriple(devmode, 3, c.image) && anyNonZero(c.image)) flags |= CCP_ADJ_IMAGE;
  } else if ((objects & 0x7) && readTriple(devmode, 0, c.common) && anyNonZero(c.common)) {
    // One selected object kind is enough here: objects = 0x2 alone still leads to an adjustment
    // that graphics, text and images all point to.
    flags |= CCP_ADJ_COMMON;
    if (mode != 1 && (grayGraph == 1 || grayText == 1)) flags |= CCP_GRAYADJ_COMMON;
  }
  // Correction 1 and 2 are exclusive, so the white-point transform and the first profile can share
  // the storage cst1.
  if (correction == 1) {
    LONG wp, gm;
    // Both orders are range-checked before they index the tables. Orders 1 and 3 give white point
    // 6500 and gamma 22.
    if (colorconv::readSetting(devmode, nullptr, kWhitePointOrder, wp) &&
        colorconv::readSetting(devmode, nullptr, kGammaOrder, gm) && wp >= 0 && wp < 4 && gm >= 0 && gm < 6) {
      c.whitePoint = kWhitePoints[wp];
      c.gamma = kGammas[gm];
      // Order 3 of the white point and order 5 of the gamma mean no transform.
      if (c.whitePoint && c.gamma) flags |= CCP_WPGM;
    }
  } else if (correction == 2) {
    LONG use1, use2, same;
    // Read whether or not profile 1 is in use, because the image profile may refer to the same
    // path through setting 1305.
    c.profile1 = colorconv::readText(devmode, nullptr, kProfile1Path);
    if (colorconv::readSetting(devmode, nullptr, kUseProfile1, use1) && use1 == 1 && textGiven(c.profile1))
      flags |= CCP_PROFILE1;
    // With setting 1305 at 1 the first path must be present, with 0 the second; any other value
    // leaves the image profile out.
    if (colorconv::readSetting(devmode, nullptr, kUseProfile2, use2) && use2 == 1 &&
        colorconv::readSetting(devmode, nullptr, kSameProfile, same)) {
      c.sameProfile = (DWORD)same;
      c.profile2 = colorconv::readText(devmode, nullptr, kProfile2Path);
      if ((same == 1 && textGiven(c.profile1)) || (same == 0 && textGiven(c.profile2))) flags |= CCP_PROFILE2;
    }
  }
  if (engine != 0) flags |= CCP_ENGINE;
  selector = (DWORD)engine;
  return flags;
}

// A profile transform from a path of the settings; false when the path does
// not fit the engine's buffer in the ANSI code page or the profile cannot be
// used.
bool buildProfile(CST_Param* storage, LPCWSTR path) {
  char ansi[kProfilePathBytes] = {};
  // Length -1 counts the terminator too, so the path itself may take 257 bytes. A longer one makes
  // the call return 0 and the profile counts as unusable.
  const int n = WideCharToMultiByte(CP_ACP, 0, path, -1, ansi, kProfilePathBytes, nullptr, nullptr);
  if (n <= 0) return false;
  return cil_Create_CST_Param_Prof(storage, ansi) == CIL_OK;
}

// Builds the parameters of the condition flags; -3 / -4 when a profile
// cannot be used (its path to *failedPath).
INT _ColorConv_FillParameterList(ColorConvParam* p, const ColorConvCondition& c, HANDLE hPrinter,
                                 LPCWSTR* failedPath) {
  // A reference into the parameters: each part that cannot be built clears its bit, so afterwards
  // a set bit for an adjustment or transform means its pointer is set. The pointers lead into the
  // same block, which therefore must not be moved or copied bytewise.
  WORD& f = p->conditionFlags;
  if (f & CCP_ADJ_GRAPH) {
    if (cil_Create_LCC_Param_sBGR(&p->adjGraphStore, c.graph[0], c.graph[1], c.graph[2]) == 0)
      p->adjGraph = &p->adjGraphStore;
    else
      f &= ~CCP_ADJ_GRAPH;
  }
  if (f & CCP_GRAYADJ_GRAPH) {
    // Only brightness and contrast are passed, since grey has no saturation to adjust.
    if (cil_Create_LCC_Param_sGray(&p->grayAdjGraphStore, c.graph[0], c.graph[2]) == 0)
      p->grayAdjGraph = &p->grayAdjGraphStore;
    else
      f &= ~CCP_GRAYADJ_GRAPH;
  }
  if (f & CCP_ADJ_TEXT) {
    if (cil_Create_LCC_Param_sBGR(&p->adjTextStore, c.text[0], c.text[1], c.text[2]) == 0)
      p->adjText = &p->adjTextStore;
    else
      f &= ~CCP_ADJ_TEXT;
  }
  if (f & CCP_GRAYADJ_TEXT) {
    if (cil_Create_LCC_Param_sGray(&p->grayAdjTextStore, c.text[0], c.text[2]) == 0)
      p->grayAdjText = &p->grayAdjTextStore;
    else
      f &= ~CCP_GRAYADJ_TEXT;
  }
  if (f & CCP_ADJ_IMAGE) {
    if (cil_Create_LCC_Param_sBGR(&p->adjImageStore, c.image[0], c.image[1], c.image[2]) == 0)
      p->adjImage = &p->adjImageStore;
    else
      f &= ~CCP_ADJ_IMAGE;
  }
  // The three pointers share one storage. That cannot overwrite a graphics adjustment, because
  // this flag is never set together with the per-object ones.
  if (f & CCP_ADJ_COMMON) {
    if (cil_Create_LCC_Param_sBGR(&p->adjGraphStore, c.common[0], c.common[1], c.common[2]) == 0)
      p->adjGraph = p->adjText = p->adjImage = &p->adjGraphStore;
    else
      f &= ~CCP_ADJ_COMMON;
  }
  if (f & CCP_GRAYADJ_COMMON) {
    if (cil_Create_LCC_Param_sGray(&p->grayAdjGraphStore, c.common[0], c.common[2]) == 0)
      p->grayAdjGraph = p->grayAdjText = &p->grayAdjGraphStore;
    else
      f &= ~CCP_GRAYADJ_COMMON;
  }
  // A failure here just drops the transform; unlike a profile failure it gives no error code and
  // so no warning.
  if (f & CCP_WPGM) {
    if (cil_Create_CST_Param_WpGm(&p->cst1, c.whitePoint, c.gamma) == 0)
      p->wpgm = &p->cst1;
    else
      f &= ~CCP_WPGM;
  }
  INT rc = 0;
  if (f & CCP_PROFILE1) {
    if (buildProfile(&p->cst1, c.profile1)) {
      p->profile1 = &p->cst1;
    } else {
      f &= ~CCP_PROFILE1;
      *failedPath = c.profile1;
      rc = -3;
    }
  }
  // Once the first profile has failed the second is not tried, even with a path of its own, and
  // its flag is dropped below. At most one path is thus reported per job.
  if ((f & CCP_PROFILE2) && rc == 0) {
    // Sharing the pointer avoids building the same profile twice; disposal goes by storage, so it
    // is still released once.
    if (c.sameProfile == 1 && p->profile1) {
      p->profile2 = p->profile1;
    } else {
      // Without a text and graphics transform the shared profile is built
      // for the images alone.
      LPCWSTR path = c.sameProfile == 1 ? c.profile1 : c.profile2;
      if (buildProfile(&p->cst2, path)) {
        p->profile2 = &p->cst2;
      } else {
        f &= ~CCP_PROFILE2;
        *failedPath = path;
        rc = -4;
      }
    }
  } else if (f & CCP_PROFILE2) {
    f &= ~CCP_PROFILE2;
  }
  // This runs even after a profile failure, because the user may still choose to go on; on Cancel
  // the disposal unloads the engine again.
  if ((f & CCP_ENGINE) && !p->engineHandle) colorconv::loadEngine(p, hPrinter);
  return rc;
}

// The ICC warning: IDOK or IDCANCEL.
int _ColorConv_ICCErrorMessageBox(HMODULE resourceModule, LPCWSTR path) {
  std::u16string text;
  WCHAR format[kWarningChars] = {};
  // LoadStringW returns 0 when the string is missing, which selects the built-in text just as a
  // missing module does.
  const int n =
      resourceModule ? LoadStringW(resourceModule, IDS_ICC_PROFILE_WARNING, format, kWarningChars) : 0;
  if (n > 0 && textGiven(path)) {
    // Only the first "%s" is replaced: no other directive of the string is
    // read, so a string with more of them cannot read past the arguments.
    std::u16string f(format, (size_t)n);
    const size_t at = f.find(u"%s");
    text = at == std::u16string::npos ? f : f.substr(0, at) + path + f.substr(at + 2);
    // Room for a terminator is kept, so at most 1023 characters are shown.
    if (text.size() > kWarningChars - 1) text.resize(kWarningChars - 1);
  } else {
    text = kIccWarningText;
  }
  return MessageBoxW(GetActiveWindow(), (LPCWSTR)text.c_str(), u"WARNING", MB_ICONINFORMATION | MB_OKCANCEL);
}

// Grey pixels to black: white stays white.
void grayToBlack(BYTE* gray, size_t n) {
  // There is no threshold: 254 already becomes 0.
  for (size_t i = 0; i < n; ++i) gray[i] = gray[i] == 255 ? 255 : 0;
}

}  // namespace

namespace colorconv {

// On failure `value` is left untouched, so a caller may preset a default and ignore the result, as
// ColorConv_ConvertTextGraph does for the grey and black settings.
bool readSetting(LPVOID devmode, LPVOID printerData, WORD id, LONG& value) {
  WORD type = 0;
  DWORD size = 0;
  DWORD_PTR v = 0;
  if (!devmode || CoreDDM_GetValue(id, devmode, printerData, &type, &size, &v) != COREDDM_OK) return false;
  // Only the bits that belong to the setting's type are used. The low word 0xFFF6 reads as -10 for
  // a SHORT but as 65526 for a WORD.
  switch (type) {
    case DDMT_SHORT:
      value = (int16_t)(WORD)v;
      break;
    case DDMT_WORD:
      value = (WORD)v;
      break;
    case DDMT_BYTE:
      value = (BYTE)v;
      break;
    // For these types the value is no number, so they count as unreadable here; strings go through
    // readText.
    case DDMT_STRING:
    case DDMT_LOGFONT:
      return false;
    default:
      value = (LONG)(DWORD)v;
      break;
  }
  return true;
}

LPCWSTR readText(LPVOID devmode, LPVOID printerData, WORD id) {
  WORD type = 0;
  DWORD size = 0;
  DWORD_PTR v = 0;
  if (!devmode || CoreDDM_GetValue(id, devmode, printerData, &type, &size, &v) != COREDDM_OK) return nullptr;
  return type == DDMT_STRING ? (LPCWSTR)v : nullptr;
}

}  // namespace colorconv

INT ColorConv_CreateParam(ColorConvParam** param, LPVOID devmode, HMODULE resourceModule, HANDLE hPrinter) {
  if (!param) return -1;
  *param = nullptr;
  if (!devmode) return -1;
  // GPTR fills the block with zeros, so every pointer, flag and handle starts out empty, and
  // disposal can run on a partly built block.
  auto* p = (ColorConvParam*)GlobalAlloc(GPTR, sizeof(ColorConvParam));
  if (!p) return -2;
  ColorConvCondition c{};
  p->conditionFlags = _ColorConv_CheckConditionCreateParam(devmode, c, p->engineSelector);
  LPCWSTR failedPath = nullptr;
  INT rc = _ColorConv_FillParameterList(p, c, hPrinter, &failedPath);
  // OK accepts the job without the failed profile, whose flag is already cleared; any other answer
  // keeps the error code and ends the creation.
  if ((rc == -3 || rc == -4) && _ColorConv_ICCErrorMessageBox(resourceModule, failedPath) == IDOK) rc = 0;
  if (rc != 0) {
    ColorConv_DisposeParam(&p);
    return rc;
  }
  *param = p;
  return 0;
}

INT ColorConv_DisposeParam(ColorConvParam** param) {
  if (!param) return -1;
  ColorConvParam* p = *param;
  if (!p) return 0;
  // Each storage once, however many pointers share it.
  cil_Dispose_CST_Param(&p->cst1);
  // Both storages are handed over even if nothing was built in them. The adjustment storages need
  // no call of their own here and go with the block.
  cil_Dispose_CST_Param(&p->cst2);
  p->wpgm = p->profile1 = p->profile2 = nullptr;
  // Must come before GlobalFree, since the engine's module and entry points are kept in the block
  // itself.
  colorconv::unloadEngine(p);
  GlobalFree((HGLOBAL)p);
  *param = nullptr;
  return 0;
}

INT ColorConv_ConvertTextGraph(ColorConvParam* param, ColorJudgeInfo* judge, PDEV* pdev, LPVOID devmode,
                               const BYTE* src, BYTE* out, LONG width, LONG height, DWORD /*reserved*/,
                               DWORD objectKind, DWORD useLast) {
  if (!param || !src || !out || width < 0 || height < 0) return -1;
  if (objectKind != COLORCONV_OBJ_GRAPH && objectKind != COLORCONV_OBJ_TEXT) return -1;
  LPVOID printerData = pdev ? pdev->pPrinterData : nullptr;
  LONG mode;
  if (!colorconv::readSetting(devmode, printerData, kColorMode, mode)) return -1;
  if (width > kMaxSide || height > kMaxSide) return -5;
  // The zeros stand when a setting cannot be read, meaning neither grey nor black output; only the
  // colour mode is mandatory.
  LONG gray = 0, black = 0;
  colorconv::readSetting(devmode, printerData, kGrayOutput, gray);
  colorconv::readSetting(devmode, printerData, kBlackOutput, black);

  const bool text = objectKind == COLORCONV_OBJ_TEXT;
  // The settings use 1 for graphics, 2 for text and 3 for both, so text is matched by 2 or 3 and
  // graphics by 1 or 3.
  const LONG kindBit = text ? 2 : 1;
  const bool grayWanted = (gray == kindBit || gray == 3) && mode != 1;
  const bool blackWanted = black == kindBit || black == 3;
  WORD& flags = text ? param->textFlags : param->graphFlags;
  const LCC_Param* adjust = text ? param->adjText : param->adjGraph;
  const LCC_Param* grayAdjust = text ? param->grayAdjText : param->grayAdjGraph;

  // _ColorConv_CheckConditionTextGraph
  flags = 0;
  // In stamp draw mode the flags stay 0 and the pixels are passed on unchanged, with result 1.
  // Without a PDEV the object is treated as an ordinary one.
  if (!pdev || !jobCtrl_isStampDrawMode(&pdev->job)) {
    bool grayObject = false;
    if (grayWanted && judge &&
        ColorJudge_JudgeObjectColorForGrayH(judge, src, width, height, 0, 0, COLORCONV_KIND_BGR24, 24, 0,
                                            useLast) == 2) {
      flags |= CCO_FLAT_GRAY;
      if (grayAdjust) flags |= CCO_GRAY_ADJUST;
      grayObject = true;
    }
    // Colour steps are skipped for an object going to flat grey, and in grey-scale mode when black
    // is wanted. Mode 1 with black setting 3 therefore leaves only CCO_BLACK.
    if ((mode != 1 && !grayObject) || (mode == 1 && !blackWanted)) {
      if (adjust) flags |= CCO_ADJUST;
      if (param->wpgm) flags |= CCO_WPGM;
      if (param->profile1) flags |= CCO_PROFILE1;
    }
    if (blackWanted) flags |= CCO_BLACK;
  }

  // _ColorConv_ConvertTextGraphObject: every step works in the output.
  const size_t n = (size_t)width * (size_t)height;
  // The copy lets each later step work in place and leaves `src` unchanged unless the caller
  // passed the same buffer twice; memmove also copes with overlap.
  if (out != src) std::memmove(out, src, n * 3);
  // From here on a pixel is one byte: the first n bytes of `out` hold the result, and the caller
  // learns this from the return value 2. The BGR steps below must not run on such data.
  if (flags & CCO_FLAT_GRAY) {
    cil_ColorToFlatGray(out, out, (DWORD)width, (DWORD)height);
    if (flags & CCO_GRAY_ADJUST) cil_LCC_Conv_sGray(grayAdjust, out, out, (DWORD)n);
    if (flags & CCO_BLACK) grayToBlack(out, n);
    return 2;
  }
  // Transforms come before the picture adjustment, and black comes last so that it acts on the
  // final colours.
  if (flags & CCO_WPGM) cil_CST_Conv_sBGR(param->wpgm, out, out, (DWORD)n);
  if (flags & CCO_PROFILE1) cil_CST_Conv_sBGR(param->profile1, out, out, (DWORD)n);
  if (flags & CCO_ADJUST) cil_LCC_Conv_sBGR(adjust, out, out, (DWORD)n);
  if (flags & CCO_BLACK) cil_ColorToBlack(out, out, (DWORD)width, (DWORD)height, 0);
  return 1;
}

INT ColorConv_ConvertImage(ColorConvParam* param, const BYTE* data, BYTE* out, LONG width, LONG height,
                           const BYTE* palette, BYTE* paletteOut, DWORD paletteCount, DWORD colorKind,
                           DWORD bitsPerPixel, DWORD blackWhite, DWORD /*reserved*/) {
  if (width > kMaxSide || height > kMaxSide) return -5;
  if (!param || !data || !out || width < 0 || height < 0) return -1;
  const BYTE* pixels;
  BYTE* dst;
  size_t n;
  if (colorKind == COLORCONV_KIND_BGR24 && bitsPerPixel == 24) {
    pixels = data, dst = out, n = (size_t)width * (size_t)height;
  } else if (colorKind == COLORCONV_KIND_INDEX &&
             (bitsPerPixel == 1 || bitsPerPixel == 4 || bitsPerPixel == 8) && palette && paletteOut) {
    // An indexed image is converted through its palette alone. The pixel indexes are not touched,
    // although `data` and `out` must still be non-null.
    pixels = palette, dst = paletteOut, n = paletteCount;
    // The bit is stored in the parameters and remains set after this call, until the image flags
    // are written again.
    if (blackWhite) param->imageFlags |= CCI_BALANCED_GRAY;
  } else {
    return -1;
  }
  const WORD flags = param->imageFlags;
  if (dst != pixels) std::memmove(dst, pixels, n * 3);
  // Flag and pointer are both tested, because a step may be asked for while its transform was
  // never built.
  if ((flags & CCI_WPGM) && param->wpgm) cil_CST_Conv_sBGR(param->wpgm, dst, dst, (DWORD)n);
  if ((flags & CCI_PROFILE2) && param->profile2) cil_CST_Conv_sBGR(param->profile2, dst, dst, (DWORD)n);
  if ((flags & CCI_ADJUST) && param->adjImage) cil_LCC_Conv_sBGR(param->adjImage, dst, dst, (DWORD)n);
  if (flags & CCI_BALANCED_GRAY) {
    // The pixels or palette entries are treated as a single row of n, and the grey bytes overwrite
    // the start of the BGR data.
    ColorToBlanceGray(dst, dst, (DWORD)n, 1);
    return 2;
  }
  return 1;
}

INT ColorConv_QueryImageConversionType(const ColorConvParam* param) {
  if (!param) return -1;
  return (param->imageFlags & CCI_ENGINE) ? 4 : 3;
}

void ConvertPointfixParam(POINTL* out, const POINTFIX* in, DWORD count) {
  if (!out || !in) return;
  for (DWORD i = 0; i < count; ++i) {
    // The shift rounds down, not towards zero: 24 (1.5) gives 1 and -8 (-0.5) gives -1.
    out[i].x = in[i].x >> 4;
    out[i].y = in[i].y >> 4;
  }
}

void ColorToBlanceGray(const BYTE* src, BYTE* gray, DWORD width, DWORD height) {
  if (!src || !gray) return;
  // Widened before multiplying, so that large sides do not wrap in 32 bits.
  const size_t n = (size_t)width * height;
  // The weights add up to 256, so white stays 255, while pure red gives 77 x 255 / 256 = 76.
  // Working in place is possible because byte i is written only after the pixel at 3 x i has been
  // read.
  for (size_t i = 0; i < n; ++i, src += 3)
    gray[i] = (BYTE)((77u * src[2] + 151u * src[1] + 28u * src[0]) >> 8);
}
