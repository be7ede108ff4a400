// Graphics-engine stand-in: engine devices, surfaces, palettes and blits.
// Blits between bitmaps are performed row by row; drawing that lands on a
// device surface is recorded, since the device draws there itself.
#include <algorithm>
#include <climits>
#include <cstring>

#include "engine_state.h"
#include "plat/error.h"

namespace plat::eng {

// The registry is allocated once and never deleted, so code that runs during static destruction
// can still reach it. Callers lock its mu before they touch any table.
Registry& reg() {
  static Registry* r = new Registry;  // used until exit
  return *r;
}

// Devices, surfaces and palettes draw from this one counter, so handles of different kinds don't
// share a value until it wraps. The caller must hold the registry's mutex, since the read and the
// step are separate.
uint32_t newHandle(Registry& r) {
  uint32_t v = r.next;
  r.next += 4;
  return v;
}

// Handles are made by widening a 32-bit number to pointer size, so cutting one back to 32 bits
// gives the original map key.
uint32_t key(const void* h) { return (uint32_t)(uintptr_t)h; }

// Accepts only the SURFOBJ that is embedded in a registered Surface: a copy with the same hsurf
// fails the address comparison and yields null. The hsurf field is read before the lookup, so the
// pointer must refer to readable memory. The caller holds the mutex.
Surface* surfaceOf(const SURFOBJ* so) {
  if (!so) return nullptr;
  auto& r = reg();
  auto it = r.surfaces.find(key(so->hsurf));
  if (it == r.surfaces.end() || &it->second->so != so) return nullptr;
  return it->second.get();
}

// Zero is the answer for every format not listed, and callers use it as the test for whether
// pixels of a format can be handled at all.
ULONG formatBits(ULONG iFormat) {
  switch (iFormat) {
    case BMF_1BPP:
      return 1;
    case BMF_4BPP:
      return 4;
    case BMF_8BPP:
      return 8;
    case BMF_16BPP:
      return 16;
    case BMF_24BPP:
      return 24;
    case BMF_32BPP:
      return 32;
    default:
      return 0;
  }
}

}  // namespace plat::eng

using namespace plat::eng;

