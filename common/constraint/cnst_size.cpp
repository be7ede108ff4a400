// Paper and tray size tests that a constraint rule can add: whether the
// paper the settings select (a user-defined paper in particular) fits the
// size range a tray, a paper record or a size record accepts.
#include <cstring>

#include "constraint/constraint.h"
#include "constraint/constraint_internal.h"
#include "dddquery/ddd_query.h"
#include "settings/ddm_access.h"
#include "settings/setting_ids.h"
#include "util/qmlib.h"

namespace {

// Setting identifiers the size tests read.
constexpr WORD kUserPaperMarker = 267;  // setting 262 says "take setting 8"
constexpr WORD kTray389 = 389;
// Switches size kind 2 on or off: local_Check_PaperTraySize tests the tray of setting 389 only
// while this setting is non-zero.
constexpr DWORD kSetting1313 = 1313;
constexpr WORD kTray333 = 333;
// Does the same for size kind 9, which tests the tray of setting 333 only while this one is
// non-zero.
constexpr WORD kSetting332 = 332;
constexpr WORD kPaper410 = 410;
constexpr WORD kPaper411 = 411;
constexpr WORD kUserPaperId = 262;  // a tray accepting it takes user-defined papers

// One consistent reading of the settings the size tests need, filled by local_DecidePaperTray with
// any proposed value already in place. The paper and tray fields hold the resolved identifiers, so
// the tests never see the marker 267. Fields not reached before a failed read stay 0.
struct Snapshot {
  WORD paper = 0;
  WORD tray = 0;
  WORD v389 = 0;
  DWORD v1313 = 0;
  WORD v333 = 0;
  WORD v332 = 0;
  WORD v266 = 0;
  WORD v410 = 0;
  WORD v411 = 0;
};

// Both ends are inclusive. The order of the members matters, because cnstUtil_SizeCheck fills the
// record by position.
struct Range {
  WORD minW, minL, maxW, maxL;
};

// A setting's value as the proposed one when it is the checked setting and
// carries a value, else the current one.
bool readSetting(CnstSettings* s, DevmodeValue* v, WORD id, DWORD* out) {
  // The proposed value takes precedence over the stored one, so a rule is judged as if the change
  // had already been made.
  if (v && v->wID == id && v->pValue) {
    WORD t = v->wType;
    if (t == DDMT_BYTE)
      *out = *(const BYTE*)v->pValue;
    else if (t == DDMT_SHORT || t == DDMT_WORD) {
      // Copied into a WORD first so that the result is zero-extended: a DDMT_SHORT of -1 arrives
      // as 65535, not as 0xFFFFFFFF.
      WORD w;
      std::memcpy(&w, v->pValue, 2);
      *out = w;
    } else {
      std::memcpy(out, v->pValue, 4);
    }
    return true;
  }
  WORD type = 0;
  DWORD size = 0;
  DWORD_PTR buffer = 0;
  // A non-zero status is a failure, and the caller's output then keeps its previous content. On
  // success the variable itself holds the value, which is cut to 32 bits.
  if (ddm_GetValue(id, s->pDevmode, s->pPrinterData, &type, &size, &buffer)) return false;
  *out = (DWORD)buffer;
  return true;
}

bool readWord(CnstSettings* s, DevmodeValue* v, WORD id, WORD* out) {
  DWORD d = 0;
  if (!readSetting(s, v, id, &d)) return false;
  *out = (WORD)d;
  return true;
}

// Non-zero when `bit` is set in the model's capability word (printer-info
// item 26).
WORD local_CheckCapability(CdddHandle* h, DWORD bit) {
  // Without a device-data handle the capability counts as absent; local_DecidePaperTray then
  // follows tray 258 to the default source.
  if (!h || !h->pPrimary) return 0;
  return (ddd_GetPrinterInfo_orderedItem_Indirect(h->pPrimary, 26, 4, 0) & bit) ? 1 : 0;
}

// Reads a record of a category by its ID; null on failure.
void* recordById(CdddHandle* h, WORD category, WORD id) {
  void* record = nullptr;
  // The handle is used without a check, so callers test hCddd first. A record returned here
  // belongs to the caller, who must release it with ddd_Free and DDD_KIND_OWN.
  if (ddd_GetDataByIDX(TRUE, h->pPrimary, h->pCompanion, category, id, 0, &record) != DDD_SUCCESS)
    return nullptr;
  return record;
}

// 1 when a paper of width w and length l lies within the range.
WORD local_CheckTrayPaperSizeSub(WORD minW, WORD minL, WORD maxW, WORD maxL, WORD w, WORD l) {
  // The limits themselves still fit. With a range of 100 to 300 by 150 to 450, a paper of 300 by
  // 150 passes and one of 301 by 150 does not.
  return (minW <= w && w <= maxW && minL <= l && l <= maxL) ? 1 : 0;
}

// The paper as it is (the tray conditions 7 and 10), turned so that its
// length lies along the range's width (11), or either way (12).
WORD local_CheckShortLongEdge(WORD minW, WORD minL, WORD maxW, WORD maxL, WORD w, WORD l) {
  return local_CheckTrayPaperSizeSub(minW, minL, maxW, maxL, w, l);
}
WORD local_CheckSEF(WORD minW, WORD minL, WORD maxW, WORD maxL, WORD w, WORD l) {
  return local_CheckTrayPaperSizeSub(minW, minL, maxW, maxL, w, l);
}
WORD local_CheckLEF(WORD minW, WORD minL, WORD maxW, WORD maxL, WORD w, WORD l) {
  // Width and length change places here, while the range stays as it is. For a range of 100 to 300
  // by 140 to 200, a paper of 182 by 257 fails upright because 257 exceeds 200, but passes turned
  // as 257 by 182.
  return local_CheckTrayPaperSizeSub(minW, minL, maxW, maxL, l, w);
}
WORD local_CheckSEFLEF(WORD minW, WORD minL, WORD maxW, WORD maxL, WORD w, WORD l) {
  if (WORD r = local_CheckSEF(minW, minL, maxW, maxL, w, l)) return r;
  return local_CheckLEF(minW, minL, maxW, maxL, w, l);
}

using SizeTest = WORD (*)(WORD, WORD, WORD, WORD, WORD, WORD);

// 1 when the size fits the range between minimum and maximum.
WORD local_CheckTrayPaperRange(const DddPOINT* size, const DddPOINT* minimum, const DddPOINT* maximum) {
  return local_CheckTrayPaperSizeSub(minimum->x, minimum->y, maximum->x, maximum->y, size->x, size->y);
}

bool fits(const Range& r, WORD w, WORD l) {
  return local_CheckTrayPaperSizeSub(r.minW, r.minL, r.maxW, r.maxL, w, l);
}

// The range a paper record gives a user-defined paper: its lower and upper
// sizes. Non-zero when the record has both.
WORD local_GetPaperRange(CnstSettings* settings, WORD paperId, DddPOINT* minimum, DddPOINT* maximum) {
  void* rec = recordById(settings->hCddd, DDD_CAT_PAPER, paperId);
  if (!rec) return 0;
  // The two sizes are copied out before the record is freed, so no pointer obtained from it is
  // used afterwards. If either is absent, both outputs stay untouched.
  DddPOINT* lo = ddd_GetPaperLower(rec);
  DddPOINT* up = ddd_GetPaperUpper(rec);
  WORD found = 0;
  if (lo && up) {
    *minimum = *lo;
    *maximum = *up;
    found = 1;
  }
  ddd_Free(&rec, DDD_KIND_OWN);
  return found;
}

}  // namespace

