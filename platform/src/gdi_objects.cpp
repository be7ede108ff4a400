// GDI stand-in: the object table, stock objects, pens, brushes, fonts,
// selection and deletion, and device-independent bitmap checks.
#include <algorithm>
#include <cstring>

#include "gdi_state.h"
#include "plat/window.h"

namespace plat::gdi {

namespace {

// GDI objects have a table of their own, apart from the kernel handles that
// CloseHandle closes; values step by 4 in a range no other handle uses.
constexpr Handle kFirst = 0x00800004;
// Last value insert hands out before it wraps back to kFirst.
constexpr Handle kLast = 0x00FFFFFC;
// The stock default palette keeps the value it always had.
constexpr Handle kDefaultPalette = 0x00800000;
// System colour brushes (GetSysColorBrush) are numbers of their own.
constexpr Handle kSysBrushBase = 0x00B00000;

// The mutex is recursive because functions that hold it call others that take it again, as newDc
// does with add. The stock array is indexed by the GetStockObject constants, and a slot not filled
// by makeStock stays 0.
struct Table {
  std::recursive_mutex mu;
  std::unordered_map<Handle, std::unique_ptr<Object>> objects;
  Handle next = kFirst;
  Handle stock[22] = {};
  bool stocked = false;
};

Table& table() {
  static Table* t = new Table;  // used until exit
  return *t;
}

// Searches onward from next for an unused value, so a freed handle value is not given out again
// until the range has wrapped. Returns 0 when the tries run out, and the object is then destroyed
// with the parameter. The caller must hold the lock.
Handle insert(Table& t, std::unique_ptr<Object> o) {
  for (Handle tries = 0; tries < (kLast - kFirst) / 4; ++tries) {
    Handle v = t.next;
    t.next = v >= kLast ? kFirst : v + 4;
    if (!t.objects.count(v)) {
      t.objects.emplace(v, std::move(o));
      return v;
    }
  }
  return 0;
}

std::unique_ptr<Object> stockBrush(UINT style, COLORREF c) {
  auto b = std::make_unique<Brush>();
  b->style = style;
  b->color = c;
  return b;
}
std::unique_ptr<Object> stockPen(DWORD style, COLORREF c) {
  auto p = std::make_unique<Pen>();
  p->style = style;
  p->color = c;
  return p;
}
std::unique_ptr<Object> stockFont(const char16_t* face, LONG height, BYTE pitch) {
  auto f = std::make_unique<Font>();
  f->lf.lfHeight = height;
  f->lf.lfWeight = FW_NORMAL;
  f->lf.lfPitchAndFamily = pitch;
  std::u16string s = face;
  // Copies the characters without a terminator, so the name ends properly only because the rest of
  // lfFaceName is expected to be zero already.
  std::memcpy(f->lf.lfFaceName, s.c_str(), (std::min<size_t>(s.size(), LF_FACESIZE - 1)) * sizeof(WCHAR));
  return f;
}

// Runs once per process. It calls insert on the table directly instead of add, and the order of
// the put calls fixes the stock handle values: WHITE_BRUSH gets 0x00800004, LTGRAY_BRUSH
// 0x00800008, and so on.
void makeStock(Table& t) {
  if (t.stocked) return;
  t.stocked = true;
  auto put = [&](int index, std::unique_ptr<Object> o) {
    // This mark is what makes erase and DeleteObject leave the object in place.
    o->stock = true;
    t.stock[index] = insert(t, std::move(o));
  };
  put(WHITE_BRUSH, stockBrush(BS_SOLID, RGB(255, 255, 255)));
  put(LTGRAY_BRUSH, stockBrush(BS_SOLID, RGB(192, 192, 192)));
  put(GRAY_BRUSH, stockBrush(BS_SOLID, RGB(128, 128, 128)));
  put(DKGRAY_BRUSH, stockBrush(BS_SOLID, RGB(64, 64, 64)));
  put(BLACK_BRUSH, stockBrush(BS_SOLID, RGB(0, 0, 0)));
  put(NULL_BRUSH, stockBrush(BS_NULL, 0));
  put(WHITE_PEN, stockPen(PS_SOLID, RGB(255, 255, 255)));
  put(BLACK_PEN, stockPen(PS_SOLID, RGB(0, 0, 0)));
  put(NULL_PEN, stockPen(PS_NULL, 0));
  put(OEM_FIXED_FONT, stockFont(u"Terminal", 12, 0x31));
  put(ANSI_FIXED_FONT, stockFont(u"Courier", 13, 0x31));
  put(ANSI_VAR_FONT, stockFont(u"MS Sans Serif", 13, 0x22));
  put(SYSTEM_FONT, stockFont(u"System", 16, 0x22));
  // An empty face: the device's own default font.
  put(DEVICE_DEFAULT_FONT, stockFont(u"", 0, 0));
  put(SYSTEM_FIXED_FONT, stockFont(u"Fixedsys", 15, 0x31));
  put(DEFAULT_GUI_FONT, stockFont(u"MS Shell Dlg", -11, 0x22));
  // A one-by-one, one-bit bitmap that newDc selects into each new memory context, so such a
  // context has a bitmap before the caller selects one.
  auto bm = std::make_unique<Bitmap>();
  plat::surface_Make(bm->px, 1, 1, 0, true);
  bm->bitsPixel = 1;
  put(kStockBitmap, std::move(bm));
  auto pal = std::make_unique<Palette>();
  // The twenty static colours of a palette display, reduced to the sixteen
  // of the standard VGA set.
  static const BYTE rgb[16][3] = {{0, 0, 0},       {128, 0, 0},   {0, 128, 0},   {128, 128, 0},
                                  {0, 0, 128},     {128, 0, 128}, {0, 128, 128}, {192, 192, 192},
                                  {128, 128, 128}, {255, 0, 0},   {0, 255, 0},   {255, 255, 0},
                                  {0, 0, 255},     {255, 0, 255}, {0, 255, 255}, {255, 255, 255}};
  for (auto& c : rgb) pal->entries.push_back({c[0], c[1], c[2], 0});
  pal->stock = true;
  // Placed under its fixed value without insert. That value lies just below kFirst, so insert
  // cannot hand it out to another object.
  t.objects.emplace(kDefaultPalette, std::move(pal));
  t.stock[DEFAULT_PALETTE] = kDefaultPalette;
}

// The shared functions below reach the table through here, so the stock objects exist before the
// first lookup or insertion and take the first handle values.
Table& stocked() {
  Table& t = table();
  makeStock(t);
  return t;
}

void fail(DWORD e) { SetLastError(e); }

// A new object's handle as the caller's type.
template <class H>
H publish(std::unique_ptr<Object> o) {
  // Held across the insertion and the error report; add takes the same recursive lock again.
  std::lock_guard lk(lock());
  Handle h = add(std::move(o));
  // A handle of 0 means that insert found no free value.
  if (!h) fail(ERROR_NOT_ENOUGH_MEMORY);
  return handle<H>(h);
}

// The parameter is unsigned, so a negative hatch converted to ULONG becomes a huge number and is
// refused.
bool validHatch(ULONG h) { return h < HS_DDI_MAX; }

}  // namespace

// Callers hold this for as long as they use a pointer from find or walk objects().
std::recursive_mutex& lock() { return table().mu; }

// Takes ownership in every case: if the result is 0, the object is already gone.
Handle add(std::unique_ptr<Object> o) {
  Table& t = stocked();
  std::lock_guard lk(t.mu);
  return insert(t, std::move(o));
}

// Takes no lock itself. The table keeps ownership, so the pointer is good only until the object is
// erased; other insertions do not move it, because the map holds pointers to the objects.
Object* find(Handle h) {
  Table& t = stocked();
  auto it = t.objects.find(h);
  return it == t.objects.end() ? nullptr : it->second.get();
}

// Ignores unknown handles and stock objects without an error. It does not look at selection, so
// DeleteObject calls isSelected first.
void erase(Handle h) {
  Table& t = stocked();
  auto it = t.objects.find(h);
  if (it != t.objects.end() && !it->second->stock) t.objects.erase(it);
}

std::unordered_map<Handle, std::unique_ptr<Object>>& objects() { return stocked().objects; }

// An index outside the array gives 0, as does a slot that was not filled.
Handle stock(int index) {
  Table& t = stocked();
  return index >= 0 && index < (int)(sizeof t.stock / sizeof t.stock[0]) ? t.stock[index] : 0;
}

// Resolves three forms of brush: a table handle, a system brush number, and a small value that is
// a colour index plus one. For the last two it fills tmp and returns it, so tmp must outlive the
// result. Both 0x00B00005 and 6 give system colour 5.
const Brush* brushOf(const void* h, Brush* tmp) {
  Handle v = key(h);
  // The table is searched first, so an existing brush object wins over the number ranges below.
  if (auto* b = find<Brush>(v)) return b;
  int sys = -1;
  if (v >= kSysBrushBase && v <= kSysBrushBase + 0xFF)
    sys = (int)(v - kSysBrushBase);
  else if (v >= 1 && v <= 31)
    sys = (int)v - 1;
  // Null and anything outside both ranges end up here, with tmp untouched.
  if (sys < 0) return nullptr;
  tmp->style = BS_SOLID;
  tmp->color = GetSysColor(sys);
  return tmp;
}

// Walks the whole table and checks the current and saved states of each device context. Saved
// states count because restoring one would bring the handle back into use.
bool isSelected(Handle h) {
  for (auto& [v, o] : objects()) {
    auto* dc = dynamic_cast<Dc*>(o.get());
    if (!dc) continue;
    auto holds = [&](const DcState& s) {
      return s.pen == h || s.brush == h || s.font == h || s.bitmap == h || s.palette == h;
    };
    if (holds(dc->s)) return true;
    for (const DcState& s : dc->saved)
      if (holds(s)) return true;
  }
  return false;
}

// Builds a context with the stock pen, brush, font and palette selected, takes ownership of the
// device, and returns 0 if no handle is free.
Handle newDc(DcKind kind, std::unique_ptr<Device> device) {
  std::lock_guard lk(lock());
  auto dc = std::make_unique<Dc>(kind);
  dc->s.pen = stock(BLACK_PEN);
  dc->s.brush = stock(WHITE_BRUSH);
  dc->s.font = stock(SYSTEM_FONT);
  dc->s.palette = stock(DEFAULT_PALETTE);
  if (kind == DcKind::Memory) dc->s.bitmap = stock(kStockBitmap);
  dc->device = std::move(device);
  // Taken before the move, which leaves dc empty.
  Dc* raw = dc.get();
  const Handle h = add(std::move(dc));
  // On failure add has already destroyed the context, so raw may be used only with a valid handle.
  if (h) raw->self = h;
  return h;
}

// ---- device-independent bitmaps -------------------------------------------------------

std::vector<ULONG> DibSource::palette() const {
  std::vector<ULONG> p;
  // Depths above 8 bits store colours in the pixels, so the result is empty.
  if (bpp > 8) return p;
  // The colour table starts biSize bytes in, not at a fixed offset, so longer headers work too.
  const auto* table = (const RGBQUAD*)((const BYTE*)info + info->bmiHeader.biSize);
  p.reserve(colours);
  // Packs each entry as 0x00RRGGBB: red 255, green 128, blue 0 becomes 0x00FF8000.
  for (size_t i = 0; i < colours; ++i)
    p.push_back(((ULONG)table[i].rgbRed << 16) | ((ULONG)table[i].rgbGreen << 8) | table[i].rgbBlue);
  return p;
}

// Accepts uncompressed RGB images of 1, 4, 8, 24 or 32 bits and describes them in out. The last
// check comes after out is filled, so use out only when the result is true. Nothing is copied: out
// points into the caller's memory.
bool checkDib(const BITMAPINFO* info, const void* bits, UINT usage, DibSource* out) {
  auto bad = [] {
    fail(ERROR_INVALID_PARAMETER);
    return false;
  };
  if (!info || usage != DIB_RGB_COLORS) return bad();
  const BITMAPINFOHEADER& h = info->bmiHeader;
  const int bpp = h.biBitCount;
  if (h.biSize < sizeof(BITMAPINFOHEADER) || h.biSize > 4096 || h.biWidth <= 0 || h.biHeight == 0 ||
      h.biHeight == INT32_MIN || h.biCompression != BI_RGB || h.biPlanes > 1 ||
      (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 24 && bpp != 32))
    return bad();
  // A negative height means the rows run top down. The size is kept positive and the sign goes to
  // topDown; widening before the negation avoids overflow.
  const int64_t width = h.biWidth, height = h.biHeight < 0 ? -(int64_t)h.biHeight : h.biHeight;
  // With both sides at most 65536 and at most 32 bits a pixel, stride times height stays within
  // 2^34, far inside 64 bits.
  if (width > 0x10000 || height > 0x10000) return bad();
  size_t colours = 0;
  if (bpp <= 8) {
    // A biClrUsed of 0 stands for a full table, so 8 bits give 256 colours. A larger count than
    // the depth can index is refused.
    colours = h.biClrUsed ? h.biClrUsed : (1u << bpp);
    if (colours > (1u << bpp)) return bad();
  }
  // Rows are padded to whole 32-bit units: 3 pixels at 24 bits are 72 bits, (72 + 31) / 32 is 3
  // units, so 12 bytes.
  const uint64_t stride = ((uint64_t)width * bpp + 31) / 32 * 4;
  out->info = info;
  // Null bits mean a packed image whose pixels follow the colour table. With a 40-byte header and
  // 256 colours they start at byte 1064.
  out->bits = bits ? (const BYTE*)bits : (const BYTE*)info + h.biSize + colours * sizeof(RGBQUAD);
  out->usage = usage;
  out->width = (LONG)width;
  out->height = (LONG)height;
  out->topDown = h.biHeight < 0;
  out->bpp = bpp;
  out->stride = (size_t)stride;
  out->colours = colours;
  // The size of the image stated in the header, when given, must hold every
  // row; it cannot be checked against memory the caller did not describe.
  if (h.biSizeImage && h.biSizeImage < stride * (uint64_t)height) return bad();
  return true;
}

}  // namespace plat::gdi

