// DrvResetPDEV through the driver host: a job in a document moves to the new
// PDEV, with the DEVMODE rules of an opened job, and a failed reset leaves
// both PDEVs as they were.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "ddi/pdev.h"
#include "host_fixture.h"

namespace {

using dditest::HostTest;

TEST_F(HostTest, ResetAfterTheJobHeaderKeepsTheJobsSettingsButTakesTheNewPaper) {
  load("c35");
  DrvHostDevice* dev = drvhost_EnableDevice(host_, dm_.data(), name_.data());
  ASSERT_NE(dev, nullptr);
  auto* old = (PDEV*)dev->dhpdev;
  // A document whose job header is out.
  old->dwStateFlags |= PDEVF_INDOC | PDEVF_JOBBEGUN;
  old->job.pageCtrl.state = PAGECTRL_DOC_STARTED | PAGECTRL_DOC_INFO_SET | PAGECTRL_PHYSICAL_OPEN;
  old->job.jobInfo.outputFollowsInput = 1;
  old->job.jobInfo.copies = 7;
  int token = 0;
  old->job.colorConv = (ColorConvParam*)&token;
  old->job.jclHeader = &token;
  const WORD oldCopies = (WORD)settingstest::value(12, old->devmode, old->pPrinterData);

  std::vector<BYTE> dm2 = dm_;
  set(dm2, 6, (WORD)(get(dm2, 6) | 0x3), 5);  // orientation and paper size
  set(dm2, 7, 2);
  set(dm2, 8, 8);  // A3
  set(dm2, 12, (WORD)(oldCopies + 3));
  ASSERT_TRUE(drvhost_ResetDevice(host_, &dev, dm2.data(), name_.data()));
  auto* now = (PDEV*)dev->dhpdev;
  EXPECT_EQ(settingstest::value(8, now->devmode, now->pPrinterData), 8u);
  EXPECT_EQ(settingstest::value(7, now->devmode, now->pPrinterData), 2u);
  EXPECT_EQ(settingstest::value(12, now->devmode, now->pPrinterData), oldCopies);  // the job's own
  EXPECT_EQ(now->job.jobInfo.copies, 7);
  EXPECT_EQ(now->job.colorConv, (ColorConvParam*)&token);
  EXPECT_EQ(now->job.jclHeader, &token);
  EXPECT_EQ(now->job.devmode, now->devmode);  // its own settings stay its own
  EXPECT_EQ(now->job.docForm, &now->docForm);
  EXPECT_TRUE(now->job.pageCtrl.state & PAGECTRL_RESET);
  EXPECT_EQ(now->dwStateFlags & (PDEVF_INDOC | PDEVF_JOBBEGUN | PDEVF_RESETPENDING),
            PDEVF_INDOC | PDEVF_JOBBEGUN | PDEVF_RESETPENDING);
  now->job.colorConv = nullptr;
  now->job.jclHeader = nullptr;
  drvhost_DisableDevice(host_, dev);
}

TEST_F(HostTest, ResetKeepsTheJobsOwnOutputPaper) {
  load("c35");
  std::vector<BYTE> a3 = dm_;
  set(a3, 262, 8, 3);  // the job prints on A3
  DrvHostDevice* dev = drvhost_EnableDevice(host_, a3.data(), name_.data());
  ASSERT_NE(dev, nullptr);
  auto* old = (PDEV*)dev->dhpdev;
  old->dwStateFlags |= PDEVF_INDOC;
  old->job.pageCtrl.state = PAGECTRL_DOC_STARTED | PAGECTRL_DOC_INFO_SET;
  old->job.jobInfo.outputFollowsInput = 0;
  void* a3Record = old->outForm.paperRecord;
  ASSERT_NE(a3Record, nullptr);

  ASSERT_TRUE(drvhost_ResetDevice(host_, &dev, dm_.data(), name_.data()));
  auto* now = (PDEV*)dev->dhpdev;
  EXPECT_EQ(now->outForm.paperRecord, a3Record);
  EXPECT_EQ(std::u16string(now->outForm.name), u"A3");
  drvhost_DisableDevice(host_, dev);
}

TEST_F(HostTest, AFailedResetLeavesBothPdevsWhole) {
  load("c35");
  DrvHostDevice* dev = drvhost_EnableDevice(host_, dm_.data(), name_.data());
  ASSERT_NE(dev, nullptr);
  auto* old = (PDEV*)dev->dhpdev;
  old->dwStateFlags |= PDEVF_INDOC;
  old->job.pageCtrl.state = PAGECTRL_DOC_STARTED | PAGECTRL_DOC_INFO_SET | PAGECTRL_ABORTED;
  old->job.jobInfo.outputFollowsInput = 0;
  int token = 0;
  old->job.colorConv = (ColorConvParam*)&token;
  old->job.imageRotation = &token;
  std::vector<BYTE> devmodeBefore(old->devmode, old->devmode + sizeof old->devmode);
  void* outRecord = old->outForm.paperRecord;
  const DWORD flags = old->dwStateFlags;

  std::vector<BYTE> dm2 = dm_;
  set(dm2, 8, 8);
  EXPECT_FALSE(drvhost_ResetDevice(host_, &dev, dm2.data(), name_.data()));
  EXPECT_EQ(dev->dhpdev, (DHPDEV)old);  // the host keeps the old device
  EXPECT_EQ(0, memcmp(devmodeBefore.data(), old->devmode, sizeof old->devmode));
  EXPECT_EQ(old->outForm.paperRecord, outRecord);
  EXPECT_EQ(old->job.colorConv, (ColorConvParam*)&token);
  EXPECT_EQ(old->job.imageRotation, &token);
  EXPECT_EQ(old->dwStateFlags, flags);
  old->job.colorConv = nullptr;
  old->job.imageRotation = nullptr;
  drvhost_DisableDevice(host_, dev);
}

TEST_F(HostTest, ResetOutsideADocumentOnlyCarriesTheJobHeadersDevmode) {
  load("m28");
  DrvHostDevice* dev = drvhost_EnableDevice(host_, dm_.data(), name_.data());
  ASSERT_NE(dev, nullptr);
  auto* old = (PDEV*)dev->dhpdev;
  old->job.jobDevmode[100] = 0x5A;
  int token = 0;
  old->job.colorConv = (ColorConvParam*)&token;
  ASSERT_TRUE(drvhost_ResetDevice(host_, &dev, dm_.data(), name_.data()));
  auto* now = (PDEV*)dev->dhpdev;
  EXPECT_EQ(now->job.jobDevmode[100], 0x5A);
  EXPECT_EQ(now->job.colorConv, nullptr);
  EXPECT_EQ(now->dwStateFlags & PDEVF_RESETPENDING, 0u);
  drvhost_DisableDevice(host_, dev);
}

}  // namespace
