/*
 * Runs a dialog that pairs TrueType faces with printer fonts through a substitution table. Opening
 * it collects the face names and printer font names into one block hung on the dialog's UiData,
 * then fills the combo box and the list box from it. Choices are held twice, as a font number in
 * the face's node and as an entry in the in-memory table, and an edit updates the node first and
 * then rebuilds the table. The printer's own table is written when OK is pressed; Cancel just
 * drops the block.
 */
#include "dlg_fontsubst.h"

#include <cstdlib>
#include <string>
#include <vector>

#include "ddd/ddd.h"
#include "plat/controls.h"
#include "plat/spooler.h"
#include "ttsubst/ttsubst.h"
#include "ui_engine.h"
#include "ui_entry.h"

namespace {

// The first string stands in for the font name of a face without a substitute; the second holds
// the list's tab stop as decimal digits.
constexpr UINT kNoSubstitute = 81, kTabStopString = 3790;
constexpr INT kDefaultTabStop = 115;

// The result is null until uiInitFontInfo has succeeded, so callers test it before touching fonts
// or table.
UiFontInfo* infoOf(UiData* uiData) { return uiData ? static_cast<UiFontInfo*>(uiData->pFontInfo) : nullptr; }

UiData* uiDataOf(HWND dialog) {
  LParamTbl* table = uiTabGetUiLParamTblPtr(dialog);
  return table ? table->pUiData : nullptr;
}

// Returns at most maxChars characters; the extra buffer element leaves room for the terminator. A
// string that cannot be loaded gives empty text.
std::u16string loadString(HWND dialog, UINT id, INT maxChars) {
  std::vector<WCHAR> buffer((size_t)maxChars + 1, 0);
  if (LoadStringW(uiGetDlgHInst(dialog), id, buffer.data(), maxChars + 1) <= 0) return {};
  return std::u16string(buffer.data());
}

// Font numbers start at 1, and 0 means no substitute, so both 0 and a number past the count give
// null. Names lie in equal slots of UI_PRNFONT_NAME_CHARS characters: font 3 starts two slots into
// the block.
LPCWSTR prnFontName(UiFontInfo* info, DWORD index) {
  if (!info || index == 0 || index > info->wPrnFontNum) return nullptr;
  return info->pPrnFontNames + (size_t)(index - 1) * UI_PRNFONT_NAME_CHARS;
}

// The tab between face and font name lines up with the tab stop that uiInitFontLB sets on the
// list.
std::u16string lineText(HWND dialog, UiFontInfo* info, const UiFontNode* node) {
  std::u16string text = node->pFaceName ? node->pFaceName : u"";
  text += u"\t";
  LPCWSTR name = prnFontName(info, node->dwPrnFont);
  text += name ? std::u16string(name) : loadString(dialog, kNoSubstitute, 63);
  return text;
}

// Each filled line carries its node's pointer as item data, so a line can be mapped back without
// comparing text. The negative test covers LB_ERR from selectedLine when nothing is selected.
UiFontNode* nodeOfLine(HWND dialog, INT line) {
  if (line < 0) return nullptr;
  LRESULT data = SendDlgItemMessageW(dialog, FSB_FONT_LIST, LB_GETITEMDATA, (WPARAM)line, 0);
  return data == LB_ERR ? nullptr : reinterpret_cast<UiFontNode*>(data);
}

INT selectedLine(HWND dialog) { return (INT)SendDlgItemMessageW(dialog, FSB_FONT_LIST, LB_GETCURSEL, 0, 0); }

void endDialog(HWND dialog, UiData* uiData, INT id) {
  uiFreeFontInfo(uiData);
  EndDialog(dialog, id);
}

}  // namespace

// ---- Font information --------------------------------------------------------------------

