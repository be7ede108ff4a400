// The document and output forms of a PDEV over the colour sample model.
#include "forms/forms.h"

#include <gtest/gtest.h>

#include "ddi_fixture.h"

namespace {

using dditest::ps;

constexpr DWORD kFormNameBit = 0x10000, kOrientationBit = 0x1, kPaperSizeBit = 0x2, kLengthBit = 0x4,
                kWidthBit = 0x8;

class Forms : public dditest::PdevTest {};

TEST_F(Forms, FormNameTakesTheDatabaseSizeAndThePapersMargins) {
  make();
  setFields(kFormNameBit);
  setText(19, u"A4");
  PrinterForm f{};
  ASSERT_TRUE(GetCurForm(pdev_, &f));
  EXPECT_EQ(std::u16string(f.name), u"A4");
  EXPECT_EQ(f.width, ps(2100));
  EXPECT_EQ(f.height, ps(2970));
  EXPECT_EQ(f.imageableLeft, ps(42));
  EXPECT_EQ(f.imageableTop, ps(42));
  EXPECT_EQ(f.imageableRight, ps(2100 - 42));
  EXPECT_EQ(f.imageableBottom, ps(2970 - 42));
  ASSERT_NE(form_Paper(&f), nullptr);
  EXPECT_EQ(form_Paper(&f)->hdr.wID, 9);
  form_FreePaper(&f);
}

TEST_F(Forms, FullSheetPrintingMakesTheWholeSheetImageable) {
  make();
  setFields(kFormNameBit);
  setText(19, u"A4");
  setWord(383, 1, 3);
  PrinterForm f{};
  ASSERT_TRUE(GetCurForm(pdev_, &f));
  EXPECT_EQ(f.imageableLeft, 0);
  EXPECT_EQ(f.imageableTop, 0);
  EXPECT_EQ(f.imageableRight, f.width);
  EXPECT_EQ(f.imageableBottom, f.height);
  form_FreePaper(&f);
}

TEST_F(Forms, PaperLengthAndWidthMatchAPaperWithinOneMillimetre) {
  make();
  DddPaper* p = nullptr;
  ASSERT_EQ(GetSameDddPaper(pdev_->pDddFiles, ps(2100), ps(2975), &p), 0);
  EXPECT_EQ(p->hdr.wID, 9);  // A4, 2100 x 2970
  ddd_Free((void**)&p, 0xFFFF);
  EXPECT_EQ(GetSameDddPaper(pdev_->pDddFiles, ps(2100), ps(2985), &p), 2);
  EXPECT_EQ(p, nullptr);

  setFields(kLengthBit | kWidthBit);
  setWord(10, 2100);
  setWord(9, 2975);
  PrinterForm f{};
  ASSERT_TRUE(GetCurForm(pdev_, &f));
  EXPECT_EQ(std::u16string(f.name), u"A4");  // the spooler's name of the built-in form
  EXPECT_EQ(f.height, ps(2970));             // the paper's own size
  form_FreePaper(&f);
}

TEST_F(Forms, AnUnmatchedSizeIsAUserSizedSheetWithTheFirstUserPapersMargins) {
  make();  // the sample's step is 0
  setFields(kLengthBit | kWidthBit);
  setWord(10, 2100);
  setWord(9, 3010);
  PrinterForm f{};
  f.name[0] = u'x';
  ASSERT_TRUE(GetCurForm(pdev_, &f));
  EXPECT_EQ(f.name[0], 0);
  EXPECT_EQ(form_Paper(&f), nullptr);
  EXPECT_EQ(f.width, ps(2100));
  EXPECT_EQ(f.height, ps(3010));
  EXPECT_EQ(f.imageableLeft, ps(42));
  EXPECT_EQ(f.imageableRight, ps(2100 - 42));
  EXPECT_EQ(f.imageableBottom, ps(3010 - 42));
}

TEST_F(Forms, UserSizedSheetIsCentredAndStepped) {
  make(dditest::kWithStep);
  // Margins 42, largest imageable size 2886 x 4234, step 8.
  PrinterForm f{};
  ASSERT_TRUE(AdjustCustomPaper(pdev_, 2990, 4400, &f));
  EXPECT_EQ(f.width, ps(2990));
  EXPECT_EQ(f.imageableLeft, ps(52));              // (2990 - 2886 + 1) / 2
  EXPECT_EQ(f.imageableRight, ps(2990 - 52 - 6));  // right 52 plus 2990 mod 8
  EXPECT_EQ(f.imageableTop, ps(83));               // (4400 - 4234 + 1) / 2
  EXPECT_EQ(f.imageableBottom, ps(4400 - 83));     // 4400 mod 8 = 0
  // A sheet the margins already fill keeps them.
  ASSERT_TRUE(AdjustCustomPaper(pdev_, 2970, 4318, &f));
  EXPECT_EQ(f.imageableLeft, ps(42));
  EXPECT_EQ(f.imageableRight, ps(2970 - 42 - 2));
  EXPECT_EQ(f.imageableBottom, ps(4318 - 42 - 6));

  setFields(kLengthBit | kWidthBit);
  setWord(10, 2100);
  setWord(9, 3010);
  PrinterForm g{};
  memcpy(g.name, u"old", 8);
  ASSERT_TRUE(GetCurForm(pdev_, &g));
  EXPECT_EQ(g.name[0], 0);  // a size of no paper has no name
  EXPECT_EQ(g.height, ps(3010));
  EXPECT_EQ(form_Paper(&g), nullptr);
}

TEST_F(Forms, PaperSizeAndTheDefaultForm) {
  make();
  setFields(kPaperSizeBit);
  setWord(8, 8);  // A3
  PrinterForm f{};
  ASSERT_TRUE(GetCurForm(pdev_, &f));
  EXPECT_EQ(std::u16string(f.name), u"A3");
  EXPECT_EQ(f.width, ps(2970));
  form_FreePaper(&f);

  setFields(0);
  PrinterForm d{};
  ASSERT_TRUE(GetCurForm(pdev_, &d));
  EXPECT_EQ(form_Paper(&d), nullptr);
  EXPECT_EQ(d.name[0], 0);  // the default form's name is left as it was
  EXPECT_GT(d.width, 0);
  EXPECT_EQ(d.imageableLeft, ps(42));
}

TEST_F(Forms, LandscapeTurnsTheDocumentForm) {
  make();
  setFields(kFormNameBit | kOrientationBit);
  setText(19, u"A4");
  setWord(7, 2);
  ASSERT_TRUE(SetFormMetrics(pdev_));
  const PrinterForm& f = pdev_->docForm;
  EXPECT_EQ(f.landscape, 1);
  EXPECT_EQ(f.width, ps(2970));
  EXPECT_EQ(f.height, ps(2100));
  EXPECT_EQ(f.imageableLeft, ps(42));
  EXPECT_EQ(f.imageableTop, ps(2100) - ps(2100 - 42));
  EXPECT_EQ(f.imageableRight, ps(2970 - 42));
  EXPECT_EQ(f.imageableBottom, ps(2100) - ps(42));
  // The output form is not turned.
  EXPECT_EQ(pdev_->outForm.landscape, 0);
}

TEST_F(Forms, OutputFormFollowsTheDocumentOrItsOwnPaper) {
  make();
  setFields(kFormNameBit);
  setText(19, u"A4");
  setWord(262, 267, 3);
  ASSERT_TRUE(SetFormMetrics(pdev_));
  const PrinterForm& out = pdev_->outForm;
  EXPECT_EQ(std::u16string(out.name), u"A4");
  EXPECT_EQ(out.width, pdev_->docForm.width);
  EXPECT_EQ(out.imageableRight, pdev_->docForm.imageableRight);
  ASSERT_NE(form_Paper(&out), nullptr);
  EXPECT_NE(form_Paper(&out), form_Paper(&pdev_->docForm));  // a record of its own
  EXPECT_EQ(form_Paper(&out)->hdr.wID, 9);
  EXPECT_EQ(out.substituted, 0);
  form_FreePaper(&pdev_->docForm);
  form_FreePaper(&pdev_->outForm);

  setWord(262, 8, 3);  // print on A3
  ASSERT_TRUE(SetFormMetrics(pdev_));
  EXPECT_EQ(std::u16string(pdev_->outForm.name), u"A3");
  EXPECT_EQ(pdev_->outForm.width, ps(2970));
  EXPECT_EQ(pdev_->outForm.height, ps(4200));
  EXPECT_EQ(form_Paper(&pdev_->outForm)->hdr.wID, 8);
}

TEST_F(Forms, PaperChecks) {
  make();
  DddPaper* a4 = nullptr;
  DddPaper* user = nullptr;
  ASSERT_EQ(GetDddPaperByFormID(pdev_->pDddFiles, 9, &a4), 0);
  ASSERT_EQ(GetDddPaperByFormID(pdev_->pDddFiles, 262, &user), 0);
  EXPECT_FALSE(IsCustomDddPaper(a4));
  EXPECT_TRUE(IsCustomDddPaper(user));
  EXPECT_TRUE(IsValidCommand(a4));
  EXPECT_TRUE(IsValidCommand(user));  // custom size 81
  EXPECT_TRUE(IsValidSize(user, ps(2000), ps(3000)));
  EXPECT_FALSE(IsValidSize(user, ps(3000), ps(3000)));
  EXPECT_TRUE(IsCutSize(a4, ps(2970), ps(2100)));
  EXPECT_FALSE(IsCutSize(a4, ps(2000), ps(2900)));
  PrinterForm f{};
  memcpy(f.name, u"A4", 6);
  DddPaper* byName = nullptr;
  ASSERT_EQ(GetDddPaperByFormName(pdev_->pDddFiles, &f, &byName), 0);
  EXPECT_EQ(byName->hdr.wID, 9);
  memcpy(f.name, u"a4", 6);  // names compare exactly
  DddPaper* none = nullptr;
  EXPECT_EQ(GetDddPaperByFormName(pdev_->pDddFiles, &f, &none), 2);
  DddPOINT first{}, second{};
  EXPECT_TRUE(getMarginDefaultEx(a4, TRUE, &first, &second));
  EXPECT_EQ(first.x + first.y + second.x + second.y, 0);
  EXPECT_FALSE(getMarginDefaultEx(nullptr, FALSE, &first, &second));
  for (DddPaper** p : {&a4, &user, &byName}) ddd_Free((void**)p, 0xFFFF);
}

}  // namespace
