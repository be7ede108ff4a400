// The outside image/colour engine: loading it, the image conditions that
// defer a series of images to it, and the conversion of the deferred list.
#include <cstring>

#include "colorconv/colorconv_internal.h"
#include "ddi/image_out.h"
#include "ddi/pdev.h"
#include "forms/helpers.h"
#include "imagelink.h"

namespace {

// These two are setting ids that ColorConv_CheckConditionImage reads through readSetting. A value
// of 1 for the first sets CCI_BALANCED_GRAY, and a value of 0 for the second means no image is put
// to the engine.
constexpr WORD kColorMode = 270;
constexpr WORD kEngineSelector = 291;

// _ColorConv_CheckConditionZIV's answers.
constexpr INT kNewSeries = 6;
constexpr INT kSameSeries = 7;
constexpr INT kNotForEngine = 8;

template <class F>
bool entry(HMODULE module, const char* name, F& out) {
  // A failed lookup stores null in the field as well as answering false, so a chain of calls
  // joined by && stops at the first name the module lacks.
  out = (F)(void*)GetProcAddress(module, name);
  return out != nullptr;
}

void clearEntries(ColorConvParam* p) {
  p->ZIV_LoadZIV32 = nullptr;
  p->ZIV_FreeZIV32 = nullptr;
  p->ZIV_CreateParam_Begin32 = nullptr;
  p->ZIV_CreateParam32 = nullptr;
  p->ZIV_CreateParam_End32 = nullptr;
  p->ZIV_DeleteParam32 = nullptr;
  p->ZIV_ColorConvert32 = nullptr;
}

// An element's pixels: locked data of at least width x height BGR pixels.
INT elementPixels(ImageLinkElement* e, BYTE** data, HGLOBAL* handle, ImageHdr* hdr, size_t* pixels) {
  // After a 0 answer the caller holds the data and must hand them back with
  // Imagelink_SetImageDataAddrToElement. After -1 there is nothing for the caller to hand back.
  if (Imagelink_GetImageHdrFromElement(e, hdr) != 0) return -1;
  if (Imagelink_GetImageDataAddrFromElement(e, data, handle) != 0 || !*data) return -1;
  *pixels = (size_t)hdr->width * hdr->height;
  // Data shorter than their header says are refused, not read past.
  if (*pixels * 3 > hdr->dataSize || *pixels * 3 > GlobalSize(*handle)) {
    // The data were already fetched at this point, so they go back to the element before the
    // refusal.
    Imagelink_SetImageDataAddrToElement(e, *data, *handle);
    return -1;
  }
  return 0;
}

}  // namespace

namespace colorconv {

// The steps build on each other: module, entry points, data file, handle. Stopping early leaves
// engineHandle as it was, which is why the other functions test the handle, and not the module,
// before they call the engine.
void loadEngine(ColorConvParam* p, HANDLE hPrinter) {
  LPWSTR path = MakeDllFullPath(hPrinter, COLORCONV_ENGINE_DLL_TYPE);
  if (!path) return;
  p->engineModule = LoadLibraryW(path);
  GlobalFree((HGLOBAL)path);
  if (!p->engineModule) return;
  HMODULE m = p->engineModule;
  const bool all = entry(m, "ZIV_LoadZIV32", p->ZIV_LoadZIV32) &&
                   entry(m, "ZIV_FreeZIV32", p->ZIV_FreeZIV32) &&
                   entry(m, "ZIV_CreateParam_Begin32", p->ZIV_CreateParam_Begin32) &&
                   entry(m, "ZIV_CreateParam32", p->ZIV_CreateParam32) &&
                   entry(m, "ZIV_CreateParam_End32", p->ZIV_CreateParam_End32) &&
                   entry(m, "ZIV_DeleteParam32", p->ZIV_DeleteParam32) &&
                   entry(m, "ZIV_ColorConvert32", p->ZIV_ColorConvert32);
  if (!all) {
    // The entry points are kept all together or not at all. The module itself stays loaded here
    // and is released by unloadEngine.
    clearEntries(p);
    return;
  }
  LPWSTR data = MakeDllFullPath(hPrinter, COLORCONV_ENGINE_DATA_TYPE);
  if (!data) return;
  p->engineHandle = p->ZIV_LoadZIV32(data);
  GlobalFree((HGLOBAL)data);
}

// The handle must be ended while the module is still loaded, since both calls run code inside it.
// Fields are zeroed on the way, so a second call finds nothing to release.
void unloadEngine(ColorConvParam* p) {
  if (p->engineHandle) {
    p->ZIV_DeleteParam32(p->engineHandle);
    p->ZIV_FreeZIV32(p->engineHandle);
    p->engineHandle = 0;
  }
  if (p->engineModule) FreeLibrary(p->engineModule);
  p->engineModule = nullptr;
  clearEntries(p);
}

}  // namespace colorconv

