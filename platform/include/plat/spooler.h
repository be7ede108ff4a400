// Spooler client interface: printers, printer drivers, printer data, the
// forms database and RAW print jobs. Printers are installed through
// plat/control.h; they, their printer data and the added forms live in the
// machine hive of the registry, and every job is kept as a file in the
// machine root.
//
// Behaviour:
//
// - Spooler: printers, drivers, their printer data and added forms live in the
//   machine hive below `SYSTEM\CurrentControlSet\Control\Print`, written with
//   the spooler's own rights. `plat_InstallPrinter` (control interface) creates
//   a printer and its driver record and copies files into the driver directory
//   `C:\WINDOWS\system32\spool\drivers\w32x86\<version>\`; driver information
//   names the files there, so the device-data path of level 2 is an ordinary
//   Windows path of the machine root. With `installDeliverables` the built
//   deliverables and resource files are put there as well
//   (`plat_InstallDriverFiles`), so the driver's modules load from the
//   directory its driver record names. Printer handles carry the access asked
//   for: administering access (and so `PRINTER_ALL_ACCESS`) is refused for a
//   non-administrator, and printer-data changes need it. The forms database
//   lists the standard forms first, position n being paper number n, then the
//   added forms. Each RAW job is `<root>/spool/jobs/<id>.prn` (the bytes taken)
//   with `<id>.job` (a line per page start and per `WritePrinter` call:
//   bytes offered, bytes taken, result); `plat_GetJobs` reads them back and
//   `plat_FailPrinterWriteAfter` makes the n-th write fail or write short.
// - Handles: opened registry keys and printer handles are entries of the
//   stand-in's handle table (`platform/src/handles.h`), closed by
//   `RegCloseKey` and `ClosePrinter`; the predefined keys keep their
//   well-known values.
#pragma once
#include "plat/registry.h"
#include "plat/types.h"

#ifndef ERROR_INVALID_LEVEL
#define ERROR_INVALID_LEVEL 124L
#endif
#ifndef ERROR_INVALID_DATATYPE
#define ERROR_INVALID_DATATYPE 1804L
#endif
#ifndef ERROR_INVALID_PRINTER_STATE
#define ERROR_INVALID_PRINTER_STATE 1906L
#endif
#ifndef ERROR_SPL_NO_STARTDOC
#define ERROR_SPL_NO_STARTDOC 3003L
#endif
#ifndef ERROR_PRINTER_ALREADY_EXISTS
#define ERROR_PRINTER_ALREADY_EXISTS 1802L
#endif

#define CCHDEVICENAME 32
#define CCHFORMNAME 32

// The public DEVMODE as printers and applications exchange it: 220 bytes,
// followed by dmDriverExtra bytes of the driver's own.
typedef struct _devicemodeW {
  WCHAR dmDeviceName[CCHDEVICENAME];
  WORD dmSpecVersion;
  WORD dmDriverVersion;
  WORD dmSize;
  WORD dmDriverExtra;
  DWORD dmFields;
  SHORT dmOrientation;
  SHORT dmPaperSize;
  SHORT dmPaperLength;
  SHORT dmPaperWidth;
  SHORT dmScale;
  SHORT dmCopies;
  SHORT dmDefaultSource;
  SHORT dmPrintQuality;
  SHORT dmColor;
  SHORT dmDuplex;
  SHORT dmYResolution;
  SHORT dmTTOption;
  SHORT dmCollate;
  WCHAR dmFormName[CCHFORMNAME];
  WORD dmLogPixels;
  DWORD dmBitsPerPel;
  DWORD dmPelsWidth;
  DWORD dmPelsHeight;
  union {
    DWORD dmDisplayFlags;
    DWORD dmNup;
  };
  DWORD dmDisplayFrequency;
  DWORD dmICMMethod;
  DWORD dmICMIntent;
  DWORD dmMediaType;
  DWORD dmDitherType;
  DWORD dmReserved1;
  DWORD dmReserved2;
  DWORD dmPanningWidth;
  DWORD dmPanningHeight;
} DEVMODEW, *PDEVMODEW, *LPDEVMODEW;
static_assert(sizeof(DEVMODEW) == 220);
static_assert(offsetof(DEVMODEW, dmOrientation) == 76 && offsetof(DEVMODEW, dmFormName) == 102);

// Access rights of a printer handle.
#define PRINTER_ACCESS_ADMINISTER 0x00000004
#define PRINTER_ACCESS_USE 0x00000008
#define PRINTER_ALL_ACCESS (STANDARD_RIGHTS_REQUIRED | PRINTER_ACCESS_ADMINISTER | PRINTER_ACCESS_USE)
#define PRINTER_READ (STANDARD_RIGHTS_READ | PRINTER_ACCESS_USE)
#define PRINTER_WRITE (STANDARD_RIGHTS_WRITE | PRINTER_ACCESS_USE)
#define PRINTER_EXECUTE (STANDARD_RIGHTS_READ | PRINTER_ACCESS_USE)