using namespace plat::gdi;

// ---- objects ---------------------------------------------------------------------------

HGDIOBJ WINAPI GetStockObject(int index) {
  std::lock_guard lk(lock());
  // This index is for internal use by newDc, so callers get null for it.
  if (index == kStockBitmap) return nullptr;
  return handle(stock(index));
}

DWORD WINAPI GetObjectType(HGDIOBJ object) {
  std::lock_guard lk(lock());
  Object* o = find(object);
  if (!o) {
    fail(ERROR_INVALID_HANDLE);
    return 0;
  }
  return o->type;
}

// Follows the Windows convention: a null buffer asks for the size needed, and a short buffer
// receives the leading part, with the count of bytes copied returned.
int WINAPI GetObjectW(HGDIOBJ object, int size, LPVOID buffer) {
  std::lock_guard lk(lock());
  // May be null; each cast below then gives null too, and control reaches the invalid handle error
  // at the end.
  Object* o = find(object);
  auto copy = [&](const void* data, size_t n) -> int {
    if (!buffer) return (int)n;
    if (size < 0) return 0;
    size_t k = std::min<size_t>(n, (size_t)size);
    std::memcpy(buffer, data, k);
    return (int)k;
  };
  if (auto* p = dynamic_cast<Pen*>(o)) {
    if (p->type == OBJ_EXTPEN) {
      // Room for at least one dash entry is reserved because EXTLOGPEN declares one, but the size
      // reported below counts just the dashes present. The zeroed bytes also cover fields that are
      // not set.
      std::vector<BYTE> rec(offsetof(EXTLOGPEN, elpStyleEntry) + std::max<size_t>(1, p->dashes.size()) * 4);
      auto* e = (EXTLOGPEN*)rec.data();
      e->elpPenStyle = p->style;
      e->elpWidth = p->width;
      e->elpBrushStyle = p->brushStyle;
      e->elpColor = p->color;
      e->elpHatch = p->hatch;
      e->elpNumEntries = (DWORD)p->dashes.size();
      std::memcpy(e->elpStyleEntry, p->dashes.data(), p->dashes.size() * 4);
      return copy(rec.data(), offsetof(EXTLOGPEN, elpStyleEntry) + p->dashes.size() * 4);
    }
    // LOGPEN holds its width in the x of a point, and y is unused.
    LOGPEN lp{p->style, POINT{(LONG)p->width, 0}, p->color};
    return copy(&lp, sizeof lp);
  }
  if (auto* b = dynamic_cast<Brush*>(o)) {
    LOGBRUSH lb{b->style, b->color, b->style == BS_HATCHED ? b->hatch : 0};
    return copy(&lb, sizeof lb);
  }
  if (auto* f = dynamic_cast<Font*>(o)) return copy(&f->lf, sizeof f->lf);
  if (auto* b = dynamic_cast<Bitmap*>(o)) {
    const plat::Surface& s = *bitmapSurface(*b);
    // The row size is rounded to 16 bits here, unlike the 32 bits in checkDib: 10 pixels at 24
    // bits are 240 bits, which gives 30 bytes.
    BITMAP bm{0,         s.width,
              s.height,  (LONG)(((int64_t)s.width * b->bitsPixel + 15) / 16 * 2),
              1,         (WORD)b->bitsPixel,
              b->dibBits};
    return copy(&bm, sizeof bm);
  }
  if (auto* p = dynamic_cast<Palette*>(o)) {
    // A palette reports its number of entries as a two-byte value, not the colours; the default
    // palette gives 16.
    const WORD n = (WORD)p->entries.size();
    return copy(&n, sizeof n);
  }
  fail(ERROR_INVALID_HANDLE);
  return 0;
}

