// GDI stand-in: pictures from resources and bitmap files, icons and
// their drawing.
//
// LoadBitmapW and LoadImageW(IMAGE_BITMAP) read a module's RT_BITMAP
// resource (a packed device-independent bitmap) or, with LR_LOADFROMFILE,
// a bitmap file; LoadIconW and LoadImageW(IMAGE_ICON) read its RT_ICON
// resource (the header of the colour image with twice the height, its
// colours, the colour rows and the mask rows). Every header is checked
// against the bytes there before a pixel is read. Icons loaded by LoadIconW
// (or with LR_SHARED) are shared, as on Windows: DestroyIcon leaves them and
// the open-object count leaves them out. Each picture keeps its resource
// number (plat_PictureResourceNumber).
#include <algorithm>
#include <cstring>
#include <map>

#include "gdi_state.h"
#include "plat/file.h"
#include "plat/resource.h"
#include "plat/window.h"
#include "surface.h"

using namespace plat::gdi;
using plat::Surface;

namespace {

void fail(DWORD e) { SetLastError(e); }

int numberOf(LPCWSTR name) {
  if (IS_INTRESOURCE(name)) return (int)(WORD)(ULONG_PTR)name;
  if (name && name[0] == u'#') {
    int v = 0;
    for (const WCHAR* p = name + 1; *p; ++p) {
      if (*p < u'0' || *p > u'9' || v > 0xFFFF) return 0;
      v = v * 10 + (*p - u'0');
    }
    return v;
  }
  return 0;
}

bool resourceBytes(HINSTANCE instance, LPCWSTR name, LPCWSTR type, const BYTE** data, size_t* size) {
  HRSRC r = FindResourceW(instance, name, type);
  if (!r) return false;
  HGLOBAL g = LoadResource(instance, r);
  *data = g ? (const BYTE*)LockResource(g) : nullptr;
  *size = SizeofResource(instance, r);
  return *data != nullptr;
}

// A packed DIB (header, colours, rows) of `size` bytes as a surface.
bool decodePacked(const BYTE* p, size_t size, Surface& out) {
  plat::DibLayout l;
  if (!plat::dib_Check((const BITMAPINFOHEADER*)p, size, l)) return false;
  if (l.imageBytes > size - l.headerBytes) return false;
  const auto* table = (const RGBQUAD*)(p + l.tableOffset);
  return plat::dib_Decode(l, table, p + l.headerBytes, out, true);
}

HBITMAP bitmapOf(Surface&& s, int resource) {
  HBITMAP h = plat::gdi::bitmapFromSurface(std::move(s), resource);
  if (!h) fail(ERROR_NOT_ENOUGH_MEMORY);
  return h;
}

// An icon image: the colour rows, then the mask rows (1 bit, whole 32-bit
// words), both bottom-up, the header giving twice the height.
bool decodeIcon(const BYTE* p, size_t size, Surface& colour, Surface& mask) {
  if (size < sizeof(BITMAPINFOHEADER)) return false;
  BITMAPINFOHEADER h;
  std::memcpy(&h, p, sizeof h);
  if (h.biHeight <= 0 || h.biHeight % 2) return false;
  h.biHeight /= 2;
  std::vector<BYTE> copy(p, p + size);
  std::memcpy(copy.data(), &h, sizeof h);
  plat::DibLayout l;
  if (!plat::dib_Check((const BITMAPINFOHEADER*)copy.data(), size, l)) return false;
  const size_t maskStride = ((size_t)l.width + 31) / 32 * 4;
  const size_t rest = size - l.headerBytes;
  if (l.imageBytes > rest || maskStride * (size_t)l.height > rest - l.imageBytes) return false;
  const auto* table = (const RGBQUAD*)(copy.data() + l.tableOffset);
  if (!plat::dib_Decode(l, table, copy.data() + l.headerBytes, colour)) return false;
  plat::DibLayout ml = l;
  ml.bits = 1;
  ml.colours = 2;
  ml.stride = maskStride;
  ml.imageBytes = maskStride * (size_t)l.height;
  static const RGBQUAD bw[2] = {{0, 0, 0, 0}, {255, 255, 255, 0}};
  if (!plat::dib_Decode(ml, bw, copy.data() + l.headerBytes + l.imageBytes, mask)) return false;
  mask.mono = true;
  return true;
}

// Shared icons by module and number, with the resource bytes they were made
// from: a module loaded again at the same address with other pictures
// makes new ones.
struct Shared {
  Handle handle = 0;
  std::vector<BYTE> bytes;
};
std::map<std::pair<HINSTANCE, int>, Shared>& sharedIcons() {
  static auto* m = new std::map<std::pair<HINSTANCE, int>, Shared>;  // used until exit
  return *m;
}

HICON iconOf(HINSTANCE instance, int number, bool shared) {
  std::lock_guard lk(lock());
  const BYTE* p = nullptr;
  size_t size = 0;
  if (!resourceBytes(instance, MAKEINTRESOURCEW(number), RT_ICON, &p, &size)) {
    fail(ERROR_RESOURCE_NAME_NOT_FOUND);
    return nullptr;
  }
  if (shared) {
    auto it = sharedIcons().find({instance, number});
    if (it != sharedIcons().end() && find<Icon>(it->second.handle) && it->second.bytes.size() == size &&
        std::equal(p, p + size, it->second.bytes.begin()))
      return handle<HICON>(it->second.handle);
  }
  auto icon = std::make_unique<Icon>();
  if (!decodeIcon(p, size, icon->colour, icon->mask)) {
    fail(ERROR_INVALID_DATA);
    return nullptr;
  }
  icon->bits.width = icon->colour.width;
  icon->bits.height = icon->colour.height;
  icon->bits.planes = 1;
  icon->bits.bitsPixel = 32;
  icon->resource = number;
  icon->stock = shared;
  Handle h = add(std::move(icon));
  if (shared && h) sharedIcons()[{instance, number}] = Shared{h, std::vector<BYTE>(p, p + size)};
  return handle<HICON>(h);
}

// The bytes of a bitmap file (at most 64 MB).
bool readFile(LPCWSTR path, std::vector<BYTE>& out) {
  HANDLE f = CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  if (f == INVALID_HANDLE_VALUE) return false;
  DWORD high = 0;
  const DWORD low = GetFileSize(f, &high);
  bool ok = low != INVALID_FILE_SIZE && !high && low <= 64u * 1024 * 1024;
  if (ok) {
    out.resize(low);
    DWORD got = 0;
    ok = !low || (ReadFile(f, out.data(), low, &got, nullptr) && got == low);
  }
  CloseHandle(f);
  return ok;
}

}  // namespace

