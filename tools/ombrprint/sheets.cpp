#include "sheets.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "devmode/devmode.h"
#include "plat/control.h"
#include "plat/script.h"
#include "plat/winddiui.h"
#include "settings/ddm_access.h"
#include "settings/ddm_layout.h"

namespace {

typedef LONG(WINAPI* DocumentPropertiesFn)(HWND, HANDLE, LPWSTR, DEVMODEW*, DEVMODEW*, DWORD);
typedef BOOL(WINAPI* PrinterPropertiesFn)(HWND, HANDLE);
typedef BOOL(WINAPI* PrinterEventFn)(LPWSTR, INT, DWORD, LPARAM);

std::string narrow(const std::u16string& s) {
  std::string out;
  for (char16_t c : s) out += c < 0x80 ? (char)c : '?';
  return out;
}

std::u16string textOf(HWND window) {
  WCHAR buffer[256] = {};
  const int n = GetWindowTextW(window, buffer, 256);
  return std::u16string(buffer, n > 0 ? n : 0);
}

// A file name made of a title: letters and digits kept, the rest '-'.
std::string fileName(const std::string& title) {
  std::string out;
  for (char c : title) out += std::isalnum((unsigned char)c) ? (char)std::tolower((unsigned char)c) : '-';
  return out.empty() ? "page" : out;
}

bool sameTitle(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (std::tolower((unsigned char)a[i]) != std::tolower((unsigned char)b[i])) return false;
  return true;
}

class Runner {
 public:
  Runner(SheetRun& run, SheetResult& result) : run_(run), result_(result) {}

  void operator()(const PlatModal& m) {
    if (!m.window) return;  // a common dialog answers from its empty queue: cancelled
    if (!result_.scriptError.empty()) {
      close(m.window, VK_ESCAPE);
      return;
    }
    const bool sheet = m.kind == PLAT_MODAL_SHEET;
    if (sheet && m.depth == 1) {
      visitPages(m.window);
    } else {
      draw(m.window, m.window, "dialog-" + std::to_string(m.templateId) + "-" + narrow(m.title));
    }
    while (next_ < run_.actions.size()) {
      const UiAction& a = run_.actions[next_++];
      if (!act(a, m.window, sheet)) {
        close(m.window, VK_ESCAPE);
        return;
      }
      // The action closed it: an ended dialog hides at once and goes when
      // its wait returns.
      if (!IsWindow(m.window) || !IsWindowVisible(m.window)) return;
    }
    if (m.depth > 1) {
      result_.leftOpen = true;
      close(m.window, VK_ESCAPE);
    } else {
      close(m.window, VK_RETURN);
    }
  }

  // Actions left when the sheet has gone: each would act on nothing.
  void checkAllRan() {
    if (result_.scriptError.empty() && next_ < run_.actions.size())
      fail(run_.actions[next_], "the sheet has closed: nothing is left to act on");
  }

 private:
  void fail(const UiAction& a, const std::string& what) {
    result_.scriptLine = a.line;
    result_.scriptError = what;
  }

