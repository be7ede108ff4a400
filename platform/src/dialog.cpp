#include "plat/dialog.h"

#include <mutex>

#include "plat/control.h"
#include "state.h"
#include "strutil.h"

namespace {

// The answer of a box's default button: MB_DEFBUTTONn picks the n-th button
// of the box's button set, the first one when the box has fewer.
int defaultAnswer(UINT type) {
  static const int kOk[] = {IDOK};
  static const int kOkCancel[] = {IDOK, IDCANCEL};
  static const int kAbortRetryIgnore[] = {IDABORT, IDRETRY, IDIGNORE};
  static const int kYesNoCancel[] = {IDYES, IDNO, IDCANCEL};
  static const int kYesNo[] = {IDYES, IDNO};
  static const int kRetryCancel[] = {IDRETRY, IDCANCEL};
  static const int kCancelTryContinue[] = {IDCANCEL, IDTRYAGAIN, IDCONTINUE};
  const int* buttons = kOk;
  size_t count = 1;
  switch (type & MB_TYPEMASK) {
    case MB_OKCANCEL:
      buttons = kOkCancel, count = 2;
      break;
    case MB_ABORTRETRYIGNORE:
      buttons = kAbortRetryIgnore, count = 3;
      break;
    case MB_YESNOCANCEL:
      buttons = kYesNoCancel, count = 3;
      break;
    case MB_YESNO:
      buttons = kYesNo, count = 2;
      break;
    case MB_RETRYCANCEL:
      buttons = kRetryCancel, count = 2;
      break;
    case MB_CANCELTRYCONTINUE:
      buttons = kCancelTryContinue, count = 3;
      break;
    default:
      break;
  }
  size_t index = (type & MB_DEFMASK) >> 8;
  return buttons[index < count ? index : 0];
}

}  // namespace

int WINAPI MessageBoxW(HWND owner, LPCWSTR text, LPCWSTR caption, UINT type) {
  PlatMessageBox box;
  box.text = text ? std::u16string(text, plat::wlen(text)) : std::u16string();
  // Windows titles a box without caption "Error".
  box.caption = caption ? std::u16string(caption, plat::wlen(caption)) : std::u16string(u"Error");
  box.flags = type;
  box.owner = owner;
  std::lock_guard lk(plat::stateMutex());
  auto& s = plat::state();
  if (!s.messageBoxAnswers.empty()) {
    box.answer = s.messageBoxAnswers.front();
    box.scripted = true;
    s.messageBoxAnswers.pop_front();
  } else {
    box.answer = defaultAnswer(type);
  }
  s.messageBoxLog.push_back(box);
  return box.answer;
}

void plat_PushMessageBoxAnswer(int answer) {
  std::lock_guard lk(plat::stateMutex());
  plat::state().messageBoxAnswers.push_back(answer);
}

std::vector<PlatMessageBox> plat_MessageBoxLog(void) {
  std::lock_guard lk(plat::stateMutex());
  return plat::state().messageBoxLog;
}

void plat_ClearMessageBoxes(void) {
  std::lock_guard lk(plat::stateMutex());
  plat::state().messageBoxLog.clear();
  plat::state().messageBoxAnswers.clear();
}

size_t plat_PendingMessageBoxAnswers(void) {
  std::lock_guard lk(plat::stateMutex());
  return plat::state().messageBoxAnswers.size();
}
