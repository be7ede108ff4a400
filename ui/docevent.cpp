// Document events: the per-printer-handle records and the event handlers.
#include "docevent.h"

#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "cddd/cddd.h"
#include "defaults/cdm_defaults.h"
#include "docmon/docmon.h"
#include "docstamp.h"
#include "forms/forms.h"
#include "margins/ppmgn.h"
#include "merge/cdm_merge.h"
#include "nondev/nondev.h"
#include "plat/dialog.h"
#include "plat/module.h"
#include "plat/registry.h"
#include "plat/resource.h"
#include "plat/spooler.h"
#include "plat/system.h"
#include "plat/text.h"
#include "regfile/regfile.h"
#include "settings/ddm_access.h"
#include "settings/setting_ids.h"
#include "startup/startup.h"
#include "tallisk.h"
#include "upgrade/printer_block.h"
#include "upgrade/upgrade.h"
#include "util/ordered_sprintf.h"
#include "util/qmlib.h"
#include "util/spooler_info.h"

namespace {

// Settings read here by number (their roles: docevent.h).
constexpr WORD kFaxOneJob = 379, kFaxRecipients = 380, kUserMarginsFirst = 463;
constexpr WORD kHfUser = 1296, kHfOwner = 1297, kHfDocument = 1298, kHfPage = 1299, kHfDate = 1300,
               kHfTime = 1301;
constexpr WORD kMonitorHeader = 1333, kFaxArgumentBase = 1799;
constexpr WORD kOwnerText = 5121, kOwnerText1 = 5150, kOwnerKind1 = 5178;
constexpr WORD kItemMachineKeyBase = 33;

// Resource strings.
constexpr UINT kIdsEmfWarning = 3, kIdsWarningTitle = 6, kIdsSecureNoUser = 9328;
constexpr UINT kIdsTime = 5178, kIdsDateMdy = 5179, kIdsDateDmy = 5180, kIdsDateYmd = 5181;

// Stands in for each of the four sides until real margins are found, so a caller that ignores a
// failed lookup still has usable numbers.
constexpr WORD kMarginDefault = 46;
// Sent at STARTPAGE in place of a paper number when the form has no device paper or its margins
// cannot be read.
constexpr WORD kPaperNone = 256;

// The list and its lock. The lock is never made or destroyed with the
// records (a device context may be made or deleted on any thread at any
// time): it is constant-initialised and lives as long as the DLL.
constinit std::mutex g_listLock;
std::mutex& listLock() { return g_listLock; }
DocEventData* g_list = nullptr;

// The fax-argument record (process-wide): cleared at every STARTDOC.
FaxArgumentFile g_faxArguments{};

// True only for the exact value 1; an unreadable setting reads as 0 and so counts as off.
bool on(DocEventData* d, WORD id) { return docEvent_Value(d, id, DDMT_BOOL) == 1; }

// Never null: a setting without a string gives an empty text, so callers may test the first
// character directly.
LPCWSTR text(LPVOID devmode, LPVOID printerData, WORD id) {
  auto t = (LPCWSTR)ctl_GetDDMValue(devmode, printerData, id, DDMT_STRING);
  return t ? t : u"";
}

// Copies at most room - 1 characters and terminates the result even for a null source; with room
// 33, 32 characters survive. The room must be at least 1, because the terminator is written
// unconditionally.
void copyText(WCHAR* to, size_t room, LPCWSTR from) {
  size_t i = 0;
  for (; from && from[i] && i + 1 < room; ++i) to[i] = from[i];
  to[i] = 0;
}

// The length of a text in the ANSI code page, or -1 when it cannot be
// converted.
int ansiLength(LPCWSTR s) {
  if (!s || !s[0]) return 0;
  // With length -1 the count includes the terminator, hence the n - 1 below; 0 from the call means
  // failure and becomes -1.
  const int n = WideCharToMultiByte(CP_ACP, 0, s, -1, nullptr, 0, nullptr, nullptr);
  return n > 0 ? n - 1 : -1;
}

// A name into its header/footer field when it fits `limit` bytes of ANSI
// text; else the field stays empty.
void nameField(WCHAR* to, size_t room, LPCWSTR name, int limit) {
  to[0] = 0;
  // The limit counts ANSI bytes while the room counts characters, so double-byte names reach it
  // sooner. With limit 31, a name of 16 double-byte characters needs 32 bytes and is left out
  // whole rather than cut.
  const int n = ansiLength(name);
  if (n < 0 || n > limit) return;
  copyText(to, room, name);
}

// At most 511 characters; a string that cannot be loaded gives an empty text, which the date and
// time code treats as an error.
std::u16string loadString(UINT id) {
  WCHAR buf[512];
  const int n = LoadStringW(resource_get_hInstance(), id, buf, 512);
  return n > 0 ? std::u16string(buf, (size_t)n) : std::u16string();
}

void deleteFaxArgumentFile(DocEventData* d) {
  // An empty path means that no file is owed a deletion, so this may run again at ENDDOC, at a
  // reset and at release without harm.
  if (!d->faxArgumentFile[0]) return;
  DeleteFileW(d->faxArgumentFile);
  d->faxArgumentFile[0] = 0;
}

// The non-device data of one source into the DEVMODE: a record with the
// job's fax list, or one without any.
bool loadNonDev(DocEventData* d, LPCWSTR file, INT place) {
  BYTE* block = d->devmode + YNLDEVMODE_NONDEV_OFFSET;
  BYTE* list = nullptr;
  // The form with a fax list is tried first. On success the record takes ownership of the list and
  // frees the one it held; the recipient count at byte 16 gives the size kept beside it. Only when
  // that fails is the same source read again without a list.
  if (nonDev_LoadNonDevDat(d->hPrinter, file, place, &list, block)) {
    WORD count = 0;
    std::memcpy(&count, list + 16, sizeof count);
    if (d->faxAddress) GlobalFree(d->faxAddress);
    d->faxAddress = list;
    d->faxAddressSize = FaxAddressSize(count);
    return true;
  }
  return nonDev_LoadNonDevDat(d->hPrinter, file, place, nullptr, block) != 0;
}

bool printerHoldsDevmode(HANDLE hPrinter) {
  auto* info = (PRINTER_INFO_2W*)MyGetPrinter(hPrinter, 2);
  // A failed printer query also counts as holding none, which lets __modifyDevmode try the model's
  // defaults.
  const bool holds = info && info->pDevMode;
  if (info) GlobalFree(info);
  return holds;
}

// The NT 4.0 build has no administrator's margin set and no setting that
// chooses it: the user's margins always come first there.
bool nt4Build() { return startup_GetBuild() == STARTUP_BUILD_NT4; }

BOOL userMarginsFirst(LPVOID devmode, LPVOID printerData) {
  if (nt4Build()) return TRUE;
  return ctl_GetDDMValue(devmode, printerData, kUserMarginsFirst, DDMT_BYTE) != 0;
}

}  // namespace

