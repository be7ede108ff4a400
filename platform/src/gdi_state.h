// Shared model of the GDI stand-in: the one object table, the objects, the
// device context and its state, and the device a context draws through.
//
// The calls of plat/gdi.h and plat/gdiobj.h work on this model; every kind
// of device context (display, memory, printer) brings its own `Device`,
// which receives the drawing already reduced to device coordinates: paths
// in 28.4 fixed point, rectangles, text runs with their origin on the
// baseline, bitmaps whose headers have been checked. Everything runs under
// `lock()` (recursive: a printer's DLLs call GDI back while a call is in
// progress).
#pragma once
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "plat/control.h"
#include "plat/engine.h"
#include "plat/error.h"
#include "plat/gdi.h"
#include "plat/gdiobj.h"
#include "plat/gdipic.h"
#include "surface.h"

namespace plat::gdi {

// A handle's value in the table.
using Handle = uint32_t;

inline Handle key(const void* h) {
  auto v = (uintptr_t)h;
  return v > 0xFFFFFFFFu ? 0 : (Handle)v;
}
template <class H = HGDIOBJ>
H handle(Handle v) {
  return (H)(uintptr_t)v;
}

struct Object {
  explicit Object(DWORD t) : type(t) {}
  virtual ~Object() = default;
  DWORD type;  // OBJ_*
  bool stock = false;
};

struct Pen : Object {
  Pen() : Object(OBJ_PEN) {}
  DWORD style = PS_SOLID;  // the whole style word: type, end cap, join and dash kind
  DWORD width = 0;         // logical units; 0 is one device pixel
  COLORREF color = 0;
  COLORREF given = 0;          // as the caller gave it: palette flags kept for the desktop's drawing
  UINT brushStyle = BS_SOLID;  // a geometric pen's brush: BS_SOLID, BS_HATCHED, BS_NULL
  ULONG hatch = 0;
  std::vector<DWORD> dashes;  // PS_USERSTYLE: dash and gap lengths
  DWORD dash() const { return style & PS_STYLE_MASK; }
  bool geometric() const { return (style & PS_TYPE_MASK) == PS_GEOMETRIC; }
  bool invisible() const { return dash() == PS_NULL || brushStyle == BS_NULL; }
};

struct Brush : Object {
  Brush() : Object(OBJ_BRUSH) {}
  UINT style = BS_SOLID;  // BS_SOLID, BS_NULL, BS_HATCHED, BS_DIBPATTERNPT
  COLORREF color = 0;
  COLORREF given = 0;  // as the caller gave it: palette flags kept for the desktop's drawing
  ULONG hatch = 0;
  // BS_DIBPATTERNPT: the packed DIB as given (header, colours, bits), checked.
  std::vector<BYTE> dib;
  UINT usage = DIB_RGB_COLORS;
};

struct Font : Object {
  Font() : Object(OBJ_FONT) {}
  LOGFONTW lf{};
};

// A region: sorted, non-overlapping rectangles in bands (each band's
// rectangles share top and bottom, left to right, bands top to bottom).
struct RegionData {
  std::vector<RECTL> rects;
  // Polygons (with the fill mode) whose inside the rectangles are, kept as
  // the outline for a clip path; empty once an operation changed the area.
  std::vector<std::vector<POINTL>> outline;
  int fillMode = ALTERNATE;

