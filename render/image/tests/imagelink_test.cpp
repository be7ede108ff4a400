// The deferred image list.
#include "imagelink.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

struct List {
  ImageLinkAnchor* a = nullptr;
  List() { EXPECT_EQ(Imagelink_AllocImagelink(&a), 0); }
  ~List() { Imagelink_FreeImagelink(&a); }
  std::vector<ImageLinkElement*> walk() const {
    std::vector<ImageLinkElement*> out;
    ImageLinkElement* e = nullptr;
    for (INT rc = Imagelink_GetTipElementAddr(a, 1, &e); rc == 0; rc = Imagelink_GetNextElementAddr(a, e, &e))
      out.push_back(e);
    return out;
  }
};

HGLOBAL lockedBlock(LPBYTE* data, BYTE fill) {
  HGLOBAL h = GlobalAlloc(GHND, 16);
  *data = static_cast<LPBYTE>(GlobalLock(h));
  for (int i = 0; i < 16; ++i) (*data)[i] = fill;
  return h;
}

TEST(Imagelink, EmptyListTipsAndSeriesRecord) {
  List l;
  ASSERT_NE(l.a, nullptr);
  ImageLinkElement* e = reinterpret_cast<ImageLinkElement*>(1);
  EXPECT_EQ(Imagelink_GetTipElementAddr(l.a, 1, &e), 1);
  EXPECT_EQ(e, nullptr);
  EXPECT_EQ(Imagelink_GetTipElementAddr(l.a, 0, &e), 1);
  EXPECT_EQ(Imagelink_GetTipElementAddr(nullptr, 0, &e), -1);
  EXPECT_EQ(Imagelink_FreeElement(l.a, reinterpret_cast<ImageLinkElement*>(8), TRUE, TRUE), 0)
      << "empty list";
  EXPECT_EQ(Imagelink_FreeAllElements(l.a, 0), 1);
  ZIVCheckData in{3, 24, 100, 200, 100, 20}, out{};
  EXPECT_EQ(Imagelink_SetZIVCheckData(l.a, &in), 0);
  EXPECT_EQ(Imagelink_GetZIVCheckData(l.a, &out), 0);
  EXPECT_EQ(out.seriesHeight, 200);
  EXPECT_EQ(out.firstHeight, 20);
  EXPECT_EQ(Imagelink_GetZIVCheckData(nullptr, &out), -1);
  EXPECT_EQ(Imagelink_SetZIVCheckData(l.a, nullptr), -1);
  EXPECT_EQ(Imagelink_AllocImagelink(nullptr), -2);
}

TEST(Imagelink, OnlyTheEndsCanBeFreedAndTheOrderIsKept) {
  List l;
  ImageLinkElement* e1 = Imagelink_AllocElement(l.a);
  ImageLinkElement* e2 = Imagelink_AllocElement(l.a);
  ImageLinkElement* e3 = Imagelink_AllocElement(l.a);
  ASSERT_TRUE(e1 && e2 && e3);
  EXPECT_EQ(l.a->count, 3u);
  EXPECT_EQ(l.walk(), (std::vector<ImageLinkElement*>{e1, e2, e3}));
  // The middle element cannot be freed; nothing changes.
  EXPECT_EQ(Imagelink_FreeElement(l.a, e2, TRUE, TRUE), -1);
  EXPECT_EQ(l.a->count, 3u);
  EXPECT_EQ(l.walk(), (std::vector<ImageLinkElement*>{e1, e2, e3}));
  EXPECT_EQ(e2->prev, e1);
  EXPECT_EQ(e2->next, e3);
  // The last, then the first.
  EXPECT_EQ(Imagelink_FreeElement(l.a, e3, TRUE, TRUE), 0);
  EXPECT_EQ(l.walk(), (std::vector<ImageLinkElement*>{e1, e2}));
  EXPECT_EQ(e2->next, nullptr);
  EXPECT_EQ(Imagelink_FreeElement(l.a, e1, TRUE, TRUE), 0);
  EXPECT_EQ(l.walk(), (std::vector<ImageLinkElement*>{e2}));
  EXPECT_EQ(e2->prev, nullptr);
  // The only one: the list is empty again.
  EXPECT_EQ(Imagelink_FreeElement(l.a, e2, TRUE, TRUE), 0);
  EXPECT_EQ(l.a->first, nullptr);
  EXPECT_EQ(l.a->last, nullptr);
  EXPECT_EQ(l.a->count, 0u);
}

TEST(Imagelink, ElementsTakeTheirDataHeaderAndClip) {
  List l;
  ImageLinkElement* e = Imagelink_AllocElement(l.a);
  ASSERT_NE(e, nullptr);
  LPBYTE data = nullptr;
  HGLOBAL h = lockedBlock(&data, 0x5A);
  EXPECT_EQ(Imagelink_SetImageDataAddrToElement(e, data, h), 0);
  // Other data on an element that has some are refused.
  LPBYTE other = nullptr;
  HGLOBAL h2 = lockedBlock(&other, 1);
  EXPECT_EQ(Imagelink_SetImageDataAddrToElement(e, other, h2), -1);
  GlobalUnlock(h2);
  GlobalFree(h2);
  LPBYTE got = nullptr;
  HGLOBAL gotHandle = nullptr;
  ASSERT_EQ(Imagelink_GetImageDataAddrFromElement(e, &got, &gotHandle), 0);
  EXPECT_EQ(gotHandle, h);
  EXPECT_EQ(got[15], 0x5A);
  // The same block back after converting it in place.
  got[0] = 7;
  EXPECT_EQ(Imagelink_SetImageDataAddrToElement(e, got, h), 0);
  ASSERT_EQ(Imagelink_GetImageDataAddrFromElement(e, &got, &gotHandle), 0);
  EXPECT_EQ(got[0], 7);

  ImageHdr hdr;
  hdr.width = 33;
  hdr.colourKind = IMAGE_KIND_RGB24;
  EXPECT_EQ(Imagelink_SetImageHdrToElement(e, &hdr), 0);
  ImageHdr back;
  EXPECT_EQ(Imagelink_GetImageHdrFromElement(e, &back), 0);
  EXPECT_EQ(back.width, 33);
  ImageClipInfo clip{};
  clip.target = {1, 2, 3, 4};
  clip.complexity = DC_COMPLEX;
  clip.pathData = GlobalAlloc(GHND, 64);
  clip.pathSize = 64;
  EXPECT_EQ(Imagelink_SetClipInfoToElement(e, &clip), 0);
  ImageClipInfo clipBack{};
  EXPECT_EQ(Imagelink_GetClipInfoFromElement(e, &clipBack), 0);
  EXPECT_EQ(clipBack.target.bottom, 4);
  EXPECT_EQ(clipBack.pathData, clip.pathData);
  EXPECT_EQ(Imagelink_GetClipInfoFromElement(nullptr, &clipBack), -1);
  EXPECT_EQ(Imagelink_SetImageHdrToElement(e, nullptr), -1);

  // An element without data has none to give.
  ImageLinkElement* empty = Imagelink_AllocElement(l.a);
  got = reinterpret_cast<LPBYTE>(1);
  EXPECT_EQ(Imagelink_GetImageDataAddrFromElement(empty, &got, &gotHandle), -1);
  EXPECT_EQ(got, nullptr);
  EXPECT_EQ(gotHandle, nullptr);
  // Freeing the list frees the data and the clip paths (the leak checker
  // of the sanitizer build sees any left behind).
  EXPECT_EQ(Imagelink_FreeAllElements(l.a, 0), 1);
  EXPECT_EQ(l.a->count, 0u);
}

}  // namespace