// ---- helpers -----------------------------------------------------------------------------

INT docEvent_Escape(HDC hdc, ULONG escape, const void* in, DWORD inSize, void* out, DWORD outSize) {
  // Reorders the arguments for ExtEscape, which wants each size before its buffer. Callers treat
  // any result of 0 or less as failure.
  return ExtEscape(hdc, (int)escape, (int)inSize, (LPCSTR)in, (int)outSize, (LPSTR)out);
}

DWORD_PTR docEvent_Value(DocEventData* data, WORD id, WORD type) {
  // Whatever width the setting is presented in: a flag may read as a byte.
  WORD got = 0;
  DWORD size = 0;
  DWORD_PTR value = 0;
  if (ddm_GetValue(id, data->devmode, data->printerData, &got, &size, &value) != DDM_OK) return 0;
  // Strings and LOGFONT values are handed back only when the caller asked for exactly that type.
  // Otherwise the result is 0, so a pointer is never mistaken for a number, nor a number for a
  // pointer.
  if (type == DDMT_STRING || got == DDMT_STRING || got == DDMT_LOGFONT) return type == got ? value : 0;
  // Keeps only the bytes the setting really has: size 1 masks with 0xFF, size 2 with 0xFFFF. A
  // full-width value skips the mask, since a shift by the whole width is undefined.
  if (size < sizeof value) value &= ((DWORD_PTR)1 << (8 * size)) - 1;
  return value;
}

BOOL docEvent_IsFaxJob(DocEventData* data) {
  // Both must agree: the flag the driver reported at STARTDOC and job type 5 in the settings. A
  // null record is no fax job.
  return data && data->faxFlag && docEvent_Value(data, DDMID_JOB_TYPE, DDMT_WORD) == 5;
}

// ---- the record list ---------------------------------------------------------------------

void __InitialDocEventData(DocEventData* data, HANDLE hPrinter) {
  std::memset((void*)data, 0, sizeof *data);
  data->hPrinter = hPrinter;
  // The DLL stays loaded while any of its device contexts exists.
  WCHAR self[MAX_PATH];
  const HMODULE own = (HMODULE)driver_get_hInstance();
  const DWORD n = own ? GetModuleFileNameW(own, self, MAX_PATH) : 0;
  // Loading the DLL by its own path adds a reference, which __DeleteDocEventData gives back. A
  // length of MAX_PATH means the path was cut, so no reference is taken and module stays null.
  if (n && n < MAX_PATH) data->module = LoadLibraryW(self);
}

void __ReleaseDocEventData(DocEventData* data) {
  // Frees what one document gathered and clears each pointer, so a second call finds nothing to
  // free. The handle, the list link and the module reference are left for the caller.
  if (data->jclHeader) GlobalFree(data->jclHeader);
  data->jclHeader = nullptr;
  data->jclHeaderSize = 0;
  if (data->monitorJobs) {
    // The id array is an allocation of its own and must go before the list that points to it.
    GlobalFree(data->monitorJobs->ids);
    GlobalFree(data->monitorJobs);
  }
  data->monitorJobs = nullptr;
  if (data->faxAddress) GlobalFree(data->faxAddress);
  data->faxAddress = nullptr;
  data->faxAddressSize = 0;
  deleteFaxArgumentFile(data);
}

void __ResetDocEventData(DocEventData* data) {
  __ReleaseDocEventData(data);
  // These three belong to the record's place in the list and not to a document, so they are
  // carried across the wipe. Losing next would cut off every record behind this one, and losing
  // module would leak the DLL reference.
  const HANDLE printer = data->hPrinter;
  DocEventData* next = data->next;
  const HMODULE module = data->module;
  std::memset((void*)data, 0, sizeof *data);
  data->hPrinter = printer;
  data->next = next;
  data->module = module;
}