// Reads all settings into the snapshot and gathers in `noted` one bit per setting that took part:
// 0x01 and 0x02 the paper, 0x04 and 0x08 the input tray, 0x10 setting 389, 0x20 the output tray,
// 0x40 setting 410, 0x80 setting 411, 0x800 setting 333. Any failed read returns 0, even for a
// setting the caller's test would not use, and leaves both outputs partly filled.
static WORD local_DecidePaperTray(CnstSettings* settings, DevmodeValue* value, Snapshot* snap, WORD* noted) {
  *noted = 0;
  *snap = {};
  if (!readWord(settings, value, DDMID_OUTPUT_PAPER, &snap->paper)) return 0;
  *noted |= 0x02;
  // The marker is replaced by the paper it refers to, and both settings are noted, since changing
  // either one can end a conflict. The paper bits are then 0x03 instead of 0x02.
  if (snap->paper == kUserPaperMarker) {
    if (!readWord(settings, value, DDMID_PAPER_SIZE, &snap->paper)) return 0;
    *noted |= 0x01;
  }
  if (!readWord(settings, value, DDMID_INPUT_TRAY, &snap->tray)) return 0;
  *noted |= 0x08;
  // Tray 258 is followed to the default source only on models without capability bit 0x10; with
  // the bit, 258 itself stays the tray to look up.
  if (!local_CheckCapability(settings->hCddd, 0x10) && snap->tray == 258) {
    if (!readWord(settings, value, DDMID_DEFAULT_SOURCE, &snap->tray)) return 0;
    *noted |= 0x04;
  }
  if (!readWord(settings, value, kTray389, &snap->v389)) return 0;
  *noted |= 0x10;
  // This switch, like setting 332 below, gets no bit in `noted`, so neither is ever reported as
  // part of a size conflict.
  if (!readSetting(settings, value, (WORD)kSetting1313, &snap->v1313)) return 0;
  if (!readWord(settings, value, kTray333, &snap->v333)) return 0;
  *noted |= 0x800;
  if (!readWord(settings, value, kSetting332, &snap->v332)) return 0;
  if (!readWord(settings, value, DDMID_OUTPUT_TRAY, &snap->v266)) return 0;
  *noted |= 0x20;
  if (!readWord(settings, value, kPaper410, &snap->v410)) return 0;
  *noted |= 0x40;
  if (!readWord(settings, value, kPaper411, &snap->v411)) return 0;
  *noted |= 0x80;
  return 1;
}

