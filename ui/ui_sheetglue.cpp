/*
 * Tears down a sheet's context from the inside out: the handles and blocks that UiData refers to
 * go first, because they are reached through it, then UiData itself, and last the table that
 * pointed to it.
 */
#include "ui_sheetglue.h"

#include "dlg_fullscale.h"
#include "ui_bmp.h"
#include "ui_usersel.h"

void destroyUiLParam(LParamTbl* table) {
  if (!table) return;
  if (UiData* uiData = table->pUiData) {
    if (uiData->hCddd) cddd_Close(uiData->hCddd);
    for (LPVOID block :
         {(LPVOID)uiData->pPrinterName, (LPVOID)uiData->pPageHandles, (LPVOID)uiData->pDriverKeyPath})
      if (block) GlobalFree(block);
    uiData_ReleasePortName(uiData);
    uiComAllConstCheckDestroy(&uiData->pAllConstCheck);
    uiData_DeleteAllBmpBgInfo(uiData->pBmpBgInfo);
    bmp_FreeLccSource(uiData);
    uiFreeToolTip(uiData);
    uiData_FreeRootTabTitle(uiData);
    local_FreeImageableAreaInfo(uiData);
    GlobalFree(uiData);
  }
  uiLParamDeleteLParamTbl(&table);
}
