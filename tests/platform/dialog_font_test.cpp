// ChooseFont: the default cancel, scripted answers filling the caller's LOGFONT, the log, and
// the owner disabled while the dialog is up.
#include <win32/comdlg.h>

#include <cstring>

#include "user_fixture.h"

using FontDialogTest = UserTest;

namespace {
CHOOSEFONTA Request(LOGFONTA* lf, HWND owner = nullptr) {
  CHOOSEFONTA cf;
  std::memset(&cf, 0, sizeof cf);
  cf.lStructSize = sizeof cf;
  cf.hwndOwner = owner;
  cf.lpLogFont = lf;
  cf.Flags = CF_EFFECTS | CF_SCREENFONTS;
  return cf;
}
}  // namespace

TEST_F(FontDialogTest, UnansweredDialogCancelsAndLeavesTheFontAlone) {
  LOGFONTA lf;
  std::memset(&lf, 0, sizeof lf);
  lf.lfHeight = -13;
  CHOOSEFONTA cf = Request(&lf);
  EXPECT_FALSE(ChooseFontA(&cf));
  EXPECT_EQ(lf.lfHeight, -13);
  ASSERT_EQ(plat_test_font_dialog_log().size(), 1u);
  EXPECT_FALSE(plat_test_font_dialog_log()[0].answered);
  EXPECT_EQ(plat_test_font_dialog_log()[0].initial.lfHeight, -13);
  EXPECT_EQ(plat_test_font_dialog_log()[0].flags, DWORD(CF_EFFECTS | CF_SCREENFONTS));
  EXPECT_EQ(plat_test_live_windows(), 0);
}

TEST_F(FontDialogTest, AnswersComeInOrderAndFillTheCallersLogfont) {
  LOGFONTA chosen;
  std::memset(&chosen, 0, sizeof chosen);
  chosen.lfHeight = -16;
  chosen.lfWeight = FW_BOLD;
  chosen.lfUnderline = 1;
  std::strcpy(chosen.lfFaceName, "Arial");
  plat_test_answer_font_dialog(chosen);
  plat_test_cancel_font_dialog();
  LOGFONTA lf;
  std::memset(&lf, 0, sizeof lf);
  CHOOSEFONTA cf = Request(&lf);
  EXPECT_TRUE(ChooseFontA(&cf));
  EXPECT_STREQ(lf.lfFaceName, "Arial");
  EXPECT_EQ(lf.lfWeight, FW_BOLD);
  EXPECT_EQ(cf.iPointSize, 120);  // 16 pixels at 96 dpi, in tenths of a point
  EXPECT_FALSE(ChooseFontA(&cf));
  EXPECT_FALSE(ChooseFontA(&cf));  // the queue is empty: cancel
  const auto& log = plat_test_font_dialog_log();
  ASSERT_EQ(log.size(), 3u);
  EXPECT_TRUE(log[0].chosen);
  EXPECT_TRUE(log[1].answered);
  EXPECT_FALSE(log[1].chosen);
  EXPECT_FALSE(log[2].answered);
}

TEST_F(FontDialogTest, TheOwnerIsDisabledOnlyWhileTheDialogRuns) {
  HWND top = Top(WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 300, 200);
  LOGFONTA lf;
  std::memset(&lf, 0, sizeof lf);
  CHOOSEFONTA cf = Request(&lf, top);
  EXPECT_FALSE(ChooseFontA(&cf));
  EXPECT_TRUE(IsWindowEnabled(top));
  EXPECT_EQ(plat_test_font_dialog_log()[0].owner, top);
}

TEST_F(FontDialogTest, ABadRecordIsRefused) {
  LOGFONTA lf;
  CHOOSEFONTA cf = Request(&lf);
  cf.lStructSize = 4;
  EXPECT_FALSE(ChooseFontA(&cf));
  EXPECT_EQ(CommDlgExtendedError(), DWORD(CDERR_STRUCTSIZE));
  EXPECT_TRUE(plat_test_font_dialog_log().empty());
}