#define PRINTER_ATTRIBUTE_QUEUED 0x00000001
#define PRINTER_ATTRIBUTE_DIRECT 0x00000002
#define PRINTER_ATTRIBUTE_DEFAULT 0x00000004
#define PRINTER_ATTRIBUTE_SHARED 0x00000008
#define PRINTER_ATTRIBUTE_NETWORK 0x00000010
#define PRINTER_ATTRIBUTE_HIDDEN 0x00000020
#define PRINTER_ATTRIBUTE_LOCAL 0x00000040
#define PRINTER_ATTRIBUTE_RAW_ONLY 0x00001000

#define PRINTER_ENUM_ICON8 0x00800000

#define FORM_USER 0x00000000
#define FORM_BUILTIN 0x00000001
#define FORM_PRINTER 0x00000002

typedef struct _PRINTER_DEFAULTSW {
  LPWSTR pDatatype;
  LPDEVMODEW pDevMode;
  ACCESS_MASK DesiredAccess;
} PRINTER_DEFAULTSW, *PPRINTER_DEFAULTSW, *LPPRINTER_DEFAULTSW;

typedef struct _PRINTER_INFO_1W {
  DWORD Flags;
  LPWSTR pDescription;
  LPWSTR pName;
  LPWSTR pComment;
} PRINTER_INFO_1W, *PPRINTER_INFO_1W;

typedef struct _PRINTER_INFO_2W {
  LPWSTR pServerName;
  LPWSTR pPrinterName;
  LPWSTR pShareName;
  LPWSTR pPortName;
  LPWSTR pDriverName;
  LPWSTR pComment;
  LPWSTR pLocation;
  LPDEVMODEW pDevMode;
  LPWSTR pSepFile;
  LPWSTR pPrintProcessor;
  LPWSTR pDatatype;
  LPWSTR pParameters;
  LPVOID pSecurityDescriptor;
  DWORD Attributes;
  DWORD Priority;
  DWORD DefaultPriority;
  DWORD StartTime;
  DWORD UntilTime;
  DWORD Status;
  DWORD cJobs;
  DWORD AveragePPM;
} PRINTER_INFO_2W, *PPRINTER_INFO_2W;

typedef struct _PRINTER_INFO_5W {
  LPWSTR pPrinterName;
  LPWSTR pPortName;
  DWORD Attributes;
  DWORD DeviceNotSelectedTimeout;
  DWORD TransmissionRetryTimeout;
} PRINTER_INFO_5W, *PPRINTER_INFO_5W;

typedef struct _DRIVER_INFO_1W {
  LPWSTR pName;
} DRIVER_INFO_1W, *PDRIVER_INFO_1W;

typedef struct _DRIVER_INFO_2W {
  DWORD cVersion;
  LPWSTR pName;
  LPWSTR pEnvironment;
  LPWSTR pDriverPath;
  LPWSTR pDataFile;
  LPWSTR pConfigFile;
} DRIVER_INFO_2W, *PDRIVER_INFO_2W;

typedef struct _DRIVER_INFO_3W {
  DWORD cVersion;
  LPWSTR pName;
  LPWSTR pEnvironment;
  LPWSTR pDriverPath;
  LPWSTR pDataFile;
  LPWSTR pConfigFile;
  LPWSTR pHelpFile;
  LPWSTR pDependentFiles;  // a list of names, each terminated, ended by an empty one
  LPWSTR pMonitorName;
  LPWSTR pDefaultDataType;
} DRIVER_INFO_3W, *PDRIVER_INFO_3W;

// Sizes in micrometres.
typedef struct _FORM_INFO_1W {
  DWORD Flags;
  LPWSTR pName;
  SIZEL Size;
  RECTL ImageableArea;
} FORM_INFO_1W, *PFORM_INFO_1W, *LPFORM_INFO_1W;

// What the spooler hands to DrvUpgradePrinter (level 1).
typedef struct _DRIVER_UPGRADE_INFO_1W {
  LPWSTR pPrinterName;
  LPWSTR pOldDriverDirectory;
} DRIVER_UPGRADE_INFO_1W, *PDRIVER_UPGRADE_INFO_1W;

typedef struct _DOC_INFO_1W {
  LPWSTR pDocName;
  LPWSTR pOutputFile;
  LPWSTR pDatatype;
} DOC_INFO_1W, *PDOC_INFO_1W, *LPDOC_INFO_1W;

