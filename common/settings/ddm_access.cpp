// Setting value access through the value-access library, and the layers
// built on it.
#include "settings/ddm_access.h"

#include <atomic>
#include <cstring>

#include "plat/module.h"
#include "plat/resource.h"
#include "settings/dma_access.h"
#include "settings/setting_ids.h"
#include "startup/startup.h"

namespace {

// Binding state, one set per DLL. The count changes only at process attach
// and detach or when a graphics device is enabled or disabled, which are
// never concurrent; the cached entry points may be looked up from any thread.
WORD g_accessCount = 0;
HMODULE g_library = nullptr;
std::atomic<PFN_dma_GetValue> g_getValue{nullptr};
std::atomic<PFN_dma_SetValue> g_setValue{nullptr};
std::atomic<bool> g_linked{false};

PFN_dma_GetValue local_GetEntry() {
  if (g_linked.load()) return &dma_GetValue;
  PFN_dma_GetValue f = g_getValue.load();
  if (!f && g_library) {
    f = reinterpret_cast<PFN_dma_GetValue>(
        reinterpret_cast<void (*)()>(GetProcAddress(g_library, "dma_GetValue")));
    g_getValue.store(f);
  }
  return f;
}

PFN_dma_SetValue local_SetEntry() {
  if (g_linked.load()) return &dma_SetValue;
  PFN_dma_SetValue f = g_setValue.load();
  if (!f && g_library) {
    f = reinterpret_cast<PFN_dma_SetValue>(
        reinterpret_cast<void (*)()>(GetProcAddress(g_library, "dma_SetValue")));
    g_setValue.store(f);
  }
  return f;
}

size_t local_wcslen(const WCHAR* s) {
  size_t n = 0;
  while (s[n]) ++n;
  return n;
}

// Byte length with terminator of a caller's text, as the accessor checks it;
// a text without a terminator in the first 32768 characters counts as too
// long for any field.
DWORD local_TextBytes(const WCHAR* text) {
  if (!text) return 0;
  constexpr DWORD kLongest = 0x8000;
  for (DWORD i = 0; i < kLongest; ++i) {
    if (text[i] == 0) return (i + 1) * (DWORD)sizeof(WCHAR);
  }
  return 0xFFFFFFFF;
}

// Bytes of the DEVMODE that reading or writing the identifier may touch
// (derived settings included); 0 when it needs no DEVMODE or is unknown, so
// that the accessor gives its own answer.
DWORD local_DevmodeBytesNeeded(WORD id) {
  const DdmGroupRow* g = nullptr;
  const DdmTableRow* r = ddm_FindRow(id, &g);
  if (!g || !r) return 0;
  switch (g->area) {
    case DDMA_PRINTERDATA:
      return 0;
    case DDMA_NONDEV:
      return YNLDEVMODE_SIZE;
    default:
      break;
  }
  if (g->rows != DevmodeTblPublic) return YNLDEVMODE_DEVICE_SIZE;
  if (id == 0x00e) return 98;  // dmPrintQuality at 90 and dmYResolution at 96
  DWORD bytes = 0;
  if (r->type == DDMT_STRING) {
    bytes = r->size;
  } else {
    dma_GetDataSize(id, r->type, &bytes);
  }
  return r->offset + bytes;
}

// Availability of a setting in the current combination.
enum class When : BYTE {
  IcmOn,           // 0x125 is 2 or 4
  ColorNot1,       // 0x10e is not 1
  ColorNot1IcmOn,  // both
  Color1,          // 0x10e is 1
  Output8,         // 0x10f is 8
};

struct AvailabilityRule {
  WORD first;
  WORD last;
  When when;
  BYTE width;  // bytes of the unavailable value; 0 stands for a null text pointer
};

constexpr AvailabilityRule kAvailability[] = {
    {0x111, 0x111, When::IcmOn, 4},          {0x112, 0x115, When::IcmOn, 2},
    {0x11a, 0x120, When::IcmOn, 2},          {0x116, 0x119, When::ColorNot1IcmOn, 2},
    {0x123, 0x123, When::ColorNot1IcmOn, 2}, {0x517, 0x518, When::IcmOn, 4},
    {0x728, 0x729, When::IcmOn, 0},          {0x188, 0x190, When::ColorNot1, 4},
    {0x525, 0x525, When::ColorNot1, 4},      {0x1c6, 0x1c6, When::Color1, 1},
    {0x51c, 0x51c, When::Color1, 4},         {0x51f, 0x51f, When::Color1, 4},
    {0x526, 0x526, When::Color1, 4},         {0x51b, 0x51b, When::Output8, 4},
};

constexpr DWORD kOverriddenPdlVersion = 0x01010802;

// A controlling setting as a number; false when it cannot be read.
bool local_ReadNumber(WORD id, LPVOID devmode, LPVOID printerData, DWORD& out) {
  WORD type = 0;
  DWORD size = 0;
  DWORD_PTR value = 0;
  if (ddm_GetValue(id, devmode, printerData, &type, &size, &value) != DDM_OK) return false;
  out = (DWORD)value;
  if (type == DDMT_SHORT) out = (DWORD)(int32_t)(int16_t)(WORD)out;
  return true;
}

// 1 available, 0 unavailable, -1 a controlling setting cannot be read.
int local_Available(When when, LPVOID devmode, LPVOID printerData) {
  DWORD v = 0;
  switch (when) {
    case When::IcmOn:
      if (!local_ReadNumber(DDMID_ICM_MODE, devmode, printerData, v)) return -1;
      return v == 2 || v == 4;
    case When::ColorNot1:
      if (!local_ReadNumber(DDMID_COLOUR_MODE, devmode, printerData, v)) return -1;
      return v != 1;
    case When::ColorNot1IcmOn:
      if (!local_ReadNumber(DDMID_COLOUR_MODE, devmode, printerData, v)) return -1;
      if (v == 1) return 0;
      if (!local_ReadNumber(DDMID_ICM_MODE, devmode, printerData, v)) return -1;
      return v == 2 || v == 4;
    case When::Color1:
      if (!local_ReadNumber(DDMID_COLOUR_MODE, devmode, printerData, v)) return -1;
      return v == 1;
    case When::Output8:
      if (!local_ReadNumber(DDMID_OUTPUT_KIND, devmode, printerData, v)) return -1;
      return v == 8;
  }
  return -1;
}

bool local_SkippedByFavorites(WORD id) {
  static constexpr WORD kSingle[] = {0x009, 0x00a, 0x00d, 0x00e, 0x011, 0x018, 0x019,
                                     0x101, 0x102, 0x104, 0x105, 0x10a, 0x15d, 0x176,
                                     0x1b7, 0x1ba, 0x1cf, 0x50f, 0x701, 0x70a, 0x70b};
  static constexpr WORD kRanges[][2] = {
      {0x001, 0x006}, {0x013, 0x016}, {0x16d, 0x174}, {0x720, 0x724}, {0x743, 0x746}};
  for (WORD s : kSingle) {
    if (id == s) return true;
  }
  for (const auto& r : kRanges) {
    if (id >= r[0] && id <= r[1]) return true;
  }
  return false;
}

// Equality of two read values of one setting. Scalars arrive zero-extended
// into equal widths, so their bits compare; texts compare by content.
bool local_SameValue(WORD type, DWORD sizeA, DWORD_PTR a, DWORD sizeB, DWORD_PTR b) {
  if (type == DDMT_STRING) {
    if (sizeA != sizeB) return false;
    return std::memcmp(reinterpret_cast<const void*>(a), reinterpret_cast<const void*>(b), sizeA) == 0;
  }
  return a == b;
}

bool local_TextEmpty(DWORD size) { return size <= sizeof(WCHAR); }

}  // namespace

