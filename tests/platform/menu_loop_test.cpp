// Menu loops beyond a plain choice: F1 help on an item, the system menu through Alt+Space, and
// the check-mark bitmaps an item keeps.
#include "user_fixture.h"

#include <win32/gdi.h>

using MenuLoopTest = UserTest;

namespace {
// Each menu loop here is given its input or answer beforehand, because it runs until the menu
// closes: the test arms the help request or the choice, starts the menu, then reads the fixture's
// message log for what the owner got and in which order. The help test's hook copies the WM_HELP
// record into this variable, which a lambda without captures can reach. The bitmap test runs no
// loop and only compares handles.
HELPINFO seen_help;
}

TEST_F(MenuLoopTest, HelpOnAnItemGoesToTheOwnerAndChoosesNothing) {
  HWND owner = Top(WS_POPUP | WS_VISIBLE, 0, 0, 100, 100);
  HMENU pop = CreatePopupMenu();
  HMENU sub = CreatePopupMenu();
  AppendMenuA(sub, MF_STRING, 31, "Deep");
  AppendMenuA(pop, MF_POPUP, reinterpret_cast<UINT_PTR>(sub), "More");
  seen_help = HELPINFO{};
  hook_ = [](HWND, UINT msg, WPARAM, LPARAM lp, LRESULT* out) {
    if (msg != WM_HELP) return false;
    seen_help = *reinterpret_cast<HELPINFO*>(lp);
    *out = TRUE;
    return true;
  };
  // Armed before TrackPopupMenu, which does not return until the menu has ended.
  plat_test_menu_help(31);
  log.clear();
  // With TPM_RETURNCMD the result is the chosen id, so 0 means that nothing was chosen.
  EXPECT_EQ(TrackPopupMenu(pop, TPM_RETURNCMD, 0, 0, 0, owner, nullptr), 0);
  EXPECT_EQ(Count(owner, WM_HELP), 1);
  EXPECT_EQ(seen_help.iContextType, HELPINFO_MENUITEM);
  EXPECT_EQ(seen_help.iCtrlId, 31);
  // Item 31 lives in the submenu, so the handle is sub and not the tracked pop.
  EXPECT_EQ(reinterpret_cast<HMENU>(seen_help.hItemHandle), sub);
  std::vector<UINT> order;
  for (UINT m : Msgs(owner))
    if (m == WM_HELP || m == WM_UNINITMENUPOPUP || m == WM_EXITMENULOOP) order.push_back(m);
  // Two popups were open, pop and sub, so two WM_UNINITMENUPOPUP come before the loop's exit.
  EXPECT_EQ(order, (std::vector<UINT>{WM_HELP, WM_UNINITMENUPOPUP, WM_UNINITMENUPOPUP, WM_EXITMENULOOP}));
  Pump();
  EXPECT_EQ(Count(owner, WM_COMMAND), 0);
}

TEST_F(MenuLoopTest, AltSpaceRunsTheSystemMenuWhichPostsASystemCommand) {
  HWND w = Top(WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 300, 200);
  Pump();
  plat_test_choose_menu_item(SC_MINIMIZE);
  log.clear();
  plat_test_key_down(VK_MENU);
  plat_test_key(VK_SPACE);
  plat_test_key_up(VK_MENU);
  Pump();
  HMENU sys = GetSystemMenu(w, FALSE);
  const Logged* init = Last(w, WM_INITMENUPOPUP);
  ASSERT_TRUE(init);
  EXPECT_EQ(reinterpret_cast<HMENU>(init->wp), sys);
  EXPECT_EQ(HIWORD(init->lp), TRUE);  // the system menu
  bool sys_select = false;
  // A later match overwrites an earlier one, so the flag tells of the last selection of
  // SC_MINIMIZE.
  for (const Logged& l : log)
    if (l.hwnd == w && l.msg == WM_MENUSELECT && LOWORD(l.wp) == SC_MINIMIZE)
      sys_select = (HIWORD(l.wp) & MF_SYSMENU) != 0;
  EXPECT_TRUE(sys_select);
  EXPECT_EQ(Count(w, WM_COMMAND), 0);
  ASSERT_EQ(Count(w, WM_SYSCOMMAND), 2);  // SC_KEYMENU, then the chosen command
  EXPECT_EQ(Last(w, WM_SYSCOMMAND)->wp, static_cast<WPARAM>(SC_MINIMIZE));
  EXPECT_TRUE(IsIconic(w));
}

TEST_F(MenuLoopTest, ItemsKeepTheirCheckBitmapsAsGiven) {
  HMENU pop = CreatePopupMenu();
  AppendMenuA(pop, MF_STRING, 5, "Img");
  HBITMAP a = CreateBitmap(13, 13, 1, 1, nullptr);
  HBITMAP b = CreateBitmap(13, 13, 1, 1, nullptr);
  EXPECT_TRUE(SetMenuItemBitmaps(pop, 5, MF_BYCOMMAND, a, nullptr));
  // c starts as b, so reading nullptr below proves that the call wrote it.
  HBITMAP u = nullptr, c = b;
  ASSERT_TRUE(plat_test_menu_item_bitmaps(pop, 5, MF_BYCOMMAND, &u, &c));
  EXPECT_EQ(u, a);
  EXPECT_EQ(c, nullptr);  // the default check mark
  // Position 0 is the item with id 5, the menu's only one.
  EXPECT_TRUE(SetMenuItemBitmaps(pop, 0, MF_BYPOSITION, a, b));
  ASSERT_TRUE(plat_test_menu_item_bitmaps(pop, 5, MF_BYCOMMAND, &u, &c));
  EXPECT_EQ(c, b);
  EXPECT_TRUE(ModifyMenuA(pop, 5, MF_BYCOMMAND | MF_STRING, 5, "Renamed"));  // keeps them
  ASSERT_TRUE(plat_test_menu_item_bitmaps(pop, 5, MF_BYCOMMAND, &u, &c));
  EXPECT_EQ(u, a);
  EXPECT_FALSE(SetMenuItemBitmaps(pop, 99, MF_BYCOMMAND, a, b));
  DestroyMenu(pop);
  EXPECT_EQ(GetObjectType(a), static_cast<DWORD>(OBJ_BITMAP));  // not copied, not taken
  DeleteObject(a);
  DeleteObject(b);
}