DocEventData* __CreateDocEventData(HANDLE hPrinter) {
  auto* d = (DocEventData*)GlobalAlloc(GPTR, sizeof(DocEventData));
  if (!d) return nullptr;
  __InitialDocEventData(d, hPrinter);
  std::lock_guard lk(listLock());
  // New records go to the front, so if a handle has two, lookup and deletion both meet the newer
  // one first.
  d->next = g_list;
  g_list = d;
  return d;
}

DocEventData* __GetDocEventData(HANDLE hPrinter) {
  // The lock covers the walk along the links only; the record itself is returned unlocked and
  // lives until __DeleteDocEventData frees it.
  std::lock_guard lk(listLock());
  for (DocEventData* d = g_list; d; d = d->next)
    if (d->hPrinter == hPrinter) return d;
  return nullptr;
}

void __DeleteDocEventData(HANDLE hPrinter) {
  DocEventData* found = nullptr;
  {
    std::lock_guard lk(listLock());
    // Walks the links rather than the records, so the head and a middle record are unlinked by the
    // same assignment. Only the first match is taken out.
    for (DocEventData** at = &g_list; *at; at = &(*at)->next) {
      if ((*at)->hPrinter == hPrinter) {
        found = *at;
        *at = found->next;
        break;
      }
    }
  }
  if (!found) return;
  // Done after the lock is dropped: the record can no longer be found through the list, and
  // deleting its file or releasing the module need not hold up other threads.
  __ReleaseDocEventData(found);
  if (found->module) FreeLibrary(found->module);
  GlobalFree(found);
}

// ---- CREATEDCPRE and RESETDCPRE ------------------------------------------------------------

INT __modifyDevmode(HANDLE hPrinter, LPVOID devmode, LPVOID printerData, const void* appDevmode,
                    LPCWSTR deviceName) {
  CdddHandle* cddd = cddd_Open(hPrinter);
  if (!cddd) return -1;
  INT result = -1;
  DWORD room = YNLDEVMODE_SIZE;
  INT converted = 0;
  // The returned environment serves only as the sign of success and is freed at once; the later
  // steps work on the caller's devmode.
  LPVOID env = wNTc_MakeEnvironment(hPrinter, cddd, devmode, &room, &converted);
  if (env) GlobalFree(env);
  // A printer that holds no DEVMODE of its own (one installed without the
  // driver's defaults) prints with the model's defaults.
  bool made = env != nullptr;
  if (!made && !printerHoldsDevmode(hPrinter))
    made = cdm_SetDefaultDevmode(cddd, devmode, printerData, deviceName ? deviceName : u"") == 1;
  if (made) {
    // The printer data must be filled before the merge, which takes it as input.
    if (pd_GetPrinterData(hPrinter, printerData, cddd)) {
      bool merged = true;
      if (appDevmode) {
        // The application's DEVMODE is read within its own sizes only: its
        // public part and its private part, each into its place of a whole
        // record.
        DEVMODEW head;
        // Only the fields in front of dmFields are copied, enough to learn dmSize and
        // dmDriverExtra, because the application's structure may be shorter than a full DEVMODEW.
        // The rest of head is not set and must not be read.
        std::memcpy(&head, appDevmode, offsetof(DEVMODEW, dmFields));
        std::vector<BYTE> source(YNLDEVMODE_SIZE, 0);
        const DWORD pub = head.dmSize < YNLDEVMODE_PUBLIC_SIZE ? head.dmSize : YNLDEVMODE_PUBLIC_SIZE;
        const DWORD priv =
            head.dmDriverExtra < YNLDEVMODE_PRIVATE_SIZE ? head.dmDriverExtra : YNLDEVMODE_PRIVATE_SIZE;
        std::memcpy(source.data(), appDevmode, pub);
        // The private part is found at the application's own dmSize but stored at this driver's
        // public size, so a shorter or longer public part does not shift it. Whatever the
        // application did not supply stays zero.
        std::memcpy(source.data() + YNLDEVMODE_PUBLIC_SIZE, (const BYTE*)appDevmode + head.dmSize, priv);
        merged = cdm_ModifyDevmode(cddd, devmode, source.data(), printerData, hPrinter, 2) == 1;
      }
      // Runs on the merged settings, so it comes last; any result other than 1 makes the whole
      // call fail.
      if (merged && qmLib_OptimizeResolution(devmode) == 1) result = 1;
    }
  }
  cddd_Close(cddd);
  return result;
}

