// The document-monitor link: finding, loading and releasing the optional
// document-monitor client's API library, and the hand-over of a job's
// description to it.
//
// The client is installed apart from the driver; without it nothing is
// loaded and every registration quietly fails. It is found by the machine
// key "SOFTWARE\Vemmick\Halvicor\Client\Pelvant" (opened for reading only):
// its default value names the monitor program (which must exist), its value
// "TykApi" the API library. Because that path comes from the registry and
// decides what code is loaded into the application, it must be absolute,
// free of "." and ".." parts and lie inside the system folder or a program
// folder ("Program Files", "Program Files (x86)") of the system drive.
//
// The library's entry points are bound by name; a missing required one
// fails the load. The client state (library, entry points, version-4 flag,
// instance count) is process-wide: each `InitializePelvant` counts one
// instance and each `UnInitializePelvant` one less; the last one clears the
// bound entries. A client without `TykSetTykDataEx` receives the version-3
// block (`ConvertTyk4To3`). 32-bit pointer fields of the records are written
// as 0: the job records follow their header in the same block.
//
// Registering a job (`Halvicor_Ready`, `zqdm_ReadyEx`, docmon_ready.cpp)
// gathers its description from the settings and the device data: printer,
// port, user, document, job kind and destination, a fax job's names from its
// fax-argument file, a delayed job's wait; each text is cut to its record
// field. Time comes from the system clock (GetLocalTime, _time32).
#pragma once
#include <cstddef>

#include "plat/win.h"

#pragma pack(push, 4)
// Version-4 header, 600 bytes; one TykJobInfo follows it in the same block.
struct TykDataEx {
  DWORD size;  // 600
  DWORD jobCount;
  DWORD third;   // 3
  DWORD fourth;  // 11
  char portName[260];
  char printerName[256];
  char userName[64];
  DWORD jobRecord;  // sender's 32-bit address; 0 here
};
static_assert(sizeof(TykDataEx) == 600 && offsetof(TykDataEx, portName) == 16 &&
              offsetof(TykDataEx, printerName) == 276 && offsetof(TykDataEx, userName) == 532 &&
              offsetof(TykDataEx, jobRecord) == 596);

// A job record, 812 bytes.
struct TykJobInfo {
  DWORD size;  // 812
  DWORD jobKind;
  DWORD submitTime;  // seconds since 1970
  char portName[260];
  char jobId[64];
  char documentName[260];
  char recipientName[32];
  char faxString[32];
  DWORD setting320;
  DWORD delaySeconds;
  BYTE reserved[64];
  char destination[80];
};
static_assert(sizeof(TykJobInfo) == 812 && offsetof(TykJobInfo, jobId) == 272 &&
              offsetof(TykJobInfo, documentName) == 336 && offsetof(TykJobInfo, recipientName) == 596 &&
              offsetof(TykJobInfo, setting320) == 660 && offsetof(TykJobInfo, delaySeconds) == 664 &&
              offsetof(TykJobInfo, destination) == 732);
#pragma pack(pop)

// The version-3 form: a 532-byte header and n job records of 660 bytes.
inline constexpr DWORD TYK3_HEADER_SIZE = 532;
inline constexpr DWORD TYK3_JOB_SIZE = 660;

// 3 on an NT-family system, 2 on a 9x-family one, 0 otherwise or on failure.
DWORD GetOsVersion(void);
// The initialisation-file check: always FALSE.
BOOL VerifyPelvantIni(void);
// TRUE when the client's key names an existing monitor program and an API
// library path that may be loaded; the path goes to apiPath (cch characters).
BOOL VerifyPelvantRegistry(LPWSTR apiPath, DWORD cch);
BOOL PelvantInstalled(void);
// Loads the API library and binds its entry points; FALSE when it is not
// installed, cannot be loaded or lacks a required entry.
BOOL LoadTykApi(void);
void UnloadTykApi(void);
// The client handle, or 0 (not installed, not loadable, refused).
HANDLE InitializePelvant(DWORD argument);
// The client's result, or 0 without a bound entry.
DWORD UnInitializePelvant(HANDLE client);
DWORD ExecPelvant(HANDLE client);
DWORD CreateClientId(HANDLE client, char* id64);
DWORD CreateJobId(HANDLE client, char* id64);
// Hands the version-4 header (and its job records behind it) over, as the
// version-3 block for an older client; 0 when no entry takes it.
DWORD SetTykDataEx(HANDLE client, TykDataEx* data);
// A zero-filled version-3 block (GlobalFree frees it) of 532 + 660 x n
// bytes, n = the header's job count; its size into *size. Null when memory
// runs out or n is 0.
BYTE* ConvertTyk4To3(const TykDataEx* data, DWORD* size);

