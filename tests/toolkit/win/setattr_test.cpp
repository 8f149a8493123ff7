// Driver setters on mapped elements: the exact-name table and its inheritance, enabled state,
// border, visibility with its ancestors, titles, full screen, topmost, tray icon, cursors and
// the table-only rows.
#include "mapped_fixture.h"

namespace {

using SetAttrTest = MappedTest;

TEST_F(SetAttrTest, TableNamesAreExactAndInheritedNamesReachChildrenWithoutTheirOwn) {
  Zhandle* a = ZopButton("a", nullptr);
  Zhandle* b = ZopButton("b", nullptr);
  // Set before mapping, so b carries its own ACTIVE by the time the dialog's value is passed down.
  ZopSetAttribute(b, "ACTIVE", "YES");
  Zhandle* dialog = mapped(ZopDialog(ZopVbox(a, b, nullptr)));
  ZopSetAttribute(dialog, "active", "NO");  // not a setter name
  EXPECT_TRUE(IsWindowEnabled(hwnd(a)));
  ZopSetAttribute(dialog, "ACTIVE", "NO");
  EXPECT_FALSE(IsWindowEnabled(hwnd(dialog)));
  EXPECT_FALSE(IsWindowEnabled(hwnd(a)));
  EXPECT_TRUE(IsWindowEnabled(hwnd(b)));  // has its own ACTIVE
  // Only a readable NO disables. This also shows that a, which has no value of its own, follows
  // the dialog in both directions.
  ZopSetAttribute(dialog, "ACTIVE", "maybe");  // unreadable enables
  EXPECT_TRUE(IsWindowEnabled(hwnd(a)));
}

TEST_F(SetAttrTest, ActiveOfARadioReachesEveryToggle) {
  Zhandle* t1 = ZopToggle("1", nullptr);
  Zhandle* t2 = ZopToggle("2", nullptr);
  // The toggles sit inside an hbox, so the radio's ACTIVE has to pass through a container to reach
  // them.
  Zhandle* radio = ZopRadio(ZopHbox(t1, t2, nullptr));
  mapped(ZopDialog(radio));
  ZopSetAttribute(radio, "ACTIVE", "NO");
  EXPECT_FALSE(IsWindowEnabled(hwnd(t1)));
  EXPECT_FALSE(IsWindowEnabled(hwnd(t2)));
}

TEST_F(SetAttrTest, BorderNoOnAHiddenControlShowsItAgainWithoutBorder) {
  Zhandle* canvas = ZopCanvas(nullptr);
  mapped(ZopDialog(canvas));
  ASSERT_TRUE(style(canvas) & WS_BORDER);
  // The control is hidden behind the toolkit's back, with no VISIBLE attribute set, so the
  // WS_VISIBLE found below can only come from the BORDER setter.
  ShowWindow(hwnd(canvas), SW_HIDE);
  ZopSetAttribute(canvas, "BORDER", "NO");
  EXPECT_FALSE(style(canvas) & WS_BORDER);
  EXPECT_TRUE(style(canvas) & WS_VISIBLE);
  // A null value removes the setting and brings back the default, which for a canvas is a border.
  ZopSetAttribute(canvas, "BORDER", nullptr);
  EXPECT_TRUE(style(canvas) & WS_BORDER);
}

TEST_F(SetAttrTest, BorderOfARadioOrZboxLeavesTheirDialogAlone) {
  Zhandle* radio = ZopRadio(ZopToggle("t", nullptr));
  Zhandle* label = ZopLabel("l");
  ZopSetHandle("l", label);
  Zhandle* zbox = ZopZbox(label, nullptr);
  Zhandle* dialog = mapped(ZopDialog(ZopVbox(radio, zbox, nullptr)));
  // The dialog is mapped but not shown. The BORDER setter shows the window it acts on, so if it
  // took the dialog for the radio's or zbox's window, the style would change and the dialog would
  // appear.
  DWORD before = style(dialog);
  ZopSetAttribute(radio, "BORDER", "NO");
  ZopSetAttribute(zbox, "BORDER", "NO");
  EXPECT_EQ(style(dialog), before);
  EXPECT_FALSE(IsWindowVisible(hwnd(dialog)));
  EXPECT_EQ(zopwinGetVisibleCount(), 0);
}

TEST_F(SetAttrTest, VisibleWaitsForHiddenAncestors) {
  Zhandle* button = ZopButton("b", nullptr);
  Zhandle* frame = ZopFrame(button);
  Zhandle* dialog = mapped(ZopDialog(frame));
  // IsWindowVisible is true only when every parent window is visible too, so the dialog must be
  // shown before the checks on frame and button mean anything.
  ZopShowXY(dialog, 0, 0);
  ZopSetAttribute(frame, "VISIBLE", "NO");
  EXPECT_FALSE(IsWindowVisible(hwnd(frame)));
  EXPECT_FALSE(IsWindowVisible(hwnd(button)));  // children go with it
  // The request is remembered though it can't take effect yet: once the frame comes back, the
  // button is visible and reports YES.
  ZopSetAttribute(button, "VISIBLE", "YES");
  EXPECT_FALSE(IsWindowVisible(hwnd(button)));  // the frame is still hidden
  ZopSetAttribute(frame, "VISIBLE", "YES");
  EXPECT_TRUE(IsWindowVisible(hwnd(frame)));
  EXPECT_TRUE(IsWindowVisible(hwnd(button)));
  EXPECT_STREQ(ZopGetAttribute(button, "VISIBLE"), "YES");
}

TEST_F(SetAttrTest, HidingAListKeepsItsSelection) {
  Zhandle* list = ZopList(nullptr);
  ZopSetAttributes(list, "1=a, 2=b, 3=c");
  Zhandle* dialog = mapped(ZopDialog(list));
  ZopShowXY(dialog, 0, 0);
  // The message counts from 0 and VALUE from 1, so index 2 is item "3". LB_SETCURSEL sends no
  // selection notice, which leaves it to the hiding step to read the selection and store it.
  SendMessageA(hwnd(list), LB_SETCURSEL, 2, 0);
  ZopSetAttribute(list, "VISIBLE", "NO");
  EXPECT_STREQ(zopAttribGetLocal(list, "VALUE"), "3");
  ZopSetAttribute(list, "VISIBLE", "YES");
  EXPECT_EQ(SendMessageA(hwnd(list), LB_GETCURSEL, 0, 0), 2);
}

TEST_F(SetAttrTest, ShowingARadioWithNoToggleOnChecksTheFirst) {
  Zhandle* t1 = ZopToggle("1", nullptr);
  Zhandle* t2 = ZopToggle("2", nullptr);
  Zhandle* radio = ZopRadio(ZopVbox(t1, t2, nullptr));
  Zhandle* dialog = mapped(ZopDialog(radio));
  // Neither toggle was given a VALUE. Showing the dialog is what settles the radio on its first
  // toggle, so the check marks are read only after this call.
  ZopShowXY(dialog, 0, 0);
  EXPECT_EQ(SendMessageA(hwnd(t1), BM_GETCHECK, 0, 0), BST_CHECKED);
  EXPECT_EQ(SendMessageA(hwnd(t2), BM_GETCHECK, 0, 0), BST_UNCHECKED);
}

TEST_F(SetAttrTest, TitleSetsTheWindowText) {
  Zhandle* button = ZopButton("old", nullptr);
  Zhandle* dialog = ZopDialog(button);
  // Covers the title given before the window exists. The titles set after mapping go straight to
  // the native windows.
  ZopSetAttribute(dialog, "TITLE", "before");
  mapped(dialog);
  ZopSetAttribute(button, "TITLE", "new");
  ZopSetAttribute(dialog, "TITLE", "caption");
  EXPECT_EQ(plat_test_window_info(hwnd(button)).text, "new");
  EXPECT_EQ(plat_test_window_info(hwnd(dialog)).text, "caption");
}

TEST_F(SetAttrTest, FullScreenSavesTheStyleOnceAndRestoresIt) {
  Zhandle* dialog = ZopDialog(ZopFill());
  ZopSetAttribute(dialog, "TITLE", "t");
  mapped(dialog);
  ZopShowXY(dialog, 10, 10);
  // Taken while the dialog is shown, so the comparison after leaving full screen includes
  // WS_VISIBLE as well as the caption and border bits.
  DWORD before = style(dialog);
  EXPECT_STREQ(ZopGetAttribute(dialog, "FULLSCREEN"), "NO");
  ZopSetAttribute(dialog, "FULLSCREEN", "YES");
  EXPECT_STREQ(ZopGetAttribute(dialog, "FULLSCREEN"), "YES");
  EXPECT_FALSE(style(dialog) & WS_CAPTION);
  EXPECT_TRUE(IsWindowVisible(hwnd(dialog)));
  RECT r;
  GetWindowRect(hwnd(dialog), &r);
  RECT desktop;
  GetWindowRect(GetDesktopWindow(), &desktop);
  // The window rectangle, not just its client area, must match the desktop from corner to corner.
  EXPECT_EQ(r.left, 0);
  EXPECT_EQ(r.top, 0);
  EXPECT_EQ(r.right, desktop.right);
  EXPECT_EQ(r.bottom, desktop.bottom);
  // By now the current style has no caption. Saving it again would make the next NO restore that
  // captionless style instead of the one in before.
  ZopSetAttribute(dialog, "FULLSCREEN", "YES");  // the first saved style stays
  ZopSetAttribute(dialog, "FULLSCREEN", "NO");
  EXPECT_EQ(style(dialog), before);
  EXPECT_STREQ(ZopGetAttribute(dialog, "FULLSCREEN"), "NO");
  // Full screen must not leave a size of its own in the dialog's table, where it would act as a
  // size set by the user.
  EXPECT_EQ(zopAttribGetLocal(dialog, "RASTERSIZE"), nullptr);
  EXPECT_NE(ZopGetAttributes(dialog), nullptr);  // the listing reads the saved style safely
  ZopSetAttribute(dialog, "FULLSCREEN", "NO");  // not in full screen: nothing but the removal
  EXPECT_EQ(style(dialog), before);
}

TEST_F(SetAttrTest, TopmostFollowsTheFullLookup) {
  Zhandle* dialog = mapped(ZopDialog(ZopFill()));
  // Lower case is accepted here, unlike for TRAY, where only exactly YES counts.
  ZopSetAttribute(dialog, "TOPMOST", "yes");
  EXPECT_TRUE(plat_test_window_info(hwnd(dialog)).exstyle & WS_EX_TOPMOST);
  ZopSetAttribute(dialog, "TOPMOST", "NO");
  EXPECT_FALSE(plat_test_window_info(hwnd(dialog)).exstyle & WS_EX_TOPMOST);
}

TEST_F(SetAttrTest, TrayIconIsAddedOnlyForExactlyYes) {
  Zhandle* dialog = ZopDialog(ZopFill());
  ZopSetAttribute(dialog, "TRAY", "YES");  // before mapping: re-applied at creation
  mapped(dialog);
  PlatTrayIcon icon;
  // The icon is looked up by its owner window and the id 1000, the pair under which the driver
  // adds it.
  ASSERT_TRUE(plat_test_tray_icon(hwnd(dialog), 1000, &icon));
  EXPECT_EQ(icon.callback, 0x466u);
  // The tip is cut, not refused: of 100 characters the first 63 remain, which with the terminator
  // fill 64.
  std::string longTip(100, 'x');
  ZopSetAttribute(dialog, "TRAYTIP", longTip.c_str());
  ASSERT_TRUE(plat_test_tray_icon(hwnd(dialog), 1000, &icon));
  EXPECT_EQ(icon.tip, std::string(63, 'x'));
  // Anything other than YES takes an existing icon away, so a lower-case yes removes the one added
  // above.
  ZopSetAttribute(dialog, "TRAY", "yes");
  EXPECT_FALSE(plat_test_tray_icon(hwnd(dialog), 1000, &icon));
}

TEST_F(SetAttrTest, CursorNamesGiveStandardCursorsAndResourceNamesNone) {
  Zhandle* canvas = ZopCanvas(nullptr);
  mapped(ZopDialog(canvas));
  // The cursor is kept in the window class, not the window, so it is read afresh from the class
  // after each change.
  auto classCursor = [&] {
    return reinterpret_cast<HCURSOR>(GetClassLongPtrA(hwnd(canvas), GCLP_HCURSOR));
  };
  ZopSetAttribute(canvas, "CURSOR", "RESIZE_SE");
  EXPECT_EQ(classCursor(), LoadCursorA(nullptr, IDC_SIZENWSE));
  // HAND is a resource name here, not one of the standard cursors, and the resource isn't found,
  // so the class is left without a cursor.
  ZopSetAttribute(canvas, "CURSOR", "HAND");
  EXPECT_EQ(classCursor(), nullptr);
  // Puts a real cursor back, so each later result is a change made by its own setter and not a
  // leftover null.
  ZopSetAttribute(canvas, "CURSOR", "TEXT");
  EXPECT_EQ(classCursor(), LoadCursorA(nullptr, IDC_IBEAM));
  // A name that is neither a cursor nor an image falls back to the arrow, while NONE below asks
  // for no cursor at all.
  ZopSetAttribute(canvas, "CURSOR", "no-such-image");
  EXPECT_EQ(classCursor(), LoadCursorA(nullptr, IDC_ARROW));
  ZopSetAttribute(canvas, "CURSOR", "NONE");
  EXPECT_EQ(classCursor(), nullptr);
}

TEST_F(SetAttrTest, TableOnlyRows) {
  // Nothing is mapped in this test: these setters work by writing other attributes in the
  // element's own table, so no window is needed.
  Zhandle* label = ZopLabel(nullptr);
  // A horizontal separator is 2 pixels high with its width left open, hence "x2", and it expands
  // along its length.
  ZopSetAttribute(label, "SEPARATOR", "HORIZONTAL");
  EXPECT_STREQ(zopAttribGetLocal(label, "RASTERSIZE"), "x2");
  EXPECT_STREQ(zopAttribGetLocal(label, "EXPAND"), "HORIZONTAL");
  // An unknown orientation removes both derived attributes rather than keeping those of the last
  // valid one.
  ZopSetAttribute(label, "SEPARATOR", "other");
  EXPECT_EQ(zopAttribGetLocal(label, "RASTERSIZE"), nullptr);
  EXPECT_EQ(zopAttribGetLocal(label, "EXPAND"), nullptr);
  Zhandle* dialog = ZopDialog(ZopFill());
  ZopSetAttribute(dialog, "RASTERSIZE", "100x50");
  // For a dialog, SIZE and RASTERSIZE are two ways to give one size, so setting either drops the
  // other and the latest one wins. Both directions are tried.
  ZopSetAttribute(dialog, "SIZE", "20x10");
  EXPECT_EQ(zopAttribGetLocal(dialog, "RASTERSIZE"), nullptr);
  ZopSetAttribute(dialog, "RASTERSIZE", "100x50");
  EXPECT_EQ(zopAttribGetLocal(dialog, "SIZE"), nullptr);
}

TEST_F(SetAttrTest, ScrollPositionMovesTheBarOfAScrollingCanvas) {
  Zhandle* canvas = ZopCanvas(nullptr);
  ZopSetAttributes(canvas, "SCROLLBAR=YES, RASTERSIZE=50x50");
  mapped(ZopDialog(canvas));
  ZopSetAttribute(canvas, "POSX", "0.25");
  ZopSetAttribute(canvas, "POSY", "0.5");
  PlatScrollState h, v;
  ASSERT_TRUE(plat_test_scroll_state(hwnd(canvas), SB_HORZ, &h));
  ASSERT_TRUE(plat_test_scroll_state(hwnd(canvas), SB_VERT, &v));
  // Positions are fractions of a bar range of 30000: 0.25 gives 7500 and 0.5 gives 15000.
  EXPECT_EQ(h.pos, 7500);
  EXPECT_EQ(v.pos, 15000);
}

}  // namespace