bool plat_DecodeBitmapFile(const BYTE* p, size_t size, Surface& out) {
  // The 14-byte file header: "BM", the file size, two reserved words and
  // the offset of the rows.
  if (size < 14 + sizeof(BITMAPINFOHEADER) || p[0] != 'B' || p[1] != 'M') return false;
  uint32_t offBits;
  std::memcpy(&offBits, p + 10, 4);
  plat::DibLayout l;
  const BYTE* dib = p + 14;
  const size_t dibSize = size - 14;
  if (!plat::dib_Check((const BITMAPINFOHEADER*)dib, dibSize, l)) return false;
  // The rows start at the offset the header names, when it names one
  // behind the colour table.
  size_t rows = l.headerBytes;
  if (offBits >= 14 + l.headerBytes) rows = offBits - 14;
  if (rows > dibSize || l.imageBytes > dibSize - rows) return false;
  const auto* table = (const RGBQUAD*)(dib + l.tableOffset);
  return plat::dib_Decode(l, table, dib + rows, out, true);
}

HBITMAP WINAPI LoadBitmapW(HINSTANCE instance, LPCWSTR name) {
  const BYTE* p = nullptr;
  size_t size = 0;
  if (!instance || !resourceBytes(instance, name, RT_BITMAP, &p, &size)) {
    fail(ERROR_RESOURCE_NAME_NOT_FOUND);
    return nullptr;
  }
  Surface s;
  if (!decodePacked(p, size, s)) {
    fail(ERROR_INVALID_DATA);
    return nullptr;
  }
  return bitmapOf(std::move(s), numberOf(name));
}