INT uiInitFontInfo(HWND dialog, UiData* uiData) {
  if (!uiData) return 0;
  // Information from an earlier call is released first, since pFontInfo is overwritten below.
  uiFreeFontInfo(uiData);
  auto* info = static_cast<UiFontInfo*>(GlobalAlloc(GPTR, sizeof(UiFontInfo)));
  if (!info) return 0;
  uiData->pFontInfo = info;
  info->hDC = GetDC(nullptr);
  // Set before the enumeration, which receives this block as its parameter, and read again
  // afterwards: a zero there makes the whole initialisation fail.
  info->dwSuccess = 1;
  bool ok = info->hDC != nullptr;
  if (ok) EnumFontFamiliesW(info->hDC, nullptr, uiEnumFontFamilyProc, reinterpret_cast<LPARAM>(info));
  if (info->hDC) ReleaseDC(nullptr, info->hDC);
  info->hDC = nullptr;
  ok = ok && info->dwSuccess;
  if (ok) ok = (info->pSubstTable = ttsb_CurrentTrueTypeSubstTable(uiData->hPrinter, 0)) != nullptr;
  CdddHandle* cddd = uiData->hCddd;
  // An earlier failure or an absent primary database gives 0 fonts. With 0 fonts and no failure
  // the dialog still works, offering just the "no substitute" entry.
  const WORD fonts = ok && cddd && cddd->pPrimary ? ddd_GetNumOfData(cddd->pPrimary, DDD_CAT_FONT) : 0;
  if (ok && fonts) {
    info->pPrnFontNames =
        static_cast<LPWSTR>(GlobalAlloc(GPTR, (size_t)fonts * UI_PRNFONT_NAME_CHARS * sizeof(WCHAR)));
    ok = info->pPrnFontNames != nullptr;
  }
  // wPrnFontNum grows with each slot filled, so it never counts a name that was not copied. The
  // first font that cannot be read stops the loop and discards everything.
  for (WORD index = 1; ok && index <= fonts; ++index) {
    void* font = nullptr;
    LPCWSTR name = nullptr;
    if (ddd_GetDataByIndexX(FALSE, cddd->pPrimary, cddd->pCompanion, DDD_CAT_FONT, index, &font) !=
            DDD_SUCCESS ||
        !(name = ddd_GetNameFromData(font))) {
      ok = false;
    } else {
      LPWSTR slot = info->pPrnFontNames + (size_t)(index - 1) * UI_PRNFONT_NAME_CHARS;
      // Copying stops one short of the slot size; the block was allocated zeroed, so the last
      // character remains the terminator even for a long name.
      for (INT i = 0; i < UI_PRNFONT_NAME_CHARS - 1 && name[i]; ++i) slot[i] = name[i];
      ++info->wPrnFontNum;
    }
    // Freed after the name has been copied out, and also when the font was fetched but had no
    // name.
    if (font) ddd_Free(&font, DDD_KIND_OWN);
  }
  (void)dialog;
  if (!ok) {
    uiFreeFontInfo(uiData);
    return 0;
  }
  return 1;
}

// Returns the 1-based font number, or 0 when the name is unknown, which callers store directly as
// "no substitute". The comparison is exact, including case.
DWORD uiFindPRNFont(UiData* uiData, LPCWSTR name) {
  UiFontInfo* info = infoOf(uiData);
  if (!info || !name) return 0;
  for (DWORD i = 1; i <= info->wPrnFontNum; ++i)
    if (std::u16string_view(prnFontName(info, i)) == std::u16string_view(name)) return i;
  return 0;
}

// Derives every node's choice from the current table. It has to run again whenever the table is
// replaced as a whole, otherwise the list would show the previous choices.
INT uiSelectPRNFontSel(UiData* uiData) {
  UiFontInfo* info = infoOf(uiData);
  if (!info) return 0;
  for (UiFontNode* node = info->pFirst; node; node = node->pNext) {
    LPCWSTR substitute = info->pSubstTable ? ttsb_FindTrueTypeSubstTable(
                                                 static_cast<LPCWSTR>(info->pSubstTable), node->pFaceName)
                                           : nullptr;
    node->dwPrnFont = substitute ? uiFindPRNFont(uiData, substitute) : 0;
  }
  return 1;
}

