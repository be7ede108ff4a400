// Constraint messages: the boxes that show them and the choice of message by
// the action of a rule result.
#include "constraint/cnst_msg_internal.h"
#include "startup/startup.h"

using namespace cnstmsg;

namespace {

// Shows constraint messages as modal boxes and turns the user's answer into a result code. Each
// box function has its text built in global memory, and showAndFree displays that text and
// releases it. These functions return 0 to go ahead and 1 when no text could be built or the user
// did not press OK; the devmode confirmation has a separate code for a cancel. The cnstDDD_
// functions map those numbers to CNST_ codes, and constDDD_ActionConfirmMsg picks among them by
// the action of the rule result.
constexpr UINT kWarningOk = MB_ICONWARNING | MB_OK;
constexpr UINT kInfoOk = MB_ICONINFORMATION | MB_OK;
constexpr UINT kInfoOkCancel = MB_ICONINFORMATION | MB_OKCANCEL;

// The rule message functions below pass null, so their boxes take strings from the module's own
// resources.
HINSTANCE resourcesOr(HINSTANCE given) { return given ? given : resource_get_hInstance(); }

// Shows a built text under the constraint title and frees it; the answer, or
// 0 when there is no text (no box is shown).
int showAndFree(HWND window, HINSTANCE resources, LPWSTR text, UINT flags) {
  if (!text) return 0;
  Text title;
  // The result is not checked: a missing title does not hold back the message itself.
  loadString(resources, IDS_CNST_TITLE, title);
  int answer = MessageBoxW(window, text, title.c_str(), flags);
  GlobalFree(text);
  return answer;
}

}  // namespace

// ---- Boxes --------------------------------------------------------------------------------------

WORD cnstMsg_ConfirmRangeOver(HWND window, HINSTANCE resources, CnstSettings* settings, WORD divisor,
                              BOOL wholeNumber, WORD settingId, LPCWSTR rangeText, WORD valueType,
                              const LONG* minimum, const LONG* maximum) {
  resources = resourcesOr(resources);
  LPWSTR text = nullptr;
  // A failed build leaves no text and returns 1 without a box. Once the text exists the result is
  // 0 whatever the box returns, because an OK-only box offers no choice.
  if (!cnsMkMsg_RangeOver(&text, resources, settings, divisor, wholeNumber, settingId, rangeText, valueType,
                          minimum, maximum))
    return 1;
  showAndFree(window, resources, text, kWarningOk);
  return 0;
}

// The FALSE passed to the builder selects the prohibition wording, which has no solution list,
// hence the null for the extra solutions. The 0 returned means only that the message was built,
// not that the user agreed to anything.
WORD cnstMsg_ConfirmKinshi(HWND window, HINSTANCE resources, CnstSettings* settings, DevmodeValue* value,
                           LPCWSTR extraConditions, LPCWSTR name, LPCWSTR valueName, const ConstInfo* info) {
  resources = resourcesOr(resources);
  LPWSTR text = nullptr;
  if (!cnsMkMsg_MakeConfirm7or8(&text, FALSE, resources, settings, value, extraConditions, nullptr, name,
                                valueName, info))
    return 1;
  showAndFree(window, resources, text, kWarningOk);
  return 0;
}

// Asks a real question: 0 only when the user presses OK. Cancel, closing the box and a text that
// cannot be built all give 1, so a failure never counts as consent.
WORD cnstMsg_ConfirmWarning(HWND window, HINSTANCE resources, CnstSettings* settings, DevmodeValue* value,
                            LPCWSTR extraConditions, LPCWSTR extraSolutions, LPCWSTR name, LPCWSTR valueName,
                            const ConstInfo* info) {
  resources = resourcesOr(resources);
  LPWSTR text = nullptr;
  if (!cnsMkMsg_MakeConfirm7or8(&text, TRUE, resources, settings, value, extraConditions, extraSolutions,
                                name, valueName, info))
    return 1;
  return showAndFree(window, resources, text, kInfoOkCancel) == IDOK ? 0 : 1;
}

// Same contract as cnstMsg_ConfirmWarning. The build also fails when no rule has a margin
// condition whose current value has a name, and then 1 is returned without asking.
WORD cnstMsg_ConfirmMargin(HWND window, HINSTANCE resources, CnstSettings* settings, DevmodeValue* value,
                           const ConstInfo* info) {
  resources = resourcesOr(resources);
  LPWSTR text = nullptr;
  if (!cnsMkMsg_ConfirmMargin(&text, resources, settings, value, info)) return 1;
  return showAndFree(window, resources, text, kInfoOkCancel) == IDOK ? 0 : 1;
}

