/*
 * Picks the handler for a control's type and turns constraint actions into the window state the
 * user sees. uiCheckFuncConst ties the parts together: it finds the row's window, asks
 * uiGetNowFuncConst for the action and hands it to the edit, combo box or general variant, which
 * shows, hides, enables or disables the window. Separately, uiAddChangedId grows the list of
 * changed settings that a message context carries.
 */
#include "ui_ctltbl.h"

#include <cstring>

const UiControlFunc uiControlFunc[] = {
    {UI_CTL_COMBOBOX, uiComboBox},
    {UI_CTL_LISTBOX, uiListBox},
    {UI_CTL_EDIT, uiEdit},
    {UI_CTL_RADIO, uiRadio},
    {UI_CTL_BUTTON, uiButton},
    {UI_CTL_CHECKBOX, uiCheckBox},
    {UI_CTL_SCROLL, uiScroll},
    {UI_CTL_SPIN, uiSpin},
    {UI_CTL_STATICTEXT, uiStaticText},
    {UI_CTL_HELPTEXT, uiHelpText},
    {UI_CTL_SLIDER, uiSlider},
    {UI_CTL_ICON, uiIcon},
    {UI_CTL_DUMMY, uiCtDmy},
    {0, nullptr},
};

UiCtlFunc uiSearchControlFunc(DWORD type) {
  // The null handler ends the search, not the type, so a listed type needs a handler. Only the low
  // 16 bits are compared: 0x10002 finds the same row as 2.
  for (const UiControlFunc* entry = uiControlFunc; entry->pfnFunc; ++entry)
    if ((WORD)entry->dwCtlType == (WORD)type) return entry->pfnFunc;
  return nullptr;
}

namespace {
void showEnable(HWND window, bool show, bool enable) {
  // A control is disabled before it is hidden and shown before it is
  // enabled, so it never shows enabled for a moment.
  if (show) {
    ShowWindow(window, SW_SHOW);
    EnableWindow(window, enable);
  } else {
    EnableWindow(window, FALSE);
    ShowWindow(window, SW_HIDE);
  }
}
}  // namespace

INT uiUpdateDisplayByConstAction(HWND window, WORD action) {
  if (!window) return 0;
  showEnable(window, action != 6, action != 1 && action != 15 && action != 6);
  return 1;
}

INT uiUpdateDisplayByConstActionForCombo(HWND window, WORD action) {
  if (!window) return 0;
  showEnable(window, action != 6, action != 1 && action != 14 && action != 15 && action != 6);
  return 1;
}

INT uiUpdateDisplayByConstActionForEdit(HWND dialog, INT resId, WORD action) {
  HWND edit = dialog ? GetDlgItem(dialog, resId) : nullptr;
  if (!edit) return 0;
  // 15 disables an edit as 1 does, as on every other control.
  if (action == 1 || action == 15) {
    ShowWindow(edit, SW_SHOW);
    // Clears the read-only state an earlier action 14 may have left, so the edit is plainly
    // disabled.
    SendMessageW(edit, EM_SETREADONLY, FALSE, 0);
    EnableWindow(edit, FALSE);
  } else if (action == 6) {
    SendMessageW(edit, EM_SETREADONLY, FALSE, 0);
    EnableWindow(edit, FALSE);
    ShowWindow(edit, SW_HIDE);
  } else {
    ShowWindow(edit, SW_SHOW);
    EnableWindow(edit, TRUE);
    SendMessageW(edit, EM_SETREADONLY, action == 14, 0);
  }
  return 1;
}

INT uiCheckFuncConst(HWND dialog, const ControlTbl* row, WORD* action) {
  if (!dialog || !row || row->iResId == UI_ID_NONE) return 0;
  HWND control = GetDlgItem(dialog, row->iResId);
  WORD a = 0;
  if (!control || !uiGetNowFuncConst(dialog, row, &a, nullptr)) return 0;
  if (row->dwCtlType == UI_CTL_EDIT)
    uiUpdateDisplayByConstActionForEdit(dialog, row->iResId, a);
  else if (row->dwCtlType == UI_CTL_COMBOBOX)
    uiUpdateDisplayByConstActionForCombo(control, a);
  else
    uiUpdateDisplayByConstAction(control, a);
  if (action) *action = a;
  return 1;
}

INT uiAddChangedId(MsgInfo* msg, const WORD* ids, INT count) {
  if (!msg || count < 0 || (count && !ids)) return 0;
  size_t old = 0;
  while (msg->pChangedId && msg->pChangedId[old]) ++old;
  // Appending one identifier to {7, 295} takes 2 + 1 + 1 words, 8 bytes; GPTR zeroes the block,
  // which supplies the terminator.
  auto* list = static_cast<WORD*>(GlobalAlloc(GPTR, (old + (size_t)count + 1) * sizeof(WORD)));
  if (!list) return 0;
  if (old) memcpy(list, msg->pChangedId, old * sizeof(WORD));
  if (count) memcpy(list + old, ids, (size_t)count * sizeof(WORD));
  // The old block goes only after both copies, so ids may point into it. It must have come from
  // GlobalAlloc.
  if (msg->pChangedId) GlobalFree(msg->pChangedId);
  msg->pChangedId = list;
  return 1;
}
