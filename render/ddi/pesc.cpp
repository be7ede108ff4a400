// The application escapes 4209-4212 (pesc.h).
#include "pesc.h"

#include <cstring>

#include "graph.h"
#include "job/job_ctrl.h"
#include "xl_ops.h"

namespace {

constexpr INT kDone = 1, kNotEnabled = 0, kBadArgument = -1, kUnknownSub = -2, kUnknown = -3, kBadSize = -4,
              kBadValue = -5, kNotNow = -6;

constexpr DWORD kVersion200 = 0x02000000, kVersion210 = 0x02010000;
constexpr WORD kHideDirectBlt = 1333, kDevmodeFields = 6, kDuplex = 16, kPagesPerSheet = 295,
               kBookletKind = 321, kResolution = 20;
constexpr DWORD kDmDuplex = 0x1000;

// Gate sub-functions.
constexpr WORD kGateOpen = 1, kGateClose = 2, kGateFuncInfo = 3, kGateIdentify = 0x6585;
// Page colour codes.
constexpr WORD kColorEnable = 4609, kColorDisable = 4610, kColorMono = 4611, kColorColor = 4612,
               kColorAuto = 4613;
// Layout codes and values.
constexpr WORD kGetDuplex = 4865, kForceDuplex = 4866, kGetPages = 4867, kForcePages = 4868;
constexpr WORD kSimplex = 4881, kDuplexLong = 4882, kDuplexShort = 4883, kDuplexNone = 4884;

const PescFuncInfo kFuncTable[] = {
    {0x1101, 4209, kVersion200, 15, 65280, 65280}, {0x1102, 4210, kVersion210, 16, 0, 0},
    {0x1102, 4210, kVersion200, 0, 0, 0},          {0x1103, 4211, kVersion210, 31, 0, 0},
    {0x1104, 4212, kVersion200, 799, 139, 0},      {0x1105, 4213, kVersion200, 0, 0, 0},
    {0x1106, 4215, kVersion200, 0, 0, 0},          {0x1107, 4215, kVersion200, 0, 0, 0},
};

WORD u16(const BYTE* p) {
  WORD v;
  std::memcpy(&v, p, 2);
  return v;
}
DWORD u32(const BYTE* p) {
  DWORD v;
  std::memcpy(&v, p, 4);
  return v;
}
LONG i32(const BYTE* p) {
  LONG v;
  std::memcpy(&v, p, 4);
  return v;
}
SHORT i16(const BYTE* p) { return (SHORT)u16(p); }
void put16(BYTE* p, WORD v) { std::memcpy(p, &v, 2); }
void put32(BYTE* p, DWORD v) { std::memcpy(p, &v, 4); }

bool validRotation(WORD r) { return r == 0 || r == 90 || r == 180 || r == 270; }

bool isFrameMarker(BYTE m) {
  return (m >= 0xC0 && m <= 0xC3) || (m >= 0xC5 && m <= 0xC7) || (m >= 0xC9 && m <= 0xCB) ||
         (m >= 0xCD && m <= 0xCF);
}

// Writes a gathered image whole (PDL_pesc_sendPartialImage's operators, for
// all of its parts at once): 1, or -1 when an operator cannot be written.
INT sendImage(PDEV* pdev, const PescImage& img) {
  XlWriter* w = Graph_Writer(pdev);
  if (!w) return kBadArgument;
  // What the build still holds of earlier images comes first, so that the
  // drawing order on the page is kept; the whole image is one part at 0.
  if (PDL_pesc_outputZIVImage(pdev, 0) != 1) return kBadArgument;
  CLIPOBJ clip{};
  clip.iDComplexity = DC_RECT;
  if (img.hasClip) {
    clip.rclBounds = RECTL{img.clip[0], img.clip[1], img.clip[2], img.clip[3]};
  } else {
    const SIZEL area = pesc_PrintableSize(pdev);
    clip.rclBounds = RECTL{0, 0, area.cx, area.cy};
  }
  if (!pesc_DoClip(pdev, &clip)) return kBadArgument;

  const LONG x = img.x, y = img.y, dw = img.destWidth, dh = img.destHeight;
  LONG cx = x, cy = y;
  switch (img.rotation) {
    case 90:
      cx = y;
      cy = -x - dh;
      break;
    case 180:
      cx = -dw - x;
      cy = -y - dh;
      break;
    case 270:
      cx = -dw - y;
      cy = x;
      break;
    default:
      break;
  }
  constexpr int32_t kObjectImage = 2, kGrey = 1, kSRGB = 6;
  constexpr int32_t kDirectPixel = 0, kDepth8 = 2, kJpeg = 2, kPad = 3;
  bool ok = xl_setfillmode(w, 1) == 0 && xl_setpainttxmode(w, 0) == 0 && xl_setsourcetxmode(w, 0) == 0 &&
            xl_setrop(w, (int32_t)(PESC_SRCCOPY >> 16)) == 0 &&
            xl_setcolorspace_simple(w, kObjectImage, img.components == 1 ? kGrey : kSRGB) == 0;
  if (ok && img.rotation != 0) ok = xl_setpagerotation(w, 360 - img.rotation) == 0;
  ok = ok && xl_setcursor(w, cx, cy) == 0 &&
       xl_beginimage(w, kDirectPixel, kDepth8, img.srcWidth, img.srcHeight, img.destWidth, img.destHeight) ==
           0 &&
       xl_readimage_hdr(w, 0, img.srcHeight, kJpeg, kPad, img.total) == 0 &&
       xl_readimage_data(w, img.total, img.data) == 0 && xl_endimage(w) == 0;
  if (ok && img.rotation != 0) ok = xl_setpagerotation(w, img.rotation) == 0;
  return ok ? kDone : kBadArgument;
}

// Reads the layout record: -4 unless it holds 8 bytes and says so.
INT readSized8(ULONG cjIn, const BYTE* in, WORD* first, WORD* second) {
  if (cjIn < 8 || u32(in) != 8) return kBadSize;
  *first = u16(in + 4);
  *second = u16(in + 6);
  return kDone;
}

}  // namespace

