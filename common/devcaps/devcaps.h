// What the printer interface answers about the device: the capability
// queries of applications and the print subsystem (papers, trays,
// resolutions, copies, duplex, stapling, colour), the colour profile the
// device data names, and the duplex and stapling flags published for the
// directory service.
//
// ---- Device capabilities (common/devcaps) ----
// `devcaps/devcaps.h`: `DrvDeviceCapabilities` and `DrvQueryColorProfile`
// (exported by `libombrui.so`; `win2000/ombrui_main.cpp` names them so the
// linker takes them from the settings library) and `DevCap_SetDeviceCapability`.
//
// - Each question opens the printer's device data, builds a whole DEVMODE
//   from the printer's own (`wNTc_MakeEnvironment`) and reads the printer
//   data; an application's DEVMODE is copied into a whole record within its
//   `dmSize` and `dmDriverExtra` (public part to offset 0, private part to
//   220) and merged leniently. The handlers of `capFuncTbl` are told what is
//   at hand (flags 1 device data, 2 DEVMODE, 4 printer data).
// - Papers: one entry per choice of setting 8; a user-defined paper takes the
//   number and size of the form named like its slot (names compare without
//   regard to case) and the name of string 5174 ("%s", "%d", "%d"; a resource
//   text of another shape is not used). Papers whose size is unknown (a
//   user-defined paper without form) count for neither extent.
// - Trays: the choices of setting 13 that the current settings neither
//   disable nor hide; one that is also a choice of setting 265 is checked as
//   that setting.
// - Resolutions: a choice's value of setting 14 holds x in the high 16 bits
//   and y in the low ones, as the DEVMODE's resolution pair does.
// - The directory-service flags go under the printer-data key "DsDriver",
//   which the spooler stand-in keeps apart from "PrinterDriverData".
// - The NT 4.0 build: `libombrui4.so` exports `DrvDeviceCapabilities` only
//   (`winnt4.0/ombrui4_main.cpp` names it). The settings library is one for
//   both builds, so the table is chosen at each question by the build that
//   the DLL set at start-up (`startup_SetBuild`, read by `startup_GetBuild`):
//   `capFuncTblNT4` is made of the first 18 rows of `capFuncTbl` (those up
//   to DC_MAXEXTENT), so colour device, media ready, print rate, stapling
//   and collation answer -1; DC_VERSION without a DEVMODE answers 0x401 in
//   place of 0x500.
#pragma once
#include "cddd/cddd.h"
#include "plat/win.h"

// Capability indexes.
#ifndef DC_FIELDS
#define DC_FIELDS 1
#define DC_PAPERS 2
#define DC_PAPERSIZE 3
#define DC_MINEXTENT 4
#define DC_MAXEXTENT 5
#define DC_BINS 6
#define DC_DUPLEX 7
#define DC_SIZE 8
#define DC_EXTRA 9
#define DC_VERSION 10
#define DC_DRIVER 11
#define DC_BINNAMES 12
#define DC_ENUMRESOLUTIONS 13
#define DC_FILEDEPENDENCIES 14
#define DC_TRUETYPE 15
#define DC_PAPERNAMES 16
#define DC_ORIENTATION 17
#define DC_COPIES 18
#define DC_COLLATE 22
#define DC_PRINTRATE 26
#define DC_PRINTRATEUNIT 27
#define DC_MEDIAREADY 29
#define DC_STAPLE 30
#define DC_PRINTRATEPPM 31
#define DC_COLORDEVICE 32
#endif
#ifndef PRINTRATEUNIT_PPM
#define PRINTRATEUNIT_PPM 1
#endif

// Query mode and profile flag of DrvQueryColorProfile.
#ifndef QCP_DEVICEPROFILE
#define QCP_DEVICEPROFILE 0x0000
#define QCP_PROFILEMEMORY 0x0001
#define QCP_PROFILEDISK 0x0002
#endif

// What a capability handler has at hand (bits).
#define DEVCAP_HAVE_DDD 0x0001          // the device-data handle is open
#define DEVCAP_HAVE_DEVMODE 0x0002      // the driver DEVMODE is ready
#define DEVCAP_HAVE_PRINTERDATA 0x0004  // the printer data is ready

// Output units of the lists.
#define DEVCAP_PAPERNAME_CHARS 64
#define DEVCAP_BINNAME_CHARS 24

#define DEVCAP_FAILED 0xFFFFFFFF

// A handler: the result, DEVCAP_FAILED (-1) when not supported or failed.
typedef DWORD (*DevCapFunc)(HANDLE hPrinter, WORD capability, LPVOID output, WORD flags, LPVOID devmode,
                            LPVOID printerData, CdddHandle* cddd);
struct DevCapRow {
  WORD capability;
  DevCapFunc func;  // null ends the table
};
// The Windows 2000/XP table (25 rows) and the NT 4.0 one, which is made of
// its first 18 rows.
extern const DevCapRow capFuncTbl[];
extern const DevCapRow* const capFuncTblNT4;
// The table of the build the DLL belongs to (startup_SetBuild).
const DevCapRow* DevCap_GetTable(void);

// One paper of the list (sizes in 0.1 mm).
struct DevCapPaper {
  WORD number;
  WCHAR name[DEVCAP_PAPERNAME_CHARS + 1];
  LONG width;
  LONG length;
};
// One usable tray.
struct DevCapBin {
  WORD value;
  WCHAR name[DEVCAP_BINNAME_CHARS + 1];
};

// The row's handler result for a capability; DEVCAP_FAILED for one without
// a row in the build's table. `devmode` is a whole 5396-byte driver DEVMODE.
DWORD DeviceCapabilitiesCom(HANDLE hPrinter, WORD capability, LPVOID output, WORD flags, LPVOID devmode,
                            LPVOID printerData, CdddHandle* cddd);

// The printer-driver interface: the capability of the printer with the
// settings of `devmode` (an application's DEVMODE, or null) merged in.
DRVEXPORT DWORD WINAPI DrvDeviceCapabilities(HANDLE hPrinter, LPWSTR deviceName, WORD capability,
                                             LPVOID output, LPDEVMODEW devmode);
// The device's colour profile (a file name, printer-info item 13): TRUE with
// the name in `buffer` and QCP_PROFILEDISK in *flags; FALSE with the bytes
// needed in *size (last error ERROR_INSUFFICIENT_BUFFER) when the buffer is
// smaller; FALSE for a missing argument, another query mode or no profile.
DRVEXPORT BOOL WINAPI DrvQueryColorProfile(HANDLE hPrinter, LPDEVMODEW devmode, ULONG queryMode,
                                           LPVOID buffer, ULONG* size, ULONG* flags);
// Publishes "printDuplexSupported" and "printStaplingSupported" (one byte
// each, REG_BINARY) under the printer-data key "DsDriver"; TRUE when both
// are written. The NT 4.0 build has no directory service: it writes nothing
// and answers TRUE.
BOOL DevCap_SetDeviceCapability(HANDLE hPrinter, LPVOID printerData);

// Resource string: a user-defined paper's name with its size in millimetres
// ("%s" name, "%d" width, "%d" length).
#define IDS_DEVCAP_USERPAPER_NAME 5174
