// Device-font selection by scoring. See fontsel.h.
#include "fontsel.h"

#include <atomic>
#include <string>
#include <vector>

#include "ttsubst/ttsubst.h"

namespace {

// ---- alias tables -----------------------------------------------------------------

#define MINCHO "QM \x83\x8A\x83\x87\x81[\x83r \x96{\x96\xBE\x92\xA9-L"
#define HEISEI_MINCHO "\x95\xBD\x90\xAC\x96\xBE\x92\xA9"
#define MS_MINCHO "\x82l\x82r \x96\xBE\x92\xA9"
#define GOTHIC                                   \
  "QM \x83\x8A\x83\x87\x81[\x83r \x83S\x83V\x83" \
  "b\x83N-B"
#define HEISEI_GOTHIC                   \
  "\x95\xBD\x90\xAC\x8Ap\x83S\x83V\x83" \
  "b\x83N"
#define MS_GOTHIC             \
  "\x82l\x82r \x83S\x83V\x83" \
  "b\x83N"
#define P_MINCHO "QM \x83\x8A\x83\x87\x81[\x83r P\x96{\x96\xBE\x92\xA9-L"
#define MS_P_MINCHO "\x82l\x82r \x82o\x96\xBE\x92\xA9"
#define P_GOTHIC                                  \
  "QM \x83\x8A\x83\x87\x81[\x83r P\x83S\x83V\x83" \
  "b\x83N-B"
#define MS_P_GOTHIC                \
  "\x82l\x82r \x82o\x83S\x83V\x83" \
  "b\x83N"

using Group = std::vector<const char*>;
using Table = std::vector<Group>;

const Group kArial = {"Arial", "CS Triumvirate", "Helv", "Helvetica", "Swiss"};
const Group kCourier = {"Courier New", "CS Courier", "Courier"};
const Group kTimes = {"Times New Roman", "CS Times Roman", "Tms Rmn",   "Times Roman", "TimesRoman",
                      "Times",           "TmsRmn",         "Varitimes", "Dutch",       "TimesNewRomanPS"};

const Table& rawTable(int set) {
  static const Table pcl = {kArial, kCourier, kTimes};
  static const Table heisei = {{MINCHO, HEISEI_MINCHO, MS_MINCHO},
                               {"@" MINCHO, "@" HEISEI_MINCHO, "@" MS_MINCHO},
                               {GOTHIC, HEISEI_GOTHIC, MS_GOTHIC},
                               {"@" GOTHIC, "@" HEISEI_GOTHIC, "@" MS_GOTHIC},
                               kArial,
                               kCourier,
                               kTimes};
  static const Table ryobi = {
      {MINCHO, HEISEI_MINCHO, MS_MINCHO},
      {P_MINCHO, MS_P_MINCHO},
      {"@" MINCHO, "@" HEISEI_MINCHO, "@" MS_MINCHO},
      {"@" P_MINCHO, "@" MS_P_MINCHO},
      {GOTHIC, HEISEI_GOTHIC, MS_GOTHIC},
      {P_GOTHIC, MS_P_GOTHIC},
      {"@" GOTHIC, "@" HEISEI_GOTHIC, "@" MS_GOTHIC},
      {"@" P_GOTHIC, "@" MS_P_GOTHIC},
      kArial,
      kCourier,
      kTimes,
      {"Bookman Old Style", "ITC Bookman", "Bookman"},
      {"Century", "Classic"},
      {"Century Schoolbook", "NewCenturySchlbk", "NewCenturySchoolBook", "New Century SchoolBook",
       "CenturySchoolBook"},
      {"Book Antiqua", "Modern", "Bookman Antiqua", "Zapf Calligraphic", "ZapfCalligraphic", "Paratino"}};
  return set == 0 ? heisei : set == 2 ? pcl : ryobi;
}

// Each byte widened through code page 1252 (a byte the code page leaves
// undefined keeps its value).
std::u16string widen(const char* bytes) {
  std::u16string out;
  for (const char* b = bytes; *b; ++b) {
    WCHAR w = 0;
    if (MultiByteToWideChar(1252, 0, b, 1, &w, 1) != 1 || (w == u'?' && *b != '?')) w = (BYTE)*b;
    out += w;
  }
  return out;
}

using WideTable = std::vector<std::vector<std::u16string>>;

const WideTable& wideTable(int set) {
  static const WideTable tables[3] = {[] {
                                        WideTable t;
                                        for (const auto& g : rawTable(0)) {
                                          t.emplace_back();
                                          for (const char* n : g) t.back().push_back(widen(n));
                                        }
                                        return t;
                                      }(),
                                      [] {
                                        WideTable t;
                                        for (const auto& g : rawTable(1)) {
                                          t.emplace_back();
                                          for (const char* n : g) t.back().push_back(widen(n));
                                        }
                                        return t;
                                      }(),
                                      [] {
                                        WideTable t;
                                        for (const auto& g : rawTable(2)) {
                                          t.emplace_back();
                                          for (const char* n : g) t.back().push_back(widen(n));
                                        }
                                        return t;
                                      }()};
  return tables[set];
}

// The table in force: -1 until a selection, which means font set 1.
std::atomic<int> g_fontSet{-1};

WCHAR lowerW(WCHAR c) {
  if ((c >= u'A' && c <= u'Z') || (c >= 0xC0 && c <= 0xDE && c != 0xD7)) return (WCHAR)(c + 32);
  return c;
}

bool equalNoCase(LPCWSTR a, LPCWSTR b) {
  for (; *a && *b; ++a, ++b)
    if (lowerW(*a) != lowerW(*b)) return false;
  return *a == *b;
}

bool empty(LPCWSTR s) { return !s || !*s; }

void raise(FontScores* s, ULONG i, BYTE add) {
  s->score[i] = (BYTE)(s->score[i] + add);
  if (s->score[i] > s->best) s->best = s->score[i];
}

bool fontsOk(FontScores* s, ULONG count, DEVFONTINFO** list) {
  if (!s || !s->score || !list) return false;
  for (ULONG i = 0; i < count; ++i)
    if (!list[i] || !list[i]->faceName[0]) return false;
  return true;
}

ULONG firstBest(const FontScores& s, ULONG count) {
  for (ULONG i = 0; i < count; ++i)
    if (s.score[i] == s.best) return i;
  return 0;
}

// Scores for count fonts: a local array for up to 80, else allocated.
struct ScoreArray {
  BYTE local[80] = {};
  std::vector<BYTE> heap;
  BYTE* data = nullptr;
  bool make(ULONG count) {
    if (count <= 80) {
      data = local;
      return true;
    }
    try {
      heap.assign(count, 0);
    } catch (...) {
      return false;
    }
    data = heap.data();
    return true;
  }
};

bool italicWanted(FONTOBJ* pfo, const IFIMETRICS* ifi) {
  return (pfo->flFontType & FO_SIM_ITALIC) || (ifi->fsSelection & FM_SEL_ITALIC);
}

}  // namespace

