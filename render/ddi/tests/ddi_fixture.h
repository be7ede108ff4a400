// Test support for the DDI code: a PDEV made by hand in the test process
// over a sample model (or a variant of it), for the forms and capability
// code, and the settings it is made from.
#pragma once
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "ddi/pdev.h"
#include "defaults/cdm_defaults.h"
#include "defaults/testsupport/settings_fixture.h"

namespace dditest {

// Millimetre tenths to PS real, as the forms code converts them.
inline LONG ps(LONG dmm) { return MicronToPSReal(dmm * 100); }

// The models' description with the step of user-sized sheets, which the
// samples do not give.
inline const dddqtest::Edits kWithStep = {{"  print_rate: 35\n", "  print_rate: 35\n  user_paper_fit: 8\n"}};

class PdevTest : public settingstest::SettingsTest {
 protected:
  void TearDown() override {
    if (pdev_) {
      form_FreePaper(&pdev_->docForm);
      form_FreePaper(&pdev_->outForm);
      free(pdev_);
    }
    SettingsTest::TearDown();
  }

  // A PDEV over the colour model (the variant given by `edits` when there
  // are any) with the model's default DEVMODE and printer data.
  PDEV* make(const dddqtest::Edits& edits = {}) {
    HANDLE printer;
    if (edits.empty()) {
      printer = installModel("c35");
    } else {
      std::string dir = compile("ombrc35", edits);
      printer = install("C35V", "ombrc35.ddd", {dir + "/ombrc35.ddd"});
    }
    CdddHandle* h = open(printer);
    pdev_ = (PDEV*)calloc(1, PDEV_BLOCK_SIZE);
    pdev_->hPrinter = printer;
    pdev_->pDddFiles[0] = h->pPrimary;
    pdev_->pDddFiles[1] = h->pCompanion;
    pdev_->pPrinterData = pd_.data();
    EXPECT_EQ(cdm_SetDefaultDevmode(h, pdev_->devmode, pd_.data(), u"C35"), 1);
    return pdev_;
  }

  // A 16-bit setting: type 2 for the signed public fields, 3 for the others.
  void setWord(WORD id, WORD v, WORD type = 2) {
    ASSERT_EQ(ctl_SetDDMValue(pdev_->devmode, pdev_->pPrinterData, id, type, v), 0) << id;
  }
  void setFields(DWORD fields) {
    ASSERT_EQ(ctl_SetDDMValue(pdev_->devmode, pdev_->pPrinterData, 6, 5, fields), 0);
  }
  void setText(WORD id, const char16_t* text) {
    ASSERT_EQ(ctl_SetDDMValue(pdev_->devmode, pdev_->pPrinterData, id, 6, (DWORD_PTR)text), 0) << id;
  }

  PDEV* pdev_ = nullptr;
  std::vector<BYTE> pd_ = std::vector<BYTE>(PD_BLOCK_SIZE, 0);
};

}  // namespace dditest
