// The deferred image list: source-copy bands that wait for the image/colour
// engine to see the whole picture before any band is converted and drawn.
//
// A doubly linked list under an anchor that also keeps the record of the
// current image series. Each element holds a band's clip information (its
// target rectangle, the clip object's leading fields and, for a complex
// clip, the clip path's records), its image header and its pixel data (a
// movable global block, locked on first use). Elements are appended at the
// end and freed only from either end: bands are drawn first to last.
#pragma once

#include <cstdint>

#include "image.h"
#include "plat/engine.h"
#include "plat/win.h"

// The record that decides which images belong to the current series.
struct ZIVCheckData {
  uint16_t kind;  // 3 while a series is recorded, 0 when cleared
  uint16_t bitsPerPixel;
  int32_t seriesWidth;
  int32_t seriesHeight;
  int32_t firstWidth;
  int32_t firstHeight;
};
static_assert(sizeof(ZIVCheckData) == 20);

// A band's clip, kept so the band can be clipped when it is finally drawn.
struct ImageClipInfo {
  RECTL target;  // the target rectangle
  // The clip object's leading fields.
  ULONG clipId;
  RECTL bounds;
  BYTE complexity;
  BYTE fixedComplexity;
  BYTE mode;
  BYTE options;
  // The clip path's records (complex clips only): a global block, its size
  // and record count.
  HGLOBAL pathData;
  DWORD pathSize;
  DWORD pathCount;
};

struct ImageLinkElement {
  ImageLinkElement* next;
  ImageClipInfo clip;
  ImageHdr hdr;
  HGLOBAL data;     // movable block of the image data
  LPBYTE dataLock;  // its address while locked
  ImageLinkElement* prev;
};

struct ImageLinkAnchor {
  ZIVCheckData check;
  DWORD count;
  ImageLinkElement* first;
  ImageLinkElement* last;
};

// 0, or -2 for no out pointer or no memory.
INT Imagelink_AllocImagelink(ImageLinkAnchor** anchor);
// Frees every element (data and clip paths included) and the anchor; clears
// the pointer.
void Imagelink_FreeImagelink(ImageLinkAnchor** anchor);
INT Imagelink_GetZIVCheckData(const ImageLinkAnchor* anchor, ZIVCheckData* out);
INT Imagelink_SetZIVCheckData(ImageLinkAnchor* anchor, const ZIVCheckData* in);
// A new zero-filled element at the end, or NULL.
ImageLinkElement* Imagelink_AllocElement(ImageLinkAnchor* anchor);
// Unlinks and frees the first or the last element (-1 for any other, 0 for
// an empty list). Locked data are unlocked; the data and the clip path are
// freed when asked.
INT Imagelink_FreeElement(ImageLinkAnchor* anchor, ImageLinkElement* element, BOOL freeData,
                          BOOL freeClipPath);
// 1 once the list is empty, else the error of the first failing step.
INT Imagelink_FreeAllElements(ImageLinkAnchor* anchor, DWORD reserved);
// which 1: the first element, 0: the last. 0, 1 with NULL for an empty
// list, -1 for missing arguments.
INT Imagelink_GetTipElementAddr(const ImageLinkAnchor* anchor, INT which, ImageLinkElement** element);
// 0 with the next element, 1 with NULL after the last, -1 for missing
// arguments.
INT Imagelink_GetNextElementAddr(const ImageLinkAnchor* anchor, const ImageLinkElement* element,
                                 ImageLinkElement** next);
INT Imagelink_GetClipInfoFromElement(const ImageLinkElement* element, ImageClipInfo* out);
INT Imagelink_SetClipInfoToElement(ImageLinkElement* element, const ImageClipInfo* in);
INT Imagelink_GetImageHdrFromElement(const ImageLinkElement* element, ImageHdr* out);
INT Imagelink_SetImageHdrToElement(ImageLinkElement* element, const ImageHdr* in);
// 0 with the data locked (the lock is made once and kept); -1 with both
// NULL for no element, no data or a failed lock.
INT Imagelink_GetImageDataAddrFromElement(ImageLinkElement* element, LPBYTE* data, HGLOBAL* handle);
// The element takes the (caller-locked) block and unlocks it. An element
// with data accepts only its own block back (converted in place). 0 or -1.
INT Imagelink_SetImageDataAddrToElement(ImageLinkElement* element, LPBYTE data, HGLOBAL handle);