// Entry 0 is "no substitute" and entry i is printer font i. Selection code passes dwPrnFont
// straight to CB_SETCURSEL and stores CB_GETCURSEL back, so this order must hold.
INT uiInitPRNFontCB(HWND dialog, UiData* uiData) {
  UiFontInfo* info = infoOf(uiData);
  HWND combo = GetDlgItem(dialog, FSB_PRNFONT_LIST);
  if (!info || !combo) return 0;
  SendMessageW(combo, CB_RESETCONTENT, 0, 0);
  const std::u16string none = loadString(dialog, kNoSubstitute, 63);
  SendMessageW(combo, CB_ADDSTRING, 0, (LPARAM)none.c_str());
  for (DWORD i = 1; i <= info->wPrnFontNum; ++i)
    SendMessageW(combo, CB_ADDSTRING, 0, (LPARAM)prnFontName(info, i));
  return uiSelectPRNFontSel(uiData);
}

INT uiSelectFontLB(HWND dialog, UiData* uiData, INT line) {
  SendDlgItemMessageW(dialog, FSB_FONT_LIST, LB_SETCURSEL, (WPARAM)line, 0);
  UiFontNode* node = nodeOfLine(dialog, line);
  HWND combo = GetDlgItem(dialog, FSB_PRNFONT_LIST);
  if (!combo) return 0;
  SendMessageW(combo, CB_SETCURSEL, node ? node->dwPrnFont : 0, 0);
  // The combo is usable only with permission and a real line behind it; with an empty list it
  // shows entry 0 and is disabled.
  EnableWindow(combo, uiData && uiData->dwPermission && node);
  return node ? 1 : 0;
}

INT uiInitFontLB(HWND dialog, UiData* uiData) {
  UiFontInfo* info = infoOf(uiData);
  HWND list = GetDlgItem(dialog, FSB_FONT_LIST);
  if (!info || !list) return 0;
  SendMessageW(list, LB_RESETCONTENT, 0, 0);
  const std::u16string stop = loadString(dialog, kTabStopString, 15);
  // Digits are read up to the first other character: "90x" gives 9, then 90. Missing text, or text
  // without a leading number, ends at the default of 115.
  INT tab = stop.empty() ? kDefaultTabStop : 0;
  for (char16_t c : stop) {
    if (c < u'0' || c > u'9') break;
    tab = tab * 10 + (c - u'0');
  }
  if (tab <= 0) tab = kDefaultTabStop;
  SendMessageW(list, LB_SETTABSTOPS, 1, (LPARAM)&tab);
  for (UiFontNode* node = info->pFirst; node; node = node->pNext) {
    const std::u16string text = lineText(dialog, info, node);
    LRESULT line = SendMessageW(list, LB_ADDSTRING, 0, (LPARAM)text.c_str());
    // The index returned by LB_ADDSTRING is used because a sorting list may place the line
    // elsewhere than at the end. Negative results are errors and get no item data.
    if (line >= 0) SendMessageW(list, LB_SETITEMDATA, (WPARAM)line, (LPARAM)node);
  }
  uiSelectFontLB(dialog, uiData, 0);
  return 1;
}

// Expects the caller to have put the new choice in the node already. Choice 0 passes a null font
// name to the table function.
INT uiUpdateFontLB(HWND dialog, UiData* uiData, INT line) {
  UiFontInfo* info = infoOf(uiData);
  UiFontNode* node = nodeOfLine(dialog, line);
  if (!info || !node || !info->pSubstTable) return 0;
  LPWSTR table = ttsb_ModifyTrueTypeSubstTable(static_cast<LPCWSTR>(info->pSubstTable), node->pFaceName,
                                               prnFontName(info, node->dwPrnFont));
  if (!table) {
    // The old table stays in force, and so does the old choice.
    LPCWSTR substitute =
        ttsb_FindTrueTypeSubstTable(static_cast<LPCWSTR>(info->pSubstTable), node->pFaceName);
    node->dwPrnFont = substitute ? uiFindPRNFont(uiData, substitute) : 0;
    return 0;
  }
  // The old table is released only once its replacement exists, so pSubstTable stays valid on the
  // failure path above.
  ttsb_FreeTrueTypeSubstTable(info->pSubstTable);
  info->pSubstTable = table;
  HWND list = GetDlgItem(dialog, FSB_FONT_LIST);
  const std::u16string text = lineText(dialog, info, node);
  // A list box has no message to change a line's text, so the line is deleted and inserted at the
  // same index. That loses its item data and selection, which are both set again.
  SendMessageW(list, LB_DELETESTRING, (WPARAM)line, 0);
  SendMessageW(list, LB_INSERTSTRING, (WPARAM)line, (LPARAM)text.c_str());
  SendMessageW(list, LB_SETITEMDATA, (WPARAM)line, (LPARAM)node);
  uiSelectFontLB(dialog, uiData, line);
  return 1;
}

