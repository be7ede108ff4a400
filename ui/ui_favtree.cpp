/*
 * Fills a dialog's tree view with the settings of one favorite, or of a DEVMODE passed in, by
 * walking static tables of rows. uiDispFavoriteTree clears the tree, gets the settings into a
 * buffer and packs all that the makers need into a FavTreeContext. local_subDispUserSel then takes
 * each row, lets one of three line makers write its text, inserts the item and recurses into the
 * child table that childOf picks. A line reads "name : value", with a leading "*" when the value
 * differs from its default. Makers that need several lines insert the extra ones themselves and
 * tell the walker through their return code.
 */
#include "ui_favtree.h"

#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "defaults/cdm_defaults.h"
#include "defaults/cdm_values.h"
#include "dlg_cover.h"
#include "favorite/favorite.h"
#include "margins/ppmgn.h"
#include "settings/ddm_access.h"
#include "stamp/stamp.h"
#include "tallisk.h"
#include "ui_com.h"
#include "ui_text.h"
#include "ui_usersel.h"
#include "util/osver.h"
#include "util/uicom.h"

namespace {

// Settings the tree treats specially.
constexpr WORD kOrientation = 7, kPaper = 8, kScale = 11, kIcmIntent = 23, kStampName = 297,
               kStampColor = 301, kStampPosition = 303, kStampFace = 305, kComposition = 321, kJobMode = 334,
               kHeaderFace = 358, kAppMargin = 387, kBoxPassword = 436, kStampRepeat = 1288,
               kMonitorProfileOn = 1303, kImageProfileOn = 1304, kImageProfileDefault = 1305,
               kAppScale = 1324, kMonitorProfile = 1832, kImageProfile = 1833, kInsertPosition = 1834,
               kBitmapFile = 1857, kBoxPasswordEncoded = 1858, kPassword = 5130, kPasswordEncoded = 5159;
// The margin settings of a paper's four lines, and which value of the
// paper's margin record (UI order) each shows.
constexpr WORD kMarginSetting[4] = {1825, 1826, 1827, 1828};
// Read in pairs with kMarginSetting: setting 1825 shows element 3 of the record, 1826 element 2,
// 1827 element 0 and 1828 element 1. Reordering one array without the other puts margins under the
// wrong names.
constexpr INT kMarginValue[4] = {3, 2, 0, 1};
// Resource strings.
constexpr INT kHeadingGraphics = 5104, kHeadingTextStamp = 5121, kHeadingFont = 5131, kHeadingMargins = 5133;
// Texts that stand in for a profile name when no profile is in use or when the default profile is.
constexpr UINT kStringNone = 79, kStringDefaultProfile = 80;
// Capability bit of the model: passwords are kept encoded.
constexpr DWORD kCapEncodedPassword = 0x40000000;

// A plain setting: its label is the setting's display name and its value follows. Resource id 0 is
// what makes label() fall back to the display name.
#define ROW(id) \
  { 0, (id), nullptr }
// A heading without a setting. Setting id 0 sends the row to local_MakeDspTextFromRes, so a
// heading must have a resource id above 0 to be shown.
#define HEAD(res, child) \
  { (res), 0, (child) }
// A function with a child table. It gets its display name alone, without a value, because a
// non-null child routes the row to local_MakeFncName.
#define FUNC(id, child) \
  { 0, (id), (child) }
// A setting whose label is a resource string instead of its own display name; the value is still
// that of the setting.
#define NAMED(res, id) \
  { (res), (id), nullptr }
// Each table must end with this row: the walker has no length and stops only at this marker in
// iResId.
#define END_ROW \
  { FAVTREE_END_ROW, 0, nullptr }

// A tree line of FAVTREE_LINE_CCH characters: what does not fit is cut,
// never in the middle of a surrogate pair.
class Line {
 public:
  // The buffer stays the caller's and must hold FAVTREE_LINE_CCH characters. It is emptied here,
  // so earlier text in a reused buffer is gone.
  explicit Line(LPWSTR out) : out_(out) { out_[0] = 0; }
  Line& operator<<(std::u16string_view text) {
    for (char16_t c : text) {
      // One place is kept back for the terminator, so at most FAVTREE_LINE_CCH - 1 characters are
      // stored.
      if (size_ + 1 >= FAVTREE_LINE_CCH) {
        // When the last stored unit is a high surrogate, its low half is the one that no longer
        // fits, so the high half is taken back as well.
        if (size_ && out_[size_ - 1] >= 0xD800 && out_[size_ - 1] <= 0xDBFF) out_[--size_] = 0;
        break;
      }
      out_[size_++] = c;
      // Terminated after each character, so the buffer is a valid string whenever appending stops.
      out_[size_] = 0;
    }
    return *this;
  }