namespace {

TEST_F(SetAttrTest, MenuItemsAreGreyedCheckedAndRenamedInTheirMenu) {
  Zhandle* item = ZopItem("Open", nullptr);
  Zhandle* inner = ZopItem("Inner", nullptr);
  Zhandle* sub = ZopSubmenu("More", ZopMenu(inner, nullptr));
  Zhandle* menu = ZopMenu(item, sub, nullptr);
  ZopSetHandle("bar", menu);
  Zhandle* dialog = ZopDialog(ZopFill());
  // MENU takes the name registered with ZopSetHandle, so the handle must be set before the dialog
  // is mapped.
  ZopSetAttribute(dialog, "MENU", "bar");
  mapped(dialog);
  HMENU bar = GetMenu(hwnd(dialog));
  ASSERT_NE(bar, nullptr);
  // The element's id doubles as the native command id, which lets the state be read from the bar
  // with MF_BYCOMMAND.
  UINT id = static_cast<UINT>(item->id);
  ZopSetAttribute(item, "ACTIVE", "NO");
  EXPECT_TRUE(GetMenuState(bar, id, MF_BYCOMMAND) & MF_GRAYED);
  // For menu items ON is compared exactly. A toggle's VALUE ignores case.
  ZopSetAttribute(item, "VALUE", "on");
  EXPECT_FALSE(GetMenuState(bar, id, MF_BYCOMMAND) & MF_CHECKED);
  ZopSetAttribute(item, "VALUE", "ON");
  EXPECT_TRUE(GetMenuState(bar, id, MF_BYCOMMAND) & MF_CHECKED);
  // Reading VALUE gives ON only when the item's state is checked and nothing else. Greying adds a
  // flag, so the answer is OFF until ACTIVE is YES again, though the check mark stayed all along.
  EXPECT_STREQ(ZopGetAttribute(item, "VALUE"), "OFF");  // checked but also greyed
  ZopSetAttribute(item, "ACTIVE", "YES");
  EXPECT_STREQ(ZopGetAttribute(item, "VALUE"), "ON");
  ZopSetAttribute(item, "TITLE", "Close");
  char text[32] = {0};
  GetMenuStringA(bar, id, text, sizeof text, MF_BYCOMMAND);
  EXPECT_STREQ(text, "Close");
  // Renaming must carry the item's state over, or the check mark set earlier would be lost with
  // the old text.
  EXPECT_TRUE(GetMenuState(bar, id, MF_BYCOMMAND) & MF_CHECKED);
  ZopSetAttribute(sub, "ACTIVE", "NO");
  // A popup entry has no command id. Windows identifies it by the handle of the submenu it opens,
  // so that handle is passed as the id.
  UINT popup = static_cast<UINT>(reinterpret_cast<UINT_PTR>(sub->nativeHandle));
  EXPECT_TRUE(GetMenuState(bar, popup, MF_BYCOMMAND) & MF_GRAYED);
  // The menu bar hangs from its dialog without being one of its children: freed on its own.
  ZopDestroy(menu);
}

}  // namespace

namespace {

TEST_F(SetAttrTest, ShowingADialogFocusesStartFocusElseItsFirstField) {
  Zhandle* label = ZopLabel("l");
  Zhandle* first = ZopText(nullptr);
  Zhandle* second = ZopButton("b", nullptr);
  ZopSetHandle("second", second);
  Zhandle* dialog = ZopDialog(ZopVbox(label, first, second, nullptr));
  ZopShowXY(dialog, 0, 0);
  // The label comes first in the dialog but takes no input, so the focus goes to the text after
  // it.
  EXPECT_EQ(GetFocus(), hwnd(first));
  // Focus is chosen when the dialog is shown, so it is hidden first to make the next ZopShowXY
  // choose again.
  ZopHide(dialog);
  ZopSetAttribute(dialog, "STARTFOCUS", "second");
  ZopShowXY(dialog, 0, 0);
  EXPECT_EQ(GetFocus(), hwnd(second));
}

}  // namespace