INT __getAppMarginByPaperID(HANDLE hPrinter, WORD paperId, BOOL userFirst, WORD margins[4]) {
  // Filled before anything can fail: __addAppMarginInfo ignores the result and relies on these
  // values after a -1.
  for (int i = 0; i < 4; ++i) margins[i] = kMarginDefault;
  LONG stored[4] = {};
  bool found = false;
  // The NT 4.0 build: two tiers, the user's first; without the device data
  // nothing is known.
  const bool twoTiers = nt4Build();
  if (twoTiers) userFirst = TRUE;
  // Margins are looked for in up to three places, and the first hit wins: the user's set for this
  // model and paper, the printer's default set, then the general default. With userFirst false the
  // user's set is not consulted at all.
  if (userFirst) {
    CdddHandle* cddd = cddd_Open(hPrinter);
    if (!cddd && twoTiers) return -1;
    if (cddd) {
      LPWSTR base = nullptr;
      if (ddd_GetPrinterInfo_orderedString(cddd->pPrimary, kItemMachineKeyBase, 0, &base) == DDD_SUCCESS &&
          base)
        found = PpMgn_GetMargin(hPrinter, base, paperId, stored) == PPMGN_OK;
      if (base) GlobalFree(base);
      cddd_Close(cddd);
    }
  }
  // Also reached when the user's set was searched but holds nothing for this paper.
  if (!found) {
    if (PpMgnDefaultSetting* set = PpMgn_DefaultSetting_Init(hPrinter)) {
      found = PpMgn_DefaultSetting_GetMargin(hPrinter, set, paperId, stored) == PPMGN_OK;
      PpMgn_DefaultSetting_End(set);
    }
  }
  if (!found) found = PpMgn_GetDefaultMargin(stored) == PPMGN_OK;
  if (!found) return -1;
  // The stored order is third, fourth, first, second of the record.
  const int order[4] = {2, 3, 0, 1};
  for (int i = 0; i < 4; ++i) {
    const LONG v = stored[order[i]];
    // Clamped before narrowing to 16 bits: -5 becomes 0 and 70000 becomes 65535 instead of
    // wrapping to 4464.
    margins[i] = (WORD)(v < 0 ? 0 : v > 0xFFFF ? 0xFFFF : v);
  }
  return 1;
}

INT __addAppMarginInfo(HANDLE hPrinter, LPVOID devmode, LPVOID printerData, LPVOID* handed) {
  *handed = nullptr;
  WORD type = 0;
  DWORD size = 0;
  DWORD_PTR mode = 0;
  // When the setting cannot be read the call still succeeds, with a null DEVMODE handed back;
  // callers must expect result 1 together with a null pointer.
  if (ddm_GetValue(DDMID_DOC_MARGINS, devmode, printerData, &type, &size, &mode) != 0) return 1;
  // Only the low word of the value decides. Zero means that a plain copy of the device DEVMODE is
  // handed out, with no margin record behind it.
  if ((mode & 0xFFFF) == 0) {
    auto* copy = (BYTE*)GlobalAlloc(GPTR, YNLDEVMODE_DEVICE_SIZE);
    if (!copy) return -1;
    std::memcpy(copy, devmode, YNLDEVMODE_DEVICE_SIZE);
    *handed = copy;
    return 1;
  }
  const WORD paper = (WORD)ctl_GetDDMValue(devmode, printerData, DDMID_PAPER_SIZE, DDMT_SHORT);
  WORD devicePaper = 0;
  // A form without a device paper has no margins to look up, so nothing is handed back and the
  // event still succeeds.
  if (form_GetPaperIDByFormID(hPrinter, paper, &devicePaper) != 1) return 1;
  WORD m[4];
  __getAppMarginByPaperID(hPrinter, devicePaper, userMarginsFirst(devmode, printerData), m);
  auto* copy = (BYTE*)GlobalAlloc(GPTR, YNLDEVMODE_DEVICE_SIZE + sizeof(AppMarginInfo));
  if (!copy) return -1;
  std::memcpy(copy, devmode, YNLDEVMODE_DEVICE_SIZE);
  auto* dm = (DEVMODEW*)copy;
  // The margin record sits directly behind the device DEVMODE. Its size is added to dmDriverExtra
  // so that whoever copies the DEVMODE by its declared sizes takes the record along.
  dm->dmDriverExtra = (WORD)(dm->dmDriverExtra + sizeof(AppMarginInfo));
  const AppMarginInfo info{paper, m[0], m[1], m[2], m[3]};
  std::memcpy(copy + YNLDEVMODE_DEVICE_SIZE, &info, sizeof info);
  *handed = copy;
  return 1;
}

void __delAppMarginInfo(LPVOID handed) {
  // Releases the copy made by __addAppMarginInfo; the POST event passes it in, and so does a
  // failed CREATEDCPRE.
  if (handed) GlobalFree(handed);
}

INT __commonCreateAndResetDCPre(HANDLE hPrinter, DOCEVENT_CREATEDCPRE* in, PVOID* out, BOOL create) {
  if (!in || !out) return -1;
  *out = nullptr;
  std::vector<BYTE> devmode(YNLDEVMODE_SIZE, 0), printerData(PD_BLOCK_SIZE, 0);
  if (__modifyDevmode(hPrinter, devmode.data(), printerData.data(), in->pdm, in->pszDevice) != 1) return -1;
  LPVOID handed = nullptr;
  if (__addAppMarginInfo(hPrinter, devmode.data(), printerData.data(), &handed) != 1) return -1;
  // Only a new device context gets a record; a reset keeps the one its creation made. If that
  // fails the copy is freed here, because the caller receives a null pointer and could not do it.
  if (create && !__CreateDocEventData(hPrinter)) {
    __delAppMarginInfo(handed);
    return -1;
  }
  *out = handed;
  return 1;
}

// ---- STARTDOC ------------------------------------------------------------------------------