 private:
  LPWSTR out_;
  // Characters stored so far, without the terminator; also the index of the next write.
  size_t size_ = 0;
};

// Turns null into an empty string, so comparisons built on it treat null and empty as equal.
std::u16string text(LPCWSTR s) { return s ? std::u16string(s) : std::u16string(); }

// Keeps what comes before the last carriage return: "A4\r210 x 297" gives "A4", and "a\rb\rc"
// gives "a\rb". A name without one is returned whole.
std::u16string cutAtLastReturn(LPCWSTR name) {
  std::u16string s = text(name);
  const size_t at = s.rfind(u'\r');
  if (at != std::u16string::npos) s.resize(at);
  return s;
}

// The digits are plain ASCII, so widening each char gives the right UTF-16 unit.
std::u16string decimal(DWORD value) {
  std::u16string s;
  for (char c : std::to_string(value)) s.push_back((char16_t)c);
  return s;
}

// Fails for a missing string and also for an empty one, since LoadStringW returns 0 for both; *out
// is then left as it was.
bool loadString(const FavTreeContext* ctx, UINT id, std::u16string* out) {
  WCHAR buf[FAVTREE_LINE_CCH] = {};
  const int n = LoadStringW(ctx->hResource, id, buf, FAVTREE_LINE_CCH);
  if (n <= 0) return false;
  out->assign(buf, (size_t)n);
  return true;
}

// Returns true only when the DDM reports 0. Both outputs are cleared before the call, so a caller
// that ignores the result still has initialized variables. A string value comes back as a pointer
// held in *value.
bool readValue(const FavTreeContext* ctx, WORD id, WORD* type, DWORD_PTR* value) {
  *type = 0;
  *value = 0;
  DWORD size = 0;
  return ddm_GetValue(id, ctx->pDevmode, ctx->pPrinterData, type, &size, value) == 0;
}

// Never returns null: a wrong type or a null value gives an empty literal, which is why callers
// may dereference the result at once to test for emptiness. The pointer is borrowed and must not
// be freed.
LPCWSTR stringOf(WORD type, DWORD_PTR value) {
  return type == DDMT_STRING && value ? reinterpret_cast<LPCWSTR>(value) : u"";
}

// The option record of a setting or function, freed when it goes.
struct Option {
  // Without device data the call is skipped, ok stays false and the other fields keep their
  // initial values.
  Option(const FavTreeContext* ctx, WORD id) {
    WORD err = 0;
    ok = ctx->hCddd && cdddGetSelectItemInfo(ctx->hCddd, id, &method, &count, &name, &record, &err);
  }
  // Tests the record itself and not ok, so a record handed out by a call that reported failure is
  // freed too.
  ~Option() {
    if (record) cdddSelectItemInfoFree(record);
  }
  // A copy would free the same record a second time.
  Option(const Option&) = delete;
  Option& operator=(const Option&) = delete;
  bool ok = false;
  WORD method = 0;
  DWORD count = 0;
  LPWSTR name = nullptr;
  void* record = nullptr;
};

// One choice of a setting, freed when it goes.
struct Choice {
  // Callers count choices from 1. The range test comes before the cast because the API takes a
  // WORD: 65536 would wrap to 0 and ask for another choice. ok also demands data, so users of an
  // ok choice need no null check on it.
  Choice(const FavTreeContext* ctx, WORD id, DWORD index) {
    WORD err = 0;
    ok = ctx->hCddd && index <= 0xFFFF && cdddGetSelectItemData(ctx->hCddd, id, (WORD)index, &data, &err) &&
         data;
  }
  ~Choice() {
    if (data) cdddSelectItemDataFree(data);
  }
  // Not copyable, since each object frees the data it holds.
  Choice(const Choice&) = delete;
  Choice& operator=(const Choice&) = delete;
  bool ok = false;
  DddGUIData* data = nullptr;
};

// The display name of a setting or function as a tree line shows it; false
// when it has none or it is not to be shown.
bool displayName(const FavTreeContext* ctx, WORD id, std::u16string* out) {
  // Lives until the function returns, so the name is copied into buf while its record still
  // exists.
  Option option(ctx, id);
  WCHAR buf[FAVTREE_LINE_CCH] = {};
  // local_RemakeDspFncName turns down null names and names that start with "!", which is how a
  // setting is kept out of the tree.
  if (!option.ok || !local_RemakeDspFncName(option.name, buf, FAVTREE_LINE_CCH)) return false;
  *out = buf;
  return true;
}

// The row's heading when it has one, else the setting's display name.
bool label(const FavTreeContext* ctx, const UserDevmodeRow* row, WORD id, std::u16string* out) {
  // A heading that cannot be loaded makes the label fail; there is no second try with the display
  // name.
  if (row && row->iResId > 0) return loadString(ctx, (UINT)row->iResId, out);
  return displayName(ctx, id, out);
}

// True when the value differs from the device data's default; a setting
// without a readable default never differs.
bool differsFromDefault(const FavTreeContext* ctx, WORD id, WORD type, DWORD_PTR value) {
  DWORD_PTR def = 0;
  WORD defType = 0, err = 0;
  // Failure here counts as "no default", which yields no star on the line.
  if (!ctx->hCddd || !cdddGetDefaultDataInfo(ctx->hCddd, id, &def, &defType, &err)) return false;
  // 2 stands for "not comparable". It survives when one side is a string and the other a number,
  // and the return below then reports no difference.
  SHORT cmp = 2;
  if (type == DDMT_STRING) {
    if (defType == DDMT_STRING) cmp = text(stringOf(type, value)) == text((LPCWSTR)def) ? 0 : 1;
  } else if (defType != DDMT_STRING) {
    cmp = cdmCompare(type, &value, &def);
  }
  // Must come after the comparison, because def may point to the very string being compared.
  cdddGetDefaultDataFree(def, defType);
  return cmp != 0 && cmp != 2;
}

// Decides whether a choice is the one the settings hold. pValue is the text itself for a string
// choice and the address of a number otherwise. Strings must match exactly, including case.
bool sameValue(const DddGUIData* item, WORD type, DWORD_PTR value) {
  if (type == DDMT_STRING)
    return item->wValueType == DDMT_STRING && text(stringOf(type, value)) == text((LPCWSTR)item->pValue);
  // A string choice never matches a number, and a choice without a value matches no number.
  if (!item->pValue || item->wValueType == DDMT_STRING) return false;
  // Each side is converted by its own type, so the same number stored in different widths still
  // matches.
  return cdmDmConvertINT(item->wValueType, item->pValue) == cdmDmConvertINT(type, &value);
}

bool isSigned(WORD type) { return type == DDMT_SHORT || type == DDMT_LONG || type == DDMT_INT; }

// Formats a number through uiNumtoStr and frees the buffer it hands out, also when the call fails
// after setting it. On failure the result is empty, which leaves the line with its name and
// nothing after the colon.
std::u16string numberText(INT places, WORD type, DWORD value) {
  LPWSTR s = nullptr;
  std::u16string out;
  if (uiNumtoStr(&s, places, isSigned(type) ? TRUE : FALSE, type, value) && s) out = s;
  if (s) GlobalFree(s);
  return out;
}

// The value of a setting as its selection method shows it.
std::u16string valueText(const FavTreeContext* ctx, WORD id, const Option& option, WORD type,
                         DWORD_PTR value) {
  // The selection method comes from the device data. Methods 1 to 3 pick from a list, 4 holds a
  // number and 6 shows text or a number as it is.
  switch (option.method) {
    case 1:
    case 2:
    case 3:
      // Searches from choice 1 up to and including count, freeing each choice at the end of its
      // turn; the first match wins.
      for (DWORD i = 1; i <= option.count; ++i) {
        Choice choice(ctx, id, i);
        if (choice.ok && sameValue(choice.data, type, value)) return cutAtLastReturn(choice.data->pName);
      }
      // A single-value setting names its one choice whatever it holds; a
      // single choice among several names the choice it holds, if any.
      if (option.method != 3 || option.count > 1) return {};
      {
        Choice first(ctx, id, 1);
        return first.ok ? cutAtLastReturn(first.data->pName) : std::u16string();
      }
    case 4: {
      if (type == DDMT_STRING) return {};
      DWORD_PTR shown = value;
      // Margins and offsets are kept in tenths and shown whole.
      if (id == 268 || id == 269 || id == 311 || id == 324) {
        // Cleared first so that nothing of the raw value remains if the conversion fails or writes
        // fewer bytes than a DWORD_PTR has.
        shown = 0;
        uiCalcSetData(UICALC_TO_DISPLAY, id, type, &value, &shown);
      }
      return numberText(0, type, (DWORD)shown);
    }
    case 6:
      // No list lookup and no unit conversion for this method.
      return type == DDMT_STRING ? text(stringOf(type, value)) : numberText(0, type, (DWORD)value);
    default:
      return {};
  }
}

// Adds one item after its siblings, so the tree keeps the order of the tables. The tree view
// copies the text during the call, so callers may reuse their line buffer straight away. Returns
// null on failure.
HTREEITEM insertItem(const FavTreeContext* ctx, HTREEITEM parent, LPCWSTR line) {
  TVINSERTSTRUCTW ins{};
  ins.hParent = parent;
  ins.hInsertAfter = TVI_LAST;
  ins.item.mask = TVIF_TEXT;
  ins.item.pszText = const_cast<LPWSTR>(line);
  return (HTREEITEM)SendMessageW(ctx->hTree, TVM_INSERTITEMW, 0, (LPARAM)&ins);
}

// "[*]name : " of a line whose marker follows `valueId` and whose name is the
// row's heading or the display name of `nameId`; false without a name.
bool head(const FavTreeContext* ctx, const UserDevmodeRow* row, WORD nameId, WORD valueId, WORD type,
          DWORD_PTR value, Line& line) {
  std::u16string name;
  // The name is looked up before anything is written, so a failure leaves no lone star in the
  // line.
  if (!label(ctx, row, nameId, &name)) return false;
  // nameId and valueId differ only for passwords, where the visible name belongs to one setting
  // and the stored value to another.
  if (differsFromDefault(ctx, valueId, type, value)) line << u"*";
  line << name << u" : ";
  return true;
}

// The child table of a row for the shown settings and printer.
const UserDevmodeRow* childOf(FavTreeContext* ctx, const UserDevmodeRow* row) {
  // The table names the color group as child; for a printer where the color check returns 2 the
  // monochrome group takes its place.
  if (row->wDdmId == 0 && row->iResId == kHeadingGraphics)
    return uiCom_CheckPrinterSupportColor(ctx->hCddd) == 2 ? UserDevmodeTblGrpMono : UserDevmodeTblGrpClr;
  // The child named in UserDevmodeTblStp is overruled here by the stamp's current kind, text or
  // bitmap.
  if (row->wDdmId == 0 && row->iResId == kHeadingTextStamp) return local_subDispStpDlg(ctx);
  // Rows for these two settings have no child in the tables; the current value chooses it. With
  // job mode 3, for example, the children are UserDevmodeTblKnl. Other values, and a setting that
  // cannot be read, give a line without children.
  if (row->wDdmId == kJobMode || row->wDdmId == kComposition) {
    WORD type = 0;
    DWORD_PTR value = 0;
    if (!readValue(ctx, row->wDdmId, &type, &value)) return nullptr;
    const DWORD v = cdmDmConvertDWORD(type, &value);
    if (row->wDdmId == kComposition) return v == 1 ? UserDevmodeTblPst : v == 2 ? UserDevmodeTblBkl : nullptr;
    switch (v) {
      case 1:
        return UserDevmodeTblSec;
      case 2:
        return UserDevmodeTblSmp;
      case 3:
        return UserDevmodeTblKnl;
      case 4:
        return UserDevmodeTblDly;
      default:
        return nullptr;
    }
  }
  // Null for a plain row, which ends the descent there.
  return row->pChild;
}

void defaultStamp(StampInfo* info) {
  // Zeroed first, so a field that SetValueStampInfo does not set reads as 0 and not as stack
  // garbage.
  std::memset(info, 0, sizeof *info);
  SetValueStampInfo(info, &DefaultStampValue);
}

}  // namespace

