// GDI stand-in: the application's device context of a printer. The print
// subsystem's part: document events to the printer-interface DLL, the device
// enabled in the graphics DLL through the driver host, documents and pages,
// and every drawing turned into the DDI call the engine makes, with the
// engine's objects.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "drvhost.h"
#include "gdi_state.h"
#include "plat/engine_build.h"
#include "plat/engine_text_build.h"
#include "plat/module.h"
#include "plat/printdc.h"
#include "plat/spooler.h"

using namespace plat::gdi;

namespace {

// DDI functions the engine calls for drawing (local names: the driver's
// headers declare their own).
using BitBltFn = BOOL (*)(SURFOBJ*, SURFOBJ*, SURFOBJ*, CLIPOBJ*, XLATEOBJ*, RECTL*, POINTL*, POINTL*,
                          BRUSHOBJ*, POINTL*, ROP4);
using CopyBitsFn = BOOL (*)(SURFOBJ*, SURFOBJ*, CLIPOBJ*, XLATEOBJ*, RECTL*, POINTL*);
using StretchBltFn = BOOL (*)(SURFOBJ*, SURFOBJ*, SURFOBJ*, CLIPOBJ*, XLATEOBJ*, COLORADJUSTMENT*, POINTL*,
                              RECTL*, RECTL*, POINTL*, ULONG);
using StretchBltRopFn = BOOL (*)(SURFOBJ*, SURFOBJ*, SURFOBJ*, CLIPOBJ*, XLATEOBJ*, COLORADJUSTMENT*, POINTL*,
                                 RECTL*, RECTL*, POINTL*, ULONG, BRUSHOBJ*, ROP4);
using EscapeFn = ULONG (*)(SURFOBJ*, ULONG, ULONG, PVOID, ULONG, PVOID);

void fail(DWORD e) { SetLastError(e); }

// ---- engine objects owned for one call ------------------------------------------------

// A brush as the engine hands it to the driver, with the pattern surface
// and translation it was made with.
struct EngBrush {
  BRUSHOBJ* bo = nullptr;
  HSURF pattern = nullptr;
  // False for a hatch surface taken from dev_->patterns: that one belongs to the device and serves
  // later brushes, so the destructor must leave it alone.
  bool ownPattern = false;
  XLATEOBJ* xlo = nullptr;
  EngBrush() = default;
  // Copying is barred because two copies would delete the same engine objects twice.
  EngBrush(const EngBrush&) = delete;
  EngBrush& operator=(const EngBrush&) = delete;
  // The brush goes first because it was made from the translation and the pattern surface. Fields
  // that makeBrush didn't reach are null and are skipped, so a half-built brush is cleaned up too.
  ~EngBrush() {
    if (bo) plat_EngDeleteBrush(bo);
    if (xlo) plat_EngDeleteXlate(xlo);
    if (pattern && ownPattern) EngDeleteSurface(pattern);
  }
};

// The outcome of makeClip for one drawing call. On success either `co` is set or `empty` is true.
// Callers must test `empty` before they draw: they return TRUE then, since a drawing that is
// clipped away is no error.
struct EngClip {
  CLIPOBJ* co = nullptr;
  PATHOBJ* outline = nullptr;
  bool empty = false;
  EngClip() = default;
  EngClip(const EngClip&) = delete;
  EngClip& operator=(const EngClip&) = delete;
  // The clip is deleted before the outline path it was created with.
  ~EngClip() {
    if (co) plat_EngDeleteClip(co);
    if (outline) EngDeletePath(outline);
  }
};

// The 8 x 8 hatch patterns, one bit per pixel, 1 where the hatch lines are.
const BYTE kHatch[HS_DDI_MAX][8] = {
    {0x00, 0x00, 0x00, 0x00, 0xFF, 0x00, 0x00, 0x00},  // horizontal
    {0x08, 0x08, 0x08, 0x08, 0x08, 0x08, 0x08, 0x08},  // vertical
    {0x80, 0x40, 0x20, 0x10, 0x08, 0x04, 0x02, 0x01},  // forward diagonal
    {0x01, 0x02, 0x04, 0x08, 0x10, 0x20, 0x40, 0x80},  // backward diagonal
    {0x08, 0x08, 0x08, 0x08, 0xFF, 0x08, 0x08, 0x08},  // cross
    {0x81, 0x42, 0x24, 0x18, 0x18, 0x24, 0x42, 0x81},  // diagonal cross
};

// Rectangles that don't meet give a reversed result, not a zero one: {0,0,10,10} with {20,0,30,10}
// yields left 20 and right 10. Test the result with emptyRect before using it.
RECTL intersect(const RECTL& a, const RECTL& b) {
  return RECTL{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
               std::min(a.bottom, b.bottom)};
}
// Right and bottom are exclusive, so equal edges count as empty, and so do the reversed ones from
// intersect.
bool emptyRect(const RECTL& r) { return r.left >= r.right || r.top >= r.bottom; }
// Edges may touch: a rectangle is inside itself.
bool inside(const RECTL& in, const RECTL& out) {
  return in.left >= out.left && in.top >= out.top && in.right <= out.right && in.bottom <= out.bottom;
}

// ---- the printer device ------------------------------------------------------------------

class PrinterDevice : public Device {
 public:
  // By then deleting() may have released everything already; release() nulls its pointers, so the
  // second call does nothing.
  ~PrinterDevice() override { release(); }

  // Loading and the device context's creation (CREATEDCPRE .. CREATEDCPOST).
  bool open(LPCWSTR device, const void* devmode, bool ic);
  // The document events, when the printer-interface DLL exports them.
  int event(HDC hdc, int iEsc, ULONG cbIn, PVOID pvIn, ULONG cbOut, PVOID pvOut) {
    // The answer without a DLL differs from DOCUMENTEVENT_FAILURE, the one value callers treat as
    // a refusal, so printing goes on when there is nobody to ask.
    if (!docEvent_) return DOCUMENTEVENT_UNSUPPORTED;
    return docEvent_(drvhost_Printer(host_), hdc, iEsc, cbIn, pvIn, cbOut, pvOut);
  }
  void release();

  void* postGiven = nullptr;  // the DEVMODE CREATEDCPRE handed back
  // Set for an information context, which answers questions about capabilities and text sizes but
  // is refused by drawing().
  bool ic_ = false;
  // An open page implies an open document: StartPage demands inDoc_, and EndDoc, AbortDoc and
  // deleting() clear both.
  bool inDoc_ = false, inPage_ = false;
  // The job number StartDocW returned. The copy in dev_->jobId is the one the device works with,
  // and ResetDCW carries it over to the new device.
  int jobId_ = 0;
  std::u16string name_;
  // Owns the enabled device: unloading the host also disables dev_, so dev_ is not freed
  // separately.
  DrvHost* host_ = nullptr;
  DrvHostDevice* dev_ = nullptr;
  // docEvent_ points into this module, so the two are dropped together in release().
  HMODULE ui_ = nullptr;
  PFN_DrvDocumentEvent docEvent_ = nullptr;

  int caps(Dc& dc, int index) override;
  SIZEL size(Dc&) override {
    // Read from the surface itself and not from the device's capabilities. Without a device or a
    // lockable surface the size is 0 x 0, and makeClip then finds a drawing that has area to be
    // wholly clipped.
    SURFOBJ* so = dev_ ? EngLockSurface(dev_->hsurf) : nullptr;
    if (!so) return SIZEL{0, 0};
    SIZEL s = so->sizlBitmap;
    EngUnlockSurface(so);
    return s;
  }
  BOOL drawPath(Dc& dc, const Path& path, const Pen* pen, const Brush* brush) override;
  BOOL patBlt(Dc& dc, const RECTL& rect, const Brush* brush, DWORD rop3) override;
  BOOL textOut(Dc& dc, const TextRun& run) override;
  BOOL textExtent(Dc& dc, const WCHAR* text, UINT count, bool glyphIndexes, SIZE* size) override;
  BOOL textMetrics(Dc& dc, TEXTMETRICW* metrics) override;
  BOOL stretchDib(Dc& dc, const RECTL& dst, const DibSource& src, const RECTL& srcRect, DWORD rop3) override;
  // The cached engine font was made for the font selected before. Other object types leave it
  // valid.
  void selected(Dc&, DWORD type) override {
    if (type == OBJ_FONT) dropFont();
  }
  void deleting(Dc& dc) override;

  ULONG escape(ULONG iEsc, ULONG cjIn, PVOID pvIn, ULONG cjOut, PVOID pvOut);
  // The engine's device colour of an RGB colour.
  ULONG colourIndex(COLORREF c) const;
  void readPalette();
  // Must run before the device is reset or disabled, because the font was created on that device's
  // hdev. Does nothing harmful when no font is cached.
  void dropFont() {
    if (font_) plat_EngDeleteFont(font_);
    font_ = nullptr;
    fontOf_ = 0;
  }

