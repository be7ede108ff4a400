// The system helpers of the settings library in the kernel build, where
// there is no locale, no user and no file system of the driver's own: the
// paper family comes from the device data's letter bit and the letter-flag
// escape only; no user name is known (the fallback name answers); no file is deleted and no folder made.
#include <atomic>

#include "util/osver.h"
#include "util/qmlib.h"
#include "util/uicom.h"

namespace {

// 0 until the letter-flag escape stores 1 (Letter) or 2 (A4).
std::atomic<WORD> local_wLetterFlag{0};

}  // namespace

INT driver_put_letter_flag(WORD flag) {
  if (flag != DRIVER_LETTER_FLAG_LETTER && flag != DRIVER_LETTER_FLAG_A4) return 0;
  local_wLetterFlag = flag;
  return 1;
}

WORD driver_get_letter_flag(DWORD letterBit) {
  if (!letterBit) return DRIVER_LETTER_FLAG_A4;
  WORD flag = local_wLetterFlag.load();
  return flag ? flag : DRIVER_LETTER_FLAG_A4;
}

// No user is known in kernel mode: the name the user-mode builds fall back on.
INT qmLib_GetUserName(LPWSTR buffer, LPDWORD size) {
  if (!buffer || !size || *size == 0) return 0;
  static const WCHAR kUnknown[] = u"UnknownUser";
  DWORD n = 0;
  for (; kUnknown[n] && n + 1 < *size; ++n) buffer[n] = kUnknown[n];
  buffer[n] = 0;
  *size = n + 1;
  return 1;
}

BOOL drvio_file_delete(LPCWSTR fileName) {
  (void)fileName;
  return FALSE;
}

BOOL uiCom_CreateDirectory(LPCWSTR path) {
  (void)path;
  return FALSE;
}

// The system is NT 4.0, for which every colour-matching intent is accepted
// and no colour-management version is offered.
INT osVer_GetOS(WORD* code) {
  if (!code) return -1;
  *code = OSVER_NT4;
  return 1;
}

INT osVer_IsAvaliableICM(WORD* icmVersion) {
  (void)icmVersion;
  return 0;
}

INT osVer_IsWindowsXPorLater(void) { return 0; }