namespace {

// ---- pixel rows ---------------------------------------------------------------

uint8_t* rowPtr(const SURFOBJ* so, LONG y) { return (uint8_t*)so->pvScan0 + (intptr_t)y * so->lDelta; }

// Reads n pixels of row y from column x as colour values.
void readRow(const SURFOBJ* so, LONG y, LONG x, size_t n, uint32_t* out) {
  // Neither the row nor the columns are checked here; callers clip them first. The row address
  // works for both row orders, because pvScan0 is the top row and lDelta is negative when rows run
  // upwards in memory.
  const uint8_t* p = rowPtr(so, y);
  switch (so->iBitmapFormat) {
    case BMF_1BPP:
      for (size_t i = 0; i < n; ++i) {
        size_t c = (size_t)x + i;
        // The leftmost pixel is the highest bit of its byte: column 10 is in byte 1, shifted down
        // by 5.
        out[i] = (p[c >> 3] >> (7 - (c & 7))) & 1;
      }
      break;
    case BMF_4BPP:
      for (size_t i = 0; i < n; ++i) {
        size_t c = (size_t)x + i;
        // An even column sits in the high nibble, an odd one in the low nibble, so column 5 is the
        // low half of byte 2.
        out[i] = (c & 1) ? (p[c >> 1] & 0x0F) : (p[c >> 1] >> 4);
      }
      break;
    case BMF_8BPP:
      for (size_t i = 0; i < n; ++i) out[i] = p[x + i];
      break;
    case BMF_16BPP:
      for (size_t i = 0; i < n; ++i) {
        const uint8_t* q = p + 2 * ((size_t)x + i);
        // Building the value from bytes fixes the order as low byte first and needs no alignment
        // of the row.
        out[i] = q[0] | (q[1] << 8);
      }
      break;
    case BMF_24BPP:
      for (size_t i = 0; i < n; ++i) {
        const uint8_t* q = p + 3 * ((size_t)x + i);
        // Bytes 0x11, 0x22, 0x33 become 0x332211; the top byte of the result stays 0.
        out[i] = q[0] | (q[1] << 8) | ((uint32_t)q[2] << 16);
      }
      break;
    case BMF_32BPP:
      // memcpy is used because the row address need not be aligned for a 32-bit load.
      for (size_t i = 0; i < n; ++i) memcpy(&out[i], p + 4 * ((size_t)x + i), 4);
      break;
  }
}

// The inverse of readRow, with the same bit and byte order and the same lack of bounds checks.
// Bits of a colour above the pixel depth are dropped.
void writeRow(SURFOBJ* so, LONG y, LONG x, size_t n, const uint32_t* in) {
  uint8_t* p = rowPtr(so, y);
  switch (so->iBitmapFormat) {
    case BMF_1BPP:
      for (size_t i = 0; i < n; ++i) {
        size_t c = (size_t)x + i;
        uint8_t bit = (uint8_t)(0x80 >> (c & 7));
        // Eight pixels share the byte, so the other seven bits must be carried over. Column 10
        // changes only bit 0x20 of byte 1.
        p[c >> 3] = (in[i] & 1) ? (p[c >> 3] | bit) : (p[c >> 3] & ~bit);
      }
      break;
    case BMF_4BPP:
      for (size_t i = 0; i < n; ++i) {
        size_t c = (size_t)x + i;
        uint8_t v = in[i] & 0x0F;
        // The neighbouring pixel's nibble is kept: writing 5 into a byte 0xAB gives 0x5B for an
        // even column and 0xA5 for an odd one.
        p[c >> 1] = (c & 1) ? ((p[c >> 1] & 0xF0) | v) : ((p[c >> 1] & 0x0F) | (v << 4));
      }
      break;
    case BMF_8BPP:
      for (size_t i = 0; i < n; ++i) p[x + i] = (uint8_t)in[i];
      break;
    case BMF_16BPP:
      for (size_t i = 0; i < n; ++i) {
        uint8_t* q = p + 2 * ((size_t)x + i);
        q[0] = (uint8_t)in[i];
        q[1] = (uint8_t)(in[i] >> 8);
      }
      break;
    case BMF_24BPP:
      for (size_t i = 0; i < n; ++i) {
        uint8_t* q = p + 3 * ((size_t)x + i);
        q[0] = (uint8_t)in[i];
        q[1] = (uint8_t)(in[i] >> 8);
        q[2] = (uint8_t)(in[i] >> 16);
      }
      break;
    case BMF_32BPP:
      for (size_t i = 0; i < n; ++i) memcpy(p + 4 * ((size_t)x + i), &in[i], 4);
      break;
  }
}

// A shift by 32 would be undefined for a 32-bit value, hence the separate case. 8 bits give 0xFF,
// and an unknown format gives 0.
uint32_t formatMask(ULONG iFormat) {
  ULONG b = formatBits(iFormat);
  return b >= 32 ? 0xFFFFFFFFu : ((1u << b) - 1);
}

// One ROP3 over a row: bit i of the code is the result for pattern, source and
// destination bits p, s, d with i = 4p + 2s + d.
void rop3Row(uint8_t rop, const uint32_t* pat, const uint32_t* src, uint32_t* dst, size_t n) {
  // dst holds the destination pixels on entry and the result on return. The codes handled here
  // need no bit arithmetic; 0xAA is the destination itself, so nothing is written.
  switch (rop) {
    case 0xCC:
      memcpy(dst, src, n * 4);
      return;
    case 0xF0:
      memcpy(dst, pat, n * 4);
      return;
    case 0xAA:
      return;
    case 0x00:
      std::fill(dst, dst + n, 0u);
      return;
    case 0xFF:
      std::fill(dst, dst + n, 0xFFFFFFFFu);
      return;
    default:
      break;
  }
  for (size_t i = 0; i < n; ++i) {
    uint32_t p = pat[i], s = src[i], d = dst[i], r = 0;
    // Each set bit of the code contributes the positions where p, s and d match that bit's index,
    // for all 32 bits of the pixel at once. For 0x88, bits 7 and 3 give (p&s&d) | (~p&s&d), which
    // is s&d.
    for (int b = 0; b < 8; ++b) {
      if (!((rop >> b) & 1)) continue;
      r |= ((b & 4) ? p : ~p) & ((b & 2) ? s : ~s) & ((b & 1) ? d : ~d);
    }
    dst[i] = r;
  }
}

// Compares the results for s = 1 (bits 2, 3, 6, 7) with those for s = 0 (bits 0, 1, 4, 5); if they
// agree, the source has no influence. 0xCC gives 0x33 against 0x00 and needs it, 0xF0 gives 0x30
// against 0x30 and does not.
bool ropUsesSource(uint8_t rop) { return ((rop >> 2) & 0x33) != (rop & 0x33); }

// Rectangles that don't overlap produce one with crossed edges, so the result has to go through
// empty() before its width or height is used.
RECTL intersect(const RECTL& a, const RECTL& b) {
  return RECTL{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
               std::min(a.bottom, b.bottom)};
}
// Right and bottom are exclusive, so equal edges already mean no pixels; crossed edges from
// intersect count as empty too.
bool empty(const RECTL& r) { return r.left >= r.right || r.top >= r.bottom; }

// Callers may pass edges in either order, while the code below relies on widths and heights that
// are not negative: {10, 0, 4, 5} becomes {4, 0, 10, 5}.
RECTL ordered(const RECTL& r) {
  return RECTL{std::min(r.left, r.right), std::min(r.top, r.bottom), std::max(r.left, r.right),
               std::max(r.top, r.bottom)};
}

// The pointers are borrowed for the length of one blit call. src, mask, clip and brush may be
// null, dst may not, and dst must have pixels in memory.
struct BlitArgs {
  SURFOBJ* dst;
  SURFOBJ* src;
  SURFOBJ* mask;
  CLIPOBJ* clip;
  // Applied to source pixels only; a pattern brush brings its own translation.
  XLATEOBJ* xlo;
  RECTL dstRect;   // ordered
  RECTL srcRect;   // ordered; the same size as dstRect unless stretched
  POINTL maskOrg;  // mask point of dstRect's top-left
  BRUSHOBJ* brush;
  POINTL brushOrg;
  // The low byte is the ROP3 where the mask is 1, the second byte the one where it is 0.
  ROP4 rop4;
};

// The brush colour of the pixel at (x, y): a solid colour, or the pattern
// surface's pixel translated by the brush's translation.
struct BrushRow {
  const Brush* b = nullptr;
  // Used as it stands, with no translation, whenever there is no usable pattern.
  uint32_t solid = 0;
  void fill(LONG y, LONG x, size_t n, const POINTL& org, uint32_t* out) const {
    // A pattern without area falls back to the solid colour as well, which keeps zero out of the
    // remainders below.
    if (!b || !b->isPattern || !b->pattern || b->pattern->sizlBitmap.cx <= 0 ||
        b->pattern->sizlBitmap.cy <= 0) {
      std::fill(out, out + n, solid);
      return;
    }
    const SURFOBJ* ps = b->pattern;
    LONG w = ps->sizlBitmap.cx, h = ps->sizlBitmap.cy;
    // The remainder of a negative number is negative in C++, so the height is added and the
    // remainder taken again. One row above the origin with h = 8 gives -1, then 7, the pattern's
    // last row.
    LONG py = ((y - org.y) % h + h) % h;
    // The pattern row is read and translated once and then repeated across the span, however wide
    // that is.
    std::vector<uint32_t> row((size_t)w);
    readRow(ps, py, 0, (size_t)w, row.data());
    xlateRow(b->xlo, row.data(), row.size());
    for (size_t i = 0; i < n; ++i) {
      // Wraps as for the row: x = 3 with origin 5 and w = 8 gives -2, then column 6.
      LONG px = (((x + (LONG)i) - org.x) % w + w) % w;
      out[i] = row[(size_t)px];
    }
  }
};

// Works through each clip rectangle row by row: fetch source, pattern and destination as 32-bit
// values, combine them in buffers, then write the row. Callers pass only bitmap targets, since the
// pixels are addressed directly.
BOOL blit(const BlitArgs& a) {
  uint8_t fore = (uint8_t)(a.rop4 & 0xFF), back = (uint8_t)((a.rop4 >> 8) & 0xFF);
  // Only the two ROP codes decide whether a source is needed, so a pattern fill such as 0xF0F0
  // works with a null src.
  bool needSrc = ropUsesSource(fore) || ropUsesSource(back);
  if (needSrc && !a.src) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (a.src && formatBits(a.src->iBitmapFormat) == 0 && needSrc) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  std::vector<RECTL> clips;
  RECTL bounds{0, 0, a.dst->sizlBitmap.cx, a.dst->sizlBitmap.cy};
  if (clipRects(a.clip, &clips)) {
    // readRow and writeRow trust their coordinates, so every clip rectangle is cut to the surface
    // here. When clipRects returns false, the whole surface serves as the single clip.
    for (auto& c : clips) c = intersect(c, bounds);
  } else {
    clips = {bounds};
  }
  BrushRow br;
  if (a.brush) {
    br.b = brushOf(a.brush);
    // An iSolidColor of 0xFFFFFFFF marks a brush that is not solid, so it must not be painted as a
    // colour; 0 is kept in case no pattern is found either.
    br.solid = a.brush->iSolidColor == 0xFFFFFFFF ? 0 : a.brush->iSolidColor;
  }
  const uint32_t dmask = formatMask(a.dst->iBitmapFormat);
  // dw and dh are divisors further down. They can't be 0 there, because a row is reached only if
  // its clipped part of dstRect is not empty.
  LONG dw = a.dstRect.right - a.dstRect.left, dh = a.dstRect.bottom - a.dstRect.top;
  LONG sw = a.srcRect.right - a.srcRect.left, sh = a.srcRect.bottom - a.srcRect.top;
  std::vector<uint32_t> srow, prow, drow, mrow, out, full;
  for (const RECTL& c : clips) {
    RECTL r = intersect(c, a.dstRect);
    if (empty(r)) continue;
    size_t n = (size_t)(r.right - r.left);
    // The buffers are sized anew for each clip rectangle. The zeros in srow stay as the source
    // value when neither ROP reads it.
    srow.assign(n, 0);
    prow.assign(n, 0);
    drow.assign(n, 0);
    out.assign(n, 0);
    for (LONG y = r.top; y < r.bottom; ++y) {
      if (needSrc) {
        // Scales the row offset, rounding down, with a 64-bit product so that large sizes don't
        // overflow. With dh = 10 and sh = 5, offset 7 reads source offset 35 / 10 = 3; with equal
        // heights the offset is unchanged.
        LONG sy = a.srcRect.top + (LONG)(((int64_t)(y - a.dstRect.top) * sh) / dh);
        // Destination rows that map outside the source are left as they are.
        if (sy < 0 || sy >= a.src->sizlBitmap.cy) continue;
        if (sw == dw) {
          LONG sx = a.srcRect.left + (r.left - a.dstRect.left);
          if (sx < 0 || sx + (LONG)n > a.src->sizlBitmap.cx) continue;
          readRow(a.src, sy, sx, n, srow.data());
        } else {
          // When the width is scaled, columns are picked singly, so the whole source row is
          // decoded first and then indexed.
          full.assign((size_t)a.src->sizlBitmap.cx, 0);
          readRow(a.src, sy, 0, full.size(), full.data());
          for (size_t i = 0; i < n; ++i) {
            // Nearest column, rounded down: with sw = 4 and dw = 8, offset 5 reads 20 / 8 = 2.
            // Columns outside the source give 0.
            LONG sx = a.srcRect.left + (LONG)(((int64_t)(r.left + (LONG)i - a.dstRect.left) * sw) / dw);
            srow[i] = (sx >= 0 && sx < a.src->sizlBitmap.cx) ? full[(size_t)sx] : 0;
          }
        }
        // The translation comes before the ROP, so that source, pattern and destination are
        // combined as colours of the same surface.
        xlateRow(a.xlo, srow.data(), n);
      }
      br.fill(y, r.left, n, a.brushOrg, prow.data());
      readRow(a.dst, y, r.left, n, drow.data());
      // rop3Row overwrites its destination operand, so it works on a copy and drow stays intact
      // for the background pass.
      out = drow;
      rop3Row(fore, prow.data(), srow.data(), out.data(), n);
      // Equal codes make the mask irrelevant, so a 0xCCCC copy never reads it.
      if (back != fore) {
        // The background starts from the original destination pixels, not from the foreground
        // result.
        std::vector<uint32_t> bg = drow;
        rop3Row(back, prow.data(), srow.data(), bg.data(), n);
        // A 1 selects the foreground, so without a mask the background result isn't used.
        mrow.assign(n, 1);
        if (a.mask) {
          // The mask follows the destination position and is not scaled, even when the source is.
          LONG my = a.maskOrg.y + (y - a.dstRect.top);
          LONG mx = a.maskOrg.x + (r.left - a.dstRect.left);
          if (my >= 0 && my < a.mask->sizlBitmap.cy && mx >= 0 && mx + (LONG)n <= a.mask->sizlBitmap.cx)
            readRow(a.mask, my, mx, n, mrow.data());
        }
        for (size_t i = 0; i < n; ++i)
          if (!mrow[i]) out[i] = bg[i];
      }
      // Complements in the ROP set bits above the pixel depth: 0xFF fills with 0xFFFFFFFF, which a
      // 4-bit target cuts to 0xF.
      for (auto& v : out) v &= dmask;
      writeRow(a.dst, y, r.left, n, out.data());
    }
  }
  return TRUE;
}

// A null rectangle stands for the whole surface. The last value is whatever the operation has to
// offer: a ROP4, a mix or, for an erase, the colour. Calls stay in order on the surface until it
// is deleted.
void record(Surface* s, const char* name, const RECTL* rcl, ULONG rop) {
  PlatEngCall c{name, rcl ? *rcl : RECTL{0, 0, s->so.sizlBitmap.cx, s->so.sizlBitmap.cy}, rop};
  s->calls.push_back(std::move(c));
}

}  // namespace