 private:
  // Picks between the driver and the engine for one drawing call. The driver's function is
  // returned when the surface has the hook flag set; null tells the caller to use the Eng function
  // of the same purpose. A driver may export a function without hooking it for this surface, so
  // the flag has to be tested before the function table. Needs dev_.
  template <class F>
  F hooked(ULONG index, FLONG hook) {
    // A hook of 0 skips the flag test and asks the function table alone.
    if (hook && !(plat_EngSurfaceHooks(dev_->hsurf) & hook)) return nullptr;
    return (F)plat_EngDeviceFunction(dev_->hdev, index);
  }
  // The gate of the drawing methods: it refuses information contexts and calls outside a page, and
  // it guarantees dev_ for the code behind it. Text measuring and escapes don't pass through here.
  bool drawing(Dc& dc) {
    if (ic_ || !inPage_ || !dev_) {
      fail(ERROR_INVALID_PARAMETER);
      return false;
    }
    (void)dc;
    return true;
  }
  // Returns the engine font for the context's selected font, or null. The font stays owned by this
  // object and is valid until dropFont or the next font change, so callers must not delete it.
  FONTOBJ* realizeFont(Dc& dc);
  // Turns the surface's extent, the application's clip region and an optional further rectangle
  // into an engine clip for a drawing that covers `bounds`. `bounds` has to enclose everything the
  // call can paint: if it is too small, the drawing may be judged fully visible or fully hidden by
  // mistake.
  bool makeClip(Dc& dc, const RECTL& bounds, EngClip* clip, const RECTL* extra = nullptr);
  bool makeBrush(SURFOBJ* so, const Brush& b, COLORREF bk, EngBrush* out);
  bool solidBrush(COLORREF c, EngBrush* out) {
    // The brush gets both the device colour and the plain RGB value; the top byte of a COLORREF
    // holds no colour and is cut off.
    out->bo = plat_EngCreateSolidBrush(colourIndex(c), c & 0x00FFFFFF);
    return out->bo != nullptr;
  }
  // Packs two raster operations: the low byte for foreground pixels, the next byte for background
  // ones. R2_COPYPEN (13) gives 0x0D0D in opaque mode and, with R2_NOP (11) as background, 0x0B0D
  // in transparent mode, which leaves the gaps of hatches untouched.
  static MIX mixOf(const Dc& dc) {
    const ULONG fore = (ULONG)dc.s.rop2;
    const ULONG back = dc.s.bkMode == TRANSPARENT ? R2_NOP : fore;
    return fore | (back << 8);
  }