HPEN WINAPI CreatePen(int style, int width, COLORREF color) {
  if (style < PS_SOLID || style > PS_INSIDEFRAME) {
    fail(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  auto p = std::make_unique<Pen>();
  // A wide pen is drawn as a geometric one with round ends and joins, and
  // only solid: dashes are kept for one-pixel pens.
  const DWORD w = width < 0 ? 0 : (DWORD)width;
  p->style = (DWORD)style;
  // A dashed pen of width 5 becomes geometric and solid, while the null and inside-frame styles
  // are kept. Widths 0 and 1 skip this and keep the style asked for.
  if (w > 1) {
    p->style = PS_GEOMETRIC | (style == PS_NULL || style == PS_INSIDEFRAME ? (DWORD)style : PS_SOLID);
  }
  p->width = w;
  // The high byte is dropped for drawing, while given keeps the caller's value unchanged.
  p->color = color & 0x00FFFFFF;
  p->given = color;
  return publish<HPEN>(std::move(p));
}

HPEN WINAPI CreatePenIndirect(const LOGPEN* pen) {
  if (!pen) {
    fail(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  return CreatePen((int)pen->lopnStyle, pen->lopnWidth.x, pen->lopnColor);
}

HPEN WINAPI ExtCreatePen(DWORD style, DWORD width, const LOGBRUSH* brush, DWORD styleCount,
                         const DWORD* styles) {
  const DWORD dash = style & PS_STYLE_MASK, type = style & PS_TYPE_MASK;
  const DWORD cap = style & PS_ENDCAP_MASK, join = style & PS_JOIN_MASK;
  auto bad = [] {
    fail(ERROR_INVALID_PARAMETER);
    return (HPEN) nullptr;
  };
  // Refuses unknown style bits first, then values within each field that are out of range.
  if (!brush || (style & ~(PS_STYLE_MASK | PS_ENDCAP_MASK | PS_JOIN_MASK | PS_TYPE_MASK)) ||
      dash > PS_ALTERNATE || (type != PS_COSMETIC && type != PS_GEOMETRIC) || cap > PS_ENDCAP_FLAT ||
      join > PS_JOIN_MITER)
    return bad();
  // Cosmetic pens must be one unit wide and solid in colour; wider or hatched ones have to be
  // geometric.
  if (type == PS_COSMETIC && (width != 1 || brush->lbStyle != BS_SOLID)) return bad();
  // The alternate style is accepted for cosmetic pens alone.
  if (type == PS_GEOMETRIC && (dash == PS_ALTERNATE || width > 0x7FFFFFF)) return bad();
  if (brush->lbStyle != BS_SOLID && brush->lbStyle != BS_HATCHED && brush->lbStyle != BS_NULL) return bad();
  if (brush->lbStyle == BS_HATCHED && !validHatch((ULONG)brush->lbHatch)) return bad();
  auto p = std::make_unique<Pen>();
  // User dashes need 1 to 16 lengths with at least one above zero, since a pattern of zeros would
  // have no length to repeat.
  if (dash == PS_USERSTYLE) {
    if (!styles || styleCount == 0 || styleCount > 16) return bad();
    bool any = false;
    for (DWORD i = 0; i < styleCount; ++i) {
      if (styles[i] > 0x7FFFFFF) return bad();
      any |= styles[i] != 0;
    }
    if (!any) return bad();
    p->dashes.assign(styles, styles + styleCount);
  } else if (styleCount || styles) {
    // Dash data given with any other style is an error, even a count without an array.
    return bad();
  }
  // This type makes GetObjectW answer with an EXTLOGPEN; SelectObject still puts the pen in the
  // ordinary pen slot.
  p->type = OBJ_EXTPEN;
  p->style = style;
  p->width = width;
  p->color = brush->lbColor & 0x00FFFFFF;
  p->given = brush->lbColor;
  p->brushStyle = brush->lbStyle;
  p->hatch = brush->lbStyle == BS_HATCHED ? (ULONG)brush->lbHatch : 0;
  return publish<HPEN>(std::move(p));
}

HBRUSH WINAPI CreateSolidBrush(COLORREF color) {
  auto b = std::make_unique<Brush>();
  b->color = color & 0x00FFFFFF;
  b->given = color;
  return publish<HBRUSH>(std::move(b));
}

HBRUSH WINAPI CreateHatchBrush(int hatch, COLORREF color) {
  if (hatch < 0 || !validHatch((ULONG)hatch)) {
    fail(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  auto b = std::make_unique<Brush>();
  b->style = BS_HATCHED;
  b->hatch = (ULONG)hatch;
  b->color = color & 0x00FFFFFF;
  b->given = color;
  return publish<HBRUSH>(std::move(b));
}

// Takes a header, colour table and pixels in one block and keeps a copy of it all, so the caller
// may free the block afterwards. Sides are limited to 256 pixels.
HBRUSH WINAPI CreateDIBPatternBrushPt(const void* packedDib, UINT usage) {
  DibSource d;
  if (!packedDib || !checkDib((const BITMAPINFO*)packedDib, nullptr, usage, &d)) {
    fail(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  if (d.width > 256 || d.height > 256) {
    fail(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  auto b = std::make_unique<Brush>();
  b->style = BS_DIBPATTERNPT;
  b->usage = usage;
  // For an 8 by 8 one-bit image with a 40-byte header and two colours, the pixels start at 48 and
  // take 8 rows of 4 bytes, so 80 bytes are copied.
  const size_t size = (size_t)(d.bits - (const BYTE*)packedDib) + d.stride * (size_t)d.height;
  b->dib.assign((const BYTE*)packedDib, (const BYTE*)packedDib + size);
  return publish<HBRUSH>(std::move(b));
}

HBRUSH WINAPI CreateBrushIndirect(const LOGBRUSH* brush) {
  if (!brush) {
    fail(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  switch (brush->lbStyle) {
    case BS_SOLID:
      return CreateSolidBrush(brush->lbColor);
    case BS_HATCHED:
      return CreateHatchBrush((int)brush->lbHatch, brush->lbColor);
    case BS_NULL:
      // Hands out the shared stock brush instead of making a new one; deleting it succeeds and
      // changes nothing.
      return (HBRUSH)GetStockObject(NULL_BRUSH);
    case BS_DIBPATTERNPT:
      // For this style lbHatch carries the address of the packed image, and the low word of
      // lbColor its colour usage.
      return CreateDIBPatternBrushPt((const void*)brush->lbHatch, brush->lbColor & 0xFFFF);
    default:
      fail(ERROR_INVALID_PARAMETER);
      return nullptr;
  }
}

HFONT WINAPI CreateFontIndirectW(const LOGFONTW* font) {
  if (!font) {
    fail(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  auto f = std::make_unique<Font>();
  f->lf = *font;
  // Ends the name even if the caller filled the whole array, so that later reads of it stop in
  // time.
  f->lf.lfFaceName[LF_FACESIZE - 1] = 0;
  return publish<HFONT>(std::move(f));
}

// Puts the object in the context's slot for its type and returns the handle that was there, which
// the caller can select again to restore it.
HGDIOBJ WINAPI SelectObject(HDC dc, HGDIOBJ object) {
  std::lock_guard lk(lock());
  Dc* d = find<Dc>(dc);
  Object* o = find(object);
  if (!d || !o) {
    fail(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  // Regions become the clip region, and the result is then SelectClipRgn's number, not a previous
  // handle.
  if (dynamic_cast<Region*>(o)) return (HGDIOBJ)(uintptr_t)SelectClipRgn(dc, (HRGN)object);
  Handle* slot = nullptr;
  switch (o->type) {
    case OBJ_PEN:
    case OBJ_EXTPEN:
      slot = &d->s.pen;
      break;
    case OBJ_BRUSH:
      slot = &d->s.brush;
      break;
    case OBJ_FONT:
      slot = &d->s.font;
      break;
    case OBJ_BITMAP: {
      auto* bm = static_cast<Bitmap*>(o);
      // A bitmap goes into one memory context at a time.
      if (d->kind != DcKind::Memory || (bm->dc && bm->dc != key(dc) && !bm->stock)) {
        fail(ERROR_INVALID_PARAMETER);
        return nullptr;
      }
      // The old bitmap is released before the new one is claimed. If the same bitmap is selected
      // again, this order leaves its dc set.
      if (auto* old = find<Bitmap>(d->s.bitmap)) old->dc = 0;
      // The stock bitmap records no owner, since many memory contexts may hold it at once.
      if (!bm->stock) bm->dc = key(dc);
      slot = &d->s.bitmap;
      break;
    }
    default:
      fail(ERROR_INVALID_HANDLE);
      return nullptr;
  }
  const Handle before = *slot;
  *slot = key(object);
  // Called after the slot has changed, so the device sees the new state. Extended pens are
  // announced as plain pens.
  if (d->device) d->device->selected(*d, o->type == OBJ_EXTPEN ? OBJ_PEN : o->type);
  return handle(before);
}

HGDIOBJ WINAPI GetCurrentObject(HDC dc, UINT type) {
  std::lock_guard lk(lock());
  Dc* d = find<Dc>(dc);
  if (!d) {
    fail(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  // Both pen types read the same slot, so either one returns the current pen whatever its own
  // type.
  switch (type) {
    case OBJ_PEN:
    case OBJ_EXTPEN:
      return handle(d->s.pen);
    case OBJ_BRUSH:
      return handle(d->s.brush);
    case OBJ_FONT:
      return handle(d->s.font);
    case OBJ_PAL:
      return handle(d->s.palette);
    case OBJ_BITMAP:
      return handle(d->s.bitmap);
    default:
      fail(ERROR_INVALID_PARAMETER);
      return nullptr;
  }
}

BOOL WINAPI DeleteObject(HGDIOBJ object) {
  std::lock_guard lk(lock());
  Object* o = find(object);
  // Device contexts live in the same table but are refused here.
  if (!o || !o->type || dynamic_cast<Dc*>(o)) {
    fail(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  // Deleting a stock object counts as success, though it stays in the table.
  if (o->stock) return TRUE;
  // An object held by any context, even in a saved state, is kept; the call fails without setting
  // an error code.
  if (isSelected(key(object))) return FALSE;
  erase(key(object));
  return TRUE;
}

// Counts the objects that are not stock. Device contexts are in the same table, so they count too.
size_t plat_OpenGdiObjects(void) {
  std::lock_guard lk(lock());
  size_t n = 0;
  for (auto& [h, o] : objects()) n += o->stock ? 0 : 1;
  return n;
}