WORD cnstMsg_ConfirmNotOpen(HWND window, HINSTANCE resources, CnstSettings* settings, DevmodeValue* value,
                            const ConstInfo* info) {
  resources = resourcesOr(resources);
  LPWSTR text = nullptr;
  if (!cnsMkMsg_ConfirmNotOpen(&text, resources, settings, value, info)) return 1;
  showAndFree(window, resources, text, kWarningOk);
  return 0;
}

// Serves both the staple and the punch messages; the builder chooses the string from info->wAction
// and fails for any other action.
WORD cnstMsg_ConfirmMixStaplePunch(HWND window, HINSTANCE resources, CnstSettings* settings,
                                   DevmodeValue* value, const ConstInfo* info) {
  resources = resourcesOr(resources);
  LPWSTR text = nullptr;
  if (!cnsMkMsg_ConfirmMixStaplePunch(&text, resources, settings, value, info)) return 1;
  showAndFree(window, resources, text, kWarningOk);
  return 0;
}

// Three results: 1 when the list cannot be built, 0 for OK or nothing to report, and
// CNST_MSG_CANCELLED when the user declines. Callers must keep the last two apart from the
// failure.
WORD cnstMsg_ShowChangeDevmodeConfirm(HWND window, HINSTANCE resources, CnstSettings* settings,
                                      const WORD* ids, WORD count) {
  resources = resourcesOr(resources);
  LPWSTR text = nullptr;
  if (!cnsMkMsg_ShowChangeDevmodeConfirm(&text, resources, settings, ids, count)) return 1;
  // Must come before showAndFree, which returns 0 for a null text; 0 is not IDOK, so an empty list
  // would be reported as cancelled.
  if (!text) return 0;  // nothing changed that the user would see
  return showAndFree(window, resources, text, kInfoOkCancel) == IDOK ? 0 : CNST_MSG_CANCELLED;
}

WORD cnstMsg_POSTERMessage(HWND window, WORD number, HINSTANCE resources, CnstSettings* settings,
                           DevmodeValue* value, LPCWSTR name, LPCWSTR valueName, const WORD* ids) {
  resources = resourcesOr(resources);
  LPWSTR text = nullptr;
  if (!cnsMkMsg_MakePOSTERMessage(&text, number, resources, settings, value, nullptr, name, valueName, ids))
    return 1;
  // Bit 0x10 chooses only the buttons, while the builder reads the low four bits to choose the
  // text. For example, 0x12 shows the text of kind 2 with OK alone, and 0x02 shows the same text
  // with OK and Cancel.
  const UINT flags = (number & 0x10) ? kInfoOk : kInfoOkCancel;
  return showAndFree(window, resources, text, flags) == IDOK ? 0 : 1;
}

// The box only informs, so there is no Cancel button and its answer is dropped. The builder fails
// when none of the rules is a change notice, which gives 1.
WORD cnstMsg_ConfirmChangeConfirm(HWND window, HINSTANCE resources, CnstSettings* settings,
                                  const ConstInfo* info) {
  resources = resourcesOr(resources);
  LPWSTR text = nullptr;
  if (!cnsMkMsg_MakeConfirm40EX(&text, resources, settings, info)) return 1;
  showAndFree(window, resources, text, kInfoOk);
  return 0;
}

WORD cnstMsg_StampStoreFull(HWND window, HINSTANCE resources) {
  resources = resourcesOr(resources);
  LPWSTR text = nullptr;
  if (CnsMkMsg_MakeMsg(resources, &text, CNST_MSG_DEFAULT_CCH, IDS_CNST_STAMP_FULL))
    showAndFree(window, resources, text, kWarningOk);
  // The refusal does not depend on the message: it is returned even when the text could not be
  // built.
  return CNST_REFUSE;
}

// ---- Rule messages by action --------------------------------------------------------------------

WORD cnstDDD_MsgConstraintsERROR(HWND window, CnstSettings* settings, DevmodeValue* value, LPCWSTR lineBefore,
                                 const ConstInfo* info) {
  // The box result is ignored on purpose of the rule: a prohibited value is turned down whether or
  // not the message could be shown.
  cnstMsg_ConfirmKinshi(window, nullptr, settings, value, lineBefore, nullptr, nullptr, info);
  return CNST_NO_CHANGE;
}

WORD cnstDDD_MsgConstraintsWARNING(HWND window, CnstSettings* settings, DevmodeValue* value,
                                   LPCWSTR lineBefore, LPCWSTR lineAfter, const ConstInfo* info) {
  // A declined box and a text that cannot be built both arrive as 1 and leave the setting
  // unchanged.
  return cnstMsg_ConfirmWarning(window, nullptr, settings, value, lineBefore, lineAfter, nullptr, nullptr,
                                info) == 0
             ? CNST_ACCEPT
             : CNST_NO_CHANGE;
}