WORD cnstUtil_getUserPaperSize(CnstSettings* settings, WORD paperId, WORD* width, WORD* length) {
  if (!settings || !width || !length || !qmLib_IsUsrDefPaper(paperId)) return 0;
  DWORD slot = qmLib_GetUsrDefPapIndex(paperId);
  // Slots run from 0 to 19, and the slot is added to the first width and length identifiers. Slot
  // 3 reads DDMID_USER_PAPER_WIDTH + 3; a larger slot would read some unrelated setting.
  if (slot >= 20) return 0;
  DWORD w = 0, l = 0;
  // The null value means that the stored sizes are read, even while the caller is checking a
  // proposed value.
  if (!readSetting(settings, nullptr, (WORD)(DDMID_USER_PAPER_WIDTH + slot), &w)) return 0;
  if (!readSetting(settings, nullptr, (WORD)(DDMID_USER_PAPER_LENGTH + slot), &l)) return 0;
  *width = (WORD)w;
  *length = (WORD)l;
  return 1;
}

WORD cnstUtil_GetPaperSize(CnstSettings* settings, WORD paperId, DddPOINT* size) {
  if (!settings || !size || !settings->hCddd) return 0;
  // User-defined papers take their size from the settings, because their paper record holds a
  // range (see local_GetPaperRange) rather than one size.
  if (qmLib_IsUsrDefPaper(paperId)) return cnstUtil_getUserPaperSize(settings, paperId, &size->x, &size->y);
  void* rec = recordById(settings->hCddd, DDD_CAT_PAPER, paperId);
  if (!rec) return 0;
  DddPOINT* lower = ddd_GetPaperLower(rec);
  WORD found = 0;
  if (lower) {
    size->x = lower->x;
    size->y = lower->y;
    found = 1;
  }
  ddd_Free(&rec, DDD_KIND_OWN);
  return found;
}

