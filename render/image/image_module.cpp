// The per-job image module.
#include "image_module.h"

#include <new>

#include "settings/ddm_access.h"

INT Image_InitImageModule(ImageModule** module, ImageLinkAnchor** imageList, LPVOID devmode,
                          HINSTANCE instance) {
  if (module) *module = nullptr;
  if (imageList) *imageList = nullptr;
  if (!module || !imageList) return -1;
  void* block = reinterpret_cast<void*>(GlobalAlloc(GPTR, sizeof(ImageModule)));
  if (!block) return -2;
  auto* m = new (block) ImageModule{};
  if (tempFile_init(&m->tempFile, FALSE, instance) != 0) {
    m->~ImageModule();
    GlobalFree(reinterpret_cast<HGLOBAL>(block));
    return -1;
  }
  const DWORD_PTR v =
      devmode ? CoreDDM_GetValueEx(devmode, nullptr, IMAGE_SETTING_COMPRESSION, DDMT_BYTE) : DDM_VALUE_ERROR;
  m->compressionPreference = v == 0 ? IMAGECOMP_NONE : v == 2 ? IMAGECOMP_JPEG : IMAGECOMP_DELTAROW_MMR2;
  if (Imagelink_AllocImagelink(imageList) != 0) {
    m->~ImageModule();
    GlobalFree(reinterpret_cast<HGLOBAL>(block));
    return -2;
  }
  *module = m;
  return 0;
}

INT Image_DisposeImageModule(ImageModule** module, ImageLinkAnchor** imageList) {
  if (!module || !imageList) return -1;
  if (ImageModule* m = *module) {
    if (m->tempFile.hFile != INVALID_HANDLE_VALUE && m->tempFile.hFile != nullptr)
      tempFile_closeAndDelete(&m->tempFile);
    m->~ImageModule();
    GlobalFree(reinterpret_cast<HGLOBAL>(m));
    *module = nullptr;
  }
  Imagelink_FreeImagelink(imageList);
  return 0;
}
