// The handler descriptors of the settings the driver itself defaults or
// checks.
#pragma once
#include "defaults/cdm_defaults.h"

namespace cdm_desc {

extern const CdmLocalFunc DeviceName, SpecVersion, DmStructVersion, DriverVersion, DevmodeSize, DriverExtra,
    Fields, FormName, PaperLength, PaperWidth, Color, IcmMethod, ModelName, PrinterDataSize, DefineWidth,
    DefineLength, DefineName, StampNameList, StampFaceName, HeaderFaceName, HeaderLogFont, Copies,
    Orientation, Scale, TTOption, Collate, IcmIntent, DefaultSource, Duplex, MediaType, DitherType,
    DocPropType;

}  // namespace cdm_desc
