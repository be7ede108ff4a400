// The per-job image module and deferred image list: made at the start of a
// document, disposed of when the job's resources are released.
#pragma once

#include "image.h"
#include "imagelink.h"
#include "plat/win.h"

// Setting read for the compression preference.
inline constexpr WORD IMAGE_SETTING_COMPRESSION = 330;

// Makes the module (temporary-file record reset, compression preference from
// setting 330 of the DEVMODE: 0 gives 1 (none), 2 gives 4 (JPEG), any other
// value 7 (run-length or delta-row)) and the empty deferred list. 0; -1 for a
// missing out pointer or a record that cannot be prepared, -2 when memory
// runs out. On failure both pointers are NULL.
INT Image_InitImageModule(ImageModule** module, ImageLinkAnchor** imageList, LPVOID devmode,
                          HINSTANCE instance);

// Closes and deletes the module's temporary file when open, frees the
// module and the list with all its elements; clears both pointers. 0, or -1
// for a missing argument.
INT Image_DisposeImageModule(ImageModule** module, ImageLinkAnchor** imageList);