  // The dialog's own OK (its default push button) or Cancel, pressed as a
  // user clicks it (the focus moves to it first); as Enter or Escape do
  // when the dialog has no such button.
  static bool press(HWND window, UINT key) {
    HWND button = plat_DialogButton(window, key);
    return button ? plat_Click(button) : plat_DialogKey(window, key);
  }
  static void close(HWND window, UINT key) {
    if (!press(window, key) && key == VK_ESCAPE)
      SendMessageW(window, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
  }

  void draw(HWND picture, HWND dumped, const std::string& name) {
    if (run_.pictures.empty()) return;
    const std::string base = run_.pictures + "/" + fileName(name);
    if (plat_WriteWindowPicture(picture, (base + ".png").c_str())) result_.files.push_back(base + ".png");
    std::ofstream(base + ".txt") << plat_DumpWindow(dumped);
    result_.files.push_back(base + ".txt");
  }

  void visitPages(HWND sheet) {
    titles_.clear();
    for (int i = 0; i < 100 && plat_SheetSelectPage(sheet, i); ++i) {
      HWND page = plat_SheetPage(sheet, i);
      const std::string title = narrow(textOf(page));
      titles_.push_back(title);
      result_.pages.push_back(title);
      char prefix[8];
      std::snprintf(prefix, sizeof prefix, "%02d-", i + 1);
      draw(sheet, page, prefix + title);
    }
    if (!titles_.empty()) plat_SheetSelectPage(sheet, 0);
  }

  bool act(const UiAction& a, HWND window, bool sheet) {
    if (a.kind == UiAction::Page) {
      if (!sheet) return fail(a, "page: a dialog has no pages"), false;
      int index = (int)a.number;
      if (!a.name.empty()) {
        index = -1;
        for (size_t i = 0; i < titles_.size(); ++i)
          if (sameTitle(titles_[i], a.name)) index = (int)i;
      }
      if (index < 0 || !plat_SheetSelectPage(window, index))
        return fail(a, "no page " + (a.name.empty() ? std::to_string(a.number) : "'" + a.name + "'")), false;
      return true;
    }
    HWND where = sheet ? plat_SheetPage(window, plat_SheetCurrentPage(window)) : window;
    if (a.kind == UiAction::File) {
      plat_PushFileAnswer(std::u16string(a.text.begin(), a.text.end()));
      return true;
    }
    if (a.kind == UiAction::Picture) {
      draw(window, where ? where : window, a.name);
      return true;
    }
    if (a.kind == UiAction::Ok || a.kind == UiAction::Cancel) {
      if (press(window, a.kind == UiAction::Ok ? VK_RETURN : VK_ESCAPE)) return true;
      return fail(a, std::string(a.kind == UiAction::Ok ? "ok" : "cancel") +
                         ": the dialog's button for it is disabled or hidden"),
             false;
    }
    HWND control = where ? GetDlgItem(where, (int)a.number) : nullptr;
    if (!control && sheet) control = GetDlgItem(window, (int)a.number);  // the frame's buttons
    if (!control) return fail(a, "no control " + std::to_string(a.number) + " here"), false;
    bool done = false;
    switch (a.kind) {
      case UiAction::Type: {
        const std::u16string text(a.text.begin(), a.text.end());
        done = plat_Type(control, text, TRUE);
        break;
      }
      case UiAction::Select: {
        PlatControlState state;
        if (plat_GetControlState(control, &state) && a.value >= (long)state.lines.size())
          return fail(a, "control " + std::to_string(a.number) + " has " +
                             std::to_string(state.lines.size()) + " lines (0 to " +
                             std::to_string((long)state.lines.size() - 1) + ")"),
                 false;
        done = plat_SelectLine(control, (int)a.value, PLAT_DROPDOWN_KEEP);
        break;
      }
      default:
        done = plat_Click(control);
        break;
    }
    if (!done)
      return fail(a, "control " + std::to_string(a.number) + " does not take that (disabled or hidden?)"),
             false;
    return true;
  }

  SheetRun& run_;
  SheetResult& result_;
  size_t next_ = 0;
  std::vector<std::string> titles_;
};

}  // namespace

SheetResult runSheet(SheetRun& run) {
  SheetResult result;
  if (!run.pictures.empty()) std::filesystem::create_directories(run.pictures);
  HMODULE module = LoadLibraryW((LPCWSTR)run.uiModule.c_str());
  if (!module) {
    return result;
  }
  HANDLE printer = nullptr;
  PRINTER_DEFAULTSW all{nullptr, nullptr, PRINTER_ALL_ACCESS};
  if (!OpenPrinterW((LPWSTR)run.printer.c_str(), &printer, run.printerSheet ? &all : nullptr)) {
    FreeLibrary(module);
    return result;
  }
  // What the spooler does when a printer is installed: the printer-interface
  // DLL sets up the printer data its sheets read.
  auto event =
      reinterpret_cast<PrinterEventFn>(reinterpret_cast<void*>(GetProcAddress(module, "DrvPrinterEvent")));
  if (event) event((LPWSTR)run.printer.c_str(), PRINTER_EVENT_INITIALIZE, 0, 0);
  Runner runner(run, result);
  plat_ClearModalReports();
  plat_SetModalHandler([&](const PlatModal& m) { runner(m); });
  if (run.printerSheet) {
    auto fn = reinterpret_cast<PrinterPropertiesFn>(
        reinterpret_cast<void*>(GetProcAddress(module, "PrinterProperties")));
    if (fn) result.answer = fn(nullptr, printer) ? IDOK : IDCANCEL;
  } else {
    auto fn = reinterpret_cast<DocumentPropertiesFn>(
        reinterpret_cast<void*>(GetProcAddress(module, "DrvDocumentProperties")));
    std::vector<BYTE> in = run.devmode;
    if (fn)
      result.answer =
          fn(nullptr, printer, (LPWSTR)run.printer.c_str(), reinterpret_cast<DEVMODEW*>(run.devmode.data()),
             reinterpret_cast<DEVMODEW*>(in.data()), DM_PROMPT | DM_COPY | DM_MODIFY);
  }
  plat_SetModalHandler(nullptr);
  if (result.answer >= 0) runner.checkAllRan();
  for (const PlatMessageBox& b : plat_MessageBoxLog()) {
    std::string text = narrow(b.text);
    for (char& c : text)
      if (c == '\n') c = ' ';
    const char* answer = b.answer == IDOK       ? "OK"
                         : b.answer == IDCANCEL ? "Cancel"
                         : b.answer == IDYES    ? "Yes"
                         : b.answer == IDNO     ? "No"
                                                : "other";
    result.messages.push_back(text + " -> " + answer);
  }
  for (const PlatCommonDialogCall& c : plat_CommonDialogLog()) {
    const char* kind = c.kind == PLAT_MODAL_OPENFILE   ? "open file"
                       : c.kind == PLAT_MODAL_SAVEFILE ? "save file"
                                                       : "colour";
    result.commonDialogs.push_back(std::string(kind) + ", " + std::to_string(c.structSize) +
                                   "-byte record, " +
                                   (c.ok ? narrow(c.answer.empty() ? u"chosen" : c.answer) : "cancelled"));
  }
  for (const PlatModalReport& r : plat_ModalReports())
    if (r.what.find("left open") != std::string::npos) result.leftOpen = true;
  ClosePrinter(printer);
  FreeLibrary(module);
  return result;
}

// A text setting inside the DEVMODE may start at an odd offset: its
// characters are copied out byte-wise.
static std::u16string packedText(DWORD_PTR at) {
  std::u16string text;
  if (!at) return text;
  for (const auto* p = reinterpret_cast<const BYTE*>(at);; p += 2) {
    char16_t c;
    std::memcpy(&c, p, 2);
    if (!c) break;
    text += c;
  }
  return text;
}

std::vector<std::string> changedSettings(const std::vector<BYTE>& before, const std::vector<BYTE>& after) {
  std::vector<std::string> lines;
  std::vector<BYTE> a(YNLDEVMODE_SIZE), b(YNLDEVMODE_SIZE);
  std::copy_n(before.begin(), std::min(before.size(), a.size()), a.begin());
  std::copy_n(after.begin(), std::min(after.size(), b.size()), b.begin());
  for (const DdmGroupRow* g = aId_FuncTbl; g->rows; ++g) {
    if (g->area != DDMA_DEVMODE) continue;
    for (const DdmTableRow* r = g->rows; r->id; ++r) {
      const WORD type = r->presented ? r->presented : r->type;
      if (type == DDMT_LOGFONT || type == DDMT_FLOAT) continue;
      const DWORD_PTR x = ctl_GetDDMValue(a.data(), nullptr, r->id, type);
      const DWORD_PTR y = ctl_GetDDMValue(b.data(), nullptr, r->id, type);
      std::string from, to;
      if (type == DDMT_STRING) {
        from = narrow(packedText(x));
        to = narrow(packedText(y));
        if (from == to) continue;
        from = "\"" + from + "\"";
        to = "\"" + to + "\"";
      } else {
        if (x == y) continue;
        const bool isSigned = type == DDMT_SHORT || type == DDMT_LONG || type == DDMT_INT;
        from = isSigned ? std::to_string((long)(int32_t)(uint32_t)x) : std::to_string((unsigned long)x);
        to = isSigned ? std::to_string((long)(int32_t)(uint32_t)y) : std::to_string((unsigned long)y);
        if (type == DDMT_SHORT) {
          from = std::to_string((int16_t)(uint16_t)x);
          to = std::to_string((int16_t)(uint16_t)y);
        }
      }
      lines.push_back(std::to_string(r->id) + ": " + from + " -> " + to);
    }
  }
  return lines;
}