BOOL ddm_AccessInit(HMODULE module) {
  if (g_accessCount++ > 0) return TRUE;
  if (!module) return FALSE;
  WCHAR directory[MAX_PATH + 1] = {};
  if (!qmlib_GetDriverDirectory(directory, sizeof directory)) return FALSE;
  WCHAR name[MAX_PATH + 1] = {};
  if (LoadStringW(module, IDS_VALUE_ACCESS_LIBRARY, name, MAX_PATH + 1) <= 0) return FALSE;
  const size_t dirLength = local_wcslen(directory);
  const size_t nameLength = local_wcslen(name);
  if (dirLength + nameLength > MAX_PATH) return FALSE;
  WCHAR path[MAX_PATH + 1] = {};
  std::memcpy(path, directory, dirLength * sizeof(WCHAR));
  std::memcpy(path + dirLength, name, nameLength * sizeof(WCHAR));
  g_library = LoadLibraryW(path);
  return g_library != nullptr;
}

void ddm_AccessEnd(void) {
  if (g_accessCount == 0) return;
  if (--g_accessCount > 0) return;
  if (g_library) {
    FreeLibrary(g_library);
    g_library = nullptr;
  }
  g_getValue.store(nullptr);
  g_setValue.store(nullptr);
}

void ddm_AccessUseLinked(BOOL linked) { g_linked.store(linked != FALSE); }

