// The image code both graphics DLLs run unchanged (image_shared.cpp): the
// decision to reduce a plain source copy to the target resolution (settings
// 1302 and 350) with the resolution conversion of render/image.
#pragma once
#include "image/image_extract.h"
#include "image/image_geom.h"

// 1 with a reduction prepared in `reso` (handle and reduced size) for a
// plain source copy of a deep source when settings 1302 and 350 ask for one
// and the reduced size is smaller; else 0 with nothing kept.
INT _doResoConversion(LPVOID devmode, LPVOID printerData, ImageResoConv* reso, SURFOBJ* source, LONG width,
                      LONG height, const RECTL* targetRect, BYTE objectKind, BYTE rop3);
