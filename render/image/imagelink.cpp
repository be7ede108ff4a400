// The deferred image list.
#include "imagelink.h"

#include <new>

namespace {

template <typename T>
T* allocZeroed() {
  void* p = reinterpret_cast<void*>(GlobalAlloc(GPTR, sizeof(T)));
  return p ? new (p) T{} : nullptr;
}

void freeBlock(void* p) {
  if (p) GlobalFree(reinterpret_cast<HGLOBAL>(p));
}

void unlink(ImageLinkAnchor* a, ImageLinkElement* e) {
  if (a->first == e && a->last == e) {
    a->first = a->last = nullptr;
  } else if (a->first == e) {
    a->first = e->next;
    a->first->prev = nullptr;
  } else {
    a->last = e->prev;
    a->last->next = nullptr;
  }
  e->next = e->prev = nullptr;
  --a->count;
}

}  // namespace

INT Imagelink_AllocImagelink(ImageLinkAnchor** anchor) {
  if (!anchor) return -2;
  *anchor = allocZeroed<ImageLinkAnchor>();
  return *anchor ? 0 : -2;
}

void Imagelink_FreeImagelink(ImageLinkAnchor** anchor) {
  if (!anchor || !*anchor) return;
  Imagelink_FreeAllElements(*anchor, 0);
  freeBlock(*anchor);
  *anchor = nullptr;
}

INT Imagelink_GetZIVCheckData(const ImageLinkAnchor* anchor, ZIVCheckData* out) {
  if (!anchor || !out) return -1;
  *out = anchor->check;
  return 0;
}

INT Imagelink_SetZIVCheckData(ImageLinkAnchor* anchor, const ZIVCheckData* in) {
  if (!anchor || !in) return -1;
  anchor->check = *in;
  return 0;
}

ImageLinkElement* Imagelink_AllocElement(ImageLinkAnchor* anchor) {
  if (!anchor) return nullptr;
  ImageLinkElement* e = allocZeroed<ImageLinkElement>();
  if (!e) return nullptr;
  e->prev = anchor->last;
  if (anchor->last)
    anchor->last->next = e;
  else
    anchor->first = e;
  anchor->last = e;
  ++anchor->count;
  return e;
}

INT Imagelink_FreeElement(ImageLinkAnchor* anchor, ImageLinkElement* element, BOOL freeData,
                          BOOL freeClipPath) {
  if (!anchor || !element) return -1;
  if (!anchor->first) return 0;
  if (element != anchor->first && element != anchor->last) return -1;
  unlink(anchor, element);
  if (element->data) {
    if (element->dataLock) GlobalUnlock(element->data);
    if (freeData) GlobalFree(element->data);
  }
  if (freeClipPath && element->clip.pathData) GlobalFree(element->clip.pathData);
  element->~ImageLinkElement();
  freeBlock(element);
  return 0;
}

INT Imagelink_FreeAllElements(ImageLinkAnchor* anchor, DWORD) {
  if (!anchor) return -1;
  while (anchor->first) {
    const INT rc = Imagelink_FreeElement(anchor, anchor->first, TRUE, TRUE);
    if (rc != 0) return rc;
  }
  return 1;
}

INT Imagelink_GetTipElementAddr(const ImageLinkAnchor* anchor, INT which, ImageLinkElement** element) {
  if (!anchor || !element) return -1;
  *element = which == 1 ? anchor->first : anchor->last;
  return *element ? 0 : 1;
}

INT Imagelink_GetNextElementAddr(const ImageLinkAnchor* anchor, const ImageLinkElement* element,
                                 ImageLinkElement** next) {
  if (!anchor || !element || !next) return -1;
  *next = element->next;
  return *next ? 0 : 1;
}

INT Imagelink_GetClipInfoFromElement(const ImageLinkElement* element, ImageClipInfo* out) {
  if (!element || !out) return -1;
  *out = element->clip;
  return 0;
}

INT Imagelink_SetClipInfoToElement(ImageLinkElement* element, const ImageClipInfo* in) {
  if (!element || !in) return -1;
  element->clip = *in;
  return 0;
}

INT Imagelink_GetImageHdrFromElement(const ImageLinkElement* element, ImageHdr* out) {
  if (!element || !out) return -1;
  *out = element->hdr;
  return 0;
}

INT Imagelink_SetImageHdrToElement(ImageLinkElement* element, const ImageHdr* in) {
  if (!element || !in) return -1;
  element->hdr = *in;
  return 0;
}

INT Imagelink_GetImageDataAddrFromElement(ImageLinkElement* element, LPBYTE* data, HGLOBAL* handle) {
  if (data) *data = nullptr;
  if (handle) *handle = nullptr;
  if (!element || !data || !handle || !element->data) return -1;
  if (!element->dataLock) {
    element->dataLock = static_cast<LPBYTE>(GlobalLock(element->data));
    if (!element->dataLock) return -1;
  }
  *data = element->dataLock;
  *handle = element->data;
  return 0;
}

INT Imagelink_SetImageDataAddrToElement(ImageLinkElement* element, LPBYTE data, HGLOBAL handle) {
  if (!element || !data || !handle) return -1;
  if (element->data) {
    // Only the element's own block comes back (converted in place).
    if (handle != element->data || (element->dataLock && data != element->dataLock)) return -1;
    if (element->dataLock) GlobalUnlock(element->data);
    element->dataLock = nullptr;
    return 0;
  }
  GlobalUnlock(handle);
  element->data = handle;
  element->dataLock = nullptr;
  return 0;
}