// ---- The tree's description ----------------------------------------------------

const UserDevmodeRow UserDevmodeTblMix_Top[] = {ROW(0x8), ROW(0x7), END_ROW};
const UserDevmodeRow UserDevmodeTblMix_Mix[] = {ROW(0x147), ROW(0x148), END_ROW};
const UserDevmodeRow UserDevmodeTblMix[] = {HEAD(5147, UserDevmodeTblMix_Top),
                                            HEAD(5148, UserDevmodeTblMix_Mix),
                                            ROW(0x1B5),
                                            ROW(0x156),
                                            ROW(0x157),
                                            ROW(0x1BD),
                                            ROW(0x531),
                                            END_ROW};
const UserDevmodeRow UserDevmodeTblFld[] = {ROW(0x1C0), ROW(0x1C1), ROW(0x1C2), END_ROW};
// 0x14E is the job mode: its children come from childOf and not from this table.
const UserDevmodeRow UserDevmodeTblPap[] = {ROW(0x14E),
                                            ROW(0x8),
                                            ROW(0x106),
                                            ROW(0x7),
                                            ROW(0x10E),
                                            ROW(0x501),
                                            ROW(0x107),
                                            ROW(0xC),
                                            ROW(0x10),
                                            ROW(0x140),
                                            ROW(0x12),
                                            ROW(0x155),
                                            ROW(0x1BD),
                                            FUNC(0x9004, UserDevmodeTblMix),
                                            FUNC(0x901C, UserDevmodeTblFld),
                                            ROW(0x10A),
                                            ROW(0x14B),
                                            END_ROW};

// Setting 0x184 has a resource heading here, while UserDevmodeTblOhp shows it under its own
// display name.
const UserDevmodeRow UserDevmodeTblMnl[] = {NAMED(9331, 0x184), ROW(0x1B6), END_ROW};
const UserDevmodeRow UserDevmodeTblAps[] = {ROW(0x1C5), END_ROW};
// 0x72A is kInsertPosition, whose value is a list of positions built by
// local_subDispInsertPaperPos.
const UserDevmodeRow UserDevmodeTblCvi[] = {ROW(0x194), ROW(0x53C), ROW(0x14D), ROW(0x195), ROW(0x198),
                                            ROW(0x196), ROW(0x199), ROW(0x72A), ROW(0x1BF), END_ROW};
const UserDevmodeRow UserDevmodeTblOhp[] = {ROW(0x521), ROW(0x1B9), ROW(0x185), ROW(0x184), END_ROW};
// 0x141 is kComposition: value 1 opens UserDevmodeTblPst below it, value 2 UserDevmodeTblBkl.
const UserDevmodeRow UserDevmodeTblPbo[] = {ROW(0x141), ROW(0x1B5), ROW(0x126), ROW(0x532), END_ROW};
// 0x10B shows its value here; in UserDevmodeTblMgnFll the same id is only the name of the group
// above. 0x10C and 0x10D are 268 and 269, which valueText converts from tenths.
const UserDevmodeRow UserDevmodeTblMgn[] = {NAMED(5134, 0x10B), ROW(0x503), ROW(0x10C), ROW(0x10D), END_ROW};
const UserDevmodeRow UserDevmodeTblPrp[] = {ROW(0x17E), ROW(0x1CB), ROW(0x1CC), ROW(0x1CD), END_ROW};
// The margins heading has no child table because local_subDispPaperMargin builds everything below
// it, from the paper list.
const UserDevmodeRow UserDevmodeTblFll[] = {ROW(0x183), HEAD(kHeadingMargins, nullptr), END_ROW};
const UserDevmodeRow UserDevmodeTblPra[] = {ROW(0x17F), END_ROW};
const UserDevmodeRow UserDevmodeTblMgnFll[] = {FUNC(0x10B, UserDevmodeTblMgn),
                                               FUNC(0x9011, UserDevmodeTblPrp), HEAD(5110, UserDevmodeTblFll),
                                               HEAD(5176, UserDevmodeTblPra), END_ROW};
