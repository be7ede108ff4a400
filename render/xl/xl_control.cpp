// The control stream's private commands; see xl_control.h.
#include "xl_control.h"

#include <cstring>
#include <vector>

namespace {

int name(XlWriter* w, uint8_t code, const char16_t* text) {
  uint32_t n = 0;
  if (text)
    while (n < XLIC_NAME_CHARS && text[n]) ++n;
  uint8_t bytes[(XLIC_NAME_CHARS + 1) * 2] = {};
  for (uint32_t i = 0; i < n; ++i) {
    bytes[2 * i] = static_cast<uint8_t>(text[i] & 0xFF);
    bytes[2 * i + 1] = static_cast<uint8_t>(text[i] >> 8);
  }
  return xl_ic_command(w, code, bytes, 2 * n + 2);
}

int record(XlWriter* w, uint8_t code, const void* block, uint32_t size) {
  if (!block) return -1;
  return xl_ic_command(w, code, block, size);
}

}  // namespace

int xl_ic_command(XlWriter* w, uint8_t code, const void* payload, uint32_t size) {
  const uint8_t head[5] = {XL_UBYTE, code, XL_ATTR_UBYTE, XLIC_ATTRIBUTE, XLIC_OPERATOR};
  if (size && !payload) return -1;
  if (xl_spool_write(w, head, sizeof head)) return -1;
  return size ? xl_embeddeddata(w, size, payload) : 0;
}

int xl_ic_enable(XlWriter* w) { return xl_ic_command(w, XLIC_ENABLE, nullptr, 0); }
int xl_ic_disable(XlWriter* w) { return xl_ic_command(w, XLIC_DISABLE, nullptr, 0); }
int xl_ic_open(XlWriter* w, const char16_t* text) { return name(w, XLIC_OPEN, text); }
int xl_ic_close(XlWriter* w) { return xl_ic_command(w, XLIC_CLOSE, nullptr, 0); }

int xl_ic_pageStoring_init(XlWriter* w, uint16_t kind, uint16_t argument) {
  const XlicPageStoringInit p{kind, argument};
  return xl_ic_command(w, XLIC_PAGESTORING_INIT, &p, sizeof p);
}

int xl_ic_pageStoring_start(XlWriter* w, uint16_t pageId, int32_t colorMode, int32_t flags,
                            int32_t fewColorEnable, uint16_t fewColorLimit, int32_t fewColorExtra) {
  const XlicPageStoringStart p{colorMode, flags, fewColorEnable, fewColorExtra, pageId, fewColorLimit};
  return xl_ic_command(w, XLIC_PAGESTORING_START, &p, sizeof p);
}

int xl_ic_pageStoring_stop(XlWriter* w, uint16_t pageId) {
  const XlicPageStoringStop p{pageId};
  return xl_ic_command(w, XLIC_PAGESTORING_STOP, &p, sizeof p);
}

int xl_ic_pageStoring_dispose(XlWriter* w) { return xl_ic_command(w, XLIC_PAGESTORING_DISPOSE, nullptr, 0); }

int xl_ic_output_aStoredPage_withOtherPageColor(XlWriter* w, uint16_t pageId, int32_t replace,
                                                uint16_t colorPageId, int32_t colorArgument,
                                                uint16_t colorArgument2, const float* matrix) {
  if (!matrix) return -1;
  XlicStoredPage p{};
  std::memcpy(p.matrix, matrix, sizeof p.matrix);
  p.replace = replace;
  p.pageId = pageId;
  p.colorPageId = colorPageId;
  p.colorArgument = colorArgument;
  p.colorArgument2 = colorArgument2;
  return xl_ic_command(w, XLIC_OUTPUT_STOREDPAGE, &p, sizeof p);
}

int xl_ic_setcoordinate(XlWriter* w, const float* matrix) {
  if (!matrix) return -1;
  XlicCoordinate p{};
  std::memcpy(p.matrix, matrix, sizeof p.matrix);
  return xl_ic_command(w, XLIC_SETCOORDINATE, &p, sizeof p);
}

int xl_ic_startpage(XlWriter* w, uint8_t colorMode, uint8_t mediaSource, uint8_t mediaSize, float customWidth,
                    float customHeight) {
  const XlicStartPage p{customWidth, customHeight, colorMode, mediaSource, mediaSize, 0};
  return xl_ic_command(w, XLIC_STARTPAGE, &p, sizeof p);
}