INT common_set_Fontset(INT set) {
  if (set < 0 || set > 2) return 0;
  g_fontSet = set;
  return 1;
}

INT aliasTableFuncs(INT type, INT* count, INT group, INT index, const WCHAR** name) {
  int set = g_fontSet.load();
  if (set < 0) set = 1;
  const WideTable& t = wideTable(set);
  if (type == 1) {
    if (!count) return 0;
    *count = (INT)t.size();
    return 1;
  }
  if (type == 2) {
    if (!name) return 0;
    *name = nullptr;
    if (group < 0 || (size_t)group >= t.size() || index < 0) return 0;
    if ((size_t)index < t[(size_t)group].size())
      *name = (const WCHAR*)t[(size_t)group][(size_t)index].c_str();
    return 1;
  }
  return 0;
}

BOOL compareLimitStringL(LPCWSTR a, LPCWSTR b) {
  if (!a || !b) return FALSE;
  const int la = lstrlenW(a), lb = lstrlenW(b);
  const int n = la < lb ? la : lb;
  for (int i = 0; i < n; ++i)
    if (lowerW(a[i]) != lowerW(b[i])) return FALSE;
  return TRUE;
}

INT aliasGroupOf(LPCWSTR face) {
  INT groups = 0;
  aliasTableFuncs(1, &groups, 0, 0, nullptr);
  if (empty(face)) return groups;
  for (INT g = 0; g < groups; ++g) {
    const WCHAR* name = nullptr;
    for (INT i = 0; aliasTableFuncs(2, nullptr, g, i, &name) && name; ++i)
      if (compareLimitStringL(name, face)) return g;
  }
  return groups;
}