const UserDevmodeRow UserDevmodeTblOut[] = {ROW(0x109),
                                            FUNC(0x9022, UserDevmodeTblMnl),
                                            FUNC(0x9023, UserDevmodeTblAps),
                                            FUNC(0x900B, UserDevmodeTblCvi),
                                            FUNC(0x9012, UserDevmodeTblOhp),
                                            ROW(0x1B5),
                                            ROW(0x127),
                                            ROW(0x108),
                                            ROW(0x539),
                                            FUNC(0x901B, UserDevmodeTblPbo),
                                            ROW(0x901C),
                                            FUNC(0x9010, UserDevmodeTblMgnFll),
                                            END_ROW};

const UserDevmodeRow UserDevmodeTblClrAll[] = {ROW(0x112), ROW(0x116), ROW(0x11A), END_ROW};
const UserDevmodeRow UserDevmodeTblClrText[] = {ROW(0x113), ROW(0x117), ROW(0x11B), END_ROW};
const UserDevmodeRow UserDevmodeTblClrGraph[] = {ROW(0x114), ROW(0x118), ROW(0x11C), END_ROW};
const UserDevmodeRow UserDevmodeTblClrImage[] = {ROW(0x115), ROW(0x119), ROW(0x11D), END_ROW};
const UserDevmodeRow UserDevmodeTblClr[] = {ROW(0x522),
                                            HEAD(5130, UserDevmodeTblClrAll),
                                            HEAD(5127, UserDevmodeTblClrText),
                                            HEAD(5128, UserDevmodeTblClrGraph),
                                            HEAD(5129, UserDevmodeTblClrImage),
                                            END_ROW};
const UserDevmodeRow UserDevmodeTblClbBlack[] = {ROW(0x191), ROW(0x192), ROW(0x193), END_ROW};
const UserDevmodeRow UserDevmodeTblClbCyan[] = {ROW(0x188), ROW(0x189), ROW(0x18A), END_ROW};
const UserDevmodeRow UserDevmodeTblClbMagenta[] = {ROW(0x18B), ROW(0x18C), ROW(0x18D), END_ROW};
const UserDevmodeRow UserDevmodeTblClbYellow[] = {ROW(0x18E), ROW(0x18F), ROW(0x190), END_ROW};
const UserDevmodeRow UserDevmodeTblClb[] = {ROW(0x523),
                                            HEAD(5123, UserDevmodeTblClbBlack),
                                            HEAD(5124, UserDevmodeTblClbCyan),
                                            HEAD(5125, UserDevmodeTblClbMagenta),
                                            HEAD(5126, UserDevmodeTblClbYellow),
                                            END_ROW};
// 0x728 and 0x729 are the monitor and image profiles. The switches 1303 to 1305 have no rows of
// their own: the profile lines take their name and star from them.
const UserDevmodeRow UserDevmodeTblPro[] = {ROW(0x11E), ROW(0x11F), ROW(0x120),
                                            ROW(0x728), ROW(0x729), END_ROW};
// 0x17 is kIcmIntent, which is left out when local_subDispICMIntent says the system has no ICM.
const UserDevmodeRow UserDevmodeTblGrpClr[] = {ROW(0x10E),
                                               ROW(0x509),
                                               ROW(0x10F),
                                               ROW(0x125),
                                               ROW(0x186),
                                               ROW(0x17),
                                               ROW(0x123),
                                               HEAD(5117, UserDevmodeTblClr),
                                               HEAD(5118, UserDevmodeTblClb),
                                               HEAD(5119, UserDevmodeTblPro),
                                               END_ROW};
// Replaces UserDevmodeTblGrpClr for a monochrome printer. It shares the groups of
// UserDevmodeTblClr, so a change to those shows in both trees.
const UserDevmodeRow UserDevmodeTblGrpMono[] = {ROW(0x10F),
                                                ROW(0x522),
                                                HEAD(5130, UserDevmodeTblClrAll),
                                                HEAD(5127, UserDevmodeTblClrText),
                                                HEAD(5128, UserDevmodeTblClrGraph),
                                                HEAD(5129, UserDevmodeTblClrImage),
                                                END_ROW};

// One row that gives three lines, R, G and B, through local_subDispStampColor.
const UserDevmodeRow UserDevmodeTblEspColor[] = {ROW(0x12D), END_ROW};
// 0x12F, the stamp position, appears only while the repeat setting 0x508 is 0.
const UserDevmodeRow UserDevmodeTblEsp[] = {ROW(0x129),
                                            ROW(0x12B),
                                            NAMED(kHeadingFont, 0x131),
                                            ROW(0x132),
                                            ROW(0x133),
                                            ROW(0x134),
                                            ROW(0x12C),
                                            HEAD(5132, UserDevmodeTblEspColor),
                                            ROW(0x507),
                                            ROW(0x12E),
                                            ROW(0x12F),
                                            ROW(0x508),
                                            ROW(0x137),
                                            END_ROW};
// Used for the stamp when kBitmapFile (0x741) holds a name; otherwise UserDevmodeTblEsp is.
const UserDevmodeRow UserDevmodeTblBitmap[] = {ROW(0x129), ROW(0x741), ROW(0x507), ROW(0x12F),
                                               ROW(0x508), ROW(0x740), END_ROW};
const UserDevmodeRow UserDevmodeTblHdr[] = {ROW(0x510),
                                            ROW(0x511),
                                            ROW(0x512),
                                            ROW(0x513),
                                            ROW(0x514),
                                            ROW(0x515),
                                            ROW(0x15F),
                                            ROW(0x160),
                                            ROW(0x161),
                                            ROW(0x162),
                                            ROW(0x163),
                                            ROW(0x164),
                                            NAMED(kHeadingFont, 0x166),
                                            ROW(0x167),
                                            ROW(0x168),
                                            ROW(0x169),
                                            ROW(0x175),
                                            END_ROW};
// The first heading and everything under it are dropped when the stamp name (297) is empty, and
// this holds for a bitmap stamp too.
const UserDevmodeRow UserDevmodeTblStp[] = {HEAD(kHeadingTextStamp, UserDevmodeTblEsp),
                                            ROW(0x506),
                                            ROW(0x153),
                                            ROW(0x725),
                                            HEAD(5122, UserDevmodeTblHdr),
                                            END_ROW};