// ---- the function table ------------------------------------------------------------

INT pescd_QueryFunction(PDEV* pdev) {
  if (!pdev) return -1;
  return pdev->job.pesc.gateOpen ? 1 : 0;
}

INT PDL_pesc_getFuncInfo(PDEV* pdev, WORD function, PescFuncInfo* row) {
  if (!pdev) return -1;
  const PescPdev& s = pdev->job.pesc;
  if (function == PESC_FUNC_DIRECTBLT && DDMS_GetBool(pdev, kHideDirectBlt)) return -1;
  // _checkNotOldPDLVersion: the version offered must be one of this driver's.
  if (s.appPdlVersion < kVersion200 || s.appPdlVersion > kVersion210) return -1;
  for (const PescFuncInfo& r : kFuncTable) {
    if (r.function != function || r.version > s.appPdlVersion) continue;
    if (function == PESC_FUNC_PAGECOLOR && !s.colorDevice) continue;
    if (row) {
      *row = r;
      if (function == PESC_FUNC_LAYOUT && !s.deviceFlag) row->flags &= ~0xCu;
    }
    return 0;
  }
  return -1;
}

BOOL checkFuncIDEnable(PDEV* pdev, WORD function) {
  return pdev && pdev->job.pesc.gateOpen && PDL_pesc_getFuncInfo(pdev, function, nullptr) == 0;
}

const BYTE* pesc_CulcBltPtr(const BYTE* block, DWORD offset, DWORD blockSize, DWORD need) {
  if (!block || offset == 0) return nullptr;
  if ((unsigned long long)offset + need > blockSize) return nullptr;
  return block + offset;
}

// ---- the JPEG header walk ----------------------------------------------------------

LONG jpeg_GetNextFFOffset(const BYTE* data, DWORD from, DWORD size) {
  if (!data) return -1;
  for (DWORD i = from; i + 1 < size; ++i) {
    if (data[i] == 0xFF && data[i + 1] != 0) return (LONG)i;
  }
  return -1;
}