  // How colourIndex packs a colour. Together with palColours_ it describes the device currently
  // enabled, so readPalette must run again after each device change.
  ULONG palMode_ = PAL_BGR;
  // Channel masks in red, green, blue order for PAL_BITFIELDS, or the colour entries for
  // PAL_INDEXED.
  std::vector<ULONG> palColours_;
  // A cache of one font, keyed by the handle and by the LOGFONT after defaults were filled in. The
  // second key catches a handle that now stands for a different font.
  FONTOBJ* font_ = nullptr;
  Handle fontOf_ = 0;
  LOGFONTW fontLf_{};
};

// The printer's own default DEVMODE (its printer information), kept in `buf`.
const void* printerDefault(HANDLE printer, std::vector<BYTE>* buf) {
  // The first call passes no buffer and just learns the size; its failure is expected, so `need`
  // is tested and not the return value.
  DWORD need = 0;
  GetPrinterW(printer, 2, nullptr, 0, &need);
  if (!need) return nullptr;
  buf->assign(need, 0);
  if (!GetPrinterW(printer, 2, buf->data(), need, &need)) return nullptr;
  // The result points into `buf`, so the caller must keep `buf` until the device has been enabled.
  // It may be null when the printer has no DEVMODE.
  return ((PRINTER_INFO_2W*)buf->data())->pDevMode;
}

// An empty string means that the driver information or its configuration file name couldn't be
// had; open() then goes on without a printer-interface DLL.
std::u16string configFile(HANDLE printer) {
  DWORD need = 0;
  GetPrinterDriverW(printer, nullptr, 2, nullptr, 0, &need);
  if (!need) return {};
  std::vector<BYTE> buf(need);
  if (!GetPrinterDriverW(printer, nullptr, 2, buf.data(), need, &need)) return {};
  auto* info = (DRIVER_INFO_2W*)buf.data();
  return info->pConfigFile ? std::u16string(info->pConfigFile) : std::u16string();
}

// The engine a printer's graphics DLL runs under: the NT 4.0 kernel engine
// for a driver of version 2, else the Windows 2000/XP one.
ULONG engineVersion(LPCWSTR device) {
  // OpenPrinterW takes a writable string, hence the copy.
  std::u16string name = device ? device : u"";
  HANDLE printer = nullptr;
  PRINTER_DEFAULTSW use{nullptr, nullptr, PRINTER_ACCESS_USE};
  // No error is reported here: a printer that can't be opened gets the newer engine, and the load
  // that follows decides whether it can be used.
  if (!OpenPrinterW(name.data(), &printer, &use)) return DDI_DRIVER_VERSION_NT5;
  // Version 3 stands if either query below fails, which selects the newer engine as well.
  DWORD need = 0, version = 3;
  GetPrinterDriverW(printer, nullptr, 2, nullptr, 0, &need);
  if (need >= sizeof(DRIVER_INFO_2W)) {
    std::vector<BYTE> buf(need);
    if (GetPrinterDriverW(printer, nullptr, 2, buf.data(), need, &need))
      version = ((DRIVER_INFO_2W*)buf.data())->cVersion;
  }
  ClosePrinter(printer);
  return version == 2 ? DDI_DRIVER_VERSION_NT4 : DDI_DRIVER_VERSION_NT5;
}

// Steps in an order that matters: the host supplies the printer handle the events need,
// CREATEDCPRE may replace the DEVMODE or refuse, and only then is the device enabled with the
// chosen DEVMODE. On failure the members stay as far as they got, and the destructor releases them
// when create() drops the object.
bool PrinterDevice::open(LPCWSTR device, const void* devmode, bool ic) {
  ic_ = ic;
  name_ = device;
  host_ = drvhost_Load(device, engineVersion(device));
  if (!host_) return false;
  // The printer-interface DLL is optional for drawing; its events are only
  // sent when it exports them.
  const std::u16string config = configFile(drvhost_Printer(host_));
  // If the load fails or the export is missing, docEvent_ stays null and event() answers
  // "unsupported".
  if (!config.empty() && (ui_ = LoadLibraryW(config.c_str())))
    docEvent_ = (PFN_DrvDocumentEvent)(void*)GetProcAddress(ui_, "DrvDocumentEvent");
  // The event structure takes a writable string and `config` is const.
  std::u16string driver = config;
  // The output buffer is the pointer `given` itself: the DLL stores the address of its DEVMODE
  // there, not the structure, which is why the size is that of a pointer.
  DOCEVENT_CREATEDCPRE pre{driver.data(), name_.data(), const_cast<void*>(devmode), ic ? TRUE : FALSE};
  void* given = nullptr;
  if (event(nullptr, DOCUMENTEVENT_CREATEDCPRE, sizeof pre, &pre, sizeof given, &given) ==
      DOCUMENTEVENT_FAILURE) {
    fail(ERROR_CANCELLED);
    return false;
  }
  std::vector<BYTE> stored;
  // The DLL's DEVMODE wins over the caller's, and the printer's own default comes last. `stored`
  // holds the bytes of that default and therefore must outlive the call that enables the device.
  const void* dm = given ? given : devmode ? devmode : printerDefault(drvhost_Printer(host_), &stored);
  dev_ = drvhost_EnableDevice(host_, const_cast<void*>(dm), name_.c_str());
  // Saved at once, because the event sent below can change the last error.
  const DWORD err = GetLastError();
  if (!dev_) {
    // The DLL gets its DEVMODE pointer back even though the device failed. No context exists, so
    // the handle is null.
    event(nullptr, DOCUMENTEVENT_CREATEDCPOST, sizeof given, &given, 0, nullptr);
    SetLastError(err ? err : ERROR_INVALID_PARAMETER);
    return false;
  }
  // Needs the enabled device, and must come before a brush is made, since brush colours go through
  // colourIndex.
  readPalette();
  // The POST event is sent by the caller, once the context has its handle.
  postGiven = given;
  return true;
}

// The font goes first because it lives on the device, which the host takes down. Document events
// must be sent before this call: they need both the host's printer handle and the DLL. Clearing
// the pointers makes a second call harmless.
void PrinterDevice::release() {
  dropFont();
  if (host_) drvhost_Unload(host_);  // disables the device still enabled
  host_ = nullptr;
  dev_ = nullptr;
  if (ui_) FreeLibrary(ui_);
  ui_ = nullptr;
  docEvent_ = nullptr;
}

void PrinterDevice::readPalette() {
  // Starts from the defaults so that nothing of an earlier device's palette survives when the new
  // one gives no palette information.
  palMode_ = PAL_BGR;
  palColours_.clear();
  ULONG mode = 0;
  std::vector<ULONG> colours;
  if (plat_EngPaletteInfo((HPALETTE)(uintptr_t)dev_->devInfo.hpalDefault, &mode, &colours)) {
    palMode_ = mode;
    palColours_ = colours;
  }
}

// A COLORREF has red in its low byte. The result depends on the current palette mode, so an index
// computed before a ResetDCW may be wrong after it.
ULONG PrinterDevice::colourIndex(COLORREF c) const {
  const ULONG r = c & 0xFF, g = (c >> 8) & 0xFF, b = (c >> 16) & 0xFF;
  switch (palMode_) {
    case PAL_RGB:
      // The same byte order as a COLORREF, with the top byte cleared.
      return r | (g << 8) | (b << 16);
    case PAL_BITFIELDS: {
      if (palColours_.size() < 3) return 0;
      ULONG out = 0;
      const ULONG v[3] = {r, g, b};
      for (int i = 0; i < 3; ++i) {
        const ULONG m = palColours_[i];
        // An empty mask is skipped: counting the trailing zeros of 0 is undefined.
        if (!m) continue;
        // Position and width of the channel come from its mask, which is taken to be one unbroken
        // run of bits. For 0xF800 low is 11 and width 5, so a red of 255 becomes 255 >> 3 = 31 and
        // lands as 0xF800.
        const int low = __builtin_ctz(m), width = __builtin_popcount(m);
        // Channels wider than 8 bits get zeros below: with 10 bits, 255 becomes 1020.
        const ULONG scaled = width >= 8 ? v[i] << (width - 8) : v[i] >> (8 - width);
        out |= (scaled << low) & m;
      }
      return out;
    }
    // Nearest entry by squared distance. With black and white entries, RGB(200,200,200) is 120000
    // from black and 9075 from white, so index 1 wins. An empty palette gives 0.
    case PAL_INDEXED: {
      ULONG best = 0;
      int64_t bestD = INT64_MAX;
      for (size_t i = 0; i < palColours_.size(); ++i) {
        const ULONG p = palColours_[i];
        const int64_t dr = (int64_t)(p & 0xFF) - r, dg = (int64_t)((p >> 8) & 0xFF) - g,
                      db = (int64_t)((p >> 16) & 0xFF) - b;
        const int64_t d = dr * dr + dg * dg + db * db;
        // The strict comparison keeps the lowest index among equally near entries.
        if (d < bestD) bestD = d, best = (ULONG)i;
      }
      return best;
    }
    default:  // PAL_BGR
      // Red and blue change places: the COLORREF 0x0000FF (red) becomes 0xFF0000.
      return (r << 16) | (g << 8) | b;
  }
}

// Answers come mostly from the GDIINFO the driver filled in when it was enabled. No device and an
// unknown index both give 0.
int PrinterDevice::caps(Dc&, int index) {
  if (!dev_) return 0;
  const GDIINFO& g = dev_->gdiInfo;
  switch (index) {
    case DRIVERVERSION:
      return (int)g.ulVersion;
    case TECHNOLOGY:
      return (int)g.ulTechnology;
    case HORZSIZE:
      return (int)g.ulHorzSize;
    case VERTSIZE:
      return (int)g.ulVertSize;
    case HORZRES:
      return (int)g.ulHorzRes;
    case VERTRES:
      return (int)g.ulVertRes;
    case BITSPIXEL:
      return (int)g.cBitsPixel;
    case PLANES:
      return (int)g.cPlanes;
    case NUMCOLORS:
      // More than 256 colours are reported as -1: 256 stays 256, while 16777216 becomes -1.
      return g.ulNumColors > 256 ? -1 : (int)g.ulNumColors;
    case NUMFONTS:
      return (int)dev_->devInfo.cFonts;
    case CURVECAPS:
    case LINECAPS:
    case POLYGONALCAPS:
      // The driver's hooks don't matter for these, because drawPath hands what the driver doesn't
      // hook to the engine.
      return 0xFF;
    case TEXTCAPS:
      return (int)g.flTextCaps;
    case CLIPCAPS:
      return 1;
    case RASTERCAPS:
      return 0x0001 | 0x0002 | 0x0008 | 0x0080 | 0x0800 | 0x2000;  // blits, banding, 64K, DIBs, stretching
    case ASPECTX:
      return (int)g.ulAspectX;
    case ASPECTY:
      return (int)g.ulAspectY;
    case ASPECTXY:
      return (int)g.ulAspectXY;
    case LOGPIXELSX:
      return (int)g.ulLogPixelsX;
    case LOGPIXELSY:
      return (int)g.ulLogPixelsY;
    case SIZEPALETTE:
      return 0;
    case COLORRES:
      return 24;
    case PHYSICALWIDTH:
      return g.szlPhysSize.cx;
    case PHYSICALHEIGHT:
      return g.szlPhysSize.cy;
    case PHYSICALOFFSETX:
      return g.ptlPhysOffset.x;
    case PHYSICALOFFSETY:
      return g.ptlPhysOffset.y;
    default:
      return 0;
  }
}

// ---- clips and brushes -------------------------------------------------------------------

bool PrinterDevice::makeClip(Dc& dc, const RECTL& bounds, EngClip* clip, const RECTL* extra) {
  const SIZEL s = size(dc);
  RECTL surface{0, 0, s.cx, s.cy};
  // A text call with ETO_CLIPPED passes its rectangle here, so it narrows the surface for this
  // call alone.
  if (extra) surface = intersect(surface, *extra);
  if (!dc.s.clip) {
    // Without a clip region there are three outcomes. On a 1000 x 800 surface, {10,10,20,20} gets
    // a trivial clip, {990,0,1010,10} gets the surface rectangle, and {1000,0,1010,10} is empty
    // because its overlap has left and right both 1000.
    if (inside(bounds, surface)) {
      clip->co = plat_EngCreateClipTrivial();
    } else if (emptyRect(intersect(bounds, surface))) {
      clip->empty = true;
      return true;
    } else {
      clip->co = plat_EngCreateClipRect(&surface);
    }
    return clip->co != nullptr;
  }
  // The region is cut to the surface first, so the driver isn't given clip rectangles that lie
  // outside it.
  const RegionData region = RegionData::combine(*dc.s.clip, RegionData::rect(surface), RGN_AND);
  // Collected just to learn whether the drawing touches the region at all. The clip below is built
  // from the whole region, not from this list.
  std::vector<RECTL> rects;
  for (const RECTL& r : region.rects)
    if (!emptyRect(intersect(r, bounds))) rects.push_back(r);
  if (rects.empty()) {
    clip->empty = true;
    return true;
  }
  if (region.rects.size() == 1) {
    clip->co = plat_EngCreateClipRect(&region.rects[0]);
    return clip->co != nullptr;
  }
  // A region with an outline hands it over as a path beside its rectangles, so the clip also
  // carries the shape itself.
  if (!region.outline.empty()) {
    clip->outline = plat_EngCreatePath();
    for (const auto& poly : region.outline) {
      if (poly.empty()) continue;
      // Engine paths use fixed-point coordinates with 4 fraction bits, hence the factor 16: pixel
      // 10 becomes 160.
      plat_EngPathMoveTo(clip->outline, POINTFIX{poly[0].x * 16, poly[0].y * 16});
      std::vector<POINTFIX> pts;
      for (size_t i = 1; i < poly.size(); ++i) pts.push_back(POINTFIX{poly[i].x * 16, poly[i].y * 16});
      if (!pts.empty()) plat_EngPathLinesTo(clip->outline, pts.data(), (ULONG)pts.size());
      plat_EngPathCloseFigure(clip->outline);
    }
  }
  // The outline is null for a region made of plain rectangles; the rectangle list describes it
  // fully.
  clip->co = plat_EngCreateClipComplex(region.rects.data(), (ULONG)region.rects.size(), clip->outline);
  return clip->co != nullptr;
}

// Makes the engine brush for the locked target surface `so`. On false, `out` may be partly filled;
// its destructor cleans that up, so callers simply return or skip the drawing. The locks taken on
// pattern surfaces here are released again before the brush is returned.
bool PrinterDevice::makeBrush(SURFOBJ* so, const Brush& b, COLORREF bk, EngBrush* out) {
  switch (b.style) {
    case BS_SOLID:
      return solidBrush(b.color, out);
    case BS_HATCHED: {
      // The index goes into both dev_->patterns and kHatch, so it is checked before either is
      // read.
      if (b.hatch >= HS_DDI_MAX) return false;
      // A pattern the device already has for this hatch is preferred; kHatch is the fallback.
      HSURF pattern = dev_->patterns[b.hatch];
      if (!pattern) {
        // A row of 8 one-bit pixels needs one byte but is stored in 4, so the rows are reached
        // through lDelta below and can't be copied as one block of 8 bytes.
        pattern = (HSURF)EngCreateBitmap(SIZEL{8, 8}, 4, BMF_1BPP, BMF_TOPDOWN, nullptr);
        if (!pattern) return false;
        out->ownPattern = true;
        SURFOBJ* ps = EngLockSurface(pattern);
        for (int y = 0; y < 8; ++y) ((BYTE*)ps->pvScan0)[y * ps->lDelta] = kHatch[b.hatch][y];
        EngUnlockSurface(ps);
      }
      out->pattern = pattern;
      // Index 0 is the background, 1 the hatch lines.
      const ULONG table[2] = {colourIndex(bk), colourIndex(b.color)};
      // The pattern's one-bit pixels are the indexes into this table, so no source colours are
      // passed.
      out->xlo = plat_EngCreateXlateTable(table, 2, nullptr, 0);
      SURFOBJ* ps = EngLockSurface(pattern);
      // The hatch number is passed along with the pattern; the bitmap brush below passes
      // HS_DDI_MAX instead, which is past the last hatch.
      out->bo = plat_EngCreatePatternBrush(so, ps, nullptr, out->xlo, b.hatch, b.color);
      EngUnlockSurface(ps);
      return out->bo != nullptr;
    }
    case BS_DIBPATTERNPT: {
      DibSource d;
      if (!checkDib((const BITMAPINFO*)b.dib.data(), nullptr, b.usage, &d)) return false;
      const ULONG format = d.bpp == 1    ? BMF_1BPP
                           : d.bpp == 4  ? BMF_4BPP
                           : d.bpp == 8  ? BMF_8BPP
                           : d.bpp == 24 ? BMF_24BPP
                                         : BMF_32BPP;
      // With a stride of 0 the engine picks the row length, so it may differ from that of the
      // brush's bitmap.
      HSURF pattern = (HSURF)EngCreateBitmap(SIZEL{d.width, d.height}, 0, format, BMF_TOPDOWN, nullptr);
      if (!pattern) return false;
      out->pattern = pattern;
      out->ownPattern = true;
      SURFOBJ* ps = EngLockSurface(pattern);
      // The shorter of the two row lengths, so the copy neither reads past a source row nor writes
      // past a surface row. lDelta is signed, hence abs.
      const size_t rowBytes = std::min<size_t>(d.stride, (size_t)std::abs(ps->lDelta));
      for (LONG y = 0; y < d.height; ++y)
        std::memcpy((BYTE*)ps->pvScan0 + (intptr_t)y * ps->lDelta, d.row(y), rowBytes);
      // Palette entries have red in the third byte, a COLORREF in the first: 0x00FF0000 is taken
      // apart and becomes RGB(255,0,0) before it is turned into a device colour. The original
      // entries go along as the source side of the translation.
      if (d.bpp <= 8) {
        std::vector<ULONG> table;
        for (ULONG rgb : d.palette())
          table.push_back(colourIndex(RGB((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF)));
        std::vector<ULONG> src = d.palette();
        out->xlo = plat_EngCreateXlateTable(table.data(), (ULONG)table.size(), src.data(), (ULONG)src.size());
      } else {
        // Pixels with more than 8 bits hold colours and not indexes, so there is no table to
        // build.
        out->xlo = plat_EngCreateXlateIdentity();
      }
      out->bo = plat_EngCreatePatternBrush(so, ps, nullptr, out->xlo, HS_DDI_MAX, 0);
      EngUnlockSurface(ps);
      return out->bo != nullptr;
    }
    default:
      return false;
  }
}

// ---- paths -------------------------------------------------------------------------------

// Dash patterns of the pen styles, in style units of cosmetic lines and in
// pen widths of geometric ones.
std::vector<FLOAT_LONG> dashes(const Pen& pen, bool geometric) {
  // Lengths alternate between dash and gap. A solid pen yields an empty list, and so does
  // PS_ALTERNATE, which drawPath expresses by a flag instead.
  std::vector<ULONG> units;
  switch (pen.dash()) {
    case PS_DASH:
      units = {6, 2};
      break;
    case PS_DOT:
      units = {1, 1};
      break;
    case PS_DASHDOT:
      units = {3, 1, 1, 1};
      break;
    case PS_DASHDOTDOT:
      units = {3, 1, 1, 1, 1, 1};
      break;
    case PS_USERSTYLE:
      units.assign(pen.dashes.begin(), pen.dashes.end());
      break;
    default:
      break;
  }
  std::vector<FLOAT_LONG> out;
  for (ULONG u : units) {
    FLOAT_LONG v{};
    // The union member must match the line type: float for geometric lines, integer for cosmetic
    // ones. PS_DASH at width 10 gives 60 and 20; a cosmetic one gives 6 and 2. User styles are
    // already lengths and aren't multiplied by the width. A width of 0 counts as 1.
    if (geometric) {
      const float w = (float)std::max<DWORD>(1, pen.width);
      v.e = pen.dash() == PS_USERSTYLE ? (float)u : (float)u * w;
    } else {
      v.l = (LONG)u;
    }
    out.push_back(v);
  }
  return out;
}

// Rebuilds the path as an engine path, clips it, makes the brushes and line attributes, and then
// offers the work to the driver: first as one stroke-and-fill call, else as a fill followed by a
// stroke. Either of `pen` and `brush` may be null. The guards release the engine objects on the
// many early returns.
BOOL PrinterDevice::drawPath(Dc& dc, const Path& path, const Pen* pen, const Brush* brush) {
  if (!drawing(dc)) return FALSE;
  PATHOBJ* ppo = plat_EngCreatePath();
  if (!ppo) return FALSE;
  struct PathGuard {
    PATHOBJ* p;
    ~PathGuard() { EngDeletePath(p); }
  } guard{ppo};
  for (const PathFigure& f : path.figs) {
    if (f.pts.empty()) continue;
    plat_EngPathMoveTo(ppo, f.pts[0]);
    // Index of the next unused point; point 0 went into the move. With 7 points, a line run of 3
    // takes points 1 to 3 and a curve run of 3 takes points 4 to 6.
    size_t at = 1;
    for (const PathFigure::Run& r : f.runs) {
      if (r.bezier)
        plat_EngPathBeziersTo(ppo, f.pts.data() + at, r.count);
      else
        plat_EngPathLinesTo(ppo, f.pts.data() + at, r.count);
      at += r.count;
    }
    if (f.closed) plat_EngPathCloseFigure(ppo);
  }
  if (path.ellipse) plat_EngPathSetEllipse(ppo);
  RECTFX fx{};
  PATHOBJ_vGetBounds(ppo, &fx);
  // Lines spread beyond the path's own bounds, so the box is widened by half the pen's width and a
  // margin: a width of 10 gives 7 pixels on each side. Otherwise a thick line at the edge could be
  // taken as unclipped.
  const LONG grow = pen && pen->geometric() ? (LONG)(pen->width / 2 + 2) : 1;
  // Fixed-point bounds are rounded outwards to whole pixels: a right edge of 160 gives 10, and 161
  // gives 11, before `grow` is added.
  const RECTL bounds{(fx.xLeft >> 4) - grow, (fx.yTop >> 4) - grow, ((fx.xRight + 15) >> 4) + grow,
                     ((fx.yBottom + 15) >> 4) + grow};
  EngClip clip;
  if (!makeClip(dc, bounds, &clip)) return FALSE;
  if (clip.empty) return TRUE;
  SURFOBJ* so = EngLockSurface(dev_->hsurf);
  if (!so) return FALSE;
  struct Unlock {
    SURFOBJ* s;
    ~Unlock() { EngUnlockSurface(s); }
  } unlock{so};

  // Declared after `unlock`, so they are destroyed before it and the brushes go while the surface
  // is still locked.
  EngBrush fill, stroke;
  if (brush && !makeBrush(so, *brush, dc.s.bkColor, &fill)) return FALSE;
  LINEATTRS la{};
  // Lives outside the pen block because la.pstyle points into it during the driver call.
  std::vector<FLOAT_LONG> style;
  XFORML identity{1, 0, 0, 1, 0, 0};
  XFORMOBJ* pxo = nullptr;
  if (pen) {
    // Hatched pens keep their hatch; other pen brush styles are drawn solid in the pen's colour.
    Brush penBrush;
    penBrush.style = pen->brushStyle == BS_HATCHED ? BS_HATCHED : BS_SOLID;
    penBrush.color = pen->color;
    penBrush.hatch = pen->hatch;
    if (!makeBrush(so, penBrush, dc.s.bkColor, &stroke)) return FALSE;
    const bool geometric = pen->geometric();
    style = dashes(*pen, geometric);
    if (geometric) {
      la.fl = LA_GEOMETRIC;
      // The width is a float for geometric lines and an integer for cosmetic ones, as with the
      // dash lengths.
      la.elWidth.e = (float)pen->width;
      const DWORD join = pen->style & PS_JOIN_MASK, cap = pen->style & PS_ENDCAP_MASK;
      // Round is the fallback for joins and caps because the PS_ values for round are 0 and can't
      // be tested as bits.
      la.iJoin = join == PS_JOIN_BEVEL ? JOIN_BEVEL : join == PS_JOIN_MITER ? JOIN_MITER : JOIN_ROUND;
      la.iEndCap = cap == PS_ENDCAP_SQUARE ? ENDCAP_SQUARE
                   : cap == PS_ENDCAP_FLAT ? ENDCAP_BUTT
                                           : ENDCAP_ROUND;
      la.eMiterLimit = 10.0f;
      // Geometric lines need a transform for the pen. It is the identity because the width is used
      // in device pixels, as in `grow` above. Cosmetic lines pass null.
      pxo = plat_EngCreateXform(&identity);
    } else {
      la.elWidth.l = 1;
      la.iJoin = JOIN_ROUND;
      la.iEndCap = ENDCAP_ROUND;
      if (pen->dash() == PS_ALTERNATE) la.fl |= LA_ALTERNATE;
    }
    if (!style.empty()) {
      la.fl |= LA_STYLED;
      la.cstyle = (ULONG)style.size();
      la.pstyle = style.data();
    }
  }
  struct XformGuard {
    XFORMOBJ* x;
    ~XformGuard() {
      if (x) plat_EngDeleteXform(x);
    }
  } xg{pxo};
  POINTL org{dc.s.brushOrg.x, dc.s.brushOrg.y};
  const MIX mix = mixOf(dc);
  const FLONG fillMode = dc.s.polyFillMode == WINDING ? FP_WINDINGMODE : FP_ALTERNATEMODE;
  // If the driver hooks the combined call, its result is final. There is no second try with
  // separate calls, which could paint the shape twice.
  if (pen && brush) {
    if (auto f = hooked<PFN_DrvStrokeAndFillPath>(INDEX_DrvStrokeAndFillPath, HOOK_STROKEANDFILLPATH))
      return f(so, ppo, clip.co, pxo, stroke.bo, &la, fill.bo, &org, mix, fillMode);
  }
  BOOL ok = TRUE;
  if (brush) {
    // Enumeration starts again before each use, because a function that has read the path leaves
    // it at its end.
    PATHOBJ_vEnumStart(ppo);
    if (auto f = hooked<PFN_DrvFillPath>(INDEX_DrvFillPath, HOOK_FILLPATH))
      ok = f(so, ppo, clip.co, fill.bo, &org, mix, fillMode);
    else
      ok = EngFillPath(so, ppo, clip.co, fill.bo, &org, mix, fillMode);
  }
  // The stroke comes second so that the outline lies on top of the fill, and is left out when the
  // fill failed.
  if (ok && pen) {
    PATHOBJ_vEnumStart(ppo);
    if (auto f = hooked<PFN_DrvStrokePath>(INDEX_DrvStrokePath, HOOK_STROKEPATH))
      ok = f(so, ppo, clip.co, pxo, stroke.bo, &org, &la, mix);
    else
      ok = EngStrokePath(so, ppo, clip.co, pxo, stroke.bo, &org, &la, mix);
  }
  return ok;
}

// Fills a rectangle with a raster operation that has no source, so the source surface, translation
// and source point are null in the call below.
BOOL PrinterDevice::patBlt(Dc& dc, const RECTL& rect, const Brush* brush, DWORD rop3) {
  if (!drawing(dc)) return FALSE;
  EngClip clip;
  if (!makeClip(dc, rect, &clip)) return FALSE;
  if (clip.empty) return TRUE;
  SURFOBJ* so = EngLockSurface(dev_->hsurf);
  if (!so) return FALSE;
  EngBrush b;
  // The high half of the operation applies where the pattern bit is 1, the low half where it is 0;
  // equal halves mean that the pattern doesn't matter. 0xF0 needs a brush (F and 0), 0x55 doesn't
  // (5 and 5).
  const bool usesBrush = ((rop3 >> 4) & 0x0F) != (rop3 & 0x0F);
  BOOL ok = TRUE;
  if (usesBrush && (!brush || brush->style == BS_NULL)) {
    EngUnlockSurface(so);
    return TRUE;  // a null brush paints nothing
  }
  if (usesBrush && !makeBrush(so, *brush, dc.s.bkColor, &b)) ok = FALSE;
  if (ok) {
    RECTL target = rect;
    POINTL org{dc.s.brushOrg.x, dc.s.brushOrg.y};
    // The engine takes one operation for the foreground and one for the background of a mask.
    // There is no mask, so both are the same: 0xF0 becomes 0xF0F0.
    const ROP4 rop4 = (rop3 & 0xFF) | ((rop3 & 0xFF) << 8);
    if (auto f = hooked<BitBltFn>(INDEX_DrvBitBlt, HOOK_BITBLT))
      ok = f(so, nullptr, nullptr, clip.co, nullptr, &target, nullptr, nullptr, b.bo, &org, rop4);
    else
      ok = EngBitBlt(so, nullptr, nullptr, clip.co, nullptr, &target, nullptr, nullptr, b.bo, &org, rop4);
  }
  EngUnlockSurface(so);
  return ok;
}

// ---- images ------------------------------------------------------------------------------

BOOL PrinterDevice::stretchDib(Dc& dc, const RECTL& dst, const DibSource& src, const RECTL& srcRect,
                               DWORD rop3) {
  if (!drawing(dc)) return FALSE;
  // A mirrored target has its edges swapped. Clipping and the unscaled calls need them in order:
  // {100,0,50,20} becomes {50,0,100,20}. The stretching calls get the original so that they can
  // still mirror.
  const RECTL ordered{std::min(dst.left, dst.right), std::min(dst.top, dst.bottom),
                      std::max(dst.left, dst.right), std::max(dst.top, dst.bottom)};
  EngClip clip;
  if (!makeClip(dc, ordered, &clip)) return FALSE;
  if (clip.empty) return TRUE;
  const ULONG format = src.bpp == 1    ? BMF_1BPP
                       : src.bpp == 4  ? BMF_4BPP
                       : src.bpp == 8  ? BMF_8BPP
                       : src.bpp == 24 ? BMF_24BPP
                                       : BMF_32BPP;
  // The caller's bits are the source's, in the image's own row order.
  HSURF bm = (HSURF)EngCreateBitmap(SIZEL{src.width, src.height}, (LONG)src.stride, format,
                                    src.topDown ? BMF_TOPDOWN : 0, const_cast<BYTE*>(src.bits));
  if (!bm) return FALSE;
  SURFOBJ* ss = EngLockSurface(bm);
  XLATEOBJ* xlo = nullptr;
  if (src.bpp <= 8) {
    // Each palette index is mapped to the device's colour, as for a bitmap brush in makeBrush.
    std::vector<ULONG> pal = src.palette(), table;
    for (ULONG rgb : pal)
      table.push_back(colourIndex(RGB((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF)));
    xlo = plat_EngCreateXlateTable(table.data(), (ULONG)table.size(), pal.data(), (ULONG)pal.size());
  } else {
    xlo = plat_EngCreateXlateIdentity();
  }
  SURFOBJ* so = EngLockSurface(dev_->hsurf);
  RECTL d = dst, s = srcRect;
  // Signed extents are compared, so a mirrored picture of unchanged size counts as stretched too:
  // -50 against 50. The unscaled branches could not mirror it.
  const bool stretched = (dst.right - dst.left) != (srcRect.right - srcRect.left) ||
                         (dst.bottom - dst.top) != (srcRect.bottom - srcRect.top);
  const ROP4 rop4 = (rop3 & 0xFF) | ((rop3 & 0xFF) << 8);
  POINTL org{dc.s.brushOrg.x, dc.s.brushOrg.y};
  POINTL srcPt{srcRect.left, srcRect.top};
  COLORADJUSTMENT ca{sizeof(COLORADJUSTMENT), 0, 0, 10000, 10000, 10000, 0, 10000, 0, 0, 0, 0};
  BOOL ok = TRUE;
  // The same test as in patBlt, but the brush is the one selected in the context. For 0xCC the
  // halves are equal and no brush is made.
  const bool usesBrush = ((rop3 >> 4) & 0x0F) != (rop3 & 0x0F);
  EngBrush brush;
  if (usesBrush) {
    const Brush* b = find<Brush>(dc.s.brush);
    if (b && b->style != BS_NULL && !makeBrush(so, *b, dc.s.bkColor, &brush)) ok = FALSE;
  }
  // Four cases: a plain copy (0xCC) or another operation, each with or without scaling. Scaled
  // copies go to StretchBlt, unscaled ones to CopyBits, and the other operations to StretchBltROP
  // or BitBlt.
  if (ok && rop3 == 0xCC && stretched) {
    if (auto f = hooked<StretchBltFn>(INDEX_DrvStretchBlt, HOOK_STRETCHBLT))
      ok = f(so, ss, nullptr, clip.co, xlo, &ca, &org, &d, &s, nullptr, (ULONG)dc.s.stretchMode);
    else
      ok = EngStretchBlt(so, ss, nullptr, clip.co, xlo, &ca, &org, &d, &s, nullptr, (ULONG)dc.s.stretchMode);
  } else if (ok && stretched) {
    if (auto f = hooked<StretchBltRopFn>(INDEX_DrvStretchBltROP, HOOK_STRETCHBLTROP)) {
      ok = f(so, ss, nullptr, clip.co, xlo, &ca, &org, &d, &s, nullptr, (ULONG)dc.s.stretchMode, brush.bo,
             rop4);
    } else {
      // The engine stretches into a bitmap of the target's size, then blits.
      const LONG w = ordered.right - ordered.left, h = ordered.bottom - ordered.top;
      // This bitmap has the size of the ordered target and is filled without a clip; the clip
      // applies in the blit that follows.
      HSURF tmp = (HSURF)EngCreateBitmap(SIZEL{w, h}, 0, BMF_24BPP, BMF_TOPDOWN, nullptr);
      SURFOBJ* ts = tmp ? EngLockSurface(tmp) : nullptr;
      ok = ts != nullptr;
      if (ok) {
        // The target moved to the bitmap's origin, with swapped edges kept: {100,0,50,20} becomes
        // {50,0,0,20}, so the mirroring happens in this step and the blit can use ordered edges.
        RECTL td{d.left - ordered.left, d.top - ordered.top, d.right - ordered.left, d.bottom - ordered.top};
        XLATEOBJ* toRgb = xlo;
        ok = EngStretchBlt(ts, ss, nullptr, nullptr, toRgb, &ca, &org, &td, &s, nullptr, COLORONCOLOR);
        POINTL zero{0, 0};
        RECTL target = ordered;
        if (ok) {
          if (auto f = hooked<BitBltFn>(INDEX_DrvBitBlt, HOOK_BITBLT))
            ok = f(so, ts, nullptr, clip.co, nullptr, &target, &zero, nullptr, brush.bo, &org, rop4);
          else
            ok = EngBitBlt(so, ts, nullptr, clip.co, nullptr, &target, &zero, nullptr, brush.bo, &org, rop4);
        }
        EngUnlockSurface(ts);
      }
      if (tmp) EngDeleteSurface(tmp);
    }
  } else if (ok && rop3 == 0xCC) {
    RECTL target = ordered;
    // CopyBits is tried first, then a hooked BitBlt with the operation 0xCCCC, and the engine's
    // own copy last.
    if (auto f = hooked<CopyBitsFn>(INDEX_DrvCopyBits, HOOK_COPYBITS))
      ok = f(so, ss, clip.co, xlo, &target, &srcPt);
    else if (auto g = hooked<BitBltFn>(INDEX_DrvBitBlt, HOOK_BITBLT))
      ok = g(so, ss, nullptr, clip.co, xlo, &target, &srcPt, nullptr, nullptr, &org, rop4);
    else
      ok = EngCopyBits(so, ss, clip.co, xlo, &target, &srcPt);
  } else if (ok) {
    RECTL target = ordered;
    if (auto f = hooked<BitBltFn>(INDEX_DrvBitBlt, HOOK_BITBLT))
      ok = f(so, ss, nullptr, clip.co, xlo, &target, &srcPt, nullptr, brush.bo, &org, rop4);
    else
      ok = EngBitBlt(so, ss, nullptr, clip.co, xlo, &target, &srcPt, nullptr, brush.bo, &org, rop4);
  }
  // Surfaces are unlocked before they are deleted, and the translation goes after the drawing that
  // used it.
  EngUnlockSurface(so);
  plat_EngDeleteXlate(xlo);
  EngUnlockSurface(ss);
  EngDeleteSurface(bm);
  return ok;
}

// ---- text --------------------------------------------------------------------------------

FONTOBJ* PrinterDevice::realizeFont(Dc& dc) {
  // Finds or makes the engine font for the selected font. It asks for a device but not for an open
  // page, so text can be measured in an information context.
  if (!dev_) return nullptr;
  const Font* f = find<Font>(dc.s.font);
  if (!f) return nullptr;
  // A copy, so that filling in defaults doesn't alter the application's font object.
  LOGFONTW lf = f->lf;
  // An empty face asks for the device's own default font.
  if (!lf.lfFaceName[0] && dev_->devInfo.cFonts) {
    const LOGFONTW& d = dev_->devInfo.lfDefaultFont;
    std::memcpy(lf.lfFaceName, d.lfFaceName, sizeof lf.lfFaceName);
    // The default height is taken only along with the default face and only if the application
    // gave none.
    if (!lf.lfHeight) lf.lfHeight = d.lfHeight;
  }
  // Both keys must match. After a failed creation font_ is null, so the next call tries again.
  if (font_ && fontOf_ == dc.s.font && std::memcmp(&lf, &fontLf_, sizeof lf) == 0) return font_;
  dropFont();
  font_ = plat_EngCreateDeviceFont(dev_->hdev, &lf, dev_->gdiInfo.ulLogPixelsX, dev_->gdiInfo.ulLogPixelsY);
  fontOf_ = dc.s.font;
  fontLf_ = lf;
  return font_;
}

// Measures by laying the string out and not by adding widths, so the result agrees with the
// positions plat_EngCreateString gives in textOut.
BOOL PrinterDevice::textExtent(Dc& dc, const WCHAR* text, UINT count, bool glyphIndexes, SIZE* size) {
  FONTOBJ* pfo = realizeFont(dc);
  TEXTMETRICW tm{};
  if (!pfo || !textMetrics(dc, &tm)) return FALSE;
  size->cy = tm.tmHeight;
  size->cx = 0;
  // With no characters the width is 0 and the height is still the font's. This also protects
  // s.back() below, which needs at least one character.
  if (!count) return TRUE;
  // The origin after the last character is where one more would start.
  std::vector<WCHAR> s(text, text + count);
  // "AB" is laid out as "ABB": the distance from glyph 0 to glyph 2 is the width of A and B
  // together.
  s.push_back(s.back());
  PlatStringOptions o;
  o.flags = glyphIndexes ? SO_GLYPHINDEX_TEXTOUT : 0;
  STROBJ* str = plat_EngCreateString(pfo, s.data(), (ULONG)s.size(), POINTL{0, 0}, &o);
  if (!str) return FALSE;
  BOOL ok = FALSE;
  // Positions can be used only if there is one glyph for each character; otherwise index `count`
  // need not be the added one.
  if (str->pgp && str->cGlyphs == s.size()) {
    const POINTL a = str->pgp[0].ptl, b = str->pgp[count].ptl;
    // The straight distance also serves turned text: an offset of 30 across and 40 down is a width
    // of 50.
    size->cx = (LONG)std::lround(std::hypot((double)b.x - a.x, (double)b.y - a.y));
    ok = TRUE;
  }
  plat_EngDeleteString(str);
  return ok;
}

// Scales the font's own metrics, which are in design units, by the lengths of the transform's
// axes, so turned text reports the same sizes as level text. Returns FALSE and leaves `tm`
// untouched when the font, its metrics or its transform can't be had.
BOOL PrinterDevice::textMetrics(Dc& dc, TEXTMETRICW* tm) {
  FONTOBJ* pfo = realizeFont(dc);
  IFIMETRICS* ifi = pfo ? FONTOBJ_pifi(pfo) : nullptr;
  XFORMOBJ* xo = pfo ? FONTOBJ_pxoGetXform(pfo) : nullptr;
  XFORML m{};
  if (!ifi || !xo || XFORMOBJ_iGetXform(xo, &m) == 0xFFFFFFFF) return FALSE;
  // Notional units to device pixels across and along the baseline.
  const double sy = std::hypot((double)m.eM21, (double)m.eM22),
               sx = std::hypot((double)m.eM11, (double)m.eM12);
  const Font* f = find<Font>(dc.s.font);
  *tm = TEXTMETRICW{};
  tm->tmAscent = (LONG)std::lround(ifi->fwdWinAscender * sy);
  tm->tmDescent = (LONG)std::lround(ifi->fwdWinDescender * sy);
  // The sum of the rounded parts, so that height equals ascent plus descent exactly.
  tm->tmHeight = tm->tmAscent + tm->tmDescent;
  // What the height exceeds the em size by, but not below 0. With a scale of 0.05, an em of 2048
  // units is 102 pixels; a height of 115 leaves 13.
  tm->tmInternalLeading = std::max<LONG>(0, tm->tmHeight - (LONG)std::lround(ifi->fwdUnitsPerEm * sy));
  tm->tmExternalLeading = (LONG)std::lround(std::max<int>(0, ifi->fwdMacLineGap) * sy);
  tm->tmAveCharWidth = (LONG)std::lround(ifi->fwdAveCharWidth * sx);
  tm->tmMaxCharWidth = (LONG)std::lround(ifi->fwdMaxCharInc * sx);
  // The font file's weight describes the unthickened face, so simulated bold is reported as
  // FW_BOLD.
  tm->tmWeight = (pfo->flFontType & FO_SIM_BOLD) ? FW_BOLD : ifi->usWinWeight;
  tm->tmDigitizedAspectX = (LONG)dev_->gdiInfo.ulLogPixelsX;
  tm->tmDigitizedAspectY = (LONG)dev_->gdiInfo.ulLogPixelsY;
  tm->tmFirstChar = ifi->wcFirstChar;
  tm->tmLastChar = ifi->wcLastChar;
  tm->tmDefaultChar = ifi->wcDefaultChar;
  tm->tmBreakChar = ifi->wcBreakChar;
  tm->tmItalic = (pfo->flFontType & FO_SIM_ITALIC) || (ifi->fsSelection & FM_SEL_ITALIC) ? 1 : 0;
  tm->tmUnderlined = f && f->lf.lfUnderline ? 1 : 0;
  tm->tmStruckOut = f && f->lf.lfStrikeOut ? 1 : 0;
  // The low bits of the family byte: 1 for a variable pitch; device fonts
  // and TrueType fonts say which they are.
  BYTE pf = (BYTE)((ifi->jWinPitchAndFamily & 0xF0) | ((ifi->jWinPitchAndFamily & 3) == 2 ? 1 : 0));
  if (pfo->flFontType & DEVICE_FONTTYPE) pf |= 0x08;
  if (pfo->flFontType & TRUETYPE_FONTTYPE) pf |= 0x04;
  tm->tmPitchAndFamily = pf;
  tm->tmCharSet = ifi->jWinCharSet;
  return TRUE;
}

// Lays out the string, works out the background rectangle and the underline and strike-out bars,
// clips to the box around all of them and makes one text call. A run without characters may still
// paint its rectangle, which then goes out as a brush fill.
BOOL PrinterDevice::textOut(Dc& dc, const TextRun& run) {
  if (!drawing(dc)) return FALSE;
  FONTOBJ* pfo = realizeFont(dc);
  if (!pfo) return FALSE;
  const Font* f = find<Font>(dc.s.font);
  PlatStringOptions o;
  o.flags = (run.options & ETO_GLYPH_INDEX) ? SO_GLYPHINDEX_TEXTOUT : 0;
  if (!run.dx.empty()) o.dx = run.dx.data();
  // A count of 0 gives no string and isn't an error; the code below must therefore allow for a
  // null `str`.
  STROBJ* str = run.count ? plat_EngCreateString(pfo, run.text, run.count, run.origin, &o) : nullptr;
  if (run.count && !str) return FALSE;
  struct StrGuard {
    STROBJ* s;
    ~StrGuard() {
      if (s) plat_EngDeleteString(s);
    }
  } sg{str};
  // The opaque rectangle: the one given, else the text's own box when the
  // background mode is opaque.
  RECTL opaque{};
  bool hasOpaque = false;
  // A rectangle given with ETO_OPAQUE takes precedence over the text's own box and is painted even
  // in transparent mode.
  if (run.hasRect && (run.options & ETO_OPAQUE)) {
    opaque = run.rect;
    hasOpaque = true;
  } else if (str && dc.s.bkMode == OPAQUE) {
    opaque = str->rclBkGround;
    hasOpaque = !emptyRect(opaque);
  }
  if (!str && !hasOpaque) return TRUE;
  // Underline and strike-out rectangles of unturned text, under the whole run.
  std::vector<RECTL> extra;
  IFIMETRICS* ifi = FONTOBJ_pifi(pfo);
  XFORMOBJ* xo = FONTOBJ_pxoGetXform(pfo);
  XFORML m{};
  if (str && f && ifi && xo && XFORMOBJ_iGetXform(xo, &m) != 0xFFFFFFFF &&
      (f->lf.lfUnderline || f->lf.lfStrikeOut) && f->lf.lfEscapement == 0) {
    const double sy = std::hypot((double)m.eM21, (double)m.eM22);
    const LONG left = str->rclBkGround.left, right = str->rclBkGround.right, base = run.origin.y;
    // Font units count upwards from the baseline, pixels downwards, hence the subtraction. At a
    // scale of 0.04 with the baseline at 500, position -100 and thickness 50 give a bar from 504
    // to 506. A bar is at least 1 pixel thick.
    auto bar = [&](int pos, int thick) {
      const LONG t = std::max<LONG>(1, (LONG)std::lround(thick * sy));
      const LONG top = base - (LONG)std::lround(pos * sy);
      extra.push_back(RECTL{left, top, right, top + t});
    };
    if (f->lf.lfUnderline)
      bar(ifi->fwdUnderscorePosition, ifi->fwdUnderscoreSize ? ifi->fwdUnderscoreSize : 50);
    if (f->lf.lfStrikeOut) bar(ifi->fwdStrikeoutPosition, ifi->fwdStrikeoutSize ? ifi->fwdStrikeoutSize : 50);
    // The driver gets no count, so an empty rectangle ends the list. The loop over the bounds
    // below skips it.
    extra.push_back(RECTL{0, 0, 0, 0});
  }
  // The box grows to cover the background and the bars as well. An underline below the text's box
  // could otherwise reach past the clip.
  RECTL bounds = str ? str->rclBkGround : opaque;
  if (hasOpaque) {
    bounds.left = std::min(bounds.left, opaque.left);
    bounds.top = std::min(bounds.top, opaque.top);
    bounds.right = std::max(bounds.right, opaque.right);
    bounds.bottom = std::max(bounds.bottom, opaque.bottom);
  }
  for (const RECTL& r : extra) {
    if (emptyRect(r)) continue;
    bounds.left = std::min(bounds.left, r.left);
    bounds.top = std::min(bounds.top, r.top);
    bounds.right = std::max(bounds.right, r.right);
    bounds.bottom = std::max(bounds.bottom, r.bottom);
  }
  EngClip clip;
  // The rectangle limits the drawing only with ETO_CLIPPED; with ETO_OPAQUE alone it is just
  // painted.
  const bool clipped = run.hasRect && (run.options & ETO_CLIPPED);
  if (!makeClip(dc, bounds, &clip, clipped ? &run.rect : nullptr)) return FALSE;
  if (clip.empty) return TRUE;
  SURFOBJ* so = EngLockSurface(dev_->hsurf);
  if (!so) return FALSE;
  EngBrush fore, back;
  BOOL ok = solidBrush(dc.s.textColor, &fore) && solidBrush(dc.s.bkColor, &back);
  if (ok) {
    // The brushes are solid, so their origin makes no difference.
    POINTL org{0, 0};
    // Both halves hold the same operation, unlike mixOf: for text the background mode is expressed
    // by passing or omitting the opaque rectangle.
    const MIX mix = (MIX)dc.s.rop2 | ((MIX)dc.s.rop2 << 8);
    if (!str) {
      // Only the opaque rectangle: a brush fill.
      RECTL target = opaque;
      // The pattern alone, for both halves, so the rectangle takes the background brush's colour.
      const ROP4 rop4 = 0xF0F0;
      if (auto g = hooked<BitBltFn>(INDEX_DrvBitBlt, HOOK_BITBLT))
        ok = g(so, nullptr, nullptr, clip.co, nullptr, &target, nullptr, nullptr, back.bo, &org, rop4);
      else
        ok =
            EngBitBlt(so, nullptr, nullptr, clip.co, nullptr, &target, nullptr, nullptr, back.bo, &org, rop4);
    } else if (auto t = hooked<PFN_DrvTextOut>(INDEX_DrvTextOut, HOOK_TEXTOUT)) {
      ok = t(so, str, pfo, clip.co, extra.empty() ? nullptr : extra.data(), hasOpaque ? &opaque : nullptr,
             fore.bo, back.bo, &org, mix);
    } else {
      ok = EngTextOut(so, str, pfo, clip.co, extra.empty() ? nullptr : extra.data(),
                      hasOpaque ? &opaque : nullptr, fore.bo, back.bo, &org, mix);
    }
  }
  EngUnlockSurface(so);
  return ok;
}

// ---- escapes -------------------------------------------------------------------------------

ULONG PrinterDevice::escape(ULONG iEsc, ULONG cjIn, PVOID pvIn, ULONG cjOut, PVOID pvOut) {
  // No page or document is required, and information contexts are allowed too. The function is
  // fetched without a hook test because escapes aren't among the hooked drawing calls.
  if (!dev_) return 0;
  auto f = (EscapeFn)plat_EngDeviceFunction(dev_->hdev, INDEX_DrvEscape);
  if (!f) return 0;  // not supported, as the engine answers
  SURFOBJ* so = EngLockSurface(dev_->hsurf);
  if (!so) return 0;
  const ULONG r = f(so, iEsc, cjIn, pvIn, cjOut, pvOut);
  EngUnlockSurface(so);
  return r;
}

// Runs while the context still has its handle, which the events need. An open document is aborted
// first, then DELETEDC is sent, and only then are the DLL and the host released.
void PrinterDevice::deleting(Dc& dc) {
  const HDC hdc = handle<HDC>(dc.self);
  if (inDoc_) {
    event(hdc, DOCUMENTEVENT_ABORTDOC, 0, nullptr, 0, nullptr);
    if (dev_) drvhost_EndDoc(host_, dev_, ED_ABORTDOC);
    inDoc_ = inPage_ = false;
  }
  event(hdc, DOCUMENTEVENT_DELETEDC, 0, nullptr, 0, nullptr);
  release();
}

// Finds the printer device behind a handle, or sets the error and returns null. With
// `needDocument`, information contexts are refused as well. The caller must hold lock(), since the
// pointers belong to the context and are valid only as long as it exists.
PrinterDevice* printerOf(HDC dc, Dc** out, bool needDocument) {
  Dc* d = find<Dc>(dc);
  if (!d || (d->kind != DcKind::Printer && d->kind != DcKind::Info)) {
    fail(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  auto* p = dynamic_cast<PrinterDevice*>(d->device.get());
  if (!p || (needDocument && d->kind != DcKind::Printer)) {
    fail(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  if (out) *out = d;
  return p;
}

HDC create(LPCWSTR device, const void* devmode, bool ic) {
  if (!device) {
    fail(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  std::lock_guard lk(lock());
  auto p = std::make_unique<PrinterDevice>();
  PrinterDevice* raw = p.get();
  if (!raw->open(device, devmode, ic)) return nullptr;
  // Ownership moves to the new context in the next step; `raw` then stays usable because the
  // context keeps the device alive.
  void* given = raw->postGiven;
  const Handle h = newDc(ic ? DcKind::Info : DcKind::Printer, std::move(p));
  if (!h) {
    fail(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  // The answer is ignored: the context exists by now, and this event can't refuse it.
  raw->event(handle<HDC>(h), DOCUMENTEVENT_CREATEDCPOST, sizeof given, &given, 0, nullptr);
  return handle<HDC>(h);
}

}  // namespace

// The driver and port names are ignored; the device name alone selects the printer.
HDC WINAPI CreateDCW(LPCWSTR, LPCWSTR device, LPCWSTR, const void* devmode) {
  return create(device, devmode, false);
}

HDC WINAPI CreateICW(LPCWSTR, LPCWSTR device, LPCWSTR, const void* devmode) {
  return create(device, devmode, true);
}

// Changes the settings of an existing context, between pages even within a document. The handle
// stays the same while the device behind it is replaced. Information contexts are accepted too.
HDC WINAPI ResetDCW(HDC dc, const void* devmode) {
  std::lock_guard lk(lock());
  Dc* d = nullptr;
  PrinterDevice* p = printerOf(dc, &d, false);
  if (!p) return nullptr;
  if (p->inPage_ || !devmode) {
    fail(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  std::u16string driver;
  DOCEVENT_CREATEDCPRE pre{driver.data(), p->name_.data(), const_cast<void*>(devmode), FALSE};
  void* given = nullptr;
  if (p->event(dc, DOCUMENTEVENT_RESETDCPRE, sizeof pre, &pre, sizeof given, &given) ==
      DOCUMENTEVENT_FAILURE) {
    fail(ERROR_CANCELLED);
    return nullptr;
  }
  const void* dm = given ? given : devmode;
  // The job number lives in the device structure that the reset replaces, so it is carried across
  // by hand.
  const DWORD job = p->dev_->jobId;
  // The cached font belongs to the old device and must go before that is replaced.
  p->dropFont();
  const BOOL ok = drvhost_ResetDevice(p->host_, &p->dev_, const_cast<void*>(dm), p->name_.c_str());
  // The document goes on on the new device.
  p->dev_->jobId = job;
  // The new settings can bring another palette, for example after a switch between colour and
  // monochrome.
  if (ok) p->readPalette();
  // Saved before the event, which is sent on success and failure alike and can change the last
  // error.
  const DWORD err = GetLastError();
  p->event(dc, DOCUMENTEVENT_RESETDCPOST, sizeof given, &given, 0, nullptr);
  if (!ok) {
    SetLastError(err ? err : ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  return dc;
}

// Opens a document and returns its job number. The DLL can refuse twice: at STARTDOC, before the
// host is told, or at STARTDOCPOST, when the document already exists and has to be aborted.
int WINAPI StartDocW(HDC dc, const DOCINFOW* info) {
  std::lock_guard lk(lock());
  PrinterDevice* p = printerOf(dc, nullptr, true);
  if (!p) return SP_ERROR;
  if (p->inDoc_ || !info) {
    fail(ERROR_INVALID_PARAMETER);
    return SP_ERROR;
  }
  // The event takes the address of a pointer to the structure, so the size passed is that of a
  // pointer.
  const DOCINFOW* in = info;
  if (p->event(dc, DOCUMENTEVENT_STARTDOC, sizeof in, &in, 0, nullptr) == DOCUMENTEVENT_FAILURE) {
    fail(ERROR_CANCELLED);
    return SP_ERROR;
  }
  const LPCWSTR name = info->lpszDocName ? info->lpszDocName : u"";
  if (!drvhost_StartDoc(p->host_, p->dev_, name)) {
    const DWORD err = GetLastError();
    // A job number means that the spooler job was opened before the failure, so it is removed. The
    // number is cleared so that it isn't taken for a running job.
    if (p->dev_->jobId) {
      AbortPrinter(drvhost_Printer(p->host_));
      p->dev_->jobId = 0;
    }
    SetLastError(err ? err : ERROR_INVALID_PARAMETER);
    return SP_ERROR;
  }
  p->inDoc_ = true;
  p->jobId_ = (int)p->dev_->jobId;
  LONG job = p->jobId_;
  if (p->event(dc, DOCUMENTEVENT_STARTDOCPOST, sizeof job, &job, 0, nullptr) == DOCUMENTEVENT_FAILURE) {
    drvhost_EndDoc(p->host_, p->dev_, ED_ABORTDOC);
    p->inDoc_ = false;
    fail(ERROR_CANCELLED);
    return SP_ERROR;
  }
  return p->jobId_;
}

// The DLL is asked before the driver starts the page, and inPage_ is set only after the driver
// agreed, so drawing stays refused when either fails.
int WINAPI StartPage(HDC dc) {
  std::lock_guard lk(lock());
  PrinterDevice* p = printerOf(dc, nullptr, true);
  if (!p) return 0;
  if (!p->inDoc_ || p->inPage_) {
    fail(ERROR_INVALID_PARAMETER);
    return 0;
  }
  if (p->event(dc, DOCUMENTEVENT_STARTPAGE, 0, nullptr, 0, nullptr) == DOCUMENTEVENT_FAILURE) {
    fail(ERROR_CANCELLED);
    return 0;
  }
  if (!drvhost_StartPage(p->host_, p->dev_)) return 0;
  p->inPage_ = true;
  return 1;
}

int WINAPI EndPage(HDC dc) {
  std::lock_guard lk(lock());
  PrinterDevice* p = printerOf(dc, nullptr, true);
  if (!p) return 0;
  if (!p->inPage_) {
    fail(ERROR_INVALID_PARAMETER);
    return 0;
  }
  // The printer-interface DLL draws its page-end marks while the page is open.
  const int e = p->event(dc, DOCUMENTEVENT_ENDPAGE, 0, nullptr, 0, nullptr);
  // Cleared before the page is sent: drawing must stop, and the page counts as closed even if
  // sending fails.
  p->inPage_ = false;
  const BOOL sent = drvhost_SendPage(p->host_, p->dev_);
  // The page has been sent regardless of the DLL's refusal; the refusal only decides what the
  // caller is told.
  if (e == DOCUMENTEVENT_FAILURE) {
    fail(ERROR_CANCELLED);
    return 0;
  }
  return sent ? 1 : 0;
}

int WINAPI EndDoc(HDC dc) {
  std::lock_guard lk(lock());
  PrinterDevice* p = printerOf(dc, nullptr, true);
  if (!p) return 0;
  if (!p->inDoc_) {
    fail(ERROR_INVALID_PARAMETER);
    return 0;
  }
  // A page left open is ended first.
  BOOL ok = TRUE;
  // EndPage takes lock() a second time in the same thread, so that lock has to be recursive. A
  // failure is remembered, and the document is still ended.
  if (p->inPage_) ok = EndPage(dc) > 0;
  const int e = p->event(dc, DOCUMENTEVENT_ENDDOC, 0, nullptr, 0, nullptr);
  const BOOL ended = drvhost_EndDoc(p->host_, p->dev_, 0);
  // Cleared whatever the result, so a failed EndDoc isn't to be repeated; the next StartDocW can
  // go ahead.
  p->inDoc_ = false;
  p->event(dc, DOCUMENTEVENT_ENDDOCPOST, 0, nullptr, 0, nullptr);
  if (e == DOCUMENTEVENT_FAILURE) {
    fail(ERROR_CANCELLED);
    return 0;
  }
  // Success needs the last page, if one was open, and the document itself to have gone through.
  return ok && ended ? 1 : 0;
}

// Drops the document at once. An open page is neither sent nor reported with ENDPAGE, and the
// result is 1 once a document was open.
int WINAPI AbortDoc(HDC dc) {
  std::lock_guard lk(lock());
  PrinterDevice* p = printerOf(dc, nullptr, true);
  if (!p) return 0;
  if (!p->inDoc_) {
    fail(ERROR_INVALID_PARAMETER);
    return 0;
  }
  p->event(dc, DOCUMENTEVENT_ABORTDOC, 0, nullptr, 0, nullptr);
  p->inPage_ = false;
  drvhost_EndDoc(p->host_, p->dev_, ED_ABORTDOC);
  p->inDoc_ = false;
  return 1;
}

// Returns -1 for a bad handle or bad arguments, and 0 for a context that isn't a printer's or a
// driver without the function. The DLL hears of the escape first, but its answer doesn't stop the
// call.
int WINAPI ExtEscape(HDC dc, int escape, int inputSize, LPCSTR input, int outputSize, LPSTR output) {
  std::lock_guard lk(lock());
  Dc* d = find<Dc>(dc);
  if (!d) {
    fail(ERROR_INVALID_HANDLE);
    return -1;
  }
  auto* p = dynamic_cast<PrinterDevice*>(d->device.get());
  if (!p) return 0;
  if (inputSize < 0 || outputSize < 0 || (inputSize && !input) || (outputSize && !output)) {
    fail(ERROR_INVALID_PARAMETER);
    return -1;
  }
  DOCEVENT_ESCAPE e{escape, inputSize, input};
  p->event(dc, DOCUMENTEVENT_ESCAPE, sizeof e, &e, 0, nullptr);
  return (int)p->escape((ULONG)escape, (ULONG)inputSize, (PVOID)input, (ULONG)outputSize, output);
}

int WINAPI Escape(HDC dc, int escape, int inputSize, LPCSTR input, LPVOID output) {
  // This older call has no output size, so 0 is passed on and the driver isn't told of any room in
  // `output`.
  return ExtEscape(dc, escape, inputSize, input, 0, (LPSTR)output);
}