// The job-registration context the document events hand to Halvicor_Ready
// (one registration per job, or per fax recipient).
struct CdddHandle;
struct HalvicorReadyRecord {
  HINSTANCE resources;
  HANDLE hPrinter;
  CdddHandle* cddd;
  LPVOID devmode;  // the whole driver DEVMODE
  LPVOID printerData;
  DWORD faxFlag;
  LPCWSTR userName;      // or null
  LPCWSTR documentName;  // or null
  LPCWSTR portName;      // or null
  LPCWSTR printerName;   // or null
  WORD reserved;         // 0
  const BYTE* faxAddresses;
  WORD recipient;
};
// Registers one job with the client: the client handle of the registered
// job, or 0 when nothing was registered (also for a null record); its job ID
// into the 64-byte slot (emptied when nothing was registered). The job kind
// and destination come from the settings: job mode 5 (setting 334) a fax job,
// kind 6 when setting 1800 is 1 else 1, its names from the fax-argument file
// (a fax job without it is not registered); setting 336 = 1 kind 8 with the
// text of setting 338; modes 1, 2, 4 and others kinds 3, 4, 5 and 0 with the
// output tray (mode 4 waits for the time of day of settings 451 and 452);
// mode 3 kind 9 with the box destination.
HANDLE Halvicor_Ready(const HalvicorReadyRecord* record, char* jobClientId);

// Registers a job (the client initialised, a job ID made, the records
// handed over). The job ID is the client's ID, "." and the client's job ID,
// shorter than 48 characters; it goes to the 64-byte slot. A fax job (fax
// flag 1) names its recipient and a second fax string, any other job its
// destination. `delayTime` is the time of day (seconds after midnight) a
// delayed job (kind 5) waits for: its delay counts from the local time of
// day now and reaches into the next day when that time is past (a whole day
// when it is now). Status 1 registered (the client handle goes to *client),
// 3 client failure, 5 a string too long (port 260, document 260, printer
// 256, user 64, fax strings 32, destination 80 bytes, terminator included;
// an ID of 48), 6 a missing argument, 7 a fax flag other than 0 and 1.
// Every failure after the initialisation releases the client again.
INT zqdm_ReadyEx(HANDLE* client, char* jobIdSlot, DWORD faxFlag, DWORD setting320Flag, DWORD unused1,
                 DWORD jobKind, const char* portName, const char* documentName, const char* destination,
                 const char* printerName, const char* userName, DWORD unused2, const char* recipientName,
                 const char* secondFaxString, DWORD delayTime);
// The delay of a job waiting for that time of day (see zqdm_ReadyEx).
DWORD zqdm_DelaySeconds(DWORD targetSecondOfDay);

// The parts of a job's description (Halvicor_Ready), ANSI, cut to their
// fields: printer name (256 bytes) and port (260) from the record, else from
// the printer's information; the user name (64) by the printer data's user
// settings (5163 chooses 5164/5127 or 5165/5178: flag 1 the text of 5174,
// kind 1 the text of 5121, kind 5 that of 5150, else the record's user or
// the logged-on user; "UnknownUser" when none); the output tray (80) as the
// device data names setting 266's value, up to its first carriage return;
// the box destination (80): the device data's name of setting 435, string
// 5144 of the record's resources, the text of setting 435.
void _Get_PrinterInfoForZQ(const HalvicorReadyRecord* record, char* printerName, char* portName);
void _Get_UserNameForZQ(const HalvicorReadyRecord* record, char* userName);
void _Get_OutputTrayNameForZQ(const HalvicorReadyRecord* record, char* destination);
void _Get_QuendelBoxDestinationForZQ(const HalvicorReadyRecord* record, char* destination);
// A fax job's recipient name and second fax string (32 bytes each, at most
// 31 characters) from the fax-argument file: setting 1799 followed by ".zq",
// read once (it is deleted when closed). The setting is a DEVMODE text the
// application controls, so the file is read only when the base names a file
// of the driver's own form ("QMZ" and letters or digits, 4 to 16 characters)
// directly inside the temporary folder. FALSE when it cannot be read.
BOOL _GetRecipNameForZQ(const HalvicorReadyRecord* record, char* recipientName, char* secondString);
// TRUE for a fax-argument base path of that form and place.
BOOL docmon_IsFaxArgumentBase(LPCWSTR path);

// Non-zero when the client is available (it is initialised and released
// again), 0 when it is not.
INT zqdm_IsValid(void);
// Starts the monitoring of a registered job and releases the client: 6 for
// a null handle, 1 done, 3 failure.
INT zqdm_Go(HANDLE client);
// Ends a job's registration: 6 for a null handle, 1 done, 3 failure.
INT zqdm_Reset(HANDLE client);

// ANSI string helpers: length (0 for null), copy and append within `cap`
// bytes (terminator included); FALSE when the text does not fit.
DWORD zqdm_GetStrLen(const char* s);
BOOL zqdm_CopyStr(char* to, DWORD cap, const char* from);
BOOL zqdm_AppendStr(char* to, DWORD cap, const char* from);

// True while the API library is loaded (tests).
BOOL docmon_IsLoaded(void);