// ---- Rows ------------------------------------------------------------------------------------

INT uiFontSubstList(MsgInfo* msg, UINT message, WPARAM wParam, LPARAM, const ControlTbl*, LPVOID) {
  if (!msg || message != WM_COMMAND) return 0;
  HWND dialog = msg->hWnd;
  UiData* uiData = uiDataOf(dialog);
  UiFontInfo* info = infoOf(uiData);
  if (!info) return 0;
  const INT line = selectedLine(dialog);
  if (HIWORD(wParam) == LBN_SELCHANGE) return uiSelectFontLB(dialog, uiData, line);
  if (HIWORD(wParam) == LBN_DBLCLK && msg->dwPermission) {
    UiFontNode* node = nodeOfLine(dialog, line);
    if (!node) return 0;
    // A double click steps to the next font and wraps to none: with 3 fonts the choice runs 0, 1,
    // 2, 3, 0. Without printer fonts it stays 0.
    node->dwPrnFont = node->dwPrnFont >= info->wPrnFontNum ? 0 : node->dwPrnFont + 1;
    return uiUpdateFontLB(dialog, uiData, line);
  }
  return 0;
}

INT uiPRNFontSubstCombo(MsgInfo* msg, UINT message, WPARAM wParam, LPARAM, const ControlTbl*, LPVOID) {
  if (!msg || message != WM_COMMAND || HIWORD(wParam) != CBN_SELCHANGE) return 0;
  HWND dialog = msg->hWnd;
  UiData* uiData = uiDataOf(dialog);
  const INT line = selectedLine(dialog);
  UiFontNode* node = nodeOfLine(dialog, line);
  const LRESULT choice = SendDlgItemMessageW(dialog, FSB_PRNFONT_LIST, CB_GETCURSEL, 0, 0);
  // Rejects a change with no selected face as well as CB_ERR, which is negative.
  if (!node || choice < 0) return 0;
  node->dwPrnFont = (DWORD)choice;
  return uiUpdateFontLB(dialog, uiData, line);
}

INT uiFontSubstOK(MsgInfo* msg, UINT message, WPARAM wParam, LPARAM, const ControlTbl*, LPVOID) {
  if (!msg || message != WM_COMMAND || HIWORD(wParam) != BN_CLICKED) return 0;
  HWND dialog = msg->hWnd;
  UiData* uiData = uiDataOf(dialog);
  UiFontInfo* info = infoOf(uiData);
  if (uiData && info && info->pSubstTable && uiData->hPrinter) {
    DWORD needed = 0;
    // The first call only asks for the size; the second fills the buffer. pPrinterName points into
    // that buffer, which must therefore outlive OpenPrinterW.
    GetPrinterW(uiData->hPrinter, 2, nullptr, 0, &needed);
    std::vector<BYTE> buffer(needed ? needed : 1);
    auto* printer = reinterpret_cast<PRINTER_INFO_2W*>(buffer.data());
    HANDLE full = nullptr;
    // The table is written through a separate handle opened by name with full access, not through
    // uiData->hPrinter.
    PRINTER_DEFAULTSW access{nullptr, nullptr, PRINTER_ALL_ACCESS};
    if (needed && GetPrinterW(uiData->hPrinter, 2, buffer.data(), needed, &needed) && printer->pPrinterName &&
        OpenPrinterW(printer->pPrinterName, &full, &access)) {
      ttsb_SetTrueTypeSubstTable(full, 0, static_cast<LPCWSTR>(info->pSubstTable));
      ClosePrinter(full);
    }
  }
  endDialog(dialog, uiData, FSB_OK);
  return 1;
}

INT uiFontSubstCANCEL(MsgInfo* msg, UINT message, WPARAM wParam, LPARAM, const ControlTbl*, LPVOID) {
  if (!msg || message != WM_COMMAND || HIWORD(wParam) != BN_CLICKED) return 0;
  endDialog(msg->hWnd, uiDataOf(msg->hWnd), FSB_CANCEL);
  return 1;
}