INT __GetUserName(LPWSTR name, DWORD chars) {
  if (!name || chars < 2) return 0;
  name[0] = 0;
  // GetUserNameW takes the buffer size in characters, terminator included.
  DWORD n = chars;
  const BOOL got = GetUserNameW(name, &n);
  // A job running under the SYSTEM account says nothing about the person printing, so Winlogon's
  // default user name is taken instead, as it is when the call fails.
  if (!got || lstrcmpW(name, u"SYSTEM") == 0) {
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\Winlogon", 0,
                      KEY_READ, &key) != ERROR_SUCCESS)
      return 0;
    WCHAR value[513] = {};
    // 1024 bytes are 512 characters, one less than the buffer holds. The last element therefore
    // stays free for a terminator, which a registry string need not carry.
    DWORD type = 0, size = 1024;
    const LONG r = RegQueryValueExW(key, u"DefaultUserName", nullptr, &type, (LPBYTE)value, &size);
    RegCloseKey(key);
    if (r != ERROR_SUCCESS || type != REG_SZ) return 0;
    value[512] = 0;
    copyText(name, chars, value);
  }
  // An empty name counts as blank too, since the loop then never runs.
  bool blank = true;
  for (const WCHAR* p = name; *p; ++p)
    if (*p != u' ') blank = false;
  if (blank) copyText(name, chars, u"UnknownUser");
  return 1;
}

INT __HeaderFooterStartDocProc(DocEventData* d, LPCWSTR userName) {
  HeaderFooterInfo& h = d->headerFooter;
  std::memset(&h, 0, sizeof h);
  for (SHORT& p : h.placement) p = -1;
  bool any = false;
  // The item counts as switched on even when nameField leaves the text empty for being too long.
  if (on(d, kHfUser)) {
    nameField(h.userName, 64, userName, 63);
    any = true;
  }
  if (on(d, kHfOwner)) {
    // The login name is the starting point and stays in force for account modes other than 0 and
    // 1. In those two modes the account field wins when its switch is 1; otherwise a non-zero name
    // type selects the mode's own text.
    LPCWSTR owner = userName;
    const DWORD_PTR kind = docEvent_Value(d, DDMID_ACCOUNT_MODE, DDMT_BYTE);
    LPVOID dm = d->devmode, pd = d->printerData;
    if (kind == 0) {
      if (docEvent_Value(d, DDMID_ACCOUNT_ASK, DDMT_BYTE) == 1)
        owner = text(dm, pd, DDMID_ACCOUNT_FIELD_2);
      else if (docEvent_Value(d, DDMID_USER_NAME_TYPE, DDMT_WORD) != 0)
        owner = text(dm, pd, kOwnerText);
    } else if (kind == 1) {
      if (docEvent_Value(d, DDMID_ACCOUNT_SET, DDMT_BYTE) == 1)
        owner = text(dm, pd, DDMID_ACCOUNT_FIELD_2);
      else if (docEvent_Value(d, kOwnerKind1, DDMT_WORD) != 0)
        owner = text(dm, pd, kOwnerText1);
    }
    // Replaces only an empty name. An owner longer than 31 bytes is not replaced and leaves the
    // field empty.
    if (!owner || !owner[0]) owner = u"UnknownUser";
    nameField(h.ownerName, 32, owner, 31);
    any = true;
  }
  if (on(d, kHfDocument)) {
    copyText(h.documentName, 261, d->docName);
    any = true;
  }
  if (on(d, kHfPage)) any = true;
  const bool date = on(d, kHfDate), time = on(d, kHfTime);
  if (date || time) {
    any = true;
    SYSTEMTIME now{};
    GetLocalTime(&now);
    // Two digits with a leading zero: 7 gives 07 and 12 gives 12.
    auto two = [](int v) {
      std::u16string s;
      s += (char16_t)(u'0' + (v / 10) % 10);
      s += (char16_t)(u'0' + v % 10);
      return s;
    };
    if (date) {
      WCHAR order[8] = {};
      // Year-month-day applies when the locale cannot be read or its answer is not a single digit
      // from 0 to 2. The digit indexes ids directly, so anything else must be kept out.
      int idate = 2;
      if (GetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_IDATE, order, 8) > 0 && order[0] >= u'0' &&
          order[0] <= u'2' && order[1] == 0)
        idate = order[0] - u'0';
      const UINT ids[3] = {kIdsDateMdy, kIdsDateDmy, kIdsDateYmd};
      const std::u16string format = loadString(ids[idate]);
      if (format.empty()) return -1;
      std::u16string year;
      // Takes digits from the right and puts each in front: 2024 yields 4, 24, 024, 2024. The
      // empty test makes a year of 0 come out as one digit.
      for (int y = now.wYear; y > 0 || year.empty(); y /= 10)
        year.insert(year.begin(), (char16_t)(u'0' + y % 10));
      // The arguments are passed as year, month, day for all three formats, so the order shown has
      // to come from the resource string. Room 11 holds ten characters and the terminator, as in
      // 2024/01/05.
      OrderedSprintf(h.date, 11, (LPCWSTR)format.c_str(), year.c_str(), two(now.wMonth).c_str(),
                     two(now.wDay).c_str());
    }
    if (time) {
      const std::u16string format = loadString(kIdsTime);
      if (format.empty()) return -1;
      OrderedSprintf(h.time, 6, (LPCWSTR)format.c_str(), two(now.wHour).c_str(), two(now.wMinute).c_str());
    }
  }
  h.on = any ? 1 : 0;
  return 1;
}

