#include "ui_dspcom.h"

#include <string>

#include "ui_data.h"

namespace {

std::u16string loadString(HINSTANCE resource, INT id, INT chars) {
  if (id == -3) return {};
  std::u16string s(chars, u'\0');
  INT n = LoadStringW(resource, (UINT)id, s.data(), chars);
  s.resize(n > 0 ? n : 0);
  return s;
}

bool put(LPWSTR out, INT chars, const std::u16string& s) {
  if (!out || chars <= 0) return false;
  size_t n = s.size() < (size_t)chars - 1 ? s.size() : (size_t)chars - 1;
  s.copy(out, n);
  out[n] = 0;
  return true;
}

char16_t upper(char16_t c) { return c >= u'a' && c <= u'z' ? (char16_t)(c - 32) : c; }

}  // namespace

INT local_InsertShortCutKey(LPWSTR out, INT chars, LPCWSTR name, LPCWSTR accel, LPCWSTR pattern) {
  if (!out || chars <= 0) return 0;
  out[0] = 0;
  std::u16string n = name ? name : u"";
  std::u16string a = accel ? accel : u"";
  size_t at = std::u16string::npos;
  const char16_t marker = pattern && pattern[0] ? pattern[0] : 0;
  size_t m = marker ? a.find(marker) : std::u16string::npos;
  if (m != std::u16string::npos && m + 1 < a.size()) {
    const char16_t letter = upper(a[m + 1]);
    for (size_t i = 0; i < n.size() && at == std::u16string::npos; ++i)
      if (upper(n[i]) == letter) at = i;
  }
  if (at != std::u16string::npos) n.insert(at, 1, marker);
  if (n.size() + 1 > (size_t)chars) return 0;
  put(out, chars, n);
  return at != std::u16string::npos ? 1 : 0;
}

INT uiDspCom_MakeTitle(HINSTANCE resource, LPWSTR out, INT chars, LPCWSTR name, INT accelId, INT suffixId,
                       LPCWSTR extra) {
  if (!out || chars <= 0) return 0;
  const std::u16string accel = loadString(resource, accelId, 16);
  const std::u16string suffix = loadString(resource, suffixId, 16);
  const std::u16string pattern = loadString(resource, IDS_ACCEL_PATTERN, 16);
  std::u16string marked(UI_TITLE_CHARS + 16, u'\0');
  INT inserted =
      local_InsertShortCutKey(marked.data(), (INT)marked.size(), name, accel.c_str(), pattern.c_str());
  marked.resize(std::char_traits<char16_t>::length(marked.c_str()));
  if (marked.empty() && name) marked = name;
  std::u16string title = marked + (extra ? extra : u"");
  if (!inserted) title += accel;
  title += suffix;
  put(out, chars, title);
  return 1;
}

INT uiDspCom_MakeResTitle(HINSTANCE resource, LPWSTR out, INT chars, INT nameId, INT accelId, INT suffixId,
                          LPCWSTR extra) {
  const std::u16string name = loadString(resource, nameId, 128);
  return uiDspCom_MakeTitle(resource, out, chars, name.c_str(), accelId, suffixId, extra);
}

INT uiDspCom_MakeDDDTitle(HWND dialog, LPWSTR out, INT chars, WORD settingId, INT accelId, INT suffixId,
                          LPCWSTR extra) {
  if (!out || chars <= 0) return 0;
  CdddHandle* cddd = uiGetCFileInfoByHDlg(dialog);
  HINSTANCE resource = uiGetDlgHInst(dialog);
  out[0] = 0;
  LPWSTR name = nullptr;
  void* option = nullptr;
  WORD err = 0;
  INT result = 0;
  if (cddd && cdddGetSelectItemInfo(cddd, settingId, nullptr, nullptr, &name, &option, &err) && name)
    result = uiDspCom_MakeTitle(resource, out, chars, name, accelId, suffixId, extra);
  if (option) cdddSelectItemInfoFree(option);
  return result;
}