WORD cnstDDD_MsgConstraintsMARGIN(HWND window, CnstSettings* settings, DevmodeValue* value,
                                  const ConstInfo* info) {
  return cnstMsg_ConfirmMargin(window, nullptr, settings, value, info) == 0 ? CNST_ACCEPT : CNST_NO_CHANGE;
}

// Refuses in every case, since the box only explains why the dialog does not open.
WORD cnstDDD_MsgConstraintsNOTOPEN(HWND window, CnstSettings* settings, DevmodeValue* value,
                                   const ConstInfo* info) {
  cnstMsg_ConfirmNotOpen(window, nullptr, settings, value, info);
  return CNST_REFUSE;
}

WORD cnstDDD_MsgConstraintsBTN_WARNING(HWND window, CnstSettings* settings, DevmodeValue* value,
                                       LPCWSTR lineBefore, LPCWSTR lineAfter, const ConstInfo* info) {
  // Asks the same question as cnstDDD_MsgConstraintsWARNING, but anything other than OK gives
  // CNST_REFUSE here instead of CNST_NO_CHANGE.
  return cnstMsg_ConfirmWarning(window, nullptr, settings, value, lineBefore, lineAfter, nullptr, nullptr,
                                info) == 0
             ? CNST_ACCEPT
             : CNST_REFUSE;
}

WORD cnstDDD_MsgConstraintsMIX_PUNCH(HWND window, CnstSettings* settings, DevmodeValue* value,
                                     const ConstInfo* info) {
  cnstMsg_ConfirmMixStaplePunch(window, nullptr, settings, value, info);
  return CNST_NO_CHANGE;
}

// Reports CNST_CHANGED even when no box appeared. constDDD_ActionConfirmMsg accepts the change
// notice action without a message, so the notice has to be requested through this function.
WORD cnstDDD_MsgConstraintsCHANGE_CONFIRM(HWND window, CnstSettings* settings, const ConstInfo* info) {
  cnstMsg_ConfirmChangeConfirm(window, nullptr, settings, info);
  return CNST_CHANGED;
}

// The two unnamed parameters have no influence on the result; the solutions shown come from the
// rules in info. Null settings, value or info give CNST_ERROR before any box.
WORD constDDD_ActionConfirmMsg(HWND window, CnstSettings* settings, DevmodeValue* value, LPCWSTR lineBefore,
                               LPCWSTR lineAfter, WORD, const CnstSolutionItem*, const ConstInfo* info) {
  if (!settings || !value || !info) return CNST_ERROR;
  switch (info->wAction) {
    // These actions need no answer from the user and are accepted without a box.
    case CNST_ACT_NONE:
    case CNST_ACT_SILENT:
    case CNST_ACT_CHANGE_NOTICE:
      return CNST_ACCEPT;
    case CNST_ACT_PROHIBIT:
      return cnstDDD_MsgConstraintsERROR(window, settings, value, lineBefore, info);
    case CNST_ACT_WARNING:
      return cnstDDD_MsgConstraintsWARNING(window, settings, value, lineBefore, lineAfter, info);
    case CNST_ACT_MARGIN_WARNING:
      return cnstDDD_MsgConstraintsMARGIN(window, settings, value, info);
    case CNST_ACT_NO_DIALOG:
      return cnstDDD_MsgConstraintsNOTOPEN(window, settings, value, info);
    case CNST_ACT_BUTTON_WARNING:
      return cnstDDD_MsgConstraintsBTN_WARNING(window, settings, value, lineBefore, lineAfter, info);
    // The four mixing actions share one function, because the builder tells staple from punch by
    // looking at info->wAction again.
    case CNST_ACT_MIX_STAPLE_A:
    case CNST_ACT_MIX_STAPLE_B:
    case CNST_ACT_MIX_PUNCH_A:
    case CNST_ACT_MIX_PUNCH_B:
      return cnstDDD_MsgConstraintsMIX_PUNCH(window, settings, value, info);
    default:
      return CNST_ERROR;
  }
}

WORD const_ShowChengeDevmodeConfirm(HWND window, CdddHandle* hCddd, void* devmode, void* printerData,
                                    const WORD* ids, WORD count) {
  // A count of 0 is rejected here because the list builder would take it to mean a zero-terminated
  // array and read on through ids.
  if (!hCddd || !devmode || !printerData || !ids || count == 0) return CNST_ERROR;
  CnstSettings settings{hCddd, devmode, printerData};
  // The settings can live on the stack because the box is modal and this call returns only after
  // it closes. The result is one of the box function's three codes, not an accept or refuse code.
  return cnstMsg_ShowChangeDevmodeConfirm(window, nullptr, &settings, ids, count);
}