INT ConfidentialUserSetting(DocEventData* d, HDC hdc) {
  // Reads the DEVMODE back from the device context, replacing the record's copy before the job
  // type and user are tested.
  if (docEvent_Escape(hdc, ESC_GETDEVMODE, nullptr, 0, d->devmode, YNLDEVMODE_SIZE) <= 0) return -1;
  const DWORD_PTR mode = docEvent_Value(d, DDMID_JOB_TYPE, DDMT_WORD);
  // Only job types 1 and 2 need a user name. If it is empty, a message is shown and the -1 makes
  // STARTDOC fail.
  if (mode != 1 && mode != 2) return 1;
  LPCWSTR user = text(d->devmode, d->printerData, DDMID_SECURE_USER);
  if (user[0]) return 1;
  const std::u16string message = loadString(kIdsSecureNoUser), title = loadString(kIdsWarningTitle);
  MessageBoxW(nullptr, (LPCWSTR)message.c_str(), (LPCWSTR)title.c_str(),
              MB_OK | MB_ICONWARNING | MB_SYSTEMMODAL);
  return -1;
}

INT __DocEventStartDoc(HANDLE hPrinter, HDC hdc, const DOCINFOW* info) {
  if (!hdc) return -1;
  DocEventData* d = __GetDocEventData(hPrinter);
  if (!d) return -1;
  // One device context can print several documents, so the previous one's lists, file and settings
  // are dropped first. startDoc is set after this, since the wipe would clear it.
  __ResetDocEventData(d);
  std::memset(&g_faxArguments, 0, sizeof g_faxArguments);
  d->startDoc = 1;
  if (docEvent_Escape(hdc, ESC_SETSTARTDOCFLAG, &d->startDoc, sizeof d->startDoc) <= 0) return -1;
  if (docEvent_Escape(hdc, ESC_GETDEVMODE, nullptr, 0, d->devmode, YNLDEVMODE_SIZE) <= 0) return -1;
  if (info && info->lpszDocName) copyText(d->docName, 261, info->lpszDocName);
  CdddHandle* cddd = cddd_Open(hPrinter);
  // Must be read before the first text() call below, which looks settings up in the DEVMODE and
  // the printer data together.
  const BOOL read = cddd && pd_GetPrinterData(hPrinter, d->printerData, cddd);
  if (cddd) cddd_Close(cddd);
  if (!read) return -1;
  WCHAR user[257];
  if (!__GetUserName(user, 257)) return -1;
  if (docEvent_Escape(hdc, ESC_GETPESCAPESTATUS, nullptr, 0, &d->escapeStatus, sizeof d->escapeStatus) <= 0)
    return -1;
  if (docEvent_Escape(hdc, ESC_GETISFAX, nullptr, 0, &d->faxFlag, sizeof d->faxFlag) <= 0) return -1;
  RegFile_DeleteTmpFile();
  // The non-device data: the job's file, the user's, the printer's, or the
  // defaults.
  WCHAR file[MAX_PATH] = {};
  // Copied out first, because loadNonDev writes into the same DEVMODE the name is read from.
  copyText(file, MAX_PATH, text(d->devmode, d->printerData, DDMID_FAX_DATA_FILE));
  // defaults. The NT 4.0 build keeps no user's copy.
  if (!(file[0] && loadNonDev(d, file, 0)) && (nt4Build() || !loadNonDev(d, nullptr, NONDEV_PLACE_USER)) &&
      !loadNonDev(d, nullptr, NONDEV_PLACE_PRINTER))
    nonDev_SetDefaultData(hPrinter, d->devmode + YNLDEVMODE_NONDEV_OFFSET);
  INT result = 1;
  // Hands the DEVMODE back to the driver now that its non-device block is filled; TalliskSetting
  // runs only after this has worked.
  if (docEvent_Escape(hdc, ESC_SETDEVMODE, d->devmode, YNLDEVMODE_SIZE) <= 0) result = -1;
  if (result == 1) {
    TalliskParam param{d->printerData, d->devmode, hPrinter, hdc};
    result = TalliskSetting(&param) == 1 ? 1 : -1;
  }
  // Runs even when an earlier step failed, and can only turn the result into a failure, never back
  // into success.
  if (__HeaderFooterStartDocProc(d, user) != 1) result = -1;
  // Last, so that its message box appears only for a job that has passed every other step.
  if (result == 1) result = ConfidentialUserSetting(d, hdc);
  return result;
}

// ---- STARTDOCPOST ---------------------------------------------------------------------------

INT __GetEMFSpoolStatus(HANDLE hPrinter, HDC hdc) {
  DocEventData* d = __GetDocEventData(hPrinter);
  if (!d || !d->startDoc) return -1;
  DWORD emf = 0;
  if (docEvent_Escape(hdc, ESC_QUERY_EMFSPOOL, nullptr, 0, &emf, sizeof emf) <= 0) return -1;
  d->emfSpool = emf;
  // The warning concerns only EMF-spooled jobs with this setting at 1; the rest succeed without a
  // question.
  if (!emf || docEvent_Value(d, DDMID_ESSENTIAL_ONLY, DDMT_BYTE) != 1) return 1;
  auto* printer = (PRINTER_INFO_2W*)MyGetPrinter(hPrinter, 2);
  const DWORD attributes = printer ? printer->Attributes : 0;
  if (printer) GlobalFree(printer);
  const DWORD shared = PRINTER_ATTRIBUTE_SHARED | PRINTER_ATTRIBUTE_NETWORK;
  // Both attribute bits must be set; a printer that is only shared or only a network printer
  // passes without the warning.
  if ((attributes & shared) != shared) return 1;
  const std::u16string message = loadString(kIdsEmfWarning);
  WCHAR title[33] = {};
  copyText(title, 33, text(d->devmode, d->printerData, DDMID_DEVICE_NAME));
  // Cancel fails the event and so stops the document; going on sets formFileDisable for the job.
  if (MessageBoxW(nullptr, (LPCWSTR)message.c_str(), title, MB_OKCANCEL | MB_ICONWARNING) == IDCANCEL)
    return -1;
  d->formFileDisable = 1;
  return 1;
}