INT jpeg_GetParam(const BYTE* data, DWORD* components, DWORD size) {
  if (!data || !components) return -1;
  DWORD at = 0;
  while (at + 2 <= size) {
    if (data[at] != 0xFF) {
      const LONG next = jpeg_GetNextFFOffset(data, at, size);
      if (next < 0) return -1;
      at = (DWORD)next;
      continue;
    }
    const BYTE m = data[at + 1];
    if (m == 0xFF) {  // a fill byte before the marker
      ++at;
      continue;
    }
    if (m == 0xD8) {
      // The start of the image belongs at the start; a second one means the
      // first image ended without a frame header.
      if (at != 0) return 1;
      at += 2;
      continue;
    }
    if (m >= 0xD0 && m <= 0xD7) {
      at += 2;
      continue;
    }
    if (m == 0xD9) return 1;
    if (at + 4 > size) return -1;
    const DWORD length = ((DWORD)data[at + 2] << 8) | data[at + 3];
    if (isFrameMarker(m)) {
      // Length, precision, height, width, then the component count.
      if (at + 10 > size || length < 8) return -1;
      *components = data[at + 9];
      return 0;
    }
    if (length < 2) return -1;
    at += 2 + length;
  }
  return -1;
}

INT IsColorJpeg(const PescPart* part) {
  return part && part->partOffset == 0 && part->components > 1 ? 1 : 0;
}

// ---- the direct image --------------------------------------------------------------

INT pesc_readDirectBltPart(const BYTE* block, DWORD size, PescPart* part) {
  if (!block || !part || size < PESC_PART_HEADER_END) return kBadSize;
  // The block's own size may narrow what is read, never widen it.
  const DWORD declared = u32(block);
  if (declared < PESC_PART_HEADER_END || declared > size) return kBadSize;
  size = declared;
  const BYTE* h = block + 4;
  PescPart p{};
  const DWORD infoOffset = u32(h + 4);
  p.imageTotal = u32(h + 8);
  p.partOffset = u32(h + 12);
  p.partSize = u32(h + 16);
  p.imageId = u16(h + 20);
  p.rotation = u16(h + 22);
  const DWORD clipOffset = u32(h + 32);

  const BYTE* info = pesc_CulcBltPtr(block, infoOffset, size, PESC_IMAGE_INFO_SIZE);
  if (!info) return kBadSize;
  if (u32(info + 28) != PESC_SRCCOPY) return kNotEnabled;
  p.x = i16(info + 4);
  p.y = i16(info + 6);
  p.destWidth = u16(info + 8);
  p.destHeight = u16(info + 10);
  p.srcWidth = u16(info + 16);
  p.srcHeight = u16(info + 18);
  const DWORD jpegOffset = u32(info + 20);
  const DWORD bitmapOffset = u32(info + 24);
  const BYTE* bitmap = pesc_CulcBltPtr(block, bitmapOffset, size, PESC_BITMAP_INFO_SIZE);
  if (u16(info + 12) != 0 || u16(info + 14) != 0) return kBadValue;
  if (bitmap && (i32(bitmap + 4) != p.srcWidth || i32(bitmap + 8) != p.srcHeight)) return kBadValue;
  if (!bitmap) return kBadSize;
  if (u32(bitmap + 16) != 4) return kBadArgument;
  p.jpeg = p.partSize ? pesc_CulcBltPtr(block, jpegOffset, size, p.partSize) : nullptr;
  if (p.partSize && !p.jpeg) return kBadSize;

  if (p.partOffset == 0) {
    if (!validRotation(p.rotation)) return kBadValue;
    if (clipOffset) {
      const BYTE* clip = pesc_CulcBltPtr(block, clipOffset, size, PESC_CLIP_SIZE);
      if (!clip) return kBadSize;
      p.hasClip = 1;
      for (int i = 0; i < 4; ++i) p.clip[i] = i16(clip + 2 * i);
    }
    if (jpeg_GetParam(p.jpeg, &p.components, p.partSize) != 0) return kBadArgument;
  }
  *part = p;
  return kDone;
}