// ---- engine devices ------------------------------------------------------------

PLATAPI HDEV plat_EngCreateDevice(const DRVENABLEDATA* ded) {
  // An empty function table is accepted, but a count without a table is not.
  if (!ded || (ded->c && !ded->pdrvfn)) return nullptr;
  auto& r = reg();
  std::lock_guard<std::recursive_mutex> g(r.mu);
  auto d = std::make_unique<Device>();
  // The entries are copied, so the driver's table need not outlive this call.
  d->fns.assign(ded->pdrvfn, ded->pdrvfn + ded->c);
  uint32_t h = newHandle(r);
  r.devices.emplace(h, std::move(d));
  return (HDEV)(uintptr_t)h;
}

// Removes just the device entry. Surfaces associated with it are not visited and keep the hdev and
// dhpdev they were given.
PLATAPI BOOL plat_EngDeleteDevice(HDEV hdev) {
  auto& r = reg();
  std::lock_guard<std::recursive_mutex> g(r.mu);
  return r.devices.erase(key(hdev)) ? TRUE : FALSE;
}

// If the driver listed an index twice, the first entry wins. Null means an unknown device or a
// function the driver doesn't have.
PLATAPI PFN plat_EngDeviceFunction(HDEV hdev, ULONG iFunc) {
  auto& r = reg();
  std::lock_guard<std::recursive_mutex> g(r.mu);
  auto it = r.devices.find(key(hdev));
  if (it == r.devices.end()) return nullptr;
  for (const DRVFN& f : it->second->fns)
    if (f.iFunc == iFunc) return f.pfn;
  return nullptr;
}

