#include <gtest/gtest.h>

#include "machine_fixture.h"
#include "plat/control.h"
#include "plat/win.h"

namespace {

class PlatformMessageBox : public ombrtest::MachineTest {};

TEST_F(PlatformMessageBox, UnscriptedBoxesAnswerTheirDefaultButton) {
  struct Case {
    UINT type;
    int answer;
  } cases[] = {
      {MB_OK, IDOK},
      {MB_OK | MB_ICONWARNING, IDOK},
      {MB_OK | MB_DEFBUTTON3, IDOK},  // fewer buttons than the default's number
      {MB_OKCANCEL, IDOK},
      {MB_OKCANCEL | MB_DEFBUTTON2, IDCANCEL},
      {MB_YESNO, IDYES},
      {MB_YESNO | MB_DEFBUTTON2 | MB_ICONQUESTION, IDNO},
      {MB_YESNOCANCEL | MB_DEFBUTTON3, IDCANCEL},
      {MB_ABORTRETRYIGNORE | MB_DEFBUTTON2, IDRETRY},
      {MB_RETRYCANCEL, IDRETRY},
  };
  for (const auto& c : cases) EXPECT_EQ(MessageBoxW(nullptr, u"t", u"c", c.type), c.answer) << c.type;
  EXPECT_EQ(plat_MessageBoxLog().size(), std::size(cases));
}

TEST_F(PlatformMessageBox, ScriptedAnswersAreUsedInOrderAndEveryBoxIsLogged) {
  plat_PushMessageBoxAnswer(IDCANCEL);
  plat_PushMessageBoxAnswer(IDNO);
  HWND owner = (HWND)(uintptr_t)0x1234;
  EXPECT_EQ(MessageBoxW(owner, u"Cannot use ICC Profile.", u"WARNING", MB_OKCANCEL | MB_ICONINFORMATION),
            IDCANCEL);
  EXPECT_EQ(MessageBoxW(nullptr, u"Replace?", u"Title", MB_YESNO), IDNO);
  EXPECT_EQ(plat_PendingMessageBoxAnswers(), 0u);
  EXPECT_EQ(MessageBoxW(nullptr, nullptr, nullptr, MB_YESNO), IDYES);

  auto log = plat_MessageBoxLog();
  ASSERT_EQ(log.size(), 3u);
  EXPECT_EQ(log[0].caption, u"WARNING");
  EXPECT_EQ(log[0].text, u"Cannot use ICC Profile.");
  EXPECT_EQ(log[0].flags, (UINT)(MB_OKCANCEL | MB_ICONINFORMATION));
  EXPECT_EQ(log[0].owner, owner);
  EXPECT_TRUE(log[0].scripted);
  EXPECT_EQ(log[1].answer, IDNO);
  EXPECT_FALSE(log[2].scripted);
  EXPECT_EQ(log[2].caption, u"Error");  // Windows' title for a box without one
  EXPECT_EQ(log[2].text, u"");

  plat_PushMessageBoxAnswer(IDOK);
  plat_ClearMessageBoxes();
  EXPECT_TRUE(plat_MessageBoxLog().empty());
  EXPECT_EQ(plat_PendingMessageBoxAnswers(), 0u);
  // plat_Reset between tests forgets both as well.
  plat_PushMessageBoxAnswer(IDNO);
  plat_Reset();
  EXPECT_EQ(MessageBoxW(nullptr, u"x", u"y", MB_YESNO), IDYES);
}

}  // namespace