INT pesc_ctlfc_DirectBlt(PDEV* pdev, ULONG cjIn, PVOID pvIn, ULONG, PVOID, BOOL query) {
  if (query) return pescd_QueryFunction(pdev);
  if (!pdev || !pvIn) return kBadArgument;
  if (!checkFuncIDEnable(pdev, PESC_FUNC_DIRECTBLT)) return kNotEnabled;
  PescPart part{};
  const INT read = pesc_readDirectBltPart((const BYTE*)pvIn, cjIn, &part);
  if (read != kDone) return read;

  JobState& job = pdev->job;
  // A job that prints none of the application's drawing takes the part as
  // done and keeps nothing of it.
  if (const INT s = jobCtrl_informStartDDI(&job)) return s == JOBCTRL_DRAW_NOTHING ? kDone : kBadArgument;

  PescPdev& s = job.pesc;
  const bool first = s.currentImageId == 0;
  if (first && (part.imageTotal == 0 || part.imageTotal > PESC_IMAGE_MAX)) return kBadSize;
  const WORD id = pesc_imageContinue(&s, part.imageId, part.partOffset, part.partSize, part.imageTotal);
  if (id == 0) return kBadSize;
  auto* img = first ? pesc_ctl_newImage(&s, part.imageTotal) : (PescImage*)s.image;
  if (!img) {
    pesc_ctl_dropImage(&s);
    return kBadArgument;
  }
  if (first) {
    img->components = part.components;
    img->x = part.x;
    img->y = part.y;
    img->destWidth = part.destWidth;
    img->destHeight = part.destHeight;
    img->srcWidth = part.srcWidth;
    img->srcHeight = part.srcHeight;
    img->rotation = part.rotation;
    img->hasClip = part.hasClip;
    std::memcpy(img->clip, part.clip, sizeof img->clip);
  }
  // The continuity check has placed the part inside the declared total.
  if (part.partSize > PESC_PART_WRITTEN_MAX)
    img->unwritable = 1;
  else if (part.partSize)
    std::memcpy(img->data + part.partOffset, part.jpeg, part.partSize);

  INT rc = kDone;
  if (s.currentImageId == 0) {  // the last part
    if (!img->unwritable) rc = sendImage(pdev, *img);
    pesc_ctl_freeImage(&s);
  }
  if (rc != kDone) return rc;
  pesc_AfterDirectPart(pdev, IsColorJpeg(&part));
  return id;
}

// ---- the gate, the page colour and the layout --------------------------------------

INT pesc_ctlfc_PrivateGate(PDEV* pdev, ULONG cjIn, PVOID pvIn, ULONG cjOut, PVOID pvOut) {
  if (!pdev || !pvIn) return kBadArgument;
  WORD sub = 0, function = 0;
  if (readSized8(cjIn, (const BYTE*)pvIn, &sub, &function) != kDone) return kBadSize;
  auto* out = (BYTE*)pvOut;
  switch (sub) {
    case kGateOpen:
      pdev->job.pesc.gateOpen = 1;
      return kDone;
    case kGateClose:
      pdev->job.pesc.gateOpen = 0;
      return kDone;
    case kGateFuncInfo: {
      if (!out) return kBadArgument;
      // The answer is written only into an output that holds it.
      if (cjOut < PESC_FUNCINFO_ANSWER_SIZE) return kBadSize;
      const DWORD callerSize = u32(out);
      if (callerSize != PESC_FUNCINFO_ANSWER_SIZE && cjOut != PESC_FUNCINFO_ANSWER_SIZE) return kBadSize;
      PescFuncInfo row{};
      if (PDL_pesc_getFuncInfo(pdev, function, &row) != 0) return kUnknown;
      put16(out + 4, row.escape);
      put32(out + 6, row.flags);
      put32(out + 10, row.second);
      put32(out + 14, row.third);
      return kDone;
    }
    case kGateIdentify:
      if (!out) return kBadArgument;
      if (cjOut < 4) return kBadSize;
      put32(out, PESC_IDENTIFICATION);
      return kDone;
    default:
      return kUnknownSub;
  }
}