INT uiFontSubstDEFAULT(MsgInfo* msg, UINT message, WPARAM wParam, LPARAM, const ControlTbl*, LPVOID) {
  if (!msg || message != WM_COMMAND || HIWORD(wParam) != BN_CLICKED) return 0;
  HWND dialog = msg->hWnd;
  UiData* uiData = uiDataOf(dialog);
  UiFontInfo* info = infoOf(uiData);
  if (!info) return 0;
  SetFocus(GetDlgItem(dialog, FSB_DEFAULT));
  // The default table is built before the current one is freed, so a failure leaves the dialog as
  // it was. The change stays in memory until OK.
  LPWSTR table = ttsb_DefaultTrueTypeSubstTable(uiData->hCddd);
  if (!table) return 0;
  ttsb_FreeTrueTypeSubstTable(info->pSubstTable);
  info->pSubstTable = table;
  uiSelectPRNFontSel(uiData);
  return uiInitFontLB(dialog, uiData);
}

// ---- Dialog procedure -------------------------------------------------------------------------

INT uiDlgFontSubst_InitDialog(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam, INT dlgNo,
                              UiDspPrpInfo* prp) {
  auto* table = reinterpret_cast<LParamTbl*>(lParam);
  SetWindowLongPtrW(dialog, DWLP_USER, (LONG_PTR)table);
  UiData* uiData = table ? table->pUiData : nullptr;
  if (!uiData || !uiInitFontInfo(dialog, uiData)) return 0;
  // The combo comes first because filling it also sets each node's choice, which the list lines
  // and the initial selection then show.
  uiInitPRNFontCB(dialog, uiData);
  uiInitFontLB(dialog, uiData);
  return uiMsg_InitDialogChildDlg(dialog, message, wParam, lParam, dlgNo, prp);
}

INT uiDlgFontSubst_Command(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam, INT dlgNo,
                           UiDspPrpInfo* prp) {
  // Font information is released here on IDCANCEL, before the message is passed on.
  if (LOWORD(wParam) == IDCANCEL) uiFreeFontInfo(uiDataOf(dialog));
  return uiMsg_SndMsgTargetControl(dialog, message, wParam, lParam, dlgNo, prp);
}

INT_PTR CALLBACK uiDlgFontSubst(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  constexpr INT kDlgNo = 23;
  UiMsgFnc handler = nullptr;
  WORD slot = 0;
  // Returning 0 for a message without a handler leaves it to the system's default dialog
  // processing.
  if (!uiMsg_GetMsgFncTemplete(message, wParam, lParam, UI_WND_CHILDDLG, &handler, &slot)) return 0;
  uiMsg_ReplaceMsgFnc(uiDlgFontSubst_InitDialog, 1, &handler, slot);
  uiMsg_ReplaceMsgFnc(uiDlgFontSubst_Command, 0, &handler, slot);
  return uiMsg_CallMsgFnc(window, message, wParam, lParam, kDlgNo, UI_WND_CHILDDLG, handler);
}

// ---- Table ---------------------------------------------------------------------------------------

namespace {
// Shared by the font list and Cancel rows; the other three rows have null in that place. The rows
// keep its address, so it needs static storage.
const WORD kKeepEnabled = UI_SUBID_KEEP_ENABLED;
}

const ControlTbl UiIdTblFntSbst[5] = {
    {FSB_FONT_LIST, 0, nullptr, 0, uiFontSubstList, nullptr, UI_ID_NONE, 9046, &kKeepEnabled},
    {FSB_PRNFONT_LIST, 0, nullptr, 0, uiPRNFontSubstCombo, nullptr, UI_ID_NONE, 9047, nullptr},
    {FSB_OK, 0, nullptr, 0, uiFontSubstOK, nullptr, UI_ID_NONE, UI_ID_NONE, nullptr},
    {FSB_CANCEL, 0, nullptr, 0, uiFontSubstCANCEL, nullptr, UI_ID_NONE, UI_ID_NONE, &kKeepEnabled},
    {FSB_DEFAULT, 0, nullptr, 0, uiFontSubstDEFAULT, nullptr, UI_ID_NONE, UI_ID_NONE, nullptr},
};
