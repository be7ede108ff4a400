// Which public DEVMODE fields the running system supports.
#include "defaults/cdm_fields.h"

#include "cddd/cddd.h"
#include "util/osver.h"

// Builds a dmFields mask from a table: the system version picks a column, the caller's use bit
// picks the rows, and the bits of those rows are ORed together. The row with a zero field ends the
// walk, so it must stay last. A support word of 3 serves both uses, 7 does so only with colour
// management, and 0 keeps DM_FORMNAME out of the first two columns.
const CdmFieldType CdmFieldType_Tbl[] = {
    {DM_ORIENTATION, 0x007, {3, 3, 3, 3}, 0},
    {DM_PAPERSIZE, 0x008, {3, 3, 3, 3}, 0},
    {DM_SCALE, 0x00b, {3, 3, 3, 3}, 0},
    {DM_COPIES, 0x00c, {3, 3, 3, 3}, 0},
    {DM_DEFAULTSOURCE, 0x00d, {3, 3, 3, 3}, 0},
    {DM_PRINTQUALITY, 0x014, {3, 3, 3, 3}, 0},
    {DM_COLOR, 0x00f, {3, 3, 3, 3}, 0},
    {DM_DUPLEX, 0x010, {3, 3, 3, 3}, 0},
    {DM_YRESOLUTION, 0x015, {3, 3, 3, 3}, 0},
    {DM_TTOPTION, 0x011, {3, 3, 3, 3}, 0},
    {DM_COLLATE, 0x012, {3, 3, 3, 3}, 0},
    {DM_FORMNAME, 0x013, {0, 0, 3, 3}, 0},
    {DM_ICMMETHOD, 0x016, {7, 7, 7, 7}, 0},
    {DM_ICMINTENT, 0x017, {7, 7, 7, 7}, 0},
    {DM_MEDIATYPE, 0x018, {7, 7, 7, 7}, 0},
    {DM_DITHERTYPE, 0x019, {7, 7, 7, 7}, 0},
    {0, 0, {}, 0},
};

INT cdmGetFields(CdddHandle* cddd, DWORD* mask, WORD use) {
  if (!mask) return 0;
  *mask = 0;
  WORD os = 0;
  if (osVer_GetOS(&os) != 1) return 0;
  int column;
  switch (os) {
    case 0x101:
      column = 0;
      break;
    case 0x102:
      column = 1;
      break;
    case 0x201:
      column = 2;
      break;
    case 0x202:
      column = 3;
      break;
    default:
      return 0;
  }
  // Colour-management fields only where the system has it and the model
  // names a version.
  WORD icm = 0;
  INT deviceIcm = cdddGetICMVersion(cddd);
  bool icmOk = osVer_IsAvaliableICM(&icm) == 1 && deviceIcm != 0 && deviceIcm != -1;
  DWORD m = 0;
  for (const CdmFieldType* r = CdmFieldType_Tbl; r->field; ++r) {
    WORD word = r->support[column];
    if (!(word & use)) continue;
    // A word of 7 has already passed the use test here, so without colour management this line
    // alone keeps it out.
    if ((word & CDM_FIELDS_ICM) && !icmOk) continue;
    m |= r->field;
  }
  *mask = m;
  return 1;
}