// 0xB is kScale. While 0x52C, the application scale, is 0, the line shows the device default
// instead of the stored scale.
const UserDevmodeRow UserDevmodeTblDtlOther[] = {
    ROW(0x1C9), ROW(0x534), ROW(0x52C), ROW(0xB),   ROW(0x535), ROW(0x1B8), ROW(0x538),
    ROW(0x524), ROW(0x1C6), ROW(0x1C7), ROW(0x50D), ROW(0x50E), ROW(0x516), ROW(0x14A),
    ROW(0x527), ROW(0x1BB), ROW(0x159), ROW(0x182), ROW(0x1D0), ROW(0x54A), END_ROW};
const UserDevmodeRow UserDevmodeTblFnt[] = {ROW(0x124), ROW(0x537), ROW(0x180), ROW(0x181), END_ROW};
const UserDevmodeRow UserDevmodeTblDtl[] = {ROW(0x536),
                                            ROW(0x528),
                                            ROW(0x1CA),
                                            ROW(0x141A),
                                            ROW(0x141B),
                                            ROW(0x1C8),
                                            HEAD(5177, UserDevmodeTblDtlOther),
                                            HEAD(5106, UserDevmodeTblFnt),
                                            END_ROW};

// The root table, where the walk starts; its rows become the top level of the tree.
const UserDevmodeRow UserDevmodeTbl[] = {HEAD(5102, UserDevmodeTblPap),
                                         HEAD(5103, UserDevmodeTblOut),
                                         HEAD(kHeadingGraphics, UserDevmodeTblGrpClr),
                                         FUNC(0x901E, UserDevmodeTblStp),
                                         HEAD(5120, UserDevmodeTblDtl),
                                         END_ROW};

// Children of job mode 1. 0x140A is kPassword, shown as asterisks.
const UserDevmodeRow UserDevmodeTblSec[] = {ROW(0x1409), ROW(0x140A), ROW(0x14F), ROW(0x727), END_ROW};
const UserDevmodeRow UserDevmodeTblSmp[] = {ROW(0x1409), ROW(0x14F), ROW(0x727), END_ROW};
// Children of job mode 3. 0x1B4 is kBoxPassword, masked in the same way as kPassword.
const UserDevmodeRow UserDevmodeTblKnl[] = {ROW(0x1B3), ROW(0x1B4), ROW(0x14F), ROW(0x727), END_ROW};
const UserDevmodeRow UserDevmodeTblDly[] = {ROW(0x1C3), ROW(0x1C4), ROW(0x14F), ROW(0x727), END_ROW};
const UserDevmodeRow UserDevmodeTblPst[] = {ROW(0x128), ROW(0x505), END_ROW};
const UserDevmodeRow UserDevmodeTblBkl[] = {ROW(0x142), ROW(0x1BE), ROW(0x143), ROW(0x50B),
                                            ROW(0x50C), ROW(0x144), ROW(0x1D1), END_ROW};

// ---- Display ---------------------------------------------------------------------

INT uiDispFavoriteTree(UiData* uiData, HWND dialog, CdddHandle* cddd, LPVOID devmode, INT favorite,
                       INT treeId) {
  // uiData may be null; it is then looked up from the dialog.
  if (!uiData) uiData = uiGetUiData(dialog);
  HWND tree = GetDlgItem(dialog, treeId);
  // Emptied before the checks below, so a later failure leaves an empty tree and not the lines of
  // the previous favorite.
  if (tree) SendMessageW(tree, TVM_DELETEITEM, 0, (LPARAM)TVI_ROOT);
  auto* area = uiData ? static_cast<UserSelWorkArea*>(uiGetUserSelWorkAreabyUiData(uiData)) : nullptr;
  // Without a work area or a tree control nothing can be shown; 0 reports failure.
  if (!area || !tree) return 0;
  LPVOID workDevmode = nullptr, printerData = nullptr;
  uiGetDdmPrtDataByHDlg(dialog, &workDevmode, &printerData);
  // The work area lends its DEVMODE buffer while the Paper page has the
  // dialog open; without it the tree works on a buffer of its own.
  std::vector<BYTE> own;
  LPVOID shown = area->pDevmode;
  if (!shown) {
    // own must outlive the walk, because the context keeps only a pointer into it.
    own.assign(USERSEL_DEVMODE_SIZE, 0);
    shown = own.data();
  }
  if (devmode) {
    // A DEVMODE passed in takes precedence over the favorite number. It must be readable for
    // USERSEL_DEVMODE_SIZE bytes. When the work area lends its buffer, the settings in that buffer
    // are overwritten.
    std::memcpy(shown, devmode, USERSEL_DEVMODE_SIZE);
  } else if (!workDevmode || !LoadCurrentUserUserSel(uiData->hPrinter, workDevmode, printerData, favorite,
                                                     shown, nullptr, nullptr, nullptr)) {
    return 0;
  }
  // An explicit cddd wins over the one in uiData. The favorite becomes 0 when a DEVMODE was passed
  // in, which keeps local_subDispPaperMargin from reading a favorite's stored margins for settings
  // that did not come from it.
  FavTreeContext ctx{uiData,
                     dialog,
                     tree,
                     cddd ? cddd : uiData->hCddd,
                     shown,
                     printerData,
                     uiGetDlgHInst(dialog),
                     devmode ? 0 : favorite};
  return local_subDispUserSel(&ctx, UserDevmodeTbl, TVI_ROOT);
}

INT local_subDispUserSel(FavTreeContext* ctx, const UserDevmodeRow* table, HTREEITEM parent) {
  // A missing table counts as an empty one, not as an error.
  if (!ctx || !table) return 1;
  for (const UserDevmodeRow* row = table; row->iResId != FAVTREE_END_ROW; ++row) {
    WCHAR line[FAVTREE_LINE_CCH] = {};
    INT result = 0;
    // Three routes: no setting id means a heading, a setting with a child is a function shown by
    // name, and the rest get name and value. Job mode and composition go the last way even if
    // given a child, because their value must be seen.
    if (row->wDdmId == 0)
      result = local_MakeDspTextFromRes(ctx, row, parent, line);
    else if (row->pChild && row->wDdmId != kJobMode && row->wDdmId != kComposition)
      result = local_MakeFncName(ctx, row, parent, line);
    else
      result = local_MakeFncAndItemName(ctx, row, parent, line);
    // Covers skipped rows, rows whose maker already inserted its items, and failures. In each case
    // the walk goes on with the next row, and the children of this one are not visited.
    if (result != FAVTREE_INSERT) continue;
    HTREEITEM item = insertItem(ctx, parent, line);
    if (!item) continue;
    // The new item is the parent of the child table's items, so it has to exist first. The depth
    // of the recursion is that of the tables.
    if (const UserDevmodeRow* child = childOf(ctx, row)) local_subDispUserSel(ctx, child, item);
  }
  return 1;
}