  bool empty() const { return rects.empty(); }
  RECTL box() const;
  int complexity() const {
    return rects.empty() ? NULLREGION : rects.size() == 1 ? SIMPLEREGION : COMPLEXREGION;
  }
  static RegionData rect(const RECTL& r);
  static RegionData polygon(const POINTL* pts, const INT* counts, int polygons, int fillMode);
  // mode: RGN_AND, RGN_OR, RGN_XOR, RGN_DIFF.
  static RegionData combine(const RegionData& a, const RegionData& b, int mode);
  void offset(LONG dx, LONG dy);
};

struct Region : Object {
  Region() : Object(OBJ_REGION) {}
  RegionData data;
};

struct Palette : Object {
  Palette() : Object(OBJ_PAL) {}
  std::vector<PALETTEENTRY> entries;
};

struct Bitmap : Object {
  Bitmap() : Object(OBJ_BITMAP) {}
  plat::Surface px;    // the pixels (a DIB section's are read from its bits first: bitmapSurface)
  int bitsPixel = 32;  // as reported: 1 for monochrome bitmaps, a DIB section's own depth
  int resource = 0;    // the resource number it was loaded from
  Handle dc = 0;       // the memory context it is selected into
  // DIB sections: the caller's bits, their header (BI_RGB) and colours.
  void* dibBits = nullptr;
  std::vector<BYTE> dibStore;
  BITMAPINFOHEADER dibHeader{};
  std::vector<RGBQUAD> dibTable;
};

struct Icon : Object {
  Icon() : Object(0) {}  // not a GDI object type: DeleteObject refuses it
  PlatIconBits bits;
  plat::Surface colour, mask;  // the pictures DrawIconEx draws
  int resource = 0;
};

enum class DcKind { Display, Memory, Printer, Info };

// What SaveDC keeps.
struct DcState {
  Handle pen = 0, brush = 0, font = 0, bitmap = 0, palette = 0;
  POINT pos{0, 0};  // current position, logical
  int mapMode = MM_TEXT;
  POINT viewportOrg{0, 0}, windowOrg{0, 0};
  UINT textAlign = TA_LEFT | TA_TOP | TA_NOUPDATECP;
  int bkMode = OPAQUE;
  COLORREF bkColor = RGB(255, 255, 255);
  COLORREF textColor = RGB(0, 0, 0);
  int rop2 = R2_COPYPEN;
  int polyFillMode = ALTERNATE;
  int stretchMode = 1;  // BLACKONWHITE
  POINT brushOrg{0, 0};
  std::shared_ptr<const RegionData> clip;  // device coordinates; null: none
  DWORD layout = 0;                        // LAYOUT_RTL mirrors x
  LONG mirrorWidth = 0;                    // the device width the mirror turns about
};

struct Dc;

// A path in device coordinates (28.4), figures in order.
struct PathFigure {
  std::vector<POINTFIX> pts;  // the start point, then every segment's points
  struct Run {
    bool bezier;
    ULONG count;  // points (a multiple of 3 for Beziers)
  };
  std::vector<Run> runs;
  bool closed = false;
};
struct Path {
  std::vector<PathFigure> figs;
  bool ellipse = false;  // the figure is an ellipse (PO_ELLIPSE)
};

// A text run reduced to the device: the origin of its first character on
// the baseline (alignment applied), device advances when the caller gave
// them.
struct TextRun {
  POINTL origin{};
  const WCHAR* text = nullptr;
  UINT count = 0;
  std::vector<LONG> dx;  // empty: the font's advances
  UINT options = 0;      // ETO_*
  bool hasRect = false;
  RECTL rect{};  // ETO_OPAQUE / ETO_CLIPPED rectangle, device, ordered
};

// A device-independent bitmap whose header was checked against its rows.
struct DibSource {
  const BITMAPINFO* info = nullptr;
  const BYTE* bits = nullptr;
  UINT usage = DIB_RGB_COLORS;
  LONG width = 0, height = 0;  // height positive
  bool topDown = false;
  int bpp = 0;
  size_t stride = 0;   // bytes per row
  size_t colours = 0;  // colour-table entries
  // The colour table as 0x00RRGGBB values (empty above 8 bits).
  std::vector<ULONG> palette() const;
  // Row y counted from the top of the image.
  const BYTE* row(LONG y) const { return bits + stride * (size_t)(topDown ? y : height - 1 - y); }
};

// Where a device context's drawing goes. The base answers as a context that
// cannot draw.
class Device {
 public:
  virtual ~Device() = default;
  virtual int caps(Dc& dc, int index) = 0;
  // The drawing surface in device pixels.
  virtual SIZEL size(Dc& dc) = 0;
  // Strokes the path with `pen` and/or fills it with `brush` (either null:
  // not done), with the context's mix, fill mode and clip.
  virtual BOOL drawPath(Dc& dc, const Path& path, const Pen* pen, const Brush* brush);
  // A rectangle (device, ordered) with the brush and a ROP3 (PatBlt,
  // FillRect).
  virtual BOOL patBlt(Dc& dc, const RECTL& rect, const Brush* brush, DWORD rop3);
  virtual BOOL textOut(Dc& dc, const TextRun& run);
  // Extent and metrics of the selected font, device units.
  virtual BOOL textExtent(Dc& dc, const WCHAR* text, UINT count, bool glyphIndexes, SIZE* size);
  virtual BOOL textMetrics(Dc& dc, TEXTMETRICW* metrics);
  // The source rectangle (top-down image coordinates, ordered, inside the
  // image) stretched to the destination (device, may be mirrored).
  virtual BOOL stretchDib(Dc& dc, const RECTL& dst, const DibSource& src, const RECTL& srcRect, DWORD rop3);
  // Called after an object of the type (OBJ_*) was selected or the context
  // restored, so the device can drop what it realized for the one before.
  virtual void selected(Dc& dc, DWORD type);
  // DeleteDC, before the device goes: the context is still in the table.
  virtual void deleting(Dc& dc);
};

struct Dc : Object {
  explicit Dc(DcKind k) : Object(k == DcKind::Memory ? OBJ_MEMDC : OBJ_DC), kind(k) {}
  DcKind kind;
  DcState s;
  std::vector<DcState> saved;
  std::unique_ptr<Device> device;
  HWND window = nullptr;  // display contexts
  Handle self = 0;        // the context's own handle
};

// ---- the table ---------------------------------------------------------------------

std::recursive_mutex& lock();
// Adds an object; its handle, 0 when the table is full.
Handle add(std::unique_ptr<Object> o);
Object* find(Handle h);
inline Object* find(const void* h) { return find(key(h)); }
template <class T>
T* find(const void* h) {
  return dynamic_cast<T*>(find(key(h)));
}
template <class T>
T* find(Handle h) {
  return dynamic_cast<T*>(find(h));
}
// Removes an object (stock objects stay).
void erase(Handle h);
std::unordered_map<Handle, std::unique_ptr<Object>>& objects();
// Calls f(handle, object) for every object.
template <class F>
void forEach(F f) {
  for (auto& [h, o] : objects()) f(h, *o);
}

// The stock object of GetStockObject's index (0 for an unknown one); the
// 1 x 1 bitmap of a new memory context is kStockBitmap.
constexpr int kStockBitmap = 21;
Handle stock(int index);
// The brush a handle names: a brush, a system colour brush
// (GetSysColorBrush) or a system colour index plus 1; kept in `tmp` when
// made on the fly. Null when none.
const Brush* brushOf(const void* h, Brush* tmp);

// Makes a device context of the kind with the default state; its handle.
Handle newDc(DcKind kind, std::unique_ptr<Device> device);
// Whether any context has the object selected.
bool isSelected(Handle h);

// Logical to device coordinates of a context (MM_TEXT with origins).
// A right-to-left layout mirrors x about the device width.
inline POINTL toDevice(const Dc& dc, LONG x, LONG y) {
  int64_t dx = (int64_t)x - dc.s.windowOrg.x + dc.s.viewportOrg.x;
  if (dc.s.layout & LAYOUT_RTL) dx = (int64_t)dc.s.mirrorWidth - dx;
  return POINTL{(LONG)dx, (LONG)((int64_t)y - dc.s.windowOrg.y + dc.s.viewportOrg.y)};
}

// Checks a DIB's header, colour table and rows (sizes in 64 bits) before a
// pixel is read; false sets ERROR_INVALID_PARAMETER. `bits` null: the bits
// follow the colour table (a packed DIB).
bool checkDib(const BITMAPINFO* info, const void* bits, UINT usage, DibSource* out);

// The device of display contexts: the true-colour display of plat/gdi.h, no
// drawing.
std::unique_ptr<Device> displayDevice();
// The devices of memory contexts and of windows' display contexts
// (gdi_surface.cpp): they draw into surfaces.
std::unique_ptr<Device> memoryDevice();
std::unique_ptr<Device> windowDevice(HWND window);
// A bitmap's pixels (a DIB section's read from its bits first), and the
// write-back of a DIB section's bits after drawing.
plat::Surface* bitmapSurface(Bitmap& b);
void bitmapDrawn(Bitmap& b);
// A new bitmap object holding the surface (under the lock).
HBITMAP bitmapFromSurface(plat::Surface&& s, int resource = 0);

}  // namespace plat::gdi
