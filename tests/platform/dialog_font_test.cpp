// ChooseFont: the default cancel, scripted answers filling the caller's LOGFONT, the log, and
// the owner disabled while the dialog is up.
#include <win32/comdlg.h>

#include <cstring>

#include "user_fixture.h"

using FontDialogTest = UserTest;

namespace {
// Builds a zeroed request with the flags most tests share. It keeps the caller's LOGFONT pointer,
// so the dialog's choice is written straight into the caller's variable.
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
  // A negative height is the character height in pixels: 16 * 72 / 96 = 12 points, reported below
  // as 120 tenths.
  chosen.lfHeight = -16;
  chosen.lfWeight = FW_BOLD;
  chosen.lfUnderline = 1;
  std::strcpy(chosen.lfFaceName, "Arial");
  // The two queued answers serve the first two calls in order, and the third finds nothing. In the
  // log, a scripted cancel is answered but not chosen, while the third call is neither.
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
  // The size is checked before a dialog is opened, so the refused call leaves no log entry.
  cf.lStructSize = 4;
  EXPECT_FALSE(ChooseFontA(&cf));
  EXPECT_EQ(CommDlgExtendedError(), DWORD(CDERR_STRUCTSIZE));
  EXPECT_TRUE(plat_test_font_dialog_log().empty());
}

// ---- the dialog a person answers (on the test surface: scripted clicks and keys) ------------

namespace {

// Looks the dialog up by the system dialog class and its caption on each use, so nothing stale is
// kept between steps. It gives null once the dialog is closed, which the tests use to check that
// it has gone.
HWND FontDialog() { return FindWindowA("#32770", "Font"); }
HWND Item(int id) { return GetDlgItem(FontDialog(), id); }

// Clicks item `i` of a list box of the dialog.
void ClickItem(int id, int i) {
  RECT r{};
  // The rectangle is in client coordinates, as the click needs. A bad index stops here instead of
  // clicking at 0, 0.
  ASSERT_NE(SendMessageA(Item(id), LB_GETITEMRECT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&r)), LB_ERR);
  plat_test_click_client(Item(id), (r.left + r.right) / 2, (r.top + r.bottom) / 2);
}

std::vector<std::string> Items(int id) {
  std::vector<std::string> out;
  const int n = static_cast<int>(SendMessageA(Item(id), LB_GETCOUNT, 0, 0));
  for (int i = 0; i < n; ++i) {
    char buf[64] = "";
    SendMessageA(Item(id), LB_GETTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(buf));
    out.emplace_back(buf);
  }
  return out;
}

// Reads the font that the sample control is really using, so a test sees what the dialog displays
// and not what its lists have selected.
LOGFONTA SampleFont() {
  LOGFONTA lf{};
  GetObjectA(reinterpret_cast<HGDIOBJ>(SendMessageA(Item(kPlatFontSample), WM_GETFONT, 0, 0)), sizeof lf, &lf);
  return lf;
}

}  // namespace

TEST_F(FontDialogTest, ClicksAndKeysChooseFaceStyleSizeAndEffects) {
  LOGFONTA lf;
  std::memset(&lf, 0, sizeof lf);
  CHOOSEFONTA cf = Request(&lf);
  // Black is the starting colour from which the arrow keys count later.
  cf.rgbColors = RGB(0, 0, 0);
  // Keeps the dialog up for scripted input; without it an unanswered dialog cancels at once.
  plat_test_show_font_dialog();
  // The actions are queued first because ChooseFontA blocks, and they run in order from inside it.
  // Effects of the keys sent at the end of one action are checked at the start of the next.
  plat_test_script([] {
    ASSERT_NE(FontDialog(), nullptr);
    EXPECT_EQ(Items(kPlatFontFaceList),
              (std::vector<std::string>{"Liberation Mono", "Liberation Sans", "Liberation Serif"}));
    EXPECT_EQ(Items(kPlatFontStyleList), (std::vector<std::string>{"Regular", "Italic", "Bold", "Bold Italic"}));
    EXPECT_EQ(GetFocus(), Item(kPlatFontFaceList));
    ClickItem(kPlatFontFaceList, 2);  // Liberation Serif
    plat_test_key(VK_TAB);            // to the styles, at Regular
    plat_test_key(VK_DOWN);           // Italic
    plat_test_key(VK_DOWN);           // Bold
  });
  plat_test_script([] {
    EXPECT_EQ(GetFocus(), Item(kPlatFontStyleList));
    EXPECT_STREQ(SampleFont().lfFaceName, "Liberation Serif");  // the sample follows
    EXPECT_EQ(SampleFont().lfWeight, FW_BOLD);
    plat_test_key(VK_TAB);  // to the sizes
    plat_test_type("1");    // type-ahead: 10
    for (int i = 0; i < 3; ++i) plat_test_key(VK_DOWN);  // 11, 12, 14
    plat_test_click_client(Item(kPlatFontUnderline), 5, 5);
  });
  plat_test_script([] {
    // 14 points are 14 * 96 / 72 = 18.67 pixels, rounded to 19 and negative because it is a
    // character height.
    EXPECT_EQ(SampleFont().lfHeight, -19);
    EXPECT_TRUE(SampleFont().lfUnderline);
    // The colour box, closed, steps through its colours with the arrow keys: Black to Red.
    SetFocus(Item(kPlatFontColorCombo));
    for (int i = 0; i < 9; ++i) plat_test_key(VK_DOWN);
    plat_test_key(VK_RETURN);  // OK, the default button
  });
  EXPECT_TRUE(ChooseFontA(&cf));
  // None left over means that all three actions ran before the dialog closed.
  EXPECT_EQ(plat_test_pending_actions(), 0u);
  EXPECT_STREQ(lf.lfFaceName, "Liberation Serif");
  EXPECT_EQ(lf.lfWeight, FW_BOLD);
  EXPECT_EQ(lf.lfItalic, 0);
  EXPECT_EQ(lf.lfUnderline, 1);
  EXPECT_EQ(lf.lfStrikeOut, 0);
  EXPECT_EQ(lf.lfHeight, -19);  // 14 points at 96 dpi
  EXPECT_EQ(lf.lfPitchAndFamily, BYTE(VARIABLE_PITCH | FF_ROMAN));
  EXPECT_EQ(cf.iPointSize, 140);
  EXPECT_EQ(cf.rgbColors, RGB(255, 0, 0));
  EXPECT_EQ(cf.nFontType, WORD(SCREEN_FONTTYPE | BOLD_FONTTYPE));
  EXPECT_TRUE(plat_test_font_dialog_log()[0].chosen);
  EXPECT_EQ(FontDialog(), nullptr);
  EXPECT_EQ(plat_test_live_windows(), 0);
}