// ---- Line makers -------------------------------------------------------------------

INT local_MakeDspTextFromRes(FavTreeContext* ctx, const UserDevmodeRow* row, HTREEITEM parent, LPWSTR out) {
  if (!ctx || !row || !out) return 0;
  out[0] = 0;
  // Skipping the heading also removes the whole stamp branch, since the walker descends only below
  // an inserted item.
  if (row->iResId == kHeadingTextStamp && !local_subDispEspDlg(ctx)) return FAVTREE_SKIP;
  // Hands over before the heading is written: that maker inserts the heading itself, together with
  // the papers below it.
  if (row->iResId == kHeadingMargins) return local_subDispPaperMargin(ctx, row, parent, out);
  std::u16string heading;
  if (row->iResId <= 0 || !loadString(ctx, (UINT)row->iResId, &heading)) return 0;
  Line(out) << heading;
  return FAVTREE_INSERT;
}

INT local_MakeFncName(FavTreeContext* ctx, const UserDevmodeRow* row, HTREEITEM, LPWSTR out) {
  if (!ctx || !row || !out) return 0;
  out[0] = 0;
  std::u16string name;
  // A function without a display name loses its whole subtree, because the walker then inserts no
  // parent for it.
  if (!displayName(ctx, row->wDdmId, &name)) return 0;
  Line(out) << name;
  return FAVTREE_INSERT;
}

INT local_MakeFncAndItemName(FavTreeContext* ctx, const UserDevmodeRow* row, HTREEITEM parent, LPWSTR out) {
  if (!ctx || !row || !out) return 0;
  out[0] = 0;
  WORD type = 0;
  DWORD_PTR value = 0;
  // Read before the special cases, so a setting that the DDM cannot supply gets no line, even when
  // its maker works from other settings, as the password and profile makers do.
  if (!readValue(ctx, row->wDdmId, &type, &value)) return 0;
  switch (row->wDdmId) {
    // Cases that return build the line themselves. Those that break only change the value or
    // decide on visibility, and then use the common line below.
    case kHeaderFace:
    case kStampFace:
      return local_subDispLogFontFaceName(ctx, row, parent, out);
    case kMonitorProfile:
      return local_subDispICCProfileMonitor(ctx, row, parent, out);
    case kImageProfile:
      return local_subDispICCProfileImage(ctx, row, parent, out);
    case kInsertPosition:
      return local_subDispInsertPaperPos(ctx, row, parent, out);
    case kPassword:
    case kBoxPassword:
      return local_subDispSecurityPassword(ctx, row, parent, out);
    case kStampColor:
      return local_subDispStampColor(ctx, row, parent, out);
    case kScale:
      // May replace the local value with the default; the DEVMODE is not touched. The result can
      // be ignored because value stays as read when nothing is replaced.
      local_subDispApplicationScale(ctx, &value);
      break;
    case kIcmIntent:
      if (!local_subDispICMIntent()) return FAVTREE_SKIP;
      break;
    case kStampPosition:
      if (!local_subDispStampPosition(ctx)) return FAVTREE_SKIP;
      break;
    default:
      break;
  }
  return local_CreateSubDispString(ctx, row, row->wDdmId, type, value, out);
}

INT local_CreateSubDispString(FavTreeContext* ctx, const UserDevmodeRow* row, WORD settingId, WORD type,
                              DWORD_PTR value, LPWSTR out) {
  if (!ctx || !out) return 0;
  out[0] = 0;
  Option option(ctx, settingId);
  // Without an option record the selection method is unknown, so the value could not be put into
  // words.
  if (!option.ok) return 0;
  Line line(out);
  if (!head(ctx, row, settingId, settingId, type, value, line)) {
    out[0] = 0;
    return 0;
  }
  // For a setting named N that holds a non-default choice named "A4\r210 x 297", the finished line
  // is "*N : A4". An unknown value gives "*N : ".
  line << valueText(ctx, settingId, option, type, value);
  return FAVTREE_INSERT;
}

INT local_subDispSecurityPassword(FavTreeContext* ctx, const UserDevmodeRow* row, HTREEITEM, LPWSTR out) {
  if (!ctx || !row || !out) return 0;
  out[0] = 0;
  const bool box = row->wDdmId == kBoxPassword;
  // The capability bit decides which setting holds the password; the row always names the
  // unencoded one.
  const bool encoded = ctx->pUiData && (ctx->pUiData->dwCaps[0] & kCapEncodedPassword);
  // Encoded: 1858 for the box password, 5159 for the other. Not encoded: the row's own id, 436 or
  // 5130.
  const WORD stored = encoded ? (box ? kBoxPasswordEncoded : kPasswordEncoded) : row->wDdmId;
  WORD type = 0;
  DWORD_PTR value = 0;
  if (!readValue(ctx, stored, &type, &value) || type != DDMT_STRING) return 0;
  std::u16string password = text(stringOf(type, value));
  // The stored form may differ in length from the password, so it is decoded to learn how many
  // asterisks to show. If decoding fails the password counts as empty and no asterisks follow the
  // colon.
  if (encoded && !password.empty()) {
    LPWSTR plain = nullptr;
    password.clear();
    if (uiEncodeOrDecodeData(2, stringOf(type, value), &plain) && plain) password = plain;
    if (plain) GlobalFree(plain);
  }
  Line line(out);
  // The name comes from the row, but the star compares the stored form, encoded or not, with the
  // default of the setting that holds it.
  if (!head(ctx, row, row->wDdmId, stored, type, value, line)) {
    out[0] = 0;
    return 0;
  }
  // One asterisk per character; only the length of the text reaches the line.
  line << std::u16string(password.size(), u'*');
  return FAVTREE_INSERT;
}