// Decides whether an image continues the series noted in the list's check data. A series dimension
// of 0 means that dimension may vary. Example: 600x100 opens a series; 600x80 has the same width,
// so seriesHeight becomes 0; from then on an image 600 wide of whatever height continues it, while
// 300x80 opens a new one.
INT _ColorConv_CheckConditionZIV(ImageLinkAnchor* list, LONG width, LONG height, DWORD bits, DWORD objectKind,
                                 DWORD rop3, DWORD recordKind) {
  ZIVCheckData r{};
  if (!list || Imagelink_GetZIVCheckData(list, &r) != 0) return -1;
  // Only plain copies (0xCC is the SRCCOPY raster operation) of images with 16, 24 or 32 bits
  // qualify. Another object wipes the check data, so the next image that qualifies cannot join the
  // series from before it.
  if (!((bits == 16 || bits == 24 || bits == 32) && objectKind == COLORCONV_OBJ_IMAGE && rop3 == 0xCC)) {
    r = ZIVCheckData{};
    Imagelink_SetZIVCheckData(list, &r);
    return kNotForEngine;
  }
  if (r.kind == recordKind && r.bitsPerPixel == bits) {
    if (r.seriesWidth == 0 && r.seriesHeight != 0) {
      if (height == r.seriesHeight) return kSameSeries;
    } else if (r.seriesHeight == 0 && r.seriesWidth != 0) {
      if (width == r.seriesWidth) return kSameSeries;
    } else if (r.seriesWidth != 0 && r.seriesHeight != 0) {
      // An image of exactly the same size leaves both dimensions set, because it does not yet show
      // in which direction the bands run.
      if (width == r.seriesWidth && height == r.seriesHeight) return kSameSeries;
      if (width == r.seriesWidth) {
        r.seriesHeight = 0;  // bands stacked one below the other
        Imagelink_SetZIVCheckData(list, &r);
        return kSameSeries;
      }
      if (height == r.seriesHeight) {
        r.seriesWidth = 0;  // bands side by side
        Imagelink_SetZIVCheckData(list, &r);
        return kSameSeries;
      }
    }
  }
  // Reached when the kind, depth or fixed dimension differs. Both size pairs start with this
  // image's width and height, so the direction is open again.
  r = ZIVCheckData{(uint16_t)recordKind, (uint16_t)bits, width, height, width, height};
  Imagelink_SetZIVCheckData(list, &r);
  return kNewSeries;
}