INT aliasFace(LPCWSTR face, INT group) {
  if (empty(face)) return 0;
  const WCHAR* name = nullptr;
  for (INT i = 0; aliasTableFuncs(2, nullptr, group, i, &name) && name; ++i)
    if (compareLimitStringL(name, face)) return 1;
  return 0;
}

BYTE scoreCharset(BYTE device, BYTE wanted) { return device == wanted ? 16 : 0; }

BYTE scoreNearCharset(BYTE device, BYTE wanted) {
  if (device < 3 && wanted < 3) return 16;
  if (device >= 3 && wanted >= 3) return device == wanted ? 16 : 0;
  return 0;
}

BYTE scoreNames(LPCWSTR deviceFace, LPCWSTR wanted, INT group) {
  if (empty(deviceFace) || empty(wanted)) return 0;
  if ((deviceFace[0] == u'@') != (wanted[0] == u'@')) return 0;
  // An exact name is the better answer than one of its aliases.
  if (equalNoCase(deviceFace, wanted)) return 4;
  if (aliasFace(deviceFace, group)) return 2;
  return 1;
}

BYTE scorePAndF(LPCWSTR wanted, BYTE devicePitchAndFamily, BYTE wantedPitchAndFamily) {
  BYTE s = 0;
  const BYTE spacing = devicePitchAndFamily & 1, pitch = wantedPitchAndFamily & 3;
  if ((spacing == 1 && pitch == 2) || (spacing == 0 && pitch == 1)) s += 16;
  const BYTE deviceFamily = devicePitchAndFamily & 0xF0, wantedFamily = wantedPitchAndFamily & 0xF0;
  if (deviceFamily == wantedFamily) s += 8;
  if (wantedFamily == 0x20 && wanted) {
    static const char16_t* roman[] = {u"Century", u"Century Gothic", u"Colonna MT", u"Footlight MT Light",
                                      u"Garamond"};
    static const char16_t* modern[] = {u"Arial", u"Arial Black", u"Arial Narrow", u"Arial Rounded MT Bold",
                                       u"Kino MT"};
    bool hit = false;
    if (deviceFamily == 0x10)
      for (const char16_t* n : roman) hit = hit || equalNoCase(wanted, (LPCWSTR)n);
    if (deviceFamily == 0x30)
      for (const char16_t* n : modern) hit = hit || equalNoCase(wanted, (LPCWSTR)n);
    if (hit) s += 4;
  }
  return s;
}

BYTE scoreIAndB(WORD deviceWeight, WORD wantedWeight, BYTE deviceItalic, BOOL italicWanted) {
  const bool devItalic = deviceItalic != 0, want = italicWanted != 0;
  BYTE s = devItalic == want ? 57 : (want ? 45 : 0);
  if (wantedWeight < deviceWeight) return (BYTE)(s + 10 - (deviceWeight - wantedWeight) / 100);
  return (BYTE)(s + 40 - (wantedWeight - deviceWeight) / 100);
}

INT scoreSubstFonts(FontScores* s, ULONG count, DEVFONTINFO** list, LPCWSTR substName) {
  if (!fontsOk(s, count, list) || !substName) return 0;
  for (ULONG i = 0; i < count; ++i)
    if (lstrcmpW((LPCWSTR)list[i]->faceName, substName) == 0) raise(s, i, 2);
  return 1;
}

INT scoreSameCharsetFonts(FontScores* s, ULONG count, DEVFONTINFO** list, BYTE charSet) {
  if (!fontsOk(s, count, list)) return 0;
  const BYTE best = s->best;
  for (ULONG i = 0; i < count; ++i)
    if (s->score[i] == best) raise(s, i, scoreCharset(list[i]->charSet, charSet));
  return 1;
}

INT scoreNearCharsetFonts(FontScores* s, ULONG count, DEVFONTINFO** list, BYTE charSet) {
  if (!fontsOk(s, count, list)) return 0;
  const BYTE best = s->best;
  for (ULONG i = 0; i < count; ++i)
    if (s->score[i] == best) raise(s, i, scoreNearCharset(list[i]->charSet, charSet));
  return 1;
}