WORD ddm_GetValue(WORD id, LPVOID devmode, LPVOID printerData, WORD* type, DWORD* size, LPVOID value) {
  PFN_dma_GetValue get = local_GetEntry();
  if (!get) return DDM_E_FAIL;
  WORD area = 0;
  const WORD rc = get(id, devmode, printerData, type, size, value, &area);
  if (rc != DDM_OK) return rc;
  if (*type == DDMT_STRING || *type == DDMT_LOGFONT) {
    DWORD offset;
    std::memcpy(&offset, value, sizeof offset);
    LPBYTE base;
    switch (area) {
      case DDMA_DEVMODE:
        base = static_cast<LPBYTE>(devmode);
        break;
      case DDMA_NONDEV:
        base = static_cast<LPBYTE>(devmode) + YNLDEVMODE_NONDEV_OFFSET;
        break;
      default:
        base = static_cast<LPBYTE>(printerData);
        break;
    }
    const LPBYTE pointer = base + offset;
    std::memcpy(value, &pointer, sizeof pointer);
  }
  return DDM_OK;
}

WORD ddm_SetValue(WORD id, LPVOID devmode, LPVOID printerData, WORD type, DWORD size, LPCVOID value) {
  PFN_dma_SetValue set = local_SetEntry();
  if (!set) return DDM_E_FAIL;
  return set(id, devmode, printerData, type, size, value);
}

WORD ddm_GetValueSized(WORD id, LPVOID devmode, DWORD devmodeBytes, LPVOID printerData, WORD* type,
                       DWORD* size, LPVOID value) {
  if (devmode && devmodeBytes < local_DevmodeBytesNeeded(id)) return DDM_E_FAIL;
  return ddm_GetValue(id, devmode, printerData, type, size, value);
}

WORD ddm_SetValueSized(WORD id, LPVOID devmode, DWORD devmodeBytes, LPVOID printerData, WORD type, DWORD size,
                       LPCVOID value) {
  if (devmode && devmodeBytes < local_DevmodeBytesNeeded(id)) return DDM_E_FAIL;
  return ddm_SetValue(id, devmode, printerData, type, size, value);
}

WORD CoreDDM_GetValue(WORD id, LPVOID devmode, LPVOID printerData, WORD* type, DWORD* size, LPVOID value) {
  if (!type || !size || !value) return COREDDM_ERROR;
  if (ddm_GetValue(id, devmode, printerData, type, size, value) != DDM_OK) return COREDDM_ERROR;

  // Two settings have a valid-value rule instead of an availability rule; a
  // failing read of their controlling setting leaves the value as read.
  DWORD control = 0;
  if (id == DDMID_FONT_THRESHOLD) {
    if (local_ReadNumber(DDMID_PRINT_QUALITY, devmode, printerData, control) && (int32_t)control != 600) {
      const DWORD zero = 0;
      std::memcpy(value, &zero, sizeof zero);
    }
    return COREDDM_OK;
  }
  if (id == DDMID_PDL_VERSION) {
    if (local_ReadNumber(DDMID_ESSENTIAL_ONLY, devmode, printerData, control) && control == 1) {
      std::memcpy(value, &kOverriddenPdlVersion, sizeof kOverriddenPdlVersion);
    }
    return COREDDM_OK;
  }

  for (const AvailabilityRule& rule : kAvailability) {
    if (id < rule.first || id > rule.last) continue;
    const int available = local_Available(rule.when, devmode, printerData);
    if (available < 0) return COREDDM_ERROR;
    if (available == 0) {
      if (rule.width == 0) {
        const void* none = nullptr;
        std::memcpy(value, &none, sizeof none);
      } else {
        const DWORD zero = 0;
        std::memcpy(value, &zero, rule.width);
      }
    }
    break;
  }
  return COREDDM_OK;
}