// Refreshes imageFlags for the coming image and, when the engine is in use, finds out whether the
// image belongs to the waiting series. If it does not, the waiting images are put out first.
// Answers 0 on success and -1 when a setting, the check data or that output fails.
INT ColorConv_CheckConditionImage(ColorConvParam* param, ImageLinkAnchor* list, LPVOID devmode, PDEV* pdev,
                                  const BYTE* /*bits*/, LONG width, LONG height, DWORD bitsPerPixel,
                                  DWORD objectKind, DWORD rop3, DWORD /*reserved*/) {
  if (!param) return -1;
  LPVOID printerData = pdev ? pdev->pPrinterData : nullptr;
  LONG mode, selector;
  if (!colorconv::readSetting(devmode, printerData, kColorMode, mode) ||
      !colorconv::readSetting(devmode, printerData, kEngineSelector, selector))
    return -1;
  WORD& f = param->imageFlags;
  // CCI_ENGINE alone survives from the previous call, as it describes the series still waiting.
  // The other bits are worked out afresh below.
  f &= CCI_ENGINE;
  if (param->adjImage) f |= CCI_ADJUST;
  if (param->wpgm) f |= CCI_WPGM;
  if (param->profile2) f |= CCI_PROFILE2;
  if (mode == 1) f |= CCI_BALANCED_GRAY;
  if (selector == 0 || !param->engineHandle) return 0;
  const INT series = _ColorConv_CheckConditionZIV(list, width, height, bitsPerPixel, objectKind, rop3, 3);
  if (series == kSameSeries) {
    f |= CCI_ENGINE;
    return 0;
  }
  if (series != kNewSeries && series != kNotForEngine) return -1;
  // The images of the series before are complete: convert and draw them.
  if (Image_OutputZIVImage(pdev, 1) != 0) {
    f &= ~CCI_ENGINE;
    return -1;
  }
  if (series == kNewSeries)
    f |= CCI_ENGINE;
  else
    f &= ~CCI_ENGINE;
  return 0;
}

