// The operating-system stand-in as the driver code includes it: every
// Windows-named interface the driver calls. Test and tool set-up goes through
// plat/control.h instead.
//
// Behaviour of the services declared in the headers below:
//
// - Handles: one table (`platform/src/handles.h`) holds every kernel-style
//   object: files, searches, mappings, and the registry keys and printers of
//   the stand-ins below. Values start at 0x01000004 and step by 4, so they fit
//   in 32 bits; `CloseHandle` removes the entry and runs the object's own close.
//   `plat_OpenHandles()` counts what is still open, for leak checks.
// - Paths: a caller's path becomes a full Windows path first (relative names
//   start at the current directory, `C:\`; `/` counts as `\`; `.` and `..`
//   are resolved; trailing dots and spaces of names dropped; names with
//   `<>:"|?*` or control characters refused; 260 characters or more refused
//   unless the path starts with `\\?\`; network paths refused), then maps
//   through `plat_HostPath` into the machine root in lower case. Drive C: always
//   exists; other drives only when their folder does. Names found by
//   `FindFirstFileW` therefore come back in lower case.
// - Files: `CreateFileW` checks the five creation dispositions and the share
//   modes against every handle the stand-in has open on the same file (a
//   handle without read, write or delete access takes no part), and refuses
//   writes to read-only files. `FILE_FLAG_DELETE_ON_CLOSE` asks for delete
//   access, so later openers must share deletion; the file goes when its last
//   handle closes, like a file `DeleteFileW` removed while handles sharing
//   deletion were open (it cannot be opened meanwhile). Windows attributes
//   (read-only, hidden, system, archive, temporary) live in the stand-in's
//   memory, keyed by host path; a file made outside the stand-in reads as
//   archive.
// - Well-known folders, made on first ask: `C:\Windows`, `C:\Windows\system32`,
//   the temporary folder `C:\Windows\Temp\` and the common documents
//   `C:\Documents and Settings\All Users\Documents` (`SHGetFolderPathW` with
//   `CSIDL_COMMON_DOCUMENTS`; `plat_SetFolderPathFails` makes it fail).
//   `GetTempFileNameW` with number 0 creates each candidate with `CREATE_NEW`
//   and skips numbers already taken, so two callers never share a name.
// - File mapping: `MapViewOfFile` copies the mapped range into memory when the
//   view is made; a view made with `FILE_MAP_WRITE` of a `PAGE_READWRITE`
//   mapping is written back at `UnmapViewOfFile`. The mapping keeps its own
//   descriptor, so the file handle may be closed first.
// - Private profiles: every call reads the file anew (through `CreateFileW`, so
//   sharing applies) and a write rewrites it. Files starting with a UTF-16LE
//   byte-order mark stay UTF-16, others are in the ANSI code page; a bare file
//   name lives in `C:\Windows`. Lines starting with `;` are comments.
// - Code pages: CP_ACP (1252 unless `plat_SetAnsiCodePage`), CP_UTF8 (strict),
//   932, 936, 949, 950 and the other Windows single-byte pages. Tables are built
//   once per page from the C library's converters (iconv) and only read after;
//   a character without a mapping becomes `?` (or the given default character,
//   with the used-default flag set). `wsprintfW`/`wsprintfA` format into at most
//   1024 characters with the terminator; `%ld` reads 32 bits, as `LONG` is 32-bit.
// - Time: all calls read the simulated clock of `plat/control.h`; the tick count
//   is the milliseconds since `plat_SetClock`, `_time32` gives seconds since
//   1970, and `Sleep` on the simulated clock moves the clock instead of waiting.
// - Version, user, computer and locale come from the machine state
//   (`plat_SetVersion`, `plat_SetUser`, `plat_SetComputerName`,
//   `plat_SetLocale`, `plat_SetLocaleId`); `VerifyVersionInfoW` compares major,
//   minor and service pack as one number.
// - Message boxes: nothing is shown. `MessageBoxW` takes the next answer that
//   the test pushed with `plat_PushMessageBoxAnswer`, or, when none is left, the
//   answer of the box's default button (`MB_DEFBUTTONn` of its button set, IDOK
//   for MB_OK), and appends caption, text, flags, owner and answer to the log
//   (`plat_MessageBoxLog`). `plat_ClearMessageBoxes` and `plat_Reset` empty
//   both the script and the log. `GetActiveWindow` answers the innermost
//   modal dialog or sheet, else the window made active with
//   `plat_SetActiveWindow` while it exists, else null.
// - A full disk: `plat_FailFileWriteAfter` makes the n-th `WriteFile` write
//   only part of its bytes and fail with `ERROR_DISK_FULL`, once.
#pragma once
#include "plat/commdlg.h"
#include "plat/controls.h"
#include "plat/dialog.h"
#include "plat/error.h"
#include "plat/file.h"
#include "plat/font.h"
#include "plat/fontenum.h"
#include "plat/gdi.h"
#include "plat/gdiobj.h"
#include "plat/gdipic.h"
#include "plat/memory.h"
#include "plat/module.h"
#include "plat/printdc.h"
#include "plat/profile.h"
#include "plat/prsht.h"
#include "plat/registry.h"
#include "plat/resource.h"
#include "plat/security.h"
#include "plat/spooler.h"
#include "plat/system.h"
#include "plat/text.h"
#include "plat/types.h"
#include "plat/window.h"