INT local_subDispStampColor(FavTreeContext* ctx, const UserDevmodeRow* row, HTREEITEM parent, LPWSTR out) {
  if (!ctx || !row || !out) return 0;
  out[0] = 0;
  WORD type = 0;
  DWORD_PTR value = 0;
  if (!readValue(ctx, kStampColor, &type, &value) || type == DDMT_STRING) return 0;
  // Laid out as a COLORREF: red in the low byte, then green, then blue.
  const DWORD colour = cdmDmConvertDWORD(type, &value);
  DWORD_PTR def = 0;
  WORD defType = 0, err = 0;
  DWORD defColour = 0;
  // The default comes from the device data when it has one, else from the built-in stamp. A
  // default of string type leaves defColour at 0.
  if (ctx->hCddd && cdddGetDefaultDataInfo(ctx->hCddd, kStampColor, &def, &defType, &err)) {
    if (defType != DDMT_STRING) defColour = (DWORD)def;
    cdddGetDefaultDataFree(def, defType);
  } else {
    StampInfo stamp;
    defaultStamp(&stamp);
    defColour = stamp.crColor;
  }
  static constexpr const char16_t* kNames[3] = {u"R", u"G", u"B"};
  for (int i = 0; i < 3; ++i) {
    // For colour 0x0080FF and default 0 the shifts by 0, 8 and 16 give 255, 128 and 0, so the
    // lines are "*R : 255", "*G : 128" and "B : 0".
    const DWORD now = (colour >> (8 * i)) & 0xFF, was = (defColour >> (8 * i)) & 0xFF;
    WCHAR own[FAVTREE_LINE_CCH];
    // R and G are inserted here and B is left in out for the walker to insert. As each item goes
    // in last, the order R, G, B holds.
    Line line(i == 2 ? out : own);
    if (now != was) line << u"*";
    line << kNames[i] << u" : " << decimal(now);
    if (i < 2) insertItem(ctx, parent, own);
  }
  return FAVTREE_INSERT;
}

INT local_subDispLogFontFaceName(FavTreeContext* ctx, const UserDevmodeRow* row, HTREEITEM, LPWSTR out) {
  if (!ctx || !row || !out) return 0;
  out[0] = 0;
  WORD type = 0;
  DWORD_PTR value = 0;
  if (!readValue(ctx, row->wDdmId, &type, &value) || type != DDMT_STRING) return 0;
  const std::u16string face = text(stringOf(type, value));
  std::u16string def;
  // Font defaults come from the built-in stamp or header font and not from the device data, so
  // differsFromDefault is not used for the star.
  if (row->wDdmId == kStampFace) {
    StampInfo stamp;
    defaultStamp(&stamp);
    def = text(stamp.lfFont.lfFaceName);
  } else {
    LOGFONTW font{};
    SetDefaultHeaderLogFont(&font);
    def = text(font.lfFaceName);
  }
  std::u16string heading;
  // The rows for both faces name the font heading themselves; the fallback serves a row without a
  // resource id.
  if (!loadString(ctx, row->iResId > 0 ? (UINT)row->iResId : (UINT)kHeadingFont, &heading)) return 0;
  Line line(out);
  if (face != def) line << u"*";
  line << heading << u" : " << face;
  return FAVTREE_INSERT;
}

INT local_subDispICCProfileMonitor(FavTreeContext* ctx, const UserDevmodeRow*, HTREEITEM, LPWSTR out) {
  if (!ctx || !out) return 0;
  out[0] = 0;
  WORD type = 0;
  DWORD_PTR on = 0;
  if (!readValue(ctx, kMonitorProfileOn, &type, &on)) return 0;
  std::u16string name, shown;
  if (!displayName(ctx, kMonitorProfileOn, &name)) return 0;
  // Switched on, the line shows the profile's name, which is empty if the value is not a string.
  // Switched off, it shows the "none" text.
  if (cdmDmConvertDWORD(type, &on)) {
    WORD profileType = 0;
    DWORD_PTR profile = 0;
    if (!readValue(ctx, kMonitorProfile, &profileType, &profile)) return 0;
    shown = text(stringOf(profileType, profile));
  } else if (!loadString(ctx, kStringNone, &shown)) {
    return 0;
  }
  Line line(out);
  // The star follows the switch, so choosing another profile while the switch is at its default
  // adds none.
  if (differsFromDefault(ctx, kMonitorProfileOn, type, on)) line << u"*";
  line << name << u" : " << shown;
  return FAVTREE_INSERT;
}

INT local_subDispICCProfileImage(FavTreeContext* ctx, const UserDevmodeRow*, HTREEITEM, LPWSTR out) {
  if (!ctx || !out) return 0;
  out[0] = 0;
  WORD onType = 0, defaultType = 0;
  DWORD_PTR on = 0, useDefault = 0;
  if (!readValue(ctx, kImageProfileOn, &onType, &on) ||
      !readValue(ctx, kImageProfileDefault, &defaultType, &useDefault))
    return 0;
  std::u16string name, shown;
  if (!displayName(ctx, kImageProfileOn, &name)) return 0;
  // The default-profile flag is tested first and wins over the switch: flag 1 with switch 0 shows
  // the default-profile text. Only flag 0 with switch 1 leads to the profile's own name.
  if (cdmDmConvertDWORD(defaultType, &useDefault)) {
    if (!loadString(ctx, kStringDefaultProfile, &shown)) return 0;
  } else if (!cdmDmConvertDWORD(onType, &on)) {
    if (!loadString(ctx, kStringNone, &shown)) return 0;
  } else {
    WORD profileType = 0;
    DWORD_PTR profile = 0;
    if (!readValue(ctx, kImageProfile, &profileType, &profile)) return 0;
    shown = text(stringOf(profileType, profile));
  }
  Line line(out);
  // The star depends on the default-profile flag alone, although the name is that of the on/off
  // switch.
  if (differsFromDefault(ctx, kImageProfileDefault, defaultType, useDefault)) line << u"*";
  line << name << u" : " << shown;
  return FAVTREE_INSERT;
}

INT local_subDispInsertPaperPos(FavTreeContext* ctx, const UserDevmodeRow* row, HTREEITEM, LPWSTR out) {
  if (!ctx || !out) return 0;
  out[0] = 0;
  WORD type = 0;
  DWORD_PTR value = 0;
  if (!readValue(ctx, kInsertPosition, &type, &value)) return 0;
  WCHAR positions[FAVTREE_LINE_CCH] = {};
  // The text is built from the DEVMODE, so the value read above serves only for the star. Without
  // any text the line is left out.
  if (!uiCvi_MakeDispPosStrByDmValue(positions, sizeof positions, ctx->hDlg, ctx->pDevmode,
                                     DspInfoInsertPosition, CVI_MAX_POSITIONS))
    return 0;
  Line line(out);
  if (!head(ctx, row, kInsertPosition, kInsertPosition, type, value, line)) {
    out[0] = 0;
    return 0;
  }
  line << positions;
  return FAVTREE_INSERT;
}

