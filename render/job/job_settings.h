// Setting reads of job control and the job records (internal).
#pragma once
#include "job/job_state.h"
#include "plat/win.h"

namespace jobset {

// The stored value of a setting, widened with its sign (a signed 16-bit
// setting reads -1 as -1); 0 when it cannot be read.
LONG plain(LPVOID devmode, LPVOID printerData, WORD id);
// The effective value (after the availability rules), widened the same
// way; -1 when it cannot be read.
LONG effective(LPVOID devmode, LPVOID printerData, WORD id);
// True when a text setting is empty or cannot be read.
bool textEmpty(LPVOID devmode, LPVOID printerData, WORD id);
// True when the device's version (setting 8205) reaches a function version.
bool deviceSupports(LPVOID devmode, LPVOID printerData, DWORD functionVersion);
// Printer-information item 26 of the job's device data; 0 when unreadable.
DWORD printerInfo26(const JobState* job);

}  // namespace jobset

// Rendering-core services the job records use (forms and duplex queries).
// 1 when a device-data paper record has a device command.
INT IsValidCommand(void* paperRecord);
// Non-zero when duplex printing is possible for the paper from the tray.
INT queryDup_isEnableDuplex(JobState* job, const PaperInfo* paper, SHORT tray);
