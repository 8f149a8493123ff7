// Menus: item storage and exact state words, submenu handles as item ids, the menu bar in the
// non-client area, and the modal menu loops with their notifications and scripted choices.
#include "user_fixture.h"

#include <algorithm>

using MenuTest = UserTest;

// Submenus are addressed by their own handles: the bar stores file's handle as the item id, and a
// by-command lookup that starts at the bar descends into file to find ids 11 and 12.
TEST_F(MenuTest, ItemsKeepExactStateWordsAndPopupsUseTheirHandleAsId) {
  HMENU bar = CreateMenu();
  HMENU file = CreatePopupMenu();
  // The handle must lie above 65535 to stay clear of 16-bit command ids, and within 32 bits
  // because item ids are UINTs.
  ASSERT_GT(reinterpret_cast<uintptr_t>(file), 65535u);
  ASSERT_LE(reinterpret_cast<uintptr_t>(file), 0xFFFFFFFFu);
  EXPECT_TRUE(AppendMenuA(file, MF_STRING | MF_CHECKED, 11, "&Open"));
  EXPECT_TRUE(AppendMenuA(file, MF_SEPARATOR, 0, nullptr));
  EXPECT_TRUE(AppendMenuA(file, MF_STRING | MF_GRAYED, 12, ""));
  EXPECT_TRUE(AppendMenuA(bar, MF_POPUP | MF_STRING, reinterpret_cast<UINT_PTR>(file), "&File"));
  EXPECT_EQ(GetMenuState(bar, 11, MF_BYCOMMAND), static_cast<UINT>(MF_CHECKED));  // found in the submenu
  EXPECT_EQ(GetMenuState(bar, 12, MF_BYCOMMAND), static_cast<UINT>(MF_GRAYED));
  // For a submenu item the state word holds the submenu's item count above the low byte: three
  // items give 0x300, and MF_POPUP adds 0x10, so 0x310 is expected.
  EXPECT_EQ(GetMenuState(bar, 0, MF_BYPOSITION), static_cast<UINT>(MF_POPUP | (3 << 8)));
  EXPECT_EQ(GetMenuState(bar, 99, MF_BYCOMMAND), static_cast<UINT>(-1));
  EXPECT_EQ(GetSubMenu(bar, 0), file);
  EXPECT_EQ(GetMenuItemID(bar, 0), static_cast<UINT>(-1));
  EXPECT_EQ(GetMenuItemID(file, 0), 11u);
  // The return value is the previous state, so MF_CHECKED comes back from the call that removes
  // it. The next query gives 0, since MF_STRING and MF_UNCHECKED are both zero.
  EXPECT_EQ(CheckMenuItem(bar, 11, MF_UNCHECKED), static_cast<DWORD>(MF_CHECKED));
  EXPECT_EQ(GetMenuState(bar, 11, MF_BYCOMMAND), 0u);
  EXPECT_EQ(EnableMenuItem(bar, 12, MF_ENABLED), MF_GRAYED);
  char buf[8];
  // The count leaves out the terminator but includes the ampersand: "&Open" is 5 characters and
  // needs 6 of the 8 bytes.
  EXPECT_EQ(GetMenuStringA(bar, 11, buf, sizeof buf, MF_BYCOMMAND), 5);
  EXPECT_STREQ(buf, "&Open");
  // The change is made through the bar but lands in file, where item 11 becomes 13 in the same
  // position.
  EXPECT_TRUE(ModifyMenuA(bar, 11, MF_BYCOMMAND | MF_STRING, 13, "Close"));
  EXPECT_EQ(GetMenuItemID(file, 0), 13u);
  EXPECT_TRUE(DestroyMenu(bar));
  EXPECT_FALSE(IsMenu(file));  // destroyed with its parent
  EXPECT_FALSE(DestroyMenu(bar));
  EXPECT_FALSE(AppendMenuA(bar, MF_STRING, 1, "x"));
}

TEST_F(MenuTest, AMenuBarTakesOneMenuRowFromTheClientArea) {
  HWND w = Top(WS_OVERLAPPED | WS_SYSMENU, 0, 0, 300, 200);
  RECT before, after;
  // Measured before SetMenu, so the difference in the client height below comes from the menu row
  // alone.
  GetClientRect(w, &before);
  HMENU bar = CreateMenu();
  AppendMenuA(bar, MF_STRING, 20, "Go");
  EXPECT_TRUE(SetMenu(w, bar));
  GetClientRect(w, &after);
  EXPECT_EQ(before.bottom - after.bottom, GetSystemMetrics(SM_CYMENU));
  EXPECT_EQ(GetMenu(w), bar);
  DestroyWindow(w);
  EXPECT_FALSE(IsMenu(bar));  // a window's menu goes with it
}