// Converts the deferred images in place, in two passes, because the engine must be shown all bands
// between Begin and End before it converts the first. The order for a pixel is wpgm, profile2,
// engine, adjImage. Answers 0 also for an empty list, -1 for bad arguments or list errors, -2 when
// memory runs out and -6 when the engine fails.
INT ColorConv_ConvertZIVImage(ColorConvParam* param, ImageLinkAnchor* list, INT keepEngine) {
  if (!param || !list) return -1;
  ImageLinkElement* first = nullptr;
  const INT tip = Imagelink_GetTipElementAddr(list, 1, &first);
  if (tip == 1 || !first) return 0;
  if (tip != 0) return -1;
  WORD& f = param->imageFlags;
  if (!keepEngine) f &= ~CCI_ENGINE;
  // This remembers that parameters were begun. The flag in f may be cleared later, when the engine
  // declines, so the clean-up at the end relies on this value instead.
  const bool engine = (f & CCI_ENGINE) && param->engineHandle;
  if (!engine) f &= ~CCI_ENGINE;
  if (!(f & (CCI_ADJUST | CCI_WPGM | CCI_PROFILE2 | CCI_ENGINE))) return 0;
  const DWORD h = param->engineHandle;
  if (engine && param->ZIV_CreateParam_Begin32(h, (BYTE)(param->engineSelector & 0xFF)) != 0) return -6;

  INT rc = 0;
  size_t largest = 0;
  // First pass: the driver's transforms, and the engine learns every band.
  for (ImageLinkElement* e = first; e && rc == 0;) {
    BYTE* data;
    HGLOBAL handle;
    ImageHdr hdr;
    size_t n;
    if (elementPixels(e, &data, &handle, &hdr, &n) != 0) {
      rc = -1;
      break;
    }
    if (n > largest) largest = n;
    if (f & CCI_WPGM) cil_CST_Conv_sBGR(param->wpgm, data, data, (DWORD)n);
    if (f & CCI_PROFILE2) cil_CST_Conv_sBGR(param->profile2, data, data, (DWORD)n);
    // The engine is shown the pixels after the transforms above, which is the state in which the
    // second pass hands them to it.
    if ((f & CCI_ENGINE) && param->ZIV_CreateParam32(h, data, hdr.width, hdr.height) != 0) rc = -6;
    // The data are handed back even when the engine has just failed, and the test of rc keeps that
    // earlier error code.
    if (Imagelink_SetImageDataAddrToElement(e, data, handle) != 0 && rc == 0) rc = -1;
    ImageLinkElement* next = nullptr;
    if (Imagelink_GetNextElementAddr(list, e, &next) < 0) rc = -1;
    e = next;
  }
  if (rc == 0 && (f & CCI_ENGINE)) {
    // When the engine declines with 1, that is no error: the second pass still runs if CCI_ADJUST
    // is set.
    const INT end = param->ZIV_CreateParam_End32(h);
    if (end == 1)
      f &= ~CCI_ENGINE;  // the engine declines these images
    else if (end != 0)
      rc = -6;
  }

  // Second pass: the engine's conversion, then the picture adjustment.
  BYTE* converted = nullptr;
  if (rc == 0 && (f & CCI_ENGINE) && largest) {
    // One buffer, sized for the largest element, serves the whole pass. With bands of 600x100 and
    // 600x80 pixels it has 60000 * 3 = 180000 bytes.
    converted = (BYTE*)GlobalAlloc(GMEM_FIXED, largest * 3);
    if (!converted) rc = -2;
  }
  for (ImageLinkElement* e = first; e && rc == 0 && (f & (CCI_ENGINE | CCI_ADJUST));) {
    BYTE* data;
    HGLOBAL handle;
    ImageHdr hdr;
    size_t n;
    if (elementPixels(e, &data, &handle, &hdr, &n) != 0) {
      rc = -1;
      break;
    }
    if (f & CCI_ENGINE) {
      // The engine writes to the separate buffer, and the result is copied over the element's own
      // pixels only after it reports success.
      if (param->ZIV_ColorConvert32(h, data, converted, hdr.width, hdr.height) != 0)
        rc = -6;
      else
        std::memcpy(data, converted, n * 3);
    }
    if (rc == 0 && (f & CCI_ADJUST)) cil_LCC_Conv_sBGR(param->adjImage, data, data, (DWORD)n);
    if (Imagelink_SetImageDataAddrToElement(e, data, handle) != 0 && rc == 0) rc = -1;
    ImageLinkElement* next = nullptr;
    if (Imagelink_GetNextElementAddr(list, e, &next) < 0) rc = -1;
    e = next;
  }
  if (converted) GlobalFree((HGLOBAL)converted);
  // The engine's parameters of this flush end with it, also after a failure.
  if (engine) param->ZIV_DeleteParam32(h);
  return rc;
}

// Slots 1 to 3 give the transform objects, 4 the engine handle and 5 to 11 the entry points in the
// order loadEngine looks them up. Null can mean an unknown slot or a field that is not set.
void* ColorConv_GetParamAddr(ColorConvParam* param, INT slot) {
  if (!param) return nullptr;
  switch (slot) {
    case 1:
      return param->adjImage;
    case 2:
      return param->wpgm;
    case 3:
      return param->profile2;
    case 4:
      // The handle is a number and not an address; it is widened to pointer size first so that the
      // cast suits 64-bit builds too.
      return reinterpret_cast<void*>(static_cast<uintptr_t>(param->engineHandle));
    case 5:
      return reinterpret_cast<void*>(param->ZIV_LoadZIV32);
    case 6:
      return reinterpret_cast<void*>(param->ZIV_FreeZIV32);
    case 7:
      return reinterpret_cast<void*>(param->ZIV_CreateParam_Begin32);
    case 8:
      return reinterpret_cast<void*>(param->ZIV_CreateParam32);
    case 9:
      return reinterpret_cast<void*>(param->ZIV_CreateParam_End32);
    case 10:
      return reinterpret_cast<void*>(param->ZIV_DeleteParam32);
    case 11:
      return reinterpret_cast<void*>(param->ZIV_ColorConvert32);
    default:
      return nullptr;
  }
}
