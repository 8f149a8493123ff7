// The menu bar in the non-client area: its row lies right above the client area, items are laid
// out from the left by label width, labels are drawn in the menu text colours, and the bar
// repaints its states.
#include "user_fixture.h"

class MenuBarTest : public UserTest {
 protected:
  HWND w = nullptr;
  HMENU bar = nullptr;
  void SetUp() override {
    UserTest::SetUp();
    w = Top(WS_OVERLAPPEDWINDOW | WS_VISIBLE, 20, 30, 400, 200);
    bar = CreateMenu();
    HMENU file = CreatePopupMenu();
    AppendMenuA(file, MF_STRING, 11, "Quit");  // one item: the count reads as MF_OWNERDRAW
    AppendMenuA(bar, MF_POPUP | MF_STRING, reinterpret_cast<UINT_PTR>(file), "&File");
    AppendMenuA(bar, MF_STRING, 12, "&Help me");
    AppendMenuA(bar, MF_SEPARATOR, 13, nullptr);
    AppendMenuA(bar, MF_STRING | MF_GRAYED, 14, "Off");
    SetMenu(w, bar);
    Pump();
  }
  // Counts pixels of `color` inside r (screen coordinates) of the whole-window picture.
  int CountColor(const RECT& r, COLORREF color) {
    PlatPixels px = plat_test_window_pixels(w, true);
    RECT wr;
    GetWindowRect(w, &wr);
    int n = 0;
    for (int y = r.top; y < r.bottom; ++y)
      for (int x = r.left; x < r.right; ++x)
        if (px.at(x - wr.left, y - wr.top) == color) ++n;
    return n;
  }
};

TEST_F(MenuBarTest, ItemsSitInOneRowAboveTheClientArea) {
  std::vector<RECT> items = plat_test_menu_bar_items(w);
  ASSERT_EQ(items.size(), 4u);
  POINT origin{0, 0};
  ClientToScreen(w, &origin);
  RECT wr;
  GetWindowRect(w, &wr);
  for (const RECT& r : items) {
    EXPECT_EQ(r.bottom, origin.y);
    EXPECT_EQ(r.bottom - r.top, GetSystemMetrics(SM_CYMENU));
  }
  EXPECT_EQ(items[0].left, origin.x);
  EXPECT_EQ(items[1].left, items[0].right);
  EXPECT_GT(items[1].right - items[1].left, items[0].right - items[0].left);  // longer label
  EXPECT_EQ(items[2].right, items[2].left);                                   // a separator takes no room
  EXPECT_EQ(items[3].left, items[1].right);
  EXPECT_LE(items[3].right, wr.right);
}

TEST_F(MenuBarTest, LabelsAreDrawnInTheMenuColours) {
  std::vector<RECT> items = plat_test_menu_bar_items(w);
  ASSERT_EQ(items.size(), 4u);
  EXPECT_GT(CountColor(items[0], GetSysColor(COLOR_MENUTEXT)), 10);
  EXPECT_GT(CountColor(items[0], GetSysColor(COLOR_MENU)), 10);
  EXPECT_EQ(CountColor(items[3], GetSysColor(COLOR_MENUTEXT)), 0);  // greyed
  EXPECT_GT(CountColor(items[3], GetSysColor(COLOR_GRAYTEXT)), 5);
  // Changing an item's state shows after DrawMenuBar.
  EnableMenuItem(bar, 14, MF_BYCOMMAND | MF_ENABLED);
  DrawMenuBar(w);
  Pump();
  EXPECT_GT(CountColor(items[3], GetSysColor(COLOR_MENUTEXT)), 5);
}

TEST_F(MenuBarTest, AClickOnTheBarRunsTheMenuLoop) {
  std::vector<RECT> items = plat_test_menu_bar_items(w);
  ASSERT_FALSE(items.empty());
  plat_test_choose_menu_item(11);
  log.clear();
  plat_test_click(items[0].left + 3, items[0].top + 3);
  Pump();
  EXPECT_EQ(Count(w, WM_ENTERMENULOOP), 1);
  ASSERT_EQ(Count(w, WM_COMMAND), 1);
  EXPECT_EQ(Last(w, WM_COMMAND)->wp, MAKEWPARAM(11, 0));
}

TEST_F(MenuBarTest, AltAndAMnemonicOpensThatEntry) {
  plat_test_choose_menu_item(11);
  log.clear();
  plat_test_key_down(VK_MENU);
  plat_test_key('F');
  plat_test_key_up(VK_MENU);
  Pump();
  EXPECT_EQ(Count(w, WM_ENTERMENULOOP), 1);  // releasing Alt after the letter opens nothing more
  const Logged* sel = nullptr;
  for (const Logged& l : log)
    if (l.hwnd == w && l.msg == WM_MENUSELECT && reinterpret_cast<HMENU>(l.lp) == bar) sel = &l;
  ASSERT_TRUE(sel);
  EXPECT_EQ(LOWORD(sel->wp), 0);  // the entry's position
  EXPECT_EQ(HIWORD(sel->wp) & (MF_POPUP | MF_HILITE), static_cast<UINT>(MF_POPUP | MF_HILITE));
  ASSERT_EQ(Count(w, WM_COMMAND), 1);
  EXPECT_EQ(Last(w, WM_COMMAND)->wp, MAKEWPARAM(11, 0));
}

TEST_F(MenuBarTest, APlainEntryIsChosenByItsMnemonicOrAClick) {
  plat_test_choose_menu_item(11);  // left for a later menu: these choices need no answer
  log.clear();
  plat_test_key_down(VK_MENU);
  plat_test_key('H');
  plat_test_key_up(VK_MENU);
  Pump();
  ASSERT_EQ(Count(w, WM_COMMAND), 1);
  EXPECT_EQ(Last(w, WM_COMMAND)->wp, MAKEWPARAM(12, 0));
  std::vector<RECT> items = plat_test_menu_bar_items(w);
  plat_test_click(items[1].left + 2, items[1].top + 2);
  plat_test_click(items[3].left + 2, items[3].top + 2);  // greyed: nothing
  Pump();
  EXPECT_EQ(Count(w, WM_COMMAND), 2);
  EXPECT_EQ(Last(w, WM_COMMAND)->wp, MAKEWPARAM(12, 0));
  EXPECT_EQ(TrackPopupMenu(GetSubMenu(bar, 0), TPM_RETURNCMD, 0, 0, 0, w, nullptr), 11);
}

TEST_F(MenuBarTest, AnUnknownMnemonicAsksTheOwnerAndOpensNothing) {
  log.clear();
  plat_test_key_down(VK_MENU);
  plat_test_key('Z');
  plat_test_key_up(VK_MENU);
  Pump();
  ASSERT_EQ(Count(w, WM_MENUCHAR), 1);
  EXPECT_EQ(LOWORD(Last(w, WM_MENUCHAR)->wp), 'z');
  EXPECT_EQ(Count(w, WM_ENTERMENULOOP), 0);
  // Alt alone, pressed and released, opens the bar.
  plat_test_key(VK_MENU);
  Pump();
  EXPECT_EQ(Count(w, WM_ENTERMENULOOP), 1);
}
