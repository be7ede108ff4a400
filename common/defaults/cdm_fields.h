// The public DEVMODE fields the running system supports, by system and use:
// the defaults fill dmFields from it, the merge accepts only these fields
// from outside.
#pragma once
#include "cddd/cddd.h"
#include "plat/win.h"

// dmFields bits.
#ifndef DM_ORIENTATION
#define DM_ORIENTATION 0x00000001
#define DM_PAPERSIZE 0x00000002
#define DM_PAPERLENGTH 0x00000004
#define DM_PAPERWIDTH 0x00000008
#define DM_SCALE 0x00000010
#define DM_COPIES 0x00000100
#define DM_DEFAULTSOURCE 0x00000200
#define DM_PRINTQUALITY 0x00000400
#define DM_COLOR 0x00000800
#define DM_DUPLEX 0x00001000
#define DM_YRESOLUTION 0x00002000
#define DM_TTOPTION 0x00004000
#define DM_COLLATE 0x00008000
#define DM_FORMNAME 0x00010000
#define DM_ICMMETHOD 0x00800000
#define DM_ICMINTENT 0x01000000
#define DM_MEDIATYPE 0x02000000
#define DM_DITHERTYPE 0x04000000
#endif
#ifndef DMBIN_AUTO
#define DMBIN_AUTO 7
#define DMBIN_FORMSOURCE 15
#endif
#ifndef DMPAPER_USER
#define DMPAPER_USER 256
#endif

// Support words of cdmGetFields (bits).
#define CDM_FIELDS_DEFAULT 0x0001  // used for defaults
#define CDM_FIELDS_ACCEPT 0x0002   // accepted from outside
#define CDM_FIELDS_ICM 0x0004      // only where colour management is available

// A dmFields bit, its setting, and its support word on Windows 95, later
// Windows 9x, NT 4.0 and Windows 2000 or later.
struct CdmFieldType {
  DWORD field;
  WORD id;
  WORD support[4];
  WORD zero;
};
static_assert(sizeof(CdmFieldType) == 16);
extern const CdmFieldType CdmFieldType_Tbl[];

// The dmFields mask of the fields the running system supports for the use
// (CDM_FIELDS_DEFAULT or CDM_FIELDS_ACCEPT); 1, or 0 on an unknown system or
// a failed query.
INT cdmGetFields(CdddHandle* cddd, DWORD* mask, WORD use);
