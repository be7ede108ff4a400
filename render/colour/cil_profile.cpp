// Transforms from ICC profiles (version 2 tag types) and the quick header
// check. A profile is an outside file: every tag is checked against its own
// size and against the file before any of it is read.
#include <cstdint>
#include <memory>
#include <vector>

#include "colour/cil_engine.h"
#include "plat/win.h"

namespace cil {

size_t huge_read(HANDLE file, void* buf, size_t size) {
  size_t total = 0;
  while (total < size) {
    const size_t left = size - total;
    const DWORD ask = left > 0x40000000u ? 0x40000000u : (DWORD)left;
    DWORD got = 0;
    if (!ReadFile(file, static_cast<BYTE*>(buf) + total, ask, &got, nullptr) || got == 0) break;
    total += got;
  }
  return total;
}

}  // namespace cil

namespace {

using namespace cil;

constexpr size_t kHeaderBytes = 128;
constexpr size_t kHeaderAndCount = 132;
constexpr size_t kTagEntryBytes = 12;

constexpr DWORD sig(const char (&s)[5]) {
  return ((DWORD)(BYTE)s[0] << 24) | ((DWORD)(BYTE)s[1] << 16) | ((DWORD)(BYTE)s[2] << 8) | (DWORD)(BYTE)s[3];
}

struct MemFree {
  void operator()(void* p) const { cil_MFree(p); }
};
using Block = std::unique_ptr<BYTE, MemFree>;

// Header checks shared by the transform and the quick check: 0 or the result.
LONG checkHeader(const BYTE* h, bool forTransform) {
  if (ReadBE32(h + 36) != sig("acsp")) return CIL_ERR_NOT_PROFILE;
  if (ReadBE32(h + 16) != sig("RGB ")) return CIL_ERR_COLOR_SPACE;
  DWORD pcs = ReadBE32(h + 20);
  if (pcs != sig("XYZ ") && pcs != sig("Lab ")) return CIL_ERR_PCS_OR_TAGS;
  DWORD cls = ReadBE32(h + 12);
  if (cls == sig("scnr")) return CIL_OK;
  // A display profile is turned into a matrix, which needs XYZ.
  if (cls == sig("mntr") && (!forTransform || pcs == sig("XYZ "))) return CIL_OK;
  return CIL_ERR_COLOR_SPACE;
}

// An XYZType tag: the first XYZ number as doubles.
bool readXYZ(const BYTE* tag, DWORD size, double* xyz) {
  if (size < 20) return false;
  for (int k = 0; k < 3; ++k) xyz[k] = (int32_t)ReadBE32(tag + 8 + 4 * k) / 65536.0;
  return true;
}

// The profile name is a Windows path in the ANSI code page: it is opened
// read-only through the system's file calls like every other file the
// driver reads (a folder does not open).
HANDLE openProfile(const char* path) {
  const int chars = MultiByteToWideChar(CP_ACP, 0, path, -1, nullptr, 0);
  if (chars <= 0) return INVALID_HANDLE_VALUE;
  std::vector<WCHAR> wide((size_t)chars);
  if (MultiByteToWideChar(CP_ACP, 0, path, -1, wide.data(), chars) != chars) return INVALID_HANDLE_VALUE;
  return CreateFileW(wide.data(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                     FILE_ATTRIBUTE_NORMAL, nullptr);
}

// Everything between opening and closing the file.
LONG loadProfile(HANDLE fd, CST_Param* param) {
  LARGE_INTEGER length{};
  if (!GetFileSizeEx(fd, &length)) return CIL_ERR_READ;
  const uint64_t fileSize = length.QuadPart > 0 ? (uint64_t)length.QuadPart : 0;

  BYTE head[kHeaderAndCount];
  if (huge_read(fd, head, sizeof head) != sizeof head) return CIL_ERR_READ;
  if (LONG r = checkHeader(head, true)) return r;
  const bool input = ReadBE32(head + 12) == sig("scnr");
  const Pcs pcs = ReadBE32(head + 20) == sig("Lab ") ? Pcs::Lab : Pcs::XYZ;

  const uint64_t count = ReadBE32(head + kHeaderBytes);
  if (kHeaderAndCount + count * kTagEntryBytes > fileSize) return CIL_ERR_READ;
  if (count * kTagEntryBytes > 0xFFFFFFFFu) return CIL_ERR_MEMORY;
  Block table;
  if (count) {
    table.reset(static_cast<BYTE*>(cil_MAlloc((DWORD)(count * kTagEntryBytes))));
    if (!table) return CIL_ERR_MEMORY;
    if (huge_read(fd, table.get(), count * kTagEntryBytes) != count * kTagEntryBytes) return CIL_ERR_READ;
  }

  enum { R, G, B, W };
  double xyz[4][3];
  bool haveXYZ[4] = {}, haveTrc[3] = {};
  WORD* curves[3] = {param->RTrc, param->GTrc, param->BTrc};
  Block a2b0;
  DWORD a2b0Size = 0;

  for (uint64_t t = 0; t < count; ++t) {
    const BYTE* e = table.get() + t * kTagEntryBytes;
    const DWORD tagSig = ReadBE32(e), offset = ReadBE32(e + 4), size = ReadBE32(e + 8);
    int xyzSlot = -1, trcSlot = -1;
    bool lut = false;
    switch (tagSig) {
      case sig("A2B0"):
        lut = true;
        break;
      case sig("rTRC"):
        trcSlot = R;
        break;
      case sig("gTRC"):
        trcSlot = G;
        break;
      case sig("bTRC"):
        trcSlot = B;
        break;
      case sig("rXYZ"):
        xyzSlot = R;
        break;
      case sig("gXYZ"):
        xyzSlot = G;
        break;
      case sig("bXYZ"):
        xyzSlot = B;
        break;
      case sig("wtpt"):
        xyzSlot = W;
        break;
      default:
        continue;
    }
    if ((uint64_t)offset + size > fileSize) return CIL_ERR_READ;  // outside the file
    // Every tag type starts with its signature and 4 reserved bytes.
    if (size < 8) return CIL_ERR_PCS_OR_TAGS;
    Block data(static_cast<BYTE*>(cil_MAlloc(size)));
    if (!data) return CIL_ERR_MEMORY;
    LARGE_INTEGER at{};
    at.QuadPart = offset;
    if (!SetFilePointerEx(fd, at, nullptr, FILE_BEGIN)) return CIL_ERR_READ;
    if (huge_read(fd, data.get(), size) != size) return CIL_ERR_READ;
    const DWORD type = ReadBE32(data.get());

    if (lut) {
      // Only the table types are used; a profile may carry others here.
      if (type == sig("mft1") || type == sig("mft2")) {
        a2b0 = std::move(data);
        a2b0Size = size;
      }
    } else if (trcSlot >= 0) {
      // Other curve types (a parametric curve) leave the curve unread.
      if (type != sig("curv")) continue;
      if (!TrcTag2Trc(data.get(), size, curves[trcSlot])) return CIL_ERR_PCS_OR_TAGS;
      haveTrc[trcSlot] = true;
    } else {
      if (type != sig("XYZ ")) continue;
      if (!readXYZ(data.get(), size, xyz[xyzSlot])) return CIL_ERR_PCS_OR_TAGS;
      haveXYZ[xyzSlot] = true;
    }
  }

  if (a2b0 && haveXYZ[W] && input) {
    const bool is16 = ReadBE32(a2b0.get()) == sig("mft2");
    Mft16 m16{};
    Mft8 m8{};
    if (is16 ? !Lut16Type2Mft(a2b0.get(), a2b0Size, &m16) : !Lut8Type2Mft(a2b0.get(), a2b0Size, &m8))
      return CIL_ERR_PCS_OR_TAGS;
    param->Dlut = static_cast<WORD*>(cil_MAlloc(CST_DLUT_BYTES));
    if (!param->Dlut) return CIL_ERR_MEMORY;
    bool built = is16 ? MakeRGB2sRGBDlutFromLut16(m16, pcs, xyz[W], param)
                      : MakeRGB2sRGBDlutFromLut8(m8, pcs, xyz[W], param);
    if (!built) return CIL_ERR_MEMORY;
    param->Mode = CST_MODE_DLUT;
    return CIL_OK;
  }

  for (bool have : haveXYZ)
    if (!have) return CIL_ERR_PCS_OR_TAGS;
  for (bool have : haveTrc)
    if (!have) return CIL_ERR_PCS_OR_TAGS;
  if (!MakeRGB2sRGBMatrix(xyz[R], xyz[G], xyz[B], xyz[W], param->Matrix)) return CIL_ERR_PCS_OR_TAGS;
  param->Mode = CST_MODE_MATRIX;
  return CIL_OK;
}

}  // namespace

LONG cil_Create_CST_Param_Prof(CST_Param* param, const char* path) {
  if (!param) return CIL_ERR_PARAM;
  param->Mode = CST_MODE_UNUSABLE;
  param->NearWhiteFlag = 0;
  param->Dlut = nullptr;
  if (!path) return CIL_ERR_OPEN;
  HANDLE fd = openProfile(path);
  if (fd == INVALID_HANDLE_VALUE) return CIL_ERR_OPEN;
  LONG r = loadProfile(fd, param);
  if (!CloseHandle(fd) && r == CIL_OK) r = CIL_ERR_CLOSE;
  if (r != CIL_OK) {
    cil_MFree(param->Dlut);
    param->Dlut = nullptr;
    param->Mode = CST_MODE_UNUSABLE;
  }
  return r;
}

LONG cil_Check_ICC_Prof(const char* path) {
  if (!path) return CIL_ERR_PARAM;
  HANDLE fd = openProfile(path);
  if (fd == INVALID_HANDLE_VALUE) return CIL_ERR_OPEN;
  BYTE head[kHeaderAndCount];
  LONG r = huge_read(fd, head, sizeof head) == sizeof head ? checkHeader(head, false) : CIL_ERR_READ;
  if (!CloseHandle(fd) && r == CIL_OK) r = CIL_ERR_CLOSE;
  return r;
}