INT scoreFaceName(FontScores* s, ULONG count, DEVFONTINFO** list, LPCWSTR face) {
  if (!fontsOk(s, count, list) || !face) return 0;
  const INT group = aliasGroupOf(face);
  for (ULONG i = 0; i < count; ++i) raise(s, i, scoreNames((LPCWSTR)list[i]->faceName, face, group));
  return 1;
}

INT scorePitchAndFamily(FontScores* s, ULONG count, DEVFONTINFO** list, LPCWSTR face, BYTE pitchAndFamily) {
  if (!fontsOk(s, count, list)) return 0;
  const BYTE best = s->best;
  for (ULONG i = 0; i < count; ++i)
    if (s->score[i] == best) raise(s, i, scorePAndF(face, list[i]->pitchAndFamily, pitchAndFamily));
  return 1;
}

INT scoreItalicsAndBold(FontScores* s, ULONG count, DEVFONTINFO** list, WORD weight, BOOL italic) {
  if (!fontsOk(s, count, list)) return 0;
  const BYTE best = s->best;
  for (ULONG i = 0; i < count; ++i)
    if (s->score[i] == best) raise(s, i, scoreIAndB(list[i]->weight, weight, list[i]->italic, italic));
  return 1;
}

INT common_selectSubstFont(LPWSTR* substTable, FONTOBJ* pfo, LPCWSTR face, HANDLE printer, HDEV hdev,
                           ULONG count, DEVFONTINFO** list, ULONG* index) {
  if (!substTable || !pfo || !face || !printer || !hdev || !index) return FONTSEL_BADARG;
  if (count == 0 || !list || !*face) return FONTSEL_NOTFOUND;
  if (!*substTable) {
    *substTable = ttsb_CurrentTrueTypeSubstTable(printer, 0);
    if (!*substTable) return FONTSEL_BADARG;
  }
  LPCWSTR substName = ttsb_FindTrueTypeSubstTable(*substTable, face);
  if (empty(substName)) return FONTSEL_NOTFOUND;
  ScoreArray scores;
  if (!scores.make(count)) return FONTSEL_NOMEMORY;
  FontScores s{scores.data, 0};
  if (!scoreSubstFonts(&s, count, list, substName)) return FONTSEL_BADARG;
  if (s.best == 0) return FONTSEL_NOTFOUND;
  const IFIMETRICS* ifi = FONTOBJ_pifi(pfo);
  if (!ifi) return FONTSEL_NOIFI;
  const BYTE before = s.best;
  if (!scoreNearCharsetFonts(&s, count, list, ifi->jWinCharSet)) return FONTSEL_BADARG;
  if (s.best == before) return FONTSEL_NOTFOUND;
  if (!scoreItalicsAndBold(&s, count, list, ifi->usWinWeight, italicWanted(pfo, ifi))) return FONTSEL_BADARG;
  *index = firstBest(s, count);
  return FONTSEL_FOUND;
}

INT common_selectDevFont(LPWSTR* substTable, FONTOBJ* pfo, LPCWSTR face, HANDLE printer, HDEV hdev,
                         ULONG count, DEVFONTINFO** list, ULONG* index) {
  const INT first = common_selectSubstFont(substTable, pfo, face, printer, hdev, count, list, index);
  if (first == FONTSEL_FOUND || first == FONTSEL_BADARG) return first;
  if (count == 0 || !list) return FONTSEL_NOTFOUND;
  const IFIMETRICS* ifi = FONTOBJ_pifi(pfo);
  if (!ifi) return FONTSEL_NOIFI;
  ScoreArray scores;
  if (!scores.make(count)) return FONTSEL_NOMEMORY;
  FontScores s{scores.data, 0};
  if (!scoreSameCharsetFonts(&s, count, list, ifi->jWinCharSet)) return FONTSEL_BADARG;
  const BYTE e = s.best;
  bool skipPitch = false;
  if (!empty(face)) {
    if (!scoreFaceName(&s, count, list, face)) return FONTSEL_BADARG;
    skipPitch = s.best >= e + 2;
  }
  if (!skipPitch && !scorePitchAndFamily(&s, count, list, face, ifi->jWinPitchAndFamily))
    return FONTSEL_BADARG;
  if (!scoreItalicsAndBold(&s, count, list, ifi->usWinWeight, italicWanted(pfo, ifi))) return FONTSEL_BADARG;
  *index = firstBest(s, count);
  return FONTSEL_FOUND;
}