TEST_F(MenuTest, TrackPopupMenuNotifiesTheOwnerAndReturnsTheScriptedChoice) {
  HWND owner = Top(WS_POPUP | WS_VISIBLE, 0, 0, 100, 100);
  HMENU pop = CreatePopupMenu();
  HMENU sub = CreatePopupMenu();
  AppendMenuA(sub, MF_STRING | MF_CHECKED, 31, "Deep");
  AppendMenuA(pop, MF_STRING, 30, "One");
  AppendMenuA(pop, MF_POPUP, reinterpret_cast<UINT_PTR>(sub), "More");
  Pump();  // the owner's first paint
  // TrackPopupMenu is modal and returns only once the menu has closed, so the choice has to be
  // queued before the call.
  plat_test_choose_menu_item(31);
  log.clear();
  EXPECT_EQ(TrackPopupMenu(pop, TPM_RIGHTBUTTON | TPM_RETURNCMD, 0, 0, 0, owner, nullptr), 31);
  // Item 31 lies in sub, so two popups open on the way to it. That gives two WM_INITMENUPOPUP and
  // two WM_UNINITMENUPOPUP, all enclosed by the enter and exit messages.
  std::vector<UINT> want{WM_ENTERMENULOOP, WM_INITMENU,        WM_INITMENUPOPUP,   WM_MENUSELECT,
                         WM_INITMENUPOPUP, WM_MENUSELECT,      WM_MENUSELECT,      WM_UNINITMENUPOPUP,
                         WM_UNINITMENUPOPUP, WM_EXITMENULOOP};
  EXPECT_EQ(Msgs(owner), want);
  const Logged* sel = nullptr;
  // Keeps the last matching entry. sel points into log, so it has to be read before the log is
  // cleared further down.
  for (const Logged& l : log)
    if (l.msg == WM_MENUSELECT && LOWORD(l.wp) == 31) sel = &l;
  ASSERT_TRUE(sel);
  EXPECT_EQ(HIWORD(sel->wp) & MF_HILITE, static_cast<UINT>(MF_HILITE));
  EXPECT_EQ(reinterpret_cast<HMENU>(sel->lp), sub);
  EXPECT_EQ(GetMenuState(pop, 31, MF_BYCOMMAND), static_cast<UINT>(MF_CHECKED));  // hilite cleared
  // With TPM_RETURNCMD the id is the return value and the owner gets no WM_COMMAND for it.
  EXPECT_EQ(Count(owner, WM_COMMAND), 0);
  // Without TPM_RETURNCMD the choice is posted; unanswered, nothing is chosen.
  plat_test_choose_menu_item(30);
  log.clear();
  EXPECT_TRUE(TrackPopupMenu(pop, 0, 0, 0, 0, owner, nullptr));
  EXPECT_EQ(Count(owner, WM_COMMAND), 0);  // posted, not sent
  Pump();
  ASSERT_EQ(Count(owner, WM_COMMAND), 1);
  EXPECT_EQ(Last(owner, WM_COMMAND)->wp, MAKEWPARAM(30, 0));
  // Both scripted choices are used up by now, so this third menu closes with nothing chosen and
  // returns 0. Its log entry is index 2.
  EXPECT_EQ(TrackPopupMenu(pop, TPM_RETURNCMD, 0, 0, 0, owner, nullptr), 0);
  ASSERT_EQ(plat_test_menu_log().size(), 3u);
  EXPECT_EQ(plat_test_menu_log()[2].chosen, 0u);
}

TEST_F(MenuTest, GrayedItemsCannotBeChosen) {
  HWND owner = Top(WS_POPUP | WS_VISIBLE, 0, 0, 100, 100);
  HMENU pop = CreatePopupMenu();
  AppendMenuA(pop, MF_STRING | MF_GRAYED, 40, "Off");
  plat_test_choose_menu_item(40);
  // The scripted id 40 exists in the menu, but its grayed state wins and the result is the same 0
  // as for no choice.
  EXPECT_EQ(TrackPopupMenu(pop, TPM_RETURNCMD, 0, 0, 0, owner, nullptr), 0);
}

TEST_F(MenuTest, TheMenuBarLoopPostsTheChosenCommandAfterClosing) {
  HWND w = Top(WS_OVERLAPPED | WS_SYSMENU | WS_VISIBLE, 0, 0, 300, 200);
  HMENU bar = CreateMenu();
  HMENU file = CreatePopupMenu();
  AppendMenuA(file, MF_STRING, 50, "Quit");
  AppendMenuA(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(file), "File");
  SetMenu(w, bar);
  Pump();
  // The choice has to be waiting before F10 is handled, because the whole menu loop runs inside
  // the Pump below.
  plat_test_choose_menu_item(50);
  log.clear();
  plat_test_key(VK_F10);
  Pump();
  EXPECT_EQ(Count(w, WM_ENTERMENULOOP), 1);
  // FALSE in wParam means that the loop was started from the menu bar and not by TrackPopupMenu.
  EXPECT_EQ(Last(w, WM_ENTERMENULOOP)->wp, static_cast<WPARAM>(FALSE));
  ASSERT_EQ(Count(w, WM_COMMAND), 1);
  // A menu command carries notification code 0 in the high word and no control handle in lParam,
  // which tells it apart from a control's notification.
  EXPECT_EQ(Last(w, WM_COMMAND)->wp, MAKEWPARAM(50, 0));
  EXPECT_EQ(Last(w, WM_COMMAND)->lp, 0);
}

TEST_F(MenuTest, MessagesKeepFlowingWhileAMenuIsOpen) {
  HWND owner = Top(WS_POPUP | WS_VISIBLE, 0, 0, 100, 100);
  Pump();
  HMENU pop = CreatePopupMenu();
  AppendMenuA(pop, MF_STRING, 30, "One");
  // Posted and deliberately left unpumped: only the menu's own loop can deliver it to the owner.
  PostMessageA(owner, WM_USER + 7, 0, 0);
  log.clear();
  TrackPopupMenu(pop, TPM_RETURNCMD, 0, 0, 0, owner, nullptr);
  auto seq = Msgs(owner);
  // Gives the index of the first match, or seq.size() when the message is absent, hence the range
  // check before positions are compared.
  auto pos = [&](UINT m) { return std::find(seq.begin(), seq.end(), m) - seq.begin(); };
  ASSERT_LT(pos(WM_USER + 7), static_cast<long>(seq.size()));
  EXPECT_LT(pos(WM_INITMENUPOPUP), pos(WM_USER + 7));
  EXPECT_LT(pos(WM_USER + 7), pos(WM_EXITMENULOOP));
}
