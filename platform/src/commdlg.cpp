// Common dialogs answered from the test's script queue, and the recorded
// shell and help requests.
#include <algorithm>
#include <deque>
#include <mutex>
#include <optional>

#include "plat/win.h"
#include "strutil.h"
#include "wnd.h"

namespace plat {
namespace {

// One queued reply. With `ok` false the dialog counts as cancelled, and `error` becomes the value
// CommDlgExtendedError() reports.
struct FileAnswer {
  bool ok = false;
  std::u16string path;
  DWORD error = 0;
};
struct ColorAnswer {
  bool ok = false;
  COLORREF colour = 0;
};

// The queues, logs and last error, all guarded by `mu`.
struct Common {
  std::mutex mu;
  std::deque<FileAnswer> files;
  std::deque<ColorAnswer> colours;
  std::vector<PlatCommonDialogCall> log;
  std::vector<PlatShellCall> shell;
  std::vector<PlatHelpCall> help;
  DWORD lastError = 0;
};

Common& common() {
  static Common* c = new Common;
  return *c;
}

// A null pointer or an integer resource id gives empty text, since neither can be read as a
// string.
std::u16string str(LPCWSTR s) {
  return s && !IS_INTRESOURCE(s) ? std::u16string(s, wlen(s)) : std::u16string();
}

// A filter: pairs of terminated texts ended by an empty one; NULs shown as '|'.
std::u16string filterText(LPCWSTR f) {
  std::u16string out;
  if (!f) return out;
  // "Text\0*.txt\0\0" comes out as "Text|*.txt|". The cap of 512 pieces stops the walk when the
  // closing empty text is absent.
  for (int pieces = 0; *f && pieces < 512; ++pieces) {
    size_t n = wlen(f);
    out.append(f, n);
    out += u'|';
    f += n + 1;
  }
  return out;
}

// Takes the lock itself. The mutex is not recursive, so a caller must not already hold it.
void setError(DWORD e) {
  std::lock_guard lk(common().mu);
  common().lastError = e;
}

// Records the request, lets the modal run, then applies the next queued answer to the caller's
// structure. A missing structure or one of unknown size fails before anything is logged or taken
// from the queue.
BOOL fileDialog(LPOPENFILENAMEW ofn, int kind) {
  if (!ofn ||
      (ofn->lStructSize != PLAT_OPENFILENAMEW_SIZE && ofn->lStructSize != PLAT_OPENFILENAMEW_V1_SIZE)) {
    setError(CDERR_STRUCTSIZE);
    return FALSE;
  }
  PlatCommonDialogCall call;
  call.kind = kind;
  call.owner = ofn->hwndOwner;
  call.structSize = ofn->lStructSize;
  call.flags = ofn->Flags;
  call.title = str(ofn->lpstrTitle);
  call.filter = filterText(ofn->lpstrFilter);
  call.filterIndex = ofn->nFilterIndex;
  call.initialDir = str(ofn->lpstrInitialDir);
  call.defaultExt = str(ofn->lpstrDefExt);
  // The search stops at nMaxFile, so a buffer without a terminator is not read past its end.
  if (ofn->lpstrFile && ofn->nMaxFile)
    call.file.assign(ofn->lpstrFile,
                     std::find(ofn->lpstrFile, ofn->lpstrFile + ofn->nMaxFile, 0) - ofn->lpstrFile);
  PlatModal info{nullptr, kind, -1, 0, call.title};
  // Cleared before the dialog opens, so an earlier failure does not show through when this one
  // succeeds or finds no answer.
  setError(0);
  std::optional<FileAnswer> answer;
  // A modal that may not open uses up no answer. The queue is read only after the modal has run,
  // and the lock is not held meanwhile, so an answer pushed during the run still counts.
  if (wnd_ModalMayOpen(info)) {
    wnd_RunCommonModal(info);
    std::lock_guard lk(common().mu);
    if (!common().files.empty()) {
      answer = common().files.front();
      common().files.pop_front();
    }
  }
  BOOL ok = FALSE;
  if (answer && answer->ok) {
    const std::u16string& p = answer->path;
    // The terminator needs room too: with nMaxFile 260, a path of 259 characters fits and one of
    // 260 does not. On failure the caller's buffer is untouched, but the answer has been used.
    if (!ofn->lpstrFile || p.size() + 1 > ofn->nMaxFile) {
      setError(FNERR_BUFFERTOOSMALL);
    } else {
      std::copy(p.begin(), p.end(), ofn->lpstrFile);
      ofn->lpstrFile[p.size()] = 0;
      // For "C:\a\b.txt" the last separator is at 4 and the dot at 6, giving file offset 5 and
      // extension offset 7.
      size_t name = p.find_last_of(u"\\/");
      name = name == std::u16string::npos ? 0 : name + 1;
      size_t dot = p.find_last_of(u'.');
      ofn->nFileOffset = (WORD)name;
      // A dot before the name belongs to a folder: "C:\a.b\c" has its dot at 4 and its name at 7,
      // so the extension offset is 0.
      ofn->nFileExtension = (WORD)(dot != std::u16string::npos && dot >= name ? dot + 1 : 0);
      if (ofn->lpstrFileTitle && ofn->nMaxFileTitle)
        wnd_CopyText(p.substr(name), ofn->lpstrFileTitle, (int)ofn->nMaxFileTitle);
      ok = TRUE;
      call.answer = p;
    }
  } else if (answer) {
    setError(answer->error);
  }
  // Logged last so that the entry carries the outcome as well as the request.
  call.ok = ok;
  std::lock_guard lk(common().mu);
  common().log.push_back(call);
  return ok;
}

}  // namespace

void commdlg_ResetForTests() {
  auto& c = common();
  std::lock_guard lk(c.mu);
  c.files.clear();
  c.colours.clear();
  c.log.clear();
  c.shell.clear();
  c.help.clear();
  c.lastError = 0;
}

}  // namespace plat