WORD cnstUtil_getTrayAcceptableSize(CdddHandle* h, WORD category, WORD trayId, WORD* minW, WORD* minL,
                                    WORD* maxW, WORD* maxL) {
  if (!h || (category != DDD_CAT_INTRAY && category != DDD_CAT_OUTTRAY)) return 1;
  void* rec = recordById(h, category, trayId);
  if (!rec) return 1;
  auto* tray = (DddTray*)rec;
  bool user = false;
  // The tray's list of accepted papers decides whether a size range applies at all; an empty list
  // gives result 7.
  for (WORD i = 0; i < tray->papers.wCount; ++i) user = user || tray->papers.pEntries[i].wID == kUserPaperId;
  WORD result = 7;
  if (user) {
    DddPOINT* lo = ddd_GetTrayLowerPaper(rec);
    DddPOINT* up = ddd_GetTrayUpperPaper(rec);
    // A tray that accepts user-defined papers but lacks a limit is an error, not a tray without
    // limits. The outputs are written only for result 0.
    if (!lo || !up) {
      result = 1;
    } else {
      if (minW) *minW = lo->x;
      if (minL) *minL = lo->y;
      if (maxW) *maxW = up->x;
      if (maxL) *maxL = up->y;
      result = 0;
    }
  }
  ddd_Free(&rec, DDD_KIND_OWN);
  return result;
}

WORD cnstUtil_SizeCheck(CnstSettings* settings, DevmodeValue* value, WORD sizeID, WORD* sizeBits) {
  if (!settings || !sizeBits || !settings->hCddd || sizeID == 0) return CNST_ERROR;
  *sizeBits = 0;
  WORD bits = 0x02;
  WORD paper = 0;
  if (!readWord(settings, value, DDMID_OUTPUT_PAPER, &paper)) return CNST_ERROR;
  if (paper == kUserPaperMarker) {
    if (!readWord(settings, value, DDMID_PAPER_SIZE, &paper)) return CNST_ERROR;
    bits |= 0x01;
  }
  // Only user-defined papers can conflict here; for any other paper the condition fails and the
  // size bits stay 0.
  if (!qmLib_IsUsrDefPaper(paper)) return CNST_CMP_FAILS;
  WORD w = 0, l = 0;
  if (!cnstUtil_getUserPaperSize(settings, paper, &w, &l)) return CNST_ERROR;
  void* rec = recordById(settings->hCddd, DDD_CAT_SIZE, sizeID);
  if (!rec) return CNST_ERROR;
  auto* size = (DddSize*)rec;
  Range r{size->lower.x, size->lower.y, size->upper.x, size->upper.y};
  ddd_Free(&rec, DDD_KIND_OWN);
  // The result is turned round: a paper that fits means the conflict condition fails. Outside the
  // range it holds, with bits 0x02, or 0x03 when the paper came through the marker.
  if (fits(r, w, l)) return CNST_CMP_FAILS;
  *sizeBits = bits;
  return CNST_CMP_HOLDS;
}

// Starts with the bits of all settings involved and strikes out those found in order; whatever
// remains is the conflict. For a marker paper and a directly chosen tray the bits start as 0x1B. A
// fitting paper takes them to 0x13, 0x03 and then 0, so the condition fails.
WORD cnstUtil_TraySizeCheck(CnstSettings* settings, DevmodeValue* value, DddItem* condition, WORD* sizeBits) {
  if (!settings || !condition || !sizeBits || !settings->hCddd) return CNST_ERROR;
  *sizeBits = 0;
  Snapshot snap;
  WORD bits = 0;
  if (!local_DecidePaperTray(settings, value, &snap, &bits)) return CNST_ERROR;
  // Keeps the paper, input tray and setting 389 bits; the output tray and settings 333, 410 and
  // 411 play no part in a tray condition.
  bits &= 0x1F;
  if (!qmLib_IsUsrDefPaper(snap.paper)) return CNST_CMP_FAILS;
  WORD w = 0, l = 0;
  if (!cnstUtil_getUserPaperSize(settings, snap.paper, &w, &l)) return CNST_ERROR;

  const BYTE op = condition->bOperator;
  bool fitting = false;
  // Operator 8 concerns the tray of setting 389 alone, so the input tray is passed without a test
  // and its bits are dropped.
  if (op == 8) {
    bits &= (WORD)~0x0C;
    fitting = true;
  } else {
    Range r{};
    WORD st = cnstUtil_getTrayAcceptableSize(settings->hCddd, DDD_CAT_INTRAY, snap.tray, &r.minW, &r.minL,
                                             &r.maxW, &r.maxL);
    if (st == 1) return CNST_ERROR;
    // A tray that takes no user-defined paper (status 7) skips the test and keeps its bits, so it
    // counts as a conflict. local_Check_PaperTraySize treats the same status as no conflict.
    if (st == 0) {
      const SizeTest test = op == 11   ? local_CheckLEF
                            : op == 12 ? local_CheckSEFLEF
                            : op == 10 ? local_CheckSEF
                                       : local_CheckShortLongEdge;
      bool ok = test(r.minW, r.minL, r.maxW, r.maxL, w, l) != 0;
      if (ok) {
        bits &= (WORD)~0x0C;
        fitting = true;
      }
    }
  }
  if (op == 8) {
    Range r{};
    WORD st = cnstUtil_getTrayAcceptableSize(settings->hCddd, DDD_CAT_INTRAY, snap.v389, &r.minW, &r.minL,
                                             &r.maxW, &r.maxL);
    if (st == 1) return CNST_ERROR;
    // The paper bits go only when the tray fits as well. Otherwise 0x10 stays together with them,
    // and the caller learns both sides of the conflict.
    if (st == 0 && fits(r, w, l)) {
      bits &= (WORD)~0x10;
      if (fitting) bits &= (WORD)~0x03;
    }
  } else {
    bits &= (WORD)~0x10;
    if (fitting) bits &= (WORD)~0x03;
  }
  *sizeBits = bits;
  return bits ? CNST_CMP_HOLDS : CNST_CMP_FAILS;
}

