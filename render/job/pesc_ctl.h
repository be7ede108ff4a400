// Application escapes, the job side: the escape state of the PDEV
// (`PescPdev`, job/job_state.h), the layout overrides an application asks
// for and their taking effect on the job's DEVMODE, and the continuity of a
// direct image sent in parts.
//
// - `pesc_ctl_initPescPdev`: the gate closed, no image under way, every
//   override 0xFFFF (none), the colour override disabled with no forced
//   page colour (-1), nothing applied.
// - `pesc_ctl_forceDevMode` (at the document-information step) takes back
//   earlier overrides, remembers the DEVMODE's settings 295, 264, 294, 321,
//   296, 16 and 270 and writes each override that is set; while the colour
//   override is enabled setting 270 becomes 0 (automatic).
//   `pesc_ctl_restoreDevMode` (at the document end) writes the remembered
//   values back. A setting the DEVMODE refuses stays as it was.
// - Direct images arrive in parts, each naming the image's total size, the
//   part's offset in it and its size. `pesc_imageContinue` keeps the parts
//   in order: a new image starts at offset 0 with identifier 0 and gets the
//   next identifier (1 to 0x3FFF, then 1 again); every later part must carry
//   that identifier and continue exactly where the bytes received end, and
//   must not reach past the total. Any break drops the image under way.
// - While an image is under way its bytes are gathered in `PescImage`
//   (state->image), never more than its declared total; the graphics DLL
//   writes the image into the page when the last part has arrived, so a
//   drawing between two parts never lands inside the image's data.
//   `pesc_ctl_dropImage` ends the image under way and frees its bytes; the
//   PDEV's release frees a gathered image that never ended.
#pragma once
#include <cstdlib>

#include "job/job_state.h"

inline constexpr WORD PESC_NO_OVERRIDE = 0xFFFF;
// Indexes of PescPdev.overrides (and of remembered, whose index 6 is
// setting 270), with the settings they stand for.
enum : int {
  PESC_OV_PAGES = 0,   // 295: pages per sheet
  PESC_OV_ORDER = 1,   // 264: N-up order
  PESC_OV_ORIENT = 2,  // 294
  PESC_OV_KIND = 3,    // 321: poster/booklet kind
  PESC_OV_POSTER = 4,  // 296: poster size
  PESC_OV_DUPLEX = 5,  // 16
  PESC_OV_COUNT = 6,
  PESC_REMEMBERED_COLOR = 6,  // 270
};
inline constexpr WORD kPescOverrideSettings[7] = {295, 264, 294, 321, 296, 16, 270};

// The largest direct image gathered (declared total size), and the largest
// part whose bytes are taken: a larger part is accepted but its image is not
// written.
inline constexpr DWORD PESC_IMAGE_MAX = 64u * 1024 * 1024;
inline constexpr DWORD PESC_PART_WRITTEN_MAX = 65280;
inline constexpr WORD PESC_IMAGE_ID_MAX = 0x3FFF;

// A direct image under way: where and how it is drawn (from its first
// part) and its bytes.
struct PescImage {
  DWORD total;       // declared size of the JPEG data
  DWORD unwritable;  // a part too large to be written came: the image is not drawn
  DWORD components;  // of the JPEG frame header (1 grey)
  SHORT x;           // position and sizes, device pixels
  SHORT y;
  WORD destWidth;
  WORD destHeight;
  WORD srcWidth;
  WORD srcHeight;
  WORD rotation;  // 0, 90, 180, 270
  WORD hasClip;
  SHORT clip[4];  // left, top, right, bottom
  BYTE* data;     // `total` bytes
};

INT pesc_ctl_initPescPdev(PescPdev* state, DWORD appVersion, DWORD deviceFlag, DWORD colorDevice);
INT pesc_ctl_forceDevMode(LPVOID devmode, PescPdev* state);
INT pesc_ctl_restoreDevMode(LPVOID devmode, PescPdev* state);

// The identifier of the image the part belongs to, or 0 for a break (the
// image under way is then dropped).
WORD pesc_imageContinue(PescPdev* state, WORD imageId, DWORD partOffset, DWORD partSize, DWORD totalSize);
// A gathered image for a new image of `total` bytes (state->image), null
// when it cannot be had.
PescImage* pesc_ctl_newImage(PescPdev* state, DWORD total);
// Ends the image under way: identifier, total and bytes received cleared,
// its bytes freed.
void pesc_ctl_dropImage(PescPdev* state);
// Frees the gathered bytes only (the continuity is left as it is). Inline:
// the PDEV code of every build frees them, the kernel build without this
// library.
inline void pesc_ctl_freeImage(PescPdev* state) {
  if (!state || !state->image) return;
  auto* image = (PescImage*)state->image;
  std::free(image->data);
  std::free(image);
  state->image = nullptr;
}