HICON WINAPI LoadIconW(HINSTANCE instance, LPCWSTR name) {
  const int n = numberOf(name);
  if (!instance || !n) {
    fail(ERROR_RESOURCE_NAME_NOT_FOUND);
    return nullptr;
  }
  return iconOf(instance, n, true);
}

HANDLE WINAPI LoadImageW(HINSTANCE instance, LPCWSTR name, UINT type, int cx, int cy, UINT flags) {
  (void)cx;
  (void)cy;
  if (type == IMAGE_BITMAP) {
    if (flags & LR_LOADFROMFILE) {
      std::vector<BYTE> bytes;
      Surface s;
      if (!name || IS_INTRESOURCE(name) || !readFile(name, bytes)) {
        fail(ERROR_FILE_NOT_FOUND);
        return nullptr;
      }
      if (!plat_DecodeBitmapFile(bytes.data(), bytes.size(), s)) {
        fail(ERROR_INVALID_DATA);
        return nullptr;
      }
      return (HANDLE)bitmapOf(std::move(s), 0);
    }
    return (HANDLE)LoadBitmapW(instance, name);
  }
  if (type == IMAGE_ICON) {
    const int n = numberOf(name);
    if (!instance || !n || (flags & LR_LOADFROMFILE)) {
      fail(ERROR_RESOURCE_NAME_NOT_FOUND);
      return nullptr;
    }
    return (HANDLE)iconOf(instance, n, (flags & LR_SHARED) != 0);
  }
  fail(ERROR_INVALID_PARAMETER);
  return nullptr;
}

int plat_PictureResourceNumber(HANDLE picture) {
  std::lock_guard lk(lock());
  if (auto* b = find<Bitmap>(picture)) return b->resource;
  if (auto* i = find<Icon>(picture)) return i->resource;
  return 0;
}

BOOL WINAPI DrawIconEx(HDC dc, int x, int y, HICON icon, int cx, int cy, UINT step, HBRUSH background,
                       UINT flags) {
  (void)step;
  std::lock_guard lk(lock());
  Icon* i = find<Icon>(icon);
  Dc* d = find<Dc>(dc);
  if (!i || !d) {
    fail(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  if (i->colour.width < 1) return FALSE;
  const int w = cx ? cx : i->colour.width, h = cy ? cy : i->colour.height;
  if (background) {
    RECT r{x, y, x + w, y + h};
    FillRect(dc, &r, background);
  }
  // The mask ANDed, then the colours XORed, through two memory contexts.
  HDC mem = CreateCompatibleDC(dc);
  auto blitSurface = [&](const Surface& s, DWORD rop) {
    Surface copy = s;
    HBITMAP bm = plat::gdi::bitmapFromSurface(std::move(copy));
    HGDIOBJ old = SelectObject(mem, bm);
    const COLORREF text = SetTextColor(dc, RGB(0, 0, 0)), bk = SetBkColor(dc, RGB(255, 255, 255));
    StretchBlt(dc, x, y, w, h, mem, 0, 0, s.width, s.height, rop);
    SetTextColor(dc, text);
    SetBkColor(dc, bk);
    SelectObject(mem, old);
    DeleteObject(bm);
  };
  const UINT what = flags & 3 ? flags & 3 : 3;
  if (what == 3) {
    blitSurface(i->mask, SRCAND);
    blitSurface(i->colour, SRCINVERT);
  } else if (what == 1) {
    blitSurface(i->mask, SRCCOPY);
  } else {
    blitSurface(i->colour, SRCCOPY);
  }
  DeleteDC(mem);
  return TRUE;
}

BOOL WINAPI DrawIcon(HDC dc, int x, int y, HICON icon) {
  return DrawIconEx(dc, x, y, icon, 0, 0, 0, nullptr, 3);
}