INT local_subDispPaperMargin(FavTreeContext* ctx, const UserDevmodeRow* row, HTREEITEM parent, LPWSTR out) {
  if (!ctx || !row || !out) return 0;
  out[0] = 0;
  WORD type = 0;
  DWORD_PTR mode = 0;
  // The margins branch exists only while the margin mode differs from its default; at the default
  // the heading is skipped too.
  if (!readValue(ctx, kAppMargin, &type, &mode) || !differsFromDefault(ctx, kAppMargin, type, mode))
    return FAVTREE_SKIP;
  std::u16string heading;
  if (!loadString(ctx, (UINT)row->iResId, &heading)) return 0;
  WCHAR line[FAVTREE_LINE_CCH];
  // This buffer is used again for each paper and each margin; the tree holds its own copy of the
  // text by then.
  Line(line) << heading;
  HTREEITEM top = insertItem(ctx, parent, line);
  if (!top) return 0;
  DWORD_PTR orientation = 0;
  WORD orientationType = 0;
  // A failure is tolerated: the type and value were initialized to 0 and are converted as they
  // stand.
  readValue(ctx, kOrientation, &orientationType, &orientation);
  const WORD turn = cdmDmConvertWORD(orientationType, &orientation);
  LONG defaults[4] = {};
  // Defaults depend on the orientation, so it has to be read before this call. They serve each
  // paper without stored margins.
  PpMgn_GetDefaultUiMargin(defaults, turn);
  HKEY key = nullptr;
  const HANDLE printer = ctx->pUiData ? ctx->pUiData->hPrinter : nullptr;
  // Only a real favorite slot has stored margins. With favorite 0, or without a printer handle,
  // key stays null and each paper shows the defaults.
  if (printer && ctx->iFavorite >= 1 && ctx->iFavorite <= USERSEL_MAX_SLOTS)
    OpenCurrentUserUserSelPpMgn(printer, &key, ctx->iFavorite);
  Option papers(ctx, kPaper);
  for (DWORD i = 1; papers.ok && i <= papers.count; ++i) {
    Choice choice(ctx, kPaper, i);
    // The first choice that cannot be read ends the list, whereas a paper whose item cannot be
    // inserted is only passed over.
    if (!choice.ok || !choice.data->pValue) break;
    const WORD paperId = cdmDmConvertWORD(choice.data->wValueType, choice.data->pValue);
    Line(line) << cutAtLastReturn(choice.data->pName);
    HTREEITEM paper = insertItem(ctx, top, line);
    if (!paper) continue;
    LONG margin[4];
    std::memcpy(margin, defaults, sizeof margin);
    // Stored margins are looked up under the paper's id in decimal: paper 9 is read as "9".
    const std::u16string valueName = decimal(paperId);
    // The defaults are copied again after a failed read, which may have filled part of the record.
    if (key && !GetCurrentUserUserSelPpMgnbyPaperID(printer, key, valueName.c_str(), turn, margin))
      std::memcpy(margin, defaults, sizeof margin);
    // Side 0 shows margin[3] under setting 1825, side 1 shows margin[2] under 1826, and so on. A
    // side without a display name is left out, and the others still appear.
    for (int side = 0; side < 4; ++side)
      if (local_subDispPaperMarginValue(ctx, kMarginSetting[side], margin[kMarginValue[side]], line) ==
          FAVTREE_INSERT)
        insertItem(ctx, paper, line);
  }
  // Nothing returns between opening the key and this point, so it is closed on each path; an early
  // return added above would leak it.
  if (key) RegCloseKey(key);
  // Tells the walker that the items are already in the tree, so it adds none and does not look for
  // children.
  return FAVTREE_INSERTED;
}

INT local_subDispPaperMarginValue(FavTreeContext* ctx, WORD settingId, LONG value, LPWSTR out) {
  if (!ctx || !out) return 0;
  out[0] = 0;
  std::u16string name;
  if (!displayName(ctx, settingId, &name)) return 0;
  Line line(out);
  // Going through DWORD keeps a negative margin from being sign-extended in 64-bit builds: -5
  // becomes 0xFFFFFFFB in the low half, which still reads as -5 as a LONG.
  if (differsFromDefault(ctx, settingId, DDMT_LONG, (DWORD_PTR)(DWORD)value)) line << u"*";
  // Uses 1 for the places argument, where valueText passes 0.
  line << name << u" : " << numberText(1, DDMT_LONG, (DWORD)value);
  return FAVTREE_INSERT;
}

// ---- Helpers ---------------------------------------------------------------------------

INT local_RemakeDspFncName(LPCWSTR name, LPWSTR out, INT cch) {
  // out is made an empty string before the name is checked, so a refused name leaves no old text
  // behind.
  if (!out || cch <= 0) return 0;
  out[0] = 0;
  if (!name || name[0] == u'!') return 0;
  INT n = 0;
  // Stops at the first line feed and keeps room for the terminator: "Paper\nSize" gives "Paper",
  // and "Paper" with cch 4 gives "Pap". An empty name succeeds with empty text.
  while (name[n] && name[n] != u'\n' && n + 1 < cch) {
    out[n] = name[n];
    ++n;
  }
  out[n] = 0;
  return 1;
}

INT local_subDispStampPosition(FavTreeContext* ctx) {
  WORD type = 0;
  DWORD_PTR value = 0;
  // The position is shown only while the repeat setting reads as 0. A setting that cannot be read
  // hides it as well.
  return ctx && readValue(ctx, kStampRepeat, &type, &value) && cdmDmConvertDWORD(type, &value) == 0 ? 1 : 0;
}

INT local_subDispEspDlg(FavTreeContext* ctx) {
  WORD type = 0;
  DWORD_PTR value = 0;
  // Relies on stringOf never returning null. A missing, non-string or empty name hides the stamp
  // branch.
  return ctx && readValue(ctx, kStampName, &type, &value) && *stringOf(type, value) ? 1 : 0;
}

const UserDevmodeRow* local_subDispStpDlg(FavTreeContext* ctx) {
  WORD type = 0;
  DWORD_PTR value = 0;
  // A null context or an unreadable setting counts as no bitmap, so the text stamp's table is the
  // fallback.
  const bool bitmap = ctx && readValue(ctx, kBitmapFile, &type, &value) && *stringOf(type, value);
  return bitmap ? UserDevmodeTblBitmap : UserDevmodeTblEsp;
}

INT local_subDispICMIntent(void) {
  WORD version = 0;
  // Only a result of exactly 1 counts as available; the version filled in is not used.
  return osVer_IsAvaliableICM(&version) == 1 ? 1 : 0;
}

INT local_subDispApplicationScale(FavTreeContext* ctx, DWORD_PTR* value) {
  if (!ctx || !value || !ctx->hCddd) return 0;
  WORD type = 0;
  DWORD_PTR appScale = 0;
  // A non-zero application scale, or one that cannot be read, leaves *value as it is.
  if (!readValue(ctx, kAppScale, &type, &appScale) || cdmDmConvertDWORD(type, &appScale) != 0) return 0;
  DWORD_PTR def = 0;
  WORD defType = 0, err = 0;
  if (!cdddGetDefaultDataInfo(ctx->hCddd, kScale, &def, &defType, &err)) return 0;
  const bool number = defType != DDMT_STRING;
  // The number is taken out before def is freed. The star test later compares this value with the
  // same default. A string default cannot stand for a scale, so *value is then kept and 0
  // returned.
  if (number) *value = (DWORD)def;
  cdddGetDefaultDataFree(def, defType);
  return number ? 1 : 0;
}
