// Start-up of a user-mode DLL: its driver directory (the folder it was loaded
// from, holding the device data, the value-access library and the resource
// file), the resource file loaded on first use and kept while the DLL is in
// use, and the default folders proposed for forms, favourites and accounting
// files.
//
// The state is process-wide and per DLL: each deliverable links its own copy.
//
// ---- Module start-up ----
// `common/startup/` is linked into every deliverable; each has its own state.
// At process attach the entry point of `ombrui`, `ombrui4`, `ombrgr` and
// `ombrsp4` calls `resource_startToUse` with its module handle: the DLL's path
// (its `GetModuleFileNameW`), the driver directory (that path up to its last
// backslash) and the resource file's path (driver directory + own string
// 32767) are recorded. The resource file is loaded as a data-only module on the
// first `resource_get_hInstance`, under a lock so that it is loaded once, and
// kept while the start-up count is above zero; process detach
// (`resource_finishToUse`) releases it whatever the count. Default folders
// (`qmLib_GetDefaultDirectory`) hang from the shared documents folder ("C:"
// when it cannot be had) in the 2000/XP build and from the drive of the Windows
// directory in the NT 4.0 build; the NT 4.0 DLLs select theirs with
// `startup_SetBuild` before their start-up.
#pragma once
#include "plat/win.h"

// Own string resources of every DLL.
#define IDS_RESOURCE_FILE_NAME 32767    // "ombrres.vzk" / "ombrres4.vzk"
#define IDS_VALUE_ACCESS_LIBRARY 32766  // "ombrmon.dll"

// Strings of the resource file naming the default folders.
#define IDS_DEFAULT_FOLDER 9374
#define IDS_FORM_FOLDER 9377
#define IDS_FAVORITE_FOLDER 9378
#define IDS_ACCOUNTING_FOLDER 9379

// Kinds of qmLib_GetDefaultDirectory.
#define QMLIB_DIR_BASE 0
#define QMLIB_DIR_FORMS 1
#define QMLIB_DIR_FAVORITES 2
#define QMLIB_DIR_ACCOUNTING 3

// Counts one more user of the DLL; the first call records the module and its
// paths (`modulePath`, or when null the module's own file name).
void resource_startToUse(HMODULE module, LPCWSTR modulePath);
// The resource file's module handle, loading it on first use; null while it
// cannot be loaded (the next call tries again).
HINSTANCE resource_get_hInstance(void);
HINSTANCE resource_get_hInstance_forBitmap(void);
// The DLL's own module handle; null before start-up and after the last release.
HINSTANCE driver_get_hInstance(void);
void l_resource_load(void);
// One user less; the last one frees the resource file.
void resource_unload(void);
// Releases the resource file whatever the count (process detach).
void resource_finishToUse(void);

// Copies the driver directory (with its final backslash); FALSE for a
// buffer below MAX_PATH characters. `capacityBytes` is the buffer's size in bytes.
BOOL qmlib_GetDriverDirectory(LPWSTR dest, DWORD capacityBytes);
// Default folder of a kind (QMLIB_DIR_*); not created here. FALSE for an
// unknown kind, a missing folder string or a result that does not fit.
BOOL qmLib_GetDefaultDirectory(int kind, LPWSTR dest, DWORD capacityChars);
// The root of the default folders into `out`: the shared documents folder,
// or in the NT 4.0 build the drive of the Windows directory (the directory
// cut at its first backslash); "C:" when it cannot be had or does not fit in
// *remaining characters (terminator included) and "C:" fits. *remaining
// loses the characters written. 0 for a missing buffer, else 1.
INT local_GetRootDirectory(LPWSTR out, DWORD* remaining);
// The forms folder with a final backslash in a new zero-filled global block
// (GlobalFree), or null.
LPWSTR qmLib_GetFormDirDefault(void);

// Which build the DLL belongs to: the default folders of the NT 4.0 build lie
// on the drive of the Windows directory, those of the 2000/XP build below the
// shared documents folder. Set by the NT 4.0 DLLs before their start-up.
enum StartupBuild { STARTUP_BUILD_2000 = 0, STARTUP_BUILD_NT4 = 1 };
void startup_SetBuild(StartupBuild build);
// The build set above; STARTUP_BUILD_2000 unless an NT 4.0 DLL set it.
StartupBuild startup_GetBuild(void);