int xl_ic_showpage(XlWriter* w) { return xl_ic_command(w, XLIC_SHOWPAGE, nullptr, 0); }
int xl_ic_endpage(XlWriter* w) { return xl_ic_command(w, XLIC_ENDPAGE, nullptr, 0); }

int xl_ic_setcolormode(XlWriter* w, uint16_t pageColorState, int32_t jobColorMode) {
  const XlicColorMode p{jobColorMode, pageColorState, {0, 0}};
  return xl_ic_command(w, XLIC_SETCOLORMODE, &p, sizeof p);
}

int xl_ic_startjob(XlWriter* w) { return xl_ic_command(w, XLIC_STARTJOB, nullptr, 0); }
int xl_ic_openprinter(XlWriter* w) { return xl_ic_command(w, XLIC_OPENPRINTER, nullptr, 0); }
int xl_ic_closeprinter(XlWriter* w, uint8_t success) {
  return xl_ic_command(w, XLIC_CLOSEPRINTER, &success, 1);
}
int xl_ic_timeout(XlWriter* w, uint8_t code) { return xl_ic_command(w, XLIC_TIMEOUT, &code, 1); }
int xl_ic_beginstamp(XlWriter* w) { return xl_ic_command(w, XLIC_BEGINSTAMP, nullptr, 0); }
int xl_ic_endstamp(XlWriter* w) { return xl_ic_command(w, XLIC_ENDSTAMP, nullptr, 0); }
int xl_ic_linkimagestart(XlWriter* w) { return xl_ic_command(w, XLIC_LINKIMAGESTART, nullptr, 0); }
int xl_ic_linkimageend(XlWriter* w) { return xl_ic_command(w, XLIC_LINKIMAGEEND, nullptr, 0); }

int xl_ic_setdevmode(XlWriter* w, const void* devmode) {
  if (!devmode) return -1;
  std::vector<uint8_t> p(XLIC_DEVMODE_PAYLOAD, 0);
  std::memcpy(p.data(), devmode, XLIC_DEVMODE_SIZE);
  return xl_ic_command(w, XLIC_SETDEVMODE, p.data(), XLIC_DEVMODE_PAYLOAD);
}

int xl_ic_setprinterdata(XlWriter* w, const void* printerData) {
  return record(w, XLIC_SETPRINTERDATA, printerData, XLIC_PRINTERDATA_SIZE);
}
int xl_ic_setdocname(XlWriter* w, const char16_t* text) { return name(w, XLIC_SETDOCNAME, text); }
int xl_ic_setjobinfo(XlWriter* w, const void* jobInfo) {
  return record(w, XLIC_SETJOBINFO, jobInfo, XLIC_JOBINFO_SIZE);
}
int xl_ic_setlayoutinfo(XlWriter* w, const void* layoutInfo) {
  return record(w, XLIC_SETLAYOUTINFO, layoutInfo, XLIC_LAYOUTINFO_SIZE);
}
int xl_ic_setpagectrl(XlWriter* w, const void* pageCtrl) {
  return record(w, XLIC_SETPAGECTRL, pageCtrl, XLIC_PAGECTRL_SIZE);
}
int xl_ic_setjclheaders(XlWriter* w, uint32_t size, const void* block) {
  return record(w, XLIC_SETJCLHEADERS, block, size);
}
int xl_ic_changeSpool_forFormRegister(XlWriter* w) {
  return xl_ic_command(w, XLIC_CHANGESPOOL_FORMREGISTER, nullptr, 0);
}
int xl_ic_stopSpool_forFormRegister(XlWriter* w) {
  return xl_ic_command(w, XLIC_STOPSPOOL_FORMREGISTER, nullptr, 0);
}

int xl_ic_spool_write(XlWriter* w, const void* bytes, uint32_t count) {
  if (count && !bytes) return -1;
  const auto* p = static_cast<const uint8_t*>(bytes);
  for (uint32_t done = 0; done < count;) {
    const uint32_t n = count - done < XLIC_SPOOLWRITE_MAX ? count - done : XLIC_SPOOLWRITE_MAX;
    if (xl_ic_command(w, XLIC_SPOOLWRITE, p + done, n)) return -1;
    done += n;
  }
  return 0;
}