INT saveZQFaxArguments(DocEventData* d) {
  // A job of another type needs no file, which counts as success.
  if (docEvent_Value(d, DDMID_JOB_TYPE, DDMT_WORD) != 5) return 1;
  // The base comes from the DEVMODE, which the application controls: only a
  // file of the driver's own name form directly inside the temporary folder
  // is written (the reader holds it to the same form).
  std::u16string path = text(d->devmode, d->printerData, kFaxArgumentBase);
  if (!docmon_IsFaxArgumentBase((LPCWSTR)path.c_str())) return 0;
  path += u".zq";
  // A stale file of that name goes first (a link itself, never its target);
  // the new one must not exist.
  DeleteFileW((LPCWSTR)path.c_str());
  // No sharing and CREATE_NEW: if the deletion above failed or the name reappeared, the call fails
  // instead of writing into an existing file.
  HANDLE file = CreateFileW((LPCWSTR)path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                            FILE_ATTRIBUTE_TEMPORARY | FILE_ATTRIBUTE_SYSTEM, nullptr);
  if (file == INVALID_HANDLE_VALUE) return 0;
  DWORD written = 0;
  const BOOL ok = WriteFile(file, &g_faxArguments, sizeof g_faxArguments, &written, nullptr);
  CloseHandle(file);
  // The path is recorded before the write is checked, so that a partly written file can be removed
  // by the same helper.
  copyText(d->faxArgumentFile, MAX_PATH, (LPCWSTR)path.c_str());
  if (!ok || written != sizeof g_faxArguments) {
    deleteFaxArgumentFile(d);
    return 0;
  }
  return 1;
}

INT __Halvicor_StartDocPost(HANDLE hPrinter, HDC) {
  DocEventData* d = __GetDocEventData(hPrinter);
  if (!d) return -1;
  // With monitoring switched off or unavailable there is nothing to register, which is a success
  // and not an error.
  if (!on(d, DDMID_DOC_MONITOR) || !on(d, DDMID_DOC_MONITOR_JOB) || !zqdm_IsValid()) return 1;
  if (!on(d, kMonitorHeader)) return 1;
  CdddHandle* cddd = cddd_Open(hPrinter);
  if (!cddd) return 1;
  const bool fax = docEvent_IsFaxJob(d);
  WORD recipients = 0;
  const bool perRecipient = docEvent_FaxPerRecipient(d, &recipients);
  // One job id per recipient when a fax is split by recipient, otherwise a single one: a split fax
  // to 3 recipients registers 3 jobs, an ordinary print 1.
  const WORD count = fax && perRecipient ? recipients : 1;
  BYTE* addresses = nullptr;
  if (fax) {
    WORD listed = 0;
    addresses = CreateFaxAddressInfoFromMem(hPrinter, 0, 0, nullptr, &listed);
  }
  INT result = -1;
  auto* list = (MonitorJobIdList*)GlobalAlloc(GPTR, sizeof(MonitorJobIdList));
  // Each id has 64 bytes. A count of 0 leaves ids null, so the registration is skipped and the
  // result stays -1.
  if (list && count) list->ids = (char(*)[64])GlobalAlloc(GPTR, (SIZE_T)count * 64);
  if (list && list->ids) {
    list->count = count;
    WCHAR user[257];
    const bool named = __GetUserName(user, 257) != 0;
    result = 1;
    // Stops at the first job that cannot be registered; the index i goes into the record to tell
    // the recipients apart.
    for (WORD i = 0; i < count && result == 1; ++i) {
      HalvicorReadyRecord record{(HINSTANCE)resource_get_hInstance(),
                                 hPrinter,
                                 cddd,
                                 d->devmode,
                                 d->printerData,
                                 d->faxFlag,
                                 named ? user : nullptr,
                                 d->docName,
                                 nullptr,
                                 nullptr,
                                 0,
                                 addresses,
                                 i};
      // Each registration reads the fax-argument file and deletes it.
      if (!saveZQFaxArguments(d)) {
        result = -1;
        break;
      }
      HANDLE job = Halvicor_Ready(&record, list->ids[i]);
      if (!job || zqdm_Go(job) != 1) result = -1;
    }
  }
  if (result == 1) {
    // On success the list passes to the record, which frees it at its next reset or release; any
    // list already there goes first. On failure it is freed below.
    if (d->monitorJobs) {
      GlobalFree(d->monitorJobs->ids);
      GlobalFree(d->monitorJobs);
    }
    d->monitorJobs = list;
  } else if (list) {
    if (list->ids) GlobalFree(list->ids);
    GlobalFree(list);
  }
  if (addresses) DeleteFaxAddressInfo(addresses);
  cddd_Close(cddd);
  return result;
}