// Call this before EngAssociateSurface, which copies the value into the surface; surfaces already
// associated keep the old one. An unknown device is ignored.
PLATAPI void plat_EngSetDevicePdev(HDEV hdev, DHPDEV dhpdev) {
  auto& r = reg();
  std::lock_guard<std::recursive_mutex> g(r.mu);
  auto it = r.devices.find(key(hdev));
  if (it != r.devices.end()) it->second->pdev = dhpdev;
}

// Counts what the registry holds. Fonts and strings live in another table and are counted by
// plat_EngLiveTextObjects.
PLATAPI size_t plat_EngLiveObjects(void) {
  auto& r = reg();
  std::lock_guard<std::recursive_mutex> g(r.mu);
  return r.devices.size() + r.surfaces.size() + r.palettes.size() + r.brushes.size() + r.xlates.size() +
         r.clips.size() + r.paths.size() + r.xforms.size();
}

// ---- surfaces ----------------------------------------------------------------

PLATAPI HSURF EngCreateDeviceSurface(DHSURF dhsurf, SIZEL sizl, ULONG iFormatCompat) {
  // The format must be a known one even though the surface gets no pixel memory here.
  if (sizl.cx <= 0 || sizl.cy <= 0 || formatBits(iFormatCompat) == 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  auto& r = reg();
  std::lock_guard<std::recursive_mutex> g(r.mu);
  auto s = std::make_unique<Surface>();
  uint32_t h = newHandle(r);
  s->so.dhsurf = dhsurf;
  // The handle is stored in the object as well as used as the key; surfaceOf needs both to agree.
  s->so.hsurf = (HSURF)(uintptr_t)h;
  s->so.sizlBitmap = sizl;
  s->so.iBitmapFormat = iFormatCompat;
  // This type is what makes the drawing functions record a call instead of touching pixels.
  s->so.iType = STYPE_DEVICE;
  r.surfaces.emplace(h, std::move(s));
  return (HSURF)(uintptr_t)h;
}

PLATAPI HBITMAP EngCreateBitmap(SIZEL sizl, LONG lWidth, ULONG iFormat, FLONG fl, PVOID pvBits) {
  ULONG bpp = formatBits(iFormat);
  // The size limits also keep the row and total calculations below far from 64-bit overflow.
  if (sizl.cx <= 0 || sizl.cy <= 0 || bpp == 0 || sizl.cx > 0x40000 || sizl.cy > 0x40000) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  // Rows are padded to 4 bytes: 10 pixels at 24 bits are 240 bits, 8 words, 32 bytes.
  uint64_t row = (((uint64_t)sizl.cx * bpp + 31) / 32) * 4;
  // A caller's row length counts only together with the caller's bits. Its sign is dropped, since
  // BMF_TOPDOWN alone decides the row order; widening before the negation keeps the lowest LONG
  // from overflowing.
  if (pvBits && lWidth != 0) row = (uint64_t)(lWidth < 0 ? -(int64_t)lWidth : lWidth);
  uint64_t total = row * (uint64_t)sizl.cy;
  // A given row length must hold at least the row's pixels. The cap on the total keeps the casts
  // to ULONG and LONG below exact.
  if (row < ((uint64_t)sizl.cx * bpp + 7) / 8 || total > 0x40000000) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  auto& r = reg();
  std::lock_guard<std::recursive_mutex> g(r.mu);
  auto s = std::make_unique<Surface>();
  uint32_t h = newHandle(r);
  uint8_t* base;
  // The caller's memory is used in place and must live as long as the surface; otherwise the
  // Surface owns a zeroed buffer that goes away with it.
  if (pvBits) {
    base = (uint8_t*)pvBits;
  } else {
    s->bits.assign((size_t)total, 0);
    base = s->bits.data();
  }
  bool topDown = (fl & BMF_TOPDOWN) != 0;
  s->so.hsurf = (HSURF)(uintptr_t)h;
  s->so.sizlBitmap = sizl;
  s->so.cjBits = (ULONG)total;
  s->so.pvBits = base;
  // For bottom-up bitmaps the top row is last in memory. With 32-byte rows and a height of 3,
  // pvScan0 is base + 64 and lDelta is -32, so row 2 is at base.
  s->so.pvScan0 = topDown ? base : base + (size_t)(row * (uint64_t)(sizl.cy - 1));
  s->so.lDelta = topDown ? (LONG)row : -(LONG)row;
  s->so.iBitmapFormat = iFormat;
  s->so.iType = STYPE_BITMAP;
  s->so.fjBitmap = (USHORT)(fl & (BMF_TOPDOWN | BMF_USERMEM));
  r.surfaces.emplace(h, std::move(s));
  // The bitmap is an ordinary entry among the surfaces, so the same number works with
  // EngLockSurface and EngDeleteSurface.
  return (HBITMAP)(uintptr_t)h;
}

PLATAPI BOOL EngAssociateSurface(HSURF hsurf, HDEV hdev, FLONG flHooks) {
  auto& r = reg();
  std::lock_guard<std::recursive_mutex> g(r.mu);
  auto s = r.surfaces.find(key(hsurf));
  auto d = r.devices.find(key(hdev));
  if (s == r.surfaces.end() || d == r.devices.end()) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  s->second->so.hdev = hdev;
  // This is a copy taken now, so the device's pdev has to be set beforehand.
  s->second->so.dhpdev = d->second->pdev;
  // The hooks are kept for plat_EngSurfaceHooks; the drawing functions in this file go by iType
  // instead.
  s->second->hooks = flHooks;
  return TRUE;
}

// The lock count is not consulted: any SURFOBJ obtained from EngLockSurface is invalid once this
// succeeds.
PLATAPI BOOL EngDeleteSurface(HSURF hsurf) {
  auto& r = reg();
  std::lock_guard<std::recursive_mutex> g(r.mu);
  if (!r.surfaces.erase(key(hsurf))) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  return TRUE;
}

// Locking only counts; it excludes nobody. The pointer leads into the Surface, which has its own
// allocation, so it stays valid while other surfaces come and go, until this one is deleted.
PLATAPI SURFOBJ* EngLockSurface(HSURF hsurf) {
  auto& r = reg();
  std::lock_guard<std::recursive_mutex> g(r.mu);
  auto s = r.surfaces.find(key(hsurf));
  if (s == r.surfaces.end()) return nullptr;
  ++s->second->locks;
  return &s->second->so;
}

// A SURFOBJ that isn't registered is ignored, and the count does not fall below 0.
PLATAPI void EngUnlockSurface(SURFOBJ* pso) {
  auto& r = reg();
  std::lock_guard<std::recursive_mutex> g(r.mu);
  if (Surface* s = surfaceOf(pso); s && s->locks > 0) --s->locks;
}

// 0 means either no hooks or an unknown surface.
PLATAPI FLONG plat_EngSurfaceHooks(HSURF hsurf) {
  auto& r = reg();
  std::lock_guard<std::recursive_mutex> g(r.mu);
  auto s = r.surfaces.find(key(hsurf));
  return s == r.surfaces.end() ? 0 : s->second->hooks;
}

// Returns a copy made under the lock, so later drawing doesn't change the caller's list.
std::vector<PlatEngCall> plat_EngRecordedCalls(HSURF hsurf) {
  auto& r = reg();
  std::lock_guard<std::recursive_mutex> g(r.mu);
  auto s = r.surfaces.find(key(hsurf));
  return s == r.surfaces.end() ? std::vector<PlatEngCall>{} : s->second->calls;
}

PLATAPI BOOL EngEraseSurface(SURFOBJ* pso, RECTL* prcl, ULONG iColor) {
  auto& r = reg();
  std::lock_guard<std::recursive_mutex> g(r.mu);
  Surface* s = surfaceOf(pso);
  if (!s) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // A device surface has no pixels to fill here, so the rectangle is recorded as passed, with the
  // colour in the ROP's place.
  if (s->so.iType != STYPE_BITMAP) {
    record(s, "EngEraseSurface", prcl, iColor);
    return TRUE;
  }
  RECTL all{0, 0, pso->sizlBitmap.cx, pso->sizlBitmap.cy};
  RECTL rc = intersect(prcl ? ordered(*prcl) : all, all);
  // A rectangle wholly off the surface leaves nothing to do, which counts as success.
  if (empty(rc)) return TRUE;
  // Every line gets the same pixels, so one row is prepared and written repeatedly.
  std::vector<uint32_t> row((size_t)(rc.right - rc.left), iColor & formatMask(pso->iBitmapFormat));
  for (LONG y = rc.top; y < rc.bottom; ++y) writeRow(pso, y, rc.left, row.size(), row.data());
  return TRUE;
}

// ---- palettes -------------------------------------------------------------------

PLATAPI HPALETTE EngCreatePalette(ULONG iMode, ULONG cColors, ULONG* pulColors, FLONG flRed, FLONG flGreen,
                                  FLONG flBlue) {
  auto p = std::make_unique<Palette>();
  p->mode = iMode;
  switch (iMode) {
    case PAL_INDEXED:
      // No colours at all is allowed, and only then may the pointer be null.
      if (cColors > 65536 || (cColors && !pulColors)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
      }
      p->colors.assign(pulColors, pulColors + cColors);
      break;
    case PAL_BITFIELDS:
      // The three masks share the colour list in the order red, green, blue, and
      // plat_EngPaletteInfo hands them back that way; cColors and pulColors are ignored.
      p->colors = {flRed, flGreen, flBlue};
      break;
    case PAL_RGB:
    case PAL_BGR:
      break;
    default:
      SetLastError(ERROR_INVALID_PARAMETER);
      return nullptr;
  }
  auto& r = reg();
  std::lock_guard<std::recursive_mutex> g(r.mu);
  uint32_t h = newHandle(r);
  r.palettes.emplace(h, std::move(p));
  return (HPALETTE)(uintptr_t)h;
}

PLATAPI BOOL EngDeletePalette(HPALETTE hpal) {
  auto& r = reg();
  std::lock_guard<std::recursive_mutex> g(r.mu);
  if (!r.palettes.erase(key(hpal))) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  return TRUE;
}

// Either output may be null. If the palette is unknown, neither is written.
PLATAPI BOOL plat_EngPaletteInfo(HPALETTE hpal, ULONG* iMode, std::vector<ULONG>* colors) {
  auto& r = reg();
  std::lock_guard<std::recursive_mutex> g(r.mu);
  auto p = r.palettes.find(key(hpal));
  if (p == r.palettes.end()) return FALSE;
  if (iMode) *iMode = p->second->mode;
  if (colors) *colors = p->second->colors;
  return TRUE;
}

// ---- blits ------------------------------------------------------------------------

PLATAPI BOOL EngBitBlt(SURFOBJ* psoTrg, SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pco, XLATEOBJ* pxlo,
                       RECTL* prclTrg, POINTL* pptlSrc, POINTL* pptlMask, BRUSHOBJ* pbo, POINTL* pptlBrush,
                       ROP4 rop4) {
  auto& r = reg();
  std::lock_guard<std::recursive_mutex> g(r.mu);
  Surface* t = surfaceOf(psoTrg);
  if (!t || !prclTrg) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // A device target is recorded before the source and the ROP are examined, so the call succeeds
  // whatever they are.
  if (t->so.iType != STYPE_BITMAP) {
    record(t, "EngBitBlt", prclTrg, rop4);
    return TRUE;
  }
  RECTL d = ordered(*prclTrg);
  POINTL s = pptlSrc ? *pptlSrc : POINTL{0, 0};
  // The source rectangle takes the target's size, which makes blit copy without scaling.
  BlitArgs a{psoTrg,
             psoSrc,
             psoMask,
             pco,
             pxlo,
             d,
             RECTL{s.x, s.y, s.x + (d.right - d.left), s.y + (d.bottom - d.top)},
             pptlMask ? *pptlMask : POINTL{0, 0},
             pbo,
             pptlBrush ? *pptlBrush : POINTL{0, 0},
             rop4};
  return blit(a);
}

PLATAPI BOOL EngCopyBits(SURFOBJ* psoDest, SURFOBJ* psoSrc, CLIPOBJ* pco, XLATEOBJ* pxlo, RECTL* prclDest,
                         POINTL* pptlSrc) {
  // Unlike EngBitBlt, this insists on a source and a source point, since a plain copy has no
  // meaning without them.
  auto& r = reg();
  std::lock_guard<std::recursive_mutex> g(r.mu);
  Surface* t = surfaceOf(psoDest);
  if (!t || !psoSrc || !prclDest || !pptlSrc) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (t->so.iType != STYPE_BITMAP) {
    record(t, "EngCopyBits", prclDest, 0xCCCC);
    return TRUE;
  }
  RECTL d = ordered(*prclDest);
  // The code 0xCCCC has equal halves and reads neither mask nor pattern, so those arguments can be
  // null.
  BlitArgs a{psoDest,
             psoSrc,
             nullptr,
             pco,
             pxlo,
             d,
             RECTL{pptlSrc->x, pptlSrc->y, pptlSrc->x + (d.right - d.left), pptlSrc->y + (d.bottom - d.top)},
             POINTL{0, 0},
             nullptr,
             POINTL{0, 0},
             0xCCCC};
  return blit(a);
}

// Scaling picks the nearest source pixel in blit; the colour adjustment, halftone origin and
// stretch mode have no effect.
PLATAPI BOOL EngStretchBlt(SURFOBJ* psoDest, SURFOBJ* psoSrc, SURFOBJ* psoMask, CLIPOBJ* pco, XLATEOBJ* pxlo,
                           COLORADJUSTMENT* pca, POINTL* pptlHTOrg, RECTL* prclDest, RECTL* prclSrc,
                           POINTL* pptlMask, ULONG iMode) {
  (void)pca;
  (void)pptlHTOrg;
  (void)iMode;
  auto& r = reg();
  std::lock_guard<std::recursive_mutex> g(r.mu);
  Surface* t = surfaceOf(psoDest);
  if (!t || !psoSrc || !prclDest || !prclSrc) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (t->so.iType != STYPE_BITMAP) {
    record(t, "EngStretchBlt", prclDest, 0xCCCC);
    return TRUE;
  }
  RECTL d = ordered(*prclDest), s = ordered(*prclSrc);
  // With no area on either side there is nothing to scale, and the call reports success.
  if (empty(d) || empty(s)) return TRUE;
  // With a mask, pixels whose mask bit is 0 keep the destination.
  BlitArgs a{psoDest,
             psoSrc,
             psoMask,
             pco,
             pxlo,
             d,
             s,
             pptlMask ? *pptlMask : POINTL{0, 0},
             nullptr,
             POINTL{0, 0},
             psoMask ? 0xAACCu : 0xCCCCu};
  return blit(a);
}

// ---- drawing left to the engine ------------------------------------------------------

namespace {

// Records a drawing on a device surface, its target the bounds within the
// clip; a bitmap is not drawn on.
BOOL recordDrawing(SURFOBJ* pso, const char* name, RECTL bounds, CLIPOBJ* pco, ULONG mix) {
  auto& r = reg();
  std::lock_guard<std::recursive_mutex> g(r.mu);
  Surface* s = surfaceOf(pso);
  if (!s) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (s->so.iType == STYPE_BITMAP) {
    SetLastError(ERROR_NOT_SUPPORTED);
    return FALSE;
  }
  // A clip of any complexity is reduced to its bounding rectangle; DC_TRIVIAL means there is no
  // clip to apply.
  if (pco && pco->iDComplexity != DC_TRIVIAL) bounds = intersect(bounds, pco->rclBounds);
  record(s, name, &bounds, mix);
  return TRUE;
}

// Path coordinates are 28.4 fixed point. Left and top round down, right and bottom round up, so
// that partly covered pixels are included: -8 (-0.5) becomes -1, and 33 (just over 2) becomes 48
// >> 4 = 3.
RECTL pathBounds(PATHOBJ* ppo) {
  RECTFX b{};
  PATHOBJ_vGetBounds(ppo, &b);
  return RECTL{b.xLeft >> 4, b.yTop >> 4, (b.xRight + 15) >> 4, (b.yBottom + 15) >> 4};
}

}  // namespace

// Only the path's own bounds and the mix are kept; the transform, brush and line attributes aren't
// read.
PLATAPI BOOL EngStrokePath(SURFOBJ* pso, PATHOBJ* ppo, CLIPOBJ* pco, XFORMOBJ*, BRUSHOBJ*, POINTL*,
                           LINEATTRS*, MIX mix) {
  return recordDrawing(pso, "EngStrokePath", pathBounds(ppo), pco, mix);
}

PLATAPI BOOL EngFillPath(SURFOBJ* pso, PATHOBJ* ppo, CLIPOBJ* pco, BRUSHOBJ*, POINTL*, MIX mix, FLONG) {
  return recordDrawing(pso, "EngFillPath", pathBounds(ppo), pco, mix);
}

PLATAPI BOOL EngStrokeAndFillPath(SURFOBJ* pso, PATHOBJ* ppo, CLIPOBJ* pco, XFORMOBJ*, BRUSHOBJ*, LINEATTRS*,
                                  BRUSHOBJ*, POINTL*, MIX mix, FLONG) {
  return recordDrawing(pso, "EngStrokeAndFillPath", pathBounds(ppo), pco, mix);
}

PLATAPI BOOL EngTextOut(SURFOBJ* pso, STROBJ* pstro, FONTOBJ*, CLIPOBJ* pco, RECTL*, RECTL* prclOpaque,
                        BRUSHOBJ*, BRUSHOBJ*, POINTL*, MIX mix) {
  // The opaque rectangle takes precedence over the string's background box; with neither, an empty
  // rectangle is used.
  RECTL b = prclOpaque ? *prclOpaque : pstro ? pstro->rclBkGround : RECTL{0, 0, 0, 0};
  return recordDrawing(pso, "EngTextOut", b, pco, mix);
}
