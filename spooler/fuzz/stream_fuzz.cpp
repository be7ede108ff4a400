// Fuzzes the spooler side's reading of a control stream: the tokenizer, the
// grouping and the private commands with the job output behind them (page
// storing included; the printer handle leads nowhere, so what would be
// printed fails at the spooler). The first byte picks the operator stage's
// mode (normal, 3 or 4); the rest is the stream. Afterwards everything the
// job held must have gone back: no token node may stay alive.
#include <cstdint>
#include <cstdlib>
#include <memory>

#include "capture_sink.h"
#include "colorconv/colorconv.h"
#include "plat/control.h"
#include "plat/win.h"
#include "settings/ddm_access.h"
#include "spl_comm.h"
#include "spl_hooks.h"
#include "spl_output.h"
#include "spl_stages.h"
#include "xl_parse.h"

namespace {

bool machine() {
  static const bool ready = [] {
    char tmpl[] = "/tmp/ombr-fuzz-XXXXXX";
    if (!mkdtemp(tmpl)) std::abort();
    plat_SetMachineRoot(tmpl);
    plat_SetClock(1700000000, 0);
    ddm_AccessUseLinked(TRUE);
    return true;
  }();
  return ready;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (!machine() || size < 1) return 0;
  static const int32_t kModes[4] = {0, 3, 4, 0};
  auto ctx = std::make_unique<SplJob>();
  CaptureSink capture;
  ctx->capture = &capture;
  ctx->hPrinter = (HANDLE)(uintptr_t)0x7FFF0000;  // no such printer
  ctx->mode = kModes[data[0] & 3];
  splJob_setDirectInput(ctx.get(), data + 1, size - 1);
  XLParseGroups(ctx.get());
  // The stream's end, as the parser thread ends it, then the job's end, as
  // at the spooler's close.
  ExitXLCC(ctx.get());
  ExitXLCGS(ctx.get());
  Parse_ctrl_disable(ctx.get(), nullptr);
  ColorConv_DisposeParam(&ctx->job.colorConv);
  ColorJudge_DisposeColorJudgeInfo(&ctx->job.colorJudge);
  XLDataListFree(ctx.get(), ctx->linkList);
  ctx->linkList = nullptr;
  if (ctx->job.jclHeader || ctx->pool.inUse || ctx->pool.heapNodes) __builtin_trap();
  return 0;
}
