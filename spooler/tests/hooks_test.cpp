// The spooler hooks end to end: ombrsp4 loaded by the spooler host for an
// installed NT 4.0 printer, control streams handed over in chosen pieces,
// the RAW job read back and decoded; the rendezvous never hangs a write and
// a job leaves nothing behind.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <memory>

#include "control_stream.h"
#include "pxl_decoder.h"
#include "spl_fixture.h"
#include "spl_hooks.h"
#include "spl_host.h"
#include "xl_parse.h"

namespace {

using spltest::Bytes;

class Hooks : public spltest::SplMachine {
 protected:
  void SetUp() override {
    SplMachine::SetUp();
    plat_SetClock(1700000000, 0);
    deleteMode();
  }
  void TearDown() override {
    host_.reset();
    plat_UseRealClock();
    SplMachine::TearDown();
  }
  // The RAW job of a stream handed over in pieces. The DLL stays loaded
  // from job to job, as in the spooler.
  Bytes run(const Bytes& stream, const std::vector<size_t>& pieces = {},
            std::vector<BOOL>* results = nullptr) {
    if (!host_) host_ = std::make_unique<ombrtest::SplHost>(u"C35");
    EXPECT_TRUE(host_->ok()) << host_->error();
    EXPECT_TRUE(host_->print(stream, pieces, results));
    return host_->lastJob();
  }
  std::unique_ptr<ombrtest::SplHost> host_;
};

TEST_F(Hooks, TheSpoolerLoadsItByNameAndGetsAOnePageJob) {
  const Bytes stream = onePageJob();
  std::vector<BOOL> results;
  const Bytes raw = run(stream, {}, &results);
  ASSERT_EQ(results, std::vector<BOOL>{TRUE});
  pxl::Result r = pxl::decode(spltest::withStreamHeader(raw));
  ASSERT_TRUE(r.ok) << r.describe();
  const std::vector<uint8_t> tags = r.job.tags();
  // The session and page as the kernel wrote them, the page start and end as
  // the job output writes them, the time marks as comments; no private
  // command and no object-kind attribute reaches the printer.
  ASSERT_EQ(r.job.all(0x41).size(), 1u);
  ASSERT_EQ(r.job.all(0x43).size(), 1u);
  ASSERT_EQ(r.job.all(0x44).size(), 1u);
  ASSERT_EQ(r.job.all(0x42).size(), 1u);
  ASSERT_EQ(r.job.all(0x6A).size(), 1u);
  EXPECT_FALSE(r.job.all(0x6A)[0]->has(254));
  // Job start, version, the page's colour, start page, end job.
  EXPECT_EQ(r.job.all(0x47).size(), 5u);
  EXPECT_EQ(r.job.all(0xA0).size(), 1u);  // the rectangle
  const pxl::Operator* begin = r.job.all(0x43)[0];
  EXPECT_EQ(begin->num(0x25), 2);  // the media size of 138
}

TEST_F(Hooks, AStreamSplitAtAnyByteGivesTheSameJob) {
  const Bytes stream = onePageJob();
  const Bytes whole = run(stream);
  ASSERT_FALSE(whole.empty());
  // One byte per write; empty writes between pieces; odd piece sizes.
  std::vector<std::vector<size_t>> splits(3);
  splits[0].assign(stream.size(), 1);
  for (size_t at = 0; at < stream.size(); at += 13) {
    splits[1].push_back(13);
    splits[1].push_back(0);
  }
  for (size_t n : {1, 2, 3, 5, 8, 4091, 5397, 2}) splits[2].push_back(n);
  for (const auto& pieces : splits) {
    std::vector<BOOL> results;
    EXPECT_EQ(run(stream, pieces, &results), whole);
    for (BOOL ok : results) EXPECT_TRUE(ok);
  }
}

Bytes readGolden(const char* name) {
  const std::string path = std::string(OMBR_SOURCE_DIR) + "/platform/testsupport/testdata/control/" + name;
  Bytes b;
  if (FILE* f = std::fopen(path.c_str(), "rb")) {
    int c;
    while ((c = std::fgetc(f)) != EOF) b.push_back((uint8_t)c);
    std::fclose(f);
  }
  return b;
}

TEST_F(Hooks, TheKernelsBlankPageSplitAtEveryByteGivesOneJob) {
  const Bytes stream = readGolden("blank_c35.bin");
  ASSERT_FALSE(stream.empty());
  std::vector<ctlstream::Item> items;
  std::string error;
  ASSERT_TRUE(ctlstream::split(stream, &items, &error)) << error;
  std::vector<BOOL> results;
  const Bytes whole = run(stream, {}, &results);
  ASSERT_EQ(results, std::vector<BOOL>{TRUE});
  EXPECT_EQ(run(stream, std::vector<size_t>(stream.size(), 1)), whole);
  pxl::Result r = pxl::decode(spltest::withStreamHeader(whole));
  ASSERT_TRUE(r.ok) << r.describe();
  // The kernel's operators in their order, with the page start and end and
  // the time marks of this side between them.
  std::vector<uint8_t> kernelOps;
  for (const ctlstream::Item& i : items)
    if (!i.command) kernelOps.push_back(i.op);
  const std::vector<uint8_t> tags = r.job.tags();
  size_t at = 0;
  for (uint8_t t : tags)
    if (at < kernelOps.size() && t == kernelOps[at]) ++at;
  EXPECT_EQ(at, kernelOps.size());
  EXPECT_EQ(r.job.all(0x43).size(), 1u);
  EXPECT_EQ(r.job.all(0x44).size(), 1u);
}

TEST_F(Hooks, WritesWithoutAJobContextAreRefused) {
  ombrtest::SplHost host(u"C35");
  ASSERT_TRUE(host.ok());
  DWORD written = 99;
  Bytes b = {0x41};
  EXPECT_FALSE(host.hooks().writePrinter(nullptr, b.data(), 1, &written));
  EXPECT_EQ(written, 0u);
  // A block without the signature is no job context.
  std::vector<uint8_t> other(64, 0);
  written = 99;
  EXPECT_FALSE(host.hooks().writePrinter(other.data(), b.data(), 1, &written));
  EXPECT_EQ(written, 0u);
  EXPECT_FALSE(host.hooks().abort(nullptr));
  host.hooks().close(nullptr);
}

TEST_F(Hooks, AnAbortBeforeTheOutputIsOpenFailsAndTheCloseStillEndsTheThread) {
  ombrtest::SplHost host(u"C35");
  HANDLE job = host.startDoc();
  ASSERT_NE(job, nullptr);
  Bytes enable = {0xC0, XLIC_ENABLE, 0xF8, 0xFF, 0xFF};
  EXPECT_TRUE(host.write(job, enable.data(), (DWORD)enable.size()));
  DWORD written = 9;
  EXPECT_FALSE(host.write(job, nullptr, 5, &written));  // no buffer behind the count
  EXPECT_EQ(written, 0u);
  EXPECT_TRUE(host.write(job, nullptr, 0));
  EXPECT_EQ(plat_RunningThreads(), threads_ + 1);
  EXPECT_FALSE(host.hooks().abort(job));
  host.close(job);
  EXPECT_EQ(plat_RunningThreads(), threads_);
  EXPECT_TRUE(host.lastJob().empty());
}

TEST_F(Hooks, AnAbortAfterTheOpenEndsTheJobWithWhatWasWritten) {
  spltest::Stream s;
  spltest::jobStart(s);
  spltest::sessionStart(s, devmode_);
  ombrtest::SplHost host(u"C35");
  HANDLE job = host.startDoc();
  ASSERT_NE(job, nullptr);
  EXPECT_TRUE(host.write(job, s.bytes.data(), (DWORD)s.bytes.size()));
  EXPECT_TRUE(host.hooks().abort(job));
  // Later writes go nowhere.
  DWORD written = 1;
  EXPECT_FALSE(host.write(job, s.bytes.data(), 4, &written));
  EXPECT_EQ(written, 0u);
  host.close(job);
  // BeginSession, OpenDataSource and the time marks made it; the job ends
  // there, inside its session.
  pxl::Result r = pxl::decode(spltest::withStreamHeader(host.lastJob()));
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(r.job.all(0x41).size(), 1u);
  EXPECT_EQ(r.job.all(0x48).size(), 1u);
  EXPECT_EQ(plat_RunningThreads(), threads_);
}

// Runs a write on a thread of its own, so that a write that hangs fails the
// test instead of holding it.
struct TimedWrite {
  ombrtest::SplHost* host;
  HANDLE job;
  const Bytes* bytes;
  BOOL result = TRUE;
  DWORD written = 99;
  static DWORD WINAPI run(LPVOID p) {
    auto* t = static_cast<TimedWrite*>(p);
    t->result = t->host->write(t->job, t->bytes->data(), (DWORD)t->bytes->size(), &t->written);
    return 0;
  }
  bool finishes() {
    HANDLE t = CreateThread(nullptr, 0, run, this, 0, nullptr);
    if (!t) return false;
    const bool done = WaitForSingleObject(t, 20000) == WAIT_OBJECT_0;
    if (done) CloseHandle(t);
    return done;
  }
};

TEST_F(Hooks, AParseErrorFailsTheCurrentAndEveryLaterWriteAtOnce) {
  spltest::Stream s;
  spltest::jobStart(s);
  spltest::sessionStart(s, devmode_);
  const size_t liveThreads = threads_;
  const size_t blocks = plat_LiveGlobalBlocks();
  ombrtest::SplHost host(u"C35");
  HANDLE job = host.startDoc();
  ASSERT_NE(job, nullptr);
  TimedWrite first{&host, job, &s.bytes};
  ASSERT_TRUE(first.finishes());
  EXPECT_TRUE(first.result);
  EXPECT_EQ(first.written, s.bytes.size());
  // A byte that starts no token, in the middle of a buffer.
  const Bytes bad = {0x43, 0x00, 0x44, 0x45, 0x46};
  TimedWrite current{&host, job, &bad};
  ASSERT_TRUE(current.finishes());
  EXPECT_FALSE(current.result);
  EXPECT_EQ(current.written, 0u);
  for (int i = 0; i < 3; ++i) {
    TimedWrite later{&host, job, &s.bytes};
    ASSERT_TRUE(later.finishes());
    EXPECT_FALSE(later.result);
    EXPECT_EQ(later.written, 0u);
  }
  EXPECT_TRUE(host.hooks().endPage(job));
  EXPECT_FALSE(host.hooks().abort(job));  // the output went with the error
  host.close(job);
  EXPECT_EQ(plat_RunningThreads(), liveThreads);
  EXPECT_EQ(plat_LiveGlobalBlocks(), blocks);
}

TEST_F(Hooks, ModeOneCopiesTheStreamExactly) {
  setMode(1);
  Bytes stream = onePageJob();
  stream.insert(stream.end(), {0x00, 0x20, 0xF0});  // no tokenizing in mode 1
  EXPECT_EQ(run(stream, {1, 1023, 1024, 1025}), stream);
}

TEST_F(Hooks, TheModeOfTheLastJobStaysWhenTheValueIsGone) {
  const Bytes stream = onePageJob();
  setMode(2);
  EXPECT_TRUE(run(stream).empty());
  deleteMode();
  EXPECT_TRUE(run(stream).empty());  // still mode 2
  setMode(3);
  // Mode 3 writes every group unchanged, private commands included.
  EXPECT_EQ(run(stream), stream);
  setMode(6);
  EXPECT_TRUE(run(stream).empty());
  setMode(5);
  EXPECT_EQ(run(stream), stream);
  setMode(0);
  EXPECT_NE(run(stream), stream);
}

// The DDI functions in this process, for what the host cannot see.
TEST_F(Hooks, OnlyTheFirstStartPageTakesTheDevmodeSnapshot) {
  HANDLE job = DDI_DrvSplStartDoc(printer_, 7);
  ASSERT_NE(job, nullptr);
  auto* ctx = static_cast<SplJob*>(job);
  Bytes a(devmode_), b(devmode_);
  a[300] = 0xA1;
  b[300] = 0xB2;
  spltest::Stream s1, s2;
  xl_ic_setdevmode(s1.w(), a.data());
  xl_ic_setdevmode(s2.w(), b.data());
  s1.take();
  s2.take();
  const Bytes next = {0x43};
  DWORD written = 0;
  ASSERT_TRUE(DDI_DrvSplWritePrinter(job, s1.bytes.data(), (DWORD)s1.bytes.size(), &written));
  // The parser handles a group before it asks for the next buffer.
  ASSERT_TRUE(DDI_DrvSplWritePrinter(job, (LPVOID)next.data(), 1, &written));
  EXPECT_TRUE(DDI_DrvSplStartPage(job));
  ASSERT_TRUE(DDI_DrvSplWritePrinter(job, s2.bytes.data(), (DWORD)s2.bytes.size(), &written));
  ASSERT_TRUE(DDI_DrvSplWritePrinter(job, (LPVOID)next.data(), 1, &written));
  EXPECT_TRUE(DDI_DrvSplStartPage(job));
  EXPECT_TRUE(DDI_DrvSplStartPage(job));
  EXPECT_EQ(ctx->job.jobDevmode[300], 0xA1);
  EXPECT_EQ(ctx->devmode[300], 0xB2);
  EXPECT_EQ(ctx->startPageCalls, 3u);
  EXPECT_EQ(ctx->writeCalls, 4u);
  EXPECT_TRUE(DDI_DrvSplEndDoc(job));
  EXPECT_TRUE(ctx->state.load() & SPLJOB_ENDDOC);
  DDI_DrvSplClose(job);
}

}  // namespace
