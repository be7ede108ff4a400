// The trays step of the configuration query: what the device says each of
// its trays holds, matched to the device data's trays by the device's tray
// numbering, and turned into the tray settings' items.
#include <algorithm>
#include <cstring>

#include "dddquery/ddd_query.h"
#include "forms/forms.h"
#include "ui_condwalk.h"
#include "ui_dvq.h"
#include "ui_dvq_internal.h"
#include "ui_text.h"

INT local_GetInputTrayInfo(CdddHandle* cddd, HANDLE device, const std::vector<DvqItemInfo>& firstList,
                           INT userPaperNum, const DvqUserPaper* userPapers,
                           std::vector<DvqItemInfo>& trayList);

namespace {

constexpr DWORD kFlagsItem = 26;
constexpr DWORD kFeedAlongLength = 0x80000000u;
constexpr LONG kNearTolerance = 1000;

bool isUserDefinedPaper(WORD id) {
  for (const auto& row : ConfigUserDefSize)
    if (row.wPaperId == id) return true;
  return false;
}

// local_GetPaperInfoFromDDD
bool getPaperInfo(CdddHandle* cddd, std::vector<DvqPaperInfo>& papers) {
  WORD count = ddd_GetNumOfData(cddd->pPrimary, DDD_CAT_PAPER);
  for (WORD i = 1; i <= count; ++i) {
    DddRecordHolder record;
    if (ddd_GetDataByIndexX(FALSE, cddd->pPrimary, cddd->pCompanion, DDD_CAT_PAPER, i, &record.record) !=
        DDD_SUCCESS)
      return false;
    auto* p = (DddPaper*)record.record;
    // A paper with a size range is user-defined: the device's sizes are
    // matched against the caller's user papers instead.
    if (isUserDefinedPaper(p->hdr.wID) || p->paperLower.x != p->paperUpper.x ||
        p->paperLower.y != p->paperUpper.y)
      continue;
    papers.push_back(DvqPaperInfo{p->hdr.wID, p->paperLower.x, p->paperLower.y});
  }
  return true;
}

// local_GetPaperTypeInfoFromDDD
bool getPaperTypeInfo(CdddHandle* cddd, std::vector<DvqPaperTypeInfo>& types) {
  WORD count = ddd_GetNumOfData(cddd->pPrimary, DDD_CAT_PAPERTYPE);
  for (WORD i = 1; i <= count; ++i) {
    DddRecordHolder record;
    if (ddd_GetDataByIndexX(FALSE, cddd->pPrimary, cddd->pCompanion, DDD_CAT_PAPERTYPE, i, &record.record) !=
        DDD_SUCCESS)
      return false;
    auto* t = (DddPaperType*)record.record;
    DvqPaperTypeInfo info{};
    info.wTypeId = t->hdr.wID;
    if (t->pName) {
      size_t n = 0;
      while (t->pName[n] && n + 1 < DVQ_VALUE_CHARS) ++n;
      std::memcpy(info.szName, t->pName, n * sizeof(WCHAR));
    }
    types.push_back(info);
  }
  return true;
}

// local_GetInputBinInfoFromDDD, with each tray's index (local_GetTrayIndex).
bool getInputBinInfo(CdddHandle* cddd, const std::vector<DvqItemInfo>& firstList,
                     std::vector<DvqBinInfo>& bins) {
  WORD count = ddd_GetNumOfData(cddd->pPrimary, DDD_CAT_INTRAY);
  for (WORD i = 1; i <= count; ++i) {
    DddRecordHolder record;
    if (ddd_GetDataByIndexX(FALSE, cddd->pPrimary, cddd->pCompanion, DDD_CAT_INTRAY, i, &record.record) !=
        DDD_SUCCESS)
      return false;
    auto* t = (DddTray*)record.record;
    DvqBinInfo bin{};
    bin.wBinId = t->hdr.wID;
    bin.wMinWidth = t->lower.x;
    bin.wMinLength = t->lower.y;
    bin.wMaxWidth = t->upper.x;
    bin.wMaxLength = t->upper.y;
    bin.bHasPaperList = t->papers.wCount > 0;
    for (WORD k = 0; k < t->papers.wCount && t->papers.pEntries; ++k)
      bin.papers.push_back(t->papers.pEntries[k].wID);
    bin.wTrayIndex = local_GetTrayIndex(cddd, bin.wBinId, firstList);
    bins.push_back(std::move(bin));
  }
  return true;
}

// local_GetInputBinStatus
bool getInputBinStatus(HANDLE device, std::vector<DvqInputBinStatus>& status) {
  LONG count = 0;
  if (!local_DvqGetValue(DVQ_KIND_INTEGER, device, u"NumberOfInputTray", 0, &count)) return false;
  if (count < 0 || count > DVQ_MAX_DEVICE_TRAYS) return false;
  for (LONG i = 0; i < count; ++i) {
    DvqInputBinStatus s{};
    LONG index = 0, direction = 0;
    if (!local_DvqGetValue(DVQ_KIND_INTEGER, device, u"InputTrayIndex", (DWORD)i, &index) ||
        !local_DvqGetValue(DVQ_KIND_INTEGER, device, u"InputTrayMediaDirection", (DWORD)i, &direction) ||
        !local_DvqGetValue(DVQ_KIND_INTEGER, device, u"InputTrayMediaDimFeedDirChosen", (DWORD)i,
                           &s.lFeedDim) ||
        !local_DvqGetValue(DVQ_KIND_INTEGER, device, u"InputTrayMediaDimXFeedDirChosen", (DWORD)i,
                           &s.lXFeedDim) ||
        !local_DvqGetValue(DVQ_KIND_STRING, device, u"InputTrayMediaType", (DWORD)i, s.szMediaType))
      return false;
    s.dwTrayIndex = (DWORD)index;
    s.dwMediaDirection = (DWORD)direction;
    status.push_back(s);
  }
  return true;
}

WORD orientationOf(const DvqInputBinStatus& s, DWORD flags) {
  bool alongLength = (flags & kFeedAlongLength) != 0;
  switch (s.dwMediaDirection) {
    case 1:
      return (alongLength ? s.lFeedDim >= s.lXFeedDim : s.lXFeedDim >= s.lFeedDim) ? 2 : 1;
    case 2:
      return alongLength ? 1 : 2;
    case 3:
      return alongLength ? 2 : 1;
    default:
      return 1;
  }
}

WORD tenthsOf(LONG micrometres) { return (WORD)std::min<LONG>(micrometres / 100, 0xFFFF); }

bool within(LONG a, LONG b, LONG tolerance) { return (a > b ? a - b : b - a) <= tolerance; }

// ---- Tray-index conditions ------------------------------------------------------------

const DvqItemInfo* queriedItem(const std::vector<DvqItemInfo>& firstList, WORD setting) {
  for (const DvqItemInfo& item : firstList)
    if (item.wDdmId == setting) return &item;
  return nullptr;
}

// local_CheckOptionCondition: 1 holds, 0 not, -1 stops the search.
INT checkOptionCondition(const DddConditionItem& c, const std::vector<DvqItemInfo>& firstList) {
  const DvqItemInfo* item = queriedItem(firstList, c.item.wSettingID);  // local_GetDvqItemInfoComData
  if (!item) return -1;
  const DddDevValue& v = c.item.value;
  if (!v.dwCount || !v.pValue) return 0;
  if (v.wType != item->wType) return -1;
  return local_CheckConditionSub(c.item.bOperator, v.wType, v.pValue, *item);
}

// local_TrayIndexCheckConditionsOf: the connector walk of the device data's
// condition lists over the items the device reported.
INT conditionsHold(const DddList<DddConditionItem>& list, const std::vector<DvqItemInfo>& firstList) {
  return uiCondWalk_Holds(list.pEntries, list.wCount,
                          [&](WORD i) { return checkOptionCondition(list.pEntries[i], firstList); });
}

template <class T>
T loadAs(const void* p) {
  T v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

template <class T>
INT compareBy(BYTE kind, T a, T b) {
  switch (kind) {
    case 1:
    case 7:
    case 8:
    case 10:
    case 11:
    case 12:
      return a == b;
    case 2:
      return a != b;
    case 3:
      return a > b;
    case 4:
      return a >= b;
    case 5:
      return a < b;
    case 6:
      return a <= b;
    default:
      return -1;
  }
}

}  // namespace

// local_CompareSignedValue and local_CompareUnSignedValue are the two typed
// forms of compareBy.
INT local_CheckConditionSub(BYTE compareKind, WORD type, const void* conditionValue,
                            const DvqItemInfo& item) {
  if (!conditionValue) return 0;
  DWORD width = 0;
  switch (type) {
    case 1:
    case 4:
    case 5:
    case 10:
      width = 4;
      break;
    case 2:
    case 3:
      width = 2;
      break;
    case 8:
      width = 1;
      break;
    case 6:
      break;
    default:
      return -1;
  }
  if (type == 1 || type == 6) {
    if (compareKind != 1 && compareKind != 2) return -1;
    bool equal;
    if (type == 6) {
      if (!item.value) return -1;
      auto* a = (const WCHAR*)conditionValue;
      auto* b = (const WCHAR*)item.value;
      size_t n = 0;
      while (a[n] && a[n] == b[n]) ++n;
      equal = a[n] == b[n];
    } else {
      if (item.dwSize != width) return -1;
      equal = loadAs<DWORD>(conditionValue) == (DWORD)item.value;
    }
    return compareKind == 1 ? equal : !equal;
  }
  if (item.dwSize != width) return -1;
  switch (type) {
    case 2:
      return compareBy<INT>(compareKind, loadAs<SHORT>(conditionValue), (SHORT)item.value);
    case 4:
    case 10:
      return compareBy<INT>(compareKind, loadAs<INT>(conditionValue), (INT)item.value);
    case 3:
      return compareBy<DWORD>(compareKind, loadAs<WORD>(conditionValue), (WORD)item.value);
    case 5:
      return compareBy<DWORD>(compareKind, loadAs<DWORD>(conditionValue), (DWORD)item.value);
    default:  // 8
      return compareBy<DWORD>(compareKind, loadAs<BYTE>(conditionValue), (BYTE)item.value);
  }
}

WORD local_GetTrayIndex(CdddHandle* cddd, WORD bin, const std::vector<DvqItemInfo>& firstList) {
  if (!cddd) return 0;
  WORD count = ddd_GetNumOfData(cddd->pPrimary, DDD_CAT_TRAYINDEX);
  for (WORD i = 1; i <= count; ++i) {
    DddRecordHolder record;
    if (ddd_GetDataByIndexX(TRUE, cddd->pPrimary, cddd->pCompanion, DDD_CAT_TRAYINDEX, i, &record.record) !=
        DDD_SUCCESS)
      continue;
    auto* r = (DddTrayIndex*)record.record;
    INT holds = conditionsHold(r->conditions, firstList);
    if (holds < 0) return 0;
    if (!holds) continue;
    for (WORD k = 0; k < r->map.wCount && r->map.pEntries; ++k)
      if (r->map.pEntries[k].wTrayID == bin) return r->map.pEntries[k].wTrayIndex;
  }
  return 0;
}

WORD local_SearchPaperSizeId(LONG feedDim, LONG xFeedDim, const DvqBinInfo& bin,
                             const std::vector<DvqPaperInfo>& papers, INT userPaperNum,
                             const DvqUserPaper* userPapers, WORD* smaller, WORD* larger) {
  *smaller = *larger = 0;
  if (feedDim < 0 || xFeedDim < 0) return DVQ_PAPER_UNKNOWN;
  LONG m = std::min(feedDim, xFeedDim), big = std::max(feedDim, xFeedDim);
  *smaller = tenthsOf(m);
  *larger = tenthsOf(big);
  // local_IsInputBinPaper: the first paper of the size decides, acceptable
  // for the tray or not.
  for (LONG tolerance : {(LONG)0, kNearTolerance}) {
    for (const DvqPaperInfo& p : papers) {
      if (!within((LONG)p.wWidth * 100, m, tolerance) || !within((LONG)p.wLength * 100, big, tolerance))
        continue;
      if (bin.bHasPaperList &&
          std::find(bin.papers.begin(), bin.papers.end(), p.wPaperId) != bin.papers.end())
        return p.wPaperId;
      break;
    }
  }
  for (INT i = 0; userPapers && i < userPaperNum; ++i)
    if (within((LONG)userPapers[i].wWidth * 100, m, kNearTolerance) &&
        within((LONG)userPapers[i].wLength * 100, big, kNearTolerance))
      return userPapers[i].wPaperId;
  if (*smaller >= bin.wMinWidth && *smaller <= bin.wMaxWidth && *larger >= bin.wMinLength &&
      *larger <= bin.wMaxLength)
    return DVQ_PAPER_CUSTOM;
  return DVQ_PAPER_UNKNOWN;
}

WORD local_SearchPaperTypeId(LPCWSTR mediaType, const std::vector<DvqPaperTypeInfo>& types,
                             WCHAR userName[DVQ_VALUE_CHARS]) {
  userName[0] = 0;
  if (!mediaType) return DVQ_PAPERTYPE_NONE;
  for (const DvqPaperTypeInfo& t : types) {
    size_t n = 0;
    while (t.szName[n] && t.szName[n] == mediaType[n]) ++n;
    if (t.wTypeId >= 13 && t.wTypeId <= 17) {
      if (t.szName[n] || mediaType[n] != u'(') continue;
      INT length = 0;
      WCHAR cut[DVQ_VALUE_CHARS] = {};
      if (!uiCom_CutOutString(cut, &length, mediaType + n, u'(', u')', DVQ_VALUE_CHARS))
        return DVQ_PAPERTYPE_NONE;
      if (length > 0) std::memcpy(userName, cut, (length + 1) * sizeof(WCHAR));
      return t.wTypeId;
    }
    if (!t.szName[n] && !mediaType[n]) return t.wTypeId;
  }
  return DVQ_PAPERTYPE_NONE;
}

INT local_GetInputTrayInfo(CdddHandle* cddd, HANDLE device, const std::vector<DvqItemInfo>& firstList,
                           INT userPaperNum, const DvqUserPaper* userPapers,
                           std::vector<DvqItemInfo>& trayList) {
  std::vector<DvqPaperInfo> papers;
  std::vector<DvqPaperTypeInfo> types;
  std::vector<DvqBinInfo> bins;
  std::vector<DvqInputBinStatus> status;
  if (!getPaperInfo(cddd, papers) || !getPaperTypeInfo(cddd, types) ||
      !getInputBinInfo(cddd, firstList, bins) || !getInputBinStatus(device, status))
    return 0;
  DWORD flags = 0;
  ddd_GetPrinterInfo_orderedItem(cddd->pPrimary, kFlagsItem, 4, 0, &flags);
  trayList.assign(status.size() * DVQ_TRAY_SLOTS, DvqItemInfo{});
  for (size_t t = 0; t < status.size(); ++t) {
    // local_SearchInputBinPapers: the device-data tray of the same index
    // (local_SearchInputBinID) that has tray settings.
    const DvqInputBinStatus& s = status[t];
    const DvqBinInfo* bin = nullptr;
    WORD settings[5] = {};
    for (const DvqBinInfo& b : bins)
      if (b.wTrayIndex && b.wTrayIndex == s.dwTrayIndex && ioBinLib_GetInputBinConfig(b.wBinId, settings)) {
        bin = &b;
        break;
      }
    if (!bin) continue;
    WORD smaller = 0, larger = 0;
    WORD paper = local_SearchPaperSizeId(s.lFeedDim, s.lXFeedDim, *bin, papers, userPaperNum, userPapers,
                                         &smaller, &larger);
    WCHAR userName[DVQ_VALUE_CHARS];
    WORD type = local_SearchPaperTypeId(s.szMediaType, types, userName);
    DvqItemInfo* slot = &trayList[t * DVQ_TRAY_SLOTS];
    slot[0] = DvqItemInfo{settings[0], 3, 2, paper};
    slot[1] = DvqItemInfo{settings[3], 3, 2, smaller};
    slot[2] = DvqItemInfo{settings[4], 3, 2, larger};
    slot[3] = DvqItemInfo{settings[1], 3, 2, orientationOf(s, flags)};
    slot[4] = DvqItemInfo{settings[2], 3, 2, type};
    WORD nameSetting = 0;
    if (userName[0] && uiDvqDsp_GetPaperTypeNameFuncId(type, &nameSetting)) {
      size_t n = 0;
      while (userName[n]) ++n;
      auto* copy = (LPWSTR)GlobalAlloc(GPTR, (n + 1) * sizeof(WCHAR));
      if (!copy) {
        for (DvqItemInfo& item : trayList)
          if (item.wType == 6 && item.value) GlobalFree((HGLOBAL)item.value);
        trayList.clear();
        return 0;
      }
      std::memcpy(copy, userName, n * sizeof(WCHAR));
      slot[5] = DvqItemInfo{nameSetting, 6, (DWORD)(2 * n + 2), (DWORD_PTR)copy};
    }
  }
  return 1;
}
