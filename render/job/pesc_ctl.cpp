// Application escapes, the job side (pesc_ctl.h).
#include "job/pesc_ctl.h"

#include <cstdlib>

#include "settings/ddm_access.h"

namespace {

// One setting of the DEVMODE with its stored type; false when it cannot be
// read.
bool readSetting(LPVOID devmode, WORD id, WORD* type, WORD* value) {
  WORD t = 0;
  DWORD size = 0;
  DWORD_PTR v = 0;
  if (ddm_GetValue(id, devmode, nullptr, &t, &size, &v) != 0) return false;
  *type = t;
  *value = (WORD)v;
  return true;
}

void writeSetting(LPVOID devmode, WORD id, WORD value) {
  WORD type = 0, old = 0;
  if (!readSetting(devmode, id, &type, &old)) return;
  ctl_SetDDMValue(devmode, nullptr, id, type, value);
}

}  // namespace

INT pesc_ctl_initPescPdev(PescPdev* state, DWORD appVersion, DWORD deviceFlag, DWORD colorDevice) {
  if (!state) return -1;
  pesc_ctl_freeImage(state);
  *state = PescPdev{};
  state->appPdlVersion = appVersion;
  state->deviceFlag = deviceFlag;
  state->colorDevice = colorDevice;
  for (WORD& o : state->overrides) o = PESC_NO_OVERRIDE;
  state->forcedPageColor = -1;
  return 0;
}

INT pesc_ctl_forceDevMode(LPVOID devmode, PescPdev* state) {
  if (!devmode || !state) return -1;
  pesc_ctl_restoreDevMode(devmode, state);
  for (int i = 0; i < 7; ++i) {
    WORD type = 0, value = 0;
    state->remembered[i] = readSetting(devmode, kPescOverrideSettings[i], &type, &value) ? value : 0;
  }
  for (int i = 0; i < PESC_OV_COUNT; ++i) {
    if (state->overrides[i] != PESC_NO_OVERRIDE)
      writeSetting(devmode, kPescOverrideSettings[i], state->overrides[i]);
  }
  if (state->colorOverride) writeSetting(devmode, kPescOverrideSettings[PESC_REMEMBERED_COLOR], 0);
  state->applied = 1;
  return 0;
}

INT pesc_ctl_restoreDevMode(LPVOID devmode, PescPdev* state) {
  if (!devmode || !state) return -1;
  if (!state->applied) return 0;
  for (int i = 0; i < 7; ++i) writeSetting(devmode, kPescOverrideSettings[i], state->remembered[i]);
  state->applied = 0;
  return 0;
}

WORD pesc_imageContinue(PescPdev* state, WORD imageId, DWORD partOffset, DWORD partSize, DWORD totalSize) {
  if (!state) return 0;
  if (state->currentImageId == 0) {
    if (partOffset != 0 || imageId != 0) return 0;
    state->lastImageId = state->lastImageId >= PESC_IMAGE_ID_MAX ? 1 : (WORD)(state->lastImageId + 1);
    state->currentImageId = state->lastImageId;
    state->imageTotalSize = totalSize;
    state->imageReceived = 0;
  } else if (imageId != state->currentImageId || partOffset != state->imageReceived) {
    pesc_ctl_dropImage(state);
    return 0;
  }
  const WORD id = state->currentImageId;
  // In 64 bits: a part size near 4 GiB must not wrap back below the total.
  const unsigned long long received = (unsigned long long)state->imageReceived + partSize;
  if (received > state->imageTotalSize) {
    pesc_ctl_dropImage(state);
    return 0;
  }
  state->imageReceived = (DWORD)received;
  if (received == state->imageTotalSize) {
    state->currentImageId = 0;
    state->imageTotalSize = 0;
    state->imageReceived = 0;
  }
  return id;
}

PescImage* pesc_ctl_newImage(PescPdev* state, DWORD total) {
  if (!state || total == 0 || total > PESC_IMAGE_MAX) return nullptr;
  pesc_ctl_freeImage(state);
  auto* image = (PescImage*)std::calloc(1, sizeof(PescImage));
  if (!image) return nullptr;
  image->data = (BYTE*)std::malloc(total);
  if (!image->data) {
    std::free(image);
    return nullptr;
  }
  image->total = total;
  state->image = image;
  return image;
}

void pesc_ctl_dropImage(PescPdev* state) {
  if (!state) return;
  state->currentImageId = 0;
  state->imageTotalSize = 0;
  state->imageReceived = 0;
  pesc_ctl_freeImage(state);
}