INT pesc_ctlfc_SetPageColorMode(PDEV* pdev, ULONG cjIn, PVOID pvIn, ULONG, PVOID, BOOL query) {
  if (query) return pescd_QueryFunction(pdev);
  if (!pdev || !pvIn) return kBadArgument;
  if (!checkFuncIDEnable(pdev, PESC_FUNC_PAGECOLOR)) return kNotEnabled;
  if (cjIn < 2) return kBadSize;
  const WORD code = u16((const BYTE*)pvIn);
  if (code < kColorEnable || code > kColorAuto) return kUnknown;
  PescPdev& s = pdev->job.pesc;
  const bool inDocument = (pdev->dwStateFlags & PDEVF_INDOC) != 0;
  switch (code) {
    case kColorEnable:
    case kColorDisable:
      if (inDocument) return kNotNow;
      s.colorOverride = code == kColorEnable ? 1 : 0;
      if (code == kColorEnable) s.forcedPageColor = 0;
      return kDone;
    default:
      if (!s.colorOverride) return kNotNow;
      s.forcedPageColor = code == kColorMono ? 1 : code == kColorColor ? 2 : 0;
      return kDone;
  }
}

INT pesc_ctlfc_Layout(PDEV* pdev, ULONG cjIn, PVOID pvIn, ULONG cjOut, PVOID pvOut, BOOL query) {
  if (query) return pescd_QueryFunction(pdev);
  if (!pdev || !pvIn) return kBadArgument;
  if (!checkFuncIDEnable(pdev, PESC_FUNC_LAYOUT)) return kNotEnabled;
  WORD code = 0, value = 0;
  if (readSized8(cjIn, (const BYTE*)pvIn, &code, &value) != kDone) return kBadSize;
  const bool canAnswer = pvOut && cjOut >= sizeof(WORD);
  WORD* ov = pdev->job.pesc.overrides;
  switch (code) {
    case kGetDuplex: {
      if (!canAnswer) return kBadSize;
      const WORD d = DDMS_GetWord(pdev, kDuplex);
      if (d < 1 || d > 3) return kBadArgument;
      put16((BYTE*)pvOut, (WORD)(kSimplex + d - 1));
      return kDone;
    }
    case kForceDuplex:
      if (value == kSimplex) {
        ov[PESC_OV_DUPLEX] = 1;
      } else if (value == kDuplexLong || value == kDuplexShort) {
        if (!(DDMS_GetBool(pdev, kDevmodeFields) & kDmDuplex)) return kNotNow;
        ov[PESC_OV_DUPLEX] = value == kDuplexLong ? 2 : 3;
      } else if (value == kDuplexNone) {
        ov[PESC_OV_DUPLEX] = PESC_NO_OVERRIDE;
      } else {
        return kBadValue;
      }
      return kDone;
    case kGetPages: {
      if (!canAnswer) return kBadSize;
      WORD pages = 0;
      if (DDMS_GetWord(pdev, kBookletKind) == 0) {
        pages = DDMS_GetWord(pdev, kPagesPerSheet);
        if (pages == 0 || pages > 32 || (pages & (pages - 1)) != 0) return kBadArgument;
      }
      put16((BYTE*)pvOut, pages);
      return kDone;
    }
    case kForcePages:
      if (value == 0) {
        for (int i : {PESC_OV_PAGES, PESC_OV_ORDER, PESC_OV_ORIENT, PESC_OV_KIND, PESC_OV_POSTER})
          ov[i] = PESC_NO_OVERRIDE;
        return kDone;
      }
      if (value > 32 || (value & (value - 1)) != 0) return kBadValue;
      ov[PESC_OV_PAGES] = value;
      ov[PESC_OV_ORDER] = value == 1 ? 0 : value == 2 ? 1 : 3;
      ov[PESC_OV_ORIENT] = 1;
      ov[PESC_OV_POSTER] = 0;
      return kDone;
    default:
      return kUnknown;
  }
}