namespace {

// Interactive checks never skip a rule and default checks skip every one; the sweep and the
// DEVMODE check each obey their own bit in the action word.
bool modeSkips(WORD mode, WORD actionWord) {
  return (mode == CNST_MODE_SWEEP && (actionWord & CNST_RULE_SKIP_SWEEP)) ||
         (mode == CNST_MODE_DEVMODE && (actionWord & CNST_RULE_SKIP_DEVMODE)) || mode == CNST_MODE_DEFAULTS;
}

}  // namespace

// Size test a rule adds through the kind in its action word: 0 no conflict or nothing to test, 1
// conflict, 2 error. Unlike the tray condition test, it also measures papers that are not
// user-defined, using the size in their paper record.
WORD local_Check_PaperTraySize(WORD mode, CnstSettings* settings, DevmodeValue* value, DddConstraint* rule,
                               ConstInfo*, void*, WORD**, WORD*, WORD* sizeBits) {
  if (!settings || !rule || !sizeBits || !settings->hCddd) return 2;
  if (modeSkips(mode, rule->wAction)) return 0;
  Snapshot snap;
  WORD noted = 0;
  const bool snapped = local_DecidePaperTray(settings, value, &snap, &noted) != 0;

  WORD category = DDD_CAT_INTRAY, tray = 0, paper = 0, kept = 0;
  bool tested = true;
  // Each kind picks the tray, the paper and the mask of settings to report. For kind 1 with a
  // directly chosen paper and tray, `noted` is 0x8FA, and the mask 0x0F leaves 0x0A: the paper and
  // the input tray.
  switch (cnst_RuleSizeKind(rule->wAction)) {
    case 1:
      tray = snap.tray;
      paper = snap.paper;
      kept = 0x0F;
      break;
    case 2:
      tray = snap.v389;
      paper = snap.paper;
      kept = 0x13;
      tested = snap.v1313 != 0;
      break;
    case 3:
      category = DDD_CAT_OUTTRAY;
      tray = snap.v266;
      paper = snap.paper;
      kept = 0x23;
      break;
    case 5:
      // Kinds 5 and 6 test a fixed tray, so only the paper setting is in the mask; the settings
      // that name this tray are added further down.
      tray = 4;
      paper = snap.v410;
      kept = 0x40;
      break;
    case 6:
      tray = 264;
      paper = snap.v411;
      kept = 0x80;
      break;
    case 7:
      category = DDD_CAT_OUTTRAY;
      tray = snap.v266;
      paper = snap.v411;
      kept = 0xA0;
      break;
    case 8:
      category = DDD_CAT_OUTTRAY;
      tray = snap.v266;
      paper = snap.v410;
      kept = 0x60;
      break;
    case 9:
      tray = snap.v333;
      paper = snap.paper;
      kept = 0x803;
      tested = snap.v332 != 0;
      break;
    default:
      tested = false;
      break;
  }
  // Both conditions are needed: after a failed snapshot a switch may read 0 only because it was
  // never reached, and that case must end as an error.
  if (snapped && !tested) {
    *sizeBits = 0;
    return 0;
  }
  if (!snapped) return 2;
  DddPOINT size{};
  if (!cnstUtil_GetPaperSize(settings, paper, &size)) return 2;
  Range r{};
  WORD st =
      cnstUtil_getTrayAcceptableSize(settings->hCddd, category, tray, &r.minW, &r.minL, &r.maxW, &r.maxL);
  // A tray that takes no user-defined paper has no range to fit: nothing to test.
  if (st == 7) {
    *sizeBits = 0;
    return 0;
  }
  if (st != 0) return 2;
  // The empty braces fill the part of DddPOINT that comes before x and y.
  const DddPOINT minimum{{}, r.minW, r.minL}, maximum{{}, r.maxW, r.maxL};
  if (local_CheckTrayPaperRange(&size, &minimum, &maximum)) {
    *sizeBits = 0;
    return 0;
  }
  WORD extra = 0;
  const WORD kind = cnst_RuleSizeKind(rule->wAction);
  // Settings 407 to 409 are reported only where they name the fixed tray. If 408 alone holds 4 for
  // kind 5, the reported bits are 0x240.
  if (kind == 5 || kind == 6) {
    const WORD ids[3] = {407, 408, 409};
    const WORD flags[3] = {0x100, 0x200, 0x400};
    for (int i = 0; i < 3; ++i) {
      WORD v = 0;
      if (!readWord(settings, value, ids[i], &v)) return 2;
      if (v == tray) extra |= flags[i];
    }
  }
  *sizeBits |= (WORD)((noted & kept) | extra);
  return 1;
}