// Opening: a null or zero DesiredAccess asks for PRINTER_ACCESS_USE. Asking
// for PRINTER_ACCESS_ADMINISTER (PRINTER_ALL_ACCESS among others) is refused
// with ERROR_ACCESS_DENIED for a user who is not an administrator; an
// unknown name gives ERROR_INVALID_PRINTER_NAME.
PLATAPI BOOL WINAPI OpenPrinterW(LPWSTR printerName, PHANDLE printer, LPPRINTER_DEFAULTSW defaults);
PLATAPI BOOL WINAPI ClosePrinter(HANDLE printer);

// Information queries answer the size needed in *needed and fail with
// ERROR_INSUFFICIENT_BUFFER when the buffer is smaller; the strings and the
// DEVMODE that the records point at follow them in the same buffer.
// Levels: GetPrinterW 1, 2, 5; GetPrinterDriverW 1, 2, 3 (a null environment
// is the current one); EnumFormsW and GetFormW 1.
PLATAPI BOOL WINAPI GetPrinterW(HANDLE printer, DWORD level, LPBYTE buffer, DWORD size, LPDWORD needed);
PLATAPI BOOL WINAPI GetPrinterDriverW(HANDLE printer, LPWSTR environment, DWORD level, LPBYTE buffer,
                                      DWORD size, LPDWORD needed);

// Printer data answers Windows error codes. A read whose buffer is too small
// (or null) answers ERROR_MORE_DATA with the size in *needed. Changes need a
// handle opened with PRINTER_ACCESS_ADMINISTER (ERROR_ACCESS_DENIED
// otherwise). GetPrinterDataW names the key "PrinterDriverData" of the Ex
// forms; other keys ("DsDriver") are made when first written.
PLATAPI DWORD WINAPI GetPrinterDataW(HANDLE printer, LPWSTR valueName, LPDWORD type, LPBYTE data, DWORD size,
                                     LPDWORD needed);
PLATAPI DWORD WINAPI SetPrinterDataW(HANDLE printer, LPWSTR valueName, DWORD type, LPBYTE data, DWORD size);
PLATAPI DWORD WINAPI DeletePrinterDataW(HANDLE printer, LPWSTR valueName);
PLATAPI DWORD WINAPI GetPrinterDataExW(HANDLE printer, LPCWSTR keyName, LPCWSTR valueName, LPDWORD type,
                                       LPBYTE data, DWORD size, LPDWORD needed);
PLATAPI DWORD WINAPI SetPrinterDataExW(HANDLE printer, LPCWSTR keyName, LPCWSTR valueName, DWORD type,
                                       LPBYTE data, DWORD size);
PLATAPI DWORD WINAPI DeletePrinterDataExW(HANDLE printer, LPCWSTR keyName, LPCWSTR valueName);

// The forms database: the built-in forms first, in the standard order of
// paper numbers (form n is paper number n: 1 Letter ... 9 A4 ...), then the
// added forms in the order they were added. Names compare without regard to
// case. Adding and changing forms needs an administrator; adding a name that
// exists fails with ERROR_FILE_EXISTS; built-in forms cannot be changed or
// deleted.
PLATAPI BOOL WINAPI EnumFormsW(HANDLE printer, DWORD level, LPBYTE buffer, DWORD size, LPDWORD needed,
                               LPDWORD returned);
PLATAPI BOOL WINAPI GetFormW(HANDLE printer, LPWSTR formName, DWORD level, LPBYTE buffer, DWORD size,
                             LPDWORD needed);
PLATAPI BOOL WINAPI AddFormW(HANDLE printer, DWORD level, LPBYTE form);
PLATAPI BOOL WINAPI SetFormW(HANDLE printer, LPWSTR formName, DWORD level, LPBYTE form);
PLATAPI BOOL WINAPI DeleteFormW(HANDLE printer, LPWSTR formName);

// RAW jobs. StartDocPrinterW (level 1, data type "RAW" or none) answers the
// job number, 0 on failure. WritePrinter reports the bytes it took.
PLATAPI DWORD WINAPI StartDocPrinterW(HANDLE printer, DWORD level, LPBYTE docInfo);
PLATAPI BOOL WINAPI StartPagePrinter(HANDLE printer);
PLATAPI BOOL WINAPI WritePrinter(HANDLE printer, LPVOID data, DWORD size, LPDWORD written);
PLATAPI BOOL WINAPI EndPagePrinter(HANDLE printer);
PLATAPI BOOL WINAPI EndDocPrinter(HANDLE printer);
PLATAPI BOOL WINAPI AbortPrinter(HANDLE printer);
