// Fax control: the send sheet in front of a fax job and one spooler job per
// address.
//
// On a fax device the printer-interface DLL hands the job's addresses over as
// a "DFAX001" list (common/nondev). `_faxCtrl_setFaxInfo` reads the fax
// settings of the job into `FaxCtrlInfo` and keeps a copy of the list.
//
// The send sheet is a cover page: a page start and end in PCL XL with the
// device's own send-sheet commands between them (all values big-endian,
// floats IEEE single): the user form as a form overlay (0x4567), or the bytes
// of the default form file copied raw, then the texts: initialise clip
// (0x4152), draw mode 2 (0x414B), raster operation 1, 13 (0x414C), solid
// colour black (0x414D), and per text entry the font (0x4441) when it
// changes, the matrix (0x4462) when the size changes and the string (0x4464:
// position, advance widths, ANSI bytes).
//
// The texts come from four built-in layout tables (send number, address,
// sender, comment; Japanese or English by setting 1804). A table row places
// one text (a resource string, the send number, the recipient's name,
// honorifics, company and fax number, the sender texts, the comment lines of
// the list's header) at a position in 0.1 mm and a size in 0.1 point; a row
// of several lines cuts its text at CR LF and at its bytes per line. Empty
// texts give no entry; at most 40 entries per sheet.
//
// Texts taken from the address list are read only up to their field's end:
// a number or name without a terminator inside its field is cut there.
//
// When every address needs its own send sheet (setting 379 is 0, two or more
// addresses, a send sheet that is not the whole job), the pages are stored
// and at the document end the whole job is written once per address, each
// time as a spooler job of its own with its own job-header slot and send
// sheet. A failure for one address does not stop the next; the combined
// result fails the document end.
//
// The fax address file of setting 375 is deleted at the document end only
// when its name has the form the address-file writer gives it: "FAX*.TMP"
// directly in the temporary folder; any other path is left alone.
//
// Both graphics DLLs print the send sheet with the same code (fax_sheet.cpp):
// the tables, the command bytes, the sheet's A4 paper and the send-sheet
// page with its steps. What each build does at a step is its own: the
// default form file (`jobOutput_SendsheetDefault`), the page start, end and
// matrix and the raw bytes (`jobOutput_spool_write`). The kernel-mode build
// has no address list (the record stays empty, so the sheet shows no
// recipient), reads the default form as an engine module and hands the raw
// bytes to the spooler side in the control stream (kernel/km_jobctrl.h). It
// reads the sheet's paper from the device data as the user-mode build does:
// without it a sheet-only job's sheet would sit at the sheet's edge instead
// of inside its imageable area.
#pragma once
#include <cstddef>
#include <string>

#include "job/job_state.h"
#include "plat/win.h"

inline constexpr DWORD FAX_ADDRESS_RECORD_SIZE = 2166;
inline constexpr int FAX_SHEET_MAX_ENTRIES = 40;
// The default form is copied into the page in pieces of at most this size.
inline constexpr DWORD FAX_FORM_PIECE_BYTES = 16384;

// The address record filled by GetFaxAddressInfo, 2166 bytes: the 742-byte
// entry of the list, then the header's two texts.
#pragma pack(push, 1)
struct FaxAddressRecord {
  WORD addressKind;   // 0: 1 the number is sent exactly as entered
  WCHAR number[129];  // 2
  WORD lineKind;      // 260: 2 line kit A, 1 line kit B
  WCHAR name[41];     // 262: recipient name
  WCHAR company[83];  // 344
  BYTE rest[232];     // 510: the rest of the entry
  WCHAR first[41];    // 742: the list header's first text
  WCHAR second[671];  // 824: the list header's second text
};
#pragma pack(pop)
static_assert(sizeof(FaxAddressRecord) == FAX_ADDRESS_RECORD_SIZE);
static_assert(offsetof(FaxAddressRecord, lineKind) == 260 && offsetof(FaxAddressRecord, name) == 262 &&
              offsetof(FaxAddressRecord, company) == 344 && offsetof(FaxAddressRecord, first) == 742 &&
              offsetof(FaxAddressRecord, second) == 824);