using namespace plat;

BOOL WINAPI GetOpenFileNameW(LPOPENFILENAMEW ofn) { return fileDialog(ofn, PLAT_MODAL_OPENFILE); }
BOOL WINAPI GetSaveFileNameW(LPOPENFILENAMEW ofn) { return fileDialog(ofn, PLAT_MODAL_SAVEFILE); }

BOOL WINAPI ChooseColorW(LPCHOOSECOLORW cc) {
  // 36 bytes on the 32-bit system; the native record is accepted as well.
  if (!cc || (cc->lStructSize != 36 && cc->lStructSize != sizeof(CHOOSECOLORW))) {
    setError(CDERR_STRUCTSIZE);
    return FALSE;
  }
  PlatCommonDialogCall call;
  call.kind = PLAT_MODAL_COLOR;
  call.owner = cc->hwndOwner;
  call.structSize = cc->lStructSize;
  call.flags = cc->Flags;
  // rgbResult is both input and output, so the initial colour is recorded before an answer can
  // overwrite it.
  call.colour = cc->rgbResult;
  PlatModal info{nullptr, PLAT_MODAL_COLOR, -1, 0, u""};
  setError(0);
  std::optional<ColorAnswer> answer;
  if (wnd_ModalMayOpen(info)) {
    wnd_RunCommonModal(info);
    std::lock_guard lk(common().mu);
    if (!common().colours.empty()) {
      answer = common().colours.front();
      common().colours.pop_front();
    }
  }
  call.ok = answer && answer->ok;
  // On a cancel or an empty queue the caller's colour stays unchanged.
  if (call.ok) cc->rgbResult = answer->colour;
  std::lock_guard lk(common().mu);
  common().log.push_back(call);
  return call.ok ? TRUE : FALSE;
}

DWORD WINAPI CommDlgExtendedError(void) {
  std::lock_guard lk(common().mu);
  return common().lastError;
}

HINSTANCE WINAPI ShellExecuteW(HWND window, LPCWSTR verb, LPCWSTR file, LPCWSTR parameters, LPCWSTR directory,
                               INT show) {
  PlatShellCall call{window, str(verb), str(file), str(parameters), str(directory), show};
  std::lock_guard lk(common().mu);
  common().shell.push_back(call);
  // Callers of ShellExecute take a value above 32 as success.
  return (HINSTANCE)(ULONG_PTR)42;
}

BOOL WINAPI WinHelpW(HWND window, LPCWSTR helpFile, UINT command, ULONG_PTR data) {
  PlatHelpCall call{window, str(helpFile), command, data, {}};
  // Only these two commands pass a table pointer in `data`. For the others it is kept as a plain
  // number.
  if ((command == HELP_WM_HELP || command == HELP_CONTEXTMENU) && data) {
    // The table of {control id, context id} pairs, ended by a 0 id.
    auto* pairs = (const DWORD*)data;
    // The table {5, 100, 0} adds 5 and 100 to the list. At most 1024 pairs are read if the ending
    // 0 is absent.
    for (int i = 0; i < 1024 && pairs[2 * i]; ++i) {
      call.pairs.push_back(pairs[2 * i]);
      call.pairs.push_back(pairs[2 * i + 1]);
    }
  }
  std::lock_guard lk(common().mu);
  common().help.push_back(call);
  return TRUE;
}

// Answers are used in the order pushed, one for each open or save dialog that runs. Both kinds
// share this queue.
void plat_PushFileAnswer(const std::u16string& path) {
  std::lock_guard lk(common().mu);
  common().files.push_back({true, path, 0});
}

// An extendedError of 0 is the plain user cancel; other values make the dialog look as if it
// failed.
void plat_PushFileCancel(DWORD extendedError) {
  std::lock_guard lk(common().mu);
  common().files.push_back({false, u"", extendedError});
}

void plat_PushColorAnswer(COLORREF colour) {
  std::lock_guard lk(common().mu);
  common().colours.push_back({true, colour});
}

void plat_PushColorCancel() {
  std::lock_guard lk(common().mu);
  common().colours.push_back({false, 0});
}

// Returns a copy, so the result stays usable after the logs are cleared.
std::vector<PlatCommonDialogCall> plat_CommonDialogLog() {
  std::lock_guard lk(common().mu);
  return common().log;
}

std::vector<PlatShellCall> plat_ShellLog() {
  std::lock_guard lk(common().mu);
  return common().shell;
}

std::vector<PlatHelpCall> plat_HelpLog() {
  std::lock_guard lk(common().mu);
  return common().help;
}

// Also drops unused queued answers and the last dialog error, so push answers after this call.
void plat_ClearDesktopLogs() { commdlg_ResetForTests(); }
