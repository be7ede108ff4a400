// The kind of device a model is, from its device data.
#include "cddd/cddd.h"
#include "ddd/ddd.h"
#include "util/qmlib.h"

namespace {

// Printer-information item that tells the kind of device.
constexpr DWORD kDeviceKindItem = 23;

}  // namespace

INT qmLib_WhatDevice(CdddHandle* cddd) {
  if (!cddd || !cddd->pPrimary) return QMLIB_DEVICE_UNKNOWN;
  BYTE kind = 0xFF;
  // An item that cannot be read is no device kind at all.
  if (ddd_GetPrinterInfo_orderedItem(cddd->pPrimary, kDeviceKindItem, sizeof kind, 0, &kind) != DDD_SUCCESS)
    return QMLIB_DEVICE_UNKNOWN;
  switch (kind) {
    case 0:
      return QMLIB_DEVICE_PRINTER;
    case 1:
      return QMLIB_DEVICE_FAX;
    default:
      return QMLIB_DEVICE_UNKNOWN;
  }
}