// One text of the send sheet (in memory): position in 0.1 mm, size in 0.1
// point, font kind (1 or 2) and the ANSI text (at most 127 bytes).
struct FaxSheetEntry {
  SHORT x;
  SHORT y;
  SHORT size;
  SHORT fontKind;
  char text[128];
};

// The cover information of the DEVMODE.
struct FaxCoverInfo {
  WORD language;  // 0 Japanese tables, else English
  std::u16string sendNumber;
  WORD oneName;  // the one-name flag
  std::u16string commonName;
  WORD honorific;
  WORD honorific2;
  WORD numberPrefix;
  std::u16string sender[4];
};

// The line-kit information.
struct FaxLineKitInfo {
  WORD flag;
  std::u16string prefix2;  // line kind 2
  WORD value5142;
  std::u16string prefix1;  // line kind 1
  WORD value5144;
  WORD value5145;
};

// Loads a resource string; empty when it has none.
using FaxLoadString = std::u16string (*)(HMODULE module, UINT id);

// Entries of the send sheet from the tables; answers the entry count.
int GetCoverSheetInfo(const FaxCoverInfo& cover, const FaxLineKitInfo& lineKit,
                      const FaxAddressRecord& record, HMODULE module, FaxLoadString load,
                      FaxSheetEntry* entries, int capacity);
// Reads the cover and line-kit information of a DEVMODE.
INT faxctrl_GetCoverSheetInfo(LPVOID devmode, LPVOID printerData, WORD addressCount, FaxCoverInfo* cover);
INT faxctrl_GetLineKitInfo(LPVOID devmode, LPVOID printerData, FaxLineKitInfo* info);

// The fax address record of an index from a "DFAX001" list: 1, 0 when the
// list or the entry cannot be read.
BOOL GetFaxAddressInfo(const BYTE* addressInfo, WORD index, FaxAddressRecord* record);

// The fax settings of the job into FaxCtrlInfo: send sheet only (setting
// 381), send sheet on (376) and its form (377: user form 2, default form 1),
// the address count (380), one job per address (379 = 0 with two or more
// addresses and a send sheet that is not the whole job) and delayed sending
// (1800).
INT _faxctrl_initJobStart(JobState* job);

// The send-sheet paper (A4 of the device data); -1 when it cannot be read.
INT faxctrl_GetSheetPaperInfo(JobState* job, PaperInfo* paper);

// The path of the default form file: the driver directory and the file
// name of printer-information item 31, which must be a bare file name.
BOOL faxctrl_GetDefaultFormPath(JobState* job, std::u16string* path);

// The send-sheet parts, written raw into the page.
INT jobOutput_SendsheetUserForm(JobState* job, const BYTE* record);
INT jobOutput_SendsheetDefault(JobState* job, const BYTE* record);
INT jobOutput_SendsheetString(JobState* job, const BYTE* record);

// The user form's overlay command: name length + 29 bytes into out (at
// least 285 bytes); 0 when the name is empty.
DWORD cfax_getFaxForm(LPCWSTR formPath, BYTE* out);

// Size and bytes of the text commands. widths: per entry, one advance width
// per character (in characters of the entry's text); fontNumbers: the font
// number of each font kind (index 1 and 2).
DWORD cfax_SendSheetStringSize(const FaxSheetEntry* entries, int count);
DWORD cfax_getSendSheetString(const FaxSheetEntry* entries, int count, const float* const* widths,
                              const WORD* fontNumbers, WORD resolutionX, WORD resolutionY, BYTE* out);

// Whether a path names a fax address file (FAX*.TMP directly in the
// temporary folder).
BOOL faxctrl_isAddressFile(LPCWSTR path);