// Checks a user-defined paper against the limits in its own paper record, whatever the tray: 0
// within them or another kind of paper, 1 outside, 2 error.
WORD local_Check_UserDefRange(WORD mode, CnstSettings* settings, DevmodeValue* value, DddConstraint* rule) {
  if (!settings || !rule || !settings->hCddd) return 2;
  if (modeSkips(mode, rule->wAction)) return 0;
  Snapshot snap;
  WORD noted = 0;
  if (!local_DecidePaperTray(settings, value, &snap, &noted)) return 2;
  if (!qmLib_IsUsrDefPaper(snap.paper)) return 0;
  DddPOINT size{};
  if (!cnstUtil_getUserPaperSize(settings, snap.paper, &size.x, &size.y)) return 2;
  DddPOINT minimum{}, maximum{};
  if (!local_GetPaperRange(settings, snap.paper, &minimum, &maximum)) return 2;
  return local_CheckTrayPaperRange(&size, &minimum, &maximum) ? 0 : 1;
}

// Adds the settings a size kind depends on to the relation list, so that a change to one of them
// leads to a new check. The lists follow the kinds in local_Check_PaperTraySize, and a new kind
// has to be added in both places. The list passed in must have the inline capacity
// CNST_RELATION_INLINE.
WORD local_AddRelationID_Tray_Paper(WORD actionWord, WORD** entries, WORD* count) {
  static const WORD k1[] = {262, 8, 265, 13}, k2[] = {262, 8, 389}, k3[] = {262, 8, 266}, k5[] = {410},
                    k6[] = {411}, k7[] = {411, 266}, k8[] = {410, 266}, k9[] = {262, 8, 333};
  const WORD* ids = nullptr;
  WORD n = 0;
  switch (cnst_RuleSizeKind(actionWord)) {
    case 1:
      ids = k1;
      n = 4;
      break;
    case 2:
      ids = k2;
      n = 3;
      break;
    case 3:
      ids = k3;
      n = 3;
      break;
    case 5:
      ids = k5;
      n = 1;
      break;
    case 6:
      ids = k6;
      n = 1;
      break;
    case 7:
      ids = k7;
      n = 2;
      break;
    case 8:
      ids = k8;
      n = 2;
      break;
    case 9:
      ids = k9;
      n = 3;
      break;
    default:
      // Kinds without a size test, 0 and 4 among them, succeed and leave the list as it was.
      return CNST_OK;
  }
  return cnstUtil_MergeWordArray(CNST_RELATION_INLINE, entries, count, ids, n);
}