DWORD_PTR CoreDDM_GetValueEx(LPVOID devmode, LPVOID printerData, WORD id, WORD /*expectedType*/) {
  WORD type = 0;
  DWORD size = 0;
  DWORD_PTR value = 0;
  if (CoreDDM_GetValue(id, devmode, printerData, &type, &size, &value) != COREDDM_OK) return DDM_VALUE_ERROR;
  return value;
}

WORD CoreDDM_SetValue(LPVOID devmode, LPVOID printerData, WORD id, WORD type, LPCVOID value) {
  DWORD size = 0;
  DWORD widened = 0;
  switch (type) {
    case DDMT_BOOL:
      // Callers hand a Boolean over as 16 bits; it is stored and checked as 32.
      if (value) {
        WORD w;
        std::memcpy(&w, value, sizeof w);
        widened = w;
        value = &widened;
      }
      size = 4;
      break;
    case DDMT_STRING:
      if (value) {
        const WCHAR* text;
        std::memcpy(&text, value, sizeof text);
        size = local_TextBytes(text);
      }
      break;
    case DDMT_LOGFONT:
      size = DDM_LOGFONT_SIZE;
      break;
    default:
      size = ddm_NumberWidth(type);
      break;
  }
  return ddm_SetValue(id, devmode, printerData, type, size, value);
}

DWORD_PTR ctl_GetDDMValue(LPVOID devmode, LPVOID printerData, WORD id, WORD expectedType) {
  if (!devmode) return 0;
  // Numbers of the control table's types and texts; a control never holds
  // an int-typed value.
  const DWORD expectedSize = expectedType == DDMT_INT ? 0 : ddm_NumberWidth(expectedType);
  if (!expectedSize && expectedType != DDMT_STRING) return 0;
  WORD type = 0;
  DWORD size = 0;
  DWORD_PTR value = 0;
  if (ddm_GetValue(id, devmode, printerData, &type, &size, &value) != DDM_OK) return 0;
  if (expectedType != DDMT_STRING && size != expectedSize) return 0;
  return value;
}

INT ctl_SetDDMValue(LPVOID devmode, LPVOID printerData, WORD id, WORD type, DWORD_PTR value) {
  if (!devmode) return -1;
  DWORD size = type == DDMT_INT ? 0 : ddm_NumberWidth(type);
  if (type == DDMT_STRING)
    size = local_TextBytes(reinterpret_cast<const WCHAR*>(value));
  else if (!size)
    return -1;
  return ddm_SetValue(id, devmode, printerData, type, size, &value) == DDM_OK ? 0 : -1;
}

INT ddm_CompFavoriteDevmode(LPVOID a, LPVOID b, LPVOID printerData) {
  WORD type = 0;
  DWORD sizeA = 0, sizeB = 0;
  DWORD_PTR valueA = 0, valueB = 0;
  if (ddm_GetValue(DDMID_STAMP_TEXT, a, printerData, &type, &sizeA, &valueA) != DDM_OK) return 0;
  if (ddm_GetValue(DDMID_STAMP_TEXT, b, printerData, &type, &sizeB, &valueB) != DDM_OK) return 0;
  const bool stamps = !local_TextEmpty(sizeA) || !local_TextEmpty(sizeB);

  for (WORD g = 0; aId_FuncTbl[g].rows; ++g) {
    if (aId_FuncTbl[g].area == DDMA_PRINTERDATA) continue;
    for (const DdmTableRow* row = aId_FuncTbl[g].rows; row->id; ++row) {
      const WORD id = row->id;
      if (local_SkippedByFavorites(id)) continue;
      if (!stamps && ddm_IsStampDdmId(id)) continue;
      if (row->type == DDMT_LOGFONT) continue;  // its members are compared one by one
      WORD typeA = 0, typeB = 0;
      valueA = valueB = 0;
      if (ddm_GetValue(id, a, printerData, &typeA, &sizeA, &valueA) != DDM_OK) return 0;
      if (ddm_GetValue(id, b, printerData, &typeB, &sizeB, &valueB) != DDM_OK) return 0;
      if (!local_SameValue(typeA, sizeA, valueA, sizeB, valueB)) return 0;
    }
  }
  return 1;
}

INT ddm_IsStampDdmId(WORD id) {
  return (id >= 0x129 && id <= 0x140) || (id >= 0x506 && id <= 0x508) || id == 0x740 || id == 0x741;
}