INT __DocEventStartDocPost(HANDLE hPrinter, HDC hdc) {
  if (!hdc) return -1;
  if (__GetEMFSpoolStatus(hPrinter, hdc) != 1) return -1;
  // The result is deliberately dropped: a document that cannot be monitored is still printed. The
  // EMF check comes first because Cancel there must prevent any registration.
  __Halvicor_StartDocPost(hPrinter, hdc);
  return __PutEscapeInStartDocPost(hPrinter, hdc);
}

// ---- STARTPAGE ------------------------------------------------------------------------------

INT __DocEventStartPage(HANDLE hPrinter, HDC hdc) {
  if (!hdc) return -1;
  std::vector<BYTE> devmode(YNLDEVMODE_SIZE, 0), printerData(PD_BLOCK_SIZE, 0);
  // Without a record the printer data stays all zero, and the page is still handled.
  if (DocEventData* d = __GetDocEventData(hPrinter))
    std::memcpy(printerData.data(), d->printerData, PD_BLOCK_SIZE);
  if (docEvent_Escape(hdc, ESC_GETDEVMODE, nullptr, 0, devmode.data(), YNLDEVMODE_SIZE) <= 0) return -1;
  AppMarginInfo info{kPaperNone, kMarginDefault, kMarginDefault, kMarginDefault, kMarginDefault};
  const WORD paper = (WORD)ctl_GetDDMValue(devmode.data(), printerData.data(), DDMID_PAPER_SIZE, DDMT_SHORT);
  WORD devicePaper = 0;
  if (form_GetPaperIDByFormID(hPrinter, paper, &devicePaper) == 1) {
    WORD m[4];
    // The preset values are replaced only on result 1, so a failed lookup sends them together with
    // kPaperNone.
    if (__getAppMarginByPaperID(hPrinter, devicePaper, userMarginsFirst(devmode.data(), printerData.data()),
                                m) == 1)
      info = {paper, m[0], m[1], m[2], m[3]};
  }
  return docEvent_Escape(hdc, ESC_SETAPPMARGIN, &info, sizeof info) > 0 ? 1 : -1;
}

// ---- the export -----------------------------------------------------------------------------

int WINAPI DrvDocumentEvent(HANDLE hPrinter, HDC hdc, int iEsc, ULONG cbIn, PVOID pvIn, ULONG cbOut,
                            PVOID pvOut) {
  if (!hPrinter) return -1;
  switch (iEsc) {
    case DOCUMENTEVENT_CREATEDCPRE:
    case DOCUMENTEVENT_RESETDCPRE:
      // Both buffers are checked against their declared sizes before the casts, since the handler
      // reads a structure through one and stores a pointer through the other.
      if (cbIn < sizeof(DOCEVENT_CREATEDCPRE) || !pvIn || cbOut < sizeof(PVOID) || !pvOut) return -1;
      return __commonCreateAndResetDCPre(hPrinter, (DOCEVENT_CREATEDCPRE*)pvIn, (PVOID*)pvOut,
                                         iEsc == DOCUMENTEVENT_CREATEDCPRE);
    case DOCUMENTEVENT_CREATEDCPOST:
    case DOCUMENTEVENT_RESETDCPOST: {
      // Gets back the DEVMODE copy handed out by the PRE event and frees it. This comes before the
      // record is looked up, so the early returns below cannot leak it.
      if (cbIn >= sizeof(PVOID) && pvIn) __delAppMarginInfo(*(PVOID*)pvIn);
      if (iEsc == DOCUMENTEVENT_CREATEDCPOST) return 1;
      DocEventData* d = __GetDocEventData(hPrinter);
      // A reset between documents has no running job to inform; only after STARTDOC are the
      // escapes sent again for the new settings.
      if (!d || !d->startDoc) return 1;
      return __PutEscapeInStartDocPost(hPrinter, hdc);
    }
    case DOCUMENTEVENT_STARTDOC: {
      // The input buffer holds a pointer to the DOCINFOW, not the structure itself. Without it the
      // document simply has no name.
      const DOCINFOW* info = cbIn >= sizeof(PVOID) && pvIn ? *(const DOCINFOW**)pvIn : nullptr;
      return __DocEventStartDoc(hPrinter, hdc, info);
    }
    case DOCUMENTEVENT_STARTDOCPOST:
      return __DocEventStartDocPost(hPrinter, hdc);
    case DOCUMENTEVENT_STARTPAGE:
      return __DocEventStartPage(hPrinter, hdc);
    case DOCUMENTEVENT_ENDPAGE:
      return hdc ? stampCheckAndCall(hdc, 0) : -1;
    case DOCUMENTEVENT_ENDDOC: {
      if (!hdc) return -1;
      const INT r = stampCheckAndCall(hdc, 1);
      // The fax-argument file goes even when the stamp call failed, whose result is still what the
      // caller receives.
      if (DocEventData* d = __GetDocEventData(hPrinter)) deleteFaxArgumentFile(d);
      return r;
    }
    case DOCUMENTEVENT_DELETEDC:
      // Succeeds even if the handle has no record, as after a failed CREATEDCPRE.
      __DeleteDocEventData(hPrinter);
      return 1;
    default:
      return 0;
  }
}
