// The image code both graphics DLLs run unchanged (image_shared.h).
#include "image_shared.h"

#include <algorithm>

#include "settings/ddm_access.h"

namespace {

constexpr BYTE kObjectImage = 2;
constexpr WORD kSettingResX = 20, kSettingResY = 21, kSettingTargetRes = 350, kSettingResoConv = 1302;

RECTL normalised(const RECTL& r) {
  return RECTL{std::min(r.left, r.right), std::min(r.top, r.bottom), std::max(r.left, r.right),
               std::max(r.top, r.bottom)};
}

}  // namespace

INT _doResoConversion(LPVOID devmode, LPVOID printerData, ImageResoConv* reso, SURFOBJ* source, LONG width,
                      LONG height, const RECTL* targetRect, BYTE objectKind, BYTE rop3) {
  if (!reso || !source || !targetRect || objectKind != kObjectImage || rop3 != 0xCC) return 0;
  const uint32_t bits = Image_ConvertBpp(source->iBitmapFormat);
  if (bits == 1 || bits == 4 || bits == 8 || width <= 0 || height <= 0) return 0;
  auto value = [&](WORD id, WORD type) -> DWORD {
    const DWORD_PTR v = CoreDDM_GetValueEx(devmode, printerData, id, type);
    return v == DDM_VALUE_ERROR ? 0 : static_cast<DWORD>(v);
  };
  if ((value(kSettingResoConv, DDMT_BYTE) & 0xFF) == 0) return 0;
  const DWORD target = value(kSettingTargetRes, DDMT_WORD) & 0xFFFF;
  if (!target) return 0;
  ResoConvParam* handle = ResoConv_GetHandle();
  if (!handle) return 0;
  uint32_t newWidth = 0, newHeight = 0;
  const RECTL rect = normalised(*targetRect);
  if (!ResoConv_Init(handle, 1, static_cast<uint16_t>(value(kSettingResX, DDMT_SHORT)),
                     static_cast<uint16_t>(value(kSettingResY, DDMT_SHORT)), static_cast<uint16_t>(target)) ||
      !ResoConv_GetNewSize(handle, static_cast<uint32_t>(width), static_cast<uint32_t>(height),
                           static_cast<uint32_t>(rect.right - rect.left),
                           static_cast<uint32_t>(rect.bottom - rect.top), &newWidth, &newHeight) ||
      !(newWidth < static_cast<uint32_t>(width) || newHeight < static_cast<uint32_t>(height))) {
    ResoConv_FreeHandle(handle);
    return 0;
  }
  reso->on = 1;
  reso->handle = handle;
  reso->width = static_cast<int32_t>(newWidth);
  reso->height = static_cast<int32_t>(newHeight);
  return 1;
}