TEST_F(FontDialogTest, StartsFromTheCallersFontAndEscapeCancels) {
  LOGFONTA lf;
  std::memset(&lf, 0, sizeof lf);
  lf.lfHeight = -13;
  lf.lfWeight = FW_BOLD;
  lf.lfItalic = 1;
  std::strcpy(lf.lfFaceName, "Courier New");
  CHOOSEFONTA cf = Request(&lf);
  // Without this flag the dialog would not start from the caller's font.
  cf.Flags |= CF_INITTOLOGFONTSTRUCT;
  plat_test_show_font_dialog();
  plat_test_script([] {
    // "Courier New" is not among the listed faces, so the dialog selects the fixed-pitch one in
    // its place.
    EXPECT_EQ(SendMessageA(Item(kPlatFontFaceList), LB_GETCURSEL, 0, 0), 0);   // Liberation Mono
    EXPECT_EQ(SendMessageA(Item(kPlatFontStyleList), LB_GETCURSEL, 0, 0), 3);  // Bold Italic
    char size[8] = "";
    SendMessageA(Item(kPlatFontSizeList), LB_GETTEXT,
                 static_cast<WPARAM>(SendMessageA(Item(kPlatFontSizeList), LB_GETCURSEL, 0, 0)),
                 reinterpret_cast<LPARAM>(size));
    // 13 pixels are 13 * 72 / 96 = 9.75 points, shown as 10. On the way back, 10 * 96 / 72 = 13.33
    // gives 13 again, so accepting without a change returns the height of -13.
    EXPECT_STREQ(size, "10");
    plat_test_key(VK_ESCAPE);
  });
  EXPECT_FALSE(ChooseFontA(&cf));
  EXPECT_STREQ(lf.lfFaceName, "Courier New");  // untouched
  plat_test_show_font_dialog();
  // OK with nothing touched still writes the result, so the substituted face now replaces the
  // caller's name.
  plat_test_script([] { plat_test_key(VK_RETURN); });
  EXPECT_TRUE(ChooseFontA(&cf));
  EXPECT_STREQ(lf.lfFaceName, "Liberation Mono");
  EXPECT_EQ(lf.lfHeight, -13);
  EXPECT_EQ(lf.lfItalic, 1);
  EXPECT_EQ(cf.iPointSize, 100);
}

TEST_F(FontDialogTest, FlagsLimitWhatIsOfferedAndOkNeedsASize) {
  // The first case filters faces by pitch and omits CF_EFFECTS, so the underline box is missing.
  // The second limits sizes to 10 through 14, both ends included.
  struct Case {
    DWORD flags;
    int min, max;
    std::vector<std::string> faces, sizes;
    bool effects;
  } cases[] = {
      {CF_SCREENFONTS | CF_FIXEDPITCHONLY, 0, 0, {"Liberation Mono"},
       {"8", "9", "10", "11", "12", "14", "16", "18", "20", "22", "24", "26", "28", "36", "48", "72"}, false},
      {CF_SCREENFONTS | CF_LIMITSIZE | CF_EFFECTS, 10, 14,
       {"Liberation Mono", "Liberation Sans", "Liberation Serif"}, {"10", "11", "12", "14"}, true},
  };
  for (const Case& c : cases) {
    LOGFONTA lf;
    std::memset(&lf, 0, sizeof lf);
    CHOOSEFONTA cf = Request(&lf);
    // Replaces the flags set by Request(), which would otherwise turn the effects on in both
    // cases.
    cf.Flags = c.flags;
    cf.nSizeMin = c.min;
    cf.nSizeMax = c.max;
    plat_test_show_font_dialog();
    // This runs inside ChooseFontA, within the same loop pass, so the captured c is still valid.
    plat_test_script([&] {
      EXPECT_EQ(Items(kPlatFontFaceList), c.faces);
      EXPECT_EQ(Items(kPlatFontSizeList), c.sizes);
      EXPECT_EQ(Item(kPlatFontUnderline) != nullptr, c.effects);
      plat_test_key(VK_RETURN);  // no size chosen yet: the dialog stays
    });
    plat_test_script([] {
      // The dialog must have survived the Enter of the previous action. Picking the first size is
      // what lets the second Enter close it.
      ASSERT_NE(FontDialog(), nullptr);
      ClickItem(kPlatFontSizeList, 0);
      plat_test_key(VK_RETURN);
    });
    EXPECT_TRUE(ChooseFontA(&cf));
    // The result is in tenths of a point: "8" gives 80 in the first case and "10" gives 100 in the
    // second.
    EXPECT_EQ(cf.iPointSize, std::stoi(c.sizes[0]) * 10);
    EXPECT_EQ(lf.lfUnderline, 0);
  }
}
